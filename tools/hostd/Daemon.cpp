#include "hostd/Daemon.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <algorithm>

namespace hostd {

namespace {
// Room for a reply's length fields, kind and header beside its text (a guess; more only
// costs a reallocation).
constexpr qsizetype kFrameOverhead = 512;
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
        // Replies end in small frames (02/05, 03) that the client waits for: no Nagle delay.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        conn->conversation = std::make_unique<Conversation>(*data_, conn->id);
        conn->timer.setSingleShot(true);
        connect(&conn->timer, &QTimer::timeout, this, [this, conn] { Drain(conn); });
        conn->ahead.setSingleShot(true);
        connect(&conn->ahead, &QTimer::timeout, this, [conn] { conn->conversation->Prepare(); });
        connect(socket, &QTcpSocket::readyRead, this, [this, conn] { Read(conn); });
        // Queued: a write that fails may report the disconnect at once, and the
        // connection must outlive the code that is writing to it.
        connect(socket, &QTcpSocket::disconnected, this, [this, conn] { Closed(conn); }, Qt::QueuedConnection);
        connections_.push_back(std::move(c));
        log_.Event(conn->id, "connect");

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

void Daemon::Read(Connection* c) {
    if (!c->socket)
        return;
    c->decoder.Feed(c->socket->readAll());
    hostwire::Frame frame;
    while (!c->closing) {
        const auto status = c->decoder.Next(frame);
        if (status == hostwire::Decoder::Status::NeedMore)
            break;
        if (status == hostwire::Decoder::Status::Bad) {
            log_.Event(c->id, "bad-frame", c->decoder.Why().toLatin1());
            Queue(c, {}, 0, true);
            break;
        }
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
            break;
        }
    }
}

void Daemon::OnRequest(Connection* c, const hostwire::Request& request) {
    const Packet packet = FromRequest(request);
    const qint64 seq = ++seq_;
    const FaultActs acts = faults_->Match(packet, false);
    const bool open = c->conversation->Open();
    Outcome out = c->conversation->Handle(packet, acts);
    {
        // The whole exchange is in the log before the first reply leaves.
        RequestLog::Batch batch(log_);
        log_.Request(seq, c->id, packet, out.served);
        if (out.served && open && acts.garbage) {
            log_.Event(c->id, "garbage");
        } else {
            for (const Packet& reply : out.replies)
                log_.Reply(seq, c->id, reply);
            if (out.close)
                log_.Event(c->id, "closing");
        }
    }
    if (out.served && open && acts.garbage) {
        Queue(c, QByteArray("\x00\x00\x00\x01G", 5), acts.delayMs);
        return;
    }
    // All replies to one request leave in one write: a window of a transfer is two big
    // blocks and a small 02/05, and the client reads them together.
    QByteArray bytes;
    qsizetype size = 0;
    for (const Packet& reply : out.replies)
        size += reply.message.size() + kFrameOverhead;
    bytes.reserve(size);
    for (const Packet& reply : out.replies)
        Encode(reply, bytes);
    if (!bytes.isEmpty())
        Queue(c, bytes, acts.delayMs);
    if (out.close)
        Queue(c, {}, acts.delayMs, true);
    // While the client reads this window, the next one of a parked transfer is made.
    if (c->conversation->CanPrepare())
        c->ahead.start(0);
}

void Daemon::Queue(Connection* c, const QByteArray& bytes, int delayMs, bool close) {
    qint64 due = clock_.elapsed() + qMax(0, delayMs);
    if (!c->queue.empty())
        due = qMax(due, c->queue.back().due);  // replies never overtake each other
    c->queue.push_back({bytes, due, close});
    if (close)
        c->closing = true;
    Drain(c);
}

void Daemon::Drain(Connection* c) {
    while (!c->queue.empty()) {
        Pending& p = c->queue.front();
        const qint64 now = clock_.elapsed();
        if (p.due > now) {
            c->timer.start(int(p.due - now));
            return;
        }
        if (!c->socket)
            return;
        if (p.close) {
            c->queue.clear();
            // Closing later: the disconnect must not pull the connection away from
            // under the reader that queued it.
            QTimer::singleShot(0, c->socket.data(), [s = c->socket] {
                if (s)
                    s->disconnectFromHost();
            });
            return;
        }
        c->socket->write(p.bytes);
        c->queue.pop_front();
    }
    // Handed to the system now rather than at the next turn of the event loop, so that
    // making the next window does not hold this one back.
    if (c->socket)
        c->socket->flush();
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
