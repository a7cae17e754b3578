/*
 * Turns the events of the four file grids into commands on the main window, row colours, and the
 * state and captions of menu items and buttons. Each handler opens a trace frame with its
 * arguments and, apart from the one for Dirty, runs its work as numbered steps; where steps follow
 * one another, a step that reports failure ends the handler. Some handlers take their grid from
 * the event's Index and others from the tab now showing, so the two are not interchangeable. Cells
 * are read through a helper that gives an empty text for a missing grid, row or column, which lets
 * the handlers compare texts without checking first.
 */
#include "browser/GridEvents.h"

#include "browser/GridColumns.h"
#include "browser/Selection.h"
#include "errortrap/TraceFrame.h"
#include "hostlink/HostLinkGlobals.h"
#include "platform/controls/KeyCodes.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/runtime/Events.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Strings.h"
#include "platform/shell/MsgBox.h"

#include <QAction>
#include <QByteArray>
#include <QByteArrayView>

namespace browser {

namespace {

const QString kForm = QStringLiteral("TolqafrmMain");
const QString kOpenTitle = QStringLiteral("Open File");

// The pop-up menu's items and the other surfaces of the row's commands.
enum PopItem : int {
    // The values are the numbers handed to window.PopItem, so they must agree with the menu's own
    // numbering; 4 has no name here.
    PopOpen = 0,
    PopJobListing = 1,
    PopRoute = 2,
    PopPrint = 3,
    PopDelete = 5,
    PopMakeReady = 6,
    PopChangeTitle = 7,
    PopChangeOwner = 8,
    PopDownloadPDF = 9,
};
// One command has a different number on each surface: changing the title is 30 here, 20 among the
// options items and 7 in the pop-up menu.
enum MainButton : int {
    ButtonOpen = 13,
    ButtonPrint = 15,
    ButtonChangeTitle = 30,
    ButtonChangeOwner = 31,
    ButtonDownloadPDF = 32,
};
enum OptionsItem : int {
    OptionsMakeReady = 19,
    OptionsChangeTitle = 20,
    OptionsChangeOwner = 21,
    OptionsDownloadPDF = 22,
};

// Starts the argument list that the handlers extend, so Index comes first in their traces.
errortrap::TraceArgs Args(int16_t Index) { return errortrap::TraceArgs().Value("Index", static_cast<int>(Index)); }

// A data cell's text; empty where the grid has no such cell.
QByteArray CellOf(controls::ZRVDataGrid* grid, int row, int column)
{
    // RowTotal and ColumnTotal count row 0 and column 0: with a RowTotal of 5 the data rows are 1
    // to 4. The empty result equals none of "Y", "Exists" or "Missing", so a caller's test simply
    // fails.
    if (!grid || row < 1 || row >= grid->RowTotal() || column < 1 || column >= grid->ColumnTotal())
        return {};
    return grid->CellValue(row, column);
}

bool IsDataRow(controls::ZRVDataGrid* grid, int row) { return grid && row >= 1 && row < grid->RowTotal(); }

void Paint(controls::ZRVDataGrid* grid, int row, uint32_t color)
{
    // Rows that are not data rows are skipped, so callers may pass the 0 that CurrentRow gives for
    // a missing grid.
    if (IsDataRow(grid, row))
        grid->SetRowColor(row, color);
}

// Green for a chosen row, else its stripe.
void PaintByChoice(controls::ZRVDataGrid* grid, int row, bool chosen)
{
    Paint(grid, row, chosen ? kSelectedRowColor : GetRowBackColor(row));
}

void Enable(QAction* action, bool enabled)
{
    // A surface that does not exist is passed over, so callers can loop over a command's surfaces
    // without testing each.
    if (action)
        action->setEnabled(enabled);
}

// A missing action counts as disabled.
bool IsEnabled(QAction* action) { return action && action->isEnabled(); }

void Caption(QAction* action, const QString& text)
{
    if (action)
        action->setText(text);
}

// Gives 0 when there is no grid; CellOf and Paint both refuse that row, so the value can be passed
// on unchecked.
int CurrentRow(controls::ZRVDataGrid* grid) { return grid ? grid->ActiveRow() : 0; }

QString Line(int n) { return QString::number(n); }

// The common road of the double click and the button: `row` is the row whose cells the
// report grid's checks read; the file opened is always the grid's current row.
void OpenFromRow(MainWindowView& window, int16_t Index, int row, const QString& notReady)
{
    // Index chooses the branch, but the report grid's cells are read from the grid of the tab now
    // showing. An Index outside the four grids does nothing.
    switch (Index) {
    case kReportGrid: {
        controls::ZRVDataGrid* grid = TabGrid(window);
        const QByteArray pfile = CellOf(grid, row, kColPFile);
        const QByteArray ready = CellOf(grid, row, kColReady);
        // The ready state is judged before the missing file: "Missing" with "N" gives the caller's
        // not-ready text, "Missing" with "Y" gives the 'Missing' text. A row outside the grid
        // reads as empty cells and so also gives the not-ready text.
        if (pfile == "Exists" && ready == "Y")
            window.RetrievePrintFile();
        else if (ready != "Y")
            shell::MsgBox(notReady, shell::OKOnly, kOpenTitle);
        else
            shell::MsgBox(QStringLiteral("Unable to open file.  'Missing'"), shell::OKOnly, kOpenTitle);
        break;
    }
    case kJobGrid:
        // Raised before the call, so that it already holds while RetrievePrintFile runs.
        hostlink::HostLink().gbooJobListingOfRow = true;
        window.RetrievePrintFile();
        break;
    case kLocalReportGrid:
    case kLocalJobGrid: window.RetrievePrintFile(); break;
    default: break;
    }
}

// Lowers the flag on whichever way the scope is left, an exception included. It holds a reference,
// so the flag must outlive it.
struct ClearOnExit {
    bool& flag;
    ~ClearOnExit() { flag = false; }
};

}  // namespace

// The third tab shares two grids: file type option 1 shows grid 2, and any other option shows grid
// 3. An unknown tab gives -1, which must be tested before it is used as a grid number.
int TabGridIndex(MainWindowView& window)
{
    switch (window.Tab()) {
    case 0: return kReportGrid;
    case 1: return kJobGrid;
    case 2: return window.FileTypeOption() == 1 ? kLocalReportGrid : kLocalJobGrid;
    default: return -1;
    }
}

controls::ZRVDataGrid* TabGrid(MainWindowView& window)
{
    const int index = TabGridIndex(window);
    return index < 0 ? nullptr : window.Grid(index);
}

void qdegItems_DblClickDataRow(MainWindowView& window, int16_t Index)
{
    errortrap::TraceFrame frame(kForm, QStringLiteral("Sub qdegItems_DblClickDataRow"),
                                [&] { return Args(Index).Text(); });
    // A double click brings no row of its own, so the grid's current row serves for the checks as
    // well as for the opening.
    frame.Do(10, [&] {
        OpenFromRow(window, Index, CurrentRow(TabGrid(window)),
                    QStringLiteral("Unable to open file because it's not in a 'ready' status"));
    });
}

void qdegItems_CommandButtonPressed(MainWindowView& window, int16_t Index, int32_t Column, int32_t Row)
{
    errortrap::TraceFrame frame(kForm, QStringLiteral("Sub qdegItems_CommandButtonPressed"), [&] {
        return Args(Index).Value("Column", static_cast<int>(Column)).Value("Row", static_cast<int>(Row)).Text();
    });
    // Here the checks read the row of the pressed button, taken from the event, and the not-ready
    // text names the command that makes a file ready.
    frame.Do(10, [&] {
        OpenFromRow(window, Index, Row,
                    QStringLiteral("Tolqa can't open the file because it's not ready. To open the file use the 'M' "
                                   "ready command."));
    });
}

void qdegItems_EnterKeyPressed(MainWindowView& window, int16_t Index, int32_t RowNumber, int32_t ColumnNumber)
{
    errortrap::TraceFrame frame(kForm, QStringLiteral("Sub qdegItems_EnterKeyPressed"), [&] {
        return Args(Index)
            .Value("RowNumber", static_cast<int>(RowNumber))
            .Value("ColumnNumber", static_cast<int>(ColumnNumber))
            .Text();
    });
    // Enter goes directly to RetrievePrintFile for whichever grid sent it; the row and column
    // serve the trace alone.
    frame.Do(10, [&] { window.RetrievePrintFile(); });
}

// The left button (1) repaints the current row. The right button (2) sets the pop-up menu's items
// in several steps, later ones overriding earlier ones, and then shows it. Any other button only
// resets Delete and lets waiting events run.
void qdegItems_MouseUp(MainWindowView& window, int16_t Index, int16_t Button, int16_t Shift, float x, float Y)
{
    errortrap::TraceFrame frame(kForm, QStringLiteral("Sub qdegItems_MouseUp"), [&] {
        return Args(Index)
            .Value("Button", static_cast<int>(Button))
            .Value("Shift", static_cast<int>(Shift))
            .Value("x", static_cast<double>(x))
            .Value("Y", static_cast<double>(Y))
            .Text();
    });
    // Delete starts disabled on each mouse release, so only the right-button branch, on the report
    // grid and with the right granted, can turn it on.
    if (!frame.Do(10, [&] { Enable(window.PopItem(PopDelete), false); }))
        return;
    // The range is checked before the call, so an unknown Index leads to a null grid, which the
    // helpers accept.
    controls::ZRVDataGrid* grid = Index >= 0 && Index <= 3 ? window.Grid(Index) : nullptr;

    if (Button == 1) {
        if (!frame.Do(20, [&] {
                const int r = CurrentRow(grid);
                PaintByChoice(grid, r, Index <= kLocalReportGrid && CellOf(grid, r, kColSlct) == "Y");
            }))
            return;
    } else if (Button == 2) {
        const hostlink::HostLinkState& h = hostlink::HostLink();
        // Read once, so that the steps below agree on whether the listings are loaded even if the
        // global state changes in between.
        const bool loaded = h.gbooJobListingsLoaded;
        const int n = CurrentRow(grid);
        if (!frame.Do(30, [&] {
                // Delete is offered only under the Delete rights, the question its command asks.
                if (Index == kReportGrid && window.Allowed(BrowserCommand::DeleteFiles))
                    Enable(window.PopItem(PopDelete), true);
                Enable(window.PopItem(PopOpen), true);
                // With the listings not loaded, the item itself offers to load them and is enabled
                // at once. With them loaded it starts disabled here, and step 33 enables it if the
                // row's job has a listing.
                Enable(window.PopItem(PopJobListing), Index == kReportGrid && !loaded);
                // Route and Print ask the rights their toolbar buttons ask.
                Enable(window.PopItem(PopRoute),
                       (Index == kReportGrid || Index == kJobGrid) && window.Allowed(BrowserCommand::Route));
                Enable(window.PopItem(PopPrint), window.Allowed(BrowserCommand::PrintFiles));
                // Off until step 33 finds a row that is not ready, which also means it stays off
                // for the other three grids.
                Enable(window.PopItem(PopMakeReady), false);
            }))
            return;
        if (!frame.Do(31, [&] {
                Caption(window.PopItem(PopDelete), window.TotalUserFilesSelected() < 1
                                                       ? QStringLiteral("Delete file on line ") + Line(n)
                                                       : QStringLiteral("Delete Selected Files"));
            }))
            return;
        if (!frame.Do(32, [&] {
                Caption(window.PopItem(PopMakeReady), QStringLiteral("Make line ") + Line(n) + QStringLiteral(" 'Ready'"));
            }))
            return;
        if (Index == kReportGrid) {
            // Must follow step 30, because it takes back items enabled there according to the
            // row's own cells.
            if (!frame.Do(33, [&] {
                    controls::ZRVDataGrid* shown = TabGrid(window);
                    const int r = CurrentRow(shown);
                    if (CellOf(shown, r, kColPFile) == "Missing")
                        for (int item : {PopOpen, PopRoute, PopPrint})
                            Enable(window.PopItem(item), false);
                    const QByteArray ready = CellOf(shown, r, kColReady);
                    // A single blank counts as not ready, but an empty text does not, so a click
                    // with no current data row leaves the items as they were.
                    if (ready == "N" || ready == "E" || ready == " ") {
                        // For a row that is not ready, Make ready takes the place of the commands
                        // that need the file: Delete, Open, Route and Print go off even where the
                        // rights allow them.
                        Enable(window.PopItem(PopMakeReady), true);
                        for (int item : {PopDelete, PopOpen, PopRoute, PopPrint})
                            Enable(window.PopItem(item), false);
                    }
                    // The job listing of the row's job, when one is shown (or all are still to load).
                    const QByteArray job = rt::Trim(CellOf(shown, r, kColJob));
                    // Records are read from index 1. Both job numbers are trimmed because stored
                    // fields keep their trailing blanks, so "123   " meets "123". The loop can
                    // only enable the item; without a match it keeps the state from step 30.
                    for (size_t k = 1; k < h.gShownSpoolFiles.size(); ++k) {
                        if (!loaded || rt::Trim(h.gShownSpoolFiles[k].JobNumber()) == job) {
                            Enable(window.PopItem(PopJobListing), true);
                            break;
                        }
                    }
                }))
                return;
        }
        if (!frame.Do(34, [&] {
                if (Index == kReportGrid || Index == kJobGrid) {
                    Caption(window.PopItem(PopPrint), QStringLiteral("Print file on line ") + Line(n));
                    Caption(window.PopItem(PopRoute),
                            QStringLiteral("Route file on line ") + Line(n) + QStringLiteral(" to a printer"));
                    // The caption tells which of two things the item will do: fetch the listing of
                    // this line, or first load the listings that are set to load on demand.
                    Caption(window.PopItem(PopJobListing),
                            loaded ? QStringLiteral("Retrieve $STDLIST for line ") + Line(n)
                                   : QStringLiteral("'Retrieve $STDLIST' - $STDLIST's are set to 'Load on Demand' and "
                                                    "haven't been loaded.  Select this option to Load $STDLIST now."));
                }
                Caption(window.PopItem(PopOpen), QStringLiteral("Open file on line ") + Line(n));
            }))
            return;
        // Depends on the final state of Open, so it must come after step 33: a "Missing" or
        // not-ready row has Open disabled by then, and Change title goes off with it.
        if (!frame.Do(35, [&] {
                // Changing the title needs its own right besides an open file.
                Enable(window.PopItem(PopChangeTitle),
                       IsEnabled(window.PopItem(PopOpen)) && window.Allowed(BrowserCommand::ChangeTitle));
            }))
            return;
        // Comes after all item states and captions are set, so the menu opens with those of the
        // clicked row.
        if (!frame.Do(36, [&] { window.PopUpMenu(); }))
            return;
    }
    frame.Do(40, [] { rt::DoEvents(); });
}

void qdegItems_KeyUp(MainWindowView& window, int16_t Index, int16_t KeyCode, int16_t Shift, int32_t ColumnNumber,
                     int32_t RowNumber)
{
    errortrap::TraceFrame frame(kForm, QStringLiteral("Sub qdegItems_KeyUp"), [&] {
        return Args(Index)
            .Value("KeyCode", static_cast<int>(KeyCode))
            .Value("Shift", static_cast<int>(Shift))
            .Value("ColumnNumber", static_cast<int>(ColumnNumber))
            .Value("RowNumber", static_cast<int>(RowNumber))
            .Text();
    });
    // The key acts on the report grid alone; on the other grids this handler leaves it without
    // effect.
    if (Index != kReportGrid || KeyCode != controls::kVbKeyDelete)
        return;
    // The key is one more road to Delete: the same rights question first, and nothing
    // at all when they refuse.
    bool allowed = false;
    // `allowed` starts false and only the rights question can raise it, so a failed step and a
    // refusal both end here, before the question to the user and before the flag below.
    if (!frame.Do(10, [&] { allowed = window.Allowed(BrowserCommand::DeleteFiles); }) || !allowed)
        return;
    bool& busy = window.DeleteInProgress();
    // Raised before the message box, so the flag covers the wait for an answer as well as the
    // deletion. ClearOnExit lowers it on each return that follows, including after "No" or a
    // failed step.
    busy = true;
    const ClearOnExit clear{busy};
    int answer = shell::ResultNo;
    if (!frame.Do(20, [&] {
            answer = shell::MsgBox(QStringLiteral("Really delete selected print files?"), shell::YesNo,
                                   QStringLiteral("Delete file(s)"));
        }))
        return;
    if (answer == shell::ResultYes)
        frame.Do(30, [&] { window.DeletePrintFile(); });
    else
        frame.Do(40, [] { rt::DoEvents(); });
}

void qdegItems_ColumnOrRowChange(MainWindowView& window, int16_t Index, int32_t CurrentRow_, int32_t CurrentColumn,
                                 int32_t TotalRows, int32_t TotalColumns)
{
    errortrap::TraceFrame frame(kForm, QStringLiteral("Sub qdegItems_ColumnOrRowChange"), [&] {
        return Args(Index)
            .Value("CurrentRow", static_cast<int>(CurrentRow_))
            .Value("CurrentColumn", static_cast<int>(CurrentColumn))
            .Value("TotalRows", static_cast<int>(TotalRows))
            .Value("TotalColumns", static_cast<int>(TotalColumns))
            .Text();
    });
    if (!frame.Do(10, [] { rt::DoEvents(); }))
        return;
    // Shows the row the event reports, while the steps below ask the grid for its active row.
    if (!frame.Do(20, [&] { window.SetStatusMess(QStringLiteral("Current line: ") + Line(CurrentRow_), 1, 5); }))
        return;
    if (Index == kReportGrid) {
        if (!frame.Do(30, [&] {
                controls::ZRVDataGrid* shown = TabGrid(window);
                const int r = CurrentRow(shown);
                // The same command on its three surfaces, kept in one list so that button, options
                // item and menu item change together. Entries may be null, which Enable accepts.
                const auto title = {window.MainButton(ButtonChangeTitle), window.OptionsItem(OptionsChangeTitle),
                                    window.PopItem(PopChangeTitle)};
                const auto owner = {window.MainButton(ButtonChangeOwner), window.OptionsItem(OptionsChangeOwner),
                                    window.PopItem(PopChangeOwner)};
                // The missing file switches these commands off without asking for rights.
                // Otherwise Open always comes back, and the others only where their right allows
                // it.
                if (CellOf(shown, r, kColPFile) == "Missing") {
                    Enable(window.MainButton(ButtonOpen), false);
                    Enable(window.MainButton(ButtonPrint), false);
                    for (QAction* a : title)
                        Enable(a, false);
                    for (QAction* a : owner)
                        Enable(a, false);
                } else {
                    // A command its right does not allow keeps the state it has.
                    Enable(window.MainButton(ButtonOpen), true);
                    if (window.Allowed(BrowserCommand::PrintFiles))
                        Enable(window.MainButton(ButtonPrint), true);
                    if (window.Allowed(BrowserCommand::ChangeTitle))
                        for (QAction* a : title)
                            Enable(a, true);
                    if (window.Allowed(BrowserCommand::ChangeOwner))
                        for (QAction* a : owner)
                            Enable(a, true);
                }
                // Set in both directions for each row: "Yes" enables the three surfaces, while
                // "No" or an empty cell disables them.
                const bool pdf = CellOf(shown, r, kColPdf) == "Yes";
                for (QAction* a : {window.MainButton(ButtonDownloadPDF), window.OptionsItem(OptionsDownloadPDF),
                                   window.PopItem(PopDownloadPDF)})
                    Enable(a, pdf);
            }))
            return;
    }
    if (!frame.Do(40, [&] {
            controls::ZRVDataGrid* grid = Index >= 0 && Index <= 3 ? window.Grid(Index) : nullptr;
            // CurrentRow here is the helper above; the event's parameter carries a trailing
            // underscore so that it does not hide it.
            Caption(window.OptionsItem(OptionsMakeReady),
                    QStringLiteral("Make line ") + Line(CurrentRow(grid)) + QStringLiteral(" 'Ready'"));
        }))
        return;
    frame.Do(50, [] { rt::DoEvents(); });
}

void qdegItems_ColumnWidthChanged(MainWindowView& window, int16_t Index, int32_t Column, int32_t NewWidth,
                                  int32_t OldWidth)
{
    errortrap::TraceFrame frame(kForm, QStringLiteral("Sub qdegItems_ColumnWidthChanged"), [&] {
        return Args(Index)
            .Value("Column", static_cast<int>(Column))
            .Value("NewWidth", static_cast<int>(NewWidth))
            .Value("OldWidth", static_cast<int>(OldWidth))
            .Text();
    });
    frame.Do(10, [&] {
        std::array<bool, 6>& changed = window.GridColsChanged();
        // The negative test must come before the cast, which would turn -1 into a huge index. Six
        // flags are held, so 0 to 5 pass and anything else raises 9 inside the traced step.
        if (Index < 0 || static_cast<size_t>(Index) >= changed.size())
            rt::Raise(9);  // Subscript out of range
        changed[static_cast<size_t>(Index)] = true;
    });
}

void qdegItems_DisplayOnlyCellClicked(MainWindowView& window, int16_t Index, int32_t ColumnNumber, int32_t RowNumber)
{
    errortrap::TraceFrame frame(kForm, QStringLiteral("Sub qdegItems_DisplayOnlyCellClicked"), [&] {
        return Args(Index)
            .Value("ColumnNumber", static_cast<int>(ColumnNumber))
            .Value("RowNumber", static_cast<int>(RowNumber))
            .Text();
    });
    frame.Do(10, [&] {
        // Only the first two tabs toggle the choice here, since their Slct column is display-only
        // and cannot be edited in the grid. The local grids offer it as a list choice instead.
        if (window.Tab() >= 2 || ColumnNumber != kColSlct)
            return;
        controls::ZRVDataGrid* grid = TabGrid(window);
        // Slct is column 3, so a grid needs at least 4 columns, column 0 included, before the cell
        // exists.
        if (!IsDataRow(grid, RowNumber) || grid->ColumnTotal() <= kColSlct)
            return;
        // Anything other than "Y" counts as not chosen, so the first click on an empty cell writes
        // "Y", the next "N". Text and colour change together, because other code reads the choice
        // back from the cell.
        if (grid->CellValue(RowNumber, kColSlct) != "Y") {
            grid->SetCellValue(RowNumber, kColSlct, "Y");
            grid->SetRowColor(RowNumber, kSelectedRowColor);
        } else {
            grid->ResetRowColor(RowNumber);
            grid->SetCellValue(RowNumber, kColSlct, "N");
        }
    });
}

void qdegItems_ValidateCell(MainWindowView& window, int16_t Index, int32_t Row, int32_t Column, const QString& Value,
                            bool& eCancel)
{
    errortrap::TraceFrame frame(kForm, QStringLiteral("Sub qdegItems_ValidateCell"), [&] {
        return Args(Index)
            .Value("Row", static_cast<int>(Row))
            .Value("Column", static_cast<int>(Column))
            .Value("Value", Value)
            .Value("eCancel", eCancel)
            .Text();
    });
    // Only repaints: the edited value goes to the trace, and eCancel is left as it came in, so
    // this handler does not refuse an edit.
    if (!frame.Do(10, [&] {
            controls::ZRVDataGrid* grid = Index >= 0 && Index <= 3 ? window.Grid(Index) : nullptr;
            // The current row's choice decides, whichever row was edited.
            const bool chosen = Index <= kLocalReportGrid && CellOf(grid, CurrentRow(grid), kColSlct) == "Y";
            PaintByChoice(grid, Row, chosen);
        }))
        return;
    frame.Do(20, [] { rt::DoEvents(); });
}

void qdegItems_RowSelectChanged(MainWindowView& window, int16_t Index, int32_t Column, int32_t Row, int32_t Selected)
{
    errortrap::TraceFrame frame(kForm, QStringLiteral("Sub qdegItems_RowSelectChanged"), [&] {
        return Args(Index)
            .Value("Column", static_cast<int>(Column))
            .Value("Row", static_cast<int>(Row))
            .Value("Selected", static_cast<int>(Selected))
            .Text();
    });
    frame.Do(10, [&] {
        controls::ZRVDataGrid* grid = Index >= 0 && Index <= 3 ? window.Grid(Index) : nullptr;
        // Follows the event's own Selected value for the colour; the Slct cell is neither read nor
        // written.
        PaintByChoice(grid, Row, Selected != 0);
    });
}

void qdegItems_Dirty(MainWindowView& /*window*/, int16_t Index, const QString& Reason)
{
    // The frame has no step to run; building it with the arguments is all this handler does.
    errortrap::TraceFrame frame(kForm, QStringLiteral("Sub qdegItems_Dirty"), [&] {
        return errortrap::TraceArgs().Value("Index", int(Index)).Value("Reason", Reason).Text();
    });
}

void SetSelect(MainWindowView& window, int16_t Index)
{
    errortrap::TraceFrame frame(kForm, QStringLiteral("Sub SetSelect"),
                                [&] { return Args(Index).Text(); });
    frame.Do(10, [&] {
        // The grid comes from the tab now showing, not from Index, which is handed on as the last
        // argument. The number is kept beside the grid because the call needs both, and with no
        // grid showing nothing happens.
        const int index = TabGridIndex(window);
        if (controls::ZRVDataGrid* grid = index < 0 ? nullptr : window.Grid(index))
            browser::SetSelect(*grid, index, Index);
    });
}

}  // namespace browser
