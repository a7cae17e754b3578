/*
 * Passes the daemon version held in the link state to util's check.
 */
#include "hostlink/VersionCheck.h"

#include "hostlink/HostLinkGlobals.h"
#include "util/FileUtils.h"

namespace hostlink {

bool ServerVersionMismatch() { return util::ServerVersionMismatchFor(HostLink().gstrServerVersion); }

}  // namespace hostlink
