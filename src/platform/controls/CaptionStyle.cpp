#include "platform/controls/CaptionStyle.h"

namespace controls {

void CaptionStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const
{
    // The label's text goes through drawItemText, which wraps it while this runs.
    const bool before = wrapping_;
    wrapping_ = element == CE_PushButtonLabel;
    QProxyStyle::drawControl(element, option, painter, widget);
    wrapping_ = before;
}

int CaptionStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    if (metric == PM_HeaderMargin)
        return 1;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

void CaptionStyle::drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                                const QString& text, QPalette::ColorRole textRole) const
{
    QProxyStyle::drawItemText(painter, rect, wrapping_ ? flags | Qt::TextWordWrap : flags, palette, enabled, text,
                              textRole);
}

}  // namespace controls
