#pragma once
// "Select number of months to search for files.": how far back the next search for the
// host's print files looks. A modal dialog that only sets the opener's look-back values
// and closes itself after any of its buttons; the close box changes nothing.

#include "platform/controls/Form.h"

#include <cstdint>

class QPushButton;

namespace controls {
class ZRVCombo;
}

namespace admin {

// The values the dialog sets, owned by its opener.
struct LookBackValues {
    int32_t* glngMaxMonths;         // 0 all months; -1 the Cancel answer
    bool* gbooSearchOneDayBack;     // the next search looks back one day
    int32_t* glngOneDayOnly;        // the "one day back" preference, 1 on
};

class dlgSetMonths : public controls::Form {
    Q_OBJECT
public:
    explicit dlgSetMonths(LookBackValues values, QWidget* parent = nullptr);

    QPushButton* cmdDay() const { return cmdDay_; }
    QPushButton* cmdOne() const { return cmdOne_; }
    QPushButton* cmdtwo() const { return cmdtwo_; }
    QPushButton* cmdThree() const { return cmdThree_; }
    QPushButton* cmdAll() const { return cmdAll_; }
    QPushButton* cmdUseList() const { return cmdUseList_; }
    QPushButton* cmdCancel() const { return cmdCancel_; }
    // Entries "1" to "60": entry n is n months.
    controls::ZRVCombo* qcbMonths() const { return qcbMonths_; }

protected:
    void Form_Load() override;

private:
    // Sets the months (and the one-day switch when given) and closes.
    void Choose(int32_t months, bool oneDayBack);

    LookBackValues values_;
    QPushButton* cmdDay_;
    QPushButton* cmdOne_;
    QPushButton* cmdtwo_;
    QPushButton* cmdThree_;
    QPushButton* cmdAll_;
    QPushButton* cmdUseList_;
    QPushButton* cmdCancel_;
    controls::ZRVCombo* qcbMonths_;
};

}  // namespace admin
