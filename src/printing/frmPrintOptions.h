#pragma once
// "Processing Jobs with Multiple Print Files": the question asked when a chosen report
// file's job has files that are not chosen. Created on first use, then only hidden and
// shown again; its list is filled once, so a later showing keeps the line last chosen.

#include "platform/controls/Form.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace controls {
class ZRVListBox;
}

namespace printing {

class frmPrintOptions : public controls::Form {
    Q_OBJECT
public:
    // `standingAnswer` (0 to 5) is the line selected when the window is created.
    explicit frmPrintOptions(int32_t standingAnswer = 2, QWidget* parent = nullptr);

    QLabel* lblJob() const { return lblJob_; }
    QLabel* lblDesc() const { return lblDesc_; }
    controls::ZRVListBox* lstPrintSelection() const { return lstPrintSelection_; }
    QPushButton* cmdOK() const { return cmdOK_; }
    QPushButton* cmdCancel() const { return cmdCancel_; }
    QPlainTextEdit* rtbHelp() const { return rtbHelp_; }

    void SetJob(const QString& text);
    // True when last left by Cancel, Esc or the close box; false after OK.
    bool UserCancelled() const { return cancelled_; }
    // The selected line, 0 to 5.
    int32_t PrintSelection() const;

    void cmdOK_Click();
    void cmdCancel_Click();

    // The six answers in their order.
    static QStringList Answers();

protected:
    void Form_Load() override;
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;

private:
    int32_t standing_;
    bool cancelled_ = false;
    QLabel* lblJob_;
    QLabel* lblDesc_;
    controls::ZRVListBox* lstPrintSelection_;
    QPushButton* cmdOK_;
    QPushButton* cmdCancel_;
    QPlainTextEdit* rtbHelp_;
};

// Asks the question through the one window (created on first use with the standing
// answer): the seam hostfiles' selection count uses.
void InstallJobFilesQuestion(std::function<int32_t()> standingAnswer);

}  // namespace printing
