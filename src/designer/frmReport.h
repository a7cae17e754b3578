#pragma once
// The report designer: one downloaded report, read-only, above a settings frame and two
// grids (groups on the tab "Selection Criteria", columns on "Column Output") from which a
// delimited download is made. The viewer opens one window per request; the output pipeline
// and the host link share one (controls::FormInstance<frmReport>()), which keeps its grids
// and switches across reports.
//
// Every Options item is one QAction shared with its toolbar button, so the two are enabled
// together and a disabled item's shortcut runs nothing; a click on the button runs the
// toolbar's handler, the menu and the shortcut the item's. The pop-up menus have actions of
// their own. Every command road asks one busy flag: a command while another runs does
// nothing. Every road runs its command under the window's error handling, so an error is
// reported under the handler's name and the window and its commands stay usable.

#include "platform/controls/ControlArray.h"
#include "platform/controls/Form.h"

#include <QAction>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QTabWidget;

namespace controls {
class StatusBar;
class ToolBar;
class ZRVChkBox;
class ZRVCombo;
class ZRVDataGrid;
class ZRVDropList;
class ZRVTextBox;
struct GridColumnSetup;
}  // namespace controls

namespace viewer {
class rtbView;
}

namespace extract {
class DownloadFileWriter;
}

namespace util {
template <class T>
class BoundedArray;
using TextArray = BoundedArray<QString>;
}  // namespace util

namespace presets {
class PresetColumn;
class PresetColumns;
class PresetGroup;
class PresetSettings;
}  // namespace presets

namespace designer {

// The designer's private plain copy of a local copy: "Designer_<local copy>_<window>.txt" in
// the print-file folder. It lives only as long as its window; what a crash left is removed at
// the next start.
QString PlainCopyName(const QString& localCopy, qint64 window);
bool IsPlainCopyName(const QString& fileName);

class frmReport : public controls::Form {
    Q_OBJECT
public:
    frmReport();
    ~frmReport() override;

    // ---- controls
    controls::ToolBar* tbrDown() const { return tbrDown_; }
    // The toolbar button of that index (the shared Options action; separators too).
    QAction* tbrDownButton(int index) const;
    QMenu* mnuGroup() const { return mnuGroup_; }
    QMenu* mnuColumnActions() const { return mnuColumnActions_; }
    QAction* Action(const QString& name) const;
    controls::StatusBar* sbrReport(int index) const { return sbrReport_(index); }
    controls::ZRVDataGrid* qgrdSpecifications(int index) const { return qgrdSpecifications_(index); }
    viewer::rtbView* rtbReport() const { return rtbReport_; }
    QTabWidget* SSTab1() const { return SSTab1_; }
    controls::ZRVDropList* qddDelimiter() const { return qddDelimiter_; }
    controls::ZRVCombo* qcboFontSize() const { return qcboFontSize_; }
    controls::ZRVChkBox* qcbPreviewMode() const { return qcbPreviewMode_; }
    QLineEdit* txtLines() const { return txtLines_; }

    // ---- the selection columns of the last one-line selection in the report
    int16_t mintBeginCol = 0;
    int16_t mintEndCol = 0;

    // ---- public operations
    void SetFormCaption(const QString& pstrCaption);
    // Unscrambles the local copy into a plain copy of the window's own (private to the
    // user, in the print-file folder, removed when the window closes) and shows it: the first
    // piece at once, the rest between events, each piece appended to the copy. Whatever fails,
    // the window closes. A local copy that is missing or cannot be opened is told in a box and
    // the call returns false; any other failure before the call returns (a copy that cannot
    // be unscrambled, a plain copy that cannot be written) is raised to the caller with its
    // own words, and one after it goes to the error window.
    bool LoadFileFromMain(const QString& pstrFile);
    // Loads the file as it is, without unscrambling.
    void LoadFile(const QString& pstrFile);
    void GetCursorStatus();
    void DisplayMessage(const QString& pstrMessage);
    // The plain copy the report box shows ("" before a load).
    const QString& OriginalFileName() const { return originalFileName_; }

    // ---- commands
    void tbrDown_ButtonClick(int Index);
    void SSTab1_Click(int PreviousTab);
    void mnuFileExit_Click();
    bool Busy() const { return booBusy_; }

    // ---- the grids
    // Whether the row holds anything, in the grid of the tab shown.
    bool IsRowEmpty(int32_t plngRow, int32_t lngDoNotCheckColumn = -1);
    bool CheckForExistingGroup(const QString& pstrGroup, const QString& pstrOption, int32_t plngLastRow);
    bool DoesGroupExist(const QString& pstrGroup);
    int32_t GetLineDepthForGroup(const QString& pstrGroup);
    void GetGroupsForCombo();
    void Remove_Row();
    void MoveRowUpOrDown(bool pblnMoveUp);
    void DoSort();
    // One group from a group row, whatever tab is shown.
    std::shared_ptr<presets::PresetGroup> CreatePresetGroup(int32_t plngRow);
    void txtLines_LostFocus();
    // Opens the mask editor on a group row and stores what it gives back.
    void UpdateMask(int32_t RowNumber, int32_t ColumnNumber);
    void MaskEdit();

    // ---- masks and columns from the marked text
    static QString CreateGeneralMask(const QString& pstrMask);
    static bool IsMaskRaw(const QString& pstrMask);
    bool CheckForOverlapInCurrentMask(int32_t plngRow);
    void AddToMask(const QString& pstrAdditionalMask, int32_t plngRow);
    int16_t GetEmptySlotForGroup();
    int16_t GetEmptySlotForColumn();
    void PutGroupDataInGrid(const QString& pstrMask, bool pblnGeneralMask, bool pblnNoGroup = false);
    void PutColumnDataInGrid(const QString& pstrGroup, int16_t pintLine);
    QString GetLetterFromNum(int32_t plngNumber);
    void mnuCreateRawMaskNoGroup_Click();
    void mnuCreateGeneralMaskNoGroup_Click();
    void mnuCreateGroupRawMask_Click();
    void mnuCreateGroupGeneralMask_Click();
    void mnuAddRawMaskTo_Click();
    void mnuAddGeneralMaskTo_Click();
    void mnuColumnActionsColumnRange_Click();

    // ---- presets
    void LoadFormFromPreset(presets::PresetSettings& ppsPreset);
    std::vector<std::shared_ptr<presets::PresetGroup>> GetAllGroups();
    std::shared_ptr<presets::PresetColumns> CreatePresetColumns();
    std::shared_ptr<presets::PresetColumn> CreatePresetColumn(int32_t plngRow);
    QString GetDelimiter() const;
    void SavePresets();
    void GetPreset();
    void ClearForm();
    void qddDelimiter_GotFocus();
    void qchkSubSetClearRule1_Click();

    // ---- checks, the run and its hand-offs
    // The gate before every output: false at the first failing rule, told in the status
    // line. The Begin and End Col cells of linked column rows come back normalised, also
    // when it fails.
    bool ValidateGrids();
    bool IsAGroupLetterInGroupGrid();
    int32_t GetLineDepth(const QString& pstrGroup);
    // How a run ended: the grids refused (nothing written), the pass failed or was stopped
    // (told already; nothing written), or the file was written.
    enum class RunResult { NotValid, Failed, Written };
    RunResult CreateDownloadFile(bool pblnShowDownLoadFile = true, bool pblnForExcel = false,
                                 const QString& pstrFileName = QString(), bool pblnForPDF = false,
                                 bool pblnUseWizard = false);
    void LoadAllColumns(presets::PresetColumns& ppcsColumns);
    void GetGroupsFromGrid(extract::DownloadFileWriter& pdfwWriter);
    void OpenInWord();
    void OpenInExcel(bool pblnUseWizard);
    void OpenInPDF();

    // ---- the grids' events
    void qgrdSpecifications_ColumnOrRowChange(int Index, int CurrentRow, int CurrentColumn, int TotalRows,
                                              int TotalColumns);
    void qgrdSpecifications_ValidateCell(int Index, int Row, int Column, const QString& Value, bool& eCancel);
    void qgrdSpecifications_Dirty(int Index, const QString& Reason);
    void qgrdSpecifications_FetchColumnSetup(int Index, controls::GridColumnSetup& Setup);
    void qgrdSpecifications_BeforeColumnSort(int Index, int ColumnNumber, bool& Cancel);
    void qgrdSpecifications_DisplayOnlyCellClicked(int Index, int ColumnNumber, int RowNumber);

protected:
    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    // A close while a pass runs stops the pass; the window closes when it has ended.
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void BuildMenus();
    void BuildToolbar();
    void BuildSettingsFrame();
    void BuildTabs();
    void LoadIcons();
    void LoadDropDowns(int32_t delimiter);
    void InitialStates();
    void Form_Resize();
    void Form_GotFocus();
    void SetCommand(int button, bool enabled);
    void SetItem(const char* name, bool enabled);
    // Runs `body` unless another command runs; the busy flag is released on every road out.
    template <class Body>
    void OneCommandAtATime(Body&& body);
    // An Options item (and so its toolbar button and shortcut): `handler` is its title.
    void OptionItem_Click(int button, const QString& handler);
    void RunCommand(int Index);
    void CopySelectionGuarded();
    void qcboFontSize_ItemSelected(int ItemIndex, bool UserGenerated);

    void rtbReport_GotFocus();
    void rtbReport_KeyDown(int& KeyCode, int Shift);
    void rtbReport_KeyUp(int KeyCode, int Shift);
    void rtbReport_MouseDown(int Button, int Shift, int x, int Y);
    void rtbReport_MouseUp(int Button, int Shift, int x, int Y);
    void PopUpMaskMenu();

    // The plain copy is written behind the report box's load, one piece at a time.
    enum class CopyState { None, Writing, Complete, Failed };
    bool AppendPlainPiece(QByteArrayView piece, QString* error);
    // The load has ended: the copy is complete, or it goes, the user is told and the window
    // closes.
    void EndPlainCopy();
    // Stops a load still coming in and removes what it wrote of the copy.
    void AbandonPlainCopy();
    // Removes the copy, whole or still coming in.
    void DropPlainCopy();
    // Brings the rest of the report in; false when its plain copy could not be made.
    bool FinishLoadingReport();

    // Whether a letter stands in the array after its element 0.
    static bool IsLetterDuplicated(const util::TextArray& pstrData, const QString& pstrLetter);
    QString MarkedText() const;
    // Tells the user when the place marked last lies past the last column a mask or a column
    // can hold; true then, and the command stores nothing.
    bool MarkedPastLastColumn();
    void AddMarkedText(bool general);
    void RemoveRowFromGroupGrid();
    void RemoveRowFromColumnGrid();
    void RefillGrid(const std::vector<std::shared_ptr<presets::PresetGroup>>& parrGroups);
    // The delimiter list is usable while row 1 of the column grid holds a column.
    void FollowDelimiterRule();
    void SetDelimiterEnabled(bool enabled);
    void ConnectGrids();
    void qgrdSpecifications_ControlGotFocus(int Index);

    QMenuBar* menuBar_ = nullptr;
    QMenu* mnuFile_ = nullptr;
    QMenu* mnuGroup_ = nullptr;
    QMenu* mnuColumnActions_ = nullptr;
    QMenu* mnuOption_ = nullptr;
    std::map<QString, QAction*> actions_;
    controls::ToolBar* tbrDown_ = nullptr;
    std::map<int, QAction*> buttons_;
    controls::ZRVCombo* qcboFontSize_ = nullptr;
    controls::ControlArray<controls::StatusBar> sbrReport_{QStringLiteral("sbrReport")};
    viewer::rtbView* rtbReport_ = nullptr;
    QGroupBox* Frame1_ = nullptr;
    controls::ZRVTextBox* qtxtPresetName_ = nullptr;
    controls::ZRVTextBox* qtxtPresetDesc_ = nullptr;
    controls::ZRVChkBox* qchkSkipBlank_ = nullptr;
    controls::ZRVChkBox* qcbPreviewMode_ = nullptr;
    controls::ZRVChkBox* qchkSubSetClearRule1_ = nullptr;
    controls::ZRVDropList* qddDelimiter_ = nullptr;
    QLineEdit* txtLines_ = nullptr;
    controls::ZRVChkBox* qcbIncludeHeaders_ = nullptr;
    QLabel* lblLinesProcessed_ = nullptr;
    QTabWidget* SSTab1_ = nullptr;
    int shownTab_ = 0;
    controls::ControlArray<QFrame> fraGroup_{QStringLiteral("fraGroup")};
    QFrame* fraColumn_ = nullptr;
    controls::ControlArray<controls::ZRVDataGrid> qgrdSpecifications_{QStringLiteral("qgrdSpecifications")};

    QString originalFileName_;
    CopyState copyState_ = CopyState::None;
    qint64 copyWritten_ = 0;
    // Why a piece was refused, and why the copy failed, in words for the user.
    QString copyError_;
    QString copyFailure_;
    // Set while LoadFileFromMain brings the first piece in: it ends the copy itself.
    bool loadingFromMain_ = false;
    // Set while the window moves or rewrites its own grids: their handlers do nothing.
    int gridGuard_ = 0;
    // Set while the row or column change is handled: a change it causes itself is not.
    bool booInRowChange_ = false;
    bool booBusy_ = false;
    bool resizing_ = false;
    // The last place marked lies past column 32767; the selection columns kept the one before.
    bool pastLastColumn_ = false;
    // The run's host answers the pass from the controls above.
    friend class DesignerRunHost;
    bool runActive_ = false;
    bool closePending_ = false;
    int closeMode_ = 0;
};

// The words of the grids and the letters of a preset.
QString GetOptionFromLetter(const QString& pstrOption);
QString GetLetterFromOption(const QString& pstrLetter);
QString GetColumnOptionFromLetterCode(const QString& pstrLetterCode);
QString GetLetterCodeFromColumnOption(const QString& pstrOption);
QString ProcessOptionToString(int32_t pValue);
int32_t CreatePresetDelimiter(const QString& pstrDelimeter);

// Installs the host link's designer port: the shared window for the output pipeline and
// the host link, a new window for each viewer request.
void InstallDesigner();

}  // namespace designer
