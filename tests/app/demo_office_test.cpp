// The Word hand-off as a desktop user meets it: a report of the demo user retrieved into a
// viewer and handed to the word processor, on a virtual display with a window manager. The
// office suite must show its window with the report within its time, and when the user
// closes it nothing of the office may be left: no process, no lock file beside the hand-off,
// and none after the program's own end.
//
// ZRV_SCREEN_GRAB=<file> keeps an X window dump of the screen with the office window on it.

#include "AppTestSupport.h"
#include "DemoRun.h"
#include "ProcessList.h"

#include "app/CommandSeams.h"
#include "browser/GridColumns.h"
#include "hostlink/HostLinkGlobals.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/runtime/Paths.h"
#include "util/UtilState.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <csignal>
#include <optional>

namespace {

using apptest::kChainMs;
// The office's first start makes its user profile; a loaded machine has taken over a minute.
constexpr int kWindowMs = 90000;
// Closing it, with a second press or more where the first was lost, on a loaded machine.
constexpr int kGoneMs = 60000;
// How long a person waits for the office to go before pressing again.
constexpr int kPressAgainMs = 5000;
// Xvfb and openbox on two cores shared with sanitized tests have taken over 20 s to come up.
constexpr int kDesktopMs = 60000;

// The output of a short X client against the display; nothing when it fails.
std::optional<QByteArray> ClientOn(const QString& display, const QString& program, const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished(5000);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput();
}

// The same, empty when it fails.
QByteArray RunOn(const QString& display, const QString& program, const QStringList& arguments)
{
    return ClientOn(display, program, arguments).value_or(QByteArray());
}

QByteArray NetUtilityLog()
{
    const QString log = rt::FindAnyCase(util::Util().strDataFolder, QStringLiteral("Log"));
    return apptest::ReadWhole(log + QStringLiteral("/zrvnetutl.log"));
}

// Xvfb on a display number of its own choosing, with openbox managing its windows.
class VirtualDesktop {
public:
    VirtualDesktop()
    {
        // The server writes its display number to our end of its output. No reset when a
        // client leaves: the probes below come and go before the manager is there.
        xvfb_.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                             QStringLiteral("0"), QStringLiteral("1600x1000x24"),
                                             QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                             QStringLiteral("-noreset")});
        if (!xvfb_.waitForStarted(10000)) {
            why_ = QStringLiteral("Xvfb did not start: ") + xvfb_.errorString();
            return;
        }
        QByteArray number;
        apptest::PumpUntil(
            [&] {
                number += xvfb_.readAllStandardOutput();
                return number.contains('\n') || xvfb_.state() == QProcess::NotRunning;
            },
            kDesktopMs);
        if (!number.contains('\n')) {
            why_ = QStringLiteral("Xvfb named no display (%1); it said: %2")
                       .arg(xvfb_.state() == QProcess::NotRunning ? QStringLiteral("ended") : QStringLiteral("still running"),
                            QString::fromLocal8Bit(xvfb_.readAllStandardError()));
            return;
        }
        display_ = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
        // Named is not yet serving: a slow server has refused a client that came at once. The
        // manager, which tries the display once, starts when an X client has read the root
        // window.
        const bool serving = apptest::PumpUntil(
            [&] {
                return xvfb_.state() == QProcess::NotRunning ||
                       ClientOn(display_, QStringLiteral("xprop"), {QStringLiteral("-root")}).has_value();
            },
            kDesktopMs);
        if (!serving || xvfb_.state() == QProcess::NotRunning) {
            why_ = QStringLiteral("Xvfb named %1 but did not serve it (%2); it said: %3")
                       .arg(display_,
                            xvfb_.state() == QProcess::NotRunning ? QStringLiteral("ended") : QStringLiteral("still running"),
                            QString::fromLocal8Bit(xvfb_.readAllStandardError()));
            return;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display_);
        wm_.setProcessEnvironment(env);
        wm_.setProcessChannelMode(QProcess::MergedChannels);
        wm_.start(QStringLiteral("openbox"), {});
        // The manager announces itself on the root window once it has taken the screen.
        managed_ = wm_.waitForStarted(10000) &&
                   apptest::PumpUntil(
                       [&] {
                           return RunOn(display_, QStringLiteral("xprop"),
                                        {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                                      .contains("window id");
                       },
                       kDesktopMs);
        if (!managed_)
            why_ = QStringLiteral("openbox on %1 (%2) did not announce itself; it said: %3; the root window: %4")
                       .arg(display_,
                            wm_.state() == QProcess::NotRunning ? QStringLiteral("ended") : QStringLiteral("running"),
                            QString::fromLocal8Bit(wm_.readAll()),
                            QString::fromLocal8Bit(RunOn(display_, QStringLiteral("xprop"), {QStringLiteral("-root")}).left(2000)));
    }
    ~VirtualDesktop()
    {
        for (QProcess* p : {&wm_, &xvfb_}) {
            if (p->state() == QProcess::NotRunning)
                continue;
            p->terminate();
            if (!p->waitForFinished(10000)) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
    }
    bool Ready() const { return managed_; }
    // Why the desktop is not ready.
    const QString& Why() const { return why_; }
    const QString& Display() const { return display_; }

    // The id of the top-level window whose title holds every one of `parts`, if one is shown.
    std::optional<QString> ShownWindow(const QStringList& parts) const
    {
        static const QRegularExpression line(QStringLiteral("^\\s*(0x[0-9a-f]+) \"(.*)\":"));
        const QByteArray tree = RunOn(display_, QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
        for (const QByteArray& text : tree.split('\n')) {
            const QRegularExpressionMatch m = line.match(QString::fromUtf8(text));
            if (!m.hasMatch())
                continue;
            bool all = true;
            for (const QString& part : parts)
                all = all && m.captured(2).contains(part);
            if (all && RunOn(display_, QStringLiteral("xwininfo"), {QStringLiteral("-id"), m.captured(1)})
                           .contains("Map State: IsViewable"))
                return m.captured(1);
        }
        return std::nullopt;
    }

    // The named top-level windows whose line of the window tree holds `text`, each with its map
    // state, and the one that has the focus.
    QString WindowsNaming(const QString& text) const
    {
        static const QRegularExpression line(QStringLiteral("^\\s*(0x[0-9a-f]+) \"(.*)\":"));
        static const QRegularExpression state(QStringLiteral("Map State: (\\w+)"));
        QString out;
        const QByteArray tree =
            RunOn(display_, QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
        for (const QByteArray& text8 : tree.split('\n')) {
            const QString entry = QString::fromUtf8(text8);
            const QRegularExpressionMatch m = line.match(entry);
            if (!m.hasMatch() || !entry.contains(text, Qt::CaseInsensitive))
                continue;
            const QByteArray info = RunOn(display_, QStringLiteral("xwininfo"), {QStringLiteral("-id"), m.captured(1)});
            out += QStringLiteral("  %1 \"%2\" (%3)\n")
                       .arg(m.captured(1), m.captured(2), state.match(QString::fromUtf8(info)).captured(1));
        }
        const qulonglong focus =
            RunOn(display_, QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}).trimmed().toULongLong();
        return (out.isEmpty() ? QStringLiteral("  none\n") : out) +
               QStringLiteral("  the focus on 0x%1\n").arg(QString::number(focus, 16));
    }

private:
    QProcess xvfb_;
    QProcess wm_;
    QString display_;
    bool managed_ = false;
    QString why_;
};

// What the office was doing: its processes, its windows and the lock files beside the document.
QString OfficeDoing(const VirtualDesktop& desktop, const QString& folder)
{
    QString out = QStringLiteral("its processes:\n");
    for (qint64 pid : apptest::ProcessesNaming(folder)) {
        const QString proc = QStringLiteral("/proc/%1/").arg(pid);
        const QByteArray stat = apptest::ReadWhole(proc + QStringLiteral("stat"));
        QByteArray command = apptest::ReadWhole(proc + QStringLiteral("cmdline"));
        command.replace('\0', ' ');
        out += QStringLiteral("  %1 state %2, waiting in %3: %4\n")
                   .arg(QString::number(pid), QString::fromLatin1(stat.mid(stat.lastIndexOf(')') + 2, 1)),
                        QString::fromLatin1(apptest::ReadWhole(proc + QStringLiteral("wchan"))),
                        QString::fromLocal8Bit(command.trimmed()));
    }
    out += QStringLiteral("its windows:\n") + desktop.WindowsNaming(QStringLiteral("libreoffice"));
    out += QStringLiteral("its lock files:\n");
    const QDir dir(folder);
    const QStringList locks = dir.entryList({QStringLiteral(".~lock.*")}, QDir::Files | QDir::Hidden);
    for (const QString& lock : locks)
        out += QStringLiteral("  %1: %2\n").arg(lock, QString::fromUtf8(apptest::ReadWhole(dir.filePath(lock)).trimmed()));
    if (locks.isEmpty())
        out += QStringLiteral("  none\n");
    return out;
}

// Sets an environment variable for what this process starts, and puts it back.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const QByteArray& value) : name_(name), had_(qEnvironmentVariableIsSet(name))
    {
        old_ = qgetenv(name);
        qputenv(name, value);
    }
    ~ScopedVariable()
    {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

class DemoOfficeOnHost : public apptest::DemoRunTest {
protected:
    void SetUp() override
    {
        for (const char* tool : {"Xvfb", "openbox", "xprop", "xwininfo", "xdotool", "soffice"})
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                GTEST_SKIP() << tool << " is not installed";
        DemoRunTest::SetUp();
    }
    void TearDown() override
    {
        // An office this test started and left behind (an invisible one above all) goes by its id.
        if (!folder_.isEmpty())
            for (qint64 pid : apptest::ProcessesNaming(folder_))
                ::kill(static_cast<pid_t>(pid), SIGKILL);
        DemoRunTest::TearDown();
    }
    QString folder_;
};

TEST_F(DemoOfficeOnHost, AWordHandOffOpensAnOfficeWindowAndClosingItLeavesNothing)
{
    VirtualDesktop desktop;
    ASSERT_TRUE(desktop.Ready()) << "no virtual display with a window manager: " << desktop.Why().toStdString();
    // The program's children see the desktop and really open what they are handed; the
    // office keeps its profile in a folder of the test's.
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    const ScopedVariable display("DISPLAY", desktop.Display().toLocal8Bit());
    const ScopedVariable wayland("WAYLAND_DISPLAY", {});
    const ScopedVariable opens("ZRVNETUTL_LOG_ONLY", "0");
    const ScopedVariable profile("XDG_CONFIG_HOME", config.path().toLocal8Bit());

    ASSERT_TRUE(StartDistrict(FewUsers())) << district_->Error().toStdString();
    app::frmMain* frm = StartProgram();
    ASSERT_NE(frm, nullptr);
    controls::ZRVDataGrid* grid = frm->qdegItems(browser::kReportGrid);
    ASSERT_TRUE(apptest::PumpUntil([&] { return grid->RowTotal() > 1; }, kChainMs)) << grid->RowTotal() << " rows";
    int row = 0;
    for (int r = 1; r < grid->RowTotal() && !row; ++r)
        if (grid->CellValue(r, browser::kColReady) == "Y" && grid->CellValue(r, browser::kColPFile) == "Exists")
            row = r;
    ASSERT_GT(row, 0) << "no report the user can open";
    grid->SetCurrentCell(row, 1);
    app::Seams().RetrievePrintFile(0, QString());
    viewer::frmView* view = apptest::ArrivedInSlotOne(kChainMs);
    ASSERT_NE(view, nullptr);

    folder_ = hostlink::HostLink().gPrintFileFolder;
    ASSERT_FALSE(folder_.isEmpty());
    view->tbMain_ButtonClick(7);
    // The hand-off's document, beside its plain copy.
    QString document;
    ASSERT_TRUE(apptest::PumpUntil(
        [&] {
            const QStringList found = QDir(folder_).entryList({QStringLiteral("*Word.fodt")}, QDir::Files);
            document = found.value(0);
            return !document.isEmpty();
        },
        kChainMs))
        << "the net utility prepared no document";

    const QStringList title{QFileInfo(document).completeBaseName(), QStringLiteral("LibreOffice")};
    const bool shown = apptest::PumpUntil([&] { return desktop.ShownWindow(title) != std::nullopt; }, kWindowMs);
    ASSERT_TRUE(shown) << "no office window shows " << document.toStdString() << "; the net utility's log:\n"
                       << NetUtilityLog().toStdString();
    if (const QString grab = qEnvironmentVariable("ZRV_SCREEN_GRAB"); !grab.isEmpty()) {
        // The window maps before the office has drawn the pages into it.
        apptest::PumpUntil([] { return false; }, 3000);
        RunOn(desktop.Display(), QStringLiteral("xwd"),
              {QStringLiteral("-root"), QStringLiteral("-silent"), QStringLiteral("-out"), grab});
    }
    const std::vector<qint64> office = apptest::ProcessesNaming(folder_);
    EXPECT_FALSE(office.empty());

    // The user closes the office as a person does, from its document window, and presses again
    // when it stays: a key can come before a loaded office takes keys, and a moment after the
    // document shows, a first start puts its tip of the day in front, which ignores the key.
    const auto gone = [&] { return apptest::ProcessesNaming(folder_).empty(); };
    int presses = 0;
    QDeadlineTimer again(0);
    const bool closed = apptest::PumpUntil(
        [&] {
            if (gone())
                return true;
            if (!again.hasExpired())
                return false;
            if (const std::optional<QString> shown = desktop.ShownWindow(title)) {
                RunOn(desktop.Display(), QStringLiteral("xdotool"),
                      {QStringLiteral("windowactivate"), QStringLiteral("--sync"), *shown});
                RunOn(desktop.Display(), QStringLiteral("xdotool"),
                      {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+q")});
                ++presses;
            }
            again.setRemainingTime(kPressAgainMs);
            return gone();
        },
        kGoneMs);
    EXPECT_TRUE(closed) << "the office still runs after Ctrl+Q in its window " << presses << " times; "
                        << OfficeDoing(desktop, folder_).toStdString();
    EXPECT_TRUE(QDir(folder_).entryList({QStringLiteral(".~lock.*")}, QDir::Files | QDir::Hidden).isEmpty());

    CloseDownProgram();
    for (qint64 pid : office)
        EXPECT_FALSE(apptest::Alive(pid)) << pid;
    EXPECT_TRUE(testsupport::MsgBoxes().Shown().empty()) << testsupport::MsgBoxes().Shown()[0].prompt.toStdString();
}

}  // namespace
