// The preferences dialog: values in, controls shown (rights locks, load corrections, values
// that name no choice), controls out into the values on Save, the width boxes, the dependent
// controls, the defaults button, the two look-back warnings, and the roads that close it.

#include "../app/MainLoadSupport.h"

#include "admin/frmUserPref.h"
#include "app/ChangeUserLink.h"
#include "app/CommandSeams.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "platform/controls/StatusBar.h"
#include "platform/controls/ZRVListControls.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

using admin::frmUserPref;

// The opener's values at the defaults the main window's load gives them.
struct Globals {
    // The dialog works on these members through pointers, so each test can read them after closing
    // to see what was written. Choices are stored as small codes that mostly equal the option's
    // index, for example checkForFiles 1 selects optCheckForFiles(1). The widths differ: they hold
    // the number itself, with 0 standing for the actual width.
    int32_t userWidth = 0, systemWidth = 134, useLocalCopy = 0, checkForFiles = 1, showTop = 1, popUp = 1;
    int32_t deleteAfter = 2, stamp = 0, saveLocal = 2;
    QString positionSearch = QStringLiteral("0"), positionLines = QStringLiteral("10");
    int32_t sort = 0, ascdsc = 0, maxMonths = 2, oneDayOnly = 0;
    // Save sets this flag to match the one-day check box. The defaults button changes oneDayOnly
    // at once but leaves this one alone, so the two can differ after Defaults and Cancel.
    bool oneDayBack = false;
    QString loadUsers = QStringLiteral("0"), loadFiles = QStringLiteral("0");
    int32_t autoPdf = 0;
    // Kept as text with two decimals because it is matched against list entries. A leading space
    // is tolerated on load, so " 9.00" still finds its entry, while a size such as "9.25" that has
    // no entry falls back to 7.50.
    QString fontSize = QStringLiteral("7.50");
    int32_t link = 0, removeBlank = 1, offsetLines = 0, netExcelWord = 1, orient = 0, wordFontSize = 5;
    QString wordFontName = QStringLiteral("Courier New");
    int32_t printersFast = 0;
    // The rule decides whether the local-copy options are open or locked. "U" leaves them to the
    // user, "K" in either case locks option 1 and "N" locks option 2. The load replaces an unknown
    // letter with "U".
    QString localRule = QStringLiteral("U");
    int32_t securityMax = 60;
    bool overrideOn = false;
    int32_t overrideMax = 0;
    // Collects each text handed to the status callback, so a test can check both the wording and
    // the number of calls: one on Save, none on Cancel.
    QStringList statusTexts;

    // Gives the dialog the addresses of this object's members, and a callback that captures this
    // object. The Globals must therefore stay where it is and outlive the dialog's use of the
    // values; a copy made afterwards would not see the writes.
    admin::PreferenceValues Values()
    {
        admin::PreferenceValues v;
        v.glngUserPrintFileWidth = &userWidth;
        v.glngSystemPrintFileWidth = &systemWidth;
        v.glngUseLocalCopy = &useLocalCopy;
        v.glngCheckForFiles = &checkForFiles;
        v.gNewFilesShowTop = &showTop;
        v.gNewFilesPopUp = &popUp;
        v.glngDeleteAfterPrinting = &deleteAfter;
        v.glngPrintDateTimeStamp = &stamp;
        v.glngSaveLocal = &saveLocal;
        v.gstrPositionSearch = &positionSearch;
        v.gstrPositionSearchLines = &positionLines;
        v.glngDefaultSort = &sort;
        v.glngASCDSC = &ascdsc;
        v.glngMaxMonths = &maxMonths;
        v.glngOneDayOnly = &oneDayOnly;
        v.gbooSearchOneDayBack = &oneDayBack;
        v.gstrLoadUsers = &loadUsers;
        v.gstrLoadFiles = &loadFiles;
        v.glngAutoCreatePDF = &autoPdf;
        v.strDefaultFontSize = &fontSize;
        v.glngLinkPrintStdlistUsers = &link;
        v.gRemoveOneBlankLineonMacro = &removeBlank;
        v.glngOffsetLines = &offsetLines;
        v.glngUseNetExcelWord = &netExcelWord;
        v.glngWordOrient = &orient;
        v.glngWordFontSize = &wordFontSize;
        v.gstrWordFontName = &wordFontName;
        v.glngPrintersLoadFast = &printersFast;
        v.gstrLocalCopyRule = &localRule;
        v.glngSecurityMaxMonths = &securityMax;
        v.gbooMaxMonthsOverride = &overrideOn;
        v.glngOverrideMaxMonths = &overrideMax;
        v.SetLookBackText = [this](const QString& text) { statusTexts << text; };
        return v;
    }
};

// Replaces the real feedback port and keeps the argument of each call in order, so a test can tell
// one call from several as well as read the value.
class RecordingFeedback : public hostlink::FeedbackPort {
public:
    void BlockStatusMessages(bool block) override { blocks.push_back(block); }
    std::vector<bool> blocks;
};

// A control's state in one short text: an option or check box "1"/"0", a text box its text
// in quotes, a list its selected position, a frame "1"; "x" added when a person cannot use it.
QString StateOf(const frmUserPref& w, const QString& name)
{
    // Looked up as a plain QWidget so that one function serves every control class. The casts
    // below then decide how the state is written.
    const QWidget* c = w.findChild<QWidget*>(name);
    if (!c)
        return QStringLiteral("missing");
    // Qt reports a child of a disabled parent as disabled too, so the "x" also appears when only
    // the surrounding frame is switched off.
    const QString off = c->isEnabled() ? QString() : QStringLiteral("x");
    if (auto* r = qobject_cast<const QRadioButton*>(c))
        return (r->isChecked() ? QStringLiteral("1") : QStringLiteral("0")) + off;
    if (auto* b = qobject_cast<const QCheckBox*>(c))
        return (b->isChecked() ? QStringLiteral("1") : QStringLiteral("0")) + off;
    if (auto* t = qobject_cast<const QLineEdit*>(c))
        return QLatin1Char('\'') + t->text() + QLatin1Char('\'') + off;
    // A list can refuse input while its widget is still enabled, so both conditions are looked at
    // and either one adds a single "x". ListIndex counts from 1 in these lists: offset 0 is
    // position 1 and offset 20 is position 21.
    if (auto* l = qobject_cast<const controls::ZRVListBase*>(c))
        return QString::number(l->ListIndex()) + (l->InputEnabled() ? off : QStringLiteral("x"));
    // A frame has no value of its own; the fixed "1" is there only so that the enabled mark has
    // something to follow.
    if (qobject_cast<const QGroupBox*>(c))
        return QStringLiteral("1") + off;
    // A control class not handled above gives a text that matches no expected state, so a table
    // row naming it fails instead of passing by accident.
    return QStringLiteral("?");
}

template <class T>
T* Find(const frmUserPref& w, const QString& name)
{
    return testsupport::FindControl<T>(&w, name);
}

// Shared setup for the dialog tests. It starts with an empty message box queue and a recording
// feedback port, and at the end insists that each queued answer was used by a box that really
// appeared.
class UserPref : public apptest::AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        testsupport::MsgBoxes().Reset();
        auto feedback = std::make_unique<RecordingFeedback>();
        // The raw pointer has to be taken before the move, because the unique_ptr is empty
        // afterwards. The installed port is owned elsewhere; feedback_ only looks at it.
        feedback_ = feedback.get();
        hostlink::InstallFeedback(std::move(feedback));
    }
    void TearDown() override
    {
        // Checked before the reset below, which would hide leftovers. An answer still pending
        // means that a warning the test expected did not come up.
        EXPECT_EQ(testsupport::MsgBoxes().Pending(), 0u);
        testsupport::MsgBoxes().Reset();
        AppTest::TearDown();
    }

    // A fresh dialog loaded on `g`.
    frmUserPref* Open(Globals& g)
    {
        // The dialog keeps pointers into the caller's Globals. Callers end it through Save, Cancel
        // or a close and do not delete it; several tests still ask IsLoaded() on the pointer after
        // the close.
        auto* w = new frmUserPref(g.Values());
        w->Load();
        w->show();
        return w;
    }

    RecordingFeedback* feedback_ = nullptr;
};

// Each row sets stored values and rights, opens the dialog, and compares the named controls with
// the short texts of StateOf. Rows with an after step also check which stored values the load
// itself corrected.
TEST_F(UserPref, LoadingShowsTheValuesWithTheRightsLocksAndCorrections)
{
    struct Case {
        const char* what;
        QByteArray mainOptions;  // empty: no MAIN entry
        std::function<void(Globals&)> set;
        // Pairs of control name and expected StateOf text. Only the controls that matter to the
        // row are listed; the first row, with the defaults, covers nearly the whole dialog.
        std::vector<std::pair<const char*, const char*>> shown;
        // May be left empty. An empty std::function throws when called, so the loop tests it
        // first.
        std::function<void(const Globals&)> after;
    };
    const QByteArray none;
    // List positions in the rows count from 1. The size list runs from 2.00 in steps of 0.50, so
    // 7.50 is position (7.50 - 2.00) / 0.50 + 1 = 12 and 9.00 is position 15. Months equal their
    // position, and a stored 0 is shown as position 61, "Maximum".
    const Case cases[] = {
        {"the defaults", none, [](Globals&) {},
         {{"optPrintWidth(2)", "1"}, {"txtPrintWidth(0)", "''x"}, {"optSysWidth(0)", "1"}, {"txtPrintWidth(1)", "''x"},
          {"optLocalFile(0)", "1"}, {"optCheckForFiles(1)", "1"}, {"chkNewFiles(0)", "1"}, {"chkNewFiles(1)", "1"},
          {"optDeleteAfterPrinting(2)", "1"}, {"optDeleteAfterPrinting(1)", "0"}, {"optPrintDateTimestamp(0)", "1"},
          {"optRemoveLocal(0)", "1"}, {"optRemoveLocal(1)", "0"}, {"optResults(0)", "1"}, {"txtScroll", "'10'"},
          {"optDefaultSort(0)", "1"}, {"chkDSC", "1"}, {"qcbMonths", "2"}, {"chkOneDayOnly", "0"},
          {"optLoadUsers(0)", "1"}, {"optLoadSTDLIST(0)", "1"}, {"chkAutoCreatePDF", "0"}, {"octcFontSize", "12"},
          {"chkLinkPrintStdlistUsers", "0"}, {"chkRemoveOneBlankLineonMacro", "1"}, {"qcbOffsetLines", "1"},
          {"chkExcelWord", "1x"}, {"fraWord", "1"}, {"optOrient(0)", "1"}, {"qcbFontSize", "5"},
          {"txtFontName", "'Courier New'"}, {"chkPrintersLoadFast", "0"}},
         {}},
        {"rights delete always", apptest::OptionsWith({{7, "D"}}), [](Globals& g) { g.deleteAfter = 2; },
         {{"optDeleteAfterPrinting(0)", "1"}, {"optDeleteAfterPrinting(1)", "0x"}, {"optDeleteAfterPrinting(2)", "0x"}},
         [](const Globals& g) { EXPECT_EQ(g.deleteAfter, 0); }},
        {"rights delete never", apptest::OptionsWith({{7, "C"}}), [](Globals& g) { g.deleteAfter = 0; },
         {{"optDeleteAfterPrinting(2)", "1"}, {"optDeleteAfterPrinting(0)", "0x"}, {"optDeleteAfterPrinting(1)", "0x"}},
         [](const Globals& g) { EXPECT_EQ(g.deleteAfter, 2); }},
        {"no delete rule: the stored choice", apptest::OptionsWith({{7, " "}}), [](Globals& g) { g.deleteAfter = 1; },
         {{"optDeleteAfterPrinting(1)", "1"}, {"optDeleteAfterPrinting(0)", "0"}, {"optDeleteAfterPrinting(2)", "0"}},
         [](const Globals& g) { EXPECT_EQ(g.deleteAfter, 1); }},
        {"local copies ruled ask (lower case)", none,
         [](Globals& g) {
             // The stored choice 2 contradicts the rule, so the load moves it to 1 and locks all
             // three options. The lower-case letter is understood but stays as it was stored.
             g.localRule = QStringLiteral("k");
             g.useLocalCopy = 2;
         },
         {{"optLocalFile(1)", "1x"}, {"optLocalFile(0)", "0x"}, {"optLocalFile(2)", "0x"}},
         [](const Globals& g) {
             EXPECT_EQ(g.useLocalCopy, 1);
             EXPECT_EQ(g.localRule, QStringLiteral("k"));
         }},
        {"an unknown local-copy rule is the user's choice", none,
         [](Globals& g) {
             // Unlike the row above, the stored choice 2 survives and stays open, and it is the
             // rule that gets corrected to "U".
             g.localRule = QStringLiteral("Z");
             g.useLocalCopy = 2;
         },
         {{"optLocalFile(2)", "1"}, {"optLocalFile(0)", "0"}},
         [](const Globals& g) { EXPECT_EQ(g.localRule, QStringLiteral("U")); }},
        {"removal required by the rights", none, [](Globals& g) { g.saveLocal = 0; },
         {{"optRemoveLocal(0)", "1"}, {"optRemoveLocal(1)", "0x"}}, {}},
        {"local copies kept", none, [](Globals& g) { g.saveLocal = 3; },
         {{"optRemoveLocal(1)", "1"}, {"optRemoveLocal(0)", "0"}}, {}},
        {"a specified user width beside the 134 system width", none,
         [](Globals& g) {
             // 150 is not one of the fixed widths 0, 134 and 256, so it selects option 3 and fills
             // the box, with a space before the number. The system width 134 is a fixed choice, so
             // its box stays empty and disabled.
             g.userWidth = 150;
             g.systemWidth = 134;
         },
         {{"optPrintWidth(3)", "1"}, {"txtPrintWidth(0)", "' 150'"}, {"optSysWidth(0)", "1"},
          {"txtPrintWidth(1)", "''x"}},
         {}},
        {"256 and the actual system width", none,
         [](Globals& g) {
             // The two groups share the same codes: 256 selects option 1 and 0 selects option 2 in
             // either of them.
             g.userWidth = 256;
             g.systemWidth = 0;
         },
         {{"optPrintWidth(1)", "1"}, {"optSysWidth(2)", "1"}, {"txtPrintWidth(1)", "''x"}}, {}},
        {"months cancelled", none, [](Globals& g) { g.maxMonths = -1; }, {{"qcbMonths", "2"}}, {}},
        {"months all", none, [](Globals& g) { g.maxMonths = 0; }, {{"qcbMonths", "61"}}, {}},
        {"months above the list", none, [](Globals& g) { g.maxMonths = 61; }, {{"qcbMonths", "2"}}, {}},
        {"twelve months", none, [](Globals& g) { g.maxMonths = 12; }, {{"qcbMonths", "12"}}, {}},
        {"one day back locks the months", none, [](Globals& g) { g.oneDayOnly = 1; },
         {{"chkOneDayOnly", "1"}, {"qcbMonths", "2x"}}, {}},
        {"offset lines outside the list", none, [](Globals& g) { g.offsetLines = 25; }, {{"qcbOffsetLines", "1"}},
         [](const Globals& g) { EXPECT_EQ(g.offsetLines, 0); }},
        {"offset lines 20", none, [](Globals& g) { g.offsetLines = 20; }, {{"qcbOffsetLines", "21"}}, {}},
        {"scroll lines outside 0 to 100", none, [](Globals& g) { g.positionLines = QStringLiteral("150"); },
         {{"txtScroll", "'10'"}}, [](const Globals& g) { EXPECT_EQ(g.positionLines, QStringLiteral("10")); }},
        {"scroll up 25", none,
         [](Globals& g) {
             // The scroll count is accepted because it lies within 0 to 100. Outside that range
             // the load puts "10" into both the box and the stored value, as the row before shows
             // with 150.
             g.positionSearch = QStringLiteral("2");
             g.positionLines = QStringLiteral("25");
         },
         {{"optResults(2)", "1"}, {"txtScroll", "'25'"}}, {}},
        {"a view size in the list", none, [](Globals& g) { g.fontSize = QStringLiteral(" 9.00"); },
         {{"octcFontSize", "15"}}, {}},
        {"a view size not in the list", none, [](Globals& g) { g.fontSize = QStringLiteral("9.25"); },
         {{"octcFontSize", "12"}}, {}},
        {"all users and all job lists keep the link", none,
         [](Globals& g) {
             // The link needs both lists at "1". The next row leaves loadUsers at "0", and the
             // same stored link of 1 is then shown unticked.
             g.loadUsers = g.loadFiles = QStringLiteral("1");
             g.link = 1;
         },
         {{"optLoadUsers(1)", "1"}, {"optLoadSTDLIST(1)", "1"}, {"chkLinkPrintStdlistUsers", "1"}}, {}},
        {"only my user drops the link", none,
         [](Globals& g) {
             g.loadFiles = QStringLiteral("1");
             g.link = 1;
         },
         {{"optLoadUsers(0)", "1"}, {"optLoadSTDLIST(1)", "1"}, {"chkLinkPrintStdlistUsers", "0"}}, {}},
        {"the launcher off disables its frame", none, [](Globals& g) { g.netExcelWord = 0; },
         {{"chkExcelWord", "0x"}, {"fraWord", "1x"}}, {}},
        {"values that name no choice select the key's default", none,
         [](Globals& g) {
             // None of these numbers names an option, and each control falls back to the choice it
             // shows for a default Globals, without disturbing the others.
             g.useLocalCopy = 7;
             g.checkForFiles = 9;
             g.orient = 4;
             g.deleteAfter = -3;
             g.showTop = 5;
             g.sort = 8;
             g.stamp = 6;
         },
         {{"optLocalFile(0)", "1"}, {"optCheckForFiles(1)", "1"}, {"optOrient(0)", "1"},
          {"optDeleteAfterPrinting(2)", "1"}, {"chkNewFiles(0)", "1"}, {"optDefaultSort(0)", "1"},
          {"optPrintDateTimestamp(0)", "1"}},
         {}},
        {"ascending and report comment", none,
         [](Globals& g) {
             // The sort direction is stored the other way round from its check box: 0 shows chkDSC
             // ticked and 1 shows it clear.
             g.ascdsc = 1;
             g.sort = 3;
             g.orient = 1;
             g.stamp = 2;
             g.checkForFiles = 2;
         },
         {{"chkDSC", "0"}, {"optDefaultSort(3)", "1"}, {"optOrient(1)", "1"}, {"optPrintDateTimestamp(2)", "1"},
          {"optCheckForFiles(2)", "1"}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rights set by one row would otherwise reach the next. This must come before
        // SetMainOptions, or it would wipe the options just given.
        session::ResetStateForTesting();
        if (!c.mainOptions.isEmpty())
            apptest::SetMainOptions(c.mainOptions);
        Globals g;
        c.set(g);
        frmUserPref* w = Open(g);
        for (const auto& [name, state] : c.shown)
            EXPECT_EQ(StateOf(*w, QString::fromLatin1(name)), QString::fromLatin1(state)) << name;
        EXPECT_EQ(w->Caption(), QStringLiteral("Preferences"));
        // Closing through Cancel keeps Save out of the picture, so a changed value found by the
        // after step can only come from the load.
        w->mnuCancel_Click();
        EXPECT_FALSE(w->IsLoaded());
        // The load's corrections stand after Cancel.
        if (c.after)
            c.after(g);
    }
}

TEST_F(UserPref, TheWordFontSizeListHoldsPositionsOneToThirteen)
{
    // The range runs past both ends of the list, so the last valid positions 1 and 13 are tried
    // together with their invalid neighbours 0 and 14.
    for (int32_t stored = -1; stored <= 18; ++stored) {
        SCOPED_TRACE(stored);
        Globals g;
        g.wordFontSize = stored;
        frmUserPref* w = Open(g);
        auto* list = Find<controls::ZRVListBase>(*w, QStringLiteral("qcbFontSize"));
        ASSERT_EQ(list->ListCount(), 13);
        // The stored number is a list position, not a point size. Position 5 holds the text "8",
        // position 1 holds "4" and position 13 holds "16". Anything outside 1 to 13 falls back to
        // 5.
        const int shown = stored >= 1 && stored <= 13 ? stored : 5;
        EXPECT_EQ(list->ListIndex(), shown);
        EXPECT_EQ(list->List(shown), QString::number(shown + 3));
        // Saving writes the position shown.
        w->mnuSave_Click();
        // An invalid stored value is repaired by the round trip: 15 is shown as 5, and 5 is what
        // Save writes.
        EXPECT_EQ(g.wordFontSize, shown);
    }
}

TEST_F(UserPref, ListsHoldTheirEntries)
{
    Globals g;
    frmUserPref* w = Open(g);
    auto texts = [&](const char* name) {
        return Find<controls::ZRVListBase>(*w, QString::fromLatin1(name))->ListAsArray();
    };
    QStringList months, offsets, view;
    for (int n = 1; n <= 60; ++n)
        months << QString::number(n);
    // The entry after 60 sits at position 61 and stands for no limit; it is stored as 0 months.
    months << QStringLiteral("Maximum");
    for (int n = 0; n <= 20; ++n)
        offsets << QString::number(n);
    // Counting in halves keeps the loop in whole numbers: 4 gives "2.00" and 40 gives "20.00", 37
    // entries in all. Dividing by 2.0 rather than 2 keeps the .50 entries.
    for (int half = 4; half <= 40; ++half)
        view << QString::asprintf("%.2f", half / 2.0);
    EXPECT_EQ(texts("qcbMonths"), months);
    EXPECT_EQ(texts("qcbOffsetLines"), offsets);
    EXPECT_EQ(texts("octcFontSize"), view);
    // The string list counts from 0 and the control from 1, so index 11 here is position 12 in the
    // control, the one used when a stored size has no entry.
    EXPECT_EQ(view[11], QStringLiteral("7.50"));
    w->mnuCancel_Click();
}

// Each row prepares stored values, works the controls as a user would, saves, and then reads the
// Globals. The act step runs on a dialog that is already loaded, so it starts from the corrected
// values.
TEST_F(UserPref, SavingWritesTheControlsBack)
{
    struct Case {
        const char* what;
        std::function<void(Globals&)> before;
        std::function<void(frmUserPref&)> act;
        std::function<void(const Globals&)> check;
    };
    // QAbstractButton covers the radio buttons and the check boxes alike. A click toggles a check
    // box, so the result depends on the state the load gave it.
    auto click = [](frmUserPref& w, const char* name) {
        Find<QAbstractButton>(w, QString::fromLatin1(name))->click();
    };
    auto list = [](frmUserPref& w, const char* name, int position) {
        Find<controls::ZRVListBase>(w, QString::fromLatin1(name))->SetListIndex(position);
    };
    const Case cases[] = {
        {"nothing changed keeps every value", [](Globals&) {}, [](frmUserPref&) {},
         [](const Globals& g) {
             // A fresh Globals serves as the reference, so the row follows along when a default
             // above changes.
             const Globals d;
             EXPECT_EQ(g.userWidth, d.userWidth);
             EXPECT_EQ(g.systemWidth, d.systemWidth);
             EXPECT_EQ(g.maxMonths, d.maxMonths);
             EXPECT_EQ(g.fontSize, d.fontSize);
             EXPECT_EQ(g.offsetLines, d.offsetLines);
             EXPECT_EQ(g.wordFontName, d.wordFontName);
             EXPECT_EQ(g.positionLines, d.positionLines);
             EXPECT_EQ(g.deleteAfter, d.deleteAfter);
             EXPECT_EQ(g.removeBlank, d.removeBlank);
             // The status text is sent on Save even when the months did not change, and exactly
             // once.
             EXPECT_EQ(g.statusTexts, QStringList{"See preferences - Months to look back for print files set to 2 Month(s)"});
         }},
        {"every choice moved",
         [](Globals&) {},
         [&](frmUserPref& w) {
             click(w, "optPrintWidth(1)");
             click(w, "optSysWidth(2)");
             click(w, "optLocalFile(2)");
             click(w, "optCheckForFiles(0)");
             // Only the second check box is toggled. It starts ticked, so popUp becomes 0 while
             // showTop must keep its 1, which shows that the two are saved separately.
             click(w, "chkNewFiles(1)");
             click(w, "optDeleteAfterPrinting(1)");
             click(w, "optPrintDateTimestamp(1)");
             click(w, "optResults(1)");
             click(w, "optDefaultSort(2)");
             click(w, "chkDSC");
             click(w, "chkAutoCreatePDF");
             click(w, "chkPrintersLoadFast");
             click(w, "chkRemoveOneBlankLineonMacro");
             click(w, "optOrient(1)");
             click(w, "optLoadUsers(1)");
             click(w, "optLoadSTDLIST(1)");
             // Ticked after both lists were set to all, because the link belongs to that
             // combination; choosing option 0 in either list clears it.
             click(w, "chkLinkPrintStdlistUsers");
             // Save treats the lists differently. Position 4 of the offsets is the entry "3" and
             // is saved as 3, position 1 of the view sizes is saved as its text "2.00", and the
             // Word font size is saved as the bare position 13.
             list(w, "qcbOffsetLines", 4);
             list(w, "octcFontSize", 1);
             list(w, "qcbFontSize", 13);
             // The spaces around the name are there to show that Save stores the text as typed,
             // without trimming.
             Find<QLineEdit>(w, QStringLiteral("txtFontName"))->setText(QStringLiteral(" Lucida "));
             Find<QLineEdit>(w, QStringLiteral("txtScroll"))->setText(QStringLiteral("7"));
         },
         [](const Globals& g) {
             EXPECT_EQ(g.userWidth, 256);
             EXPECT_EQ(g.systemWidth, 0);
             EXPECT_EQ(g.useLocalCopy, 2);
             EXPECT_EQ(g.checkForFiles, 0);
             EXPECT_EQ(g.showTop, 1);
             EXPECT_EQ(g.popUp, 0);
             EXPECT_EQ(g.deleteAfter, 1);
             EXPECT_EQ(g.stamp, 1);
             EXPECT_EQ(g.positionSearch, QStringLiteral("1"));
             EXPECT_EQ(g.positionLines, QStringLiteral("7"));
             EXPECT_EQ(g.sort, 2);
             EXPECT_EQ(g.ascdsc, 1);
             EXPECT_EQ(g.autoPdf, 1);
             EXPECT_EQ(g.printersFast, 1);
             EXPECT_EQ(g.removeBlank, 0);
             EXPECT_EQ(g.orient, 1);
             EXPECT_EQ(g.loadUsers, QStringLiteral("1"));
             EXPECT_EQ(g.loadFiles, QStringLiteral("1"));
             EXPECT_EQ(g.link, 1);
             EXPECT_EQ(g.offsetLines, 3);
             EXPECT_EQ(g.fontSize, QStringLiteral("2.00"));
             EXPECT_EQ(g.wordFontSize, 13);
             EXPECT_EQ(g.wordFontName, QStringLiteral(" Lucida "));
             EXPECT_EQ(g.netExcelWord, 1);
         }},
        {"specify with empty boxes", [](Globals&) {},
         [&](frmUserPref& w) {
             click(w, "optPrintWidth(3)");
             click(w, "optSysWidth(3)");
         },
         [](const Globals& g) {
             // With nothing usable in the box each group falls back to its own default: the user
             // width to 0, the actual width, and the system width to 134.
             EXPECT_EQ(g.userWidth, 0);
             EXPECT_EQ(g.systemWidth, 134);
         }},
        {"specified halves round to even", [](Globals&) {},
         [&](frmUserPref& w) {
             click(w, "optPrintWidth(3)");
             // 12.5 lies halfway and goes to the even 12, while 13.5 goes to the even 14. Rounding
             // halves up would give 13 for the first, so this pair of inputs tells the two rules
             // apart.
             Find<QLineEdit>(w, QStringLiteral("txtPrintWidth(0)"))->setText(QStringLiteral("12.5"));
             click(w, "optSysWidth(3)");
             Find<QLineEdit>(w, QStringLiteral("txtPrintWidth(1)"))->setText(QStringLiteral("13.5"));
         },
         [](const Globals& g) {
             EXPECT_EQ(g.userWidth, 12);
             EXPECT_EQ(g.systemWidth, 14);
         }},
        {"a bad specified width is checked on Save too", [](Globals&) {},
         [&](frmUserPref& w) {
             click(w, "optPrintWidth(3)");
             // The text is set directly and the lost-focus handler is not called here, so Save has
             // to do the check itself. Both a word and a negative number lead to the group's
             // default.
             Find<QLineEdit>(w, QStringLiteral("txtPrintWidth(0)"))->setText(QStringLiteral("word"));
             click(w, "optSysWidth(3)");
             Find<QLineEdit>(w, QStringLiteral("txtPrintWidth(1)"))->setText(QStringLiteral("-5"));
         },
         [](const Globals& g) {
             EXPECT_EQ(g.userWidth, 0);
             EXPECT_EQ(g.systemWidth, 134);
         }},
        {"one day back", [](Globals&) {}, [&](frmUserPref& w) { click(w, "chkOneDayOnly"); },
         [](const Globals& g) {
             EXPECT_EQ(g.oneDayOnly, 1);
             EXPECT_TRUE(g.oneDayBack);
         }},
        {"one day back off", [](Globals& g) { g.oneDayOnly = 1; }, [&](frmUserPref& w) { click(w, "chkOneDayOnly"); },
         [](const Globals& g) {
             EXPECT_EQ(g.oneDayOnly, 0);
             EXPECT_FALSE(g.oneDayBack);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Globals g;
        c.before(g);
        frmUserPref* w = Open(g);
        c.act(*w);
        w->mnuSave_Click();
        EXPECT_FALSE(w->IsLoaded());
        c.check(g);
    }
}

TEST_F(UserPref, TheShowScreenChoiceBlocksOrReleasesTheProgressWindow)
{
    for (const bool show : {false, true}) {
        Globals g;
        // The stored value starts as the opposite of the wanted one, so the single click below
        // moves the check box to it in both rounds.
        g.showTop = show ? 0 : 1;
        frmUserPref* w = Open(g);
        Find<QCheckBox>(*w, QStringLiteral("chkNewFiles(0)"))->click();
        // Drops whatever was recorded while the dialog was opened and clicked, so that the list
        // compared below holds only what Save sent.
        feedback_->blocks.clear();
        w->mnuSave_Click();
        EXPECT_EQ(g.showTop, show ? 1 : 0);
        // The port is told to block when the window is not to be shown, hence the negation.
        // Comparing the whole vector also proves that Save makes exactly one call.
        EXPECT_EQ(feedback_->blocks, std::vector<bool>{!show});
    }
}

// The warnings inform but do not prevent: the chosen months are saved even above a limit. Both
// limits are compared separately, so one Save can bring up two boxes, the override's before the
// security one.
TEST_F(UserPref, LookBackWarningsAndTheStatusText)
{
    const QString start = QStringLiteral(
        "Your preference setting for Maximum Look Back Months is higher than the maximum allowed by security to be "
        "saved.  The Current setting:");
    const QString title = QStringLiteral("Maximum Months in the past to search for print files setting ");
    const QString status = QStringLiteral("See preferences - Months to look back for print files set to");
    struct Case {
        const char* what;
        int position;  // of qcbMonths
        int32_t securityMax;
        bool overrideOn;
        int32_t overrideMax;
        std::vector<std::pair<QString, QString>> boxes;  // title suffix, text after `start`
        int32_t saved;
        QString shown;
    };
    // "Maximum" is above every limit, so it warns even where security allows 60; it appears as
    // "Max" in the box and is saved as 0. In the last row 5 months exceed the override of 1, but
    // the override is off and 5 is within 6, so no box appears.
    const Case cases[] = {
        {"maximum", 61, 6, false, 0,
         {{"(High)", " Max will be changed back to: 6 the next time Skarnel is started."}}, 0, status + ": Maximum"},
        {"twelve over six", 12, 6, false, 0,
         {{"(High)", " 12  will be changed back to: 6 the next time Skarnel is started."}}, 12, status + " 12 Month(s)"},
        {"the override first", 12, 6, true, 3,
         {{"(Over)", " 12  will be changed back to: 3 the next time Skarnel is started."},
          {"(High)", " 12  will be changed back to: 6 the next time Skarnel is started."}},
         12, status + " 12 Month(s)"},
        {"within both", 3, 6, true, 3, {}, 3, status + " 3 Month(s)"},
        {"maximum with the override", 61, 60, true, 4,
         {{"(Over)", " Max will be changed back to: 4 the next time Skarnel is started."},
          {"(High)", " Max will be changed back to: 60 the next time Skarnel is started."}},
         0, status + ": Maximum"},
        {"an override not in force says nothing", 5, 6, false, 1, {}, 5, status + " 5 Month(s)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::MsgBoxes().Reset();
        Globals g;
        g.securityMax = c.securityMax;
        g.overrideOn = c.overrideOn;
        g.overrideMax = c.overrideMax;
        frmUserPref* w = Open(g);
        Find<controls::ZRVListBase>(*w, QStringLiteral("qcbMonths"))->SetListIndex(c.position);
        // One OK is queued for each expected box before Save, since the boxes come up during that
        // call. An answer too many is caught in TearDown.
        for (size_t i = 0; i < c.boxes.size(); ++i)
            testsupport::MsgBoxes().Answer(shell::ResultOK);
        w->mnuSave_Click();
        const auto& shown = testsupport::MsgBoxes().Shown();
        // Has to stop the test on a mismatch, because the loop below uses the same index for both
        // lists.
        ASSERT_EQ(shown.size(), c.boxes.size());
        for (size_t i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i].title, title + c.boxes[i].first);
            EXPECT_EQ(shown[i].prompt, start + c.boxes[i].second);
            EXPECT_EQ(shown[i].icon, int(shell::Exclamation));
            EXPECT_EQ(shown[i].buttons, int(shell::OKOnly));
        }
        EXPECT_EQ(g.maxMonths, c.saved);
        EXPECT_EQ(g.statusTexts, QStringList{c.shown});
    }
}

TEST_F(UserPref, LeavingAWidthBoxCorrectsTheChoice)
{
    struct Case {
        const char* text;
        // The expected option index for each group. The columns differ only where the entry is
        // refused: the user group then goes to option 2 and the system group to option 0.
        int chosen[2];  // user group, system group
        const char* box;
        bool boxEnabled;
    };
    // Accepted entries go up to 9998; 9999 is refused like an empty box, 0 or a word, and the box
    // is emptied. 134 and 256 have options of their own, so the choice moves there and the box
    // keeps its text but is disabled.
    const Case cases[] = {
        {"", {2, 0}, "", false},         {"0", {2, 0}, "", false},      {"word", {2, 0}, "", false},
        {"9999", {2, 0}, "", false},     {"134", {0, 0}, "134", false}, {"256", {1, 1}, "256", false},
        {"150", {3, 3}, "150", true},    {"9998", {3, 3}, "9998", true},
    };
    for (int index = 0; index <= 1; ++index) {
        const QString group = index == 0 ? QStringLiteral("optPrintWidth(%1)") : QStringLiteral("optSysWidth(%1)");
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.text) + (index == 0 ? " user" : " system"));
            Globals g;
            frmUserPref* w = Open(g);
            // Option 3 has to be chosen first, since the box is disabled under the other options.
            Find<QRadioButton>(*w, group.arg(3))->click();
            auto* box = Find<QLineEdit>(*w, QStringLiteral("txtPrintWidth(%1)").arg(index));
            EXPECT_TRUE(box->isEnabled());
            box->setText(QString::fromLatin1(c.text));
            // Setting the text from code moves no focus, so the handler is called directly with
            // the index of the box.
            w->txtPrintWidth_LostFocus(index);
            for (int option = 0; option <= 3; ++option)
                EXPECT_EQ(Find<QRadioButton>(*w, group.arg(option))->isChecked(), option == c.chosen[index]) << option;
            EXPECT_EQ(box->text(), QString::fromLatin1(c.box));
            EXPECT_EQ(box->isEnabled(), c.boxEnabled);
            w->mnuCancel_Click();
        }
    }
}

TEST_F(UserPref, DependentControlsFollowTheirSwitches)
{
    Globals g;
    g.loadUsers = g.loadFiles = QStringLiteral("1");
    g.link = 1;
    frmUserPref* w = Open(g);
    auto* link = Find<QCheckBox>(*w, QStringLiteral("chkLinkPrintStdlistUsers"));
    ASSERT_TRUE(link->isChecked());
    Find<QRadioButton>(*w, QStringLiteral("optLoadUsers(0)"))->click();
    EXPECT_FALSE(link->isChecked());
    // The link can be ticked again while only the user's own jobs are loaded. Going back to all
    // users then leaves the tick alone; it is the switch to option 0 that clears it, in the job
    // lists as well.
    link->click();
    Find<QRadioButton>(*w, QStringLiteral("optLoadUsers(1)"))->click();
    EXPECT_TRUE(link->isChecked());
    Find<QRadioButton>(*w, QStringLiteral("optLoadSTDLIST(0)"))->click();
    EXPECT_FALSE(link->isChecked());

    Find<QCheckBox>(*w, QStringLiteral("chkOneDayOnly"))->click();
    // Locking the months keeps the selected position, so switching one-day off again brings the
    // same 2 back into use.
    EXPECT_EQ(StateOf(*w, QStringLiteral("qcbMonths")), QStringLiteral("2x"));
    Find<QCheckBox>(*w, QStringLiteral("chkOneDayOnly"))->click();
    EXPECT_EQ(StateOf(*w, QStringLiteral("qcbMonths")), QStringLiteral("2"));

    auto* excelWord = Find<QCheckBox>(*w, QStringLiteral("chkExcelWord"));
    // setChecked is needed here: the load leaves this box disabled, and click() does nothing on a
    // disabled button.
    excelWord->setChecked(false);
    EXPECT_FALSE(Find<QGroupBox>(*w, QStringLiteral("fraWord"))->isEnabled());
    excelWord->setChecked(true);
    EXPECT_TRUE(Find<QGroupBox>(*w, QStringLiteral("fraWord"))->isEnabled());

    Find<QRadioButton>(*w, QStringLiteral("optPrintWidth(3)"))->click();
    EXPECT_TRUE(Find<QLineEdit>(*w, QStringLiteral("txtPrintWidth(0)"))->isEnabled());
    Find<QRadioButton>(*w, QStringLiteral("optPrintWidth(0)"))->click();
    EXPECT_FALSE(Find<QLineEdit>(*w, QStringLiteral("txtPrintWidth(0)"))->isEnabled());
    w->mnuCancel_Click();
}

TEST_F(UserPref, DefaultsThenCancelKeepsOnlyTheOneDaySwitchAndTheRemoval)
{
    Globals g;
    // Each of these values differs from a default Globals, so after the button and Cancel it is
    // visible which ones were written and which were left alone.
    g.saveLocal = 3;
    g.maxMonths = 12;
    g.userWidth = 150;
    g.fontSize = QStringLiteral("9.00");
    g.printersFast = 1;
    frmUserPref* w = Open(g);
    Find<QPushButton>(*w, QStringLiteral("cmdDefaults"))->click();
    // The button writes this value immediately, before the dialog is closed; that is why Cancel
    // does not take it back.
    EXPECT_EQ(g.oneDayOnly, 1);
    // The button's defaults are not quite those of a fresh Globals: one-day is on with the months
    // at 1 and locked, and the blank-line option is off. The fast printer loading is left at the
    // user's 1, and the old width 150 stays in its box, which is disabled.
    const std::vector<std::pair<const char*, const char*>> shown = {
        {"qcbOffsetLines", "1"},        {"optPrintWidth(2)", "1"},    {"txtPrintWidth(0)", "' 150'x"},
        {"optSysWidth(0)", "1"},        {"optLocalFile(0)", "1"},     {"optCheckForFiles(1)", "1"},
        {"optDeleteAfterPrinting(2)", "1"}, {"optPrintDateTimestamp(0)", "1"}, {"optRemoveLocal(0)", "1"},
        {"optDefaultSort(0)", "1"},     {"chkDSC", "1"},              {"qcbMonths", "1x"},
        {"chkOneDayOnly", "1"},         {"optLoadUsers(0)", "1"},     {"optLoadSTDLIST(0)", "1"},
        {"chkAutoCreatePDF", "0"},      {"chkLinkPrintStdlistUsers", "0"}, {"chkRemoveOneBlankLineonMacro", "0"},
        {"octcFontSize", "12"},         {"txtFontName", "'Courier New'"}, {"qcbFontSize", "5"},
        {"optOrient(0)", "1"},          {"fraWord", "1"},             {"chkNewFiles(0)", "1"},
        {"chkNewFiles(1)", "1"},        {"optResults(0)", "1"},       {"txtScroll", "'10'"},
        {"chkPrintersLoadFast", "1"},
    };
    for (const auto& [name, state] : shown)
        EXPECT_EQ(StateOf(*w, QString::fromLatin1(name)), QString::fromLatin1(state)) << name;
    w->mnuCancel_Click();
    EXPECT_EQ(g.oneDayOnly, 1);
    EXPECT_FALSE(g.oneDayBack);
    // Any close stores the removal choice. The button selected option 0, so the 3 set above
    // becomes 2 although the dialog was cancelled.
    EXPECT_EQ(g.saveLocal, 2);
    EXPECT_EQ(g.maxMonths, 12);
    EXPECT_EQ(g.userWidth, 150);
    EXPECT_EQ(g.fontSize, QStringLiteral("9.00"));
    EXPECT_TRUE(g.statusTexts.isEmpty());
}

// Defaults must not undo what the rights decided: a locked choice stays, even after Save.
TEST_F(UserPref, DefaultsLeaveTheChoicesTheRightsLocked)
{
    session::ResetStateForTesting();
    apptest::SetMainOptions(apptest::OptionsWith({{7, "D"}}));
    Globals g;
    // This rule locks option 2, whereas the plain default is option 0. The delete right "D"
    // likewise locks option 0 against a default of 2, so in both groups the lock and the default
    // disagree and the result shows which one wins.
    g.localRule = QStringLiteral("N");
    frmUserPref* w = Open(g);
    Find<QPushButton>(*w, QStringLiteral("cmdDefaults"))->click();
    const std::vector<std::pair<const char*, const char*>> shown = {
        {"optDeleteAfterPrinting(0)", "1"}, {"optDeleteAfterPrinting(2)", "0x"},
        {"optLocalFile(2)", "1x"},          {"optLocalFile(0)", "0x"},
    };
    for (const auto& [name, state] : shown)
        EXPECT_EQ(StateOf(*w, QString::fromLatin1(name)), QString::fromLatin1(state)) << name;
    w->findChild<QAction*>(QStringLiteral("mnuSave"))->trigger();
    EXPECT_EQ(g.deleteAfter, 0);
    EXPECT_EQ(g.useLocalCopy, 2);
}

// Six ways of closing are each tried with the three stored removal values. The removal choice has
// to be written every time, the file check setting only by the two Save entries.
TEST_F(UserPref, EveryCloseSetsTheRemovalOnlySaveSetsTheRest)
{
    struct Case {
        const char* what;
        std::function<void(frmUserPref&)> close;
        bool saves;
    };
    const Case cases[] = {
        {"toolbar Save", [](frmUserPref& w) { w.findChild<QAction*>(QStringLiteral("tbrPref1"))->trigger(); }, true},
        {"menu Save", [](frmUserPref& w) { w.findChild<QAction*>(QStringLiteral("mnuSave"))->trigger(); }, true},
        {"toolbar Cancel", [](frmUserPref& w) { w.findChild<QAction*>(QStringLiteral("tbrPref2"))->trigger(); },
         false},
        {"menu Cancel", [](frmUserPref& w) { w.findChild<QAction*>(QStringLiteral("mnuCancel"))->trigger(); }, false},
        {"the hidden button", [](frmUserPref& w) { Find<QPushButton>(w, QStringLiteral("Command1"))->click(); },
         false},
        {"the close box", [](frmUserPref& w) { w.close(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // 0 means that removal is required by the rights, 2 that copies are removed by choice, and
        // 3 that they are kept.
        for (const int32_t saveLocal : {0, 2, 3}) {
            Globals g;
            g.saveLocal = saveLocal;
            frmUserPref* w = Open(g);
            // "No" (kept) unless the rights require removal, and one other change.
            Find<QRadioButton>(*w, QStringLiteral("optRemoveLocal(1)"))->setChecked(true);
            // A second setting is moved from 1 to 2 to stand for the ordinary values that only
            // Save may write.
            Find<QRadioButton>(*w, QStringLiteral("optCheckForFiles(2)"))->click();
            c.close(*w);
            EXPECT_FALSE(w->IsLoaded());
            // A required removal stays 0 even though setChecked has just forced the locked "No"
            // option on; the other two starting values end as 3.
            EXPECT_EQ(g.saveLocal, saveLocal == 0 ? 0 : 3);
            EXPECT_EQ(g.checkForFiles, c.saves ? 2 : 1);
        }
    }
    Globals g;
    frmUserPref* w = Open(g);
    EXPECT_EQ(w->findChild<QAction*>(QStringLiteral("mnuSave"))->shortcut(), QKeySequence(Qt::Key_F9));
    EXPECT_EQ(w->findChild<QAction*>(QStringLiteral("mnuCancel"))->shortcut(), QKeySequence(Qt::Key_F12));
    EXPECT_EQ(w->findChild<QAction*>(QStringLiteral("tbrPref1"))->text(), QStringLiteral("Save [F9]"));
    EXPECT_EQ(w->findChild<QAction*>(QStringLiteral("tbrPref2"))->text(), QStringLiteral("Cancel [F12]"));
    w->mnuCancel_Click();
}

// The main window's command opens the dialog on the program's own values.
TEST_F(UserPref, TheMainWindowCommandWorksOnTheProgramsValues)
{
    app::PlugChangeUserCommands();
    app::AppState& s = app::State();
    hostlink::HostLinkState& h = hostlink::HostLink();
    // 15 lies outside the 13 list positions, so the dialog must show 5 and Save must write 5 back
    // into the program's state.
    s.glngWordFontSize = 15;
    // High enough for the 9 months chosen below, so Save brings up no warning and no answer needs
    // to be queued.
    s.glngMaxMonthsAllowed = 24;
    h.glngMaxMonths = 6;
    h.glngOffsetLines = 2;
    bool seen = false;
    // Answers once the dialog shows; its load may let events run before that.
    QTimer answer;
    answer.setInterval(5);
    // The controls have to be worked while ShowUserPref is still running, so the work is done from
    // a timer started before the call. Ticks that find no visible dialog do nothing and the next
    // one tries again.
    QObject::connect(&answer, &QTimer::timeout, &answer, [&] {
        for (controls::Form* form : controls::LoadedForms())
            if (auto* w = qobject_cast<frmUserPref*>(form); w && w->isVisible()) {
                // Stopped before anything is clicked, so that events handled during the Save
                // cannot start this work a second time.
                answer.stop();
                seen = true;
                EXPECT_EQ(StateOf(*w, QStringLiteral("qcbFontSize")), QStringLiteral("5"));
                EXPECT_EQ(StateOf(*w, QStringLiteral("qcbMonths")), QStringLiteral("6"));
                EXPECT_EQ(StateOf(*w, QStringLiteral("qcbOffsetLines")), QStringLiteral("3"));
                Find<controls::ZRVListBase>(*w, QStringLiteral("qcbMonths"))->SetListIndex(9);
                Find<QCheckBox>(*w, QStringLiteral("chkAutoCreatePDF"))->click();
                Find<QRadioButton>(*w, QStringLiteral("optPrintWidth(0)"))->click();
                w->findChild<QAction*>(QStringLiteral("mnuSave"))->trigger();
                // Leaves the loop at once, since Save has just closed a form of the list being
                // walked.
                return;
            }
    });
    answer.start();
    app::Seams().ShowUserPref();
    answer.stop();
    // The checks inside the timer run only if the dialog was found; without this line a command
    // that opens nothing would skip them unnoticed.
    EXPECT_TRUE(seen);
    EXPECT_EQ(h.glngMaxMonths, 9);
    EXPECT_EQ(h.glngAutoCreatePDF, 1);
    EXPECT_EQ(s.glngUserPrintFileWidth, 134);
    EXPECT_EQ(s.glngWordFontSize, 5);
    // The offset was shown as position 3 and not touched, so Save must turn it back into 2 and not
    // store the position.
    EXPECT_EQ(h.glngOffsetLines, 2);
}

// From the main window's File menu: its status bar shows the months saved.
using UserPrefFromMain = apptest::MainWindowTest;

TEST_F(UserPrefFromMain, TheMenuEntryOpensItAndSaveShowsTheMonths)
{
    ConnectTo("NEBU");
    LoadWindow();
    // With 60 allowed, the first row's 4 months save without a box, while "Maximum" still brings
    // up one warning.
    app::State().glngMaxMonthsAllowed = 60;
    struct Case {
        int position;
        const char* shown;
        int32_t months;
    };
    // The rows share one main window, so the second dialog opens on the 4 months saved by the
    // first.
    const Case cases[] = {
        {4, "See preferences - Months to look back for print files set to 4 Month(s)", 4},
        {61, "See preferences - Months to look back for print files set to: Maximum", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        if (c.months == 0)
            testsupport::MsgBoxes().Answer(shell::ResultOK);  // the "(High)" warning
        bool seen = false;
        QTimer answer;
        answer.setInterval(5);
        // The lambda refers to this round's row, flag and timer. All of them live until the round
        // ends, and the timer is stopped before that.
        QObject::connect(&answer, &QTimer::timeout, &answer, [&] {
            for (controls::Form* form : controls::LoadedForms())
                if (auto* w = qobject_cast<frmUserPref*>(form); w && w->isVisible()) {
                    answer.stop();
                    seen = true;
                    Find<controls::ZRVListBase>(*w, QStringLiteral("qcbMonths"))->SetListIndex(c.position);
                    w->findChild<QAction*>(QStringLiteral("tbrPref1"))->trigger();
                    return;
                }
        });
        answer.start();
        window_->mnuFilePref()->trigger();
        answer.stop();
        EXPECT_TRUE(seen);
        EXPECT_EQ(window_->sbrMain(1)->Panel(1).Text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(hostlink::HostLink().glngMaxMonths, c.months);
        // The dialog must be gone before the next round, whose timer searches the loaded forms by
        // type and could otherwise pick the old one.
        EXPECT_EQ(controls::FindLoadedForm(QStringLiteral("frmUserPref")), nullptr);
    }
}

}  // namespace
