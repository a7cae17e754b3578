// Hostile and heavy peers against a real daemon: wide windows of any size stream in
// bounded memory, a peer that does not read is bounded and cut, stalled and silent links
// are cut after the idle time, and a quiet open link is not. Small limits keep it quick.
#include "HostdHarness.h"

#include "hostd/Content.h"
#include "hostd/DataFolder.h"
#include "hostd/Generator.h"
#include "hostd/Records.h"
#include "platform/socket/Codec.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QDate>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtGlobal>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

using namespace hostdtest;

namespace {

// A field of /proc/<pid>/status in kB ("VmHWM", "VmRSS"), -1 when unknown.
qint64 StatusKb(qint64 pid, const QByteArray& field) {
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field + ":"))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// The sanitizer keeps freed blocks for a while; a small quarantine lets the daemon's
// resident memory show what it holds. Without the sanitizer the setting is ignored.
void SmallQuarantine(Hostd& h) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString before = env.value("ASAN_OPTIONS");
    env.insert("ASAN_OPTIONS", (before.isEmpty() ? QString() : before + ":") + "quarantine_size_mb=4");
    h.Process().setProcessEnvironment(env);
}

// The "cut" events of the log: connection and reason.
std::vector<std::pair<int, QString>> Cuts(const Hostd& h) {
    std::vector<std::pair<int, QString>> out;
    for (const QJsonObject& o : h.Log())
        if (o["type"] == "cut")
            out.emplace_back(o["conn"].toInt(), o["detail"].toString());
    return out;
}

std::optional<QString> CutReason(const Hostd& h, int conn) {
    for (const auto& [c, why] : Cuts(h))
        if (c == conn)
            return why;
    return std::nullopt;
}

// A round trip of a small request; its time in ms, -1 when no answer came.
qint64 Ping(Client& c) {
    QElapsedTimer t;
    t.start();
    c.Send(Fields("07", "01", "01"), "X");
    const auto r = c.Next(20000);
    return r && r->Code() == "07/01/03" ? t.elapsed() : -1;
}

class HostdLimits : public ::testing::Test {
protected:
    // A district whose biggest report has `bigLines` lines and whose biggest PDF `pdfBytes`.
    void Make(qint64 bigLines, int pdfBytes) {
        ASSERT_TRUE(dir_.isValid());
        hostd::DemoOptions o;
        o.dir = dir_.filePath("d");
        o.kind = hostd::HostKind::Nebu;
        o.seed = 11;
        o.endDate = QDate(2026, 11, 30);
        o.users = 4;
        o.reports = 20;
        o.jobs = 4;
        o.bigLines = bigLines;
        o.bigPdfBytes = pdfBytes;
        QString error;
        ASSERT_TRUE(hostd::MakeDemo(o, &error)) << qPrintable(error);
        data_ = std::make_unique<hostd::DataFolder>(o.dir);
        ASSERT_TRUE(data_->Load(&error)) << qPrintable(error);
    }
    void Start(const QStringList& limits) {
        SmallQuarantine(hostd_);
        ASSERT_TRUE(hostd_.Start(dir_.filePath("d"), limits)) << qPrintable(hostd_.Error());
    }
    void Open(Client& c) {
        ASSERT_TRUE(c.Connect(hostd_.Port()));
        ASSERT_TRUE(c.Handshake());
    }
    qint64 Pid() { return hostd_.Process().processId(); }

    QTemporaryDir dir_;
    std::unique_ptr<hostd::DataFolder> data_;
    Hostd hostd_;
};

TEST_F(HostdLimits, WideWindowOfAnySizeStreamsInBoundedMemory) {
    constexpr qint64 kLines = 20000;
    constexpr int kWidth = 8000;
    Make(kLines, 20000);
    Start({"--link-bytes", "1048576"});
    QByteArray number;
    for (const QByteArray& r : data_->reports)
        if (const auto content = data_->ReportContent(r); content && content->Count() == kLines)
            number = hostd::Get(r, hostd::report::FileNum);
    ASSERT_FALSE(number.isEmpty());

    Client big, good;
    Open(big);
    Open(good);
    ASSERT_GE(Ping(good), 0);
    const qint64 before = StatusKb(Pid(), "VmHWM");
    ASSERT_GT(before, 0);

    big.Send(Fields("05", "01", "01", {{"ParamD", "8000"}, {"ParamC", "01"}}), "&P0" + number + "&");
    const auto count = big.Next();
    ASSERT_TRUE(count);
    ASSERT_EQ(count->Code(), "05/01/01");
    ASSERT_EQ(count->info, QByteArray::number(kLines + 2));
    // A window far beyond the report: the whole report in one go.
    big.Send(Fields("05", "02", "01", {{"ParamC", "01"}}), "999999999");
    qint64 records = 0, slowest = 0;
    int blocks = 0;
    QByteArray first, last;
    for (;;) {
        const auto r = big.Next(30000);
        ASSERT_TRUE(r) << "after " << records << " records";
        if (r->Code() != "05/02/02") {
            EXPECT_EQ(r->Code(), "05/02/03");
            break;
        }
        ASSERT_EQ((*r)["RecordWidth"], "8000");
        const int n = (*r)["RecordCount"].toInt();
        ASSERT_EQ(r->info.size(), qsizetype(n) * kWidth);
        if (records == 0)
            first = r->info.left(kWidth);
        last = r->info.right(kWidth);
        records += n;
        // The other client is answered while the transfer runs.
        if (++blocks % 8 == 1) {
            const qint64 ms = Ping(good);
            ASSERT_GE(ms, 0);
            slowest = qMax(slowest, ms);
        }
    }
    EXPECT_EQ(records, kLines + 2);
    EXPECT_TRUE(first.startsWith(" P0" + number + "."));
    // The last line, made by the same rules as the daemon's.
    bool ok = false;
    const QByteArray recipeText =
        hostd::DataFolder::ReadFile(dir_.filePath("d/content/P0" + QString::fromLatin1(number) + ".recipe"), &ok);
    hostd::Recipe recipe;
    ASSERT_TRUE(ok && hostd::DecodeRecipe(recipeText, &recipe));
    EXPECT_EQ(last, hostd::ReportLine(recipe, kLines - 1).leftJustified(kWidth, ' '));
    EXPECT_LT(slowest, 3000);

    // The whole window would be 160 MB; the daemon held a few blocks at most.
    const qint64 grown = StatusKb(Pid(), "VmHWM") - before;
    const qint64 window = (kLines + 2) * kWidth / 1024;
    EXPECT_LT(grown, window / 4) << "grew by " << grown << " kB for a window of " << window << " kB";
    RecordProperty("hostd_vmhwm_growth_kb", QString::number(grown).toStdString());
}

TEST_F(HostdLimits, RecordWidthOutsideTheRecordIsRefused) {
    Make(2500, 20000);
    Start({});
    QByteArray number;
    for (const QByteArray& r : data_->reports)
        if (data_->ReportContent(r)) {
            number = hostd::Get(r, hostd::report::FileNum);
            break;
        }
    ASSERT_FALSE(number.isEmpty());
    struct Case {
        QByteArray width, code;
    };
    const Case cases[] = {
        {"8001", "04"}, {"99999", "04"}, {"-134", "04"}, {"-1", "04"}, {"12x4", "04"}, {"WIDE", "04"},
        {"+134", "04"}, {"99999999999999999999", "04"}, {"8000", "01"}, {"0000", "01"}, {"    ", "01"}, {"0134", "01"},
    };
    Client c;
    Open(c);
    for (const Case& k : cases) {
        for (const QByteArray& cmd : {QByteArray("05"), QByteArray("09")}) {
            c.Send(Fields(cmd, "01", "01", {{"ParamD", k.width}, {"ParamC", "03"}}), "&P0" + number + "&");
            const auto r = c.Next();
            ASSERT_TRUE(r) << k.width.constData();
            EXPECT_EQ(r->Code(), cmd + "/01/" + k.code) << k.width.constData();
            EXPECT_EQ((*r)["ParamC"], "03");
        }
    }
    // The daemon lives on and serves.
    EXPECT_GE(Ping(c), 0);
    EXPECT_EQ(hostd_.Process().state(), QProcess::Running);
}

TEST_F(HostdLimits, PeerThatDoesNotReadIsBoundedAndCutWhileOthersAreServed) {
    constexpr int kPdf = 512 * 1024;
    constexpr int kRequests = 200;  // 100 MB of replies, were they all held
    constexpr int kIdleMs = 1500;
    Make(2500, kPdf);
    Start({"--link-bytes", "262144", "--idle-ms", QString::number(kIdleMs)});
    QByteArray pdfNumber;
    for (const QByteArray& r : data_->reports) {
        bool ok = false;
        if (hostd::DataFolder::ReadFile(data_->PdfPath(r), &ok).size() >= kPdf && ok)
            pdfNumber = hostd::Get(r, hostd::report::FileNum);
    }
    ASSERT_FALSE(pdfNumber.isEmpty());

    Client deaf, good;
    Open(deaf);  // connection 1
    Open(good);  // connection 2
    ASSERT_GE(Ping(good), 0);
    const qint64 before = StatusKb(Pid(), "VmHWM");
    QByteArray burst;
    for (int i = 0; i < kRequests; ++i) {
        hostwire::Request req;
        req.values[0] = "VOSK";
        req.values[5] = "15";
        req.values[6] = "00";
        req.values[7] = "00";
        req.values[hostwire::kMessageField] = pdfNumber;
        hostwire::Encode(hostwire::ToFrame(req), burst);
    }
    deaf.SendRaw(burst);

    // The good client keeps being served while the deaf one is held (its first reply alone is
    // over the link's bound), until that one is cut, and after.
    const auto deafServed = [&] {
        int n = 0;
        for (const QJsonObject& o : hostd_.Log())
            n += o["type"] == "request" && o["conn"].toInt() == 1;
        return n;
    };
    QElapsedTimer t;
    t.start();
    int servedWhileHeld = 0;
    while (!CutReason(hostd_, 1) && t.elapsed() < kIdleMs + 20000) {
        const bool held = deafServed() > 0;
        ASSERT_GE(Ping(good), 0);
        if (held && !CutReason(hostd_, 1))
            ++servedWhileHeld;
        good.Socket().waitForReadyRead(50);  // a short breath between rounds, not a spin
    }
    const qint64 grown = StatusKb(Pid(), "VmHWM") - before;
    EXPECT_LT(grown, qint64(kRequests) * kPdf / 1024 / 4) << "grew by " << grown << " kB";
    RecordProperty("hostd_vmhwm_growth_kb", QString::number(grown).toStdString());
    const auto why = CutReason(hostd_, 1);
    ASSERT_TRUE(why) << "the peer that does not read was never cut";
    EXPECT_EQ(*why, "output over the link's bound");
    EXPECT_GE(t.elapsed(), kIdleMs - 100);
    EXPECT_GE(servedWhileHeld, 1) << "the good client was not served while the deaf one was held";
    EXPECT_LT(deafServed(), kRequests) << "the deaf one's requests are not all taken in";
    EXPECT_GE(Ping(good), 0);
    EXPECT_FALSE(CutReason(hostd_, 2));
    // Whatever the peer still had in its buffers, its link was closed.
    EXPECT_TRUE(deaf.ClosedByPeer(10000));
}

TEST_F(HostdLimits, StalledAndSilentLinksAreCutQuietOnesAreNot) {
    constexpr int kIdleMs = 600;
    Make(2500, 20000);
    Start({"--link-bytes", "65536", "--idle-ms", QString::number(kIdleMs)});
    hostwire::Request req;
    req.values[0] = "VOSK";
    req.values[5] = "07";
    req.values[6] = "01";
    req.values[7] = "01";
    req.values[hostwire::kMessageField] = "X";
    QByteArray whole;
    hostwire::Encode(hostwire::ToFrame(req), whole);
    req.values[hostwire::kMessageField] = QByteArray(200000, 'M');  // more than the link may hold
    QByteArray huge;
    hostwire::Encode(hostwire::ToFrame(req), huge);

    struct Case {
        const char* name;
        bool handshake;
        QByteArray send;
        const char* reason;  // nullptr: stays open
    };
    const Case cases[] = {
        {"never sends a frame", false, {}, "no frame"},
        {"half a frame before any whole one", false, whole.left(whole.size() / 2), "no frame"},
        {"half a frame after the handshake", true, whole.left(whole.size() / 2), "unfinished frame"},
        {"a frame larger than the link", true, huge.left(100000), "frame over the link's bound"},
        // Cut when its length is in, not when the idle time ends.
        {"the start of a frame larger than the link", true, huge.left(1000), "frame over the link's bound"},
        {"quiet after the handshake", true, {}, nullptr},
    };
    std::vector<std::unique_ptr<Client>> clients;
    std::vector<QElapsedTimer> since;  // from the connect or the last byte sent
    for (const Case& k : cases) {
        auto c = std::make_unique<Client>();
        since.emplace_back().start();
        ASSERT_TRUE(c->Connect(hostd_.Port())) << k.name;
        ASSERT_TRUE(c->Handshake(k.handshake)) << k.name;
        if (!k.send.isEmpty()) {
            c->SendRaw(k.send);
            if (k.handshake)
                since.back().start();
        }
        clients.push_back(std::move(c));
    }
    for (size_t i = 0; i < clients.size(); ++i) {
        const Case& k = cases[i];
        if (!k.reason)
            continue;
        EXPECT_TRUE(clients[i]->ClosedByPeer(10000)) << k.name;
        const auto why = CutReason(hostd_, int(i) + 1);
        ASSERT_TRUE(why) << k.name;
        EXPECT_EQ(*why, k.reason) << k.name;
        // A stall is cut after the idle time, not before.
        if (QByteArray(k.reason) != "frame over the link's bound") {
            EXPECT_GE(since[i].elapsed(), kIdleMs) << k.name;
        }
    }
    // Long after every other link was cut, the quiet one is open and served.
    QDeadlineTimer quiet(3 * kIdleMs);
    Client& calm = *clients.back();
    while (!quiet.hasExpired())
        calm.Socket().waitForReadyRead(int(quiet.remainingTime()));
    EXPECT_EQ(calm.Socket().state(), QAbstractSocket::ConnectedState);
    EXPECT_GE(Ping(calm), 0);
    EXPECT_FALSE(CutReason(hostd_, int(clients.size())));
    // Each cut link was logged as closed too.
    int closed = 0;
    for (const QJsonObject& o : hostd_.Log())
        closed += o["type"] == "closed";
    EXPECT_EQ(closed, int(clients.size()) - 1);
}

TEST_F(HostdLimits, AnnouncedFrameLengthIsNotHeldAhead) {
    // Peers that announce the largest frame and send a few bytes of it: the daemon holds
    // what came, not what was announced, and cuts them once they stall.
    constexpr int kPeers = 12;
    constexpr int kIdleMs = 800;
    Make(2500, 20000);
    Start({"--idle-ms", QString::number(kIdleMs)});
    Client probe;
    Open(probe);
    const qint64 before = StatusKb(Pid(), "VmHWM");
    const qint64 vmBefore = StatusKb(Pid(), "VmPeak");
    const quint32 length = quint32(hostwire::kMaxFrameBytes);
    QByteArray start;
    for (int shift : {24, 16, 8, 0})
        start += char((length >> shift) & 0xFF);
    start += QByteArray(1000, 'x');
    std::vector<std::unique_ptr<Client>> peers;
    for (int i = 0; i < kPeers; ++i) {
        peers.push_back(std::make_unique<Client>());
        ASSERT_TRUE(peers.back()->Connect(hostd_.Port()));
        ASSERT_TRUE(peers.back()->Handshake());
        peers.back()->SendRaw(start);
    }
    EXPECT_GE(Ping(probe), 0);
    for (auto& p : peers)
        EXPECT_TRUE(p->ClosedByPeer(10000));
    // Room taken for a frame shows in the address space even where it is never touched.
    const qint64 reserved = StatusKb(Pid(), "VmPeak") - vmBefore;
    const qint64 grown = StatusKb(Pid(), "VmHWM") - before;
    const qint64 announced = qint64(kPeers) * length / 1024;
    EXPECT_LT(reserved, announced / 4) << "took " << reserved << " kB";
    EXPECT_LT(grown, announced / 4) << "grew by " << grown << " kB";
    for (int i = 0; i < kPeers; ++i)
        EXPECT_EQ(CutReason(hostd_, i + 2).value_or("(not cut)"), "unfinished frame");
    EXPECT_GE(Ping(probe), 0);
}

}  // namespace
