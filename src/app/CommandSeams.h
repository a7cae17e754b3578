#pragma once
// What the main window's menus hand over to other parts of the program: the file commands,
// the output runs, the print-file browser and the dialogs. Each part plugs its procedure in
// here when it lands; until then a hook writes the level-6 status line "<name> not built
// yet" and does nothing else (RefreshFiles goes to the host link's browser port, where the
// browser plugs in).

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>

class QTableView;

namespace app {

struct CommandSeams {
    // File commands. RetrievePrintFile does nothing while a delete is in progress
    // (MainWindowGlobals::gbooDeleteInProgress); DeletePrintFile asks no general question:
    // the menus ask it first.
    std::function<void(int32_t gOpenFileFrom, const QString& filename)> RetrievePrintFile;
    std::function<void()> DeletePrintFile;
    std::function<void()> MakePrintFileReady;
    std::function<void()> RoutePrintFile;
    // The rows of the current tab's grid selected for an action; -1 when the choice of a
    // job's files was cancelled. Until built: 0.
    std::function<int32_t()> TotalUserFilesSelected;

    // Output runs. SendFileToo: kind 2 the word processor, 3 the spreadsheet, 4 the
    // spreadsheet's import wizard; hWnd the calling window's.
    std::function<void()> PrintPrintFile;
    std::function<void()> PrintPDFFile;
    std::function<void()> PrintDownLoadFile;
    std::function<void(int32_t kind, int64_t hWnd)> SendFileToo;

    // The print-file browser.
    std::function<void(bool booDoExtraRefresh)> RefreshFiles;
    // 0 marks every row of the current tab's grid, any other value clears every mark.
    std::function<void(int32_t Index)> SetSelect;
    // The user node's key, as the tree's right click kept it.
    std::function<void(const QString& key)> ClearUserPrintFilesFromTree;
    // The grid's own output of its rows into the folder.
    std::function<void(QTableView* grid, const QString& folder)> GridOutput;
    // Queues the grid's column widths under its name ("qdegItems0" ...).
    std::function<void(const QByteArray& gridName, QTableView* grid)> SaveGridColsSizes;

    // Dialogs, each shown modally.
    std::function<void()> ShowChangeUser;   // frmChangeUser, "Select User"
    std::function<void()> ShowChangeTitle;  // frmChangeTitle
    std::function<void()> ShowChangeOwner;  // frmChangeOwner
    std::function<void()> ShowDownloadPDF;  // frmDownloadPDF
    std::function<void()> ShowUserPref;     // frmUserPref
    // frmChangeUser loaded without showing: SelectME checks the signed-on user alone,
    // GetUsers asks for that user's report files; then the window is let go.
    std::function<void()> ReloadOwnUserOnly;

    // The file commands above are plugged in by the first main window built after the hooks
    // were (re)set; a later window leaves whatever is plugged in then.
    bool fileCommandsPlugged = false;
};

// The hooks, at their defaults until a part plugs in.
CommandSeams& Seams();
// Every hook back to its default (tests).
void ResetCommandSeamsForTesting();

}  // namespace app
