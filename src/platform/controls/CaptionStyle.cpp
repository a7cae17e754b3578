/*
 * Paints plain group boxes from its own geometry and hands other complex controls to the base
 * style. The painting code asks subControlRect for the caption and frame rectangles, so the drawn
 * line and the reported contents area rest on the same font height and line widths. Wrapping of
 * button captions works through a flag that drawControl sets and drawItemText reads during the
 * nested call.
 */
#include "platform/controls/CaptionStyle.h"

#include <QPainter>
#include <QRegion>
#include <QStyleOptionGroupBox>
#include <qdrawutil.h>
#include <algorithm>

namespace controls {

namespace {

// A frame without a check box in its caption: the only kind the windows have.
const QStyleOptionGroupBox* PlainFrame(QStyle::ComplexControl control, const QStyleOptionComplex* option)
{
    if (control != QStyle::CC_GroupBox)
        return nullptr;
    // The cast gives null for a missing option or one of another type, and both callers then fall
    // back to the base style.
    const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    return box && !(box->subControls & QStyle::SC_GroupBoxCheckBox) ? box : nullptr;
}

}  // namespace

void CaptionStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                      const QWidget* widget) const
{
    const QStyleOptionGroupBox* box = PlainFrame(control, option);
    if (!box) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const QRect label = subControlRect(control, option, SC_GroupBoxLabel, widget);
    if (box->subControls & SC_GroupBoxFrame) {
        painter->save();
        // An etched line that stops short of the caption on either side.
        QRegion region(box->rect);
        if (!box->text.isEmpty())
            region -= label.adjusted(-2, 0, 2, 0);
        // The frame is still drawn as one whole rectangle; the clip alone makes the gap, 2 pixels
        // wider than the caption on each side. The restore below must come before the caption is
        // drawn, or this clip would cut the text away.
        painter->setClipRegion(region);
        qDrawShadeRect(painter, subControlRect(control, option, SC_GroupBoxFrame, widget), box->palette, true,
                       std::max(1, box->lineWidth), box->midLineWidth);
        painter->restore();
    }
    if ((box->subControls & SC_GroupBoxLabel) && !box->text.isEmpty())
        proxy()->drawItemText(painter, label, Qt::TextShowMnemonic | Qt::AlignLeft | Qt::AlignVCenter, box->palette,
                              box->state & State_Enabled, box->text, QPalette::WindowText);
}

QRect CaptionStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                                   const QWidget* widget) const
{
    const QStyleOptionGroupBox* box = PlainFrame(control, option);
    if (!box)
        return QProxyStyle::subControlRect(control, option, sub, widget);
    const QRect all = box->rect;
    const int height = box->fontMetrics.height();
    // A font height of 13 puts the frame's top 13 / 2 = 6 pixels down; without a caption it stays
    // at the box's top edge.
    const int line = box->text.isEmpty() ? 0 : height / 2;
    const int width = 2 * std::max(1, box->lineWidth) + std::max(0, box->midLineWidth);  // etched: dark and light
    switch (sub) {
    case SC_GroupBoxLabel: {
        if (box->text.isEmpty())
            return {};
        const int indent = box->fontMetrics.averageCharWidth();
        const int textWidth = box->fontMetrics.size(Qt::TextShowMnemonic, box->text).width();
        // The width is capped so that a long caption ends at the box's right edge.
        return {all.left() + indent, all.top(), std::min(textWidth, all.width() - indent), height};
    }
    case SC_GroupBoxFrame:
        return all.adjusted(0, line, 0, 0);
    case SC_GroupBoxContents:
        // With a font height of 13, line width 1 and no middle line, width is 2, so the contents
        // start 2 pixels in and 6 + 2 = 8 down.
        return all.adjusted(width, line + width, -width, -width);
    default:
        return QProxyStyle::subControlRect(control, option, sub, widget);
    }
}

void CaptionStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const
{
    // The label's text goes through drawItemText, which wraps it while this runs.
    const bool before = wrapping_;
    wrapping_ = element == CE_PushButtonLabel;
    QProxyStyle::drawControl(element, option, painter, widget);
    // Putting back the earlier value instead of false keeps the flag right for an outer call when
    // drawing nests.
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
