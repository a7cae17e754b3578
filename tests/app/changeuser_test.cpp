// The user-selection window: how its three lists follow each other, the selection commands,
// the activation note, closing while the main window shows, and the report-file request it
// sends: its fields against the host stand-in, and the windows working again on every road
// where no files come back.

#include "AppTestSupport.h"
#include "DemoRun.h"

#include "admin/AdminState.h"
#include "admin/ChangeUserStore.h"
#include "admin/frmChangeOwner.h"
#include "admin/frmChangeTitle.h"
#include "admin/frmChangeUser.h"
#include "app/ChangeUserLink.h"
#include "app/CloseDown.h"
#include "app/CommandSeams.h"
#include "app/frmMain.h"
#include "app/modMain.h"
#include "errortrap/DavuZedi.h"
#include "browser/Reload.h"
#include "hostlink/CSocketPVRT.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "platform/controls/PlainListBox.h"
#include "platform/controls/ZRVButtons.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Strings.h"
#include "platform/shell/MsgBox.h"
#include "util/UtilState.h"

#include <QAction>
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QCoreApplication>
#include <QEvent>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPoint>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace {

using admin::frmChangeUser;
using controls::PlainListBox;
using apptest::Code;
using apptest::IsRequest;
using apptest::PumpUntil;

// Reads the selection back in list order, not click order, with trailing blanks cut, so a server
// user stored as an 8-character slot such as "SRV1    " can be expected as "SRV1".
QStringList SelectedTexts(const PlainListBox* box)
{
    QStringList out;
    for (int i = 0; i < box->ListCount(); ++i)
        if (box->Selected(i))
            out << rt::RTrim(box->List(i));
    return out;
}

// Gives the rows untrimmed, unlike SelectedTexts, so the expectations also pin padding and inner
// blanks, as in "ANNA  (SRV1)".
QStringList Texts(const PlainListBox* box)
{
    QStringList out;
    for (int i = 0; i < box->ListCount(); ++i)
        out << box->List(i);
    return out;
}

// Trims the list side of the comparison but not the text looked for: a caller passes "SRV1", and
// "SRV1    " would not be found. The first match wins, and -1 means not listed.
int IndexOf(const PlainListBox* box, const QString& text)
{
    for (int i = 0; i < box->ListCount(); ++i)
        if (rt::RTrim(box->List(i)) == text)
            return i;
    return -1;
}

// Sends a real mouse click, so the list's own selection change and the window's click handler both
// run, as they do for a user. The window has to be shown first. A failed assertion leaves this
// helper only; the calling test goes on.
void ClickOn(PlainListBox* box, const QString& text)
{
    const int index = IndexOf(box, text);
    ASSERT_GE(index, 0) << text.toStdString();
    // visualItemRect is measured in the viewport, so a row scrolled out of view would have its
    // centre outside it and the click would miss.
    box->scrollToItem(box->item(index));
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, box->visualItemRect(box->item(index)).center());
}

// Keeps the last enable request and every splash step as "caption:percent", so a test can ask both
// how the windows were left and which steps were gone through.
class RecordingFeedback : public hostlink::FeedbackPort {
public:
    void EnableAllForms(bool enable) override { enabled = enable; }
    void SetSplash(const QString& caption, int percent) override { splash << caption + ':' + QString::number(percent); }
    bool enabled = true;
    QStringList splash;
};

// Holds the last caption put on the main window's first label, where the outcome of a report-file
// request is told.
class RecordingMain : public hostlink::MainWindowPort {
public:
    void SetLabel1(const QString& caption) override { label = caption; }
    QString label;
};

// The window as the start routine loads it, on a small set of suite users: their server
// users are listed as the users reply lists them (8-character slots), one server user has no
// suite user, and one suite user's server user is not listed. The descriptions sort apart
// from their user ids, so a pairing by position would show.
class ChangeUser : public apptest::AppTest {
protected:
    // Clears the program-wide state and hooks first, then fills the user tables, installs the
    // window's store and adds the server users. The tables must be filled before AddTVNUser is
    // called, since the suite users it lists come from them.
    void SetUp() override
    {
        AppTest::SetUp();
        admin::ResetAdminForTesting();
        admin::ResetChangeUserHooksForTesting();
        app::AppState& s = app::State();
        // The three tables are parallel and count from 1: record n is one suite user, with its
        // server user and description at the same index. The empty entry at 0 is filler.
        s.gTVNUsers = {"", "ANNA", "BERT", "CARL", "DORA", "EVE"};
        // The same server user is written with different padding on purpose. " SRV2 " must still
        // match the slot "SRV2    ", or EVE would drop out of the lists, while SRV9 matches no
        // slot and so leaves DORA out.
        s.gTVNServerUsers = {"", "SRV1    ", "SRV1", "SRV2", "SRV9", " SRV2 "};
        s.gTVNUserDescs = {"", "Wanda A", "Anne B", "CARL", "Dora D", "Carla E"};
        app::InstallChangeUser();
        // The cast is to a reference, so a store of another type throws here rather than giving a
        // null window later.
        w_ = dynamic_cast<admin::ChangeUserStore&>(hostlink::UserStore()).Window();
        hostlink::UserStorePort& store = hostlink::UserStore();
        // Each slot goes into the server user list first and is then handed to AddTVNUser, which
        // lists the suite users belonging to it. The tests that add more server users keep the
        // same order.
        for (const QByteArray slot : {"SRV1    ", "SRV2    ", "SRV3    "}) {
            store.lstServerUser().AddItem(rt::FromCp1252(slot));
            store.AddTVNUser(slot);
        }
    }
    // The admin state and the hooks are shared by the whole test program, so they are reset after
    // a test as well as before it; a hook left behind could refer to locals of a finished test.
    void TearDown() override
    {
        admin::ResetAdminForTesting();
        admin::ResetChangeUserHooksForTesting();
        AppTest::TearDown();
    }
    frmChangeUser* w_ = nullptr;
};

TEST_F(ChangeUser, ListsPairSuiteUsersByRecord)
{
    ASSERT_NE(w_, nullptr);
    EXPECT_TRUE(w_->IsLoaded());
    EXPECT_FALSE(w_->isVisible());
    EXPECT_EQ(w_->Caption(), QStringLiteral("Select User"));
    // Texts as stored, sorted ignoring case; DORA's server user is not listed.
    EXPECT_EQ(Texts(w_->lstTVNUser()), (QStringList{"ANNA", "BERT", "CARL", "EVE"}));
    EXPECT_EQ(Texts(w_->lstTVNUserDesc()), (QStringList{"Anne B", "CARL", "Carla E", "Wanda A"}));
    for (int i = 0; i < w_->lstTVNUserDesc()->ListCount(); ++i) {
        // The item data is the record number in the tables, which is what ties a sorted row back
        // to its suite user. Row 0 shows "Anne B", which is record 2, so its position in the list
        // says nothing about its record.
        const int record = w_->lstTVNUserDesc()->ItemData(i);
        EXPECT_EQ(w_->lstTVNUserDesc()->List(i), rt::FromCp1252(app::State().gTVNUserDescs[size_t(record)]));
    }
}

// Each case starts from an empty selection, plays its clicks in order and then compares all three
// lists, so a list that should have stayed as it was is checked too.
TEST_F(ChangeUser, ClicksBringTheOtherListsAlong)
{
    struct Click {
        int list;  // 0 server users, 1 suite users, 2 descriptions
        const char* text;
    };
    struct Case {
        const char* name;
        std::vector<Click> clicks;
        // Expected in list order with trailing blanks cut, as SelectedTexts returns them, whatever
        // the order of the clicks.
        QStringList servers, users, descs;
    };
    // The last case, traced: SRV2 brings CARL and EVE; BERT adds SRV1 and with it ANNA and BERT;
    // "Wanda A" is ANNA's description and selected by now, so clicking it takes SRV1 and its users
    // away again and leaves those of SRV2.
    const Case cases[] = {
        {"a server user brings its suite users", {{0, "SRV1"}}, {"SRV1"}, {"ANNA", "BERT"}, {"Anne B", "Wanda A"}},
        {"deselecting it takes them away", {{0, "SRV1"}, {0, "SRV1"}}, {}, {}, {}},
        {"two server users, the trimmed one included",
         {{0, "SRV1"}, {0, "SRV2"}},
         {"SRV1", "SRV2"},
         {"ANNA", "BERT", "CARL", "EVE"},
         {"Anne B", "CARL", "Carla E", "Wanda A"}},
        {"a server user without suite users", {{0, "SRV3"}}, {"SRV3"}, {}, {}},
        {"a suite user brings its server user and its fellows",
         {{1, "ANNA"}},
         {"SRV1"},
         {"ANNA", "BERT"},
         {"Anne B", "Wanda A"}},
        {"a suite user clicked again takes them all away", {{1, "ANNA"}, {1, "ANNA"}}, {}, {}, {}},
        {"a description acts as its suite user", {{2, "Carla E"}}, {"SRV2"}, {"CARL", "EVE"}, {"CARL", "Carla E"}},
        {"other server users keep their own", {{0, "SRV2"}, {1, "BERT"}}, {"SRV1", "SRV2"},
         {"ANNA", "BERT", "CARL", "EVE"}, {"Anne B", "CARL", "Carla E", "Wanda A"}},
        {"deselecting one of two keeps the other's", {{0, "SRV2"}, {1, "BERT"}, {2, "Wanda A"}}, {"SRV2"},
         {"CARL", "EVE"}, {"CARL", "Carla E"}},
    };
    // The clicks are aimed at row positions on screen, so the window has to be up before the first
    // case.
    w_->Show(false);
    // The order has to match the numbers in Click::list: 0 server users, 1 suite users, 2
    // descriptions.
    PlainListBox* lists[] = {w_->lstServerUser(), w_->lstTVNUser(), w_->lstTVNUserDesc()};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A click toggles its row, so a selection left from the case before would turn selecting
        // into deselecting.
        w_->SelectNone();
        for (const Click& click : c.clicks)
            ClickOn(lists[click.list], QString::fromLatin1(click.text));
        EXPECT_EQ(SelectedTexts(w_->lstServerUser()), c.servers);
        EXPECT_EQ(SelectedTexts(w_->lstTVNUser()), c.users);
        EXPECT_EQ(SelectedTexts(w_->lstTVNUserDesc()), c.descs);
        // The flag must be down again after every case. Left up, it would stop the lists from
        // following the next change, as CodeChangesFollowUnlessTheFlagIsSet shows.
        EXPECT_FALSE(admin::Admin().gbooUserListUpdating);
        EXPECT_TRUE(w_->isEnabled());
    }
}

TEST_F(ChangeUser, CodeChangesFollowUnlessTheFlagIsSet)
{
    // Rows count from 1 through this port but from 0 on the list box itself: SetSelected(1) here
    // and SetSelected(0) on lstServerUser both mean SRV1.
    hostlink::ListPort& servers = hostlink::UserStore().lstServerUser();
    // Without the flag a change by code runs the click handler, as the browser's removal does.
    servers.SetSelected(1, true);
    EXPECT_EQ(SelectedTexts(w_->lstTVNUser()), (QStringList{"ANNA", "BERT"}));
    // With the flag up the click handler stands back, so SRV1 is deselected while ANNA and BERT
    // stay selected. Code that changes several rows itself relies on this to keep the lists from
    // following each step.
    admin::Admin().gbooUserListUpdating = true;
    servers.SetSelected(1, false);
    EXPECT_EQ(SelectedTexts(w_->lstTVNUser()), (QStringList{"ANNA", "BERT"}));
    admin::Admin().gbooUserListUpdating = false;
    // ANNA and BERT are still selected from the step before, so the empty result below comes from
    // this call.
    hostlink::UserStore().ResetTVNListSelection();
    EXPECT_TRUE(SelectedTexts(w_->lstTVNUser()).isEmpty());
}

TEST_F(ChangeUser, SelectionCommands)
{
    enum Command { All, None, Me };
    struct Case {
        const char* name;
        const char* own;
        Command command;
        QStringList servers;
    };
    // The own name is compared as an 8-character slot: "SRV2" and "SRV3      " both meet their
    // padded entries, and "SRV1    X" is cut before the X and so finds SRV1. Letter case is not
    // evened out, so "srv1" selects nothing.
    const std::vector<Case> cases = {
        {"all", "OWNUSER", All, {"SRV1", "SRV2", "SRV3"}},
        {"none", "OWNUSER", None, {}},
        {"me: a trimmed name finds the slot", "SRV2", Me, {"SRV2"}},
        {"me: a padded name too", "SRV3      ", Me, {"SRV3"}},
        {"me: only the first eight characters count", "SRV1    X", Me, {"SRV1"}},
        {"me: case matters", "srv1", Me, {}},
        {"me: not listed", "NOBODY", Me, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from a full selection makes each command prove that it removes rows as well.
        // For a name that is not listed, the expected result is an empty list and not the old
        // selection.
        w_->Selectall();
        // SelectME takes the own user's name from this session value, so setting it is enough to
        // play another signed-on user.
        session_.values[QStringLiteral("strServerUserName")] = QString::fromLatin1(c.own);
        if (c.command == All)
            w_->Selectall();
        else if (c.command == None)
            w_->SelectNone();
        else
            w_->SelectME();
        EXPECT_EQ(SelectedTexts(w_->lstServerUser()), c.servers);
    }
}

// The five tool buttons show the pictures the window asks for by their resource names.
TEST_F(ChangeUser, EveryToolButtonShowsItsPicture)
{
    const QList<QAction*> buttons = w_->tbrUser()->actions();
    // The count is checked first, because an empty toolbar would pass the loop without a single
    // check.
    ASSERT_EQ(buttons.size(), 5);
    for (const QAction* button : buttons)
        EXPECT_FALSE(button->icon().isNull()) << button->toolTip().toStdString();
}

TEST_F(ChangeUser, MenuKeysAndButtons)
{
    w_->Show(false);
    w_->activateWindow();
    // The menu shortcuts fire only in the active window, so the key clicks wait until the window
    // system has really activated it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w_));
    QTest::keyClick(w_->lstServerUser(), Qt::Key_F2, Qt::ControlModifier);
    EXPECT_EQ(SelectedTexts(w_->lstServerUser()), (QStringList{"SRV1", "SRV2", "SRV3"}));
    QTest::keyClick(w_->lstServerUser(), Qt::Key_F3, Qt::ControlModifier);
    EXPECT_TRUE(SelectedTexts(w_->lstServerUser()).isEmpty());
    // Buttons are told apart by number: 2 selects all, 3 selects none, and 5 closes, as a later
    // test uses it. Number 9 lies beyond the five buttons and must change nothing.
    w_->tbrUser_ButtonClick(2);
    EXPECT_EQ(SelectedTexts(w_->lstTVNUser()), (QStringList{"ANNA", "BERT", "CARL", "EVE"}));
    w_->tbrUser_ButtonClick(3);
    EXPECT_TRUE(SelectedTexts(w_->lstTVNUser()).isEmpty());
    w_->tbrUser_ButtonClick(9);
    EXPECT_TRUE(w_->isVisible());
    // F12 only hides: the lists are the program's store.
    QTest::keyClick(w_->lstServerUser(), Qt::Key_F12);
    EXPECT_FALSE(w_->isVisible());
    EXPECT_TRUE(w_->IsLoaded());
}

TEST_F(ChangeUser, NoteShowsTheSearchSetting)
{
    struct Case {
        int32_t months;
        bool oneDay;
        const char* line;
    };
    // The one-day setting goes before the month count: with 3 months and one day set, the note
    // speaks of today's files alone. A count of 0 means no limit and not a search of no months.
    const Case cases[] = {
        {0, false, "Show all files."},
        {1, false, "Search 1 Months Back."},
        {36, false, "Search 36 Months Back."},
        {3, true, "Search - Only search for todays files (Fastest)."},
    };
    for (const Case& c : cases) {
        hostlink::HostLink().glngMaxMonths = c.months;
        hostlink::HostLink().gbooSearchOneDayBack = c.oneDay;
        // The settings are stored before the window comes up and the window is hidden after each
        // case, so that every showing has to write the note anew from the current settings.
        w_->Show(false);
        const QString text = w_->lblInfo()->text();
        EXPECT_TRUE(text.contains(QStringLiteral("Current Setting: \r\n") + QString::fromLatin1(c.line) +
                                  QStringLiteral("\r\n\r\nNote:\r\n")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("is choosen, the program will automatically select the cooresponding")));
        EXPECT_TRUE(text.endsWith(QStringLiteral("may be linked to a single Server User")));
        w_->Hide();
    }
}

TEST_F(ChangeUser, ClosingHidesWhileTheMainWindowShows)
{
    // The main window has to be showing for this road: that is what turns closing the user window
    // into hiding it.
    hostlink::MainWindow().Show();
    w_->lstServerUser()->SetSelected(0, true);
    w_->Show(false);
    // Closing through the toolbar must keep the selection as well as the window, because other
    // parts of the program read the lists while it is hidden.
    w_->tbrUser_ButtonClick(5);
    EXPECT_TRUE(w_->IsLoaded());
    EXPECT_FALSE(w_->isVisible());
    EXPECT_EQ(SelectedTexts(w_->lstServerUser()), QStringList{"SRV1"});
    // Once the program is closing the window goes, and the store keeps working without it.
    util::Util().gbooClosing = true;
    EXPECT_TRUE(w_->Unload(controls::FormCode));
    // The window is destroyed through a deferred delete, which has to run before the store is
    // asked again. From here on w_ must not be used.
    testsupport::SettleDeferredDeletes();
    // Three server users were added in SetUp, so a count of 0 shows that the store answers without
    // its window. The AddTVNUser call after it has no expectation: it just has to return when
    // there is no list to fill.
    EXPECT_EQ(hostlink::UserStore().lstServerUser().ListCount(), 0);
    hostlink::UserStore().AddTVNUser("SRV1");
}

TEST_F(ChangeUser, ARequestThatCannotGoLeavesTheWindowsWorking)
{
    // A link that never connected refuses to send.
    auto feedback = std::make_unique<RecordingFeedback>();
    // Ownership moves to the port on the next line; the plain pointer is kept to read the record
    // and is good for as long as this object stays installed.
    RecordingFeedback* fb = feedback.get();
    hostlink::InstallFeedback(std::move(feedback));
    auto main = std::make_unique<RecordingMain>();
    RecordingMain* mw = main.get();
    hostlink::InstallMainWindow(std::move(main));
    // Freshly made and not connected, so the send is refused at once and GetUsers has to clean up
    // by itself, with no answer to wait for.
    hostlink::InstallSocketPVRT(std::make_unique<hostlink::CSocketPVRT>());
    w_->Show(false);
    w_->GetUsers();
    // Holds the value of the last enable call. GetUsers must not leave with the windows disabled,
    // since no answer will come to enable them.
    EXPECT_TRUE(fb->enabled);
    EXPECT_EQ(mw->label, QStringLiteral("No print files or error retrieving print files"));
    EXPECT_FALSE(w_->WaitingForFiles());
    EXPECT_FALSE(w_->isVisible());
    // The splash step shows that the request was really begun; without it the expectations above
    // could also be met by a command that did nothing.
    EXPECT_TRUE(fb->splash.contains(QStringLiteral("Skarnel - Request users...:38")));
    // Takes the unconnected link out again, so nothing after this test tries to send through it.
    hostlink::InstallSocketPVRT(nullptr);
}

// The menu commands and the toolbar trace their clicks, and the command each runs, on entry
// and exit.
TEST_F(ChangeUser, MenuCommandsTraceTheirClicks)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The trace settings are program-wide. They are reset here and again at the end, so the plain
    // log in the temporary folder is not written to once that folder is gone.
    errortrap::ResetForTesting();
    errortrap::State& trace = testsupport::TraceToPlainLog(folder.filePath(QStringLiteral("trace.log")));
    struct Case {
        const char* action;
        QStringList procedures;
    };
    // Each case names the click handler first and then the command it runs, so the log must show
    // both procedures entered and left.
    const std::vector<Case> cases{
        {"mnuSelectAll", {"frmChangeUser : Sub mnuSelectAll_Click : ()", "frmChangeUser : Sub Selectall : ()"}},
        {"mnuSelectNone", {"frmChangeUser : Sub mnuSelectNone_Click : ()", "frmChangeUser : Sub SelectNone : ()"}},
        {"mnuGet", {"frmChangeUser : Sub mnuGet_Click : ()", "frmChangeUser : Sub GetUsers : ()"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        // The log is removed before each command, so the lines read back belong to that command
        // alone.
        QFile::remove(trace.fsPlainLogFile);
        // Looks the action up by its object name, which is the name of the menu item, and triggers
        // it, so the connection from the menu to its handler is tested along with the trace.
        QAction* action = w_->findChild<QAction*>(QString::fromLatin1(c.action));
        ASSERT_TRUE(action);
        action->trigger();
        testsupport::ExpectEnteredAndLeft(testsupport::ReadTraceLog(trace.fsPlainLogFile), c.procedures);
    }
    // A toolbar button is an object: its type in angle brackets.
    QFile::remove(trace.fsPlainLogFile);
    w_->tbrUser_ButtonClick(2);
    testsupport::ExpectEnteredAndLeft(testsupport::ReadTraceLog(trace.fsPlainLogFile),
                                      {QStringLiteral("frmChangeUser : Sub tbrUser_ButtonClick : (Button=<MSComctlLib.Button>)"),
                                       QStringLiteral("frmChangeUser : Sub Selectall : ()")});
    errortrap::ResetForTesting();
}

// An error in a step of Get User(s) Files, run from its menu item, opens the error window;
// retry runs the step again, next goes on with the request, leave ends the command there
// (the window stays), end ends the program.
TEST_F(ChangeUser, AnErrorInGetUsersOpensTheErrorWindowAndItsAnswerDecides)
{
    struct Case {
        const char* what;
        int16_t answer;
        int clears;  // times the tree was cleared
        bool hidden;
        bool ended;
    };
    // The ClearTree hook fails on its first call only. Retry therefore calls it twice and then
    // hides the window like a normal run; next skips the failed step, so it is called once and the
    // window still hides. Leave and end both stop there, with the window still showing.
    const Case cases[] = {
        {"retry", errortrap::ACTION_RETRY, 2, true, false},
        {"next", errortrap::ACTION_NEXT, 1, true, false},
        {"leave", errortrap::ACTION_NONE, 1, false, false},
        {"end", errortrap::ACTION_END, 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        errortrap::ResetForTesting();
        int dialogs = 0;
        errortrap::SetErrorDialogHandler([&] {
            ++dialogs;
            return c.answer;
        });
        int clears = 0;
        // The first call in each case raises run-time error 5 and later calls succeed, so a retry
        // can get through. The counter is local to the case, which gives each case its own first
        // call.
        admin::ChangeUserHooks().ClearTree = [&] {
            if (++clears == 1)
                rt::Raise(5);
        };
        w_->Show(false);
        bool ended = false;
        try {
            w_->mnuGet_Click();
        } catch (const testsupport::ProcessEnded& e) {
            ended = true;
            EXPECT_EQ(e.status, 1);
        }
        EXPECT_EQ(dialogs, 1);
        EXPECT_EQ(clears, c.clears);
        EXPECT_EQ(ended, c.ended);
        EXPECT_EQ(!w_->isVisible(), c.hidden);
        // The error is recorded under GetUsers and not under the menu handler that called it, so
        // retry and next act on the failed step and not on the whole command.
        EXPECT_TRUE(errortrap::DavuZedi().fsLastError.Procedure.startsWith(QStringLiteral("Sub GetUsers")));
        EXPECT_TRUE(w_->IsLoaded());
        w_->Hide();
    }
    // The handler refers to variables of the last loop round, so it must be taken out before an
    // error could call it again.
    errortrap::SetErrorDialogHandler({});
    errortrap::ResetForTesting();
}

// ---- against the demo district, the program running in this process

using apptest::kChainMs;

// Runs the whole program in this process against a host process, so events have to be pumped while
// waiting, and what was sent is read from the host's log and not from the program's own state.
class ChangeUserOnHost : public apptest::DemoRunTest {
protected:
    void SetUp() override
    {
        DemoRunTest::SetUp();
        admin::ResetAdminForTesting();
    }
    void TearDown() override
    {
        // The program is closed down first, while the state and hooks it uses are still in place;
        // they are reset after that.
        CloseDownProgram();
        admin::ResetAdminForTesting();
        admin::ResetChangeUserHooksForTesting();
        AppTest::TearDown();
    }

    // Starts the host, with faults as a JSON list if given, and then the program. It returns null
    // when either fails, and window_ may be null too, so callers check both before going on.
    app::frmMain* Start(const QByteArray& faults = {})
    {
        testsupport::HostdProcess::Options options;
        options.faults = faults;
        if (!StartDistrict(options)) {
            ADD_FAILURE() << district_->Error().toStdString();
            return nullptr;
        }
        // Waiting until the start has settled puts the start-up's own report-file request into the
        // log first. Tests that count requests afterwards depend on that.
        app::frmMain* main = StartProgram(Until::Settled);
        if (!main)
            return nullptr;
        auto* store = dynamic_cast<admin::ChangeUserStore*>(&hostlink::UserStore());
        window_ = store ? store->Window() : nullptr;
        return main;
    }
    // The report-file requests the host has logged.
    std::vector<QJsonObject> FileRequests()
    {
        // The log only grows, so a position stays valid: a test that notes the size as `before`
        // finds its own request at index `before` once WaitForFileRequests(before + 1) holds.
        std::vector<QJsonObject> out;
        for (const QJsonObject& line : district_->Host().Log())
            if (IsRequest(line) && Code(line).startsWith(QStringLiteral("04/00/")))
                out.push_back(line.value("fields").toObject());
        return out;
    }
    bool WaitForFileRequests(size_t count)
    {
        // Pumps events while it waits, as the program under test sends from this same thread. More
        // requests than asked for also count as success.
        return PumpUntil([&] { return FileRequests().size() >= count; }, kChainMs);
    }

    // The window's request meets the fault `act`; the windows must work again afterwards.
    void NoFilesRoad(const char* act)
    {
        // The start-up's own report-file request is the first; the window's is the second.
        const QByteArray faults =
            QByteArray(R"([{"cmd": "04", "option": "00", "occurrence": 2, "act": ")") + act + R"("}])";
        app::frmMain* main = Start(faults);
        ASSERT_NE(main, nullptr);
        ASSERT_NE(window_, nullptr);
        // The fault is set for the second request, so exactly one may have gone out by now; with
        // another count it would hit the wrong request.
        ASSERT_EQ(FileRequests().size(), 1u);
        {
            // The wait for an answer runs on the program's clock, so a test clock can end it
            // without ten real minutes. The block puts the real clock back before the final
            // checks.
            rt::ScopedTestClock clock;
            window_->Selectall();
            window_->GetUsers();
            // The request must have reached the host before the clock moves, so that the time
            // running out is the wait for the answer and not something before it.
            ASSERT_TRUE(WaitForFileRequests(2));
            // The wait is the session's connection wait time, well below ten minutes.
            clock->Advance(10 * 60 * 1000);
            EXPECT_TRUE(PumpUntil([&] { return main->isEnabled() && !window_->WaitingForFiles(); }, 20000));
        }
        // Goes through every loaded form and not just the two in play, as the request disables
        // windows throughout the program.
        for (controls::Form* form : controls::LoadedForms())
            EXPECT_TRUE(form->isEnabled()) << form->objectName().toStdString();
        EXPECT_EQ(main->Label1()->text(), QStringLiteral("No print files or error retrieving print files"));
    }

    frmChangeUser* window_ = nullptr;
};

TEST_F(ChangeUserOnHost, SelectAllAsksForEveryListedUserInSortedSlots)
{
    app::frmMain* main = Start();
    ASSERT_NE(main, nullptr);
    ASSERT_NE(window_, nullptr);
    // The demo loads the own user only; two more as the users reply would add them.
    for (const char* name : {"bravo   ", "ALPHA   "}) {
        hostlink::UserStore().lstServerUser().AddItem(QString::fromLatin1(name));
        hostlink::UserStore().AddTVNUser(name);
    }
    ASSERT_EQ(window_->lstServerUser()->ListCount(), 3);
    const size_t before = FileRequests().size();

    window_->Selectall();
    window_->GetUsers();
    ASSERT_TRUE(WaitForFileRequests(before + 1));
    const QJsonObject request = FileRequests()[before];

    QStringList expected;
    // Each name takes exactly 8 characters in the message, padded or cut, with nothing between
    // them, so three users make 24 characters.
    for (int i = 0; i < window_->lstServerUser()->ListCount(); ++i)
        expected << window_->lstServerUser()->List(i).leftJustified(8, ' ', true);
    // Sorted ignoring case: a plain comparison would put every name in capitals before "bravo".
    std::sort(expected.begin(), expected.end(), [](const QString& a, const QString& b) { return a.toLower() < b.toLower(); });
    EXPECT_EQ(request.value("Message").toString(), expected.join(QString()));
    const hostlink::HostLinkState& g = hostlink::HostLink();
    EXPECT_EQ(request.value("Task_App").toString(), QStringLiteral("VOSK"));
    EXPECT_EQ(request.value("Encrypt").toString(), QStringLiteral("N"));
    // The look-back date is spread over the parameters out of order: year in ParamD, month in
    // ParamB, day in ParamC.
    EXPECT_EQ(request.value("ParamD").toString().toLatin1(), g.gstrLookBackYear);
    EXPECT_EQ(request.value("ParamB").toString().toLatin1(), g.gstrLookBackMonth);
    EXPECT_EQ(request.value("ParamC").toString().toLatin1(), g.gstrLookBackDay);
    EXPECT_TRUE(request.value("ParamA").toString().trimmed().isEmpty());

    // The answer brings the windows back.
    EXPECT_TRUE(PumpUntil([&] { return main->isEnabled() && !window_->WaitingForFiles(); }, kChainMs));
}

TEST_F(ChangeUserOnHost, NothingChosenAsksForTheSeenPartOfTheRememberedList)
{
    app::frmMain* main = Start();
    ASSERT_NE(main, nullptr);
    ASSERT_NE(window_, nullptr);
    const QByteArray own = rt::ToCp1252(window_->lstServerUser()->List(0)).leftJustified(8, ' ', true);
    // Rights that name no other host user.
    app::State().booServerUserAccessRead = true;
    app::State().booAllServerUsers = false;
    hostlink::HostLink().gServerUserAccessEntries.assign(1, QByteArray());
    // A remembered list that somebody widened by hand: the unknown user goes nowhere.
    hostlink::HostLink().gstrUserList = own + "ZZINTRUD";
    const size_t before = FileRequests().size();
    // With nothing selected, GetUsers falls back on the remembered list, which is the road this
    // test is about.
    window_->SelectNone();
    window_->GetUsers();
    ASSERT_TRUE(WaitForFileRequests(before + 1));
    const QString message = FileRequests()[before].value("Message").toString();
    EXPECT_EQ(message.toLatin1(), own) << message.toStdString();
    EXPECT_TRUE(PumpUntil([&] { return main->isEnabled(); }, kChainMs));
}

TEST_F(ChangeUserOnHost, MainWindowCommandsOpenAndUseTheWindow)
{
    app::frmMain* main = Start();
    ASSERT_NE(main, nullptr);
    ASSERT_NE(window_, nullptr);
    const QByteArray own = rt::ToCp1252(window_->lstServerUser()->List(0)).leftJustified(8, ' ', true);
    hostlink::UserStore().lstServerUser().AddItem(QStringLiteral("bravo   "));

    // "Select User(s)" shows it modally; its Cancel ends that and keeps it loaded.
    bool shownModal = false;
    // ShowChangeUser does not return until the window closes, so the check and the Cancel are
    // queued beforehand and run inside its event loop. Without them the test would hang there.
    QTimer::singleShot(0, window_, [&] {
        shownModal = window_->isVisible() && window_->isModal();
        window_->mnuCancel_Click();
    });
    app::Seams().ShowChangeUser();
    EXPECT_TRUE(shownModal);
    EXPECT_FALSE(window_->isVisible());
    EXPECT_TRUE(window_->IsLoaded());

    // "Clear Selection" on the report files: the own user alone, the window still loaded.
    window_->Selectall();
    // All users are selected at this point, so a message holding the own user alone shows that
    // ClearSelection replaced the selection and did not just ask again.
    const size_t before = FileRequests().size();
    // ClearSelection acts on the tab in front, and tab 0 is the one with the report files.
    main->SSTabItems()->setCurrentIndex(0);
    main->ClearSelection();
    ASSERT_TRUE(WaitForFileRequests(before + 1));
    EXPECT_EQ(FileRequests()[before].value("Message").toString().toLatin1(), own);
    EXPECT_TRUE(window_->IsLoaded());
    EXPECT_FALSE(window_->isVisible());
    EXPECT_TRUE(PumpUntil([&] { return main->isEnabled(); }, kChainMs));
}

TEST_F(ChangeUserOnHost, NoFilesAnswerLeavesEveryWindowEnabled) { NoFilesRoad("status"); }

// Here nothing comes back at all, so only the wait running out can free the windows; with the
// "status" fault above the host does answer, but not with files.
TEST_F(ChangeUserOnHost, NoAnswerLeavesEveryWindowEnabled) { NoFilesRoad("no_reply"); }

// ---- the title dialog

TEST(ChangeTitle, OpensOnlyOnADataRowWithTheRight)
{
    controls::ZRVDataGrid grid;
    // The dialog finds its grid and its right through these hooks. They refer to locals of this
    // test, which is why they are reset before it ends.
    admin::ReportDialogHooks().ReportGrid = [&] { return &grid; };
    bool allowed = true;
    admin::ReportDialogHooks().TitleAllowed = [&] { return allowed; };
    EXPECT_FALSE(admin::frmChangeTitle::Open()) << "a grid without rows";
    grid.SetupGrid(12, 0);
    EXPECT_FALSE(admin::frmChangeTitle::Open()) << "a grid with its header row only";
    grid.SetupGrid(12, 2);
    // Puts the current cell on a data row, so that the missing right is the one reason left for
    // the dialog not to open.
    grid.SetCurrentCell(1, 7);
    allowed = false;
    EXPECT_FALSE(admin::frmChangeTitle::Open()) << "no right";
    EXPECT_EQ(controls::FindLoadedForm(QStringLiteral("frmChangeTitle")), nullptr);
    admin::ResetReportDialogHooksForTesting();
}

using ChangeTitleOnHost = ChangeUserOnHost;

// The host's log holds each byte of a field as one character of the same value, so toLatin1 gives
// the sent bytes back unchanged. A dash sent as the single Windows-1252 byte 0x96 can then be
// compared directly.
QByteArray Bytes(const QJsonObject& fields, const char* name) { return fields.value(name).toString().toLatin1(); }

TEST_F(ChangeTitleOnHost, TheTitleGoesAsBytesCutAndPaddedAndTheHostKeepsIt)
{
    app::frmMain* main = Start();
    ASSERT_NE(main, nullptr);
    controls::ZRVDataGrid* grid = main->qdegItems(0);
    ASSERT_GE(grid->RowTotal(), 3);
    struct Case {
        int row;
        QString typed;
    };
    const std::vector<Case> cases = {
        {1, QStringLiteral("R\u00e9sum\u00e9 \u2013 \u00dcbersicht of every school, longer than thirty")},
        {2, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        grid->SetCurrentCell(c.row, 7);
        const QByteArray number = grid->CellValue(c.row, 7);
        // Converted first and cut afterwards, because the limit of 30 counts bytes on the host's
        // side. Windows-1252 uses one byte per character, so no character is split.
        const QByteArray title = rt::ToCp1252(c.typed).left(30).leftJustified(30, ' ');
        // The log is searched from this position on, so the second case does not take the first
        // case's answer for its own.
        const size_t mark = district_->Host().Log().size();
        // The dialog is modal, so its use is queued before it is opened and runs in its event
        // loop. Button 1 accepts the title and closes it.
        QTimer::singleShot(0, main, [&] {
            auto* dialog = qobject_cast<admin::frmChangeTitle*>(controls::FindLoadedForm(QStringLiteral("frmChangeTitle")));
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->Caption(), QStringLiteral("Change Report Title - File #O") + QString::fromLatin1(number));
            dialog->txtTitle()->setText(c.typed);
            dialog->qcbOption_Click(1);
        });
        app::Seams().ShowChangeTitle();
        EXPECT_EQ(controls::FindLoadedForm(QStringLiteral("frmChangeTitle")), nullptr);
        // The grid gets the whole text, the records the 30 bytes.
        EXPECT_EQ(grid->CellText(c.row, 11), c.typed);
        bool found = false;
        // The record list counts from 1; entry 0 is filler. File numbers are padded in the
        // records, so they are trimmed before they are compared with the grid cell.
        for (size_t i = 1; i < hostlink::HostLink().gShownPrintFiles.size(); ++i)
            if (rt::RTrim(hostlink::HostLink().gShownPrintFiles[i].FileNum()) == number) {
                EXPECT_EQ(hostlink::HostLink().gShownPrintFiles[i].ReportTitle(), title);
                found = true;
            }
        EXPECT_TRUE(found);

        QJsonObject request;
        bool answered = false;
        // Waits for the host's answer, 05/06/03, and not just for the request, 05/06/01. Since the
        // answer comes after its request in the log, `request` is filled by the time this returns.
        ASSERT_TRUE(PumpUntil(
            [&] {
                const std::vector<QJsonObject> log = district_->Host().Log();
                for (size_t i = mark; i < log.size(); ++i) {
                    if (IsRequest(log[i]) && Code(log[i]) == QStringLiteral("05/06/01"))
                        request = log[i].value("fields").toObject();
                    if (!IsRequest(log[i]) && Code(log[i]) == QStringLiteral("05/06/03"))
                        answered = true;
                }
                return answered;
            },
            kChainMs));
        // The file number is filled with zeros to six digits, so 42 would go as "000042", and the
        // title's 30 bytes follow, which makes 36 bytes in all.
        EXPECT_EQ(Bytes(request, "Message"), QByteArray("000000" + number).right(6) + title);
        EXPECT_TRUE(Bytes(request, "Encrypt").trimmed().isEmpty());
        EXPECT_TRUE(Bytes(request, "ParamD").trimmed().isEmpty());
    }

    // The host kept them: a reload brings them back.
    const size_t before = FileRequests().size();
    app::Seams().RefreshFiles(true);
    ASSERT_TRUE(WaitForFileRequests(before + 1));
    // The request reaching the host does not mean the list is filled. The records may be read only
    // when the reload has ended and the main window is enabled again.
    ASSERT_TRUE(PumpUntil([&] { return !browser::ReloadRunning() && main->isEnabled(); }, kChainMs));
    int kept = 0;
    for (size_t i = 1; i < hostlink::HostLink().gPrintFiles.size(); ++i) {
        const QByteArray title = hostlink::HostLink().gPrintFiles[i].ReportTitle();
        // No padding is needed on the expected side, as this title fills all 30 bytes. Exactly one
        // record may carry it, so a title written to a second file would show.
        if (title == rt::ToCp1252(cases[0].typed).left(30))
            ++kept;
    }
    EXPECT_EQ(kept, 1);
}

TEST_F(ChangeTitleOnHost, WithoutTheRightNothingOpensOrGoes)
{
    app::frmMain* main = Start();
    ASSERT_NE(main, nullptr);
    // Taken away after the start, so the right has to be looked up when the command runs and not
    // once at start-up.
    app::State().gstrChangeTitleOption = QStringLiteral("N");
    main->qdegItems(0)->SetCurrentCell(1, 7);
    const size_t mark = district_->Host().Log().size();
    app::Seams().ShowChangeTitle();
    EXPECT_EQ(controls::FindLoadedForm(QStringLiteral("frmChangeTitle")), nullptr);
    // The condition is never met, so this just runs events for 200 ms and gives a wrongly sent
    // request time to show up in the host's log.
    PumpUntil([] { return false; }, 200);
    const std::vector<QJsonObject> log = district_->Host().Log();
    for (size_t i = mark; i < log.size(); ++i)
        EXPECT_NE(Code(log[i]), QStringLiteral("05/06/01"));
}

// ---- the owner dialog

TEST(ChangeOwnerFiles, CollectedAsMarked)
{
    struct Case {
        const char* name;
        std::vector<int> marked;          // rows marked "Y"
        std::vector<std::pair<int, const char*>> otherMarks;
        int current;
        int count;
        QByteArray files;
    };
    // 450 marked rows go past the limit of 400 files for one change; the rows beyond it are to be
    // left out and the count must say 400.
    std::vector<int> many;
    for (int row = 1; row <= 450; ++row)
        many.push_back(row);
    QByteArray first400;
    for (int row = 1; row <= 400; ++row)
        first400 += QByteArray::number(row).rightJustified(6, '0');
    // Marks decide when there are any, and the current row counts only when there are none.
    // Marking row 4 before row 2 still gives "000002000004", as the rows are gone through from the
    // top. "y" and "Y " are not taken for "Y".
    const std::vector<Case> cases = {
        {"none marked: the current row", {}, {}, 3, 1, "000003"},
        {"marked rows in grid order", {4, 2}, {}, 3, 2, "000002000004"},
        {"only exactly Y", {5}, {{2, "y"}, {3, "Y "}, {4, "N"}}, 1, 1, "000005"},
        {"no more than 400", many, {}, 1, 400, first400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controls::ZRVDataGrid grid;
        grid.SetupGrid(12, 450);
        for (int row = 1; row <= 450; ++row) {
            // Shorter numbers: they must not shift the ones after them.
            grid.SetCellValue(row, 7, QByteArray::number(row));
            grid.SetCellValue(row, 3, "N");
        }
        for (int row : c.marked)
            grid.SetCellValue(row, 3, "Y");
        for (const auto& [row, mark] : c.otherMarks)
            grid.SetCellValue(row, 3, mark);
        grid.SetCurrentCell(c.current, 7);
        // Starts at a value no result can have, so a call that leaves the count unset fails.
        int count = -1;
        EXPECT_EQ(admin::frmChangeOwner::CollectFiles(grid, count), c.files);
        EXPECT_EQ(count, c.count);
    }
}

// Gives the owner dialog its user tables, grid and right through hooks, with no host behind it.
// Message boxes are recorded and answered No unless a test puts in another handler.
class ChangeOwner : public apptest::AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        app::AppState& s = app::State();
        s.gTVNUsers = {"", "ANNA", "BERT", "ANNA", "CARL", "DORA"};
        s.gTVNServerUsers = {"", "SRV1", "SRV1", "SRV2", "SRV2", "SRV3"};
        s.gTVNUserDescs = {"", "Wanda A", "Anne B", "  ", "Carl C", "Dora D"};
        admin::ChangeUserHooks().TVNRecords = [] {
            // Hands out pointers into the program state and no copies, so the tables must stay in
            // place while the dialog uses them.
            const app::AppState& st = app::State();
            return admin::ChangeUserLinks::Records{&st.gTVNUsers, &st.gTVNServerUsers, &st.gTVNUserDescs};
        };
        grid_.SetupGrid(12, 2);
        grid_.SetCellValue(1, 7, "000001");
        grid_.SetCurrentCell(1, 7);
        admin::ReportDialogHooks().ReportGrid = [this] { return &grid_; };
        admin::ReportDialogHooks().OwnerAllowed = [] { return true; };
        shell::SetMsgBoxHandler([this](const shell::MsgBoxCall& call) {
            asked_ << call.prompt;
            return int(shell::ResultNo);
        });
        // Made after the hooks are set, because the dialog takes its records, its grid and its
        // right from them.
        w_ = new admin::frmChangeOwner();
        w_->Show(false);
    }
    void TearDown() override
    {
        // The recording handler writes to a member of this fixture, so it is replaced before the
        // fixture goes.
        testsupport::UseScriptedMsgBoxes();
        admin::ResetChangeUserHooksForTesting();
        admin::ResetReportDialogHooksForTesting();
        AppTest::TearDown();
    }
    controls::ZRVDataGrid grid_;
    admin::frmChangeOwner* w_ = nullptr;
    QStringList asked_;
};

TEST_F(ChangeOwner, ListsHoldEachUserOnceAndTheChoiceIsAHostUser)
{
    // The first record of a user decides the server user shown beside it: ANNA appears with SRV1,
    // and her second record on SRV2 adds no row.
    EXPECT_EQ(Texts(w_->lstTVN()), (QStringList{"ANNA  (SRV1)", "BERT  (SRV1)", "CARL  (SRV2)", "DORA  (SRV3)"}));
    EXPECT_EQ(Texts(w_->lstServer()), (QStringList{"SRV1", "SRV2", "SRV3"}));
    // One description per host user; a blank one lists the host user.
    EXPECT_EQ(Texts(w_->lstTVNUserDesc()), (QStringList{"Dora D", "SRV2", "Wanda A"}));
    EXPECT_FALSE(w_->qcbOption(1)->isEnabled()) << "no owner chosen yet";

    struct Case {
        int list;  // 0 lstServer, 1 lstTVN, 2 lstTVNUserDesc
        const char* text;
        const char* owner;
    };
    // The last case clicks the description row that shows "SRV2" for want of a description; it has
    // to lead to that host user like any other row.
    const std::vector<Case> cases = {{1, "CARL  (SRV2)", "SRV2"}, {2, "Wanda A", "SRV1"}, {0, "SRV3", "SRV3"},
                                     {2, "SRV2", "SRV2"}};
    PlainListBox* lists[] = {w_->lstServer(), w_->lstTVN(), w_->lstTVNUserDesc()};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ClickOn(lists[c.list], QString::fromLatin1(c.text));
        EXPECT_EQ(w_->Owner(), QString::fromLatin1(c.owner));
        EXPECT_EQ(w_->lblSelected()->text(), QStringLiteral("Selected Server User:") + QString::fromLatin1(c.owner));
        // One choice is spread over three lists, so a click must clear the other two; otherwise
        // two different owners could look chosen at once.
        for (int l = 0; l < 3; ++l)
            EXPECT_EQ(lists[l]->SelCount(), l == c.list ? 1 : 0) << l;
        EXPECT_TRUE(w_->qcbOption(1)->isEnabled());
    }
}

TEST_F(ChangeOwner, WithoutAnOwnerNothingIsAskedAndNoClosesWithoutSending)
{
    // Accepting without a chosen owner closes the dialog like a cancel, without the question.
    w_->qcbOption_Click(1);
    EXPECT_TRUE(asked_.isEmpty());
    EXPECT_FALSE(w_->IsLoaded());

    w_ = new admin::frmChangeOwner();
    w_->Show(false);
    ClickOn(w_->lstServer(), QStringLiteral("SRV2"));
    w_->qcbOption_Click(1);
    // No row is marked, so the count of 1 is the current row. The fixture answers No, which closes
    // the dialog all the same.
    EXPECT_EQ(asked_, QStringList{QStringLiteral("Really change  1 file(s) to Owner SRV2")});
    EXPECT_FALSE(w_->IsLoaded());
}

// A change the link cannot send is settled at once: the row shows the owner the host keeps,
// the user is told once, and nothing waits for an answer or reloads the lists for it.
TEST_F(ChangeOwner, AChangeThatCannotBeSentIsLeftOutAtOnceAndToldOnce)
{
    // Serves both as main window and as history. The two instances write to one shared list, so
    // the test sees the order of the messages as well as their number.
    struct Told : hostlink::MainWindowPort, hostlink::HistoryPort {
        QStringList* lines;
        explicit Told(QStringList* l) : lines(l) {}
        void SetStatusMess(const QString& text, int, int) override { *lines << "status " + text; }
        void Add_History_Line(const QString& text) override { *lines << "history " + text; }
    };
    struct Rows : hostlink::BrowserPort {
        QStringList* lines;
        explicit Rows(QStringList* l) : lines(l) {}
        void ShowReportFile(const QByteArray& number) override
        {
            // Looks the record up at the moment the row is shown, so the list keeps the owner as
            // it stood at each step, or "-" for a number that is not listed.
            const hostlink::typPrintFileEntry* r = ListedReport(number);
            *lines << "row " + QString::fromLatin1(number + " " + (r ? r->User().trimmed() : QByteArray("-")));
        }
    };
    QStringList told, rows;
    hostlink::InstallMainWindow(std::make_unique<Told>(&told));
    hostlink::InstallHistory(std::make_unique<Told>(&told));
    hostlink::InstallBrowser(std::make_unique<Rows>(&rows));
    hostlink::typPrintFileEntry record;
    record.SetFileNum("000001");
    record.SetUser("SRV1    ");
    // Becomes entry 1, behind the filler at 0, and is the file the grid's current row names.
    hostlink::HostLink().gPrintFiles.push_back(record);
    int reloads = 0;
    admin::ReportDialogHooks().RefreshFiles = [&](bool) { ++reloads; };
    // Takes the place of the fixture's No, so the change goes on to the sending.
    shell::SetMsgBoxHandler([](const shell::MsgBoxCall&) { return int(shell::ResultYes); });
    // A link that was never connected sends nothing.
    hostlink::CSocketPVRT unconnected;
    // The global is pointed at a local object without handing over ownership, so it has to be set
    // to null again before the test ends, as is done right after the click.
    hostlink::gSocketPVRT = &unconnected;
    rt::ScopedTestClock clock;
    const int64_t start = rt::MonotonicMs();

    ClickOn(w_->lstServer(), QStringLiteral("SRV2"));
    w_->qcbOption_Click(1);
    hostlink::gSocketPVRT = nullptr;

    EXPECT_LT(rt::MonotonicMs() - start, 1000) << "waited for an answer that cannot come";
    EXPECT_EQ(reloads, 0);
    // The owner must read as before, padding included, because the host was not told of the
    // change.
    EXPECT_EQ(hostlink::HostLink().gPrintFiles[1].User(), "SRV1    ");
    ASSERT_FALSE(rows.isEmpty());
    // Looks at the last showing only: the row may be drawn with the new owner in between, but it
    // has to end on the one the host keeps.
    EXPECT_EQ(rows.last(), "row 000001 SRV1");
    const QString line = QStringLiteral("Change Owner - the change could not be sent to the host.");
    EXPECT_EQ(told, (QStringList{"status " + line, "history " + line}));
    EXPECT_EQ(hostlink::Listed().Size(), 0u);
}

using ChangeOwnerOnHost = ChangeUserOnHost;

TEST_F(ChangeOwnerOnHost, MarkedFilesGoToTheChosenOwnerAndTheListsReload)
{
    app::frmMain* main = Start();
    ASSERT_NE(main, nullptr);
    controls::ZRVDataGrid* grid = main->qdegItems(0);
    ASSERT_GE(grid->RowTotal(), 3);
    grid->SetCellValue(1, 3, "Y");
    grid->SetCellValue(2, 3, "Y");
    grid->SetCurrentCell(1, 7);
    const QString own = rt::Trim(window_->lstServerUser()->List(0));
    // Each number is filled with zeros to six digits and the two are joined without a separator,
    // in grid order, just as the message carries them.
    const QByteArray numbers = QByteArray("000000" + grid->CellValue(1, 7)).right(6) +
                               QByteArray("000000" + grid->CellValue(2, 7)).right(6);
    QStringList asked;
    shell::SetMsgBoxHandler([&](const shell::MsgBoxCall& call) {
        asked << call.prompt;
        return int(shell::ResultYes);
    });
    QString owner;
    QTimer::singleShot(0, main, [&] {
        auto* dialog = qobject_cast<admin::frmChangeOwner*>(controls::FindLoadedForm(QStringLiteral("frmChangeOwner")));
        ASSERT_NE(dialog, nullptr);
        ASSERT_GE(dialog->lstServer()->ListCount(), 1);
        // Another host user than the signed-on one, whose files the lists hold.
        QString other;
        // Stops at the first host user that is not the signed-on one. Giving the files to their
        // present owner would leave them in the lists, and the last check could not tell a change
        // from none.
        for (int i = 0; i < dialog->lstServer()->ListCount() && other.isEmpty(); ++i)
            if (rt::Trim(dialog->lstServer()->List(i)) != own)
                other = rt::RTrim(dialog->lstServer()->List(i));
        ASSERT_FALSE(other.isEmpty());
        ClickOn(dialog->lstServer(), other);
        // Noted before the button is pressed, because the dialog is gone by the time
        // ShowChangeOwner returns.
        owner = dialog->Owner();
        dialog->qcbOption_Click(1);
    });
    const size_t requestsBefore = FileRequests().size();
    const size_t mark = district_->Host().Log().size();
    app::Seams().ShowChangeOwner();
    // The handler refers to locals of this test, so the scripted boxes are put back as soon as the
    // command is over.
    testsupport::UseScriptedMsgBoxes();
    ASSERT_FALSE(owner.isEmpty());
    EXPECT_EQ(asked, QStringList{QStringLiteral("Really change  2 file(s) to Owner ") + owner});

    QJsonObject request;
    for (const QJsonObject& line : district_->Host().Log())
        if (IsRequest(line) && Code(line) == QStringLiteral("05/07/01"))
            request = line.value("fields").toObject();
    // The owner is padded to 32 bytes and six bytes follow for each file, so two files make a
    // message of 44 bytes.
    EXPECT_EQ(Bytes(request, "Message"), rt::ToCp1252(owner).leftJustified(32, ' ') + numbers);
    EXPECT_TRUE(Bytes(request, "Encrypt").trimmed().isEmpty());
    bool answered = false;
    const std::vector<QJsonObject> log = district_->Host().Log();
    // Nothing is pumped before this search, so the answer must already be in the log: the command
    // itself waits for it before it returns.
    for (size_t i = mark; i < log.size(); ++i)
        answered = answered || (!IsRequest(log[i]) && Code(log[i]) == QStringLiteral("05/07/03"));
    EXPECT_TRUE(answered);

    // The lists are asked for again: the two files belong to the other user now and are no
    // longer among the signed-on user's.
    ASSERT_TRUE(WaitForFileRequests(requestsBefore + 1));
    ASSERT_TRUE(PumpUntil([&] { return !browser::ReloadRunning() && main->isEnabled(); }, kChainMs));
    const QSet<QByteArray> moved{numbers.left(6), numbers.mid(6)};
    int stillHere = 0;
    for (size_t i = 1; i < hostlink::HostLink().gPrintFiles.size(); ++i)
        if (moved.contains(hostlink::HostLink().gPrintFiles[i].FileNum()))
            ++stillHere;
    // Without this an empty list, as after a failed reload, would also pass the check that the
    // moved files are gone.
    EXPECT_GT(hostlink::HostLink().gPrintFiles.size(), 1u);
    EXPECT_EQ(stillHere, 0);
}

}  // namespace
