// The frame codec: what goes in comes out, byte for byte and in order, and whatever
// cannot be trusted is refused without a crash.

#include "TestSupport.h"

#include "platform/kernel/KeyedContainer.h"
#include "platform/rqm/Wire.h"

#include <QByteArray>
#include <QString>
#include <QtEndian>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace rqm;
using rqm::wire::Frame;
using rqm::wire::FrameReader;
using rqm::wire::Kind;
using testsupport::AllBytes;


// Dumps are built as QByteArray: GCC 12 at -O3 warns falsely on chains of std::string "+".
QByteArray DumpBytes(const Value& value);

// A collection entry holds either bytes or an object pointer, unlike a wire Value. Each known kind
// is wrapped as a Value and given to DumpBytes, which calls back here for nested collections.
QByteArray DumpEntryValue(const kernel::ZRVCollection::Value& v)
{
    if (const QByteArray* bytes = std::get_if<QByteArray>(&v))
        return DumpBytes(Value(*bytes));
    const kernel::ObjectPtr& object = std::get<kernel::ObjectPtr>(v);
    if (auto a = std::dynamic_pointer_cast<ArrayValue>(object))
        return DumpBytes(Value(a));
    if (auto c = std::dynamic_pointer_cast<kernel::ZRVCollection>(object))
        return DumpBytes(Value(c));
    if (auto r = std::dynamic_pointer_cast<Record>(object))
        return DumpBytes(Value(r));
    // Reached by a null pointer or an object of another kind, so two such entries would look alike
    // in a dump.
    return "?";
}

// Writes a value as a tag and its content, recursively: an array of "a" and "b" becomes
// A[B61,B62,]. The content is in hex, so no byte of it can be mistaken for a bracket or a comma.
QByteArray DumpBytes(const Value& value)
{
    QByteArray s;
    if (const QByteArray* bytes = wire::AsBytes(value))
        return s.append('B').append(bytes->toHex());
    if (auto array = wire::AsArray(value)) {
        s.append("A[");
        for (const Value& item : array->items)
            s.append(DumpBytes(item)).append(',');
        return s.append(']');
    }
    if (auto collection = wire::AsCollection(value)) {
        s.append("C{");
        // An entry without a key is written as "-" and one with an empty key as nothing before the
        // colon, so the two stay distinct. Entries follow the collection's order, so a reordering
        // changes the text.
        for (const auto& entry : *collection)
            s.append(entry.key ? entry.key->toHex() : QByteArray("-")).append(':').append(DumpEntryValue(entry.value)).append(',');
        return s.append('}');
    }
    // What is left is taken for a record and dereferenced unchecked, so callers must not pass a
    // value that holds a null pointer.
    auto record = wire::AsRecord(value);
    s.append("R{");
    for (const auto& field : record->Fields())
        s.append(field.first.toHex()).append('=').append(field.second.toHex()).append(',');
    return s.append('}');
}

// A canonical text of a frame, so two frames compare by content.
std::string Dump(const Frame& f)
{
    QByteArray s = QByteArray::number(int(f.kind)) + '/' + QByteArray::number(f.sequence) + '/' +
                   QByteArray::number(f.object) + '/' + f.member + ':';
    for (const Value& v : f.values)
        s.append(DumpBytes(v)).append(';');
    return s.toStdString();
}

// Builds a collection with the awkward cases together: a nested collection, a record, an array, an
// empty key, no key and all byte values. "zeta" goes in before "alpha", so a codec that sorted
// keys would be noticed.
std::shared_ptr<kernel::ZRVCollection> Sample()
{
    auto inner = std::make_shared<kernel::ZRVCollection>();
    inner->Add(QByteArray("x"), "zeta");
    inner->Add(QByteArray("y"), "alpha");
    auto user = std::make_shared<Record>(Record{{"UserID", "JSMITH"}, {"Description", QByteArray("caf\xe9", 4)}});
    auto c = std::make_shared<kernel::ZRVCollection>();
    c->Add(QByteArray("Preset"), "CMD");
    c->Add(AllBytes(), "Preset_Rec");
    c->Add(QByteArray(), QByteArray());  // an empty key is a key
    c->Add(QByteArray("unkeyed"));
    c->Add(kernel::ObjectPtr(inner), "inner");
    c->Add(kernel::ObjectPtr(user), "user");
    c->Add(kernel::ObjectPtr(std::make_shared<ArrayValue>(std::vector<Value>{QByteArray("a"), QByteArray("b")})),
           "list");
    return c;
}

// Encodes a frame, reads it back with a fresh reader and returns the result for the caller to
// compare. It checks with EXPECT because ASSERT cannot be used in a function that returns a value.
Frame RoundTrip(const Frame& in)
{
    QByteArray bytes;
    QString why;
    EXPECT_TRUE(wire::Encode(in, bytes, &why)) << why.toStdString();
    // The first four bytes give the length of the rest in big-endian order and do not count
    // themselves.
    EXPECT_EQ(qFromBigEndian<uint32_t>(bytes.constData()), static_cast<uint32_t>(bytes.size() - 4));
    FrameReader reader;
    reader.Append(bytes);
    Frame out;
    EXPECT_EQ(reader.Next(out), FrameReader::Status::Frame) << reader.Why().toStdString();
    // The reader must have consumed the whole frame, or leftover bytes would be read as the start
    // of the next one.
    EXPECT_EQ(reader.Buffered(), 0);
    return out;
}

TEST(RqmWire, EveryKindOfValueComesBackAsItWent)
{
    typSettingsEntry row{"JSMITH", "VOSK", "TQPL", "GENERAL", "FRMVIEW 3.TOP", " 134", QByteArray("d\0\xff", 3)};
    const std::vector<std::pair<const char*, Frame>> cases = {
        {"no values", Frame{Kind::Call, 1, 0, "Link.Hello", {}}},
        {"every byte, NUL and 0x80-0xFF included", Frame{Kind::Reply, 7, 3, "Message.Get.strUserName", {AllBytes()}}},
        {"empty text", Frame{Kind::Call, 2, 1, "Message.Let.strDesc", {QByteArray()}}},
        {"collection: order, empty key, unkeyed, nested objects",
         Frame{Kind::Call, 9, 2, "Message.MessageToRQM", {Value(Sample())}}},
        {"settings row and flag", Frame{Kind::Event, 0, 0, "Request.DoneGettingSettings", {wire::Entry(row), wire::Bool(true)}}},
        {"array of records",
         Frame{Kind::Reply, 4, 2, "Request.ReturnMFAsArray",
               {Value(std::make_shared<ArrayValue>(std::vector<Value>{
                   Value(std::make_shared<Record>(Record{{"UserID", "A"}})), Value(std::make_shared<Record>())}))}}},
        {"error", wire::ErrorFrame(UINT32_MAX, 5, "Request.GetMF", -2147417843, "busy")},
    };
    for (const auto& [what, frame] : cases)
        EXPECT_EQ(Dump(RoundTrip(frame)), Dump(frame)) << what;

    // The checks below pick cases by position, 4 for the settings row and 3 for the collection. A
    // case inserted before them moves these indexes.
    const Frame back = RoundTrip(cases[4].second);
    EXPECT_EQ(wire::AsEntry(back.values[0]), row);
    const auto collection = wire::AsCollection(RoundTrip(cases[3].second).values[0]);
    ASSERT_TRUE(collection);
    EXPECT_EQ(collection->Text("Preset_Rec"), AllBytes());
    std::vector<QByteArray> keys;
    for (const auto& entry : *collection)
        keys.push_back(entry.key.value_or("<none>"));
    EXPECT_EQ(keys, (std::vector<QByteArray>{"CMD", "Preset_Rec", "", "<none>", "inner", "user", "list"}));
}

TEST(RqmWire, FramesSplitAnywhereAreReassembledInOrder)
{
    QByteArray stream;
    std::vector<Frame> frames;
    for (uint32_t i = 1; i <= 3; ++i) {
        // The three frames differ only in their object number, 1 to 3, which is enough for the
        // dumps to reveal a swap.
        frames.push_back(Frame{Kind::Event, 0, i, "Message.MessageFromRQM", {Value(Sample())}});
        QByteArray bytes;
        ASSERT_TRUE(wire::Encode(frames.back(), bytes));
        stream += bytes;
    }
    // Pieces of 1 and 3 bytes are shorter than the four-byte length, so even that field arrives
    // split.
    for (int chunk : {1, 3, 17, 1000}) {
        FrameReader reader;
        std::vector<Frame> got;
        for (qsizetype at = 0; at < stream.size(); at += chunk) {
            reader.Append(stream.mid(at, chunk));
            Frame f;
            FrameReader::Status status;
            // One piece may complete more than one frame, so the reader is drained until it
            // reports something else. That must be NeedMore, also after the last piece, when
            // nothing is left over.
            while ((status = reader.Next(f)) == FrameReader::Status::Frame)
                got.push_back(f);
            ASSERT_EQ(status, FrameReader::Status::NeedMore) << chunk;
        }
        ASSERT_EQ(got.size(), frames.size()) << chunk;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(Dump(got[i]), Dump(frames[i])) << chunk;
    }
}

// Writes a number as the wire has it, high byte first: 100 becomes 00 00 00 64.
QByteArray Be32(uint32_t v)
{
    QByteArray b(4, '\0');
    qToBigEndian(v, b.data());
    return b;
}

// A frame body: header fields and then raw value bytes.
QByteArray Body(uint8_t kind, uint32_t count, const QByteArray& values, const QByteArray& member = "M")
{
    // Built by hand, because Encode would refuse to produce most of these bodies. The values are
    // not checked against the count, so a test can make the two disagree.
    QByteArray b;
    b.append(static_cast<char>(kind));
    b += Be32(1) + Be32(0);
    // The name's length takes two bytes with the high one fixed at zero, so this helper serves
    // names of up to 255 bytes.
    b.append('\0').append(static_cast<char>(member.size())).append(member);
    b += Be32(count) + values;
    return b;
}

// Puts the true length in front, so a refusal must come from the body. Body(1, 0, {}) has 16
// bytes: 1 for the kind, 8 for two numbers, 2 for the name's length, 1 for "M" and 4 for the
// count.
QByteArray Framed(const QByteArray& body) { return Be32(static_cast<uint32_t>(body.size())) + body; }

TEST(RqmWire, UntrustworthyInputIsRefusedAndStaysRefused)
{
    // Each round opens an array that holds one value, two levels more than kMaxDepth. The case
    // below closes it with an empty text, so that depth is the one thing wrong.
    QByteArray deep;
    for (int i = 0; i < wire::kMaxDepth + 2; ++i)
        deep += "A" + Be32(1);
    // Each entry breaks one rule; the fourth, for instance, announces 100 bytes and brings 3. The
    // last has a length field and no body at all, so the reader must refuse on the number alone
    // and not wait for more.
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"unknown kind", Framed(Body(9, 0, {}))},
        {"kind 0", Framed(Body(0, 0, {}))},
        {"unknown value tag", Framed(Body(1, 1, "X"))},
        {"bytes longer than the frame", Framed(Body(1, 1, "B" + Be32(100) + "abc"))},
        {"more values announced than present", Framed(Body(1, 2, "B" + Be32(0)))},
        {"a count larger than the frame", Framed(Body(1, 1, "A" + Be32(0x7fffffff)))},
        {"bytes after the last value", Framed(Body(1, 1, "B" + Be32(0) + "junk"))},
        {"a key given twice", Framed(Body(1, 1, "C" + Be32(2) + "\x01" + Be32(1) + "k" + "B" + Be32(0) + "\x01" + Be32(1) + "k" + "B" + Be32(0)))},
        {"a bad key flag", Framed(Body(1, 1, "C" + Be32(1) + "\x02" + "B" + Be32(0)))},
        {"a record field named twice", Framed(Body(1, 1, "R" + Be32(2) + Be32(1) + "f" + Be32(0) + Be32(1) + "f" + Be32(0)))},
        {"nested too deeply", Framed(Body(1, 1, deep + "B" + Be32(0)))},
        {"shorter than a header", Be32(3) + "abc"},
        {"longer than the limit", Be32(wire::kMaxFrameBytes + 1)},
    };
    for (const auto& [what, bytes] : cases) {
        // A fresh reader for each case, since a refusal is permanent for the reader that made it.
        FrameReader reader;
        reader.Append(bytes);
        Frame f;
        EXPECT_EQ(reader.Next(f), FrameReader::Status::Bad) << what;
        EXPECT_FALSE(reader.Why().isEmpty()) << what;
        // Nothing after a bad frame is believed, not even a good one.
        QByteArray good;
        ASSERT_TRUE(wire::Encode(Frame{Kind::Reply, 1, 0, "M", {}}, good));
        // Once a length or a body is wrong there is no telling where the next frame begins, so the
        // reader has to stay in the Bad state.
        reader.Append(good);
        EXPECT_EQ(reader.Next(f), FrameReader::Status::Bad) << what;
    }
}

TEST(RqmWire, WhatHasNoWireFormIsNotSent)
{
    auto withContainer = std::make_shared<kernel::ZRVCollection>();
    // A KeyedContainer can be stored in a collection like any object, but it is none of the kinds
    // that the codec writes.
    withContainer->Add(kernel::ObjectPtr(std::make_shared<kernel::KeyedContainer>()), "lists");
    // Wraps a text in kMaxDepth + 1 arrays, one more than the limit.
    Value deep = QByteArray("x");
    for (int i = 0; i < wire::kMaxDepth + 1; ++i)
        deep = Value(std::make_shared<ArrayValue>(std::vector<Value>{deep}));
    // The text of kMaxFrameBytes bytes is too large because the header comes on top of it. The
    // long name fails for another reason: its length has to fit in two bytes.
    const std::vector<std::pair<const char*, Frame>> cases = {
        {"an object of another kind", Frame{Kind::Call, 1, 1, "M", {Value(withContainer)}}},
        {"a null collection", Frame{Kind::Call, 1, 1, "M", {Value(std::shared_ptr<kernel::ZRVCollection>())}}},
        {"a null record", Frame{Kind::Call, 1, 1, "M", {Value(std::shared_ptr<Record>())}}},
        {"nested too deeply", Frame{Kind::Call, 1, 1, "M", {deep}}},
        {"over the size limit", Frame{Kind::Call, 1, 1, "M", {QByteArray(wire::kMaxFrameBytes, 'x')}}},
        {"a member name over 65535 bytes", Frame{Kind::Call, 1, 1, QByteArray(70000, 'm'), {}}},
    };
    for (const auto& [what, frame] : cases) {
        // The old content must be gone after a failure, so that a caller who ignores the result
        // does not send leftovers.
        QByteArray out = "stale";
        QString why;
        EXPECT_FALSE(wire::Encode(frame, out, &why)) << what;
        EXPECT_TRUE(out.isEmpty()) << what;
        EXPECT_FALSE(why.isEmpty()) << what;
    }
    // Just under the limit still goes.
    QByteArray out;
    // Takes off the smallest body, 1 byte for the name "M", 5 for the text's tag and length, and 1
    // more to stay just below the limit. The reader must accept what Encode lets through.
    const int fits = wire::kMaxFrameBytes - wire::kMinBody - 1 - 5 - 1;
    EXPECT_TRUE(wire::Encode(Frame{Kind::Call, 1, 1, "M", {QByteArray(fits, 'x')}}, out));
    FrameReader reader;
    reader.Append(out);
    Frame back;
    EXPECT_EQ(reader.Next(back), FrameReader::Status::Frame);
}

TEST(RqmWire, SizesAreCountedAsEncodeWritesThem)
{
    typSettingsEntry row{"JSMITH", "VOSK", "TQPL", "GENERAL", "KEY", QByteArray(1000, 'v'), ""};
    // Includes a field whose name and value are both empty and a record without fields, where a
    // size counted by hand is easily off.
    auto records = std::make_shared<ArrayValue>(std::vector<Value>{
        Value(std::make_shared<Record>(Record{{"UserID", "A"}, {"", ""}})), Value(std::make_shared<Record>())});
    const std::vector<std::pair<const char*, Frame>> cases = {
        {"no values", Frame{Kind::Call, 1, 0, "Link.Hello", {}}},
        {"texts", Frame{Kind::Reply, 7, 3, "Message.Get.strUserName", {AllBytes(), QByteArray()}}},
        {"collection with objects inside", Frame{Kind::Call, 9, 2, "Message.MessageToRQM", {Value(Sample())}}},
        {"settings row", Frame{Kind::Event, 0, 2, "Request.DoneGettingSettings", {wire::Entry(row), wire::Bool(true)}}},
        {"records", Frame{Kind::Reply, 4, 2, "Request.ReturnMFAsArray", {Value(records)}}},
    };
    for (const auto& [what, frame] : cases) {
        QByteArray bytes;
        ASSERT_TRUE(wire::Encode(frame, bytes)) << what;
        // The counted size includes the four-byte length in front, as Encode's output does.
        EXPECT_EQ(wire::EncodedSize(frame), bytes.size()) << what;
    }

    // Past the cap it still counts, one byte at a time.
    const int fits = wire::kMaxFrameBytes - wire::kMinBody - 1 - 5;
    // With 0 extra the frame is encoded; with 1 it is refused, yet EncodedSize still gives the
    // true size, one byte more.
    for (int extra : {0, 1}) {
        const Frame frame{Kind::Reply, 1, 1, "M", {QByteArray(fits + extra, 'x')}};
        QByteArray bytes;
        EXPECT_EQ(wire::Encode(frame, bytes), extra == 0);
        EXPECT_EQ(wire::EncodedSize(frame), 4 + wire::kMaxFrameBytes + extra);
    }
    // A value with no wire form has no size either, and -1 cannot be confused with a real one.
    EXPECT_EQ(wire::EncodedSize(Frame{Kind::Call, 1, 1, "M", {Value(std::shared_ptr<Record>())}}), -1);
}

TEST(RqmWire, NumbersAndFlagsOnlyInTheirOneForm)
{
    // Each number has a single accepted spelling, so blanks, a plus sign, leading zeros and "-0"
    // are refused. Both ends of the 32-bit range pass, and 2147483648, one above it, does not.
    const std::vector<std::pair<QByteArray, std::optional<int32_t>>> longs = {
        {"0", 0}, {"-12", -12}, {"2147483647", INT32_MAX}, {"-2147483648", INT32_MIN}, {"", std::nullopt},
        {" 1", std::nullopt}, {"+1", std::nullopt}, {"01", std::nullopt}, {"1x", std::nullopt},
        {"2147483648", std::nullopt}, {"-0", std::nullopt},
    };
    for (const auto& [text, number] : longs)
        EXPECT_EQ(wire::AsLong(Value(text)), number) << text.toStdString();
    EXPECT_EQ(wire::AsBool(wire::Bool(true)), true);
    EXPECT_EQ(wire::AsBool(wire::Bool(false)), false);
    for (const char* text : {"", "True", "-1", "2"})
        EXPECT_EQ(wire::AsBool(Value(QByteArray(text))), std::nullopt) << text;
    // A settings entry has seven texts, so an array of six is refused rather than filled up.
    EXPECT_EQ(wire::AsEntry(Value(std::make_shared<ArrayValue>(std::vector<Value>(6, QByteArray("x"))))),
              std::nullopt);
}

TEST(RqmWire, RecordFieldsKeepTheirOrderAndMissingOnesRaise)
{
    Record r{{"UserID", "A"}, {"ServerUserName", "B"}};
    r.Set("Description", "C");
    // Setting an existing name replaces the value in place: the count stays at 3, not 4, and the
    // field keeps index 0.
    r.Set("UserID", "A2");
    ASSERT_EQ(r.Count(), 3);
    EXPECT_EQ(r.Fields()[0], Record::Field_t("UserID", "A2"));
    EXPECT_EQ(r.Field("Description"), "C");
    // Field names are case-sensitive, so "userid" does not find "UserID", and a missing field
    // raises error 438 instead of returning an empty text.
    EXPECT_EQ(testsupport::ErrorOf([&] { r.Field("userid"); }), 438);
}

}  // namespace
