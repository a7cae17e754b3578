// The designer's private plain copy of a report lives only as long as its window, whatever
// road closes it and whatever "SaveLocal" says; the local copy it was made from follows
// "SaveLocal" as before.

#include "AppTestSupport.h"

#include "app/CloseDown.h"
#include "app/modMain.h"
#include "designer/frmReport.h"
#include "extract/DownloadFileWriter.h"
#include "hostlink/HostLinkGlobals.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Paths.h"
#include "platform/runtime/RuntimeError.h"
#include "ui/CloseDownSeam.h"
#include "util/Cipher.h"
#include "util/UtilState.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace {

// Set as the end-of-run hook, so that a program close returns to the test, which still has its
// checks to make.
void NoEndOfRun() {}

class DesignerCopyLife : public apptest::AppTest {
protected:
    // The hooks outlive the fixture object, so they are cleared here, before the base class tears
    // down, and no later test inherits them.
    void TearDown() override
    {
        modMain::SetEndOfRun(nullptr);
        ui::SetCloseDown(nullptr);
        session::SetCloseDown(nullptr);
        AppTest::TearDown();
    }
};

// The files of a folder that are the designer's copies or the extraction writer's files.
QStringList WorkingFiles(const QString& folder)
{
    QStringList found;
    // Hidden files count too, so a leftover whose name begins with a dot is not missed. Subfolders
    // are not searched, and a folder that does not exist gives an empty list.
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        if (designer::IsPlainCopyName(name) || extract::DownloadFileWriter::IsWorkingFileName(name))
            found << name;
    return found;
}

TEST_F(DesignerCopyLife, ThePlainCopyGoesWithItsWindowOnEveryRoad)
{
    enum class Road { CloseBox, FileExit, ProgramClose };
    struct Case {
        const char* name;
        Road road;
        // Fed to the settings only on the ProgramClose road; the other cases leave it empty.
        QByteArray saveLocal;  // at the program's close
        bool loads;            // false: the local copy cannot be unscrambled
        bool localCopyStays;
    };
    const Case cases[] = {
        {"close box", Road::CloseBox, "", true, true},
        {"File Exit", Road::FileExit, "", true, true},
        {"program close, SaveLocal 0", Road::ProgramClose, "0", true, false},
        {"program close, SaveLocal 2", Road::ProgramClose, "2", true, false},
        {"program close, SaveLocal 3", Road::ProgramClose, "3", true, true},
        {"a load that fails", Road::CloseBox, "", false, true},
    };
    rt::ScopedTestClock clock;
    const QString folder = testsupport::TestAppData() + QStringLiteral("/designercopy");
    const QString printFiles = folder + QStringLiteral("/PrintFiles/");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        session::gZRVClass = &session_;
        modMain::InstallHooks();
        modMain::SetEndOfRun(&NoEndOfRun);
        util::Util().strUserFilesFolder = folder;
        hostlink::HostLink().gPrintFileFolder = printFiles;
        ASSERT_TRUE(QDir().mkpath(printFiles));
        const QString local = printFiles + QStringLiteral("P0000001.txt");
        {
            QByteArray stored = util::StringEncryptORDecrypt("REPORT LINE 1\r\nREPORT LINE 2\r\n", util::eEncrypt);
            if (!c.loads)
                stored[9] = 'x';  // a header that is no header
            // The file closes at the end of this block, so its bytes are on disk before the
            // designer opens it.
            QFile file(local);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(stored);
        }

        // The pointer turns null when the window is deleted, so the check after the close holds
        // both for a deleted window and for one merely unloaded.
        QPointer<designer::frmReport> window = new designer::frmReport();
        window->Load();
        // A copy that cannot be unscrambled is raised to the caller.
        if (!c.loads)
            EXPECT_THROW(window->LoadFileFromMain(local), rt::RuntimeError);
        else
            ASSERT_TRUE(window->LoadFileFromMain(local));
        // After a failed load no road is taken: the load itself must have unloaded the window and
        // left no copy, and the case's road value goes unused.
        if (c.loads) {
            window->Show();
            // One working file while the window is open shows that the empty lists below mean
            // removal, not a copy that was never made.
            ASSERT_EQ(WorkingFiles(printFiles).size(), 1);
            switch (c.road) {
            case Road::CloseBox: window->close(); break;
            case Road::FileExit: window->findChild<QAction*>(QStringLiteral("mnuFileExit"))->trigger(); break;
            case Road::ProgramClose:
                apptest::SetMainOptions(apptest::OptionsWith({{13, "Y"}}));
                // The settings must be in place before CloseDown runs, as the case's SAVELOCAL
                // value decides whether the local copy stays: "0" and "2" remove it, "3" keeps it.
                app::State().booSettingsArrived = true;
                apptest::InstallOfflineProxy();
                apptest::FeedSettings(*settings::Settings().gMFProxy, {{"SAVELOCAL", c.saveLocal}});
                modMain::CloseDown();
                break;
            }
        }
        EXPECT_FALSE(window && window->IsLoaded());
        // Pending deletions run first, so files that go only with the window's destruction are
        // gone before the folders are listed.
        testsupport::SettleDeferredDeletes();
        EXPECT_EQ(WorkingFiles(printFiles), QStringList());
        EXPECT_EQ(WorkingFiles(rt::DataFolder()), QStringList());
        EXPECT_EQ(QFile::exists(local), c.localCopyStays);
        // The next case counts working files in the same folder, so it must start empty.
        QDir(folder).removeRecursively();
    }
}

}  // namespace
