/*
 * Builds a fresh status bar in each test, without showing it, and reads back panel counts, texts,
 * widths and error numbers. Panels are reached by 1-based number and then held by reference while
 * more are added. Widths are in the bar's current scale, twips unless a test switches it, so Qt's
 * pixel sizes are converted first; the conversions work out at 15 twips to the pixel. Clock panels
 * take their text from a test clock, and only a Refresh carries a later time into it.
 */
#include "TestSupport.h"

#include "platform/controls/Form.h"
#include "platform/controls/StatusBar.h"
#include "platform/runtime/Clock.h"

#include <QFontMetrics>

using controls::PanelAutoSize;
using controls::PanelStyle;
using controls::StatusBar;

TEST(StatusBar, PanelsAreNumberedFromOneAndRenumberedOnRemoval)
{
    StatusBar bar;
    // A new bar already has one panel, so the two AddPanel calls below create numbers 2 and 3.
    ASSERT_EQ(bar.PanelCount(), 1);
    bar.Panel(1).SetText(QStringLiteral("first"));
    bar.AddPanel().SetText(QStringLiteral("second"));
    bar.AddPanel().SetText(QStringLiteral("third"));
    ASSERT_EQ(bar.PanelCount(), 3);
    EXPECT_EQ(bar.Panel(3).Index(), 3);

    bar.RemovePanel(1);
    ASSERT_EQ(bar.PanelCount(), 2);
    EXPECT_EQ(bar.Panel(1).Text(), QStringLiteral("second"));
    EXPECT_EQ(bar.Panel(1).Index(), 1);
    EXPECT_EQ(bar.Panel(2).Text(), QStringLiteral("third"));

    // Two panels remain: 3 is just past the end, and 0 is as wrong as -1.
    for (int bad : {0, 3, -1})
        EXPECT_EQ(testsupport::ErrorOf([&] { bar.Panel(bad); }), controls::kPanelIndexError) << bad;
    EXPECT_EQ(testsupport::ErrorOf([&] { bar.RemovePanel(5); }), controls::kPanelIndexError);
    bar.RemovePanel(2);
    bar.RemovePanel(1);
    EXPECT_EQ(bar.PanelCount(), 0);
    EXPECT_EQ(testsupport::ErrorOf([&] { bar.Panel(1); }), controls::kPanelIndexError);
}

TEST(StatusBar, ContentsSpringAndFixedWidths)
{
    StatusBar bar;
    bar.resize(600, 21);
    // The references from Panel and AddPanel are used after further panels are added, so a panel
    // must keep its address when the bar grows.
    auto& spring = bar.Panel(1);
    spring.SetAutoSize(PanelAutoSize::Spring);
    spring.SetMinWidth(150);  // twips
    auto& contents = bar.AddPanel();
    contents.SetAutoSize(PanelAutoSize::Contents);
    contents.SetMinWidth(10);
    auto& fixed = bar.AddPanel();
    fixed.SetWidth(1500);

    contents.SetText(QStringLiteral("x"));
    const int narrow = contents.Width();
    contents.SetText(QStringLiteral("a much longer text than before"));
    const int wide = contents.Width();
    EXPECT_GT(wide, narrow);
    const int advance = QFontMetrics(bar.font()).horizontalAdvance(QStringLiteral("a much longer text than before"));
    EXPECT_GE(wide, controls::PixelsToTwips(advance));

    // The minimum width wins over a short text.
    contents.SetMinWidth(6000);
    EXPECT_EQ(contents.Width(), 6000);
    contents.SetMinWidth(10);
    EXPECT_EQ(contents.Width(), wide);

    // A fixed panel keeps what it is given, even below its minimum.
    EXPECT_EQ(fixed.Width(), 1500);

    // The spring takes what is left of the bar.
    const int leftPx = 600 - controls::TwipsToPixels(wide) - 100;
    // The fixed panel's 1500 twips are the 100 pixels taken off in leftPx. The tolerance is in
    // pixels.
    EXPECT_NEAR(controls::TwipsToPixels(spring.Width()), leftPx, 6);
    bar.resize(900, 21);
    EXPECT_NEAR(controls::TwipsToPixels(spring.Width()), leftPx + 300, 6);
    // ... but never less than its minimum.
    bar.resize(50, 21);
    // The fixed panel alone is wider than these 50 pixels, so nothing is left over and the spring
    // falls back to 150 twips.
    EXPECT_EQ(spring.Width(), 150);
}

TEST(StatusBar, WidthsAndHeightInTheBarsUnits)
{
    StatusBar bar;
    bar.SetBarHeight(315);
    EXPECT_EQ(bar.height(), 21);
    EXPECT_EQ(bar.BarHeight(), 315);
    bar.Panel(1).SetWidth(1440);

    // Switching the scale resizes nothing, only the unit of the numbers: 1440 twips read as 96
    // pixels, and 40 pixels set here read as 600 twips later.
    bar.SetScaleMode(controls::ScaleMode::Pixels);
    EXPECT_EQ(bar.BarHeight(), 21);
    EXPECT_EQ(bar.Panel(1).Width(), 96);
    bar.Panel(1).SetWidth(40);
    bar.SetScaleMode(controls::ScaleMode::Twips);
    EXPECT_EQ(bar.Panel(1).Width(), 600);
    EXPECT_EQ(testsupport::ErrorOf([&] { bar.Panel(1).SetWidth(-1); }), 380);
}

TEST(StatusBar, DateAndTimePanelsFollowTheClock)
{
    // Declared before the bar, so the clock is in place when the panels are made and is destroyed
    // after them.
    rt::ScopedTestClock clock(QDateTime(QDate(2026, 1, 15), QTime(9, 59, 40)));
    StatusBar bar;
    auto& text = bar.Panel(1);
    text.SetText(QStringLiteral("hello"));
    auto& date = bar.AddPanel();
    date.SetStyle(PanelStyle::Date);
    auto& time = bar.AddPanel();
    time.SetStyle(PanelStyle::Time);
    time.SetAutoSize(PanelAutoSize::Contents);
    time.SetMinWidth(10);
    time.SetText(QStringLiteral("ignored by a clock panel"));

    EXPECT_EQ(text.DisplayedText(), QStringLiteral("hello"));
    EXPECT_EQ(date.DisplayedText(), QStringLiteral("1/15/2026"));
    EXPECT_EQ(time.DisplayedText(), QStringLiteral("9:59 AM"));
    const int before = time.Width();

    clock->SetWall(QDateTime(QDate(2026, 1, 16), QTime(10, 0, 5)));
    EXPECT_EQ(time.DisplayedText(), QStringLiteral("9:59 AM"));  // until the bar refreshes
    bar.Refresh();
    EXPECT_EQ(date.DisplayedText(), QStringLiteral("1/16/2026"));
    EXPECT_EQ(time.DisplayedText(), QStringLiteral("10:00 AM"));
    EXPECT_GT(time.Width(), before);  // contents sizing follows the longer time
    EXPECT_EQ(time.Text(), QStringLiteral("ignored by a clock panel"));

    // Turned back into a text panel it shows its text again.
    time.SetStyle(PanelStyle::Text);
    EXPECT_EQ(time.DisplayedText(), QStringLiteral("ignored by a clock panel"));
}

TEST(StatusBar, PictureWidensAContentsPanel)
{
    StatusBar bar;
    auto& panel = bar.Panel(1);
    panel.SetAutoSize(PanelAutoSize::Contents);
    panel.SetMinWidth(0);
    const int empty = panel.Width();
    QPixmap picture(40, 12);
    picture.fill(Qt::red);
    panel.SetPicture(picture);
    // With no text, the picture adds exactly its own 40 pixels (600 twips) and no extra gap.
    EXPECT_EQ(panel.Width(), empty + controls::PixelsToTwips(40));
    panel.SetPicture(QPixmap());
    EXPECT_EQ(panel.Width(), empty);
}
