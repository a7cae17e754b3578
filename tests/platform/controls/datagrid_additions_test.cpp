/*
 * Exercises a shown ZRVDataGrid the way a window uses it: resetting and growing it, moving between
 * cells, editing through drop lists and masks, and sorting by caption clicks. The fixture connects
 * its handlers first and runs the set-up afterwards, because the grid asks for its column
 * descriptions while SetupGrid runs. What the grid reports goes as text into one shared list, so a
 * test clears that list just before the step it measures and then compares the entries in order.
 */
#include "TestSupport.h"

#include "platform/controls/ControlArray.h"
#include "platform/controls/ZRVDataGrid.h"

#include <QAbstractItemModel>
#include <QByteArray>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QList>
#include <QPoint>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <vector>

namespace {

using namespace controls;
using testsupport::ErrorOf;

// A window with grid 0 of "qgrdRules": a letter drop list with a blank first entry, a
// three-digit column, a text, a display-only text and a hidden text, five rows.
class DataGridAdditionsTest : public ::testing::Test {
protected:
    // Column 0, the grid's own, is part of this count, so the data columns are 1 to 5. kRows
    // counts data rows alone, which is why RowTotal answers one more.
    static constexpr int kColumns = 6;
    static constexpr int kRows = 5;

    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&form);
        grids.Add(0, new ZRVDataGrid(&form));
        layout->addWidget(grids(0));
        other = new QPushButton(QStringLiteral("other"), &form);
        layout->addWidget(other);
        form.resize(900, 300);
        grid = testsupport::FindControl<ZRVDataGrid>(&form, QStringLiteral("qgrdRules(0)"));
        ASSERT_NE(grid, nullptr);
        QObject::connect(grid, &ZRVDataGrid::FetchColumnSetup, grid, [](GridColumnSetup& s) {
            switch (s.ColumnNumber) {
            case 1:
                s.ControlType = FieldDropList;
                s.ComboMaskList = QStringLiteral(" |A|B|");
                break;
            case 2:
                s.ControlType = FieldMaskedDigits;
                s.ComboMaskList = QStringLiteral("###");
                break;
            case 4: s.DisplayOnly = true; break;
            case 5: s.IsVisible = false; break;
            default: break;
            }
        });
        auto log = [this](const QString& entry) { events.push_back(entry); };
        // TrackedRow and TrackedColumn are read while the signal is being handled, when they still
        // name the cell being left, so one entry holds both ends of a move.
        QObject::connect(grid, &ZRVDataGrid::ColumnOrRowChange, grid, [this, log](int row, int column, int, int) {
            log(QStringLiteral("Change %1 %2 from %3 %4").arg(row).arg(column).arg(grid->TrackedRow()).arg(grid->TrackedColumn()));
        });
        QObject::connect(grid, &ZRVDataGrid::Dirty, grid, [log](const QString& reason) { log(QStringLiteral("Dirty ") + reason); });
        QObject::connect(grid, &ZRVDataGrid::DisplayOnlyCellClicked, grid,
                         [log](int column, int row) { log(QStringLiteral("Clicked %1 %2").arg(column).arg(row)); });
        QObject::connect(grid, &ZRVDataGrid::ControlGotFocus, grid, [log] { log(QStringLiteral("GotFocus")); });
        grid->SetupGrid(kColumns, kRows);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    void HandleSort(bool cancel)
    {
        // The answer travels back through the bool reference. Tests that sort connect this
        // themselves, since a caption click moves nothing in a grid without such a handler.
        QObject::connect(grid, &ZRVDataGrid::BeforeColumnSort, grid, [this, cancel](int column, bool& c) {
            events.push_back(QStringLiteral("BeforeSort %1").arg(column));
            c = cancel;
        });
    }

    void Fill(const std::vector<std::vector<QByteArray>>& rows)
    {
        // Vectors count from 0 and cells from 1, so rows[0][2] lands in row 1, column 3. A short
        // or empty inner vector leaves its remaining cells untouched.
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t c = 0; c < rows[r].size(); ++c)
                grid->SetCellValue(int(r) + 1, int(c) + 1, rows[r][c]);
    }

    QList<QByteArray> Column(int column) const
    {
        QList<QByteArray> values;
        // RowTotal includes the caption row: with five data rows it is 6 and the last row read is
        // 5.
        for (int r = 1; r < grid->RowTotal(); ++r)
            values.push_back(grid->CellValue(r, column));
        return values;
    }

    QPoint CellCenter(int row, int column) const
    {
        return grid->visualRect(grid->model()->index(row - 1, column - 1)).center();
    }

    void ClickCaption(int column)
    {
        QHeaderView* captions = grid->horizontalHeader();
        // The middle of the caption keeps clear of its edges, where a press would begin a resize
        // instead of a click.
        const QPoint at(captions->sectionViewportPosition(column - 1) + captions->sectionSize(column - 1) / 2,
                        captions->height() / 2);
        QTest::mouseClick(captions->viewport(), Qt::LeftButton, {}, at);
    }

    QWidget* Editor(int row, int column)
    {
        // Gives the open editor, or null when none was made. The lookup takes a direct child of
        // the viewport, so an earlier editor must be gone by now or it could be found in place of
        // the new one.
        grid->SetCurrentCell(row, column);
        grid->edit(grid->model()->index(row - 1, column - 1));
        return grid->viewport()->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    }

    // Before the window: its grid may still report while it goes.
    QStringList events;
    QWidget form;
    ControlArray<ZRVDataGrid> grids{QStringLiteral("qgrdRules")};
    ZRVDataGrid* grid = nullptr;
    QPushButton* other = nullptr;
};

TEST_F(DataGridAdditionsTest, ResetKeepsTheCurrentCellWhenStillInsideAndEmptiesEveryCell)
{
    struct Case {
        int row, column, columns, rows, wantRow, wantColumn;
    };
    // Leaving the new size in one direction resets both numbers: with 4 columns the data columns
    // end at 3, so cell 2,5 becomes 1,1 although row 2 still exists. Cell 4,3 in a grid cut to 4
    // rows is on the last row and stays.
    for (const Case& c : {Case{3, 2, kColumns, kRows, 3, 2}, Case{5, 5, kColumns, 3, 1, 1}, Case{2, 5, 4, kRows, 1, 1},
                          Case{4, 3, kColumns, 4, 4, 3}}) {
        // Starts each case at full size again, since the case before may have shrunk the grid.
        grid->SetupGrid(kColumns, kRows);
        grid->SetCurrentCell(c.row, c.column);
        grid->SetCellValue(1, 3, "x");
        grid->SetColumnList(1, QStringLiteral("Q"));
        events.clear();
        grid->ResetGrid(c.columns, c.rows);
        EXPECT_EQ(grid->ActiveRow(), c.wantRow) << c.row << "," << c.column;
        EXPECT_EQ(grid->ActiveColumn(), c.wantColumn) << c.row << "," << c.column;
        EXPECT_EQ(grid->RowTotal(), c.rows + 1);
        EXPECT_EQ(grid->CellValue(1, 3), QByteArray());
        // The set-up's list is back and the move was quiet.
        EXPECT_EQ(grid->ColumnSetup(1).ComboMaskList, QStringLiteral(" |A|B|"));
        EXPECT_TRUE(events.isEmpty()) << events.join(QLatin1Char('|')).toStdString();
    }
}

TEST_F(DataGridAdditionsTest, AddRowAppendsAnEmptyRowAndGridRowsFollowsTheLastFilledRow)
{
    // The result is the last filled row plus one, so a grid without any text answers 1 for its
    // captions.
    EXPECT_EQ(grid->GridRows(), 1);
    struct Case {
        int row, column;
        QByteArray value;
        int want;
    };
    // Hidden cells and a lone blank count; emptying the last filled row counts back down.
    for (const Case& c : {Case{2, 1, " ", 3}, Case{4, 5, "h", 5}, Case{4, 5, "", 3}, Case{5, 3, "x", 6}}) {
        // The blank in row 2 gives 3 and the hidden text in row 4 gives 5. Emptying row 4 falls
        // back to the blank in row 2, so 3 again, and row 5 then gives 6.
        grid->SetCellValue(c.row, c.column, c.value);
        EXPECT_EQ(grid->GridRows(), c.want) << c.row << " " << c.value.constData();
    }
    grid->SetCurrentCell(3, 2);
    events.clear();
    grid->AddRow();
    EXPECT_EQ(grid->RowTotal(), kRows + 2);
    EXPECT_EQ(grid->CellValue(kRows + 1, 5), QByteArray());
    EXPECT_EQ(grid->CellValue(5, 3), QByteArray("x"));
    EXPECT_EQ(grid->ActiveRow(), 3);
    EXPECT_TRUE(events.isEmpty());
    grid->SetCellValue(kRows + 1, 4, "new");
    EXPECT_EQ(grid->GridRows(), kRows + 2);
    // After one AddRow the data rows end at 6, so row 7 is outside.
    EXPECT_EQ(ErrorOf([&] { grid->CellValue(kRows + 2, 1); }), 381);
    EXPECT_EQ(ErrorOf([&] { grid->SetColumnList(kColumns, QString()); }), 381);
}

TEST_F(DataGridAdditionsTest, MovesReportTheCellJustLeftAndGoToCellTakesTheFocus)
{
    // The focus must start elsewhere, or GoToCell would have no arrival to report. SetCurrentCell
    // moves without taking it, and the later click finds the grid already focused, so GotFocus
    // appears once.
    other->setFocus();
    events.clear();
    grid->SetCurrentCell(2, 3);
    grid->GoToCell(4, 1);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, CellCenter(5, 4));
    // A display-only click moves the current cell before it is reported.
    EXPECT_EQ(events, QStringList({"Change 2 3 from 1 1", "Change 4 1 from 2 3", "GotFocus", "Change 5 4 from 4 1",
                                   "Clicked 4 5"}));
    EXPECT_TRUE(grid->hasFocus());
    // The tracked cell is the one last left, 4,1, while the current cell is already 5,4. A new
    // set-up forgets it, which shows as row 0.
    EXPECT_EQ(grid->TrackedRow(), 4);
    EXPECT_EQ(grid->TrackedColumn(), 1);
    grid->SetupGrid(kColumns, kRows);
    EXPECT_EQ(grid->TrackedRow(), 0);

    // Focus moving into the cell editor and back is no new arrival.
    events.clear();
    QWidget* editor = Editor(2, 3);
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    grid->setFocus();
    EXPECT_FALSE(events.contains(QStringLiteral("GotFocus")));
    other->setFocus();
    grid->setFocus();
    EXPECT_EQ(events.count(QStringLiteral("GotFocus")), 1);
}

TEST_F(DataGridAdditionsTest, DropListsStoreTheirEntryExactlyAndMaskedCellsTakeDigitsOnly)
{
    struct Case {
        QString entry;
        QByteArray stored;
    };
    grid->SetCellValue(1, 1, "A");
    for (const Case& c : {Case{" ", " "}, Case{"", ""}, Case{"B", "B"}}) {
        auto* combo = qobject_cast<QComboBox*>(Editor(1, 1));
        ASSERT_NE(combo, nullptr);
        EXPECT_FALSE(combo->isEditable());
        // The list " |A|B|" splits at its bars into a blank, A, B and an empty text after the last
        // bar. The blank and the empty entry are different values and must be stored as such.
        EXPECT_EQ(combo->count(), 4);
        combo->setCurrentIndex(combo->findText(c.entry));
        // Qt sends activated for a person's choice and not for setCurrentIndex, so the test has to
        // send it to make the editor commit.
        emit combo->activated(combo->currentIndex());
        testsupport::SettleDeferredDeletes();
        EXPECT_EQ(grid->CellValue(1, 1), c.stored) << c.entry.toStdString();
    }
    grid->SetColumnList(1, QStringLiteral("C|D"));
    auto* combo = qobject_cast<QComboBox*>(Editor(2, 1));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->itemText(1), QStringLiteral("D"));
    grid->closePersistentEditor(grid->model()->index(1, 0));
    testsupport::SettleDeferredDeletes();

    struct Typed {
        const char* keys;
        QByteArray stored;
    };
    // The mask "###" has room for three digits: the letter in "4a5" is dropped, and "98765" stops
    // after 987.
    for (const Typed& t : {Typed{"12", "12"}, Typed{"4a5", "45"}, Typed{"98765", "987"}}) {
        auto* edit = qobject_cast<QLineEdit*>(Editor(3, 2));
        ASSERT_NE(edit, nullptr);
        // Text left from the round before would use up places in the mask.
        edit->clear();
        QTest::keyClicks(edit, QString::fromLatin1(t.keys));
        QTest::keyClick(edit, Qt::Key_Return);
        QCoreApplication::sendPostedEvents();  // the editor commits once the key is through
        testsupport::SettleDeferredDeletes();
        EXPECT_EQ(grid->CellValue(3, 2), t.stored) << t.keys;
    }
}

TEST_F(DataGridAdditionsTest, CaptionClicksSortWholeRowsStablyWithEmptyRowsLast)
{
    // Column 3 sorted without regard to case; rows 2 and 4 tie; row 3 holds nothing. The
    // current cell stays where it is.
    Fill({{"A", "1", "beta", "", "h1"}, {"B", "2", "Alpha", "", "h2"}, {}, {"C", "3", "alpha", "", "h4"},
          {"", "", "", "", "h5"}});
    HandleSort(false);
    struct Click {
        int column;
        QList<QByteArray> hidden;
        QStringList events;
    };
    // Row 5's text is hidden but it is text: only row 3 counts as empty.
    const QList<QByteArray> emptyLast{"h5", "h2", "h4", "h1", ""};
    // Ascending, the empty text of row 5 comes first, then the tied rows 2 and 4 in their old
    // order, then beta. The second click reverses the values but not the tie, and the wholly empty
    // row stays last both ways.
    for (const Click& c : {Click{3, emptyLast, {"BeforeSort 3", "Dirty Sort"}},
                           Click{3, {"h1", "h2", "h4", "h5", ""}, {"BeforeSort 3", "Dirty Sort"}},
                           Click{3, emptyLast, {"BeforeSort 3", "Dirty Sort"}}}) {
        events.clear();
        ClickCaption(c.column);
        EXPECT_EQ(Column(5), c.hidden);
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(grid->ActiveRow(), 1);
        EXPECT_EQ(grid->ActiveColumn(), 1);
    }
    // The rows keep their cells together.
    EXPECT_EQ(Column(3), QList<QByteArray>({"", "Alpha", "alpha", "beta", ""}));
    // Column 1 has moved along with column 3: B and C belong to the two alphas, A to beta.
    EXPECT_EQ(Column(1), QList<QByteArray>({"", "B", "C", "A", ""}));
}

TEST_F(DataGridAdditionsTest, ACancelledSortOrAnUnhandledOneMovesNothing)
{
    // The rows start in descending order, so a sort that did happen would bring "a" to the top.
    Fill({{"B", "", "b"}, {"A", "", "a"}});
    ClickCaption(3);  // no handler
    EXPECT_EQ(Column(3).first(), QByteArray("b"));
    HandleSort(true);
    events.clear();
    ClickCaption(3);
    // No "Dirty Sort" follows the question, so a cancelled sort does not count as a change either.
    EXPECT_EQ(events, QStringList({"BeforeSort 3"}));
    EXPECT_EQ(Column(3).first(), QByteArray("b"));
}

}  // namespace
