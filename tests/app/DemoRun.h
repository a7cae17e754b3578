#pragma once
// The program's start routine run in this process against the demo district's stand-ins, up
// to its shown main window, and closed down again after each test: the fixture of the tests
// that drive the whole program on the demo road.

#include "AppTestSupport.h"
#include "DemoDistrict.h"

#include "app/CloseDown.h"
#include "app/frmMain.h"
#include "app/modMain.h"
#include "browser/Reload.h"
#include "errortrap/DavuZedi.h"
#include "hostlink/CSocketPVRT.h"
#include "platform/controls/Form.h"
#include "platform/runtime/Clock.h"
#include "util/UtilState.h"
#include "viewer/frmView.h"
#include "viewer/rtbView.h"

#include <QString>
#include <QStringList>
#include <string>
#include <gtest/gtest.h>
#include <functional>
#include <optional>

namespace apptest {

// The viewer in slot 1 once its file has arrived whole, null when it does not within `ms`.
inline viewer::frmView* ArrivedInSlotOne(int ms)
{
    viewer::frmView* view = nullptr;
    const bool arrived = PumpUntil(
        [&] {
            view = viewer::ViewerOfSlot(1);
            return view && view->rtbView()->TextLength() > 0 && !view->rtbView()->Loading() &&
                   !hostlink::gSocketPVRT->Gate().Running();
        },
        ms);
    return arrived ? view : nullptr;
}

class DemoRunTest : public AppTest {
protected:
    static constexpr int kMainWindowMs = 90000;

    void SetUp() override
    {
        AppTest::SetUp();
        session::gZRVClass = nullptr;
        EndsOfRun() = 0;
        modMain::SetEndOfRun(&CountEndOfRun);
    }
    void TearDown() override
    {
        CloseDownProgram();
        AppTest::TearDown();
    }
    // Closes down a program the test left running and lets what it released go.
    static void CloseDownProgram()
    {
        if (!util::Util().gbooClosing) {
            rt::ScopedTestClock clock;
            modMain::CloseDown();
        }
        modMain::SetEndOfRun(nullptr);
        SettleReleased();
    }

    // How often the program's run ended (the end of run is counted, never carried out).
    static int& EndsOfRun()
    {
        static int ends = 0;
        return ends;
    }

    // Starts the stand-ins on a demo district of `reports` report files, the settings stand-in
    // the one the program uses; `seedEdit`, when given, changes the settings server's seed.
    bool StartDistrict(testsupport::HostdProcess::Options options = {},
                       const std::function<QByteArray(const QByteArray&)>& seedEdit = {})
    {
        district_.emplace(options, seedEdit);
        if (!district_->Started())
            return false;
        district_->Suited().Use();
        return true;
    }
    static testsupport::HostdProcess::Options Reports(int reports)
    {
        testsupport::HostdProcess::Options options;
        options.reports = reports;
        return options;
    }
    // A district of fewer users than the demo's, whose signed-on user has as many files,
    // ready and on the host, in fewer to make.
    static testsupport::HostdProcess::Options FewUsers()
    {
        testsupport::HostdProcess::Options options;
        options.kind = "MPE";
        options.users = 10;
        options.reports = 800;
        options.jobs = 160;
        options.timeoutMs = 60000;
        return options;
    }
    // The command line of a start against the district.
    QStringList Arguments() const
    {
        return {QStringLiteral("SID=") + QString::fromLatin1(DemoDistrict::SessionId()),
                QStringLiteral("PoRt=") + district_->Host().PortText()};
    }

    // The start routine against the district.
    void RunMain() { modMain::Main(Arguments()); }
    // The same, where the program must not end at once: if it does, the test says how, rather
    // than leave only an unknown exception.
    void RunMainNotEnding(const std::function<void()>& after = {})
    {
        try {
            RunMain();
            if (after)
                after();
        } catch (const testsupport::ProcessEnded& ended) {
            ADD_FAILURE() << "the program " << HowItEnded(ended);
            throw;
        }
    }
    // The prompts of the boxes shown so far.
    virtual QStringList BoxesShown() const
    {
        QStringList boxes;
        for (const auto& box : testsupport::MsgBoxes().Shown())
            boxes << box.prompt;
        return boxes;
    }
    // What ended the program: its status, the boxes shown, the last error trapped and the
    // host's requests.
    std::string HowItEnded(const testsupport::ProcessEnded& ended) const
    {
        const QStringList boxes = BoxesShown();
        const errortrap::LastError& error = errortrap::DavuZedi().fsLastError;
        return "ended the program, status " + std::to_string(ended.status) + "; boxes: " +
               boxes.join(QStringLiteral(" | ")).toStdString() + "; last error trapped: " +
               std::to_string(error.Number) + " in " + error.Module.simplified().toStdString() + " " +
               error.Procedure.simplified().toStdString() + " at " + std::to_string(error.Line) +
               "; host requests: " + district_->Codes().join(' ').toStdString();
    }

    enum class Until { Shown, Settled };
    // Runs the start routine up to its shown main window, or with `Settled` up to the window
    // enabled again once the start's reload has ended; null, with the host's requests told,
    // when it does not come.
    app::frmMain* StartProgram(Until until = Until::Shown)
    {
        RunMainNotEnding();
        app::frmMain* main = nullptr;
        const bool shown = PumpUntil(
            [&] {
                main = qobject_cast<app::frmMain*>(app::mainwindow::Loaded());
                return main && main->isVisible() &&
                       (until == Until::Shown || (main->isEnabled() && !browser::ReloadRunning()));
            },
            kMainWindowMs);
        if (!shown) {
            ADD_FAILURE() << "no main window: " << district_->Codes().join(' ').toStdString();
            return nullptr;
        }
        return main;
    }

    static void CountEndOfRun() { ++EndsOfRun(); }

    std::optional<DemoDistrict> district_;
};

}  // namespace apptest
