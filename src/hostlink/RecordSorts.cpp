#include "hostlink/RecordSorts.h"

#include "hostlink/HostText.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Strings.h"
#include "util/Status.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <string>
#include <utility>

namespace hostlink {

namespace {

// Texts compare by character code: the code unit of each byte's Windows-1252 character,
// which orders 0x80-0x9F apart from their byte values. Each byte is replaced by its place
// in that order, so plain unsigned byte comparison of the result gives the same answer.
struct CodeOrder {
    std::array<char, 256> place{};
    std::array<char, 256> lowerPlace{};  // of the lower-cased byte
};

const CodeOrder& Order()
{
    static const CodeOrder order = [] {
        CodeOrder o;
        std::array<int, 256> bytes{};
        std::iota(bytes.begin(), bytes.end(), 0);
        std::sort(bytes.begin(), bytes.end(), [](int a, int b) {
            return rt::Cp1252ToUnicode(static_cast<uint8_t>(a)) < rt::Cp1252ToUnicode(static_cast<uint8_t>(b));
        });
        for (int place = 0; place < 256; ++place)
            o.place[static_cast<size_t>(bytes[static_cast<size_t>(place)])] = static_cast<char>(place);
        QByteArray all(256, Qt::Uninitialized);
        for (int b = 0; b < 256; ++b)
            all[b] = static_cast<char>(b);
        const QByteArray lower = rt::LCase(all);
        for (int b = 0; b < 256; ++b)
            o.lowerPlace[static_cast<size_t>(b)] = o.place[static_cast<uint8_t>(lower[b])];
        return o;
    }();
    return order;
}

void AppendOrdered(std::string& key, QByteArrayView text, const std::array<char, 256>& table)
{
    for (const char c : text)
        key.push_back(table[static_cast<uint8_t>(c)]);
}

std::string Ordered(QByteArrayView text, const std::array<char, 256>& table)
{
    std::string key;
    key.reserve(static_cast<size_t>(text.size()));
    AppendOrdered(key, text, table);
    return key;
}

// Each key replaced by its rank among all keys (equal keys, equal ranks), so that every
// comparison of the sort is one of small integers.
std::vector<uint32_t> DenseRanks(const std::vector<std::string>& keys)
{
    std::vector<uint32_t> byKey(keys.size());
    std::iota(byKey.begin(), byKey.end(), 0u);
    std::sort(byKey.begin(), byKey.end(), [&keys](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
    std::vector<uint32_t> ranks(keys.size());
    uint32_t rank = 0;
    for (size_t k = 0; k < byKey.size(); ++k) {
        if (k > 0 && keys[byKey[k]] != keys[byKey[k - 1]])
            ++rank;
        ranks[byKey[k]] = rank;
    }
    return ranks;
}

// The key condition's direction folded into the key, so that every mode exchanges when
// the held row's key is the greater: 0 wants key i < key j, 1 key i > key j, and any
// other value never exchanges on the key.
uint32_t Directed(uint32_t key, qint32 ascDsc)
{
    switch (ascDsc) {
    case 0: return ~key;
    case 1: return key;
    default: return 0;
    }
}

// Counts over places 0..n-1, for "how many marked places lie before p" and "the r-th
// unmarked place".
class PlaceCounts {
public:
    explicit PlaceCounts(size_t n, bool allMarked = false) : tree_(n + 1, 0)
    {
        if (allMarked) {
            for (size_t i = 1; i <= n; ++i)
                tree_[i] = static_cast<uint32_t>(i & (~i + 1));
        }
    }
    void Add(size_t place, int delta)
    {
        for (size_t i = place + 1; i < tree_.size(); i += i & (~i + 1))
            tree_[i] = static_cast<uint32_t>(static_cast<int64_t>(tree_[i]) + delta);
    }
    // Marked places before `place`.
    uint32_t Before(size_t place) const
    {
        uint32_t count = 0;
        for (size_t i = place; i > 0; i -= i & (~i + 1))
            count += tree_[i];
        return count;
    }
    // The marked place with `rank` marked places before it.
    size_t Select(uint32_t rank) const
    {
        size_t at = 0;
        size_t step = 1;
        while (step * 2 < tree_.size())
            step *= 2;
        for (; step > 0; step /= 2) {
            if (at + step < tree_.size() && tree_[at + step] <= rank) {
                at += step;
                rank -= tree_[at];
            }
        }
        return at;
    }

private:
    std::vector<uint32_t> tree_;
};

// The order the exchange procedure gives (for i in 0..n-2, for j in i+1..n-1: exchange
// rows i and j when row i's key is the greater) without its n² comparisons.
//
// Rows compare by class first (smaller first); within a class either all rows are equal, or
// (where `ruled(class)`) `exchange(a, b)` decides, a rule that need not be an order. Pass i
// moves the chain of the rows that are each smaller than all before them one place along
// the chain, the smallest to i. Two facts follow. The rows of classes up to a class C come
// out exactly as the procedure on those rows alone would give them, so the rows of C come
// out after all smaller ones in the order they reach there. And until then a row of C moves
// only when it heads what is left: rows of C that stand together at the head (its "run")
// each time one smaller row is taken out go through one pass of their own (for equal rows:
// the first goes to the back), and the next rows of C join the run when the smaller rows
// between have been taken. Equal rows therefore need only how many smaller rows lie
// between them; a ruled class is played through (its run only), then sorted by the
// procedure itself, which stays quadratic in that class alone.
template <class Ruled, class Exchange>
std::vector<uint32_t> ProcedureOrder(const std::vector<uint64_t>& classes, Ruled ruled, Exchange exchange)
{
    const size_t n = classes.size();
    std::vector<uint32_t> byClass(n);
    std::iota(byClass.begin(), byClass.end(), 0u);
    std::sort(byClass.begin(), byClass.end(),
              [&classes](uint32_t a, uint32_t b) { return classes[a] != classes[b] ? classes[a] < classes[b] : a < b; });

    std::vector<uint32_t> order(n);
    PlaceCounts smaller(n);
    std::vector<uint32_t> between;  // smaller rows before each row of the class, then gaps
    std::vector<uint32_t> run;
    for (size_t start = 0; start < n;) {
        size_t end = start + 1;
        while (end < n && classes[byClass[end]] == classes[byClass[start]])
            ++end;
        const uint32_t* members = byClass.data() + start;
        const size_t c = end - start;
        between.resize(c);
        for (size_t j = 0; j < c; ++j)
            between[j] = smaller.Before(members[j]);
        for (size_t j = 0; j < c; ++j)
            smaller.Add(members[j], 1);
        // Smaller rows taken out while the class's run heads the list: between two rows of
        // the class, and after its last.
        const uint32_t after = static_cast<uint32_t>(start) - between[c - 1];
        for (size_t j = c - 1; j > 0; --j)
            between[j] -= between[j - 1];

        if (!ruled(classes[members[0]])) {
            // Played backwards: the last row joined the run at its end; each earlier run was
            // turned by the rows taken before the next joined. `head` is the rank, among the
            // places still free, of the place the run's first row ends in.
            PlaceCounts free(c, true);
            uint64_t head = (c - after % c) % c;
            for (size_t j = c; j > 0; --j) {
                const uint64_t length = j;
                const size_t place = free.Select(static_cast<uint32_t>((head + length - 1) % length));
                order[start + place] = members[j - 1];
                free.Add(place, -1);
                if (j == 1)
                    break;
                const uint64_t shorter = length - 1;
                head = (head == 0 ? 0 : head - 1);
                head = (head + shorter - between[j - 1] % shorter) % shorter;
            }
        } else {
            run.assign(1, members[0]);
            // One pass over the run as one smaller row is taken out; false once a pass
            // changes nothing, as no later one will.
            const auto turn = [&run, &exchange](uint64_t times) {
                for (uint64_t t = 0; t < times; ++t) {
                    uint32_t held = run[0];
                    bool changed = false;
                    for (size_t j = 1; j < run.size(); ++j) {
                        const uint32_t row = run[j];
                        const uint32_t placed = exchange(held, row) ? std::exchange(held, row) : row;
                        changed |= placed != run[j - 1];
                        run[j - 1] = placed;
                    }
                    changed |= held != run.back();
                    run.back() = held;
                    if (!changed)
                        return;
                }
            };
            for (size_t j = 1; j < c; ++j) {
                turn(between[j]);
                run.push_back(members[j]);
            }
            turn(after);
            for (size_t i = 0; i + 1 < c; ++i) {
                for (size_t j = i + 1; j < c; ++j) {
                    if (exchange(run[i], run[j]))
                        std::swap(run[i], run[j]);
                }
            }
            std::copy(run.begin(), run.end(), order.begin() + static_cast<std::ptrdiff_t>(start));
        }
        start = end;
    }
    return order;
}

// Classes whose rows are all equal.
bool EqualRows(uint64_t) { return false; }
bool NoExchange(uint32_t, uint32_t) { return false; }

// The procedure's progress calls: after every 50th of rows 1..n-1.
void ReportProgress(size_t n, const std::function<void(qint64, qint64)>& progress)
{
    if (!progress)
        return;
    for (size_t i = 50; i + 1 <= n; i += 50)
        progress(static_cast<qint64>(i), static_cast<qint64>(n) - 1);
}

// The records moved once into `order` (rows 0..n-1 standing for places 1..n), in place,
// element 0 untouched. Events that run during the progress texts may replace the list;
// one whose size changed is no longer the list sorted here and is left as it is.
template <class Record>
void PlaceInOrder(std::vector<Record>& files, size_t sortedSize, const std::vector<uint32_t>& order)
{
    if (files.size() != sortedSize)
        return;
    // from[k]: the place whose record goes to place k; each cycle of moves is followed once.
    std::vector<size_t> from(files.size());
    for (size_t k = 0; k < order.size(); ++k)
        from[k + 1] = size_t{order[k]} + 1;
    for (size_t start = 1; start < files.size(); ++start) {
        if (from[start] == start)
            continue;
        Record first = std::move(files[start]);
        size_t place = start;
        while (from[place] != start) {
            const size_t next = from[place];
            files[place] = std::move(files[next]);
            from[place] = place;
            place = next;
        }
        files[place] = std::move(first);
        from[place] = place;
    }
}

bool Digits(QByteArrayView text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int Number(QByteArrayView digits)
{
    int value = 0;
    for (const char c : digits)
        value = value * 10 + (c - '0');
    return value;
}

// "YYYYMMDD" naming a real day from the year 100 to 9999.
bool ValidFileDate(QByteArrayView date)
{
    if (date.size() != 8 || !Digits(date))
        return false;
    const int year = Number(date.first(4));
    return year >= 100 && QDate::isValid(year, Number(date.sliced(4, 2)), Number(date.sliced(6, 2)));
}

// "hh:mm:ss" on the 24-hour clock.
bool ValidFileTime(QByteArrayView time)
{
    if (time.size() != 8 || time[2] != ':' || time[5] != ':')
        return false;
    const QByteArrayView hh = time.first(2), mm = time.sliced(3, 2), ss = time.sliced(6, 2);
    return Digits(hh) && Digits(mm) && Digits(ss) && Number(hh) <= 23 && Number(mm) <= 59 && Number(ss) <= 59;
}

bool StartsWithLowerI(const QByteArray& job)
{
    const qsizetype first = std::find_if(job.cbegin(), job.cend(), [](char c) { return c != ' '; }) - job.cbegin();
    return first < job.size() && job[first] == 'i';
}

void SortByDate(std::vector<typPrintFileEntry>& files, const std::vector<uint32_t>& users, qint32 ascDsc,
                const std::function<void(qint64, qint64)>& progress)
{
    const CodeOrder& order = Order();
    const size_t n = files.size() - 1;
    std::vector<std::string> jobs, dateTimes, dates;
    jobs.reserve(n);
    dateTimes.reserve(n);
    dates.reserve(n);
    std::vector<bool> ownJob(n);
    qint64 undated = 0;
    for (size_t k = 0; k < n; ++k) {
        const typPrintFileEntry& file = files[k + 1];
        const QByteArray job = file.JobNum();
        jobs.emplace_back(job.constData(), static_cast<size_t>(job.size()));
        ownJob[k] = StartsWithLowerI(job);

        // Date and time as 14 digits (or the date alone as 8), then the file number.
        const QByteArray date = file.FileDate();
        const QByteArray time = file.FileTime();
        std::array<char, 14> digits;
        digits.fill('0');
        if (ValidFileDate(date) && ValidFileTime(time)) {
            std::copy_n(date.constData(), 8, digits.begin());
            std::copy_n(time.constData(), 2, digits.begin() + 8);
            std::copy_n(time.constData() + 3, 2, digits.begin() + 10);
            std::copy_n(time.constData() + 6, 2, digits.begin() + 12);
        } else {
            ++undated;
        }
        std::string dateTime(digits.data(), digits.size());
        std::string dateOnly(digits.data(), 8);
        const QByteArray fileNum = file.FileNum();
        AppendOrdered(dateTime, fileNum, order.place);
        AppendOrdered(dateOnly, fileNum, order.place);
        dateTimes.push_back(std::move(dateTime));
        dates.push_back(std::move(dateOnly));
    }
    if (undated > 0) {
        util::Add_status(1, QStringLiteral("Sorting files: %1 file(s) without a valid date or time sorted as oldest")
                                .arg(undated));
    }

    const std::vector<uint32_t> jobRanks = DenseRanks(jobs);
    const std::vector<uint32_t> dateTimeRanks = DenseRanks(dateTimes);
    const std::vector<uint32_t> dateRanks = DenseRanks(dates);
    // A file's job is its user's job number; a lower-case "i" job is the file's own.
    std::vector<uint64_t> jobOf(n);
    std::vector<uint32_t> when(n);
    for (size_t k = 0; k < n; ++k) {
        jobOf[k] = uint64_t{users[k]} << 32 | (ownJob[k] ? static_cast<uint32_t>(n + k) : jobRanks[k]);
        when[k] = Directed(dateTimeRanks[k], ascDsc);
    }

    // The pair rule is an order between files of different jobs (date and time) and within
    // a job (date alone), but not across both: a job whose files lie on either side of
    // another's compares both ways with it. Each user's jobs are joined into blocks of
    // overlapping spans of `when`; blocks order as their spans do. A block of one job
    // orders by date; a block of several is played through by the rule itself.
    std::vector<uint32_t> byJob(n);
    std::iota(byJob.begin(), byJob.end(), 0u);
    std::sort(byJob.begin(), byJob.end(), [&jobOf](uint32_t a, uint32_t b) { return jobOf[a] < jobOf[b]; });
    struct Span {
        uint64_t user;
        uint32_t lo, hi;
    };
    std::vector<Span> spans;
    std::vector<uint32_t> spanOf(n);
    for (size_t k = 0; k < n; ++k) {
        const uint32_t file = byJob[k];
        if (k == 0 || jobOf[file] != jobOf[byJob[k - 1]])
            spans.push_back(Span{jobOf[file] >> 32, when[file], when[file]});
        Span& span = spans.back();
        span.lo = std::min(span.lo, when[file]);
        span.hi = std::max(span.hi, when[file]);
        spanOf[file] = static_cast<uint32_t>(spans.size() - 1);
    }
    std::vector<uint32_t> bySpan(spans.size());
    std::iota(bySpan.begin(), bySpan.end(), 0u);
    std::sort(bySpan.begin(), bySpan.end(), [&spans](uint32_t a, uint32_t b) {
        return spans[a].user != spans[b].user ? spans[a].user < spans[b].user : spans[a].lo < spans[b].lo;
    });
    std::vector<uint32_t> blockOf(spans.size());
    std::vector<uint32_t> jobsInBlock;
    uint32_t reach = 0;  // the end of the block's spans so far
    for (size_t k = 0; k < bySpan.size(); ++k) {
        const Span& span = spans[bySpan[k]];
        if (k == 0 || span.user != spans[bySpan[k - 1]].user || span.lo > reach) {
            jobsInBlock.push_back(0);
            reach = span.hi;
        }
        reach = std::max(reach, span.hi);
        ++jobsInBlock.back();
        blockOf[bySpan[k]] = static_cast<uint32_t>(jobsInBlock.size() - 1);
    }

    std::vector<uint64_t> classes(n);
    for (size_t k = 0; k < n; ++k) {
        const uint32_t block = blockOf[spanOf[k]];
        classes[k] = uint64_t{block} << 32 | (jobsInBlock[block] == 1 ? dateRanks[k] : 0u);
    }
    const std::vector<uint32_t> sorted = ProcedureOrder(
        classes, [&jobsInBlock](uint64_t cls) { return jobsInBlock[cls >> 32] > 1; },
        [&](uint32_t a, uint32_t b) { return jobOf[a] == jobOf[b] ? dateRanks[a] > dateRanks[b] : when[a] > when[b]; });
    ReportProgress(n, progress);
    PlaceInOrder(files, n + 1, sorted);
}

}  // namespace

void SortPrintFiles(std::vector<typPrintFileEntry>& files, qint32 defaultSort, qint32 ascDsc,
                    const std::function<void(qint64 i, qint64 n)>& progress)
{
    if (files.size() < 3)
        return;
    const CodeOrder& order = Order();
    const size_t n = files.size() - 1;

    std::vector<std::string> lowerUsers;
    lowerUsers.reserve(n);
    for (size_t k = 1; k <= n; ++k)
        lowerUsers.push_back(Ordered(files[k].User(), order.lowerPlace));
    const std::vector<uint32_t> users = DenseRanks(lowerUsers);

    std::vector<uint32_t> keys(n);
    switch (defaultSort) {
    case 3:
    case 2: {
        std::vector<std::string> titles;
        titles.reserve(n);
        for (size_t k = 1; k <= n; ++k)
            titles.push_back(Ordered(defaultSort == 3 ? files[k].ReportTitle() : files[k].ProgramTitle(), order.place));
        keys = DenseRanks(titles);
        break;
    }
    case 1:
        // Five characters hold at most 99999.
        for (size_t k = 1; k <= n; ++k)
            keys[k - 1] = static_cast<uint32_t>(NumericValue(QByteArrayView(files[k].JobNum()).sliced(1)));
        break;
    default:
        SortByDate(files, users, ascDsc, progress);
        return;
    }

    std::vector<uint64_t> classes(n);
    for (size_t k = 0; k < n; ++k)
        classes[k] = uint64_t{users[k]} << 32 | Directed(keys[k], ascDsc);
    const std::vector<uint32_t> sorted = ProcedureOrder(classes, EqualRows, NoExchange);
    ReportProgress(n, progress);
    PlaceInOrder(files, n + 1, sorted);
}

void SortSpoolFiles(std::vector<typSpoolFileEntry>& files)
{
    if (files.size() < 3)
        return;
    const CodeOrder& order = Order();
    const size_t n = files.size() - 1;
    std::vector<std::string> stamps;
    stamps.reserve(n);
    for (size_t k = 1; k <= n; ++k) {
        std::string stamp = Ordered(files[k].SpoolDate(), order.place);
        AppendOrdered(stamp, files[k].SpoolTime(), order.place);
        stamps.push_back(std::move(stamp));
    }
    const std::vector<uint32_t> ranks = DenseRanks(stamps);
    // Newest first: exchange when row i is the older, so the key is the inverted rank.
    std::vector<uint64_t> classes(n);
    for (size_t k = 0; k < n; ++k)
        classes[k] = ~uint64_t{ranks[k]};
    PlaceInOrder(files, n + 1, ProcedureOrder(classes, EqualRows, NoExchange));
}

}  // namespace hostlink
