// Fault drills against the settings server: the program, started as the demo starts it and
// driven by control name, meets a settings server that goes away, is busy, stays silent,
// answers with an error or shuts down, during the start, a settings save and a preset save,
// and one that stalls a while during a retrieve. After each drill nothing in the print-file
// folder is lost, the user has been told, and the program is usable again or has ended the
// orderly way; no wait outlives its time.

#include "AfterDrill.h"
#include "AppTestSupport.h"
#include "DemoRun.h"

#include "app/CommandSeams.h"
#include "app/frmMain.h"
#include "app/modMain.h"
#include "errortrap/DavuZedi.h"
#include "hostlink/CSocketPVRT.h"
#include "browser/GridColumns.h"
#include "designer/frmReport.h"
#include "platform/controls/Form.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/controls/ZRVTextBox.h"
#include "platform/rqm/ui/PresetDialog.h"
#include "platform/runtime/Clock.h"
#include "platform/shell/MsgBox.h"
#include "settings/MFProxy.h"
#include "settings/SettingsState.h"
#include "SuitedProcess.h"
#include "ui/Wait.h"
#include "util/UtilState.h"
#include "viewer/frmView.h"

#include <QCoreApplication>
#include <QEvent>
#include <QJsonObject>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QElapsedTimer>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>

using apptest::PumpUntil;

namespace {

using apptest::kChainMs;

struct ServerFault {
    const char* kind;    // the admin fail kind, or "shutdown"
    const char* member;  // the call it hits ("Request.GetRequestedMF"); none: every call
    const char* carry;   // or the calls carrying this command ("Preset")
};

// The box that tells of a lost settings server.
bool TellsOfALostServer(const QString& text)
{
    return text.startsWith(QLatin1String("The connection to the settings server ZRVRQM was lost ("));
}

std::string Name(const ServerFault& f)
{
    return std::string(f.kind) + (f.member ? std::string(" at ") + f.member : std::string()) +
           (f.carry ? std::string(" carrying ") + f.carry : std::string());
}

class SettingsServerDrills : public apptest::DemoRunTest {
protected:
    void SetUp() override
    {
        DemoRunTest::SetUp();
        // A person at the keyboard answers each box with its default button.
        shell::SetMsgBoxHandler([this](const shell::MsgBoxCall& call) {
            told_ << call.prompt;
            return shell::DefaultAnswer(call);
        });
        // The error report is read and left with Continue.
        errortrap::SetErrorDialogHandler([this] {
            told_ << QStringLiteral("the error report");
            return int16_t(0);
        });
    }
    void TearDown() override
    {
        qunsetenv("ZRVRQM_TIMEOUT_MS");
        DemoRunTest::TearDown();
        errortrap::SetErrorDialogHandler({});
        testsupport::UseScriptedMsgBoxes();
    }

    // Puts the fault on the server; false when the server did not take it.
    bool Inject(const ServerFault& f)
    {
        if (QLatin1String(f.kind) == QLatin1String("shutdown"))
            return district_->Suited().Shutdown();
        // A call left unanswered is waited for the session's connection wait time; here
        // five seconds stand for it.
        if (QLatin1String(f.kind) == QLatin1String("noanswer"))
            qputenv("ZRVRQM_TIMEOUT_MS", "5000");
        QJsonObject fail{{"cmd", "fail"}, {"kind", f.kind}};
        if (f.member)
            fail.insert("member", f.member);
        if (f.carry)
            fail.insert("carry", f.carry);
        return district_->Suited().AdminOk(fail);
    }
    void Restore()
    {
        qunsetenv("ZRVRQM_TIMEOUT_MS");
        district_->Suited().AdminOk({{"cmd", "restore"}});
    }

    // Moves the test clock on for the waits the failing settings server leaves unanswered;
    // not while the host, which answers, is still to answer.
    static void AdvanceUnlessTheHostIsAwaited(rt::TestClock& clock, int64_t ms)
    {
        if (!hostlink::gSocketPVRT || !hostlink::gSocketPVRT->SocketMgr().AwaitingHost())
            clock.Advance(ms);
    }

    // Runs the start while the test clock moves on (unless the host is to answer) until
    // `done`, or until the program ended; whether it ended, and whether either came.
    struct Ran {
        bool ended = false, settled = false;
    };
    Ran RunMainTicking(const std::function<bool()>& done)
    {
        rt::ScopedTestClock clock;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] { AdvanceUnlessTheHostIsAwaited(*clock, 5000); });
        tick.start(20);
        Ran ran;
        try {
            RunMain();
        } catch (const testsupport::ProcessEnded&) {
            ran.ended = true;
        }
        ran.settled = ran.ended || PumpUntil(done, kChainMs);
        return ran;
    }

    // Whether the program's run has ended or its main window stands usable.
    static bool EndedOrShown()
    {
        if (EndsOfRun() > 0)
            return true;
        controls::Form* main = app::mainwindow::Loaded();
        return main && main->isVisible() && main->isEnabled() && !browser::ReloadRunning() && !ui::WaitingForServer();
    }

    // The program's start again after a run that ended.
    app::frmMain* Restart()
    {
        ReadyForNextStart();
        return StartProgram(Until::Settled);
    }
    // What a run that ended leaves behind cleared, as a new process would have it.
    void ReadyForNextStart()
    {
        apptest::SettleReleased();
        Reset();
        errortrap::ResetForTesting();
        session::gZRVClass = nullptr;
        EndsOfRun() = 0;
        modMain::SetEndOfRun(&CountEndOfRun);
    }

    // The signed-on user's first report, retrieved into the viewer of slot 1.
    viewer::frmView* Retrieved(app::frmMain* frm)
    {
        controls::ZRVDataGrid* grid = frm->qdegItems(browser::kReportGrid);
        if (!PumpUntil([&] { return grid->RowTotal() > 3; }, kChainMs))
            return nullptr;
        for (int row = 1; row < grid->RowTotal(); ++row)
            if (grid->CellValue(row, browser::kColReady) == "Y" && grid->CellValue(row, browser::kColPFile) == "Exists") {
                grid->SetCurrentCell(row, 1);
                app::Seams().RetrievePrintFile(0, QString());
                return apptest::ArrivedInSlotOne(kChainMs);
            }
        return nullptr;
    }

    static designer::frmReport* ShownDesigner()
    {
        for (controls::Form* form : controls::LoadedForms())
            if (auto* window = qobject_cast<designer::frmReport*>(form); window && window->isVisible())
                return window;
        return nullptr;
    }

    QStringList told_;
};

// The start meets the failure: it ends the program with the user told, or goes on to a
// usable main window; it never stands waiting for an answer that does not come.
TEST_F(SettingsServerDrills, AStartEndsOrGoesOnWhenTheSettingsServerFails)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    const ServerFault faults[] = {
        {"error", "Request.GetRequestedMF", nullptr},
        {"busy", "Request.GetRequestedSettings", nullptr},
        {"noanswer", "Request.GetRequestedSettings", nullptr},
        {"gone", nullptr, nullptr},
        {"shutdown", nullptr, nullptr},
    };
    ASSERT_TRUE(StartDistrict()) << district_->Error().toStdString();
    for (const ServerFault& f : faults) {
        SCOPED_TRACE(Name(f));
        ReadyForNextStart();
        told_.clear();
        ASSERT_TRUE(Inject(f));
        // The start's waits pass on the test clock, which moves on while the test waits.
        const auto [ended, settled] = RunMainTicking(&EndedOrShown);
        EXPECT_TRUE(settled) << "the start neither ended nor showed its window";
        testsupport::AfterDrill after;
        after.told = told_;
        // Every road that ends the program tells the user first.
        after.mustTell = EndsOfRun() > 0 || ended;
        after.alive = !ended && EndsOfRun() == 0;
        after.closeDowns = ended ? 1 : EndsOfRun();
        after.linkUp = false;
        after.shutdownRequests = district_->ShutdownRequests();
        testsupport::ExpectNothingLost(after, QString::fromStdString(Name(f)));
        CloseDownProgram();
        if (QLatin1String(f.kind) != QLatin1String("shutdown"))
            Restore();
    }
}

// The calls of the start's settings requests the server has received so far.
int SettingsRequestsLogged(testsupport::SuitedProcess& suited)
{
    int n = 0;
    for (const QJsonObject& call : suited.Messages(QStringLiteral("call"))) {
        const QString member = call.value(QStringLiteral("member")).toString();
        n += member == QLatin1String("Request.AddSettingsRequest") || member == QLatin1String("Request.GetRequestedSettings");
    }
    return n;
}

// The server answers the start's master-file or settings send, but what it sends for it comes
// only after the start has stopped waiting and is telling the user so: while that box stands,
// the late answer is let go. The start neither goes on (no settings requested, no settings
// taken, no main window) nor changes how the program closes.
TEST_F(SettingsServerDrills, AnswersThatComeAfterTheStartGaveUpAreLetGo)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    struct Case {
        const char* late;  // the call whose answer comes late
    };
    const Case cases[] = {{"Request.GetRequestedMF"}, {"Request.GetRequestedSettings"}};
    ASSERT_TRUE(StartDistrict()) << district_->Error().toStdString();
    testsupport::SuitedProcess& suited = district_->Suited();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.late);
        ReadyForNextStart();
        told_.clear();
        ASSERT_TRUE(suited.AdminOk({{"cmd", "fail"}, {"kind", "late"}, {"member", c.late}}));

        // Inside the time-out box, as a person reads it: the late answer comes and is taken.
        bool boxShown = false;
        bool taken = false;
        int requestsBefore = 0;
        int requestsAfter = 0;
        bool arrivedInBox = false;
        bool mainInBox = false;
        shell::SetMsgBoxHandler([&](const shell::MsgBoxCall& call) {
            told_ << call.prompt;
            if (call.prompt == QLatin1String(modMain::kSettingsTimedOutText) && !boxShown) {
                boxShown = true;
                requestsBefore = SettingsRequestsLogged(suited);
                const bool released = suited.AdminOk({{"cmd", "release"}});
                EXPECT_TRUE(released);
                const bool mf = QLatin1String(c.late) == QLatin1String("Request.GetRequestedMF");
                taken = released && PumpUntil(
                                        [&] {
                                            settings::MFProxy* proxy = settings::Settings().gMFProxy.get();
                                            return proxy && (mf ? proxy->MasterFileSendsInFlight() == 0
                                                                : proxy->SendsInFlight() == 0);
                                        },
                                        kChainMs);
                requestsAfter = SettingsRequestsLogged(suited);
                arrivedInBox = app::State().booSettingsArrived;
                mainInBox = app::mainwindow::Loaded() != nullptr;
            }
            return shell::DefaultAnswer(call);
        });
        const auto [ended, settled] = RunMainTicking([] { return EndsOfRun() > 0; });
        EXPECT_FALSE(ended) << "the program ended without its orderly close";
        EXPECT_TRUE(settled) << "the start never gave up";
        EXPECT_TRUE(boxShown) << told_.join('\n').toStdString();
        EXPECT_TRUE(taken) << "the late answer did not come while the box stood";
        EXPECT_EQ(requestsAfter, requestsBefore) << "the start went on asking for settings";
        EXPECT_FALSE(arrivedInBox) << "the late settings were taken";
        EXPECT_FALSE(mainInBox) << "the start went on to the main window";
        EXPECT_EQ(EndsOfRun(), 1);
        EXPECT_EQ(std::count(told_.begin(), told_.end(), QString::fromLatin1(modMain::kSettingsTimedOutText)), 1)
            << told_.join('\n').toStdString();
        CloseDownProgram();
        Restore();
    }
}

enum class Save { Settings, Preset };

struct SaveDrill {
    Save save;
    ServerFault fault;
    // The server is lost for good: the program ends by its CloseDown.
    bool ends = false;
};

// A window's settings saved as the viewer closes, and the designer's preset saved under a
// name, while the server fails. A save the server refuses leaves the program as it was (the
// preset's refusal told, the settings' silent as their saves always are); a link lost is
// told in one box and ends the program the orderly way.
TEST_F(SettingsServerDrills, ASaveMeetsAFailingServer)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    const SaveDrill drills[] = {
        {Save::Settings, {"error", "Request.UpdateSettings", nullptr}},
        {Save::Settings, {"busy", "Request.UpdateSettings", nullptr}},
        {Save::Preset, {"error", nullptr, "Preset"}},
        {Save::Settings, {"noanswer", "Request.UpdateSettings", nullptr}, true},
        // Busy is the mechanism's "cannot call out now", which on a carried message means
        // the link is lost.
        {Save::Preset, {"busy", nullptr, "Preset"}, true},
        {Save::Preset, {"gone", nullptr, nullptr}, true},
        {Save::Settings, {"shutdown", nullptr, nullptr}, true},
    };
    ASSERT_TRUE(StartDistrict(FewUsers())) << district_->Error().toStdString();
    app::frmMain* frm = StartProgram(Until::Settled);
    ASSERT_NE(frm, nullptr);
    rqm::ui::SetPresetDialogHandler(
        [](const rqm::ui::PresetDialogCall&) -> rqm::ui::PresetDialogAnswer { return QByteArray("DRILL"); });
    for (const SaveDrill& d : drills) {
        const std::string name = (d.save == Save::Settings ? "settings save, " : "preset save, ") + Name(d.fault);
        SCOPED_TRACE(name);
        if (!frm) {
            frm = Restart();
            ASSERT_NE(frm, nullptr);
        }
        viewer::frmView* view = Retrieved(frm);
        ASSERT_NE(view, nullptr);
        designer::frmReport* window = nullptr;
        if (d.save == Save::Preset) {
            view->OpenDownloadReportForm();
            ASSERT_TRUE(PumpUntil([&] { return (window = ShownDesigner()) != nullptr; }, kChainMs));
            window->qgrdSpecifications(0)->SetCellValue(1, 1, "A");
            window->qgrdSpecifications(0)->SetCellValue(1, 2, "1");
            window->qgrdSpecifications(0)->SetCellValue(1, 3, "Include");
            window->qgrdSpecifications(0)->SetCellValue(1, 4, "HDR");
            window->qgrdSpecifications(1)->SetCellValue(1, 1, "A");
            window->qgrdSpecifications(1)->SetCellValue(1, 2, "1");
            window->qgrdSpecifications(1)->SetCellValue(1, 3, "5");
            window->qgrdSpecifications(1)->SetCellValue(1, 4, "5");
        }
        testsupport::AfterDrill after;
        after.printFolder = hostlink::HostLink().gPrintFileFolder;
        after.before = testsupport::SnapshotFolder(after.printFolder);
        told_.clear();
        const int shutdownsBefore = district_->ShutdownRequests();
        ASSERT_TRUE(Inject(d.fault));

        rt::ScopedTestClock clock;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] { AdvanceUnlessTheHostIsAwaited(*clock, 1000); });
        if (d.save == Save::Settings)
            view->Unload();
        else
            window->tbrDown_ButtonClick(1);
        tick.start(20);
        const bool settled = PumpUntil([&] { return d.ends ? EndsOfRun() > 0 : EndedOrShown(); }, kChainMs);
        tick.stop();
        EXPECT_TRUE(settled) << "the save's end did not come";
        after.told = told_;
        after.mustTell = d.ends || d.save == Save::Preset;
        if (d.ends) {
            EXPECT_EQ(std::count_if(told_.begin(), told_.end(), TellsOfALostServer), 1) << told_.join('\n').toStdString();
        }
        after.alive = !d.ends;
        after.closeDowns = EndsOfRun();
        // The host link was up: its one shut-down request is due.
        after.linkUp = true;
        if (d.ends)
            district_->Host().WaitForLog([&](const auto&) { return district_->ShutdownRequests() > shutdownsBefore; }, 5000);
        after.shutdownRequests = district_->ShutdownRequests() - shutdownsBefore;
        testsupport::ExpectNothingLost(after, QString::fromStdString(name));
        if (EndsOfRun() == 0) {
            if (window) {
                EXPECT_TRUE(window->isEnabled());
            }
            for (controls::Form* form : controls::LoadedForms())
                if (qobject_cast<designer::frmReport*>(form) || qobject_cast<viewer::frmView*>(form))
                    form->Unload();
            testsupport::SettleDeferredDeletes();
            Restore();
        } else {
            PumpUntil([] { return !app::mainwindow::Loaded(); }, kChainMs);
            frm = nullptr;
            if (QLatin1String(d.fault.kind) != QLatin1String("shutdown"))
                Restore();
        }
    }
}

// The server stops answering for eight seconds while a report is retrieved (stopped, as a
// loaded machine can leave it), less than the session's connection wait time: the program
// waits for it. The retrieve completes, nobody is told of a loss and the program runs on.
TEST_F(SettingsServerDrills, AServerThatStallsDuringARetrieveIsWaitedFor)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    static constexpr int kStallMs = 8000;
    ASSERT_TRUE(StartDistrict(FewUsers())) << district_->Error().toStdString();
    app::frmMain* frm = StartProgram(Until::Settled);
    ASSERT_NE(frm, nullptr);
    // Each reply of the retrieve comes a second late, so the transfer spans the stall.
    ASSERT_TRUE(district_->Host().SetFaults(R"([{"cmd": "05", "act": "delay", "value": "1000"}])"));
    told_.clear();

    const pid_t suited = static_cast<pid_t>(district_->Suited().Pid());
    ASSERT_EQ(::kill(suited, SIGSTOP), 0);
    QElapsedTimer sinceStop;
    sinceStop.start();
    // This thread is the program's: it waits inside its call to the stopped server, so
    // another one lets the server go on.
    std::jthread resume([suited] {
        std::this_thread::sleep_for(std::chrono::milliseconds(kStallMs));
        ::kill(suited, SIGCONT);
    });
    viewer::frmView* view = Retrieved(frm);
    resume.join();

    ASSERT_NE(view, nullptr) << told_.join('\n').toStdString();
    EXPECT_GE(sinceStop.elapsed(), kStallMs) << "the retrieve ended before the stall did";
    EXPECT_EQ(util::Util().runExitStatus, 0);
    testsupport::AfterDrill after;
    after.told = told_;
    after.alive = true;
    after.closeDowns = EndsOfRun();
    testsupport::ExpectNothingLost(after, QStringLiteral("a stall during a retrieve"));
    EXPECT_TRUE(told_.isEmpty()) << told_.join('\n').toStdString();
    EXPECT_TRUE(EndedOrShown());
}

}  // namespace
