/*
 * Runs a scripted peer for the host wire. A worker thread owns the listening socket, the one
 * client served at a time and the decoder, and shares its queue, records and stop flag with the
 * test under one mutex. Pushed bytes are drained from the queue to the client; incoming frames are
 * decoded, recorded and, if they are requests, passed to the test's callback for a reply. The
 * waits poll those records while pumping events on the calling thread, so a client living there
 * keeps moving.
 */
#include "FakeHost.h"

#include "platform/runtime/Events.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <utility>

namespace sockettest {

QByteArray Bytes(const hostwire::Frame& frame) {
    QByteArray out;
    // The failure is non-fatal: the test is marked failed, but the caller still gets `out` as
    // Encode left it.
    if (!hostwire::Encode(frame, out)) ADD_FAILURE() << "fake host cannot encode a frame";
    return out;
}

QByteArray HelloBytes(const QByteArray& hostKind, const QByteArray& version) {
    return Bytes(hostwire::ToFrame(hostwire::Hello{version, hostKind}));
}

hostwire::Reply MakeReply(const QByteArray& cmd, const QByteArray& option, const QByteArray& status,
                          const QByteArray& info) {
    hostwire::Reply reply;
    reply.header[0] = "VOSK";
    reply.header[2] = "TOLQA";
    reply.header[4] = "GENERAL";
    reply.header[5] = cmd;
    reply.header[6] = option;
    reply.header[7] = status;
    reply.info = info;
    return reply;
}

QByteArray ReplyBytes(const hostwire::Reply& reply) { return Bytes(hostwire::ToFrame(reply)); }

FakeHost::FakeHost(Options options) : options_(std::move(options)) {
    // Started in the body, not the initializer list: thread_ is declared ahead of the mutex and
    // the queue, which Run uses at once.
    thread_ = std::thread([this] { Run(); });
    std::unique_lock lock(mutex_);
    // Holds the constructor until Run has published port_, so Port() can read it without the lock.
    // A failed listen sets stop_, which ends this wait too and leaves port 0.
    changed_.wait(lock, [this] { return listening_ || stop_; });
}

FakeHost::~FakeHost() {
    {
        // The lock must be dropped before the join, because Run takes the same mutex to see stop_.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    thread_.join();
}

void FakeHost::Send(const QByteArray& bytes) {
    // An empty entry is the queue's close marker, so an empty push must not get in.
    if (bytes.isEmpty()) return;
    std::lock_guard lock(mutex_);
    outgoing_.push_back(bytes);
}

void FakeHost::Close() {
    std::lock_guard lock(mutex_);
    outgoing_.push_back(QByteArray());
}

void FakeHost::AnswerWith(std::function<QByteArray(const hostwire::Frame&)> answer) {
    std::lock_guard lock(mutex_);
    answer_ = std::move(answer);
}

std::vector<hostwire::Frame> FakeHost::Received() {
    std::lock_guard lock(mutex_);
    return received_;
}

int FakeHost::Accepted() {
    std::lock_guard lock(mutex_);
    return accepted_;
}

int FakeHost::Closed() {
    std::lock_guard lock(mutex_);
    return closed_;
}

bool FakeHost::BadInput() {
    std::lock_guard lock(mutex_);
    return bad_;
}

bool FakeHost::WaitForFrames(size_t n, int ms) {
    return PumpUntil([&] { return Received().size() >= n; }, ms);
}

bool FakeHost::WaitForClosed(int n, int ms) {
    return PumpUntil([&] { return Closed() >= n; }, ms);
}

void FakeHost::Run() {
    QTcpServer server;
    const bool ok = server.listen(QHostAddress::LocalHost, 0);
    {
        std::lock_guard lock(mutex_);
        port_ = ok ? server.serverPort() : 0;
        listening_ = ok;
        stop_ = stop_ || !ok;
    }
    changed_.notify_all();
    if (!ok) return;

    std::unique_ptr<QTcpSocket> client;
    hostwire::Decoder decoder;
    auto write = [&](const QByteArray& bytes) {
        if (options_.chunk <= 0) {
            client->write(bytes);
            client->waitForBytesWritten(1000);
            return;
        }
        // With chunk 4, ten bytes go out as 4, 4 and 2; mid() clips the last piece.
        for (qsizetype at = 0; at < bytes.size(); at += options_.chunk) {
            client->write(bytes.mid(at, options_.chunk));
            client->waitForBytesWritten(1000);
        }
    };
    auto ended = [&] {
        client.reset();
        std::lock_guard lock(mutex_);
        ++closed_;
    };

    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stop_) break;
        }
        if (!client) {
            // Connections accepted together wait in the server's own list.
            if (server.hasPendingConnections() || server.waitForNewConnection(10)) {
                client.reset(server.nextPendingConnection());
                // The server is the socket's parent at first; detaching it leaves the unique_ptr
                // as sole owner.
                client->setParent(nullptr);
                if (options_.noDelay) client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
                // A fresh decoder, so a half frame left by the last client cannot run into this
                // one's bytes.
                decoder = hostwire::Decoder();
                {
                    std::lock_guard lock(mutex_);
                    ++accepted_;
                }
                if (options_.greet) write(HelloBytes(options_.hostKind, options_.version));
            }
            continue;
        }

        std::deque<QByteArray> out;
        {
            std::lock_guard lock(mutex_);
            // Swapped out so that the slow writes below happen without the lock. This is reached
            // only with a client, so earlier pushes wait for one.
            out.swap(outgoing_);
        }
        bool closing = false;
        for (const QByteArray& bytes : out) {
            if (bytes.isEmpty()) {
                closing = true;
                break;
            }
            write(bytes);
        }
        if (closing) {
            client->disconnectFromHost();
            if (client->state() != QAbstractSocket::UnconnectedState) client->waitForDisconnected(1000);
            ended();
            continue;
        }

        client->waitForReadyRead(10);
        const QByteArray in = client->readAll();
        if (!in.isEmpty()) {
            decoder.Feed(in);
            hostwire::Frame frame;
            hostwire::Decoder::Status status;
            // One read may hold several frames or part of one, so the loop takes frames until the
            // decoder reports something else.
            while ((status = decoder.Next(frame)) == hostwire::Decoder::Status::Frame) {
                std::function<QByteArray(const hostwire::Frame&)> answer;
                {
                    std::lock_guard lock(mutex_);
                    received_.push_back(frame);
                    // Copied under the lock but called outside it, so the callback may itself call
                    // Send or Received without deadlock.
                    answer = answer_;
                }
                if (answer && frame.kind == hostwire::kRequest) {
                    const QByteArray reply = answer(frame);
                    if (!reply.isEmpty()) write(reply);
                }
            }
            if (status == hostwire::Decoder::Status::Bad) {
                std::lock_guard lock(mutex_);
                bad_ = true;
            }
        }
        // Tested after the read, so the bytes just read are recorded before the connection counts
        // as closed.
        if (client->state() == QAbstractSocket::UnconnectedState) ended();
    }
    if (client) client->abort();
}

bool PumpUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        rt::PumpOuterLoop(10);
    }
    return true;
}

void Settle() {
    for (int i = 0; i < 20; ++i) rt::PumpBriefly(5);
}

quint16 ClosedPort() {
    QTcpServer server;
    // The system picks a free port, and closing the listener leaves nobody on it. 0 means the
    // listen failed.
    if (!server.listen(QHostAddress::LocalHost, 0)) return 0;
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

}  // namespace sockettest
