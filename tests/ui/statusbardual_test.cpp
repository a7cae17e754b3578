/*
 * Checks how StatusBarDualSetup turns two three-panel bars into a message bar and an information
 * bar, guided by a row of flags. A test sets the session and the registry value it needs, runs the
 * set-up on the fixture's bars and reads the panels back. The login panel is the involved part:
 * its text comes from the session and the security globals, and the registry value decides whether
 * that text is shown as such or drawn as a picture on a year colour. These inputs outlive a single
 * test, so TearDown clears them. Some tests run the set-up twice, on the same bars or on a second
 * pair.
 */
#include "TestSupport.h"

#include "platform/controls/Colors.h"
#include "platform/controls/Form.h"
#include "platform/controls/StatusBar.h"
#include "platform/registry/Registry.h"
#include "platform/runtime/Clock.h"
#include "session/SessionSeam.h"
#include "ui/StatusBarDual.h"

using controls::PanelAutoSize;
using controls::PanelStyle;
using controls::StatusBar;

namespace {

// The user and district names carry extra blanks on purpose: the tool tip is expected to show them
// trimmed. The year stays public so that a test can change it after the session is installed.
class DualSession : public session::SessionServices {
public:
    QString year = QStringLiteral("24");
    QString strServer() override { return {}; }
    QString strPort() override { return {}; }
    QString strUserName() override { return QStringLiteral("  JSMITH  "); }
    QString strUserDiNo() override { return QStringLiteral("05"); }
    QString strUserDiName() override { return QStringLiteral("North Valley   "); }
    QString strUserSite() override { return QStringLiteral("12"); }
    QString strUserYear() override { return year; }
    QString strServerUserName() override { return {}; }
    int32_t lngConnectionWaitTime() override { return 0; }
};

// A window with its two bars, each designed with three panels.
class StatusBarDual : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A colour value left from an earlier run would decide between text and picture, so each
        // test starts without one.
        registry::DeleteSetting(QStringLiteral("ZRV"), QStringLiteral("COLOR"));
        form = std::make_unique<controls::Form>(QStringLiteral("frmMain"));
        form->resize(900, 600);
        // The loop goes over the addresses of the two members so that it can fill them in. A new
        // bar already has panel 1, so two more calls of AddPanel make three. The bars start
        // disabled and with designed texts, which lets the tests see what the set-up changes and
        // what it leaves.
        for (StatusBar** bar : {&msg, &info}) {
            *bar = new StatusBar(form.get());
            (*bar)->resize(900, 30);
            (*bar)->Panel(1).SetText(QStringLiteral("designed"));
            (*bar)->Panel(1).SetToolTipText(QStringLiteral("designed tip"));
            (*bar)->AddPanel();
            (*bar)->AddPanel();
            (*bar)->setEnabled(false);
        }
        msg->setObjectName(QStringLiteral("sbrMain(0)"));
        info->setObjectName(QStringLiteral("sbrMain(1)"));
    }
    void TearDown() override
    {
        // Without the release the next test would still find this session, and the case without a
        // session would fail.
        session::ReleaseZRVClass();
        session::gstrSecurityApp.clear();
        session::gstrSecurityModule.clear();
        session::gbooModuleWrite = false;
        registry::DeleteSetting(QStringLiteral("ZRV"), QStringLiteral("COLOR"));
    }

    // Each call installs a new session with the year back at 24. The raw pointer is taken before
    // ownership moves away, so the reference is good only while that session stays installed.
    DualSession& Session()
    {
        auto owned = std::make_unique<DualSession>();
        DualSession* s = owned.get();
        session::InstallZRVClass(std::move(owned));
        return *s;
    }

    // The picture switch of the fiscal-year value (character 10).
    static void PictureSwitch(bool on)
    {
        // "2024" has no tenth character and leaves the picture on; "2024     0" has a 0 as its
        // tenth character and switches it off. The first four characters are the reference year in
        // both.
        registry::SaveSetting(QStringLiteral("ZRV"), QStringLiteral("COLOR"), QStringLiteral("YEAR"),
                              on ? QStringLiteral("2024") : QStringLiteral("2024     0"));
    }

    // Panels count from 1 but the result counts from 0, so Tips(info)[2] is the tip of panel 3.
    static std::vector<QString> Tips(StatusBar* bar)
    {
        std::vector<QString> tips;
        for (int i = 1; i <= bar->PanelCount(); ++i)
            tips.push_back(bar->Panel(i).ToolTipText());
        return tips;
    }

    rt::ScopedTestClock clock{QDateTime(QDate(2026, 1, 15), QTime(10, 30, 0))};
    std::unique_ptr<controls::Form> form;
    // The form owns both bars and deletes them, so these pointers must not be deleted here.
    StatusBar* msg = nullptr;
    StatusBar* info = nullptr;
};

// The flags after the two bars stand for the message, ACCVEL, login and mode panels, then two for
// date and time, and last the student form of the login text.
TEST_F(StatusBarDual, PanelsPerWindowKind)
{
    // The main window, the report designer and the order window.
    ui::StatusBarDualSetup(msg, info, true, true, true, false, true, true, false);
    ASSERT_EQ(msg->PanelCount(), 1);
    EXPECT_EQ(msg->Panel(1).ToolTipText(), QStringLiteral("Program messages are displayed here"));
    EXPECT_EQ(msg->Panel(1).AutoSize(), PanelAutoSize::Spring);
    ASSERT_EQ(info->PanelCount(), 4);
    EXPECT_EQ(Tips(info)[0], QStringLiteral("Program ACCVEL parameters"));
    EXPECT_EQ(info->Panel(1).AutoSize(), PanelAutoSize::Spring);
    EXPECT_EQ(info->Panel(2).Tag().toString(), QStringLiteral(" "));  // login, no session
    EXPECT_EQ(info->Panel(3).Style(), PanelStyle::Date);
    // The date panel's tip comes from the test clock, 15 January 2026 at 10:30.
    EXPECT_EQ(Tips(info)[2], QStringLiteral("Thursday 1/15/2026 10:30:00 AM"));
    EXPECT_EQ(info->Panel(4).Style(), PanelStyle::Time);
    EXPECT_EQ(info->Panel(4).Alignment(), controls::PanelAlignment::Centre);
    EXPECT_EQ(Tips(info)[3], QStringLiteral("Current time"));
    EXPECT_EQ(info->Panel(4).DisplayedText(), QStringLiteral("10:30 AM"));

    // Both bars are enabled, bold and 315 twips high.
    for (StatusBar* bar : {msg, info}) {
        EXPECT_TRUE(bar->isEnabled());
        EXPECT_TRUE(bar->font().bold());
        EXPECT_EQ(bar->BarHeight(), 315);
    }

    // The viewer: no login panel.
    ui::StatusBarDualSetup(msg, info, true, true, false, false, true, true, false);
    // The second set-up on the same bars goes from four panels to three, so it rebuilds the panels
    // and does not add to them.
    ASSERT_EQ(info->PanelCount(), 3);
    EXPECT_EQ(Tips(info), (std::vector<QString>{QStringLiteral("Program ACCVEL parameters"),
                                                QStringLiteral("Thursday 1/15/2026 10:30:00 AM"),
                                                QStringLiteral("Current time")}));
}

TEST_F(StatusBarDual, AllFlagsOffKeepsTheFirstPanel)
{
    // With no panel asked for, the two extra panels go but the first stays with its designed text
    // and tip. The bar is still enabled and given its height.
    ui::StatusBarDualSetup(msg, info, false, false, false, false, false, false, false);
    for (StatusBar* bar : {msg, info}) {
        ASSERT_EQ(bar->PanelCount(), 1);
        EXPECT_EQ(bar->Panel(1).Text(), QStringLiteral("designed"));
        EXPECT_EQ(bar->Panel(1).ToolTipText(), QStringLiteral("designed tip"));
        EXPECT_TRUE(bar->isEnabled());
        EXPECT_EQ(bar->BarHeight(), 315);
    }
}

TEST_F(StatusBarDual, ModePanelNumberGoesToTheBarsTag)
{
    // The message panel is off here, so the mode panel is number 1. With both on it comes second,
    // and the tag follows as "2".
    ui::StatusBarDualSetup(msg, info, false, true, true, true, true, true, false);
    ASSERT_EQ(msg->PanelCount(), 1);
    EXPECT_EQ(msg->Panel(1).ToolTipText(), QStringLiteral("Program mode"));
    EXPECT_EQ(msg->Tag().toString(), QStringLiteral("1"));

    ui::StatusBarDualSetup(msg, info);  // every panel
    ASSERT_EQ(msg->PanelCount(), 2);
    EXPECT_EQ(msg->Tag().toString(), QStringLiteral("2"));
    EXPECT_EQ(msg->Panel(2).AutoSize(), PanelAutoSize::Contents);
}

TEST_F(StatusBarDual, LoginPanelFirstWithoutAccvel)
{
    Session();
    PictureSwitch(false);
    ui::StatusBarDualSetup(msg, info, true, false, true, false, false, false, false);
    ASSERT_EQ(info->PanelCount(), 1);
    // The login panel is normally number 2, behind the ACCVEL panel; without that one it moves up
    // to number 1.
    EXPECT_EQ(info->Panel(1).Tag().toString(), QStringLiteral(" Yr:2024  Dist:05  Site: 12 "));
    EXPECT_EQ(info->Panel(1).ToolTipText(), QStringLiteral("User: JSMITH Dist: North Valley"));
}

TEST_F(StatusBarDual, LoginTextByYearAndModuleRights)
{
    DualSession& s = Session();
    PictureSwitch(false);
    // Two-digit years from 50 up belong to the 1900s and those below to the 2000s: 50 gives 1950,
    // 49 gives 2049. The GS part, W with the write right and R without, is left out when the
    // module is empty or only blanks.
    const struct {
        const char* year;
        const char* app;
        const char* module;
        bool write;
        const char* text;
    } cases[] = {
        {"24", "BRANTEL", "SKARNEL", true, " Yr:2024  Dist:05  Site: 12 GS: W"},
        {"24", "BRANTEL", "SKARNEL", false, " Yr:2024  Dist:05  Site: 12 GS: R"},
        {"24", "", "", true, " Yr:2024  Dist:05  Site: 12 "},
        {"24", "BRANTEL", "   ", true, " Yr:2024  Dist:05  Site: 12 "},
        {"50", "", "", false, " Yr:1950  Dist:05  Site: 12 "},
        {"49", "", "", false, " Yr:2049  Dist:05  Site: 12 "},
    };
    for (const auto& c : cases) {
        // The installed session is changed in place, so each pass also shows that the set-up reads
        // the year again.
        s.year = QString::fromLatin1(c.year);
        session::gstrSecurityApp = QString::fromLatin1(c.app);
        session::gstrSecurityModule = QString::fromLatin1(c.module);
        session::gbooModuleWrite = c.write;
        ui::StatusBarDualSetup(msg, info, true, true, true, false, true, true, false);
        // With the picture switched off the panel shows the text itself.
        EXPECT_EQ(info->Panel(2).Text(), QString::fromLatin1(c.text)) << c.year << c.app << c.write;
        EXPECT_EQ(info->Panel(2).Tag().toString(), QString::fromLatin1(c.text));
        EXPECT_TRUE(info->Panel(2).Picture().isNull());
    }

    // The student form, which no window asks for.
    s.year = QStringLiteral("24");
    ui::StatusBarDualSetup(msg, info, true, true, true, false, true, true, true);
    // This form fills the site up to four digits, so 12 becomes 0012.
    EXPECT_EQ(info->Panel(2).Tag().toString(), QStringLiteral(" District: 05 School: 0012 Year: 2024"));
}

TEST_F(StatusBarDual, LoginPanelAsAPictureOnTheYearColour)
{
    Session().year = QStringLiteral("23");  // earlier than the reference 2024
    PictureSwitch(true);
    ui::StatusBarDualSetup(msg, info, true, true, true, false, true, true, false);
    controls::StatusPanel& login = info->Panel(2);
    EXPECT_EQ(login.Text(), QString());
    EXPECT_EQ(login.Tag().toString(), QStringLiteral(" Yr:2023  Dist:05  Site: 12 "));
    // The panel takes its width from the picture, so it must not size itself to its now empty
    // text.
    EXPECT_EQ(login.AutoSize(), PanelAutoSize::None);
    ASSERT_FALSE(login.Picture().isNull());

    // The picture is as wide as the panel, 60 twips lower than the bar, on the earlier-year colour.
    const QImage image = login.Picture().toImage();
    // The image is measured in pixels and the panel in twips, hence the conversion.
    EXPECT_EQ(controls::PixelsToTwips(image.width()), login.Width());
    EXPECT_EQ(login.MinWidth(), login.Width());
    EXPECT_EQ(image.height(), controls::TwipsToPixels(315 - 60));
    // The bottom right corner lies clear of the text and shows the plain background.
    EXPECT_EQ(image.pixelColor(image.width() - 1, image.height() - 1), controls::ColorFromNumber(4210816));
    // ... and the text is drawn on it.
    bool inked = false;
    // The search stops at the first pixel that differs from the background.
    for (int x = 0; x < image.width() && !inked; ++x)
        for (int y = 0; y < image.height() && !inked; ++y)
            inked = image.pixelColor(x, y) != controls::ColorFromNumber(4210816);
    EXPECT_TRUE(inked);

    // A second window's set-up re-colours the shared picture; the first keeps its image.
    const QImage firstImage = image;
    // A new session with a later year than the reference gives a different colour.
    Session().year = QStringLiteral("25");
    auto* otherMsg = new StatusBar(QStringLiteral("sbrView(0)"), form.get());
    auto* otherInfo = new StatusBar(QStringLiteral("sbrView(1)"), form.get());
    ui::StatusBarDualSetup(otherMsg, otherInfo, true, true, true, false, true, true, false);
    EXPECT_EQ(otherInfo->Panel(2).Picture().toImage().pixelColor(0, 0), controls::ColorFromNumber(15218496));
    // The first panel must hold its own copy of the picture; if it shared the one just
    // re-coloured, its pixels would have changed too.
    EXPECT_EQ(info->Panel(2).Picture().toImage(), firstImage);
}

TEST_F(StatusBarDual, BarsInPixelsGetTheSamePicture)
{
    Session();
    PictureSwitch(true);
    for (StatusBar* bar : {msg, info})
        bar->SetScaleMode(controls::ScaleMode::Pixels);
    ui::StatusBarDualSetup(msg, info, true, true, true, false, true, true, false);
    // At 15 twips to the pixel the height of 315 twips is 21 pixels, and the picture's 255 twips
    // are 17.
    EXPECT_EQ(info->BarHeight(), 21);
    controls::StatusPanel& login = info->Panel(2);
    const QImage image = login.Picture().toImage();
    ASSERT_FALSE(image.isNull());
    // With the bar in pixels the panel width is in pixels too, so no conversion is needed.
    EXPECT_EQ(image.width(), login.Width());
    EXPECT_EQ(image.height(), 17);
}

TEST_F(StatusBarDual, WithoutASessionTheLoginPanelIsABlank)
{
    PictureSwitch(false);
    ui::StatusBarDualSetup(msg, info, true, true, true, false, true, true, false);
    // The expected value is a single blank, not an empty string, for text, tag and tip alike.
    EXPECT_EQ(info->Panel(2).Text(), QStringLiteral(" "));
    EXPECT_EQ(info->Panel(2).Tag().toString(), QStringLiteral(" "));
    EXPECT_EQ(info->Panel(2).ToolTipText(), QStringLiteral(" "));
}

}  // namespace
