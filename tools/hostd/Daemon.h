#pragma once
// The daemon: a TCP server on 127.0.0.1, one event loop, any number of connections,
// each with its own conversation over the shared data folder.

#include "hostd/Conversation.h"
#include "hostd/DataFolder.h"
#include "hostd/Faults.h"
#include "hostd/RequestLog.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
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
        qint64 due = 0;
        bool close = false;
    };
    struct Connection {
        int id = 0;
        QPointer<QTcpSocket> socket;
        hostwire::Decoder decoder;
        std::unique_ptr<Conversation> conversation;
        std::list<Pending> queue;
        QTimer timer;
        QTimer ahead;  // prepares the next window of a parked transfer
        bool closing = false;
    };

    void Accept();
    void Read(Connection* c);
    void OnRequest(Connection* c, const hostwire::Request& request);
    void Queue(Connection* c, const QByteArray& bytes, int delayMs, bool close = false);
    void Drain(Connection* c);
    void Closed(Connection* c);
    QByteArray Encode(const Packet& reply) const;
    void Encode(const Packet& reply, QByteArray& out) const;  // appends the frame

    DaemonOptions options_;
    QTcpServer server_;
    std::unique_ptr<DataFolder> data_;
    std::unique_ptr<Faults> faults_;
    RequestLog log_;
    std::list<std::unique_ptr<Connection>> connections_;
    QElapsedTimer clock_;
    int nextId_ = 1;
    qint64 seq_ = 0;
};

Packet FromRequest(const hostwire::Request& request);

}  // namespace hostd
