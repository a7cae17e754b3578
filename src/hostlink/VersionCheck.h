#pragma once
// Whether the host daemon that answered fits this client.

namespace hostlink {

// True when the daemon's version (gstrServerVersion of its ready reply) does not fit the
// program's own version: the user has been told and a diagnostic line written.
bool ServerVersionMismatch();

}  // namespace hostlink
