/*
 * Plays a person's and a program's actions on the ZRV controls and compares the events they raise,
 * and the state they leave, with what is expected. Most cases are rows of a table: the Add...Rows
 * functions fill it, and EventContracts runs each row in its own window as make, arrange, record,
 * act, compare. Input is sent as Qt events straight to the inner editor or view, so it has been
 * handled when the helper returns. Entry numbers count from 1, with -1 for no selection, while
 * NewIndex counts from 0. The tests after the table cover tags, refused values, handlers that
 * refill a list, layout and colours.
 */
#include "TestSupport.h"

#include "platform/controls/Colors.h"
#include "platform/controls/ControlArray.h"
#include "platform/controls/ZRVButtons.h"
#include "platform/controls/ZRVChoiceControls.h"
#include "platform/controls/ZRVListControls.h"
#include "platform/controls/ZRVProgressMeter.h"
#include "platform/controls/ZRVTextBox.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QFocusEvent>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QRadioButton>

namespace {

using namespace controls;
using testsupport::ErrorOf;

// ---- a person's input, sent as the window system would

void Key(QWidget* target, int key, const QString& text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // sendEvent delivers at once, so both halves are handled before the return. The release
    // matters too: Qt's buttons act on the space bar when it comes up, not when it goes down.
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(target, &release);
}

// Sends one Key call per character. A digit becomes Key_0 plus its value and anything else is
// taken for a Latin letter, so "b" gives Key_A + 1 = Key_B. Keep to digits and letters: another
// character would carry its right text but an unrelated key code.
void Type(QWidget* target, const QString& text)
{
    for (QChar c : text)
        Key(target, c.isDigit() ? Qt::Key_0 + c.digitValue() : Qt::Key_A + (c.toUpper().unicode() - 'A'), QString(c));
}

void MouseClick(QWidget* target, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    // The point is in the target's own coordinates; the screen position is derived from it, since
    // a mouse event carries both.
    const QPointF local(at);
    const QPointF global(target->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, button, button, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    // The release names the button that changed but reports no button as still held, as a real
    // release does.
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

// Hands the inner line edit a FocusOut without moving the focus, so the result does not depend on
// which window is active. The reason is what a control can use to tell a real departure from a
// pop-up menu. The control must contain a line edit.
void LeaveFocus(QWidget* control, Qt::FocusReason reason)
{
    QFocusEvent out(QEvent::FocusOut, reason);
    QApplication::sendEvent(control->findChild<QLineEdit*>(), &out);
}

// Searches all levels below the control and gives null where there is no line edit, so use it only
// on controls that take typing.
QLineEdit* EditOf(QWidget* control) { return control->findChild<QLineEdit*>(); }

// A person picks an entry with the mouse: in the open list of a drop list or combo, on the
// row of a list box.
void UserPick(ZRVListBase* list, int item)
{
    // The combo is looked for first because a combo box has a list view of its own for its pop-up,
    // which the search for a list view further down could find instead.
    if (auto* combo = list->findChild<QComboBox*>()) {
        // On the arrow: a combo's box itself takes typing.
        MouseClick(combo, QPoint(combo->width() - 4, combo->height() / 2));
        // A list that stays shut ends the pick without a failure here. Rows with the input switch
        // off rely on that; in the other rows the missing ItemSelected shows up in the comparison
        // of events.
        QAbstractItemView* popup = combo->view();
        if (!popup->isVisible())
            return;  // the list did not open
        // Making the row current only highlights it; Return is what commits the choice. Entry 3 is
        // row 2 of the model.
        popup->setCurrentIndex(popup->model()->index(item - 1, 0));
        Key(popup, Qt::Key_Return);
        return;
    }
    // An item view receives its mouse events through the viewport, and visualRect is in viewport
    // coordinates, so the click has to go there and not to the view.
    auto* view = list->findChild<QListView*>();
    const QRect row = view->visualRect(view->model()->index(item - 1, 0));
    MouseClick(view->viewport(), row.center());
}

// A person presses the Down key in the control.
void UserDown(ZRVListBase* list)
{
    // Picks the widget that would hold the focus: the line edit where typing is possible, else the
    // combo box, else the list view. A Down key that the line edit does not use is passed on by Qt
    // to the combo around it.
    QWidget* editor = list->findChild<QComboBox*>();
    if (auto* edit = list->findChild<QLineEdit*>())
        editor = edit;
    if (!editor)
        editor = list->findChild<QListView*>();
    Key(editor, Qt::Key_Down);
}

// ---- the events a control raised, in order

void Record(QWidget* control, std::vector<QString>& log)
{
    // The handlers copy this lambda, but it holds the log by reference, so they all append to the
    // caller's vector in the order the signals arrive.
    auto add = [&log](QString event) { log.push_back(std::move(event)); };
    auto flag = [](bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); };
    // qobject_cast gives null for a control of another kind, so only matching branches connect. A
    // new kind of control needs a branch here: without one its log stays empty, and a row that
    // expects no events would pass without testing anything.
    if (auto* list = qobject_cast<ZRVListBase*>(control)) {
        QObject::connect(list, &ZRVListBase::ItemSelected,
                         [=](int i, bool user) { add(QStringLiteral("ItemSelected(%1,%2)").arg(i).arg(flag(user))); });
        QObject::connect(list, &ZRVListBase::ListItemAdded, [=](int i, const QString& item) {
            add(QStringLiteral("ListItemAdded(%1,%2)").arg(i).arg(item));
        });
    }
    if (auto* box = qobject_cast<ZRVTextBox*>(control)) {
        QObject::connect(box, &ZRVTextBox::Change, [=] { add(QStringLiteral("Change")); });
        QObject::connect(box, &ZRVTextBox::LostFocus, [=] { add(QStringLiteral("LostFocus")); });
    }
    // Only LostFocus is connected in this branch, so the masked box's rows judge typing by the
    // resulting text.
    if (auto* masked = qobject_cast<ZRVMskEdBox*>(control))
        QObject::connect(masked, &ZRVMskEdBox::LostFocus, [=] { add(QStringLiteral("LostFocus")); });
    if (auto* check = qobject_cast<ZRVChkBox*>(control))
        QObject::connect(check, &ZRVChkBox::Click, [=] { add(QStringLiteral("Click")); });
    if (auto* group = qobject_cast<ZRVOptionGroup*>(control)) {
        QObject::connect(group, &ZRVOptionGroup::ItemCheck,
                         [=](int i, bool user) { add(QStringLiteral("ItemCheck(%1,%2)").arg(i).arg(flag(user))); });
    }
    if (auto* button = qobject_cast<ZRVCommandButton*>(control))
        QObject::connect(button, &ZRVCommandButton::Click, [=] { add(QStringLiteral("Click")); });
    if (auto* cool = qobject_cast<ZRVCoolButton*>(control))
        QObject::connect(cool, &ZRVCoolButton::Click, [=] { add(QStringLiteral("Click")); });
    if (auto* meter = qobject_cast<ZRVProgressMeter*>(control))
        QObject::connect(meter, &ZRVProgressMeter::Click, [=] { add(QStringLiteral("Click")); });
}

// ---- the table

struct Contract {
    // Printed with a failure through SCOPED_TRACE; since all rows share one test, it is what tells
    // them apart.
    QString name;
    // Creates the control as a child of the given window, which then owns and deletes it.
    std::function<QWidget*(QWidget* parent)> make;
    std::function<void(QWidget*)> arrange;  // before the events are recorded
    // The one step whose events are compared.
    std::function<void(QWidget*)> act;
    // The exact events in their order; an empty list means that the step must be silent.
    std::vector<QString> events;
    // Runs after act and reads the state that is left.
    std::function<void(QWidget*)> check;
};

// Gives the control as its real type. The cast is dereferenced unchecked, so T must be the class
// that the row's make built, or a base of it.
template <class T>
T& As(QWidget* w)
{
    return *qobject_cast<T*>(w);
}

// A list control's name with the function that creates it, so that one set of expectations can run
// over several classes.
struct ListKind {
    QString name;
    std::function<ZRVListBase*(QWidget*)> make;
};

// A kind added here gets the rows of AddRows and also goes through the tests below that loop over
// the kinds. TypeNames keeps its own list.
std::vector<ListKind> ListKinds()
{
    return {
        {"ZRVDropList", [](QWidget* p) { return new ZRVDropList(p); }},
        {"ZRVDropListTopCaption", [](QWidget* p) { return new ZRVDropListTopCaption(p); }},
        {"ZRVCombo", [](QWidget* p) { return new ZRVCombo(p); }},
        {"ZRVComboTopCaption", [](QWidget* p) { return new ZRVComboTopCaption(p); }},
        {"ZRVListBox", [](QWidget* p) { return new ZRVListBox(p); }},
    };
}

// Adds the rows that hold for each list kind, with or without typing. The helpers return functions
// and do nothing by themselves, so select(2), say, can serve as the arrange step or as the act
// step of a row.
void AddRows(std::vector<Contract>& table, const ListKind& kind)
{
    using L = ZRVListBase;
    // The maker is copied into the lambda because the rows outlive the ListKind they came from.
    // The three entries go in before recording starts, so their ListItemAdded events are not in
    // any row's log.
    auto filled = [make = kind.make](QWidget* p) -> QWidget* {
        L* list = make(p);
        for (const char* entry : {"alpha", "beta", "gamma"})
            list->AddItem(QString::fromLatin1(entry));
        return list;
    };
    auto empty = [make = kind.make](QWidget* p) -> QWidget* { return make(p); };
    auto select = [](int item) { return [item](QWidget* w) { As<L>(w).SetListIndex(item); }; };
    // The text is kept as a bare pointer until the row runs, so pass string literals only.
    auto state = [](int index, const char* text) {
        return [index, text](QWidget* w) {
            EXPECT_EQ(As<L>(w).ListIndex(), index);
            EXPECT_EQ(As<L>(w).Text(), QString::fromLatin1(text));
        };
    };
    // make is a template parameter because filled and empty are lambdas of different types; both
    // become a std::function in the table.
    auto row = [&](const char* name, auto make, std::function<void(QWidget*)> arrange, std::function<void(QWidget*)> act,
                   std::vector<QString> events, std::function<void(QWidget*)> check) {
        table.push_back({kind.name + ": " + name, make, arrange, act, std::move(events), check});
    };
    const auto nothing = [](QWidget*) {};

    // NewIndex is 2 for the third entry because it counts from 0, unlike ListIndex.
    row("a fresh list selects nothing", filled, nothing, nothing, {}, [](QWidget* w) {
        EXPECT_EQ(As<L>(w).ListIndex(), -1);
        EXPECT_EQ(As<L>(w).Text(), QString());
        EXPECT_EQ(As<L>(w).NewIndex(), 2);
        if (auto* combo = w->findChild<QComboBox*>()) {
            EXPECT_EQ(combo->currentIndex(), -1);  // Qt would show the first entry
        }
    });
    row("the program selects an entry", filled, nothing, select(2), {"ItemSelected(2,False)"}, state(2, "beta"));
    // A list announces a program's selection even when nothing changes. Text and check boxes
    // differ: there, writing the same value is silent.
    row("the program writes the same entry again", filled, select(2), select(2), {"ItemSelected(2,False)"},
        state(2, "beta"));
    row("-1 selects none, quietly", filled, select(2), select(-1), {}, state(-1, ""));
    // 0 is accepted as input but never read back: ListIndex then gives -1.
    row("0 selects none too", filled, select(2), select(0), {}, state(-1, ""));
    row("a person picks an entry", filled, nothing, [](QWidget* w) { UserPick(&As<L>(w), 3); },
        {"ItemSelected(3,True)"}, state(3, "gamma"));
    // One press goes from entry 1 to 2 without the list being opened, and counts as the person's
    // own choice.
    row("a person moves down with the key", filled, select(1), [](QWidget* w) { UserDown(&As<L>(w)); },
        {"ItemSelected(2,True)"}, state(2, "beta"));
    // A plain QComboBox makes the first item added to an empty box current by itself, so the
    // control has to keep that from happening. The combo's own index is checked too, as ListIndex
    // alone could hide a visible first entry.
    row("the first entry added to an empty list is not selected", empty, nothing,
        [](QWidget* w) { As<L>(w).AddItem("one"); }, {"ListItemAdded(1,one)"}, [](QWidget* w) {
            EXPECT_EQ(As<L>(w).ListIndex(), -1);
            EXPECT_EQ(As<L>(w).Text(), QString());
            EXPECT_EQ(As<L>(w).NewIndex(), 0);
            if (auto* combo = w->findChild<QComboBox*>()) {
                EXPECT_EQ(combo->currentIndex(), -1);
            }
        });
    // The new entry is number 4 in the event and for List, but 3 for NewIndex.
    row("adding keeps the selection", filled, select(2), [](QWidget* w) { As<L>(w).AddItem("delta"); },
        {"ListItemAdded(4,delta)"}, [](QWidget* w) {
            EXPECT_EQ(As<L>(w).ListIndex(), 2);
            EXPECT_EQ(As<L>(w).NewIndex(), 3);
            EXPECT_EQ(As<L>(w).List(4), "delta");
        });
    row("clearing empties quietly", filled, select(2), [](QWidget* w) { As<L>(w).Clear(); }, {}, [](QWidget* w) {
        EXPECT_EQ(As<L>(w).ListCount(), 0);
        EXPECT_EQ(As<L>(w).ListIndex(), -1);
        EXPECT_EQ(As<L>(w).NewIndex(), -1);
        EXPECT_EQ(As<L>(w).Text(), QString());
    });
    // The old entries and the selection go silently; then each new entry is announced as if added
    // singly, with numbers starting again from 1.
    row("loading replaces the entries", filled, select(2), [](QWidget* w) { As<L>(w).LoadList({"x", "y"}); },
        {"ListItemAdded(1,x)", "ListItemAdded(2,y)"}, [](QWidget* w) {
            EXPECT_EQ(As<L>(w).ListAsArray(), QStringList({"x", "y"}));
            EXPECT_EQ(As<L>(w).ListIndex(), -1);
            EXPECT_EQ(As<L>(w).NewIndex(), 1);
        });
    // "gamma" moves up from 3 to 2, the number that was selected, and must not inherit the
    // selection.
    row("removing the selected entry leaves none selected", filled, select(2),
        [](QWidget* w) { As<L>(w).RemoveItem(2); }, {}, [](QWidget* w) {
            EXPECT_EQ(As<L>(w).ListIndex(), -1);
            EXPECT_EQ(As<L>(w).List(2), "gamma");
        });
    // The selection follows the entry and not the number: "gamma" was 3 and is now 2. As the
    // chosen entry is the same, there is no event.
    row("removing an earlier entry keeps the selected one", filled, select(3),
        [](QWidget* w) { As<L>(w).RemoveItem(1); }, {}, state(2, "gamma"));
    // The match is on the whole text and on case, so neither "Gamma" nor the beginning "gam" is
    // found.
    row("Find gives the number of the equal entry, or -1", filled, nothing, nothing, {}, [](QWidget* w) {
        EXPECT_EQ(As<L>(w).Find("gamma"), 3);
        EXPECT_EQ(As<L>(w).Find("Gamma"), -1);
        EXPECT_EQ(As<L>(w).Find("gam"), -1);
    });
    // The input switch blocks the person only. Enabled and Qt's own isEnabled both stay true, so
    // the switch cannot be built on disabling the widget.
    row("input switch off: a person's click changes nothing", filled,
        [](QWidget* w) { As<L>(w).SetInputEnabled(false); }, [](QWidget* w) { UserPick(&As<L>(w), 3); }, {},
        [](QWidget* w) {
            EXPECT_EQ(As<L>(w).ListIndex(), -1);
            EXPECT_TRUE(As<L>(w).Enabled());
            EXPECT_TRUE(w->isEnabled());
        });
    row("input switch off: a person's key changes nothing", filled,
        [](QWidget* w) {
            As<L>(w).SetListIndex(1);
            As<L>(w).SetInputEnabled(false);
        },
        [](QWidget* w) { UserDown(&As<L>(w)); }, {}, state(1, "alpha"));
    row("input switch off: the program still selects", filled, [](QWidget* w) { As<L>(w).SetInputEnabled(false); },
        select(3), {"ItemSelected(3,False)"}, state(3, "gamma"));
    row("input switch back on: a person picks again", filled,
        [](QWidget* w) {
            As<L>(w).SetInputEnabled(false);
            As<L>(w).SetInputEnabled(true);
        },
        [](QWidget* w) { UserPick(&As<L>(w), 2); }, {"ItemSelected(2,True)"}, state(2, "beta"));
    // Disabling stops neither the program's selection nor its event, which still carries False for
    // the user flag.
    row("disabled: the program still selects", filled, [](QWidget* w) { As<L>(w).SetEnabled(false); }, select(1),
        {"ItemSelected(1,False)"}, [](QWidget* w) {
            EXPECT_FALSE(As<L>(w).Enabled());
            EXPECT_EQ(As<L>(w).ListIndex(), 1);
        });
}

// Covers what the typing part of a combo adds: the text and the selected entry can differ.
// ListIndex follows the text whenever it equals an entry and is -1 otherwise, and keeping the two
// in step raises no ItemSelected.
void AddComboRows(std::vector<Contract>& table)
{
    using C = ZRVCombo;
    auto filled = [](QWidget* p) -> QWidget* {
        auto* combo = new ZRVCombo(p);
        combo->LoadList({"01", "02", "13"});
        return combo;
    };
    auto type = [](const char* text) { return [text](QWidget* w) { Type(EditOf(w), QString::fromLatin1(text)); }; };
    auto state = [](int index, const char* text) {
        return [index, text](QWidget* w) {
            EXPECT_EQ(As<C>(w).ListIndex(), index);
            EXPECT_EQ(As<C>(w).Text(), QString::fromLatin1(text));
        };
    };
    auto row = [&](const char* name, std::function<void(QWidget*)> arrange, std::function<void(QWidget*)> act,
                   std::vector<QString> events, std::function<void(QWidget*)> check) {
        table.push_back({QStringLiteral("ZRVCombo: ") + name, filled, arrange, act, std::move(events), check});
    };
    const auto nothing = [](QWidget*) {};

    // After "0" no entry is equal and the index is -1; after "2" the text equals entry 2. Neither
    // keystroke may raise an event.
    row("typing an entry's text moves ListIndex quietly", nothing, type("02"), {}, state(2, "02"));
    // Selecting entry 1 puts "01" in the box and the typed 9 lands behind it, giving "019". Losing
    // the match must not clear what the person is typing.
    row("typing other text selects none, the text stays", [](QWidget* w) { As<C>(w).SetListIndex(1); }, type("9"),
        {}, state(-1, "019"));
    // Return commits a text in a Qt combo, but the entry was already matched while typing, so it
    // is not announced a second time.
    row("Enter after typing an entry raises nothing more", nothing,
        [](QWidget* w) {
            Type(EditOf(w), "13");
            Key(EditOf(w), Qt::Key_Return);
        },
        {}, state(3, "13"));
    // Down starts from the entry that typing matched, so 2 leads to 3. That works only if the
    // quiet match also moved the position in the list.
    row("after typing an entry, Down moves on from it", nothing,
        [](QWidget* w) {
            Type(EditOf(w), "02");
            Key(EditOf(w), Qt::Key_Down);
        },
        {"ItemSelected(3,True)"}, state(3, "13"));
    row("the program writes an entry's text: selected, quietly", nothing, [](QWidget* w) { As<C>(w).SetText("02"); },
        {}, state(2, "02"));
    row("the program writes other text: none selected", [](QWidget* w) { As<C>(w).SetListIndex(2); },
        [](QWidget* w) { As<C>(w).SetText("7"); }, {}, state(-1, "7"));
    // The text is typed in the arrange step and equals no entry. Adding a fourth entry must
    // neither overwrite it nor select anything.
    row("adding entries keeps a typed text", type("55"), [](QWidget* w) { As<C>(w).AddItem("99"); },
        {"ListItemAdded(4,99)"}, state(-1, "55"));
    // Unlike typing, which leaves its text when the match is lost, an explicit -1 empties the box.
    row("selecting none clears the text", [](QWidget* w) { As<C>(w).SetListIndex(2); },
        [](QWidget* w) { As<C>(w).SetListIndex(-1); }, {}, state(-1, ""));
    // The third key is refused, and "12" equals no entry, so none is selected.
    row("MaxLength limits typing", [](QWidget* w) { As<C>(w).SetMaxLength(2); }, type("123"), {}, state(-1, "12"));
    row("MaxLength keeps the program's text whole", [](QWidget* w) { As<C>(w).SetMaxLength(2); },
        [](QWidget* w) { As<C>(w).SetText("12345"); }, {}, state(-1, "12345"));
    row("input switch off: typing changes nothing", [](QWidget* w) { As<C>(w).SetInputEnabled(false); }, type("5"),
        {}, state(-1, ""));
}

// Adds the rows for the text box and the masked box. Here the program's writes raise Change just
// as typing does, but only if the text really changes.
void AddTextRows(std::vector<Contract>& table)
{
    using T = ZRVTextBox;
    auto box = [](QWidget* p) -> QWidget* { return new ZRVTextBox(p); };
    auto write = [](const char* text) { return [text](QWidget* w) { As<T>(w).SetText(QString::fromLatin1(text)); }; };
    auto type = [](const char* text) { return [text](QWidget* w) { Type(EditOf(w), QString::fromLatin1(text)); }; };
    auto text = [](const char* expected) {
        return [expected](QWidget* w) { EXPECT_EQ(As<T>(w).Text(), QString::fromLatin1(expected)); };
    };
    auto row = [&](const char* name, std::function<void(QWidget*)> arrange, std::function<void(QWidget*)> act,
                   std::vector<QString> events, std::function<void(QWidget*)> check) {
        table.push_back({QStringLiteral("ZRVTextBox: ") + name, box, arrange, act, std::move(events), check});
    };
    const auto nothing = [](QWidget*) {};

    row("the program writes a text", nothing, write("1"), {"Change"}, text("1"));
    row("the program writes the same text again", write("1"), write("1"), {}, text("1"));
    row("the program empties the box", write("1"), write(""), {"Change"}, text(""));
    row("each keystroke raises Change", nothing, type("ab"), {"Change", "Change"}, text("ab"));
    // Three keys but two Changes: a refused keystroke leaves the text alone and is silent.
    row("MaxLength limits typing", [](QWidget* w) { As<T>(w).SetMaxLength(2); }, type("abc"), {"Change", "Change"},
        text("ab"));
    // The limit is for typing only. QLineEdit's own maximum length would cut a text set by the
    // program as well, so it cannot simply be handed the limit.
    row("MaxLength keeps the program's text whole", [](QWidget* w) { As<T>(w).SetMaxLength(2); }, write("abcd"),
        {"Change"}, text("abcd"));
    // With a limit of 2 and "abcd" in the box, "x" is refused, while Backspace is accepted
    // although "abc" is still too long. Only the second key raises Change.
    row("an over-long text may be shortened, not lengthened",
        [](QWidget* w) {
            As<T>(w).SetMaxLength(2);
            As<T>(w).SetText("abcd");
        },
        [](QWidget* w) {
            Type(EditOf(w), "x");
            Key(EditOf(w), Qt::Key_Backspace);
        },
        {"Change"}, text("abc"));
    row("input switch off: typing changes nothing", [](QWidget* w) { As<T>(w).SetInputEnabled(false); }, type("a"),
        {}, [](QWidget* w) {
            EXPECT_EQ(As<T>(w).Text(), QString());
            EXPECT_TRUE(As<T>(w).Enabled());
        });
    row("input switch off: the program's writes still raise Change",
        [](QWidget* w) { As<T>(w).SetInputEnabled(false); }, write("b"), {"Change"}, text("b"));
    // Switching input on after setting read-only must not lift read-only. Typing works only when
    // both allow it, so the two settings need separate storage.
    row("read-only and input switch are apart",
        [](QWidget* w) {
            As<T>(w).SetReadOnly(true);
            As<T>(w).SetInputEnabled(true);
        },
        type("a"), {}, text(""));
    row("leaving the box raises LostFocus", nothing, [](QWidget* w) { LeaveFocus(w, Qt::TabFocusReason); },
        {"LostFocus"}, nothing);
    // The focus comes back when the menu closes, so announcing LostFocus here would run a leave
    // handler while the person is still in the box.
    row("a pop-up menu taking the focus is not leaving", nothing,
        [](QWidget* w) { LeaveFocus(w, Qt::PopupFocusReason); }, {}, nothing);

    auto masked = [](QWidget* p) -> QWidget* {
        auto* m = new ZRVMskEdBox(p);
        m->SetMask(kMaskDigits);
        m->SetMaxLength(4);
        return m;
    };
    // "a" and "b" are dropped by the mask without using up room, so 1, 2, 3 and 4 fill the four
    // places and 5 is refused.
    table.push_back({"ZRVMskEdBox: digits only, up to MaxLength", masked, nothing,
                     [](QWidget* w) { Type(EditOf(w), "1a2b345"); }, {},
                     [](QWidget* w) { EXPECT_EQ(As<ZRVMskEdBox>(w).Text(), "1234"); }});
    // Six digits stay whole in a box limited to four: the limit does not cut what the program
    // writes.
    table.push_back({"ZRVMskEdBox: the program writes its text", masked, nothing,
                     [](QWidget* w) { As<ZRVMskEdBox>(w).SetText("999999"); }, {},
                     [](QWidget* w) { EXPECT_EQ(As<ZRVMskEdBox>(w).Text(), "999999"); }});
    table.push_back({"ZRVMskEdBox: leaving the box raises LostFocus", masked, nothing,
                     [](QWidget* w) { LeaveFocus(w, Qt::MouseFocusReason); }, {"LostFocus"}, nothing});
}

// Adds the rows for check box, option group, buttons and meter. The program's writes raise events
// here too, and only the option group's event says who caused it.
void AddChoiceRows(std::vector<Contract>& table)
{
    const auto nothing = [](QWidget*) {};
    auto check = [](QWidget* p) -> QWidget* { return new ZRVChkBox(p); };
    auto value = [](int v) { return [v](QWidget* w) { As<ZRVChkBox>(w).SetValue(v); }; };
    auto isValue = [](int v) { return [v](QWidget* w) { EXPECT_EQ(As<ZRVChkBox>(w).Value(), v); }; };
    table.push_back({"ZRVChkBox: the program checks it", check, nothing, value(1), {"Click"}, isValue(1)});
    table.push_back({"ZRVChkBox: the program unchecks it", check, value(1), value(0), {"Click"}, isValue(0)});
    // Setting 1 over 1 is no change, so there is no Click. The option group below does the
    // opposite and announces the same value again.
    table.push_back({"ZRVChkBox: writing the same value raises nothing", check, value(1), value(1), {}, isValue(1)});
    table.push_back({"ZRVChkBox: a person's space bar", check, nothing, [](QWidget* w) { Key(w, Qt::Key_Space, " "); },
                     {"Click"}, isValue(1)});

    // The "|" separates the captions, so this makes options 1 and 2. The blanks that pad them are
    // part of the text passed in.
    auto group = [](QWidget* p) -> QWidget* {
        auto* g = new ZRVOptionGroup(p);
        g->SetCaption("Type:");
        g->SetOptionCaptions("Private       |Global       ");
        return g;
    };
    auto option = [](int v) { return [v](QWidget* w) { As<ZRVOptionGroup>(w).SetValue(v); }; };
    // Finds the button of option v by its place among the children, so it counts on the radio
    // buttons being created in option order. v must be from 1 to the number of options.
    auto radio = [](QWidget* w, int v) { return w->findChildren<QRadioButton*>().at(v - 1); };
    // Checks the value and the buttons together: button v alone may be checked, and for 0 none may
    // be.
    auto chosen = [radio](int v) {
        return [v, radio](QWidget* w) {
            EXPECT_EQ(As<ZRVOptionGroup>(w).Value(), v);
            for (int k = 1; k <= As<ZRVOptionGroup>(w).OptionCount(); ++k)
                EXPECT_EQ(radio(w, k)->isChecked(), k == v) << "option " << k;
        };
    };
    table.push_back({"ZRVOptionGroup: starts with no option", group, nothing, nothing, {}, chosen(0)});
    table.push_back({"ZRVOptionGroup: the program chooses", group, nothing, option(2), {"ItemCheck(2,False)"},
                     chosen(2)});
    table.push_back({"ZRVOptionGroup: the program writes the same value again", group, option(1), option(1),
                     {"ItemCheck(1,False)"}, chosen(1)});
    // Radio buttons that exclude each other do not normally let the last one be unchecked, so the
    // buttons themselves are tested and not just Value.
    table.push_back({"ZRVOptionGroup: 0 chooses none, quietly", group, option(2), option(0), {}, chosen(0)});
    table.push_back({"ZRVOptionGroup: a person chooses another option", group, option(1),
                     [radio](QWidget* w) { Key(radio(w, 2), Qt::Key_Space, " "); }, {"ItemCheck(2,True)"},
                     chosen(2)});
    // The program's repeated write raises ItemCheck, but a person's press on the chosen option
    // changes nothing and stays silent.
    table.push_back({"ZRVOptionGroup: a person clicks the chosen option", group, option(2),
                     [radio](QWidget* w) { Key(radio(w, 2), Qt::Key_Space, " "); }, {}, chosen(2)});

    auto button = [](QWidget* p) -> QWidget* {
        auto* b = new ZRVCommandButton(p);
        b->SetCaption("Set as &default Profile");
        return b;
    };
    table.push_back({"ZRVCommandButton: a press", button, nothing, [](QWidget* w) { Key(w, Qt::Key_Space, " "); },
                     {"Click"}, nothing});
    auto cool = [](QWidget* p) -> QWidget* {
        auto* b = new ZRVCoolButton(p);
        b->SetCaption("Cancel load");
        b->resize(100, 24);
        return b;
    };
    table.push_back({"ZRVCoolButton: a click", cool, nothing, [](QWidget* w) { MouseClick(w, w->rect().center()); },
                     {"Click"}, nothing});
    auto meter = [](QWidget* p) -> QWidget* {
        auto* m = new ZRVProgressMeter(p);
        m->resize(200, 20);
        return m;
    };
    table.push_back({"ZRVProgressMeter: a left click", meter, nothing,
                     [](QWidget* w) { MouseClick(w, w->rect().center()); }, {"Click"}, nothing});
    // The press and release are the same as in the row above except for the button, so the meter
    // has to look at which button it was.
    table.push_back({"ZRVProgressMeter: a right click is no click", meter, nothing,
                     [](QWidget* w) { MouseClick(w, w->rect().center(), Qt::RightButton); }, {}, nothing});
}

// Builds the whole table anew; the general list rows come once per kind, then the rows special to
// one control.
std::vector<Contract> Contracts()
{
    std::vector<Contract> table;
    for (const ListKind& kind : ListKinds())
        AddRows(table, kind);
    AddComboRows(table);
    AddTextRows(table);
    AddChoiceRows(table);
    return table;
}

// Runs the table. Its checks are EXPECTs, so a failing row does not keep the later ones from
// running.
TEST(ZRVControls, EventContracts)
{
    for (const Contract& c : Contracts()) {
        SCOPED_TRACE(c.name.toStdString());
        // A fresh window for each row: it owns the control and takes it along at the end of the
        // loop body, so no state passes from one row to the next.
        QWidget window;
        window.resize(400, 300);
        QWidget* control = c.make(&window);
        control->setGeometry(10, 10, 300, 150);
        // Shown before any input, because the mouse helpers need real positions and a pop-up list
        // can only open from a visible combo.
        window.show();
        c.arrange(control);
        std::vector<QString> events;
        // Connected after arrange and before act. Any earlier and the events of the setup would be
        // in the log; any later and the tested ones would be missed.
        Record(control, events);
        c.act(control);
        EXPECT_EQ(events, c.events);
        c.check(control);
    }
}

// ---- the rest of the members

TEST(ZRVControls, TypeNames)
{
    // Owns the controls created in the list below, which are otherwise held only through their
    // CommonMembers part.
    QWidget parent;
    const std::vector<std::pair<CommonMembers*, const char*>> controls = {
        {new ZRVTextBox(&parent), "ZRVTextBox"},
        {new ZRVDropList(&parent), "ZRVDropList"},
        {new ZRVCombo(&parent), "ZRVCombo"},
        {new ZRVDropListTopCaption(&parent), "ZRVDropListTopCaption"},
        {new ZRVComboTopCaption(&parent), "ZRVComboTopCaption"},
        {new ZRVChkBox(&parent), "ZRVChkBox"},
        {new ZRVMskEdBox(&parent), "ZRVMskEdBox"},
        {new ZRVOptionGroup(&parent), "ZRVOptionGroup"},
        {new ZRVListBox(&parent), "ZRVListBox"},
        {new ZRVProgressMeter(&parent), "ZRVProgressMeter"},
        {new ZRVCommandButton(&parent), "ZRVCommandButton"},
        {new ZRVCoolButton(&parent), "ZRVCoolButton"},
    };
    for (const auto& [control, name] : controls)
        EXPECT_EQ(control->TypeName(), name);
    // The list sort asks the list kinds through their list interface.
    ListControl* list = new ZRVComboTopCaption(&parent);
    EXPECT_EQ(list->TypeName(), "ZRVComboTopCaption");
}

TEST(ZRVControls, TagsTravelWithTheirEntries)
{
    for (const ListKind& kind : ListKinds()) {
        SCOPED_TRACE(kind.name.toStdString());
        QWidget parent;
        ZRVListBase* list = kind.make(&parent);
        // The same object seen through the list interface; the calls below mix the two, so both
        // have to work on the same entries and tags.
        ListControl& sortable = *list;
        // Three tags for four entries is allowed: tags are matched from the front and the last
        // entry stays without one.
        sortable.LoadListAndTags({"03/01/24", "01/15/24", "12/31/23", "02/02/24"}, {"20240301", "20240115", "20231231"});
        EXPECT_EQ(sortable.ListCount(), 4);
        EXPECT_EQ(sortable.ListAsArray(), QStringList({"03/01/24", "01/15/24", "12/31/23", "02/02/24"}));
        EXPECT_TRUE(sortable.ListItemHasTag(1));
        EXPECT_EQ(sortable.ListItemTag(3), "20231231");
        EXPECT_FALSE(sortable.ListItemHasTag(4));  // more entries than tags
        // Asking for a missing tag is no error and gives an empty string, so only ListItemHasTag
        // can tell a missing tag from an empty one.
        EXPECT_EQ(sortable.ListItemTag(4), QString());

        // The removed entry's tag goes with it. If only the text were removed, entry 1 would now
        // show the tag "20240301" of the one that is gone.
        list->RemoveItem(1);
        EXPECT_EQ(list->List(1), "01/15/24");
        EXPECT_EQ(list->ListItemTag(1), "20240115");

        // An empty tag is still a tag; an entry added later has none until given one.
        list->AddItem("x");
        // Three entries were left after the removal, so "x" is number 4.
        EXPECT_FALSE(list->ListItemHasTag(4));
        list->SetListItemTag(4, QString());
        EXPECT_TRUE(list->ListItemHasTag(4));

        // A load without tags must also drop the old ones, or "b" would take over a tag from the
        // list before.
        sortable.LoadList({"b", "a"});
        EXPECT_FALSE(sortable.ListItemHasTag(1));
        sortable.Clear();
        EXPECT_EQ(sortable.ListCount(), 0);
        EXPECT_TRUE(sortable.ListAsArray().isEmpty());
    }
}

// A value out of range raises an error and leaves the control as it was. Setting a property to a
// bad value gives 380; naming an entry that does not exist gives 381.
TEST(ZRVControls, OutOfRangeIsRefusedAndChangesNothing)
{
    for (const ListKind& kind : ListKinds()) {
        SCOPED_TRACE(kind.name.toStdString());
        QWidget parent;
        ZRVListBase* list = kind.make(&parent);
        list->LoadList({"None", "Comma Delimited", "Blank space", "Tab Delimited"});
        list->SetListIndex(2);
        int events = 0;
        QObject::connect(list, &ZRVListBase::ItemSelected, [&] { ++events; });
        EXPECT_EQ(ErrorOf([&] { list->SetListIndex(5); }), 380);
        // -1 and 0 are valid and select none, so -2 is the first refused number on the low side.
        EXPECT_EQ(ErrorOf([&] { list->SetListIndex(-2); }), 380);
        // 0 is refused here, though SetListIndex takes it: there it means no selection, while here
        // it would have to name an entry.
        EXPECT_EQ(ErrorOf([&] { list->List(0); }), 381);
        EXPECT_EQ(ErrorOf([&] { list->List(5); }), 381);
        EXPECT_EQ(ErrorOf([&] { list->ListItemTag(5); }), 381);
        EXPECT_EQ(ErrorOf([&] { list->ListItemHasTag(0); }), 381);
        EXPECT_EQ(ErrorOf([&] { list->RemoveItem(9); }), 381);
        // Nine's removal and the other refused calls must fail before they touch anything, so
        // there is no event and entry 2 of 4 stays selected.
        EXPECT_EQ(events, 0);
        EXPECT_EQ(list->ListIndex(), 2);
        EXPECT_EQ(list->ListCount(), 4);
    }
    QWidget parent;
    auto* check = new ZRVChkBox(&parent);
    auto* group = new ZRVOptionGroup(&parent);
    group->SetOptionCaptions("Report|Job Log ($stdlist)");
    auto* meter = new ZRVProgressMeter(&parent);
    auto* masked = new ZRVMskEdBox(&parent);
    auto* box = new ZRVTextBox(&parent);
    // Each step is stored and not run until ErrorOf calls it, so its error is tied to its name.
    const std::vector<std::pair<const char*, std::function<void()>>> refused = {
        {"check box value 2", [&] { check->SetValue(2); }},
        {"option 3 of 2", [&] { group->SetValue(3); }},
        {"option -1", [&] { group->SetValue(-1); }},
        {"meter maximum 0", [&] { meter->SetMax(0); }},
        {"flood colour that is no colour", [&] { meter->SetFloodColor(0x8000000Fu); }},
        {"mask setting 3", [&] { masked->SetMask(3); }},
        {"negative MaxLength", [&] { box->SetMaxLength(-1); }},
        {"negative SelStart", [&] { box->SetSelStart(-1); }},
    };
    for (const auto& [name, step] : refused)
        EXPECT_EQ(ErrorOf(step), 380) << name;
    // The values of a new control are still there, so none of the refused writes was stored first
    // and checked afterwards.
    EXPECT_EQ(check->Value(), 0);
    EXPECT_EQ(group->Value(), 0);
    EXPECT_EQ(meter->Max(), 100);
}

// ItemSelected is raised after the new state is in place, and its handler may empty and refill the
// same list.
TEST(ZRVControls, HandlersSeeTheNewStateAndMayRefillTheList)
{
    QWidget parent;
    auto* list = new ZRVDropList(&parent);
    list->LoadList({"  ", "ALICE   ", "BOB     "});
    std::vector<QString> seen;
    QObject::connect(list, &ZRVListBase::ItemSelected, [&](int item, bool) {
        seen.push_back(QStringLiteral("%1 %2 %3").arg(item).arg(list->ListIndex()).arg(list->Text().trimmed()));
        // Only entry 3 causes the refill, so the nested selection of entry 1 enters the handler
        // again but goes no deeper.
        if (item == 3) {
            list->Clear();
            list->AddItem("CAROL   ");
            list->SetListIndex(1);  // nested selection from inside the handler
        }
    });
    list->SetListIndex(2);
    list->SetListIndex(3);
    // "3 3 BOB" stands before "1 1 CAROL" because the handler notes what it sees before it clears
    // the list.
    EXPECT_EQ(seen, (std::vector<QString>{"2 2 ALICE", "3 3 BOB", "1 1 CAROL"}));
    // The outer SetListIndex(3) is still running when the handler refills the list. It must not
    // store its 3 afterwards, as only one entry is left.
    EXPECT_EQ(list->ListIndex(), 1);
    EXPECT_EQ(list->ListCount(), 1);
}

// The same refill, but started by a person's pick, when the view or the open pop-up is still in
// the middle of handling the input.
TEST(ZRVControls, APersonsChoiceMayRefillTheList)
{
    for (const ListKind& kind : ListKinds()) {
        SCOPED_TRACE(kind.name.toStdString());
        QWidget window;
        window.resize(300, 200);
        ZRVListBase* list = kind.make(&window);
        list->setGeometry(0, 0, 200, 150);
        window.show();
        list->LoadList({"A", "C", "F"});
        std::vector<int> seen;
        QObject::connect(list, &ZRVListBase::ItemSelected, [&](int item, bool user) {
            seen.push_back(item);
            // The program's selection inside the handler arrives with user false. Without this
            // test it would load and select again without end.
            if (user) {
                list->LoadList({"", "1", "2", "3"});
                list->SetListIndex(2);
            }
        });
        UserPick(list, 3);
        // The person's 3 comes first, then the 2 set from the handler. Entry 2 of the new list is
        // "1", as its first entry is empty.
        EXPECT_EQ(seen, (std::vector<int>{3, 2}));
        EXPECT_EQ(list->ListIndex(), 2);
        EXPECT_EQ(list->Text(), "1");
    }
}

TEST(ZRVControls, ControlArrayEventsCarryTheIndex)
{
    QWidget form;
    ControlArray<ZRVDropList> lists(QStringLiteral("ZRVDropList1"));
    // The indexes need not be consecutive, so an event has to carry the control's own index and
    // not its position in the array.
    for (int index : {0, 7}) {
        auto* list = lists.Add(index, new ZRVDropList(&form));
        list->LoadList({".1", ".2"});
    }
    std::vector<QString> events;
    // The control's index is put in front of the signal's own arguments.
    lists.ConnectIndexed(&ZRVListBase::ItemSelected, &form, [&](int Index, int ItemIndex, bool UserGenerated) {
        events.push_back(QStringLiteral("%1 %2 %3").arg(Index).arg(ItemIndex).arg(UserGenerated));
    });
    // The name of a member is the array's name with the index in brackets, which is how this one
    // is found in the form.
    testsupport::FindControl<ZRVDropList>(&form, QStringLiteral("ZRVDropList1(7)"))->SetListIndex(2);
    // The flag prints as a number, so the final 0 stands for a selection by the program.
    EXPECT_EQ(events, std::vector<QString>{"7 2 0"});
}

TEST(ZRVControls, TextBoxCaretAndSelection)
{
    QWidget parent;
    auto* box = new ZRVTextBox(&parent);
    box->SetText("Enter search text");
    // "Enter " has six characters, so the caret stands before "search", and a length of 6 selects
    // just that word.
    box->SetSelStart(6);
    EXPECT_EQ(box->SelStart(), 6);
    EXPECT_EQ(box->SelLength(), 0);
    box->SetSelLength(6);
    EXPECT_EQ(box->SelStart(), 6);
    EXPECT_EQ(box->SelLength(), 6);
    EXPECT_EQ(EditOf(box)->selectedText(), "search");
    box->SetSelStart(100);  // beyond the end: the caret stops at the end
    EXPECT_EQ(box->SelStart(), 17);
    box->SetSelStart(15);
    box->SetSelLength(10);
    // The text has 17 characters, so from 15 only two remain and the asked-for 10 is cut to 2.
    EXPECT_EQ(box->SelLength(), 2);
}

TEST(ZRVControls, CaptionsAndWidths)
{
    QWidget window;
    window.resize(600, 200);
    auto* left = new ZRVCombo(&window);
    left->SetCaption("Select Maximum Search Months:");
    left->SetCaptionCtlWidth(145);
    // Caption and input have fixed widths of 145 and 100 pixels. The control is 400 wide, so
    // neither may stretch into the rest.
    left->SetInputCtlWidth(100);
    auto* top = new ZRVDropListTopCaption(&window);
    top->SetCaption("Group");
    top->SetCaptionAlignment(Qt::AlignHCenter);
    auto* bare = new ZRVListBox(&window);
    left->setGeometry(0, 0, 400, 30);
    top->setGeometry(0, 40, 100, 60);
    bare->setGeometry(0, 110, 200, 80);
    window.show();
    // Lets pending layout work finish before positions are read.
    QCoreApplication::processEvents();

    auto* leftCaption = left->findChild<QLabel*>();
    EXPECT_EQ(left->Caption(), "Select Maximum Search Months:");
    EXPECT_EQ(leftCaption->width(), 145);
    EXPECT_EQ(left->findChild<QComboBox*>()->width(), 100);
    EXPECT_LT(leftCaption->geometry().right(), left->findChild<QComboBox*>()->geometry().left());

    auto* topCaption = top->findChild<QLabel*>();
    EXPECT_EQ(top->CaptionPosition(), CaptionPlace::Top);
    EXPECT_LE(topCaption->geometry().bottom(), top->findChild<QComboBox*>()->geometry().top());
    EXPECT_TRUE(top->CaptionAlignment() & Qt::AlignHCenter);

    EXPECT_FALSE(bare->findChild<QLabel*>()->isVisible());  // no caption, no caption part
    // A width of 0 hides the caption although its text is still set.
    left->SetCaptionCtlWidth(0);
    EXPECT_FALSE(leftCaption->isVisible());

    // "&" marks the key that moves the focus to the editor.
    left->SetCaption("F&ormat File:");
    EXPECT_EQ(leftCaption->buddy(), left->findChild<QComboBox*>());
}

// Enabled and Visible report what was set on the control itself, whereas Qt's isEnabled and
// isVisible also depend on the window around it.
TEST(ZRVControls, EnabledAndVisibleAreTheControlsOwn)
{
    QWidget window;
    auto* list = new ZRVDropList(&window);
    auto* check = new ZRVChkBox(&window);
    window.setEnabled(false);  // a window disabled while it waits for the host
    EXPECT_TRUE(list->Enabled());
    EXPECT_TRUE(check->Enabled());
    list->SetEnabled(false);
    window.setEnabled(true);
    // Enabling the window again must not revive a control that was disabled by itself.
    EXPECT_FALSE(list->Enabled());
    EXPECT_TRUE(list->Visible());  // the window is not shown, the control is not hidden
    list->SetVisible(false);
    EXPECT_FALSE(list->Visible());
    check->SetToolTipText("Automatically open PDF after download.");
    EXPECT_EQ(check->ToolTipText(), "Automatically open PDF after download.");
}

TEST(ZRVControls, ProgressMeter)
{
    ZRVProgressMeter meter;
    EXPECT_EQ(meter.Max(), 100);
    meter.SetValue(38);
    EXPECT_EQ(meter.Value(), 38);
    meter.SetValue(160);  // more than the maximum shows full
    EXPECT_EQ(meter.Value(), 100);
    meter.SetValue(-5);
    EXPECT_EQ(meter.Value(), 0);
    meter.SetValue(90);
    // Lowering the maximum pulls the stored 90 down to 40, so the value cannot stay above it.
    meter.SetMax(40);
    EXPECT_EQ(meter.Value(), 40);
    // 16711680 is 0xFF0000. Blue is the highest of the three bytes here, while in the usual web
    // order the same number would be red.
    meter.SetFloodColor(16711680);  // pure blue
    EXPECT_EQ(meter.FloodColor(), 16711680u);
    EXPECT_EQ(meter.palette().color(QPalette::Highlight), QColor(0, 0, 255));
    EXPECT_EQ(meter.text(), QString());
    EXPECT_FALSE(meter.isTextVisible());
    meter.SetCaption("50% done");
    EXPECT_EQ(meter.text(), "50% done");
    EXPECT_TRUE(meter.isTextVisible());
}

// Checks the conversion both ways. Red is the lowest byte, green the next and blue the third, so
// 0x00123456 is red 0x56, green 0x34 and blue 0x12.
TEST(ZRVControls, OldStyleColourNumbers)
{
    const std::vector<std::pair<uint32_t, QColor>> cases = {
        {0x000000FFu, QColor(255, 0, 0)},      // red in the lowest byte
        {0x0000FF00u, QColor(0, 255, 0)},
        {16711680u, QColor(0, 0, 255)},        // the splash meter's pure blue
        {0x0080FF80u, QColor(128, 255, 128)},  // light green
        {0x00123456u, QColor(0x56, 0x34, 0x12)},
        {0u, QColor(0, 0, 0)},
    };
    for (const auto& [number, colour] : cases) {
        EXPECT_EQ(ColorFromNumber(number), colour) << number;
        EXPECT_EQ(NumberFromColor(colour), number) << number;
    }
    EXPECT_FALSE(ColorFromNumber(0x8000000Fu).isValid());  // a system colour, not a plain one
    // An invalid colour gives the same 0 as black, so the number cannot be turned back into "no
    // colour".
    EXPECT_EQ(NumberFromColor(QColor()), 0u);
    // Transparency has no place in the number and is dropped.
    EXPECT_EQ(NumberFromColor(QColor(0, 0, 255, 10)), 16711680u);
}

TEST(ZRVControls, LongListsFillAtOnce)
{
    // The vertical-spacing list of the PDF window: 4800 entries, entry 1013 selected.
    QStringList entries;
    // The texts start from 0 and the entries from 1, so entry 1013 reads "1012" and "4799" is
    // entry 4800.
    for (int k = 0; k < 4800; ++k)
        entries.append(QString::number(k));
    ZRVDropList list;
    int added = 0;
    // Keeps just the latest number, so 4800 afterwards shows that the announcements reached the
    // last entry.
    QObject::connect(&list, &ZRVListBase::ListItemAdded, [&](int item, const QString&) { added = item; });
    list.LoadList(entries);
    EXPECT_EQ(added, 4800);
    EXPECT_EQ(list.ListCount(), 4800);
    EXPECT_EQ(list.NewIndex(), 4799);
    list.SetListIndex(1013);
    EXPECT_EQ(list.Text(), "1012");
    EXPECT_EQ(list.Find("4799"), 4800);
}

}  // namespace
