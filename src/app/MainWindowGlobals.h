#pragma once
// The main window's globals: preferences of settings section "GENERAL", rights flags, busy
// marks and the console's state. What the host link's replies read (offset lines, the file
// sort, the new-files switches, the current tab, the look-back and load switches) lives in
// hostlink::HostLinkState instead, once.

#include <QString>
#include <array>
#include <cstdint>

namespace app {

struct MainWindowGlobals {
    // Preferences of section "GENERAL" that the main window's load reads, at their defaults.
    int32_t glngUserPrintFileWidth = 0;      // line width of report files: 134, 256, 0 actual size, else that width
    int32_t glngSystemPrintFileWidth = 134;  // of job listings, the same values
    int32_t glngUseLocalCopy = 0;            // 0 always, 1 ask, 2 never
    int32_t glngDeleteAfterPrinting = 2;     // the host file after printing: 0 always, 1 ask, 2 never
    int32_t glngPrintDateTimeStamp = 0;      // 0 no, 1 yes, 2 on the next page
    int32_t glngPrintersLoadFast = 0;        // 1 loads the printer list the faster way
    int32_t glngLinkPrintStdlistUsers = 0;   // 1: choosing a report-file user also chooses their job listings
    int32_t glngUseNetExcelWord = 1;         // 1: word processor and spreadsheet through the net utility
    int32_t glngWordFontSize = 5;            // a position in the preferences' size list; the size is 3 more
    int32_t glngWordOrient = 0;              // 0 landscape, 1 portrait
    QString gstrWordFontName = QStringLiteral("Courier New");
    int32_t glngSaveLocal = 2;               // 0 or 2 remove the local copies on closing, 3 keeps them
    int32_t glngCheckForFiles = 1;           // new-files check: 0 every 30 seconds, 1 every minute, 2 never
    QString strDefaultFontSize = QStringLiteral("7.50");  // of the viewer and the designer, as text

    // Rights, set once by the load: each flag withholds its right, except gbooGlobalProfiles,
    // which grants one. gbooNoOutput covers all the output rights after it.
    bool gbooNoOutput = false;
    bool gbooNoPrint = false;
    bool gbooNoRoute = false;
    bool gbooNoDownload = false;
    bool gbooNoWord = false;
    bool gbooNoExcel = false;
    bool gbooNoExcelWizard = false;
    bool gbooNoPDF = false;
    bool gbooNoCopy = false;
    bool gbooGlobalProfiles = false;
    // "A", "K" or "N" (any case) when the rights fix glngUseLocalCopy; "U" when the user chooses.
    QString gstrLocalCopyRule = QStringLiteral("U");
    // The title and owner options of the "MAIN" rights are the start-up chain's (StartupGlobals).

    // The window's own state.
    bool booLoading = false;                   // while the load runs
    bool booProtectedCommandsAllowed = true;   // the console may run protected commands
    int64_t lngFilterDueTime = -1;             // when the job-listing filter runs (monotonic ms); -1 none pending
    // Grids 0 to 3 whose column widths changed since they were last saved (4 and 5 unused).
    std::array<bool, 6> gbooGridColsChanged{};
    int32_t glngNewFilesTicks = 0;             // ticks of Timer1 since the last new-files check

    // Busy marks: a command started while its own road is busy is dropped.
    bool booOptionsBusy = false;
    bool booMainToolbarBusy = false;
    bool booViewToolbarBusy = false;
    // From a delete's question to its end: no file opens meanwhile.
    bool gbooDeleteInProgress = false;
    // The user node of the tree's last right click (its key), for the tree's pop-up menu.
    QString gstrPopUpNodeKey;
    // Execute: its busy guard and the wrong passwords since the last right one.
    bool booExecuteBusy = false;
    int32_t lngWrongPasswords = 0;
    // The load has handed the local copies to the ends that bypass the shutdown.
    bool booLocalCopyHookAdded = false;

    // Layout margins in twips, read only by the resize.
    float gsngFormWidthMargin = 120;
    float gsngFormHeightMargin = 660;
    float gsngTabWidthMargin = 200;
    float gsngTabHeightMargin = 550;
};

}  // namespace app
