#include "browser/Reload.h"

#include "browser/BrowserState.h"
#include "browser/GridColumns.h"
#include "browser/ListUpkeep.h"
#include "browser/NodeFilter.h"
#include "browser/Tree.h"
#include "browser/TreeWindow.h"
#include "errortrap/TraceFrame.h"
#include "hostlink/CSocketPVRT.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "hostlink/HostRequest.h"
#include "hostlink/HostText.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/controls/ZRVListControls.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Events.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Strings.h"
#include "platform/socket/SocketMgr.h"
#include "session/SessionSeam.h"
#include "ui/Wait.h"
#include "util/Status.h"
#include "util/UtilState.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QTreeWidgetItem>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace browser {

namespace {

const QString kForm = QStringLiteral("TolqafrmMain");

// A reload whose report-file list never ended (its chain broke off) stops holding others
// back after this long.
constexpr int64_t kReloadGiveUpMs = 10 * 60 * 1000;

QByteArray ServerUserName()
{
    session::SessionServices* z = session::gZRVClass;
    return z ? rt::ToCp1252(z->strServerUserName()) : QByteArray();
}

hostlink::CSocketPVRT& Link()
{
    hostlink::CSocketPVRT* link = hostlink::gSocketPVRT;
    if (!link)
        rt::Raise(91);
    return *link;
}

NodeClick ClickOn(TreeWindow& w)
{
    return [&w](QTreeWidgetItem* node) { Process_NodeClick(w, node); };
}

bool TransferRunning()
{
    hostlink::CSocketPVRT* link = hostlink::gSocketPVRT;
    return link && link->Gate().Running().has_value();
}

// Runs at once, or right after the reply being handled when there is one.
void AfterReply(std::function<void()> call)
{
    if (hostlink::CSocketPVRT* link = hostlink::gSocketPVRT)
        link->RunAfterReply(std::move(call));
    else
        call();
}

void SetupTreeOf(TreeWindow& w)
{
    if (PrintFileTree* tree = w.trvMenu())
        SetupTree(*tree, ClickOn(w));
}

// The print-file browser as the host link's replies reach it.
class BrowserProcedures : public hostlink::BrowserPort {
public:
    void SetupTree() override
    {
        if (TreeWindow* w = CurrentTreeWindow())
            SetupTreeOf(*w);
    }
    void SetupFilterOutputFiles() override
    {
        if (TreeWindow* w = CurrentTreeWindow())
            w->SetupFilterOutputFiles();
    }
    void AddUserToList() override { browser::AddUserToList(); }
    void RefreshFiles(bool booCheckNewFiles) override { browser::RefreshFiles(booCheckNewFiles); }
    void ZRVDLUsers_ItemSelected(int ItemIndex, bool UserGenerated) override
    {
        if (TreeWindow* w = CurrentTreeWindow())
            browser::ZRVDLUsers_ItemSelected(*w, ItemIndex, UserGenerated);
    }
    void ReportListEnded() override { browser::ReportListEnded(); }
    bool ReloadRunning() override { return browser::ReloadRunning(); }
    hostlink::typPrintFileEntry* ListedReport(const QByteArray& number) override { return browser::ListedReport(number); }
    void RemoveReport(const QByteArray& number) override { RemoveDeleted(number); }
    void RestoreReport(const hostlink::typPrintFileEntry& record) override { RestoreDeleted(record); }
    void RemoveListing(const QByteArray& id) override { RemoveDeletedSpoolFile(id); }
    void RestoreListing(const hostlink::typSpoolFileEntry& record) override { RestoreDeletedSpoolFile(record); }
    void ShowReportFile(const QByteArray& number) override { browser::ShowReportFile(number); }
    void ShowNewList() override { browser::ShowNewList(); }
    void ShowNewSpoolFileList() override { browser::ShowNewSpoolFileList(); }
};

}  // namespace

void InstallBrowserPort() { hostlink::InstallBrowser(std::make_unique<BrowserProcedures>()); }

bool ReloadRunning()
{
    BrowserState& b = Browser();
    if (b.booReloadRunning && rt::MonotonicMs() - b.lngReloadStartMs > kReloadGiveUpMs) {
        util::Add_status(1, QStringLiteral("RefreshFiles: the reload under way never ended; a new one may start"));
        b.booReloadRunning = false;
    }
    return b.booReloadRunning;
}

void ReportListEnded()
{
    BrowserState& b = Browser();
    b.booReloadRunning = false;
    if (!b.booReloadWaiting)
        return;
    const bool check = b.booReloadWaitingCheck;
    b.booReloadWaiting = false;
    b.booReloadWaitingCheck = false;
    AfterReply([check] { RefreshFiles(check); });
}

void RefreshFiles(bool booCheckNewFiles)
{
    if (TreeWindow* w = CurrentTreeWindow())
        RefreshFiles(*w, booCheckNewFiles);
}

void RefreshFiles(TreeWindow& w, bool booCheckNewFiles)
{
    errortrap::TraceFrame frame(kForm, QStringLiteral("Sub RefreshFiles"), [&] {
        return errortrap::TraceArgs().Value("booCheckNewFiles", booCheckNewFiles).Text();
    });
    frame.Filter(91, errortrap::ErrorFilter::ClearAndLeave);
    BrowserState& b = Browser();
    hostlink::HostLinkState& h = hostlink::HostLink();

    if (!frame.Do(1, [&] { w.RestartNewFilesCount(); }))
        return;
    if (util::Closing())
        return;
    // Nothing reloads the lists under the print dialog: what it prints is the file the user
    // chose. They reload once it has closed.
    if (h.gbooPrintDialogOpen) {
        h.gbooListsStale = true;
        util::Add_status(1, QStringLiteral("RefreshFiles: the print dialog is open; the lists reload after it"));
        return;
    }
    if (ReloadRunning()) {
        b.booReloadWaiting = true;
        b.booReloadWaitingCheck = b.booReloadWaitingCheck || booCheckNewFiles;
        util::Add_status(1, QStringLiteral("RefreshFiles: a reload is under way; this one follows it"));
        return;
    }
    // Replies wait while one is handled: the wait for the new-files reply starts after it.
    if (booCheckNewFiles && hostlink::gSocketPVRT && hostlink::gSocketPVRT->ProcessingReply()) {
        hostlink::gSocketPVRT->RunAfterReply([] { RefreshFiles(true); });
        return;
    }

    // From here the reload runs until the report-file list ends; a road out before the
    // users request is sent ends it here.
    b.booReloadRunning = true;
    b.lngReloadStartMs = rt::MonotonicMs();
    bool sent = false;
    struct EndUnlessSent {
        bool& sent;
        BrowserState& b;
        ~EndUnlessSent()
        {
            if (!sent)
                b.booReloadRunning = false;
        }
    } endUnlessSent{sent, b};

    PrintFileTree* tree = w.trvMenu();
    for (int i = 0; i <= 3; ++i)
        if (!frame.Do(3, [&] {
                if (w.GridColsChanged()[size_t(i)])
                    w.SaveGridColsSizes(i);
            }))
            return;
    if (!frame.Do(4, [&] { w.GridColsChanged().fill(false); }))
        return;
    if (!frame.Do(5, [&] { h.glngCurrentTab = w.Tab(); }))
        return;
    if (!frame.Do(6, [&] {
            w.SetEnabled(false);
            if (tree)
                tree->setVisible(false);
            for (int g : {kReportGrid, kJobGrid})
                if (controls::ZRVDataGrid* grid = w.qdegItems(g))
                    grid->setVisible(false);
        }))
        return;
    // Each step that lets events run may find the close begun: no request follows it.
    if (!frame.Do(7, [] { rt::DoEvents(); }) || util::Closing())
        return;
    if (!frame.Do(8, [&] {
            if (!tree)
                return;
            PreserveTreeNodes(*tree, true, ClickOn(w));
            ClearTree(*tree);
        }))
        return;
    if (!frame.Do(9, [&] {
            for (int g : {kReportGrid, kJobGrid})
                if (controls::ZRVDataGrid* grid = w.qdegItems(g))
                    grid->Clear();
        }))
        return;
    if (!frame.Do(10, [&] {
            CompactRemovedFiles();
            h.gShownSpoolFiles.assign(1, hostlink::typSpoolFileEntry());
            h.gPrintFiles.assign(1, hostlink::typPrintFileEntry());
            hostlink::Listed().Emptied(false);
        }))
        return;
    // One transfer owns the link and its received lines: a reload lets go of them only when
    // none runs (a viewer's retrieve or an output run goes on while the lists reload).
    if (!frame.Do(11, [&] {
            if (!TransferRunning())
                h.gsbReceivedLines.Clear();
        }))
        return;
    if (booCheckNewFiles) {
        uint64_t asked = 0;
        if (!frame.Do(12, [&] {
                h.gbooNewFilesBaseline = true;
                // Ends with the first answer to a check that comes after it was asked; one the
                // host never gives is told in a status line.
                hostlink::Purpose purpose;
                purpose.userCheck = true;
                purpose.waitMs = int64_t(ui::ServerWaitSeconds(TreeWindow::kNewFilesWaitSeconds)) * 1000;
                purpose.unanswered = [](hostlink::Unanswered, int64_t) {
                    hostlink::MainWindow().SetStatusMess(QStringLiteral("The host did not answer the check for new files."), 2, 0);
                };
                asked = Link().Await(hostlink::HostRequest::Standard("07", "01", "01").Message(ServerUserName().left(8)),
                                     std::move(purpose));
            }))
            return;
        // Whether the stamp came, the wait timed out or another wait ran: the reload goes on.
        if (!frame.Do(13, [&] { w.WaitForNewFilesReply(); }) || util::Closing())
            return;
        if (!h.gbooServerReplied && hostlink::gSocketPVRT && h.glngAwaitedRequest == asked)
            hostlink::gSocketPVRT->GiveUp(asked);
    }
    if (!frame.Do(14, [&] { h.gbooServerReplied = false; }))
        return;
    if (!frame.Do(15, [] { hostlink::Feedback().EnableAllForms(false); }))
        return;
    if (!frame.Do(16, [] { hostlink::Feedback().SetSplash(QStringLiteral("Skarnel - Request user list..."), 38); }) ||
        util::Closing())
        return;
    frame.Do(17, [&] {
        hostlink::HostRequest request = hostlink::HostRequest::Standard("03", "00", "00");
        request.Message(" ").Set(sockets::Field::ParamG, ServerUserName().right(8));
        // A preference that is no number reads as 0.
        if (hostlink::NumericValue(rt::ToCp1252(h.gstrLoadUsers)) == 0 && !h.gbooLoadUsersNow)
            request.Set(sockets::Field::ParamA, "32");
        Link().Send(request);
        sent = true;
    });
}

void ZRVDLUsers_ItemSelected(TreeWindow& w, int ItemIndex, bool UserGenerated)
{
    errortrap::TraceFrame frame(kForm, QStringLiteral("Sub ZRVDLUsers_ItemSelected"), [&] {
        return errortrap::TraceArgs().Value("ItemIndex", ItemIndex).Value("UserGenerated", UserGenerated).Text();
    });
    frame.Filter(91, errortrap::ErrorFilter::ClearAndLeave);
    hostlink::HostLinkState& h = hostlink::HostLink();
    auto keepTab = [&] {
        try {
            h.glngCurrentTab = w.Tab();
        } catch (const rt::RuntimeError&) {
        }
    };

    // Once the close has begun a choice of user asks the host for nothing.
    if (util::Closing())
        return;
    QString entry;
    try {
        controls::ZRVDropList* users = w.ZRVDLUsers();
        if (!users)
            rt::Raise(91);
        entry = users->List(ItemIndex);
    } catch (const rt::RuntimeError&) {
        keepTab();
        return;
    }

    if (rt::Trim(entry).isEmpty()) {
        // A reload or the start is under way while the window is hidden or disabled: on to
        // the report files. Otherwise the blank entry asks for nothing.
        try {
            if (!w.Visible() || !w.Enabled()) {
                w.SetEnabled(true);
                hostlink::Startup().SetUser();
                if (PrintFileTree* tree = w.trvMenu())
                    tree->setVisible(true);
            }
        } catch (const rt::RuntimeError&) {
        }
        keepTab();
        return;
    }

    if (!frame.Do(10, [] {
            hostlink::Feedback().EnableAllForms(false);
            hostlink::Feedback().SetSplash(QStringLiteral("Skarnel - Request stdlist files..."), 38);
        }) ||
        util::Closing())
        return;
    hostlink::HostRequest request;
    if (!frame.Do(11, [&] {
            Link();
            // The entry goes as it stands, blanks and all; only the tests trim it.
            request = hostlink::HostRequest::Standard("06", "00", "00");
            request.Message(rt::ToCp1252(entry));
            hostlink::Startup().SetLookBackDate();
            request.Set(sockets::Field::ParamD, h.gstrLookBackYear)
                .Set(sockets::Field::ParamB, h.gstrLookBackMonth)
                .Set(sockets::Field::ParamC, h.gstrLookBackDay);
        }))
        return;
    const QByteArray message = rt::RTrim(request.Value(sockets::Field::Message));
    if (!frame.Do(12, [&] {
            if (!message.isEmpty())
                w.HideSTDLISTLoad();
        }))
        return;
    if (!frame.Do(13, [&] {
            if (!w.TabEnabledAndVisible(1) || message.isEmpty())
                request.Set(sockets::Field::ParamA, "32");
            else
                h.gbooJobListingsLoaded = true;
        }))
        return;
    if (!frame.Do(14, [&] { Link().Send(request); }))
        return;
    keepTab();
}

void AddUserToList()
{
    errortrap::TraceFrame frame(kForm, QStringLiteral("Sub AddUserToList"), QStringLiteral("()"));
    // The store is asked for at each step: the error window of a failed step lets events
    // run, and a store put in place meanwhile replaces (deletes) the one held before.
    auto store = []() -> hostlink::UserStorePort& { return hostlink::UserStore(); };
    const QByteArray own = rt::RTrim(ServerUserName().left(8));
    const QString ownText = rt::FromCp1252(own);
    bool listed = false;
    if (!frame.Do(1, [&] {
            hostlink::ListPort& servers = store().lstServerUser();
            for (int k = 1; k <= servers.ListCount() && !listed; ++k)
                listed = rt::RTrim(servers.List(k)) == ownText;
        }))
        return;
    if (listed)
        return;
    if (!frame.Do(2, [&] {
            if (!hostlink::Startup().CanSeeServerUser(own))
                return;
            hostlink::ListPort& servers = store().lstServerUser();
            servers.AddItem(ownText);
            store().AddTVNUser(own);
            for (int k = 1; k <= servers.ListCount(); ++k)
                if (rt::RTrim(servers.List(k)) == ownText) {
                    servers.SetSelected(k, true);
                    break;
                }
        }))
        return;
    frame.Do(3, [&] { store().ResetTVNListSelection(); });
}

bool CheckSessionUsers()
{
    const hostlink::HostLinkState& h = hostlink::HostLink();
    if (h.gShownPrintFiles.size() <= 1)
        return false;
    const QByteArray user = rt::Trim(rt::LCase(h.gShownPrintFiles[1].User()));
    bool result = false;
    bool found = false;
    for (size_t e = 1; e < h.gServerUserAccessEntries.size(); ++e) {
        const QByteArray& entry = h.gServerUserAccessEntries[e];
        // A list entry: "tvnknu" (any case) and more of its key in positions 7 and 8.
        if (rt::RTrim(rt::LCase(entry.left(6))) != "tvnknu" || rt::RTrim(entry.left(8)).size() <= 6)
            continue;
        const QByteArray padded = entry.leftJustified(62, ' ');
        for (qsizetype s : {9, 18, 27, 36, 45, 54}) {
            if (rt::Trim(rt::LCase(padded.mid(s - 1, 8))) != user)
                continue;
            found = true;
            if (rt::Trim(rt::UCase(padded.mid(s + 7, 1))) != "N")
                result = true;
        }
    }
    return found ? result : true;
}

void ZRVOptionFileType_ItemCheck(TreeWindow& w, int ItemIndex, bool UserGenerated)
{
    errortrap::TraceFrame frame(kForm, QStringLiteral("Sub ZRVOptionFileType_ItemCheck"), [&] {
        return errortrap::TraceArgs().Value("ItemIndex", ItemIndex).Value("UserGenerated", UserGenerated).Text();
    });
    if (!UserGenerated || w.Loading())
        return;
    if (!frame.Do(1, [&] {
            if (w.FileTypeOption() == 1)
                w.Load_Local_TQPL_Files();
            else
                w.Load_Local_OUT_Files();
        }))
        return;
    if (!frame.Do(2, [&] {
            std::array<bool, 6>& changed = w.GridColsChanged();
            for (int g : {kLocalReportGrid, kLocalJobGrid})
                if (changed[size_t(g)])
                    w.SaveGridColsSizes(g);
            changed[kLocalReportGrid] = false;
            changed[kLocalJobGrid] = false;
        }))
        return;
    frame.Do(3, [&] { w.UpdateMenuAndToolbars(w.Tab()); });
}

void qtbSearchSTDLIST_Change(TreeWindow& w) { w.FilterDueTime() = rt::MonotonicMs() + 1000; }

void ApplySearchFilterWhenDue(TreeWindow& w)
{
    int64_t& due = w.FilterDueTime();
    if (due == -1 || rt::MonotonicMs() <= due)
        return;
    due = -1;
    ApplySearchFilter(w);
}

void ApplySearchFilter(TreeWindow& w) { w.SetupFilterOutputFiles(); }

}  // namespace browser
