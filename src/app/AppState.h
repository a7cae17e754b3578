#pragma once
// Subsystem 7's globals in one state object: the main window's (preferences, rights flags,
// busy marks, console) and the start-up chain's (rights options, master lists, look-back).
// What the host link's replies read lives in hostlink::HostLinkState, below this folder.

#include "app/MainWindowGlobals.h"
#include "app/StartupGlobals.h"

namespace app {

struct AppState : MainWindowGlobals, StartupGlobals {};

AppState& State();
// A fresh state (tests).
void ResetStateForTesting();

}  // namespace app
