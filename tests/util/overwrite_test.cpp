/*
 * Drives ZRVOverWriteHandler with real Qt widgets and synthetic key events to check its insert and
 * overwrite modes. The fixture puts line edits, text edits, an editable combo box and a button
 * into a window and attaches a handler with the block caret on. Tests set text and caret, send
 * keys to the focused control and then compare the text, the mode and the caret width. Because the
 * mode belongs to the active control, focus has to be set before the mode is switched on.
 */
#include "TestSupport.h"

#include "errortrap/DavuZedi.h"
#include "util/ZRVOverWriteHandler.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleFactory>
#include <QTextEdit>
#include <QVBoxLayout>
#include <memory>

using util::ZRVOverWriteHandler;

namespace {

constexpr int kBlock = ZRVOverWriteHandler::kBlockCaretWidth;
constexpr int kThin = ZRVOverWriteHandler::kThinCaretWidth;

// sendEvent delivers at once, so the effect of the key can be checked as soon as this returns; it
// takes no ownership, so the events may live on the stack. The text is what an edit control
// inserts: a key such as Insert is sent with none.
void Press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &release);
}

// Gives null for the multi-line controls, and the helpers below use that to pick their branch.
QLineEdit* LineEditOf(QWidget* control)
{
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return combo->lineEdit();
    return qobject_cast<QLineEdit*>(control);
}

// The last cast is used unchecked, so the control must be a line edit, an editable combo box, a
// QTextEdit or a QPlainTextEdit.
QString TextOf(QWidget* control)
{
    if (QLineEdit* edit = LineEditOf(control))
        return edit->text();
    if (auto* text = qobject_cast<QTextEdit*>(control))
        return text->toPlainText();
    return qobject_cast<QPlainTextEdit*>(control)->toPlainText();
}

// A template because the two multi-line classes have the same cursor calls but no common base that
// declares them. textCursor returns a copy, so nothing moves until setTextCursor hands it back;
// the anchor stays at pos and the caret ends behind the selection.
template <class Edit>
void PlaceTextCursor(Edit* edit, const QString& text, int pos, int selectionLength)
{
    edit->setPlainText(text);
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(pos);
    cursor.setPosition(pos + selectionLength, QTextCursor::KeepAnchor);
    edit->setTextCursor(cursor);
}

void SetText(QWidget* control, const QString& text, int pos, int selectionLength = 0)
{
    if (QLineEdit* edit = LineEditOf(control)) {
        edit->setText(text);
        // One or the other: setting the cursor position after the selection would clear it.
        if (selectionLength > 0)
            edit->setSelection(pos, selectionLength);
        else
            edit->setCursorPosition(pos);
    } else if (auto* rich = qobject_cast<QTextEdit*>(control)) {
        PlaceTextCursor(rich, text, pos, selectionLength);
    } else {
        PlaceTextCursor(qobject_cast<QPlainTextEdit*>(control), text, pos, selectionLength);
    }
}

// The caret width the control draws with.
int CaretWidth(QWidget* control)
{
    // A line edit has no caret width of its own and asks its style for it, so a wide caret there
    // shows up as a changed style. The multi-line controls carry the width as a property.
    if (QLineEdit* edit = LineEditOf(control))
        return edit->style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, edit);
    if (auto* rich = qobject_cast<QTextEdit*>(control))
        return rich->cursorWidth();
    return qobject_cast<QPlainTextEdit*>(control)->cursorWidth();
}

class Overwrite : public ::testing::Test {
protected:
    void SetUp() override
    {
        errortrap::ResetForTesting();
        errortrap::SetErrorDialogHandler([this] {
            ++dialogs;
            return int16_t(0);
        });
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        line = Add<QLineEdit>("txtLine");
        other = Add<QLineEdit>("txtOther");
        rich = Add<QTextEdit>("rtfNotes");
        plain = Add<QPlainTextEdit>("txtMulti");
        combo = Add<QComboBox>("cboName");
        combo->setEditable(true);
        button = Add<QPushButton>("cmdOK");
        for (QWidget* w : window->findChildren<QWidget*>())
            layout->addWidget(w);
        window->show();
        window->activateWindow();
        QApplication::processEvents();
        // Created without a parent, so the unique_ptr alone owns it, and on a window that already
        // holds its controls.
        handler = std::make_unique<ZRVOverWriteHandler>();
        handler->SetForm(window.get());
        handler->SetBlockCaret(true);
    }
    void TearDown() override
    {
        // The handler goes first, while the controls it may have to restore still exist. A test
        // that has already reset it does no harm here.
        handler.reset();
        window.reset();
        errortrap::SetErrorDialogHandler({});
        errortrap::ResetForTesting();
    }

    // The window owns the new widget, so the fixture's plain pointers are valid only until the
    // window is reset. The object name labels failures in the traces.
    template <class T>
    T* Add(const char* name)
    {
        auto* w = new T(window.get());
        w->setObjectName(QLatin1String(name));
        return w;
    }

    // Keys go where the window sends them: to its focused control.
    QWidget* Focused() const { return window->focusWidget(); }
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
    {
        Press(Focused(), key, modifiers, text);
    }
    // Qt's key codes for letters are those of the capitals, while the text keeps its case: "a" is
    // sent as key 0x41 with the text "a". The focused control is looked up anew for each
    // character.
    void Type(const QString& text)
    {
        for (QChar c : text)
            Press(Focused(), c.isLetter() ? c.toUpper().unicode() : c.unicode(), Qt::NoModifier, QString(c));
    }

    int dialogs = 0;
    std::unique_ptr<QWidget> window;
    QLineEdit* line = nullptr;
    QLineEdit* other = nullptr;
    QTextEdit* rich = nullptr;
    QPlainTextEdit* plain = nullptr;
    QComboBox* combo = nullptr;
    QPushButton* button = nullptr;
    std::unique_ptr<ZRVOverWriteHandler> handler;
};

// One run per control: X goes in at 1 and the caret moves to 2; after Insert, Y and Z replace b
// and c. The second Insert returns to insert mode, so the next control starts without overwriting.
TEST_F(Overwrite, InsertThenOverwriteInEveryKindOfTextBox)
{
    for (QWidget* control : std::initializer_list<QWidget*>{line, rich, plain, combo}) {
        SCOPED_TRACE(control->objectName().toStdString());
        control->setFocus();
        SetText(control, QStringLiteral("abcd"), 1);

        Type(QStringLiteral("X"));
        EXPECT_EQ(TextOf(control), QStringLiteral("aXbcd"));
        EXPECT_FALSE(handler->OverwriteMode());
        EXPECT_EQ(CaretWidth(control), kThin);

        Key(Qt::Key_Insert);
        EXPECT_TRUE(handler->OverwriteMode());
        EXPECT_EQ(CaretWidth(control), kBlock);
        Type(QStringLiteral("YZ"));
        EXPECT_EQ(TextOf(control), QStringLiteral("aXYZd")) << "the text keeps its length";

        // Sets the same text again only to move the caret to the end; the mode survives this, as
        // the next character is appended and the later Insert switches it off.
        SetText(control, TextOf(control), 5);
        Type(QStringLiteral("!"));
        EXPECT_EQ(TextOf(control), QStringLiteral("aXYZd!")) << "at the end the character is appended";

        Key(Qt::Key_Insert);
        EXPECT_FALSE(handler->OverwriteMode());
        EXPECT_EQ(CaretWidth(control), kThin);
        SetText(control, TextOf(control), 0);
        Type(QStringLiteral("Q"));
        EXPECT_EQ(TextOf(control), QStringLiteral("QaXYZd!"));
    }
}

// With the caret at 1, X replaces b, and Y and Z are inserted because the line ends there. In the
// line edit the stop comes before the carriage return, so the pair stays whole.
TEST_F(Overwrite, NeverOverALineEnd)
{
    struct Case {
        QWidget* control;
        QString text;
        QString expected;
    };
    // toPlainText returns this separator as a newline, which is why the text set and the text
    // expected differ in that case.
    const QString lineSeparator(QChar::LineSeparator);
    const std::vector<Case> cases = {
        {rich, QStringLiteral("ab\ncd"), QStringLiteral("aXYZ\ncd")},
        {plain, QStringLiteral("ab\ncd"), QStringLiteral("aXYZ\ncd")},
        {rich, "ab" + lineSeparator + "cd", QStringLiteral("aXYZ\ncd")},  // a line break within one paragraph
        {line, QStringLiteral("ab\r\ncd"), QStringLiteral("aXYZ\r\ncd")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control->objectName().toStdString() + " " + c.text.toStdString());
        c.control->setFocus();
        SetText(c.control, c.text, 1);
        handler->SetOverwriteMode(true);
        Type(QStringLiteral("XYZ"));  // X replaces b; then the caret stands before the line end
        EXPECT_EQ(TextOf(c.control), c.expected);
    }
}

TEST_F(Overwrite, ReplacesOneWholeCharacter)
{
    // One visible character made of two code units, as is the emoji with its surrogate pair.
    // Removing a single unit would leave the accent to settle on the new "a", or half of a pair.
    const QString accented = QStringLiteral("e") + QChar(0x0301) + QStringLiteral("x");
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80x");
    for (QWidget* control : std::initializer_list<QWidget*>{line, rich}) {
        for (const QString& text : {accented, emoji}) {
            SCOPED_TRACE(control->objectName().toStdString() + " " + text.toStdString());
            control->setFocus();
            SetText(control, text, 0);
            handler->SetOverwriteMode(true);
            Type(QStringLiteral("a"));
            EXPECT_EQ(TextOf(control), QStringLiteral("ax")) << "no half character is left behind";
        }
    }
}

TEST_F(Overwrite, SelectionsAndControlKeysBehaveAsInInsertMode)
{
    line->setFocus();
    // Selects "bc". X takes its place and d stays; replacing a further character would give "aX".
    SetText(line, QStringLiteral("abcd"), 1, 2);
    handler->SetOverwriteMode(true);
    Type(QStringLiteral("X"));
    EXPECT_EQ(line->text(), QStringLiteral("aXd")) << "a selection is replaced, nothing more";

    plain->setFocus();
    SetText(plain, QStringLiteral("abcd"), 2);
    // Needed again because focus moved to another control, which ends the mode set for the line
    // edit.
    handler->SetOverwriteMode(true);
    // Backspace, Return and Delete arrive with a control character as text, so text alone does not
    // make a key count as typing. Backspace removes b, Return splits the line before c without
    // replacing it, and Delete removes c. The final Z then replaces d, which shows the mode
    // outlived all three.
    Key(Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
    EXPECT_EQ(plain->toPlainText(), QStringLiteral("acd"));
    Key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_EQ(plain->toPlainText(), QStringLiteral("a\ncd"));
    Key(Qt::Key_Delete, Qt::NoModifier, QString(QChar(127)));
    EXPECT_EQ(plain->toPlainText(), QStringLiteral("a\nd"));
    EXPECT_FALSE(plain->textCursor().hasSelection());
    EXPECT_TRUE(handler->OverwriteMode());
    Type(QStringLiteral("Z"));
    EXPECT_EQ(plain->toPlainText(), QStringLiteral("a\nZ"));
}

TEST_F(Overwrite, OnlyAPlainInsertSwitchesTheMode)
{
    // Shift+Insert is a paste shortcut on several platforms; with an empty clipboard it has
    // nothing to put into the box.
    QApplication::clipboard()->clear();
    struct Case {
        Qt::KeyboardModifiers modifiers;
        bool switches;
    };
    // The plain Insert stands last because the Ctrl+Q step after the loop needs overwrite mode to
    // be on.
    const std::vector<Case> cases = {
        {Qt::ShiftModifier, false},
        {Qt::ControlModifier, false},
        {Qt::AltModifier, false},
        {Qt::ControlModifier | Qt::ShiftModifier, false},
        {Qt::KeypadModifier, true},  // the Insert key of the number pad
        {Qt::NoModifier, true},
    };
    line->setFocus();
    SetText(line, QStringLiteral("abcd"), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.modifiers));
        // Starts each case in insert mode, so that a reading of true can only come from the key.
        handler->SetOverwriteMode(false);
        Key(Qt::Key_Insert, c.modifiers);
        EXPECT_EQ(handler->OverwriteMode(), c.switches);
    }
    // Ctrl with a letter is a command, not typing: nothing may be left selected by it.
    ASSERT_TRUE(handler->OverwriteMode());
    SetText(line, QStringLiteral("abcd"), 1);
    // The event carries the text "q". Taken for typing, it would have the b at position 1 selected
    // or replaced.
    Key(Qt::Key_Q, Qt::ControlModifier, QStringLiteral("q"));
    EXPECT_FALSE(line->hasSelectedText());
    EXPECT_EQ(line->text(), QStringLiteral("abcd"));

    // Moving to the button ends the mode and Insert does not start it there. Back in the line edit
    // X is inserted, so the earlier overwrite mode is not restored.
    button->setFocus();
    Key(Qt::Key_Insert);
    EXPECT_FALSE(handler->OverwriteMode()) << "a button has no overwrite mode";
    line->setFocus();
    SetText(line, QStringLiteral("abcd"), 1);
    Type(QStringLiteral("X"));
    EXPECT_EQ(line->text(), QStringLiteral("aXbcd"));
}

// The handler is not told about a change of focus here; it finds out at the next key or when the
// mode is read. It then returns to insert mode and gives the previous control its thin caret.
TEST_F(Overwrite, TheModeBelongsToTheActiveControl)
{
    line->setFocus();
    SetText(line, QStringLiteral("abcd"), 1);
    Key(Qt::Key_Insert);
    ASSERT_EQ(CaretWidth(line), kBlock);

    other->setFocus();
    SetText(other, QStringLiteral("abcd"), 1);
    Type(QStringLiteral("X"));
    EXPECT_EQ(other->text(), QStringLiteral("aXbcd")) << "the next key in the second box finds insert mode";
    EXPECT_FALSE(handler->OverwriteMode());
    EXPECT_EQ(CaretWidth(other), kThin);
    EXPECT_EQ(CaretWidth(line), kThin) << "the box left behind gets its ordinary caret back";
    EXPECT_EQ(line->style(), QApplication::style());

    // Reading the mode notices a change of control as well.
    rich->setFocus();
    Key(Qt::Key_Insert);
    ASSERT_EQ(CaretWidth(rich), kBlock);
    plain->setFocus();
    // This read must come before the width check below, as it is what makes the handler notice the
    // change and restore the caret.
    EXPECT_FALSE(handler->OverwriteMode());
    EXPECT_EQ(CaretWidth(rich), kThin);
}

TEST_F(Overwrite, ActivationRemakesTheCaret)
{
    rich->setFocus();
    handler->SetOverwriteMode(true);
    // Takes the wide caret away behind the handler's back while overwrite mode stays on; the
    // activation event has to bring it back.
    rich->setCursorWidth(kThin);
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(window.get(), &activate);
    EXPECT_EQ(CaretWidth(rich), kBlock);

    line->setFocus();
    handler->SetOverwriteMode(true);
    other->setFocus();
    // No key is sent and the mode is not read after the focus change, so the restored caret can
    // only be due to the activation.
    QApplication::sendEvent(window.get(), &activate);
    EXPECT_EQ(CaretWidth(line), kThin) << "activation noticed the new control";
}

// The block caret is a matter of looks: with it off, X still replaces b and gives "aXcd". Ending
// each round with it off lets the next control start with the thin caret.
TEST_F(Overwrite, BlockCaretOffKeepsTheThinCaret)
{
    handler->SetBlockCaret(false);
    for (QWidget* control : std::initializer_list<QWidget*>{line, rich}) {
        SCOPED_TRACE(control->objectName().toStdString());
        control->setFocus();
        SetText(control, QStringLiteral("abcd"), 1);
        Key(Qt::Key_Insert);
        EXPECT_EQ(CaretWidth(control), kThin);
        Type(QStringLiteral("X"));
        EXPECT_EQ(TextOf(control), QStringLiteral("aXcd"));
        handler->SetBlockCaret(true);
        EXPECT_EQ(CaretWidth(control), kBlock) << "switching the block caret on shows at once";
        handler->SetBlockCaret(false);
        EXPECT_EQ(CaretWidth(control), kThin);
    }
}

TEST_F(Overwrite, LineEditDrawsTheWideCaret)
{
    line->setFocus();
    SetText(line, QStringLiteral("abcd"), 1);
    auto drawnCaretRect = [&] {
        line->grab();  // the caret width is taken when the box paints
        return line->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    };
    const QRect thin = drawnCaretRect();
    handler->SetOverwriteMode(true);
    const QRect block = drawnCaretRect();
    // Compares the difference, not the widths themselves, as the reported rectangle may include
    // room around the caret. The equal left edges show that the caret grows to the right.
    EXPECT_EQ(block.width() - thin.width(), kBlock - kThin);
    EXPECT_EQ(block.left(), thin.left());
}

// SetForm ran in SetUp, before these widgets existed, and the line edit is a grandchild of the
// window. The handler must therefore pick up later additions and deeper levels.
TEST_F(Overwrite, WidgetsAddedLaterAreWatched)
{
    auto* frame = new QWidget(window.get());
    auto* nested = new QLineEdit(frame);
    frame->show();
    nested->setFocus();
    SetText(nested, QStringLiteral("abcd"), 1);
    Key(Qt::Key_Insert);
    Type(QStringLiteral("X"));
    EXPECT_EQ(nested->text(), QStringLiteral("aXcd"));
}

// Changing the form must end the watch on the first window: Insert does nothing there and X is
// inserted.
TEST_F(Overwrite, ASecondWindowTakesOverAndTheFirstIsLeftAlone)
{
    QWidget second;
    auto* edit = new QLineEdit(&second);
    handler->SetForm(&second);
    EXPECT_EQ(handler->Form(), &second);

    line->setFocus();
    SetText(line, QStringLiteral("abcd"), 1);
    Key(Qt::Key_Insert);
    Type(QStringLiteral("X"));
    EXPECT_EQ(line->text(), QStringLiteral("aXbcd"));

    edit->setFocus();
    SetText(edit, QStringLiteral("abcd"), 1);
    // Sent straight to the edit, because Key would look up the focus in the fixture's window.
    Press(edit, Qt::Key_Insert);
    Press(edit, Qt::Key_X, Qt::NoModifier, QStringLiteral("X"));
    EXPECT_EQ(edit->text(), QStringLiteral("aXcd"));

    // Overwrite mode was on in this edit until now, so the inserted X shows that the mode ends
    // together with the watch.
    handler->SetForm(nullptr);
    SetText(edit, QStringLiteral("abcd"), 1);
    Press(edit, Qt::Key_X, Qt::NoModifier, QStringLiteral("X"));
    EXPECT_EQ(edit->text(), QStringLiteral("aXbcd")) << "no window, no overwrite";
}

// Without a form, reading the mode fails with error 91. The central handler shows one dialog and
// the caller gets false.
TEST_F(Overwrite, NoWindowIsAnErrorForTheCentralHandler)
{
    ZRVOverWriteHandler lonely;
    EXPECT_FALSE(lonely.OverwriteMode());
    EXPECT_EQ(dialogs, 1);
    const errortrap::State& s = errortrap::DavuZedi();
    EXPECT_EQ(s.fsErrorInfo[0].Number, 91);
    // Two trace entries are joined so that the checks do not depend on which of them holds which
    // method.
    const QString calls = s.fsCallTrace[1] + s.fsCallTrace[2];
    EXPECT_TRUE(calls.contains(QStringLiteral("ZRVOverWriteHandler : Property (Get) OverwriteMode : ()"))) << calls.toStdString();
    EXPECT_TRUE(calls.contains(QStringLiteral("ZRVOverWriteHandler : Function CheckActiveControl : ()"))) << calls.toStdString();

    // With fsDisabled at -1 the error reaches the caller instead of the dialog. SetBlockCaret
    // raises nothing even so, and the new setting is kept.
    errortrap::DavuZedi().fsDisabled = -1;
    EXPECT_EQ(testsupport::ErrorOf([&] { lonely.OverwriteMode(); }), 91);
    EXPECT_EQ(testsupport::ErrorOf([&] { lonely.SetBlockCaret(true); }), 0) << "the caret update skips the failure";
    EXPECT_TRUE(lonely.BlockCaret());
}

TEST_F(Overwrite, HandlerAndWindowMayGoInEitherOrder)
{
    line->setFocus();
    handler->SetOverwriteMode(true);
    ASSERT_EQ(CaretWidth(line), kBlock);
    // Destroys the handler while the line edit still shows the block caret, so its destructor has
    // to undo the style. With WA_SetStyle cleared the widget has no style of its own left.
    handler.reset();
    EXPECT_EQ(line->style(), QApplication::style()) << "the line edit follows the application's style again";
    EXPECT_FALSE(line->testAttribute(Qt::WA_SetStyle));

    // A line edit with a style of its own gets that style back.
    std::unique_ptr<QStyle> own(QStyleFactory::create(QStringLiteral("Fusion")));
    ASSERT_NE(own, nullptr);
    other->setStyle(own.get());
    // Its parent is the window, which deletes it in TearDown.
    auto* owned = new ZRVOverWriteHandler(window.get());
    owned->SetForm(window.get());
    owned->SetBlockCaret(true);
    other->setFocus();
    owned->SetOverwriteMode(true);
    EXPECT_EQ(CaretWidth(other), kBlock);
    owned->SetOverwriteMode(false);
    EXPECT_EQ(other->style(), own.get());

    // The window takes its handler along while a line edit still shows the block caret,
    // whichever of the two it destroys first.
    for (bool handlerFirst : {true, false}) {
        // A QObject deletes its children in the order they were added, so creating the handler
        // before or after the line edit decides which goes first.
        auto* form = new QWidget;
        auto* early = handlerFirst ? new ZRVOverWriteHandler(form) : nullptr;
        auto* edit = new QLineEdit(form);
        auto* late = handlerFirst ? nullptr : new ZRVOverWriteHandler(form);
        ZRVOverWriteHandler* h = handlerFirst ? early : late;
        h->SetForm(form);
        h->SetBlockCaret(true);
        edit->setFocus();
        h->SetOverwriteMode(true);
        EXPECT_EQ(CaretWidth(edit), kBlock);
        // Nothing is checked afterwards: the point is that the delete runs through in either
        // order, with the block caret confirmed just before.
        delete form;
    }
}

}  // namespace
