#pragma once
// Whether a window's captions fit their boxes: every shown label, button, check box,
// option, frame caption, tab, column header, grid cell and drop list's shown item whose text
// needs more room than its box gives it (the box cut by the controls around it and by the
// window's edge), at the font the control draws with; every control that starts above the
// room its frame gives (on the frame's caption or top line); and every tool bar button that
// lies partly outside its bar. Apart from the texts: every shown control that the window
// itself cuts.

#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>
#include <vector>

namespace testsupport {

struct Overflow {
    QString control;  // the control's path of names below the window, and what is measured
    QString text;
    int width = 0;    // pixels missing across
    int height = 0;   // and down
    QSize need;       // what the text takes
    QSize room;       // what the box gives, as far as it is in view
};

std::vector<Overflow> TextOverflows(QWidget* window);

// A control that its window cuts: where it lies and what of it is in view, in the window's
// coordinates.
struct Cut {
    QString control;
    QRect place;
    QRect inView;
};

// Every shown control of the window (its own windows aside) whose place, mapped to the
// window, runs past the window's inside or under its menu bar. A control whose parent is cut
// already is told by its parent; a bare panel, which shows only its background, is not told
// itself, but the controls it holds are.
std::vector<Cut> ControlsOutsideWindow(QWidget* window);

// One line per overflow, "window: control "text" needs W more pixels across, H down".
QString Describe(const QString& window, const std::vector<Overflow>& overflows);
// One line per cut control, "window (inside WxH from x,y): control at x,y WxH shows WxH".
QString Describe(const QString& window, const QRect& inside, const std::vector<Cut>& cuts);

// The window's inside where its controls go: below the menu bars along its top.
QRect ControlArea(QWidget* window);

}  // namespace testsupport
