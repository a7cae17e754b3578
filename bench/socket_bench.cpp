// A 1,000,000-line report received over loopback through SocketMgr to a handler that
// keeps every record, each figure beside a peer that moves the same bytes from the same
// host in the same run, into the same sink. The records kept are held in one vector made
// before the timed runs and reused by every client, so no figure pays for fresh pages that
// another does not; runs alternate and the best of each counts.
//  1. Streamed: an in-process host streams the 05 data replies (1000 lines of 134 bytes
//     each) after one request. SocketMgr to a handler that only counts the records, beside
//     socat copying the same stream from the same host to /dev/null (the host streams to it
//     on connecting, as it sends no request); goal: within 1.5 times socat. SocketMgr to a
//     handler keeping each record as its own byte string (the program's road), beside a
//     plain Qt socket client with the wire's codec keeping the same records.
//  2. Windowed, against hostd: its demo's 1,000,000-line report fetched as the program
//     does (handshake, 05/01/01, then 05/02/01 and 05/02/05 for each 1000 lines). Peer: a
//     plain Qt socket client holding the same conversation with the same hostd, keeping
//     the same records.
//  3. The same two clients against a host that answers each request at once with the
//     frames hostd sent for it, which shows the clients' own share of the exchange.
// 2 and 3 run in rounds, both clients in each and who goes first alternating; the figure is
// the median of the rounds' ratios with their spread (goal: within 1.1 times the plain client).
// Trapping is on as shipped; the socket manager runs through no traced procedure.

#include "BenchSupport.h"
#include "PeerRounds.h"
#include "Trapping.h"

#include "platform/socket/Codec.h"
#include "platform/socket/SocketMgr.h"

#include <QCoreApplication>
#include <QHashFunctions>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kLines = 1'000'000;
constexpr int kPerReply = 1000;
constexpr int kWidth = 134;
constexpr int kRuns = 5;
constexpr int kWindowRounds = 9;

using bench::Frame;

hostwire::Reply Reply05(const QByteArray& status, int count, const QByteArray& info) {
    hostwire::Reply reply;
    reply.header[0] = "VOSK";
    reply.header[2] = "TOLQA";
    reply.header[4] = "GENERAL";
    reply.header[5] = "05";
    reply.header[6] = "02";
    reply.header[7] = status;
    reply.header[12] = "01";
    reply.header[19] = QByteArray::number(kWidth);
    reply.header[20] = QByteArray::number(count);
    reply.info = info;
    return reply;
}

// Everything the host sends after its greeting: the data replies, then the end reply.
QByteArray ReportStream() {
    QByteArray stream;
    stream.reserve(qsizetype(kLines) * (kWidth + 1) + 1'000'000);
    QByteArray info;
    info.reserve(kPerReply * kWidth);
    char line[kWidth + 1];
    for (int first = 0; first < kLines; first += kPerReply) {
        info.clear();
        for (int i = first; i < first + kPerReply; ++i) {
            std::snprintf(line, sizeof line, " %8d  ACCOUNT SUMMARY %-12s %12d.%02d", i, i % 3 ? "GENERAL" : "PAYROLL",
                          i * 37 % 1000000, i % 100);
            QByteArray record(line);
            record = record.leftJustified(kWidth, ' ');
            record[kWidth - 1] = char(0x80 + i % 128);  // bytes above 0x7F travel too
            info += record;
        }
        stream += Frame(hostwire::ToFrame(Reply05("02", kPerReply, info)));
    }
    stream += Frame(hostwire::ToFrame(Reply05("03", 0, {})));
    return stream;
}

using Host = bench::StreamHost;

// Answers request k of a connection with the k-th captured group of frames (group 0
// follows the greeting), without making anything.
class WindowHost {
public:
    explicit WindowHost(std::vector<QByteArray> groups) : groups_(std::move(groups)) {
        thread_ = std::thread([this] { Run(); });
        while (port_.load() == 0) std::this_thread::yield();
    }
    ~WindowHost() {
        stop_ = true;
        thread_.join();
    }
    quint16 Port() const { return port_.load(); }

private:
    void Run() {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        port_ = server.serverPort();
        const QByteArray hello = Frame(hostwire::ToFrame(hostwire::Hello{"1", "NEBU"}));
        while (!stop_) {
            if (!server.hasPendingConnections() && !server.waitForNewConnection(20)) continue;
            QTcpSocket* client = server.nextPendingConnection();
            client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            client->write(hello + groups_[0]);
            hostwire::Decoder decoder;
            hostwire::Frame frame;
            size_t next = 1;
            while (client->state() == QAbstractSocket::ConnectedState && next < groups_.size()) {
                if (client->bytesAvailable() == 0 && !client->waitForReadyRead(1000)) continue;
                decoder.Feed(client->readAll());
                while (next < groups_.size() && decoder.Next(frame) == hostwire::Decoder::Status::Frame) {
                    hostwire::Request request;
                    if (!hostwire::FromFrame(frame, request)) continue;  // the framing secrets
                    client->write(groups_[next++]);
                    client->flush();
                }
            }
            while (client->bytesToWrite() > 0 && client->waitForBytesWritten(5000)) {
            }
            client->waitForDisconnected(1000);
            delete client;
        }
    }

    std::vector<QByteArray> groups_;
    std::thread thread_;
    std::atomic<quint16> port_{0};
    std::atomic<bool> stop_{false};
};

QByteArray RequestBytes() {
    hostwire::Request request;
    request.values[0] = "VOSK";
    request.values[5] = "05";
    request.values[6] = "02";
    request.values[7] = "01";
    return Frame(hostwire::ToFrame(request));
}

// The records the handlers keep, reused from run to run as the sinks are.
struct Kept {
    Kept() { records.reserve(kLines + 2); }
    std::vector<QByteArray> records;
    void Add(const QByteArray& info, int count, int width) {
        for (int i = 0; i < count; ++i) records.push_back(info.mid(qsizetype(i) * width, width));
    }
    // The records in order, for comparing two clients' outputs.
    size_t Digest() const {
        size_t seed = records.size();
        for (const QByteArray& r : records) seed = qHashMulti(seed, r);
        return seed;
    }
};

// Through the component: the handler keeps each record as its own byte string, as the
// program does, or (`keep` false) only counts them, which is all socat does with them.
double ThroughSocketMgr(quint16 port, Kept& kept, bool keep, size_t& records) {
    kept.records.clear();
    records = 0;
    bool done = false;
    QElapsedTimer timer;
    timer.start();
    {
        sockets::SocketMgr mgr;
        QObject::connect(&mgr, &sockets::SocketMgr::ProcessCmd,
                         [&](const sockets::udtMessageHeader& mh, const QByteArray& info) {
                             if (mh.status == "02") {
                                 records += size_t(mh.RecordCount.toInt());
                                 if (keep) kept.Add(info, mh.RecordCount.toInt(), mh.RecordWidth.toInt());
                             } else
                                 done = true;
                             mgr.Let_Reply_Processed(true);
                         });
        QObject::connect(&mgr, &sockets::SocketMgr::ErrorInfo, [&](int32_t, const QString& text) {
            std::fprintf(stderr, "ErrorInfo: %s\n", qPrintable(text));
            done = true;
        });
        const QString handle = QString::number(mgr.Connect_To_Server("127.0.0.1", QString::number(port)));
        mgr.Let_Task_App("VOSK");
        mgr.Let_cmd("05");
        mgr.Let_OptionIn("02");
        mgr.Let_status("01");
        mgr.Send_To_Server(handle);
        while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

// The same stream off a plain Qt socket with the wire's codec, keeping the same records:
// what SocketMgr adds to the least a client must do.
double PlainReceive(quint16 port, Kept& kept) {
    kept.records.clear();
    bool done = false;
    QElapsedTimer timer;
    timer.start();
    {
        QTcpSocket socket;
        hostwire::Decoder decoder;
        QObject::connect(&socket, &QTcpSocket::readyRead, [&] {
            decoder.Feed(socket.readAll());
            hostwire::Frame frame;
            hostwire::Reply reply;
            while (!done && decoder.Next(frame) == hostwire::Decoder::Status::Frame) {
                if (!hostwire::FromFrame(frame, reply)) continue;  // the greeting
                if (reply.header[7] == "02")
                    kept.Add(reply.info, reply.header[20].toInt(), reply.header[19].toInt());
                else
                    done = true;
            }
        });
        QObject::connect(&socket, &QTcpSocket::connected, [&] { socket.write(RequestBytes()); });
        socket.connectToHost(QHostAddress::LocalHost, port);
        while (!done && socket.state() != QAbstractSocket::UnconnectedState)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

// socat copying the stream off the socket to /dev/null, as a user would measure a
// loopback transfer; from its start to its end. Negative when socat cannot be run.
double Socat(quint16 port) {
    const std::string target = "TCP:127.0.0.1:" + std::to_string(port);
    // socat's largest sensible block: with its default of 8 KB it would be the slower peer.
    std::vector<std::string> args = {"socat", "-u", "-b", "1048576", target, "OPEN:/dev/null"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "socat", nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return double(timer.nsecsElapsed()) / 1e6;
}

// The program's road, through the component: handshake, then the report in windows of
// 1000 lines. With `groups` the frames of each reply group are kept (re-encoded, which
// gives the same bytes), group k answering request k.
double FromHostd(quint16 port, const QByteArray& designator, Kept& kept, std::vector<QByteArray>* groups = nullptr) {
    kept.records.clear();
    bool done = false;
    QElapsedTimer timer;
    sockets::SocketMgr mgr;
    const QString handle = QString::number(mgr.Connect_To_Server("127.0.0.1", QString::number(port)));
    if (groups) groups->assign(1, QByteArray());
    auto send = [&](const QByteArray& cmd, const QByteArray& option, const QByteArray& status, const QByteArray& message) {
        if (groups) groups->emplace_back();
        mgr.Let_Task_App("VOSK");
        mgr.Let_Task_Module("TOLQA");
        mgr.Let_Task_Task("GENERAL");
        mgr.Let_cmd(cmd);
        mgr.Let_OptionIn(option);
        mgr.Let_status(status);
        mgr.Let_Encrypt("N");
        mgr.Let_Message(message);
        mgr.Let_ParamC("01");
        mgr.Send_To_Server(handle);
    };
    QObject::connect(&mgr, &sockets::SocketMgr::ProcessCmd, [&](const sockets::udtMessageHeader& mh, const QByteArray& info) {
        const int option = mh.OptionIn.toInt(), status = mh.status.toInt();
        if (groups) {
            hostwire::Reply reply;
            reply.header = {mh.Task_App, mh.Task_Area, mh.Task_Module, mh.Task_Sub, mh.Task_Task, mh.cmd, mh.OptionIn,
                            mh.status, mh.Encrypt, mh.Flags, mh.ParamA, mh.ParamB, mh.ParamC, mh.ParamX, mh.ParamD,
                            mh.ParamY, mh.ParamE, mh.ParamF, mh.ParamZ, mh.RecordWidth, mh.RecordCount, mh.ParamG,
                            mh.ParamH};
            reply.info = info;
            hostwire::Encode(hostwire::ToFrame(reply), groups->back());
        }
        if (mh.cmd == "01") {
            if (option == 1 && status == 0) send("01", "01", "00", QByteArray("BENCH").leftJustified(500, ' '));
            if (option == 1 && status == 1) {
                mgr.Set_Sentinels(handle, "<", ">");
                send("01", "02", "00", " ");
            }
            if (option == 2) {
                timer.start();
                send("05", "01", "01", designator);
            }
        } else if (mh.cmd == "05") {
            if (option == 1 && status == 1) send("05", "02", "01", "001000");
            if (option == 2 && status == 2) kept.Add(info, mh.RecordCount.toInt(), mh.RecordWidth.toInt());
            if (option == 2 && status == 5) send("05", "02", "05", "001000");
            if (status == 3 || status == 4) done = true;
        }
        mgr.Let_Reply_Processed(true);
    });
    QObject::connect(&mgr, &sockets::SocketMgr::ErrorInfo, [&](int32_t, const QString& text) {
        std::fprintf(stderr, "ErrorInfo: %s\n", qPrintable(text));
        done = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return double(timer.nsecsElapsed()) / 1e6;
}

// The same conversation held by a plain Qt socket with the wire's codec: the same
// requests, each answered group read and its records kept, nothing else.
double PlainConversation(quint16 port, const QByteArray& designator, Kept& kept) {
    kept.records.clear();
    bool done = false;
    QElapsedTimer timer;
    QTcpSocket socket;
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    hostwire::Decoder decoder;
    auto send = [&](const QByteArray& cmd, const QByteArray& option, const QByteArray& status, const QByteArray& message) {
        socket.write(bench::RequestFrame(cmd, option, status, message, "01"));
    };
    auto handle = [&](const hostwire::Reply& r) {
        const QByteArray& cmd = r.header[5];
        const int option = r.header[6].toInt(), status = r.header[7].toInt();
        if (cmd == "01") {
            if (option == 1 && status == 0) send("01", "01", "00", QByteArray("BENCH").leftJustified(500, ' '));
            if (option == 1 && status == 1) {
                hostwire::Framing framing{"", "", "<", ">"};
                QByteArray bytes;
                hostwire::Encode(hostwire::ToFrame(framing), bytes);
                socket.write(bytes);
                send("01", "02", "00", " ");
            }
            if (option == 2) {
                timer.start();
                send("05", "01", "01", designator);
            }
        } else if (cmd == "05") {
            if (option == 1 && status == 1) send("05", "02", "01", "001000");
            if (option == 2 && status == 2) kept.Add(r.info, r.header[20].toInt(), r.header[19].toInt());
            if (option == 2 && status == 5) send("05", "02", "05", "001000");
            if (status == 3 || status == 4) done = true;
        }
    };
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] {
        decoder.Feed(socket.readAll());
        hostwire::Frame frame;
        hostwire::Reply reply;
        while (!done && decoder.Next(frame) == hostwire::Decoder::Status::Frame)
            if (hostwire::FromFrame(frame, reply)) handle(reply);
    });
    socket.connectToHost(QHostAddress::LocalHost, port);
    while (!done && socket.state() != QAbstractSocket::UnconnectedState)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return double(timer.nsecsElapsed()) / 1e6;
}

}  // namespace

void Report(const char* what, const char* peer, double through, double other, const char* goal = nullptr) {
    std::printf("  %-54s %8.1f ms", peer, other);
    if (other > 0)
        std::printf("   SocketMgr/%s: %.2f", what, through / other);
    if (goal) std::printf(" (goal: within %s)", goal);
    std::printf("\n");
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bench::TrappingAsShipped();
    bench::PrintNoFrames("the socket manager's receiving");
    Kept kept;
    {
        const QByteArray stream = ReportStream();
        Host host(stream);
        Host streaming(stream, true);
        double bestCount = 1e300, bestKeep = 1e300, bestPlain = 1e300, bestSocat = 1e300;
        bool socat = true;
        for (int run = 0; run < kRuns; ++run) {
            size_t counted = 0, keptCount = 0;
            bestCount = std::min(bestCount, ThroughSocketMgr(host.Port(), kept, false, counted));
            bestKeep = std::min(bestKeep, ThroughSocketMgr(host.Port(), kept, true, keptCount));
            if (counted != size_t(kLines) || keptCount != size_t(kLines) || kept.records.size() != size_t(kLines)) {
                std::fprintf(stderr, "run %d: %zu records counted, %zu kept\n", run, counted, kept.records.size());
                return 1;
            }
            bestPlain = std::min(bestPlain, PlainReceive(host.Port(), kept));
            if (kept.records.size() != size_t(kLines)) {
                std::fprintf(stderr, "run %d: %zu records kept by the plain client\n", run, kept.records.size());
                return 1;
            }
            if (socat) {
                const double ms = Socat(streaming.Port());
                socat = ms >= 0;
                if (socat) bestSocat = std::min(bestSocat, ms);
                else std::fprintf(stderr, "socat could not copy the stream (is it installed?)\n");
            }
        }
        std::printf("1. streamed: 1,000,000 lines (%lld bytes) over loopback, best of %d\n", (long long)stream.size(), kRuns);
        std::printf("  %-54s %8.1f ms\n", "SocketMgr to a handler counting the records", bestCount);
        if (socat) Report("socat", "socat from the same host to /dev/null", bestCount, bestSocat, "1.50");
        std::printf("  %-54s %8.1f ms\n", "SocketMgr to a handler keeping each record", bestKeep);
        Report("plain", "plain Qt socket client keeping the same records", bestKeep, bestPlain);
    }

    bench::Hostd hostd;
    QString why;
    if (!hostd.Start(kLines, {}, &why)) {
        std::printf("2. hostd: skipped (%s)\n", qPrintable(why));
        return 0;
    }
    std::vector<QByteArray> groups;
    FromHostd(hostd.Port(), hostd.Designator(kLines), kept, &groups);
    if (kept.records.size() != size_t(kLines) + 2) {
        std::fprintf(stderr, "hostd: %zu records kept\n", kept.records.size());
        return 1;
    }
    // Rounds: both clients in each, who goes first alternating; the median of the rounds'
    // ratios with their spread.
    auto windowed = [&](quint16 port, const char* where, bench::PeerRounds& rounds) {
        for (int round = 0; round < kWindowRounds; ++round) {
            double ours = 0, plain = 0;
            size_t viaMgr = 0, viaPlain = 0, mgrDigest = 0, plainDigest = 0;
            for (int turn = 0; turn < 2; ++turn) {
                if ((turn == 0) == (round % 2 == 0)) {
                    ours = FromHostd(port, hostd.Designator(kLines), kept);
                    viaMgr = kept.records.size();
                    mgrDigest = kept.Digest();
                } else {
                    plain = PlainConversation(port, hostd.Designator(kLines), kept);
                    viaPlain = kept.records.size();
                    plainDigest = kept.Digest();
                }
            }
            if (viaMgr != size_t(kLines) + 2 || viaPlain != size_t(kLines) + 2 || mgrDigest != plainDigest) {
                std::fprintf(stderr, "%s round %d: %zu and %zu records kept%s\n", where, round, viaMgr, viaPlain,
                             mgrDigest != plainDigest ? ", not the same" : "");
                return false;
            }
            rounds.Add(ours, plain);
        }
        return true;
    };
    bench::PeerRounds againstHostd;
    const double cpuBefore = hostd.CpuMs();
    if (!windowed(hostd.Port(), "hostd", againstHostd)) return 1;
    std::printf("2. windowed against hostd: 1,000,000 lines in windows of 1000, medians of %d rounds\n",
                againstHostd.Count());
    std::printf("  %-54s %8.1f ms\n", "SocketMgr to a handler keeping records", againstHostd.MedianOurs());
    std::printf("  %-54s %8.1f ms\n", "plain Qt socket client, same conversation and records",
                againstHostd.MedianPeer());
    std::printf("  hostd's CPU time per transfer: %.1f ms\n", (hostd.CpuMs() - cpuBefore) / (2 * againstHostd.Count()));
    againstHostd.PrintVerdict("  windowed against hostd, SocketMgr / plain client", 1.10);

    WindowHost windowHost(groups);
    bench::PeerRounds instant;
    if (!windowed(windowHost.Port(), "window host", instant)) return 1;
    std::printf("3. the same exchange with a host that makes nothing, medians of %d rounds\n", instant.Count());
    std::printf("  %-54s %8.1f ms\n", "SocketMgr to a handler keeping records", instant.MedianOurs());
    std::printf("  %-54s %8.1f ms\n", "plain Qt socket client, same conversation and records", instant.MedianPeer());
    instant.PrintVerdict("  windowed, instant host, SocketMgr / plain client", 1.10);
    return 0;
}
