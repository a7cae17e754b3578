#pragma once
// The whole server program: the data folder, the database, the log, the sockets.

#include "suited/LinkGuard.h"
#include "suited/Store.h"

#include <QString>
#include <memory>

namespace suited {

struct Options {
    QString socket;
    QString dataFolder;
    QString seed;  // empty: none
    LinkLimits limits;
};

// The database of the data folder. The first start creates it, with the seed imported in
// one transaction, under a temporary name that becomes DIR/suited.sqlite only when all of
// it is in; a bad seed leaves nothing behind. A later start opens the file as it is (the
// seed is not read again). Throws StoreError or SeedError, with the reason.
std::unique_ptr<Store> OpenDataFolder(const QString& dataFolder, const QString& seedFile, bool* seedIgnored);

// Runs until SIGTERM, SIGINT or the admin shutdown; prints "READY NAME" once both sockets
// listen. The exit status: 0 after an orderly stop, 1 when it could not start.
int Run(const Options& options);

}  // namespace suited
