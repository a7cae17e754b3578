/*
 * Wraps Qt's progress bar with a fixed lower end of 0, a fill colour held in the palette's
 * highlight, and a click signal built from press and release.
 */
#include "platform/controls/ZRVProgressMeter.h"

#include "platform/controls/Colors.h"
#include "platform/runtime/RuntimeError.h"

#include <QMouseEvent>
#include <algorithm>

namespace controls {

ZRVProgressMeter::ZRVProgressMeter(QWidget* parent) : QProgressBar(parent)
{
    setRange(0, 100);
    QProgressBar::setValue(0);
    setTextVisible(false);
    floodColor_ = NumberFromColor(palette().color(QPalette::Highlight));
}

void ZRVProgressMeter::SetValue(int value) { QProgressBar::setValue(std::clamp(value, 0, maximum())); }

void ZRVProgressMeter::SetMax(int max)
{
    if (max < 1)
        rt::Raise(380, TypeName());
    // Read before setRange, because Qt resets a value that falls outside the new range. With value
    // 80 and a new max of 50 the bar ends at 50.
    const int value = std::min(this->value(), max);
    setRange(0, max);
    QProgressBar::setValue(value);
}

void ZRVProgressMeter::SetFloodColor(uint32_t color)
{
    const QColor flood = ColorFromNumber(color);
    if (!flood.isValid())
        rt::Raise(380, TypeName());
    floodColor_ = color;
    QPalette p = palette();
    p.setColor(QPalette::Highlight, flood);
    setPalette(p);
}

void ZRVProgressMeter::SetCaption(const QString& caption)
{
    caption_ = caption;
    setTextVisible(!caption.isEmpty());
    update();
}

void ZRVProgressMeter::mousePressEvent(QMouseEvent* event)
{
    pressed_ = event->button() == Qt::LeftButton;
    QProgressBar::mousePressEvent(event);
}

void ZRVProgressMeter::mouseReleaseEvent(QMouseEvent* event)
{
    // A click needs the left button pressed on the meter and released inside it; dragging off
    // before the release cancels it.
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    QProgressBar::mouseReleaseEvent(event);
    if (click)
        emit Click();
}

}  // namespace controls
