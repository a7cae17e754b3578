#include "util/Status.h"

#include "platform/runtime/Clock.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/Strings.h"
#include "util/DiagnosticLog.h"
#include "util/UtilState.h"

#include <limits>

namespace util {

namespace {

constexpr qsizetype kMaxMessage = 200;

StatusDisplay& Display()
{
    static StatusDisplay display;
    return display;
}
QString& Caption()
{
    static QString caption;
    return caption;
}

// At most 200 characters, no trailing blanks, and "^" for every character outside
// 32..126 in the code page (or not in it at all), so a line stays one line.
QString Cleaned(const QString& message)
{
    QString text = rt::RTrim(rt::Left(message, kMaxMessage));
    for (QChar& c : text) {
        const int code = rt::UnicodeToCp1252(c.unicode());
        if (code < 32 || code > 126)
            c = QLatin1Char('^');
    }
    return text;
}

}  // namespace

void SetStatusDisplay(StatusDisplay display) { Display() = std::move(display); }
void SetStatusCaption(const QString& caption) { Caption() = caption; }

bool StatusWanted(int16_t level)
{
    return level <= Util().intStatusDisplayLevel || level <= Util().intStatusLogLevel;
}

void Add_status(int16_t level, const QString& message)
{
    UtilState& s = Util();
    if (s.gbooClosing)
        return;

    if (s.lngStatusCount < std::numeric_limits<int32_t>::max())
        ++s.lngStatusCount;
    const QDateTime now = rt::WallNow();
    s.lngStatusTimeStamp = now.time().msecsSinceStartOfDay();

    const bool shown = level <= s.intStatusDisplayLevel;
    const bool logged = level <= s.intStatusLogLevel;
    if (!shown && !logged)
        return;

    const QString text = Cleaned(message);
    // Count, time of day, then only the last two digits of the seconds and the hundredths.
    const QString head = rt::Format(s.lngStatusCount, QStringLiteral("0000")) + QLatin1Char(' ')
        + rt::Format(rt::Date::FromQDateTime(now).TimePart(), QStringLiteral("Long Time")) + QLatin1Char(' ')
        + rt::Right(rt::Format(s.lngStatusTimeStamp / 1000.0, QStringLiteral("00.00")), 5) + QStringLiteral("    ");

    if (shown && Display())
        Display()(head + text);
    if (logged)
        WriteToLogFile(head + Caption() + QLatin1Char('>') + text);
}

}  // namespace util
