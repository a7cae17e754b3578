#pragma once
// A tree node chosen, and the report files it stands for: the tree's mouse-up, the click
// of a node, the filter that builds gShownPrintFiles from gPrintFiles by a node's key, and
// the report grid sized to the result.

#include <QByteArray>
#include <QString>
#include <cstdint>

class QTreeWidgetItem;

namespace browser {

class TreeWindow;

// A filter argument that leaves its field free.
inline constexpr char kAnyValue[] = "!All";

// Rebuilds gShownPrintFiles (element 0 blank) with copies of the records of gPrintFiles, in
// their order, whose user (trailing blanks removed) is strUser and whose fields match every
// other argument that is not "!All": the date exactly, the program, program title and report
// title without surrounding blanks, the job as its job value. "*(Missing Comment)" as
// strComment asks for the records without a title. On the way every report title that starts
// with NUL (blanks skipped) is blanked in gPrintFiles for good. Compares are exact.
void BuildSpoolFileList(const QByteArray& strUser, const QByteArray& strDate, const QByteArray& strProgramTitle,
                        const QByteArray& strComment, const QByteArray& strJob, const QByteArray& strProgramName);

// Shows the report files of gCurrentNode in the report grid (18 columns, width mode 3, the
// current cell on the first row's first column): a user node and the group nodes all the
// user's files, a value node the files of its value (its group expanded). Saves the report
// grid's changed column widths first, and keeps the job-listing user on the node's user
// when the preference links them. Without a current node the shown list stays as it was.
// Every step that fails is passed over.
void ShowNodeFiles(TreeWindow& window);

// Makes the node the current node, shows its files and updates the commands for tab 0.
void Process_NodeClick(TreeWindow& window, QTreeWidgetItem* Node);

// The tree's mouse-up (x and y in twips). The right button, with more than one user
// loaded, makes the node under the pointer current and offers the user-removal pop-up on a
// loaded user's node; with one user it does nothing at all. Any other button makes the
// node under the pointer current and clicks it; over empty space no node is current.
void trvMenu_MouseUp(TreeWindow& window, int16_t Button, int16_t Shift, float x, float y);

// Whether the key names a loaded user (a slot of gstrUserList, blanks ignored) while more
// than one user is loaded.
bool IsUserLoaded(const QString& key);

}  // namespace browser
