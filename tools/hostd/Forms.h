#pragma once
// The host's print lines: one carriage-control byte, then the text. The two host kinds
// share the codes except the marker of a raw printer-sequence line.

#include <QByteArray>
#include <cstdint>

namespace hostd {

enum class HostKind { Mpe, Nebu };

HostKind KindFromText(const QByteArray& text);  // "NEBU" (any case) or MPE
QByteArray KindText(HostKind kind);

namespace forms {
// Code 129 + n: n blank lines, then the text.
QByteArray Advance(int blankLines, const QByteArray& text);
// Codes 0, 32, 128, 208: the text without advancing first.
QByteArray Single(const QByteArray& text, uint8_t code = 32);
// Code "1": a new page, then the text.
QByteArray Eject(const QByteArray& text);
// A raw printer sequence: the kind's marker, "ZRV", a 2-byte big-endian length, the bytes.
QByteArray Raw(HostKind kind, const QByteArray& sequence);
// A line that holds the MPE printer macro call (the converter looks for "&f4x").
QByteArray Macro();
// A single line with an embedded escape sequence.
QByteArray Escape(const QByteArray& text);
}  // namespace forms

// A small deterministic generator (splitmix64), the same everywhere.
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed) {}
    // Inline: the recipe lines draw several numbers each, mostly below constants.
    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    int Below(int n) { return n <= 1 ? 0 : int(Next() % uint64_t(n)); }  // 0..n-1
    template <typename T, size_t N> const T& Pick(const T (&items)[N]) { return items[Below(int(N))]; }

private:
    uint64_t state_;
};

uint64_t Mix(uint64_t a, uint64_t b);

}  // namespace hostd
