/*
 * Checks the conversions between text and numbers: Val, IsNumeric and CDbl read text, CLng, CInt
 * and CSng narrow a value or a text to a smaller type, and Str writes numbers out. Tables pair
 * inputs with exact results, and text inputs mostly run through both the byte and the QString
 * form. Refused inputs run inside a lambda given to ErrorOf, whose result is compared with 6 for a
 * value out of range and 13 for text that is no number. The tests share no state, so their order
 * does not matter.
 */
#include "TestSupport.h"
#include "platform/runtime/Numbers.h"

#include "platform/runtime/RuntimeError.h"

#include <cfloat>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace {

using testsupport::ErrorOf;

// Val takes the longest start of the text that makes a number and drops the rest, so "1e+" gives 1
// and text with no number gives 0 instead of an error. Skipped characters may stand inside the
// number too: "1 2 . 5" reads as 12.5.
TEST(Numbers, ValReadsTheLeadingNumber)
{
    // The size of a hexadecimal or octal number follows its value, not its digit count: &H0000FFFF
    // is still 16-bit and gives -1, and &H8000 gives 32768 - 65536 = -32768. Range is judged on
    // the whole decimal number, not on its exponent: 0.0000000001E310 is 1e300 and fits.
    const struct {
        QByteArray text;
        double expected;
    } cases[] = {
        {"", 0},
        {"abc", 0},
        {"12abc", 12},
        {"  12", 12},
        {"1 2", 12},
        {"\t-\n3", -3},
        {"1 2 . 5", 12.5},
        {"-1.5e2x", -150},
        {"1.2.3", 1.2},
        {".5", 0.5},
        {"-.25", -0.25},
        {"5.", 5},
        {"+7", 7},
        {"--3", 0},
        {"+-3", 0},
        {"-", 0},
        {".", 0},
        {"0.1", 0.1},
        {"1e", 1},
        {"1e+", 1},
        {"2E-3", 0.002},
        {"1d3", 1000},
        {"1 D + 2", 100},
        {"1e3.5", 1000},
        {"E5", 0},
        {"\r5", 0},  // only blanks, tabs and line feeds are skipped
        {"5\r6", 5},
        {"1,234", 1},
        {"12345678901234567890", 12345678901234567890.0},
        {"1E308", 1e308},
        {"1E-400", 0},
        {"0.0000000001E310", 1e300},
        {"100000E-400", 0},
        // Hexadecimal and octal: sized as 16-bit up to FFFF, as 32-bit up to FFFFFFFF.
        {"&HFF", 255},
        {"&hff", 255},
        {"&H7FFF", 32767},
        {"&H8000", -32768},
        {"&HFFFF", -1},
        {"&H0000FFFF", -1},
        {"&H10000", 65536},
        {"&H7FFFFFFF", 2147483647},
        {"&H80000000", -2147483648.0},
        {"&HFFFFFFFF", -1},
        {"&H1F.5", 31},
        {"& H 1 0", 16},
        {"&O17", 15},
        {"&o177777", -1},
        {"&O200000", 65536},
        {"&O37777777777", -1},
        {"&H", 0},
        {"&HG", 0},
        {"&O8", 0},
        {"&X1", 0},
        {"-&H10", 0},
    };
    for (const auto& c : cases) {
        // The comparison is exact, so a decimal text must give the same double as the compiler's
        // literal.
        EXPECT_EQ(rt::Val(c.text), c.expected) << c.text.constData();
        EXPECT_EQ(rt::Val(QString::fromLatin1(c.text)), c.expected) << c.text.constData();
    }
    // A no-break space ends the number; were it skipped like a blank, this would give 1234.
    EXPECT_EQ(rt::Val(QStringLiteral("12\u00A034")), 12);
    // -0.0 equals 0 in a comparison, so only the sign bit shows that "-0" gives a plain zero.
    EXPECT_FALSE(std::signbit(rt::Val("-0")));

    // Too large raises an error although unreadable text does not. Both prefixed texts are 2^32,
    // one more than 32 bits hold.
    for (const char* text : {"1E400", "-1e309", "&H100000000", "&O40000000000"})
        EXPECT_EQ(ErrorOf([text] { rt::Val(text); }), 6) << text;
}

// Unlike Val, these two need the whole text to be a number, with blanks allowed only around it.
// IsNumeric has to say yes just where CDbl gives a value.
TEST(Numbers, IsNumericAndCDbl)
{
    // Commas between digits before the point are dropped without regard to grouping, so "1,2,3" is
    // 123; the refused texts below include a leading comma and one after the point.
    const struct {
        QByteArray text;
        double value;
    } numbers[] = {
        {"0", 0},
        {" 12 ", 12},
        {"-3.5", -3.5},
        {"+.5", 0.5},
        {"5.", 5},
        {"1,234.5", 1234.5},
        {"1,2,3", 123},
        {"1e3", 1000},
        {"2.5E-1", 0.25},
        {"1D2", 100},
        {"-1e+2", -100},
        {"&HFF", 255},
        {" &hFFFF ", -1},
        {"&H10000", 65536},
        {"&O777", 511},
        {"-0", 0},
        {"12345678901234567890", 12345678901234567890.0},
    };
    for (const auto& c : numbers) {
        EXPECT_TRUE(rt::IsNumeric(c.text)) << c.text.constData();
        EXPECT_TRUE(rt::IsNumeric(QString::fromLatin1(c.text))) << c.text.constData();
        EXPECT_EQ(rt::CDbl(c.text), c.value) << c.text.constData();
        EXPECT_EQ(rt::CDbl(QString::fromLatin1(c.text)), c.value) << c.text.constData();
    }

    const QByteArray others[] = {
        "", "   ", "abc", "12abc", "1 2", ".", "-", "+", "1e", "1e+", "E5", ",5", "1.5,0", "\t5", "5\t",
        "5\n", "--1", "- 1", "1.2.3", "&H", "&HG", "&O8", "&H 10", "-&H10", "&X1", "$5", "(5)", "5-",
    };
    for (const auto& text : others) {
        EXPECT_FALSE(rt::IsNumeric(text)) << text.constData();
        EXPECT_EQ(ErrorOf([&] { rt::CDbl(text); }), 13) << text.constData();
    }
    EXPECT_FALSE(rt::IsNumeric(QStringLiteral("１２")));  // full-width digits

    // Well-formed but too large: IsNumeric says no as for plain words, yet CDbl raises 6 instead
    // of 13.
    for (const QByteArray& text : {QByteArray("1E400"), QByteArray("&H100000000")}) {
        EXPECT_FALSE(rt::IsNumeric(text)) << text.constData();
        EXPECT_EQ(ErrorOf([&] { rt::CDbl(text); }), 6) << text.constData();
    }
}

TEST(Numbers, WholeNumbersRoundHalvesToEven)
{
    // A half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The range applies after
    // rounding, so -2147483648.5 rounds to the even lowest value and still fits.
    const struct {
        double value;
        int32_t expected;
    } longs[] = {
        {0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2},
        {2.4999, 2}, {2.5000001, 3}, {-2.6, -3}, {1e-300, 0},
        {2147483647.0, 2147483647}, {2147483647.4, 2147483647},
        {-2147483648.0, std::numeric_limits<int32_t>::min()},
        {-2147483648.5, std::numeric_limits<int32_t>::min()},
    };
    for (const auto& c : longs)
        EXPECT_EQ(rt::CLng(c.value), c.expected) << c.value;

    const struct {
        double value;
        int16_t expected;
    } ints[] = {
        {32767.0, 32767}, {32767.4, 32767}, {32766.5, 32766}, {-32768.0, -32768}, {-32768.5, -32768},
        {-2.5, -2}, {4.5, 4}, {5.5, 6},
    };
    for (const auto& c : ints)
        EXPECT_EQ(rt::CInt(c.value), c.expected) << c.value;

    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 2147483647.5 lies between an odd and an even number and rounds up to 2147483648, one too
    // many. NaN compares false with everything, so a check that only asks whether a value is below
    // or above the limits would let it through.
    for (const double v : {2147483647.5, 2147483648.0, -2147483648.6, -2147483649.5, 1e10, inf, -inf, nan})
        EXPECT_EQ(ErrorOf([v] { rt::CLng(v); }), 6) << v;
    for (const double v : {32767.5, 32768.0, -32768.6, -32769.0, inf, nan})
        EXPECT_EQ(ErrorOf([v] { rt::CInt(v); }), 6) << v;

    // Texts go through CDbl.
    EXPECT_EQ(rt::CLng("2.5"), 2);
    EXPECT_EQ(rt::CLng(" 3.5 "), 4);
    EXPECT_EQ(rt::CLng("&HFFFF"), -1);
    EXPECT_EQ(rt::CLng("1,000"), 1000);
    EXPECT_EQ(rt::CInt(QStringLiteral("-32768")), -32768);
    EXPECT_EQ(ErrorOf([] { rt::CLng("abc"); }), 13);
    EXPECT_EQ(ErrorOf([] { rt::CLng(""); }), 13);
    // 0 stands for no error: the trailing blank is accepted.
    EXPECT_EQ(ErrorOf([] { rt::CInt("12 "); }), 0);
    // 32768 reads well as a double and fails only when narrowed, whereas 1E400 below is already
    // too large for a double.
    EXPECT_EQ(ErrorOf([] { rt::CInt("32768"); }), 6);
    EXPECT_EQ(ErrorOf([] { rt::CLng("1E400"); }), 6);
}

TEST(Numbers, CSng)
{
    EXPECT_EQ(rt::CSng(1.5), 1.5f);
    EXPECT_EQ(rt::CSng(0.1), 0.1f);
    EXPECT_EQ(rt::CSng(double(FLT_MAX)), FLT_MAX);
    EXPECT_EQ(rt::CSng(-0x1.fffffefp127), -FLT_MAX);  // just below half a unit over: still the largest
    // Too small for a float becomes zero without an error; only the upper end is refused.
    EXPECT_EQ(rt::CSng(1e-50), 0.0f);
    EXPECT_EQ(rt::CSng("2.5"), 2.5f);
    EXPECT_EQ(rt::CSng(QStringLiteral("-1E38")), -1e38f);
    // The first value is exactly halfway between FLT_MAX and 2^128; the tie goes to 2^128, which a
    // float cannot hold.
    for (const double v : {0x1.ffffffp127, -1e39, std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ(ErrorOf([v] { rt::CSng(v); }), 6) << v;
    EXPECT_EQ(ErrorOf([] { rt::CSng("1E39"); }), 6);
    EXPECT_EQ(ErrorOf([] { rt::CSng("x"); }), 13);
}

TEST(Numbers, StrOfDouble)
{
    // Values are rounded to 15 significant digits before the form is chosen: 999999999999999.9
    // becomes 1E+15 and so takes the exponent form. A number that is not negative gets a blank
    // where the minus would stand, and a zero before the point is left out.
    const struct {
        double value;
        const char* expected;
    } cases[] = {
        {0, " 0"},
        {-0.0, " 0"},
        {134, " 134"},
        {-134, "-134"},
        {100, " 100"},
        {0.5, " .5"},
        {-0.25, "-.25"},
        {1.5, " 1.5"},
        {-1234.5678, "-1234.5678"},
        {0.1, " .1"},
        {0.1 + 0.2, " .3"},
        {1.0 / 3, " .333333333333333"},
        {2.0 / 3, " .666666666666667"},
        {double(0.1f), " .100000001490116"},
        {45296.13, " 45296.13"},
        // Up to 15 digits before the point are written out; from 1E15 on the exponent form.
        {1e14, " 100000000000000"},
        {123456789012345.0, " 123456789012345"},
        {999999999999999.0, " 999999999999999"},
        {999999999999999.9, " 1E+15"},
        {1e15, " 1E+15"},
        {-1e15, "-1E+15"},
        {1234567890123456.0, " 1.23456789012346E+15"},
        {1e20, " 1E+20"},
        {1e100, " 1E+100"},
        {1.7976931348623157e308, " 1.79769313486232E+308"},
        // Down to 1E-4 with zeros after the point; below that the exponent form.
        {0.0001, " .0001"},
        {0.00012345, " .00012345"},
        {0.00001, " 1E-05"},
        {-0.00001, "-1E-05"},
        {0.000099999999999999999, " .0001"},
        {1.5e-7, " 1.5E-07"},
        {5e-324, " 4.94065645841247E-324"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rt::Str(c.value), QByteArray(c.expected)) << c.expected;
}

TEST(Numbers, StrOfSingleAndWhole)
{
    // A float gets 7 significant digits, so the exponent form starts at 1E+07. It must not be
    // widened to double first: 0.1f would then print as .100000001490116.
    const struct {
        float value;
        const char* expected;
    } singles[] = {
        {0.5f, " .5"},
        {0.1f, " .1"},
        {-97.5f, "-97.5"},
        {6870.0f, " 6870"},
        {45296.13f, " 45296.13"},
        {1234567.0f, " 1234567"},
        {9999999.0f, " 9999999"},
        {1e7f, " 1E+07"},
        {12345678.0f, " 1.234568E+07"},
        {FLT_MAX, " 3.402823E+38"},
        {0.0001f, " .0001"},
        {1e-5f, " 1E-05"},
        {1.5e-7f, " 1.5E-07"},
    };
    for (const auto& c : singles)
        EXPECT_EQ(rt::Str(c.value), QByteArray(c.expected)) << c.expected;

    EXPECT_EQ(rt::Str(0), QByteArray(" 0"));
    EXPECT_EQ(rt::Str(3), QByteArray(" 3"));
    EXPECT_EQ(rt::Str(-5), QByteArray("-5"));
    EXPECT_EQ(rt::Str(std::numeric_limits<int>::min()), QByteArray("-2147483648"));
    // The lowest value has no positive counterpart in its type, so taking the digits from a
    // negated copy would overflow.
    EXPECT_EQ(rt::Str(std::numeric_limits<int64_t>::min()), QByteArray("-9223372036854775808"));
    EXPECT_EQ(rt::Str(std::numeric_limits<int64_t>::max()), QByteArray(" 9223372036854775807"));
    // qint64 and int64_t can be different types of the same width; both must find a matching Str.
    EXPECT_EQ(rt::Str(qint64(-42)), QByteArray("-42"));
    EXPECT_EQ(rt::Str(qsizetype(7)), QByteArray(" 7"));
    // Passing through a signed 64-bit type would turn this into -1.
    EXPECT_EQ(rt::Str(std::numeric_limits<uint64_t>::max()), QByteArray(" 18446744073709551615"));

    for (const double v : {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ(ErrorOf([v] { rt::Str(v); }), 6);
}

}  // namespace
