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

// A row of the sort: the record's keys and its place in the caller's list (1..n).
struct KeyedRow {
    uint64_t key;
    uint32_t index;
};

// The exchange procedure on the rows. Row i is held aside while j runs, which gives the
// same order as exchanging the two in place each time.
template <class Row, class Exchange, class AfterRow>
void ExchangeSort(std::vector<Row>& rows, Exchange exchange, AfterRow afterRow)
{
    const size_t n = rows.size();
    for (size_t i = 0; i + 1 < n; ++i) {
        Row held = rows[i];
        for (size_t j = i + 1; j < n; ++j) {
            if (exchange(held, rows[j]))
                std::swap(held, rows[j]);
        }
        rows[i] = held;
        afterRow(static_cast<qint64>(i) + 1);
    }
}

// The date mode's two keys, each behind the user: rows of different jobs compare by
// user, then date and time; rows of one job by user, then date. Whenever the users
// differ, both give the user's answer, so the job decides which key to compare.
struct DatedRow {
    uint64_t byDateTime;  // the date and time directed
    uint64_t byDate;
    // The job above the place in the caller's list; rows with a lower-case "i" job each
    // have a job of their own.
    uint64_t jobAndIndex;
};

// The same procedure for the date mode. Its keys do not form one order, so rows change
// places often and unpredictably (about every other comparison on random files): the held
// row is chosen through masks instead of a branch, and every row is written back.
template <class AfterRow>
void ExchangeSortDated(std::vector<DatedRow>& rows, AfterRow afterRow)
{
    const size_t n = rows.size();
    DatedRow* const row = rows.data();
    for (size_t i = 0; i + 1 < n; ++i) {
        uint64_t heldDateTime = row[i].byDateTime;
        uint64_t heldDate = row[i].byDate;
        uint64_t heldJob = row[i].jobAndIndex;
        for (size_t j = i + 1; j < n; ++j) {
            const uint64_t dateTime = row[j].byDateTime;
            const uint64_t date = row[j].byDate;
            const uint64_t job = row[j].jobAndIndex;
            // All ones where the rows share a job, then where they exchange.
            const uint64_t sameJob = 0 - static_cast<uint64_t>((heldJob ^ job) >> 32 == 0);
            const uint64_t heldKey = (heldDateTime & ~sameJob) | (heldDate & sameJob);
            const uint64_t key = (dateTime & ~sameJob) | (date & sameJob);
            const uint64_t exchange = 0 - static_cast<uint64_t>(heldKey > key);
            const uint64_t flipDateTime = (heldDateTime ^ dateTime) & exchange;
            const uint64_t flipDate = (heldDate ^ date) & exchange;
            const uint64_t flipJob = (heldJob ^ job) & exchange;
            row[j] = DatedRow{dateTime ^ flipDateTime, date ^ flipDate, job ^ flipJob};
            heldDateTime ^= flipDateTime;
            heldDate ^= flipDate;
            heldJob ^= flipJob;
        }
        row[i] = DatedRow{heldDateTime, heldDate, heldJob};
        afterRow(static_cast<qint64>(i) + 1);
    }
}

size_t PlaceOf(const KeyedRow& row) { return row.index; }
size_t PlaceOf(const DatedRow& row) { return static_cast<uint32_t>(row.jobAndIndex); }

// The records moved once into the sorted order, in place, element 0 untouched. Events
// that run during the progress texts may replace the list; one whose size changed is no
// longer the list sorted here and is left as it is.
template <class Record, class Row>
void PlaceInOrder(std::vector<Record>& files, size_t sortedSize, const std::vector<Row>& rows)
{
    if (files.size() != sortedSize)
        return;
    // from[k]: the place whose record goes to place k; each cycle of moves is followed once.
    std::vector<size_t> from(files.size());
    for (size_t k = 0; k < rows.size(); ++k)
        from[k + 1] = PlaceOf(rows[k]);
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
    std::vector<DatedRow> rows(n);
    for (size_t k = 0; k < n; ++k) {
        const uint64_t user = uint64_t{users[k]} << 32;
        const uint64_t job = ownJob[k] ? n + k : jobRanks[k];
        rows[k] = DatedRow{user | Directed(dateTimeRanks[k], ascDsc), user | dateRanks[k], job << 32 | (k + 1)};
    }
    ExchangeSortDated(rows, [&](qint64 i) {
        if (i % 50 == 0 && progress)
            progress(i, static_cast<qint64>(n) - 1);
    });
    PlaceInOrder(files, n + 1, rows);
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

    std::vector<KeyedRow> rows(n);
    for (size_t k = 0; k < n; ++k)
        rows[k] = KeyedRow{uint64_t{users[k]} << 32 | Directed(keys[k], ascDsc), static_cast<uint32_t>(k + 1)};
    ExchangeSort(rows, [](const KeyedRow& a, const KeyedRow& b) { return a.key > b.key; }, [&](qint64 i) {
        if (i % 50 == 0 && progress)
            progress(i, static_cast<qint64>(n) - 1);
    });
    PlaceInOrder(files, n + 1, rows);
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
    std::vector<KeyedRow> rows(n);
    // Newest first: exchange when row i is the older, so the held key is the inverted rank.
    for (size_t k = 0; k < n; ++k)
        rows[k] = KeyedRow{~uint64_t{ranks[k]}, static_cast<uint32_t>(k + 1)};
    ExchangeSort(rows, [](const KeyedRow& a, const KeyedRow& b) { return a.key > b.key; }, [](qint64) {});
    PlaceInOrder(files, n + 1, rows);
}

}  // namespace hostlink
