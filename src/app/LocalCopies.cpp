#include "app/LocalCopies.h"

#include "app/AppState.h"
#include "designer/frmReport.h"
#include "extract/DownloadFileWriter.h"
#include "hostlink/HostLinkGlobals.h"
#include "platform/runtime/Paths.h"
#include "platform/runtime/RuntimeError.h"
#include "util/FileUtils.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <exception>

namespace app {

void RemoveLocalCopies(int32_t saveLocal)
{
    StartupGlobals& s = State();
    if (s.booLocalCopiesRemoved)
        return;
    s.booLocalCopiesRemoved = true;
    if (saveLocal != 0 && saveLocal != 2)
        return;
    try {
        // Rooted at the print-file folder with no path pattern: a "PrintFiles" anywhere else
        // in a path decides nothing, and the walk never leaves the folder.
        util::KillFilesForDirectory(hostlink::HostLink().gPrintFileFolder, QString());
    } catch (const rt::RuntimeError&) {
    } catch (const std::exception&) {
    }
}

namespace {

// What the program leaves in a print-file folder when it dies: the designer's plain copies,
// and the temporary files of writes cut short (local and hand-off copies, PDFs, the documents
// the net utility makes beside a hand-off). Only names the program marked as its own: a
// person's copy of a file beside it stays, however private.
bool IsPrintFileLeftover(const QFileInfo& file)
{
    return designer::IsPlainCopyName(file.fileName()) || rt::IsOwnTemporaryName(file.fileName());
}

// In the data folder: the extraction writer's working files, and the temporary files of
// writes cut short there (the settings file's among them).
bool IsDataFolderLeftover(const QFileInfo& file)
{
    return extract::DownloadFileWriter::IsWorkingFileName(file.fileName()) || rt::IsOwnTemporaryName(file.fileName());
}

void RemoveNamed(const QString& folder, bool (*owned)(const QFileInfo&))
{
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!file.isSymLink() && file.isFile() && owned(file))
            QFile::remove(file.filePath());
    }
}

}  // namespace

void RemoveWorkingFilesLeftBehind(const QString& dataFolder)
{
    if (dataFolder.isEmpty())
        return;
    RemoveNamed(dataFolder, &IsDataFolderLeftover);
    // Any other folder a write was given a temporary name in: a person's own among them.
    rt::RemoveNotedTemporaryFiles(dataFolder);
    // The print-file folders of every server and user that ran over this data folder.
    QDirIterator folders(QDir(dataFolder).filePath(QStringLiteral("UserFiles")), {QStringLiteral("PrintFiles")},
                         QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (folders.hasNext())
        RemoveNamed(folders.next(), &IsPrintFileLeftover);
}

}  // namespace app
