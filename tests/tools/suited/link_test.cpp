// Opening a link, registering with a session, the session's values and the requests
// that the message object carries.

#include "SuitedFixture.h"

#include "platform/rqm/Record.h"

#include <QDate>

namespace suitedtest {
namespace {

using SuitedLink = SuitedTest;

// Takes client links through their stages and checks what the server allows at each. A link first
// says Hello in the served version, then registers with a session; until then nearly every call is
// refused. Registered links read and write the session's values, which the links of one session
// share, while admin commands change the server's data from outside. The later tests ask for
// rights, stored user security, module hosts, help and the requests carried inside a collection.
TEST_F(SuitedLink, TheLinkOpensWithHelloInTheServedVersion)
{
    auto c = Link();
    // Before Hello the answer is a bad argument, not the missing session that a link gets after
    // Hello.
    EXPECT_EQ(c->ErrorOf(1, QByteArray(names::kMessageGet) + "strUserName"), names::kErrBadArgument);
    // A refused version leaves the link open, so the client can try again on it, as the next call
    // does.
    EXPECT_EQ(c->ErrorOf(1, names::kHello, {wire::Long(wire::kProtocolVersion + 1)}), names::kErrBadArgument);
    const auto hello = c->Must(1, names::kHello, {wire::Long(wire::kProtocolVersion)});
    ASSERT_EQ(hello.size(), 2u);
    EXPECT_EQ(wire::AsLong(hello[0]), wire::kProtocolVersion);
}

TEST_F(SuitedLink, AnUnregisteredLinkMayOnlyWriteItsProcessIdAndRegister)
{
    auto c = Link();
    ASSERT_TRUE(c->Hello());
    const Value year = Value(QByteArray("24"));
    // The session is checked before the member is looked up: even Nobody.Knows answers
    // kErrNoSession and not kErrUnknownMember. The Let of strDesc shows that the write allowed
    // below is allowed by name, not because it is a write.
    const struct {
        QByteArray member;
        std::vector<Value> args;
    } refused[] = {
        {QByteArray(names::kMessageGet) + "strUserName", {}},
        {QByteArray(names::kMessageLet) + "strDesc", {Value(QByteArray("x"))}},
        {QByteArray(names::kMessageGet) + names::kMessageInstanceID, {}},
        {names::kColModuleSecForYear, {year}},
        {names::kMessageToRQM, {Coll({{"CMD", "ProcessRQMRequest"}, {"SetupTVN", "ZRVRQM"}, {"ProgramName", "TVN"}})}},
        {names::kMessageToRQM, {Coll({{"Request", "Log"}})}},
        {names::kHelpAddRequest, {Value(QByteArray("open")), Value(QByteArray("plov")), Value(QByteArray()), Value(QByteArray())}},
        {names::kRequestInstanceID, {wire::Long(1)}},
        {names::kGetRequestedSettings, {}},
        {"Nobody.Knows", {}},
    };
    for (const auto& call : refused)
        EXPECT_EQ(c->ErrorOf(2, call.member, call.args), names::kErrNoSession) << call.member.toStdString();
    EXPECT_EQ(c->ErrorOf(1, QByteArray(names::kMessageLet) + names::kMessageClientProcessID, {wire::Long(4242)}), 0);

    // The control centre's own registration grants nothing either.
    const QJsonArray links = Admin({{"cmd", "list"}}).value("links").toArray();
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links[0].toObject().value("session").toString(), "");
    EXPECT_EQ(links[0].toObject().value("process").toInt(), 4242);
}

TEST_F(SuitedLink, RegistrationBindsToAKnownSessionThatIsNotRefused)
{
    // Trailing blanks do not matter, as the padded id shows. A leading blank, another case or a
    // shortened id does not match, and an empty or blank id matches nothing.
    const struct {
        QByteArray id;
        bool bound;
    } cases[] = {
        {"SID0001", true},
        {Sid("SID0001"), true},
        {" SID0001", false},
        {"sid0001", false},
        {"SID000", false},
        {"REFUSED1", false},
        {"", false},
        {QByteArray(34, ' '), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        auto link = Link();
        ASSERT_TRUE(link->Hello());
        // A failed registration is still a reply and not an error: the flag says no and the id
        // comes back as it was sent, blanks included.
        const auto answer = link->Must(1, names::kSetNormalProgramInstanceID, {Value(c.id)});
        ASSERT_EQ(answer.size(), 2u);
        EXPECT_EQ(wire::AsBool(answer[0]), c.bound);
        EXPECT_EQ(Text(answer[1]), c.id);
        EXPECT_EQ(link->ErrorOf(1, QByteArray(names::kMessageGet) + "strUserName"), c.bound ? 0 : names::kErrNoSession);
    }

    // A failed registration ends an earlier one; a session refused later stays refused.
    auto link = Session();
    EXPECT_FALSE(link->Register("NOSUCH"));
    EXPECT_EQ(link->ErrorOf(1, QByteArray(names::kMessageGet) + "strUserName"), names::kErrNoSession);
    // Refusal is looked up at registration: the same id was accepted for this link above and is
    // turned down once the session's refused value is 1.
    EXPECT_TRUE(Admin({{"cmd", "set"}, {"session", "SID0001"}, {"name", "refused"}, {"value", "1"}}).value("ok").toBool());
    EXPECT_FALSE(link->Register(Sid("SID0001")));
}

TEST_F(SuitedLink, SessionValuesTravelByteForByteAndPersist)
{
    auto c = Session();
    // An answer with no value at all becomes a marker text, so it cannot pass for the empty text
    // that strUserSite must give.
    auto get = [&](const QByteArray& name) {
        const auto v = c->Must(1, QByteArray(names::kMessageGet) + name);
        return v.empty() ? QByteArray("<none>") : Text(v[0]);
    };
    EXPECT_EQ(get("strUserName"), "JSMITH");
    EXPECT_EQ(get("strKeyString1"), QByteArray("k\0\xff\"\\ ", 6));
    EXPECT_EQ(get("strUserSite"), "") << "a value never set is empty";
    // Numbers and flags are read as text, with 1 and 0 for true and false, though they can be
    // written as typed values, as below.
    EXPECT_EQ(get("lngConnectionWaitTime"), "180");
    EXPECT_EQ(get("lnghWndfrmMain"), "0");
    EXPECT_EQ(get("booCanLog"), "1");
    EXPECT_EQ(get("booCanLoadTest"), "0");
    EXPECT_EQ(get("ClientSessID"), "77");
    EXPECT_EQ(get(names::kMessageInstanceID), "3");
    EXPECT_EQ(get(names::kMessageSessCombo), "0");
    // The session id is the one the link registered with, blanks and all.
    EXPECT_EQ(get("strSessionID"), Sid("SID0001"));

    // Six bytes with a zero first and two blanks last, so a value cut at the zero or trimmed at
    // its end would show.
    const QByteArray odd("\0a\x80\xff  ", 6);
    c->Must(1, QByteArray(names::kMessageLet) + "strServer", {Value(odd)});
    c->Must(1, QByteArray(names::kMessageLet) + "lnghWndfrmMain", {wire::Long(-123456)});
    c->Must(1, QByteArray(names::kMessageLet) + "booCanLoadTest", {wire::Bool(true)});
    // Two kinds of refusal: a value of the wrong form or count is a bad argument, a name that does
    // not exist for that direction is an unknown member. ServerDate and InstanceID can be read,
    // yet a Let on them is answered as if there were no such name.
    const struct {
        QByteArray member;
        std::vector<Value> args;
        int32_t error;
    } refused[] = {
        {QByteArray(names::kMessageLet) + "lnghWndfrmMain", {Value(QByteArray("12x"))}, names::kErrBadArgument},
        {QByteArray(names::kMessageLet) + "booCanLog", {Value(QByteArray("yes"))}, names::kErrBadArgument},
        {QByteArray(names::kMessageLet) + "strServer", {}, names::kErrBadArgument},
        {QByteArray(names::kMessageLet) + names::kMessageServerDate, {Value(QByteArray("x"))}, names::kErrUnknownMember},
        {QByteArray(names::kMessageLet) + names::kMessageInstanceID, {wire::Long(9)}, names::kErrUnknownMember},
        {QByteArray(names::kMessageGet) + "strNoSuchThing", {}, names::kErrUnknownMember},
        {QByteArray(names::kMessageGet) + "strServer", {Value(QByteArray("x"))}, names::kErrBadArgument},
        {"Message.NoSuchMethod", {}, names::kErrUnknownMember},
    };
    for (const auto& r : refused)
        EXPECT_EQ(c->ErrorOf(1, r.member, r.args), r.error) << r.member.toStdString();

    // Another link of the same session sees what was written.
    auto other = Session();
    // These reads also prove that the refused writes changed nothing: the Let without a value left
    // strServer alone, and 12x left -123456 in place.
    EXPECT_EQ(Text(other->Must(1, QByteArray(names::kMessageGet) + "strServer")[0]), odd);
    EXPECT_EQ(Text(other->Must(1, QByteArray(names::kMessageGet) + "lnghWndfrmMain")[0]), "-123456");
    EXPECT_EQ(Text(other->Must(1, QByteArray(names::kMessageGet) + "booCanLoadTest")[0]), "1");
}

TEST_F(SuitedLink, DateAndTimeAreTheServersUnlessTheSessionSaysOtherwise)
{
    auto c = Session();
    const QByteArray today = QDate::currentDate().toString("yyyyMMdd").toLatin1();
    const QByteArray date = Text(c->Must(1, QByteArray(names::kMessageGet) + names::kMessageServerDate)[0]);
    const QByteArray time = Text(c->Must(1, QByteArray(names::kMessageGet) + names::kMessageServerTime)[0]);
    EXPECT_TRUE(date == today || date == QDate::currentDate().addDays(-1).toString("yyyyMMdd").toLatin1()) << date.toStdString();
    EXPECT_EQ(time.size(), 6);
    EXPECT_TRUE(QTime::fromString(QString::fromLatin1(time), "HHmmss").isValid()) << time.toStdString();

    // Two blanks are a stored value and not an absent one, so they replace the clock's date and
    // come back as they are. The override reaches a link that was already open.
    ASSERT_TRUE(Admin({{"cmd", "set"}, {"session", "SID0001"}, {"name", "ServerDate"}, {"value", "  "}}).value("ok").toBool());
    ASSERT_TRUE(Admin({{"cmd", "set"}, {"session", "SID0001"}, {"name", "ServerTime"}, {"value", "235959"}}).value("ok").toBool());
    EXPECT_EQ(Text(c->Must(1, QByteArray(names::kMessageGet) + names::kMessageServerDate)[0]), "  ");
    EXPECT_EQ(Text(c->Must(1, QByteArray(names::kMessageGet) + names::kMessageServerTime)[0]), "235959");
}

TEST_F(SuitedLink, RightsComeByUserAndYearUnderTheirKeys)
{
    auto c = Session();
    // An answer without a value is turned into an empty collection, so a year without rights can
    // be tested by its count either way.
    auto rights = [&](const char* member, const QByteArray& year) {
        const auto v = c->Must(1, member, {Value(year)});
        return v.empty() ? std::make_shared<kernel::ZRVCollection>() : CollOf(v[0]);
    };
    // Keys are names padded with blanks to 16 bytes and joined: 32 bytes for a module, 48 for a
    // task. An unpadded name would not be found.
    const QByteArray module = QByteArray("BRANTEL").leftJustified(16) + QByteArray("SKARNEL").leftJustified(16);

    const auto modules = rights(names::kColModuleSecForYear, "24");
    ASSERT_EQ(modules->Count(), 1);
    ASSERT_TRUE(modules->Exists(module));
    auto entry = std::dynamic_pointer_cast<rqm::Record>(modules->Object(module));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->Field(names::kRightsAccessFlag), "W");
    EXPECT_EQ(entry->Field(names::kRightsOption), "YN");

    const auto tasks = rights(names::kColTaskSecForYear, "24");
    ASSERT_EQ(tasks->Count(), 2);
    EXPECT_EQ(*tasks->At(1).key, module + QByteArray("MAIN").leftJustified(16));
    EXPECT_EQ(*tasks->At(2).key, module + QByteArray("SERVERCOMMANDS").leftJustified(16));
    EXPECT_EQ(std::dynamic_pointer_cast<rqm::Record>(tasks->At(1).Object())->Field(names::kRightsOption), "YYXYYY");

    // Modules and tasks are kept apart for each year: 25 has a module entry but no task entry.
    EXPECT_EQ(rights(names::kColModuleSecForYear, "25")->Count(), 1);
    EXPECT_EQ(rights(names::kColModuleSecForYear, "99")->Count(), 0) << "a year without rights";
    EXPECT_EQ(rights(names::kColTaskSecForYear, "25")->Count(), 0);

    // The other session's user (stored as "alice ") has rights of its own.
    auto alice = Session("SID0002");
    const auto v = alice->Must(1, names::kColModuleSecForYear, {Value(QByteArray("24"))});
    ASSERT_EQ(v.size(), 1u);
    // The same key gives A here and YN for the first user, so the rights follow the user and not
    // the module.
    EXPECT_EQ(std::dynamic_pointer_cast<rqm::Record>(CollOf(v[0])->Object(module))->Field(names::kRightsOption), "A");
}

TEST_F(SuitedLink, UserSecurityAndModuleHostsAnswerStoredValuesOrTheDefault)
{
    auto c = Session();
    // Cuts a piece out of the stored text: ALICE, three blanks and Y, nine characters. Start
    // counts from 1, so 9 and 1 give Y, while 0 and 0 give the whole text. A start of 50, past the
    // end, or a length of -1 gives an empty text and no error.
    auto accvel = [&](const QByteArray& program, int start, int length) {
        return Text(c->Must(1, names::kProcessRequestForACCVEL, {Value(program), wire::Long(start), wire::Long(length)})[0]);
    };
    EXPECT_EQ(accvel("TVNKNU01 ", 1, 5), "ALICE");
    EXPECT_EQ(accvel("tvnknu01", 9, 1), "Y");
    EXPECT_EQ(accvel("tvnknu01", 0, 0), "ALICE   Y");
    EXPECT_EQ(accvel("tvnknu01", 50, 2), "");
    EXPECT_EQ(accvel("tvnknu01", 1, -1), "");
    EXPECT_EQ(accvel("nosuch", 1, 5), "");

    auto host = [&](const char* member, const QByteArray& app, const QByteArray& module, const QByteArray& fallback) {
        return Text(c->Must(1, member, {Value(app), Value(module), Value(fallback)})[0]);
    };
    EXPECT_EQ(host(names::kGetServerIPFromModuleName, "BRANTEL", "SKARNEL", "10.9.9.9"), "127.0.0.1");
    // Names match without regard to case or trailing blanks. When nothing matches, the fallback
    // comes back exactly as sent, its own trailing blank included.
    EXPECT_EQ(host(names::kGetServerPortFromModuleName, "brantel ", "skarnel", "1"), "30001");
    EXPECT_EQ(host(names::kGetServerIPFromModuleName, "OTHER", "MODULE", "fallback "), "fallback ");
    EXPECT_EQ(host(names::kGetServerPortFromModuleName, "OTHER", "MODULE", ""), "");

    // Stores an entry whose port is empty. The fallback depends on the entry being there and not
    // on its text, so the 5 offered below is not used.
    ASSERT_TRUE(Admin({{"cmd", "host"}, {"app", "OTHER"}, {"module", "MODULE"}, {"address", "::1"}, {"port", ""}})
                    .value("ok")
                    .toBool());
    EXPECT_EQ(host(names::kGetServerIPFromModuleName, "OTHER", "MODULE", "x"), "::1");
    EXPECT_EQ(host(names::kGetServerPortFromModuleName, "OTHER", "MODULE", "5"), "") << "a stored empty port wins";
}

TEST_F(SuitedLink, CarriedRequestsAreAnsweredByTheirCommand)
{
    auto c = Session();
    // A reply without a value becomes an empty collection, so a command with nothing to return
    // shows as a count of 0.
    auto carry = [&](Value request) -> std::shared_ptr<kernel::ZRVCollection> {
        const auto v = c->Must(1, names::kMessageToRQM, {std::move(request)});
        return v.size() == 1 ? CollOf(v[0]) : std::make_shared<kernel::ZRVCollection>();
    };

    auto reply = carry(Coll({{"CMD", "ProcessRQMRequest"}, {"SetupNormalProgram", "ZRVRQM"}, {"ProgramName", "skarnel"}}));
    EXPECT_EQ(reply->Count(), 0);
    // The command answers nothing but leaves its mark on the link: the carried ProgramName now
    // stands in the link's list entry.
    EXPECT_EQ(Admin({{"cmd", "list"}}).value("links").toArray()[0].toObject().value("program").toString(), "skarnel");

    reply = carry(Coll({{"CMD", "ProcessSecurity"}, {"Mode", "Setup"}, {"FiscalYear", "24"}, {"ModID", "X"}}));
    EXPECT_EQ(reply->Text("FiscalYear"), "24");
    EXPECT_EQ(reply->Text("ModuleCount"), "1");
    EXPECT_EQ(reply->Text("TaskCount"), "2");

    reply = carry(Coll({{"CMD", "AccvelRequestAll"}, {"REFRESH", "True"}}));
    ASSERT_EQ(reply->Count(), 2);
    EXPECT_FALSE(reply->At(1).key.has_value());
    EXPECT_EQ(std::dynamic_pointer_cast<rqm::Record>(reply->At(2).Object())->Field(names::kAccvelParms), "ALICE   Y");

    reply = carry(Coll({{"CMD", "HelpRetrieveProgramLinks"}, {"ONLYLOADFORAPP", "skarnel"}}));
    // Links are numbered with four digits from 0001. Each is one text of seven parts, three of
    // them empty here. When no link fits the program, the count is the only entry sent.
    EXPECT_EQ(reply->Text("ProgramLinkCount"), "2");
    EXPECT_EQ(reply->Text("ProgramLink0001"), "p2dl<|>skarnel<|>doc1<|><|><|><|>Getting started");
    EXPECT_EQ(reply->Text("ProgramLink0002"), "p2vl<|>skarnel<|>vid2<|><|><|><|>Printing");
    reply = carry(Coll({{"CMD", "HelpRetrieveProgramLinks"}, {"ONLYLOADFORAPP", "nothing"}}));
    EXPECT_EQ(reply->Text("ProgramLinkCount"), "0");
    EXPECT_EQ(reply->Count(), 1);

    // These two are told by Request instead of CMD and give nothing back.
    EXPECT_EQ(carry(Coll({{"Request", "Log"}, {"Type", "45"}, {"Program", "ZRVTolqa"}}))->Count(), 0);
    EXPECT_EQ(carry(Coll({{"Request", "Message"}, {"Rec_Type", "03"}}))->Count(), 0);

    const struct {
        const char* name;
        Value request;
    } refused[] = {
        {"unknown command", Coll({{"CMD", "DropEverything"}})},
        {"command in lower case", Coll({{"CMD", "processsecurity"}})},
        {"no command at all", Coll({{"Type", "45"}})},
        {"a preset without its record", Coll({{"CMD", "Preset"}})},
    };
    for (const auto& r : refused)
        EXPECT_EQ(c->ErrorOf(1, names::kMessageToRQM, {r.request}), names::kErrBadArgument) << r.name;
    EXPECT_EQ(c->ErrorOf(1, names::kMessageToRQM, {Value(QByteArray("CMD"))}), names::kErrBadArgument);
}

TEST_F(SuitedLink, HelpCallsAreRecordedAndTheKeyLookupAnswersItsFourTexts)
{
    auto c = Session();
    const std::vector<Value> request{Value(QByteArray("open")), Value(QByteArray("plov")), Value(QByteArray("Abc")),
                                     Value(QByteArray("us"))};
    EXPECT_TRUE(c->Must(1, names::kHelpAddRequest, request).empty());
    EXPECT_TRUE(c->Must(1, names::kHelpAddRequestEx, request).empty());
    const auto found = c->Must(1, names::kHelpFindKey, request);
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(Text(found[2]), "Abc");
    EXPECT_EQ(c->ErrorOf(1, names::kHelpAddRequest, {Value(QByteArray("open"))}), names::kErrBadArgument);

    int recorded = 0;
    // Three calls above carry Abc, so the member name picks out the one meant. A call with a
    // single argument, like the refused one, is dropped by the size test before index 2 is read.
    for (const QJsonObject& call : server_->Messages("call"))
        if (call.value("member").toString() == names::kHelpAddRequest &&
            call.value("args").toArray().size() == 4 && call.value("args").toArray()[2].toString() == "Abc")
            ++recorded;
    EXPECT_EQ(recorded, 1);
}

}  // namespace
}  // namespace suitedtest
