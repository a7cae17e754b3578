#pragma once
// The mask editor: one group row's mask typed against a ruler of report columns. The
// designer places the mask at its columns in a line of 300 (SetString), names the group
// (SetCaption), shows the editor modally and reads Mask once it has hidden itself: the
// typed text with its first and last column, or nothing after Cancel, a close by the box
// or a blank line. CloseMe unloads it, so every edit starts from a fresh load.
//
// The editor sends no keystroke anywhere: it opens in insert mode with a blank typing-mode
// caption, and after each Insert key the caption shows the mode the text box is really in.
// Typing never puts a character past column 132; text the designer places further out is
// kept as it is.

#include "platform/controls/ControlArray.h"
#include "platform/controls/Form.h"

#include <QPointer>
#include <QString>
#include <cstdint>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPushButton;
class QScrollArea;

namespace controls {
class ToolBar;
}

namespace extract {
class ZRVMask;
}

namespace util {
class ZRVOverWriteHandler;
}

namespace designer {

class frmReport;

class frmMakeMask : public controls::Form {
    Q_OBJECT
public:
    static constexpr int kLineColumns = 300;
    static constexpr int kTypedColumns = 132;
    static constexpr int kMinWidthTwips = 5010;

    // `designer`: the window that opens the editor; its tab control gives the default top.
    explicit frmMakeMask(frmReport* designer = nullptr);
    ~frmMakeMask() override;

    // The one editor of the program, loaded on first use for `designer`.
    static frmMakeMask& Instance(frmReport* designer);

    std::shared_ptr<extract::ZRVMask> Mask() const;
    // The designer it edits for (null once that window is gone).
    frmReport* Designer() const { return designer_; }
    void SetString(const QString& strString);
    void SetCaption(const QString& pstrGroupName);
    void CloseMe();

    // ---- controls
    QLineEdit* txtMask() const { return txtMask_; }
    // The ruler's rows: 0 units, 1 tens, 2 hundreds (drawn, with the text of RulerRow).
    QWidget* lblPosition(int index) const { return lblPosition_(index); }
    QLabel* lblInsert() const { return lblInsert_; }
    QLabel* lblCursorPosition() const { return lblCursorPosition_; }
    controls::ToolBar* tbrMask() const { return tbrMask_; }
    QAction* tbrMaskButton(int index) const;
    util::ZRVOverWriteHandler* OverwriteHandler() const { return handler_; }

    void tbrMask_ButtonClick(int Index);
    void mnuAccept_Click();
    void mnuCancel_Click();
    void Command1_Click();
    void scScroll_Change();
    // KeyAscii: the character's code, 0 for a key that types none.
    void txtMask_KeyPress(int KeyAscii);
    void txtMask_MouseDown(int Button, int Shift, int X, int Y);
    void txtMask_KeyUp(int KeyCode, int Shift);

    // The ruler's three rows: hundreds, tens and units of each column.
    static QString RulerRow(int index);

protected:
    void Form_Load() override;
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;
    void Form_Unload(int& Cancel) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void InitializeIcons();
    void SetTextBox();
    void GetMask();
    void Cancel();
    void Form_Resize();
    void Layout();
    void MoveControls();
    int16_t GetPrecedingSpaces(const QString& pstrString) const;
    int16_t GetTrailingSpaces(const QString& pstrString) const;
    void ShowCursorPosition();
    int DefaultTop() const;

    QPointer<frmReport> designer_;
    QMenuBar* menuBar_ = nullptr;
    QAction* mnuCancel_ = nullptr;
    QAction* mnuAccept_ = nullptr;
    controls::ToolBar* tbrMask_ = nullptr;
    QAction* saveButton_ = nullptr;
    QAction* cancelButton_ = nullptr;
    QPushButton* Command1_ = nullptr;
    QScrollArea* scScroll_ = nullptr;
    QWidget* sliding_ = nullptr;
    controls::ControlArray<QWidget> lblPosition_{QStringLiteral("lblPosition")};
    QLineEdit* txtMask_ = nullptr;
    QLabel* lblInsert_ = nullptr;
    QLabel* lblCursorPosition_ = nullptr;
    util::ZRVOverWriteHandler* handler_ = nullptr;

    std::shared_ptr<extract::ZRVMask> mask_;
    QString lineText_;
    // The last column typing may reach: 132, or further where the window put text itself.
    int reach_ = kTypedColumns;
    bool laying_ = false;
};

}  // namespace designer
