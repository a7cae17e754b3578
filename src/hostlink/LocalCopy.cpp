/*
 * Builds the path of a local copy and writes received text there in scrambled form. WriteLocalCopy
 * first asks LocalCopyPath for the target and leaves text and disk alone when that comes back
 * empty. Otherwise it scrambles the caller's own buffer, writes it and turns it back.
 */
#include "hostlink/LocalCopy.h"

#include "platform/runtime/Paths.h"
#include "util/Cipher.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QString>

namespace hostlink {

QString LocalCopyPath(const QString& folder, const QString& localName)
{
    if (folder.isEmpty() || localName.isEmpty() || localName == QStringLiteral(".") || localName == QStringLiteral("..") ||
        localName.contains(QLatin1Char('/')) || localName.contains(QLatin1Char('\\')) || localName.contains(QChar(0)))
        return {};
    const QString path = QDir(folder).filePath(localName + QStringLiteral(".txt"));
    // The copy must land in the folder itself, whatever the name held.
    if (QFileInfo(path).absolutePath() != QDir(folder).absolutePath())
        return {};
    return path;
}

bool WriteLocalCopy(const QString& folder, const QString& localName, QByteArray& text, QString* path, QString* error)
{
    const QString target = LocalCopyPath(folder, localName);
    if (path)
        *path = target;
    if (target.isEmpty()) {
        if (error)
            *error = QStringLiteral("the local name \"") + localName + QStringLiteral("\" is not a file name");
        return false;
    }
    const bool scrambled = util::ScrambleReceivedSameVar(text);
    const bool written = rt::AtomicWriteFile(target, text, error);
    // Runs after a failed write too, since the caller goes on using the buffer; text that was not
    // scrambled must not go through the reverse step.
    if (scrambled)
        util::StringEncryptORDecryptSameVar(text, 2);
    return written;
}

}  // namespace hostlink
