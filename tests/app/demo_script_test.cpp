// scripts/demo as a new user meets it: a fresh home folder without any data, runtime or
// display of its own, so the script makes the data folder and a runtime folder and starts
// the program under a virtual display. The programs come from this build (nothing is built
// twice). The session's TERMINATE ends the program; then nothing the script started may be
// left: no host daemon, no settings server, no CUPS scheduler, no work folder. Nor when the
// stand-ins stand stopped as the program ends, and a folder without the programs is told
// before anything starts.

#include "AppTestSupport.h"
#include "DemoDistrict.h"
#include "ProcessList.h"
#include "SuitedProcess.h"
#include "TestSupport.h"

#include "platform/runtime/App.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

// Generous: the machine may be loaded and the build sanitized; the script makes the whole
// demo district first.
constexpr int kShownMs = 150000;
using apptest::kExitMs;
// The script gives a stand-in a few seconds to end once the program has; this is well past
// them, and short of forever.
constexpr int kEndMs = 30000;

QString ScriptPath() { return QStringLiteral(ZRV_SOURCE_DIR "/scripts/demo"); }

using apptest::Alive;
using apptest::Descendants;
using apptest::ProcessesNaming;
QByteArray ReadScriptFile(const QString& path) { return apptest::ReadWhole(path); }

QString CommandName(qint64 pid)
{
    return QString::fromLocal8Bit(ReadScriptFile(QStringLiteral("/proc/%1/comm").arg(pid))).trimmed();
}

// The state letter of a process ("T": stopped), empty once it is gone.
QByteArray StateOf(qint64 pid)
{
    const QByteArray stat = ReadScriptFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype end = stat.lastIndexOf(')');
    return end < 0 ? QByteArray() : stat.mid(end + 2, 1);
}

// One run of the script, as a new account runs it.
class DemoRun {
public:
    // `programs`: what ZRV_DEMO_PROGRAMS names (by default this build's program folder).
    explicit DemoRun(const QString& home, const QString& programs = rt::App().Path)
    {
        record_ = dir_.filePath(QStringLiteral("unattended.txt"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Nothing of this account or of the test run: no display, no runtime, data or config
        // folders, no settings server, printing scheduler or platform of its own.
        for (const QString& name : env.keys())
            if (name.startsWith(QLatin1String("XDG_")))
                env.remove(name);
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "APPDATA", "CUPS_SERVER",
                                 "ZRVRQM_SOCKET", "ZRV_BUILD_DIR", "ZRV_DEMO_PROGRAM"})
            env.remove(QLatin1String(name));
        env.insert(QStringLiteral("HOME"), home);
        // The programs of this build, used as they are.
        env.insert(QStringLiteral("ZRV_DEMO_PROGRAMS"), programs);
        // The program's milestones and any message box, recorded (a box answered by its default).
        env.insert(QStringLiteral("ZRV_UNATTENDED"), record_);
        // A sanitized program on a display server: the session bus library's own buffers are
        // not ours to report.
        const QString lsan = env.value(QStringLiteral("LSAN_OPTIONS"));
        env.insert(QStringLiteral("LSAN_OPTIONS"), (lsan.isEmpty() ? QString() : lsan + QLatin1Char(':')) +
                                                       QStringLiteral("suppressions=" ZRV_SOURCE_DIR
                                                                      "/tests/app/display_leaks.supp:print_suppressions=0"));
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.setProgram(ScriptPath());
        process_.start();
        started_ = process_.waitForStarted(20000);
    }

    ~DemoRun()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        // Left running by a failed test: the program first, so the script's own ending
        // stops its stand-ins; whatever is left then, by its id.
        if (!work_.isEmpty())
            Terminate();
        if (!apptest::PumpUntil([&] { return process_.state() == QProcess::NotRunning; }, 20000)) {
            for (qint64 pid : Descendants(process_.processId()))
                ::kill(static_cast<pid_t>(pid), SIGKILL);
            ::kill(static_cast<pid_t>(process_.processId()), SIGKILL);
            process_.waitForFinished(10000);
        }
    }

    bool Started() const { return started_; }
    QStringList Boxes() const { return apptest::UnattendedLines(record_, "BOX"); }
    QStringList Marks() const { return apptest::MarkNames(record_); }
    bool Running() const { return process_.state() != QProcess::NotRunning; }
    qint64 Pid() const { return process_.processId(); }
    int ExitCode() const { return process_.exitCode(); }
    bool NormalExit() const { return process_.exitStatus() == QProcess::NormalExit; }

    QByteArray Output()
    {
        output_ += process_.readAll();
        return output_;
    }

    // The work folder that the script names, once it has named it.
    const QString& Work()
    {
        if (work_.isEmpty()) {
            static const QRegularExpression line(QStringLiteral("work folder[^:]*: (\\S+)"));
            const QRegularExpressionMatch m = line.match(QString::fromLocal8Bit(Output()));
            if (m.hasMatch())
                work_ = m.captured(1);
        }
        return work_;
    }

    // Until the main window is shown, the process has ended, or `ms` have passed.
    bool WaitForShown(int ms)
    {
        return apptest::PumpUntil([&] { return Marks().contains(QStringLiteral("shown")) || !Running(); }, ms) &&
               Marks().contains(QStringLiteral("shown"));
    }

    bool WaitForExit(int ms)
    {
        const bool ended = apptest::PumpUntil([&] { return !Running(); }, ms);
        Output();
        testsupport::ExpectNoSanitizerFinding(output_, "scripts/demo");
        return ended;
    }

    // The session's TERMINATE, as the control centre ends the program.
    bool Terminate()
    {
        const auto answer = testsupport::SuitedProcess::AdminAt(
            work_ + QStringLiteral("/rqm"),
            {{"cmd", "push"},
             {"session", QString::fromLatin1(apptest::DemoDistrict::SessionId())},
             {"collection", QJsonArray{QJsonArray{"CMD", "TERMINATE"}}}});
        return answer && answer->value("ok").toBool();
    }

private:
    QTemporaryDir dir_;
    QString record_;
    QProcess process_;
    QByteArray output_;
    QString work_;
    bool started_ = false;
};

class SkarnelProcessDemoScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* program : {"skarnel", "hostd", "suited"})
            if (!QFile::exists(rt::App().Path + QLatin1Char('/') + QLatin1String(program)))
                GTEST_SKIP() << program << " is not built";
        if (QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty())
            GTEST_SKIP() << "xvfb-run is not installed";
    }

    // The demo of a new account (a home of its own) with the programs of `programs`, up to
    // its shown main window.
    void StartShown(std::unique_ptr<DemoRun>& run, const QString& programs = rt::App().Path)
    {
        ASSERT_TRUE(account_.isValid());
        ASSERT_TRUE(QDir().mkpath(Home()));
        run = std::make_unique<DemoRun>(Home(), programs);
        ASSERT_TRUE(run->Started());
        run->WaitForShown(kShownMs);
        ASSERT_TRUE(run->Marks().contains(QStringLiteral("shown"))) << run->Output().toStdString();
    }

    QString Home() const { return account_.filePath(QStringLiteral("home")); }

    QTemporaryDir account_;
};

TEST_F(SkarnelProcessDemoScript, ANewAccountGetsTheMainWindowAndTerminateLeavesNothingBehind)
{
    std::unique_ptr<DemoRun> run;
    ASSERT_NO_FATAL_FAILURE(StartShown(run));
    EXPECT_TRUE(run->Boxes().isEmpty()) << run->Boxes().join('\n').toStdString();
    const QString work = run->Work();
    ASSERT_FALSE(work.isEmpty()) << run->Output().toStdString();

    // The whole start-up conversation, down to the demo user's report files.
    std::vector<QJsonObject> log;
    for (const QByteArray& line : ReadScriptFile(work + QStringLiteral("/hostd-requests.log")).split('\n'))
        if (const QJsonDocument doc = QJsonDocument::fromJson(line); doc.isObject())
            log.push_back(doc.object());
    const QStringList codes = apptest::RequestCodes(log);
    EXPECT_TRUE(apptest::InOrder(codes, {"01/01/00", "01/02/00", "11/00/00", "12/00/00", "13/01/00", "03/00/00",
                                         "06/00/00", "04/00/00"}))
        << codes.join(' ').toStdString();

    // What the script started, all named by the work folder: the host daemon on the
    // district, the settings server on its socket, and (as root, with no scheduler
    // answering) a CUPS scheduler of its own.
    const std::vector<qint64> started = ProcessesNaming(work);
    QStringList names;
    for (qint64 pid : started)
        names << QString::fromLocal8Bit(ReadScriptFile(QStringLiteral("/proc/%1/comm").arg(pid))).trimmed();
    EXPECT_TRUE(names.contains(QStringLiteral("hostd"))) << names.join(' ').toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("suited"))) << names.join(' ').toStdString();
    if (run->Output().contains("private CUPS scheduler")) {
        EXPECT_TRUE(names.contains(QStringLiteral("cupsd"))) << names.join(' ').toStdString();
    }

    // The new account's data folder, private to the user, with the demo's package file.
    const QString data = Home() + QStringLiteral("/.local/share/zrv");
    EXPECT_TRUE(QFileInfo::exists(data + QStringLiteral("/Updates/package.txt")));
    EXPECT_FALSE(QFileInfo(data).permissions().testAnyFlags(QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                                            QFile::ReadOther | QFile::WriteOther | QFile::ExeOther));

    ASSERT_TRUE(run->Terminate());
    ASSERT_TRUE(run->WaitForExit(kExitMs)) << run->Output().toStdString();
    EXPECT_TRUE(run->NormalExit());
    EXPECT_EQ(run->ExitCode(), 0) << run->Output().toStdString();
    for (qint64 pid : started)
        EXPECT_FALSE(Alive(pid)) << pid;
    EXPECT_TRUE(ProcessesNaming(work).empty());
    EXPECT_FALSE(QFileInfo::exists(work));
}

// Every stand-in stands stopped (SIGSTOP, as a person at a terminal or a loaded machine can
// leave one) when the program ends: the script still ends within seconds, and nothing it
// started is left, stopped or not. The program ends by a TERM here: its orderly ends go
// through the stopped settings server, which it waits for a whole connection wait time.
TEST_F(SkarnelProcessDemoScript, StandInsStoppedWhenTheProgramEndsDoNotHoldTheScript)
{
    std::unique_ptr<DemoRun> run;
    ASSERT_NO_FATAL_FAILURE(StartShown(run));
    const QString work = run->Work();
    ASSERT_FALSE(work.isEmpty()) << run->Output().toStdString();
    const std::vector<qint64> standIns = ProcessesNaming(work);
    QStringList names;
    for (qint64 pid : standIns)
        names << CommandName(pid);
    ASSERT_TRUE(names.contains(QStringLiteral("suited")) && names.contains(QStringLiteral("hostd")))
        << names.join(' ').toStdString();
    qint64 program = 0;
    for (qint64 pid : Descendants(run->Pid()))
        if (CommandName(pid) == QLatin1String("skarnel"))
            program = pid;
    ASSERT_NE(program, 0);

    // Whatever the test's outcome, no stand-in stays stopped or running behind it (before
    // the run's own clean-up, which needs them going).
    struct Release {
        QString work;
        std::vector<qint64> pids;
        ~Release()
        {
            const std::vector<qint64> left = ProcessesNaming(work);
            for (qint64 pid : pids)
                if (std::find(left.begin(), left.end(), pid) != left.end()) {
                    ::kill(static_cast<pid_t>(pid), SIGCONT);
                    ::kill(static_cast<pid_t>(pid), SIGKILL);
                }
        }
    } release{work, standIns};
    for (qint64 pid : standIns)
        ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGSTOP), 0) << CommandName(pid).toStdString();
    ASSERT_TRUE(apptest::PumpUntil(
        [&] { return std::all_of(standIns.begin(), standIns.end(), [](qint64 pid) { return StateOf(pid) == "T"; }); },
        10000));

    ASSERT_EQ(::kill(static_cast<pid_t>(program), SIGTERM), 0);
    ASSERT_TRUE(run->WaitForExit(kEndMs)) << "the script did not end: " << run->Output().toStdString();
    for (qint64 pid : standIns)
        EXPECT_FALSE(Alive(pid)) << pid;
    EXPECT_TRUE(ProcessesNaming(work).empty());
    EXPECT_FALSE(QFileInfo::exists(work));
}

// ZRV_DEMO_PROGRAMS may name a build folder as well as its bin/: the programs are taken
// from its bin/, and the demo runs as with bin/ named.
TEST_F(SkarnelProcessDemoScript, ABuildFolderNamedForTheProgramsIsTakenForItsBin)
{
    const QFileInfo bin(rt::App().Path);
    if (bin.fileName() != QLatin1String("bin"))
        GTEST_SKIP() << "the programs are not in a build folder's bin/: " << bin.filePath().toStdString();
    std::unique_ptr<DemoRun> run;
    ASSERT_NO_FATAL_FAILURE(StartShown(run, bin.path()));
    ASSERT_FALSE(run->Work().isEmpty()) << run->Output().toStdString();
    ASSERT_TRUE(run->Terminate());
    ASSERT_TRUE(run->WaitForExit(kExitMs)) << run->Output().toStdString();
    EXPECT_EQ(run->ExitCode(), 0) << run->Output().toStdString();
}

// A folder that holds the programs neither itself nor in its bin/ is told plainly, with the
// folder that is expected, and the script ends before it starts anything (it names its
// work folder first thing).
TEST_F(SkarnelProcessDemoScript, AFolderWithoutTheProgramsIsToldBeforeAnythingStarts)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    // Only two of the three programs, in bin/ and beside it.
    const QString partial = scratch.filePath(QStringLiteral("partial"));
    ASSERT_TRUE(QDir().mkpath(partial + QStringLiteral("/bin")));
    for (const QString& folder : {partial, partial + QStringLiteral("/bin")})
        for (const char* program : {"hostd", "suited"})
            ASSERT_TRUE(QFile::link(rt::App().Path + QLatin1Char('/') + QLatin1String(program),
                                    folder + QLatin1Char('/') + QLatin1String(program)));
    const QString empty = scratch.filePath(QStringLiteral("empty"));
    ASSERT_TRUE(QDir().mkpath(empty));
    struct Case {
        const char* what;
        QString folder;
    };
    const Case cases[] = {
        {"an empty folder", empty},
        {"a folder that is not there", scratch.filePath(QStringLiteral("none"))},
        {"a folder without skarnel", partial},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir account;
        ASSERT_TRUE(account.isValid());
        auto run = std::make_unique<DemoRun>(account.path(), c.folder);
        ASSERT_TRUE(run->Started());
        ASSERT_TRUE(run->WaitForExit(kExitMs)) << run->Output().toStdString();
        const QString output = QString::fromLocal8Bit(run->Output());
        EXPECT_EQ(run->ExitCode(), 2) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("ZRV_DEMO_PROGRAMS is '%1'").arg(c.folder))) << output.toStdString();
        EXPECT_TRUE(output.contains(QLatin1String("Name a build folder whose bin/ holds these programs")))
            << output.toStdString();
        EXPECT_FALSE(output.contains(QLatin1String("work folder"))) << output.toStdString();
    }
}

}  // namespace
