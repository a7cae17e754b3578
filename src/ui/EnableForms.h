#pragma once
// Locking and unlocking every loaded window, visible or hidden, while the program waits
// or works. Each procedure remembers by name the windows it disabled, in a list of its
// own, and enables windows of those names again on unlock. There is no nesting count:
// one unlock undoes every lock of the same procedure since the last unlock.

#include <QString>

namespace ui {

// False disables every enabled window (and shows the hourglass); true enables the
// remembered ones again (and sets the default pointer).
void EnableAllForms(bool booEnable);

// The same, leaving enabled the windows whose upper-cased name equals one of the four
// names exactly as given (so a name must be given in upper case to match), and leaving
// the mouse pointer alone when booNoHourglass.
void EnableAllFormsExcept(bool booEnable, const QString& strExceptForm1 = QStringLiteral("FRMSPLASH"),
                          const QString& strExceptForm2 = QStringLiteral("NOFORM2"),
                          const QString& strExceptForm3 = QStringLiteral("NOFORM3"),
                          const QString& strExceptForm4 = QStringLiteral("NOFORM4"), bool booNoHourglass = false);

}  // namespace ui
