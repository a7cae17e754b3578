// Running-process lookup: the name rules, a made-up proc tree, and real children started
// under a known program file name.

#include "TestSupport.h"

#include "util/ProcessLookup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct NameCase {
    const char* fileName;
    const char* asked;
    int32_t length;
    bool ruleB;
    bool matches;
};

TEST(ProcessLookup, NameRules)
{
    const NameCase cases[] = {
        {"winmine.exe", "WinMine", 7, false, true},  // (a) ignores case
        {"WINMINE.EXE", "WinMine", 7, false, true},
        {"winmin", "WinMine", 7, false, false},
        {"skarnel", "Skarnel", 7, false, true},
        {"skarnel-old", "Skarnel", 7, false, true},       // a prefix is enough
        {"skarnel", "Skarnel with more", 17, false, false},  // asked longer than the file name
        {"winmine.exe", "A name of twenty ch", 19, false, false},
        {"skarnel", "Skarnel", 0, false, false},  // an empty prefix names no program
        {"skarnel", "Skarnel", -3, false, false},
        {"winmine.exe", "Skarnel", 7, true, true},  // (b) whatever was asked
        {"WinMine.exe.old", "Skarnel", 7, true, true},
        {"winmine", "Skarnel", 7, true, false},
        {"winmine.exe", "", 0, true, true},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(util::ProcessNameMatches(QString::fromLatin1(c.fileName), QString::fromLatin1(c.asked), c.length,
                                           c.ruleB),
                  c.matches)
            << c.fileName << " asked " << c.asked << '/' << c.length << (c.ruleB ? " with (b)" : "");
}

TEST(ProcessLookup, ReadsProgramFileNamesAndOwnersSkippingWhatCannotBeRead)
{
    QTemporaryDir proc;
    ASSERT_TRUE(proc.isValid());
    const auto make = [&](const QString& entry, const char* exe, const char* status) {
        const QString folder = proc.path() + QLatin1Char('/') + entry;
        ASSERT_TRUE(QDir().mkpath(folder));
        if (exe) {
            ASSERT_EQ(::symlink(exe, QFile::encodeName(folder + QStringLiteral("/exe")).constData()), 0);
        }
        if (status) {
            QFile file(folder + QStringLiteral("/status"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(status);
        }
    };
    make(QStringLiteral("100"), "/opt/suite/WinMine.exe", "Name:\tWinMine.exe\nUmask:\t0022\nUid:\t1000\t0\t0\t0\n");
    make(QStringLiteral("101"), nullptr, "Uid:\t1000\t1000\t1000\t1000\n");  // no link: a kernel thread
    make(QStringLiteral("102"), "/usr/bin/skarnel (deleted)", nullptr);        // replaced on disk; no status
    make(QStringLiteral("self"), "/usr/bin/skarnel", nullptr);                 // not a process number
    make(QStringLiteral("103"), "/", "Uid:\tx\n");                            // no file name

    std::vector<util::RunningProcess> found = util::RunningProcesses(proc.path());
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.pid < b.pid; });
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].pid, 100);
    EXPECT_EQ(found[0].fileName, QStringLiteral("WinMine.exe"));
    EXPECT_TRUE(found[0].haveUid);
    EXPECT_EQ(found[0].uid, 1000u);  // the real id, not the effective one
    EXPECT_EQ(found[1].pid, 102);
    EXPECT_EQ(found[1].fileName, QStringLiteral("skarnel"));
    EXPECT_FALSE(found[1].haveUid);

    EXPECT_TRUE(util::RunningProcesses(proc.path() + QStringLiteral("/missing")).empty());
}

// Children running a copy of sleep under a name no other process has; a link would not
// do, since the executable link names the file it resolves to.
class RunningChildren : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        name_ = QStringLiteral("zrvprobe-longer-than-a-comm-name-%1").arg(QCoreApplication::applicationPid());
        program_ = dir_.path() + QLatin1Char('/') + name_;
        ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), program_));
        ASSERT_TRUE(QFile::setPermissions(program_, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    void TearDown() override
    {
        for (auto& child : children_) {
            child->kill();
            child->waitForFinished(30000);
        }
    }

    QProcess& Start()
    {
        children_.push_back(std::make_unique<QProcess>());
        QProcess& child = *children_.back();
        child.start(program_, {QStringLiteral("600")});
        EXPECT_TRUE(child.waitForStarted(30000)) << child.errorString().toStdString();
        return child;
    }
    static void Stop(QProcess& child)
    {
        child.kill();
        EXPECT_TRUE(child.waitForFinished(30000));
    }
    int32_t Length() const { return static_cast<int32_t>(name_.size()); }

    QTemporaryDir dir_;
    QString name_;
    QString program_;
    std::vector<std::unique_ptr<QProcess>> children_;
};

TEST_F(RunningChildren, FoundAndCountedByProgramFileName)
{
    EXPECT_FALSE(util::IsProcessRunning(name_, Length()));
    EXPECT_EQ(util::TotalProcessRunning(name_, Length()), 0);

    QProcess& first = Start();
    EXPECT_TRUE(util::IsProcessRunning(name_, Length()));
    EXPECT_TRUE(util::IsProcessRunning(name_.toUpper(), Length()));
    EXPECT_EQ(util::TotalProcessRunning(name_, Length()), 1);
    // Only the compared part counts.
    EXPECT_EQ(util::TotalProcessRunning(name_ + QStringLiteral("-2"), Length()), 1);
    EXPECT_EQ(util::TotalProcessRunning(name_ + QStringLiteral("-2"), Length() + 2), 0);

    Start();
    EXPECT_EQ(util::TotalProcessRunning(name_, Length()), 2);

    Stop(first);
    EXPECT_EQ(util::TotalProcessRunning(name_, Length()), 1);
}

TEST(ProcessLookup, CountsThisProgramsOwnProcess)
{
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    EXPECT_GE(util::TotalProcessRunning(self, static_cast<int32_t>(self.size())), 1);
    const auto own = util::RunningProcesses();
    const auto me = std::find_if(own.begin(), own.end(),
                                 [](const auto& p) { return p.pid == QCoreApplication::applicationPid(); });
    ASSERT_NE(me, own.end());
    EXPECT_EQ(me->fileName, self);
    EXPECT_TRUE(me->haveUid);
    EXPECT_EQ(me->uid, ::getuid());
}

}  // namespace

namespace {

// Runs `step` in a child process; its answer as the child's exit status (0 or 1), -1 when
// it did not end by itself. The lock is held once per process, so each holder is a child.
int InChild(const std::function<bool()>& step, pid_t* running = nullptr)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        const bool answer = step();
        if (running) {
            // The holder stays until it is killed.
            for (;;)
                ::pause();
        }
        ::_exit(answer ? 1 : 0);
    }
    if (running) {
        *running = pid;
        return 0;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool LockFileExists(const QString& folder)
{
    return QFile::exists(QDir(folder).filePath(QString::fromLatin1(util::kInstanceLockName)));
}

}  // namespace

// The instance lock is the kernel's: a holder alive refuses the next start, a holder killed
// (-9 included) frees the folder at once, and what the file says (a process number that
// lives, as process 1 does in every PID namespace) decides nothing.
TEST(InstanceLock, HeldByALivingHolderOnlyWhateverTheFileSays)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto take = [&] { return util::HoldInstanceLock(folder.path()); };

    // A lock file naming process 1 that nobody holds: the start takes it.
    {
        QFile file(QDir(folder.path()).filePath(QString::fromLatin1(util::kInstanceLockName)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("1\nsomehost\nskarnel\n");
    }
    EXPECT_EQ(InChild(take), 1);

    pid_t holder = 0;
    InChild(take, &holder);
    ASSERT_GT(holder, 0);
    // The holder has the lock once its file names it.
    const QString path = QDir(folder.path()).filePath(QString::fromLatin1(util::kInstanceLockName));
    for (int i = 0; i < 500; ++i) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && file.readAll().trimmed() == QByteArray::number(holder))
            break;
        ::usleep(10000);
    }
    EXPECT_EQ(InChild(take), 0) << "a second start over the folder is refused";
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_EQ(InChild(take), 1) << "the killed holder's lock is gone";
    EXPECT_TRUE(LockFileExists(folder.path()));
    EXPECT_EQ(QFileInfo(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);

    // Another folder is another instance; a folder that cannot hold a lock refuses nobody.
    QTemporaryDir other;
    EXPECT_EQ(InChild([&] { return util::HoldInstanceLock(other.path()); }), 1);
    EXPECT_EQ(InChild([&] { return util::HoldInstanceLock(folder.path() + QStringLiteral("/no-such-folder")); }), 1);
}
