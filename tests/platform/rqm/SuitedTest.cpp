// The message and request objects against the settings-server stand-in, started for
// each test with a small seed.

#include "AnswerWait.h"
#include "FakeServer.h"
#include "SuitedProcess.h"
#include "TestSupport.h"

#include "platform/kernel/NumberConverter.h"
#include "platform/rqm/RQMMessage.h"
#include "platform/rqm/RQMRequest.h"
#include "platform/rqm/WireNames.h"

#include <QDir>
#include <QJsonArray>
#include <unistd.h>

namespace {

using namespace rqm;
using rqmtest::PumpUntil;
using testsupport::SuitedProcess;

// Record 1 of the preset holds a NUL and the top byte; the seed writes bytes as \u00XX.
const char kSeed[] = R"({
  "suited_seed": 1,
  "sessions": [{"id": "SID0001", "instance": 3,
                "values": {"strUserName": "JSMITH", "strServerUserName": "JSMITHHU", "strUserDiNo": "01",
                           "lngConnectionWaitTime": 180, "booCanLog": true}}],
  "rights": [{"user": "JSMITH", "year": "24", "app": "BRANTEL", "module": "SKARNEL", "access": "W", "options": "YN"}],
  "user_security": [{"user": "JSMITH", "program": "tvnknu", "parms": "ALICE   Y"}],
  "settings": [{"user": "JSMITH", "app": "VOSK", "module": "TQPL", "section": "GENERAL", "key": "ASCDSC",
                "value": " 1", "desc": "ASCDSC?"},
               {"user": "JSMITH", "app": "VOSK", "module": "TQPL", "section": "GENERAL", "key": "WORDFONTNAME",
                "value": "Courier New", "desc": "WordFontName?"},
               {"user": "JSMITH", "app": "VOSK", "module": "TQPL", "section": "MROUTE", "key": "PRINTER",
                "value": "LP1", "desc": "PRINTER NAME"}],
  "master_files": [{"name": "SYSCTL.D_USER", "fields": ["UserID", "ServerUserName", "Description"],
                    "records": [["ZED", "ZEDHU", "Last"], ["ALICE", "ALICEHU", "Caf\u00e9"], ["JSMITH", "JSMITHHU", ""]]}],
  "presets": [{"district": "01", "name": "RPT1", "description": "Monthly",
               "records": ["A\u0000B\u00ff\u0080"]}]
})";

// Pads the 7-character id with 27 blanks to the 34 bytes in which the tests hand it over, while
// the seed and the admin commands use the bare "SID0001".
QByteArray SeedSessionId() { return QByteArray("SID0001").leftJustified(34, ' '); }

// Googletest builds a new fixture object for each test, so every test gets its own server, and a
// value written in one test is not there in the next.
class RqmSuited : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, but TearDown still runs, with server_ empty if
        // this check was the one that failed.
        ASSERT_TRUE(QFile::exists(SuitedProcess::Program())) << SuitedProcess::Program().toStdString();
        server_.emplace(QByteArray(kSeed));
        ASSERT_TRUE(server_->Started()) << server_->Error().toStdString();
        server_->Use();
    }
    void TearDown() override
    {
        // Environment variables belong to the whole process, so one left set would reach the tests
        // that run after this one.
        qunsetenv("ZRVRQM_SOCKET");
        qunsetenv("ZRVRQM_TIMEOUT_MS");
        // SetUp may have stopped before it filled server_, and an empty optional must not be
        // dereferenced.
        if (server_) {
            EXPECT_TRUE(server_->Shutdown()) << server_->Output().toStdString();
        }
    }
    // A registered message object, as the session object leaves it.
    std::unique_ptr<RQMMessage> Registered()
    {
        auto m = std::make_unique<RQMMessage>();
        m->Let_lngClientProcessID(static_cast<int32_t>(::getpid()));
        QByteArray sid = SeedSessionId();
        // This is EXPECT because ASSERT needs a function returning void. A failed registration is
        // therefore reported, yet the caller still gets an object and goes on with it.
        EXPECT_TRUE(m->SetNormalProgramInstanceID(sid));
        return m;
    }
    // Returns false both when no answer came and when the answer's "ok" is false or absent. The
    // first case alone is reported here with its reason, so callers wrap the call in ASSERT_TRUE.
    bool Admin(const QJsonObject& request)
    {
        QString why;
        const auto answer = server_->Admin(request, 5000, &why);
        EXPECT_TRUE(answer) << why.toStdString();
        return answer && answer->value("ok").toBool();
    }

    // Optional because the process takes its seed in the constructor, which SetUp calls through
    // emplace.
    std::optional<SuitedProcess> server_;
};

// The bytes that the log's text stands for.
QByteArray LogBytes(const QJsonValue& value)
{
    QByteArray bytes;
    for (QChar c : value.toString())
        bytes.append(static_cast<char>(c.unicode()));
    return bytes;
}

TEST_F(RqmSuited, RegistersAndPassesSessionValuesByteForByte)
{
    RQMMessage m;
    // Reading a session value before registering raises an error, whereas registering with an
    // unknown id just returns false.
    EXPECT_EQ(testsupport::ErrorOf([&] { m.strUserName(); }), names::kErrNoSession);
    QByteArray unknown = "NOSUCHSESSION";
    EXPECT_FALSE(m.SetNormalProgramInstanceID(unknown));

    auto registered = Registered();
    EXPECT_EQ(registered->strUserName(), "JSMITH");
    EXPECT_EQ(registered->lngConnectionWaitTime(), 180);
    EXPECT_TRUE(registered->booCanLog());
    EXPECT_EQ(registered->lngTVNInstanceID(), 3);

    // The length 7 is given because the constructor would otherwise stop at the NUL and keep "a"
    // alone. The two closing blanks would show up any trimming on the way.
    const QByteArray odd = QByteArray("a\0b\x80\xff  ", 7);
    registered->Let_strDesc(odd);
    EXPECT_EQ(registered->strDesc(), odd);

    // The server's log holds what it was sent, byte for byte.
    bool found = false;
    for (const QJsonObject& call : server_->Messages("call"))
        if (call.value("member").toString() == "Message.Let.strDesc") {
            EXPECT_EQ(LogBytes(call.value("args").toArray().at(0)), odd);
            found = true;
        }
    // Without this flag the test would pass with nothing compared if the log held no such call.
    EXPECT_TRUE(found);
}

TEST_F(RqmSuited, RightsHostsAndUserSecurityComeBackAsRecords)
{
    auto m = Registered();
    const auto modules = m->colModuleSecForYear("24");
    ASSERT_TRUE(modules);
    // Entries are keyed by application and module, each padded to 16 bytes, which makes a key of
    // 32 bytes.
    const QByteArray key = QByteArray("BRANTEL").leftJustified(16, ' ') + QByteArray("SKARNEL").leftJustified(16, ' ');
    ASSERT_TRUE(modules->Exists(key));
    // The collection hands out a general object pointer. The cast gives null for any other type,
    // hence the ASSERT before the fields are read.
    const auto entry = std::dynamic_pointer_cast<Record>(modules->Object(key));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->Field(names::kRightsAccessFlag), "W");
    EXPECT_EQ(entry->Field(names::kRightsOption), "YN");
    EXPECT_EQ(m->colTaskSecForYear("24")->Count(), 0);
    // The seed spells the program in lower case, so the lookup has to ignore case. From "ALICE
    // Y", start 1 and length 5 give "ALICE", so positions count from one.
    EXPECT_EQ(m->ProcessRequestForACCVEL("TVNKNU", 1, 5), "ALICE");
    // The seed names no port for this pair, and the third argument comes back as the fallback.
    EXPECT_EQ(m->GetServerPortFromModuleName("BRANTEL", "SKARNEL", "30001"), "30001");

    kernel::ZRVCollection request, reply;
    request.Add(QByteArray("AccvelRequestAll"), "CMD");
    request.Add(QByteArray("True"), "REFRESH");
    m->MessageToRQM(request, reply);
    ASSERT_EQ(reply.Count(), 1);
    // At counts from one, so At(1) is the single entry that the count check above allows.
    const auto accvel = std::dynamic_pointer_cast<Record>(reply.At(1).Object());
    ASSERT_TRUE(accvel);
    EXPECT_EQ(accvel->Field(names::kAccvelProgram), "tvnknu");
    EXPECT_EQ(accvel->Field(names::kAccvelParms), "ALICE   Y");
}

TEST_F(RqmSuited, APresetRecordTravelsWithEveryByte)
{
    auto m = Registered();
    // A fixed-length record of 2792 bytes, filled with blanks. Each replacement below must be
    // exactly as long as the range it covers, or every later offset would shift.
    QByteArray record(2792, ' ');
    record.replace(0, 2, kernel::NumberToText(1, 4, 0));
    record.replace(2, 2, kernel::NumberToText(0, 4, 0));
    record.replace(4, 4, "UTL ");
    record.replace(8, 8, "PFLXFR  ");
    record.replace(16, 2, "01");
    record.replace(74, 4, "0001");
    record.replace(134, 1, "Y");
    record.replace(136, 2, kernel::NumberToText(1, 4, 0));
    record.replace(138, 2, kernel::NumberToText(34, 4, 0));
    // The explicit length keeps the NUL and the byte after it.
    record.replace(2452, 3, QByteArray("\xfe\0\x81", 3));  // reserved bytes go back as they came

    kernel::ZRVCollection request, reply;
    request.Add(QByteArray("Preset"), "CMD");
    request.Add(record, "Preset_Rec");
    m->MessageToRQM(request, reply);
    ASSERT_TRUE(reply.Exists("Preset_Rec"));
    const QByteArray answer = reply.Text("Preset_Rec");
    ASSERT_EQ(answer.size(), 2792);
    // The request left bytes 18 to 33 blank, so a name found there was filled in by the server
    // from the seed's preset.
    EXPECT_EQ(answer.mid(18, 16), QByteArray("RPT1").leftJustified(16, ' '));
    // The five seeded bytes are followed by 55 blanks. Neither the NUL in second place nor the
    // bytes from 0x80 up may end or change the text.
    EXPECT_EQ(answer.mid(412, 60), QByteArray("A\0B\xff\x80", 5).leftJustified(60, ' '));
    EXPECT_EQ(answer.mid(2452, 3), QByteArray("\xfe\0\x81", 3));
    EXPECT_EQ(kernel::TextToNumber(answer.mid(2, 2), 0), 0);
}

TEST_F(RqmSuited, SettingsRowsArriveAfterTheSendAndEndWithAFlaggedRow)
{
    auto m = Registered();
    RQMRequest r;
    // Ties the request object to the session that m registered, by the instance number 3 from the
    // seed.
    r.Let_lngTVNInstanceID(m->lngTVNInstanceID());

    std::vector<typSettingsEntry> rows;
    std::vector<bool> flags;
    int updated = 0;
    // Rows and flags are stored in step, so flags[i] belongs to rows[i].
    QObject::connect(&r, &RQMRequest::DoneGettingSettings, [&](const typSettingsEntry& row, bool last) {
        rows.push_back(row);
        flags.push_back(last);
    });
    QObject::connect(&r, &RQMRequest::DoneUpdatingSettings, [&] { ++updated; });

    // Clears both lists first, since a final flag left from an earlier ask would end the wait at
    // once. The rows must still be missing when the call returns, as they are delivered while
    // events are pumped.
    auto ask = [&](const QByteArray& section) {
        rows.clear();
        flags.clear();
        EXPECT_EQ(r.AddSettingsRequest({"JSMITH", "VOSK", "TQPL", section, "", "", ""}, true), 1);
        r.GetRequestedSettings();
        EXPECT_TRUE(rows.empty()) << "a row came inside the call";
        // The empty check comes first because back() on an empty vector is undefined.
        EXPECT_TRUE(PumpUntil([&] { return !flags.empty() && flags.back(); }));
    };
    ask("GENERAL");
    ASSERT_EQ(rows.size(), 2u);
    // Two rows with two flags show that the end mark travels on the last real row and not on an
    // extra one. The seed's third setting is in MROUTE and stays out.
    EXPECT_EQ(flags, (std::vector<bool>{false, true}));
    EXPECT_EQ(rows[0].Key, "ASCDSC");
    EXPECT_EQ(rows[0].Value, " 1");
    EXPECT_EQ(rows[1].Desc, "WordFontName?");

    EXPECT_FALSE(r.booIfHaveSettingsToUpdate());
    // This only queues the change. UpdateSettings sends it, and the queue is checked as empty once
    // the signal has come; the second ask then proves that the server stored "-1".
    r.AddSettingsUpdate({"JSMITH", "VOSK", "TQPL", "GENERAL", "ASCDSC", "-1", "ASCDSC?"}, false);
    EXPECT_TRUE(r.booIfHaveSettingsToUpdate());
    r.UpdateSettings();
    EXPECT_EQ(updated, 0);
    ASSERT_TRUE(PumpUntil([&] { return updated == 1; }));
    EXPECT_FALSE(r.booIfHaveSettingsToUpdate());
    ask("GENERAL");
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0].Value, "-1");

    // A section without rows still ends with one flagged row.
    ask("NOSUCHSECTION");
    EXPECT_EQ(flags, std::vector<bool>{true});
}

TEST_F(RqmSuited, TheUserMasterFileArrivesAndIsSortedAsAsked)
{
    auto m = Registered();
    RQMRequest r;
    r.Let_lngTVNInstanceID(m->lngTVNInstanceID());
    int arrived = 0;
    QObject::connect(&r, &RQMRequest::DoneGettingMF, [&] { ++arrived; });

    r.ADDMF("SYSCTL.D_USER", " ", "");
    r.GetRequestedMF(false);
    // The file must have been delivered before SetupMF may name it. The failure test further down
    // shows the error raised otherwise.
    ASSERT_TRUE(PumpUntil([&] { return arrived == 1; }));

    kernel::ZRVCollection selection;
    // One collection carries both the sort order and the file names, and it is passed unchanged to
    // SetupMF and to the two Return calls.
    selection.Add(QByteArray("UserID"), "SortFieldName1");
    selection.Add(QByteArray("Yes"), "SortAlpha1");
    selection.Add(QByteArray("Yes"), "SortASC1");
    selection.Add(QByteArray("SYSCTL.D_USER"), "MFName");
    selection.Add(QByteArray("D_USER1"), "SaveMFName");
    r.SetupMF(selection);
    const auto users = r.ReturnMFAsCollection(selection);
    ASSERT_TRUE(users);
    std::vector<QByteArray> ids, descriptions;
    for (const auto& entry : *users) {
        const auto user = std::dynamic_pointer_cast<Record>(entry.Object());
        ASSERT_TRUE(user);
        ids.push_back(user->Field(names::kUserID));
        descriptions.push_back(user->Field(names::kUserDescription));
    }
    // The seed lists ZED, ALICE, JSMITH, so this order can only come from the sort.
    EXPECT_EQ(ids, (std::vector<QByteArray>{"ALICE", "JSMITH", "ZED"}));
    EXPECT_EQ(descriptions[0], QByteArray("Caf\xe9"));
    const auto array = r.ReturnMFAsArray(selection, false);
    ASSERT_TRUE(array);
    EXPECT_EQ(array->items.size(), 3u);
}

TEST_F(RqmSuited, APushedCommandWaitsForTheCallItArrivesIn)
{
    auto m = Registered();
    std::vector<QByteArray> commands;
    QObject::connect(m.get(), &RQMMessage::MessageFromRQM,
                     [&](std::shared_ptr<kernel::ZRVCollection> parms) { commands.push_back(parms->Text("CMD")); });

    // "during" makes the server push while it is handling that very call, so the command reaches
    // the client before the call has returned.
    ASSERT_TRUE(Admin({{"cmd", "push"}, {"session", "SID0001"},
                       {"collection", QJsonArray{QJsonArray{"CMD", "LOCKAPP"}}}, {"during", "Message.Get.strUserName"}}));
    EXPECT_EQ(m->strUserName(), "JSMITH");
    // The call has its own answer by now, but the handler has not run. Handling a command inside a
    // call would let it re-enter the caller's code.
    EXPECT_TRUE(commands.empty()) << "the command ran inside the call";
    ASSERT_TRUE(PumpUntil([&] { return commands.size() == 1; }));

    // Between calls too, through the event loop.
    ASSERT_TRUE(Admin({{"cmd", "push"}, {"session", "SID0001"},
                       {"collection", QJsonArray{QJsonArray{"CMD", "CLOSEDOWN"}, QJsonArray{"CLOSEDOWN", "bye"}}}}));
    // The list is not cleared after the first command, so the second one brings it to two.
    ASSERT_TRUE(PumpUntil([&] { return commands.size() == 2; }));
    EXPECT_EQ(commands, (std::vector<QByteArray>{"LOCKAPP", "CLOSEDOWN"}));
}

TEST_F(RqmSuited, FailuresTheServerIsToldToMakeReachTheCaller)
{
    auto m = Registered();
    // With a count of 1 the failure is used up by the next call. The read after it succeeds, which
    // shows that a busy answer leaves the link usable.
    ASSERT_TRUE(Admin({{"cmd", "fail"}, {"kind", "busy"}, {"count", 1}}));
    EXPECT_EQ(testsupport::ErrorOf([&] { m->strUserName(); }), names::kErrBusy);
    EXPECT_EQ(m->strUserName(), "JSMITH");

    ASSERT_TRUE(Admin({{"cmd", "fail"}, {"kind", "error"}, {"count", 1}, {"number", 5}}));
    // The number chosen by the server reaches the caller unchanged.
    EXPECT_EQ(testsupport::ErrorOf([&] { m->strUserName(); }), 5);
    EXPECT_EQ(m->strUserName(), "JSMITH");

    // An error of the server's own: a master file asked for before it was delivered.
    RQMRequest r;
    kernel::ZRVCollection selection;
    selection.Add(QByteArray("SYSCTL.D_USER"), "MFName");
    EXPECT_EQ(testsupport::ErrorOf([&] { r.SetupMF(selection); }), names::kErrBadArgument);
    EXPECT_FALSE(r.booIfHaveSettingsToUpdate());
}

TEST_F(RqmSuited, AServerThatStopsAnsweringOrGoesAwayEndsTheLink)
{
    {
        // The inner scope destroys this object before the next one registers, so the broken link
        // is given up first.
        auto m = Registered();
        ASSERT_TRUE(Admin({{"cmd", "fail"}, {"kind", "noanswer"}, {"count", 1}}));
        {
            // The unanswered call alone waits briefly; the fresh link's calls below keep the
            // usual wait.
            const rqmtest::ScopedAnswerWait brief(100);
            EXPECT_EQ(testsupport::ErrorOf([&] { m->strUserName(); }), names::kErrServerGone);
        }
        // The server was told to ignore one call only, yet this one fails too: after a missed
        // answer the link counts as gone and is not used again.
        EXPECT_EQ(testsupport::ErrorOf([&] { m->strUserName(); }), names::kErrServerGone);
    }
    auto m = Registered();
    EXPECT_EQ(m->strUserName(), "JSMITH");
    ASSERT_TRUE(Admin({{"cmd", "fail"}, {"kind", "gone"}}));
    EXPECT_EQ(testsupport::ErrorOf([&] { m->strUserName(); }), names::kErrServerGone);
    // The old object is released first, so that the constructor below has to make a link of its
    // own and fails at it.
    m.reset();
    EXPECT_EQ(testsupport::ErrorOf([] { RQMMessage refused; }), names::kErrCannotCreate);
    // The admin channel still answers while the server plays dead to its clients, which is what
    // lets the test bring it back.
    ASSERT_TRUE(Admin({{"cmd", "restore"}}));
    m = Registered();
    EXPECT_EQ(m->strUserName(), "JSMITH");
}

// A plain TEST, because the fixture would start a server of its own before the body ran.
TEST(RqmSuitedFixture, ASocketPathTooLongIsRefusedBeforeAnythingStarts)
{
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    // Brings the path to 121 characters whatever the base is: a base of 20 gets a slash and 100
    // letters. Linux allows 108 bytes for a Unix socket path.
    const QString deep = base.path() + "/" + QString(120 - base.path().size(), QLatin1Char('d'));
    ASSERT_TRUE(QDir().mkpath(deep));
    const QByteArray saved = qgetenv("TMPDIR");
    // qgetenv gives an empty array for both an unset and an empty variable, so this flag decides
    // whether to restore or to remove it.
    const bool had = qEnvironmentVariableIsSet("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(deep));
    {
        // The inner scope ends the process object while TMPDIR still has the value it was built
        // with.
        SuitedProcess server;
        EXPECT_FALSE(server.Started());
        EXPECT_TRUE(server.Error().contains("too long")) << server.Error().toStdString();
        EXPECT_FALSE(server.Running());
    }
    if (had)
        qputenv("TMPDIR", saved);
    else
        qunsetenv("TMPDIR");
}

}  // namespace
