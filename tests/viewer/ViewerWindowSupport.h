#pragma once
// The viewer windows under test: a main window of grids as the file commands see it, a
// fixture that installs the viewer and opens files into the nine slots.

#include "TestSupport.h"

#include "errortrap/DavuZedi.h"

#include "hostfiles/HostFiles.h"
#include "hostfiles/HostFilesState.h"
#include "hostfiles/ViewSlots.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/controls/ZRVDataGrid.h"
#include "util/Cipher.h"
#include "util/FileUtils.h"
#include "util/UtilState.h"
#include "viewer/ViewerHooks.h"
#include "viewer/frmView.h"
#include "viewer/rtbView.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <array>
#include <memory>
#include <utility>

namespace viewertest {

// Answers the file commands with fixed values and ignores their display updates. The public fields
// are there for tests to change an answer or to read what was asked.
class GridWindow : public hostfiles::CommandWindow {
public:
    GridWindow()
    {
        for (auto& g : grids)
            g = std::make_unique<controls::ZRVDataGrid>();
    }
    // Indexes 0 to 3 give a grid that this window goes on owning; any other index gives null.
    controls::ZRVDataGrid* Grid(int index) override { return index >= 0 && index < 4 ? grids[size_t(index)].get() : nullptr; }
    int Tab() override { return hostlink::MainWindow().Tab(); }
    int FileTypeOption() override { return fileType; }
    void SetStatusMess(const QString&, int, int) override {}
    void UpdateMenuAndToolbars(int) override {}
    void Load_Local_TQPL_Files() override {}
    void Load_Local_OUT_Files() override {}
    void ViewOpened(int) override {}
    bool DeleteAllowed() override { return true; }
    bool DeleteButtonEnabled() override { return true; }
    int32_t UseLocalCopy() override { return 0; }
    int32_t UserPrintFileWidth() override { return 0; }
    int32_t SystemPrintFileWidth() override { return 134; }
    int32_t DeleteAfterPrinting() override
    {
        // Counted before the possible throw, so a failing call is included in the number.
        ++deleteAfterPrintingAsked;
        // An error made to happen once in a step that reads the preference.
        if (std::exchange(failDeleteAfterPrinting, 0) != 0)
            throw rt::RuntimeError(5, QStringLiteral("GridWindow"), QStringLiteral("Invalid procedure call"));
        return 2;
    }
    bool DeleteInProgress() override { return false; }
    int32_t& JobFileSelection() override { return jobFileSelection; }

    std::array<std::unique_ptr<controls::ZRVDataGrid>, 4> grids;
    int fileType = 1;
    int32_t jobFileSelection = 2;
    int deleteAfterPrintingAsked = 0;
    int failDeleteAfterPrinting = 0;
};

class ViewerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder_.isValid());
        testsupport::MsgBoxes().Reset();
        testsupport::FileDialogs().Reset();
        hostlink::ResetPortsForTesting();
        hostlink::ResetHostLinkForTesting();
        hostfiles::ResetHostFilesForTesting();
        viewer::ResetHooksForTesting();
        util::Util().gbooClosing = false;
        // The folder is kept with its trailing slash, since names are appended directly, as in
        // WriteCopy. Folder() returns the same text.
        hostlink::HostLink().gPrintFileFolder = folder_.path() + QLatin1Char('/');
        auto window = std::make_unique<GridWindow>();
        // The pointer is taken before the move, which leaves the local unique_ptr empty. Ownership
        // passes to InstallCommandWindow; grid_ is only borrowed.
        grid_ = window.get();
        hostfiles::InstallCommandWindow(std::move(window));
        viewer::InstallViewer();
        // A known text lets a test tell a command that copied something from one that left the
        // clipboard alone.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        // The error window would wait for a click: an error no test asked for fails the test.
        errortrap::SetErrorDialogHandler([] {
            const errortrap::LastError& e = errortrap::DavuZedi().fsLastError;
            ADD_FAILURE() << "error " << e.Number << " in " << e.Procedure.toStdString();
            return int16_t(errortrap::ACTION_NONE);
        });
    }
    void TearDown() override
    {
        // Views a test left open are closed here; slots without a viewer give null and are
        // skipped.
        for (int slot = 1; slot <= 9; ++slot)
            if (viewer::frmView* v = viewer::ViewerOfSlot(slot))
                v->Unload();
        // Deletions that were only queued have to run now, while the state is still in place.
        // Otherwise window destructors could run after the resets or during the next test.
        testsupport::SettleDeferredDeletes();
        hostfiles::ResetHostFilesForTesting();
        hostlink::ResetPortsForTesting();
        hostlink::ResetHostLinkForTesting();
        viewer::ResetHooksForTesting();
        util::SetDetachedStarterForTesting({});
        errortrap::SetErrorDialogHandler({});
        // Checked before the Reset below. An answer still waiting means that a message box the
        // test prepared for never appeared.
        EXPECT_EQ(testsupport::MsgBoxes().Pending(), 0u) << "answers left over";
        testsupport::MsgBoxes().Reset();
    }

    QString Folder() const { return folder_.path() + QLatin1Char('/'); }

    // A local copy in the print-file folder, scrambled as every local copy is.
    QString WriteCopy(const QString& name, const QByteArray& plain)
    {
        const QString path = Folder() + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // QFile flushes and closes in its destructor, so the copy is complete on disk by the time
        // the caller gets the path.
        f.write(util::StringEncryptORDecrypt(plain, util::eEncrypt));
        return path;
    }

    static QByteArray ReadFile(const QString& path)
    {
        QFile f(path);
        // A file that cannot be opened gives the same empty result as an empty file, so a test
        // that cares about the difference must check for existence itself.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Opens a view as the file commands do: slot, caption with the path, key, placement,
    // shown, the text in.
    viewer::frmView* Open(int slot, const QString& key, const QByteArray& text, const QString& path)
    {
        hostfiles::ViewerWindow* w = hostfiles::LoadViewer(slot);
        EXPECT_NE(w, nullptr);
        // EXPECT_NE does not stop the function, and the ASSERT forms cannot be used where a value
        // is returned, so the null case leaves by hand.
        if (!w)
            return nullptr;
        hostfiles::frmViewHold().Hold(slot, w);
        w->Window().SetCaption(hostfiles::ViewCaption(slot, path));
        w->SetTag(key);
        w->SetFormSettings();
        w->ShowInFront();
        // The text goes in between PrepareLocalLoad and ShowLoadedText; keep the three in this
        // order when changing the sequence.
        w->PrepareLocalLoad();
        w->SetText(text);
        w->ShowLoadedText();
        // The slot is asked for its viewer because w is known here only by its ViewerWindow
        // interface, while tests need the frmView itself.
        return viewer::ViewerOfSlot(slot);
    }

    QTemporaryDir folder_;
    GridWindow* grid_ = nullptr;
};

}  // namespace viewertest
