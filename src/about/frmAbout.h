#pragma once
// The about and diagnostics window. Referring to it (controls::FormInstance<frmAbout>())
// loads it hidden; OK only hides it, and it has no close box, so it stays loaded until
// the program's shutdown unloads every window. The picture service dresses Picture1
// (the suite logo) and picBigIcon (the calling program's large icon).
//
// Its labels keep the values of the load until ReloadMe or ReloadForm repeats it; an
// activation only rebuilds the district line. The logging and load-test tabs are hidden
// at load and nothing shows them again.

#include "platform/controls/ControlArray.h"
#include "platform/controls/Form.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

class QAction;
class QEvent;
class QMenu;
class QMenuBar;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QResizeEvent;
class QTabWidget;

namespace controls {
class ZRVDataGrid;
struct GridColumnSetup;
}  // namespace controls

namespace about {

// The project's web page, the one address the window shows.
inline constexpr const char* kProjectWebAddress = "https://skarnel.example.org/";

// The host daemon's address and port as the start routine kept them. The start-up chain
// lives above this library, so it installs the source; none gives two empty texts.
using ConnectionSource = std::function<std::pair<QString, QString>()>;
void SetConnectionSource(ConnectionSource source);

// Disables (false) or enables again (true) every window but the splash window while the
// ACCVEL entries are asked for; the window services live above this library.
using WindowLocker = std::function<void(bool enable)>;
void SetWindowLocker(WindowLocker locker);

// One program file of the control centre's folder.
struct FileInfo {
    QString FileName;
    QString Version;  // no Linux file carries a version resource: always empty
    QDateTime FileDate;
};

// The texts the version copy and the user information file are built from.
namespace text {
// The tens and the units ruler of the version text, 81 characters each.
QString TensRuler();
QString UnitsRuler();
// The rulers and entry lines of the version text: a units ruler again before every
// fourth entry after the first four; CR LF after each line.
QString AccvelTable(const QList<QByteArray>& entries);
// The 123-character line of one ACCVEL entry.
QString EntryLine(const QByteArray& entry);
// The entry made of a reply item's two texts: the id blank-filled or cut to 8, the
// parameters as received, then 90 blanks.
QByteArray Entry(const QByteArray& program, const QByteArray& parms);
// The text of grid column 1 to 4 of an entry; empty for any other column.
QString AccvelCell(const QByteArray& entry, int column);
}  // namespace text

class frmAbout : public controls::Form {
    Q_OBJECT
public:
    frmAbout();

    QLabel* Picture1() const { return picture1_; }
    QLabel* picBigIcon() const { return picBigIcon_; }
    QLabel* lblabout(int index) const { return lblabout_(index); }

    void cmdOK_Click();
    void Command1_Click();
    // The maker's web page; a double click on the fourth name label offers a test error.
    void OpenWebPage();
    void Label1_dblClick(int Index);
    void StartSysInfo();
    void ReloadMe();
    void ReloadForm();
    // The activation steps: only the district line changes.
    void Form_Activate();

    void ShowVersionInfo();
    void GetFileInfo();
    void cmdVersionCopy_Click();
    void cmdRefresh_Click();
    void cmdList_Click();
    void qtbSearchAccvel_Change();

    // The version text as the copy builds it, from the current captions and the package.
    QString VersionText() const;

    const std::vector<FileInfo>& FileInfoList() const { return typFileInfoList_; }
    // Entries 1 to n; element 0 is the sort's exchange slot.
    const QList<QByteArray>& AccvelList() const { return strAccvelList_; }

protected:
    void Form_Load() override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void BuildControls();
    void LoadSteps();
    void Form_Resize();
    void SSTab1_Click();
    QString DistrictLine(const QString& mark) const;
    void SaveVersionInfoAs(const QString& strVersionText);
    void qdgFileInfo_FetchColumnSetup(controls::GridColumnSetup& setup);
    void qdgFileInfo_FetchCellValue(int ColumnNumber);
    void LoadAccvelEntries(bool& booRefresh);
    void qdgAccvel_FetchColumnSetup(controls::GridColumnSetup& setup);
    void qdgAccvel_FetchCellValue(int ColumnNumber);
    void qdgAccvel_MouseUp(int Button);
    void ShowAccvelEntries();
    void HelpRequest(const QString& command, const QString& manual, const QString& key, const QString& keyType);
    void OpenManualAtRow();

    QLabel* picture1_ = nullptr;
    QLabel* picBigIcon_ = nullptr;
    controls::ControlArray<QLabel> lblabout_{QStringLiteral("lblabout")};
    controls::ControlArray<QLabel> label1_{QStringLiteral("Label1")};
    controls::ControlArray<QFrame> fraInfo_{QStringLiteral("fraInfo")};
    controls::ControlArray<QLabel> lblVersion_{QStringLiteral("lblVersion")};
    controls::ControlArray<QRadioButton> optVersion_{QStringLiteral("optVersion")};
    QLineEdit* qtbSearchAccvel_ = nullptr;
    QPushButton* cmdList_ = nullptr;
    QPushButton* cmdSysinfo_ = nullptr;
    QPushButton* cmdRefresh_ = nullptr;
    QPushButton* cmdOK_ = nullptr;
    QPushButton* cmdPrint_ = nullptr;
    QPushButton* cmdSave_ = nullptr;
    QPushButton* cmdVersionCopy_ = nullptr;
    QPushButton* command1_ = nullptr;
    QPushButton* cmdCapture_ = nullptr;
    QTabWidget* sstab1_ = nullptr;
    QFrame* line1_ = nullptr;
    QPlainTextEdit* txtZRVVersion_ = nullptr;
    controls::ZRVDataGrid* qdgFileInfo_ = nullptr;
    controls::ZRVDataGrid* qdgAccvel_ = nullptr;

    std::vector<FileInfo> typFileInfoList_;
    QList<QByteArray> strAccvelList_{QByteArray()};
    bool loadingAccvel_ = false;
    bool refreshingAccvel_ = false;
    bool inLayout_ = false;
    QMenuBar* menuBar_ = nullptr;
    QMenu* mnuOptions_ = nullptr;
    QMenu* mnuPopUpRoot_ = nullptr;
    QAction* mnuAccvel_ = nullptr;
    QAction* mnuPLOV_ = nullptr;
    QAction* mnuDocs_ = nullptr;
    QAction* mnuPopUpAccvel_ = nullptr;
    QAction* mnuPopUpPLOV_ = nullptr;
    QAction* mnuPopUpDocs_ = nullptr;
};

}  // namespace about
