#pragma once
// Helpers the command files share: grid cells read safely, the request sender, the
// procedure-local error handlers.

#include "hostlink/ListedFiles.h"
#include "util/UtilState.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace controls {
class ZRVDataGrid;
}

namespace hostlink {
class HostRequest;
}

namespace hostfiles {

// The cell's text; empty when the grid is missing or has no such row or column.
QString Cell(const controls::ZRVDataGrid* grid, int row, int column);

// A name from a grid that may only name a file directly in the print-file folder. Only "/"
// leads out of it: a "\" or ".." inside a name are letters of that file's own name.
bool PlainFileName(const QString& name);
QByteArray CellBytes(const controls::ZRVDataGrid* grid, int row, int column);
// Data rows plus one (0 without a grid), and the current row.
int RowTotal(const controls::ZRVDataGrid* grid);
int CurrentRow(const controls::ZRVDataGrid* grid);
// Sets the cell when the grid has it.
void SetCell(controls::ZRVDataGrid* grid, int row, int column, const QString& text);

// The grid of the current tab for the selection and delete commands: tab 0 grid 0, 1
// grid 1, 2 grid 2 or 3 by the file type, 3 grid 3; -1 for the others.
int TabGridIndex();
controls::ZRVDataGrid* TabGrid();

// Runs `body`; an error in it writes "ERROR in " + name + separator + its description at
// level 1 and ends it. True when it ran to its end.
bool Guarded(const QString& name, const QString& separator, const std::function<void()>& body);

// A file command's request: the task fields, then the command and its option; the caller
// sets the rest in its own order.
hostlink::HostRequest FileCommandHeader(const QByteArray& cmd, const QByteArray& option);

// Whether to delete a report file that is not ready yet; true when the user said OK.
bool AskDeleteNotReady();

// The program's close has begun: a command ends without a box, a window or a request.
using util::Closing;

// What follows a file command's answer (the host link's): its status, whether the host did it,
// and whether that answer came after its wait had ended (it was then taken as refused).
using AnswerHandler = std::function<void(const QByteArray& status, bool accepted, bool late)>;

// Sends a file command through the host link, keeping its designator until the answer;
// `change` is what it changes of the file as the lists show it. Without a link it throws
// error 91, which the caller's guard reports.
void SendFileCommand(const hostlink::HostRequest& request, const QByteArray& designator,
                     AnswerHandler onAnswer = {}, const hostlink::FileChange& change = {});

// A report file's 6-character number as the records hold it, from a grid cell or a designator.
QByteArray RecordNumber(const QByteArray& number);
// A delete goes without the not-ready question only for a row marked "Y" whose make ready,
// if one was sent here, the host has accepted.
bool ReadyForDelete(const QString& readyCell, const QByteArray& number);

}  // namespace hostfiles
