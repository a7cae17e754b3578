/*
 * Checks that numbers and two-byte texts convert into each other as signed 16-bit values, high
 * byte first. The first test sends a table through NumberToText and TextToNumber, the second reads
 * a text longer than two bytes, and the third collects the error numbers of refused calls through
 * ErrorOf.
 */
#include "TestSupport.h"
#include "platform/kernel/NumberConverter.h"
#include "platform/runtime/RuntimeError.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using testsupport::ErrorOf;

using kernel::NumberToText;
using kernel::TextToNumber;

TEST(NumberConverter, WritesTwoBytesHighFirstAndReadsThemBack)
{
    struct Case {
        int64_t number;
        QByteArray bytes;
    };
    // 999 is 3 * 256 + 231, hence 03 E7; negative numbers are two's complement, so -256 is FF 00.
    // The explicit length 2 keeps the zero bytes.
    const Case cases[] = {
        {0, QByteArray("\x00\x00", 2)},   {1, QByteArray("\x00\x01", 2)},    {34, QByteArray("\x00\x22", 2)},
        {136, QByteArray("\x00\x88", 2)}, {999, QByteArray("\x03\xE7", 2)},  {256, QByteArray("\x01\x00", 2)},
        {-1, QByteArray("\xFF\xFF", 2)},  {32767, QByteArray("\x7F\xFF", 2)}, {-32768, QByteArray("\x80\x00", 2)},
        {-256, QByteArray("\xFF\x00", 2)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NumberToText(c.number, 4, 0), c.bytes) << c.number;
        EXPECT_EQ(TextToNumber(c.bytes, 0), c.number) << c.number;
    }
}

TEST(NumberConverter, ReadsOnlyTheFirstTwoBytes)
{
    // Two blanks are a large number, so a blank status field never reads as 1.
    EXPECT_EQ(TextToNumber("  ", 0), 8224);
    // The literal is split so that \x05 does not take the hex digits A to E into its escape.
    EXPECT_EQ(TextToNumber(QByteArray("\x00\x05" "ABCDE", 7), 0), 5);
}

TEST(NumberConverter, RefusesOtherSettingsShortTextsAndNumbersOutOfRange)
{
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"write 0,0", [] { NumberToText(1, 0, 0); }},
        {"write 4,1", [] { NumberToText(1, 4, 1); }},
        {"write 2,0", [] { NumberToText(1, 2, 0); }},
        {"read 4", [] { TextToNumber("  ", 4); }},
        {"read 1", [] { TextToNumber("  ", 1); }},
        {"read empty", [] { TextToNumber("", 0); }},
        {"read one byte", [] { TextToNumber("\x01", 0); }},
    };
    for (const auto& [name, step] : cases)
        EXPECT_EQ(ErrorOf(step), 5) << name;

    // 65535 would fit two bytes unsigned but is past the signed limit of 32767.
    for (int64_t number : {int64_t{32768}, int64_t{-32769}, int64_t{65535}, int64_t{1} << 40})
        EXPECT_EQ(ErrorOf([&] { NumberToText(number, 4, 0); }), 6) << number;
}

}  // namespace
