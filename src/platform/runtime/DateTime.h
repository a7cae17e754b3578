#pragma once
// Dates and times of day as the old runtime kept them: a calendar day and a time of
// day to the whole second, with the runtime's numeric form (days since 12/30/1899,
// the time as a fraction of a day) for code that computes with it. The zero date,
// 12/30/1899 00:00:00, is what a date that was never set or could not be read holds.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <compare>
#include <cstdint>
#include <optional>

namespace rt {

class Date {
public:
    // Days of the first and last dates the runtime accepts: 1/1/100 and 12/31/9999.
    static constexpr int32_t kFirstDay = -657434;
    static constexpr int32_t kLastDay = 2958465;

    constexpr Date() = default;

    // Day number (days since 12/30/1899) and seconds since midnight; error 5 when the
    // day is out of range or the seconds are not within one day.
    static Date FromDayAndSeconds(int32_t day, int32_t seconds = 0);
    // The runtime's numeric date. Its whole part counts days and its fraction, taken
    // without sign, is the time of day, so -1.25 is 12/29/1899 06:00. Rounded to the
    // nearest second. Error 6 when out of range.
    static Date FromSerial(double serial);
    // Local wall-clock fields, milliseconds dropped. An invalid value gives the zero date.
    static Date FromQDateTime(const QDateTime& value);
    static Date FromQDate(QDate date, QTime time = QTime(0, 0));

    double Serial() const;
    QDate ToQDate() const;
    QTime ToQTime() const;
    QDateTime ToQDateTime() const;

    int32_t DayNumber() const { return day_; }
    int32_t SecondsOfDay() const { return seconds_; }
    Date DatePart() const { return Date(day_, 0); }
    Date TimePart() const { return Date(0, seconds_); }

    // Chronological order.
    auto operator<=>(const Date&) const = default;

private:
    constexpr Date(int32_t day, int32_t seconds) : day_(day), seconds_(seconds) {}

    int32_t day_ = 0;
    int32_t seconds_ = 0;
};

// The wall clock (rt::WallNow) to the whole second; Today() is its date at midnight,
// Time() its time of day on the zero date.
Date Now();
Date Today();
Date Time();

// Builds a date the way the runtime did: a year from 0 to 29 means 2000 to 2029 and one
// from 30 to 99 means 1930 to 1999; months beyond 1 to 12 move into the neighbouring years
// (month 13 is January of the next year, month 0 December of the year before), and the day
// counts from the first of that month, so day 0 is the last day of the month before.
// Error 5 when the result lies outside 100 to 9999.
Date DateSerial(int year, int month, int day);

// Interval names of DateAdd and DateDiff, in any case: "yyyy" years, "q" quarters,
// "m" months, "y", "d" and "w" days, "ww" weeks, "h" hours, "n" minutes, "s" seconds.
// Adding years, quarters or months keeps the day unless the month is shorter, then it is
// the month's last day (1/31 + 1 month = 2/28 or 2/29). Error 5 for another name or a
// result out of range.
Date DateAdd(const QString& interval, int64_t number, const Date& date);

// How many interval boundaries lie between the two, negative when date2 is earlier:
// years, quarters and months by calendar (12/31 to 1/1 is one year), days by calendar day
// whatever the times, "w" whole weeks of seven days, "ww" Sundays passed, hours and
// minutes by the clock's full hours and minutes, seconds exactly.
int64_t DateDiff(const QString& interval, const Date& date1, const Date& date2);

// Day of the week, Sunday = 1 to Saturday = 7.
int Weekday(const Date& date);

int Year(const Date& date);
int Month(const Date& date);
int Day(const Date& date);
int Hour(const Date& date);
int Minute(const Date& date);
int Second(const Date& date);

// Reading a text as a date, with the fixed US-style rules of this program: month/day/year
// with "/" or "-" (year/month/day when the first number has four digits), a year of one or
// two digits read as by DateSerial; and/or a time h:mm or h:mm:ss, on the 24-hour clock or
// followed (with or without a blank) by AM, PM, A or P, where hour 0 and 12 both mean the
// twelve o'clock. A time alone lies on the zero date. Blanks around the text are ignored.
std::optional<Date> ParseDate(const QString& text);
bool IsDate(const QString& text);
// As ParseDate; error 13 when the text is no date.
Date CDate(const QString& text);

}  // namespace rt
