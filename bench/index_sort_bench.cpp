// The report-file sort at the end of an index (`hostlink::SortPrintFiles`, date mode, newest
// first: the defaults) beside `std::stable_sort` of the same records by the same keys made
// beforehand (user, then date and time), the two alternating for 5 rounds on fresh copies
// made outside the timed part. Three kinds of files at 5,000, 20,000 and 50,000: a host's
// (jobs of a few files each, numbers unique for the period, jobs of a user running at the
// same time, newest first as listed), the same with now and then a job number that comes
// back months later, and random ones over few keys (12 job numbers reused across three
// years: every job interleaves with others); and the random kind at 200,000. Before timing,
// the sort's order is checked against the exchange procedure record for record (up to
// 50,000; the plain procedure would take minutes beyond). Error trapping is on, as the
// shipped program runs it; the sort has no trace frames of its own.
// Goals: 50,000 of each kind within 100 ms, 200,000 random ones within 500 ms; moonshot
// within 1.5x the stable sort.

#include "BenchTiming.h"
#include "ReferenceSorts.h"
#include "errortrap/DavuZedi.h"
#include "hostlink/RecordSorts.h"
#include "hostlink/typPrintFileEntry.h"
#include "platform/runtime/Strings.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <numeric>
#include <vector>

namespace {

constexpr qint32 kDateMode = 0;
constexpr qint32 kDescending = 0;
constexpr int kRounds = 5;
constexpr double kGoalMs = 100.0;
constexpr double kLargeGoalMs = 500.0;
constexpr size_t kLargest = 200000;
constexpr size_t kLargestChecked = 50000;
constexpr double kMoonshotRatio = 1.5;

using Files = std::vector<hostlink::typPrintFileEntry>;

// Each record detached from the input, as records received from the host are.
Files FreshCopy(const Files& input)
{
    Files output;
    output.reserve(input.size());
    for (const hostlink::typPrintFileEntry& file : input)
        output.push_back(hostlink::typPrintFileEntry::FromSlice(file.Bytes(), hostlink::typPrintFileEntry::kSize));
    return output;
}

// The peer's keys: the user lower-cased, then date and time newest first, as one text.
std::vector<QByteArray> PeerKeys(const Files& files)
{
    std::vector<QByteArray> keys(files.size());
    for (size_t k = 1; k < files.size(); ++k) {
        QByteArray dateTime = files[k].FileDate() + files[k].FileTime() + files[k].FileNum();
        for (char& c : dateTime)
            c = static_cast<char>(~static_cast<unsigned char>(c));
        keys[k] = rt::LCase(files[k].User()).leftJustified(16, ' ') + dateTime;
    }
    return keys;
}

void PeerSort(Files& files, const std::vector<QByteArray>& keys)
{
    std::vector<uint32_t> order(files.size() - 1);
    std::iota(order.begin(), order.end(), 1u);
    std::stable_sort(order.begin(), order.end(), [&keys](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
    Files sorted;
    sorted.reserve(files.size());
    sorted.push_back(std::move(files[0]));
    for (const uint32_t k : order)
        sorted.push_back(std::move(files[k]));
    files = std::move(sorted);
}

struct Figures {
    double oursMs;
    double peerMs;
    double ratio, ratioMin, ratioMax;
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

Figures Measure(const Files& input)
{
    const std::vector<QByteArray> keys = PeerKeys(input);
    std::vector<double> ours, peer, ratios;
    for (int round = 0; round < kRounds; ++round) {
        Files a = FreshCopy(input);
        ours.push_back(bench::Ms([&] { hostlink::SortPrintFiles(a, kDateMode, kDescending, {}); }));
        Files b = FreshCopy(input);
        peer.push_back(bench::Ms([&] { PeerSort(b, keys); }));
        ratios.push_back(ours.back() / peer.back());
    }
    return Figures{Median(ours), Median(peer), Median(ratios), *std::min_element(ratios.begin(), ratios.end()),
                   *std::max_element(ratios.begin(), ratios.end())};
}

bool SameOrder(const Files& input)
{
    Files ours = FreshCopy(input);
    Files plain = FreshCopy(input);
    hostlink::SortPrintFiles(ours, kDateMode, kDescending, {});
    reference::PrintFileSortKeyed(plain, kDateMode, kDescending);
    return ours == plain;
}

const char* Verdict(bool met) { return met ? "MET" : "MISSED"; }

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Error trapping on, as the shipped program runs.
    QTemporaryDir dir;
    qputenv("APPDATA", dir.path().toLocal8Bit());
    errortrap::ResetForTesting();
    errortrap::fsSTART();

    int status = 0;
    std::printf("report-file sort, date mode, newest first, error trapping on as shipped (no trace frames in the "
                "sort); %d rounds alternating with std::stable_sort of the same records by keys made beforehand\n",
                kRounds);
    const struct {
        const char* kind;
        bool hostLike;
        bool reused;
    } kinds[] = {{"a host's files", true, false},
                 {"with job numbers reused", true, true},
                 {"random files over few keys", false, false}};
    for (const auto& kind : kinds) {
        std::vector<size_t> sizes = {5000, 20000, 50000};
        if (!kind.hostLike)
            sizes.push_back(kLargest);
        for (const size_t n : sizes) {
            const Files input = kind.hostLike ? reference::HostLikePrintFiles(n, static_cast<uint32_t>(n), true, kind.reused)
                                              : reference::RandomPrintFiles(n, static_cast<uint32_t>(n));
            const bool check = n <= kLargestChecked;
            if (check && !SameOrder(input)) {
                std::printf("  %s, %zu: the order differs from the exchange procedure's\n", kind.kind, n);
                status = 1;
                continue;
            }
            const Figures f = Measure(input);
            std::printf("  %-28s %6zu files: %9.1f ms, stable_sort %6.1f ms, ratio %.2f (%.2f-%.2f)%s\n", kind.kind, n,
                        f.oursMs, f.peerMs, f.ratio, f.ratioMin, f.ratioMax, check ? ", order identical" : "");
            if (n == 50000) {
                std::printf("    goal: within %.0f ms: %s; moonshot within %.1fx stable_sort: %s\n", kGoalMs,
                            Verdict(f.oursMs <= kGoalMs), kMoonshotRatio, Verdict(f.ratio <= kMoonshotRatio));
            } else if (n == kLargest) {
                std::printf("    goal: within %.0f ms: %s\n", kLargeGoalMs, Verdict(f.oursMs <= kLargeGoalMs));
            }
        }
    }
    return status;
}
