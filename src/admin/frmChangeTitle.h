#pragma once
// "Change Report Title": the report title of the file in the current row of the report-file
// grid, corrected in the grid and the program's copies of the record at once and sent to the
// host without waiting (the answer shows in the status bar).
//
// It opens only on a grid with a data row and while the user may change titles, and asks the
// right again when it sends.

#include "platform/controls/Form.h"

#include <QByteArray>
#include <QString>
#include <functional>

class QLabel;
class QLineEdit;

namespace controls {
class ZRVCommandButton;
class ZRVDataGrid;
}  // namespace controls

namespace admin {

// What the report dialogs take from the main window (plugged in with its commands).
struct ReportDialogLinks {
    // The report-file grid qdegItems(0); nothing while the main window is not loaded.
    std::function<controls::ZRVDataGrid*()> ReportGrid;
    // The rights, asked afresh at each use.
    std::function<bool()> TitleAllowed;
    std::function<bool()> OwnerAllowed;
    // Asks the host for new files and reloads the lists.
    std::function<void(bool booDoExtraRefresh)> RefreshFiles;
};

ReportDialogLinks& ReportDialogHooks();
void ResetReportDialogHooksForTesting();

// The report-file grid through the hooks, nothing when none is plugged in.
controls::ZRVDataGrid* ReportDialogGrid();
// The grid's current data row, 0 when it has none.
int ReportDialogDataRow(const controls::ZRVDataGrid* grid);
// A file number as the host requests carry it: six characters, zero-filled on the left, so
// that a shorter number does not shift the ones after it.
QByteArray ReportFileNumber(const QByteArray& number);

class frmChangeTitle : public controls::Form {
    Q_OBJECT
public:
    explicit frmChangeTitle(QWidget* parent = nullptr);

    QLineEdit* txtTitle() const { return txtTitle_; }
    controls::ZRVCommandButton* qcbOption(int index) const { return index == 1 ? update_ : cancel_; }
    const QByteArray& FileNumber() const { return fileNumber_; }

    // 1 Update, 0 Cancel.
    void qcbOption_Click(int Index);

    // Opens the dialog modally when the grid has a data row and the right is given; false
    // (nothing shown) otherwise.
    static bool Open();

protected:
    void Form_Load() override;

private:
    void Update();

    QLabel* Label1_;
    QLineEdit* txtTitle_;
    controls::ZRVCommandButton* update_;
    controls::ZRVCommandButton* cancel_;
    QByteArray fileNumber_;
};

}  // namespace admin
