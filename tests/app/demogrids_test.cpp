// The browser grids on the demo road: the start routine against the demo district's
// stand-ins up to the shown main window, whose grid 0 shows the signed-on user's report
// files and grid 1 the user's job listings; a column width the user changed is saved when the window closes and comes back
// at the next start.

#include "AppTestSupport.h"
#include "DemoDistrict.h"

#include "app/CloseDown.h"
#include "app/frmMain.h"
#include "app/modMain.h"
#include "browser/GridColumns.h"
#include "platform/controls/Form.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/runtime/Clock.h"

#include <QByteArray>
#include <QHeaderView>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

using apptest::DemoDistrict;
using apptest::PumpUntil;

namespace {

constexpr int kChainMs = 90000;

int g_endsOfRun = 0;
void CountEndOfRun() { ++g_endsOfRun; }

class DemoGrids : public apptest::AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        session::gZRVClass = nullptr;
        g_endsOfRun = 0;
        modMain::SetEndOfRun(&CountEndOfRun);
    }
    void TearDown() override
    {
        if (!util::Util().gbooClosing) {
            rt::ScopedTestClock clock;
            modMain::CloseDown();
        }
        modMain::SetEndOfRun(nullptr);
        apptest::SettleReleased();
        AppTest::TearDown();
    }
    bool StartDistrict()
    {
        testsupport::HostdProcess::Options options;
        options.reports = 600;
        district_.emplace(options);
        if (!district_->Started())
            return false;
        district_->Suited().Use();
        return true;
    }
    // One run of the program up to its shown main window.
    app::frmMain* Start()
    {
        modMain::Main({QStringLiteral("SID=") + QString::fromLatin1(DemoDistrict::SessionId()),
                       QStringLiteral("PoRt=") + district_->Host().PortText()});
        if (!PumpUntil(
                [] {
                    controls::Form* main = app::mainwindow::Loaded();
                    return main && main->isVisible();
                },
                kChainMs))
            return nullptr;
        return qobject_cast<app::frmMain*>(app::mainwindow::Loaded());
    }

    std::optional<DemoDistrict> district_;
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
    g_endsOfRun = 0;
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

}  // namespace
