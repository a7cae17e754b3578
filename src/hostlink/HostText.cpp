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
        value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
    }
    return value;
}

}  // namespace hostlink
