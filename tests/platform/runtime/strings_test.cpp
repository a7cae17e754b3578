/*
 * Checks the rt string functions against tables of inputs and expected results: positions count
 * from 1, a failed search gives 0, and a position or length out of range raises error 5. For
 * searching, trimming and comparing, a row runs twice, first on its CP1252 bytes and then on the
 * text rt::FromCp1252 makes of them, so the byte and UTF-16 overloads must agree. Case mapping is
 * also checked byte by byte against Qt's Unicode tables. The tests keep no state between them, so
 * rows can be added without regard to order.
 */
#include "TestSupport.h"
#include "platform/runtime/Strings.h"

#include "platform/runtime/Cp1252.h"
#include "platform/runtime/RuntimeError.h"

#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace {

using testsupport::ErrorOf;

using rt::CompareMethod;

// Marks a row without a length. The smallest value cannot be mistaken for a length under test,
// while the largest one is itself a test value below.
constexpr qsizetype kNone = std::numeric_limits<qsizetype>::min();

TEST(Strings, MidLeftRight)
{
    // Starts 6 and 100 lie past the end of "Hello" and give an empty result, not an error. The row
    // with the largest length guards against overflow: an end computed as start plus length would
    // wrap, so the length has to be cut to the four characters left from position 2.
    const struct {
        QByteArray s;
        qsizetype start;
        qsizetype length;  // kNone: to the end
        QByteArray expected;
    } mids[] = {
        {"Hello", 1, kNone, "Hello"},
        {"Hello", 2, 3, "ell"},
        {"Hello", 5, kNone, "o"},
        {"Hello", 4, 100, "lo"},
        {"Hello", 2, 0, ""},
        {"Hello", 6, kNone, ""},
        {"Hello", 100, 2, ""},
        {"Hello", 2, std::numeric_limits<qsizetype>::max(), "ello"},
        {"", 1, kNone, ""},
    };
    for (const auto& c : mids) {
        // kNone picks the overload without a length and is not passed on, since a negative length
        // raises error 5.
        const QByteArray got = c.length == kNone ? rt::Mid(c.s, c.start) : rt::Mid(c.s, c.start, c.length);
        EXPECT_EQ(got, c.expected) << c.s.constData() << " " << c.start << " " << c.length;
    }

    // A count beyond the text gives the whole text without padding, so 10 on "Hello" gives the
    // same as 5.
    const struct {
        QByteArray s;
        qsizetype n;
        QByteArray left;
        QByteArray right;
    } ends[] = {
        {"Hello", 0, "", ""},
        {"Hello", 2, "He", "lo"},
        {"Hello", 5, "Hello", "Hello"},
        {"Hello", 10, "Hello", "Hello"},
        {"", 3, "", ""},
    };
    for (const auto& c : ends) {
        EXPECT_EQ(rt::Left(c.s, c.n), c.left) << c.n;
        EXPECT_EQ(rt::Right(c.s, c.n), c.right) << c.n;
    }

    // The wide overloads count UTF-16 units: ü is at 3 and ß at 4. Counting UTF-8 bytes would
    // shift ß to 5, because ü takes two bytes there.
    EXPECT_EQ(rt::Mid(QStringLiteral("Grüße"), 3, 2), QStringLiteral("üß"));
    EXPECT_EQ(rt::Left(QStringLiteral("Grüße"), 3), QStringLiteral("Grü"));
    EXPECT_EQ(rt::Right(QStringLiteral("Grüße"), 9), QStringLiteral("Grüße"));
}

TEST(Strings, BadPositionsAndLengthsRaiseFive)
{
    // The arguments are checked even when the text is empty: Mid("", 0) raises although Mid("", 1)
    // returns an empty result, and InStr(-1, "", "") raises instead of giving 0. For InStrRev a
    // start of -1 is valid and means from the end, so the bad starts tried here are 0 and -2.
    const std::function<void()> calls[] = {
        [] { rt::Mid("Hello", 0); },
        [] { rt::Mid("", 0); },
        [] { rt::Mid("Hello", -1, 2); },
        [] { rt::Mid("Hello", 1, -1); },
        [] { rt::Mid(QStringLiteral("Hello"), 0, 1); },
        [] { rt::Left("Hello", -1); },
        [] { rt::Right("Hello", -1); },
        [] { rt::Right(QStringLiteral("Hello"), -1); },
        [] { rt::InStr(0, "abc", "b"); },
        [] { rt::InStr(-1, "", ""); },
        [] { rt::InStr(0, QStringLiteral("abc"), u"b"); },
        [] { rt::InStrRev("abc", "b", 0); },
        [] { rt::InStrRev("abc", "b", -2); },
        [] { rt::Space(-1); },
    };
    // The lambdas carry no name, so a failure is traced by its index in the array, counted from 0.
    for (size_t i = 0; i < std::size(calls); ++i)
        EXPECT_EQ(ErrorOf(calls[i]), 5) << "call " << i;
}

TEST(Strings, InStr)
{
    // Zero is free for this use because a real start of 0 raises error 5, so no row with a result
    // could need it.
    constexpr qsizetype kDefault = 0;  // the form without a start
    const struct {
        qsizetype start;
        QByteArray s;
        QByteArray find;
        CompareMethod compare;
        // Counted from the beginning of the text, not from the start: searching "abcabc" for "c"
        // from 4 gives 6, not 3.
        qsizetype expected;
    } cases[] = {
        {kDefault, "abcabc", "c", CompareMethod::Binary, 3},
        {4, "abcabc", "c", CompareMethod::Binary, 6},
        {6, "abcabc", "c", CompareMethod::Binary, 6},
        {7, "abcabc", "c", CompareMethod::Binary, 0},
        {1000, "abc", "b", CompareMethod::Binary, 0},
        {kDefault, "abc", "x", CompareMethod::Binary, 0},
        {kDefault, "ab", "abc", CompareMethod::Binary, 0},
        {kDefault, "", "a", CompareMethod::Binary, 0},
        // An empty needle is found at the start, up to just past the end; never in an empty text.
        {kDefault, "abc", "", CompareMethod::Binary, 1},
        {3, "abc", "", CompareMethod::Binary, 3},
        {4, "abc", "", CompareMethod::Binary, 4},
        {5, "abc", "", CompareMethod::Binary, 0},
        {kDefault, "", "", CompareMethod::Binary, 0},
        {kDefault, "Hello World", "WORLD", CompareMethod::Binary, 0},
        {kDefault, "Hello World", "WORLD", CompareMethod::Text, 7},
        {2, "aXbx", "x", CompareMethod::Text, 2},
        {3, "aXbx", "x", CompareMethod::Text, 4},
        {kDefault, "\xE9t\xE9", "\xC9T\xC9", CompareMethod::Text, 1},  // été / ÉTÉ
        {kDefault, "x\x9Ay", "\x8A", CompareMethod::Text, 2},         // š / Š
        {kDefault, "x\x9Ay", "\x8A", CompareMethod::Binary, 0},
        {kDefault, "abc", "abcd", CompareMethod::Text, 0},
    };
    for (const auto& c : cases) {
        const qsizetype got = c.start == kDefault ? rt::InStr(c.s, c.find, c.compare)
                                                  : rt::InStr(c.start, c.s, c.find, c.compare);
        EXPECT_EQ(got, c.expected) << c.start << " [" << c.s.constData() << "] [" << c.find.constData() << "]";
        // The same rules on UTF-16.
        const QString s = rt::FromCp1252(c.s);
        // A CP1252 byte becomes one UTF-16 unit, so the expected positions hold for the converted
        // text unchanged.
        const QString find = rt::FromCp1252(c.find);
        const qsizetype wide = c.start == kDefault ? rt::InStr(s, find, c.compare)
                                                   : rt::InStr(c.start, s, find, c.compare);
        EXPECT_EQ(wide, c.expected) << c.start << " " << s.toStdString() << " / " << find.toStdString();
    }
}

TEST(Strings, InStrRev)
{
    const struct {
        QByteArray s;
        QByteArray find;
        // -1 searches from the end of the text. A start past the end is not cut back to the
        // length: 10 on "abc" finds nothing, although "c" is there.
        qsizetype start;
        CompareMethod compare;
        // The position of the match's first character, even though the start limits its last one.
        // With start 5 the "bc" at 5 to 6 ends too late, so the one at 2 to 3 is found; with start
        // 2 that one ends too late as well, giving 0. An empty needle gives the start itself, or
        // the text's length for -1.
        qsizetype expected;
    } cases[] = {
        {"abcabc", "bc", -1, CompareMethod::Binary, 5},
        {"abcabc", "bc", 6, CompareMethod::Binary, 5},
        // The match must end at or before the start.
        {"abcabc", "bc", 5, CompareMethod::Binary, 2},
        {"abcabc", "bc", 2, CompareMethod::Binary, 0},
        {"abcabc", "x", -1, CompareMethod::Binary, 0},
        {"abc", "c", 10, CompareMethod::Binary, 0},
        {"abc", "", -1, CompareMethod::Binary, 3},
        {"abc", "", 2, CompareMethod::Binary, 2},
        {"", "", -1, CompareMethod::Binary, 0},
        {"C:\\Apps\\Client", "\\", -1, CompareMethod::Binary, 8},
        {"ABCabc", "ABC", -1, CompareMethod::Binary, 1},
        {"ABCabc", "ABC", -1, CompareMethod::Text, 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rt::InStrRev(c.s, c.find, c.start, c.compare), c.expected)
            << c.s.constData() << " / " << c.find.constData() << " " << c.start;
        EXPECT_EQ(rt::InStrRev(rt::FromCp1252(c.s), rt::FromCp1252(c.find), c.start, c.compare), c.expected)
            << c.s.constData() << " / " << c.find.constData() << " " << c.start;
    }
}

TEST(Strings, TrimRemovesBlanksOnly)
{
    // A blank here is the space character alone, so a tab stops the trimming just as a letter
    // does.
    const struct {
        QByteArray s;
        QByteArray trim;
        QByteArray ltrim;
        QByteArray rtrim;
    } cases[] = {
        {"  a b  ", "a b", "a b  ", "  a b"},
        {"\ta\t", "\ta\t", "\ta\t", "\ta\t"},
        {" \xA0 ", "\xA0", "\xA0 ", " \xA0"},  // a no-break space is no blank
        {"   ", "", "", ""},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rt::Trim(c.s), c.trim);
        EXPECT_EQ(rt::LTrim(c.s), c.ltrim);
        EXPECT_EQ(rt::RTrim(c.s), c.rtrim);
        // QString::trimmed() would not pass these rows, because it also strips tabs and no-break
        // spaces.
        EXPECT_EQ(rt::Trim(rt::FromCp1252(c.s)), rt::FromCp1252(c.trim));
        EXPECT_EQ(rt::LTrim(rt::FromCp1252(c.s)), rt::FromCp1252(c.ltrim));
        EXPECT_EQ(rt::RTrim(rt::FromCp1252(c.s)), rt::FromCp1252(c.rtrim));
    }
}

TEST(Strings, CaseMapsWithinTheCodePage)
{
    // The pairs must map both ways. The distance between the cases differs, so no single offset
    // will do: 0xE9 to 0xC9 is 0x20, 0x9A to 0x8A is 0x10, and 0xFF to 0x9F is 0x60.
    const struct {
        QByteArray lower;
        QByteArray upper;
    } pairs[] = {
        {"abc xyz 123", "ABC XYZ 123"},
        {"\xE0\xE9\xFE", "\xC0\xC9\xDE"},          // àéþ
        {"\xFF\x9A\x9C\x9E", "\x9F\x8A\x8C\x8E"},  // ÿšœž
    };
    for (const auto& p : pairs) {
        EXPECT_EQ(rt::UCase(p.lower), p.upper);
        EXPECT_EQ(rt::LCase(p.upper), p.lower);
    }
    // ß, µ and ƒ have no partner in the code page; ×, ÷, ª and º are no letters.
    for (const QByteArray& s : {QByteArray("\xDF\xB5\x83"), QByteArray("\xD7\xF7\xAA\xBA")}) {
        EXPECT_EQ(rt::UCase(s), s);
        EXPECT_EQ(rt::LCase(s), s);
    }

    // Every byte against the Unicode simple mapping, where its result is in the code page.
    for (int b = 0; b < 256; ++b) {
        // Example for upper case: 0xE9 decodes to U+00E9, maps to U+00C9 and encodes as 0xC9. For
        // µ, 0xB5 maps to U+039C, which the code page lacks, so the byte has to stay as it is.
        const char16_t u = rt::Cp1252ToUnicode(static_cast<uint8_t>(b));
        for (const bool up : {true, false}) {
            const char32_t mapped = up ? QChar::toUpper(char32_t(u)) : QChar::toLower(char32_t(u));
            // The range check comes before the cast, because narrowing to char16_t would cut a
            // larger code point down to an unrelated character.
            const int mappedByte = mapped <= 0xFFFF ? rt::UnicodeToCp1252(char16_t(mapped)) : -1;
            const QByteArray one(1, static_cast<char>(b));
            const QByteArray expected = mappedByte >= 0 ? QByteArray(1, static_cast<char>(mappedByte)) : one;
            EXPECT_EQ(up ? rt::UCase(one) : rt::LCase(one), expected) << "byte " << b << (up ? " up" : " down");
        }
    }

    // Wide text is not bound to the code page, so ā becomes Ā. Still, ß stays one character where
    // full Unicode mapping would give SS, and µ is kept as in the byte version.
    EXPECT_EQ(rt::UCase(QStringLiteral("straße ÿ µ ā")), QStringLiteral("STRAßE Ÿ µ Ā"));
    EXPECT_EQ(rt::LCase(QStringLiteral("ÉTÉ Ÿ Š Ā")), QStringLiteral("été ÿ š ā"));
    // A character outside the 16-bit range is a surrogate pair and must come through with both
    // halves unchanged.
    EXPECT_EQ(rt::UCase(QStringLiteral("x\U0001F600")), QStringLiteral("X\U0001F600"));
}

TEST(Strings, StrComp)
{
    const struct {
        QByteArray a;
        QByteArray b;
        CompareMethod compare;
        // The result is exactly -1, 0 or 1, not just a sign. The row "_" against "a" fixes the
        // direction of folding in text comparison: "_" is 0x5F, below "a" (0x61) but above "A"
        // (0x41), so folding to upper case would turn the -1 into 1.
        int expected;
    } cases[] = {
        {"abc", "abc", CompareMethod::Binary, 0},
        {"abc", "abd", CompareMethod::Binary, -1},
        {"abd", "abc", CompareMethod::Binary, 1},
        {"ab", "abc", CompareMethod::Binary, -1},
        {"abc", "ab", CompareMethod::Binary, 1},
        {"", "", CompareMethod::Binary, 0},
        {"", "a", CompareMethod::Binary, -1},
        {"abc ", "abc", CompareMethod::Binary, 1},
        {"ABC", "abc", CompareMethod::Binary, -1},
        {"B", "a", CompareMethod::Binary, -1},
        {"ABC", "abc", CompareMethod::Text, 0},
        {"B", "a", CompareMethod::Text, 1},
        {"ab", "ABC", CompareMethod::Text, -1},
        {"_", "a", CompareMethod::Text, -1},
        // By decoded character, not by byte: € (0x80) after ÿ (0xFF), Ÿ (0x9F) after à (0xE0).
        {"\x80", "\xFF", CompareMethod::Binary, 1},
        {"\x9F", "\xE0", CompareMethod::Binary, 1},
        {"z", "\x80", CompareMethod::Binary, -1},
        {"\x9F", "\xFF", CompareMethod::Text, 0},
        {"\x8A\x8C", "\x9A\x9C", CompareMethod::Text, 0},
        {"\xC9", "\xE9", CompareMethod::Text, 0},
    };
    for (const auto& c : cases) {
        // The bytes are printed as hex because many rows hold characters outside ASCII that may
        // not show in the test output.
        EXPECT_EQ(rt::StrComp(c.a, c.b, c.compare), c.expected) << c.a.toHex().constData() << " " << c.b.toHex().constData();
        EXPECT_EQ(rt::StrComp(rt::FromCp1252(c.a), rt::FromCp1252(c.b), c.compare), c.expected)
            << c.a.toHex().constData() << " " << c.b.toHex().constData();
    }
}

TEST(Strings, SpaceAndLen)
{
    EXPECT_EQ(rt::Space(0), QByteArray());
    EXPECT_EQ(rt::Space(3), QByteArray("   "));
    EXPECT_EQ(rt::Len("abc"), 3);
    EXPECT_EQ(rt::Len(QStringLiteral("äöü")), 3);
    // The explicit size keeps the embedded zero byte in the array. Built from the literal alone,
    // it would end at that byte and have length 1.
    EXPECT_EQ(rt::Len(QByteArray("a\0b", 3)), 3);
}

TEST(FixedPitchLine, TabsToMultiplesOfEightAndControlBytesAsBlanks)
{
    // The type needs a name because the loop below runs over a braced list, whose element type
    // must be spelled out to be deduced.
    struct Case {
        QByteArray line;
        QByteArray shown;
    };
    // A tab fills up to the next multiple of 8 and adds at least one blank: after 7 characters it
    // adds one, after 8 it adds eight. A control byte takes up one column, so 0x01 and a tab
    // together give eight blanks. The bytes 0x7F and 0xE9 are kept.
    for (const Case& c : {Case{"a\tb", "a       b"}, Case{"\tx", "        x"}, Case{"1234567\tz", "1234567 z"},
                          Case{"12345678\tz", "12345678        z"}, Case{"a\t\tb", "a               b"},
                          Case{"\x1B&l1O\x0E", " &l1O "}, Case{"\x01\tx", "        x"},
                          Case{"caf\xE9 \x7F", "caf\xE9 \x7F"}})
        EXPECT_EQ(rt::FixedPitchLine(c.line), c.shown) << c.line.toStdString();
}

}  // namespace
