#pragma once
// What the PDF windows hand to the desktop: a file opened with its default program, a folder
// shown in the file manager. The path goes over as one argument, never through a shell.
// Tests replace the opener and see what would have been opened.

#include <QString>
#include <functional>

namespace pdf {

// Opens the file or folder with the desktop's default action; what happens then is not
// looked at.
void OpenPath(const QString& path);

using OpenPathHandler = std::function<void(const QString& path)>;
// Replaces the desktop (tests); an empty handler restores it.
void SetOpenPathHandler(OpenPathHandler handler);

}  // namespace pdf
