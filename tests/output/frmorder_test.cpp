// The file output order dialog: moves, the byte-wise sort, the move buttons' states, and
// leaving it, offscreen.

#include "TestSupport.h"

#include "output/frmOrder.h"
#include "platform/controls/PlainListBox.h"
#include "util/UtilState.h"

#include <QAction>
#include <QApplication>
#include <QString>
#include <QStringList>
#include <QPointer>
#include <QTimer>

namespace {

QAction* Button(output::frmOrder& d, const char* key) { return d.tbMain()->findChild<QAction*>(QLatin1String(key)); }

struct Buttons {
    bool up, down;
    bool operator==(const Buttons&) const = default;
};
Buttons States(output::frmOrder& d) { return {Button(d, "Move File Up")->isEnabled(), Button(d, "Move File Down")->isEnabled()}; }

TEST(frmOrder, MovesAndSortsTheEntriesAndKeepsTheButtonsRight)
{
    output::frmOrder& d = output::OrderDialog();
    struct Case {
        const char* what;
        QStringList entries;
        int selected;  // 0 none
        void (output::frmOrder::*command)();
        QStringList after;
        int selectedAfter;
        Buttons buttons;
    } cases[] = {
        {"second up", {"A", "B", "C"}, 2, &output::frmOrder::mnuMoveUp_Click, {"B", "A", "C"}, 1, {false, true}},
        {"second down", {"A", "B", "C"}, 2, &output::frmOrder::mnuMoveDown_Click, {"A", "C", "B"}, 3, {true, false}},
        {"first up changes nothing", {"A", "B"}, 1, &output::frmOrder::mnuMoveUp_Click, {"A", "B"}, 1, {false, true}},
        {"last down changes nothing", {"A", "B"}, 2, &output::frmOrder::mnuMoveDown_Click, {"A", "B"}, 2, {true, false}},
        {"no selection changes nothing", {"A", "B"}, 0, &output::frmOrder::mnuMoveDown_Click, {"A", "B"}, 0, {true, true}},
        {"sort by byte, case and digits as text", {"b", "B", "10", "9"}, 0, &output::frmOrder::mnuSort_Click,
         {"10", "9", "B", "b"}, 1, {false, true}},
        {"sort of nothing", {}, 0, &output::frmOrder::mnuSort_Click, {}, 0, {true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        d.SetEntries(c.entries);
        Button(d, "Move File Up")->setEnabled(true);
        Button(d, "Move File Down")->setEnabled(true);
        if (c.selected)
            d.SetSelected(c.selected);
        (d.*c.command)();
        EXPECT_EQ(d.Entries(), c.after);
        EXPECT_EQ(d.Selected(), c.selectedAfter);
        EXPECT_EQ(States(d), c.buttons);
    }
    // One entry: selecting it disables both moves.
    d.SetEntries({"only"});
    d.SetSelected(1);
    d.lstOrder_ItemSelected();
    EXPECT_EQ(States(d), (Buttons{false, false}));
    // More entries than any fixed table held are moved whole.
    QStringList many;
    for (int i = 0; i < 450; ++i)
        many << QStringLiteral("%1 entry").arg(449 - i, 3, 10, QLatin1Char('0'));
    d.SetEntries(many);
    d.mnuSort_Click();
    EXPECT_EQ(d.Entries().front(), "000 entry");
    EXPECT_EQ(d.Entries().back(), "449 entry");
}

TEST(frmOrder, ProcessKeepsTheOrderAndExitOrClosingEmptiesTheReusedWindow)
{
    struct Case {
        const char* what;
        std::function<void(output::frmOrder&)> leave;
        QStringList result;
    } cases[] = {
        {"process", [](output::frmOrder& d) { d.tbMain_ButtonClick(1); }, {"x", "y"}},
        {"exit", [](output::frmOrder& d) { d.mnuExit_Click(); }, {}},
        {"close box", [](output::frmOrder& d) { d.close(); }, {}},
    };
    output::frmOrder* first = &output::OrderDialog();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        output::frmOrder& d = output::OrderDialog();
        EXPECT_EQ(&d, first);
        QTimer::singleShot(0, &d, [&] { c.leave(d); });
        EXPECT_EQ(output::OrderEntries({"x", "y"}), c.result);
        EXPECT_FALSE(d.isVisible());
    }
}

// The program's close unloads the window while it is shown: that is no order, whatever the
// list still holds, and the next output gets a window of its own.
TEST(frmOrder, TheProgramsCloseIsNoOrder)
{
    QPointer<output::frmOrder> d = &output::OrderDialog();
    QTimer::singleShot(0, d, [&] {
        util::Util().gbooClosing = true;
        d->Unload();
        util::Util().gbooClosing = false;
    });
    EXPECT_TRUE(output::OrderEntries({"x", "y"}).isEmpty());
    EXPECT_FALSE(controls::IsLoaded(d));
    output::frmOrder& next = output::OrderDialog();
    EXPECT_NE(&next, d.data());
    EXPECT_TRUE(next.IsLoaded());
}

}  // namespace
