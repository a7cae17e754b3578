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
// Designer: the report designer's two grids reset, 168 group cells written and the 24 group
// rows sorted by the window's own sort, then the repaint, beside two bare QTableWidgets of
// the same shapes making the same writes and sorting on the group column (a stable sort, so
// that the rows, whose columns grow with their order, end in the same order), alternating
// over 21 rounds; the cells of both compared after the last. Goals: one repaint a round,
// within 1.5x the peer (median of the rounds' ratios), under 10 ms.
// Trapping is on as shipped. The grid's fill and scroll run through no traced procedure; the
// designer's step is timed with trapping off beside it in every round, the two taking turns.

#include "BenchGrid.h"
#include "BenchTiming.h"
#include "PeerRounds.h"
#include "Trapping.h"
#include "designer/frmReport.h"
#include "platform/controls/ZRVDataGrid.h"

#include <QApplication>
#include <QByteArray>
#include <QByteArrayView>
#include <QEvent>
#include <QString>
#include <QTabWidget>
#include <QTableWidget>
#include <QtGlobal>
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <tuple>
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

// Paint events that reach the watched viewports.
class Paints : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::Paint;
        return false;
    }
};

constexpr int kGroupRows = 24;
constexpr int kGroupColumns = 7;

// 24 group rows as a person leaves them: letters out of order, columns growing row by row.
std::vector<std::array<QByteArray, kGroupColumns>> DesignerRows()
{
    std::vector<std::array<QByteArray, kGroupColumns>> rows;
    for (int r = 0; r < kGroupRows; ++r) {
        const char letter = "ABCDEFGHIJ"[(r * 7) % 10];
        rows.push_back({QByteArray(1, letter), "1", "Include", "@@~##-#.#" + QByteArray::number(r),
                        r % 2 ? "Yes" : "No", QByteArray::number(r * 3 + 1), QByteArray::number(r * 3 + 12)});
    }
    return rows;
}

// Returns whether every goal was met.
bool DesignerGrids()
{
    designer::frmReport window;
    window.Load();
    window.Show();
    QApplication::processEvents();
    controls::ZRVDataGrid* groups = window.qgrdSpecifications(0);
    controls::ZRVDataGrid* columns = window.qgrdSpecifications(1);
    const auto rows = DesignerRows();

    // The peer: the same shapes, the hidden columns hidden, the column table not shown.
    QWidget peerWindow;
    peerWindow.resize(window.size());
    QTableWidget peerGroups(kGroupRows, kGroupColumns, &peerWindow);
    peerGroups.setGeometry(groups->mapTo(&window, QPoint(0, 0)).x(), groups->mapTo(&window, QPoint(0, 0)).y(),
                           groups->width(), groups->height());
    for (int c = 4; c < kGroupColumns; ++c)
        peerGroups.setColumnHidden(c, true);
    QTableWidget peerColumns(48, 6);
    peerWindow.show();
    QApplication::processEvents();

    Paints ours;
    groups->viewport()->installEventFilter(&ours);
    columns->viewport()->installEventFilter(&ours);
    Paints theirs;
    peerGroups.viewport()->installEventFilter(&theirs);

    auto designerStep = [&] {
        groups->ResetGrid(kGroupColumns + 1, kGroupRows);
        columns->ResetGrid(7, 48);
        for (int r = 1; r <= kGroupRows; ++r)
            for (int c = 1; c <= kGroupColumns; ++c)
                groups->SetCellValue(r, c, rows[size_t(r - 1)][size_t(c - 1)]);
        window.DoSort();
        QApplication::processEvents();
    };
    auto peerStep = [&] {
        peerGroups.clearContents();
        peerGroups.setRowCount(kGroupRows);
        peerColumns.clearContents();
        peerColumns.setRowCount(48);
        for (int r = 0; r < kGroupRows; ++r)
            for (int c = 0; c < kGroupColumns; ++c)
                peerGroups.setItem(r, c, new QTableWidgetItem(QString::fromLatin1(rows[size_t(r)][size_t(c)])));
        peerGroups.sortItems(0);
        QApplication::processEvents();
    };
    designerStep();
    peerStep();

    PeerRounds rounds;
    PeerRounds trapping;
    int mostPaints = 0;
    int fewestPaints = 1 << 30;
    int peerPaints = 0;
    for (int round = 0; round < 21; ++round) {
        double designerMs = 0;
        double offMs = 0;
        double peerMs = 0;
        auto measureOurs = [&] {
            QApplication::processEvents();
            ours.count = 0;
            const double ms = Ms(designerStep);
            mostPaints = std::max(mostPaints, ours.count);
            fewestPaints = std::min(fewestPaints, ours.count);
            return ms;
        };
        auto measurePeer = [&] {
            QApplication::processEvents();
            theirs.count = 0;
            peerMs = Ms(peerStep);
            peerPaints = std::max(peerPaints, theirs.count);
        };
        if (round % 2 == 0) {
            std::tie(designerMs, offMs) = bench::TakingTurns(round, measureOurs);
            measurePeer();
        } else {
            measurePeer();
            std::tie(designerMs, offMs) = bench::TakingTurns(round, measureOurs);
        }
        rounds.Add(designerMs, peerMs);
        trapping.Add(designerMs, offMs);
    }

    bool same = true;
    for (int r = 1; r <= kGroupRows && same; ++r)
        for (int c = 1; c <= kGroupColumns && same; ++c) {
            const QTableWidgetItem* item = peerGroups.item(r - 1, c - 1);
            same = item && groups->CellText(r, c) == item->text();
        }

    std::printf("report designer grids: reset both, %d cell writes, sort of %d rows, repaint\n",
                kGroupRows * kGroupColumns, kGroupRows);
    std::printf("  designer %.3f ms, bare QTableWidget %.3f ms (medians of %d rounds); cells alike: %s\n",
                rounds.MedianOurs(), rounds.MedianPeer(), rounds.Count(), same ? "yes" : "NO");
    std::printf("  repaints a round: %d to %d (peer at most %d); goal 1: %s\n", fewestPaints, mostPaints, peerPaints,
                fewestPaints == 1 && mostPaints == 1 ? "MET" : "MISSED");
    const bool near = rounds.PrintVerdict("  designer / bare QTableWidget", 1.5);
    const bool fast = rounds.MedianOurs() < 10.0;
    std::printf("  designer median %.3f ms; goal < 10 ms: %s\n", rounds.MedianOurs(), fast ? "MET" : "MISSED");
    bench::PrintMediansAndCost("the designer's step", trapping);
    return same && near && fast && fewestPaints == 1 && mostPaints == 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::TrappingAsShipped();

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
    PrintNoFrames("the grid's fill and scroll");

    const bool slow = perRow100k > 1.2 * perRow5k || fill50k >= 300.0 || std::max(first, last) >= 5.0
        || std::max(first, last) > 1.2 * std::min(first, last) || first > 1.5 * peerFirst || last > 1.5 * peerLast;
    if (slow)
        std::printf("SLOW: a goal above is not met\n");
    if (!DesignerGrids())
        std::printf("SLOW: a designer goal above is not met\n");
    return 0;
}
