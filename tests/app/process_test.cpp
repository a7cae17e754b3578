// The program as a process on the demo district: to the shown main window and out by the
// session's commands, with one shutdown request to the host; the start-up's roads that end
// the process (the host never ready, the wrong host version, a second instance). Each run is
// bounded; a process left running is stopped by its id.

#include "AppTestSupport.h"
#include "DemoDistrict.h"
#include "TestSupport.h"

#include "app/modMain.h"
#include "util/ProcessLookup.h"

#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using apptest::DemoDistrict;
using apptest::SkarnelProcess;

namespace {

// Generous: the machine may be loaded and the build sanitized.
using apptest::kStartMs;
using apptest::kExitMs;

// A district in which the signed-on user has files within the default look-back months.
testsupport::HostdProcess::Options Demo()
{
    testsupport::HostdProcess::Options options;
    options.reports = 600;
    return options;
}

class SkarnelProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testsupport::HostdProcess::Available() || !QFile::exists(SkarnelProcess::Program()))
            GTEST_SKIP() << "hostd or skarnel is not built";
    }
};

TEST_F(SkarnelProcessTest, DemoDistrictToTheShownMainWindowThenTerminateEndsIt)
{
    DemoDistrict district(Demo());
    ASSERT_TRUE(district.Started()) << district.Error().toStdString();
    SkarnelProcess program(district);
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(program.WaitForMark(QStringLiteral("shown"), kStartMs)) << program.Output().toStdString();
    EXPECT_EQ(program.Marks(), (QStringList{"settings", "ready", "index", "shown"}));
    EXPECT_TRUE(program.Boxes().isEmpty()) << program.Boxes().join('\n').toStdString();
    const QStringList codes = district.Codes();
    EXPECT_TRUE(apptest::InOrder(codes, {"01/01/00", "01/02/00", "11/00/00", "12/00/00", "13/01/00", "03/00/00", "06/00/00",
                                "04/00/00"}))
        << codes.join(' ').toStdString();

    ASSERT_TRUE(district.Push("TERMINATE"));
    ASSERT_TRUE(program.WaitForExit(kExitMs)) << program.Output().toStdString();
    EXPECT_EQ(program.ExitCode(), 0);
    ASSERT_TRUE(district.WaitForLinkClosed(kExitMs));
    EXPECT_EQ(district.ShutdownRequests(), 1);
}

TEST_F(SkarnelProcessTest, CloseDownPushedDuringTheShutdownsWaitSendsOneRequest)
{
    DemoDistrict district(Demo());
    ASSERT_TRUE(district.Started()) << district.Error().toStdString();
    SkarnelProcess program(district);
    ASSERT_TRUE(program.WaitForMark(QStringLiteral("shown"), kStartMs)) << program.Output().toStdString();
    // The shutdown waits two seconds letting events run; the second command comes in them.
    ASSERT_TRUE(district.Push("TERMINATE"));
    ASSERT_TRUE(district.Push("CLOSEDOWN"));
    ASSERT_TRUE(program.WaitForExit(kExitMs)) << program.Output().toStdString();
    EXPECT_EQ(program.ExitCode(), 0);
    ASSERT_TRUE(district.WaitForLinkClosed(kExitMs));
    EXPECT_EQ(district.ShutdownRequests(), 1);
}

TEST_F(SkarnelProcessTest, NoReadyReplyWithinTheWaitTimeEndsAtOnceWithoutShutdown)
{
    testsupport::HostdProcess::Options options = Demo();
    options.faults = R"([{"cmd": "hello", "act": "no_reply"}])";
    DemoDistrict district(options);
    ASSERT_TRUE(district.Started()) << district.Error().toStdString();
    ASSERT_TRUE(district.Suited()
                    .Admin({{"cmd", "set"}, {"session", "DEMO-SESSION-1"}, {"name", "lngConnectionWaitTime"}, {"value", "2"}})
                    .value_or(QJsonObject())
                    .value("ok")
                    .toBool());
    SkarnelProcess program(district);
    ASSERT_TRUE(program.WaitForExit(kStartMs)) << program.Output().toStdString();
    EXPECT_EQ(program.Boxes(), QStringList{QStringLiteral("0|Skarnel|") + QString::fromLatin1(modMain::kTimedOutText)});
    EXPECT_FALSE(program.Marks().contains("ready"));
    EXPECT_EQ(district.ShutdownRequests(), 0) << "the time-out ends the process without the shutdown";
}

TEST_F(SkarnelProcessTest, AWrongHostVersionClosesDownWithOneRequest)
{
    testsupport::HostdProcess::Options options = Demo();
    options.faults = R"([{"cmd": "hello", "act": "version", "value": "9999"}])";
    DemoDistrict district(options);
    ASSERT_TRUE(district.Started()) << district.Error().toStdString();
    SkarnelProcess program(district);
    ASSERT_TRUE(program.WaitForExit(kStartMs)) << program.Output().toStdString();
    EXPECT_EQ(program.ExitCode(), 0);
    const QStringList boxes = program.Boxes();
    ASSERT_EQ(boxes.size(), 2) << boxes.join('\n').toStdString();
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("16|Version mismatch|Client vs Server version mismatch.")));
    EXPECT_TRUE(boxes[0].endsWith(QStringLiteral("  Server: 9999")));
    EXPECT_EQ(boxes[1], QStringLiteral("16|Server Version Error|") + QString::fromLatin1(modMain::kBadVersionText));
    EXPECT_FALSE(program.Marks().contains("shown"));
    ASSERT_TRUE(district.WaitForLinkClosed(kExitMs));
    EXPECT_EQ(district.ShutdownRequests(), 1);
}

TEST_F(SkarnelProcessTest, OneInstanceRunsPerDataFolder)
{
    // The first waits for a ready reply that does not come.
    testsupport::HostdProcess::Options options = Demo();
    options.faults = R"([{"cmd": "hello", "act": "no_reply"}])";
    DemoDistrict district(options);
    ASSERT_TRUE(district.Started()) << district.Error().toStdString();
    auto first = std::make_unique<SkarnelProcess>(district);
    ASSERT_TRUE(first->WaitForMark(QStringLiteral("settings"), kStartMs)) << first->Output().toStdString();
    const size_t connects = district.Suited().Messages(QStringLiteral("connect")).size();

    // A second start over the same data folder is refused before it reaches the server.
    SkarnelProcess second(district, {}, first->AppData());
    ASSERT_TRUE(second.WaitForExit(kStartMs)) << second.Output().toStdString();
    EXPECT_EQ(second.ExitCode(), 0);
    EXPECT_EQ(second.Boxes(), QStringList{QStringLiteral("0|Skarnel|") +
                                          QString::fromLatin1(modMain::kSecondInstanceText) + QStringLiteral("2")});
    EXPECT_EQ(district.Suited().Messages(QStringLiteral("connect")).size(), connects);
    EXPECT_TRUE(second.Marks().isEmpty());

    // Over a folder of its own, a start runs beside the first.
    SkarnelProcess other(district);
    EXPECT_TRUE(other.WaitForMark(QStringLiteral("settings"), kStartMs)) << other.Output().toStdString();
    EXPECT_TRUE(other.Boxes().isEmpty()) << other.Boxes().join('\n').toStdString();

    // A holder that died frees the folder: the next start over it runs.
    const QString folder = first->AppData();
    first->Kill();
    SkarnelProcess next(district, {}, folder);
    EXPECT_TRUE(next.WaitForMark(QStringLiteral("settings"), kStartMs)) << next.Output().toStdString();
    EXPECT_TRUE(next.Boxes().isEmpty()) << next.Boxes().join('\n').toStdString();
}

// Whether no process holds the instance lock of the data folder under `appData`.
bool InstanceLockFree(const QString& appData)
{
    const QByteArray path = QFile::encodeName(appData + QStringLiteral("/zrv/") + QLatin1String(util::kInstanceLockName));
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return true;
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

// Killed in a PID namespace (a container, a sandbox), where every start is process 1: the
// next start the same way over the same data folder runs, since the kernel released the
// killed one's lock; a number in the lock file decides nothing.
TEST_F(SkarnelProcessTest, AHolderKilledInAPidNamespaceFreesTheFolder)
{
    const QStringList inNamespace = {QStringLiteral("unshare"), QStringLiteral("--pid"), QStringLiteral("--fork"),
                                     QStringLiteral("--mount-proc"), QStringLiteral("--kill-child=SIGKILL")};
    QProcess probe;
    probe.start(inNamespace.first(), inNamespace.mid(1) + QStringList{QStringLiteral("true")});
    if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        GTEST_SKIP() << "no PID namespace can be made here: " << probe.readAllStandardError().toStdString();

    DemoDistrict district(Demo());
    ASSERT_TRUE(district.Started()) << district.Error().toStdString();
    QTemporaryDir appData;
    ASSERT_TRUE(appData.isValid());
    {
        SkarnelProcess first(district, {}, appData.path(), inNamespace);
        ASSERT_TRUE(first.WaitForMark(QStringLiteral("shown"), kStartMs)) << first.Output().toStdString();
        first.Kill();
    }
    // The namespace's process 1 goes with the command that made it, a moment later: the next
    // start waits for the lock to be released, not for a moment that usually comes first.
    ASSERT_TRUE(apptest::PumpUntil([&] { return InstanceLockFree(appData.path()); }, kExitMs))
        << "the killed start's lock still held";
    SkarnelProcess next(district, {}, appData.path(), inNamespace);
    EXPECT_TRUE(next.WaitForMark(QStringLiteral("shown"), kStartMs)) << next.Output().toStdString();
    EXPECT_TRUE(next.Boxes().isEmpty()) << next.Boxes().join('\n').toStdString();
    ASSERT_TRUE(district.Push("TERMINATE"));
    EXPECT_TRUE(next.WaitForExit(kExitMs)) << next.Output().toStdString();
    EXPECT_EQ(next.ExitCode(), 0);
}

}  // namespace
