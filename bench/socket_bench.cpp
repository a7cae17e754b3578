// A 1,000,000-line report received end to end over loopback, through SocketMgr to a
// handler that keeps every record, beside a plain socket copy of the same bytes. Prints
// both times (best of several runs) and their ratio; the goal is within 1.5 times.
//  1. An in-process host streams the 05 data replies (1000 lines of 134 bytes each).
//  2. When hostd is in the program folder: its demo's 1,000,000-line report fetched as
//     the program does (05/01/01, then 05/02/01 and 05/02/05 for each 1000 lines); the
//     plain copy streams the frames that hostd sent, captured in a first run. A third
//     figure shows what the window-by-window exchange costs by itself: an in-process
//     host answers each request at once with the frames hostd sent for it.

#include "platform/socket/Codec.h"
#include "platform/socket/SocketMgr.h"

#include <QCoreApplication>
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

QByteArray Frame(const hostwire::Frame& frame) {
    QByteArray out;
    hostwire::Encode(frame, out);
    return out;
}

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

// One connection per run: greet, wait for the request, write the stream in 1 MB pieces.
class Host {
public:
    explicit Host(const QByteArray& stream) : stream_(stream) {
        thread_ = std::thread([this] { Run(); });
        while (port_.load() == 0) std::this_thread::yield();
    }
    ~Host() {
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
            client->write(hello);
            client->waitForBytesWritten(5000);
            hostwire::Decoder decoder;
            hostwire::Frame frame;
            while (client->state() == QAbstractSocket::ConnectedState) {
                // The request may already be in while the greeting was being written.
                if (client->bytesAvailable() == 0) client->waitForReadyRead(1000);
                decoder.Feed(client->readAll());
                if (decoder.Next(frame) == hostwire::Decoder::Status::Frame) break;
            }
            for (qsizetype at = 0; at < stream_.size() && client->state() == QAbstractSocket::ConnectedState;
                 at += 1 << 20) {
                client->write(stream_.constData() + at, std::min<qsizetype>(1 << 20, stream_.size() - at));
                while (client->bytesToWrite() > (4 << 20)) client->waitForBytesWritten(5000);
            }
            while (client->bytesToWrite() > 0 && client->waitForBytesWritten(5000)) {
            }
            client->waitForDisconnected(10000);
            delete client;
        }
    }

    QByteArray stream_;
    std::thread thread_;
    std::atomic<quint16> port_{0};
    std::atomic<bool> stop_{false};
};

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

// Through the component: the handler keeps each record as its own byte string.
double ThroughSocketMgr(quint16 port, size_t& kept) {
    std::vector<QByteArray> records;
    records.reserve(kLines);
    bool done = false;
    QElapsedTimer timer;
    timer.start();
    {
        sockets::SocketMgr mgr;
        QObject::connect(&mgr, &sockets::SocketMgr::ProcessCmd,
                         [&](const sockets::udtMessageHeader& mh, const QByteArray& info) {
                             if (mh.status == "02") {
                                 const int count = mh.RecordCount.toInt();
                                 const int width = mh.RecordWidth.toInt();
                                 for (int i = 0; i < count; ++i) records.push_back(info.mid(qsizetype(i) * width, width));
                             } else {
                                 done = true;
                             }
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
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    kept = records.size();
    return ms;
}

// The same bytes copied off a plain socket into one buffer.
double PlainCopy(quint16 port, qsizetype expected, qsizetype& got) {
    QByteArray all;
    all.reserve(expected);
    QElapsedTimer timer;
    timer.start();
    {
        QTcpSocket socket;
        QObject::connect(&socket, &QTcpSocket::readyRead, [&] { all += socket.readAll(); });
        QObject::connect(&socket, &QTcpSocket::connected, [&] { socket.write(RequestBytes()); });
        socket.connectToHost(QHostAddress::LocalHost, port);
        while (all.size() < expected && socket.state() != QAbstractSocket::UnconnectedState)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    got = all.size();
    return double(timer.nsecsElapsed()) / 1e6;
}


// hostd with a demo district made for the run; ended by its process id.
class Hostd {
public:
    bool Start(QString* why) {
        const QString program = QCoreApplication::applicationDirPath() + "/hostd";
        if (!QFileInfo(program).isExecutable()) {
            *why = "no hostd in " + QCoreApplication::applicationDirPath();
            return false;
        }
        const QString data = dir_.path() + "/data";
        QProcess make;
        make.start(program, {"--make-demo", data, "--kind", "NEBU", "--seed", "1", "--reports", "50", "--jobs", "10",
                             "--big-lines", QString::number(kLines), "--big-pdf", "20000"});
        if (!make.waitForFinished(120000) || make.exitCode() != 0) {
            *why = "hostd --make-demo failed: " + QString::fromLocal8Bit(make.readAllStandardError());
            return false;
        }
        // The report whose recipe makes kLines lines.
        for (const QString& name : QDir(data + "/content").entryList({"*.recipe"}, QDir::Files)) {
            QFile recipe(data + "/content/" + name);
            if (recipe.open(QIODevice::ReadOnly) && recipe.readAll().contains("\nlines " + QByteArray::number(kLines) + "\n"))
                designator_ = "&" + QFileInfo(name).completeBaseName().toLatin1() + "&";
        }
        if (designator_.isEmpty()) {
            *why = "the demo has no large report";
            return false;
        }
        const QString portFile = dir_.path() + "/port";
        process_.start(program, {"--data", data, "--port", "0", "--port-file", portFile});
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            QFile file(portFile);
            if (file.open(QIODevice::ReadOnly)) {
                port_ = quint16(file.readAll().trimmed().toUInt());
                if (port_ != 0) return true;
            }
            if (process_.waitForFinished(20)) break;
        }
        *why = "hostd did not listen";
        return false;
    }
    ~Hostd() {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(5000)) process_.kill();
            process_.waitForFinished(5000);
        }
    }
    quint16 Port() const { return port_; }
    const QByteArray& Designator() const { return designator_; }
    // CPU time the daemon has used so far (user and system), from /proc.
    double CpuMs() const {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(process_.processId()));
        if (!stat.open(QIODevice::ReadOnly)) return 0;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 13) return 0;
        return double(fields[11].toLongLong() + fields[12].toLongLong()) * 1000.0 / double(sysconf(_SC_CLK_TCK));
    }

private:
    QTemporaryDir dir_;
    QProcess process_;
    quint16 port_ = 0;
    QByteArray designator_;
};

// The program's road: handshake, then the report in windows of 1000 lines. With
// `capture` the frames of the transfer are kept (re-encoded, which gives the same bytes).
double FromHostd(quint16 port, const QByteArray& designator, size_t& kept, QByteArray* capture,
                 std::vector<QByteArray>* groups = nullptr) {
    std::vector<QByteArray> records;
    records.reserve(kLines + 2);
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
            if (capture && option == 2) {
                hostwire::Reply reply;
                const hostwire::Header header = {mh.Task_App, mh.Task_Area, mh.Task_Module, mh.Task_Sub, mh.Task_Task,
                                                 mh.cmd, mh.OptionIn, mh.status, mh.Encrypt, mh.Flags, mh.ParamA,
                                                 mh.ParamB, mh.ParamC, mh.ParamX, mh.ParamD, mh.ParamY, mh.ParamE,
                                                 mh.ParamF, mh.ParamZ, mh.RecordWidth, mh.RecordCount, mh.ParamG,
                                                 mh.ParamH};
                reply.header = header;
                reply.info = info;
                hostwire::Encode(hostwire::ToFrame(reply), *capture);
            }
            if (option == 1 && status == 1) send("05", "02", "01", "001000");
            if (option == 2 && status == 2) {
                const int count = mh.RecordCount.toInt();
                const int width = mh.RecordWidth.toInt();
                for (int i = 0; i < count; ++i) records.push_back(info.mid(qsizetype(i) * width, width));
            }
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
    kept = records.size();
    return double(timer.nsecsElapsed()) / 1e6;
}

}  // namespace

void Report(const char* what, qsizetype bytes, double through, double plain) {
    std::printf("%s: 1,000,000 lines (%lld bytes) over loopback, best of %d\n", what, (long long)bytes, kRuns);
    std::printf("  SocketMgr to a handler keeping records: %8.1f ms\n", through);
    std::printf("  plain socket copy of the same bytes:    %8.1f ms\n", plain);
    std::printf("  ratio: %.2f (goal: within 1.50)\n", through / plain);
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const qsizetype helloSize = Frame(hostwire::ToFrame(hostwire::Hello{"1", "NEBU"})).size();
    {
        const QByteArray stream = ReportStream();
        Host host(stream);
        double best = 1e300, bestPlain = 1e300;
        for (int run = 0; run < kRuns; ++run) {
            size_t kept = 0;
            qsizetype got = 0;
            best = std::min(best, ThroughSocketMgr(host.Port(), kept));
            bestPlain = std::min(bestPlain, PlainCopy(host.Port(), stream.size() + helloSize, got));
            if (kept != size_t(kLines) || got != stream.size() + helloSize) {
                std::fprintf(stderr, "run %d: %zu records kept, %lld bytes copied\n", run, kept, (long long)got);
                return 1;
            }
        }
        Report("in-process host", stream.size(), best, bestPlain);
    }

    Hostd hostd;
    QString why;
    if (!hostd.Start(&why)) {
        std::printf("hostd: skipped (%s)\n", qPrintable(why));
        return 0;
    }
    QByteArray captured;
    size_t kept = 0;
    std::vector<QByteArray> groups;
    FromHostd(hostd.Port(), hostd.Designator(), kept, &captured, &groups);
    if (kept != size_t(kLines) + 2) {
        std::fprintf(stderr, "hostd: %zu records kept\n", kept);
        return 1;
    }
    Host plainHost(captured);
    double best = 1e300, bestPlain = 1e300;
    const double cpuBefore = hostd.CpuMs();
    double clientCpuMs = 0;
    for (int run = 0; run < kRuns; ++run) {
        qsizetype got = 0;
        const std::clock_t start = std::clock();
        best = std::min(best, FromHostd(hostd.Port(), hostd.Designator(), kept, nullptr));
        clientCpuMs += double(std::clock() - start) * 1000.0 / CLOCKS_PER_SEC;
        bestPlain = std::min(bestPlain, PlainCopy(plainHost.Port(), captured.size() + helloSize, got));
        if (kept != size_t(kLines) + 2 || got != captured.size() + helloSize) {
            std::fprintf(stderr, "hostd run %d: %zu records kept, %lld bytes copied\n", run, kept, (long long)got);
            return 1;
        }
    }
    Report("hostd", captured.size(), best, bestPlain);
    // Nearly all of the difference is the daemon making the lines; the client's share is small.
    std::printf("  CPU time per run: hostd %.1f ms, this client %.1f ms\n", (hostd.CpuMs() - cpuBefore) / kRuns,
                clientCpuMs / kRuns);

    WindowHost windowHost(groups);
    double bestWindows = 1e300;
    for (int run = 0; run < kRuns; ++run) {
        bestWindows = std::min(bestWindows, FromHostd(windowHost.Port(), hostd.Designator(), kept, nullptr));
        if (kept != size_t(kLines) + 2) {
            std::fprintf(stderr, "window host run %d: %zu records kept\n", run, kept);
            return 1;
        }
    }
    std::printf("  the same exchange with a host that makes nothing: %8.1f ms (%.2f of the plain copy)\n",
                bestWindows, bestWindows / bestPlain);
    return 0;
}
