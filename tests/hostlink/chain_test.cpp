// The start-up chain against the host daemon stand-in: from MakeConnection through the
// handshake and every list to the sorted index that brings up the main window, for both
// host kinds; its failures; and new files arriving at a running host.

#include "ChainFixture.h"

#include "hostlink/CSocketPVRT.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Strings.h"
#include "platform/shell/MsgBox.h"
#include "session/SessionState.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace linktest {
namespace {

using hostlink::HostLink;
using hostlink::HostRequest;
using sockets::Field;

// Runs the whole chain without faults, then checks it from two sides: the global state the replies
// filled, and the requests the host logged.
TEST_P(ChainTest, FromConnectionToTheSortedIndexThatBringsUpTheMainWindow)
{
    // The skip leaves the body before Start, yet TearDown still runs, so it has to cope with a
    // host that was never started.
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    Start();
    hostlink::gSocketPVRT->MakeConnection();
    // On a timeout the journal is printed, which shows how far the chain came.
    ASSERT_TRUE(sockettest::PumpUntil([] { return HostLink().gbooMainShown; }, 60000)) << Events().lines.join("\n").toStdString();
    const hostlink::HostLinkState& g = HostLink();
    EXPECT_TRUE(g.gbooServerReady);
    EXPECT_FALSE(g.gstrServerInfo.isEmpty());
    // Records start at index 1, so only a size above 1 means that something was loaded.
    EXPECT_GT(g.gRoutablePrinters.size(), 1u);
    EXPECT_GT(g.gFormatFileNames.size(), 1u);
    ASSERT_GT(g.gPrintFiles.size(), 1u) << Dump();
    for (size_t i = 1; i < g.gPrintFiles.size(); ++i)
        EXPECT_EQ(rt::Trim(g.gPrintFiles[i].User()).toLower(), rt::Trim(own_).toLower()) << "only the own files";
    // Newest first.
    for (size_t i = 2; i < g.gPrintFiles.size(); ++i) {
        // Neighbours of one job are left out: the pair rule in ReferenceSorts.h puts a job's files
        // in rising order of day and file number, so a later file may rightly follow an earlier
        // one.
        if (g.gPrintFiles[i - 1].JobNum() != g.gPrintFiles[i].JobNum()) {
            // Date and time have fixed widths, so the joined texts compare in time order:
            // "2026011510:00:00" is above "2026011423:59:59".
            EXPECT_GE(g.gPrintFiles[i - 1].FileDate() + g.gPrintFiles[i - 1].FileTime(),
                      g.gPrintFiles[i].FileDate() + g.gPrintFiles[i].FileTime());
        }
    }
    EXPECT_TRUE(hostlink::MainWindow().Visible());

    // Compared as a whole, so an extra, missing or moved request fails. The positions also matter
    // below: requests[5] is the user list (03) and requests[6] the index (04).
    EXPECT_EQ(Codes(), (QStringList{"01/01/00", "01/02/00", "11/00/00", "12/00/00", "13/01/00", "03/00/00",
                                    "04/00/00"}));
    const auto requests = Requests();
    // The identification begins with the session id; the secrets went in the framing only.
    EXPECT_TRUE(Field_(requests[0], "Message").startsWith("SID0001"));
    EXPECT_EQ(Field_(requests[0], "Message").size(), 500);
    EXPECT_EQ(Field_(requests[5], "ParamA"), "32") << "only the own user's files by default";
    // right(8) gives a name of up to eight characters whole, and only the last eight of a longer
    // one.
    EXPECT_EQ(Field_(requests[5], "ParamG"), own_.right(8));
    // What the user-list request set does not leak into the index request.
    EXPECT_EQ(Field_(requests[6], "ParamA"), "");
    EXPECT_EQ(Field_(requests[6], "ParamG"), "");
    // Here the name is filled with blanks to eight characters, "JSMITH" to "JSMITH  ", and a
    // longer one is not cut, unlike ParamG above.
    EXPECT_EQ(Field_(requests[6], "Message"), own_.leftJustified(8, ' '));
    for (const QJsonObject& r : requests) {
        EXPECT_EQ(Field_(r, "Task_App"), "VOSK");
        EXPECT_EQ(Field_(r, "Encrypt"), "N");
    }
}

TEST_P(ChainTest, JobListingsLoadedAtStartComeBeforeTheIndexAndTheFirstCheck)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    Start();
    // Set before connecting, as it changes the chain itself: request 06 then comes between 03 and
    // 04.
    HostLink().gstrLoadFiles = "1";
    hostlink::gSocketPVRT->MakeConnection();
    ASSERT_TRUE(sockettest::PumpUntil([] { return HostLink().gbooMainShown; }, 60000));
    // The main window flag can turn true before the host has logged the check, so the ninth
    // request is waited for separately.
    ASSERT_TRUE(sockettest::PumpUntil([&] { return Codes().size() >= 9; }, 10000)) << Dump();
    // The first five codes are the handshake and the lists before the users, which the first test
    // already checks.
    EXPECT_EQ(Codes().mid(5), (QStringList{"03/00/00", "06/00/00", "04/00/00", "07/01/01"}));
    EXPECT_GT(HostLink().gSpoolFiles.size(), 1u);
    EXPECT_TRUE(HostLink().gbooJobListingsLoaded);
    // The first check only sets the baseline.
    ASSERT_TRUE(sockettest::PumpUntil([] { return !HostLink().gbooNewFilesBaseline; }, 10000));
    EXPECT_FALSE(HostLink().gstrNewestFileMark.isEmpty());
}

// Two rounds against a running host: a check after a report was added must reload once, and a
// second check with nothing new must not reload.
TEST_P(ChainTest, NewFilesOnTheHostReloadTheLists)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    Start();
    HostLink().gstrLoadFiles = "1";
    // The reload the browser's refresh starts: the user list again.
    struct Refreshing : ChainBrowser {
        int refreshes = 0;
        void RefreshFiles(bool extra) override
        {
            // The base is still called, so the journal keeps its RefreshFiles line.
            ChainBrowser::RefreshFiles(extra);
            ++refreshes;
            hostlink::MainWindow().SetEnabled(false);
            // Only the unused element 0 stays, so the records counted later all come from the
            // reload.
            HostLink().gPrintFiles.resize(1);
            hostlink::Feedback().EnableAllForms(false);
            hostlink::gSocketPVRT->Send(HostRequest::Standard("03", "00", "00")
                                            .Message(" ")
                                            .Set(Field::ParamG, hostlink::OwnServerUser())
                                            .Set(Field::ParamA, "32"));
        }
    };
    auto browser = std::make_unique<Refreshing>();
    // Taken before the port is handed over, since `browser` is empty after the move.
    Refreshing* refreshing = browser.get();
    hostlink::InstallBrowser(std::move(browser));
    hostlink::gSocketPVRT->MakeConnection();
    // The report may be added only once the baseline is set. Otherwise the first check would take
    // it into the baseline and no reload would follow.
    ASSERT_TRUE(sockettest::PumpUntil([] { return !HostLink().gbooNewFilesBaseline; }, 60000));
    const size_t before = HostLink().gPrintFiles.size();

    QProcess add;
    // A second run of the host program writes the report into the running host's data folder and
    // prints the new file's number.
    add.start(testsupport::HostdProcess::Program(), {"--add-report", host_->DataFolder(), "--user", QString::fromLatin1(own_)});
    ASSERT_TRUE(add.waitForFinished(20000));
    ASSERT_EQ(add.exitCode(), 0) << add.readAllStandardError().toStdString();
    const QByteArray number = add.readAllStandardOutput().trimmed();

    HostLink().gbooMainShown = true;
    HostLink().gbooServerReplied = false;
    hostlink::gSocketPVRT->SendNewFilesCheck();
    ASSERT_TRUE(sockettest::PumpUntil([&] { return refreshing->refreshes == 1; }, 20000));
    // The refresh is counted when the reload is asked for, and the records arrive later, so this
    // needs its own wait. The size falls to 1 and climbs back to one more than before.
    ASSERT_TRUE(sockettest::PumpUntil([&] { return HostLink().gPrintFiles.size() == before + 1; }, 60000));
    bool found = false;
    // FileNum holds six characters, so only the end of the printed number is compared.
    for (size_t i = 1; i < HostLink().gPrintFiles.size(); ++i)
        found = found || HostLink().gPrintFiles[i].FileNum() == number.right(6);
    EXPECT_TRUE(found) << "the new file " << number.constData() << " is listed";
    EXPECT_TRUE(Events().Has("AddUserToList"));

    // The same mark again changes nothing.
    HostLink().gbooServerReplied = false;
    // With the request's number kept, only its own answer sets gbooServerReplied. The unchanged
    // count below therefore means the check was answered and started no reload.
    HostLink().glngAwaitedRequest = hostlink::gSocketPVRT->SendNewFilesCheck();
    ASSERT_TRUE(sockettest::PumpUntil([] { return HostLink().gbooServerReplied; }, 20000));
    EXPECT_EQ(refreshing->refreshes, 1);
}

TEST_P(ChainTest, ARefusedIdentificationClosesDown)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    testsupport::HostdProcess::Options options;
    options.faults = R"([{"cmd": "01", "option": "01", "act": "refuse"}])";
    Start(options);
    // Given before connecting, because the box comes up while the events are pumped and nothing
    // could answer it then.
    testsupport::MsgBoxes().Answer(shell::ResultOK);
    hostlink::gSocketPVRT->MakeConnection();
    ASSERT_TRUE(sockettest::PumpUntil([] { return CloseDowns() > 0; }, 20000));
    // The log is read only after the host has noted the close, so no late line changes the codes.
    ASSERT_TRUE(host_->WaitForLog([](const std::vector<QJsonObject>& log) {
        for (const QJsonObject& line : log)
            if (line.value("type").toString() == "closed")
                return true;
        return false;
    }));
    // The daemon closes after refusing: the program's shut-down request may not reach it.
    EXPECT_EQ(Codes().value(0), "01/01/00") << Dump();
    EXPECT_FALSE(Codes().contains("01/02/00"));
    // The condition is never true, so this just runs the events for 200 ms, time for a second
    // close-down or box to show itself.
    sockettest::PumpUntil([] { return false; }, 200);
    EXPECT_EQ(CloseDowns(), 1);
    // The host's reason, told once: the connection it closes after the refusal is not told too.
    const auto& shown = testsupport::MsgBoxes().Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].prompt.startsWith("The host refused the session (Session refused by host.)"))
        << shown[0].prompt.toStdString();
}

// What the handshake reads of the session goes to the host empty only while the settings
// server is there; a value it could not give because it has gone meanwhile is that loss's,
// told by the session, and nothing more is sent.
TEST_P(ChainTest, AHandshakeValueReadEmptyGoesToTheHostOnlyWhileTheSettingsServerIsThere)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    struct Case {
        // The session value to blank, whether the settings server still answers, and the codes the
        // host should then have logged.
        const char* value;
        bool there;
        QStringList sent;
    };
    // The codes show when each value is read: without the session id not even the identification
    // goes out, while the key and the end sentinel are missed only after it was sent.
    const Case cases[] = {
        {"strSessionID", true, {"01/01/00"}},  // the host refuses it: the box and the close
        {"strSessionID", false, {}},
        {"strKeyString1", false, {"01/01/00"}},
        {"strEndSentinel", false, {"01/01/00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value) + (c.there ? ", the settings server there" : ", the settings server gone"));
        Start();
        session_.values[QString::fromLatin1(c.value)] = QString();
        session_.linkThere = c.there;
        // Set back to zero after Start, so the wait below sees only checks made by this case's
        // handshake.
        session_.linkChecks = 0;
        testsupport::MsgBoxes().Reset();
        if (c.there)
            testsupport::MsgBoxes().Answer(shell::ResultOK);
        hostlink::gSocketPVRT->MakeConnection();
        // A rising count is the sign that the handshake has reached the blanked value and asked
        // the session about it.
        ASSERT_TRUE(sockettest::PumpUntil([&] { return session_.linkChecks > 0; }, 20000)) << Dump();
        if (c.there) {
            ASSERT_TRUE(sockettest::PumpUntil([] { return CloseDowns() > 0; }, 20000)) << Dump();
            ASSERT_EQ(testsupport::MsgBoxes().Shown().size(), 1u);
            EXPECT_TRUE(testsupport::MsgBoxes().Shown()[0].prompt.startsWith("The host refused the session"));
        } else {
            // Here success is that nothing happens, so there is no event to wait for, only a
            // stretch of time to let pass.
            sockettest::PumpUntil([] { return false; }, 300);
            EXPECT_TRUE(testsupport::MsgBoxes().Shown().empty());
        }
        // After its refusal the host closes: the shut-down request may reach it or not.
        EXPECT_EQ(c.there ? Codes().mid(0, 1) : Codes(), c.sent) << Dump();
        // Called by hand to end this case's host before the next Start. The framework calls it
        // again after the last case, so it must bear running twice.
        TearDown();
        // Brings back the blanked value and linkThere for the next case.
        session_ = FakeSession();
    }
}

TEST_P(ChainTest, AFailedIndexSendsTheCheckFirstAndShowsTheEmptyWindow)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    testsupport::HostdProcess::Options options;
    // Names no option, only command 04: the index request is answered with status 04 in place of a
    // list.
    options.faults = R"([{"cmd": "04", "act": "status", "value": "04"}])";
    Start(options);
    hostlink::gSocketPVRT->MakeConnection();
    // Waits for the window itself, as gbooMainShown stays false when the index fails.
    ASSERT_TRUE(sockettest::PumpUntil([] { return hostlink::MainWindow().Visible(); }, 60000));
    ASSERT_TRUE(sockettest::PumpUntil([&] { return Codes().size() >= 8; }, 10000));
    EXPECT_EQ(Codes().mid(6), (QStringList{"04/00/00", "07/01/01"}));
    EXPECT_FALSE(HostLink().gbooMainShown);
}

TEST_P(ChainTest, AHostThatClosesTheConnectionIsToldOnceAndClosesDown)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    testsupport::HostdProcess::Options options;
    // Command 12 is the fourth request of the chain, so the connection breaks after the handshake,
    // in the middle of the lists.
    options.faults = R"([{"cmd": "12", "act": "close"}])";
    Start(options);
    testsupport::MsgBoxes().Answer(shell::ResultOK);
    hostlink::gSocketPVRT->MakeConnection();
    ASSERT_TRUE(sockettest::PumpUntil([] { return CloseDowns() > 0; }, 20000));
    sockettest::PumpUntil([] { return false; }, 200);
    EXPECT_EQ(CloseDowns(), 1) << Dump();
    const auto& shown = testsupport::MsgBoxes().Shown();
    ASSERT_EQ(shown.size(), 1u);
    // Only the end is compared, which leaves out the program name in front of the closing quote.
    EXPECT_TRUE(shown[0].prompt.endsWith("' program will now close!"));
    EXPECT_EQ(shown[0].title, "TOlqa - Connection to Server Error");
}

// Runs each of the seven tests once for each kind, fourteen runs in all. A kind added here goes
// through the same checks, exact request order included.
INSTANTIATE_TEST_SUITE_P(BothHostKinds, ChainTest, ::testing::Values("MPE", "NEBU"));

}  // namespace
}  // namespace linktest
