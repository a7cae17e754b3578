#pragma once
// Column widths of the suite's data grids between runs, in section "GRIDCOLUMNS" of the
// user's settings: the number of saved columns under the grid's name followed by
// "NumOfCols", each width (the grid's twips) under the name and the column number in
// three digits. A grid is known in the settings only by the name its window gives it.

#include <QByteArray>
#include <cstdint>

namespace controls {
class ZRVDataGrid;
}

namespace settings {

// The most columns read back; a damaged count row must not hold the window up.
inline constexpr int32_t kMaxSavedColumns = 999;

// Hands the grid the stored widths: its width list cleared, then one width per saved
// column (1000 where a row is missing, 100 at least). A width that does not fit 16 bits
// reads as 1000 and a count above kMaxSavedColumns is cut to it, each with a level-6
// status line. "SelectDownloadGrid" defaults column 2 to 3840 and keeps small widths.
// Without the settings proxy the list is only cleared.
void GetGridColsSizes(const QByteArray& strGridName, controls::ZRVDataGrid& grd);

// Queues the grid's widths (columns 1 to its total - 1, each at least 100) and their
// count as settings updates, sent with the next UpdateSettings; or, with
// booClearTheGridColumnWidthsOnly, blanks those rows. Nothing while the program closes,
// without the proxy, when the grid's saving is off or its width mode is not 3.
// booSaveAndClearPendingUpdatesFirst sends the pending updates first and queues the count
// with the clear-previous flag.
void SaveGridColsSizes(const QByteArray& strGridName, controls::ZRVDataGrid& grd,
                       bool booClearTheGridColumnWidthsOnly = false, bool booSaveAndClearPendingUpdatesFirst = false);

}  // namespace settings
