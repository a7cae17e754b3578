/*
 * Shows one widget for each action and wraps them into rows. Qt reports added, changed and removed
 * actions to actionEvent, which keeps items_ in step and then calls Changed. That places the
 * items, announces a new height and, where neither a layout nor a HeightChanged listener handles
 * it, lets TakeRoom enlarge the bar. Arrange serves both measuring and placing, so the height
 * asked for and the rows shown follow the same rules.
 */
#include "platform/controls/ToolBar.h"

#include "platform/controls/Form.h"

#include <QActionEvent>
#include <QMetaMethod>
#include <QPainter>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOption>
#include <QToolButton>
#include <algorithm>

namespace controls {

namespace {

// The thin upright line between groups of buttons, as the desktop draws it.
class Separator : public QWidget {
public:
    explicit Separator(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

    QSize sizeHint() const override
    {
        return QSize(style()->pixelMetric(QStyle::PM_ToolBarSeparatorExtent, nullptr, this), 16);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QStyleOption option;
        option.initFrom(this);
        // Tells the style that the bar runs horizontally, which makes the line upright.
        option.state |= QStyle::State_Horizontal;
        style()->drawPrimitive(QStyle::PE_IndicatorToolBarSeparator, &option, &painter, this);
    }
};

// A button of the bar: its click triggers its action, or is the bar's ButtonClick.
class BarButton : public QToolButton {
public:
    explicit BarButton(ToolBar* bar) : QToolButton(bar), bar_(bar) {}

protected:
    // Where a click reaches the button's action.
    void nextCheckState() override
    {
        // The base method triggers the default action. Passing it by keeps the action from
        // running, and a checkable one from toggling, when the bar reports the click instead.
        if (bar_->ButtonClickRaised() && defaultAction())
            emit bar_->ButtonClick(defaultAction());
        else
            QToolButton::nextCheckState();
    }

private:
    ToolBar* bar_;
};

// The size hint held within the widget's own limits: a hint 80 wide with a fixed width of 50 gives
// 50, and an invalid hint of -1 gives 0.
QSize ItemSize(const QWidget* w)
{
    return w->sizeHint().expandedTo(w->minimumSize()).boundedTo(w->maximumSize()).expandedTo(QSize(0, 0));
}

}  // namespace

ToolBar::ToolBar(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QAction* ToolBar::addWidget(QWidget* widget)
{
    auto* action = new QAction(this);
    // addAction sends ActionAdded before it returns, and actionEvent takes the widget from here.
    // It is cleared afterwards so that the next plain action gets a button of its own.
    pendingWidget_ = widget;
    addAction(action);
    pendingWidget_ = nullptr;
    return action;
}

QAction* ToolBar::addSeparator()
{
    auto* action = new QAction(this);
    // Must come before addAction, since actionEvent chooses between a line and a button at that
    // moment.
    action->setSeparator(true);
    addAction(action);
    return action;
}

QWidget* ToolBar::widgetForAction(QAction* action) const
{
    for (const Item& item : items_)
        if (item.action == action)
            return item.widget;
    return nullptr;
}

void ToolBar::setIconSize(const QSize& size)
{
    // Kept for buttons made later. Of those present only the bar's own change; a tool button added
    // through addWidget keeps its icon size.
    iconSize_ = size;
    for (const Item& item : items_)
        if (auto* button = qobject_cast<QToolButton*>(item.widget); button && item.own)
            button->setIconSize(size);
    Changed();
}

void ToolBar::setToolButtonStyle(Qt::ToolButtonStyle style)
{
    buttonStyle_ = style;
    for (const Item& item : items_)
        if (auto* button = qobject_cast<QToolButton*>(item.widget); button && item.own)
            button->setToolButtonStyle(style);
    Changed();
}

void ToolBar::actionEvent(QActionEvent* event)
{
    QAction* action = event->action();
    switch (event->type()) {
    case QEvent::ActionAdded: {
        Item item{action, pendingWidget_, false};
        if (!item.widget) {
            item.own = true;
            if (action->isSeparator()) {
                item.widget = new Separator(this);
            } else {
                auto* button = new BarButton(this);
                button->setAutoRaise(true);
                // A click leaves the keyboard focus where it was.
                button->setFocusPolicy(Qt::NoFocus);
                button->setIconSize(iconSize_);
                button->setToolButtonStyle(buttonStyle_);
                button->setDefaultAction(action);
                item.widget = button;
            }
        } else {
            item.widget->setParent(this);
        }
        // With no action to insert before, nothing matches and the item goes to the end.
        const auto before = std::find_if(items_.begin(), items_.end(),
                                          [&](const Item& i) { return i.action == event->before(); });
        items_.insert(before, item);
        // Needed after setParent too, because changing a widget's parent hides it.
        item.widget->setVisible(action->isVisible());
        break;
    }
    case QEvent::ActionChanged:
        if (QWidget* w = widgetForAction(action))
            w->setVisible(action->isVisible());
        break;
    case QEvent::ActionRemoved: {
        const auto found =
            std::find_if(items_.begin(), items_.end(), [&](const Item& i) { return i.action == action; });
        if (found == items_.end())
            break;
        // Deletion is put off because the action may be removed from within its own button's
        // click. A widget of the window's is only hidden and remains a child of the bar.
        if (found->own)
            found->widget->deleteLater();
        else
            found->widget->hide();
        items_.erase(found);
        break;
    }
    default:
        break;
    }
    Changed();
    QWidget::actionEvent(event);
}

void ToolBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Changed();
}

void ToolBar::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // TakeRoom does nothing while the bar is hidden, so room needed before then is taken now.
    Changed();
}

int ToolBar::Margin() const
{
    return style()->pixelMetric(QStyle::PM_ToolBarItemMargin, nullptr, this) +
           style()->pixelMetric(QStyle::PM_ToolBarFrameWidth, nullptr, this);
}

int ToolBar::Spacing() const { return style()->pixelMetric(QStyle::PM_ToolBarItemSpacing, nullptr, this); }

// For example, with margin 4, spacing 2 and three buttons of 30 by 24 at width 80, the right limit
// is 76. Two buttons end at 66, the third would end at 98 and starts a second row, and the height
// is 4 + 24 + 2 + 24 + 4 = 58.
int ToolBar::Arrange(int width, bool place) const
{
    const int margin = Margin();
    const int spacing = Spacing();
    const int right = std::max(width - margin, margin + 1);
    int top = margin;
    int x = margin;
    int rowHeight = 0;
    std::vector<std::pair<QWidget*, QSize>> row;
    auto endRow = [&] {
        if (place)
            for (const auto& [w, size] : row) {
                // An item of height 0, such as a separator, is stretched to its row; others are
                // centred in it. This waits for the end of the row, when its height is known.
                const int h = size.height() > 0 ? size.height() : rowHeight;
                w->setGeometry(w->x(), top + (rowHeight - h) / 2, size.width(), h);
            }
        top += rowHeight + spacing;
        row.clear();
        rowHeight = 0;
        x = margin;
    };
    for (const Item& item : items_) {
        if (!item.action->isVisible())
            continue;
        QSize size = ItemSize(item.widget);
        if (item.action->isSeparator())
            size.setHeight(0);  // as tall as the row it is in
        // An item wider than the bar still gets a row, as an empty row is never ended here.
        if (!row.empty() && x + size.width() > right)
            endRow();
        if (place)
            item.widget->move(x, item.widget->y());
        row.emplace_back(item.widget, size);
        rowHeight = std::max(rowHeight, size.height());
        x += size.width() + spacing;
    }
    if (row.empty())
        return 0;  // nothing shown
    endRow();
    // Takes off the spacing added after the last row and adds the bottom margin.
    return top - spacing + margin;
}

int ToolBar::HeightForWidth(int width) const { return Arrange(width, false); }

int ToolBar::PlacedHeight(int width, int designedTwips) const
{
    const int needed = HeightForWidth(width);
    return needed == 0 ? 0 : std::max(needed, TwipsToPixels(designedTwips));
}

QSize ToolBar::sizeHint() const
{
    int width = 2 * Margin();
    for (const Item& item : items_)
        if (item.action->isVisible())
            width += ItemSize(item.widget).width() + Spacing();
    return QSize(width, HeightForWidth(QWIDGETSIZE_MAX));
}

QSize ToolBar::minimumSizeHint() const { return QSize(0, 0); }

void ToolBar::Changed()
{
    Arrange(width(), true);
    updateGeometry();
    const int height = HeightForWidth(width());
    if (height != lastHeight_) {
        // Stored before the signal, so a handler that sets the bar's height and so comes back here
        // does not set it off again at the same width.
        lastHeight_ = height;
        emit HeightChanged();
    }
    TakeRoom();
}

void ToolBar::TakeRoom()
{
    QWidget* parent = parentWidget();
    if (!parent || !isVisible() || taking_ || parent->layout() ||
        isSignalConnected(QMetaMethod::fromSignal(&ToolBar::HeightChanged)))
        return;
    // The bar only grows here; when fewer rows are needed it keeps its height.
    const int grow = HeightForWidth(width()) - height();
    if (grow <= 0)
        return;
    // The resize below comes back through resizeEvent and Changed; the flag stops a second round.
    taking_ = true;
    // The old bottom edge decides what moves. If a bar at 0 with height 28 needs 54, a control at
    // 28 moves to 54 and a window 300 high becomes 326, while controls beside the bar stay.
    const int bottom = y() + height();
    for (QWidget* sibling : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (sibling != this && !sibling->isWindow() && sibling->y() >= bottom)
            sibling->move(sibling->x(), sibling->y() + grow);
    if (parent->isWindow()) {
        // A window of fixed height ignores a plain resize beyond it, so the fixed height itself is
        // raised.
        if (parent->minimumHeight() == parent->maximumHeight())
            parent->setFixedHeight(parent->height() + grow);
        else
            parent->resize(parent->width(), parent->height() + grow);
    }
    resize(width(), height() + grow);
    taking_ = false;
}

}  // namespace controls
