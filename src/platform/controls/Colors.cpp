/*
 * Converts between packed colour numbers and QColor by masking and shifting one byte per channel.
 */
#include "platform/controls/Colors.h"

#include <QPalette>
#include <QToolTip>

namespace controls {

QColor ColorFromNumber(uint32_t number)
{
    // Must precede the range test, which would make this number an invalid colour.
    if (number == kSysColorInfoBackground)
        return QToolTip::palette().color(QPalette::Inactive, QPalette::ToolTipBase);
    if (number > 0xFFFFFFu)
        return {};
    return QColor(static_cast<int>(number & 0xFFu), static_cast<int>((number >> 8) & 0xFFu),
                  static_cast<int>((number >> 16) & 0xFFu));
}

uint32_t NumberFromColor(const QColor& color)
{
    // Black also gives 0, so the result can't tell the two apart.
    if (!color.isValid())
        return 0;
    const QColor rgb = color.toRgb();
    return static_cast<uint32_t>(rgb.red()) | (static_cast<uint32_t>(rgb.green()) << 8) |
           (static_cast<uint32_t>(rgb.blue()) << 16);
}

}  // namespace controls
