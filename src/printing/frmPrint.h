#pragma once
// "Print Report": the print dialog. The user picks printer, format file, copies, font,
// size, orientation, margins, page range and the delete choice; Print fetches the chosen
// host format file and hands over to the output run. The dialog's object-lifetime flags,
// its public variables and the settings handed over live in PrintState (Print()); each
// loading builds the controls afresh.
//
// Profile procedures (GetProfileSettings, SaveProfile, ... , FillProfileList) are defined
// in frmPrintProfiles.cpp; the rest here in frmPrint.cpp.

#include "platform/controls/ControlArray.h"
#include "platform/controls/Form.h"
#include "platform/controls/ToolBar.h"
#include "printing/PrintProfiles.h"

#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <cstdint>

class QAction;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;

namespace controls {
class ZRVDropList;
class ZRVOptionGroup;
class ZRVTextBox;
}  // namespace controls

namespace printing {

class frmPrint : public controls::Form {
    Q_OBJECT
public:
    explicit frmPrint(QWidget* parent = nullptr);

    // Controls by their names.
    controls::ToolBar* tbrPrint() const { return tbrPrint_; }
    // Toolbar places 1 to 8 (4 and 7 are separators); nothing for other numbers.
    QAction* tbrPrintButton(int place) const { return tbrPrintButtons_(place); }
    QAction* mnuFile() const { return mnuFile_; }
    QAction* mnuClose() const { return mnuClose_; }
    QAction* mnuOptions() const { return mnuOptions_; }
    QAction* mnuSave() const { return mnuSave_; }
    QAction* mnuCancel() const { return mnuCancel_; }
    QAction* mnuNew() const { return mnuNew_; }
    QAction* mnuPrint() const { return mnuPrint_; }
    QAction* mnuDelete() const { return mnuDelete_; }
    QAction* mnuHigh() const { return mnuHigh_; }
    QAction* mnuRaw() const { return mnuRaw_; }
    QGroupBox* Frame2() const { return Frame2_; }
    QGroupBox* Frame3() const { return Frame3_; }
    QGroupBox* Frame4() const { return Frame4_; }
    controls::ZRVOptionGroup* ZRVOptionGroup1() const { return ZRVOptionGroup1_; }
    controls::ZRVOptionGroup* ZRVOptionGroup2() const { return ZRVOptionGroup2_; }
    controls::ZRVOptionGroup* ZRVOptionGroup3() const { return ZRVOptionGroup3_; }
    controls::ZRVDropList* qdpOutputName() const { return qdpOutputName_; }
    QPushButton* cmdDefault() const { return cmdDefault_; }
    QPushButton* cmdLoadAllPrinters() const { return cmdLoadAllPrinters_; }
    // Indexes 0 to 5, 7 and 8; there is no 6.
    controls::ZRVDropList* ZRVDropList1(int index) const { return ZRVDropList1_(index); }
    controls::ZRVDropList* ZRVDLFormat() const { return ZRVDLFormat_; }
    // 0 pages from, 1 pages to, 2 copies.
    controls::ZRVTextBox* ZRVTextBox1(int index) const { return ZRVTextBox1_(index); }
    QLabel* lblMess() const { return lblMess_; }
    QLabel* lblPrintPage() const { return lblPrintPage_; }
    // The hidden drawing surface of the test page; Picture1Image() is what was drawn.
    QLabel* Picture1() const { return Picture1_; }
    QImage& Picture1Image() { return picture1Image_; }
    // The toolbar's pictures by key, normal and disabled look.
    const QMap<QString, QIcon>& imgPrint() const { return imgPrint_; }
    const QMap<QString, QIcon>& imgPrintDA() const { return imgPrintDA_; }

    // Buttons.
    void cmdDefault_Click();
    void cmdLoadAllPrinters_Click();

    // Setting rules.
    void ZRVDLFormat_ItemSelected(int ItemIndex, bool UserGenerated);
    void ZRVDropList1_ItemSelected(int Index, int ItemIndex, bool UserGenerated);
    void ZRVTextBox1_Change(int Index);
    void ZRVTextBox1_LostFocus(int Index);
    void LoadPrinterFonts();

    // Commands.
    void mnuClose_Click();
    void mnuSave_Click();
    void mnuCancel_Click();
    void mnuNew_Click();
    void mnuPrint_Click();
    void mnuDelete_Click();
    void mnuHigh_Click();
    void tbrPrint_ButtonClick(int Button);
    void PrintRpt();
    void InitializeIcons();
    void BetterPrint();

    // Profile procedures (frmPrintProfiles.cpp).
    void FillProfileList();
    void ZRVOptionGroup3_ItemCheck(int ItemIndex, bool UserGenerated);
    void qdpOutputName_ItemSelected(int ItemIndex, bool UserGenerated);
    // An entry was added to the name list; nothing follows from it.
    void qdpOutputName_ListItemAdded(int ItemIndex, const QString& item);
    void ProfileChange();
    void GetProfileSettings();
    void SetProfileValue(const QByteArray& name, const QByteArray& value);
    // The host did not carry out this dialog's save of `entry` (refused, or never answered):
    // while the entry is still selected the dialog counts its changes as unsaved again, and as
    // its own new entry when the host does not hold it. The caller lists the profiles anew.
    void ProfileNotSaved(const QString& entry);
    // What the screen shows is about to be saved: answers to fetches sent so far stay off it.
    void KeepScreenOverFetches();
    // The host saved the profile of `entry` after all, its answer late: no new entry of the
    // dialog's any more, and in the dialog that sent it, it counts saved again while nothing
    // changed since it counted unsaved. The caller lists the profiles anew.
    void ProfileSavedLate(const QString& entry);
    // The store worked out again (a save's or delete's answer came or its wait ended, a list
    // came): the name list shows it, the chosen entry kept while it is listed.
    void RelistProfiles();
    // A list of the host's came; the dialog's new entry that the host lists is the host's.
    void ProfilesListed();
    // The profiles come again from the host (the list is asked by the port): the chosen
    // profile's values are fetched again unless the user changed them since the last save.
    void ProfilesFromHost();
    // The values reply of the newest fetch ended; it filled the dialog when it was for the
    // entry still selected and nothing was saved or chosen since.
    void ProfileValuesCame(bool late);
    // The newest fetch was counted unanswered (`why`): the selected entry's values did not come.
    void ProfileValuesMissing(const QString& why);
    // Whether the selected profile's values are on their way or did not come: the settings
    // then show no profile's values under its name and print nothing.
    bool ProfileValuesAwaited() const;
    // One call of a values reply as the host link delivers it: put on screen through
    // SetProfileValue only when the reply answers the fetch that still counts.
    void ProfileValueReceived(const QByteArray& name, const QByteArray& value);
    // Not while the selected profile's values are awaited: then refused, told.
    void SaveProfile();
    // One parameter of the save: its record as the message of 13/03/02.
    void SaveProfileParm(const QByteArray& strUP, const QByteArray& strParmName, const QByteArray& strParmValue);
    void CancelProfile();
    void NewProfile();
    // True when the profile was deleted (the user answered Yes and the right allowed it).
    bool DeleteProfile();

protected:
    void Form_Load() override;
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;
    void Form_Unload(int& Cancel) override;
    // Esc closes the dialog as its close box does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildControls();
    void BuildMenus();
    void BuildToolbar();
    void FillPrinterList();
    void SelectDefaultProfile();
    void SetPageRangeAndDelete();
    // Enabled and input flag together.
    void SwitchList(int index, bool on);
    void MarkDirty();
    // The settings the output run reads, from the controls.
    void TakeSettings();
    // The selected profile's settings: on their way (the settings frame off, and a line saying
    // so), come (the frame on), or missing (off, told).
    void ShowProfileState();
    // Print's wait for the selected profile's values; false when they did not come (told)
    // or the dialog went meanwhile.
    bool WaitForProfileValues();
    // The selected entry's profile key; empty when none is selected.
    QByteArray SelectedKey() const;
    // The change check for the entry whose changes the screen holds (the selected one, or the
    // one just left for another).
    void ProfileChangeOf(const QString& entry);
    // SaveProfile for `entry`; `blank`: nothing is selected.
    void SaveProfileAs(const QString& entry, bool blank);
    // The store's entries of the chosen type, as listed.
    QStringList EntriesOfType() const;

    QMenuBar* menu_ = nullptr;
    QAction* mnuFile_ = nullptr;
    QAction* mnuClose_ = nullptr;
    QAction* mnuOptions_ = nullptr;
    QAction* mnuSave_ = nullptr;
    QAction* mnuCancel_ = nullptr;
    QAction* mnuNew_ = nullptr;
    QAction* mnuSeparator_ = nullptr;
    QAction* mnuPrint_ = nullptr;
    QAction* mnuDelete_ = nullptr;
    QAction* mnuHigh_ = nullptr;
    QAction* mnuRaw_ = nullptr;
    controls::ToolBar* tbrPrint_ = nullptr;
    controls::ControlArray<QAction> tbrPrintButtons_{QStringLiteral("tbrPrint.Buttons")};
    QGroupBox* Frame2_ = nullptr;
    QGroupBox* Frame3_ = nullptr;
    QGroupBox* Frame4_ = nullptr;
    controls::ZRVOptionGroup* ZRVOptionGroup1_ = nullptr;
    controls::ZRVOptionGroup* ZRVOptionGroup2_ = nullptr;
    controls::ZRVOptionGroup* ZRVOptionGroup3_ = nullptr;
    controls::ZRVDropList* qdpOutputName_ = nullptr;
    QPushButton* cmdDefault_ = nullptr;
    QPushButton* cmdLoadAllPrinters_ = nullptr;
    controls::ControlArray<controls::ZRVDropList> ZRVDropList1_{QStringLiteral("ZRVDropList1")};
    controls::ZRVDropList* ZRVDLFormat_ = nullptr;
    controls::ControlArray<controls::ZRVTextBox> ZRVTextBox1_{QStringLiteral("ZRVTextBox1")};
    QLabel* lblMess_ = nullptr;
    QLabel* lblPrintPage_ = nullptr;
    QLabel* Picture1_ = nullptr;
    QImage picture1Image_;
    QMap<QString, QIcon> imgPrint_;
    QMap<QString, QIcon> imgPrintDA_;
    // The profile fetches of this loading whose answers may still come.
    ProfileReplies profileReplies_;
    // Changes made on screen so far; where they stood when a save counted unsaved, and its entry.
    int edits_ = 0;
    int notSavedEdits_ = 0;
    QString notSaved_;
    // What the progress line said of the profile's values (cleared only while it still does).
    QString profileNote_;
    // The entry whose values the screen holds: the one chosen last.
    QString shownEntry_;
    // The name list keeps its entry while it is listed anew: no fetch, no question.
    bool quietSelection_ = false;
    // Save, New and Delete are the user's for the type shown.
    bool profileRight_ = true;
    // Print waits for the chosen profile's values.
    bool waitingForValues_ = false;
};

// The one dialog, loaded on first use.
frmPrint& PrintDialogForm();
// The dialog loaded now, whichever opening of it; none while it is closed. An answer to what
// an earlier opening asked shows here: to the user it is the same dialog.
frmPrint* LoadedPrintDialog();
// Shows the dialog modally for the files selected in the main window. `tag` is the
// viewer's file key (empty from the main window); from the viewer the file choice
// ZRVOptionGroup1 is disabled.
void ShowPrintDialog(const QString& tag = QString(), bool fromViewer = false);
// Puts the dialog behind the host link's print-dialog port (profile answers, progress line).
void InstallPrintDialogPort();

}  // namespace printing
