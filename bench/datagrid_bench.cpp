// The virtual data grid, offscreen. Fill: a grid of 17 data columns (the report-file
// grid's set-up) sized and filled at 5,000, 50,000 and 100,000 rows from generated
// fixed-width texts, the window writing each column's texts cell by cell; each fill after
// the caches were filled with other data; best of 20 at 5,000 rows, of 5 above. The goals
// are read on texts kept by column; the same fill from texts kept by record (as the
// window's lists are) is shown beside them.
// Goals: the cost per row at 100,000 within 1.2x that at 5,000; 50,000 rows under 300 ms.
// Scroll: a screenful of data() plus its repaint at the first and at the last of 50,000
// rows, best of 20, beside a bare QTableView over a model of fixed texts of the same size
// (same rows, widths, row height and texts of the same lengths) in the same run. Goals: the
// two positions within 1.2x of each other, each under 5 ms and within 1.5x the peer.

#include "BenchGrid.h"
#include "BenchTiming.h"
#include "platform/controls/ZRVDataGrid.h"

#include <QApplication>
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

using namespace bench;

constexpr int kColumns = 18;  // the grid's own column and 17 data columns
constexpr int kScrollRows = 50000;
constexpr int kWidth = 1280;
constexpr int kHeight = 720;

struct Column {
    const char* caption;
    int width;  // bytes of the field in a record; 0: no text (the button column)
    int adjustment;
};

// The report-file grid's columns, as its window answers them.
constexpr std::array<Column, kColumns> kLayout = {{
    {"", 0, 0},
    {"Ret.", 0, -620},
    {"LN", 5, -270},
    {"Slct", 1, -360},
    {"R", 1, -320},
    {"P", 1, -320},
    {"PDF", 3, -320},
    {"File #", 6, -150},
    {"Date/Time", 19, 180},
    {"Job#", 6, 0},
    {"Beg/End (Lines)", 14, 300},
    {"Report Title", 30, 1050},
    {"Program Title", 50, 1050},
    {"Program", 6, -120},
    {"User", 8, -90},
    {"Group", 8, -90},
    {"Account", 8, -150},
    {"PFile", 6, -360},
}};

// Generated texts of fixed width. By records: one block of every column's text per row,
// as the window's lists hold them. By columns: each column's texts in one block of their
// own, so that a fill costs what the grid and its handler do and not what reading a list
// larger than the caches column after column costs.
class Texts {
public:
    Texts(int rows, bool byColumns) : rows_(rows), byColumns_(byColumns)
    {
        int at = 0;
        for (int c = 0; c < kColumns; ++c) {
            offset_[static_cast<size_t>(c)] = at;
            at += kLayout[static_cast<size_t>(c)].width;
        }
        size_ = at;
        bytes_.resize(static_cast<size_t>(rows) * static_cast<size_t>(size_));
        uint32_t seed = 12345;
        for (char& b : bytes_) {
            seed = seed * 1103515245u + 12345u;
            b = static_cast<char>(0x41 + (seed >> 16) % 58);  // letters and a few signs, some above 0x5A
        }
        for (int r = 1; r <= rows; ++r) {
            const QByteArray number = QByteArray::number(r).rightJustified(5, '0');
            std::copy(number.begin(), number.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(Place(r, 2)));
        }
    }

    int Rows() const { return rows_; }
    QByteArrayView Field(int row, int column) const
    {
        const qsizetype width = kLayout[static_cast<size_t>(column)].width;
        if (width == 0)
            return {};
        return QByteArrayView(bytes_.data() + Place(row, column), width);
    }

private:
    size_t Place(int row, int column) const
    {
        const size_t r = static_cast<size_t>(row - 1);
        const size_t offset = static_cast<size_t>(offset_[static_cast<size_t>(column)]);
        if (byColumns_)
            return offset * static_cast<size_t>(rows_) + r * static_cast<size_t>(kLayout[static_cast<size_t>(column)].width);
        return r * static_cast<size_t>(size_) + offset;
    }

    int rows_;
    bool byColumns_;
    int size_ = 0;
    std::array<int, kColumns> offset_{};
    std::vector<char> bytes_;
};

// The window's two answers.
void Answer(controls::ZRVDataGrid& grid, const Texts*& records)
{
    QObject::connect(&grid, &controls::ZRVDataGrid::FetchColumnSetup, &grid, [](controls::GridColumnSetup& s) {
        const Column& column = kLayout[static_cast<size_t>(s.ColumnNumber)];
        s.ColName = QString::fromLatin1(column.caption);
        s.AdtlColWidth = static_cast<int16_t>(column.adjustment);
        if (s.ColumnNumber == 1) {
            s.ControlType = controls::FieldCommandButton;
            s.ComboMaskList = QStringLiteral("|Open file|OPEN");
        } else {
            s.DisplayOnly = true;
        }
    });
    QObject::connect(&grid, &controls::ZRVDataGrid::FetchCellValue, &grid, [&grid, &records](int column) {
        if (kLayout[static_cast<size_t>(column)].width == 0)
            return;
        const int rows = std::min(records->Rows(), grid.RowTotal() - 1);
        for (int row = 1; row <= rows; ++row)
            grid.SetCellValue(row, column, records->Field(row, column));
    });
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const Texts* records = nullptr;
    controls::ZRVDataGrid grid;
    grid.resize(kWidth, kHeight);
    grid.show();
    Answer(grid, records);

    // Every fill starts as a fill after the window built its lists does: with the caches
    // holding other data, so that a small grid is not measured out of a warm cache.
    std::vector<char> scratch(size_t{64} << 20, '\0');
    std::printf("virtual data grid, offscreen, 17 data columns of generated texts\n");
    auto fill = [&](int rows, bool byColumns) {
        const Texts made(rows, byColumns);
        records = &made;
        const int runs = rows <= 5000 ? 20 : 5;
        const double ms = BestMs(
            runs, [&] { Evict(scratch); }, [&] { grid.SetupGrid(kColumns, rows); });
        std::printf("  fill %7d rows %-10s %9.2f ms  %7.1f ns per row (best of %d)\n", rows,
                    byColumns ? "by columns" : "by records", ms, ms * 1e6 / rows, runs);
        return ms * 1e6 / rows;
    };
    const double perRow5k = fill(5000, true);
    const double fill50k = fill(50000, true) * 50000 / 1e6;
    const double perRow100k = fill(100000, true);
    std::printf("  per row 100,000 / 5,000: %.2f (goal: at most 1.2)\n", perRow100k / perRow5k);
    std::printf("  fill 50,000 rows: %.1f ms (goal: under 300 ms)\n", fill50k);
    const double recordsPerRow5k = fill(5000, false);
    const double recordsPerRow100k = fill(100000, false);
    std::printf("  by records, per row 100,000 / 5,000: %.2f (no goal: the list's own reading grows with it)\n",
                recordsPerRow100k / recordsPerRow5k);

    const Texts scrolled(kScrollRows, false);
    records = &scrolled;
    grid.SetupGrid(kColumns, kScrollRows);
    QApplication::processEvents();
    const Screenfuls gridTimes = ScreenfulMs(grid);
    const double first = gridTimes.first;
    const double last = gridTimes.last;

    const Screenfuls peerTimes = PeerScreenfulMs(grid, kColumns, kScrollRows, kWidth, kHeight);
    const double peerFirst = peerTimes.first;
    const double peerLast = peerTimes.last;

    const int shownRows = grid.rowAt(grid.viewport()->height() - 1) - grid.rowAt(0) + 1;
    std::printf("  screenful (%d of %d rows, %dx%d), first rows %8.3f ms, last rows %8.3f ms (best of 20)\n", shownRows,
                kScrollRows, kWidth, kHeight, first, last);
    std::printf("  bare QTableView, fixed texts: first %8.3f ms, last %8.3f ms\n", peerFirst, peerLast);
    std::printf("  last/first: %.2f (goal: within 1.2x either way); grid/peer: %.2f, %.2f (goal: at most 1.5)\n",
                last / first, first / peerFirst, last / peerLast);
    std::printf("  each under 5 ms: %s\n", std::max(first, last) < 5.0 ? "yes" : "no");

    const bool slow = perRow100k > 1.2 * perRow5k || fill50k >= 300.0 || std::max(first, last) >= 5.0
        || std::max(first, last) > 1.2 * std::min(first, last) || first > 1.5 * peerFirst || last > 1.5 * peerLast;
    if (slow)
        std::printf("SLOW: a goal above is not met\n");
    return 0;
}
