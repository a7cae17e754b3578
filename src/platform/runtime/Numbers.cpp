/*
 * Turns text into numbers and numbers into text for 8-bit and UTF-16 strings, which both readers
 * see through one wrapper. The lenient reader stops at the first character it cannot use and
 * raises overflow itself. The strict reader returns an outcome instead, so the same parse can
 * answer yes or no or be turned into an error. Both hand decimals to one conversion step and pass
 * hexadecimal and octal values through one sizing step. Integer and single conversions of a text
 * go through the strict double first, and output is rounded to digits before the plain or exponent
 * form is chosen.
 */
#include "platform/runtime/Numbers.h"

#include "platform/runtime/RuntimeError.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace rt {

namespace {

// Read access to either kind of text as code units; bytes above 0x7F never take
// part in a number, so they need no decoding.
struct Units {
    // The non-null pointer selects the text kind. An empty view may leave both null, so an index
    // must be checked against `size` before it is read.
    const char* bytes = nullptr;
    const char16_t* wide = nullptr;
    qsizetype size = 0;

    explicit Units(QByteArrayView t) : bytes(t.data()), size(t.size()) {}
    explicit Units(QStringView t) : wide(t.utf16()), size(t.size()) {}
    char16_t operator[](qsizetype i) const
    {
        // The cast keeps a byte above 0x7F from being sign-extended where char is signed: 0xC1
        // stays 0xC1 and does not become 0xFFC1.
        return bytes ? static_cast<uint8_t>(bytes[i]) : wide[i];
    }
};

inline bool IsDigit(char16_t c) { return c >= '0' && c <= '9'; }
inline char16_t Upper(char16_t c) { return (c >= 'a' && c <= 'z') ? char16_t(c - 32) : c; }

// Returns -1 for a character that is no digit in this radix, so "9" ends an octal number just as
// "G" ends a hexadecimal one.
int DigitValue(char16_t c, int radix)
{
    int d = -1;
    if (IsDigit(c))
        d = c - '0';
    else if (Upper(c) >= 'A' && Upper(c) <= 'F')
        d = Upper(c) - 'A' + 10;
    return d < radix ? d : -1;
}

// A hexadecimal or octal value takes the smallest of the old 16- and 32-bit integers.
double SizedWhole(uint64_t v)
{
    // The value decides the size, not the number of digits written: 8000 and 00008000 in
    // hexadecimal both give -32768, while 10000 gives 65536.
    if (v <= 0xFFFF)
        return static_cast<int16_t>(static_cast<uint16_t>(v));
    return static_cast<int32_t>(static_cast<uint32_t>(v));
}

// Adds a digit to a hexadecimal or octal value; false once it no longer fits 32 bits.
inline bool Accumulate(uint64_t& acc, int radix, int digit)
{
    // Callers stop at the first false, so `acc` is at most 32 bits wide on entry and the 64-bit
    // product cannot wrap.
    acc = acc * radix + digit;
    return acc <= 0xFFFFFFFFu;
}

inline void AddExponentDigit(int64_t& exp, char16_t c)
{
    // Far past the double range already; stop growing so the value cannot wrap.
    if (exp < 1000000000)
        exp = exp * 10 + (c - '0');
}

enum class Outcome { Ok, NotNumber, Overflow };

// Digits with at most one "." (no sign, no separators) times ten to `exp`.
Outcome DecimalValue(const std::string& mantissa, int64_t exp, bool negative, double& out)
{
    std::string text = mantissa;
    text += 'e';
    text += std::to_string(exp);
    double v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        // Too large or too small: which one depends on where the first significant digit stands.
        const size_t dot = std::min(mantissa.find('.'), mantissa.size());
        const size_t first = mantissa.find_first_not_of("0.");
        // Gives the decimal exponent of the first significant digit: "123" with exp 400 gives 2 +
        // 400, an overflow; "0.001" with exp -400 gives -400 - 3, which is too small and becomes
        // 0.
        const int64_t magnitude = first < dot ? int64_t(dot - first - 1) + exp : exp - int64_t(first - dot);
        if (magnitude > 0)
            return Outcome::Overflow;
        v = 0;
    } else if (r.ec != std::errc()) {
        return Outcome::NotNumber;
    }
    // Zero drops its sign, so "-0" and a negative number too small to hold never yield a negative
    // zero.
    out = v == 0 ? 0.0 : (negative ? -v : v);
    return Outcome::Ok;
}

double ValOf(const Units& u)
{
    qsizetype i = 0;
    // Skips blanks but does not consume the character it returns; the caller advances `i`. The end
    // of the text gives 0, so an embedded NUL ends the number too.
    auto peek = [&]() -> char16_t {
        while (i < u.size && (u[i] == ' ' || u[i] == '\t' || u[i] == '\n'))
            ++i;
        return i < u.size ? u[i] : 0;
    };

    if (peek() == '&') {
        ++i;
        const char16_t kind = Upper(peek());
        const int radix = kind == 'H' ? 16 : kind == 'O' ? 8 : 0;
        if (radix == 0)
            return 0;
        ++i;
        uint64_t acc = 0;
        for (int d; (d = DigitValue(peek(), radix)) >= 0; ++i)
            if (!Accumulate(acc, radix, d))
                Raise(6);
        return SizedWhole(acc);
    }

    bool negative = false;
    if (peek() == '+' || peek() == '-') {
        negative = u[i] == '-';
        ++i;
    }
    std::string mantissa;
    bool digits = false;
    bool dot = false;
    // A second point ends the number: "1.2.3" reads as 1.2.
    for (char16_t c; (c = peek()) != 0; ++i) {
        if (IsDigit(c))
            digits = true;
        else if (c == '.' && !dot)
            dot = true;
        else
            break;
        mantissa += static_cast<char>(c);
    }
    if (!digits)
        return 0;
    int64_t exp = 0;
    const char16_t e = Upper(peek());
    // An exponent letter without digits after it leaves the exponent at 0, so "3 days" is still 3.
    if (e == 'E' || e == 'D') {
        ++i;
        bool expNegative = false;
        if (peek() == '+' || peek() == '-') {
            expNegative = u[i] == '-';
            ++i;
        }
        for (char16_t c; IsDigit(c = peek()); ++i)
            AddExponentDigit(exp, c);
        if (expNegative)
            exp = -exp;
    }
    double v = 0;
    // A number too small to hold arrives here as an ordinary 0; only one too large raises.
    if (DecimalValue(mantissa, exp, negative, v) == Outcome::Overflow)
        Raise(6);
    return v;
}

// Sets `out` only when the outcome is Ok. Only spaces are trimmed here, and blanks inside the
// number are refused, unlike in ValOf.
Outcome ParseStrict(const Units& u, double& out)
{
    qsizetype i = 0;
    qsizetype end = u.size;
    while (i < end && u[i] == ' ')
        ++i;
    while (end > i && u[end - 1] == ' ')
        --end;
    if (i == end)
        return Outcome::NotNumber;

    if (u[i] == '&') {
        // At least one digit must follow the two-character prefix.
        if (end - i < 3)
            return Outcome::NotNumber;
        const char16_t kind = Upper(u[i + 1]);
        const int radix = kind == 'H' ? 16 : kind == 'O' ? 8 : 0;
        if (radix == 0)
            return Outcome::NotNumber;
        uint64_t acc = 0;
        // Overflow is only noted, and the scan goes on: a bad character further along makes the
        // text no number at all, which outranks overflow.
        bool fits = true;
        for (i += 2; i < end; ++i) {
            const int d = DigitValue(u[i], radix);
            if (d < 0)
                return Outcome::NotNumber;
            fits = fits && Accumulate(acc, radix, d);
        }
        if (!fits)
            return Outcome::Overflow;
        out = SizedWhole(acc);
        return Outcome::Ok;
    }

    bool negative = false;
    if (u[i] == '+' || u[i] == '-') {
        negative = u[i] == '-';
        ++i;
    }
    std::string mantissa;
    bool digits = false;
    // Commas are dropped wherever they follow a digit, without checking groups of three: "1,234"
    // and "12,34" both read as 1234, but ",5" is refused.
    for (; i < end; ++i) {
        if (IsDigit(u[i])) {
            digits = true;
            mantissa += static_cast<char>(u[i]);
        } else if (u[i] != ',' || !digits) {
            break;
        }
    }
    if (i < end && u[i] == '.') {
        mantissa += '.';
        for (++i; i < end && IsDigit(u[i]); ++i) {
            digits = true;
            mantissa += static_cast<char>(u[i]);
        }
    }
    if (!digits)
        return Outcome::NotNumber;
    int64_t exp = 0;
    if (i < end && (Upper(u[i]) == 'E' || Upper(u[i]) == 'D')) {
        ++i;
        bool expNegative = false;
        if (i < end && (u[i] == '+' || u[i] == '-')) {
            expNegative = u[i] == '-';
            ++i;
        }
        // Unlike ValOf, an exponent letter needs digits: "1E" is not a number here.
        if (i == end || !IsDigit(u[i]))
            return Outcome::NotNumber;
        for (; i < end && IsDigit(u[i]); ++i)
            AddExponentDigit(exp, u[i]);
        if (expNegative)
            exp = -exp;
    }
    if (i != end)
        return Outcome::NotNumber;
    return DecimalValue(mantissa, exp, negative, out);
}

double CDblOf(const Units& u)
{
    double v = 0;
    switch (ParseStrict(u, v)) {
    case Outcome::Ok: return v;
    // This relies on Raise not returning; otherwise an overflow would run on into the case that
    // raises 13.
    case Outcome::Overflow: Raise(6);
    case Outcome::NotNumber: break;
    }
    Raise(13);
}

double RoundHalfEven(double x)
{
    // The floor makes `diff` non-negative for negative numbers too: -2.5 gives -3 and 0.5, and as
    // -3 is odd the result is -2. An infinity makes `diff` NaN, fails both tests and comes back
    // unchanged for the caller's range check.
    const double f = std::floor(x);
    const double diff = x - f;
    if (diff > 0.5 || (diff == 0.5 && std::fmod(f, 2.0) != 0))
        return f + 1;
    return f;
}

template <class Int>
Int RoundTo(double x)
{
    // NaN would pass both range comparisons below as false and reach the cast, whose result is
    // then undefined.
    if (std::isnan(x))
        Raise(6);
    const double r = RoundHalfEven(x);
    // The range is tested after rounding: for 16 bits 32767.4 fits, 32767.5 becomes 32768 and
    // raises, and -32768.5 becomes -32768 and fits.
    if (r < std::numeric_limits<Int>::min() || r > std::numeric_limits<Int>::max())
        Raise(6);
    return static_cast<Int>(r);
}

// `digits` are the significant digits without trailing zeros, the first one not zero,
// standing for d.ddd times ten to `exp10`.
QByteArray Layout(bool negative, std::string digits, int exp10, int precision)
{
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    const int count = static_cast<int>(digits.size());
    QByteArray out(1, negative ? '-' : ' ');
    // The four forms by example: digits "15" with exp10 -7 give "1.5E-07", with -2 give ".015",
    // with 3 give "1500" and with 0 give "1.5".
    if (exp10 < -4 || exp10 >= precision) {
        out += digits[0];
        if (count > 1) {
            out += '.';
            out.append(digits.data() + 1, count - 1);
        }
        out += exp10 < 0 ? "E-" : "E+";
        const int e = std::abs(exp10);
        if (e < 10)
            out += '0';
        out += QByteArray::number(e);
    } else if (exp10 < 0) {
        out += '.';
        out += QByteArray(-exp10 - 1, '0');
        out.append(digits.data(), count);
    } else if (count <= exp10 + 1) {
        out.append(digits.data(), count);
        out += QByteArray(exp10 + 1 - count, '0');
    } else {
        out.append(digits.data(), exp10 + 1);
        out += '.';
        out.append(digits.data() + exp10 + 1, count - exp10 - 1);
    }
    return out;
}

template <class Real>
QByteArray StrOf(Real value, int precision)
{
    if (!std::isfinite(value))
        Raise(6);
    // Catches negative zero as well, which would otherwise be treated as an ordinary value.
    if (value == 0)
        return QByteArrayLiteral(" 0");
    // Rounded to `precision` digits: d.ddd...e±x.
    char buf[64];
    // Rounding comes before the exponent is read, because it can carry: 999999999999999.9 at 15
    // digits becomes 1.00000000000000e+15 and so takes the exponent form.
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific,
                                 precision - 1);
    const std::string_view text(buf, r.ptr - buf);
    const size_t e = text.find('e');
    std::string digits(1, text[0]);
    if (e > 2)
        digits.append(text.substr(2, e - 2));
    int exp10 = 0;
    // from_chars accepts a minus but not a plus, so a plus is stepped over.
    const char* expBegin = buf + e + 1 + (text[e + 1] == '+' ? 1 : 0);
    std::from_chars(expBegin, r.ptr, exp10);
    return Layout(value < 0, std::move(digits), exp10, precision);
}

}  // namespace

double Val(QByteArrayView text) { return ValOf(Units(text)); }
double Val(QStringView text) { return ValOf(Units(text)); }

bool IsNumeric(QByteArrayView text)
{
    double v = 0;
    // Overflow counts as not numeric, though CDbl raises 6 for it rather than 13.
    return ParseStrict(Units(text), v) == Outcome::Ok;
}
bool IsNumeric(QStringView text)
{
    double v = 0;
    return ParseStrict(Units(text), v) == Outcome::Ok;
}
double CDbl(QByteArrayView text) { return CDblOf(Units(text)); }
double CDbl(QStringView text) { return CDblOf(Units(text)); }

int32_t CLng(double value) { return RoundTo<int32_t>(value); }
// Takes whatever the strict reader takes: "1,234.5" gives 1234, the even neighbour.
int32_t CLng(QByteArrayView text) { return CLng(CDbl(text)); }
int32_t CLng(QStringView text) { return CLng(CDbl(text)); }
int16_t CInt(double value) { return RoundTo<int16_t>(value); }
int16_t CInt(QByteArrayView text) { return CInt(CDbl(text)); }
int16_t CInt(QStringView text) { return CInt(CDbl(text)); }

float CSng(double value)
{
    // Less than half a unit above the largest single still rounds down to it; half a unit
    // or more rounds to infinity.
    constexpr double kLimit = 0x1.ffffffp127;
    // The test stands before the cast and includes the limit itself, since that exact tie would
    // round to infinity; an infinite input is caught too.
    if (std::isnan(value) || std::fabs(value) >= kLimit)
        Raise(6);
    return static_cast<float>(value);
}
float CSng(QByteArrayView text) { return CSng(CDbl(text)); }
float CSng(QStringView text) { return CSng(CDbl(text)); }

QByteArray Str(double value) { return StrOf(value, 15); }
QByteArray Str(float value) { return StrOf(value, 7); }

QByteArray detail::StrWhole(bool negative, uint64_t magnitude)
{
    // Room for the sign and the 20 digits of the largest 64-bit magnitude. No terminator is
    // written, so the length comes from `r.ptr`.
    char buf[24];
    buf[0] = negative ? '-' : ' ';
    const auto r = std::to_chars(buf + 1, buf + sizeof buf, magnitude);
    return QByteArray(buf, r.ptr - buf);
}

}  // namespace rt
