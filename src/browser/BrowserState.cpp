/*
 * Keeps one shared browser state; a reset assigns into it, so references to it stay valid.
 */
#include "browser/BrowserState.h"

namespace browser {

BrowserState& Browser()
{
    static BrowserState state;
    return state;
}

void ResetBrowserForTesting() { Browser() = BrowserState(); }

}  // namespace browser
