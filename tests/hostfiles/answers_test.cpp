// The host's answers to the file commands, in request order: a refusal names its file, a
// success keeps its own words.

#include "HostFilesTestSupport.h"
#include "LinkFixture.h"

#include "hostlink/HostRequest.h"
#include "platform/runtime/Clock.h"

#include <QByteArray>
#include <QStringList>
#include <optional>
#include <vector>

namespace linktest {
namespace {

class FileAnswers : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        hostlink::InstallHistory(std::make_unique<hostfilestest::History>(&history_));
    }
    void Send(const QByteArray& cmd, const QByteArray& option, const QByteArray& designator)
    {
        link_->SendFileCommand(hostlink::HostRequest::Standard(cmd, option, "01").Message(designator), designator,
                               [this, designator](const QByteArray& status, bool accepted, bool late) {
                                   answers_ << QString::fromLatin1(designator + " " + status) +
                                                   (accepted ? " accepted" : " refused") +
                                                   (late ? QStringLiteral(" late") : QString());
                               });
    }
    QStringList history_;
    QStringList answers_;
};

TEST_F(FileAnswers, RefusalsNameTheirFileAndEachAnswerReachesItsHandlerAfterTheReply)
{
    Send("08", "01", "P0000001.PUB");
    Send("05", "05", "P0000002");
    Send("08", "01", "P0000003.PUB");
    Send("05", "04", "P0000004.PUB");
    Send("05", "03", "P0000005.PUB");
    Send("05", "03", "P0000006.PUB");
    Send("05", "03", "P0000007.PUB");
    EXPECT_EQ(link_->PendingFileCommands(), 7u);
    // In the order the host answers them: the second route went only once the first was
    // answered, after the others.
    struct Case {
        QByteArray cmd, option, status;
        QString line;
    } cases[] = {
        {"08", "01", "03", "Route accepted"},
        {"05", "05", "04", "Mark printed refused (host status 04): P0000002"},
        {"05", "04", "04", "Make ready refused (host status 04): P0000004.PUB"},
        {"05", "03", "05", "DB Entry Delete - No File Found"},
        {"05", "03", "07", "Delete failed (host status 07): P0000006.PUB"},
        {"05", "03", "01", "File Deleted"},
        {"08", "01", "04", "Route refused (host status 04): P0000003.PUB"},
    };
    for (const Case& c : cases)
        Reply(Header(c.cmd, c.option, c.status));
    ASSERT_TRUE(sockettest::PumpUntil([&] { return answers_.size() == 7; }, 5000));
    QStringList lines;
    for (const Case& c : cases)
        lines << c.line;
    EXPECT_EQ(history_, lines);
    EXPECT_EQ(answers_,
              (QStringList{"P0000001.PUB 03 accepted", "P0000002 04 refused", "P0000004.PUB 04 refused",
                           "P0000005.PUB 05 accepted", "P0000006.PUB 07 refused", "P0000007.PUB 01 accepted",
                           "P0000003.PUB 04 refused"}));
    EXPECT_EQ(link_->PendingFileCommands(), 0u);
    // An answer no request waits for answers nothing: it is let go, told to nobody.
    Reply(Header("05", "04", "03"));
    Reply(Header("08", "01", "04"));
    EXPECT_EQ(history_.size(), 7);
    ASSERT_FALSE(status_.empty());
    EXPECT_TRUE(status_.back().contains("let go")) << status_.back().toStdString();
}

// The host leaves one command unanswered, then answers the next command of the same kind. Its
// answer is the next one's own (a check sent between the two marks where the first one's
// answers end), and the first counts as refused: told once, its handler hears "refused" and
// nothing follows from it. The same when nothing comes for the connection wait time; should
// its answer then come late, it is its own: an acceptance is told once and its handler hears
// it, a refusal adds nothing.
TEST_F(FileAnswers, ACommandTheHostLeavesUnansweredCountsAsRefusedAndTheNextAnswerIsTheNextOnes)
{
    struct Case {
        QByteArray cmd, option, accepted, refused;
        QString name;
    };
    const Case cases[] = {
        {"08", "01", "03", "04", "Route"},       {"05", "03", "01", "07", "Delete"},
        {"05", "04", "03", "04", "Make ready"},  {"05", "05", "01", "04", "Mark printed"},
        {"05", "06", "03", "04", "Report Title Update"},
    };
    for (const Case& c : cases) {
        for (bool silence : {false, true}) {
            SCOPED_TRACE(c.name.toStdString() + (silence ? ", nothing comes" : ", a later answer comes"));
            history_.clear();
            answers_.clear();
            const size_t before = Requests().size();
            std::optional<rt::ScopedTestClock> clock;
            if (silence) {
                clock.emplace();
                (*clock)->SetAdvanceOnPump(false);
            }
            Send(c.cmd, c.option, "P0000001.PUB");
            if (silence) {
                // The connection wait time (30 s here) passes without a word from the host.
                (*clock)->Advance(31 * 1000);
                ASSERT_TRUE(sockettest::PumpUntil([&] { return answers_.size() == 1; }, 5000));
                clock.reset();
                EXPECT_EQ(answers_, QStringList{"P0000001.PUB  refused"});
                EXPECT_EQ(history_, QStringList{c.name + " not answered by the host: P0000001.PUB"});
                // Its late answer is its own: an acceptance stands, told once.
                Reply(Header(c.cmd, c.option, c.accepted));
                ASSERT_TRUE(sockettest::PumpUntil([&] { return answers_.size() == 2; }, 5000));
                EXPECT_EQ(answers_.back(), "P0000001.PUB " + QString::fromLatin1(c.accepted) + " accepted late");
                EXPECT_EQ(history_, (QStringList{c.name + " not answered by the host: P0000001.PUB",
                                                 c.name + " done, the host answered late: P0000001.PUB"}));
                EXPECT_EQ(link_->PendingFileCommands(), 0u);
                // A late refusal adds nothing: no word, no second take-back.
                clock.emplace();
                (*clock)->SetAdvanceOnPump(false);
                Send(c.cmd, c.option, "P0000003.PUB");
                (*clock)->Advance(31 * 1000);
                ASSERT_TRUE(sockettest::PumpUntil([&] { return answers_.size() == 3; }, 5000));
                clock.reset();
                Reply(Header(c.cmd, c.option, c.refused));
                sockettest::PumpUntil([] { return false; }, 100);
                EXPECT_EQ(answers_.size(), 3);
                EXPECT_EQ(history_.size(), 3) << history_.join(" | ").toStdString();
                EXPECT_EQ(link_->PendingFileCommands(), 0u);
                continue;
            }
            Send(c.cmd, c.option, "P0000002.PUB");
            // A check goes between the two (a route or a make ready waits for its answer
            // before it goes itself).
            ASSERT_TRUE(sockettest::PumpUntil([&] { return Requests().size() >= before + 2; }, 5000));
            EXPECT_EQ(FieldOf(Requests()[before + 1], "cmd"), "07");
            Reply(Header("07", "01", "03"), "20260115103000000001");
            ASSERT_TRUE(sockettest::PumpUntil([&] { return Requests().size() == before + 3; }, 5000));
            EXPECT_EQ(FieldOf(Requests()[before + 2], "Message"), "P0000002.PUB");
            Reply(Header(c.cmd, c.option, c.accepted));
            ASSERT_TRUE(sockettest::PumpUntil([&] { return answers_.size() == 2; }, 5000));
            EXPECT_EQ(answers_, (QStringList{"P0000001.PUB  refused", "P0000002.PUB " + QString::fromLatin1(c.accepted) +
                                                                           " accepted"}));
            ASSERT_FALSE(history_.isEmpty());
            EXPECT_EQ(history_.front(), c.name + " not answered by the host: P0000001.PUB");
            EXPECT_EQ(link_->PendingFileCommands(), 0u);
        }
    }
}

// Without a check between them (commands of other kinds), a later answer still shows the
// earlier command unanswered: the host answers in the order asked.
TEST_F(FileAnswers, ALaterAnswerOfAnotherKindShowsTheEarlierCommandUnanswered)
{
    Send("05", "04", "P0000001.PUB");
    Send("08", "01", "P0000002.PUB");
    Reply(Header("08", "01", "03"));
    ASSERT_TRUE(sockettest::PumpUntil([&] { return answers_.size() == 2; }, 5000));
    EXPECT_EQ(answers_, (QStringList{"P0000002.PUB 03 accepted", "P0000001.PUB  refused"}));
    EXPECT_EQ(history_, (QStringList{"Route accepted", "Make ready not answered by the host: P0000001.PUB"}));
}

// Two marks printed, a check between them. The host's answers come in order, in time or
// after the wait ended (then each is its own late answer), or the host drops the first and
// the check and answers once: that answer may be either file's. Then neither file is told
// wrongly (no handler hears it, the second's silence is not told as such) and the lists are
// loaded again from the host.
TEST_F(FileAnswers, OneAnswerTheStreamCannotTellApartIsNeitherFilesAndTheListsShowTheHost)
{
    const QString apart = QStringLiteral(
        "Mark printed: one answer came for P0000001 and P0000002 and could not be told apart; the lists are loaded "
        "again from the host.");
    struct Case {
        const char* name;
        bool late;                   // the wait ends before any answer comes
        QList<QByteArray> replies;   // the host's answers, in order ("07" the check's)
        int waitsAfter;              // the wait passes again after them, so many times
        QStringList answers, history;
    };
    const Case cases[] = {
        {"in time, all answered", false, {"05", "07", "05"}, 0,
         {"P0000001 01 accepted", "P0000002 01 accepted"}, {}},
        // The check and the second may still answer late when their waits end: one more
        // wait of silence first.
        {"in time, the first and the check dropped", false, {"05"}, 2, {}, {apart}},
        {"late, all answered", true, {"05", "07", "05"}, 0,
         {"P0000001  refused", "P0000002  refused", "P0000001 01 accepted late", "P0000002 01 accepted late"},
         {"Mark printed not answered by the host: P0000001", "Mark printed not answered by the host: P0000002",
          "Mark printed done, the host answered late: P0000001", "Mark printed done, the host answered late: P0000002"}},
        {"late, the first and the check dropped", true, {"05"}, 1,
         {"P0000001  refused", "P0000002  refused"},
         {"Mark printed not answered by the host: P0000001", "Mark printed not answered by the host: P0000002", apart}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        history_.clear();
        answers_.clear();
        Events().lines.clear();
        hostlink::HostLink().gbooListsStale = false;
        hostlink::HostLink().gbooNewFilesBaseline = false;
        hostlink::HostLink().gstrNewestFileMark = "20260115100000000001";
        rt::ScopedTestClock clock;
        clock->SetAdvanceOnPump(false);
        const size_t before = Requests().size();
        Send("05", "05", "P0000001");
        Send("05", "05", "P0000002");
        ASSERT_TRUE(sockettest::PumpUntil([&] { return Requests().size() >= before + 3; }, 5000));
        {
            QStringList sent;
            for (size_t i = before; i < Requests().size(); ++i)
                sent << QString::fromLatin1(FieldOf(Requests()[i], "cmd") + "/" + FieldOf(Requests()[i], "OptionIn"));
            ASSERT_EQ(sent, (QStringList{"05/05", "07/01", "05/05"}));
        }
        auto passTheWait = [&] {
            clock->Advance(31 * 1000);
            sockettest::PumpUntil([] { return false; }, 2 * hostlink::CSocketPVRT::kTransferWatchMs + 100);
        };
        if (c.late)
            passTheWait();
        for (const QByteArray& r : c.replies) {
            if (r == "07")
                Reply(Header("07", "01", "03"), "20260115100000000001");
            else
                Reply(Header("05", "05", "01"));
        }
        for (int i = 0; i < c.waitsAfter; ++i)
            passTheWait();
        sockettest::PumpUntil([] { return false; }, 100);
        EXPECT_EQ(answers_, c.answers);
        EXPECT_EQ(history_, c.history);
        const bool either = c.history.contains(apart);
        // The lists show the host's own state: the check asked for it reloads them.
        EXPECT_EQ(hostlink::HostLink().gbooListsStale, either);
        if (either) {
            ASSERT_EQ(FieldOf(Requests().back(), "cmd"), "07");
            Reply(Header("07", "01", "03"), "20260115100000000001");
            EXPECT_TRUE(Events().Has("RefreshFiles 0")) << Events().lines.join(" | ").toStdString();
            EXPECT_FALSE(hostlink::HostLink().gbooListsStale);
        }
        // Nothing more comes of them, however long the host stays silent.
        const QStringList told = history_;
        passTheWait();
        passTheWait();
        EXPECT_EQ(history_, told);
        // The next case begins with nothing owed: answered checks show the rest unanswered.
        const size_t asked = Requests().size();
        Ask("07", "01");
        ASSERT_TRUE(sockettest::PumpUntil([&] { return Requests().size() > asked; }, 5000));
        for (int i = 0; i < 8 && !link_->Ledger().Empty(); ++i)
            Reply(Header("07", "01", "03"), "20260115100000000001");
        ASSERT_TRUE(link_->Ledger().Empty());
        EXPECT_EQ(history_, told);
    }
}

// Two titles, a check between them; the host drops the first and the check and carries out
// the second, whose answer comes. A check sent after that is answered: new-files answers are
// all alike, so that answer may be the dropped check's or its own, and it decides nothing.
// Neither title is told wrongly (the second's silence is not told as such) and the lists are
// loaded again from the host once the host has said nothing more for the wait.
TEST_F(FileAnswers, ANewFilesAnswerThatMayAnswerAnyCheckOwedDecidesNothing)
{
    rt::ScopedTestClock clock;
    clock->SetAdvanceOnPump(false);
    hostlink::HostLink().gbooNewFilesBaseline = false;
    hostlink::HostLink().gstrNewestFileMark = "20260115100000000001";
    const size_t before = Requests().size();
    Send("05", "06", "000001");
    Send("05", "06", "000002");
    ASSERT_TRUE(sockettest::PumpUntil([&] { return Requests().size() >= before + 3; }, 5000));
    Reply(Header("05", "06", "03"));
    link_->SendNewFilesCheck();
    ASSERT_TRUE(sockettest::PumpUntil([&] { return Requests().size() >= before + 4; }, 5000));
    Reply(Header("07", "01", "03"), "20260115100000000001");
    sockettest::PumpUntil([] { return false; }, 100);
    EXPECT_TRUE(answers_.isEmpty()) << answers_.join(" | ").toStdString();
    for (int i = 0; i < 2; ++i) {
        clock->Advance(31 * 1000);
        sockettest::PumpUntil([] { return false; }, 2 * hostlink::CSocketPVRT::kTransferWatchMs + 100);
    }
    EXPECT_TRUE(answers_.isEmpty()) << answers_.join(" | ").toStdString();
    EXPECT_EQ(history_, (QStringList{"Report Title Update: one answer came for 000001 and 000002 and could not be told apart; "
                                     "the lists are loaded again from the host."}));
    EXPECT_TRUE(hostlink::HostLink().gbooListsStale);
}

// A route run on a slow host that answers every route within the wait: each route goes once
// the one before it is answered, and none is given up however long the whole run takes (its
// wait counts from the sending of the one before it, not from the user's click).
TEST_F(FileAnswers, ASlowHostThatAnswersEachRouteInTimeGetsTheWholeRun)
{
    rt::ScopedTestClock clock;
    clock->SetAdvanceOnPump(false);
    const size_t before = Requests().size();
    auto routes = [&] {
        int n = 0;
        for (size_t i = before; i < Requests().size(); ++i)
            n += FieldOf(Requests()[i], "cmd") == "08";
        return n;
    };
    for (int i = 1; i <= 10; ++i)
        Send("08", "01", "P000000" + QByteArray::number(i % 10) + ".PUB");
    for (int i = 1; i <= 10; ++i) {
        ASSERT_TRUE(sockettest::PumpUntil([&] { return routes() == i; }, 5000)) << "route " << i << " never went";
        // Two thirds of the connection wait time (30 s here) for each answer: the run takes
        // more than three times as long as the wait in all.
        clock->Advance(20 * 1000);
        sockettest::PumpUntil([] { return false; }, hostlink::CSocketPVRT::kTransferWatchMs + 50);
        Reply(Header("08", "01", "03"));
        // The check asked after it, to tell its answers from the next one's.
        if (i < 10)
            Reply(Header("07", "01", "03"), "20260115100000000001");
    }
    ASSERT_TRUE(sockettest::PumpUntil([&] { return answers_.size() == 10; }, 5000)) << answers_.join(" | ").toStdString();
    for (const QString& a : answers_)
        EXPECT_TRUE(a.endsWith(" 03 accepted")) << a.toStdString();
    EXPECT_TRUE(history_.filter(QStringLiteral("not sent")).isEmpty()) << history_.join(" | ").toStdString();
}

}  // namespace
}  // namespace linktest
