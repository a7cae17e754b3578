#pragma once
// The settings server's wire: frames on one local stream socket.
//
// A frame, all integers big-endian:
//   u32  length of everything after this field (at least kMinBody, at most kMaxFrameBytes)
//   u8   kind: 1 call (client to server), 2 reply, 3 error, 4 event (server to client)
//   u32  sequence: a call's number, counted by the client from 1 and never 0; a reply or
//        error carries the number of the call it answers; an event carries 0
//   u32  object: the id of the calling object (the client numbers its objects from 1 on
//        each link); replies and errors echo it; an event names the object it is for, or
//        0 for every object of the event's side
//   u16  length of the member name, then the name (ASCII, see WireNames.h); replies and
//        errors echo the call's member, events carry the event name
//   u32  number of values, then the values in order
// A value is a tag byte and its body:
//   'B'  u32 length, then the bytes: texts travel as bytes (never decoded), whole numbers
//        as decimal text ("-12"), flags as "1" or "0"
//   'A'  u32 count, then that many values
//   'C'  a collection: u32 count, then per entry a u8 key flag (1 keyed, 0 not), when
//        keyed a u32 length and the key bytes, then the entry's value. A value inside a
//        collection is bytes or an object (array, collection or record); keys are unique.
//   'R'  a record: u32 count, then per field a u32 name length, the name, a u32 value
//        length and the value; names are unique.
// An error frame carries two values: the error number as decimal text and a description.
//
// A client opens with the call "Link.Hello" and the protocol version; every call is
// answered by exactly one reply or error with its sequence number. The server may send
// events at any time, between replies too. Anything else (a frame that does not decode,
// a length over the limit, a call from the server) ends the link.

#include "platform/rqm/Record.h"
#include "platform/rqm/SettingsEntry.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace rqm::wire {

inline constexpr uint8_t kProtocolVersion = 1;

enum class Kind : uint8_t { Call = 1, Reply = 2, Error = 3, Event = 4 };

// Past the length field: kind, sequence, object, name length, value count.
inline constexpr int kMinBody = 1 + 4 + 4 + 2 + 4;
// A whole master file or a preset answer fits easily; anything bigger is refused.
inline constexpr int kMaxFrameBytes = 16 * 1024 * 1024;
// Collections, records and arrays nested deeper than this are refused.
inline constexpr int kMaxDepth = 32;

struct Frame {
    Kind kind = Kind::Call;
    uint32_t sequence = 0;
    uint32_t object = 0;
    QByteArray member;
    std::vector<Value> values;
};

// The frame's bytes, length field included. Fails (with a reason) for a value that has
// no wire form (a null pointer, an object of another kind), nesting past kMaxDepth, a
// name over 65535 bytes or a frame over kMaxFrameBytes.
bool Encode(const Frame& frame, QByteArray& out, QString* why = nullptr);

// The bytes that Encode would give, length field included, counted without building
// them (also past kMaxFrameBytes); -1 for a value that has no wire form.
qint64 EncodedSize(const Frame& frame);

// Gathers bytes as they arrive and hands out whole frames in order.
class FrameReader {
public:
    enum class Status { Frame, NeedMore, Bad };

    void Append(const QByteArray& bytes) { buffer_.append(bytes); }
    // The next whole frame. Bad means the stream cannot be trusted any more: the reader
    // stays Bad and the link should be closed. An oversized length is refused as soon as
    // its four bytes are in, before the body is gathered.
    Status Next(Frame& frame);
    const QString& Why() const { return why_; }
    qsizetype Buffered() const { return buffer_.size(); }
    // The whole size (length field included) that the next frame announces, once its length
    // field is in; -1 before.
    qint64 Announced() const;

private:
    QByteArray buffer_;
    bool bad_ = false;
    QString why_;
};

// Decodes one frame body (everything after the length field).
bool DecodeBody(const QByteArray& body, Frame& frame, QString* why = nullptr);

// Value helpers shared by both ends.
inline Value Bytes(const QByteArray& bytes) { return Value(bytes); }
Value Long(int32_t number);
Value Bool(bool flag);
Value Entry(const typSettingsEntry& row);  // an array of the seven texts in row order

const QByteArray* AsBytes(const Value& value);
// Only the exact forms written by Long and Bool ("-12", "1", "0") are accepted.
std::optional<int32_t> AsLong(const Value& value);
std::optional<bool> AsBool(const Value& value);
std::shared_ptr<kernel::ZRVCollection> AsCollection(const Value& value);
// The caller's collection as a wire value, without taking ownership of it.
Value Borrowed(const kernel::ZRVCollection& collection);
std::shared_ptr<Record> AsRecord(const Value& value);
std::shared_ptr<ArrayValue> AsArray(const Value& value);
std::optional<typSettingsEntry> AsEntry(const Value& value);

// An error frame's number and description.
Frame ErrorFrame(uint32_t sequence, uint32_t object, const QByteArray& member, int32_t number,
                 const QByteArray& description);

}  // namespace rqm::wire
