// The server command console's list: what choosing each entry shows and allows, for every
// row of the command table on a Linux-hosted host and for an MPE host's entries, with and
// without the lock-out of protected commands.

#include "MainLoadSupport.h"

#include "app/AppState.h"
#include "app/frmMain.h"
#include "platform/controls/ZRVButtons.h"
#include "platform/controls/ZRVListControls.h"
#include "platform/controls/ZRVTextBox.h"

#include <QByteArray>
#include <QLabel>
#include <QString>
#include <iterator>

namespace {

// Drives the console list through a loaded main window and compares the command label, the
// parameters box and the Execute button with a table of expected rows. The fixture's Open prepares
// the host and the option and then loads the window; Choose then imitates a user's pick in that
// window, so Open has to come first. The first test walks the table twice in one window, switching
// the shared application state between the passes. The second has no table and checks a fixed
// number of entries, then shows that moving the index alone leaves the label as it was.
struct ConsoleRow {
    const char* entry;
    // The comparison is exact, so trailing blanks count: "prjob " must appear as "Server Command:
    // prjob " with its last blank.
    const char* command;  // as the label shows it
    // Feeds two expectations: the parameters box follows it in both passes, while Execute is
    // expected off only when it is true and the lock-out is on.
    bool parameters;      // a protected entry that takes parameters
};

// The table's rows in their order, with the commands they stand for.
const ConsoleRow kConsoleRows[] = {
        {"Show active and scheduled jobs", "sj", false},
        {"List Job $STDLIST files", "$ZRV_ROOT/$ZRV_BINUTL/lsl", false},
        {"Display the $STDLIST for a Job (Enter Number in Parms)", "prjob ", true},
        {"Show TVN Job Server Status", "/etc/init.d/zrv_JobSvr status ", false},
        {"Show TVN Server Jobs Status", "tvn_ctl --status", false},
        {"Show all ZRV processes running on Server", "ps -ef --heading|grep -e \"/opt/zrv/\"|grep -v grep ", false},
        {"Show Disk usage for all ZRV Directories", "du -sh $ZRV_DATA/*", false},
        {"Show all printer status information - lpstat -t", "lpstat -t", false},
        {"First 2000 lines of Accounts Receiving $STDLIST (RK02)", "head -n 2000 $ZRV_DATA/tvn/rk02/rk02-stdout.log", false},
        {"Last 2000 lines of Accounts Receiving $STDLIST (RK02)", "tail -n 2000 $ZRV_DATA/tvn/rk02/rk02-stdout.log", false},
        {"First 2000 lines of Skarnel $STDLIST (PVRT)", "head -n 2000 $ZRV_DATA/tvn/pvrt/pvrt-stdout.log", false},
        {"Last 2000 lines of Skarnel $STDLIST (PVRT)", "tail -n 2000 $ZRV_DATA/tvn/pvrt/pvrt-stdout.log", false},
        {"First 2000 lines of Fixed Asset/Stores $STDLIST (RK03)", "head -n 2000 $ZRV_DATA/tvn/rk03/rk03-stdout.log", false},
        {"Last 2000 lines of Fixed Asset/Stores $STDLIST (RK03)", "tail -n 2000 $ZRV_DATA/tvn/rk03/rk03-stdout.log", false},
        {"First 2000 lines of Finance $STDLIST (RK04)", "head -n 2000 $ZRV_DATA/tvn/rk04/rk04-stdout.log", false},
        {"Last 2000 lines of Finance $STDLIST (RK04)", "tail -n 2000 $ZRV_DATA/tvn/rk04/rk04-stdout.log", false},
        {"First 2000 lines of HR $STDLIST (RK05)", "head -n 2000 $ZRV_DATA/tvn/rk05/rk05-stdout.log", false},
        {"Last 2000 lines of HR $STDLIST (RK05)", "tail -n 2000 $ZRV_DATA/tvn/rk05/rk05-stdout.log", false},
        {"First 2000 lines of Job $STDLIST (RK06)", "head -n 2000 $ZRV_DATA/tvn/rk06/rk06-stdout.log", false},
        {"Last 2000 lines of Job $STDLIST (RK06)", "tail -n 2000 $ZRV_DATA/tvn/rk06/rk06-stdout.log", false},
        {"First 2000 lines of Masterfiles $STDLIST (RK08)", "head -n 2000 $ZRV_DATA/tvn/rk08/rk08-stdout.log", false},
        {"Last 2000 lines of Masterfiles $STDLIST (RK08)", "tail -n 2000 $ZRV_DATA/tvn/rk08/rk08-stdout.log", false},
        {"First 2000 lines of Maintenance $STDLIST (RK09)", "head -n 2000 $ZRV_DATA/tvn/rk09/rk09-stdout.log", false},
        {"Last 2000 lines of Maintenance $STDLIST (RK09)", "tail -n 2000 $ZRV_DATA/tvn/rk09/rk09-stdout.log", false},
        {"First 2000 lines of System $STDLIST (RK07)", "head -n 2000 $ZRV_DATA/tvn/rk07/rk07-stdout.log", false},
        {"Last 2000 lines of System $STDLIST (RK07)", "tail -n 2000 $ZRV_DATA/tvn/rk07/rk07-stdout.log", false},
        {"List files in the Accounts Receiving Server Directory (RK02)", "ls -l $ZRV_DATA/tvn/rk02", false},
        {"List files in the Skarnel Server Directory (PVRT)", "ls -l $ZRV_DATA/tvn/pvrt", false},
        {"List files in the Fixed Asset/Stores Server Directory (RK03)", "ls -l $ZRV_DATA/tvn/rk03", false},
        {"List files in the Finance Server Directory (RK04)", "ls -l $ZRV_DATA/tvn/rk04", false},
        {"List files in the HR Server Directory (RK05)", "ls -l $ZRV_DATA/tvn/rk05", false},
        {"List files in the Job Server Directory (RK06)", "ls -l $ZRV_DATA/tvn/rk06", false},
        {"List files in the Masterfile Server Directory (RK08)", "ls -l $ZRV_DATA/tvn/rk08", false},
        {"List files in the Maintenance Server Directory (RK09)", "ls -l $ZRV_DATA/tvn/rk09", false},
        {"List files in the System Server Directory (RK07)", "ls -l $ZRV_DATA/tvn/rk07", false},
        {"Abort a Job (Enter Number in Parms)", "dj ", true},
};

class ConsoleList : public apptest::MainWindowTest {
protected:
    app::frmMain* Open(const QByteArray& kind)
    {
        ConnectTo(kind);
        // Nine Ys take the place of nine blanks, so the value keeps its length of 60: nine Ys,
        // then 51 blanks. It is set before the window loads, and both tests read the list as soon
        // as Open returns.
        apptest::SetTaskOption(QStringLiteral("SERVERCOMMANDS"), QByteArray(60, ' ').replace(0, 9, "YYYYYYYYY"));
        return LoadWindow();
    }
    // Setting the index does not write the label, as the end of the MPE test shows, so the
    // selection handler is called here directly, with the same item and true as its second
    // argument.
    void Choose(int item)
    {
        window_->qctcCommand()->SetListIndex(item);
        window_->qctcCommand_ItemSelected(item, true);
    }
};

TEST_F(ConsoleList, EveryRowShowsItsCommandAndItsParametersByItsFlag)
{
    app::frmMain* frm = Open("NEBU");
    // Stops the test when the counts differ, so the loop below never asks for an entry beyond the
    // list's end.
    ASSERT_EQ(frm->qctcCommand()->ListCount(), int(std::size(kConsoleRows)));
    for (bool locked : {false, true}) {
        // Changed while the window stays open, so the second pass holds only if the lock-out takes
        // effect at each choice and not just at loading.
        app::State().booProtectedCommandsAllowed = !locked;
        // The list counts from 1 and the array from 0: entry 36, the last, is checked against
        // kConsoleRows[35].
        for (int i = 1; i <= int(std::size(kConsoleRows)); ++i) {
            const ConsoleRow& row = kConsoleRows[i - 1];
            SCOPED_TRACE(row.entry);
            ASSERT_EQ(frm->qctcCommand()->List(i), QString::fromLatin1(row.entry));
            frm->lblCmd()->setText(QStringLiteral("stale"));
            Choose(i);
            EXPECT_EQ(frm->lblCmd()->text(), QStringLiteral("Server Command: ") + QString::fromLatin1(row.command));
            EXPECT_EQ(frm->txtParms()->Enabled(), row.parameters);
            // Locked out, a protected entry keeps Execute off; a plain one turns it on.
            EXPECT_EQ(frm->cmdSpecial()->Enabled(), !(locked && row.parameters)) << locked;
        }
    }
}

TEST_F(ConsoleList, AnMpeHostsEntriesShowNoCommandAndTheirOwnFlag)
{
    app::frmMain* frm = Open("MPE");
    ASSERT_EQ(frm->qctcCommand()->ListCount(), 9);
    for (int i = 1; i <= 9; ++i) {
        // Without this text, a label that was already empty would pass the check below even if the
        // choice never touched it.
        frm->lblCmd()->setText(QStringLiteral("stale"));
        Choose(i);
        EXPECT_TRUE(frm->lblCmd()->text().isEmpty()) << i;
        EXPECT_FALSE(frm->txtParms()->Enabled()) << "every entry is a plain one here";
    }
    // A choice made from code changes nothing.
    frm->lblCmd()->setText(QStringLiteral("kept"));
    // The loop left entry 9 chosen, so going to 2 really moves the selection.
    frm->qctcCommand()->SetListIndex(2);
    EXPECT_EQ(frm->lblCmd()->text(), QStringLiteral("kept"));
}

}  // namespace
