#pragma once
// "Delete Multiple Files": asks for a date range of print files to delete. Nothing in the
// program opens it and its Delete button deletes nothing: after the question it says that
// the function is not implemented, and the window stays open.

#include "platform/controls/Form.h"

#include <array>

class QDateEdit;

namespace controls {
class ZRVChkBox;
class ZRVCommandButton;
}  // namespace controls

namespace admin {

class frmDelete : public controls::Form {
    Q_OBJECT
public:
    explicit frmDelete(QWidget* parent = nullptr);

    QDateEdit* ZRVDatePick1(int index) const { return index == 1 ? dates_[1] : dates_[0]; }
    controls::ZRVChkBox* ZRVCheckBox1() const { return check_; }
    controls::ZRVCommandButton* qcbOption(int index) const { return index == 1 ? delete_ : cancel_; }

    // 1 Delete, 0 Cancel.
    void qcbOption_Click(int Index);

protected:
    void Form_Load() override;

private:
    std::array<QDateEdit*, 2> dates_{};
    controls::ZRVChkBox* check_;
    controls::ZRVCommandButton* delete_;
    controls::ZRVCommandButton* cancel_;
};

}  // namespace admin
