/*
 * Converts between Windows-1252 bytes and UTF-16. Reading a byte is a lookup in the header's
 * table; writing uses a switch that inverts the table's upper part, after a range test has let
 * through the units whose number is the same on both sides. A change to one of the table's high
 * entries needs the same change in the switch, or the round trip breaks.
 */
#include "platform/runtime/Cp1252.h"

namespace rt {

namespace {

inline int HighToCp1252(char16_t u)
{
    switch (u) {
    case 0x20AC: return 0x80;
    case 0x201A: return 0x82;
    case 0x0192: return 0x83;
    case 0x201E: return 0x84;
    case 0x2026: return 0x85;
    case 0x2020: return 0x86;
    case 0x2021: return 0x87;
    case 0x02C6: return 0x88;
    case 0x2030: return 0x89;
    case 0x0160: return 0x8A;
    case 0x2039: return 0x8B;
    case 0x0152: return 0x8C;
    case 0x017D: return 0x8E;
    case 0x2018: return 0x91;
    case 0x2019: return 0x92;
    case 0x201C: return 0x93;
    case 0x201D: return 0x94;
    case 0x2022: return 0x95;
    case 0x2013: return 0x96;
    case 0x2014: return 0x97;
    case 0x02DC: return 0x98;
    case 0x2122: return 0x99;
    case 0x0161: return 0x9A;
    case 0x203A: return 0x9B;
    case 0x0153: return 0x9C;
    case 0x017E: return 0x9E;
    case 0x0178: return 0x9F;
    // The undefined bytes come back as themselves.
    case 0x0081: return 0x81;
    case 0x008D: return 0x8D;
    case 0x008F: return 0x8F;
    case 0x0090: return 0x90;
    case 0x009D: return 0x9D;
    default: return -1;
    }
}

}  // namespace

int UnicodeToCp1252(char16_t unit)
{
    // U+0080 to U+009F are kept out of this shortcut: U+0081 still comes back as 0x81 from the
    // switch, but U+0080 has no byte and gives -1.
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF))
        return unit;
    return HighToCp1252(unit);
}

QString FromCp1252(QByteArrayView bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    auto* d = reinterpret_cast<char16_t*>(out.data());
    // Read as unsigned, since a plain char may be signed and byte 0x80 would then index the table
    // at -128.
    const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
    for (qsizetype i = 0, n = bytes.size(); i < n; ++i)
        d[i] = detail::kCp1252ToUnicode[s[i]];
    return out;
}

QByteArray ToCp1252(QStringView text)
{
    // A unit yields at most one byte, so this size is enough; a surrogate pair yields one byte for
    // two units, hence the cut at the end.
    QByteArray out(text.size(), Qt::Uninitialized);
    char* d = out.data();
    const char16_t* s = text.utf16();
    qsizetype o = 0;
    for (qsizetype i = 0, n = text.size(); i < n; ++i) {
        const char16_t u = s[i];
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            d[o++] = static_cast<char>(u);
            continue;
        }
        const int b = HighToCp1252(u);
        if (b >= 0) {
            d[o++] = static_cast<char>(b);
            continue;
        }
        // A surrogate pair is one character and gets one "?".
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(s[i + 1]))
            ++i;
        d[o++] = '?';
    }
    out.truncate(o);
    return out;
}

}  // namespace rt
