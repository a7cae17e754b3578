#pragma once
// The texts of the main window's four file grids. A grid asks for one column at a time;
// the handler walks the grid's list from its first record and writes that column's text
// for each row until the list or the grid's rows end. The texts are also the data that
// other code reads back from the grids by column number, so each is written exactly:
// a field "as stored" keeps its whole width, trailing blanks and all, and host bytes stay
// bytes (they are decoded only to be shown).

#include "hostlink/typPrintFileEntry.h"
#include "hostlink/typSpoolFileEntry.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <vector>

namespace controls {
class ZRVDataGrid;
}

namespace browser {

// The handler of FetchCellValue for all four grids: fills column `ColumnNumber` of grid
// `Index` (0 report files from gShownPrintFiles, 1 job listings from gShownSpoolFiles, 2
// and 3 local copies from gLocalTQPLFiles and gLocalOUTFiles). A failure is told in the
// status window; the cells written before it keep their texts.
void qdegItems_FetchCellValue(int16_t Index, int32_t ColumnNumber, controls::ZRVDataGrid& grid);

// The cells of a report file's row that its file commands change (ready, printed, title,
// owner) and that differ between the record it showed and its record now show the latter.
void ShowCommandCells(controls::ZRVDataGrid& grid, int row, const hostlink::typPrintFileEntry& before,
                      const hostlink::typPrintFileEntry& after);

// The shown form of a report file's time: unchanged, for every host kind.
QString FormatTimeByServer(const QString& strtime);

// A report file's begin and end values and line count, "1/12 (345)", each a plain signed
// decimal number read from its big-endian binary field.
QByteArray RangeText(const hostlink::typPrintFileEntry& record);

// A job listing's lines field by "###,###,##0" ("," groups whatever the locale); a field
// that is no number comes back unchanged.
QByteArray ListingLinesText(QByteArrayView field);

// The shown report files by their stored 6-character job number, in list order. A job
// listing joins with the report files whose job number equals its own, trimmed, exactly.
// The index points into `files`, which must stay unchanged while it is used.
class JobIndex {
public:
    explicit JobIndex(const std::vector<hostlink::typPrintFileEntry>& files);
    // The first report file (its index in `files`, from 1) of the listing's job; 0 none.
    int First(QByteArrayView listingJobNumber) const;
    // The report file after `index` with the same job number; 0 none.
    int Next(int index) const { return next_[static_cast<size_t>(index)]; }

private:
    // Open addressing over the six bytes packed into one number: a lookup touches the
    // table alone, never the records.
    struct Slot {
        uint64_t key = 0;  // 0: empty
        int first = 0;
        int last = 0;
    };
    const Slot* Find(uint64_t key) const;

    std::vector<Slot> slots_;
    std::vector<int> next_;
};

}  // namespace browser
