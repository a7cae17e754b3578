#pragma once
// Numbers as the program's procedures read and wrote them. "." is the decimal point
// and "," the thousands separator whatever the locale.
//
// Errors: 6 overflow, 13 a text that is not a number.

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>
#include <concepts>
#include <cstdint>
#include <type_traits>

namespace rt {

// The number a text begins with; never raises for a text without one, which gives 0.
// Blanks, tabs and line feeds are skipped wherever they stand ("1 2" is 12). Then an
// optional sign, digits with at most one ".", an optional exponent (E or D, any case,
// with an optional sign), read up to the first character that cannot continue.
// "&H" / "&O" read a hexadecimal / octal whole number, sized as the old integers were:
// a value up to FFFF is 16-bit signed (&HFFFF is -1), up to FFFFFFFF 32-bit signed
// (&HFFFFFFFF is -1); a larger one raises 6, as does a decimal beyond the double range.
double Val(QByteArrayView text);
double Val(QStringView text);

// Strict reading of a whole text: blanks around it, an optional sign, digits with ","
// allowed between them before the decimal point, ".", an exponent (E or D); or
// &H/&O digits sized as in Val. IsNumeric is false for anything else, an empty or
// blank text, and a number beyond the double range; CDbl raises 13 (6 for that range).
bool IsNumeric(QByteArrayView text);
bool IsNumeric(QStringView text);
double CDbl(QByteArrayView text);
double CDbl(QStringView text);

// Whole numbers: halves round to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2);
// a result outside the type raises 6. Texts go through CDbl first.
int32_t CLng(double value);
int32_t CLng(QByteArrayView text);
int32_t CLng(QStringView text);
int16_t CInt(double value);
int16_t CInt(QByteArrayView text);
int16_t CInt(QStringView text);

// Single precision; beyond its range raises 6.
float CSng(double value);
float CSng(QByteArrayView text);
float CSng(QStringView text);

// Number to text: a blank before a number that is not negative, "-" before a negative
// one; at most 15 significant digits for a double and 7 for a single, trailing zeros
// dropped; no zero before the point (" .5", "-.25"); no point for whole values
// (" 134"). When the decimal exponent, after rounding to those digits, is below -4 or
// at least the digit count, the exponent form is written with a sign and at least
// two digits: " 1E+15", " 1.5E-07"; so 1E14 is written out in full and 1E-5 is not.
// An infinity or NaN raises 6: the old arithmetic could not produce one.
QByteArray Str(double value);
QByteArray Str(float value);

namespace detail {
QByteArray StrWhole(bool negative, uint64_t magnitude);
}

// Any whole number (int, int64_t, qint64, qsizetype, unsigned ...).
template <std::integral Int>
    requires(!std::same_as<Int, bool>)
QByteArray Str(Int value)
{
    if constexpr (std::is_signed_v<Int>) {
        if (value < 0)
            return detail::StrWhole(true, 0 - static_cast<uint64_t>(value));
    }
    return detail::StrWhole(false, static_cast<uint64_t>(value));
}

}  // namespace rt
