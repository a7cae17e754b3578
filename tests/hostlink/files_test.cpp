// Replies 04 (the report-file index and its end) and 07 (new files), and 06 (job listings).

#include "LinkFixture.h"

#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "hostlink/HostRequest.h"
#include "hostlink/ListedFiles.h"
#include "hostlink/typPrintFileEntry.h"
#include "hostlink/typSpoolFileEntry.h"
#include "platform/runtime/Clock.h"
#include "platform/shell/MsgBox.h"
#include "util/UtilState.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <ostream>

namespace linktest {
namespace {

using hostlink::FilterList;
using hostlink::HostLink;
using hostlink::typPrintFileEntry;
using hostlink::typSpoolFileEntry;

// Builds one index record of 160 bytes. It starts from blanks, so whatever the setters do not fill
// stays blank, as in a record cut from a reply.
QByteArray Report(const char* number, const char* user, const char* job, const char* date, const char* time,
                  const char* program = "PAY100", const char* title = "PAYROLL REGISTER", const char* comment = "WEEKLY")
{
    QByteArray r(160, ' ');
    typPrintFileEntry e = typPrintFileEntry::FromSlice(r, 160);
    e.SetFileNum(number);
    e.SetUser(user);
    e.SetJobNum(job);
    e.SetProgram(program);
    e.SetProgramTitle(title);
    e.SetReportTitle(comment);
    e.SetFileDate(date);
    e.SetFileTime(time);
    return e.Bytes();
}

// Builds one job listing record. The tests send these with a width of 167, so several of them
// joined together can be cut apart again at that stride.
QByteArray Listing(const char* id, const char* job, const char* owner, const char* date, const char* time,
                   const char* jobName, const char* listDate, const char* listTime = "10:00")
{
    typSpoolFileEntry e;
    e.SetSpoolFileId(id);
    e.SetJobNumber(job);
    e.SetOwner(owner);
    e.SetSpoolDate(date);
    e.SetSpoolTime(time);
    e.SetJobName(jobName);
    e.SetListDate(listDate);
    e.SetListTime(listTime);
    return e.Bytes();
}

class IndexTest : public LinkTest {};

TEST_F(IndexTest, RecordsAreCutFromTheTextAndTheirJobNumbersRewritten)
{
    HostLink().gPrintFiles.push_back(typPrintFileEntry());  // dropped by the start reply
    Ask("04", "00");
    Reply(Header("04", "00", "01"));
    const QByteArray text = Report("000001", "JSMITH", "J123", "20250102", "10:00:00") +
                            Report("000002", "JSMITH", "S7", "20250103", "11:00:00").left(40);
    // The header promises two records of 160 bytes, but the text holds only 160 + 40. The second
    // record is still kept and filled up with blanks.
    Reply(Header("04", "00", "02", 160, 2), text);
    const auto& files = HostLink().gPrintFiles;
    // Slot 0 is never a received record, so two records make a size of 3 and the first one is at
    // index 1. The entry pushed before the request is gone.
    ASSERT_EQ(files.size(), 3u);
    // Job numbers are brought to one letter and five digits: J123 becomes J00123 and S7 becomes
    // S00007.
    EXPECT_EQ(files[1].JobNum(), "J00123");
    EXPECT_EQ(files[2].FileNum(), "000002");
    EXPECT_EQ(files[2].JobNum(), "S00007");
    EXPECT_EQ(files[2].Bytes().mid(44), QByteArray(116, ' ')) << "a short slice leaves blanks";
    EXPECT_TRUE(Events().Has("splash 85 Skarnel - Request user's print files..."));
}

TEST_F(IndexTest, BadWidthsAndMissingRecordsAreSkippedAndReported)
{
    struct Case {
        const char* what;
        int width, count;
        QByteArray text;
        size_t kept;
    };
    const QByteArray one = Report("000001", "JSMITH", "J1", "20250102", "10:00:00");
    // One list asked, started anew by each case.
    Ask("04", "00");
    // A width of 0 keeps nothing. A count of 5 over 320 bytes keeps the two records that are
    // there. A width of 170 steps over 170 bytes but stores only the first 160, so the ten digits
    // at the end are dropped. The empty text keeps nothing, although three records were announced.
    for (const Case& c : {Case{"width 0", 0, 2, one + one, 0}, Case{"count beyond the text", 160, 5, one + one, 2},
                          Case{"width over 160", 170, 1, one + "0123456789", 1}, Case{"empty text", 160, 3, {}, 0}}) {
        SCOPED_TRACE(c.what);
        status_.clear();
        // The start reply empties the list, so the records kept by one case do not count in the
        // next.
        Reply(Header("04", "00", "01"));
        Reply(Header("04", "00", "02", c.width, c.count), c.text);
        ASSERT_EQ(HostLink().gPrintFiles.size(), c.kept + 1);
        EXPECT_FALSE(status_.empty());
        if (c.kept > 0) {
            EXPECT_EQ(HostLink().gPrintFiles[1].Bytes(), Report("000001", "JSMITH", "J00001", "20250102", "10:00:00"));
        }
    }
}

TEST_F(IndexTest, ProgressEveryFiftyRecordsCountsTheListWithASignBlank)
{
    Ask("04", "00");
    Reply(Header("04", "00", "01"));
    QByteArray text;
    // Numbers run from 004701 to 004820, so the 50th record is 004750 and the 100th is 004800, the
    // names the progress lines must show.
    for (int i = 1; i <= 120; ++i)
        text += Report(QByteArray::number(4700 + i).rightJustified(6, '0').constData(), "JSMITH", "J1", "20250102",
                       "10:00:00");
    // Three replies of 40 records each. The 50th record is the tenth of the second reply, so the
    // progress count has to run on across replies and not start again with each one.
    for (int part = 0; part < 3; ++part)
        Reply(Header("04", "00", "02", 160, 40), text.mid(part * 40 * 160, 40 * 160));
    EXPECT_TRUE(Events().Has("splash 90 Skarnel - Received user's print file index: 50  Name:004750"));
    EXPECT_TRUE(Events().Has("splash 90 Skarnel - Received user's print file index: 100  Name:004800"));
    Reply(Header("04", "00", "03"));
    // The sorting lines have a second blank before each number, and the total they show for 120
    // records is 119.
    EXPECT_TRUE(Events().Has("splash 92 Skarnel - Sorting files - Line:  50 of  119"));
    EXPECT_TRUE(Events().Has("splash 92 Skarnel - Sorting files - Line:  100 of  119"));
}

TEST_F(IndexTest, TheEndSortsShowsTheMainWindowOnceAndAQuietRefreshDoesNotShowItAgain)
{
    HostLink().glngCurrentTab = 0;
    Ask("04", "00");
    Reply(Header("04", "00", "01"));
    // Both records have the same date, so the time decides: 11:00:00 puts 000002 ahead of 000001,
    // the reverse of the order received.
    Reply(Header("04", "00", "02", 160, 2),
          Report("000001", "JSMITH", "J1", "20250102", "10:00:00") + Report("000002", "JSMITH", "J2", "20250102",
                                                                              "11:00:00"));
    Reply(Header("04", "00", "03"));
    const auto& files = HostLink().gPrintFiles;
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[1].FileNum(), "000002") << "newest first by default";
    EXPECT_TRUE(hostlink::MainWindow().Visible());
    EXPECT_TRUE(HostLink().gbooMainShown);
    EXPECT_EQ(Events().Count("top"), 1);
    EXPECT_TRUE(Events().Has("SetupTree"));
    EXPECT_TRUE(Events().Has("splash -1 Skarnel - Done receiving Print files..."));

    // A timed check while the window is not to be brought up: not shown, not raised.
    struct Hidden : hostlink::MainWindowPort {
        int shows = 0;
        void Show() override { ++shows; }
    };
    auto hidden = std::make_unique<Hidden>();
    Hidden* window = hidden.get();
    hostlink::InstallMainWindow(std::move(hidden));
    HostLink().gbooQuietRefresh = true;
    // The first list has already left a "top" event; without clearing it the count of 0 below
    // could not hold.
    Events().lines.clear();
    Ask("04", "00");
    Reply(Header("04", "00", "01"));
    Reply(Header("04", "00", "02", 160, 1), Report("000003", "JSMITH", "J3", "20250103", "10:00:00"));
    Reply(Header("04", "00", "03"));
    EXPECT_EQ(window->shows, 0);
    EXPECT_EQ(Events().Count("top"), 0);
    // The end of the list clears the flag, so a quiet refresh holds for one list and has to be
    // asked for again.
    EXPECT_FALSE(HostLink().gbooQuietRefresh);
}

TEST_F(IndexTest, AnEmptyIndexTellsTheUserAndDropsTheJobListings)
{
    // One listing is put in so that the empty index has something to drop; the size of 1
    // afterwards is slot 0 alone.
    HostLink().gSpoolFiles.push_back(typSpoolFileEntry());
    HostLink().glngMaxMonths = 3;
    // The answer has to be queued before the replies, because the message box comes up while the
    // end reply is being handled.
    testsupport::MsgBoxes().Answer(shell::ResultOK);
    Ask("04", "00");
    Reply(Header("04", "00", "01"));
    Reply(Header("04", "00", "03"));
    EXPECT_EQ(HostLink().gSpoolFiles.size(), 1u);
    // With this flag set the message speaks of one day back, although glngMaxMonths is still 3.
    HostLink().gbooSearchOneDayBack = true;
    testsupport::MsgBoxes().Answer(shell::ResultOK);
    Ask("04", "00");
    // No start reply this time: an end that follows the request directly also counts as an empty
    // index.
    Reply(Header("04", "00", "03"));
    const auto& shown = testsupport::MsgBoxes().Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].prompt,
              "The selected user(s) don't have files within your Maximum Search Months setting of:  3");
    EXPECT_EQ(shown[1].prompt,
              "The selected user(s) don't have files within your Maximum Search setting of one day back.");
    EXPECT_EQ(shown[0].title, "Skarnel");
}

TEST_F(IndexTest, AFailedIndexSendsTheNewFilesCheckFirstAndShowsTheEmptyWindow)
{
    Ask("04", "00");
    Reply(Header("04", "00", "04"));
    // The request that follows the list request must be the new files check: cmd 07, option 01 and
    // status 01, read as one string. The user name in its message is padded to eight characters.
    const hostwire::Request r = Request(2);
    EXPECT_EQ(FieldOf(r, "cmd") + FieldOf(r, "OptionIn") + FieldOf(r, "status"), "070101");
    EXPECT_EQ(FieldOf(r, "Message"), "JSMITH  ");
    EXPECT_TRUE(hostlink::MainWindow().Visible());
    ASSERT_FALSE(status_.empty());
    EXPECT_TRUE(status_.back().contains("ERROR retrieving user files!!!"));
    // Other statuses change nothing.
    Events().lines.clear();
    Reply(Header("04", "00", "05"));
    Reply(Header("04", "00", "00"));
    EXPECT_TRUE(Events().lines.isEmpty());
}

// A list the host left unanswered for the connection wait time is given up (told, the windows
// back); asked again, the late answer of the first comes before the second's and is let go:
// it neither fills the list nor ends the second one's wait.
TEST_F(IndexTest, AGivenUpListsLateAnswerTouchesNothingOfTheNextList)
{
    // Counts how often the browser is told that a list has ended, whether by giving up or by the
    // host's end reply.
    struct Ended : hostlink::BrowserPort {
        int ended = 0;
        void ReportListEnded() override { ++ended; }
    };
    auto owned = std::make_unique<Ended>();
    Ended* browser = owned.get();
    hostlink::InstallBrowser(std::move(owned));
    rt::ScopedTestClock clock;
    // Time stands still while events are pumped, so only Advance moves it. The 31 seconds then
    // pass the 30-second wait at one known point, however slow the machine is.
    clock->SetAdvanceOnPump(false);
    Ask("04", "00");
    clock->Advance(31 * 1000);
    ASSERT_TRUE(sockettest::PumpUntil([&] { return browser->ended == 1; }));
    EXPECT_TRUE(status_.back().contains("the host sent nothing for 30 seconds")) << status_.back().toStdString();
    Ask("04", "00");
    // The first list, late.
    Reply(Header("04", "00", "01"));
    Reply(Header("04", "00", "02", 160, 1), Report("000001", "JSMITH", "J1", "20250102", "10:00:00"));
    Reply(Header("04", "00", "03"));
    EXPECT_EQ(browser->ended, 1) << "the second list's wait goes on";
    // Only slot 0 is there: record 000001 came with the late answer and was not stored.
    EXPECT_EQ(HostLink().gPrintFiles.size(), 1u);
    // The second list's own answer.
    Reply(Header("04", "00", "01"));
    Reply(Header("04", "00", "02", 160, 1), Report("000002", "JSMITH", "J2", "20250103", "10:00:00"));
    Reply(Header("04", "00", "03"));
    // One end came from giving up and one from the second list's own end reply; the late end reply
    // added none.
    EXPECT_EQ(browser->ended, 2);
    ASSERT_EQ(HostLink().gPrintFiles.size(), 2u);
    EXPECT_EQ(HostLink().gPrintFiles[1].FileNum(), "000002");
}

// A job listing's delete sent while the report-file list is on its way; the list comes back
// empty and the job listings go with it until they are listed again. Whatever then becomes
// of the delete, the listing stays out: nobody listed it.
struct DroppedListingCase {
    const char* name;
    bool refused;  // else left unanswered for the connection wait time
};

// googletest finds this by its name and uses it to print the parameter; without it a failure would
// show the raw bytes of the struct.
void PrintTo(const DroppedListingCase& c, std::ostream* os) { *os << c.name; }

class DroppedListingTest : public LinkTest, public ::testing::WithParamInterface<DroppedListingCase> {};

TEST_P(DroppedListingTest, TheDeletesOutcomePutsNoListingBackIntoTheEmptiedList)
{
    rt::ScopedTestClock clock;
    clock->SetAdvanceOnPump(false);
    // Slot 0 is the blank entry and slot 1 the listing to be deleted, so the size is 2 before the
    // delete and 1 after it.
    HostLink().gSpoolFiles = {typSpoolFileEntry(),
                              typSpoolFileEntry::FromSlice(Listing("#O101", "J1", "JSMITH.PAY", "20250102", "10:00:00",
                                                                   "PAYJOB", "01/02/25"),
                                                           167)};
    // The list is asked for before the delete is sent, so its replies come first and the delete is
    // still open when the job listings are dropped.
    Ask("04", "00");
    int answers = 0;
    // The callback runs once the outcome of the delete is known. The last argument names the
    // change to the listings; it takes #O101 out as soon as the command is sent, which is what a
    // failed delete could otherwise undo.
    link_->SendFileCommand(hostlink::HostRequest::Standard("05", "03", "02").Message("#O101"), "#O101",
                           [&](const QByteArray&, bool, bool) { ++answers; },
                           {hostlink::FileChange::Kind::ListingDelete, "#O101", {}});
    ASSERT_EQ(HostLink().gSpoolFiles.size(), 1u) << "the delete shows as sent";
    testsupport::MsgBoxes().Answer(shell::ResultOK);
    Reply(Header("04", "00", "01"));
    Reply(Header("04", "00", "03"));
    ASSERT_EQ(testsupport::MsgBoxes().Shown().size(), 1u) << "the empty list told";
    // Both ways make the delete fail: a reply with status 07, or 31 seconds without a reply, one
    // more than the connection wait time.
    if (GetParam().refused)
        Reply(Header("05", "03", "07"));
    else
        clock->Advance(31 * 1000);
    // Wait for the callback first; checked earlier, the size of 1 would say nothing about what the
    // failed delete does to the list.
    ASSERT_TRUE(sockettest::PumpUntil([&] { return answers == 1; }, 5000));
    EXPECT_EQ(HostLink().gSpoolFiles.size(), 1u) << "a listing written back into the emptied list";
}

INSTANTIATE_TEST_SUITE_P(EachOutcome, DroppedListingTest,
                         ::testing::Values(DroppedListingCase{"refused", true},
                                           DroppedListingCase{"unanswered", false}),
                         [](const ::testing::TestParamInfo<DroppedListingCase>& info) { return info.param.name; });

class NewFilesTest : public LinkTest {};

TEST_F(NewFilesTest, TheFirstMarkIsABaselineAndAGreaterOneReloads)
{
    // These two settings are independent: 0 here keeps the window from being raised, while the 1
    // below still brings the tray icon and the balloon.
    HostLink().gNewFilesShowTop = 0;
    HostLink().gNewFilesPopUp = 1;
    Await("07", "01");
    // The first mark is only remembered, since there is nothing to compare it with; a reload here
    // would fetch a list that nobody knows to be out of date.
    Reply(Header("07", "01", "03"), "20250102 10:00:00 000005");
    EXPECT_EQ(HostLink().gstrNewestFileMark, "20250102 10:00:00 000005");
    EXPECT_FALSE(HostLink().gbooNewFilesBaseline);
    EXPECT_TRUE(HostLink().gbooServerReplied);
    EXPECT_FALSE(Events().Has("RefreshFiles 0"));

    Await("07", "01");
    // An equal mark is no news: the wait ends, but nothing is reloaded.
    Reply(Header("07", "01", "03"), "20250102 10:00:00 000005");
    EXPECT_TRUE(HostLink().gbooServerReplied);
    EXPECT_FALSE(Events().Has("RefreshFiles 0"));

    // A check that nobody waits for ends no wait.
    HostLink().gbooServerReplied = false;
    // Ask is used here instead of Await, so the flag cleared above must still be false after the
    // reply.
    Ask("07", "01");
    // The mark starts with year, month and day, so 20250103 is greater than 20250102 although its
    // time of day is earlier.
    Reply(Header("07", "01", "03"), "20250103 09:00:00 000006");
    EXPECT_FALSE(HostLink().gbooServerReplied);
    EXPECT_EQ(HostLink().gstrNewestFileMark, "20250103 09:00:00 000006");
    EXPECT_TRUE(Events().Has("AddUserToList"));
    EXPECT_TRUE(Events().Has("RefreshFiles 0"));
    EXPECT_EQ(Events().Count("top"), 0) << "not brought up when the preference says so";
    EXPECT_TRUE(Events().Has("tray Skarnel"));
    EXPECT_TRUE(Events().Has(
        "balloon Skarnel - New Files: New print/report files found.\r\nThis setting is in File|Preferences"));
    EXPECT_GT(HostLink().glngBalloonEndTime, 0);

    // Another status moves no mark, but it is the answer: the wait for it ends.
    Await("07", "01");
    // The text would be greater than the stored mark if it were compared; with status 04 it must
    // not be.
    Reply(Header("07", "01", "04"), "29991231");
    EXPECT_TRUE(HostLink().gbooServerReplied);
    EXPECT_EQ(HostLink().gstrNewestFileMark, "20250103 09:00:00 000006");
}

// The refresh lets events run first: a shutdown begun then refreshes nothing, starts no timer
// and leaves no tray icon behind, and a wait for the reply still ends.
TEST_F(NewFilesTest, AShutdownBegunBeforeTheRefreshRefreshesNothing)
{
    HostLink().gNewFilesPopUp = 1;
    Ask("07", "01");
    // This first mark sets the baseline. Without it the later mark would be the first one, and no
    // refresh would be due even without the shutdown.
    Reply(Header("07", "01", "03"), "20250102 10:00:00 000005");
    Events().lines.clear();
    Await("07", "01");
    // A zero timer fires as soon as events are processed, which puts the start of the shutdown
    // between the arrival of the reply and the refresh.
    QTimer::singleShot(0, [] { util::Util().gbooClosing = true; });
    Reply(Header("07", "01", "03"), "20250103 09:00:00 000006");
    EXPECT_FALSE(Events().Has("RefreshFiles 0"));
    EXPECT_FALSE(Events().Has("tray Skarnel"));
    EXPECT_TRUE(HostLink().gbooServerReplied);
}

class JobsTest : public LinkTest {};

TEST_F(JobsTest, OnlyTheOwnUsersListingsAreKeptUnlessEveryListingMayBeSeen)
{
    const QByteArray today = QDate::currentDate().toString("yyyyMMdd").toLatin1();
    // Three owners to tell apart: JSMITH himself, KJONES with JSMITH as the job name, and JSMITHX,
    // which merely begins with the user's name. Only the first is kept without the option, so the
    // whole name before the dot has to match.
    const QByteArray text = Listing("#S100", "J123", "JSMITH.PAYROLL", "20250102", "10:00:00", "PAYJOB", "01/02/25") +
                            Listing("#S101", "J124", "KJONES.PAYROLL", "20250102", "11:00:00", "JSMITH", "01/02/25") +
                            Listing("#S102", "", "JSMITHX.ACCT", "20250103", "09:00:00", "X", "", "");
    for (const char* option : {"", "A"}) {
        SCOPED_TRACE(option);
        HostLink().gstrSpoolListOption = QString::fromLatin1(option);
        Ask("06", "00");
        // The start reply drops the listings of the earlier pass, so the second pass ends with 3 +
        // 1 entries and not with more.
        Reply(Header("06", "00", "01"));
        Reply(Header("06", "00", "02", 167, 3), text);
        const auto& jobs = HostLink().gSpoolFiles;
        if (QByteArray(option) == "A") {
            ASSERT_EQ(jobs.size(), 4u);
            // An empty job number becomes a blank and five zeros, padded to the ten characters of
            // the field.
            EXPECT_EQ(jobs[3].JobNumber(), QByteArray(" 00000").leftJustified(10, ' '));
            EXPECT_EQ(jobs[3].SpoolDate(), today) << "an undated listing is stamped today";
        } else {
            ASSERT_EQ(jobs.size(), 2u) << "the name in another field grants nothing";
            EXPECT_EQ(jobs[1].JobNumber(), QByteArray("J00123").leftJustified(10, ' '));
        }
        Reply(Header("06", "00", "03"));
    }
}

TEST_F(JobsTest, TheEndSortsNewestFirstFillsTheFiltersAndDuringStartUpAsksForTheIndex)
{
    HostLink().gstrSpoolListOption = "A";
    typPrintFileEntry shown = typPrintFileEntry::FromSlice(
        Report("000001", "JSMITH", "J00124", "20250102", "10:00:00", "PAY200", "CHECKS", "MONTHLY"), 160);
    // Programs and report comments in the filters come from the shown print files, the JCL names
    // from the listings. This one entry is therefore the source of PAY200 and MONTHLY below.
    HostLink().gShownPrintFiles.push_back(shown);
    Ask("06", "00");
    Reply(Header("06", "00", "01"));
    Reply(Header("06", "00", "02", 167, 3),
          Listing("#S100", "J123", "JSMITH.PAY", "20250102", "10:00:00", "PAYJOB", "01/02/25") +
              Listing("#S101", "J124", "JSMITH.PAY", "20250102", "11:00:00", "CHKJOB", "12/31/99") +
              Listing("#S102", "J123", "JSMITH.PAY", "20241231", "09:00:00", "PAYJOB", "01/02/25"));
    Reply(Header("06", "00", "03"));
    const auto& jobs = HostLink().gSpoolFiles;
    ASSERT_EQ(jobs.size(), 4u);
    // #S101 is from 11:00 on January 2, #S100 from 10:00 the same day and #S102 from December 31,
    // so the order is #S101, #S100, #S102.
    EXPECT_EQ(jobs[1].SpoolFileId().trimmed(), "#S101");
    EXPECT_EQ(jobs[3].SpoolFileId().trimmed(), "#S102");
    hostlink::MainWindowPort& main = hostlink::MainWindow();
    // J00123 stands in two listings but appears once in the filter, and J00124 appears once
    // although a listing and the shown print file both have it.
    EXPECT_EQ(Entries(main.Filter(FilterList::JobNumber)), (QStringList{" ", "J00123    ", "J00124    "}));
    // As tags the dates are 250102 and 991231, so 12/31/99 comes last: the two-digit year is
    // compared as it stands.
    EXPECT_EQ(Entries(main.Filter(FilterList::JobDate)), (QStringList{" ", "01/02/25", "12/31/99"}))
        << "by the yyMMdd tag";
    EXPECT_EQ(Entries(main.Filter(FilterList::JCLName)), (QStringList{" ", "CHKJOB  ", "PAYJOB  "}));
    EXPECT_EQ(Entries(main.Filter(FilterList::ProgramName)), (QStringList{" ", "PAY200"}));
    EXPECT_EQ(Entries(main.Filter(FilterList::ReportComment)),
              (QStringList{" ", QString("MONTHLY").leftJustified(30, ' ')}));
    // The main window is not up yet: start-up goes on with the index and the first check.
    EXPECT_TRUE(Events().Has("SetUser"));
    EXPECT_TRUE(Events().Has("SetupFilterOutputFiles"));
    const hostwire::Request r = Request(2);
    EXPECT_EQ(FieldOf(r, "cmd") + FieldOf(r, "OptionIn") + FieldOf(r, "status"), "070101");
}

// Setting the user shows the progress window, which lets events run: once the shutdown has
// begun there, the start-up asks the host for nothing more and locks no window.
TEST_F(JobsTest, AShutdownBegunWhileTheUserIsSetAsksTheHostForNothingMore)
{
    startup_->onSetUser = [] { util::Util().gbooClosing = true; };
    for (const char* status : {"03", "04"}) {
        SCOPED_TRACE(status);
        // The hook sets the flag during each pass, so it has to be cleared for the second status
        // to start from a running program.
        util::Util().gbooClosing = false;
        Events().lines.clear();
        Ask("06", "00");
        Reply(Header("06", "00", status));
        EXPECT_TRUE(Events().Has("SetUser"));
        EXPECT_FALSE(Events().Has("enable 0"));
    }
    // Nothing but the job-listing requests the test asked.
    EXPECT_FALSE(sockettest::PumpUntil(
        [&] {
            // This condition is meant to stay false: the wait runs to its end when all is well,
            // and stops early as soon as a request other than 06 has arrived.
            for (const hostwire::Request& r : Requests())
                if (FieldOf(r, "cmd") != "06")
                    return true;
            return false;
        },
        300));
}

TEST_F(JobsTest, AnEndWithoutGridStillGoesOnWithTheIndex)
{
    Ask("06", "00");
    Reply(Header("06", "00", "04"));
    EXPECT_TRUE(Events().Has("SetUser"));
    EXPECT_TRUE(Events().Has("splash -1 Skarnel - Done System files..."));
    // Status 04 goes on with the new files check, just as the regular end with status 03 does.
    EXPECT_EQ(FieldOf(Request(2), "cmd"), "07");
    // Once the main window is up, an end changes no more than the tab.
    hostlink::MainWindow().Show();
    Events().lines.clear();
    Ask("06", "00");
    Reply(Header("06", "00", "04"));
    EXPECT_FALSE(Events().Has("SetUser"));
}

}  // namespace
}  // namespace linktest
