// The file output order dialog: moves, the byte-wise sort, the move buttons' states, and
// leaving it, offscreen.

#include "TestSupport.h"

#include "errortrap/DavuZedi.h"
#include "hostlink/HostLinkGlobals.h"
#include "output/NetUtility.h"
#include "output/OutputRun.h"
#include "output/OutputState.h"
#include "output/frmOrder.h"
#include "platform/runtime/RuntimeError.h"
#include "ui/Pictures.h"
#include "platform/controls/PlainListBox.h"
#include "util/UtilState.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QString>
#include <QStringList>
#include <QPointer>
#include <QResizeEvent>
#include <QTimer>
#include <functional>
#include <vector>

namespace {

// The action is looked up by object name among the toolbar's children. An unknown key gives null,
// and the callers use the result unchecked, so a key has to match the name the dialog gave the
// action.
QAction* Button(output::frmOrder& d, const char* key) { return d.tbMain()->findChild<QAction*>(QLatin1String(key)); }

// The defaulted comparison lets one EXPECT_EQ check both enabled states together.
struct Buttons {
    bool up, down;
    bool operator==(const Buttons&) const = default;
};
Buttons States(output::frmOrder& d) { return {Button(d, "Move File Up")->isEnabled(), Button(d, "Move File Down")->isEnabled()}; }

// All cases run on one reused dialog, so each has to set up its own entries, button states and
// selection before its command.
TEST(frmOrder, MovesAndSortsTheEntriesAndKeepsTheButtonsRight)
{
    output::frmOrder& d = output::OrderDialog();
    struct Case {
        const char* what;
        QStringList entries;
        // Positions count from 1: selecting 2 in A, B, C means B, and moving it up gives B, A, C
        // with the selection following it to 1.
        int selected;  // 0 none
        void (output::frmOrder::*command)();
        QStringList after;
        int selectedAfter;
        // The order is up, then down. An entry at the top can only go down, so it expects {false,
        // true}; the last of three, at position 3, expects {true, false}.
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
        // Both buttons are forced on first, so a disabled one seen afterwards was disabled within
        // this case and is not left over from the last. The cases that expect {true, true} show
        // that the command left the buttons alone.
        Button(d, "Move File Up")->setEnabled(true);
        Button(d, "Move File Down")->setEnabled(true);
        // With 0 nothing is selected here, so the case counts on SetEntries having dropped the
        // previous selection. The case before it ends with 2 selected and this one expects 0.
        if (c.selected)
            d.SetSelected(c.selected);
        (d.*c.command)();
        EXPECT_EQ(d.Entries(), c.after);
        EXPECT_EQ(d.Selected(), c.selectedAfter);
        EXPECT_EQ(States(d), c.buttons);
    }
    // One entry: selecting it disables both moves.
    d.SetEntries({"only"});
    // The only entry is first and last at once, so neither direction is open to it.
    d.SetSelected(1);
    d.lstOrder_ItemSelected();
    EXPECT_EQ(States(d), (Buttons{false, false}));
    // More entries than any fixed table held are moved whole.
    QStringList many;
    // The entries run downwards from "449 entry" to "000 entry", so the sort has to turn the whole
    // list round. The padding to three digits matters: in a byte-wise sort "10" would otherwise
    // come before "9".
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
        // The way out is a function because it has to run later, while OrderEntries is waiting for
        // an answer.
        std::function<void(output::frmOrder&)> leave;
        QStringList result;
    } cases[] = {
        {"process", [](output::frmOrder& d) { d.tbMain_ButtonClick(1); }, {"x", "y"}},
        {"exit", [](output::frmOrder& d) { d.mnuExit_Click(); }, {}},
        {"close box", [](output::frmOrder& d) { d.close(); }, {}},
    };
    // The first address is kept to show that leaving the dialog does not replace it: each pass has
    // to get the same object back.
    output::frmOrder* first = &output::OrderDialog();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        output::frmOrder& d = output::OrderDialog();
        EXPECT_EQ(&d, first);
        // The timer is set before the call because OrderEntries does not return until the dialog
        // is left; the action then fires from the event loop during that wait. Capturing by
        // reference works because the call returns before this pass ends.
        QTimer::singleShot(0, &d, [&] { c.leave(d); });
        EXPECT_EQ(output::OrderEntries({"x", "y"}), c.result);
        EXPECT_FALSE(d.isVisible());
    }
}

// The program's close unloads the window while it is shown: that is no order, whatever the
// list still holds, and the next output gets a window of its own.
TEST(frmOrder, TheProgramsCloseIsNoOrder)
{
    // A QPointer turns null if the window is destroyed, so the checks after the unload never hold
    // a dangling address.
    QPointer<output::frmOrder> d = &output::OrderDialog();
    QTimer::singleShot(0, d, [&] {
        // The flag is raised only around the unload. Left on, it would make later unloads in the
        // same process act as part of a program close.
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

// A dialog of a test's own goes for good: while the program is not closing, an unload only
// hides it.
void Drop(QPointer<output::frmOrder>& d)
{
    // A dialog that is already gone needs nothing, and the flag stays untouched.
    if (!d)
        return;
    util::Util().gbooClosing = true;
    // A load that was broken off may have left the window not loaded, and then there is nothing to
    // unload.
    if (d->IsLoaded())
        d->Unload();
    util::Util().gbooClosing = false;
    // Pending deletions run first. If the unload queued one for this dialog, the pointer is null
    // by now and the delete does nothing; otherwise the delete frees it. The other order could
    // leave a deletion pending for a freed object.
    testsupport::SettleDeferredDeletes();
    delete d.data();
}


TEST(OutputTracing, TheOrderDialogAndTheFileNamesTraceTheirNamesAndArguments)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    errortrap::ResetForTesting();
    errortrap::State& trace = testsupport::TraceToPlainLog(dir.filePath(QStringLiteral("trace.log")));
    const QString folder = dir.path() + QStringLiteral("/");
    hostlink::HostLink().gPrintFileFolder = folder;
    output::ResetOutputForTesting();
    // An empty hook takes the place of showing the print dialog, so PrintPrintFile can be traced
    // without a window waiting for input.
    output::State().hooks.showPrintDialog = [] {};
    QPointer<output::frmOrder> d;
    const QString o = QStringLiteral("frmOrder : ");
    struct Case {
        const char* what;
        std::function<void()> run;
        QStringList bodies;
    };
    // The order of the cases matters: the first creates the dialog that the second and third use.
    const std::vector<Case> cases{
        {"loading",
         [&] {
             d = new output::frmOrder();
             d->Load();
             // A hidden window hears of its size only when told.
             QResizeEvent resized(d->size() + QSize(10, 10), d->size());
             // sendEvent delivers at once, so the resize handler has run and been traced before
             // this case's log is read.
             QCoreApplication::sendEvent(d.data(), &resized);
         },
         {o + "Sub Form_Load : ()", o + "Sub InitializeIcons : ()", o + "Sub Form_Resize : ()"}},
        {"the commands",
         [&] {
             d->SetEntries({"b", "a", "c"});
             d->SetSelected(2);
             d->lstOrder_ItemSelected(1, true);
             d->mnuMoveUp_Click();
             d->mnuMoveDown_Click();
             // Button 4 leads to the sort: mnuSort_Click is expected in the trace although the
             // test never calls it directly.
             d->tbMain_ButtonClick(4);
             d->mnuProcess_Click();
             d->mnuExit_Click();
         },
         {o + "Sub lstOrder_ItemSelected : (ItemIndex=1, UserGenerated=True)", o + "Sub mnuMoveUp_Click : ()",
          o + "Sub mnuMoveDown_Click : ()", o + "Sub tbMain_ButtonClick : (Button=<MSComctlLib.Button>)",
          o + "Sub mnuSort_Click : ()", o + "Sub mnuProcess_Click : ()", o + "Sub mnuExit_Click : ()"}},
        {"closing", [&] { d->close(); }, {o + "Sub Form_Unload : (Cancel=0)"}},
        {"a file name and a print command",
         [&] {
             output::BuildFileName(folder, QStringLiteral("Word"), QStringLiteral(".txt"));
             output::PrintPrintFile();
         },
         {"TolqafrmMain : Function BuildFileName : (Prefix=" + folder + ", FName=Word, FType=.txt)",
          "modMain : Sub PrintPrintFile : ()"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts without a log, so what is read back comes from that case alone.
        QFile::remove(trace.fsPlainLogFile);
        c.run();
        testsupport::ExpectEnteredAndLeft(testsupport::ReadTraceLog(trace.fsPlainLogFile), c.bodies);
    }
    Drop(d);
    output::ResetOutputForTesting();
    hostlink::HostLink().gPrintFileFolder.clear();
    errortrap::ResetForTesting();
}

// An error in a step of the dialog's icon set-up opens the error dialog; its answer decides:
// retry does the step again, next goes on with the next step, leave ends the set-up, end
// ends the program. The window loads whole after every answer but the end.
TEST(frmOrder, AnErrorInAStepOpensTheErrorDialogAndEachAnswerActs)
{
    struct Case {
        const char* what;
        int16_t answer;
        int aboutAsked;       // the failing step, asked again on a retry
        bool buttonsAsked;    // the step after it
        bool ended;
    };
    for (const Case& c : {Case{"retry", errortrap::ACTION_RETRY, 2, true, false},
                          Case{"next", errortrap::ACTION_NEXT, 1, true, false},
                          Case{"leave", errortrap::ACTION_NONE, 1, false, false},
                          Case{"end", errortrap::ACTION_END, 1, false, true}}) {
        SCOPED_TRACE(c.what);
        errortrap::ResetForTesting();
        // The starter is replaced by one that does nothing, so no answer can launch a real
        // program.
        errortrap::SetProgramStarterForTesting([](const QString&, const QStringList&) {});
        int aboutAsked = 0;
        bool buttonsAsked = false;
        bool mended = false;
        // The observer is called as pictures are asked for, which lets it raise error 481 from
        // inside the set-up step that wants the about picture. Reaching the "process" picture
        // proves that the set-up went on.
        ui::SetPictureObserverForTesting([&](const ui::PictureCall& call) {
            if (call.about) {
                ++aboutAsked;
                if (!mended)
                    rt::Raise(481);
            } else if (call.name == QStringLiteral("process")) {
                buttonsAsked = true;
            }
        });
        QStringList reported;
        errortrap::SetErrorDialogHandler([&] {
            reported << errortrap::DavuZedi().fsErrorInfo[0].Procedure;
            // The fault is mended while the dialog is open, so a retry succeeds: the first request
            // raises, the second passes, and aboutAsked ends at 2. Without this a retry would fail
            // again and report a second error.
            mended = true;
            return c.answer;
        });
        QPointer<output::frmOrder> d = new output::frmOrder();
        bool ended = false;
        // Under test the end of the program arrives as a ProcessEnded exception, so the test can
        // go on and check its status.
        try {
            d->Load();
        } catch (const testsupport::ProcessEnded& e) {
            ended = true;
            EXPECT_EQ(e.status, 1);
        }
        // The observer and the handler refer to locals of this pass, so they are removed before
        // those locals go away.
        ui::SetPictureObserverForTesting({});
        errortrap::SetErrorDialogHandler({});
        errortrap::SetProgramStarterForTesting({});
        EXPECT_EQ(ended, c.ended);
        ASSERT_EQ(reported.size(), 1);
        EXPECT_TRUE(reported[0].contains(QStringLiteral("Sub InitializeIcons"))) << reported[0].toStdString();
        EXPECT_EQ(aboutAsked, c.aboutAsked);
        EXPECT_EQ(buttonsAsked, c.buttonsAsked);
        if (!c.ended) {
            EXPECT_TRUE(d->IsLoaded());
            EXPECT_FALSE(Button(*d, "Move File Up")->isEnabled()) << "the load went on to its end";
        }
        Drop(d);
        errortrap::ResetForTesting();
    }
}

}  // namespace
