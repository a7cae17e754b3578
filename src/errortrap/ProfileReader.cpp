/*
 * Looks up one setting in a single pass from the top, remembering whether the current line lies in
 * the wanted section, and stops at the first matching key. Each return goes through Cut, so the
 * length limit holds for the default as well. Unquote is applied only to a value found in the
 * file, before the cut.
 */
#include "errortrap/ProfileReader.h"

#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Paths.h"


namespace errortrap {

namespace {

QString Cut(const QString& value, int bufferSize)
{
    // One place is kept for a terminator: a size of 5 lets 4 characters through, a size of 1 none.
    if (bufferSize <= 0)
        return {};
    return value.left(bufferSize - 1);
}

QString Unquote(QString value)
{
    value = value.trimmed();
    // The size check keeps a lone quote from counting as both ends. Blanks inside the quotes
    // survive, as trimming came first.
    if (value.size() >= 2 && ((value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
                              || (value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\'')))))
        value = value.mid(1, value.size() - 2);
    return value;
}

}  // namespace

QString GetPrivateProfileString(const QString& section, const QString& key, const QString& defaultValue,
                                int bufferSize, const QString& fileName)
{
    // A settings file is small; what a placed file holds beyond this is not read.
    constexpr qint64 kMostBytes = 1 << 20;
    const std::optional<QByteArray> text = rt::ReadPlacedFile(fileName, kMostBytes);
    if (!text)
        return Cut(defaultValue, bufferSize);
    const QString wantedSection = section.trimmed();
    const QString wantedKey = key.trimmed();
    bool inSection = false;
    for (const QByteArray& raw : text->split('\n')) {
        const QString line = rt::FromCp1252(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            // Without a closing bracket the rest of the line is the name.
            const QString name = line.mid(1, close < 0 ? -1 : close - 1).trimmed();
            inSection = name.compare(wantedSection, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection)
            continue;
        // Splits at the first equals sign, so the value may contain more.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        if (line.left(eq).trimmed().compare(wantedKey, Qt::CaseInsensitive) == 0)
            return Cut(Unquote(line.mid(eq + 1)), bufferSize);
    }
    return Cut(defaultValue, bufferSize);
}

}  // namespace errortrap
