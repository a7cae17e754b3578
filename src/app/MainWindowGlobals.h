#pragma once
// The main window's globals: preferences of settings section "GENERAL", rights flags, busy
// marks and the console's state.

namespace app {

struct MainWindowGlobals {
};

}  // namespace app
