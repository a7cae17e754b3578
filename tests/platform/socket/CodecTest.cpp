/*
 * Checks the wire codec from both ends: frames go through Encode and come back through a Decoder,
 * and hand-built byte strings pin the layout where a round trip alone would hide a matching
 * mistake on both sides. The helpers build the bytes, and Drain pulls frames until the decoder
 * reports something other than a frame. Later tests cover chunked input, the size cap, malformed
 * and cut input, and the typed messages on top of plain frames. A decoder keeps state between
 * calls, so each test or case starts with a new one.
 */
#include "platform/socket/Codec.h"

#include <QBuffer>
#include <gtest/gtest.h>
#include <random>

using hostwire::Decoder;
using hostwire::Frame;

namespace {

QByteArray AllBytes() {
    QByteArray bytes;
    // The counter is an int because a char could never reach 256, so the loop would not end.
    for (int b = 0; b < 256; ++b) bytes.append(char(b));
    return bytes;
}

QByteArray Encoded(const Frame& frame) {
    QByteArray out;
    // EXPECT rather than ASSERT, because the fatal form returns without a value and so compiles
    // only in void functions.
    EXPECT_TRUE(hostwire::Encode(frame, out));
    return out;
}

// Builds the four-byte big-endian length by hand, independently of the codec: U32(22) gives 00 00
// 00 16.
QByteArray U32(uint32_t v) {
    QByteArray out;
    out.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
    return out;
}

// Decodes everything fed so far; the statuses seen besides the frames.
std::vector<Frame> Drain(Decoder& decoder, Decoder::Status* last = nullptr) {
    std::vector<Frame> frames;
    Frame frame;
    Decoder::Status status;
    while ((status = decoder.Next(frame)) == Decoder::Status::Frame) frames.push_back(frame);
    // The loop ends on the first status that isn't Frame, so this is NeedMore or Bad and tells the
    // caller why decoding stopped.
    if (last) *last = status;
    return frames;
}

void ExpectSame(const std::vector<Frame>& got, const std::vector<Frame>& want) {
    // Fatal, because the loop below indexes want by got's size. It leaves only this helper; the
    // calling test runs on.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].kind, want[i].kind) << "frame " << i;
        EXPECT_EQ(got[i].fields, want[i].fields) << "frame " << i;
    }
}

std::vector<Frame> SampleFrames() {
    std::vector<Frame> frames;
    frames.push_back(Frame{"HELLO", {"1", "NEBU"}});
    // The explicit length keeps the single zero byte; built from the bare literal, the array would
    // end at that zero and be empty.
    frames.push_back(Frame{"REPLY", {AllBytes(), QByteArray(), QByteArray("\x00", 1), "\x0C\x1B\x80\xFF"}});
    frames.push_back(Frame{"", {}});
    frames.push_back(Frame{"X", {QByteArray(), QByteArray(), QByteArray()}});
    // 70000 bytes don't fit in 16 bits, so the length needs its third byte. The factor 7 shares no
    // divisor with 256, so every 256 bytes run through all byte values and a shifted or dropped
    // byte shows.
    QByteArray big(70000, '\0');
    for (qsizetype i = 0; i < big.size(); ++i) big[i] = char(i * 7);
    frames.push_back(Frame{"REPLY", {big}});
    // Each byte value stands once as a kind and once as a field, so the codec can't treat any of
    // them as a delimiter.
    for (int b = 0; b < 256; ++b) frames.push_back(Frame{QByteArray(1, char(b)), {QByteArray(1, char(b))}});
    return frames;
}

}  // namespace

// The byte layout is what the daemon relies on.
TEST(HostWire, LayoutIsLengthPrefixedFieldsBigEndian) {
    // The outer length counts the body but not itself: (4 + 5) + (4 + 1) + (4 + 4) = 22. The kind
    // is written like a field, ahead of the others.
    const QByteArray want = U32(22) + U32(5) + "HELLO" + U32(1) + "1" + U32(4) + "NEBU";
    EXPECT_EQ(Encoded(Frame{"HELLO", {"1", "NEBU"}}), want);
    // Even an empty frame has a body of 4 bytes, the zero length of its kind.
    EXPECT_EQ(Encoded(Frame{"", {}}), U32(4) + U32(0));
    QByteArray out = "keep";
    EXPECT_TRUE(hostwire::Encode(Frame{"A", {}}, out));
    EXPECT_EQ(out, "keep" + U32(5) + U32(1) + "A") << "appends";
}

TEST(HostWire, EveryByteValueAndEmptyFieldsSurvive) {
    const std::vector<Frame> frames = SampleFrames();
    QByteArray stream;
    for (const Frame& f : frames) stream += Encoded(f);
    Decoder decoder;
    decoder.Feed(stream);
    Decoder::Status last;
    ExpectSame(Drain(decoder, &last), frames);
    // NeedMore with nothing buffered means the stream ended exactly on a frame boundary.
    EXPECT_EQ(last, Decoder::Status::NeedMore);
    EXPECT_EQ(decoder.Buffered(), 0);
}

TEST(HostWire, AnyChunkingGivesTheSameFrames) {
    const std::vector<Frame> frames = SampleFrames();
    QByteArray stream;
    for (const Frame& f : frames) stream += Encoded(f);

    struct Case {
        const char* name;
        std::function<qsizetype(qsizetype)> next;  // size of the chunk starting at an offset
    };
    // A fixed seed makes a failing run repeatable. The engine is shared, so the device round goes
    // on with the sequence and cuts the stream differently from the memory round.
    std::mt19937 random(7);
    const std::vector<Case> cases = {
        {"byte by byte", [](qsizetype) { return qsizetype(1); }},
        {"three bytes", [](qsizetype) { return qsizetype(3); }},
        {"coalesced", [&](qsizetype) { return stream.size(); }},
        {"random", [&](qsizetype) { return qsizetype(random() % 9000 + 1); }},
    };
    // Fed from memory, or read from a device straight into the decoder (asking for more than
    // the device holds, so that each read comes back short).
    for (const bool fromDevice : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (fromDevice ? ", from a device" : ", from memory"));
            Decoder decoder;
            std::vector<Frame> got;
            for (qsizetype at = 0; at < stream.size();) {
                // Clips the last chunk to what is left. With 2 bytes remaining, the three-byte
                // case feeds 2.
                const qsizetype n = std::min(c.next(at), stream.size() - at);
                const qsizetype before = decoder.Buffered();
                if (fromDevice) {
                    QBuffer device;
                    // The data must be set before the device is opened, as QBuffer ignores setData
                    // on an open buffer.
                    device.setData(stream.mid(at, n));
                    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
                    // The count returned must be what the device gave, n, and not the n + 3 asked
                    // for.
                    ASSERT_EQ(decoder.Feed(device, n + 3), n);
                } else {
                    decoder.Feed(stream.constData() + at, n);
                }
                ASSERT_EQ(decoder.Buffered(), before + n) << "only the bytes that came are held";
                at += n;
                // Draining after each chunk makes the decoder keep a partial frame across calls
                // instead of seeing the whole stream first.
                for (Frame& f : Drain(decoder)) got.push_back(std::move(f));
            }
            ExpectSame(got, frames);
            EXPECT_EQ(decoder.Buffered(), 0);
        }
    }
}

TEST(HostWire, TheCapHoldsBothWays) {
    // Body exactly at the cap: kind field (4 + 1) and one field filling the rest.
    const qsizetype fill = hostwire::kMaxFrameBytes - 4 - 1 - 4;
    const Frame atCap{"R", {QByteArray(fill, 'x')}};
    QByteArray bytes;
    ASSERT_TRUE(hostwire::Encode(atCap, bytes));
    // The body is 4 + 1 + 4 + fill, exactly the cap. The four bytes of the outer length come on
    // top and don't count towards it.
    EXPECT_EQ(bytes.size(), hostwire::kMaxFrameBytes + 4);
    Decoder decoder;
    decoder.Feed(bytes);
    ExpectSame(Drain(decoder), {atCap});

    QByteArray untouched = "before";
    // One byte more puts the body over the cap. Encode must decide that before it appends, or a
    // caller collecting several frames would be left with half of one.
    EXPECT_FALSE(hostwire::Encode(Frame{"R", {QByteArray(fill + 1, 'x')}}, untouched));
    EXPECT_EQ(untouched, "before");

    // An oversized length is refused on its four bytes, before any body arrives.
    Decoder big;
    big.Feed(U32(uint32_t(hostwire::kMaxFrameBytes) + 1));
    Frame frame;
    EXPECT_EQ(big.Next(frame), Decoder::Status::Bad);
    EXPECT_FALSE(big.Why().isEmpty());

    // The same when the length is read from a device straight into the decoder.
    QBuffer device;
    device.setData(U32(uint32_t(hostwire::kMaxFrameBytes) + 1) + "body");
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    Decoder fromDevice;
    // Takes only the length out of the 8 bytes in the device, so the refusal can't depend on the
    // body.
    ASSERT_EQ(fromDevice.Feed(device, 4), 4);
    EXPECT_EQ(fromDevice.Next(frame), Decoder::Status::Bad);
    EXPECT_EQ(fromDevice.Feed(device, 4), 0) << "nothing more is taken in once bad";
}

TEST(HostWire, MalformedFramesAreRefusedAndStayRefused) {
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // A body needs at least 4 bytes for its kind's length, so 0 and 3 are too short. In the third
    // case a 5-byte kind has 4 bytes left; in the fourth, 7 - 4 - 1 leaves "xy", too short for a
    // length, and "trailing" must not be borrowed to fill it. The last two would slip past 32-bit
    // arithmetic: 4 + 0xFFFFFFFF wraps to 3, and 0x80000004 is negative when signed.
    const std::vector<Case> cases = {
        {"length zero", U32(0)},
        {"length under one field", U32(3) + "abc"},
        {"field runs past its frame", U32(8) + U32(5) + "abcd"},
        {"field length cut by the frame's end", U32(7) + U32(1) + "A" + "xy" + "trailing"},
        {"huge field length", U32(8) + U32(0xFFFFFFFFu) + "abcd"},
        {"length with the top bit", U32(0x80000004u) + U32(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Decoder decoder;
        // Good, bad and good frames arrive in one piece. The first must come out, and the last
        // must never be reached.
        decoder.Feed(Encoded(Frame{"HELLO", {"1", "MPE"}}) + c.bytes + Encoded(Frame{"OK", {}}));
        Frame frame;
        ASSERT_EQ(decoder.Next(frame), Decoder::Status::Frame) << "the good frame before still comes";
        EXPECT_EQ(decoder.Next(frame), Decoder::Status::Bad);
        decoder.Feed(Encoded(Frame{"OK", {}}));
        EXPECT_EQ(decoder.Next(frame), Decoder::Status::Bad) << "bad is final";
    }
}

TEST(HostWire, TruncatedInputWaitsForMore) {
    const QByteArray whole = Encoded(Frame{"REPLY", {"abc", QByteArray()}});
    // The whole frame is 4 + 9 + 7 + 4 = 24 bytes, so the cuts run from 0 to 23 and fall inside
    // every length and value. At 20 only the empty last field's length is absent, and the frame
    // still isn't complete.
    for (qsizetype cut = 0; cut < whole.size(); ++cut) {
        Decoder decoder;
        decoder.Feed(whole.left(cut));
        Frame frame;
        // Asking too early must leave the buffered part intact, since the rest fed next has to
        // complete the same frame.
        EXPECT_EQ(decoder.Next(frame), Decoder::Status::NeedMore) << "cut at " << cut;
        decoder.Feed(whole.mid(cut));
        EXPECT_EQ(decoder.Next(frame), Decoder::Status::Frame) << "cut at " << cut;
    }
}

TEST(HostWire, TypedFramesRoundTrip) {
    hostwire::Request request;
    // Value i is i bytes of 0x80 + i: the first is empty, the third is 82 82. All differ, so two
    // swapped fields would show.
    for (int i = 0; i < hostwire::kRequestFieldCount; ++i) request.values[size_t(i)] = QByteArray(i, char(0x80 + i));
    request.setOrder = {"cmd", "Message", "Task_App", "Param6_2"};
    hostwire::Request gotRequest;
    ASSERT_TRUE(hostwire::FromFrame(hostwire::ToFrame(request), gotRequest));
    EXPECT_EQ(gotRequest.values, request.values);
    EXPECT_EQ(gotRequest.setOrder, request.setOrder);

    hostwire::Reply reply;
    reply.header[5] = "05";
    reply.header[22] = "\x00\xFF";
    reply.info = AllBytes();
    hostwire::Reply gotReply;
    ASSERT_TRUE(hostwire::FromFrame(hostwire::ToFrame(reply), gotReply));
    EXPECT_EQ(gotReply.header, reply.header);
    EXPECT_EQ(gotReply.info, reply.info);

    hostwire::Framing framing{"k1", "k2", "\x01", "\x02"};
    hostwire::Framing gotFraming;
    ASSERT_TRUE(hostwire::FromFrame(hostwire::ToFrame(framing), gotFraming));
    EXPECT_EQ(gotFraming.keyString1, "k1");
    EXPECT_EQ(gotFraming.endSentinel, "\x02");

    hostwire::Hello hello;
    ASSERT_TRUE(hostwire::FromFrame(hostwire::ToFrame(hostwire::Hello{"1", "NEBU"}), hello));
    EXPECT_EQ(hello.hostKind, "NEBU");
}

TEST(HostWire, TypedFramesCheckKindCountAndNames) {
    QString why;
    hostwire::Reply reply;
    EXPECT_FALSE(hostwire::FromFrame(Frame{"REPLY", QList<QByteArray>(23)}, reply, &why)) << "one field short";
    EXPECT_FALSE(why.isEmpty());
    // 24 is the right count for a reply, 23 header fields and the info, so only the wrong kind can
    // cause this refusal.
    EXPECT_FALSE(hostwire::FromFrame(Frame{"REQ", QList<QByteArray>(24)}, reply));
    hostwire::Hello hello;
    EXPECT_FALSE(hostwire::FromFrame(Frame{"HELLO", {"1"}}, hello));
    hostwire::Request request;
    QList<QByteArray> fields(hostwire::kRequestFieldCount);
    EXPECT_TRUE(hostwire::FromFrame(Frame{"REQ", fields}, request)) << "an empty set list";
    // The field is spelled Task_App; a set name that differs only in case fails the whole request.
    EXPECT_FALSE(hostwire::FromFrame(Frame{"REQ", fields + QList<QByteArray>{"task_app"}}, request))
        << "names are exact";
    EXPECT_FALSE(hostwire::FromFrame(Frame{"REQ", QList<QByteArray>(hostwire::kRequestFieldCount - 1)}, request));
}

TEST(HostWire, FieldNames) {
    EXPECT_STREQ(hostwire::RequestFieldName(0), "Task_App");
    EXPECT_STREQ(hostwire::RequestFieldName(8), "Encrypt");
    EXPECT_STREQ(hostwire::RequestFieldName(19), "RecordWidth");
    EXPECT_STREQ(hostwire::RequestFieldName(22), "ParamH");
    EXPECT_STREQ(hostwire::RequestFieldName(hostwire::kMessageField), "Message");
    EXPECT_STREQ(hostwire::RequestFieldName(hostwire::kParam6_2Field), "Param6_2");
    // An index past the end gives an empty string, not null, which EXPECT_STREQ would tell apart.
    EXPECT_STREQ(hostwire::RequestFieldName(26), "");
    // Going from index to name and back also proves that no two fields share a name.
    for (int i = 0; i < hostwire::kRequestFieldCount; ++i)
        EXPECT_EQ(hostwire::RequestFieldIndex(hostwire::RequestFieldName(i)), i);
    // An unknown name gives -1, so callers must check before using the result as an index.
    EXPECT_EQ(hostwire::RequestFieldIndex("nope"), -1);
}
