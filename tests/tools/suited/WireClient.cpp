/*
 * Sends calls over one local socket and sorts what comes back, without an event loop: bytes are
 * read only while a method waits. SendCall numbers and encodes a frame, ReadSome decodes incoming
 * bytes into queues, and Call pumps ReadSome until the answer with its number turns up. Must,
 * ErrorOf and the opening steps are built on Call and differ in how they judge the answer. An
 * event that arrives during a call is therefore already queued when that call returns.
 */
#include "WireClient.h"

#include <QDeadlineTimer>
#include <gtest/gtest.h>
#include <unistd.h>

namespace suitedtest {

namespace names = rqm::names;
namespace wire = rqm::wire;

// A failed connection is not reported here; it shows in Connected() and in calls that return no
// answer.
WireClient::WireClient(const QString& socketPath, int timeoutMs)
{
    socket_.connectToServer(socketPath);
    socket_.waitForConnected(timeoutMs);
}

void WireClient::SendRaw(const QByteArray& bytes)
{
    socket_.write(bytes);
    // No event loop runs to write the buffer out later, so it is pushed to the socket now.
    socket_.flush();
}

uint32_t WireClient::SendCall(uint32_t object, const QByteArray& member, std::vector<Value> args)
{
    Frame call;
    call.kind = wire::Kind::Call;
    // Numbers start at 1 and rise by one per call, which makes them usable as the key for matching
    // answers.
    call.sequence = ++sequence_;
    call.object = object;
    call.member = member;
    call.values = std::move(args);
    QByteArray bytes;
    QString why;
    EXPECT_TRUE(wire::Encode(call, bytes, &why)) << why.toStdString();
    SendRaw(bytes);
    return call.sequence;
}

bool WireClient::ReadSome(int timeoutMs)
{
    // Bytes already buffered are taken first, because waitForReadyRead waits for new data and
    // could time out with a full frame at hand.
    if (socket_.bytesAvailable() == 0 && !socket_.waitForReadyRead(timeoutMs))
        return false;
    reader_.Append(socket_.readAll());
    Frame frame;
    // One read can bring several frames or only part of one, so a true result means bytes came,
    // not that a frame is complete.
    while (reader_.Next(frame) == wire::FrameReader::Status::Frame) {
        received_.push_back(frame);
        if (frame.kind == wire::Kind::Event)
            events_.push_back(frame);
        else
            answers_.push_back(frame);
    }
    return true;
}

std::optional<Frame> WireClient::Call(uint32_t object, const QByteArray& member, std::vector<Value> args, int timeoutMs)
{
    const uint32_t sequence = SendCall(object, member, std::move(args));
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // The queue is searched before the deadline is checked, so an answer already read still
        // counts when time is up. Answers to other calls stay queued.
        for (auto it = answers_.begin(); it != answers_.end(); ++it) {
            if (it->sequence == sequence) {
                Frame answer = *it;
                answers_.erase(it);
                return answer;
            }
        }
        if (deadline.hasExpired() || !Connected())
            return std::nullopt;
        // At least 1 ms is waited, since the remaining time can reach 0 after the check above.
        ReadSome(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
    }
}

std::vector<Value> WireClient::Must(uint32_t object, const QByteArray& member, std::vector<Value> args, int timeoutMs)
{
    const auto answer = Call(object, member, std::move(args), timeoutMs);
    EXPECT_TRUE(answer) << "no answer to " << member.toStdString();
    if (!answer)
        return {};
    EXPECT_EQ(answer->kind, wire::Kind::Reply)
        << member.toStdString() << " answered error " << ErrorNumber(*answer) << " "
        << (answer->values.size() > 1 ? Text(answer->values[1]).toStdString() : std::string());
    // After an error frame these are the error's number and text, not a result.
    return answer->values;
}

int32_t WireClient::ErrorOf(uint32_t object, const QByteArray& member, std::vector<Value> args, int timeoutMs)
{
    const auto answer = Call(object, member, std::move(args), timeoutMs);
    if (!answer)
        return -1;
    return answer->kind == wire::Kind::Error ? ErrorNumber(*answer) : 0;
}

bool WireClient::Hello()
{
    const auto answer = Call(1, names::kHello, {wire::Long(wire::kProtocolVersion)});
    return answer && answer->kind == wire::Kind::Reply;
}

bool WireClient::Register(const QByteArray& sessionId)
{
    const auto answer = Call(1, names::kSetNormalProgramInstanceID, {Value(sessionId)});
    // A refusal may be a reply holding false, so the kind of the frame alone does not decide.
    return answer && answer->kind == wire::Kind::Reply && !answer->values.empty() &&
           wire::AsBool(answer->values[0]).value_or(false);
}

bool WireClient::Open(const QByteArray& sessionId)
{
    // The steps run in this order and stop at the first failure, so registration is not tried on a
    // link that was not greeted.
    if (!Hello())
        return false;
    const auto pid = Call(1, QByteArray(names::kMessageLet) + names::kMessageClientProcessID,
                          {wire::Long(static_cast<int32_t>(::getpid()))});
    return pid && pid->kind == wire::Kind::Reply && Register(sessionId);
}

bool WireClient::WaitForEvents(size_t count, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // The count covers events still in the queue, earlier ones included: after two unread events,
    // waiting for one more means a count of 3.
    while (events_.size() < count) {
        if (deadline.hasExpired() || !Connected())
            return events_.size() >= count;
        ReadSome(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
    }
    return true;
}

bool WireClient::WaitClosed(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (Connected()) {
        if (deadline.hasExpired())
            return false;
        // False means a timeout or a closed link; the loop condition tells which.
        if (!socket_.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime()))))
            continue;
        // These bytes are discarded and never reach Received() or Events().
        socket_.readAll();
    }
    return true;
}

QByteArray Text(const Value& value)
{
    const QByteArray* bytes = wire::AsBytes(value);
    EXPECT_TRUE(bytes) << "a text was expected";
    return bytes ? *bytes : QByteArray();
}

// Returns 0 for a frame that is no error, so a plain reply and "no error" read the same.
int32_t ErrorNumber(const Frame& frame)
{
    if (frame.kind != wire::Kind::Error || frame.values.empty())
        return 0;
    return wire::AsLong(frame.values[0]).value_or(0);
}

}  // namespace suitedtest
