// A host that misbehaves on purpose, in seeded rounds: it greets, then writes replies of
// every code with random fields, widths and counts (some mutated byte by byte), and ends
// the link with a close, a cut inside a frame, garbage or an oversized length. The client
// under test is the real one (the socket component under the host link): it neither crashes
// nor hangs, and the broken link is told once, never taken for a finished exchange.

#include "LinkFixture.h"

#include "platform/shell/MsgBox.h"

#include <QByteArray>
#include <QtEndian>
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace linktest;

const char* const kCodes[] = {"01", "03", "04", "05", "06", "07", "08", "09", "10", "11", "12", "13", "14", "15", "98", "1", "x"};
const char* const kOptions[] = {"00", "01", "02", "03", "04", "05", "06", "07", "1", "2", ""};
const char* const kStatuses[] = {"00", "0", "01", "02", "03", "04", "05", "06", "1", "2", ""};

QByteArray Number(std::mt19937& random)
{
    const char* const edges[] = {"0", "1", "-1", "135", "160", "167", "8000", "8001", "99999999999", "-2147483648", "x", ""};
    return random() % 2 ? QByteArray(edges[random() % std::size(edges)]) : QByteArray::number(int(random() % 400));
}

QByteArray Text(std::mt19937& random)
{
    QByteArray text(int(random() % 700), ' ');
    for (char& c : text)
        c = random() % 4 ? char(32 + random() % 95) : char(random());
    return text;
}

// One reply with random codes and fields, some of them on the edges the branches check.
QByteArray RandomReply(std::mt19937& random)
{
    hostwire::Reply reply = sockettest::MakeReply(kCodes[random() % std::size(kCodes)],
                                                  kOptions[random() % std::size(kOptions)],
                                                  kStatuses[random() % std::size(kStatuses)], Text(random));
    reply.header[size_t(sockets::Field::RecordWidth)] = Number(random);
    reply.header[size_t(sockets::Field::RecordCount)] = Number(random);
    reply.header[size_t(sockets::Field::ParamC)] = Number(random);
    reply.header[size_t(sockets::Field::ParamF)] = Number(random);
    reply.header[size_t(sockets::Field::ParamH)] = Number(random);
    QByteArray bytes = sockettest::ReplyBytes(reply);
    if (random() % 5 == 0)  // a byte anywhere changed: the frame may no longer be one
        bytes[qsizetype(random() % bytes.size())] = char(random());
    return bytes;
}

class HostileHost : public LinkTest {};

TEST_F(HostileHost, RandomRepliesAndABrokenEndAreToldOnceAndNothingHangs)
{
    std::vector<QString> told;
    shell::SetMsgBoxHandler([&](const shell::MsgBoxCall& call) {
        told.push_back(call.prompt);
        return shell::DefaultAnswer(call);
    });
    for (uint32_t round = 1; round <= 30; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        told.clear();
        std::mt19937 random(round);
        auto host = std::make_unique<sockettest::FakeHost>();
        auto link = std::make_unique<hostlink::CSocketPVRT>();
        link->Let_Server(QStringLiteral("127.0.0.1"));
        link->Let_Port(host->PortText());
        link->MakeConnection();
        ASSERT_TRUE(sockettest::PumpUntil([&] { return !link->SocketMgr().Server_Type().isEmpty(); }));

        const int replies = int(random() % 12);
        for (int i = 0; i < replies; ++i)
            host->Send(RandomReply(random));
        const QByteArray last = sockettest::ReplyBytes(sockettest::MakeReply("04", "00", "02", Text(random)));
        switch (random() % 4) {
        case 0:
            break;  // the host just closes
        case 1:
            host->Send(last.left(qsizetype(1 + random() % (last.size() - 1))));  // cut inside a frame
            break;
        case 2:
            host->Send(Text(random) + QByteArray(4, '\xff'));  // no frame at all
            break;
        default: {
            QByteArray big = last;
            qToBigEndian<quint32>(quint32(hostwire::kMaxFrameBytes + 1), big.data());
            host->Send(big);
            break;
        }
        }
        host->Close();

        const auto lost = [&] {
            int n = 0;
            for (const QString& prompt : told)
                n += prompt.endsWith(QStringLiteral("' program will now close!"));
            return n;
        };
        EXPECT_TRUE(sockettest::PumpUntil([&] { return lost() > 0; }, 10000)) << "the broken link was never told";
        sockettest::PumpUntil([] { return false; }, 50);  // nothing more comes after it
        EXPECT_EQ(lost(), 1) << "the broken link is told once";
        link.reset();
        host.reset();
    }
    testsupport::UseScriptedMsgBoxes();
}

}  // namespace
