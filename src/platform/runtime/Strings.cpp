/*
 * Gives 1-based text functions over Windows-1252 bytes and over UTF-16 code units with one set of
 * rules. The public overloads for slicing, searching, trimming and comparing forward to templates,
 * which take Bytes or Units as the policy that says how to read, fold and own a text. Case mapping
 * and byte comparison run on tables built at compile time, and the UTF-16 side consults the same
 * case tables before it falls back on Unicode. Bad positions and lengths raise error 5 before any
 * text is touched.
 */
#include "platform/runtime/Strings.h"

#include "platform/runtime/Cp1252.h"
#include "platform/runtime/RuntimeError.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace rt {

namespace {

struct CaseTables {
    std::array<uint8_t, 256> upper{};
    std::array<uint8_t, 256> lower{};
};

// Both tables start as the identity, so a byte that never gets a partner maps to itself. A pair
// fills one entry in each table: for 0xC4 and 0xE4, upper[0xE4] becomes 0xC4 and lower[0xC4]
// becomes 0xE4.
constexpr CaseTables kCase = [] {
    CaseTables t;
    for (int i = 0; i < 256; ++i)
        t.upper[i] = t.lower[i] = static_cast<uint8_t>(i);
    auto pair = [&t](int up, int low) {
        t.upper[low] = static_cast<uint8_t>(up);
        t.lower[up] = static_cast<uint8_t>(low);
    };
    for (int c = 'A'; c <= 'Z'; ++c)
        pair(c, c + 32);
    // The range must end at 0xDE: 0xDF + 32 is 0xFF, which is the partner of 0x9F and not of the
    // sharp s at 0xDF.
    for (int c = 0xC0; c <= 0xDE; ++c)
        if (c != 0xD7)  // the multiplication and division signs are no letters
            pair(c, c + 32);
    pair(0x8A, 0x9A);  // S and s with caron
    pair(0x8C, 0x9C);  // OE ligature
    pair(0x8E, 0x9E);  // Z and z with caron
    pair(0x9F, 0xFF);  // Y and y with diaeresis
    return t;
}();

// What binary and text comparisons of bytes compare: the decoded code unit.
struct CompareKeys {
    std::array<char16_t, 256> binary{};
    std::array<char16_t, 256> text{};
};

// Text keys fold the byte first and decode it afterwards, so 0x8A becomes 0x9A and then the code
// unit of s with caron. The folding reads kCase, which therefore has to be defined above.
constexpr CompareKeys kKeys = [] {
    CompareKeys k;
    for (int i = 0; i < 256; ++i) {
        k.binary[i] = detail::kCp1252ToUnicode[i];
        k.text[i] = detail::kCp1252ToUnicode[kCase.lower[i]];
    }
    return k;
}();

// The code page table goes first so that a QString folds exactly as the same text in bytes would;
// plain Unicode would turn the micro sign into a Greek capital that the code page lacks. Half of a
// surrogate pair has no case of its own and stays, and a result beyond one code unit is dropped
// for the original, which keeps the length fixed.
char16_t MapUnit(char16_t u, const std::array<uint8_t, 256>& table, bool upper)
{
    const int b = UnicodeToCp1252(u);
    if (b >= 0)
        return Cp1252ToUnicode(table[b]);
    if (QChar::isSurrogate(u))
        return u;
    const char32_t m = upper ? QChar::toUpper(char32_t(u)) : QChar::toLower(char32_t(u));
    return m <= 0xFFFF ? static_cast<char16_t>(m) : u;
}

inline char16_t UpperUnit(char16_t u)
{
    // ASCII is settled without a lookup; the result is the same as the table's.
    if (u < 0x80)
        return (u >= 'a' && u <= 'z') ? char16_t(u - 32) : u;
    return MapUnit(u, kCase.upper, true);
}

inline char16_t LowerUnit(char16_t u)
{
    if (u < 0x80)
        return (u >= 'A' && u <= 'Z') ? char16_t(u + 32) : u;
    return MapUnit(u, kCase.lower, false);
}

// Per character type: the code unit, its keys for comparison, and the owned text.
struct Bytes {
    using View = QByteArrayView;
    using Out = QByteArray;
    // The cast matters where char is signed: a byte from 0x80 up would otherwise be a negative
    // index into the 256-entry tables.
    static uint8_t At(View s, qsizetype i) { return static_cast<uint8_t>(s.data()[i]); }
    static char16_t BinaryKey(View s, qsizetype i) { return kKeys.binary[At(s, i)]; }
    static char16_t TextKey(View s, qsizetype i) { return kKeys.text[At(s, i)]; }
    static Out Own(View s) { return s.toByteArray(); }
    static qsizetype IndexOf(View s, View find, qsizetype from) { return s.indexOf(find, from); }
};

// Offers the same names as Bytes so the templates below compile for either. Code units are already
// decoded, so the binary key is the unit itself.
struct Units {
    using View = QStringView;
    using Out = QString;
    static char16_t At(View s, qsizetype i) { return s.utf16()[i]; }
    static char16_t BinaryKey(View s, qsizetype i) { return At(s, i); }
    static char16_t TextKey(View s, qsizetype i) { return LowerUnit(At(s, i)); }
    static Out Own(View s) { return s.toString(); }
    static qsizetype IndexOf(View s, View find, qsizetype from) { return s.indexOf(find, from); }
};

// The start is checked against the size before slicing because sliced() needs a range inside the
// text. The length is clipped to what is left, without adding start and length, so a huge length
// cannot overflow. For "abcdef", start 3 and length 10, from is 2 and min(10, 4) gives "cdef".
template <class T>
typename T::Out MidT(typename T::View s, qsizetype start, qsizetype length)
{
    if (start < 1 || length < 0)
        Raise(5);
    if (start > s.size())
        return {};
    const qsizetype from = start - 1;
    return T::Own(s.sliced(from, std::min(length, s.size() - from)));
}

template <class T>
typename T::Out LeftT(typename T::View s, qsizetype n)
{
    if (n < 0)
        Raise(5);
    return T::Own(s.first(std::min(n, s.size())));
}

template <class T>
typename T::Out RightT(typename T::View s, qsizetype n)
{
    if (n < 0)
        Raise(5);
    return T::Own(s.last(std::min(n, s.size())));
}

// Has no bounds check of its own: the caller must make sure that at + find.size() does not pass
// the end of s.
template <class T>
bool TextMatchAt(typename T::View s, typename T::View find, qsizetype at)
{
    for (qsizetype j = 0; j < find.size(); ++j)
        if (T::TextKey(s, at + j) != T::TextKey(find, j))
            return false;
    return true;
}

// The order of the tests decides the edge cases: an empty s gives 0 even when find is empty too,
// and an empty find in "abc" with start 4 gives 4, while start 5 gives 0.
template <class T>
qsizetype InStrT(qsizetype start, typename T::View s, typename T::View find, CompareMethod compare)
{
    if (start < 1)
        Raise(5);
    const qsizetype n = s.size();
    if (n == 0 || start > n + 1)
        return 0;
    if (find.isEmpty())
        return start;
    // IndexOf counts from 0 and answers -1 when nothing is found, so adding 1 yields both the
    // position and the 0 for absent.
    if (compare == CompareMethod::Binary)
        return T::IndexOf(s, find, start - 1) + 1;
    for (qsizetype i = start - 1; i + find.size() <= n; ++i)
        if (TextMatchAt<T>(s, find, i))
            return i + 1;
    return 0;
}

// Walks backwards from the last place where find still ends at or before start. For "abcabc", find
// "abc" and start 5, i begins at 2, fails there and at 1, and matches at 0, which gives 1. When
// find is longer than start, i begins below 0 and the loop does not run.
template <class T>
qsizetype InStrRevT(typename T::View s, typename T::View find, qsizetype start, CompareMethod compare)
{
    if (start == 0 || start < -1)
        Raise(5);
    const qsizetype n = s.size();
    if (start == -1)
        start = n;
    if (n == 0 || start > n)
        return 0;
    if (find.isEmpty())
        return start;
    for (qsizetype i = start - find.size(); i >= 0; --i) {
        const bool match = compare == CompareMethod::Binary ? s.sliced(i, find.size()) == find
                                                            : TextMatchAt<T>(s, find, i);
        if (match)
            return i + 1;
    }
    return 0;
}

// Each loop stops where b and e meet, so a text of blanks alone ends as an empty slice rather than
// a negative length.
template <class T>
typename T::Out TrimT(typename T::View s, bool left, bool right)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    if (left)
        while (b < e && T::At(s, b) == ' ')
            ++b;
    if (right)
        while (e > b && T::At(s, e - 1) == ' ')
            --e;
    return T::Own(s.sliced(b, e - b));
}

// The first differing key decides; only when the common part is equal does the length count, so
// "ab" against "abc" gives -1.
template <class T>
int StrCompT(typename T::View a, typename T::View b, CompareMethod compare)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = compare == CompareMethod::Binary ? T::BinaryKey(a, i) : T::TextKey(a, i);
        const char16_t y = compare == CompareMethod::Binary ? T::BinaryKey(b, i) : T::TextKey(b, i);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

QByteArray MapBytes(QByteArrayView s, const std::array<uint8_t, 256>& table)
{
    // The buffer can stay uninitialized because the loop writes each byte of it, one for one with
    // the source.
    QByteArray out(s.size(), Qt::Uninitialized);
    const auto* src = reinterpret_cast<const uint8_t*>(s.data());
    char* dst = out.data();
    for (qsizetype i = 0; i < s.size(); ++i)
        dst[i] = static_cast<char>(table[src[i]]);
    return out;
}

template <char16_t (*Map)(char16_t)>
QString MapUnits(QStringView s)
{
    QString out(s.size(), Qt::Uninitialized);
    auto* dst = reinterpret_cast<char16_t*>(out.data());
    const char16_t* src = s.utf16();
    for (qsizetype i = 0; i < s.size(); ++i)
        dst[i] = Map(src[i]);
    return out;
}

}  // namespace

// The form without a length passes the whole size, and MidT clips it to what follows start.
QByteArray Mid(QByteArrayView s, qsizetype start) { return MidT<Bytes>(s, start, s.size()); }
QByteArray Mid(QByteArrayView s, qsizetype start, qsizetype length) { return MidT<Bytes>(s, start, length); }
QString Mid(QStringView s, qsizetype start) { return MidT<Units>(s, start, s.size()); }
QString Mid(QStringView s, qsizetype start, qsizetype length) { return MidT<Units>(s, start, length); }

QByteArray Left(QByteArrayView s, qsizetype n) { return LeftT<Bytes>(s, n); }
QString Left(QStringView s, qsizetype n) { return LeftT<Units>(s, n); }
QByteArray Right(QByteArrayView s, qsizetype n) { return RightT<Bytes>(s, n); }
QString Right(QStringView s, qsizetype n) { return RightT<Units>(s, n); }

qsizetype InStr(QByteArrayView s, QByteArrayView find, CompareMethod compare)
{
    return InStrT<Bytes>(1, s, find, compare);
}
qsizetype InStr(qsizetype start, QByteArrayView s, QByteArrayView find, CompareMethod compare)
{
    return InStrT<Bytes>(start, s, find, compare);
}
qsizetype InStr(QStringView s, QStringView find, CompareMethod compare)
{
    return InStrT<Units>(1, s, find, compare);
}
qsizetype InStr(qsizetype start, QStringView s, QStringView find, CompareMethod compare)
{
    return InStrT<Units>(start, s, find, compare);
}

qsizetype InStrRev(QByteArrayView s, QByteArrayView find, qsizetype start, CompareMethod compare)
{
    return InStrRevT<Bytes>(s, find, start, compare);
}
qsizetype InStrRev(QStringView s, QStringView find, qsizetype start, CompareMethod compare)
{
    return InStrRevT<Units>(s, find, start, compare);
}

QByteArray Trim(QByteArrayView s) { return TrimT<Bytes>(s, true, true); }
QByteArray LTrim(QByteArrayView s) { return TrimT<Bytes>(s, true, false); }
QByteArray RTrim(QByteArrayView s) { return TrimT<Bytes>(s, false, true); }
QString Trim(QStringView s) { return TrimT<Units>(s, true, true); }
QString LTrim(QStringView s) { return TrimT<Units>(s, true, false); }
QString RTrim(QStringView s) { return TrimT<Units>(s, false, true); }

QByteArray UCase(QByteArrayView s) { return MapBytes(s, kCase.upper); }
QByteArray LCase(QByteArrayView s) { return MapBytes(s, kCase.lower); }
QString UCase(QStringView s) { return MapUnits<UpperUnit>(s); }
QString LCase(QStringView s) { return MapUnits<LowerUnit>(s); }

// The reference is to a constant of static storage, so callers may keep it.
const std::array<uint8_t, 256>& UpperCaseTable() { return kCase.upper; }
const std::array<uint8_t, 256>& LowerCaseTable() { return kCase.lower; }

int StrComp(QByteArrayView a, QByteArrayView b, CompareMethod compare) { return StrCompT<Bytes>(a, b, compare); }
int StrComp(QStringView a, QStringView b, CompareMethod compare) { return StrCompT<Units>(a, b, compare); }

QByteArray Space(qsizetype n)
{
    if (n < 0)
        Raise(5);
    return QByteArray(n, ' ');
}

// Each byte shown takes one column, so shown.size() is the current column. A tab at column 3 adds
// 8 - 3 = 5 blanks, and one at column 8 adds a full 8. Bytes from 0x20 up pass unchanged.
QByteArray FixedPitchLine(QByteArrayView line)
{
    constexpr qsizetype kTabColumns = 8;
    QByteArray shown;
    shown.reserve(line.size() + kTabColumns);
    for (char c : line) {
        if (c == '\t')
            shown.append(kTabColumns - shown.size() % kTabColumns, ' ');
        else
            shown += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
    }
    return shown;
}

// A break closes the current line even when it is empty, and the tail is added only when it holds
// something. "a\n\nb\n" gives "a", "" and "b"; an empty text gives no lines.
QStringList SplitLines(QStringView text)
{
    QStringList lines;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines.append(current);
            current.clear();
            // Steps over the LF of a CR LF pair, which would otherwise count as a second break and
            // add an empty line.
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else {
            current.append(c);
        }
    }
    if (!current.isEmpty())
        lines.append(current);
    return lines;
}

}  // namespace rt
