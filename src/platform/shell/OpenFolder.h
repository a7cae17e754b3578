#pragma once
// Opening a folder in the desktop's file manager. The program is started with the path as
// its one argument, never through a shell, so no character of the path is interpreted.

#include <QString>
#include <QStringList>
#include <functional>

namespace shell {

// Starts the file manager on the folder without waiting for it. False when the program
// could not be started; whether the folder exists is the file manager's to say.
bool OpenFolder(const QString& path);

// Opens a web address in the desktop's browser the same way; false when nothing started.
bool OpenWebAddress(const QString& address);

// Opens a file with the desktop's default program the same way; false when there is no
// opener or it could not be started.
bool OpenFile(const QString& path);

// What the user is told when no program could open a file the program made: where it is.
QString NoProgramCouldOpen(const QString& path);

// What starts a program (tests record it; an empty starter restores the real one).
using ProgramStarter = std::function<bool(const QString& program, const QStringList& arguments)>;
void SetFolderOpenerForTesting(ProgramStarter starter);

}  // namespace shell
