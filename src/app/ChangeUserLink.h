#pragma once
// The user-selection window tied into the program: its links to the start-up chain and the
// tree, its place as the host link's user store, and the main window's commands that open it.

namespace app {

// The start routine: the window loaded hidden, its lists the user store from now on.
void InstallChangeUser();
// The main window's "Select User(s)", "Clear Selection" (report files), "Change Report
// Title", "Change Report Owner" and "Preferences" commands.
void PlugChangeUserCommands();

}  // namespace app
