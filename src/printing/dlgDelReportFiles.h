#pragma once
// "Delete Report Files": four answers recorded in the print dialog's booDeleteRpts and
// booPromptPrintRpts (in PrintState). Nothing in the program opens it; the delete choice
// of the print dialog decides what happens to printed files.

#include "platform/controls/Form.h"

class QLabel;
class QPushButton;

namespace printing {

class dlgDelReportFiles : public controls::Form {
    Q_OBJECT
public:
    explicit dlgDelReportFiles(QWidget* parent = nullptr);

    QLabel* Label1() const { return Label1_; }
    QPushButton* btnYes() const { return btnYes_; }
    QPushButton* btnYesAll() const { return btnYesAll_; }
    QPushButton* btnNo() const { return btnNo_; }
    QPushButton* btnNoAll() const { return btnNoAll_; }

    void btnYes_Click();
    void btnNo_Click();
    void btnYesAll_Click();
    void btnNoAll_Click();

protected:
    void Form_Load() override;

private:
    void Answer(const char* procedure, bool deleteReport, bool askAgain);

    QLabel* Label1_;
    QPushButton* btnYes_;
    QPushButton* btnYesAll_;
    QPushButton* btnNo_;
    QPushButton* btnNoAll_;
};

}  // namespace printing
