// The main window's four file grids as the window wires them: the data grids answering
// through the browser's procedures, the filters' drop-lists, the Delete key, width
// changes, and the browser's procedures behind the menus' seams.

#include "TestSupport.h"

#include "app/AppState.h"
#include "app/CommandSeams.h"
#include "app/frmMain.h"
#include "app/frmMainPorts.h"
#include "browser/BrowserState.h"
#include "browser/GridColumns.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "hostlink/typPrintFileEntry.h"
#include "hostlink/typSpoolFileEntry.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/controls/ZRVListControls.h"
#include "platform/shell/MsgBox.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <vector>

namespace {

hostlink::typPrintFileEntry Report(const char* user, const char* file, const char* job)
{
    hostlink::typPrintFileEntry r;
    r.SetFileNum(file);
    r.SetUser(user);
    r.SetJobNum(job);
    r.SetProgram("PROG01");
    r.SetReady("F");
    r.SetPFileMissing("N");
    r.SetFileDate("20250131");
    r.SetFileTime("13:45:07");
    return r;
}

hostlink::typSpoolFileEntry Listing(const char* id, const char* job)
{
    hostlink::typSpoolFileEntry s;
    s.SetSpoolFileId(id);
    s.SetJobNumber(job);
    s.SetState("READY");
    return s;
}

class BrowserGrids : public ::testing::Test {
protected:
    void SetUp() override
    {
        Reset();
        browser::SetHostKindSourceForTesting([] { return QByteArray("MPE"); });
        frm = new app::frmMain();
        hostlink::InstallMainWindow(std::make_unique<app::MainWindowLink>(frm));
    }
    void TearDown() override
    {
        delete frm.data();
        Reset();
    }
    static void Reset()
    {
        app::ResetStateForTesting();
        app::ResetCommandSeamsForTesting();
        hostlink::ResetHostLinkForTesting();
        hostlink::ResetPortsForTesting();
        browser::ResetBrowserForTesting();
        browser::SetHostKindSourceForTesting({});
    }

    QPointer<app::frmMain> frm;
};

TEST_F(BrowserGrids, TheGridsAnswerThroughTheBrowser)
{
    for (int i = 0; i <= 3; ++i) {
        controls::ZRVDataGrid* grid = frm->qdegItems(i);
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->objectName(), QStringLiteral("qdegItems(%1)").arg(i));
        EXPECT_EQ(grid->GridFont().pointSizeF(), 8.25);
        EXPECT_TRUE(grid->HeaderFont().bold());
    }
    hostlink::HostLinkState& h = hostlink::HostLink();
    h.gShownPrintFiles = {hostlink::typPrintFileEntry(), Report("ANN", "101", "J00001"), Report("ANN", "102", "J00002")};
    // The host link's view of the window sizes the grid; the grid then asks the window.
    hostlink::MainWindow().GridSize(0, 2, 18);
    controls::ZRVDataGrid* reports = frm->qdegItems(0);
    EXPECT_EQ(reports->CellText(0, 17), QStringLiteral("PFile"));
    EXPECT_EQ(reports->CellValue(2, 7), QByteArray("102"));
    EXPECT_EQ(reports->CellValue(1, 8), QByteArray("01/31/2025 13:45:07"));

    // A choice in a filter drop-list rebuilds the job listings at once.
    h.gSpoolFiles = {hostlink::typSpoolFileEntry(), Listing("#O1", "J00001"), Listing("#O2", "J00002")};
    frm->SetupFilterOutputFiles();
    EXPECT_EQ(frm->qdegItems(1)->RowTotal(), 3);
    EXPECT_EQ(frm->qdegItems(1)->CellValue(2, 19), QByteArray("PROG01"));
    frm->zrvdlJobNumber()->LoadList({QStringLiteral(" "), QStringLiteral("J00002")});
    frm->zrvdlJobNumber()->SetListIndex(2);
    EXPECT_EQ(frm->qdegItems(1)->RowTotal(), 2);
    EXPECT_EQ(frm->qdegItems(1)->CellValue(1, 4), QByteArray("#O2"));
}

TEST_F(BrowserGrids, KeysWidthsAndTheMenusSeams)
{
    hostlink::HostLinkState& h = hostlink::HostLink();
    h.gShownPrintFiles = {hostlink::typPrintFileEntry(), Report("ANN", "101", "J00001"), Report("BOB", "102", "J00002")};
    h.gPrintFiles = h.gShownPrintFiles;
    controls::ZRVDataGrid* reports = frm->qdegItems(0);
    reports->SetupGrid(18, 2);

    // Delete in the report grid asks; No leaves the delete mark off again.
    testsupport::MsgBoxes().Answer(shell::ResultNo);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(reports, &press);
    QCoreApplication::sendEvent(reports, &release);
    ASSERT_EQ(testsupport::MsgBoxes().Shown().size(), 1u);
    EXPECT_EQ(testsupport::MsgBoxes().Shown()[0].prompt, QStringLiteral("Really delete selected print files?"));
    EXPECT_FALSE(app::State().gbooDeleteInProgress);

    // A width change marks its grid for the next save point.
    frm->qdegItems(2)->SetupGrid(12, 0);
    frm->qdegItems(2)->horizontalHeader()->resizeSection(3, 120);
    EXPECT_EQ(app::State().gbooGridColsChanged, (std::array<bool, 6>{false, false, true, false, false, false}));

    // Select All from the menus chooses every row of the current tab's grid.
    app::Seams().SetSelect(0);
    EXPECT_EQ(reports->CellValue(1, 3), QByteArray("Y"));
    EXPECT_EQ(reports->CellValue(2, 3), QByteArray("Y"));

    // The tree's removal of a user: its records and its node go.
    frm->trvMenu()->addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("ANN")}));
    frm->trvMenu()->addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("BOB")}));
    app::Seams().ClearUserPrintFilesFromTree(QStringLiteral("ANN"));
    ASSERT_EQ(h.gPrintFiles.size(), 2u);
    EXPECT_EQ(h.gPrintFiles[1].User(), QByteArray("BOB     "));
    ASSERT_EQ(frm->trvMenu()->topLevelItemCount(), 1);
    EXPECT_EQ(frm->trvMenu()->topLevelItem(0)->text(0), QStringLiteral("BOB"));
}

}  // namespace
