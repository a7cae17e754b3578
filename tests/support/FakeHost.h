#pragma once
// A scripted host daemon on loopback, on its own thread with blocking sockets, speaking
// the host wire. It greets each connection it accepts (or not), records every frame the
// client sends, and writes whatever the test pushes: frames, raw bytes, a close.

#include "platform/socket/Codec.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace sockettest {

QByteArray Bytes(const hostwire::Frame& frame);
QByteArray HelloBytes(const QByteArray& hostKind, const QByteArray& version = hostwire::kProtocolVersion);
// A reply of the program's system, module and task with these codes and text.
hostwire::Reply MakeReply(const QByteArray& cmd, const QByteArray& option, const QByteArray& status,
                          const QByteArray& info = {});
QByteArray ReplyBytes(const hostwire::Reply& reply);

class FakeHost {
public:
    struct Options {
        QByteArray hostKind = "NEBU";
        bool greet = true;
        int chunk = 0;  // when above 0, everything is written in pieces of this size, flushed apart
        QByteArray version = hostwire::kProtocolVersion;  // the wire version it greets with
        bool noDelay = false;  // each write goes out at once (TCP_NODELAY), as hostd's do
    };

    FakeHost() : FakeHost(Options{}) {}
    explicit FakeHost(Options options);
    ~FakeHost();
    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;

    quint16 Port() const { return port_; }
    QString PortText() const { return QString::number(port_); }

    // Written to the connected client (waits for one) in push order.
    void Send(const QByteArray& bytes);
    void Close();
    // Every frame of a request (REQ) is answered by what `answer` returns.
    void AnswerWith(std::function<QByteArray(const hostwire::Frame&)> answer);

    std::vector<hostwire::Frame> Received();
    int Accepted();
    int Closed();  // connections that ended, from either side
    bool BadInput();  // the client sent something that does not decode
    bool WaitForFrames(size_t n, int ms = 5000);
    bool WaitForClosed(int n, int ms = 5000);

private:
    void Run();

    Options options_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    quint16 port_ = 0;
    bool listening_ = false;
    bool stop_ = false;
    std::deque<QByteArray> outgoing_;  // an empty entry means close
    std::function<QByteArray(const hostwire::Frame&)> answer_;
    std::vector<hostwire::Frame> received_;
    int accepted_ = 0;
    int closed_ = 0;
    bool bad_ = false;
};

// Runs the client's events until `done` holds or `ms` have passed.
bool PumpUntil(const std::function<bool()>& done, int ms = 5000);

// Lets events run for a while longer so that anything wrongly pending would show.
void Settle();

// A loopback port on which nobody listens.
quint16 ClosedPort();

}  // namespace sockettest
