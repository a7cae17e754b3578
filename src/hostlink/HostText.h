#pragma once
// Reading the host's fixed-width text fields.

#include <QByteArrayView>
#include <QtGlobal>

namespace hostlink {

// The numeric value of a text field (record counts and widths, job numbers): blanks are
// skipped wherever they stand, digits are read from the left and reading stops at the
// first other character; no sign, no decimals; a text without digits reads as 0. A value
// beyond the range of qint64 saturates at its maximum (the remaining digits are read and
// change nothing).
qint64 NumericValue(QByteArrayView text);

// A size or count where the host must send one: digits only, blanks around allowed, at
// most 12 digits. False for anything else (a sign, a letter, nothing).
bool PlainNumber(QByteArrayView text, qint64* value);

}  // namespace hostlink
