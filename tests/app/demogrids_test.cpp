// The browser grids on the demo road: the start routine against the demo district's
// stand-ins up to the shown main window, whose grid 0 shows the signed-on user's report
// files and grid 1 the user's job listings; a column width the user changed is saved when
// the window closes and comes back at the next start. And the demo district as a new user
// meets it: the first rows of the report grid open in the viewer, their pages are found,
// their PDFs download.

#include "AppTestSupport.h"
#include "DemoRun.h"

#include "PdfCheck.h"

#include "app/CloseDown.h"
#include "app/CommandSeams.h"
#include "app/frmMain.h"
#include "app/modMain.h"
#include "browser/GridColumns.h"
#include "hostlink/CSocketPVRT.h"
#include "pdf/frmDownloadPDF.h"
#include "platform/controls/Form.h"
#include "platform/controls/StatusBar.h"
#include "platform/controls/ZRVChoiceControls.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/controls/ZRVTextBox.h"
#include "platform/runtime/Clock.h"
#include "viewer/frmView.h"
#include "viewer/rtbView.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <optional>

using apptest::DemoDistrict;
using apptest::PumpUntil;

namespace {

using apptest::kChainMs;

class DemoGrids : public apptest::DemoRunTest {
protected:
    static testsupport::HostdProcess::Options Small() { return Reports(600); }
    bool StartDistrict(testsupport::HostdProcess::Options options = Small())
    {
        return DemoRunTest::StartDistrict(options);
    }
    // One run of the program up to its shown main window.
    app::frmMain* Start() { return StartProgram(); }
};

TEST_F(DemoGrids, TheUsersReportFilesAreTheRowsOfTheReportGrid)
{
    ASSERT_TRUE(StartDistrict()) << district_->Error().toStdString();
    app::frmMain* frm = Start();
    ASSERT_NE(frm, nullptr) << district_->Codes().join(' ').toStdString();
    controls::ZRVDataGrid* grid = frm->qdegItems(browser::kReportGrid);
    ASSERT_TRUE(PumpUntil([&] { return grid->RowTotal() > 1; }, kChainMs)) << "grid 0 has no rows";
    EXPECT_TRUE(grid->isVisible());
    ASSERT_EQ(grid->ColumnTotal(), browser::kGridColumnCount[browser::kReportGrid]);

    // One row per shown report file with a file number, in list order, with the record's texts.
    const hostlink::HostLinkState& h = hostlink::HostLink();
    std::vector<size_t> shown;
    for (size_t k = 1; k < h.gShownPrintFiles.size(); ++k)
        if (!h.gShownPrintFiles[k].FileNum().trimmed().isEmpty())
            shown.push_back(k);
    ASSERT_EQ(static_cast<size_t>(grid->RowTotal() - 1), shown.size());
    QSet<QByteArray> users;
    for (size_t i = 0; i < shown.size(); ++i) {
        const int row = static_cast<int>(i) + 1;
        const hostlink::typPrintFileEntry& record = h.gShownPrintFiles[shown[i]];
        EXPECT_EQ(grid->CellValue(row, browser::kColFileNum), record.FileNum().trimmed()) << row;
        EXPECT_EQ(grid->CellValue(row, browser::kColJob), record.JobNum()) << row;
        EXPECT_EQ(grid->CellValue(row, browser::kColSlct), QByteArray("N")) << row;
        users.insert(grid->CellValue(row, 14).trimmed());
    }
    EXPECT_EQ(users, QSet<QByteArray>{district_->OwnUser()});
    EXPECT_EQ(grid->CellText(0, browser::kColPFile), QStringLiteral("PFile"));
    // A host of the Linux kind has no group or account to show.
    EXPECT_TRUE(grid->isColumnHidden(browser::kColGroup - 1));

    // The user's job listings, loaded at start, are the rows of grid 1, shown on its tab.
    ASSERT_GT(h.gSpoolFiles.size(), 1u);
    controls::ZRVDataGrid* listings = frm->qdegItems(browser::kJobGrid);
    EXPECT_FALSE(listings->isHidden());
    ASSERT_EQ(static_cast<size_t>(listings->RowTotal()), h.gShownSpoolFiles.size());
    for (size_t k = 1; k < h.gShownSpoolFiles.size(); ++k)
        EXPECT_EQ(listings->CellValue(static_cast<int>(k), 5), h.gShownSpoolFiles[k].JobNumber()) << k;
}

TEST_F(DemoGrids, AWidthTheUserChangedComesBackAtTheNextStart)
{
    ASSERT_TRUE(StartDistrict()) << district_->Error().toStdString();
    app::frmMain* frm = Start();
    ASSERT_NE(frm, nullptr) << district_->Codes().join(' ').toStdString();
    controls::ZRVDataGrid* grid = frm->qdegItems(browser::kReportGrid);
    ASSERT_TRUE(PumpUntil([&] { return grid->RowTotal() > 1; }, kChainMs)) << "grid 0 has no rows";

    // The user drags "Report Title" (column 11) wider, then closes the window.
    constexpr int kColumn = 11;
    const int pixels = grid->horizontalHeader()->sectionSize(kColumn - 1) + 40;
    grid->horizontalHeader()->resizeSection(kColumn - 1, pixels);
    ASSERT_TRUE(app::State().gbooGridColsChanged[browser::kReportGrid]);
    const int16_t twips = static_cast<int16_t>(controls::PixelsToTwips(pixels));
    frm->close();
    ASSERT_TRUE(PumpUntil([] { return util::Util().gbooClosing && !app::mainwindow::Loaded(); }, kChainMs));
    apptest::SettleReleased();

    // The next start of the program.
    Reset();
    session::gZRVClass = nullptr;
    EndsOfRun() = 0;
    modMain::SetEndOfRun(&CountEndOfRun);
    frm = Start();
    ASSERT_NE(frm, nullptr) << district_->Codes().join(' ').toStdString();
    grid = frm->qdegItems(browser::kReportGrid);
    EXPECT_EQ(grid->WidthMode(), controls::ZRVDataGrid::kWidthModeKept);
    const std::vector<int16_t> widths = grid->ColumnWidths();
    ASSERT_GT(widths.size(), static_cast<size_t>(kColumn));
    EXPECT_EQ(widths[kColumn], twips);
    ASSERT_TRUE(PumpUntil([&] { return grid->RowTotal() > 1; }, kChainMs)) << "grid 0 has no rows";
    EXPECT_EQ(grid->horizontalHeader()->sectionSize(kColumn - 1), pixels);
}

// The heading that Search for Page selects for `page` in the viewer, after the page box.
QByteArray SoughtPage(viewer::frmView& view, int page)
{
    view.txtPage()->setText(QString::number(page));
    view.mnuOptions_Click(19);
    return view.rtbView()->SelText();
}

// The signed-on user's first rows are the files a new user tries first.
TEST_F(DemoGrids, TheUsersFirstRowsOpenFindTheirPagesAndDownloadTheirPdfs)
{
    if (!pdftest::PopplerAvailable())
        GTEST_SKIP() << "pdfinfo is not installed";
    ASSERT_TRUE(StartDistrict(FewUsers())) << district_->Error().toStdString();
    app::frmMain* frm = Start();
    ASSERT_NE(frm, nullptr) << district_->Codes().join(' ').toStdString();
    controls::ZRVDataGrid* grid = frm->qdegItems(browser::kReportGrid);
    constexpr int kRows = 20;
    ASSERT_TRUE(PumpUntil([&] { return grid->RowTotal() > kRows; }, kChainMs)) << grid->RowTotal() << " rows";
    testsupport::MsgBoxes().Reset();
    QTemporaryDir pdfs;
    ASSERT_TRUE(pdfs.isValid());
    int withPdf = 0;
    for (int row = 1; row <= kRows; ++row) {
        const QByteArray file = grid->CellValue(row, browser::kColFileNum);
        SCOPED_TRACE(QStringLiteral("row %1, file %2").arg(row).arg(QString::fromLatin1(file)).toStdString());
        EXPECT_EQ(grid->CellValue(row, browser::kColReady), QByteArray("Y"));
        EXPECT_EQ(grid->CellValue(row, browser::kColPFile), QByteArray("Exists"));

        grid->SetCurrentCell(row, 1);
        app::Seams().RetrievePrintFile(0, QString());
        viewer::frmView* view = apptest::ArrivedInSlotOne(kChainMs);
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(view->rtbView()->Text().contains("DISTRICT 01"));
        // "Pages(Lines): 1/<last> (<lines>)": every page's heading is found by its number.
        const QString range = view->sbrView(1)->Panel(1).Text();
        const int last = range.section(QLatin1Char('/'), 1).section(QLatin1Char(' '), 0, 0).toInt();
        ASSERT_GE(last, 2) << range.toStdString();
        EXPECT_EQ(SoughtPage(*view, 2), "PAGE" + QByteArray::number(2).rightJustified(6));
        EXPECT_EQ(SoughtPage(*view, last), "PAGE" + QByteArray::number(last).rightJustified(6));
        EXPECT_TRUE(testsupport::MsgBoxes().Shown().empty()) << testsupport::MsgBoxes().Shown()[0].prompt.toStdString();
        view->Unload();
        testsupport::SettleDeferredDeletes();

        if (grid->CellValue(row, browser::kColPdf) != "Yes")
            continue;
        ++withPdf;
        // The window is modal: it is driven from inside its own loop, closing by itself.
        QString name;
        QTimer::singleShot(0, frm, [&] {
            for (controls::Form* form : controls::LoadedForms())
                if (auto* download = qobject_cast<pdf::frmDownloadPDF*>(form)) {
                    auto* box = download->findChild<controls::ZRVTextBox*>(QStringLiteral("txtDownloadName"));
                    name = pdfs.filePath(file + QStringLiteral(".pdf"));
                    box->SetText(name);
                    download->findChild<controls::ZRVChkBox*>(QStringLiteral("chkOpen"))->SetValue(0);
                    download->cmdDownload_Click();
                    if (download->IsLoaded())
                        download->cmdExit_Click();
                }
        });
        app::Seams().ShowDownloadPDF();
        ASSERT_FALSE(name.isEmpty()) << "no download window";
        EXPECT_TRUE(pdftest::PdfInfoAccepts(name));
    }
    EXPECT_GT(withPdf, 0) << "the first rows show no PDF";
}

}  // namespace
