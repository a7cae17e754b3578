#pragma once
// The splash and progress window: a narrow bar at the top of the screen with a caption
// line and a progress meter, shown and updated by SetSplash. It is also the door to the
// status window. Its state outlives unloading: the window is unloaded and loaded again
// many times in a run. Closing it by hand before the program ever closed it itself ends
// the program.

#include "platform/controls/Form.h"

#include <cstdint>

class QLabel;

namespace controls {
class ZRVProgressMeter;
}

namespace ui {

class DueTimer;

class frmSplash : public controls::Form {
    Q_OBJECT
public:
    frmSplash();

    // One report. A negative intPercent closes the window (even while blocked or
    // closing) and becomes 0. Otherwise nothing happens while blocked or closing.
    // lngWaitForServer 1 begins a wait: the caption line shows strWaitForServerCaption,
    // strCaption receives the caption line it replaced, and a hidden window is shown.
    // 2 ends it: a window that was visible gets strCaption and its meter back, one that
    // was hidden closes again. 0 is an ordinary report: it shows the window (with
    // booTVNMode only if it was never shown), sets title, caption line and meter (the
    // meter plus intAdd when intAdd > 0; 0 keeps the meter; at most 100) and writes the
    // percentage used back into intPercent; booAutoHide closes the window five seconds
    // later unless another report comes first.
    static void SetSplash(const QString& strTitle, QString& strCaption, int16_t& intPercent, int16_t intAdd,
                          bool booAutoHide, int32_t lngWaitForServer, const QString& strWaitForServerCaption,
                          bool booTVNMode);
    // True makes later reports do nothing except closing; loading the window clears it.
    static void BlockStatusMessages(bool booBlockStatusMessages);

    void tmrShow_Timer();
    void lblCaption_DblClick();
    void ZRVProgressMeter1_Click();

    // Forgets the window and its state (tests).
    static void ResetForTesting();

protected:
    void Form_Load() override;
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;

private:
    QLabel* lblCaption_;
    controls::ZRVProgressMeter* ZRVProgressMeter1_;
    DueTimer* tmrShow_;
};

}  // namespace ui
