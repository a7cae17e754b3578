#pragma once
// The number/text converter for 2-character number fields and raw sequence lengths:
// a signed 16-bit whole number as two bytes, high byte first. Two blanks thus read as
// 0x2020 (8224), never as a small number.

#include <QByteArray>
#include <cstdint>

namespace kernel {

// Settings 4, 0: the number as two bytes. Other settings are error 5; a number outside
// -32768..32767 is error 6 (never wrapped).
QByteArray NumberToText(int64_t value, int setting1, int setting2);

// Setting 0: the first two bytes as a signed number; further bytes are ignored. Other
// settings, and a text shorter than two bytes, are error 5.
int32_t TextToNumber(const QByteArray& text, int setting);

}  // namespace kernel
