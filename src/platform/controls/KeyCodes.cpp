/*
 * Two stateless translations for key events: one turns a key into a single number by range or by
 * table, the other folds the modifier flags into a bit mask. Neither looks at the other's input.
 */
#include "platform/controls/KeyCodes.h"

namespace controls {

int VbKeyCode(int qtKey)
{
    // Qt numbers digits and capital letters by their ASCII codes, which are the virtual-key codes
    // too: Key_A passes as 65.
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z))
        return qtKey;
    // F1 is 112 and the rest follow in order, so F5 gives 112 + 4 = 116.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return 112 + (qtKey - Qt::Key_F1);
    switch (qtKey) {
    case Qt::Key_Backspace: return kVbKeyBack;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 9;  // Shift+Tab arrives as a key of its own
    case Qt::Key_Return:
    case Qt::Key_Enter: return kVbKeyReturn;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return kVbKeyInsert;
    case Qt::Key_Delete: return kVbKeyDelete;
    default: return 0;
    }
}

int VbShift(Qt::KeyboardModifiers modifiers)
{
    return (modifiers & Qt::ShiftModifier ? kVbShiftMask : 0) | (modifiers & Qt::ControlModifier ? kVbCtrlMask : 0)
        | (modifiers & Qt::AltModifier ? kVbAltMask : 0);
}

}  // namespace controls
