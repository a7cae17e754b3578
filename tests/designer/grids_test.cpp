/*
 * Checks how the report designer's window keeps its specification grids, 0 for groups and 1 for
 * columns, in step with its commands and status bar. Test by test the fixture loads a new
 * frmReport, fills cells, then moves the current cell or calls a window method or handler, and
 * reads back cells, message text and enabled states. The cursor must be placed before a row
 * command, because that command works on the current row. The test of the code tables needs no
 * window.
 */
#include "TestSupport.h"

#include "designer/DesignerHooks.h"
#include "designer/frmReport.h"
#include "hostlink/HostLinkPorts.h"
#include "platform/controls/StatusBar.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/controls/ZRVListControls.h"
#include "ui/SmallProcs.h"
#include "util/UtilState.h"
#include "viewer/ViewerHooks.h"

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTabWidget>
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace {

using designer::frmReport;
using Row = std::vector<QByteArray>;

class DesignerGridsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Ports and hooks are shared between tests, so they are reset before the form is built and
        // loaded against them.
        hostlink::ResetPortsForTesting();
        viewer::ResetHooksForTesting();
        designer::ResetHooksForTesting();
        window_ = new frmReport();
        window_->Load();
    }
    void TearDown() override
    {
        util::Util().gbooClosing = true;  // nothing of the windows is saved
        if (window_)
            window_->Unload();
        util::Util().gbooClosing = false;
        testsupport::SettleDeferredDeletes();
    }

    controls::ZRVDataGrid* Grid(int index) const { return window_->qgrdSpecifications(index); }

    // Cells that are not listed keep what they hold: an empty Row skips its grid row without
    // clearing it, and {"A", "1"} touches columns 1 and 2 alone.
    void Fill(int index, const std::vector<Row>& rows)
    {
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t c = 0; c < rows[r].size(); ++c)
                Grid(index)->SetCellValue(int(r) + 1, int(c) + 1, rows[r][c]);
    }

    // Stops one short of ColumnTotal: a total of 8 gives the seven values of a group row, 7 the
    // six of a column row. Expected rows need exactly that length to compare equal.
    Row Cells(int index, int row) const
    {
        Row cells;
        for (int c = 1; c < Grid(index)->ColumnTotal(); ++c)
            cells.push_back(Grid(index)->CellValue(row, c));
        return cells;
    }

    QString Status() const { return ui::GetStatusBarMessage(window_->sbrReport(0)); }
    bool On(int button) const { return window_->tbrDownButton(button)->isEnabled(); }

    QPointer<frmReport> window_;
};

// The tables differ in strictness. Option letters and option words match in either case, column
// option words must match exactly, and their codes may come in lower case. Input is not trimmed,
// and unknown input gives an empty string.
TEST(DesignerCodeTables, LettersWordsAndCodesBothWays)
{
    struct Case {
        QString in, out;
    };
    for (const Case& c : {Case{"x", "Exclude"}, Case{"I", "Include"}, Case{"s", "Subset"}, Case{" ", ""}, Case{"", ""},
                          Case{" I", ""}})
        EXPECT_EQ(designer::GetOptionFromLetter(c.in), c.out) << c.in.toStdString();
    for (const Case& c : {Case{"SubSet", "S"}, Case{"Subset", "S"}, Case{"SUBSET", "S"}, Case{"Sub set", ""},
                          Case{"include", "I"}, Case{"Exclude ", ""}})
        EXPECT_EQ(designer::GetLetterFromOption(c.in), c.out) << c.in.toStdString();
    for (const Case& c : {Case{"Upshift", "U"}, Case{"UPSHIFT", ""}, Case{"Upshift ", ""},
                          Case{"Change Year to YYYY/MM/DD", "Y8"}, Case{"", ""}})
        EXPECT_EQ(designer::GetLetterCodeFromColumnOption(c.in), c.out) << c.in.toStdString();
    for (const Case& c : {Case{"sn", "Remove all Non Numbers"}, Case{"X", ""}, Case{"ts", "Move Trailing Minus - Left Justify"}})
        EXPECT_EQ(designer::GetColumnOptionFromLetterCode(c.in), c.out) << c.in.toStdString();
    EXPECT_EQ(designer::ProcessOptionToString(0), QStringLiteral("U"));
    EXPECT_EQ(designer::ProcessOptionToString(7), QStringLiteral("Y8"));
    EXPECT_EQ(designer::ProcessOptionToString(8), QString());
    EXPECT_EQ(designer::ProcessOptionToString(9), QString());
    struct Delimiter {
        QString letter;
        int value;
    };
    // Unknown letters, an empty string and a letter with a trailing blank fall back to 1, so "T "
    // gives 1 although "t" gives 4.
    for (const Delimiter& d : {Delimiter{"c", 2}, Delimiter{"B", 3}, Delimiter{"t", 4}, Delimiter{"N", 1},
                               Delimiter{"Q", 1}, Delimiter{"", 1}, Delimiter{"T ", 1}})
        EXPECT_EQ(designer::CreatePresetDelimiter(d.letter), d.value) << d.letter.toStdString();
}

TEST_F(DesignerGridsTest, ADuplicateIncludeGroupIsToldAndTheCellMadeCurrent)
{
    struct Case {
        QByteArray option;
        bool told;
    };
    // Rows 2 and 5 get the same group, depth and option. Leaving row 5 with Include pulls the
    // cursor back from row 6 to row 5, column 1; two equal Exclude rows are accepted and the move
    // stands. The second pass also shows that the first message is gone.
    for (const Case& c : {Case{"Include", true}, Case{"Exclude", false}}) {
        Fill(0, {{}, {"A", "1", c.option}, {}, {}, {"A", "1", c.option}});
        Grid(0)->SetCurrentCell(5, 3);
        Grid(0)->SetCurrentCell(6, 2);  // leaves row 5 column 3
        if (c.told) {
            EXPECT_EQ(Status(), QStringLiteral("Group A with option Include already exist."));
            EXPECT_EQ(Grid(0)->ActiveRow(), 5);
            EXPECT_EQ(Grid(0)->ActiveColumn(), 1);
        } else {
            EXPECT_EQ(Status(), QString());
            EXPECT_EQ(Grid(0)->ActiveRow(), 6);
        }
    }
    // The add captions follow the current group row.
    Grid(0)->SetCellValue(3, 1, "C");
    Grid(0)->SetCurrentCell(3, 1);
    EXPECT_EQ(window_->Action(QStringLiteral("mnuOptionAddToRawMask"))->text(), QStringLiteral("Add Raw Mask to Group C"));
    EXPECT_TRUE(On(21));
    Grid(0)->SetCurrentCell(20, 1);
    EXPECT_EQ(window_->Action(QStringLiteral("mnuOptionAddToGeneralMask"))->text(),
              QStringLiteral("Add General mask to Group"));
    EXPECT_FALSE(On(22));
    EXPECT_FALSE(On(15));
}

// Group grid changes make the six output commands available, toolbar button and menu item
// alike; Get Preset, Grid Output and Clear Form are not theirs to switch.
TEST_F(DesignerGridsTest, GroupGridChangesEnableTheSixOutputCommands)
{
    // Pairs a toolbar button with the menu item that must agree with it; 2, 9 and 11 are listed to
    // prove that they stay off.
    const std::vector<std::pair<int, QString>> commands = {
        {1, "mnuOptionSavePresets"},        {2, "mnuOptionGetPreset"},       {4, "mnuOptionRenderReport"},
        {5, "mnuOptionsRenderToPDF"},       {6, "mnuOptionOpenInExcel"},     {7, "mnuOptionsRenderExcelWizard"},
        {8, "mnuOptionsRenderToWord"},      {9, "mnuOptionsGridOutput"},     {11, "mnuOptionClearForm"},
    };
    struct Case {
        const char* event;
        std::function<void()> fire;
        std::vector<int> enabled;
    };
    // A change in the column grid makes saving the presets available and no other command in the
    // list.
    const Case cases[] = {
        {"group row change", [&] { Grid(0)->SetCurrentCell(2, 1); }, {1, 4, 5, 6, 7, 8}},
        {"group grid dirty", [&] { window_->qgrdSpecifications_Dirty(0, QString()); }, {1, 4, 5, 6, 7, 8}},
        {"column grid dirty", [&] { window_->qgrdSpecifications_Dirty(1, QString()); }, {1}},
    };
    for (const Case& c : cases) {
        // Returning to row 1 comes before the switching off: it makes the later move to row 2 a
        // real row change, and anything it enables is cleared before the event under test.
        Grid(0)->SetCurrentCell(1, 1);
        for (const auto& [button, item] : commands)
            window_->tbrDownButton(button)->setEnabled(false);
        c.fire();
        for (const auto& [button, item] : commands) {
            const bool expected = std::find(c.enabled.begin(), c.enabled.end(), button) != c.enabled.end();
            EXPECT_EQ(On(button), expected) << c.event << ", button " << button;
            EXPECT_EQ(window_->Action(item)->isEnabled(), expected) << c.event << ", " << item.toStdString();
        }
    }
}

TEST_F(DesignerGridsTest, ColumnRowChangesSetTheMoveCommands)
{
    window_->SSTab1()->setCurrentIndex(1);
    std::vector<Row> rows(48, Row{"", "", "", "", "", "H"});
    rows[5] = Row{};  // row 6 empty
    Fill(1, rows);
    struct Case {
        int row;
        bool up, down;
    };
    // A move button needs a filled neighbour on its side. Row 5 cannot go down and row 7 cannot go
    // up because row 6 between them is empty; rows 1 and 48 are the ends of the grid.
    for (const Case& c : {Case{1, false, true}, Case{5, true, false}, Case{48, true, false}, Case{7, false, true}}) {
        Grid(1)->SetCurrentCell(c.row, 2);
        EXPECT_EQ(On(12), c.up) << c.row;
        EXPECT_EQ(On(13), c.down) << c.row;
        EXPECT_TRUE(On(15)) << c.row;
    }
    // An empty row leaves the move commands as they were.
    Grid(1)->SetCurrentCell(6, 2);
    // Buttons 12 and 13 still show the state of row 7, visited last, while button 15 does go off.
    EXPECT_FALSE(On(12));
    EXPECT_TRUE(On(13));
    EXPECT_FALSE(On(15));
}

TEST_F(DesignerGridsTest, SortingKeepsEveryFilledRowAndRewritesThem)
{
    // Row 3 is empty: the rows below it are sorted too.
    Fill(0, {{"B", "2", "Include", "M1", "Yes", "10", "12"},
             {"A", "", "Exclude", "M2", "", "5", ""},
             {},
             {"A", "1", "Include", "M3", "No", "12", "13"},
             {"", "1", "Include", "M4", "No", "1", "2"},
             {"A", "x", "SubSet", "M5", "yes", "", "7"},
             {"a", "1", "Include", "M6", "No", "9", "10"}});
    window_->DoSort();
    // Rows come out by group, blank first, then Include, Subset, Exclude, then by begin column as
    // a number: 9 precedes 12, which text order would reverse. Gaps are filled on the way: a depth
    // of "" or "x" becomes 1, a missing begin becomes 1, and the missing end beside begin 5
    // becomes 6. The letter "a" is raised to "A", and a lower-case "yes" turns into "No".
    const std::vector<Row> want{{"", "1", "Include", "M4", "No", "1", "2"},
                                {"A", "1", "Include", "M6", "No", "9", "10"},
                                {"A", "1", "Include", "M3", "No", "12", "13"},
                                {"A", "1", "Subset", "M5", "No", "1", "7"},
                                {"A", "1", "Exclude", "M2", "No", "5", "6"},
                                {"B", "2", "Include", "M1", "Yes", "10", "12"},
                                {"", "", "", "", "", "", ""}};
    for (size_t r = 0; r < want.size(); ++r)
        EXPECT_EQ(Cells(0, int(r) + 1), want[r]) << r + 1;
    // An empty grid stays as it is.
    Grid(0)->ResetGrid(8, 24);
    window_->DoSort();
    EXPECT_EQ(Grid(0)->GridRows(), 1);
}

TEST_F(DesignerGridsTest, RemovingRowsMovesTheRowsBelowUp)
{
    Fill(0, {{"A", "1"}, {"B", "1"}, {"C", "1"}, {"D", "1"}});
    Fill(1, {{"B", "1", "3", "5"}, {"", "1", "7", "9"}, {"", "1", "11", "12"}, {"C", "2", "1", "2", "", "H"}});
    // No tab has been chosen yet, so Remove_Row acts on the group grid; the column grid needs its
    // tab selected first.
    Grid(0)->SetCurrentCell(2, 1);
    window_->Remove_Row();
    EXPECT_EQ(Cells(0, 2)[0], QByteArray("C"));
    EXPECT_EQ(Cells(0, 3)[0], QByteArray("D"));
    EXPECT_EQ(Cells(0, 4)[0], QByteArray());
    EXPECT_TRUE(On(15));
    EXPECT_EQ(Cells(1, 1)[0], QByteArray("B"));  // the column grid is not touched

    // Blank Group Links are columns too: nothing below the removed row is lost.
    window_->SSTab1()->setCurrentIndex(1);
    Grid(1)->SetCurrentCell(1, 1);
    window_->Remove_Row();
    EXPECT_EQ(Cells(1, 1), (Row{"", "1", "7", "9", "", ""}));
    EXPECT_EQ(Cells(1, 2), (Row{"", "1", "11", "12", "", ""}));
    EXPECT_EQ(Cells(1, 3), (Row{"C", "2", "1", "2", "", "H"}));
    EXPECT_EQ(Cells(1, 4), (Row{"", "", "", "", "", ""}));
    EXPECT_TRUE(window_->qddDelimiter()->Enabled());

    // Row 1 left with only a header: the delimiter list goes off.
    Grid(1)->ResetGrid(7, 48);
    Fill(1, {{"A", "1"}, {"", "", "", "", "", "H"}});
    Grid(1)->SetCurrentCell(1, 1);
    window_->Remove_Row();
    EXPECT_FALSE(window_->qddDelimiter()->Enabled());
}

TEST_F(DesignerGridsTest, MovingAColumnRowSwapsItWithItsNeighbour)
{
    window_->SSTab1()->setCurrentIndex(1);
    Fill(1, {{"A", "1", "1", "2"}, {"A", "1", "3", "4"}, {}, {}, {"B", "1", "5", "6"}});
    struct Case {
        int row;
        bool up;
        QString status;
        int current;
    };
    // The cases share one grid, so their order matters. Row 2 counts as last because row 3 is
    // empty, though the grid goes on; upwards an empty neighbour is no obstacle, and row 5 moves
    // into row 4.
    for (const Case& c : {Case{1, true, "Row is already at top.", 1}, Case{2, false, "The row is already in the last position.", 2},
                          Case{5, true, "", 4}, Case{1, false, "", 2}}) {
        // A refused move leaves its text behind, and the successful moves are expected to show
        // none.
        ui::SetStatusBarMessage(window_->sbrReport(0), QString());
        Grid(1)->SetCurrentCell(c.row, 1);
        window_->MoveRowUpOrDown(c.up);
        EXPECT_EQ(Status(), c.status) << c.row;
        EXPECT_EQ(Grid(1)->ActiveRow(), c.current) << c.row;
    }
    EXPECT_EQ(Cells(1, 4)[2], QByteArray("5"));  // row 5 went up into the empty row 4
    EXPECT_EQ(Cells(1, 5)[2], QByteArray());
    EXPECT_EQ(Cells(1, 1)[2], QByteArray("3"));  // rows 1 and 2 swapped
    EXPECT_EQ(Cells(1, 2)[2], QByteArray("1"));
    Grid(1)->SetCurrentCell(48, 1);
    window_->MoveRowUpOrDown(false);
    EXPECT_EQ(Status(), QStringLiteral("The row is already in the last position."));
}

TEST_F(DesignerGridsTest, GroupQueriesAndTheGroupLinkList)
{
    Fill(0, {{"B", "3"}, {"", "2"}, {" A ", ""}, {"B", "5"}, {"Z", "2.5"}});
    struct Case {
        QString group;
        bool exists;
        int depth;
    };
    // The first matching row decides the depth, so B gives 3 and not 5. A blank depth counts as 1,
    // 2.5 comes back as 2, and 0 goes with a group not found. Cell and argument are trimmed, but
    // case matters. The empty name matches row 2.
    for (const Case& c : {Case{"B", true, 3}, Case{"A", true, 1}, Case{" Z", true, 2}, Case{"b", false, 0},
                          Case{"", true, 2}, Case{"C", false, 0}}) {
        EXPECT_EQ(window_->DoesGroupExist(c.group), c.exists) << c.group.toStdString();
        EXPECT_EQ(window_->GetLineDepthForGroup(c.group), c.depth) << c.group.toStdString();
    }
    window_->GetGroupsForCombo();
    // A blank entry leads, then come the trimmed letters, sorted and without repeats.
    EXPECT_EQ(Grid(1)->ColumnSetup(1).ComboMaskList, QStringLiteral(" |A|B|Z"));
    Grid(0)->ResetGrid(8, 24);
    window_->GetGroupsForCombo();
    EXPECT_EQ(Grid(1)->ColumnSetup(1).ComboMaskList, QStringLiteral(" "));
}

// Values from 1 to 100000 stay and others become 300. A leading number is enough, so "12abc" is
// kept as typed, while text without a number is replaced.
TEST_F(DesignerGridsTest, PreviewLineLimitIsKeptInBoundsWhenLeft)
{
    struct Case {
        QString text, after;
    };
    // Numbers past the number range are out of bounds too, not an error.
    for (const Case& c : {Case{"0", "300"}, Case{"abc", "300"}, Case{"", "300"}, Case{"100000", "100000"},
                          Case{"1", "1"}, Case{"100001", "300"}, Case{"12abc", "12abc"}, Case{" 50", " 50"},
                          Case{"-1", "300"}, Case{"999999", "300"}, Case{"1E999", "300"}, Case{"-1E999", "300"}}) {
        window_->txtLines()->setText(c.text);
        QEvent out(QEvent::FocusOut);
        // sendEvent runs the handler before it returns and does not take ownership, so the event
        // can live on the stack.
        QCoreApplication::sendEvent(window_->txtLines(), &out);
        EXPECT_EQ(window_->txtLines()->text(), c.after) << c.text.toStdString();
    }
}

}  // namespace
