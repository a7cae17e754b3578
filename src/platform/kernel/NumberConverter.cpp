/*
 * Converts between whole numbers and two-byte text, high byte first, checking the arguments before
 * any byte is handled.
 */
#include "platform/kernel/NumberConverter.h"

#include "platform/runtime/RuntimeError.h"

namespace kernel {

namespace {
const QString kSource = QStringLiteral("NumberConverter");
}

QByteArray NumberToText(int64_t value, int setting1, int setting2)
{
    if (setting1 != 4 || setting2 != 0)
        rt::Raise(5, kSource);
    if (value < INT16_MIN || value > INT16_MAX)
        rt::Raise(6, kSource);
    // Shifting the unsigned bit pattern keeps negatives exact: -2 becomes 0xFFFE and is stored as
    // the bytes FF FE.
    const auto bits = static_cast<uint16_t>(static_cast<int16_t>(value));
    QByteArray text(2, '\0');
    text[0] = static_cast<char>(bits >> 8);
    text[1] = static_cast<char>(bits & 0xFF);
    return text;
}

int32_t TextToNumber(const QByteArray& text, int setting)
{
    if (setting != 0 || text.size() < 2)
        rt::Raise(5, kSource);
    // Where char is signed, a low byte of FE would otherwise widen to a negative number and
    // overwrite the high byte in the OR.
    const auto high = static_cast<uint8_t>(text[0]);
    const auto low = static_cast<uint8_t>(text[1]);
    // Narrowing to 16 signed bits restores the sign: FF FE gives 65534, then -2.
    return static_cast<int16_t>(static_cast<uint16_t>((high << 8) | low));
}

}  // namespace kernel
