/*
 * Provides two captioned line editors, one plain and one that can be held to digits. In both, a
 * TypingLimits validator governs typing, and the program's writes are announced to it with Admit
 * just before setText. An event filter on the inner edit turns its loss of focus into LostFocus.
 * Only the plain box reports text changes.
 */
#include "platform/controls/ZRVTextBox.h"

#include "platform/controls/TypingLimits.h"
#include "platform/runtime/RuntimeError.h"

#include <QFocusEvent>
#include <algorithm>
#include <QLineEdit>

namespace controls {

namespace {

// Focus that leaves the window for a moment (a pop-up menu, another window) has not
// left the control as far as the window's code is concerned.
bool LeftTheControl(QEvent* event)
{
    if (event->type() != QEvent::FocusOut)
        return false;
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    return reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason;
}

QLineEdit* NewEdit(QWidget* parent) { return new QLineEdit(parent); }

}  // namespace

ZRVTextBox::ZRVTextBox(QWidget* parent) : ZRVControl(CaptionPlace::Left, parent), edit_(NewEdit(this))
{
    limits_ = new TypingLimits(edit_);
    edit_->setValidator(limits_);
    SetEditor(edit_);
    edit_->installEventFilter(this);
    // textEdited is silent for setText, so SetText emits Change itself and neither path reports a
    // change twice.
    connect(edit_, &QLineEdit::textEdited, this, [this] { emit Change(); });
}

QString ZRVTextBox::Text() const { return edit_->text(); }

void ZRVTextBox::SetText(const QString& text)
{
    if (text == edit_->text())
        return;
    limits_->Admit(text);
    edit_->setText(text);
    emit Change();
}

int ZRVTextBox::MaxLength() const { return limits_->MaxLength(); }

void ZRVTextBox::SetMaxLength(int maxLength)
{
    if (maxLength < 0)
        rt::Raise(380, TypeName());
    limits_->SetMaxLength(maxLength);
}

int ZRVTextBox::SelStart() const
{
    // With a selection the cursor may stand at its far end: for cd selected in abcdef the start is
    // 2, though the cursor can be at 4.
    return edit_->hasSelectedText() ? edit_->selectionStart() : edit_->cursorPosition();
}

void ZRVTextBox::SetSelStart(int start)
{
    if (start < 0)
        rt::Raise(380, TypeName());
    // This drops the selection, so a caller sets SelStart first and SelLength after it.
    edit_->deselect();
    edit_->setCursorPosition(std::min<int>(start, static_cast<int>(edit_->text().size())));
}

int ZRVTextBox::SelLength() const { return static_cast<int>(edit_->selectedText().size()); }

void ZRVTextBox::SetSelLength(int length)
{
    if (length < 0)
        rt::Raise(380, TypeName());
    const int start = SelStart();
    // Cuts the length to what is left: with 5 characters and start 3, a length of 10 selects 2.
    const int available = static_cast<int>(edit_->text().size()) - start;
    edit_->setSelection(start, std::min(length, available));
}

void ZRVTextBox::SetReadOnly(bool readOnly)
{
    readOnly_ = readOnly;
    ApplyReadOnly();
}

void ZRVTextBox::SetInputEnabled(bool enabled)
{
    inputEnabled_ = enabled;
    ApplyReadOnly();
}

// The two switches are stored apart, so turning input back on does not undo a read-only setting.
void ZRVTextBox::ApplyReadOnly() { edit_->setReadOnly(readOnly_ || !inputEnabled_); }

bool ZRVTextBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edit_ && LeftTheControl(event))
        emit LostFocus();
    return ZRVControl::eventFilter(watched, event);
}

ZRVMskEdBox::ZRVMskEdBox(QWidget* parent) : ZRVControl(CaptionPlace::Left, parent), edit_(NewEdit(this))
{
    limits_ = new TypingLimits(edit_);
    edit_->setValidator(limits_);
    SetEditor(edit_);
    edit_->installEventFilter(this);
}

QString ZRVMskEdBox::Text() const { return edit_->text(); }

// Unlike the plain text box, this writes even an equal text and emits nothing.
void ZRVMskEdBox::SetText(const QString& text)
{
    limits_->Admit(text);
    edit_->setText(text);
}

int ZRVMskEdBox::MaxLength() const { return limits_->MaxLength(); }

void ZRVMskEdBox::SetMaxLength(int maxLength)
{
    if (maxLength < 0)
        rt::Raise(380, TypeName());
    limits_->SetMaxLength(maxLength);
}

void ZRVMskEdBox::SetMask(int mask)
{
    if (mask != kMaskNone && mask != kMaskDigits)
        rt::Raise(380, TypeName());
    mask_ = mask;
    // Passed to the validator only; text already in the box is not rewritten here.
    limits_->SetDigitsOnly(mask == kMaskDigits);
}

bool ZRVMskEdBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edit_ && LeftTheControl(event))
        emit LostFocus();
    return ZRVControl::eventFilter(watched, event);
}

}  // namespace controls
