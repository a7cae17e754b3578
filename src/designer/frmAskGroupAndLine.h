#pragma once
// Asks which group and which line of its record a column range belongs to. One instance
// for the program (controls::FormInstance), shown modally; Add Column and the toolbar's
// Cancel only hide it, so the next use shows the same choices. Group "Z" means cancelled.

#include "platform/controls/ControlArray.h"
#include "platform/controls/Form.h"

#include <QPointer>
#include <QString>
#include <cstdint>

class QAction;
class QLabel;
class QMenuBar;
class QPushButton;

namespace controls {
class ToolBar;
class ZRVDropListTopCaption;
}

namespace designer {

class frmReport;

class frmAskGroupAndLine : public controls::Form {
    Q_OBJECT
public:
    frmAskGroupAndLine();

    QString Group() const;
    int16_t LineNumber() const;
    void AttachReportForm(frmReport* frm);
    void SetGroup(const QString& pstrGroup);
    // The designer it serves (null once that window is gone).
    frmReport* AttachedReportForm() const { return report_; }

    controls::ZRVDropListTopCaption* qddGroupColumnData(int index) const { return qddGroupColumnData_(index); }
    QAction* tbrAddColButton(int index) const { return index == 1 ? addButton_ : index == 2 ? cancelButton_ : nullptr; }

    void tbrAddCol_ButtonClick(int Index);
    void mnuColumn_Click();
    void mnuCancel_Click();
    void cmdDefault_Click();

protected:
    void Form_Load() override;
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;
    void Form_Unload(int& Cancel) override;

private:
    void InitializeIcons();
    void GetSettingsDown();
    void LoadDropDowns();
    void LoadLineDropDown();
    void AddData();
    void Cancel();
    void SetLinesAvailable(bool available);
    void qddGroupColumnData_ItemSelected(int Index, int ItemIndex, bool UserGenerated);

    QMenuBar* menuBar_ = nullptr;
    controls::ToolBar* tbrAddCol_ = nullptr;
    QAction* addButton_ = nullptr;
    QAction* cancelButton_ = nullptr;
    QLabel* Label1_ = nullptr;
    QPushButton* cmdDefault_ = nullptr;
    controls::ControlArray<controls::ZRVDropListTopCaption> qddGroupColumnData_{QStringLiteral("qddGroupColumnData")};
    QPointer<frmReport> report_;
    QString mstrGroup;
    int16_t mintLine = 0;
};

}  // namespace designer
