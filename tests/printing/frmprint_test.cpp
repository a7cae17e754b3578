// The print dialog offscreen, by control name, over a fake printer collection: the set-up
// per tab, the printer cache, "Re-load all printers", the setting rules, the number boxes,
// the cache written on unload, and Print handing over without the host.

#include "PrintDialogSupport.h"

#include "errortrap/DavuZedi.h"
#include "platform/runtime/App.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Paths.h"
#include "platform/runtime/Strings.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/shell/MsgBox.h"
#include "ui/Wait.h"
#include "util/UtilState.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <iostream>
#include <string>

namespace printtest {
namespace {

using printing::frmPrint;
using printing::Print;

// The tests drive the print dialog through its controls and look at what comes out: list contents,
// the changed marks in Print(), registry values, message boxes and the settings handed to the
// output run. PrintDialogFixture supplies the fakes: c holds the printers and options, h the main
// window's state, the boxes shown and the answers to give. Values the set-up reads must be in
// place before Load, and Unload ends a round so that the next Load starts from the registry and
// fakes as they then stand. List positions count from 1, with 0 for nothing chosen.
constexpr int kDrawing[] = {1, 2, 3, 4, 5, 7};

class PrintDialogTest : public PrintDialogFixture {};

TEST_F(PrintDialogTest, SetUpFillsTheListsAndEndsCleanWithRawChosen)
{
    frmPrint& d = Load();
    EXPECT_EQ(d.Caption(), QStringLiteral("Print Report"));
    EXPECT_TRUE(hostlink::HostLink().gbooPrintDialogOpen);
    // The numbered drop lists have a gap at 6, so code that loops over them has to skip it or meet
    // a null pointer.
    EXPECT_EQ(d.ZRVDropList1(6), nullptr);
    // The controls answer to their names.
    for (const char* name : {"ZRVDropList1(0)", "ZRVDropList1(1)", "ZRVDropList1(2)", "ZRVDropList1(3)",
                             "ZRVDropList1(4)", "ZRVDropList1(5)", "ZRVDropList1(7)", "ZRVDropList1(8)", "ZRVDLFormat",
                             "ZRVTextBox1(0)", "ZRVTextBox1(1)", "ZRVTextBox1(2)", "qdpOutputName", "ZRVOptionGroup1",
                             "ZRVOptionGroup2", "ZRVOptionGroup3", "lblPrintPage", "tbrPrint", "cmdDefault",
                             "cmdLoadAllPrinters", "Picture1", "lblMess", "Frame2", "Frame3", "Frame4"})
        EXPECT_NE(d.findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(d.findChild<QWidget*>(QStringLiteral("ZRVDropList1(6)")), nullptr);

    // Three fixed entries, then descriptions or, when blank, names; RAW chosen.
    EXPECT_EQ(Entries(d.ZRVDLFormat()),
              (QStringList{QStringLiteral("** No format file selected **"),
                           QStringLiteral("** No format file and bypass Windows printing (RAW) **"),
                           QStringLiteral("** Special form handling **"), QStringLiteral("Wide paper"),
                           QStringLiteral("FMTNAMED"), QStringLiteral("Wide paper")}));
    EXPECT_EQ(d.ZRVDLFormat()->ListIndex(), 2);
    // RAW bypasses drawing, so the six lists that shape a drawn page start switched off. The
    // printer list (0) and the delete choice (8) are not among them.
    for (int i : kDrawing) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(d.ZRVDropList1(i)->Enabled());
        EXPECT_FALSE(d.ZRVDropList1(i)->InputEnabled());
    }

    const QStringList sizes = Entries(d.ZRVDropList1(2));
    // Sizes run from 3 to 24 in halves: 21 / 0.5 + 1 = 43 entries. Whole sizes are written without
    // a decimal part, which is why "3.0" must not be there.
    ASSERT_EQ(sizes.size(), 43);
    EXPECT_EQ(sizes.first(), QStringLiteral("3"));
    EXPECT_EQ(sizes[1], QStringLiteral("3.5"));
    EXPECT_EQ(sizes.last(), QStringLiteral("24"));
    EXPECT_FALSE(sizes.contains(QStringLiteral("3.0")));
    EXPECT_EQ(d.ZRVDropList1(2)->Text(), QStringLiteral("8"));
    EXPECT_EQ(Entries(d.ZRVDropList1(3)), (QStringList{QStringLiteral("Landscape"), QStringLiteral("Portrait")}));
    EXPECT_EQ(d.ZRVDropList1(3)->Text(), QStringLiteral("Landscape"));
    const QStringList margins = Entries(d.ZRVDropList1(4));
    ASSERT_EQ(margins.size(), 18);
    EXPECT_EQ(margins.mid(0, 4), (QStringList{".0", ".12", ".125", ".25"}));
    EXPECT_EQ(margins.last(), QStringLiteral("2.0"));
    EXPECT_EQ(Entries(d.ZRVDropList1(5)), margins);
    // Lists 4 and 5 hold the same entries but start on neighbouring ones, .12 and .125, so mixing
    // up the two defaults would show here.
    EXPECT_EQ(d.ZRVDropList1(4)->Text(), QStringLiteral(".12"));
    EXPECT_EQ(d.ZRVDropList1(5)->Text(), QStringLiteral(".125"));
    const QStringList steps = Entries(d.ZRVDropList1(7));
    // Tenths from .1 to 3.0 make 30 entries; the tenth of them, at steps[9], is the default 1.0.
    ASSERT_EQ(steps.size(), 30);
    EXPECT_EQ(steps.first(), QStringLiteral(".1"));
    EXPECT_EQ(steps[9], QStringLiteral("1.0"));
    EXPECT_EQ(steps.last(), QStringLiteral("3.0"));
    EXPECT_EQ(d.ZRVDropList1(7)->Text(), QStringLiteral("1.0"));

    // Printers by device name in the spooler's order, the current one chosen; the first
    // printer selection of the dialog object leaves the fonts alone.
    EXPECT_EQ(Entries(d.ZRVDropList1(0)), c.printers);
    EXPECT_EQ(d.ZRVDropList1(0)->Text(), QStringLiteral("beta"));
    EXPECT_EQ(Entries(d.ZRVDropList1(1)), QStringList{QStringLiteral("Courier New")});
    EXPECT_TRUE(d.cmdLoadAllPrinters()->isHidden());

    EXPECT_EQ(d.ZRVTextBox1(0)->Text(), QString());
    EXPECT_EQ(d.ZRVTextBox1(1)->Text(), QString());
    EXPECT_EQ(d.ZRVTextBox1(2)->Text(), QStringLiteral("1"));
    EXPECT_TRUE(d.ZRVOptionGroup1()->Enabled());
    EXPECT_TRUE(d.ZRVOptionGroup1()->isHidden());
    EXPECT_TRUE(d.Picture1()->isHidden());
    EXPECT_TRUE(d.lblMess()->isHidden());
    // Filling the lists and choosing defaults passes through the same controls a user changes, so
    // the set-up has to end with both marks clear and the profile name list open for input.
    EXPECT_FALSE(Print().booDirty);
    EXPECT_FALSE(Print().booDirtyProfileAdded);
    EXPECT_TRUE(d.qdpOutputName()->InputEnabled());

    // Commands: the captions as written, the blank of "Cancel Profile Change " kept.
    EXPECT_EQ(d.mnuCancel()->text(), QStringLiteral("Cancel Profile Change "));
    EXPECT_TRUE(d.mnuHigh()->isVisible() == false && !d.mnuHigh()->isEnabled());
    EXPECT_TRUE(!d.mnuRaw()->isVisible() && !d.mnuRaw()->isEnabled());
    EXPECT_EQ(d.tbrPrintButton(5)->toolTip(), QStringLiteral("Print [Ctrl+F11]"));
    EXPECT_EQ(d.tbrPrintButton(8)->toolTip(), QStringLiteral("Delete Profile [Ctrl+F8]"));
    EXPECT_FALSE(d.tbrPrintButton(6)->isEnabled());
    EXPECT_FALSE(d.tbrPrintButton(7)->isEnabled());
    EXPECT_EQ(d.imgPrint().size(), 7);
    EXPECT_EQ(d.imgPrintDA().size(), 7);

    Unload();
    EXPECT_FALSE(hostlink::HostLink().gbooPrintDialogOpen);
}

TEST_F(PrintDialogTest, TheMainWindowsTabDecidesPageRangeAndDeleteChoice)
{
    // The expected choice and its visibility are separate fields because they do not go together:
    // without the "U" option the list still stands on "Yes" while it is hidden.
    struct Case {
        const char* name;
        int tab;
        int fileType;
        const char* option;
        int32_t deleteAfterPrinting;
        bool deleteAllowed;
        bool deleteButton;
        QStringList entries;
        const char* chosen;
        bool deleteShown;
        bool pagesEnabled;
    };
    const QStringList yesNo{QStringLiteral("Yes"), QStringLiteral("No")};
    const QStringList no{QStringLiteral("No")};
    // With both entries on offer, a preference of 0 starts on "Yes" and 1 or 2 on "No". On tab 2
    // the file type decides the page range: type 1 has the page boxes on, type 2 has them off.
    const Case cases[] = {
        {"report files, always", 0, 1, "U", 0, true, true, yesNo, "Yes", true, true},
        {"report files, ask", 0, 1, "U", 1, true, true, yesNo, "No", true, true},
        {"report files, never", 0, 1, "U", 2, true, true, yesNo, "No", true, true},
        {"report files, no U", 0, 1, "X", 0, true, true, yesNo, "Yes", false, true},
        {"report files, no delete right", 0, 1, "U", 0, false, false, yesNo, "No", false, true},
        // The right alone is not enough: a report tab without entries has the button off.
        {"report files, the button off on a tab without entries", 0, 1, "U", 0, true, false, yesNo, "No", false, true},
        {"job listings", 1, 1, "U", 0, true, true, no, "No", false, false},
        {"local report copies", 2, 1, "U", 0, true, true, no, "No", false, true},
        {"local listing copies", 2, 2, "U", 0, true, true, no, "No", false, false},
        {"history", 3, 1, "U", 0, true, false, no, "No", false, true},
        {"server commands, no delete button", 4, 1, "U", 0, false, false, no, "No", false, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        h.w->tab = k.tab;
        h.w->fileType = k.fileType;
        h.w->deleteAfterPrinting = k.deleteAfterPrinting;
        h.w->deleteAllowed = k.deleteAllowed;
        h.w->deleteButton = k.deleteButton;
        c.option = QString::fromLatin1(k.option);
        frmPrint& d = Load();
        EXPECT_EQ(Entries(d.ZRVDropList1(8)), k.entries);
        EXPECT_EQ(d.ZRVDropList1(8)->Text(), QString::fromLatin1(k.chosen));
        EXPECT_EQ(d.ZRVDropList1(8)->Visible(), k.deleteShown);
        // Boxes 0 and 1 are the page range; box 2, the number of copies, does not depend on the
        // tab and is left out.
        for (int i : {0, 1}) {
            EXPECT_EQ(d.ZRVTextBox1(i)->Enabled(), k.pagesEnabled);
            EXPECT_EQ(d.ZRVTextBox1(i)->InputEnabled(), k.pagesEnabled);
        }
        // The delete choice never marks the profile changed.
        d.ZRVDropList1(8)->SetListIndex(1);
        EXPECT_FALSE(Print().booDirty);
        EXPECT_TRUE(d.qdpOutputName()->InputEnabled());
        Unload();
    }
}

TEST_F(PrintDialogTest, ThePrinterCacheIsUsedWithFourInstalledNamesOnly)
{
    c.printers = {"Alpha", "beta", "Gamma", "Delta", "Eps"};
    struct Case {
        const char* name;
        int32_t loadFast;
        const char* count;
        QStringList cached;
        QStringList listed;
        bool reloadShown;
    };
    // In the first row "gone" is dropped and four names remain, enough to use the cache. In the
    // second, "alpha" and the blank name match nothing, which leaves three, so the full list is
    // loaded. In the third, four good names do not help because the stored count is below four.
    // The reload button follows the preference alone, so it shows even when the full list was
    // loaded.
    const Case cases[] = {
        {"four of five installed, in cached order", 1, " 5", {"Delta", "gone", "Alpha", "beta", "Eps"},
         {"Delta", "Alpha", "beta", "Eps"}, true},
        {"names compared exactly", 1, " 5", {"Delta", "alpha", "Alpha", "beta", "  "}, c.printers, true},
        {"count of three", 1, "3", {"Delta", "Alpha", "beta", "Eps"}, c.printers, true},
        {"count missing", 1, nullptr, {"Delta", "Alpha", "beta", "Eps"}, c.printers, true},
        {"preference off", 0, " 4", {"Delta", "Alpha", "beta", "Eps"}, c.printers, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The section is emptied first, because the previous round's Unload may have written names
        // and a count that would decide this row.
        registry::DeleteSetting(QStringLiteral("ZRVTolqa"), QStringLiteral("PRT"));
        // A null count leaves the value out of the registry, which is a different case from a
        // small count.
        if (k.count)
            SetReg("PRT", "Count", QString::fromLatin1(k.count));
        for (int i = 0; i < k.cached.size(); ++i)
            SetReg("PRT", QStringLiteral("Name%1").arg(i + 1), k.cached[i]);
        c.loadFast = k.loadFast;
        frmPrint& d = Load();
        EXPECT_EQ(Entries(d.ZRVDropList1(0)), k.listed);
        EXPECT_EQ(d.ZRVDropList1(0)->Text(), QStringLiteral("beta"));
        EXPECT_EQ(!d.cmdLoadAllPrinters()->isHidden(), k.reloadShown);
        Unload();
    }
}

TEST_F(PrintDialogTest, ReloadAllPrintersOncePerLoadKeepsTheChangedMark)
{
    c.printers = {"Alpha", "beta", "Gamma", "Delta", "Eps"};
    c.loadFast = 1;
    const QStringList cached{"Eps", "Delta", "beta", "Alpha"};
    for (bool dirty : {false, true}) {
        SCOPED_TRACE(dirty);
        // Each unload caches the list shown then.
        SetReg("PRT", "Count", " 4");
        for (int i = 0; i < cached.size(); ++i)
            SetReg("PRT", QStringLiteral("Name%1").arg(i + 1), cached[i]);
        frmPrint& d = Load();
        ASSERT_EQ(Entries(d.ZRVDropList1(0)), cached);
        // The mark is set by hand to see that refilling the list restores it. Choosing a printer
        // normally marks the profile changed, and the reload chooses one again.
        Print().booDirty = dirty;
        d.cmdLoadAllPrinters()->click();
        EXPECT_EQ(Entries(d.ZRVDropList1(0)), c.printers);
        EXPECT_EQ(d.ZRVDropList1(0)->Text(), QStringLiteral("beta"));
        EXPECT_EQ(Print().booDirty, dirty);
        // The name list is closed for input in both rounds, even when the changed mark stays
        // false, so here the two do not move together.
        EXPECT_FALSE(d.qdpOutputName()->InputEnabled());
        // The button goes off after one use; the next Load has it working again, as the second
        // round of the loop shows.
        EXPECT_FALSE(d.cmdLoadAllPrinters()->isEnabled());
        // Not the first printer selection of the dialog object: the fonts follow it.
        EXPECT_EQ(Entries(d.ZRVDropList1(1)), (QStringList{"Courier New", "Mono", "Mono"}));
        Unload();
    }

    // The printer chosen before is gone: the first one is chosen.
    frmPrint& d = Load();
    // The printer is removed after Load, so the list still shows it as chosen and only the reload
    // finds it missing.
    c.printers.removeAll(QStringLiteral("beta"));
    d.cmdLoadAllPrinters_Click();
    EXPECT_EQ(d.ZRVDropList1(0)->Text(), QStringLiteral("Alpha"));
}

TEST_F(PrintDialogTest, FontsFollowThePrinterChosenByNameAfterTheFirstSelection)
{
    frmPrint& d = Load();
    ASSERT_EQ(Entries(d.ZRVDropList1(1)), QStringList{QStringLiteral("Courier New")});
    d.ZRVDropList1(0)->SetListIndex(1);
    EXPECT_EQ(c.current, QStringLiteral("Alpha"));
    EXPECT_EQ(Entries(d.ZRVDropList1(1)), (QStringList{"Courier New", "Arial", "Times"}));
    EXPECT_EQ(d.ZRVDropList1(1)->ListIndex(), 1);
    EXPECT_TRUE(Print().booDirty);

    // A printer that cannot be made current: the current one's fonts behind "Courier New".
    c.printers.removeAll(QStringLiteral("Gamma"));
    d.ZRVDropList1(0)->SetListIndex(3);
    EXPECT_EQ(c.current, QStringLiteral("Alpha"));
    EXPECT_EQ(Entries(d.ZRVDropList1(1)), (QStringList{"Courier New", "Arial", "Times"}));
    Unload();

    // A later loading lists the current printer's fonts at once.
    frmPrint& again = Load();
    EXPECT_EQ(again.ZRVDropList1(0)->Text(), QStringLiteral("Alpha"));
    EXPECT_EQ(Entries(again.ZRVDropList1(1)), (QStringList{"Courier New", "Arial", "Times"}));
    EXPECT_FALSE(Print().booDirty);
}

TEST_F(PrintDialogTest, SettingRulesMarkTheProfileChanged)
{
    frmPrint& d = Load();
    struct Step {
        const char* name;
        std::function<void()> act;
        bool dirty;
        int drawing;  // -1 not checked, else whether the drawing lists are on
    };
    // The order matters for the drawing lists. They start off under RAW, and each checked step
    // turns them to the opposite state: on, off, on, off. A step that did nothing would therefore
    // fail.
    const Step steps[] = {
        {"no format file", [&] { d.ZRVDLFormat()->SetListIndex(1); }, true, 1},
        {"special forms", [&] { d.ZRVDLFormat()->SetListIndex(3); }, true, 0},
        {"back to drawing", [&] { d.ZRVDLFormat()->SetListIndex(1); }, true, 1},
        {"a host format file", [&] { d.ZRVDLFormat()->SetListIndex(5); }, true, 0},
        {"font size", [&] { d.ZRVDropList1(2)->SetListIndex(3); }, true, -1},
        {"line movement", [&] { d.ZRVDropList1(7)->SetListIndex(3); }, true, -1},
        {"delete choice", [&] { d.ZRVDropList1(8)->SetListIndex(1); }, false, -1},
        {"page from", [&] { d.ZRVTextBox1(0)->SetText(QStringLiteral("3")); }, false, -1},
        {"copies as stored", [&] { d.ZRVTextBox1(2)->SetText(QStringLiteral("1 ")); }, true, -1},
    };
    Print().storedNumCopies = QStringLiteral("1  ");
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // The mark and the input lock are put back by hand before each step, so the result belongs
        // to that step and not to an earlier one.
        Print().booDirty = false;
        d.qdpOutputName()->SetInputEnabled(true);
        s.act();
        EXPECT_EQ(Print().booDirty, s.dirty);
        // Input to the profile name list closes exactly when a step sets the mark, and a step that
        // sets no mark leaves it open.
        EXPECT_EQ(d.qdpOutputName()->InputEnabled(), !s.dirty);
        if (s.drawing >= 0) {
            for (int i : kDrawing) {
                EXPECT_EQ(d.ZRVDropList1(i)->Enabled(), s.drawing == 1) << i;
                EXPECT_EQ(d.ZRVDropList1(i)->InputEnabled(), s.drawing == 1) << i;
            }
        }
    }

    // Copies: the stored value right-trimmed matches exactly; typing it back keeps the mark.
    Print().booDirty = false;
    d.qdpOutputName()->SetInputEnabled(true);
    // The box held "1 " from the last step, so this is a change of text, yet it equals the trimmed
    // stored value and sets no mark.
    d.ZRVTextBox1(2)->SetText(QStringLiteral("1"));
    EXPECT_FALSE(Print().booDirty);
    d.ZRVTextBox1(2)->SetText(QStringLiteral("2"));
    EXPECT_TRUE(Print().booDirty);
    d.ZRVTextBox1(2)->SetText(QStringLiteral("1"));
    EXPECT_TRUE(Print().booDirty);
    EXPECT_FALSE(d.qdpOutputName()->InputEnabled());
}

TEST_F(PrintDialogTest, NumberBoxesAreNormalisedOnLeaving)
{
    struct Case {
        const char* typed;
        const char* left;
    };
    // The leading number is kept and the rest dropped: "12abc" gives 12, and "abc" has none and
    // gives 0. Blanks between digits are skipped, so "1 2" becomes 12, and &H10 is read as
    // hexadecimal 16. An empty or all-blank box is left as it is instead of turning into 0.
    const Case cases[] = {{"12abc", "12"}, {"abc", "0"},   {" 7", "7"},    {"1 2", "12"}, {"-3", "-3"},
                          {"2.50", "2.5"}, {"   ", "   "}, {".5", "0.5"},  {"&H10", "16"}, {"", ""}};
    const QLocale before;
    // German writes decimals with a comma, so "2.5" and "0.5" in the table show that the boxes
    // keep the point whatever the user's locale is.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    frmPrint& d = Load();
    for (int box : {0, 1, 2}) {
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(k.typed) + " in box " + std::to_string(box));
            d.ZRVTextBox1(box)->SetText(QString::fromLatin1(k.typed));
            // The signal is sent directly, so the test does not depend on real keyboard focus,
            // which an offscreen window may not get.
            emit d.ZRVTextBox1(box)->LostFocus();
            EXPECT_EQ(d.ZRVTextBox1(box)->Text(), QString::fromLatin1(k.left));
        }
    }
    // A program write past the typing limit is kept whole.
    const QString copies(60, QLatin1Char('7'));
    d.ZRVTextBox1(2)->SetText(copies);
    EXPECT_EQ(d.ZRVTextBox1(2)->Text(), copies);
    // The default locale holds for the whole process and would change number texts in later tests.
    QLocale::setDefault(before);
}

TEST_F(PrintDialogTest, UnloadWritesThePrinterCache)
{
    struct Case {
        const char* name;
        int32_t loadFast;
        QStringList printers;
        const char* count;
    };
    // The cache is written only with the preference on and at least four printers. Otherwise the
    // count is "0" and no names are stored, so the next Load cannot take a short list for a full
    // one.
    const Case cases[] = {
        {"four printers", 1, {"A", "B", "C", "D"}, " 4"},
        {"three printers", 1, {"A", "B", "C"}, "0"},
        {"preference off", 0, {"A", "B", "C", "D"}, "0"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // With the section emptied, a name found afterwards can only come from this round's
        // Unload.
        registry::DeleteSetting(QStringLiteral("ZRVTolqa"), QStringLiteral("PRT"));
        c.printers = k.printers;
        c.loadFast = k.loadFast;
        Load();
        Unload();
        EXPECT_EQ(Reg("PRT", "Count"), QString::fromLatin1(k.count));
        for (int i = 1; i <= 4; ++i) {
            const bool written = QString::fromLatin1(k.count) == QLatin1String(" 4");
            EXPECT_EQ(Reg("PRT", QStringLiteral("Name%1").arg(i)), written ? k.printers[i - 1] : QStringLiteral("<none>"));
        }
    }
}

TEST_F(PrintDialogTest, DefaultButtonStoresTheChosenProfileOnly)
{
    // Slot 0 is a filler because profile names count from 1. The blanks after "P:Mine" stand for
    // names that come padded.
    Print().gProfileNames = {QByteArray(), "P:Mine   ", "G:Shared", "G:Other"};
    {
        frmPrint& d = Load();
        // With no profile chosen the button must leave the registry alone instead of storing an
        // empty default.
        d.qdpOutputName()->Clear();
        d.cmdDefault()->click();
        EXPECT_EQ(Reg("Default", "Profile"), QStringLiteral("<none>"));
        Unload();
    }
    SetReg("Default", "Profile", "g:OTHER");
    frmPrint& d = Load();
    // The stored default is matched without regard to case, so "g:OTHER" finds "G:Other". Its "G:"
    // prefix also sets the option group to 2, and the list then offers just the two "G:" names.
    EXPECT_EQ(d.ZRVOptionGroup3()->Value(), 2);
    EXPECT_EQ(Entries(d.qdpOutputName()), (QStringList{"G:Shared", "G:Other"}));
    EXPECT_EQ(d.qdpOutputName()->Text(), QStringLiteral("G:Other"));
    d.qdpOutputName()->SetListIndex(1);
    d.cmdDefault()->click();
    // The name is stored in lower case, which the matching on the next Load allows for.
    EXPECT_EQ(Reg("Default", "Profile"), QStringLiteral("g:shared"));
}

TEST_F(PrintDialogTest, PrintHandsTheSettingsOverAndAGonePrinterPrintsNothing)
{
    frmPrint& d = Load();
    // Entry 1 is drawn output, so the page settings count and Print needs no file from the host.
    // That is what lets this test run without a link.
    d.ZRVDLFormat()->SetListIndex(1);
    d.ZRVDropList1(0)->SetListIndex(3);
    d.ZRVDropList1(3)->SetListIndex(2);
    d.ZRVTextBox1(2)->SetText(QStringLiteral("3"));
    d.ZRVDropList1(8)->SetListIndex(1);
    d.tbrPrint_ButtonClick(5);
    ASSERT_EQ(runs, std::vector<bool>{true});
    const printing::PrintSettings& s = settings.back();
    EXPECT_EQ(s.Printer, QStringLiteral("Gamma"));
    EXPECT_EQ(s.Orientation, QStringLiteral("Portrait"));
    EXPECT_EQ(s.Copies, QStringLiteral("3"));
    EXPECT_EQ(s.FontSize, QStringLiteral("8"));
    EXPECT_TRUE(s.Drawn());
    EXPECT_TRUE(s.FormatFileName.isEmpty());
    EXPECT_EQ(s.DeleteAfterPrint, QStringLiteral("Yes"));
    EXPECT_TRUE(Print().booPromptPrintRpts);
    EXPECT_TRUE(h.boxes.isEmpty());

    // The chosen printer has gone since: "Printer error", nothing handed over. The box is the
    // one printing shows for a printer it cannot use: OK alone, no icon, the program's title.
    const QString printerError = rt::App().Title + QStringLiteral("|Printer error");
    // The printer leaves the collection while the dialog still shows it. Print has to look it up
    // again at that moment and cannot rely on the list.
    c.printers.removeAll(QStringLiteral("Gamma"));
    d.mnuPrint()->trigger();
    EXPECT_EQ(runs.size(), 1u);
    EXPECT_EQ(h.boxes, QStringList{printerError});

    // No printer chosen: the same, and the current printer does not stand in for it.
    d.ZRVDropList1(0)->SetListIndex(0);
    d.mnuPrint()->trigger();
    EXPECT_EQ(runs.size(), 1u);
    EXPECT_EQ(h.boxes, (QStringList{printerError, printerError}));
    EXPECT_EQ(h.icons, (std::vector<int>{0, 0}));
}

// A number of copies that prints nothing is refused by Print itself, in one box: no format
// file is waited for, nothing is handed over, and the dialog stays for another number.
TEST_F(PrintDialogTest, CopiesThatPrintNothingAreRefusedBeforeAnythingIsFetched)
{
    frmPrint& d = Load();
    d.ZRVDLFormat()->SetListIndex(5);  // a host format file: Print would wait for it
    // The values lie on both sides of the range 1 to 99: 0 and -1 below, 100 just above, and ""
    // and "abc" with no number at all.
    for (const char* copies : {"", "0", "100", "abc", "-1"}) {
        SCOPED_TRACE(copies);
        h.boxes.clear();
        d.ZRVTextBox1(2)->SetText(QString::fromLatin1(copies));
        {
            // The test clock lets a wait run out quickly, so if Print did wait for the file, the
            // test would fail on the boxes instead of hanging.
            rt::ScopedTestClock clock;
            d.tbrPrint_ButtonClick(5);
        }
        EXPECT_EQ(h.boxes, QStringList{QStringLiteral("Print the file|The number of copies must be from 1 to 99.")});
        EXPECT_TRUE(runs.empty());
        EXPECT_TRUE(d.IsLoaded());
    }
}

TEST_F(PrintDialogTest, AFormatFileIsLookedUpByTheFirstExactTitleOrName)
{
    // Without a link nothing arrives: each print asks, and Yes goes on without it.
    struct Case {
        const char* name;
        int entry;
        QByteArray field;
    };
    // Entry 6 has the same title as entry 4, and the search by title stops at the first match, so
    // FMTWIDE is asked for although the later entry was chosen. Entry 5 shows a name because its
    // title is blank, and is found by that name. Both fields are padded to 30 characters.
    const Case cases[] = {
        {"the second of two equal titles", 6, QByteArray("FMTWIDE").leftJustified(30, ' ')},
        {"a blank title, by its name", 5, QByteArray("FMTNAMED").leftJustified(30, ' ')},
    };
    frmPrint& d = Load();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        d.ZRVDLFormat()->SetListIndex(k.entry);
        // The question comes up inside the click below, so its answer has to be queued beforehand.
        h.answers.push_back(shell::ResultYes);
        {
            rt::ScopedTestClock clock;
            d.tbrPrint_ButtonClick(5);
        }
        ASSERT_FALSE(settings.empty());
        EXPECT_EQ(settings.back().FormatFileName, k.field);
        EXPECT_TRUE(settings.back().HostFormatFile());
        EXPECT_TRUE(h.boxes.back().contains(QString::fromLatin1(k.field).trimmed())) << h.boxes.back().toStdString();
    }
    EXPECT_EQ(runs.size(), 2u);
}

// The dialog unloaded, or the program's close begun, while the format file is waited for:
// even when the file came, nothing is asked and nothing is handed over.
TEST_F(PrintDialogTest, AFormatFileWaitThatOutlivesTheDialogHandsNothingOver)
{
    for (const bool closing : {false, true}) {
        SCOPED_TRACE(closing ? "the program closing" : "the dialog unloaded");
        // The dialog may be deleted while its own print call is still waiting; the QPointer
        // follows that instead of dangling.
        QPointer<frmPrint> d = &Load();
        d->ZRVDLFormat()->SetListIndex(4);
        QTimer arrival;
        // The timer fires inside the wait's own event loop. It does nothing until the dialog is
        // really waiting for the server, so the close falls in the middle of the wait and not
        // before it.
        QObject::connect(&arrival, &QTimer::timeout, [&] {
            if (!ui::WaitingForServer())
                return;
            // Stopping first keeps the timer from firing again while Unload runs.
            arrival.stop();
            // Both flags are set as if the file had arrived, so the wait ends in success. Only the
            // check for a closed dialog or a closing program can then hold back the output run.
            hostlink::HostLink().gbooFormatFileReceived = true;
            hostlink::HostLink().gbooServerReplied = true;
            if (closing)
                util::Util().gbooClosing = true;
            else
                d->Unload();
        });
        arrival.start(0);
        d->tbrPrint_ButtonClick(5);
        arrival.stop();
        // The closing flag is shared by the whole program and must be cleared before Unload and
        // before any later test.
        util::Util().gbooClosing = false;
        EXPECT_TRUE(runs.empty());
        EXPECT_TRUE(h.boxes.isEmpty()) << h.boxes.join("\n").toStdString();
        Unload();
    }
}

// With trapping off, an error out of a toolbar action reaches the caller in the dialog's
// own wording.
TEST_F(PrintDialogTest, AToolbarErrorIsRaisedAgainWithThePrintWording)
{
    frmPrint& d = Load();
    // RAW needs no format file, so Print goes straight to the hook that throws.
    d.ZRVDLFormat()->SetListIndex(2);
    printing::PrintHooks().ProcessPrintFiles = [](bool) {
        throw rt::RuntimeError(482, QStringLiteral("Printer"), QStringLiteral("Printer error"));
    };
    const int16_t before = errortrap::DavuZedi().fsDisabled;
    errortrap::DavuZedi().fsDisabled = -1;
    try {
        d.tbrPrint_ButtonClick(5);
        // Reaching this line means the error was swallowed; without it the test would pass with no
        // check made.
        ADD_FAILURE() << "no error came out";
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.Number(), 482);
        EXPECT_EQ(e.Source(), QStringLiteral("Print File - ZRVCMD"));
        // The number 482 passes through unchanged, while the source is replaced and the old
        // description is kept behind the "<desc>" mark.
        EXPECT_EQ(e.Description(), QStringLiteral("Error printing: 482<desc>Printer error"));
    }
    errortrap::DavuZedi().fsDisabled = before;
}

TEST_F(PrintDialogTest, TestPageDrawsIntoThePictureWhileItsCommandsStayOff)
{
    frmPrint& d = Load();
    EXPECT_FALSE(d.tbrPrintButton(6)->isEnabled());
    EXPECT_FALSE(d.mnuHigh()->isEnabled());
    // The drawing is called directly because the button and menu entry that lead to it are
    // switched off.
    d.BetterPrint();
    const QImage& picture = d.Picture1Image();
    ASSERT_FALSE(picture.isNull());
    int dark = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            dark += qGray(picture.pixel(x, y)) < 128;
    // Counting dark pixels shows that something was drawn without tying the test to one font or
    // its exact rendering.
    EXPECT_GT(dark, 20);
}

// "Set as default Profile" with a registry file that cannot be written (a full disk, a
// read-only home): a message says so, the dialog goes on with what it shows, and the file
// keeps what it held.
TEST_F(PrintDialogTest, ADefaultProfileThatCannotBeSavedIsSaidAndNothingElseIsLost)
{
    Print().gProfileNames = {QByteArray(), "P:Mine   ", "G:Shared", "G:Other"};
    // The stored default is "g:other", and the test then picks "G:Shared". The two differ, so a
    // write that got through in spite of the failure would be seen. "Kept" is there to show that
    // the rest of the file survives as well.
    SetReg("Default", "Profile", "g:other");
    SetReg("Default", "Kept", "yes");
    frmPrint& d = Load();
    d.qdpOutputName()->SetListIndex(1);
    const QString shown = d.qdpOutputName()->Text();
    const bool dirty = Print().booDirty;
    // Only writes to the registry file fail; other files are written as usual.
    rt::SetAtomicWriteFailureForTesting([](const QString& path) {
        return path.endsWith("registry.ini") ? QStringLiteral("No space left on device") : QString();
    });
    h.boxes.clear();
    d.cmdDefault()->click();
    // The failure is lifted before the checks, because an ASSERT that ends the test early would
    // otherwise leave it on for the tests after it.
    rt::SetAtomicWriteFailureForTesting({});
    ASSERT_EQ(h.boxes.size(), 1);
    EXPECT_TRUE(h.boxes[0].startsWith("Set as default Profile|The default profile could not be saved"))
        << h.boxes[0].toStdString();
    EXPECT_TRUE(h.boxes[0].contains("No space left on device"));
    EXPECT_EQ(Reg("Default", "Profile"), "g:other");
    EXPECT_EQ(Reg("Default", "Kept"), "yes");
    EXPECT_TRUE(d.IsLoaded()) << "the dialog goes on";
    EXPECT_EQ(d.qdpOutputName()->Text(), shown);
    EXPECT_EQ(Print().booDirty, dirty);
    // Once the registry can be written again, the same button stores the profile.
    d.cmdDefault()->click();
    // The expected value is worked out from the text shown: trimmed on the right and in lower
    // case, as the button stores it.
    EXPECT_EQ(Reg("Default", "Profile"), rt::LCase(rt::RTrim(shown)));
}

// Esc closes the dialog as its close box does, wherever the focus is: through the question
// about the shown profile's changes, whatever its answer.
TEST_F(PrintDialogTest, EscClosesTheDialogAsItsCloseBoxDoes)
{
    // Each row names a widget to receive the key. Drop lists and text boxes handle keys
    // themselves, so Esc has to get past them to the dialog.
    struct Road {
        const char* name;
        std::function<QWidget*(frmPrint&)> target;
    };
    const Road roads[] = {
        {"the window", [](frmPrint& f) -> QWidget* { return &f; }},
        {"a drop list", [](frmPrint& f) -> QWidget* { return f.ZRVDropList1(2); }},
        {"the copies box", [](frmPrint& f) -> QWidget* { return f.ZRVTextBox1(2); }},
        {"the name list", [](frmPrint& f) -> QWidget* { return f.qdpOutputName(); }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        Print().gProfileNames = {QByteArray(), "P:Mine   "};
        QPointer<frmPrint> f = &Load();
        f->show();
        // A change to the profile shown: the question comes, and No still closes.
        f->ZRVDropList1(2)->SetListIndex(5);
        ASSERT_TRUE(Print().booDirty);
        h.boxes.clear();
        h.answers = {shell::ResultNo};
        QTest::keyClick(road.target(*f), Qt::Key_Escape);
        // Exactly one box is expected: a key handled both by the control and by the window would
        // ask twice.
        EXPECT_EQ(h.boxes, QStringList{QStringLiteral("Save Profile Changes|Changes were made to profile, would you "
                                                      "like to save changes?")});
        EXPECT_FALSE(controls::IsLoaded(f));
        Unload();
    }
}

TEST_F(PrintDialogTest, AnEntryAddedToTheNameListIsTraced)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    errortrap::ResetForTesting();
    // Tracing has to be on before Load, because the entry is added to the name list during the
    // dialog's set-up.
    errortrap::State& trace = testsupport::TraceToPlainLog(dir.filePath("trace.log"));
    Print().gProfileNames = {QByteArray(), "P:Mine   ", "G:Shared"};
    Load();
    testsupport::ExpectEnteredAndLeft(testsupport::ReadTraceLog(trace.fsPlainLogFile),
                                      {"frmPrint : Sub qdpOutputName_ListItemAdded : (ItemIndex=1, item=P:Mine   )"});
    Unload();
    // The trace state is shared, and its log lies in a temporary folder that disappears at the end
    // of this test, so it is reset here.
    errortrap::ResetForTesting();
}

}  // namespace
}  // namespace printtest
