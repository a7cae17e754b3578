#include "hostlink/RecordSorts.h"

#include "hostlink/DateOrder.h"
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

// A field of at most 8 bytes as one number that compares as the text does: its bytes'
// places (or the bytes themselves), first byte highest.
uint64_t Packed(QByteArrayView text, const std::array<char, 256>* table)
{
    uint64_t key = 0;
    for (const char c : text)
        key = key << 8 | static_cast<uint8_t>(table != nullptr ? (*table)[static_cast<uint8_t>(c)] : c);
    return key;
}

// Each key replaced by its rank among all keys (equal keys, equal ranks), so that every
// comparison of the sort is one of small integers.
template <class Key>
std::vector<uint32_t> DenseRanks(const std::vector<Key>& keys)
{
    std::vector<std::pair<Key, uint32_t>> byKey;
    byKey.reserve(keys.size());
    for (size_t k = 0; k < keys.size(); ++k)
        byKey.emplace_back(keys[k], static_cast<uint32_t>(k));
    std::sort(byKey.begin(), byKey.end());
    std::vector<uint32_t> ranks(keys.size());
    uint32_t rank = 0;
    for (size_t k = 0; k < byKey.size(); ++k) {
        if (k > 0 && byKey[k].first != byKey[k - 1].first)
            ++rank;
        ranks[byKey[k].second] = rank;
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

// The order the exchange procedure gives (for i in 0..n-2, for j in i+1..n-1: exchange
// rows i and j when row i's class is the greater) without its n² comparisons. Pass i moves
// the chain of the rows that are each smaller than all before them one place along the
// chain, the smallest to i; so the rows of a class come out after all smaller ones, in the
// order they reach there. Until then a row of the class moves only when it heads what is
// left: the rows of the class that stand together at the head turn (the first goes to the
// back) each time one smaller row is taken out, and the next row of the class joins them
// when the smaller rows between have been taken. So a class needs only how many smaller
// rows lie between its rows.
std::vector<uint32_t> ProcedureOrder(const std::vector<uint64_t>& classes)
{
    const size_t n = classes.size();
    std::vector<uint32_t> byClass(n);
    std::iota(byClass.begin(), byClass.end(), 0u);
    std::sort(byClass.begin(), byClass.end(),
              [&classes](uint32_t a, uint32_t b) { return classes[a] != classes[b] ? classes[a] < classes[b] : a < b; });

    std::vector<uint32_t> order(n);
    dateorder::PlaceCounts smaller(n);
    std::vector<uint64_t> between;  // smaller rows before each row of the class, then gaps
    std::vector<uint32_t> turned;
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
        // Smaller rows taken out after the class's last row.
        const uint64_t after = start - between[c - 1];
        for (size_t j = c - 1; j > 0; --j)
            between[j] -= between[j - 1];
        turned.resize(c);
        dateorder::TurnedQueue(between, after, turned.data());
        for (size_t p = 0; p < c; ++p)
            order[start + p] = members[turned[p]];
        start = end;
    }
    return order;
}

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

bool StartsWithLowerI(QByteArrayView job)
{
    const auto first = std::find_if(job.begin(), job.end(), [](char c) { return c != ' '; });
    return first != job.end() && *first == 'i';
}

void SortByDate(std::vector<typPrintFileEntry>& files, const std::vector<uint32_t>& users, qint32 ascDsc,
                const std::function<void(qint64, qint64)>& progress)
{
    const CodeOrder& order = Order();
    const size_t n = files.size() - 1;
    // Each file's date and time as the number the 14 digits write (0 when either does not
    // read), then its file number; its job number's bytes, and whether the job is its own.
    std::vector<std::pair<uint64_t, uint64_t>> stamps(n);
    std::vector<std::pair<uint32_t, uint64_t>> jobs(n);
    std::vector<bool> ownJob(n);
    qint64 undated = 0;
    for (size_t k = 0; k < n; ++k) {
        const typPrintFileEntry& file = files[k + 1];
        jobs[k] = {users[k], Packed(file.JobNumView(), nullptr)};
        ownJob[k] = StartsWithLowerI(file.JobNumView());
        const QByteArrayView date = file.FileDateView();
        const QByteArrayView time = file.FileTimeView();
        uint64_t stamp = 0;
        if (ValidFileDate(date) && ValidFileTime(time)) {
            stamp = uint64_t(Number(date)) * 1000000 + uint64_t(Number(time.first(2))) * 10000
                    + uint64_t(Number(time.sliced(3, 2))) * 100 + uint64_t(Number(time.sliced(6, 2)));
        } else {
            ++undated;
        }
        stamps[k] = {stamp, Packed(file.FileNumView(), &order.place)};
    }
    if (undated > 0) {
        util::Add_status(1, QStringLiteral("Sorting files: %1 file(s) without a valid date or time sorted as oldest")
                                .arg(undated));
    }

    // Date and time with the file number for files of different jobs; the date alone with it
    // for files of one job.
    const std::vector<uint32_t> dateTimeRanks = DenseRanks(stamps);
    for (auto& stamp : stamps)
        stamp.first /= 1000000;
    const std::vector<uint32_t> dateRanks = DenseRanks(stamps);
    // A file's job is its user's job number, numbered from 0; a lower-case "i" job is the
    // file's own, numbered after all others.
    const std::vector<uint32_t> jobRanks = DenseRanks(jobs);
    std::vector<uint32_t> jobOf(n);
    uint32_t sharedJobs = 0;
    {
        std::vector<uint32_t> shared(jobRanks.size() + 1, UINT32_MAX);
        for (size_t k = 0; k < n; ++k) {
            if (ownJob[k])
                continue;
            uint32_t& id = shared[jobRanks[k]];
            if (id == UINT32_MAX)
                id = sharedJobs++;
            jobOf[k] = id;
        }
        uint32_t own = sharedJobs;
        for (size_t k = 0; k < n; ++k) {
            if (ownJob[k])
                jobOf[k] = own++;
        }
    }

    std::vector<uint32_t> sorted;
    if (ascDsc == 0 || ascDsc == 1) {
        // Users first, then the date and time in the chosen direction.
        std::vector<uint64_t> when(n);
        for (size_t k = 0; k < n; ++k)
            when[k] = uint64_t{users[k]} << 32 | Directed(dateTimeRanks[k], ascDsc);
        dateorder::Keys keys;
        keys.when = DenseRanks(when);
        keys.date = dateRanks;
        keys.job = std::move(jobOf);
        keys.sharedJobs = sharedJobs;
        sorted = dateorder::ProcedureOrder(keys);
    } else {
        sorted = dateorder::ProcedureOrderWithinJobs(users, jobOf, dateRanks);
    }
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

    std::vector<uint64_t> lowerUsers(n);
    for (size_t k = 1; k <= n; ++k)
        lowerUsers[k - 1] = Packed(files[k].UserView(), &order.lowerPlace);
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
            keys[k - 1] = static_cast<uint32_t>(NumericValue(files[k].JobNumView().sliced(1)));
        break;
    default:
        SortByDate(files, users, ascDsc, progress);
        return;
    }

    std::vector<uint64_t> classes(n);
    for (size_t k = 0; k < n; ++k)
        classes[k] = uint64_t{users[k]} << 32 | Directed(keys[k], ascDsc);
    const std::vector<uint32_t> sorted = ProcedureOrder(classes);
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
    PlaceInOrder(files, n + 1, ProcedureOrder(classes));
}

}  // namespace hostlink
