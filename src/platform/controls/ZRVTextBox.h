#pragma once
// The suite's text box and masked edit box: a one-line editor with its caption.
//
// ZRVTextBox raises Change whenever its text changes, by the user's typing or by the
// program writing a different text (writing the same text again changes nothing and
// raises nothing), and LostFocus when the focus moves to another control of the window.
// MaxLength limits what the user types; the program's writes are kept whole.
// Besides Enabled it has an input switch: switched off, the user cannot change the text
// (the box does not grey), while the program's writes and the events go on as before.

#include "platform/controls/ZRVControl.h"

class QLineEdit;

namespace controls {

class TypingLimits;

class ZRVTextBox : public ZRVControl {
    Q_OBJECT
public:
    explicit ZRVTextBox(QWidget* parent = nullptr);

    QString TypeName() const override { return QStringLiteral("ZRVTextBox"); }

    QString Text() const;
    void SetText(const QString& text);
    // 0: no limit.
    int MaxLength() const;
    void SetMaxLength(int maxLength);
    // Caret and selection, counted in characters from 0; setting SelStart clears the
    // selection, setting SelLength selects that many characters from SelStart.
    int SelStart() const;
    void SetSelStart(int start);
    int SelLength() const;
    void SetSelLength(int length);
    // A box that is not editable (the user can read and copy, not change).
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);
    bool InputEnabled() const { return inputEnabled_; }
    void SetInputEnabled(bool enabled);

signals:
    void Change();
    void LostFocus();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyReadOnly();

    QLineEdit* edit_;
    TypingLimits* limits_;
    bool readOnly_ = false;
    bool inputEnabled_ = true;
};

// Mask settings of the masked edit box.
inline constexpr int kMaskNone = 0;
inline constexpr int kMaskDigits = 7;  // the digits 0 to 9 only

class ZRVMskEdBox : public ZRVControl {
    Q_OBJECT
public:
    explicit ZRVMskEdBox(QWidget* parent = nullptr);

    QString TypeName() const override { return QStringLiteral("ZRVMskEdBox"); }

    QString Text() const;
    void SetText(const QString& text);
    int MaxLength() const;
    void SetMaxLength(int maxLength);
    // kMaskNone or kMaskDigits; another setting raises 380 (invalid property value).
    int Mask() const { return mask_; }
    void SetMask(int mask);

signals:
    void LostFocus();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* edit_;
    TypingLimits* limits_;
    int mask_ = kMaskNone;
};

}  // namespace controls
