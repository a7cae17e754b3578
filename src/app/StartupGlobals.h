#pragma once
// The start-up chain's globals: task-option slices, look-back limits, the preferences read
// when the settings arrive, the suite's user lists from the master file, and the memory of
// the rights on server users. What the host link's replies read (the load preferences, the
// loaded users, the look-back date, the print-file folder, the user-security entries)
// lives in hostlink::HostLinkState.

#include "platform/kernel/KeyedContainer.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace app {

struct StartupGlobals {
    // MAIN options read when the settings arrive.
    int32_t glngMaxMonthsAllowed = 2;   // positions 33-34, 1..60, else 2: the absolute cap
    int32_t glngMaxMonthsOverride = 0;  // positions 27-28: the security maximum
    bool gbooMaxMonthsOverride = false; // position 26 is "Y"
    QString gstrDeleteOption;           // position 32: "N" withholds deleting
    QString gstrChangeTitleOption;      // position 35: "N" withholds Change Report Title
    QString gstrChangeOwnerOption;      // position 36: only "Y" grants Change Report Owner

    // Preferences of section "GENERAL" read when the settings arrive.
    QString gstrPreviewModeLimit = QStringLiteral("300");
    QString gstrPreviewMode = QStringLiteral("1");
    QString gstrPositionSearch = QStringLiteral("0");
    QString gstrPositionSearchLines = QStringLiteral("10");
    int32_t glngOneDayOnly = 0;
    // The standing answer for jobs with several print files (2 once the settings arrived).
    int32_t gJobFileSelection = 0;
    // The stamp of the program's file in the control centre's folder; empty when unknown.
    QString gstrVersionDate;
    // The settings arrival's first part has run to its end.
    bool booSettingsDone = false;
    // The settings arrival's first part is running (it waits for the host, letting events run).
    bool booSettingsRunning = false;
    // Some settings answer has arrived (the stored preferences can be read).
    bool booSettingsArrived = false;
    // The start stopped waiting for the settings and is closing: what the settings server
    // sends for it afterwards is let go.
    bool booSettingsGivenUp = false;

    // The master lists by list name ("D_USER1"), and the suite's users from it: index 0 is
    // empty in all three, records from 1 on, linked by index.
    std::shared_ptr<kernel::KeyedContainer> gMasterLists;
    std::vector<QByteArray> gTVNUsers{QByteArray()};
    std::vector<QByteArray> gTVNServerUsers{QByteArray()};
    std::vector<QByteArray> gTVNUserDescs{QByteArray()};

    // The host daemon's address and port as the start routine worked them out.
    QString gstrServerAddress;
    QString gstrServerPort;

    // Select User(s) may be used: as designed until the tab rights and the user-security
    // entries decide (the menu item follows it while the main window is loaded).
    bool booSelectUsersEnabled = true;
    // The user-security entries have been read (once a run) and whether they let the user
    // see every server user.
    bool booServerUserAccessRead = false;
    bool booAllServerUsers = false;

    // The local copies have been removed by the closing (by the main window's unload or by
    // the shutdown), so they are not removed twice.
    bool booLocalCopiesRemoved = false;
    // "SaveLocal" as it stood when the shutdown began; -1 while unknown (the settings had
    // not arrived), which keeps the copies.
    int32_t lngSaveLocalOnClose = -1;
};

}  // namespace app
