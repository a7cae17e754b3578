// The main window's timers under the test clock: the new-files check's cadence for each
// preference and what holds it back, the countdown in the button's tip, the tray icon's and
// the job-listing search's due times, the message panel's clearing, and the check's request
// as the host daemon logs it.

#include "CommandStateSupport.h"
#include "MainLoadSupport.h"

#include "HostdProcess.h"

#include "app/AppState.h"
#include "app/frmMain.h"
#include "errortrap/DavuZedi.h"
#include "hostlink/CSocketPVRT.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "platform/controls/StatusBar.h"
#include "platform/controls/ZRVTextBox.h"
#include "platform/runtime/Clock.h"
#include "platform/socket/Codec.h"
#include "ui/Wait.h"
#include "util/UtilState.h"

#include <QAction>
#include <QByteArray>
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTime>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace {

// Drives the main window's timer handler by direct calls, so a test decides how many ticks pass,
// and reads the outcome from three places: the global tick counter, the button's tip and the
// frames the host received. The state the ticks work on is global, so a test sets the preference,
// counter and flags it depends on before ticking.
class Timers : public apptest::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        frm = new app::frmMain();
        recorder.Install();
    }
    void TearDown() override
    {
        // The window goes before the base class takes its own set-up down. If something else has
        // already destroyed it, the pointer reads null and the delete does nothing.
        delete frm.data();
        app::ResetCommandSeamsForTesting();
        MainWindowTest::TearDown();
    }

    QString Tip() const { return frm->tbmainButton(28)->toolTip(); }

    // Runs ticks 1 to `ticks` and gives the ticks on which a check fell due.
    std::vector<int> Ticks(int ticks)
    {
        // A check that falls due leaves the counter at -1, and the next tick moves it to 0, so the
        // mark stands for one tick only and has to be read after each. A check that is held back
        // leaves the same mark: this tells when a check was due, not whether it was sent.
        std::vector<int> due;
        for (int t = 1; t <= ticks; ++t) {
            frm->Timer1_Timer();
            if (app::State().glngNewFilesTicks == -1)
                due.push_back(t);
        }
        return due;
    }

    // The new-files requests the host has received (waits a little for those on their way).
    int NewFilesRequests(size_t atLeast)
    {
        host_->WaitForFrames(atLeast, atLeast ? 20000 : 300);
        int count = 0;
        for (const hostwire::Frame& frame : host_->Received()) {
            hostwire::Request request;
            // The fields are looked at only once the frame has decoded as a request; command 07
            // then tells a new-files check from other requests.
            if (frame.kind == hostwire::kRequest && hostwire::FromFrame(frame, request) && request.values[5] == "07")
                ++count;
        }
        return count;
    }

    // Lets the window's timers act after the test clock has moved. Several rounds are run because
    // handling one event may post another.
    void Pump()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // Clears itself when the window is destroyed, which keeps the delete in TearDown valid.
    QPointer<app::frmMain> frm;
    apptest::SeamRecorder recorder;
};

struct CadenceCase {
    const char* what;
    int32_t preference;
    int ticks;
    std::function<void()> arrange;
    // Tick numbers counted from 1. The first check comes at the limit itself, later ones 31 or 61
    // ticks apart, because one tick goes on bringing the counter from -1 back to 0: 30, then 30 +
    // 31 = 61, then 92.
    std::vector<int> due;
    // Requests this row adds at the host, not the total so far.
    int sent;
};

TEST_F(Timers, TheCheckFallsDueOnItsCadenceAndIsSentOnlyWhenNothingHoldsItBack)
{
    ConnectTo("NEBU");
    const CadenceCase cases[] = {
        {"every 30 seconds", 0, 95, [] {}, {30, 61, 92}, 3},
        {"every minute", 1, 125, [] {}, {60, 121}, 2},
        {"never", 2, 70, [] {}, {}, 0},
        {"an unknown preference: never", 7, 70, [] {}, {}, 0},
        {"the print dialog is open", 0, 62, [] { hostlink::HostLink().gbooPrintDialogOpen = true; }, {30, 61}, 0},
        {"the program is closing", 0, 31, [] { util::Util().gbooClosing = true; }, {30}, 0},
    };
    // The host keeps the frames of earlier rows, so the comparison is with a running total: 3
    // after the first row, 5 after the second, and still 5 after the rows that send nothing.
    int sent = 0;
    for (const CadenceCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row starts from zero with both flags down, and only then runs its own arrangement;
        // otherwise the open print dialog of one row would hold back the next.
        app::State().glngNewFilesTicks = 0;
        app::State().glngCheckForFiles = c.preference;
        hostlink::HostLink().gbooPrintDialogOpen = false;
        util::Util().gbooClosing = false;
        c.arrange();
        EXPECT_EQ(Ticks(c.ticks), c.due);
        sent += c.sent;
        EXPECT_EQ(NewFilesRequests(size_t(sent)), sent);
    }
    // The last row leaves the closing flag up, and it is global.
    util::Util().gbooClosing = false;
}

TEST_F(Timers, TheTipCountsDownToTheCheck)
{
    ConnectTo("NEBU");
    app::State().glngCheckForFiles = 0;
    frm->Timer1_Timer();
    EXPECT_EQ(Tip(), QStringLiteral("Check for New Files in 29 seconds. [Ctrl+N]"));
    // The counter stands at 29 now, one short of the limit of 30.
    Ticks(28);
    EXPECT_EQ(Tip(), QStringLiteral("Check for New Files in 1 seconds. [Ctrl+N]"));
    frm->Timer1_Timer();
    EXPECT_EQ(Tip(), QStringLiteral("Checking..."));
    // This tick only takes the counter from -1 to 0, so the full 30 seconds show again.
    frm->Timer1_Timer();
    EXPECT_EQ(Tip(), QStringLiteral("Check for New Files in 30 seconds. [Ctrl+N]"));

    // A changed preference keeps the count: the counter goes from 0 to 1 and is measured against
    // 60, which leaves 59.
    app::State().glngCheckForFiles = 1;
    frm->Timer1_Timer();
    EXPECT_EQ(Tip(), QStringLiteral("Check for New Files in 59 seconds. [Ctrl+N]"));
    app::State().glngCheckForFiles = 2;
    frm->Timer1_Timer();
    EXPECT_EQ(Tip(), QStringLiteral("Check for New Files [Ctrl+N]"));

    // From one minute to 30 seconds past the 30th tick: the next tick checks.
    app::State().glngCheckForFiles = 1;
    // 45 lies short of 60 but beyond 30. The limit must count as reached when it has been passed,
    // since a test for exactly 30 would not be met here.
    app::State().glngNewFilesTicks = 45;
    app::State().glngCheckForFiles = 0;
    EXPECT_EQ(Ticks(1), std::vector<int>{1});
    // A reload starts the count again.
    Ticks(10);
    // The ten ticks just made are dropped. From -1 the first tick gives 0 and the 31st gives 30.
    app::State().glngNewFilesTicks = -1;
    EXPECT_EQ(Ticks(31), std::vector<int>{31});
}

TEST_F(Timers, TheCheckCarriesTheOwnUserAndMarksAQuietRefresh)
{
    ConnectTo("NEBU");
    // Twelve characters, of which the request carries the first eight.
    session_.values["strServerUserName"] = QStringLiteral("LONGUSERNAME");
    app::State().glngCheckForFiles = 0;
    struct Case {
        int32_t showTop;
        bool printDialog;
        bool quiet;
    };
    // A refresh is marked quiet only in the first row, where the show-top setting is 0 and no
    // print dialog is open.
    const Case cases[] = {{0, false, true}, {1, false, false}, {0, true, false}};
    int sent = 0;
    for (const Case& c : cases) {
        hostlink::HostLink().gNewFilesShowTop = c.showTop;
        hostlink::HostLink().gbooQuietRefresh = false;
        hostlink::HostLink().gbooPrintDialogOpen = c.printDialog;
        // One short of the limit, so the single tick that follows makes the check due.
        app::State().glngNewFilesTicks = 29;
        frm->Timer1_Timer();
        EXPECT_EQ(hostlink::HostLink().gbooQuietRefresh, c.quiet) << c.showTop << c.printDialog;
        if (!c.printDialog)
            ++sent;
    }
    ASSERT_EQ(NewFilesRequests(size_t(sent)), sent);
    const QList<QByteArray> messages = SentMessages();
    // Two messages for three rows: the one with the print dialog open sent nothing.
    EXPECT_EQ(messages, QList<QByteArray>({"LONGUSER", "LONGUSER"}));
}

TEST_F(Timers, WithoutTheLinkOrTheSessionTheRestOfTheTickIsSkippedQuietly)
{
    errortrap::ResetForTesting();
    errortrap::DavuZedi().fsDisabled = 0;
    int reports = 0;
    // Counts the error dialogs instead of showing them; the count has to stay at 0.
    errortrap::SetErrorDialogHandler([&] {
        ++reports;
        return int16_t(2);
    });
    app::State().glngCheckForFiles = 0;
    // No connection is made in this test. The first pass lacks only the link, the second the
    // session object as well.
    for (bool session : {true, false}) {
        session::gZRVClass = session ? &session_ : nullptr;
        app::State().glngNewFilesTicks = 29;
        frm->Timer1_Timer();
        // The counter and the tip are brought up to date even though no request can go out.
        EXPECT_EQ(app::State().glngNewFilesTicks, -1);
        EXPECT_EQ(Tip(), QStringLiteral("Checking..."));
    }
    EXPECT_EQ(reports, 0);
    session::gZRVClass = &session_;
    errortrap::SetErrorDialogHandler({});
    errortrap::ResetForTesting();
}

TEST_F(Timers, TheTrayIconAndTheSearchGoAtTheirDueTimesAcrossMidnight)
{
    // Two seconds before midnight, so the date changes while the loop below runs. The due times
    // are taken from the monotonic clock, which does not start again at midnight.
    rt::ScopedTestClock clock(QDateTime(QDate(2026, 3, 1), QTime(23, 59, 58)));
    app::State().glngCheckForFiles = 2;
    hostlink::HostLinkState& h = hostlink::HostLink();
    // As the new-files reply sets it: three seconds on, in whole seconds.
    h.glngBalloonEndTime = int32_t(rt::MonotonicMs() / 1000 + 3);
    std::vector<int> removed;
    for (int t = 1; t <= 6; ++t) {
        clock->Advance(1000);
        clock->SetWall(clock->WallNow().addSecs(1));
        frm->Timer1_Timer();
        if (h.glngBalloonEndTime == 0 && removed.empty())
            removed.push_back(t);
    }
    // After three seconds the clock equals the end time and the icon stays; it goes on the fourth,
    // the first tick past it. An end time of 0 means nothing is left to remove.
    EXPECT_EQ(removed, std::vector<int>{4});

    // Each keystroke pushes the search back; it runs once, a second after the last one.
    frm->qtbSearchSTDLIST()->SetText(QStringLiteral("A"));
    clock->Advance(600);
    frm->qtbSearchSTDLIST()->SetText(QStringLiteral("AB"));
    // A reference, so each check below reads the value as the last tick left it; -1 means no
    // search is waiting.
    int64_t& due = app::State().lngFilterDueTime;
    ASSERT_NE(due, -1);
    // 1500 ms after the first keystroke but 900 after the second. Had the second not moved the due
    // time, the search would run on this tick.
    clock->Advance(900);
    frm->Timer1_Timer();
    EXPECT_NE(due, -1) << "not yet a second after the last keystroke";
    // Makes 1001 ms since the last keystroke, just past the second.
    clock->Advance(101);
    frm->Timer1_Timer();
    EXPECT_EQ(due, -1);
}

TEST_F(Timers, TheTimerTicksOnTheMonotonicClock)
{
    rt::ScopedTestClock clock;
    // With this preference no check falls due, yet the counter still goes up, so it shows plainly
    // how often the timer fired.
    app::State().glngCheckForFiles = 2;
    frm->Timer1()->SetEnabled(true);
    clock->Advance(999);
    Pump();
    EXPECT_EQ(app::State().glngNewFilesTicks, 0);
    clock->Advance(1);
    Pump();
    EXPECT_EQ(app::State().glngNewFilesTicks, 1);
    // Stopped while the test clock is still in place; the window outlives that clock.
    frm->Timer1()->SetEnabled(false);
}

struct MessageCase {
    const char* what;
    int seconds;
    std::optional<int> clearedAfterMs;  // none: kept
};

// The main window traces under its source file's name; the message's time, an optional
// argument, as its declared default.
TEST_F(Timers, AStatusMessageTracesItsTimeAsDeclared)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const errortrap::State& trace = testsupport::TraceToPlainLog(folder.filePath(QStringLiteral("trace.log")));
    // The time passed is 1, but the trace line expected below shows 5, the declared default: an
    // optional argument is traced by its declaration, not by the value given.
    frm->SetStatusMess(QStringLiteral("Current line: 7"), 30, 1);
    frm->Form_Resize();
    frm->tbView_ButtonClick(1);  // no view in that place: nothing to do
    frm->tbmain_MouseMove(1, 2, 12.5f, 5);
    testsupport::ExpectEnteredAndLeft(
        testsupport::ReadTraceLog(trace.fsPlainLogFile),
        {QStringLiteral("TolqafrmMain : Sub SetStatusMess : (strMess=Current line: 7, lngPanel=30, lngTime=<Long = 5>)"),
         QStringLiteral("TolqafrmMain : Sub Form_Resize : ()"),
         QStringLiteral("TolqafrmMain : Sub tbView_ButtonClick : (Button=<MSComctlLib.Button>)"),
         QStringLiteral("TolqafrmMain : Sub tbmain_MouseMove : (Button=1, Shift=2, x=12.5, Y=5)")});
    errortrap::ResetForTesting();
}

TEST_F(Timers, AStatusMessageIsClearedAfterItsTime)
{
    rt::ScopedTestClock clock;
    // Times from 1 to 30 seconds are taken as given. Anything above falls back to five, so 31
    // clears after 5000 ms, while zero and below leave the message standing.
    const MessageCase cases[] = {
        {"the default", 5, 5000},       {"one second", 1, 1000},     {"thirty", 30, 30000},
        {"above thirty: five", 31, 5000}, {"zero: kept", 0, std::nullopt}, {"negative: kept", -2, std::nullopt},
    };
    controls::StatusPanel& panel = frm->sbrMain(0)->Panel(1);
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.what);
        frm->SetStatusMess(QStringLiteral("Current line: 7"), 30, c.seconds);
        EXPECT_EQ(panel.Text(), QStringLiteral("Current line: 7"));
        if (!c.clearedAfterMs) {
            // Two minutes, four times the longest time a message can have.
            clock->Advance(120000);
            Pump();
            EXPECT_EQ(panel.Text(), QStringLiteral("Current line: 7"));
            continue;
        }
        // Stops one millisecond short, so the text is seen both just before and exactly at its
        // time.
        clock->Advance(*c.clearedAfterMs - 1);
        Pump();
        EXPECT_EQ(panel.Text(), QStringLiteral("Current line: 7"));
        clock->Advance(1);
        Pump();
        EXPECT_TRUE(panel.Text().isEmpty());
        // The timer stops itself once it has cleared the panel.
        EXPECT_FALSE(frm->tmrMessClear()->Enabled());
    }

    // A second message three seconds after the first keeps its full five seconds.
    frm->SetStatusMess(QStringLiteral("first"), 1);
    clock->Advance(3000);
    Pump();
    frm->SetStatusMess(QStringLiteral("second"), 1);
    // The second message came at 3000 ms and is due at 8000; this stops at 7999. Had the first
    // one's time still counted, the panel would have been emptied at 5000.
    clock->Advance(4999);
    Pump();
    EXPECT_EQ(panel.Text(), QStringLiteral("second"));
    clock->Advance(1);
    Pump();
    EXPECT_TRUE(panel.Text().isEmpty());
}

// ---- Against the host stand-in ----------------------------------------------------------------

class TimerHostSession : public apptest::FakeSession {
public:
    QString strSessionID() override { return QStringLiteral("TIMER-TEST-SESSION-00000000000000001"); }
};

// Runs the check over a real socket to a host daemon in its own process, and reads the result from
// the daemon's log. Without the daemon's program the test is skipped rather than failed.
class TimersWithHostd : public apptest::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        if (!testsupport::HostdProcess::Available())
            GTEST_SKIP() << "no hostd in the program folder";
        // Set before the connection is made, so the handshake already runs under this session.
        session::gZRVClass = &hostSession_;
        // Started here rather than as a plain member, so that nothing is launched when the test is
        // skipped.
        hostd_.emplace(testsupport::HostdProcess::Options{});
        ASSERT_TRUE(hostd_->Started()) << hostd_->Error().toStdString();
        hostlink::InstallSocketPVRT(std::make_unique<hostlink::CSocketPVRT>());
        hostlink::gSocketPVRT->Let_Server(QStringLiteral("127.0.0.1"));
        hostlink::gSocketPVRT->Let_Port(hostd_->PortText());
        hostlink::gSocketPVRT->MakeConnection();
        // The link is usable only after the handshake; a check made earlier would find no ready
        // server.
        ASSERT_TRUE(sockettest::PumpUntil([] { return hostlink::HostLink().gbooServerReady; }, 60000));
    }
    void TearDown() override
    {
        // The daemon is dropped last, after the base class has finished. TearDown also runs after
        // a skip, when there is no daemon and the reset does nothing.
        MainWindowTest::TearDown();
        hostd_.reset();
    }

    TimerHostSession hostSession_;
    std::optional<testsupport::HostdProcess> hostd_;
};

TEST_F(TimersWithHostd, TheCheckReachesTheHostWithItsFieldsInOrder)
{
    auto frm = std::make_unique<app::frmMain>();
    app::State().glngCheckForFiles = 1;
    // The 60th tick is the one that checks at the one-minute preference, so a single call is
    // enough.
    app::State().glngNewFilesTicks = 59;
    frm->Timer1_Timer();
    // The daemon logs its fields by name, so the command is looked up as cmd here, not by position
    // as in the frame count above.
    auto newFiles = [](const QJsonObject& line) {
        return line.value("type").toString() == "request" &&
               line.value("fields").toObject().value("cmd").toString() == "07";
    };
    ASSERT_TRUE(hostd_->WaitForLog(
        [&](const std::vector<QJsonObject>& lines) {
            for (const QJsonObject& line : lines)
                if (newFiles(line))
                    return true;
            return false;
        },
        20000));
    std::vector<QJsonObject> checks;
    for (const QJsonObject& line : hostd_->Log())
        if (newFiles(line))
            checks.push_back(line.value("fields").toObject());
    // The handshake's own check may come first; the timer's is the last.
    ASSERT_FALSE(checks.empty());
    const QJsonObject& f = checks.back();
    // Order is checked through the names: a value sent one place too early or late would turn up
    // under its neighbour's name.
    EXPECT_EQ(f.value("Task_App").toString(), QStringLiteral("VOSK"));
    EXPECT_EQ(f.value("Task_Module").toString(), QStringLiteral("TOLQA"));
    EXPECT_EQ(f.value("Task_Task").toString(), QStringLiteral("GENERAL"));
    EXPECT_EQ(f.value("OptionIn").toString(), QStringLiteral("01"));
    EXPECT_EQ(f.value("status").toString(), QStringLiteral("01"));
    EXPECT_EQ(f.value("Encrypt").toString(), QStringLiteral("N"));
    // Seven characters, within the eight the message carries, so the user name arrives whole.
    EXPECT_EQ(f.value("Message").toString(), QStringLiteral("OWNUSER"));
    // Nothing an earlier request left rides along.
    EXPECT_TRUE(f.value("ParamA").toString().trimmed().isEmpty());
}

}  // namespace
