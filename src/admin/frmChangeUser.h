#pragma once
// "Select User": the host users whose report files the main window lists, chosen directly or
// through the suite users (and their descriptions) that belong to them. Its three lists are
// also the program's store of host users (ChangeUserStore hands them to the host link). It is
// loaded hidden at start and only hidden, not unloaded, while the main window shows.
//
// The suite users' records come from the start-up chain; the lookups over them are built once
// per users reply (when the lists are cleared), and the lists' own lookups once per change of
// their entries, so a click never scans record by record.

#include "platform/controls/Form.h"
#include "platform/controls/ToolBar.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QTimer>
#include <QVector>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QGroupBox;
class QLabel;
class QMenuBar;
class QPushButton;

namespace controls {
class PlainListBox;
}

namespace hostlink {
class ListPort;
}

namespace admin {

// What the window takes from the program around it (the start-up chain and the browser plug
// these in; until then they do nothing).
struct ChangeUserLinks {
    // The suite user records: element n of each array makes record n (element 0 is empty).
    struct Records {
        const std::vector<QByteArray>* users = nullptr;
        const std::vector<QByteArray>* serverUsers = nullptr;
        const std::vector<QByteArray>* descs = nullptr;
    };
    std::function<Records()> TVNRecords;
    // The chosen users in 8-character slots, remembered in the registry.
    std::function<QByteArray()> ReturnUserList;
    // Empties the main window's tree.
    std::function<void()> ClearTree;
};

ChangeUserLinks& ChangeUserHooks();
void ResetChangeUserHooksForTesting();
// The suite user records through the hook, none while it is not plugged in.
ChangeUserLinks::Records ChangeUserRecords();

class frmChangeUser : public controls::Form {
    Q_OBJECT
public:
    explicit frmChangeUser(QWidget* parent = nullptr);
    ~frmChangeUser() override;

    controls::PlainListBox* lstServerUser() const { return lstServerUser_; }
    controls::PlainListBox* lstTVNUser() const { return lstTVNUser_; }
    controls::PlainListBox* lstTVNUserDesc() const { return lstTVNUserDesc_; }
    QLabel* lblInfo() const { return lblInfo_; }
    controls::ToolBar* tbrUser() const { return tbrUser_; }
    QPushButton* qcbOption() const { return qcbOption_; }

    // The lists as the host link sees them (entries from 1).
    hostlink::ListPort& ServerPort();
    hostlink::ListPort& TVNPort();
    hostlink::ListPort& TVNDescPort();

    // `item` is an entry of lstTVNUser (from 0).
    void ResetListSelection(int item);
    void ResetTVNListSelection(const QString& caller);
    void AddTVNUser(const QByteArray& serverUser);
    void GetUsers();
    void SelectME();
    void Selectall();
    void SelectNone();

    void lstServerUser_Click();
    void lstTVNUser_Click();
    void lstTVNUserDesc_Click();
    // Buttons 1 to 5; any other index does nothing.
    void tbrUser_ButtonClick(int index);
    void qcbOption_Click();
    void mnuCancel_Click();
    void mnuGet_Click();
    void mnuSelectAll_Click();
    void mnuSelectNone_Click();

    // A report-file request is out and no answer has come yet.
    bool WaitingForFiles() const { return watch_.isActive(); }
    // The record lookups are built again with the next use (the records changed).
    void ForgetRecords() { recordsBuilt_ = false; }

protected:
    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    void Form_Activate();
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct RecordIndex;
    struct ListIndex;
    const RecordIndex& Records();
    const ListIndex& Lists();
    void InitializeIcons();
    // The answer did not come, or the request could not go: the windows work again.
    void RequestFailed(const QString& why);
    void WatchTick();
    // Marks every server user (or none) and lets the other lists follow; `procedure` names the
    // caller in the trace.
    void SetAllServerUsers(const QString& procedure, bool selected);

    QMenuBar* menuBar_;
    controls::ToolBar* tbrUser_;
    QGroupBox* Frame1_;
    QGroupBox* Frame2_;
    QGroupBox* Frame3_;
    controls::PlainListBox* lstServerUser_;
    controls::PlainListBox* lstTVNUser_;
    controls::PlainListBox* lstTVNUserDesc_;
    QLabel* lblInfo_;
    QPushButton* qcbOption_;
    std::vector<QAction*> buttons_;
    std::unique_ptr<hostlink::ListPort> serverPort_, tvnPort_, tvnDescPort_;

    std::unique_ptr<RecordIndex> records_;
    bool recordsBuilt_ = false;
    std::unique_ptr<ListIndex> lists_;

    bool booInListClick = false;
    bool booInResetListSelection = false;
    bool booInResetTVNListSelection = false;
    bool booInInitializeIcons = false;

    QTimer watch_;
    uint64_t listAsked_ = 0;  // the report-file list request it waits for
};

}  // namespace admin
