#include "util/ZRVOverWriteHandler.h"

#include "errortrap/TraceFrame.h"
#include "platform/controls/KeyCodes.h"
#include "platform/runtime/RuntimeError.h"

#include <QApplication>
#include <QChildEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QTextEdit>

namespace util {

namespace {

const QString kSource = QStringLiteral("ZRVOverWriteHandler");

// The application's style with a wide caret; line edits have no caret width of their own.
class BlockCaretStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_TextCursorWidth)
            return ZRVOverWriteHandler::kBlockCaretWidth;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

// One for the whole program, owned by the application, so that a line edit never keeps
// a style that died with its handler.
QStyle* SharedBlockCaretStyle()
{
    static QPointer<QStyle> style;
    if (!style) {
        style = new BlockCaretStyle(QStyleFactory::create(QApplication::style()->name()));
        style->setParent(qApp);
    }
    return style;
}

// The line edit that does the typing for this control: the control itself, or the edit
// of an editable combo box. None for a combo box that only drops down a list.
QLineEdit* LineEditOf(QWidget* control)
{
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        return edit;
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return combo->lineEdit();
    return nullptr;
}

bool IsTextBox(QWidget* control)
{
    return LineEditOf(control) || qobject_cast<QTextEdit*>(control) || qobject_cast<QPlainTextEdit*>(control);
}

bool IsLineEnd(QChar c)
{
    return c == u'\r' || c == u'\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// Selects what follows the caret, one whole character (a base letter with its accents, or
// both halves of a surrogate pair), so the typed key replaces it.
void SelectOneAfterCaret(QLineEdit* edit)
{
    if (edit->hasSelectedText())
        return;
    const int pos = edit->cursorPosition();
    if (pos < edit->text().size() && IsLineEnd(edit->text().at(pos)))
        return;
    edit->cursorForward(true, 1);
}

template <class Edit>
void SelectOneAfterCaret(Edit* edit)
{
    QTextCursor cursor = edit->textCursor();
    if (cursor.hasSelection())
        return;
    if (cursor.atBlockEnd() || IsLineEnd(edit->document()->characterAt(cursor.position())))
        return;
    cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    edit->setTextCursor(cursor);
}

}  // namespace

ZRVOverWriteHandler::ZRVOverWriteHandler(QObject* parent) : QObject(parent)
{
    errortrap::TraceFrame frame(kSource, QStringLiteral("Sub Class_Initialize"));
}

ZRVOverWriteHandler::~ZRVOverWriteHandler()
{
    errortrap::TraceFrame frame(kSource, QStringLiteral("Sub Class_Terminate"));
    RestoreLineEditStyle();
}

QWidget* ZRVOverWriteHandler::Form()
{
    errortrap::TraceFrame frame(kSource, QStringLiteral("Property (Get) Form"));
    return HookedForm;
}

void ZRVOverWriteHandler::SetForm(QWidget* newValue)
{
    errortrap::TraceFrame frame(kSource, QStringLiteral("Property (Set) Form"),
                                [] { return errortrap::TraceArgs().Typed("newValue", "Form").Text(); });
    frame.Do(10, [&] {
        if (HookedForm)
            Unhook(HookedForm);
        HookedForm = newValue;
        // Watching every widget of the window lets the handler see a key before the
        // control that has the focus does.
        if (newValue)
            Hook(newValue);
    });
}

bool ZRVOverWriteHandler::OverwriteMode()
{
    errortrap::TraceFrame frame(kSource, QStringLiteral("Property (Get) OverwriteMode"));
    frame.Do(10, [&] { CheckActiveControl(); });
    return mOverwriteMode;
}

void ZRVOverWriteHandler::SetOverwriteMode(bool newValue)
{
    errortrap::TraceFrame frame(kSource, QStringLiteral("Property (Let) OverwriteMode"),
                                [newValue] { return errortrap::TraceArgs().Value("newValue", newValue).Text(); });
    frame.Do(10, [&] {
        // The value is meant for the control active now: notice a change of control first,
        // or the caret update would notice it and throw the value away.
        if (HookedForm)
            CheckActiveControl();
        mOverwriteMode = newValue;
        UpdateCaret();
    });
}

bool ZRVOverWriteHandler::BlockCaret()
{
    errortrap::TraceFrame frame(kSource, QStringLiteral("Property (Get) BlockCaret"));
    return mBlockCaret;
}

void ZRVOverWriteHandler::SetBlockCaret(bool newValue)
{
    errortrap::TraceFrame frame(kSource, QStringLiteral("Property (Let) BlockCaret"),
                                [newValue] { return errortrap::TraceArgs().Value("newValue", newValue).Text(); });
    frame.Do(10, [&] {
        mBlockCaret = newValue;
        UpdateCaret();
    });
}

void ZRVOverWriteHandler::UpdateCaret()
{
    errortrap::TraceFrame frame(kSource, QStringLiteral("Sub UpdateCaret"));
    // Failing steps are skipped: without a window there is simply no caret to make.
    try {
        if (!CheckActiveControl())
            return;
    } catch (const rt::RuntimeError&) {
        return;
    }
    SetCaretWidth(mActiveControl, mOverwriteMode && mBlockCaret ? kBlockCaretWidth : kThinCaretWidth);
}

bool ZRVOverWriteHandler::CheckActiveControl()
{
    errortrap::TraceFrame frame(kSource, QStringLiteral("Function CheckActiveControl"));
    const bool read = frame.Do(10, [&] {
        if (!HookedForm)
            rt::Raise(91, kSource);
        QWidget* active = HookedForm->focusWidget();
        if (active != mActiveControl.data()) {
            // The caret belongs to one control at a time: the one left behind gets its
            // ordinary caret back.
            if (mActiveControl)
                SetCaretWidth(mActiveControl, kThinCaretWidth);
            mActiveControl = active;
            SetOverwriteMode(false);
        }
    });
    return read && mActiveControl && IsTextBox(mActiveControl);
}

void ZRVOverWriteHandler::HookedForm_KeyPress(int KeyAscii)
{
    errortrap::TraceFrame frame(kSource, QStringLiteral("Sub HookedForm_KeyPress"),
                                [KeyAscii] { return errortrap::TraceArgs().Value("KeyAscii", KeyAscii).Text(); });
    if (!CheckActiveControl())
        return;
    // Backspace, Enter, Tab and Delete are control keys: they keep their usual effect.
    if (KeyAscii < 32 || KeyAscii == 127 || !mOverwriteMode)
        return;
    QWidget* control = mActiveControl;
    if (QLineEdit* edit = LineEditOf(control))
        SelectOneAfterCaret(edit);
    else if (auto* text = qobject_cast<QTextEdit*>(control))
        SelectOneAfterCaret(text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(control))
        SelectOneAfterCaret(plain);
}

void ZRVOverWriteHandler::HookedForm_KeyDown(int KeyCode, int Shift)
{
    errortrap::TraceFrame frame(kSource, QStringLiteral("Sub HookedForm_KeyDown"), [KeyCode, Shift] {
        return errortrap::TraceArgs().Value("KeyCode", KeyCode).Value("Shift", Shift).Text();
    });
    const bool textBox = CheckActiveControl();
    if (textBox && KeyCode == controls::kVbKeyInsert && Shift == 0)
        SetOverwriteMode(!mOverwriteMode);
}

void ZRVOverWriteHandler::HookedForm_Activate()
{
    errortrap::TraceFrame frame(kSource, QStringLiteral("Sub HookedForm_Activate"));
    if (CheckActiveControl())
        UpdateCaret();
}

bool ZRVOverWriteHandler::eventFilter(QObject* watched, QEvent* event)
{
    try {
        switch (event->type()) {
        case QEvent::ChildAdded: {
            QObject* child = static_cast<QChildEvent*>(event)->child();
            if (HookedForm && child->isWidgetType())
                Hook(static_cast<QWidget*>(child));
            break;
        }
        case QEvent::KeyPress: {
            if (!HookedForm)
                break;
            // A key goes to the focused control first; when that control passes it on,
            // its parents see the same key again, which must not count twice.
            QWidget* target = HookedForm->focusWidget() ? HookedForm->focusWidget() : HookedForm.data();
            if (watched != target)
                break;
            const auto* key = static_cast<QKeyEvent*>(event);
            HookedForm_KeyDown(controls::VbKeyCode(key->key()), controls::VbShift(key->modifiers()));
            // Ctrl with a letter is an editing command, never typed text.
            const bool command = (key->modifiers() & Qt::ControlModifier) && !(key->modifiers() & Qt::AltModifier);
            if (!key->text().isEmpty() && !command)
                HookedForm_KeyPress(key->text().at(0).unicode());
            break;
        }
        case QEvent::WindowActivate:
            if (watched == HookedForm.data())
                HookedForm_Activate();
            break;
        default: break;
        }
    } catch (const rt::RuntimeError&) {
        // With error trapping off an error reaches this point; it must not unwind
        // through the event loop.
    }
    return QObject::eventFilter(watched, event);
}

void ZRVOverWriteHandler::Hook(QWidget* widget)
{
    widget->installEventFilter(this);
    for (QWidget* child : widget->findChildren<QWidget*>())
        child->installEventFilter(this);
}

void ZRVOverWriteHandler::Unhook(QWidget* widget)
{
    widget->removeEventFilter(this);
    for (QWidget* child : widget->findChildren<QWidget*>())
        child->removeEventFilter(this);
}

void ZRVOverWriteHandler::SetCaretWidth(QWidget* control, int width)
{
    if (QLineEdit* edit = LineEditOf(control)) {
        if (width == kThinCaretWidth) {
            if (mStyledEdit == edit)
                RestoreLineEditStyle();
        } else if (mStyledEdit != edit) {
            RestoreLineEditStyle();
            mStyledEditOwnStyle = edit->testAttribute(Qt::WA_SetStyle) ? edit->style() : nullptr;
            mStyledEdit = edit;
            edit->setStyle(SharedBlockCaretStyle());
        }
    } else if (auto* text = qobject_cast<QTextEdit*>(control)) {
        text->setCursorWidth(width);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
        plain->setCursorWidth(width);
    }
}

void ZRVOverWriteHandler::RestoreLineEditStyle()
{
    // No own style: back to following the application's style.
    if (mStyledEdit)
        mStyledEdit->setStyle(mStyledEditOwnStyle.data());
    mStyledEdit = nullptr;
    mStyledEditOwnStyle = nullptr;
}

}  // namespace util
