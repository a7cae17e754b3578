#pragma once
// The host daemon's wire, shared by the client's SocketMgr and the stand-in hostd.
//
// One TCP stream, frames back to back. All integers are unsigned 32-bit big-endian.
//   frame  = u32 N (bytes after this field, 4 <= N <= kMaxFrameBytes), then N bytes of fields
//   field  = u32 L, then L bytes; the fields exactly fill the N bytes (no slack, no overrun)
// Bytes are bytes: nothing is decoded or re-encoded (0x00, 0x0C, 0x1B, 0x80-0xFF pass as
// they are). Field 1 is the frame kind in ASCII; the rest depend on the kind:
//
//   HELLO    host -> client, the first frame after accept:
//            "HELLO", protocol version ("1"), host kind ("NEBU" = Linux-hosted, or "MPE");
//            the client refuses any other version or kind.
//   REQ      client -> host, one per Send_To_Server:
//            "REQ", the 23 header fields in kHeaderFieldNames order, Message, Param6_1,
//            Param6_2, then zero or more names (kRequestFieldNames spelling) of the fields
//            set since the previous REQ, each once, in the order of their first setting.
//            Every value is sent whatever the list says: the fields are sticky.
//   FRAMING  client -> host, once per connection, when the program hands over the framing
//            secrets (Set_Key_Strings then Set_Sentinels):
//            "FRAMING", key string 1, key string 2, begin sentinel, end sentinel.
//            The lengths already delimit frames, so the sentinels take no part in framing;
//            the host may check them against the session it knows. They never reach the
//            client's logs.
//   REPLY    host -> client, one per reply event:
//            "REPLY", the 23 header fields in kHeaderFieldNames order, the reply text.
//
// A frame that breaks these rules (length under 4 or over the cap, a field running past
// its frame, an unknown kind, a wrong field count) means the stream cannot be trusted: the
// receiver closes the connection. Either side may close at any time; there is no goodbye.
// Encrypt travels as a field like any other; what it means ("N", "X", "Y") is the host's.

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace hostwire {

inline constexpr char kProtocolVersion[] = "1";

// Largest frame body. A reply of 1000 report lines is about 140 KB; a PDF block 8000 bytes.
inline constexpr qsizetype kMaxFrameBytes = 16 * 1024 * 1024;

inline constexpr int kHeaderFieldCount = 23;

// The reply header's fields, which are also the request's, in wire order.
inline constexpr std::array<const char*, kHeaderFieldCount> kHeaderFieldNames = {
    "Task_App", "Task_Area", "Task_Module", "Task_Sub", "Task_Task",  // 1-5
    "cmd", "OptionIn", "status", "Encrypt", "Flags",                 // 6-10
    "ParamA", "ParamB", "ParamC", "ParamX", "ParamD",                // 11-15
    "ParamY", "ParamE", "ParamF", "ParamZ", "RecordWidth",           // 16-20
    "RecordCount", "ParamG", "ParamH"};                              // 21-23

// Header fields, then the three request-only fields: the names a REQ's set list uses.
inline constexpr int kRequestFieldCount = kHeaderFieldCount + 3;
inline constexpr int kMessageField = 23;   // indices into the request's fields
inline constexpr int kParam6_1Field = 24;
inline constexpr int kParam6_2Field = 25;
const char* RequestFieldName(int index);
// Index of a request field by exact name, -1 when unknown.
int RequestFieldIndex(const QByteArray& name);

inline constexpr char kHello[] = "HELLO";
inline constexpr char kRequest[] = "REQ";
inline constexpr char kFraming[] = "FRAMING";
inline constexpr char kReply[] = "REPLY";

// A decoded frame: the kind (field 1) and the fields after it.
struct Frame {
    QByteArray kind;
    QList<QByteArray> fields;
};

// Appends the frame's bytes (length prefix included) to `out`. False, and `out`
// untouched, when the body would exceed kMaxFrameBytes.
bool Encode(const Frame& frame, QByteArray& out);

// Gathers a byte stream in chunks of any size and hands out whole frames in order.
class Decoder {
public:
    enum class Status { Frame, NeedMore, Bad };

    void Feed(const char* data, qsizetype size);
    // Shares the bytes instead of copying them when nothing is left over.
    void Feed(const QByteArray& bytes);
    // Reads up to `size` bytes from the device straight into the buffer, so that each byte is
    // copied once before its frame's fields are taken; what the device's read gave.
    qint64 Feed(QIODevice& device, qint64 size);
    // The next whole frame. Once Bad, always Bad (Why() says why); an oversized length is
    // refused as soon as its four bytes are in, before the body is gathered. Nothing is set
    // aside for an announced length: the buffer grows only with bytes that arrived.
    Status Next(Frame& frame);
    const QString& Why() const { return why_; }
    // Bytes fed and not yet handed out in frames.
    qsizetype Buffered() const { return buffer_.size() - start_; }
    // The whole size (length field included) that the next frame announces, once its length
    // field is in; -1 before.
    qint64 Announced() const;

private:
    Status Fail(const QString& why);
    // Room for `size` more bytes after the buffered ones; the buffer's size includes it.
    char* Room(qsizetype size);

    QByteArray buffer_;
    qsizetype start_ = 0;  // consumed bytes at the front of buffer_
    bool bad_ = false;
    QString why_;
};

// Typed frames.
using Header = std::array<QByteArray, kHeaderFieldCount>;

struct Hello {
    QByteArray version = kProtocolVersion;
    QByteArray hostKind;
};

struct Request {
    std::array<QByteArray, kRequestFieldCount> values;  // header fields, Message, Param6_1, Param6_2
    QList<QByteArray> setOrder;                         // names, see REQ above
};

struct Framing {
    QByteArray keyString1, keyString2, beginSentinel, endSentinel;
};

struct Reply {
    Header header;
    QByteArray info;
};

Frame ToFrame(const Hello& hello);
Frame ToFrame(const Request& request);
Frame ToFrame(const Framing& framing);
Frame ToFrame(const Reply& reply);

// Each checks the kind and the field count; on failure `why` says what was wrong.
bool FromFrame(const Frame& frame, Hello& hello, QString* why = nullptr);
bool FromFrame(const Frame& frame, Request& request, QString* why = nullptr);
bool FromFrame(const Frame& frame, Framing& framing, QString* why = nullptr);
bool FromFrame(const Frame& frame, Reply& reply, QString* why = nullptr);

}  // namespace hostwire
