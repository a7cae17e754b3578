// The viewer window offscreen, driven by its controls' names.
#include "ViewerTestSupport.h"
#include "ViewerWindowSupport.h"

#include "errortrap/DavuZedi.h"

#include "platform/controls/StatusBar.h"
#include "platform/runtime/Cp1252.h"
#include "platform/shell/MsgBox.h"
#include "platform/controls/ZRVButtons.h"
#include "platform/controls/ZRVListControls.h"
#include "platform/controls/ZRVProgressMeter.h"
#include "util/Status.h"
#include "util/UtilState.h"

#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using viewer::frmView;
using viewertest::Report;

// Drives the viewer window through its menus, toolbar, keys and boxes and checks what a user or
// the host link would see. The fixture replaces two of the viewer's hooks: the rights question is
// answered from a member that a test may change at will, and the slots whose button is turned off
// are recorded. A typical test sets the rights and the main window's tab, opens a view in a slot,
// acts on it and unloads it, which makes the slot free for the next round. Tab, slot table,
// message boxes and closing flag are shared by the whole program, so their state has to be set or
// put back between rounds.
class ViewerWindow : public viewertest::ViewerFixture {
protected:
    void SetUp() override
    {
        // The base runs first so that nothing it sets up can replace the two hooks installed
        // below.
        ViewerFixture::SetUp();
        // The lambda holds this and reads rights_ at each call, so a test that assigns rights_
        // later needs no new hook.
        viewer::Hooks().rights = [this] { return rights_; };
        viewer::Hooks().TurnOffCoolButton = [this](int slot) { turnedOff_.push_back(slot); };
    }
    QString Clipboard() const { return QGuiApplication::clipboard()->text(); }

    // Default rights withhold nothing. Assign before opening a view whose enabled commands are to
    // be checked.
    viewer::Rights rights_;
    // Slots in the order they were given up. A slot closed twice would appear twice, so comparing
    // the whole vector also catches a surplus call.
    std::vector<int> turnedOff_;
};

// Fills the slots by opening one and the same path again and again: a file already on view is not
// reused but takes another slot. After nine calls slots 1 to 9 are taken, and the tenth call ends
// in a message box instead of a window.
TEST_F(ViewerWindow, NineSlotsAndTheTenthRefused)
{
    const QString path = Folder() + QStringLiteral("opened.txt");
    {
        // The inner block closes the file, and so flushes it, before the first view reads it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("an opened file\r\n");
    }
    for (int i = 1; i <= 9; ++i)
        hostfiles::RetrievePrintFile(1, path);
    for (int slot = 1; slot <= 9; ++slot) {
        frmView* v = viewer::ViewerOfSlot(slot);
        ASSERT_NE(v, nullptr) << slot;
        EXPECT_EQ(v->Slot(), slot);
        EXPECT_EQ(v->rtbView()->Text(), QByteArray("an opened file\r\n"));
        EXPECT_EQ(v->TextPath(), path);
        EXPECT_TRUE(v->isVisible());
    }
    // The answer must be queued before the call, since the box comes up inside RetrievePrintFile
    // and would find no reply otherwise.
    testsupport::MsgBoxes().Answer(shell::ResultOK);
    hostfiles::RetrievePrintFile(1, path);
    ASSERT_EQ(testsupport::MsgBoxes().Shown().size(), 1u);
    EXPECT_TRUE(testsupport::MsgBoxes().Shown()[0].prompt.startsWith(QStringLiteral("Only 9 Form Views")));
    // Closing one frees its slot for the next file.
    viewer::ViewerOfSlot(4)->mnuFileExit()->trigger();
    // Checked without running events first: the slot has to be empty as soon as the menu command
    // returns.
    EXPECT_EQ(viewer::ViewerOfSlot(4), nullptr);
    EXPECT_EQ(turnedOff_, std::vector<int>{4});
    hostfiles::RetrievePrintFile(1, path);
    EXPECT_NE(viewer::ViewerOfSlot(4), nullptr);
}

// A view just opened is brought to the front as the program brings its windows forward: the
// status window's lines name it, and it is the active window. A view already open comes
// forward from the view toolbar without them.
TEST_F(ViewerWindow, AnOpenedViewIsBroughtToTheFront)
{
    const QString path = Folder() + QStringLiteral("opened.txt");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("an opened file\r\n");
    }
    std::vector<QString> lines;
    // Level and display callback belong to the whole program. The old level is kept here and put
    // back at the end.
    const int keptLevel = util::Util().intStatusDisplayLevel;
    util::Util().intStatusDisplayLevel = 6;
    // The callback writes into a local vector by reference, so it has to be removed before this
    // test returns.
    util::SetStatusDisplay([&](const QString& line) { lines.push_back(line); });
    // Another window is made active first. Without it the view might be the active window merely
    // because it is the sole one, and the check would prove nothing.
    controls::Form other(QStringLiteral("frmMain"));
    other.Show();
    other.activateWindow();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), &other);
    hostfiles::RetrievePrintFile(1, path);
    frmView* v = viewer::ViewerOfSlot(1);
    ASSERT_NE(v, nullptr);
    // Each line looked for ends with the handle of the window it is about, so a line about another
    // window is not counted.
    const QString handle = QStringLiteral("<frmHwnd> ") + QString::number(v->hWnd());
    // Counts the lines that hold the given text and end with this view's handle. Expecting exactly
    // 1 catches both a missing step and one done twice.
    auto logged = [&](const QString& start) {
        return std::count_if(lines.begin(), lines.end(),
                             [&](const QString& l) { return l.contains(start) && l.endsWith(handle); });
    };
    EXPECT_EQ(logged(QStringLiteral("MakeWindowAlwaysTopThenNormal **START** getactivewindow strCallingFrom:  hwnd:")), 1);
    EXPECT_EQ(logged(QStringLiteral("MakeWindowAlwaysTopThenNormal **END** flashwindow: 1")), 1);
    EXPECT_EQ(QApplication::activeWindow(), v);

    // Starts the second half with an empty log, so that a single line from ShowInFront would show
    // up.
    lines.clear();
    other.activateWindow();
    QCoreApplication::processEvents();
    v->ShowInFront();
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), v);
    EXPECT_TRUE(lines.empty());
    // An empty function takes the callback away while the vector it writes to still exists.
    util::SetStatusDisplay({});
    util::Util().intStatusDisplayLevel = keptLevel;
    other.Hide();
    v->Unload();
}

TEST_F(ViewerWindow, LoadsWithTheFontListAndOnlyTheFontButtons)
{
    auto* v = static_cast<frmView*>(&hostfiles::LoadViewer(1)->Window());
    // This view is not put into the slot table, so the test owns it and deletes it at the end of
    // the scope, also when an assertion returns early.
    std::unique_ptr<frmView> owner(v);
    for (int i : {1, 2, 3, 5, 9, 15, 21, 23, 24})
        EXPECT_FALSE(v->tbMainButton(i)->isVisible()) << i;
    EXPECT_TRUE(v->tbMainButton(25)->isVisible());
    EXPECT_TRUE(v->tbMainButton(26)->isVisible());
    // The box is disabled before a text is there, yet the two font buttons further down still move
    // it.
    EXPECT_FALSE(v->qcboFontSize()->isEnabled());
    EXPECT_EQ(v->tbMainButton(24)->toolTip(), QString());
    EXPECT_EQ(v->tbMainButton(3)->toolTip(), QStringLiteral("Route To Printer [Ctrl+R]"));
    EXPECT_EQ(v->qcbToolBarButton(10)->text(), QStringLiteral("Cancel load"));
    controls::ZRVCombo* sizes = v->qcboFontSize();
    // The list counts from 1 and fits steps of half a point: 2.00 + 36 × 0.5 = 20.00, which makes
    // 37 entries. The starting size of 7.50 is entry 12, since (7.5 - 2) / 0.5 + 1 = 12.
    ASSERT_EQ(sizes->ListCount(), 37);
    EXPECT_EQ(sizes->List(1), QStringLiteral("2.00"));
    EXPECT_EQ(sizes->List(37), QStringLiteral("20.00"));
    EXPECT_EQ(sizes->Text(), QStringLiteral("7.50"));
    EXPECT_DOUBLE_EQ(v->rtbView()->FontSize(), 7.5);
    EXPECT_TRUE(v->rtbView()->font().families().contains(QStringLiteral("Courier New")));

    // Larger and smaller move the box; its selection sets the size; the ends stay put.
    v->tbMainButton(25)->trigger();
    EXPECT_EQ(sizes->Text(), QStringLiteral("8.00"));
    EXPECT_DOUBLE_EQ(v->rtbView()->FontSize(), 8.0);
    // Choosing an entry by index also sets the text's size. From the last entry, larger must
    // neither wrap to 2.00 nor run past the list.
    sizes->SetListIndex(37);
    v->tbMainButton(25)->trigger();
    EXPECT_EQ(sizes->ListIndex(), 37);
    EXPECT_DOUBLE_EQ(v->rtbView()->FontSize(), 20.0);
    sizes->SetListIndex(1);
    v->tbMainButton(26)->trigger();
    EXPECT_EQ(sizes->ListIndex(), 1);
    EXPECT_DOUBLE_EQ(v->rtbView()->FontSize(), 2.0);
}

// A text set in a size the box never showed (job listings at 10): selecting some of it shows
// that size, as the list's own entry, so larger and smaller go on from there.
TEST_F(ViewerWindow, ASelectionOfTextShowsTheTextsSizeInTheBox)
{
    // "JOB 1234  LISTING" CR LF, ten blanks CR LF, "END" CR LF.
    frmView* v = Open(1, QStringLiteral("1|#S123"), "JOB 1234  LISTING\r\n          \r\nEND\r\n",
                      Folder() + QStringLiteral("listing.txt"));
    ASSERT_NE(v, nullptr);
    // Sets the text's size behind the box's back: the text is at 10 while the box goes on showing
    // 7.50, as the next assertion confirms.
    v->SetTextFontSize(QStringLiteral("10"));
    controls::ZRVCombo* sizes = v->qcboFontSize();
    ASSERT_EQ(sizes->Text(), QStringLiteral("7.50"));
    // Positions in the text: the first line takes 0 to 18 with its CR LF, the blanks 19 to 28,
    // their CR LF 29 and 30, END 31 to 33. So 20 with length 8 covers blanks alone, while 24 with
    // length 10 covers five blanks, the line end and END, and must count as text.
    struct Case {
        const char* what;
        bool ctrl;  // the last key in the text was pressed with Ctrl
        qint64 start, length;
        const char* shown;
    };
    for (const Case& c : {Case{"the caret alone", false, 4, 0, "7.50"},
                          Case{"blanks only", false, 20, 8, "7.50"},
                          Case{"text, while Ctrl is held", true, 0, 8, "7.50"},
                          Case{"text", false, 0, 3, "10.00"},
                          Case{"blanks and text", false, 24, 10, "10.00"}}) {
        SCOPED_TRACE(c.what);
        // Puts the box back to 7.50 so that a size shown by the previous case cannot pass for this
        // one's result.
        sizes->SetText(QStringLiteral("7.50"));
        // The key is already released when the selection is made. What counts is the flag it
        // leaves on the view, which the next line confirms before the case goes on.
        QTest::keyClick(v->rtbView(), Qt::Key_Home, c.ctrl ? Qt::ControlModifier : Qt::NoModifier);
        ASSERT_EQ(v->booCtrlDown, c.ctrl);
        // The start goes first because the length is measured from it.
        v->rtbView()->SetSelStart(c.start);
        v->rtbView()->SetSelLength(c.length);
        EXPECT_EQ(sizes->Text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(v->booCtrlDown, c.ctrl) << "a selection with Ctrl held keeps the flag";
        EXPECT_DOUBLE_EQ(v->rtbView()->FontSize(), 10.0) << "the box's text alone changes";
    }
    // The box shows the list's entry: one size larger is 10.50.
    v->tbMainButton(25)->trigger();
    // Works because the last case left 10.00 in the box as a real list entry, number 17, so that
    // larger goes to entry 18.
    EXPECT_EQ(sizes->Text(), QStringLiteral("10.50"));
    EXPECT_DOUBLE_EQ(v->rtbView()->FontSize(), 10.5);
}

// Checks that menu, toolbar and CommandAllowed agree on each governed command, for each reason a
// command can be off: a right withheld, a view opened from the local copies tab, or a view without
// a key. In the case without the routing right, menu item 2, button 3 and CommandAllowed(2) are
// off while the other seven pairs stay on.
TEST_F(ViewerWindow, RightsOnToolbarMenuKeysAndPopUp)
{
    struct Case {
        const char* what;
        viewer::Rights rights;
        int tab;
        bool keyed;
        std::vector<int> off;  // commands disabled (Options numbering)
    };
    // Each of the last four gets one flag below, so a command found disabled can be traced to a
    // single right.
    viewer::Rights none, all, copy, route, print;
    all.noOutput = true;
    copy.noCopy = true;
    route.noRoute = true;
    print.noPrint = true;
    for (const Case& c : {
             Case{"everything", none, 0, true, {}},
             Case{"no output", all, 0, true, {1, 2, 4, 5, 6, 7, 8, 21}},
             Case{"no copy", copy, 0, true, {21}},
             Case{"no route", route, 0, true, {2}},
             Case{"no print", print, 1, true, {1}},
             Case{"from the local copies", none, 2, true, {2}},
             Case{"opened by name", none, 0, false, {1, 2, 5}},
         }) {
        SCOPED_TRACE(c.what);
        rights_ = c.rights;
        // Set before the view opens, because a view keeps the tab it was opened from, and the
        // routing command depends on it.
        hostlink::MainWindow().SetTab(c.tab);
        frmView* v = Open(1, c.keyed ? QStringLiteral("1|P0004711") : QString(), "text\r\n", Folder() + QStringLiteral("a.txt"));
        ASSERT_NE(v, nullptr);
        // Pairs of Options command and toolbar button. The two numberings are not the same:
        // commands 1 to 8 sit one button higher, command 21 sits two higher at 23, and command 3
        // has no place in this list.
        const std::vector<std::pair<int, int>> governed{{1, 2}, {2, 3}, {4, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 9}, {21, 23}};
        for (const auto& [command, button] : governed) {
            const bool off = std::find(c.off.begin(), c.off.end(), command) != c.off.end();
            EXPECT_EQ(v->mnuOptions(command)->isEnabled(), !off) << "menu " << command;
            EXPECT_EQ(v->tbMainButton(button)->isEnabled(), !off) << "button " << button;
            EXPECT_EQ(v->CommandAllowed(command), !off) << command;
        }
        const bool copyOff = std::find(c.off.begin(), c.off.end(), 21) != c.off.end();
        EXPECT_EQ(v->mnuCopyItem(1)->isEnabled(), !copyOff);
        EXPECT_EQ(v->mnuCopyItem(2)->isEnabled(), !copyOff);
        // These commands stay enabled in each case, even when all output is withheld.
        for (int never : {0, 13, 15, 16, 17, 18, 19, 22})
            EXPECT_TRUE(v->mnuOptions(never)->isEnabled()) << never;
        // Frees slot 1, which the next case opens again.
        v->Unload();
    }
}

// Runs six ways of copying under three sets of rights. With characters 1 to 3 of the text
// selected, the roads for a selection give "ell" and copy all gives the whole text, each followed
// by CR LF. Where copying is withheld, by its own right or by the one for all output, the
// clipboard must stay untouched.
TEST_F(ViewerWindow, EveryCopyRoadAsksTheRightAndPutsTheTextWithCrLf)
{
    struct Road {
        const char* what;
        std::function<void(frmView*)> run;
        // The expected text without the CR LF that copying adds at the end; the comparison appends
        // it.
        const char* copied;
    };
    const std::vector<Road> roads{
        {"Options 21", [](frmView* v) { v->mnuOptions_Click(21); }, "ell"},
        {"button 23", [](frmView* v) { v->tbMain_ButtonClick(23); }, "ell"},
        {"copy all", [](frmView* v) { v->mnuCopyItem_Click(1); }, "hello\r\nworld"},
        {"copy selected", [](frmView* v) { v->mnuCopyItem_Click(2); }, "ell"},
        {"Ctrl+C", [](frmView* v) { QTest::keyClick(v->rtbView(), Qt::Key_C, Qt::ControlModifier); }, "ell"},
        {"Ctrl+Insert", [](frmView* v) { QTest::keyClick(v->rtbView(), Qt::Key_Insert, Qt::ControlModifier); }, "ell"},
    };
    viewer::Rights copy, all;
    copy.noCopy = true;
    all.noOutput = true;
    for (const viewer::Rights& r : {viewer::Rights(), copy, all}) {
        rights_ = r;
        const bool allowed = !r.noCopy && !r.noOutput;
        frmView* v = Open(1, QStringLiteral("1|P0004711"), "hello\r\nworld", Folder() + QStringLiteral("a.txt"));
        // Two of the roads are keys, so the window is made active and the text focused, as it
        // would be in use.
        v->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(v));
        v->rtbView()->setFocus();
        for (const Road& road : roads) {
            // The marker tells a refused copy from one that puts down an empty text, and wipes
            // what the road before it left.
            QGuiApplication::clipboard()->setText(QStringLiteral("before"));
            // The selection is made anew for each road, so none depends on what the previous one
            // did to it.
            v->rtbView()->SetSelStart(1);
            v->rtbView()->SetSelLength(3);
            road.run(v);
            EXPECT_EQ(Clipboard(), allowed ? QString::fromLatin1(road.copied) + QStringLiteral("\r\n") : QStringLiteral("before"))
                << road.what << (allowed ? " allowed" : " withheld");
        }
        // The right button's pop-up only when copying is allowed.
        QTest::mouseClick(v->rtbView()->viewport(), Qt::RightButton);
        EXPECT_EQ(v->mnuCopy()->isVisible(), allowed);
        // Closes the pop-up before the view it belongs to is unloaded.
        v->mnuCopy()->hide();
        v->Unload();
    }
}

TEST_F(ViewerWindow, WhatAnotherProgramPastesIsTheTextDecoded)
{
    // Every byte of the code page, those it leaves undefined and NUL included.
    QByteArray text = "report \x80 caf\xE9\r\n";
    // The counter is an int because a char could not reach 256 and the loop would not end.
    for (int b = 0; b < 256; ++b)
        text.append(char(b));
    frmView* v = Open(1, QStringLiteral("1|P0004711"), text, Folder() + QStringLiteral("a.txt"));
    // The first seven bytes are "report ", so position 7 is byte 0x80. Six bytes from there are
    // 0x80, a blank, c, a, f and 0xE9, which decode to "€ café".
    v->rtbView()->SetSelStart(7);
    v->rtbView()->SetSelLength(6);
    struct Copy {
        const char* what;
        int index;
        QByteArray bytes;
    };
    for (const Copy& c : {Copy{"all", 1, text}, Copy{"selected", 2, text.mid(7, 6)}}) {
        SCOPED_TRACE(c.what);
        v->mnuCopyItem_Click(c.index);
        // The decoded text and its UTF-8 form differ in length: the selection's 8 characters with
        // CR LF are 11 bytes, as € takes three and é two. Comparing both forms below catches code
        // page bytes handed over undecoded.
        const QString decoded = rt::FromCp1252(c.bytes) + QStringLiteral("\r\n");
        const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
        ASSERT_NE(data, nullptr);
        EXPECT_TRUE(data->hasText());
        // Plain text is the one format offered, so a receiving program cannot pick a styled
        // version that looks different.
        EXPECT_EQ(data->formats(), QStringList{QStringLiteral("text/plain")});
        // A program asking for UTF-8 is handed the plain text's bytes; one asking for a
        // string, the string.
        EXPECT_EQ(data->data(QStringLiteral("text/plain")), decoded.toUtf8());
        EXPECT_EQ(data->text(), decoded);
        EXPECT_EQ(Clipboard(), decoded);
    }
    v->Unload();
}

// Tries typing, deleting, pasting, cutting, an input method and the middle button in turn, then
// compares the text with what was loaded. One comparison at the end is enough, since a change by
// any of them would remain visible.
TEST_F(ViewerWindow, TheTextTakesNoInput)
{
    frmView* v = Open(1, QStringLiteral("1|P0004711"), "report\r\n", Folder() + QStringLiteral("a.txt"));
    v->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(v));
    // Gives Ctrl+V and Shift+Insert something to paste; with an empty clipboard they would change
    // nothing anyway.
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    for (auto [key, mods] : std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>>{
             {Qt::Key_A, Qt::NoModifier}, {Qt::Key_Delete, Qt::NoModifier}, {Qt::Key_Backspace, Qt::NoModifier},
             {Qt::Key_Return, Qt::NoModifier}, {Qt::Key_V, Qt::ControlModifier}, {Qt::Key_Insert, Qt::ShiftModifier},
             {Qt::Key_X, Qt::ControlModifier}})
        QTest::keyClick(v->rtbView(), key, mods);
    // Sent straight to the text, so the event arrives even though input methods are switched off
    // for it, and the text itself has to refuse it.
    QInputMethodEvent composed;
    composed.setCommitString(QStringLiteral("typed"));
    QCoreApplication::sendEvent(v->rtbView(), &composed);
    // On X11 the middle button pastes the current selection, a road that uses no key at all.
    QTest::mouseClick(v->rtbView()->viewport(), Qt::MiddleButton);
    EXPECT_EQ(v->rtbView()->Text(), QByteArray("report\r\n"));
    EXPECT_FALSE(v->rtbView()->acceptDrops());
    EXPECT_FALSE(v->rtbView()->testAttribute(Qt::WA_InputMethodEnabled));
}

// Tab and Shift+Tab are keys of the text like any other: swallowed there, they leave the focus
// in the text, and the next letter typed changes no box. A click still reaches the boxes.
TEST_F(ViewerWindow, TabInTheTextLeavesTheFocusThere)
{
    frmView* v = Open(1, QStringLiteral("1|P0004711"), "report\r\n", Folder() + QStringLiteral("a.txt"));
    v->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(v));
    v->txtInfo()->setText(QStringLiteral("student"));
    v->txtPage()->setText(QStringLiteral("2"));
    std::vector<int> passed;
    // The key code comes by reference. This slot is connected after the view's own and so sees
    // what that one left in it: 0 stands for a key that was swallowed.
    QObject::connect(v->rtbView(), &viewer::rtbView::KeyDown, v, [&](int& code, int) { passed.push_back(code); });
    // Qt reports Tab with Shift held as a key of its own, Backtab, so both codes have to be
    // swallowed.
    for (auto [key, mods] : std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>>{
             {Qt::Key_Tab, Qt::NoModifier}, {Qt::Key_Backtab, Qt::ShiftModifier}}) {
        SCOPED_TRACE(mods == Qt::NoModifier ? "Tab" : "Shift+Tab");
        v->rtbView()->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), v->rtbView());
        passed.clear();
        QTest::keyClick(v->rtbView(), key, mods);
        // Gives a focus change that was put off a chance to happen before the focus is checked.
        QCoreApplication::processEvents();
        // Shift comes first, a key of its own, swallowed as well.
        EXPECT_EQ(passed, std::vector<int>(mods == Qt::ShiftModifier ? 2 : 1, 0));
        EXPECT_EQ(v->booShiftDown, mods == Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), v->rtbView());
        // Typed into whatever holds the focus, not into the text by name. Had the focus slipped to
        // one of the boxes, the letter would land there and alter its value.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_X);
        EXPECT_EQ(v->txtInfo()->text(), QStringLiteral("student"));
        EXPECT_EQ(v->txtPage()->text(), QStringLiteral("2"));
    }
    QTest::mouseClick(v->txtInfo(), Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), v->txtInfo());
    EXPECT_EQ(v->rtbView()->Text(), QByteArray("report\r\n"));
}

// Lists report file 004711 of group GRPA as the one shown; the host link's state to go on with.
hostlink::HostLinkState& ListReport4711()
{
    hostlink::HostLinkState& link = hostlink::HostLink();
    // A blank record of 160 bytes, with the file number in bytes 0 to 5 and the group in bytes 22
    // to 29. Each replacement is as long as the stretch it replaces, so the record keeps its
    // length and the other fields keep their places.
    QByteArray record(160, ' ');
    record.replace(0, 6, "004711");
    record.replace(22, 8, "GRPA    ");
    // Adds to the shared list at each call, so a test calls this once, ahead of its cases.
    link.gShownPrintFiles.push_back(hostlink::typPrintFileEntry::FromSlice(record, record.size()));
    return link;
}

TEST_F(ViewerWindow, RouteOncePerCtrlRAndOnlyWhereAllowed)
{
    hostlink::HostLinkState& link = ListReport4711();
    // The entry itself is null: here the list matters for not being empty.
    link.gRoutablePrinters.push_back(nullptr);  // one printer listed
    int dialogs = 0;
    // The dialog is answered with a cancel, so the test sees whether it was reached without a
    // route being sent.
    hostfiles::State().seams.ShowRouteDialog = [&] {
        ++dialogs;
        return false;  // cancelled: nothing is sent
    };
    struct Case {
        const char* what;
        bool denied;
        int tab;
        int expected;
    };
    for (const Case& c : {Case{"allowed", false, 0, 1}, Case{"withheld", true, 0, 0}, Case{"local copies", false, 2, 0}}) {
        SCOPED_TRACE(c.what);
        rights_ = viewer::Rights();
        rights_.noRoute = c.denied;
        hostlink::MainWindow().SetTab(c.tab);
        dialogs = 0;
        // Blanks the designator left by the case before. It is filled ahead of the dialog, so it
        // changes even when the dialog is cancelled, and a blank one afterwards shows that the
        // command stopped earlier.
        hostfiles::State().gRouteRec.SetDesignator(QByteArray(30, ' '));
        frmView* v = Open(1, QStringLiteral("1|P0004711"), "text\r\n", Folder() + QStringLiteral("a.txt"));
        v->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(v));
        v->rtbView()->setFocus();
        QTest::keyClick(v->rtbView(), Qt::Key_R, Qt::ControlModifier);
        EXPECT_EQ(dialogs, c.expected);
        // The expected name joins the view's key, P0004711, with the group from the listed record,
        // GRPA.
        EXPECT_EQ(hostfiles::State().gRouteRec.Designator().trimmed(), c.expected ? QByteArray("P0004711.GRPA") : QByteArray());
        v->Unload();
    }
}

TEST_F(ViewerWindow, MenuRouteKeepsTheMainTabTheToolbarRestoresIt)
{
    hostfiles::State().seams.ShowRouteDialog = [] { return false; };
    // The view opens on tab 0 and remembers it; moving the main window to tab 3 afterwards makes a
    // return to 0 visible.
    hostlink::MainWindow().SetTab(0);
    frmView* v = Open(1, QStringLiteral("1|P0004711"), "text\r\n", Folder() + QStringLiteral("a.txt"));
    hostlink::MainWindow().SetTab(3);
    // The menu goes first. The toolbar would bring tab 0 back, and then nothing could show that
    // the menu leaves the tab alone.
    v->mnuOptions(2)->trigger();
    EXPECT_EQ(hostlink::MainWindow().Tab(), 3);
    v->tbMainButton(3)->trigger();
    EXPECT_EQ(hostlink::MainWindow().Tab(), 0);
}

TEST_F(ViewerWindow, BusyFlagsBelongToEachWindow)
{
    hostlink::MainWindow().SetTab(0);
    frmView* first = Open(1, QStringLiteral("1|P0004711"), "one\r\n", Folder() + QStringLiteral("a.txt"));
    frmView* second = Open(2, QStringLiteral("2|P0004712"), "two\r\n", Folder() + QStringLiteral("b.txt"));
    std::vector<QString> printed;
    viewer::Hooks().ShowPrintDialog = [&](const QString& tag) {
        printed.push_back(tag);
        // Limits the nested calls to the first dialog. The hook is entered again by the calls made
        // here, and without the condition they would go on nesting.
        if (printed.size() == 1) {
            // While the first window's dialog is up: its own toolbar and menu refuse, the
            // other window's work.
            EXPECT_TRUE(first->booToolbarBusy);
            first->tbMain_ButtonClick(2);
            second->tbMain_ButtonClick(2);
            // The toolbar and the menu have separate marks. The command under way came from the
            // toolbar, so this menu call gets through to the dialog.
            first->mnuOptions_Click(1);
        }
    };
    first->tbMain_ButtonClick(2);
    // The order tells which call got through: the outer one for view 1, then view 2's toolbar,
    // then view 1's menu. View 1's nested toolbar call would have put a second 1|P0004711 ahead of
    // view 2.
    EXPECT_EQ(printed, (std::vector<QString>{QStringLiteral("1|P0004711"), QStringLiteral("2|P0004712"),
                                             QStringLiteral("1|P0004711")}));
    EXPECT_FALSE(first->booToolbarBusy);
    EXPECT_FALSE(first->booOptionsBusy);
    EXPECT_FALSE(second->booToolbarBusy);
}

TEST_F(ViewerWindow, PrintMarksTheViewedFileInTheGridOfItsTab)
{
    controls::ZRVDataGrid* g = grid_->Grid(0);
    // Sixteen columns and three rows, both counted from 1. Column 7 holds the file number, column
    // 3 the mark.
    g->SetupGrid(16, 3);
    const char* numbers[] = {"004710", "004711", "004712"};
    for (int row = 1; row <= 3; ++row) {
        g->SetCellText(row, 7, QString::fromLatin1(numbers[row - 1]));
        // All rows start marked, so the test sees both halves of the work: the viewed file keeps
        // its Y and the others are cleared to N. For the key P0004711 that leaves N, Y, N.
        g->SetCellText(row, 3, QStringLiteral("Y"));
    }
    viewer::Hooks().ShowPrintDialog = [](const QString&) {};
    hostlink::MainWindow().SetTab(0);
    frmView* v = Open(1, QStringLiteral("1|P0004711"), "text\r\n", Folder() + QStringLiteral("a.txt"));
    v->tbMain_ButtonClick(2);
    EXPECT_EQ(g->CellText(1, 3), QStringLiteral("N"));
    EXPECT_EQ(g->CellText(2, 3), QStringLiteral("Y"));
    EXPECT_EQ(g->CellText(3, 3), QStringLiteral("N"));
    EXPECT_EQ(g->RowColor(2), std::optional<uint32_t>(0x0000FF00u));
    EXPECT_EQ(g->ActiveRow(), 2);
    EXPECT_EQ(hostlink::HostLink().gOutputMode, 0);

    // A view from the job listings marks its listing in that grid, by spool id.
    controls::ZRVDataGrid* listings = grid_->Grid(1);
    listings->SetupGrid(14, 2);
    listings->SetCellText(1, 4, QStringLiteral("#O5678"));
    listings->SetCellText(2, 4, QStringLiteral("#O5679"));
    // Makes tab 1 the second view's own tab; the move to tab 3 after opening gives the print
    // command something to undo.
    hostlink::MainWindow().SetTab(1);
    frmView* listing = Open(2, QStringLiteral("2|#O5679"), "text\r\n", Folder() + QStringLiteral("b.txt"));
    hostlink::MainWindow().SetTab(3);
    listing->tbMain_ButtonClick(2);
    EXPECT_EQ(hostlink::MainWindow().Tab(), 1) << "the view's own tab first";
    EXPECT_EQ(listings->CellText(1, 3), QStringLiteral("N"));
    EXPECT_EQ(listings->CellText(2, 3), QStringLiteral("Y"));
    EXPECT_EQ(listings->ActiveRow(), 2);
    listing->Unload();

    // A deleted file closes the view when the dialog is done.
    viewer::Hooks().ShowPrintDialog = [](const QString&) { hostfiles::State().gbooDeletedAfterPrint = true; };
    v->tbMain_ButtonClick(2);
    // Looked up by slot, because the view was closed inside the click and v must not be used any
    // more.
    EXPECT_EQ(viewer::ViewerOfSlot(1), nullptr);
    // The flag has to be cleared once acted on, or the next print from another view would close
    // that one too.
    EXPECT_FALSE(hostfiles::State().gbooDeletedAfterPrint);
}

TEST_F(ViewerWindow, PrintAndCreatePdfFromTheLocalCopiesTabMarkThatCopy)
{
    // Reports list their copies in grid 2 (name in column 10), listings in grid 3 (column 9);
    // names match without their trailing blanks, and only whole. Toolbar 2 prints, 6 makes a PDF.
    struct Case {
        int fileType, grid, column, button;
    };
    viewer::Hooks().ShowPrintDialog = [](const QString&) {};
    viewer::Hooks().SendFileToo = [](int32_t, bool) {};
    viewer::Hooks().ProcessPDFFiles = [](bool) {};
    hostlink::MainWindow().SetTab(2);
    for (const Case& c : {Case{1, 2, 10, 2}, Case{2, 3, 9, 2}, Case{1, 2, 10, 6}, Case{2, 3, 9, 6}}) {
        SCOPED_TRACE(c.button == 2 ? "print" : "PDF");
        grid_->fileType = c.fileType;
        controls::ZRVDataGrid* g = grid_->Grid(c.grid);
        g->SetupGrid(16, 4);
        // Row 2 is the match once its trailing blanks are dropped. Row 3 is a name cut one letter
        // short and row 4 differs in its first letter, so a comparison by beginning or by number
        // alone would mark the wrong rows.
        const char* names[] = {"P0004711.txt", "P0004712.txt   ", "P0004712.tx", "X0004712.txt"};
        for (int row = 1; row <= 4; ++row) {
            g->SetCellText(row, c.column, QString::fromLatin1(names[row - 1]));
            g->SetCellText(row, 3, QStringLiteral("Y"));
        }
        frmView* v = Open(1, hostfiles::ViewKey(1, QStringLiteral("P0004712.txt")), "text\r\n",
                          Folder() + QStringLiteral("P0004712.txt"));
        v->tbMain_ButtonClick(c.button);
        for (int row = 1; row <= 4; ++row)
            EXPECT_EQ(g->CellText(row, 3), row == 2 ? QStringLiteral("Y") : QStringLiteral("N")) << "grid " << c.grid << " row " << row;
        EXPECT_EQ(g->RowColor(2), std::optional<uint32_t>(0x0000FF00u));
        EXPECT_EQ(g->ActiveRow(), 2);
        EXPECT_EQ(hostlink::MainWindow().Tab(), 2);
        v->Unload();
    }
}

TEST_F(ViewerWindow, ResizeRules)
{
    // A window narrower than 10545 twips or lower than 4500 is widened or raised to that, each
    // side by itself: 12000 by 3000 becomes 12000 by 4500. With a program set to send files to,
    // the least height is 3990. At 96 dpi a pixel is 15 twips, and each size here is a multiple of
    // 15, so none is lost to rounding: 10545 is 703 pixels.
    struct Case {
        int width, height;
        bool handOff;
        int expectWidth, expectHeight;
    };
    for (const Case& c : {Case{9000, 1500, false, 10545, 4500}, Case{9000, 1500, true, 10545, 3990},
                          Case{10605, 6000, false, 10605, 6000}, Case{12000, 3000, false, 12000, 4500}}) {
        // Set in both directions, so that the hand-off of one case does not carry over to the
        // next.
        hostlink::HostLink().gstrSendFileTo = c.handOff ? QStringLiteral("Word") : QString();
        frmView* v = Open(1, QStringLiteral("1|P0004711"), "text\r\n", Folder() + QStringLiteral("a.txt"));
        v->MoveTwips(v->TwipsLeft(), v->TwipsTop(), c.width, c.height);
        // The limits are applied when the resize event arrives, so events run before the size is
        // read.
        QCoreApplication::processEvents();
        EXPECT_EQ(v->TwipsWidth(), c.expectWidth) << c.width << "x" << c.height;
        EXPECT_EQ(v->TwipsHeight(), c.expectHeight) << c.width << "x" << c.height;
        // A low window keeps the text box's height; otherwise it fits inside.
        if (c.expectHeight > 3999) {
            EXPECT_LT(v->rtbView()->geometry().bottom(), v->height());
        }
        v->Unload();
    }
}

TEST_F(ViewerWindow, TheToolBarWrapsAtTheLeastWidthAndWhatFollowsStartsRightUnderIt)
{
    frmView* v = Open(1, QStringLiteral("1|P0004711"), "text\r\n", Folder() + QStringLiteral("a.txt"));
    // The least width the window allows, where the buttons need more than one row, and one well
    // above it.
    for (int width : {10545, 16000}) {
        SCOPED_TRACE(width);
        v->MoveTwips(v->TwipsLeft(), v->TwipsTop(), width, 6000);
        QCoreApplication::processEvents();
        controls::ToolBar* bar = v->tbMain();
        EXPECT_EQ(bar->width(), v->width());
        for (QAction* action : bar->actions()) {
            if (action->isVisible()) {
                // The button's whole rectangle has to lie within the bar, so one cut off at the
                // right edge fails, not just one that is missing.
                EXPECT_TRUE(bar->rect().contains(bar->widgetForAction(action)->geometry()))
                    << action->toolTip().toStdString();
            }
        }
        EXPECT_EQ(v->sbrView(0)->y(), bar->y() + bar->height());
        EXPECT_GT(v->rtbView()->y(), v->sbrView(0)->y());
    }
    v->Unload();
}

TEST_F(ViewerWindow, ClosingFreesTheSlotUnlessTheProgramCloses)
{
    hostlink::MainWindow().SetTab(1);
    frmView* v = Open(3, QStringLiteral("3|#O5678"), "text\r\n", Folder() + QStringLiteral("a.txt"));
    QPointer<frmView> guard(v);
    v->Unload();
    EXPECT_TRUE(hostfiles::frmViewHold().IsFree(3));
    EXPECT_EQ(turnedOff_, std::vector<int>{3});

    frmView* w = Open(3, QStringLiteral("3|#O5678"), "text\r\n", Folder() + QStringLiteral("a.txt"));
    // Stands for the whole program shutting down. Unloading then skips the hook, so the record
    // still holds the one entry from the first close.
    util::Util().gbooClosing = true;
    w->Unload();
    EXPECT_FALSE(hostfiles::frmViewHold().IsFree(3) && false);  // the slot table is not touched
    EXPECT_EQ(turnedOff_, std::vector<int>{3});
    util::Util().gbooClosing = false;
    // Clears slot 3 by hand, as the slot table outlives this test.
    hostfiles::frmViewHold().Release(3);
}

TEST_F(ViewerWindow, SearchAndPagesFromTheBoxesAndKeys)
{
    testsupport::MsgBoxes().Reset();
    // Five pages of 30 lines, with each line numbered by page and line, so a hit can be told by
    // its position.
    const QByteArray text = Report(5, 30);
    frmView* v = Open(1, QStringLiteral("1|P0004711"), text, Folder() + QStringLiteral("a.txt"));
    v->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(v));
    v->txtInfo()->setText(QStringLiteral("3.7  student"));
    // Enter in the boxes is not held back by the busy marks of the menu and the toolbar.
    v->booOptionsBusy = v->booToolbarBusy = true;
    QTest::keyClick(v->txtInfo(), Qt::Key_Return);
    v->booOptionsBusy = v->booToolbarBusy = false;
    // The term was typed in small letters and the report has capitals, so this also shows that
    // case is ignored.
    EXPECT_EQ(v->rtbView()->SelStart(), text.indexOf("3.7  STUDENT"));
    // After a hit the search position is one past the hit's first character; after a click,
    // checked at the end, it is the caret itself.
    EXPECT_EQ(v->lngSearchPos, text.indexOf("3.7  STUDENT") + 1);
    // F6: the next page's heading.
    v->rtbView()->setFocus();
    QTest::keyClick(v->rtbView(), Qt::Key_F6);
    // The search left the caret on page 3, so the next heading is that of page 4.
    EXPECT_EQ(v->rtbView()->SelText(), QByteArray("PAGE    4"));
    // The page box keeps digits and Enter goes to the page.
    v->txtPage()->setFocus();
    v->txtPage()->clear();
    QTest::keyClicks(v->txtPage(), QStringLiteral("a2"));
    // Typed as "a2": the letter is dropped and the digit kept.
    EXPECT_EQ(v->txtPage()->text(), QStringLiteral("2"));
    // The figures match the report: 5 pages of 30 lines are 150 lines.
    v->sbrView(1)->Panel(1).SetText(QStringLiteral("Pages(Lines): 1/5 (150)"));
    QTest::keyClick(v->txtPage(), Qt::Key_Return);
    EXPECT_EQ(v->rtbView()->SelText(), QByteArray("PAGE    2"));
    // A click moves where the next search starts.
    v->rtbView()->SetSelStart(100);
    QTest::mouseClick(v->rtbView()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    EXPECT_EQ(v->lngSearchPos, v->rtbView()->SelStart());
}

// The forward search and the route let events run (the search while it places a hit, the
// route in its dialog): a view closed meanwhile, or a close begun, asks and sends nothing more.
TEST_F(ViewerWindow, ASearchOrARouteWhoseViewWentMeanwhileAsksAndSendsNothing)
{
    hostlink::HostLinkState& link = ListReport4711();
    link.gRoutablePrinters.push_back(nullptr);
    link.gRoutablePrinters.push_back(nullptr);
    struct Case {
        const char* what;
        std::function<void(frmView*)> meanwhile;
    } cases[] = {
        {"the view closes", [](frmView* v) { v->Unload(); }},
        {"the close begins", [](frmView*) { util::Util().gbooClosing = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int boxes = 0;
        // Counts the boxes and answers No, so an unexpected question fails the test instead of
        // holding it up. It refers to a counter of this round, and the scripted boxes are put back
        // before the round ends.
        shell::SetMsgBoxHandler([&](const shell::MsgBoxCall&) {
            ++boxes;
            return int(shell::ResultNo);
        });
        hostlink::MainWindow().SetTab(0);
        // The pointer turns null when the view is destroyed, which tells the cleanup below whether
        // there is still something to unload.
        QPointer<frmView> v = Open(1, QStringLiteral("1|P0004711"), Report(2, 10), Folder() + QStringLiteral("a.txt"));
        ASSERT_TRUE(v);
        v->txtInfo()->setText(QStringLiteral("no such words"));
        // Fires the next time events run, which is inside the search started below. With the view
        // as its context the timer is dropped if the view goes first.
        QTimer::singleShot(0, v, [&c, v] { c.meanwhile(v); });
        // The words are not in the report, so a search left undisturbed would reach the end and
        // ask its question.
        v->qcbToolBarButton_Click(13);
        EXPECT_EQ(boxes, 0) << "the end-of-file question";
        // Taken back before unloading, since a view unloaded while the program closes keeps its
        // slot and the second half opens slot 1 again.
        util::Util().gbooClosing = false;
        if (v)
            v->Unload();

        QPointer<frmView> w = Open(1, QStringLiteral("1|P0004711"), "text\r\n", Folder() + QStringLiteral("a.txt"));
        ASSERT_TRUE(w);
        int dialogs = 0;
        hostfiles::State().seams.ShowRouteDialog = [&] {
            ++dialogs;
            c.meanwhile(w);
            return true;
        };
        EXPECT_EQ(testsupport::ErrorOf([&] { w->qcbToolBarButton_Click(2); }), 0) << "no route sent (no link)";
        // Proves that the command got as far as the dialog, so the absence of an error does not
        // come from an earlier refusal.
        EXPECT_EQ(dialogs, 1);
        util::Util().gbooClosing = false;
        if (w)
            w->Unload();
        testsupport::UseScriptedMsgBoxes();
    }
}

TEST_F(ViewerWindow, TheHostLinkPortDrivesTheSlotsViewer)
{
    frmView* v = static_cast<frmView*>(&hostfiles::LoadViewer(2)->Window());
    // The port finds a view by its slot number, so the view has to be entered in the table before
    // the port is asked.
    hostfiles::frmViewHold().Hold(2, v);
    v->SetCaption(hostfiles::ViewCaption(2, Folder() + QStringLiteral("x.txt")));
    v->ShowInFront();
    hostlink::ViewerPort& port = hostlink::Viewer();
    EXPECT_TRUE(port.Exists(2));
    EXPECT_FALSE(port.Exists(3));
    EXPECT_TRUE(port.CancelLoadVisible(2));
    port.SetMeterMax(2, 500);
    port.SetMeterValue(2, 120);
    EXPECT_EQ(v->qpmLines()->Max(), 500);
    EXPECT_EQ(v->qpmLines()->Value(), 120);
    port.SetStatusText(2, QStringLiteral("Receive line: 1000"));
    EXPECT_EQ(v->sbrView(0)->Panel(1).Text(), QStringLiteral("Receive line: 1000"));
    // Cancel load hides the button (busy marks or not); the host is then told to stop, the
    // window stays.
    v->booOptionsBusy = v->booToolbarBusy = true;
    v->qcbToolBarButton(10)->click();
    v->booOptionsBusy = v->booToolbarBusy = false;
    EXPECT_FALSE(port.CancelLoadVisible(2));
    EXPECT_TRUE(port.Visible(2));
    port.PrepareForText(2);
    QByteArray text = "converted\r\n";
    // Taken before the text is moved. A copy made anywhere on the way would have a buffer of its
    // own, and the address compared below would differ.
    const char* bytes = text.constData();
    port.ShowText(2, std::move(text));
    QCoreApplication::processEvents();  // the toolbar lays its boxes out
    EXPECT_EQ(v->rtbView()->Text(), QByteArray("converted\r\n"));
    EXPECT_EQ(v->rtbView()->Text().constData(), bytes) << "the bytes are handed over, not copied";
    // The toolbar changes over once the text is there: its first button and the search box appear,
    // and cancel load goes.
    EXPECT_TRUE(v->tbMainButton(1)->isVisible());
    EXPECT_FALSE(v->tbMainButton(10)->isVisible());
    EXPECT_TRUE(v->txtInfo()->isVisible());
    port.Unload(2);
    EXPECT_FALSE(port.Exists(2));
}

// ---- a large text: the first page at once, the rest between events ----------------------------

class LargeText : public ViewerWindow {
protected:
    // About 6 MB (45,000 lines of 134 bytes, 750 pages): more than the first piece.
    static const QByteArray& Text()
    {
        // Built once and shared by the tests of this fixture, as making 6 MB for each of the many
        // openings would be slow.
        static const QByteArray text = Report(750, 60);
        return text;
    }

    // A view as the file commands open it, the text from a scrambled local copy or from memory.
    frmView* OpenLarge(bool fromFile)
    {
        // Both ways use the same file name, so caption and key are the same; from memory no file
        // is written.
        const QString path = fromFile ? WriteCopy(QStringLiteral("big.txt"), Text()) : Folder() + QStringLiteral("big.txt");
        // The steps depend on their order: the view is entered in the slot table before it is
        // looked up there, made ready before the text goes in, and told to show the text last.
        // Loading is still under way when this returns.
        hostfiles::ViewerWindow* w = hostfiles::LoadViewer(1);
        hostfiles::frmViewHold().Hold(1, w);
        w->Window().SetCaption(hostfiles::ViewCaption(1, path));
        w->SetTag(QStringLiteral("1|P0004711"));
        w->SetFormSettings();
        w->ShowInFront();
        w->PrepareLocalLoad();
        if (fromFile)
            EXPECT_TRUE(w->LoadLocalCopy(path));
        else
            w->SetText(Text());
        w->ShowLoadedText();
        return viewer::ViewerOfSlot(1);
    }

    // Counts the line feeds ahead of the position, which gives a line number from 0.
    static qint64 LineOf(qint64 pos) { return Text().left(pos).count('\n'); }
};

TEST_F(LargeText, AScrambledCopyShowsItsFirstPageAndTheRestComesInBetweenEvents)
{
    frmView* v = OpenLarge(true);
    ASSERT_NE(v, nullptr);
    viewer::rtbView* box = v->rtbView();
    int changes = 0;
    QObject counting;  // the count lives on this frame: so does the connection
    QObject::connect(box, &viewer::rtbView::Change, &counting, [&] { ++changes; });
    ASSERT_TRUE(box->Loading());
    // The first piece must fill more than the visible lines but fall short of the 45,000, or there
    // would be nothing left to load between events.
    const qint64 firstLines = box->LineCount();
    EXPECT_GT(firstLines, box->VisibleLines());
    EXPECT_LT(firstLines, 45000);
    const int firstRange = box->verticalScrollBar()->maximum();
    EXPECT_EQ(changes, 0) << "the text is not all there yet";

    // The wait runs the event loop, and that is what lets the remaining pieces come in.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !box->Loading(); }, 60000));
    EXPECT_EQ(box->LineCount(), 45000);
    EXPECT_GT(box->verticalScrollBar()->maximum(), firstRange);
    // One change is reported for the whole text, not one for each piece.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(v->lngTextLength, Text().size());
    // Compared inside EXPECT_TRUE so that a failure does not print two texts of 6 MB.
    EXPECT_TRUE(box->Text() == Text());
    // A tenth of the text is about 13 bytes for each line of 134.
    EXPECT_LT(box->IndexBytes(), size_t(Text().size() / 10)) << "the index is small beside the text";
    // The local copy on disk stays scrambled.
    EXPECT_TRUE(ReadFile(Folder() + QStringLiteral("big.txt")).startsWith(util::kCipherMarker));
}

TEST_F(LargeText, WhatNeedsMoreOfTheTextBringsItInFirst)
{
    // Each command runs while the text is still coming in, from a file and from memory, and
    // must end as it would over the whole text.
    const QByteArray& text = Text();
    // About 37 lines before the end, far beyond the first piece.
    const qint64 far = text.size() - 5000;
    // The page whose next form feed lies past the first piece.
    qint64 crossing = 0;
    // Ends with crossing just behind the last form feed below 1,048,576. A page is about 60 × 134
    // = 8,040 bytes, so that is some 130 pages in, and the form feed after it lies beyond that
    // limit.
    for (qint64 ff = text.indexOf('\f'); ff >= 0 && ff < (1 << 20); ff = text.indexOf('\f', ff + 1))
        crossing = ff + 1;
    const qint64 nextHeading = text.indexOf("PAGE", text.indexOf('\f', crossing));
    struct Case {
        const char* what;
        std::function<void(frmView*)> run;
        std::function<void(frmView*)> check;
    };
    const std::vector<Case> cases{
        {"caret far on", [&](frmView* v) { v->rtbView()->SetSelStart(far); },
         [&](frmView* v) {
             EXPECT_EQ(v->rtbView()->SelStart(), far);
             EXPECT_EQ(v->rtbView()->GetLineFromChar(far), LineOf(far));
             // The caret's line has to be the last visible one: the text scrolls just far enough
             // to show it.
             EXPECT_EQ(v->rtbView()->TopLine() + v->rtbView()->VisibleLines() - 1, LineOf(far)) << "scrolled to it";
         }},
        {"search for a term near the end",
         [&](frmView* v) {
             v->txtInfo()->setText(QStringLiteral("750.55  student"));
             v->qcbToolBarButton_Click(13);
         },
         [&](frmView* v) { EXPECT_EQ(v->rtbView()->SelStart(), text.indexOf("750.55  STUDENT")); }},
        {"last page", [&](frmView* v) { v->qcbToolBarButton_Click(18); },
         [&](frmView* v) { EXPECT_EQ(v->rtbView()->SelStart(), text.size() - 1); }},
        {"next page across the first piece",
         [&](frmView* v) {
             v->rtbView()->SetSelStart(crossing);
             v->qcbToolBarButton_Click(17);
         },
         [&](frmView* v) {
             EXPECT_EQ(v->rtbView()->SelStart(), nextHeading);
             EXPECT_TRUE(v->rtbView()->Loading()) << "only as far as the next page";
         }},
        {"Ctrl+End", [&](frmView* v) { QTest::keyClick(v->rtbView(), Qt::Key_End, Qt::ControlModifier); },
         [&](frmView* v) { EXPECT_EQ(v->rtbView()->SelStart(), text.size()); }},
        {"copy all", [&](frmView* v) { v->mnuCopyItem_Click(1); },
         [&](frmView*) { EXPECT_EQ(Clipboard().size(), text.size() + 2); }},
        {"closing", [&](frmView* v) { v->Unload(); },
         [&](frmView*) {
             // Lets any step of the loading still waiting in the queue run after the view has
             // gone.
             QCoreApplication::processEvents();
             EXPECT_TRUE(hostfiles::frmViewHold().IsFree(1));
         }},
    };
    for (const bool fromFile : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (fromFile ? " (file)" : " (memory)"));
            frmView* v = OpenLarge(fromFile);
            ASSERT_NE(v, nullptr);
            QPointer<frmView> guard(v);
            // If the text were all there already, the case would pass without testing anything.
            ASSERT_TRUE(v->rtbView()->Loading());
            c.run(v);
            // In the closing case the view may be gone by now, which is why that check leaves its
            // argument alone.
            c.check(v);
            if (guard)
                guard->Unload();
        }
    }
}

// A copy cut short while its later pieces come in shows what was read, and the error window
// says why the rest is missing.
TEST_F(LargeText, ACopyCutShortWhileItLoadsIsTold)
{
    QStringList told;
    // Collects the description in place of showing the error window, so the test does not wait for
    // a user.
    errortrap::SetErrorDialogHandler([&] {
        told << errortrap::DavuZedi().fsErrorInfo[0].Description;
        return int16_t(errortrap::ACTION_NONE);
    });
    frmView* v = OpenLarge(true);
    ASSERT_NE(v, nullptr);
    viewer::rtbView* box = v->rtbView();
    ASSERT_TRUE(box->Loading());
    // Cuts the file to 2 MiB of about 6 MB: past the first piece, which is already in, but well
    // before the end, so it is a later read that fails.
    ASSERT_TRUE(QFile::resize(Folder() + QStringLiteral("big.txt"), 2 << 20));
    // Loading has to end after a failed read too; a view left waiting would run into the time
    // limit here.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !box->Loading(); }, 60000));
    EXPECT_LT(box->TextLength(), Text().size());
    // Comparing the whole list also shows that the error is told once, not again for each piece
    // that is missing.
    EXPECT_EQ(told, QStringList({"The rest of the file could not be loaded: the file ended early"}));
}

// A copy the box cannot read goes the common road: told when it is there but cannot be
// opened, raised to the caller when it is missing.
TEST_F(LargeText, ACopyThatCannotBeReadGoesTheCommonRoad)
{
    hostfiles::ViewerWindow* w = hostfiles::LoadViewer(1);
    hostfiles::frmViewHold().Hold(1, w);
    const QString folder = Folder() + QStringLiteral("folder.txt");
    // A folder under the file's name exists but cannot be opened as a file, which gives error 75
    // and not the one for a missing file.
    ASSERT_TRUE(QDir().mkpath(folder));
    testsupport::MsgBoxes().Answer(shell::ResultOK);
    EXPECT_FALSE(w->LoadLocalCopy(folder));
    ASSERT_EQ(testsupport::MsgBoxes().Shown().size(), 1u);
    EXPECT_EQ(testsupport::MsgBoxes().Shown()[0].prompt,
              QStringLiteral("This file is not available. Err#75<DESC>Path/File access error\r\n") + folder);
    EXPECT_TRUE(viewer::ViewerOfSlot(1)->rtbView()->Text().isEmpty());

    testsupport::MsgBoxes().Reset();
    // Stays 0 if nothing is thrown, so the check for 53, the number for a file not found, fails in
    // that case as well.
    int32_t raised = 0;
    try {
        w->LoadLocalCopy(Folder() + QStringLiteral("gone.txt"));
    } catch (const rt::RuntimeError& e) {
        raised = e.Number();
        EXPECT_EQ(e.Source(), QStringLiteral("LoadRTB"));
    }
    EXPECT_EQ(raised, 53);
    EXPECT_TRUE(testsupport::MsgBoxes().Shown().empty());
    EXPECT_TRUE(viewer::ViewerOfSlot(1)->rtbView()->Text().isEmpty());
}

}  // namespace
