// SocketMgr against the host-daemon stand-in.

#include "FakeHost.h"
#include "HostdProcess.h"

#include "platform/runtime/App.h"
#include "platform/runtime/Events.h"
#include "platform/socket/SocketMgr.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <optional>

using sockets::SocketMgr;
using sockets::udtMessageHeader;
using testsupport::HostdProcess;
using sockettest::PumpUntil;
using sockettest::Settle;

namespace {

// A client that answers the handshake as the program does and records every reply.
struct Session {
    // Both signals are connected before the connection is started, so no early reply or error is
    // missed. The handle is stored only once Connect_To_Server has returned; Handshake needs it to
    // send, so replies must be pumped after construction.
    explicit Session(const HostdProcess& host) {
        QObject::connect(&mgr, &SocketMgr::ProcessCmd, [this](const udtMessageHeader& mh, const QByteArray& info) {
            if (!firstServerType) firstServerType = mgr.Server_Type();
            replies.emplace_back(mh, info);
            // The test's hook runs first, then the handshake, and the acknowledgement comes last.
            // A hook may therefore send a request or pump events while the next reply is still
            // held back.
            if (onReply) onReply(mh, info);
            Handshake(mh);
            mgr.Let_Reply_Processed(true);
        });
        QObject::connect(&mgr, &SocketMgr::ErrorInfo,
                         [this](int32_t number, const QString& text) { errors.emplace_back(number, text); });
        handle = QString::number(mgr.Connect_To_Server(QStringLiteral("127.0.0.1"), host.PortText()));
        mgr.Register_Handle(handle, QStringLiteral("127.0.0.1"), host.PortText());
    }

    // Sets eight fields in a fixed order, which the host sees as the set list, and sends them.
    // Fields a test set beforehand go out in the same request, ahead of these in the list.
    void Request(const QByteArray& cmd, const QByteArray& option, const QByteArray& status, const QByteArray& message) {
        mgr.Let_Task_App("VOSK");
        mgr.Let_Task_Module("TOLQA");
        mgr.Let_Task_Task("GENERAL");
        mgr.Let_cmd(cmd);
        mgr.Let_OptionIn(option);
        mgr.Let_status(status);
        mgr.Let_Encrypt("N");
        mgr.Let_Message(message);
        EXPECT_TRUE(mgr.Send_To_Server(handle));
    }

    // Answers by option and status: 1/0 sends the session message, 1/1 sends the framing and then
    // asks for option 2, and a reply with option 2 opens the session. Comparing as numbers lets
    // "1" and "01" count alike. It sees every reply, so other commands return at once.
    void Handshake(const udtMessageHeader& mh) {
        if (mh.cmd.left(2) != "01") return;
        if (mh.OptionIn.toInt() == 1 && mh.status.toInt() == 0) {
            Request("01", "01", "00", QByteArray("SESSION-0001").leftJustified(500, ' '));
        } else if (mh.OptionIn.toInt() == 1 && mh.status.toInt() == 1) {
            // The key strings must be set first: Set_Sentinels sends the framing frame, which
            // carries the keys and the sentinels together.
            mgr.Set_Key_Strings("key-one", "key-two");
            mgr.Set_Sentinels(handle, "<B>", "<E>");
            Request("01", "02", "00", " ");
        } else if (mh.OptionIn.toInt() == 2) {
            open = true;
        }
    }

    // The handshake advances only while events run, so this pumps until the last step has set the
    // flag. A false result means it didn't finish in time.
    bool Open() { return PumpUntil([&] { return open; }); }

    SocketMgr mgr;
    QString handle;
    bool open = false;
    // Empty means no reply came at all, which differs from a reply that came while the type still
    // read as an empty string.
    std::optional<QByteArray> firstServerType;  // as it read at the first reply
    std::vector<std::pair<udtMessageHeader, QByteArray>> replies;
    std::vector<std::pair<int32_t, QString>> errors;
    // Set by a test, often after Open so that it doesn't see the handshake; when empty it is
    // skipped.
    std::function<void(const udtMessageHeader&, const QByteArray&)> onReply;
};

// Keeps the log's order, which the tests rely on when they take the last requests or compare
// replies in sequence.
std::vector<QJsonObject> OfType(const std::vector<QJsonObject>& log, const QString& type) {
    std::vector<QJsonObject> picked;
    for (const QJsonObject& line : log)
        if (line.value("type").toString() == type) picked.push_back(line);
    return picked;
}

// The log writes each byte as the code point of the same number.
QByteArray LogBytes(const QJsonValue& value) { return value.toString().toLatin1(); }

// A file that can't be opened reads as empty, so the caller's comparison or search fails instead
// of this helper.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A district's stored report holding every carriage-control form (its first line is the
// "TABLE" heading): the file's stem and its lines, read from the data folder.
bool SamplerReport(const QString& data, QByteArray* stem, QList<QByteArray>* lines) {
    const QDir content(data + "/content");
    // Sorting by name makes the choice repeatable: the first matching file in name order wins.
    for (const QString& name : content.entryList({"P0*.lines"}, QDir::Files, QDir::Name)) {
        const QByteArray bytes = ReadAll(content.filePath(name));
        lines->clear();
        // Each line is a two-byte big-endian length and then its bytes. The condition guarantees
        // that both length bytes are there; mid cuts a line short if the file ends early.
        for (qsizetype at = 0; at + 2 <= bytes.size();) {
            // The casts matter where char is signed, as a byte from 0x80 up would turn negative.
            // The bytes 01 04 give 256 + 4 = 260.
            const int n = (uchar(bytes[at]) << 8) | uchar(bytes[at + 1]);
            lines->append(bytes.mid(at + 2, n));
            // An empty line still moves on by its two length bytes, so the loop always ends.
            at += 2 + n;
        }
        if (!lines->isEmpty() && lines->first().contains("TABLE")) {
            *stem = name.left(name.indexOf('.')).toLatin1();
            return true;
        }
    }
    // On failure the lines may still hold the last file tried, so the caller must check the result
    // first.
    return false;
}

}  // namespace

TEST(SocketMgrWithHostd, HostKindIsKnownAtTheReadyReply) {
    if (!HostdProcess::Available()) GTEST_SKIP() << "no hostd in the program folder";
    // Each kind gets its own host process and session, so a type left over from the first round
    // can't satisfy the second.
    for (const QByteArray& kind : {QByteArray("NEBU"), QByteArray("MPE")}) {
        HostdProcess::Options options;
        options.kind = kind;
        options.seed = 3;
        HostdProcess host(options);
        ASSERT_TRUE(host.Started()) << host.Error().toStdString();
        Session session(host);
        ASSERT_TRUE(session.Open()) << host.Output().toStdString();
        // The type as it read inside the first handler, not now. The fallback text makes a run
        // without replies fail with a readable message.
        EXPECT_EQ(session.firstServerType.value_or("(no reply)"), kind);
        EXPECT_EQ(session.replies.front().first.cmd, "01");
        EXPECT_TRUE(session.errors.empty());
    }
}

TEST(SocketMgrWithHostd, StickyFieldsSetOrderAndRawBytesReachTheHost) {
    if (!HostdProcess::Available()) GTEST_SKIP() << "no hostd in the program folder";
    HostdProcess host;
    ASSERT_TRUE(host.Started()) << host.Error().toStdString();
    Session session(host);
    ASSERT_TRUE(session.Open());

    // Six raw bytes and " end" make 10. The length is given because the value starts with a zero
    // byte, and the space ends the last hex escape, which would otherwise take in the letter e.
    const QByteArray raw("\x00\x0C\x1B\x80\xFF\xE9 end", 10);
    session.mgr.Let_ParamA("32");
    session.mgr.Let_ParamG("OPERATOR");
    session.Request("03", "00", "00", raw);
    session.mgr.Let_cmd("11");  // the only field this request sets
    ASSERT_TRUE(session.mgr.Send_To_Server(session.handle));

    // The host writes its log from another process, so the test waits for its last request to
    // appear before reading the entries.
    ASSERT_TRUE(host.WaitForLog([](const std::vector<QJsonObject>& log) {
        for (const QJsonObject& line : OfType(log, "request"))
            if (line.value("fields").toObject().value("cmd").toString() == "11") return true;
        return false;
    }));
    std::vector<QJsonObject> requests = OfType(host.Log(), "request");
    ASSERT_GE(requests.size(), 4u) << "two of the handshake, two of the test";
    // Counted from the end, the second last is the test's first request, so the number of
    // handshake entries doesn't matter.
    const QJsonObject users = requests[requests.size() - 2];
    const QJsonObject printers = requests.back();
    EXPECT_EQ(LogBytes(users.value("fields").toObject().value("Message")), raw);
    QStringList usersSet;
    for (const QJsonValue& name : users.value("set").toArray()) usersSet << name.toString();
    // The two parameters lead because they were set before Request was called: the list follows
    // the order of the calls, not the order of the fields on the wire.
    EXPECT_EQ(usersSet, (QStringList{"ParamA", "ParamG", "Task_App", "Task_Module", "Task_Task", "cmd", "OptionIn",
                                     "status", "Encrypt", "Message"}));
    const QJsonObject fields = printers.value("fields").toObject();
    // Just one name is listed, while the values below still arrive. The list tells what changed,
    // and the fields carry everything.
    EXPECT_EQ(printers.value("set").toArray(), QJsonArray{"cmd"});
    EXPECT_EQ(fields.value("ParamA").toString(), "32") << "sticky";
    EXPECT_EQ(fields.value("Encrypt").toString(), "N") << "sticky";
    EXPECT_EQ(LogBytes(fields.value("Message")), raw) << "sticky";
    EXPECT_FALSE(OfType(host.Log(), "framing").empty()) << "the framing secrets went once";
}

TEST(SocketMgrWithHostd, PumpingHandlerGetsABurstInTheHostsOrder) {
    if (!HostdProcess::Available()) GTEST_SKIP() << "no hostd in the program folder";
    HostdProcess::Options options;
    options.faults = R"([{"cmd": "03", "act": "tiny_blocks"}])";
    HostdProcess host(options);
    ASSERT_TRUE(host.Started()) << host.Error().toStdString();
    Session session(host);
    ASSERT_TRUE(session.Open());
    int depth = 0, deepest = 0;
    bool ended = false;
    // Counts how many handlers are on the stack at once. Events run inside the handler, so a
    // component that delivered from within that pump would push the depth to 2.
    session.onReply = [&](const udtMessageHeader& mh, const QByteArray&) {
        deepest = std::max(deepest, ++depth);
        for (int i = 0; i < 3; ++i) rt::DoEvents();
        // Status 03 closes the command's replies, as in the printer list further down.
        if (mh.cmd == "03" && mh.status == "03") ended = true;
        --depth;
    };
    // Marks where the handshake's replies end, so that only the burst is compared.
    const size_t before = session.replies.size();
    session.Request("03", "00", "00", " ");
    ASSERT_TRUE(PumpUntil([&] { return ended; }, 20000));
    EXPECT_EQ(deepest, 1);

    std::vector<QByteArray> got;
    for (size_t i = before; i < session.replies.size(); ++i)
        got.push_back(session.replies[i].first.cmd + "/" + session.replies[i].first.status + "/" +
                      session.replies[i].first.RecordCount);
    std::vector<QByteArray> sent;
    for (const QJsonObject& line : OfType(host.Log(), "reply")) {
        const QJsonObject header = line.value("header").toObject();
        // The host logs its handshake replies too; they are left out to match the slice taken on
        // the client's side.
        if (header.value("cmd").toString() != "03") continue;
        sent.push_back(LogBytes(header.value("cmd")) + "/" + LogBytes(header.value("status")) + "/" +
                       LogBytes(header.value("RecordCount")));
    }
    EXPECT_GT(sent.size(), 40u) << "one reply per user";
    // Comparing whole sequences catches a lost, doubled or swapped reply in one check.
    EXPECT_EQ(got, sent);
}

TEST(SocketMgrWithHostd, OneErrorInfoPerFault) {
    if (!HostdProcess::Available()) GTEST_SKIP() << "no hostd in the program folder";
    // The message stops after the program's title, with its quote left open for the text the
    // program adds.
    const QString closing = QStringLiteral("; the '") + rt::App().Title;
    struct Case {
        const char* name;
        QByteArray faults;
        int32_t number;
    };
    const std::vector<Case> cases = {
        {"host closes", R"([{"cmd": "11", "act": "close"}])", SocketMgr::PeerClosed},
        {"garbage frame", R"([{"cmd": "11", "act": "garbage"}])", SocketMgr::BadFrame},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostdProcess::Options options;
        options.faults = c.faults;
        HostdProcess host(options);
        ASSERT_TRUE(host.Started()) << host.Error().toStdString();
        Session session(host);
        ASSERT_TRUE(session.Open());
        session.Request("11", "00", "00", " ");
        // Waits for the first error and then lets events settle, so that a second one raised for
        // the same fault would still be counted.
        ASSERT_TRUE(PumpUntil([&] { return !session.errors.empty(); }));
        EXPECT_FALSE(session.mgr.Send_To_Server(session.handle)) << "the connection is gone";
        Settle();
        ASSERT_EQ(session.errors.size(), 1u);
        EXPECT_EQ(session.errors[0].first, c.number);
        EXPECT_TRUE(session.errors[0].second.endsWith(closing));
    }
}

TEST(SocketMgrWithHostd, RefusedConnectOnceAndNothingAfterShutDown) {
    if (!HostdProcess::Available()) GTEST_SKIP() << "no hostd in the program folder";
    {
        HostdProcess host;
        ASSERT_TRUE(host.Started()) << host.Error().toStdString();
        // Starting and stopping the host leaves a port number on which it no longer listens, so
        // the connect is refused.
        host.Stop();
        Session session(host);
        ASSERT_TRUE(PumpUntil([&] { return !session.errors.empty(); }));
        Settle();
        ASSERT_EQ(session.errors.size(), 1u);
        EXPECT_EQ(session.errors[0].first, SocketMgr::ConnectFailed);
    }
    {
        HostdProcess host;
        ASSERT_TRUE(host.Started()) << host.Error().toStdString();
        Session session(host);
        ASSERT_TRUE(session.Open());
        // Command 98 with these task fields asks the host to shut down. After it, the closing of
        // the connection is expected and must raise no error, unlike the close in the test above.
        session.mgr.Let_Task_App("TVN");
        session.mgr.Let_Task_Module("TVN");
        session.mgr.Let_cmd("98");
        session.mgr.Let_Message("Shut down server");
        ASSERT_TRUE(session.mgr.Send_To_Server(session.handle));
        // Waits until the host has logged the close. Without this, an empty error list could only
        // mean that nothing had happened yet.
        ASSERT_TRUE(host.WaitForLog([](const std::vector<QJsonObject>& log) { return !OfType(log, "closed").empty(); }));
        Settle();
        EXPECT_TRUE(session.errors.empty());
    }
}

TEST(SocketMgrWithHostd, EachHostKindEndToEnd) {
    if (!HostdProcess::Available()) GTEST_SKIP() << "no hostd in the program folder";
    for (const QByteArray& kind : {QByteArray("MPE"), QByteArray("NEBU")}) {
        SCOPED_TRACE(kind.constData());
        HostdProcess::Options options;
        options.kind = kind;
        options.seed = 9;
        HostdProcess host(options);
        ASSERT_TRUE(host.Started()) << host.Error().toStdString();
        QByteArray stem;
        QList<QByteArray> lines;
        ASSERT_TRUE(SamplerReport(host.DataFolder(), &stem, &lines));
        Session session(host);
        ASSERT_TRUE(session.Open()) << host.Output().toStdString();
        EXPECT_EQ(session.mgr.Server_Type(), kind);

        // A list: the printers, every record as the district holds it.
        size_t from = session.replies.size();
        // Index of the first reply to come, so the checks skip everything received earlier.
        session.Request("11", "00", "00", " ");
        ASSERT_TRUE(PumpUntil([&] { return session.replies.back().first.status == "03"; }));
        QByteArray printers;
        QList<QByteArray> statuses;
        for (size_t i = from; i < session.replies.size(); ++i) {
            const auto& [mh, info] = session.replies[i];
            statuses << mh.cmd + "/" + mh.status;
            if (mh.status == "02") {
                EXPECT_EQ(mh.RecordWidth, "90");
                // A block is its records joined without separators: with a width of 90, two
                // records make 180 bytes.
                EXPECT_EQ(info.size(), 90 * mh.RecordCount.toInt());
                printers += info;
            }
        }
        // The exact sequence, an opening, one block and an end, so an extra or repeated reply
        // fails as well.
        EXPECT_EQ(statuses, (QList<QByteArray>{"11/01", "11/02", "11/03"}));
        EXPECT_EQ(printers, ReadAll(host.DataFolder() + "/printers.dat"));

        // A content transfer in windows of 8 lines: the count, then blocks until the end.
        from = session.replies.size();
        session.mgr.Let_ParamC("04");
        session.mgr.Let_ParamD("0000");  // the file's own width
        session.Request("05", "01", "01", "&" + stem + "&");
        ASSERT_TRUE(PumpUntil([&] { return session.replies.size() > from; }));
        ASSERT_EQ(session.replies[from].first.status, "01") << session.replies[from].second.constData();
        // Two more than the stored lines, because the transfer puts two records in front of them,
        // the first being the designator line.
        EXPECT_EQ(session.replies[from].second, QByteArray::number(lines.size() + 2));
        bool ended = false;
        int windows = 0;
        QList<QByteArray> records;
        // Drives the rest of the transfer from inside the handler: collect each block, ask for the
        // next window whenever one ends, stop on any other status. The filter drops replies that
        // don't belong to option 02.
        session.onReply = [&](const udtMessageHeader& mh, const QByteArray& info) {
            if (mh.cmd != "05" || mh.OptionIn != "02") return;
            EXPECT_EQ(mh.ParamC, "04");
            if (mh.status == "02") {
                const int width = mh.RecordWidth.toInt();
                // Record i starts at i * width. With a width of 132 the third starts at 264. The
                // widened index keeps the product out of int.
                for (int i = 0; i < mh.RecordCount.toInt(); ++i) records << info.mid(qsizetype(i) * width, width);
            } else if (mh.status == "05") {
                ++windows;
                // Sent before Session acknowledges the current reply, so a handler must be able to
                // send while its own reply is still open.
                session.Request("05", "02", "05", "000008");
            } else {
                ended = true;
            }
        };
        session.Request("05", "02", "01", "000008");
        ASSERT_TRUE(PumpUntil([&] { return ended; }, 20000));
        // The hook stops on any status it doesn't know, so this makes sure that it was the regular
        // end.
        EXPECT_EQ(session.replies.back().first.status, "03");
        // A lower bound: 20 lines travel as 22 records, which fill two windows of 8, and 20 / 8 is
        // 2.
        EXPECT_GE(windows, int(lines.size() / 8));
        ASSERT_EQ(records.size(), lines.size() + 2);
        int width = 0;
        // The host pads to the longest line when no width is asked for, so the expected lines are
        // padded to the same width.
        for (const QByteArray& line : lines) width = std::max(width, int(line.size()));
        EXPECT_TRUE(records[0].startsWith(" " + stem + ".")) << "the designator line first";
        for (qsizetype i = 0; i < lines.size(); ++i)
            ASSERT_EQ(records[i + 2], lines[i].leftJustified(width, ' ')) << "line " << i;
        // The kind's own forms came through byte for byte: its raw-sequence marker and,
        // on MPE, the printer macro line.
        const char marker = kind == "NEBU" ? char(128) : char(208);
        // Each flag stays true once a record has matched, since the marker lines may stand
        // anywhere in the report.
        bool raw = false, macro = false;
        for (const QByteArray& r : records) {
            raw = raw || (r.startsWith(QByteArray(1, marker) + char(255) + "ZRV"));
            macro = macro || (r.startsWith(char(208)) && r.contains("\x1b&f4X"));
        }
        EXPECT_TRUE(raw);
        // Checked both ways: the macro line must be there for MPE and must be absent for NEBU.
        EXPECT_EQ(macro, kind == "MPE");
        EXPECT_TRUE(session.errors.empty());
    }
}
