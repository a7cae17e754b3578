/*
 * Pins down what ZRVDataGrid promises to the windows that use it, from the questions it asks
 * during a set-up to its storage, colours, file output, widths and reaction to mouse and keys, and
 * checks the key code translation next to it. The main fixture answers the grid's requests with
 * fixed column descriptions and texts and writes the signals it receives to a log. SetUpGrid
 * clears that log once the window is visible, so a test sees just its own events. Rows and columns
 * are numbered from 1 here but from 0 in the Qt model, hence the many "- 1" terms.
 */
#include "TestSupport.h"

#include "platform/controls/Colors.h"
#include "platform/controls/ControlArray.h"
#include "platform/controls/Form.h"
#include "platform/controls/KeyCodes.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/runtime/Paths.h"

#include <QAbstractItemModel>
#include <QBrush>
#include <QByteArray>
#include <QColor>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QModelIndex>
#include <QPalette>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWidget>
#include <vector>

namespace {

using namespace controls;
using testsupport::ErrorOf;

// The set-up a window answers for its five data columns: a button column, two read-only
// columns, a "Y|N" choice and a hidden one.
void AnswerSetup(GridColumnSetup& s)
{
    switch (s.ColumnNumber) {
    case 1:
        s.ColName = QStringLiteral("Ret.");
        s.ControlType = FieldCommandButton;
        s.ComboMaskList = QStringLiteral("|Open file|OPEN");
        // Adjustments are added to a default width of 1440 twips, so this column becomes 820 wide,
        // and the next ones 1170, 1570 and 2490.
        s.AdtlColWidth = -620;
        break;
    case 2:
        s.ColName = QStringLiteral("LN");
        s.DisplayOnly = true;
        s.AdtlColWidth = -270;
        break;
    case 3:
        s.ColName = QStringLiteral("Slct");
        s.ControlType = FieldListChoice;
        s.ComboMaskList = QStringLiteral("Y|N");
        s.AdtlColWidth = 130;
        break;
    case 4:
        s.ColName = QStringLiteral("Title");
        s.DisplayOnly = true;
        s.AdtlColWidth = 1050;
        break;
    case 5:
        s.ColName = QStringLiteral("Group");
        s.DisplayOnly = true;
        // Being hidden does not take the column out of the numbering: its values are still fetched
        // and its width of 1440 is still listed.
        s.IsVisible = false;
        break;
    default: break;
    }
}

// A window holding grid 2 of the control array "qdegItems", shown, with every event the
// grid raises written to a log as "Name arg arg ...".
class DataGridTest : public ::testing::Test {
protected:
    // The grid's own column 0 is counted here, leaving 1 to 5 for data. The row count below leaves
    // out the caption row.
    static constexpr int kColumns = 6;
    static constexpr int kRows = 3;

    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&form);
        layout->setContentsMargins(0, 0, 0, 0);
        // The index 2 comes back in several places: in the object name, in the Index of each
        // column request and in the name of the output file.
        grids.Add(2, new ZRVDataGrid(&form));
        layout->addWidget(grids(2));
        form.resize(900, 300);
        grid = testsupport::FindControl<ZRVDataGrid>(&form, QStringLiteral("qdegItems(2)"));
        ASSERT_NE(grid, nullptr);
        // Has to come before any SetupGrid, which raises its requests while it runs; a handler
        // connected later would miss them.
        Connect();
    }

    void Connect()
    {
        QObject::connect(grid, &ZRVDataGrid::FetchColumnSetup, grid, [this](GridColumnSetup& s) {
            Log(QStringLiteral("FetchColumnSetup %1").arg(s.ColumnNumber));
            // Copies the first request before AnswerSetup changes it, so the copy shows the grid's
            // own defaults.
            if (setups.size() < 1)
                setups.push_back(s);
            AnswerSetup(s);
        });
        QObject::connect(grid, &ZRVDataGrid::FetchCellValue, grid, [this](int column) {
            Log(QStringLiteral("FetchCellValue %1").arg(column));
            // The grid asks once for a whole column, so the handler writes the rows itself.
            // Without data rows RowTotal is 1 and the loop does nothing.
            for (int row = 1; row < grid->RowTotal(); ++row) {
                switch (column) {
                case 2: grid->SetCellValue(row, column, QByteArray::number(row).rightJustified(3, '0')); break;
                case 3: grid->SetCellValue(row, column, "N"); break;
                // The text carries two bytes above 127, a tab and a double blank, so that storage,
                // display and file output can each be checked for what they do with them.
                case 4: grid->SetCellValue(row, column, QByteArray("Title \x80\xE9\tend  ") + QByteArray::number(row)); break;
                case 5: grid->SetCellValue(row, column, "GRP"); break;
                default: break;
                }
            }
        });
        QObject::connect(grid, &ZRVDataGrid::DblClickDataRow, grid, [this] { Log(QStringLiteral("DblClickDataRow")); });
        QObject::connect(grid, &ZRVDataGrid::CommandButtonPressed, grid,
                         [this](int column, int row) { Log(QStringLiteral("CommandButtonPressed %1 %2").arg(column).arg(row)); });
        QObject::connect(grid, &ZRVDataGrid::EnterKeyPressed, grid,
                         [this](int row, int column) { Log(QStringLiteral("EnterKeyPressed %1 %2").arg(row).arg(column)); });
        // The last two numbers are RowTotal and ColumnTotal, 4 and 6 for the usual grid, not the
        // cell that was left.
        QObject::connect(grid, &ZRVDataGrid::ColumnOrRowChange, grid, [this](int row, int column, int rows, int columns) {
            Log(QStringLiteral("ColumnOrRowChange %1 %2 %3 %4").arg(row).arg(column).arg(rows).arg(columns));
        });
        QObject::connect(grid, &ZRVDataGrid::ColumnWidthChanged, grid, [this](int column, int now, int old) {
            Log(QStringLiteral("ColumnWidthChanged %1 %2 %3").arg(column).arg(now).arg(old));
        });
        // The order here is column before row, while EnterKeyPressed gives row before column. The
        // log keeps each signal's own order, so the same cell reads "4 2" in one entry and "2 4"
        // in the other.
        QObject::connect(grid, &ZRVDataGrid::KeyUp, grid, [this](int code, int shift, int column, int row) {
            Log(QStringLiteral("KeyUp %1 %2 %3 %4").arg(code).arg(shift).arg(column).arg(row));
        });
        QObject::connect(grid, &ZRVDataGrid::MouseUp, grid,
                         [this](int button, int shift, float, float) { Log(QStringLiteral("MouseUp %1 %2").arg(button).arg(shift)); });
        QObject::connect(grid, &ZRVDataGrid::ValidateCell, grid,
                         [this](int row, int column, const QString& value, bool& cancel) {
                             // The edit is stored before it is validated.
                             Log(QStringLiteral("ValidateCell %1 %2 %3 %4")
                                     .arg(row)
                                     .arg(column)
                                     .arg(value, grid->CellText(row, column)));
                             // Written back through the reference; a test sets cancelEdits to have
                             // the grid refuse an edit.
                             cancel = cancelEdits;
                         });
        QObject::connect(grid, &ZRVDataGrid::Dirty, grid, [this](const QString&) { Log(QStringLiteral("Dirty")); });
        QObject::connect(grid, &ZRVDataGrid::DisplayOnlyCellClicked, grid, [this](int column, int row) {
            Log(QStringLiteral("DisplayOnlyCellClicked %1 %2").arg(column).arg(row));
        });
    }

    void Log(const QString& entry) { log.push_back(entry); }

    void SetUpGrid(int rows = kRows)
    {
        grid->SetupGrid(kColumns, rows);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        // Drops the entries made by the set-up and by showing the window.
        log.clear();
    }

    QPoint CellCenter(int row, int column) const
    {
        // The Qt model holds neither the caption row nor the grid's own column, so cell 1,1 is its
        // index 0,0.
        return grid->visualRect(grid->model()->index(row - 1, column - 1)).center();
    }

    QWidget form;
    ControlArray<ZRVDataGrid> grids{QStringLiteral("qdegItems")};
    ZRVDataGrid* grid = nullptr;
    QStringList log;
    std::vector<GridColumnSetup> setups;
    bool cancelEdits = false;
};

// ---- set-up and requests

TEST_F(DataGridTest, SetupAsksForEveryColumnsSetupThenItsValuesWithTheGridsDefaults)
{
    EXPECT_EQ(grid->RowTotal(), 0);
    EXPECT_EQ(grid->ColumnTotal(), 0);
    // Before the first set-up even cell 1,1 is outside the grid.
    EXPECT_EQ(ErrorOf([&] { grid->CellValue(1, 1); }), 381);

    grid->SetupGrid(kColumns, kRows);
    // All descriptions are asked for before the first value, so a value handler can rely on the
    // columns being known. Column 0 is not asked about.
    EXPECT_EQ(log, QStringList({"FetchColumnSetup 1", "FetchColumnSetup 2", "FetchColumnSetup 3", "FetchColumnSetup 4",
                                "FetchColumnSetup 5", "FetchCellValue 1", "FetchCellValue 2", "FetchCellValue 3",
                                "FetchCellValue 4", "FetchCellValue 5"}));
    EXPECT_EQ(grid->RowTotal(), kRows + 1);
    EXPECT_EQ(grid->ColumnTotal(), kColumns);

    ASSERT_EQ(setups.size(), 1u);
    const GridColumnSetup& d = setups[0];
    EXPECT_EQ(d.Index, 2);  // from the control array
    EXPECT_EQ(d.ColumnNumber, 1);
    EXPECT_EQ(d.ColName, QString());
    EXPECT_EQ(d.ControlType, FieldTextBox);
    EXPECT_EQ(d.ComboMaskList, QString());
    EXPECT_EQ(d.Alignment, FieldAlignLeft);
    EXPECT_FALSE(d.Password);
    EXPECT_FALSE(d.DisplayOnly);
    EXPECT_EQ(d.AdtlColWidth, 0);
    EXPECT_EQ(d.maxlen, 0);
    EXPECT_TRUE(d.IsVisible);
    EXPECT_FALSE(d.IsDate);
    EXPECT_EQ(d.ZRVTagList, QString());
    EXPECT_EQ(d.ExtraParams.Count(), 0);

    // What the handler answered is kept; row 0 holds the captions.
    EXPECT_EQ(grid->CellText(0, 3), QStringLiteral("Slct"));
    EXPECT_EQ(grid->ColumnSetup(1).ControlType, FieldCommandButton);
    EXPECT_FALSE(grid->ColumnSetup(5).IsVisible);
    EXPECT_TRUE(grid->isColumnHidden(5 - 1));
    EXPECT_FALSE(grid->isColumnHidden(4 - 1));
    EXPECT_EQ(grid->model()->headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Title"));
    // The set-up puts the grid on its first cell without an event.
    EXPECT_EQ(grid->ActiveRow(), 1);
    EXPECT_EQ(grid->ActiveColumn(), 1);
}

TEST(DataGridArray, OneHandlerForAllGridsAnswersThroughTheReferences)
{
    QWidget form;
    ControlArray<ZRVDataGrid> grids(QStringLiteral("qdegItems"));
    grids.Add(0, new ZRVDataGrid(&form));
    grids.Add(3, new ZRVDataGrid(&form));
    grids.ConnectIndexed(&ZRVDataGrid::FetchColumnSetup, &form, [](int index, GridColumnSetup& s) {
        // The index reaches a shared handler twice, as the argument the array adds and inside the
        // request itself, and the two have to agree.
        EXPECT_EQ(s.Index, index);
        s.ColName = QStringLiteral("G%1C%2").arg(index).arg(s.ColumnNumber);
    });
    grids.ConnectIndexed(&ZRVDataGrid::FetchCellValue, &form, [&](int index, int column) {
        grids(index)->SetCellText(1, column, QStringLiteral("%1").arg(index));
    });
    grids(3)->SetupGrid(3, 1);
    EXPECT_EQ(grids(3)->CellText(0, 2), QStringLiteral("G3C2"));
    EXPECT_EQ(grids(3)->CellText(1, 2), QStringLiteral("3"));
    // Setting up grid 3 leaves its neighbour without rows, although both answer to the same
    // handlers.
    EXPECT_EQ(grids(0)->RowTotal(), 0);
}

TEST_F(DataGridTest, SetupWithoutDataRowsStillAsksAndLeavesNoCurrentRow)
{
    grid->SetupGrid(kColumns, 0);
    // The value request comes even when there is no row to fill, so a handler must not assume that
    // row 1 exists.
    EXPECT_EQ(log.count(QStringLiteral("FetchCellValue 4")), 1);
    EXPECT_EQ(grid->RowTotal(), 1);
    // Row 0 stands for no current row, since the captions cannot be current.
    EXPECT_EQ(grid->ActiveRow(), 0);
    EXPECT_EQ(grid->CellText(0, 2), QStringLiteral("LN"));
    EXPECT_EQ(ErrorOf([&] { grid->CellValue(1, 2); }), 381);

    log.clear();
    grid->SetupGrid(1, 5);  // only the grid's own column: nothing to ask
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(grid->RowTotal(), 6);
    // A size that makes no sense raises 380, whereas a cell outside the grid raises 381.
    EXPECT_EQ(ErrorOf([&] { grid->SetupGrid(-1, 2); }), 380);
}

TEST_F(DataGridTest, SetupEmptiesTheCellsAndColoursOfTheLastOne)
{
    grid->SetupGrid(kColumns, kRows);
    grid->SetCellValue(2, 3, "Y");
    grid->SetRowColor(2, 0x00FF00);
    // With the handler still connected the second set-up would fill column 3 with "N" again, and
    // the emptied cell could not be seen.
    QObject::disconnect(grid, &ZRVDataGrid::FetchCellValue, nullptr, nullptr);
    grid->SetupGrid(kColumns, kRows);
    EXPECT_EQ(grid->CellValue(2, 3), QByteArray());
    EXPECT_FALSE(grid->RowColor(2).has_value());
}

// ---- stored texts

TEST_F(DataGridTest, CellsKeepEveryByteAndDecodeOnlyToShow)
{
    SetUpGrid();
    // Covers each byte value once, including zero, so a store that stops at a terminator or
    // converts the text would fail.
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    grid->SetCellValue(1, 4, all);
    EXPECT_EQ(grid->CellValue(1, 4), all);

    EXPECT_EQ(grid->CellValue(2, 4), QByteArray("Title \x80\xE9\tend  2"));  // blanks kept
    // Decoding turns byte 0x80 into the euro sign and 0xE9 into an e with an acute accent; the
    // stored bytes stay as they were.
    EXPECT_EQ(grid->CellText(2, 4), QString::fromUtf8("Title \u20AC\u00E9\tend  2"));
    const QModelIndex shown = grid->model()->index(2 - 1, 4 - 1);
    EXPECT_EQ(shown.data(Qt::DisplayRole).toString(), QString::fromUtf8("Title \u20AC\u00E9\tend  2"));

    grid->SetCellText(3, 2, QString::fromUtf8("\u20AC \u0416"));  // a character the code page lacks
    // The euro sign has a byte of its own, 0x80, while the Cyrillic letter has none and is stored
    // as a question mark.
    EXPECT_EQ(grid->CellValue(3, 2), QByteArray("\x80 ?"));
    EXPECT_EQ(grid->CellValue(3, 1), QByteArray());  // never written

    // Writing to row 0 replaces the caption, and the header shows it at once.
    grid->SetCellText(0, 4, QStringLiteral("Report Title"));
    EXPECT_EQ(grid->model()->headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Report Title"));
}

TEST_F(DataGridTest, RewritesLongerAndShorterKeepTheOtherRows)
{
    // Enough rows and rewrites that the column's dead bytes are packed away several times.
    constexpr int kMany = 3000;
    grid->SetupGrid(kColumns, kMany);
    // A text is the row number followed by 10 to 49 copies of the round's letter. Row 8 in round 4
    // gets 10 + 12 % 40 = 22 times "e", so a text that lands in the wrong row or comes from an
    // older round is recognised.
    auto text = [](int row, int round) {
        return QByteArray::number(row) + QByteArray(10 + (row + round) % 40, static_cast<char>('a' + round));
    };
    // Even rounds write each row and odd rounds only the odd rows, which mixes renewed texts with
    // ones that have to survive.
    for (int round = 0; round < 6; ++round)
        for (int row = 1; row <= kMany; row += 1 + round % 2)
            grid->SetCellValue(row, 4, text(row, round));
    // The last round to touch the odd rows is 5; the even rows were last written in round 4.
    for (int row = 1; row <= kMany; ++row)
        ASSERT_EQ(grid->CellValue(row, 4), text(row, row % 2 == 1 ? 5 : 4)) << row;
    grid->SetCellValue(7, 4, "");
    EXPECT_EQ(grid->CellValue(7, 4), QByteArray());
    // Emptying row 7 must not shift or shorten the text stored for the next row.
    EXPECT_EQ(grid->CellValue(8, 4), text(8, 4));
}

TEST_F(DataGridTest, SetupsOfOtherSizesStartEmptyAndStoreAnew)
{
    // A set-up keeps the memory of the one before: nothing of its texts may show through.
    QObject::disconnect(grid, &ZRVDataGrid::FetchCellValue, nullptr, nullptr);
    auto text = [](int row, int width) { return QByteArray::number(row) + QByteArray(width, 'x'); };
    grid->SetupGrid(kColumns, 500);
    for (int row = 1; row <= 500; ++row)
        grid->SetCellValue(row, 4, text(row, 40));

    grid->SetupGrid(kColumns, 3);
    EXPECT_EQ(grid->RowTotal(), 4);
    EXPECT_EQ(grid->GridRows(), 1);
    // Row 3 is filled before row 2, once with a longer and once with a shorter text than the
    // 500-row grid held, so old lengths or positions would show up as wrong bytes.
    grid->SetCellValue(3, 4, text(3, 100));
    grid->SetCellValue(2, 4, "ab");
    EXPECT_EQ(grid->CellValue(1, 4), QByteArray());
    EXPECT_EQ(grid->CellValue(2, 4), QByteArray("ab"));
    EXPECT_EQ(grid->CellValue(3, 4), text(3, 100));

    grid->SetupGrid(kColumns, 500);
    EXPECT_EQ(grid->GridRows(), 1);
    // Rows 2 and 3 were filled in the small grid and the others in the first large one; neither
    // may come back when the grid grows again.
    for (int row : {1, 2, 3, 250, 500})
        EXPECT_EQ(grid->CellValue(row, 4), QByteArray()) << row;
    grid->SetCellValue(500, 4, text(500, 5));
    grid->SetCellValue(1, 4, text(1, 60));
    EXPECT_EQ(grid->CellValue(500, 4), text(500, 5));
    EXPECT_EQ(grid->CellValue(1, 4), text(1, 60));
    // The last filled row is 500, and the caption row makes it 501.
    EXPECT_EQ(grid->GridRows(), 501);
}

TEST_F(DataGridTest, CellsOutsideTheGridRaise381)
{
    SetUpGrid();
    struct Case {
        int row, column;
    };
    // The cases step just past each edge: rows -1 and 4, columns 0 and 6. Row 0 is allowed for
    // captions, but not together with column 0.
    for (const Case& c : {Case{-1, 1}, Case{kRows + 1, 1}, Case{1, 0}, Case{1, kColumns}, Case{0, 0}}) {
        EXPECT_EQ(ErrorOf([&] { grid->CellValue(c.row, c.column); }), 381) << c.row << "," << c.column;
        EXPECT_EQ(ErrorOf([&] { grid->SetCellValue(c.row, c.column, "x"); }), 381) << c.row << "," << c.column;
    }
    // Captions can be read and written as row 0 but cannot become the current cell.
    EXPECT_EQ(ErrorOf([&] { grid->SetCurrentCell(0, 1); }), 381);
    EXPECT_EQ(ErrorOf([&] { grid->ScrollToColumn(kColumns); }), 381);
}

TEST_F(DataGridTest, PasswordColumnsShowStars)
{
    // Replaces the fixture's answers, so that nothing but the password mark differs from the
    // defaults.
    QObject::disconnect(grid, &ZRVDataGrid::FetchColumnSetup, nullptr, nullptr);
    QObject::connect(grid, &ZRVDataGrid::FetchColumnSetup, grid, [](GridColumnSetup& s) { s.Password = s.ColumnNumber == 2; });
    grid->SetupGrid(3, 1);
    grid->SetCellValue(1, 2, "secret");
    // One star is shown for each of the six characters, while CellValue still returns the plain
    // text.
    EXPECT_EQ(grid->model()->index(0, 1).data(Qt::DisplayRole).toString(), QStringLiteral("******"));
    EXPECT_EQ(grid->CellValue(1, 2), QByteArray("secret"));
}

// ---- row colours

TEST_F(DataGridTest, RowColoursSetResetAndClear)
{
    SetUpGrid();
    // An invalid QVariant means that the model names no colour and the view paints its usual
    // background.
    auto background = [&](int row) { return grid->model()->index(row - 1, 2).data(Qt::BackgroundRole); };
    EXPECT_FALSE(background(1).isValid());

    grid->SetRowColor(1, 0x0000FF00);
    grid->SetRowColor(2, kSysColorInfoBackground);
    EXPECT_EQ(grid->RowColor(1), 0x0000FF00u);
    EXPECT_EQ(background(1).value<QBrush>().color(), QColor(0, 255, 0));
    // A system colour number is looked up in the tool tip palette instead of being split into red,
    // green and blue.
    const QColor tipBase = QToolTip::palette().color(QPalette::Inactive, QPalette::ToolTipBase);
    EXPECT_EQ(background(2).value<QBrush>().color(), tipBase);
    EXPECT_EQ(ColorFromNumber(kSysColorInfoBackground), tipBase);
    EXPECT_FALSE(ColorFromNumber(0x8000000Fu).isValid());

    grid->ResetRowColor(1);
    EXPECT_FALSE(grid->RowColor(1).has_value());
    EXPECT_FALSE(background(1).isValid());

    // A number that ColorFromNumber cannot turn into a colour raises 380, as a wrong value; a
    // wrong row raises 381.
    EXPECT_EQ(ErrorOf([&] { grid->SetRowColor(1, 0x8000000Fu); }), 380);
    EXPECT_EQ(ErrorOf([&] { grid->SetRowColor(0, 0xFF); }), 381);
    EXPECT_EQ(ErrorOf([&] { grid->ResetRowColor(kRows + 1); }), 381);

    grid->Clear();
    // Clear removes the data rows and keeps the columns with their captions, so row 2, coloured a
    // moment ago, no longer exists.
    EXPECT_EQ(grid->RowTotal(), 1);
    EXPECT_EQ(grid->ColumnTotal(), kColumns);
    EXPECT_EQ(grid->CellText(0, 4), QStringLiteral("Title"));
    EXPECT_EQ(ErrorOf([&] { grid->RowColor(2); }), 381);
    EXPECT_EQ(grid->ActiveRow(), 0);
}

TEST_F(DataGridTest, PaintedRowsShowTheirColoursAndTexts)
{
    SetUpGrid();
    grid->SetRowColor(2, 0x0000FF00);
    grid->SetCellValue(3, 2, "");
    const QImage image = grid->viewport()->grab().toImage();
    auto inked = [&](int row, int column) {
        // The margin leaves out the lines around the cell, so the dark pixels counted come from
        // text.
        const QRect cell = grid->visualRect(grid->model()->index(row - 1, column - 1)).adjusted(2, 2, -3, -3);
        int dark = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        return dark;
    };
    const QRect second = grid->visualRect(grid->model()->index(1, 3));
    // Samples the upper right corner, which the left-aligned text does not reach, so the pixel is
    // pure background.
    EXPECT_EQ(image.pixelColor(second.right() - 2, second.top() + 1), QColor(0, 255, 0));
    const QRect first = grid->visualRect(grid->model()->index(0, 3));
    EXPECT_EQ(image.pixelColor(first.right() - 2, first.top() + 1), grid->palette().color(QPalette::Base));
    EXPECT_GT(inked(1, 2), 0);   // "001"
    EXPECT_EQ(inked(3, 2), 0);   // emptied
    // Nothing right of the last shown column: the hidden "Group" texts are not painted.
    const QRect last = grid->visualRect(grid->model()->index(0, 3));
    int stray = 0;
    // Begins two pixels past the column so that its edge line is not counted as stray text.
    for (int x = last.right() + 2; x < image.width(); ++x)
        for (int y = last.top(); y <= last.bottom(); ++y)
            stray += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    EXPECT_EQ(stray, 0);
}

// ---- output

TEST_F(DataGridTest, OutputWritesCaptionsAndRowsOfTheShownDataColumns)
{
    SetUpGrid(2);
    grid->SetCellValue(1, 3, "Y");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A folder as the windows' code writes it, not made yet.
    grid->SetOutputFolder(dir.path() + QStringLiteral("\\temp\\"));
    // The backslashes are read as separators and the missing folder is made during the call. The
    // file name joins the array's name and the grid's index.
    const QString path = grid->OutputGrid();
    EXPECT_EQ(path, dir.path() + QStringLiteral("/temp/GridOutput_qdegItems2.txt"));
    QFile file(path);
    // Opened without the text flag, so the carriage returns stay in what is read and can be
    // compared.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // No button column, no hidden column; a tab inside a cell becomes a blank.
    EXPECT_EQ(file.readAll(), QByteArray("LN\tSlct\tTitle\r\n"
                                         "001\tY\tTitle \x80\xE9 end  1\r\n"
                                         "002\tN\tTitle \x80\xE9 end  2\r\n"));
}

TEST_F(DataGridTest, OutputThatCannotBeWrittenRaisesAndKeepsTheOldFile)
{
    SetUpGrid(1);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    grid->SetOutputFolder(dir.path());
    const QString path = grid->OutputGrid();

    grid->SetCellValue(1, 2, "changed");
    // This hook stays in force for later writes too, so it is taken out again right after the
    // call; otherwise following tests would fail to write.
    rt::SetAtomicWriteFailureForTesting([](const QString&) { return QStringLiteral("disk full"); });
    EXPECT_EQ(ErrorOf([&] { grid->OutputGrid(); }), 75);
    rt::SetAtomicWriteFailureForTesting({});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The failed write has to leave the first output complete, not cut short or half replaced.
    EXPECT_FALSE(file.readAll().contains("changed"));

    grid->SetOutputFolder(path);  // a file where the folder should be
    // A folder that cannot be used raises 76, whether its path names a file or is empty; a failed
    // write into a usable folder raises 75.
    EXPECT_EQ(ErrorOf([&] { grid->OutputGrid(); }), 76);
    grid->SetOutputFolder(QString());
    EXPECT_EQ(ErrorOf([&] { grid->OutputGrid(); }), 76);
}

// ---- widths, in twips at the boundary

TEST_F(DataGridTest, TheGridsOwnWidthsAreTheDefaultPlusTheAdjustment)
{
    EXPECT_EQ(grid->WidthMode(), ZRVDataGrid::kWidthModeGrid);
    grid->ColumnWidthsAdd(1500);  // ignored by a set-up in mode 2, and replaced
    grid->SetupGrid(kColumns, kRows);
    // Entry 0 belongs to the grid's own column. The others are 1440 plus the adjustment, for
    // example 1440 - 620 = 820, and the 1500 added before is gone.
    EXPECT_EQ(grid->ColumnWidths(), (std::vector<int16_t>{0, 820, 1170, 1570, 2490, 1440}));
    EXPECT_EQ(grid->columnWidth(1 - 1), TwipsToPixels(820));
    EXPECT_EQ(grid->columnWidth(4 - 1), TwipsToPixels(2490));
}

TEST_F(DataGridTest, KeptWidthsComeFromTheListAndReadBackUnchanged)
{
    grid->SetWidthMode(ZRVDataGrid::kWidthModeKept);
    grid->ColumnWidthsClear();
    grid->ColumnWidthsAdd(1500);
    grid->ColumnWidthsAdd(1007);  // no whole number of pixels
    // Read back before any set-up: the list as given.
    EXPECT_EQ(grid->ColumnWidths(), (std::vector<int16_t>{0, 1500, 1007}));

    grid->SetupGrid(kColumns, kRows);
    // Columns without an entry in the list fall back to the default plus adjustment, here from
    // column 3 on.
    EXPECT_EQ(grid->ColumnWidths(), (std::vector<int16_t>{0, 1500, 1007, 1570, 2490, 1440}));
    EXPECT_EQ(grid->columnWidth(0), 100);
    grid->CollectColumnWidths();
    // At 15 twips to the pixel 1007 is shown as 67 pixels, which would read back as 1005. The
    // given number is kept as long as the column has not been resized.
    EXPECT_EQ(grid->ColumnWidths()[2], 1007);

    // Widths appended to a set-up grid size its columns at once, without an event.
    grid->ColumnWidthsClear();
    grid->ColumnWidthsAdd(600);
    EXPECT_EQ(grid->columnWidth(0), 40);
    // The first width after a clear belongs to column 1; columns not yet given a new one keep what
    // they had.
    EXPECT_EQ(grid->ColumnWidths(), (std::vector<int16_t>{0, 600, 1007, 1570, 2490, 1440}));
    // A list longer than the grid keeps its extra widths for the next set-up.
    for (int16_t w : {900, 900, 900, 900, 900, 777})
        grid->ColumnWidthsAdd(w);
    // The 600 filled column 1, the five widths of 900 go to columns 2 to 6 and 777 to column 7,
    // which with entry 0 makes eight.
    EXPECT_EQ(grid->ColumnWidths().size(), 8u);
    EXPECT_EQ(grid->ColumnWidths()[7], 777);
    EXPECT_TRUE(log.filter(QStringLiteral("ColumnWidthChanged")).isEmpty());
}

// ---- a person's actions

TEST_F(DataGridTest, ClickOnAReadOnlyCellMovesAndReportsIt)
{
    SetUpGrid();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, CellCenter(2, 2));
    // The move is reported first, then the release of the button, and the click on the read-only
    // cell last, so that handler already sees the new current cell.
    EXPECT_EQ(log, QStringList({"ColumnOrRowChange 2 2 4 6", "MouseUp 1 0", "DisplayOnlyCellClicked 2 2"}));
    EXPECT_EQ(grid->ActiveRow(), 2);
    // Model row 1 is grid row 2: the row header marks the current row with a triangle and leaves
    // the others blank.
    EXPECT_EQ(grid->model()->headerData(1, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("\u25B6"));
    EXPECT_EQ(grid->model()->headerData(0, Qt::Vertical, Qt::DisplayRole).toString(), QString());

    log.clear();
    grid->SetCurrentCell(3, 4);  // the program's move is reported too
    EXPECT_EQ(log, QStringList({"ColumnOrRowChange 3 4 4 6"}));
    log.clear();
    // Going to the cell that is already current is not a move and reports nothing.
    grid->SetCurrentCell(3, 4);
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(DataGridTest, DoubleClickOnADataRowAndOnAButton)
{
    SetUpGrid();
    // A person's double click: a click, then the double click and its release.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, CellCenter(3, 4));
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, CellCenter(3, 4));
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, CellCenter(3, 4));
    // The first click reports the read-only cell, and the double click brings DblClickDataRow
    // instead of a second click report.
    EXPECT_EQ(log, QStringList({"ColumnOrRowChange 3 4 4 6", "MouseUp 1 0", "DisplayOnlyCellClicked 4 3",
                                "DblClickDataRow", "MouseUp 1 0"}));

    log.clear();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, CellCenter(2, 1));
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, CellCenter(2, 1));
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, CellCenter(2, 1));
    // The button is pressed once; its double click opens nothing more.
    EXPECT_EQ(log, QStringList({"ColumnOrRowChange 2 1 4 6", "MouseUp 1 0", "CommandButtonPressed 1 2", "MouseUp 1 0"}));
}

TEST_F(DataGridTest, EnterAndDeleteKeysCarryWindowsKeyCodes)
{
    SetUpGrid();
    grid->SetCurrentCell(2, 4);
    log.clear();
    QTest::keyClick(grid, Qt::Key_Return);
    // Both Enter keys give code 13, and the keypad flag is not passed on as a shift state.
    QTest::keyClick(grid, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(grid, Qt::Key_Delete);
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ShiftModifier);
    // The Shift key's own release comes last.
    EXPECT_EQ(log, QStringList({"EnterKeyPressed 2 4", "KeyUp 13 0 4 2", "EnterKeyPressed 2 4", "KeyUp 13 0 4 2",
                                "KeyUp 46 0 4 2", "KeyUp 46 1 4 2", "KeyUp 16 0 4 2"}));

    // The arrow keys move the current cell; their release is a key like any other.
    log.clear();
    QTest::keyClick(grid, Qt::Key_Down);
    // The key's release comes after the move, so KeyUp already names row 3.
    EXPECT_EQ(log, QStringList({"ColumnOrRowChange 3 4 4 6", "KeyUp 40 0 4 3"}));
}

TEST_F(DataGridTest, RightClickReportsButton2AndMovesOnlyWhenAsked)
{
    SetUpGrid();
    // By default a right click leaves the current cell at 1,1, so a handler cannot take ActiveRow
    // for the row under the pointer.
    QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, CellCenter(3, 2));
    EXPECT_EQ(log, QStringList({"MouseUp 2 0"}));
    EXPECT_EQ(grid->ActiveRow(), 1);

    log.clear();
    grid->SetChangeCellOnRightClick(true);
    QTest::mouseClick(grid->viewport(), Qt::RightButton, Qt::ControlModifier, CellCenter(3, 2));
    EXPECT_EQ(log, QStringList({"ColumnOrRowChange 3 2 4 6", "MouseUp 2 2"}));

    log.clear();
    QTest::mouseClick(grid->viewport(), Qt::MiddleButton, {}, CellCenter(2, 2));
    // The middle button is reported as 4 and does not move the current cell, even with the
    // right-click option switched on.
    EXPECT_EQ(log, QStringList({"MouseUp 4 0"}));
}

TEST_F(DataGridTest, DraggingAColumnEdgeReportsOneWidthChangeInTwips)
{
    SetUpGrid();
    QHeaderView* captions = grid->horizontalHeader();
    const int column = 4;
    // The last pixel of column 4 lies within the header's resize grip; a press further left would
    // count as a caption click.
    const int edge = captions->sectionViewportPosition(column - 1) + captions->sectionSize(column - 1) - 1;
    const int y = captions->height() / 2;
    const int before = captions->sectionSize(column - 1);
    QTest::mousePress(captions->viewport(), Qt::LeftButton, {}, QPoint(edge, y));
    QTest::mouseMove(captions->viewport(), QPoint(edge + 10, y));
    QTest::mouseMove(captions->viewport(), QPoint(edge + 30, y));
    EXPECT_TRUE(log.isEmpty());  // not while the drag goes on
    QTest::mouseRelease(captions->viewport(), Qt::LeftButton, {}, QPoint(edge + 30, y));

    const int after = captions->sectionSize(column - 1);
    ASSERT_EQ(after, before + 30);
    // The column starts at 2490 twips, or 166 pixels. Dragging it 30 further makes 196, reported
    // as 2940 together with the old width.
    EXPECT_EQ(log, QStringList({QStringLiteral("ColumnWidthChanged 4 %1 2490").arg(PixelsToTwips(after))}));
    EXPECT_EQ(grid->ColumnWidths()[column], PixelsToTwips(after));
}

TEST_F(DataGridTest, EditingAChoiceStoresItBeforeValidationAndACancelPutsItBack)
{
    SetUpGrid();
    // The first click makes the cell current and the second opens its editor. The ASSERT inside
    // leaves only this helper, so the caller's checks still run after a failure.
    auto choose = [&](int row, const QString& value) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, CellCenter(row, 3));  // current
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, CellCenter(row, 3));  // edit
        auto* combo = grid->viewport()->findChild<QComboBox*>();
        ASSERT_NE(combo, nullptr);
        combo->setCurrentIndex(combo->findText(value));
        emit combo->activated(combo->currentIndex());
        // The closed editor goes when the events run.
        testsupport::SettleDeferredDeletes();
        EXPECT_EQ(grid->viewport()->findChild<QComboBox*>(), nullptr);
    };
    choose(2, QStringLiteral("Y"));
    // The two Y's are the value offered for validation and the one read from the cell at that
    // moment, which shows that storing comes first.
    EXPECT_TRUE(log.contains(QStringLiteral("ValidateCell 2 3 Y Y")));
    EXPECT_EQ(log.last(), QStringLiteral("Dirty"));
    EXPECT_EQ(grid->CellValue(2, 3), QByteArray("Y"));

    log.clear();
    cancelEdits = true;
    choose(3, QStringLiteral("Y"));
    EXPECT_TRUE(log.contains(QStringLiteral("ValidateCell 3 3 Y Y")));
    EXPECT_FALSE(log.contains(QStringLiteral("Dirty")));
    // The cell returns to the "N" it held before the edit, and no Dirty is raised for it.
    EXPECT_EQ(grid->CellValue(3, 3), QByteArray("N"));
}

// ---- key codes shared by the controls

TEST(KeyCodes, QtKeysAndModifiersAsWindowsCodes)
{
    struct Case {
        int key, code;
    };
    // Letters and digits keep their ASCII codes and the function keys run from 112, so F12 is 123.
    // Backtab counts as Tab, and a key without a code gives 0.
    for (const Case& c : {Case{Qt::Key_Return, 13}, Case{Qt::Key_Enter, 13}, Case{Qt::Key_Delete, 46},
                          Case{Qt::Key_Insert, 45}, Case{Qt::Key_A, 65}, Case{Qt::Key_9, 57}, Case{Qt::Key_F1, 112},
                          Case{Qt::Key_F12, 123}, Case{Qt::Key_Down, 40}, Case{Qt::Key_Backspace, 8},
                          Case{Qt::Key_Tab, 9}, Case{Qt::Key_Backtab, 9},
                          Case{Qt::Key_Eacute, 0}})
        EXPECT_EQ(VbKeyCode(c.key), c.code) << c.key;
    EXPECT_EQ(VbShift(Qt::NoModifier), 0);
    EXPECT_EQ(VbShift(Qt::ShiftModifier | Qt::KeypadModifier), kVbShiftMask);
    // Modifiers held together are combined as bits, so a handler should test for one with a mask
    // and not by equality.
    EXPECT_EQ(VbShift(Qt::ControlModifier | Qt::AltModifier), kVbCtrlMask | kVbAltMask);
}

}  // namespace
