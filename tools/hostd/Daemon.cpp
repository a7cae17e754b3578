#include "hostd/Daemon.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTcpSocket>
#include <QTimer>
#include <QtGlobal>
#include <algorithm>
#include <memory>

namespace hostd {

namespace {
// Room for a reply's length fields, kind and header beside its text (a guess; more only
// costs a reallocation).
constexpr qsizetype kFrameOverhead = 512;
// Input is taken in pieces of at most this much, so the socket never gathers more.
constexpr qint64 kReadPiece = 256 * 1024;
// Replies one link may make before the other links get their turn: about a block of the
// widest records.
constexpr qint64 kTurnBytes = 4 * 1024 * 1024;
}  // namespace

Packet FromRequest(const hostwire::Request& r) {
    Packet p;
    for (int i = 0; i < FieldCount; ++i)
        p.fields[size_t(i)] = r.values[size_t(i)];
    p.message = r.values[hostwire::kMessageField];
    p.param6_1 = r.values[hostwire::kParam6_1Field];
    p.param6_2 = r.values[hostwire::kParam6_2Field];
    p.setOrder = r.setOrder;
    return p;
}

Daemon::Daemon(QObject* parent) : QObject(parent) {
    clock_.start();
    connect(&server_, &QTcpServer::newConnection, this, &Daemon::Accept);
}

Daemon::~Daemon() {
    // The sockets belong to the server; cut them loose first so that closing them on the
    // way out does not reach connections that are already gone.
    for (auto& c : connections_)
        if (c->socket) {
            c->socket->disconnect(this);
            delete c->socket.data();
        }
    connections_.clear();
}

bool Daemon::Start(const DaemonOptions& options, QString* error) {
    options_ = options;
    data_ = std::make_unique<DataFolder>(options.dataDir);
    if (!data_->Load(error))
        return false;
    faults_ = std::make_unique<Faults>(options.faultsPath);
    holdWatch_.setInterval(50);
    connect(&holdWatch_, &QTimer::timeout, this, [this] { ReleaseHeld(); });
    const QString logPath =
        options.logPath.isEmpty() ? QDir(options.dataDir).filePath("requests.log") : options.logPath;
    if (!log_.Open(logPath, error))
        return false;
    if (!server_.listen(QHostAddress::LocalHost, options.port)) {
        if (error)
            *error = "cannot listen: " + server_.errorString();
        return false;
    }
    if (!options.portFile.isEmpty() &&
        !DataFolder::WriteFile(options.portFile, QByteArray::number(server_.serverPort()) + "\n", error))
        return false;
    return true;
}

QByteArray Daemon::Encode(const Packet& p) const {
    QByteArray bytes;
    Encode(p, bytes);
    return bytes;
}

QByteArray Daemon::Encode(const QList<Packet>& replies) const {
    QByteArray bytes;
    qsizetype size = 0;
    for (const Packet& reply : replies)
        size += reply.message.size() + kFrameOverhead;
    bytes.reserve(size);
    for (const Packet& reply : replies)
        Encode(reply, bytes);
    return bytes;
}

void Daemon::Encode(const Packet& p, QByteArray& out) const {
    hostwire::Reply reply;
    for (int i = 0; i < FieldCount; ++i)
        reply.header[size_t(i)] = p.fields[size_t(i)];
    reply.info = p.message;
    hostwire::Encode(hostwire::ToFrame(reply), out);
}

void Daemon::Accept() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        auto c = std::make_unique<Connection>();
        Connection* conn = c.get();
        conn->id = nextId_++;
        conn->socket = socket;
        conn->since = conn->lastInput = clock_.elapsed();
        // Replies end in small frames (02/05, 03) that the client waits for: no Nagle delay.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // The socket gathers no more than one piece; the rest waits in the system.
        socket->setReadBufferSize(kReadPiece);
        conn->conversation = std::make_unique<Conversation>(*data_, conn->id);
        conn->timer.setSingleShot(true);
        connect(&conn->timer, &QTimer::timeout, this, [this, conn] { Drain(conn); });
        conn->ahead.setSingleShot(true);
        connect(&conn->ahead, &QTimer::timeout, this, [conn] { conn->conversation->Prepare(); });
        conn->pump.setSingleShot(true);
        connect(&conn->pump, &QTimer::timeout, this, [this, conn] { Pump(conn); });
        conn->watch.setSingleShot(true);
        connect(&conn->watch, &QTimer::timeout, this, [this, conn] { Expire(conn); });
        connect(socket, &QTcpSocket::readyRead, this, [this, conn] { Read(conn); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, conn] { Written(conn); });
        // Queued: a write that fails may report the disconnect at once, and the
        // connection must outlive the code that is writing to it.
        connect(socket, &QTcpSocket::disconnected, this, [this, conn] { Closed(conn); }, Qt::QueuedConnection);
        connections_.push_back(std::move(c));
        log_.Event(conn->id, "connect");
        Watch(conn);

        const FaultActs acts = faults_->Match(Packet(), true);
        hostwire::Hello hello;
        hello.hostKind = KindText(data_->kind);
        QByteArray bytes;
        hostwire::Encode(hostwire::ToFrame(hello), bytes);
        log_.Event(conn->id, "hello", hello.hostKind);
        if (acts.close) {
            Queue(conn, {}, acts.delayMs, true);
            continue;
        }
        if (acts.garbage) {
            log_.Event(conn->id, "garbage");
            Queue(conn, QByteArray("\x00\x00\x00\x01G", 5), acts.delayMs);
            continue;
        }
        Queue(conn, bytes, acts.delayMs);
        if (acts.noReply)
            continue;
        const Packet ready = conn->conversation->Ready(acts);
        log_.Reply(0, conn->id, ready);
        Queue(conn, Encode(ready), acts.delayMs);
    }
}

qint64 Daemon::Unsent(const Connection* c) const {
    return c->queued + (c->socket ? c->socket->bytesToWrite() : 0);
}

bool Daemon::Held(const Connection* c) const {
    return c->closing || !c->socket || c->conversation->Sending() || Unsent(c) >= options_.linkBytes;
}

bool Daemon::Gone(const Connection* c) const {
    // The disconnect is handled a turn later; what the peer sent before it is still served.
    return !c->socket || c->socket->state() != QAbstractSocket::ConnectedState;
}

void Daemon::Read(Connection* c) {
    c->made = 0;
    while (Serve(c)) {
        if (c->wasHeld) {
            // Bytes not read while the link was held are no stall of the peer's.
            c->wasHeld = false;
            c->lastInput = clock_.elapsed();
        }
        // Whatever is gathered is an unfinished frame: it may not outgrow the link, and one
        // that announces more than the link may hold goes as soon as its length is in.
        const qint64 room = options_.linkBytes - c->decoder.Buffered();
        if (room <= 0 || c->decoder.Announced() > options_.linkBytes) {
            Cut(c, "frame over the link's bound");
            return;
        }
        const qint64 n = qMin(room, qMin(kReadPiece, c->socket->bytesAvailable()));
        if (n <= 0)
            break;
        c->decoder.Feed(c->socket->read(n));
        c->lastInput = clock_.elapsed();
    }
    Watch(c);
}

bool Daemon::Serve(Connection* c) {
    hostwire::Frame frame;
    while (!Held(c)) {
        const auto status = c->decoder.Next(frame);
        if (status == hostwire::Decoder::Status::NeedMore)
            return true;
        if (status == hostwire::Decoder::Status::Bad) {
            log_.Event(c->id, "bad-frame", c->decoder.Why().toLatin1());
            Queue(c, {}, 0, true);
            return false;
        }
        c->framed = true;
        hostwire::Request request;
        hostwire::Framing framing;
        if (hostwire::FromFrame(frame, request)) {
            OnRequest(c, request);
        } else if (hostwire::FromFrame(frame, framing)) {
            // The framing secrets are not needed here and are not logged.
            log_.Event(c->id, "framing");
        } else {
            log_.Event(c->id, "bad-frame", frame.kind.left(16));
            Queue(c, {}, 0, true);
            return false;
        }
        if (c->made >= kTurnBytes && !Held(c)) {
            c->pump.start(0);  // a burst of requests goes on after the others' turn
            break;
        }
    }
    c->wasHeld = true;
    return false;
}

void Daemon::OnRequest(Connection* c, const hostwire::Request& request) {
    const Packet packet = FromRequest(request);
    const qint64 seq = ++seq_;
    // Files replaced since the last request are taken before this one reads the lists: a
    // few stat calls. Transfers keep the content they started with.
    QStringList reloaded, failed;
    data_->Refresh(&reloaded, &failed);
    for (const QString& name : reloaded)
        log_.Event(c->id, "reload", name.toLatin1());
    for (const QString& why : failed)
        log_.Event(c->id, "reload-failed", why.toLocal8Bit());
    const FaultActs acts = faults_->Match(packet, false);
    const bool open = c->conversation->Open();
    Outcome out = c->conversation->Handle(packet, acts);
    const bool garbage = out.served && open && acts.garbage;
    if (garbage && out.window)
        c->conversation->DropWindow();
    {
        // The request and its first replies go to the log in one write, before they leave;
        // a window's blocks follow as they are made.
        RequestLog::Batch batch(log_);
        log_.Request(seq, c->id, packet, out.served);
        if (garbage) {
            log_.Event(c->id, "garbage");
        } else {
            for (const Packet& reply : out.replies)
                log_.Reply(seq, c->id, reply);
            if (out.close)
                log_.Event(c->id, "closing");
        }
    }
    if (garbage) {
        Queue(c, QByteArray("\x00\x00\x00\x01G", 5), acts.delayMs);
        return;
    }
    // The replies to one request leave in one write; a window's blocks one at a time.
    const QByteArray bytes = Encode(out.replies);
    if (!bytes.isEmpty())
        Queue(c, bytes, acts.delayMs, false, acts.hold);
    if (out.close)
        Queue(c, {}, acts.delayMs, true, acts.hold);
    if (c->conversation->Sending()) {
        c->windowSeq = seq;
        c->windowDelayMs = acts.delayMs;
        if (Unsent(c) < options_.linkBytes)
            Step(c);
    }
}

void Daemon::Step(Connection* c) {
    QList<Packet> replies;
    c->conversation->NextReplies(replies);
    {
        RequestLog::Batch batch(log_);
        for (const Packet& reply : replies)
            log_.Reply(c->windowSeq, c->id, reply);
    }
    const QByteArray bytes = Encode(replies);
    if (!bytes.isEmpty())
        Queue(c, bytes, c->windowDelayMs);
    if (c->closing)
        return;
    if (!c->conversation->Sending() && c->conversation->CanPrepare())
        c->ahead.start(0);  // while the client reads this window
    // Other links get their turn before the next block, or before the requests that
    // waited for the window.
    c->pump.start(0);
}

void Daemon::Pump(Connection* c) {
    if (c->closing || !c->socket || Unsent(c) >= options_.linkBytes)
        return;  // Written() goes on once the output drains
    if (!c->conversation->Sending())
        Read(c);
    else if (!Gone(c))
        Step(c);  // no blocks for a peer that left
}

void Daemon::Written(Connection* c) {
    if (!c->socket || c->closing)
        return;
    if (Unsent(c) < options_.linkBytes && !c->pump.isActive() &&
        (c->conversation->Sending() || c->decoder.Buffered() > 0 || c->socket->bytesAvailable() > 0))
        c->pump.start(0);
    Watch(c);
}

qint64 Daemon::Deadline(Connection* c, QByteArray* why) {
    const qint64 now = clock_.elapsed();
    const bool over = Unsent(c) >= options_.linkBytes;
    if (!over)
        c->overSince = -1;
    else if (c->overSince < 0)
        c->overSince = now;
    const qint64 idle = options_.idleMs;
    qint64 due = -1;
    auto consider = [&](qint64 at, const char* reason) {
        if (due < 0 || at < due) {
            due = at;
            *why = reason;
        }
    };
    if (c->closing) {
        if (c->closingSince >= 0)
            consider(c->closingSince + idle, "output not taken before closing");
        return due;
    }
    if (!c->framed)
        consider(c->since + idle, "no frame");
    else if (!c->wasHeld && !Held(c) && c->decoder.Buffered() > 0)
        consider(c->lastInput + idle, "unfinished frame");
    if (over)
        consider(c->overSince + idle, "output over the link's bound");
    return due;
}

void Daemon::Watch(Connection* c) {
    if (!c->socket)
        return;
    QByteArray why;
    const qint64 due = Deadline(c, &why);
    if (due < 0) {
        c->watch.stop();
        return;
    }
    // The link is cut from the timer only, never from inside the socket's own signals.
    c->watch.start(int(qBound(qint64(0), due - clock_.elapsed(), qint64(24) * 3600 * 1000)));
}

void Daemon::Expire(Connection* c) {
    if (!c->socket)
        return;
    QByteArray why;
    const qint64 due = Deadline(c, &why);
    if (due >= 0 && due <= clock_.elapsed())
        Cut(c, why);
    else
        Watch(c);
}

void Daemon::Cut(Connection* c, const QByteArray& why) {
    if (!c->socket)
        return;
    log_.Event(c->id, "cut", why);
    c->closing = true;
    c->queue.clear();
    c->queued = 0;
    c->timer.stop();
    c->ahead.stop();
    c->pump.stop();
    c->watch.stop();
    c->conversation->DropWindow();
    // What was not taken is dropped; the disconnect that follows removes the link.
    c->socket->abort();
}

void Daemon::Queue(Connection* c, const QByteArray& bytes, int delayMs, bool close, bool hold) {
    if (c->closing)
        return;  // nothing follows a close
    Pending p;
    p.bytes = bytes;
    p.close = close;
    p.ownDue = hold ? kHeld : clock_.elapsed() + qMax(0, delayMs);
    p.due = p.ownDue;
    if (hold) {
        p.heldIn = faults_->Generation();
        holdWatch_.start();
    }
    if (!c->queue.empty())
        p.due = qMax(p.due, c->queue.back().due);  // replies never overtake each other
    c->queue.push_back(std::move(p));
    c->queued += bytes.size();
    c->made += bytes.size();
    if (close) {
        c->closing = true;
        c->closingSince = -1;
        c->pump.stop();
    }
    Drain(c);
}

void Daemon::Drain(Connection* c) {
    while (!c->queue.empty()) {
        Pending& p = c->queue.front();
        const qint64 now = clock_.elapsed();
        if (p.due > now) {
            // A held reply waits for the faults file to be written again, not for a time.
            if (p.due != kHeld)
                c->timer.start(int(qMin<qint64>(p.due - now, std::numeric_limits<int>::max())));
            break;
        }
        if (!c->socket)
            return;
        if (p.close) {
            c->queue.clear();
            c->queued = 0;
            c->closingSince = now;
            // Closing later: the disconnect must not pull the connection away from
            // under the reader that queued it.
            QTimer::singleShot(0, c->socket.data(), [s = c->socket] {
                if (s)
                    s->disconnectFromHost();
            });
            break;
        }
        c->socket->write(p.bytes);
        c->queued -= p.bytes.size();
        c->queue.pop_front();
    }
    // Handed to the system now rather than at the next turn of the event loop, so that
    // making the next block does not hold this one back.
    if (c->socket)
        c->socket->flush();
    Watch(c);
}

void Daemon::ReleaseHeld() {
    faults_->Refresh();
    bool held = false;
    const qint64 now = clock_.elapsed();
    for (const std::unique_ptr<Connection>& c : connections_) {
        qint64 due = 0;
        bool released = false;
        for (Pending& p : c->queue) {
            if (p.heldIn >= 0 && p.heldIn != faults_->Generation()) {
                p.heldIn = -1;
                p.ownDue = now;
                released = true;
            }
            held = held || p.heldIn >= 0;
            due = qMax(due, p.ownDue);
            p.due = due;
        }
        if (released) {
            c->timer.stop();
            Drain(c.get());
        }
    }
    if (!held)
        holdWatch_.stop();
}

void Daemon::Closed(Connection* c) {
    // Reported later than it happened: the connection may be gone already.
    const auto it = std::find_if(connections_.begin(), connections_.end(),
                                 [c](const std::unique_ptr<Connection>& x) { return x.get() == c; });
    if (it == connections_.end())
        return;
    log_.Event(c->id, "closed");
    if (QTcpSocket* socket = c->socket) {
        socket->disconnect(this);
        socket->deleteLater();
    }
    connections_.erase(it);
    if (options_.once && connections_.empty())
        emit Finished();
}

}  // namespace hostd
