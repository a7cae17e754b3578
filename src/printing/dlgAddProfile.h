#pragma once
// The profile-name dialog of the print dialog: the user types a name, OK adds it as a new
// profile of the chosen type and saves it at once, or offers to overwrite a profile of
// that name. Every road closes the dialog; the caller sets the caption before showing it.

#include "platform/controls/Form.h"

#include <QString>

class QPushButton;
class QShowEvent;

namespace controls {
class ZRVTextBox;
}

namespace printing {

class frmPrint;

class dlgAddProfile : public controls::Form {
    Q_OBJECT
public:
    explicit dlgAddProfile(frmPrint& print, QWidget* parent = nullptr);

    controls::ZRVTextBox* qtxtbxProfileName() const { return qtxtbxProfileName_; }
    QPushButton* OKButton() const { return OKButton_; }
    QPushButton* CancelButton() const { return CancelButton_; }

    void OKButton_Click();
    void CancelButton_Click();
    // Appends the entry to the store and the name list and selects it, flagging it unsaved
    // first so that the selection fetches nothing.
    void AddNewProfile(const QString& strProfileName);

    // At most this many characters can be typed.
    static constexpr int kMaxName = 30;

protected:
    void Form_Load() override;
    void showEvent(QShowEvent* event) override;

private:
    frmPrint& print_;
    controls::ZRVTextBox* qtxtbxProfileName_;
    QPushButton* OKButton_;
    QPushButton* CancelButton_;
};

}  // namespace printing
