#pragma once
// Every name that the hand-off copy's name could take for a stem and type taken by an empty
// file: the month, the second, a counter 01 to 99 and the stem and type. This month's and,
// should the month turn meanwhile, the next one's.

#include <QDateTime>
#include <QFile>
#include <QSet>
#include <QString>

namespace testsupport {

inline void TakeEveryName(const QString& folder, const QString& stem, const QString& type)
{
    const QDateTime now = QDateTime::currentDateTime();
    const auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    for (const int month : QSet<int>{now.date().month(), now.addSecs(120).date().month()})
        for (int second = 0; second < 60; ++second)
            for (int counter = 1; counter <= 99; ++counter) {
                QFile f(folder + two(month) + two(second) + two(counter) + stem + type);
                (void)f.open(QIODevice::WriteOnly);
            }
}

}  // namespace testsupport
