#pragma once
// The administration dialogs' globals in one place.

#include <QString>

namespace admin {

struct AdminState {
    // What was last typed into the password prompt; emptied each time it loads. A secret:
    // never logged, traced or shown.
    QString gstrEnteredPassword;
};

AdminState& Admin();
// A fresh state (tests).
void ResetAdminForTesting();

}  // namespace admin
