#pragma once
// Plugs the report viewer and the net-utility launcher into the program: the viewer's
// factory and host-link port, and what the viewer reads of the main window (rights,
// preferences, icon, view buttons) and reaches above it (output runs).

namespace app {

void InstallViewerLink();

}  // namespace app
