// The local-copy cipher: unscrambling any bytes gives the input back or a shorter text, the
// same in the caller's buffer and piece by piece; scrambling received text and unscrambling
// it gives the text back. The first three bytes choose the key row, offset and prefix length.

#include "FuzzTarget.h"
#include "util/Cipher.h"

#include <QByteArray>

namespace {

struct DrawReset {
    ~DrawReset() { util::SetCipherDrawForTesting({}); }
};

// Unscrambles `copy` piece by piece, in pieces whose sizes the copy's own bytes choose.
QByteArray InPieces(const QByteArray& copy, const util::PieceUnscrambler& pieces) {
    QByteArray text = copy.mid(pieces.HeaderLength());
    qsizetype offset = 0;
    while (offset < text.size()) {
        const qsizetype count = qMin<qsizetype>(text.size() - offset, 1 + uchar(text[offset]) % 97);
        pieces.Apply(text.data() + offset, count, offset);
        offset += count;
    }
    return text;
}

// Both forms of eDecrypt and the piecewise one agree; returns what eDecrypt gives.
QByteArray CheckUnscramble(const QByteArray& copy) {
    const QByteArray text = util::StringEncryptORDecrypt(copy, util::eDecrypt);
    QByteArray same = copy;
    util::StringEncryptORDecryptSameVar(same, util::eDecrypt);
    fuzz::Check(same == text, "both forms unscramble alike");
    const auto pieces = util::PieceUnscrambler::FromHead(QByteArrayView(copy).first(qMin(copy.size(), util::kCipherHeadLength)),
                                                         copy.size());
    fuzz::Check(pieces.has_value() == (text != copy), "the piecewise reader takes the copies eDecrypt converts");
    if (text != copy) {
        fuzz::Check(copy.startsWith(util::kCipherMarker), "only a marked copy is unscrambled");
        fuzz::Check(text.size() < copy.size(), "unscrambling removes the header");
        fuzz::Check(InPieces(copy, *pieces) == text, "piece by piece gives what eDecrypt gives");
    }
    return text;
}

}  // namespace

ZRV_FUZZ_TARGET(Cipher) {
    if (size < 3)
        return;
    const util::CipherDraw draw{1 + data[0] % 30, 4 + data[1] % 57, 4 + data[2] % 27};
    const DrawReset reset;
    util::SetCipherDrawForTesting([draw] { return draw; });
    const QByteArray input(reinterpret_cast<const char*>(data) + 3, static_cast<qsizetype>(size) - 3);

    CheckUnscramble(input);

    QByteArray scrambled = input;
    const bool did = util::ScrambleReceivedSameVar(scrambled);
    fuzz::Check(did == (input.size() >= util::kCipherMinimumLength), "received text of 30 bytes or more is scrambled");
    if (!did) {
        fuzz::Check(scrambled == input, "short text stays as it is");
        return;
    }
    fuzz::Check(scrambled.startsWith(util::kCipherMarker), "a scrambled copy begins with the marker");
    fuzz::Check(scrambled.size() == input.size() + 14 + draw.L, "the header is the marker, three fields and the prefix");
    fuzz::Check(util::StringEncryptORDecrypt(scrambled, util::eEncrypt) == scrambled, "a scrambled copy is not scrambled twice");
    if (!input.startsWith(util::kCipherMarker))
        fuzz::Check(util::StringEncryptORDecrypt(input, util::eEncrypt) == scrambled, "both scramblers agree");
    fuzz::Check(CheckUnscramble(scrambled) == input, "unscrambling gives the received text back");
}
