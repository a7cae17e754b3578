#pragma once
// Gives the text boxes of one window an overwrite mode next to the usual insert mode.
// Insert (with no Shift, Ctrl or Alt) switches the active text box between the two; in
// overwrite mode a typed character replaces the one after the caret, but never a line end.
// The mode belongs to the active control: when the window's active control changes, the
// mode falls back to insert at the next key, activation or read of OverwriteMode.
//
// Text boxes here are QLineEdit, QTextEdit, QPlainTextEdit and editable QComboBox; any
// other control gets no overwrite. The handler watches the window and every widget in it
// (widgets added later included), so the window needs no key handling of its own.
//
// Caret: 6 pixels wide in overwrite mode with BlockCaret on, else 1. Text edits take the
// width directly; a line edit takes it through a small style that only changes its caret
// width. The height follows the editor's font: Qt editors have no caret height of their own.

#include <QObject>
#include <QPointer>
#include <QStyle>
#include <QWidget>

class QLineEdit;

namespace util {

class ZRVOverWriteHandler : public QObject {
    Q_OBJECT
public:
    static constexpr int kBlockCaretWidth = 6;
    static constexpr int kThinCaretWidth = 1;

    explicit ZRVOverWriteHandler(QObject* parent = nullptr);
    ~ZRVOverWriteHandler() override;

    QWidget* Form();
    // Starts watching newValue (and stops watching the previous window); nullptr stops.
    void SetForm(QWidget* newValue);

    // Checks the active control first, so a changed control reads as insert mode.
    bool OverwriteMode();
    void SetOverwriteMode(bool newValue);

    bool BlockCaret();
    void SetBlockCaret(bool newValue);

    // Gives the active text box the caret that fits the mode.
    void UpdateCaret();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool CheckActiveControl();
    void HookedForm_KeyPress(int KeyAscii);
    void HookedForm_KeyDown(int KeyCode, int Shift);
    void HookedForm_Activate();

    void Hook(QWidget* widget);
    void Unhook(QWidget* widget);
    void SetCaretWidth(QWidget* control, int width);
    void RestoreLineEditStyle();

    QPointer<QWidget> HookedForm;
    QPointer<QWidget> mActiveControl;
    bool mOverwriteMode = false;
    bool mBlockCaret = false;

    // The line edit that shows the block caret through our style, and the style it had of
    // its own before (none when it followed the application's style).
    QPointer<QLineEdit> mStyledEdit;
    QPointer<QStyle> mStyledEditOwnStyle;
};

}  // namespace util
