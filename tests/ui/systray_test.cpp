// The tray icon: without a notification area every call does nothing; the texts reach
// the desktop trimmed and cut to their limits.

#include "TestSupport.h"

#include "ui/modSystray.h"

#include <QSystemTrayIcon>

namespace {

TEST(SystrayTest, WithoutANotificationAreaEveryCallDoesNothing)
{
    if (QSystemTrayIcon::isSystemTrayAvailable())
        GTEST_SKIP() << "this desktop has a notification area";
    const QIcon icon;
    ui::RemoveTrayIcon(1);  // never added
    ui::AddTrayIcon(icon, 1, QStringLiteral("Skarnel"));
    EXPECT_FALSE(ui::TrayIconShown());
    ui::ShowTrayBalloon(icon, 1, QStringLiteral("New print/report files found.\r\nThis setting is in File|Preferences"),
                        QStringLiteral("Skarnel - New Files"));
    ui::ClearTrayBalloon(icon, 1);
    ui::RemoveTrayIcon(1);
    EXPECT_FALSE(ui::TrayIconShown());
}

TEST(SystrayTest, TextsAreCutToTheirFields)
{
    const QString longText(400, QLatin1Char('x'));
    EXPECT_EQ(ui::TrayTip(QStringLiteral("  Skarnel  ")), QStringLiteral("Skarnel"));
    EXPECT_EQ(ui::TrayTip(QStringLiteral("  ") + longText).size(), 127);
    EXPECT_EQ(ui::TrayTip(QString(127, QLatin1Char('t'))).size(), 127);
    EXPECT_EQ(ui::BalloonText(longText).size(), 255);
    EXPECT_EQ(ui::BalloonTitle(longText).size(), 63);

    // Balloon texts are passed as given: blanks and line breaks stay.
    const QString text = QStringLiteral(" New print/report files found.\r\nThis setting is in File|Preferences ");
    EXPECT_EQ(ui::BalloonText(text), text);
    EXPECT_EQ(ui::BalloonTitle(QStringLiteral(" Skarnel - New Files ")), QStringLiteral(" Skarnel - New Files "));
}

}  // namespace
