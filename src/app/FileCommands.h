#pragma once
// The host file commands (src/hostfiles) plugged into the main window: the window as they
// see it, the history box, the job-files question and the menus' seams.

namespace app {

class frmMain;

// The window as the commands see it and the menus' seams: called as the window is built,
// beside the browser's seams, so a test that plugs in its own keeps them.
void InstallFileCommands(frmMain& window);
// The history box as the history port: called by the window's load, after the console's
// ports.
void InstallHistoryBox(frmMain& window);

}  // namespace app
