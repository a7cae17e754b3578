// The report-file and job-listing sorts: the cases the exchange procedure is known by, and
// the program's sorts against the plain procedure on random records, record for record.

#include "TestSupport.h"

#include "ReferenceSorts.h"
#include "hostlink/RecordSorts.h"
#include "hostlink/typPrintFileEntry.h"
#include "hostlink/typSpoolFileEntry.h"
#include "util/Status.h"
#include "util/UtilState.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <utility>
#include <vector>

namespace {

using hostlink::typPrintFileEntry;
using hostlink::typSpoolFileEntry;

// One row of a test case. The pointers refer to string literals, which live as long as the
// program, so rows can be copied freely.
struct FileFields {
    const char* fileNum;
    const char* user;
    const char* job;
    const char* date;
    const char* time;
    // Defaults to empty, so cases that sort by date or job number can leave it out.
    const char* title = "";
};

// Lists count their files from 1, and element 0 is a slot the sorts must leave in place. Its
// report title marks it, so a sort that moves it is noticed.
std::vector<typPrintFileEntry> Files(const std::vector<FileFields>& given)
{
    std::vector<typPrintFileEntry> files(1);
    files[0].SetReportTitle("element zero");
    for (const FileFields& s : given) {
        // The reference is good only until the next emplace_back, which may move the storage, so
        // it isn't kept beyond this round.
        typPrintFileEntry& f = files.emplace_back();
        f.SetFileNum(s.fileNum);
        f.SetUser(s.user);
        f.SetJobNum(s.job);
        f.SetFileDate(s.date);
        f.SetFileTime(s.time);
        f.SetReportTitle(s.title);
        // The title goes into both title fields, so one row serves the sort by program title (mode
        // 2) and the one by report title (mode 3).
        f.SetProgramTitle(s.title);
    }
    return files;
}

QStringList FileNums(const std::vector<typPrintFileEntry>& files)
{
    QStringList out;
    for (size_t k = 1; k < files.size(); ++k)
        out << QString::fromLatin1(files[k].FileNum());
    return out;
}

// Status lines shown while a test runs.
class RecordSortTest : public ::testing::Test {
protected:
    // Reset first, then set the level and the handler, so each test starts from the same state
    // whatever ran before it.
    void SetUp() override
    {
        util::ResetUtilForTesting();
        util::Util().intStatusDisplayLevel = 6;
        util::SetStatusDisplay([this](const QString& line) { shown << line; });
    }
    // The handler holds a pointer to this fixture, so it's removed before the fixture goes away.
    void TearDown() override
    {
        util::SetStatusDisplay({});
        util::ResetUtilForTesting();
    }

    QStringList shown;
};

// Mode 0 sorts by date, 1 by job number, 2 by program title and 3 by report title; 7 behaves like
// 0. Direction 0 is descending, 1 ascending, and 2 exchanges nothing on the key. In the two user
// cases the users ascend in both directions and only the titles turn round: "abc" comes before
// "ABD" even when descending.
TEST_F(RecordSortTest, KnownCasesOfThePairRule)
{
    // In the date mode, files of one job on one day go by ascending file number in both
    // directions, so 000118 precedes 000120 although it is an hour later. Equal jobs whose kind is
    // a lower-case "i" are exempt and go by time, as different jobs do; a blank before the "i"
    // doesn't matter.
    const struct {
        const char* what;
        qint32 mode;
        qint32 ascDsc;
        std::vector<FileFields> files;
        // The expected file numbers from element 1 on. In the case of unreadable stamps, files 3
        // and 4 have a good date but no usable time, and that alone puts them behind the file from
        // 2020.
        QStringList order;
    } cases[] = {
        {"users by lower case before the titles, descending", 3, 0,
         {{"000001", "ABD", "J00001", "20260115", "10:00:00", "b"},
          {"000002", "abc", "J00002", "20260115", "10:00:00", "a"},
          {"000003", "ABD", "J00003", "20260115", "10:00:00", "c"},
          {"000004", "abc", "J00004", "20260115", "10:00:00", "d"}},
         {"000004", "000002", "000003", "000001"}},
        {"users by lower case before the titles, ascending", 3, 1,
         {{"000001", "ABD", "J00001", "20260115", "10:00:00", "b"},
          {"000002", "abc", "J00002", "20260115", "10:00:00", "a"},
          {"000003", "ABD", "J00003", "20260115", "10:00:00", "c"},
          {"000004", "abc", "J00004", "20260115", "10:00:00", "d"}},
         {"000002", "000004", "000001", "000003"}},
        {"different jobs, same day, descending: newest first", 0, 0,
         {{"000001", "mgr", "J00001", "20260115", "10:00:00"}, {"000002", "mgr", "J00002", "20260115", "11:00:00"}},
         {"000002", "000001"}},
        {"different jobs, same day, ascending: oldest first", 0, 1,
         {{"000002", "mgr", "J00002", "20260115", "11:00:00"}, {"000001", "mgr", "J00001", "20260115", "10:00:00"}},
         {"000001", "000002"}},
        {"same job and day, descending: file numbers ascending", 0, 0,
         {{"000120", "mgr", "J00007", "20260115", "09:00:00"}, {"000118", "mgr", "J00007", "20260115", "10:00:00"}},
         {"000118", "000120"}},
        {"same job and day, ascending: file numbers ascending", 0, 1,
         {{"000120", "mgr", "J00007", "20260115", "09:00:00"}, {"000118", "mgr", "J00007", "20260115", "10:00:00"}},
         {"000118", "000120"}},
        {"same job, later day comes later whatever the direction", 0, 0,
         {{"000001", "mgr", "J00007", "20260116", "09:00:00"}, {"000002", "mgr", "J00007", "20260115", "10:00:00"}},
         {"000002", "000001"}},
        {"equal \"i\" jobs sort like different jobs, descending", 0, 0,
         {{"000001", "mgr", "i00012", "20260115", "10:00:00"}, {"000002", "mgr", "i00012", "20260115", "11:00:00"}},
         {"000002", "000001"}},
        {"equal \"i\" jobs after blanks, ascending", 0, 1,
         {{"000002", "mgr", " i0012", "20260115", "11:00:00"}, {"000001", "mgr", " i0012", "20260115", "10:00:00"}},
         {"000001", "000002"}},
        {"an upper-case I job is an ordinary job", 0, 0,
         {{"000002", "mgr", "I00012", "20260115", "11:00:00"}, {"000001", "mgr", "I00012", "20260115", "10:00:00"}},
         {"000001", "000002"}},
        {"job numbers ignore the kind, descending", 1, 0,
         {{"000001", "mgr", "S00009", "20260115", "10:00:00"}, {"000002", "mgr", "J00010", "20260115", "10:00:00"}},
         {"000002", "000001"}},
        {"job numbers ignore the kind, ascending", 1, 1,
         {{"000002", "mgr", "J00010", "20260115", "10:00:00"}, {"000001", "mgr", "S00009", "20260115", "10:00:00"}},
         {"000001", "000002"}},
        {"mode 7 sorts by date", 7, 0,
         {{"000001", "mgr", "J00001", "20260115", "10:00:00"}, {"000002", "mgr", "J00002", "20260115", "11:00:00"}},
         {"000002", "000001"}},
        {"titles by character code, ascending", 3, 1,
         {{"000001", "mgr", "J00001", "20260115", "10:00:00", "alpha"},
          {"000002", "mgr", "J00002", "20260115", "10:00:00", "Zeta"}},
         {"000002", "000001"}},
        {"program titles, descending", 2, 0,
         {{"000001", "mgr", "J00001", "20260115", "10:00:00", "Zeta"},
          {"000002", "mgr", "J00002", "20260115", "10:00:00", "alpha"}},
         {"000002", "000001"}},
        {"a direction other than 0 and 1 never exchanges on the key", 3, 2,
         {{"000002", "mgr", "J00001", "20260115", "10:00:00", "b"},
          {"000001", "mgr", "J00002", "20260115", "10:00:00", "a"}},
         {"000002", "000001"}},
        {"equal keys never exchange", 3, 0,
         {{"000002", "mgr", "J00001", "20260115", "10:00:00", "same"},
          {"000001", "MGR", "J00002", "20260115", "10:00:00", "same"}},
         {"000002", "000001"}},
        {"a date or time that does not read sorts as the oldest", 0, 0,
         {{"000001", "mgr", "J00001", "20261340", "10:00:00"}, {"000002", "mgr", "J00002", "20200101", "10:00:00"},
          {"000003", "mgr", "J00003", "20260115", "        "}, {"000004", "mgr", "J00004", "20260115", "24:00:00"}},
         {"000002", "000004", "000003", "000001"}},
        {"... and the oldest first when ascending", 0, 1,
         {{"000002", "mgr", "J00002", "20200101", "10:00:00"}, {"000001", "mgr", "J00001", "        ", "10:00:00"}},
         {"000001", "000002"}},
    };
    for (const auto& c : cases) {
        std::vector<typPrintFileEntry> files = Files(c.files);
        // Copied before the sort, because files[0] itself is what the sort might disturb.
        const typPrintFileEntry zero = files[0];
        hostlink::SortPrintFiles(files, c.mode, c.ascDsc, {});
        EXPECT_EQ(FileNums(files), c.order) << c.what;
        EXPECT_EQ(files[0], zero) << c.what;

        // The reference runs on its own list built from the same rows. If only one of the two
        // checks fails, the sort and the reference disagree; if both fail, the expected order in
        // the table is the first thing to look at.
        std::vector<typPrintFileEntry> plain = Files(c.files);
        reference::PrintFileSort(plain, c.mode, c.ascDsc);
        EXPECT_EQ(FileNums(plain), c.order) << "reference: " << c.what;
    }
}

TEST_F(RecordSortTest, ProgressAfterEveryFiftiethRow)
{
    std::vector<typPrintFileEntry> files = reference::RandomPrintFiles(120, 7);
    // The second round sorts the list the first one left behind. That does no harm, since the
    // calls depend on the number of files and not on their order.
    for (const qint32 mode : {0, 3}) {
        std::vector<std::pair<qint64, qint64>> calls;
        hostlink::SortPrintFiles(files, mode, 0, [&calls](qint64 i, qint64 n) { calls.emplace_back(i, n); });
        // The callback gets the row just finished and the last row. With 119 as the last row only
        // 50 and 100 are reported; there is no closing call at the end.
        const std::vector<std::pair<qint64, qint64>> expected = {{50, 119}, {100, 119}};
        EXPECT_EQ(calls, expected) << mode;
    }
}

// The count is of files, not of bad fields or comparisons. Row 1 has month 13, row 2 lacks both
// date and time but counts once, and row 4 has a letter O in its time, which makes 3 of the 4
// rows.
TEST_F(RecordSortTest, UnreadableDatesAreReportedOncePerSort)
{
    const std::vector<FileFields> given = {{"000001", "mgr", "J00001", "20261340", "10:00:00"},
                                         {"000002", "mgr", "J00002", "        ", "        "},
                                         {"000003", "mgr", "J00003", "20260115", "10:00:00"},
                                         {"000004", "abc", "J00004", "20260115", "1O:00:00"}};
    std::vector<typPrintFileEntry> files = Files(given);
    hostlink::SortPrintFiles(files, 0, 0, {});
    // Ends the test when no line came, since shown[0] would then be out of range.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("3 file(s) without a valid date or time"))) << shown[0].toStdString();

    // Only the date mode reads the dates; valid ones say nothing.
    shown.clear();
    // Built anew, because the sort above has reordered the list.
    files = Files(given);
    hostlink::SortPrintFiles(files, 3, 0, {});
    // Values at the edge of what is valid: a leap day and the last second of a day must not be
    // reported.
    files = Files({{"000001", "mgr", "J00001", "20260115", "10:00:00"},
                   {"000002", "mgr", "J00002", "20240229", "23:59:59"}});
    hostlink::SortPrintFiles(files, 0, 0, {});
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
}

// The empty vector lacks even element 0, so the sort has to check the size before it touches an
// element. A single file has nothing to be compared with and must stay as it is, here with a blank
// date and time.
TEST_F(RecordSortTest, ShortListsAreLeftAlone)
{
    std::vector<typPrintFileEntry> none;
    hostlink::SortPrintFiles(none, 0, 0, {});
    EXPECT_TRUE(none.empty());
    std::vector<typPrintFileEntry> one = Files({{"000001", "mgr", "J00001", "        ", "        "}});
    const std::vector<typPrintFileEntry> before = one;
    hostlink::SortPrintFiles(one, 0, 0, {});
    EXPECT_EQ(one, before);
}

// The callback runs foreign code in the middle of the sort, and that code may change the very list
// being sorted. The sort must then neither use its old positions nor write its result back, or the
// list would grow again or be written past its end.
TEST_F(RecordSortTest, ListReplacedWhileProgressRunsIsLeftAsItIs)
{
    // Sixty files are enough to reach row 50, where the callback is first called. A list too short
    // for that would pass without testing anything.
    std::vector<typPrintFileEntry> files = reference::RandomPrintFiles(60, 3);
    hostlink::SortPrintFiles(files, 0, 0, [&files](qint64, qint64) { files.resize(1); });
    ASSERT_EQ(files.size(), 1u);
}

TEST_F(RecordSortTest, EveryModeAndDirectionGivesThePlainProcedureOrder)
{
    // 120 files: two progress calls to compare as well. Each case draws its own files.
    for (const qint32 mode : {0, 1, 2, 3, 7}) {
        for (const qint32 ascDsc : {0, 1, 2}) {
            // The factor 3 keeps the seeds apart, as ascDsc stays below 3: mode 0 takes 1 to 3,
            // mode 1 takes 4 to 6, and mode 7 takes 22 to 24.
            const auto seed = static_cast<uint32_t>(1 + mode * 3 + ascDsc);
            const std::vector<typPrintFileEntry> input = reference::RandomPrintFiles(120, seed);
            std::vector<typPrintFileEntry> fast = input;
            std::vector<typPrintFileEntry> plain = input;
            std::vector<std::pair<qint64, qint64>> fastCalls, plainCalls;
            hostlink::SortPrintFiles(fast, mode, ascDsc,
                                     [&fastCalls](qint64 i, qint64 n) { fastCalls.emplace_back(i, n); });
            reference::PrintFileSort(plain, mode, ascDsc,
                                     [&plainCalls](qint64 i, qint64 n) { plainCalls.emplace_back(i, n); });
            // The loop below indexes both lists by the length of the first, so unequal lengths
            // must stop here.
            ASSERT_EQ(fast.size(), plain.size());
            // Rows are counted and checked once, so a wrong order gives one message instead of a
            // dump for each record. Whole records are compared, which also catches one that was
            // lost or doubled.
            size_t differing = 0;
            for (size_t k = 0; k < fast.size(); ++k)
                differing += fast[k].Bytes() != plain[k].Bytes();
            EXPECT_EQ(differing, 0u) << "mode " << mode << " direction " << ascDsc;
            // The sort must report the same rows and totals as the plain procedure, in the same
            // sequence.
            EXPECT_EQ(fastCalls, plainCalls);
        }
    }
}

// Counts the rows that differ. Lists of unequal length start from the longer length, so the result
// can't be 0 even when the shared rows agree: with 5 and 3 equal rows it is 5.
size_t Differing(const std::vector<typPrintFileEntry>& a, const std::vector<typPrintFileEntry>& b)
{
    size_t differing = a.size() == b.size() ? 0 : std::max(a.size(), b.size());
    // Stops at the shorter list, so neither is read past its end.
    for (size_t k = 0; k < std::min(a.size(), b.size()); ++k)
        differing += a[k].Bytes() != b[k].Bytes();
    return differing;
}

// Ties the two reference procedures together: the tests below compare only with the keyed one, and
// their results count for the plain procedure because of this check. A change to either reference
// must keep it passing.
TEST_F(RecordSortTest, TheKeyedProcedureIsThePlainOne)
{
    for (const qint32 mode : {0, 1, 2, 3}) {
        for (const qint32 ascDsc : {0, 1, 2}) {
            // The seed depends on the mode alone, so the three directions sort the same files.
            std::vector<typPrintFileEntry> plain = reference::RandomPrintFiles(60, static_cast<uint32_t>(40 + mode));
            std::vector<typPrintFileEntry> keyed = plain;
            reference::PrintFileSort(plain, mode, ascDsc);
            reference::PrintFileSortKeyed(keyed, mode, ascDsc);
            EXPECT_EQ(Differing(plain, keyed), 0u) << "mode " << mode << " direction " << ascDsc;
        }
    }
}

// Small sets find the shapes one rarely draws in large ones: a job on both sides of
// another, ties at a run's end, a user of one file.
TEST_F(RecordSortTest, SmallSetsOfEveryShapeGiveTheProcedureOrder)
{
    for (uint32_t seed = 1; seed <= 240; ++seed) {
        // Sizes run from 2 (seed 39) to 40 (seed 38), and 240 seeds go through that range six
        // times.
        const size_t n = 2 + seed % 39;
        // Odd seeds draw random files and even ones host-like files. The two flags, newest first
        // and job numbers reused, take all four combinations within 12 seeds: 2 has neither, 4 the
        // first, 6 the second and 12 both.
        const std::vector<typPrintFileEntry> input = seed % 2 ? reference::RandomPrintFiles(n, seed)
                                                              : reference::HostLikePrintFiles(n, seed, seed % 4 == 0, seed % 3 == 0);
        for (const qint32 mode : {0, 3}) {
            for (const qint32 ascDsc : {0, 1, 2}) {
                std::vector<typPrintFileEntry> fast = input;
                std::vector<typPrintFileEntry> plain = input;
                hostlink::SortPrintFiles(fast, mode, ascDsc, {});
                reference::PrintFileSortKeyed(plain, mode, ascDsc);
                // Stops at the first failing set. The seed in the message is enough to build that
                // set again, as size and flags follow from it.
                ASSERT_EQ(Differing(fast, plain), 0u) << "seed " << seed << " mode " << mode << " direction " << ascDsc;
            }
        }
    }
}

// Large indexes in the date mode, where the pair rule is no order, in both directions and
// with none (a direction other than 0 and 1): random files over few keys (12 job numbers, file
// numbers from 40 or from 3, so that files tie across jobs and within them), a host's files
// listed either way (which also wears out the room between neighbours' places in the sort's
// own bookkeeping), and with job numbers coming back.
TEST_F(RecordSortTest, ThousandsOfFilesGiveTheProcedureOrder)
{
    // Each set names the modes and directions it is run with. The last one is smaller and leaves
    // the date mode for job numbers and report titles, so large lists are covered there too.
    const struct {
        const char* what;
        std::vector<typPrintFileEntry> files;
        std::vector<qint32> modes;
        std::vector<qint32> directions;
    } sets[] = {
        {"few distinct keys, many ties", reference::RandomPrintFiles(5000, 11), {0}, {0, 1, 2}},
        {"three file numbers, ties everywhere", reference::RandomPrintFiles(3000, 15, 3), {0}, {0, 1, 2}},
        {"a host's files, newest first", reference::HostLikePrintFiles(5000, 12, true), {0}, {0, 1, 2}},
        {"a host's files with job numbers reused", reference::HostLikePrintFiles(5000, 14, true, true), {0}, {0, 1, 2}},
        {"a host's files, oldest first", reference::HostLikePrintFiles(5000, 16, false), {0}, {0, 1, 2}},
        {"a host's files, oldest first, other modes", reference::HostLikePrintFiles(2000, 13, false), {1, 3}, {0, 1}},
    };
    for (const auto& set : sets) {
        for (const qint32 mode : set.modes) {
            for (const qint32 ascDsc : set.directions) {
                // Copied for each run, so every direction starts from the set's original order and
                // not from an already sorted list.
                std::vector<typPrintFileEntry> fast = set.files;
                std::vector<typPrintFileEntry> plain = set.files;
                hostlink::SortPrintFiles(fast, mode, ascDsc, {});
                reference::PrintFileSortKeyed(plain, mode, ascDsc);
                // EXPECT lets the remaining sets run after a failure, which shows whether one
                // shape of input is affected or several.
                EXPECT_EQ(Differing(fast, plain), 0u) << set.what << ", mode " << mode << " direction " << ascDsc;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------

TEST(SpoolFileSort, StampedListingSortsBeforeTodaysEarlierOnes)
{
    // A fixed day keeps the outcome independent of the clock.
    const QDate today(2026, 1, 15);
    // UNDATED is stamped 23:59:01, one second after LATE, so it leads the files of its day.
    // SAMETIME carries that very time from the start and makes a tie with it.
    const struct {
        const char* id;
        const char* date;
        const char* time;
    } given[] = {
        {"OLD", "20260114", "23:59:59"}, {"MORNING", "20260115", "08:00:00"}, {"LATE", "20260115", "23:59:00"},
        {"UNDATED", "", ""},             {"SAMETIME", "20260115", "23:59:01"},
    };
    std::vector<typSpoolFileEntry> files(1);
    files[0].SetFileDesc("zero");
    for (const auto& s : given) {
        typSpoolFileEntry& e = files.emplace_back();
        e.SetSpoolFileId(s.id);
        e.SetSpoolDate(s.date);
        e.SetSpoolTime(s.time);
        // An empty date is a string whose first character is the terminating zero. Such a row
        // keeps both listing fields blank, which is what makes it undated.
        if (*s.date) {
            // MM/dd/yy from the yyyyMMdd date.
            e.SetListDate(QByteArray(s.date + 4, 2) + '/' + QByteArray(s.date + 6, 2) + '/'
                          + QByteArray(s.date + 2, 2));
            // Only hours and minutes fit the listing time: "08:00:00" becomes "08:00".
            e.SetListTime(QByteArray(s.time, 5));
        }
        // Must come before the sort, which has to find the stamped date and time in place. Only
        // UNDATED may report a stamp; the other rows have a listing date.
        EXPECT_EQ(e.StampIfUndated(today), !*s.date) << s.id;
    }
    const typSpoolFileEntry zero = files[0];
    hostlink::SortSpoolFiles(files);

    // Equal stamps stay in the procedure's order.
    QStringList ids;
    // Starts behind element 0. The id comes back padded to its eight characters, hence the
    // trimming.
    for (size_t k = 1; k < files.size(); ++k)
        ids << QString::fromLatin1(files[k].SpoolFileId()).trimmed();
    // Newest first, with UNDATED ahead of SAMETIME as in the input. The extra parentheses are
    // needed because the macro would otherwise split the braced list at its commas.
    EXPECT_EQ(ids, (QStringList{"UNDATED", "SAMETIME", "LATE", "MORNING", "OLD"}));
    EXPECT_EQ(files[0], zero);
}

// Three lists of 150 are checked against the plain procedure and one of 4000 against the keyed
// one. The last comparison shows on 150 files that both references agree, which is what lets the
// keyed one vouch for the long list.
TEST(SpoolFileSort, GivesThePlainProcedureOrder)
{
    for (const uint32_t seed : {1u, 2u, 3u}) {
        const std::vector<typSpoolFileEntry> input = reference::RandomSpoolFiles(150, seed);
        std::vector<typSpoolFileEntry> fast = input;
        std::vector<typSpoolFileEntry> plain = input;
        hostlink::SortSpoolFiles(fast);
        reference::SpoolFileSort(plain);
        EXPECT_EQ(fast, plain) << "seed " << seed;
    }
    std::vector<typSpoolFileEntry> many = reference::RandomSpoolFiles(4000, 4);
    // Despite its name this copy goes through the keyed procedure; it is keyedPlain that the plain
    // one sorts.
    std::vector<typSpoolFileEntry> plain = many;
    std::vector<typSpoolFileEntry> keyed = reference::RandomSpoolFiles(150, 1);
    std::vector<typSpoolFileEntry> keyedPlain = keyed;
    hostlink::SortSpoolFiles(many);
    reference::SpoolFileSortKeyed(plain);
    EXPECT_EQ(many, plain);
    reference::SpoolFileSort(keyedPlain);
    reference::SpoolFileSortKeyed(keyed);
    EXPECT_EQ(keyed, keyedPlain) << "the keyed procedure is the plain one";

    // No element 0 either, so the sort may not assume that there is one.
    std::vector<typSpoolFileEntry> none;
    hostlink::SortSpoolFiles(none);
    EXPECT_TRUE(none.empty());
}

}  // namespace
