// Requests the host leaves unanswered: every wait on the host ends within the connection wait
// time (30 s in these tests) and is told, or ends as soon as a later answer shows the host
// will never answer; and a check sent only to mark the stream does nothing but mark it.

#include "LinkFixture.h"

#include "hostlink/CSocketPVRT.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "hostlink/HostRequest.h"
#include "platform/runtime/Clock.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>

namespace linktest {
namespace {

using hostlink::HostLink;

struct StatusBar : hostlink::MainWindowPort {
    QStringList messages;
    bool visible = false;
    void SetStatusMess(const QString& text, int, int) override { messages << text; }
    bool Visible() override { return visible; }
    void Show() override { visible = true; }
};

struct Console : hostlink::ConsolePort {
    QStringList panel;
    int enables = 0;
    void EnableExecute() override { ++enables; }
    void SetMessagePanel(const QString& text) override { panel << text; }
};

class UnansweredTest : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        auto main = std::make_unique<StatusBar>();
        main_ = main.get();
        hostlink::InstallMainWindow(std::move(main));
        auto console = std::make_unique<Console>();
        console_ = console.get();
        hostlink::InstallConsole(std::move(console));
    }
    // The connection wait time passes with the host silent.
    void Silence()
    {
        clock_.emplace();
        (*clock_)->SetAdvanceOnPump(false);
    }
    void PassTheWaitTime()
    {
        (*clock_)->Advance(31 * 1000);
        sockettest::PumpUntil([] { return false; }, 2 * hostlink::CSocketPVRT::kTransferWatchMs + 100);
    }
    void TearDown() override
    {
        clock_.reset();
        LinkTest::TearDown();
    }
    std::optional<rt::ScopedTestClock> clock_;
    StatusBar* main_ = nullptr;
    Console* console_ = nullptr;
};

// Each list and step of the start, left unanswered, and what comes of it: at the start (the
// main window never shown) the start's own road for a host that does not answer; in a reload
// the reload ends with the windows back and the user told what did not come; the job tab's
// choice of a user gives the windows back and says so.
TEST_F(UnansweredTest, EveryListTheHostLeavesUnansweredEndsWithinTheWaitAndIsTold)
{
    enum class Where { Start, Reload, JobTab };
    struct Case {
        QByteArray cmd, option;
        Where where;
        QStringList events;  // what must have happened
        QString told;        // the status bar's text ("" none)
    };
    const QString nothing = QStringLiteral("the host sent nothing for 30 seconds.");
    const Case cases[] = {
        {"01", "01", Where::Start, {"HostDidNotAnswer"}, ""},
        {"01", "02", Where::Start, {"HostDidNotAnswer"}, ""},
        {"11", "00", Where::Start, {"HostDidNotAnswer"}, ""},
        {"12", "00", Where::Start, {"HostDidNotAnswer"}, ""},
        {"13", "01", Where::Start, {"HostDidNotAnswer"}, ""},
        {"03", "00", Where::Start, {"HostDidNotAnswer"}, ""},
        {"06", "00", Where::Start, {"HostDidNotAnswer"}, ""},
        {"03", "00", Where::Reload, {"enable 1", "ReportListEnded"}, "ERROR retrieving the user list: " + nothing},
        {"06", "00", Where::Reload, {"enable 1", "ReportListEnded"}, "ERROR retrieving the job listings: " + nothing},
        {"04", "00", Where::Reload, {"enable 1", "ReportListEnded"}, "ERROR retrieving user files: " + nothing},
        {"06", "00", Where::JobTab, {"enable 1"}, "ERROR retrieving the job listings: " + nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cmd.constData()) + "/" + c.option.constData() +
                     (c.where == Where::Start ? " at the start" : c.where == Where::Reload ? " in a reload" : " on the job tab"));
        Events().lines.clear();
        main_->messages.clear();
        main_->visible = c.where != Where::Start;
        browser_->reloading = c.where == Where::Reload;
        Silence();
        Ask(c.cmd, c.option);
        PassTheWaitTime();
        for (const QString& e : c.events)
            EXPECT_TRUE(Events().Has(e)) << e.toStdString() << " in " << Events().lines.join(" | ").toStdString();
        if (c.where != Where::Start) {
            EXPECT_FALSE(Events().Has("HostDidNotAnswer"));
        }
        EXPECT_EQ(main_->messages.contains(c.told), !c.told.isEmpty()) << main_->messages.join(" | ").toStdString();
        // Its late answer, should it come, is let go.
        Events().lines.clear();
        Reply(Header(c.cmd, c.option, "01"));
        Reply(Header(c.cmd, c.option, "03"));
        EXPECT_FALSE(Events().Has("SetUser")) << Events().lines.join(" | ").toStdString();
        EXPECT_FALSE(Events().Has("ReportListEnded"));
        // Nothing of it is still awaited (a failed list asks for a new-files check).
        for (const hostlink::Ask& a : link_->Ledger().Book())
            EXPECT_EQ(a.kind, "07");
        clock_.reset();
    }
}

// A later answer shows at once that the host will never answer an earlier request: the
// reload's user list the host dropped ends the reload as soon as a check asked after it is
// answered, without waiting out the connection wait time.
TEST_F(UnansweredTest, ALaterAnswerEndsTheWaitOfAnEarlierRequestAtOnce)
{
    main_->visible = true;
    browser_->reloading = true;
    Ask("03", "00");
    Ask("07", "01");
    Reply(Header("07", "01", "03"), "20260115103000000001");
    EXPECT_TRUE(Events().Has("ReportListEnded"));
    EXPECT_TRUE(main_->messages.contains("ERROR retrieving the user list: the host did not answer."))
        << main_->messages.join(" | ").toStdString();
}

// The user's check waits for the first answer to a check that comes after it was asked, also
// when the host dropped an older check of the timer's; a check sent to mark the stream
// refreshes nothing, moves no baseline and ends no wait.
TEST_F(UnansweredTest, TheUsersCheckTakesTheFirstAnswerAndAMarkOnlyMarks)
{
    HostLink().gbooNewFilesBaseline = false;
    HostLink().gstrNewestFileMark = "20260115100000000001";
    // A mark: a greater newest-file mark refreshes nothing.
    hostlink::Purpose mark;
    mark.mark = true;
    Await("07", "01");
    const uint64_t userCheck = HostLink().glngAwaitedRequest;
    link_->SendNewFilesCheck(mark);
    HostLink().glngAwaitedRequest = userCheck;
    // Two answers: the user's check's, then the mark's.
    Reply(Header("07", "01", "03"), "20260115100000000001");
    EXPECT_TRUE(HostLink().gbooServerReplied);
    HostLink().gbooServerReplied = false;
    Reply(Header("07", "01", "03"), "20260115110000000009");
    EXPECT_FALSE(Events().Has("RefreshFiles 0")) << "a mark refreshes nothing";
    EXPECT_EQ(HostLink().gstrNewestFileMark, "20260115100000000001") << "nor moves the mark";
    EXPECT_FALSE(HostLink().gbooServerReplied);

    // The timer's check the host drops, then the user's: the one answer that comes ends the
    // user's wait and takes the baseline.
    Ask("07", "01");
    HostLink().gbooNewFilesBaseline = true;
    Await("07", "01");
    Reply(Header("07", "01", "03"), "20260115120000000010");
    EXPECT_TRUE(HostLink().gbooServerReplied);
    EXPECT_EQ(HostLink().gstrNewestFileMark, "20260115120000000010");
    EXPECT_FALSE(HostLink().gbooNewFilesBaseline);
    EXPECT_FALSE(Events().Has("RefreshFiles 0"));

    // A mark the host drops, then the user's check: the one answer is taken for the mark, and
    // serves the user's check all the same (new-files answers are all alike).
    link_->SendNewFilesCheck(mark);
    HostLink().gbooNewFilesBaseline = true;
    Await("07", "01");
    HostLink().gbooServerReplied = false;
    Reply(Header("07", "01", "03"), "20260115130000000011");
    EXPECT_TRUE(HostLink().gbooServerReplied) << "the user's check ends with the first answer after it";
    EXPECT_EQ(HostLink().gstrNewestFileMark, "20260115130000000011");
    EXPECT_FALSE(Events().Has("RefreshFiles 0"));
}

// While the print dialog is open a new-files answer reloads nothing, in time or after its
// wait ended: the file the user chose is the one that prints. The first check after the
// dialog finds the new files and reloads the lists.
TEST_F(UnansweredTest, ANewFilesAnswerReloadsNothingUnderThePrintDialog)
{
    for (bool late : {false, true}) {
        SCOPED_TRACE(late ? "answered after its wait" : "answered in time");
        Events().lines.clear();
        HostLink().gbooNewFilesBaseline = false;
        HostLink().gstrNewestFileMark = "20260115100000000001";
        if (late)
            Silence();
        Ask("07", "01");
        HostLink().gbooPrintDialogOpen = true;
        if (late)
            PassTheWaitTime();
        Reply(Header("07", "01", "03"), "20260115110000000009");
        EXPECT_FALSE(Events().Has("RefreshFiles 0")) << Events().lines.join(" | ").toStdString();
        EXPECT_EQ(HostLink().gstrNewestFileMark, "20260115100000000001");
        HostLink().gbooPrintDialogOpen = false;
        clock_.reset();
        Ask("07", "01");
        Reply(Header("07", "01", "03"), "20260115110000000009");
        EXPECT_TRUE(Events().Has("RefreshFiles 0"));
        EXPECT_EQ(HostLink().gstrNewestFileMark, "20260115110000000009");
    }
}

// A server command the host never answers: its wait ends, Execute comes back and the user is
// told. Its output, should it come late, is its own: shown, and the user told once it came
// late; a late failure adds nothing to the failure told.
TEST_F(UnansweredTest, AConsoleCommandTheHostNeverAnswersFailsAndGivesExecuteBack)
{
    const QString late = QStringLiteral("The command's output came after all: the host answered late.");
    Silence();
    Ask("10", "01", "SHOWTIME");
    PassTheWaitTime();
    EXPECT_EQ(console_->panel, QStringList{"Command failed"});
    EXPECT_EQ(console_->enables, 1);
    EXPECT_TRUE(main_->messages.contains("The command was not answered: the host sent nothing for 30 seconds."))
        << main_->messages.join(" | ").toStdString();
    Reply(Header("10", "01", "01"));
    Reply(Header("10", "01", "03"));
    EXPECT_EQ(console_->panel, (QStringList{"Command failed", "Processing command.", "Command complete."}));
    EXPECT_EQ(console_->enables, 2);
    EXPECT_EQ(main_->messages.count(late), 1) << main_->messages.join(" | ").toStdString();

    console_->panel.clear();
    Silence();
    Ask("10", "01", "SHOWTIME");
    PassTheWaitTime();
    Reply(Header("10", "01", "04"));
    EXPECT_EQ(console_->panel, QStringList{"Command failed"});
    EXPECT_EQ(main_->messages.count(late), 1);
}

// A wait on gbooServerReplied ends when its request is known unanswered, and its purpose hears
// why, once.
TEST_F(UnansweredTest, AWaitEndsWhenItsRequestIsKnownUnanswered)
{
    QList<hostlink::Unanswered> heard;
    hostlink::Purpose purpose;
    purpose.unanswered = [&](hostlink::Unanswered why, int64_t) { heard << why; };
    HostLink().gbooServerReplied = false;
    link_->Await(hostlink::HostRequest::Standard("05", "07", "01").Message("OWNER"), purpose);
    Ask("07", "01");
    EXPECT_TRUE(heard.isEmpty());
    Reply(Header("07", "01", "03"), "20260115103000000001");
    EXPECT_TRUE(HostLink().gbooServerReplied);
    EXPECT_EQ(heard, QList<hostlink::Unanswered>{hostlink::Unanswered::Passed});
    // Its late answer is let go: nothing more is heard of it.
    Reply(Header("05", "07", "03"));
    EXPECT_EQ(heard.size(), 1);
}

}  // namespace
}  // namespace linktest
