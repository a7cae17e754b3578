#pragma once
// Format: numbers, dates and texts through a mask, as the old runtime's Format did, but
// with one fixed rendering: "." decimal point, "," thousands, "/" and ":" separators and
// US-style named formats, whatever the machine's locale.
//
// Masks the program uses:
//   "0", "00", "000", "0000", "00000", "000000"
//                      whole number, at least that many digits with leading zeros
//   "###0"             whole number without leading zeros, 0 shown as "0"
//   "#", "##", ...     whole number without leading zeros, 0 shown as nothing
//   "###,###,###"      digits grouped by three with ","; 0 shown as nothing
//   "###,###,##0", "#,##0"   grouped by three, at least one digit
//   "0.00", "00.00", "00000.00", "00000.0000"
//                      at least that many integer digits, exactly that many decimals
//   "##.##"            up to two decimals; the point always stays ("5." and ".5")
//   "mm-dd-yyyy", "mm/dd/yyyy", "yyyymmdd", "yyyyMMdd", "MM/dd/yy", "yy/mm/dd",
//   "yyyy/mm/dd"       month, day, two- or four-digit year, zero-padded
//   "hh:mm:ss", "HHMMSS", "hh:mm"   24-hour time, zero-padded
//   "yyyymmdd_hhmmss", "mm/dd hh:mm:ss", "mm/dd/yyyy hh:mm:ss", "mm/dd/yyyy hh:mm",
//   "MMDDYYhhmmss"     date and 24-hour time together
//   "mm/dd/yyyy h:mm:ss AM/PM"     12-hour time, hour without leading zero
//   "MMss"             two-digit month, then two-digit second (not minute and second)
//   "General Date"     "1/15/2026 10:30:00 AM"; a date at midnight "1/15/2026"; a time
//                      on the zero date "10:30:00 AM"
//   "Long Time"        "10:30:00 AM"
//
// Numeric masks: "0" a digit always shown, "#" a digit shown when significant, "." the
// decimal point, "," in the whole part groups by thousands; halves round away from zero
// (2.5 gives "3", unlike CLng). Any other character, a "\"-escaped one or a text in double
// quotes is copied. A result that is zero shows no minus sign. Sections (";") and
// percent or exponent forms are not supported.
//
// Date masks: d dd ddd dddd, m mm mmm mmmm, yy yyyy (y alone: day of the year), h hh,
// n nn (minute), s ss, AM/PM or am/pm (12-hour clock), in any case. "m" and "mm" are the
// minute when the nearest date or time letter before them is an hour, else the month.
// Named: "General Date", "Long Date", "Short Date", "Long Time"; "General Number" gives a
// number's general text ("1234.5", "0.5", "1E+15"). An empty mask is "General Number" for
// a number and "General Date" for a date.
//
// A mask holding any of the letters d, m, y, h, n, s (outside quotes) or AM/PM is a date
// mask; a number formatted by one is taken as the runtime's numeric date, and a date
// formatted by a numeric mask as its number.

#include "platform/runtime/DateTime.h"

#include <QByteArray>
#include <QString>
#include <concepts>
#include <cstdint>

namespace rt {

QString Format(double value, const QString& mask = {});
QString Format(int64_t value, const QString& mask = {});
template <std::integral T>
    requires(!std::same_as<T, bool>)
QString Format(T value, const QString& mask = {})
{
    return Format(static_cast<int64_t>(value), mask);
}
QString Format(const Date& value, const QString& mask = {});
// A text that reads as a number (IsNumeric: "12", " -7.5 ", "1,234") is formatted as that
// number; one that reads as a date (ParseDate) goes through a date mask as that date.
// Any other text, and every text with an empty mask, comes back unchanged.
QString Format(const QString& text, const QString& mask = {});
// Host bytes are Windows-1252: convert them first rather than read them as UTF-8.
QString Format(const QByteArray& bytes, const QString& mask = {}) = delete;
inline QString Format(const char* text, const QString& mask = {})
{
    return Format(QString::fromUtf8(text), mask);
}

}  // namespace rt
