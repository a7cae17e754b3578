#pragma once
// The running program: its folder, file name, title and version.

#include <QString>

namespace rt {

struct AppInfo {
    QString Path;     // the program folder, no trailing separator
    QString EXEName;  // file name of the running program, without folder
    QString Title;    // "Skarnel"
    int Major = 0;
    int Minor = 0;
    int Revision = 0;
};

const AppInfo& App();

// Tests that need another program folder point App().Path elsewhere.
void SetAppPathForTesting(const QString& path);

}  // namespace rt
