/*
 * Drives a real report designer window through its toolbar handler and checks what the commands
 * leave in its group grid (index 0) and its column grid (index 1). Most tests take one path: text
 * is marked in the report box, the cursor status is refreshed so that the window knows the marked
 * columns, a button number goes to tbrDown_ButtonClick, and then grid cells, the status bar or the
 * recorded message boxes are read. The group-and-line dialog runs modally, so its answer has to be
 * queued before the command that opens it. Hooks, ports, message boxes and the closing flag are
 * shared by the whole process, which is why the fixture resets them.
 */
#include "TestSupport.h"

#include "designer/DesignerHooks.h"
#include "designer/frmAskGroupAndLine.h"
#include "designer/frmReport.h"
#include "platform/controls/ZRVListControls.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "platform/controls/StatusBar.h"
#include "platform/controls/ZRVDataGrid.h"
#include "ui/SmallProcs.h"
#include "util/UtilState.h"
#include "viewer/ViewerHooks.h"
#include "viewer/rtbView.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <functional>

namespace {

using designer::frmReport;

// A designer on a two-line report; marking selects bytes of line 1 by column.
class DesignerMasksTest : public ::testing::Test {
protected:
    // The resets and the print-file folder come before the window is made, so that it loads
    // against this test's state and not against what an earlier test left.
    void SetUp() override
    {
        ASSERT_TRUE(folder_.isValid());
        testsupport::MsgBoxes().Reset();
        hostlink::ResetPortsForTesting();
        viewer::ResetHooksForTesting();
        designer::ResetHooksForTesting();
        hostlink::HostLink().gPrintFileFolder = folder_.path() + QLatin1Char('/');
        window_ = new frmReport();
        window_->Load();
        window_->rtbReport()->SetText(QByteArray("AB 12-3.5  INVOICE 0042 TOTAL  1,234\r\nsecond line\r\n"));
    }
    void TearDown() override
    {
        util::Util().gbooClosing = true;  // nothing of the windows is saved
        // The pointer turns null once the window object is destroyed, so a test may close the
        // window itself.
        if (window_)
            window_->Unload();
        util::Util().gbooClosing = false;
        // Windows waiting to be deleted go now, before the temporary folder does and before the
        // next test resets the shared state.
        testsupport::SettleDeferredDeletes();
    }
    // Takes 1-based columns, both ends included: Mark(1, 9) selects 9 characters from offset 0. An
    // end one below the begin gives length 0, the caret alone. The status call at the end is what
    // makes the window take over the new columns.
    void Mark(int begin, int end)
    {
        window_->rtbReport()->SetSelStart(begin - 1);
        window_->rtbReport()->SetSelLength(end - begin + 1);
        window_->GetCursorStatus();
    }
    // In this grid column 1 is the group's letter, 2 its number of lines, 3 "Include", 4 the mask,
    // 5 whether the mask is general, and 6 and 7 the first and last report column.
    controls::ZRVDataGrid* Groups() const { return window_->qgrdSpecifications(0); }
    QString Status() const { return ui::GetStatusBarMessage(window_->sbrReport(0)); }

    QTemporaryDir folder_;
    QPointer<frmReport> window_;
};

TEST(DesignerMaskRules, GeneralMasksAndTheRawTest)
{
    struct Case {
        QString text, mask;
    };
    // Each character gives one mask character: a letter becomes @, a digit #, a blank ~, and most
    // punctuation stays, so "AB 12-3.5" gives "@@~##-#.#". Text that itself holds #, @ or ~ must
    // not be read as a mask code, so these become @, as do a tab and both kinds of quote.
    for (const Case& c : {Case{"AB 12-3.5", "@@~##-#.#"}, Case{"1,234", "#@###"}, Case{"#@~", "@@@"},
                          Case{"!$%^&*()-{}|[]\\:/.", "!$%^&*()-{}|[]\\:/."}, Case{"a\tb\"'", "@@@@@"}, Case{"", ""}})
        EXPECT_EQ(frmReport::CreateGeneralMask(c.text), c.mask) << c.text.toStdString();
    // The empty mask and one of plain punctuation count as raw; the masks here that hold # or ~ do
    // not.
    EXPECT_TRUE(frmReport::IsMaskRaw(QString()));
    EXPECT_TRUE(frmReport::IsMaskRaw(QStringLiteral("---")));
    EXPECT_FALSE(frmReport::IsMaskRaw(QStringLiteral("AB#")));
    EXPECT_FALSE(frmReport::IsMaskRaw(QStringLiteral("~")));
}

// Button 19 makes a group with a raw mask and 20 one with a general mask; 17 adds a raw mask
// without a group.
TEST_F(DesignerMasksTest, CreateCommandsFillTheFirstFreeRowWithTheNextLetter)
{
    // Before any release in the report the selection columns read as 1.
    window_->tbrDown_ButtonClick(19);
    EXPECT_EQ(Groups()->CellValue(1, 1), QByteArray("A"));
    EXPECT_EQ(Groups()->CellValue(1, 6), QByteArray("1"));
    EXPECT_EQ(Groups()->CellValue(1, 7), QByteArray("1"));
    EXPECT_EQ(window_->mintBeginCol, 1);

    Mark(1, 9);
    window_->tbrDown_ButtonClick(20);
    EXPECT_EQ(Groups()->CellValue(2, 1), QByteArray("B"));
    EXPECT_EQ(Groups()->CellValue(2, 4), QByteArray("@@~##-#.#"));
    EXPECT_EQ(Groups()->CellValue(2, 5), QByteArray("Yes"));
    EXPECT_EQ(Groups()->CellValue(2, 3), QByteArray("Include"));
    EXPECT_EQ(Groups()->ActiveRow(), 2);

    struct Letters {
        std::vector<QByteArray> present;
        QByteArray next;
    };
    // The next letter follows the highest one present, so A and C give D and the gap at B stays
    // open. J is followed by Z, a grid that already has Z gives a blank, blank letters count as
    // none, and a small c counts as C.
    for (const Letters& l : {Letters{{"A", "C"}, "D"}, Letters{{"J"}, "Z"}, Letters{{"Z", "A"}, " "},
                             Letters{{"", " "}, "A"}, Letters{{"c"}, "D"}}) {
        Groups()->ResetGrid(8, 24);
        for (size_t i = 0; i < l.present.size(); ++i) {
            Groups()->SetCellValue(int(i) + 1, 1, l.present[i]);
            // The mask is what makes the row count as taken.
            Groups()->SetCellValue(int(i) + 1, 4, "M");
        }
        EXPECT_EQ(window_->GetLetterFromNum(0), QString::fromLatin1(l.next)) << l.present[0].constData();
    }

    // A row with only its letter is free; a no-group command keeps that letter.
    Groups()->ResetGrid(8, 24);
    Groups()->SetCellValue(1, 1, "B");
    Mark(12, 18);
    window_->tbrDown_ButtonClick(17);
    EXPECT_EQ(Groups()->CellValue(1, 1), QByteArray("B"));
    EXPECT_EQ(Groups()->CellValue(1, 4), QByteArray("INVOICE"));
    EXPECT_EQ(Groups()->CellValue(1, 5), QByteArray("No"));
    EXPECT_EQ(Groups()->CellValue(1, 6), QByteArray("12"));
    EXPECT_EQ(Groups()->CellValue(1, 7), QByteArray("18"));
}

TEST_F(DesignerMasksTest, AFullGroupGridTakesNoRowPastTheLast)
{
    for (int row = 1; row <= 24; ++row)
        Groups()->SetCellValue(row, 4, "M");
    // The answer is set before the command, because the box is shown while the command runs.
    testsupport::MsgBoxes().Answer(shell::ResultOK);
    window_->tbrDown_ButtonClick(19);
    // The total counts row 0 as well, so 25 means rows 1 to 24 and none added.
    EXPECT_EQ(Groups()->RowTotal(), 25);
    ASSERT_EQ(testsupport::MsgBoxes().Shown().size(), 1u);
    EXPECT_EQ(testsupport::MsgBoxes().Shown()[0].prompt, QStringLiteral("There are no empty slots left in the group grid"));
}

TEST_F(DesignerMasksTest, WideningPutsThePieceBeforeOrAfterTheRange)
{
    struct Case {
        int begin, end;
        bool generalPiece;
        QByteArray mask;
        int newBegin, newEnd;
        QByteArray general;
        QString status;
    };
    const QByteArray old = "OLDMSK";  // columns 10 to 15
    // Columns 3 to 5 hold " 12"; put before the old mask, with four blanks for columns 6 to 9,
    // that makes 13 characters for columns 3 to 15. Columns 20 to 22 hold "004" and go after it in
    // the same way, while 16 to 17 adjoin the mask and need no blanks. A range that shares even
    // one column with 10 to 15 leaves the row as it was. An empty status here means that the
    // status bar is not checked.
    for (const Case& c : {Case{3, 5, false, " 12    OLDMSK", 3, 15, "No", ""},
                          Case{20, 22, false, "OLDMSK    004", 10, 22, "No", ""},
                          Case{16, 17, true, "OLDMSK@@", 10, 17, "Yes", ""},
                          Case{12, 13, false, "OLDMSK", 10, 15, "Yes", "There is an overlap of mask."},
                          Case{10, 10, false, "OLDMSK", 10, 15, "Yes", ""}, Case{9, 10, false, "OLDMSK", 10, 15, "Yes", ""},
                          Case{15, 16, false, "OLDMSK", 10, 15, "Yes", ""}, Case{8, 20, false, "OLDMSK", 10, 15, "Yes", ""}}) {
        Groups()->ResetGrid(8, 24);
        Groups()->SetCellValue(1, 1, "A");
        Groups()->SetCellValue(1, 4, old);
        Groups()->SetCellValue(1, 5, "Yes");
        Groups()->SetCellValue(1, 6, "10");
        Groups()->SetCellValue(1, 7, "15");
        // The command widens the row of the current cell, so that row has to be chosen first.
        Groups()->SetCurrentCell(1, 1);
        Mark(c.begin, c.end);
        // Button 21 adds the marked text as it stands and turns the general flag to "No"; 22 adds
        // its general form and the flag stays "Yes".
        window_->tbrDown_ButtonClick(c.generalPiece ? 22 : 21);
        EXPECT_EQ(Groups()->CellValue(1, 4), c.mask) << c.begin << "-" << c.end;
        EXPECT_EQ(Groups()->CellValue(1, 6), QByteArray::number(c.newBegin)) << c.begin << "-" << c.end;
        EXPECT_EQ(Groups()->CellValue(1, 7), QByteArray::number(c.newEnd)) << c.begin << "-" << c.end;
        EXPECT_EQ(Groups()->CellValue(1, 5), c.general) << c.begin << "-" << c.end;
        if (!c.status.isEmpty()) {
            EXPECT_EQ(Status(), c.status);
        }
    }
    // A row without a range only says overlap.
    Groups()->SetCellValue(1, 6, "");
    Mark(20, 22);
    window_->tbrDown_ButtonClick(21);
    EXPECT_EQ(Status(), QStringLiteral("There is an overlap of mask."));
    // The row still has no range, yet the missing selection is what gets reported, so it takes
    // precedence over the overlap.
    window_->rtbReport()->SetSelLength(0);
    window_->tbrDown_ButtonClick(21);
    EXPECT_EQ(Status(), QStringLiteral("No text selected"));
}

TEST_F(DesignerMasksTest, APlacePastTheLastColumnIsToldAndNothingIsStored)
{
    // "TARGET" at columns 40,001 to 40,006 of a line of 200,000 characters.
    QByteArray line(200000, '.');
    line.replace(40000, 6, "TARGET");
    window_->rtbReport()->SetText(line + "\r\nsecond line\r\n");
    const std::vector<QByteArray> row{"A", "1", "Include", "OLD", "No", "1", "3"};
    for (size_t c = 0; c < row.size(); ++c)
        Groups()->SetCellValue(1, int(c) + 1, row[c]);
    Groups()->SetCurrentCell(1, 1);
    controls::ZRVDataGrid* columns = window_->qgrdSpecifications(1);
    // Lists both grids' cells in a fixed order, leaving out row 0 and column 0, so that two lists
    // taken at different times can be compared whole.
    const auto cells = [&] {
        QList<QByteArray> all;
        for (controls::ZRVDataGrid* grid : {Groups(), columns})
            for (int r = 1; r < grid->RowTotal(); ++r)
                for (int c = 1; c < grid->ColumnTotal(); ++c)
                    all << grid->CellValue(r, c);
        return all;
    };
    const QList<QByteArray> before = cells();

    struct Case {
        const char* what;
        int begin, end;  // an end before the begin: the caret alone
        int button;
    };
    // The range 32760 to 32770 begins within the limit and ends beyond it, so checking the begin
    // alone would let it through.
    const Case cases[] = {
        {"create a group raw mask", 40001, 40006, 19},
        {"create a general mask without a group", 40001, 40006, 18},
        {"add to the current group's mask", 40001, 40006, 21},
        {"select a column range", 40001, 40006, 23},
        {"a range that runs past the last column", 32760, 32770, 19},
        {"the caret alone", 40001, 40000, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Mark(c.begin, c.end);
        bool asked = false;
        QTimer answer;
        answer.setSingleShot(true);
        // The timer can fire only if the command runs an event loop, as the modal dialog does. It
        // then accepts the dialog, so that a wrongly opened one fails the test and does not hang
        // it.
        QObject::connect(&answer, &QTimer::timeout, [&] {
            asked = true;
            controls::FormInstance<designer::frmAskGroupAndLine>().tbrAddCol_ButtonClick(1);
        });
        answer.start(0);
        window_->tbrDown_ButtonClick(c.button);
        // Stopped at once, or the timer could fire in a later event loop and answer a dialog that
        // was never asked for.
        answer.stop();
        EXPECT_FALSE(asked);
        EXPECT_EQ(Status(), QStringLiteral("The place marked is past column 32767, the last column a mask or a column "
                                           "can hold."));
        EXPECT_EQ(cells(), before);
    }

    // A place within the columns is taken again.
    Mark(40001 - 39990, 40006 - 39990);
    window_->tbrDown_ButtonClick(19);
    EXPECT_EQ(Groups()->CellValue(2, 6), QByteArray("11"));
    EXPECT_EQ(Groups()->CellValue(2, 7), QByteArray("16"));
}

// Runs `answer` on the dialog once it is shown modally.
void WhenAsked(std::function<void(designer::frmAskGroupAndLine&)> answer)
{
    // Call this before the command that opens the dialog: the zero timer waits for the dialog's
    // own event loop. The answer has to close the dialog, or the command does not return.
    QTimer::singleShot(0, [answer] { answer(controls::FormInstance<designer::frmAskGroupAndLine>()); });
}

TEST_F(DesignerMasksTest, SelectColumnRangeAsksForGroupAndLineAndKeepsTheChoices)
{
    using designer::frmAskGroupAndLine;
    Groups()->SetCellValue(1, 1, "C");
    Groups()->SetCellValue(1, 2, "3");
    Groups()->SetCellValue(2, 1, "A");
    Groups()->SetCellValue(3, 1, "F");
    Groups()->SetCurrentCell(1, 1);
    // With nothing selected the command stops at the status message, so no answer is queued for a
    // dialog.
    window_->rtbReport()->SetSelLength(0);
    window_->tbrDown_ButtonClick(23);
    EXPECT_EQ(Status(), QStringLiteral("No text selected. Select the text to include in the mask and try again"));

    Mark(20, 23);
    WhenAsked([](frmAskGroupAndLine& d) {
        // No title: the title bar stays blank, with no program name in it.
        EXPECT_EQ(d.Caption(), QString());
        ASSERT_NE(d.windowHandle(), nullptr);
        EXPECT_EQ(d.windowHandle()->title(), QStringLiteral(" "));
        EXPECT_EQ(d.qddGroupColumnData(0)->ListAsArray(), QStringList({"", "A", "C", "F"}));
        EXPECT_EQ(d.qddGroupColumnData(0)->Text(), QStringLiteral("C"));
        EXPECT_EQ(d.qddGroupColumnData(1)->ListAsArray(), QStringList({"", "1", "2", "3"}));
        EXPECT_EQ(d.qddGroupColumnData(1)->Text(), QStringLiteral("1"));
        d.qddGroupColumnData(1)->SetListIndex(3);
        d.tbrAddCol_ButtonClick(1);
    });
    window_->tbrDown_ButtonClick(23);
    controls::ZRVDataGrid* columns = window_->qgrdSpecifications(1);
    EXPECT_EQ(columns->CellValue(1, 1), QByteArray("C"));
    EXPECT_EQ(columns->CellValue(1, 2), QByteArray("2"));
    EXPECT_EQ(columns->CellValue(1, 3), QByteArray("20"));
    EXPECT_EQ(columns->CellValue(1, 4), QByteArray("23"));
    EXPECT_TRUE(window_->qddDelimiter()->Enabled());

    // Shown again unchanged; the toolbar's Cancel adds nothing and F12 leaves it open.
    WhenAsked([](frmAskGroupAndLine& d) {
        EXPECT_EQ(d.qddGroupColumnData(1)->Text(), QStringLiteral("2"));
        d.mnuCancel_Click();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.Group(), QStringLiteral("Z"));
        d.tbrAddCol_ButtonClick(2);
    });
    window_->tbrDown_ButtonClick(23);
    // The dialog was cancelled but is still loaded, which is how its choices outlast one request.
    EXPECT_EQ(columns->CellValue(2, 1), QByteArray());
    EXPECT_TRUE(controls::IsFormLoaded(QStringLiteral("frmAskGroupAndLine")));

    // Another designer's request fills the dialog for that designer.
    auto* other = new frmReport();
    other->Load();
    other->rtbReport()->SetText(QByteArray("0123456789\r\n"));
    other->rtbReport()->SetSelStart(2);
    other->rtbReport()->SetSelLength(3);
    other->GetCursorStatus();
    WhenAsked([other](frmAskGroupAndLine& d) {
        EXPECT_EQ(d.AttachedReportForm(), other);
        EXPECT_EQ(d.qddGroupColumnData(0)->ListAsArray(), QStringList({""}));
        EXPECT_FALSE(d.qddGroupColumnData(1)->Enabled());
        d.cmdDefault_Click();
    });
    other->tbrDown_ButtonClick(23);
    EXPECT_EQ(other->qgrdSpecifications(1)->CellValue(1, 2), QByteArray("1"));
    EXPECT_EQ(other->qgrdSpecifications(1)->CellValue(1, 3), QByteArray("3"));
    // Closing a designer closes the dialog.
    util::Util().gbooClosing = false;
    other->Unload();
    EXPECT_FALSE(controls::IsFormLoaded(QStringLiteral("frmAskGroupAndLine")));
}

// A designer that goes while its column dialog stands open (its shared window's next report
// failed to load, say) takes the dialog with it, and the command ends without a word.
TEST_F(DesignerMasksTest, ADesignerClosedUnderItsColumnDialogTakesNoColumnAndSaysNothing)
{
    using designer::frmAskGroupAndLine;
    Groups()->SetCellValue(1, 1, "A");
    controls::ZRVDataGrid* columns = window_->qgrdSpecifications(1);
    // A column taken now would meet a full grid, and say so.
    for (int row = 1; row <= 48; ++row)
        columns->SetCellValue(row, 3, "1");
    Mark(1, 2);
    WhenAsked([this](frmAskGroupAndLine& d) {
        window_->Unload();
        EXPECT_FALSE(d.IsLoaded());
        // If the dialog were still loaded, this would close it so that the command can return and
        // the test fail without hanging.
        if (d.IsLoaded())
            d.cmdDefault_Click();
    });
    window_->tbrDown_ButtonClick(23);
    // The window object still exists at this point; only its loaded state is gone.
    EXPECT_FALSE(window_->IsLoaded());
    EXPECT_FALSE(controls::IsFormLoaded(QStringLiteral("frmAskGroupAndLine")));
    EXPECT_TRUE(testsupport::MsgBoxes().Shown().empty());
}

}  // namespace
