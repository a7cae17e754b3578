#pragma once
// Byte texts as the server keeps and compares them, and their one text form outside the
// wire: in the seed, the admin socket and the log each character U+0000..U+00FF stands
// for the byte of the same value.

#include <QByteArray>
#include <QString>
#include <optional>

namespace suited {

// Trailing blanks cut and case raised: the form in which ids are matched.
QByteArray Norm(const QByteArray& text);

// The bytes of a text whose characters are all U+0000..U+00FF; none otherwise.
std::optional<QByteArray> BytesOfText(const QString& text);
// The text that stands for these bytes.
QString TextOfBytes(const QByteArray& bytes);

// A JSON string literal (quotes included) for these bytes, in plain ASCII: printable
// characters stay, everything else is written \u00XX.
QByteArray JsonString(const QByteArray& bytes);

}  // namespace suited
