#pragma once
// The message panel of a window's status bar and small text and window helpers that
// nearly every part of the program calls. IsBlank and RaiseError live in util.

#include <QObject>
#include <QString>
#include <cstdint>

namespace controls {
class Form;
}

namespace ui {

// The message panel is panel 1 of a status bar (controls::StatusBar): its text is what
// the user sees, its tag keeps the message. The bar is passed as any control: no control
// raises 91, a control that is not a status bar 438, a bar without panel 1 35600.

// Sets panel 1's text, then its tag, to the message. A failure is reported at status
// level 6 and raised again with its number and description.
void SetStatusBarMessage(QObject* bar, const QString& message);
// Panel 1's text, or its tag as text when the text is blank.
QString GetStatusBarMessage(QObject* bar);
// Empties panel 1's text, then its tag.
void ClearStatusBarMessage(QObject* bar);

// "Sunday" for 1 to "Saturday" for 7; "Unknown" for any other number.
QString DayOfWeek(int32_t day);

// The text without any occurrence of the first character of pstrChar (a blank when
// pstrChar is empty); case counts.
QString RemoveChar(const QString& pstrString, const QString& pstrChar);

// Every run of blanks becomes one blank and trailing blanks go; leading blanks become one.
QString SquishString(const QString& strIn);

// True when a window of that name is loaded (names compared ignoring case).
bool IsFormLoaded(const QString& name);

// The outermost window of frm's owner chain, or nothing when frm has no owner. A window's
// owner is the window its parent widget belongs to.
controls::Form* TopmostOwner(controls::Form* frm);
// The handle of that window, 0 when frm has no owner.
int64_t TopmostWindowHandle(controls::Form* frm);

// The window with that handle, loaded or not; nothing when there is none.
controls::Form* FormFromHandle(int64_t hWnd);

}  // namespace ui
