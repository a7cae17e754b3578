/*
 * Checks the runtime's Format function, which turns numbers, dates and texts into strings by a
 * mask. The kind of mask decides as much as the value does: numbers pass through date masks as
 * serial dates, dates pass through number masks as serials, and texts are first read as a number
 * or date where they can be. The tables pair a mask and value with the exact expected string.
 * Output must not depend on the machine's locale.
 */
#include "TestSupport.h"

#include "platform/runtime/DateTime.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/RuntimeError.h"

#include <QLocale>
#include <cstdint>
#include <limits>

namespace {

using rt::Date;
using testsupport::DateAt;

// The value is a double, so integers too large for one are tested apart from these tables.
struct NumberCase {
    const char* mask;
    double value;
    const char* expected;
};

void CheckNumbers(const std::vector<NumberCase>& cases)
{
    for (const NumberCase& c : cases)
        EXPECT_EQ(rt::Format(c.value, QString::fromLatin1(c.mask)), QString::fromLatin1(c.expected))
            << "mask " << c.mask << " value " << c.value;
}

TEST(Format, ZeroPaddedWholeNumbers)
{
    // Zeros set the least number of digits, never the most: 12345 under "0000" keeps all five. The
    // minus sign comes on top of the padding, so -5 gives "-0005".
    CheckNumbers({
        {"0000", 5, "0005"},
        {"0000", 603, "0603"},
        {"0000", 134, "0134"},
        {"0000", 12345, "12345"},
        {"0000", 0, "0000"},
        {"0000", -5, "-0005"},
        {"0000", 0.49, "0000"},
        {"00", 8, "08"},
        {"00", 13, "13"},
        {"00", 100, "100"},
        {"000", 1, "001"},
        {"000", 1000, "1000"},
        {"00000", 123, "00123"},
        {"00000", 0, "00000"},
        {"000000", 1000, "001000"},
        {"000000", 999999, "999999"},
        {"000000", 1234567, "1234567"},
        {"0", 1e20, "100000000000000000000"},
    });
}

// Format rounds halves away from zero; CLng and CInt round them to even.
TEST(Format, HalvesRoundAwayFromZero)
{
    // Rounding works on the decimal form of the number. The double nearest 2.675 lies slightly
    // below it and would give 2.67 if its exact binary value were rounded. In 9.995 the carry runs
    // through to a new leading digit.
    CheckNumbers({
        {"0", 2.5, "3"},
        {"0", 3.5, "4"},
        {"0", -2.5, "-3"},
        {"0", 0.5, "1"},
        {"00", 1.5, "02"},
        {"000000", 125.5, "000126"},
        {"0.00", 0.125, "0.13"},
        {"0.00", -0.125, "-0.13"},
        // Decimal halves that binary cannot hold exactly round as written.
        {"0.00", 2.675, "2.68"},
        {"0.00", 1.005, "1.01"},
        {"0.00", -1.005, "-1.01"},
        {"0.00", 9.995, "10.00"},
        {"00000.0000", 0.00005, "00000.0001"},
        {"0", 2.4999999, "2"},
    });
}

TEST(Format, OptionalDigitsAndGrouping)
{
    // "#" shows a digit only if there is one, so zero yields an empty string, and so does 0.4 once
    // rounded. The commas switch on grouping by thousands and do not limit the length:
    // 1234567890123 is grouped past the end of its mask. Rounding comes before grouping, so 999.5
    // becomes 1,000.
    CheckNumbers({
        {"###0", 0, "0"},
        {"###0", 12, "12"},
        {"###0", 12345, "12345"},
        {"###0", 0.5, "1"},
        {"#", 0, ""},
        {"#", 0.4, ""},
        {"#", 7, "7"},
        {"#####", 25, "25"},
        {"#####", 0, ""},
        {"###,###,###", 0, ""},
        {"###,###,###", 1, "1"},
        {"###,###,###", 1000, "1,000"},
        {"###,###,###", 65536, "65,536"},
        {"###,###,###", 999999999, "999,999,999"},
        {"###,###,###", 4294967296.0, "4,294,967,296"},
        {"###,###,###", 1234567890123.0, "1,234,567,890,123"},
        {"###,###,###", -1234, "-1,234"},
        {"###,###,###", 1023.6, "1,024"},
        {"###,###,##0", 0, "0"},
        {"###,###,##0", 999, "999"},
        {"###,###,##0", 1000, "1,000"},
        {"###,###,##0", 4000000, "4,000,000"},
        {"###,###,##0", -5, "-5"},
        {"#,##0", 1234.5, "1,235"},
        {"#,##0", -999.5, "-1,000"},
    });
}

TEST(Format, Decimals)
{
    // The decimal point is printed even when no digit stands beside it, so "##.##" gives "100."
    // for 100 and a bare "." for 0. In "0.0#" the first decimal is required and the second
    // optional. A value that rounds to zero loses its minus sign.
    CheckNumbers({
        {"0.00", 7.5, "7.50"},
        {"0.00", 2, "2.00"},
        {"0.00", 20, "20.00"},
        {"0.00", 0, "0.00"},
        {"0.00", 1234.5, "1234.50"},
        {"0.00", 0.004, "0.00"},
        {"0.00", -0.004, "0.00"},  // no "-0.00"
        {"00.00", 50707.123, "50707.12"},
        {"00.00", 7.1, "07.10"},
        {"00.00", 0, "00.00"},
        {"00000.00", 1.5, "00001.50"},
        {"00000.00", 123456.789, "123456.79"},
        {"00000.0000", 1.2345, "00001.2345"},
        {"00000.0000", 123456.78901, "123456.7890"},
        {"##.##", 45.678, "45.68"},
        {"##.##", 12.3, "12.3"},
        {"##.##", 0.5, ".5"},
        {"##.##", 100, "100."},
        {"##.##", 0, "."},
        {"0.0#", 1.5, "1.5"},
        {"0.0#", 1, "1.0"},
        {".00", 5.25, "5.25"},
    });
}

TEST(Format, LiteralsInNumericMasks)
{
    // Digits fill the mask from the right and surplus ones go in at its first placeholder, so
    // 12345 under "0-00" becomes "123-45". The minus sign stands ahead of a leading literal. The
    // doubled backslash is one in the mask and makes the "#" after it plain text.
    CheckNumbers({
        {"(0)", 5, "(5)"},
        {"\\#0", 5, "#5"},
        {"\"No. \"0", 5, "No. 5"},
        {"0-00", 12345, "123-45"},
        {"0 K", 1500, "1500 K"},
        {"$#,##0", -1234, "-$1,234"},
    });
}

TEST(Format, IgnoresTheMachineLocale)
{
    // Holds the default locale in force before the test, which must be put back because it applies
    // to the whole process. German swaps the point and comma, so any use of it would show in the
    // results.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(rt::Format(1234567.891, "#,##0.00"), "1,234,567.89");
    EXPECT_EQ(rt::Format(DateAt(2026, 1, 15, 14, 30, 0)), "1/15/2026 2:30:00 PM");
    QLocale::setDefault(previous);
}

TEST(Format, WholeNumbersKeepEveryDigit)
{
    // This is 2^53 + 1, the first whole number a double cannot hold. Passing through double would
    // end in 992.
    EXPECT_EQ(rt::Format(int64_t{9007199254740993}, "0"), "9007199254740993");
    EXPECT_EQ(rt::Format(int64_t{9007199254740993}), "9007199254740993");
    // The smallest int64 has no positive counterpart, so negating it in its own type to print the
    // digits would overflow.
    EXPECT_EQ(rt::Format(INT64_MIN, "#,##0"), "-9,223,372,036,854,775,808");
    EXPECT_EQ(rt::Format(7, "00"), "07");
    EXPECT_EQ(rt::Format(int16_t{-3}, "000"), "-003");
    // The value is above the int32 maximum and would turn negative if read as signed.
    EXPECT_EQ(rt::Format(3000000000u, "#,##0"), "3,000,000,000");
}

TEST(Format, GeneralNumber)
{
    // At most 15 significant digits are shown, so the error in 0.1 + 0.2 vanishes. Fifteen whole
    // digits are written out, while 1e15 needs sixteen and switches to an exponent of at least two
    // digits. On the small side the switch falls between 0.0001 and 0.00001. An empty mask gives
    // the same form.
    const std::vector<NumberCase> cases = {
        {"General Number", 1234.5, "1234.5"},
        {"General Number", 0.5, "0.5"},
        {"General Number", -3, "-3"},
        {"General Number", 0, "0"},
        {"General Number", 0.1 + 0.2, "0.3"},
        {"General Number", 123456789012345.0, "123456789012345"},
        {"General Number", 1e15, "1E+15"},
        {"General Number", 0.0001, "0.0001"},
        {"General Number", 0.00001, "1E-05"},
        {"General Number", -1.5e-7, "-1.5E-07"},
        {"general number", 2, "2"},
        {"", 1234.5, "1234.5"},
    };
    CheckNumbers(cases);
    EXPECT_EQ(rt::Format(1234.5), "1234.5");
}

TEST(Format, NonFiniteNumbersRaiseOverflow)
{
    try {
        rt::Format(std::numeric_limits<double>::infinity(), "0");
        ADD_FAILURE() << "no error";
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.Number(), 6);
    }
}

TEST(Format, TextsThatAreNumbersAreFormattedOthersPassUnchanged)
{
    struct Case {
        const char* text;
        const char* mask;
        const char* expected;
    };
    // The whole text has to read as a number: " 12 " does, its outer blanks ignored, but "12abc"
    // does not and comes back as it was. Unconverted text keeps its blanks, and a date in text
    // under a number mask is left alone as well.
    const Case cases[] = {
        {"603", "0000", "0603"},
        {"0603", "0000", "0603"},
        {" 12 ", "00", "12"},
        {"5", "00", "05"},
        {"-7", "00", "-07"},
        {"7.5", "0.00", "7.50"},
        {"7.50", "0.00", "7.50"},
        {"1,234", "#,##0", "1,234"},
        {"1234567", "###,###,##0", "1,234,567"},
        {"2.5", "0", "3"},
        {"abc", "00", "abc"},
        {"J1", "00", "J1"},
        {"12abc", "00", "12abc"},
        {"", "00", ""},
        {"   ", "0000", "   "},
        {"1/15/2024", "0000", "1/15/2024"},
        // Dates in text go through date masks.
        {"1/15/2024", "yy/mm/dd", "24/01/15"},
        {"1/15/2024", "yyyy/mm/dd", "2024/01/15"},
        {"12/31/99", "yyyy/mm/dd", "1999/12/31"},
        {"abc", "yy/mm/dd", "abc"},
        {"", "yyyy/mm/dd", ""},
        // A number in text under a date mask is a numeric date.
        {"45000", "yyyy-mm-dd", "2023-03-15"},
        // No mask: the text as it is.
        {" 12", "", " 12"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rt::Format(QString::fromLatin1(c.text), QString::fromLatin1(c.mask)),
                  QString::fromLatin1(c.expected))
            << "text '" << c.text << "' mask " << c.mask;
}

TEST(Format, DateMasks)
{
    struct Case {
        Date value;
        const char* mask;
        const char* expected;
    };
    // Month 1, day 5, hour 14, minute 3 and second 9 all differ, so a mask that mixes up two parts
    // cannot pass by chance.
    const Date a = DateAt(2026, 1, 5, 14, 3, 9);
    // "mm" is the month unless an hour came before it, then it is the minute. The "_" or a quoted
    // literal between them does not break that link. "n" is the minute in any place. AM/PM changes
    // the hours to a 12-hour count, with midnight and noon both 12, and its own case is copied to
    // the output. A lone "y" is the day of the year, 366 at the end of 2024. A backslash makes one
    // letter literal, so "\hh" prints h and then the hour.
    const Case cases[] = {
        {a, "mm-dd-yyyy", "01-05-2026"},
        {a, "hh:mm:ss", "14:03:09"},
        {a, "yyyymmdd", "20260105"},
        {a, "yyyyMMdd", "20260105"},
        {a, "yyyymmdd_hhmmss", "20260105_140309"},
        {a, "HHMMSS", "140309"},
        {a, "mm/dd hh:mm:ss", "01/05 14:03:09"},
        {a, "mm/dd/yyyy hh:mm:ss", "01/05/2026 14:03:09"},
        {a, "mm/dd/yyyy hh:mm", "01/05/2026 14:03"},
        {a, "mm/dd/yyyy", "01/05/2026"},
        {a, "MM/dd/yy", "01/05/26"},
        {a, "yy/mm/dd", "26/01/05"},
        {a, "yyyy/mm/dd", "2026/01/05"},
        {a, "mm/dd/yyyy h:mm:ss AM/PM", "01/05/2026 2:03:09 PM"},
        // Month, then second: minute 03 must not appear.
        {a, "MMss", "0109"},
        {DateAt(2025, 12, 20, 10, 45, 7), "MMss", "1207"},
        {DateAt(2024, 12, 5, 14, 3, 9), "MMDDYYhhmmss", "120524140309"},
        // Midnight, noon, the last second of a year, a leap day, the zero date.
        {DateAt(2026, 1, 1), "hh:mm:ss", "00:00:00"},
        {DateAt(2026, 1, 1), "mm/dd/yyyy h:mm:ss AM/PM", "01/01/2026 12:00:00 AM"},
        {DateAt(2026, 6, 30, 12, 0, 0), "h:mm:ss AM/PM", "12:00:00 PM"},
        {DateAt(2026, 6, 30, 12, 0, 0), "hh:mm", "12:00"},
        {DateAt(2026, 6, 30, 0, 30, 0), "hh:mm AM/PM", "12:30 AM"},
        {DateAt(2025, 12, 31, 23, 59, 59), "yyyymmdd_hhmmss", "20251231_235959"},
        {DateAt(2025, 12, 31, 23, 59, 59), "h:mm:ss am/pm", "11:59:59 pm"},
        {DateAt(2024, 2, 29), "mm/dd/yyyy", "02/29/2024"},
        {DateAt(2024, 2, 29), "yy/mm/dd", "24/02/29"},
        {DateAt(2000, 1, 1), "MM/dd/yy", "01/01/00"},
        {Date(), "mm/dd/yyyy hh:mm", "12/30/1899 00:00"},
        // The remaining tokens.
        {a, "d m yy", "5 1 26"},
        {a, "ddd mmm", "Mon Jan"},
        {a, "dddd mmmm", "Monday January"},
        {a, "y", "5"},
        {DateAt(2024, 12, 31), "y", "366"},
        {a, "h:n:s", "14:3:9"},
        {a, "hh\"h\"mm", "14h03"},
        {a, "\"at\" hh", "at 14"},
        {a, "\\hh", "h14"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rt::Format(c.value, QString::fromLatin1(c.mask)), QString::fromLatin1(c.expected))
            << "mask " << c.mask << " value " << c.value.ToQDateTime().toString(Qt::ISODate).toStdString();
}

TEST(Format, NamedDateFormats)
{
    struct Case {
        Date value;
        const char* mask;
        const char* expected;
    };
    // "General Date" leaves out the part that is zero: midnight shows the date alone and day 0 the
    // time alone. The zero date would then be empty, so it shows 12:00:00 AM. "Long Time" prints
    // midnight in full. The names ignore case.
    const Case cases[] = {
        {DateAt(2026, 1, 15, 10, 30, 0), "General Date", "1/15/2026 10:30:00 AM"},
        {DateAt(2026, 1, 15, 22, 5, 9), "General Date", "1/15/2026 10:05:09 PM"},
        {DateAt(2026, 1, 15), "General Date", "1/15/2026"},
        {Date::FromDayAndSeconds(0, 37800), "General Date", "10:30:00 AM"},
        {Date(), "General Date", "12:00:00 AM"},
        {DateAt(1899, 12, 31), "General Date", "12/31/1899"},
        {DateAt(2026, 12, 31, 12, 0, 0), "general date", "12/31/2026 12:00:00 PM"},
        {DateAt(2026, 1, 5, 14, 3, 9), "Long Time", "2:03:09 PM"},
        {DateAt(2026, 1, 5), "Long Time", "12:00:00 AM"},
        {DateAt(2026, 1, 5, 14, 3, 9), "Short Date", "1/5/2026"},
        {DateAt(2026, 1, 5, 14, 3, 9), "Long Date", "Monday, January 5, 2026"},
        {DateAt(2024, 2, 29), "Long Date", "Thursday, February 29, 2024"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rt::Format(c.value, QString::fromLatin1(c.mask)), QString::fromLatin1(c.expected))
            << "mask " << c.mask << " value " << c.value.ToQDateTime().toString(Qt::ISODate).toStdString();
    EXPECT_EQ(rt::Format(DateAt(2026, 1, 15, 10, 30, 0)), "1/15/2026 10:30:00 AM");
}

TEST(Format, NumbersAndDatesCrossOver)
{
    // A number through a date mask is a numeric date, and a date through a number mask its number.
    EXPECT_EQ(rt::Format(45000.5, "yyyy-mm-dd hh:mm"), "2023-03-15 12:00");
    // The half day of the serial becomes noon, and as it is not zero the time is shown.
    EXPECT_EQ(rt::Format(45000.5, "General Date"), "3/15/2023 12:00:00 PM");
    EXPECT_EQ(rt::Format(DateAt(2023, 3, 15, 12, 0, 0), "0.00"), "45000.50");
    // 18:00 is three quarters of the day, hence .75 after the day number 45000.
    EXPECT_EQ(rt::Format(DateAt(2023, 3, 15, 18, 0, 0), "General Number"), "45000.75");
}

}  // namespace
