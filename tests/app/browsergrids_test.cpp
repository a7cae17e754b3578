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
#include "browser/Tree.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "hostlink/typPrintFileEntry.h"
#include "hostlink/typSpoolFileEntry.h"
#include "pdf/frmDownloadPDF.h"
#include "platform/controls/Form.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/controls/ZRVListControls.h"
#include "platform/controls/ZRVTextBox.h"
#include "platform/registry/Registry.h"
#include "platform/shell/MsgBox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QList>
#include <QStringList>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPoint>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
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

    // The menus' grid output: the grid's own file of its captions and rows, in the folder.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    app::Seams().GridOutput(reports, folder.path() + QStringLiteral("/"));
    const QStringList written = QDir(folder.path()).entryList(QDir::Files);
    ASSERT_EQ(written.size(), 1);
    QFile output(folder.filePath(written[0]));
    ASSERT_TRUE(output.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = output.readAll().split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines[0].contains("PFile"));
    EXPECT_TRUE(lines[2].contains("\t102\t"));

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
    // The listed files' user may not have files deleted: the key asks nothing.
    h.gServerUserAccessEntries = {QByteArray(), QByteArray("TVNKNU01ANN     N")};
    QCoreApplication::sendEvent(reports, &press);
    QCoreApplication::sendEvent(reports, &release);
    EXPECT_EQ(testsupport::MsgBoxes().Shown().size(), 1u);
    h.gServerUserAccessEntries = {QByteArray()};

    // A width change marks its grid for the next save point.
    frm->qdegItems(2)->SetupGrid(12, 0);
    frm->qdegItems(2)->horizontalHeader()->resizeSection(3, 120);
    EXPECT_EQ(app::State().gbooGridColsChanged, (std::array<bool, 6>{false, false, true, false, false, false}));

    // Select All from the menus chooses every row of the current tab's grid.
    app::Seams().SetSelect(0);
    EXPECT_EQ(reports->CellValue(1, 3), QByteArray("Y"));
    EXPECT_EQ(reports->CellValue(2, 3), QByteArray("Y"));

    // The tree's removal of a user: its records and its node go.
    // A user's top node has the user name as its key and its text.
    for (const QString& user : {QStringLiteral("ANN"), QStringLiteral("BOB")})
        frm->trvMenu()->AddNode(nullptr, user, user, user, true);
    frm->trvMenu()->AddNode(frm->trvMenu()->Node(QStringLiteral("ANN")), QStringLiteral("ANN.files"),
                            QStringLiteral("All Files"), QStringLiteral("ANN"), false);
    app::Seams().ClearUserPrintFilesFromTree(QStringLiteral("ANN"));
    ASSERT_EQ(h.gPrintFiles.size(), 2u);
    EXPECT_EQ(h.gPrintFiles[1].User(), QByteArray("BOB     "));
    ASSERT_EQ(frm->trvMenu()->topLevelItemCount(), 1);
    EXPECT_EQ(frm->trvMenu()->topLevelItem(0)->text(0), QStringLiteral("BOB"));
    EXPECT_FALSE(frm->trvMenu()->NodeExists(QStringLiteral("ANN.files")));
}

TEST_F(BrowserGrids, DownloadPDFTakesTheCurrentRowOfTheReportGrid)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    registry::DeleteSetting(QStringLiteral("TVN"), QStringLiteral("DOWNLOADPDF"));
    hostlink::HostLinkState& h = hostlink::HostLink();
    h.gPrintFileFolder = folder.path() + QStringLiteral("/");
    h.gShownPrintFiles = {hostlink::typPrintFileEntry(), Report("ANN", "101", "J00001"), Report("ANN", "102", "J00002")};
    hostlink::MainWindow().GridSize(0, 2, 18);
    frm->qdegItems(0)->SetCurrentCell(2, 1);

    // The window is modal: it is read and closed from inside its own loop.
    QString name;
    QTimer::singleShot(0, frm.data(), [&] {
        pdf::frmDownloadPDF* window = nullptr;
        for (controls::Form* form : controls::LoadedForms())
            if (auto* download = qobject_cast<pdf::frmDownloadPDF*>(form))
                window = download;
        ASSERT_NE(window, nullptr);
        name = window->findChild<controls::ZRVTextBox*>(QStringLiteral("txtDownloadName"))->Text();
        window->cmdExit_Click();
    });
    app::Seams().ShowDownloadPDF();
    // Program and file number of row 2, not of row 1.
    EXPECT_EQ(name, h.gPrintFileFolder + QStringLiteral("PROG01-102.pdf"));
    registry::DeleteSetting(QStringLiteral("TVN"), QStringLiteral("DOWNLOADPDF"));
}

TEST_F(BrowserGrids, APersonsClicksReachTheWindowsCommandsAndPopUpMenu)
{
    hostlink::HostLinkState& h = hostlink::HostLink();
    h.gShownPrintFiles = {hostlink::typPrintFileEntry(), Report("ANN", "101", "J00001"), Report("ANN", "102", "J00002")};
    QStringList opened;
    app::Seams().RetrievePrintFile = [&opened](int32_t from, const QString& name) {
        opened << QStringLiteral("%1 '%2'").arg(from).arg(name);
    };
    frm->resize(1000, 700);
    frm->show();
    hostlink::MainWindow().GridSize(0, 2, 18);
    controls::ZRVDataGrid* reports = frm->qdegItems(0);
    QCoreApplication::processEvents();
    const QPoint cell = reports->visualRect(reports->model()->index(1, 6)).center();

    // A double click on a ready report file that the host has opens the current row.
    QTest::mouseClick(reports->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(reports->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseRelease(reports->viewport(), Qt::LeftButton, {}, cell);
    EXPECT_EQ(reports->ActiveRow(), 2);
    EXPECT_EQ(opened, QStringList{"0 ''"});

    // A right click prepares the window's own pop-up menu for that line and shows it.
    bool shown = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, frm.data(), [&] {
        if (frm->mnuPopAll()->isVisible()) {
            shown = true;
            frm->mnuPopAll()->close();
        }
    });
    closer.start(10);
    QTest::mouseClick(reports->viewport(), Qt::RightButton, {}, cell);
    closer.stop();
    EXPECT_TRUE(shown);
    EXPECT_EQ(frm->mnuPop(0)->text(), QStringLiteral("Open file on line 2"));
    EXPECT_EQ(frm->mnuPop(3)->text(), QStringLiteral("Print file on line 2"));
    EXPECT_EQ(frm->mnuPop(6)->text(), QStringLiteral("Make line 2 'Ready'"));
    EXPECT_TRUE(frm->mnuPop(0)->isEnabled());
    EXPECT_FALSE(frm->mnuPop(6)->isEnabled());
    EXPECT_TRUE(frm->mnuPop(2)->isEnabled());
    EXPECT_TRUE(frm->mnuPop(3)->isEnabled());

    // Without the route and print rights the pop-up offers neither, as the toolbar does not.
    app::State().gbooNoRoute = true;
    app::State().gbooNoPrint = true;
    shown = false;
    closer.start(10);
    QTest::mouseClick(reports->viewport(), Qt::RightButton, {}, cell);
    closer.stop();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(frm->mnuPop(0)->isEnabled());
    EXPECT_FALSE(frm->mnuPop(2)->isEnabled());
    EXPECT_FALSE(frm->mnuPop(3)->isEnabled());
}

// The pop-up shows what the row under the pointer allows, also when the button's release
// comes in while the press that moved the current row is still being handled (a quick
// click: both wait in the queue, and the row change lets events run).
TEST_F(BrowserGrids, ThePopUpFollowsTheRowTheRightClickSelects)
{
    hostlink::HostLinkState& h = hostlink::HostLink();
    hostlink::typPrintFileEntry withPdf = Report("ANN", "101", "J00001");
    withPdf.SetPdfFlag("Y");
    hostlink::typPrintFileEntry withoutPdf = Report("ANN", "102", "J00002");
    withoutPdf.SetPdfFlag("N");
    h.gShownPrintFiles = {hostlink::typPrintFileEntry(), withPdf, withoutPdf};
    frm->resize(1000, 700);
    frm->show();
    hostlink::MainWindow().GridSize(0, 2, 18);
    controls::ZRVDataGrid* reports = frm->qdegItems(0);
    QCoreApplication::processEvents();
    ASSERT_EQ(reports->CellValue(1, browser::kColPdf), QByteArray("Yes"));
    ASSERT_EQ(reports->CellValue(2, browser::kColPdf), QByteArray("No"));

    // What the pop-up offered while it was shown.
    struct Shown {
        bool seen = false;
        bool downloadPdf = false;
        QString open;
    };
    auto rightClick = [&](int row, bool queued) {
        Shown shown;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, frm.data(), [&] {
            if (frm->mnuPopAll()->isVisible()) {
                shown = {true, frm->mnuPop(9)->isEnabled(), frm->mnuPop(0)->text()};
                frm->mnuPopAll()->close();
            }
        });
        closer.start(10);
        QWidget* viewport = reports->viewport();
        const QPoint cell = reports->visualRect(reports->model()->index(row - 1, 6)).center();
        if (queued) {
            for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
                QCoreApplication::postEvent(
                    viewport, new QMouseEvent(type, QPointF(cell), QPointF(viewport->mapToGlobal(cell)), Qt::RightButton,
                                              type == QEvent::MouseButtonPress ? Qt::RightButton : Qt::NoButton,
                                              Qt::NoModifier));
            QCoreApplication::processEvents();
        } else {
            QTest::mouseClick(viewport, Qt::RightButton, {}, cell);
        }
        closer.stop();
        return shown;
    };
    for (bool queued : {false, true}) {
        for (const std::vector<int>& order : {std::vector<int>{1, 2, 1}, std::vector<int>{2, 1, 2}}) {
            reports->SetCurrentCell(order[0] == 1 ? 2 : 1, 1);
            for (int row : order) {
                SCOPED_TRACE(testing::Message() << (queued ? "queued" : "one by one") << ", row " << row);
                const Shown shown = rightClick(row, queued);
                ASSERT_TRUE(shown.seen);
                EXPECT_EQ(shown.open, QStringLiteral("Open file on line %1").arg(row));
                EXPECT_EQ(shown.downloadPdf, row == 1);
                EXPECT_EQ(reports->ActiveRow(), row);
            }
        }
    }
}

}  // namespace
