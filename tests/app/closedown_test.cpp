// The interim shutdown: the tray icon on every call, the closing mark and the unloading
// of every window on the first call only; the splash window's close by hand runs it.

#include "TestSupport.h"

#include "app/CloseDown.h"
#include "platform/controls/Form.h"
#include "ui/CloseDownSeam.h"
#include "ui/frmSplash.h"
#include "ui/frmStatus.h"
#include "ui/modSystray.h"
#include "util/Status.h"
#include "util/UtilState.h"

#include <QPointer>

namespace {

// A window that counts how often it is asked to unload.
class CountingForm : public controls::Form {
public:
    explicit CountingForm(const QString& name) : controls::Form(name) {}
    int asked = 0;
    int lastMode = -1;

protected:
    void Form_QueryUnload(int& Cancel, int UnloadMode) override
    {
        (void)Cancel;
        ++asked;
        lastMode = UnloadMode;
    }
};

class CloseDownTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        util::ResetUtilForTesting();
        ui::frmSplash::ResetForTesting();
        ui::SetCloseDown(&modMain::CloseDown);
    }
    void TearDown() override
    {
        ui::SetCloseDown(nullptr);
        ui::frmSplash::ResetForTesting();
        for (controls::Form* form : controls::LoadedForms())
            delete form;
        util::SetStatusDisplay({});
        util::ResetUtilForTesting();
    }
};

TEST_F(CloseDownTest, FirstCallMarksClosingAndUnloadsEveryWindow)
{
    auto* shown = new CountingForm(QStringLiteral("frmMain"));
    shown->Show();
    QPointer<CountingForm> hidden = new CountingForm(QStringLiteral("frmUsers"));
    hidden->Load();
    ui::ConnectStatusWindow();
    util::Util().intStatusDisplayLevel = 9;
    util::Add_status(1, QStringLiteral("Start up"));  // loads the status window hidden
    ASSERT_TRUE(controls::IsFormLoaded(QStringLiteral("frmStatus")));

    modMain::CloseDown();
    EXPECT_TRUE(util::Util().gbooClosing);
    EXPECT_TRUE(controls::LoadedForms().empty());
    EXPECT_FALSE(ui::TrayIconShown());
    ASSERT_TRUE(hidden);
    EXPECT_EQ(hidden->asked, 1);
    EXPECT_EQ(hidden->lastMode, controls::FormCode);

    // Later calls only see to the tray icon.
    auto* late = new CountingForm(QStringLiteral("frmLate"));
    late->Load();
    modMain::CloseDown();
    EXPECT_TRUE(late->IsLoaded());
    EXPECT_EQ(late->asked, 0);
}

TEST_F(CloseDownTest, ClosingTheSplashWindowByHandShutsDownAndEnds)
{
    QString caption = QStringLiteral("Starting");
    int16_t percent = 1;
    ui::frmSplash::SetSplash(QStringLiteral("Skarnel"), caption, percent, 0, false, 0, QString(), false);
    auto* main = new CountingForm(QStringLiteral("frmMain"));
    main->Load();

    controls::Form* splash = controls::FindLoadedForm(QStringLiteral("frmSplash"));
    ASSERT_NE(splash, nullptr);
    EXPECT_THROW(splash->Unload(controls::FormControlMenu), testsupport::ProcessEnded);
    EXPECT_TRUE(util::Util().gbooClosing);
    EXPECT_FALSE(main->IsLoaded());
    EXPECT_EQ(main->asked, 1);
}

}  // namespace
