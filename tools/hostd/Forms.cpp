/*
 * Builds print lines as byte strings whose first byte is the carriage-control code, and turns host
 * kinds to and from text. Mix derives one number from two.
 */
#include "hostd/Forms.h"

namespace hostd {

HostKind KindFromText(const QByteArray& text) {
    // Anything but NEBU, empty text included, gives Mpe.
    return text.trimmed().toUpper() == "NEBU" ? HostKind::Nebu : HostKind::Mpe;
}

QByteArray KindText(HostKind kind) { return kind == HostKind::Nebu ? "NEBU" : "MPE"; }

namespace forms {

QByteArray Advance(int blankLines, const QByteArray& text) {
    // Two blank lines give 131; the bound keeps the code within 129 to 191.
    QByteArray line(1, char(uint8_t(129 + qBound(0, blankLines, 62))));
    return line + text;
}

QByteArray Single(const QByteArray& text, uint8_t code) { return QByteArray(1, char(code)) + text; }

QByteArray Eject(const QByteArray& text) { return "1" + text; }

QByteArray Raw(HostKind kind, const QByteArray& sequence) {
    QByteArray line;
    line += char(uint8_t(kind == HostKind::Nebu ? 128 : 208));
    line += char(uint8_t(255));
    line += "ZRV";
    const int n = int(sequence.size());
    // High byte first: 266 bytes give 1 and 10. Two bytes hold a length of at most 65535.
    line += char(uint8_t((n >> 8) & 0xFF));
    line += char(uint8_t(n & 0xFF));
    return line + sequence;
}

QByteArray Macro() { return Single(QByteArray("\x1b&f4X\x1b&f1x3X"), 208); }

QByteArray Escape(const QByteArray& text) { return Single(QByteArray("\x1b(s16.66H") + text, 32); }

}  // namespace forms

uint64_t Mix(uint64_t a, uint64_t b) {
    Rng r(a * 0x100000001B3ULL ^ b);
    return r.Next();
}

}  // namespace hostd
