/*
 * Gathers the paths to search, either one file or a whole tree, then reads each file in full and
 * reports the secrets whose exact bytes occur in it.
 */
#include "SecretScan.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace testsupport {

QStringList FindSecrets(const QString& folder, const QList<QByteArray>& secrets, const QStringList& skip)
{
    QStringList found;
    const QFileInfo start(folder);
    // For a single file the root is its folder, so `skip` and the result use the bare file name.
    const QDir root(start.isFile() ? start.path() : folder);
    QStringList paths;
    if (start.isFile())
        paths << folder;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (!start.isFile() && it.hasNext())
        paths << it.next();
    for (const QString& path : paths) {
        const QString relative = root.relativeFilePath(path);
        if (skip.contains(relative))
            continue;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = f.readAll();
        // A file holding two of the secrets gives two entries.
        for (const QByteArray& secret : secrets)
            if (!secret.isEmpty() && bytes.contains(secret))
                found << relative + QStringLiteral(": ") + QString::fromLatin1(secret);
    }
    return found;
}

}  // namespace testsupport
