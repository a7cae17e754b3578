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
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QEvent;
class QGroupBox;
class QMenu;
class QMenuBar;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QMouseEvent;
class QResizeEvent;
class QTabWidget;

namespace sockets {
class SocketMgr;
struct udtMessageHeader;
}  // namespace sockets

namespace controls {
class ZRVDataGrid;
class ZRVTextBox;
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

// The window services the screen tools and the diagnostic waits use. They live above this
// library, so the start routine installs them; a missing one makes its tool fail with an
// error instead of doing nothing.
struct WindowServices {
    // A picture of the whole window (ui::CaptureForm).
    std::function<QPixmap(QWidget*)> CaptureForm;
    // One page on the current printer, the picture fitted, with the session's line (ui::OutputPicture).
    std::function<void(const QPixmap&)> PrintPicture;
    // The picture as a bitmap file, replaced atomically (ui::SavePicture); raises 76 or 75.
    std::function<void(const QPixmap&, const QString&)> SavePicture;
    // Lets events run until the flag is true or the time-out of 180 seconds (raised to the
    // session's wait) passes, the other windows disabled (ui::WaitForServer).
    std::function<bool(bool& flag, const QString& caller)> WaitForReply;
};
void SetWindowServices(WindowServices services);

// A test server's link: the socket component that builds and sends its requests, and the
// handle of its connection.
struct DiagServerLink {
    sockets::SocketMgr* SocketMgr = nullptr;
    int32_t Handle = 0;
};

// The test-server table of the logging and load-test tabs, entries 1 to 4 (0 unused).
// Nothing in the program fills it and no route hands replies to Process_Diag, so both tabs
// stay hidden and empty; only tests fill it.
struct DiagServerTable {
    std::array<QString, 5> gstrDiagServers;
    std::array<DiagServerLink, 5> gDiagServerLinks;
};
DiagServerTable& DiagServers();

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
// The load test's data message: exactly `bytes` characters of the 36-character alphabet,
// repeated, the last part its tail.
QByteArray DiagPayload(int64_t bytes);
// The load test's two values as typed: transactions 1 to 10000 else "125", bytes 1 to 8000
// else "8000", and both reset when their product passes 4,000,000.
void CheckDiagValues(QString& transactions, QString& bytes);
// A result line: the text, the count with its sign position, the bytes grouped by
// thousands (nothing for 0), the seconds as "00000.00".
QString DiagResultLine(const QString& text, int64_t transactions, int64_t bytes, double seconds);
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
    void cmdPrint_Click();
    void cmdSave_Click();
    // The name labels, the title label and the two pictures open the maker's web page; a
    // double click on the fourth name label offers a test error.
    void Label1_Click(int Index);
    void Label1_dblClick(int Index);
    void lblabout_Click(int Index);
    void Picture1_Click();
    void picBigIcon_Click();
    void picBigIcon_DblClick();
    void Form_DblClick();
    void cmdSysinfo_Click();
    void StartSysInfo();
    // A text value of the machine registry (RegistryReaders.h).
    bool GetKeyValue(uint32_t KeyRoot, const QString& KeyName, const QString& SubKeyRef, QString& KeyVal);
    // Any common value of the machine registry, or the default (RegistryReaders.h).
    QVariant GetRegistryValue(uint32_t hKey, const QString& KeyName, const QString& ValueName,
                              const QVariant& DefaultValue = {});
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

    // The replies of the test servers: the logging tab's, the load test's and its two
    // options of the send test.
    void Process_Diag(const sockets::udtMessageHeader& MH, const QByteArray& strInfo);
    void Process_Diag_TOSSDATATOTS(const sockets::udtMessageHeader& MH, const QByteArray& strInfo);
    void Process_Diag_Receivedataback(const sockets::udtMessageHeader& MH, const QByteArray& strInfo);
    // The load test's buttons: 0 to 5 one test each, 6 all six.
    void cmdDiag_Click(int Index);
    void cmdSetLogging_Click();
    void cmdQuick_Click(int Index);
    // The last settings text read from test server k (1 to 4).
    const QByteArray& ServerLogSettings(int k) const { return gstrServerLogSettings_.at(size_t(k)); }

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
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    void BuildControls();
    void LoadSteps();
    void Form_Resize();
    void LayOut();
    void OpenWebPage();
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
    void BuildLoggingTab();
    void BuildDiagnosticsTab();
    void LoggingRights();
    void LoggingStep();
    void DiagnosticsStep();
    void chkLogAll_Click(int Index);
    void SendDiag(int k, const QByteArray& module, const QByteArray& task, const QByteArray& cmd,
                  const QByteArray& option, const QByteArray& status, const QByteArray& encrypt,
                  const QByteArray& message, const QByteArray* param6 = nullptr);
    bool WaitForDiagReply(const QString& caller);
    void BuildDiagPayload();
    void RunSendTest();
    void RunReceiveTest();
    void CountDiagReply(const QByteArray& strInfo);
    void ClearDiagProgress();

    // The control a mouse button went down on, and not by the second press of a double
    // click: its release is the click.
    QObject* pressed_ = nullptr;
    QLabel* picture1_ = nullptr;
    QLabel* picBigIcon_ = nullptr;
    controls::ControlArray<QLabel> lblabout_{QStringLiteral("lblabout")};
    controls::ControlArray<QLabel> label1_{QStringLiteral("Label1")};
    controls::ControlArray<QFrame> fraInfo_{QStringLiteral("fraInfo")};
    controls::ControlArray<QLabel> lblVersion_{QStringLiteral("lblVersion")};
    controls::ControlArray<QRadioButton> optVersion_{QStringLiteral("optVersion")};
    controls::ZRVTextBox* qtbSearchAccvel_ = nullptr;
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
    // The logging tab.
    QComboBox* qdlServerLog_ = nullptr;
    QGroupBox* fraLog_ = nullptr;
    QGroupBox* fraLoc_ = nullptr;
    QGroupBox* fraQuick_ = nullptr;
    QPushButton* cmdSetLogging_ = nullptr;
    controls::ControlArray<QLabel> lblLog_{QStringLiteral("lblLog")};
    controls::ControlArray<QCheckBox> chkLog_{QStringLiteral("chkLog")};
    controls::ControlArray<QCheckBox> chkLoc_{QStringLiteral("chkLoc")};
    controls::ControlArray<QCheckBox> chkLogAll_{QStringLiteral("chkLogAll")};
    controls::ControlArray<QPushButton> cmdQuick_{QStringLiteral("cmdQuick")};
    std::array<QByteArray, 5> gstrServerLogSettings_;
    int logServerSent_ = 0;  // the server the last read was sent to
    // The load test.
    QComboBox* qdlTestServer_ = nullptr;
    controls::ControlArray<QLineEdit> qtbDiag_{QStringLiteral("qtbDiag")};
    controls::ControlArray<QPushButton> cmdDiag_{QStringLiteral("cmdDiag")};
    controls::ControlArray<QLabel> lblDiag_{QStringLiteral("lblDiag")};
    controls::ControlArray<QLabel> lblResult_{QStringLiteral("lblResult")};
    controls::ControlArray<QLabel> label2_{QStringLiteral("Label2")};
    bool booDiagReplied_ = false;
    int64_t lngDiagBytes_ = 0;
    int64_t lngDiagTrans_ = 0;
    int64_t lngDiagStartMs_ = 0;
    int64_t lngSentBytes_ = 0;
    int64_t lngSentTrans_ = 0;
    int64_t lngRecvBytes_ = 0;
    int64_t lngRecvTrans_ = 0;
    QByteArray strDiagPayload_;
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
