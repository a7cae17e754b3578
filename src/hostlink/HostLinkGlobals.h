#pragma once
// What the host link keeps for the rest of the program, and the program-wide settings,
// rights and flags that its replies read. The start-up chain and the main window set the
// latter; they live here because the link sits below those folders.

#include "hostlink/ListedFiles.h"
#include "hostlink/RecordObjects.h"
#include "hostlink/typPrintFileEntry.h"
#include "hostlink/typSpoolFileEntry.h"
#include "util/StringBuilder.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace hostlink {

struct HostLinkState {
    // The handshake.
    bool gbooServerReady = false;
    // The host daemon's version from its ready reply, as decimal text ("0105" gives "105").
    QString gstrServerVersion;
    // The 47 characters of the ready reply after the version; empty before the first one.
    QString gstrServerInfo;

    // Lists of the start-up chain; element 0 is always empty.
    std::vector<std::shared_ptr<RecordObject>> gRoutablePrinters{nullptr};
    std::vector<QByteArray> gFormatFileDescs{QByteArray()};
    std::vector<QByteArray> gFormatFileNames{QByteArray()};

    // The print-file data of the program: element 0 of each is never a file. The replies
    // fill gPrintFiles and gSpoolFiles; the browser builds the shown lists from them.
    std::vector<typPrintFileEntry> gPrintFiles{typPrintFileEntry()};
    std::vector<typPrintFileEntry> gShownPrintFiles{typPrintFileEntry()};
    std::vector<typSpoolFileEntry> gSpoolFiles{typSpoolFileEntry()};
    std::vector<typSpoolFileEntry> gShownSpoolFiles{typSpoolFileEntry()};
    // The file commands sent after the lists were asked, which the lists show on top of them.
    ListedFiles listed;

    // The local print-file folder (ends with a separator): the local copies live here.
    QString gPrintFileFolder;
    // The received print lines of the transfer in progress and their converted output.
    util::StringBuilder gsbReceivedLines;
    util::StringBuilder gsbConvertedLines;
    // A file command acts on the $STDLIST of the job of the report on the current row.
    bool gbooJobListingOfRow = false;
    // The hand-off the next retrieval carries: "", "Download", "Word", "Excel",
    // "ExcelWizard" or "PDF" (taken into its transfer when its request goes).
    QString gstrSendFileTo;
    // The output run: its mode (0 print, 1 PDF, 2 download) and the key of the file fetched.
    int32_t gOutputMode = 0;
    QByteArray gstrShortName;
    // The PDF download's target path.
    QString gstrPDFDownloadName;
    // The fetched format file: element 0 empty, then 70-character lines.
    std::vector<QByteArray> gFormatFileLines{QByteArray()};
    bool gbooFormatFileReceived = false;
    // Preferences the conversion and the hand-offs read.
    int32_t glngOffsetLines = 0;
    int32_t gRemoveOneBlankLineonMacro = 0;
    int32_t glngAutoCreatePDF = 0;

    // The one reply-arrived flag of the requests that wait for an answer, and the request the
    // wait is for (its number on the link): only that request's answer sets the flag.
    bool gbooServerReplied = false;
    uint64_t glngAwaitedRequest = 0;
    // True once a user's job listings have been requested in full.
    bool gbooJobListingsLoaded = false;

    // New-files check: the next reply only records its mark while the baseline flag is set.
    bool gbooNewFilesBaseline = true;
    QByteArray gstrNewestFileMark;
    // The main window has been shown once; a quiet timed check does not show it again.
    bool gbooMainShown = false;
    bool gbooQuietRefresh = false;
    // When the main window's timer removes the new-files balloon: seconds of the monotonic
    // clock (so midnight changes nothing); 0 none.
    int32_t glngBalloonEndTime = 0;
    // The print dialog is loaded (set by its load and unload): no timed check goes out meanwhile,
    // and nothing reloads the lists under it.
    bool gbooPrintDialogOpen = false;
    // The lists no longer show the host's own state (new files came under the print dialog,
    // or one answer could not be told apart for two requests): the next check's answer
    // reloads them, and the print dialog asks one as it closes.
    bool gbooListsStale = false;

    // Settings and rights, set by the start-up chain (section "GENERAL" and task options).
    QString gstrLoadUsers = QStringLiteral("0");   // "1" load all users at start
    QString gstrLoadFiles = QStringLiteral("0");   // "1" load the job listings at start
    QString gstrSpoolListOption;                   // first character of "SPOOLSTDLIST"
    QString gstrPrinterRequestOption;              // character 12 of "MAIN"
    QByteArray gstrUserList;                       // loaded host users, 8 characters each
    // "tvnknu" user-security entries, 78 characters each; element 0 is not used.
    std::vector<QByteArray> gServerUserAccessEntries{QByteArray()};
    int32_t glngMaxMonths = 0;                     // 0 all months
    bool gbooSearchOneDayBack = false;
    bool gbooLoadUsersNow = false;
    int32_t glngDefaultSort = 0;                   // 0 date, 1 job, 2 program title, 3 report title
    int32_t glngASCDSC = 0;                        // 0 descending, 1 ascending
    int32_t gNewFilesShowTop = 1;
    int32_t gNewFilesPopUp = 0;
    int32_t glngCurrentTab = 0;
    // The look-back date of the list requests: year 4, month 2, day 2 characters.
    QByteArray gstrLookBackYear, gstrLookBackMonth, gstrLookBackDay;
};

HostLinkState& HostLink();
// A fresh state (tests).
void ResetHostLinkForTesting();

}  // namespace hostlink
