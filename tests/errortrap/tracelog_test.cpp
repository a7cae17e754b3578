/*
 * Checks how settings are read from an ini file and how they shape the trace log. The fixture
 * gives the module a temporary program folder; a test writes settings there, starts the module
 * with fsSTART or through a first TraceFrame, then looks at the global state behind DavuZedi() or
 * at the bytes of the log. That state outlives one start, so a test that tries several settings
 * calls ResetForTesting before it writes the next ones.
 */
#include "ErrorTrapFixture.h"

#include "errortrap/ProfileReader.h"
#include "errortrap/TraceFrame.h"
#include "platform/runtime/App.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace errortrap;

namespace {

using testsupport::ReadFile;

TEST(ProfileReader, NamesIgnoreCaseDefaultsAndBufferCut)
{
    QTemporaryDir tmp;
    const QString ini = tmp.path() + QStringLiteral("/FsClient.ini");
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Log File]\r\nCircularLog=1\r\n[include]\r\nResources = 10\r\n; comment\r\n[CIRCULARLOG]\r\nfilename=trace.log\r\n");
    f.close();
    struct Case {
        const char *section, *key, *def;
        int buffer;
        QString expected;
    };
    // The buffer size counts a closing NUL, so at most size - 1 characters come back, and a
    // default is cut the same way: "dflt" with 3 gives "df". Blanks around the equals sign, as in
    // "Resources = 10", are not part of the value.
    const Case cases[] = {
        {"log file", "circularlog", "0", 5, "1"},
        {"Include", "RESOURCES", "1", 2, "1"},  // "10" arrives as "1"
        {"Include", "RESOURCES", "1", 8, "10"},
        {"CircularLog", "FileName", "circ0001.log", 128, "trace.log"},
        {"CircularLog", "RecordSize", "512", 128, "512"},
        {"missing", "key", "dflt", 3, "df"},
        {"log file", "circularlog", "0", 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetPrivateProfileString(QString::fromLatin1(c.section), QString::fromLatin1(c.key),
                                          QString::fromLatin1(c.def), c.buffer, ini),
                  c.expected)
            << c.section << "/" << c.key;
    EXPECT_EQ(GetPrivateProfileString("a", "b", "dflt", 128, tmp.path() + "/none.ini"), QStringLiteral("dflt"));
}

// A program folder with its own settings file; the module starts from it.
class TraceLogTest : public ErrorTrapTest {
protected:
    void SetUp() override
    {
        ErrorTrapTest::SetUp();
        savedPath = rt::App().Path;
        rt::SetAppPathForTesting(program.path());
    }
    void TearDown() override
    {
        rt::SetAppPathForTesting(savedPath);
        // Cleared here rather than in OptionalPartsTable, which sets it, so it goes even if that
        // test ends early.
        SetMemoryStatusSourceForTesting({});
        ErrorTrapTest::TearDown();
    }
    // WriteOnly truncates, so each call replaces the earlier settings, and the file is closed when
    // f goes out of scope. A failed ASSERT returns from this helper, not from the calling test.
    void WriteIni(const QByteArray& content)
    {
        QFile f(program.path() + QStringLiteral("/fsclient.INI"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    QString LogFolder() const { return DavuZedi().fsLogFolder; }

    QTemporaryDir program;
    QString savedPath;
};

TEST_F(TraceLogTest, WithoutSettingsNothingIsOnAndNoLineIsBuilt)
{
    fsSTART();
    const State& s = DavuZedi();
    EXPECT_FALSE(s.fsCircularLog);
    EXPECT_FALSE(s.fsCaptureToDisk);
    EXPECT_FALSE(s.fsWriteToDisk);
    EXPECT_EQ(s.fsIncludeArguments, 0);
    { TraceFrame f("modMain", "Sub Main"); }
    EXPECT_EQ(s.fsTraceCount, 0);
    EXPECT_TRUE(s.fsLogFolder.endsWith(QStringLiteral("/zrv/Log/")));
    EXPECT_TRUE(QDir(s.fsLogFolder).exists());
}

TEST_F(TraceLogTest, CircularLogDefaultsAndMendedSizes)
{
    struct Case {
        QByteArray ini;
        int recordSize, maxRecords;
    };
    // Sizes out of range fall back to the defaults: 2 and 99999 become 512, 0 and -4 become 100.
    // The usable 64 and 7 are kept.
    const Case cases[] = {
        {"[Log File]\nCircularLog=1\n", 512, 100},
        {"[Log File]\nCircularLog=1\n[CircularLog]\nRecordSize=2\nMaxRecords=0\n", 512, 100},
        {"[Log File]\nCircularLog=1\n[CircularLog]\nRecordSize=99999\nMaxRecords=-4\n", 512, 100},
        {"[Log File]\nCircularLog=1\n[CircularLog]\nRecordSize=64\nMaxRecords=7\n", 64, 7},
    };
    for (const auto& c : cases) {
        ResetForTesting();
        WriteIni(c.ini);
        fsSTART();
        EXPECT_TRUE(DavuZedi().fsCircularLog);
        EXPECT_EQ(DavuZedi().fsRecordSize, c.recordSize);
        EXPECT_EQ(DavuZedi().fsMaxRecords, c.maxRecords);
        EXPECT_EQ(DavuZedi().fsCircularFile, LogFolder() + QStringLiteral("circ0001.log"));
    }
}

// A circular-log name that cannot be used is refused while the settings are read: the start
// goes on without that log and without a box, and the entry trace that started it is not hurt.
TEST_F(TraceLogTest, AnUnusableCircularLogNameIsPassedOverQuietly)
{
    for (const char* name : {"..", "."}) {
        SCOPED_TRACE(name);
        ResetForTesting();
        // The section comes twice, in different case. The log checks below pass only if keys under
        // the second heading are found too.
        WriteIni(QByteArray("[Log File]\nCircularLog=1\n[CircularLog]\nFileName=") + name
                 + "\n[log file]\nWrite To Disk=1\nCapture To Disk=1\n");
        EXPECT_NO_THROW({ TraceFrame f("modMain", "Sub Main"); });
        const State& s = DavuZedi();
        EXPECT_TRUE(s.fsStarted);
        EXPECT_TRUE(testsupport::MsgBoxes().Shown().empty());
        EXPECT_EQ(s.fsCircularFile, QString()) << "nothing named after the refused name";
        EXPECT_FALSE(s.fsCircularLog);
        EXPECT_EQ(s.fsDepth, 0);
        EXPECT_EQ(s.fsOwnSource, rt::App().Title) << "the start ran to its end";
        // The settings after the refused one still count: the start line and both trace lines.
        const QString log = QString::fromLatin1(ReadFile(LogFolder() + QStringLiteral("guierrplainx1.log")));
        EXPECT_TRUE(log.contains(QStringLiteral(" - start DavuZedi client v"))) << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("->modMain : Sub Main")));
        EXPECT_TRUE(log.contains(QStringLiteral("<-modMain : Sub Main")));
        // Both names log to the same file, so it is removed lest the first turn's lines satisfy
        // the second turn's checks.
        QFile::remove(LogFolder() + QStringLiteral("guierrplainx1.log"));
    }
}

// The file is a 10-byte heading, then slot 0 and MaxRecords ring slots of RecordSize bytes: 10 +
// 24 * 4 = 106. The start line keeps slot 0, outside the ring. "one", "two" and "three" fill slots
// 1 to 3, "four" wraps to slot 1 and the long line goes to slot 2, so "three" is still in slot 3.
TEST_F(TraceLogTest, CircularRecordsFillSlotZeroThenRing)
{
    WriteIni("[Log File]\nCircularLog=1\n[CircularLog]\nFileName=ring.log\nRecordSize=24\nMaxRecords=3\n");
    fsSTART();  // the start line goes to slot 0
    for (const char* text : {"one", "two", "three", "four", "a line longer than the record"})
        pfWriteLog(QString::fromLatin1(text) + QStringLiteral("\r\n"));
    const QByteArray bytes = ReadFile(LogFolder() + QStringLiteral("ring.log"));
    ASSERT_EQ(bytes.size(), 10 + 24 * 4);
    EXPECT_EQ(bytes.left(10), QByteArray("CIRCULAR\r\n"));
    auto slot = [&](int k) { return bytes.mid(10 + 24 * k, 24); };
    EXPECT_TRUE(slot(0).startsWith("[test_errortrap] "));
    EXPECT_EQ(slot(1), QByteArray("four                  \r\n"));
    // CR LF takes two of the 24 bytes, so text is cut, or padded with blanks, to 22 characters.
    EXPECT_EQ(slot(2), QByteArray("a line longer than the\r\n"));
    EXPECT_EQ(slot(3), QByteArray("three                 \r\n"));
}

TEST_F(TraceLogTest, TraceLinesWithNumberTimeDirectionAndOptionalParts)
{
    // Installed before fsSTART, so the start time and the trace times come from the same clock.
    rt::ScopedTestClock clock;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));  // a comma locale changes nothing
    WriteIni("[log file]\nWrite To Disk=1\nCapture To Disk=1\n[include]\nArguments=1\nResources=0\nMemory=0\nUser=0\n");
    fsSTART();
    clock->Advance(12345);
    {
        TraceFrame f("modMain", "Sub Main", QStringLiteral("(x=1)"));
        // The frame writes its exit line when it is destroyed at the closing brace, so this step
        // shows in that line alone: 12345 + 111111 = 123456, printed as 00012.3456.
        clock->Advance(111111);
    }
    // Put back before the first ASSERT, which could leave the test with the German locale still
    // set for the process.
    QLocale::setDefault(QLocale::c());
    const QString log = QString::fromLatin1(ReadFile(LogFolder() + QStringLiteral("guierrplainx1.log")));
    const QStringList lines = log.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << log.toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral(" - start DavuZedi client v6.6 ")));
    EXPECT_EQ(lines[1], QStringLiteral("[test_errortrap] [00001] [00001.2345] ->modMain : Sub Main : (x=1)"));
    EXPECT_EQ(lines[2], QStringLiteral("[test_errortrap] [00002] [00012.3456] <-modMain : Sub Main : (x=1)"));
}

TEST_F(TraceLogTest, OptionalPartsTable)
{
    SetMemoryStatusSourceForTesting([] { return MemoryStatus{37, 1048576}; });
    struct Case {
        QByteArray include;
        QString tail;
    };
    // The bracket is written when Resources or Memory is on and holds just the parts asked for.
    // With User alone the separator is there and nothing follows it.
    const Case cases[] = {
        {"Arguments=0\nResources=0\nMemory=0\nUser=0\n", "->modMain : Sub Main"},
        {"Arguments=1\nResources=1\nMemory=1\nUser=0\n", "(a=1) : [res = 37%, mem = 1048576]"},
        {"Arguments=1\nResources=0\nMemory=1\nUser=0\n", "(a=1) : [mem = 1048576]"},
        {"Arguments=1\nResources=1\nMemory=0\nUser=0\n", "(a=1) : [res = 37%]"},
        {"Arguments=1\nResources=0\nMemory=0\nUser=1\n", "(a=1) : "},
    };
    for (const auto& c : cases) {
        ResetForTesting();
        WriteIni("[log file]\nWrite To Disk=1\nCapture To Disk=1\n[include]\n" + c.include);
        fsSTART();
        // One frame is put on the stack by hand, at index 1 to match depth 1, so the formatter can
        // be called without a TraceFrame.
        DavuZedi().fsDepth = 1;
        DavuZedi().fsCallStack[1] = StackEntry{1, QStringLiteral("modMain"), QStringLiteral("Sub Main"), QStringLiteral("(a=1)"), true};
        const QString line = pfFormatTraceLine(0, false);
        EXPECT_TRUE(line.endsWith(c.tail + QStringLiteral("\r\n"))) << line.toStdString();
    }
}

TEST(TraceLogFormat, ElapsedAndCount)
{
    EXPECT_EQ(pfFormatElapsed(12345), QStringLiteral("00001.2345"));
    EXPECT_EQ(pfFormatElapsed(123456), QStringLiteral("00012.3456"));
    EXPECT_EQ(pfFormatElapsed(0), QStringLiteral("00000.0000"));
    // The last four digits go after the point and the whole part is padded to five; a longer one
    // is kept in full.
    EXPECT_EQ(pfFormatElapsed(1234567890123), QStringLiteral("123456789.0123"));
}

}  // namespace
