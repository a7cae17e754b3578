// The designer on the demo road: a payroll report of the signed-on user retrieved into the
// viewer and opened in the designer, the district's stored recipe picked from the settings
// server, and its quick report giving one row of the recipe's columns for each detail line.

#include "AppTestSupport.h"
#include "DemoRun.h"

#include "browser/GridColumns.h"
#include "designer/frmReport.h"
#include "extract/view/frmViewDownloadFile.h"
#include "app/CommandSeams.h"
#include "platform/controls/ZRVChoiceControls.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/rqm/ui/PresetDialog.h"
#include "platform/shell/MsgBox.h"

#include <QByteArray>
#include <QList>
#include <QRegularExpression>

namespace {

using apptest::kChainMs;

class DemoDesigner : public apptest::DemoRunTest {
protected:
    void TearDown() override
    {
        rqm::ui::SetPresetDialogHandler({});
        DemoRunTest::TearDown();
    }

    static designer::frmReport* ShownDesigner()
    {
        for (controls::Form* form : controls::LoadedForms())
            if (auto* window = qobject_cast<designer::frmReport*>(form); window && window->isVisible())
                return window;
        return nullptr;
    }
};

TEST_F(DemoDesigner, AStoredRecipeTurnsAPayrollReportIntoRows)
{
    ASSERT_TRUE(StartDistrict(FewUsers())) << district_->Error().toStdString();
    app::frmMain* frm = StartProgram();
    ASSERT_NE(frm, nullptr);
    controls::ZRVDataGrid* grid = frm->qdegItems(browser::kReportGrid);
    ASSERT_TRUE(apptest::PumpUntil([&] { return grid->RowTotal() > 20; }, kChainMs)) << grid->RowTotal() << " rows";

    // The first payroll register the user can open.
    int row = 0;
    for (int r = 1; r < grid->RowTotal() && !row; ++r)
        if (grid->CellValue(r, 11).startsWith("PAYROLL REGISTER") && grid->CellValue(r, browser::kColReady) == "Y" &&
            grid->CellValue(r, browser::kColPFile) == "Exists")
            row = r;
    ASSERT_GT(row, 0) << "no payroll register among the user's files";
    grid->SetCurrentCell(row, 1);
    app::Seams().RetrievePrintFile(0, QString());
    viewer::frmView* view = apptest::ArrivedInSlotOne(kChainMs);
    ASSERT_NE(view, nullptr);
    const QByteArray report = view->rtbView()->Text();

    view->OpenDownloadReportForm();
    designer::frmReport* window = nullptr;
    ASSERT_TRUE(apptest::PumpUntil([&] { return (window = ShownDesigner()) != nullptr; }, kChainMs));

    QList<QByteArray> listed;
    rqm::ui::SetPresetDialogHandler([&](const rqm::ui::PresetDialogCall& call) -> rqm::ui::PresetDialogAnswer {
        for (const rqm::ui::StoredPreset& p : call.presets)
            listed << p.name.trimmed();
        return QByteArray("PAYROLL NET PAY").leftJustified(16);
    });
    window->tbrDown_ButtonClick(2);
    EXPECT_EQ(listed, (QList<QByteArray>{"CHECKS BY PAYEE", "PAYROLL NET PAY"}));
    ASSERT_EQ(window->qgrdSpecifications(0)->CellValue(1, 1), QByteArray("A"));
    ASSERT_EQ(window->qgrdSpecifications(1)->CellValue(5, 6), QByteArray("Net"));

    window->qcbPreviewMode()->SetValue(0);
    window->tbrDown_ButtonClick(4);
    auto* quick =
        qobject_cast<extract::frmViewDownloadFile*>(controls::FindLoadedForm(QStringLiteral("frmViewDownloadFile")));
    ASSERT_NE(quick, nullptr);
    const QList<QByteArray> rows = quick->rtbViewReport()->Text().split('\n');
    ASSERT_GT(rows.size(), 2);
    // Each header is followed by the delimiter, as the writer writes them.
    EXPECT_EQ(rows[0].trimmed(), QByteArray("Employee,ID,Gross,Tax,Net,"));

    // One row for each detail line of the report, its fields the line's pieces as they stand.
    const QRegularExpression detail(QStringLiteral("^ (.{30})(\\d{6})  (.{10}) (.{10}) (.{11}) *$"));
    QList<QByteArray> want;
    for (const QByteArray& line : report.split('\n')) {
        const QRegularExpressionMatch m = detail.match(QString::fromLatin1(line.chopped(line.endsWith('\r') ? 1 : 0)));
        if (!m.hasMatch())
            continue;
        QByteArray fields;
        for (int k = 1; k <= 5; ++k)
            fields += (k > 1 ? "," : "") + ("\"" + m.captured(k).toLatin1() + "\"");
        want << fields;
    }
    ASSERT_GT(want.size(), 10);
    QList<QByteArray> got;
    for (const QByteArray& r : rows.mid(1))
        if (!r.trimmed().isEmpty())
            got << r.chopped(r.endsWith('\r') ? 1 : 0);
    EXPECT_EQ(got, want);
    EXPECT_TRUE(testsupport::MsgBoxes().Shown().empty()) << testsupport::MsgBoxes().Shown()[0].prompt.toStdString();
}

}  // namespace
