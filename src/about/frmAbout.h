#pragma once
// The about and diagnostics window. Referring to it (controls::FormInstance<frmAbout>())
// loads it hidden; OK only hides it, and it has no close box, so it stays loaded until
// the program's shutdown unloads every window. The picture service dresses Picture1
// (the suite logo) and picBigIcon (the calling program's large icon).

#include "platform/controls/Form.h"

class QLabel;
class QPushButton;

namespace about {

class frmAbout : public controls::Form {
    Q_OBJECT
public:
    frmAbout();

    QLabel* Picture1() const { return picture1_; }
    QLabel* picBigIcon() const { return picBigIcon_; }

    void cmdOK_Click();

private:
    QLabel* picture1_;
    QLabel* picBigIcon_;
    QPushButton* cmdOK_;
};

}  // namespace about
