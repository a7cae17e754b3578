/*
 * Runs each test against a real server process started with one fixed JSON seed, and hands out
 * links to it. SetUp starts the server, Link and Session connect to its socket path, Admin sends
 * it requests beside those links, and TearDown shuts it down. The session fixture builds on this
 * order: the server must be up before its link can be registered, and the link registered before
 * it asks for an instance id. The free helpers convert between plain byte strings and wire values.
 */
#include "SuitedFixture.h"

#include <QFile>

namespace suitedtest {

// The NUL in a value is written as a JSON escape, so the literal itself holds no zero byte and a
// QByteArray built from it by length search keeps the whole seed.
const char kSeed[] = R"({
  "suited_seed": 1,
  "sessions": [
    {"id": "SID0001", "instance": 3,
     "values": {"strUserName": "JSMITH", "strServerUserName": "JSMITHHU", "strUserDiNo": "01",
                "strUserYear": "24", "lngConnectionWaitTime": 180, "booCanLog": true,
                "strKeyString1": "k\u0000\u00ff\"\\ ", "ClientSessID": 77}},
    {"id": "SID0002", "instance": 4,
     "values": {"strUserName": "alice ", "strUserDiNo": "02"}},
    {"id": "REFUSED1", "refused": true, "values": {"strUserName": "JSMITH"}}
  ],
  "rights": [
    {"user": "JSMITH", "year": "24", "app": "BRANTEL", "module": "SKARNEL", "access": "W", "options": "YN"},
    {"user": "JSMITH", "year": "24", "app": "BRANTEL", "module": "SKARNEL", "task": "MAIN", "access": "",
     "options": "YYXYYY"},
    {"user": "JSMITH", "year": "24", "app": "BRANTEL", "module": "SKARNEL", "task": "SERVERCOMMANDS",
     "access": "W", "options": "PYY"},
    {"user": "JSMITH", "year": "25", "app": "BRANTEL", "module": "SKARNEL", "access": "", "options": "N"},
    {"user": "ALICE", "year": "24", "app": "BRANTEL", "module": "SKARNEL", "access": "", "options": "A"}
  ],
  "user_security": [
    {"user": "JSMITH", "program": "tvnknu", "parms": "U"},
    {"user": "JSMITH", "program": "tvnknu01", "parms": "ALICE   Y"},
    {"user": "ALICE", "program": "tvnknu", "parms": "@"}
  ],
  "module_hosts": [{"app": "BRANTEL", "module": "SKARNEL", "address": "127.0.0.1", "port": "30001"}],
  "settings": [
    {"user": "JSMITH", "app": "VOSK", "module": "TQPL", "section": "GENERAL", "key": "ASCDSC", "value": " 1",
     "desc": "ASCDSC?"},
    {"user": "JSMITH", "app": "VOSK", "module": "TQPL", "section": "GENERAL", "key": "WORDFONTNAME",
     "value": "Courier New", "desc": "WordFontName?"},
    {"user": "JSMITH", "app": "VOSK", "module": "TQPL", "section": "GENERAL", "key": "CHECKFORFILES2",
     "value": " 1", "desc": "CheckForFiles time"},
    {"user": "JSMITH", "app": "VOSK", "module": "TQPL", "section": "MOPTIONS", "key": "FRMMAIN.MNULINES",
     "value": "-1", "desc": "lines - enabled"},
    {"user": "ALICE", "app": "VOSK", "module": "TQPL", "section": "GENERAL", "key": "ASCDSC", "value": " 0",
     "desc": "ASCDSC?"}
  ],
  "master_files": [
    {"name": "SYSCTL.D_USER", "fields": ["UserID", "ServerUserName", "Description"],
     "records": [["ZED", "ZEDHU", "Last"], ["ALICE", "ALICEHU", "Caf\u00e9"], ["JSMITH", "JSMITHHU", ""]]},
    {"name": "TEST.NUMBERS", "fields": ["Name", "Amount", "Group"],
     "records": [["b", "10", "x"], ["a", "9", "y"], ["c", " 2.5", "x"], ["d", "&H10", "y"], ["B", "10", "y"],
                 ["e", "abc", "x"]]}
  ],
  "presets": [
    {"district": "01", "name": "RPT1", "description": "Monthly", "records": ["first one"]},
    {"district": "01", "name": "RPT2", "description": "Weekly", "records": ["A\u0000B\u00ff\u0080"]}
  ],
  "help_links": [
    {"app": "skarnel", "link": "p2dl<|>skarnel<|>doc1<|><|><|><|>Getting started"},
    {"app": "OTHER", "link": "p2vl<|>other<|>vid1<|><|><|><|>Elsewhere"},
    {"app": "Skarnel ", "link": "p2vl<|>skarnel<|>vid2<|><|><|><|>Printing"}
  ]
})";

// Pads on the right and never cuts: "SID0001" gets 27 blanks, while an id longer than 34 bytes
// comes back unchanged.
QByteArray Sid(const QByteArray& id)
{
    return id.leftJustified(34, ' ');
}

void SuitedTest::SetUp()
{
    // A fatal failure here leaves server_ empty, which is why TearDown and the derived SetUp check
    // before they use it.
    ASSERT_TRUE(QFile::exists(testsupport::SuitedProcess::Program()));
    server_.emplace(QByteArray(kSeed));
    ASSERT_TRUE(server_->Started()) << server_->Error().toStdString();
}

void SuitedSessionTest::SetUp()
{
    SuitedTest::SetUp();
    // A failed ASSERT only leaves the base SetUp, not this one. Without this check Session would
    // go on to use a server that is not there.
    if (HasFatalFailure())
        return;
    c_ = Session();
    // Zero means that no instance id is asked for, so the server keeps the one it has for the
    // session.
    if (settingsInstance_ != 0)
        c_->Must(2, names::kRequestInstanceID, {wire::Long(settingsInstance_)});
}

bool SuitedSessionTest::Pending()
{
    // An empty reply or a value that is no boolean counts as nothing pending; a missing answer has
    // already failed the test in Must.
    const auto v = c_->Must(2, names::kHaveSettingsToUpdate);
    return !v.empty() && wire::AsBool(v[0]).value_or(false);
}

void SuitedTest::TearDown()
{
    // GoogleTest runs TearDown even after a fatal failure in SetUp, so the server may not exist.
    // It may also have ended during the test, and then there is nothing to shut down.
    if (server_ && server_->Running()) {
        EXPECT_TRUE(server_->Shutdown()) << server_->Output().toStdString();
    }
}

std::unique_ptr<WireClient> SuitedTest::Link()
{
    return std::make_unique<WireClient>(server_->SocketPath());
}

std::unique_ptr<WireClient> SuitedTest::Session(const QByteArray& id)
{
    // The client is returned even when opening fails, since ASSERT cannot be used in a function
    // that returns a value; the test is marked failed and later calls go unanswered.
    auto client = Link();
    EXPECT_TRUE(client->Open(Sid(id)));
    return client;
}

QJsonObject SuitedTest::Admin(const QJsonObject& request)
{
    QString why;
    const auto answer = server_->Admin(request, 5000, &why);
    EXPECT_TRUE(answer) << why.toStdString();
    // The empty object lets callers read on after a failure: value("ok").toBool() is then simply
    // false.
    return answer.value_or(QJsonObject{});
}

Value Coll(std::initializer_list<std::pair<QByteArray, QByteArray>> entries)
{
    auto c = std::make_shared<kernel::ZRVCollection>();
    // The pairs are written key first, but Add takes the value first. Each entry made here has a
    // key; keyless ones need another way.
    for (const auto& [key, value] : entries)
        c->Add(value, key);
    return Value(c);
}

std::shared_ptr<kernel::ZRVCollection> CollOf(const Value& value)
{
    auto c = wire::AsCollection(value);
    EXPECT_TRUE(c) << "a collection was expected";
    // Callers dereference the result directly, so a wrong value yields an empty collection and a
    // failed expectation, not a crash.
    return c ? c : std::make_shared<kernel::ZRVCollection>();
}

rqm::typSettingsEntry Row(const QByteArray& user, const QByteArray& app, const QByteArray& module,
                          const QByteArray& section, const QByteArray& key, const QByteArray& value,
                          const QByteArray& desc)
{
    return {user, app, module, section, key, value, desc};
}

QByteArray LogBytes(const QJsonValue& value)
{
    QByteArray bytes;
    // Each UTF-16 unit becomes one byte, the reverse of fromLatin1: U+00E9 gives 0xE9. Only
    // characters up to U+00FF survive, as the cast drops the upper byte.
    for (QChar c : value.toString())
        bytes.append(static_cast<char>(c.unicode()));
    return bytes;
}

}  // namespace suitedtest
