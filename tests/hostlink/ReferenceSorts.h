#pragma once
// The two record sorts written plainly, step by step as the exchange procedure reads:
// whole records exchanged through a scratch record, every key built afresh as text for each
// comparison. The program's sorts must give exactly this order; the benchmark measures
// against it. Also random record sets for both.

#include "hostlink/HostText.h"
#include "hostlink/typPrintFileEntry.h"
#include "hostlink/typSpoolFileEntry.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/Strings.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QtGlobal>
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <random>
#include <utility>
#include <vector>

namespace reference {

inline bool AllDigits(const QByteArray& text)
{
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return !text.isEmpty();
}

// The date-mode key: the file's date and time as 14 digits (or the date alone as 8), then
// FileNum; zeros for a date or time that does not read.
inline QByteArray DateKey(const hostlink::typPrintFileEntry& file, bool withTime)
{
    const QByteArray date = file.FileDate();
    const QByteArray time = file.FileTime();
    const QDate day(date.left(4).toInt(), date.mid(4, 2).toInt(), date.mid(6, 2).toInt());
    const bool dateReads = AllDigits(date) && day.isValid() && day.year() >= 100;
    const bool timeReads = time.size() == 8 && time[2] == ':' && time[5] == ':' && AllDigits(time.left(2))
        && AllDigits(time.mid(3, 2)) && AllDigits(time.mid(6, 2))
        && QTime::isValid(time.left(2).toInt(), time.mid(3, 2).toInt(), time.mid(6, 2).toInt());
    QString digits;
    if (dateReads && timeReads) {
        const QTime clock(time.left(2).toInt(), time.mid(3, 2).toInt(), time.mid(6, 2).toInt());
        digits = rt::Format(rt::Date::FromQDate(day, clock),
                            withTime ? QStringLiteral("yyyymmddhhnnss") : QStringLiteral("yyyymmdd"));
    } else {
        digits = QString(withTime ? 14 : 8, QLatin1Char('0'));
    }
    return digits.toLatin1() + file.FileNum();
}

inline bool OwnJob(const hostlink::typPrintFileEntry& file) { return rt::LTrim(file.JobNum()).startsWith('i'); }

inline bool PairRule(const hostlink::typPrintFileEntry& a, const hostlink::typPrintFileEntry& b, qint32 defaultSort,
                     qint32 ascDsc)
{
    const int users = rt::StrComp(rt::LCase(a.User()), rt::LCase(b.User()));
    if (users != 0)
        return users > 0;
    const auto holds = [ascDsc](int comparison) {
        return (ascDsc == 0 && comparison < 0) || (ascDsc == 1 && comparison > 0);
    };
    switch (defaultSort) {
    case 3: return holds(rt::StrComp(a.ReportTitle(), b.ReportTitle()));
    case 2: return holds(rt::StrComp(a.ProgramTitle(), b.ProgramTitle()));
    case 1: {
        const qint64 ka = hostlink::NumericValue(rt::Mid(a.JobNum(), 2, 5));
        const qint64 kb = hostlink::NumericValue(rt::Mid(b.JobNum(), 2, 5));
        return holds(ka < kb ? -1 : (ka > kb ? 1 : 0));
    }
    default:
        if (a.JobNum() != b.JobNum() || OwnJob(a) || OwnJob(b))
            return holds(rt::StrComp(DateKey(a, true), DateKey(b, true)));
        return rt::StrComp(DateKey(a, false), DateKey(b, false)) > 0;
    }
}

inline void PrintFileSort(std::vector<hostlink::typPrintFileEntry>& files, qint32 defaultSort, qint32 ascDsc,
                          const std::function<void(qint64, qint64)>& progress = {})
{
    const qint64 n = static_cast<qint64>(files.size()) - 1;
    hostlink::typPrintFileEntry scratch;
    for (qint64 i = 1; i <= n - 1; ++i) {
        for (qint64 j = i + 1; j <= n; ++j) {
            if (PairRule(files[i], files[j], defaultSort, ascDsc)) {
                scratch = files[i];
                files[i] = files[j];
                files[j] = scratch;
            }
        }
        if (i % 50 == 0 && progress)
            progress(i, n - 1);
    }
}

// Each text's rank among `texts` by `rt::StrComp` (equal texts, equal ranks).
inline std::vector<qint64> TextRanks(const std::vector<QByteArray>& texts)
{
    std::vector<size_t> byText(texts.size());
    for (size_t k = 0; k < byText.size(); ++k)
        byText[k] = k;
    std::sort(byText.begin(), byText.end(),
              [&texts](size_t a, size_t b) { return rt::StrComp(texts[a], texts[b]) < 0; });
    std::vector<qint64> ranks(texts.size());
    qint64 rank = 0;
    for (size_t k = 0; k < byText.size(); ++k) {
        if (k > 0 && rt::StrComp(texts[byText[k - 1]], texts[byText[k]]) != 0)
            ++rank;
        ranks[byText[k]] = rank;
    }
    return ranks;
}

// The same procedure and pair rule with each text key replaced by its rank once, so that
// thousands of records sort in a test's time: each row's ranks are kept together and the
// rows exchanged whole, the rule chosen once for the mode; the records are moved into the
// order at the end.
inline void PrintFileSortKeyed(std::vector<hostlink::typPrintFileEntry>& files, qint32 defaultSort, qint32 ascDsc)
{
    const size_t n = files.size();
    if (n < 2)
        return;
    std::vector<QByteArray> users(n), titles(n), dateTimes(n), dates(n), jobs(n);
    for (size_t k = 1; k < n; ++k) {
        const hostlink::typPrintFileEntry& f = files[k];
        users[k] = rt::LCase(f.User());
        titles[k] = defaultSort == 3 ? f.ReportTitle() : f.ProgramTitle();
        dateTimes[k] = DateKey(f, true);
        dates[k] = DateKey(f, false);
        jobs[k] = f.JobNum();
    }
    const std::vector<qint64> user = TextRanks(users), title = TextRanks(titles), dateTime = TextRanks(dateTimes),
                              date = TextRanks(dates), job = TextRanks(jobs);
    struct Row {
        qint64 user, title, dateTime, date, job, jobNumber;
        bool own;
        size_t file;
    };
    std::vector<Row> rows(n);
    for (size_t k = 1; k < n; ++k)
        rows[k] = Row{user[k], title[k], dateTime[k], date[k], job[k],
                      hostlink::NumericValue(rt::Mid(files[k].JobNum(), 2, 5)), OwnJob(files[k]), k};
    const auto holds = [ascDsc](qint64 a, qint64 b) { return (ascDsc == 0 && a < b) || (ascDsc == 1 && a > b); };
    const auto run = [&rows, n](auto rule) {
        for (size_t i = 1; i + 1 < n; ++i) {
            for (size_t j = i + 1; j < n; ++j) {
                if (rows[i].user > rows[j].user || (rows[i].user == rows[j].user && rule(rows[i], rows[j])))
                    std::swap(rows[i], rows[j]);
            }
        }
    };
    switch (defaultSort) {
    case 3:
    case 2: run([&](const Row& a, const Row& b) { return holds(a.title, b.title); }); break;
    case 1: run([&](const Row& a, const Row& b) { return holds(a.jobNumber, b.jobNumber); }); break;
    default:
        run([&](const Row& a, const Row& b) {
            if (a.job != b.job || a.own || b.own)
                return holds(a.dateTime, b.dateTime);
            return a.date > b.date;
        });
    }
    std::vector<hostlink::typPrintFileEntry> sorted;
    sorted.reserve(n);
    sorted.push_back(files[0]);
    for (size_t k = 1; k < n; ++k)
        sorted.push_back(files[rows[k].file]);
    files = std::move(sorted);
}

// The job-listing procedure on ranks likewise.
inline void SpoolFileSortKeyed(std::vector<hostlink::typSpoolFileEntry>& files)
{
    const size_t n = files.size();
    std::vector<QByteArray> dates(n), times(n);
    for (size_t k = 1; k < n; ++k) {
        dates[k] = files[k].SpoolDate();
        times[k] = files[k].SpoolTime();
    }
    const std::vector<qint64> date = TextRanks(dates), time = TextRanks(times);
    std::vector<size_t> at(n);
    for (size_t k = 0; k < n; ++k)
        at[k] = k;
    for (size_t i = 1; i + 1 < n; ++i) {
        for (size_t j = i + 1; j < n; ++j) {
            const size_t a = at[i], b = at[j];
            if (date[a] < date[b] || (date[a] == date[b] && time[a] < time[b]))
                std::swap(at[i], at[j]);
        }
    }
    std::vector<hostlink::typSpoolFileEntry> sorted;
    sorted.reserve(n);
    for (const size_t k : at)
        sorted.push_back(files[k]);
    files = std::move(sorted);
}

// Report files as a host makes them: each job prints one to five files within a minute or
// two, a job every few minutes, jobs of a user at times running at once; job numbers
// count up and, with `reused`, now and then one comes back (the counter wraps), so that a
// job's files lie months apart. Newest or oldest first as the host lists them.
inline std::vector<hostlink::typPrintFileEntry> HostLikePrintFiles(size_t n, uint32_t seed, bool newestFirst,
                                                                   bool reused = false)
{
    static constexpr std::array<const char*, 6> users = {"mgr", "MGR", "payroll", "ops", "abc", "sched"};
    std::mt19937 random(seed);
    std::vector<hostlink::typPrintFileEntry> files(1);
    QDateTime clock(QDate(2026, 1, 5), QTime(6, 0, 0));
    qint64 fileNum = 100;
    qint64 job = 40000;
    while (files.size() <= n) {
        const QByteArray user(users[random() % users.size()]);
        const qint64 number = reused && random() % 200 == 0 ? job - 1 - random() % 3000 : job++;
        const QByteArray jobNum = (random() % 20 == 0 ? QByteArray("i") : QByteArray("J"))
                                  + QByteArray::number(number % 100000).rightJustified(5, '0');
        QDateTime at = clock;
        const size_t count = 1 + random() % 5;
        for (size_t k = 0; k < count && files.size() <= n; ++k) {
            hostlink::typPrintFileEntry& f = files.emplace_back();
            f.SetUser(user);
            f.SetJobNum(jobNum);
            f.SetFileNum(QByteArray::number(fileNum++).rightJustified(6, '0'));
            f.SetFileDate(at.date().toString(QStringLiteral("yyyyMMdd")).toLatin1());
            f.SetFileTime(at.time().toString(QStringLiteral("HH:mm:ss")).toLatin1());
            f.SetReportTitle(QByteArray("REPORT ") + QByteArray::number(random() % 40));
            f.SetProgramTitle(QByteArray("PROG") + QByteArray::number(random() % 25));
            at = at.addSecs(static_cast<qint64>(random() % 30));
        }
        clock = clock.addSecs(60 + static_cast<qint64>(random() % 600));
    }
    if (newestFirst)
        std::reverse(files.begin() + 1, files.end());
    return files;
}

inline void SpoolFileSort(std::vector<hostlink::typSpoolFileEntry>& files)
{
    const qint64 n = static_cast<qint64>(files.size()) - 1;
    hostlink::typSpoolFileEntry scratch;
    for (qint64 i = 1; i <= n - 1; ++i) {
        for (qint64 j = i + 1; j <= n; ++j) {
            const int dates = rt::StrComp(files[i].SpoolDate(), files[j].SpoolDate());
            if (dates < 0 || (dates == 0 && rt::StrComp(files[i].SpoolTime(), files[j].SpoolTime()) < 0)) {
                scratch = files[i];
                files[i] = files[j];
                files[j] = scratch;
            }
        }
    }
}

// One of the texts, the first `common` of them far more often than the rest.
template <size_t N>
QByteArray Pick(std::mt19937& random, const std::array<const char*, N>& texts, size_t common)
{
    const uint32_t roll = random() % 100;
    const size_t index = roll < 90 ? random() % common : common + random() % (N - common);
    return QByteArray(texts[index]);
}

// Report files 1..n (element 0 a new record) that meet every branch of the sort: users that
// differ only in case (also in the code page's upper half), shared job numbers, "i" jobs,
// equal dates, times and file numbers (of `fileNumbers` different ones), and a few dates and
// times that do not read.
inline std::vector<hostlink::typPrintFileEntry> RandomPrintFiles(size_t n, uint32_t seed, uint32_t fileNumbers = 40)
{
    static constexpr std::array<const char*, 10> users = {"abc", "ABC", "Abd", "mgr", "MGR", "zed",
                                                          "\xC0lpha", "\xE0lpha", "\x8Aim", "\x9Aim"};
    static constexpr std::array<const char*, 12> jobs = {"J00010", "J00011", "S00009", "J00123", "i00005", " i0007",
                                                         "I00005", "J12345", "j00010", "      ", "JABC  ", "i00005"};
    static constexpr std::array<const char*, 7> dates = {"20260115", "20260114", "20251231", "20240229",
                                                         "20261340", "        ", "2026011X"};
    static constexpr std::array<const char*, 7> times = {"10:00:00", "11:00:00", "23:59:59", "00:00:00",
                                                         "25:00:00", "        ", "10:00   "};
    static constexpr std::array<const char*, 8> titles = {"Zeta", "alpha", "Alpha", "", "\xC9t\xE9", "\x80uro",
                                                          "alpha ", "Zeta2"};
    std::mt19937 random(seed);
    std::vector<hostlink::typPrintFileEntry> files(n + 1);
    for (size_t k = 1; k <= n; ++k) {
        hostlink::typPrintFileEntry& file = files[k];
        file.SetFileNum(QByteArray::number(100 + random() % fileNumbers).rightJustified(6, '0'));
        file.SetUser(Pick(random, users, users.size() - 1));
        file.SetJobNum(Pick(random, jobs, 9));
        file.SetFileDate(Pick(random, dates, 4));
        file.SetFileTime(Pick(random, times, 4));
        file.SetReportTitle(Pick(random, titles, 6));
        file.SetProgramTitle(Pick(random, titles, 6));
        // Something to tell the files apart beyond the keys.
        file.SetProgram(QByteArray::number(static_cast<qulonglong>(k)));
    }
    return files;
}

// Job listings 1..n with many equal dates and times, some blank.
inline std::vector<hostlink::typSpoolFileEntry> RandomSpoolFiles(size_t n, uint32_t seed)
{
    static constexpr std::array<const char*, 5> dates = {"20260115", "20260114", "20251231", "        ", "2026011\x80"};
    static constexpr std::array<const char*, 5> times = {"10:00:00", "23:59:01", "09:30:00", "        ", "10:00:0a"};
    std::mt19937 random(seed);
    std::vector<hostlink::typSpoolFileEntry> files(n + 1);
    for (size_t k = 1; k <= n; ++k) {
        files[k].SetSpoolFileId(QByteArray::number(static_cast<qulonglong>(k)));
        files[k].SetSpoolDate(Pick(random, dates, 3));
        files[k].SetSpoolTime(Pick(random, times, 3));
    }
    return files;
}

}  // namespace reference
