// Every window of the program on the demo road, loaded with what it shows there: no caption
// (label, button, check box, option, frame caption, tab, column header) needs more room
// than its box gives it at the program's fonts, and each window fits the screen.

#include "AppTestSupport.h"
#include "DemoRun.h"
#include "TextRoom.h"

#include "about/frmAbout.h"
#include "admin/frmChangeUser.h"
#include "admin/frmDelete.h"
#include "admin/frmPassword.h"
#include "app/CloseDown.h"
#include "app/frmMain.h"
#include "extract/view/frmViewDownloadFile.h"
#include "app/modMain.h"
#include "browser/GridColumns.h"
#include "designer/frmAskGroupAndLine.h"
#include "designer/frmMakeMask.h"
#include "designer/frmReport.h"
#include "output/frmOrder.h"
#include "pdf/PdfWindows.h"
#include "pdf/frmText2PDF.h"
#include "platform/controls/Form.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/runtime/Clock.h"
#include "printing/dlgAddProfile.h"
#include "printing/dlgDelReportFiles.h"
#include "printing/frmPrint.h"
#include "printing/frmPrintOptions.h"
#include "ui/frmSplash.h"
#include "util/UtilState.h"
#include "viewer/frmView.h"
#include "viewer/rtbView.h"

#include <QAction>
#include <QGuiApplication>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <functional>
#include <optional>

using apptest::DemoDistrict;
using apptest::PumpUntil;

namespace {

constexpr int kChainMs = 90000;
constexpr int kWindowMs = 30000;

class TextFit : public apptest::DemoRunTest {
protected:
    app::frmMain* Start() { return StartDistrict() ? StartProgram() : nullptr; }

    // Opens a window by `open` (which may run it modally), checks it once it shows and
    // `ready` holds, with `prepare` run on it first, and hides it again. Waiting for `ready`
    // happens on the watch's own ticks: a pump of ours inside the program's own event pump
    // (a reply handler letting events run) would hold back the very replies it waits for.
    void Check(const QString& name, const std::function<void()>& open,
               const std::function<void(QWidget*)>& prepare = {},
               const std::function<bool(QWidget*)>& ready = {})
    {
        SCOPED_TRACE(name.toStdString());
        bool checked = false;
        QTimer watch;
        watch.setInterval(50);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            controls::Form* form = controls::FindLoadedForm(name);
            if (checked || !form || !form->isVisible() || (ready && !ready(form)))
                return;
            checked = true;
            if (prepare)
                prepare(form);
            QCoreApplication::processEvents();
            Expect(name, form);
            form->hide();
        });
        watch.start();
        open();
        EXPECT_TRUE(PumpUntil([&] { return checked; }, kWindowMs))
            << (ready ? "the window did not show or did not get ready" : "the window did not show");
    }

    static void Expect(const QString& name, QWidget* window)
    {
        // ZRV_WINDOW_SHOTS=<folder> keeps a picture of each window checked, for a person to look at.
        if (const QString shots = qEnvironmentVariable("ZRV_WINDOW_SHOTS"); !shots.isEmpty())
            window->grab().save(QStringLiteral("%1/%2.png").arg(shots, ShotName(name, window)));
        const std::vector<testsupport::Overflow> overflows = testsupport::TextOverflows(window);
        EXPECT_TRUE(overflows.empty()) << testsupport::Describe(name, overflows).toStdString();
        if (const QScreen* screen = window->screen()) {
            const QRect area = screen->availableGeometry();
            EXPECT_TRUE(area.contains(window->frameGeometry()))
                << name.toStdString() << " lies outside the screen: " << window->frameGeometry().width() << "x"
                << window->frameGeometry().height();
        }
    }

    static QString ShotName(const QString& name, QWidget* window)
    {
        const auto* tabs = window->findChild<QTabWidget*>(QStringLiteral("SSTab1"));
        return tabs ? QStringLiteral("%1-tab%2").arg(name).arg(tabs->currentIndex()) : name;
    }

    static void Trigger(app::frmMain* main, app::MainCommand command)
    {
        const QList<QAction*> actions = main->CommandActions(command);
        ASSERT_FALSE(actions.isEmpty());
        actions.first()->trigger();
    }
};

TEST_F(TextFit, EveryWindowKeepsItsCaptionsInsideTheirBoxes)
{
    app::frmMain* main = Start();
    ASSERT_NE(main, nullptr) << (district_ ? district_->Codes().join(' ').toStdString() : std::string());
    controls::ZRVDataGrid* grid = main->qdegItems(browser::kReportGrid);
    ASSERT_TRUE(PumpUntil([&] { return grid->RowTotal() > 1; }, kChainMs)) << "no demo rows";
    grid->SetCurrentCell(1, 1);
    Expect(QStringLiteral("frmMain"), main);

    using app::MainCommand;
    // The viewer once its report has come: its buttons show then.
    Check(
        QStringLiteral("frmView"), [&] { Trigger(main, MainCommand::OpenFile); },
        {}, [](QWidget* window) {
            const viewer::rtbView* text = qobject_cast<viewer::frmView*>(window)->rtbView();
            return !text->Text().isEmpty() && !text->Loading();
        });
    Check(QStringLiteral("frmPrint"), [&] { printing::PrintDialogForm().Show(true); });
    Check(QStringLiteral("dlgAddProfile"),
          [&] { (new printing::dlgAddProfile(printing::PrintDialogForm()))->Show(true); });
    Check(QStringLiteral("frmRoute"), [&] { Trigger(main, MainCommand::Route); });
    Check(QStringLiteral("frmText2PDF"), [&] { controls::FormInstance<pdf::frmText2PDF>().Show(true); });
    Check(QStringLiteral("frmDownloadPDF"), [&] { pdf::ShowDownloadPDF(); });
    Check(QStringLiteral("frmUserPref"), [&] { Trigger(main, MainCommand::Preferences); });
    Check(QStringLiteral("frmChangeUser"), [&] { controls::FormInstance<admin::frmChangeUser>().Show(true); });
    Check(QStringLiteral("frmChangeTitle"), [&] { Trigger(main, MainCommand::ChangeTitle); });
    Check(QStringLiteral("frmChangeOwner"), [&] { Trigger(main, MainCommand::ChangeOwner); });
    Check(QStringLiteral("frmPassword"), [&] { (new admin::frmPassword(main))->Show(true); });
    Check(QStringLiteral("dlgSetMonths"), [&] { Trigger(main, MainCommand::SetSearchMonths); });
    for (int tab = 0; tab < 3; ++tab)
        Check(
            QStringLiteral("frmAbout"), [&] { Trigger(main, MainCommand::About); },
            [tab](QWidget* box) { box->findChild<QTabWidget*>(QStringLiteral("SSTab1"))->setCurrentIndex(tab); });
    Check(QStringLiteral("frmOrder"), [&] { output::OrderDialog().Show(true); });
    Check(QStringLiteral("frmDelete"), [&] { (new admin::frmDelete())->Show(true); });
    Check(QStringLiteral("dlgDelReportFiles"), [&] { (new printing::dlgDelReportFiles())->Show(true); });
    Check(QStringLiteral("frmPrintOptions"), [&] { (new printing::frmPrintOptions())->Show(true); });
    Check(QStringLiteral("frmStatus"), [&] { Trigger(main, MainCommand::ShowStatus); });
    Check(QStringLiteral("frmSplash"), [&] { controls::FormInstance<ui::frmSplash>().Show(false); });
    Check(QStringLiteral("frmViewDownloadFile"),
          [&] { controls::FormInstance<extract::frmViewDownloadFile>().Show(false); });

    // The report designer with a group and a column, on both tabs, and its two tool windows.
    QPointer<designer::frmReport> report = new designer::frmReport();
    report->Load();
    report->rtbReport()->SetText(QByteArray("INVOICE 0042  ACME SUPPLY CO      12/01/26      1,234.50\r\n"));
    controls::ZRVDataGrid* groups = report->qgrdSpecifications(0);
    for (int c = 1; c <= 7; ++c)
        groups->SetCellText(1, c, QStringList{"A", "1", "Include", "@@@@@@@~####", "Yes", "1", "12"}[c - 1]);
    controls::ZRVDataGrid* columns = report->qgrdSpecifications(1);
    for (int c = 1; c <= 6; ++c)
        columns->SetCellText(1, c, QStringList{"A", "1", "15", "32", "Upshift", "Customer"}[c - 1]);
    for (int tab = 0; tab < 2; ++tab)
        Check(
            QStringLiteral("frmReport"), [&] { report->Show(); },
            [tab](QWidget* window) { window->findChild<QTabWidget*>(QStringLiteral("SSTab1"))->setCurrentIndex(tab); });
    Check(QStringLiteral("frmMakeMask"), [&] {
        designer::frmMakeMask& editor = designer::frmMakeMask::Instance(report);
        editor.SetString(QString(11, QLatin1Char(' ')) + QStringLiteral("@@@@@@@~####"));
        editor.SetCaption(QStringLiteral("A"));
        editor.Show(true);
        editor.CloseMe();
    });
    Check(QStringLiteral("frmAskGroupAndLine"), [&] {
        designer::frmAskGroupAndLine& dialog = controls::FormInstance<designer::frmAskGroupAndLine>();
        dialog.AttachReportForm(report);
        dialog.SetGroup(QStringLiteral("A"));
        dialog.Show(true);
    });
    if (report)
        report->Unload();
}

}  // namespace
