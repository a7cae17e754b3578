// Add_status: counting, the two levels, cleaning, and the lines handed to the status
// window and to the diagnostic log.

#include "TestSupport.h"

#include "platform/kernel/Kernel.h"
#include "platform/runtime/Clock.h"
#include "util/DiagnosticLog.h"
#include "util/Status.h"
#include "util/UtilState.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Add_status reads the process environment, the shared util state and the wall clock, so the
// fixture pins all three: APPDATA points into a temporary folder, the util state is reset before
// and after, and the clock stands at 14:05:07.123. Display lines are collected in shown, and log
// records are read back from disk by Logged().
class StatusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        // The environment belongs to the whole process and outlives the test, so the old value is
        // kept here and put back in TearDown.
        savedAppData_ = qgetenv("APPDATA");
        qputenv("APPDATA", dir_.path().toLocal8Bit());
        util::ResetUtilForTesting();
        kernel::CommandLineParms().ParseLine(QStringLiteral("ZRVLOG=Y"));
        util::SetProcessRunningCheck([](const QString&) { return false; });
        // The lambda holds a pointer to this fixture. TearDown must replace it before the fixture
        // is destroyed, or a later status line would write into a dead object.
        util::SetStatusDisplay([this](const QString& line) { shown.push_back(line); });
        util::SetStatusCaption(QStringLiteral("Skarnel"));
    }
    void TearDown() override
    {
        util::SetStatusDisplay({});
        util::SetStatusCaption(QString());
        util::SetProcessRunningCheck({});
        kernel::CommandLineParms().ParseLine(QString());
        util::ResetUtilForTesting();
        qputenv("APPDATA", savedAppData_);
    }

    // A message goes out when its own level is not above the level set here. Levels(9, 9)
    // therefore lets levels 0 and 1 through, and Levels(-1, -1) holds both back.
    static void Levels(int16_t display, int16_t log)
    {
        util::Util().intStatusDisplayLevel = display;
        util::Util().intStatusLogLevel = log;
    }
    // The texts of the log's records, without their frame up to "<M>" and the closing "<".
    QStringList Logged() const { return testsupport::DiagnosticLogMessages(dir_.path() + QStringLiteral("/zrv/Log")); }

    QTemporaryDir dir_;
    QStringList shown;
    rt::ScopedTestClock clock{QDateTime(QDate(2024, 3, 5), QTime(14, 5, 7, 123))};

private:
    QByteArray savedAppData_;
};

TEST_F(StatusTest, TwelfthCallIsShownAndLoggedWithCountTimeAndSeconds)
{
    Levels(-1, -1);
    // These eleven calls leave no output but still advance the counter, which is why the next
    // message carries 0012.
    for (int i = 0; i < 11; ++i)
        util::Add_status(0, QStringLiteral("only counted"));
    EXPECT_TRUE(shown.isEmpty());

    Levels(9, 9);
    util::Add_status(1, QStringLiteral("Start up"));
    EXPECT_EQ(shown, QStringList{QStringLiteral("0012 2:05:07 PM 07.12    Start up")});
    // The log line differs from the display line only by the caption and ">" set in front of the
    // message.
    EXPECT_EQ(Logged(), QStringList{QStringLiteral("0012 2:05:07 PM 07.12    Skarnel>Start up")});
    // Milliseconds since midnight: 14 * 3600 + 5 * 60 + 7 = 50707 seconds, followed by the 123
    // milliseconds.
    EXPECT_EQ(util::Util().lngStatusTimeStamp, 50707123);
}

TEST_F(StatusTest, EachLevelDecidesOnItsOwn)
{
    // Equal levels pass (9 against 9) and one above fails (6 against 5). The last row shows that
    // -1 is an ordinary level and not an off switch: a message of level -1 still passes it.
    const struct {
        int16_t display, log, level;
        bool shown, logged;
    } cases[] = {
        {-1, -1, 0, false, false}, {9, -1, 9, true, false}, {-1, 9, 9, false, true},
        {5, 5, 6, false, false},   {0, 1, 0, true, true},   {-1, -1, -1, true, true},
    };
    for (const auto& c : cases) {
        shown.clear();
        // The log file keeps growing from case to case, so each case compares the growth and not
        // the total.
        const qsizetype before = Logged().size();
        Levels(c.display, c.log);
        util::Add_status(c.level, QStringLiteral("m"));
        EXPECT_EQ(shown.size(), c.shown ? 1 : 0) << c.display << "/" << c.log << " level " << c.level;
        EXPECT_EQ(Logged().size() - before, c.logged ? 1 : 0) << c.display << "/" << c.log << " level " << c.level;
    }
}

TEST_F(StatusTest, MessagesAreCutTrimmedAndMadeOneLine)
{
    Levels(9, -1);
    // The cut to 200 comes before the trim: 198 letters, two spaces and an x are 201 characters,
    // the cut drops the x, and the trim then removes the two spaces. Leading spaces stay. CR and
    // LF become one "^" each and are not trimmed away.
    const struct {
        QString message;
        QString want;
    } cases[] = {
        {QString(250, QLatin1Char('a')), QString(200, QLatin1Char('a'))},
        {QStringLiteral("abc   "), QStringLiteral("abc")},
        {QStringLiteral("  lead"), QStringLiteral("  lead")},
        {QString(198, QLatin1Char('a')) + QStringLiteral("  x"), QString(198, QLatin1Char('a'))},  // cut, then trimmed
        {QStringLiteral("a\tb"), QStringLiteral("a^b")},
        {QStringLiteral("end\r\n"), QStringLiteral("end^^")},
        {QStringLiteral("caf\u00e9 ~"), QStringLiteral("caf^ ~")},
        {QStringLiteral("\u20acuro\x7f"), QStringLiteral("^uro^")},
        {QStringLiteral("\u0416"), QStringLiteral("^")},  // not in the code page at all
    };
    for (const auto& c : cases) {
        shown.clear();
        util::Add_status(1, c.message);
        ASSERT_EQ(shown.size(), 1);
        // The first run of four spaces ends the count and time prefix. Searching from the left
        // keeps a message's own leading spaces, so "  lead" comes back whole.
        EXPECT_EQ(shown[0].mid(shown[0].indexOf(QStringLiteral("    ")) + 4), c.want) << c.message.toStdString();
    }
}

TEST_F(StatusTest, CounterGrowsPastFourDigits)
{
    Levels(-1, -1);
    // With both levels at -1 these calls are counted without writing 9999 lines. Four digits are a
    // minimum width, so call 10000 shows five and is not cut.
    for (int i = 0; i < 9999; ++i)
        util::Add_status(1, QString());
    Levels(9, -1);
    util::Add_status(1, QStringLiteral("x"));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("10000 "))) << shown[0].toStdString();
}

TEST_F(StatusTest, SecondsFieldKeepsTheLastTwoDigitsAndHundredths)
{
    Levels(9, -1);
    // The count runs on through the cases, hence 0001 to 0003. 14:05:07.123 is 50707.12 seconds
    // since midnight, which leaves 07.12. 9:00:59.996 is 32459.996, which rounds to 32460.00 and
    // leaves 60.00 beside a clock time still reading 59.
    const struct {
        QTime time;
        const char* want;
    } cases[] = {
        {QTime(0, 0, 10), "0001 12:00:10 AM 10.00    x"},
        {QTime(14, 5, 7, 123), "0002 2:05:07 PM 07.12    x"},
        // The last two digits of the rounded seconds since midnight (32460), not the clock's seconds.
        {QTime(9, 0, 59, 996), "0003 9:00:59 AM 60.00    x"},
    };
    for (const auto& c : cases) {
        shown.clear();
        clock->SetWall(QDateTime(QDate(2024, 3, 5), c.time));
        util::Add_status(1, QStringLiteral("x"));
        EXPECT_EQ(shown, QStringList{QString::fromLatin1(c.want)});
    }
}

TEST_F(StatusTest, NothingHappensOnceClosing)
{
    // Both levels would let this message through, so gbooClosing alone stops it. The count staying
    // at 0 shows that the flag also prevents the counting.
    Levels(9, 9);
    util::Util().gbooClosing = true;
    util::Add_status(0, QStringLiteral("late"));
    EXPECT_EQ(util::Util().lngStatusCount, 0);
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_TRUE(Logged().isEmpty());
}

}  // namespace
