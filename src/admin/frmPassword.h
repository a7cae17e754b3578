#pragma once
// The console password prompt "Enter Password": one masked line and OK, shown modally by
// the server command console. It only collects what is typed into
// Admin().gstrEnteredPassword; the console compares it and counts wrong entries. There is
// no Cancel and no close box: OK (or Enter) is the only way out, an empty entry included.

#include "platform/controls/Form.h"

class QLineEdit;
class QPushButton;

namespace admin {

class frmPassword : public controls::Form {
    Q_OBJECT
public:
    explicit frmPassword(QWidget* parent = nullptr);

    QLineEdit* txtPassword() const { return txtPassword_; }
    QPushButton* OKButton() const { return okButton_; }

    // Stores the text as typed (nothing trimmed) and unloads the prompt.
    void OKButton_Click();

protected:
    void Form_Load() override;
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;

private:
    QLineEdit* txtPassword_;
    QPushButton* okButton_;
};

}  // namespace admin
