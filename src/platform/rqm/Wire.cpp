/*
 * Converts frames to and from the bytes that travel on the link. Encode writes a big-endian length
 * and a header, then lets Writer put each value recursively as a tag byte and its content. In the
 * other direction FrameReader cuts complete frames out of its buffer and DecodeBody reads them
 * through Reader. Both helpers keep the first failure reason and pass false up the call chain. The
 * functions at the end map numbers, flags and settings rows to values and back.
 */
#include "platform/rqm/Wire.h"

#include "platform/kernel/ZRVCollection.h"
#include "platform/runtime/RuntimeError.h"

#include <QByteArray>
#include <QString>
#include <QtEndian>
#include <QtGlobal>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace rqm::wire {

namespace {

constexpr char kTagBytes = 'B';
constexpr char kTagArray = 'A';
constexpr char kTagCollection = 'C';
constexpr char kTagRecord = 'R';

// ---- encoding ----

class Writer {
public:
    explicit Writer(QByteArray& out) : out_(out) {}

    // Returns false so that a failing step can report and leave in one statement; a later, outer
    // failure does not overwrite the first reason.
    bool Fail(const char* why)
    {
        if (why_.isEmpty())
            why_ = QString::fromLatin1(why);
        return false;
    }
    const QString& Why() const { return why_; }

    void U8(uint8_t v) { out_.append(static_cast<char>(v)); }
    void U16(uint16_t v)
    {
        char b[2];
        qToBigEndian(v, b);
        out_.append(b, 2);
    }
    void U32(uint32_t v)
    {
        char b[4];
        qToBigEndian(v, b);
        out_.append(b, 4);
    }
    bool Blob(const QByteArray& bytes)
    {
        if (!Room(bytes.size()))
            return false;
        U32(static_cast<uint32_t>(bytes.size()));
        out_.append(bytes);
        return true;
    }
    // Stops early instead of building a frame far past the limit.
    bool Room(qsizetype more)
    {
        // The 4 is the length prefix, which the limit does not cover. Only the blob's own bytes
        // are measured here; its length field, the tags and the counts are caught by the final
        // check in Encode.
        if (out_.size() + more > kMaxFrameBytes + 4)
            return Fail("frame too large");
        return true;
    }

    // Values of the frame itself have depth 1 and each container adds one, so a text in an array
    // in a frame has depth 2.
    bool Put(const Value& value, int depth)
    {
        if (depth > kMaxDepth)
            return Fail("values nested too deeply");
        if (const QByteArray* bytes = std::get_if<QByteArray>(&value)) {
            U8(kTagBytes);
            return Blob(*bytes);
        }
        if (const auto* array = std::get_if<std::shared_ptr<ArrayValue>>(&value)) {
            if (!*array)
                return Fail("null array");
            U8(kTagArray);
            U32(static_cast<uint32_t>((*array)->items.size()));
            for (const Value& item : (*array)->items)
                if (!Put(item, depth + 1))
                    return false;
            return true;
        }
        if (const auto* collection = std::get_if<std::shared_ptr<kernel::ZRVCollection>>(&value)) {
            if (!*collection)
                return Fail("null collection");
            return PutCollection(**collection, depth);
        }
        const auto& record = std::get<std::shared_ptr<Record>>(value);
        if (!record)
            return Fail("null record");
        U8(kTagRecord);
        U32(static_cast<uint32_t>(record->Count()));
        for (const Record::Field_t& field : record->Fields())
            if (!Blob(field.first) || !Blob(field.second))
                return false;
        return true;
    }

    bool PutCollection(const kernel::ZRVCollection& collection, int depth)
    {
        U8(kTagCollection);
        U32(static_cast<uint32_t>(collection.Count()));
        for (const kernel::ZRVCollection::Entry& entry : collection) {
            // The flag byte keeps an entry without a key apart from one whose key is empty, which
            // goes as 1 and a length of 0.
            U8(entry.key ? 1 : 0);
            if (entry.key && !Blob(*entry.key))
                return false;
            if (entry.IsText()) {
                if (!Put(Value(entry.Text()), depth + 1))
                    return false;
                continue;
            }
            const kernel::ObjectPtr& object = entry.Object();
            // Collections hold objects by their base type, so the kind is recovered by casting. A
            // null object fails all three casts and is refused at the end.
            if (auto array = std::dynamic_pointer_cast<ArrayValue>(object)) {
                if (!Put(Value(array), depth + 1))
                    return false;
            } else if (auto inner = std::dynamic_pointer_cast<kernel::ZRVCollection>(object)) {
                if (!Put(Value(inner), depth + 1))
                    return false;
            } else if (auto record = std::dynamic_pointer_cast<Record>(object)) {
                if (!Put(Value(record), depth + 1))
                    return false;
            } else {
                return Fail("an object that has no wire form");
            }
        }
        return true;
    }

private:
    QByteArray& out_;
    QString why_;
};

// ---- decoding ----

class Reader {
public:
    // Holds only a reference, so the body must outlive the reader.
    explicit Reader(const QByteArray& in) : in_(in) {}

    bool Fail(const char* why)
    {
        if (why_.isEmpty())
            why_ = QString::fromLatin1(why);
        return false;
    }
    const QString& Why() const { return why_; }
    bool AtEnd() const { return pos_ == in_.size(); }

    bool U8(uint8_t& v)
    {
        if (in_.size() - pos_ < 1)
            return Fail("truncated");
        v = static_cast<uint8_t>(in_[pos_]);
        pos_ += 1;
        return true;
    }
    bool U16(uint16_t& v)
    {
        if (in_.size() - pos_ < 2)
            return Fail("truncated");
        v = qFromBigEndian<uint16_t>(in_.constData() + pos_);
        pos_ += 2;
        return true;
    }
    bool U32(uint32_t& v)
    {
        if (in_.size() - pos_ < 4)
            return Fail("truncated");
        v = qFromBigEndian<uint32_t>(in_.constData() + pos_);
        pos_ += 4;
        return true;
    }
    bool Raw(qsizetype n, QByteArray& out)
    {
        if (in_.size() - pos_ < n)
            return Fail("truncated");
        out = in_.mid(pos_, n);
        pos_ += n;
        return true;
    }
    bool Blob(QByteArray& out)
    {
        uint32_t n = 0;
        return U32(n) && Raw(static_cast<qsizetype>(n), out);
    }
    // A count can never exceed the bytes left, since every item takes at least one.
    bool Count(uint32_t& n)
    {
        if (!U32(n))
            return false;
        // The bytes left are widened so that the comparison is unsigned and loses nothing. A count
        // of 1000 with 12 bytes left fails here, before a loop starts to build items.
        if (n > static_cast<uint64_t>(in_.size() - pos_))
            return Fail("count past the end of the frame");
        return true;
    }

    bool Get(Value& value, int depth)
    {
        if (depth > kMaxDepth)
            return Fail("values nested too deeply");
        uint8_t tag = 0;
        if (!U8(tag))
            return false;
        switch (static_cast<char>(tag)) {
        case kTagBytes: {
            QByteArray bytes;
            if (!Blob(bytes))
                return false;
            value = std::move(bytes);
            return true;
        }
        case kTagArray: {
            uint32_t n = 0;
            if (!Count(n))
                return false;
            auto array = std::make_shared<ArrayValue>();
            for (uint32_t i = 0; i < n; ++i) {
                Value item;
                if (!Get(item, depth + 1))
                    return false;
                array->items.push_back(std::move(item));
            }
            value = std::move(array);
            return true;
        }
        case kTagCollection:
            return GetCollection(value, depth);
        case kTagRecord: {
            uint32_t n = 0;
            if (!Count(n))
                return false;
            auto record = std::make_shared<Record>();
            for (uint32_t i = 0; i < n; ++i) {
                QByteArray name, text;
                if (!Blob(name) || !Blob(text))
                    return false;
                // Set would silently replace the earlier text, so a repeated name has to be
                // refused first.
                if (record->Has(name))
                    return Fail("a record field named twice");
                record->Set(name, text);
            }
            value = std::move(record);
            return true;
        }
        default:
            return Fail("unknown value tag");
        }
    }

    bool GetCollection(Value& value, int depth)
    {
        uint32_t n = 0;
        if (!Count(n))
            return false;
        auto collection = std::make_shared<kernel::ZRVCollection>();
        for (uint32_t i = 0; i < n; ++i) {
            uint8_t keyed = 0;
            if (!U8(keyed))
                return false;
            if (keyed > 1)
                return Fail("bad key flag");
            QByteArray key;
            if (keyed && !Blob(key))
                return false;
            Value item;
            if (!Get(item, depth + 1))
                return false;
            // The collection has its own Value type, text or an object pointer, so the three
            // object kinds are stored by their base and PutCollection casts them back.
            kernel::ZRVCollection::Value entry;
            if (QByteArray* bytes = std::get_if<QByteArray>(&item))
                entry = std::move(*bytes);
            else if (auto* array = std::get_if<std::shared_ptr<ArrayValue>>(&item))
                entry = kernel::ObjectPtr(*array);
            else if (auto* inner = std::get_if<std::shared_ptr<kernel::ZRVCollection>>(&item))
                entry = kernel::ObjectPtr(*inner);
            else
                entry = kernel::ObjectPtr(std::get<std::shared_ptr<Record>>(item));
            if (!keyed) {
                collection->Add(std::move(entry));
                continue;
            }
            // Checked before Add, so that a repeated key becomes a decoding failure with a reason
            // instead of depending on what Add does.
            if (collection->Exists(key))
                return Fail("a collection key given twice");
            collection->Add(std::move(entry), key);
        }
        value = std::move(collection);
        return true;
    }

private:
    const QByteArray& in_;
    qsizetype pos_ = 0;
    QString why_;
};

}  // namespace

// On failure out is left empty and why, if given, holds the reason. Example: a 5-byte member with
// the single text "1" has a body of 15 + 5 + 6 = 26 bytes, where 15 is the fixed header (1 + 4 + 4
// + 2 + 4) and 6 is tag, length and one byte; out then holds 30.
bool Encode(const Frame& frame, QByteArray& out, QString* why)
{
    out.clear();
    Writer w(out);
    auto fail = [&] {
        if (why)
            *why = w.Why();
        out.clear();
        return false;
    };
    // The length goes out as 16 bits, and the cast below would cut off a larger one.
    if (frame.member.size() > std::numeric_limits<uint16_t>::max()) {
        w.Fail("member name too long");
        return fail();
    }
    w.U32(0);  // length, filled in below
    w.U8(static_cast<uint8_t>(frame.kind));
    w.U32(frame.sequence);
    w.U32(frame.object);
    w.U16(static_cast<uint16_t>(frame.member.size()));
    out.append(frame.member);
    w.U32(static_cast<uint32_t>(frame.values.size()));
    for (const Value& value : frame.values)
        if (!w.Put(value, 1))
            return fail();
    // The length field counts what follows it, not itself. The check below sees the finished
    // frame, including the tags and counts that Room did not measure.
    const qsizetype body = out.size() - 4;
    if (body > kMaxFrameBytes) {
        w.Fail("frame too large");
        return fail();
    }
    qToBigEndian(static_cast<uint32_t>(body), out.data());
    return true;
}

namespace {

qint64 SizeOf(const Value& value);

// Must add up exactly what PutCollection writes. Example: one entry with key "ab" and text "xyz"
// gives 5 for tag and count, 1 + 4 + 2 for flag and key, and 1 + 4 + 3 for the text, 20 in all.
qint64 SizeOfCollection(const kernel::ZRVCollection& collection)
{
    qint64 size = 1 + 4;
    for (const kernel::ZRVCollection::Entry& entry : collection) {
        size += 1 + (entry.key ? 4 + entry.key->size() : 0);
        // Stays at -1 for a null object or a type without a wire form, and that becomes the result
        // for the whole collection.
        qint64 item = -1;
        if (entry.IsText()) {
            item = 1 + 4 + entry.Text().size();
        } else {
            const kernel::ObjectPtr& object = entry.Object();
            if (auto array = std::dynamic_pointer_cast<ArrayValue>(object))
                item = SizeOf(Value(array));
            else if (auto inner = std::dynamic_pointer_cast<kernel::ZRVCollection>(object))
                item = SizeOfCollection(*inner);
            else if (auto record = std::dynamic_pointer_cast<Record>(object))
                item = SizeOf(Value(record));
        }
        if (item < 0)
            return -1;
        size += item;
    }
    return size;
}

qint64 SizeOf(const Value& value)
{
    if (const QByteArray* bytes = std::get_if<QByteArray>(&value))
        return 1 + 4 + bytes->size();
    if (const auto* array = std::get_if<std::shared_ptr<ArrayValue>>(&value)) {
        if (!*array)
            return -1;
        qint64 size = 1 + 4;
        for (const Value& item : (*array)->items) {
            const qint64 one = SizeOf(item);
            if (one < 0)
                return -1;
            size += one;
        }
        return size;
    }
    if (const auto* collection = std::get_if<std::shared_ptr<kernel::ZRVCollection>>(&value))
        return *collection ? SizeOfCollection(**collection) : -1;
    const auto& record = std::get<std::shared_ptr<Record>>(value);
    if (!record)
        return -1;
    qint64 size = 1 + 4;
    for (const Record::Field_t& field : record->Fields())
        size += 4 + field.first.size() + 4 + field.second.size();
    return size;
}

}  // namespace

// Gives the size Encode would produce, length field included, or -1 for a value without a wire
// form. The depth and size limits are not applied here but in Encode.
qint64 EncodedSize(const Frame& frame)
{
    qint64 size = 4 + kMinBody + frame.member.size();
    for (const Value& value : frame.values) {
        const qint64 one = SizeOf(value);
        if (one < 0)
            return -1;
        size += one;
    }
    return size;
}

// The body comes without its length field. The result is built in a local frame and handed over
// only at the end, so a failure leaves the caller's frame as it was.
bool DecodeBody(const QByteArray& body, Frame& frame, QString* why)
{
    Reader r(body);
    auto fail = [&] {
        if (why)
            *why = r.Why();
        return false;
    };
    uint8_t kind = 0;
    uint16_t nameLength = 0;
    uint32_t count = 0;
    Frame f;
    if (!r.U8(kind) || !r.U32(f.sequence) || !r.U32(f.object) || !r.U16(nameLength) ||
        !r.Raw(nameLength, f.member) || !r.Count(count))
        return fail();
    // Tested before the cast. The range relies on Call being the lowest kind and Event the
    // highest.
    if (kind < static_cast<uint8_t>(Kind::Call) || kind > static_cast<uint8_t>(Kind::Event)) {
        r.Fail("unknown frame kind");
        return fail();
    }
    f.kind = static_cast<Kind>(kind);
    for (uint32_t i = 0; i < count; ++i) {
        Value value;
        if (!r.Get(value, 1))
            return fail();
        f.values.push_back(std::move(value));
    }
    if (!r.AtEnd()) {
        r.Fail("bytes after the last value");
        return fail();
    }
    frame = std::move(f);
    return true;
}

// Total size of the frame at the front of the buffer, or -1 while that is unknown or after a
// failure. The sum is 64-bit, so a length of 4294967295 gives 4294967299 and does not wrap.
qint64 FrameReader::Announced() const
{
    if (bad_ || buffer_.size() < 4)
        return -1;
    return 4 + qint64(qFromBigEndian<uint32_t>(buffer_.constData()));
}

// Takes at most one frame per call; more may already be waiting in the buffer. Once bad_ is set,
// further calls return Bad without looking at the buffer.
FrameReader::Status FrameReader::Next(Frame& frame)
{
    if (bad_)
        return Status::Bad;
    if (buffer_.size() < 4)
        return Status::NeedMore;
    const uint32_t length = qFromBigEndian<uint32_t>(buffer_.constData());
    // Judged from the length field alone, so an impossible length is refused at once instead of
    // waiting for the bytes it announces.
    if (length > static_cast<uint32_t>(kMaxFrameBytes) || length < static_cast<uint32_t>(kMinBody)) {
        bad_ = true;
        why_ = length < static_cast<uint32_t>(kMinBody) ? QStringLiteral("frame too short")
                                                        : QStringLiteral("frame too large");
        buffer_.clear();
        return Status::Bad;
    }
    // A length of 100 needs 104 bytes in the buffer; with 103 nothing is consumed, and the next
    // call starts again from the same length.
    if (buffer_.size() - 4 < static_cast<qsizetype>(length))
        return Status::NeedMore;
    // Copied out before the remove, as Reader works on a reference to the body.
    const QByteArray body = buffer_.mid(4, length);
    buffer_.remove(0, 4 + static_cast<qsizetype>(length));
    if (!DecodeBody(body, frame, &why_)) {
        bad_ = true;
        buffer_.clear();
        return Status::Bad;
    }
    return Status::Frame;
}

Value Long(int32_t number) { return Value(QByteArray::number(number)); }

Value Bool(bool flag) { return Value(flag ? QByteArray("1") : QByteArray("0")); }

// The order of the seven texts is the format, and AsEntry must list its parts in the same order.
Value Entry(const typSettingsEntry& row)
{
    return Value(std::make_shared<ArrayValue>(std::vector<Value>{row.UserID, row.AppID, row.ModID, row.Section,
                                                                 row.Key, row.Value, row.Desc}));
}

const QByteArray* AsBytes(const Value& value) { return std::get_if<QByteArray>(&value); }

// Converts, then compares with the number written back: "-0" parses as 0, is written as "0" and is
// refused. "2147483648" is refused because toInt reports the overflow through ok.
std::optional<int32_t> AsLong(const Value& value)
{
    const QByteArray* text = AsBytes(value);
    if (!text || text->isEmpty())
        return std::nullopt;
    bool ok = false;
    const int32_t number = text->toInt(&ok, 10);
    // Only the canonical form: no blanks, no plus sign, no leading zeros.
    if (!ok || QByteArray::number(number) != *text)
        return std::nullopt;
    return number;
}

// Only the two texts that Bool writes count; "true" or "-1" gives no value, which is not the same
// as false.
std::optional<bool> AsBool(const Value& value)
{
    const QByteArray* text = AsBytes(value);
    if (!text)
        return std::nullopt;
    if (*text == "1")
        return true;
    if (*text == "0")
        return false;
    return std::nullopt;
}

std::shared_ptr<kernel::ZRVCollection> AsCollection(const Value& value)
{
    const auto* p = std::get_if<std::shared_ptr<kernel::ZRVCollection>>(&value);
    return p ? *p : nullptr;
}

// The aliasing constructor with an empty owner gives a pointer that is not null yet owns nothing,
// so nothing is copied or deleted. The value must not be used after the collection is gone, and a
// change made through it would alter the caller's const collection.
Value Borrowed(const kernel::ZRVCollection& collection)
{
    return Value(std::shared_ptr<kernel::ZRVCollection>(std::shared_ptr<kernel::ZRVCollection>(),
                                                        const_cast<kernel::ZRVCollection*>(&collection)));
}

std::shared_ptr<Record> AsRecord(const Value& value)
{
    const auto* p = std::get_if<std::shared_ptr<Record>>(&value);
    return p ? *p : nullptr;
}

std::shared_ptr<ArrayValue> AsArray(const Value& value)
{
    const auto* p = std::get_if<std::shared_ptr<ArrayValue>>(&value);
    return p ? *p : nullptr;
}

std::optional<typSettingsEntry> AsEntry(const Value& value)
{
    auto array = AsArray(value);
    // One item of another kind, or a number of items other than seven, refuses the whole row;
    // empty texts are accepted.
    if (!array || array->items.size() != 7)
        return std::nullopt;
    typSettingsEntry row;
    QByteArray* parts[] = {&row.UserID, &row.AppID, &row.ModID, &row.Section, &row.Key, &row.Value, &row.Desc};
    for (size_t i = 0; i < 7; ++i) {
        const QByteArray* text = AsBytes(array->items[i]);
        if (!text)
            return std::nullopt;
        *parts[i] = *text;
    }
    return row;
}

// The number travels as decimal text, so AsLong can read it from the first value; the description
// follows as bytes.
Frame ErrorFrame(uint32_t sequence, uint32_t object, const QByteArray& member, int32_t number,
                 const QByteArray& description)
{
    Frame frame;
    frame.kind = Kind::Error;
    frame.sequence = sequence;
    frame.object = object;
    frame.member = member;
    frame.values = {Long(number), Value(description)};
    return frame;
}

}  // namespace rqm::wire
