#pragma once
// SocketMgr: the suite's socket component, one TCP connection to the host daemon.
//
// How it works (the wire itself is described in Codec.h):
// - Transport: QTcpSocket on the UI thread; no threads. Connect_To_Server starts the
//   connection and returns its handle at once (handles count from 1 per instance); a
//   connection that fails is reported later through ErrorInfo. A second Connect_To_Server
//   drops the first connection quietly. Register_Handle only records the address for the
//   live handle. Requests go out without delay (TCP_NODELAY): each waits for its answer.
// - Properties are byte strings and sticky: a value stays until it is set again.
//   Send_To_Server sends every field (the 23 header fields, Message, Param6_1, Param6_2)
//   plus the names of the fields set since the previous send, in the order of their first
//   setting. A handle other than the live connection's is refused: false, nothing sent.
//   Requests written before the connection is up wait for it, in order.
// - Host kind: the daemon's greeting (HELLO) names it; Server_Type is empty until then and
//   is always known before the first ProcessCmd, because a reply before the greeting is a
//   framing error.
// - Key strings and sentinels live in memory only. Set_Sentinels sends them, with the key
//   strings given before, in one FRAMING frame on that connection. Encrypt is a field like
//   the others; its meaning is the host's. The component writes no log at all, and its
//   error texts carry no field value.
// - Flow control: replies are kept in arrival order and never dropped. ProcessCmd is raised
//   from a queued call on the UI thread, one reply at a time: the next one only after the
//   previous handler has returned and Reply_Processed has been set True. A handler that lets
//   events run gets no ProcessCmd from inside its pump. While many replies wait, or many
//   bytes (the waiting replies plus input not yet decoded, HeldBytes()), neither the socket
//   is read nor more replies decoded, so the daemon is held back by TCP rather than memory
//   growing; reading goes on below half of both bounds, or once nothing waits. Input is
//   taken only as far as the byte bound leaves room, except that a frame with nothing
//   waiting ahead of it always completes; since the bound holds two of the largest frames,
//   it is never passed.
// - Awaiting: from the connection's start and from each frame the program writes until the
//   host's next reply, the host is awaited (rt::PeerWait), so that no test clock runs a
//   wait for it down while the host is still to answer. The greeting is no reply: the host's
//   ready is awaited after it.
// - ErrorInfo: at most once per connection, for a failed connect, the daemon closing the
//   connection, a frame that cannot be read, or a greeting of another wire version or of a
//   host kind other than "MPE" or "NEBU" (the connection is then closed). It comes in
//   order after the replies received before it. Once a request with cmd "98" (shut down)
//   has been sent, the daemon closing is expected and raises nothing; a destroyed component
//   raises nothing. The text ends so that "' program will now close!" appended reads as a
//   sentence: "...; the 'Skarnel".
//
// Field names: the header's fields 2, 4, 10, 14, 16 and 19, which the program does not use,
// are named Task_Area, Task_Sub, Flags, ParamX, ParamY and ParamZ. The namespace is
// `sockets` because a namespace `socket` would collide with the C library's socket().

#include "platform/runtime/Events.h"
#include "platform/socket/Codec.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QtGlobal>
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>

class QTcpSocket;

namespace sockets {

// The request properties in wire order (Codec.h).
enum class Field : int {
    Task_App = 0,
    Task_Area,
    Task_Module,
    Task_Sub,
    Task_Task,
    cmd,
    OptionIn,
    status,
    Encrypt,
    Flags,
    ParamA,
    ParamB,
    ParamC,
    ParamX,
    ParamD,
    ParamY,
    ParamE,
    ParamF,
    ParamZ,
    RecordWidth,
    RecordCount,
    ParamG,
    ParamH,
    Message,
    Param6_1,
    Param6_2,
};

// The reply header handed with each ProcessCmd: 23 text fields in the request's order.
struct udtMessageHeader {
    QByteArray Task_App;
    QByteArray Task_Area;
    QByteArray Task_Module;
    QByteArray Task_Sub;
    QByteArray Task_Task;
    QByteArray cmd;
    QByteArray OptionIn;
    QByteArray status;
    QByteArray Encrypt;
    QByteArray Flags;
    QByteArray ParamA;
    QByteArray ParamB;
    QByteArray ParamC;
    QByteArray ParamX;
    QByteArray ParamD;
    QByteArray ParamY;
    QByteArray ParamE;
    QByteArray ParamF;
    QByteArray ParamZ;
    QByteArray RecordWidth;
    QByteArray RecordCount;
    QByteArray ParamG;
    QByteArray ParamH;
    static udtMessageHeader FromWire(const hostwire::Header& header);
};

class SocketMgr : public QObject {
    Q_OBJECT
public:
    // lngErrorNum values of ErrorInfo.
    enum ErrorNumber : int32_t { ConnectFailed = 1, PeerClosed = 2, BadFrame = 3 };
    // Replies decoded but not yet handed over beyond which the socket is left unread.
    static constexpr size_t kMaxWaitingReplies = 64;
    // Bytes held beyond which the socket is left unread: room for two of the largest frames.
    static constexpr qint64 kMaxHeldBytes = 2 * qint64(hostwire::kMaxFrameBytes);

    explicit SocketMgr(QObject* parent = nullptr);
    ~SocketMgr() override;
    SocketMgr(const SocketMgr&) = delete;
    SocketMgr& operator=(const SocketMgr&) = delete;

    // Request properties.
    QByteArray Task_App() const { return Get(Field::Task_App); }
    void Let_Task_App(const QByteArray& value) { Let(Field::Task_App, value); }
    QByteArray Task_Area() const { return Get(Field::Task_Area); }
    void Let_Task_Area(const QByteArray& value) { Let(Field::Task_Area, value); }
    QByteArray Task_Module() const { return Get(Field::Task_Module); }
    void Let_Task_Module(const QByteArray& value) { Let(Field::Task_Module, value); }
    QByteArray Task_Sub() const { return Get(Field::Task_Sub); }
    void Let_Task_Sub(const QByteArray& value) { Let(Field::Task_Sub, value); }
    QByteArray Task_Task() const { return Get(Field::Task_Task); }
    void Let_Task_Task(const QByteArray& value) { Let(Field::Task_Task, value); }
    QByteArray cmd() const { return Get(Field::cmd); }
    void Let_cmd(const QByteArray& value) { Let(Field::cmd, value); }
    QByteArray OptionIn() const { return Get(Field::OptionIn); }
    void Let_OptionIn(const QByteArray& value) { Let(Field::OptionIn, value); }
    QByteArray status() const { return Get(Field::status); }
    void Let_status(const QByteArray& value) { Let(Field::status, value); }
    QByteArray Encrypt() const { return Get(Field::Encrypt); }
    void Let_Encrypt(const QByteArray& value) { Let(Field::Encrypt, value); }
    QByteArray Flags() const { return Get(Field::Flags); }
    void Let_Flags(const QByteArray& value) { Let(Field::Flags, value); }
    QByteArray ParamA() const { return Get(Field::ParamA); }
    void Let_ParamA(const QByteArray& value) { Let(Field::ParamA, value); }
    QByteArray ParamB() const { return Get(Field::ParamB); }
    void Let_ParamB(const QByteArray& value) { Let(Field::ParamB, value); }
    QByteArray ParamC() const { return Get(Field::ParamC); }
    void Let_ParamC(const QByteArray& value) { Let(Field::ParamC, value); }
    QByteArray ParamX() const { return Get(Field::ParamX); }
    void Let_ParamX(const QByteArray& value) { Let(Field::ParamX, value); }
    QByteArray ParamD() const { return Get(Field::ParamD); }
    void Let_ParamD(const QByteArray& value) { Let(Field::ParamD, value); }
    QByteArray ParamY() const { return Get(Field::ParamY); }
    void Let_ParamY(const QByteArray& value) { Let(Field::ParamY, value); }
    QByteArray ParamE() const { return Get(Field::ParamE); }
    void Let_ParamE(const QByteArray& value) { Let(Field::ParamE, value); }
    QByteArray ParamF() const { return Get(Field::ParamF); }
    void Let_ParamF(const QByteArray& value) { Let(Field::ParamF, value); }
    QByteArray ParamZ() const { return Get(Field::ParamZ); }
    void Let_ParamZ(const QByteArray& value) { Let(Field::ParamZ, value); }
    QByteArray RecordWidth() const { return Get(Field::RecordWidth); }
    void Let_RecordWidth(const QByteArray& value) { Let(Field::RecordWidth, value); }
    QByteArray RecordCount() const { return Get(Field::RecordCount); }
    void Let_RecordCount(const QByteArray& value) { Let(Field::RecordCount, value); }
    QByteArray ParamG() const { return Get(Field::ParamG); }
    void Let_ParamG(const QByteArray& value) { Let(Field::ParamG, value); }
    QByteArray ParamH() const { return Get(Field::ParamH); }
    void Let_ParamH(const QByteArray& value) { Let(Field::ParamH, value); }
    QByteArray Message() const { return Get(Field::Message); }
    void Let_Message(const QByteArray& value) { Let(Field::Message, value); }
    QByteArray Param6_1() const { return Get(Field::Param6_1); }
    void Let_Param6_1(const QByteArray& value) { Let(Field::Param6_1, value); }
    QByteArray Param6_2() const { return Get(Field::Param6_2); }
    void Let_Param6_2(const QByteArray& value) { Let(Field::Param6_2, value); }
    QByteArray Get(Field field) const { return values_[size_t(field)]; }
    void Let(Field field, const QByteArray& value);

    // The connection handle (1, 2, ...); the connection's failure comes as ErrorInfo.
    int32_t Connect_To_Server(const QString& server, const QString& port);
    // Binds the server and port to the handle; false for a handle that is not the live one.
    bool Register_Handle(const QString& handle, const QString& server, const QString& port);
    void Set_Key_Strings(const QByteArray& keyString1, const QByteArray& keyString2);
    // Sends the framing secrets on the connection; false for an unknown handle or over-long values.
    bool Set_Sentinels(const QString& handle, const QByteArray& beginSentinel, const QByteArray& endSentinel);
    // Sends the request; false (nothing sent) for an unknown handle or an over-long request.
    bool Send_To_Server(const QString& handle);

    // "NEBU" for the Linux-hosted environment, else "MPE"; empty before the greeting.
    const QByteArray& Server_Type() const { return serverType_; }

    // True once the last reply handed over has been handled (and before any).
    bool Reply_Processed() const { return !awaitingProcessed_; }
    // True lets the next waiting reply through; False changes nothing.
    void Let_Reply_Processed(bool value);

    // The host owes an answer: the connection is being made or greeted, or the program has
    // written since the host's last reply (see Awaiting above).
    bool AwaitingHost() const { return socket_ && answerOwed_ && !errorRaised_ && !closeExpected_; }

    // Bytes of the replies waiting to be handed over plus input read but not yet decoded.
    qint64 HeldBytes() const { return waitingBytes_ + decoder_.Buffered(); }
    // A smaller byte bound, so that a test can show it with modest sizes.
    void SetMaxHeldBytesForTesting(qint64 bytes) { maxHeldBytes_ = bytes; }

signals:
    void ProcessCmd(const sockets::udtMessageHeader& MH, const QByteArray& strInfo);
    void ErrorInfo(int32_t lngErrorNum, const QString& strErrorInformation);

private:
    struct Event {
        bool isError = false;
        hostwire::Reply reply;
        qint64 bytes = 0;  // of the reply
        int32_t errorNumber = 0;
        QString errorText;
    };

    bool LiveHandle(const QString& handle) const;
    bool Write(const hostwire::Frame& frame);  // false: over the size cap, nothing sent
    void DropConnection();
    void OnConnected();
    void OnReadyRead();
    // Reads and decodes what the socket has; `toTheEnd` ignores the bounds (the connection
    // has ended and its last bytes are already in the socket's own bounded buffer).
    void ReadInput(bool toTheEnd);
    bool OverBounds() const;
    bool BelowHalfBounds() const;
    void OnDisconnected();
    void OnSocketError(QAbstractSocket::SocketError error);
    void Fail(int32_t number, const QString& what);
    void Schedule();
    void Deliver();
    QString Peer() const;

    std::array<QByteArray, hostwire::kRequestFieldCount> values_;
    std::array<bool, hostwire::kRequestFieldCount> setSinceSend_{};
    QList<QByteArray> setOrder_;
    QByteArray keyString1_, keyString2_;
    QByteArray beginSentinel_, endSentinel_;

    QTcpSocket* socket_ = nullptr;  // owned; replaced per connection
    int32_t handle_ = 0;
    int32_t lastHandle_ = 0;
    QString server_, port_;
    QByteArray pendingOut_;  // written before the connection was up
    hostwire::Decoder decoder_;
    QByteArray serverType_;
    bool greeted_ = false;
    bool errorRaised_ = false;   // this connection has had its ErrorInfo
    bool closeExpected_ = false; // cmd 98 sent
    bool readPaused_ = false;
    qint64 maxHeldBytes_ = kMaxHeldBytes;

    std::deque<Event> waiting_;
    qint64 waitingBytes_ = 0;
    bool scheduled_ = false;
    bool inHandler_ = false;
    bool awaitingProcessed_ = false;
    bool answerOwed_ = false;  // written, or connecting, and no reply since
    // Last, so that it is gone before what it looks at.
    rt::PeerWait awaited_{[this] { return AwaitingHost(); }};
};

}  // namespace sockets

Q_DECLARE_METATYPE(sockets::udtMessageHeader)
