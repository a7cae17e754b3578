// The main window's print-file tree and the reloads of its lists: the window handed to the
// print-file browser (src/browser), which does the work, and the window's own handlers.

#include "app/AppState.h"
#include "app/frmMain.h"

#include "browser/NodeFilter.h"
#include "browser/Reload.h"
#include "browser/Tree.h"
#include "browser/TreeWindow.h"
#include "hostlink/HostLinkGlobals.h"
#include "platform/controls/StatusBar.h"
#include "platform/controls/ZRVChoiceControls.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/controls/ZRVListControls.h"
#include "platform/controls/ZRVTextBox.h"
#include "platform/resources/Resources.h"
#include "settings/GridColumnWidths.h"
#include "settings/MFProxy.h"
#include "settings/SettingsCatalogue.h"
#include "settings/SettingsState.h"
#include "ui/SmallProcs.h"
#include "ui/Wait.h"

#include <QByteArray>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QString>
#include <QTabWidget>
#include <QTreeWidgetItem>
#include <array>
#include <cstdint>
#include <memory>

namespace app {

namespace {

// Connects the main window with the print-file browser in both directions. WireTree joins the
// control signals to handlers of frmMain, then builds the adapter and installs it with the
// browser. From then on an event goes from the control to its handler, on to the browser function
// of the same name, and back through the adapter to the window's controls and the shared State().
// The adapter keeps no copy of either, so the browser sees their present values. Handlers that
// dereference treeWindow_ need WireTree to have run.
class MainTreeWindow final : public browser::TreeWindow {
public:
    explicit MainTreeWindow(frmMain& window) : w_(window) {}
    // The browser was given a plain pointer by WireTree, so the adapter withdraws it before the
    // object is gone.
    ~MainTreeWindow() override { browser::RemoveTreeWindow(this); }

    browser::PrintFileTree* trvMenu() override { return w_.trvMenu(); }
    controls::ZRVDataGrid* qdegItems(int index) override { return w_.qdegItems(index); }
    controls::ZRVDropList* ZRVDLUsers() override { return w_.ZRVDLUsers(); }
    void SetLabel1(const QString& caption) override { w_.Label1()->setText(caption); }
    void HideSTDLISTLoad() override { w_.lblSTDLISTLoad()->setVisible(false); }
    // QTabWidget answers -1 while it has no page, so the result is not always a usable index.
    int Tab() override { return w_.SSTabItems()->currentIndex(); }
    bool TabEnabledAndVisible(int tab) override
    {
        // Both tests are needed, since a hidden tab can still count as enabled. An index without a
        // tab gives false.
        return w_.SSTabItems()->isTabEnabled(tab) && w_.SSTabItems()->isTabVisible(tab);
    }
    int FileTypeOption() override { return w_.ZRVOptionFileType()->Value(); }
    bool Visible() override { return w_.isVisible(); }
    bool Enabled() override { return w_.isEnabled(); }
    void SetEnabled(bool enabled) override { w_.setEnabled(enabled); }
    // exec returns only when the menu has closed. Events go on being handled meanwhile, so the
    // tree or the window's state may have changed by then.
    void ShowTreePopUp() override { w_.mnuPop2All()->exec(QCursor::pos()); }
    void SetStatusBarMessage(const QString& text) override { ui::SetStatusBarMessage(w_.sbrMain(0), text); }
    void ClearStatusBarMessage() override { ui::ClearStatusBarMessage(w_.sbrMain(0)); }

    void UpdateMenuAndToolbars(int idxTab) override { w_.UpdateMenuAndToolbars(idxTab); }
    void SetupFilterOutputFiles() override { w_.SetupFilterOutputFiles(); }
    void Load_Local_TQPL_Files() override { w_.Load_Local_TQPL_Files(); }
    void Load_Local_OUT_Files() override { w_.Load_Local_OUT_Files(); }

    // Returned by reference: what the browser writes here changes the shared flags themselves, as
    // with FilterDueTime below.
    std::array<bool, 6>& GridColsChanged() override { return State().gbooGridColsChanged; }
    int32_t LinkPrintStdlistUsers() override { return State().glngLinkPrintStdlistUsers; }
    bool Loading() override { return State().booLoading; }
    int64_t& FilterDueTime() override { return State().lngFilterDueTime; }
    void RestartNewFilesCount() override { State().glngNewFilesTicks = -1; }
    void SetPopUpNodeKey(const QString& key) override { State().gstrPopUpNodeKey = key; }

    void SaveGridColsSizes(int grid) override
    {
        // A number without a grid saves nothing. The grid's number is part of the name it is saved
        // under: grid 2 is saved as "qdegItems2".
        if (controls::ZRVDataGrid* g = w_.qdegItems(grid))
            settings::SaveGridColsSizes(QByteArray("qdegItems") + QByteArray::number(grid), *g);
    }

    void RequestSettingsAgain() override
    {
        // A call that finds the server gone begins the close, which lets the proxy go: it is
        // looked up again for each.
        auto proxy = [] { return settings::Settings().gMFProxy.get(); };
        namespace cat = settings::catalogue;
        // The order is update, request, fetch. If the proxy goes during one step, the later ones
        // are skipped, and without a proxy at the start nothing happens at all.
        if (settings::MFProxy* p = proxy())
            p->UpdateSettings();
        if (settings::MFProxy* p = proxy())
            cat::RequestProgramSections(*p);
        if (settings::MFProxy* p = proxy())
            p->GetRequestedSettings(true, 5);
    }

    // Nothing is returned, so a caller that must know whether the server answered has to look at
    // gbooServerReplied itself.
    void WaitForNewFilesReply() override
    {
        int32_t seconds = kNewFilesWaitSeconds;
        ui::WaitForServer(hostlink::HostLink().gbooServerReplied, true, seconds, nullptr, true, QStringLiteral("FRMSPLASH"),
                          QStringLiteral("NOFORM2"), QStringLiteral("NOFORM3"), QStringLiteral("NOFORM4"),
                          QStringLiteral("refresh files 07"), false, false);
    }

private:
    // Not owned: the window holds this adapter in treeWindow_, so the adapter must not be kept
    // beyond its window.
    frmMain& w_;
};

// The tree's pictures: a closed folder, an open one for the selected node.
constexpr int kNodePicture = 16;

}  // namespace

// Must run once per window, after the three controls exist. A second call would connect the
// signals again, and one event would then run its handler twice.
void frmMain::WireTree()
{
    trvMenu_->SetNodePictures(resources::GetPicture(QStringLiteral("folder"), resources::Picture, kNodePicture, kNodePicture),
                              resources::GetPicture(QStringLiteral("folderopen"), resources::Picture, kNodePicture,
                                                    kNodePicture));
    // With the window as context object, Qt drops the connection when the window is destroyed, so
    // the lambda never runs on a dead one.
    connect(trvMenu_, &browser::PrintFileTree::MouseUp, this,
            [this](int Button, int Shift, float x, float y) { trvMenu_MouseUp(Button, Shift, x, y); });
    connect(ZRVOptionFileType_, &controls::ZRVOptionGroup::ItemCheck, this,
            [this](int ItemIndex, bool UserGenerated) { ZRVOptionFileType_ItemCheck(ItemIndex, UserGenerated); });
    connect(qtbSearchSTDLIST_, &controls::ZRVTextBox::Change, this, [this] { qtbSearchSTDLIST_Change(); });
    treeWindow_ = std::make_unique<MainTreeWindow>(*this);
    // Only the address is handed over; treeWindow_ remains the owner.
    browser::InstallTreeWindow(treeWindow_.get());
}

void frmMain::trvMenu_MouseUp(int Button, int Shift, float x, float y)
{
    // The browser takes 16-bit values, so Button and Shift must fit: 2 stays 2, but 65537 would
    // arrive as 1.
    browser::trvMenu_MouseUp(*treeWindow_, static_cast<int16_t>(Button), static_cast<int16_t>(Shift), x, y);
}

void frmMain::Process_NodeClick(QTreeWidgetItem* Node) { browser::Process_NodeClick(*treeWindow_, Node); }

void frmMain::RefreshFiles(bool booCheckNewFiles) { browser::RefreshFiles(*treeWindow_, booCheckNewFiles); }

// Neither this call nor CheckSessionUsers passes the adapter, so the two do not dereference
// treeWindow_ here as their neighbours do.
void frmMain::AddUserToList() { browser::AddUserToList(); }

bool frmMain::CheckSessionUsers() { return browser::CheckSessionUsers(); }

void frmMain::ZRVOptionFileType_ItemCheck(int ItemIndex, bool UserGenerated)
{
    browser::ZRVOptionFileType_ItemCheck(*treeWindow_, ItemIndex, UserGenerated);
}

void frmMain::qtbSearchSTDLIST_Change() { browser::qtbSearchSTDLIST_Change(*treeWindow_); }

void frmMain::ApplySearchFilter() { browser::ApplySearchFilter(*treeWindow_); }

void frmMain::ApplySearchFilterWhenDue() { browser::ApplySearchFilterWhenDue(*treeWindow_); }

}  // namespace app
