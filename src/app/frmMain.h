#pragma once
// The main window: the menu bar, two toolbars and the message bar at the top, five tabbed
// pages (print files, job listings, local copies, history, server commands) and the
// information bar at the bottom. Every control carries its name as its objectName, array
// members as "name(index)". It is created hidden; Form_Load prepares it while hidden and the
// end of the first report-file list shows it.
//
// Its procedures live in one file per concern: construction, wiring and layout in
// frmMain.cpp; the load in frmMainLoad.cpp; the menus in frmMainCommands.cpp; the command
// state, pictures, toolbars, tab change and timers in frmMainToolbars.cpp (over the command
// table of CommandTable.h); closing and the File menu in frmMainClose.cpp; the server
// command console in frmMainConsole.cpp.

#include "browser/Tree.h"
#include "platform/controls/ControlArray.h"
#include "platform/controls/Form.h"
#include "platform/controls/ToolBar.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QAction;
class QEvent;
class QFrame;
class QLabel;
class QMenu;
class QMenuBar;
class QObject;
class QPlainTextEdit;
class QResizeEvent;
class QTabWidget;
class QTableView;
class QTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace controls {
struct GridColumnSetup;
class StatusBar;
class ZRVCommandButton;
class ZRVDataGrid;
class ZRVDropList;
class ZRVDropListTopCaption;
class ZRVOptionGroup;
class ZRVTextBox;
}  // namespace controls

namespace ui {
class DueTimer;
}

namespace browser {
class TreeWindow;
}

namespace app {

struct ToolbarPictures;

// What the user can ask the window to do, whichever road starts it: menu item, toolbar
// button, pop-up item or shortcut. One command, one rights question.
enum class MainCommand {
    // Options menu, main toolbar and grid pop-up.
    CloseAll,
    OpenFile,
    DeleteFiles,
    PrintFiles,
    Route,
    DownloadFile,
    CreatePDF,
    OpenInWord,
    OpenInExcel,
    OpenWithExcelWizard,
    GridOutput,
    SelectAll,
    UnSelectAll,
    ShowUserFiles,
    CheckForNewFiles,
    SetSearchMonths,
    MakeReady,
    ChangeTitle,
    ChangeOwner,
    DownloadPDF,
    PrintScreen,
    ClearSelection,
    // Grid pop-up: the job listing of the report on the row.
    OpenJobListing,
    // Tree pop-up.
    RemoveUser,
    // View menu.
    TreeLines,
    TreeRoots,
    HotTracking,
    PlusAndMinus,
    ExpandAll,
    CollapseAll,
    // View toolbar: bring a viewer window up.
    ShowView,
    // File menu.
    SelectUsers,
    Preferences,
    ShowStatus,
    Exit,
    // Help menu.
    About,
    Manual,
    // Server command console.
    Execute,
};

class frmMain : public controls::Form {
    Q_OBJECT
public:
    frmMain();
    ~frmMain() override;

    // ---- Controls ----------------------------------------------------------------------
    QMenuBar* menuBar() const { return menuBar_; }
    QMenu* mnuFile() const { return mnuFile_; }
    QMenu* mnuViewAll() const { return mnuViewAll_; }
    QMenu* mnuOptionAll() const { return mnuOptionAll_; }
    // The two pop-up menus: in the menu bar but never shown there.
    QMenu* mnuPopAll() const { return mnuPopAll_; }
    QMenu* mnuPop2All() const { return mnuPop2All_; }
    QMenu* mnuHelp() const { return mnuHelp_; }

    QAction* mnuFileChangeUser() const { return mnuFileChangeUser_; }
    QAction* mnuFilePref() const { return mnuFilePref_; }
    QAction* mnuStatus(int index) const { return mnuStatus_(index); }
    QAction* mnuFileExit() const { return mnuFileExit_; }
    QAction* mnuView(int index) const { return mnuView_(index); }
    QAction* mnuOptions(int index) const { return mnuOptions_(index); }
    QAction* mnuPop(int index) const { return mnuPop_(index); }
    QAction* mnuPop2(int index) const { return mnuPop2_(index); }
    QAction* mnuHelpAbout() const { return mnuHelpAbout_; }
    QAction* mnuHelpKN() const { return mnuHelpKN_; }
    // Element 0 is the separator of the design; the help links follow it at run time.
    QAction* mnuHelpMeta(int index) const;

    // The toolbars' buttons by their number from 1, separators included: "tbmain.Buttons(n)"
    // (35) and "tbView.Buttons(n)" (10). Menu items and buttons are separate actions.
    // tbmain's buttons 1 to 11 record the open view slots by their enabled state and are
    // never on the bar. A hidden tbView button reads as disabled until it shows again.
    controls::ToolBar* tbmain() const { return tbmain_; }
    controls::ToolBar* tbView() const { return tbView_; }
    QAction* tbmainButton(int index) const { return tbmainButtons_(index); }
    QAction* tbViewButton(int index) const { return tbViewButtons_(index); }

    // 0 the message bar at the top, 1 the information bar at the bottom.
    controls::StatusBar* sbrMain(int index) const { return sbrMain_(index); }

    // Tabs 0 print files, 1 job listings, 2 local copies, 3 history, 4 server commands; the
    // page of tab i is the frame frmAll(i).
    QTabWidget* SSTabItems() const { return SSTabItems_; }
    QFrame* frmAll(int index) const { return frmAll_(index); }

    // Tab 0.
    browser::PrintFileTree* trvMenu() const { return trvMenu_; }
    QLabel* Label1() const { return Label1_; }
    // 0 report files, 1 job listings, 2 local copies of report files, 3 of job listings.
    controls::ZRVDataGrid* qdegItems(int index) const { return qdegItems_(index); }

    // Tab 1.
    controls::ZRVDropList* ZRVDLUsers() const { return ZRVDLUsers_; }
    // "Load on Demand" note beside the user list.
    QLabel* lblSTDLISTLoad() const { return lblSTDLISTLoad_; }
    controls::ZRVTextBox* qtbSearchSTDLIST() const { return qtbSearchSTDLIST_; }
    controls::ZRVDropList* zrvdlJobNumber() const { return zrvdlJobNumber_; }
    controls::ZRVDropList* zrvdlJobDate() const { return zrvdlJobDate_; }
    controls::ZRVDropList* zrvdlJCLName() const { return zrvdlJCLName_; }
    controls::ZRVDropList* zrvdlProgramName() const { return zrvdlProgramName_; }
    controls::ZRVDropList* zrvdlJobTitle() const { return zrvdlJobTitle_; }
    controls::ZRVDropList* zrvdlReportComment() const { return zrvdlReportComment_; }

    // Tab 2: value 1 shows the report-file copies (grid 2), 2 the job-listing copies (grid 3).
    controls::ZRVOptionGroup* ZRVOptionFileType() const { return ZRVOptionFileType_; }

    // Tab 3.
    QPlainTextEdit* txtHistory() const { return txtHistory_; }

    // Tab 4.
    controls::ZRVDropListTopCaption* qctcCommand() const { return qctcCommand_; }
    controls::ZRVTextBox* txtParms() const { return txtParms_; }
    controls::ZRVCommandButton* cmdSpecial() const { return cmdSpecial_; }
    QLabel* lblCmd() const { return lblCmd_; }
    QTextEdit* rtbResults() const { return rtbResults_; }

    // The one-second tick and the clearing of the message panel; neither runs until started.
    ui::DueTimer* Timer1() const { return Timer1_; }
    ui::DueTimer* tmrMessClear() const { return tmrMessClear_; }

    // Every action that starts the command: its menu item, pop-up item and toolbar button.
    QList<QAction*> CommandActions(MainCommand command) const;
    // The command an action starts; none for separators and for the hidden view buttons.
    std::optional<MainCommand> CommandOf(const QAction* action) const;

    // ---- Construction and layout (frmMain.cpp) --------------------------------------------
    // Plugs this window into the host link's replies (its main-window port); the load does
    // this first.
    void InstallHostLinkPorts();
    // Lays the pages out for the window's size and sets the caption.
    void Form_Resize();
    void Form_Activate();

    // ---- Load (frmMainLoad.cpp) ------------------------------------------------------------
    void Form_Load() override;
    // The window's icon and the toolbar and tab pictures, once in the window's life
    // (frmMainToolbars.cpp).
    void InitializeIcons();

    // ---- Command state (frmMainToolbars.cpp) -----------------------------------------------
    // The one rights question: asked before every road runs its command (the wiring in
    // frmMain.cpp does so) and when the commands are enabled. The tab and its lists only
    // grey the surfaces (UpdateMenuAndToolbars); they are not asked again.
    bool CommandAllowed(MainCommand command);
    void UpdateMenuAndToolbars(int idxTab);

    // ---- Menus (frmMainCommands.cpp) -------------------------------------------------------

    void mnuOptions_Click(int Index);
    // Runs when the Options menu opens, before its items show.
    void mnuOptionAll_Click();
    void mnuView_Click(int Index);
    void mnuPop_Click(int Index);
    void mnuPop2_Click(int Index);
    void mnuHelpAbout_Click();
    void mnuHelpKN_Click();
    // Form_Activate's step: the help links go into the Help menu after mnuHelpMeta(0).
    void LoadHelpLinks();

    void cmdRetrieve_Click();
    void cmdDelete_Click();
    void qcbPrint_Click();
    void qcbGO_Click();
    void ClearSelection();

    // ---- Toolbars, tabs and timers (frmMainToolbars.cpp) ------------------------------------
    void tbMain_ButtonClick(int Button);
    // The pointer moved over the main toolbar; x and Y in the toolbar's pixels.
    void tbmain_MouseMove(int Button, int Shift, float x, float Y);
    void tbView_ButtonClick(int Button);
    // A viewer window of slot Index closed; an Index outside 1..9 turns no slot's buttons off.
    void TurnOffCoolButton(int& Index);
    void CloseAllFiles();
    void ShowUserFiles();
    void SetSearchMonths();

    // PreviousTab: the tab shown before; the new one is SSTabItems' current tab.
    void SSTabItems_Click(int PreviousTab);
    void SSTabItems_DblClick();

    void Timer1_Timer();
    void tmrMessClear_Timer();
    // strMess into the message panel for lngTime seconds; lngPanel does not choose the panel.
    void SetStatusMess(const QString& strMess, int lngPanel, int lngTime = 5);

    // ---- Closing and the File menu (frmMainClose.cpp) --------------------------------------
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;
    void Form_Unload(int& Cancel) override;
    void mnuFileChangeUser_Click();
    void mnuFilePref_Click();
    void mnuStatus_Click(int Index);
    void mnuFileExit_Click();

    // ---- The file grids and their browser procedures (frmMainBrowser.cpp) -----------------
    // The grids' events, Index being the grid's (0 report files, 1 job listings, 2 and 3
    // local copies of each).
    void qdegItems_FetchColumnSetup(controls::GridColumnSetup& Setup);
    void qdegItems_FetchCellValue(int Index, int ColumnNumber);
    void qdegItems_DblClickDataRow(int Index);
    void qdegItems_CommandButtonPressed(int Index, int Column, int Row);
    void qdegItems_EnterKeyPressed(int Index, int RowNumber, int ColumnNumber);
    void qdegItems_ColumnOrRowChange(int Index, int CurrentRow, int CurrentColumn, int TotalRows, int TotalColumns);
    void qdegItems_ColumnWidthChanged(int Index, int Column, int NewWidth, int OldWidth);
    void qdegItems_KeyUp(int Index, int KeyCode, int Shift, int ColumnNumber, int RowNumber);
    void qdegItems_MouseUp(int Index, int Button, int Shift, float x, float Y);
    void qdegItems_ValidateCell(int Index, int Row, int Column, const QString& Value, bool& eCancel);
    void qdegItems_Dirty(int Index, const QString& Reason);
    void qdegItems_DisplayOnlyCellClicked(int Index, int ColumnNumber, int RowNumber);
    void qdegItems_RowSelectChanged(int Index, int Column, int Row, int Selected);
    QString FormatTimeByServer(const QString& strtime);
    // Rebuilds the shown job listings by the search text and the six filters, into grid 1.
    void SetupFilterOutputFiles();
    void zrvdlJobNumber_ItemSelected(int ItemIndex, bool UserGenerated);
    void zrvdlJobDate_ItemSelected(int ItemIndex, bool UserGenerated);
    void zrvdlJCLName_ItemSelected(int ItemIndex, bool UserGenerated);
    void zrvdlProgramName_ItemSelected(int ItemIndex, bool UserGenerated);
    void zrvdlJobTitle_ItemSelected(int ItemIndex, bool UserGenerated);
    void zrvdlReportComment_ItemSelected(int ItemIndex, bool UserGenerated);
    // The local copies into grid 2 (report files) or grid 3 (job listings).
    void Load_Local_TQPL_Files();
    void Load_Local_OUT_Files();
    QString Get_File_Name_Part(const QString& strFileName, int32_t lngPart);
    // The tree's "Remove this User from list", with the key of the user's node.
    void ClearUserPrintFilesFromTree(const QString& key);
    // 0 chooses every row of the current tab's grid, any other value clears the choice.
    void SetSelect(int16_t Index);

    // ---- The print-file tree and the reloads of the lists (frmMainTree.cpp) ------------------
    // x and y in twips.
    void trvMenu_MouseUp(int Button, int Shift, float x, float y);
    void Process_NodeClick(QTreeWidgetItem* Node);
    void RefreshFiles(bool booCheckNewFiles);
    void AddUserToList();
    // The delete right of the report files the report grid shows.
    bool CheckSessionUsers();
    void ZRVOptionFileType_ItemCheck(int ItemIndex, bool UserGenerated);
    void qtbSearchSTDLIST_Change();
    void ApplySearchFilter();
    // Timer1's first step: the job-listing search once a second has passed since the last keystroke.
    void ApplySearchFilterWhenDue();

    // ---- Server command console (frmMainConsole.cpp) ---------------------------------------
    // Plugs the console's controls into the host link's command replies; the load does this
    // first.
    void InstallConsolePorts();
    void cmdSpecial_Click();
    void qctcCommand_ItemSelected(int ItemIndex, bool UserGenerated);
    // KeyCode and Shift as the keyboard events have always given them: Enter is 13; Shift
    // holds 1 for Shift, 2 for Ctrl, 4 for Alt.
    void rtbResults_KeyUp(int KeyCode, int Shift);
    void rtbResults_Change();
    void rtbResults_DblClick();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildMenus();
    void BuildToolbars();
    void BuildPages();
    void WireControls();
    // The grids' events and the browser's seams.
    void WireGrids();
    // The tree, the option group and the search box to their handlers; the window handed to
    // the print-file browser (frmMainTree.cpp).
    void WireTree();
    // The stripe colour of a data row whose choice was cleared.
    uint32_t GetRowBackColor(int32_t row);
    // The bars that keep to the top and bottom edges, placed before the pages are laid out.
    void AlignBars();
    // Connects an action: the command's rights question first, then the handler.
    void Wire(QAction* action, std::optional<MainCommand> command, std::function<void()> handler);

    QMenuBar* menuBar_ = nullptr;
    QMenu* mnuFile_ = nullptr;
    QMenu* mnuViewAll_ = nullptr;
    QMenu* mnuOptionAll_ = nullptr;
    QMenu* mnuPopAll_ = nullptr;
    QMenu* mnuPop2All_ = nullptr;
    QMenu* mnuHelp_ = nullptr;
    QAction* mnuFileChangeUser_ = nullptr;
    QAction* mnuFilePref_ = nullptr;
    controls::ControlArray<QAction> mnuStatus_{QStringLiteral("mnuStatus")};
    QAction* mnuFileExit_ = nullptr;
    controls::ControlArray<QAction> mnuView_{QStringLiteral("mnuView")};
    controls::ControlArray<QAction> mnuOptions_{QStringLiteral("mnuOptions")};
    controls::ControlArray<QAction> mnuPop_{QStringLiteral("mnuPop")};
    controls::ControlArray<QAction> mnuPop2_{QStringLiteral("mnuPop2")};
    QAction* mnuHelpAbout_ = nullptr;
    QAction* mnuHelpKN_ = nullptr;

    controls::ToolBar* tbmain_ = nullptr;
    controls::ToolBar* tbView_ = nullptr;
    controls::ControlArray<QAction> tbmainButtons_{QStringLiteral("tbmain.Buttons")};
    controls::ControlArray<QAction> tbViewButtons_{QStringLiteral("tbView.Buttons")};

    controls::ControlArray<controls::StatusBar> sbrMain_{QStringLiteral("sbrMain")};
    QTabWidget* SSTabItems_ = nullptr;
    controls::ControlArray<QFrame> frmAll_{QStringLiteral("frmAll")};
    browser::PrintFileTree* trvMenu_ = nullptr;
    QLabel* Label1_ = nullptr;
    controls::ControlArray<controls::ZRVDataGrid> qdegItems_{QStringLiteral("qdegItems")};
    controls::ZRVDropList* ZRVDLUsers_ = nullptr;
    QLabel* lblSTDLISTLoad_ = nullptr;
    controls::ZRVTextBox* qtbSearchSTDLIST_ = nullptr;
    controls::ZRVDropList* zrvdlJobNumber_ = nullptr;
    controls::ZRVDropList* zrvdlJobDate_ = nullptr;
    controls::ZRVDropList* zrvdlJCLName_ = nullptr;
    controls::ZRVDropList* zrvdlProgramName_ = nullptr;
    controls::ZRVDropList* zrvdlJobTitle_ = nullptr;
    controls::ZRVDropList* zrvdlReportComment_ = nullptr;
    controls::ZRVOptionGroup* ZRVOptionFileType_ = nullptr;
    QPlainTextEdit* txtHistory_ = nullptr;
    controls::ZRVDropListTopCaption* qctcCommand_ = nullptr;
    controls::ZRVTextBox* txtParms_ = nullptr;
    controls::ZRVCommandButton* cmdSpecial_ = nullptr;
    QLabel* lblCmd_ = nullptr;
    QTextEdit* rtbResults_ = nullptr;
    ui::DueTimer* Timer1_ = nullptr;
    ui::DueTimer* tmrMessClear_ = nullptr;

    std::vector<std::pair<QAction*, MainCommand>> commandActions_;
    // The window as the print-file tree and the reloads see it, installed while it exists.
    std::unique_ptr<browser::TreeWindow> treeWindow_;
    // The tab shown before the current one, handed to SSTabItems_Click.
    int shownTab_ = 0;
    // Whether the last caption was built for a minimized window.
    bool captionMinimized_ = false;
    bool aligning_ = false;  // AlignBars at work: it gives the tool bars their heights itself
    // The toolbars' image lists, filled once by InitializeIcons.
    std::shared_ptr<ToolbarPictures> pictures_;
};

// The text in a column of the grid's active row; empty outside its data rows and columns.
QString CurrentCell(const controls::ZRVDataGrid* grid, int column);

}  // namespace app
