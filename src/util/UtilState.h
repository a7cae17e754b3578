#pragma once
// The process-wide values the start-up environment fixes and the whole program reads.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace util {

inline constexpr qsizetype kGenericCopySize = 8000;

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
    // The status the program's run ends with: 0, or another once a failure has forced
    // the close (the settings server lost).
    int runExitStatus = 0;
    // The 8000-byte transfer buffer through which fixed-layout records go into requests
    // and come out of replies (route records, profile parameters, preset records). Every
    // user sets the bytes it reads before reading them.
    QByteArray gGenericCopy = QByteArray(kGenericCopySize, ' ');

    // Diagnostic log.
    bool booLogStarted = false;        // the first call has been made
    bool booLoggingOn = false;         // once on, never off again
    bool booProcessChecked = false;    // the process list has been looked at once
    int64_t lngNextProcessCheckMs = 0; // monotonic time after which it is looked at again
    QString strLogStamp;               // yyyymmdd_hhmmss of the first call
    QString strLogFolder;              // the log folder as found, whatever its case
    int32_t lngLogLineCount = 0;
    bool booLoggingOnChecked = false;  // the marker file has been looked for
    bool booLoggingOnFound = false;

    // Status messages.
    int32_t lngStatusCount = 0;        // every counted Add_status call
    int32_t lngStatusTimeStamp = 0;    // milliseconds since midnight of the latest call
};

UtilState& Util();

// The orderly close has begun: a command goes no further.
inline bool Closing() { return Util().gbooClosing; }

// A fresh state (tests).
void ResetUtilForTesting();

}  // namespace util
