#pragma once
// Pictures and icons by name for the windows and the about box, and window placement:
// keeping a resized window within limits and on the screen, and bringing a window to the
// front.

#include <QPixmap>
#include <QString>
#include <cstdint>
#include <functional>

namespace controls {
class Form;
}

namespace ui {

// The picture or icon (kind 0 or 1) of that name at width by height pixels. disabled asks
// for the disabled look: "_d" is appended to name, and the caller's name keeps it. A
// window handle other than 0 also gives that window's outermost owner the small icon.
// A null picture when the set has no such name.
QPixmap GetStdResPicture(QString& name, bool windowIcon, int64_t hWnd, int32_t kind, bool disabled, int32_t width,
                         int32_t height);

// The program's small icon as a form's own window icon (and its outermost owner's); the
// form keeps its icon when the set has none.
void SetProgramWindowIcon(controls::Form& form);

// Gives the outermost owner of the window with that handle (the window itself when it has
// no owner) the 16 by 16 icon of that name; a name without an icon changes nothing.
void SetWindowSmallIcon(int64_t hWnd, const QString& name);

// Dresses the about box (loading it hidden when it is not loaded): the suite logo, the
// calling program's icon as its window icon and large icon, and that icon as the large
// icon of its outermost owner.
void SetAboutPictures(const QString& iconName);

// What a test is told of: each fetch a caller makes (the name as asked, "_d" included) and
// each SetAboutPictures (about true, its icon name). The about box's own fetches are not told.
struct PictureCall {
    bool about = false;
    QString name;
    int32_t width = 0;
    int32_t height = 0;
};
using PictureObserver = std::function<void(const PictureCall&)>;
// An empty observer stops the telling.
void SetPictureObserverForTesting(PictureObserver observer);

// Keeps a window that is neither maximized nor minimized within the limits, in twips: a
// size limit of 0 or less and a position limit of -1 mean none. A window whose bottom or
// right edge lies less than 600 twips from the desktop's top or left edge, or whose top or
// left edge lies beyond the desktop, returns to 0 on that axis. The place of a window that is
// not on the screen yet (still being shown or framed) is left as it is.
void EnforceFormSizeLimits(controls::Form* frm, int32_t minWidth, int32_t minHeight, int32_t minTop,
                           int32_t minLeft, int32_t maxWidth, int32_t maxHeight, int32_t maxTop, int32_t maxLeft);

// Brings the window with that handle in front of all windows and makes it the active one;
// reports its steps at status level 6.
void MakeWindowAlwaysTopThenNormal(int64_t frmHwnd, const QString& strCallingFrom);

}  // namespace ui
