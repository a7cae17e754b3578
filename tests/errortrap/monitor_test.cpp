#include "ErrorTrapFixture.h"

#include "errortrap/TraceFrame.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QString>
#include <QTemporaryDir>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace errortrap;

namespace {

// A trace monitor in its own thread (the program is single-threaded; the monitor is
// another program). It asks for one pause on the first line, then lets the program go.
class FakeMonitor {
public:
    explicit FakeMonitor(bool silent) : silent_(silent)
    {
        // A monitor that answers is waited for however loaded the machine: only a silent
        // one may count as "go on" after the program's short wait.
        if (!silent)
            DavuZedi().fsMonitorAnswerMs = 10000;
        QLocalServer::removeServer(MonitorSocketName());
        thread_ = std::thread([this] { Run(); });
        while (!listening_)
            std::this_thread::yield();
    }
    ~FakeMonitor() { Stop(); }
    // Ends the monitor; what it saw can then be read safely.
    void Stop()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    std::vector<QByteArray> received;
    std::atomic<int> questions{0};
    std::atomic<bool> connected{false};
    std::atomic<bool> programLeft{false};

private:
    void Run()
    {
        QLocalServer server;
        server.listen(MonitorSocketName());
        listening_ = true;
        if (!server.waitForNewConnection(5000))
            return;
        QLocalSocket* socket = server.nextPendingConnection();
        connected = true;
        int pauseAnswers = 0;
        while (!stop_) {
            if (!socket->canReadLine() && !socket->waitForReadyRead(50)) {
                if (socket->state() != QLocalSocket::ConnectedState && socket->bytesAvailable() == 0) {
                    programLeft = true;
                    break;
                }
                continue;
            }
            const QByteArray head = socket->readLine().trimmed();
            if (head.startsWith("T ")) {
                const int length = head.mid(2).toInt();
                QByteArray body;
                while (body.size() < length && (socket->bytesAvailable() || socket->waitForReadyRead(1000)))
                    body += socket->read(length - body.size());
                received.push_back(body);
                if (!silent_)
                    socket->write(received.size() == 1 ? "128\n" : "0\n");
            } else if (head == "Q 1") {
                ++questions;
                socket->write(pauseAnswers++ == 0 ? "1\n" : "0\n");
            } else if (head == "Q 2") {
                ++questions;
                socket->write("0\n");
            }
            socket->waitForBytesWritten(1000);
        }
    }

    bool silent_;
    std::thread thread_;
    std::atomic<bool> listening_{false};
    std::atomic<bool> stop_{false};
};

using Monitor = ErrorTrapTest;

TEST_F(Monitor, LinesGoToTheMonitorWhichCanPauseTheProgram)
{
    QWidget window;
    window.show();
    FakeMonitor monitor(false);
    fsSTART();  // connects and sends the start line, which asks for a pause
    ASSERT_TRUE(DavuZedi().fsMonitorPresent);
    EXPECT_TRUE(window.isEnabled()) << "windows come back after the pause";
    EXPECT_EQ(monitor.questions.load(), 3);  // still paused?, resume now?, still paused?
    fsPUSH("modMain", "Sub Main", "()");
    fsPOP("modMain", "Sub Main", "()");
    DavuZedi().fsMonitorPresent = false;  // let the monitor thread finish reading
    ASSERT_EQ(monitor.received.size(), 3u);
    EXPECT_TRUE(monitor.received[0].contains(" - start DavuZedi client v"));
    EXPECT_TRUE(monitor.received[1].endsWith("] ->modMain : Sub Main\r\n")) << "no argument text without settings";
    EXPECT_TRUE(monitor.received[2].contains("] <-modMain : Sub Main"));
}

TEST_F(Monitor, SilentMonitorCountsAsGoOn)
{
    FakeMonitor monitor(true);
    fsSTART();
    ASSERT_TRUE(DavuZedi().fsMonitorPresent);
    fsPUSH("modMain", "Sub Main", "()");
    EXPECT_EQ(DavuZedi().fsDepth, 1);
    EXPECT_EQ(monitor.questions.load(), 0);
}

TEST_F(Monitor, NoMonitorMeansNoDestination)
{
    QLocalServer::removeServer(MonitorSocketName());
    fsSTART();
    EXPECT_FALSE(DavuZedi().fsMonitorPresent);
}

// Only a monitor of this user sees the call tree or may pause the program. The peer's user
// id comes from the kernel; the look-up is replaced to play another user's monitor.
TEST_F(Monitor, OnlyAMonitorOfThisUserIsTaken)
{
    struct Case {
        const char* name;
        PeerUidLookup lookup;  // empty: the kernel's answer
        bool taken;
    };
    const std::vector<Case> cases = {
        {"this user's", {}, true},
        {"another user's", [](qintptr, uid_t& uid) { uid = getuid() + 1; return true; }, false},
        {"a peer that cannot be told", [](qintptr, uid_t&) { return false; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetForTesting();
        SetPeerUidLookupForTesting(c.lookup);
        QWidget window;
        window.show();
        FakeMonitor monitor(false);  // answers the first line with a pause
        fsSTART();
        fsPUSH("modMain", "Sub Main", "()");
        fsPOP("modMain", "Sub Main", "()");
        EXPECT_EQ(DavuZedi().fsMonitorPresent, c.taken);
        EXPECT_TRUE(window.isEnabled());
        if (!c.taken) {
            EXPECT_FALSE(DavuZedi().fsMonitorWindow) << "the connection is let go";
        }
        DavuZedi().fsMonitorPresent = false;
        DavuZedi().fsMonitorWindow.reset();
        SetPeerUidLookupForTesting({});
        // It reads what is left, then sees the program gone.
        for (int i = 0; i < 1000 && !monitor.programLeft; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(monitor.programLeft.load());
        EXPECT_TRUE(monitor.connected.load()) << "the monitor was reached";
        monitor.Stop();
        EXPECT_EQ(monitor.received.size(), c.taken ? 3u : 0u);
        EXPECT_EQ(monitor.questions.load(), c.taken ? 3 : 0) << "a refused monitor cannot pause the program";
    }
}

// A failure once the logs are open (here the monitor's peer check) shows the module's internal
// box naming the start and ends the start there: what was set stays, and it is not repeated.
TEST_F(Monitor, AFailureAfterTheSettingsShowsTheInternalBoxAndEndsTheStart)
{
    SetPeerUidLookupForTesting([](qintptr, uid_t&) -> bool { throw rt::RuntimeError(5); });
    FakeMonitor monitor(false);
    testsupport::MsgBoxes().Answer(shell::ResultOK);
    EXPECT_NO_THROW({
        TraceFrame f("modMain", "Sub Main");
        EXPECT_EQ(DavuZedi().fsDepth, 1) << "the entry trace goes on";
    });
    const auto& boxes = testsupport::MsgBoxes().Shown();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].prompt, QStringLiteral("fsSTART() generated error 5, '") + rt::ErrorText(5)
                                   + QStringLiteral("', inside DAVUZEDI\r\n"));
    EXPECT_EQ(boxes[0].title, QStringLiteral("DavuZedi - Internal Error Handler"));
    EXPECT_EQ(boxes[0].icon, shell::Critical);
    const State& s = DavuZedi();
    EXPECT_TRUE(s.fsStarted);
    EXPECT_TRUE(s.fsCallStack0.startsWith(QStringLiteral("DavuZedi(tm) : Program START <")));
    EXPECT_EQ(s.fsLinePrefix, QStringLiteral("[test_errortrap] ")) << "set before the failing step";
    EXPECT_FALSE(s.fsMonitorPresent);
    EXPECT_EQ(s.fsOwnSource, QString()) << "nothing after the failing step ran";
    fsSTART();
    EXPECT_EQ(boxes.size(), 1u) << "the start is not repeated";
    SetPeerUidLookupForTesting({});
    for (int i = 0; i < 1000 && !monitor.programLeft; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    monitor.Stop();
    EXPECT_TRUE(monitor.received.empty()) << "no start line";
}

// Sets an environment variable for a scope; unset when the value is empty.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QString& value) : name_(name)
    {
        if (qEnvironmentVariableIsSet(name))
            saved_ = qgetenv(name);
        if (value.isEmpty())
            qunsetenv(name_);
        else
            qputenv(name_, QFile::encodeName(value));
    }
    ~ScopedEnv()
    {
        if (saved_)
            qputenv(name_, *saved_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    std::optional<QByteArray> saved_;
};

bool MakeFolder(const QString& path, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    return mkdir(name.constData(), 0700) == 0 && chmod(name.constData(), mode) == 0;
}

mode_t ModeOf(const QString& path)
{
    struct stat info {};
    return lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode : 0;
}

// Someone else's folder can only be made by root; elsewhere those cases are left out.
bool CanGiveAway() { return geteuid() == 0; }

constexpr uid_t kOtherUser = 65534;

// A folder `base`/`name` in the given state; returns its path.
enum class Kind { Private, Mode0755, Mode0750, Mode0500, LinkToPrivate, File, OtherUsers, TooLong, Missing };
QString Prepare(const QString& base, const QString& name, Kind kind)
{
    const QString path = base + QLatin1Char('/') + name;
    switch (kind) {
    case Kind::Private: EXPECT_TRUE(MakeFolder(path, 0700)); break;
    case Kind::Mode0755: EXPECT_TRUE(MakeFolder(path, 0755)); break;
    case Kind::Mode0750: EXPECT_TRUE(MakeFolder(path, 0750)); break;
    case Kind::Mode0500: EXPECT_TRUE(MakeFolder(path, 0500)); break;
    case Kind::LinkToPrivate:
        EXPECT_TRUE(MakeFolder(path + QStringLiteral(".target"), 0700));
        EXPECT_EQ(symlink(QFile::encodeName(path + QStringLiteral(".target")).constData(), QFile::encodeName(path).constData()), 0);
        break;
    case Kind::File: {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        break;
    }
    case Kind::OtherUsers:
        EXPECT_TRUE(MakeFolder(path, 0700));
        EXPECT_EQ(chown(QFile::encodeName(path).constData(), kOtherUser, kOtherUser), 0);
        break;
    case Kind::TooLong: {
        // The socket's path would pass the 107 bytes of a local socket name.
        const QString longPath = path + QLatin1Char('/') + QString(100, QLatin1Char('d'));
        EXPECT_TRUE(QDir().mkpath(longPath));
        EXPECT_TRUE(MakeFolder(longPath + QStringLiteral("/x"), 0700));
        return longPath + QStringLiteral("/x");
    }
    case Kind::Missing: break;
    }
    return path;
}

const QString kShared = QStringLiteral("/tmp/zrv-trace-monitor");

// The runtime folder is used only when it is a real folder of this user's with mode 0700;
// otherwise the private data folder takes its place. Never a shared path.
TEST_F(Monitor, RuntimeFolderIsTakenOnlyWhenPrivate)
{
    struct Case {
        const char* name;
        Kind kind;
        bool taken;
    };
    std::vector<Case> cases = {
        {"private", Kind::Private, true},
        {"others may enter", Kind::Mode0755, false},
        {"the group may read", Kind::Mode0750, false},
        {"not writable", Kind::Mode0500, false},
        {"a link to a private folder", Kind::LinkToPrivate, false},
        {"a file", Kind::File, false},
        {"missing", Kind::Missing, false},
        {"socket name too long", Kind::TooLong, false},
    };
    if (CanGiveAway())
        cases.push_back({"another user's", Kind::OtherUsers, false});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir base;
        ASSERT_TRUE(base.isValid());
        const QString runtime = Prepare(base.path(), QStringLiteral("run"), c.kind);
        ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", runtime);
        ScopedEnv appData("APPDATA", base.path() + QStringLiteral("/appdata"));
        const mode_t before = ModeOf(runtime);
        const QString name = MonitorSocketName();
        if (c.taken) {
            EXPECT_EQ(name, runtime + QStringLiteral("/zrv-trace-monitor"));
        } else {
            EXPECT_EQ(name, base.path() + QStringLiteral("/appdata/zrv/zrv-trace-monitor"));
            EXPECT_EQ(ModeOf(base.path() + QStringLiteral("/appdata/zrv")) & 07777, 0700u);
        }
        EXPECT_EQ(ModeOf(runtime), before) << "the runtime folder is never changed";
        EXPECT_NE(name, kShared);
    }
    for (const QString& odd : {QString(), QStringLiteral("relative/run")}) {
        SCOPED_TRACE(odd.toStdString());
        QTemporaryDir base;
        ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", odd);
        ScopedEnv appData("APPDATA", base.path());
        EXPECT_EQ(MonitorSocketName(), base.path() + QStringLiteral("/zrv/zrv-trace-monitor"));
    }
}

// With neither the runtime folder nor the data folder usable, a folder of the user's own in
// the temporary folder is made; one that someone else made or opened up is never taken or
// changed, and then no monitor is asked at all.
TEST_F(Monitor, LastChoiceIsAnOwnFolderInTheTemporaryFolderOrNoMonitor)
{
    struct Case {
        const char* name;
        bool dataTooLong;  // else the data folder is a link
        Kind temp;         // zrv-<uid> in the temporary folder as found
        bool taken;
    };
    std::vector<Case> cases = {
        {"made afresh", false, Kind::Missing, true},
        {"data folder name too long, made afresh", true, Kind::Missing, true},
        {"already ours", false, Kind::Private, true},
        {"opened up", false, Kind::Mode0755, false},
        {"a link", false, Kind::LinkToPrivate, false},
        {"a file", false, Kind::File, false},
    };
    if (CanGiveAway())
        cases.push_back({"another user's", false, Kind::OtherUsers, false});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetForTesting();
        QTemporaryDir base;
        ASSERT_TRUE(base.isValid());
        // The data folder is APPDATA/zrv.
        QString appDataPath = base.path() + QLatin1Char('/') + QString(100, QLatin1Char('a'));
        if (!c.dataTooLong) {
            appDataPath = base.path() + QStringLiteral("/appdata");
            ASSERT_TRUE(MakeFolder(appDataPath, 0700));
            Prepare(appDataPath, QStringLiteral("zrv"), Kind::LinkToPrivate);
        }
        ASSERT_TRUE(MakeFolder(base.path() + QStringLiteral("/tmp"), 0700));
        const QString own = Prepare(base.path() + QStringLiteral("/tmp"), QStringLiteral("zrv-") + QString::number(getuid()), c.temp);
        const mode_t before = ModeOf(own);
        ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", base.path() + QStringLiteral("/no-such-folder"));
        ScopedEnv appData("APPDATA", appDataPath);
        ScopedEnv temp("TMPDIR", base.path() + QStringLiteral("/tmp"));

        const QString name = MonitorSocketName();
        EXPECT_NE(name, kShared);
        if (c.taken) {
            EXPECT_EQ(name, own + QStringLiteral("/zrv-trace-monitor"));
            EXPECT_EQ(ModeOf(own), mode_t(S_IFDIR | 0700));
            continue;
        }
        EXPECT_EQ(name, QString());
        EXPECT_EQ(ModeOf(own), before) << "a folder found is never changed";
        // A listener on the old shared name in this temporary folder is not asked either.
        QLocalServer shared;
        ASSERT_TRUE(shared.listen(base.path() + QStringLiteral("/tmp/zrv-trace-monitor")));
        fsSTART();
        EXPECT_FALSE(DavuZedi().fsMonitorPresent);
        EXPECT_FALSE(shared.waitForNewConnection(0));
    }
}

}  // namespace
