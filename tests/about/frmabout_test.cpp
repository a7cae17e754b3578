// The about window's first form: loaded hidden on first reference, its two picture
// holders, OK only hides, no close box.

#include "TestSupport.h"

#include "about/frmAbout.h"

#include <QLabel>
#include <QPushButton>

namespace {

using testsupport::FindControl;

TEST(FrmAboutTest, ReferringLoadsItHiddenAndOkOnlyHides)
{
    auto& about = controls::FormInstance<about::frmAbout>();
    EXPECT_TRUE(about.IsLoaded());
    EXPECT_FALSE(about.isVisible());
    EXPECT_EQ(about.objectName(), QStringLiteral("frmAbout"));
    EXPECT_EQ(FindControl<QLabel>(&about, QStringLiteral("Picture1")), about.Picture1());
    EXPECT_EQ(FindControl<QLabel>(&about, QStringLiteral("picBigIcon")), about.picBigIcon());
    EXPECT_FALSE(about.windowFlags().testFlag(Qt::WindowCloseButtonHint));

    about.Show();
    EXPECT_TRUE(about.isVisible());
    FindControl<QPushButton>(&about, QStringLiteral("cmdOK"))->click();
    EXPECT_FALSE(about.isVisible());
    EXPECT_TRUE(about.IsLoaded());
    EXPECT_EQ(&controls::FormInstance<about::frmAbout>(), &about) << "the same window, still loaded";

    about.Unload(controls::FormCode);
}

}  // namespace
