// The proxy's answers that come late, against a scripted server that answers each send at
// once and sends what the send asked for only when the test says: while a newer send of the
// same kind waits, or when no send waits at all. An answer reaches only the send it answers,
// by the order in which the sends went; one that answers nothing of ours is let go.

#include "FakeServer.h"
#include "ProxyTestSupport.h"

#include "platform/rqm/WireNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

namespace proxylate {

using settings::MFProxy;
using settings::Settings;
using namespace settingstest;
namespace names = rqm::names;
namespace wire = rqm::wire;

// One step of a case: the proxy sends, or the server answers.
enum class Do {
    AskGeneral,         // a settings send asking for section GENERAL
    AskRoute,           // a settings send asking for section MROUTE
    AskGeneralOddReply, // the same as AskGeneral, answered with a value nobody reads
    AnswerGeneral,      // the server sends one row of GENERAL (ASCDSC = the step's value)
    AnswerRoute,        // the server sends one row of MROUTE (PRINTER = the step's value)
    Update,             // a send of updates
    UpdateRefused,      // a send of updates the server refuses
    AnswerUpdate,       // the server says updates are stored
    AskMF,              // a send of master-file requests
    AnswerMF,           // the server says the master files are in
};

struct Step {
    Do what;
    const char* value = "";
};

struct Case {
    const char* name;
    std::vector<Step> steps;
    // What holds at the end.
    int settingsArrivals;  // the start-up chain's DoneGettingSettings ran so often
    const char* general;   // GENERAL/ASCDSC as the proxy answers it ("-" for none)
    const char* route;     // MROUTE/PRINTER as the proxy answers it ("-" for none)
    size_t settingsWaiting;
    bool updatesStored;    // gbooDoneUpdatingSettings
    int mfArrivals;        // the start-up chain's DoneGettingMF ran so often
    int letGo;             // answers let go, each with its status line
};

bool IsAnswer(const Do what)
{
    return what == Do::AnswerGeneral || what == Do::AnswerRoute || what == Do::AnswerUpdate || what == Do::AnswerMF;
}

// The status lines by which the proxy shows an answer taken, or let go.
bool AnswerLine(const QString& line)
{
    return line.startsWith(QLatin1String("Receive DoneGettingSettings - ")) ||
           line.startsWith(QLatin1String("mRQMRequest_DoneUpdatingSettings ")) ||
           line.startsWith(QLatin1String("mRQMRequest_DoneGettingMF "));
}

bool LetGoLine(const QString& line) { return line.contains(QLatin1String("not asked for - let go")); }

class ProxyLateAnswers : public ::testing::Test {
protected:
    void SetUp() override { ResetAll(); }
    void TearDown() override
    {
        ResetAll();
        qunsetenv("ZRVRQM_SOCKET");
    }
};

TEST_F(ProxyLateAnswers, AnAnswerReachesOnlyTheSendItAnswers)
{
    const Case cases[] = {
        {"rows of an earlier send while a newer one waits",
         {{Do::AskGeneral}, {Do::AskRoute}, {Do::AnswerGeneral, " 5"}},
         1, " 5", "-", 1, false, 0, 0},
        {"rows of both sends, in the order they went",
         {{Do::AskGeneral}, {Do::AskRoute}, {Do::AnswerGeneral, " 5"}, {Do::AnswerRoute, "LP9"}},
         2, " 5", "LP9", 0, false, 0, 0},
        {"rows when no send waits",
         {{Do::AnswerGeneral, " 5"}},
         0, "-", "-", 0, false, 0, 1},
        {"rows after every send was answered",
         {{Do::AskRoute}, {Do::AnswerRoute, "LP9"}, {Do::AnswerGeneral, " 5"}},
         1, "-", "LP9", 0, false, 0, 1},
        // The server took the send: its rows answer it, not the next send, whose section
        // keeps the rows held until its own answer comes.
        {"a send taken though its reply held more than asked",
         {{Do::AskRoute}, {Do::AnswerRoute, "LP1"}, {Do::AskGeneralOddReply}, {Do::AskRoute}, {Do::AnswerGeneral, " 5"}},
         2, " 5", "LP1", 1, false, 0, 0},
        {"the stored note of an earlier update while a newer one waits",
         {{Do::Update}, {Do::Update}, {Do::AnswerUpdate}},
         0, "-", "-", 0, false, 0, 0},
        {"the stored notes of both updates",
         {{Do::Update}, {Do::Update}, {Do::AnswerUpdate}, {Do::AnswerUpdate}},
         0, "-", "-", 0, true, 0, 0},
        {"the stored note of an update when the newest was refused",
         {{Do::Update}, {Do::UpdateRefused}, {Do::AnswerUpdate}},
         0, "-", "-", 0, false, 0, 0},
        {"a stored note when no update waits",
         {{Do::AnswerUpdate}},
         0, "-", "-", 0, false, 0, 1},
        {"master files that were asked for",
         {{Do::AskMF}, {Do::AnswerMF}},
         0, "-", "-", 0, false, 1, 0},
        {"master files when no send waits",
         {{Do::AnswerMF}},
         0, "-", "-", 0, false, 0, 1},
        {"master files a second time for one send",
         {{Do::AskMF}, {Do::AnswerMF}, {Do::AnswerMF}},
         0, "-", "-", 0, false, 1, 1},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetAll();
        std::atomic<bool> oddReply{false};
        std::atomic<bool> refuseUpdate{false};
        rqmtest::FakeServer server([&](const wire::Frame& call) -> std::vector<rqmtest::Step> {
            const QByteArray& m = call.member;
            if (m == names::kAddSettingsRequest || m == names::kAddSettingsUpdate || m == names::kADDMF ||
                m == names::kRequestClientSessID)
                return {rqmtest::Reply(call, {wire::Long(1)})};
            if (m == names::kGetRequestedSettings && oddReply.exchange(false))
                return {rqmtest::Reply(call, {wire::Bytes("unread")})};
            if (m == names::kUpdateSettings && refuseUpdate.exchange(false))
                return {rqmtest::ErrorReply(call, 440, "refused")};
            return {rqmtest::Reply(call)};
        });
        server.Use();
        StatusLines status;
        int settingsArrivals = 0;
        int mfArrivals = 0;
        Settings().DoneGettingSettings = [&] { ++settingsArrivals; };
        Settings().DoneGettingMF = [&] { ++mfArrivals; };
        Settings().gMFProxy = std::make_unique<MFProxy>(3);
        MFProxy& p = *Settings().gMFProxy;
        p.Let_strSettingsUserID("JSMITH");
        p.Let_strSettingsAppID("VOSK");
        p.Let_strSettingsModID("TQPL");

        int answers = 0;
        for (const Step& step : c.steps) {
            switch (step.what) {
            case Do::AskGeneralOddReply:
                oddReply = true;
                [[fallthrough]];
            case Do::AskGeneral:
                p.AddSettingsRequest("GENERAL", "", true);
                p.GetRequestedSettings(true, 5);
                break;
            case Do::AskRoute:
                p.AddSettingsRequest("MROUTE", "", false);
                p.GetRequestedSettings(true, 5);
                break;
            case Do::AnswerGeneral:
                server.Push(rqmtest::Event(
                    names::kDoneGettingSettings,
                    {wire::Entry(Row("GENERAL", "ASCDSC", step.value)), wire::Bool(true)}));
                break;
            case Do::AnswerRoute:
                server.Push(rqmtest::Event(
                    names::kDoneGettingSettings,
                    {wire::Entry(Row("MROUTE", "PRINTER", step.value)), wire::Bool(true)}));
                break;
            case Do::UpdateRefused:
                refuseUpdate = true;
                [[fallthrough]];
            case Do::Update:
                p.AddSettingsUpdate("GENERAL", "ASCDSC", " 1", "d", false);
                p.UpdateSettings();
                break;
            case Do::AnswerUpdate:
                server.Push(rqmtest::Event(names::kDoneUpdatingSettings, {}));
                break;
            case Do::AskMF:
                p.ADDMF("SYSCTL.D_USER", " ");
                p.GetRequestedMF();
                break;
            case Do::AnswerMF:
                server.Push(rqmtest::Event(names::kDoneGettingMF, {}));
                break;
            }
            if (!IsAnswer(step.what))
                continue;
            // Each answer is taken (or let go) before the next step: one status line each,
            // or, for master files taken, the start-up chain's step.
            ++answers;
            ASSERT_TRUE(PumpUntil([&] {
                return std::count_if(status.lines.begin(), status.lines.end(), AnswerLine) + mfArrivals >= answers;
            })) << "answer " << answers << " was not taken";
        }

        auto shown = [&](const char* section, const char* key) {
            const QByteArray value = p.strSettingValue(section, key, "-");
            return std::string(value.constData(), static_cast<size_t>(value.size()));
        };
        EXPECT_EQ(settingsArrivals, c.settingsArrivals);
        EXPECT_EQ(shown("GENERAL", "ASCDSC"), c.general);
        EXPECT_EQ(shown("MROUTE", "PRINTER"), c.route);
        EXPECT_EQ(p.SendsInFlight(), c.settingsWaiting);
        EXPECT_EQ(Settings().gbooDoneUpdatingSettings, c.updatesStored);
        EXPECT_EQ(mfArrivals, c.mfArrivals);
        EXPECT_EQ(std::count_if(status.lines.begin(), status.lines.end(), LetGoLine), c.letGo)
            << status.lines.join(QLatin1Char('\n')).toStdString();
        Settings().gMFProxy.reset();
    }
}

}  // namespace proxylate
