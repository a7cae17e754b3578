#pragma once
// The host file commands and local copies: retrieving a file into a view slot, routing it
// to a host printer, deleting it, making it ready and marking it printed, one file or the
// rows selected (widened to whole jobs), and naming, loading, saving and deleting the local
// copies, each step written into the activity history. Everything runs on the UI thread
// from the main window's commands; the requests go through the host link (gSocketPVRT).

#include "hostfiles/RouteRec.h"
#include "hostlink/typPrintFileEntry.h"
#include "hostlink/typSpoolFileEntry.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace hostfiles {

// ---- Local-copy names ---------------------------------------------------------------------

// The map that makes a title safe in a name: & to +, . ? | : / \ to !, - to _, < to [,
// > to ], " to ', * to @; one byte for one.
QByteArray ReplaceCharacters(const QByteArray& filename);
// "TQPL-date-job-O0file-program-program title-report title-lines" of a report record;
// "OUT-date-description-job-spool id-lines" (lines grouped by "," in any locale) of a
// listing. Host texts pass through the character rules and then rt::CleanNamePart, which
// raises 52 for "." and ".."; an empty result is refused with 52 too.
QByteArray ReportCopyName(const hostlink::typPrintFileEntry& record);
QByteArray ListingCopyName(const hostlink::typSpoolFileEntry& record);
// The local name (without folder and ".txt") of the file a short name ("3|P0004711",
// "P0004711", "4|#O5678", or a local copy's name on the local-copies tab) designates: found
// among the shown lists only, first match; the key itself (blanks for "\" and "/") when
// nothing matches. A name matched on the local-copies tab is the copy's own, as the tab
// shows it, its ".txt" included. Raises 52 for a name that cannot be a file name.
QString Get_File_Name(const QString& strShortName);

// ---- Local copies and the activity history -------------------------------------------------

// Reads the copy, unscrambles it and returns its plain bytes. With a non-blank strMess it is
// shown first (and "Error loading file..." on failure). A file that is there but cannot be
// opened (error 75): "This file is not available. Err#75<DESC>" and the error's text, the
// path on a line of its own, and nothing is returned. Any other failure (53 no such file,
// 76 no such folder, 57 a failed read) is raised to the caller with the source "LoadRTB".
std::optional<QByteArray> LoadRTB(const QString& strFileName, const QString& strMess = {});
// Writes the text as the file through one atomic replacement; a target in the print-file
// folder is written scrambled (local copies are never plain on disk), any other plain. On
// failure the old file stays, the user is told, and false comes back.
bool SaveRTB(const QByteArray& text, const QString& strFileName);
// Deletes the chosen local copies of the local-copies tab and lists the folder again.
void DeleteLocalFile();
// One line at the top of the history: the time, a blank, the text.
void Add_History_Line(const QString& strLine);

// ---- Commands --------------------------------------------------------------------------------

// gOpenFileFrom 0: the current row of the current tab; anything else: the file `filename`.
void RetrievePrintFile(int32_t gOpenFileFrom, const QString& filename = {});
void RoutePrintFile();
void DeletePrintFile();
void DeleteMultiplePrintFiles();
void MakePrintFileReady();
void MakeReadyMultiplePrintFiles();
// Marks every shown record (and every record of the full list) of that file number ready.
void MakeFileReady(const QByteArray& strFileNum);

// After a route of gRouteRec's file, once the host accepted it: deletes it or marks it printed.
// `late`: the host's acceptance came after its wait had ended, whatever tab shows now.
void DeleteFileAfterRoute();
void DeleteFileAfterRoute(const typRouteRec& routed, bool late = false);
// After printing the file whose short designator ("P0" + number) is given.
void DeleteFileAfterPrint(const QByteArray& selectedPFile, bool deleteChosen);
// The mark-printed request (tab 0 only); the file's rows show it printed. `reportFile`: the
// file is known to be a report file of the report tab (a route the host accepted late),
// whatever tab shows now.
void MarkFilePrinted(const QByteArray& strFile, bool reportFile = false);

// Sends gRouteRec's route (08/01/01) with its history line: the one route sender, shared with
// the viewer's route command. With `afterRoute` (a report file routed from the report tab),
// once the host has accepted the route the file is deleted or marked printed as the record
// asked (DeleteFileAfterRoute on the record as it was sent); a refused or unanswered route
// deletes nothing. Either way the list is shown again once the host has answered. An error in it (no link) goes to the error
// window, whose answer decides how it goes on.
void SendRoute(bool afterRoute);
// The routes of one route command from the report tab: the list is shown again once, when
// all are sent and the host has answered each (accepted or refused).
struct RouteRun {
    int unanswered = 0;
    bool sent = false;
    bool shown = false;
    void Finish();
};
// The route command's own road: an error ends the command through its handler.
void SendRoute(bool afterRoute, const std::shared_ptr<RouteRun>& run);

// ---- Selection -------------------------------------------------------------------------------

int32_t TotalUserFilesSelected();
void SetSelectedForPrintLine();

}  // namespace hostfiles
