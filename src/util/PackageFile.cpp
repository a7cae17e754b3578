#include "util/PackageFile.h"

#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Paths.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Strings.h"
#include "util/SmallUtils.h"
#include "util/UtilState.h"

#include <QStringList>

namespace util {

namespace {

// Lines split at CR LF, CR or LF; a final line break adds no empty line.
QStringList SplitLines(const QString& text)
{
    QStringList lines;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines.append(current);
            current.clear();
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else {
            current.append(c);
        }
    }
    if (!current.isEmpty())
        lines.append(current);
    return lines;
}

}  // namespace

QString PackageFilePath()
{
    const QString updates = rt::FindAnyCase(Util().strDataFolder, QStringLiteral("Updates"));
    return rt::FindAnyCase(updates, QStringLiteral("package.txt"));
}

QString GetPackageSection(const QString& path, const QString& key)
{
    try {
        // A package file is a page or two; a pipe or device under the name is refused.
        constexpr qint64 kMostBytes = 1 << 20;
        if (path.isEmpty())
            return {};
        const std::optional<QByteArray> read = rt::ReadPlacedFile(rt::NativePath(path), kMostBytes);
        if (!read)
            return {};
        const QByteArray& bytes = *read;

        const QString lowerKey = rt::LCase(key);
        bool inSection = false;
        QString value;
        for (const QString& line : SplitLines(rt::FromCp1252(bytes))) {
            if (!inSection) {
                inSection = rt::LCase(line).contains(lowerKey);
                continue;
            }
            if (line.startsWith(QLatin1Char('$')))
                break;
            if (!IsBlank(value))
                value += QStringLiteral("\r\n");
            value += line;
        }
        return value;
    } catch (const rt::RuntimeError&) {
        return {};
    }
}

}  // namespace util
