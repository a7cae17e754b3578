/*
 * Brings the server up, keeps it running and takes it down in order. Run checks the socket paths,
 * gets the database from OpenDataFolder, opens the log and sets up signal handling before the
 * server listens. The signal handler only passes a byte over a socket pair; the event loop reads
 * it and quits from ordinary code. A step that fails on the way up prints its reason to stderr and
 * gives status 1.
 */
#include "suited/Service.h"

#include "suited/EventLog.h"
#include "suited/Seed.h"
#include "suited/Server.h"

#include "platform/runtime/Paths.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace suited {

namespace {

// File-wide because a signal handler receives nothing but the signal number. The handler writes to
// end 0, the event loop reads from end 1.
int gSignalPipe[2] = {-1, -1};

void OnSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(gSignalPipe[0], &byte, 1);
}

void Complain(const QString& text)
{
    std::fprintf(stderr, "suited: %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

}  // namespace

std::unique_ptr<Store> OpenDataFolder(const QString& dataFolder, const QString& seedFile, bool* seedIgnored)
{
    if (seedIgnored)
        *seedIgnored = false;
    const QString path = rt::JoinPath(dataFolder, QStringLiteral("suited.sqlite"));
    if (QFileInfo::exists(path)) {
        if (seedIgnored)
            *seedIgnored = !seedFile.isEmpty();
        return Store::Open(path);
    }
    QByteArray seed;
    const bool seeded = !seedFile.isEmpty();
    if (seeded) {
        // The whole seed is read before a database is created, so an unreadable seed file leaves
        // the folder as it was.
        QFile file(seedFile);
        if (!file.open(QIODevice::ReadOnly))
            throw SeedError(QStringLiteral("%1: %2").arg(seedFile, file.errorString()).toStdString());
        seed = file.readAll();
    }
    // A leftover of a start that failed half-way is ours to replace.
    const QString fresh = path + QStringLiteral(".new");
    QFile::remove(fresh);
    try {
        auto store = Store::Create(fresh);
        if (seeded)
            ImportSeed(*store, seed);
        // Closed before the rename, so that no connection still works under the temporary name.
        store->Close();
    } catch (...) {
        // Unwinding has already destroyed the store, and its connection with it, when this runs.
        QFile::remove(fresh);
        QFile::remove(fresh + QStringLiteral("-journal"));
        throw;
    }
    // QFile::rename does not replace an existing file, so a database that appeared meanwhile is
    // kept and this start fails.
    if (!QFile::rename(fresh, path)) {
        QFile::remove(fresh);
        throw StoreError(("cannot name the new database " + path).toStdString());
    }
    return Store::Open(path);
}

int Run(const Options& options)
{
    // A socket that cannot be made is found before anything is written.
    for (const QString& name : {options.socket, options.socket + QStringLiteral(".admin")}) {
        const QString path = SocketPath(name);
        if (SocketPathNeeds(path) > kMaxSocketPath) {
            Complain(QStringLiteral("socket path %1 is too long: it needs %2 bytes, at most %3 fit")
                         .arg(path)
                         .arg(SocketPathNeeds(path))
                         .arg(kMaxSocketPath));
            return 1;
        }
    }
    if (!rt::EnsurePrivateFolder(options.dataFolder)) {
        Complain(QStringLiteral("cannot make the data folder %1").arg(options.dataFolder));
        return 1;
    }
    std::unique_ptr<Store> store;
    try {
        bool seedIgnored = false;
        store = OpenDataFolder(options.dataFolder, options.seed, &seedIgnored);
        if (seedIgnored)
            Complain(QStringLiteral("the database exists; the seed %1 is not read").arg(options.seed));
    } catch (const std::exception& e) {
        Complain(QString::fromUtf8(e.what()));
        return 1;
    }

    EventLog log;
    QString why;
    if (!log.Open(rt::JoinPath(options.dataFolder, QStringLiteral("messages.jsonl")), &why)) {
        Complain(why);
        return 1;
    }

    // The pair must exist before the handlers are installed. A signal that comes before exec
    // leaves its byte waiting here, and the loop finds it once it runs.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gSignalPipe) != 0) {
        Complain(QStringLiteral("cannot watch for signals"));
        return 1;
    }
    QSocketNotifier notifier(gSignalPipe[1], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [] {
        char byte = 0;
        [[maybe_unused]] const ssize_t n = ::read(gSignalPipe[1], &byte, 1);
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    // Declared after the store and the log, so an early return destroys the server before the two
    // things it works on.
    Server server(*store, log, options.limits);
    QObject::connect(&server, &Server::shutdownRequested, QCoreApplication::instance(), &QCoreApplication::quit,
                     Qt::QueuedConnection);
    if (!server.Listen(options.socket, &why)) {
        Complain(why);
        return 1;
    }
    std::printf("READY %s\n", options.socket.toLocal8Bit().constData());
    // Stdout into a pipe is buffered; without the flush a waiting parent process would not see the
    // line yet.
    std::fflush(stdout);

    QCoreApplication::exec();

    server.Close();
    store->Close();
    log.Close();
    return 0;
}

}  // namespace suited
