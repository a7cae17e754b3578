/*
 * Checks the runtime's date value, a day number counted from 12/30/1899 plus whole seconds within
 * that day, and the functions built on it. The cases cover reading the clock, conversion to and
 * from serial numbers and Qt values, calendar arithmetic, interval counting and parsing of text.
 * Most tests run a table of cases and put the failing input in the message. Error cases compare
 * the runtime error number: 5 for a bad argument, 6 for overflow, 13 for a type mismatch.
 */
#include "TestSupport.h"

#include "platform/runtime/Clock.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/RuntimeError.h"

#include <functional>

namespace {

using testsupport::ErrorOf;

using rt::Date;
using testsupport::DateAt;

// Gives failure messages a readable ISO date in place of the raw value.
std::string Show(const Date& d) { return d.ToQDateTime().toString(Qt::ISODate).toStdString(); }

TEST(DateTime, NowFollowsTheWallClockToTheWholeSecond)
{
    rt::ScopedTestClock clock(QDateTime(QDate(2026, 1, 15), QTime(10, 30, 0, 750)));
    EXPECT_EQ(rt::Now(), DateAt(2026, 1, 15, 10, 30, 0));
    EXPECT_EQ(rt::Today(), DateAt(2026, 1, 15));
    // A time alone sits on day 0, here at second 37800.
    EXPECT_EQ(rt::Time(), Date::FromDayAndSeconds(0, 10 * 3600 + 30 * 60));

    // The clock itself keeps the milliseconds that Now drops: 10:30:00.750 plus 90.5 seconds is
    // 10:31:31.250. Had the start been cut to the second first, the result would be 10:31:30.
    clock->Advance(90'500);
    EXPECT_EQ(rt::Now(), DateAt(2026, 1, 15, 10, 31, 31));
    EXPECT_EQ(rt::Format(rt::Now()), "1/15/2026 10:31:31 AM");

    // Milliseconds are dropped, never rounded into the next day.
    clock->SetWall(QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59, 999)));
    EXPECT_EQ(rt::Now(), DateAt(2025, 12, 31, 23, 59, 59));
    EXPECT_EQ(rt::Today(), DateAt(2025, 12, 31));
}

TEST(DateTime, NumericFormMatchesTheRuntime)
{
    struct Case {
        Date date;
        double serial;
    };
    // The whole part counts days from 12/30/1899 and the fraction is the share of the day. For
    // negative days the fraction adds to the magnitude, so 6:00 on day -1 is -1.25 and not -0.75.
    // The years 100 and 9999 mark the two ends of the range.
    const Case cases[] = {
        {Date(), 0.0},
        {DateAt(1899, 12, 31), 1.0},
        {DateAt(1900, 1, 1), 2.0},
        {DateAt(2023, 3, 15), 45000.0},
        {DateAt(2023, 3, 15, 12, 0, 0), 45000.5},
        {DateAt(2023, 3, 15, 6, 0, 0), 45000.25},
        // Before the zero date the fraction still counts forward from midnight.
        {DateAt(1899, 12, 29, 6, 0, 0), -1.25},
        {DateAt(1899, 12, 29), -1.0},
        {DateAt(100, 1, 1), -657434.0},
        {DateAt(9999, 12, 31), 2958465.0},
        {DateAt(9999, 12, 31, 23, 59, 59), 2958465.0 + 86399.0 / 86400.0},
    };
    // Each case runs both ways, so a serial must lead back to the very date it came from.
    for (const Case& c : cases) {
        SCOPED_TRACE(Show(c.date));
        EXPECT_DOUBLE_EQ(c.date.Serial(), c.serial);
        EXPECT_EQ(Date::FromSerial(c.serial), c.date);
    }
}

TEST(DateTime, FromSerialRoundsToTheNearestSecond)
{
    EXPECT_EQ(Date::FromSerial(45000.0 + 0.4 / 86400), DateAt(2023, 3, 15, 0, 0, 0));
    EXPECT_EQ(Date::FromSerial(45000.0 + 0.6 / 86400), DateAt(2023, 3, 15, 0, 0, 1));
    // 0.9999999 of a day is 86399.99 seconds, which rounds to 86400 and has to carry into the next
    // day, since a day's seconds end at 86399.
    EXPECT_EQ(Date::FromSerial(45000.9999999), DateAt(2023, 3, 16));
    // The same carry below zero: day -1 with fraction 0.9999999 moves forward to day 0, not back
    // to day -2.
    EXPECT_EQ(Date::FromSerial(-1.9999999), Date());
}

// A serial outside the range is an overflow, 6, and so is NaN, which no range comparison would
// match. Bad parts given to FromDayAndSeconds are a wrong argument, 5. The limits are tested one
// step outside: 2958465 is the last valid day and 86399 the last second.
TEST(DateTime, OutOfRangeValuesRaise)
{
    EXPECT_EQ(ErrorOf([] { Date::FromSerial(2958466.0); }), 6);
    EXPECT_EQ(ErrorOf([] { Date::FromSerial(-657435.0); }), 6);
    EXPECT_EQ(ErrorOf([] { Date::FromSerial(std::nan("")); }), 6);
    EXPECT_EQ(ErrorOf([] { Date::FromDayAndSeconds(0, 86400); }), 5);
    EXPECT_EQ(ErrorOf([] { Date::FromDayAndSeconds(Date::kLastDay + 1); }), 5);
}

TEST(DateTime, QtValuesConvertBothWays)
{
    // The 600 milliseconds are cut off, not rounded up, unlike the fractions passed to FromSerial.
    const QDateTime value(QDate(2024, 2, 29), QTime(23, 59, 58, 600));
    const Date d = Date::FromQDateTime(value);
    EXPECT_EQ(d.ToQDateTime(), QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58)));
    EXPECT_EQ(d.DatePart(), DateAt(2024, 2, 29));
    EXPECT_EQ(d.TimePart(), Date::FromDayAndSeconds(0, 86398));
    // An unreadable time is the zero date, as a failed file-time read gives.
    EXPECT_EQ(Date::FromQDateTime(QDateTime()), Date());
    EXPECT_LT(DateAt(1899, 12, 29, 23, 0, 0), Date());
    // Order follows time, not the serial: 6:00 is -1.25 and noon is -1.5, so comparing serials
    // would put noon first.
    EXPECT_LT(DateAt(1899, 12, 29, 6, 0, 0), DateAt(1899, 12, 29, 12, 0, 0));
}

TEST(DateTime, PartsOfADate)
{
    const Date d = DateAt(2024, 2, 29, 23, 59, 58);
    EXPECT_EQ(rt::Year(d), 2024);
    EXPECT_EQ(rt::Month(d), 2);
    EXPECT_EQ(rt::Day(d), 29);
    EXPECT_EQ(rt::Hour(d), 23);
    EXPECT_EQ(rt::Minute(d), 59);
    EXPECT_EQ(rt::Second(d), 58);
    // A default Date is midnight on 12/30/1899, so its year is 1899 and not 0 or 1900.
    EXPECT_EQ(rt::Year(Date()), 1899);
    EXPECT_EQ(rt::Hour(Date()), 0);
}

TEST(DateTime, WeekdayCountsFromSunday)
{
    struct Case {
        Date date;
        int weekday;
    };
    // Sunday is 1 and Saturday 7. The last case lies on day -6, where a plain remainder of a
    // negative day number would give a wrong weekday.
    const Case cases[] = {
        {DateAt(2026, 1, 18), 1},              // Sunday
        {DateAt(2026, 1, 19), 2},              // Monday
        {DateAt(2026, 1, 15, 23, 59, 59), 5},  // Thursday, late
        {DateAt(2026, 1, 17), 7},              // Saturday
        {DateAt(2024, 2, 29), 5},
        {Date(), 7},                           // 12/30/1899 was a Saturday
        {DateAt(1899, 12, 24), 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rt::Weekday(c.date), c.weekday) << Show(c.date);
}

TEST(DateTime, DateSerialRollsOverLikeTheRuntime)
{
    struct Case {
        int y, m, d;
        Date expected;
    };
    // Months outside 1 to 12 move the year first, then the day counts on from the first of that
    // month. 2026, 14, -1 becomes February 2027, whose day 0 is January 31 and day -1 January 30.
    // Years 0 to 29 mean 2000 to 2029 and 30 to 99 mean 1930 to 1999. This is settled before the
    // months roll, so 99, 13, 1 is January 2000.
    const Case cases[] = {
        {2026, 1, 15, DateAt(2026, 1, 15)},
        {2025, 13, 1, DateAt(2026, 1, 1)},
        {2026, 0, 1, DateAt(2025, 12, 1)},
        {2026, -1, 1, DateAt(2025, 11, 1)},
        {2026, 1, 0, DateAt(2025, 12, 31)},
        {2026, 3, 0, DateAt(2026, 2, 28)},
        {2024, 3, 0, DateAt(2024, 2, 29)},
        {2024, 2, 30, DateAt(2024, 3, 1)},
        {2025, 2, 29, DateAt(2025, 3, 1)},
        {2026, 1, 32, DateAt(2026, 2, 1)},
        {2026, 14, -1, DateAt(2027, 1, 30)},
        {2026, 1, 365, DateAt(2026, 12, 31)},
        // Two-digit years.
        {24, 1, 15, DateAt(2024, 1, 15)},
        {0, 1, 1, DateAt(2000, 1, 1)},
        {29, 12, 31, DateAt(2029, 12, 31)},
        {30, 1, 1, DateAt(1930, 1, 1)},
        {99, 12, 31, DateAt(1999, 12, 31)},
        {99, 13, 1, DateAt(2000, 1, 1)},
        {100, 1, 1, DateAt(100, 1, 1)},
        {9999, 12, 31, DateAt(9999, 12, 31)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rt::DateSerial(c.y, c.m, c.d), c.expected) << c.y << "-" << c.m << "-" << c.d;

    EXPECT_EQ(ErrorOf([] { rt::DateSerial(10000, 1, 1); }), 5);
    // Each argument looks plausible, but the rolled result falls one day after the last date.
    EXPECT_EQ(ErrorOf([] { rt::DateSerial(9999, 12, 32); }), 5);
    EXPECT_EQ(ErrorOf([] { rt::DateSerial(-1, 1, 1); }), 5);
}

TEST(DateTime, DateAddClampsMonthsAndCarriesTimes)
{
    struct Case {
        const char* interval;
        int64_t n;
        Date from;
        Date expected;
    };
    // Month, quarter and year steps keep the day where the target month has it and otherwise take
    // that month's last day: January 31, 2025 plus 13 months is February 28, 2026. The time of day
    // is kept. "y", "d" and "w" all add single days, and "ww" adds seven. Hours, minutes and
    // seconds carry across midnight, also below the zero date. Interval letters ignore case.
    const Case cases[] = {
        {"m", 1, DateAt(2026, 1, 31, 10, 15, 0), DateAt(2026, 2, 28, 10, 15, 0)},
        {"m", 1, DateAt(2024, 1, 31), DateAt(2024, 2, 29)},
        {"m", -1, DateAt(2026, 3, 31), DateAt(2026, 2, 28)},
        {"m", 13, DateAt(2025, 1, 31), DateAt(2026, 2, 28)},
        {"m", -13, DateAt(2026, 1, 15), DateAt(2024, 12, 15)},
        {"M", 1, DateAt(2025, 12, 15), DateAt(2026, 1, 15)},
        {"m", 0, DateAt(2026, 1, 31), DateAt(2026, 1, 31)},
        {"yyyy", 1, DateAt(2024, 2, 29), DateAt(2025, 2, 28)},
        {"yyyy", -4, DateAt(2024, 2, 29), DateAt(2020, 2, 29)},
        {"q", 1, DateAt(2025, 11, 30), DateAt(2026, 2, 28)},
        {"q", -2, DateAt(2026, 8, 31), DateAt(2026, 2, 28)},
        {"d", 1, DateAt(2025, 12, 31, 23, 0, 0), DateAt(2026, 1, 1, 23, 0, 0)},
        {"y", -1, DateAt(2026, 1, 1), DateAt(2025, 12, 31)},
        {"w", 3, DateAt(2026, 1, 15), DateAt(2026, 1, 18)},
        {"ww", 1, DateAt(2026, 1, 15), DateAt(2026, 1, 22)},
        {"h", 1, DateAt(2025, 12, 31, 23, 30, 0), DateAt(2026, 1, 1, 0, 30, 0)},
        {"n", -1, DateAt(2026, 1, 1), DateAt(2025, 12, 31, 23, 59, 0)},
        {"s", 86400, DateAt(2024, 2, 28, 12, 0, 0), DateAt(2024, 2, 29, 12, 0, 0)},
        {"s", -1, Date(), DateAt(1899, 12, 29, 23, 59, 59)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rt::DateAdd(QString::fromLatin1(c.interval), c.n, c.from), c.expected)
            << c.interval << " " << c.n << " from " << Show(c.from);

    // An unknown interval and a result beyond either end of the range raise the same error.
    EXPECT_EQ(ErrorOf([] { rt::DateAdd("x", 1, Date()); }), 5);
    EXPECT_EQ(ErrorOf([] { rt::DateAdd("d", 1, DateAt(9999, 12, 31)); }), 5);
    EXPECT_EQ(ErrorOf([] { rt::DateAdd("m", 1, DateAt(9999, 12, 15)); }), 5);
    EXPECT_EQ(ErrorOf([] { rt::DateAdd("yyyy", -1, DateAt(100, 6, 1)); }), 5);
}

TEST(DateTime, DateDiffCountsBoundaries)
{
    struct Case {
        const char* interval;
        Date a;
        Date b;
        int64_t expected;
    };
    // Counts the interval borders crossed, not elapsed time: one second over New Year is a whole
    // year, while January 1 to December 31 is none. "w" and "ww" differ: "w" counts full spans of
    // seven days, "ww" the Sundays passed. Saturday, January 3 to Sunday, January 4 is therefore 0
    // by "w" and 1 by "ww". Going back from Sunday, January 4 to Saturday, December 27 leaves two
    // weeks, hence -2.
    const Case cases[] = {
        {"yyyy", DateAt(2025, 12, 31, 23, 59, 59), DateAt(2026, 1, 1), 1},
        {"yyyy", DateAt(2025, 1, 1), DateAt(2025, 12, 31), 0},
        {"yyyy", DateAt(2026, 1, 1), DateAt(2025, 12, 31), -1},
        {"q", DateAt(2025, 12, 31), DateAt(2026, 1, 1), 1},
        {"q", DateAt(2025, 1, 1), DateAt(2025, 3, 31), 0},
        {"q", DateAt(2025, 3, 31), DateAt(2025, 4, 1), 1},
        {"m", DateAt(2025, 12, 31), DateAt(2026, 1, 1), 1},
        {"m", DateAt(2026, 1, 1), DateAt(2026, 1, 31), 0},
        {"m", DateAt(2026, 3, 15), DateAt(2025, 12, 31), -3},
        {"d", DateAt(2025, 12, 31, 23, 0, 0), DateAt(2026, 1, 1, 1, 0, 0), 1},
        {"d", DateAt(2026, 1, 1, 1, 0, 0), DateAt(2026, 1, 1, 23, 0, 0), 0},
        {"d", DateAt(2026, 1, 1), DateAt(2025, 12, 31), -1},
        {"d", DateAt(2024, 2, 28), DateAt(2024, 3, 1), 2},
        {"d", DateAt(2025, 2, 28), DateAt(2025, 3, 1), 1},
        {"d", Date(), DateAt(2023, 3, 15), 45000},
        {"y", DateAt(2025, 1, 1), DateAt(2026, 1, 1), 365},
        {"w", DateAt(2026, 1, 1), DateAt(2026, 1, 7), 0},
        {"w", DateAt(2026, 1, 1), DateAt(2026, 1, 8), 1},
        {"w", DateAt(2026, 1, 8), DateAt(2026, 1, 1), -1},
        {"w", DateAt(2026, 1, 3), DateAt(2026, 1, 4), 0},
        {"ww", DateAt(2026, 1, 3), DateAt(2026, 1, 4), 1},   // Saturday to Sunday
        {"ww", DateAt(2026, 1, 4), DateAt(2026, 1, 10), 0},  // Sunday to Saturday
        {"ww", DateAt(2025, 12, 28), DateAt(2026, 1, 4), 1},
        {"ww", DateAt(2026, 1, 4), DateAt(2025, 12, 27), -2},
        {"h", DateAt(2026, 1, 1, 10, 59, 59), DateAt(2026, 1, 1, 11, 0, 0), 1},
        {"h", DateAt(2026, 1, 1, 10, 0, 0), DateAt(2026, 1, 1, 10, 59, 59), 0},
        {"h", DateAt(2026, 1, 1, 11, 0, 0), DateAt(2026, 1, 1, 10, 59, 59), -1},
        {"h", DateAt(2025, 12, 31, 23, 59, 0), DateAt(2026, 1, 1), 1},
        {"H", Date(), DateAt(1899, 12, 29, 23, 0, 0), -1},
        {"n", DateAt(2026, 1, 1, 10, 0, 59), DateAt(2026, 1, 1, 10, 1, 0), 1},
        {"s", DateAt(2025, 12, 31, 23, 59, 59), DateAt(2026, 1, 1), 1},
        {"s", DateAt(2026, 1, 1), DateAt(2026, 1, 2), 86400},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rt::DateDiff(QString::fromLatin1(c.interval), c.a, c.b), c.expected)
            << c.interval << " " << Show(c.a) << " to " << Show(c.b);

    EXPECT_EQ(ErrorOf([] { rt::DateDiff("x", Date(), Date()); }), 5);
}

TEST(DateTime, ParsesNumericUsDatesAndTimes)
{
    struct Case {
        const char* text;
        std::optional<Date> expected;
    };
    // Month comes first unless the text opens with a four-digit year. Both separators must be the
    // same, the year may not be left out, and a blank must divide date from time. Unlike
    // DateSerial, parsing does not roll over: 2/30/2024 is no date. A time alone falls on day 0,
    // so 10:30:00 AM is second 37800.
    const Case cases[] = {
        {"1/15/2024", DateAt(2024, 1, 15)},
        {"01/15/24", DateAt(2024, 1, 15)},
        {"12/31/99", DateAt(1999, 12, 31)},
        {"1/1/29", DateAt(2029, 1, 1)},
        {"1/1/30", DateAt(1930, 1, 1)},
        {"1-15-2024", DateAt(2024, 1, 15)},
        {"2024-01-15", DateAt(2024, 1, 15)},
        {"2024/1/15", DateAt(2024, 1, 15)},
        {"  1/15/2024  ", DateAt(2024, 1, 15)},
        {"2/29/2024", DateAt(2024, 2, 29)},
        {"1/15/2024 10:30", DateAt(2024, 1, 15, 10, 30, 0)},
        {"1/15/2024 2:05:07PM", DateAt(2024, 1, 15, 14, 5, 7)},
        // Noon written with hour 0 still reads as noon.
        {"1/15/2024 0:30:00PM", DateAt(2024, 1, 15, 12, 30, 0)},
        {"1/15/2024 12:00:00 AM", DateAt(2024, 1, 15, 0, 0, 0)},
        {"1/15/2024 12:00:00 PM", DateAt(2024, 1, 15, 12, 0, 0)},
        {"1/15/2024 9:05 p", DateAt(2024, 1, 15, 21, 5, 0)},
        {"10:30:00 AM", Date::FromDayAndSeconds(0, 37800)},
        {"23:59:59", Date::FromDayAndSeconds(0, 86399)},
        {"2/29/2025", std::nullopt},
        {"2/30/2024", std::nullopt},
        {"13/1/2024", std::nullopt},
        {"0/1/2024", std::nullopt},
        {"1/15/2024 24:00", std::nullopt},
        {"1/15/2024 13:00 PM", std::nullopt},
        {"1/15/2024 10:60", std::nullopt},
        {"1/15/202410:30", std::nullopt},
        {"1/15-2024", std::nullopt},
        {"1/15/2024x", std::nullopt},
        {"1/15", std::nullopt},
        {"1.5", std::nullopt},
        {"12", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<Date> got = rt::ParseDate(QString::fromLatin1(c.text));
        // Stops the test on a mismatch, so that the dereference below has a value on both sides.
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (got) {
            EXPECT_EQ(*got, *c.expected) << Show(*got);
        }
        // IsDate must agree with ParseDate on every text, including the refused ones.
        EXPECT_EQ(rt::IsDate(QString::fromLatin1(c.text)), c.expected.has_value());
    }
    EXPECT_EQ(rt::CDate("1/15/2024"), DateAt(2024, 1, 15));
    // CDate raises where ParseDate returns no value.
    EXPECT_EQ(ErrorOf([] { rt::CDate("abc"); }), 13);
}

}  // namespace
