// The host's answers to the file commands, in request order: a refusal names its file, a
// success keeps its own words.

#include "HostFilesTestSupport.h"
#include "LinkFixture.h"

#include "hostlink/HostRequest.h"

#include <QByteArray>
#include <QStringList>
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
    struct Case {
        QByteArray cmd, option, status;
        QString line;
    } cases[] = {
        {"08", "01", "03", "Route accepted"},
        {"05", "05", "04", "Mark printed refused (host status 04): P0000002"},
        {"08", "01", "04", "Route refused (host status 04): P0000003.PUB"},
        {"05", "04", "04", "Make ready refused (host status 04): P0000004.PUB"},
        {"05", "03", "05", "DB Entry Delete - No File Found"},
        {"05", "03", "07", "Delete failed (host status 07): P0000006.PUB"},
        {"05", "03", "01", "File Deleted"},
    };
    for (const Case& c : cases)
        Reply(Header(c.cmd, c.option, c.status));
    ASSERT_TRUE(sockettest::PumpUntil([&] { return answers_.size() == 7; }, 5000));
    QStringList lines;
    for (const Case& c : cases)
        lines << c.line;
    EXPECT_EQ(history_, lines);
    EXPECT_EQ(answers_,
              (QStringList{"P0000001.PUB 03 accepted", "P0000002 04 refused", "P0000003.PUB 04 refused",
                           "P0000004.PUB 04 refused", "P0000005.PUB 05 accepted", "P0000006.PUB 07 refused",
                           "P0000007.PUB 01 accepted"}));
    EXPECT_EQ(link_->PendingFileCommands(), 0u);
    // An answer nobody waits for is told without a file; an accepted make ready says nothing.
    Reply(Header("05", "04", "03"));
    Reply(Header("08", "01", "04"));
    EXPECT_EQ(history_.back(), "Route refused (host status 04)");
    EXPECT_EQ(history_.size(), 8);
}

}  // namespace
}  // namespace linktest
