/*
 * Sorts session value names into kinds by the lists in WireNames, matching case exactly, and
 * brings a value's text into the one form its kind is stored in.
 */
#include "suited/Properties.h"

#include "platform/rqm/WireNames.h"

namespace suited {

std::optional<PropertyKind> KindOfProperty(const QString& name)
{
    for (const char* n : rqm::names::kMessageTextProperties)
        if (name == QLatin1String(n))
            return PropertyKind::Text;
    for (const char* n : rqm::names::kMessageLongProperties)
        if (name == QLatin1String(n))
            return PropertyKind::Long;
    for (const char* n : rqm::names::kMessageFlagProperties)
        if (name == QLatin1String(n))
            return PropertyKind::Flag;
    if (name == QLatin1String(rqm::names::kMessageSessCombo))
        return PropertyKind::Flag;
    if (name == QLatin1String(rqm::names::kMessageServerDate) || name == QLatin1String(rqm::names::kMessageServerTime))
        return PropertyKind::DateOrTime;
    return std::nullopt;
}

std::optional<QByteArray> StoredForm(PropertyKind kind, const QByteArray& text)
{
    switch (kind) {
    case PropertyKind::Text:
    case PropertyKind::DateOrTime:
        return text;
    case PropertyKind::Long: {
        bool ok = false;
        const qlonglong n = text.trimmed().toLongLong(&ok);
        // The text is read as 64 bits first, so 2147483648 parses and is then refused by range
        // instead of wrapping to a negative number.
        if (!ok || n < INT32_MIN || n > INT32_MAX)
            return std::nullopt;
        return QByteArray::number(n);
    }
    case PropertyKind::Flag: {
        const QByteArray t = text.trimmed().toLower();
        // Case and outer blanks do not count, and -1 is true as well as 1: " TRUE " and "-1" both
        // become "1".
        if (t == "1" || t == "true" || t == "-1")
            return QByteArray("1");
        if (t == "0" || t == "false")
            return QByteArray("0");
        return std::nullopt;
    }
    }
    return std::nullopt;
}

}  // namespace suited
