// The settings server's wire: any byte stream, cut into any chunks, gives the same frames;
// every frame handed out re-encodes to exactly its bytes and stays within the nesting limit;
// the value readers accept only the forms the writers give; a refused stream stays refused.

#include "FuzzTarget.h"
#include "platform/rqm/Wire.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace {

using rqm::wire::FrameReader;

// High byte first: 258 becomes 00 00 01 02.
QByteArray U32(uint32_t n) {
    const char b[4] = {char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
    return QByteArray(b, 4);
}

// The frame's other fields keep their defaults, so two results differ only where the values do.
QByteArray EncodeValue(const rqm::Value& value) {
    rqm::wire::Frame frame;
    frame.values.push_back(value);
    QByteArray out;
    fuzz::Check(rqm::wire::Encode(frame, out), "a decoded value encodes");
    return out;
}

// Checks the readers against one decoded value and its children; returns the value's depth.
int CheckValue(const rqm::Value& value) {
    const QByteArray* bytes = rqm::wire::AsBytes(value);
    fuzz::Check((bytes != nullptr) == std::holds_alternative<QByteArray>(value), "AsBytes reads bytes only");
    fuzz::Check((rqm::wire::AsArray(value) != nullptr) == std::holds_alternative<std::shared_ptr<rqm::ArrayValue>>(value),
                "AsArray reads arrays only");
    fuzz::Check((rqm::wire::AsRecord(value) != nullptr) == std::holds_alternative<std::shared_ptr<rqm::Record>>(value),
                "AsRecord reads records only");
    fuzz::Check((rqm::wire::AsCollection(value) != nullptr) ==
                    std::holds_alternative<std::shared_ptr<kernel::ZRVCollection>>(value),
                "AsCollection reads collections only");
    // Reading and writing again must give the same bytes, so a second spelling of the same number
    // is not accepted. Testing `bytes` first also keeps the dereference from a null pointer.
    if (const auto number = rqm::wire::AsLong(value))
        fuzz::Check(bytes && *rqm::wire::AsBytes(rqm::wire::Long(*number)) == *bytes, "AsLong accepts only what Long writes");
    if (const auto flag = rqm::wire::AsBool(value))
        fuzz::Check(bytes && *rqm::wire::AsBytes(rqm::wire::Bool(*flag)) == *bytes, "AsBool accepts only what Bool writes");
    // Compared in encoded form, because comparing the values directly would compare shared
    // pointers, not what they hold.
    if (const auto row = rqm::wire::AsEntry(value))
        fuzz::Check(EncodeValue(rqm::wire::Entry(*row)) == EncodeValue(value), "AsEntry accepts only what Entry writes");

    // Stays 0 for bytes, records and empty arrays, which therefore count as one level; an array
    // holding one byte string counts as two.
    int deepest = 0;
    if (const auto array = rqm::wire::AsArray(value)) {
        for (const auto& item : array->items)
            deepest = qMax(deepest, CheckValue(item));
    } else if (const auto collection = rqm::wire::AsCollection(value)) {
        for (const auto& entry : *collection) {
            // Text has no object to descend into; its level is counted after the loop.
            if (entry.IsText())
                continue;
            const auto& object = entry.Object();
            fuzz::Check(object != nullptr, "a collection holds no null object");
            if (auto inner = std::dynamic_pointer_cast<rqm::ArrayValue>(object))
                deepest = qMax(deepest, CheckValue(inner));
            else if (auto record = std::dynamic_pointer_cast<rqm::Record>(object))
                deepest = qMax(deepest, CheckValue(record));
            else if (auto nested = std::dynamic_pointer_cast<kernel::ZRVCollection>(object))
                deepest = qMax(deepest, CheckValue(nested));
            else
                fuzz::Check(false, "a collection holds only wire objects");
        }
        // A collection counts as at least two levels, even when it is empty or holds only text.
        deepest = qMax(deepest, 1);
    }
    return 1 + deepest;
}

// `consumed` is the whole frame with its length field, since Encode writes that too.
void CheckFrame(const rqm::wire::Frame& frame, const QByteArray& consumed) {
    QByteArray again;
    QString why;
    fuzz::Check(rqm::wire::Encode(frame, again, &why), "an accepted frame encodes");
    fuzz::Check(again == consumed, "an accepted frame re-encodes to its own bytes");
    fuzz::Check(rqm::wire::EncodedSize(frame) == again.size(), "EncodedSize counts what Encode writes");
    for (const auto& value : frame.values)
        fuzz::Check(CheckValue(value) <= rqm::wire::kMaxDepth, "no value nests past the limit");
}

// Keeps the raw bytes of each accepted frame, so two runs compare with ==. An empty stream never
// enters the read loop and ends as NeedMore.
struct StreamRead {
    QList<QByteArray> bytes;
    FrameReader::Status last = FrameReader::Status::NeedMore;
};

// Seed 0 feeds the stream in one piece; another seed gives repeatable cuts. `fed` counts bytes
// handed to the reader, `used` those taken out as frames.
StreamRead Read(const QByteArray& stream, uint32_t seed) {
    FrameReader reader;
    StreamRead run;
    qsizetype fed = 0, used = 0;
    uint32_t state = seed | 1;
    while (fed < stream.size() && run.last != FrameReader::Status::Bad) {
        qsizetype chunk = stream.size() - fed;
        if (seed != 0) {
            state = state * 1103515245u + 12345u;
            // Gives 1 to 9 bytes, never 0, so the loop always advances. The high bits are taken
            // because the low bits of such a generator repeat quickly.
            chunk = qMin<qsizetype>(chunk, 1 + (state >> 16) % 9);
        }
        reader.Append(stream.mid(fed, chunk));
        fed += chunk;
        // One chunk may complete several frames, so the reader is drained until it wants more or
        // refuses.
        for (;;) {
            const qsizetype before = reader.Buffered();
            rqm::wire::Frame frame;
            run.last = reader.Next(frame);
            if (run.last == FrameReader::Status::Bad) {
                fuzz::Check(!reader.Why().isEmpty(), "a refused stream says why");
                break;
            }
            if (run.last == FrameReader::Status::NeedMore) {
                fuzz::Check(reader.Announced() <= rqm::wire::kMaxFrameBytes + 4,
                            "an oversized length is refused before its body");
                // With 30 bytes fed and a 20-byte frame taken, 10 must still be buffered.
                fuzz::Check(reader.Buffered() == fed - used, "every byte fed is kept until its frame is whole");
                break;
            }
            // The drop in the buffer is the frame's size; its bytes are then cut from the original
            // stream, independently of the reader.
            const qsizetype taken = before - reader.Buffered();
            const QByteArray consumed = stream.mid(used, taken);
            used += taken;
            CheckFrame(frame, consumed);
            run.bytes.append(consumed);
        }
    }
    if (run.last == FrameReader::Status::Bad) {
        // Adds a body of the smallest size under a matching length, so the refusal cannot come
        // from the length being out of range.
        reader.Append(U32(rqm::wire::kMinBody) + QByteArray(rqm::wire::kMinBody, '\0'));
        rqm::wire::Frame frame;
        fuzz::Check(reader.Next(frame) == FrameReader::Status::Bad, "a refused stream stays refused");
    }
    return run;
}

// A call whose one value is `arrays` arrays deep around the given bytes.
QByteArray NestedBody(int arrays, const QByteArray& inner) {
    QByteArray body;
    body += char(rqm::wire::Kind::Call);
    body += U32(1) + U32(1);
    // The name "X" after its two-byte length. The explicit 3 is needed because the literal starts
    // with a zero byte and would otherwise read as empty.
    body += QByteArray("\0\1X", 3);
    body += U32(1);
    // Each round opens an array of one item and nothing closes it, as the counts tell where it
    // ends. Two arrays around "hi" give A 1 A 1 B 2 hi, each number in four bytes.
    for (int i = 0; i < arrays; ++i)
        body += 'A' + U32(1);
    body += 'B' + U32(uint32_t(inner.size())) + inner;
    return body;
}

// Both ends agree on the nesting limit: a value at the limit passes, one deeper does not.
void CheckNesting(const QByteArray& inner) {
    // The innermost bytes are a level too, as in CheckValue: with a limit of 3, two arrays pass
    // and three are refused.
    for (const int arrays : {rqm::wire::kMaxDepth - 1, rqm::wire::kMaxDepth}) {
        const bool allowed = arrays < rqm::wire::kMaxDepth;
        rqm::wire::Frame frame;
        QString why;
        fuzz::Check(rqm::wire::DecodeBody(NestedBody(arrays, inner), frame, &why) == allowed,
                    "the reader nests exactly to the limit");
        // Builds the same nesting from the inside out for the writer; the reader's body above is
        // put together by hand, so neither side is tested through the other.
        rqm::Value value = inner;
        for (int i = 0; i < arrays; ++i)
            value = std::make_shared<rqm::ArrayValue>(std::vector<rqm::Value>{value});
        rqm::wire::Frame built;
        built.member = "X";
        built.values.push_back(value);
        QByteArray out;
        fuzz::Check(rqm::wire::Encode(built, out) == allowed, "the writer nests exactly to the limit");
    }
}

}  // namespace

ZRV_FUZZ_TARGET(RqmWire) {
    const QByteArray stream(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const StreamRead whole = Read(stream, 0);
    // The seed depends only on the input, so a failing input fails again with the same cuts. The
    // size test keeps data[0] from being read on empty input.
    const StreamRead cut = Read(stream, static_cast<uint32_t>(size) * 2654435761u + (size ? data[0] : 0u));
    fuzz::Check(whole.last == cut.last, "the chunking does not change whether a stream is refused");
    fuzz::Check(whole.bytes == cut.bytes, "the chunking does not change the frames");

    // The input as one frame body, as the reader hands it over after the length field.
    rqm::wire::Frame frame;
    QString why;
    if (rqm::wire::DecodeBody(stream, frame, &why)) {
        fuzz::Check(stream.size() <= rqm::wire::kMaxFrameBytes, "an accepted body is within the limit");
        // DecodeBody gets no length field, so it is put back in front before the frame is compared
        // with its encoding.
        CheckFrame(frame, U32(uint32_t(stream.size())) + stream);
    } else {
        fuzz::Check(!why.isEmpty(), "a refused body says why");
    }
    // Runs for refused input as well; the limit must hold whatever the innermost bytes are,
    // including none.
    CheckNesting(stream.left(64));
}
