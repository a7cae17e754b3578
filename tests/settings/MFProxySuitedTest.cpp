// The proxy against the settings-server stand-in: the start-up road, updates, re-requests
// that replace only what they ask for, a lost link, the closing split and master files.

#include "ProxyTestSupport.h"
#include "SuitedProcess.h"
#include "TestSupport.h"

#include "platform/rqm/RQMMessage.h"
#include "platform/rqm/Record.h"
#include "settings/SettingsCatalogue.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using settings::MFProxy;
using settings::Settings;
using testsupport::SuitedProcess;
using namespace settingstest;

// Drives one proxy per test over a real session with a separate server process seeded from this
// text. SetUp starts the server and joins; StartUp then runs the chain in which the master-file
// arrival sets the identity and sends the settings requests. Everything is asynchronous: a send
// returns at once, and its answer arrives only while PumpUntil runs, so checks made before pumping
// see the old state. Proxy, hooks and closing flag are global, so each test resets them, and the
// hook counters show which arrivals have come in.
const char kSeed[] = R"({
  "suited_seed": 1,
  "sessions": [{"id": "SID0001", "instance": 3,
                "values": {"strUserName": "jsmith ", "strServerUserName": "JSMITHHU", "lngConnectionWaitTime": 180}}],
  "settings": [
    {"user": "JSMITH", "app": "VOSK", "module": "TQPL", "section": "GENERAL", "key": "ASCDSC", "value": " 1", "desc": "ASCDSC?"},
    {"user": "JSMITH", "app": "VOSK", "module": "TQPL", "section": "GENERAL", "key": "WORDFONTNAME", "value": "Courier New", "desc": "WordFontName?"},
    {"user": "JSMITH", "app": "VOSK", "module": "TQPL", "section": "MOPTIONS", "key": "FRMMAIN.MNULINES", "value": "-1", "desc": "lines - enabled"},
    {"user": "JSMITH", "app": "VOSK", "module": "TQPL", "section": "MROUTE", "key": "PRINTER", "value": "LP1", "desc": "PRINTER NAME"},
    {"user": "JSMITH", "app": "VOSK", "module": "TQPL", "section": "MROUTE", "key": "FORMATFILE", "value": "FMT1", "desc": "FORMAT FILE"},
    {"user": "JSMITH", "app": "VOSK", "module": "TQPL", "section": "GRIDCOLUMNS", "key": "QDEGITEMS0001", "value": " 1500", "desc": "GridColumn Size"},
    {"user": "ALICE", "app": "VOSK", "module": "TQPL", "section": "GENERAL", "key": "ASCDSC", "value": " 7", "desc": "ASCDSC?"}],
  "master_files": [{"name": "SYSCTL.D_USER", "fields": ["UserID", "ServerUserName", "Description"],
                    "records": [["ZED", "ZEDHU", "Last"], ["ALICE", "ALICEHU", "Alice"], ["JSMITH", "JSMITHHU", ""]]}]
})";

// The id is padded with blanks to 34 characters: 7 of text and 27 blanks.
QByteArray SessionId() { return QByteArray("SID0001").leftJustified(34, ' '); }

class ProxySuited : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT here ends SetUp and skips the test body, but TearDown still runs; that
        // is why it checks server_ before using it.
        ASSERT_TRUE(QFile::exists(SuitedProcess::Program())) << SuitedProcess::Program().toStdString();
        ResetAll();
        server_.emplace(QByteArray(kSeed));
        ASSERT_TRUE(server_->Started()) << server_->Error().toStdString();
        // Has to come before Join, whose session connects to the server chosen here.
        server_->Use();
        Join();
    }
    void TearDown() override
    {
        ResetAll();
        message_.reset();
        // Only the restart test starts this process. It is killed rather than asked to stop, and
        // the wait lets it end before the next test.
        if (restarted_.state() != QProcess::NotRunning) {
            restarted_.kill();
            restarted_.waitForFinished(5000);
        }
        qunsetenv("ZRVRQM_SOCKET");
        // Environment variables outlive the fixture, so the value set by the lost-link test would
        // otherwise carry over into later tests.
        qunsetenv("ZRVRQM_TIMEOUT_MS");
        // The restart test has already shut this server down itself, so only one still running is
        // asked to stop.
        if (server_ && server_->Running()) {
            EXPECT_TRUE(server_->Shutdown()) << server_->Output().toStdString();
        }
    }

    // The session joins and the start routine creates the proxy.
    void Join()
    {
        // Sets no user, application or module: after StartUp the master-file hook has done so, and
        // a test that joins again must set them by hand before asking for settings.
        message_ = std::make_unique<rqm::RQMMessage>();
        message_->Let_lngClientProcessID(static_cast<int32_t>(::getpid()));
        QByteArray sid = SessionId();
        ASSERT_TRUE(message_->SetNormalProgramInstanceID(sid));
        Settings().gMFProxy = std::make_unique<MFProxy>(message_->lngTVNInstanceID());
    }
    // Looks the global up on each call, so it follows the new proxy after a second Join. It must
    // not be called once the proxy has been released.
    MFProxy& P() { return *Settings().gMFProxy; }

    // The start-up road: the user table, then the four sections; hooks count their calls.
    void StartUp()
    {
        // Installed before anything is sent and run from inside the pump at the end of StartUp. A
        // test that wants arrivals without this chain replaces the hook afterwards.
        Settings().DoneGettingMF = [this] {
            ++mfHooks_;
            kernel::ZRVCollection selection;
            // Fills selection, which the next call uses to pick the records and their key field.
            P().SetupMF("SYSCTL.D_USER", "D_USER1", selection, QByteArray("UserID"));
            users_.clear();
            if (auto records = P().ReturnMFAsCollection(selection))
                for (const auto& e : *records)
                    users_ << QString::fromLatin1(std::dynamic_pointer_cast<rqm::Record>(e.Object())->Field("UserID"));
            // The identity goes in before the requests, since settings rows belong to a user,
            // application and module. The seed's ALICE row shares section and key with a JSMITH
            // row and differs only by user.
            P().Let_strSettingsUserID(message_->strUserName());
            P().Let_strSettingsAppID("VOSK");
            P().Let_strSettingsModID("TQPL");
            P().AddSettingsRequest("GENERAL", "", true);
            P().AddSettingsRequest("MOPTIONS", "");
            P().AddSettingsRequest("MROUTE", "");
            P().AddSettingsRequest("GRIDCOLUMNS", "");
            // Four requests but one send, so the settings hook runs once for all four sections.
            P().GetRequestedSettings(true, 10);
        };
        // Counts first and calls onSettings_ last, so a test's callback sees the raised count and
        // may even release the proxy. onSettings_ is looked up at each arrival, so tests can swap
        // it without reinstalling the hook.
        Settings().DoneGettingSettings = [this] {
            ++settingsHooks_;
            if (onSettings_)
                onSettings_();
        };
        P().ADDMF("SYSCTL.D_USER", " ");
        P().GetRequestedMF();
        // Waits for the whole chain: master files in, requests sent from the hook, last settings
        // row in. On failure the ASSERT leaves only StartUp, and the calling test runs on.
        ASSERT_TRUE(PumpUntil([&] { return settingsHooks_ == 1; }));
    }

    // One send of the given requests, pumped to its last row.
    void Request(std::initializer_list<std::pair<const char*, const char*>> asked)
    {
        // Compares with the count before the send, so it works at any point in a test. The test is
        // "greater than", not "equal", because onSettings_ may send again and cause further
        // arrivals.
        const int before = settingsHooks_;
        for (const auto& [section, key] : asked)
            P().AddSettingsRequest(section, key, true);
        P().GetRequestedSettings(true, 5);
        ASSERT_TRUE(PumpUntil([&] { return settingsHooks_ > before; }));
    }

    // Counts what the server logged as received, not what the proxy was asked to do, so a refused
    // call that never left does not show up here.
    int Calls(const char* member) const
    {
        int n = 0;
        for (const QJsonObject& call : server_->Messages("call"))
            n += call.value("member").toString() == QLatin1String(member);
        return n;
    }

    std::optional<SuitedProcess> server_;
    std::unique_ptr<rqm::RQMMessage> message_;
    QProcess restarted_;
    int mfHooks_ = 0;
    int settingsHooks_ = 0;
    QStringList users_;
    // Optional callback run at the end of each settings arrival. Lambdas that capture a test's
    // locals must not be reached after those locals are gone.
    std::function<void()> onSettings_;
};

TEST_F(ProxySuited, TheStartUpRoadFetchesUsersAndFourSections)
{
    StartUp();
    EXPECT_EQ(mfHooks_, 1);
    EXPECT_EQ(settingsHooks_, 1);
    // Sorted by the UserID key; the seed lists ZED, ALICE, JSMITH.
    EXPECT_EQ(users_, (QStringList{"ALICE", "JSMITH", "ZED"}));
    EXPECT_EQ(P().lngTVNInstanceID(), 3);
    // The session's name is "jsmith " in lower case with a trailing blank; the proxy answers it
    // trimmed and in capitals.
    EXPECT_EQ(P().strSettingsUserID(), "JSMITH");
    // The seed has seven rows; the one for ALICE is not delivered to JSMITH.
    EXPECT_EQ(P().SettingsEntrySize(), 6);
    using namespace settings::catalogue;
    // The stored text is " 1"; the leading blank does not disturb the number.
    EXPECT_EQ(ReadNumber(P(), kASCDSC, 0), 1);
    EXPECT_EQ(ReadText(P(), kWordFontName, DefaultText(kWordFontName)), "Courier New");
    EXPECT_EQ(ReadNumber(P(), kMnuLines, 0), -1);
    EXPECT_EQ(ReadText(P(), kRoutePrinter, ""), "LP1");
    EXPECT_EQ(ReadNumber(P(), kGridProbe0, 0), 1500);
    EXPECT_EQ(ReadNumber(P(), kGridProbe1, 0), 0);

    // What went to the server: the instance id, four requests, one send.
    bool instance = false;
    // Loops over all calls, so if the id were sent more than once, the last value would decide.
    for (const QJsonObject& call : server_->Messages("call"))
        if (call.value("member").toString() == "Request.Let.lngTVNInstanceID")
            instance = call.value("args").toArray().at(0).toString() == "3";
    EXPECT_TRUE(instance);
    EXPECT_EQ(Calls("Request.AddSettingsRequest"), 4);
    EXPECT_EQ(Calls("Request.GetRequestedSettings"), 1);

    // An answer without rows still ends in the hook, once, and keeps every row.
    Request({{"NOSUCHSECTION", ""}});
    EXPECT_EQ(settingsHooks_, 2);
    EXPECT_EQ(P().SettingsEntrySize(), 6);
}

TEST_F(ProxySuited, UpdatesAreStoredAndComeBackAfterARestart)
{
    StartUp();
    EXPECT_FALSE(P().booIfHaveSettingsToUpdate());
    // A nonzero result means the update was taken; 0 means it was refused. The key is given in
    // lower case, yet it updates the ASCDSC row, as the read below shows.
    EXPECT_NE(P().AddSettingsUpdate("GENERAL", "ascdsc", "-1", "ASCDSC?", false), 0);
    EXPECT_NE(P().AddSettingsUpdate("GENERAL", "FRMVIEW3.TOP", " 1200", "View form - top", false), 0);
    EXPECT_TRUE(P().booIfHaveSettingsToUpdate());
    P().UpdateSettings();
    // UpdateSettings clears the flag and returns before the server has confirmed; the flag turns
    // true only when the confirmation is pumped.
    EXPECT_FALSE(Settings().gbooDoneUpdatingSettings);
    ASSERT_TRUE(PumpUntil([] { return Settings().gbooDoneUpdatingSettings; }));
    EXPECT_FALSE(P().booIfHaveSettingsToUpdate());

    // Stored updates do not change the rows held, so the new values show only after the section is
    // asked for again.
    Request({{"GENERAL", ""}});
    EXPECT_EQ(P().lngSettingValue("GENERAL", "ASCDSC"), -1);
    EXPECT_EQ(settings::catalogue::ReadViewer(P(), 3, settings::catalogue::ViewPlace::Top, 0), 1200);
    // The sections not asked again stay.
    EXPECT_EQ(P().strSettingValue("MROUTE", "PRINTER"), "LP1");
    EXPECT_EQ(P().lngSettingValue("MOPTIONS", "FRMMAIN.MNULINES"), -1);

    // The server stops; a new one on the same data answers what was stored.
    ASSERT_TRUE(server_->Shutdown());
    // Join creates the new message before the new proxy. Without these resets the old proxy would
    // still exist while its message was being replaced.
    Settings().gMFProxy.reset();
    message_.reset();
    // Kept short because a Unix socket path has room for only about a hundred bytes. The X's are
    // replaced to make the folder unique.
    QTemporaryDir socketDir(QStringLiteral("/tmp/zrvs8XXXXXX"));
    ASSERT_TRUE(socketDir.isValid());
    const QString socket = socketDir.filePath(QStringLiteral("s"));
    restarted_.setProgram(SuitedProcess::Program());
    // The same data folder as the stopped server, which is what carries the updates across.
    restarted_.setArguments({QStringLiteral("--socket"), socket, QStringLiteral("--data"), server_->DataFolder()});
    restarted_.start();
    ASSERT_TRUE(restarted_.waitForStarted(10000));
    QByteArray out;
    // Ten seconds in total, read in slices of 100 ms. The output is collected because READY may
    // arrive in pieces.
    QDeadlineTimer deadline(10000);
    while (!out.contains("READY") && !deadline.hasExpired()) {
        restarted_.waitForReadyRead(100);
        out += restarted_.readAllStandardOutput();
    }
    ASSERT_TRUE(out.contains("READY")) << out.toStdString();
    // Replaces the address of the stopped server and must be set before Join connects.
    qputenv("ZRVRQM_SOCKET", QFile::encodeName(socket));
    Join();
    // StartUp is not run again, so the identity is set here. Its settings hook is still installed,
    // and Request relies on that to see the arrival.
    P().Let_strSettingsUserID("JSMITH");
    P().Let_strSettingsAppID("VOSK");
    P().Let_strSettingsModID("TQPL");
    Request({{"GENERAL", ""}});
    EXPECT_EQ(P().lngSettingValue("GENERAL", "ASCDSC"), -1);
    EXPECT_EQ(P().strSettingDesc("GENERAL", "FRMVIEW3.TOP"), "View form - top");
}

TEST_F(ProxySuited, AReRequestReplacesOnlyWhatItAskedForAndSendsMayOverlap)
{
    StartUp();
    P().AddSettingsUpdate("GENERAL", "ASCDSC", " 2", "ASCDSC?", false);
    P().AddSettingsUpdate("MROUTE", "PRINTER", "LP9", "PRINTER NAME", true);
    P().UpdateSettings();
    ASSERT_TRUE(PumpUntil([] { return Settings().gbooDoneUpdatingSettings; }));

    // Two sends before any row: the first re-asks a section, the second one key.
    P().AddSettingsRequest("GENERAL", "", true);
    P().GetRequestedSettings();
    // The server already stores " 2", but the proxy goes on answering the old row until the new
    // one arrives.
    EXPECT_EQ(P().lngSettingValue("GENERAL", "ASCDSC"), 1);  // the rows held before
    // Lower case and a trailing blank: the key still matches PRINTER.
    P().AddSettingsRequest("MROUTE", "printer ");
    P().GetRequestedSettings();
    EXPECT_EQ(P().SendsInFlight(), 2u);
    EXPECT_EQ(P().SettingsEntrySize(), 6);

    std::vector<std::pair<int32_t, QByteArray>> seen;
    // Takes a snapshot at each arrival, so the state between the two answers can be checked and
    // not just the final one.
    onSettings_ = [&] { seen.emplace_back(P().lngSettingValue("GENERAL", "ASCDSC"), P().strSettingValue("MROUTE", "PRINTER")); };
    // One arrival from StartUp and one for each of the two sends.
    ASSERT_TRUE(PumpUntil([&] { return settingsHooks_ == 3; }));
    ASSERT_EQ(seen.size(), 2u);
    // PRINTER is LP9 on the server by now, but the first answer covers GENERAL only, so the old
    // LP1 must remain.
    EXPECT_EQ(seen[0], std::make_pair(2, QByteArray("LP1")));  // after the first answer only
    EXPECT_EQ(seen[1], std::make_pair(2, QByteArray("LP9")));
    // The key asked alone replaced only that key; the rest of its section stays.
    EXPECT_EQ(P().strSettingValue("MROUTE", "FORMATFILE"), "FMT1");
    EXPECT_EQ(P().lngSettingValue("MOPTIONS", "FRMMAIN.MNULINES"), -1);
    EXPECT_EQ(P().SettingsEntrySize(), 6);
    EXPECT_EQ(P().SendsInFlight(), 0u);

    // The hook may send again from inside the last row's handler.
    int resends = 0;
    // The first arrival sends again and makes resends 1; the answer to that send makes it 2 and
    // sends nothing, which ends the chain.
    onSettings_ = [&] {
        if (resends++ == 0) {
            P().AddSettingsRequest("MOPTIONS", "");
            P().GetRequestedSettings();
        }
    };
    Request({{"GRIDCOLUMNS", ""}});
    // Request may return after the first arrival, so the nested send gets its own wait.
    ASSERT_TRUE(PumpUntil([&] { return resends == 2; }));
    EXPECT_EQ(P().SettingsEntrySize(), 6);
    EXPECT_EQ(P().lngSettingValue("GRIDCOLUMNS", "QDEGITEMS0001"), 1500);
}

TEST_F(ProxySuited, TheProxyMayBeReleasedFromInsideItsLastRow)
{
    StartUp();
    // As the shutdown does when it starts from the start-up chain.
    onSettings_ = [] { Settings().gMFProxy.reset(); };
    P().AddSettingsRequest("GENERAL", "");
    P().GetRequestedSettings();
    // Waits on the pointer itself, since P() has nothing to refer to once the hook has run.
    ASSERT_TRUE(PumpUntil([] { return Settings().gMFProxy == nullptr; }));
    // The condition never holds, so this simply pumps for 100 ms, giving any event still queued
    // for the released proxy time to come through. The count of 2 then shows no extra arrival.
    PumpUntil([] { return false; }, 100);
    EXPECT_EQ(settingsHooks_, 2);
}

TEST_F(ProxySuited, ALostLinkRefusesUpdatesAndSendsNothing)
{
    StartUp();
    qputenv("ZRVRQM_TIMEOUT_MS", "2000");
    StatusLines status;
    QString why;
    const auto answer = server_->Admin({{"cmd", "fail"}, {"kind", "gone"}}, 5000, &why);
    ASSERT_TRUE(answer && answer->value("ok").toBool()) << why.toStdString();
    // Here the refusal comes from the failing link itself; the second attempt below is refused
    // because booLostTVN reports the loss.
    EXPECT_EQ(P().AddSettingsUpdate("GENERAL", "ASCDSC", "-1", "ASCDSC?", false), 0);
    // The session marks the link lost; from then on nothing is even tried.
    Settings().booLostTVN = [] { return true; };
    EXPECT_EQ(P().AddSettingsUpdate("GENERAL", "ASCDSC", "-1", "ASCDSC?", false), 0);
    P().UpdateSettings();
    EXPECT_FALSE(P().booIfHaveSettingsToUpdate());
    const QString lost = "AddSettingsUpdate  Unable to Save Setting ... Communications With RQM Lost";
    // One line for each refused update; UpdateSettings, with nothing queued, stays silent.
    EXPECT_EQ(status.lines.filter(lost).size(), 2);
    EXPECT_TRUE(status.lines.filter("UpdateSettings").isEmpty());
    EXPECT_EQ(Calls("Request.AddSettingsUpdate"), 0);
    EXPECT_EQ(Calls("Request.UpdateSettings"), 0);
}

TEST_F(ProxySuited, WhileClosingRequestsStopAndUpdatesStillGo)
{
    StartUp();
    P().AddSettingsUpdate("GENERAL", "ASCDSC", " 3", "ASCDSC?", false);
    util::Util().gbooClosing = true;
    EXPECT_EQ(P().AddSettingsRequest("GENERAL", ""), 0);
    P().GetRequestedSettings();
    // The result is 0, not the fallback 9: while closing, the caller's default is not used.
    EXPECT_EQ(P().lngSettingValue("GENERAL", "ASCDSC", 9), 0);
    EXPECT_EQ(P().SettingsEntrySize(), 0);
    // A window unloaded by the shutdown still queues, and the shutdown sends.
    EXPECT_NE(P().AddSettingsUpdate("MROUTE", "PRINTER", "LP5", "PRINTER NAME", true), 0);
    EXPECT_TRUE(P().booIfHaveSettingsToUpdate());
    P().UpdateSettings();
    ASSERT_TRUE(PumpUntil([] { return Settings().gbooDoneUpdatingSettings; }));
    // The one send is StartUp's; the call made while closing added none.
    EXPECT_EQ(Calls("Request.GetRequestedSettings"), 1);
    EXPECT_EQ(Calls("Request.UpdateSettings"), 1);
    // Both updates arrived, the one queued before closing began and the one queued during it.
    EXPECT_EQ(Calls("Request.AddSettingsUpdate"), 2);

    // Must be lifted before Request, whose calls would otherwise be refused and leave it waiting
    // for an arrival that never comes.
    util::Util().gbooClosing = false;
    const int before = settingsHooks_;
    onSettings_ = {};
    Request({{"MROUTE", ""}, {"GENERAL", ""}});
    // Two sections in one send make one arrival.
    EXPECT_EQ(settingsHooks_, before + 1);
    EXPECT_EQ(P().strSettingValue("MROUTE", "PRINTER"), "LP5");
    EXPECT_EQ(P().lngSettingValue("GENERAL", "ASCDSC"), 3);
}

TEST_F(ProxySuited, MasterFilesByNameAndTheirFailures)
{
    StartUp();
    // Every send announces one arrival, also with nothing queued.
    Settings().DoneGettingMF = [this] { ++mfHooks_; };
    P().GetRequestedMF();
    ASSERT_TRUE(PumpUntil([&] { return mfHooks_ == 2; }));
    // The replaced hook only counts, so this arrival does not start another round of settings
    // requests.
    EXPECT_EQ(settingsHooks_, 1);
    StatusLines status(6);
    auto byName = P().GetMF("SYSCTL.D_USER");
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(byName->Count(), 3);

    kernel::ZRVCollection selection;
    P().SetupMF("SYSCTL.D_USER", "D_USER1", selection, QByteArray("UserID"), "Yes", "No");
    auto array = P().ReturnMFAsArray(selection);
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(array->items.size(), 3u);
    // The array keeps the order of delivery, ZED first, unlike the collection in StartUp, which
    // came back sorted by key.
    EXPECT_EQ(std::get<std::shared_ptr<rqm::Record>>(array->items[0])->Field("UserID"), "ZED");

    // A master file never delivered: an empty answer and the status lines.
    kernel::ZRVCollection unknown;
    P().SetupMF("SYSCTL.NOSUCH", "X", unknown, QByteArray("UserID"));
    auto records = P().ReturnMFAsCollection(unknown);
    // The answer is an empty collection, not null, so a caller that only tests the pointer takes
    // this for success.
    ASSERT_NE(records, nullptr);
    EXPECT_EQ(records->Count(), 0);
    // The comparison covers the complete list, so it also shows that the successful calls above
    // wrote no status line.
    EXPECT_EQ(status.lines, (QStringList{"SetupMF - Problem setting extract paramaters",
                                         "ReturnMFAsCollection - Problem setting extract paramaters"}));

    // While closing the arrival no longer reaches the start-up chain.
    P().ADDMF("SYSCTL.D_USER", " ");
    util::Util().gbooClosing = true;
    EXPECT_EQ(P().ADDMF("SYSCTL.D_USER", " "), 0);
    util::Util().gbooClosing = false;
    P().GetRequestedMF(true);
    // Set after the send but before any pumping, so the answer is sure to meet a closing program.
    util::Util().gbooClosing = true;
    const int before = mfHooks_;
    // Pumps for the full 300 ms; the unchanged count afterwards shows that the arrival did not
    // reach the hook.
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(mfHooks_, before);
    util::Util().gbooClosing = false;
    // StartUp's request and the one queued before closing; the refused one never reached the
    // server.
    EXPECT_EQ(Calls("Request.ADDMF"), 2);
}

}  // namespace
