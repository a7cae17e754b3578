/*
 * Writes the same choice mark into every data row of a grid and recolours rows to match, deriving
 * the stripe from the row number alone.
 */
#include "browser/Selection.h"

#include "browser/GridColumns.h"
#include "platform/controls/Colors.h"
#include "platform/controls/ZRVDataGrid.h"

#include <QByteArray>
#include <QByteArrayView>

namespace browser {

uint32_t GetRowBackColor(int32_t row)
{
    // Widened before subtracting, so the lowest int32_t cannot overflow; row 4 gives 3 % 2 = 1,
    // the tinted stripe.
    const int64_t d = (static_cast<int64_t>(row) - 1) % 2;
    return d != 0 ? controls::kSysColorInfoBackground : kWhiteRowColor;
}

void SetSelect(controls::ZRVDataGrid& grid, int gridIndex, int16_t Index)
{
    const bool choose = Index == 0;
    const QByteArrayView value = choose ? QByteArrayView("Y") : QByteArrayView("N");
    const int rows = grid.RowTotal();
    if (rows < 1 || grid.ColumnTotal() <= kColSlct)
        return;
    for (int r = rows - 1; r >= 1; --r) {
        // The old mark must be read before it is overwritten below; rows not marked "Y" keep their
        // present colour.
        if (!choose && grid.CellValue(r, kColSlct) == "Y")
            grid.SetRowColor(r, GetRowBackColor(r));
        grid.SetCellValue(r, kColSlct, value);
        if (choose && gridIndex != kJobGrid)
            grid.SetRowColor(r, kSelectedRowColor);
    }
}

}  // namespace browser
