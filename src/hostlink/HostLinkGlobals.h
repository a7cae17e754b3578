#pragma once
// What the host link keeps for the rest of the program.

#include <QString>

namespace hostlink {

struct HostLinkState {
    // The host daemon's version from its ready reply, as decimal text ("0105" gives "105").
    QString gstrServerVersion;
    // The 47 characters of the ready reply after the version; empty before the first one.
    QString gstrServerInfo;
};

HostLinkState& HostLink();
// A fresh state (tests).
void ResetHostLinkForTesting();

}  // namespace hostlink
