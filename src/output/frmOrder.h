#pragma once
// The file output order dialog: the files of a combined output in the order the user
// wants them written. Created on first use, then only hidden and shown again; Process
// keeps the order, Exit or the close box empties the list.

#include "platform/controls/Form.h"
#include "platform/controls/ToolBar.h"

#include <QString>
#include <QStringList>

class QAction;
class QMenuBar;

namespace controls {
class PlainListBox;
class StatusBar;
}  // namespace controls

namespace output {

class frmOrder : public controls::Form {
    Q_OBJECT
public:
    frmOrder();

    // The list, positions counted from 1; no selection is 0.
    controls::PlainListBox* lstOrder() const { return lstOrder_; }
    controls::ToolBar* tbMain() const { return tbMain_; }
    int ListCount() const;
    int Selected() const;
    void SetSelected(int position);
    QStringList Entries() const;
    void SetEntries(const QStringList& entries);

    void mnuProcess_Click();
    void mnuMoveUp_Click();
    void mnuMoveDown_Click();
    void mnuSort_Click();
    void mnuExit_Click();
    // Button positions 1 to 4: process, move up, move down, sort.
    void tbMain_ButtonClick(int position);
    // The move buttons' states for the selected entry; the two arguments are only traced.
    void lstOrder_ItemSelected(int ItemIndex = 0, bool UserGenerated = false);

protected:
    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Move(int by);
    void InitializeIcons();
    void Form_Resize();

    QMenuBar* menuBar_ = nullptr;
    controls::ToolBar* tbMain_ = nullptr;
    QAction* buttons_[4] = {};
    controls::StatusBar* sbrMain0_ = nullptr;
    controls::StatusBar* sbrMain1_ = nullptr;
    controls::PlainListBox* lstOrder_ = nullptr;
    bool inToolbarClick_ = false;
};

// The one dialog, created on first use.
frmOrder& OrderDialog();
// Fills the dialog with the entries, shows it modally and gives back the entries in the
// chosen order; empty when the user left by Exit or the close box.
QStringList OrderEntries(const QStringList& entries);

}  // namespace output
