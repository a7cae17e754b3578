/*
 * Keeps one state object, built on first use; a reset assigns over it, so references to it stay
 * valid.
 */
#include "hostlink/HostLinkGlobals.h"

namespace hostlink {

HostLinkState& HostLink()
{
    static HostLinkState state;
    return state;
}

void ResetHostLinkForTesting() { HostLink() = HostLinkState(); }

}  // namespace hostlink
