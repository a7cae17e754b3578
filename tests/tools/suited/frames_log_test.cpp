// Frames that cannot be trusted end their link and nothing else; the message log
// records what came, byte for byte.

#include "SuitedFixture.h"

#include "platform/rqm/Record.h"

#include <QFileInfo>
#include <QtEndian>

namespace suitedtest {
namespace {

using SuitedFrames = SuitedTest;
using SuitedLog = SuitedTest;

// Sends broken and misused frames to a running server and reads its message log back. Whole frames
// are encoded first and then patched at known offsets, so that one detail is wrong. A frame the
// server will not take costs its sender the link, while a well-formed call with values of the
// wrong form gets an error and keeps it. The last test runs a short session, waits until its link
// is gone and compares the log lines with the bytes sent.
QByteArray Be32(uint32_t n)
{
    QByteArray b(4, '\0');
    qToBigEndian(n, b.data());
    return b;
}

// The result starts with the length field: bytes 0 to 3 hold the length and byte 4 the kind, which
// the patches below rely on.
QByteArray Encoded(const Frame& frame)
{
    QByteArray bytes;
    wire::Encode(frame, bytes);
    return bytes;
}

Frame CallFrame(const QByteArray& member, std::vector<Value> values = {}, wire::Kind kind = wire::Kind::Call)
{
    Frame f;
    f.kind = kind;
    f.sequence = 99;
    f.object = 1;
    f.member = member;
    f.values = std::move(values);
    return f;
}

TEST_F(SuitedFrames, AFrameThatCannotBeTrustedEndsItsLinkOnly)
{
    const QByteArray hello = Encoded(CallFrame(names::kHello, {wire::Long(wire::kProtocolVersion)}));
    QByteArray trailing = hello;
    trailing.append('X');
    // The length counts what follows its own four bytes, so it must grow with the added byte.
    // Otherwise the X would be read as the start of a next, unfinished frame and the link would
    // stay open.
    trailing.replace(0, 4, Be32(static_cast<uint32_t>(trailing.size() - 4)));
    QByteArray badKind = hello;
    badKind[4] = 9;
    QByteArray badTag = Encoded(CallFrame(names::kHello, {Value(QByteArray("1"))}));
    // Counted from the end: one byte of text, four bytes before it, then the tag, so size - 6 hits
    // the tag of the last value.
    badTag[badTag.size() - 6] = 'Z';
    // The over-limit case sends the length field alone, so the server has to close on the number
    // without waiting for a body.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"a length below the least frame", Be32(3) + QByteArray(3, 'x')},
        {"a length over the limit", Be32(wire::kMaxFrameBytes + 1)},
        {"an unknown kind", badKind},
        {"bytes after the last value", trailing},
        {"an unknown value tag", badTag},
        {"a reply from a client", Encoded(CallFrame(names::kHello, {}, wire::Kind::Reply))},
        {"an event from a client", Encoded(CallFrame(names::kMessageFromRQM, {}, wire::Kind::Event))},
    };
    auto witness = Session();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WireClient bad(server_->SocketPath());
        ASSERT_TRUE(bad.Connected());
        bad.SendRaw(c.bytes);
        EXPECT_TRUE(bad.WaitClosed());
        EXPECT_EQ(witness->ErrorOf(1, QByteArray(names::kMessageGet) + "strUserName"), 0);
    }
    EXPECT_EQ(server_->Messages("bad-frame").size(), std::size(cases));

    // A frame in pieces is one frame.
    WireClient pieces(server_->SocketPath());
    for (int i = 0; i < hello.size(); ++i)
        pieces.SendRaw(hello.mid(i, 1));
    // A second Hello on this link is answered without error only if the pieced frame was taken
    // whole and the stream is still in step.
    EXPECT_EQ(pieces.ErrorOf(1, names::kHello, {wire::Long(wire::kProtocolVersion)}), 0);
    EXPECT_TRUE(pieces.Connected());
}

TEST_F(SuitedFrames, CallsWithValuesOfTheWrongFormAreAnsweredWithAnError)
{
    auto c = Session();
    const QByteArray get = QByteArray(names::kMessageGet) + "strUserName";
    const struct {
        const char* name;
        QByteArray member;
        std::vector<Value> args;
    } cases[] = {
        {"a collection where a text goes", names::kColModuleSecForYear, {Coll({})}},
        {"a text where a collection goes", names::kMessageToRQM, {Value(QByteArray("CMD"))}},
        {"too many values", names::kGetServerIPFromModuleName,
         {Value(QByteArray("A")), Value(QByteArray("B")), Value(QByteArray("C")), Value(QByteArray("D"))}},
        {"a number that is not one", names::kProcessRequestForACCVEL,
         {Value(QByteArray("p")), Value(QByteArray("1.5")), wire::Long(1)}},
        {"a record where a flag goes", names::kGetRequestedMF, {Value(std::make_shared<rqm::Record>())}},
    };
    for (const auto& k : cases)
        EXPECT_EQ(c->ErrorOf(1, k.member, k.args), names::kErrBadArgument) << k.name;
    EXPECT_EQ(c->ErrorOf(1, get), 0) << "the link stays";
}

TEST_F(SuitedLog, EveryMessageReceivedIsOneLineWithItsExactBytes)
{
    // The explicit size of 8 keeps the bytes after the embedded zero; without it the array would
    // end after the a.
    const QByteArray odd("a\0\"\\\x01\x7f\x80\xff", 8);
    {
        auto c = Session();
        c->Must(1, QByteArray(names::kMessageLet) + "strDesc", {Value(odd)});
        // One entry of each shape: keyed text, a record without a key, a keyed array. The answer
        // to the call is not checked, as only its log line counts here.
        auto nested = std::make_shared<kernel::ZRVCollection>();
        nested->Add(odd, "K\xe9");
        nested->Add(kernel::ObjectPtr(std::make_shared<rqm::Record>(rqm::Record{{"F", odd}})));
        nested->Add(kernel::ObjectPtr(std::make_shared<rqm::ArrayValue>(std::vector<Value>{Value(odd)})), "arr");
        c->ErrorOf(1, names::kMessageToRQM, {Value(nested)});
        Admin({{"cmd", "list"}});
    }
    // The disconnect is logged once the server has seen it: when the link has left its list.
    for (int tries = 0; tries < 500 && !Admin({{"cmd", "list"}}).value("links").toArray().isEmpty(); ++tries) {
    }

    const auto all = server_->Messages();
    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(all[i].value("n").toInt(), static_cast<int>(i + 1));
    std::vector<QJsonObject> lines;
    std::vector<QString> events;
    // The wait above sends an unknown number of list requests, so only the first admin line, from
    // inside the block, is kept. That makes the indices below fixed.
    for (const QJsonObject& line : all) {
        if (line.value("event").toString() == "admin" &&
            std::find(events.begin(), events.end(), QStringLiteral("admin")) != events.end())
            continue;  // the waiting above
        lines.push_back(line);
        events.push_back(line.value("event").toString());
    }
    // Of the five calls the first three come from Session(): index 2 is the process id, 3 the
    // registration. Index 4 is the Let of strDesc and 5 the nested collection.
    EXPECT_EQ(events, (std::vector<QString>{"connect", "call", "call", "call", "call", "call", "admin", "disconnect"}));
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0].value("pid").toInteger(), ::getpid());
    EXPECT_EQ(lines[2].value("member").toString(), QByteArray(names::kMessageLet) + names::kMessageClientProcessID);
    EXPECT_EQ(lines[3].value("args").toArray()[0].toString(), "SID0001" + QString(27, ' ')) << "secrets too: a test instrument";
    EXPECT_EQ(LogBytes(lines[4].value("args").toArray()[0]), odd);

    // A logged collection is an object with C, a list of key and value pairs, where a missing key
    // is null. A record is R, a list of name and value pairs, and an array is A, a list of items.
    const QJsonArray entries = lines[5].value("args").toArray()[0].toObject().value("C").toArray();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(LogBytes(entries[0].toArray()[0]), "K\xe9");
    EXPECT_EQ(LogBytes(entries[0].toArray()[1]), odd);
    EXPECT_TRUE(entries[1].toArray()[0].isNull());
    EXPECT_EQ(LogBytes(entries[1].toArray()[1].toObject().value("R").toArray()[0].toArray()[1]), odd);
    EXPECT_EQ(LogBytes(entries[2].toArray()[1].toObject().value("A").toArray()[0]), odd);
    EXPECT_EQ(lines[6].value("request").toObject().value("cmd").toString(), "list");
    EXPECT_EQ(lines[7].value("link").toInt(), lines[0].value("link").toInt());

    // Plain ASCII on disk, private to the user.
    QFile file(server_->DataFolder() + "/messages.jsonl");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray raw = file.readAll();
    EXPECT_TRUE(std::all_of(raw.begin(), raw.end(), [](char ch) { return ch == '\n' || (ch >= 0x20 && ch < 0x7f); }));
    EXPECT_TRUE(raw.contains("a\\u0000\\\"\\\\\\u0001\\u007f\\u0080\\u00ff"));
    // Masks out the owner's read and write bits; whatever is left, such as a group or execute
    // right, fails the test.
    EXPECT_EQ(QFileInfo(file).permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
              QFile::Permissions{});
}

}  // namespace
}  // namespace suitedtest
