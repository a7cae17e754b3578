// Peers that do not play along: one that never reads what it asks for, one that stops
// in the middle of a frame, one that connects and says nothing. Each is held to its
// link's bound and closed after the idle time, while the others are served and a link
// that is merely quiet between calls stays open. Small limits keep the test short.

#include "SuitedFixture.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocalSocket>
#include <QString>
#include <QStringList>
#include <QThread>
#include <fstream>
#include <string>
#include <vector>

namespace suitedtest {
namespace {

constexpr int kIdleMs = 1000;
constexpr qint64 kLinkBytes = 1024 * 1024;

// The process's peak resident memory in KiB (VmHWM); -1 when it cannot be read.
qint64 PeakKiB(qint64 pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoll(line.substr(6));
    return -1;
}

QByteArray EncodedCall(uint32_t sequence, const QByteArray& member, std::vector<Value> values)
{
    Frame f;
    f.kind = wire::Kind::Call;
    f.sequence = sequence;
    f.object = 1;
    f.member = member;
    f.values = std::move(values);
    QByteArray bytes;
    EXPECT_TRUE(wire::Encode(f, bytes));
    return bytes;
}

class SuitedPeers : public SuitedTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFile::exists(testsupport::SuitedProcess::Program()));
        server_.emplace(QByteArray(kSeed), 10000,
                        QStringList{"--link-bytes", QString::number(kLinkBytes), "--idle-ms", QString::number(kIdleMs)});
        ASSERT_TRUE(server_->Started()) << server_->Error().toStdString();
    }

    int LinkCount() { return static_cast<int>(Admin({{"cmd", "list"}}).value("links").toArray().size()); }

    // Waits (bounded) until the server lists `count` links.
    bool WaitForLinks(int count, int timeoutMs = 20000)
    {
        QElapsedTimer waited;
        waited.start();
        while (LinkCount() != count) {
            if (waited.elapsed() > timeoutMs)
                return false;
            QThread::msleep(50);
        }
        return true;
    }
};

TEST_F(SuitedPeers, APeerThatReadsNothingIsHeldToItsBoundAndClosedWhileOthersAreServed)
{
    auto good = Session();
    const rqm::typSettingsEntry big = Row("JSMITH", "VOSK", "TQPL", "GENERAL", "BIG", QByteArray(512 * 1024, 'b'));
    good->Must(kRequest, names::kAddSettingsUpdate, {wire::Entry(big), wire::Bool(false)});
    good->Events().clear();
    good->Must(kRequest, names::kUpdateSettings);
    ASSERT_TRUE(good->WaitForEvents(1));
    const qint64 before = PeakKiB(server_->Pid());
    ASSERT_GT(before, 0);

    // 40 sends of 8 asks for the 512 KiB row: 160 MiB of answers that are never read.
    auto deaf = Session();
    const Value ask = wire::Entry(Row("JSMITH", "VOSK", "TQPL", "GENERAL", "BIG"));
    for (int send = 0; send < 40; ++send) {
        for (int n = 0; n < 8; ++n)
            deaf->SendCall(kRequest, names::kAddSettingsRequest, {ask, wire::Bool(false)});
        deaf->SendCall(kRequest, names::kGetRequestedSettings, {});
    }

    // Meanwhile the reading client's calls, big answers included, are answered at once.
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer took;
        took.start();
        EXPECT_EQ(good->ErrorOf(1, QByteArray(names::kMessageGet) + "strUserName"), 0);
        good->Must(kRequest, names::kAddSettingsRequest, {ask, wire::Bool(false)});
        good->Events().clear();
        good->Must(kRequest, names::kGetRequestedSettings);
        ASSERT_TRUE(good->WaitForEvents(1));
        EXPECT_EQ(wire::AsEntry(good->Events().front().values.at(0)), big);
        EXPECT_LT(took.elapsed(), 4000) << "call " << i;
    }

    ASSERT_TRUE(WaitForLinks(1)) << "the peer that reads nothing is closed after the idle time";
    EXPECT_TRUE(good->Connected());
    EXPECT_EQ(good->ErrorOf(1, QByteArray(names::kMessageGet) + "strUserName"), 0);
    const auto closes = server_->Messages("close");
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_FALSE(closes[0].value("why").toString().isEmpty());
    EXPECT_TRUE(deaf->WaitClosed(10000));

    // What the server held stayed near the bound, far below what was asked for.
    const qint64 after = PeakKiB(server_->Pid());
    EXPECT_LT(after - before, 48 * 1024) << "peak resident KiB went from " << before << " to " << after;
}

TEST_F(SuitedPeers, HalfFramesAndSilentLinksAreClosedWhileAQuietRegisteredLinkStays)
{
    auto quiet = Session();
    QElapsedTimer quietFor;
    quietFor.start();

    const QByteArray hello = EncodedCall(1, names::kHello, {wire::Long(wire::kProtocolVersion)});
    const QByteArray get = EncodedCall(2, QByteArray(names::kMessageGet) + "strUserName", {});
    WireClient silent(server_->SocketPath());
    WireClient halfHello(server_->SocketPath());
    halfHello.SendRaw(hello.left(hello.size() / 2));
    WireClient halfCall(server_->SocketPath());
    ASSERT_TRUE(halfCall.Hello());
    halfCall.SendRaw(get.left(get.size() - 1));

    QLocalSocket adminSilent, adminHalf;
    for (QLocalSocket* s : {&adminSilent, &adminHalf}) {
        s->connectToServer(server_->SocketPath() + ".admin");
        ASSERT_TRUE(s->waitForConnected(5000));
    }
    adminHalf.write(R"({"cmd":"list")");
    adminHalf.flush();

    for (WireClient* c : {&silent, &halfHello, &halfCall})
        EXPECT_TRUE(c->WaitClosed(20000));
    for (QLocalSocket* s : {&adminSilent, &adminHalf})
        EXPECT_TRUE(s->state() == QLocalSocket::UnconnectedState || s->waitForDisconnected(20000));

    // Three idle times later the quiet link is still there and answers.
    const qint64 left = 3 * kIdleMs - quietFor.elapsed();
    if (left > 0) {
        EXPECT_FALSE(quiet->WaitForEvents(1, static_cast<int>(left)));
    }
    EXPECT_TRUE(quiet->Connected());
    EXPECT_EQ(quiet->ErrorOf(1, QByteArray(names::kMessageGet) + "strUserName"), 0);
    EXPECT_EQ(LinkCount(), 1);

    EXPECT_EQ(server_->Messages("close").size(), 3u);
    EXPECT_EQ(server_->Messages("admin-close").size(), 2u);
    for (const char* event : {"close", "admin-close"})
        for (const QJsonObject& line : server_->Messages(event))
            EXPECT_FALSE(line.value("why").toString().isEmpty()) << event;
}

TEST_F(SuitedPeers, AFrameThatCannotFitTheLinkIsClosedWhenItsLengthArrives)
{
    WireClient big(server_->SocketPath());
    ASSERT_TRUE(big.Hello());
    const QByteArray call =
        EncodedCall(2, names::kAddSettingsUpdate, {wire::Bytes(QByteArray(2 * kLinkBytes, 'x')), wire::Bool(false)});
    big.SendRaw(call.left(1000));
    EXPECT_TRUE(big.WaitClosed(20000));
    const auto closes = server_->Messages("close");
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0].value("why").toString(), "frame over the link's bound");
}

}  // namespace
}  // namespace suitedtest
