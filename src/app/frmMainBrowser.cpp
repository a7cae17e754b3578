// The main window's four file grids: their wiring to the print-file browser's procedures
// (src/browser), which take the window's controls, and the window's own procedures of
// that browser. The browser knows the window only through browser::MainWindowView, so the
// build stays one way: app on browser, never back.

#include "app/AppState.h"
#include "app/CommandSeams.h"
#include "app/frmMain.h"

#include "browser/Filters.h"
#include "browser/GridCells.h"
#include "browser/GridColumns.h"
#include "browser/GridEvents.h"
#include "browser/ListUpkeep.h"
#include "browser/LocalCopies.h"
#include "browser/Selection.h"
#include "browser/Tree.h"
#include "browser/UserRemoval.h"
#include "hostlink/HostLinkPorts.h"
#include "pdf/PdfWindows.h"
#include "pdf/frmDownloadPDF.h"
#include "platform/controls/ZRVChoiceControls.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/controls/ZRVListControls.h"
#include "platform/runtime/Cp1252.h"
#include "settings/GridColumnWidths.h"

#include <QAction>
#include <QByteArray>
#include <QCursor>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QTabWidget>
#include <QTableView>
#include <array>
#include <cstdint>
#include <utility>

namespace app {

namespace {

// The window as the grid events see it.
class GridView final : public browser::MainWindowView {
public:
    // The handlers below build one of these on the stack for a single event, so the reference it
    // keeps to the window stays valid for the call. A browser procedure must not store the view
    // for later, because it is gone once the handler returns.
    explicit GridView(frmMain& window) : w_(window) {}

    controls::ZRVDataGrid* Grid(int index) override { return w_.qdegItems(index); }
    // QTabWidget counts tabs from 0 and gives -1 when no tab is current, so a caller that uses
    // this number to pick a grid has to allow for -1.
    int Tab() override { return w_.SSTabItems()->currentIndex(); }
    int FileTypeOption() override { return w_.ZRVOptionFileType()->Value(); }
    QAction* PopItem(int item) override { return w_.mnuPop(item); }
    QAction* OptionsItem(int item) override { return w_.mnuOptions(item); }
    QAction* MainButton(int button) override { return w_.tbmainButton(button); }
    // QMenu::exec runs its own event loop and returns when the menu closes. Commands chosen from
    // it, and other events, can have changed the grids by then, so a row or cell read before this
    // call may be out of date after it.
    void PopUpMenu() override { w_.mnuPopAll()->exec(QCursor::pos()); }

    bool Allowed(browser::BrowserCommand command) override
    {
        // Maps the browser's command names onto the window's own command table, which keeps the
        // rights in one place. There is no default label, so a compiler that checks enum switches
        // can point out a new BrowserCommand that has no line here.
        switch (command) {
        // The command table's delete right holds the check of the listed report files' users.
        case browser::BrowserCommand::DeleteFiles: return w_.CommandAllowed(MainCommand::DeleteFiles);
        case browser::BrowserCommand::PrintFiles: return w_.CommandAllowed(MainCommand::PrintFiles);
        case browser::BrowserCommand::Route: return w_.CommandAllowed(MainCommand::Route);
        case browser::BrowserCommand::ChangeTitle: return w_.CommandAllowed(MainCommand::ChangeTitle);
        case browser::BrowserCommand::ChangeOwner: return w_.CommandAllowed(MainCommand::ChangeOwner);
        }
        // Reached by a value without a case above: an unmapped command is refused rather than let
        // through.
        return false;
    }

    // Zero and an empty name are the same arguments that the Options, pop-up and Retrieve commands
    // pass, so opening from the grid and from the menus takes one road.
    void RetrievePrintFile() override { Seams().RetrievePrintFile(0, QString()); }
    void DeletePrintFile() override { Seams().DeletePrintFile(); }
    // The result can be below zero: -1 means the choice of a job's files was cancelled. The pop-up
    // Delete tests for at least 1 before it speaks of selected files, and a new caller needs the
    // same test rather than a check for nonzero.
    int32_t TotalUserFilesSelected() override { return Seams().TotalUserFilesSelected(); }
    void SetStatusMess(const QString& strMess, int lngPanel, int lngTime) override
    {
        w_.SetStatusMess(strMess, lngPanel, lngTime);
    }
    // Hands out the flag itself, not a copy. The delete commands hold it set from before their
    // question until the work ends, so a browser procedure that reads it during that question sees
    // the delete under way.
    bool& DeleteInProgress() override { return State().gbooDeleteInProgress; }
    // Also the shared array itself. Form_Unload reads entries 0 to 3, one for each file grid, to
    // decide which column widths to save, so a change written through this reference decides what
    // is kept at closing.
    std::array<bool, 6>& GridColsChanged() override { return State().gbooGridColsChanged; }

private:
    frmMain& w_;
};

}  // namespace

// Meant to run once for a window. Qt's connect keeps duplicate connections, so a second call would
// make a single choice in a filter list run the filter twice.
void frmMain::WireGrids()
{
    using controls::ZRVDataGrid;
    // The grid's number is dropped because the setup procedure is given only Setup. Setup travels
    // by reference and is filled in before the signal returns, so this connection has to stay a
    // direct one.
    qdegItems_.ConnectIndexed(&ZRVDataGrid::FetchColumnSetup, this,
                              [this](int, controls::GridColumnSetup& Setup) { qdegItems_FetchColumnSetup(Setup); });
    qdegItems_.ConnectIndexed(&ZRVDataGrid::FetchCellValue, this,
                              [this](int Index, int ColumnNumber) { qdegItems_FetchCellValue(Index, ColumnNumber); });
    qdegItems_.ConnectIndexed(&ZRVDataGrid::DblClickDataRow, this, [this](int Index) { qdegItems_DblClickDataRow(Index); });
    // The argument order differs between these signals: this one, KeyUp, DisplayOnlyCellClicked
    // and RowSelectChanged give the column first, while EnterKeyPressed, ColumnOrRowChange and
    // ValidateCell give the row first. All are plain ints, so the compiler does not notice a
    // swapped pair.
    qdegItems_.ConnectIndexed(&ZRVDataGrid::CommandButtonPressed, this, [this](int Index, int Column, int Row) {
        qdegItems_CommandButtonPressed(Index, Column, Row);
    });
    qdegItems_.ConnectIndexed(&ZRVDataGrid::EnterKeyPressed, this, [this](int Index, int RowNumber, int ColumnNumber) {
        qdegItems_EnterKeyPressed(Index, RowNumber, ColumnNumber);
    });
    qdegItems_.ConnectIndexed(&ZRVDataGrid::ColumnOrRowChange, this,
                              [this](int Index, int CurrentRow, int CurrentColumn, int TotalRows, int TotalColumns) {
                                  qdegItems_ColumnOrRowChange(Index, CurrentRow, CurrentColumn, TotalRows, TotalColumns);
                              });
    qdegItems_.ConnectIndexed(&ZRVDataGrid::ColumnWidthChanged, this,
                              [this](int Index, int Column, int NewWidth, int OldWidth) {
                                  qdegItems_ColumnWidthChanged(Index, Column, NewWidth, OldWidth);
                              });
    qdegItems_.ConnectIndexed(&ZRVDataGrid::KeyUp, this, [this](int Index, int KeyCode, int Shift, int Column, int Row) {
        qdegItems_KeyUp(Index, KeyCode, Shift, Column, Row);
    });
    qdegItems_.ConnectIndexed(&ZRVDataGrid::MouseUp, this, [this](int Index, int Button, int Shift, float x, float Y) {
        qdegItems_MouseUp(Index, Button, Shift, x, Y);
    });
    // eCancel is a reference that runs from the grid through both handlers to the browser, which
    // can answer by setting it. Taking it by value in this lambda would lose the answer.
    qdegItems_.ConnectIndexed(&ZRVDataGrid::ValidateCell, this,
                              [this](int Index, int Row, int Column, const QString& Value, bool& eCancel) {
                                  qdegItems_ValidateCell(Index, Row, Column, Value, eCancel);
                              });
    qdegItems_.ConnectIndexed(&ZRVDataGrid::Dirty, this,
                              [this](int Index, const QString& Reason) { qdegItems_Dirty(Index, Reason); });
    qdegItems_.ConnectIndexed(&ZRVDataGrid::DisplayOnlyCellClicked, this, [this](int Index, int Column, int Row) {
        qdegItems_DisplayOnlyCellClicked(Index, Column, Row);
    });
    qdegItems_.ConnectIndexed(&ZRVDataGrid::RowSelectChanged, this, [this](int Index, int Column, int Row, int Selected) {
        qdegItems_RowSelectChanged(Index, Column, Row, Selected);
    });

    using controls::ZRVListBase;
    connect(zrvdlJobNumber_, &ZRVListBase::ItemSelected, this, &frmMain::zrvdlJobNumber_ItemSelected);
    connect(zrvdlJobDate_, &ZRVListBase::ItemSelected, this, &frmMain::zrvdlJobDate_ItemSelected);
    connect(zrvdlJCLName_, &ZRVListBase::ItemSelected, this, &frmMain::zrvdlJCLName_ItemSelected);
    connect(zrvdlProgramName_, &ZRVListBase::ItemSelected, this, &frmMain::zrvdlProgramName_ItemSelected);
    connect(zrvdlJobTitle_, &ZRVListBase::ItemSelected, this, &frmMain::zrvdlJobTitle_ItemSelected);
    connect(zrvdlReportComment_, &ZRVListBase::ItemSelected, this, &frmMain::zrvdlReportComment_ItemSelected);

    // What the menus and the other save points hand over to the browser.
    CommandSeams& seams = Seams();
    // The functions stored below sit in the shared seams, not in the window, and can be called
    // after the window is destroyed. QPointer then turns null and they do nothing, where a
    // captured this would dangle.
    QPointer<frmMain> self(this);
    // Narrowed to the 16-bit number that SetSelect takes; the Options menu passes 0 for item 13
    // and 1 for item 14.
    seams.SetSelect = [self](int32_t Index) {
        if (self)
            self->SetSelect(static_cast<int16_t>(Index));
    };
    seams.ClearUserPrintFilesFromTree = [self](const QString& key) {
        if (self)
            self->ClearUserPrintFilesFromTree(key);
    };
    // The seam speaks of a plain QTableView, so callers need not know the grid class. A null
    // pointer or another kind of table fails the cast and is passed over without a message.
    seams.SaveGridColsSizes = [](const QByteArray& gridName, QTableView* grid) {
        if (auto* dataGrid = qobject_cast<controls::ZRVDataGrid*>(grid))
            settings::SaveGridColsSizes(gridName, *dataGrid);
    };
    seams.GridOutput = [](QTableView* grid, const QString& folder) {
        if (auto* dataGrid = qobject_cast<controls::ZRVDataGrid*>(grid)) {
            // OutputGrid takes no folder of its own, so the folder has to be set on the grid
            // first.
            dataGrid->SetOutputFolder(folder);
            dataGrid->OutputGrid();
        }
    };
    // The download window reads the report file of grid 0's current row when it asks.
    seams.ShowDownloadPDF = [self] {
        if (!self)
            return;
        pdf::ReportGrid grid;
        // Asked for at each call instead of captured once, so a row chosen while the download
        // window is open is the one it reads. With the main window gone the answer is 0, which
        // CurrentCell in the commands also treats as no data row.
        grid.Row = [self]() -> int32_t { return self ? self->qdegItems(0)->ActiveRow() : 0; };
        grid.TextMatrix = [self](int32_t column, int32_t row) -> QString {
            const controls::ZRVDataGrid* reports = self ? self->qdegItems(0) : nullptr;
            // Out-of-range requests give empty text instead of reaching the grid. With a RowTotal
            // of 5, rows 0 to 4 pass and 5 does not. The caller names the column first, while
            // CellText wants the row first, so the pair is turned round on the way.
            if (!reports || row < 0 || row >= reports->RowTotal() || column < 0 || column >= reports->ColumnTotal())
                return {};
            return reports->CellText(row, column);
        };
        // Installed before the window is shown, so that its first request already finds the two
        // readers. The local grid is moved from here and is not to be used afterwards.
        pdf::InstallReportGrid(std::move(grid));
        pdf::ShowDownloadPDF();
    };
}

// ---- Columns and cells ----------------------------------------------------------------------

void frmMain::qdegItems_FetchColumnSetup(controls::GridColumnSetup& Setup) { browser::qdegItems_FetchColumnSetup(Setup); }

void frmMain::qdegItems_FetchCellValue(int Index, int ColumnNumber)
{
    // A number without a grid is ignored. The procedure gets the grid itself instead of a
    // GridView, since filling a cell needs nothing else of the window.
    if (controls::ZRVDataGrid* grid = qdegItems_(Index))
        browser::qdegItems_FetchCellValue(static_cast<int16_t>(Index), ColumnNumber, *grid);
}

QString frmMain::FormatTimeByServer(const QString& strtime) { return browser::FormatTimeByServer(strtime); }

// ---- Events ---------------------------------------------------------------------------------

void frmMain::qdegItems_DblClickDataRow(int Index)
{
    GridView view(*this);
    browser::qdegItems_DblClickDataRow(view, static_cast<int16_t>(Index));
}

void frmMain::qdegItems_CommandButtonPressed(int Index, int Column, int Row)
{
    GridView view(*this);
    browser::qdegItems_CommandButtonPressed(view, static_cast<int16_t>(Index), Column, Row);
}

void frmMain::qdegItems_EnterKeyPressed(int Index, int RowNumber, int ColumnNumber)
{
    GridView view(*this);
    browser::qdegItems_EnterKeyPressed(view, static_cast<int16_t>(Index), RowNumber, ColumnNumber);
}

void frmMain::qdegItems_ColumnOrRowChange(int Index, int CurrentRow, int CurrentColumn, int TotalRows, int TotalColumns)
{
    GridView view(*this);
    browser::qdegItems_ColumnOrRowChange(view, static_cast<int16_t>(Index), CurrentRow, CurrentColumn, TotalRows,
                                         TotalColumns);
}

void frmMain::qdegItems_ColumnWidthChanged(int Index, int Column, int NewWidth, int OldWidth)
{
    GridView view(*this);
    browser::qdegItems_ColumnWidthChanged(view, static_cast<int16_t>(Index), Column, NewWidth, OldWidth);
}

void frmMain::qdegItems_KeyUp(int Index, int KeyCode, int Shift, int ColumnNumber, int RowNumber)
{
    // The key code and shift state are cut to 16 bits, so the grid has to send codes that fit. One
    // of Qt's own codes for special keys, such as Qt::Key_Escape at 0x01000000, would arrive as 0.
    GridView view(*this);
    browser::qdegItems_KeyUp(view, static_cast<int16_t>(Index), static_cast<int16_t>(KeyCode),
                             static_cast<int16_t>(Shift), ColumnNumber, RowNumber);
}

void frmMain::qdegItems_MouseUp(int Index, int Button, int Shift, float x, float Y)
{
    GridView view(*this);
    browser::qdegItems_MouseUp(view, static_cast<int16_t>(Index), static_cast<int16_t>(Button),
                               static_cast<int16_t>(Shift), x, Y);
}

void frmMain::qdegItems_ValidateCell(int Index, int Row, int Column, const QString& Value, bool& eCancel)
{
    // Nothing here looks at Value or decides on it; the browser's verdict goes straight back to
    // the grid in eCancel.
    GridView view(*this);
    browser::qdegItems_ValidateCell(view, static_cast<int16_t>(Index), Row, Column, Value, eCancel);
}

void frmMain::qdegItems_Dirty(int Index, const QString& Reason)
{
    GridView view(*this);
    browser::qdegItems_Dirty(view, static_cast<int16_t>(Index), Reason);
}

void frmMain::qdegItems_DisplayOnlyCellClicked(int Index, int ColumnNumber, int RowNumber)
{
    GridView view(*this);
    browser::qdegItems_DisplayOnlyCellClicked(view, static_cast<int16_t>(Index), ColumnNumber, RowNumber);
}

void frmMain::qdegItems_RowSelectChanged(int Index, int Column, int Row, int Selected)
{
    GridView view(*this);
    browser::qdegItems_RowSelectChanged(view, static_cast<int16_t>(Index), Column, Row, Selected);
}

// ---- Job-listing filters ------------------------------------------------------------------

void frmMain::SetupFilterOutputFiles()
{
    // Collected afresh at each call and handed over whole: the job-listing grid, the search box
    // and the six lists together. The browser therefore works from the controls' present state,
    // and no filter state is kept here.
    browser::FilterControls controls;
    controls.grid = qdegItems_(1);
    controls.search = qtbSearchSTDLIST_;
    // Filled by position, with nothing to tell one list from another except its place. Changing
    // the order would apply a choice to the wrong column without any compile error.
    controls.lists = {zrvdlJobNumber_, zrvdlJobDate_, zrvdlJCLName_, zrvdlProgramName_, zrvdlJobTitle_,
                      zrvdlReportComment_};
    browser::SetupFilterOutputFiles(controls);
}

// These six handlers ignore which item was chosen and whether the user or the program chose it,
// because the filter is worked out again from all the lists each time.
void frmMain::zrvdlJobNumber_ItemSelected(int /*ItemIndex*/, bool /*UserGenerated*/) { SetupFilterOutputFiles(); }
void frmMain::zrvdlJobDate_ItemSelected(int /*ItemIndex*/, bool /*UserGenerated*/) { SetupFilterOutputFiles(); }
void frmMain::zrvdlJCLName_ItemSelected(int /*ItemIndex*/, bool /*UserGenerated*/) { SetupFilterOutputFiles(); }
void frmMain::zrvdlProgramName_ItemSelected(int /*ItemIndex*/, bool /*UserGenerated*/) { SetupFilterOutputFiles(); }
void frmMain::zrvdlJobTitle_ItemSelected(int /*ItemIndex*/, bool /*UserGenerated*/) { SetupFilterOutputFiles(); }
void frmMain::zrvdlReportComment_ItemSelected(int /*ItemIndex*/, bool /*UserGenerated*/) { SetupFilterOutputFiles(); }

// ---- Local copies -----------------------------------------------------------------------------

void frmMain::Load_Local_TQPL_Files()
{
    // Both local-copy grids are dereferenced without a test, so they must exist before this is
    // called. The menus are brought up to date afterwards, for the tab now in view, since what
    // they offer can depend on the rows just loaded.
    browser::Load_Local_TQPL_Files(*qdegItems_(2), *qdegItems_(3));
    UpdateMenuAndToolbars(SSTabItems_->currentIndex());
}

void frmMain::Load_Local_OUT_Files()
{
    // Unlike the loader above, this one also needs the File Type choice, where 1 stands for the
    // report-file copies in grid 2 and another value for the job-listing copies in grid 3.
    browser::Load_Local_OUT_Files(*qdegItems_(2), *qdegItems_(3), ZRVOptionFileType_->Value());
    UpdateMenuAndToolbars(SSTabItems_->currentIndex());
}

QString frmMain::Get_File_Name_Part(const QString& strFileName, int32_t lngPart)
{
    return browser::Get_File_Name_Part(strFileName, lngPart);
}

// ---- A user's report files, and row selection -------------------------------------------------

void frmMain::ClearUserPrintFilesFromTree(const QString& key)
{
    // The browser is given the window's part of the work as callbacks and settles itself when to
    // run them. They capture this without a guard, which holds because steps lives only for this
    // call.
    browser::UserRemovalSteps steps;
    // The node of that key, with the nodes under it.
    steps.removeTreeNode = [this](const QByteArray& nodeKey) { trvMenu_->RemoveNode(rt::FromCp1252(nodeKey)); };
    steps.showNewList = [] { browser::ShowNewList(); };
    steps.setupTree = [] { hostlink::Browser().SetupTree(); };
    // The key goes out as code page 1252 bytes and removeTreeNode turns it back into a QString to
    // find the node. Only characters which that code page contains survive the round trip, so tree
    // keys have to keep to them.
    browser::ClearUserPrintFilesFromTree(rt::ToCp1252(key), steps);
}

void frmMain::SetSelect(int16_t Index)
{
    // The menus arrive here through the seam set in WireGrids, so a menu choice and a direct call
    // share the same selection code.
    GridView view(*this);
    browser::SetSelect(view, Index);
}

uint32_t frmMain::GetRowBackColor(int32_t row) { return browser::GetRowBackColor(row); }

}  // namespace app
