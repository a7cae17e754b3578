#pragma once
// The session subsystem's globals in one place: the rights of the year last requested,
// the help links and the two start-up records, and the way down to the program's
// shutdown, which lives above this library.

#include "platform/kernel/ZRVCollection.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace rqm {
class Record;
}

namespace session {

struct HelpLink {
    QString LinkType;  // 4 characters
    QString Key;       // 30
    QString Program;   // 30
    QString Title;     // 80
    int32_t MenuIndex = 0;
};

struct SessionState {
    // Rights of the year last requested (gZRVClass itself is the seam's session::gZRVClass).
    std::shared_ptr<kernel::ZRVCollection> gcolModuleSecurity;
    std::shared_ptr<kernel::ZRVCollection> gcolTaskSecurity;
    std::shared_ptr<rqm::Record> gModuleSecurityEntry;
    std::shared_ptr<rqm::Record> gTaskSecurityEntry;
    // True while the last request gave no collection: every right is refused until a
    // later request succeeds.
    bool rightsUnavailable = false;
    // The instance-id variable of the shared module; nothing in this program sets it.
    int32_t lngTVNInstanceID = 0;

    // Help links: element 0 is a placeholder.
    std::vector<HelpLink> gHelpLinks{HelpLink{}};
    int32_t glngHelpMetaState = 0;

    // The start-up log and message records.
    std::shared_ptr<kernel::ZRVCollection> colLog;
    std::shared_ptr<kernel::ZRVCollection> colMessage;
};

SessionState& State();
// A fresh state (tests).
void ResetStateForTesting();

// The program's orderly shutdown, installed by the application above this library.
using CloseDownFunction = void (*)();
void SetCloseDown(CloseDownFunction function);
// Runs the installed shutdown; nothing when none is installed.
void CallCloseDown();

// The program's file name without folder and extension, as the session reports it.
QString ExeName();

}  // namespace session
