// The main window's command state: every command on every surface by tab, the tab's
// entries and the rights, and the rights asked again when a command runs from any road.

#include "CommandStateSupport.h"
#include "MainLoadSupport.h"

#include "app/AppState.h"
#include "app/CommandTable.h"
#include "app/frmMain.h"
#include "hostfiles/HostFilesState.h"
#include "hostlink/CSocketPVRT.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostRequest.h"
#include "platform/controls/KeyCodes.h"
#include "platform/controls/ZRVChoiceControls.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/shell/MsgBox.h"
#include "session/SessionSeam.h"

#include <QAction>
#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QSignalBlocker>
#include <QString>
#include <QStringList>
#include <QTabWidget>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using app::MainCommand;
using C = MainCommand;

// What Download PDF should be after the update. Kept means that the update leaves it alone; as all
// surfaces are switched on beforehand, both On and Kept are seen as enabled, and only Off as
// disabled.
enum class Pdf { On, Off, Kept };

struct StateCase {
    const char* what;
    int idxTab;        // what UpdateMenuAndToolbars is asked for
    int shownTab;      // the tab the control shows
    // Runs after Everything(), so a case states only how it departs from the full state.
    std::function<void()> arrange;
    std::set<C> on;    // the commands enabled; every other one the table sets is disabled
    Pdf pdf;
};

// Every command the tab state sets, and Download PDF apart.
const C kSet[] = {C::ClearSelection, C::DownloadFile, C::CreatePDF,  C::OpenInWord, C::OpenInExcel, C::OpenWithExcelWizard,
                  C::PrintFiles,     C::ChangeTitle,  C::ChangeOwner, C::Route,     C::OpenFile,    C::GridOutput,
                  C::SelectAll,      C::UnSelectAll,  C::DeleteFiles};
// These depend on the output rights and not on the tab's entries: they stay on for the history and
// console tabs and go off together under gbooNoOutput.
const std::set<C> kOutput = {C::DownloadFile, C::CreatePDF, C::OpenInWord, C::OpenInExcel, C::OpenWithExcelWizard,
                             C::PrintFiles,   C::Route};
// These need at least one entry in the list of the tab; no output right affects them.
const std::set<C> kRows = {C::OpenFile, C::GridOutput, C::SelectAll, C::UnSelectAll};

// Union of the sets; a command named in several of them counts once.
std::set<C> Join(std::initializer_list<std::set<C>> parts)
{
    std::set<C> all;
    for (const std::set<C>& p : parts)
        all.insert(p.begin(), p.end());
    return all;
}
// Takes the set by value, so the caller's set stays whole.
std::set<C> Without(std::set<C> set, std::initializer_list<C> gone)
{
    for (C c : gone)
        set.erase(c);
    return set;
}

// Every surface of the row, by its number.
std::vector<QAction*> Surfaces(app::frmMain& w, const app::commands::CommandRow& row)
{
    std::vector<QAction*> actions;
    // Toolbar buttons count from 1 and the two menus from 0, hence the different tests. Option 0
    // is a real item, and a number below the limit means that the command has no such surface.
    if (row.button > 0)
        actions.push_back(w.tbmainButton(row.button));
    if (row.option >= 0)
        actions.push_back(w.mnuOptions(row.option));
    if (row.pop >= 0)
        actions.push_back(w.mnuPop(row.pop));
    return actions;
}

class CommandState : public apptest::CommandStateTest {
protected:
    // Entries on every tab, every right, grid 0's current row with a PDF, a user-list entry
    // that lets the shown files be deleted.
    void Everything()
    {
        // Three reports to match the three rows that SetPdfCell gives the grid.
        apptest::FillReports(3);
        apptest::FillJobListings(2);
        apptest::FillLocalCopies(2, 2);
        app::State().gstrChangeOwnerOption = QStringLiteral("Y");
        // Added last on purpose: the cases change this user's right through back().
        hostlink::HostLink().gServerUserAccessEntries.push_back(apptest::UserListEntry("ALICE", 'Y'));
        SetPdfCell(QStringLiteral("Yes"));
    }
    void SetPdfCell(const QString& text)
    {
        controls::ZRVDataGrid* grid = frm->qdegItems(0);
        grid->SetupGrid(18, 3);
        // The PDF state is read from the current row, so row 2 is made current and its cell 6 then
        // gets the text: "Yes" turns Download PDF on and "No" turns it off.
        grid->SetCurrentCell(2, 1);
        grid->SetCellText(2, 6, text);
    }
};

TEST_F(CommandState, EveryCommandOnEverySurfaceByTabEntriesAndRights)
{
    // Title and owner changes are left out because they belong to the first tab alone; its cases
    // add them.
    const std::set<C> all = Join({kOutput, kRows, {C::ClearSelection, C::DeleteFiles}});
    // The tab asked for decides the commands, while the tab shown decides the PDF: asked for 0
    // with 1 showing, the first tab's commands are on but the PDF is off. A gPrintFiles of size 1
    // counts as empty, so the row commands and delete go off. User names match without regard to
    // case, as "alice" marked N withholds delete from files that "ALICE" with Y allowed, whereas
    // an N for BOB, who does not own them, changes nothing.
    const StateCase cases[] = {
        {"first tab, everything", 0, 0, [] {}, Join({all, {C::ChangeTitle, C::ChangeOwner}}), Pdf::On},
        {"first tab, the row has no PDF", 0, 0, [this] { SetPdfCell(QStringLiteral("No")); },
         Join({all, {C::ChangeTitle, C::ChangeOwner}}), Pdf::Off},
        {"first tab asked while another shows", 0, 1, [] {}, Join({all, {C::ChangeTitle, C::ChangeOwner}}), Pdf::Off},
        {"first tab, report files shown but none listed", 0, 0, [] { hostlink::HostLink().gPrintFiles.resize(1); },
         Join({kOutput, {C::ClearSelection, C::ChangeTitle, C::ChangeOwner}}), Pdf::Off},
        {"job listings, everything", 1, 1, [] {}, all, Pdf::Kept},
        {"job listings, none shown", 1, 1, [] { apptest::FillJobListings(0); },
         Join({kOutput, {C::ClearSelection}}), Pdf::Kept},
        {"job listings with no report file shown: no delete", 1, 1, [] { apptest::FillReports(0); },
         Without(all, {C::DeleteFiles}), Pdf::Kept},
        {"history tab", 3, 3, [] {}, kOutput, Pdf::Kept},
        {"console tab", 4, 4, [] {}, kOutput, Pdf::Kept},
        {"local report copies", 2, 2, [] {}, Join({kOutput, kRows, {C::DeleteFiles}}), Pdf::Kept},
        {"local listing copies shown, only report copies exist", 2, 2,
         [this] {
             // Two report copies and no listing copies. With the file type then set to 2, the list
             // shown is empty although copies exist, so only the output commands remain.
             apptest::FillLocalCopies(2, 0);
             QSignalBlocker quiet(frm->ZRVOptionFileType());
             frm->ZRVOptionFileType()->SetValue(2);
         },
         kOutput, Pdf::Kept},
        {"no output at all", 0, 0, [] { app::State().gbooNoOutput = true; },
         Join({kRows, {C::ClearSelection, C::DeleteFiles, C::ChangeTitle, C::ChangeOwner}}), Pdf::On},
        {"no Word", 1, 1, [] { app::State().gbooNoWord = true; }, Without(all, {C::OpenInWord}), Pdf::Kept},
        {"no route", 1, 1, [] { app::State().gbooNoRoute = true; }, Without(all, {C::Route}), Pdf::Kept},
        {"delete withheld", 0, 0, [] { app::State().gstrDeleteOption = QStringLiteral("N"); },
         Without(Join({all, {C::ChangeTitle, C::ChangeOwner}}), {C::DeleteFiles}), Pdf::On},
        {"delete withheld but the module is writable", 0, 0,
         [] {
             // N alone withholds delete, as the case before shows; the module's write flag
             // outweighs it.
             app::State().gstrDeleteOption = QStringLiteral("N");
             session::gbooModuleWrite = true;
         },
         Join({all, {C::ChangeTitle, C::ChangeOwner}}), Pdf::On},
        {"the shown files' user marked N", 1, 1,
         [] { hostlink::HostLink().gServerUserAccessEntries.back() = apptest::UserListEntry("alice", 'N'); },
         Without(all, {C::DeleteFiles}), Pdf::Kept},
        {"the shown files' user not listed", 0, 0,
         [] { hostlink::HostLink().gServerUserAccessEntries.back() = apptest::UserListEntry("BOB", 'N'); },
         Join({all, {C::ChangeTitle, C::ChangeOwner}}), Pdf::On},
        {"title blank, owner blank", 0, 0, [] { app::State().gstrChangeOwnerOption.clear(); },
         Join({all, {C::ChangeTitle}}), Pdf::On},
        {"title N, owner y", 0, 0,
         [] {
             // The two options treat blanks differently: a blank title option allows the change, a
             // blank owner option does not. The owner option must be a capital Y, so "y" refuses.
             app::State().gstrChangeTitleOption = QStringLiteral("N");
             app::State().gstrChangeOwnerOption = QStringLiteral("y");
         },
         all, Pdf::On},
    };
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.what);
        app::ResetStateForTesting();
        hostlink::ResetHostLinkForTesting();
        browser::ResetBrowserForTesting();
        // Belongs to the session and is set by one of the cases, so it is cleared by hand here
        // along with the three resets.
        session::gbooModuleWrite = false;
        {
            // With signals blocked, the window's own handlers do not run on this change, so the
            // update called below is the one being tested.
            QSignalBlocker quiet(frm->ZRVOptionFileType());
            frm->ZRVOptionFileType()->SetValue(1);
        }
        Everything();
        c.arrange();
        {
            // Changing the tab would otherwise let the window react before the surfaces have been
            // switched on for the comparison.
            QSignalBlocker quiet(frm->SSTabItems());
            frm->SSTabItems()->setCurrentIndex(c.shownTab);
        }
        // Every surface on before, so "kept" shows.
        for (const app::commands::CommandRow& row : app::commands::Table())
            for (QAction* a : Surfaces(*frm, row))
                a->setEnabled(true);
        frm->UpdateMenuAndToolbars(c.idxTab);
        // Compares both ways: a command missing from the expected set must be off, so one wrongly
        // left on fails just like one wrongly off.
        for (C command : kSet) {
            const app::commands::CommandRow* row = app::commands::Find(command);
            ASSERT_NE(row, nullptr);
            for (QAction* a : Surfaces(*frm, *row))
                EXPECT_EQ(a->isEnabled(), c.on.count(command) == 1)
                    << a->objectName().toStdString() << " " << a->text().toStdString();
        }
        // Download PDF has three outcomes and so is checked apart from the on-or-off commands.
        for (QAction* a : Surfaces(*frm, *app::commands::Find(C::DownloadPDF)))
            EXPECT_EQ(a->isEnabled(), c.pdf != Pdf::Off) << a->objectName().toStdString();
        // The route dialog's delete choice reads the delete button through the file commands.
        ASSERT_NE(hostfiles::Window(), nullptr);
        EXPECT_EQ(hostfiles::Window()->DeleteButtonEnabled(), c.on.count(C::DeleteFiles) == 1);
    }
}

TEST_F(CommandState, SurfacesTheTableLeavesAlone)
{
    Everything();
    // The five surfaces start in a mixture of on and off. With all entries and rights present an
    // update that touched the disabled ones would turn them on, so those show an unwanted change
    // most clearly.
    frm->mnuOptions(19)->setEnabled(false);
    frm->mnuPop(6)->setEnabled(true);
    frm->mnuPop(3)->setEnabled(false);
    frm->tbmainButton(28)->setEnabled(false);
    frm->mnuOptions(0)->setEnabled(true);
    frm->UpdateMenuAndToolbars(0);
    EXPECT_FALSE(frm->mnuOptions(19)->isEnabled()) << "Make Ready follows the row";
    EXPECT_TRUE(frm->mnuPop(6)->isEnabled());
    EXPECT_FALSE(frm->mnuPop(3)->isEnabled()) << "the pop-up's own items";
    EXPECT_FALSE(frm->tbmainButton(28)->isEnabled());
    EXPECT_TRUE(frm->mnuOptions(0)->isEnabled()) << "Close All follows the view slots";
}

TEST_F(CommandState, TheTableListsEachCommandOnceOnTheSurfacesThatStartIt)
{
    std::set<C> seen;
    for (const app::commands::CommandRow& row : app::commands::Table()) {
        // insert reports false in second when the command is already there, so a command with two
        // rows fails here.
        EXPECT_TRUE(seen.insert(row.command).second) << int(row.command);
        // Whatever the table sets starts that command.
        for (QAction* a : Surfaces(*frm, row)) {
            // A null action would mean that the row holds a number with no button or menu item
            // behind it.
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(frm->CommandOf(a), row.command) << a->objectName().toStdString();
        }
    }
    // The other direction: a command checked by the state test but missing from the table would
    // have no surfaces to set.
    for (C c : kSet)
        EXPECT_TRUE(seen.count(c));
}

// The right is asked again on every road when the command runs: surfaces left on from an
// earlier state start nothing once the right is gone.
TEST_F(CommandState, ARefusedRightStartsNothingOnAnyRoad)
{
    Everything();
    {
        QSignalBlocker quiet(frm->SSTabItems());
        frm->SSTabItems()->setCurrentIndex(0);
    }
    // The only update in this test. It is not repeated after a right is withdrawn, so the surfaces
    // stay enabled and the refusal has to come from the command itself.
    frm->UpdateMenuAndToolbars(0);
    ASSERT_TRUE(frm->tbmainButton(14)->isEnabled());

    struct Refusal {
        const char* what;
        std::function<void()> withdraw;
        C command;
    };
    // Each entry takes away one right from the full state and names the command that must then be
    // refused.
    const Refusal refusals[] = {
        {"delete: the shown files' user marked N",
         [] { hostlink::HostLink().gServerUserAccessEntries.back() = apptest::UserListEntry("ALICE", 'N'); },
         C::DeleteFiles},
        {"delete: the right withheld", [] { app::State().gstrDeleteOption = QStringLiteral("N"); }, C::DeleteFiles},
        {"print: no output", [] { app::State().gbooNoOutput = true; }, C::PrintFiles},
        {"Excel: its own right", [] { app::State().gbooNoExcel = true; }, C::OpenInExcel},
        {"title", [] { app::State().gstrChangeTitleOption = QStringLiteral("N"); }, C::ChangeTitle},
        {"owner", [] { app::State().gstrChangeOwnerOption = QStringLiteral("n"); }, C::ChangeOwner},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        app::ResetStateForTesting();
        hostlink::ResetHostLinkForTesting();
        Everything();
        r.withdraw();
        EXPECT_FALSE(frm->CommandAllowed(r.command));
        // Cleared after the state is built, so that whatever is recorded from here on comes from
        // the triggers below.
        recorder.calls.clear();
        testsupport::MsgBoxes().Reset();
        // Toolbar, menu, pop-up and their shortcuts all trigger these actions.
        for (QAction* a : frm->CommandActions(r.command)) {
            // A disabled action does not trigger, and the test would then pass without having
            // tried the command.
            ASSERT_TRUE(a->isEnabled()) << a->objectName().toStdString();
            a->trigger();
        }
        // The grid's Delete key is a further road to deletion that does not go through an action,
        // so it is tried separately.
        if (r.command == C::DeleteFiles)
            frm->qdegItems_KeyUp(0, controls::kVbKeyDelete, 0, 1, 1);
        EXPECT_TRUE(recorder.calls.isEmpty()) << recorder.calls.join(", ").toStdString();
        EXPECT_TRUE(testsupport::MsgBoxes().Shown().empty()) << "nothing is asked";
    }

    // With the right back the same roads run the command.
    app::ResetStateForTesting();
    hostlink::ResetHostLinkForTesting();
    Everything();
    recorder.calls.clear();
    // Toolbar button 15 and options item 4 both print, so one call from each is expected. This
    // also shows that the silence above came from the missing rights and not from roads that lead
    // nowhere.
    frm->tbmainButton(15)->trigger();
    frm->mnuOptions(4)->trigger();
    EXPECT_EQ(recorder.calls, QStringList({"PrintPrintFile", "PrintPrintFile"}));
}

TEST_F(CommandState, TheTabAndItsListsDoNotRefuseACommandThatRuns)
{
    // Only the right is asked again: an enabled surface runs on a tab without entries.
    apptest::FillReports(1);
    hostlink::HostLink().gServerUserAccessEntries.push_back(apptest::UserListEntry("ALICE", 'Y'));
    apptest::FillJobListings(0);
    // No update has run and the job listings are empty, yet all five are allowed: entries decide
    // whether a surface is enabled, not whether the command may run.
    for (C c : {C::DeleteFiles, C::OpenFile, C::GridOutput, C::ClearSelection, C::DownloadPDF})
        EXPECT_TRUE(frm->CommandAllowed(c)) << int(c);
}

// Against a host: the file commands send their requests through the link; a command whose
// right is gone sends nothing on any road, the grid's Delete key included.
class CommandStateWithHost : public apptest::MainWindowTest {
protected:
    void TearDown() override
    {
        // The window goes first, while the seams and the link it may use are still there. Deleting
        // is harmless if it is already gone, since the QPointer is then null.
        delete frm.data();
        app::ResetCommandSeamsForTesting();
        MainWindowTest::TearDown();
    }
    QPointer<app::frmMain> frm;
};

TEST_F(CommandStateWithHost, ARefusedCommandSendsNothingToTheHost)
{
    ConnectTo("NEBU");
    frm = new app::frmMain();
    // The command code is captured by value because the returned function is kept in the seams and
    // runs long after this call has ended.
    auto send = [](const QByteArray& cmd) {
        return [cmd] { hostlink::gSocketPVRT->Send(hostlink::HostRequest::Standard(cmd, "01", "01")); };
    };
    // Each file command is replaced by one that sends a request with its own code, 05 for delete
    // and 09 for print, so the host can tell which of them ran.
    app::Seams().DeletePrintFile = send("05");
    app::Seams().PrintPrintFile = send("09");
    // One file counts as selected, so a refusal cannot be put down to an empty selection.
    app::Seams().TotalUserFilesSelected = [] { return int32_t{1}; };
    apptest::FillReports(2);
    hostlink::HostLink().gServerUserAccessEntries.push_back(apptest::UserListEntry("ALICE", 'N'));
    // Print has a right of its own here, narrower than the gbooNoOutput used in the test without a
    // host.
    app::State().gbooNoPrint = true;
    frm->qdegItems(0)->SetupGrid(18, 2);
    frm->qdegItems(0)->SetCurrentCell(1, 1);
    for (C c : {C::DeleteFiles, C::PrintFiles})
        for (QAction* a : frm->CommandActions(c))
            a->trigger();
    frm->qdegItems_KeyUp(0, controls::kVbKeyDelete, 0, 1, 1);
    EXPECT_TRUE(testsupport::MsgBoxes().Shown().empty());

    // The rights back: the same roads reach the host (one question per delete road).
    hostlink::HostLink().gServerUserAccessEntries.back() = apptest::UserListEntry("ALICE", 'Y');
    app::State().gbooNoPrint = false;
    frm->tbmainButton(15)->trigger();
    // Queued before the trigger, because the delete command asks its question while the trigger is
    // still running. Printing above needs no answer.
    testsupport::MsgBoxes().Answer(shell::ResultYes);
    frm->tbmainButton(14)->trigger();
    // Requests reach the host in the order they were sent. Had one of the refused roads sent
    // something, it would stand ahead of these two and the comparison below would fail.
    ASSERT_TRUE(host_->WaitForFrames(2, 20000));
    QList<QByteArray> commands;
    // Value 5 of a request is its command code, the one given to send above.
    for (size_t n = 0; n < host_->Received().size(); ++n)
        commands << SentRequest(n).values[5];
    EXPECT_EQ(commands, (QList<QByteArray>{"09", "05"})) << "nothing went before the allowed commands";
}

}  // namespace
