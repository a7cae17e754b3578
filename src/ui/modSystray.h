#pragma once
// The program's one icon in the desktop's notification area, with a tip and a balloon.
// Where the desktop has no notification area every call does nothing. The window
// handles name the window that gets the icon's mouse events; nothing acts on them, so
// they are taken for the callers' sake only.

#include <QIcon>
#include <QString>
#include <cstdint>

namespace ui {

void AddTrayIcon(const QIcon& icon, int64_t hWnd, const QString& tip);
void RemoveTrayIcon(int64_t hWnd);
// Clears a balloon on show first, so a second one replaces the first.
void ShowTrayBalloon(const QIcon& icon, int64_t hWnd, const QString& balloonText, const QString& balloonTitle);
void ClearTrayBalloon(const QIcon& icon, int64_t hWnd);

// The texts as they reach the desktop: the tip trimmed and cut to 127 characters, the
// balloon text to 255 and its title to 63, as callers have always been limited to.
QString TrayTip(const QString& tip);
QString BalloonText(const QString& text);
QString BalloonTitle(const QString& title);

// True while the icon is in the notification area.
bool TrayIconShown();

}  // namespace ui
