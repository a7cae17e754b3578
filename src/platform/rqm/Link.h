#pragma once
// The process's one connection to the settings server, shared by every message and
// request object and closed when the last of them lets go.
//
// A call writes its frame and then waits on this socket alone, so nothing else runs
// meanwhile: events that arrive during the call are kept and delivered, in the order
// they came, from the event loop once the call has returned. A reply whose sequence
// number is not the awaited one is dropped. A slow answer is waited for: only when the
// server closes the link, refuses it, or leaves a call unanswered for the whole answer wait
// is the link dead for good, and every call fails at once with 462 and the reason.

#include "platform/rqm/Wire.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

class QLocalSocket;

namespace rqm {

enum class Side { Message, Request };

// An object on the link that receives the events of its side.
class LinkClient {
public:
    virtual ~LinkClient() = default;
    virtual void DeliverEvent(const QByteArray& member, const std::vector<Value>& values) = 0;
};

class Link : public QObject, public std::enable_shared_from_this<Link> {
    Q_OBJECT
public:
    // The shared link, opened on first use from the environment value ZRVRQM_SOCKET.
    // Raises 429 when there is no such value, nothing answers, or the shared link is
    // already dead.
    static std::shared_ptr<Link> Acquire();

    ~Link() override;

    uint32_t Attach(LinkClient* client, Side side);
    void Detach(uint32_t object);

    // One synchronous call; the reply's values. Raises 462 (server gone), the busy
    // number (a call already in progress), 5 (a call too large for a frame or holding
    // an object with no wire form) or the number an error frame carries.
    std::vector<Value> Call(uint32_t object, const QByteArray& member, std::vector<Value> args);

    bool Dead() const { return dead_; }

    // How long a call waits for the server's answer: the session's connection wait time
    // once the session has given it (seconds; 0 or less: not given), else the suite's wait
    // when no session is known. ZRVRQM_TIMEOUT_MS, when set, replaces both (tests).
    void SetAnswerWaitSeconds(int32_t seconds);
    int64_t AnswerWaitMs() const;

private:
    Link();
    void Open(const QByteArray& socketName);
    void Close();
    void Die(const QString& why);
    QString DeathReason() const;
    void OnReadyRead();
    void ScheduleDrain();
    void Drain();
    // Moves whole frames from the reader: events queued, other replies dropped.
    // Returns the reply or error for `sequence` when one came; marks the link dead on
    // a bad stream.
    bool TakeFrames(uint32_t sequence, wire::Frame& answer);

    struct Attached {
        uint32_t id;
        LinkClient* client;
        Side side;
    };
    struct PendingEvent {
        uint32_t object;
        QByteArray member;
        std::vector<Value> values;
    };

    QLocalSocket* socket_ = nullptr;
    wire::FrameReader reader_;
    std::vector<Attached> attached_;
    std::deque<PendingEvent> events_;
    uint32_t nextObject_ = 1;
    uint32_t nextSequence_ = 1;
    bool dead_ = false;
    QString deathReason_;
    int64_t sessionWaitMs_ = 0;
    bool inCall_ = false;
    bool drainScheduled_ = false;
};

}  // namespace rqm
