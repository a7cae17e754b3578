/*
 * Does calendar arithmetic on a day number counted from 12/30/1899 and a second of the day.
 * Calendar steps go through QDate and a running month count, clock steps through one line of total
 * seconds; both come back through Date::FromDayAndSeconds, which checks the range. FromSerial and
 * Serial convert from and to the numeric form, where the time of a negative day counts away from
 * zero. ParseDate reports unreadable text by an empty optional, which CDate turns into error 13.
 */
#include "platform/runtime/DateTime.h"

#include "platform/runtime/Clock.h"
#include "platform/runtime/RuntimeError.h"

#include <QRegularExpression>
#include <cmath>

namespace rt {

namespace {

constexpr int32_t kSecondsPerDay = 86400;
const qint64 kJulianOfZeroDate = QDate(1899, 12, 30).toJulianDay();

int32_t DayOf(QDate date) { return static_cast<int32_t>(date.toJulianDay() - kJulianOfZeroDate); }

bool DayInRange(int64_t day) { return day >= Date::kFirstDay && day <= Date::kLastDay; }

// Seconds on one line from the zero date; the time of day stays chronological for days
// before it too, unlike the numeric form.
int64_t TotalSeconds(const Date& date)
{
    // Widened before multiplying: the last day, 2958465, times 86400 is about 2.6e11, far beyond
    // 32 bits.
    return int64_t{date.DayNumber()} * kSecondsPerDay + date.SecondsOfDay();
}

// Rounds toward minus infinity where "/" rounds toward zero: FloorDiv(-1, 86400) is -1, not 0.
// Days before the zero date rely on this.
int64_t FloorDiv(int64_t a, int64_t b)
{
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

Date FromTotalSeconds(int64_t total, int error)
{
    // A total of -1 gives day -1 and second 86399, which is 12/29/1899 23:59:59. The day is tested
    // while still 64 bits wide, before the cast could wrap it.
    const int64_t day = FloorDiv(total, kSecondsPerDay);
    if (!DayInRange(day))
        Raise(error);
    return Date::FromDayAndSeconds(static_cast<int32_t>(day),
                                   static_cast<int32_t>(total - day * kSecondsPerDay));
}

int WindowedYear(int year)
{
    if (year >= 0 && year <= 29)
        return year + 2000;
    if (year >= 30 && year <= 99)
        return year + 1900;
    return year;
}

// The first of the month `months` months after January of year 0; none when its year
// lies outside the runtime's range.
std::optional<QDate> FirstOfMonth(int64_t months)
{
    const int64_t year = FloorDiv(months, 12);
    if (year < 100 || year > 9999)
        return std::nullopt;
    return QDate(static_cast<int>(year), static_cast<int>(months - year * 12) + 1, 1);
}

Date AddMonths(const Date& date, int64_t months)
{
    const QDate d = date.ToQDate();
    // 1/31/2024 plus one month is 24289, the first of February 2024; the smaller of 31 and 29,
    // less one, is then added to reach 2/29.
    const std::optional<QDate> first = FirstOfMonth(int64_t{d.year()} * 12 + (d.month() - 1) + months);
    if (!first)
        Raise(5);
    const QDate target = first->addDays(std::min(d.day(), first->daysInMonth()) - 1);
    return Date::FromDayAndSeconds(DayOf(target), date.SecondsOfDay());
}

int64_t SundayOnOrBefore(const Date& date) { return date.DayNumber() - (Weekday(date) - 1); }

}  // namespace

Date Date::FromDayAndSeconds(int32_t day, int32_t seconds)
{
    if (!DayInRange(day) || seconds < 0 || seconds >= kSecondsPerDay)
        Raise(5);
    return Date(day, seconds);
}

Date Date::FromSerial(double serial)
{
    // The limits lie a whole day outside the range because a fraction counts away from zero:
    // -657434.75 is still the first day, at 18:00. The test also stops NaN and values too large
    // for the cast below.
    if (!std::isfinite(serial) || serial <= kFirstDay - 1.0 || serial >= kLastDay + 1.0)
        Raise(6);
    const double whole = std::trunc(serial);
    int64_t day = static_cast<int64_t>(whole);
    int64_t seconds = std::llround(std::fabs(serial - whole) * kSecondsPerDay);
    if (seconds >= kSecondsPerDay) {
        // Rounded up to midnight: the next calendar day, before or after the zero date alike.
        seconds -= kSecondsPerDay;
        ++day;
    }
    // Tested again because rounding can carry the last day over: 2958465.999999 becomes day
    // 2958466.
    if (!DayInRange(day))
        Raise(6);
    return Date(static_cast<int32_t>(day), static_cast<int32_t>(seconds));
}

Date Date::FromQDateTime(const QDateTime& value)
{
    if (!value.isValid())
        return Date();
    return FromQDate(value.date(), value.time());
}

Date Date::FromQDate(QDate date, QTime time)
{
    if (!date.isValid() || !time.isValid())
        Raise(5);
    const QTime whole(time.hour(), time.minute(), time.second());
    return FromDayAndSeconds(DayOf(date), whole.msecsSinceStartOfDay() / 1000);
}

double Date::Serial() const
{
    const double fraction = static_cast<double>(seconds_) / kSecondsPerDay;
    // Before the zero date the fraction is subtracted, so that FromSerial reads the same day and
    // time back: day -2 at 18:00 is -2.75, not -1.25.
    return day_ >= 0 ? day_ + fraction : day_ - fraction;
}

QDate Date::ToQDate() const { return QDate::fromJulianDay(kJulianOfZeroDate + day_); }

QTime Date::ToQTime() const { return QTime::fromMSecsSinceStartOfDay(seconds_ * 1000); }

QDateTime Date::ToQDateTime() const { return QDateTime(ToQDate(), ToQTime()); }

// Each of the three reads the clock anew, so a day and a time that must belong together have to
// come from one Now().
Date Now() { return Date::FromQDateTime(WallNow()); }
Date Today() { return Now().DatePart(); }
Date Time() { return Now().TimePart(); }

Date DateSerial(int year, int month, int day)
{
    const std::optional<QDate> first = FirstOfMonth(int64_t{WindowedYear(year)} * 12 + (int64_t{month} - 1));
    if (!first)
        Raise(5);
    // DateSerial(2024, 3, 0) starts at 3/1/2024 and goes back one day to 2/29/2024.
    const int64_t result = DayOf(*first) + (int64_t{day} - 1);
    if (!DayInRange(result))
        Raise(5);
    return Date::FromDayAndSeconds(static_cast<int32_t>(result));
}

Date DateAdd(const QString& interval, int64_t number, const Date& date)
{
    const QString name = interval.toLower();
    // Far beyond any date span; keeps the products below from overflowing.
    if (number > 1'000'000'000'000LL || number < -1'000'000'000'000LL)
        Raise(5);
    if (name == QLatin1String("yyyy"))
        return AddMonths(date, number * 12);
    if (name == QLatin1String("q"))
        return AddMonths(date, number * 3);
    if (name == QLatin1String("m"))
        return AddMonths(date, number);
    int64_t seconds = 0;
    // Here "w" moves by single days, whereas DateDiff counts whole weeks for the same name.
    if (name == QLatin1String("y") || name == QLatin1String("d") || name == QLatin1String("w"))
        seconds = number * kSecondsPerDay;
    else if (name == QLatin1String("ww"))
        seconds = number * 7 * kSecondsPerDay;
    else if (name == QLatin1String("h"))
        seconds = number * 3600;
    else if (name == QLatin1String("n"))
        seconds = number * 60;
    else if (name == QLatin1String("s"))
        seconds = number;
    else
        Raise(5);
    return FromTotalSeconds(TotalSeconds(date) + seconds, 5);
}

int64_t DateDiff(const QString& interval, const Date& date1, const Date& date2)
{
    const QString name = interval.toLower();
    const QDate a = date1.ToQDate();
    const QDate b = date2.ToQDate();
    if (name == QLatin1String("yyyy"))
        return b.year() - a.year();
    if (name == QLatin1String("q"))
        return (int64_t{b.year()} * 4 + (b.month() - 1) / 3) - (int64_t{a.year()} * 4 + (a.month() - 1) / 3);
    if (name == QLatin1String("m"))
        return (int64_t{b.year()} * 12 + b.month()) - (int64_t{a.year()} * 12 + a.month());
    const int64_t days = int64_t{date2.DayNumber()} - date1.DayNumber();
    if (name == QLatin1String("y") || name == QLatin1String("d"))
        return days;
    // Truncates toward zero, so 13 days are one week and -13 days are -1.
    if (name == QLatin1String("w"))
        return days / 7;
    if (name == QLatin1String("ww"))
        return (SundayOnOrBefore(date2) - SundayOnOrBefore(date1)) / 7;
    const int64_t s1 = TotalSeconds(date1);
    const int64_t s2 = TotalSeconds(date2);
    // Compares full clock hours, so 10:59 to 11:00 is one; rounding down keeps this right for the
    // negative totals before the zero date.
    if (name == QLatin1String("h"))
        return FloorDiv(s2, 3600) - FloorDiv(s1, 3600);
    if (name == QLatin1String("n"))
        return FloorDiv(s2, 60) - FloorDiv(s1, 60);
    if (name == QLatin1String("s"))
        return s2 - s1;
    Raise(5);
}

int Weekday(const Date& date) { return date.ToQDate().dayOfWeek() % 7 + 1; }

int Year(const Date& date) { return date.ToQDate().year(); }
int Month(const Date& date) { return date.ToQDate().month(); }
int Day(const Date& date) { return date.ToQDate().day(); }
int Hour(const Date& date) { return date.SecondsOfDay() / 3600; }
int Minute(const Date& date) { return date.SecondsOfDay() / 60 % 60; }
int Second(const Date& date) { return date.SecondsOfDay() % 60; }

std::optional<Date> ParseDate(const QString& text)
{
    // The \2 demands the same separator twice, so 1/2-2024 is refused. The time must either follow
    // a digit and a blank or start the text. Both halves are optional, so an empty text would
    // match; it is turned away beforehand.
    static const QRegularExpression pattern(QStringLiteral(
        "^(?:(\\d{1,4})([/-])(\\d{1,2})\\2(\\d{1,4}))?"
        "(?:(?:(?<=\\d)\\s+|^)(\\d{1,2}):(\\d{2})(?::(\\d{2}))?\\s*([AaPp][Mm]?)?)?$"));
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QRegularExpressionMatch m = pattern.match(trimmed);
    if (!m.hasMatch())
        return std::nullopt;

    int32_t day = 0;
    if (m.hasCaptured(1)) {
        const QString first = m.captured(1);
        int year = 0, month = 0, dayOfMonth = 0;
        // Three digits are enough to make the first number the year. The last is then the day, and
        // since the pattern lets it have four digits its length is tested here.
        if (first.size() >= 3) {
            year = first.toInt();
            month = m.captured(3).toInt();
            dayOfMonth = m.captured(4).toInt();
            if (m.captured(4).size() > 2)
                return std::nullopt;
        } else {
            month = first.toInt();
            dayOfMonth = m.captured(3).toInt();
            const QString y = m.captured(4);
            year = y.size() <= 2 ? WindowedYear(y.toInt()) : y.toInt();
        }
        if (year < 100 || year > 9999 || !QDate::isValid(year, month, dayOfMonth))
            return std::nullopt;
        day = DayOf(QDate(year, month, dayOfMonth));
    }

    int32_t seconds = 0;
    if (m.hasCaptured(5)) {
        int hour = m.captured(5).toInt();
        const int minute = m.captured(6).toInt();
        const int second = m.hasCaptured(7) ? m.captured(7).toInt() : 0;
        const QString half = m.captured(8).toUpper();
        if (!half.isEmpty()) {
            if (hour > 12)
                return std::nullopt;
            // 12 becomes 0 before the half day is added: 12 AM is hour 0, 12 PM hour 12 and 3 PM
            // hour 15.
            hour = hour % 12 + (half.startsWith(QLatin1Char('P')) ? 12 : 0);
        }
        if (hour > 23 || minute > 59 || second > 59)
            return std::nullopt;
        seconds = hour * 3600 + minute * 60 + second;
    }
    // Cannot raise: the year test and the limits on hour, minute and second keep both values in
    // range, and a text without a date leaves day 0.
    return Date::FromDayAndSeconds(day, seconds);
}

bool IsDate(const QString& text) { return ParseDate(text).has_value(); }

Date CDate(const QString& text)
{
    const std::optional<Date> date = ParseDate(text);
    if (!date)
        Raise(13);
    return *date;
}

}  // namespace rt
