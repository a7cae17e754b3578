// The message and request objects against a scripted server: what they send, what they
// raise, and when their events arrive.

#include "AnswerWait.h"
#include "FakeServer.h"
#include "TestSupport.h"

#include "platform/rqm/RQMMessage.h"
#include "platform/rqm/RQMRequest.h"
#include "platform/rqm/WireNames.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Events.h"
#include "platform/runtime/RuntimeError.h"

#include <QtEndian>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

namespace {

using namespace rqm;
using namespace rqmtest;
using rqm::wire::Frame;
using testsupport::AllBytes;

// Tests here share no state through the fixture. What could leak from one into the next is the
// process environment, which names the server socket and the answer wait, so the fixture clears
// both variables after each test.
class RqmClient : public ::testing::Test {
protected:
    // This also runs when an ASSERT has left the test body early. By then the body's locals are
    // gone, so no object of the test is still using the variables.
    void TearDown() override
    {
        qunsetenv("ZRVRQM_SOCKET");
        qunsetenv("ZRVRQM_TIMEOUT_MS");
    }
};

// Answers every member in the shape its name calls for; texts echo the member name.
std::vector<Step> Plain(const Frame& call)
{
    // The checks run from the narrowest to the widest, and their order matters: a Let is caught
    // before anything looks at its type prefix, and the general "Message.Get." check comes last of
    // the getters.
    const QByteArray& m = call.member;
    // These members return nothing, so an empty reply is the right shape. The FindKey pair is left
    // out because it hands back four texts; a test that calls it must script the answer itself, or
    // it gets the error at the end.
    if (m.contains(".Let.") || m == names::kGetRequestedSettings || m == names::kUpdateSettings ||
        m == names::kGetRequestedMF || m == names::kSetupMF || (m.startsWith("Message.Help") && !m.contains("FindKey")))
        return {Reply(call)};
    // ClientSessID is a number without the lng prefix. Unless it is named here it would reach the
    // text getters below and be answered with "v:Message.Get.ClientSessID".
    if (m.startsWith("Message.Get.lng") || m == "Message.Get.ClientSessID" || m == names::kRequestClientSessID ||
        m == names::kADDMF || m == names::kAddSettingsRequest || m == names::kAddSettingsUpdate)
        return {Reply(call, {wire::Long(42)})};
    if (m.startsWith("Message.Get.boo") || m == names::kHaveSettingsToUpdate)
        return {Reply(call, {wire::Bool(true)})};
    // The echo exposes a getter that travels under another property's name: strPort must yield
    // "v:Message.Get.strPort", and a mix-up with strRQMPort shows in the value.
    if (m.startsWith("Message.Get."))
        return {Reply(call, {wire::Bytes("v:" + m)})};
    // A member no branch knows gets an error rather than an empty reply, so a misspelt name fails
    // the test that sent it.
    return {ErrorReply(call, names::kErrUnknownMember, "no such member")};
}

TEST_F(RqmClient, CreationWithoutAnAnsweringServerRaises429)
{
    // Both servers live for the whole test and are not put to use with Use(); the loop below
    // points the socket variable at each in turn.
    FakeServer silent(Plain, FakeServer::Hello::Silent);
    FakeServer otherVersion(Plain, FakeServer::Hello::WrongVersion);
    QTemporaryDir empty;
    struct Case {
        const char* what;
        QByteArray socket;
    };
    // The four cases cover the stages at which opening can fail: no address, no listener, no
    // answer to the hello, and an answer that does not fit.
    const Case cases[] = {
        {"no socket named", QByteArray()},
        {"nothing listening", QFile::encodeName(empty.path() + "/none")},
        {"a server that never answers", QFile::encodeName(silent.Path())},
        {"a server of another protocol version", QFile::encodeName(otherVersion.Path())},
    };
    // The short wait can hold for the whole test because no object here is meant to open. It keeps
    // the silent server from costing the usual wait twice.
    qputenv("ZRVRQM_TIMEOUT_MS", "20");
    for (const Case& c : cases) {
        // An empty name stands for the variable being unset, which is a different case from a path
        // that leads nowhere.
        if (c.socket.isEmpty())
            qunsetenv("ZRVRQM_SOCKET");
        else
            qputenv("ZRVRQM_SOCKET", c.socket);
        // The link is opened in the constructor, so the failure must surface there, and with the
        // same number for either class whatever the cause.
        EXPECT_EQ(testsupport::ErrorOf([] { RQMMessage m; }), names::kErrCannotCreate) << c.what;
        EXPECT_EQ(testsupport::ErrorOf([] { RQMRequest r; }), names::kErrCannotCreate) << c.what;
    }
}

TEST_F(RqmClient, EveryPropertyTravelsUnderItsListedName)
{
    FakeServer server(Plain);
    server.Use();
    RQMMessage m;

    using TextGet = QByteArray (RQMMessage::*)();
    using TextLet = void (RQMMessage::*)(const QByteArray&);
    // Row i is matched with entry i of kMessageTextProperties, so both lists must keep the same
    // order. A property added to one needs its row at the same place in the other.
    const std::vector<std::pair<TextGet, TextLet>> texts = {
        {&RQMMessage::strSessionID, &RQMMessage::Let_strSessionID},
        {&RQMMessage::strCallingProgram, &RQMMessage::Let_strCallingProgram},
        {&RQMMessage::strDesc, &RQMMessage::Let_strDesc},
        {&RQMMessage::strProcessInfo, &RQMMessage::Let_strProcessInfo},
        {&RQMMessage::strPort, &RQMMessage::Let_strPort},
        {&RQMMessage::strRQMPort, &RQMMessage::Let_strRQMPort},
        {&RQMMessage::strCID, &RQMMessage::Let_strCID},
        {&RQMMessage::strServer, &RQMMessage::Let_strServer},
        {&RQMMessage::strKeyString1, &RQMMessage::Let_strKeyString1},
        {&RQMMessage::strKeyString2, &RQMMessage::Let_strKeyString2},
        {&RQMMessage::strCMDSessionID, &RQMMessage::Let_strCMDSessionID},
        {&RQMMessage::strUserSuper, &RQMMessage::Let_strUserSuper},
        {&RQMMessage::strSecurityParms, &RQMMessage::Let_strSecurityParms},
        {&RQMMessage::strServerUserName, &RQMMessage::Let_strServerUserName},
        {&RQMMessage::strUserCSSFDiNo, &RQMMessage::Let_strUserCSSFDiNo},
        {&RQMMessage::strWEBAPIURL, &RQMMessage::Let_strWEBAPIURL},
        {&RQMMessage::strWEBAPIPARMS, &RQMMessage::Let_strWEBAPIPARMS},
        {&RQMMessage::strWEBAPIAUTH, &RQMMessage::Let_strWEBAPIAUTH},
        {&RQMMessage::strPasswordKey1, &RQMMessage::Let_strPasswordKey1},
        {&RQMMessage::strPasswordKey2, &RQMMessage::Let_strPasswordKey2},
        {&RQMMessage::strUserXrefNo, &RQMMessage::Let_strUserXrefNo},
        {&RQMMessage::strUserDiName, &RQMMessage::Let_strUserDiName},
        {&RQMMessage::strUserName, &RQMMessage::Let_strUserName},
        {&RQMMessage::strUserDiNo, &RQMMessage::Let_strUserDiNo},
        {&RQMMessage::strUserYear, &RQMMessage::Let_strUserYear},
        {&RQMMessage::strUserSite, &RQMMessage::Let_strUserSite},
        {&RQMMessage::strBeginSentinel, &RQMMessage::Let_strBeginSentinel},
        {&RQMMessage::strEndSentinel, &RQMMessage::Let_strEndSentinel},
        {&RQMMessage::strZRVMode, &RQMMessage::Let_strZRVMode},
    };
    // This must stop the test, since the loop indexes the name table by the size of this list.
    // With unequal sizes it would read past the table or leave names untested.
    ASSERT_EQ(texts.size(), std::size(names::kMessageTextProperties));
    std::vector<QByteArray> expected;
    for (size_t i = 0; i < texts.size(); ++i) {
        const QByteArray name = names::kMessageTextProperties[i];
        // Each round makes two calls, the getter and then the Let, and records them in that order.
        // Property i therefore fills places 2i and 2i+1 of the expected list.
        EXPECT_EQ((m.*texts[i].first)(), "v:Message.Get." + name);
        (m.*texts[i].second)(AllBytes());
        expected.push_back("Message.Get." + name);
        expected.push_back("Message.Let." + name);
    }

    using LongGet = int32_t (RQMMessage::*)();
    using LongLet = void (RQMMessage::*)(int32_t);
    // The same pairing by position applies to kMessageLongProperties.
    const std::vector<std::pair<LongGet, LongLet>> longs = {
        {&RQMMessage::lnghWndfrmMain, &RQMMessage::Let_lnghWndfrmMain},
        {&RQMMessage::lngserverRK07Status, &RQMMessage::Let_lngserverRK07Status},
        {&RQMMessage::lngConnectionWaitTime, &RQMMessage::Let_lngConnectionWaitTime},
        {&RQMMessage::ClientSessID, &RQMMessage::Let_ClientSessID},
    };
    ASSERT_EQ(longs.size(), std::size(names::kMessageLongProperties));
    for (size_t i = 0; i < longs.size(); ++i) {
        // The negative value written next shows that the sign survives the trip.
        EXPECT_EQ((m.*longs[i].first)(), 42);
        (m.*longs[i].second)(-7);
        expected.push_back(QByteArray("Message.Get.") + names::kMessageLongProperties[i]);
        expected.push_back(QByteArray("Message.Let.") + names::kMessageLongProperties[i]);
    }
    // These members fit neither table: booleans, read-only values and one that is only written.
    // Their order must match the name list after them, since the sequence as a whole is compared.
    EXPECT_TRUE(m.booCanLoadTest());
    m.Let_booCanLoadTest(false);
    EXPECT_TRUE(m.booCanLog());
    m.Let_booCanLog(true);
    EXPECT_EQ(m.lngTVNInstanceID(), 42);
    EXPECT_EQ(m.ServerDate(), "v:Message.Get.ServerDate");
    EXPECT_EQ(m.ServerTime(), "v:Message.Get.ServerTime");
    EXPECT_TRUE(m.booTVNSessComboUsed());
    m.Let_lngClientProcessID(4321);
    for (const char* name : {"Get.booCanLoadTest", "Let.booCanLoadTest", "Get.booCanLog", "Let.booCanLog",
                             "Get.lngTVNInstanceID", "Get.ServerDate", "Get.ServerTime", "Get.booTVNSessComboUsed",
                             "Let.lngClientProcessID"})
        expected.push_back(QByteArray("Message.") + name);

    // The first frame on a link is the hello sent while opening. Once it is removed, the indexes
    // in the recorded calls and in the expected list agree.
    std::vector<Frame> calls = server.Calls();
    ASSERT_EQ(calls.front().member, names::kHello);
    calls.erase(calls.begin());
    std::vector<QByteArray> members;
    for (const Frame& f : calls)
        members.push_back(f.member);
    // Comparing whole lists also catches calls that should not be there, such as a getter that
    // asks twice or a Let that reads back.
    EXPECT_EQ(members, expected);
    // Lets carry exactly one value in its wire form; every byte of a text survives.
    EXPECT_EQ(*wire::AsBytes(calls[1].values.at(0)), AllBytes());
    // Numbers travel as decimal text. With 29 texts the first 58 calls are theirs, call 58 reads
    // the first number and call 59, which is 29 * 2 + 1, writes it.
    EXPECT_EQ(*wire::AsBytes(calls[texts.size() * 2 + 1].values.at(0)), "-7");
    EXPECT_EQ(*wire::AsBytes(calls.back().values.at(0)), "4321");
    for (const Frame& f : calls)
        EXPECT_EQ(f.values.size(), f.member.contains(".Let.") ? 1u : 0u) << f.member.toStdString();
}

TEST_F(RqmClient, MethodsSendTheirArgumentsAndReadTheirAnswers)
{
    // The script answers the members whose replies have a shape of their own and leaves the others
    // to Plain.
    FakeServer server([](const Frame& call) -> std::vector<Step> {
        const QByteArray& m = call.member;
        // Two values come back: the method's result, and the new text for the argument passed by
        // reference.
        if (m == names::kSetNormalProgramInstanceID)
            return {Reply(call, {wire::Bool(false), wire::Bytes("rewritten")})};
        if (m == names::kHelpFindKey || m == names::kHelpFindKeyEx)
            return {Reply(call, {wire::Bytes("m2"), wire::Bytes("k2"), wire::Bytes("t2"), wire::Bytes("full")})};
        if (m == names::kColModuleSecForYear || m == names::kColTaskSecForYear || m == names::kGetMF ||
            m == names::kReturnMFAsCollection) {
            // The collection holds an object rather than a text, so the reply also tests that a
            // record with named fields can be carried inside a collection.
            auto c = std::make_shared<kernel::ZRVCollection>();
            c->Add(kernel::ObjectPtr(std::make_shared<Record>(Record{{"AccessFlag", "W"}, {"OptionText", "YNX"}})),
                   "key");
            return {Reply(call, {Value(c)})};
        }
        if (m == names::kReturnMFAsArray)
            return {Reply(call, {Value(std::make_shared<ArrayValue>(std::vector<Value>{QByteArray("row")}))})};
        if (m == names::kProcessRequestForACCVEL || m == names::kGetServerIPFromModuleName ||
            m == names::kGetServerPortFromModuleName)
            return {Reply(call, {wire::Bytes("answer")})};
        return Plain(call);
    });
    server.Use();
    RQMMessage m;
    RQMRequest r;

    QByteArray sid = "SID-1";
    // The call sends "SID-1" and then overwrites sid, so the list below expects the old text on
    // the wire while the caller sees the new one.
    EXPECT_FALSE(m.SetNormalProgramInstanceID(sid));
    EXPECT_EQ(sid, "rewritten");
    QByteArray a = "m", b = "k", c = "t", d = "";
    // All four arguments are both sent and overwritten. The HelpFindKeyEx call that follows reuses
    // them, which is why its expected row holds m2, k2, t2 and full.
    m.HelpFindKey(a, b, c, d);
    EXPECT_EQ((std::vector<QByteArray>{a, b, c, d}), (std::vector<QByteArray>{"m2", "k2", "t2", "full"}));
    m.HelpFindKeyEx(a, b, c, d);
    m.HelpAddRequest("open", "plov", "Abc", "us");
    m.HelpAddRequestEx("1", "plov", "Abc", "us");
    auto rights = m.colModuleSecForYear("24");
    ASSERT_TRUE(rights);
    // The entry must come back under its key as a Record whose fields can be read by name, not as
    // flattened text.
    EXPECT_EQ(std::dynamic_pointer_cast<Record>(rights->Object("key"))->Field(names::kRightsOption), "YNX");
    EXPECT_TRUE(m.colTaskSecForYear("24"));
    EXPECT_EQ(m.ProcessRequestForACCVEL("tvnknu", 1, 9), "answer");
    EXPECT_EQ(m.GetServerIPFromModuleName("BRANTEL", "SKARNEL", "host"), "answer");
    EXPECT_EQ(m.GetServerPortFromModuleName("BRANTEL", "SKARNEL", ""), "answer");

    const typSettingsEntry row{"JSMITH", "VOSK", "TQPL", "GENERAL", "", "", ""};
    // This assignment does not travel as a Let: the list below expects it as kRequestInstanceID
    // with the text "3".
    r.Let_lngTVNInstanceID(3);
    EXPECT_EQ(r.AddSettingsRequest(row, true), 42);
    EXPECT_EQ(r.AddSettingsUpdate(row, false), 42);
    r.GetRequestedSettings();
    r.UpdateSettings();
    EXPECT_TRUE(r.booIfHaveSettingsToUpdate());
    EXPECT_EQ(r.lngClientSessID(), 42);
    EXPECT_EQ(r.ADDMF("SYSCTL.D_USER", " ", ""), 42);
    r.GetRequestedMF(false);
    kernel::ZRVCollection selection;
    selection.Add(QByteArray("UserID"), "SortFieldName1");
    selection.Add(QByteArray("SYSCTL.D_USER"), "MFName");
    r.SetupMF(selection);
    EXPECT_TRUE(r.ReturnMFAsCollection(selection));
    ASSERT_TRUE(r.ReturnMFAsArray(selection, false));
    EXPECT_TRUE(r.GetMF("SYSCTL.D_USER"));

    // One row for each call, in the order the calls were made above. An empty list means the texts
    // are not compared in the loop, either because there are none or because the values are not
    // all bytes.
    struct Expect {
        const char* member;
        std::vector<QByteArray> texts;  // every value, when all are bytes
    };
    const Expect expected[] = {
        {names::kSetNormalProgramInstanceID, {"SID-1"}},
        {names::kHelpFindKey, {"m", "k", "t", ""}},
        {names::kHelpFindKeyEx, {"m2", "k2", "t2", "full"}},
        {names::kHelpAddRequest, {"open", "plov", "Abc", "us"}},
        {names::kHelpAddRequestEx, {"1", "plov", "Abc", "us"}},
        {names::kColModuleSecForYear, {"24"}},
        {names::kColTaskSecForYear, {"24"}},
        {names::kProcessRequestForACCVEL, {"tvnknu", "1", "9"}},
        {names::kGetServerIPFromModuleName, {"BRANTEL", "SKARNEL", "host"}},
        {names::kGetServerPortFromModuleName, {"BRANTEL", "SKARNEL", ""}},
        {names::kRequestInstanceID, {"3"}},
        {names::kAddSettingsRequest, {}},
        {names::kAddSettingsUpdate, {}},
        {names::kGetRequestedSettings, {}},
        {names::kUpdateSettings, {}},
        {names::kHaveSettingsToUpdate, {}},
        {names::kRequestClientSessID, {}},
        {names::kADDMF, {"SYSCTL.D_USER", " ", ""}},
        {names::kGetRequestedMF, {"0"}},
        {names::kSetupMF, {}},
        {names::kReturnMFAsCollection, {}},
        {names::kReturnMFAsArray, {}},
        {names::kGetMF, {"SYSCTL.D_USER"}},
    };
    std::vector<Frame> calls = server.Calls();
    calls.erase(calls.begin());  // the hello
    // The loop reads both lists with one index, so a missing or extra call must end the test here.
    ASSERT_EQ(calls.size(), std::size(expected));
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].member, expected[i].member);
        if (expected[i].texts.empty())
            continue;
        std::vector<QByteArray> texts;
        // A value that is not bytes becomes a marker text instead of being dereferenced, so a
        // wrong kind of value shows up as a readable mismatch.
        for (const Value& v : calls[i].values)
            texts.push_back(wire::AsBytes(v) ? *wire::AsBytes(v) : QByteArray("<object>"));
        EXPECT_EQ(texts, expected[i].texts) << expected[i].member;
    }
    // Message calls carry the message object's id, request calls the request's.
    EXPECT_NE(calls.front().object, calls.back().object);
    // Place 11 in the expected list is AddSettingsRequest. Its row and flag are not plain texts
    // and were skipped by the loop, so they are checked here in their own wire forms.
    const Frame& queued = calls[11];
    ASSERT_EQ(queued.values.size(), 2u);
    EXPECT_EQ(wire::AsEntry(queued.values[0]), row);
    EXPECT_EQ(wire::AsBool(queued.values[1]), true);
    // Place 19 is SetupMF, whose selection must arrive as a collection with its keys intact. Place
    // 21, checked last, is ReturnMFAsArray with its flag false.
    const auto sent = wire::AsCollection(calls[19].values.at(0));
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->Text("MFName"), "SYSCTL.D_USER");
    EXPECT_EQ(wire::AsBool(calls[21].values.at(1)), false);
}

TEST_F(RqmClient, ACarriedMessageComesBackWholeAndInOrder)
{
    // The server answers with the request's own entries in reverse, then one of its own.
    FakeServer server([](const Frame& call) -> std::vector<Step> {
        // The script takes whatever it is asked for a carried message: the first value must be a
        // collection, and each entry must have a key.
        auto request = wire::AsCollection(call.values.at(0));
        auto reply = std::make_shared<kernel::ZRVCollection>();
        std::vector<const kernel::ZRVCollection::Entry*> entries;
        for (const auto& entry : *request)
            entries.push_back(&entry);
        // Reversing the entries makes the server's order differ from the request's, so a client
        // that rebuilt the reply in its own order would be noticed.
        for (auto it = entries.rbegin(); it != entries.rend(); ++it)
            reply->Add((*it)->value, *(*it)->key);
        reply->Add(QByteArray("1"), "Answered");
        return {Reply(call, {Value(reply)})};
    });
    server.Use();
    RQMMessage m;

    // The record is long and of fixed width. The AllBytes text replaces its first 256 blanks, so
    // bytes that text handling tends to damage are carried inside a collection too.
    QByteArray record = QByteArray(2792, ' ');
    record.replace(0, 256, AllBytes());
    kernel::ZRVCollection request, reply;
    request.Add(QByteArray("Preset"), "CMD");
    request.Add(record, "Preset_Rec");
    // The reply starts out filled. "Answered" clashes with a key the server sends and "Old" does
    // not, so both a kept value and a leftover entry would show: the answer replaces the contents
    // and is not merged into them.
    reply.Add(QByteArray("stale"), "Answered");
    reply.Add(QByteArray("old"), "Old");
    m.MessageToRQM(request, reply);

    std::vector<QByteArray> keys;
    for (const auto& entry : reply)
        keys.push_back(*entry.key);
    EXPECT_EQ(keys, (std::vector<QByteArray>{"Preset_Rec", "CMD", "Answered"}));
    EXPECT_EQ(reply.Text("Preset_Rec"), record);
    EXPECT_EQ(reply.Text("Answered"), "1");
    // The request is checked as the server saw it, so damage on the way out cannot be hidden by
    // the same damage undone on the way back.
    EXPECT_EQ(wire::AsCollection(server.Calls().back().values[0])->Text("Preset_Rec"), record);
}

TEST_F(RqmClient, EventsWaitUntilTheCallIsOverAndKeepTheirOrder)
{
    auto pushed = [](const char* cmd) {
        auto c = std::make_shared<kernel::ZRVCollection>();
        c->Add(QByteArray(cmd), "CMD");
        return Event(names::kMessageFromRQM, {Value(c)});
    };
    // Two members push events around their replies, which places events before a reply, directly
    // behind one, and inside a call made by a handler.
    FakeServer server([pushed](const Frame& call) -> std::vector<Step> {
        if (call.member == names::kMessageToRQM) {
            // The last event comes in the same write as the reply, behind it.
            Step replyAndMore = Reply(call, {Value(std::make_shared<kernel::ZRVCollection>())});
            // Joining the bytes into one step lets the client receive the event together with the
            // reply it was waiting for. Whatever it has read beyond the reply must be kept, or
            // BEHIND is lost.
            replyAndMore.bytes += pushed("BEHIND").bytes;
            return {pushed("LOCKAPP"), Event(names::kDoneGettingMF, {}), pushed("UNLOCKAPP"), replyAndMore};
        }
        if (call.member == "Message.Get.strUserName")
            return {pushed("NESTED"), Reply(call, {wire::Bytes("JSMITH")})};
        return Plain(call);
    });
    server.Use();
    RQMMessage m;
    RQMRequest r;
    std::vector<QByteArray> log;
    QObject::connect(&m, &RQMMessage::MessageFromRQM, [&](std::shared_ptr<kernel::ZRVCollection> parms) {
        // The entry is logged before the nested call is made, so the log shows the order in which
        // handlers started.
        log.push_back(parms->Text("CMD"));
        // A handler may call the server; what arrives then waits behind what came before.
        if (parms->Text("CMD") == "BEHIND") {
            // NESTED arrives during this call, while the handler for BEHIND is still running. It
            // must not run inside the handler's call either.
            EXPECT_EQ(m.strUserName(), "JSMITH");
        }
    });
    QObject::connect(&r, &RQMRequest::DoneGettingMF, [&] { log.push_back("DoneGettingMF"); });

    kernel::ZRVCollection request, reply;
    request.Add(QByteArray("x"), "CMD");
    m.MessageToRQM(request, reply);
    // All the events before the reply have arrived by now, yet no handler may have run: a caller
    // must be able to rely on its state not changing under it during a call.
    EXPECT_TRUE(log.empty()) << "an event ran inside the call";

    ASSERT_TRUE(PumpUntil([&] { return log.size() >= 5; }));
    // DoneGettingMF belongs to the request object and its neighbours to the message object, so the
    // order has to hold across objects and not just within each one.
    EXPECT_EQ(log, (std::vector<QByteArray>{"LOCKAPP", "DoneGettingMF", "UNLOCKAPP", "BEHIND", "NESTED"}));
}

TEST_F(RqmClient, EventsBetweenCallsReachTheirObjects)
{
    FakeServer server(Plain);
    server.Use();
    RQMRequest first, second;
    RQMMessage m;
    // These two calls serve to learn the objects' ids. Call 0 is the hello, so calls 1 and 2 carry
    // the ids of first and second.
    first.UpdateSettings();
    second.UpdateSettings();
    const auto calls = server.Calls();
    const uint32_t firstId = calls[1].object, secondId = calls[2].object;
    ASSERT_NE(firstId, secondId);

    // Each row is stored with the number of the object that raised it, so a row delivered to the
    // wrong request is told apart from a missing one.
    std::vector<std::pair<int, typSettingsEntry>> rows;
    std::vector<bool> last;
    int firstUpdates = 0, secondUpdates = 0;
    QObject::connect(&first, &RQMRequest::DoneGettingSettings, [&](const typSettingsEntry& row, bool booLastOne) {
        rows.emplace_back(1, row);
        last.push_back(booLastOne);
    });
    QObject::connect(&second, &RQMRequest::DoneGettingSettings,
                     [&](const typSettingsEntry& row, bool) { rows.emplace_back(2, row); });
    QObject::connect(&first, &RQMRequest::DoneUpdatingSettings, [&] { ++firstUpdates; });
    QObject::connect(&second, &RQMRequest::DoneUpdatingSettings, [&] { ++secondUpdates; });
    int pushes = 0;
    QObject::connect(&m, &RQMMessage::MessageFromRQM, [&](auto) { ++pushes; });

    // The explicit length keeps the leading zero byte, which would otherwise end the text at once
    // and leave that field empty.
    const typSettingsEntry a{"U", "VOSK", "TQPL", "GENERAL", "A", QByteArray("\0\x80", 2), "d"};
    const typSettingsEntry b{"U", "VOSK", "TQPL", "GENERAL", "B", " 134", ""};
    // No call is under way from here on, so the events must be picked up by the event loop alone.
    // The id at the end selects the object that raises them.
    server.Push(Event(names::kDoneGettingSettings, {wire::Entry(a), wire::Bool(false)}, firstId));
    server.Push(Event(names::kDoneGettingSettings, {wire::Entry(b), wire::Bool(true)}, firstId));
    server.Push(Event(names::kDoneUpdatingSettings, {}, secondId));
    server.Push(Event(names::kDoneUpdatingSettings, {}));  // every request object
    // A text stands where the row belongs. The event must be dropped without a signal and without
    // harm to the link, which the next event proves by still arriving.
    server.Push(Event(names::kDoneGettingSettings, {wire::Bytes("malformed"), wire::Bool(true)}, firstId));
    server.Push(Event(names::kMessageFromRQM, {Value(std::make_shared<kernel::ZRVCollection>())}));
    // The message event was pushed last and order is kept, so once it has been counted the events
    // before it have been dealt with, and the totals below are final.
    ASSERT_TRUE(PumpUntil([&] { return pushes == 1; }));

    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], std::make_pair(1, a));
    EXPECT_EQ(rows[1], std::make_pair(1, b));
    EXPECT_EQ(last, (std::vector<bool>{false, true}));
    // The event without an id counts once for each request, and the one addressed to second adds
    // one more: 1 for first and 2 for second.
    EXPECT_EQ(firstUpdates, 1);
    EXPECT_EQ(secondUpdates, 2);
}

TEST_F(RqmClient, OnlyTheAwaitedReplyAnswersACall)
{
    FakeServer server([](const Frame& call) -> std::vector<Step> {
        // The decoys repeat the call's object and member and differ in the sequence number. For
        // call 5 the client sees a reply 4, an error 4 and a reply 6 before reply 5, and may
        // accept only the last.
        Frame late = call;
        late.kind = wire::Kind::Reply;
        late.values = {wire::Bytes("late")};
        late.sequence = call.sequence - 1;
        Frame future = late;
        future.sequence = call.sequence + 1;
        future.values = {wire::Bytes("future")};
        // An outdated error must be skipped just like an outdated reply. If it were raised, the
        // call would fail with 462 although its answer is on the way.
        Frame lateError = wire::ErrorFrame(call.sequence - 1, call.object, call.member, 462, "old");
        return {{Bytes(late)}, {Bytes(lateError)}, {Bytes(future)}, Reply(call, {wire::Bytes("right")})};
    });
    server.Use();
    RQMMessage m;
    EXPECT_EQ(m.strUserName(), "right");
    // The second call shows that the frames skipped during the first were discarded and not kept
    // as answers for later.
    EXPECT_EQ(m.strUserName(), "right");
}

TEST_F(RqmClient, NoAnswerInTimeKillsTheLinkForGood)
{
    // The wait has to run out whether or not a test clock is installed, so the whole sequence is
    // played under both.
    for (bool testClock : {false, true}) {
        SCOPED_TRACE(testClock ? "test clock" : "system clock");
        std::optional<rt::ScopedTestClock> clock;
        if (testClock)
            clock.emplace();
        FakeServer server([](const Frame& call) -> std::vector<Step> {
            if (call.member == "Message.Get.strUserName")
                return {};  // never answered
            return Plain(call);
        });
        server.Use();
        {
            // Both objects live in this inner block so that they are gone before the fresh one is
            // made. As long as one holds the dead link, no new link is opened.
            auto m = std::make_unique<RQMMessage>();
            RQMRequest r;
            {
                // The short wait is the unanswered call's alone: the objects open and the fresh
                // object's calls succeed under the usual wait, however loaded the machine.
                const ScopedAnswerWait brief(20);
                EXPECT_EQ(testsupport::ErrorOf([&] { m->strUserName(); }), names::kErrServerGone);
            }
            // The count is taken after the failed call and so includes it. Anything sent later
            // would raise it.
            const size_t sent = server.Calls().size();
            // Dead for every object on the link, at once, without another word to the server.
            EXPECT_EQ(testsupport::ErrorOf([&] { m->strDesc(); }), names::kErrServerGone);
            // The request was not involved in the failed call, but it shares the link and so fails
            // as well.
            EXPECT_EQ(testsupport::ErrorOf([&] { r.UpdateSettings(); }), names::kErrServerGone);
            // A new object would have to join the dead link, so its constructor fails, and with
            // the creation error instead of 462.
            EXPECT_EQ(testsupport::ErrorOf([] { RQMRequest another; }), names::kErrCannotCreate);
            EXPECT_EQ(server.Calls().size(), sent);
        }
        // Once every object has let go, a new object opens a new link.
        RQMMessage fresh;
        EXPECT_EQ(fresh.strDesc(), "v:Message.Get.strDesc");
        // One connection is the link that died, the other the one opened for the fresh object.
        // Each round has its own server, so the count starts again.
        EXPECT_EQ(server.Connections(), 2);
    }
}

// Why `step` found the server lost (462); "" when it raised nothing, the number otherwise.
QString LostFor(const std::function<void()>& step)
{
    try {
        step();
    } catch (const rt::RuntimeError& e) {
        // Another error becomes a text such as "error 429", which matches neither a reason nor the
        // empty text for success and so names itself in the test's output.
        return e.Number() == names::kErrServerGone ? e.Description() : QStringLiteral("error %1").arg(e.Number());
    }
    return {};
}

// A slow answer is waited for as long as the session's connection wait time says (a long
// wait of the suite's own before the session has said), and only then is the server lost;
// the wait that tests set replaces both. The failure says why.
TEST_F(RqmClient, AnAnswerIsWaitedForAsLongAsTheSessionSays)
{
    struct Case {
        const char* what;
        int sessionSeconds;     // 0: the session has said nothing
        int testWaitMs;         // ZRVRQM_TIMEOUT_MS for the slow call, 0: none
        const char* lost;       // the failure's reason; none: the answer comes
    };
    // An answer that must come is waited for well past its delay: a loaded machine delays
    // the fake server's answer too.
    const Case cases[] = {
        {"shorter than the session's wait", 10, 0, nullptr},
        {"longer than the session's wait", 1, 0, "The settings server did not answer for 1 seconds"},
        {"before the session has said", 0, 0, nullptr},
        {"longer than the test's wait", 10, 200, "The settings server did not answer for 0.2 seconds"},
    };
    // The delay lies between the limits: 1300 ms is over the 1 second session wait and the 200 ms
    // test wait, and well under 10 seconds. The last case can fail only if the 200 ms override the
    // 10 seconds.
    static constexpr int kAnswerAfterMs = 1300;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeServer server([](const Frame& call) -> std::vector<Step> {
            // Only this getter is slow, so opening the object does not depend on the wait under
            // test.
            if (call.member == "Message.Get.strUserName")
                std::this_thread::sleep_for(std::chrono::milliseconds(kAnswerAfterMs));
            return Plain(call);
        });
        server.Use();
        RQMMessage m;
        // Zero stands for a session that has said nothing, so the suite's own wait applies, and
        // that must outlast the 1300 ms.
        m.SetAnswerWaitSeconds(c.sessionSeconds);
        // Without a reason the text is empty, which is what LostFor returns for a step that raised
        // nothing.
        const QString lost = QString::fromLatin1(c.lost ? c.lost : "");
        {
            // The test's wait bounds the slow call alone, not the object's opening.
            std::optional<ScopedAnswerWait> testWait;
            if (c.testWaitMs)
                testWait.emplace(c.testWaitMs);
            // The inner check is reached only when the answer comes. If the call raises, the
            // exception skips it and the reason is compared instead.
            EXPECT_EQ(LostFor([&] { EXPECT_EQ(m.strUserName(), "v:Message.Get.strUserName"); }), lost);
        }
        // A lost server stays lost, for the same reason.
        if (c.lost) {
            // The test's wait is no longer set here, yet the reason must still say 0.2 seconds: it
            // is kept from the failure and not worked out again.
            EXPECT_EQ(LostFor([&] { m.strDesc(); }), lost);
        }
    }
}

TEST_F(RqmClient, ABrokenOrClosedLinkRaises462AndStaysDead)
{
    struct Case {
        const char* what;
        std::function<std::vector<Step>(const Frame&)> answer;
        bool closeWhileIdle;
    };
    // Just the four length bytes are sent, announcing one byte more than the limit. The client has
    // to refuse on the length alone, since the body it announces does not follow.
    auto huge = [](const Frame&) -> std::vector<Step> {
        QByteArray header(4, '\0');
        qToBigEndian<uint32_t>(wire::kMaxFrameBytes + 1, header.data());
        return {{header}};
    };
    const Case cases[] = {
        {"closed instead of answering", [](const Frame&) -> std::vector<Step> { return {Close()}; }, false},
        {"closed between calls", Plain, true},
        {"a frame over the size limit", huge, false},
        {"bytes that are no frame", [](const Frame&) -> std::vector<Step> { return {{QByteArray(40, '\xff')}}; },
         false},
        {"a call from the server",
         [](const Frame& call) -> std::vector<Step> {
             // The copy keeps the sequence number, object and member of the call, so its kind is
             // what marks it as no reply. Matching on the number alone would accept it.
             Frame back = call;
             return {{Bytes(back)}};
         },
         false},
    };
    for (const Case& c : cases) {
        FakeServer server([&c](const Frame& call) -> std::vector<Step> {
            if (call.member == "Message.Get.strUserName")
                return c.answer(call);
            return Plain(call);
        });
        server.Use();
        RQMMessage m;
        // The first call proves the link worked. Waiting for the close before going on makes sure
        // the next call meets a closed link and not one about to close.
        if (c.closeWhileIdle) {
            EXPECT_EQ(m.strUserName(), "v:Message.Get.strUserName");
            server.Push(Close());
            ASSERT_TRUE(server.WaitForCloses(1)) << c.what;
        }
        EXPECT_EQ(testsupport::ErrorOf([&] { m.strUserName(); }), names::kErrServerGone) << c.what;
        // The second call would be answered by Plain if the link were still in use, so an error
        // here means the first failure was final.
        EXPECT_EQ(testsupport::ErrorOf([&] { m.strDesc(); }), names::kErrServerGone) << c.what;
    }
}

TEST_F(RqmClient, ErrorsTheServerReportsAreRaisedAndTheLinkGoesOn)
{
    const std::pair<int32_t, const char*> errors[] = {
        {names::kErrUnknownMember, "no such member"},
        {names::kErrBadArgument, "bad argument"},
        {names::kErrNoSession, "no session"},
        {names::kErrBusy, "busy"},
    };
    // The script runs on the server's own thread, hence the atomic. Each call to strUserName takes
    // the next error, so the test may make only as many calls as the table has rows.
    std::atomic<int> next{0};
    FakeServer server([&](const Frame& call) -> std::vector<Step> {
        if (call.member == "Message.Get.strUserName") {
            const auto& e = errors[next++];
            // The added byte 0xE9 must come out as the character U+00E9, so descriptions are read
            // as Latin-1. Taken as UTF-8, that single byte would be invalid.
            return {ErrorReply(call, e.first, QByteArray(e.second) + " \xe9")};
        }
        // Numbers are text on the wire, so a lenient conversion could read this as 12. The whole
        // text has to be a number.
        if (call.member == "Message.Get.lngConnectionWaitTime")
            return {Reply(call, {wire::Bytes("12 seconds")})};
        // One value too many must be refused, not cut down to the first.
        if (call.member == "Message.Get.ServerDate")
            return {Reply(call, {wire::Bytes("a"), wire::Bytes("b")})};
        // An error frame with number 0 names no error. It may be taken neither for success nor for
        // an error 0, and ends up as a bad reply.
        if (call.member == "Message.Get.strDesc")
            return {{Bytes(wire::ErrorFrame(call.sequence, call.object, call.member, 0, "zero"))}};
        return Plain(call);
    });
    server.Use();
    RQMMessage m;
    for (const auto& [number, text] : errors) {
        try {
            m.strUserName();
            // Reached when the call returns normally, which would otherwise pass unnoticed because
            // the checks sit in the handler.
            ADD_FAILURE() << "no error for " << number;
        } catch (const rt::RuntimeError& e) {
            EXPECT_EQ(e.Number(), number);
            EXPECT_EQ(e.Description(), QString::fromLatin1(text) + QStringLiteral(" \u00e9"));
        }
        // An ordinary call after each error shows that the link is still in step: the error used
        // up its own call and nothing more.
        EXPECT_EQ(m.strCID(), "v:Message.Get.strCID");
    }
    // Answers of the wrong shape are type mismatches; the link carries on.
    EXPECT_EQ(testsupport::ErrorOf([&] { m.lngConnectionWaitTime(); }), names::kErrBadReply);
    EXPECT_EQ(testsupport::ErrorOf([&] { m.ServerDate(); }), names::kErrBadReply);
    EXPECT_EQ(testsupport::ErrorOf([&] { m.strDesc(); }), names::kErrBadReply);
    EXPECT_EQ(m.strCID(), "v:Message.Get.strCID");
}

TEST_F(RqmClient, ACallTooLargeForAFrameIsNotSent)
{
    FakeServer server(Plain);
    server.Use();
    RQMMessage m;
    // The text alone is as large as a whole frame may be, so with the member name and the other
    // fields around it the frame goes over the limit.
    EXPECT_EQ(testsupport::ErrorOf([&] { m.Let_strDesc(QByteArray(wire::kMaxFrameBytes, 'x')); }),
              names::kErrTooLarge);
    kernel::ZRVCollection request, reply;
    // An empty collection can be carried, the bare object after it cannot. One such entry makes
    // the whole message fail with the same error, instead of being left out.
    request.Add(kernel::ObjectPtr(std::make_shared<kernel::ZRVCollection>()), "fine");
    request.Add(kernel::ObjectPtr(std::make_shared<kernel::KernelObject>()), "no wire form");
    EXPECT_EQ(testsupport::ErrorOf([&] { m.MessageToRQM(request, reply); }), names::kErrTooLarge);
    EXPECT_EQ(m.strDesc(), "v:Message.Get.strDesc");
    // The server has seen the hello and the last getter, so neither refused call put anything on
    // the wire.
    EXPECT_EQ(server.Members(), (std::vector<QByteArray>{names::kHello, "Message.Get.strDesc"}));
}

TEST_F(RqmClient, OneLinkIsSharedAndClosedWithItsLastHolder)
{
    FakeServer server(Plain);
    server.Use();
    // Both objects are held by pointer so that the test can let go of them one at a time.
    auto m = std::make_unique<RQMMessage>();
    auto r = std::make_unique<RQMRequest>();
    EXPECT_EQ(m->strDesc(), "v:Message.Get.strDesc");
    EXPECT_TRUE(r->booIfHaveSettingsToUpdate());
    EXPECT_EQ(server.Connections(), 1);
    m.reset();
    EXPECT_EQ(r->lngClientSessID(), 42);
    // The request still holds the link, and its call has just gone through, so dropping the
    // message object did not close it.
    EXPECT_EQ(server.Closes(), 0);
    r.reset();
    // The server notices the close in its own time, so the test waits for it instead of reading
    // the count at once.
    ASSERT_TRUE(server.WaitForCloses(1));
    RQMRequest again;
    EXPECT_EQ(again.lngClientSessID(), 42);
    EXPECT_EQ(server.Connections(), 2);
    const auto members = server.Members();
    // Every new link begins with a hello of its own, so two connections mean two hellos, however
    // many objects shared the first.
    EXPECT_EQ(std::count(members.begin(), members.end(), QByteArray(names::kHello)), 2);
}

TEST_F(RqmClient, EventsStillQueuedWhenTheLastObjectGoesAreDropped)
{
    FakeServer server([](const Frame& call) -> std::vector<Step> {
        // Reply and event leave in one write, so the event can already have been read and queued
        // by the time UpdateSettings returns.
        Step step = Reply(call);
        step.bytes += Event(names::kDoneUpdatingSettings, {}).bytes;
        return {step};
    });
    server.Use();
    int updates = 0;
    {
        // The request is destroyed before the event loop has run, so the event has had no chance
        // to be delivered while its receiver existed.
        RQMRequest r;
        QObject::connect(&r, &RQMRequest::DoneUpdatingSettings, [&] { ++updates; });
        r.UpdateSettings();
    }
    ASSERT_TRUE(server.WaitForCloses(1));
    // The queue is run twice so that work posted during the first pass gets its turn too. A late
    // delivery would show in the count or reach an object that is gone.
    rt::DoEvents();
    rt::DoEvents();
    EXPECT_EQ(updates, 0);
}

}  // namespace
