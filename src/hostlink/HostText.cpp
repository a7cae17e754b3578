/*
 * Turns blank-padded digits into numbers in two ways: one returns whatever it could read, the
 * other rejects the whole text.
 */
#include "hostlink/HostText.h"

#include <limits>

namespace hostlink {

qint64 NumericValue(QByteArrayView text)
{
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    qint64 value = 0;
    for (const char c : text) {
        if (c == ' ')
            continue;
        if (c < '0' || c > '9')
            break;
        const int digit = c - '0';
        // Tested before multiplying, so the product cannot overflow; once at kMax, the value stays
        // there.
        value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
    }
    return value;
}

bool PlainNumber(QByteArrayView text, qint64* value)
{
    qsizetype from = 0, to = text.size();
    while (from < to && text[from] == ' ')
        ++from;
    while (to > from && text[to - 1] == ' ')
        --to;
    // Twelve digits stay far below the range of qint64, so the loop needs no overflow test.
    if (from == to || to - from > 12)
        return false;
    qint64 n = 0;
    for (qsizetype i = from; i < to; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        n = n * 10 + (text[i] - '0');
    }
    *value = n;
    return true;
}

}  // namespace hostlink
