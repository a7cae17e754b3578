/*
 * Reads and writes fixed-position fields of byte records, as blank-padded text or as big-endian
 * numbers. A write past the record's end first extends it with blanks.
 */
#include "hostd/Records.h"

namespace hostd {

QByteArray Get(const QByteArray& record, Slice s) { return record.mid(s.offset, s.width); }

void Put(QByteArray& record, Slice s, const QByteArray& value) {
    if (record.size() < s.offset + s.width)
        record = record.leftJustified(s.offset + s.width, ' ');
    record.replace(s.offset, s.width, Pad(value, s.width));
}

uint32_t GetBigEndian(const QByteArray& record, Slice s) {
    uint32_t v = 0;
    // Stops at the record's end, so a field cut short is built from the bytes present.
    for (int i = 0; i < s.width && s.offset + i < record.size(); ++i)
        v = (v << 8) | uint8_t(record[s.offset + i]);
    return v;
}

void PutBigEndian(QByteArray& record, Slice s, uint32_t value) {
    QByteArray bytes(s.width, '\0');
    // Works from the last byte back: 258 in four bytes becomes 00 00 01 02.
    for (int i = s.width - 1; i >= 0; --i) {
        bytes[i] = char(uint8_t(value & 0xFF));
        value >>= 8;
    }
    if (record.size() < s.offset + s.width)
        record = record.leftJustified(s.offset + s.width, ' ');
    record.replace(s.offset, s.width, bytes);
}

QByteArray Blank(int width) { return QByteArray(width, ' '); }

QByteArray Pad(const QByteArray& text, int width) { return text.left(width).leftJustified(width, ' '); }

}  // namespace hostd
