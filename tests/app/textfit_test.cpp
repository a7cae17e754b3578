// Every window of the program, loaded with what it shows on the demo road (the designer
// with a stored recipe): no caption (label, button, check box, option, frame caption, tab,
// column header, drop list item) needs more room than its box gives it at the program's fonts,
// no control sits on its frame's caption or top line, no shown control runs past its window's
// inside or under its menu bar, a report's first line shows whole, and each window fits the
// screen.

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
#include "errortrap/DavuZedi.h"
#include "errortrap/frmDAVUZEDI.h"
#include "output/frmOrder.h"
#include "pdf/PdfWindows.h"
#include "pdf/frmText2PDF.h"
#include "platform/controls/Form.h"
#include "platform/controls/ZRVChoiceControls.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/runtime/Cp1252.h"
#include "platform/rqm/ui/PresetDialog.h"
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
#include <QApplication>
#include <QComboBox>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <functional>
#include <optional>
#include <vector>

using apptest::DemoDistrict;
using apptest::PumpUntil;

namespace {

using apptest::kChainMs;
constexpr int kTextFitWindowMs = 30000;

class TextFit : public apptest::DemoRunTest {
protected:
    // A district whose user has a payroll register among the first rows.
    app::frmMain* Start() { return StartDistrict(FewUsers()) ? StartProgram() : nullptr; }

    // Opens a window by `open` (which may run it modally), checks it once it shows and
    // `ready` holds, with `prepare` run on it first, and hides it again (or `close`s it as
    // its user would, where hiding alone leaves the program waiting). A window that is no
    // Form (a dialog of the error trap or of the settings server) is found by its name among
    // the shown windows. Waiting for `ready`, and for what `prepare` set off, happens on the
    // watch's own ticks: a pump of ours inside the program's own event pump (a reply handler
    // letting events run) would hold back the very replies it waits for, and one inside the
    // error window would hold back the Continue that a trace waiting there needs.
    void Check(const QString& name, const std::function<void()>& open,
               const std::function<void(QWidget*)>& prepare = {},
               const std::function<bool(QWidget*)>& ready = {}, const std::function<void(QWidget*)>& close = {})
    {
        SCOPED_TRACE(name.toStdString());
        bool checked = false;
        QPointer<QWidget> prepared;  // checked on the next tick
        QTimer watch;
        watch.setInterval(50);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (checked)
                return;
            if (prepared && prepared->isVisible()) {
                checked = true;
                Expect(name, prepared);
                if (close)
                    close(prepared);
                else
                    prepared->hide();
                return;
            }
            QWidget* form = FindWindow(name);
            if (!form || !form->isVisible() || (ready && !ready(form)))
                return;
            if (prepare)
                prepare(form);
            prepared = form;
        });
        watch.start();
        open();
        EXPECT_TRUE(PumpUntil([&] { return checked; }, kTextFitWindowMs))
            << (ready ? "the window did not show or did not get ready" : "the window did not show");
    }

    static QWidget* FindWindow(const QString& name)
    {
        if (controls::Form* form = controls::FindLoadedForm(name))
            return form;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->objectName() == name && window->isVisible())
                return window;
        return nullptr;
    }

    static void Expect(const QString& name, QWidget* window)
    {
        // ZRV_WINDOW_SHOTS=<folder> keeps a picture of each window checked, for a person to look at.
        if (const QString shots = qEnvironmentVariable("ZRV_WINDOW_SHOTS"); !shots.isEmpty())
            window->grab().save(QStringLiteral("%1/%2.png").arg(shots, ShotName(name, window)));
        std::vector<testsupport::Overflow> overflows = testsupport::TextOverflows(window);
        std::erase_if(overflows, [&](const testsupport::Overflow& o) { return Unfittable(name, o); });
        EXPECT_TRUE(overflows.empty()) << testsupport::Describe(name, overflows).toStdString();
        std::vector<testsupport::Cut> cuts = testsupport::ControlsOutsideWindow(window);
        std::erase_if(cuts, [&](const testsupport::Cut& c) { return Scrolled(name, c); });
        EXPECT_TRUE(cuts.empty())
            << testsupport::Describe(name, testsupport::ControlArea(window), cuts).toStdString();
        // A report's text box shows whole whatever character stands on its first line: the
        // tallest of the code page (an accented capital) keeps its accent there.
        for (const viewer::rtbView* text : window->findChildren<viewer::rtbView*>()) {
            if (!text->isVisibleTo(window))
                continue;
            const double tallest = -QFontMetricsF(text->font()).tightBoundingRect(CodePage()).top();
            EXPECT_GE(text->FirstBaseline(), tallest)
                << name.toStdString() << ": " << text->objectName().toStdString() << " cuts the top of its first line";
        }
        if (const QScreen* screen = window->screen()) {
            const QRect area = screen->availableGeometry();
            EXPECT_TRUE(area.contains(window->frameGeometry()))
                << name.toStdString() << " lies outside the screen: " << window->frameGeometry().width() << "x"
                << window->frameGeometry().height();
        }
    }

    // The designer's Delimiter list is 133 pixels wide with a 40-pixel caption. Here the caption
    // takes the 49 that "Delimiter" needs in the face standing in for the designed one, and the
    // style's frame and button 29, which leaves 55 for the chosen item; "Comma Delimited" needs
    // 91 there, and about 74 in the designed face, more than the designed box left it there
    // too. No face close in metrics fits it and the box is not widened by hand.
    static bool Unfittable(const QString& window, const testsupport::Overflow& o)
    {
        return window == QLatin1String("frmReport") && o.control.startsWith(QLatin1String("Frame1/qddDelimiter/")) &&
               o.text == QLatin1String("Comma Delimited");
    }

    // The mask editor's sliding frame is as wide as the longest mask and scrolls sideways
    // behind its scroll bar: what its scroll area leaves out of view is out of view by design.
    static bool Scrolled(const QString& window, const testsupport::Cut& c)
    {
        return window == QLatin1String("frmMakeMask") &&
               c.control.startsWith(QLatin1String("scScroll/qt_scrollarea_viewport/"));
    }

    // Every character a report's byte can stand for.
    static QString CodePage()
    {
        QByteArray bytes;
        for (int b = 0x21; b <= 0xFF; ++b)
            if (b != 0x7F)
                bytes += char(b);
        return rt::FromCp1252(bytes);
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

TEST_F(TextFit, EveryWindowKeepsItsCaptionsAndControlsInView)
{
    app::frmMain* main = Start();
    ASSERT_NE(main, nullptr) << (district_ ? district_->Codes().join(' ').toStdString() : std::string());
    controls::ZRVDataGrid* grid = main->qdegItems(browser::kReportGrid);
    ASSERT_TRUE(PumpUntil([&] { return grid->RowTotal() > 20; }, kChainMs)) << grid->RowTotal() << " rows";
    // The first payroll register the user can open: the viewer shows it, and the designer
    // takes it on with the district's stored recipe for it.
    int payroll = 0;
    for (int r = 1; r < grid->RowTotal() && !payroll; ++r)
        if (grid->CellValue(r, 11).startsWith("PAYROLL REGISTER") && grid->CellValue(r, browser::kColReady) == "Y" &&
            grid->CellValue(r, browser::kColPFile) == "Exists")
            payroll = r;
    ASSERT_GT(payroll, 0) << "no payroll register among the user's files";
    grid->SetCurrentCell(payroll, 1);
    Expect(QStringLiteral("frmMain"), main);

    using app::MainCommand;
    // The viewer once its report has come: its buttons show then.
    QPointer<viewer::frmView> view;
    Check(
        QStringLiteral("frmView"), [&] { Trigger(main, MainCommand::OpenFile); },
        {}, [&view](QWidget* window) {
            view = qobject_cast<viewer::frmView*>(window);
            const viewer::rtbView* text = view->rtbView();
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

    // The error trap's dialog on an error as the trap records one, each of its four panels;
    // the trace waits while it shows, until Continue.
    {
        errortrap::State& trap = errortrap::DavuZedi();
        const errortrap::ErrorInfoRow keptRow = trap.fsErrorInfo[0];
        const int16_t keptRemote = trap.fsRemoteCount;
        const bool keptForce = trap.fsForceSystemInfo;
        const QString keptInfo = trap.fsSystemInfoText;
        errortrap::ErrorInfoRow& row = trap.fsErrorInfo[0];
        row.Number = 9;
        row.Line = 120;
        row.Module = QStringLiteral("modReports");
        row.Procedure = QStringLiteral("Function LoadReport");
        row.Source = QStringLiteral("Skarnel (local)");
        row.Description = QStringLiteral("Subscript out of range");
        row.Category = QStringLiteral("General run-time error");
        trap.fsRemoteCount = 0;
        trap.fsForceSystemInfo = true;
        for (int panel = 0; panel < 4; ++panel)
            Check(
                QStringLiteral("frmDAVUZEDI"), [] { errortrap::ShowErrorDialogWindow(); },
                [panel](QWidget* box) { box->findChild<QComboBox*>(QStringLiteral("Combo1"))->setCurrentIndex(panel); },
                {}, [](QWidget* box) { box->findChild<QPushButton*>(QStringLiteral("nsCtrlContinue"))->click(); });
        trap.fsErrorInfo[0] = keptRow;
        trap.fsRemoteCount = keptRemote;
        trap.fsForceSystemInfo = keptForce;
        trap.fsSystemInfoText = keptInfo;
    }
    // The settings server's preset picker and name prompt.
    const QList<rqm::ui::StoredPreset> presets = {
        {QByteArray("PAYROLL NET PAY").leftJustified(16), QByteArray("Net pay by employee").leftJustified(30)},
        {QByteArray("VENDOR CHECKS").leftJustified(16), QByteArray("Checks written this month").leftJustified(30)}};
    Check(QStringLiteral("dlgPickPreset"), [&] { rqm::ui::PickPreset(presets); });
    Check(QStringLiteral("dlgPresetName"), [&] { rqm::ui::AskPresetName(presets); });

    // The report designer on the payroll register with the district's recipe for it, on both
    // tabs, its quick report, and its two tool windows.
    ASSERT_NE(view, nullptr);
    view->OpenDownloadReportForm();
    QPointer<designer::frmReport> report;
    ASSERT_TRUE(PumpUntil(
        [&] {
            report = qobject_cast<designer::frmReport*>(controls::FindLoadedForm(QStringLiteral("frmReport")));
            return report && report->isVisible();
        },
        kTextFitWindowMs));
    rqm::ui::SetPresetDialogHandler([](const rqm::ui::PresetDialogCall&) -> rqm::ui::PresetDialogAnswer {
        return QByteArray("PAYROLL NET PAY").leftJustified(16);
    });
    report->tbrDown_ButtonClick(2);
    rqm::ui::SetPresetDialogHandler({});
    ASSERT_EQ(report->qgrdSpecifications(0)->CellValue(1, 1), QByteArray("A")) << "the recipe did not load";
    report->hide();
    for (int tab = 0; tab < 2; ++tab)
        Check(
            QStringLiteral("frmReport"), [&] { report->Show(); },
            [tab](QWidget* window) { window->findChild<QTabWidget*>(QStringLiteral("SSTab1"))->setCurrentIndex(tab); });
    report->qcbPreviewMode()->SetValue(0);
    Check(
        QStringLiteral("frmViewDownloadFile"), [&] { report->tbrDown_ButtonClick(4); }, {},
        [](QWidget* window) {
            return !qobject_cast<extract::frmViewDownloadFile*>(window)->rtbViewReport()->Text().isEmpty();
        });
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
