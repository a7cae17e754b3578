// The commands without a host: what they refuse before anything is sent.

#include "BrowserTestSupport.h"
#include "HostFilesTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <vector>

namespace hostfilestest {
namespace {

using browsertest::Listing;
using browsertest::ListOf;
using browsertest::Report;

// No link is connected: a command that tried to send would write an "ERROR in" line.
bool Sent(const Harness& h)
{
    for (const QString& line : h.status)
        if (line.contains("ERROR in") && !line.contains("FetchColumnSetup"))
            return true;
    return !h.history.isEmpty();
}

TEST(Commands, NothingActsOnAnEmptyGridOrABlankKey)
{
    struct Case {
        const char* what;
        int tab;
        bool reports;  // a shown report file whose number cell is blanked
        std::function<void()> command;
    } cases[] = {
        {"retrieve, empty report list", 0, false, [] { hostfiles::RetrievePrintFile(0); }},
        {"retrieve, blank file number", 0, true, [] { hostfiles::RetrievePrintFile(0); }},
        {"retrieve, empty listing list", 1, false, [] { hostfiles::RetrievePrintFile(0); }},
        {"retrieve, the history tab", 3, true, [] { hostfiles::RetrievePrintFile(0); }},
        {"route, blank file number", 0, true, [] { hostfiles::RoutePrintFile(); }},
        {"route, empty listing list", 1, false, [] { hostfiles::RoutePrintFile(); }},
        {"delete, empty report list", 0, false, [] { hostfiles::DeletePrintFile(); }},
        {"delete, blank file number", 0, true, [] { hostfiles::DeletePrintFile(); }},
        {"delete, empty listing list", 1, false, [] { hostfiles::DeletePrintFile(); }},
        {"make ready, blank file number", 0, true, [] { hostfiles::MakePrintFileReady(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        hostlink::HostLink().gRoutablePrinters.push_back(nullptr);  // one printer
        hostfiles::State().seams.ShowRouteDialog = [] { return true; };
        if (c.reports) {
            hostlink::HostLink().gShownPrintFiles = ListOf({Report({.ready = "N"})});
            h.w->Fill(0).SetCellText(1, 7, "  ");
        } else {
            h.w->Fill(0);
            h.w->Fill(1);
        }
        h.w->tab = c.tab;
        hostlink::HostLink().gbooJobListingOfRow = false;
        c.command();
        EXPECT_FALSE(Sent(h)) << h.status.join("\n").toStdString() << h.history.join("\n").toStdString();
        EXPECT_EQ(hostfiles::GetFirstOpenSpot(), 1);
        EXPECT_FALSE(hostlink::HostLink().gbooJobListingOfRow);
    }
}

TEST(Commands, RefusalsBeforeADeleteAndTheJobListingOfAReport)
{
    Harness h;
    hostlink::HostLinkState& g = hostlink::HostLink();
    // A listing being created is refused with its message.
    g.gShownSpoolFiles = ListOf({Listing({.state = "create "})});
    h.w->tab = 1;
    h.w->Fill(1).SetCurrentCell(1, 1);
    hostfiles::DeletePrintFile();
    EXPECT_TRUE(h.boxes.contains("Delete Spool File|Can't delete files that are in 'Create' mode"));
    EXPECT_FALSE(Sent(h));
    // Without the delete right nothing is asked or sent.
    h.boxes.clear();
    h.w->deleteAllowed = false;
    hostfiles::DeletePrintFile();
    EXPECT_TRUE(h.boxes.isEmpty());
    EXPECT_FALSE(Sent(h));
    // A report that is not ready: Cancel at the question ends it.
    h.w->deleteAllowed = true;
    g.gShownPrintFiles = ListOf({Report({.ready = "E"})});
    h.w->tab = 0;
    h.w->Fill(0).SetCurrentCell(1, 1);
    h.answers = {shell::ResultCancel};
    hostfiles::DeletePrintFile();
    ASSERT_FALSE(h.boxes.isEmpty());
    EXPECT_TRUE(h.boxes.back().startsWith("Delete File|Do you want to delete an TOLQA print file that isn't ready?"));
    EXPECT_FALSE(Sent(h));

    // The job listing of a report's job: none among the shown listings (the filters may hide
    // it) is told, and no view stays open.
    h.boxes.clear();
    g.gShownSpoolFiles = ListOf({Listing({.job = "J00099"})});
    g.gbooJobListingOfRow = true;
    hostfiles::RetrievePrintFile(0);
    EXPECT_TRUE(h.boxes.contains("Retrieve $STDLIST for report job|No $STDLIST for this report found."));
    EXPECT_EQ(hostfiles::GetFirstOpenSpot(), 1);
    EXPECT_FALSE(g.gbooJobListingOfRow);

    // The job listing of the report's job: the last of the shown listings of that job wins.
    g.gShownSpoolFiles =
        ListOf({Listing({.spoolId = "#O11", .job = " J00001 "}), Listing({.spoolId = "#O12", .job = "J00002"}),
                Listing({.spoolId = "#O13", .job = "J00001"})});
    g.gShownPrintFiles = ListOf({Report({.job = "J00001"})});
    h.w->tab = 0;
    h.w->Fill(0).SetCurrentCell(1, 1);
    g.gbooJobListingOfRow = true;
    hostfiles::RetrievePrintFile(0);  // no link: the view closes before anything is sent
    ASSERT_FALSE(h.viewers.empty());
    ASSERT_TRUE(h.viewers.back());
    EXPECT_EQ(h.viewers.back()->tag, "1|#O13");
    EXPECT_EQ(hostfiles::GetFirstOpenSpot(), 1);

    // An error before the request goes (a spool file id that names no file): the view
    // closes, its slot is free and the flag is cleared.
    g.gShownSpoolFiles = ListOf({Listing({.spoolId = ".."})});
    h.w->tab = 1;
    h.w->Fill(1).SetCurrentCell(1, 1);
    g.gbooJobListingOfRow = true;
    h.status.clear();
    hostfiles::RetrievePrintFile(0);
    EXPECT_TRUE(h.status.filter("ERROR in RetrievePrintFile. ").size() == 1) << h.status.join("\n").toStdString();
    EXPECT_EQ(hostfiles::GetFirstOpenSpot(), 1);
    EXPECT_FALSE(g.gbooJobListingOfRow);
    EXPECT_TRUE(h.history.isEmpty());
}

// Before the delete picks its road, and in the reload after several files, an error goes to
// the general handler (its answer here: go on), and 790 is passed over without it.
TEST(Commands, DeleteErrorsOutsideTheOneFileRoadGoToTheGeneralHandler)
{
    struct Case {
        const char* what;
        int tab;
        int32_t error;
        int dialogs;
    };
    const Case cases[] = {
        {"local copies, 790", 2, 790, 0},
        {"local copies, another error", 2, 5, 1},
        {"several files, 790", 0, 790, 0},
        {"several files, another error", 0, 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        int dialogs = 0;
        errortrap::SetErrorDialogHandler([&] {
            ++dialogs;
            return int16_t(errortrap::ACTION_NEXT);
        });
        int refreshes = 0;
        hostfiles::State().seams.RefreshFiles = [&](bool) { ++refreshes; };
        hostlink::HostLinkState& g = hostlink::HostLink();
        g.gShownPrintFiles = ListOf({Report({.file = "000101"}), Report({.file = "000102", .job = "J00002"})});
        g.gPrintFiles = g.gShownPrintFiles;
        h.w->tab = c.tab;
        h.w->jobFileSelection = 5;
        controls::ZRVDataGrid& grid = h.w->Fill(0);
        grid.SetCellText(1, 3, "Y");
        grid.SetCellText(2, 3, "Y");
        h.w->updateError = c.error;
        EXPECT_EQ(testsupport::ErrorOf([] { hostfiles::DeletePrintFile(); }), 0);
        EXPECT_EQ(dialogs, c.dialogs);
        EXPECT_TRUE(h.status.filter("ERROR in DeletePrintFile").isEmpty()) << h.status.join("\n").toStdString();
        EXPECT_EQ(h.w->updates, std::vector<int>{0});
        EXPECT_EQ(refreshes, c.tab == 0 ? 1 : 0);
        errortrap::SetErrorDialogHandler({});
    }
}

// A question, a dialog or a box lets events run, and the close may begin while it stands (the
// close answers a box with its escape answer; a dialog may still be answered in its last
// moments). The command ends there: nothing more goes to the host and no other box shows.
TEST(Commands, ACloseBegunWhileAQuestionStandsEndsTheCommandThere)
{
    const auto closeBegins = [] { util::Util().gbooClosing = true; };
    // Three chosen report files: two ready, and the last row not ready, asked about first.
    const auto threeChosen = [](Harness& h) {
        hostlink::HostLinkState& g = hostlink::HostLink();
        g.gShownPrintFiles =
            ListOf({Report({.file = "000101"}), Report({.file = "000102"}), Report({.file = "000103", .ready = "N"})});
        g.gPrintFiles = g.gShownPrintFiles;
        controls::ZRVDataGrid& grid = h.w->Fill(0);
        for (int row = 1; row <= 3; ++row) {
            grid.SetCellText(row, 3, "Y");
            grid.SetCellText(row, 4, row == 3 ? "N" : "Y");
            grid.SetCellText(row, 17, "Exists");
        }
        h.w->jobFileSelection = 5;
    };
    struct Case {
        const char* what;
        const char* closesAt;  // the box the close meets; null: the command's dialog begins it
        std::function<void(Harness&)> setUp;
        std::function<void()> command;
    } cases[] = {
        {"retrieve, at the local-copy question", "Use local copy of file?",
         [](Harness& h) {
             hostlink::HostLink().gShownPrintFiles = ListOf({Report({.file = "000101"})});
             h.w->Fill(0);
             h.w->useLocalCopy = 1;
             QFile copy(hostlink::HostLink().gPrintFileFolder + hostfiles::Get_File_Name("1|P0000101") + ".txt");
             ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
             copy.write("a local copy\r\n");
         },
         [] { hostfiles::RetrievePrintFile(0); }},
        {"several deletes, at the not-ready question", "isn't ready", threeChosen,
         [] { hostfiles::DeletePrintFile(); }},
        {"several routes, at the job-files question", nullptr,
         [&](Harness& h) {
             threeChosen(h);
             h.w->grids(0)->SetCellText(2, 3, "N");  // the job's other file, not chosen yet
             h.w->jobFileSelection = 2;
             hostfiles::State().seams.AskJobFiles = [&](const QString&) {
                 closeBegins();
                 return hostfiles::JobFilesAnswer{false, 0};
             };
             hostfiles::State().seams.ShowRouteDialog = [] { return true; };
         },
         [] { hostfiles::RoutePrintFile(); }},
        {"one route, in the route dialog", nullptr,
         [&](Harness& h) {
             hostlink::HostLink().gShownPrintFiles = ListOf({Report({.file = "000101"})});
             h.w->Fill(0);
             hostfiles::State().seams.ShowRouteDialog = [&] {
                 closeBegins();
                 return true;
             };
         },
         [] { hostfiles::RoutePrintFile(); }},
        {"the delete after a route, at the not-ready question", "isn't ready",
         [](Harness& h) {
             hostlink::HostLink().gShownPrintFiles = ListOf({Report({.file = "000101", .ready = "N"})});
             hostlink::HostLink().gPrintFiles = hostlink::HostLink().gShownPrintFiles;
             h.w->Fill(0);
         },
         [] {
             hostfiles::typRouteRec routed;
             routed.SetDesignator("P0000101.GRP");
             routed.SetDeleteFlag("Y");
             hostfiles::DeleteFileAfterRoute(routed);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        hostlink::HostLink().gPrintFileFolder = folder.path() + "/";
        hostlink::HostLink().gRoutablePrinters.push_back(nullptr);  // one printer
        c.setUp(h);
        shell::SetMsgBoxHandler([&](const shell::MsgBoxCall& call) {
            h.boxes << call.title + "|" + call.prompt;
            if (c.closesAt && call.prompt.contains(QLatin1String(c.closesAt)))
                util::Util().gbooClosing = true;
            return shell::EscapeAnswer(call);
        });
        c.command();
        EXPECT_TRUE(util::Util().gbooClosing) << "the close began";
        EXPECT_FALSE(Sent(h)) << h.status.join("\n").toStdString() << h.history.join("\n").toStdString();
        EXPECT_EQ(h.boxes.size(), c.closesAt ? 1 : 0) << h.boxes.join("\n").toStdString();
        EXPECT_EQ(hostfiles::GetFirstOpenSpot(), 1);
    }
}

TEST(Commands, ARoutedFileListedNowhereIsNeitherDeletedNorMarkedAndTheUserIsTold)
{
    Harness h;
    hostfiles::typRouteRec routed;
    routed.SetDesignator("P0004711.PUB");
    routed.SetDeleteFlag("Y");
    hostfiles::DeleteFileAfterRoute(routed);
    EXPECT_EQ(h.history,
              QStringList{"File P0004711 was routed but is no longer listed: not deleted or marked printed."});
    EXPECT_EQ(h.w->messages, h.history);
    EXPECT_EQ(h.status.filter("ERROR in DeleteFileAfterRoute. ").size(), 1);

    // Marking printed acts only on the report-file tab: elsewhere nothing is sent.
    h.w->tab = 1;
    h.status.clear();
    h.history.clear();
    hostfiles::MarkFilePrinted("P0004711");
    EXPECT_FALSE(Sent(h));
}

}  // namespace
}  // namespace hostfilestest
