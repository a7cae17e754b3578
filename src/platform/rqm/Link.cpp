#include "platform/rqm/Link.h"

#include "platform/rqm/WireNames.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Events.h"

#include <QElapsedTimer>
#include <QLocalSocket>
#include <QTimer>
#include <algorithm>
#include <climits>

namespace rqm {

namespace {

const QString kSource = QStringLiteral("ZRVRQM");

// Longest single wait on the socket; between waits a test clock is moved on.
constexpr int kSliceMs = 50;

std::weak_ptr<Link>& Shared()
{
    static std::weak_ptr<Link> link;
    return link;
}

// The suite's wait for an answer when no session has given its own.
constexpr int64_t kNoSessionWaitMs = 185000;

[[noreturn]] void Fail(int32_t number, const QString& why) { throw rt::RuntimeError(number, kSource, why); }

[[noreturn]] void Fail(int32_t number, const char* why) { Fail(number, QString::fromLatin1(why)); }

// The wait that tests set for every call; 0 when none is set.
int64_t WaitFromEnvironment()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("ZRVRQM_TIMEOUT_MS", &ok);
    return ok && ms > 0 ? ms : 0;
}

bool SideOf(const QByteArray& member, Side& side)
{
    if (member.startsWith(QByteArray(names::kMessageSide) + '.')) {
        side = Side::Message;
        return true;
    }
    if (member.startsWith(QByteArray(names::kRequestSide) + '.')) {
        side = Side::Request;
        return true;
    }
    return false;
}

}  // namespace

Link::Link() = default;

Link::~Link() { Close(); }

std::shared_ptr<Link> Link::Acquire()
{
    if (std::shared_ptr<Link> link = Shared().lock()) {
        if (link->Dead())
            Fail(names::kErrCannotCreate, "The settings server is no longer available");
        return link;
    }
    const QByteArray name = qgetenv("ZRVRQM_SOCKET");
    if (name.isEmpty())
        Fail(names::kErrCannotCreate, "No settings server is named (ZRVRQM_SOCKET)");

    // Closed at once when the last holder lets go; freed from the event loop, since the
    // last holder may be an event handler running inside the link.
    std::shared_ptr<Link> link(new Link, [](Link* l) {
        l->Close();
        rt::DestroyWhenIdle(l);
    });
    link->Open(name);
    try {
        const std::vector<Value> answer = link->Call(0, names::kHello, {wire::Long(wire::kProtocolVersion)});
        if (answer.empty() || wire::AsLong(answer.front()) != wire::kProtocolVersion)
            Fail(names::kErrCannotCreate, "The settings server speaks another protocol version");
    } catch (const rt::RuntimeError& e) {
        if (e.Number() == names::kErrCannotCreate)
            throw;
        throw rt::RuntimeError(names::kErrCannotCreate, kSource,
                               QStringLiteral("The settings server does not answer: ") + e.Description());
    }
    Shared() = link;
    return link;
}

void Link::Open(const QByteArray& socketName)
{
    socket_ = new QLocalSocket(this);
    connect(socket_, &QLocalSocket::readyRead, this, &Link::OnReadyRead);
    connect(socket_, &QLocalSocket::disconnected, this, [this] {
        if (!inCall_)
            Die(QStringLiteral("The settings server closed the link"));
    });
    socket_->connectToServer(QString::fromLocal8Bit(socketName));
    if (!socket_->waitForConnected(static_cast<int>(std::min<int64_t>(AnswerWaitMs(), INT_MAX)))) {
        Die(QStringLiteral("The settings server cannot be reached"));
        Fail(names::kErrCannotCreate, "The settings server cannot be reached");
    }
}

void Link::Close()
{
    dead_ = true;
    events_.clear();
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
    }
}

void Link::Die(const QString& why)
{
    // The first reason stays: what a later step meets follows from it.
    if (!dead_ && deathReason_.isEmpty())
        deathReason_ = why;
    dead_ = true;
    if (socket_ && socket_->state() != QLocalSocket::UnconnectedState)
        socket_->abort();
}

QString Link::DeathReason() const
{
    return deathReason_.isEmpty() ? QStringLiteral("The settings server is no longer available") : deathReason_;
}

void Link::SetAnswerWaitSeconds(int32_t seconds) { sessionWaitMs_ = seconds > 0 ? int64_t{seconds} * 1000 : 0; }

int64_t Link::AnswerWaitMs() const
{
    if (const int64_t ms = WaitFromEnvironment())
        return ms;
    return sessionWaitMs_ > 0 ? sessionWaitMs_ : kNoSessionWaitMs;
}

uint32_t Link::Attach(LinkClient* client, Side side)
{
    const uint32_t id = nextObject_++;
    attached_.push_back({id, client, side});
    return id;
}

void Link::Detach(uint32_t object)
{
    attached_.erase(std::remove_if(attached_.begin(), attached_.end(),
                                   [object](const Attached& a) { return a.id == object; }),
                    attached_.end());
}

std::vector<Value> Link::Call(uint32_t object, const QByteArray& member, std::vector<Value> args)
{
    if (dead_)
        Fail(names::kErrServerGone, DeathReason());
    if (inCall_)
        Fail(names::kErrBusy, "A call to the settings server is already in progress");

    wire::Frame call;
    call.kind = wire::Kind::Call;
    call.sequence = nextSequence_;
    call.object = object;
    call.member = member;
    call.values = std::move(args);
    QByteArray bytes;
    QString why;
    if (!wire::Encode(call, bytes, &why))
        throw rt::RuntimeError(names::kErrTooLarge, kSource, QStringLiteral("Cannot send ") +
                                                                 QString::fromLatin1(member) + QStringLiteral(": ") + why);
    // Never 0, which marks events.
    nextSequence_ = nextSequence_ == UINT32_MAX ? 1 : nextSequence_ + 1;

    inCall_ = true;
    struct Leave {
        Link* link;
        ~Leave()
        {
            link->inCall_ = false;
            if (!link->events_.empty())
                link->ScheduleDrain();
        }
    } leave{this};

    // Read at each call, so a wait set for one call does not outlive it. A server that is
    // merely slow (stopped a while, or on a loaded machine) is waited for.
    const int64_t wait = AnswerWaitMs();
    const int64_t deadline = rt::MonotonicMs() + wait;
    auto waitSlice = [&](bool writing) {
        const int64_t remaining = deadline - rt::MonotonicMs();
        if (remaining <= 0) {
            Die(QStringLiteral("The settings server did not answer for %1 seconds").arg(double(wait) / 1000.0));
            Fail(names::kErrServerGone, DeathReason());
        }
        const int slice = static_cast<int>(std::min<int64_t>(remaining, kSliceMs));
        QElapsedTimer waited;
        waited.start();
        const bool progressed = writing ? socket_->waitForBytesWritten(slice) : socket_->waitForReadyRead(slice);
        // A test clock keeps pace with the time actually waited; a closed socket is
        // noticed by the caller, after what it left behind has been read.
        if (!progressed && socket_->state() == QLocalSocket::ConnectedState)
            rt::CurrentClock().AdvanceOnPump(static_cast<int>(std::max<qint64>(1, waited.elapsed())));
    };
    auto closed = [&] {
        Die(QStringLiteral("The settings server closed the link"));
        Fail(names::kErrServerGone, DeathReason());
    };

    socket_->write(bytes);
    while (socket_->bytesToWrite() > 0) {
        if (socket_->state() != QLocalSocket::ConnectedState)
            closed();
        waitSlice(true);
    }

    wire::Frame answer;
    for (;;) {
        if (TakeFrames(call.sequence, answer))
            break;
        if (dead_)
            Fail(names::kErrServerGone, DeathReason());
        if (socket_->bytesAvailable() > 0) {
            reader_.Append(socket_->readAll());
            continue;
        }
        if (socket_->state() != QLocalSocket::ConnectedState)
            closed();
        waitSlice(false);
    }

    // What came in behind the answer is taken now: no readyRead will announce it again.
    if (socket_->bytesAvailable() > 0)
        reader_.Append(socket_->readAll());
    wire::Frame unused;
    TakeFrames(0, unused);

    if (answer.kind == wire::Kind::Error) {
        const std::optional<int32_t> number =
            answer.values.size() == 2 ? wire::AsLong(answer.values[0]) : std::nullopt;
        const QByteArray* text = answer.values.size() == 2 ? wire::AsBytes(answer.values[1]) : nullptr;
        if (!number || !text || *number == 0)
            Fail(names::kErrBadReply, "The settings server sent an unreadable error");
        throw rt::RuntimeError(*number, kSource, rt::FromCp1252(*text));
    }
    return std::move(answer.values);
}

bool Link::TakeFrames(uint32_t sequence, wire::Frame& answer)
{
    wire::Frame frame;
    for (;;) {
        switch (reader_.Next(frame)) {
        case wire::FrameReader::Status::NeedMore:
            return false;
        case wire::FrameReader::Status::Bad:
            Die(QStringLiteral("The settings server sent what it should not"));
            return false;
        case wire::FrameReader::Status::Frame:
            break;
        }
        switch (frame.kind) {
        case wire::Kind::Event:
            events_.push_back({frame.object, std::move(frame.member), std::move(frame.values)});
            break;
        case wire::Kind::Reply:
        case wire::Kind::Error:
            if (sequence != 0 && frame.sequence == sequence) {
                answer = std::move(frame);
                return true;
            }
            break;  // the late answer of a call that is over
        case wire::Kind::Call:
            Die(QStringLiteral("The settings server sent what it should not"));
            return false;
        }
    }
}

void Link::OnReadyRead()
{
    // During a call the call's own loop reads.
    if (inCall_ || dead_)
        return;
    reader_.Append(socket_->readAll());
    wire::Frame unused;
    TakeFrames(0, unused);
    if (!events_.empty())
        ScheduleDrain();
}

void Link::ScheduleDrain()
{
    if (drainScheduled_)
        return;
    drainScheduled_ = true;
    QTimer::singleShot(0, this, &Link::Drain);
}

void Link::Drain()
{
    drainScheduled_ = false;
    // A handler may release the last object; the link outlives this loop. Once the last
    // holder has gone, nothing is left to deliver to.
    std::shared_ptr<Link> self = weak_from_this().lock();
    if (!self)
        return;
    while (!events_.empty() && !inCall_) {
        PendingEvent event = std::move(events_.front());
        events_.pop_front();
        Side side;
        if (!SideOf(event.member, side))
            continue;
        std::vector<uint32_t> targets;
        for (const Attached& a : attached_)
            if (a.side == side && (event.object == 0 || event.object == a.id))
                targets.push_back(a.id);
        for (uint32_t id : targets) {
            auto it = std::find_if(attached_.begin(), attached_.end(), [id](const Attached& a) { return a.id == id; });
            if (it != attached_.end())
                it->client->DeliverEvent(event.member, event.values);
        }
    }
}

}  // namespace rqm
