// The host daemon's wire: any byte stream, cut into any chunks, gives the same frames; every
// frame handed out re-encodes to exactly the bytes it came from; a typed frame read back
// gives the same frame; a refused stream stays refused.

#include "FuzzTarget.h"
#include "platform/socket/Codec.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace {

// Decodes one input twice, fed whole and then in small pseudo-random chunks, and compares the two
// Run results. After each chunk Drain empties the decoder and checks each frame against its slice
// of the stream. The frames of the whole run then go through ReadBack as each typed form.
struct Run {
    QList<hostwire::Frame> frames;
    QList<QByteArray> bytes;  // the stream bytes each frame came from
    // An empty stream never enters the feeding loop in Decode and so ends with this value, like a
    // stream that stops mid-frame.
    hostwire::Decoder::Status last = hostwire::Decoder::Status::NeedMore;
};

// Takes every frame out that is whole, checking each against the bytes it consumed.
void Drain(hostwire::Decoder& decoder, const QByteArray& stream, qsizetype& used, qsizetype fed, Run& run) {
    for (;;) {
        const qsizetype before = decoder.Buffered();
        hostwire::Frame frame;
        const auto status = decoder.Next(frame);
        run.last = status;
        if (status == hostwire::Decoder::Status::Bad) {
            fuzz::Check(!decoder.Why().isEmpty(), "a refused stream says why");
            return;
        }
        fuzz::Check(decoder.Why().isEmpty(), "only a refused stream has a reason");
        if (status == hostwire::Decoder::Status::NeedMore) {
            const qint64 announced = decoder.Announced();
            fuzz::Check(announced <= hostwire::kMaxFrameBytes + 4, "an oversized length is refused before its body");
            // A value of -1 skips the comparison; any other must exceed what is buffered, or
            // Next() held back a complete frame.
            fuzz::Check(announced == -1 || decoder.Buffered() < announced, "a whole frame is handed out");
            fuzz::Check(decoder.Buffered() == fed - used, "every byte fed is kept until its frame is whole");
            return;
        }
        // The drop in Buffered() across Next() is the frame's length: 12 bytes before and 5 after
        // mean it took 7, and used then moves on 7 to where the next frame starts.
        const qsizetype taken = before - decoder.Buffered();
        const QByteArray consumed = stream.mid(used, taken);
        used += taken;
        QByteArray again;
        fuzz::Check(hostwire::Encode(frame, again), "an accepted frame encodes");
        fuzz::Check(again == consumed, "an accepted frame re-encodes to its own bytes");
        run.frames.append(frame);
        run.bytes.append(consumed);
    }
}

Run Decode(const QByteArray& stream, uint32_t seed) {
    hostwire::Decoder decoder;
    Run run;
    qsizetype fed = 0, used = 0;
    uint32_t state = seed | 1;
    while (fed < stream.size() && run.last != hostwire::Decoder::Status::Bad) {
        qsizetype chunk = stream.size() - fed;
        // Seed 0 feeds the whole stream at once. Otherwise chunks are 1 to 9 bytes, capped by what
        // is left: seed 2 makes state 3, then 3310558080, whose upper half 50515 leaves 7 modulo
        // 9, so 8 bytes go in first.
        if (seed != 0) {
            state = state * 1103515245u + 12345u;
            chunk = qMin<qsizetype>(chunk, 1 + (state >> 16) % 9);
        }
        decoder.Feed(stream.constData() + fed, chunk);
        fed += chunk;
        Drain(decoder, stream, used, fed, run);
    }
    if (run.last == hostwire::Decoder::Status::Bad) {
        // Feeding stopped at the refusal, so fresh bytes are pushed in to show that they cannot
        // revive the decoder.
        decoder.Feed(QByteArray(16, '\0'));
        hostwire::Frame frame;
        fuzz::Check(decoder.Next(frame) == hostwire::Decoder::Status::Bad, "a refused stream stays refused");
    }
    return run;
}

bool SameFrame(const hostwire::Frame& a, const hostwire::Frame& b) { return a.kind == b.kind && a.fields == b.fields; }

template <typename Typed>
void ReadBack(const hostwire::Frame& frame) {
    Typed typed;
    QString why;
    // Refusal is a normal outcome here, since every frame is tried as all four types; it only has
    // to give a reason.
    if (!hostwire::FromFrame(frame, typed, &why)) {
        fuzz::Check(!why.isEmpty(), "a refused frame says why");
        return;
    }
    fuzz::Check(SameFrame(hostwire::ToFrame(typed), frame), "a typed frame gives back the frame it was read from");
}

}  // namespace

ZRV_FUZZ_TARGET(HostWire) {
    const QByteArray stream(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const Run whole = Decode(stream, 0);
    // The seed depends on the input alone, so a failing input repeats with the same chunks.
    const Run cut = Decode(stream, static_cast<uint32_t>(size) * 2654435761u + (size ? data[0] : 0u));
    fuzz::Check(whole.last == cut.last, "the chunking does not change whether a stream is refused");
    fuzz::Check(whole.bytes == cut.bytes, "the chunking does not change the frames");
    for (const auto& frame : whole.frames) {
        ReadBack<hostwire::Hello>(frame);
        ReadBack<hostwire::Request>(frame);
        ReadBack<hostwire::Framing>(frame);
        ReadBack<hostwire::Reply>(frame);
    }
}
