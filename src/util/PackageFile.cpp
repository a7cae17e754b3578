/*
 * Finds the package file below the data folder and cuts one section out of its text. The caller
 * passes the path in, so locating and reading stay separate steps. A file that is not read, or a
 * runtime error on the way, gives empty text.
 */
#include "util/PackageFile.h"

#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Paths.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Strings.h"
#include "util/SmallUtils.h"
#include "util/UtilState.h"

#include <QStringList>

namespace util {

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
        for (const QString& line : rt::SplitLines(rt::FromCp1252(bytes))) {
            if (!inSection) {
                // The matching line is not part of the result and may itself start with "$". An
                // empty key matches the first line.
                inSection = rt::LCase(line).contains(lowerKey);
                continue;
            }
            if (line.startsWith(QLatin1Char('$')))
                break;
            // Leading empty lines vanish, later ones stay: "", "A", "", "B" gives A, two line
            // ends, B.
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
