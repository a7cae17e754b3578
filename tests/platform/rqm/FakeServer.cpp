/*
 * Runs a thread that owns the local socket and serves one client at a time, while the test thread
 * scripts it and reads what it recorded. Each turn of the loop looks for the stop request, accepts
 * a client if there is none, writes the pushed steps, then reads bytes, cuts them into frames and
 * performs what the script returns for them. The state both threads change is guarded by one
 * mutex, and a condition variable wakes the waiters. The script runs on the server's thread, so
 * whatever it captures must outlive the server.
 */
#include "FakeServer.h"

#include "TestSupport.h"

#include "platform/rqm/WireNames.h"
#include "platform/runtime/Events.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <chrono>
#include <memory>

namespace rqmtest {

using rqm::wire::Frame;
using rqm::wire::Kind;

QByteArray Bytes(const Frame& frame)
{
    QByteArray out;
    QString why;
    // A failed encode is reported as a test failure, but the test goes on with whatever `out`
    // holds.
    if (!rqm::wire::Encode(frame, out, &why))
        ADD_FAILURE() << "fake server cannot encode: " << why.toStdString();
    return out;
}

Step Reply(const Frame& call, std::vector<rqm::Value> values)
{
    Frame reply;
    reply.kind = Kind::Reply;
    // The copied sequence is what ties the reply to its call.
    reply.sequence = call.sequence;
    reply.object = call.object;
    reply.member = call.member;
    reply.values = std::move(values);
    return {Bytes(reply)};
}

Step ErrorReply(const Frame& call, int32_t number, const QByteArray& text)
{
    return {Bytes(rqm::wire::ErrorFrame(call.sequence, call.object, call.member, number, text))};
}

Step Event(const QByteArray& member, std::vector<rqm::Value> values, uint32_t object)
{
    Frame event;
    event.kind = Kind::Event;
    event.object = object;
    event.member = member;
    event.values = std::move(values);
    return {Bytes(event)};
}

Step Close() { return {QByteArray(), true}; }

FakeServer::FakeServer(Script script, Hello hello) : script_(std::move(script)), hello_(hello)
{
    path_ = dir_.path() + QStringLiteral("/rqm");
    // Started once the path is set; the other members were built before this body began.
    thread_ = std::thread([this] { Run(); });
    std::unique_lock<std::mutex> lock(mutex_);
    // If listening fails the predicate stays false, so the full 10 seconds pass before the failure
    // is reported.
    changed_.wait_for(lock, std::chrono::seconds(10), [this] { return listening_; });
    EXPECT_TRUE(listening_) << "fake server did not start listening";
}

FakeServer::~FakeServer()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    // The lock is released by now: Run takes the same mutex to read stop_, and joining under it
    // would deadlock.
    thread_.join();
}

void FakeServer::Use() const { qputenv("ZRVRQM_SOCKET", QFile::encodeName(path_)); }

void FakeServer::Push(const Step& step)
{
    std::lock_guard<std::mutex> lock(mutex_);
    pushed_.push_back(step);
}

std::vector<Frame> FakeServer::Calls()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}

std::vector<QByteArray> FakeServer::Members()
{
    std::vector<QByteArray> members;
    // Calls() locks and copies, so no lock is taken here; the mutex is not recursive.
    for (const Frame& f : Calls())
        members.push_back(f.member);
    return members;
}

int FakeServer::Connections()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return connections_;
}

int FakeServer::Closes()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return closes_;
}

bool FakeServer::WaitForCloses(int n, int ms)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // Closes from either end count, since a Close step and a client that hung up both go through
    // dropClient.
    return changed_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return closes_ >= n; });
}

bool FakeServer::WaitForCalls(size_t n, int ms)
{
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return calls_.size() >= n; });
}

void FakeServer::Run()
{
    QLocalServer server;
    const bool ok = server.listen(path_);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        listening_ = ok;
    }
    changed_.notify_all();
    if (!ok)
        return;

    std::unique_ptr<QLocalSocket> client;
    rqm::wire::FrameReader reader;
    auto dropClient = [&] {
        client.reset();
        // A fresh reader, so that half a frame from this client is not joined to the next one's
        // bytes.
        reader = rqm::wire::FrameReader();
        std::lock_guard<std::mutex> lock(mutex_);
        ++closes_;
        changed_.notify_all();
    };
    // False when the steps closed the connection.
    auto perform = [&](const std::vector<Step>& steps) {
        for (const Step& step : steps) {
            // A closing step's own bytes are not written, and the steps after it are dropped.
            if (step.close) {
                client->disconnectFromServer();
                dropClient();
                return false;
            }
            client->write(step.bytes);
            while (client->bytesToWrite() > 0 && client->waitForBytesWritten(1000)) {
            }
        }
        return true;
    };

    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stop_)
                return;
        }
        if (!client) {
            if (server.waitForNewConnection(10) && server.hasPendingConnections()) {
                client.reset(server.nextPendingConnection());
                // The socket comes as a child of the server; without the parent the unique_ptr is
                // its one owner.
                client->setParent(nullptr);
                std::lock_guard<std::mutex> lock(mutex_);
                ++connections_;
            }
            continue;
        }
        std::vector<Step> pushed;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Taken out under the lock but performed without it, because dropClient locks the same
            // mutex.
            pushed.assign(pushed_.begin(), pushed_.end());
            pushed_.clear();
        }
        if (!pushed.empty() && !perform(pushed))
            continue;
        // The short wait lets the loop come back for stop_ and pushed steps while the client is
        // quiet.
        if (client->bytesAvailable() == 0 && !client->waitForReadyRead(10)) {
            if (client->state() != QLocalSocket::ConnectedState)
                dropClient();
            continue;
        }
        reader.Append(client->readAll());
        Frame call;
        bool open = true;
        // One read may bring several frames. After a close the client is null, so the loop must
        // end there.
        while (open) {
            const auto status = reader.Next(call);
            if (status != rqm::wire::FrameReader::Status::Frame) {
                if (status == rqm::wire::FrameReader::Status::Bad)
                    ADD_FAILURE() << "fake server got a bad frame: " << reader.Why().toStdString();
                break;
            }
            {
                std::lock_guard<std::mutex> lock(mutex_);
                calls_.push_back(call);
            }
            changed_.notify_all();
            std::vector<Step> steps;
            if (call.member == rqm::names::kHello && hello_ != Hello::Silent) {
                // The hello is kept from the script; Silent leaves the steps empty and
                // WrongVersion answers 99.
                const int version = hello_ == Hello::Answer ? rqm::wire::kProtocolVersion : 99;
                steps = {Reply(call, {rqm::wire::Long(version), rqm::wire::Bytes("fake")})};
            } else if (call.member != rqm::names::kHello) {
                steps = script_(call);
            }
            open = perform(steps);
        }
    }
}

bool PumpUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one that already holds succeeds without
    // pumping.
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        rt::PumpBriefly(10);
    }
    return true;
}

}  // namespace rqmtest
