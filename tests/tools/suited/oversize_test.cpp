// Answers at the frame cap: a settings row is stored only when it can come back, an
// answer that does not fit is an error for its call, and an event that does not fit
// closes its link; no client is left waiting.

#include "SuitedFixture.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <vector>

namespace suitedtest {
namespace {

constexpr int kCapWaitMs = 20000;

Frame FrameOf(wire::Kind kind, uint32_t object, const QByteArray& member, std::vector<Value> values)
{
    Frame f;
    f.kind = kind;
    f.sequence = kind == wire::Kind::Event ? 0 : 1;
    f.object = object;
    f.member = member;
    f.values = std::move(values);
    return f;
}

// The bytes after the length field, as the codec writes them; -1 when it refuses the frame.
qsizetype BodyBytes(const Frame& frame)
{
    QByteArray bytes;
    return wire::Encode(frame, bytes) ? bytes.size() - 4 : -1;
}

// How long a value makes a row's DoneGettingSettings event exactly as long as the cap allows.
qsizetype ValueAtTheCap(const rqm::typSettingsEntry& row)
{
    rqm::typSettingsEntry empty = row;
    empty.Value.clear();
    const qsizetype base =
        BodyBytes(FrameOf(wire::Kind::Event, kRequest, names::kDoneGettingSettings, {wire::Entry(empty), wire::Bool(true)}));
    return wire::kMaxFrameBytes - base;
}

class SuitedOversize : public SuitedSessionTest {
protected:
    SuitedOversize() : SuitedSessionTest(3) {}

    // A row near the cap is 16 MiB to carry, store and log, which a loaded machine under the
// sanitizers takes seconds over: every call here waits as long.
    void Put(const rqm::typSettingsEntry& row)
    {
        c_->Must(kRequest, names::kAddSettingsUpdate, {wire::Entry(row), wire::Bool(false)}, kCapWaitMs);
    }
    // The answer to UpdateSettings: 0 for a reply (its DoneUpdatingSettings is awaited), else the error.
    int32_t Update()
    {
        c_->Events().clear();
        const int32_t error = c_->ErrorOf(kRequest, names::kUpdateSettings, {}, kCapWaitMs);
        if (error == 0) {
            EXPECT_TRUE(c_->WaitForEvents(1));
        }
        return error;
    }
    // The rows that a send of one request brings, up to the last.
    std::vector<rqm::typSettingsEntry> Get(const rqm::typSettingsEntry& ask)
    {
        c_->Must(kRequest, names::kAddSettingsRequest, {wire::Entry(ask), wire::Bool(false)}, kCapWaitMs);
        c_->Events().clear();
        c_->Must(kRequest, names::kGetRequestedSettings, {}, kCapWaitMs);
        std::vector<rqm::typSettingsEntry> rows;
        for (size_t n = 1; c_->WaitForEvents(n, kCapWaitMs); ++n) {
            const Frame& e = c_->Events()[n - 1];
            rows.push_back(wire::AsEntry(e.values.at(0)).value_or(rqm::typSettingsEntry{}));
            if (wire::AsBool(e.values.at(1)).value_or(true))
                break;
        }
        return rows;
    }

};

TEST_F(SuitedOversize, ARowIsStoredOnlyWhenItsAnswerFitsInAFrame)
{
    const rqm::typSettingsEntry big = Row("JSMITH", "VOSK", "TQPL", "GENERAL", "BIG", "", "desc");
    const qsizetype atCap = ValueAtTheCap(big);

    // One byte more and the answer would miss the cap, though the update call itself fits.
    rqm::typSettingsEntry over = big;
    over.Value = QByteArray(atCap + 1, 'o');
    ASSERT_GT(BodyBytes(FrameOf(wire::Kind::Call, kRequest, names::kAddSettingsUpdate,
                                {wire::Entry(over), wire::Bool(false)})),
              0);
    ASSERT_EQ(BodyBytes(FrameOf(wire::Kind::Event, kRequest, names::kDoneGettingSettings,
                                {wire::Entry(over), wire::Bool(true)})),
              -1);

    // Refused with the rest of its send: nothing of it is stored and the send is dropped.
    Put(Row("JSMITH", "VOSK", "TQPL", "GENERAL", "NEWKEY", "new"));
    Put(over);
    EXPECT_EQ(Update(), names::kErrBadArgument);
    EXPECT_TRUE(c_->Events().empty()) << "no DoneUpdatingSettings for a refused send";
    EXPECT_FALSE(Pending());
    EXPECT_EQ(Get(Row("JSMITH", "VOSK", "TQPL", "GENERAL", "BIG")), std::vector<rqm::typSettingsEntry>(1));
    EXPECT_EQ(Get(Row("JSMITH", "VOSK", "TQPL", "GENERAL", "NEWKEY")), std::vector<rqm::typSettingsEntry>(1));

    // A stored value stays when a larger one is refused.
    rqm::typSettingsEntry larger = Row("JSMITH", "VOSK", "TQPL", "GENERAL", "ASCDSC", "", "ASCDSC?");
    larger.Value = QByteArray(ValueAtTheCap(larger) + 1, 'a');
    Put(larger);
    EXPECT_EQ(Update(), names::kErrBadArgument);
    const auto old = Get(Row("JSMITH", "VOSK", "TQPL", "GENERAL", "ASCDSC"));
    ASSERT_EQ(old.size(), 1u);
    EXPECT_EQ(old[0].Value, " 1");

    // Exactly at the cap it is stored and comes back whole.
    rqm::typSettingsEntry fits = big;
    fits.Value = QByteArray(atCap, 'f');
    fits.Value[0] = '\0';
    fits.Value[atCap - 1] = '\xff';
    Put(fits);
    EXPECT_EQ(Update(), 0);
    const auto back = Get(Row("JSMITH", "VOSK", "TQPL", "GENERAL", "BIG"));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0], fits);
}

TEST_F(SuitedOversize, AnEventThatCannotBeSentClosesItsLinkAndIsLogged)
{
    rqm::typSettingsEntry row = Row("JSMITH", "VOSK", "TQPL", "GENERAL", "BIG", "", "");
    row.Value = QByteArray(ValueAtTheCap(row), 'v');
    Put(row);
    ASSERT_EQ(Update(), 0);

    // Asked for with a trailing blank (the same row) the event is one byte too long.
    auto witness = Session();
    c_->Must(kRequest, names::kAddSettingsRequest,
             {wire::Entry(Row("JSMITH ", "VOSK", "TQPL", "GENERAL", "BIG")), wire::Bool(false)}, kCapWaitMs);
    c_->SendCall(kRequest, names::kGetRequestedSettings, {});
    EXPECT_TRUE(c_->WaitClosed(kCapWaitMs)) << "the client sees the link lost instead of waiting";

    const QJsonArray links = Admin({{"cmd", "list"}}).value("links").toArray();
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(witness->ErrorOf(1, QByteArray(names::kMessageGet) + "strUserName", {}, kCapWaitMs), 0);
    const auto closes = server_->Messages("close");
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_NE(closes[0].value("link").toInt(), links[0].toObject().value("link").toInt());
    EXPECT_TRUE(closes[0].value("why").toString().contains(names::kDoneGettingSettings));
}

TEST_F(SuitedOversize, AnAnswerThatDoesNotFitIsAnErrorForItsCall)
{
    auto c = Link();
    ASSERT_TRUE(c->Hello());
    // The registration answer carries the session id back with a flag: six bytes more.
    const qsizetype idAtCap =
        wire::kMaxFrameBytes - BodyBytes(FrameOf(wire::Kind::Call, 1, names::kSetNormalProgramInstanceID, {Value(QByteArray())}));
    // An unknown command is named in the error's description.
    const qsizetype cmdAtCap =
        wire::kMaxFrameBytes - BodyBytes(FrameOf(wire::Kind::Call, 1, names::kMessageToRQM, {Coll({{"CMD", ""}})}));
    const struct {
        const char* name;
        QByteArray member;
        std::vector<Value> args;
        bool registered;
    } cases[] = {
        {"a reply", names::kSetNormalProgramInstanceID, {Value(QByteArray(idAtCap, 'S'))}, false},
        {"an error", names::kMessageToRQM, {Coll({{"CMD", QByteArray(cmdAtCap, 'C')}})}, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        if (k.registered) {
            ASSERT_TRUE(c->Register(Sid("SID0001")));
        }
        ASSERT_GT(BodyBytes(FrameOf(wire::Kind::Call, 1, k.member, k.args)), 0);
        const auto answer = c->Call(1, k.member, k.args, kCapWaitMs);
        ASSERT_TRUE(answer) << "answered, not dropped";
        EXPECT_EQ(answer->kind, wire::Kind::Error);
        EXPECT_EQ(ErrorNumber(*answer), names::kErrBadArgument);
        EXPECT_LT(Text(answer->values.at(1)).size(), 1000);
        EXPECT_TRUE(c->Connected());
    }
    EXPECT_EQ(c->ErrorOf(1, QByteArray(names::kMessageGet) + "strUserName", {}, kCapWaitMs), 0) << "the link goes on";
}

}  // namespace
}  // namespace suitedtest
