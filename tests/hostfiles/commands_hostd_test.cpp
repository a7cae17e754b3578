// The file commands against the host daemon stand-in: what each request carries in the
// daemon's log, what the answers do, and the local copies on disk.

#include "ChainFixture.h"
#include "HostFilesTestSupport.h"

#include "browser/TreeWindow.h"
#include "hostd/DataFolder.h"
#include "hostd/Records.h"
#include "hostfiles/HostFiles.h"
#include "hostfiles/HostFilesState.h"
#include "hostlink/CSocketPVRT.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/RecordObjects.h"
#include "util/Cipher.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <optional>

namespace hostfilestest {
namespace {

using hostlink::HostLink;
using linktest::Code;
using linktest::Field_;

// Counts the times the report list is shown again from now on.
struct ListShowings {
    // Takes the tree's present count as zero, so it must be built just before the command under
    // test; showings that came earlier, such as those from filling the grids, do not count.
    ListShowings() : since(Tree().showings) {}
    // The cast is unchecked: it holds because the Harness installs its own GridsAsTree as the tree
    // window, so this must not be used before Open() or after TearDown().
    static hostfilestest::GridsAsTree& Tree() { return *static_cast<hostfilestest::GridsAsTree*>(browser::CurrentTreeWindow()); }
    int Count() const { return Tree().showings - since; }
    int since;
};

// Runs the file commands over a real link to a daemon process and checks both ends: the fakes in
// `h_` show what the user would see, and the daemon's request log and routes.log show what
// arrived. A test calls Open() itself instead of relying on SetUp, so that it can skip first and
// can hand over faults for the daemon to play.
class CommandsHostdTest : public linktest::ChainTest {
protected:
    // The order matters: the daemon and link come first, then the harness over them, then the
    // connection, and at last the shown lists and the grids that are counted from them.
    void Open(testsupport::HostdProcess::Options options = {})
    {
        Start(options);
        ASSERT_TRUE(folder_.isValid());
        // False keeps the link that Start() has just set up; a reset here would wipe its globals
        // and ports. It also makes the harness skip installing a browser port, which is why the
        // next line does so.
        h_.emplace(false);
        // Wraps the chain fixture's browser, so the link's removals and restorations reach the
        // grids while the other browser calls still go to ChainBrowser.
        hostlink::InstallBrowser(std::make_unique<hostfilestest::ListedBrowser<linktest::ChainBrowser>>());
        HostLink().gPrintFileFolder = folder_.path() + "/";
        hostlink::gSocketPVRT->MakeConnection();
        // Signing on and the first lists take several exchanges with the daemon, hence the long
        // limit of 60 s; either sign of the main window being shown ends the wait.
        ASSERT_TRUE(
            sockettest::PumpUntil([] { return HostLink().gbooMainShown || hostlink::MainWindow().Visible(); }, 60000))
            << Dump();
        // Reads the daemon's own data folder, so that the listings shown below are ones the daemon
        // really holds and can serve.
        data_.emplace(host_->DataFolder());
        QString error;
        ASSERT_TRUE(data_->Load(&error)) << error.toStdString();
        hostlink::HostLinkState& g = HostLink();
        g.gShownPrintFiles = g.gPrintFiles;
        // Entry 0 is a blank placeholder, so that grid row n is list entry n; Fill() takes the row
        // count as the size less one.
        g.gShownSpoolFiles = {hostlink::typSpoolFileEntry()};
        for (const QByteArray& r : data_->joblists)
            g.gShownSpoolFiles.push_back(hostlink::typSpoolFileEntry::FromSlice(r, r.size()));
        // With the placeholder at 0, more than 3 entries means at least three reports, and more
        // than 1 means at least one listing.
        ASSERT_GT(g.gShownPrintFiles.size(), 3u);
        ASSERT_GT(g.gShownSpoolFiles.size(), 1u);
        // Filled after the shown lists are set, since Fill() reads its row count from them; it
        // also leaves the current cell on row 1.
        W().Fill(0);
        W().Fill(1);
        // Records the request instead of reloading the lists, so a test can count the reloads and
        // see the flag passed with them.
        hostfiles::State().seams.RefreshFiles = [this](bool check) { refreshes_.push_back(check); };
    }
    // The harness goes first: its destructor closes the open viewers and resets the globals before
    // the base fixture takes its own part down. For a skipped test `h_` is empty and the reset
    // does nothing.
    void TearDown() override
    {
        h_.reset();
        ChainTest::TearDown();
    }
    FakeCommandWindow& W() { return *h_->w; }

    // The grid-0 row of a report whose record passes `ok`; 0 for none.
    int ReportRow(const std::function<bool(const hostlink::typPrintFileEntry&)>& ok, int skip = 0)
    {
        // `skip` falls by one only on a matching record, because && tests `ok` first. With skip 1
        // the first match sees 1 and is passed over, the second sees 0 and is returned. The search
        // starts at 1, past the placeholder, which leaves 0 free to mean no match.
        const auto& shown = HostLink().gShownPrintFiles;
        for (size_t i = 1; i < shown.size(); ++i)
            if (ok(shown[i]) && skip-- <= 0)
                return int(i);
        return 0;
    }
    // A report that is present and has at least one line, so that retrieving it brings text and
    // hasText can be waited for.
    static bool Viewable(const hostlink::typPrintFileEntry& r)
    {
        return r.PFileMissing() != "Y" && r.LineCountValue() > 0;
    }
    // A reference into the shown list: it does not outlive a command that removes records, and the
    // same row may then name another report. Tests copy the file number before such a command.
    const hostlink::typPrintFileEntry& Record(int row) { return HostLink().gShownPrintFiles[size_t(row)]; }

    // The logged requests with this code, oldest first, so back() is the newest. The codes used
    // here begin with the command and option, as in "05/03/01" for a delete.
    std::vector<QJsonObject> Of(const QString& code)
    {
        std::vector<QJsonObject> out;
        for (const QJsonObject& r : Requests())
            if (Code(r) == code)
                out.push_back(r);
        return out;
    }
    // `n` is the total since the daemon started, not the number still to come: a test that has
    // seen one mark printed waits for 2 to see the next. The lambda ignores the records it is
    // handed and counts through Of() again.
    bool WaitFor(const QString& code, size_t n, int ms = 20000)
    {
        return host_->WaitForLog([&](const std::vector<QJsonObject>&) { return Of(code).size() >= n; }, ms);
    }
    // The routes as the daemon wrote them, one JSON object to a line. A file that cannot be opened
    // gives an empty list, which is how a test sees that no route has been written yet.
    QList<QJsonObject> Routes()
    {
        QList<QJsonObject> out;
        QFile f(host_->DataFolder() + "/routes.log");
        if (!f.open(QIODevice::ReadOnly))
            return out;
        // The text after the last newline is an empty piece: "{...}\n" splits into two, and
        // without the blank test it would count as a second route.
        for (const QByteArray& line : f.readAll().split('\n'))
            if (!line.trimmed().isEmpty())
                out << QJsonDocument::fromJson(line).object();
        return out;
    }
    // A route dialog that routes with the delete flag given, or cancels.
    void RouteDialog(bool route, const QByteArray& deleteFlag = "N")
    {
        // Replaces the dialog until the next call of this helper, and counts its showings in
        // `dialogs_`. The lambda copies the flag and the choice, so they outlive this call.
        hostfiles::State().seams.ShowRouteDialog = [this, route, deleteFlag] {
            ++dialogs_;
            hostfiles::typRouteRec& r = hostfiles::State().gRouteRec;
            if (!route) {
                // Cancelling blanks the designator as well as returning false, so both signs of a
                // cancelled dialog are there for the command to see.
                r.SetDesignator("");
                return false;
            }
            // Fixed answers, apart from the delete flag. The designator is left alone here, so the
            // one read back from routes.log comes from the command and not from the dialog.
            r.SetPrinter("LP1");
            r.SetCopies("01");
            r.SetOutputPriority("08");
            r.SetDeleteFlag(deleteFlag);
            r.SetFromPage("000001");
            r.SetToPage("999999");
            r.SetOutputRecordSize("000132");
            return true;
        };
    }

    // Holds the local copies that retrieves leave behind; a fresh folder for each test, so that a
    // copy from one test is not found by another.
    QTemporaryDir folder_;
    // Optional because it can be built only once the link is up, and must be gone before the base
    // fixture's TearDown.
    std::optional<Harness> h_;
    std::optional<hostd::DataFolder> data_;
    // The flag of each list reload asked for, in order.
    std::vector<bool> refreshes_;
    int dialogs_ = 0;
};

// Follows two retrieves from the request to the copy on disk, and disturbs the window during the
// first one: the copy's name has to come from what was chosen at the start, not from the tab or
// list found when the text arrives.
TEST_P(CommandsHostdTest, ARetrieveFromEachTabSendsItsFieldsAndLeavesAScrambledCopy)
{
    // Tested before Open(), so nothing is started when the daemon program is absent.
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    Open();
    const int row = ReportRow(Viewable);
    ASSERT_GT(row, 0);
    W().grids(0)->SetCurrentCell(row, 1);
    W().tab = 0;
    hostfiles::RetrievePrintFile(0);
    // The viewer takes its slot within the call, before the text has come, so it can be looked up
    // at once; the text is waited for below.
    FakeViewer* v1 = h_->Viewer(1);
    ASSERT_NE(v1, nullptr);
    const QString localName = hostfiles::Get_File_Name(v1->tag);
    // A tab change and another node's files while the transfer runs rename nothing.
    W().tab = 2;
    // Shrinking the list to one entry leaves just the placeholder, as if no reports were shown.
    // The whole list is put back after the transfer because Record(row) below reads from it.
    const auto shown = HostLink().gShownPrintFiles;
    HostLink().gShownPrintFiles.resize(1);
    ASSERT_TRUE(sockettest::PumpUntil([&] { return v1->hasText; }, 30000)) << Dump();
    HostLink().gShownPrintFiles = shown;
    W().tab = 0;
    EXPECT_TRUE(QFile::exists(folder_.path() + "/" + localName + ".txt"));
    const QByteArray number = Record(row).FileNum();
    // The designator framed by "&" on both sides, with the group's padding cut off: number 000001
    // in group "PUB     " gives "&P0000001.PUB&".
    const QByteArray framed = "&P0" + number + "." + Record(row).Group().trimmed() + "&";
    // Waits on the log although the text has already arrived, since the daemon writes its log in a
    // process of its own.
    ASSERT_TRUE(WaitFor("05/01/01", 1));
    QJsonObject request = Of("05/01/01").back();
    EXPECT_EQ(Field_(request, "Message"), framed);
    // The width in four digits: the window's userWidth of 0 gives "0000" here, and its systemWidth
    // of 134 gives "0134" for the listing further down. ParamC follows the viewer's slot, "01" and
    // then "02".
    EXPECT_EQ(Field_(request, "ParamD"), "0000");
    EXPECT_EQ(Field_(request, "ParamC"), "01");
    EXPECT_TRUE(h_->history.contains("Request from server file: " + QString::fromLatin1(framed)));
    EXPECT_EQ(v1->tag, "1|P0" + QString::fromLatin1(number));
    EXPECT_TRUE(v1->Caption().startsWith("View #1  -   " + folder_.path()));
    const QString path = folder_.path() + "/" + hostfiles::Get_File_Name(v1->tag) + ".txt";
    QFile copy(path);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly)) << path.toStdString();
    // The file on disk starts with the cipher marker instead of the report's text; LoadRTB must
    // turn it back into exactly what the viewer was given.
    EXPECT_TRUE(copy.readAll().startsWith(util::kCipherMarker));
    const std::optional<QByteArray> loaded = hostfiles::LoadRTB(path);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, v1->text);
    EXPECT_FALSE(v1->text.isEmpty());

    // The job-listing tab: its id framed, the listing width, the next slot.
    W().tab = 1;
    W().grids(1)->SetCurrentCell(1, 1);
    hostfiles::RetrievePrintFile(0);
    FakeViewer* v2 = h_->Viewer(2);
    ASSERT_NE(v2, nullptr);
    ASSERT_TRUE(sockettest::PumpUntil([&] { return v2->hasText; }, 30000)) << Dump();
    ASSERT_TRUE(WaitFor("05/01/01", 2));
    request = Of("05/01/01").back();
    const QByteArray id = HostLink().gShownSpoolFiles[1].SpoolFileId().trimmed();
    EXPECT_EQ(Field_(request, "Message"), "&" + id + ".OUT.HPSPOOL&");
    EXPECT_EQ(Field_(request, "ParamD"), "0134");
    EXPECT_EQ(Field_(request, "ParamC"), "02");
    EXPECT_EQ(v2->fontSize, "10");
    EXPECT_TRUE(QFile::exists(folder_.path() + "/" + hostfiles::Get_File_Name(v2->tag) + ".txt"));
}

// One row is retrieved again and again from different sources. `requests` keeps the number of
// retrieves the daemon should have logged, which is what tells a local load from a host load when
// the text is the same.
TEST_P(CommandsHostdTest, LocalCopiesAreUsedAsThePreferenceSaysAndNineViewsAreTheMost)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    Open();
    const int row = ReportRow(Viewable);
    ASSERT_GT(row, 0);
    W().grids(0)->SetCurrentCell(row, 1);
    // The first retrieve finds no copy and goes to the host; the copy it leaves on disk is what
    // the cases below use or pass over.
    hostfiles::RetrievePrintFile(0);
    ASSERT_TRUE(sockettest::PumpUntil([&] { return h_->Viewer(1) && h_->Viewer(1)->hasText; }, 30000));
    const QByteArray served = h_->Viewer(1)->text;
    // Closing the viewer frees its slot, so each case below finds its viewer in slot 1 again.
    h_->Viewer(1)->Unload();
    ASSERT_TRUE(hostfiles::frmViewHold().IsFree(1));
    ASSERT_TRUE(WaitFor("05/01/01", 1));

    struct Case {
        const char* what;
        int32_t useLocalCopy;
        std::deque<int> answers;
        bool requested;
    } cases[] = {
        {"0: the copy without a question", 0, {}, false},
        {"1 answered Yes: the copy", 1, {shell::ResultYes}, false},
        {"1 answered No: the host", 1, {shell::ResultNo}, true},
        {"2: the host although a copy exists", 2, {}, true},
    };
    // Starts at 1 for the retrieve above. One more is added for each case that must reach the
    // host, two of the four, so it ends at 3.
    size_t requests = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        W().useLocalCopy = c.useLocalCopy;
        h_->answers = c.answers;
        h_->boxes.clear();
        hostfiles::RetrievePrintFile(0);
        FakeViewer* v = h_->Viewer(1);
        ASSERT_NE(v, nullptr);
        ASSERT_TRUE(sockettest::PumpUntil([&] { return v->hasText; }, 30000));
        EXPECT_EQ(v->text, served);
        // Set by PrepareLocalLoad, which belongs to loading a copy; a host transfer must leave it
        // false.
        EXPECT_EQ(v->preparedLocal, !c.requested);
        // The question is put for preference 1 alone; 0 and 2 decide without asking.
        EXPECT_EQ(h_->boxes.contains("Found local copy of requested file|Use local copy of file?"),
                  c.useLocalCopy == 1);
        if (c.requested) {
            EXPECT_TRUE(WaitFor("05/01/01", ++requests));
        } else {
            EXPECT_TRUE(h_->history.back().startsWith("Open file: "));
        }
        v->Unload();
    }
    // Catches a request sent by a case that should have used the copy: WaitFor() looks for at
    // least so many and would not notice one too many.
    EXPECT_EQ(Of("05/01/01").size(), requests);

    // Nine views from the copy; the tenth is refused; a freed slot is taken again.
    W().useLocalCopy = 0;
    // The same row nine times: a view already open on a file does not stop a second one, so the
    // nine slots fill up.
    for (int i = 1; i <= 9; ++i)
        hostfiles::RetrievePrintFile(0);
    for (int slot = 1; slot <= 9; ++slot)
        ASSERT_NE(h_->Viewer(slot), nullptr) << slot;
    // The factory adds to `viewers` on every call, so an unchanged size shows that the tenth
    // retrieve was refused before a window was made.
    const size_t made = h_->viewers.size();
    h_->boxes.clear();
    hostfiles::RetrievePrintFile(0);
    EXPECT_EQ(h_->viewers.size(), made);
    EXPECT_TRUE(
        h_->boxes.contains("ZRV|Only 9 Form Views may be open at a time.\r\nClose one or more Form Views to perform "
                           "the attempted action."));
    h_->Viewer(4)->Unload();
    hostfiles::RetrievePrintFile(0);
    ASSERT_NE(h_->Viewer(4), nullptr);
    EXPECT_TRUE(h_->Viewer(4)->Caption().startsWith("View #4  -   "));

    // The local-copies tab loads a listed copy without a question whatever the preference,
    // and a listed copy gone from disk is told, its view closed and the list read again.
    for (int slot : {5, 6})
        h_->Viewer(slot)->Unload();
    // Builds the name as the first retrieve did, from the view key "1|P0" and the number, so it is
    // the name of the copy already on disk.
    const QString copyName = hostfiles::Get_File_Name("1|P0" + QString::fromLatin1(Record(row).FileNum())) + ".txt";
    // Preference 2 would send a retrieve from the report tab to the host; on this tab the copy
    // must be loaded all the same.
    W().useLocalCopy = 2;
    W().tab = 2;
    W().fileType = 1;
    // Entry 0 is the placeholder again, row 1 names a file that is not on disk and row 2 the real
    // copy. The good row is tried first and takes slot 5.
    browser::Browser().gLocalTQPLFiles = {QString(), "TQPL-gone-x-O0000000-P-T-R-1.txt", copyName};
    W().Fill(2).SetCurrentCell(2, 1);
    h_->boxes.clear();
    hostfiles::RetrievePrintFile(0);
    ASSERT_NE(h_->Viewer(5), nullptr);
    EXPECT_TRUE(h_->Viewer(5)->hasText);
    EXPECT_EQ(h_->Viewer(5)->text, served);
    EXPECT_TRUE(h_->boxes.isEmpty());
    const int lists = W().localLists;
    W().grids(2)->SetCurrentCell(1, 1);
    hostfiles::RetrievePrintFile(0);
    // Slot 5 is still open, so the failed load had to take slot 6; finding it free shows that its
    // view was closed again.
    EXPECT_TRUE(hostfiles::frmViewHold().IsFree(6));
    EXPECT_EQ(W().localLists, lists + 1);
    ASSERT_FALSE(h_->boxes.isEmpty());
    EXPECT_TRUE(h_->boxes.back().contains("This file is not available."));
    W().tab = 0;

    // A named file missing on disk: told, closed, nothing requested for the current row.
    h_->Viewer(5)->Unload();
    h_->boxes.clear();
    // Here the path is given in the call. The report tab is current again with a row that could be
    // requested, so the unchanged request count below shows that the missing file did not turn
    // into a retrieve of that row.
    hostfiles::RetrievePrintFile(1, folder_.path() + "/nothing-here.txt");
    EXPECT_TRUE(hostfiles::frmViewHold().IsFree(5));
    ASSERT_FALSE(h_->boxes.isEmpty());
    EXPECT_TRUE(h_->boxes.back().contains("This file is not available."));
    EXPECT_EQ(Of("05/01/01").size(), requests);
}

// Walks the route's outcomes in turn: cancelled, routed and kept, routed and deleted, then the
// same choice made after printing. The counts passed to WaitFor() grow from step to step because
// the daemon's log is never cleared.
TEST_P(CommandsHostdTest, RoutesAreSentAndTheDeleteOrMarkFollowsOnlyAnAcceptedRoute)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    Open();
    // Holds a dot, an apostrophe and a hyphen. Each must reach the host as a blank, one for one,
    // so the ten characters become "J O NEIL 2".
    session_.values["strUserName"] = "J.O'NEIL-2";
    ASSERT_GT(HostLink().gRoutablePrinters.size(), 1u);
    const int ready = ReportRow([](const auto& r) { return Viewable(r) && r.Ready() == "F"; });
    const int other = ReportRow([](const auto& r) { return Viewable(r) && r.Ready() == "F"; }, 1);
    ASSERT_GT(ready, 0);
    ASSERT_GT(other, 0);
    // Copied now because the delete further down takes this report out of the lists.
    const QByteArray readyNumber = Record(ready).FileNum();
    const QByteArray readyGroup = Record(ready).Group();
    const QByteArray otherNumber = Record(other).FileNum();

    // Cancelled: nothing sent, no history line.
    RouteDialog(false);
    W().grids(0)->SetCurrentCell(ready, 1);
    hostfiles::RoutePrintFile();
    EXPECT_EQ(dialogs_, 1);
    EXPECT_FALSE(h_->history.join("\n").contains("Route file for printing"));

    // Routed without delete: the route, then the mark printed once the host accepted it.
    RouteDialog(true, "N");
    W().grids(0)->SetCurrentCell(other, 1);
    hostfiles::RoutePrintFile();
    // The mark is sent after the host has accepted the route, so once it is logged the route
    // itself must be in routes.log.
    ASSERT_TRUE(WaitFor("05/05/01", 1)) << Dump();
    EXPECT_EQ(Field_(Of("05/05/01").back(), "Message"), "P0" + otherNumber);
    ASSERT_EQ(Routes().size(), 1);
    const QJsonObject route = Routes().back();
    EXPECT_EQ(route.value("designator").toString().toLatin1(),
              "P0" + otherNumber + "." + Record(other).Group().trimmed());
    const QByteArray message = route.value("message").toString().toLatin1();
    // The message has 205 fixed characters and then the user name, here 10 long, 215 in all. The
    // delete flag is the single character at offset 174.
    EXPECT_EQ(message.size(), 205 + 10);
    EXPECT_EQ(message.mid(205), "J O NEIL 2");
    EXPECT_EQ(message.mid(174, 1), "N");
    // Column 5 is the printed mark, which the row shows after an accepted route without a reload
    // of the list.
    EXPECT_EQ(W().grids(0)->CellText(other, 5), "Y");
    EXPECT_TRUE(h_->history.contains(
        "Route file for printing: " +
        QString::fromLatin1(("P0" + otherNumber + "." + Record(other).Group()).leftJustified(30, ' '))));
    EXPECT_TRUE(Of("05/03/01").empty());

    // Routed with delete, the host accepting: the delete with the record's 17 characters.
    RouteDialog(true, "Y");
    W().grids(0)->SetCurrentCell(ready, 1);
    hostfiles::RoutePrintFile();
    ASSERT_TRUE(WaitFor("05/03/01", 1)) << Dump();
    // Unlike the route's designator this one keeps the group's padding: "P0", six digits, a dot
    // and eight characters of group make the 17.
    EXPECT_EQ(Field_(Of("05/03/01").back(), "Message"), "P0" + readyNumber + "." + readyGroup);
    EXPECT_TRUE(h_->history.contains("Deleted TOLQA file:P0" + QString::fromLatin1(readyNumber + "." + readyGroup)));
    EXPECT_EQ(Routes().size(), 2);
    // Lets the delete's answer come in before the next commands are sent, so that the steps do not
    // mix.
    EXPECT_TRUE(sockettest::PumpUntil([] { return hostlink::gSocketPVRT->PendingFileCommands() == 0; }, 20000));

    // After printing: "No" marks the file printed, "Yes" deletes it and says so to the viewer.
    const int printed = ReportRow([](const auto& r) { return Viewable(r) && r.Ready() == "F"; }, 2);
    ASSERT_GT(printed, 0);
    const QByteArray printedNumber = Record(printed).FileNum();
    hostfiles::DeleteFileAfterPrint("P0" + printedNumber, false);
    ASSERT_TRUE(WaitFor("05/05/01", 2)) << Dump();
    EXPECT_EQ(Field_(Of("05/05/01").back(), "Message"), "P0" + printedNumber);
    EXPECT_FALSE(hostfiles::State().gbooDeletedAfterPrint);
    hostfiles::DeleteFileAfterPrint("P0" + printedNumber, true);
    ASSERT_TRUE(WaitFor("05/03/01", 2)) << Dump();
    // Compares the first 8 characters, "P0" and the six digits, and leaves the group out of it.
    EXPECT_EQ(Field_(Of("05/03/01").back(), "Message").left(8), "P0" + printedNumber);
    EXPECT_TRUE(hostfiles::State().gbooDeletedAfterPrint);
}

// A route from the report tab, of the row's report file or of its job's listing: the list is
// shown again once the host has answered; only the report file is marked printed.
TEST_P(CommandsHostdTest, ARouteFromTheReportTabShowsTheListAgainOnceTheHostAnswered)
{
    // The report file and its job's listing go through the same call here; gbooJobListingOfRow,
    // set just before it, chooses between them.
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    Open();
    // A ready report, and a listing of its job (by the grid's "Job#", as the route looks it up).
    const int row = ReportRow([](const auto& r) { return Viewable(r) && r.Ready() == "F"; });
    ASSERT_GT(row, 0);
    const QByteArray job = W().grids(0)->CellValue(row, 9).trimmed();
    ASSERT_FALSE(job.isEmpty());
    // Gives the first listing the report's job number, so that looking up the job's listing is
    // sure to find one.
    HostLink().gShownSpoolFiles[1].SetJobNumber(job);
    struct Case {
        const char* what;
        bool listing;
        const char* designatorEnd;
        size_t marks;
    };
    for (const Case& c : {Case{"the report file", false, "", 1}, Case{"its job's listing", true, ".OUT.HPSPOOL", 0}}) {
        SCOPED_TRACE(c.what);
        // Both cases share one daemon and its logs, so each counts from what was there before it.
        const size_t routesBefore = size_t(Routes().size());
        const size_t marksBefore = Of("05/05/01").size();
        RouteDialog(true, "N");
        W().grids(0)->SetCurrentCell(row, 1);
        // Good for one route: RoutePrintFile must clear it again, as checked below, or the next
        // route would go to the listing too.
        HostLink().gbooJobListingOfRow = c.listing;
        ListShowings showings;
        hostfiles::RoutePrintFile();
        EXPECT_EQ(showings.Count(), 0) << "shown before the host answered";
        EXPECT_FALSE(HostLink().gbooJobListingOfRow);
        ASSERT_TRUE(sockettest::PumpUntil([&] { return showings.Count() > 0; }, 20000)) << Dump();
        ASSERT_TRUE(sockettest::PumpUntil([] { return hostlink::gSocketPVRT->PendingFileCommands() == 0; }, 20000));
        // The condition never holds, so this just lets events run for 100 ms. A second showing
        // would have time to arrive, and the count of 1 after it means once and not merely at
        // least once.
        sockettest::PumpUntil([] { return false; }, 100);
        EXPECT_EQ(showings.Count(), 1);
        ASSERT_EQ(size_t(Routes().size()), routesBefore + 1);
        EXPECT_TRUE(Routes().back().value("designator").toString().endsWith(QLatin1String(c.designatorEnd)));
        EXPECT_EQ(Of("05/05/01").size(), marksBefore + c.marks);
        EXPECT_TRUE(Of("05/03/01").empty());
    }
}

// The list changes at once when a command is given, before the host has agreed; this test has the
// host refuse and checks what is undone and what must not follow.
TEST_P(CommandsHostdTest, ARefusedRouteDeletesNothingAndARefusedMakeReadyIsTakenBack)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    testsupport::HostdProcess::Options options;
    // The daemon answers with these statuses instead of doing the work: 04 for a route or a make
    // ready, 07 for a delete.
    options.faults = R"([{"cmd":"08","act":"status","value":"04"},
                         {"cmd":"05","option":"04","act":"status","value":"04"},
                         {"cmd":"05","option":"03","act":"status","value":"07"}])";
    Open(options);
    const int row = ReportRow([](const auto& r) { return Viewable(r) && r.Ready() == "F"; });
    ASSERT_GT(row, 0);
    const QByteArray number = Record(row).FileNum();
    RouteDialog(true, "Y");
    W().grids(0)->SetCurrentCell(row, 1);
    {
        // The list is shown again all the same, once the host has refused.
        ListShowings showings;
        hostfiles::RoutePrintFile();
        EXPECT_EQ(showings.Count(), 0) << "shown before the host answered";
        ASSERT_TRUE(sockettest::PumpUntil([&] { return showings.Count() > 0; }, 20000));
        sockettest::PumpUntil([] { return false; }, 100);
        EXPECT_EQ(showings.Count(), 1);
    }
    {
        // The viewer's road, from the report tab: the same, once the host has refused.
        ListShowings showings;
        hostfiles::SendRoute(true);
        EXPECT_EQ(showings.Count(), 0) << "shown before the host answered";
        ASSERT_TRUE(sockettest::PumpUntil([&] { return showings.Count() > 0; }, 20000));
        sockettest::PumpUntil([] { return false; }, 100);
        EXPECT_EQ(showings.Count(), 1);
    }
    ASSERT_TRUE(sockettest::PumpUntil([&] { return hostlink::gSocketPVRT->PendingFileCommands() == 0; }, 20000));
    // The dialog asked for the delete with "Y", yet none may be sent, since the file was never
    // accepted for printing.
    EXPECT_TRUE(Of("05/03/01").empty());
    EXPECT_TRUE(h_->history.join("\n").contains("Route refused (host status 04): P0" + QString::fromLatin1(number)));
    EXPECT_TRUE(h_->history.join("\n").contains("Not deleted or marked printed: P0" + QString::fromLatin1(number)));

    // Make ready refused: the "F" and the row's "Y" go back.
    const int notReady = ReportRow([](const auto& r) { return Viewable(r) && r.Ready() != "F"; });
    ASSERT_GT(notReady, 0);
    // Kept for comparison, because the next command writes "F" over it in the record.
    const QByteArray before = Record(notReady).Ready();
    W().grids(0)->SetCurrentCell(notReady, 1);
    hostfiles::MakePrintFileReady();
    EXPECT_EQ(Record(notReady).Ready(), "F");
    EXPECT_EQ(W().grids(0)->CellText(notReady, 4), "Y");
    // The command leaves the queue before its refusal is acted on: wait for the taking back.
    ASSERT_TRUE(sockettest::PumpUntil(
        [&] { return Record(notReady).Ready() == before && W().grids(0)->CellText(notReady, 4) != "Y"; }, 20000));
    ASSERT_TRUE(sockettest::PumpUntil([&] { return hostlink::gSocketPVRT->PendingFileCommands() == 0; }, 20000));
    EXPECT_NE(W().grids(0)->CellText(notReady, 4), "Y");
    EXPECT_TRUE(h_->history.join("\n").contains("Make ready refused (host status 04)"));

    // A delete the host could not write: a failure, not "File Deleted".
    h_->answers = {shell::ResultOK};
    hostfiles::DeletePrintFile();
    ASSERT_TRUE(sockettest::PumpUntil(
        [&] { return h_->history.join("\n").contains("Delete failed (host status 07)"); }, 20000));
    ASSERT_TRUE(sockettest::PumpUntil([&] { return hostlink::gSocketPVRT->PendingFileCommands() == 0; }, 20000));
    EXPECT_FALSE(h_->history.contains("File Deleted"));
}

// Four rows are chosen: a and b not ready, c and d ready. The make ready must send two commands
// and the delete four, and the order is checked against the row numbers.
TEST_P(CommandsHostdTest, SeveralFilesAreDeletedBottomUpAndMadeReadyWithOneRefreshOfTheList)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    Open();
    W().jobFileSelection = 5;  // no widening questions in this test
    controls::ZRVDataGrid* grid = W().grids(0);
    // Two files not ready and two ready, all four chosen: the count (ready ones only) is 2,
    // so the several-files roads run.
    const int a = ReportRow([](const auto& r) { return Viewable(r) && r.Ready() != "F"; });
    const int b = ReportRow([](const auto& r) { return Viewable(r) && r.Ready() != "F"; }, 1);
    const int c = ReportRow([](const auto& r) { return Viewable(r) && r.Ready() == "F"; });
    const int d = ReportRow([](const auto& r) { return Viewable(r) && r.Ready() == "F"; }, 1);
    ASSERT_TRUE(a > 0 && b > 0 && c > 0 && d > 0);
    // Column 3 is the chosen mark, and column 4, set below, the ready mark that the commands read
    // from the grid.
    for (int r : {a, b, c, d})
        grid->SetCellText(r, 3, "Y");
    for (int r : {a, b})
        grid->SetCellText(r, 4, "N");
    hostfiles::MakePrintFileReady();
    ASSERT_TRUE(WaitFor("05/04/01", 2)) << Dump();
    const auto readies = Of("05/04/01");
    ASSERT_EQ(readies.size(), 2u);
    // Bottom-up: the lower row first; only the two that were not ready.
    EXPECT_EQ(Field_(readies[0], "Message").left(8), "P0" + Record(std::max(a, b)).FileNum());
    EXPECT_EQ(Field_(readies[1], "Message").left(8), "P0" + Record(std::min(a, b)).FileNum());
    EXPECT_TRUE(h_->history.contains("Make spool file Ready:P0" +
                                     QString::fromLatin1(Record(a).FileNum() + "." + Record(a).Group())));
    // Looks in the full list, not the shown one: the new state has to be in both, or it would be
    // lost the next time the shown list is built.
    for (const auto& number : {Record(a).FileNum(), Record(b).FileNum()}) {
        for (const auto& r : HostLink().gPrintFiles) {
            if (r.FileNum() == number) {
                EXPECT_EQ(r.Ready(), "F");
            }
        }
    }

    // Delete the four (all ready now, the host has answered the make ready): bottom-up, no
    // question, one reload.
    ASSERT_TRUE(sockettest::PumpUntil(
        [&] {
            // An empty queue is not enough, since a command leaves it before its answer is acted
            // on; both files must also have stopped waiting for their ready state.
            return hostlink::gSocketPVRT->PendingFileCommands() == 0 && !hostlink::Listed().ReadyAwaited(Record(a).FileNum()) &&
                   !hostlink::Listed().ReadyAwaited(Record(b).FileNum());
        },
        20000));
    // The expected order, highest row first. Deleting from the bottom keeps the numbers of the
    // rows still to be done; going down, removing row 2 would turn row 3 into row 2.
    std::vector<int> rows{a, b, c, d};
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    // Taken before the delete, after which these rows no longer hold the same records.
    std::vector<QByteArray> numbers;
    for (int r : rows)
        numbers.push_back(Record(r).FileNum());
    h_->boxes.clear();
    hostfiles::DeletePrintFile();
    ASSERT_TRUE(WaitFor("05/03/01", 4)) << Dump();
    const auto deletes = Of("05/03/01");
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(Field_(deletes[i], "Message").left(8), "P0" + numbers[i]) << i;
    EXPECT_TRUE(h_->boxes.isEmpty()) << h_->boxes.join("\n").toStdString();
    // One reload for the four deletes, asked for with the flag true.
    EXPECT_EQ(refreshes_, std::vector<bool>{true});
    for (const auto& r : HostLink().gPrintFiles)
        for (const QByteArray& n : numbers)
            EXPECT_NE(r.FileNum(), n);
}

// Three rows are chosen and one of them is not ready, so two routes are expected, in the order the
// rows stand on the screen.
TEST_P(CommandsHostdTest, SeveralRoutesGoTopDownAndAListingRouteIsNeitherDeletedNorMarked)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    Open();
    W().jobFileSelection = 5;
    controls::ZRVDataGrid* grid = W().grids(0);
    const int a = ReportRow([](const auto& r) { return Viewable(r) && r.Ready() == "F"; });
    const int b = ReportRow([](const auto& r) { return Viewable(r) && r.Ready() == "F"; }, 1);
    const int notReady = ReportRow([](const auto& r) { return Viewable(r) && r.Ready() != "F"; });
    ASSERT_TRUE(a > 0 && b > 0 && notReady > 0);
    for (int r : {a, b, notReady})
        grid->SetCellText(r, 3, "Y");
    // Cancelled: the multi-file dialog's designator is blank anyway; the routed flag decides.
    RouteDialog(false);
    hostfiles::RoutePrintFile();
    EXPECT_TRUE(Routes().isEmpty());
    // Routed with delete, but the user may not delete: each file is marked printed instead,
    // and the list is shown again once, after the last answer.
    W().deleteAllowed = false;
    // Built before the routes go, so that it counts one showing for the whole run; a showing after
    // each file's answer would give 2.
    ListShowings showings;
    RouteDialog(true, "Y");
    hostfiles::RoutePrintFile();
    ASSERT_TRUE(WaitFor("05/05/01", 2)) << Dump();
    ASSERT_TRUE(sockettest::PumpUntil([] { return hostlink::gSocketPVRT->PendingFileCommands() == 0; }, 20000));
    sockettest::PumpUntil([] { return false; }, 100);
    EXPECT_EQ(showings.Count(), 1);
    const QList<QJsonObject> routes = Routes();
    ASSERT_EQ(routes.size(), 2);  // the file that is not ready is skipped
    EXPECT_EQ(routes[0].value("designator").toString().left(8).toLatin1(), "P0" + Record(std::min(a, b)).FileNum());
    EXPECT_EQ(routes[1].value("designator").toString().left(8).toLatin1(), "P0" + Record(std::max(a, b)).FileNum());
    // Each file's own numbers in fields 12 to 14.
    const hostlink::typPrintFileEntry& first = Record(std::min(a, b));
    // Two numbers of four digits from offset 197, filled with zeros on the left: a begin of 3 and
    // an end of 12 read "00030012". They come from the file's own record, not from the dialog.
    EXPECT_EQ(routes[0].value("message").toString().toLatin1().mid(197, 8),
              QByteArray::number(first.BeginNumValue()).rightJustified(4, '0') +
                  QByteArray::number(first.EndNumValue()).rightJustified(4, '0'));
    EXPECT_TRUE(Of("05/03/01").empty());
    EXPECT_TRUE(h_->history.contains("Delete not allowed - marked printed: P0" + QString::fromLatin1(first.FileNum())));

    // The job-listing tab: the spool file id's designator, nothing after the route.
    W().tab = 1;
    W().grids(1)->SetCurrentCell(1, 1);
    RouteDialog(true, "Y");
    hostfiles::RoutePrintFile();
    ASSERT_TRUE(sockettest::PumpUntil([] { return hostlink::gSocketPVRT->PendingFileCommands() == 0; }, 20000));
    ASSERT_EQ(Routes().size(), 3);
    EXPECT_EQ(Routes().back().value("designator").toString().toLatin1(),
              HostLink().gShownSpoolFiles[1].SpoolFileId().trimmed() + ".OUT.HPSPOOL");
    // Offsets 193 to 204 are three four-digit numbers, the last before the user name at 205. A
    // listing has no such numbers, so they go as zeros.
    EXPECT_EQ(Routes().back().value("message").toString().toLatin1().mid(193, 12), "000000000000");
    // Still the two marks of the report files above: the listing's route added none.
    EXPECT_EQ(Of("05/05/01").size(), 2u);
    EXPECT_TRUE(Of("05/03/02").empty());
}

// The link carries one transfer at a time. The second retrieve opens its viewer straight away and
// then waits, so its text must find that viewer later and not the one being filled.
TEST_P(CommandsHostdTest, ASecondRetrieveWaitsItsTurnWithItsViewerOpenAndEmpty)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    Open();
    const int first = ReportRow(Viewable);
    const int second = ReportRow(Viewable, 1);
    ASSERT_TRUE(first > 0 && second > 0);
    W().grids(0)->SetCurrentCell(first, 1);
    hostfiles::RetrievePrintFile(0);
    W().grids(0)->SetCurrentCell(second, 1);
    hostfiles::RetrievePrintFile(0);
    FakeViewer* a = h_->Viewer(1);
    FakeViewer* b = h_->Viewer(2);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(b->shown);
    EXPECT_FALSE(b->hasText);
    // One in the queue: the first transfer holds the gate and the second stands behind it.
    EXPECT_EQ(hostlink::gSocketPVRT->Gate().Waiting(), 1u);
    ASSERT_TRUE(sockettest::PumpUntil([&] { return a->hasText && b->hasText; }, 30000)) << Dump();
    // Two different reports, so equal texts would mean that one transfer had filled both viewers.
    EXPECT_NE(a->text, b->text);
    EXPECT_EQ(Of("05/01/01").size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(HostKinds, CommandsHostdTest, ::testing::Values("MPE"));

}  // namespace
}  // namespace hostfilestest
