#pragma once
// The status window: the running record of what the program does, newest line first.
// util::Add_status decides what is shown and logged; this window is its display and its
// caption tags the logged lines. Closing it by hand only hides it.

#include "platform/controls/Form.h"

#include <cstdint>

class QPlainTextEdit;
class QPushButton;

namespace ui {

class frmStatus : public controls::Form {
    Q_OBJECT
public:
    frmStatus();

    // The lines kept in txtStatus; older ones fall off the bottom.
    static constexpr int kMaxLines = 3000;

    // Sets the caption, which also tags every logged line; nothing once closing.
    void SetCaption(const QString& strCaption);
    // The same as util::Add_status.
    void Add_status(int16_t Level, const QString& messageold);

    // Puts a finished display line in front of the shown text.
    void AddDisplayLine(const QString& line);

    void cmdClear_Click();
    void cmdPrintScreen_Click();
    void cmdShowDiag_Click();
    void cmdStartLogging_Click();

protected:
    void Form_Load() override;
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;
    void Form_Unload(int& Cancel) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Form_Resize();

    QPushButton* cmdClear_;
    QPushButton* cmdPrintScreen_;
    QPushButton* cmdShowDiag_;
    QPushButton* cmdStartLogging_;
    QPlainTextEdit* txtStatus_;
};

// Makes the status window util::Add_status's display: a line to show loads the window
// (hidden) when it is not loaded. The start routine calls it once.
void ConnectStatusWindow();

}  // namespace ui
