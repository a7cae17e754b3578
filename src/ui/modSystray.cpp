#include "ui/modSystray.h"

#include "platform/runtime/Strings.h"

#include <QSystemTrayIcon>
#include <memory>

namespace ui {

namespace {

constexpr qsizetype kTipChars = 127;
constexpr qsizetype kInfoChars = 255;
constexpr qsizetype kTitleChars = 63;

// Created on the first add and kept for the run, like the one record the calls share.
std::unique_ptr<QSystemTrayIcon>& Tray()
{
    static std::unique_ptr<QSystemTrayIcon> tray;
    return tray;
}

bool Available() { return QSystemTrayIcon::isSystemTrayAvailable(); }

}  // namespace

QString TrayTip(const QString& tip) { return rt::Left(rt::Trim(tip), kTipChars); }
QString BalloonText(const QString& text) { return rt::Left(text, kInfoChars); }
QString BalloonTitle(const QString& title) { return rt::Left(title, kTitleChars); }

void AddTrayIcon(const QIcon& icon, int64_t hWnd, const QString& tip)
{
    (void)hWnd;
    if (!Available())
        return;
    auto& tray = Tray();
    if (!tray)
        tray = std::make_unique<QSystemTrayIcon>();
    tray->setIcon(icon);
    tray->setToolTip(TrayTip(tip));
    tray->show();
}

void RemoveTrayIcon(int64_t hWnd)
{
    (void)hWnd;
    if (Tray())
        Tray()->hide();
}

void ClearTrayBalloon(const QIcon& icon, int64_t hWnd)
{
    (void)hWnd;
    auto& tray = Tray();
    if (!tray || !tray->isVisible())
        return;
    // The desktop takes a shown notification down by itself; what stays is the icon.
    tray->setIcon(icon);
}

void ShowTrayBalloon(const QIcon& icon, int64_t hWnd, const QString& balloonText, const QString& balloonTitle)
{
    ClearTrayBalloon(icon, hWnd);
    auto& tray = Tray();
    if (!tray || !tray->isVisible())
        return;
    tray->showMessage(BalloonTitle(balloonTitle), BalloonText(balloonText), QSystemTrayIcon::Information);
}

bool TrayIconShown() { return Tray() && Tray()->isVisible(); }

}  // namespace ui
