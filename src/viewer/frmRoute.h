#pragma once
// "Route to Printer": the modal dialog in which the user chooses the host printer and the
// print options of a route. It presets its fields from the lists the host sent, the saved
// choices (settings section "MROUTE"), the user's access options and the host kind; Route
// fills gRouteRec's fields 2 to 11, saves the choices and closes with its routed flag set;
// every other way out blanks the designator. Callers learn the outcome from RouteDialog().

#include "platform/controls/ControlArray.h"
#include "platform/controls/Form.h"
#include "platform/controls/ToolBar.h"

#include <QIcon>
#include <QMap>
#include <QString>

class QAction;
class QGroupBox;
class QLabel;
class QMenuBar;

namespace controls {
class ZRVCombo;
class ZRVDropList;
class ZRVMskEdBox;
}  // namespace controls

namespace viewer {

class frmRoute : public controls::Form {
    Q_OBJECT
public:
    explicit frmRoute(QWidget* parent = nullptr);

    controls::ToolBar* tbrRoute() const { return tbrRoute_; }
    QAction* tbrRouteButton(int index) const
    {
        return index == 1 ? routeButton_ : index == 2 ? cancelButton_ : nullptr;
    }
    QAction* mnuRoute() const { return mnuRoute_; }
    // The toolbar's pictures by key: "route" and "cancel".
    const QMap<QString, QIcon>& imgRoute() const { return imgRoute_; }
    QAction* mnuCancel() const { return mnuCancel_; }
    QLabel* lblRoute() const { return lblRoute_; }
    // The frame that holds the fields.
    QGroupBox* Frame1() const { return Frame1_; }
    QLabel* lblTo() const { return lblTo_; }
    QLabel* Label2(int index) const { return Label2_(index); }
    controls::ZRVDropList* ZRVPrinter() const { return ZRVPrinter_; }
    controls::ZRVCombo* ZRVCombo1(int index) const { return ZRVCombo1_(index); }
    controls::ZRVDropList* ZRVDropList1(int index) const { return ZRVDropList1_(index); }
    controls::ZRVMskEdBox* ZRVMskEdBox1(int index) const { return ZRVMskEdBox1_(index); }

    // Set by Route just before the dialog unloads; cleared by the unload.
    bool booRouted = false;

    void Route();
    void CancelPrint();
    void SetDefaultFormatFile();
    void ZRVPrinter_ItemSelected(int ItemIndex, bool UserGenerated);
    void ZRVMskEdBox1_LostFocus(int Index);
    void tbrRoute_ButtonClick(int Button);
    void mnuRoute_Click();
    void mnuCancel_Click();
    void InitializeIcons();

protected:
    void Form_Load() override;
    void Form_Unload(int& Cancel) override;

private:
    controls::ToolBar* tbrRoute_;
    QAction* routeButton_;
    QAction* cancelButton_;
    QMap<QString, QIcon> imgRoute_;
    QMenuBar* menu_;
    QAction* mnuRoute_;
    QAction* mnuCancel_;
    QLabel* lblRoute_;
    QGroupBox* Frame1_;
    QLabel* lblTo_;
    controls::ZRVDropList* ZRVPrinter_;
    controls::ControlArray<QLabel> Label2_{QStringLiteral("Label2")};
    controls::ControlArray<controls::ZRVCombo> ZRVCombo1_{QStringLiteral("ZRVCombo1")};
    controls::ControlArray<controls::ZRVDropList> ZRVDropList1_{QStringLiteral("ZRVDropList1")};
    controls::ControlArray<controls::ZRVMskEdBox> ZRVMskEdBox1_{QStringLiteral("ZRVMskEdBox1")};
};

// Shows the dialog modally over gRouteRec and answers its routed flag; installed as
// hostfiles' route-dialog seam by InstallRouteDialog.
bool RouteDialog();
void InstallRouteDialog();

}  // namespace viewer
