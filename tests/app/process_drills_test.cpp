// The program as a process on the demo district: killed in the middle of a transfer and
// started again on the same data folder, and what its files hold afterwards; and its settings
// server stalled for a while, stalled for good or killed under it. Nothing the program writes
// may carry the session id, the key strings, the sentinels or the console password; the
// host's request log may carry no key string or sentinel.

#include "AppTestSupport.h"
#include "DemoDistrict.h"
#include "SecretScan.h"

#include "designer/frmReport.h"
#include "extract/DownloadFileWriter.h"
#include "platform/runtime/Paths.h"
#include "util/Cipher.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>
#include <csignal>
#include <iostream>
#include <sys/wait.h>
#include <unistd.h>

using apptest::DemoDistrict;
using apptest::SkarnelProcess;

namespace {

using apptest::kStartMs;
using apptest::kExitMs;

// The files under a folder that an atomic rewrite ("name.ext" plus a six-character
// suffix) or another writer left half done.
QStringList TemporaryFiles(const QString& folder)
{
    static const QRegularExpression temporary(QStringLiteral(R"(\.[^.]+\.[A-Za-z0-9]{6}$|\.tmp$|\.part$|^~|~$)"));
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (temporary.match(info.fileName()).hasMatch())
            found << info.filePath();
    }
    return found;
}

// The print-file folder under a data folder's parent, empty when none was made.
QString PrintFileFolder(const QString& appData)
{
    QDirIterator it(appData, {QStringLiteral("PrintFiles")}, QDir::Dirs, QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
}

// The program's writer in a child process of its own over the data folder under `appData`,
// killed (-9) as a crash would end it while it writes `path` whole: named from the start (a
// file system without nameless files) or nameless while it writes, killed at the write or
// once the whole file has its temporary name. True when it died so.
bool KilledWhileWriting(const QString& appData, const QString& path, bool named, bool atTheRename)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        qputenv("APPDATA", QFile::encodeName(appData));
        rt::SetNamelessWritesForTesting(!named);
        rt::SetBeforeRenameForTesting([](const QString&) { ::kill(::getpid(), SIGKILL); });
        rt::SaveFile file(path);
        const QByteArray content = "%PDF-1.4\n" + QByteArray(3 * 1024 * 1024, 'x');
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(content) != content.size())
            ::_exit(1);
        if (!atTheRename)
            ::kill(::getpid(), SIGKILL);
        file.commit();
        ::_exit(2);
    }
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

class SkarnelProcessDrills : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testsupport::HostdProcess::Available() || !QFile::exists(SkarnelProcess::Program()))
            GTEST_SKIP() << "hostd or skarnel is not built";
    }
    // The program up to its shown main window, then ended by the suite's TERMINATE.
    void RunToTheEnd(DemoDistrict& district, const QString& appData)
    {
        const std::unique_ptr<SkarnelProcess> program = std::make_unique<SkarnelProcess>(district, QStringList(), appData);
        ASSERT_TRUE(program->WaitForMark(QStringLiteral("shown"), kStartMs)) << program->Output().toStdString();
        EXPECT_TRUE(program->Boxes().isEmpty()) << program->Boxes().join('\n').toStdString();
        ASSERT_TRUE(district.Push("TERMINATE"));
        ASSERT_TRUE(program->WaitForExit(kExitMs)) << program->Output().toStdString();
        EXPECT_EQ(program->ExitCode(), 0);
    }
};

TEST_F(SkarnelProcessDrills, KilledDuringATransferLosesNothingAndLeavesNoSecretBehind)
{
    testsupport::HostdProcess::Options options;
    options.reports = 600;
    DemoDistrict district(options, apptest::DistinctSecrets);
    ASSERT_TRUE(district.Started()) << district.Error().toStdString();
    QTemporaryDir appData;
    ASSERT_TRUE(appData.isValid());

    RunToTheEnd(district, appData.path());
    const QString printFiles = PrintFileFolder(appData.path());
    ASSERT_FALSE(printFiles.isEmpty()) << "no print-file folder";
    // A local copy kept from an earlier run.
    const QByteArray kept = util::StringEncryptORDecrypt("A REPORT KEPT FROM AN EARLIER RUN\r\nLINE 2\r\n", util::eEncrypt);
    {
        QFile copy(printFiles + QStringLiteral("/P0999999.txt"));
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.write(kept);
    }

    // The host holds the report list's replies; the program is killed while it waits for them.
    const auto lists = [](const std::vector<QJsonObject>& log) {
        int n = 0;
        for (const QJsonObject& line : log)
            n += apptest::IsRequest(line) && apptest::Code(line) == "04/00/00";
        return n;
    };
    const int listsBefore = lists(district.Host().Log());
    ASSERT_TRUE(district.Host().SetFaults(R"([{"cmd": "04", "act": "delay", "value": "3000"}])"));
    {
        const std::unique_ptr<SkarnelProcess> program = std::make_unique<SkarnelProcess>(district, QStringList(), appData.path());
        ASSERT_TRUE(district.Host().WaitForLog(
            [&](const std::vector<QJsonObject>& log) { return lists(log) > listsBefore; }, kStartMs))
            << district.Codes().join(' ').toStdString();
        program->Kill();
    }
    ASSERT_TRUE(district.Host().SetFaults({}));

    // The next start on the same data folder works, and ends as usual.
    RunToTheEnd(district, appData.path());

    QFile copy(printFiles + QStringLiteral("/P0999999.txt"));
    if (copy.open(QIODevice::ReadOnly)) {
        EXPECT_EQ(copy.readAll(), kept) << "a kept copy changed";
    }
    for (const QString& name : QDir(printFiles).entryList(QDir::Files)) {
        QFile f(printFiles + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll().startsWith(util::kCipherMarker)) << "a clear-text copy: " << name.toStdString();
    }
    EXPECT_EQ(TemporaryFiles(appData.path()), QStringList());

    EXPECT_EQ(testsupport::FindSecrets(appData.path(), apptest::ClientSecrets()), QStringList());
    EXPECT_EQ(testsupport::FindSecrets(district.Host().LogPath(), apptest::HostSecrets()), QStringList());
}

// Killed while a designer window held its plain copy, an extraction ran and copies and the
// registry were being committed, and while a PDF was written into a person's own folder: the
// next start over the same data folder removes those working files and the temporary files of
// the cut writes, and only those. The same names in another data folder (another instance's),
// the files handed to other programs and the person's own files, however alike, stay.
TEST_F(SkarnelProcessDrills, KilledWithADesignerOpenLeavesNoPlainCopyAfterTheNextStart)
{
    testsupport::HostdProcess::Options options;
    options.reports = 60;
    DemoDistrict district(options);
    ASSERT_TRUE(district.Started()) << district.Error().toStdString();
    QTemporaryDir appData;
    QTemporaryDir otherAppData;
    ASSERT_TRUE(appData.isValid() && otherAppData.isValid());
    RunToTheEnd(district, appData.path());
    const QString printFiles = PrintFileFolder(appData.path());
    ASSERT_FALSE(printFiles.isEmpty()) << "no print-file folder";
    const QString dataFolder = appData.path() + QStringLiteral("/zrv");
    ASSERT_TRUE(QFileInfo(dataFolder).isDir());

    // What the killed run leaves: a plain copy whole and one half written (a print-file
    // folder of another server too), the writer's file and the private file it was writing.
    const QString otherServer = dataFolder + QStringLiteral("/UserFiles/SVR.10.0.0.9.PORT.5100/PrintFiles");
    const QStringList leftovers = {
        printFiles + QStringLiteral("/") + designer::PlainCopyName(QStringLiteral("P0000007"), 42),
        printFiles + QStringLiteral("/") + designer::PlainCopyName(QStringLiteral("P0000008"), 43),
        otherServer + QStringLiteral("/") + designer::PlainCopyName(QStringLiteral("P0000009"), 44),
        dataFolder + QStringLiteral("/ZRVTempReportFileaB3dE9.zrv"),
        dataFolder + QStringLiteral("/ZRVTempReportFileaB3dE9.zrv.zrvtmp.Qx7yZ1"),
        // Local copies and a PDF whose atomic write died between its temporary name and
        // the rename.
        printFiles + QStringLiteral("/P0000010.txt.zrvtmp.Ab3dE9"),
        otherServer + QStringLiteral("/P0000011.txt.zrvtmp.x9Y8z7"),
        printFiles + QStringLiteral("/P0000012.pdf.zrvtmp.Q1w2E3"),
        // The same for a rewrite of the registry.
        dataFolder + QStringLiteral("/registry.ini.zrvtmp.Rg4tY7"),
    };
    // What must stay: a hand-off copy and a kept local copy, and the same names elsewhere.
    const QString otherFolder = otherAppData.path() + QStringLiteral("/zrv");
    const QStringList kept = {
        printFiles + QStringLiteral("/Excel1022025101530.txt"),
        printFiles + QStringLiteral("/P0999999.txt"),
        printFiles + QStringLiteral("/P0999999.txt.bak"),
        // A person's files beside the copies, and their copies of the program's files.
        printFiles + QStringLiteral("/notes.txt.backup"),
        printFiles + QStringLiteral("/scan.pdf.signed"),
        printFiles + QStringLiteral("/P0000010.txt.BackUp"),
        otherServer + QStringLiteral("/report.pdf.MyCopy"),
        dataFolder + QStringLiteral("/registry.ini.OldCfg"),
        dataFolder + QStringLiteral("/ZRVTempReportFileaB3dE9.zrv.Qx7yZ1"),
        otherFolder + QStringLiteral("/UserFiles/PrintFiles/") + designer::PlainCopyName(QStringLiteral("P0000007"), 42),
        otherFolder + QStringLiteral("/ZRVTempReportFileaB3dE9.zrv"),
        otherFolder + QStringLiteral("/registry.ini.Rg4tY7"),
        dataFolder + QStringLiteral("/settings.ini.Rg4tY7"),
    };
    {
        const std::unique_ptr<SkarnelProcess> program = std::make_unique<SkarnelProcess>(district, QStringList(), appData.path());
        ASSERT_TRUE(program->WaitForMark(QStringLiteral("shown"), kStartMs)) << program->Output().toStdString();
        for (const QString& path : leftovers + kept) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
            file.write("REPORT LINE\r\n");
            file.close();
            // Private, as the program makes every file.
            ASSERT_TRUE(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        }
        program->Kill();
    }
    // A person's folder outside the data folder, with their own files beside the PDFs the
    // writer was killed on; a marked name nobody noted here is another run's write in progress.
    QTemporaryDir person;
    ASSERT_TRUE(person.isValid());
    const QStringList own = {
        QStringLiteral("May.pdf"),
        QStringLiteral("May.pdf.MyCopy"),
        QStringLiteral("TQPL-20261212-000123-O0004711-PROG-TITLE-REPORT-2.txt.BackUp"),
        QStringLiteral("in.pdf.Ab3dE9"),
        QStringLiteral("in.pdf.zrvtmp.Ab3dE"),
        QStringLiteral("Notes.txt.zrvtmp.Qw3rT6"),
    };
    for (const QString& name : own)
        ASSERT_TRUE(rt::AtomicWriteFile(person.filePath(name), "a person's file"));
    ASSERT_TRUE(QFile::link(person.filePath(QStringLiteral("May.pdf")), person.filePath(QStringLiteral("in.pdf.zrvtmp.LnK123"))));
    const QStringList before = QDir(person.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    ASSERT_TRUE(KilledWhileWriting(appData.path(), person.filePath(QStringLiteral("May.pdf")), true, false));
    ASSERT_TRUE(KilledWhileWriting(appData.path(), person.filePath(QStringLiteral("in.pdf")), false, true));
    ASSERT_TRUE(KilledWhileWriting(appData.path(), person.filePath(QStringLiteral("Export.xls")), false, false));
    // The two that had a name left it, the nameless one nothing.
    EXPECT_EQ(QDir(person.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), before.size() + 2);

    // The next start removes them before anything else happens; "SaveLocal" keeps nothing of them.
    const std::unique_ptr<SkarnelProcess> program = std::make_unique<SkarnelProcess>(district, QStringList(), appData.path());
    ASSERT_TRUE(program->WaitForMark(QStringLiteral("shown"), kStartMs)) << program->Output().toStdString();
    for (const QString& path : leftovers)
        EXPECT_FALSE(QFile::exists(path)) << path.toStdString();
    for (const QString& path : kept)
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
    EXPECT_EQ(QDir(person.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), before);
    for (const QString& name : own)
        EXPECT_EQ(testsupport::ReadFile(person.filePath(name)), "a person's file") << name.toStdString();
    program->Kill();
}

// The host's log lines that end a link.
int ClosedLinks(const std::vector<QJsonObject>& log)
{
    return static_cast<int>(std::count_if(log.begin(), log.end(),
                                          [](const QJsonObject& line) { return line.value("type").toString() == "closed"; }));
}

// The settings server stops answering (SIGSTOP; a loaded machine does the same) or is
// killed under the running program. A stall shorter than the session's connection wait time
// is waited for and the program runs on; one longer than that, or a server killed, is a lost
// server: one box names it before the orderly close (the host's one shut-down request), and
// the run ends with a failure status.
TEST_F(SkarnelProcessDrills, AStalledSettingsServerIsWaitedForAndALostOneIsToldBeforeTheClose)
{
    struct Case {
        const char* what;
        int waitSeconds;    // the session's connection wait time
        int stopMs;         // how long the server stands stopped; 0: killed, -1: until the program ends
        const char* why;    // the lost server's reason in the box; none: not lost
    };
    // The killed server is the last: nothing starts it again.
    const Case cases[] = {
        {"stopped for 8 s", 180, 8000, nullptr},
        {"stopped past the wait time", 4, -1, "did not answer for 4 seconds"},
        {"killed", 180, 0, "closed the link"},
    };
    testsupport::HostdProcess::Options options;
    options.reports = 600;
    DemoDistrict district(options);
    ASSERT_TRUE(district.Started()) << district.Error().toStdString();
    testsupport::SuitedProcess& suited = district.Suited();
    const pid_t server = static_cast<pid_t>(suited.Pid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(suited.AdminOk({{"cmd", "set"},
                                    {"session", QString::fromLatin1(DemoDistrict::SessionId())},
                                    {"name", "lngConnectionWaitTime"},
                                    {"value", QString::number(c.waitSeconds)}}));
        const std::unique_ptr<SkarnelProcess> program = std::make_unique<SkarnelProcess>(district);
        ASSERT_TRUE(program->WaitForMark(QStringLiteral("shown"), kStartMs)) << program->Output().toStdString();
        const int shutdownsBefore = district.ShutdownRequests();
        const int closedBefore = ClosedLinks(district.Host().Log());

        // The server goes on whatever the case's end, so the next case and the fixture find it.
        // A plain guard rather than an optional one: GCC 12 at -O3 takes the optional's
        // payload for unset in its inlined destructor.
        struct Resume {
            pid_t pid = 0;  // 0: nothing stopped (kill(0, ...) would signal our own group)
            void Now()
            {
                if (pid != 0)
                    ::kill(pid, SIGCONT);
                pid = 0;
            }
            ~Resume() { Now(); }
        };
        Resume resume;
        if (c.stopMs == 0) {
            ASSERT_EQ(::kill(server, SIGKILL), 0);
        } else {
            ASSERT_EQ(::kill(server, SIGSTOP), 0);
            resume.pid = server;
        }
        if (c.stopMs > 0) {
            apptest::PumpUntil([] { return false; }, c.stopMs);
            resume.Now();
            EXPECT_FALSE(program->WaitForExit(3000)) << "the program ended: " << program->Boxes().join('\n').toStdString();
            EXPECT_TRUE(program->Boxes().isEmpty()) << program->Boxes().join('\n').toStdString();
            ASSERT_TRUE(district.Push("TERMINATE"));
        }
        ASSERT_TRUE(program->WaitForExit(kExitMs)) << program->Output().toStdString();
        resume.Now();
        ASSERT_TRUE(district.Host().WaitForLog(
            [&](const std::vector<QJsonObject>& log) { return ClosedLinks(log) > closedBefore; }, kExitMs));
        EXPECT_EQ(district.ShutdownRequests() - shutdownsBefore, 1);
        if (!c.why) {
            EXPECT_EQ(program->ExitCode(), 0);
            continue;
        }
        EXPECT_NE(program->ExitCode(), 0);
        const QStringList boxes = program->Boxes();
        ASSERT_EQ(boxes.size(), 1) << boxes.join('\n').toStdString();
        EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("16|TOlqa - Connection to Server Error|"
                                                       "The connection to the settings server ZRVRQM was lost (")))
            << boxes[0].toStdString();
        EXPECT_TRUE(boxes[0].contains(QLatin1String(c.why))) << boxes[0].toStdString();
        EXPECT_TRUE(boxes[0].endsWith(QStringLiteral("; the 'Skarnel' program will now close!"))) << boxes[0].toStdString();
    }
}

// The program as shipped, closed by each road the session, the host and the settings server
// can take, at moments drawn from a seed the test prints (ZRV_DRILL_SEED gives it again;
// ZRV_DRILL_ROUNDS repeats with fresh moments): each run ends by itself, with the road's
// status, at most the one box that tells of a lost link, and no sanitizer report.
TEST_F(SkarnelProcessDrills, AStartClosedByEveryRoadAtAnyMomentEndsCleanly)
{
    enum class Road { Closedown, Terminate, HostCut, SettingsGone, SettingsGarbage };
    struct RoadCase {
        Road road;
        const char* name;
        int status;
    };
    const RoadCase roads[] = {
        {Road::Closedown, "CLOSEDOWN", 0},          {Road::Terminate, "TERMINATE", 0},
        {Road::HostCut, "the host link cut", 0},    {Road::SettingsGone, "the settings server gone", 1},
        {Road::SettingsGarbage, "garbage from the settings server", 1},
    };
    bool ok = false;
    quint32 seed = qEnvironmentVariable("ZRV_DRILL_SEED").toUInt(&ok);
    if (!ok)
        seed = QRandomGenerator::global()->generate();
    std::cout << "drill seed " << seed << " (ZRV_DRILL_SEED gives it again)" << std::endl;
    QRandomGenerator random(seed);
    const int rounds = std::max(1, qEnvironmentVariable("ZRV_DRILL_ROUNDS").toInt());

    testsupport::HostdProcess::Options options;
    options.users = 10;
    options.reports = 200;
    DemoDistrict district(options);
    ASSERT_TRUE(district.Started()) << district.Error().toStdString();
    // Two starts by each road a round: each start under the sanitizers takes seconds, and on
    // two busy cores the rounds must still end well inside the test's time.
    for (int round = 0; round < rounds * 2; ++round)
        for (const RoadCase& r : roads) {
            const int moment = static_cast<int>(random.bounded(0, 2500));
            // The start asks the host nine things before its main window shows.
            const int step = static_cast<int>(random.bounded(1, 10));
            const std::string drill = std::string(r.name) + " at " +
                                      (r.road == Road::HostCut || r.road == Road::SettingsGarbage
                                           ? "step " + std::to_string(step)
                                           : std::to_string(moment) + " ms");
            SCOPED_TRACE(drill);
            // The faults below count requests from now on: the last start's must all be in.
            ASSERT_TRUE(district.WaitForLinksEnded(kExitMs)) << "a link of the last start still open";
            if (r.road == Road::HostCut) {
                ASSERT_TRUE(district.Host().SetFaults(QByteArray(R"([{"act": "close", "occurrence": )") +
                                                      QByteArray::number(step) + "}]"));
            }
            if (r.road == Road::SettingsGarbage) {
                ASSERT_TRUE(district.Suited().AdminOk({{"cmd", "fail"}, {"kind", "garbage"}, {"skip", step}}));
            }
            const auto program = std::make_unique<SkarnelProcess>(district);
            ASSERT_TRUE(program->Started());
            if (r.road == Road::Closedown || r.road == Road::Terminate || r.road == Road::SettingsGone) {
                apptest::PumpUntil([] { return false; }, moment);
                // A push reaches only a program that has joined the session: it is sent again
                // until it does, or the program has ended some other way.
                apptest::PumpUntil(
                    [&] {
                        if (program->WaitForExit(0))
                            return true;
                        if (r.road == Road::SettingsGone)
                            return district.Suited().AdminOk({{"cmd", "fail"}, {"kind", "gone"}});
                        return district.Push(r.road == Road::Closedown ? "CLOSEDOWN" : "TERMINATE");
                    },
                    kStartMs);
            }
            const bool ended = program->WaitForExit(kExitMs);
            EXPECT_TRUE(ended) << program->Output().toStdString() << program->Whereabouts().toStdString();
            if (ended) {
                // A host link cut after the main window has been shown, or a garbage answer
                // that comes only once the start is over, still ends the run by that road.
                EXPECT_EQ(program->ExitCode(), r.status) << program->Boxes().join('\n').toStdString();
                EXPECT_LE(program->Boxes().size(), 1) << program->Boxes().join('\n').toStdString();
                // The settings server gone before the session could be made is reported by the
                // error window (429) before the no-session box; a call of the settings proxy
                // on a link gone takes the lost-server road; nothing else is an error.
                for (const QString& error : program->Errors())
                    EXPECT_TRUE(r.status != 0 && error.startsWith(QLatin1String("429|"))) << error.toStdString();
            }
            EXPECT_EQ(program->SanitizerReports(), QString());
            district.Host().SetFaults({});
            district.Suited().AdminOk({{"cmd", "restore"}});
            if (HasFatalFailure())
                return;
        }
}

}  // namespace
