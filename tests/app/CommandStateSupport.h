#pragma once
// What the tests of the main window's command state, toolbars, tabs and timers share: the
// window unloaded (its load would want a host link), every hand-over of the menus written
// down, and the lists a tab shows filled with made-up records.

#include "AppTestSupport.h"

#include "app/CommandSeams.h"
#include "app/frmMain.h"
#include "browser/BrowserState.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/typPrintFileEntry.h"
#include "hostlink/typSpoolFileEntry.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTabWidget>
#include <QTableView>
#include <cstdint>

namespace apptest {

// Writes down what the commands hand over, one line per call.
class SeamRecorder {
public:
    void Install()
    {
        app::CommandSeams& s = app::Seams();
        s.RetrievePrintFile = [this](int32_t from, const QString& name) {
            Note(QStringLiteral("%1 %2 '%3'")
                     .arg(app::State().gbooDeleteInProgress ? "RetrieveRefused" : "Retrieve")
                     .arg(from)
                     .arg(name));
        };
        s.DeletePrintFile = [this] { Note("DeletePrintFile"); };
        s.RoutePrintFile = [this] { Note("RoutePrintFile"); };
        s.PrintPrintFile = [this] { Note("PrintPrintFile"); };
        s.PrintPDFFile = [this] { Note("PrintPDFFile"); };
        s.PrintDownLoadFile = [this] { Note("PrintDownLoadFile"); };
        s.SendFileToo = [this](int32_t kind, int64_t) { Note(QStringLiteral("SendFileToo %1").arg(kind)); };
        s.RefreshFiles = [this](bool extra) { Note(extra ? "RefreshFiles extra" : "RefreshFiles"); };
        s.SetSelect = [this](int32_t Index) { Note(QStringLiteral("SetSelect %1").arg(Index)); };
        s.GridOutput = [this](QTableView* grid, const QString&) { Note("GridOutput " + grid->objectName()); };
        s.SaveGridColsSizes = [this](const QByteArray& name, QTableView*) {
            Note("SaveGridColsSizes " + QString::fromLatin1(name));
        };
        s.ShowChangeTitle = [this] { Note("frmChangeTitle"); };
        s.ShowChangeOwner = [this] { Note("frmChangeOwner"); };
        s.ShowDownloadPDF = [this] { Note("frmDownloadPDF"); };
        s.ReloadOwnUserOnly = [this] { Note("ReloadOwnUserOnly"); };
        s.TotalUserFilesSelected = [] { return int32_t{0}; };
    }
    void Note(const QString& call) { calls << call; }
    void Note(const char* call) { calls << QString::fromLatin1(call); }

    QStringList calls;
};

// A report file of host user `user`.
inline hostlink::typPrintFileEntry ReportOf(const QByteArray& user)
{
    QByteArray bytes(hostlink::typPrintFileEntry::kSize, ' ');
    bytes.replace(6, 8, user.leftJustified(8, ' ', true));
    return hostlink::typPrintFileEntry::FromSlice(bytes, bytes.size());
}

// Lists of each tab with `count` entries (or none).
inline void FillReports(int count, const QByteArray& user = "ALICE")
{
    hostlink::HostLinkState& h = hostlink::HostLink();
    h.gPrintFiles.resize(1);
    h.gShownPrintFiles.resize(1);
    for (int i = 0; i < count; ++i) {
        h.gPrintFiles.push_back(ReportOf(user));
        h.gShownPrintFiles.push_back(ReportOf(user));
    }
}
inline void FillJobListings(int count)
{
    hostlink::HostLinkState& h = hostlink::HostLink();
    h.gShownSpoolFiles.resize(1);
    for (int i = 0; i < count; ++i)
        h.gShownSpoolFiles.push_back(hostlink::typSpoolFileEntry());
}
inline void FillLocalCopies(int reports, int listings)
{
    browser::BrowserState& b = browser::Browser();
    b.gLocalTQPLFiles.assign(size_t(reports) + 1, QStringLiteral("TQPL-x.txt"));
    b.gLocalOUTFiles.assign(size_t(listings) + 1, QStringLiteral("OUT-x.txt"));
}

// A user-list entry naming `user` in its first slot with the delete mark `mark`.
inline QByteArray UserListEntry(const QByteArray& user, char mark)
{
    return QByteArray("tvnknu01") + user.leftJustified(8, ' ', true) + QByteArray(1, mark) + QByteArray(61, ' ');
}

// The real window, not loaded, with every hand-over recorded and the offer to load all
// users out of the way (the tab tests ask for it themselves).
class CommandStateTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        testsupport::MsgBoxes().Reset();
        app::ResetCommandSeamsForTesting();
        browser::ResetBrowserForTesting();
        hostlink::HostLink().gstrLoadUsers = QStringLiteral("1");
        frm = new app::frmMain();
        recorder.Install();
    }
    void TearDown() override
    {
        delete frm.data();
        app::ResetCommandSeamsForTesting();
        browser::ResetBrowserForTesting();
        testsupport::MsgBoxes().Reset();
        AppTest::TearDown();
    }

    // Shows the tab as a person picks it: the tab change runs.
    void ShowTab(int tab) { frm->SSTabItems()->setCurrentIndex(tab); }

    QPointer<app::frmMain> frm;
    SeamRecorder recorder;
};

}  // namespace apptest
