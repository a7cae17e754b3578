/*
 * Turns the marked or current rows of a tab's grid into the files an output run works on, and
 * holds the one state object those runs share. OutputFiles picks the rows, through RowChosen for
 * several files or FirstSelectedOrCurrent for one. It has FileOfRow build each row's key, path and
 * entry text, and drops paths listed in the state's skippedCopies. Grid row 0 is never picked, so
 * 0 can stand for "no row". MarkReportPrinted starts from such a key and tells the host that the
 * report was printed.
 */
#include "output/OutputState.h"

#include "output/OutputInternal.h"

#include "hostfiles/HostFiles.h"
#include "hostfiles/HostFilesState.h"
#include "hostfiles/Internal.h"
#include "hostfiles/ViewSlots.h"
#include "hostlink/HostLinkGlobals.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Strings.h"
#include "util/Status.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace output {

using hostfiles::Cell;
using hostfiles::CellBytes;

OutputState& State()
{
    static OutputState state;
    return state;
}

void ResetOutputForTesting() { State() = OutputState(); }

int GridIndex() { return hostfiles::Window() ? hostfiles::TabGridIndex() : -1; }

bool RowChosen(int gridIndex, const controls::ZRVDataGrid* grid, int row)
{
    // Cells are compared trimmed and in upper case, so " y" counts as "Y" here.
    const auto norm = [&](int column) { return rt::Trim(Cell(grid, row, column)).toUpper(); };
    if (norm(3) != QLatin1String("Y"))
        return false;
    // On tabs 2 and 3 the mark alone is enough. Tabs 0 and 1 also ask for fitting status cells, so
    // a marked row of tab 1 whose column 11 is not READY stays out of the batch.
    switch (gridIndex) {
    case 0: return norm(17) == QLatin1String("EXISTS") && norm(4) == QLatin1String("Y");
    case 1: return norm(11) == QLatin1String("READY");
    case 2:
    case 3: return true;
    default: return false;
    }
}

int FirstSelectedOrCurrent(const controls::ZRVDataGrid* grid)
{
    const int rows = hostfiles::RowTotal(grid);
    for (int r = 1; r < rows; ++r)
        if (Cell(grid, r, 3) == QLatin1String("Y"))
            return r;
    // With no marked row the current one serves, provided it is a data row; otherwise the result
    // is 0 and OutputFiles returns an empty list.
    const int current = hostfiles::CurrentRow(grid);
    return current >= 1 && current < rows ? current : 0;
}

RowFile FileOfRow(int gridIndex, const controls::ZRVDataGrid* grid, int row)
{
    const QString folder = hostlink::HostLink().gPrintFileFolder;
    const auto joined = [&](std::initializer_list<int> columns) {
        QStringList parts;
        for (int c : columns)
            parts << Cell(grid, row, c);
        return parts.join(QStringLiteral(" - "));
    };
    RowFile f;
    switch (gridIndex) {
    case 0: {
        // Number 001234 gives the key P0001234, from which MarkReportPrinted takes the last six
        // bytes back.
        const QByteArray number = CellBytes(grid, row, 7);
        f.key = "P0" + number;
        f.designator = hostfiles::FramedReportDesignator(number, CellBytes(grid, row, 15));
        f.path = folder + hostfiles::Get_File_Name(rt::FromCp1252(f.key)) + QStringLiteral(".txt");
        f.entry = joined({7, 9, 12, 11});
        break;
    }
    case 1: {
        const QByteArray id = CellBytes(grid, row, 4);
        f.key = id;
        if (!rt::RTrim(id).isEmpty())
            f.designator = hostfiles::FramedListingDesignator(id);
        f.path = folder + hostfiles::Get_File_Name(rt::FromCp1252(f.key)) + QStringLiteral(".txt");
        f.entry = joined({4, 5, 7});
        break;
    }
    case 2:
    case 3: {
        const QByteArray name = CellBytes(grid, row, gridIndex == 2 ? 10 : 9);
        f.key = name;
        f.path = folder + rt::FromCp1252(name);
        f.entry = gridIndex == 2 ? joined({5, 4, 8, 9}) : joined({5, 4, 9});
        break;
    }
    default: break;
    }
    return f;
}

std::vector<RowFile> OutputFiles(int gridIndex, const controls::ZRVDataGrid* grid, bool several)
{
    std::vector<int> rows;
    if (several) {
        for (int r = 1; r < hostfiles::RowTotal(grid); ++r)
            if (RowChosen(gridIndex, grid, r))
                rows.push_back(r);
    } else if (const int r = FirstSelectedOrCurrent(grid); r > 0) {
        rows.push_back(r);
    }
    std::vector<RowFile> files;
    for (const int r : rows) {
        RowFile f = FileOfRow(gridIndex, grid, r);
        if (!State().skippedCopies.contains(f.path))
            files.push_back(std::move(f));
    }
    return files;
}

void MarkReportPrinted(const QByteArray& key)
{
    if (!key.startsWith("P0") || key.size() < 8)
        return;
    // The host is told only when this number is among the shown entries; the search starts at
    // element 1 and passes over element 0.
    const QByteArray number = key.right(6);
    const auto& shown = hostlink::HostLink().gShownPrintFiles;
    if (std::none_of(shown.begin() + 1, shown.end(), [&](const hostlink::typPrintFileEntry& e) { return e.FileNum() == number; }))
        return;
    try {
        hostfiles::MarkFilePrinted(key);
    } catch (const rt::RuntimeError& e) {
        // The file did reach its output; only telling the host failed.
        util::Add_status(1, QStringLiteral("ERROR in MarkFilePrinted. ") + e.Description());
    }
}

}  // namespace output
