/*
 * Checks the net utility's functions inside the test process, from the parsing of a command text
 * to the files and log lines it leaves behind. A text goes through CommandLine::Parse into Run,
 * which gets a log folder, puts crash reports into the outbox below it and returns a status with a
 * detail text. Execute starts one step earlier, with an argument list and the data folder, and
 * also writes the log. The tests that touch the disk use temporary folders of their own, so they
 * do not depend on each other's order.
 */
#include "TestSupport.h"

#include "zrvnetutl/NetUtil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <utility>

namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

using Pairs = std::vector<std::pair<QByteArray, QByteArray>>;

// Copying into standard pairs allows a plain comparison with the expected list, in which order and
// repeated keys count too.
Pairs PairsOf(const netutl::CommandLine& line)
{
    Pairs out;
    for (const netutl::Pair& pair : line.Pairs())
        out.emplace_back(pair.key, pair.value);
    return out;
}

// Only the permission bits are kept, without the file type. A path that cannot be examined gives
// 0, which matches neither 0700 nor 0600, so a missing file fails the comparison.
unsigned ModeOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 0777;
}

// Hidden and special files are listed too, so a leftover under a dot name or a pipe would not go
// unnoticed. Subfolders are left out, and a folder that does not exist gives an empty list.
QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// The folder is passed on as the log folder itself, so the outbox lies directly below it, with no
// "Log" level in between as there is with Execute.
netutl::Outcome RunLine(const QByteArray& text, const QString& logFolder)
{
    return netutl::Run(netutl::CommandLine::Parse(text), logFolder);
}

struct ParseCase {
    QByteArray text;
    Pairs pairs;
};

TEST(NetUtilCommandLine, SplitsAtSemicolonsKeyBeforeFirstEquals)
{
    // A piece without "=" becomes a key with an empty value, so "loose" and "k=" give pairs of the
    // same form.
    const ParseCase cases[] = {
        // The client's crash-report line: the path keeps its trailing blank here.
        {"cmd=vb6error;filefrom=/d/zrv/Log/guiV2err0007.Log ;infodesc=skarnel Md: modA Prc: Go Ln: 12 Err: 5",
         {{"cmd", "vb6error"},
          {"filefrom", "/d/zrv/Log/guiV2err0007.Log "},
          {"infodesc", "skarnel Md: modA Prc: Go Ln: 12 Err: 5"}}},
        // Blanks around keys go, values stay as given, "=" inside a value is kept, empty pieces skipped.
        {"  cmd=wordopen; FileFrom= a=b ;;  ;", {{"cmd", "wordopen"}, {"FileFrom", " a=b "}}},
        {"cmd=x;loose;k=", {{"cmd", "x"}, {"loose", ""}, {"k", ""}}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PairsOf(netutl::CommandLine::Parse(c.text)), c.pairs) << c.text.toStdString();
}

TEST(NetUtilCommandLine, CommandIsTheFirstPairOnly)
{
    // The key is matched without regard to case and the value is trimmed, but its letters stay as
    // typed: " CMD = VB6Error " gives "VB6Error". A "cmd" that is not in first place counts as no
    // command at all.
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"cmd=vb6error;filefrom=/x", "vb6error"},
        {" CMD = VB6Error ;filefrom=/x", "VB6Error"},
        {"filefrom=/x;cmd=vb6error", ""},
        {"cmd=;filefrom=/x", ""},
        {"cmd", ""},
        {"", ""},
    };
    for (const auto& [text, command] : cases)
        EXPECT_EQ(netutl::CommandLine::Parse(text).Command(), command) << text.toStdString();
}

TEST(NetUtilCommandLine, ValuesByKeyIgnoringCaseFirstWins)
{
    // Free text further on must not replace the file named earlier.
    const auto line = netutl::CommandLine::Parse("cmd=vb6error;FileFrom=/r/a b.Log  ;infodesc=x;filefrom=/etc/passwd");
    // Value keeps both trailing blanks of the path, while PathValue takes them off.
    EXPECT_EQ(line.Value("filefrom"), QByteArray("/r/a b.Log  "));
    EXPECT_EQ(line.PathValue("FILEFROM"), QByteArray("/r/a b.Log"));
    EXPECT_EQ(line.Value("INFODESC"), QByteArray("x"));
    // An absent key gives no value at all, which a caller can tell from a key that is present but
    // empty.
    EXPECT_EQ(line.Value("fileto"), std::nullopt);
    EXPECT_EQ(line.PathValue("fileto"), std::nullopt);
}

TEST(NetUtilCommandLine, ArgumentsJoinWithOneBlank)
{
    // The blank put before ";infodesc=x" ends up at the end of the path value, the same form as
    // the client's own line with its blank after the name.
    EXPECT_EQ(netutl::CommandLine::Join({"cmd=vb6error;filefrom=/r/My", "Reports/a.Log", ";infodesc=x"}),
              QByteArray("cmd=vb6error;filefrom=/r/My Reports/a.Log ;infodesc=x"));
    EXPECT_EQ(netutl::CommandLine::Join({"cmd=vb6error;filefrom=/a"}), QByteArray("cmd=vb6error;filefrom=/a"));
    EXPECT_EQ(netutl::CommandLine::Join({}), QByteArray());
}

TEST(NetUtilOutbox, SuffixGoesBeforeTheExtension)
{
    // The number goes before the last dot only, so "a.tar.gz" with 2 becomes "a.tar-2.gz". A dot
    // in first place does not start an extension, and 0 leaves the name as it is.
    const struct {
        const char* name;
        int n;
        const char* expected;
    } cases[] = {
        {"guiV2err0007.Log", 0, "guiV2err0007.Log"},
        {"guiV2err0007.Log", 1, "guiV2err0007-1.Log"},
        {"guiV2err0007.Log", 12, "guiV2err0007-12.Log"},
        {"a.tar.gz", 2, "a.tar-2.gz"},
        {"report", 1, "report-1"},
        {".hidden", 1, ".hidden-1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(netutl::SuffixedName(QString::fromUtf8(c.name), c.n), QString::fromUtf8(c.expected)) << c.name;
}

TEST(NetUtilCrashReport, CopiedIntoAPrivateOutboxUnderItsName)
{
    QTemporaryDir reports, log;
    const QString report = reports.path() + QStringLiteral("/guiV2err0042.Log");
    ASSERT_TRUE(WriteFile(report, "first report\r\n"));

    const auto outcome = RunLine("cmd=vb6error;filefrom=" + QFile::encodeName(report) + ";infodesc=x", log.path());
    ASSERT_EQ(outcome.status, netutl::Status::Ok) << outcome.detail.toStdString();
    const QString outbox = log.path() + QStringLiteral("/outbox");
    EXPECT_EQ(Entries(outbox), QStringList{QStringLiteral("guiV2err0042.Log")});
    EXPECT_EQ(ReadFile(outbox + QStringLiteral("/guiV2err0042.Log")), QByteArray("first report\r\n"));
    EXPECT_TRUE(outcome.detail.contains(outbox + QStringLiteral("/guiV2err0042.Log")));
    // Folder and copy are open to their owner alone: the folder needs the execute bit to be
    // entered, the file does not.
    EXPECT_EQ(ModeOf(outbox), 0700u);
    EXPECT_EQ(ModeOf(outbox + QStringLiteral("/guiV2err0042.Log")), 0600u);
    EXPECT_TRUE(QFile::exists(report)) << "copied, not moved";

    // The client reuses report names; an earlier copy is never replaced.
    ASSERT_TRUE(WriteFile(report, "second report"));
    // The plain name is taken by now, so this copy gets "-1"; the next run finds both names taken
    // and gets "-2".
    ASSERT_EQ(RunLine("cmd=vb6error;filefrom=" + QFile::encodeName(report), log.path()).status, netutl::Status::Ok);
    ASSERT_TRUE(WriteFile(report, "third report"));
    ASSERT_EQ(RunLine("cmd=vb6error;filefrom=" + QFile::encodeName(report), log.path()).status, netutl::Status::Ok);
    // The unnumbered name comes last because "-" sorts before ".".
    EXPECT_EQ(Entries(outbox), (QStringList{QStringLiteral("guiV2err0042-1.Log"), QStringLiteral("guiV2err0042-2.Log"),
                                            QStringLiteral("guiV2err0042.Log")}));
    EXPECT_EQ(ReadFile(outbox + QStringLiteral("/guiV2err0042.Log")), QByteArray("first report\r\n"));
    EXPECT_EQ(ReadFile(outbox + QStringLiteral("/guiV2err0042-1.Log")), QByteArray("second report"));
    EXPECT_EQ(ReadFile(outbox + QStringLiteral("/guiV2err0042-2.Log")), QByteArray("third report"));
}

TEST(NetUtilCrashReport, TrailingBlankOfTheNameIsDroppedUnlessTheFileHasIt)
{
    QTemporaryDir reports, log;
    // Each report exists under one spelling only. The command for the plain one adds a blank that
    // the file lacks, so the name has to be found without it; the other file really ends in a
    // blank, and its copy keeps that blank.
    const QString plain = reports.path() + QStringLiteral("/guiV2err0001.Log");
    const QString blank = reports.path() + QStringLiteral("/odd.Log ");
    ASSERT_TRUE(WriteFile(plain, "plain"));
    ASSERT_TRUE(WriteFile(blank, "blank"));

    EXPECT_EQ(RunLine("cmd=vb6error;filefrom=" + QFile::encodeName(plain) + " ;infodesc=x", log.path()).status,
              netutl::Status::Ok);
    EXPECT_EQ(RunLine("cmd=vb6error;filefrom=" + QFile::encodeName(blank) + ";infodesc=x", log.path()).status,
              netutl::Status::Ok);
    const QString outbox = log.path() + QStringLiteral("/outbox");
    EXPECT_EQ(ReadFile(outbox + QStringLiteral("/guiV2err0001.Log")), QByteArray("plain"));
    EXPECT_EQ(ReadFile(outbox + QStringLiteral("/odd.Log ")), QByteArray("blank"));
}

TEST(NetUtilCrashReport, RefusesWhatItCannotTake)
{
    QTemporaryDir reports, log;
    const QByteArray folder = QFile::encodeName(reports.path());
    const QByteArray fifo = folder + "/pipe.Log";
    // The pipe really exists, so its NoFile status can only come from the check of the file's
    // type, not from a missing name.
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);

    // BadCommand stands for a text that cannot be carried out: no known command in first place, or
    // a filefrom that is absent or blank. NoFile stands for a usable text whose path leads to no
    // regular file, which includes a folder.
    const std::pair<QByteArray, netutl::Status> cases[] = {
        {"", netutl::Status::BadCommand},
        {"filefrom=" + folder + "/x.Log", netutl::Status::BadCommand},
        {"cmd=frobnicate;filefrom=/x", netutl::Status::BadCommand},
        {"cmd=vb6error;infodesc=x", netutl::Status::BadCommand},
        {"cmd=vb6error;filefrom=   ;infodesc=x", netutl::Status::BadCommand},
        {"cmd=vb6error;filefrom=" + folder + "/missing.Log ;infodesc=x", netutl::Status::NoFile},
        {"cmd=vb6error;filefrom=" + folder, netutl::Status::NoFile},
        // A pipe would block the copy for ever.
        {"cmd=vb6error;filefrom=" + fifo, netutl::Status::NoFile},
    };
    for (const auto& [text, status] : cases) {
        const auto outcome = RunLine(text, log.path());
        EXPECT_EQ(outcome.status, status) << text.toStdString();
        EXPECT_FALSE(outcome.detail.isEmpty()) << text.toStdString();
    }
    // This holds both when the outbox was never made and when it was made but stayed empty.
    EXPECT_TRUE(Entries(log.path() + QStringLiteral("/outbox")).isEmpty());
}

TEST(NetUtilLog, OneLinePerCommandWithItsOutcome)
{
    const QDateTime when(QDate(2024, 3, 5), QTime(6, 7, 8, 9), Qt::UTC);
    // CR and LF are replaced one by one, so "5\r\nnext\rline" becomes "5  next line" with two
    // blanks and then one. That keeps an entry on a single line, whatever the free text holds.
    EXPECT_EQ(netutl::LogLine(when, "cmd=vb6error;filefrom=/r/a.Log ;infodesc=Err: 5\r\nnext\rline",
                              {netutl::Status::Ok, QStringLiteral("copied to /l/outbox/a.Log")}),
              QByteArray("2024-03-05T06:07:08.009Z\tcmd=vb6error;filefrom=/r/a.Log ;infodesc=Err: 5  next line"
                         "\tok: copied to /l/outbox/a.Log\n"));
    // The detail text gets the same treatment as the command, and a failure shows its status as a
    // number, here 2 for BadCommand.
    EXPECT_EQ(netutl::LogLine(when, "cmd=what", {netutl::Status::BadCommand, QStringLiteral("unknown\ncommand")}),
              QByteArray("2024-03-05T06:07:08.009Z\tcmd=what\terror 2: unknown command\n"));
}

TEST(NetUtilLog, EveryRunAppendsToAPrivateLogInTheLogFolder)
{
    QTemporaryDir appData;
    const QString data = appData.path() + QStringLiteral("/zrv");
    const QString report = appData.path() + QStringLiteral("/guiV2err0003.Log");
    ASSERT_TRUE(WriteFile(report, "r"));

    // The data folder does not exist yet; this first run has to create it along with the log
    // folder and the outbox.
    EXPECT_EQ(netutl::Execute({"cmd=vb6error;filefrom=" + QFile::encodeName(report) + " ;infodesc=x"}, data).status,
              netutl::Status::Ok);
    EXPECT_EQ(netutl::Execute({"cmd=nosuch"}, data).status, netutl::Status::BadCommand);

    const QString logFile = data + QStringLiteral("/Log/") + netutl::LogFileName();
    const QList<QByteArray> lines = ReadFile(logFile).split('\n');
    // Two entries, each ended by a newline, split into three pieces, the last one empty. A refused
    // command leaves a line just as a successful one does.
    ASSERT_EQ(lines.size(), 3) << ReadFile(logFile).toStdString();
    EXPECT_TRUE(lines[0].contains("\tcmd=vb6error;filefrom=" + QFile::encodeName(report) + " ;infodesc=x\tok: "));
    EXPECT_TRUE(lines[1].contains("\tcmd=nosuch\terror 2: "));
    EXPECT_TRUE(lines[2].isEmpty());
    EXPECT_EQ(ModeOf(data), 0700u);
    EXPECT_EQ(ModeOf(data + QStringLiteral("/Log")), 0700u);
    EXPECT_EQ(ModeOf(logFile), 0600u);
    EXPECT_TRUE(QFile::exists(data + QStringLiteral("/Log/outbox/guiV2err0003.Log")));
}

TEST(NetUtilLog, AnExistingLogFolderOfAnyCaseIsUsed)
{
    QTemporaryDir appData;
    const QString data = appData.path() + QStringLiteral("/zrv");
    // The folder must be there before the first run, since Execute makes one named "Log" only when
    // it finds none in any case.
    ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("/LOG")));
    const QString report = appData.path() + QStringLiteral("/guiV2err0004.Log");
    ASSERT_TRUE(WriteFile(report, "r"));

    EXPECT_EQ(netutl::Execute({"cmd=vb6error;filefrom=" + QFile::encodeName(report)}, data).status, netutl::Status::Ok);
    // On a file system that tells case apart, a second folder "Log" would appear in this list
    // beside "LOG".
    EXPECT_EQ(QDir(data).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{QStringLiteral("LOG")});
    EXPECT_TRUE(QFile::exists(data + QStringLiteral("/LOG/") + netutl::LogFileName()));
    EXPECT_TRUE(QFile::exists(data + QStringLiteral("/LOG/outbox/guiV2err0004.Log")));
}

}  // namespace
