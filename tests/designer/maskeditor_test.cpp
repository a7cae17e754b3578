// The mask editor on its own and opened by the designer on a group row.
#include "TestSupport.h"

#include "designer/DesignerHooks.h"
#include "designer/frmMakeMask.h"
#include "designer/frmReport.h"
#include "extract/ZRVMask.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "platform/controls/ZRVDataGrid.h"
#include "util/UtilState.h"
#include "util/ZRVOverWriteHandler.h"
#include "viewer/ViewerHooks.h"
#include "viewer/rtbView.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

using designer::frmMakeMask;
using designer::frmReport;
using testsupport::FindControl;

// Put in front of a text, n blanks make it start at column n + 1.
QString Blanks(int n) { return QString(n, QLatin1Char(' ')); }

// Gives each test a loaded designer with one report line and a temporary print folder. The editor
// is reached in two ways: directly through Instance, or through the designer, whose opening call
// returns after the editor has gone. In the second case the steps inside the editor have to be
// queued beforehand with WhenEditorShows.
class MaskEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failure here ends SetUp and skips the test body, but TearDown still runs, which is why
        // window_ is tested for null there.
        ASSERT_TRUE(folder_.isValid());
        hostlink::ResetPortsForTesting();
        viewer::ResetHooksForTesting();
        designer::ResetHooksForTesting();
        hostlink::HostLink().gPrintFileFolder = folder_.path() + QLatin1Char('/');
        window_ = new frmReport();
        window_->Load();
        window_->rtbReport()->SetText(QByteArray("AB 12-3.5  INVOICE 0042 TOTAL  1,234\r\n"));
    }
    void TearDown() override
    {
        util::Util().gbooClosing = true;  // nothing of the windows is saved
        // Instance gives an editor even where none is loaded, so it is asked for only when there
        // is one to close. The editor is closed before the designer it was opened for.
        if (controls::IsFormLoaded(QStringLiteral("frmMakeMask")))
            frmMakeMask::Instance(window_).CloseMe();
        if (window_)
            window_->Unload();
        util::Util().gbooClosing = false;
        testsupport::SettleDeferredDeletes();
    }
    controls::ZRVDataGrid* Groups() const { return window_->qgrdSpecifications(0); }
    // Fills the seven cells of a group row, with depth 1, option Include and "No" in column 5 as
    // fixed values.
    void GroupRow(int row, const QByteArray& letter, const QByteArray& mask, const QByteArray& begin,
                  const QByteArray& end)
    {
        for (int c = 1; c <= 7; ++c)
            Groups()->SetCellValue(row, c, QByteArray());
        Groups()->SetCellValue(row, 1, letter);
        Groups()->SetCellValue(row, 2, "1");
        Groups()->SetCellValue(row, 3, "Include");
        Groups()->SetCellValue(row, 4, mask);
        Groups()->SetCellValue(row, 5, "No");
        Groups()->SetCellValue(row, 6, begin);
        Groups()->SetCellValue(row, 7, end);
    }
    // Runs `during` on the editor once it shows (nothing when it never loads); `during`
    // ends the showing.
    static void WhenEditorShows(std::function<void(frmMakeMask&)> during)
    {
        // A zero timer fires when an event loop next runs, which is the one that keeps the editor
        // open. It must therefore be armed before the call that opens the editor; armed
        // afterwards, it would come too late and the opening call would go on waiting.
        QTimer::singleShot(0, [during] {
            controls::Form* form = controls::FindLoadedForm(QStringLiteral("frmMakeMask"));
            if (!form)
                return;
            auto* editor = static_cast<frmMakeMask*>(form);
            during(*editor);
            // Keeps the test from hanging when `during` has neither saved nor cancelled.
            if (editor->isVisible())
                editor->Hide();
        });
    }
    // The signal takes the column first and then the row, the reverse of SetCellValue.
    void ClickMaskCell(int row) { emit Groups()->DisplayOnlyCellClicked(4, row); }

    QTemporaryDir folder_;
    QPointer<frmReport> window_;
};

TEST(MaskEditorRuler, RowsNumberTheColumnsUpTo132)
{
    // Column p stands at index p - 1. The units row shows the last digit of p, so columns 130 to
    // 132 read "012". The other two rows have digits at multiples of ten only and end at 130:
    // column 100 shows 0 in the tens and 1 in the hundreds, column 105 is blank in both.
    const QString units = frmMakeMask::RulerRow(0);
    ASSERT_EQ(units.size(), 132);
    EXPECT_EQ(units.left(12), QStringLiteral("123456789012"));
    EXPECT_EQ(units.right(3), QStringLiteral("012"));
    const QString tens = frmMakeMask::RulerRow(1);
    const QString hundreds = frmMakeMask::RulerRow(2);
    ASSERT_EQ(tens.size(), 130);
    ASSERT_EQ(hundreds.size(), 130);
    struct Column {
        int p;
        QChar ten, hundred;
    };
    for (const Column& c : {Column{9, u' ', u' '}, Column{10, u'1', u' '}, Column{90, u'9', u' '},
                            Column{100, u'0', u'1'}, Column{105, u' ', u' '}, Column{130, u'3', u'1'}}) {
        EXPECT_EQ(tens[c.p - 1], c.ten) << c.p;
        EXPECT_EQ(hundreds[c.p - 1], c.hundred) << c.p;
    }
}

TEST_F(MaskEditorTest, TheLineGivenComesBackAsAMaskWithItsColumns)
{
    struct Case {
        QString given;
        QString box;  // the text box after SetString
        QString mask;  // after Save unchanged; empty: no mask
        int begin, end;
    };
    const QString longLine = Blanks(298) + QStringLiteral("ABCDE");
    // The line holds 300 columns. Trailing blanks are dropped, but a tab counts as text, so "\tA "
    // gives a mask from 1 to 2. The 303 characters of longLine are cut to 300, leaving AB at 299
    // and 300. In "  X Y" the leading blanks set the begin column to 3 and the inner one stays in
    // the mask. A blank or empty line shows as 300 blanks and gives no mask.
    for (const Case& c : {Case{Blanks(4) + QStringLiteral("AB") + Blanks(294), Blanks(4) + QStringLiteral("AB"),
                               QStringLiteral("AB"), 5, 6},
                          Case{QStringLiteral("  X Y"), QStringLiteral("  X Y"), QStringLiteral("X Y"), 3, 5},
                          Case{QStringLiteral("\tA "), QStringLiteral("\tA"), QStringLiteral("\tA"), 1, 2},
                          Case{longLine, Blanks(298) + QStringLiteral("AB"), QStringLiteral("AB"), 299, 300},
                          Case{Blanks(300), Blanks(300), QString(), 0, 0},
                          Case{QString(), Blanks(300), QString(), 0, 0}}) {
        frmMakeMask& editor = frmMakeMask::Instance(window_);
        editor.SetString(c.given);
        EXPECT_EQ(editor.txtMask()->text(), c.box) << c.given.toStdString();
        editor.tbrMask_ButtonClick(1);
        const auto mask = editor.Mask();
        if (c.mask.isEmpty()) {
            EXPECT_EQ(mask, nullptr) << c.given.toStdString();
        } else {
            ASSERT_NE(mask, nullptr) << c.given.toStdString();
            EXPECT_EQ(mask->Mask(), c.mask);
            EXPECT_EQ(mask->BeginColumn(), c.begin);
            EXPECT_EQ(mask->EndColumn(), c.end);
        }
        // Unloads the editor, so the next case starts with a new one and not with this case's
        // mask.
        editor.CloseMe();
        EXPECT_FALSE(controls::IsFormLoaded(QStringLiteral("frmMakeMask")));
    }

    // Cancel and the close box give no mask; the close box leaves the editor loaded.
    frmMakeMask& editor = frmMakeMask::Instance(window_);
    editor.SetCaption(QStringLiteral("B"));
    EXPECT_EQ(editor.Caption(), QStringLiteral("Mask definition form for group B"));
    editor.SetString(QStringLiteral("  AB"));
    editor.tbrMask_ButtonClick(2);
    EXPECT_EQ(editor.Mask(), nullptr);
    editor.Show();
    editor.close();
    EXPECT_EQ(editor.Mask(), nullptr);
    EXPECT_FALSE(editor.isVisible());
    EXPECT_TRUE(editor.IsLoaded());
}

TEST_F(MaskEditorTest, OddBeginAndEndCellsStillOpenTheEditor)
{
    struct Case {
        QByteArray begin, end;
        QString box;
        // After Save unchanged: the row's mask and columns (the old ones when the line was blank).
        QByteArray mask, newBegin, newEnd;
    };
    // A begin of 0, text or a fraction, or an empty end, gives a blank line; saving that makes no
    // mask, so the row keeps its old cells. Other begins are brought into 1 to 300: -3 becomes 1,
    // and the four letters then end at 4. With 400 the text starts at 300, where just the A fits,
    // and saving stores that shortened mask.
    for (const Case& c :
         {Case{"11", "14", Blanks(10) + QStringLiteral("ABCD"), "ABCD", "11", "14"},
          Case{"0", "4", Blanks(300), "ABCD", "0", "4"}, Case{"abc", "4", Blanks(300), "ABCD", "abc", "4"},
          Case{"5.5", "9", Blanks(300), "ABCD", "5.5", "9"}, Case{"2", "", Blanks(300), "ABCD", "2", ""},
          Case{"-3", "0", QStringLiteral("ABCD"), "ABCD", "1", "4"},
          Case{"400", "403", Blanks(299) + QStringLiteral("A"), "A", "300", "300"},
          Case{"99999999999", "5", Blanks(299) + QStringLiteral("A"), "A", "300", "300"}}) {
        GroupRow(1, "A", "ABCD", c.begin, c.end);
        QString box;
        WhenEditorShows([&box](frmMakeMask& editor) {
            box = editor.txtMask()->text();
            editor.tbrMask_ButtonClick(1);
        });
        ClickMaskCell(1);
        EXPECT_EQ(box, c.box) << c.begin.constData();
        EXPECT_EQ(Groups()->CellValue(1, 4), c.mask) << c.begin.constData();
        EXPECT_EQ(Groups()->CellValue(1, 6), c.newBegin) << c.begin.constData();
        EXPECT_EQ(Groups()->CellValue(1, 7), c.newEnd) << c.begin.constData();
        EXPECT_FALSE(controls::IsFormLoaded(QStringLiteral("frmMakeMask")));
    }

    // A row holding nothing but its mask opens nothing; nor does the Edit Mask command there.
    GroupRow(2, "", "ZZ", "", "");
    // GroupRow also wrote the depth, the option and the "No", which would make the row more than a
    // bare mask.
    for (int c : {1, 2, 3, 5, 6, 7})
        Groups()->SetCellValue(2, c, QByteArray());
    bool opened = false;
    WhenEditorShows([&opened](frmMakeMask& editor) {
        opened = true;
        editor.tbrMask_ButtonClick(2);
    });
    ClickMaskCell(2);
    Groups()->SetCurrentCell(2, 1);
    window_->MaskEdit();
    // Lets the queued timer run while `opened` is still in scope; without this an editor left
    // showing could go unnoticed.
    QCoreApplication::processEvents();
    EXPECT_FALSE(opened);
}

TEST_F(MaskEditorTest, OpeningSendsNoKeyAndTheInsertCaptionFollowsTheRealMode)
{
    GroupRow(1, "C", "ABCD", "5", "8");
    Groups()->SetCurrentCell(1, 1);
    // Every key event anywhere from the command until the editor shows.
    struct Keys : QObject {
        int count = 0;
        // Installed on the application object, the filter sees events for every object in this
        // thread; returning false lets them pass on unchanged.
        bool eventFilter(QObject*, QEvent* e) override
        {
            count += e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease ||
                     e->type() == QEvent::ShortcutOverride;
            return false;
        }
    } keys;
    qApp->installEventFilter(&keys);
    // With an empty clipboard Shift+Insert pastes nothing, so the typed text shows the effect of
    // the mode alone.
    QApplication::clipboard()->clear();
    // Stays -1 if the editor does not show, which the check for 0 then reports.
    int keysWhileOpening = -1;
    QStringList captions;
    QString typed;
    WhenEditorShows([&](frmMakeMask& editor) {
        keysWhileOpening = keys.count;
        // Taken off before the test types, so that its own keys are not counted.
        qApp->removeEventFilter(&keys);
        EXPECT_EQ(editor.Caption(), QStringLiteral("Mask definition form for group C"));
        EXPECT_FALSE(editor.OverwriteHandler()->OverwriteMode());
        captions << editor.lblInsert()->text();
        QLineEdit* box = FindControl<QLineEdit>(&editor, QStringLiteral("txtMask"));
        box->setFocus();
        box->setCursorPosition(4);
        // Insert switches to typeover, where X replaces A and gives XBCD. Shift+Insert leaves the
        // mode alone, and the next plain Insert switches back, so Y pushes BCD to the right. The
        // mask grows from four letters to five and its end column from 8 to 9.
        QTest::keyClick(box, Qt::Key_Insert);
        captions << editor.lblInsert()->text();
        QTest::keyClicks(box, QStringLiteral("X"));  // over the A at column 5
        QTest::keyClick(box, Qt::Key_Insert, Qt::ShiftModifier);  // pastes; the mode stays
        captions << editor.lblInsert()->text();
        QTest::keyClick(box, Qt::Key_Insert);
        captions << editor.lblInsert()->text();
        QTest::keyClicks(box, QStringLiteral("Y"));  // inserted before the B
        typed = box->text();
        editor.tbrMask_ButtonClick(1);
    });
    window_->tbrDown_ButtonClick(10);
    // Needed when the editor did not show and the callback could not remove the filter; a second
    // removal does nothing.
    qApp->removeEventFilter(&keys);
    EXPECT_EQ(keysWhileOpening, 0);
    EXPECT_EQ(captions, QStringList({QString(), QStringLiteral("Typeover"), QStringLiteral("Typeover"),
                                     QStringLiteral("Insert On")}));
    EXPECT_EQ(typed, Blanks(4) + QStringLiteral("XYBCD"));
    EXPECT_EQ(Groups()->CellValue(1, 4), QByteArray("XYBCD"));
    EXPECT_EQ(Groups()->CellValue(1, 6), QByteArray("5"));
    EXPECT_EQ(Groups()->CellValue(1, 7), QByteArray("9"));
}

TEST_F(MaskEditorTest, TypingStopsAtColumn132)
{
    frmMakeMask& editor = frmMakeMask::Instance(window_);
    editor.SetString(QString());
    editor.Show();
    QLineEdit* box = editor.txtMask();
    box->setFocus();
    // Cursor position 131 is column 132. The A typed there moves the cursor on to column 133,
    // where the B is refused and the blank stays.
    box->setCursorPosition(131);
    QTest::keyClick(box, Qt::Key_Insert);  // typeover: the blanks are replaced, not pushed
    QTest::keyClicks(box, QStringLiteral("A"));
    EXPECT_EQ(editor.lblCursorPosition()->text(), QStringLiteral("Character Position: 133"));
    QTest::keyClicks(box, QStringLiteral("B"));
    EXPECT_EQ(box->text().size(), 300);
    EXPECT_EQ(box->text().mid(131, 2), QStringLiteral("A "));

    // Text the designer placed further out is kept, and can be typed over where it is.
    editor.SetString(Blanks(139) + QStringLiteral("FAR"));
    EXPECT_EQ(box->text(), Blanks(139) + QStringLiteral("FAR"));
    // F stands at column 140, so position 140 lies before the A, and typing O there turns FAR into
    // FOR. The limit of 132 does not stop typing over text that is already further out.
    box->setCursorPosition(140);
    QTest::keyClick(box, Qt::Key_Insert);
    // Typeover may still be on from the first half, in which case the Insert just sent switched it
    // off; a second one brings it back.
    if (!editor.OverwriteHandler()->OverwriteMode())
        QTest::keyClick(box, Qt::Key_Insert);
    QTest::keyClicks(box, QStringLiteral("O"));
    editor.tbrMask_ButtonClick(1);
    ASSERT_NE(editor.Mask(), nullptr);
    EXPECT_EQ(editor.Mask()->Mask(), QStringLiteral("FOR"));
    EXPECT_EQ(editor.Mask()->BeginColumn(), 140);
}

TEST_F(MaskEditorTest, AMaskMadeFromMarkedTextIsEditedThroughTheWindowsControls)
{
    // Marked "INVOICE" (columns 12 to 18) becomes a group's raw mask, then is edited.
    window_->rtbReport()->SetSelStart(11);
    window_->rtbReport()->SetSelLength(7);
    window_->GetCursorStatus();
    FindControl<QAction>(window_, QStringLiteral("mnuOptionsCreateRawMask"))->trigger();
    ASSERT_EQ(Groups()->CellValue(1, 4), QByteArray("INVOICE"));
    Groups()->SetCurrentCell(1, 3);  // the person steps into the row
    QAction* edit = FindControl<QAction>(window_, QStringLiteral("mnuOptionEditMask"));
    ASSERT_TRUE(edit->isEnabled());
    WhenEditorShows([](frmMakeMask& editor) {
        QLineEdit* box = FindControl<QLineEdit>(&editor, QStringLiteral("txtMask"));
        EXPECT_EQ(box->text(), Blanks(11) + QStringLiteral("INVOICE"));
        box->setFocus();
        // NO goes in at column 10 in insert mode and pushes INVOICE from 12 to 14. With the two
        // blanks between them the mask is eleven characters long and runs from 10 to 20.
        box->setCursorPosition(9);
        QTest::keyClicks(box, QStringLiteral("NO"));
        FindControl<QAction>(&editor, QStringLiteral("tbrMask.Buttons(1)"))->trigger();
    });
    edit->trigger();
    EXPECT_EQ(Groups()->CellValue(1, 4), QByteArray("NO  INVOICE"));
    EXPECT_EQ(Groups()->CellValue(1, 6), QByteArray("10"));
    EXPECT_EQ(Groups()->CellValue(1, 7), QByteArray("20"));
    EXPECT_EQ(Groups()->CellValue(1, 5), QByteArray("No"));

    // Cancelled through the menu: the row keeps what it had.
    WhenEditorShows([](frmMakeMask& editor) {
        QTest::keyClicks(editor.txtMask(), QStringLiteral("ZZ"));
        FindControl<QAction>(&editor, QStringLiteral("mnuCancel"))->trigger();
    });
    edit->trigger();
    EXPECT_EQ(Groups()->CellValue(1, 4), QByteArray("NO  INVOICE"));
    EXPECT_EQ(Groups()->CellValue(1, 6), QByteArray("10"));
}

// A designer that goes while its mask editor stands open (its shared window's next report
// failed to load, say) takes the editor with it, and nothing typed there is stored.
TEST_F(MaskEditorTest, TheEditorGoesWithItsDesignerAndNothingIsStored)
{
    GroupRow(1, "A", "AB", "1", "2");
    WhenEditorShows([this](frmMakeMask& editor) {
        // A QPointer turns null when its object is destroyed, so the editor can be asked about
        // after Unload without using the reference.
        QPointer<frmMakeMask> shown(&editor);
        editor.txtMask()->setText(QStringLiteral("XY"));
        window_->Unload();
        EXPECT_FALSE(controls::IsLoaded(shown));
        // Should the editor outlive its designer, saving here would bring XY into the row, where
        // the last check finds it.
        if (controls::IsLoaded(shown))
            editor.tbrMask_ButtonClick(1);
    });
    ClickMaskCell(1);
    // Unload leaves the form object in place, so its state and grid can still be read here.
    EXPECT_FALSE(window_->IsLoaded());
    EXPECT_FALSE(controls::IsFormLoaded(QStringLiteral("frmMakeMask")));
    EXPECT_EQ(Groups()->CellValue(1, 4), QByteArray("AB"));
}

}  // namespace
