// Masks: the language's table of cases, what a check leaves in GeneralMask, and the
// compiled form the pass uses answering as the mask object does for random masks and lines.

#include "TestSupport.h"

#include "errortrap/DavuZedi.h"
#include "extract/CompiledMask.h"
#include "extract/ZRVMask.h"
#include "platform/runtime/Cp1252.h"

#include <random>

namespace {

using extract::CompiledMask;
using extract::ZRVMask;

// "·" in the cases stands for one blank.
QString Dots(const char* text)
{
    return QString::fromUtf8(text).replace(QChar(0x00B7), QLatin1Char(' '));
}

bool Check(const QString& mask, int16_t begin, const QString& line, bool* general = nullptr)
{
    ZRVMask m;
    m.Let_Mask(mask);
    m.Let_BeginColumn(begin);
    m.Let_MatchLine(line);
    const bool result = m.CheckForMatch();
    if (general)
        *general = m.GeneralMask();
    return result;
}

TEST(ZRVMask, LanguageTable)
{
    struct Case {
        const char* mask;
        int16_t begin;
        const char* line;
        bool result;
    };
    const Case cases[] = {
        {"AB", 1, "", false},
        {"TOTAL", 2, "xTOTAL", true},
        {"TOTAL", 1, "xTOTAL", false},
        {"TOTAL", 3, "TOTAL", false},
        {"AA", 2, "AAA", true},
        {"abc", 1, "ABC", false},
        {"AB··CD", 1, "ABXXCD", true},
        {"AB·CD", 1, "ABXXCD", false},
        {"AB··CD", 1, "AB", false},
        {"TOTAL··", 1, "TOTAL", true},
        {"··AB", 1, "··AB", true},
        {"··AB", 1, "xxAB", false},
        {"·#", 1, "·1", true},
        {"·#", 1, "1", false},
        {"##/##/##", 1, "12/31/99", true},
        {"##/##/##", 1, "1A/31/99", false},
        {"A#C", 1, "A-C", false},
        {"A@C", 1, "A·C", false},
        {"@@@", 9, "0123456789", true},
        {"@@@", 12, "0123456789", true},
        {"@@@", 1, "01", false},
        {"##", 10, "0123456789", false},
        {"~", 11, "0123456789", false},
        {"PAGE·##", 1, "PAGE·12", true},
        {"PAGE·##", 1, "PAGE-12", true},
        {"PAGE·##", 1, "PAGE·1", false},
        {"A", 0, "B", false},
        {"#", 0, "1", false},
        // Beyond the table: the example of the language, a tab is no blank, the digit test.
        {"PAGE·##", 60, "..........................................................." "PAGE·12", true},
        {"~", 1, "\t", false},
        {"@", 1, "\t", true},
        {"#", 1, "²", false},
        {"TOTAL", 1, "TOTAL TOTAL", true},
        {"A", -3, "A", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Check(Dots(c.mask), c.begin, Dots(c.line)), c.result)
            << c.mask << " at " << c.begin << " on \"" << c.line << '"';
}

TEST(ZRVMask, EndColumnAndGeneralMaskChangeNoResult)
{
    ZRVMask m;
    EXPECT_EQ(m.BeginColumn(), 1);
    EXPECT_EQ(m.EndColumn(), 0);
    EXPECT_FALSE(m.GeneralMask());
    m.Let_Mask(QStringLiteral("TOTAL"));
    m.Let_EndColumn(3);
    m.Let_MatchLine(QStringLiteral("TOTA"));
    EXPECT_FALSE(m.CheckForMatch());
    m.Let_MatchLine(QStringLiteral("TOTAL"));
    EXPECT_TRUE(m.CheckForMatch());

    m.Let_Mask(QStringLiteral("##"));
    m.Let_GeneralMask(false);
    m.Let_MatchLine(QStringLiteral("12"));
    EXPECT_TRUE(m.CheckForMatch());
    EXPECT_TRUE(m.GeneralMask());
}

TEST(ZRVMask, GeneralMaskTellsThePartLookedAtLast)
{
    bool general = false;
    EXPECT_FALSE(Check(Dots("AB··##"), 1, QStringLiteral("ABXX1"), &general));
    EXPECT_TRUE(general);
    EXPECT_FALSE(Check(Dots("AB··##"), 1, QStringLiteral("XBXX12"), &general));
    EXPECT_FALSE(general);
    EXPECT_TRUE(Check(Dots("##··AB"), 1, QStringLiteral("12XXAB"), &general));
    EXPECT_FALSE(general);
}

TEST(ZRVMask, SettersKeepWhatTheyAreGiven)
{
    ZRVMask m;
    m.Let_Mask(QStringLiteral("  A B  "));
    m.Let_BeginColumn(-5);
    m.Let_EndColumn(300);
    EXPECT_EQ(m.Mask(), QStringLiteral("  A B  "));
    EXPECT_EQ(m.BeginColumn(), -5);
    EXPECT_EQ(m.EndColumn(), 300);
}

// The pass's compiled form answers as the mask object for masks and lines drawn from a
// small alphabet, so that the classes, blanks, overlaps and line ends all meet.
TEST(CompiledMask, AnswersAsTheMaskObject)
{
    std::mt19937 random(20261213);
    const char maskAlphabet[] = {' ', ' ', 'A', 'B', '1', '@', '#', '~', '-'};
    const char lineAlphabet[] = {' ', ' ', 'A', 'B', '1', '7', '-', '\t', '\xE9'};
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    int matched = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray mask, line;
        for (int i = pick(7); i > 0; --i)
            mask += maskAlphabet[pick(int(sizeof maskAlphabet))];
        for (int i = pick(12); i > 0; --i)
            line += lineAlphabet[pick(int(sizeof lineAlphabet))];
        const auto begin = int16_t(pick(9) - 1);
        const QString maskText = rt::FromCp1252(mask);
        const bool expected = Check(maskText, begin, rt::FromCp1252(line));
        matched += expected;
        EXPECT_EQ(CompiledMask(maskText, begin).Matches(line), expected)
            << '"' << mask.constData() << "\" at " << begin << " on \"" << line.constData() << '"';
    }
    // Both answers turned up often enough to mean something.
    EXPECT_GT(matched, 150);
    EXPECT_LT(matched, 2850);
}

TEST(CompiledMask, EdgesOfTheLanguage)
{
    struct Case {
        QString mask;
        int16_t begin;
        QByteArray line;
    };
    const Case cases[] = {
        {QString(), 1, "A"},
        {QString(), 2, "A"},
        {QString(), 3, "A"},
        {QString(), 1, ""},
        {QStringLiteral("\u20AC"), 1, "\x80"},        // the euro sign is one byte of the code page
        {QStringLiteral("\u20AC#"), 1, "\x80" "1"},
        {QStringLiteral("\u4E00"), 1, "?"},           // not in the code page: matches nothing
        {QStringLiteral("\u4E00#"), 1, "?1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompiledMask(c.mask, c.begin).Matches(c.line), Check(c.mask, c.begin, rt::FromCp1252(c.line)))
            << c.mask.toStdString() << " at " << c.begin;
}

// A part whose column would pass the 16-bit range cannot be split: no match, and with
// error trapping off nothing reaches the caller.
TEST(CompiledMask, ColumnBeyondSixteenBitsMatchesNothing)
{
    const int16_t saved = errortrap::DavuZedi().fsDisabled;
    errortrap::DavuZedi().fsDisabled = -1;
    EXPECT_FALSE(Check(QStringLiteral("A B"), INT16_MAX - 1, QStringLiteral("A")));
    errortrap::DavuZedi().fsDisabled = saved;
    EXPECT_FALSE(CompiledMask(QStringLiteral("A B"), INT16_MAX - 1).Matches("A"));
    EXPECT_TRUE(CompiledMask(QStringLiteral("A B"), INT16_MAX - 3).Matches(QByteArray(INT16_MAX - 4, 'x') + "A B"));
}

}  // namespace
