/*
 * Checks picture lookup, window icons, the about box's pictures, the size and position limits of a
 * form, and bringing a window to the front. The tests work on real forms and read the result back
 * from pixmaps, widget attributes, geometry in twips, the active window and captured status lines.
 * One fixture gives a form a known starting place; the other collects status lines and resets the
 * shared utility state around a test.
 */
#include "TestSupport.h"

#include "about/frmAbout.h"
#include "platform/controls/Form.h"
#include "platform/resources/Resources.h"
#include "ui/Pictures.h"
#include "util/Status.h"
#include "util/UtilState.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>

namespace {

const QString kIcon = QString::fromLatin1(resources::kProgramIconName);

TEST(StdResPicture, NamesSizesAndTheDisabledLook)
{
    ASSERT_TRUE(resources::HasPicture(kIcon));
    // A modifiable copy, because the lookup can write a changed name back into its argument.
    QString name = kIcon;
    const QPixmap normal = ui::GetStdResPicture(name, false, 0, resources::Icon, false, 24, 24);
    EXPECT_EQ(name, kIcon);
    ASSERT_FALSE(normal.isNull());
    EXPECT_EQ(normal.deviceIndependentSize().toSize(), QSize(24, 24));

    const QPixmap disabled = ui::GetStdResPicture(name, false, 0, resources::Icon, true, 24, 24);
    EXPECT_EQ(name, kIcon + QStringLiteral("_d"));  // the caller's name keeps the suffix
    ASSERT_FALSE(disabled.isNull());
    EXPECT_NE(disabled.toImage(), normal.toImage());

    QString unknown = QStringLiteral("NOSUCHPICTURE");
    EXPECT_TRUE(ui::GetStdResPicture(unknown, false, 0, resources::Picture, false, 16, 16).isNull());
}

TEST(StdResPicture, AWindowIconGoesToTheOutermostOwner)
{
    controls::Form owner(QStringLiteral("frmMain"));
    auto* middle = new controls::Form(QStringLiteral("frmOrder"), &owner);
    auto* inner = new controls::Form(QStringLiteral("frmView"), middle);
    controls::Form alone(QStringLiteral("frmReport"));

    QString name = kIcon;
    EXPECT_FALSE(ui::GetStdResPicture(name, true, inner->hWnd(), resources::Icon, false, 16, 16).isNull());
    // Qt sets this attribute on the widget that was given an icon of its own. Asking windowIcon()
    // would prove less, since it falls back on the application's icon.
    EXPECT_TRUE(owner.testAttribute(Qt::WA_SetWindowIcon));
    EXPECT_FALSE(middle->testAttribute(Qt::WA_SetWindowIcon));
    EXPECT_FALSE(inner->testAttribute(Qt::WA_SetWindowIcon));

    // Without an owner the window itself; a name without an icon changes nothing.
    ui::SetWindowSmallIcon(alone.hWnd(), QStringLiteral("NOSUCHPICTURE"));
    EXPECT_FALSE(alone.testAttribute(Qt::WA_SetWindowIcon));
    ui::SetWindowSmallIcon(alone.hWnd(), kIcon);
    EXPECT_TRUE(alone.testAttribute(Qt::WA_SetWindowIcon));
    ui::SetWindowSmallIcon(0, kIcon);  // no window: nothing happens
}

TEST(AboutPictures, LogoAndIconsLoadTheBoxHidden)
{
    ui::SetAboutPictures(kIcon);
    about::frmAbout* box = static_cast<about::frmAbout*>(controls::FindLoadedForm(QStringLiteral("frmAbout")));
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isVisible());
    ASSERT_FALSE(box->Picture1()->pixmap().isNull());
    EXPECT_EQ(box->Picture1()->pixmap().deviceIndependentSize().toSize(), QSize(182, 99));
    QLabel* big = box->picBigIcon();
    ASSERT_FALSE(big->pixmap().isNull());
    EXPECT_EQ(big->size(), QSize(24, 24));
    // The box itself is hidden, so isVisible() would be false for its children; isVisibleTo()
    // tells whether the icon would show together with the box.
    EXPECT_TRUE(big->isVisibleTo(box));
    EXPECT_TRUE(box->testAttribute(Qt::WA_SetWindowIcon));

    // An icon the set lacks: the logo is still there, the large icon empty.
    ui::SetAboutPictures(QStringLiteral("NOSUCHPICTURE"));
    EXPECT_FALSE(box->Picture1()->pixmap().isNull());
    EXPECT_TRUE(big->pixmap().isNull());
}

class SizeLimits : public ::testing::Test {
protected:
    void SetUp() override { form.MoveTwips(1500, 1500, 9000, 6000); }
    // The callers' limits.
    void Enforce() { ui::EnforceFormSizeLimits(&form, 6000, 4500, 0, 0, -1, -1, -1, -1); }
    QRect Twips() const { return {form.TwipsLeft(), form.TwipsTop(), form.TwipsWidth(), form.TwipsHeight()}; }

    controls::Form form{QStringLiteral("frmMain")};
};

TEST_F(SizeLimits, SmallWindowsGrowAndOffScreenEdgesReturn)
{
    // The twip values are multiples of 15, the twips in one pixel, so they survive the trip
    // through pixels unchanged. In the first row 4995 by 3990 is below the least size and grows to
    // 6000 by 4500, with the corner staying put.
    const struct {
        QRect before;  // left, top, width, height in twips
        QRect after;
    } cases[] = {
        {{1500, 1500, 4995, 3990}, {1500, 1500, 6000, 4500}},
        {{1500, 1500, 9000, 6000}, {1500, 1500, 9000, 6000}},
        {{-1500, -3000, 9000, 6000}, {0, 0, 9000, 6000}},
        {{1500, -300, 9000, 6000}, {1500, 0, 9000, 6000}},
    };
    for (const auto& c : cases) {
        form.MoveTwips(c.before.x(), c.before.y(), c.before.width(), c.before.height());
        Enforce();
        EXPECT_EQ(Twips(), c.after) << c.before.x() << "," << c.before.y();
    }
}

TEST_F(SizeLimits, MaximizedOrMinimizedWindowsAreLeftAlone)
{
    for (Qt::WindowState state : {Qt::WindowMaximized, Qt::WindowMinimized}) {
        form.setWindowState(Qt::WindowNoState);
        // This rectangle breaks the size limits and both position limits, so in the normal state
        // it would be changed; that makes the comparison below meaningful.
        form.MoveTwips(-1500, -3000, 4995, 3990);
        form.setWindowState(state);
        const QRect before = Twips();
        Enforce();
        EXPECT_EQ(Twips(), before) << state;
        form.setWindowState(Qt::WindowNoState);
    }
}

TEST_F(SizeLimits, WithoutPositionLimits)
{
    // The desktop spans all screens, and the two values below lie 150 twips, or ten pixels, past
    // its edges, so the test does not depend on the screen size.
    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    const int below = controls::PixelsToTwips(desktop.y() + desktop.height()) + 150;
    const int right = controls::PixelsToTwips(desktop.x() + desktop.width()) + 150;
    // What decides is the far edge: -2700 + 3000 leaves 300 twips in view, under 600, so the top
    // returns to 0; -2250 + 3000 leaves 750 and the window stays.
    const struct {
        QRect before;
        QRect after;
    } cases[] = {
        // The bottom edge less than 600 twips below the top, the right edge less than 600
        // right of the left.
        {{1500, -2700, 4500, 3000}, {1500, 0, 4500, 3000}},
        {{-4200, 1500, 4500, 3000}, {0, 1500, 4500, 3000}},
        {{1500, -2250, 4500, 3000}, {1500, -2250, 4500, 3000}},
        // The top or left edge beyond the desktop.
        {{1500, below, 4500, 3000}, {1500, 0, 4500, 3000}},
        {{right, 1500, 4500, 3000}, {0, 1500, 4500, 3000}},
    };
    for (const auto& c : cases) {
        form.MoveTwips(c.before.x(), c.before.y(), c.before.width(), c.before.height());
        // A position limit of -1 is switched off, whereas 0 is a real limit, as the callers'
        // values show. A greatest size of 0 limits nothing: 4500 by 3000 stays.
        ui::EnforceFormSizeLimits(&form, 0, 0, -1, -1, 0, 0, -1, -1);
        EXPECT_EQ(Twips(), c.after) << c.before.x() << "," << c.before.y();
    }
}

TEST_F(SizeLimits, UpperLimits)
{
    form.MoveTwips(3000, 3000, 15000, 9000);
    // The arguments run: least width and height, two lower position limits, greatest width and
    // height, then greatest top and left. So width 15000 becomes 12000, height 9000 becomes 7500,
    // left 3000 becomes 2250 and top 3000 becomes 1500.
    ui::EnforceFormSizeLimits(&form, 6000, 4500, 0, 0, 12000, 7500, 1500, 2250);
    EXPECT_EQ(Twips(), QRect(2250, 1500, 12000, 7500));
}

class BringToFront : public ::testing::Test {
protected:
    void SetUp() override
    {
        util::ResetUtilForTesting();
        // The reset must come first, or it would undo this level; at 5 the steps are no longer
        // reported.
        util::Util().intStatusDisplayLevel = 6;
        // The callback holds a pointer to this fixture, so TearDown has to remove it before the
        // fixture goes.
        util::SetStatusDisplay([this](const QString& line) { lines.push_back(line); });
    }
    void TearDown() override
    {
        util::SetStatusDisplay({});
        util::ResetUtilForTesting();
    }
    bool Logged(const QString& part) const
    {
        return std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(part); });
    }
    std::vector<QString> lines;
};

TEST_F(BringToFront, ActivatesTheWindowAndReportsItsSteps)
{
    controls::Form first(QStringLiteral("frmMain"));
    controls::Form second(QStringLiteral("frmView"));
    first.Show();
    second.Show();
    second.activateWindow();
    // Activation arrives through the event queue, so events must run before the active window is
    // read.
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), &second);

    ui::MakeWindowAlwaysTopThenNormal(first.hWnd(), QStringLiteral("RetrievePrintFile"));
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &first);
    const QString handle = QString::number(first.hWnd());
    // The start line names the window active before the call, then the target; in the end line
    // both handles are the target's.
    EXPECT_TRUE(Logged(QStringLiteral("MakeWindowAlwaysTopThenNormal **START** getactivewindow strCallingFrom:"
                                      "RetrievePrintFile  hwnd: ") +
                       QString::number(second.hWnd()) + QStringLiteral("<frmHwnd> ") + handle));
    EXPECT_TRUE(Logged(QStringLiteral("MakeWindowAlwaysTopThenNormal Not active? Do set active current")));
    EXPECT_TRUE(Logged(QStringLiteral("MakeWindowAlwaysTopThenNormal **END** flashwindow: 1  getactivewindow hwnd: ") +
                       handle + QStringLiteral("<frmHwnd> ") + handle));

    // Already active: no activation step.
    lines.clear();
    ui::MakeWindowAlwaysTopThenNormal(first.hWnd(), QStringLiteral("again"));
    EXPECT_FALSE(Logged(QStringLiteral("Not active?")));
    EXPECT_TRUE(Logged(QStringLiteral("**END**")));

    // Below level 6 nothing is reported.
    lines.clear();
    util::Util().intStatusDisplayLevel = 5;
    ui::MakeWindowAlwaysTopThenNormal(first.hWnd(), QStringLiteral("quiet"));
    EXPECT_TRUE(lines.empty());
    first.Hide();
    second.Hide();
}

}  // namespace
