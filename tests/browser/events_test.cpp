// The grid events against a stand-in window: opening with its checks and messages, the
// pop-up menu's items and captions, the Delete key and its rights, the row change, width
// changes, the selection cells and colours, and choosing or clearing every row.

#include "BrowserTestSupport.h"

#include "browser/GridEvents.h"
#include "browser/Selection.h"
#include "platform/controls/Colors.h"
#include "platform/controls/KeyCodes.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/shell/MsgBox.h"

#include <QAction>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTest>
#include <optional>
#include <vector>

namespace {

using browser::BrowserCommand;
using browsertest::BrowserTest;
using browsertest::FakeWindow;
using browsertest::Listing;
using browsertest::ListingFields;
using browsertest::ListOf;
using browsertest::Report;
using browsertest::ReportFields;
using testsupport::MsgBoxes;

// An odd row is striped with kWhite and an even row with kInfo, while kGreen marks a chosen row. A
// row with no colour of its own reports std::nullopt instead, so "painted white" and "not painted"
// are different results in the tests below.
constexpr uint32_t kGreen = browser::kSelectedRowColor;
constexpr uint32_t kWhite = browser::kWhiteRowColor;
constexpr uint32_t kInfo = controls::kSysColorInfoBackground;

const QString kNotReadyClick = QStringLiteral("Unable to open file because it's not in a 'ready' status");
// The double-click and the button refuse a file that is not ready with different texts, so a test
// can tell which handler's check answered. For a missing file both use the same text.
const QString kNotReadyButton =
    QStringLiteral("Tolqa can't open the file because it's not ready. To open the file use the 'M' ready command.");
const QString kMissing = QStringLiteral("Unable to open file.  'Missing'");
const QString kLoadOnDemand = QStringLiteral(
    "'Retrieve $STDLIST' - $STDLIST's are set to 'Load on Demand' and haven't been loaded.  Select this option to Load "
    "$STDLIST now.");

// Sets only the fields the events look at and leaves the rest at the fixture's values. As a ready
// status only "F" passes the check for opening; as a missing flag "Y" refuses, while "N" and a
// blank both count as present.
ReportFields Row(const char* ready, const char* missing, const char* job = "J00001", const char* pdf = "N")
{
    ReportFields f;
    f.ready = ready;
    f.missing = missing;
    f.job = job;
    f.pdf = pdf;
    return f;
}

// Each helper replaces the host link's shown list first and then fills the grid from it. Calling
// one again within a test therefore discards that grid's earlier rows.
class Events : public BrowserTest {
protected:
    // Grid 0 filled with one report file per row.
    controls::ZRVDataGrid& Reports(std::initializer_list<ReportFields> rows)
    {
        // An empty entry takes index 0, so the first record sits at index 1 and the list index
        // agrees with the grid's row numbers, which count from 1.
        std::vector<hostlink::typPrintFileEntry> files{hostlink::typPrintFileEntry()};
        for (const ReportFields& f : rows)
            files.push_back(Report(f));
        hostlink::HostLink().gShownPrintFiles = files;
        return w.Fill(0, static_cast<int>(rows.size()));
    }
    // All rows hold the same default listing. The tests that call this depend on how many rows
    // there are, not on what tells them apart.
    controls::ZRVDataGrid& Listings(int count)
    {
        std::vector<hostlink::typSpoolFileEntry> listings{hostlink::typSpoolFileEntry()};
        for (int i = 0; i < count; ++i)
            listings.push_back(Listing());
        hostlink::HostLink().gShownSpoolFiles = listings;
        return w.Fill(1, count);
    }
    // Keeps only the prompts, so a single comparison checks the number of boxes as well as their
    // texts.
    std::vector<QString> Prompts() const
    {
        std::vector<QString> prompts;
        for (const shell::MsgBoxCall& call : MsgBoxes().Shown())
            prompts.push_back(call.prompt);
        return prompts;
    }

    // The test framework builds a new fixture object for each test, so the window's counters and
    // rights start afresh. The grid references the helpers return belong to this window.
    FakeWindow w;
};

// Runs each row state through three ways of opening: double-click and button, which check the row,
// and Enter, which does not. Success is read from the window's count of retrievals and refusal
// from the one box shown.
TEST_F(Events, OpeningAReportFileChecksReadyAndPresent)
{
    struct Case {
        ReportFields row;
        const QString* clickMessage;  // none: opened
        const QString* buttonMessage;
    };
    const Case cases[] = {
        {Row("F", "N"), nullptr, nullptr},
        {Row("F", " "), nullptr, nullptr},
        {Row("N", "N"), &kNotReadyClick, &kNotReadyButton},
        {Row("E", "N"), &kNotReadyClick, &kNotReadyButton},
        {Row(" ", "N"), &kNotReadyClick, &kNotReadyButton},
        {Row("Q", "N"), &kNotReadyClick, &kNotReadyButton},  // a status without text is not ready
        {Row("N", "Y"), &kNotReadyClick, &kNotReadyButton},  // not ready wins over missing
        {Row("F", "Y"), &kMissing, &kMissing},
    };
    for (const Case& c : cases) {
        Reports({c.row});
        for (const bool button : {false, true}) {
            // Clears the boxes of the previous pass, so that the count of exactly one below
            // belongs to this way of opening alone.
            MsgBoxes().Reset();
            const int before = w.retrieved;
            const QString* expected = button ? c.buttonMessage : c.clickMessage;
            if (expected)
                MsgBoxes().Answer(shell::ResultOK);
            if (button)
                browser::qdegItems_CommandButtonPressed(w, 0, 1, 1);
            else
                browser::qdegItems_DblClickDataRow(w, 0);
            // The count keeps growing over the whole table, so only the difference is compared: 1
            // when the file was opened, 0 when a message stopped it.
            EXPECT_EQ(w.retrieved - before, expected ? 0 : 1) << c.row.ready.data() << c.row.missing.data();
            if (expected) {
                ASSERT_EQ(MsgBoxes().Shown().size(), 1u);
                EXPECT_EQ(MsgBoxes().Shown()[0].prompt, *expected);
                EXPECT_EQ(MsgBoxes().Shown()[0].title, QStringLiteral("Open File"));
                EXPECT_EQ(MsgBoxes().Shown()[0].buttons, shell::OKOnly);
            }
        }
        // Enter opens whatever the row says.
        const int before = w.retrieved;
        // Even the row that is both not ready and missing raises the count by one here, because
        // Enter goes past both checks.
        browser::qdegItems_EnterKeyPressed(w, 0, 1, 1);
        EXPECT_EQ(w.retrieved - before, 1);
    }
    EXPECT_FALSE(w.jobListingAtRetrieve);
    EXPECT_EQ(errorDialogs, 0);
}

TEST_F(Events, TheButtonChecksItsOwnRowAndOpensTheCurrentOne)
{
    controls::ZRVDataGrid& g = Reports({Row("F", "N"), Row("N", "N")});
    // The current row and the button's row are set apart on purpose. With row 1 current and ready,
    // the button on row 2 is still refused; with row 2 current and not ready, the button on row 1
    // still opens. The check thus follows the row passed in, not the current cell.
    g.SetCurrentCell(1, 2);
    MsgBoxes().Answer(shell::ResultOK);
    browser::qdegItems_CommandButtonPressed(w, 0, 1, 2);
    EXPECT_EQ(Prompts(), std::vector<QString>{kNotReadyButton});
    EXPECT_EQ(w.retrieved, 0);
    g.SetCurrentCell(2, 2);
    browser::qdegItems_CommandButtonPressed(w, 0, 1, 1);
    EXPECT_EQ(w.retrieved, 1);
}

// Opening from grid 1 by double-click or button has to raise gbooJobListingOfRow before the
// retrieval, whereas Enter and the local-copy grids leave it alone. Enter goes first, while the
// mark is still down, so its false result means something.
TEST_F(Events, JobListingsAreMarkedLocalCopiesOpenAtOnce)
{
    Listings(2);
    w.tab = 1;
    hostlink::HostLinkState& h = hostlink::HostLink();
    browser::qdegItems_EnterKeyPressed(w, 1, 1, 1);
    EXPECT_FALSE(w.jobListingAtRetrieve);
    browser::qdegItems_DblClickDataRow(w, 1);
    EXPECT_TRUE(w.jobListingAtRetrieve);
    // Lowered by hand so that a mark left by the double-click cannot pass for one the button
    // raised.
    h.gbooJobListingOfRow = false;
    browser::qdegItems_CommandButtonPressed(w, 1, 1, 2);
    EXPECT_TRUE(w.jobListingAtRetrieve);
    h.gbooJobListingOfRow = false;
    for (int16_t grid : {2, 3}) {
        browser::qdegItems_DblClickDataRow(w, grid);
        browser::qdegItems_CommandButtonPressed(w, grid, 1, 1);
    }
    // Seven is one Enter, one double-click and one button press on grid 1, plus a double-click and
    // a button press on each of grids 2 and 3. The later call with grid 4 must leave the count
    // there.
    EXPECT_EQ(w.retrieved, 7);
    EXPECT_FALSE(h.gbooJobListingOfRow);
    browser::qdegItems_DblClickDataRow(w, 4);
    EXPECT_EQ(w.retrieved, 7);
}

// The pop-up items as shown: enabled state and caption of items 0 to 9.
struct Item {
    int index;
    bool enabled;
    // An empty caption means the text is not compared, only the enabled state.
    QString caption;
};

// RightClick opens the menu for the grid's current row and Expect then compares the items the
// window recorded. Set the current cell, the tab and the rights before RightClick, since the menu
// is worked out at that moment.
class PopUp : public Events {
protected:
    void RightClick(int16_t grid)
    {
        browser::qdegItems_MouseUp(w, grid, 2, 0, 10.0f, 20.0f);
        // The fixture's own count goes up with every click, so this demands exactly one more menu
        // each time. A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ(w.popUps, ++popUps);
    }
    // Items not listed are not checked at all, so a case names just the ones it is about.
    void Expect(std::initializer_list<Item> items)
    {
        for (const Item& item : items) {
            EXPECT_EQ(w.shownItems[static_cast<size_t>(item.index)].enabled, item.enabled) << "item " << item.index;
            if (!item.caption.isEmpty()) {
                EXPECT_EQ(w.shownItems[static_cast<size_t>(item.index)].caption, item.caption) << "item " << item.index;
            }
        }
    }
    int popUps = 0;
};

TEST_F(PopUp, AReadyReportFileWithItsJobListingShown)
{
    ListingFields job;
    job.job = "J00002";
    ListingFields other;
    other.job = "J00009";
    // The listing of job J00002 comes second, so the search has to go past one of another job to
    // find the match for row 3.
    hostlink::HostLink().gShownSpoolFiles = ListOf({Listing(other), Listing(job)});
    // With this set, the item for the job listing names the line and is enabled only when the
    // row's job has a shown listing. Otherwise it carries the load-on-demand text.
    hostlink::HostLink().gbooJobListingsLoaded = true;
    controls::ZRVDataGrid& g = Reports({Row("F", "N"), Row("F", "N"), Row("F", "N", "J00002")});
    g.SetCurrentCell(3, 4);
    RightClick(0);
    Expect({{0, true, QStringLiteral("Open file on line 3")},
            {1, true, QStringLiteral("Retrieve $STDLIST for line 3")},
            {2, true, QStringLiteral("Route file on line 3 to a printer")},
            {3, true, QStringLiteral("Print file on line 3")},
            {5, true, QStringLiteral("Delete file on line 3")},
            {6, false, QStringLiteral("Make line 3 'Ready'")},
            {7, true, {}}});

    // Loaded, but no shown listing of the row's job.
    g.SetCurrentCell(1, 4);
    // Two chosen files turn the delete caption from the single line to the selection. Row 1
    // belongs to J00001, which no shown listing has, so the retrieve item is off while its caption
    // still follows the row.
    w.totalSelected = 2;
    RightClick(0);
    Expect({{1, false, QStringLiteral("Retrieve $STDLIST for line 1")},
            {5, true, QStringLiteral("Delete Selected Files")}});
}

TEST_F(PopUp, NotReadyAndMissingReportFiles)
{
    // The two kinds of refusal are opposites for two items: a file that is not ready can be made
    // ready but not deleted, and a missing one can be deleted but not made ready.
    controls::ZRVDataGrid& g = Reports({Row("N", "N"), Row("E", "N"), Row("F", "Y")});
    for (int row : {1, 2}) {
        g.SetCurrentCell(row, 1);
        RightClick(0);
        Expect({{0, false, {}}, {2, false, {}}, {3, false, {}}, {5, false, {}}, {7, false, {}},
                {6, true, QStringLiteral("Make line %1 'Ready'").arg(row)}});
    }
    g.SetCurrentCell(3, 1);
    w.totalSelected = -1;  // a cancelled question counts as none
    RightClick(0);
    Expect({{0, false, {}}, {2, false, {}}, {3, false, {}}, {7, false, {}}, {6, false, {}},
            {5, true, QStringLiteral("Delete file on line 3")}});
}

TEST_F(PopUp, JobListingsNotLoaded)
{
    Reports({Row("F", "N")});
    RightClick(0);
    Expect({{1, true, kLoadOnDemand}});
    // On the job-listing grid the same load-on-demand caption appears but its item is off, so
    // loading is offered from the report grid only.
    Listings(1);
    RightClick(1);
    Expect({{1, false, kLoadOnDemand}, {5, false, {}}, {7, true, {}}, {2, true, {}}});
}

TEST_F(PopUp, LocalCopyGridsKeepTheCaptionsTheyDoNotSet)
{
    controls::ZRVDataGrid& g = Reports({Row("F", "N"), Row("F", "N"), Row("F", "N"), Row("F", "N"), Row("F", "N")});
    g.SetCurrentCell(5, 1);
    RightClick(0);
    browser::Browser().gLocalTQPLFiles = {QString(), QStringLiteral("TQPL-a.txt"), QStringLiteral("TQPL-b.txt")};
    controls::ZRVDataGrid& local = w.Fill(2, 2);
    local.SetCurrentCell(2, 4);
    w.tab = 2;
    RightClick(2);
    Expect({{0, true, QStringLiteral("Open file on line 2")},
            {3, true, QStringLiteral("Print file on line 5")},
            {2, false, QStringLiteral("Route file on line 5 to a printer")},
            {1, false, {}},
            {5, false, QStringLiteral("Delete file on line 2")}});
}

TEST_F(PopUp, EveryRoadAsksTheRights)
{
    controls::ZRVDataGrid& g = Reports({Row("F", "N")});
    g.SetCurrentCell(1, 1);
    // A command missing from this map counts as allowed, so only the refusals need an entry. The
    // row is ready and present, which leaves the rights as the only reason for items 5 and 7 to be
    // off.
    w.allowed[BrowserCommand::DeleteFiles] = false;
    w.allowed[BrowserCommand::ChangeTitle] = false;
    RightClick(0);
    Expect({{0, true, {}}, {5, false, {}}, {7, false, {}}});

    // Route and Print are offered as their toolbar buttons are: only under the output rights.
    Listings(1);
    browser::Browser().gLocalTQPLFiles = {QString(), QStringLiteral("TQPL-a.txt")};
    w.Fill(2, 1).SetCurrentCell(1, 1);
    for (const bool route : {true, false}) {
        for (const bool print : {true, false}) {
            w.allowed[BrowserCommand::Route] = route;
            w.allowed[BrowserCommand::PrintFiles] = print;
            for (const int16_t grid : {0, 1, 2}) {
                SCOPED_TRACE(testing::Message() << "route " << route << ", print " << print << ", grid " << grid);
                w.tab = grid;
                RightClick(grid);
                // Routing is off on grid 2 whatever the rights say, while printing follows its
                // right on all three grids. With route allowed and print refused, grids 0 and 1
                // offer item 2 but not item 3, and grid 2 offers neither.
                Expect({{0, true, {}}, {2, grid != 2 && route, {}}, {3, print, {}}});
            }
        }
    }
    w.tab = 0;

    // The Delete key asks nothing and deletes nothing when the rights refuse.
    browser::qdegItems_KeyUp(w, 0, controls::kVbKeyDelete, 0, 1, 1);
    EXPECT_TRUE(MsgBoxes().Shown().empty());
    EXPECT_EQ(w.deleted, 0);
    EXPECT_FALSE(w.deleting);
}

TEST_F(PopUp, TheLeftAndMiddleButtons)
{
    controls::ZRVDataGrid& g = Reports({Row("F", "N"), Row("F", "N")});
    // Enabled beforehand so that the check after the click proves the handler turned it off.
    w.pop[5]->setEnabled(true);
    g.SetCurrentCell(2, 1);
    g.SetCellValue(2, 3, "Y");
    // Button 1 is the left one, 2 the right and 4 the middle. A left click repaints the current
    // row by its choice cell: "Y" gives green, "N" gives row 2 its even stripe.
    browser::qdegItems_MouseUp(w, 0, 1, 0, 0, 0);
    EXPECT_EQ(g.RowColor(2), kGreen);
    EXPECT_FALSE(w.pop[5]->isEnabled());
    g.SetCellValue(2, 3, "N");
    browser::qdegItems_MouseUp(w, 0, 1, 0, 0, 0);
    EXPECT_EQ(g.RowColor(2), kInfo);

    // Grid 3 always gets its stripe.
    browser::Browser().gLocalOUTFiles = {QString(), QStringLiteral("OUT-a"), QStringLiteral("OUT-b"), QStringLiteral("OUT-c")};
    controls::ZRVDataGrid& local = w.Fill(3, 3);
    local.SetCurrentCell(3, 1);
    local.SetCellValue(3, 3, "Y");
    browser::qdegItems_MouseUp(w, 3, 1, 0, 0, 0);
    EXPECT_EQ(local.RowColor(3), kWhite);

    // A middle button only takes the delete item away.
    w.pop[5]->setEnabled(true);
    // A marker text: had the middle button gone through the menu's set-up, the open caption would
    // have been rewritten with a line number.
    w.pop[0]->setText(QStringLiteral("unchanged"));
    browser::qdegItems_MouseUp(w, 0, 4, 0, 0, 0);
    EXPECT_FALSE(w.pop[5]->isEnabled());
    EXPECT_EQ(w.pop[0]->text(), QStringLiteral("unchanged"));
    EXPECT_EQ(w.popUps, 0);
}

TEST_F(Events, TheDeleteKeyAsksThenDeletes)
{
    Reports({Row("F", "N")});
    // Shift held or not; Yes deletes under the mark, No deletes nothing; the mark is off afterwards.
    for (const int shift : {0, controls::kVbShiftMask}) {
        // Each press asks once, so an answer is queued before every press that is expected to ask.
        MsgBoxes().Answer(shell::ResultYes);
        browser::qdegItems_KeyUp(w, 0, controls::kVbKeyDelete, static_cast<int16_t>(shift), 1, 1);
        // Records the window's deleting mark as it stood during the deletion. Together with the
        // next check it shows the mark is up only while the files are being deleted.
        EXPECT_TRUE(w.deleteFlagDuringDelete);
        EXPECT_FALSE(w.deleting);
    }
    EXPECT_EQ(w.deleted, 2);
    MsgBoxes().Answer(shell::ResultNo);
    browser::qdegItems_KeyUp(w, 0, controls::kVbKeyDelete, 0, 1, 1);
    EXPECT_EQ(w.deleted, 2);
    EXPECT_FALSE(w.deleting);
    ASSERT_EQ(MsgBoxes().Shown().size(), 3u);
    EXPECT_EQ(MsgBoxes().Shown()[0].prompt, QStringLiteral("Really delete selected print files?"));
    EXPECT_EQ(MsgBoxes().Shown()[0].title, QStringLiteral("Delete file(s)"));
    EXPECT_EQ(MsgBoxes().Shown()[0].buttons, shell::YesNo);

    // Other grids and keys: nothing.
    for (int16_t grid : {1, 2, 3})
        browser::qdegItems_KeyUp(w, grid, controls::kVbKeyDelete, 0, 1, 1);
    browser::qdegItems_KeyUp(w, 0, controls::kVbKeyReturn, 0, 1, 1);
    EXPECT_EQ(MsgBoxes().Shown().size(), 3u);

    // The key itself, pressed in the grid.
    MsgBoxes().Answer(shell::ResultNo);
    // Sends a real key event to the grid instead of calling the handler, so this also covers the
    // connection between the two. The fourth box shows that the key arrived.
    QTest::keyClick(w.grids(0), Qt::Key_Delete);
    EXPECT_EQ(MsgBoxes().Shown().size(), 4u);
    EXPECT_EQ(errorDialogs, 0);
}

TEST_F(Events, TheRowChangeSetsTheRowsCommands)
{
    // Row 3 is missing and has a PDF, row 2 is present and has none, so moving from 3 to 2 has to
    // flip every command that follows the row. The stored "Y" is what the PDF column shows as
    // "Yes".
    controls::ZRVDataGrid& g = Reports({Row("F", "Y", "J00001", "Yes"), Row("F", "N", "J00001", "N"),
                                        Row("F", "Y", "J00001", "Y")});
    // Writes one digit per button in the order given, so one comparison covers them all and a
    // failure prints the whole pattern.
    auto states = [&](std::initializer_list<int> buttons) {
        QString s;
        for (int b : buttons)
            s += w.buttons[static_cast<size_t>(b)]->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    };
    auto optionsAndPop = [&] {
        QString s;
        for (QAction* a : {w.options[20], w.pop[7], w.options[21], w.pop[8], w.options[22], w.pop[9]})
            s += a->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    };

    // A missing file: open, print, title and owner off; PDF follows its column ("Yes" only).
    g.SetCurrentCell(3, 1);
    browser::qdegItems_ColumnOrRowChange(w, 0, 3, 1, 4, 18);
    EXPECT_EQ(states({13, 15, 30, 31, 32}), QStringLiteral("00001"));
    // The six digits are three pairs, each a menu option with its pop-up twin, for title, owner
    // and PDF. The twins must agree, so a pair reads 00 or 11.
    EXPECT_EQ(optionsAndPop(), QStringLiteral("000011"));
    EXPECT_EQ(w.messages.last(), QStringLiteral("Current line: 3|1|5"));
    EXPECT_EQ(w.options[19]->text(), QStringLiteral("Make line 3 'Ready'"));

    // A present file, each right withheld: its commands keep the state they had.
    w.allowed[BrowserCommand::PrintFiles] = false;
    w.allowed[BrowserCommand::ChangeTitle] = false;
    w.allowed[BrowserCommand::ChangeOwner] = false;
    g.SetCurrentCell(2, 1);
    browser::qdegItems_ColumnOrRowChange(w, 0, 2, 1, 4, 18);
    // Only the open button comes on. Print, title and owner stay off as row 3 left them, since
    // their rights are refused, and PDF goes off because row 2 has none.
    EXPECT_EQ(states({13, 15, 30, 31, 32}), QStringLiteral("10000"));
    EXPECT_EQ(optionsAndPop(), QStringLiteral("000000"));
    w.allowed.clear();
    // The same call on the same row, now with every right back, so any difference from the result
    // above is due to the rights alone.
    browser::qdegItems_ColumnOrRowChange(w, 0, 2, 1, 4, 18);
    EXPECT_EQ(states({13, 15, 30, 31, 32}), QStringLiteral("11110"));
    EXPECT_EQ(optionsAndPop(), QStringLiteral("111100"));

    // Other grids: the line and the make-ready caption only.
    Listings(4);
    w.grids(1)->SetCurrentCell(4, 1);
    browser::qdegItems_ColumnOrRowChange(w, 1, 4, 1, 5, 23);
    // Unchanged from the report row before, which shows that a row change on grid 1 leaves these
    // buttons as they were.
    EXPECT_EQ(states({13, 15, 30, 31, 32}), QStringLiteral("11110"));
    EXPECT_EQ(w.messages.last(), QStringLiteral("Current line: 4|1|5"));
    EXPECT_EQ(w.options[19]->text(), QStringLiteral("Make line 4 'Ready'"));
    EXPECT_EQ(errorDialogs, 0);
}

TEST_F(Events, WidthChangesOnlyMarkTheGrid)
{
    for (int16_t grid : {0, 3})
        browser::qdegItems_ColumnWidthChanged(w, grid, 2, 900, 1200);
    EXPECT_EQ(w.colsChanged, (std::array<bool, 6>{true, false, false, true, false, false}));
    EXPECT_EQ(errorDialogs, 0);
    // An index the flags do not have goes to the error handling.
    browser::qdegItems_ColumnWidthChanged(w, 6, 2, 900, 1200);
    EXPECT_EQ(errorDialogs, 1);
}

TEST_F(Events, TheChoiceCellsAndTheirColours)
{
    // The window is shown so that the grid is laid out and a click at a cell's centre lands on
    // that cell.
    w.root.show();
    controls::ZRVDataGrid& jobs = Listings(3);
    w.tab = 1;
    // A click on the choice cell of grid 1 toggles it, green on, back to the grid's colour off.
    const QRect cell = jobs.visualRect(jobs.model()->index(1, 2));
    QTest::mouseClick(jobs.viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(jobs.CellValue(2, 3), QByteArray("Y"));
    EXPECT_EQ(jobs.RowColor(2), kGreen);
    QTest::mouseClick(jobs.viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(jobs.CellValue(2, 3), QByteArray("N"));
    // Clearing the choice here removes the row's colour altogether; it does not paint a stripe as
    // the report and local-copy grids do.
    EXPECT_EQ(jobs.RowColor(2), std::nullopt);
    // Another column, or the local-copies tab: nothing.
    browser::qdegItems_DisplayOnlyCellClicked(w, 1, 4, 2);
    w.tab = 2;
    browser::qdegItems_DisplayOnlyCellClicked(w, 1, 3, 2);
    EXPECT_EQ(jobs.CellValue(2, 3), QByteArray("N"));

    // An accepted edit repaints the edited row by the current row's choice; grid 3 stripes.
    browser::Browser().gLocalTQPLFiles = {QString(), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    controls::ZRVDataGrid& local = w.Fill(2, 3);
    local.SetCurrentCell(1, 3);
    local.SetCellValue(1, 3, "Y");
    bool cancel = false;
    // Row 1 is current and holds "Y" while row 2 is edited to "N", and row 2 still turns green.
    // The next call reverses both values, and row 2 gets its even stripe.
    browser::qdegItems_ValidateCell(w, 2, 2, 3, QStringLiteral("N"), cancel);
    EXPECT_EQ(local.RowColor(2), kGreen);
    local.SetCellValue(1, 3, "N");
    browser::qdegItems_ValidateCell(w, 2, 2, 3, QStringLiteral("Y"), cancel);
    EXPECT_EQ(local.RowColor(2), kInfo);
    EXPECT_FALSE(cancel);
    browser::Browser().gLocalOUTFiles = browser::Browser().gLocalTQPLFiles;
    controls::ZRVDataGrid& copies = w.Fill(3, 3);
    copies.SetCurrentCell(3, 3);
    copies.SetCellValue(3, 3, "Y");
    browser::qdegItems_ValidateCell(w, 3, 3, 3, QStringLiteral("Y"), cancel);
    // Row 3 is chosen, yet it gets the white of an odd row: on grid 3 the choice does not affect
    // the colour.
    EXPECT_EQ(copies.RowColor(3), kWhite);

    // The grid's report of a row's choice.
    browser::qdegItems_RowSelectChanged(w, 2, 0, 3, 1);
    EXPECT_EQ(local.RowColor(3), kGreen);
    browser::qdegItems_RowSelectChanged(w, 2, 0, 3, 0);
    EXPECT_EQ(local.RowColor(3), kWhite);
    EXPECT_EQ(errorDialogs, 0);
}

TEST_F(Events, ChoosingAndClearingEveryRow)
{
    controls::ZRVDataGrid& g = Reports({Row("F", "N"), Row("F", "N"), Row("F", "N"), Row("F", "N"), Row("F", "N")});
    // The second argument 0 chooses every row; the 7 used further down clears them. The tab
    // decides which grid is meant.
    browser::SetSelect(w, 0);
    for (int r = 1; r <= 5; ++r) {
        EXPECT_EQ(g.CellValue(r, 3), QByteArray("Y"));
        EXPECT_EQ(g.RowColor(r), kGreen);
    }
    // Clearing where rows 2 and 5 were chosen restores their stripes and no other colour.
    browser::qdegItems_FetchCellValue(0, 3, g);
    // Fetching the column puts the choices back to "N" but the green from above has to be taken
    // off separately. Otherwise rows 1, 3 and 4 could not be shown to have been left unpainted.
    for (int r = 1; r <= 5; ++r)
        g.ResetRowColor(r);
    g.SetCellValue(2, 3, "Y");
    g.SetCellValue(5, 3, "Y");
    browser::SetSelect(w, 7);
    for (int r = 1; r <= 5; ++r)
        EXPECT_EQ(g.CellValue(r, 3), QByteArray("N"));
    EXPECT_EQ(g.RowColor(2), kInfo);
    EXPECT_EQ(g.RowColor(5), kWhite);
    for (int r : {1, 3, 4})
        EXPECT_EQ(g.RowColor(r), std::nullopt) << r;

    // The job-listing grid is chosen without green.
    controls::ZRVDataGrid& jobs = Listings(2);
    w.tab = 1;
    browser::SetSelect(w, 0);
    EXPECT_EQ(jobs.CellValue(2, 3), QByteArray("Y"));
    EXPECT_EQ(jobs.RowColor(2), std::nullopt);

    // The local-copies tab acts on the grid its option shows; tabs 3 and 4 on none.
    browser::Browser().gLocalOUTFiles = {QString(), QStringLiteral("OUT-a")};
    browser::Browser().gLocalTQPLFiles = {QString(), QStringLiteral("TQPL-a")};
    controls::ZRVDataGrid& reports = w.Fill(2, 1);
    controls::ZRVDataGrid& listings = w.Fill(3, 1);
    w.tab = 2;
    // File type 2 stands for the job-listing copies, so grid 3 is chosen and grid 2 must keep its
    // "N".
    w.fileType = 2;
    browser::SetSelect(w, 0);
    EXPECT_EQ(listings.CellValue(1, 3), QByteArray("Y"));
    EXPECT_EQ(reports.CellValue(1, 3), QByteArray("N"));
    for (int tab : {3, 4}) {
        w.tab = tab;
        browser::SetSelect(w, 1);
    }
    EXPECT_EQ(listings.CellValue(1, 3), QByteArray("Y"));

    // A grid without data rows, or never sized, changes nothing.
    w.tab = 0;
    Reports({});
    browser::SetSelect(w, 0);
    EXPECT_EQ(errorDialogs, 0);
}

// Odd rows are white and even rows, 0 included, take the info colour. Row -1 counts as odd: in C++
// -1 % 2 is -1, so a test for a remainder of exactly 1 would give it the wrong stripe.
TEST(RowColours, StripesFollowTheRowNumber)
{
    EXPECT_EQ(browser::GetRowBackColor(1), kWhite);
    EXPECT_EQ(browser::GetRowBackColor(3), kWhite);
    EXPECT_EQ(browser::GetRowBackColor(2), kInfo);
    EXPECT_EQ(browser::GetRowBackColor(4), kInfo);
    EXPECT_EQ(browser::GetRowBackColor(0), kInfo);
    EXPECT_EQ(browser::GetRowBackColor(-1), kWhite);
}

}  // namespace
