#pragma once
// The desktop's style with the changes the windows rely on: a command button whose caption
// is wider than the button wraps it at words onto more lines, as the buttons always did;
// column headers keep the narrow margins the grids' fixed widths were measured with; and a
// frame draws its top line through the middle of its caption, its room starting just below
// that line, where the controls placed in it were put.

#include <QProxyStyle>

namespace controls {

class CaptionStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                      const QString& text, QPalette::ColorRole textRole = QPalette::NoRole) const override;

private:
    mutable bool wrapping_ = false;
};

}  // namespace controls
