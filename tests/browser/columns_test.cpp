// The four grids' column set-up: captions and kinds by grid and column, the columns a
// Linux-hosted host hides, questions outside the tables, and a host kind that cannot be read.

#include "BrowserTestSupport.h"

#include "browser/GridColumns.h"
#include "platform/controls/ZRVDataGrid.h"

#include <QString>
#include <optional>

namespace {

using browsertest::BrowserTest;
using controls::GridColumnSetup;

// The set-up a grid passes in: every field off its usual value, so a field the handler
// leaves alone shows.
GridColumnSetup Passed(int index, int column)
{
    GridColumnSetup s;
    s.Index = static_cast<int16_t>(index);
    s.ColumnNumber = column;
    s.ColName = QStringLiteral("as passed");
    s.ControlType = controls::FieldTextBox;
    s.ComboMaskList = QStringLiteral("passed|list");
    s.Alignment = controls::FieldAlignCenter;
    s.Password = true;
    s.DisplayOnly = false;
    s.AdtlColWidth = 77;
    s.maxlen = 9;
    s.IsVisible = true;
    s.IsDate = false;
    s.ZRVTagList = QStringLiteral("tags");
    return s;
}

GridColumnSetup Answer(int index, int column)
{
    GridColumnSetup s = Passed(index, column);
    browser::qdegItems_FetchColumnSetup(s);
    return s;
}

void ExpectUntouched(const GridColumnSetup& s, int index, int column)
{
    const GridColumnSetup p = Passed(index, column);
    EXPECT_EQ(s.ColName, p.ColName) << index << "/" << column;
    EXPECT_EQ(s.ControlType, p.ControlType);
    EXPECT_EQ(s.ComboMaskList, p.ComboMaskList);
    EXPECT_EQ(s.DisplayOnly, p.DisplayOnly);
    EXPECT_EQ(s.AdtlColWidth, p.AdtlColWidth);
    EXPECT_EQ(s.IsVisible, p.IsVisible);
    EXPECT_EQ(s.IsDate, p.IsDate);
}

class Columns : public BrowserTest {
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        browser::SetHostKindSourceForTesting([this] { return hostKind; });
    }
    QByteArray hostKind = "MPE";
};

struct ColumnRow {
    int grid;
    int column;
    const char* caption;
    int adjustment;  // 77: left as passed in
    bool displayOnly;
    bool isDate;
};

TEST_F(Columns, CaptionsWidthsAndReadOnlyColumnsByGrid)
{
    const ColumnRow rows[] = {
        {0, 2, "LN", -270, true, false},         {0, 4, "R", -320, true, false},
        {0, 6, "PDF", -320, true, false},        {0, 7, "File #", -150, true, false},
        {0, 8, "Date/Time", 180, true, true},    {0, 9, "Job#", 77, true, false},
        {0, 10, "Beg/End (Lines)", 300, true, false}, {0, 11, "Report Title", 1050, true, false},
        {0, 15, "Group", -90, true, false},      {0, 17, "PFile", -360, true, false},
        {1, 2, "LN", -180, true, false},         {1, 5, "Job#", 77, true, false},
        {1, 13, "Lines", -150, true, false},     {1, 14, "Date/Time", 750, true, true},
        {1, 15, "Time", 50, true, true},         {1, 21, "Report Comment", 1050, true, false},
        {1, 22, "Beg/End (Lines)", 300, true, false}, {2, 4, "Job", -50, true, false},
        {2, 6, "Date", -170, true, true},        {2, 10, "Local file name", 3000, true, false},
        {2, 11, "Local file date/time", 350, true, true}, {3, 7, "Lines", -200, true, false},
        {3, 8, "Type", -150, true, false},       {3, 9, "Local file name", 2150, true, false},
        {3, 10, "Local file date/time", 350, true, true},
    };
    for (const ColumnRow& row : rows) {
        const GridColumnSetup s = Answer(row.grid, row.column);
        EXPECT_EQ(s.ColName, QString::fromLatin1(row.caption)) << row.grid << "/" << row.column;
        EXPECT_EQ(s.AdtlColWidth, row.adjustment) << row.caption;
        EXPECT_EQ(s.DisplayOnly, row.displayOnly) << row.caption;
        EXPECT_EQ(s.IsDate, row.isDate) << row.caption;
        EXPECT_EQ(s.ControlType, controls::FieldTextBox) << row.caption;
        EXPECT_EQ(s.ComboMaskList, QStringLiteral("passed|list")) << row.caption;
        // Never set: alignment, password, length, tags.
        EXPECT_EQ(s.Alignment, controls::FieldAlignCenter);
        EXPECT_TRUE(s.Password);
        EXPECT_EQ(s.maxlen, 9);
        EXPECT_EQ(s.ZRVTagList, QStringLiteral("tags"));
    }
}

TEST_F(Columns, ButtonAndSelectionColumns)
{
    const int buttonAdjustment[] = {-620, 50, 77, 77};  // grids 2 and 3 keep what they are given
    for (int grid = 0; grid <= 3; ++grid) {
        const GridColumnSetup button = Answer(grid, 1);
        EXPECT_EQ(button.ColName, QStringLiteral("Ret."));
        EXPECT_EQ(button.ControlType, controls::FieldCommandButton);
        EXPECT_EQ(button.ComboMaskList, QStringLiteral("|Open file|OPEN"));
        EXPECT_FALSE(button.DisplayOnly);
        EXPECT_EQ(button.AdtlColWidth, buttonAdjustment[grid]) << grid;

        // The report and job-listing grids choose rows by program: a read-only list; the
        // local-copy grids let the person pick.
        const GridColumnSetup slct = Answer(grid, 3);
        EXPECT_EQ(slct.ColName, QStringLiteral("Slct"));
        EXPECT_EQ(slct.ComboMaskList, QStringLiteral("Y|N"));
        EXPECT_EQ(slct.DisplayOnly, grid <= 1) << grid;
        EXPECT_EQ(slct.ControlType, grid <= 1 ? controls::FieldTextBox : controls::FieldListChoice) << grid;
    }
}

TEST_F(Columns, QuestionsOutsideTheTablesChangeNothing)
{
    const std::pair<int, int> outside[] = {{0, 0}, {0, 18}, {1, 0}, {1, 23}, {2, 12}, {3, 11}, {4, 1}, {-1, 1}, {0, -5}};
    for (const auto& [grid, column] : outside)
        ExpectUntouched(Answer(grid, column), grid, column);
    EXPECT_TRUE(status.isEmpty());
}

TEST_F(Columns, ALinuxHostedHostHidesTheColumnsItHasNoDataFor)
{
    hostKind = "NEBU";
    const std::pair<int, int> hidden[] = {{0, 15}, {0, 16}, {1, 8}, {1, 9}, {1, 10}, {1, 17}};
    for (int grid = 0; grid <= 3; ++grid) {
        for (int column = 1; column < browser::kGridColumnCount[grid]; ++column) {
            bool hide = false;
            for (const auto& h : hidden)
                hide = hide || (h.first == grid && h.second == column);
            EXPECT_EQ(Answer(grid, column).IsVisible, !hide) << grid << "/" << column;
        }
    }
    // Any other kind, by one character or its case, hides nothing; the kind is read anew
    // at every question.
    for (const char* kind : {"nebu", "NEBU ", "MPE", ""}) {
        hostKind = kind;
        EXPECT_TRUE(Answer(0, 15).IsVisible) << kind;
        EXPECT_TRUE(Answer(1, 17).IsVisible) << kind;
    }
}

TEST_F(Columns, AHostKindThatCannotBeReadIsToldAndLeavesTheColumnAsPassed)
{
    browser::SetHostKindSourceForTesting({});  // the host link, which does not exist
    ExpectUntouched(Answer(0, 16), 0, 16);
    ASSERT_EQ(status.size(), 1);
    EXPECT_TRUE(status[0].startsWith(QStringLiteral("ERROR in FetchColumnSetup. "))) << status[0].toStdString();
    // Columns that do not depend on the host kind never ask for it.
    EXPECT_EQ(Answer(0, 14).ColName, QStringLiteral("User"));
    EXPECT_EQ(status.size(), 1);
    EXPECT_EQ(errorDialogs, 0);
}

}  // namespace
