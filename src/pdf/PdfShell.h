#pragma once
// What the PDF windows hand to the desktop: a file opened with its default program, a folder
// shown in the file manager. The path goes over as one argument, never through a shell.
// Tests replace the opener and see what would have been opened.

#include <QString>
#include <functional>

class QLabel;

namespace pdf {

// Opens the file or folder with the desktop's default action; false when no program could
// be started for it (what happens after a start is not looked at).
bool OpenPath(const QString& path);

// Opens a PDF the program made; when no program could, says where the file is on the
// window's own line and on the main window's status line (the window may close before its
// line is read). False then.
bool OpenPdf(const QString& path, QLabel* line);

using OpenPathHandler = std::function<bool(const QString& path)>;
// Replaces the desktop (tests); an empty handler restores it.
void SetOpenPathHandler(OpenPathHandler handler);

}  // namespace pdf
