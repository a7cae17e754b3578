// The admin socket: pushed commands, failures on request, session values, the list of
// links, and the command line that people use.

#include "SuitedFixture.h"

#include "suited/Admin.h"

#include <QDeadlineTimer>
#include <QProcess>

namespace suitedtest {
namespace {

using SuitedAdmin = SuitedTest;

// Checks that the event is a server message on object 0 and returns its command. The fallback text
// tells a missing CMD key from one with an empty value. A frame without values makes at() throw,
// which GoogleTest reports as a failure.
QByteArray PushedCommand(const Frame& event)
{
    EXPECT_EQ(event.member, names::kMessageFromRQM);
    EXPECT_EQ(event.object, 0u);
    const auto c = CollOf(event.values.at(0));
    return c->Exists("CMD") ? c->Text("CMD") : QByteArray("<none>");
}

TEST_F(SuitedAdmin, APushReachesEveryLinkOfTheSessionAndNoOther)
{
    // Two links share one session and a third belongs to another, so the test can tell delivery by
    // session from delivery to one link or to everybody.
    auto a = Session();
    auto b = Session();
    auto other = Session("SID0002");
    // The entries cover a plain text, a byte above 0x7F, which travels as U+00FF in the JSON, and
    // an entry whose null key means that it has none.
    const QJsonObject answer = Admin({{"cmd", "push"}, {"session", "SID0001"},
                                      {"collection", QJsonArray{QJsonArray{"CMD", "CLOSEDOWN"},
                                                                QJsonArray{"CLOSEDOWN", QString::fromLatin1("bye\xff")},
                                                                QJsonArray{QJsonValue(), "keyless"}}}});
    EXPECT_TRUE(answer.value("ok").toBool());
    // The answer counts the links reached: a and b, but not other.
    EXPECT_EQ(answer.value("links").toInt(), 2);
    for (WireClient* link : {a.get(), b.get()}) {
        ASSERT_TRUE(link->WaitForEvents(1));
        EXPECT_EQ(PushedCommand(link->Events().front()), "CLOSEDOWN");
        const auto pushed = CollOf(link->Events().front().values.at(0));
        EXPECT_EQ(pushed->Text("CLOSEDOWN"), "bye\xff");
        EXPECT_EQ(pushed->Count(), 3);
        // Positions start at 1, so the third of three entries is At(3).
        EXPECT_FALSE(pushed->At(3).key.has_value());
    }
    // This call works as a barrier. Without it an empty event queue could just mean that nothing
    // had been read yet.
    other->Must(1, QByteArray(names::kMessageGet) + "strUserName");
    EXPECT_TRUE(other->Events().empty()) << "a push comes before the answer to a later call";

    // Each request must be refused with ok false and a non-empty error text. REFUSED1 is in the
    // seed but has no link here, which is a different case from a session id the server does not
    // know. U+20AC is refused because it does not fit in one byte.
    const struct {
        const char* name;
        QJsonObject request;
    } refused[] = {
        {"unknown session", {{"cmd", "push"}, {"session", "NOSUCH"}, {"collection", QJsonArray{}}}},
        {"no link of the session", {{"cmd", "push"}, {"session", "REFUSED1"}, {"collection", QJsonArray{}}}},
        {"a repeated key",
         {{"cmd", "push"}, {"session", "SID0001"},
          {"collection", QJsonArray{QJsonArray{"CMD", "A"}, QJsonArray{"CMD", "B"}}}}},
        {"a character above U+00FF",
         {{"cmd", "push"}, {"session", "SID0001"}, {"collection", QJsonArray{QJsonArray{"CMD", QString(QChar(0x20AC))}}}}},
        {"an unknown command", {{"cmd", "explode"}}},
        {"an unknown failure", {{"cmd", "fail"}, {"kind", "sometimes"}}},
        {"a count of 0", {{"cmd", "fail"}, {"kind", "busy"}, {"count", 0}}},
        {"a value that does not fit", {{"cmd", "set"}, {"session", "SID0001"}, {"name", "lnghWndfrmMain"}, {"value", "x"}}},
        {"an unknown value", {{"cmd", "set"}, {"session", "SID0001"}, {"name", "strColour"}, {"value", "x"}}},
        {"instance 0", {{"cmd", "set"}, {"session", "SID0001"}, {"name", "instance"}, {"value", "0"}}},
    };
    for (const auto& r : refused) {
        // Admin itself expects an answer, so a refusal has to be a proper reply and not a dropped
        // connection.
        const QJsonObject a = Admin(r.request);
        EXPECT_FALSE(a.value("ok").toBool()) << r.name;
        EXPECT_FALSE(a.value("error").toString().isEmpty()) << r.name;
    }
}

TEST_F(SuitedAdmin, APushDuringACallArrivesBeforeItsAnswer)
{
    auto c = Session();
    const QByteArray member = QByteArray(names::kMessageGet) + "strUserName";
    // The request is accepted now but only arms the push; delivery waits for a call of the named
    // member.
    ASSERT_TRUE(Admin({{"cmd", "push"}, {"session", "SID0001"}, {"collection", QJsonArray{QJsonArray{"CMD", "LOCKAPP"}}},
                       {"during", QString::fromLatin1(member)}})
                    .value("ok")
                    .toBool());
    c->Must(1, QByteArray(names::kMessageGet) + "strUserDiNo");
    EXPECT_TRUE(c->Events().empty()) << "only the named member's call";
    // Received() keeps replies and events in one sequence, so their order can be checked by index;
    // the separate event queue could not show it.
    const size_t before = c->Received().size();
    c->Must(1, member);
    // Exactly two frames may be added: the event at index before, then the reply at before + 1.
    ASSERT_EQ(c->Received().size(), before + 2);
    EXPECT_EQ(c->Received()[before].kind, wire::Kind::Event);
    EXPECT_EQ(PushedCommand(c->Received()[before]), "LOCKAPP");
    EXPECT_EQ(c->Received()[before + 1].kind, wire::Kind::Reply);
    // The same member is called again to show that the armed push was used up; the event count
    // stays at 1.
    c->Must(1, member);
    EXPECT_EQ(c->Events().size(), 1u) << "a push is delivered once";
}

TEST_F(SuitedAdmin, EachFailureKindAnswersAsToldThenTheServerAnswersAgain)
{
    auto c = Session();
    const QByteArray userName = QByteArray(names::kMessageGet) + "strUserName";
    const QByteArray userSite = QByteArray(names::kMessageGet) + "strUserSite";
    // The two collections differ in the key that names their purpose, Request or CMD. The carry
    // filter is tried against both.
    const Value log = Coll({{"Request", "Log"}});
    const Value accvel = Coll({{"CMD", "AccvelRequestAll"}});
    const struct {
        const char* name;
        QJsonObject fail;
        QByteArray member;
        std::vector<Value> args;
        int32_t answered;  // error number, 0 for a reply, -1 for no answer
    } cases[] = {
        {"busy", {{"kind", "busy"}}, userName, {}, names::kErrBusy},
        {"an error of the default number", {{"kind", "error"}}, userName, {}, 440},
        {"an error of a given number", {{"kind", "error"}, {"number", -2147417848}}, userName, {}, -2147417848},
        {"no answer", {{"kind", "noanswer"}}, userName, {}, -1},
        {"only the named member: another passes", {{"kind", "busy"}, {"member", QString(userSite)}}, userName, {}, 0},
        {"only the named member: that one fails", {{"kind", "busy"}, {"member", QString(userSite)}}, userSite, {}, names::kErrBusy},
        {"only the carried command: another passes", {{"kind", "error"}, {"carry", "AccvelRequestAll"}}, names::kMessageToRQM, {log}, 0},
        {"only the carried command: that one fails", {{"kind", "error"}, {"carry", "AccvelRequestAll"}}, names::kMessageToRQM, {accvel}, 440},
        {"a log record by its request", {{"kind", "busy"}, {"carry", "Log"}}, names::kMessageToRQM, {log}, names::kErrBusy},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // The table is const, so the command name is added to a copy.
        QJsonObject request = k.fail;
        request["cmd"] = "fail";
        ASSERT_TRUE(Admin(request).value("ok").toBool());
        if (k.answered == -1) {
            // Unanswered: the next call's answer comes, that one's never does.
            const uint32_t unanswered = c->SendCall(1, k.member, k.args);
            // ErrorOf on the unanswered call would wait out its full timeout. A later call that is
            // answered proves the same at once, provided that no frame received carries the
            // skipped number.
            EXPECT_EQ(c->ErrorOf(1, userName), 0);
            for (const Frame& f : c->Received())
                EXPECT_NE(f.sequence, unanswered);
        } else {
            EXPECT_EQ(c->ErrorOf(1, k.member, k.args), k.answered);
        }
        // Whatever was left of the failure is used up or dropped; the next call is answered.
        ASSERT_TRUE(Admin({{"cmd", "restore"}}).value("ok").toBool());
        EXPECT_EQ(c->ErrorOf(1, userName), 0);
    }

    // A count covers that many calls.
    ASSERT_TRUE(Admin({{"cmd", "fail"}, {"kind", "busy"}, {"count", 3}}).value("ok").toBool());
    // Three calls fail and the fourth is answered, so the count is neither one short nor one over.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(c->ErrorOf(1, userName), names::kErrBusy);
    EXPECT_EQ(c->ErrorOf(1, userName), 0);
}

// A late answer: the faulted call is answered at once, but what follows it (the rows of a
// settings send, an arrival) and what follows every later call waits until released, then
// comes in the order of the calls; after that the link answers as before.
TEST_F(SuitedAdmin, ALateAnswerHoldsWhatFollowsUntilReleasedInOrder)
{
    auto c = Session();
    const QByteArray userName = QByteArray(names::kMessageGet) + "strUserName";
    // The value is left empty on purpose: the " 1" seen later can then only come from the server's
    // seeded row.
    const rqm::typSettingsEntry ascdsc{"JSMITH", "VOSK", "TQPL", "GENERAL", "ASCDSC", "", ""};
    // The failure names one member, so the AddSettingsRequest call before it passes without
    // setting it off.
    ASSERT_TRUE(Admin({{"cmd", "fail"}, {"kind", "late"}, {"member", names::kGetRequestedSettings}}).value("ok").toBool());
    c->Must(1, names::kAddSettingsRequest, {wire::Entry(ascdsc), wire::Bool(false)});
    c->Must(1, names::kGetRequestedSettings);
    // This call is not the named one, yet its event must be held as well and come second after the
    // release.
    c->Must(1, names::kUpdateSettings);
    // Anything not held would have come before this answer.
    c->Must(1, userName);
    // Each Must above got its reply, so only the events were held back, not the answers.
    EXPECT_TRUE(c->Events().empty()) << "an answer went before its release";

    ASSERT_TRUE(Admin({{"cmd", "release"}}).value("ok").toBool());
    // Waiting for both before indexing keeps the accesses below in range.
    ASSERT_TRUE(c->WaitForEvents(2));
    EXPECT_EQ(c->Events()[0].member, names::kDoneGettingSettings);
    EXPECT_EQ(wire::AsEntry(c->Events()[0].values.at(0)).value_or(rqm::typSettingsEntry{}).Value, " 1");
    EXPECT_EQ(wire::AsBool(c->Events()[0].values.at(1)), true);
    EXPECT_EQ(c->Events()[1].member, names::kDoneUpdatingSettings);

    // The two earlier events are still queued, so the one from this call makes three. The userName
    // call after it is again the barrier that makes sure it has been read.
    c->Must(1, names::kUpdateSettings);
    c->Must(1, userName);
    EXPECT_EQ(c->Events().size(), 3u) << "the link still holds what follows its calls";
}

// The kinds that break the link instead of answering: the calls let through first are
// answered, the failing one gets no answer a client can read and its link ends; a new link
// is served as before.
TEST_F(SuitedAdmin, ABrokenAnswerEndsTheLinkAfterTheCallsLetThrough)
{
    const QByteArray userName = QByteArray(names::kMessageGet) + "strUserName";
    for (const char* kind : {"close", "garbage", "hugelength", "oversize", "cut"}) {
        SCOPED_TRACE(kind);
        // The link is opened before the failure is armed. Opening makes three calls of its own,
        // hello, process id and registration, which would otherwise use up the two that are let
        // through.
        auto c = Session();
        // With a skip of 2 the next two calls are answered and the third breaks the link.
        ASSERT_TRUE(Admin({{"cmd", "fail"}, {"kind", kind}, {"skip", 2}}).value("ok").toBool());
        EXPECT_EQ(c->ErrorOf(1, userName), 0);
        EXPECT_EQ(c->ErrorOf(1, userName), 0);
        // No readable answer gives -1, whether the link closed, sent bytes that do not decode or
        // stopped within a frame. The shorter timeout bounds the kinds that leave the client
        // waiting.
        EXPECT_EQ(c->ErrorOf(1, userName, {}, 2000), -1);
        EXPECT_TRUE(c->WaitClosed(2000));
        auto again = Session();
        EXPECT_EQ(again->ErrorOf(1, userName), 0) << "the fault is used up";
    }
    // A negative skip is refused, so no failure is armed by it.
    EXPECT_FALSE(Admin({{"cmd", "fail"}, {"kind", "close"}, {"skip", -1}}).value("ok").toBool());
}

TEST_F(SuitedAdmin, GoneDropsEveryLinkAndRefusesNewOnesUntilRestored)
{
    auto c = Session();
    ASSERT_TRUE(Admin({{"cmd", "fail"}, {"kind", "gone"}}).value("ok").toBool());
    QDeadlineTimer fast(2000);
    EXPECT_TRUE(c->WaitClosed(2000));
    EXPECT_FALSE(fast.hasExpired());
    // Link is used instead of Session because Session expects the opening to succeed and would
    // fail the test.
    auto refused = Link();
    // WaitClosed also returns true for a link that never connected, so it does not matter at which
    // point the server turns it away.
    EXPECT_TRUE(refused->WaitClosed(2000)) << "a new link is closed at once";
    EXPECT_FALSE(refused->Hello());
    // The admin request is still answered while ordinary links are refused; restoring the server
    // depends on that.
    EXPECT_EQ(Admin({{"cmd", "list"}}).value("links").toArray().size(), 0);

    ASSERT_TRUE(Admin({{"cmd", "restore"}}).value("ok").toBool());
    // A full opening followed by a call shows that new links are accepted and served again.
    auto again = Session();
    EXPECT_EQ(again->ErrorOf(1, QByteArray(names::kMessageGet) + "strUserName"), 0);
}

TEST_F(SuitedAdmin, ListShowsEachLinkWithItsProcessAndSession)
{
    auto unbound = Link();
    // The answered hello makes sure that the server knows this link before the second one opens,
    // which fixes the order of the list. Without registration its session is listed as empty.
    ASSERT_TRUE(unbound->Hello());
    auto bound = Session("SID0002");
    const QJsonArray links = Admin({{"cmd", "list"}}).value("links").toArray();
    ASSERT_EQ(links.size(), 2);
    EXPECT_EQ(links[0].toObject().value("session").toString(), "");
    EXPECT_EQ(links[1].toObject().value("session").toString(), "SID0002");
    // "process" is the number the client sent while opening, "pid" the one found from the socket.
    // Both ends of the comparison are this test process, so the two agree.
    EXPECT_EQ(links[1].toObject().value("process").toInteger(), ::getpid());
    EXPECT_EQ(links[1].toObject().value("pid").toInteger(), ::getpid()) << "the peer as the kernel tells it";
    EXPECT_TRUE(links[1].toObject().value("hello").toBool());

    // Values set for a session take effect at once.
    ASSERT_TRUE(Admin({{"cmd", "set"}, {"session", "SID0002"}, {"name", "instance"}, {"value", "9"}}).value("ok").toBool());
    // U+00E9 must come back as the single byte 0xE9, and the trailing blank must be kept.
    ASSERT_TRUE(Admin({{"cmd", "set"}, {"session", "SID0002"}, {"name", "strUserSite"}, {"value", QString::fromLatin1("\xe9 ")}})
                    .value("ok")
                    .toBool());
    EXPECT_EQ(Text(bound->Must(1, QByteArray(names::kMessageGet) + names::kMessageInstanceID)[0]), "9");
    EXPECT_EQ(Text(bound->Must(1, QByteArray(names::kMessageGet) + "strUserSite")[0]), "\xe9 ");
}

TEST_F(SuitedAdmin, TheCommandLineSpeaksTheSameRequests)
{
    auto c = Session();
    QProcess admin;
    // Runs the server's own program as the admin client. Only the first equals sign splits an
    // argument, so "NOTE=a=b" becomes the key NOTE with the value "a=b".
    admin.start(testsupport::SuitedProcess::Program(),
                {"admin", server_->SocketPath(), "push", "SID0001", "CMD=TERMINATE", "NOTE=a=b"});
    ASSERT_TRUE(admin.waitForFinished(10000));
    EXPECT_EQ(admin.exitCode(), 0) << admin.readAllStandardError().toStdString();
    EXPECT_TRUE(admin.readAllStandardOutput().contains("\"ok\":true"));
    ASSERT_TRUE(c->WaitForEvents(1));
    const auto pushed = CollOf(c->Events().front().values.at(0));
    EXPECT_EQ(pushed->Text("CMD"), "TERMINATE");
    EXPECT_EQ(pushed->Text("NOTE"), "a=b");

    // The process object can be started again because the first run has finished. A request the
    // server refuses must show as exit code 1, so that scripts can tell.
    admin.start(testsupport::SuitedProcess::Program(), {"admin", server_->SocketPath(), "pick", "SID0001", "NOSUCH"});
    ASSERT_TRUE(admin.waitForFinished(10000));
    EXPECT_EQ(admin.exitCode(), 1);

    // These are parsed inside the test and not sent, so "shutdown" leaves the server running. Only
    // the command name is compared; the session S need not exist.
    const struct {
        QStringList args;
        const char* cmd;
    } parsed[] = {
        {{"fail", "error", "count=2", "member=Message.Get.strUserName", "number=-5"}, "fail"},
        {{"set", "S", "strUserName", "X"}, "set"},
        {{"host", "A", "M", "127.0.0.1", "1"}, "host"},
        {{"cancel", "S"}, "cancel"},
        {{"fail", "late", "member=Request.GetRequestedMF"}, "fail"},
        {{"release"}, "release"},
        {{"restore"}, "restore"},
        {{"list"}, "list"},
        {{"shutdown"}, "shutdown"},
    };
    for (const auto& p : parsed) {
        QString why;
        const auto request = suited::AdminRequestFromArgs(p.args, &why);
        ASSERT_TRUE(request) << why.toStdString();
        EXPECT_EQ(request->value("cmd").toString(), p.cmd);
    }
    const auto failure = suited::AdminRequestFromArgs({"fail", "error", "count=2", "number=-5"}, nullptr);
    // toInt gives 0 for a JSON string, so these checks also show that count and number were stored
    // as numbers, not as text.
    EXPECT_EQ(failure->value("count").toInt(), 2);
    EXPECT_EQ(failure->value("number").toInt(), -5);
    // The rejected forms are no command at all, a push without entries, an entry without an equals
    // sign, a set without name and value, an extra argument and an unknown word. Passing null for
    // the reason is allowed.
    for (const QStringList& bad : {QStringList{}, QStringList{"push", "S"}, QStringList{"push", "S", "NOEQUALS"},
                                   QStringList{"set", "S"}, QStringList{"list", "extra"}, QStringList{"dance"}})
        EXPECT_FALSE(suited::AdminRequestFromArgs(bad, nullptr)) << bad.join(' ').toStdString();
}

}  // namespace
}  // namespace suitedtest
