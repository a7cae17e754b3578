/*
 * Prepares ids for matching and converts between raw bytes, one-character-per-byte text and ASCII
 * JSON literals, keeping no state.
 */
#include "suited/Bytes.h"

#include "platform/runtime/Strings.h"

namespace suited {

QByteArray Norm(const QByteArray& text)
{
    return rt::UCase(rt::RTrim(text));
}

std::optional<QByteArray> BytesOfText(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text) {
        // One character above U+00FF voids the whole text, so no caller gets a shortened byte
        // string; an empty text gives empty bytes, not none.
        if (c.unicode() > 0xFF)
            return std::nullopt;
        bytes.append(static_cast<char>(c.unicode()));
    }
    return bytes;
}

QString TextOfBytes(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes);
}

QByteArray JsonString(const QByteArray& bytes)
{
    static const char kHex[] = "0123456789abcdef";
    QByteArray out;
    out.reserve(bytes.size() + 2);
    out.append('"');
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b == '"' || b == '\\') {
            out.append('\\');
            out.append(ch);
        } else if (b >= 0x20 && b < 0x7F) {
            out.append(ch);
        } else {
            out.append("\\u00");
            out.append(kHex[b >> 4]);
            out.append(kHex[b & 0xF]);
        }
    }
    out.append('"');
    return out;
}

}  // namespace suited
