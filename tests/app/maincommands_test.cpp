// The main window's commands and its closing: the Options, View, Help and pop-up menus
// under their busy marks and the one rights question, the delete question, Make Ready,
// Clear selection, the File menu's Select User(s) and Exit, and what the window's own
// close queues for the settings server and removes from the disk.

#include "AppTestSupport.h"
#include "SuitedProcess.h"
#include "TestSupport.h"

#include "about/frmAbout.h"
#include "app/AppState.h"
#include "app/CommandSeams.h"
#include "app/TreeLook.h"
#include "app/frmMain.h"
#include "errortrap/DavuZedi.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "hostlink/typPrintFileEntry.h"
#include "platform/controls/KeyCodes.h"
#include "platform/controls/ZRVChoiceControls.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/controls/ZRVListControls.h"
#include "platform/controls/ZRVTextBox.h"
#include "platform/kernel/Kernel.h"
#include "platform/printing/Printer.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/RuntimeError.h"
#include "session/SessionSeam.h"
#include "session/SessionState.h"
#include "session/ZRVClass.h"
#include "settings/MFProxy.h"
#include "settings/SettingsState.h"
#include "util/DiagnosticLog.h"
#include "util/Status.h"
#include "util/UtilState.h"

#include <QAction>
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QMenu>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

using app::MainCommand;
using testsupport::MsgBoxes;

// Writes down what the commands hand over, one line per call.
class Recorder {
public:
    // The hooks capture this recorder by pointer, so they may stay installed only while it lives;
    // the fixture resets them in TearDown before the recorder goes. A test may replace a single
    // hook afterwards, and then that command leaves no line in calls.
    void Install()
    {
        app::CommandSeams& s = app::Seams();
        // The retrieval refuses while a delete is in progress, as the file commands do.
        s.RetrievePrintFile = [this](int32_t from, const QString& name) {
            // The delete mark is read at the moment of the call, so the first word of the line
            // tells whether the retrieval came while a delete was in progress. The name stands in
            // quotes to make an empty one visible: from 0 with no name gives "Retrieve 0 ''".
            Note(QStringLiteral("%1 %2 '%3'")
                     .arg(app::State().gbooDeleteInProgress ? "RetrieveRefused" : "Retrieve")
                     .arg(from)
                     .arg(name));
        };
        s.DeletePrintFile = [this] { Note("DeletePrintFile"); };
        s.MakePrintFileReady = [this] { Note("MakePrintFileReady"); };
        s.RoutePrintFile = [this] { Note("RoutePrintFile"); };
        // Counting writes no line, so the expected lists hold commands only. It answers the
        // scripted number and keeps the state of the delete mark at that instant, which is gone by
        // the time the command returns.
        s.TotalUserFilesSelected = [this] {
            markWhileCounting = app::State().gbooDeleteInProgress;
            return selected;
        };
        s.PrintPrintFile = [this] { Note("PrintPrintFile"); };
        s.PrintPDFFile = [this] { Note("PrintPDFFile"); };
        s.PrintDownLoadFile = [this] { Note("PrintDownLoadFile"); };
        s.SendFileToo = [this](int32_t kind, int64_t hWnd) { Note(QStringLiteral("SendFileToo %1 %2").arg(kind).arg(hWnd)); };
        s.RefreshFiles = [this](bool extra) { Note(extra ? "RefreshFiles extra" : "RefreshFiles"); };
        s.SetSelect = [this](int32_t Index) { Note(QStringLiteral("SetSelect %1").arg(Index)); };
        s.ClearUserPrintFilesFromTree = [this](const QString& key) { Note("ClearUserPrintFilesFromTree " + key); };
        s.GridOutput = [this](QTableView* grid, const QString& folder) {
            Note(QStringLiteral("GridOutput %1 %2").arg(grid->objectName(), folder));
        };
        // The settings name comes first and the grid's object name second, so grid 1 gives
        // "SaveGridColsSizes qdegItems1 qdegItems(1)".
        s.SaveGridColsSizes = [this](const QByteArray& name, QTableView* grid) {
            Note(QStringLiteral("SaveGridColsSizes %1 %2").arg(QString::fromLatin1(name), grid->objectName()));
        };
        s.ShowChangeUser = [this] { Note("frmChangeUser"); };
        s.ShowChangeTitle = [this] { Note("frmChangeTitle"); };
        s.ShowChangeOwner = [this] { Note("frmChangeOwner"); };
        s.ShowDownloadPDF = [this] { Note("frmDownloadPDF"); };
        s.ShowUserPref = [this] { Note("frmUserPref"); };
        s.ReloadOwnUserOnly = [this] { Note("ReloadOwnUserOnly"); };
    }

    void Note(const QString& call) { calls << call; }
    // Takes the bare literals, including the choice between two of them in RefreshFiles; texts
    // joined with a key or a number go to the QString overload.
    void Note(const char* call) { calls << QString::fromLatin1(call); }

    // Lines stand in the order of the calls. Tests mostly compare the whole list, so an extra call
    // fails them just as a lost one does.
    QStringList calls;
    int32_t selected = 0;
    bool markWhileCounting = false;
};

// Records the browser's handling of the user drop-list.
class UsersBrowser : public hostlink::BrowserPort {
public:
    // Only the pointer is kept. The vector stays the test's own and must live as long as item
    // selections can still arrive.
    explicit UsersBrowser(std::vector<int>* chosen) : chosen_(chosen) {}
    // Keeps the index as it was passed, counted from 1: choosing the third entry of the list
    // records 3.
    void ZRVDLUsers_ItemSelected(int ItemIndex, bool) override { chosen_->push_back(ItemIndex); }

private:
    std::vector<int>* chosen_;
};

// A main window whose load does nothing, so that it can be loaded and unloaded here.
class QuietMain : public app::frmMain {
public:
    void Form_Load() override {}
};

// Each test gets a window that is built but not loaded, and a recorder in place of the real
// commands. Tests drive the window through its handlers or its menu actions, then read the
// recorder, the message boxes and the shared state. That state is global, so SetUp and TearDown
// both reset the seams and the boxes.
class MainCommands : public apptest::AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        MsgBoxes().Reset();
        // This must come before the window is built: a reset after it would also drop the
        // procedures the window plugs in during construction.
        app::ResetCommandSeamsForTesting();
        // Job listings of every user are wanted: the job-listing tab offers nothing to load.
        hostlink::HostLink().gstrLoadUsers = QStringLiteral("1");
        frm = new app::frmMain();
        // The window plugs some procedures in itself; here every hand-over is written down.
        recorder.Install();
    }
    void TearDown() override
    {
        // The window goes first, while the hooks still lead to a living recorder, and only then
        // are the hooks reset. If a test has already destroyed the window, the QPointer is null
        // and the delete does nothing.
        delete frm.data();
        app::ResetCommandSeamsForTesting();
        MsgBoxes().Reset();
        AppTest::TearDown();
    }

    // The tabs are 0 for reports, 1 for job listings, 2 for local copies, 3 for history and 4 for
    // the console. On tab 2 the file type option decides further which grid is meant.
    void ShowTab(int tab) { frm->SSTabItems()->setCurrentIndex(tab); }

    QPointer<app::frmMain> frm;
    Recorder recorder;
};

// The handlers are called directly with an index, so whether an item is enabled plays no part
// here. Options 3 and 24 and pop-up items 1 and 5 are left to tests of their own, because they ask
// a question, print, or depend on what is loaded.
TEST_F(MainCommands, EachMenuItemRunsItsProcedure)
{
    // The handle differs from run to run, so the expected SendFileToo lines are put together from
    // the live window.
    const QString hWnd = QString::number(frm->hWnd());
    // The pop-up menu of the tree acts on the node remembered here, and the last item of the table
    // expects this key to be handed over.
    app::State().gstrPopUpNodeKey = QStringLiteral("ALICE");
    struct Item {
        const char* menu;
        int index;
        QString runs;  // empty: nothing
    };
    // The GridOutput line ends in a blank because the print-file folder is empty in this test: the
    // blank is the separator before the second argument.
    const Item items[] = {
        {"Options", 1, {}},
        {"Options", 2, "Retrieve 0 ''"},
        {"Options", 4, "PrintPrintFile"},
        {"Options", 5, "RoutePrintFile"},
        {"Options", 6, "PrintDownLoadFile"},
        {"Options", 7, "PrintPDFFile"},
        {"Options", 8, "SendFileToo 2 " + hWnd},
        {"Options", 9, "SendFileToo 3 " + hWnd},
        {"Options", 10, "SendFileToo 4 " + hWnd},
        {"Options", 12, {}},
        {"Options", 13, "SetSelect 0"},
        {"Options", 14, "SetSelect 1"},
        {"Options", 15, {}},
        {"Options", 17, "RefreshFiles extra"},
        {"Options", 19, "MakePrintFileReady"},
        {"Options", 20, "frmChangeTitle"},
        {"Options", 21, "frmChangeOwner"},
        {"Options", 11, "GridOutput qdegItems(0) "},
        {"Options", 22, "frmDownloadPDF"},
        {"Options", 23, {}},
        {"Options", 25, "ReloadOwnUserOnly"},
        {"Pop", 0, "Retrieve 0 ''"},
        {"Pop", 2, "RoutePrintFile"},
        {"Pop", 3, "PrintPrintFile"},
        {"Pop", 4, {}},
        {"Pop", 6, "MakePrintFileReady"},
        {"Pop", 7, "frmChangeTitle"},
        {"Pop", 8, "frmChangeOwner"},
        {"Pop", 9, "frmDownloadPDF"},
        {"Pop2", 0, "ClearUserPrintFilesFromTree ALICE"},
    };
    for (const Item& item : items) {
        recorder.calls.clear();
        const QString menu = QString::fromLatin1(item.menu);
        if (menu == QLatin1String("Options"))
            frm->mnuOptions_Click(item.index);
        else if (menu == QLatin1String("Pop"))
            frm->mnuPop_Click(item.index);
        else
            frm->mnuPop2_Click(item.index);
        // An empty text stands for an empty list, so an item that should do nothing fails as soon
        // as it calls any hook.
        EXPECT_EQ(recorder.calls, item.runs.isEmpty() ? QStringList() : QStringList{item.runs})
            << item.menu << " " << item.index;
    }
    // A mark left up by one of the items would make the window drop every later Options command,
    // so it has to be down after the whole round.
    EXPECT_FALSE(app::State().booOptionsBusy);
}

TEST_F(MainCommands, PrintScreenPrintsThePictureOfTheWindow)
{
    auto sink = std::make_shared<printing::RecordingSink>();
    // The printer gets a sink that keeps finished documents in memory. The test holds its own
    // shared pointer to it and can read the result after the command has returned.
    printing::CurrentPrinter().SetSinkForTesting(sink);
    frm->mnuOptions_Click(24);
    // This stops the test when no document was finished, since the next line reads the first one.
    ASSERT_EQ(sink->Ended().size(), 1);
    EXPECT_EQ(sink->Ended()[0].pictures.size(), 1);
}

// The nested commands run inside the hook, that is, while the outer mnuOptions(20) handler is
// still on the stack. This is how a modal dialog's event loop would deliver them.
TEST_F(MainCommands, AnOptionsCommandChosenWhileAnotherRunsIsDropped)
{
    app::State().gstrChangeOwnerOption = QStringLiteral("Y");
    bool dialogUp = false;
    // The title dialog is modal: while it is up, a second Options command and a pop-up
    // command arrive through its event loop.
    app::Seams().ShowChangeTitle = [&] {
        dialogUp = true;
        // This one is an Options command and meets the mark of the running one, so it leaves no
        // line. The pop-up command after it does not look at that mark and runs.
        frm->mnuOptions(21)->trigger();
        frm->mnuPop(9)->trigger();
        EXPECT_TRUE(app::State().booOptionsBusy);
    };
    frm->mnuOptions(20)->trigger();
    ASSERT_TRUE(dialogUp);
    // The title dialog itself is not in the list, because its recording hook was replaced above.
    // The only line is the pop-up command's.
    EXPECT_EQ(recorder.calls, QStringList{"frmDownloadPDF"}) << "the pop-up menu keeps no busy mark";
    EXPECT_TRUE(MsgBoxes().Shown().empty()) << "dropped without a word";
    EXPECT_FALSE(app::State().booOptionsBusy);

    // The same item with the same settings now runs, which shows that the earlier drop came from
    // the busy mark alone.
    frm->mnuOptions(21)->trigger();
    EXPECT_EQ(recorder.calls.last(), QStringLiteral("frmChangeOwner"));
}

// A command that fails never reaches its normal end, so the marks must also come down on the way
// out through the error handler. Otherwise one error would block the Options menu, or keep files
// from opening, for the rest of the run.
TEST_F(MainCommands, TheMarksRecoverWhenTheErrorHandlerLeavesTheCommand)
{
    errortrap::ResetForTesting();
    errortrap::DavuZedi().fsDisabled = 0;
    int dialogs = 0;
    // Any answer but retry, go on, end or break leaves the procedure.
    errortrap::SetErrorDialogHandler([&] {
        ++dialogs;
        // The value 0 is none of the answers the handler knows, so the failing procedure is left
        // at once.
        return int16_t(0);
    });
    // The hook raises a runtime error in the middle of the command. The count of dialogs then
    // proves that the error went through the handler once and was not lost.
    app::Seams().RoutePrintFile = [] { rt::Raise(5); };
    frm->mnuOptions_Click(5);
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(app::State().booOptionsBusy);
    frm->mnuOptions_Click(4);
    EXPECT_EQ(recorder.calls, QStringList{"PrintPrintFile"}) << "the next Options command runs";

    app::Seams().DeletePrintFile = [] { rt::Raise(5); };
    // The answer is queued before the click because the question is asked and answered within the
    // call. With Yes the command goes on to the hook that raises.
    MsgBoxes().Answer(shell::ResultYes);
    frm->mnuOptions_Click(3);
    EXPECT_EQ(dialogs, 2);
    EXPECT_FALSE(app::State().gbooDeleteInProgress);
    EXPECT_FALSE(app::State().booOptionsBusy);
    // The retrieval hook writes RetrieveRefused while the delete mark is up, so the plain Retrieve
    // line is the proof that the mark fell.
    frm->mnuPop_Click(0);
    EXPECT_EQ(recorder.calls.last(), QStringLiteral("Retrieve 0 ''")) << "files open again";

    // The dialog handler holds a reference to the local counter and has to be taken out before
    // this function returns.
    errortrap::SetErrorDialogHandler({});
    errortrap::ResetForTesting();
}

struct DeleteCase {
    const char* what;
    bool popUp;
    int32_t selected;  // what the count of marked rows answers
    // Given to the message box before the command runs; Yes must lead to the deletion and No must
    // not.
    int answer;
    const char* prompt;
    const char* title;
};

// The question lets pending events run, so a double click made just before could open a file that
// is about to be deleted. The delete mark goes up before the rows are counted and the question is
// asked, and the retrieval refuses while it is up.
TEST_F(MainCommands, DeleteAsksUnderItsMarkAndAQueuedDoubleClickOpensNothing)
{
    // The menu uses the plural question whatever the count. The pop-up item uses it only for a
    // count above zero: 2 and 1 give "selected print files", while 0 and -1 give "Really delete
    // print file?".
    const DeleteCase cases[] = {
        {"menu, Yes", false, 0, shell::ResultYes, "Really delete selected print files?", "Delete file(s)"},
        {"menu, No", false, 0, shell::ResultNo, "Really delete selected print files?", "Delete file(s)"},
        {"pop-up, rows marked, Yes", true, 2, shell::ResultYes, "Really delete selected print files?", "Delete"},
        {"pop-up, rows marked, No", true, 1, shell::ResultNo, "Really delete selected print files?", "Delete"},
        {"pop-up, none marked, No", true, 0, shell::ResultNo, "Really delete print file?", "Delete"},
        {"pop-up, a job's files not chosen, Yes", true, -1, shell::ResultYes, "Really delete print file?", "Delete"},
    };
    for (const DeleteCase& c : cases) {
        SCOPED_TRACE(c.what);
        recorder.calls.clear();
        recorder.selected = c.selected;
        recorder.markWhileCounting = false;
        MsgBoxes().Reset();
        // One answer is scripted for each case, so a second question would find none and fail the
        // test.
        MsgBoxes().Answer(c.answer);
        // A double click on a grid row, queued while the question is open.
        QMetaObject::invokeMethod(
            frm.data(), [] { app::Seams().RetrievePrintFile(0, QString()); }, Qt::QueuedConnection);
        // The retrieval posted above has not run yet, as a queued call waits until events are
        // processed. Both roads are called directly here, without their menu actions.
        if (c.popUp)
            frm->mnuPop_Click(5);
        else
            frm->cmdDelete_Click();

        ASSERT_EQ(MsgBoxes().Shown().size(), 1u);
        EXPECT_EQ(MsgBoxes().Shown()[0].prompt, QString::fromLatin1(c.prompt));
        EXPECT_EQ(MsgBoxes().Shown()[0].title, QString::fromLatin1(c.title));
        EXPECT_EQ(MsgBoxes().Shown()[0].buttons, shell::YesNo);
        EXPECT_EQ(recorder.calls.contains("DeletePrintFile"), c.answer == shell::ResultYes);
        // Only the pop-up cases are checked for this, because there the count decides which
        // question is asked.
        if (c.popUp) {
            EXPECT_TRUE(recorder.markWhileCounting) << "the mark is set before the rows are counted";
        }
        // The list holds the refused retrieval and nothing else, so the queued call ran before the
        // command took its mark down again, and no deletion was handed over.
        if (c.answer == shell::ResultNo) {
            EXPECT_EQ(recorder.calls, QStringList{"RetrieveRefused 0 ''"}) << "the pending events ran under the mark";
        }
        EXPECT_FALSE(app::State().gbooDeleteInProgress);
        // Runs whatever is still queued, so that a late retrieval cannot land in the next case's
        // list.
        QCoreApplication::processEvents();
    }
}

struct ReadyCase {
    const char* what;
    int tab;
    int fileType;       // the local-copies tab's option
    const char* ready;  // column 4 of the report grid's current row
    // The number in the caption is the current row of the grid the tab stands for, and it is set
    // even when the item ends up disabled.
    const char* caption;
    bool enabled;
};

// The caption and the enabled state follow different rules. The caption takes its line number from
// the grid of the current tab, while the item is enabled only on the report tab, and only when
// column 4 holds exactly N, E or a single blank. The cell is neither trimmed nor changed in case,
// so two blanks or a lower-case n keep it off.
TEST_F(MainCommands, MakeReadyFollowsTheTabAndTheReadyCellExactly)
{
    const ReadyCase cases[] = {
        {"N", 0, 1, "N", "Make line 2 'Ready'", true},
        {"E", 0, 1, "E", "Make line 2 'Ready'", true},
        {"one blank", 0, 1, " ", "Make line 2 'Ready'", true},
        {"two blanks", 0, 1, "  ", "Make line 2 'Ready'", false},
        {"lower-case n", 0, 1, "n", "Make line 2 'Ready'", false},
        {"ready already", 0, 1, "Y", "Make line 2 'Ready'", false},
        {"empty", 0, 1, "", "Make line 2 'Ready'", false},
        {"job listings", 1, 1, "N", "Make line 3 'Ready'", false},
        {"report copies", 2, 1, "N", "Make line 1 'Ready'", false},
        {"job-listing copies", 2, 2, "N", "Make line 4 'Ready'", false},
        {"history: grid 3", 3, 1, "N", "Make line 4 'Ready'", false},
        {"console: caption kept", 4, 1, "N", "Make line 9 'Ready'", false},
    };
    const int rows[] = {2, 3, 1, 4};
    for (const ReadyCase& c : cases) {
        SCOPED_TRACE(c.what);
        ShowTab(c.tab);
        frm->ZRVOptionFileType()->SetValue(c.fileType);
        for (int g = 0; g < 4; ++g) {
            controls::ZRVDataGrid* grid = frm->qdegItems(g);
            grid->SetupGrid(6, 4);
            grid->SetCurrentCell(rows[g], 1);
        }
        // Only the report grid gets the cell under test. The other tabs carry an N here too, which
        // shows that a ready cell in the report grid does not enable the item for them.
        frm->qdegItems(0)->SetCellText(2, 4, QString::fromLatin1(c.ready));
        QAction* item = frm->mnuOptions(19);
        item->setText(QStringLiteral("Make line 9 'Ready'"));
        item->setEnabled(true);
        frm->mnuOptionAll_Click();
        EXPECT_EQ(item->text(), QString::fromLatin1(c.caption));
        EXPECT_EQ(item->isEnabled(), c.enabled);
        EXPECT_EQ(frm->mnuPop(6)->text(), QStringLiteral("Make File 'Ready'")) << "the pop-up item keeps its caption";
    }
}

TEST_F(MainCommands, MakeReadyStaysOffWithoutARow)
{
    frm->mnuOptions(19)->setEnabled(true);
    frm->mnuOptionAll_Click();
    EXPECT_EQ(frm->mnuOptions(19)->text(), QStringLiteral("Make line 0 'Ready'"));
    EXPECT_FALSE(frm->mnuOptions(19)->isEnabled());
}

// What is cleared depends on the tab: the report tab empties the user list and reloads the own
// user, the job-listing tab resets its six filters and the search box, and the other three tabs
// change nothing. All of it is filled before each round, so clearing too much is noticed as well.
TEST_F(MainCommands, ClearSelectionByTab)
{
    controls::ZRVDropList* filters[] = {frm->zrvdlJobNumber(), frm->zrvdlJobDate(),   frm->zrvdlJCLName(),
                                        frm->zrvdlProgramName(), frm->zrvdlJobTitle(), frm->zrvdlReportComment()};
    QStringList searched;
    // Notes the text after each change, which shows the steps in between and not just the final,
    // empty box.
    QObject::connect(frm->qtbSearchSTDLIST(), &controls::ZRVTextBox::Change, frm,
                     [&] { searched << frm->qtbSearchSTDLIST()->Text(); });
    for (int tab = 0; tab <= 4; ++tab) {
        SCOPED_TRACE(tab);
        recorder.calls.clear();
        searched.clear();
        hostlink::HostLink().gstrUserList = "ALICE   OWNUSER ";
        for (controls::ZRVDropList* filter : filters) {
            filter->LoadList({QStringLiteral("a"), QStringLiteral("b")});
            // Indexes count from 1, so 2 is the entry "b"; -1 means that nothing is chosen.
            filter->SetListIndex(2);
        }
        ShowTab(tab);
        frm->ClearSelection();
        EXPECT_EQ(hostlink::HostLink().gstrUserList.isEmpty(), tab == 0);
        EXPECT_EQ(recorder.calls, tab == 0 ? QStringList{"ReloadOwnUserOnly"} : QStringList());
        for (controls::ZRVDropList* filter : filters)
            EXPECT_EQ(filter->ListIndex(), tab == 1 ? -1 : 2) << filter->objectName().toStdString();
        // Twice, so the filter runs again even though the box was empty before.
        EXPECT_EQ(searched, tab == 1 ? QStringList({".", ""}) : QStringList());
    }
}

TEST_F(MainCommands, GridOutputGoesToThePrintFileFolderFromTheTabsGrid)
{
    hostlink::HostLink().gPrintFileFolder = QStringLiteral("/data/PrintFiles/");
    struct Case {
        int tab;
        int fileType;
        const char* grid;  // none: nothing is written
    };
    // Tabs 0 and 1 have one grid each. Tab 2 switches with the file type option, 1 leading to grid
    // 2 and 2 to grid 3. History and console write nothing.
    const Case cases[] = {{0, 1, "qdegItems(0)"}, {1, 1, "qdegItems(1)"}, {2, 1, "qdegItems(2)"},
                          {2, 2, "qdegItems(3)"}, {3, 1, nullptr},        {4, 1, nullptr}};
    for (const Case& c : cases) {
        recorder.calls.clear();
        ShowTab(c.tab);
        frm->ZRVOptionFileType()->SetValue(c.fileType);
        frm->qcbGO_Click();
        // The folder is handed on with its closing slash, just as it is stored.
        EXPECT_EQ(recorder.calls, c.grid ? QStringList{QStringLiteral("GridOutput %1 /data/PrintFiles/").arg(c.grid)}
                                         : QStringList())
            << c.tab << " " << c.fileType;
    }
}

// One menu item has two meanings, chosen by gbooJobListingsLoaded: with the listings loaded it
// opens the listing of the row's job, otherwise it picks the own user in the drop-list so that the
// listings get loaded.
TEST_F(MainCommands, TheJobListingItemOpensTheRowsListingOrLoadsTheOwnUsersListings)
{
    std::vector<int> chosen;
    hostlink::InstallBrowser(std::make_unique<UsersBrowser>(&chosen));
    // Loaded: the listing of the row's job.
    hostlink::HostLink().gbooJobListingsLoaded = true;
    frm->mnuPop_Click(1);
    EXPECT_EQ(recorder.calls, QStringList{"Retrieve 0 ''"});
    EXPECT_TRUE(hostlink::HostLink().gbooJobListingOfRow);

    // On demand: the signed-on user's own entry is chosen (first 8 characters, trailing
    // blanks cut on both sides); nothing opens.
    recorder.calls.clear();
    // Cleared by hand because the first part has set it; only then can the check below show that
    // the second road leaves it alone.
    hostlink::HostLink().gbooJobListingOfRow = false;
    hostlink::HostLink().gbooJobListingsLoaded = false;
    // The first 8 characters are "OWNUSER " and become "OWNUSER" once the blank is cut. The entry
    // "OWNUSERX" must not match by its beginning; the third entry, "OWNUSER   ", matches after its
    // own blanks are cut.
    session_.values["strServerUserName"] = QStringLiteral("OWNUSER XTRA");
    frm->ZRVDLUsers()->LoadList({QStringLiteral(" "), QStringLiteral("OWNUSERX"), QStringLiteral("OWNUSER   ")});
    frm->mnuPop_Click(1);
    EXPECT_EQ(chosen, std::vector<int>{3});
    EXPECT_TRUE(recorder.calls.isEmpty());
    EXPECT_FALSE(hostlink::HostLink().gbooJobListingOfRow);

    // The own user missing from the list: nothing changes.
    chosen.clear();
    frm->ZRVDLUsers()->LoadList({QStringLiteral(" "), QStringLiteral("ALICE")});
    frm->mnuPop_Click(1);
    EXPECT_TRUE(chosen.empty());
    EXPECT_EQ(frm->ZRVDLUsers()->ListIndex(), -1);
}

// Triggering an action flips its check mark before the handler runs, so each pair of triggers goes
// one way and back again. The first trigger shows the state the window starts in: Lines, root
// lines and hot tracking are all on.
TEST_F(MainCommands, ViewCommandsSetTheTreesLook)
{
    QTreeWidget* tree = frm->trvMenu();
    // Each item is owned by its parent and the top ones by the tree, so they go with the window
    // and need no delete.
    auto* user = new QTreeWidgetItem(tree, {QStringLiteral("ALICE")});
    auto* day = new QTreeWidgetItem(user, {QStringLiteral("2025-01-15")});
    auto* leaf = new QTreeWidgetItem(day, {QStringLiteral("PAYROLL")});
    auto* lone = new QTreeWidgetItem(tree, {QStringLiteral("BOB")});
    using namespace app::treelook;

    // Plus and Minus stays checked: Lines alternates between styles 7 and 3.
    frm->mnuView(0)->trigger();
    EXPECT_EQ(Style(tree), 3);
    EXPECT_FALSE(frm->mnuView(0)->isChecked());
    frm->mnuView(0)->trigger();
    EXPECT_EQ(Style(tree), 7);
    EXPECT_TRUE(frm->mnuView(0)->isChecked());
    // This changes the check mark without triggering the action. The next Lines command reads the
    // mark and goes from 7 straight to 1, dropping both parts.
    frm->mnuView(3)->setChecked(false);
    frm->mnuView(0)->trigger();
    EXPECT_EQ(Style(tree), 1);
    frm->mnuView(0)->trigger();
    EXPECT_EQ(Style(tree), 5);

    frm->mnuView(1)->trigger();
    EXPECT_EQ(LineStyle(tree), kTreeLines);
    EXPECT_FALSE(tree->rootIsDecorated());
    EXPECT_FALSE(frm->mnuView(1)->isChecked());
    frm->mnuView(1)->trigger();
    EXPECT_EQ(LineStyle(tree), kRootLines);
    EXPECT_TRUE(tree->rootIsDecorated());

    frm->mnuView(2)->trigger();
    EXPECT_FALSE(HotTracking(tree));
    EXPECT_FALSE(frm->mnuView(2)->isChecked());
    frm->mnuView(2)->trigger();
    EXPECT_TRUE(HotTracking(tree));

    // Expand and collapse touch the nodes with children only.
    const bool leafBefore = leaf->isExpanded();
    const bool loneBefore = lone->isExpanded();
    frm->mnuView(4)->trigger();
    EXPECT_TRUE(user->isExpanded());
    EXPECT_TRUE(day->isExpanded());
    frm->mnuView(5)->trigger();
    EXPECT_FALSE(user->isExpanded());
    EXPECT_FALSE(day->isExpanded());
    EXPECT_EQ(leaf->isExpanded(), leafBefore);
    EXPECT_EQ(lone->isExpanded(), loneBefore);
    // Updates must be on again after both commands, or the tree would stop repainting.
    EXPECT_TRUE(tree->updatesEnabled());
}

// A withheld right has to hold on every way to a command. The actions come from CommandActions
// where possible, so the check covers whatever items the window lists for that command.
TEST_F(MainCommands, EveryRoadToARefusedCommandDoesNothing)
{
    // No output right: the menu item, the pop-up item and the shortcut (which triggers
    // the same item) do nothing.
    app::State().gbooNoOutput = true;
    for (QAction* action : frm->CommandActions(MainCommand::PrintFiles))
        action->trigger();
    EXPECT_TRUE(recorder.calls.isEmpty());
    app::State().gbooNoOutput = false;
    // With the right restored both items run, so the silence before came from the right and not
    // from an item that does nothing.
    frm->mnuOptions(4)->trigger();
    frm->mnuPop(3)->trigger();
    EXPECT_EQ(recorder.calls, QStringList({"PrintPrintFile", "PrintPrintFile"}));

    // No delete right: no question is asked on any road, the grid's Delete key included
    // (a box without a scripted answer fails the test).
    app::State().gstrDeleteOption = QStringLiteral("N");
    // Both settings are needed to withhold the right, because write access alone is enough to
    // allow deleting even when the option says N.
    session::gbooModuleWrite = false;
    // A report file shown whose user no user-list entry keeps from deleting.
    hostlink::HostLink().gShownPrintFiles.resize(2);
    // The Options item, the pop-up item and the grid's Delete key, in this order; the key is
    // handed to the grid's key-up handler.
    const auto deleteRoads = [&] {
        frm->mnuOptions(3)->trigger();
        frm->mnuPop(5)->trigger();
        frm->qdegItems_KeyUp(0, controls::kVbKeyDelete, 0, 1, 1);
    };
    deleteRoads();
    EXPECT_TRUE(MsgBoxes().Shown().empty());
    // The module's write access gives it back.
    session::gbooModuleWrite = true;
    // One No for each of the three roads, so each of them has to ask exactly once.
    for (int i = 0; i < 3; ++i)
        MsgBoxes().Answer(shell::ResultNo);
    deleteRoads();
    EXPECT_EQ(MsgBoxes().Shown().size(), 3u);
    // On the history tab nothing lists files to delete.
    MsgBoxes().Reset();
    // No answer is scripted for this part, so a question asked here would fail by itself.
    ShowTab(3);
    frm->mnuOptions(3)->trigger();
    EXPECT_TRUE(MsgBoxes().Shown().empty());
    // The list was never cleared, so this also covers the three questions answered with No above.
    EXPECT_FALSE(recorder.calls.contains("DeletePrintFile"));
}

struct KeyCase {
    const char* what;
    int key;
    Qt::KeyboardModifiers modifiers;
    bool onGrid;  // pressed in the report grid rather than anywhere in the window
    // Called after the actions have been enabled, so the right is withdrawn behind the back of the
    // menu state.
    std::function<void()> rights;
    QStringList runs;
    size_t questions;  // delete questions asked (each answered No)
};

// The keys a person presses reach the commands' shortcuts; each asks the same question as
// the menus when it runs, even with its item enabled (the enabling may lag behind).
TEST_F(MainCommands, KeysAskTheSameQuestionWhenTheyRun)
{
    const auto none = [] {};
    const auto noOutput = [] { app::State().gbooNoOutput = true; };
    const auto noDownload = [] { app::State().gbooNoDownload = true; };
    // Taking the option alone would not do: write access allows deleting in spite of it.
    const auto noDelete = [] {
        app::State().gstrDeleteOption = QStringLiteral("N");
        session::gbooModuleWrite = false;
    };
    const KeyCase cases[] = {
        {"print", Qt::Key_F11, Qt::ControlModifier, false, none, {"PrintPrintFile"}, 0},
        {"print without output", Qt::Key_F11, Qt::ControlModifier, false, noOutput, {}, 0},
        {"download", Qt::Key_G, Qt::ControlModifier, false, none, {"PrintDownLoadFile"}, 0},
        {"download withheld alone", Qt::Key_G, Qt::ControlModifier, false, noDownload, {}, 0},
        {"delete", Qt::Key_F8, Qt::ControlModifier, false, none, {}, 1},
        {"delete withheld", Qt::Key_F8, Qt::ControlModifier, false, noDelete, {}, 0},
        {"the grid's Delete key", Qt::Key_Delete, Qt::NoModifier, true, none, {}, 1},
        {"the grid's Delete key withheld", Qt::Key_Delete, Qt::NoModifier, true, noDelete, {}, 0},
        {"open", Qt::Key_O, Qt::ControlModifier, false, none, {"Retrieve 0 ''"}, 0},
    };
    // Shown without its load, which would wait for a host.
    auto* main = new QuietMain;
    main->Load();
    main->Show();
    main->activateWindow();
    // Qt delivers shortcuts to the active window only, so without this wait the keys could go
    // nowhere.
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    // A report listed and current, so that deleting has a file to ask about.
    hostlink::HostLink().gShownPrintFiles.push_back(hostlink::typPrintFileEntry());
    main->qdegItems(0)->SetupGrid(2, 4);
    main->qdegItems(0)->SetCurrentCell(1, 1);
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Gives back the rights that an earlier case took away. The write access belongs to the
        // session and not to this state, so it is restored separately on the next line.
        app::ResetStateForTesting();
        session::gbooModuleWrite = true;
        recorder.calls.clear();
        MsgBoxes().Reset();
        for (size_t i = 0; i < c.questions; ++i)
            MsgBoxes().Answer(shell::ResultNo);
        // A disabled action ignores its shortcut, and then the withheld cases would pass without
        // the command ever being asked.
        for (MainCommand command : {MainCommand::PrintFiles, MainCommand::DownloadFile, MainCommand::OpenFile,
                                    MainCommand::DeleteFiles})
            for (QAction* action : main->CommandActions(command))
                action->setEnabled(true);
        c.rights();
        // keyClick sends both press and release. The Delete key goes to the grid itself, since the
        // grid's key-up handler deals with it; the other keys may come from anywhere in the
        // window.
        if (c.onGrid)
            QTest::keyClick(main->qdegItems(0), Qt::Key(c.key), c.modifiers);
        else
            QTest::keyClick(main, Qt::Key(c.key), c.modifiers);
        EXPECT_EQ(recorder.calls, c.runs);
        EXPECT_EQ(MsgBoxes().Shown().size(), c.questions);
    }
    // This window is separate from the fixture's frm, so TearDown would not remove it.
    delete main;
}

TEST_F(MainCommands, TheAboutBoxShowsModelessAndNormal)
{
    frm->mnuHelpAbout_Click();
    // The box is looked up among the loaded forms by name, as the command gives no pointer back.
    // The cast yields null when no such form is loaded or it is of another type.
    about::frmAbout* box = qobject_cast<about::frmAbout*>(controls::FindLoadedForm(QStringLiteral("frmAbout")));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_FALSE(box->isModal());
    EXPECT_EQ(box->windowModality(), Qt::NonModal);
    // Minimizing the box before the second command shows that asking again brings the same box
    // back to its normal size.
    box->setWindowState(Qt::WindowMinimized);
    frm->mnuHelpAbout_Click();
    EXPECT_FALSE(box->windowState() & Qt::WindowMinimized);
}

// ---- The File menu ---------------------------------------------------------------------

struct SelectUsersCase {
    const char* what;
    const char* loadUsers;
    bool loadUsersNow;
    // The blank entry counts too: 2 means one real user, which is the state in which only the own
    // user is loaded.
    int entries;  // in the user drop-list, its blank entry included
    bool asked;
};

// The first row meets all three conditions: the preference is "0", nothing has been loaded on
// demand and the list has two entries. Each further row breaks exactly one of them, and the
// question must then stay away.
TEST_F(MainCommands, SelectUsersAsksOnlyUnderItsThreeConditions)
{
    const SelectUsersCase cases[] = {
        {"own user only, not loaded, two entries", "0", false, 2, true},
        {"three entries", "0", false, 3, false},
        {"all users preferred", "1", false, 2, false},
        {"already loaded now", "0", true, 2, false},
    };
    for (const SelectUsersCase& c : cases) {
        SCOPED_TRACE(c.what);
        recorder.calls.clear();
        MsgBoxes().Reset();
        hostlink::HostLink().gstrLoadUsers = QString::fromLatin1(c.loadUsers);
        hostlink::HostLink().gbooLoadUsersNow = c.loadUsersNow;
        QStringList users{QStringLiteral(" ")};
        // Starts at 1 because the blank entry is already in: three entries give the blank, USER1
        // and USER2.
        for (int i = 1; i < c.entries; ++i)
            users << QStringLiteral("USER%1").arg(i);
        frm->ZRVDLUsers()->LoadList(users);
        // Scripted only where a question is due, so an unexpected one finds no answer and fails.
        if (c.asked)
            MsgBoxes().Answer(shell::ResultNo);
        frm->mnuFileChangeUser_Click();
        EXPECT_EQ(MsgBoxes().Shown().size(), c.asked ? 1u : 0u);
        // No (or no question): the user-selection window.
        EXPECT_EQ(recorder.calls, QStringList{"frmChangeUser"});
    }
}

TEST_F(MainCommands, SelectUsersYesLoadsAllUsersOnceAndNeverAsksAgain)
{
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    util::SetProcessRunningCheck([](const QString&) { return false; });
    // The diagnostic log is sent into the temporary folder, where it is read back further down.
    util::Util().strDataFolder = data.path();
    util::Util().booLoggingOn = true;
    hostlink::HostLink().gstrLoadUsers = QStringLiteral("0");
    frm->ZRVDLUsers()->LoadList({QStringLiteral(" "), QStringLiteral("OWNUSER")});

    // Answers are used in order: Yes for the question, then OK for the note that follows it.
    MsgBoxes().Answer(shell::ResultYes);
    MsgBoxes().Answer(shell::ResultOK);
    frm->mnuFileChangeUser_Click();
    ASSERT_EQ(MsgBoxes().Shown().size(), 2u);
    const shell::MsgBoxCall& question = MsgBoxes().Shown()[0];
    EXPECT_EQ(question.prompt, QStringLiteral("'All Users available to you' haven't been loaded (User preference "
                                              "setting), do you want to load all users now?"));
    EXPECT_EQ(question.title, QStringLiteral("Load Skarnel Users List..."));
    EXPECT_EQ(question.buttons, shell::YesNo);
    EXPECT_EQ(question.icon, 0);
    const shell::MsgBoxCall& note = MsgBoxes().Shown()[1];
    EXPECT_EQ(note.prompt, QStringLiteral("Please wait for Skarnel to refresh before using 'Select Users'"));
    EXPECT_EQ(note.title, QStringLiteral("Loading Users"));
    EXPECT_EQ(note.icon, shell::Information);
    EXPECT_TRUE(hostlink::HostLink().gbooLoadUsersNow);
    EXPECT_EQ(recorder.calls, QStringList{"RefreshFiles extra"}) << "the selection window is not shown";
    // The line shows False because it holds the flag as it was before the command set it. The
    // count of 2 is the blank entry plus OWNUSER.
    EXPECT_TRUE(testsupport::DiagnosticLogMessages(data.path() + QStringLiteral("/Log"))
                    .contains(QStringLiteral("Tolqa mnuFileChangeUser_Click Load all users. gbooLoadUsersNow>False"
                                             "<gstrLoadUsers>0<zrvdlusers.listcount> 2")));

    // The list has not grown yet: no second question, the window opens.
    recorder.calls.clear();
    // The preference is still "0" and the list still has two entries, so only gbooLoadUsersNow
    // keeps the question from coming again.
    frm->mnuFileChangeUser_Click();
    EXPECT_EQ(MsgBoxes().Shown().size(), 2u);
    EXPECT_EQ(recorder.calls, QStringList{"frmChangeUser"});
    util::SetProcessRunningCheck({});
}

TEST_F(MainCommands, FileExitUnloadsTheWindowAndShutsDown)
{
    rt::ScopedTestClock clock;
    auto* main = new QuietMain;
    main->Load();
    main->Show();
    util::Util().intStatusDisplayLevel = 0;
    QStringList status;
    // The display holds a reference to the local list, so it is taken out again at the end of the
    // test.
    util::SetStatusDisplay([&](const QString& line) { status << line; });
    main->mnuFileExit_Click();
    EXPECT_FALSE(main->IsLoaded());
    EXPECT_FALSE(main->isVisible());
    EXPECT_TRUE(util::Util().gbooClosing);
    // Exactly one line, although the exit both unloads the window and starts the shutdown: the
    // second must not send the window through its unload again.
    EXPECT_EQ(status.filter(QStringLiteral("Form_QueryUnload")).size(), 1);
    EXPECT_EQ(status.filter(QStringLiteral("Start saving settings")).size(), 1);
    util::SetStatusDisplay({});
    // Carries out deferred deletions now, so that none is left over for a later test.
    testsupport::SettleDeferredDeletes();
}

// ---- Closing: local copies -------------------------------------------------------------

class LocalCopiesOnClose : public MainCommands {
protected:
    void SetUp() override
    {
        MainCommands::SetUp();
        ASSERT_TRUE(dir_.isValid());
        // The path is built only once the temporary folder is known to exist, as every file of
        // these tests lies below it.
        user_ = dir_.path() + QStringLiteral("/UserFiles/SVR.hostd.PORT.7001/SMITH");
    }

    // The user's files folder with two local copies, a link in the print-file folder to a
    // file outside it, and two files elsewhere whose paths hold "PrintFiles".
    void Lay()
    {
        // The print-file folder is stored with a closing slash and the user's folder without one;
        // the tests keep that form.
        hostlink::HostLink().gPrintFileFolder = user_ + QStringLiteral("/PrintFiles/");
        util::Util().strUserFilesFolder = user_;
        for (const QString& path : {Copy(), NestedCopy(), Target(), OtherFolder(), NamedLikeIt()}) {
            QDir().mkpath(QFileInfo(path).path());
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("x");
        }
        // Lay runs once per round and the link survives each of them. QFile::link does not replace
        // an existing file, so the old link has to go first.
        QFile::remove(Link());
        ASSERT_TRUE(QFile::link(Target(), Link()));
    }

    QString Copy() const { return user_ + QStringLiteral("/PrintFiles/P0001234.txt"); }
    // Lies one folder deeper, so its removal shows that subfolders are cleaned as well.
    QString NestedCopy() const { return user_ + QStringLiteral("/PrintFiles/word/P0001234.doc"); }
    QString Link() const { return user_ + QStringLiteral("/PrintFiles/linked.txt"); }
    QString Target() const { return dir_.path() + QStringLiteral("/elsewhere/target.txt"); }
    // The folder's name begins with the same letters, so a comparison of path beginnings without
    // the closing slash would wrongly take it in.
    QString OtherFolder() const { return user_ + QStringLiteral("/PrintFilesOld/keep.txt"); }
    // Here the text is part of a file name in another folder, so searching the path for
    // "PrintFiles" would wrongly remove it.
    QString NamedLikeIt() const { return user_ + QStringLiteral("/temp/MyPrintFiles.txt"); }

    QTemporaryDir dir_;
    QString user_;
};

TEST_F(LocalCopiesOnClose, SaveLocalZeroAndTwoRemoveOnlyThePrintFileFoldersFiles)
{
    rt::ScopedTestClock clock;
    // The values 0 and 2 remove the copies on closing, while 3 and 7 leave them alone.
    const std::pair<int32_t, bool> cases[] = {{0, true}, {2, true}, {3, false}, {7, false}};
    for (const auto& [saveLocal, removed] : cases) {
        SCOPED_TRACE(saveLocal);
        // Each round ends with gbooClosing set, and an unload that finds it set does nothing, so
        // the state must be fresh before the next one.
        Reset();
        session::gZRVClass = &session_;
        Lay();
        app::State().glngSaveLocal = saveLocal;
        // Form_Unload could refuse the closing by changing this value; it has to stay 0.
        int cancel = 0;
        frm->Form_Unload(cancel);
        EXPECT_EQ(cancel, 0);
        EXPECT_TRUE(util::Util().gbooClosing) << "the shutdown followed";
        EXPECT_EQ(QFile::exists(Copy()), !removed);
        EXPECT_EQ(QFile::exists(NestedCopy()), !removed);
        EXPECT_TRUE(QFileInfo(Link()).isSymLink()) << "a link is never removed";
        EXPECT_TRUE(QFile::exists(Target())) << "nor followed";
        EXPECT_TRUE(QFile::exists(OtherFolder()));
        EXPECT_TRUE(QFile::exists(NamedLikeIt()));
    }
}

TEST_F(LocalCopiesOnClose, AnUnloadFromTheShutdownSavesAndRemovesNothing)
{
    Lay();
    // The proxy is there only to be found again: a shutdown started a second time would have
    // dropped it.
    apptest::InstallOfflineProxy();
    // The value 2 would remove the copies and the changed mark would save grid 1's widths, so both
    // would show if the closing flag were not obeyed.
    app::State().glngSaveLocal = 2;
    app::State().gbooGridColsChanged[1] = true;
    util::Util().gbooClosing = true;
    int cancel = 0;
    frm->Form_Unload(cancel);
    EXPECT_TRUE(QFile::exists(Copy()));
    EXPECT_NE(settings::Settings().gMFProxy, nullptr) << "the shutdown is not started again";
    EXPECT_TRUE(recorder.calls.isEmpty()) << "no grid widths";
    // The mark stays up because nothing was saved for it.
    EXPECT_TRUE(app::State().gbooGridColsChanged[1]);
}

// ---- Closing and Help against the settings server ----------------------------------------

const char kSeed[] = R"({
  "suited_seed": 1,
  "sessions": [{"id": "SID0001", "instance": 3,
                "values": {"strUserName": "JSMITH", "strServerUserName": "JSMITHHU", "strUserYear": "24",
                           "strServer": "hostd", "strPort": "7001", "strUserSite": "0001", "strUserDiNo": "01",
                           "lngConnectionWaitTime": 180}}],
  "help_links": [{"app": "test_app", "link": "p2vl<|>test_app<|>vid1<|>a<|>b<|>c<|>Printing reports"},
                 {"app": "test_app", "link": "p2dl<|>test_app<|>doc1<|>a<|>b<|>c<|>Skarnel manual"}]
})";

class MainWithSuited : public MainCommands {
protected:
    // These tests talk to a real server process. It must run and be selected before Open makes a
    // session, and the SID on the command line must be the one in the seed.
    void SetUp() override
    {
        MainCommands::SetUp();
        ASSERT_TRUE(QFile::exists(testsupport::SuitedProcess::Program()));
        server_.emplace(QByteArray(kSeed));
        ASSERT_TRUE(server_->Started()) << server_->Error().toStdString();
        server_->Use();
        kernel::CommandLineParms().Parse({QStringLiteral("SID=SID0001")});
    }
    // The session and the proxy are let go while the server still runs, so that what they send on
    // leaving has a receiver. Only then is the server stopped, and the window and its hooks are
    // cleaned up last.
    void TearDown() override
    {
        session::ReleaseZRVClass();
        settings::Settings().gMFProxy.reset();
        // Several rounds, because handling one event or deletion may post further ones.
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            testsupport::SettleDeferredDeletes();
        }
        // The variable belongs to the whole process, so it is removed before the next test could
        // look for a server that has stopped.
        qunsetenv("ZRVRQM_SOCKET");
        // Empty when SetUp stopped before the server was created.
        if (server_)
            server_->Shutdown();
        MainCommands::TearDown();
    }

    // The session joins the settings server and the proxy is made, as the start does.
    session::ZRVClass* Open()
    {
        session::InstallZRVClass(std::make_unique<session::ZRVClass>());
        session::ZRVClass* zrv = session::Zrv();
        EXPECT_TRUE(zrv->ZRVTVNSession());
        zrv->ZRVOpenTVN();
        // The proxy is tied to the instance number of the session, so the session has to be opened
        // first.
        auto proxy = std::make_unique<settings::MFProxy>(zrv->lngTVNInstanceID());
        proxy->Let_strSettingsUserID("JSMITH");
        proxy->Let_strSettingsAppID("VOSK");
        proxy->Let_strSettingsModID("TQPL");
        settings::Settings().gMFProxy = std::move(proxy);
        // The pointer is only lent; the installed session stays owned by the session module until
        // ReleaseZRVClass.
        return zrv;
    }

    // The calls of one member the server received, from the `from`-th call on.
    std::vector<QJsonArray> Calls(const QString& member, size_t from = 0) const
    {
        // The start index counts calls of every member, not just the one asked for, so it fits a
        // number taken from CallCount before the step under test.
        std::vector<QJsonArray> args;
        const std::vector<QJsonObject> calls = server_->Messages(QStringLiteral("call"));
        for (size_t i = from; i < calls.size(); ++i)
            if (calls[i].value(QStringLiteral("member")).toString() == member)
                args.push_back(calls[i].value(QStringLiteral("args")).toArray());
        return args;
    }
    size_t CallCount() const { return server_->Messages(QStringLiteral("call")).size(); }

    std::optional<testsupport::SuitedProcess> server_;
};

// One queued row as the server received it.
struct Row {
    QString section, key, value, desc;
    bool clear;
    bool operator==(const Row&) const = default;
};

// GoogleTest calls this when a comparison fails, so the difference between two lists is shown as
// readable rows and not as bytes.
void PrintTo(const Row& r, std::ostream* os)
{
    *os << r.section.toStdString() << "|" << r.key.toStdString() << "|" << r.value.toStdString() << "|"
        << r.desc.toStdString() << "|" << (r.clear ? "clear" : "");
}

// The row travels as its seven texts in order (user, application, module, section, key,
// value, description), then the clear flag as "1" or "0".
Row RowOf(const QJsonArray& args)
{
    // The first three texts (user, application and module) are the same for every row and are left
    // out, so section starts at position 3.
    const QJsonArray texts = args.at(0).toObject().value(QStringLiteral("A")).toArray();
    return {texts.at(3).toString(), texts.at(4).toString(), texts.at(5).toString(), texts.at(6).toString(),
            args.at(1).toString() == QLatin1String("1")};
}

// The rows are compared as a list, so their order counts as well as their content. Both rounds
// expect the same preferences; only the window's place depends on whether it is maximized.
TEST_F(MainWithSuited, ClosingQueuesThePlacePreferencesAndTreeChoicesInOrder)
{
    // Numbers keep a place for the sign, so 900 becomes " 900" and -300 becomes "-300". Only the
    // very first row carries the clear flag.
    const std::vector<Row> place = {
        {"GENERAL", "FRMMAIN.TOP", " 900", "main form - top", true},
        {"GENERAL", "FRMMAIN.LEFT", "-300", "main form - left", false},
        {"GENERAL", "FRMMAIN.WIDTH", " 9000", "main form - width", false},
        {"GENERAL", "FRMMAIN.HEIGHT", " 6000", "main form - height", false},
    };
    // Values held as text, such as "500", go out as they are, while those sent as numbers get the
    // leading blank: the font size "10.50" turns into " 10.5". Check marks travel as -1 or 0. The
    // system width of 134 is not set below and comes from the fresh state.
    const std::vector<Row> preferences = {
        {"GENERAL", "USERPRINTFILEWIDTH", " 256", "Max user print file width", false},
        {"GENERAL", "SYSTEMPRINTFILEWIDTH", " 134", "Max system print file width", false},
        {"GENERAL", "SAVELOCAL", " 3", "SaveLocal?", false},
        {"GENERAL", "DEFAULTSORT", " 2", "DefaultSort?", false},
        {"GENERAL", "ASCDSC", " 1", "ASCDSC?", false},
        {"GENERAL", "AUTOCREATEPDF", " 1", "AutoCreatePDF?", false},
        {"GENERAL", "PRINTERSLOADFAST", " 0", "PrintersLoadFast?", false},
        {"GENERAL", "LINKPRINTSTDLISTUSERS", " 1", "LinkPrintStdlistUsers?", false},
        {"GENERAL", "REMOVEONEBLANKLINEONMACRO3", " 0", "gRemoveOneBlankLineonMacro?", false},
        {"GENERAL", "USENETEXCELWORD3", " 1", "UseNetExcelWord?", false},
        {"GENERAL", "WORDFONTSIZE", " 16", "WordFontSize?", false},
        {"GENERAL", "WORDORIENT", " 1", "WordOrient?", false},
        {"GENERAL", "WORDFONTNAME", "Lucida Console", "WordFontName?", false},
        {"GENERAL", "OFFSETLINES", " 20", "offsetlines?", false},
        {"GENERAL", "NEWFILESSHOWTOP", " 0", "gNewFilesShowTop?", false},
        {"GENERAL", "NEWFILESPOPUP", " 1", "gNewFilesPopUp?", false},
        {"GENERAL", "USELOCALCOPY", " 2", "Use local copy?", false},
        {"GENERAL", "DELETEAFTERPRINTING", " 0", "Delete after printing?", false},
        {"GENERAL", "CHECKFORFILES2", " 2", "CheckForFiles time", false},
        {"GENERAL", "DEFAULTFONTSIZE", " 10.5", "strDefaultFontSize time", false},
        {"GENERAL", "PRINTDATETIMESTAMP", " 2", "Print Date and Timestamp", false},
        {"GENERAL", "MAXMONTHS3", " 6", "Max months to look back for print files", false},
        {"GENERAL", "LOADUSERS1", " 1", "Load user names", false},
        {"GENERAL", "LOADFILES1", " 0", "Auto load files", false},
        {"GENERAL", "PREVIEWMODELIMIT", "500", "gstrPreviewModeLimit", false},
        {"GENERAL", "PREVIEWMODE", "2", "gstrPreviewMode", false},
        {"GENERAL", "ONEDAYONLY", " 1", "glngOneDayOnly", false},
        {"GENERAL", "POSITIONSEARCH", "1", "gstrPositionSearch", false},
        {"GENERAL", "POSITIONSEARCHLINES", "12", "gstrPositionSearchLines", false},
        {"MOPTIONS", "FRMMAIN.MNULINES", "-1", "lines - enabled", false},
        {"MOPTIONS", "FRMMAIN.MNUROOT", "0", "roots - enabled", false},
        {"MOPTIONS", "FRMMAIN.MNUHOTTRACKING", "-1", "hot tracking - enabled", false},
        {"MOPTIONS", "FRMMAIN.MNUPLUSANDLINUS", "-1", "Plus and Minus - enabled", false},
    };
    rt::ScopedTestClock clock;
    for (const bool maximized : {false, true}) {
        SCOPED_TRACE(maximized ? "maximized" : "normal");
        Reset();
        recorder.calls.clear();
        // The unload of the previous round ended in the shutdown, so each round needs a new
        // session and proxy.
        Open();
        app::AppState& a = app::State();
        hostlink::HostLinkState& h = hostlink::HostLink();
        a.glngUserPrintFileWidth = 256;
        a.glngSaveLocal = 3;
        h.glngDefaultSort = 2;
        h.glngASCDSC = 1;
        h.glngAutoCreatePDF = 1;
        a.glngPrintersLoadFast = 0;
        a.glngLinkPrintStdlistUsers = 1;
        h.gRemoveOneBlankLineonMacro = 0;
        a.glngWordFontSize = 16;
        a.glngWordOrient = 1;
        a.gstrWordFontName = QStringLiteral("Lucida Console");
        h.glngOffsetLines = 20;
        h.gNewFilesShowTop = 0;
        h.gNewFilesPopUp = 1;
        a.glngUseLocalCopy = 2;
        a.glngDeleteAfterPrinting = 0;
        a.glngCheckForFiles = 2;
        a.strDefaultFontSize = QStringLiteral("10.50");
        a.glngPrintDateTimeStamp = 2;
        h.glngMaxMonths = 6;
        h.gstrLoadUsers = QStringLiteral("1");
        h.gstrLoadFiles = QStringLiteral("0");
        a.gstrPreviewModeLimit = QStringLiteral("500");
        a.gstrPreviewMode = QStringLiteral("2");
        a.glngOneDayOnly = 1;
        a.gstrPositionSearch = QStringLiteral("1");
        a.gstrPositionSearchLines = QStringLiteral("12");
        // Root lines is the one mark switched off, which makes its row "0" among the three "-1"
        // rows.
        frm->mnuView(1)->setChecked(false);
        // The order is left, top, width, height, whereas the rows begin with the top: -300 belongs
        // to FRMMAIN.LEFT and 900 to FRMMAIN.TOP.
        frm->MoveTwips(-300, 900, 9000, 6000);
        frm->setWindowState(maximized ? Qt::WindowMaximized : Qt::WindowNoState);
        // Only grid 1's widths changed.
        a.gbooGridColsChanged = {false, true, false, false, false, true};

        // Taken after Open, so that calls made while joining the server are not counted as part of
        // the closing.
        const size_t before = CallCount();
        int cancel = 0;
        frm->Form_Unload(cancel);
        std::vector<Row> rows;
        for (const QJsonArray& args : Calls(QStringLiteral("Request.AddSettingsUpdate"), before))
            rows.push_back(RowOf(args));
        // The place of a maximized window is not saved, so the four rows are left out and no row
        // of that round carries the clear flag.
        std::vector<Row> expected = maximized ? std::vector<Row>() : place;
        expected.insert(expected.end(), preferences.begin(), preferences.end());
        EXPECT_EQ(rows, expected);
        // Index 5 is marked as changed too, yet only grid 1 leads to a call. Afterwards all marks
        // are down, that one included.
        EXPECT_EQ(recorder.calls, QStringList{"SaveGridColsSizes qdegItems1 qdegItems(1)"});
        for (bool changed : app::State().gbooGridColsChanged)
            EXPECT_FALSE(changed);
    }
}

// Activation happens each time the window comes to the front, so the links must be fetched and
// added on the first one only, or the menu would grow with every change of window.
TEST_F(MainWithSuited, TheFirstActivationAddsTheHelpLinksOnce)
{
    Open();
    const int designed = static_cast<int>(frm->mnuHelp()->actions().size());
    frm->Form_Activate();
    const int built = static_cast<int>(frm->mnuHelp()->actions().size());
    frm->Form_Activate();
    frm->Form_Activate();
    EXPECT_EQ(static_cast<int>(frm->mnuHelp()->actions().size()), built);
    QStringList captions;
    // The entries are numbered from 1 without gaps, so the first null ends the loop.
    for (int i = 1; frm->mnuHelpMeta(i); ++i)
        captions << frm->mnuHelpMeta(i)->text().trimmed();
    EXPECT_GT(built, designed);
    EXPECT_TRUE(captions.contains(QStringLiteral("Video: Printing reports")));
    EXPECT_TRUE(captions.contains(QStringLiteral("Doc: Skarnel manual")));
    int asked = 0;
    // One message can carry several requests: they lie in the array "C" of its first argument, and
    // the name of each is its second element.
    for (const QJsonArray& args : Calls(QStringLiteral("Message.MessageToRQM")))
        for (const QJsonValue& entry : args.at(0).toObject().value(QStringLiteral("C")).toArray())
            if (entry.toArray().at(1).toString() == QLatin1String("HelpRetrieveProgramLinks"))
                ++asked;
    EXPECT_EQ(asked, 1);

    // A link's entry opens that link through the control centre.
    QAction* video = nullptr;
    for (int i = 1; frm->mnuHelpMeta(i); ++i)
        if (frm->mnuHelpMeta(i)->text().trimmed() == QLatin1String("Video: Printing reports"))
            video = frm->mnuHelpMeta(i);
    ASSERT_NE(video, nullptr);
    // The calls made so far are left out, so the list below holds just what this one click sent.
    const size_t before = CallCount();
    video->trigger();
    const std::vector<QJsonArray> opened = Calls(QStringLiteral("Message.HelpAddRequest"), before);
    ASSERT_EQ(opened.size(), 1u);
    // The seed's video link becomes the kind "video" and its own id, "vid1"; the last two texts
    // stay empty.
    EXPECT_EQ(opened[0], (QJsonArray{"video", "vid1", "", ""}));
}

// The manual does not come from the list of links: the request says "open" and names it directly,
// and the first activation, which fetches the links, is not needed for it.
TEST_F(MainWithSuited, TheManualIsAskedForByName)
{
    Open();
    frm->mnuHelpKN()->trigger();
    const std::vector<QJsonArray> asked = Calls(QStringLiteral("Message.HelpAddRequest"));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], (QJsonArray{"open", "printingreports", "", ""}));
}

}  // namespace
