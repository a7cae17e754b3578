#pragma once
// The text rules the program's procedures were written against: positions count
// from 1, bad positions and lengths raise error 5, and texts are bytes of
// Windows-1252, one character per byte. QString overloads follow the same rules
// on UTF-16 code units.
//
// Parameters are views so that a literal, a QByteArray or a QString can be passed
// without ambiguity; results are owned texts.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>
#include <cstdint>

namespace rt {

enum class CompareMethod {
    Binary,  // by character code after decoding (UTF-16 code units)
    Text,    // ignoring case
};

inline qsizetype Len(QByteArrayView s) { return s.size(); }
inline qsizetype Len(QStringView s) { return s.size(); }

// From position `start` to the end, or at most `length` characters. A start past
// the end gives "". start < 1 or length < 0 raise 5.
QByteArray Mid(QByteArrayView s, qsizetype start);
QByteArray Mid(QByteArrayView s, qsizetype start, qsizetype length);
QString Mid(QStringView s, qsizetype start);
QString Mid(QStringView s, qsizetype start, qsizetype length);

// The first / last n characters, the whole text when it is shorter. n < 0 raises 5.
QByteArray Left(QByteArrayView s, qsizetype n);
QString Left(QStringView s, qsizetype n);
QByteArray Right(QByteArrayView s, qsizetype n);
QString Right(QStringView s, qsizetype n);

// Position (from 1) of `find` in `s` at or after `start`, 0 when absent. An empty `s`
// gives 0; an empty `find` gives `start` when start <= Len(s) + 1, else 0.
// start < 1 raises 5.
qsizetype InStr(QByteArrayView s, QByteArrayView find, CompareMethod compare = CompareMethod::Binary);
qsizetype InStr(qsizetype start, QByteArrayView s, QByteArrayView find,
                CompareMethod compare = CompareMethod::Binary);
qsizetype InStr(QStringView s, QStringView find, CompareMethod compare = CompareMethod::Binary);
qsizetype InStr(qsizetype start, QStringView s, QStringView find,
                CompareMethod compare = CompareMethod::Binary);

// Position of the last `find` that ends at or before `start` (-1: the end of `s`).
// A start past the end or an empty `s` gives 0; an empty `find` gives `start`.
// start 0 or below -1 raises 5.
qsizetype InStrRev(QByteArrayView s, QByteArrayView find, qsizetype start = -1,
                   CompareMethod compare = CompareMethod::Binary);
qsizetype InStrRev(QStringView s, QStringView find, qsizetype start = -1,
                   CompareMethod compare = CompareMethod::Binary);

// Blanks (code 32) only; tabs and other white space stay.
QByteArray Trim(QByteArrayView s);
QByteArray LTrim(QByteArrayView s);
QByteArray RTrim(QByteArrayView s);
QString Trim(QStringView s);
QString LTrim(QStringView s);
QString RTrim(QStringView s);

// One character for one: a letter whose partner is not in the code page stays
// ("ß", "µ"), so the length never changes. Outside the code page (QString only)
// the simple Unicode mapping applies.
QByteArray UCase(QByteArrayView s);
QByteArray LCase(QByteArrayView s);
QString UCase(QStringView s);
QString LCase(QStringView s);

// The byte tables behind UCase and LCase: entry b is the upper (lower) case of byte b.
// Case-blind searches over bytes fold through these so they agree with UCase and LCase.
const std::array<uint8_t, 256>& UpperCaseTable();
const std::array<uint8_t, 256>& LowerCaseTable();

// -1, 0 or 1. Binary orders by UTF-16 code unit after decoding (so the byte 0x80,
// the euro sign, sorts after 0xFF); a text that begins another sorts first. Text
// compares the lower-case forms the same way: case is ignored, but this is no
// locale collation.
int StrComp(QByteArrayView a, QByteArrayView b, CompareMethod compare = CompareMethod::Binary);
int StrComp(QStringView a, QStringView b, CompareMethod compare = CompareMethod::Binary);

// n blanks; n < 0 raises 5.
QByteArray Space(qsizetype n);

// A line of bytes as a fixed-pitch page shows it, so that every reader lines the columns up
// alike: a tab advances to the next multiple of 8 columns, any other byte below 0x20 is one
// blank.
QByteArray FixedPitchLine(QByteArrayView line);

// The lines of a text as a line read takes them: split at CR LF, CR or LF; a final line
// break adds no empty line.
QStringList SplitLines(QStringView text);

}  // namespace rt
