#pragma once
// Key codes and shift masks as the windows' code and the controls' key events carry them:
// the numbers of the old platform's virtual keys (13 Enter, 46 Delete, 65 to 90 the
// letters) and a shift mask of 1 Shift, 2 Ctrl, 4 Alt.

#include <Qt>

namespace controls {

inline constexpr int kVbKeyBack = 8;
inline constexpr int kVbKeyReturn = 13;
inline constexpr int kVbKeyInsert = 45;
inline constexpr int kVbKeyDelete = 46;

inline constexpr int kVbShiftMask = 1;
inline constexpr int kVbCtrlMask = 2;
inline constexpr int kVbAltMask = 4;

// The key code of a Qt key; 0 for a key that has none here.
int VbKeyCode(int qtKey);

// The shift mask of the modifiers held (the keypad and meta modifiers count for nothing).
int VbShift(Qt::KeyboardModifiers modifiers);

}  // namespace controls
