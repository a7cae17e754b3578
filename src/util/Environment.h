#pragma once
// The start-up environment: the values every other part reads (util::Util()), the
// control centre's folder on PATH, the command line for the kernel, and the program's
// own reader of name=value pairs on the command line.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>

namespace util {

// The start routine's first call. Sets the data folder (created private), the window-name
// lists, the form feed, the two status levels (both 9 when the logging marker file
// exists), the control centre's folder on PATH, the install root (the parent of the
// program folder), routes the kernel's failed checks to the diagnostic log, and hands
// `arguments` (without the program name) to the kernel's command-line values.
// A level outside 16 bits raises 6; a log level that is no number raises 13.
void InitializeEXERequired(int16_t unused, int32_t displayLevel, const QVariant& logLevel,
                           const QStringList& arguments);

// Puts "<install root>/zrvcontrolcenter" (any case) in front of PATH when it holds a
// file, is absolute, and neither group nor others may write it; never twice. Failures
// are ignored.
void SetControlCenterPath();

// The value of strParmName= on the command line: the first match anywhere, ignoring
// case (also inside a longer word), up to the first "," or, unless booAllowBlanks, the
// first blank. strDefault when the name is absent or anything fails.
QString GetCommandLineParm(const QString& strParmName, const QString& strDefault, bool booAllowBlanks);

// strUserFilesFolder: the data folder's UserFiles, narrowed to SVR.<server>.PORT.<port>/<user>
// once the session object exists. Creates nothing. A user name "." or ".." raises 52.
void SetUserFilesFolder();

}  // namespace util
