// The orderly close reached by every road while a step still runs: each step of the start-up
// chain, and a few long commands (retrieve, Select User(s), Get Preset, a designer's runs,
// print, text to PDF),
// closed by File Exit, the session's CLOSEDOWN or TERMINATE, a cut host link, a settings
// server that closes its link, stops past its wait or answers garbage. After each drill the
// run has ended by its shutdown, the host got one shut-down request at most, no window is
// left (modal ones and boxes included), no error was intercepted and the exit status is the
// road's. The tests run under the
// sanitizers: a window or object used after it went ends the test program.
//
// The timing of each drill is drawn from a seed that the test prints; ZRV_DRILL_SEED gives it
// again, and ZRV_DRILL_ROUNDS (default 1) repeats every drill with fresh timings.

#include "AppTestSupport.h"
#include "DemoRun.h"

#include "admin/frmChangeUser.h"
#include "app/CommandSeams.h"
#include "designer/frmReport.h"
#include "errortrap/DavuZedi.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/rqm/ui/PresetDialog.h"
#include "platform/shell/MsgBox.h"
#include "browser/GridColumns.h"
#include "ui/frmSplash.h"
#include "util/UtilState.h"
#include "viewer/frmView.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWidget>
#include <csignal>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <vector>

using apptest::PumpUntil;

namespace {

using apptest::kChainMs;
constexpr int kEndMs = 60000;
// A settings call left unanswered by the stopped server is waited for this long, in place of
// the session's connection wait time. Only then: the calls a running server answers keep the
// session's wait, which a loaded machine never comes near.
constexpr int kSettingsWaitMs = 5000;

enum class Road { FileExit, Closedown, Terminate, HostCut, SettingsClosed, SettingsStopped, SettingsGarbage };

const char* RoadName(Road road)
{
    switch (road) {
    case Road::FileExit: return "File, Exit";
    case Road::Closedown: return "CLOSEDOWN";
    case Road::Terminate: return "TERMINATE";
    case Road::HostCut: return "the host link cut";
    case Road::SettingsClosed: return "the settings server closing its link";
    case Road::SettingsStopped: return "the settings server stopped past its wait";
    case Road::SettingsGarbage: return "a broken answer from the settings server";
    }
    return "";
}

// A run the settings server's loss ended ends as a failure; the others as a success.
int ExitStatusOf(Road road)
{
    return road == Road::SettingsClosed || road == Road::SettingsStopped || road == Road::SettingsGarbage ? 1 : 0;
}

// The link to the host daemon goes through this relay, so that it can be cut at any moment.
class HostRelay : public QObject {
public:
    explicit HostRelay(quint16 hostPort) : hostPort_(hostPort)
    {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* client = server_.nextPendingConnection()) {
                client->setParent(this);
                if (cut_) {
                    // The host has gone: a new link ends as soon as it is made.
                    client->abort();
                    continue;
                }
                auto* host = new QTcpSocket(this);
                pairs_.push_back({client, host});
                connect(client, &QTcpSocket::readyRead, host, [client, host] { host->write(client->readAll()); });
                connect(host, &QTcpSocket::readyRead, client, [client, host] { client->write(host->readAll()); });
                connect(host, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
                connect(client, &QTcpSocket::disconnected, host, [host] { host->disconnectFromHost(); });
                host->connectToHost(QHostAddress::LocalHost, hostPort_);
                host->waitForConnected(5000);
                host->write(client->readAll());
            }
        });
    }
    quint16 Port() const { return server_.serverPort(); }
    // Every link through the relay ends at once, as a host going away ends it, and so does
    // every link made until the relay is mended.
    void Cut()
    {
        cut_ = true;
        for (auto& [client, host] : pairs_) {
            if (client)
                client->abort();
            if (host)
                host->abort();
        }
    }

    void Mend() { cut_ = false; }

private:
    quint16 hostPort_;
    bool cut_ = false;
    QTcpServer server_;
    std::vector<std::pair<QPointer<QTcpSocket>, QPointer<QTcpSocket>>> pairs_;
};

quint32 DrillSeed()
{
    static const quint32 seed = [] {
        bool ok = false;
        const quint32 given = qEnvironmentVariable("ZRV_DRILL_SEED").toUInt(&ok);
        return ok ? given : QRandomGenerator::global()->generate();
    }();
    return seed;
}

int Rounds()
{
    bool ok = false;
    const int rounds = qEnvironmentVariable("ZRV_DRILL_ROUNDS").toInt(&ok);
    return ok && rounds > 0 ? rounds : 1;
}

class CloseDrillsOnHost : public apptest::DemoRunTest {
protected:
    void SetUp() override
    {
        DemoRunTest::SetUp();
        random_.seed(DrillSeed() ^ static_cast<quint32>(qHash(QString::fromLatin1(
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name()))));
        std::cout << "drill seed " << DrillSeed() << " (ZRV_DRILL_SEED gives it again)" << std::endl;
        // A person answers each box with its default button, but keeps the user list as it is.
        shell::SetMsgBoxHandler([this](const shell::MsgBoxCall& call) {
            told_ << call.prompt;
            if (call.title == QLatin1String("Load Skarnel Users List..."))
                return int(shell::ResultNo);
            return shell::DefaultAnswer(call);
        });
        errortrap::SetErrorDialogHandler([this] {
            const errortrap::ErrorInfoRow& row = errortrap::DavuZedi().fsErrorInfo[0];
            errorReports_.emplace_back(row.Number, row.Module + QStringLiteral(" : ") + row.Procedure +
                                                       QStringLiteral(" : ") + QString::number(row.Number) +
                                                       QStringLiteral(" ") + row.Description);
            return int16_t(0);
        });
        rqm::ui::SetPresetDialogHandler(
            [](const rqm::ui::PresetDialogCall&) -> rqm::ui::PresetDialogAnswer { return QByteArray("PAYROLL NET PAY"); });
    }
    void TearDown() override
    {
        Resume();
        qunsetenv("ZRVRQM_TIMEOUT_MS");
        DemoRunTest::TearDown();
        rqm::ui::SetPresetDialogHandler({});
        errortrap::SetErrorDialogHandler({});
        testsupport::UseScriptedMsgBoxes();
    }

    bool StartDrillDistrict()
    {
        if (!StartDistrict(FewUsers()))
            return false;
        relay_ = std::make_unique<HostRelay>(district_->Host().Port());
        // The session sends the program to the relay, not to the host itself.
        return relay_->Port() != 0 &&
               district_->Suited().AdminOk({{"cmd", "host"},
                                            {"app", "BRANTEL"},
                                            {"module", "SKARNEL"},
                                            {"address", "127.0.0.1"},
                                            {"port", QString::number(relay_->Port())}});
    }
    QStringList DrillArguments() const
    {
        return {QStringLiteral("SID=") + QString::fromLatin1(apptest::DemoDistrict::SessionId()),
                QStringLiteral("PoRt=") + QString::number(relay_->Port())};
    }

    // What a run that ended leaves behind cleared, as a new process would have it.
    void ReadyForNextStart()
    {
        Resume();
        relay_->Mend();
        district_->Host().SetFaults({});
        district_->Suited().AdminOk({{"cmd", "restore"}});
        apptest::SettleReleased();
        Reset();
        errortrap::ResetForTesting();
        ui::frmSplash::ResetForTesting();
        session::gZRVClass = nullptr;
        EndsOfRun() = 0;
        modMain::SetEndOfRun(&CountEndOfRun);
        told_.clear();
        errorReports_.clear();
        shutdownsBefore_ = district_->ShutdownRequests();
        codesBefore_ = district_->Codes().size();
        callsBefore_ = district_->Suited().Messages(QStringLiteral("call")).size();
    }
    void Resume()
    {
        if (stopped_ && district_) {
            ::kill(static_cast<pid_t>(district_->Suited().Pid()), SIGCONT);
            stopped_ = false;
        }
        qunsetenv("ZRVRQM_TIMEOUT_MS");
    }

    // The road taken now, from inside whatever the program is doing; false when it could not
    // be taken yet (a push before the program has joined the session, File, Exit before
    // the main window is there).
    bool Take(Road road)
    {
        switch (road) {
        case Road::FileExit:
            if (controls::Form* main = app::mainwindow::Loaded())
                if (auto* exit = main->findChild<QAction*>(QStringLiteral("mnuFileExit")); exit && exit->isEnabled()) {
                    exit->trigger();
                    return true;
                }
            return false;
        case Road::Closedown: return district_->Push("CLOSEDOWN");
        case Road::Terminate: return district_->Push("TERMINATE");
        case Road::HostCut: relay_->Cut(); return true;
        case Road::SettingsClosed: return district_->Suited().AdminOk({{"cmd", "fail"}, {"kind", "gone"}});
        case Road::SettingsStopped:
            if (::kill(static_cast<pid_t>(district_->Suited().Pid()), SIGSTOP) != 0)
                return false;
            stopped_ = true;
            // Read at each call: no call is under way while a timer of the test runs.
            qputenv("ZRVRQM_TIMEOUT_MS", QByteArray::number(kSettingsWaitMs));
            return true;
        case Road::SettingsGarbage: return district_->Suited().AdminOk({{"cmd", "fail"}, {"kind", "garbage"}});
        }
        return false;
    }
    // Takes the road at the first moment it can be taken.
    void TakeWhenItCan(Road road, QTimer& timer, bool& taken)
    {
        QObject::connect(&timer, &QTimer::timeout, [this, road, &timer, &taken] {
            if (!taken && Take(road)) {
                taken = true;
                timer.stop();
            }
        });
        timer.start(5);
    }

    // The run ends by the road: once, by the shutdown, with nothing left open.
    void ExpectClosedBy(Road road, const std::string& drill)
    {
        SCOPED_TRACE(drill);
        std::cout << "drill: " << drill << std::endl;
        bool ended = false;
        try {
            ended = PumpUntil([] { return EndsOfRun() > 0; }, kEndMs);
        } catch (const testsupport::ProcessEnded& e) {
            ADD_FAILURE() << "the program ended at once with status " << e.status
                          << " instead of by its shutdown; boxes: " << told_.join(" | ").toStdString() << "\nerrors: "
                          << ErrorReports().toStdString();
            return;
        }
        EXPECT_TRUE(ended) << "the run did not end; boxes: " << told_.join(" | ").toStdString();
        // Whatever a command still had queued runs out. A later call of the shutdown (a second
        // road met on the way out) ends the run again, which changes nothing.
        PumpUntil([] { return false; }, 300);
        EXPECT_TRUE(util::Util().gbooClosing);
        EXPECT_EQ(util::Util().runExitStatus, ExitStatusOf(road));
        for (controls::Form* form : controls::LoadedForms())
            ADD_FAILURE() << "a window is left loaded: " << form->objectName().toStdString();
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->isVisible())
                ADD_FAILURE() << "a window is left open: " << widget->objectName().toStdString() << " "
                              << widget->metaObject()->className();
        // The settings proxy's own members report a link gone (462) through the error window
        // before the session's road tells of the loss; nothing else is an error here.
        for (const auto& [number, report] : errorReports_)
            if (number != 462 || ExitStatusOf(road) == 0)
                ADD_FAILURE() << "an error was intercepted: " << report.toStdString() << "\nboxes: "
                              << told_.join(" | ").toStdString();
        if (ExitStatusOf(road) != 0) {
            EXPECT_EQ(told_.filter(QStringLiteral("The connection to the settings server ZRVRQM was lost")).size(), 1)
                << told_.join(" | ").toStdString();
        }
        EXPECT_LE(district_->ShutdownRequests() - shutdownsBefore_, 1);
        std::cout << "       host requests: " << district_->Codes().mid(codesBefore_).join(' ').toStdString()
                  << "; settings calls: " << district_->Suited().Messages(QStringLiteral("call")).size() - callsBefore_
                  << std::endl;
    }

    // A start closed by the road at the start-up step `step`: the host's step-th request (0:
    // before any), or for the settings server's breaking answers its step-th call.
    void StartupDrill(Road road, int step)
    {
        const std::string drill = std::string(RoadName(road)) + " at start-up step " + std::to_string(step);
        ReadyForNextStart();
        QTimer watch;
        bool taken = false;
        const int requestsBefore = static_cast<int>(apptest::RequestCodes(district_->Host().Log()).size());
        if (road == Road::SettingsGarbage || road == Road::SettingsClosed) {
            // The server breaks its answer to the step-th call the program makes: bytes that
            // are no frame, a length of 2 GiB or just past the largest frame, half a frame.
            static const char* const kBroken[] = {"garbage", "hugelength", "oversize", "cut"};
            const char* kind = road == Road::SettingsClosed ? "close" : kBroken[Draw(0, 3)];
            ASSERT_TRUE(district_->Suited().AdminOk({{"cmd", "fail"}, {"kind", kind}, {"skip", step}}));
            taken = true;
        } else {
            QObject::connect(&watch, &QTimer::timeout, [&] {
                const int requests =
                    static_cast<int>(apptest::RequestCodes(district_->Host().Log()).size()) - requestsBefore;
                const bool shown = app::mainwindow::Loaded() && app::mainwindow::Loaded()->isVisible();
                if (taken || (requests < step && !shown))
                    return;
                taken = Take(road);
                if (taken)
                    watch.stop();
            });
            watch.start(1);
        }
        std::optional<int> endedAtOnce;
        try {
            modMain::Main(DrillArguments());
        } catch (const testsupport::ProcessEnded& e) {
            endedAtOnce = e.status;
        }
        if (endedAtOnce) {
            // Only a start that could not join the session ends at once: the user is told,
            // and the run ends as a failure.
            std::cout << "drill: " << drill << " (ended at once)" << std::endl;
            EXPECT_NE(ExitStatusOf(road), 0) << drill;
            EXPECT_EQ(*endedAtOnce, 1) << drill;
            EXPECT_EQ(told_.size(), 1) << drill << ": " << told_.join(" | ").toStdString();
        } else {
            // A step past the end of the chain: the road is taken on the shown window.
            PumpUntil([&] { return taken || EndsOfRun() > 0; }, kChainMs);
            ExpectClosedBy(road, drill);
        }
        watch.stop();
    }

    enum class Command { Retrieve, SelectUsers, GetPreset, DesignerRuns, Print, TextToPdf };
    static const char* CommandName(Command command)
    {
        switch (command) {
        case Command::Retrieve: return "a retrieve";
        case Command::SelectUsers: return "Select User(s)";
        case Command::GetPreset: return "Get Preset";
        case Command::DesignerRuns: return "a designer's quick report and Word hand-off";
        case Command::Print: return "the print dialog";
        case Command::TextToPdf: return "text to PDF";
        }
        return "";
    }

    // The signed-on user's first ready report chosen in the report grid.
    static bool ChooseReadyReport(app::frmMain* frm)
    {
        controls::ZRVDataGrid* grid = frm->qdegItems(browser::kReportGrid);
        for (int row = 1; row < grid->RowTotal(); ++row)
            if (grid->CellValue(row, browser::kColReady) == "Y" && grid->CellValue(row, browser::kColPFile) == "Exists") {
                for (int other = 1; other < grid->RowTotal(); ++other)
                    grid->SetCellValue(other, browser::kColSlct, other == row ? "Y" : "N");
                grid->SetCurrentCell(row, 1);
                return true;
            }
        return false;
    }
    static void Trigger(app::frmMain* frm, const char* name)
    {
        if (auto* action = frm->findChild<QAction*>(QString::fromLatin1(name)); action && action->isEnabled())
            action->trigger();
    }

    // A command started on the shown program and closed by the road `delayMs` later, from
    // inside whatever the command is doing then.
    void CommandDrill(Command command, Road road, int delayMs, bool roadFirst = false)
    {
        const std::string drill = std::string(RoadName(road)) + " " + std::to_string(delayMs) + " ms into " +
                                  CommandName(command);
        ReadyForNextStart();
        modMain::Main(DrillArguments());
        app::frmMain* frm = nullptr;
        ASSERT_TRUE(PumpUntil(
            [&] {
                frm = qobject_cast<app::frmMain*>(app::mainwindow::Loaded());
                return frm && frm->isVisible() && frm->isEnabled() && !browser::ReloadRunning() &&
                       frm->qdegItems(browser::kReportGrid)->RowTotal() > 3;
            },
            kChainMs))
            << drill << ": no main window";
        QPointer<app::frmMain> main(frm);
        ASSERT_TRUE(ChooseReadyReport(frm)) << drill;
        viewer::frmView* view = nullptr;
        if (command == Command::GetPreset || command == Command::DesignerRuns) {
            // The designer is opened on a retrieved report first.
            app::Seams().RetrievePrintFile(0, QString());
            view = apptest::ArrivedInSlotOne(kChainMs);
            ASSERT_NE(view, nullptr) << drill;
        }
        QTimer roadTimer;
        bool taken = false;
        if (roadFirst)
            TakeWhenItCan(road, roadTimer, taken);
        bool started = false;
        // The command runs from the event loop, as a person's click does, so that its modal
        // windows and waits are below the road when it is taken.
        QTimer::singleShot(0, [&, view = QPointer<viewer::frmView>(view)] {
            started = true;
            if (!main)
                return;
            switch (command) {
            case Command::Retrieve: app::Seams().RetrievePrintFile(0, QString()); break;
            case Command::SelectUsers: Trigger(main, "mnuFileChangeUser"); break;
            case Command::Print: Trigger(main, "mnuOptions(4)"); break;
            case Command::TextToPdf: Trigger(main, "mnuOptions(7)"); break;
            case Command::GetPreset:
                if (view) {
                    view->OpenDownloadReportForm();
                    for (controls::Form* form : controls::LoadedForms())
                        if (auto* designer = qobject_cast<designer::frmReport*>(form))
                            designer->GetPreset();
                }
                break;
            case Command::DesignerRuns:
                if (view) {
                    view->OpenDownloadReportForm();
                    QPointer<designer::frmReport> designer;
                    for (controls::Form* form : controls::LoadedForms())
                        if (auto* found = qobject_cast<designer::frmReport*>(form))
                            designer = found;
                    // Get Preset, Send to Quick Report, Open in Word: each by its button, as
                    // long as the window is there.
                    for (int button : {2, 4, 8})
                        if (controls::IsLoaded(designer))
                            designer->tbrDown_ButtonClick(button);
                }
                break;
            }
        });
        if (!roadFirst)
            QTimer::singleShot(delayMs, [&] { TakeWhenItCan(road, roadTimer, taken); });
        PumpUntil([&] { return started; }, kChainMs);
        ExpectClosedBy(road, drill);
    }

    int Draw(int from, int to) { return static_cast<int>(random_.bounded(from, to + 1)); }

    // The command closed by every road, each at a time drawn anew.
    void RunCommandDrills(Command command)
    {
        ASSERT_TRUE(StartDrillDistrict()) << district_->Error().toStdString();
        for (int round = 0; round < Rounds(); ++round)
            for (Road road : {Road::FileExit, Road::Closedown, Road::Terminate, Road::HostCut, Road::SettingsClosed,
                              Road::SettingsStopped, Road::SettingsGarbage}) {
                CommandDrill(command, road, Draw(0, 400));
                if (HasFatalFailure())
                    return;
            }
    }

    std::unique_ptr<HostRelay> relay_;
    QRandomGenerator random_;
    QStringList told_;
    std::vector<std::pair<int32_t, QString>> errorReports_;
    QString ErrorReports() const
    {
        QStringList all;
        for (const auto& [number, report] : errorReports_)
            all << report;
        return all.join(QStringLiteral(" | "));
    }
    bool stopped_ = false;
    int shutdownsBefore_ = 0;
    qsizetype codesBefore_ = 0;
    size_t callsBefore_ = 0;
};

// The start-up chain's steps: the host's nine requests from the handshake to the first new
// files check (a step past the last is taken on the shown window), and the settings server's
// calls up to the shown main window.
constexpr int kStartupSteps = 10;
constexpr int kSettingsCalls = 100;
constexpr int kSettingsStride = 8;

}  // namespace

TEST_F(CloseDrillsOnHost, StartUpClosedByTheSession)
{
    ASSERT_TRUE(StartDrillDistrict()) << district_->Error().toStdString();
    for (int round = 0; round < Rounds(); ++round)
        for (int step = 0; step <= kStartupSteps; ++step) {
            StartupDrill(Draw(0, 1) == 0 ? Road::Closedown : Road::Terminate, step);
            if (HasFatalFailure())
                return;
        }
}

TEST_F(CloseDrillsOnHost, StartUpClosedByACutHostLink)
{
    ASSERT_TRUE(StartDrillDistrict()) << district_->Error().toStdString();
    for (int round = 0; round < Rounds(); ++round)
        for (int step = 0; step <= kStartupSteps; ++step) {
            StartupDrill(Road::HostCut, step);
            if (HasFatalFailure())
                return;
        }
}

// The start makes about a hundred calls to the settings server before its main window shows:
// each run breaks the first few (the registration) and one in every eight of the rest, from a
// drawn offset, so that runs with other seeds cover the others.
TEST_F(CloseDrillsOnHost, StartUpClosedByASettingsServerThatBreaksItsAnswer)
{
    ASSERT_TRUE(StartDrillDistrict()) << district_->Error().toStdString();
    for (int round = 0; round < Rounds(); ++round) {
        std::vector<int> calls = {0, 1, 2, 3, 4};
        for (int call = 5 + Draw(0, kSettingsStride - 1); call <= kSettingsCalls; call += kSettingsStride)
            calls.push_back(call);
        for (const int call : calls) {
            StartupDrill(Draw(0, 1) == 0 ? Road::SettingsGarbage : Road::SettingsClosed, call);
            if (HasFatalFailure())
                return;
        }
    }
}

// Each way a settings server can break its answer, at the start's fourth answer (the one that
// opens the session): the user is told of the lost server and the program closes in order.
TEST_F(CloseDrillsOnHost, EveryBrokenAnswerAtTheFourthCallEndsTheStartInOrder)
{
    ASSERT_TRUE(StartDrillDistrict()) << district_->Error().toStdString();
    for (const char* kind : {"close", "garbage", "hugelength", "oversize", "cut"}) {
        SCOPED_TRACE(kind);
        ReadyForNextStart();
        ASSERT_TRUE(district_->Suited().AdminOk({{"cmd", "fail"}, {"kind", kind}, {"skip", 3}}));
        modMain::Main(DrillArguments());
        ExpectClosedBy(Road::SettingsClosed, std::string(kind) + " at the fourth answer");
        if (HasFatalFailure())
            return;
    }
}

// Select User(s) with the settings server stopped first, as a loaded machine can leave it, and
// the question about loading every user answered No: the lost server is told, and after it no
// user window opens and the run ends.
TEST_F(CloseDrillsOnHost, SelectUsersWithTheSettingsServerStoppedOpensNothingAfterTheClose)
{
    ASSERT_TRUE(StartDrillDistrict()) << district_->Error().toStdString();
    for (int round = 0; round < Rounds(); ++round) {
        CommandDrill(Command::SelectUsers, Road::SettingsStopped, 0, true);
        if (HasFatalFailure())
            return;
    }
}

TEST_F(CloseDrillsOnHost, StartUpClosedByASettingsServerStoppedPastItsWait)
{
    ASSERT_TRUE(StartDrillDistrict()) << district_->Error().toStdString();
    for (int round = 0; round < Rounds(); ++round)
        for (int step = 0; step <= kStartupSteps; step += 3) {
            StartupDrill(Road::SettingsStopped, step);
            if (HasFatalFailure())
                return;
        }
}

TEST_F(CloseDrillsOnHost, ARetrieveClosedByEveryRoad) { RunCommandDrills(Command::Retrieve); }
TEST_F(CloseDrillsOnHost, SelectUsersClosedByEveryRoad) { RunCommandDrills(Command::SelectUsers); }
TEST_F(CloseDrillsOnHost, GetPresetClosedByEveryRoad) { RunCommandDrills(Command::GetPreset); }
TEST_F(CloseDrillsOnHost, DesignerRunsClosedByEveryRoad) { RunCommandDrills(Command::DesignerRuns); }
TEST_F(CloseDrillsOnHost, ThePrintDialogClosedByEveryRoad) { RunCommandDrills(Command::Print); }
TEST_F(CloseDrillsOnHost, TextToPdfClosedByEveryRoad) { RunCommandDrills(Command::TextToPdf); }
