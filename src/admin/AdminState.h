#pragma once
// The administration dialogs' globals in one place.

#include <QString>

namespace admin {

struct AdminState {
    // What was last typed into the password prompt; emptied each time it loads. A secret:
    // never logged, traced or shown.
    QString gstrEnteredPassword;
    // True while code changes the user lists' selection: their click handlers stand aside.
    bool gbooUserListUpdating = false;
};

AdminState& Admin();
// A fresh state (tests).
void ResetAdminForTesting();

}  // namespace admin
