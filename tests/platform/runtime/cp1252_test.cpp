/*
 * Checks the conversion between Windows-1252 bytes and UTF-16 text in both directions. Decoding
 * accepts every byte, and encoding restores it. Characters without a byte turn into question marks
 * in whole strings, while the single-character lookup reports them as -1.
 */
#include "platform/runtime/Cp1252.h"

#include <gtest/gtest.h>

namespace {

TEST(Cp1252, EveryByteSurvivesARoundTrip)
{
    QByteArray all(256, '\0');
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<char>(i);
    const QString text = rt::FromCp1252(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(rt::ToCp1252(text), all);
    // The lookup returns an int, so bytes from 80 up compare as 128 to 255, not as negative chars.
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(rt::UnicodeToCp1252(text[i].unicode()), i) << "byte " << i;
}

TEST(Cp1252, DecodesByTheTable)
{
    const struct {
        uint8_t byte;
        char16_t unit;
    } cases[] = {
        {0x00, 0x0000}, {0x41, 0x0041}, {0x7F, 0x007F}, {0x80, 0x20AC}, {0x81, 0x0081},
        {0x82, 0x201A}, {0x8A, 0x0160}, {0x8D, 0x008D}, {0x8F, 0x008F}, {0x90, 0x0090},
        {0x91, 0x2018}, {0x96, 0x2013}, {0x99, 0x2122}, {0x9D, 0x009D}, {0x9F, 0x0178},
        {0xA0, 0x00A0}, {0xE9, 0x00E9}, {0xFF, 0x00FF},
    };
    for (const auto& c : cases) {
        const QString text = rt::FromCp1252(QByteArray(1, static_cast<char>(c.byte)));
        ASSERT_EQ(text.size(), 1);
        EXPECT_EQ(text[0].unicode(), c.unit) << "byte " << int(c.byte);
    }
    // The literal is split because a hex escape takes every hex digit after it: "\xDFe" would read
    // the e as part of the number.
    EXPECT_EQ(rt::FromCp1252("Gr\xFC\xDF" "e \x80" "5"), QStringLiteral("Grüße €5"));
    EXPECT_TRUE(rt::FromCp1252(QByteArray()).isEmpty());
}

TEST(Cp1252, CharactersOutsideTheCodePageBecomeQuestionMarks)
{
    // A surrogate pair is one character and gives one question mark. A lone half gives one too,
    // and its neighbour is kept.
    const struct {
        QString text;
        QByteArray bytes;
    } cases[] = {
        {QStringLiteral("\u20AC \u2122 \u0178"), "\x80 \x99 \x9F"},
        {QStringLiteral("\u0100"), "?"},
        {QStringLiteral("a\u4E2Db"), "a?b"},
        // C1 controls whose bytes carry other characters have no byte of their own.
        {QStringLiteral("\u0080\u0083\u009F"), "???"},
        {QStringLiteral("x\U0001F600y"), "x?y"},
        {QStringLiteral("\xD800z"), "?z"},
        {QStringLiteral("z\xDC00"), "z?"},
        {QString(), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rt::ToCp1252(c.text), c.bytes) << c.text.toStdString();
    EXPECT_EQ(rt::UnicodeToCp1252(0x0100), -1);
}

}  // namespace
