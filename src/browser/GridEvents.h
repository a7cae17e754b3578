#pragma once
// The events of the main window's four file grids: opening a row's file, the pop-up menu
// and the Delete key, the row change, width changes and the selection cells. The window
// hands itself in as a MainWindowView: its grids, tabs and command surfaces, its rights
// question and the file commands the events start.

#include <QString>
#include <array>
#include <cstdint>

class QAction;

namespace controls {
class ZRVDataGrid;
}

namespace browser {

// The rights the grid events ask before they offer or start a command.
enum class BrowserCommand { DeleteFiles, PrintFiles, Route, ChangeTitle, ChangeOwner };

class MainWindowView {
public:
    virtual ~MainWindowView() = default;

    // qdegItems(index), 0 to 3.
    virtual controls::ZRVDataGrid* Grid(int index) = 0;
    // The tab selected in SSTabItems, and the local-copies tab's file-type option (1
    // report copies, 2 job-listing copies).
    virtual int Tab() = 0;
    virtual int FileTypeOption() = 0;
    // mnuPop(item), mnuOptions(item), tbmain button `button` (from 1).
    virtual QAction* PopItem(int item) = 0;
    virtual QAction* OptionsItem(int item) = 0;
    virtual QAction* MainButton(int button) = 0;
    // Shows mnuPopAll at the mouse pointer and returns once it has closed.
    virtual void PopUpMenu() = 0;
    // The window's one rights question for a command, the same on every road.
    virtual bool Allowed(BrowserCommand command) = 0;
    // The file commands: open the current row of the selected tab's grid; delete by
    // the rows chosen; count the rows taken for the next action (-1: cancelled).
    virtual void RetrievePrintFile() = 0;
    virtual void DeletePrintFile() = 0;
    virtual int32_t TotalUserFilesSelected() = 0;
    virtual void SetStatusMess(const QString& strMess, int lngPanel, int lngTime) = 0;
    // From a delete's question to its end: no file opens meanwhile.
    virtual bool& DeleteInProgress() = 0;
    // Grids whose column widths changed since they were last saved (4 and 5 unused).
    virtual std::array<bool, 6>& GridColsChanged() = 0;
};

// The grid of the selected tab: tab 0 grid 0, tab 1 grid 1, tab 2 grid 2 while the file
// type is 1 and grid 3 otherwise; -1 and none on the other tabs.
int TabGridIndex(MainWindowView& window);
controls::ZRVDataGrid* TabGrid(MainWindowView& window);

// Opening (the double click, the row's button, Enter). On the report grid the double
// click and the button open only a ready file that the host still has, and say why not;
// on the job-listing grid they mark the next retrieval as a job listing first.
void qdegItems_DblClickDataRow(MainWindowView& window, int16_t Index);
void qdegItems_CommandButtonPressed(MainWindowView& window, int16_t Index, int32_t Column, int32_t Row);
void qdegItems_EnterKeyPressed(MainWindowView& window, int16_t Index, int32_t RowNumber, int32_t ColumnNumber);

// Button 1 repaints the current row by its choice; button 2 prepares and shows the
// pop-up menu for the grid's current row. The Delete key on the report grid asks, then
// deletes, when the Delete rights allow it.
void qdegItems_MouseUp(MainWindowView& window, int16_t Index, int16_t Button, int16_t Shift, float x, float Y);
void qdegItems_KeyUp(MainWindowView& window, int16_t Index, int16_t KeyCode, int16_t Shift, int32_t ColumnNumber,
                     int32_t RowNumber);

// The current line in the status bar; on the report grid the commands that depend on the
// current report file.
void qdegItems_ColumnOrRowChange(MainWindowView& window, int16_t Index, int32_t CurrentRow, int32_t CurrentColumn,
                                 int32_t TotalRows, int32_t TotalColumns);
void qdegItems_ColumnWidthChanged(MainWindowView& window, int16_t Index, int32_t Column, int32_t NewWidth,
                                  int32_t OldWidth);
void qdegItems_DisplayOnlyCellClicked(MainWindowView& window, int16_t Index, int32_t ColumnNumber, int32_t RowNumber);
void qdegItems_ValidateCell(MainWindowView& window, int16_t Index, int32_t Row, int32_t Column, const QString& Value,
                            bool& eCancel);
void qdegItems_RowSelectChanged(MainWindowView& window, int16_t Index, int32_t Column, int32_t Row, int32_t Selected);
void qdegItems_Dirty(MainWindowView& window, int16_t Index, const QString& Reason);

// Chooses (0) or clears (anything else) every row of the selected tab's grid.
void SetSelect(MainWindowView& window, int16_t Index);

}  // namespace browser
