// The reload's own steps without a host (the requests are checked against the host
// stand-in by the application's tests), the delete right of the shown files, the signed-on
// user put back among the loaded users, the local copies' kind and the search's delay.

#include "TreeTestSupport.h"

#include "browser/NodeFilter.h"
#include "browser/Reload.h"
#include "browser/Tree.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "platform/runtime/Clock.h"
#include "session/SessionSeam.h"
#include "util/UtilState.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QTimer>
#include <QTreeWidgetItem>
#include <array>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

using namespace browsertest;

namespace {

// ---- The delete right ----------------------------------------------------------------------------

// A user-security entry: its 8-character key, then slots of a user and a flag each.
QByteArray Entry(const char* key, std::initializer_list<std::pair<const char*, const char*>> named)
{
    // leftJustified pads but does not cut, so a key or user longer than 8 characters would push
    // every later slot out of place. A slot takes 9 bytes, 8 for the user and 1 for the flag, and
    // an empty flag becomes a blank.
    QByteArray entry = QByteArray(key).leftJustified(8, ' ');
    for (const auto& [user, flag] : named)
        entry += QByteArray(user).leftJustified(8, ' ') + QByteArray(flag).leftJustified(1, ' ');
    return entry;
}

using DeleteRight = TreeTest;

// The right is refused when no file is shown, or when at least one slot names the user and every
// slot naming that user says N. A naming slot with Y or a blank keeps the right, wherever it
// stands among the others, and a user named nowhere has it too.
TEST_F(DeleteRight, CheckSessionUsersReadsTheSlotsNamingTheFirstShownUser)
{
    struct Case {
        const char* name;
        const char* shownUser;  // none: no file shown
        std::vector<QByteArray> entries;
        bool right;
    };
    // Most rows change one thing against a plain "ANN has N" entry, so a failing row points at one
    // rule. In the short entry, 8 key bytes, 8 user bytes and 1 flag make 17; left(16) cuts off
    // just the flag, and the missing flag must count as a blank, not as N.
    const Case cases[] = {
        {"no file shown", nullptr, {Entry("TVNKNU01", {{"ANN", "Y"}})}, false},
        {"no entries", "ANN", {}, true},
        {"no slot names the user", "ANN", {Entry("TVNKNU01", {{"BOB", "N"}})}, true},
        {"the naming slot says N", "ANN", {Entry("tvnknu01", {{"BOB", "Y"}, {"ANN", "N"}})}, false},
        {"lower-case n", "ANN", {Entry("TVNKNU01", {{"ANN", "n"}})}, false},
        {"every naming slot says N", "ANN", {Entry("TVNKNU01", {{"ANN", "N"}}), Entry("TVNKNU02", {{"ANN", "N"}})}, false},
        {"one N one Y", "ANN", {Entry("TVNKNU01", {{"ANN", "N"}}), Entry("TVNKNU02", {{"ANN", "Y"}})}, true},
        {"a later N does not undo a Y", "ANN", {Entry("TVNKNU01", {{"ANN", "Y"}, {"ANN", "N"}})}, true},
        {"one N one blank", "ANN", {Entry("TVNKNU01", {{"ANN", "N"}, {"ANN", " "}})}, true},
        {"case and blanks of the name", "ann", {Entry("TVNKNU01", {{" ANN", "N"}})}, false},
        {"the plain key is no list", "ANN", {Entry("tvnknu", {{"ANN", "N"}})}, true},
        {"another key", "ANN", {Entry("TVNKNX01", {{"ANN", "N"}})}, true},
        {"sixth slot", "ANN",
         {Entry("TVNKNU01", {{"A", "Y"}, {"B", "Y"}, {"C", "Y"}, {"D", "Y"}, {"E", "Y"}, {"ANN", "N"}})}, false},
        {"a seventh slot is never read", "ANN",
         {Entry("TVNKNU01", {{"A", "Y"}, {"B", "Y"}, {"C", "Y"}, {"D", "Y"}, {"E", "Y"}, {"F", "Y"}, {"ANN", "N"}})}, true},
        {"a short entry reads as blanks", "ANN", {Entry("TVNKNU01", {{"ANN", ""}}).left(16)}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hostlink::HostLinkState& h = hostlink::HostLink();
        // Element 0 of the host lists is a filler and real records start at 1. A list of size 1 is
        // therefore an empty list, which is what the case without a shown file needs.
        h.gShownPrintFiles.assign(1, hostlink::typPrintFileEntry());
        if (c.shownUser) {
            h.gShownPrintFiles.push_back(TreeRecord({.user = c.shownUser}));
            h.gShownPrintFiles.push_back(TreeRecord({.user = "ZED"}));  // only the first shown file counts
        }
        // The entries follow the same numbering from 1. The assign also throws away the entries of
        // the previous case, which would otherwise still take part in the answer.
        h.gServerUserAccessEntries.assign(1, QByteArray());
        h.gServerUserAccessEntries.insert(h.gServerUserAccessEntries.end(), c.entries.begin(), c.entries.end());
        EXPECT_EQ(browser::CheckSessionUsers(), c.right);
    }
}

// ---- The signed-on user among the loaded users -------------------------------------------------

class Signed : public session::SessionServices {
public:
    explicit Signed(QString name) : name_(std::move(name)) {}
    QString strServer() override { return {}; }
    QString strPort() override { return {}; }
    QString strUserName() override { return {}; }
    QString strUserDiNo() override { return {}; }
    QString strUserDiName() override { return {}; }
    QString strUserSite() override { return {}; }
    QString strUserYear() override { return {}; }
    // The one answer that matters here: AddUserToList takes the signed-on name from it. The other
    // overrides only satisfy the interface.
    QString strServerUserName() override { return name_; }
    int32_t lngConnectionWaitTime() override { return 0; }

private:
    QString name_;
};

// Notes its calls in one list in the order they come, so a test can compare both what was called
// and in which order.
class Store : public hostlink::UserStorePort {
public:
    void AddTVNUser(const QByteArray& user) override { calls << QStringLiteral("linked ") + QString::fromLatin1(user); }
    void ResetTVNListSelection() override { calls << QStringLiteral("reselected"); }
    QStringList calls;
};

// Gives the same answer for every user, so a case decides by one flag whether the signed-on user
// may be put back.
class Rights : public hostlink::StartupPort {
public:
    explicit Rights(bool see) : see_(see) {}
    bool CanSeeServerUser(const QByteArray&) override { return see_; }

private:
    bool see_;
};

// A user already listed is left alone and nothing is called. A missing one is linked, added under
// its first 8 characters and selected, and then the selection is reset through the store. If the
// user may not be seen, nothing is linked or added, but the reset still happens.
TEST_F(DeleteRight, AddUserToListPutsTheSignedOnUserBackOnce)
{
    struct Case {
        const char* name;
        QStringList listed;
        bool canSee;
        QStringList entries;   // afterwards, "*" for selected
        QStringList calls;
    };
    // Blanks after a listed name do not matter, while its case does: "annelise" is not taken for
    // ANNELISE. The new entry lands before BOB but after annelise, so code that simply put it
    // first, or simply last, would fail one of the two rows.
    const Case cases[] = {
        {"listed", {"ANNELISE  ", "BOB"}, true, {"ANNELISE  ", "BOB"}, {}},
        {"missing", {"BOB"}, true, {"ANNELISE*", "BOB"}, {"linked ANNELISE", "reselected"}},
        {"listed in another case", {"annelise"}, true, {"annelise", "ANNELISE*"}, {"linked ANNELISE", "reselected"}},
        {"not to be seen", {"BOB"}, false, {"BOB"}, {"reselected"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Signed session(QStringLiteral("ANNELISEMORE"));  // the first 8 characters count
        // The global holds a plain pointer to an object of this loop pass. It has to be set back
        // to null before the pass ends, or it would point at a destroyed session.
        session::gZRVClass = &session;
        auto store = std::make_unique<Store>();
        // The store is handed over in the next step, so this pointer is kept to fill its list and
        // read its calls. It is used within this pass only; the next pass installs another store.
        Store* s = store.get();
        hostlink::InstallUserStore(std::move(store));
        hostlink::InstallStartup(std::make_unique<Rights>(c.canSee));
        for (const QString& name : c.listed)
            s->lstServerUser().AddItem(name);
        browser::AddUserToList();
        QStringList entries;
        // List controls number their entries from 1 up to and including ListCount.
        for (int k = 1; k <= s->lstServerUser().ListCount(); ++k)
            entries << s->lstServerUser().List(k) + (s->lstServerUser().Selected(k) ? QStringLiteral("*") : QString());
        EXPECT_EQ(entries, c.entries);
        EXPECT_EQ(s->calls, c.calls);
        session::gZRVClass = nullptr;
    }
}

// ---- The local copies' kind and the search's delay ---------------------------------------------

using WindowEvents = TreeTest;

// Two conditions must both hold before anything happens: the choice came from a person and the
// window is not loading. Then the local kind is set first, changed widths of grids 2 and 3 are
// saved next, and the menus come last.
TEST_F(WindowEvents, TheLocalCopiesSwitchOnlyOnAPersonsChoiceOutsideTheLoad)
{
    struct Case {
        const char* name;
        bool userGenerated;
        bool loading;
        int option;
        bool changed2, changed3;
        QStringList calls;
    };
    // Option 1 gives the kind TQPL and option 2 gives OUT. The first two rows have both width
    // flags set, so a handler that saved widths before checking its conditions would be caught.
    const Case cases[] = {
        {"by code", false, false, 1, true, true, {}},
        {"while loading", true, true, 2, true, true, {}},
        {"report copies", true, false, 1, false, false, {"local TQPL", "menus 2"}},
        {"job copies, widths changed", true, false, 2, true, true,
         {"local OUT", "save widths 2", "save widths 3", "menus 2"}},
        {"one width changed", true, false, 1, false, true, {"local TQPL", "save widths 3", "menus 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TreeFake w;
        w.tab = 2;
        w.loading = c.loading;
        w.fileType = c.option;
        // The flags of the other four grids are set as well, so a save of any of them would show
        // up as an extra call.
        w.colsChanged = {true, true, c.changed2, c.changed3, true, true};
        // The item number is the same 7 in every case although the expected kind differs, so the
        // kind has to come from the window's chosen option and not from this argument.
        browser::ZRVOptionFileType_ItemCheck(w, 7, c.userGenerated);
        EXPECT_EQ(w.calls, c.calls);
        if (!c.calls.isEmpty()) {
            EXPECT_FALSE(w.colsChanged[2]);
            EXPECT_FALSE(w.colsChanged[3]);
            EXPECT_TRUE(w.colsChanged[0]) << "only the two local grids' flags";
        }
    }
}

TEST_F(WindowEvents, TheSearchRunsOnceOnTheFirstTickAfterASecondOfQuiet)
{
    // Shortly before midnight: the due time is monotonic, the day's end changes nothing.
    rt::ScopedTestClock clock(QDateTime(QDate(2026, 3, 1), QTime(23, 59, 59, 600)));
    TreeFake w;
    // Moves the clock, lets the timer's handler look once and returns the total number of filter
    // runs so far. An unchanged total therefore means that this tick ran nothing.
    auto tick = [&](int ms) {
        clock->Advance(ms);  // the wall clock passes midnight on the way
        browser::ApplySearchFilterWhenDue(w);
        return int(w.Calls(QStringLiteral("filter")).size());
    };
    EXPECT_EQ(tick(1000), 0) << "nothing typed";
    browser::qtbSearchSTDLIST_Change(w);
    EXPECT_EQ(tick(400), 0);
    // Counted from the start, the first keystroke comes at 1000 ms and this one at 1400 ms, which
    // moves the due time from 2000 to 2400. The next tick lands exactly on 2400 and must not run;
    // had the wait not been moved, it would run there.
    browser::qtbSearchSTDLIST_Change(w);  // a second keystroke pushes it back
    EXPECT_EQ(tick(1000), 0) << "exactly a second is not yet past it";
    EXPECT_EQ(tick(1000), 1);
    // A due time of -1 means that no search is waiting. Without this reset each later tick would
    // run the filter again.
    EXPECT_EQ(w.filterDue, -1);
    EXPECT_EQ(tick(1000), 1) << "it runs once";
    browser::qtbSearchSTDLIST_Change(w);
    // 1001 ms is the shortest wait that is past the second, the other side of the exact 1000 ms
    // checked above.
    EXPECT_EQ(tick(1001), 2) << "a keystroke after the run starts a new wait";
}

// ---- The reload's own steps --------------------------------------------------------------------

class Reloading : public TreeTest {
protected:
    // Gives every store the reload may empty something to lose, so that each emptying, and each
    // list that is kept, can be seen afterwards.
    void SetUp() override
    {
        TreeTest::SetUp();
        SetFiles({{.user = "ANN", .file = "000001", .date = "20250101"}, {.user = "BOB", .file = "000002"}});
        browser::SetupTree(*w.tree, [this](QTreeWidgetItem* node) { browser::Process_NodeClick(w, node); });
        // A value node deep in the tree is selected and its group opened, so the state remembered
        // by the reload differs from what a fresh build would choose by itself.
        QTreeWidgetItem* date = w.tree->Node(Key("ANN", "DATE", "20250101"));
        w.tree->Node(Key("ANN", "DATA"))->setExpanded(true);
        w.tree->SelectNode(date);
        hostlink::HostLinkState& h = hostlink::HostLink();
        h.gSpoolFiles = ListOf({Listing()});
        h.gShownSpoolFiles = h.gSpoolFiles;
        h.gsbReceivedLines.Add("line");
        w.grids[1]->SetupGrid(14, 1);
        // Building the tree clicks a node and that leaves calls behind. They are dropped so that
        // the tests see the reload's own calls only.
        w.calls.clear();
    }
    TreeFake w;
};

// There is no host link here, so the reload gets as far as its request and stops. What remains is
// the result of its preparing steps alone.
TEST_F(Reloading, EmptiesTheTreeTheGridsAndTwoListsBeforeAskingTheHost)
{
    w.tab = 3;
    // Grids 1, 3, 4 and 5 are marked as changed, but only 1 and 3 are saved. The flags of 4 and 5
    // are cleared all the same.
    w.colsChanged = {false, true, false, true, true, true};
    browser::RefreshFiles(w, false);
    const hostlink::HostLinkState& h = hostlink::HostLink();
    // The whole list is compared, so the order counts too: the new-files count restarts first,
    // then the widths are saved, and the window is disabled after that.
    EXPECT_EQ(w.calls, (QStringList{"count restarted", "save widths 1", "save widths 3", "disable"}));
    EXPECT_EQ(w.colsChanged, (std::array<bool, 6>{}));
    EXPECT_EQ(h.glngCurrentTab, 3);
    EXPECT_EQ(w.tree->NodeCount(), 0);
    EXPECT_TRUE(w.tree->isHidden());
    EXPECT_TRUE(w.grids[0]->isHidden());
    EXPECT_TRUE(w.grids[1]->isHidden());
    // The one row left is the header, which RowTotal counts as well.
    EXPECT_EQ(w.grids[0]->RowTotal(), 1);
    EXPECT_EQ(w.grids[1]->RowTotal(), 1);
    EXPECT_EQ(h.gPrintFiles.size(), 1u);
    EXPECT_EQ(h.gShownSpoolFiles.size(), 1u);
    EXPECT_EQ(h.gSpoolFiles.size(), 2u) << "kept";
    EXPECT_EQ(h.gShownPrintFiles.size(), 2u) << "kept";
    EXPECT_EQ(h.gsbReceivedLines.lCount(), 0);
    // The tree's state was remembered for the build after the replies.
    EXPECT_EQ(browser::Browser().gstrSelectedNodeKey, Key("ANN", "DATE", "20250101"));
    // At least two nodes were open: the user ANN, opened by the first build, and its Dates group,
    // opened in SetUp.
    EXPECT_TRUE(browser::Browser().gExpandedNodeKeys.size() >= 2);
    // Without a host link the users request cannot go: the reload ends quietly.
    EXPECT_FALSE(browser::ReloadRunning());
    EXPECT_EQ(errorDialogs, 0);
}

TEST_F(Reloading, DuringShutdownOnlyTheNewFilesCountRestarts)
{
    util::Util().gbooClosing = true;
    browser::RefreshFiles(w, true);
    EXPECT_EQ(w.calls, QStringList{"count restarted"});
    EXPECT_EQ(hostlink::HostLink().gPrintFiles.size(), 3u);
    // Each of the two users has 12 nodes: the user, six groups, and one value under each group
    // except All Files. 24 means that the tree was not touched.
    EXPECT_EQ(w.tree->NodeCount(), 24);
}

// The reload lets events run before it empties anything: a close begun then leaves the tree
// and the lists as they are, waits for nothing and asks the host for nothing.
TEST_F(Reloading, ACloseBegunInItsFirstTurnEmptiesNothing)
{
    // A zero timer fires only when events are processed, so the closing flag is still false when
    // the reload starts and turns true in the middle of it.
    QTimer::singleShot(0, [] { util::Util().gbooClosing = true; });
    browser::RefreshFiles(w, true);
    // Proves that the reload really let events run. Without that turn the checks below would not
    // be about a close begun during the reload.
    EXPECT_TRUE(util::Util().gbooClosing);
    EXPECT_EQ(w.Calls(QStringLiteral("wait 07")).size(), 0);
    EXPECT_EQ(hostlink::HostLink().gPrintFiles.size(), 3u);
    EXPECT_EQ(w.tree->NodeCount(), 24);
    EXPECT_FALSE(browser::ReloadRunning());
}

TEST_F(Reloading, AReloadAskedForDuringAChainRunsOnceWhenTheChainEnds)
{
    browser::BrowserState& b = browser::Browser();
    // Stands in for a chain waiting on the host. The start time has to be set with it, because a
    // chain that started too long ago no longer counts as running.
    b.booReloadRunning = true;
    b.lngReloadStartMs = rt::MonotonicMs();
    browser::RefreshFiles(w, false);
    browser::RefreshFiles(w, true);
    browser::RefreshFiles(w, false);
    EXPECT_EQ(w.Calls(QStringLiteral("count restarted")).size(), 3);
    EXPECT_EQ(hostlink::HostLink().gPrintFiles.size(), 3u) << "no second chain";
    EXPECT_EQ(w.tree->NodeCount(), 24);
    // The askers passed false, true and false. The wish for the check is kept once anyone has it,
    // and the last false does not overwrite it.
    EXPECT_TRUE(b.booReloadWaitingCheck) << "one asker wanted the new-files check";

    // The end of the chain starts the reload that was waiting. The fourth restart of the count and
    // the print-file list cut down to its filler element show that it ran in full this time.
    browser::ReportListEnded();
    EXPECT_EQ(w.Calls(QStringLiteral("count restarted")).size(), 4);
    EXPECT_EQ(hostlink::HostLink().gPrintFiles.size(), 1u);
    browser::ReportListEnded();
    EXPECT_EQ(w.Calls(QStringLiteral("count restarted")).size(), 4) << "it ran once";
}

class Chain : public hostlink::StartupPort {
public:
    void SetUser() override { ++setUser; }
    int setUser = 0;
};

// A blank entry starts the report-file chain through SetUser only if the window is hidden or
// disabled. In that case the window is enabled and the tree shown as well; with the window in use,
// only the current tab is kept.
TEST_F(Reloading, TheBlankEntryGoesOnToTheReportFilesOnlyWhileTheWindowIsNotInUse)
{
    struct Case {
        const char* name;
        int item;
        bool visible, enabled;
        int setUser;
        bool tabKept;
    };
    const Case cases[] = {
        {"blank, window in use", 1, true, true, 0, true},
        {"blank, window disabled", 1, true, false, 1, true},
        {"blank, window hidden", 1, false, true, 1, true},
        // Without a host link the named entry's request cannot be made: it ends silently
        // without keeping the tab.
        {"named, no link", 2, true, true, 0, false},
    };
    w.users->AddItem(QStringLiteral("  "));
    w.users->AddItem(QStringLiteral("ANN     "));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto chain = std::make_unique<Chain>();
        // Ownership moves to the installed port, so the count is read through this pointer while
        // that port is still the installed one.
        Chain* started = chain.get();
        hostlink::InstallStartup(std::move(chain));
        // The kept tab starts at 0 and the window's tab is 1, so a 1 afterwards can only come from
        // the selection. The tree is hidden below for the same reason.
        hostlink::HostLink().glngCurrentTab = 0;
        w.tab = 1;
        w.visible = c.visible;
        w.enabled = c.enabled;
        w.tree->setVisible(false);
        w.calls.clear();
        browser::ZRVDLUsers_ItemSelected(w, c.item, true);
        EXPECT_EQ(started->setUser, c.setUser);
        // An enabled window stays enabled; a disabled one becomes enabled only on the way that
        // calls SetUser.
        EXPECT_EQ(w.enabled, c.enabled || c.setUser == 1);
        EXPECT_EQ(!w.tree->isHidden(), c.setUser == 1);
        EXPECT_EQ(hostlink::HostLink().glngCurrentTab, c.tabKept ? 1 : 0);
        EXPECT_EQ(errorDialogs, 0);
    }
}

// The flag alone must not block reloads for good when the host never ends a chain. The test
// brackets the limit: still running after 60 seconds, no longer after 660. The limit may change
// between these two without failing here.
TEST_F(Reloading, AChainThatNeverEndedHoldsOthersBackOnlyForAWhile)
{
    // The clock is replaced before the start time is read, so that both the start and the later
    // checks use the same clock.
    rt::ScopedTestClock clock;
    browser::BrowserState& b = browser::Browser();
    b.booReloadRunning = true;
    b.lngReloadStartMs = rt::MonotonicMs();
    clock->Advance(60 * 1000);
    EXPECT_TRUE(browser::ReloadRunning());
    clock->Advance(10 * 60 * 1000);
    EXPECT_FALSE(browser::ReloadRunning());
}

}  // namespace
