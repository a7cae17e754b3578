// The check of both grids before an output, rule by rule, from small grids.
#include "TestSupport.h"

#include "designer/DesignerHooks.h"
#include "designer/frmReport.h"
#include "hostlink/HostLinkPorts.h"
#include "platform/controls/StatusBar.h"
#include "platform/controls/ZRVDataGrid.h"
#include "ui/SmallProcs.h"
#include "util/UtilState.h"
#include "viewer/ViewerHooks.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTabWidget>
#include <vector>

namespace {

using designer::frmReport;
using Row = std::vector<QByteArray>;

// Fills the report form's group grid and column grid with small sets of rows, runs the form's own
// check on them, and compares the verdict, status line, beeps, tab and cell texts with what is
// expected. A fresh window is loaded for each test, with a beep hook that records the status line.
// Start must come before each check, because it refills both grids and clears the tab, message and
// recorded beeps, so one window can serve a whole table of cases. The last test asks the form's
// group queries directly, without running the check.
class DesignerValidationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The hooks are reset first, so that the beep set below goes onto a fresh set.
        hostlink::ResetPortsForTesting();
        viewer::ResetHooksForTesting();
        designer::ResetHooksForTesting();
        // Each beep notes what the status line said when it came.
        designer::Hooks().beep = [this] { beeps_.push_back(Status()); };
        // The beep hook reads the status line through this pointer, so no beep may come before the
        // assignment is done.
        window_ = new frmReport();
        window_->Load();
    }
    void TearDown() override
    {
        util::Util().gbooClosing = true;  // nothing of the windows is saved
        // The pointer turns null by itself if the window has already been deleted, and then there
        // is nothing left to unload.
        if (window_)
            window_->Unload();
        // The flag is shared by the whole program, so it is put back or the next test would start
        // as if closing.
        util::Util().gbooClosing = false;
        // The beep hook holds this fixture, which is gone after the test, so it must not stay
        // installed.
        designer::ResetHooksForTesting();
        testsupport::SettleDeferredDeletes();
    }

    // Index 0 is the group grid, with letter, lines, option and mask in cells 1 to 4. Index 1 is
    // the column grid, with group link, line, begin and end column in cells 1 to 4.
    controls::ZRVDataGrid* Grid(int index) const { return window_->qgrdSpecifications(index); }
    QString Status() const { return ui::GetStatusBarMessage(window_->sbrReport(0)); }

    // Rows and cells go in from position 1, and an empty Row leaves its grid row unfilled. So the
    // third entry is row 3 in the messages, even when the first entry is empty.
    void Start(const std::vector<Row>& groups, const std::vector<Row>& columns)
    {
        Grid(0)->ResetGrid(8, 24);
        Grid(1)->ResetGrid(7, 48);
        // The tab starts at 0, so a case that expects 1 shows that the check itself moved it.
        window_->SSTab1()->setCurrentIndex(0);
        window_->DisplayMessage(QString());
        for (int index : {0, 1}) {
            const std::vector<Row>& rows = index == 0 ? groups : columns;
            for (size_t r = 0; r < rows.size(); ++r)
                for (size_t c = 0; c < rows[r].size(); ++c)
                    Grid(index)->SetCellValue(int(r) + 1, int(c) + 1, rows[r][c]);
        }
        // Cleared last, so that a beep during the filling is not counted for the case.
        beeps_.clear();
    }

    QPointer<frmReport> window_;
    std::vector<QString> beeps_;
};

// The recorded beeps also show the order of beep and message. The Subset and Exclude rules write
// their message before beeping, while the link, depth and range rules beep first, so a first
// failure there records an empty status line.
TEST_F(DesignerValidationTest, EachRuleSaysItsMessageWithItsBeepAndTab)
{
    const Row a{"A", "2", "Include", "M"};
    struct Case {
        const char* what;
        std::vector<Row> groups, columns;
        bool valid;
        QString message;
        std::vector<QString> beeps;  // the status line at each beep
        int tab;
    };
    const QString linkD = QStringLiteral("Column for D has no group defined in the group grid.");
    const QString blankLink =
        QStringLiteral("The Group Link can not be blank if a letter group exist on the Selection Criteria tab.");
    const QString depthA = QStringLiteral("The line depth in the column grid for group A is larger than the line depth "
                                          "in the group grid.");
    const Case cases[] = {
        {"both grids empty", {}, {}, true, "", {}, 0},
        {"a group without a mask goes on", {{}, a, {"A", "1", "Include", ""}}, {}, false,
         "No mask on row 3 of group grid.", {}, 0},
        {"no option ends it after a missing mask", {{"A", "1", "Include", ""}, {}, {"B", "1", "", "M"}}, {}, false,
         "No option on row 3 of group grid.", {}, 0},
        {"a blank option is an option and brings no rule", {{"A", "1", " ", "M"}}, {}, true, "", {}, 0},
        {"include and subset of one group", {a, {"A", "1", "SubSet", "N"}}, {}, true, "", {}, 0},
        {"a subset without its include", {a, {"B", "1", "SubSet", "N"}}, {}, false,
         "You cannot define a Subset option without an Include option for group B",
         {"You cannot define a Subset option without an Include option for group B"}, 0},
        {"a loaded preset's Subset", {{"B", "1", "Subset", "N"}}, {}, false,
         "You cannot define a Subset option without an Include option for group B",
         {"You cannot define a Subset option without an Include option for group B"}, 0},
        {"an exclude whose include is another group's", {{"C", "1", "Exclude", "N"}, {"D", "1", "Include", "M"}}, {},
         false, "You cannot define an Exclude rule without an Include rule for group C",
         {"You cannot define an Exclude rule without an Include rule for group C"}, 0},
        {"an include in other case", {{"C", "1", "Exclude", "N"}, {"C", "1", "include", "M"}}, {}, false,
         "You cannot define an Exclude rule without an Include rule for group C",
         {"You cannot define an Exclude rule without an Include rule for group C"}, 0},
        {"unlettered subset and include", {{"", "1", "SubSet", "N"}, {" ", "1", "Include", "M"}}, {}, true, "", {}, 0},
        {"an unlettered subset alone", {a, {"", "1", "SubSet", "N"}}, {}, false,
         "You cannot define a Subset option without an Include option for group  ",
         {"You cannot define a Subset option without an Include option for group  "}, 0},
        {"a link to a group that is not there", {a}, {{"A", "1", "1", "2"}, {}, {}, {}, {"D", "1", "1", "2"}}, false,
         "Column for D has no group defined in the group grid.", {""}, 1},
        {"a link to group Z when a row has Z", {{"Z", "1", "Include", "M"}}, {{"Z", "1", "1", "2"}}, true, "", {}, 0},
        {"a blank link beside lettered groups", {a}, {{"A", "1", "1", "2"}, {"", "", "10", ""}}, false,
         blankLink, {""}, 1},
        {"a blank link without lettered groups", {{"", "1", "Include", "M"}}, {{"", "", "10", ""}}, true, "", {}, 0},
        {"a line deeper than the group", {a}, {{"A", "3", "1", "2"}}, false, depthA, {""}, 0},
        {"a link to a group without an include row", {{"A", "9", " ", "M"}}, {{"A", "1", "1", "2"}}, false,
         "The line depth in the column grid for group A is larger than the line depth in the group grid.", {""}, 0},
        {"a linked row without a line number", {a}, {{"A", "", "1", "2"}}, false,
         "Row 1 of the column grid has no line number.", {""}, 0},
        {"the depth pass stops at its first failure, the range pass still runs", {a},
         {{"A", "3", "1", "2"}, {"A", "", "1", "2"}, {"A", "1", "9", "5"}}, false,
         "Row 3 beginning column is larger than the ending column.", {"", depthA}, 0},
        {"no begin or end column", {a}, {{"A", "1", "12", ""}, {"A", "1", "", "4"}}, false,
         "Row 2 of the column grid has no begin or end column.",
         {"", "Row 1 of the column grid has no begin or end column."}, 0},
        {"begin past end after the end is cut to 300", {a}, {{"A", "1", "310", "400"}}, false,
         "Row 1 beginning column is larger than the ending column.", {""}, 0},
        {"a missing mask stays the message when the rest passes", {{"A", "1", "Include", " "}},
         {{"A", "1", "1", "2"}}, false, "No mask on row 1 of group grid.", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(c.groups, c.columns);
        EXPECT_EQ(window_->ValidateGrids(), c.valid);
        EXPECT_EQ(Status(), c.message);
        // Compares the number of beeps as well as the text at each one, so an extra or missing
        // beep fails the case.
        EXPECT_EQ(beeps_, c.beeps);
        EXPECT_EQ(window_->SSTab1()->currentIndex(), c.tab);
    }
    // The link that names no group is made the current cell of the column grid.
    Start({a}, {{"A", "1", "1", "2"}, {}, {}, {}, {"D", "1", "1", "2"}});
    window_->ValidateGrids();
    // The three empty rows put the link to D in row 5, and the link is cell 1.
    EXPECT_EQ(Grid(1)->ActiveRow(), 5);
    EXPECT_EQ(Grid(1)->ActiveColumn(), 1);
    EXPECT_EQ(Status(), linkD);
}

// Begin is raised to at least 1 but not cut, and end is cut to 300 but not raised. So 0 becomes 1,
// 450 becomes 300, a begin of 310 stays, and " 0.4" rounds to 0 and then becomes 1. An empty end
// stays empty while its begin is still rewritten.
TEST_F(DesignerValidationTest, LinkedColumnRangesAreRewrittenAsWholeNumbersEvenWhenTheCheckFails)
{
    struct Case {
        Row before;
        QByteArray begin, end;
    };
    // Halves round to the even neighbour.
    const Case cases[] = {
        {{"A", "1", "0", "50"}, "1", "50"},   {{"A", "1", "007", "450"}, "7", "300"},
        {{"A", "1", "2.5", "3.5"}, "2", "4"}, {{"A", "1", "310", "400"}, "310", "300"},
        {{"A", "1", "12", ""}, "12", ""},     {{"A", "1", "5", "5"}, "5", "5"},
        {{"A", "1", " 0.4", "-5"}, "1", "-5"},
    };
    std::vector<Row> columns;
    // Each case becomes one row of the same grid, so a single check covers them all and case r is
    // found in row r + 1.
    for (const Case& c : cases)
        columns.push_back(c.before);
    // A missing mask fails the check first; the ranges are rewritten all the same.
    Start({{"", "1", "Include", "M"}, {"A", "1", "Include", ""}}, columns);
    EXPECT_FALSE(window_->ValidateGrids());
    for (size_t r = 0; r < std::size(cases); ++r) {
        EXPECT_EQ(Grid(1)->CellValue(int(r) + 1, 3), cases[r].begin) << r + 1;
        EXPECT_EQ(Grid(1)->CellValue(int(r) + 1, 4), cases[r].end) << r + 1;
    }
    // Rows 4, 5 and 7 fail the range pass, with 310 past 300, no end, and 1 past -5. The last
    // one's message stays. Equal ends, as in row 6, pass.
    EXPECT_EQ(Status(), QStringLiteral("Row 7 beginning column is larger than the ending column."));

    // Rows without a link are neither tested nor rewritten.
    Start({{"", "1", "Include", "M"}}, {{"", "", "007", "0450"}, {" ", "x", "9", "1"}});
    // Row 2 has the line "x" and a range 9 to 1, which would fail if its link of one space counted
    // as a link. The only group has no letter, as blank links beside a lettered group are refused.
    EXPECT_TRUE(window_->ValidateGrids());
    EXPECT_EQ(Grid(1)->CellValue(1, 3), QByteArray("007"));
    EXPECT_EQ(Grid(1)->CellValue(1, 4), QByteArray("0450"));
}

// Letters are compared without surrounding blanks but with their case, so " C" finds C and "c"
// finds nothing and gives 0. For C the Exclude row with 5 is passed over and the Include row gives
// 6. An empty name finds the unlettered Include row, giving 4.
TEST_F(DesignerValidationTest, GroupQueriesReadTheGroupGrid)
{
    Start({{}, {"", "4", "Include", "M"}, {" B ", "x", "Include", "M"}, {"C", "5", "Exclude", "M"}, {"C", "6", "Include", "M"}},
          {});
    EXPECT_TRUE(window_->IsAGroupLetterInGroupGrid());
    struct Case {
        const char* group;
        int depth;
    };
    // The first include row of the group gives it; a Lines text that is no number gives 0.
    for (const Case& c : {Case{"C", 6}, Case{" C", 6}, Case{"B", 0}, Case{"", 4}, Case{"D", 0}, Case{"c", 0}})
        EXPECT_EQ(window_->GetLineDepth(QLatin1String(c.group)), c.depth) << c.group;
    Start({{"", "4", "Include", "M"}, {" ", "1", "Include", "N"}}, {});
    // A letter cell holding only a space does not count as a letter.
    EXPECT_FALSE(window_->IsAGroupLetterInGroupGrid());
}

}  // namespace
