/*
 * Drives a designer window (frmReport) through its public methods, toolbar, menus and key events,
 * and checks what it shows, writes, logs and reports. A test usually stores a scrambled report
 * with Report, loads it with LoadFileFromMain, acts on the text box or the two grids, and then
 * reads back the status line, the cells or the print-file folder. Message boxes, the error dialog,
 * the printer, the cipher draw and file appends are replaced through hooks, so failures can be
 * produced at a chosen step. Those hooks and the Util, HostLink and error-trap states are shared
 * by the whole process, so a test that changes them has to put them back or reset them. Reports
 * too large for the first piece go on loading while events are processed, which is why some tests
 * check the window both before and after waiting.
 */
#include "DesignerWindowTest.h"
#include "TestSupport.h"

#include "designer/DesignerHooks.h"
#include "designer/frmAskGroupAndLine.h"
#include "designer/frmMakeMask.h"
#include "designer/frmReport.h"
#include "errortrap/DavuZedi.h"
#include "extract/ZRVMask.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "platform/controls/StatusBar.h"
#include "platform/controls/ToolBar.h"
#include "platform/controls/ZRVChoiceControls.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/controls/ZRVListControls.h"
#include "platform/printing/Printer.h"
#include "platform/runtime/Paths.h"
#include "platform/runtime/RuntimeError.h"
#include "ui/Capture.h"
#include "ui/SmallProcs.h"
#include "util/Cipher.h"
#include "util/UtilState.h"
#include "viewer/ViewerHooks.h"
#include "viewer/rtbView.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <QToolBar>

namespace {

using designer::frmReport;
using testsupport::ReadFile;

// A designer window on a small report, with the print-file folder in a temporary folder.
class DesignerTest : public designertest::DesignerWindowTest {
protected:
    // Both hooks are process-wide. Empty functions take them out before the base class closes
    // down, so a test that stops early at an ASSERT does not leave its failure or its fixed cipher
    // draw to the next test.
    void TearDown() override
    {
        rt::SetAppendFailureForTesting({});
        util::SetCipherDrawForTesting({});
        DesignerWindowTest::TearDown();
    }

    // Stores the text as the local copy of a report and returns its path. The name is the same on
    // each call and the file is truncated, so a second call replaces the first report. With
    // scrambled set to false the bytes go in as given, which lets a test store a damaged copy. The
    // file is closed when the local QFile goes out of scope, before the caller can use the path.
    QString Report(const QByteArray& text, bool scrambled = true)
    {
        const QString path = folder_.filePath(QStringLiteral("report.txt"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(scrambled ? util::StringEncryptORDecrypt(text, util::eEncrypt) : text);
        return path;
    }

    QString Status() const { return ui::GetStatusBarMessage(window_->sbrReport(0)); }
    // A button of the toolbar as a person clicks it.
    QToolButton* ToolbarButton(int index) const
    {
        // widgetForAction gives the widget the toolbar made for this action, so click() takes the
        // same path as a mouse click. The result is null if that widget is not a QToolButton, so
        // callers pass the index of a real button.
        return qobject_cast<QToolButton*>(window_->tbrDown()->widgetForAction(window_->tbrDownButton(index)));
    }
    // Names of the files now in the print-file folder, hidden ones included. An empty list
    // therefore means that no copy of a report was left, under any name; subfolders are not
    // listed.
    QStringList PrintFiles() const
    {
        return QDir(hostlink::HostLink().gPrintFileFolder).entryList(QDir::Files | QDir::Hidden);
    }
};

// A report of some megabytes, more than the box takes before it is first shown; its last
// line reads "LAST LINE".
QByteArray LargeReport(int lines)
{
    // Each numbered line is 7 digits, 120 spaces and CR LF, 129 bytes in all, so line n starts at
    // offset (n - 1) * 129. With 20000 lines that makes 19999 * 129 + 9 = 2579880 bytes. The zero
    // padding makes a search for a number such as "0010000" land on the start of its own line.
    QByteArray text;
    for (int i = 1; i < lines; ++i)
        text += QByteArray::number(i).rightJustified(7, '0') + QByteArray(120, ' ') + "\r\n";
    return text + "LAST LINE";
}

const QByteArray kReport = "HEADER LINE OF THE REPORT   PAGE 1\r\n"
                           "  0001 ALPHA\tCO      12.50-\r\n"
                           "\f  0002 BETA\rX     7.00\r\n"
                           "\r\n"
                           "LAST";

// Checks the state right after Load, before any report is shown. The numbers are those of the
// form's design, so adding a toolbar button, a grid row or a font size means changing them here
// too.
TEST_F(DesignerTest, LoadedWindowShowsItsDesignStatesAndTwinnedCommands)
{
    EXPECT_EQ(window_->Caption(), QStringLiteral("Form1"));
    EXPECT_EQ(window_->SSTab1()->currentIndex(), 0);
    EXPECT_EQ(window_->SSTab1()->tabText(0), QStringLiteral("Selection Criteria"));
    EXPECT_EQ(window_->SSTab1()->tabText(1), QStringLiteral("Column Output"));
    EXPECT_EQ(window_->qgrdSpecifications(0)->RowTotal(), 25);
    EXPECT_EQ(window_->qgrdSpecifications(0)->ColumnTotal(), 8);
    EXPECT_EQ(window_->qgrdSpecifications(1)->RowTotal(), 49);
    EXPECT_EQ(window_->qgrdSpecifications(1)->ColumnTotal(), 7);
    EXPECT_EQ(window_->qgrdSpecifications(0)->CellText(0, 4), QStringLiteral("                 Mask                  "));
    EXPECT_EQ(window_->qgrdSpecifications(1)->CellText(0, 5), QStringLiteral("      Option      "));

    // After loading, with the group tab shown: these buttons are off, the rest on.
    const std::set<int> off{10, 12, 13, 15, 21, 22, 23};
    int buttons = 0, separators = 0;
    for (int i = 1; i <= 25; ++i) {
        QAction* button = window_->tbrDownButton(i);
        ASSERT_NE(button, nullptr) << i;
        // A separator takes up an index but has no enabled state worth checking and is not looked
        // up in the Options menu. The 21 buttons and 4 separators counted below account for all 25
        // indexes.
        if (button->isSeparator()) {
            ++separators;
            continue;
        }
        ++buttons;
        EXPECT_EQ(button->isEnabled(), !off.count(i)) << i;
        // The button is the Options item itself.
        EXPECT_TRUE(window_->findChild<QMenu*>(QStringLiteral("mnuOption"))->actions().contains(button)) << i;
    }
    EXPECT_EQ(buttons, 21);
    EXPECT_EQ(separators, 4);
    EXPECT_EQ(window_->tbrDownButton(1)->toolTip(), QStringLiteral("Save Preset... [F9]"));
    EXPECT_EQ(window_->tbrDownButton(25)->toolTip(), QStringLiteral("Print Screen [F11]"));
    EXPECT_EQ(window_->Action(QStringLiteral("mnuOptionAddToRawMask"))->text(), QStringLiteral("Add Raw Mask to Group"));
    EXPECT_EQ(window_->Action(QStringLiteral("mnuOptionsCreateGeneralMaskNoGroup"))->shortcut(),
              QKeySequence(QStringLiteral("Ctrl+F7")));
    EXPECT_FALSE(window_->mnuGroup()->menuAction()->isVisible());
    EXPECT_FALSE(window_->mnuColumnActions()->menuAction()->isVisible());
    EXPECT_TRUE(window_->Action(QStringLiteral("mnuAddRawMaskTo"))->isEnabled());

    EXPECT_EQ(window_->qddDelimiter()->ListCount(), 4);
    EXPECT_EQ(window_->qddDelimiter()->Text(), QStringLiteral("None"));
    EXPECT_FALSE(window_->qddDelimiter()->Enabled());
    EXPECT_EQ(window_->qcboFontSize()->ListCount(), 37);
    EXPECT_EQ(window_->qcboFontSize()->Text(), QStringLiteral("7.50"));
    EXPECT_EQ(window_->txtLines()->text(), QStringLiteral("300"));
    EXPECT_EQ(window_->qcbPreviewMode()->Value(), 1);
}

// Each round starts from stored preferences, checks what Load makes of them, changes both controls
// and looks at what Unload stores. An empty mode loads as unchecked, just like "0".
TEST_F(DesignerTest, PreviewPreferencesComeInAtLoadAndGoBackAtNormalClose)
{
    struct Case {
        QString limit, mode;
        int checked;
    };
    for (const Case& c : {Case{"", "", 0}, Case{"50", "0", 0}, Case{"1000", "1", 1}}) {
        designer::SetPreviewModeLimit(c.limit);
        designer::SetPreviewMode(c.mode);
        auto* w = new frmReport();
        w->Load();
        EXPECT_EQ(w->txtLines()->text(), c.limit);
        EXPECT_EQ(w->qcbPreviewMode()->Value(), c.checked) << c.mode.toStdString();
        w->txtLines()->setText(QStringLiteral("77"));
        // Sets the opposite of what was loaded, so the value stored at close must differ from the
        // one that came in: a case loaded with 1 goes back as "0", the other two as "1".
        w->qcbPreviewMode()->SetValue(1 - c.checked);
        w->Unload();
        EXPECT_EQ(designer::PreviewModeLimit(), QStringLiteral("77"));
        EXPECT_EQ(designer::PreviewMode(), c.checked ? QStringLiteral("0") : QStringLiteral("1"));
    }
    // Nothing is kept while the program closes.
    util::Util().gbooClosing = true;
    // The limit is still "77" from the last round above. The 5 typed here must not replace it,
    // because the closing flag is set before the window unloads.
    auto* w = new frmReport();
    w->Load();
    w->txtLines()->setText(QStringLiteral("5"));
    w->Unload();
    EXPECT_EQ(designer::PreviewModeLimit(), QStringLiteral("77"));
}

// The stored bytes are read before the load and compared afterwards, so any writing back into the
// local copy shows up, even if the box displays the right text.
TEST_F(DesignerTest, LoadFromMainShowsAPlainPrivateCopyAndLeavesTheLocalCopyScrambled)
{
    const QString path = Report(kReport);
    QFile local(path);
    ASSERT_TRUE(local.open(QIODevice::ReadOnly));
    const QByteArray stored = local.readAll();
    local.close();

    window_->SetFormCaption(path);
    ASSERT_TRUE(window_->LoadFileFromMain(path));
    EXPECT_EQ(window_->Caption(), path);
    EXPECT_EQ(window_->rtbReport()->Text(), kReport);
    ASSERT_TRUE(local.open(QIODevice::ReadOnly));
    EXPECT_EQ(local.readAll(), stored);
    const QFileInfo copy(window_->OriginalFileName());
    EXPECT_EQ(copy.absolutePath(), QFileInfo(hostlink::HostLink().gPrintFileFolder).absolutePath());
    // The copy holds the report in plain text, so neither the group nor others may have read
    // permission on it.
    EXPECT_EQ(copy.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    QFile plain(copy.filePath());
    ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
    EXPECT_EQ(plain.readAll(), kReport);
    EXPECT_TRUE(testsupport::MsgBoxes().Shown().empty());
}

// Only a local copy that cannot be reached is told in the box; the window closes unshown.
TEST_F(DesignerTest, AnUnreachableCopyIsToldInTheBoxAndClosesTheWindowUnshown)
{
    const QString aFolder = folder_.filePath(QStringLiteral("folder.txt"));
    ASSERT_TRUE(QDir().mkpath(aFolder));
    // Two ways to have no readable report: a path where nothing exists, and a folder that carries
    // the name of a text file, so that a mere test for existence would not be enough.
    for (const QString& path : {folder_.filePath(QStringLiteral("nothere.txt")), aFolder}) {
        SCOPED_TRACE(path.toStdString());
        testsupport::MsgBoxes().Reset();
        // The answer must be queued before the load, because the box is shown from inside
        // LoadFileFromMain. The Reset above keeps the count of shown boxes at one for each path.
        testsupport::MsgBoxes().Answer(shell::ResultOK);
        auto* w = new frmReport();
        w->Load();
        QPointer<frmReport> guard(w);
        EXPECT_FALSE(w->LoadFileFromMain(path));
        ASSERT_EQ(testsupport::MsgBoxes().Shown().size(), 1u);
        EXPECT_EQ(testsupport::MsgBoxes().Shown()[0].prompt,
                  QStringLiteral("The file has not been downloaded to your local machine."));
        // The window is still read through w after it has closed, so this depends on its deletion
        // being deferred. SettleDeferredDeletes therefore comes last in the round.
        EXPECT_FALSE(w->IsLoaded());
        EXPECT_FALSE(w->isVisible());
        // True for the folder and false for the missing file: the failed load neither creates the
        // one nor removes the other.
        EXPECT_EQ(QFileInfo::exists(path), path == aFolder);
        EXPECT_EQ(PrintFiles(), QStringList());
        testsupport::SettleDeferredDeletes();
    }
}

TEST_F(DesignerTest, ALargeReportComesInBehindTheFirstScreenAndItsCopyEqualsTheWholeUnscrambling)
{
    const QByteArray plain = LargeReport(20000);
    // Keys of 40 and 90 bytes: no piece ends where the key starts over.
    for (const util::CipherDraw draw : {util::CipherDraw{17, 33, 7}, util::CipherDraw{30, 60, 30}}) {
        // Has to be set before Report is called, since the draw is used while the text is being
        // scrambled. The lambda takes draw by value because the hook outlives this round of the
        // loop.
        util::SetCipherDrawForTesting([draw] { return draw; });
        const QString path = Report(plain);
        const QByteArray stored = ReadFile(path);
        ASSERT_TRUE(window_->LoadFileFromMain(path));
        viewer::rtbView* box = window_->rtbReport();
        // The load must still be running here, otherwise the checks up to the wait would say
        // nothing about a partly loaded report. The box already gives the full length, while the
        // copy on disk is still shorter than the report.
        ASSERT_TRUE(box->Loading());
        EXPECT_EQ(box->TextLength(), plain.size());
        EXPECT_LT(QFileInfo(window_->OriginalFileName()).size(), plain.size());

        // The status while the rest comes in: a line past the first piece, then the last.
        const qint64 line10000 = plain.indexOf("0010000");
        box->SetSelStart(line10000 + 2);
        box->SetSelLength(3);
        window_->GetCursorStatus();
        EXPECT_EQ(Status(), QStringLiteral("Line: 10000, Col: 3 - 5"));
        // "LAST LINE" has 9 bytes, so the fourth from the end is at index 5, which is column 6.
        // The expected text has no range, so moving the start must also drop the three-byte
        // selection made above.
        box->SetSelStart(plain.size() - 4);
        window_->GetCursorStatus();
        EXPECT_EQ(Status(), QStringLiteral("Line: 20000, Col: 6"));

        // qWaitFor keeps processing events, which the remaining pieces need in order to arrive.
        // The wait ends as soon as the box is done and gives up after 60 seconds.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !box->Loading(); }, 60000));
        // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both texts of some megabytes
        // on a mismatch.
        EXPECT_TRUE(ReadFile(window_->OriginalFileName()) == plain) << "R" << draw.R << " O" << draw.O;
        EXPECT_TRUE(box->Text() == plain);
        EXPECT_EQ(box->GetLineFromChar(plain.size()), 19999);
        EXPECT_TRUE(ReadFile(path) == stored) << "the local copy stays scrambled";
        // Takes the owner's read and write bits away and expects nothing to be left: no execute
        // bit and no permission of any kind for the group or others.
        EXPECT_EQ(QFileInfo(window_->OriginalFileName()).permissions() & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                         QFileDevice::ReadUser | QFileDevice::WriteUser),
                  QFileDevice::Permissions());
    }
    EXPECT_EQ(PrintFiles().size(), 1) << "the second load replaced the first copy";
    EXPECT_TRUE(testsupport::MsgBoxes().Shown().empty());
}

// A command that works on the text may be clicked while the report is still coming in. It has to
// finish the load itself before it returns, since no events are processed between the click and
// the checks.
TEST_F(DesignerTest, TextCommandsBringTheWholeReportInFirst)
{
    const QByteArray plain = LargeReport(20000);
    ASSERT_TRUE(window_->LoadFileFromMain(Report(plain)));
    viewer::rtbView* box = window_->rtbReport();
    box->SetSelStart(plain.indexOf("0000002"));
    box->SetSelLength(7);
    window_->GetCursorStatus();
    // Asking for the cursor status must not bring the rest in. Only with this established does the
    // check after the click show that the command did it.
    ASSERT_TRUE(box->Loading());
    window_->tbrDown_ButtonClick(17);  // Create Raw Mask No Group
    EXPECT_FALSE(box->Loading());
    // The first free row of the group grid is row 1, and column 4 is its mask column. The selected
    // digits arrive there unchanged, as a raw mask.
    EXPECT_EQ(window_->qgrdSpecifications(0)->CellValue(1, 4), QByteArray("0000002"));
    EXPECT_TRUE(ReadFile(window_->OriginalFileName()) == plain);
}

// A load that fails any other way is no missing report: before the call returns it is
// raised to the caller with its own words, after it the error window names it. The window
// closes, no copy stays, and the local copy is as it was.
TEST_F(DesignerTest, ALoadThatFailsOtherwiseIsToldInItsOwnWordsAndLeavesNoCopy)
{
    const QByteArray plain = LargeReport(20000);
    QByteArray broken = util::StringEncryptORDecrypt(kReport, util::eEncrypt);
    broken[9] = 'x';  // a header that is no header
    const QString full = QStringLiteral("The designer's copy of the report could not be written: No space left on device");
    // The expected outcome has two forms. With raised set, LoadFileFromMain throws and no error
    // window appears; otherwise the call succeeds and the error window tells the failure later.
    struct Case {
        const char* what;
        QByteArray stored;
        int failingAppend;  // 0: none
        bool raised;        // else the error window tells it
        QString told;
    };
    const Case cases[] = {
        {"a copy that cannot be unscrambled", broken, 0, true,
         QStringLiteral("The local copy of the report could not be unscrambled")},
        // The appends to the copy: its creation, the first piece (before the call returns), a
        // later piece (the window is shown by then).
        {"a copy that cannot be made", util::StringEncryptORDecrypt(plain, util::eEncrypt), 1, true, full},
        {"a first piece that cannot be written", util::StringEncryptORDecrypt(plain, util::eEncrypt), 2, true, full},
        {"a later piece that cannot be written", util::StringEncryptORDecrypt(plain, util::eEncrypt), 3, false, full},
    };
    std::vector<errortrap::ErrorInfoRow> windows;
    // The handler stands in for the error window and returns at once, so nothing waits for a
    // person. It keeps a copy of the first error row, because the shared state is overwritten by
    // later errors.
    errortrap::SetErrorDialogHandler([&] {
        windows.push_back(errortrap::DavuZedi().fsErrorInfo[0]);
        return int16_t(0);
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::MsgBoxes().Reset();
        windows.clear();
        const QString path = Report(c.stored, false);
        int appends = 0;
        // Called with the target path of each append. Only files named "Designer_..." are counted,
        // because the && skips the increment for others. The count starts at 1 on the first append
        // to the copy, so a failingAppend of 0 never matches, and a value of 3 lets two appends
        // through and fails just the third.
        rt::SetAppendFailureForTesting([&](const QString& to) {
            const bool copy = QFileInfo(to).fileName().startsWith(QStringLiteral("Designer_"));
            return copy && ++appends == c.failingAppend ? QStringLiteral("No space left on device") : QString();
        });
        auto* w = new frmReport();
        w->Load();
        QPointer<frmReport> guard(w);
        std::optional<rt::RuntimeError> raised;
        // If the load throws, the Show and the wait are skipped and the error is kept for the
        // checks below. Otherwise the window is shown and events run until the failing piece
        // closes it. The QPointer turns null on deletion, so the wait ends whether the window is
        // only unloaded or already gone.
        try {
            EXPECT_TRUE(w->LoadFileFromMain(path));
            w->Show();
            EXPECT_TRUE(QTest::qWaitFor([&] { return !guard || !guard->IsLoaded(); }, 60000));
        } catch (const rt::RuntimeError& e) {
            raised = e;
        }
        ASSERT_EQ(raised.has_value(), c.raised);
        if (raised) {
            EXPECT_EQ(raised->Number(), 57);
            EXPECT_EQ(raised->Source(), QStringLiteral("frmReport:LoadFileFromMain"));
            EXPECT_EQ(raised->Description(), c.told);
            EXPECT_TRUE(windows.empty());
        } else {
            ASSERT_EQ(windows.size(), 1u);
            EXPECT_EQ(windows[0].Number, 57);
            EXPECT_EQ(windows[0].Description, c.told);
        }
        // The message box is kept for a report that is not there, so it must stay silent in each
        // of these cases, including the one whose stored bytes cannot be unscrambled.
        EXPECT_TRUE(testsupport::MsgBoxes().Shown().empty());
        EXPECT_FALSE(guard && guard->IsLoaded());
        EXPECT_EQ(PrintFiles(), QStringList());
        EXPECT_TRUE(ReadFile(path) == c.stored);
        rt::SetAppendFailureForTesting({});
        testsupport::SettleDeferredDeletes();
    }
    // The handler refers to the local list of windows, so it is taken out before that list goes
    // away.
    errortrap::SetErrorDialogHandler({});
}

// The copy is first shown to exist while the load is running, so its absence at the end is the
// work of the close.
TEST_F(DesignerTest, AWindowClosedWhileItsReportComesInLeavesNoCopy)
{
    ASSERT_TRUE(window_->LoadFileFromMain(Report(LargeReport(20000))));
    ASSERT_TRUE(window_->rtbReport()->Loading());
    ASSERT_EQ(PrintFiles().size(), 1);
    window_->Unload();
    // Gives any piece already scheduled the time to run after the close. A late append would bring
    // the copy back, and the listing below would show it.
    QTest::qWait(50);
    testsupport::SettleDeferredDeletes();
    EXPECT_EQ(PrintFiles(), QStringList());
}

// The columns start at 1: the first is the offset in the line plus 1, the last is the offset plus
// the length. Offset 2 with 4 bytes gives 3 - 6. An empty selection shows a single column and sets
// both members to it, while a selection of one byte still shows a range, 14 - 14.
TEST_F(DesignerTest, CursorStatusCountsOneColumnPerByteOnOneLineOnly)
{
    ASSERT_TRUE(window_->LoadFileFromMain(Report(kReport)));
    struct Case {
        qint64 start, length;
        const char* status;
        int begin, end;
    };
    // Line 2: a tab is one column; line 3 starts with a form feed and holds a lone CR.
    const qint64 line2 = kReport.indexOf("  0001");
    const qint64 line3 = kReport.indexOf('\f');
    for (const Case& c : {Case{0, 0, "Line: 1, Col: 1", 1, 1}, Case{line2 + 2, 4, "Line: 2, Col: 3 - 6", 3, 6},
                          Case{line2 + 13, 2, "Line: 2, Col: 14 - 15", 14, 15},
                          Case{line3 + 1, 0, "Line: 3, Col: 2", 2, 2},
                          Case{kReport.indexOf('X'), 1, "Line: 3, Col: 14 - 14", 14, 14},
                          Case{kReport.indexOf("LAST") + 2, 2, "Line: 5, Col: 3 - 4", 3, 4}}) {
        window_->rtbReport()->SetSelStart(c.start);
        window_->rtbReport()->SetSelLength(c.length);
        window_->GetCursorStatus();
        EXPECT_EQ(Status(), QString::fromLatin1(c.status)) << c.start;
        EXPECT_EQ(window_->mintBeginCol, c.begin) << c.start;
        EXPECT_EQ(window_->mintEndCol, c.end) << c.start;
    }
    // Over a line end: refused, the selection shrinks, the columns stay.
    window_->rtbReport()->SetSelStart(line2 + 3);
    window_->rtbReport()->SetSelLength(40);
    window_->GetCursorStatus();
    EXPECT_EQ(Status(), QStringLiteral("Can not highlight more than one row at a time."));
    EXPECT_EQ(window_->rtbReport()->SelLength(), 0);
    EXPECT_EQ(window_->mintBeginCol, 3);
    EXPECT_EQ(window_->mintEndCol, 4);
}

// The events carry no text, only a key and its modifiers, so the decision has to be made from
// those two. Letters, digits and the other editing keys are refused, but the same letter with Ctrl
// or Alt passes, which leaves shortcuts working.
TEST_F(DesignerTest, EditingKeysAreRefusedAndOthersPass)
{
    ASSERT_TRUE(window_->LoadFileFromMain(Report(kReport)));
    window_->Show();
    window_->rtbReport()->setFocus();
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool refused;
    };
    for (const Case& c : {Case{Qt::Key_A, {}, true}, Case{Qt::Key_A, Qt::ShiftModifier, true}, Case{Qt::Key_7, {}, true},
                          Case{Qt::Key_7, Qt::KeypadModifier, true}, Case{Qt::Key_Exclam, Qt::ShiftModifier, true},
                          Case{Qt::Key_Backspace, {}, true}, Case{Qt::Key_Delete, {}, true},
                          Case{Qt::Key_Space, {}, true}, Case{Qt::Key_Return, {}, true},
                          Case{Qt::Key_Period, {}, false}, Case{Qt::Key_Minus, {}, false}, Case{Qt::Key_Tab, {}, false},
                          Case{Qt::Key_PageDown, {}, false}, Case{Qt::Key_A, Qt::ControlModifier, false},
                          Case{Qt::Key_X, Qt::AltModifier, false}}) {
        // A known text is put in first, so that both outcomes are visible: a refused key replaces
        // it with the message and a passed key empties it. The report text must stay the same
        // either way.
        ui::SetStatusBarMessage(window_->sbrReport(0), QStringLiteral("before"));
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers);
        QApplication::sendEvent(window_->rtbReport(), &press);
        EXPECT_EQ(Status() == QStringLiteral("Can not file edit using this form"), c.refused) << c.key;
        if (!c.refused) {
            EXPECT_EQ(Status(), QString()) << c.key;  // the press clears the status line
        }
        EXPECT_EQ(window_->rtbReport()->Text(), kReport);
    }
}

// Either flag alone is enough to block copying; only with both off do the six selected bytes,
// "HEADER", reach the clipboard.
TEST_F(DesignerTest, CopyKeysFollowTheCopyRight)
{
    ASSERT_TRUE(window_->LoadFileFromMain(Report(kReport)));
    window_->rtbReport()->SetSelStart(0);
    window_->rtbReport()->SetSelLength(6);
    struct Case {
        bool noCopy, noOutput;
        QString clipboard;
    };
    for (const Case& c : {Case{true, false, "before"}, Case{false, true, "before"}, Case{false, false, "HEADER"}}) {
        viewer::Hooks().rights = [c] {
            viewer::Rights r;
            r.noCopy = c.noCopy;
            r.noOutput = c.noOutput;
            return r;
        };
        for (auto [key, modifiers] : {std::pair{Qt::Key_C, Qt::ControlModifier}, std::pair{Qt::Key_Insert, Qt::ControlModifier}}) {
            // Put back before each key press, so that text copied by one key cannot make the next
            // one pass.
            QApplication::clipboard()->setText(QStringLiteral("before"));
            QKeyEvent press(QEvent::KeyPress, key, modifiers);
            QApplication::sendEvent(window_->rtbReport(), &press);
            EXPECT_EQ(QApplication::clipboard()->text(), c.clipboard) << key;
        }
    }
}

// The two tabs share one toolbar, so a change of tab has to switch the buttons and their menu
// twins together. IsRowEmpty takes no grid and looks at the one on the shown tab, which is why
// each case selects its tab first.
TEST_F(DesignerTest, TabsSwitchTheirCommandsAndTheRowEmptinessTest)
{
    controls::ZRVDataGrid* columns = window_->qgrdSpecifications(1);
    for (int row : {1, 2})
        columns->SetCellValue(row, 6, "H");
    // Row 2 is made current between a filled row 1 and an empty row 3, so buttons 12 and 13 must
    // come out differently.
    columns->SetCurrentCell(2, 1);
    window_->SSTab1()->setCurrentIndex(1);
    EXPECT_FALSE(window_->tbrDownButton(19)->isEnabled());
    EXPECT_FALSE(window_->Action(QStringLiteral("mnuCreateGroupRawMask"))->isEnabled());
    EXPECT_TRUE(window_->tbrDownButton(23)->isEnabled());
    EXPECT_TRUE(window_->tbrDownButton(12)->isEnabled());   // row 1 above holds data
    EXPECT_FALSE(window_->tbrDownButton(13)->isEnabled());  // row 3 below is empty

    struct Case {
        int tab, row;
        bool empty;
    };
    window_->qgrdSpecifications(0)->SetCellValue(3, 5, "Yes");  // General alone is nothing
    window_->qgrdSpecifications(0)->SetCellValue(4, 1, " ");
    // Row 0 and a row equal to RowTotal lie outside the data rows and count as not empty: 25 on
    // the first tab, 49 on the second. The same 25 on the second tab is an ordinary empty row. A
    // single space in row 4 already counts as data.
    for (const Case& c : {Case{0, 0, false}, Case{0, 25, false}, Case{0, 3, true}, Case{0, 4, false},
                          Case{1, 25, true}, Case{1, 49, false}, Case{1, 2, false}, Case{1, 48, true}}) {
        window_->SSTab1()->setCurrentIndex(c.tab);
        EXPECT_EQ(window_->IsRowEmpty(c.row), c.empty) << c.tab << "," << c.row;
    }
    window_->SSTab1()->setCurrentIndex(0);
    EXPECT_FALSE(window_->tbrDownButton(12)->isEnabled());
    EXPECT_TRUE(window_->tbrDownButton(19)->isEnabled());
    EXPECT_TRUE(window_->Action(QStringLiteral("mnuCreateGroupRawMask"))->isEnabled());
}

// ShowReport works on the one FormInstance window, so a cell filled between two calls is still
// there after the second. OpenReport adds a loaded window on each call, and one that fails leaves
// the count as it was.
TEST_F(DesignerTest, TheSharedWindowIsReusedAndEachViewerRequestOpensANewOne)
{
    designer::InstallDesigner();
    const QString path = Report(kReport);
    ASSERT_TRUE(hostlink::Designer().ShowReport(path));
    frmReport& shared = controls::FormInstance<frmReport>();
    shared.qgrdSpecifications(0)->SetCellValue(1, 1, "A");
    ASSERT_TRUE(hostlink::Designer().ShowReport(path));
    EXPECT_EQ(&controls::FormInstance<frmReport>(), &shared);
    EXPECT_EQ(shared.qgrdSpecifications(0)->CellValue(1, 1), QByteArray("A"));
    EXPECT_TRUE(shared.isVisible());

    const size_t before = controls::LoadedForms().size();
    ASSERT_TRUE(hostlink::Designer().OpenReport(path));
    ASSERT_TRUE(hostlink::Designer().OpenReport(path));
    EXPECT_EQ(controls::LoadedForms().size(), before + 2);
    testsupport::MsgBoxes().Answer(shell::ResultOK);
    EXPECT_FALSE(hostlink::Designer().OpenReport(folder_.filePath(QStringLiteral("gone.txt"))));
    EXPECT_EQ(controls::LoadedForms().size(), before + 2);
    // Closes the shared window and the two opened here. The fixture's own window is passed over,
    // because window_ still refers to it.
    for (controls::Form* f : controls::LoadedForms())
        if (qobject_cast<frmReport*>(f) && f != window_)
            f->Unload();
}

// The output folder is changed before a new window is loaded, and the fixture's window is replaced
// by it. Each grid gets one filled cell and writes a file with its own index in the name, so the
// two outputs do not overwrite each other.
TEST_F(DesignerTest, GridOutputGoesIntoThePrintFileFolderAndSaysWhere)
{
    // The window reads its folder when it loads.
    const QString userFiles = util::Util().strUserFilesFolder;
    util::Util().strUserFilesFolder = folder_.path();
    window_->Unload();
    window_ = new frmReport();
    window_->Load();
    window_->qgrdSpecifications(0)->SetCellValue(1, 4, "MASK");
    window_->qgrdSpecifications(1)->SetCellValue(1, 6, "Header");
    const QString said = QStringLiteral("Grid Output saved to ");
    for (int tab : {0, 1}) {
        SCOPED_TRACE(tab);
        window_->SSTab1()->setCurrentIndex(tab);
        window_->tbrDown_ButtonClick(9);
        const QFileInfo written(
            QDir(hostlink::HostLink().gPrintFileFolder).filePath(QStringLiteral("GridOutput_qgrdSpecifications%1.txt").arg(tab)));
        EXPECT_TRUE(written.isFile());
        ASSERT_TRUE(Status().startsWith(said)) << Status().toStdString();
        // Compared as files and not as strings, so another spelling of the same path in the status
        // line is accepted.
        EXPECT_EQ(QFileInfo(Status().mid(said.size())), written) << Status().toStdString();
    }
    // The print-file folder must be the only folder created below the user's files.
    EXPECT_EQ(QDir(folder_.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"PrintFiles"});
    util::Util().strUserFilesFolder = userFiles;
}

// Each command is run so that it fails, once from the menu item and once from the toolbar button.
// The error has to be reported once, under the procedure that received the event, and the window
// must keep its data and not stay busy.
TEST_F(DesignerTest, ACommandsErrorIsReportedUnderItsHandlerAndTheWindowStaysUsable)
{
    // Trapping on, as the built program runs; the error dialog answers Continue.
    std::vector<int16_t> shown;
    errortrap::SetErrorDialogHandler([&] {
        shown.push_back(int16_t(errortrap::DavuZedi().fsLastError.Number));
        return int16_t(0);
    });
    auto sink = std::make_shared<printing::RecordingSink>();
    printing::CurrentPrinter().SetSinkForTesting(sink);
    controls::ZRVDataGrid* groups = window_->qgrdSpecifications(0);
    controls::ZRVDataGrid* columns = window_->qgrdSpecifications(1);
    groups->SetCellValue(1, 4, "MASK");
    columns->SetCellValue(1, 6, "Header");

    // A file where the output folder should be, a folder where the output file should be.
    const QString fileInTheWay = folder_.filePath(QStringLiteral("not a folder"));
    QFile blocker(fileInTheWay);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString goodFolder = folder_.filePath(QStringLiteral("out"));
    // mkpath creates a folder with the name of the second grid's output file. The first grid's
    // file name stays free in the same place, which the closing part of the test uses.
    ASSERT_TRUE(QDir().mkpath(goodFolder + QStringLiteral("/GridOutput_qgrdSpecifications1.txt")));

    struct Case {
        const char* what;
        const char* item;  // the Options item triggered (menu and shortcut alike), or
        int button;        // the toolbar button clicked
        int tab;
        QString folder;
        bool printerFails;
        int16_t error;
        const char* handler;
    };
    const Case cases[] = {
        {"Grid Output into a file", "mnuOptionsGridOutput", 0, 0, fileInTheWay, false, 76,
         "Sub mnuOptionsGridOutput_Click"},
        {"Grid Output onto a folder", nullptr, 9, 1, goodFolder, false, 75, "Sub tbrDown_ButtonClick"},
        {"Print Screen on a failing printer", "mnuOptionsPrintScreen", 0, 0, goodFolder, true, 482,
         "Sub mnuOptionsPrintScreen_Click"},
        {"Print Screen button on a failing printer", nullptr, 25, 1, goodFolder, true, 482,
         "Sub tbrDown_ButtonClick"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The reset comes first, then fsDisabled is set to 0 to turn trapping on; the other way
        // round the reset could undo it. Without trapping the error would not reach the dialog
        // handler.
        errortrap::ResetForTesting();
        errortrap::DavuZedi().fsDisabled = 0;
        ui::ResetCaptureForTesting();
        shown.clear();
        window_->SSTab1()->setCurrentIndex(c.tab);
        for (int index : {0, 1})
            window_->qgrdSpecifications(index)->SetOutputFolder(c.folder);
        // Only the next end of a document fails, so the fault comes after the page has been drawn
        // and does not carry over to another case.
        if (c.printerFails)
            sink->FailNext(printing::RecordingSink::Step::EndDoc);
        if (c.item)
            window_->Action(QString::fromLatin1(c.item))->trigger();
        else
            ToolbarButton(c.button)->click();
        EXPECT_EQ(shown, std::vector<int16_t>{c.error});
        // Only the start is compared, because the recorded text may go on after the procedure's
        // name.
        EXPECT_TRUE(errortrap::DavuZedi().fsLastError.Procedure.startsWith(QString::fromLatin1(c.handler)))
            << errortrap::DavuZedi().fsLastError.Procedure.toStdString();
        ASSERT_TRUE(window_);
        EXPECT_TRUE(window_->IsLoaded());
        EXPECT_FALSE(window_->Busy());
        EXPECT_EQ(groups->CellValue(1, 4), QByteArray("MASK"));
        EXPECT_EQ(columns->CellValue(1, 6), QByteArray("Header"));
    }
    errortrap::SetErrorDialogHandler({});
    errortrap::ResetForTesting();

    // The same commands work again once the folder and the printer do.
    sink = std::make_shared<printing::RecordingSink>();
    printing::CurrentPrinter().SetSinkForTesting(sink);
    window_->SSTab1()->setCurrentIndex(0);
    window_->tbrDown_ButtonClick(9);
    EXPECT_TRUE(QFileInfo(goodFolder + QStringLiteral("/GridOutput_qgrdSpecifications0.txt")).isFile());
    ui::ResetCaptureForTesting();
    window_->Action(QStringLiteral("mnuOptionsPrintScreen"))->trigger();
    ASSERT_FALSE(sink->Ended().isEmpty());
    EXPECT_EQ(sink->Ended().last().pictures.size(), 1);
    printing::CurrentPrinter().SetSinkForTesting(std::make_shared<printing::RecordingSink>());
    ui::ResetCaptureForTesting();
}

// Each case runs some procedures and lists texts that must appear in the trace, both on an entry
// line and on an exit line. The texts are searched for anywhere in the log, so neither their order
// nor additional lines matter.
TEST_F(DesignerTest, DesignerProceduresTraceTheirNamesAndArguments)
{
    // Tracing to a plain log, with the arguments, as a trace destination asks for them.
    errortrap::ResetForTesting();
    errortrap::State& trace = testsupport::TraceToPlainLog(folder_.filePath(QStringLiteral("trace.log")));
    // The text and the group letter feed several cases: "AB" becomes the mask of the first two,
    // and the "C" in row 3 is the group that the grid event and the dialog look up.
    window_->rtbReport()->SetText(QByteArray("AB 12\r\n"));
    window_->qgrdSpecifications(0)->SetCellValue(3, 1, "C");

    struct Case {
        const char* what;
        std::function<void()> run;
        QStringList entries;
    };
    // The cases share one window and run in this order. The second uses the selection made by the
    // first and turns "AB" into the general mask "@@", so moving or removing a case can change
    // what another one logs.
    const std::vector<Case> cases{
        {"a create command from the pop-up menu",
         [&] {
             window_->rtbReport()->SetSelLength(2);
             window_->GetCursorStatus();
             window_->Action(QStringLiteral("mnuCreateGroupRawMask"))->trigger();
         },
         {"frmReport.frm : Sub GetCursorStatus : ()", "frmReport.frm : Sub DisplayMessage : (pstrMessage=Line: 1, Col: 1 - 2)",
          "frmReport.frm : Sub mnuCreateGroupRawMask_Click : ()",
          "frmReport.frm : Sub PutGroupDataInGrid : (pstrMask=AB, pblnGeneralMask=False, pblnNoGroup=<Boolean = False>)",
          "frmReport.frm : Function GetLetterFromNum : (plngNumber=0)", "frmReport.frm : Function GetEmptySlotForGroup : ()"}},
        {"an Options item, which runs its pop-up twin",
         [&] { window_->Action(QStringLiteral("mnuOptionsCreateGeneralMaskNoGroup"))->trigger(); },
         {"frmReport.frm : Sub mnuOptionsCreateGeneralMaskNoGroup_Click : ()",
          "frmReport.frm : Sub mnuCreateGeneralMaskNoGroup_Click : ()", "frmReport.frm : Function CreateGeneralMask : (pstrMask=AB)",
          "frmReport.frm : Sub PutGroupDataInGrid : (pstrMask=@@, pblnGeneralMask=True, pblnNoGroup=<Boolean = False>)"}},
        // An optional argument shows its declared default, whatever was passed.
        {"the Excel hand-off of a recipe the grids refuse, and a row's test",
         [&] {
             // The grids refuse the recipe, which shows a box, so its answer is queued before the
             // call.
             testsupport::MsgBoxes().Answer(shell::ResultOK);
             window_->OpenInExcel(true);
             window_->IsRowEmpty(1, 2);
         },
         {"frmReport.frm : Sub OpenInExcel : (pblnUseWizard=<Boolean = False>)",
          "frmReport.frm : Sub CreateDownloadFile : (pblnShowDownLoadFile=<Boolean = True>, pblnForExcel=<Boolean = False>, "
          "pstrFileName=<Optional>, pblnForPDF=<Boolean = False>, pblnUseWizard=True)",
          "frmReport.frm : Function IsRowEmpty : (plngRow=1, lngDoNotCheckColumn=<Long = -1>)"}},
        {"a grid's column set-up, with every argument of its event",
         [&] {
             // Column 2 is the only value given; the other arguments are logged with their
             // defaults. The password argument must appear as hidden and not with its value.
             controls::GridColumnSetup setup;
             setup.ColumnNumber = 2;
             window_->qgrdSpecifications_FetchColumnSetup(1, setup);
         },
         {"frmReport.frm : Sub qgrdSpecifications_FetchColumnSetup : (Index=1, ColumnNumber=2, ColName=, "
          "ControlType=<FieldControlType>, ComboMaskList=, Alignment=<FieldControlAlign>, Password=<hidden>, "
          "DisplayOnly=False, AdtlColWidth=0, maxlen=0, IsVisible=True, IsDate=False, ZRVTagList=, "
          "ExtraParams=<ZRVCollection>)"}},
        {"a grid's event",
         [&] { window_->qgrdSpecifications_Dirty(0, QString()); },
         {"frmReport.frm : Sub qgrdSpecifications_Dirty : (Index=0, Reason=)", "frmReport.frm : Sub GetGroupsForCombo : ()",
          "frmReport.frm : Function IsLetterDuplicated : (pstrData()=<Array>, pstrLetter=C)"}},
        {"the code tables",
         [&] {
             designer::GetOptionFromLetter(QStringLiteral("X"));
             designer::CreatePresetDelimiter(QStringLiteral("T"));
         },
         {"frmReport.frm : Function GetOptionFromLetter : (pstrOption=X)",
          "frmReport.frm : Function CreatePresetDelimiter : (pstrDelimeter=T)"}},
        {"the group-and-line dialog",
         [&] {
             // The report window is attached before the group is set, because SetGroup asks that
             // window whether the group exists and how deep its lines are. Reading Group and
             // LineNumber is part of the case too: both are traced as property reads.
             designer::frmAskGroupAndLine& dialog = controls::FormInstance<designer::frmAskGroupAndLine>();
             dialog.AttachReportForm(window_);
             dialog.SetGroup(QStringLiteral("C"));
             dialog.tbrAddCol_ButtonClick(1);
             EXPECT_EQ(dialog.Group(), QStringLiteral("C"));
             EXPECT_EQ(dialog.LineNumber(), 1);
             dialog.Unload();
         },
         {"frmAskGroupAndLine.frm : Sub Form_Load : ()", "frmAskGroupAndLine.frm : Sub InitializeIcons : ()",
          "frmAskGroupAndLine.frm : Sub GetSettingsDown : ()",
          "frmAskGroupAndLine.frm : Sub AttachReportForm : (frm=<frmReport>)",
          "frmReport.frm : Function DoesGroupExist : (pstrGroup=C)", "frmAskGroupAndLine.frm : Sub SetGroup : (pstrGroup=C)",
          "frmReport.frm : Function GetLineDepthForGroup : (pstrGroup=C)",
          "frmAskGroupAndLine.frm : Sub tbrAddCol_ButtonClick : (Button=<MSComctlLib.Button>)", "frmAskGroupAndLine.frm : Sub AddData : ()",
          "frmAskGroupAndLine.frm : Property (Get) Group : ()", "frmAskGroupAndLine.frm : Property (Get) LineNumber : ()",
          "frmAskGroupAndLine.frm : Sub Form_Unload : (Cancel=0)"}},
        {"the mask editor",
         [&] {
             designer::frmMakeMask& editor = designer::frmMakeMask::Instance(window_);
             // Two leading spaces put the M in the third position, which is why BeginColumn must
             // be 3 after the button has built the mask.
             editor.SetString(QStringLiteral("  M"));
             editor.SetCaption(QStringLiteral("C"));
             editor.scScroll_Change();
             editor.txtMask_KeyPress(77);
             editor.txtMask_MouseDown(1, 0, 30, 45);
             editor.txtMask_KeyUp(45, 1);
             editor.tbrMask_ButtonClick(1);
             // The mask is checked before it is used. A failing ASSERT here leaves only this
             // lambda, so the log check for the case still runs.
             ASSERT_TRUE(editor.Mask());
             EXPECT_EQ(editor.Mask()->BeginColumn(), 3);
             editor.CloseMe();
         },
         {"frmMakeMask.frm : Sub Form_Load : ()", "frmMakeMask.frm : Sub InitializeIcons : ()",
          "frmMakeMask.frm : Sub SetString : (strString=  M)", "frmMakeMask.frm : Sub SetCaption : (pstrGroupName=C)",
          "frmMakeMask.frm : Sub scScroll_Change : ()", "frmMakeMask.frm : Sub MoveControls : ()",
          "frmMakeMask.frm : Sub txtMask_KeyPress : (KeyAscii=77)",
          "frmMakeMask.frm : Sub txtMask_MouseDown : (Button=1, Shift=0, X=30, Y=45)",
          "frmMakeMask.frm : Sub txtMask_KeyUp : (KeyCode=45, Shift=1)", "frmMakeMask.frm : Sub GetMask : ()",
          "frmMakeMask.frm : Function GetPrecedingSpaces : (pstrString=  M",
          "frmMakeMask.frm : Function GetTrailingSpaces : (pstrString=  M", "frmMakeMask.frm : Property (Get) Mask : ()",
          "frmMakeMask.frm : Sub CloseMe : ()"}},
        // Last: the mask it makes would let the Excel hand-off above go on.
        {"a toolbar button's click, which runs the Options item's pop-up twin",
         [&] {
             ASSERT_TRUE(ToolbarButton(18));
             ToolbarButton(18)->click();
         },
         {"frmReport.frm : Sub tbrDown_ButtonClick : (Button=<MSComctlLib.Button>)",
          "frmReport.frm : Sub mnuCreateGeneralMaskNoGroup_Click : ()"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The log is removed before each case, so an entry left by an earlier one cannot satisfy a
        // later one.
        QFile::remove(trace.fsPlainLogFile);
        testsupport::MsgBoxes().Reset();
        c.run();
        const QStringList log = QString::fromLatin1(ReadFile(trace.fsPlainLogFile)).split(QLatin1Char('\n'));
        // Each procedure's entry and its exit, with the same texts.
        for (const QString& entry : c.entries) {
            // "->" marks the entry into a procedure and "<-" its exit. Requiring both with the
            // same text shows that the procedure also ended in the trace, with its arguments
            // unchanged.
            for (const char* way : {"] ->", "] <-"}) {
                const bool found = std::any_of(log.begin(), log.end(), [&](const QString& line) {
                    return line.contains(QLatin1String(way)) && line.contains(entry);
                });
                EXPECT_TRUE(found) << way << " " << entry.toStdString();
            }
        }
    }
    // Tracing is part of the shared error-trap state, so it is reset here to keep later tests from
    // writing to this log.
    errortrap::ResetForTesting();
}

}  // namespace
