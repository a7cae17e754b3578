// The print-file tree at start: the View menu's ticks come back from the settings server and
// the tree takes the look they ask for at once, drawn as the View commands draw it, before the
// user touches any of them.

#include "AppTestSupport.h"
#include "DemoRun.h"

#include "app/TreeLook.h"
#include "app/frmMain.h"

#include <QAction>
#include <QImage>
#include <QTreeWidget>
#include <ostream>
#include <utility>
#include <vector>

namespace {

struct TickSet {
    const char* name;
    std::vector<std::pair<const char*, QByteArray>> stored;  // rows of section "MOPTIONS"
    bool lines, roots, hotTracking;
    int style;
};

void PrintTo(const TickSet& t, std::ostream* os) { *os << t.name; }

QImage Drawn(QTreeWidget* tree) { return tree->grab().toImage(); }

class TreeAtStart : public apptest::DemoRunTest, public ::testing::WithParamInterface<TickSet> {};

TEST_P(TreeAtStart, TheTreeHasTheLookOfTheRestoredTicks)
{
    const TickSet& t = GetParam();
    ASSERT_TRUE(StartDistrict(Reports(200), [&](const QByteArray& seed) {
        return apptest::SeedWithRows(seed, "MOPTIONS", t.stored, "stored by the View menu");
    })) << district_->Error().toStdString();
    app::frmMain* frm = StartProgram(Until::Settled);
    ASSERT_NE(frm, nullptr);
    QTreeWidget* tree = frm->trvMenu();
    ASSERT_GT(tree->topLevelItemCount(), 0) << "a tree with the user's files";

    EXPECT_EQ(frm->mnuView(0)->isChecked(), t.lines);
    EXPECT_EQ(frm->mnuView(1)->isChecked(), t.roots);
    EXPECT_EQ(frm->mnuView(2)->isChecked(), t.hotTracking);
    EXPECT_TRUE(frm->mnuView(3)->isChecked()) << "Plus and Minus stays as designed";
    EXPECT_EQ(app::treelook::Style(tree), t.style);
    EXPECT_EQ(app::treelook::LineStyle(tree), t.roots ? app::treelook::kRootLines : app::treelook::kTreeLines);
    EXPECT_EQ(tree->rootIsDecorated(), t.roots);
    EXPECT_EQ(app::treelook::HotTracking(tree), t.hotTracking);

    // Drawn as the View commands draw the same ticks: each command given twice leaves its tick
    // as it was and sets the look again.
    frm->mnuView(4)->trigger();  // every branch open, so that every decoration shows
    const QImage atStart = Drawn(tree);
    for (int i = 0; i < 3; ++i) {
        frm->mnuView(i)->trigger();
        frm->mnuView(i)->trigger();
    }
    EXPECT_EQ(frm->mnuView(0)->isChecked(), t.lines);
    const QImage byCommands = Drawn(tree);
    EXPECT_TRUE(atStart == byCommands) << "the tree at start is not drawn as the View commands draw it";
}

INSTANTIATE_TEST_SUITE_P(
    Ticks, TreeAtStart,
    ::testing::Values(TickSet{"AsDesigned", {}, true, true, true, 7},
                      TickSet{"NoLinesNoHotTracking", {{"FRMMAIN.MNULINES", "0"}, {"FRMMAIN.MNUHOTTRACKING", "0"}}, false,
                              true, false, 3},
                      TickSet{"NoRootLines", {{"FRMMAIN.MNUROOT", "0"}, {"FRMMAIN.MNULINES", "-1"}}, true, false, true, 7}),
    [](const ::testing::TestParamInfo<TickSet>& info) { return std::string(info.param.name); });

}  // namespace
