// Window places and sizes stored on the settings server that no window can take (past what a
// 32-bit value holds): the windows open at their own defaults, as with no row at all, and no
// error stands in the way of the start or of the orderly close.

#include "AppTestSupport.h"
#include "DemoRun.h"

#include "app/CommandSeams.h"
#include "browser/GridColumns.h"
#include "errortrap/DavuZedi.h"
#include "platform/controls/ZRVDataGrid.h"

#include <QScreen>

namespace {

using apptest::kChainMs;

class StoredPlaces : public apptest::DemoRunTest {
protected:
    void SetUp() override
    {
        DemoRunTest::SetUp();
        errortrap::SetErrorDialogHandler([this] {
            errors_ << errortrap::DavuZedi().fsErrorInfo[0].Description;
            return int16_t(0);
        });
    }
    void TearDown() override
    {
        DemoRunTest::TearDown();
        errortrap::SetErrorDialogHandler({});
    }
    QStringList errors_;
};

TEST_F(StoredPlaces, PlacesNoWindowCanTakeLeaveTheWindowsTheirDefaults)
{
    const std::vector<std::pair<const char*, QByteArray>> rows = {
        {"FRMMAIN.LEFT", QByteArray(120, '9')},   {"FRMMAIN.WIDTH", "1e308"},
        {"FRMMAIN.TOP", "-2147483649"},           {"FRMMAIN.HEIGHT", "99999999999999999999"},
        {"FRMVIEW1.TOP", "-2147483649"},          {"FRMVIEW1.LEFT", "99999999999999999999"},
        {"FRMVIEW1.WIDTH", "1e308"},              {"FRMVIEW1.HEIGHT", QByteArray(100, '9')},
    };
    ASSERT_TRUE(StartDistrict(FewUsers(), [&](const QByteArray& seed) {
        return apptest::SeedWithRows(seed, "GENERAL", rows, "stored by an older program");
    })) << district_->Error().toStdString();
    app::frmMain* frm = StartProgram(Until::Settled);
    ASSERT_NE(frm, nullptr);
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join(" | ").toStdString();
    const QRect screen = frm->screen()->availableGeometry();
    EXPECT_TRUE(screen.intersects(frm->frameGeometry())) << "the main window is off the screen";

    // A viewer in slot 1 reads its four rows as it loads.
    controls::ZRVDataGrid* grid = frm->qdegItems(browser::kReportGrid);
    ASSERT_TRUE(apptest::PumpUntil([&] { return grid->RowTotal() > 3; }, kChainMs));
    int row = 1;
    while (row < grid->RowTotal() && grid->CellValue(row, browser::kColPFile) != "Exists")
        ++row;
    ASSERT_LT(row, grid->RowTotal());
    grid->SetCurrentCell(row, 1);
    app::Seams().RetrievePrintFile(0, QString());
    viewer::frmView* view = apptest::ArrivedInSlotOne(kChainMs);
    ASSERT_NE(view, nullptr) << errors_.join(" | ").toStdString();
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join(" | ").toStdString();
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(screen.intersects(view->frameGeometry())) << "the viewer is off the screen";
    EXPECT_GT(view->width(), 0);

    // The close runs to its end.
    modMain::CloseDown();
    EXPECT_TRUE(apptest::PumpUntil([] { return EndsOfRun() > 0; }, kChainMs));
    EXPECT_TRUE(controls::LoadedForms().empty());
}

}  // namespace
