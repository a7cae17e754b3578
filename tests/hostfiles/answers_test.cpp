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
                               [this, designator](const QByteArray& status, bool accepted) {
                                   answers_ << QString::fromLatin1(designator + " " + status) +
                                                   (accepted ? " accepted" : " refused");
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
// nothing follows from it. The same when nothing comes for the connection wait time.
TEST_F(FileAnswers, ACommandTheHostLeavesUnansweredCountsAsRefusedAndTheNextAnswerIsTheNextOnes)
{
    struct Case {
        QByteArray cmd, option, accepted;
        QString name;
    };
    const Case cases[] = {
        {"08", "01", "03", "Route"},       {"05", "03", "01", "Delete"},
        {"05", "04", "03", "Make ready"},  {"05", "05", "01", "Mark printed"},
        {"05", "06", "03", "Report Title Update"},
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
                // Its late answer, should it come, is its own and acts for nothing.
                Reply(Header(c.cmd, c.option, c.accepted));
                EXPECT_EQ(answers_.size(), 1);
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

}  // namespace
}  // namespace linktest
