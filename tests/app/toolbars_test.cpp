// The two toolbars: each main button's command under its busy mark, the Word and Excel
// messages, the delete question, the tooltip rule, the view-slot buttons as viewers open and
// close, the look-back command with its dialog, and the print-file folder opened.

#include "CommandStateSupport.h"

#include "admin/dlgSetMonths.h"
#include "app/AppState.h"
#include "app/frmMain.h"
#include "errortrap/DavuZedi.h"
#include "hostfiles/ViewSlots.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "platform/controls/Form.h"
#include "platform/controls/StatusBar.h"
#include "platform/controls/ZRVChoiceControls.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/controls/ZRVListControls.h"
#include "platform/printing/Printer.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/shell/MsgBox.h"
#include "platform/shell/OpenFolder.h"
#include "ui/Pictures.h"
#include "util/UtilState.h"

#include <QAction>
#include <QByteArray>
#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QString>
#include <QStringList>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace {

using testsupport::MsgBoxes;

// A viewer window of a slot: its unload empties the slot and tells the main window, as the
// real viewer does.
class ViewerForm : public controls::Form {
public:
    ViewerForm(int slot, app::frmMain* main) : controls::Form(QStringLiteral("frmView")), slot_(slot), main_(main) {}

protected:
    void Form_Unload(int& /*Cancel*/) override
    {
        // The slot is emptied before the main window is told. TurnOffCoolButton goes by the slots
        // that still hold a viewer, so in the other order the last viewer would count as open and
        // the view toolbar would stay.
        hostfiles::frmViewHold().Release(slot_);
        // A local copy is handed over, so slot_ keeps its value whatever the main window does with
        // its argument.
        int index = slot_;
        if (main_)
            main_->TurnOffCoolButton(index);
    }

private:
    int slot_;
    // A QPointer turns null when the main window is destroyed, so a viewer that unloads later
    // skips the call instead of using a dead pointer.
    QPointer<app::frmMain> main_;
};

// Stands in for a viewer in ViewSlots: it carries a real form, so loading, unloading and window
// state behave as usual, and counts ShowInFront calls. The text, font and status calls do nothing,
// since the toolbar tests only look at which windows are open and brought forward.
class FakeViewer : public hostfiles::ViewerWindow {
public:
    // The form is loaded at once, though not shown, because Gone() treats a form that is not
    // loaded as closed.
    FakeViewer(int slot, app::frmMain* main) : form_(new ViewerForm(slot, main)) { form_->Load(); }
    // If the form has already been destroyed, the QPointer is null and the delete does nothing, so
    // the form is never deleted twice.
    ~FakeViewer() override { delete form_.data(); }
    controls::Form& Window() override { return *form_; }
    QString Tag() const override { return {}; }
    void SetTag(const QString&) override {}
    void SetFormSettings() override {}
    void ShowInFront() override
    {
        ++shownInFront;
        form_->show();
    }
    void SetStatusBarMessage(int, const QString&) override {}
    void SetTextFontSize(const QString&) override {}
    void PrepareLocalLoad() override {}
    void SetText(const QByteArray&) override {}
    void RTBLoaded() override {}
    void ShowLoadedText() override {}

    // Counts as closed in either case: the form object was destroyed, or it still exists but has
    // been unloaded. The null check comes first because IsLoaded needs a live form.
    bool Gone() const { return !form_ || !form_->IsLoaded(); }
    int shownInFront = 0;

private:
    QPointer<ViewerForm> form_;
};

class Toolbars : public apptest::CommandStateTest {
protected:
    // The viewers go first, while the main window they point to still belongs to the fixture.
    // ReleaseAll then drops the plain pointers the slots were given, the folder opener is cleared
    // because it captures a test's local variables, and the base class finishes last.
    void TearDown() override
    {
        viewers_.clear();
        hostfiles::frmViewHold().ReleaseAll();
        shell::SetFolderOpenerForTesting({});
        CommandStateTest::TearDown();
    }

    // A viewer opens in the slot, with its buttons as the retrieval turns them on.
    FakeViewer& Open(int slot)
    {
        // viewers_ owns the viewer and the slot gets only a plain pointer. The vector holds
        // unique_ptrs, so a reference returned by an earlier Open stays valid when the vector
        // grows.
        viewers_.push_back(std::make_unique<FakeViewer>(slot, frm.data()));
        hostfiles::frmViewHold().Hold(slot, viewers_.back().get());
        // Button n of the main toolbar is the record of slot n, and number 10 stands for Close All
        // on both toolbars. All ten view buttons become visible, but only those of opened slots
        // and Close All are enabled.
        frm->tbmainButton(slot)->setEnabled(true);
        frm->tbmainButton(10)->setEnabled(true);
        frm->tbViewButton(slot)->setEnabled(true);
        frm->mnuOptions(0)->setEnabled(true);
        for (int n = 1; n <= 10; ++n)
            frm->tbViewButton(n)->setVisible(true);
        return *viewers_.back();
    }

    // The view toolbar's state: for each of buttons 1 to 10 "-" hidden, "o" shown and
    // disabled, "X" shown and enabled.
    QString ViewBar() const
    {
        QString s;
        // Visibility is tested first, so a hidden button gives "-" whatever its enabled state.
        // With slots 2 and 5 open the result is "oXooXooooX", the last X being Close All.
        for (int n = 1; n <= 10; ++n)
            s += !frm->tbViewButton(n)->isVisible() ? '-' : frm->tbViewButton(n)->isEnabled() ? 'X' : 'o';
        return s;
    }
    // tbmain's view-slot records 1 to 10 and the Close All item.
    QString Records() const
    {
        QString s;
        for (int n = 1; n <= 10; ++n)
            s += frm->tbmainButton(n)->isEnabled() ? 'X' : 'o';
        return s + (frm->mnuOptions(0)->isEnabled() ? " X" : " o");
    }

    // In order of opening, not by slot number: after Open(2) and Open(5), viewers_[1] is the
    // viewer of slot 5.
    std::vector<std::unique_ptr<FakeViewer>> viewers_;
};

// Calls the click handler directly for each button number and compares what the fixture's recorder
// collected. An empty list means the button must run no recorded command.
TEST_F(Toolbars, EachMainButtonRunsItsCommand)
{
    ShowTab(1);
    struct Case {
        int button;
        QStringList runs;
    };
    // The expected calls hold for tab 1. Button 35 depends on the tab: it records nothing here but
    // reloads the own user's files on tab 0, which is checked after the loop.
    const Case cases[] = {
        {1, {}},
        {11, {}},
        {12, {}},
        {13, {"Retrieve 0 ''"}},
        {15, {"PrintPrintFile"}},
        {16, {"RoutePrintFile"}},
        {17, {"PrintDownLoadFile"}},
        {18, {"PrintPDFFile"}},
        {19, {"SendFileToo 2"}},
        {20, {"SendFileToo 3"}},
        {21, {"SendFileToo 4"}},
        {22, {"GridOutput qdegItems(1)"}},
        {23, {}},
        {24, {"SetSelect 0"}},
        {25, {"SetSelect 1"}},
        {28, {"RefreshFiles extra"}},
        {30, {"frmChangeTitle"}},
        {31, {"frmChangeOwner"}},
        {32, {"frmDownloadPDF"}},
        {33, {}},
        {35, {}},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so the comparison also catches a button that runs more than its
        // own command.
        recorder.calls.clear();
        frm->tbMain_ButtonClick(c.button);
        EXPECT_EQ(recorder.calls, c.runs) << c.button;
        EXPECT_FALSE(app::State().booMainToolbarBusy);
    }
    // Clear Selection on the first tab goes back to the own user's files.
    ShowTab(0);
    recorder.calls.clear();
    frm->tbMain_ButtonClick(35);
    EXPECT_EQ(recorder.calls, QStringList{"ReloadOwnUserOnly"});
}

TEST_F(Toolbars, CheckForNewFilesPutsTheOwnUserBackFirst)
{
    class Browser : public hostlink::BrowserPort {
    public:
        explicit Browser(QStringList* calls) : calls_(calls) {}
        void AddUserToList() override { calls_->append(QStringLiteral("AddUserToList")); }

    private:
        QStringList* calls_;
    };
    hostlink::InstallBrowser(std::make_unique<Browser>(&recorder.calls));
    // Goes through the action itself, so the connection from the button to its handler is covered
    // too, unlike the direct handler calls in the test above.
    frm->tbmainButton(28)->trigger();
    EXPECT_EQ(recorder.calls, QStringList({"AddUserToList", "RefreshFiles extra"}));
}

TEST_F(Toolbars, PrintScreenPrintsTheWindow)
{
    // Shared with the printer, so the recorded jobs can still be read here. The printer is given a
    // null sink at the end so that later tests do not print into this one.
    auto sink = std::make_shared<printing::RecordingSink>();
    printing::CurrentPrinter().SetSinkForTesting(sink);
    frm->tbMain_ButtonClick(34);
    ASSERT_EQ(sink->Ended().size(), 1);
    EXPECT_EQ(sink->Ended()[0].pictures.size(), 1);
    printing::CurrentPrinter().SetSinkForTesting(nullptr);
}

// The SendFileToo seam raises a runtime error in the middle of button 19's command. Errors 1004
// and 5132 must end in their own message box and no report, while error 5 must end in one report
// and no box.
TEST_F(Toolbars, WordAndExcelFailuresGiveTheirMessageAndTheToolbarGoesOn)
{
    errortrap::ResetForTesting();
    errortrap::DavuZedi().fsDisabled = 0;
    int reports = 0;
    // The handler takes the place of the error dialog and counts its calls. It captures a local
    // variable, so it is removed again before the test returns.
    errortrap::SetErrorDialogHandler([&] {
        ++reports;
        return int16_t(2);
    });
    struct Case {
        int32_t error;
        const char* message;  // null: the error report
    };
    const Case cases[] = {
        {1004, "Problems opening Excel/Word  - Do you have the latest version?"},
        {5132, "Problems opening Word (Word cannot start the converter mswrd632.wpc)  - Do you have the latest version?"},
        {5, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        MsgBoxes().Reset();
        reports = 0;
        app::Seams().SendFileToo = [&](int32_t, int64_t) { rt::Raise(c.error); };
        // An answer is queued only where a box is expected; for error 5 a box would itself be the
        // failure.
        if (c.message)
            MsgBoxes().Answer(shell::ResultOK);
        frm->tbMain_ButtonClick(19);
        if (c.message) {
            ASSERT_EQ(MsgBoxes().Shown().size(), 1u);
            EXPECT_EQ(MsgBoxes().Shown()[0].prompt, QString::fromLatin1(c.message));
            EXPECT_EQ(MsgBoxes().Shown()[0].buttons, shell::OKOnly);
            EXPECT_EQ(reports, 0);
        } else {
            EXPECT_TRUE(MsgBoxes().Shown().empty());
            EXPECT_EQ(reports, 1);
        }
        EXPECT_FALSE(app::State().booMainToolbarBusy);
        // The next click is answered as usual.
        recorder.calls.clear();
        // A busy mark left set by the failed command would make this click be dropped, and the
        // list would stay empty.
        frm->tbMain_ButtonClick(15);
        EXPECT_EQ(recorder.calls, QStringList{"PrintPrintFile"});
    }
    errortrap::SetErrorDialogHandler({});
    errortrap::ResetForTesting();
}

// Each toolbar has its own busy mark. While button 30's command runs, clicks on the main toolbar
// are dropped, but the view toolbar and the menu still answer.
TEST_F(Toolbars, ASecondClickWhileACommandRunsIsDroppedOnlyOnItsOwnToolbar)
{
    Open(3);
    bool inside = false;
    // Replaces the recording seam, so the title command leaves no entry of its own. The list then
    // holds only what the nested clicks started: buttons 15 and 31 must add nothing, and menu item
    // 5 adds RoutePrintFile.
    app::Seams().ShowChangeTitle = [&] {
        inside = true;
        // The dialog lets events in: clicks on the same toolbar, the view toolbar and the menu.
        frm->tbMain_ButtonClick(15);
        frm->tbMain_ButtonClick(31);
        frm->tbView_ButtonClick(3);
        frm->mnuOptions_Click(5);
    };
    frm->tbMain_ButtonClick(30);
    // Shows that the nested clicks really took place before their results are judged.
    ASSERT_TRUE(inside);
    EXPECT_EQ(recorder.calls, QStringList{"RoutePrintFile"}) << "only the menu's command ran";
    EXPECT_EQ(viewers_[0]->shownInFront, 1) << "the view toolbar is not held back";
    EXPECT_FALSE(app::State().booMainToolbarBusy);
    frm->tbMain_ButtonClick(15);
    EXPECT_EQ(recorder.calls.last(), QStringLiteral("PrintPrintFile"));

    // The view toolbar's own mark.
    app::Seams().ShowChangeTitle = {};
    viewers_[0]->shownInFront = 0;
    // Only the slot is emptied; the first viewer's window is not unloaded. Slot 4 then becomes the
    // one in use.
    hostfiles::frmViewHold().Release(3);
    FakeViewer& second = Open(4);
    // The mark is set by hand, as if a view command were running, so the click on slot 4 must not
    // bring its viewer forward. It is cleared afterwards because the state is shared.
    app::State().booViewToolbarBusy = true;
    frm->tbView_ButtonClick(4);
    EXPECT_EQ(second.shownInFront, 0);
    app::State().booViewToolbarBusy = false;
}

// A retrieval queued before the delete click must be turned away while the delete question is
// open, whichever answer is given. Button 12 runs no command, so clicking it first starts the
// error trapping without leaving a trace in the recorder.
TEST_F(Toolbars, DeleteNoWithADoubleClickPendingOpensNothing)
{
    // The error trapping starts on the run's first traced call and lets events run then, as
    // it does at the program's start: started here before anything is queued.
    frm->tbMain_ButtonClick(12);
    for (int answer : {shell::ResultNo, shell::ResultYes}) {
        SCOPED_TRACE(answer);
        recorder.calls.clear();
        MsgBoxes().Reset();
        MsgBoxes().Answer(answer);
        // A double click on a row, waiting while the question is open.
        QMetaObject::invokeMethod(
            frm.data(), [] { app::Seams().RetrievePrintFile(0, QString()); }, Qt::QueuedConnection);
        // The list is checked as soon as this returns, before the loop's own processEvents, so the
        // refusal expected for No must have been recorded while the command was still running.
        frm->tbMain_ButtonClick(14);
        ASSERT_EQ(MsgBoxes().Shown().size(), 1u);
        EXPECT_EQ(MsgBoxes().Shown()[0].prompt, QStringLiteral("Really delete selected print files?"));
        EXPECT_EQ(MsgBoxes().Shown()[0].title, QStringLiteral("Delete file(s)"));
        EXPECT_EQ(MsgBoxes().Shown()[0].buttons, shell::YesNo);
        // After No, the refused retrieval must be the only entry. After Yes, only the presence of
        // the delete is checked, since other calls may stand beside it.
        if (answer == shell::ResultNo)
            EXPECT_EQ(recorder.calls, QStringList{"RetrieveRefused 0 ''"});
        else
            EXPECT_TRUE(recorder.calls.contains("DeletePrintFile"));
        EXPECT_FALSE(app::State().gbooDeleteInProgress);
        EXPECT_FALSE(app::State().booMainToolbarBusy);
        // Runs whatever is still queued, so nothing from the first answer reaches the second pass.
        QCoreApplication::processEvents();
    }
}

// The tip takes its line number from the current row of the grid in use, and changes only when the
// pointer is strictly inside the button and the tab has a grid for it.
TEST_F(Toolbars, TheOpenButtonsTipNamesTheLineStrictlyWithinTheButton)
{
    frm->show();
    QCoreApplication::processEvents();
    const QWidget* open = frm->tbmain()->widgetForAction(frm->tbmainButton(13));
    const QWidget* del = frm->tbmain()->widgetForAction(frm->tbmainButton(14));
    // A width above 2 ensures that the middle computed below lies strictly between the two edges.
    ASSERT_TRUE(open && del && open->width() > 2);
    const float inside = float(open->x() + open->width() / 2);
    for (int g = 0; g < 4; ++g) {
        frm->qdegItems(g)->SetupGrid(3, 20);
        // Grid g stands on row 10 + g, so the number in the tip tells which grid was read: 11
        // means grid 1, 13 means grid 3.
        frm->qdegItems(g)->SetCurrentCell(10 + g, 1);
    }
    struct Case {
        int tab;
        int fileType;
        float x;
        const char* tip;
    };
    const Case cases[] = {
        {1, 1, inside, "Open File [Ctrl+O] on line 11"},
        {0, 1, inside, "Open File [Ctrl+O] on line 10"},
        {2, 2, inside, "Open File [Ctrl+O] on line 13"},
        {2, 1, inside, "Open File [Ctrl+O] on line 12"},
        // On the left edge the pointer is on no button; the tip keeps the last line.
        {1, 1, float(open->x()), "Open File [Ctrl+O] on line 12"},
        {3, 1, inside, "Open File [Ctrl+O] on line 12"},
        {4, 1, inside, "Open File [Ctrl+O] on line 12"},
    };
    for (const Case& c : cases) {
        {
            // Signals are held back while the tab and the file type are set, so their change
            // handlers do not run and only the mouse move can alter the tip.
            QSignalBlocker quiet(frm->SSTabItems());
            frm->SSTabItems()->setCurrentIndex(c.tab);
        }
        {
            QSignalBlocker quiet(frm->ZRVOptionFileType());
            frm->ZRVOptionFileType()->SetValue(c.fileType);
        }
        frm->tbmain_MouseMove(0, 0, c.x, 5);
        EXPECT_EQ(frm->tbmainButton(13)->toolTip(), QString::fromLatin1(c.tip)) << c.tab << " " << c.x;
    }
    frm->tbmainButton(14)->setToolTip(QStringLiteral("other"));
    // One pixel past the left edge is the first whole position strictly inside the button. The
    // placeholder tip must be replaced there, while the Open button keeps its own.
    frm->tbmain_MouseMove(0, 0, float(del->x() + 1), 5);
    EXPECT_EQ(frm->tbmainButton(14)->toolTip(), QStringLiteral("Delete File(s) [Ctrl+F8]"));
    EXPECT_EQ(frm->tbmainButton(13)->toolTip(), QStringLiteral("Open File [Ctrl+O] on line 12"));
}

// Follows two viewers from opening to the last close. Whether Close All and the bar stay is
// decided by the slots that hold a viewer, not by the enabled states of the buttons.
TEST_F(Toolbars, ViewButtonsFollowTheOpenViewers)
{
    Open(2);
    Open(5);
    EXPECT_EQ(ViewBar(), QStringLiteral("oXooXooooX"));
    EXPECT_EQ(Records(), QStringLiteral("oXooXooooX X"));

    // Numbers that name no slot turn nothing off (and the slot's own buttons stay).
    for (int bad : {0, 10, -1}) {
        // 10 is the Close All button, not a slot, so it must be refused just like 0 and -1.
        int index = bad;
        frm->TurnOffCoolButton(index);
        EXPECT_EQ(ViewBar(), QStringLiteral("oXooXooooX")) << bad;
        EXPECT_EQ(Records(), QStringLiteral("oXooXooooX X")) << bad;
    }

    // Closing slot 2: its buttons go off, the rest stay.
    viewers_[0]->Window().Unload(controls::FormCode);
    EXPECT_EQ(ViewBar(), QStringLiteral("ooooXooooX"));
    EXPECT_EQ(Records(), QStringLiteral("ooooXooooX X"));

    // The open viewer keeps its buttons even when a stray call names its slot's neighbour
    // and the enabled states say nothing is open.
    frm->tbmainButton(5)->setEnabled(false);
    frm->tbViewButton(5)->setEnabled(false);
    // Slot 6 holds nothing and slot 5's buttons were just disabled by hand, so no slot button is
    // enabled at this point. Only the viewer held in slot 5 can keep Close All on.
    int other = 6;
    frm->TurnOffCoolButton(other);
    EXPECT_EQ(ViewBar(), QStringLiteral("oooooooooX")) << "Close All stays while slot 5 holds a viewer";
    EXPECT_TRUE(frm->mnuOptions(0)->isEnabled());
    // Put back by hand, so the next check shows that closing the last viewer is what turns them
    // off.
    frm->tbmainButton(5)->setEnabled(true);
    frm->tbViewButton(5)->setEnabled(true);

    // The last one: the view toolbar goes, and Close All with it.
    viewers_[1]->Window().Unload(controls::FormCode);
    EXPECT_EQ(ViewBar(), QStringLiteral("----------"));
    EXPECT_EQ(Records(), QStringLiteral("oooooooooo o"));
}

TEST_F(Toolbars, AViewButtonBringsItsViewerBackAndCloseAllClosesEveryOne)
{
    FakeViewer& first = Open(1);
    FakeViewer& third = Open(3);
    // Minimized first, so the click has to restore the window as well as bring it forward; the
    // third viewer's count shows that only the chosen one is touched.
    first.Window().setWindowState(Qt::WindowMinimized);
    frm->tbViewButton(1)->trigger();
    EXPECT_FALSE(first.Window().isMinimized());
    EXPECT_EQ(first.shownInFront, 1);
    EXPECT_EQ(third.shownInFront, 0);

    // Close All: every viewer unloads, and the last one's unload takes the bar away.
    frm->tbViewButton(10)->trigger();
    // Each viewer's unload releases its slot and calls TurnOffCoolButton, so the bar is hidden
    // only by the last of them.
    EXPECT_TRUE(first.Gone());
    EXPECT_TRUE(third.Gone());
    EXPECT_EQ(ViewBar(), QStringLiteral("----------"));
    EXPECT_EQ(Records(), QStringLiteral("oooooooooo o"));
    EXPECT_FALSE(app::State().booViewToolbarBusy);
}

// Answers the look-back dialog once it shows: `act` gets the dialog.
class MonthsAnswer {
public:
    // Must be created before the command is triggered: the dialog holds the caller up until it is
    // closed, so only a timer running in the dialog's event loop can press its buttons.
    explicit MonthsAnswer(std::function<void(admin::dlgSetMonths&)> act) : act_(std::move(act))
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
            for (controls::Form* form : controls::LoadedForms())
                if (auto* dialog = qobject_cast<admin::dlgSetMonths*>(form); dialog && dialog->isVisible()) {
                    // The timer stops before the action, so a later tick cannot act twice. The
                    // list position is read first, because the action may change it or close the
                    // dialog, and the return leaves the walk over the loaded forms, which the
                    // action may alter.
                    timer_.stop();
                    shownAt = dialog->qcbMonths()->ListIndex();
                    act_(*dialog);
                    return;
                }
        });
        timer_.start();
    }
    // The list position at the moment the dialog was found; it stays 0 if the dialog never
    // appeared.
    int shownAt = 0;

private:
    std::function<void(admin::dlgSetMonths&)> act_;
    QTimer timer_;
};

// Turns a getter of the dialog into an action that clicks its button. The getter is called only
// when the action runs, because the dialog does not exist yet when the table of cases is built.
std::function<void(admin::dlgSetMonths&)> Press(QPushButton* (admin::dlgSetMonths::*button)() const)
{
    return [button](admin::dlgSetMonths& d) { (d.*button)()->click(); };
}

// Opens the look-back dialog once per case, answers it through MonthsAnswer, and checks the stored
// months, both one-day flags, the status bar and the reload.
TEST_F(Toolbars, SearchMonthsSetsTheLookBackShowsItAndReloads)
{
    using D = admin::dlgSetMonths;
    const QString text = QStringLiteral("See preferences - Months to look back for print files set to: ");
    struct Case {
        const char* what;
        int32_t before;
        std::function<void(D&)> act;
        int32_t months;
        bool oneDay;
        int32_t oneDayOnly;
        int listedAt;
        const char* shown;  // after the text's colon and blank; null: the bar keeps its text and nothing reloads
    };
    // The list opens at the stored months when they fit and at 1 otherwise, as for 0 and 75. One
    // day and one month both store 1 and differ only in the flags. Numbers bring a blank of their
    // own, so 2 is shown as "set to:  2" with two blanks, while "Maximum" follows a single one.
    const Case cases[] = {
        {"one day back", 3, Press(&D::cmdDay), 1, true, 1, 3, " 1"},
        {"one month", 0, Press(&D::cmdOne), 1, false, 0, 1, " 1"},
        {"two months", 12, Press(&D::cmdtwo), 2, false, 0, 12, " 2"},
        {"three months", 75, Press(&D::cmdThree), 3, false, 0, 1, " 3"},
        {"all months", 2, Press(&D::cmdAll), 0, false, 0, 2, "Maximum"},
        {"sixty from the list", 2,
         [](D& d) {
             d.qcbMonths()->SetListIndex(60);
             d.cmdUseList()->click();
         },
         60, false, 0, 2, " 60"},
        {"cancel", 7, Press(&D::cmdCancel), 7, true, 0, 7, nullptr},
        {"the close box keeps the months but shows them and reloads", 4, [](D& d) { d.close(); }, 4, true, 0, 4,
         " 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        recorder.calls.clear();
        hostlink::HostLink().glngMaxMonths = c.before;
        // Starts as true so that a choice of months is seen to clear it, while cancel and the
        // close box are seen to leave it alone.
        hostlink::HostLink().gbooSearchOneDayBack = true;
        app::State().glngOneDayOnly = 0;
        // A marker text: after cancel it must still be there, which shows that the panel was not
        // written at all.
        frm->sbrMain(1)->Panel(1).SetText(QStringLiteral("before"));
        MonthsAnswer answer(c.act);
        frm->mnuOptions(18)->trigger();
        EXPECT_EQ(answer.shownAt, c.listedAt);
        EXPECT_EQ(hostlink::HostLink().glngMaxMonths, c.months);
        EXPECT_EQ(hostlink::HostLink().gbooSearchOneDayBack, c.oneDay);
        EXPECT_EQ(app::State().glngOneDayOnly, c.oneDayOnly);
        if (c.shown) {
            EXPECT_EQ(frm->sbrMain(1)->Panel(1).Text(), text + QString::fromLatin1(c.shown));
            EXPECT_EQ(recorder.calls, QStringList{"RefreshFiles extra"});
        } else {
            EXPECT_EQ(frm->sbrMain(1)->Panel(1).Text(), QStringLiteral("before"));
            EXPECT_TRUE(recorder.calls.isEmpty());
        }
    }
}

TEST_F(Toolbars, ThePrintFileFolderOpensAsOneArgumentWithoutAShell)
{
    // The blank, the semicolon and the tilde would split or change the path if a shell read it;
    // here they must arrive unchanged.
    util::Util().strUserFilesFolder = QStringLiteral("/data/User Files; rm -rf ~/SVR.1");
    QStringList started;
    bool startable = true;
    shell::SetFolderOpenerForTesting([&](const QString& program, const QStringList& arguments) {
        // Program and arguments go into one flat list, so a path split into several arguments
        // would make the list longer than the two entries expected.
        started << program << arguments;
        return startable;
    });
    frm->tbMain_ButtonClick(27);
    EXPECT_EQ(started, QStringList({"xdg-open", "/data/User Files; rm -rf ~/SVR.1/PrintFiles"}));

    // A file manager that cannot start is an error of the command.
    errortrap::ResetForTesting();
    errortrap::DavuZedi().fsDisabled = 0;
    int reports = 0;
    errortrap::SetErrorDialogHandler([&] {
        ++reports;
        return int16_t(2);
    });
    // The opener now returns false, and the command, this time started from the menu, must turn
    // that into exactly one error report.
    startable = false;
    frm->mnuOptions(16)->trigger();
    EXPECT_EQ(reports, 1);
    errortrap::SetErrorDialogHandler({});
    errortrap::ResetForTesting();
}

TEST_F(Toolbars, PicturesAreFetchedOnceByNameSizeAndLook)
{
    std::vector<ui::PictureCall> calls;
    ui::SetPictureObserverForTesting([&](const ui::PictureCall& call) { calls.push_back(call); });
    frm->InitializeIcons();
    // 2 calls for the program's own picture, 31 + 31 + 11 + 11 for the four lists, and 1 for the
    // small picture at the end make 87.
    ASSERT_EQ(calls.size(), 87u);
    EXPECT_TRUE(calls[0].about);
    EXPECT_EQ(calls[0].name, QStringLiteral("ZRVTOLQA"));
    EXPECT_EQ(calls[1].name, QStringLiteral("ZRVTOLQA"));
    EXPECT_EQ(calls[1].width, 16);
    // The four lists in order: 31 normal, 31 disabled, 11 and 11; every one 24 by 24.
    const QStringList names = {"one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten",
                               "CLOSEALLOPEN", "OPEN", "PRINT", "PUTSERVER", "UNCHECK", "CHECK", "GRIDOUTPUT",
                               "DELETE", "REFRESH", "PRINTSCREEN", "GETFILECABINET", "ADOBE", "WORD", "EXCEL",
                               "EXCELWIZ", "PROPS", "binoculrgo", "write", "student", "ADOBE", "erase"};
    QStringList expected;
    // Replacing the end of each name appends "_d", so "one" becomes "one_d". replaceInStrings
    // edits its list in place, hence the copies. The shorter lists are the first 11 names, "one"
    // to "CLOSEALLOPEN". ADOBE stands twice in the names and is expected to be fetched twice.
    expected << names << QStringList(names).replaceInStrings(QRegularExpression("$"), "_d") << names.mid(0, 11)
             << QStringList(names.mid(0, 11)).replaceInStrings(QRegularExpression("$"), "_d");
    QStringList fetched;
    // Covers calls 2 to 85, the 84 list pictures, leaving out the first two and the last, which
    // are checked on their own.
    for (size_t i = 2; i + 1 < calls.size(); ++i) {
        fetched << calls[i].name;
        EXPECT_FALSE(calls[i].about);
        EXPECT_EQ(calls[i].width, 24) << i;
        EXPECT_EQ(calls[i].height, 24) << i;
    }
    EXPECT_EQ(fetched, expected);
    EXPECT_EQ(calls.back().name, QStringLiteral("golightsmall"));
    EXPECT_EQ(calls.back().width, 16);

    // Buttons with a picture, by number; separators and the view-slot records get none.
    for (int n = 1; n <= 35; ++n) {
        // That leaves 20 of the 35 with a picture: 13 to 35 without 23, 26 and 33.
        const bool pictured = n >= 13 && n != 23 && n != 26 && n != 33;
        EXPECT_EQ(!frm->tbmainButton(n)->icon().isNull(), pictured) << n;
    }
    for (int n = 1; n <= 10; ++n)
        EXPECT_FALSE(frm->tbViewButton(n)->icon().isNull()) << n;
    EXPECT_FALSE(frm->SSTabItems()->tabIcon(0).isNull());
    for (int t = 1; t <= 4; ++t)
        EXPECT_TRUE(frm->SSTabItems()->tabIcon(t).isNull()) << t;
    EXPECT_FALSE(frm->windowIcon().isNull());

    // Once in the window's life.
    calls.clear();
    // A second call on the same window must fetch nothing. The observer is removed afterwards
    // because it writes into a local list.
    frm->InitializeIcons();
    EXPECT_TRUE(calls.empty());
    ui::SetPictureObserverForTesting({});
}

}  // namespace
