/*
 * Decides which main window commands are permitted and how their buttons and menu items are set
 * for a tab. Each row of the table joins a command's surfaces to a rule and, where needed, a
 * rights function. EnabledOn applies the rule to a TabState the caller has filled, for which
 * TabHasEntries can supply the entries part; RightAllowed asks the rights function alone. Nothing
 * is cached here: the answers follow the current state, so they can change between setting the
 * surfaces and running the command.
 */
#include "app/CommandTable.h"

#include "app/AppState.h"
#include "app/Rights.h"
#include "browser/BrowserState.h"
#include "browser/Reload.h"
#include "hostlink/HostLinkGlobals.h"

#include <array>
#include <optional>

namespace app::commands {

namespace {

using C = MainCommand;

// The output rights as the window's load fixed them from the MAIN option text: the whole
// group's switch, then the command's own.
bool Output(bool MainWindowGlobals::*own)
{
    const MainWindowGlobals& g = State();
    // The flags are prohibitions, hence the negations. With gbooNoOutput set all seven output
    // rights are refused; with it clear and only gbooNoPDF set, PDFRight alone is refused.
    return !g.gbooNoOutput && !(g.*own);
}

bool PrintRight() { return Output(&MainWindowGlobals::gbooNoPrint); }
bool RouteRight() { return Output(&MainWindowGlobals::gbooNoRoute); }
bool DownloadRight() { return Output(&MainWindowGlobals::gbooNoDownload); }
bool PDFRight() { return Output(&MainWindowGlobals::gbooNoPDF); }
bool WordRight() { return Output(&MainWindowGlobals::gbooNoWord); }
bool ExcelRight() { return Output(&MainWindowGlobals::gbooNoExcel); }
bool ExcelWizardRight() { return Output(&MainWindowGlobals::gbooNoExcelWizard); }
// Deleting needs the MAIN right (or write access to the module) and, for the shown report
// files, a user-list entry that does not forbid it.
bool DeleteRight() { return modMain::DeleteAllowed() && browser::CheckSessionUsers(); }
bool TitleRight() { return modMain::ChangeTitleAllowed(); }
bool OwnerRight() { return modMain::ChangeOwnerAllowed(); }
// Its row is Untouched, so EnabledOn never asks this right; only RightAllowed does.
bool SelectUsersRight() { return modMain::SelectUsersAllowed(); }

// Item numbers start at 0, so 0 cannot mean "none" for the menus as it does for buttons:
// CloseAll's "0, 0" is no button but Options item 0.
constexpr int kNoItem = -1;

// The surfaces that UpdateMenuAndToolbars sets first, in its order; then the commands it leaves
// to others (their pop-up items, where they have one, are the row's: the grid's pop-up
// preparation sets them).
const std::array<CommandRow, 38> kTable = {{
    {C::ClearSelection, 35, 25, kNoItem, Rule::FirstTwoTabs, nullptr},
    {C::DownloadPDF, 32, 22, 9, Rule::DownloadPDF, nullptr},
    {C::DownloadFile, 17, 6, kNoItem, Rule::Right, DownloadRight},
    {C::CreatePDF, 18, 7, kNoItem, Rule::Right, PDFRight},
    {C::OpenInWord, 19, 8, kNoItem, Rule::Right, WordRight},
    {C::OpenInExcel, 20, 9, kNoItem, Rule::Right, ExcelRight},
    {C::OpenWithExcelWizard, 21, 10, kNoItem, Rule::Right, ExcelWizardRight},
    {C::PrintFiles, 15, 4, kNoItem, Rule::Right, PrintRight},
    {C::ChangeTitle, 30, 20, 7, Rule::FirstTabRight, TitleRight},
    {C::ChangeOwner, 31, 21, 8, Rule::FirstTabRight, OwnerRight},
    {C::Route, 16, 5, kNoItem, Rule::Right, RouteRight},
    {C::OpenFile, 13, 2, kNoItem, Rule::Rows, nullptr},
    {C::GridOutput, 22, 11, kNoItem, Rule::Rows, nullptr},
    {C::SelectAll, 24, 13, kNoItem, Rule::Rows, nullptr},
    {C::UnSelectAll, 25, 14, kNoItem, Rule::Rows, nullptr},
    {C::DeleteFiles, 14, 3, 5, Rule::RowsRight, DeleteRight},
    {C::CloseAll, 0, 0, kNoItem, Rule::Untouched, nullptr},
    {C::ShowUserFiles, 27, 16, kNoItem, Rule::Untouched, nullptr},
    {C::CheckForNewFiles, 28, 17, kNoItem, Rule::Untouched, nullptr},
    {C::SetSearchMonths, 29, 18, kNoItem, Rule::Untouched, nullptr},
    {C::MakeReady, 0, 19, 6, Rule::Untouched, nullptr},
    {C::PrintScreen, 34, 24, kNoItem, Rule::Untouched, nullptr},
    {C::OpenJobListing, 0, kNoItem, 1, Rule::Untouched, nullptr},
    {C::RemoveUser, 0, kNoItem, kNoItem, Rule::Untouched, nullptr},
    {C::TreeLines, 0, kNoItem, kNoItem, Rule::Untouched, nullptr},
    {C::TreeRoots, 0, kNoItem, kNoItem, Rule::Untouched, nullptr},
    {C::HotTracking, 0, kNoItem, kNoItem, Rule::Untouched, nullptr},
    {C::PlusAndMinus, 0, kNoItem, kNoItem, Rule::Untouched, nullptr},
    {C::ExpandAll, 0, kNoItem, kNoItem, Rule::Untouched, nullptr},
    {C::CollapseAll, 0, kNoItem, kNoItem, Rule::Untouched, nullptr},
    {C::ShowView, 0, kNoItem, kNoItem, Rule::Untouched, nullptr},
    {C::SelectUsers, 0, kNoItem, kNoItem, Rule::Untouched, SelectUsersRight},
    {C::Preferences, 0, kNoItem, kNoItem, Rule::Untouched, nullptr},
    {C::ShowStatus, 0, kNoItem, kNoItem, Rule::Untouched, nullptr},
    {C::Exit, 0, kNoItem, kNoItem, Rule::Untouched, nullptr},
    {C::About, 0, kNoItem, kNoItem, Rule::Untouched, nullptr},
    {C::Manual, 0, kNoItem, kNoItem, Rule::Untouched, nullptr},
    {C::Execute, 0, kNoItem, kNoItem, Rule::Untouched, nullptr},
}};

}  // namespace

const std::array<CommandRow, 38>& Table() { return kTable; }

// The pointer leads into the constant table and stays valid for the whole run.
const CommandRow* Find(MainCommand command)
{
    for (const CommandRow& row : kTable)
        if (row.command == command)
            return &row;
    return nullptr;
}

bool RightAllowed(MainCommand command)
{
    const CommandRow* row = Find(command);
    // A command without a row or without a rights function is allowed. The tab plays no part:
    // DeleteFiles can be allowed here while an empty list greys its button.
    return !row || !row->right || row->right();
}

std::optional<bool> EnabledOn(const CommandRow& row, const TabState& tab)
{
    // A lambda, so the rights function runs only under the three rules that use it.
    const auto right = [&] { return !row.right || row.right(); };
    switch (row.rule) {
    // No value means "leave as it is", which differs from false: the caller must not grey the
    // surfaces on it.
    case Rule::Untouched: return std::nullopt;
    case Rule::FirstTwoTabs: return tab.idxTab == 0 || tab.idxTab == 1;
    case Rule::DownloadPDF:
        // On tab 2 the surfaces keep their state; on tab 0 with entries but no PDF in the row they
        // are disabled.
        if (tab.idxTab != 0)
            return std::nullopt;
        return tab.hasEntries && tab.showsFirstTab && tab.rowHasPDF;
    case Rule::Right: return right();
    // On any other tab the answer is false and the right is not asked.
    case Rule::FirstTabRight: return tab.idxTab == 0 && right();
    case Rule::Rows: return tab.hasEntries;
    case Rule::RowsRight: return tab.hasEntries && right();
    }
    // Reached only by a value outside the enum, which is then treated like Untouched.
    return std::nullopt;
}

bool TabHasEntries(int idxTab, int fileTypeOption)
{
    // The first element of these lists does not count as an entry: size 1 gives false, size 2
    // gives true.
    const hostlink::HostLinkState& h = hostlink::HostLink();
    switch (idxTab) {
    // Both lists must hold an entry, so report files that are loaded but not shown leave the tab
    // empty.
    case 0: return h.gShownPrintFiles.size() > 1 && h.gPrintFiles.size() > 1;
    case 1: return h.gShownSpoolFiles.size() > 1;
    case 2: {
        const browser::BrowserState& b = browser::Browser();
        // Any file type other than 1 picks gLocalOUTFiles; the other tabs ignore fileTypeOption.
        return (fileTypeOption == 1 ? b.gLocalTQPLFiles : b.gLocalOUTFiles).size() > 1;
    }
    default: return false;
    }
}

}  // namespace app::commands
