// The tool bar: buttons that do not fit one row go on in further rows, each button whole
// inside the bar; a bar with nothing shown takes no room; the height it needs is announced;
// a bar nobody lays out takes the room it needs from what lies below it.

#include "platform/controls/ToolBar.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

using controls::ToolBar;

// Twelve buttons with text, so each is as wide as its caption.
std::unique_ptr<ToolBar> TwelveButtons()
{
    auto bar = std::make_unique<ToolBar>();
    for (int i = 1; i <= 12; ++i)
        bar->addAction(QStringLiteral("Button %1").arg(i));
    return bar;
}

TEST(ToolBar, ButtonsGoOnInFurtherRowsAndEachLiesWholeInsideTheBar)
{
    auto bar = TwelveButtons();
    bar->show();
    const int oneRow = bar->HeightForWidth(QWIDGETSIZE_MAX);
    ASSERT_GT(oneRow, 0);
    for (int width : {bar->sizeHint().width(), 400, 200, 90}) {
        SCOPED_TRACE(width);
        const int height = bar->HeightForWidth(width);
        bar->resize(width, height);
        EXPECT_GE(height, oneRow);
        for (QAction* action : bar->actions()) {
            const QWidget* button = bar->widgetForAction(action);
            ASSERT_NE(button, nullptr);
            EXPECT_TRUE(bar->rect().contains(button->geometry())) << action->text().toStdString();
        }
    }
    EXPECT_EQ(bar->HeightForWidth(bar->sizeHint().width()), oneRow) << "all on one row where they fit";
    EXPECT_GT(bar->HeightForWidth(200), bar->HeightForWidth(400)) << "narrower takes more rows";
}

TEST(ToolBar, NothingShownTakesNoRoomAndChangesAreAnnounced)
{
    ToolBar bar;
    EXPECT_EQ(bar.HeightForWidth(500), 0);
    EXPECT_EQ(bar.PlacedHeight(500, 360), 0);
    bar.resize(500, 0);
    QSignalSpy changed(&bar, &ToolBar::HeightChanged);
    QAction* button = bar.addAction(QStringLiteral("Only"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_GE(bar.PlacedHeight(500, 360), 24) << "never below the designed height";
    button->setVisible(false);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(bar.HeightForWidth(500), 0);

    // A widget of the window's shows and hides with its action, in its place among the buttons.
    auto* box = new QLineEdit;
    box->setFixedWidth(80);
    QAction* boxAction = bar.addWidget(box);
    QAction* separator = bar.addSeparator();
    EXPECT_EQ(bar.widgetForAction(boxAction), box);
    EXPECT_EQ(box->parentWidget(), &bar);
    EXPECT_NE(bar.widgetForAction(separator), nullptr);
    boxAction->setVisible(false);
    EXPECT_TRUE(box->isHidden());
}

TEST(ToolBar, ABarNobodyLaysOutMovesWhatLiesBelowIt)
{
    QWidget window;
    window.setFixedSize(300, 200);
    auto* bar = new ToolBar(&window);
    for (int i = 1; i <= 8; ++i)
        bar->addAction(QStringLiteral("Button %1").arg(i));
    bar->setGeometry(0, 0, 300, 24);
    auto* below = new QLineEdit(&window);
    below->setGeometry(10, 30, 100, 20);
    auto* beside = new QLineEdit(&window);
    beside->setGeometry(10, 0, 10, 10);
    window.show();
    const int need = bar->HeightForWidth(300);
    ASSERT_GT(need, 24);
    EXPECT_EQ(bar->height(), need);
    EXPECT_EQ(below->y(), 30 + need - 24);
    EXPECT_EQ(beside->y(), 0) << "only what lies below the bar moves";
    EXPECT_EQ(window.height(), 200 + need - 24);
}

}  // namespace
