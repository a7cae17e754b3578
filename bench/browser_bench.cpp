// The print-file browser's grids, offscreen, from generated records.
// Fill: the report-file grid (17 data columns) sized and filled through the browser's
// column and cell handlers from gShownPrintFiles of 5,000, 50,000 and 100,000 records;
// 5,000 and 100,000 taking turns for 9 rounds after a first fill of each, then 50,000 (best
// of 5), each fill after the caches were filled with other data.
// Goals: the cost per row at 100,000 within 1.2x that at 5,000 (the median of the rounds'
// ratios); 50,000 rows under 300 ms.
// Scroll: the report-file grid filled from 50,000 records, a screenful (1280x720) of data()
// for the shown cells plus their repaint at the first and at the last rows, best of 20,
// beside a bare QTableView over a model of fixed texts of the same lengths (same rows,
// widths, row height and font) in the same run. Goals: the two positions within 1.2x of
// each other, each under 5 ms and within 1.5x the peer.
// Filter and join: 50,000 job listings against 50,000 shown report files; the filter with
// a search text that every listing passes and an active program filter (the costliest
// road: the searched text built for every listing, the report files looked up twice);
// the join as the job-listing grid's four report-file columns filled. Best of 5. Goal:
// each under 100 ms.
// Local copies: Load_Local_TQPL_Files over a folder of 50,000 report copies, listing and
// every cell (the copies' times included). Best of 3. Goal: under 1 s.
// Trapping is on as shipped; the 50,000-row fill, the filter, the join and the local copies
// have the same with trapping off beside them, the two taking turns.

#include "BenchGrid.h"
#include "BenchTiming.h"
#include "Trapping.h"
#include "PeerRounds.h"
#include "browser/BrowserState.h"
#include "browser/Filters.h"
#include "browser/GridCells.h"
#include "browser/GridColumns.h"
#include "browser/LocalCopies.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/typPrintFileEntry.h"
#include "hostlink/typSpoolFileEntry.h"
#include "platform/controls/ZRVDataGrid.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

using namespace bench;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

uint32_t Next(uint32_t& seed)
{
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
}

QByteArray Letters(uint32_t& seed, int length)
{
    QByteArray text(length, ' ');
    const int used = 3 + static_cast<int>(Next(seed) % static_cast<uint32_t>(length - 2));
    for (int i = 0; i < used && i < length; ++i)
        text[i] = static_cast<char>('A' + Next(seed) % 26);
    return text;
}

QByteArray Be(uint32_t value, int bytes)
{
    QByteArray out(bytes, '\0');
    for (int i = 0; i < bytes; ++i)
        out[i] = static_cast<char>((value >> (8 * (bytes - 1 - i))) & 0xFF);
    return out;
}

QByteArray JobNumber(int job) { return "J" + QByteArray::number(job).rightJustified(5, '0'); }

// Report files of 40 users, a job for every two or three, every ready state.
std::vector<hostlink::typPrintFileEntry> Reports(int count, uint32_t seed)
{
    std::vector<hostlink::typPrintFileEntry> files(1);
    files.reserve(static_cast<size_t>(count) + 1);
    static const char* const ready[] = {"F", "F", "F", "N", "E", " "};
    for (int k = 1; k <= count; ++k) {
        hostlink::typPrintFileEntry r;
        r.SetFileNum(QByteArray::number(k));
        r.SetUser("USER" + QByteArray::number(Next(seed) % 40));
        r.SetAccount(Letters(seed, 8));
        r.SetGroup(Letters(seed, 8));
        r.SetJobNum(JobNumber(k * 2 / 5));
        r.SetProgram(Letters(seed, 6));
        r.SetProgramTitle(Letters(seed, 50));
        r.SetReportTitle(Letters(seed, 30));
        r.SetBeginNum(Be(1, 2));
        r.SetEndNum(Be(Next(seed) % 300, 2));
        r.SetLineCount(Be(Next(seed) % 1000000, 4));
        r.SetPrinted(Next(seed) % 2 ? "Y" : "N");
        r.SetReady(ready[Next(seed) % 6]);
        r.SetPdfFlag(Next(seed) % 3 ? "N" : "Y");
        r.SetPFileMissing(Next(seed) % 50 ? "N" : "Y");
        r.SetFileDate("2025" + QByteArray::number(1 + Next(seed) % 12).rightJustified(2, '0') + "15");
        r.SetFileTime("13:45:07");
        files.push_back(r);
    }
    return files;
}

std::vector<hostlink::typSpoolFileEntry> Listings(int count, int jobs, uint32_t seed)
{
    std::vector<hostlink::typSpoolFileEntry> listings(1);
    listings.reserve(static_cast<size_t>(count) + 1);
    for (int k = 1; k <= count; ++k) {
        hostlink::typSpoolFileEntry s;
        s.SetSpoolFileId("#O" + QByteArray::number(k));
        s.SetJobNumber(JobNumber(static_cast<int>(Next(seed) % static_cast<uint32_t>(jobs))));
        s.SetFileDesc(k % 3 ? "$STDLIST" : Letters(seed, 10));
        s.SetPriority("8");
        s.SetCopies("1");
        s.SetDevice("LP");
        s.SetState("READY");
        s.SetOwner("USER" + QByteArray::number(Next(seed) % 40) + ".ACCT");
        s.SetLines(QByteArray::number(Next(seed) % 5000000));
        s.SetSpoolDate("20250115");
        s.SetSpoolTime("13:45:07");
        s.SetJobName(Letters(seed, 8));
        s.SetRecords("77");
        s.SetPages("3");
        s.SetListDate("01/15/25");
        listings.push_back(s);
    }
    return listings;
}

// A grid of the main window, named as its control array member, answering through the
// browser's handlers.
void Answer(controls::ZRVDataGrid& grid, int index)
{
    grid.setObjectName(QStringLiteral("qdegItems(%1)").arg(index));
    QObject::connect(&grid, &controls::ZRVDataGrid::FetchColumnSetup, &grid,
                     [](controls::GridColumnSetup& setup) { browser::qdegItems_FetchColumnSetup(setup); });
    QObject::connect(&grid, &controls::ZRVDataGrid::FetchCellValue, &grid, [&grid, index](int column) {
        browser::qdegItems_FetchCellValue(static_cast<int16_t>(index), column, grid);
    });
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    browser::SetHostKindSourceForTesting([] { return QByteArray("MPE"); });
    hostlink::HostLinkState& h = hostlink::HostLink();
    std::vector<char> scratch(size_t{64} << 20, '\0');
    bool slow = false;

    controls::ZRVDataGrid grid0, grid1, grid2, grid3;
    Answer(grid0, 0);
    Answer(grid1, 1);
    Answer(grid2, 2);
    Answer(grid3, 3);
    for (controls::ZRVDataGrid* g : {&grid0, &grid1, &grid2}) {
        g->resize(kWidth, kHeight);
        g->show();
    }

    std::printf("print-file browser grids, offscreen, generated records\n");
    auto fill = [&](int rows, int runs) {
        return BestTimingBothWays(
            runs, [&] { Evict(scratch); }, [&] { grid0.SetupGrid(browser::kGridColumnCount[0], rows); });
    };
    auto report = [](int rows, double ms, int runs, const std::string& note = {}) {
        std::printf("  report grid fill %7d rows %9.2f ms  %7.1f ns per row (best of %d)%s\n", rows, ms,
                    ms * 1e6 / rows, runs, note.c_str());
    };
    // One fill of each size a round, taking turns (who goes first too), so that both see the
    // same machine the same number of times; the figure is the median of the rounds' ratios.
    // The thread's processor time is shown beside the wall time: a long fill is preempted more
    // often on a busy machine, which the processor time leaves out. A fill of each size
    // before the rounds: the first fill of a fresh grid takes its memory from the system,
    // which is shown apart.
    std::vector<hostlink::typPrintFileEntry> small = Reports(5000, 7), large = Reports(100000, 7);
    auto fillOf = [&](std::vector<hostlink::typPrintFileEntry>& records, int rows) {
        std::swap(h.gShownPrintFiles, records);
        const Timing t = BestTiming(
            1, [&] { Evict(scratch); }, [&] { grid0.SetupGrid(browser::kGridColumnCount[0], rows); });
        std::swap(h.gShownPrintFiles, records);
        return t;
    };
    const Timing first5k = fillOf(small, 5000);
    const Timing first100k = fillOf(large, 100000);
    constexpr int kRounds = 9;
    PeerRounds perRow, perRowCpu;
    double fill5k = 1e300, fill100k = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        Timing five, hundred;
        if (round % 2 == 0) {
            five = fillOf(small, 5000);
            hundred = fillOf(large, 100000);
        } else {
            hundred = fillOf(large, 100000);
            five = fillOf(small, 5000);
        }
        perRow.Add(hundred.wall / 100000, five.wall / 5000);
        perRowCpu.Add(hundred.cpu / 100000, five.cpu / 5000);
        fill5k = std::min(fill5k, five.wall);
        fill100k = std::min(fill100k, hundred.wall);
    }
    std::printf("  first fill of a fresh grid: 5,000 rows %.2f ms, 100,000 rows %.2f ms (%.2f per row)\n", first5k.wall,
                first100k.wall, (first100k.wall / 100000) / (first5k.wall / 5000));
    report(5000, fill5k, kRounds);
    h.gShownPrintFiles = Reports(50000, 7);
    const BothWays fills50k = fill(50000, 5);
    const double fill50k = fills50k.shipped.wall;
    report(50000, fill50k, 5, OffNote(fill50k, fills50k.off.wall));
    report(100000, fill100k, kRounds);
    const double ratio = perRow.MedianRatio();
    std::printf("  per row, the best fills 100,000 / 5,000: %.2f\n", (fill100k / 100000) / (fill5k / 5000));
    std::printf("  per row in processor time, 100,000 / 5,000: median ratio %.2f (min %.2f, max %.2f)\n",
                perRowCpu.MedianRatio(), perRowCpu.MinRatio(), perRowCpu.MaxRatio());
    perRow.PrintVerdict("  per row, 100,000 / 5,000", 1.2);
    std::printf("  fill 50,000 rows: %.1f ms (goal: under 300 ms)\n", fill50k);
    slow = slow || ratio > 1.2 || fill50k >= 300.0;

    constexpr int kScrollRows = 50000;
    h.gShownPrintFiles = Reports(kScrollRows, 11);
    grid0.SetupGrid(browser::kGridColumnCount[0], kScrollRows);
    QApplication::processEvents();
    const Screenfuls gridTimes = ScreenfulMs(grid0);
    const Screenfuls peerTimes = PeerScreenfulMs(grid0, browser::kGridColumnCount[0], kScrollRows, kWidth, kHeight);
    const double first = gridTimes.first;
    const double last = gridTimes.last;
    std::printf("  report grid screenful at the first and the last of %d rows: %.3f ms, %.3f ms (best of 20)\n",
                kScrollRows, first, last);
    std::printf("  bare QTableView, fixed texts: %.3f ms, %.3f ms\n", peerTimes.first, peerTimes.last);
    std::printf("  last/first: %.2f (goal: within 1.2x either way); grid/peer: %.2f, %.2f (goal: at most 1.5); "
                "each under 5 ms: %s\n",
                last / first, first / peerTimes.first, last / peerTimes.last, std::max(first, last) < 5.0 ? "yes" : "no");
    slow = slow || std::max(first, last) >= 5.0 || std::max(first, last) > 1.2 * std::min(first, last) ||
           first > 1.5 * peerTimes.first || last > 1.5 * peerTimes.last;

    h.gSpoolFiles = Listings(50000, 20000, 13);
    browser::JobFilter filter;
    filter.search = "READY";  // in every listing's state
    filter.programName = h.gShownPrintFiles[1].Program().trimmed();
    size_t passed = 0;
    const BothWays filters = BestTimingBothWays(
        5, [&] { Evict(scratch); },
        [&] { passed = browser::FilterJobListings(h.gSpoolFiles, h.gShownPrintFiles, filter).size() - 1; });
    const double filterMs = filters.shipped.wall;
    std::printf("  filter of 50,000 listings against 50,000 report files: %.2f ms, %zu passed (goal: under 100 ms)%s\n",
                filterMs, passed, OffNote(filterMs, filters.off.wall).c_str());
    h.gShownSpoolFiles = h.gSpoolFiles;
    grid1.SetupGrid(browser::kGridColumnCount[1], 50000);
    const BothWays joins = BestTimingBothWays(
        5, [&] { Evict(scratch); },
        [&] {
            for (int column = 19; column <= 22; ++column)
                browser::qdegItems_FetchCellValue(1, column, grid1);
        });
    const double joinMs = joins.shipped.wall;
    std::printf("  join: the four report-file columns of 50,000 listings: %.2f ms (goal: under 100 ms)%s\n", joinMs,
                OffNote(joinMs, joins.off.wall).c_str());
    const BothWays wholes = BestTimingBothWays(
        3, [&] { Evict(scratch); }, [&] { grid1.SetupGrid(browser::kGridColumnCount[1], 50000); });
    std::printf("  the whole job-listing grid (22 columns) of 50,000 listings: %.2f ms (no goal)%s\n",
                wholes.shipped.wall, OffNote(wholes.shipped.wall, wholes.off.wall).c_str());
    slow = slow || filterMs >= 100.0 || joinMs >= 100.0;

    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    h.gPrintFileFolder = folder.path() + QLatin1Char('/');
    for (int k = 1; k <= 50000; ++k) {
        QFile file(folder.filePath(QStringLiteral("TQPL-20250115-J%1-O0%2-PROG01-Payroll %2-Register %2-%3.txt")
                                       .arg(k / 3, 5, 10, QLatin1Char('0'))
                                       .arg(k)
                                       .arg(k * 7)));
        if (!file.open(QIODevice::WriteOnly) || file.write("text\r\n") != 6)
            return 1;
    }
    const BothWays locals = BestTimingBothWays(
        3, [&] { Evict(scratch); }, [&] { browser::Load_Local_TQPL_Files(grid2, grid3); });
    const double localMs = locals.shipped.wall;
    std::printf("  Load_Local_TQPL_Files, 50,000 copies with their cells: %.1f ms, %d rows (goal: under 1 s)%s\n",
                localMs, grid2.RowTotal() - 1, OffNote(localMs, locals.off.wall).c_str());
    slow = slow || localMs >= 1000.0;

    if (slow)
        std::printf("SLOW: a goal above is not met\n");
    return 0;
}
