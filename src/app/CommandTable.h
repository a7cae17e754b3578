#pragma once
// The main window's one table of commands: for each command its main-toolbar button, its
// Options item and its pop-up item (by number, never by caption or key), the rule by which
// UpdateMenuAndToolbars sets them, and the rights question the command asks. The same
// question is asked when the surfaces are set and again when the command runs, from
// whichever road; the tab and its lists only grey the surfaces.

#include "app/frmMain.h"

#include <array>
#include <optional>

namespace app::commands {

// How UpdateMenuAndToolbars sets a command's surfaces for a tab.
enum class Rule {
    Untouched,       // left as other code sets them (view slots, Make Ready, the pop-up's own items)
    FirstTwoTabs,    // enabled on tabs 0 and 1
    DownloadPDF,     // tab 0 only: the tab has entries, the control shows tab 0 and the row's PDF is "Yes"
    Right,           // the right alone
    FirstTabRight,   // tab 0 and the right
    Rows,            // the tab has entries
    RowsRight,       // the tab has entries and the right
};

struct CommandRow {
    MainCommand command;
    int button;  // tbmain button, 0 for none
    int option;  // mnuOptions item, -1 for none
    int pop;     // mnuPop item, -1 for none
    Rule rule;
    // The rights question; null: the command needs no right.
    bool (*right)();
};

const std::array<CommandRow, 38>& Table();
// The row of a command; null for one without a row.
const CommandRow* Find(MainCommand command);

// The rights part of the command's rule: what CommandAllowed answers.
bool RightAllowed(MainCommand command);

// What a tab offers, as UpdateMenuAndToolbars reads it.
struct TabState {
    int idxTab = 0;
    bool hasEntries = false;   // the tab's list holds an entry
    bool showsFirstTab = false;  // the tab control shows tab 0
    bool rowHasPDF = false;    // column 6 of grid 0's current row reads "Yes"
};

// The state a row's surfaces take on that tab; none: they keep theirs. Asks the row's right.
std::optional<bool> EnabledOn(const CommandRow& row, const TabState& tab);

// Whether a tab's list holds an entry: tab 0 the shown report files and the report files, tab 1
// the shown job listings, tab 2 the local copies of the kind shown (file type 1 report files);
// never on the other tabs.
bool TabHasEntries(int idxTab, int fileTypeOption);

}  // namespace app::commands
