#pragma once
// The suite's virtual data grid: a table that holds no data of its own making. Its window
// sizes it (columns, data rows); the grid then asks the window for the set-up of each
// column (FetchColumnSetup, columns 1 to columns - 1 in order) and afterwards for the
// values of each column (FetchCellValue, the same order), which the handler writes cell
// by cell. Both requests are raised before the set-up call returns.
//
// Numbering: the column count includes the grid's own leading column 0 (drawn as the row
// marker beside the data), so data columns are 1 to ColumnTotal - 1. RowTotal is the data
// rows plus one: row 0 is the caption row, data rows are 1 to RowTotal - 1. Cell members
// outside these ranges raise 381 (invalid property array index); other bad values 380.
// In the view's own model, index (r - 1, c - 1) is data row r, column c.
//
// Cells keep every text written, as Windows-1252 bytes, until the next set-up or Clear;
// texts are decoded only to be shown. An empty cell reads as the empty text.
//
// Widths at this boundary are in twips: AdtlColWidth, the column-width list, and the
// widths that ColumnWidthChanged reports. A column starts an inch (1440 twips) wide plus its
// AdtlColWidth (at least 100). In width mode 3 a set-up gives the columns that the
// column-width list covers the widths of the list; in any other mode the grid's own.
//
// A column's set-up may carry named extra settings: "FontName" and "FontSize" give its cells
// their own font, "HeaderFontName" and "HeaderFontSize" its caption, "HeaderJustify" the
// caption's alignment (as FieldControlAlign) and "ColFixedWidth" its width in twips in place
// of the grid's own (a kept width list in width mode 3 still wins).
//
// Events are raised on the one UI thread, at once, in the order a person's action makes
// them (MouseUp before the click it ends); the grid runs no event loop of its own.
// Moving the current cell, by a person or by SetCurrentCell, raises ColumnOrRowChange;
// a set-up puts it on row 1, column 1 (none without rows) without the event.
//
// The tracked cell (TrackedRow, TrackedColumn) is the cell just left: it is updated on
// every move of the current cell, before ColumnOrRowChange, and a set-up makes it 0, 0.
// SetCurrentCell and GoToCell move alike; GoToCell also gives the grid the focus.
// ResetGrid is a set-up that keeps the current cell when it is still inside the grid
// (else row 1, column 1), quietly. GridRows is 1 plus the last row holding a non-empty
// cell, hidden cells included: 2 or more means some row holds text.
//
// A click on a caption raises BeforeColumnSort when the window handles it; unless the
// handler cancels, the grid sorts its rows on that column itself: whole rows (hidden cells
// and colours too), stable, without regard to case, ascending and on the next click of
// the same caption descending, rows without any text always last; then Dirty("Sort").
// Grids whose windows do not handle the event keep their rows where they are.

#include "platform/controls/ZRVControl.h"
#include "platform/kernel/ZRVCollection.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QFont>
#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QString>
#include <QTableView>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QEvent;
class QKeyEvent;
class QMouseEvent;
class QPaintEvent;

namespace controls {

class ByteGlyphs;
class GridModel;

// The kind of a column's cells. A command button shows the last entry of its
// ComboMaskList ("|Open file|OPEN" shows OPEN, with "Open file" as its tip); a list choice
// offers the entries of its ComboMaskList ("Y|N") when edited.
// A masked column takes digits only, one for each "#" of its ComboMaskList ("###"); a drop
// list stores the chosen entry exactly (" " and "" included) and takes no typing.
enum FieldControlType : int {
    FieldTextBox = 0,
    FieldMaskedDigits = 2,
    FieldListChoice = 3,
    FieldDropList = 5,
    FieldCommandButton = 8,
};

enum FieldControlAlign : int {
    FieldAlignLeft = 0,
    FieldAlignRight = 1,
    FieldAlignCenter = 2,
};

// The by-reference arguments of FetchColumnSetup. They arrive holding the grid's defaults
// (below) and the handler changes what it sets; Index and ColumnNumber are the grid's.
struct GridColumnSetup {
    int16_t Index = 0;          // the grid's index in its control array, 0 for a lone grid
    int32_t ColumnNumber = 0;
    QString ColName;            // the caption
    FieldControlType ControlType = FieldTextBox;
    QString ComboMaskList;      // entries separated by "|"
    FieldControlAlign Alignment = FieldAlignLeft;
    bool Password = false;      // shown as "*"
    bool DisplayOnly = false;   // a person cannot edit the cells; a click raises DisplayOnlyCellClicked
    int16_t AdtlColWidth = 0;   // twips added to the grid's width
    int16_t maxlen = 0;         // longest text a person may type, 0 no limit
    bool IsVisible = true;
    bool IsDate = false;
    QString ZRVTagList;
    kernel::ZRVCollection ExtraParams;
};

class ZRVDataGrid : public QTableView, public CommonMembers {
    Q_OBJECT
public:
    // Width modes: the grid gives its columns their widths, or keeps the list's.
    static constexpr int kWidthModeGrid = 2;
    static constexpr int kWidthModeKept = 3;
    static constexpr int kDefaultColumnTwips = 1440;
    static constexpr int kMinColumnTwips = 100;

    explicit ZRVDataGrid(QWidget* parent = nullptr);
    ~ZRVDataGrid() override;

    QString TypeName() const override { return QStringLiteral("ZRVDataGrid"); }

    // ---- size and contents
    // Sizes the grid, empties every cell and row colour, and raises the two requests.
    void SetupGrid(int columns, int dataRows);
    // Data rows plus one; 0 before the first set-up.
    int RowTotal() const;
    // The set-up's column count (column 0 included); 0 before the first set-up.
    int ColumnTotal() const;
    // Removes the data rows (texts and colours); captions and columns stay.
    void Clear();
    // What the set-up of a column holds after FetchColumnSetup.
    const GridColumnSetup& ColumnSetup(int column) const;
    // A set-up that keeps the current cell when it is still inside.
    void ResetGrid(int columns, int dataRows);
    // Appends one empty data row; no cell moves.
    void AddRow();
    // Replaces a column's entries ("|" between them) until the next set-up.
    void SetColumnList(int column, const QString& list);
    // 1 + the last row holding a non-empty cell.
    int GridRows() const;

    // ---- cells (row 0: the captions)
    QByteArray CellValue(int row, int column) const;
    QString CellText(int row, int column) const;
    void SetCellValue(int row, int column, QByteArrayView bytes);
    // Stores the text as Windows-1252 ("?" for characters it lacks).
    void SetCellText(int row, int column, const QString& text);
    // A date-time value, kept as its text "MM/dd/yyyy HH:mm:ss" ("MM/dd/yyyy" at midnight).
    void SetCellDate(int row, int column, const QDateTime& value);

    // The pixels a cell's text has across in a data column: its width less the grid line
    // and the margins the text keeps from both edges.
    int CellTextRoom(int column) const;

    // ---- current cell (0, 0 when there is none)
    int ActiveRow() const;
    int ActiveColumn() const;
    void SetCurrentCell(int row, int column);
    // Makes the cell current, brings it into view and gives the grid the focus.
    void GoToCell(int row, int column);
    // The cell just left (0, 0 when there is none).
    int TrackedRow() const { return trackedRow_; }
    int TrackedColumn() const { return trackedColumn_; }
    // The column call: brings the column into view without moving the current cell.
    void ScrollToColumn(int column);

    // ---- row colours (colour numbers as controls::ColorFromNumber reads them)
    void SetRowColor(int row, uint32_t color);
    // Back to the grid's own colour.
    void ResetRowColor(int row);
    std::optional<uint32_t> RowColor(int row) const;

    // ---- widths, in twips
    int WidthMode() const { return widthMode_; }
    void SetWidthMode(int mode) { widthMode_ = mode; }
    void ColumnWidthsClear();
    // Appends one width: the next column of the list, applied at once when the column exists.
    void ColumnWidthsAdd(int16_t twips);
    // Element i is the width of column i (element 0, the grid's own column, is 0), for
    // every column of the grid and beyond them every width the list holds.
    std::vector<int16_t> ColumnWidths() const;
    // Takes the widths the columns show into the list; called before it is read for saving.
    void CollectColumnWidths();
    // Whether the window saves this grid's widths; the grid only keeps the setting.
    bool SaveEnabled() const { return saveEnabled_; }
    void SetSaveEnabled(bool enabled) { saveEnabled_ = enabled; }

    // ---- output: captions and rows of the shown data columns (button columns left out),
    // separated by tabs, one line (CR LF) each, as the file "GridOutput_" + the grid's name
    // + ".txt" in the output folder ("\" paths allowed; made when missing), written whole
    // or not at all. Returns the file's path. Raises 76 when the folder is not set or
    // cannot be made, 75 when the file cannot be written.
    QString OutputFolder() const { return outputFolder_; }
    void SetOutputFolder(const QString& folder) { outputFolder_ = folder; }
    QString OutputGrid();

    // ---- design settings
    QFont GridFont() const { return font(); }
    void SetGridFont(const QFont& gridFont);
    QFont HeaderFont() const;
    void SetHeaderFont(const QFont& headerFont);
    // A right click first makes the clicked cell current.
    bool ChangeCellOnRightClick() const { return changeCellOnRightClick_; }
    void SetChangeCellOnRightClick(bool change) { changeCellOnRightClick_ = change; }

signals:
    void FetchColumnSetup(controls::GridColumnSetup& Setup);
    void FetchCellValue(int ColumnNumber);
    // A double click on a data cell (not on a button cell).
    void DblClickDataRow();
    // A click on a button cell.
    void CommandButtonPressed(int Column, int Row);
    // Enter or Return while no cell is being edited.
    void EnterKeyPressed(int RowNumber, int ColumnNumber);
    void ColumnOrRowChange(int CurrentRow, int CurrentColumn, int TotalRows, int TotalColumns);
    // A person changed a column's width; raised once a drag ends. Twips.
    void ColumnWidthChanged(int Column, int NewWidth, int OldWidth);
    // A key released in the grid (not in a cell's editor), with its key code and shift mask.
    void KeyUp(int KeyCode, int Shift, int ColumnNumber, int RowNumber);
    // A mouse button released over the cells: 1 left, 2 right, 4 middle; x and Y in twips.
    void MouseUp(int Button, int Shift, float x, float Y);
    // A person's edit, already stored in the cell; eCancel set puts the old text back.
    void ValidateCell(int Row, int Column, const QString& Value, bool& eCancel);
    // A person changed a cell (an edit that was not cancelled).
    void Dirty(const QString& Reason);
    // A click on a cell of a display-only column.
    void DisplayOnlyCellClicked(int ColumnNumber, int RowNumber);
    // For the windows that handle it. Rows are chosen through their cells here, so this
    // grid keeps no row selection of its own and does not raise it.
    void RowSelectChanged(int Column, int Row, int Selected);
    // The focus came to the grid (or its cell editor) from elsewhere.
    void ControlGotFocus();
    // A click on a caption; Cancel set keeps the grid from sorting on the column.
    void BeforeColumnSort(int ColumnNumber, bool& Cancel);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void keyboardSearch(const QString& search) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    QWidget* Self() override { return this; }

private:
    friend class GridModel;
    struct PendingWidth {
        int column = 0;
        int oldTwips = 0;
    };

    void CheckCell(int row, int column) const;
    void CheckDataRow(int row) const;
    void ApplyRowHeight();
    void ApplyColumnWidth(int column, int twips);
    void SectionResized(int section, int oldSize, int newSize);
    void HeaderDragEnded();
    void SetListWidth(int column, int twips);
    void MoveCurrentQuietly(int row, int column);
    // A person's edit of a cell, from the cell editor.
    void CommitEdit(int row, int column, const QString& value);
    void CaptionClicked(int section);
    void SortOn(int column, bool ascending);
    void FocusMoved(QWidget* from, QWidget* to);

    GridModel* model_;
    std::unique_ptr<ByteGlyphs> glyphs_;
    int widthMode_ = kWidthModeGrid;
    bool saveEnabled_ = false;
    bool changeCellOnRightClick_ = false;
    QString outputFolder_;
    // The width each column was given, by column number (element 0 unused).
    std::vector<int> columnTwips_;
    std::vector<int16_t> widthList_;
    std::optional<PendingWidth> pendingWidth_;
    int resizing_ = 0;  // the grid itself is sizing columns
    int quietMoves_ = 0;
    // The press that a release may complete as a click.
    QPersistentModelIndex pressedIndex_;
    Qt::MouseButton pressedButton_ = Qt::NoButton;
    bool pressedCurrent_ = false;
    bool afterDoubleClick_ = false;
    // A press still being handled (its handlers let events run), and the release that came
    // meanwhile: it is handled once the press is done, so it sees the row the press chose.
    int pressing_ = 0;
    std::unique_ptr<QMouseEvent> heldRelease_;
    int trackedRow_ = 0;
    int trackedColumn_ = 0;
    int sortColumn_ = 0;
    bool sortedAscending_ = false;
};

}  // namespace controls
