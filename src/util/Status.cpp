#include "util/Status.h"

#include "util/UtilState.h"

namespace util {

namespace {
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
}  // namespace

void SetStatusDisplay(StatusDisplay display) { Display() = std::move(display); }
void SetStatusCaption(const QString& caption) { Caption() = caption; }

bool StatusWanted(int16_t level)
{
    return level <= Util().intStatusDisplayLevel || level <= Util().intStatusLogLevel;
}

void Add_status(int16_t level, const QString& message)
{
    if (Util().gbooClosing || !StatusWanted(level))
        return;
    if (level <= Util().intStatusDisplayLevel && Display())
        Display()(message);
}

}  // namespace util
