// SocketMgr against the host-daemon stand-in.

#include "FakeHost.h"
#include "HostdProcess.h"

#include "platform/runtime/App.h"
#include "platform/runtime/Events.h"
#include "platform/socket/SocketMgr.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <optional>

using sockets::SocketMgr;
using sockets::udtMessageHeader;
using testsupport::HostdProcess;
using sockettest::PumpUntil;

namespace {

// A client that answers the handshake as the program does and records every reply.
struct Session {
    explicit Session(const HostdProcess& host) {
        QObject::connect(&mgr, &SocketMgr::ProcessCmd, [this](const udtMessageHeader& mh, const QByteArray& info) {
            if (!firstServerType) firstServerType = mgr.Server_Type();
            replies.emplace_back(mh, info);
            if (onReply) onReply(mh, info);
            Handshake(mh);
            mgr.Let_Reply_Processed(true);
        });
        QObject::connect(&mgr, &SocketMgr::ErrorInfo,
                         [this](int32_t number, const QString& text) { errors.emplace_back(number, text); });
        handle = QString::number(mgr.Connect_To_Server(QStringLiteral("127.0.0.1"), host.PortText()));
        mgr.Register_Handle(handle, QStringLiteral("127.0.0.1"), host.PortText());
    }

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

    void Handshake(const udtMessageHeader& mh) {
        if (mh.cmd.left(2) != "01") return;
        if (mh.OptionIn.toInt() == 1 && mh.status.toInt() == 0) {
            Request("01", "01", "00", QByteArray("SESSION-0001").leftJustified(500, ' '));
        } else if (mh.OptionIn.toInt() == 1 && mh.status.toInt() == 1) {
            mgr.Set_Key_Strings("key-one", "key-two");
            mgr.Set_Sentinels(handle, "<B>", "<E>");
            Request("01", "02", "00", " ");
        } else if (mh.OptionIn.toInt() == 2) {
            open = true;
        }
    }

    bool Open() { return PumpUntil([&] { return open; }); }

    SocketMgr mgr;
    QString handle;
    bool open = false;
    std::optional<QByteArray> firstServerType;  // as it read at the first reply
    std::vector<std::pair<udtMessageHeader, QByteArray>> replies;
    std::vector<std::pair<int32_t, QString>> errors;
    std::function<void(const udtMessageHeader&, const QByteArray&)> onReply;
};

std::vector<QJsonObject> OfType(const std::vector<QJsonObject>& log, const QString& type) {
    std::vector<QJsonObject> picked;
    for (const QJsonObject& line : log)
        if (line.value("type").toString() == type) picked.push_back(line);
    return picked;
}

// The log writes each byte as the code point of the same number.
QByteArray Bytes(const QJsonValue& value) { return value.toString().toLatin1(); }

void Settle() {
    for (int i = 0; i < 20; ++i) rt::PumpBriefly(5);
}

}  // namespace

TEST(SocketMgrWithHostd, HostKindIsKnownAtTheReadyReply) {
    if (!HostdProcess::Available()) GTEST_SKIP() << "no hostd in the program folder";
    for (const QByteArray& kind : {QByteArray("NEBU"), QByteArray("MPE")}) {
        HostdProcess::Options options;
        options.kind = kind;
        options.seed = 3;
        HostdProcess host(options);
        ASSERT_TRUE(host.Started()) << host.Error().toStdString();
        Session session(host);
        ASSERT_TRUE(session.Open()) << host.Output().toStdString();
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

    const QByteArray raw("\x00\x0C\x1B\x80\xFF\xE9 end", 10);
    session.mgr.Let_ParamA("32");
    session.mgr.Let_ParamG("OPERATOR");
    session.Request("03", "00", "00", raw);
    session.mgr.Let_cmd("11");  // the only field this request sets
    ASSERT_TRUE(session.mgr.Send_To_Server(session.handle));

    ASSERT_TRUE(host.WaitForLog([](const std::vector<QJsonObject>& log) {
        for (const QJsonObject& line : OfType(log, "request"))
            if (line.value("fields").toObject().value("cmd").toString() == "11") return true;
        return false;
    }));
    std::vector<QJsonObject> requests = OfType(host.Log(), "request");
    ASSERT_GE(requests.size(), 4u) << "two of the handshake, two of the test";
    const QJsonObject users = requests[requests.size() - 2];
    const QJsonObject printers = requests.back();
    EXPECT_EQ(Bytes(users.value("fields").toObject().value("Message")), raw);
    QStringList usersSet;
    for (const QJsonValue& name : users.value("set").toArray()) usersSet << name.toString();
    EXPECT_EQ(usersSet, (QStringList{"ParamA", "ParamG", "Task_App", "Task_Module", "Task_Task", "cmd", "OptionIn",
                                     "status", "Encrypt", "Message"}));
    const QJsonObject fields = printers.value("fields").toObject();
    EXPECT_EQ(printers.value("set").toArray(), QJsonArray{"cmd"});
    EXPECT_EQ(fields.value("ParamA").toString(), "32") << "sticky";
    EXPECT_EQ(fields.value("Encrypt").toString(), "N") << "sticky";
    EXPECT_EQ(Bytes(fields.value("Message")), raw) << "sticky";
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
    session.onReply = [&](const udtMessageHeader& mh, const QByteArray&) {
        deepest = std::max(deepest, ++depth);
        for (int i = 0; i < 3; ++i) rt::DoEvents();
        if (mh.cmd == "03" && mh.status == "03") ended = true;
        --depth;
    };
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
        if (header.value("cmd").toString() != "03") continue;
        sent.push_back(Bytes(header.value("cmd")) + "/" + Bytes(header.value("status")) + "/" +
                       Bytes(header.value("RecordCount")));
    }
    EXPECT_GT(sent.size(), 40u) << "one reply per user";
    EXPECT_EQ(got, sent);
}

TEST(SocketMgrWithHostd, OneErrorInfoPerFault) {
    if (!HostdProcess::Available()) GTEST_SKIP() << "no hostd in the program folder";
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
        session.mgr.Let_Task_App("TVN");
        session.mgr.Let_Task_Module("TVN");
        session.mgr.Let_cmd("98");
        session.mgr.Let_Message("Shut down server");
        ASSERT_TRUE(session.mgr.Send_To_Server(session.handle));
        ASSERT_TRUE(host.WaitForLog([](const std::vector<QJsonObject>& log) { return !OfType(log, "closed").empty(); }));
        Settle();
        EXPECT_TRUE(session.errors.empty());
    }
}
