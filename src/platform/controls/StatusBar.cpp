/*
 * Keeps a row of panels drawn, sized and up to date. A panel setter that affects the look or size
 * ends in PanelChanged, where Fit measures a contents panel, its view is repainted and Relayout
 * places every view from left to right. Widths are held in twips and become pixels only for
 * measuring and placing. While a date or time panel exists, a timer calls Refresh, which goes
 * through Fit and Relayout itself, so that several changed clocks cost one layout.
 */
#include "platform/controls/StatusBar.h"

#include "platform/controls/Form.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/RuntimeError.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

namespace controls {

namespace {

constexpr int kFramePx = 2;        // the bevel on each side
constexpr int kTextMarginPx = 5;   // between the bevel and the text
constexpr int kPictureGapPx = 3;   // between a picture and the text after it
constexpr int kPanelGapPx = 2;     // between two panels

// One panel as drawn: its bevel, then its picture and its text.
class PanelView : public QFrame {
public:
    PanelView(QWidget* parent, const StatusPanel& panel) : QFrame(parent), panel_(panel) {}

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The bevel goes first, so that the picture and text are painted over it.
        QFrame::paintEvent(event);
        QPainter painter(this);
        // A picture sits right inside the bevel; the text keeps a margin.
        QRect area = contentsRect().adjusted(kTextMarginPx, 0, -kTextMarginPx, 0);
        const QPixmap& picture = panel_.Picture();
        if (!picture.isNull()) {
            const QRect inside = contentsRect();
            // Layout pixels, not stored ones: a picture 32 pixels wide with a device pixel ratio
            // of 2 takes 16 here. Fit measures it the same way.
            const QSize size = picture.deviceIndependentSize().toSize();
            const int top = inside.top() + (inside.height() - size.height()) / 2;
            painter.drawPixmap(QRect(QPoint(inside.left(), top), size), picture);
            // With a picture the text starts right after it, and the left text margin no longer
            // counts.
            area.setLeft(inside.left() + size.width() + kPictureGapPx);
        }
        Qt::Alignment align = Qt::AlignVCenter;
        switch (panel_.Alignment()) {
        case PanelAlignment::Left: align |= Qt::AlignLeft; break;
        case PanelAlignment::Centre: align |= Qt::AlignHCenter; break;
        case PanelAlignment::Right: align |= Qt::AlignRight; break;
        }
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        painter.drawText(area, static_cast<int>(align) | Qt::TextSingleLine, panel_.DisplayedText());
    }

private:
    // A reference, so each paint reads the panel's present values. It stays valid when panels_
    // grows, because the vector moves only the owning pointers and not the panels.
    const StatusPanel& panel_;
};

void ApplyBevel(QFrame* view, PanelBevel bevel)
{
    switch (bevel) {
    case PanelBevel::None: view->setFrameStyle(QFrame::NoFrame); break;
    case PanelBevel::Inset: view->setFrameStyle(QFrame::Panel | QFrame::Sunken); break;
    case PanelBevel::Raised: view->setFrameStyle(QFrame::Panel | QFrame::Raised); break;
    }
    view->setLineWidth(1);
    view->setContentsMargins(kFramePx - 1, 0, kFramePx - 1, 0);
}

// Gives an empty string for a text panel, so setting a panel back to Text also clears its stored
// clock text.
QString ClockText(PanelStyle style)
{
    const rt::Date now = rt::Now();
    if (style == PanelStyle::Date)
        return rt::Format(now, QStringLiteral("Short Date"));
    if (style == PanelStyle::Time)
        return rt::Format(now, QStringLiteral("h:mm AM/PM"));
    return {};
}

}  // namespace

// ---- StatusPanel ----

void StatusPanel::Changed() { bar_->PanelChanged(*this); }

void StatusPanel::SetStyle(PanelStyle style)
{
    style_ = style;
    // Set before Changed, so that Fit measures the new text and the panel does not wait for the
    // next tick to show it.
    clockText_ = ClockText(style);
    Changed();
    bar_->UpdateTimer();
}

void StatusPanel::SetAlignment(PanelAlignment alignment)
{
    alignment_ = alignment;
    Changed();
}

void StatusPanel::SetAutoSize(PanelAutoSize autoSize)
{
    autoSize_ = autoSize;
    Changed();
}

void StatusPanel::SetBevel(PanelBevel bevel)
{
    bevel_ = bevel;
    ApplyBevel(view_, bevel);
    Changed();
}

int StatusPanel::MinWidth() const { return bar_->FromTwips(minWidthTwips_); }

// The minimum acts on contents panels (in Fit) and springs (in Relayout); a panel with no auto
// size keeps its width even below it.
void StatusPanel::SetMinWidth(int width)
{
    if (width < 0)
        rt::Raise(380, QStringLiteral("StatusBar"));
    minWidthTwips_ = bar_->ToTwips(width);
    Changed();
}

int StatusPanel::Width() const
{
    // A hidden bar gets no resize events, so a spring's share is worked out when asked.
    if (autoSize_ == PanelAutoSize::Spring)
        bar_->Relayout();
    return bar_->FromTwips(widthTwips_);
}

// The given width lasts only with no auto size: Changed makes Fit replace it for a contents panel
// and Relayout for a spring.
void StatusPanel::SetWidth(int width)
{
    if (width < 0)
        rt::Raise(380, QStringLiteral("StatusBar"));
    widthTwips_ = bar_->ToTwips(width);
    Changed();
}

// On a date or time panel the text is kept but not shown until the style is Text again.
void StatusPanel::SetText(const QString& text)
{
    text_ = text;
    Changed();
}

void StatusPanel::SetToolTipText(const QString& text)
{
    toolTip_ = text;
    view_->setToolTip(text);
}

void StatusPanel::SetPicture(const QPixmap& picture)
{
    picture_ = picture;
    Changed();
}

QString StatusPanel::DisplayedText() const { return style_ == PanelStyle::Text ? text_ : clockText_; }

// ---- StatusBar ----

StatusBar::StatusBar(QWidget* parent) : QWidget(parent)
{
    // Only the interval is set here; UpdateTimer starts the clock once a panel needs it.
    clock_.setInterval(1000);
    connect(&clock_, &QTimer::timeout, this, &StatusBar::Refresh);
    const QFontMetrics metrics(font());
    setMinimumHeight(metrics.height() + 2 * kFramePx);
    AddPanel();
}

StatusBar::StatusBar(const QString& name, QWidget* parent) : StatusBar(parent) { setObjectName(name); }

StatusBar::~StatusBar() = default;

// Stored widths stay in twips, so a change of scale mode alters only the numbers passed in and
// out, not the layout.
int StatusBar::ToTwips(int units) const { return scaleMode_ == controls::ScaleMode::Pixels ? PixelsToTwips(units) : units; }

int StatusBar::FromTwips(int twips) const
{
    return scaleMode_ == controls::ScaleMode::Pixels ? TwipsToPixels(twips) : twips;
}

StatusPanel& StatusBar::Panel(int index)
{
    if (index < 1 || index > PanelCount())
        throw rt::RuntimeError(kPanelIndexError, QStringLiteral("StatusBar"), QStringLiteral("Index out of bounds"));
    return *panels_[static_cast<size_t>(index - 1)];
}

// The cast shares the range check with the other overload; nothing is written through it.
const StatusPanel& StatusBar::Panel(int index) const { return const_cast<StatusBar*>(this)->Panel(index); }

StatusPanel& StatusBar::AddPanel()
{
    // The constructor is private: StatusBar reaches it as a friend, std::make_unique could not.
    auto panel = std::unique_ptr<StatusPanel>(new StatusPanel(this));
    panel->view_ = new PanelView(this, *panel);
    ApplyBevel(panel->view_, panel->bevel_);
    // A child added to a parent that is already visible stays hidden until it is shown.
    panel->view_->show();
    panels_.push_back(std::move(panel));
    Renumber();
    StatusPanel& added = *panels_.back();
    Fit(added);
    Relayout();
    return added;
}

void StatusBar::RemovePanel(int index)
{
    // Checks the index before anything is deleted, so a bad number leaves the bar as it was.
    StatusPanel& panel = Panel(index);
    // The view refers to the panel, so it goes first. The erase then destroys the panel, and
    // references to it held by callers end there.
    delete panel.view_;
    panels_.erase(panels_.begin() + (index - 1));
    Renumber();
    Relayout();
    // Stops the clock if the last date or time panel has gone.
    UpdateTimer();
}

int StatusBar::BarHeight() const { return FromTwips(PixelsToTwips(height())); }

void StatusBar::SetBarHeight(int height)
{
    if (height < 0)
        rt::Raise(380, QStringLiteral("StatusBar"));
    const int px = TwipsToPixels(ToTwips(height));
    setMinimumHeight(0);
    setFixedHeight(px);
    resize(width(), px);
}

void StatusBar::Refresh()
{
    bool changed = false;
    for (auto& panel : panels_) {
        if (panel->style_ == PanelStyle::Text)
            continue;
        const QString now = ClockText(panel->style_);
        // The time is shown in minutes, so most ticks find the same text and neither repaint nor
        // lay out.
        if (now != panel->clockText_) {
            panel->clockText_ = now;
            Fit(*panel);
            panel->view_->update();
            changed = true;
        }
    }
    if (changed)
        Relayout();
}

void StatusBar::PanelChanged(StatusPanel& panel)
{
    Fit(panel);
    panel.view_->update();
    Relayout();
}

// The index is the position counted from 1, so after panel 2 of 3 is removed the old panel 3
// becomes 2.
void StatusBar::Renumber()
{
    int n = 0;
    for (auto& panel : panels_)
        panel->index_ = ++n;
}

// A contents panel takes the width of what it shows, never less than its minimum.
void StatusBar::Fit(StatusPanel& panel)
{
    if (panel.autoSize_ != PanelAutoSize::Contents)
        return;
    const QFontMetrics metrics(font());
    // With text 40 pixels wide and a picture of 16, the width is 4 + 10 + 40 + 16 + 3 = 73 pixels,
    // then raised to the minimum if that is larger.
    int px = 2 * kFramePx + 2 * kTextMarginPx;
    const QString shown = panel.DisplayedText();
    if (!shown.isEmpty())
        px += metrics.horizontalAdvance(shown);
    if (!panel.picture_.isNull()) {
        px += panel.picture_.deviceIndependentSize().toSize().width();
        if (!shown.isEmpty())
            px += kPictureGapPx;
    }
    panel.widthTwips_ = std::max(PixelsToTwips(px), panel.minWidthTwips_);
}

void StatusBar::Relayout()
{
    if (panels_.empty())
        return;
    const int available = width();
    int fixed = 0;
    int springs = 0;
    for (auto& panel : panels_) {
        if (panel->autoSize_ == PanelAutoSize::Spring)
            ++springs;
        else
            fixed += TwipsToPixels(panel->widthTwips_);
    }
    fixed += kPanelGapPx * (PanelCount() - 1);
    // Springs split what the other panels and the gaps leave. In a bar 400 wide with one panel of
    // 100 and two springs, fixed is 100 + 2 * 2 = 104 and each spring gets 296 / 2 = 148. If
    // nothing is left the share is 0 and springs fall back to their minimum, so the row can run
    // past the right edge.
    const int share = springs ? std::max(0, available - fixed) / springs : 0;
    int x = 0;
    for (auto& panel : panels_) {
        int px;
        if (panel->autoSize_ == PanelAutoSize::Spring) {
            px = std::max(share, TwipsToPixels(panel->minWidthTwips_));
            // Written back so that Width reports what the spring was given.
            panel->widthTwips_ = PixelsToTwips(px);
        } else {
            px = TwipsToPixels(panel->widthTwips_);
        }
        panel->view_->setGeometry(x, 0, px, height());
        x += px + kPanelGapPx;
    }
}

void StatusBar::UpdateTimer()
{
    const bool clocks = std::any_of(panels_.begin(), panels_.end(),
                                    [](const auto& p) { return p->style_ != PanelStyle::Text; });
    // Starting a running timer would begin its interval again and put off the next tick.
    if (clocks && !clock_.isActive())
        clock_.start();
    else if (!clocks)
        clock_.stop();
}

void StatusBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Relayout();
}

void StatusBar::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Text widths depend on the font, so contents panels are measured again before a single
    // layout.
    if (event->type() == QEvent::FontChange) {
        for (auto& panel : panels_)
            Fit(*panel);
        Relayout();
    }
}

}  // namespace controls
