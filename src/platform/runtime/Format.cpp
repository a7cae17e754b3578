/*
 * Turns a number, a date or a text into text under a mask. Numbers are first made into decimal
 * digits, so that rounding and layout work on characters and not on binary fractions. An empty or
 * general mask then gives the plain text, a mask with date letters reads the number as a serial
 * date, and other masks are filled placeholder by placeholder. Dates go the other way, through
 * their serial number, when the mask is numeric. Masks are split into tokens before any output,
 * because one token can depend on another further on.
 */
#include "platform/runtime/Format.h"

#include "platform/runtime/Numbers.h"
#include "platform/runtime/RuntimeError.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace rt {

namespace {

// ---- Numbers as decimal digits ----

// value = 0.digits × 10^point; digits carry no sign.
struct Decimal {
    // 12.5 from a double is held as digits 125000000000000 and point 2; zeros at the end are
    // allowed, and the users strip or pad them.
    bool negative = false;
    std::string digits;
    int point = 0;
    bool exact = false;  // from a whole number: every digit counts
};

// Fifteen significant digits, as the runtime showed a double, so that 2.675 rounds as
// the 2.675 that was written and not as the binary value just below it.
Decimal FromDouble(double value)
{
    if (!std::isfinite(value))
        Raise(6);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(value));
    const std::string text(buffer);
    const size_t e = text.find('e');
    Decimal d;
    d.negative = std::signbit(value);
    // 2.675 prints as 2.67500000000000e+00: the digits are taken from around the point, and since
    // they are read as standing after it the exponent goes up by one.
    d.digits = text.substr(0, 1) + text.substr(2, e - 2);
    d.point = std::stoi(text.substr(e + 1)) + 1;
    return d;
}

Decimal FromInteger(int64_t value)
{
    Decimal d;
    d.negative = value < 0;
    // Negated as unsigned, because the lowest int64_t has no positive counterpart and negating it
    // directly would overflow.
    const uint64_t magnitude = d.negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    d.digits = std::to_string(magnitude);
    d.point = static_cast<int>(d.digits.size());
    d.exact = true;
    return d;
}

// A number cut to a fixed count of decimals. The zero flag tells whether nothing but zeros is left
// after rounding, which decides about the minus sign.
struct Fixed {
    std::string whole;     // no leading zeros; empty for a zero whole part
    std::string fraction;  // exactly the decimals asked for
    bool zero = true;
};

// Rounds to `decimals` places, halves away from zero.
Fixed Round(const Decimal& d, int decimals)
{
    std::string s = d.digits;
    int point = d.point;
    // How many digits survive. 2.675 at two decimals has point 1, so three are kept and the
    // fourth, a 5, lifts 267 to 268. Below zero even the first digit lies beyond the place that
    // decides, so the result is zero.
    const int keep = point + decimals;
    if (keep < 0) {
        s.clear();
        point = -decimals;
    } else if (keep < static_cast<int>(s.size())) {
        const bool up = s[static_cast<size_t>(keep)] >= '5';
        s.resize(static_cast<size_t>(keep));
        if (up) {
            int i = keep - 1;
            while (i >= 0 && s[static_cast<size_t>(i)] == '9')
                s[static_cast<size_t>(i--)] = '0';
            if (i >= 0) {
                ++s[static_cast<size_t>(i)];
            } else {
                // Every kept digit was a 9, or none was kept: 9.99 at one decimal goes from 99
                // through 00 to 100 with point 2, which is 10.0.
                s.insert(s.begin(), '1');
                ++point;
            }
        }
    }
    const size_t total = static_cast<size_t>(point + decimals);
    if (s.size() < total)
        s.append(total - s.size(), '0');

    Fixed f;
    if (point > 0) {
        f.whole = s.substr(0, static_cast<size_t>(point));
        f.fraction = s.substr(static_cast<size_t>(point));
    } else {
        // 0.05 at two decimals has point -1 and one kept digit, so one zero goes in front to make
        // 05.
        f.fraction = std::string(static_cast<size_t>(-point), '0') + s;
    }
    f.whole.erase(0, std::min(f.whole.size(), f.whole.find_first_not_of('0')));
    f.zero = f.whole.empty() && f.fraction.find_first_not_of('0') == std::string::npos;
    return f;
}

// The general text of a number: no leading blank, no grouping, at most fifteen
// significant digits, exponent form from 1E+15 up and below 0.0001.
QString GeneralNumber(const Decimal& d)
{
    std::string digits = d.digits;
    const size_t last = digits.find_last_not_of('0');
    // Returns before the sign is looked at, so a negative zero shows as 0.
    if (last == std::string::npos)
        return QStringLiteral("0");
    digits.resize(last + 1);
    const size_t lead = digits.find_first_not_of('0');
    digits.erase(0, lead);
    const int point = d.point - static_cast<int>(lead);
    const int exponent = point - 1;

    std::string out = d.negative ? "-" : "";
    // A double of 1e15 becomes 1E+15, while the same whole number from an int64_t is exact and
    // shows all its digits.
    if (!d.exact && (exponent >= 15 || exponent < -4)) {
        out += digits.substr(0, 1);
        if (digits.size() > 1) {
            out += '.';
            out += digits.substr(1);
        }
        char e[16];
        std::snprintf(e, sizeof e, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        out += e;
    } else if (point <= 0) {
        out += "0.";
        out.append(static_cast<size_t>(-point), '0');
        out += digits;
    } else if (point >= static_cast<int>(digits.size())) {
        out += digits;
        out.append(static_cast<size_t>(point) - digits.size(), '0');
    } else {
        out += digits.substr(0, static_cast<size_t>(point));
        out += '.';
        out += digits.substr(static_cast<size_t>(point));
    }
    return QString::fromLatin1(out);
}

// ---- Numeric masks ----

struct NumToken {
    enum Kind { Zero, Hash, Point, Comma, Literal } kind;
    QString text;
    bool IsDigit() const { return kind == Zero || kind == Hash; }
};

// Splits a mask so that only placeholders, the first point and the commas before it have a
// meaning; a later point or comma is a literal like other characters.
std::vector<NumToken> TokenizeNumeric(const QString& mask)
{
    std::vector<NumToken> tokens;
    bool seenPoint = false;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask[i];
        if (c == QLatin1Char('"')) {
            const qsizetype end = mask.indexOf(QLatin1Char('"'), i + 1);
            // An unclosed quote takes the rest of the mask; a lone backslash at the end gives
            // nothing.
            const qsizetype stop = end < 0 ? mask.size() : end;
            tokens.push_back({NumToken::Literal, mask.mid(i + 1, stop - i - 1)});
            i = stop;
        } else if (c == QLatin1Char('\\')) {
            if (i + 1 < mask.size())
                tokens.push_back({NumToken::Literal, QString(mask[++i])});
        } else if (c == QLatin1Char('0')) {
            tokens.push_back({NumToken::Zero, {}});
        } else if (c == QLatin1Char('#')) {
            tokens.push_back({NumToken::Hash, {}});
        } else if (c == QLatin1Char('.') && !seenPoint) {
            seenPoint = true;
            tokens.push_back({NumToken::Point, {}});
        } else if (c == QLatin1Char(',') && !seenPoint) {
            tokens.push_back({NumToken::Comma, {}});
        } else {
            tokens.push_back({NumToken::Literal, QString(c)});
        }
    }
    return tokens;
}

QString FormatNumeric(const Decimal& value, const QString& mask)
{
    const std::vector<NumToken> tokens = TokenizeNumeric(mask);
    size_t pointAt = tokens.size();
    for (size_t i = 0; i < tokens.size(); ++i)
        if (tokens[i].kind == NumToken::Point)
            pointAt = i;

    // Whole part: digits needed from the first "0" on, grouping when a "," is there.
    int minDigits = 0;
    bool grouping = false;
    std::optional<size_t> leftmost;
    for (size_t i = 0; i < pointAt; ++i) {
        if (tokens[i].IsDigit()) {
            if (!leftmost)
                leftmost = i;
            // A "#" right of a "0" counts as well: "0##" demands three digits, "##0" one.
            if (tokens[i].kind == NumToken::Zero || minDigits > 0)
                ++minDigits;
        } else if (tokens[i].kind == NumToken::Comma) {
            grouping = true;
        }
    }
    int decimals = 0;
    // Position of the last decimal that must be shown; -1 when there is none, so that all trailing
    // zeros may go.
    int lastZeroDecimal = -1;
    for (size_t i = pointAt; i < tokens.size(); ++i) {
        if (tokens[i].IsDigit()) {
            if (tokens[i].kind == NumToken::Zero)
                lastZeroDecimal = decimals;
            ++decimals;
        }
    }

    const Fixed f = Round(value, decimals);
    std::string whole = f.whole;
    if (static_cast<int>(whole.size()) < minDigits)
        whole.insert(0, static_cast<size_t>(minDigits) - whole.size(), '0');

    // Right to left: each placeholder takes one digit, the leftmost takes all that remain.
    QString out;
    size_t remaining = whole.size();
    int emitted = 0;
    // Writes from the right, counting digits rather than places in the mask, so a single comma
    // anywhere before the point groups the whole number: 1234567 under "#,##0" gives 1,234,567.
    // The count must not exceed remaining.
    auto takeDigits = [&](size_t count) {
        for (size_t k = 0; k < count; ++k) {
            if (grouping && emitted > 0 && emitted % 3 == 0)
                out.prepend(QLatin1Char(','));
            out.prepend(QLatin1Char(whole[--remaining]));
            ++emitted;
        }
    };
    // With no placeholder before the point the digits still have to appear: "$.00" shows 12.5 as
    // $12.50.
    if (!leftmost)
        takeDigits(remaining);
    // 5551234 under "000-0000" gives 555-1234, the literal staying between its neighbours; a
    // longer number spills over at the leftmost placeholder. leftmost is set whenever a digit
    // token is met here.
    for (size_t i = pointAt; i-- > 0;) {
        const NumToken& t = tokens[i];
        if (t.IsDigit())
            takeDigits(i == *leftmost ? remaining : std::min<size_t>(1, remaining));
        else if (t.kind == NumToken::Literal)
            out.prepend(t.text);
    }

    // Decimals: trailing zeros go where only "#" asked for them.
    int shown = decimals;
    // 1.5 under "0.0##" has fraction 500: the last two zeros go, and the first decimal would stay
    // even if it were a zero.
    while (shown > lastZeroDecimal + 1 && f.fraction[static_cast<size_t>(shown - 1)] == '0')
        --shown;
    int ordinal = 0;
    for (size_t i = pointAt; i < tokens.size(); ++i) {
        const NumToken& t = tokens[i];
        if (t.kind == NumToken::Point) {
            // Shown even when no decimal follows, so 3 under "0.##" is "3.".
            out += QLatin1Char('.');
        } else if (t.IsDigit()) {
            if (ordinal < shown)
                out += QLatin1Char(f.fraction[static_cast<size_t>(ordinal)]);
            ++ordinal;
        } else {
            out += t.text;
        }
    }

    // The sign goes before any literal, as in -$5.00, and is dropped when rounding left nothing:
    // -0.001 under "0.00" is 0.00.
    if (value.negative && !f.zero)
        out.prepend(QLatin1Char('-'));
    return out;
}

// ---- Date masks ----

enum class DateKind { Literal, D, DD, DDD, DDDD, M, MM, MMM, MMMM, Y, YY, YYYY, H, HH, N, NN, S, SS, AmPm };

struct DateToken {
    DateKind kind;
    QString text;  // literal text, or "AM"/"am" to tell the designator's case
};

std::vector<DateToken> TokenizeDate(const QString& mask)
{
    std::vector<DateToken> tokens;
    qsizetype i = 0;
    while (i < mask.size()) {
        const QChar c = mask[i];
        const char16_t lc = c.toLower().unicode();
        // Units outside ASCII become 0, as a plain cast could turn them into a mask letter: U+0173
        // would end up as "s".
        const char lower = lc < 128 ? static_cast<char>(lc) : '\0';
        if (c == QLatin1Char('"')) {
            const qsizetype end = mask.indexOf(QLatin1Char('"'), i + 1);
            const qsizetype stop = end < 0 ? mask.size() : end;
            tokens.push_back({DateKind::Literal, mask.mid(i + 1, stop - i - 1)});
            i = stop + 1;
            continue;
        }
        if (c == QLatin1Char('\\')) {
            if (i + 1 < mask.size())
                tokens.push_back({DateKind::Literal, QString(mask[i + 1])});
            i += 2;
            continue;
        }
        // Tested before the letters, or the M in it would be read as a month. The case of the
        // first letter decides that of the designator.
        if (mask.mid(i, 5).compare(QLatin1String("AM/PM"), Qt::CaseInsensitive) == 0) {
            tokens.push_back({DateKind::AmPm, c.isUpper() ? QStringLiteral("AM") : QStringLiteral("am")});
            i += 5;
            continue;
        }
        if (lower == 'd' || lower == 'm' || lower == 'y' || lower == 'h' || lower == 'n' || lower == 's') {
            qsizetype run = 1;
            while (i + run < mask.size() && mask[i + run].toLower() == QLatin1Char(lower))
                ++run;
            qsizetype used = 0;
            DateKind kind = DateKind::Literal;
            switch (lower) {
            case 'd':
                used = std::min<qsizetype>(run, 4);
                kind = std::array{DateKind::D, DateKind::DD, DateKind::DDD, DateKind::DDDD}[used - 1];
                break;
            case 'm':
                used = std::min<qsizetype>(run, 4);
                kind = std::array{DateKind::M, DateKind::MM, DateKind::MMM, DateKind::MMMM}[used - 1];
                break;
            case 'y':
                // Three letters are read as yy and then y. Only the letters used are stepped over,
                // so the rest of a run starts a new token, as ddddd gives dddd and d.
                used = run >= 4 ? 4 : run >= 2 ? 2 : 1;
                kind = used == 4 ? DateKind::YYYY : used == 2 ? DateKind::YY : DateKind::Y;
                break;
            case 'h':
                used = std::min<qsizetype>(run, 2);
                kind = used == 2 ? DateKind::HH : DateKind::H;
                break;
            case 'n':
                used = std::min<qsizetype>(run, 2);
                kind = used == 2 ? DateKind::NN : DateKind::N;
                break;
            default:
                used = std::min<qsizetype>(run, 2);
                kind = used == 2 ? DateKind::SS : DateKind::S;
                break;
            }
            tokens.push_back({kind, {}});
            i += used;
            continue;
        }
        tokens.push_back({DateKind::Literal, QString(c)});
        ++i;
    }
    return tokens;
}

// One date letter outside quotes is enough, so a numeric mask has to quote its words: 0 days is a
// date mask, while 0 "days" is not.
bool IsDateMask(const QString& mask)
{
    for (const DateToken& t : TokenizeDate(mask))
        if (t.kind != DateKind::Literal)
            return true;
    return false;
}

const std::array<const char*, 12> kMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                                                 "July",    "August",   "September", "October", "November", "December"};
const std::array<const char*, 7> kDayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                              "Thursday", "Friday", "Saturday"};

QString TwoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

QString FormatDateMask(const Date& value, const QString& mask)
{
    const std::vector<DateToken> tokens = TokenizeDate(mask);
    // Found out before any output, since the designator usually stands behind the hour it changes.
    bool twelveHour = false;
    for (const DateToken& t : tokens)
        twelveHour = twelveHour || t.kind == DateKind::AmPm;

    const QDate date = value.ToQDate();
    const int hour24 = Hour(value);
    const int hour = twelveHour ? (hour24 % 12 == 0 ? 12 : hour24 % 12) : hour24;
    QString out;
    DateKind previous = DateKind::Literal;
    for (const DateToken& t : tokens) {
        // "m" after an hour is the minute; everywhere else it is the month.
        const bool minute = previous == DateKind::H || previous == DateKind::HH;
        switch (t.kind) {
        case DateKind::Literal: out += t.text; break;
        case DateKind::D: out += QString::number(date.day()); break;
        case DateKind::DD: out += TwoDigits(date.day()); break;
        case DateKind::DDD: out += QLatin1String(kDayNames[Weekday(value) - 1]).left(3); break;
        case DateKind::DDDD: out += QLatin1String(kDayNames[Weekday(value) - 1]); break;
        case DateKind::M: out += QString::number(minute ? Minute(value) : date.month()); break;
        case DateKind::MM: out += TwoDigits(minute ? Minute(value) : date.month()); break;
        case DateKind::MMM: out += QLatin1String(kMonthNames[date.month() - 1]).left(3); break;
        case DateKind::MMMM: out += QLatin1String(kMonthNames[date.month() - 1]); break;
        case DateKind::Y: out += QString::number(date.dayOfYear()); break;
        case DateKind::YY: out += TwoDigits(date.year() % 100); break;
        case DateKind::YYYY: out += QString::number(date.year()); break;
        case DateKind::H: out += QString::number(hour); break;
        case DateKind::HH: out += TwoDigits(hour); break;
        case DateKind::N: out += QString::number(Minute(value)); break;
        case DateKind::NN: out += TwoDigits(Minute(value)); break;
        case DateKind::S: out += QString::number(Second(value)); break;
        case DateKind::SS: out += TwoDigits(Second(value)); break;
        case DateKind::AmPm: {
            const QString designator = hour24 < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
            out += t.text == QLatin1String("AM") ? designator : designator.toLower();
            break;
        }
        }
        // Literals are skipped so that the colon in h:mm does not part the minute from its hour.
        // Once that minute is written, previous is no longer an hour, so a further mm is the
        // month.
        if (t.kind != DateKind::Literal)
            previous = t.kind;
    }
    return out;
}

// ---- Named formats ----

bool Named(const QString& mask, const char* name) { return mask.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; }

const char kShortDate[] = "m/d/yyyy";
const char kLongDate[] = "dddd, mmmm d, yyyy";
const char kLongTime[] = "h:mm:ss AM/PM";

// The mask a named date format stands for; empty when the mask is not one.
QString NamedDateMask(const QString& mask)
{
    if (Named(mask, "Short Date"))
        return QLatin1String(kShortDate);
    if (Named(mask, "Long Date"))
        return QLatin1String(kLongDate);
    if (Named(mask, "Long Time"))
        return QLatin1String(kLongTime);
    return {};
}

QString GeneralDate(const Date& value)
{
    // A day number of 0 stands for a time alone, so the zero date at midnight shows as 12:00:00 AM
    // and no day.
    if (value.DayNumber() == 0)
        return FormatDateMask(value, QLatin1String(kLongTime));
    if (value.SecondsOfDay() == 0)
        return FormatDateMask(value, QLatin1String(kShortDate));
    return FormatDateMask(value, QLatin1String(kShortDate) + QLatin1Char(' ') + QLatin1String(kLongTime));
}

bool IsAnyDateMask(const QString& mask)
{
    // Has to come first: the n in this name would otherwise make it a date mask.
    if (Named(mask, "General Number"))
        return false;
    return Named(mask, "General Date") || !NamedDateMask(mask).isEmpty() || IsDateMask(mask);
}

QString FormatDate(const Date& value, const QString& mask)
{
    if (mask.isEmpty() || Named(mask, "General Date"))
        return GeneralDate(value);
    const QString named = NamedDateMask(mask);
    return FormatDateMask(value, named.isEmpty() ? mask : named);
}

QString FormatNumber(const Decimal& value, double asDouble, const QString& mask)
{
    if (mask.isEmpty() || Named(mask, "General Number"))
        return GeneralNumber(value);
    // 1.5 under "h:mm" is 12:00. Only this road uses asDouble, and a number beyond the date range
    // raises error 6 here.
    if (IsAnyDateMask(mask))
        return FormatDate(Date::FromSerial(asDouble), mask);
    return FormatNumeric(value, mask);
}

}  // namespace

QString Format(double value, const QString& mask) { return FormatNumber(FromDouble(value), value, mask); }

QString Format(int64_t value, const QString& mask)
{
    // The cast can lose digits above 2^53, but the double serves date masks alone, and those
    // accept no number near that size.
    return FormatNumber(FromInteger(value), static_cast<double>(value), mask);
}

QString Format(const Date& value, const QString& mask)
{
    if (mask.isEmpty() || IsAnyDateMask(mask))
        return FormatDate(value, mask);
    // A numeric mask shows the serial number: 12/31/1899 06:00 under "0.00" is 1.25.
    return Format(value.Serial(), mask);
}

QString Format(const QString& text, const QString& mask)
{
    if (mask.isEmpty())
        return text;
    // Numbers come before dates, so a text that IsNumeric accepts is read as a serial number under
    // a date mask. A text that reads as a date is converted only for a date mask and otherwise
    // returned unchanged.
    if (IsNumeric(text))
        return Format(CDbl(text), mask);
    if (IsAnyDateMask(mask))
        if (const std::optional<Date> date = ParseDate(text))
            return FormatDate(*date, mask);
    return text;
}

}  // namespace rt
