#pragma once
// What the viewer reads of the main window and reaches of the parts above it (rights,
// preferences, the print dialog and the output runs). The main window plugs these in at
// its load; until then each has a harmless default: every right granted, the preferences at
// their defaults, and the output procedures a level-6 "... not built yet" status line.

#include <QIcon>
#include <QString>
#include <cstdint>
#include <functional>

namespace viewer {

// The output rights of the main window (each flag withholds its right; noOutput all).
struct Rights {
    bool noOutput = false;
    bool noPrint = false;
    bool noRoute = false;
    bool noDownload = false;
    bool noWord = false;
    bool noExcel = false;
    bool noExcelWizard = false;
    bool noPDF = false;
    bool noCopy = false;
};

struct ViewerHooks {
    // Asked when the commands are enabled and again when one runs.
    std::function<Rights()> rights;
    // Preferences of section "GENERAL".
    std::function<QString()> strDefaultFontSize;
    std::function<QString()> gstrPositionSearch;
    std::function<QString()> gstrPositionSearchLines;
    std::function<int32_t()> glngUseNetExcelWord;
    // The main window's icon, which the viewer takes as its own.
    std::function<QIcon()> mainIcon;
    // Resets the main window's view button of the slot.
    std::function<void(int slot)> TurnOffCoolButton;
    // The print dialog with the viewer's key, shown modally.
    std::function<void(const QString& tag)> ShowPrintDialog;
    // The output runs: the one-file hand-off (5: the PDF converter) and the PDF run.
    std::function<void(int32_t kind, bool flag)> SendFileToo;
    std::function<void(bool booInit)> ProcessPDFFiles;
    // glngOutputFilesMode: 2 one file, 3 several.
    std::function<void(int32_t mode)> SetOutputFilesMode;
};

ViewerHooks& Hooks();
// Every hook back to its default (tests).
void ResetHooksForTesting();

// The hooks' answers with their defaults applied.
Rights CurrentRights();
QString DefaultFontSize();
QString PositionSearch();
QString PositionSearchLines();
int32_t UseNetExcelWord();

}  // namespace viewer
