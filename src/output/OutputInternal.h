#pragma once
// What the output files share: the current grid, which of its rows an output takes, and the
// key, designator, local copy and order entry of a row.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace controls {
class ZRVDataGrid;
}

namespace output {

// The grid of the main window's tab (2 and the job-listing file type give 3); -1 for none.
int GridIndex();

// A row taken by an output of several files, by the grid's own rule: report files selected,
// present on the host and ready; job listings selected and ready; local copies selected.
bool RowChosen(int gridIndex, const controls::ZRVDataGrid* grid, int row);
// The first row marked "Y", else the current row; 0 when the grid has no data row.
int FirstSelectedOrCurrent(const controls::ZRVDataGrid* grid);

struct RowFile {
    QByteArray key;         // gstrShortName: "P0" + file number, a spool file id, a local name
    QByteArray designator;  // the content request's, empty for local copies
    QString path;           // the local copy
    QString entry;          // the order dialog's text
};
RowFile FileOfRow(int gridIndex, const controls::ZRVDataGrid* grid, int row);
// The files an output step takes, in grid order: every chosen row when `several`, else the
// first selected or the current row. A copy the run found missing, and told of, is left out.
std::vector<RowFile> OutputFiles(int gridIndex, const controls::ZRVDataGrid* grid, bool several);

// A report file reached its output: when it is among the shown files the host is told to
// mark it printed, and the lists show it so. Other keys are left alone.
void MarkReportPrinted(const QByteArray& key);

// Writes the combined file (CombineTexts' bytes) straight from the local copies in the given
// order, a piece at a time: each piece is read, unscrambled and written to a temporary file
// beside `name`, which replaces it when all went well, so no copy is held whole. A copy that
// cannot be opened or read to its end is left out whole. False when the file cannot be
// written: `error` says why and nothing is left behind.
enum class CopySkipped {
    Missing,    // no file of that name
    NotOpened,  // there, but it could not be opened
    NotRead,    // opened, but not read to its end
};
struct CombineSteps {
    std::function<void(qsizetype index)> adding;  // before copy `index` is read
    // Copy `index` was left out; `reason` is the system's, empty for a missing copy.
    std::function<void(qsizetype index, CopySkipped why, const QString& reason)> skipped;
    qsizetype pieceSize = qsizetype(1) << 20;
};
// The history line of a copy left out, with its reason.
QString SkippedCopyText(const QString& path, CopySkipped why, const QString& reason);
bool WriteCombinedFile(const QStringList& copies, const QString& name, const CombineSteps& steps,
                       QString* error = nullptr);

}  // namespace output
