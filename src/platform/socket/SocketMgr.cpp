#include "platform/socket/SocketMgr.h"

#include "platform/runtime/App.h"
#include "platform/runtime/Events.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QTcpSocket>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace sockets {

namespace {

constexpr qint64 kReadBufferBytes = 1 << 20;
// Replies handed over one after another in one turn of the event loop.
constexpr int kRepliesPerTurn = 8;

size_t Index(Field field) { return size_t(field); }

qint64 SizeOf(const hostwire::Reply& reply) {
    qint64 bytes = reply.info.size();
    for (const QByteArray& field : reply.header) bytes += field.size();
    return bytes;
}

static_assert(int(Field::ParamH) == hostwire::kHeaderFieldCount - 1);
static_assert(int(Field::Message) == hostwire::kMessageField);
static_assert(int(Field::Param6_1) == hostwire::kParam6_1Field);
static_assert(int(Field::Param6_2) == hostwire::kParam6_2Field);

}  // namespace

udtMessageHeader udtMessageHeader::FromWire(const hostwire::Header& h) {
    udtMessageHeader mh;
    mh.Task_App = h[0];
    mh.Task_Area = h[1];
    mh.Task_Module = h[2];
    mh.Task_Sub = h[3];
    mh.Task_Task = h[4];
    mh.cmd = h[5];
    mh.OptionIn = h[6];
    mh.status = h[7];
    mh.Encrypt = h[8];
    mh.Flags = h[9];
    mh.ParamA = h[10];
    mh.ParamB = h[11];
    mh.ParamC = h[12];
    mh.ParamX = h[13];
    mh.ParamD = h[14];
    mh.ParamY = h[15];
    mh.ParamE = h[16];
    mh.ParamF = h[17];
    mh.ParamZ = h[18];
    mh.RecordWidth = h[19];
    mh.RecordCount = h[20];
    mh.ParamG = h[21];
    mh.ParamH = h[22];
    return mh;
}

SocketMgr::SocketMgr(QObject* parent) : QObject(parent) {}

SocketMgr::~SocketMgr() {
    // Released by the program: whatever the socket does now is nobody's business.
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
    }
}

void SocketMgr::Let(Field field, const QByteArray& value) {
    const size_t i = Index(field);
    if (i >= values_.size()) return;
    values_[i] = value;
    if (!setSinceSend_[i]) {
        setSinceSend_[i] = true;
        setOrder_.append(QByteArray(hostwire::RequestFieldName(int(i))));
    }
}

int32_t SocketMgr::Connect_To_Server(const QString& server, const QString& port) {
    DropConnection();
    waiting_.clear();
    waitingBytes_ = 0;
    awaitingProcessed_ = false;
    decoder_ = hostwire::Decoder();
    serverType_.clear();
    pendingOut_.clear();
    greeted_ = false;
    errorRaised_ = false;
    closeExpected_ = false;
    readPaused_ = false;
    answerOwed_ = true;
    handle_ = ++lastHandle_;
    server_ = server.trimmed();
    port_ = port.trimmed();

    bool ok = false;
    const uint number = port_.toUInt(&ok);
    if (server_.isEmpty() || !ok || number == 0 || number > 65535) {
        Fail(ConnectFailed, QStringLiteral("Could not connect to the host daemon at %1 (no such address or port)")
                                .arg(Peer()));
        return handle_;
    }

    socket_ = new QTcpSocket(this);
    socket_->setReadBufferSize(kReadBufferBytes);
    connect(socket_, &QTcpSocket::connected, this, &SocketMgr::OnConnected);
    connect(socket_, &QTcpSocket::readyRead, this, &SocketMgr::OnReadyRead);
    connect(socket_, &QTcpSocket::disconnected, this, &SocketMgr::OnDisconnected);
    connect(socket_, &QTcpSocket::errorOccurred, this, &SocketMgr::OnSocketError);
    socket_->connectToHost(server_, quint16(number));
    return handle_;
}

bool SocketMgr::LiveHandle(const QString& handle) const {
    return socket_ != nullptr && handle_ != 0 && handle.trimmed() == QString::number(handle_);
}

bool SocketMgr::Register_Handle(const QString& handle, const QString& server, const QString& port) {
    if (!LiveHandle(handle)) return false;
    server_ = server.trimmed();
    port_ = port.trimmed();
    return true;
}

void SocketMgr::Set_Key_Strings(const QByteArray& keyString1, const QByteArray& keyString2) {
    keyString1_ = keyString1;
    keyString2_ = keyString2;
}

bool SocketMgr::Set_Sentinels(const QString& handle, const QByteArray& beginSentinel,
                              const QByteArray& endSentinel) {
    if (!LiveHandle(handle)) return false;
    beginSentinel_ = beginSentinel;
    endSentinel_ = endSentinel;
    return Write(hostwire::ToFrame(hostwire::Framing{keyString1_, keyString2_, beginSentinel_, endSentinel_}));
}

bool SocketMgr::Send_To_Server(const QString& handle) {
    if (!LiveHandle(handle)) return false;
    hostwire::Request request;
    request.values = values_;
    request.setOrder = setOrder_;
    if (!Write(hostwire::ToFrame(request))) return false;
    setOrder_.clear();
    setSinceSend_.fill(false);
    // After the shut-down request the daemon closing the connection is the expected end.
    if (values_[Index(Field::cmd)].startsWith("98")) {
        closeExpected_ = true;
        // The program releases the component right after it: the request must leave now,
        // not when the event loop would next write, which may be after the release.
        if (socket_ && socket_->state() == QAbstractSocket::ConnectedState) socket_->flush();
    }
    return true;
}

bool SocketMgr::Write(const hostwire::Frame& frame) {
    QByteArray bytes;
    if (!hostwire::Encode(frame, bytes)) return false;
    answerOwed_ = true;
    if (socket_->state() == QAbstractSocket::ConnectedState)
        socket_->write(bytes);
    else
        pendingOut_.append(bytes);
    return true;
}

void SocketMgr::DropConnection() {
    if (!socket_) return;
    socket_->disconnect(this);
    socket_->abort();
    // Possibly inside one of its own signals: destroyed once nothing can be using it.
    rt::DestroyWhenIdle(socket_);
    socket_ = nullptr;
    pendingOut_.clear();
    // What was not yet a whole frame can never become one now.
    decoder_ = hostwire::Decoder();
}

void SocketMgr::OnConnected() {
    // Requests are small and each waits for its answer: do not hold them back.
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    if (!pendingOut_.isEmpty()) {
        socket_->write(pendingOut_);
        pendingOut_.clear();
    }
}

void SocketMgr::OnReadyRead() { ReadInput(false); }

bool SocketMgr::OverBounds() const {
    // With nothing waiting, the input held is part of one frame, which must be let complete.
    if (waiting_.empty()) return false;
    return waiting_.size() >= kMaxWaitingReplies || HeldBytes() >= maxHeldBytes_;
}

bool SocketMgr::BelowHalfBounds() const {
    return waiting_.empty() || (waiting_.size() < kMaxWaitingReplies / 2 && HeldBytes() < maxHeldBytes_ / 2);
}

void SocketMgr::ReadInput(bool toTheEnd) {
    if (readPaused_ && !toTheEnd) return;
    while (socket_) {
        // Whole frames already read come out first, as many as may wait.
        hostwire::Frame frame;
        while (toTheEnd || waiting_.size() < kMaxWaitingReplies) {
            const auto status = decoder_.Next(frame);
            if (status == hostwire::Decoder::Status::NeedMore) break;
            if (status == hostwire::Decoder::Status::Bad) {
                Fail(BadFrame, QStringLiteral("The host daemon at %1 sent data that could not be read").arg(Peer()));
                return;
            }
            if (!greeted_) {
                hostwire::Hello hello;
                if (!hostwire::FromFrame(frame, hello)) {
                    Fail(BadFrame, QStringLiteral("The host daemon at %1 did not greet as expected").arg(Peer()));
                    return;
                }
                if (hello.version != hostwire::kProtocolVersion) {
                    Fail(BadFrame, QStringLiteral("The host daemon at %1 speaks another version of the host protocol")
                                       .arg(Peer()));
                    return;
                }
                if (hello.hostKind != "MPE" && hello.hostKind != "NEBU") {
                    Fail(BadFrame, QStringLiteral("The host daemon at %1 named a host kind this program does not know")
                                       .arg(Peer()));
                    return;
                }
                serverType_ = hello.hostKind;
                greeted_ = true;
                continue;
            }
            Event event;
            if (!hostwire::FromFrame(frame, event.reply)) {
                Fail(BadFrame, QStringLiteral("The host daemon at %1 sent data that could not be read").arg(Peer()));
                return;
            }
            answerOwed_ = false;
            event.bytes = SizeOf(event.reply);
            waitingBytes_ += event.bytes;
            waiting_.push_back(std::move(event));
        }
        // Leave the rest in the socket until the handlers catch up.
        if (!toTheEnd && OverBounds()) {
            readPaused_ = true;
            break;
        }
        const qint64 available = socket_->bytesAvailable();
        if (available <= 0) break;
        const qint64 room = maxHeldBytes_ - HeldBytes();
        if (decoder_.Feed(*socket_, toTheEnd || room <= 0 ? available : std::min(available, room)) <= 0) break;
    }
    Schedule();
}

void SocketMgr::OnDisconnected() {
    if (!socket_) return;
    // Replies that came before the close are still handed over, before any error.
    ReadInput(true);
    if (!socket_) return;  // a bad frame was reported instead
    Fail(PeerClosed, QStringLiteral("The host daemon at %1 closed the connection").arg(Peer()));
}

void SocketMgr::OnSocketError(QAbstractSocket::SocketError error) {
    if (!socket_) return;
    if (error == QAbstractSocket::RemoteHostClosedError) {
        OnDisconnected();
        return;
    }
    const bool connected = socket_->state() == QAbstractSocket::ConnectedState;
    const QString reason = socket_->errorString();
    if (!connected && !greeted_) {
        Fail(ConnectFailed, QStringLiteral("Could not connect to the host daemon at %1 (%2)").arg(Peer(), reason));
        return;
    }
    ReadInput(true);
    if (!socket_) return;
    Fail(PeerClosed, QStringLiteral("The connection to the host daemon at %1 broke (%2)").arg(Peer(), reason));
}

void SocketMgr::Fail(int32_t number, const QString& what) {
    DropConnection();
    // At most one per connection; after the shut-down request the end is expected.
    if (errorRaised_ || closeExpected_) return;
    errorRaised_ = true;
    Event event;
    event.isError = true;
    event.errorNumber = number;
    // The receiver appends "' program will now close!".
    event.errorText = what + QStringLiteral("; the '") + rt::App().Title;
    waiting_.push_back(std::move(event));
    Schedule();
}

QString SocketMgr::Peer() const { return server_ + QLatin1Char(':') + port_; }

void SocketMgr::Let_Reply_Processed(bool value) {
    if (!value) return;
    awaitingProcessed_ = false;
    Schedule();
}

void SocketMgr::Schedule() {
    if (scheduled_ || inHandler_ || waiting_.empty()) return;
    if (awaitingProcessed_ && !waiting_.front().isError) return;
    scheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            scheduled_ = false;
            Deliver();
        },
        Qt::QueuedConnection);
}

void SocketMgr::Deliver() {
    QPointer<SocketMgr> self(this);
    // A reply that the handler let through follows at once rather than a turn of the event
    // loop later, a few at most, so that events and the socket still get their turns.
    for (int turn = 0; turn < kRepliesPerTurn; ++turn) {
        // From inside a handler's event pump nothing is delivered; the handler's return
        // schedules the next one.
        if (inHandler_ || waiting_.empty()) return;
        if (awaitingProcessed_ && !waiting_.front().isError) return;
        Event event = std::move(waiting_.front());
        waiting_.pop_front();
        waitingBytes_ -= event.bytes;
        if (readPaused_ && BelowHalfBounds()) {
            readPaused_ = false;
            QMetaObject::invokeMethod(this, &SocketMgr::OnReadyRead, Qt::QueuedConnection);
        }

        inHandler_ = true;
        if (event.isError) {
            emit ErrorInfo(event.errorNumber, event.errorText);
        } else {
            awaitingProcessed_ = true;
            emit ProcessCmd(udtMessageHeader::FromWire(event.reply.header), event.reply.info);
        }
        if (!self) return;  // the handler released the component
        inHandler_ = false;
    }
    Schedule();
}

}  // namespace sockets
