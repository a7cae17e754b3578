#pragma once
// Keeping the lists in step after a host command without asking the host: a removal takes
// a file out of its master list, the matching refresh rebuilds what the grid shows.
//
// RemoveDeleted blanks the record's file number and marks it; the record leaves
// gPrintFiles when the next refresh (or any procedure here that reads the list) compacts
// the list, so several removals before one refresh cost one pass over the list.

#include <QByteArray>

namespace hostlink {
class typPrintFileEntry;
class typSpoolFileEntry;
}

namespace browser {

class TreeWindow;

// The report file whose 6-character file number is `number`, not taken out; null for none.
hostlink::typPrintFileEntry* ListedReport(const QByteArray& number);
// Takes out the first report file whose 6-character file number is strFile exactly. A number
// no record holds changes nothing and is told in the status window.
void RemoveDeleted(const QByteArray& strFile);
// Takes out of gSpoolFiles the first job listing whose spool file id, trailing blanks
// removed, is strFile; gShownSpoolFiles waits for ShowNewSpoolFileList. An id no listing
// holds changes nothing and is told in the status window.
void RemoveDeletedSpoolFile(const QByteArray& strFile);
// A file back in its list (the host did not delete it after all), in its place in the list's
// order, unless the list holds it already. Nothing is shown: the caller shows the list.
void RestoreDeleted(const hostlink::typPrintFileEntry& record);
void RestoreDeletedSpoolFile(const hostlink::typSpoolFileEntry& record);
// Closes the gaps the removals left in gPrintFiles, in one pass, keeping the order.
void CompactRemovedFiles();
// Forgets the marks of removals not yet compacted (tests start from fresh lists).
void ResetRemovalsForTesting();

// Shows the current node's files again after removals, keeping the tree's open branches
// and selection; a node left without files goes from the tree; an empty list clears the
// tree and leaves the label "No print files or error retrieving print files". Without an
// installed window only the list is compacted. While the print dialog is open nothing is
// built again under it (what it prints is the row the user chose): the rows follow once it
// has closed.
void ShowNewList();
void ShowNewList(TreeWindow& window);
// Rebuilds the shown job listings and their grid through the job-listing filters; under the
// print dialog, once it has closed.
void ShowNewSpoolFileList();
// The report file's row, wherever the report grid shows it, and its shown record take its
// record in gPrintFiles again: the cells that file commands change.
void ShowReportFile(const QByteArray& number);
// The print dialog has closed: what changed in the lists under it shows now.
void PrintDialogClosed();

}  // namespace browser
