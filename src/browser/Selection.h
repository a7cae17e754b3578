#pragma once
// Rows chosen for the file commands: the choice lives only in the grid's "Slct" cells
// ("Y" chosen, "N" not), and a chosen row is painted green. A row whose choice is cleared
// gets its stripe colour back.

#include <cstdint>

namespace controls {
class ZRVDataGrid;
}

namespace browser {

inline constexpr uint32_t kSelectedRowColor = 0x0000FF00u;  // green
inline constexpr uint32_t kWhiteRowColor = 0x00FFFFFFu;

// The stripe colour of data row `row`: white for rows 1, 3, 5, ..., the tool-tip
// background for rows 2, 4, ... (and for row 0: the remainder keeps the sign of row - 1).
uint32_t GetRowBackColor(int32_t row);

// Chooses (Index 0) or clears (any other Index) every data row of grid `gridIndex`,
// from the last row up. Clearing restores the stripe of the rows that were chosen;
// choosing paints every row green, except on the job-listing grid.
void SetSelect(controls::ZRVDataGrid& grid, int gridIndex, int16_t Index);

}  // namespace browser
