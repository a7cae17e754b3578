// The tab change: pages, the tab's picture, the local copies rebuilt on entering their tab,
// their grids' widths saved on leaving it, the commands set for the tab, the offer to load
// all users on the job-listing tab; and the two crash-test hooks of the error report.

#include "CommandStateSupport.h"

#include "app/AppState.h"
#include "app/frmMain.h"
#include "browser/BrowserState.h"
#include "errortrap/DavuZedi.h"
#include "hostlink/HostLinkGlobals.h"
#include "platform/controls/ZRVChoiceControls.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/controls/ZRVListControls.h"
#include "platform/shell/MsgBox.h"
#include "util/DiagnosticLog.h"
#include "util/ProcessLookup.h"
#include "util/UtilState.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QProcess>
#include <QSignalBlocker>
#include <QString>
#include <QStringList>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>

namespace {

using testsupport::MsgBoxes;

// Every test here changes tabs through the base fixture's ShowTab and then reads the outcome from
// the form, the shared link and browser state, the recorder's calls or the scripted message boxes.
// The print-file folder points at a temporary folder, so the local copies found are just the files
// the test puts there. CrashHooks adds a counting error-report handler and a marker process to the
// same set-up.
class Tabs : public apptest::CommandStateTest {
protected:
    void SetUp() override
    {
        CommandStateTest::SetUp();
        ASSERT_TRUE(folder_.isValid());
        // QTemporaryDir::path() has no trailing slash, so one is added to make the value a folder
        // prefix.
        hostlink::HostLink().gPrintFileFolder = folder_.path() + QLatin1Char('/');
    }
    // Makes an empty file, since the tests only count names. A failed ASSERT leaves this helper,
    // not the calling test, but it still marks the test as failed.
    void Touch(const QString& name)
    {
        QFile file(folder_.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    void FileType(int value)
    {
        // The option's own signals are held back, so a rebuilt list afterwards can only come from
        // entering the tab, which is what the tests want to show.
        QSignalBlocker quiet(frm->ZRVOptionFileType());
        frm->ZRVOptionFileType()->SetValue(value);
    }
    // Which tabs carry the picture, and which pages are enabled.
    QString Pictures() const
    {
        // One character per tab, tab 0 first, so a single comparison also proves that no other tab
        // kept the picture: "---P-" is tab 3 alone.
        QString s;
        for (int t = 0; t < 5; ++t)
            s += frm->SSTabItems()->tabIcon(t).isNull() ? '-' : 'P';
        return s;
    }
    QString Pages() const
    {
        QString s;
        for (int t = 0; t < 5; ++t)
            s += frm->frmAll(t)->isEnabled() ? 'E' : '-';
        return s;
    }

    QTemporaryDir folder_;
};

TEST_F(Tabs, TheChosenTabCarriesThePictureAndItsPageAndCommands)
{
    apptest::FillJobListings(2);
    ShowTab(1);
    EXPECT_EQ(hostlink::HostLink().glngCurrentTab, 1);
    EXPECT_EQ(Pictures(), QStringLiteral("-P---"));
    // The page that was left is disabled and pages not yet visited stay enabled: going from 0 to 1
    // gives "-EEEE", and going on to 3 below gives "--EEE".
    EXPECT_EQ(Pages(), QStringLiteral("-EEEE"));
    EXPECT_TRUE(frm->tbmainButton(35)->isEnabled()) << "Clear Selection on the job-listing tab";
    EXPECT_TRUE(frm->tbmainButton(13)->isEnabled());

    ShowTab(3);
    EXPECT_EQ(hostlink::HostLink().glngCurrentTab, 3);
    EXPECT_EQ(Pictures(), QStringLiteral("---P-"));
    EXPECT_EQ(Pages(), QStringLiteral("--EEE"));
    EXPECT_FALSE(frm->tbmainButton(35)->isEnabled());
    EXPECT_FALSE(frm->tbmainButton(13)->isEnabled());

    // The lists rebuilt, the dispatcher selects the same tab again: it stays as it was.
    frm->SSTabItems_Click(3);
    EXPECT_EQ(Pictures(), QStringLiteral("---P-"));
    // Here the page left and the page entered are the same, so disabling the old page must not
    // have the last word.
    EXPECT_TRUE(frm->frmAll(3)->isEnabled());
}

TEST_F(Tabs, EnteringTheLocalCopiesTabRebuildsTheListOfTheKindShown)
{
    Touch(QStringLiteral("TQPL-20250101-1-O01-PAY-T-R-10.txt"));
    Touch(QStringLiteral("TQPL-20250102-2-O01-PAY-T-R-12.txt"));
    Touch(QStringLiteral("OUT-20250101-JOB-J1-O1-1,000.txt"));
    const browser::BrowserState& b = browser::Browser();
    FileType(1);
    ShowTab(2);
    // Each list holds one entry more than the files found: two TQPL names give 3, while the OUT
    // list, not rebuilt, stays at 1 although an OUT file lies in the folder.
    EXPECT_EQ(b.gLocalTQPLFiles.size(), 3u);
    EXPECT_EQ(b.gLocalOUTFiles.size(), 1u) << "only the kind shown";
    EXPECT_EQ(frm->qdegItems(2)->RowTotal(), 3);
    EXPECT_TRUE(frm->tbmainButton(13)->isEnabled()) << "the commands follow the rebuilt list";

    // The tab has to be left first, because the list is rebuilt on entering it.
    ShowTab(0);
    FileType(2);
    // Without this reset the TQPL list would still hold its 3 entries from the first visit, and
    // the size of 1 below could not show that it was left alone.
    browser::ResetBrowserForTesting();
    ShowTab(2);
    EXPECT_EQ(b.gLocalOUTFiles.size(), 2u);
    EXPECT_EQ(b.gLocalTQPLFiles.size(), 1u);
}

TEST_F(Tabs, LeavingTheLocalCopiesTabSavesOnlyTheWidthsThatChanged)
{
    std::array<bool, 6>& changed = app::State().gbooGridColsChanged;
    ShowTab(2);
    // Set after the tab is entered, so only the leaving can act on them. Grid 3 belongs to the
    // local copies tab; grid 0 does not and must keep its flag.
    changed[3] = true;
    changed[0] = true;
    recorder.calls.clear();
    ShowTab(1);
    EXPECT_EQ(recorder.calls, QStringList{"SaveGridColsSizes qdegItems3"});
    EXPECT_FALSE(changed[2]);
    // Saving clears the flag, which is why a second visit without a change saves nothing.
    EXPECT_FALSE(changed[3]);
    EXPECT_TRUE(changed[0]) << "the other grids' widths are saved elsewhere";

    // Again without a change: nothing. Leaving another tab saves nothing either.
    ShowTab(2);
    recorder.calls.clear();
    ShowTab(0);
    // Flag 0 is still set when tab 0 is left here, so the silence also shows that this tab change
    // does not save grid 0.
    ShowTab(3);
    EXPECT_TRUE(recorder.calls.isEmpty()) << recorder.calls.join(", ").toStdString();
}

// One row of the offer's table. The question is due when the preference counts as zero, the users
// were not loaded in this run and the list has fewer than three entries: two entries ask, three do
// not.
struct OfferCase {
    const char* what;
    const char* loadUsers;
    bool loadedNow;
    int entries;
    bool asked;
};

TEST_F(Tabs, TheJobListingTabOffersAllUsersOnlyUnderItsFourConditions)
{
    const OfferCase cases[] = {
        {"own user only, two entries", "0", false, 2, true},
        {"no entries", "0", false, 0, true},
        {"three entries", "0", false, 3, false},
        {"all users preferred", "1", false, 2, false},
        {"preference not a number: zero", "x", false, 1, true},
        {"loaded during this run", "0", true, 2, false},
    };
    for (const OfferCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Going back to tab 0 before the case is set up makes the later ShowTab(1) a real change
        // of tab.
        ShowTab(0);
        MsgBoxes().Reset();
        hostlink::HostLink().gstrLoadUsers = QString::fromLatin1(c.loadUsers);
        hostlink::HostLink().gbooLoadUsersNow = c.loadedNow;
        QStringList users;
        for (int i = 0; i < c.entries; ++i)
            users << QStringLiteral("USER%1").arg(i);
        frm->ZRVDLUsers()->LoadList(users);
        // An answer is scripted only where a question is due. No is chosen so that no load follows
        // it.
        if (c.asked)
            MsgBoxes().Answer(shell::ResultNo);
        ShowTab(1);
        EXPECT_EQ(MsgBoxes().Shown().size(), c.asked ? 1u : 0u);
    }
    // Elsewhere never.
    MsgBoxes().Reset();
    // The other three conditions all hold from here on, so the tab alone decides that nothing is
    // asked.
    hostlink::HostLink().gstrLoadUsers = QStringLiteral("0");
    hostlink::HostLink().gbooLoadUsersNow = false;
    frm->ZRVDLUsers()->LoadList({});
    for (int tab : {0, 2, 3, 4})
        ShowTab(tab);
    EXPECT_TRUE(MsgBoxes().Shown().empty());
}

TEST_F(Tabs, YesLoadsAllUsersOnceNoAsksAgainNextVisit)
{
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    util::SetProcessRunningCheck([](const QString&) { return false; });
    util::Util().strDataFolder = data.path();
    util::Util().booLoggingOn = true;
    hostlink::HostLink().gstrLoadUsers = QStringLiteral("0");
    // The blank entry counts too: two entries are below the limit of three, and the log line
    // checked below reports the same 2.
    frm->ZRVDLUsers()->LoadList({QStringLiteral(" "), QStringLiteral("OWNUSER")});

    MsgBoxes().Answer(shell::ResultNo);
    ShowTab(1);
    ShowTab(0);
    EXPECT_TRUE(recorder.calls.isEmpty());
    ASSERT_EQ(MsgBoxes().Shown().size(), 1u);

    MsgBoxes().Reset();
    // Answers are used in order: Yes for the question, then OK for the note that follows it.
    MsgBoxes().Answer(shell::ResultYes);
    MsgBoxes().Answer(shell::ResultOK);
    ShowTab(1);
    ASSERT_EQ(MsgBoxes().Shown().size(), 2u);
    const shell::MsgBoxCall& question = MsgBoxes().Shown()[0];
    EXPECT_EQ(question.prompt, QStringLiteral("'All Users available to you' haven't been loaded (User preference "
                                              "setting), do you want to load all users now?"));
    EXPECT_EQ(question.title, QStringLiteral("Load Skarnel Users List.."));
    EXPECT_EQ(question.buttons, shell::YesNo);
    const shell::MsgBoxCall& note = MsgBoxes().Shown()[1];
    EXPECT_EQ(note.prompt, QStringLiteral("Please wait for Skarnel to refresh"));
    EXPECT_EQ(note.title, QStringLiteral("Loading Users"));
    EXPECT_EQ(note.icon, shell::Information);
    EXPECT_EQ(note.buttons, shell::OKOnly);
    EXPECT_TRUE(hostlink::HostLink().gbooLoadUsersNow);
    EXPECT_EQ(recorder.calls, QStringList{"RefreshFiles extra"});
    // The log line shows gbooLoadUsersNow as False although it is True by now, so it has to be
    // written before the flag is set.
    EXPECT_TRUE(testsupport::DiagnosticLogMessages(data.path() + QStringLiteral("/Log"))
                    .contains(QStringLiteral("Tolqa sstabitems_click Load all users.  SSTabItems.Tab> 1"
                                             "<gbooLoadUsersNow>False<gstrLoadUsers>0<zrvdlusers.listcount> 2")));

    // Never again in this run.
    MsgBoxes().Reset();
    // The test leaves the preference and the list as they were, so it is the flag set by Yes that
    // keeps the question away.
    recorder.calls.clear();
    ShowTab(0);
    ShowTab(1);
    EXPECT_TRUE(MsgBoxes().Shown().empty());
    EXPECT_TRUE(recorder.calls.isEmpty());
    util::SetProcessRunningCheck({});
}

// The error report's test hooks: only with the diagnostic log on.
class CrashHooks : public Tabs {
protected:
    void SetUp() override
    {
        Tabs::SetUp();
        errortrap::ResetForTesting();
        // Cleared after the reset, so that zero stands whatever the reset leaves there.
        errortrap::DavuZedi().fsDisabled = 0;
        // The handler reads the answer member when it is called, so a test can change the reply
        // without setting a new handler.
        errortrap::SetErrorDialogHandler([this] {
            ++reports;
            return answer;
        });
    }
    void TearDown() override
    {
        // The handler holds a pointer to this fixture and must be gone before the fixture is.
        errortrap::SetErrorDialogHandler({});
        errortrap::ResetForTesting();
        // The marker runs from a file in the temporary folder, so it is ended and waited for
        // before the folder goes.
        if (marker_.state() != QProcess::NotRunning) {
            marker_.kill();
            marker_.waitForFinished(5000);
        }
        Tabs::TearDown();
    }

    // A running program whose file name begins with "WinMine".
    bool StartMarker()
    {
        // The lookup goes by file name, so an ordinary sleep under another name serves as the
        // marker. QFile::copy does not overwrite, so a second call in one test returns false.
        const QString copy = folder_.filePath(QStringLiteral("WinMineTest"));
        if (!QFile::copy(QStringLiteral("/bin/sleep"), copy))
            return false;
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        marker_.start(copy, {QStringLiteral("60")});
        if (!marker_.waitForStarted(10000))
            return false;
        // A started process may not be found under its name at once, so this polls for about two
        // seconds, 100 times 20 ms. The 7 is the length of "WinMine", so "WinMineTest" matches by
        // its beginning.
        for (int i = 0; i < 100 && !util::IsProcessRunning(QStringLiteral("WinMine"), 7); ++i)
            QThread::msleep(20);
        return util::IsProcessRunning(QStringLiteral("WinMine"), 7);
    }

    int reports = 0;
    // The reply given to the report: 2 goes on and 0 leaves, as the results box test shows.
    int16_t answer = 2;
    QProcess marker_;
};

TEST_F(CrashHooks, TheTabStripsHookNeedsTheLogAndTheMarkerProgram)
{
    // The four double-clicks cover each pairing of log and marker: neither, log only, marker only,
    // both. Only the last may report.
    frm->SSTabItems_DblClick();
    util::Util().booLoggingOn = true;
    frm->SSTabItems_DblClick();
    EXPECT_EQ(reports, 0) << "without the marker program nothing happens";
    ASSERT_TRUE(StartMarker());
    util::Util().booLoggingOn = false;
    frm->SSTabItems_DblClick();
    EXPECT_EQ(reports, 0) << "nor without the log";
    util::Util().booLoggingOn = true;
    frm->SSTabItems_DblClick();
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(errortrap::DavuZedi().fsLastError.Number, 11);
}

TEST_F(CrashHooks, TheResultsBoxAsksHidesAndShowsTheWindowAgainOnGoOn)
{
    frm->show();
    frm->rtbResults_DblClick();
    EXPECT_TRUE(MsgBoxes().Shown().empty()) << "without the log no question";

    util::Util().booLoggingOn = true;
    MsgBoxes().Answer(shell::ResultNo);
    frm->rtbResults_DblClick();
    ASSERT_EQ(MsgBoxes().Shown().size(), 1u);
    EXPECT_EQ(MsgBoxes().Shown()[0].prompt, QStringLiteral("Do you want to test a crash?"));
    EXPECT_EQ(MsgBoxes().Shown()[0].title, QStringLiteral("Test Crash?"));
    EXPECT_EQ(MsgBoxes().Shown()[0].buttons, shell::YesNo);
    EXPECT_EQ(MsgBoxes().Shown()[0].icon, 0);
    EXPECT_EQ(reports, 0);
    EXPECT_TRUE(frm->isVisible());

    // Yes: the report; "go on" brings the window back, leaving keeps it hidden.
    bool visibleDuringReport = true;
    errortrap::SetErrorDialogHandler([&] {
        ++reports;
        visibleDuringReport = frm->isVisible();
        return answer;
    });
    for (int16_t a : {int16_t(2), int16_t(0)}) {
        // Each run is a fresh error, not a repeat of the last one.
        errortrap::ResetForTesting();
        errortrap::DavuZedi().fsDisabled = 0;
        answer = a;
        MsgBoxes().Reset();
        MsgBoxes().Answer(shell::ResultYes);
        frm->show();
        frm->rtbResults_DblClick();
        EXPECT_FALSE(visibleDuringReport);
        EXPECT_EQ(frm->isVisible(), a == 2) << a;
    }
    // One report for each Yes; the No above added none.
    EXPECT_EQ(reports, 2);
}

// The close may begin while the report stands (a pushed CLOSEDOWN): the window stays hidden.
TEST_F(CrashHooks, TheResultsBoxLeavesTheWindowHiddenOnceTheCloseHasBegun)
{
    util::Util().booLoggingOn = true;
    errortrap::SetErrorDialogHandler([this] {
        ++reports;
        // Set inside the handler, so the close begins after the window was hidden and before the
        // reply is acted on. The reply of 2 would otherwise bring the window back.
        util::Util().gbooClosing = true;
        return int16_t(2);
    });
    MsgBoxes().Answer(shell::ResultYes);
    frm->show();
    frm->rtbResults_DblClick();
    EXPECT_EQ(reports, 1);
    EXPECT_FALSE(frm->isVisible());
}

}  // namespace
