/*
 * Gathers the program's details from the application object and the shared error-trapping state,
 * builds the report with a LinuxProbe, and passes it both to the caller and to
 * pfSetSystemInfoText, under a wait cursor.
 */
#include "errortrap/DavuZedi.h"
#include "errortrap/LinuxProbe.h"
#include "errortrap/SystemInfo.h"
#include "errortrap/frmDAVUZEDI.h"

#include "platform/runtime/App.h"
#include "platform/runtime/Events.h"

#include <QApplication>
#include <QFileInfo>

namespace errortrap {

void pfSystemInfo(QString& text)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    rt::DoEvents();
    const auto& app = rt::App();
    SystemInfoInputs in;
    in.title = app.Title;
    // A program folder set in the shared state takes precedence over the application's own path.
    in.programFolder = DavuZedi().fsProgramFolder.isEmpty() ? app.Path : DavuZedi().fsProgramFolder;
    in.major = app.Major;
    in.minor = app.Minor;
    in.revision = app.Revision;
    in.exeName = QFileInfo(app.EXEName).completeBaseName();
    in.programPath = QCoreApplication::instance() ? QCoreApplication::applicationFilePath()
                                                  : app.Path + QLatin1Char('/') + app.EXEName;
    in.previousInstance = DavuZedi().fsPrevInstance;
    text = BuildSystemInfo(LinuxProbe(), in);
    pfSetSystemInfoText(text);
    QApplication::restoreOverrideCursor();
}

}  // namespace errortrap
