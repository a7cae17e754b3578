// Fault drills against the settings server: the program, started as the demo starts it and
// driven by control name, meets a settings server that goes away, is busy, stays silent,
// answers with an error or shuts down, during the start, a settings save and a preset save.
// After each drill nothing in the print-file folder is lost, the user has been told, and the
// program is usable again or has ended the orderly way; no wait outlives its time.

#include "AfterDrill.h"
#include "DemoRun.h"

#include "app/CommandSeams.h"
#include "app/frmMain.h"
#include "app/modMain.h"
#include "errortrap/DavuZedi.h"
#include "browser/GridColumns.h"
#include "designer/frmReport.h"
#include "platform/controls/Form.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/controls/ZRVTextBox.h"
#include "platform/rqm/ui/PresetDialog.h"
#include "platform/runtime/Clock.h"
#include "platform/shell/MsgBox.h"
#include "ui/Wait.h"
#include "util/UtilState.h"
#include "viewer/frmView.h"

#include <QCoreApplication>
#include <QEvent>
#include <QJsonObject>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTimer>

using apptest::PumpUntil;

namespace {

constexpr int kChainMs = 90000;

struct ServerFault {
    const char* kind;    // the admin fail kind, or "shutdown"
    const char* member;  // the call it hits ("Request.GetRequestedMF"); none: every call
    const char* carry;   // or the calls carrying this command ("Preset")
    // A server that answers, if only with a refusal, has the user told. A link that is lost
    // closes the program the way the control centre's end closes it, with no box.
    bool tells = true;
};

std::string Name(const ServerFault& f)
{
    return std::string(f.kind) + (f.member ? std::string(" at ") + f.member : std::string()) +
           (f.carry ? std::string(" carrying ") + f.carry : std::string());
}

class SettingsServerDrills : public apptest::DemoRunTest {
protected:
    void SetUp() override
    {
        DemoRunTest::SetUp();
        // A person at the keyboard answers each box with its default button.
        shell::SetMsgBoxHandler([this](const shell::MsgBoxCall& call) {
            told_ << call.prompt;
            return shell::DefaultAnswer(call);
        });
        // The error report is read and left with Continue.
        errortrap::SetErrorDialogHandlerForTesting([this] {
            told_ << QStringLiteral("the error report");
            return int16_t(0);
        });
    }
    void TearDown() override
    {
        DemoRunTest::TearDown();
        errortrap::SetErrorDialogHandlerForTesting({});
        testsupport::UseScriptedMsgBoxes();
    }

    // Puts the fault on the server; false when the server did not take it.
    bool Inject(const ServerFault& f)
    {
        if (QLatin1String(f.kind) == QLatin1String("shutdown"))
            return district_->Suited().Shutdown();
        QJsonObject fail{{"cmd", "fail"}, {"kind", f.kind}};
        if (f.member)
            fail.insert("member", f.member);
        if (f.carry)
            fail.insert("carry", f.carry);
        return district_->Suited().AdminOk(fail);
    }
    void Restore() { district_->Suited().AdminOk({{"cmd", "restore"}}); }

    // Whether the program's run has ended or its main window stands usable.
    static bool EndedOrShown()
    {
        if (EndsOfRun() > 0)
            return true;
        controls::Form* main = app::mainwindow::Loaded();
        return main && main->isVisible() && main->isEnabled() && !browser::ReloadRunning() && !ui::WaitingForServer();
    }

    // The program's start again after a run that ended.
    app::frmMain* Restart()
    {
        ReadyForNextStart();
        return StartProgram(Until::Settled);
    }
    // What a run that ended leaves behind cleared, as a new process would have it.
    void ReadyForNextStart()
    {
        apptest::SettleReleased();
        Reset();
        errortrap::ResetForTesting();
        session::gZRVClass = nullptr;
        EndsOfRun() = 0;
        modMain::SetEndOfRun(&CountEndOfRun);
    }

    // The signed-on user's first report, retrieved into the viewer of slot 1.
    viewer::frmView* Retrieved(app::frmMain* frm)
    {
        controls::ZRVDataGrid* grid = frm->qdegItems(browser::kReportGrid);
        if (!PumpUntil([&] { return grid->RowTotal() > 3; }, kChainMs))
            return nullptr;
        for (int row = 1; row < grid->RowTotal(); ++row)
            if (grid->CellValue(row, browser::kColReady) == "Y" && grid->CellValue(row, browser::kColPFile) == "Exists") {
                grid->SetCurrentCell(row, 1);
                app::Seams().RetrievePrintFile(0, QString());
                return apptest::ArrivedInSlotOne(kChainMs);
            }
        return nullptr;
    }

    static designer::frmReport* ShownDesigner()
    {
        for (controls::Form* form : controls::LoadedForms())
            if (auto* window = qobject_cast<designer::frmReport*>(form); window && window->isVisible())
                return window;
        return nullptr;
    }

    QStringList told_;
};

// The start meets the failure: it ends the program with the user told, or goes on to a
// usable main window; it never stands waiting for an answer that does not come.
TEST_F(SettingsServerDrills, AStartEndsOrGoesOnWhenTheSettingsServerFails)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    const ServerFault faults[] = {
        {"error", "Request.GetRequestedMF", nullptr},
        {"busy", "Request.GetRequestedSettings", nullptr},
        {"noanswer", "Request.GetRequestedSettings", nullptr, false},
        {"gone", nullptr, nullptr},
        {"shutdown", nullptr, nullptr},
    };
    ASSERT_TRUE(StartDistrict()) << district_->Error().toStdString();
    for (const ServerFault& f : faults) {
        SCOPED_TRACE(Name(f));
        ReadyForNextStart();
        told_.clear();
        ASSERT_TRUE(Inject(f));
        // The start's waits pass on the test clock, which moves on while the test waits.
        rt::ScopedTestClock clock;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] { clock->Advance(5000); });
        tick.start(20);
        bool ended = false;
        try {
            RunMain();
        } catch (const testsupport::ProcessEnded&) {
            ended = true;
        }
        const bool settled = ended || PumpUntil(&EndedOrShown, kChainMs);
        tick.stop();
        EXPECT_TRUE(settled) << "the start neither ended nor showed its window";
        testsupport::AfterDrill after;
        after.told = told_;
        after.mustTell = f.tells && (EndsOfRun() > 0 || ended);
        after.alive = !ended && EndsOfRun() == 0;
        after.closeDowns = ended ? 1 : EndsOfRun();
        after.linkUp = false;
        after.shutdownRequests = district_->ShutdownRequests();
        testsupport::ExpectNothingLost(after, QString::fromStdString(Name(f)));
        CloseDownProgram();
        if (QLatin1String(f.kind) != QLatin1String("shutdown"))
            Restore();
    }
}

enum class Save { Settings, Preset };

struct SaveDrill {
    Save save;
    ServerFault fault;
    // The server is lost for good: the program ends by its CloseDown.
    bool ends = false;
};

// A window's settings saved as the viewer closes, and the designer's preset saved under a
// name, while the server fails. A save the server refuses leaves the program as it was (the
// preset's refusal told, the settings' silent as their saves always are); a link lost ends
// the program the orderly way.
TEST_F(SettingsServerDrills, ASaveMeetsAFailingServer)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    const SaveDrill drills[] = {
        {Save::Settings, {"error", "Request.UpdateSettings", nullptr}},
        {Save::Settings, {"busy", "Request.UpdateSettings", nullptr}},
        {Save::Preset, {"error", nullptr, "Preset"}},
        {Save::Settings, {"noanswer", "Request.UpdateSettings", nullptr, false}, true},
        // Busy is the mechanism's "cannot call out now", which on a carried message means
        // the link is lost.
        {Save::Preset, {"busy", nullptr, "Preset", false}, true},
        {Save::Preset, {"gone", nullptr, nullptr, false}, true},
        {Save::Settings, {"shutdown", nullptr, nullptr, false}, true},
    };
    ASSERT_TRUE(StartDistrict(FewUsers())) << district_->Error().toStdString();
    app::frmMain* frm = StartProgram(Until::Settled);
    ASSERT_NE(frm, nullptr);
    rqm::ui::SetPresetDialogHandler(
        [](const rqm::ui::PresetDialogCall&) -> rqm::ui::PresetDialogAnswer { return QByteArray("DRILL"); });
    for (const SaveDrill& d : drills) {
        const std::string name = (d.save == Save::Settings ? "settings save, " : "preset save, ") + Name(d.fault);
        SCOPED_TRACE(name);
        if (!frm) {
            frm = Restart();
            ASSERT_NE(frm, nullptr);
        }
        viewer::frmView* view = Retrieved(frm);
        ASSERT_NE(view, nullptr);
        designer::frmReport* window = nullptr;
        if (d.save == Save::Preset) {
            view->OpenDownloadReportForm();
            ASSERT_TRUE(PumpUntil([&] { return (window = ShownDesigner()) != nullptr; }, kChainMs));
            window->qgrdSpecifications(0)->SetCellValue(1, 1, "A");
            window->qgrdSpecifications(0)->SetCellValue(1, 2, "1");
            window->qgrdSpecifications(0)->SetCellValue(1, 3, "Include");
            window->qgrdSpecifications(0)->SetCellValue(1, 4, "HDR");
            window->qgrdSpecifications(1)->SetCellValue(1, 1, "A");
            window->qgrdSpecifications(1)->SetCellValue(1, 2, "1");
            window->qgrdSpecifications(1)->SetCellValue(1, 3, "5");
            window->qgrdSpecifications(1)->SetCellValue(1, 4, "5");
        }
        testsupport::AfterDrill after;
        after.printFolder = hostlink::HostLink().gPrintFileFolder;
        after.before = testsupport::SnapshotFolder(after.printFolder);
        told_.clear();
        const int shutdownsBefore = district_->ShutdownRequests();
        ASSERT_TRUE(Inject(d.fault));

        rt::ScopedTestClock clock;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] { clock->Advance(1000); });
        if (d.save == Save::Settings)
            view->Unload();
        else
            window->tbrDown_ButtonClick(1);
        tick.start(20);
        const bool settled = PumpUntil([&] { return d.ends ? EndsOfRun() > 0 : EndedOrShown(); }, kChainMs);
        tick.stop();
        EXPECT_TRUE(settled) << "the save's end did not come";
        after.told = told_;
        after.mustTell = d.fault.tells && d.save == Save::Preset;
        after.alive = !d.ends;
        after.closeDowns = EndsOfRun();
        // The host link was up: its one shut-down request is due.
        after.linkUp = true;
        if (d.ends)
            district_->Host().WaitForLog([&](const auto&) { return district_->ShutdownRequests() > shutdownsBefore; }, 5000);
        after.shutdownRequests = district_->ShutdownRequests() - shutdownsBefore;
        testsupport::ExpectNothingLost(after, QString::fromStdString(name));
        if (EndsOfRun() == 0) {
            if (window) {
                EXPECT_TRUE(window->isEnabled());
            }
            for (controls::Form* form : controls::LoadedForms())
                if (qobject_cast<designer::frmReport*>(form) || qobject_cast<viewer::frmView*>(form))
                    form->Unload();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            Restore();
        } else {
            PumpUntil([] { return !app::mainwindow::Loaded(); }, kChainMs);
            frm = nullptr;
            if (QLatin1String(d.fault.kind) != QLatin1String("shutdown"))
                Restore();
        }
    }
}

}  // namespace
