// The orderly shutdown: the closing mark, the two-second wait, the windows, the host's one
// shutdown request, the release of the shared objects and the end of the run; the local
// copies by "SaveLocal"; the splash window's close by hand.

#include "AppTestSupport.h"
#include "FakeHost.h"
#include "HostdProcess.h"

#include "app/CloseDown.h"
#include "app/modMain.h"
#include "errortrap/DavuZedi.h"
#include "hostlink/CSocketPVRT.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Events.h"
#include "settings/MFProxy.h"
#include "ui/CloseDownSeam.h"
#include "ui/frmSplash.h"
#include "ui/frmStatus.h"
#include "ui/modSystray.h"
#include "util/Status.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <optional>
#include <vector>

using apptest::AppTest;

namespace {

// A window that counts how often it is asked to unload.
class CountingForm : public controls::Form {
public:
    explicit CountingForm(const QString& name) : controls::Form(name) {}
    int asked = 0;
    int lastMode = -1;

protected:
    // Records the request and leaves Cancel as it came, so this window does not hold up a close;
    // the mode tells a close by the program from one by a person.
    void Form_QueryUnload(int& Cancel, int UnloadMode) override
    {
        (void)Cancel;
        ++asked;
        lastMode = UnloadMode;
    }
};

// The count sits at namespace level because the end-of-run hook is a plain function with no object
// to write to. SetUp puts it back to zero, so a test can compare it with an exact number.
int g_endsOfRun = 0;
void CountEndOfRun() { ++g_endsOfRun; }

// Swaps the end of the run for a counter, so that modMain::CloseDown returns to the test and its
// effects can be checked.
class CloseDownTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        ui::frmSplash::ResetForTesting();
        modMain::InstallHooks();
        g_endsOfRun = 0;
        modMain::SetEndOfRun(&CountEndOfRun);
    }
    void TearDown() override
    {
        // The hook, the link and the close-down seams are global, so they are taken away here
        // before the base class tears down; left in place they would reach into the next test.
        modMain::SetEndOfRun(nullptr);
        hostlink::ReleaseSocketPVRT();
        ui::SetCloseDown(nullptr);
        session::SetCloseDown(nullptr);
        ui::frmSplash::ResetForTesting();
        util::SetStatusDisplay({});
        // The condition is false each time, so this simply runs events for the full 20 ms and lets
        // work still queued by the closed windows finish before the base teardown.
        sockettest::PumpUntil([] { return false; }, 20);
        AppTest::TearDown();
    }
};

TEST_F(CloseDownTest, FirstCallWaitsClosesEveryWindowAndReleasesTheObjects)
{
    rt::ScopedTestClock clock;
    auto* shown = new CountingForm(QStringLiteral("frmOther"));
    shown->Show();
    // Loaded but not shown, to prove that hidden windows are closed too. The QPointer turns null
    // if the window is deleted, which the ASSERT_TRUE(hidden) below checks before its counters are
    // read.
    QPointer<CountingForm> hidden = new CountingForm(QStringLiteral("frmUsers"));
    hidden->Load();
    ui::ConnectStatusWindow();
    util::Util().intStatusDisplayLevel = 9;
    util::Add_status(1, QStringLiteral("Start up"));  // loads the status window hidden
    ASSERT_TRUE(controls::IsFormLoaded(QStringLiteral("frmStatus")));
    hostlink::InstallSocketPVRT(std::make_unique<hostlink::CSocketPVRT>());
    errortrap::fsSTART();  // its first start lets events run; the shutdown's must be the wait
    bool ranDuringTheWait = false;
    // A zero timer fires only when events are processed. The flag therefore ends up true only if
    // the wait runs events and gbooClosing was set before the wait began; a blocking sleep would
    // leave it false.
    QTimer::singleShot(0, [&] { ranDuringTheWait = util::Util().gbooClosing; });

    const int64_t before = clock->MonotonicMs();
    modMain::CloseDown();
    const int64_t waited = clock->MonotonicMs() - before;
    // The lower bound is the two-second wait itself. The upper one leaves 500 ms for the rest of
    // the work, so a wait done twice, at 4000 ms, would fail.
    EXPECT_GE(waited, 2000);
    EXPECT_LT(waited, 2500);
    EXPECT_TRUE(ranDuringTheWait) << "events run during the wait, with the program closing";
    EXPECT_TRUE(util::Util().gbooClosing);
    EXPECT_TRUE(controls::LoadedForms().empty());
    EXPECT_FALSE(ui::TrayIconShown());
    ASSERT_TRUE(hidden);
    // One request exactly: a window asked twice during one shutdown would run its unload handling
    // twice.
    EXPECT_EQ(hidden->asked, 1);
    EXPECT_EQ(hidden->lastMode, controls::FormCode);
    EXPECT_EQ(hostlink::gSocketPVRT, nullptr);
    EXPECT_EQ(session::gZRVClass, nullptr);
    EXPECT_EQ(settings::Settings().gMFProxy, nullptr);
    EXPECT_EQ(g_endsOfRun, 1);

    // A later call does not wait again; it closes what has been opened since.
    auto* late = new CountingForm(QStringLiteral("frmLate"));
    // Opened after the first shutdown has finished, while gbooClosing is still set, so the flag
    // alone must not make the second call skip the windows.
    late->Load();
    const int64_t again = clock->MonotonicMs();
    modMain::CloseDown();
    EXPECT_LT(clock->MonotonicMs() - again, 500);
    EXPECT_EQ(late->asked, 1);
    EXPECT_TRUE(controls::LoadedForms().empty());
    // The end of the run is reached by each completed call, the one without a wait included.
    EXPECT_EQ(g_endsOfRun, 2);
}

TEST_F(CloseDownTest, ClosingTheSplashWindowByHandShutsDownAndEnds)
{
    rt::ScopedTestClock clock;
    QString caption = QStringLiteral("Starting");
    int16_t percent = 1;
    ui::frmSplash::SetSplash(QStringLiteral("Skarnel"), caption, percent, 0, false, 0, QString(), false);
    auto* main = new CountingForm(QStringLiteral("frmOther"));
    main->Load();

    // SetSplash creates the window itself and hands back no pointer, so it is looked up by name.
    controls::Form* splash = controls::FindLoadedForm(QStringLiteral("frmSplash"));
    ASSERT_NE(splash, nullptr);
    // FormControlMenu is the mode of a person's close. On this road the end of the process shows
    // up as an exception, which lets the test go on and look at the state left behind.
    EXPECT_THROW(splash->Unload(controls::FormControlMenu), testsupport::ProcessEnded);
    EXPECT_TRUE(util::Util().gbooClosing);
    EXPECT_FALSE(main->IsLoaded());
    EXPECT_EQ(main->asked, 1);
}

// The shutdown requests the host daemon logged.
int ShutdownRequests(const testsupport::HostdProcess& host)
{
    int count = 0;
    for (const QJsonObject& line : host.Log()) {
        const QJsonObject f = line.value("fields").toObject();
        // Only entries that are requests with cmd 98 count. The field checks below run for each
        // one found and not at all when there is none, so the caller has to check the returned
        // number as well.
        if (line.value("type").toString() == "request" && f.value("cmd").toString() == "98") {
            ++count;
            EXPECT_EQ(f.value("Task_App").toString(), "TVN");
            EXPECT_EQ(f.value("Task_Module").toString(), "TVN");
            EXPECT_EQ(f.value("Task_Task").toString(), "GENERAL");
            EXPECT_EQ(f.value("OptionIn").toString(), "01");
            EXPECT_EQ(f.value("status").toString(), "00");
            EXPECT_EQ(f.value("Message").toString(), "Shut down server");
        }
    }
    return count;
}

class CloseDownWithHost : public CloseDownTest {
protected:
    // Each step needs the one before: the host must be running before its port can be read, and
    // the link object must be installed before it is given an address. Tests call this themselves,
    // after checking that the host program is available.
    void Connect()
    {
        host_.emplace();
        ASSERT_TRUE(host_->Started()) << host_->Error().toStdString();
        hostlink::InstallSocketPVRT(std::make_unique<hostlink::CSocketPVRT>());
        hostlink::gSocketPVRT->Let_Server(QStringLiteral("127.0.0.1"));
        hostlink::gSocketPVRT->Let_Port(host_->PortText());
        hostlink::gSocketPVRT->MakeConnection();
        // The link comes up through events, so they are pumped until the host is ready; a shutdown
        // before that would have no ready host to send its request to.
        ASSERT_TRUE(sockettest::PumpUntil([] { return hostlink::HostLink().gbooServerReady; }, 30000));
    }
    void ExpectOneShutdownRequest()
    {
        // The count is taken only after the host has logged the close of the link. Counted
        // earlier, a second request still on its way would be missed.
        ASSERT_TRUE(host_->WaitForLog(
            [](const std::vector<QJsonObject>& log) {
                for (const QJsonObject& line : log)
                    if (line.value("type").toString() == "closed" || line.value("event").toString() == "closed")
                        return true;
                return false;
            },
            20000))
            << "the host never saw the link close";
        EXPECT_EQ(ShutdownRequests(*host_), 1);
    }
    // Filled by Connect, so a skipped test starts no host process.
    std::optional<testsupport::HostdProcess> host_;
};

TEST_F(CloseDownWithHost, TwiceInARowSendsOneShutdownRequest)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    Connect();
    rt::ScopedTestClock clock;
    modMain::CloseDown();
    // The first call has already released the link object, so this one has nothing to send
    // through, yet it still reaches the end of the run.
    modMain::CloseDown();
    ExpectOneShutdownRequest();
    EXPECT_EQ(g_endsOfRun, 2);
}

TEST_F(CloseDownWithHost, ASecondCallDuringTheWaitDoesTheRestOnce)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    Connect();
    auto* other = new CountingForm(QStringLiteral("frmOther"));
    other->Show();
    rt::ScopedTestClock clock;
    bool objectsGoneAfterSecond = false;
    // Fires inside the first call's wait, so the second call runs nested within the first.
    QTimer::singleShot(0, [&] {
        modMain::CloseDown();
        // Read as soon as the inner call returns and before the outer one resumes, which proves
        // that the inner call did the work.
        objectsGoneAfterSecond = !hostlink::gSocketPVRT && !session::gZRVClass && controls::LoadedForms().empty();
    });
    modMain::CloseDown();
    EXPECT_TRUE(objectsGoneAfterSecond) << "the second call sends, releases and closes";
    ExpectOneShutdownRequest();
    EXPECT_EQ(g_endsOfRun, 1) << "the run ends once, when the first call is done";
}

struct SaveLocalCase {
    const char* name;
    bool settingsArrived;
    // The character put at position 13 of the main options. Anything but Y removes the copies
    // whatever is stored: the first case has the same stored 3 that keeps them in the second.
    QByteArray position13;
    QByteArray stored;  // "SaveLocal"; empty: none
    bool decidedBefore;  // the main window's close has already dealt with the copies
    bool removed;
};

TEST_F(CloseDownTest, LocalCopiesGoBySaveLocalOnEveryRoad)
{
    const SaveLocalCase cases[] = {
        {"13 not Y: removed", true, "N", "3", false, true},
        {"13 Y, kept by 3", true, "Y", "3", false, false},
        {"13 Y, removed by 0", true, "Y", "0", false, true},
        {"13 Y, nothing stored: removed", true, "Y", "", false, true},
        {"13 Y, any other number keeps", true, "Y", "7", false, false},
        {"before the settings arrived nothing is known: kept", false, "N", "", false, false},
        {"the main window's close decided first: not again", true, "N", "", true, false},
    };
    rt::ScopedTestClock clock;
    for (const SaveLocalCase& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        // The shutdown of the case before cleared this pointer, so each case has to set it again.
        session::gZRVClass = &session_;
        modMain::InstallHooks();
        modMain::SetEndOfRun(&CountEndOfRun);
        const QString folder = testsupport::TestAppData() + QStringLiteral("/savelocal");
        util::Util().strUserFilesFolder = folder;
        hostlink::HostLink().gPrintFileFolder = folder + QStringLiteral("/PrintFiles/");
        const QString copy = folder + QStringLiteral("/PrintFiles/TQPL-1.txt");
        // Only the print-file folder is walked: a "PrintFiles" elsewhere in a path decides nothing.
        const QString others[] = {folder + QStringLiteral("/temp/keep.txt"),
                                  folder + QStringLiteral("/PrintFilesOld/keep.txt"),
                                  folder + QStringLiteral("/temp/MyPrintFiles.txt")};
        // Written anew for each case, because an earlier one may have removed the copy and the
        // check below needs it to exist beforehand.
        for (const QString& path : {copy, others[0], others[1], others[2]}) {
            QDir().mkpath(QFileInfo(path).path());
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("x");
        }
        apptest::SetMainOptions(apptest::OptionsWith({{13, c.position13}}));
        app::State().booSettingsArrived = c.settingsArrived;
        app::State().booLocalCopiesRemoved = c.decidedBefore;
        apptest::InstallOfflineProxy();
        // An empty value feeds no setting at all, which is different from feeding a blank one.
        if (!c.stored.isEmpty())
            apptest::FeedSettings(*settings::Settings().gMFProxy, {{"SAVELOCAL", c.stored}});
        modMain::CloseDown();
        EXPECT_EQ(!QFile::exists(copy), c.removed);
        for (const QString& other : others)
            EXPECT_TRUE(QFile::exists(other)) << other.toStdString();
    }
}

}  // namespace
