/*
 * Drives the client component against an in-process fake host and checks what each side sees: the
 * frames the host receives, and the replies and errors the component raises. Client records both
 * signals and by default acknowledges each reply at once; tests about flow control hold that back,
 * since the next reply waits for it. Signals come only while events run, so a test acts, pumps
 * until the expected result, and then settles to show that nothing further follows. Sending needs
 * the handle returned by the latest connect, and a dead or replaced connection refuses it.
 */
#include "FakeHost.h"

#include "platform/runtime/App.h"
#include "platform/runtime/Events.h"
#include "platform/socket/SocketMgr.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QObject>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <utility>
#include <vector>

using sockets::Field;
using sockets::SocketMgr;
using sockets::udtMessageHeader;
using namespace sockettest;

namespace {

// What a component raised, in order. The server types run parallel to the replies: entry i was
// read while reply i was being handled.
struct Seen {
    std::vector<std::pair<udtMessageHeader, QByteArray>> replies;
    std::vector<std::pair<int32_t, QString>> errors;
    std::vector<QByteArray> serverTypeAtReply;
};

// A component with its events recorded; each reply is acknowledged at once.
struct Client {
    // With acknowledge false the test must call Let_Reply_Processed itself, or the second reply
    // never comes.
    explicit Client(bool acknowledge = true) {
        QObject::connect(&mgr, &SocketMgr::ProcessCmd, [this, acknowledge](const udtMessageHeader& mh, const QByteArray& info) {
            seen.replies.emplace_back(mh, info);
            // Read inside the handler, because a value read after pumping wouldn't show whether
            // the type was known in time.
            seen.serverTypeAtReply.push_back(mgr.Server_Type());
            if (acknowledge) mgr.Let_Reply_Processed(true);
        });
        QObject::connect(&mgr, &SocketMgr::ErrorInfo,
                         [this](int32_t number, const QString& text) { seen.errors.emplace_back(number, text); });
    }
    // Connects and registers in the order the component needs, as it refuses to register a handle
    // it didn't give out. The handle is returned as text, the form in which the other calls take
    // it.
    QString Connect(const FakeHost& host) {
        const int32_t handle = mgr.Connect_To_Server(QStringLiteral("127.0.0.1"), host.PortText());
        EXPECT_TRUE(mgr.Register_Handle(QString::number(handle), QStringLiteral("127.0.0.1"), host.PortText()));
        return QString::number(handle);
    }
    SocketMgr mgr;
    Seen seen;
};

// An index past the end gives an empty value instead of an assertion, so a short frame fails in
// the comparison.
QByteArray At(const hostwire::Frame& request, int index) { return request.fields.value(index); }

// A request carries all its values first, in fixed places, and then the names set since the last
// send. Everything from the value count on is that list; with nothing set it is empty.
QList<QByteArray> SetOrder(const hostwire::Frame& request) {
    return request.fields.mid(hostwire::kRequestFieldCount);
}

}  // namespace

TEST(SocketMgr, HostKindIsKnownBeforeTheFirstReply) {
    for (const QByteArray& kind : {QByteArray("NEBU"), QByteArray("MPE")}) {
        FakeHost host({kind, true, 0});
        Client client;
        // Before a connection there is no type, so the value checked below must come from this
        // host's greeting.
        EXPECT_TRUE(client.mgr.Server_Type().isEmpty());
        client.Connect(host);
        // Greeting and reply arrive together in one read.
        host.Send(ReplyBytes(MakeReply("01", "1", "0", "0512 info")));
        ASSERT_TRUE(PumpUntil([&] { return client.seen.replies.size() == 1; }));
        // The greeting must be processed before the reply is raised, even when one read brings
        // both, because handlers choose their behaviour by host kind.
        EXPECT_EQ(client.seen.serverTypeAtReply[0], kind);
        EXPECT_EQ(client.seen.replies[0].first.cmd, "01");
        EXPECT_EQ(client.seen.replies[0].second, "0512 info");
    }
}

TEST(SocketMgr, FieldsAreStickyAndTheSetOrderIsSent) {
    FakeHost host;
    Client client;
    const QString handle = client.Connect(host);
    auto& m = client.mgr;
    m.Let_Task_App("VOSK");
    m.Let_Task_Module("TOLQA");
    m.Let_Task_Task("GENERAL");
    m.Let_cmd("06");
    m.Let_OptionIn("00");
    m.Let_status("00");
    m.Let_Encrypt("N");
    m.Let_ParamA("32");
    m.Let_cmd("04");  // set again: listed once, at its first place
    m.Let_Param6_1("000100");
    // The length of 10 takes in the literal's closing zero, so the value begins and ends with a
    // zero byte. The check further down must use the same length.
    m.Let_Message(QByteArray("\x00\x0C\x1B\x80\xFF msg", 10));
    ASSERT_TRUE(m.Send_To_Server(handle));

    // Set in the reverse of their wire order, so the second frame shows whether the list follows
    // the calls.
    m.Let_Message("second");
    m.Let_cmd("05");
    ASSERT_TRUE(m.Send_To_Server(handle));
    ASSERT_TRUE(m.Send_To_Server(handle));  // nothing set: an empty list, same values
    ASSERT_TRUE(host.WaitForFrames(3));

    const auto got = host.Received();
    ASSERT_EQ(got.size(), 3u);
    // Every frame must hold these values, although they were set only before the first send.
    for (const auto& frame : got) {
        EXPECT_EQ(frame.kind, hostwire::kRequest);
        EXPECT_EQ(At(frame, 0), "VOSK");
        EXPECT_EQ(At(frame, 8), "N") << "Encrypt stays";
        EXPECT_EQ(At(frame, 10), "32") << "ParamA stays";
        EXPECT_EQ(At(frame, hostwire::kParam6_1Field), "000100");
    }
    // Index 5 is cmd: the later value wins, while its name keeps the place of the first call,
    // between Task_Task and OptionIn.
    EXPECT_EQ(At(got[0], 5), "04");
    EXPECT_EQ(At(got[0], hostwire::kMessageField), QByteArray("\x00\x0C\x1B\x80\xFF msg", 10));
    EXPECT_EQ(SetOrder(got[0]), (QList<QByteArray>{"Task_App", "Task_Module", "Task_Task", "cmd", "OptionIn", "status",
                                                   "Encrypt", "ParamA", "Param6_1", "Message"}));
    EXPECT_EQ(At(got[1], 5), "05");
    EXPECT_EQ(At(got[1], hostwire::kMessageField), "second");
    // Only the two fields set since the first send. A successful send empties the list but keeps
    // the values.
    EXPECT_EQ(SetOrder(got[1]), (QList<QByteArray>{"Message", "cmd"}));
    EXPECT_EQ(SetOrder(got[2]), QList<QByteArray>{});
    // The getters still give the current values after sending, by name and by field number alike.
    EXPECT_EQ(m.cmd(), "05");
    EXPECT_EQ(m.Get(Field::ParamA), "32");
}

TEST(SocketMgr, EveryFieldCarriesEveryByte) {
    FakeHost host;
    Client client;
    const QString handle = client.Connect(host);
    QByteArray all;
    for (int b = 0; b < 256; ++b) all.append(char(b));
    // Field i gets all 256 bytes rotated by i: field 1 runs from 01 to FF and ends with 00. Every
    // field thus carries every byte, and no two are equal, so a mix-up can't pass.
    for (int i = 0; i < hostwire::kRequestFieldCount; ++i) client.mgr.Let(Field(i), all.mid(i) + all.left(i));
    ASSERT_TRUE(client.mgr.Send_To_Server(handle));
    ASSERT_TRUE(host.WaitForFrames(1));
    const auto frame = host.Received()[0];
    for (int i = 0; i < hostwire::kRequestFieldCount; ++i) EXPECT_EQ(At(frame, i), all.mid(i) + all.left(i)) << i;
    EXPECT_EQ(SetOrder(frame).size(), hostwire::kRequestFieldCount);

    hostwire::Reply reply = MakeReply("05", "02", "02", all);
    // Starts at 8 to leave the command, option and status alone. Header field i gets the three
    // bytes from i on, so field 12 holds 0C 0D 0E.
    for (int i = 8; i < hostwire::kHeaderFieldCount; ++i) reply.header[size_t(i)] = all.mid(i, 3);
    host.Send(ReplyBytes(reply));
    ASSERT_TRUE(PumpUntil([&] { return client.seen.replies.size() == 1; }));
    const udtMessageHeader& mh = client.seen.replies[0].first;
    EXPECT_EQ(client.seen.replies[0].second, all);
    // Spot checks that header places 8, 12, 20 and 22 end up in the right named members.
    EXPECT_EQ(mh.Encrypt, all.mid(8, 3));
    EXPECT_EQ(mh.ParamC, all.mid(12, 3));
    EXPECT_EQ(mh.RecordCount, all.mid(20, 3));
    EXPECT_EQ(mh.ParamH, all.mid(22, 3));
}

TEST(SocketMgr, UnknownHandlesAreRefusedAndNothingIsSent) {
    FakeHost host;
    Client client;
    const QString handle = client.Connect(host);
    client.mgr.Let_cmd("03");
    // A number never given out, an empty text, a non-number and zero: each must be refused by
    // every call that takes a handle.
    for (const QString& bad : {QStringLiteral("2"), QStringLiteral(""), QStringLiteral("x"), QStringLiteral("0")}) {
        EXPECT_FALSE(client.mgr.Send_To_Server(bad)) << bad.toStdString();
        EXPECT_FALSE(client.mgr.Set_Sentinels(bad, "b", "e"));
        EXPECT_FALSE(client.mgr.Register_Handle(bad, "h", "1"));
    }
    EXPECT_TRUE(client.mgr.Send_To_Server(handle));
    ASSERT_TRUE(host.WaitForFrames(1));
    // Gives a wrongly sent frame time to arrive, so that the count of one means something.
    Settle();
    const auto got = host.Received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(SetOrder(got[0]), QList<QByteArray>{"cmd"}) << "the refused sends kept the list";

    // A component that never connected must refuse even a handle that looks plausible.
    SocketMgr never;
    EXPECT_FALSE(never.Send_To_Server(QStringLiteral("1"))) << "no connection yet";
}

TEST(SocketMgr, SentinelsAndKeyStringsTravelInOneFramingFrame) {
    FakeHost host;
    Client client;
    const QString handle = client.Connect(host);
    // This only stores the keys; the frame goes out with Set_Sentinels. The bytes 0x80 and zero
    // show that the keys travel as raw bytes and not as text.
    client.mgr.Set_Key_Strings("key\x80one", QByteArray("k2\x00", 3));
    ASSERT_TRUE(client.mgr.Set_Sentinels(handle, "<<", ">>"));
    ASSERT_TRUE(host.WaitForFrames(1));
    hostwire::Framing framing;
    ASSERT_TRUE(hostwire::FromFrame(host.Received()[0], framing));
    EXPECT_EQ(framing.keyString1, "key\x80one");
    EXPECT_EQ(framing.keyString2, QByteArray("k2\x00", 3));
    EXPECT_EQ(framing.beginSentinel, "<<");
    EXPECT_EQ(framing.endSentinel, ">>");
}

TEST(SocketMgr, RequestsWrittenBeforeTheConnectionIsUpGoInOrder) {
    FakeHost host;
    Client client;
    // Nothing here waits for the connection: the five sends follow at once and must all be
    // accepted and queued.
    const QString handle = client.Connect(host);
    for (int i = 0; i < 5; ++i) {
        client.mgr.Let_Message(QByteArray::number(i));
        ASSERT_TRUE(client.mgr.Send_To_Server(handle));
    }
    ASSERT_TRUE(host.WaitForFrames(5));
    const auto got = host.Received();
    // The message is the send's number, so a lost or overtaken request shows at its index.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(At(got[size_t(i)], hostwire::kMessageField), QByteArray::number(i));
}

// A handler that lets events run while it works gets no reply from inside its pump; a
// burst bigger than the component's queue still arrives whole and in order.
TEST(SocketMgr, PumpingHandlerGetsABurstOneAtATimeInOrder) {
    struct Case {
        int chunk;         // the host writes in pieces of this size (0: all at once)
        int count;
        bool ackFirst;     // Reply_Processed set before the handler lets events run
    };
    // Covers both moments of acknowledging with a burst of 300, and once a host that writes 5
    // bytes at a time, so that replies arrive in many small reads while the handler pumps.
    for (const Case c : {Case{0, 300, false}, Case{0, 300, true}, Case{5, 40, false}}) {
        SCOPED_TRACE(testing::Message() << "chunk " << c.chunk << " ackFirst " << c.ackFirst);
        FakeHost host({"NEBU", true, c.chunk});
        SocketMgr mgr;
        std::vector<QByteArray> order;
        int depth = 0, deepest = 0;
        QObject::connect(&mgr, &SocketMgr::ProcessCmd, [&](const udtMessageHeader&, const QByteArray& info) {
            // The counter goes up on entry and down on exit, so a reply raised from inside the
            // pump would make it 2.
            deepest = std::max(deepest, ++depth);
            // Acknowledging early must not let the next reply in while this handler is still on
            // the stack.
            if (c.ackFirst) mgr.Let_Reply_Processed(true);
            for (int i = 0; i < 3; ++i) rt::PumpBriefly(1);
            // Recorded after the pump, so a nested reply would be stored before the outer one and
            // break the order too.
            order.push_back(info);
            --depth;
            if (!c.ackFirst) mgr.Let_Reply_Processed(true);
        });
        mgr.Connect_To_Server("127.0.0.1", host.PortText());
        QByteArray burst;
        for (int i = 0; i < c.count; ++i) burst += ReplyBytes(MakeReply("05", "02", "02", QByteArray::number(i)));
        host.Send(burst);
        ASSERT_TRUE(PumpUntil([&] { return order.size() == size_t(c.count); }, 20000)) << order.size();
        EXPECT_EQ(deepest, 1);
        for (int i = 0; i < c.count; ++i) ASSERT_EQ(order[size_t(i)], QByteArray::number(i));
    }
}

TEST(SocketMgr, NextReplyWaitsForReplyProcessed) {
    FakeHost host;
    Client client(false);
    client.Connect(host);
    // Both replies go out in one write, so the second is most likely already on hand when the
    // first is raised, and only the flag holds it back.
    host.Send(ReplyBytes(MakeReply("03", "00", "01", "a")) + ReplyBytes(MakeReply("03", "00", "02", "b")));
    ASSERT_TRUE(PumpUntil([&] { return client.seen.replies.size() == 1; }));
    // The flag reads false while a reply is waiting to be acknowledged.
    EXPECT_FALSE(client.mgr.Reply_Processed());
    Settle();
    EXPECT_EQ(client.seen.replies.size(), 1u) << "held until Reply_Processed";
    client.mgr.Let_Reply_Processed(false);
    Settle();
    EXPECT_EQ(client.seen.replies.size(), 1u) << "False lets nothing through";
    client.mgr.Let_Reply_Processed(true);
    // Setting the flag isn't enough on its own: the held reply comes once events run again.
    ASSERT_TRUE(PumpUntil([&] { return client.seen.replies.size() == 2; }));
    EXPECT_EQ(client.seen.replies[1].second, "b");
}

TEST(SocketMgr, HandlerMayReleaseTheComponent) {
    FakeHost host;
    auto mgr = std::make_unique<SocketMgr>();
    int replies = 0, errors = 0;
    QObject::connect(mgr.get(), &SocketMgr::ProcessCmd, [&](const udtMessageHeader&, const QByteArray&) {
        ++replies;
        // Destroys the component while it is still emitting the signal. After the handler returns,
        // the emitting code must not touch its own members, and the second reply and the close
        // already on their way must go nowhere.
        mgr.reset();
    });
    QObject::connect(mgr.get(), &SocketMgr::ErrorInfo, [&](int32_t, const QString&) { ++errors; });
    mgr->Connect_To_Server("127.0.0.1", host.PortText());
    // Two replies and a close, so there is still work pending at the moment the first handler
    // releases the component.
    host.Send(ReplyBytes(MakeReply("01", "1", "2")) + ReplyBytes(MakeReply("01", "1", "3")));
    host.Close();
    ASSERT_TRUE(PumpUntil([&] { return replies == 1; }));
    Settle();
    EXPECT_EQ(replies, 1);
    EXPECT_EQ(errors, 0);
}

// One ErrorInfo per connection, worded to be followed by "' program will now close!".
TEST(SocketMgr, ErrorInfoOncePerConnection) {
    const QString closing = QStringLiteral("; the '") + rt::App().Title;
    struct Case {
        const char* name;
        int32_t number;
        // What the host does to cause the fault, run once the client has connected.
        std::function<void(FakeHost&)> act;  // empty: connect to a closed port
        int repliesFirst;
    };
    const std::vector<Case> cases = {
        {"refused connect", SocketMgr::ConnectFailed, {}, 0},
        {"peer close after replies", SocketMgr::PeerClosed,
         [](FakeHost& h) {
             // Both replies are sent before the close and must be raised first, though the
             // component may learn of the close while they are still waiting.
             h.Send(ReplyBytes(MakeReply("03", "00", "01")) + ReplyBytes(MakeReply("03", "00", "02")));
             h.Close();
         },
         2},
        {"garbage frame", SocketMgr::BadFrame,
         [](FakeHost& h) {
             // Read as a length, four FF bytes are far above the frame cap, so this fails on the
             // length alone. The good reply ahead of it must still come through.
             h.Send(ReplyBytes(MakeReply("03", "00", "01")) + QByteArray("\xFF\xFF\xFF\xFFgarbage", 11));
             h.Close();
         },
         1},
        {"unknown frame kind", SocketMgr::BadFrame, [](FakeHost& h) { h.Send(Bytes(hostwire::Frame{"WHAT", {}})); }, 0},
        {"reply one field short", SocketMgr::BadFrame,
         [](FakeHost& h) { h.Send(Bytes(hostwire::Frame{"REPLY", QList<QByteArray>(23)})); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHost host;
        Client client;
        if (c.act) {
            client.Connect(host);
            c.act(host);
        } else {
            client.mgr.Connect_To_Server("127.0.0.1", QString::number(ClosedPort()));
        }
        // Pumps to the first error and then settles, so that a second report, say of the close
        // that follows the garbage, would be counted.
        ASSERT_TRUE(PumpUntil([&] { return !client.seen.errors.empty(); }));
        Settle();
        // Fatal, because the lines below read the first entry.
        ASSERT_EQ(client.seen.errors.size(), 1u);
        EXPECT_EQ(client.seen.errors[0].first, c.number);
        EXPECT_TRUE(client.seen.errors[0].second.endsWith(closing)) << client.seen.errors[0].second.toStdString();
        EXPECT_EQ(client.seen.replies.size(), size_t(c.repliesFirst)) << "replies before the fault come first";
        if (c.act) {
            EXPECT_TRUE(host.WaitForClosed(1)) << "the client let go of the connection";
            EXPECT_FALSE(client.mgr.Send_To_Server(QStringLiteral("1"))) << "a dead connection takes nothing";
        }
    }
}

TEST(SocketMgr, ConnectWithAnUnusablePortFailsOnce) {
    // Empty, not a number, and above 65535, the highest port there is.
    for (const QString& port : {QStringLiteral(""), QStringLiteral("abc"), QStringLiteral("70000")}) {
        Client client;
        const int32_t handle = client.mgr.Connect_To_Server("127.0.0.1", port);
        // The call still gives a usable-looking handle; the failure is reported only through
        // ErrorInfo.
        EXPECT_GT(handle, 0);
        // A handler called from inside the connect would run before the caller has its handle.
        EXPECT_TRUE(client.seen.errors.empty()) << "raised from the event loop, not from inside the call";
        ASSERT_TRUE(PumpUntil([&] { return !client.seen.errors.empty(); }));
        Settle();
        EXPECT_EQ(client.seen.errors.size(), 1u);
        EXPECT_EQ(client.seen.errors[0].first, SocketMgr::ConnectFailed);
    }
}

TEST(SocketMgr, NoErrorInfoAfterShutDownRequestOrRelease) {
    {
        FakeHost host;
        Client client;
        const QString handle = client.Connect(host);
        // The request that asks the host to shut down. Once it is sent, the host's close is the
        // expected answer and not a fault.
        client.mgr.Let_Task_App("TVN");
        client.mgr.Let_Task_Module("TVN");
        client.mgr.Let_cmd("98");
        client.mgr.Let_Message("Shut down server");
        ASSERT_TRUE(client.mgr.Send_To_Server(handle));
        // The host must have the request before it closes, or the close could count as an ordinary
        // lost connection.
        ASSERT_TRUE(host.WaitForFrames(1));
        host.Close();
        ASSERT_TRUE(host.WaitForClosed(1));
        Settle();
        EXPECT_TRUE(client.seen.errors.empty());
    }
    {
        FakeHost host;
        // Declared outside the inner block because the handler writes to it and it is read after
        // the component is gone.
        int errors = 0;
        {
            SocketMgr mgr;
            QObject::connect(&mgr, &SocketMgr::ErrorInfo, [&](int32_t, const QString&) { ++errors; });
            mgr.Connect_To_Server("127.0.0.1", host.PortText());
            // Makes sure the connection exists, so the close below is a real loss that would
            // normally raise an error.
            ASSERT_TRUE(PumpUntil([&] { return host.Accepted() == 1; }));
            // The component is released straight after this, with no events run in between, so the
            // news of the close is still pending and must die with it.
            host.Close();
        }
        ASSERT_TRUE(host.WaitForClosed(1));
        Settle();
        EXPECT_EQ(errors, 0);
    }
}

TEST(SocketMgr, ReconnectingStartsAFreshConnectionAndHandle) {
    FakeHost host;
    Client client;
    const QString first = client.Connect(host);
    // Connecting again on the same component replaces the first connection. The new handle
    // differs, so a caller with the old one is refused instead of writing to the wrong connection.
    const QString second = client.Connect(host);
    EXPECT_NE(first, second);
    EXPECT_FALSE(client.mgr.Send_To_Server(first));
    EXPECT_TRUE(client.mgr.Send_To_Server(second));
    ASSERT_TRUE(host.WaitForFrames(1)) << host.Accepted() << " " << host.Closed();
    host.Close();
    ASSERT_TRUE(PumpUntil([&] { return !client.seen.errors.empty(); }));
    Settle();
    EXPECT_EQ(client.seen.errors.size(), 1u) << "the dropped first connection raised nothing";
}

// Each named property and header member sits at its name's place on the wire.
TEST(SocketMgr, NamedFieldsMatchTheWireNames) {
    using Setter = void (SocketMgr::*)(const QByteArray&);
    using Member = QByteArray udtMessageHeader::*;
    // Ties one wire name to its setter and its header member. Member pointers let one loop test
    // them all, where a setter wired to its neighbour's field would be easy to overlook.
    struct Named {
        const char* name;
        Setter let;
        Member member;  // null for the request-only fields
    };
    const std::vector<Named> names = {
        {"Task_App", &SocketMgr::Let_Task_App, &udtMessageHeader::Task_App},
        {"Task_Area", &SocketMgr::Let_Task_Area, &udtMessageHeader::Task_Area},
        {"Task_Module", &SocketMgr::Let_Task_Module, &udtMessageHeader::Task_Module},
        {"Task_Sub", &SocketMgr::Let_Task_Sub, &udtMessageHeader::Task_Sub},
        {"Task_Task", &SocketMgr::Let_Task_Task, &udtMessageHeader::Task_Task},
        {"cmd", &SocketMgr::Let_cmd, &udtMessageHeader::cmd},
        {"OptionIn", &SocketMgr::Let_OptionIn, &udtMessageHeader::OptionIn},
        {"status", &SocketMgr::Let_status, &udtMessageHeader::status},
        {"Encrypt", &SocketMgr::Let_Encrypt, &udtMessageHeader::Encrypt},
        {"Flags", &SocketMgr::Let_Flags, &udtMessageHeader::Flags},
        {"ParamA", &SocketMgr::Let_ParamA, &udtMessageHeader::ParamA},
        {"ParamB", &SocketMgr::Let_ParamB, &udtMessageHeader::ParamB},
        {"ParamC", &SocketMgr::Let_ParamC, &udtMessageHeader::ParamC},
        {"ParamX", &SocketMgr::Let_ParamX, &udtMessageHeader::ParamX},
        {"ParamD", &SocketMgr::Let_ParamD, &udtMessageHeader::ParamD},
        {"ParamY", &SocketMgr::Let_ParamY, &udtMessageHeader::ParamY},
        {"ParamE", &SocketMgr::Let_ParamE, &udtMessageHeader::ParamE},
        {"ParamF", &SocketMgr::Let_ParamF, &udtMessageHeader::ParamF},
        {"ParamZ", &SocketMgr::Let_ParamZ, &udtMessageHeader::ParamZ},
        {"RecordWidth", &SocketMgr::Let_RecordWidth, &udtMessageHeader::RecordWidth},
        {"RecordCount", &SocketMgr::Let_RecordCount, &udtMessageHeader::RecordCount},
        {"ParamG", &SocketMgr::Let_ParamG, &udtMessageHeader::ParamG},
        {"ParamH", &SocketMgr::Let_ParamH, &udtMessageHeader::ParamH},
        {"Message", &SocketMgr::Let_Message, nullptr},
        {"Param6_1", &SocketMgr::Let_Param6_1, nullptr},
        {"Param6_2", &SocketMgr::Let_Param6_2, nullptr},
    };
    // Fails when a field is added to the protocol but not to this table.
    ASSERT_EQ(names.size(), size_t(hostwire::kRequestFieldCount));

    FakeHost host;
    Client client;
    const QString handle = client.Connect(host);
    hostwire::Header header;
    // Gives each field a value made from its own name, through the setter for the request and
    // straight into its wire place for the header. Anything in the wrong place then names itself,
    // such as "v-ParamX" found at ParamC.
    for (const Named& n : names) {
        (client.mgr.*n.let)(QByteArray("v-") + n.name);
        const int at = hostwire::RequestFieldIndex(n.name);
        ASSERT_GE(at, 0) << n.name;
        if (n.member) header[size_t(at)] = QByteArray("h-") + n.name;
    }
    ASSERT_TRUE(client.mgr.Send_To_Server(handle));
    ASSERT_TRUE(host.WaitForFrames(1));
    const auto frame = host.Received()[0];
    // Converted directly, without the network, as only the mapping from place to member is in
    // question.
    const udtMessageHeader mh = udtMessageHeader::FromWire(header);
    for (const Named& n : names) {
        const int at = hostwire::RequestFieldIndex(n.name);
        EXPECT_EQ(At(frame, at), QByteArray("v-") + n.name);
        // Works as a check by index because the table lists the names in wire order and the
        // setters ran in that order.
        EXPECT_EQ(SetOrder(frame).value(at), n.name) << "set in wire order here";
        if (n.member) {
            EXPECT_EQ(mh.*n.member, QByteArray("h-") + n.name);
        }
    }
}

// More than the component keeps waiting: the socket is left unread for a while and then
// read again, and nothing is lost or reordered.
TEST(SocketMgr, LongBurstIsReadOnAsHandlersCatchUp) {
    FakeHost host;
    Client client;
    client.Connect(host);
    // 3000 replies of 2000 bytes are about 6 MB, sent in one go.
    const int count = 3000;
    QByteArray burst;
    for (int i = 0; i < count; ++i)
        burst += ReplyBytes(MakeReply("05", "02", "02", QByteArray::number(i).leftJustified(2000, char(0x80 + i % 100))));
    host.Send(burst);
    // The client acknowledges each reply at once, so progress depends on the component taking up
    // reading again after it had paused.
    ASSERT_TRUE(PumpUntil([&] { return client.seen.replies.size() == size_t(count); }, 20000))
        << client.seen.replies.size();
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(client.seen.replies[size_t(i)].second, QByteArray::number(i).leftJustified(2000, char(0x80 + i % 100)));
    EXPECT_TRUE(client.seen.errors.empty());
}

// A greeting of another wire version or an unknown host kind is refused like a bad frame:
// one ErrorInfo, the connection closed, and nothing the host sends after it is raised.
TEST(SocketMgr, GreetingOfAnotherVersionOrKindIsRefused) {
    const QString closing = QStringLiteral("; the '") + rt::App().Title;
    struct Case {
        const char* name;
        QByteArray version;
        QByteArray kind;
        const char* wording;
    };
    // Version and kind must match exactly: "1.0" is not "1", and "nebu" is not "NEBU". Each
    // mismatch has its own wording, so the table also shows which check refused the greeting.
    const std::vector<Case> cases = {
        {"version 2", "2", "NEBU", "another version of the host protocol"},
        {"version 1.0", "1.0", "MPE", "another version of the host protocol"},
        {"no version", "", "MPE", "another version of the host protocol"},
        {"unknown kind", "1", "VMS", "host kind this program does not know"},
        {"kind in lower case", "1", "nebu", "host kind this program does not know"},
        {"no kind", "1", "", "host kind this program does not know"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHost::Options options;
        options.version = c.version;
        options.hostKind = c.kind;
        FakeHost host(options);
        Client client;
        const QString handle = client.Connect(host);
        // A well-formed reply right behind the greeting. It must be dropped, since the connection
        // was refused before it.
        host.Send(ReplyBytes(MakeReply("01", "1", "0", "after the greeting")));
        ASSERT_TRUE(PumpUntil([&] { return !client.seen.errors.empty(); }));
        Settle();
        ASSERT_EQ(client.seen.errors.size(), 1u);
        EXPECT_EQ(client.seen.errors[0].first, SocketMgr::BadFrame);
        const QString& text = client.seen.errors[0].second;
        EXPECT_TRUE(text.contains(QLatin1String(c.wording))) << text.toStdString();
        EXPECT_TRUE(text.endsWith(closing)) << text.toStdString();
        EXPECT_TRUE(client.seen.replies.empty());
        // A refused kind must not be kept, or callers would read a type that the program doesn't
        // support.
        EXPECT_TRUE(client.mgr.Server_Type().isEmpty());
        EXPECT_TRUE(host.WaitForClosed(1)) << "the client let go of the connection";
        EXPECT_FALSE(client.mgr.Send_To_Server(handle));
    }
}

// Large replies to a slow handler: the bytes the component holds (waiting replies and
// undecoded input) stay within its bound while the host is held back, and every reply
// still comes, whole and in order. A reply larger than the bound still gets through.
TEST(SocketMgr, HeldBytesStayWithinTheBoundWhileTheHandlerIsSlow) {
    struct Case {
        qint64 bound;
        int replies;
        int size;
        bool withinBound;  // false: each reply alone passes the bound
    };
    // In the first case a reply is a little over 204800 bytes, so five fit into the bound of
    // 1048576 and the flood of about 8 MB can't. In the second the bound is 65536, less than one
    // reply, so the component has to let a single large reply pass or it would wait forever.
    for (const Case c : {Case{1 << 20, 40, 200 * 1024, true}, Case{64 * 1024, 10, 200 * 1024, false}}) {
        SCOPED_TRACE(testing::Message() << "bound " << c.bound);
        FakeHost host;
        Client client(false);
        // Set before connecting, so that the bound holds from the first byte.
        client.mgr.SetMaxHeldBytesForTesting(c.bound);
        client.Connect(host);
        // A run of one letter and then the number: reply 27 is all B with "27" at the end. The
        // letter repeats after 26 replies, but the number doesn't.
        auto body = [&](int i) { return QByteArray(c.size, char('A' + i % 26)) + QByteArray::number(i); };
        QByteArray flood;
        for (int i = 0; i < c.replies; ++i) flood += ReplyBytes(MakeReply("05", "02", "02", body(i)));
        host.Send(flood);

        qint64 most = 0;
        // Keeps the highest amount seen. It runs inside the pump condition as well, because a peak
        // between two replies would be gone by the time a reply is raised.
        auto watch = [&] { most = std::max(most, client.mgr.HeldBytes()); };
        // Each round waits for exactly one more reply, lingers, and acknowledges it.
        for (size_t handled = 0; handled < size_t(c.replies); ++handled) {
            ASSERT_TRUE(PumpUntil([&] {
                watch();
                return client.seen.replies.size() > handled;
            }, 10000)) << handled;
            // The handler takes its time; the host keeps sending meanwhile.
            for (int i = 0; i < 5; ++i) {
                rt::PumpBriefly(2);
                watch();
            }
            // Nothing may slip in during the pause, however much is waiting.
            EXPECT_EQ(client.seen.replies.size(), handled + 1) << "one at a time";
            client.mgr.Let_Reply_Processed(true);
        }
        ASSERT_EQ(client.seen.replies.size(), size_t(c.replies));
        for (int i = 0; i < c.replies; ++i) ASSERT_EQ(client.seen.replies[size_t(i)].second, body(i)) << i;
        EXPECT_TRUE(client.seen.errors.empty());
        // Skipped when a single reply is larger than the bound, since the component then has to go
        // over it.
        if (c.withinBound) {
            EXPECT_LE(most, c.bound);
            // Without this the upper limit could hold merely because little data ever arrived.
            EXPECT_GT(most, c.bound / 2) << "the flood did reach the bound";
        }
        // Everything must be given back once the last reply is acknowledged; a count that drifted
        // upwards would in time hold the host back for good.
        EXPECT_EQ(client.mgr.HeldBytes(), 0);
    }
}
