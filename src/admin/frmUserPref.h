#pragma once
// "Preferences": how the program lists, fetches, shows, prints and hands on print files.
// The dialog owns no stored data: loading copies the opener's preference values into the
// controls (correcting a few of them on the way, corrections that stand even on Cancel),
// Save copies the controls back. The opener writes the values to the settings server when
// the main window closes. Two kinds of choice are locked by the user's rights: deletion
// after printing (read here from the "MAIN" task option) and the use of local copies (the
// rule handed over in gstrLocalCopyRule).
//
// A stored value that names no choice or list entry selects the key's default from the
// settings catalogue.

#include "platform/controls/Form.h"
#include "platform/controls/ToolBar.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPushButton;
class QRadioButton;

namespace controls {
class ZRVCombo;
class ZRVComboTopCaption;
}  // namespace controls

namespace admin {

// The values the dialog reads and writes, owned by its opener.
struct PreferenceValues {
    int32_t* glngUserPrintFileWidth = nullptr;
    int32_t* glngSystemPrintFileWidth = nullptr;
    int32_t* glngUseLocalCopy = nullptr;
    int32_t* glngCheckForFiles = nullptr;
    int32_t* gNewFilesShowTop = nullptr;
    int32_t* gNewFilesPopUp = nullptr;
    int32_t* glngDeleteAfterPrinting = nullptr;
    int32_t* glngPrintDateTimeStamp = nullptr;
    int32_t* glngSaveLocal = nullptr;
    QString* gstrPositionSearch = nullptr;
    QString* gstrPositionSearchLines = nullptr;
    int32_t* glngDefaultSort = nullptr;
    int32_t* glngASCDSC = nullptr;
    int32_t* glngMaxMonths = nullptr;
    int32_t* glngOneDayOnly = nullptr;
    bool* gbooSearchOneDayBack = nullptr;
    QString* gstrLoadUsers = nullptr;
    QString* gstrLoadFiles = nullptr;
    int32_t* glngAutoCreatePDF = nullptr;
    QString* strDefaultFontSize = nullptr;
    int32_t* glngLinkPrintStdlistUsers = nullptr;
    int32_t* gRemoveOneBlankLineonMacro = nullptr;
    int32_t* glngOffsetLines = nullptr;
    int32_t* glngUseNetExcelWord = nullptr;
    int32_t* glngWordOrient = nullptr;
    int32_t* glngWordFontSize = nullptr;
    QString* gstrWordFontName = nullptr;
    int32_t* glngPrintersLoadFast = nullptr;
    // From the rights, read only (gstrLocalCopyRule is corrected to "U" when it names no rule).
    QString* gstrLocalCopyRule = nullptr;
    int32_t* glngSecurityMaxMonths = nullptr;
    bool* gbooMaxMonthsOverride = nullptr;
    int32_t* glngOverrideMaxMonths = nullptr;
    // The first panel of the main window's bottom status bar.
    std::function<void(const QString&)> SetLookBackText;
};

class frmUserPref : public controls::Form {
    Q_OBJECT
public:
    explicit frmUserPref(PreferenceValues values, QWidget* parent = nullptr);

    // Save: the controls back into the values, then closed.
    void tbrPref_ButtonClick(int index);
    void mnuSave_Click();
    void mnuCancel_Click();
    void Command1_Click();
    void cmdDefaults_Click();
    void optPrintWidth_Click(int Index);
    void optSysWidth_Click(int Index);
    // Index 0 the user width box, 1 the system width box.
    void txtPrintWidth_LostFocus(int Index);
    void optLoadUsers_Click(int Index);
    void optLoadSTDLIST_Click(int Index);
    void chkOneDayOnly_Click();
    void chkExcelWord_Click();

protected:
    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void InitializeIcons();
    void SavePreferences();
    void SetMonthsEnabled(bool enabled);

    PreferenceValues v_;
    QMenuBar* menuBar_;
    controls::ToolBar* tbrPref_;
    std::array<QAction*, 2> buttons_{};
    QPushButton* Command1_;
    std::array<QRadioButton*, 4> optPrintWidth_{};
    std::array<QRadioButton*, 4> optSysWidth_{};
    std::array<QLineEdit*, 2> txtPrintWidth_{};
    std::array<QRadioButton*, 3> optLocalFile_{};
    std::array<QRadioButton*, 3> optCheckForFiles_{};
    std::array<QCheckBox*, 2> chkNewFiles_{};
    std::array<QRadioButton*, 3> optDeleteAfterPrinting_{};
    std::array<QRadioButton*, 3> optPrintDateTimestamp_{};
    std::array<QRadioButton*, 2> optRemoveLocal_{};
    std::array<QRadioButton*, 3> optResults_{};
    QLineEdit* txtScroll_;
    std::array<QRadioButton*, 4> optDefaultSort_{};
    QCheckBox* chkDSC_;
    controls::ZRVCombo* qcbMonths_;
    QCheckBox* chkOneDayOnly_;
    std::array<QRadioButton*, 2> optLoadUsers_{};
    std::array<QRadioButton*, 2> optLoadSTDLIST_{};
    QCheckBox* chkAutoCreatePDF_;
    controls::ZRVComboTopCaption* octcFontSize_;
    QCheckBox* chkLinkPrintStdlistUsers_;
    QCheckBox* chkRemoveOneBlankLineonMacro_;
    controls::ZRVCombo* qcbOffsetLines_;
    QCheckBox* chkExcelWord_;
    QGroupBox* fraWord_;
    std::array<QRadioButton*, 2> optOrient_{};
    controls::ZRVComboTopCaption* qcbFontSize_;
    QLineEdit* txtFontName_;
    QCheckBox* chkPrintersLoadFast_;
    QPushButton* cmdDefaults_;
};

}  // namespace admin
