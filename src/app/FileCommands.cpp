/*
 * Connects the main window with the host file, output and printing code, which reach it only
 * through the adapter and the hooks set here. MainCommandWindow answers the file commands from the
 * window's controls and from State(). InstallFileCommands hands that adapter over and then fills
 * the hooks with small functions that look up State() or Seams() when called, so a later change of
 * a preference or seam takes effect without installing again. InstallHistoryBox ties the window's
 * history text to the history port separately.
 */
#include "app/FileCommands.h"

#include "app/AppState.h"
#include "app/ChangeUserLink.h"
#include "app/CommandSeams.h"
#include "app/frmMain.h"

#include "hostfiles/HistoryBox.h"
#include "hostfiles/HostFiles.h"
#include "hostfiles/HostFilesState.h"
#include "output/OutputRun.h"
#include "output/OutputState.h"
#include "platform/controls/ZRVChoiceControls.h"
#include "platform/controls/ZRVDataGrid.h"
#include "printing/PrintState.h"
#include "printing/frmPrint.h"
#include "printing/frmPrintOptions.h"
#include "viewer/frmRoute.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <QTabWidget>
#include <cstdint>
#include <memory>

namespace app {

namespace {

// The receiver owns this object, not the window, so it can outlive the window. Each method that
// touches a control therefore checks w_ first and gives a neutral answer, or does nothing, once
// the window is gone.
class MainCommandWindow final : public hostfiles::CommandWindow {
public:
    explicit MainCommandWindow(frmMain& window) : w_(&window) {}

    controls::ZRVDataGrid* Grid(int index) override
    {
        // The index is checked here, so a number outside 0 to 3 gives null instead of reaching
        // qdegItems.
        return w_ && index >= 0 && index <= 3 ? w_->qdegItems(index) : nullptr;
    }
    // With no window the answer is -1, the same value QTabWidget gives when it has no current tab.
    int Tab() override { return w_ ? w_->SSTabItems()->currentIndex() : -1; }
    int FileTypeOption() override { return w_ ? w_->ZRVOptionFileType()->Value() : 1; }
    void SetStatusMess(const QString& text, int panel, int seconds) override
    {
        if (w_)
            w_->SetStatusMess(text, panel, seconds);
    }
    void UpdateMenuAndToolbars(int tab) override
    {
        if (w_)
            w_->UpdateMenuAndToolbars(tab);
    }
    void Load_Local_TQPL_Files() override
    {
        if (w_)
            w_->Load_Local_TQPL_Files();
    }
    void Load_Local_OUT_Files() override
    {
        if (w_)
            w_->Load_Local_OUT_Files();
    }
    // Opens the way to a view slot: its button on both toolbars is enabled, while all ten view
    // buttons become visible whether or not their slots are in use. The slot is not range-checked
    // here, so it must be a number both toolbars have.
    void ViewOpened(int slot) override
    {
        if (!w_)
            return;
        w_->tbmainButton(slot)->setEnabled(true);
        w_->tbmainButton(10)->setEnabled(true);
        w_->tbViewButton(slot)->setEnabled(true);
        w_->mnuOptions(0)->setEnabled(true);
        for (int i = 1; i <= 10; ++i)
            w_->tbViewButton(i)->setVisible(true);
    }
    // The command table's delete right already asks CheckSessionUsers.
    bool DeleteAllowed() override { return w_ && w_->CommandAllowed(MainCommand::DeleteFiles); }
    bool DeleteButtonEnabled() override
    {
        // No window, no button and a disabled button all count as "not enabled".
        QAction* button = w_ ? w_->tbmainButton(14) : nullptr;
        return button && button->isEnabled();
    }
    // This and the getters after it read State() on every call and need no window.
    int32_t UseLocalCopy() override { return State().glngUseLocalCopy; }
    int32_t UserPrintFileWidth() override { return State().glngUserPrintFileWidth; }
    int32_t SystemPrintFileWidth() override { return State().glngSystemPrintFileWidth; }
    int32_t DeleteAfterPrinting() override { return State().glngDeleteAfterPrinting; }
    bool DeleteInProgress() override { return State().gbooDeleteInProgress; }
    // Returned by reference so the file commands can change it. The job-files question installed
    // below reads the same variable and sees what they wrote.
    int32_t& JobFileSelection() override { return State().gJobFileSelection; }

private:
    // Becomes null by itself when the window is destroyed.
    QPointer<frmMain> w_;
};

}  // namespace

void InstallFileCommands(frmMain& window)
{
    // Done on every call, ahead of the early return below, so a newly built window gets its own
    // adapter.
    hostfiles::InstallCommandWindow(std::make_unique<MainCommandWindow>(window));

    hostfiles::HostFilesSeams& hs = hostfiles::State().seams;
    hs.RefreshFiles = [](bool check) { Seams().RefreshFiles(check); };
    printing::InstallJobFilesQuestion([] { return State().gJobFileSelection; });
    viewer::InstallRouteDialog();
    printing::InstallPrintDialogPort();
    printing::PrintHooks().PrintersLoadFast = [] { return State().glngPrintersLoadFast; };
    printing::PrintHooks().gbooGlobalProfiles = [] { return State().gbooGlobalProfiles; };

    output::OutputHooks& outputHooks = output::State().hooks;
    outputHooks.printDateTimeStamp = [] { return State().glngPrintDateTimeStamp; };
    outputHooks.clearSelection = [] { Seams().SetSelect(1); };

    CommandSeams& s = Seams();
    // The menu seams are filled once. Whoever set the flag earlier keeps the functions already
    // plugged in, while the hooks above are still renewed.
    if (s.fileCommandsPlugged)
        return;
    s.fileCommandsPlugged = true;
    s.RetrievePrintFile = [](int32_t from, const QString& name) { hostfiles::RetrievePrintFile(from, name); };
    s.DeletePrintFile = [] { hostfiles::DeletePrintFile(); };
    s.MakePrintFileReady = [] { hostfiles::MakePrintFileReady(); };
    s.RoutePrintFile = [] { hostfiles::RoutePrintFile(); };
    s.TotalUserFilesSelected = [] { return hostfiles::TotalUserFilesSelected(); };
    s.PrintPrintFile = [] { output::PrintPrintFile(); };
    s.PrintPDFFile = [] { output::PrintPDFFile(); };
    s.PrintDownLoadFile = [] { output::PrintDownLoadFile(); };
    s.SendFileToo = [](int32_t kind, int64_t hWnd) { output::SendFileToo(kind, hWnd); };
    PlugChangeUserCommands();
}

void InstallHistoryBox(frmMain& window)
{
    // A history box already installed is kept and pointed at this window's text control; any other
    // history port is replaced by a new box.
    if (auto* history = dynamic_cast<hostfiles::HistoryBox*>(&hostlink::History()))
        history->Attach(window.txtHistory());
    else
        hostlink::InstallHistory(std::make_unique<hostfiles::HistoryBox>(window.txtHistory()));
}

}  // namespace app
