/*
 * Turns typed messages into length-prefixed frames and back. A frame is a 4-byte big-endian body
 * length followed by fields, each with its own 4-byte length, and the first field is the kind.
 * ToFrame and Encode serve the sending side; on the receiving side Feed collects bytes, Next cuts
 * out one whole frame at a time, and FromFrame checks its kind and field count before filling the
 * message. The decoder keeps its unread bytes in buffer_ from start_ on, and a malformed frame
 * puts it in a bad state in which it takes no more input.
 */
#include "platform/socket/Codec.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QIODevice>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

namespace hostwire {

namespace {

// These names continue the numbering after the header fields, so their order is also their order
// in a request frame. kRequestFieldCount may exceed kHeaderFieldCount by at most the size of this
// array.
constexpr std::array<const char*, 3> kExtraNames = {"Message", "Param6_1", "Param6_2"};

// Consumed bytes at the front of the buffer beyond which they are let go at once.
constexpr qsizetype kKeepConsumedBytes = 1024 * 1024;
// The buffer's memory is kept from frame to frame up to this size: fresh memory is costly
// to touch, while one large frame should not pin its size for the whole connection.
constexpr qsizetype kKeepCapacityBytes = 4 * 1024 * 1024;

// Shifts rather than a memory copy make the byte order independent of the machine: 258 is written
// as 0, 0, 1, 2.
void PutU32(QByteArray& out, uint32_t value) {
    const char bytes[4] = {char((value >> 24) & 0xFF), char((value >> 16) & 0xFF), char((value >> 8) & 0xFF),
                           char(value & 0xFF)};
    out.append(bytes, 4);
}

uint32_t GetU32(const char* p) {
    // Read as unsigned, since a signed char from 0x80 up would spread its sign over the higher
    // bytes.
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return (uint32_t(u[0]) << 24) | (uint32_t(u[1]) << 16) | (uint32_t(u[2]) << 8) | uint32_t(u[3]);
}

// The reason is optional, so why may be null; it is written only on failure.
bool Expect(const Frame& frame, const char* kind, qsizetype count, QString* why) {
    if (frame.kind != kind) {
        if (why) *why = QStringLiteral("expected a %1 frame").arg(QLatin1String(kind));
        return false;
    }
    if (frame.fields.size() != count) {
        if (why)
            *why = QStringLiteral("%1 frame with %2 fields, expected %3")
                       .arg(QLatin1String(kind))
                       .arg(frame.fields.size())
                       .arg(count);
        return false;
    }
    return true;
}

}  // namespace

const char* RequestFieldName(int index) {
    if (index >= 0 && index < kHeaderFieldCount) return kHeaderFieldNames[size_t(index)];
    if (index >= kHeaderFieldCount && index < kRequestFieldCount) return kExtraNames[size_t(index - kHeaderFieldCount)];
    return "";
}

int RequestFieldIndex(const QByteArray& name) {
    for (int i = 0; i < kRequestFieldCount; ++i)
        if (name == RequestFieldName(i)) return i;
    return -1;
}

// The body length leaves out its own 4 bytes. A kind of 5 bytes with fields of 3 and 0 bytes makes
// 9 + 7 + 4 = 20, and out grows by 24. The limit is tested before the first write, so a refused
// frame leaves out as it was, and frames already in out are kept.
bool Encode(const Frame& frame, QByteArray& out) {
    qsizetype body = 4 + frame.kind.size();
    for (const QByteArray& field : frame.fields) body += 4 + field.size();
    if (body > kMaxFrameBytes) return false;
    out.reserve(out.size() + 4 + body);
    PutU32(out, uint32_t(body));
    PutU32(out, uint32_t(frame.kind.size()));
    out.append(frame.kind);
    for (const QByteArray& field : frame.fields) {
        PutU32(out, uint32_t(field.size()));
        out.append(field);
    }
    return true;
}

// Extends the buffer by size bytes and returns where they begin. The caller has to fill them or
// cut off the rest, because they already count as received. The pointer holds only until the
// buffer changes again.
char* Decoder::Room(qsizetype size) {
    const qsizetype held = buffer_.size() - start_;
    // Consumed bytes go before the buffer grows: only an unfinished frame's tail moves.
    if (start_ > 0 && (held == 0 || start_ > 64 * 1024 || buffer_.capacity() - buffer_.size() < size)) {
        // memmove, because the unread tail may overlap the place it moves to.
        if (held > 0) std::memmove(buffer_.data(), buffer_.constData() + start_, size_t(held));
        buffer_.truncate(held);
        start_ = 0;
    }
    const qsizetype at = buffer_.size();
    // At least doubling the capacity keeps many small feeds from reallocating each time.
    if (buffer_.capacity() - at < size) buffer_.reserve(std::max(at + size, 2 * buffer_.capacity()));
    buffer_.resize(at + size);
    return buffer_.data() + at;
}

void Decoder::Feed(const char* data, qsizetype size) {
    if (bad_ || size <= 0) return;
    std::memcpy(Room(size), data, size_t(size));
}

qint64 Decoder::Feed(QIODevice& device, qint64 size) {
    if (bad_ || size <= 0) return 0;
    char* room = Room(qsizetype(size));
    const qint64 got = device.read(room, size);
    // Cuts off the room the device did not fill: with size 4096 and 1000 bytes read, 3096 go. An
    // error of -1 counts as 0 bytes here but is still returned to the caller.
    buffer_.truncate(buffer_.size() - qsizetype(size) + qsizetype(std::max<qint64>(got, 0)));
    return got;
}

void Decoder::Feed(const QByteArray& bytes) {
    if (bad_ || bytes.isEmpty()) return;
    // With nothing unread, the buffer can take over the given array, which Qt shares instead of
    // copying.
    if (start_ >= buffer_.size()) {
        buffer_ = bytes;
        start_ = 0;
        return;
    }
    Feed(bytes.constData(), bytes.size());
}

// The size of the frame at the front including its length prefix, so a body of 20 gives 24; -1
// while the prefix itself is incomplete. The limits on the length are applied in Next.
qint64 Decoder::Announced() const {
    if (bad_ || Buffered() < 4) return -1;
    return 4 + qint64(GetU32(buffer_.constData() + start_));
}

// Once a length is wrong there is no mark in the stream by which to find the next frame, so the
// state is kept and the buffered bytes are dropped.
Decoder::Status Decoder::Fail(const QString& why) {
    bad_ = true;
    why_ = why;
    buffer_.clear();
    start_ = 0;
    return Status::Bad;
}

// start_ moves only after a whole frame has been parsed, so NeedMore leaves the bytes in place for
// a later call. The caller's frame is assigned only on success.
Decoder::Status Decoder::Next(Frame& frame) {
    if (bad_) return Status::Bad;
    const qsizetype available = buffer_.size() - start_;
    if (available < 4) return Status::NeedMore;
    const char* p = buffer_.constData() + start_;
    const uint32_t length = GetU32(p);
    // The shortest body is the 4-byte length of an empty kind.
    if (length < 4) return Fail(QStringLiteral("frame length %1 below the minimum").arg(length));
    if (qsizetype(length) > kMaxFrameBytes)
        return Fail(QStringLiteral("frame length %1 over the limit %2").arg(length).arg(kMaxFrameBytes));
    if (available - 4 < qsizetype(length)) return Status::NeedMore;

    const char* body = p + 4;
    const char* end = body + length;
    Frame out;
    bool first = true;
    while (body < end) {
        if (end - body < 4) return Fail(QStringLiteral("field length cut off by the end of its frame"));
        const uint32_t size = GetU32(body);
        body += 4;
        if (qsizetype(size) > end - body) return Fail(QStringLiteral("field of %1 bytes runs past its frame").arg(size));
        // Copies the bytes, so the frame stays valid when the buffer is moved or reused.
        QByteArray field(body, qsizetype(size));
        body += size;
        if (first) {
            out.kind = std::move(field);
            first = false;
        } else {
            out.fields.append(std::move(field));
        }
    }
    start_ += 4 + qsizetype(length);
    // A whole frame's bytes are not kept once it is out: the receiver counts only what is
    // left (Buffered) as held. Small frames in one read are let go with the next Feed.
    if (start_ == buffer_.size()) {
        start_ = 0;
        if (buffer_.capacity() > kKeepCapacityBytes)
            buffer_.clear();
        else
            buffer_.truncate(0);
    } else if (start_ > kKeepConsumedBytes && start_ >= buffer_.size() - start_) {
        // Copies the unread tail to a new array. The condition above makes sure the tail is no
        // longer than what was consumed, which bounds the copying.
        buffer_ = buffer_.mid(start_);
        start_ = 0;
    }
    frame = std::move(out);
    return Status::Frame;
}

Frame ToFrame(const Hello& hello) { return Frame{kHello, {hello.version, hello.hostKind}}; }

// The values go first in fixed positions, then the names in setOrder as an open-ended tail;
// FromFrame separates the two by position alone.
Frame ToFrame(const Request& request) {
    Frame frame{kRequest, {}};
    frame.fields.reserve(kRequestFieldCount + request.setOrder.size());
    for (const QByteArray& value : request.values) frame.fields.append(value);
    frame.fields.append(request.setOrder);
    return frame;
}

Frame ToFrame(const Framing& framing) {
    return Frame{kFraming, {framing.keyString1, framing.keyString2, framing.beginSentinel, framing.endSentinel}};
}

Frame ToFrame(const Reply& reply) {
    Frame frame{kReply, {}};
    frame.fields.reserve(kHeaderFieldCount + 1);
    for (const QByteArray& value : reply.header) frame.fields.append(value);
    frame.fields.append(reply.info);
    return frame;
}

bool FromFrame(const Frame& frame, Hello& hello, QString* why) {
    if (!Expect(frame, kHello, 2, why)) return false;
    hello.version = frame.fields[0];
    hello.hostKind = frame.fields[1];
    return true;
}

bool FromFrame(const Frame& frame, Request& request, QString* why) {
    // The number of fields has only a lower bound, so Expect cannot accept a request. It is called
    // here once the frame is known to fail, to write the reason and return false.
    if (frame.kind != kRequest || frame.fields.size() < kRequestFieldCount)
        return Expect(frame, kRequest, kRequestFieldCount, why);
    // Built aside so that an unknown name in the tail leaves the caller's request untouched. Names
    // that occur twice are kept in their order.
    Request out;
    for (int i = 0; i < kRequestFieldCount; ++i) out.values[size_t(i)] = frame.fields[i];
    for (qsizetype i = kRequestFieldCount; i < frame.fields.size(); ++i) {
        if (RequestFieldIndex(frame.fields[i]) < 0) {
            if (why) *why = QStringLiteral("unknown field name in the set list");
            return false;
        }
        out.setOrder.append(frame.fields[i]);
    }
    request = std::move(out);
    return true;
}

bool FromFrame(const Frame& frame, Framing& framing, QString* why) {
    if (!Expect(frame, kFraming, 4, why)) return false;
    framing = Framing{frame.fields[0], frame.fields[1], frame.fields[2], frame.fields[3]};
    return true;
}

// The header values come first and info last, at index kHeaderFieldCount, matching the order in
// which ToFrame appends them.
bool FromFrame(const Frame& frame, Reply& reply, QString* why) {
    if (!Expect(frame, kReply, kHeaderFieldCount + 1, why)) return false;
    for (int i = 0; i < kHeaderFieldCount; ++i) reply.header[size_t(i)] = frame.fields[i];
    reply.info = frame.fields[kHeaderFieldCount];
    return true;
}

}  // namespace hostwire
