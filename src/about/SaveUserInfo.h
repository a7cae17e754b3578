#pragma once
// The package file's sections and the user information file that the screen-recording
// hand-off gives the net utility. The file is read by another program: its keys, their
// order and the end marker are fixed.

#include <QByteArray>
#include <QString>

namespace about {

// The section of the package file under the first line that holds strSectionKey (any
// case, anywhere in the line), up to the next line beginning with "$" or the end. Lines
// are joined with CR LF, except that leading blank lines run into the first line with
// text. Empty when the file or the key is missing or the file cannot be read.
QString GetFieldFromPackage(const QString& strPackageFile, const QString& strSectionKey);

// "package.txt" in the data folder's "Updates" folder, each found whatever its case.
QString PackageFile();

// The user information file's bytes (Windows-1252, CR LF after every line): the user-files
// folder, the session texts, the about window's nine information captions, the package
// version and description, "Accvel:" with one line per entry, the end marker. Refers to
// the about window, which loads it when needed.
QByteArray UserInfoFileContent();

// Replaces the file at strInfoFile with UserInfoFileContent(), atomically, making its folder
// when missing. Raises rt::RuntimeError (76 no folder, 75 not written) when no file
// results, so the screen-recording hand-off starts nothing without it.
void SaveUserInfoToFile(const QString& strInfoFile);

}  // namespace about
