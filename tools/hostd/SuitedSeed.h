#pragma once
// The settings server's seed for the demo district (the format that server's seed
// reader defines): one session for the host user with the most report files, that user's
// rights, the host address by module and the session's port (both ports filled in by the
// demo start), and the suite user table with one suite user per host user.

#include "hostd/Generator.h"

#include <QString>

namespace hostd {

bool WriteSuitedSeed(const DemoOptions& options, const QString& path, QString* error);

// The demo start, once the daemon listens: sets the port of module BRANTEL/SKARNEL and of
// every session in a seed written above (rewritten in place, atomically) and gives the
// seed's first session id. The port must be 1..65535.
bool FillSeedPort(const QString& path, int port, QByteArray* sessionId, QString* error);

}  // namespace hostd
