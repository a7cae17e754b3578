#pragma once
// The windows' tool bar: a row of buttons, one for each action added, with the widgets and
// separators put between them. Where the window is too narrow for one row the buttons go on
// in further rows, so that none is ever out of reach; a bar with nothing shown takes no
// room. A window that lays itself out gives the bar the height PlacedHeight asks for and
// does so again when the bar says its height changed. In a window that places its controls
// once, a shown bar that needs more room than it was given takes it: what lies below the
// bar moves down and the window grows by as much.

#include <QAction>
#include <QSize>
#include <QWidget>
#include <vector>

class QActionEvent;
class QResizeEvent;
class QShowEvent;

namespace controls {

class ToolBar : public QWidget {
    Q_OBJECT
public:
    explicit ToolBar(QWidget* parent = nullptr);

    using QWidget::addAction;
    // Puts a widget of the window's on the bar; its action shows and hides it.
    QAction* addWidget(QWidget* widget);
    QAction* addSeparator();
    // The button (or the widget) that stands for an action on the bar.
    QWidget* widgetForAction(QAction* action) const;

    // A bar whose buttons stand for actions that also serve elsewhere (a menu's items, say):
    // a click on a button is then the bar's ButtonClick, not the action's trigger, so the
    // window runs the bar's own handler. Off by default: a click triggers the action.
    void SetButtonClickRaised(bool raised) { buttonClickRaised_ = raised; }
    bool ButtonClickRaised() const { return buttonClickRaised_; }

    QSize iconSize() const { return iconSize_; }
    void setIconSize(const QSize& size);
    Qt::ToolButtonStyle toolButtonStyle() const { return buttonStyle_; }
    void setToolButtonStyle(Qt::ToolButtonStyle style);

    // The height that shows every shown item at a width: as many rows as they need, none
    // when nothing is shown.
    int HeightForWidth(int width) const;
    // The height a window gives the bar it placed at a width: HeightForWidth, but never less
    // than the bar's designed height (in twips) while it shows anything.
    int PlacedHeight(int width, int designedTwips) const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return HeightForWidth(width); }
    // One row of everything shown.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // What HeightForWidth gives at the bar's width has changed.
    void HeightChanged();
    // A button was clicked, while SetButtonClickRaised is on.
    void ButtonClick(QAction* action);

protected:
    void actionEvent(QActionEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Item {
        QAction* action;
        QWidget* widget;
        bool own;  // made by the bar (a button or a separator), not the window's
    };

    // Places the shown items from the top left, in rows no wider than `width`, and returns
    // the height they take; moves them only when `place`.
    int Arrange(int width, bool place) const;
    void Changed();
    // Grows a shown bar that nobody lays out to the height it needs (see above).
    void TakeRoom();
    int Margin() const;
    int Spacing() const;

    std::vector<Item> items_;
    QWidget* pendingWidget_ = nullptr;
    QSize iconSize_{24, 24};
    Qt::ToolButtonStyle buttonStyle_ = Qt::ToolButtonIconOnly;
    int lastHeight_ = -1;
    bool taking_ = false;
    bool buttonClickRaised_ = false;
};

}  // namespace controls
