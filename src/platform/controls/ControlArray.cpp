/*
 * Builds array member names and splits them again with a regular expression.
 */
#include "platform/controls/ControlArray.h"

#include <QRegularExpression>

namespace controls {

QString ControlArrayName(const QString& name, int index)
{
    return name + QLatin1Char('(') + QString::number(index) + QLatin1Char(')');
}

std::optional<ArrayMemberName> ParseControlArrayName(const QString& objectName)
{
    // The first group is greedy, so only the last parentheses count: "a(1)(2)" gives "a(1)" and 2.
    static const QRegularExpression re(QStringLiteral("^(.+)\\((-?\\d+)\\)$"));
    const auto m = re.match(objectName);
    if (!m.hasMatch())
        return std::nullopt;
    return ArrayMemberName{m.captured(1), m.captured(2).toInt()};
}

}  // namespace controls
