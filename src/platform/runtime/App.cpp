/*
 * Works out the program's folder, file name, title and version once, on first use, and hands out
 * that one shared instance afterwards.
 */
#include "platform/runtime/App.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace rt {

namespace {

AppInfo Make()
{
    AppInfo app;
    // Without a QCoreApplication, Qt cannot give the path, so the /proc/self/exe link is resolved
    // instead. Whichever source the first call uses stays in force.
    QString exe = QCoreApplication::instance() ? QCoreApplication::applicationFilePath()
                                               : QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    QFileInfo info(exe);
    app.Path = info.absolutePath();
    app.EXEName = info.fileName();
    app.Title = QStringLiteral("Skarnel");
    app.Major = ZRV_VERSION_MAJOR;
    app.Minor = ZRV_VERSION_MINOR;
    app.Revision = ZRV_VERSION_PATCH;
    return app;
}

AppInfo& Instance()
{
    static AppInfo app = Make();
    return app;
}

}  // namespace

const AppInfo& App() { return Instance(); }

void SetAppPathForTesting(const QString& path) { Instance().Path = path; }

}  // namespace rt
