/*
 * Checks how the designer window turns a preset into grid rows and grid rows back into preset
 * objects, with no settings server started. Presets are built in memory with the fixture's Group
 * and Column helpers, given to LoadFormFromPreset, and read back cell by cell or through
 * GetAllGroups and CreatePresetColumns. Groups come back as a packed list counted from 0, while
 * columns stay in slots numbered like their grid rows, from 1. Each test works on its own freshly
 * loaded window.
 */
#include "TestSupport.h"

#include "designer/DesignerHooks.h"
#include "designer/frmReport.h"
#include "hostlink/HostLinkPorts.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/controls/ZRVListControls.h"
#include "platform/runtime/RuntimeError.h"
#include "presets/PresetColumns.h"
#include "presets/PresetGroup.h"
#include "presets/PresetSettings.h"
#include "util/UtilState.h"
#include "viewer/ViewerHooks.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTabWidget>

namespace {

using designer::frmReport;

class DesignerPresetsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The hooks and ports are global, so they are reset before the window is built and can use
        // them.
        hostlink::ResetPortsForTesting();
        viewer::ResetHooksForTesting();
        designer::ResetHooksForTesting();
        window_ = new frmReport();
        window_->Load();
    }
    void TearDown() override
    {
        util::Util().gbooClosing = true;  // nothing of the windows is saved
        // The pointer is null if the window has already been deleted.
        if (window_)
            window_->Unload();
        util::Util().gbooClosing = false;
        testsupport::SettleDeferredDeletes();
    }
    controls::ZRVDataGrid* Grid(int index) const { return window_->qgrdSpecifications(index); }

    // Depth 2 and a general mask are the same for each group, and the last column is one after the
    // first. The tests tell groups apart by letter, option and first column.
    static presets::PresetGroupPtr Group(const QString& letter, const QString& option, int16_t begin)
    {
        auto g = std::make_shared<presets::PresetGroup>();
        g->Let_Group(letter);
        g->Let_Depth(QStringLiteral("2"));
        g->Let_GroupOption(option);
        g->Let_Mask(QStringLiteral("##"));
        g->Let_IsGeneralMask(true);
        g->Let_BeginColumn(begin);
        // Adding 1 to an int16_t gives an int, which has to be narrowed again.
        g->Let_EndColumn(int16_t(begin + 1));
        return g;
    }
    // The column spans four characters and its header carries its start: begin 9 gives columns 9
    // to 12 and the header "Head 9".
    static presets::PresetColumnPtr Column(const QString& link, int16_t begin, presets::ProcessOption option)
    {
        auto c = std::make_shared<presets::PresetColumn>();
        c->Let_GroupLink(link);
        c->Let_LineLink(1);
        c->Let_BeginColumn(begin);
        c->Let_EndColumn(int16_t(begin + 3));
        c->Let_ColumnOption(option);
        c->Let_Header(QStringLiteral("Head %1").arg(begin));
        return c;
    }

    QPointer<frmReport> window_;
};

TEST_F(DesignerPresetsTest, APresetFillsTheFramePacksBothGridsAndSortsTheGroups)
{
    presets::PresetSettings preset;
    preset.Let_Name(QStringLiteral("PAYROLL"));
    preset.Let_Desc(QStringLiteral("Pay lines"));
    preset.Let_Delimiter(QStringLiteral("c"));
    preset.Let_SkipBlankLines(false);
    preset.Let_SubSetClearRule1(true);
    preset.Let_IncludeHeaders(false);
    // Only entries 1, 3 and 7 are given a group; the gaps between them must be closed when the
    // grid is filled.
    presets::PresetGroupArray groups(QList<presets::PresetGroupPtr>(24), 1);
    groups[1] = Group(QStringLiteral("B"), QStringLiteral("I"), 4);
    // The lower-case option is shown as Exclude and comes back as a capital X when the grid is
    // read again.
    groups[3] = Group(QStringLiteral("A"), QStringLiteral("x"), 1);
    groups[7] = Group(QStringLiteral("A"), QString(), 9);
    preset.Let_Groups(groups);
    auto columns = std::make_shared<presets::PresetColumns>();
    columns->AddColumn(Column(QStringLiteral("A"), 1, presets::Upshift), 0);
    columns->AddColumn(Column(QStringLiteral("B"), 5, presets::NoOption), 2);
    columns->AddColumn(Column(QStringLiteral("A"), 9, presets::RemoveAllNonNumbers), 9);
    preset.Set_Columns(columns);

    // Set to the second tab first, so that the checks below can tell whether loading or saving
    // moved it.
    window_->SSTab1()->setCurrentIndex(1);
    window_->LoadFormFromPreset(preset);
    EXPECT_EQ(window_->SSTab1()->currentIndex(), 1);
    EXPECT_EQ(window_->qddDelimiter()->Text(), QStringLiteral("Comma Delimited"));
    EXPECT_TRUE(window_->qddDelimiter()->Enabled());
    EXPECT_EQ(window_->GetDelimiter(), QStringLiteral("C"));
    // Sorted: A without option, A Exclude, B Include.
    EXPECT_EQ(Grid(0)->CellValue(1, 6), QByteArray("9"));
    EXPECT_EQ(Grid(0)->CellValue(1, 3), QByteArray());
    EXPECT_EQ(Grid(0)->CellValue(2, 3), QByteArray("Exclude"));
    EXPECT_EQ(Grid(0)->CellValue(3, 1), QByteArray("B"));
    EXPECT_EQ(Grid(0)->CellValue(3, 5), QByteArray("Yes"));
    EXPECT_EQ(Grid(0)->CellValue(4, 1), QByteArray());
    // Slot 0 is not shown; slots 2 and 9 become rows 1 and 2.
    EXPECT_EQ(Grid(1)->CellValue(1, 3), QByteArray("5"));
    EXPECT_EQ(Grid(1)->CellValue(1, 5), QByteArray());
    EXPECT_EQ(Grid(1)->CellValue(2, 5), QByteArray("Remove all Non Numbers"));
    EXPECT_EQ(Grid(1)->CellValue(3, 1), QByteArray());

    // Saved again: groups packed, columns kept at their rows, options back to codes.
    const auto saved = window_->GetAllGroups();
    // An ASSERT, because the next line reads entry 1.
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_EQ(saved[1]->GroupOption(), QStringLiteral("X"));
    const auto set = window_->CreatePresetColumns();
    // The slots now follow the grid rows, so the columns that came from slots 2 and 9 are found at
    // 1 and 2.
    EXPECT_EQ(set->Slot(1)->ColumnOption(), presets::NoOption);
    EXPECT_EQ(set->Slot(2)->ColumnOption(), presets::RemoveAllNonNumbers);
    EXPECT_EQ(set->Slot(2)->Header(), QStringLiteral("Head 9"));
    EXPECT_FALSE(set->Slot(3));
    EXPECT_EQ(window_->SSTab1()->currentIndex(), 1);
}

// Covers the defaults for empty or unusable cells. An empty group depth becomes 1 and its columns
// 1 and 2, whereas an empty first column in the column grid becomes 0 and the line "x" becomes 1.
TEST_F(DesignerPresetsTest, RowsBecomePresetObjectsByTheCellRules)
{
    Grid(0)->SetCellValue(2, 1, " a ");
    Grid(0)->SetCellValue(2, 3, "SubSet");
    Grid(0)->SetCellValue(5, 4, " ");  // a blank is content
    Grid(1)->SetCellValue(2, 1, "B");
    Grid(1)->SetCellValue(2, 2, "x");
    // Option names are matched by exact case in this grid: UPSHIFT gives no option, Upshift in row
    // 5 is recognised.
    Grid(1)->SetCellValue(2, 5, "UPSHIFT");
    Grid(1)->SetCellValue(5, 5, "Upshift");
    const auto groups = window_->GetAllGroups();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0]->Group(), QStringLiteral("A"));
    EXPECT_EQ(groups[0]->GroupOption(), QStringLiteral("S"));
    EXPECT_EQ(groups[0]->Depth(), QStringLiteral("1"));
    EXPECT_EQ(groups[0]->BeginColumn(), 1);
    EXPECT_EQ(groups[0]->EndColumn(), 2);
    EXPECT_FALSE(groups[0]->IsGeneralMask());
    const auto set = window_->CreatePresetColumns();
    ASSERT_TRUE(set->Slot(2));
    EXPECT_EQ(set->Slot(2)->LineLink(), 1);
    EXPECT_EQ(set->Slot(2)->BeginColumn(), 0);
    EXPECT_EQ(set->Slot(2)->ColumnOption(), presets::NoOption);
    ASSERT_TRUE(set->Slot(5));
    EXPECT_EQ(set->Slot(5)->ColumnOption(), presets::Upshift);
    // Empty rows keep their slot empty instead of letting later rows move up.
    EXPECT_FALSE(set->Slot(1));
}

// Button 11 clears the grid of the current tab, here the columns, and leaves the groups alone.
TEST_F(DesignerPresetsTest, ClearFormEmptiesOnlyTheShownGrid)
{
    Grid(0)->SetCellValue(1, 1, "A");
    Grid(1)->SetCellValue(1, 1, "A");
    window_->SSTab1()->setCurrentIndex(1);
    window_->tbrDown_ButtonClick(11);
    EXPECT_EQ(Grid(1)->CellValue(1, 1), QByteArray());
    EXPECT_EQ(Grid(0)->CellValue(1, 1), QByteArray("A"));
    EXPECT_FALSE(window_->qddDelimiter()->Enabled());
}

}  // namespace
