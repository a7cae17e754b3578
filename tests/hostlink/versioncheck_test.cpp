// The version check against the daemon's version as the ready reply left it.

#include "TestSupport.h"

#include "hostlink/HostLinkGlobals.h"
#include "hostlink/VersionCheck.h"
#include "platform/runtime/App.h"

namespace {

// Puts a server version into the shared HostLink state, calls ServerVersionMismatch, and checks
// its result along with the message boxes shown. Expected values derive from the program's own
// version, so they follow it when it changes.
class VersionCheckTest : public ::testing::Test {
protected:
    // The stored version outlives a test, so it is reset here to keep it from the next one.
    void TearDown() override { hostlink::ResetHostLinkForTesting(); }

    // The reply's number as the dispatcher stores it: no leading zeros.
    static QString Reply(int major, int minor) { return QString::number(major * 100 + minor); }
};

TEST_F(VersionCheckTest, ReadsTheVersionTheReadyReplyLeft)
{
    const rt::AppInfo& app = rt::App();
    // Only the major number decides: for program 3.5, "305" and "306" match while "405" does not.
    // An empty version counts as major 0.
    const std::pair<QString, bool> cases[] = {
        {Reply(app.Major, app.Minor), false},
        {Reply(app.Major, app.Minor + 1), false},
        {Reply(app.Major + 1, app.Minor), true},
        {QString(), app.Major != 0},
    };
    for (const auto& [server, mismatch] : cases) {
        hostlink::HostLink().gstrServerVersion = server;
        // Clears the previous case's boxes, so the count below covers this case alone.
        testsupport::MsgBoxes().Reset();
        if (mismatch)
            testsupport::MsgBoxes().Answer(shell::ResultOK);
        EXPECT_EQ(hostlink::ServerVersionMismatch(), mismatch) << server.toStdString();
        EXPECT_EQ(testsupport::MsgBoxes().Shown().size(), mismatch ? 1u : 0u) << server.toStdString();
    }
}

TEST_F(VersionCheckTest, MessageNamesBothVersions)
{
    const rt::AppInfo& app = rt::App();
    hostlink::HostLink().gstrServerVersion = Reply(app.Major + 1, 0);
    testsupport::MsgBoxes().Answer(shell::ResultOK);

    EXPECT_TRUE(hostlink::ServerVersionMismatch());
    ASSERT_EQ(testsupport::MsgBoxes().Shown().size(), 1u);
    // The server's number appears as stored, undivided: program 3.5 expects "3.5" against "400".
    EXPECT_EQ(testsupport::MsgBoxes().Shown()[0].prompt,
              QStringLiteral("Client vs Server version mismatch.  Client Version: %1.%2  Server: %3")
                  .arg(app.Major)
                  .arg(app.Minor)
                  .arg(Reply(app.Major + 1, 0)));
}

}  // namespace
