/*
 * Drives the modal error dialog the way a user would and checks its texts, panels, focus and
 * printing, and the state it leaves behind. A test fills the shared state that DavuZedi() returns,
 * queues a script with When and then blocks in ShowErrorDialogWindow. The script runs from the
 * event loop while that call is blocked, so it has to be queued first. RunDialog wraps this order
 * and presses Continue at the end; the two timer tests at the bottom spell it out themselves. The
 * fixture resets the shared state before and after each test.
 */
#include "TestSupport.h"

#include "errortrap/DavuZedi.h"
#include "errortrap/TraceFrame.h"
#include "errortrap/frmDAVUZEDI.h"
#include "platform/printing/Printer.h"
#include "platform/runtime/RuntimeError.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

// The entry the Qt test library uses to offer a key to the shortcut map.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text, bool autorep, ushort count);

using namespace errortrap;
using testsupport::FindControl;

namespace {

// Uses CR LF line ends on purpose: the text box hands back plain LF, so the tests can tell whether
// the stored text was converted back.
const QString kSystemInfo = QStringLiteral("Application running on computer WS-ANNE\r\n   Title...............Skarnel\r\n");

// The headline names the running executable, so the expected name is worked out at run time. Only
// the last suffix is dropped: "trap.tests.exe" gives "trap.tests".
QString Program() { return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName(); }

// Provides a fresh trap state, a sink that records printed lines and a starter that launches
// nothing, plus two ready-made recorded errors. The recorders write straight into the shared
// state, so these tests check the dialog without going through fsERROR first.
class ErrorDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetForTesting();
        printing::CurrentPrinter().SetSinkForTesting(printed);
        SetProgramStarterForTesting([](const QString&, const QStringList&) {});
    }
    void TearDown() override
    {
        // Withdraws the sink and the starter, so a later test cannot print into this fixture's
        // recorder.
        printing::CurrentPrinter().SetSinkForTesting(nullptr);
        SetProgramStarterForTesting({});
        ResetForTesting();
    }

    // A local error at line 120 of the innermost of three traced procedures, as fsERROR records it.
    static void LocalErrorAtDepth3()
    {
        // Element 0 holds the depth as text and the entries follow from 1, outermost first. Each
        // level adds a tab before the module name: none at 1, one at 2, two at 3.
        State& s = DavuZedi();
        s.fsCallTrace[0] = QStringLiteral(" 3");
        s.fsCallTrace[1] = QStringLiteral(" 1 : modMain : Sub Main : ()");
        s.fsCallTrace[2] = QStringLiteral(" 2 : \tfrmMain : Sub mnuReports_Click : ()");
        s.fsCallTrace[3] = QStringLiteral(" 3 : \t\tmodReports : Function LoadReport : (intSlot=4)");
        // Row 0 is the program's own error; a remote chain takes the rows from 1 upwards.
        ErrorInfoRow& row = s.fsErrorInfo[0];
        row.Number = 9;
        row.Line = 120;
        row.Module = QStringLiteral("modReports");
        row.Procedure = QStringLiteral("Function LoadReport");
        row.Source = QStringLiteral("Skarnel (local)");
        row.Description = QStringLiteral("Subscript out of range");
        row.Category = QStringLiteral("General run-time error");
        s.fsSystemInfoText = kSystemInfo;
    }

    // A remote chain of `count` entries behind the local row, as fsERROR parses it.
    static void RemoteChain(int count)
    {
        LocalErrorAtDepth3();
        State& s = DavuZedi();
        s.fsRemoteCount = static_cast<int16_t>(count);
        ErrorInfoRow& row0 = s.fsErrorInfo[0];
        row0.Number = 440;
        row0.Description = QStringLiteral("Remote Automation error");
        row0.Category = QStringLiteral("Object Linking and Embedding error");
        for (int i = 1; i <= count; ++i) {
            ErrorInfoRow& row = s.fsErrorInfo[static_cast<size_t>(i)];
            row.Number = 5 + i;
            row.Line = 50 + i;
            row.Module = QStringLiteral("clsLink%1").arg(i);
            row.Procedure = QStringLiteral("Send%1").arg(i);
            row.Source = QStringLiteral("HostLink%1 (remote)").arg(i);
            row.Description = QStringLiteral("Remote failure %1").arg(i);
            row.Category = QStringLiteral("Category %1").arg(i);
        }
    }

    // Ownership is shared with the printer; the fixture keeps its own hold to read the documents
    // after the dialog has gone.
    std::shared_ptr<printing::RecordingSink> printed = std::make_shared<printing::RecordingSink>();
};

// Returns null until the dialog can be scripted, so it serves both as the condition for When and
// as the way to fetch the dialog. The cast also gives null when some other modal widget is in
// front.
frmDAVUZEDI* DialogUp()
{
    auto* dialog = qobject_cast<frmDAVUZEDI*>(QApplication::activeModalWidget());
    // Up means shown, active and done with its activation: the focus has gone to Continue.
    if (!dialog || !dialog->isActiveWindow() || QApplication::focusWidget() != dialog->findChild<QWidget*>("nsCtrlContinue"))
        return nullptr;
    return dialog;
}

// Hides the dialogs because they refuse close(). Hiding a QDialog ends its modal loop, which lets
// the blocked test go on.
void EndEveryDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<frmDAVUZEDI*>(w) && w->isVisible())
            w->hide();
}

// Runs `then` from the event loop once `ready` holds; gives up, failing the test and
// ending every dialog, if it never does.
void When(std::function<bool()> ready, std::function<void()> then, int rounds = 20000)
{
    // Each round is a new zero timer, so paints, focus changes and other timers are served between
    // tries; a plain loop would starve them. With the default of 20000 the condition is tested at
    // most 20001 times. The lambda is mutable because it moves both functions on to the next
    // round.
    QTimer::singleShot(0, [ready = std::move(ready), then = std::move(then), rounds]() mutable {
        if (ready())
            then();
        else if (rounds > 0)
            When(std::move(ready), std::move(then), rounds - 1);
        else {
            ADD_FAILURE() << "waited in vain";
            EndEveryDialog();
        }
    });
}

// click() runs the button's handlers before it returns, so a script sees the result on its next
// line.
void PressContinue(frmDAVUZEDI& dialog) { FindControl<QPushButton>(&dialog, QStringLiteral("nsCtrlContinue"))->click(); }

// Shows the dialog for the recorded error, runs the script once it is up, then presses
// Continue unless the script has. Returns the dialog's answer.
int16_t RunDialog(const std::function<void(frmDAVUZEDI&)>& script)
{
    // The references stay valid because this function remains blocked in ShowErrorDialogWindow
    // while the script runs.
    When([] { return DialogUp() != nullptr; },
         [&] {
             frmDAVUZEDI& dialog = *DialogUp();
             script(dialog);
             // A script may have ended the dialog itself, as the Enter test does; then there is
             // nothing left to press.
             if (dialog.isVisible())
                 PressContinue(dialog);
         });
    return ShowErrorDialogWindow();
}

// Looks a control up by object name. The default type is enough for geometry, focus and
// visibility; texts and entries need the real class.
template <class T = QWidget>
T* Ctl(frmDAVUZEDI& d, const char* name)
{
    return FindControl<T>(&d, QString::fromLatin1(name));
}

QStringList Items(QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

QStringList Items(QListWidget* list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}

// Returns the index of the one visible panel, -1 when none is visible and -2 when several are.
// With panels 1 and 3 showing, front becomes 1 and then -2, and a further visible panel leaves it
// at -2.
int FrontPanel(frmDAVUZEDI& d)
{
    int front = -1;
    for (int i = 0; i < 4; ++i)
        if (Ctl(d, QStringLiteral("Picture1(%1)").arg(i).toLatin1().constData())->isVisible())
            front = front == -1 ? i : -2;
    return front;
}

// Delivers the key straight to the widget, and an unaccepted press travels up to its parents. The
// shortcut map is not consulted this way, which is why the Alt+C check uses
// qt_sendShortcutOverrideEvent instead.
void SendKey(QWidget* to, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods);
    QApplication::sendEvent(to, &release);
}

// The position in this list is both the index in Combo1 and the index of the Picture1 panel that
// the choice brings to the front.
const QStringList kPanels = {
    QStringLiteral("To help resolve the problem, please enter what you were doing."),
    QStringLiteral("View detailed information about the error source"),
    QStringLiteral("View error context and procedure trace"),
    QStringLiteral("View local system information"),
};

TEST_F(ErrorDialog, LocalErrorWithDefaultSettings)
{
    LocalErrorAtDepth3();
    State& s = DavuZedi();
    // Starts from a value other than 0, so the 0 found afterwards must have been written while the
    // dialog ran.
    s.fsDialogAnswer = 7;
    const int16_t answer = RunDialog([&](frmDAVUZEDI& d) {
        EXPECT_TRUE(s.fsPause) << "traced handlers wait while the dialog is up";
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Program Error Intercepted"));
        // Without fsForceSystemInfo just the first panel is offered, although the controls of the
        // others are filled, as the checks below show.
        EXPECT_EQ(Items(Ctl<QComboBox>(d, "Combo1")), QStringList{kPanels[0]});
        EXPECT_EQ(FrontPanel(d), 0);
        EXPECT_EQ(Ctl<QPushButton>(d, "nsCtrlContinue")->text(), QStringLiteral("&Continue"));
        EXPECT_EQ(Ctl<QPushButton>(d, "fsPrint")->text(), QStringLiteral("Print"));
        EXPECT_LT(Ctl(d, "nsCtrlContinue")->geometry().right(), Ctl(d, "fsPrint")->x());
        // The headline puts the description in lower case, and the count is the local row plus
        // fsRemoteCount, here 1 + 0.
        EXPECT_EQ(Ctl<QLabel>(d, "lblErrCnt")->text(),
                  QStringLiteral("An unexpected 'subscript out of range' error occurred in ") + Program()
                      + QStringLiteral(".\r\n1 error(s) are logged."));

        auto* text1 = Ctl<QPlainTextEdit>(d, "Text1");
        EXPECT_EQ(text1->toPlainText(), QStringLiteral("Type in what you were doing here."));
        EXPECT_EQ(text1->textCursor().selectedText(), text1->toPlainText()) << "activation selects the whole text";

        // Trailing spaces are part of the texts: the captions have one, and so do module,
        // procedure, line and number, while category and source do not.
        const std::pair<const char*, QString> texts[] = {
            {"nsCtrlLabel7", "Category "},     {"ErrType", "General run-time error"},
            {"nsCtrlProjLab", "Source "},      {"errProject", "Skarnel (local)"},
            {"nsCtrlLabel1", "Module "},       {"ErrModule", "modReports "},
            {"nsCtrlLabel2", "Procedure "},    {"ErrProcedure", "Function LoadReport "},
            {"nsCtrlLabel4", "Line Number "},  {"ErrLine", "120 "},
            {"nsCtrlLabel5", "Error No. "},    {"ErrNo", "9 "},
            {"nsCtrlLabel6", "Description "},
        };
        for (const auto& [name, text] : texts) {
            // Values sit in line edits or labels. Whatever is not a QLineEdit is cast to QLabel
            // unchecked, so a control of a third class must not join this table.
            QWidget* w = Ctl(d, name);
            const QString shown = qobject_cast<QLineEdit*>(w) ? static_cast<QLineEdit*>(w)->text()
                                                              : static_cast<QLabel*>(w)->text();
            EXPECT_EQ(shown, text) << name;
        }
        auto* errText = Ctl<QComboBox>(d, "errText");
        EXPECT_EQ(Items(errText), QStringList{QStringLiteral("Error 1 - Subscript out of range")});
        EXPECT_EQ(errText->currentIndex(), 0);

        auto* calls = Ctl<QListWidget>(d, "nsCtrlCalls");
        const QStringList lines = Items(calls);
        EXPECT_EQ(lines, CallTreeLines());
        // Three traced calls and one closing error line make four. The error line takes the next
        // number, 4, and so sits at row 3.
        ASSERT_EQ(lines.size(), 4);
        EXPECT_TRUE(lines[2].startsWith(QStringLiteral("3 : Call\t\t\tmodReports")));
        EXPECT_EQ(lines[3], QStringLiteral("4 : Error\t\t\tRuntime error 9, Subscript out of range"));
        EXPECT_EQ(calls->currentRow(), 3) << "the first Runtime error line is chosen";

        EXPECT_EQ(Ctl<QPlainTextEdit>(d, "nsCtrlArgs")->toPlainText(), QString(kSystemInfo).replace("\r\n", "\n"));
    });
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(s.fsDialogAnswer, 0);
    EXPECT_FALSE(s.fsPause);
    // The untouched prompt counts as the user's text; it is not turned into an empty string.
    EXPECT_EQ(s.fsUserText, QStringLiteral("Type in what you were doing here."));
    EXPECT_EQ(s.fsSystemInfoText, kSystemInfo) << "the system information comes back with its CR LF line ends";
    EXPECT_TRUE(printed->Documents().isEmpty());
}

TEST_F(ErrorDialog, RemoteChainsAndLineZero)
{
    struct Case {
        const char* what;
        int remoteCount;
        int line0;
        // Runs up to the error count; the fixed ending is appended where it is compared.
        QString headline;
        QStringList errors;
        int chosen;
        QString errLine;
        QString errModule;
        QString errType;
    };
    const Case cases[] = {
        {"no line numbers", 0, 0, "An unexpected 'subscript out of range' error occurred in " + Program() + ".\r\n1",
         {"Error 1 - Subscript out of range"}, 0, " line numbers not used - Code Pointer = 0", "modReports ",
         "General run-time error"},
        {"one remote entry", 1, 120, "An unexpected 'remote automation error' error occurred in " + Program() + ".\r\n2",
         {"Error 2 - Remote Automation error", "Error 1 - Remote failure 1"}, 1, "51 ", "clsLink1 ", "Category 1"},
        {"two remote entries", 2, 120,
         "An unexpected 'remote failure 2' error occurred in a component used by " + Program() + ".\r\n3",
         {"Error 3 - Remote Automation error", "Error 2 - Remote failure 1", "Error 1 - Remote failure 2"}, 2, "52 ",
         "clsLink2 ", "Category 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one global state, and the previous dialog has written its answer and
        // texts into it.
        ResetForTesting();
        if (c.remoteCount == 0)
            LocalErrorAtDepth3();
        else
            RemoteChain(c.remoteCount);
        // Set after the recorders, which both store 120. The first case puts 0 here, and the
        // dialog then shows its note about unused line numbers instead of "0 ".
        DavuZedi().fsErrorInfo[0].Line = c.line0;
        RunDialog([&](frmDAVUZEDI& d) {
            EXPECT_EQ(Ctl<QLabel>(d, "lblErrCnt")->text(), c.headline + " error(s) are logged.");
            auto* errText = Ctl<QComboBox>(d, "errText");
            EXPECT_EQ(Items(errText), c.errors);
            EXPECT_EQ(errText->currentIndex(), c.chosen) << "panel 1 opens on the last entry";
            EXPECT_EQ(Ctl<QLabel>(d, "ErrLine")->text(), c.errLine);
            EXPECT_EQ(Ctl<QLabel>(d, "ErrModule")->text(), c.errModule);
            EXPECT_EQ(Ctl<QLineEdit>(d, "ErrType")->text(), c.errType);
            EXPECT_EQ(Items(Ctl<QListWidget>(d, "nsCtrlCalls")), CallTreeLines());

            // Choosing another error shows its fields.
            errText->setCurrentIndex(0);
            // Entry 0 is row 0, so this expects "9 " for the local error and "440 " for the remote
            // chains.
            EXPECT_EQ(Ctl<QLabel>(d, "ErrNo")->text(), QString::number(DavuZedi().fsErrorInfo[0].Number) + " ");
            EXPECT_EQ(Ctl<QLineEdit>(d, "errProject")->text(), DavuZedi().fsErrorInfo[0].Source);
            EXPECT_EQ(Ctl<QLineEdit>(d, "ErrType")->text(), DavuZedi().fsErrorInfo[0].Category);
        });
    }
}

TEST_F(ErrorDialog, DepthOneWithoutRemoteChoosesNoCallLine)
{
    LocalErrorAtDepth3();
    // Lowers just the depth; entries 2 and 3 are still in the array but must not be listed. No
    // error line is added at this depth either, so there is no row to choose and the list stays at
    // -1.
    DavuZedi().fsCallTrace[0] = QStringLiteral(" 1");
    RunDialog([](frmDAVUZEDI& d) {
        auto* calls = Ctl<QListWidget>(d, "nsCtrlCalls");
        EXPECT_EQ(Items(calls), QStringList{QStringLiteral("1 : Call\tmodMain : Sub Main : ()")});
        EXPECT_EQ(calls->currentRow(), -1);
        EXPECT_TRUE(calls->selectedItems().isEmpty());
    });
}

TEST_F(ErrorDialog, ForcedSystemInfoOffersEveryPanelAndRebuildsTheReportOnce)
{
    LocalErrorAtDepth3();
    // This flag makes the dialog offer all four panels instead of the first one.
    DavuZedi().fsForceSystemInfo = true;
    RunDialog([](frmDAVUZEDI& d) {
        auto* combo = Ctl<QComboBox>(d, "Combo1");
        auto* args = Ctl<QPlainTextEdit>(d, "nsCtrlArgs");
        EXPECT_EQ(Items(combo), kPanels);
        EXPECT_EQ(combo->currentIndex(), 0);
        // The combo starts at 0 and signals real changes only, so the walk begins at 1. It ends at
        // 0 so that the focus check below sees panel 0 freshly chosen.
        for (int panel : {1, 2, 0}) {
            combo->setCurrentIndex(panel);
            EXPECT_EQ(FrontPanel(d), panel);
        }
        EXPECT_EQ(QApplication::focusWidget(), Ctl(d, "Text1")) << "panel 0 gives Text1 the focus";

        combo->setCurrentIndex(3);
        EXPECT_EQ(FrontPanel(d), 3);
        EXPECT_NE(args->toPlainText(), QString(kSystemInfo).replace("\r\n", "\n")) << "the first choice rebuilds the report";
        // A null override cursor shows that no busy pointer is left over from building the report.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);

        args->setPlainText(QStringLiteral("my notes\nsecond line"));
        // Goes away and back, because choosing index 3 again while it is current would signal
        // nothing.
        combo->setCurrentIndex(0);
        combo->setCurrentIndex(3);
        EXPECT_EQ(args->toPlainText(), QStringLiteral("my notes\nsecond line")) << "later choices keep the box";
    });
    EXPECT_EQ(DavuZedi().fsSystemInfoText, QStringLiteral("my notes\r\nsecond line")) << "the user's edits are kept";
}

TEST_F(ErrorDialog, TypedTextIsKeptOnContinue)
{
    // Line feeds are stored as CR LF, and an emptied box stays empty instead of falling back to
    // the prompt.
    const std::pair<QString, QString> cases[] = {
        {"Printing the monthly report", "Printing the monthly report"},
        {"Opened a report\nthen pressed F5", "Opened a report\r\nthen pressed F5"},
        {"", ""},
    };
    for (const auto& [typed, kept] : cases) {
        ResetForTesting();
        LocalErrorAtDepth3();
        // The text is copied by name because C++17 does not let a lambda capture a structured
        // binding directly.
        RunDialog([&, typed = typed](frmDAVUZEDI& d) {
            auto* text1 = Ctl<QPlainTextEdit>(d, "Text1");
            text1->setFocus();
            text1->selectAll();
            // The prompt has to go before the insertion, or both texts would be kept. textCursor()
            // returns a copy, but removing text through it still edits the document.
            text1->textCursor().removeSelectedText();
            text1->insertPlainText(typed);
        });
        EXPECT_EQ(DavuZedi().fsUserText, kept) << typed.toStdString();
    }
}

TEST_F(ErrorDialog, OnlyContinueEndsIt)
{
    LocalErrorAtDepth3();
    bool shownAfter = false;
    RunDialog([&](frmDAVUZEDI& d) {
        EXPECT_FALSE(d.close()) << "a close request (Alt+F4, the window manager) is refused";
        // QDialog calls reject() for Escape, so this tries that way out directly, before the key
        // itself is sent below.
        d.reject();
        Ctl(d, "Text1")->setFocus();
        SendKey(Ctl(d, "Text1"), Qt::Key_Escape);
        SendKey(Ctl(d, "Text1"), Qt::Key_F1);
        // Read inside the script, because RunDialog presses Continue straight afterwards and the
        // dialog is then hidden in any case.
        shownAfter = d.isVisible();
        EXPECT_EQ(testsupport::MsgBoxes().Shown().size(), 0u) << "F1 has no help to show";
        EXPECT_TRUE(DavuZedi().fsPause);
    });
    EXPECT_TRUE(shownAfter);
}

TEST_F(ErrorDialog, EnterAndAltCPressContinue)
{
    LocalErrorAtDepth3();
    bool ended = false;
    RunDialog([&](frmDAVUZEDI& d) {
        // DialogUp has already made sure that the focus is on Continue, so Return goes to that
        // button.
        SendKey(QApplication::focusWidget(), Qt::Key_Return);
        ended = !d.isVisible();
    });
    EXPECT_TRUE(ended) << "after the first paint Continue has the focus, so Enter acknowledges";

    ResetForTesting();
    LocalErrorAtDepth3();
    bool pressed = false;
    RunDialog([&](frmDAVUZEDI& d) {
        // Moves the focus away from Continue, so the press must come from the shortcut and not
        // from the focused button.
        Ctl(d, "Text1")->setFocus();
        const bool taken = qt_sendShortcutOverrideEvent(Ctl(d, "Text1"), 0, Qt::Key_C, Qt::AltModifier,
                                                        QStringLiteral("c"), false, 1);
        // A button shortcut in Qt presses the button at once and releases it a moment later.
        // Checking isDown() catches it in between, while the dialog is still up; RunDialog then
        // ends it.
        pressed = taken && Ctl<QPushButton>(d, "nsCtrlContinue")->isDown();
    });
    EXPECT_TRUE(pressed) << "Alt+C goes to Continue";
}

TEST_F(ErrorDialog, TipsInTheStatusLine)
{
    LocalErrorAtDepth3();
    RunDialog([](frmDAVUZEDI& d) {
        auto* status = Ctl<QLabel>(d, "lblStatus");
        EXPECT_EQ(status->text(), QString());

        // A caption and its value share one tip. The description is the exception: its caption has
        // a tip, but errText is among the silent controls below.
        const std::pair<const char*, const char*> tips[] = {
            {"nsCtrlLabel7", "The error category"},
            {"ErrType", "The error category"},
            {"nsCtrlProjLab", "The error source"},
            {"errProject", "The error source"},
            {"nsCtrlLabel1", "The error module"},
            {"ErrModule", "The error module"},
            {"nsCtrlLabel2", "The error procedure"},
            {"ErrProcedure", "The error procedure"},
            {"nsCtrlLabel4", "The line number where the error happened"},
            {"ErrLine", "The line number where the error happened"},
            {"nsCtrlLabel5", "The error number"},
            {"ErrNo", "The error number"},
            {"nsCtrlLabel6", "A description of the error"},
            {"nsCtrlContinue", "Press to acknowledge this error and continue."},
            {"fsPrint", "Press to print this tabs data to the default printer."},
        };
        for (const auto& [name, tip] : tips) {
            // UpdateStatusBar ignores a repeat of the current tip, and neighbours in the table
            // often share one. Clearing both the label and the current tip makes each control
            // prove its own.
            status->clear();
            d.UpdateStatusBar(QString());
            QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
            QApplication::sendEvent(Ctl(d, name), &enter);
            EXPECT_EQ(status->text(), QString::fromLatin1(tip)) << name;
        }

        // A move over the bare dialog brings back the general hint, which the silent controls must
        // then leave standing.
        QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&d, &move);
        EXPECT_EQ(status->text(), QStringLiteral("Press 'Continue' to acknowledge this error and continue."));

        for (const char* silent : {"errText", "Text1", "Combo1", "nsCtrlCalls", "nsCtrlArgs"}) {
            QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
            QApplication::sendEvent(Ctl(d, silent), &enter);
            EXPECT_EQ(status->text(), QStringLiteral("Press 'Continue' to acknowledge this error and continue."))
                << silent << " shows no tip";
        }

        d.UpdateStatusBar(QStringLiteral("The error number"));
        d.UpdateStatusBar(QStringLiteral("THE ERROR NUMBER"));
        EXPECT_EQ(status->text(), QStringLiteral("The error number")) << "the same tip in another case changes nothing";
    });
}

TEST_F(ErrorDialog, PrintsThePanelShown)
{
    // With one remote entry, panel 1 opens on row 1, so the printed fields are those of Remote
    // failure 1 and not of error 440.
    RemoteChain(1);
    DavuZedi().fsForceSystemInfo = true;
    RunDialog([](frmDAVUZEDI& d) {
        auto* combo = Ctl<QComboBox>(d, "Combo1");
        auto* print = Ctl<QPushButton>(d, "fsPrint");
        Ctl<QPlainTextEdit>(d, "Text1")->setPlainText(QStringLiteral("Opened a report\nthen pressed F5"));
        print->click();
        combo->setCurrentIndex(1);
        print->click();
        combo->setCurrentIndex(2);
        print->click();
        combo->setCurrentIndex(3);
        Ctl<QPlainTextEdit>(d, "nsCtrlArgs")->setPlainText(QStringLiteral("Operating System\n   Language............English\n"));
        print->click();
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    });
    // One document per click, in click order. The fields of panel 1 start at column 15: "Category"
    // is padded by six spaces and "Line Number" by three. The values keep the trailing spaces they
    // have on screen, and the description is the combo entry with its "Error 1 - " prefix. The
    // last text ends in a line feed, which yields the final empty line.
    const QList<QStringList> expected = {
        {"Opened a report", "then pressed F5"},
        {"Category      Category 1",
         "Source        HostLink1 (remote)",
         "Module        clsLink1 ",
         "Procedure     Send1 ",
         "Line Number   51 ",
         "Error No.     6 ",
         "Description   Error 1 - Remote failure 1"},
        CallTreeLines(),
        {"Operating System", "   Language............English", ""},
    };
    EXPECT_EQ(printed->Documents(), expected);
}

TEST_F(ErrorDialog, PrinterErrorsAreIgnored)
{
    // Fails on both calls. The counters go up before Raise, since nothing after it would run.
    struct BrokenPrinter : printing::PrintSink {
        int lines = 0;
        int ends = 0;
        void Line(const QString&) override
        {
            ++lines;
            rt::Raise(482);
        }
        void EndDoc() override
        {
            ++ends;
            rt::Raise(482);
        }
    };
    auto broken = std::make_shared<BrokenPrinter>();
    printing::CurrentPrinter().SetSinkForTesting(broken);
    LocalErrorAtDepth3();
    DavuZedi().fsForceSystemInfo = true;
    bool stillUp = false;
    RunDialog([&](frmDAVUZEDI& d) {
        // Panel 2 prints the call tree, which has four lines for this error; that is where the 4
        // expected below comes from.
        Ctl<QComboBox>(d, "Combo1")->setCurrentIndex(2);
        Ctl<QPushButton>(d, "fsPrint")->click();
        stillUp = d.isVisible() && FrontPanel(d) == 2;
        EXPECT_EQ(d.cursor().shape(), Qt::ArrowCursor) << "the pointer comes back after a failed print";
    });
    EXPECT_TRUE(stillUp);
    EXPECT_EQ(broken->lines, 4) << "every line is tried";
    EXPECT_EQ(broken->ends, 1);
}

// The handler is held in the TraceFrame constructor for as long as fsPause is set. The inner When
// still runs meanwhile, so that wait must keep serving events; a wait that blocked the thread
// would leave nobody to press Continue.
TEST_F(ErrorDialog, TracedTimerHandlerWaitsUntilContinue)
{
    fsSTART();  // the program has been running: the handler's only wait is the dialog's pause
    LocalErrorAtDepth3();
    QStringList order;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        order << QStringLiteral("timer fired");
        // Logged on both sides of this line, so the order list shows whether Continue came while
        // the constructor was waiting.
        TraceFrame frame("frmMain", "Sub tmrKeepAlive_Timer");
        order << QStringLiteral("handler ran");
    });
    When([] { return DialogUp() != nullptr; },
         [&] {
             timer.start(0);
             // The first entry appears just before the handler starts to wait, so from here on the
             // handler is known to be held.
             When([&] { return !order.isEmpty(); },
                  [&] {
                      frmDAVUZEDI* d = DialogUp();
                      ASSERT_NE(d, nullptr);
                      EXPECT_EQ(DavuZedi().fsDepth, 0) << "the handler has not entered yet";
                      order << QStringLiteral("Continue");
                      PressContinue(*d);
                  });
         });
    EXPECT_EQ(ShowErrorDialogWindow(), 0);
    // Compared right after the dialog call returns: the released handler has run to its end by
    // then.
    EXPECT_EQ(order, QStringList({"timer fired", "Continue", "handler ran"}));
    EXPECT_EQ(DavuZedi().fsDepth, 0);
}

// Nests one dialog's life in another's call: the held timer handler goes on after the first
// Continue, raises error 11 and gets a second dialog before the first ShowErrorDialogWindow
// returns. Hence "handler left" comes after Continue 2.
TEST_F(ErrorDialog, AnErrorMeanwhileGetsItsOwnDialogAfterTheFirst)
{
    fsSTART();  // the program has been running: the handler's only wait is the dialog's pause
    LocalErrorAtDepth3();
    QStringList order;
    int mostDialogsShown = 0;
    frmDAVUZEDI* first = nullptr;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        order << QStringLiteral("timer fired");
        TraceFrame frame("frmMain", "Sub tmrKeepAlive_Timer");
        frame.Do(100, [&] {
            order << QStringLiteral("handler ran");
            rt::Raise(11);
        });
        order << QStringLiteral("handler left");
    });
    // Sampled at both Continue presses, the moments when two dialogs could overlap. Hidden ones
    // still among the top-level widgets are not counted.
    auto countShown = [&] {
        int shown = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            shown += qobject_cast<frmDAVUZEDI*>(w) && w->isVisible() ? 1 : 0;
        mostDialogsShown = std::max(mostDialogsShown, shown);
    };
    When([] { return DialogUp() != nullptr; },
         [&] {
             first = DialogUp();
             timer.start(0);
             When([&] { return !order.isEmpty(); },
                  [&] {
                      countShown();
                      order << QStringLiteral("Continue 1");
                      PressContinue(*first);
                      // Comparing with first keeps this from firing on the dialog just answered;
                      // it waits for a different one.
                      When([&] { return DialogUp() != nullptr && DialogUp() != first; },
                           [&] {
                               countShown();
                               frmDAVUZEDI* second = DialogUp();
                               EXPECT_TRUE(Ctl<QLabel>(*second, "lblErrCnt")->text().contains("'division by zero'"));
                               order << QStringLiteral("Continue 2");
                               PressContinue(*second);
                           });
                  });
         });
    EXPECT_EQ(ShowErrorDialogWindow(), 0);
    EXPECT_EQ(order, QStringList({"timer fired", "Continue 1", "handler ran", "Continue 2", "handler left"}));
    EXPECT_EQ(mostDialogsShown, 1) << "never two dialogs at once";
    EXPECT_EQ(DavuZedi().fsSystemInfoText, kSystemInfo) << "the first dialog's box is its own to the end";
    EXPECT_FALSE(DavuZedi().fsPause);
}

}  // namespace
