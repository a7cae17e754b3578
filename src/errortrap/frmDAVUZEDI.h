#pragma once
// The error dialog: tells the user an error was intercepted, asks what they were doing,
// shows the recorded errors, the call trace and the system information, prints what it
// shows, and hands the answer and the user's text back to the module.

#include <QDialog>
#include <QString>
#include <array>
#include <cstdint>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace errortrap {

// Fills and shows the dialog modally from the recorded error; returns the answer.
int16_t ShowErrorDialogWindow();

// Puts a text into the system-information box of the dialog when it is loaded.
void pfSetSystemInfoText(const QString& text);

class frmDAVUZEDI : public QDialog {
    Q_OBJECT

public:
    // Creating the dialog loads it: it becomes the loaded dialog until it is deleted.
    explicit frmDAVUZEDI(QWidget* parent = nullptr);
    ~frmDAVUZEDI() override;

    // Shows the tip in the status line unless it is the last one shown (any case).
    void UpdateStatusBar(const QString& tip);

    // The system-information box, with CR LF line ends as the module keeps texts.
    QString SystemInfoText() const;
    void SetSystemInfoText(const QString& text);

    // The only way out is Continue.
    void reject() override;

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    friend int16_t ShowErrorDialogWindow();

    void Form_Load();
    void Form_Activate();
    void Form_Paint();
    // True (cancel) while the dialog is on screen.
    bool Form_QueryUnload() const;
    void Form_MouseMove();
    void Combo1_Click();
    void errText_Click();
    void fsPrint_Click();
    void nsCtrlContinue_Click();

    // Filling before the modal show, from the module's error records.
    void FillFromRecords();
    void ShowEntryFields(int index);
    void Centre();

    QLabel* lblErrCnt = nullptr;
    QComboBox* Combo1 = nullptr;
    std::array<QWidget*, 4> Picture1{};
    QPlainTextEdit* Text1 = nullptr;
    QLabel* nsCtrlLabel7 = nullptr;
    QLineEdit* ErrType = nullptr;
    QLabel* nsCtrlProjLab = nullptr;
    QLineEdit* errProject = nullptr;
    QLabel* nsCtrlLabel1 = nullptr;
    QLabel* ErrModule = nullptr;
    QLabel* nsCtrlLabel2 = nullptr;
    QLabel* ErrProcedure = nullptr;
    QLabel* nsCtrlLabel4 = nullptr;
    QLabel* ErrLine = nullptr;
    QLabel* nsCtrlLabel5 = nullptr;
    QLabel* ErrNo = nullptr;
    QLabel* nsCtrlLabel6 = nullptr;
    QComboBox* errText = nullptr;
    QListWidget* nsCtrlCalls = nullptr;
    QPlainTextEdit* nsCtrlArgs = nullptr;
    QPushButton* nsCtrlContinue = nullptr;
    QPushButton* fsPrint = nullptr;
    QLabel* lblStatus = nullptr;

    QString lastTip_;
    bool refreshed_ = false;
    bool watchingWindow_ = false;
    frmDAVUZEDI* previouslyLoaded_ = nullptr;
};

}  // namespace errortrap
