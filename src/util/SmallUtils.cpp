/*
 * Tests text for being blank and throws runtime errors on behalf of other code.
 */
#include "util/SmallUtils.h"

namespace util {

bool IsBlank(const QString& text)
{
    // Empty text is blank; a tab or line end is not.
    for (QChar c : text)
        if (c != QLatin1Char(' '))
            return false;
    return true;
}

bool IsBlank(const QByteArray& text)
{
    for (char c : text)
        if (c != ' ')
            return false;
    return true;
}

void RaiseError(int32_t number, const QString& source, const QString& description)
{
    throw rt::RuntimeError(number, source, description);
}

}  // namespace util
