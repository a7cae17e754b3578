#pragma once
// The host file commands' own globals and what they need of the main window. The window
// (src/app) plugs a CommandWindow in at its load; the route dialog and the job-files
// question plug their seams in beside it, so this folder builds below the windows.

#include "hostfiles/RouteRec.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

namespace controls {
class ZRVDataGrid;
}

namespace hostfiles {

// What the file commands read and ask of the main window.
class CommandWindow {
public:
    virtual ~CommandWindow() = default;
    // qdegItems(index) 0 to 3; null when it does not exist.
    virtual controls::ZRVDataGrid* Grid(int index) = 0;
    // SSTabItems' tab and the local-copies tab's file-type option (1 report copies).
    virtual int Tab() = 0;
    virtual int FileTypeOption() = 0;
    virtual void SetStatusMess(const QString& text, int panel, int seconds) = 0;
    virtual void UpdateMenuAndToolbars(int tab) = 0;
    // Lists the folder again into grid 2 or grid 3.
    virtual void Load_Local_TQPL_Files() = 0;
    virtual void Load_Local_OUT_Files() = 0;
    // A view opened in the slot: its buttons on both toolbars and "Close All" enabled.
    virtual void ViewOpened(int slot) = 0;
    // The Delete right as the window's command table answers it (the start-up delete
    // right and CheckSessionUsers): the same question on every road.
    virtual bool DeleteAllowed() = 0;
    // The delete button (button 14 of tbmain) is enabled: off without the right, on tabs
    // without entries and on the tabs that delete nothing on the host.
    virtual bool DeleteButtonEnabled() = 0;
    // Preferences of section "GENERAL" and the program-wide flags.
    virtual int32_t UseLocalCopy() = 0;
    virtual int32_t UserPrintFileWidth() = 0;
    virtual int32_t SystemPrintFileWidth() = 0;
    // "DeleteAfterPrinting": 0 always, 1 ask, 2 never (the route dialog's delete choice).
    virtual int32_t DeleteAfterPrinting() = 0;
    virtual bool DeleteInProgress() = 0;
    // The standing answer of the job-files question (2 after start-up).
    virtual int32_t& JobFileSelection() = 0;
};

// The job-files question window (frmPrintOptions), shown modally.
struct JobFilesAnswer {
    bool cancelled = false;
    int32_t selection = 2;  // 0 to 5
};

struct HostFilesSeams {
    // Shows the route dialog modally over gRouteRec; true when the user chose Route.
    std::function<bool()> ShowRouteDialog;
    // Asks the job-files question with the text "Job# ... File# ...".
    std::function<JobFilesAnswer(const QString& jobText)> AskJobFiles;
    // The reload of the lists from the host (browser RefreshFiles).
    std::function<void(bool checkNewFiles)> RefreshFiles;
};

struct HostFilesState {
    typRouteRec gRouteRec = typRouteRec::Initial();
    // Set when DeleteFileAfterPrint sent a delete; the viewer's print command reads it.
    bool gbooDeletedAfterPrint = false;
    // The local path of the retrieve in progress.
    QString strLocalPath;
    HostFilesSeams seams;
    std::unique_ptr<CommandWindow> window;
};

HostFilesState& State();
// Null until the main window plugs itself in.
CommandWindow* Window();
void InstallCommandWindow(std::unique_ptr<CommandWindow> window);
// A fresh state (tests).
void ResetHostFilesForTesting();

}  // namespace hostfiles
