/*
 * Hands a path or address to the desktop's opener as a single argument, through the installed
 * starter or else as a detached process. The result tells only whether the opener started, not
 * whether it could show the target.
 */
#include "platform/shell/OpenFolder.h"

#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <utility>

namespace shell {

namespace {

ProgramStarter& Starter()
{
    static ProgramStarter starter;
    return starter;
}

}  // namespace

bool OpenFolder(const QString& path)
{
    // The desktop's own opener picks the file manager the user chose.
    const QString program = QStringLiteral("xdg-open");
    const QStringList arguments{path};
    if (Starter())
        return Starter()(program, arguments);
    return QProcess::startDetached(program, arguments);
}

bool OpenWebAddress(const QString& address) { return OpenFolder(address); }

// An empty path is refused here, before anything starts; OpenFolder has no such test.
bool OpenFile(const QString& path) { return !path.isEmpty() && OpenFolder(path); }

QString NoProgramCouldOpen(const QString& path)
{
    return QStringLiteral("No program could open the file; it is at ") + QDir::toNativeSeparators(path);
}

void SetFolderOpenerForTesting(ProgramStarter starter) { Starter() = std::move(starter); }

}  // namespace shell
