#pragma once
// Handing a plain copy of a report to the word processor or the spreadsheet: the name of
// the new file in the print-file folder, and the start of the suite's net utility with the
// command that asks it to open that file.

#include "platform/runtime/DateTime.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace output {

// The preferences the word-processor command carries (the main window loads them).
struct WordPreferences {
    int32_t wordOrient = 0;     // 0 landscape, 1 portrait
    int32_t wordFontSize = 5;   // a position in the preferences' list; the size is 3 more
    QString wordFontName = QStringLiteral("Courier New");
};
// Where the launcher reads them; until the main window installs its own, the defaults.
void SetWordPreferencesSource(std::function<WordPreferences()> source);

// A new name in the print-file folder (hostlink's gPrintFileFolder; the prefix names the
// same folder and is not used): the folder, the time as "MMss" (month, then second), a
// counter "01" to "99" and FName and FType as given. The first counter whose file does not
// exist wins; when all exist the user is told and the name is empty. No file is created.
QString BuildFileName(const QString& Prefix, const QString& FName, const QString& FType);
// The same with the clock and the folder given (tests).
QString BuildFileNameIn(const QString& folder, const QString& FName, const QString& FType,
                        const std::function<rt::Date()>& now);

// The net utility's command text for a kind (2 word processor, 1 spreadsheet import wizard,
// any other the spreadsheet), exactly as the suite writes it: the program folder,
// "\ZRVNETUTL.exe " and the pairs, which begin with a blank of their own.
QString NetUtilCommandText(int kind, const QString& filefrompath, const QString& filefrom);
// The program that actually starts: "zrvnetutl" in the program folder.
QString NetUtilProgram();

// Starts the net utility without waiting, with the pairs of the command text as its one
// argument. A missing utility, or one that ends with a failure (no program could open the
// file), is told on the status line and in the history with where the file is; a value
// holding ";" or "=" is refused with a message.
void ZRVNETUTL_Open_Excel_Word(int kind, const QString& filefrompath, const QString& filefrom);

// Installs the output port of the host link (OutputRun.h): the run's continuation and these
// two, for the hand-offs that end a transfer.
void InstallNetUtilityPort();

}  // namespace output
