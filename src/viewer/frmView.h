#pragma once
// The report viewer: one window per occupied view slot (up to nine), each with its own
// text, place, size and search state. Its controls carry their names ("tbMain.Buttons(3)",
// "mnuOptions(13)", "qcbToolBarButton(10)", "sbrView(0)", "rtbView") so tests drive them
// by name.

#include "hostfiles/ViewSlots.h"
#include "platform/controls/ControlArray.h"
#include "platform/controls/Form.h"
#include "platform/controls/ToolBar.h"
#include "viewer/PageSearch.h"

#include <QAction>
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

class QLineEdit;
class QMenu;
class QMenuBar;

namespace controls {
class StatusBar;
class ZRVCombo;
class ZRVCoolButton;
class ZRVProgressMeter;
}  // namespace controls

namespace viewer {

class rtbView;

class frmView : public controls::Form, public hostfiles::ViewerWindow {
    Q_OBJECT
public:
    frmView();
    ~frmView() override;

    // ---- controls
    controls::ToolBar* tbMain() const { return tbMain_; }
    QAction* tbMainButton(int index) const { return tbMainButtons_(index); }
    QAction* mnuOptions(int index) const { return mnuOptions_(index); }
    QAction* mnuCopyItem(int index) const { return mnuCopyItem_(index); }
    QAction* mnuFileExit() const { return mnuFileExit_; }
    QMenu* mnuCopy() const { return mnuCopy_; }
    controls::ZRVCoolButton* qcbToolBarButton(int index) const { return qcbToolBarButton_(index); }
    controls::ZRVProgressMeter* qpmLines() const { return qpmLines_; }
    controls::ZRVCombo* qcboFontSize() const { return qcboFontSize_; }
    controls::StatusBar* sbrView(int index) const { return sbrView_(index); }
    QLineEdit* txtInfo() const { return txtInfo_; }
    QLineEdit* txtPage() const { return txtPage_; }
    viewer::rtbView* rtbView() const { return rtbView_; }

    // ---- window state
    qint64 lngSearchPos = 0;
    qint64 lngTextLength = 0;
    int16_t intMainTab = 0;
    bool booAltDown = false;
    bool booCtrlDown = false;
    bool booShiftDown = false;
    bool booOptionsBusy = false;
    bool booToolbarBusy = false;

    // The slot its caption names (characters 7 and 8).
    int Slot() const;
    // The file its text came from: the local copy or the opened file ("" before it is known).
    const QString& TextPath() const { return textPath_; }

    // ---- hostfiles::ViewerWindow
    controls::Form& Window() override { return *this; }
    QString Tag() const override { return tag_; }
    void SetTag(const QString& viewKey) override;
    void SetFormSettings() override;
    void ShowInFront() override;
    void ShowOpenedInFront() override;
    void SetStatusBarMessage(int bar, const QString& text) override;
    void SetTextFontSize(const QString& size) override;
    void PrepareLocalLoad() override;
    void SetText(const QByteArray& text) override;
    // Read by the text box itself: the first page is shown before the rest is in.
    bool LoadLocalCopy(const QString& path) override;
    // Nothing here depends on it: the notice is traced, no more.
    void RTBLoaded() override;
    void ShowLoadedText() override;

    // ---- what the host link does while a file arrives
    // The end of a transfer: meter and "Cancel load" hidden, the loaded toolbar shown.
    void PrepareForText();
    // Takes the converted bytes over, the text hidden while it goes in, then shows it with
    // the search and page boxes, the focus on the text.
    void ShowText(QByteArray text);

    // ---- commands (numbers of the Options menu)
    void mnuOptions_Click(int Index);
    void qcbToolBarButton_Click(int Index);
    void tbMain_ButtonClick(int Button);
    void mnuCopyItem_Click(int Index);
    void mnuFileExit_Click();
    // Whether the command may run now: the rights and the view's own limits (no key, tab 2).
    bool CommandAllowed(int command) const;
    // Enables the output commands on the toolbar, the menus and the pop-up from the rights.
    void InitializeIcons();
    void ApplyRights();

    void RouteToPrinter();
    void OpenFile();
    void OpenInExcel(int32_t lngidx);
    void OpenDownloadReportForm();

protected:
    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void LoadDropDowns();
    void PlaceFromSettings(int n);
    void Form_Resize();
    void LayoutControls();
    void ShowLoadedToolbar();
    void SetLoadedBoxesVisible(bool visible);
    void MarkViewedFile();
    void PrintCommand();
    void CreatePdfCommand();
    void OpenInWord();
    void CopyText(const QByteArray& bytes, bool reportFailure);
    void CopySelectionGuarded();
    void FontStep(int delta);
    void SearchForwardCommand();
    void SearchBackCommand();
    void SearchForPageCommand();
    // The command of a number, once the dispatcher let it run.
    void RunCommand(int Index);
    void qcboFontSize_ItemSelected(int itemIndex, bool Usergenerated);
    void rtbView_Change();
    void rtbView_Click();
    void rtbView_SelChange();
    void rtbView_MouseUp(int Button, int Shift, int x, int y);
    void rtbView_KeyDown(int& KeyCode, int Shift);
    void rtbView_KeyPress(int KeyAscii);
    void Form_KeyDown(int KeyCode, int Shift);
    // activeControl: the control the key goes to.
    void Form_KeyPress(int KeyAscii, QObject* activeControl);
    void txtInfo_Change();
    void txtInfo_GotFocus();
    void txtPage_Change();
    void txtPage_GotFocus();

    QMenuBar* menuBar_ = nullptr;
    QMenu* mnuFile_ = nullptr;
    QAction* mnuFileExit_ = nullptr;
    QMenu* mnuOptionsMain_ = nullptr;
    controls::ControlArray<QAction> mnuOptions_{QStringLiteral("mnuOptions")};
    QMenu* mnuCopy_ = nullptr;
    controls::ControlArray<QAction> mnuCopyItem_{QStringLiteral("mnuCopyItem")};
    controls::ToolBar* tbMain_ = nullptr;
    controls::ControlArray<QAction> tbMainButtons_{QStringLiteral("tbMain.Buttons")};
    controls::ControlArray<controls::ZRVCoolButton> qcbToolBarButton_{QStringLiteral("qcbToolBarButton")};
    controls::ZRVProgressMeter* qpmLines_ = nullptr;
    QAction* qpmLinesAction_ = nullptr;
    QAction* coolAction_ = nullptr;
    QLineEdit* txtInfo_ = nullptr;
    QLineEdit* txtPage_ = nullptr;
    controls::ZRVCombo* qcboFontSize_ = nullptr;
    controls::ControlArray<controls::StatusBar> sbrView_{QStringLiteral("sbrView")};
    viewer::rtbView* rtbView_ = nullptr;
    std::unique_ptr<PageSearch> pages_;

    QString tag_;
    QString textPath_;
    bool filteringPage_ = false;
    bool resizing_ = false;
};

// Creates and loads the viewer of a slot (the file commands' factory), and installs the
// host link's viewer port over the nine slots.
void InstallViewer();

// The viewer held in a slot, or null.
frmView* ViewerOfSlot(int slot);

}  // namespace viewer
