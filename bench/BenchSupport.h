#pragma once
// What the network benchmarks share: a host in this process that streams a fixed byte
// stream over loopback, the host daemon and settings server stand-ins made for the run,
// and a plain socket copy into memory reused from run to run.

#include "platform/socket/Codec.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>
#include <atomic>
#include <map>
#include <thread>
#include <vector>

namespace bench {

QByteArray Frame(const hostwire::Frame& frame);

// A request frame of the program's system, module and task with "N" for Encrypt.
QByteArray RequestFrame(const QByteArray& cmd, const QByteArray& option, const QByteArray& status,
                        const QByteArray& message, const QByteArray& paramC = {}, const QByteArray& paramD = {});

// One connection at a time: greets, waits for one request, writes the stream in 1 MB
// pieces. With `onConnect` it writes at once and closes when done, for a peer that sends
// nothing.
class StreamHost {
public:
    explicit StreamHost(QByteArray stream, bool onConnect = false);
    ~StreamHost();
    StreamHost(const StreamHost&) = delete;
    StreamHost& operator=(const StreamHost&) = delete;
    quint16 Port() const { return port_.load(); }

private:
    void Run();

    QByteArray stream_;
    bool onConnect_ = false;
    std::thread thread_;
    std::atomic<quint16> port_{0};
    std::atomic<bool> stop_{false};
};

// Memory a copying peer writes into: made and touched once, then reused.
struct Sink {
    explicit Sink(qsizetype size) : bytes(size_t(size), '\0') {}
    std::vector<char> bytes;
    qsizetype used = 0;
};

// Reads `expected` bytes off a plain Qt socket from a StreamHost started with `onConnect`,
// into the sink; milliseconds.
double PlainCopy(quint16 port, qsizetype expected, Sink& sink);

// hostd on a demo district made for the run (host kind NEBU) with one report of
// `bigLines` lines and, added to it, one report of each of `moreLines`.
class Hostd {
public:
    bool Start(qint64 bigLines, const std::vector<qint64>& moreLines, QString* why);
    ~Hostd();
    quint16 Port() const { return port_; }
    // The framed designator of the report of `lines` lines.
    QByteArray Designator(qint64 lines) const;
    // CPU time the daemon has used so far (user and system), from /proc.
    double CpuMs() const;

private:
    QTemporaryDir dir_;
    QProcess process_;
    quint16 port_ = 0;
    std::map<qint64, QByteArray> designators_;
};

// The settings-server stand-in for a run, started from `seed` in a folder of its own and
// ready once it said so; asked to shut down at the end, and killed when it does not.
class Suited {
public:
    explicit Suited(const QByteArray& seed);
    ~Suited();
    Suited(const Suited&) = delete;
    Suited& operator=(const Suited&) = delete;
    bool Ready() const { return ready_; }
    const QString& Socket() const { return socket_; }
    // From the start to the ready line (the seed's import on a first start).
    double StartSeconds() const { return startSeconds_; }

private:
    QTemporaryDir dir_;
    QProcess process_;
    QString socket_;
    double startSeconds_ = 0;
    bool ready_ = false;
};

}  // namespace bench
