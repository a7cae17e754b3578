// The report-file sort at the end of an index: the program's index sort at 5,000, 20,000
// and 50,000 files beside the plain exchange procedure (whole records exchanged, keys
// built as text on every comparison) at 5,000, in the same run. Both sort a fresh copy of
// the same random files, made outside the timed part; the date mode, newest first (the
// defaults), over several users. Goal: the index sort within a quarter of the plain
// procedure's time at 5,000; 20,000 files in at most 2 s.

#include "ReferenceSorts.h"
#include "hostlink/RecordSorts.h"
#include "hostlink/typPrintFileEntry.h"

#include <QElapsedTimer>
#include <QtGlobal>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr qint32 kDateMode = 0;
constexpr qint32 kDescending = 0;
constexpr double kSlowMs = 2000.0;

using Files = std::vector<hostlink::typPrintFileEntry>;

template <class Sort>
double TimedMs(const Files& input, Files& output, Sort sort)
{
    output = input;
    // Each record detached from the input, as records received from the host are.
    for (hostlink::typPrintFileEntry& file : output)
        file = hostlink::typPrintFileEntry::FromSlice(file.Bytes(), hostlink::typPrintFileEntry::kSize);
    QElapsedTimer timer;
    timer.start();
    sort(output);
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

double IndexSortMs(const Files& input, Files& output, int runs)
{
    double best = 1e300;
    for (int run = 0; run < runs; ++run)
        best = std::min(best, TimedMs(input, output, [](Files& files) {
                   hostlink::SortPrintFiles(files, kDateMode, kDescending, {});
               }));
    return best;
}

}  // namespace

int main()
{
    Files sorted, plainSorted;
    const Files five = reference::RandomPrintFiles(5000, 1);
    const double indexFive = IndexSortMs(five, sorted, 3);
    const double plainFive = TimedMs(five, plainSorted, [](Files& files) {
        reference::PrintFileSort(files, kDateMode, kDescending);
    });
    if (sorted != plainSorted) {
        std::fprintf(stderr, "the index sort and the plain procedure disagree at 5,000 files\n");
        return 1;
    }
    const double indexTwenty = IndexSortMs(reference::RandomPrintFiles(20000, 2), sorted, 3);
    const double indexFifty = IndexSortMs(reference::RandomPrintFiles(50000, 3), sorted, 1);

    std::printf("report-file sort, date mode, newest first, random files of 10 users\n");
    std::printf("  %-44s %10.1f ms (best of 3)\n", "index sort, 5,000 files", indexFive);
    std::printf("  %-44s %10.1f ms\n", "plain exchange procedure, 5,000 files", plainFive);
    std::printf("  index/plain at 5,000: %.4f (goal: at most 0.25)\n", indexFive / plainFive);
    std::printf("  %-44s %10.1f ms (best of 3)\n", "index sort, 20,000 files", indexTwenty);
    std::printf("  %-44s %10.1f ms (one run)\n", "index sort, 50,000 files", indexFifty);
    if (indexTwenty > kSlowMs)
        std::printf("SLOW: the index sort took %.1f ms for 20,000 files (at most %.0f ms)\n", indexTwenty, kSlowMs);
    return 0;
}
