#pragma once
// The process-wide values the start-up environment fixes and the whole program reads.

#include <QString>
#include <QStringList>
#include <cstdint>

namespace util {

struct UtilState {
    QString strDataFolder;        // per-user data folder, no trailing separator
    QString strInstallRoot;       // parent of the program folder
    QString strUserFilesFolder;   // per server, port and user once a session exists
    int16_t intStatusDisplayLevel = -1;  // highest status level shown
    int16_t intStatusLogLevel = -1;      // highest status level logged
    QString strFormFeed = QString(QChar(12));
    QStringList strDisabledForms{QString()};        // index 0 is an empty element
    QStringList strDisabledFormsExcept{QString()};  // likewise
    // Set once when the orderly shutdown begins; many services do nothing afterwards.
    bool gbooClosing = false;
};

UtilState& Util();
// A fresh state (tests).
void ResetUtilForTesting();

}  // namespace util
