#pragma once
// The daemon: a TCP server on 127.0.0.1, one event loop, any number of connections,
// each with its own conversation over the shared data folder.
//
// What one link may hold is bounded (linkBytes): its unsent output (the daemon's queue
// and the socket's) and its unfinished input. A link at or over the bound is neither
// read nor served until its output drains below it; a transfer window is made one
// block at a time, each only when there is room, with a turn of the event loop between
// blocks. A link is cut when its output stays over the bound for idleMs, when an
// unfinished frame gets no new byte for idleMs, or when no whole frame came within
// idleMs of connecting. A link that is quiet between whole requests stays open.

#include "hostd/Conversation.h"
#include "hostd/DataFolder.h"
#include "hostd/Faults.h"
#include "hostd/RequestLog.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <limits>
#include <list>
#include <memory>

#include "platform/socket/Codec.h"

namespace hostd {

struct DaemonOptions {
    QString dataDir;
    quint16 port = 0;
    QString portFile;
    QString logPath;     // empty: <data>/requests.log
    QString faultsPath;  // empty: no faults
    bool once = false;   // end when the last connection closes
    // Room for two whole frames of the largest size.
    qint64 linkBytes = 2 * hostwire::kMaxFrameBytes;
    int idleMs = 60000;
};

class Daemon : public QObject {
    Q_OBJECT
public:
    explicit Daemon(QObject* parent = nullptr);
    ~Daemon() override;
    bool Start(const DaemonOptions& options, QString* error);
    quint16 Port() const { return server_.serverPort(); }

signals:
    void Finished();

private:
    struct Pending {
        QByteArray bytes;
        qint64 due = 0;      // when it may leave: its own time, or a later one queued before it
        qint64 ownDue = 0;   // its own time (kHeld: until the faults file is written again)
        bool close = false;
        int heldIn = -1;     // the faults file's generation it is held in (-1: not held)
    };
    static constexpr qint64 kHeld = std::numeric_limits<qint64>::max();
    struct Connection {
        int id = 0;
        QPointer<QTcpSocket> socket;
        hostwire::Decoder decoder;
        std::unique_ptr<Conversation> conversation;
        std::list<Pending> queue;
        qint64 queued = 0;  // bytes in `queue`
        qint64 made = 0;    // bytes queued since the link's turn began
        QTimer timer;
        QTimer ahead;  // prepares the next block of a parked transfer
        QTimer pump;   // the window's next block, or the requests that waited, at the next turn
        QTimer watch;  // the nearest time at which the link is cut
        qint64 since = 0;       // connected
        qint64 lastInput = 0;   // the last byte read
        qint64 overSince = -1;  // unsent output at or over the bound since then
        qint64 closingSince = -1;
        bool framed = false;    // a whole frame has come
        bool wasHeld = false;   // the link stopped being read on the daemon's account
        bool closing = false;
        qint64 windowSeq = 0;   // the request of the window being sent
        int windowDelayMs = 0;
    };

    void Accept();
    void Read(Connection* c);
    bool Serve(Connection* c);  // the gathered requests; false when it had to stop
    void OnRequest(Connection* c, const hostwire::Request& request);
    void Step(Connection* c);   // the window's next replies
    void Pump(Connection* c);
    void Written(Connection* c);
    qint64 Unsent(const Connection* c) const;
    bool Held(const Connection* c) const;  // neither read nor served now
    bool Gone(const Connection* c) const;
    // When the link is to be cut if nothing changes (-1: never), and why.
    qint64 Deadline(Connection* c, QByteArray* why);
    void Watch(Connection* c);   // sets the timer to that time
    void Expire(Connection* c);  // the timer's end: cuts the link when it is due
    void Cut(Connection* c, const QByteArray& why);
    void Queue(Connection* c, const QByteArray& bytes, int delayMs, bool close = false, bool hold = false);
    void Drain(Connection* c);
    // Replies held until the faults file is written again go once it has been.
    void ReleaseHeld();
    void Closed(Connection* c);
    QByteArray Encode(const Packet& reply) const;
    QByteArray Encode(const QList<Packet>& replies) const;
    void Encode(const Packet& reply, QByteArray& out) const;  // appends the frame

    DaemonOptions options_;
    QTcpServer server_;
    std::unique_ptr<DataFolder> data_;
    std::unique_ptr<Faults> faults_;
    RequestLog log_;
    std::list<std::unique_ptr<Connection>> connections_;
    QElapsedTimer clock_;
    QTimer holdWatch_;  // looks at the faults file while replies are held
    int nextId_ = 1;
    qint64 seq_ = 0;
};

Packet FromRequest(const hostwire::Request& request);

}  // namespace hostd
