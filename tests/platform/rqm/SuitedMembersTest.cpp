// Every member of the message and request objects against the settings-server stand-in:
// each call's answer, and the line the server logged for it (member and arguments, byte
// for byte). The seed lives beside this file.

#include "AnswerWait.h"
#include "FakeServer.h"
#include "SuitedProcess.h"
#include "TestSupport.h"

#include "platform/kernel/NumberConverter.h"
#include "platform/rqm/RQMMessage.h"
#include "platform/rqm/RQMRequest.h"
#include "platform/rqm/WireNames.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Events.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTime>
#include <functional>
#include <unistd.h>

namespace {

using namespace rqm;
using rqmtest::PumpUntil;
using testsupport::ErrorOf;
using testsupport::SuitedProcess;

using Pairs = std::vector<std::pair<QByteArray, QByteArray>>;

// A missing or unreadable seed gives an empty array, which SetUp turns into a failure that names
// the path.
QByteArray Seed()
{
    QFile file(QStringLiteral(SUITED_MEMBERS_SEED));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The 7 characters are padded with 27 blanks to 34. Registration sends this padded form, while
// admin requests and the server's list of links name the same session without the blanks.
QByteArray SessionId() { return QByteArray("SIDM001").leftJustified(34, ' '); }

// The log writes every byte as the character of the same code.
QJsonValue T(const QByteArray& bytes) { return QString::fromLatin1(bytes); }
// Numbers and flags stand in the log as text, so L(180) equals T("180") and F(true) equals T("1").
// The comparison covers the text sent, not its type.
QJsonValue L(int32_t n) { return T(QByteArray::number(n)); }
QJsonValue F(bool flag) { return T(flag ? "1" : "0"); }
// The pairs go into an array and not into a JSON object, which would sort the keys and merge equal
// ones. This way the order of the entries is compared as well.
QJsonValue C(const Pairs& pairs)
{
    QJsonArray entries;
    for (const auto& [key, value] : pairs)
        entries.append(QJsonArray{T(key), T(value)});
    return QJsonObject{{"C", entries}};
}
// The seven fields are logged by position, without names, so their order here is part of what is
// checked.
QJsonValue E(const typSettingsEntry& r)
{
    return QJsonObject{{"A", QJsonArray{T(r.UserID), T(r.AppID), T(r.ModID), T(r.Section), T(r.Key), T(r.Value),
                                        T(r.Desc)}}};
}

// Add takes the value first and the key second, the reverse of a pair. Building from the same
// Pairs as C() keeps the collection that is sent and the log line that is expected from drifting
// apart.
kernel::ZRVCollection Collection(const Pairs& pairs)
{
    kernel::ZRVCollection c;
    for (const auto& [key, value] : pairs)
        c.Add(value, key);
    return c;
}

// A JSON document holds an array or an object at its top, so the value is wrapped in an array; a
// bare text "1" prints as ["1"].
std::string Json(const QJsonValue& value)
{
    return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).toStdString();
}

// An entry that is no record gives a marker text instead of a null dereference, so the comparison
// fails and shows at which position it stood.
std::vector<QByteArray> FieldOfEach(const kernel::ZRVCollection& records, const char* field)
{
    std::vector<QByteArray> out;
    for (const auto& entry : records) {
        const auto record = std::dynamic_pointer_cast<Record>(entry.Object());
        out.push_back(record ? record->Field(field) : QByteArray("<not a record>"));
    }
    return out;
}

// Gives each test a newly seeded server process, compares calls with that server's log and
// collects the events the objects raise. The test framework builds a new fixture for each test, so
// the counters and lists below start empty and a test may compare them with absolute numbers.
class SuitedMembers : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp skips the test body, so no test runs against a program or a
        // seed that is not there.
        ASSERT_TRUE(QFile::exists(SuitedProcess::Program())) << SuitedProcess::Program().toStdString();
        const QByteArray seed = Seed();
        ASSERT_FALSE(seed.isEmpty()) << "no seed at " << SUITED_MEMBERS_SEED;
        server_.emplace(seed);
        ASSERT_TRUE(server_->Started()) << server_->Error().toStdString();
        server_->Use();
    }
    void TearDown() override
    {
        // Both variables are cleared whether or not the test set them; the next test in this
        // process would otherwise inherit the address of a stopped server or a changed timeout.
        qunsetenv("ZRVRQM_SOCKET");
        qunsetenv("ZRVRQM_TIMEOUT_MS");
        // TearDown also runs when SetUp gave up before making the server, and then the optional is
        // empty.
        if (server_) {
            EXPECT_TRUE(server_->Shutdown()) << server_->Output().toStdString();
        }
    }

    // Runs one member and checks that the server logged exactly that one call, with
    // these arguments. Events must never arrive while `call` runs (see Watch).
    void ExpectCall(const QByteArray& member, const QJsonArray& args, const std::function<void()>& call)
    {
        // The log is counted before and after, and one more entry is expected. `call` must
        // therefore make exactly one server call; a helper call added inside it would fail the
        // count even if its own answer were right.
        const size_t before = server_->Messages("call").size();
        inCall_ = true;
        // Clears the flag if `call` throws past this function. Otherwise events delivered later
        // would be reported as arriving inside a call that had already ended.
        struct Reset {
            bool& flag;
            ~Reset() { flag = false; }
        } reset{inCall_};
        call();
        inCall_ = false;
        const auto calls = server_->Messages("call");
        // The assertion leaves this helper only, so the calling test goes on. It has to come first
        // because the checks below look at the last entry.
        ASSERT_EQ(calls.size(), before + 1) << member.constData();
        EXPECT_EQ(calls.back().value("member").toString(), QString::fromLatin1(member));
        EXPECT_EQ(calls.back().value("args").toArray(), args)
            << member.constData() << " logged " << Json(calls.back().value("args")) << ", expected " << Json(args);
    }
    // The error number a member raised, checked against the log as above.
    int32_t ExpectCallError(const QByteArray& member, const QJsonArray& args, const std::function<void()>& call)
    {
        // ErrorOf catches the error inside the lambda, so ExpectCall still reaches its log checks.
        // The number is 0 when nothing was raised, which lets a caller tell an unexpected success
        // from a failure.
        int32_t number = 0;
        ExpectCall(member, args, [&] { number = ErrorOf(call); });
        return number;
    }

    // Makes a message object and registers it on the seeded session. The process id goes first
    // because it needs no session. Both calls are logged too, which is why the checks count from
    // the log's current size and not from zero. A refused registration is reported, but the object
    // is still returned.
    std::unique_ptr<RQMMessage> Registered()
    {
        auto m = std::make_unique<RQMMessage>();
        m->Let_lngClientProcessID(static_cast<int32_t>(::getpid()));
        QByteArray sid = SessionId();
        EXPECT_TRUE(m->SetNormalProgramInstanceID(sid));
        Watch(*m);
        return m;
    }
    // Counts the events of an object and fails any that arrives inside a call.
    void Watch(RQMMessage& m)
    {
        // The handler captures the fixture, which outlives the objects made in a test body. A null
        // collection is recorded as a marker, so the event still counts and the mistake shows in
        // the comparison.
        QObject::connect(&m, &RQMMessage::MessageFromRQM, [this](std::shared_ptr<kernel::ZRVCollection> parms) {
            EXPECT_FALSE(inCall_) << "MessageFromRQM inside a call";
            pushed_.push_back(parms ? parms->Text("CMD") : QByteArray("<none>"));
        });
    }
    void Watch(RQMRequest& r)
    {
        // Rows and flags are appended together, so entry i of lastFlags_ belongs to entry i of
        // rows_. Tests that clear one list must clear the other.
        QObject::connect(&r, &RQMRequest::DoneGettingSettings, [this](const typSettingsEntry& row, bool last) {
            EXPECT_FALSE(inCall_) << "DoneGettingSettings inside a call";
            rows_.push_back(row);
            lastFlags_.push_back(last);
        });
        QObject::connect(&r, &RQMRequest::DoneUpdatingSettings, [this] {
            EXPECT_FALSE(inCall_) << "DoneUpdatingSettings inside a call";
            ++updated_;
        });
        QObject::connect(&r, &RQMRequest::DoneGettingMF, [this] {
            EXPECT_FALSE(inCall_) << "DoneGettingMF inside a call";
            ++mfArrived_;
        });
    }
    // Fails the test both when no answer came and when the answer is not ok, and prints the reason
    // or the answer itself. The result is returned so that a caller can assert on it and stop
    // before testing against a server that was not set up.
    bool Admin(const QJsonObject& request)
    {
        QString why;
        const auto answer = server_->Admin(request, 5000, &why);
        EXPECT_TRUE(answer) << why.toStdString();
        EXPECT_TRUE(answer && answer->value("ok").toBool())
            << (answer ? QJsonDocument(*answer).toJson().toStdString() : std::string());
        return answer && answer->value("ok").toBool();
    }
    // Answers an empty object when the list cannot be had or does not hold exactly one link. A
    // field read from it is then undefined and the caller's comparison fails, so each use also
    // checks that the process has a single link.
    QJsonObject OnlyLink()
    {
        const auto answer = server_->Admin({{"cmd", "list"}});
        if (!answer || answer->value("links").toArray().size() != 1)
            return {};
        return answer->value("links").toArray().at(0).toObject();
    }

    std::optional<SuitedProcess> server_;
    bool inCall_ = false;
    std::vector<QByteArray> pushed_;
    std::vector<typSettingsEntry> rows_;
    std::vector<bool> lastFlags_;
    int updated_ = 0;
    int mfArrived_ = 0;
};

// ---- Session values ---------------------------------------------------------------------

template <typename V>
struct Property {
    // The part of the wire name after "Message.Get." or "Message.Let.", used to build the member
    // name expected in the log.
    const char* name;
    V (RQMMessage::*get)();
    // A pointer to a member has to match the setter's signature exactly: texts are taken by const
    // reference, numbers and flags by value.
    void (RQMMessage::*let)(std::conditional_t<std::is_same_v<V, QByteArray>, const QByteArray&, V>);
};

// One identifier yields the name and both functions, so the three cannot disagree.
// ZRV_PROP(strDesc) becomes {"strDesc", &RQMMessage::strDesc, &RQMMessage::Let_strDesc}.
#define ZRV_PROP(name) {#name, &RQMMessage::name, &RQMMessage::Let_##name}

// The order counts, because the names are compared with the wire's list index by index. A new
// property goes into both lists at the same place.
const Property<QByteArray> kTextProperties[] = {
    ZRV_PROP(strSessionID),     ZRV_PROP(strCallingProgram), ZRV_PROP(strDesc),          ZRV_PROP(strProcessInfo),
    ZRV_PROP(strPort),          ZRV_PROP(strRQMPort),        ZRV_PROP(strCID),           ZRV_PROP(strServer),
    ZRV_PROP(strKeyString1),    ZRV_PROP(strKeyString2),     ZRV_PROP(strCMDSessionID),  ZRV_PROP(strUserSuper),
    ZRV_PROP(strSecurityParms), ZRV_PROP(strServerUserName), ZRV_PROP(strUserCSSFDiNo),  ZRV_PROP(strWEBAPIURL),
    ZRV_PROP(strWEBAPIPARMS),   ZRV_PROP(strWEBAPIAUTH),     ZRV_PROP(strPasswordKey1),  ZRV_PROP(strPasswordKey2),
    ZRV_PROP(strUserXrefNo),    ZRV_PROP(strUserDiName),     ZRV_PROP(strUserName),      ZRV_PROP(strUserDiNo),
    ZRV_PROP(strUserYear),      ZRV_PROP(strUserSite),       ZRV_PROP(strBeginSentinel), ZRV_PROP(strEndSentinel),
    ZRV_PROP(strZRVMode),
};
// Values tested in one direction only, such as lngTVNInstanceID, are not in these tables; they
// have a test of their own below.
const Property<int32_t> kLongProperties[] = {
    ZRV_PROP(lnghWndfrmMain), ZRV_PROP(lngserverRK07Status), ZRV_PROP(lngConnectionWaitTime), ZRV_PROP(ClientSessID)};
const Property<bool> kFlagProperties[] = {ZRV_PROP(booCanLoadTest), ZRV_PROP(booCanLog)};

#undef ZRV_PROP

// Both lengths are deduced from the arrays. The sizes are asserted first, since the loop would
// otherwise read past the shorter list, and the names are compared as text and not as pointers.
template <typename V, size_t N, size_t M>
void ExpectSameNames(const Property<V> (&table)[N], const char* const (&names)[M])
{
    ASSERT_EQ(N, M);
    for (size_t i = 0; i < N; ++i)
        EXPECT_STREQ(table[i].name, names[i]);
}

// The loops over the tables in the other tests depend on this one: a property missing from a table
// would go untested there without any failure.
TEST_F(SuitedMembers, TheTablesNameEveryPropertyOnTheWire)
{
    ExpectSameNames(kTextProperties, names::kMessageTextProperties);
    ExpectSameNames(kLongProperties, names::kMessageLongProperties);
    ExpectSameNames(kFlagProperties, names::kMessageFlagProperties);
}

TEST_F(SuitedMembers, EveryReadWriteValueIsStoredAndAnsweredByteForByte)
{
    auto m = Registered();
    // Seeded values first, as the control centre left them.
    ExpectCall("Message.Get.strUserName", {}, [&] { EXPECT_EQ(m->strUserName(), "JSMITH"); });
    ExpectCall("Message.Get.strSessionID", {}, [&] { EXPECT_EQ(m->strSessionID(), SessionId()); });
    // An empty text is a valid stored value and must come back as such, not as an error.
    ExpectCall("Message.Get.strWEBAPIAUTH", {}, [&] { EXPECT_EQ(m->strWEBAPIAUTH(), ""); });
    ExpectCall("Message.Get.ClientSessID", {}, [&] { EXPECT_EQ(m->ClientSessID(), 77); });
    ExpectCall("Message.Get.lnghWndfrmMain", {}, [&] { EXPECT_EQ(m->lnghWndfrmMain(), 0); });
    ExpectCall("Message.Get.booCanLog", {}, [&] { EXPECT_TRUE(m->booCanLog()); });
    ExpectCall("Message.Get.booCanLoadTest", {}, [&] { EXPECT_FALSE(m->booCanLoadTest()); });

    for (const auto& p : kTextProperties) {
        SCOPED_TRACE(p.name);
        // Blanks at both ends, a NUL and the top bytes: nothing is trimmed or decoded.
        const QByteArray value = "  " + QByteArray(p.name) + QByteArray("\0\x80\xff\xe9 ", 5);
        // The tail is built with its length of 5, since the NUL would end a plain literal. For
        // strDesc the value is 2 + 7 + 5 = 14 bytes. The log check shows the bytes arrived, and
        // the read after it shows they were stored.
        ExpectCall(QByteArray("Message.Let.") + p.name, {T(value)}, [&] { ((*m).*p.let)(value); });
        ExpectCall(QByteArray("Message.Get.") + p.name, {}, [&] { EXPECT_EQ(((*m).*p.get)(), value); });
        // Writing the empty text over the value shows that it replaces what was stored and is not
        // taken for a missing argument.
        ExpectCall(QByteArray("Message.Let.") + p.name, {T("")}, [&] { ((*m).*p.let)(""); });
        ExpectCall(QByteArray("Message.Get.") + p.name, {}, [&] { EXPECT_EQ(((*m).*p.get)(), ""); });
    }
    for (const auto& p : kLongProperties) {
        SCOPED_TRACE(p.name);
        // Both ends of the range and the values around zero must survive the trip through text.
        // 180 comes last on purpose: the second object below expects to find it.
        for (const int32_t value : {INT32_MIN, INT32_MAX, -1, 0, 180}) {
            ExpectCall(QByteArray("Message.Let.") + p.name, {L(value)}, [&] { ((*m).*p.let)(value); });
            ExpectCall(QByteArray("Message.Get.") + p.name, {}, [&] { EXPECT_EQ(((*m).*p.get)(), value); });
        }
    }
    for (const auto& p : kFlagProperties) {
        SCOPED_TRACE(p.name);
        // The flag is turned both ways whatever it was at the start, and ends as true, which the
        // second object below reads.
        for (const bool value : {true, false, true}) {
            ExpectCall(QByteArray("Message.Let.") + p.name, {F(value)}, [&] { ((*m).*p.let)(value); });
            ExpectCall(QByteArray("Message.Get.") + p.name, {}, [&] { EXPECT_EQ(((*m).*p.get)(), value); });
        }
    }
    // A second object on the same session reads what the first one wrote.
    RQMMessage other;
    QByteArray sid = SessionId();
    ASSERT_TRUE(other.SetNormalProgramInstanceID(sid));
    EXPECT_TRUE(other.booCanLog());
    EXPECT_EQ(other.ClientSessID(), 180);
}

TEST_F(SuitedMembers, ReadOnlyAndWriteOnlyValues)
{
    auto m = Registered();
    ExpectCall("Message.Get.lngTVNInstanceID", {}, [&] { EXPECT_EQ(m->lngTVNInstanceID(), 4); });
    // The value is changed on the server's side, behind the client's back. Reading 7 after 4 shows
    // that each read asks the server and no earlier answer is kept.
    ASSERT_TRUE(Admin({{"cmd", "set"}, {"session", "SIDM001"}, {"name", "instance"}, {"value", "7"}}));
    ExpectCall("Message.Get.lngTVNInstanceID", {}, [&] { EXPECT_EQ(m->lngTVNInstanceID(), 7); });

    // Date and time as stored; blank is a valid answer.
    ExpectCall("Message.Get.ServerDate", {}, [&] { EXPECT_EQ(m->ServerDate(), "20240131"); });
    ExpectCall("Message.Get.ServerTime", {}, [&] { EXPECT_EQ(m->ServerTime(), ""); });
    ASSERT_TRUE(Admin({{"cmd", "set"}, {"session", "SIDM001"}, {"name", "ServerTime"}, {"value", "235959"}}));
    ExpectCall("Message.Get.ServerTime", {}, [&] { EXPECT_EQ(m->ServerTime(), "235959"); });

    ExpectCall("Message.Get.booTVNSessComboUsed", {}, [&] { EXPECT_TRUE(m->booTVNSessComboUsed()); });
    ASSERT_TRUE(Admin({{"cmd", "set"}, {"session", "SIDM001"}, {"name", "booTVNSessComboUsed"}, {"value", "0"}}));
    ExpectCall("Message.Get.booTVNSessComboUsed", {}, [&] { EXPECT_FALSE(m->booTVNSessComboUsed()); });

    // A session with no stored date or time answers the server's clock.
    ASSERT_TRUE(Admin({{"cmd", "set"}, {"session", "SIDREFUSED"}, {"name", "refused"}, {"value", "0"}}));
    {
        // This session is refused as seeded, and the admin request above lifts that. It has no
        // date or time of its own stored, which is the case wanted here.
        RQMMessage other;
        QByteArray sid = "SIDREFUSED";
        ASSERT_TRUE(other.SetNormalProgramInstanceID(sid));
        // The date is taken on both sides of the call because midnight may pass in between. With
        // 20240131 before and 20240201 after, either answer is right.
        const QByteArray before = QDate::currentDate().toString("yyyyMMdd").toLatin1();
        QByteArray date;
        ExpectCall("Message.Get.ServerDate", {}, [&] { date = other.ServerDate(); });
        const QByteArray after = QDate::currentDate().toString("yyyyMMdd").toLatin1();
        EXPECT_TRUE(date == before || date == after) << date.toStdString();
        QByteArray time;
        ExpectCall("Message.Get.ServerTime", {}, [&] { time = other.ServerTime(); });
        // Only the form is checked, since the clock moves on during the call: 235959 passes, while
        // an hour of 24 or a missing digit does not.
        EXPECT_TRUE(QTime::fromString(QString::fromLatin1(time), "HHmmss").isValid()) << time.toStdString();
        // A flag with no stored value reads as false.
        ExpectCall("Message.Get.booTVNSessComboUsed", {}, [&] { EXPECT_FALSE(other.booTVNSessComboUsed()); });
    }
    // The link follows its last registration.
    QByteArray sid = SessionId();
    ASSERT_TRUE(m->SetNormalProgramInstanceID(sid));

    // The process id is the link's, not the session's.
    ExpectCall("Message.Let.lngClientProcessID", {L(4242)}, [&] { m->Let_lngClientProcessID(4242); });
    // Registered() had sent the real process id; the later value replaces it on the link without a
    // new registration.
    EXPECT_EQ(OnlyLink().value("process").toInteger(), 4242);
}

// ---- Registration -----------------------------------------------------------------------

TEST_F(SuitedMembers, RegistrationAnswersForEachKindOfSessionId)
{
    struct Case {
        const char* what;
        QByteArray sid;
        bool registered;
    };
    // The known id stands last, because the checks after the loop expect the link to end on
    // SIDM001. The refused ids come before it, so each of them is tried on a link that has no
    // session yet.
    const Case cases[] = {
        {"unknown", "NOSUCHSESSION", false},
        {"refused by the control centre", "SIDREFUSED", false},
        {"empty", "", false},
        {"blank", "      ", false},
        {"known, blank-padded", SessionId(), true},
    };
    RQMMessage m;
    ExpectCall("Message.Let.lngClientProcessID", {L(::getpid())},
               [&] { m.Let_lngClientProcessID(static_cast<int32_t>(::getpid())); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy is passed so that it can be compared afterwards: the argument must come back
        // unchanged, whether the id was accepted or refused.
        QByteArray sid = c.sid;
        ExpectCall("Message.SetNormalProgramInstanceID", {T(c.sid)},
                   [&] { EXPECT_EQ(m.SetNormalProgramInstanceID(sid), c.registered); });
        EXPECT_EQ(sid, c.sid);
        // The result of the registration is confirmed by a call that needs a session: 0 means it
        // went through, and after a refusal the error for a missing session is expected.
        EXPECT_EQ(ErrorOf([&] { m.strUserName(); }), c.registered ? 0 : names::kErrNoSession);
    }
    // The id was sent with its blanks, but the link shows it without them.
    EXPECT_EQ(OnlyLink().value("session").toString(), "SIDM001");
    EXPECT_EQ(OnlyLink().value("process").toInteger(), ::getpid());
}

// ---- Carried requests -------------------------------------------------------------------

QByteArray PresetLoadRecord()
{
    // A blank record of fixed size with fields laid over it by offset. Each replacement has to be
    // exactly as long as the bytes it covers, as "UTL " is 4 bytes at offset 4; a shorter or
    // longer one would shift all the fields behind it and change the total of 2792.
    QByteArray record(2792, ' ');
    record.replace(0, 2, kernel::NumberToText(1, 4, 0));
    record.replace(2, 2, kernel::NumberToText(0, 4, 0));
    record.replace(4, 4, "UTL ");
    record.replace(8, 8, "PFLXFR  ");
    record.replace(16, 2, "01");
    record.replace(136, 2, kernel::NumberToText(1, 4, 0));
    record.replace(138, 2, kernel::NumberToText(34, 4, 0));
    // The length is given because of the NUL in the middle. These three bytes are looked for at
    // the same offset in the answer, to show that the record travels as bytes and not as text.
    record.replace(2452, 3, QByteArray("\xfe\0\x81", 3));
    return record;
}

TEST_F(SuitedMembers, MessageToRQMCarriesEveryRequestAndReplacesTheReply)
{
    auto m = Registered();
    struct Case {
        const char* what;
        Pairs request;
        // Assertions inside a check leave the lambda only, so the loop goes on to the next
        // request.
        std::function<void(const kernel::ZRVCollection&)> check;
    };
    const Case cases[] = {
        {"registration",
         {{"CMD", "ProcessRQMRequest"}, {"SetupNormalProgram", "ZRVRQM"}, {"ProgramName", "Skarnel"}},
         [&](const kernel::ZRVCollection& reply) {
             // The reply is empty, so the effect is looked up in the server's list of links
             // instead.
             EXPECT_EQ(reply.Count(), 0);
             EXPECT_EQ(OnlyLink().value("program").toString(), "Skarnel");
         }},
        {"rights set-up",
         {{"CMD", "ProcessSecurity"}, {"Mode", "Setup"}, {"FiscalYear", "24"}},
         [](const kernel::ZRVCollection& reply) {
             EXPECT_EQ(reply.Text("FiscalYear"), "24");
             EXPECT_EQ(reply.Text("ModuleCount"), "1");
             EXPECT_EQ(reply.Text("TaskCount"), "1");
         }},
        {"user security",
         {{"CMD", "AccvelRequestAll"}, {"REFRESH", "True"}},
         [](const kernel::ZRVCollection& reply) {
             // Whole lists are compared, so the order of the records is checked along with their
             // fields, and both lists follow the same order.
             EXPECT_EQ(FieldOfEach(reply, names::kAccvelProgram), (std::vector<QByteArray>{"tvnknu", "tvnabc"}));
             EXPECT_EQ(FieldOfEach(reply, names::kAccvelParms), (std::vector<QByteArray>{"ALICE   Y", "@"}));
         }},
        {"help links of one program",
         {{"CMD", "HelpRetrieveProgramLinks"}, {"ONLYLOADFORAPP", "skarnel"}},
         [](const kernel::ZRVCollection& reply) {
             // Three entries: the count itself and the two links it announces.
             ASSERT_EQ(reply.Count(), 3);
             EXPECT_EQ(reply.Text("ProgramLinkCount"), "2");
             EXPECT_EQ(reply.Text("ProgramLink0001"), "p2dl<|>skarnel<|>key1<|>mt<|>Title one");
             EXPECT_EQ(reply.Text("ProgramLink0002"), "p2dl<|>skarnel<|>key2<|>mt<|>Title two");
         }},
        {"help links, the program named in another case",
         {{"CMD", "HelpRetrieveProgramLinks"}, {"ONLYLOADFORAPP", "SKARNEL "}},
         [](const kernel::ZRVCollection& reply) { EXPECT_EQ(reply.Text("ProgramLinkCount"), "2"); }},
        {"help links of every program",
         {{"CMD", "HelpRetrieveProgramLinks"}},
         [](const kernel::ZRVCollection& reply) {
             // The number in a key is the link's place in this answer and not a fixed id.
             // ProgramLink0002 was key2 when one program was asked for, and is the other program's
             // key9 here.
             EXPECT_EQ(reply.Text("ProgramLinkCount"), "3");
             EXPECT_EQ(reply.Text("ProgramLink0002"), "p2dl<|>other<|>key9<|>mt<|>Other");
         }},
        {"preset load",
         {{"CMD", "Preset"}, {"Preset_Rec", PresetLoadRecord()}},
         [](const kernel::ZRVCollection& reply) {
             const QByteArray answer = reply.Text("Preset_Rec");
             // The size is asserted before any offset is used, since a short answer would give cut
             // or empty fields and misleading failures below.
             ASSERT_EQ(answer.size(), 2792);
             EXPECT_EQ(kernel::TextToNumber(answer.mid(2, 2), 0), 0);
             // The request had blanks here and at offset 412, so these texts can only come from
             // the server.
             EXPECT_EQ(answer.mid(18, 16), QByteArray("RPT1").leftJustified(16, ' '));
             EXPECT_EQ(answer.mid(412, 60), QByteArray("first record").leftJustified(60, ' '));
             EXPECT_EQ(answer.mid(2452, 3), QByteArray("\xfe\0\x81", 3));
         }},
        {"log record",
         {{"Request", "Log"}, {"Type", "45"}, {"Program", "ZRVTolqa"}, {"Extra9", "**9**"}, {"Extra10", "**10**"}},
         [](const kernel::ZRVCollection& reply) { EXPECT_EQ(reply.Count(), 0); }},
        {"message record",
         {{"Request", "Message"}, {"Rec_Type", "03"}, {"To", "JSMITH"}, {"Start_Date", "20031031"},
          {"Start_Time", "00000000"}, {"End_Date", "20031031"}, {"End_Time", "99999999"}, {"Sender", "JSMITH"},
          {"Message", "This is the message text..."}},
         [](const kernel::ZRVCollection& reply) { EXPECT_EQ(reply.Count(), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const kernel::ZRVCollection request = Collection(c.request);
        kernel::ZRVCollection reply;
        // A leftover entry is planted before each call. It must be gone afterwards even when the
        // server answers with nothing, which shows that the reply is replaced and not added to.
        reply.Add(QByteArray("left over"), "STALE");
        ExpectCall("Message.MessageToRQM", {C(c.request)}, [&] { m->MessageToRQM(request, reply); });
        EXPECT_FALSE(reply.Exists("STALE"));
        c.check(reply);
    }

    // A request the server does not know is an error, and the reply is left alone.
    const Pairs unknown = {{"CMD", "NoSuchRequest"}};
    // Here the planted entry must survive: the call fails before the reply is touched, so a caller
    // still has its old contents after an error.
    kernel::ZRVCollection reply;
    reply.Add(QByteArray("kept"), "STALE");
    EXPECT_EQ(ExpectCallError("Message.MessageToRQM", {C(unknown)},
                              [&] { m->MessageToRQM(Collection(unknown), reply); }),
              names::kErrBadArgument);
    EXPECT_EQ(reply.Text("STALE"), "kept");
}

// ---- Rights, user security, hosts -------------------------------------------------------

TEST_F(SuitedMembers, RightsComeBackPerYearKeyedByModuleOrTask)
{
    auto m = Registered();
    // Each part of a key is padded to 16 characters, so a module key is 32 long and a task key 48.
    // Without the padding the lookup by key below would not find the entry.
    const QByteArray moduleKey =
        QByteArray("BRANTEL").leftJustified(16, ' ') + QByteArray("SKARNEL").leftJustified(16, ' ');
    const QByteArray taskKey = moduleKey + QByteArray("MAIN").leftJustified(16, ' ');
    struct Case {
        const char* member;
        // Both members have the same signature, so one table can drive them through a pointer.
        std::shared_ptr<kernel::ZRVCollection> (RQMMessage::*call)(const QByteArray&);
        QByteArray year;
        QByteArray key;  // empty: no rights that year
        QByteArray access, options;
    };
    const Case cases[] = {
        {"Message.colModuleSecForYear", &RQMMessage::colModuleSecForYear, "24", moduleKey, "W", "YN"},
        {"Message.colTaskSecForYear", &RQMMessage::colTaskSecForYear, "24", taskKey, "R", "NNY"},
        {"Message.colModuleSecForYear", &RQMMessage::colModuleSecForYear, "23", "", "", ""},
        {"Message.colTaskSecForYear", &RQMMessage::colTaskSecForYear, "23", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.member) + " " + c.year.toStdString());
        std::shared_ptr<kernel::ZRVCollection> rights;
        ExpectCall(c.member, {T(c.year)}, [&] { rights = ((*m).*c.call)(c.year); });
        // A year without rights gives an empty collection and not a null pointer, so this holds
        // for all four cases.
        ASSERT_TRUE(rights);
        if (c.key.isEmpty()) {
            EXPECT_EQ(rights->Count(), 0);
            continue;
        }
        ASSERT_EQ(rights->Count(), 1);
        ASSERT_TRUE(rights->Exists(c.key));
        // The collection holds plain objects; the cast is asserted because the two fields are read
        // through it.
        const auto entry = std::dynamic_pointer_cast<Record>(rights->Object(c.key));
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->Field(names::kRightsAccessFlag), c.access);
        EXPECT_EQ(entry->Field(names::kRightsOption), c.options);
    }
}

TEST_F(SuitedMembers, UserSecuritySlicesAndModuleHosts)
{
    auto m = Registered();
    struct Slice {
        QByteArray program;
        int32_t start, length;
        QByteArray answer;
    };
    // Starts count from 1 and a length of 0 means up to the end. The stored text for tvnknu is
    // "ALICE   Y", nine characters: from 7 on that gives "  Y", and 5 characters from 9 are cut to
    // the single "Y" that is left. The program's case does not matter, and an unknown program
    // answers an empty text instead of an error.
    const Slice slices[] = {
        {"TVNKNU", 1, 5, "ALICE"},  {"tvnknu", 7, 0, "  Y"}, {"tvnknu", 9, 5, "Y"},
        {"tvnabc", 1, 1, "@"},      {"nosuch", 1, 5, ""},
    };
    for (const Slice& s : slices) {
        SCOPED_TRACE(s.program.toStdString() + " " + std::to_string(s.start));
        ExpectCall("Message.ProcessRequestForACCVEL", {T(s.program), L(s.start), L(s.length)},
                   [&] { EXPECT_EQ(m->ProcessRequestForACCVEL(s.program, s.start, s.length), s.answer); });
    }

    struct Host {
        const char* member;
        QByteArray (RQMMessage::*call)(const QByteArray&, const QByteArray&, const QByteArray&);
        QByteArray app, module, fallback, answer;
    };
    // The same members are asked for a stored module and for one without a host, so that a
    // returned default can be told from a stored value.
    const Host hosts[] = {
        {"Message.GetServerIPFromModuleName", &RQMMessage::GetServerIPFromModuleName, "BRANTEL", "SKARNEL", "d",
         "10.1.2.3"},
        {"Message.GetServerPortFromModuleName", &RQMMessage::GetServerPortFromModuleName, "BRANTEL", "SKARNEL", "d",
         "30123"},
        // Ids are matched without regard to case or trailing blanks.
        {"Message.GetServerIPFromModuleName", &RQMMessage::GetServerIPFromModuleName, "brantel  ", "skarnel", "d",
         "10.1.2.3"},
        // No stored host: the caller's default comes back as it was sent.
        {"Message.GetServerIPFromModuleName", &RQMMessage::GetServerIPFromModuleName, "BRANTEL", "OTHER",
         " 127.0.0.1 ", " 127.0.0.1 "},
        {"Message.GetServerPortFromModuleName", &RQMMessage::GetServerPortFromModuleName, "BRANTEL", "OTHER", "30001",
         "30001"},
    };
    for (const Host& h : hosts) {
        SCOPED_TRACE(std::string(h.member) + " " + h.module.toStdString());
        ExpectCall(h.member, {T(h.app), T(h.module), T(h.fallback)},
                   [&] { EXPECT_EQ(((*m).*h.call)(h.app, h.module, h.fallback), h.answer); });
    }
    ASSERT_TRUE(Admin({{"cmd", "host"}, {"app", "BRANTEL"}, {"module", "OTHER"}, {"address", "host2"}, {"port", "7"}}));
    // The same module answered the caller's default above. Now that a host is stored, the default
    // "x" must no longer come back.
    EXPECT_EQ(m->GetServerIPFromModuleName("BRANTEL", "OTHER", "x"), "host2");
    EXPECT_EQ(m->GetServerPortFromModuleName("BRANTEL", "OTHER", "x"), "7");
}

TEST_F(SuitedMembers, HelpRequestsAndKeyLookupsPassTheirFourTexts)
{
    auto m = Registered();
    // The explicit length of 4 keeps the NUL and what follows it. The same text is used below
    // where each of its bytes must reach the log.
    const QByteArray odd("K\0\xff ", 4);
    ExpectCall("Message.HelpAddRequest", {T("Show"), T("M"), T("skarnel"), T("mt")},
               [&] { m->HelpAddRequest("Show", "M", "skarnel", "mt"); });
    ExpectCall("Message.HelpAddRequestEx", {T("1"), T("Manual"), T(odd), T("")},
               [&] { m->HelpAddRequestEx("1", "Manual", odd, ""); });

    struct Lookup {
        const char* member;
        void (RQMMessage::*call)(QByteArray&, QByteArray&, QByteArray&, QByteArray&);
    };
    // The lookups take their texts by non-const reference and could write to them, so each round
    // starts with fresh variables.
    for (const Lookup& l : {Lookup{"Message.HelpFindKey", &RQMMessage::HelpFindKey},
                            Lookup{"Message.HelpFindKeyEx", &RQMMessage::HelpFindKeyEx}}) {
        SCOPED_TRACE(l.member);
        QByteArray a = "M", b = odd, c = "mt", d = "";
        ExpectCall(l.member, {T("M"), T(odd), T("mt"), T("")}, [&] { ((*m).*l.call)(a, b, c, d); });
        // The stand-in leaves the four texts as they were sent.
        EXPECT_EQ(a, "M");
        EXPECT_EQ(b, odd);
        EXPECT_EQ(c, "mt");
        EXPECT_EQ(d, "");
    }
}

// ---- Settings ---------------------------------------------------------------------------

TEST_F(SuitedMembers, SettingsRequestsAndUpdatesArriveAsEventsAfterTheSend)
{
    // The request object does not register itself. It works because this message object has
    // registered the link they share, so the message object is made first.
    auto m = Registered();
    RQMRequest r;
    Watch(r);
    ExpectCall("Request.Let.lngTVNInstanceID", {L(4)}, [&] { r.Let_lngTVNInstanceID(4); });
    // The server refuses 0, and the call is still logged with it: the client passes the value on
    // and leaves the judgement to the server.
    EXPECT_EQ(ExpectCallError("Request.Let.lngTVNInstanceID", {L(0)}, [&] { r.Let_lngTVNInstanceID(0); }),
              names::kErrBadArgument);

    ExpectCall("Request.Get.lngClientSessID", {}, [&] { EXPECT_EQ(r.lngClientSessID(), 77); });
    // Written through the message object and read through the request object, which shows that
    // both work on the same session.
    m->Let_ClientSessID(-3);
    ExpectCall("Request.Get.lngClientSessID", {}, [&] { EXPECT_EQ(r.lngClientSessID(), -3); });

    // An empty key asks for the whole section, and a named key for that one row. The first request
    // therefore brings two rows and the second brings one.
    const typSettingsEntry general{"JSMITH", "VOSK", "TQPL", "GENERAL", "", "", ""};
    const typSettingsEntry printer{"JSMITH", "VOSK", "TQPL", "MROUTE", "PRINTER", "", ""};
    // The number returned is the length of the queue after the addition: 1 here and 2 for the next
    // one.
    ExpectCall("Request.AddSettingsRequest", {E(general), F(true)},
               [&] { EXPECT_EQ(r.AddSettingsRequest(general, true), 1); });
    ExpectCall("Request.AddSettingsRequest", {E(printer), F(false)},
               [&] { EXPECT_EQ(r.AddSettingsRequest(printer, false), 2); });
    ExpectCall("Request.GetRequestedSettings", {}, [&] { r.GetRequestedSettings(); });
    // The send has returned, but no row may have been delivered yet; rows come when the events are
    // pumped.
    EXPECT_TRUE(rows_.empty());
    // Waits for the flagged row and not for a number of rows. The emptiness test comes first
    // because back() on an empty list is undefined.
    ASSERT_TRUE(PumpUntil([&] { return !lastFlags_.empty() && lastFlags_.back(); }));
    // The flag marks the end of the whole send and not of each request: the last row of the first
    // section is not flagged.
    EXPECT_EQ(lastFlags_, (std::vector<bool>{false, false, true}));
    ASSERT_EQ(rows_.size(), 3u);
    // The value keeps its leading blank.
    EXPECT_EQ(rows_[0], (typSettingsEntry{"JSMITH", "VOSK", "TQPL", "GENERAL", "ASCDSC", " 1", "ASCDSC?"}));
    EXPECT_EQ(rows_[1].Key, "WORDFONTNAME");
    EXPECT_EQ(rows_[2], (typSettingsEntry{"JSMITH", "VOSK", "TQPL", "MROUTE", "PRINTER", "LP1", "PRINTER NAME"}));

    // An update: queued, flagged, sent, confirmed by one event after the call.
    const typSettingsEntry update{"JSMITH", "VOSK", "TQPL", "GENERAL", "ASCDSC", QByteArray("-1\0\xff", 4), "d"};
    ExpectCall("Request.Get.booIfHaveSettingsToUpdate", {}, [&] { EXPECT_FALSE(r.booIfHaveSettingsToUpdate()); });
    ExpectCall("Request.AddSettingsUpdate", {E(update), F(false)},
               [&] { EXPECT_EQ(r.AddSettingsUpdate(update, false), 1); });
    ExpectCall("Request.Get.booIfHaveSettingsToUpdate", {}, [&] { EXPECT_TRUE(r.booIfHaveSettingsToUpdate()); });
    ExpectCall("Request.UpdateSettings", {}, [&] { r.UpdateSettings(); });
    // As with the rows, the confirmation must wait until the call has returned and the events are
    // pumped.
    EXPECT_EQ(updated_, 0);
    ASSERT_TRUE(PumpUntil([&] { return updated_ == 1; }));
    // Sending has emptied the queue of updates, so the flag is down again.
    EXPECT_FALSE(r.booIfHaveSettingsToUpdate());

    // The stored row comes back byte for byte; an empty section still ends with a flagged row.
    struct Ask {
        typSettingsEntry row;
        std::vector<QByteArray> values;
    };
    // The first entry reads back the update sent above. The second finds nothing and still expects
    // one row with an empty value, since a caller that waits for the flagged row would otherwise
    // wait in vain.
    const Ask asks[] = {
        {{"JSMITH", "VOSK", "TQPL", "GENERAL", "ASCDSC", "", ""}, {QByteArray("-1\0\xff", 4)}},
        {{"JSMITH", "VOSK", "TQPL", "NOSUCHSECTION", "", "", ""}, {""}},
    };
    for (const Ask& a : asks) {
        SCOPED_TRACE(a.row.Section.toStdString());
        // The flag left by the previous send would satisfy the wait below at once, before any new
        // row had come.
        rows_.clear();
        lastFlags_.clear();
        // The queue starts at 1 again, because the previous send took what was in it.
        EXPECT_EQ(r.AddSettingsRequest(a.row, true), 1);
        r.GetRequestedSettings();
        ASSERT_TRUE(PumpUntil([&] { return !lastFlags_.empty() && lastFlags_.back(); }));
        std::vector<QByteArray> values;
        for (const auto& row : rows_)
            values.push_back(row.Value);
        EXPECT_EQ(values, a.values);
        EXPECT_EQ(lastFlags_.size(), a.values.size());
    }
}

TEST_F(SuitedMembers, EachRequestObjectKeepsItsOwnQueuesAndEvents)
{
    auto m = Registered();
    // These two get their own handlers instead of Watch, which would gather the events of both in
    // the same lists and hide whose they were.
    RQMRequest asking, other;
    std::vector<QByteArray> askingKeys;
    int otherEvents = 0;
    QObject::connect(&asking, &RQMRequest::DoneGettingSettings,
                     [&](const typSettingsEntry& row, bool) { askingKeys.push_back(row.Key); });
    QObject::connect(&other, &RQMRequest::DoneGettingSettings, [&](const typSettingsEntry&, bool) { ++otherEvents; });
    QObject::connect(&other, &RQMRequest::DoneUpdatingSettings, [&] { ++otherEvents; });
    QObject::connect(&other, &RQMRequest::DoneGettingMF, [&] { ++otherEvents; });
    asking.Let_lngTVNInstanceID(4);
    other.Let_lngTVNInstanceID(4);

    // Both additions return 1, since each object counts its own queue. With a shared queue the
    // second would return 2.
    EXPECT_EQ(asking.AddSettingsRequest({"JSMITH", "VOSK", "TQPL", "MROUTE", "", "", ""}, true), 1);
    EXPECT_EQ(other.AddSettingsUpdate({"JSMITH", "VOSK", "TQPL", "MROUTE", "PRINTER", "LP2", ""}, false), 1);
    EXPECT_FALSE(asking.booIfHaveSettingsToUpdate());
    EXPECT_TRUE(other.booIfHaveSettingsToUpdate());
    asking.GetRequestedSettings();
    asking.ADDMF("SYSCTL.D_USER", " ", "");
    asking.GetRequestedMF(false);
    ASSERT_TRUE(PumpUntil([&] { return askingKeys.size() == 1; }));
    // The awaited row is here already; the extra turn gives an event sent to the wrong object time
    // to arrive before the zero below is checked.
    rt::PumpBriefly(20);
    EXPECT_EQ(askingKeys, std::vector<QByteArray>{"PRINTER"});
    EXPECT_EQ(otherEvents, 0);
    // What one object fetched is not the other's.
    EXPECT_EQ(ErrorOf([&] { other.GetMF("SYSCTL.D_USER"); }), names::kErrBadArgument);
    EXPECT_EQ(asking.GetMF("SYSCTL.D_USER")->Count(), 4);
}

TEST_F(SuitedMembers, AHandlerThatCallsAgainGetsItsEventsAfterItsOwnCall)
{
    auto m = Registered();
    RQMRequest r;
    r.Let_lngTVNInstanceID(4);
    std::vector<QByteArray> keys;
    // True while the handler makes its own calls. A row delivered during that time would enter the
    // handler a second time, and the check at its top would catch it.
    bool inner = false;
    bool askedAgain = false;
    QObject::connect(&r, &RQMRequest::DoneGettingSettings, [&](const typSettingsEntry& row, bool last) {
        EXPECT_FALSE(inner) << "a row came inside a call made by a handler";
        // The mark shows which row ended an answer, so the list below checks the order and the
        // flags together.
        keys.push_back(row.Key + (last ? "!" : ""));
        // Only the first row asks again; without this each new row would start another request and
        // the exchange would not end.
        if (askedAgain)
            return;
        // The first row asks for more while the rest of the first answer is still waiting.
        askedAgain = true;
        inner = true;
        EXPECT_FALSE(r.booIfHaveSettingsToUpdate());
        r.AddSettingsRequest({"JSMITH", "VOSK", "TQPL", "MROUTE", "", "", ""}, true);
        r.GetRequestedSettings();
        // A call on another object is made from within the handler too, since its answer has to be
        // found among the rows still waiting.
        EXPECT_EQ(m->strUserName(), "JSMITH");
        inner = false;
    });
    r.AddSettingsRequest({"JSMITH", "VOSK", "TQPL", "GENERAL", "", "", ""}, true);
    r.GetRequestedSettings();
    // Two rows of the first section and one of the second.
    ASSERT_TRUE(PumpUntil([&] { return keys.size() == 3; }));
    rt::PumpBriefly(20);
    // The rest of the first answer comes before the second answer, although the second request was
    // sent while that rest was still waiting.
    EXPECT_EQ(keys, (std::vector<QByteArray>{"ASCDSC", "WORDFONTNAME!", "PRINTER!"}));
}

// ---- Master files -----------------------------------------------------------------------

TEST_F(SuitedMembers, MasterFilesArriveOnceAndAreSortedAsTheSelectionAsks)
{
    auto m = Registered();
    RQMRequest r;
    Watch(r);
    r.Let_lngTVNInstanceID(4);

    // The third text is the suffix, so the two requests bring two separate files. The second is
    // later asked for as SYSCTL.D_USER01.
    ExpectCall("Request.ADDMF", {T("SYSCTL.D_USER"), T(" "), T("")},
               [&] { EXPECT_EQ(r.ADDMF("SYSCTL.D_USER", " ", ""), 1); });
    ExpectCall("Request.ADDMF", {T("SYSCTL.D_USER"), T("x"), T("01")},
               [&] { EXPECT_EQ(r.ADDMF("SYSCTL.D_USER", "x", "01"), 2); });
    ExpectCall("Request.GetRequestedMF", {F(false)}, [&] { r.GetRequestedMF(false); });
    EXPECT_EQ(mfArrived_, 0);
    // One event stands for the whole send, although two files were queued.
    ASSERT_TRUE(PumpUntil([&] { return mfArrived_ == 1; }));
    // A send with nothing queued still arrives, once.
    ExpectCall("Request.GetRequestedMF", {F(true)}, [&] { r.GetRequestedMF(true); });
    ASSERT_TRUE(PumpUntil([&] { return mfArrived_ == 2; }));
    // Gives a surplus event time to arrive, so that the count below means exactly one for each
    // send.
    rt::PumpBriefly(20);
    EXPECT_EQ(mfArrived_, 2);

    using Ids = std::vector<QByteArray>;
    struct Sort {
        const char* what;
        Pairs selection;
        Ids ids;
    };
    const Pairs file = {{"MFName", "SYSCTL.D_USER"}, {"SaveMFName", "D_USER1"}};
    // Puts the file's entries behind the sort levels. The levels are taken by value, so the shared
    // pairs stay as they are, and the resulting order is the one expected in the log.
    auto with = [&](Pairs levels) {
        levels.insert(levels.end(), file.begin(), file.end());
        return levels;
    };
    // The orders fit a Level of 10 for ZED and JSMITH and of 9 for ALICE and BOB. Descending by
    // Level and then ascending by UserID gives JSMITH, ZED, ALICE, BOB. With the second level left
    // out, ZED stays before JSMITH as stored, which shows that the third level had no effect; had
    // it been used, JSMITH would come first.
    const Sort sorts[] = {
        {"no levels: stored order", file, {"ZED", "ALICE", "JSMITH", "BOB"}},
        {"text ascending", with({{"SortFieldName1", "UserID"}, {"SortAlpha1", "Yes"}, {"SortASC1", "Yes"}}),
         {"ALICE", "BOB", "JSMITH", "ZED"}},
        {"text descending", with({{"SortFieldName1", "UserID"}, {"SortAlpha1", "Yes"}, {"SortASC1", "No"}}),
         {"ZED", "JSMITH", "BOB", "ALICE"}},
        // "10" sorts before "9" as text, after it as a number; equal keys keep their order.
        {"numbers as text", with({{"SortFieldName1", "Level"}, {"SortAlpha1", "Yes"}, {"SortASC1", "Yes"}}),
         {"ZED", "JSMITH", "ALICE", "BOB"}},
        {"numbers ascending", with({{"SortFieldName1", "Level"}, {"SortAlpha1", "No"}, {"SortASC1", "Yes"}}),
         {"ALICE", "BOB", "ZED", "JSMITH"}},
        {"two levels",
         with({{"SortFieldName1", "Level"}, {"SortAlpha1", "No"}, {"SortASC1", "No"}, {"SortFieldName2", "UserID"},
               {"SortAlpha2", "Yes"}, {"SortASC2", "Yes"}}),
         {"JSMITH", "ZED", "ALICE", "BOB"}},
        {"three levels",
         with({{"SortFieldName1", "Level"}, {"SortAlpha1", "No"}, {"SortASC1", "No"}, {"SortFieldName2", "Group"},
               {"SortAlpha2", "Yes"}, {"SortASC2", "Yes"}, {"SortFieldName3", "UserID"}, {"SortAlpha3", "Yes"},
               {"SortASC3", "No"}}),
         {"ZED", "JSMITH", "BOB", "ALICE"}},
        {"a third level without a second is ignored",
         with({{"SortFieldName1", "Level"}, {"SortAlpha1", "No"}, {"SortASC1", "No"}, {"SortFieldName3", "UserID"},
               {"SortAlpha3", "Yes"}, {"SortASC3", "Yes"}}),
         {"ZED", "JSMITH", "ALICE", "BOB"}},
        {"the marker of an omitted sort field: stored order",
         with({{"SortFieldName1", "NO VALUE!"}, {"SortAlpha1", "Yes"}, {"SortASC1", "Yes"}}),
         {"ZED", "ALICE", "JSMITH", "BOB"}},
        {"words compared as numbers are all 0: stored order",
         with({{"SortFieldName1", "UserID"}, {"SortAlpha1", "No"}, {"SortASC1", "Yes"}}),
         {"ZED", "ALICE", "JSMITH", "BOB"}},
        {"a key field first and a field name in another case",
         with({{"KeyFieldName", "UserID"}, {"SortFieldName1", "userid"}, {"SortAlpha1", "Yes"}, {"SortASC1", "Yes"}}),
         {"ALICE", "BOB", "JSMITH", "ZED"}},
        {"the suffixed file", {{"MFName", "SYSCTL.D_USER"}, {"MFNameSuffix", "01"}}, {"S1"}},
        {"a suffix with trailing blanks",
         {{"SortFieldName1", "UserID"}, {"SortAlpha1", "Yes"}, {"SortASC1", "Yes"}, {"MFName", "SYSCTL.D_USER"},
          {"MFNameSuffix", "01  "}, {"SaveMFName", "D_SITE"}},
         {"S1"}},
    };
    for (const Sort& s : sorts) {
        SCOPED_TRACE(s.what);
        const kernel::ZRVCollection selection = Collection(s.selection);
        // The selection is sent once to set the file up and again with each fetch, and both log
        // lines must carry it unchanged.
        ExpectCall("Request.SetupMF", {C(s.selection)}, [&] { r.SetupMF(selection); });
        std::shared_ptr<kernel::ZRVCollection> records;
        ExpectCall("Request.ReturnMFAsCollection", {C(s.selection)},
                   [&] { records = r.ReturnMFAsCollection(selection); });
        ASSERT_TRUE(records);
        EXPECT_EQ(FieldOfEach(*records, names::kUserID), s.ids);
        // The flag is the server's to read; the order does not depend on it.
        const bool flag = (&s - sorts) % 2 == 1;
        // The flag alternates along the table, false for the first sort and true for the second,
        // so both values pass through the log check while the expected order stays the same.
        std::shared_ptr<ArrayValue> array;
        ExpectCall("Request.ReturnMFAsArray", {C(s.selection), F(flag)},
                   [&] { array = r.ReturnMFAsArray(selection, flag); });
        ASSERT_TRUE(array);
        Ids arrayIds;
        for (const Value& item : array->items) {
            // The array holds values and not objects, so the record is unpacked first; a value of
            // another kind gives a marker instead of a null dereference.
            const auto record = wire::AsRecord(item);
            arrayIds.push_back(record ? record->Field(names::kUserID) : QByteArray("<not a record>"));
        }
        EXPECT_EQ(arrayIds, s.ids);
    }

    // By name: stored order, every record answering the user fields.
    std::shared_ptr<kernel::ZRVCollection> users;
    // The name is found without regard to case or trailing blanks, yet it is logged just as it was
    // given. The sorts above have not changed the stored order.
    ExpectCall("Request.GetMF", {T("sysctl.d_user  ")}, [&] { users = r.GetMF("sysctl.d_user  "); });
    ASSERT_TRUE(users);
    EXPECT_EQ(FieldOfEach(*users, names::kUserID), (Ids{"ZED", "ALICE", "JSMITH", "BOB"}));
    EXPECT_EQ(FieldOfEach(*users, names::kUserServerUser), (Ids{"ZEDHU", "ALICEHU", "JSMITHHU", "BOBHU"}));
    // The accented letter is a single byte and comes back undecoded, and a record with no
    // description answers an empty text.
    EXPECT_EQ(FieldOfEach(*users, names::kUserDescription), (Ids{"Last", "Caf\xe9", "", "Ops"}));
    // Asked for by name, a suffixed file has the suffix joined to its name, where a selection
    // gives it in an entry of its own.
    ExpectCall("Request.GetMF", {T("SYSCTL.D_USER01")},
               [&] { EXPECT_EQ(FieldOfEach(*r.GetMF("SYSCTL.D_USER01"), names::kUserID), Ids{"S1"}); });

    // A file never delivered is the server's error.
    EXPECT_EQ(ExpectCallError("Request.GetMF", {T("NOSUCH")}, [&] { r.GetMF("NOSUCH"); }), names::kErrBadArgument);
    // The same missing file asked for through a selection must give the same error as by name.
    const Pairs missing = {{"MFName", "NOSUCH"}};
    EXPECT_EQ(ExpectCallError("Request.ReturnMFAsCollection", {C(missing)},
                              [&] { r.ReturnMFAsCollection(Collection(missing)); }),
              names::kErrBadArgument);
}

// ---- An unregistered link ---------------------------------------------------------------

TEST_F(SuitedMembers, EveryMemberOfAnUnregisteredLinkIsRefused)
{
    // Made directly and not through Registered(), so the link has no session for either object.
    RQMMessage m;
    RQMRequest r;
    const kernel::ZRVCollection request = Collection({{"CMD", "ProcessSecurity"}});
    const kernel::ZRVCollection selection = Collection({{"MFName", "SYSCTL.D_USER"}});
    const typSettingsEntry row{"JSMITH", "VOSK", "TQPL", "GENERAL", "", "", ""};
    QByteArray a, b, c, d;
    struct Case {
        QByteArray member;
        std::function<void()> call;
    };
    // The property cases are built from the tables, so a property added there is covered here
    // without further work.
    std::vector<Case> cases;
    for (const auto& p : kTextProperties) {
        // The table entry is captured by value and the object by reference; the object was
        // declared before the list and so outlives it.
        cases.push_back({QByteArray("Message.Get.") + p.name, [&m, p] { (m.*p.get)(); }});
        cases.push_back({QByteArray("Message.Let.") + p.name, [&m, p] { (m.*p.let)("x"); }});
    }
    for (const auto& p : kLongProperties) {
        cases.push_back({QByteArray("Message.Get.") + p.name, [&m, p] { (m.*p.get)(); }});
        cases.push_back({QByteArray("Message.Let.") + p.name, [&m, p] { (m.*p.let)(1); }});
    }
    for (const auto& p : kFlagProperties) {
        cases.push_back({QByteArray("Message.Get.") + p.name, [&m, p] { (m.*p.get)(); }});
        cases.push_back({QByteArray("Message.Let.") + p.name, [&m, p] { (m.*p.let)(true); }});
    }
    // These lambdas refer to the locals above, which are shared by the cases. That is harmless
    // here because each call is expected to be refused.
    const std::vector<Case> others = {
        {"Message.Get.lngTVNInstanceID", [&] { m.lngTVNInstanceID(); }},
        {"Message.Get.ServerDate", [&] { m.ServerDate(); }},
        {"Message.Get.ServerTime", [&] { m.ServerTime(); }},
        {"Message.Get.booTVNSessComboUsed", [&] { m.booTVNSessComboUsed(); }},
        {"Message.MessageToRQM", [&] { kernel::ZRVCollection reply; m.MessageToRQM(request, reply); }},
        {"Message.colModuleSecForYear", [&] { m.colModuleSecForYear("24"); }},
        {"Message.colTaskSecForYear", [&] { m.colTaskSecForYear("24"); }},
        {"Message.ProcessRequestForACCVEL", [&] { m.ProcessRequestForACCVEL("tvnknu", 1, 5); }},
        {"Message.GetServerIPFromModuleName", [&] { m.GetServerIPFromModuleName("BRANTEL", "SKARNEL", "d"); }},
        {"Message.GetServerPortFromModuleName", [&] { m.GetServerPortFromModuleName("BRANTEL", "SKARNEL", "d"); }},
        {"Message.HelpAddRequest", [&] { m.HelpAddRequest("a", "b", "c", "d"); }},
        {"Message.HelpAddRequestEx", [&] { m.HelpAddRequestEx("a", "b", "c", "d"); }},
        {"Message.HelpFindKey", [&] { m.HelpFindKey(a, b, c, d); }},
        {"Message.HelpFindKeyEx", [&] { m.HelpFindKeyEx(a, b, c, d); }},
        {"Request.Let.lngTVNInstanceID", [&] { r.Let_lngTVNInstanceID(4); }},
        {"Request.AddSettingsRequest", [&] { r.AddSettingsRequest(row, true); }},
        {"Request.AddSettingsUpdate", [&] { r.AddSettingsUpdate(row, true); }},
        {"Request.GetRequestedSettings", [&] { r.GetRequestedSettings(); }},
        {"Request.UpdateSettings", [&] { r.UpdateSettings(); }},
        {"Request.Get.booIfHaveSettingsToUpdate", [&] { r.booIfHaveSettingsToUpdate(); }},
        {"Request.Get.lngClientSessID", [&] { r.lngClientSessID(); }},
        {"Request.ADDMF", [&] { r.ADDMF("SYSCTL.D_USER", " ", ""); }},
        {"Request.GetRequestedMF", [&] { r.GetRequestedMF(false); }},
        {"Request.SetupMF", [&] { r.SetupMF(selection); }},
        {"Request.ReturnMFAsCollection", [&] { r.ReturnMFAsCollection(selection); }},
        {"Request.ReturnMFAsArray", [&] { r.ReturnMFAsArray(selection, false); }},
        {"Request.GetMF", [&] { r.GetMF("SYSCTL.D_USER"); }},
    };
    cases.insert(cases.end(), others.begin(), others.end());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member.toStdString());
        // The arguments are not compared here, so ExpectCall is not used. The new log entry
        // matters: it shows that the refusal comes from the server and that the client did not
        // stop the call by itself.
        const size_t before = server_->Messages("call").size();
        EXPECT_EQ(ErrorOf(c.call), names::kErrNoSession);
        const auto calls = server_->Messages("call");
        ASSERT_EQ(calls.size(), before + 1);
        EXPECT_EQ(calls.back().value("member").toString(), QString::fromLatin1(c.member));
    }
    // The client process id needs no session: it comes before the registration.
    ExpectCall("Message.Let.lngClientProcessID", {L(99)}, [&] { m.Let_lngClientProcessID(99); });
    EXPECT_EQ(mfArrived_ + updated_ + static_cast<int>(rows_.size() + pushed_.size()), 0);
}

// ---- Events -----------------------------------------------------------------------------

TEST_F(SuitedMembers, PushedCommandsWaitForTheCallTheyArriveIn)
{
    auto m = Registered();
    RQMRequest r;
    Watch(r);
    r.Let_lngTVNInstanceID(4);
    struct Case {
        QByteArray member;
        QByteArray command;
        std::function<void()> call;
    };
    const kernel::ZRVCollection request = Collection({{"CMD", "ProcessSecurity"}, {"FiscalYear", "24"}});
    // The cases span both objects, a carried request, a plain read, sends that raise events of
    // their own, and a call that fails.
    const Case cases[] = {
        {"Message.MessageToRQM", "LOCKAPP", [&] { kernel::ZRVCollection reply; m->MessageToRQM(request, reply); }},
        {"Message.Get.ServerDate", "UNLOCKAPP", [&] { m->ServerDate(); }},
        {"Request.GetRequestedMF", "APROGRAMSTART", [&] { r.GetRequestedMF(false); }},
        {"Request.UpdateSettings", "TERMINATE", [&] { r.UpdateSettings(); }},
        // A call that fails still lets the command through, afterwards.
        {"Request.GetMF", "NOACCESS", [&] { EXPECT_EQ(ErrorOf([&] { r.GetMF("NOSUCH"); }), names::kErrBadArgument); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member.toStdString());
        // Emptied for each case, so that the single command expected below cannot be one from the
        // case before.
        pushed_.clear();
        // The push is ordered beforehand and tied to a member, so that the command reaches the
        // client while that member's call is under way.
        ASSERT_TRUE(Admin({{"cmd", "push"}, {"session", "SIDM001"}, {"during", QString::fromLatin1(c.member)},
                           {"collection", QJsonArray{QJsonArray{"CMD", QString::fromLatin1(c.command)}}}}));
        // Set by hand because ExpectCall is not used here; the handlers from Watch read it to tell
        // whether they run inside a call.
        inCall_ = true;
        c.call();
        inCall_ = false;
        // The command came in with the call but has to be held back until the events are pumped.
        EXPECT_TRUE(pushed_.empty()) << "the command ran inside the call";
        ASSERT_TRUE(PumpUntil([&] { return !pushed_.empty(); }));
        EXPECT_EQ(pushed_, std::vector<QByteArray>{c.command});
    }
    // The request object's own events of those sends came after their calls too.
    ASSERT_TRUE(PumpUntil([&] { return mfArrived_ == 1 && updated_ == 1; }));
}

// ---- Failures ---------------------------------------------------------------------------

TEST_F(SuitedMembers, InjectedFailuresReachTheCallerAsTheirNumbers)
{
    auto m = Registered();
    RQMRequest r;
    r.Let_lngTVNInstanceID(4);
    const kernel::ZRVCollection security = Collection({{"CMD", "ProcessSecurity"}, {"FiscalYear", "24"}});
    const kernel::ZRVCollection accvel = Collection({{"CMD", "AccvelRequestAll"}});
    kernel::ZRVCollection reply;

    // Busy, for one member only: the others are answered meanwhile.
    ASSERT_TRUE(Admin({{"cmd", "fail"}, {"kind", "busy"}, {"count", 2}, {"member", "Request.ADDMF"}}));
    EXPECT_EQ(m->strUserName(), "JSMITH");
    const QJsonArray addArgs = {T("SYSCTL.D_USER"), T(" "), T("")};
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(ExpectCallError("Request.ADDMF", addArgs, [&] { r.ADDMF("SYSCTL.D_USER", " ", ""); }),
                  names::kErrBusy);
    // The first call after the failures returns 1: the refused additions left nothing in the
    // queue.
    EXPECT_EQ(r.ADDMF("SYSCTL.D_USER", " ", ""), 1);

    // An error number, for one carried request only.
    ASSERT_TRUE(Admin({{"cmd", "fail"}, {"kind", "error"}, {"number", 1234}, {"carry", "ProcessSecurity"}}));
    EXPECT_EQ(ErrorOf([&] { m->MessageToRQM(accvel, reply); }), 0);
    EXPECT_EQ(ExpectCallError("Message.MessageToRQM", {C({{"CMD", "ProcessSecurity"}, {"FiscalYear", "24"}})},
                              [&] { m->MessageToRQM(security, reply); }),
              1234);
    // Without a count the failure is used once, so the same request succeeds when it is repeated.
    EXPECT_EQ(ErrorOf([&] { m->MessageToRQM(security, reply); }), 0);
    EXPECT_EQ(reply.Text("ModuleCount"), "1");

    // Any member: the next call fails, whatever it is.
    struct Kind {
        QJsonObject fail;
        int32_t number;
    };
    // The second entry names no number and expects 440. The negative number has to come through
    // with its sign and all its digits.
    const Kind kinds[] = {
        {{{"kind", "busy"}}, names::kErrBusy},
        {{{"kind", "error"}}, 440},
        {{{"kind", "error"}, {"number", -2147467259}}, -2147467259},
        // An error frame numbered 0 must not pass for success.
        {{{"kind", "error"}, {"number", 0}}, names::kErrBadReply},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(QJsonDocument(k.fail).toJson(QJsonDocument::Compact).toStdString());
        // A copy, so that the command entry can be added while the table stays constant.
        QJsonObject fail = k.fail;
        fail.insert("cmd", "fail");
        ASSERT_TRUE(Admin(fail));
        EXPECT_EQ(ExpectCallError("Request.Get.booIfHaveSettingsToUpdate", {}, [&] { r.booIfHaveSettingsToUpdate(); }),
                  k.number);
        // The failure was used up by the call before, so the next one gets its normal answer and
        // the next entry starts from a working link.
        EXPECT_EQ(m->lngTVNInstanceID(), 4);
    }
}

TEST_F(SuitedMembers, NoAnswerInTimeEndsTheLinkForGood)
{
    constexpr int kTimeoutMs = 150;
    // A wait no dead link's call may come near: "at once" is told from waiting it out even
    // on a loaded machine.
    constexpr int kLongWaitMs = 10000;
    // Registered before the wait is shortened, so that a slow set-up is not taken for the missing
    // answer under test.
    auto m = Registered();
    RQMRequest r;
    ASSERT_TRUE(Admin({{"cmd", "fail"}, {"kind", "noanswer"}, {"member", "Request.GetMF"}}));
    {
        // The block ends the brief wait before the long one below is set.
        const rqmtest::ScopedAnswerWait brief(kTimeoutMs);
        // The link's own clock, so that the two measures cannot round apart.
        const int64_t started = rt::MonotonicMs();
        // The call is expected in the log even though it fails: the server received it and only
        // the answer was held back.
        EXPECT_EQ(ExpectCallError("Request.GetMF", {T("SYSCTL.D_USER")}, [&] { r.GetMF("SYSCTL.D_USER"); }),
                  names::kErrServerGone);
        // At least the full wait must have passed; an earlier failure would mean that the link
        // broke for some other reason.
        EXPECT_GE(rt::MonotonicMs() - started, kTimeoutMs);
    }
    const rqmtest::ScopedAnswerWait longWait(kLongWaitMs);
    QElapsedTimer timer;
    // Dead now: every member of every object fails at once, without asking the server.
    const size_t logged = server_->Messages("call").size();
    // Started after the log has been read, so that the reading does not count against the limit.
    timer.start();
    EXPECT_EQ(ErrorOf([&] { m->strUserName(); }), names::kErrServerGone);
    EXPECT_EQ(ErrorOf([&] { r.booIfHaveSettingsToUpdate(); }), names::kErrServerGone);
    // The limit is half the wait, 5000 ms for both calls together. One call that waited for its
    // answer would take 10000 and fail clearly, with plenty of room left for a slow machine.
    EXPECT_LT(timer.elapsed(), kLongWaitMs / 2) << "a dead link waited for an answer";
    // An unchanged log shows that the calls failed in the client, without being sent.
    EXPECT_EQ(server_->Messages("call").size(), logged);
}

TEST_F(SuitedMembers, AServerThatGoesAwayFailsEveryCallUntilItIsBack)
{
    // Set before the objects are made; TearDown removes it again. The limit of 2500 ms below is
    // half of it, so a single call that waited it out would be noticed.
    qputenv("ZRVRQM_TIMEOUT_MS", "5000");
    {
        auto m = Registered();
        RQMRequest r;
        ASSERT_TRUE(Admin({{"cmd", "fail"}, {"kind", "gone"}}));
        const size_t logged = server_->Messages("call").size();
        QElapsedTimer timer;
        timer.start();
        // Calls on both objects are tried, one of them a send, because the loss belongs to the
        // link and not to the object that met it first.
        EXPECT_EQ(ErrorOf([&] { m->strUserName(); }), names::kErrServerGone);
        EXPECT_EQ(ErrorOf([&] { r.GetRequestedSettings(); }), names::kErrServerGone);
        EXPECT_EQ(ErrorOf([&] { m->ServerDate(); }), names::kErrServerGone);
        EXPECT_LT(timer.elapsed(), 2500) << "a dead link waited for the timeout";
        EXPECT_EQ(server_->Messages("call").size(), logged);
        // Making an object fails with an error of its own, different from that of a call on an
        // existing object. It is tried here while the old objects are alive, and once more below
        // when they are gone.
        EXPECT_EQ(ErrorOf([] { RQMRequest refused; }), names::kErrCannotCreate);
    }
    EXPECT_EQ(ErrorOf([] { RQMMessage refused; }), names::kErrCannotCreate);
    ASSERT_TRUE(Admin({{"cmd", "restore"}}));
    // The block above has ended the old objects. A new one is registered from the start, since the
    // session belonged to the link that was lost.
    auto m = Registered();
    // The seeded value is answered again, so the server has come back with its data.
    EXPECT_EQ(m->strUserName(), "JSMITH");
}

}  // namespace
