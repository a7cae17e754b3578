// The group and column grids of the designer: their events, the questions asked of the
// group rows, the removal, moving and sorting of rows, and the code tables between a
// preset's letters and the grids' words.
#include "designer/frmReport.h"

#include "designer/DesignerCells.h"
#include "errortrap/TraceFrame.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/controls/ZRVListControls.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Numbers.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Strings.h"
#include "presets/PresetGroup.h"
#include "util/MStringSortRoutines.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QStringList>
#include <QTabWidget>
#include <array>

namespace designer {

namespace {

// Both counts cover the data columns, numbered from 1. ResetGrid is given one column more, so 8
// for the groups grid and 7 for the columns grid.
constexpr int kGroupColumns = 7;
constexpr int kColumnColumns = 6;
// The output commands a change to the group grid makes available, by toolbar button: Save
// Preset, Quick Report, PDF, Excel, Excel Wizard and Word. Grid Output is not one of them.
constexpr std::array<int, 6> kOutputCommands{1, 4, 5, 6, 7, 8};

// Counts instead of setting a flag, so guards can nest: the grid handlers that test for zero stay
// quiet until the outermost guard ends. It holds a reference, so the count must outlive it.
struct Guard {
    explicit Guard(int& count) : count_(count) { ++count_; }
    ~Guard() { --count_; }
    int& count_;
};

}  // namespace

void frmReport::ConnectGrids()
{
    using controls::ZRVDataGrid;
    // The row-change and dirty handlers are skipped while gridGuard_ is above zero, that is, while
    // this class rewrites a grid itself. The validate, sort and click handlers below run whatever
    // the count is.
    qgrdSpecifications_.ConnectIndexed(&ZRVDataGrid::ColumnOrRowChange, this,
                                       [this](int index, int row, int column, int rows, int columns) {
                                           if (gridGuard_ == 0)
                                               qgrdSpecifications_ColumnOrRowChange(index, row, column, rows, columns);
                                       });
    qgrdSpecifications_.ConnectIndexed(&ZRVDataGrid::ValidateCell, this,
                                       [this](int index, int row, int column, const QString& value, bool& cancel) {
                                           qgrdSpecifications_ValidateCell(index, row, column, value, cancel);
                                       });
    qgrdSpecifications_.ConnectIndexed(&ZRVDataGrid::Dirty, this, [this](int index, const QString& reason) {
        if (gridGuard_ == 0)
            qgrdSpecifications_Dirty(index, reason);
    });
    qgrdSpecifications_.ConnectIndexed(&ZRVDataGrid::BeforeColumnSort, this, [this](int index, int column, bool& cancel) {
        qgrdSpecifications_BeforeColumnSort(index, column, cancel);
    });
    qgrdSpecifications_.ConnectIndexed(&ZRVDataGrid::DisplayOnlyCellClicked, this,
                                       [this](int index, int column, int row) {
                                           qgrdSpecifications_DisplayOnlyCellClicked(index, column, row);
                                       });
}

// ---- events ---------------------------------------------------------------------------------

void frmReport::qgrdSpecifications_ColumnOrRowChange(int Index, int CurrentRow, int CurrentColumn, int TotalRows,
                                                     int TotalColumns)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub qgrdSpecifications_ColumnOrRowChange"), [&] {
        return errortrap::TraceArgs()
            .Value("Index", Index)
            .Value("CurrentRow", CurrentRow)
            .Value("CurrentColumn", CurrentColumn)
            .Value("TotalRows", TotalRows)
            .Value("TotalColumns", TotalColumns)
            .Text();
    });
    frame.Do(1, [&] {
        // Going to the duplicate's cell must not run this again (its message would be cleared).
        if (booInRowChange_)
            return;
        // Set after the early return above, so a nested call leaves without touching the flag that
        // the outer call still needs.
        ScopedFlag changing(this, booInRowChange_);
        DisplayMessage(QString());
        // Commands 15 and 10 follow the row for both grids; everything after them depends on
        // Index.
        const bool filled = !IsRowEmpty(CurrentRow);
        SetCommand(15, filled);
        SetCommand(10, filled);
        if (Index == 0) {
            controls::ZRVDataGrid* groups = qgrdSpecifications(0);
            const int row = groups->TrackedRow();
            const int column = groups->TrackedColumn();
            // Merely moving within the groups grid is enough to make the output commands
            // available; no cell has to change.
            for (int button : kOutputCommands)
                SetCommand(button, true);
            // Only the letter in column 1 and the option in column 3 can make two rows clash, so
            // the other columns skip the search.
            if ((column == 1 || column == 3) && row >= 1 && row < groups->RowTotal()) {
                const QString group = groups->CellText(row, 1);
                const QString option = groups->CellText(row, 3);
                if (CheckForExistingGroup(group, option, row)) {
                    QApplication::beep();
                    DisplayMessage(QStringLiteral("Group ") + group + QStringLiteral(" with option ") + option +
                                   QStringLiteral(" already exist."));
                    // Any row-change or dirty signal that GoToCell raises is dropped in the
                    // connected lambdas while this guard lives. The message set just above
                    // therefore stays on show.
                    Guard quiet(gridGuard_);
                    groups->GoToCell(row, 1);
                }
            }
            // Read after the possible jump back to the clashing row, and asked of the grid instead
            // of taken from CurrentRow. The menu texts and commands 21 and 22 depend on this row.
            const int active = groups->ActiveRow();
            QAction* raw = Action(QStringLiteral("mnuOptionAddToRawMask"));
            QAction* general = Action(QStringLiteral("mnuOptionAddToGeneralMask"));
            if (!IsRowEmpty(active)) {
                const QString letter = groups->CellText(active, 1);
                raw->setText(QStringLiteral("Add Raw Mask to Group ") + letter);
                general->setText(QStringLiteral("Add General Mask to Group ") + letter);
                SetCommand(21, true);
                SetCommand(22, true);
            } else {
                raw->setText(QStringLiteral("Add Raw Mask to Group"));
                general->setText(QStringLiteral("Add General mask to Group"));
                SetCommand(21, false);
                SetCommand(22, false);
            }
        } else if (Index == 1) {
            if (IsRowEmpty(CurrentRow))
                return;
            // Command 12 needs a filled row above and command 13 a filled row below. The bounds
            // are tested first, so IsRowEmpty is never asked about row 0 or row 49: on row 1
            // command 12 is off, on row 48 command 13 is off.
            SetCommand(12, !(CurrentRow - 1 <= 0 || IsRowEmpty(CurrentRow - 1)));
            SetCommand(13, !(CurrentRow >= kColumnRows || IsRowEmpty(CurrentRow + 1)));
        }
    });
}

// Tells whether a row other than plngLastRow already holds the same letter with the option
// Include. Only Include clashes, so a letter may repeat under Exclude or Subset. With A and
// Include in rows 1 and 3, a check for row 3 skips itself and finds row 1. The comparison is
// case-sensitive.
bool frmReport::CheckForExistingGroup(const QString& pstrGroup, const QString& pstrOption, int32_t plngLastRow)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Function CheckForExistingGroup"), [&] {
        return errortrap::TraceArgs()
            .Value("pstrGroup", pstrGroup)
            .Value("pstrOption", pstrOption)
            .Value("plngLastRow", plngLastRow)
            .Text();
    });
    bool result{};
    frame.Do(1, [&] {
        if (pstrOption.isEmpty() || rt::Trim(pstrGroup).isEmpty() || pstrOption != QLatin1String("Include")) {
            result = false;
            return;
        }
        controls::ZRVDataGrid* groups = qgrdSpecifications(0);
        for (int row = 1; row <= kGroupRows; ++row) {
            // The row being checked would otherwise match itself and every Include row would count
            // as a duplicate.
            if (row == plngLastRow)
                continue;
            if (rt::Trim(groups->CellText(row, 1)) == pstrGroup && groups->CellText(row, 3) == pstrOption) {
                result = true;
                return;
            }
        }
        result = false;
    });
    return result;
}

// Never sets eCancel, so no value is refused here. For the groups grid it only clears a mask that
// stands alone in its row; for the columns grid it brings the delimiter list into line with the
// first row.
void frmReport::qgrdSpecifications_ValidateCell(int Index, int Row, int Column, const QString& Value, bool& eCancel)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub qgrdSpecifications_ValidateCell"), [&] {
        return errortrap::TraceArgs()
            .Value("Index", Index)
            .Value("Row", Row)
            .Value("Column", Column)
            .Value("Value", Value)
            .Value("eCancel", eCancel)
            .Text();
    });
    frame.Do(1, [&] {
        if (Index == 0) {
            // The second argument leaves column 4 out of the emptiness test, so this is true when
            // the mask is the row's only content.
            if (Column == 4 && IsRowEmpty(Row, 4))
                qgrdSpecifications(0)->SetCellValue(Row, Column, QByteArray());
            return;
        }
        FollowDelimiterRule();
    });
}

void frmReport::SetDelimiterEnabled(bool enabled)
{
    qddDelimiter_->SetEnabled(enabled);
    qddDelimiter_->SetInputEnabled(enabled);
}

// The delimiter can be chosen only while row 1 of the columns grid has something other than blanks
// in columns 1 to 5. Column 6 does not count: a first row filled there alone leaves the delimiter
// disabled, as do columns entered only from row 2 down.
void frmReport::FollowDelimiterRule()
{
    // Starts from disabled, so the loop only has to find one filled cell and the case of none
    // needs no code of its own.
    SetDelimiterEnabled(false);
    controls::ZRVDataGrid* columns = qgrdSpecifications(1);
    for (int c = 1; c <= 5; ++c) {
        if (!rt::Trim(columns->CellValue(1, c)).isEmpty()) {
            SetDelimiterEnabled(true);
            return;
        }
    }
}

// Either grid makes command 1 available. A change in the groups grid also opens the other output
// commands and rebuilds the letters offered in the columns grid, which come from the group rows.
void frmReport::qgrdSpecifications_Dirty(int Index, const QString& Reason)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub qgrdSpecifications_Dirty"), [&] {
        return errortrap::TraceArgs().Value("Index", Index).Value("Reason", Reason).Text();
    });
    frame.Do(1, [&] {
        SetCommand(1, true);
        if (Index == 0) {
            for (int button : kOutputCommands)
                SetCommand(button, true);
            GetGroupsForCombo();
        }
    });
}

void frmReport::qgrdSpecifications_DisplayOnlyCellClicked(int Index, int ColumnNumber, int RowNumber)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub qgrdSpecifications_DisplayOnlyCellClicked"), [&] {
        return errortrap::TraceArgs()
            .Value("Index", Index)
            .Value("ColumnNumber", ColumnNumber)
            .Value("RowNumber", RowNumber)
            .Text();
    });
    frame.Do(1, [&] {
        // The mask cell of a row that holds more than its mask; not while a command runs or
        // the program closes.
        if (Index != 0 || ColumnNumber != 4 || booBusy_ || Closing() || IsRowEmpty(RowNumber, 4))
            return;
        // Holds off further clicks while UpdateMask runs, since the test above returns as long as
        // booBusy_ is set.
        ScopedFlag busy(this, booBusy_);
        UpdateMask(RowNumber, ColumnNumber);
    });
}

// For the groups grid the grid's own sort is cancelled and DoSort orders the rows by its fixed
// keys, whichever column was clicked. The columns grid returns early with Cancel untouched.
void frmReport::qgrdSpecifications_BeforeColumnSort(int Index, int ColumnNumber, bool& Cancel)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub qgrdSpecifications_BeforeColumnSort"), [&] {
        return errortrap::TraceArgs()
            .Value("Index", Index)
            .Value("ColumnNumber", ColumnNumber)
            .Value("Cancel", Cancel)
            .Text();
    });
    frame.Do(1, [&] {
        if (Index != 0)
            return;
        Cancel = true;
        DoSort();
    });
}

// ---- questions about the group rows -------------------------------------------------------

bool frmReport::DoesGroupExist(const QString& pstrGroup)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Function DoesGroupExist"), [&] {
        return errortrap::TraceArgs().Value("pstrGroup", pstrGroup).Text();
    });
    bool result{};
    frame.Do(1, [&] {
        // Both sides are trimmed, so "A " finds a row holding "A"; case still counts. A blank
        // argument matches the first row without a letter.
        const QString wanted = rt::Trim(pstrGroup);
        for (int row = 1; row <= kGroupRows; ++row)
            if (rt::Trim(qgrdSpecifications(0)->CellText(row, 1)) == wanted) {
                result = true;
                return;
            }
        result = false;
    });
    return result;
}

// Takes the line count from the first row with this letter; later rows with the same letter are
// not looked at. A count that is not numeric reads as 1, and a letter that no row holds gives 0.
int32_t frmReport::GetLineDepthForGroup(const QString& pstrGroup)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Function GetLineDepthForGroup"), [&] {
        return errortrap::TraceArgs().Value("pstrGroup", pstrGroup).Text();
    });
    int32_t result{};
    frame.Do(1, [&] {
        const QString wanted = rt::Trim(pstrGroup);
        controls::ZRVDataGrid* groups = qgrdSpecifications(0);
        for (int row = 1; row <= kGroupRows; ++row) {
            if (rt::Trim(groups->CellText(row, 1)) != wanted)
                continue;
            const QByteArray lines = groups->CellValue(row, 2);
            result = rt::IsNumeric(lines) ? rt::CLng(rt::Val(lines)) : 1;
            return;
        }
        result = 0;
    });
    return result;
}

// Builds the choices for column 1 of the columns grid as one text, parted by bars and led by a
// blank choice. Group rows B, A, B give the letters B and A, sorted to A and B, and the list "
// |A|B". Without any letters only the single blank remains.
void frmReport::GetGroupsForCombo()
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub GetGroupsForCombo"));
    frame.Do(1, [&] {
        // Element 0 stays empty: it sorts first and never enters the list.
        util::TextArray letters(QList<QString>{QString()}, 0);
        for (int row = 1; row <= kGroupRows; ++row) {
            // Trimmed before both the empty test and the duplicate test, so "A" and "A " make one
            // entry.
            const QString letter = rt::Trim(qgrdSpecifications(0)->CellText(row, 1));
            // The array is built anew for each letter kept, which stays cheap because there are at
            // most 24 rows.
            if (!letter.isEmpty() && !IsLetterDuplicated(letters, letter))
                letters = util::TextArray(letters.Items() + QList<QString>{letter}, 0);
        }
        util::QuickSortStringsStart(letters, true, false);
        QString list = QStringLiteral(" |");
        for (int32_t i = 1; i <= letters.UBound(); ++i)
            list += letters[i] + QLatin1Char('|');
        // Every entry, the blank one included, was followed by a bar; the last bar would otherwise
        // add an empty choice at the end.
        list.chop(1);
        qgrdSpecifications(1)->SetColumnList(1, list);
    });
}

// The search starts at 1 because element 0 is the empty placeholder that GetGroupsForCombo puts
// in. Case counts, so "a" and "A" are two letters.
bool frmReport::IsLetterDuplicated(const util::TextArray& pstrData, const QString& pstrLetter)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Function IsLetterDuplicated"), [&] {
        return errortrap::TraceArgs().Array("pstrData").Value("pstrLetter", pstrLetter).Text();
    });
    bool result{};
    frame.Do(1, [&] {
        for (int32_t i = 1; i <= pstrData.UBound(); ++i)
            if (pstrData[i] == pstrLetter) {
                result = true;
                return;
            }
        result = false;
    });
    return result;
}

// Keeps the line count from 1 to 100000 once the field is left. Both ends are accepted and the
// text then stays as typed; 0 or 100001 becomes 300.
void frmReport::txtLines_LostFocus()
{
    // A number beyond the number range is out of bounds like any other.
    double lines = 0;
    try {
        lines = rt::Val(txtLines_->text());
    } catch (const rt::RuntimeError&) {
        // Zero lies below the lower bound, so a failed conversion also ends in the 300 set below.
        lines = 0;
    }
    if (lines < 1 || lines > 100000)
        txtLines_->setText(QStringLiteral("300"));
}

// Reads one row of the groups grid into a new group; SetGroupRow writes the same columns back, so
// the two must agree on column numbers and words. Cells that are not numeric get defaults instead
// of failing.
std::shared_ptr<presets::PresetGroup> frmReport::CreatePresetGroup(int32_t plngRow)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Function CreatePresetGroup"), [&] {
        return errortrap::TraceArgs().Value("plngRow", plngRow).Text();
    });
    std::shared_ptr<presets::PresetGroup> result{};
    frame.Do(1, [&] {
        controls::ZRVDataGrid* groups = qgrdSpecifications(0);
        auto group = std::make_shared<presets::PresetGroup>();
        group->Let_Group(rt::Trim(groups->CellText(plngRow, 1)));
        const QByteArray lines = groups->CellValue(plngRow, 2);
        // The depth is stored as text, so a numeric cell is passed on as it was typed and only
        // other content is replaced by 1.
        group->Let_Depth(rt::IsNumeric(lines) ? rt::FromCp1252(lines) : QStringLiteral("1"));
        group->Let_GroupOption(GetLetterFromOption(groups->CellText(plngRow, 3)));
        group->Let_Mask(groups->CellText(plngRow, 4));
        // Only the exact word "Yes" counts; an empty cell or "yes" makes the mask a raw one, with
        // the flag false.
        group->Let_IsGeneralMask(groups->CellValue(plngRow, 5) == "Yes");
        const int16_t begin = NumberOr(groups->CellValue(plngRow, 6), 1);
        // The end column defaults to one past the begin column, so begin must be read first. A
        // begin of 10 with a blank end gives 10 and 11; two blank cells give 1 and 2.
        group->Let_BeginColumn(begin);
        group->Let_EndColumn(NumberOr(groups->CellValue(plngRow, 7), int16_t(begin + 1)));
        // Assigned last, so a partly filled group is never handed out.
        result = group;
    });
    return result;
}

// ---- removing and moving rows ---------------------------------------------------------------

void frmReport::Remove_Row()
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub Remove_Row"));
    frame.Do(1, [&] {
        // Switched off for the time of the removal, then set again from the row that is active
        // afterwards, which may be empty by then.
        SetCommand(15, false);
        // Tab 0 shows the groups grid; any other tab is treated as the columns grid. The choice is
        // kept, so the check at the end asks the same grid that lost the row.
        const bool groups = SSTab1_->currentIndex() == 0;
        if (groups)
            RemoveRowFromGroupGrid();
        else
            RemoveRowFromColumnGrid();
        SetCommand(15, !IsRowEmpty(qgrdSpecifications(groups ? 0 : 1)->ActiveRow()));
    });
}

namespace {

// Rows 1 to `rows` of the grid without row `removed`, those below it one higher, then the
// grid emptied and every row written back (empty texts included).
void RemoveRow(controls::ZRVDataGrid* grid, int removed, int rows, int columns)
{
    // The rows are copied out in full before ResetGrid, which empties the grid. Values lie row
    // after row: with 6 columns and row 2 removed, old row 3 starts at index 6, which is where new
    // row 2 is read from.
    std::vector<QByteArray> table;
    table.reserve(size_t(rows * columns));
    for (int row = 1; row <= rows; ++row)
        if (row != removed)
            for (int c = 1; c <= columns; ++c)
                table.push_back(grid->CellValue(row, c));
    // Fills the place of the missing row with empty values at the end. If `removed` lies outside 1
    // to `rows`, nothing was skipped, the size already fits and every row returns to its place.
    table.resize(size_t(rows * columns));
    grid->ResetGrid(columns + 1, rows);
    for (int row = 1; row <= rows; ++row)
        for (int c = 1; c <= columns; ++c)
            grid->SetCellValue(row, c, table[size_t((row - 1) * columns + c - 1)]);
}

}  // namespace

void frmReport::RemoveRowFromGroupGrid()
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub RemoveRowFromGroupGrid"));
    frame.Do(1, [&] {
        // Writing back touches 24 rows of 7 cells; row-change and dirty signals raised on the way
        // are not acted on.
        Guard quiet(gridGuard_);
        controls::ZRVDataGrid* groups = qgrdSpecifications(0);
        RemoveRow(groups, groups->ActiveRow(), kGroupRows, kGroupColumns);
    });
}

void frmReport::RemoveRowFromColumnGrid()
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub RemoveRowFromColumnGrid"));
    frame.Do(1, [&] {
        {
            // The inner block ends the guard as soon as the grid is complete again, before the
            // delimiter rule is applied.
            Guard quiet(gridGuard_);
            controls::ZRVDataGrid* columns = qgrdSpecifications(1);
            // Every row is written back: a row with a blank Group Link is a column too.
            RemoveRow(columns, columns->ActiveRow(), kColumnRows, kColumnColumns);
        }
        // Another row, or none, may now be the first one. Removing the only column leaves row 1
        // empty and disables the delimiter.
        FollowDelimiterRule();
    });
}

// Swaps the active row of the columns grid with its neighbour, all six cells at once. At the top
// or bottom it only shows a message, and without a valid active row it does nothing.
void frmReport::MoveRowUpOrDown(bool pblnMoveUp)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub MoveRowUpOrDown"), [&] {
        return errortrap::TraceArgs().Value("pblnMoveUp", pblnMoveUp).Text();
    });
    frame.Do(1, [&] {
        controls::ZRVDataGrid* columns = qgrdSpecifications(1);
        const int row = columns->ActiveRow();
        if (row < 1 || row > kColumnRows)
            return;
        if (pblnMoveUp && row == 1) {
            DisplayMessage(QStringLiteral("Row is already at top."));
            return;
        }
        // An empty row below counts as the end of the list, so a column cannot be moved down
        // across a gap. The test for row 48 comes first and keeps IsRowEmpty from being asked
        // about row 49.
        if (!pblnMoveUp && (row == kColumnRows || IsRowEmpty(row + 1))) {
            DisplayMessage(QStringLiteral("The row is already in the last position."));
            return;
        }
        const int neighbour = pblnMoveUp ? row - 1 : row + 1;
        // Both rows are saved before anything is written, because the first loop of writes
        // overwrites the neighbour. No Guard is held, so signals raised by these writes do reach
        // their handlers.
        std::array<QByteArray, kColumnColumns> mine, theirs;
        for (int c = 1; c <= kColumnColumns; ++c)
            mine[size_t(c - 1)] = columns->CellValue(row, c);
        for (int c = 1; c <= kColumnColumns; ++c)
            theirs[size_t(c - 1)] = columns->CellValue(neighbour, c);
        for (int c = 1; c <= kColumnColumns; ++c)
            columns->SetCellValue(neighbour, c, mine[size_t(c - 1)]);
        for (int c = 1; c <= kColumnColumns; ++c)
            columns->SetCellValue(row, c, theirs[size_t(c - 1)]);
        // The cursor goes along with the moved row, so repeating the command carries the same
        // column further.
        columns->SetCurrentCell(neighbour, 1);
    });
}

// ---- sorting the groups ---------------------------------------------------------------------

void frmReport::DoSort()
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub DoSort"));
    frame.Do(1, [&] {
        // Every filled row counts, also below an empty one: a gap loses no group.
        TabShown groupTab(SSTab1_, 0);
        // Filled rows are turned into groups, sorted as objects and written back from row 1, so
        // gaps close: groups in rows 2, 5 and 9 end up in rows 1, 2 and 3.
        util::ObjectArray list;
        std::vector<std::shared_ptr<util::PropertyByName>> items;
        for (int row = 1; row <= kGroupRows; ++row)
            if (!IsRowEmpty(row))
                items.push_back(CreatePresetGroup(row));
        // With nothing to sort the grid is left untouched.
        if (items.empty())
            return;
        list = util::ObjectArray(QList<std::shared_ptr<util::PropertyByName>>(items.begin(), items.end()), 1);
        // The keys apply in this order: letter, option, begin column, end column. They are given
        // by property name, so they must match the names a group answers to. The option is
        // compared as the stored letter I, S or X, not as the word in the grid.
        util::DoSortObjectArray(list, QStringLiteral("Group"), QStringLiteral("Yes"), QStringLiteral("Yes"),
                                QStringLiteral("GroupOption"), QStringLiteral("Yes"), QStringLiteral("Yes"),
                                QStringLiteral("BeginColumn"), QStringLiteral("No"), QStringLiteral("Yes"),
                                QStringLiteral("EndColumn"), QStringLiteral("No"), QStringLiteral("Yes"));
        std::vector<std::shared_ptr<presets::PresetGroup>> sorted;
        // The cast back is valid because every item in the list was made by CreatePresetGroup.
        for (const auto& item : list.Items())
            sorted.push_back(std::static_pointer_cast<presets::PresetGroup>(item));
        RefillGrid(sorted);
    });
}

// Replaces the whole content of the groups grid with these groups, in the order given. An empty
// vector returns before the reset, so this cannot be used to clear the grid.
void frmReport::RefillGrid(const std::vector<std::shared_ptr<presets::PresetGroup>>& parrGroups)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub RefillGrid"), [&] {
        return errortrap::TraceArgs().Array("parrGroups").Text();
    });
    frame.Do(1, [&] {
        if (parrGroups.empty())
            return;
        Guard quiet(gridGuard_);
        controls::ZRVDataGrid* groups = qgrdSpecifications(0);
        groups->ResetGrid(kGroupColumns + 1, kGroupRows);
        int row = 0;
        for (const auto& group : parrGroups) {
            // Groups beyond the 24th are dropped. DoSort never reaches this limit, since it
            // collects at most one group per row.
            if (++row > kGroupRows)
                break;
            SetGroupRow(*groups, row, *group);
        }
    });
}

// The counterpart of CreatePresetGroup. The option letter becomes its word, and a letter without
// one leaves the cell empty. Column 5 must hold exactly "Yes" for a general mask, as that is the
// word compared when the row is read again.
void SetGroupRow(controls::ZRVDataGrid& groups, int row, const presets::PresetGroup& group)
{
    groups.SetCellText(row, 1, rt::Trim(group.Group()));
    groups.SetCellText(row, 2, group.Depth());
    groups.SetCellText(row, 3, GetOptionFromLetter(group.GroupOption()));
    groups.SetCellText(row, 4, group.Mask());
    groups.SetCellText(row, 5, group.IsGeneralMask() ? QStringLiteral("Yes") : QStringLiteral("No"));
    groups.SetCellText(row, 6, QString::number(group.BeginColumn()));
    groups.SetCellText(row, 7, QString::number(group.EndColumn()));
}

// ---- code tables ----------------------------------------------------------------------------

QString GetOptionFromLetter(const QString& pstrOption)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Function GetOptionFromLetter"), [&] {
        return errortrap::TraceArgs().Value("pstrOption", pstrOption).Text();
    });
    QString result{};
    frame.Do(1, [&] {
        // Lower-case letters are accepted too, so "x" gives Exclude. Any other text, the empty one
        // included, ends in an empty result.
        const QString upper = pstrOption.toUpper();
        if (upper == QLatin1String("I")) {
            result = QStringLiteral("Include");
            return;
        }
        if (upper == QLatin1String("X")) {
            result = QStringLiteral("Exclude");
            return;
        }
        if (upper == QLatin1String("S")) {
            result = QStringLiteral("Subset");
            return;
        }
        result = QString();
    });
    return result;
}

// Reverses GetOptionFromLetter; despite its name, pstrLetter carries the word. Case is ignored,
// and Exclude becomes X, not E. An unknown word gives an empty text.
QString GetLetterFromOption(const QString& pstrLetter)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Function GetLetterFromOption"), [&] {
        return errortrap::TraceArgs().Value("pstrLetter", pstrLetter).Text();
    });
    QString result{};
    frame.Do(1, [&] {
        const QString upper = pstrLetter.toUpper();
        if (upper == QLatin1String("INCLUDE")) {
            result = QStringLiteral("I");
            return;
        }
        if (upper == QLatin1String("EXCLUDE")) {
            result = QStringLiteral("X");
            return;
        }
        if (upper == QLatin1String("SUBSET")) {
            result = QStringLiteral("S");
            return;
        }
        result = QString();
    });
    return result;
}

namespace {

// Pairs the code kept in a preset with the caption shown in the grid. The position in the table
// below is itself a value that ProcessOptionToString looks up, so reordering the entries would
// change what those numbers mean.
struct ColumnOption {
    const char* code;
    const char* caption;
};

// By ProcessOption value, 0 to 7.
constexpr std::array<ColumnOption, 8> kColumnOptions{{
    {"U", "Upshift"},
    {"D", "Downshift"},
    {"S", "Remove Special Characters"},
    {"SN", "Remove all Non Numbers"},
    {"T", "Move Trailing Minus"},
    {"TS", "Move Trailing Minus - Left Justify"},
    {"Y6", "Change Year to YY/MM/DD"},
    {"Y8", "Change Year to YYYY/MM/DD"},
}};

}  // namespace

QString GetColumnOptionFromLetterCode(const QString& pstrLetterCode)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Function GetColumnOptionFromLetterCode"), [&] {
        return errortrap::TraceArgs().Value("pstrLetterCode", pstrLetterCode).Text();
    });
    QString result{};
    frame.Do(1, [&] {
        // Codes are matched whole and without regard to case: "sn" finds "SN" and is not taken for
        // "S", although "S" comes earlier in the table.
        const QString upper = pstrLetterCode.toUpper();
        for (const ColumnOption& option : kColumnOptions)
            if (upper == QLatin1String(option.code)) {
                result = QString::fromLatin1(option.caption);
                return;
            }
        result = QString();
    });
    return result;
}

// Reverses GetColumnOptionFromLetterCode, but the caption must match in case as well: "Upshift"
// gives "U" while "upshift" gives an empty text.
QString GetLetterCodeFromColumnOption(const QString& pstrOption)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Function GetLetterCodeFromColumnOption"), [&] {
        return errortrap::TraceArgs().Value("pstrOption", pstrOption).Text();
    });
    QString result{};
    frame.Do(1, [&] {
        for (const ColumnOption& option : kColumnOptions)
            if (pstrOption == QLatin1String(option.caption)) {
                result = QString::fromLatin1(option.code);
                return;
            }
        result = QString();
    });
    return result;
}

QString ProcessOptionToString(int32_t pValue)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Function ProcessOptionToString"), [&] {
        return errortrap::TraceArgs().Typed("pValue", "ProcessOption").Text();
    });
    QString result{};
    frame.Do(1, [&] {
        // The range is tested before the table is indexed: 6 gives "Y6", while -1 and 8 give an
        // empty text.
        result = pValue >= 0 && pValue < int32_t(kColumnOptions.size())
                     ? QString::fromLatin1(kColumnOptions[size_t(pValue)].code)
                     : QString();
    });
    return result;
}

// Turns the delimiter letter into its number: C is 2, B is 3 and T is 4, in either case.
// Everything else, an empty text included, is 1. Nothing is trimmed, so "C " also gives 1.
int32_t CreatePresetDelimiter(const QString& pstrDelimeter)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Function CreatePresetDelimiter"), [&] {
        return errortrap::TraceArgs().Value("pstrDelimeter", pstrDelimeter).Text();
    });
    int32_t result{};
    frame.Do(1, [&] {
        const QString upper = pstrDelimeter.toUpper();
        if (upper == QLatin1String("C")) {
            result = 2;
            return;
        }
        if (upper == QLatin1String("B")) {
            result = 3;
            return;
        }
        if (upper == QLatin1String("T")) {
            result = 4;
            return;
        }
        result = 1;
    });
    return result;
}

}  // namespace designer
