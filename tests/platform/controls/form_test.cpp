/*
 * Drives a Form through its whole life: loading, showing, refused and accepted unloads, its
 * caption, the pointer, the close of the program, and the keys that press its buttons or run its
 * menu commands. Probe windows record or raise from their event handlers, so a test compares the
 * sequence of events instead of looking inside the form. The loaded forms, the screen pointer, the
 * closing query and the message box handler are shared by the whole process, so tests unload what
 * they opened and put the shared settings back. An unloaded form is destroyed later, so tests let
 * the deferred deletes run before they end.
 */
#include "TestSupport.h"

#include "FakeHost.h"

#include "platform/controls/Form.h"
#include "platform/controls/ZRVButtons.h"
#include "platform/controls/ZRVListControls.h"
#include "platform/controls/ZRVTextBox.h"
#include "platform/runtime/Events.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/shell/MsgBox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <map>
#include <climits>
#include <cstdlib>
#include <functional>

namespace {

// Writes down each lifecycle event in the order it arrives and answers the two unload events from
// its fields. A nonzero cancelQuery or cancelUnload goes out through Cancel and refuses the unload
// at that stage; zero lets it go on.
class frmProbe : public controls::Form {
public:
    frmProbe() : Form(QStringLiteral("frmProbe")) {}
    std::vector<QString> calls;
    int cancelQuery = 0;
    int cancelUnload = 0;

protected:
    void Form_Load() override { calls.push_back(QStringLiteral("Load")); }
    void Form_QueryUnload(int& Cancel, int UnloadMode) override
    {
        // The mode is kept in the text, so a test can tell an unload asked for by code
        // ("QueryUnload 1") from the user's close box ("QueryUnload 0").
        calls.push_back(QStringLiteral("QueryUnload %1").arg(UnloadMode));
        Cancel = cancelQuery;
    }
    void Form_Unload(int& Cancel) override
    {
        calls.push_back(QStringLiteral("Unload"));
        Cancel = cancelUnload;
    }
};

TEST(Form, LoadOnceHiddenThenShowHideAndUnload)
{
    auto* f = new frmProbe;
    EXPECT_FALSE(controls::IsFormLoaded(QStringLiteral("frmprobe")));
    f->Load();
    // The second Load must find the form loaded already: the recorded calls at the end hold a
    // single "Load".
    f->Load();
    EXPECT_FALSE(f->isVisible());
    // The name is looked up without regard to case, so "FRMPROBE" finds the form built as
    // "frmProbe".
    EXPECT_TRUE(controls::IsFormLoaded(QStringLiteral("FRMPROBE")));
    f->Show();
    EXPECT_TRUE(f->isVisible());
    f->Hide();
    // Hiding only takes the window off the screen; the form stays loaded until Unload succeeds.
    EXPECT_TRUE(f->IsLoaded());
    EXPECT_TRUE(f->Unload());
    EXPECT_FALSE(controls::IsFormLoaded(QStringLiteral("frmProbe")));
    EXPECT_EQ(f->calls, (std::vector<QString>{"Load", "QueryUnload 1", "Unload"}));
    testsupport::SettleDeferredDeletes();
}

TEST(Form, CancelledUnloadsAndTheCloseBox)
{
    auto* f = new frmProbe;
    f->Show();
    // Each stage refuses on its own: first the query, then, with the query allowing it, the unload
    // event. After either refusal the form must still be loaded and able to unload later.
    f->cancelQuery = 1;
    EXPECT_FALSE(f->Unload());
    f->cancelQuery = 0;
    f->cancelUnload = 1;
    EXPECT_FALSE(f->Unload());
    EXPECT_TRUE(f->IsLoaded());
    f->cancelUnload = 0;
    f->close();  // the user's close box
    EXPECT_FALSE(f->IsLoaded());
    EXPECT_EQ(f->calls.back(), QStringLiteral("Unload"));
    // Only the last two entries are compared, because the refused attempts before them left
    // entries of their own in the list.
    EXPECT_EQ(f->calls[f->calls.size() - 2], QStringLiteral("QueryUnload 0"));
    testsupport::SettleDeferredDeletes();
}

TEST(Form, LoadedInLoadOrderHandlesUniqueTwips)
{
    auto* a = new frmProbe;
    auto* b = new frmProbe;
    // Loaded in the reverse of the order of construction, so the list can only match if it follows
    // loading.
    b->Load();
    a->Load();
    auto loaded = controls::LoadedForms();
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0], b);
    EXPECT_EQ(loaded[1], a);
    EXPECT_NE(a->hWnd(), b->hWnd());
    a->MoveTwips(1500, 3000, 7395, 4200);
    EXPECT_EQ(a->TwipsLeft(), 1500);
    // Sizes are held in whole pixels of 15 twips, hence the division and multiplication. 7395 / 15
    // is 493 pixels exactly, and 493 * 15 gives 7395 back; a width of 7400 would also come back as
    // 7395.
    EXPECT_EQ(a->TwipsWidth(), 7395 / 15 * 15);
    a->Unload();
    b->Unload();
    testsupport::SettleDeferredDeletes();
    EXPECT_TRUE(controls::LoadedForms().empty());
}

// The desktop writes the program's name into a title left empty: a window without a caption
// gives it a blank one, and reads its own caption back empty.
TEST(Form, AnEmptyCaptionLeavesTheTitleBarBlank)
{
    const QString blank = QStringLiteral(" ");
    struct Case {
        const char* what;
        std::function<void(controls::Form&)> before;  // before the window shows
        std::function<void(controls::Form&)> after;   // while it shows
        QString caption;
        QString title;
    };
    // Each row gives the steps before and during showing, then the caption the form reports and
    // the title the desktop receives. The two differ exactly where the caption is empty: the form
    // says empty, the title is one space.
    const Case cases[] = {
        {"never captioned", {}, {}, QString(), blank},
        {"captioned empty", [](controls::Form& f) { f.SetCaption(QString()); }, {}, QString(), blank},
        {"captioned", [](controls::Form& f) { f.SetCaption(QStringLiteral("Route to Printer")); }, {},
         QStringLiteral("Route to Printer"), QStringLiteral("Route to Printer")},
        {"caption cleared while shown", [](controls::Form& f) { f.SetCaption(QStringLiteral("Print Report")); },
         [](controls::Form& f) { f.SetCaption(QString()); }, QString(), blank},
        {"titled empty by the toolkit's own call", {}, [](controls::Form& f) { f.setWindowTitle(QString()); },
         QString(), blank},
        {"captioned while shown", {}, [](controls::Form& f) { f.SetCaption(QStringLiteral("About")); },
         QStringLiteral("About"), QStringLiteral("About")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* f = new frmProbe;
        // A row without a step holds an empty std::function, and calling one throws, so it is
        // tested first.
        if (c.before)
            c.before(*f);
        f->Show();
        if (c.after)
            c.after(*f);
        // The native window exists only once the form has been shown. Its title is what the
        // desktop gets, so it is read here and not from the widget.
        ASSERT_NE(f->windowHandle(), nullptr);
        EXPECT_EQ(f->windowHandle()->title(), c.title);
        EXPECT_EQ(f->Caption(), c.caption);
        f->Unload();
        testsupport::SettleDeferredDeletes();
    }
}

TEST(Form, MousePointerIsOneSettingNotAStack)
{
    // Qt keeps override cursors on a stack, where two pushes need two restores. Setting the
    // hourglass twice and the default once must still leave that stack empty, or the pointer would
    // stay an hourglass.
    controls::SetScreenMousePointer(controls::MousePointer::Hourglass);
    controls::SetScreenMousePointer(controls::MousePointer::Hourglass);
    controls::SetScreenMousePointer(controls::MousePointer::Default);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(controls::ScreenMousePointer(), controls::MousePointer::Default);
}

}  // namespace

namespace {

// Raises run-time error 5 from its query event for as long as fail is set, so the same form can
// fail once and then unload normally.
class frmThrows : public controls::Form {
public:
    frmThrows() : Form(QStringLiteral("frmThrows")) {}
    bool fail = true;

protected:
    void Form_QueryUnload(int&, int) override
    {
        if (fail)
            rt::Raise(5);
    }
};

TEST(Form, AnErrorInQueryUnloadLeavesTheWindowUnloadable)
{
    auto* f = new frmThrows;
    f->Load();
    // The error must come out of Unload to the caller, with the form still loaded. The second
    // Unload then shows that the interrupted one left nothing behind that blocks another try.
    EXPECT_EQ(testsupport::ErrorOf([&] { f->Unload(); }), 5);
    EXPECT_TRUE(f->IsLoaded());
    f->fail = false;
    EXPECT_TRUE(f->Unload());
    testsupport::SettleDeferredDeletes();
}

}  // namespace

namespace {

// The answer to the runtime's closing query. It lives outside the fixture because Closing is a
// plain function with no object to read it from.
bool g_closing = false;
bool Closing() { return g_closing; }

// Lets a test begin the close of the program by setting g_closing, and undoes that afterwards so
// later tests can open windows again.
class ClosingForms : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_closing = false;
        rt::SetClosingQuery(&Closing);
    }
    void TearDown() override
    {
        g_closing = false;
        rt::SetClosingQuery(nullptr);
        // A test's own handler may capture its local variables by reference. It is replaced before
        // the forms unload, so a box shown by an unload cannot reach variables that are gone.
        testsupport::UseScriptedMsgBoxes();
        for (controls::Form* form : controls::LoadedForms())
            form->Unload();
        testsupport::SettleDeferredDeletes();
    }
};

// A window unloaded by a handler that let events run lives on, hidden and unloaded, until
// no procedure can be using it; then it goes.
TEST_F(ClosingForms, AWindowUnloadedInsideATurnGoesOnlyOnceTheTurnHasEnded)
{
    // The QPointer turns null when the form is destroyed, which is how the test tells a form that
    // is merely unloaded from one that is gone.
    QPointer<frmProbe> f = new frmProbe;
    f->Show();
    // A zero timer does not fire here but in the next event processing, so the unload happens
    // inside DoEvents, underneath the code that is still using the form.
    QTimer::singleShot(0, f, [f] { f->Unload(); });
    {
        // A procedure of the window that lets events run, then goes on with the window.
        rt::DoEvents();
        ASSERT_FALSE(f.isNull()) << "destroyed under the turn";
        EXPECT_FALSE(f->IsLoaded());
        EXPECT_FALSE(controls::IsLoaded(f));
        f->setWindowTitle(QStringLiteral("still usable"));
        // Letting events run a second time must not destroy the form either, since the procedure
        // that started the turn has not finished with it.
        rt::PumpBriefly(30);
        ASSERT_FALSE(f.isNull());
    }
    EXPECT_TRUE(sockettest::PumpUntil([&] { return f.isNull(); }, 2000)) << "never destroyed once idle";
}

// Once the close has begun nothing opens: a window shows not, one loaded now unloads again
// at once, a box asks nobody and answers as if escaped, a file dialog answers nothing. What
// stood open when it began (a dialog, a box in its own loop) closes.
TEST_F(ClosingForms, OnceTheCloseHasBegunNothingOpensAndWhatStoodOpenCloses)
{
    QPointer<frmProbe> shown = new frmProbe;
    shown->Show();
    bool asked = false;
    // Records whether anybody was asked. The flag must still be false after both message boxes
    // below.
    shell::SetMsgBoxHandler([&](const shell::MsgBoxCall& call) {
        asked = true;
        return shell::DefaultAnswer(call);
    });
    QPointer<QDialog> dialog = new QDialog;
    dialog->setModal(true);
    // Neither of the dialog's own results, so Rejected can only have come from exec.
    int answer = -1;
    // exec blocks until the dialog closes, so the close has to begin from a timer that fires in
    // the dialog's own loop. The flag is set before the announcement, so the closing query already
    // answers yes when that goes out.
    QTimer::singleShot(0, [&] {
        g_closing = true;
        rt::ClosingBegun();
    });
    answer = dialog->exec();
    EXPECT_EQ(answer, QDialog::Rejected) << "the dialog stood open";
    delete dialog.data();

    auto* late = new frmProbe;
    late->Show();
    EXPECT_FALSE(late->IsLoaded());
    EXPECT_FALSE(late->isVisible());
    QPointer<frmProbe> loaded = new frmProbe;
    loaded->Load();
    // The load event still runs, and the unload follows within the same Load call, with mode 1 as
    // for an unload by code.
    EXPECT_EQ(loaded->calls, (std::vector<QString>{"Load", "QueryUnload 1", "Unload"}));
    EXPECT_FALSE(loaded->IsLoaded());
    shown->Hide();
    shown->Show();
    EXPECT_FALSE(shown->isVisible()) << "a loaded window does not show again";
    // The answer given without asking depends on the buttons: No for a Yes/No box, which has no
    // Cancel, and Cancel where there is one.
    EXPECT_EQ(shell::MsgBox(QStringLiteral("Save?"), shell::YesNo), shell::ResultNo);
    EXPECT_EQ(shell::MsgBox(QStringLiteral("Go on?"), shell::OKCancel), shell::ResultCancel);
    EXPECT_FALSE(asked);
    EXPECT_EQ(shell::GetOpenFileName(QStringLiteral("Open"), QDir::tempPath(), {}), QString());
    delete late;
}

// Enter and Esc reach the window's buttons from whatever control has the focus, unless that
// control takes the key itself.
class FormKeys : public ::testing::Test {
protected:
    // Fills the form with one control of each kind that treats Enter differently and shows it. The
    // controls are children of the form and go with it in TearDown; the maps only point at them.
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(form_);
        auto* edit = new QLineEdit(form_);
        auto* box = new controls::ZRVTextBox(form_);
        box->setObjectName(QStringLiteral("txtBox"));
        auto* list = new controls::ZRVListBox(form_);
        list->setObjectName(QStringLiteral("lstItems"));
        list->AddItem(QStringLiteral("one"));
        list->AddItem(QStringLiteral("two"));
        auto* drop = new controls::ZRVDropList(form_);
        drop->setObjectName(QStringLiteral("qdlItems"));
        drop->AddItem(QStringLiteral("one"));
        auto* check = new QCheckBox(QStringLiteral("Check"), form_);
        auto* notes = new QPlainTextEdit(form_);
        auto* cool = new controls::ZRVCommandButton(form_);
        cool->setObjectName(QStringLiteral("cmdOther"));
        for (QWidget* w : {static_cast<QWidget*>(edit), static_cast<QWidget*>(box), static_cast<QWidget*>(list),
                           static_cast<QWidget*>(drop), static_cast<QWidget*>(check), static_cast<QWidget*>(notes),
                           static_cast<QWidget*>(cool)})
            layout->addWidget(w);
        // Maps a label to the widget that really receives the keys. The suite's controls are
        // wrappers, so for them it is the inner edit, view or combo box; sending keys to the
        // wrapper would skip the path a user's key takes.
        focus_ = {{"a line edit", edit},
                  {"the suite's text box", box->findChild<QLineEdit*>()},
                  {"a list", list->findChild<QAbstractItemView*>()},
                  {"a drop list", drop->findChild<QComboBox*>()},
                  {"a check box", check},
                  {"a multi-line box", notes},
                  {"another button", cool}};
        // findChild gives null when a wrapper holds no such widget, so a change in its make-up
        // stops the test here and not at a null pointer later.
        for (const auto& [what, w] : focus_)
            ASSERT_NE(w, nullptr) << what;
        buttons_["cmdOther"] = cool;
        for (const char* name : {"cmdOK", "cmdCancel"}) {
            auto* b = new QPushButton(QString::fromLatin1(name), form_);
            layout->addWidget(b);
            buttons_[name] = b;
        }
        // The name is copied into each lambda, since the loop variable is gone by the time a
        // button is clicked. Clicks are recorded in order, so a double press shows up as two
        // entries.
        for (auto& [name, button] : buttons_)
            QObject::connect(button, &QPushButton::clicked, [this, n = name] { clicks_.push_back(n); });
        form_->show();
        // Keyboard focus works only in the active window, so the tests wait for activation before
        // sending keys.
        QApplication::setActiveWindow(form_);
        ASSERT_TRUE(QTest::qWaitForWindowActive(form_));
    }
    void TearDown() override { delete form_; }

    // Presses the key where the focus is, as the keyboard would.
    std::vector<std::string> Press(const char* focus, Qt::Key key)
    {
        // at() throws on a label that is not in the map, where operator[] would add a null widget.
        QWidget* target = focus_.at(focus);
        target->setFocus();
        EXPECT_EQ(form_->focusWidget(), target) << focus;
        // Cleared after the focus has moved and just before the key, so the result holds only what
        // this key pressed.
        clicks_.clear();
        QTest::keyClick(target, key);
        return clicks_;
    }

    controls::Form* form_ = new controls::Form(QStringLiteral("frmKeys"));
    std::map<std::string, QWidget*> focus_;
    std::map<std::string, QPushButton*> buttons_;
    std::vector<std::string> clicks_;
};

TEST_F(FormKeys, EnterPressesTheDefaultButtonUnlessTheFocusedControlTakesIt)
{
    form_->SetDefaultButton(buttons_["cmdOK"]);
    form_->SetCancelButton(buttons_["cmdCancel"]);
    using Clicks = std::vector<std::string>;
    // Return is the main key and Enter the one on the keypad; both must work. The multi-line box
    // keeps Return for a new line and a focused button presses itself, so the default button stays
    // out of those rows, while Escape reaches the cancel button in each row that sends it.
    const struct {
        const char* focus;
        Qt::Key key;
        Clicks clicks;
    } rows[] = {
        {"a line edit", Qt::Key_Return, {"cmdOK"}},
        {"a line edit", Qt::Key_Enter, {"cmdOK"}},
        {"the suite's text box", Qt::Key_Return, {"cmdOK"}},
        {"a list", Qt::Key_Return, {"cmdOK"}},
        {"a drop list", Qt::Key_Return, {"cmdOK"}},
        {"a check box", Qt::Key_Return, {"cmdOK"}},
        {"a multi-line box", Qt::Key_Return, {}},
        {"another button", Qt::Key_Return, {"cmdOther"}},
        {"a line edit", Qt::Key_Escape, {"cmdCancel"}},
        {"a list", Qt::Key_Escape, {"cmdCancel"}},
        {"a multi-line box", Qt::Key_Escape, {"cmdCancel"}},
        {"another button", Qt::Key_Escape, {"cmdCancel"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.focus) + " " + QKeySequence(r.key).toString().toStdString());
        EXPECT_EQ(Press(r.focus, r.key), r.clicks);
    }
    // A focused default button is pressed once, not by itself and again by the window.
    buttons_["cmdOK"]->setFocus();
    clicks_.clear();
    QTest::keyClick(buttons_["cmdOK"], Qt::Key_Return);
    EXPECT_EQ(clicks_, Clicks{"cmdOK"});
    EXPECT_EQ(form_->DefaultButton(), buttons_["cmdOK"]);

    // A disabled default or cancel button takes its key and does nothing; a hidden one
    // still answers.
    buttons_["cmdOK"]->setEnabled(false);
    buttons_["cmdCancel"]->setEnabled(false);
    // An empty list here means that the disabled button did not fire and that the key did not fall
    // through to another button.
    EXPECT_EQ(Press("a line edit", Qt::Key_Return), Clicks{});
    EXPECT_EQ(Press("a line edit", Qt::Key_Escape), Clicks{});
    buttons_["cmdOK"]->setEnabled(true);
    buttons_["cmdOK"]->hide();
    EXPECT_EQ(Press("a line edit", Qt::Key_Return), Clicks{"cmdOK"});
}

TEST_F(FormKeys, WithoutADefaultOrCancelButtonTheKeysPressNothing)
{
    using Clicks = std::vector<std::string>;
    EXPECT_EQ(form_->DefaultButton(), nullptr);
    EXPECT_EQ(Press("a line edit", Qt::Key_Return), Clicks{});
    EXPECT_EQ(Press("a line edit", Qt::Key_Escape), Clicks{});
    EXPECT_EQ(Press("another button", Qt::Key_Return), Clicks{"cmdOther"});
    // A button drawn as the default is not the window's default button.
    buttons_["cmdOK"]->setDefault(true);
    EXPECT_EQ(Press("a line edit", Qt::Key_Return), Clicks{});
    // Enter with a modifier is not the plain Enter key.
    form_->SetDefaultButton(buttons_["cmdOK"]);
    focus_.at("a line edit")->setFocus();
    clicks_.clear();
    QTest::keyClick(focus_.at("a line edit"), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(clicks_, Clicks{});
}

TEST_F(FormKeys, TheDefaultButtonStaysTheWindowsWhereverTheFocusWent)
{
    using Clicks = std::vector<std::string>;
    // A button that other windows mark to take the default role while it has the focus.
    buttons_["cmdOK"]->setAutoDefault(true);
    form_->SetDefaultButton(buttons_["cmdOK"]);
    // An auto-default button takes Qt's default role when it gets the focus. The focus visits each
    // button and then goes back to a box, where Enter must still press the button given to
    // SetDefaultButton.
    for (const char* over : {"cmdOK", "cmdCancel", "cmdOK"}) {
        SCOPED_TRACE(over);
        buttons_[over]->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(Press("a line edit", Qt::Key_Return), Clicks{"cmdOK"});
        EXPECT_EQ(Press("a list", Qt::Key_Return), Clicks{"cmdOK"});
    }
    EXPECT_EQ(form_->DefaultButton(), buttons_["cmdOK"]);
    form_->SetDefaultButton(buttons_["cmdCancel"]);
    // Naming a new default button must also take the default mark off the old one, or two buttons
    // would look like the default.
    EXPECT_FALSE(buttons_["cmdOK"]->isDefault());
    EXPECT_EQ(Press("a line edit", Qt::Key_Return), Clicks{"cmdCancel"});
}

// The window's menu keys run its commands wherever the focus stands, also in a box that
// has an editing key of its own for them; a greyed command leaves the key to the box.
TEST_F(FormKeys, AKeyTheWindowBindsRunsItsCommandWhicheverBoxHasTheFocus)
{
    // Commands are named after their keys, so the recorded click says which key ran. A command's
    // trigger goes into the same list as the button clicks.
    auto* bar = new QMenuBar(form_);
    QMenu* menu = bar->addMenu(QStringLiteral("&Options"));
    std::map<std::string, QAction*> commands;
    for (const char* key : {"Ctrl+A", "Ctrl+U", "Ctrl+C", "Ctrl+Z", "Ctrl+V", "Ctrl+F3"}) {
        QAction* a = menu->addAction(QString::fromLatin1(key));
        a->setShortcut(QKeySequence(QString::fromLatin1(key), QKeySequence::PortableText));
        QObject::connect(a, &QAction::triggered, [this, key] { clicks_.push_back(key); });
        commands[key] = a;
    }
    // A child added to a window already on the screen stays hidden until it is shown itself.
    bar->show();
    using Clicks = std::vector<std::string>;
    auto* edit = static_cast<QLineEdit*>(focus_.at("a line edit"));
    auto* suite = static_cast<QLineEdit*>(focus_.at("the suite's text box"));
    auto* notes = static_cast<QPlainTextEdit*>(focus_.at("a multi-line box"));
    // Gives the three boxes the same two letters, so that what an earlier key did cannot carry
    // over into the next row.
    const auto fill = [&] {
        edit->setText(QStringLiteral("PY"));
        suite->setText(QStringLiteral("PY"));
        notes->setPlainText(QStringLiteral("PY"));
    };
    // Line edits and the multi-line box share no interface for text or selection, so this and the
    // next helper try QLineEdit first and take anything else for a QPlainTextEdit. Pass them no
    // other kind of widget.
    const auto selected = [&](QWidget* w) {
        if (auto* line = qobject_cast<QLineEdit*>(w))
            return line->hasSelectedText();
        return static_cast<QPlainTextEdit*>(w)->textCursor().hasSelection();
    };
    const auto text = [&](QWidget* w) {
        if (auto* line = qobject_cast<QLineEdit*>(w))
            return line->text();
        return static_cast<QPlainTextEdit*>(w)->toPlainText();
    };
    const struct {
        const char* key;
        Qt::Key code;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {
        {"Ctrl+A", Qt::Key_A, Qt::ControlModifier}, {"Ctrl+U", Qt::Key_U, Qt::ControlModifier},
        {"Ctrl+C", Qt::Key_C, Qt::ControlModifier}, {"Ctrl+Z", Qt::Key_Z, Qt::ControlModifier},
        {"Ctrl+V", Qt::Key_V, Qt::ControlModifier}, {"Ctrl+F3", Qt::Key_F3, Qt::ControlModifier},
    };
    for (const char* focus : {"a line edit", "the suite's text box", "a multi-line box"}) {
        QWidget* target = focus_.at(focus);
        for (const auto& k : keys) {
            SCOPED_TRACE(std::string(focus) + " " + k.key);
            fill();
            target->setFocus();
            // Typing a letter gives the box something to undo, so a Ctrl+Z that reached it would
            // change the text. "PY" plus "X" makes the three characters expected below.
            QTest::keyClicks(target, QStringLiteral("X"));
            const QString typed = text(target);
            EXPECT_EQ(typed.size(), 3);
            clicks_.clear();
            QTest::keyClick(target, k.code, k.modifiers);
            EXPECT_EQ(clicks_, Clicks{k.key});
            // Text as typed rules out an undo by the box, and no selection rules out its
            // select-all. With the single recorded click, the command ran once and the box did
            // nothing.
            EXPECT_EQ(text(target), typed);
            EXPECT_FALSE(selected(target));
        }
    }
    // Greyed, the command takes nothing and the box edits as it always does.
    commands["Ctrl+A"]->setEnabled(false);
    fill();
    edit->setFocus();
    clicks_.clear();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(clicks_, Clicks{});
    // The selection is the proof that Ctrl+A reached the box once the command was disabled.
    EXPECT_TRUE(edit->hasSelectedText());
    // A key no command binds stays the box's own.
    edit->setText(QStringLiteral("PY"));
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), QString());
    EXPECT_EQ(clicks_, Clicks{});
}

TEST(Twips, TheWholeRangeConvertsWithoutOverflow)
{
    // The ends of int are where a conversion through a wider or floating type could fall outside
    // int on the way back.
    for (const int twips : {INT_MIN, INT_MIN + 1, -15, 0, 15, INT_MAX}) {
        SCOPED_TRACE(twips);
        const int pixels = controls::TwipsToPixels(twips);
        // Fractions of a pixel are cut toward zero, so the first negative pixel comes at -15
        // twips: -15 gives -1, and 0 and 15 give 0 and 1.
        EXPECT_EQ(pixels < 0, twips <= -15);
        // Widened before abs, because the absolute value of INT_MIN does not fit in int. At 15
        // twips a pixel INT_MAX becomes 143165576 pixels and comes back as 2147483640, just inside
        // the bound.
        EXPECT_LE(std::abs(static_cast<long long>(controls::PixelsToTwips(pixels))), 2147483647LL);
    }
}

}  // namespace
