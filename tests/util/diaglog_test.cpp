// The diagnostic log under the test clock: switches, file name, record grammar, the
// once-a-minute process look-up and failures.

#include "TestSupport.h"

#include "platform/kernel/Kernel.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Paths.h"
#include "util/DiagnosticLog.h"
#include "util/UtilState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

const QDateTime kFirstCall(QDate(2024, 3, 5), QTime(14, 15, 3));

class DiagLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        savedAppData_ = qgetenv("APPDATA");
        // The data folder is derived from APPDATA, so this keeps the log and marker files inside
        // the temporary directory.
        qputenv("APPDATA", dir_.path().toLocal8Bit());
        util::ResetUtilForTesting();
        // The parsed command line is process-wide; an empty line drops a ZRVLOG switch left by an
        // earlier test.
        kernel::CommandLineParms().ParseLine(QString());
        // The callback captures the fixture, so it must not outlive it; TearDown replaces it for
        // that reason. It reads winMine at call time, which lets a test change the answer between
        // two log calls.
        util::SetProcessRunningCheck([this](const QString& name) {
            looked.push_back(name);
            return winMine;
        });
    }
    void TearDown() override
    {
        util::SetProcessRunningCheck({});
        kernel::CommandLineParms().ParseLine(QString());
        util::ResetUtilForTesting();
        qputenv("APPDATA", savedAppData_);
    }

    QString DataFolder() const { return dir_.path() + QStringLiteral("/zrv"); }
    // The folder is a parameter because an existing folder keeps its own spelling, such as "log"
    // or "LOG". The stamp in the name is that of kFirstCall, however far the clock has moved
    // since.
    QString LogFile(const QString& folder = QStringLiteral("Log")) const
    {
        return DataFolder() + QLatin1Char('/') + folder + QStringLiteral("/test_util_20240305_141503.log");
    }
    // A missing file and an empty one both give an empty result, so tests that must tell them
    // apart ask QFileInfo::exists.
    static QByteArray Read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A marker counts only with some content, so every file made here has some.
    static void MakeFile(const QString& path, const QByteArray& content = "on")
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        f.write(content);
    }

    QTemporaryDir dir_;
    // The names asked for, in call order; its size is the number of look-ups made.
    std::vector<QString> looked;
    bool winMine = false;

private:
    QByteArray savedAppData_;
};

TEST_F(DiagLogTest, WithoutASwitchTheFirstCallOnlyPreparesFoldersAndStamp)
{
    rt::ScopedTestClock clock(kFirstCall);
    util::WriteToLogFile(QStringLiteral("nobody reads this"));

    EXPECT_TRUE(QFileInfo(DataFolder() + QStringLiteral("/UserFiles")).isDir());
    EXPECT_TRUE(QFileInfo(DataFolder() + QStringLiteral("/Log")).isDir());
    // The folder exists but holds no file, so the message was dropped rather than written.
    EXPECT_TRUE(QDir(DataFolder() + QStringLiteral("/Log")).isEmpty());
    EXPECT_EQ(util::Util().strLogStamp, QStringLiteral("20240305_141503"));
    EXPECT_EQ(util::Util().lngLogLineCount, 0);
}

TEST_F(DiagLogTest, CommandLineSwitchWritesRecordsNamedByTheFirstCall)
{
    // Name and value are in lower case and follow another pair, so this also covers case and
    // position in the list.
    kernel::CommandLineParms().ParseLine(QStringLiteral("SID=4711,zrvlog=y"));
    rt::ScopedTestClock clock(kFirstCall);
    util::WriteToLogFile(QStringLiteral("first"));
    // Six seconds take the timer from 51303 to 51309, while the file keeps the name with 141503.
    clock->Advance(6000);
    util::WriteToLogFile(QStringLiteral("say \"hi\""));
    util::WriteToLogFile(QString());

    // Quotes inside a message are written as they are, not doubled, and an empty message still
    // takes a line number.
    EXPECT_EQ(Read(LogFile()), QByteArray("\" 51303<>14:15:03<Line>1<M>first<\"\r\n"
                                          "\" 51309<>14:15:09<Line>2<M>say \"hi\"<\"\r\n"
                                          "\" 51309<>14:15:09<Line>3<M><\"\r\n"));
    EXPECT_EQ(QFileInfo(LogFile()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
}

TEST_F(DiagLogTest, FirstFieldIsTheSinglePrecisionTimerText)
{
    kernel::CommandLineParms().ParseLine(QStringLiteral("ZRVLOG=Y"));
    rt::ScopedTestClock clock(kFirstCall);
    // This call fixes the file name, so the clock can then jump to other times without starting a
    // second file.
    util::WriteToLogFile(QStringLiteral("names the file"));
    // A fraction below one has no leading zero, and a whole number has no point. The last case is
    // 86399.999, which rounds to 86400 at seven digits, while the time text beside it is cut to
    // 23:59:59.
    const struct {
        QTime time;
        const char* field;
    } cases[] = {
        {QTime(0, 0, 0, 500), "\" .5<>00:00:00<"},
        {QTime(0, 0, 10), "\" 10<>00:00:10<"},
        {QTime(12, 34, 56, 130), "\" 45296.13<>12:34:56<"},
        {QTime(23, 59, 59, 999), "\" 86400<>23:59:59<"},  // seven digits at most
    };
    for (const auto& c : cases) {
        clock->SetWall(QDateTime(kFirstCall.date(), c.time));
        util::WriteToLogFile(QStringLiteral("x"));
        // The text ends in a line feed, so the split leaves an empty last element and the newest
        // record is the one before it. Two records give three elements, and index 1 is the newest.
        const QList<QByteArray> records = Read(LogFile()).split('\n');
        ASSERT_GE(records.size(), 2);
        EXPECT_TRUE(records[records.size() - 2].startsWith(c.field)) << records[records.size() - 2].toStdString();
    }
}

TEST_F(DiagLogTest, ExistingLogFolderOfAnotherCaseIsUsed)
{
    ASSERT_TRUE(QDir().mkpath(DataFolder() + QStringLiteral("/log")));
    kernel::CommandLineParms().ParseLine(QStringLiteral("ZRVLOG=Y"));
    rt::ScopedTestClock clock(kFirstCall);
    util::WriteToLogFile(QStringLiteral("first"));

    EXPECT_TRUE(QFileInfo::exists(LogFile(QStringLiteral("log"))));
    QStringList folders = QDir(DataFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    folders.sort();
    // The sort goes by character code, so "UserFiles" comes before "log". A second folder named
    // "Log" would show up here as a third entry.
    EXPECT_EQ(folders, (QStringList{QStringLiteral("UserFiles"), QStringLiteral("log")}));
}

TEST_F(DiagLogTest, MarkerFileSwitchesOnAndRaisesTheLevels)
{
    ASSERT_TRUE(QDir().mkpath(DataFolder() + QStringLiteral("/LOG")));
    MakeFile(DataFolder() + QStringLiteral("/LOG/LoggingOn.TXT"));
    rt::ScopedTestClock clock(kFirstCall);
    util::WriteToLogFile(QStringLiteral("first"));

    // No switch was given on the command line; the marker alone starts the log and lifts both
    // levels to 9.
    EXPECT_EQ(util::Util().intStatusDisplayLevel, 9);
    EXPECT_EQ(util::Util().intStatusLogLevel, 9);
    EXPECT_TRUE(QFileInfo::exists(LogFile(QStringLiteral("LOG"))));
}

TEST_F(DiagLogTest, EmptyMarkerFileCountsAsAbsent)
{
    ASSERT_TRUE(QDir().mkpath(DataFolder() + QStringLiteral("/Log")));
    MakeFile(DataFolder() + QStringLiteral("/Log/LOGGINGON.txt"), QByteArray());
    EXPECT_FALSE(util::IsLoggingOnFilePresent());
}

TEST_F(DiagLogTest, MarkerPutInPlaceLaterIsNotNoticed)
{
    rt::ScopedTestClock clock(kFirstCall);
    // This call looks for the marker, finds none and remembers that. It also creates the Log
    // folder the next line writes into.
    util::WriteToLogFile(QStringLiteral("first"));
    MakeFile(DataFolder() + QStringLiteral("/Log/LOGGINGON.txt"));
    util::WriteToLogFile(QStringLiteral("second"));
    EXPECT_FALSE(QFileInfo::exists(LogFile()));
    EXPECT_EQ(util::Util().intStatusLogLevel, -1);
}

TEST_F(DiagLogTest, ProcessListIsLookedAtAtMostOnceAMinute)
{
    rt::ScopedTestClock clock(kFirstCall);
    util::WriteToLogFile(QStringLiteral("first"));
    EXPECT_EQ(looked, std::vector<QString>{QStringLiteral("WinMine")});

    winMine = true;
    // Exactly 60000 ms is still within the minute; the next look-up needs 60001, which the single
    // millisecond below supplies.
    clock->Advance(60000);
    util::WriteToLogFile(QStringLiteral("within the minute"));
    EXPECT_EQ(looked.size(), 1u);
    EXPECT_FALSE(QFileInfo::exists(LogFile()));

    clock->Advance(1);
    util::WriteToLogFile(QStringLiteral("after it"));
    EXPECT_EQ(looked.size(), 2u);
    // Switched on later, the file still bears the first call's stamp.
    EXPECT_TRUE(Read(LogFile()).endsWith("<Line>1<M>after it<\"\r\n"));

    // Once on, logging never goes off, so there is nothing left to look for.
    clock->Advance(120000);
    util::WriteToLogFile(QStringLiteral("later"));
    EXPECT_EQ(looked.size(), 2u);
}

TEST_F(DiagLogTest, LookUpGoesOnAcrossMidnight)
{
    rt::ScopedTestClock clock(QDateTime(QDate(2024, 3, 5), QTime(23, 59, 50)));
    util::WriteToLogFile(QStringLiteral("before midnight"));
    winMine = true;
    // 61 seconds after 23:59:50 is 00:00:51, so seconds since midnight fall from 86390 to 51. A
    // plain difference of those would be negative and hold the look-up back.
    clock->Advance(61000);
    util::WriteToLogFile(QStringLiteral("after midnight"));
    EXPECT_EQ(looked.size(), 2u);
    EXPECT_EQ(util::Util().lngLogLineCount, 1);
}

TEST_F(DiagLogTest, FirstCallSwallowsFailuresLaterCallsReportThem)
{
    kernel::CommandLineParms().ParseLine(QStringLiteral("ZRVLOG=Y"));
    rt::ScopedTestClock clock(kFirstCall);
    util::WriteToLogFile(QStringLiteral("first"));
    ASSERT_TRUE(QDir(DataFolder() + QStringLiteral("/Log")).removeRecursively());

    // A later call does not make the folder again, so the append fails with 75.
    EXPECT_EQ(testsupport::ErrorOf([] { util::WriteToLogFile(QStringLiteral("lost")); }), 75);

    // The line that failed is not counted.
    ASSERT_TRUE(QDir().mkpath(DataFolder() + QStringLiteral("/Log")));
    util::WriteToLogFile(QStringLiteral("again"));
    EXPECT_EQ(Read(LogFile()), QByteArray("\" 51303<>14:15:03<Line>2<M>again<\"\r\n"));
}

// A write that the disk refuses (a full disk) is an error 75, not a line written: the file
// keeps what it had and the line is not counted.
TEST_F(DiagLogTest, AnAppendTheDiskRefusesIsReportedAndNotCounted)
{
    kernel::CommandLineParms().ParseLine(QStringLiteral("ZRVLOG=Y"));
    rt::ScopedTestClock clock(kFirstCall);
    util::WriteToLogFile(QStringLiteral("first"));
    const QByteArray before = Read(LogFile());
    ASSERT_FALSE(before.isEmpty());

    rt::SetAppendFailureForTesting([](const QString&) { return QStringLiteral("No space left on device"); });
    // The result is kept and checked later, so that the process-wide failure hook is removed
    // before the expectations run.
    const int32_t error = testsupport::ErrorOf([] { util::WriteToLogFile(QStringLiteral("lost")); });
    rt::SetAppendFailureForTesting({});
    EXPECT_EQ(error, 75);
    EXPECT_EQ(Read(LogFile()), before);

    util::WriteToLogFile(QStringLiteral("again"));
    EXPECT_EQ(Read(LogFile()), before + QByteArray("\" 51303<>14:15:03<Line>2<M>again<\"\r\n"));
}

TEST_F(DiagLogTest, FirstCallIntoAnUnusableDataFolderRaisesNothing)
{
    // The data folder would lie below a plain file: nothing can be made there.
    const QString blocker = dir_.path() + QStringLiteral("/blocker");
    MakeFile(blocker);
    // SetUp has already saved the real value, so TearDown still restores that one and not this
    // path.
    qputenv("APPDATA", blocker.toLocal8Bit());
    kernel::CommandLineParms().ParseLine(QStringLiteral("ZRVLOG=Y"));
    rt::ScopedTestClock clock(kFirstCall);

    EXPECT_EQ(testsupport::ErrorOf([] { util::WriteToLogFile(QStringLiteral("first")); }), 0);
    // The stamp is set even though no folder could be made, and the next call reports the failure
    // that this one kept quiet.
    EXPECT_EQ(util::Util().strLogStamp, QStringLiteral("20240305_141503"));
    EXPECT_EQ(testsupport::ErrorOf([] { util::WriteToLogFile(QStringLiteral("second")); }), 75);
}

TEST_F(DiagLogTest, PadWithZeros)
{
    // Zeros go in front up to the width. Longer text is not cut, empty text becomes all zeros, and
    // a width of zero or less leaves the text alone.
    const struct {
        const char* text;
        int16_t width;
        const char* want;
    } cases[] = {
        {"7", 2, "07"}, {"123", 2, "123"}, {"12", 2, "12"}, {"", 2, "00"}, {"5", 0, "5"}, {"5", -1, "5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(util::PadWithZeros(QString::fromLatin1(c.text), c.width), QString::fromLatin1(c.want)) << c.text;
}

}  // namespace
