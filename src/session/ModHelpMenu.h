#pragma once
// The help links registered for this program, fetched once per run, and the Help
// menu's entries made from them (the main window's mnuHelpMeta array).
//
// The menu is the caller's: it holds the design-time element "mnuHelpMeta(0)" (a
// separator); new elements are actions named "mnuHelpMeta(n)" appended after the last.

#include <QString>
#include <QStringList>
#include <optional>

class QMenu;

namespace session {

// Loads the links and builds the entries on the first call of the run; later calls do
// nothing.
void LoadHelpZRVMeta(QMenu* helpMenu);
// The link texts the settings server holds for this program; none when there are none.
std::optional<QStringList> GetProgramLinks();
void BuildHelpMenu();
// A click on element `Index` of mnuHelpMeta.
void HelpMenuClick(int Index);

// The link count that GetProgramLinks reads at most.
inline constexpr int kMaxProgramLinks = 9999;

}  // namespace session
