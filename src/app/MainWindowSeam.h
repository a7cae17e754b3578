#pragma once
// What the start-up chain and the shutdown do to the main window "frmMain": load it hidden,
// and reach its controls by name (the tab control SSTabItems, its pages frmAll(0) to
// frmAll(4), the menu items, the timers).

#include "platform/controls/Form.h"

#include <QString>
#include <functional>

class QAction;
class QTabWidget;

namespace ui {
class DueTimer;
}

namespace app {
class frmMain;
}

namespace app::mainwindow {

// The main window while it is loaded, else nothing.
controls::Form* Loaded();

// Loads the main window without showing it; its load runs now. Nothing when it cannot be
// made.
void LoadHidden();

// Makes the main window: the program's frmMain, or the stand-in a test installs (an empty
// factory restores frmMain).
using Factory = std::function<controls::Form*()>;
void SetFactoryForTesting(Factory factory);

// Its controls by name; nothing when the window is not loaded or has no such control.
QAction* Action(const QString& name);
QTabWidget* Tabs();
QWidget* Control(const QString& name);
ui::DueTimer* Timer(const QString& name);
// The program's main window while it is loaded (not a stand-in).
frmMain* Window();

}  // namespace app::mainwindow
