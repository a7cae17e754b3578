#pragma once
// The Windows-1252 code page, our own tables. Host data stays bytes; these convert
// only where a person sees the text. The five bytes the code page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the control characters of the same number,
// so every byte survives a round trip.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>

namespace rt {

namespace detail {
inline constexpr std::array<char16_t, 256> kCp1252ToUnicode = [] {
    std::array<char16_t, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[i] = static_cast<char16_t>(i);
    constexpr char16_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    for (int i = 0; i < 32; ++i)
        t[0x80 + i] = high[i];
    return t;
}();
}  // namespace detail

inline char16_t Cp1252ToUnicode(uint8_t byte) { return detail::kCp1252ToUnicode[byte]; }

// The byte of a UTF-16 code unit, or -1 when the code page has no such character.
int UnicodeToCp1252(char16_t unit);

QString FromCp1252(QByteArrayView bytes);

// Characters outside the code page become "?" (one per character, surrogate pairs included).
QByteArray ToCp1252(QStringView text);

}  // namespace rt
