#pragma once
// A bare client of the settings server for its tests: frames in and out of one local
// socket, with bounded waits. Replies are matched to their call; events and anything
// else are kept in the order they came.

#include "platform/rqm/Wire.h"
#include "platform/rqm/WireNames.h"

#include <QLocalSocket>
#include <deque>
#include <optional>

namespace suitedtest {

using rqm::Value;
using rqm::wire::Frame;

class WireClient {
public:
    explicit WireClient(const QString& socketPath, int timeoutMs = 5000);

    bool Connected() const { return socket_.state() == QLocalSocket::ConnectedState; }

    // One call; its reply or error frame, none when none came in time.
    std::optional<Frame> Call(uint32_t object, const QByteArray& member, std::vector<Value> args = {},
                              int timeoutMs = 5000);
    // A call that must be answered; the reply's values (an error fails the test).
    std::vector<Value> Must(uint32_t object, const QByteArray& member, std::vector<Value> args = {}, int timeoutMs = 5000);
    // The error number of a call answered with an error; 0 for a reply; -1 for none.
    int32_t ErrorOf(uint32_t object, const QByteArray& member, std::vector<Value> args = {}, int timeoutMs = 5000);

    // Hello, process id and registration, as a program opens its session.
    bool Open(const QByteArray& sessionId);
    bool Hello();
    bool Register(const QByteArray& sessionId);

    void SendRaw(const QByteArray& bytes);
    uint32_t SendCall(uint32_t object, const QByteArray& member, std::vector<Value> args);

    // Waits until `count` events have come (bounded); false when they did not.
    bool WaitForEvents(size_t count, int timeoutMs = 5000);
    // Waits until the server has closed the link.
    bool WaitClosed(int timeoutMs = 5000);
    // Everything received, in order: replies, errors and events.
    const std::vector<Frame>& Received() const { return received_; }
    std::deque<Frame>& Events() { return events_; }

private:
    bool ReadSome(int timeoutMs);

    QLocalSocket socket_;
    rqm::wire::FrameReader reader_;
    uint32_t sequence_ = 0;
    std::vector<Frame> received_;
    std::deque<Frame> events_;
    std::deque<Frame> answers_;
};

// Texts of the reply values, the helpers the tests share.
QByteArray Text(const Value& value);
int32_t ErrorNumber(const Frame& frame);

}  // namespace suitedtest
