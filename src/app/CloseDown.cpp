#include "app/CloseDown.h"

#include "app/AppState.h"
#include "app/LocalCopies.h"
#include "app/MainWindowSeam.h"
#include "app/Rights.h"

#include "errortrap/TraceFrame.h"
#include "hostlink/CSocketPVRT.h"
#include "hostlink/HostRequest.h"
#include "platform/controls/Form.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Events.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/socket/SocketMgr.h"
#include "session/SessionSeam.h"
#include "session/SessionState.h"
#include "session/ZRVClass.h"
#include "settings/MFProxy.h"
#include "settings/SettingsCatalogue.h"
#include "settings/SettingsState.h"
#include "ui/Wait.h"
#include "ui/modSystray.h"
#include "util/UtilState.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

namespace modMain {

namespace {

constexpr int64_t kClosingWaitMs = 2000;
constexpr int kClosingPasses = 6;

template <class Step>
void Skip(Step&& step)
{
    try {
        step();
    } catch (const rt::RuntimeError&) {
    } catch (const std::exception&) {
    }
}

EndOfRun& EndHook()
{
    static EndOfRun hook = nullptr;
    return hook;
}

int& Depth()
{
    static int depth = 0;
    return depth;
}

settings::MFProxy* Proxy() { return settings::Settings().gMFProxy.get(); }

void SendQueuedSettings()
{
    Skip([] {
        settings::MFProxy* proxy = Proxy();
        if (proxy && proxy->booIfHaveSettingsToUpdate())
            proxy->UpdateSettings();
    });
}

// Up to six passes over the loaded windows, each unloading them in load order; a window's
// unload may unload others, so each is asked only while it is still loaded.
void CloseOpenWindows()
{
    for (int pass = 0; pass < kClosingPasses; ++pass) {
        std::vector<QPointer<controls::Form>> forms;
        for (controls::Form* form : controls::LoadedForms())
            forms.emplace_back(form);
        if (forms.empty())
            return;
        for (const QPointer<controls::Form>& form : forms)
            Skip([&] {
                if (form && form->IsLoaded())
                    form->Unload(controls::FormCode);
            });
    }
}

void StopMainWindow()
{
    controls::Form* main = app::mainwindow::Loaded();
    if (!main)
        return;
    Skip([] {
        if (ui::DueTimer* timer = app::mainwindow::Timer(QStringLiteral("Timer1")))
            timer->SetEnabled(false);
    });
    Skip([main] { main->Hide(); });
    Skip([] {
        if (ui::DueTimer* timer = app::mainwindow::Timer(QStringLiteral("tmrMessClear")))
            timer->SetEnabled(false);
    });
}

// "SaveLocal" as the main window's load left it; without that window, read as its load
// reads it: only with MAIN position 13 "Y", else 0, and a stored 0 is 2. Read before the
// closing mark, after which the proxy answers 0 for every key. -1 before the settings have
// arrived: nothing is known, so nothing is removed.
int32_t SaveLocalPreference()
{
    if (app::mainwindow::Loaded())
        return app::State().glngSaveLocal;
    if (!app::State().booSettingsArrived)
        return -1;
    if (MainOption(13) != QLatin1String("Y"))
        return 0;
    settings::MFProxy* proxy = Proxy();
    const int32_t value = proxy ? settings::catalogue::ReadNumber(*proxy, settings::catalogue::kSaveLocal, 2) : 2;
    return value == 0 ? 2 : value;
}

void SendShutdownRequest()
{
    hostlink::CSocketPVRT* link = hostlink::gSocketPVRT;
    if (!link)
        return;
    using sockets::Field;
    // Sent whether or not the link ever connected; no reply is awaited.
    Skip([link] {
        link->Send(hostlink::HostRequest()
                       .Set(Field::Task_App, "TVN")
                       .Set(Field::Task_Module, "TVN")
                       .Set(Field::Task_Task, "GENERAL")
                       .Set(Field::cmd, "98")
                       .Set(Field::OptionIn, "01")
                       .Set(Field::status, "00")
                       .Message("Shut down server"));
    });
}

bool& EndPending()
{
    static bool pending = false;
    return pending;
}

// The run ends once the shutdown has returned and no window is loaded. A window whose own
// unload called the shutdown (the main window's close, File, Exit) is still loaded when the
// shutdown returns, and a command still running may load one more (which unloads again at
// once): the run ends as the last of them goes.
void EndIfNoWindowIsLeft()
{
    if (!EndPending() || Depth() != 0 || !controls::LoadedForms().empty())
        return;
    EndPending() = false;
    if (EndOfRun hook = EndHook())
        hook();
}

void EndRunWhenTheLastWindowHasGone()
{
    EndPending() = true;
    controls::SetFormUnloadedHook(&EndIfNoWindowIsLeft);
    EndIfNoWindowIsLeft();
}

bool ClosingFlag() { return util::Util().gbooClosing; }

}  // namespace

void SetEndOfRun(EndOfRun function)
{
    EndHook() = function;
    EndPending() = false;
}

void InstallSessionCloseDown() { session::SetCloseDown(&CloseDown); }

void InstallClosingQuery() { rt::SetClosingQuery(&ClosingFlag); }

void CloseDown()
{
    errortrap::TraceFrame frame(QStringLiteral("modMain"), QStringLiteral("Sub CloseDown"), QStringLiteral("()"));
    ++Depth();
    util::UtilState& u = util::Util();

    if (app::mainwindow::Loaded())
        Skip([] {
            if (controls::Form* main = app::mainwindow::Loaded())
                ui::RemoveTrayIcon(main->hWnd());
        });
    else
        Skip([] { ui::RemoveTrayIcon(0); });

    if (!u.gbooClosing) {
        Skip([] { app::State().lngSaveLocalOnClose = SaveLocalPreference(); });
        u.gbooClosing = true;
        InstallClosingQuery();
        // What stands open beside the windows (a message box, a dialog, a menu) closes now;
        // the procedures waiting in them find the program closing when they go on.
        Skip([] { rt::ClosingBegun(); });
        Skip([] { rt::DoEvents(); });
        Skip([] { rt::DoEvents(); });
        SendQueuedSettings();
        // Timers, host replies and settings events run meanwhile; what they reach finds the
        // program closing, and a second call made now does the rest of the work.
        const int64_t deadline = rt::MonotonicMs() + kClosingWaitMs;
        while (rt::MonotonicMs() < deadline)
            Skip([] { rt::PumpBriefly(50); });
        StopMainWindow();
        CloseOpenWindows();
        Skip([] { rt::DoEvents(); });
    }

    // The main window's closing removes the local copies when it saves; on every other road
    // it is done here, by the same routine (it acts once a run).
    Skip([] {
        const int32_t saveLocal = app::State().lngSaveLocalOnClose;
        if (saveLocal >= 0)
            app::RemoveLocalCopies(saveLocal);
    });

    SendShutdownRequest();
    // What the windows queued while they closed.
    if (session::gZRVClass)
        SendQueuedSettings();
    Skip([] {
        if (session::ZRVClass* zrv = session::Zrv())
            zrv->ZRVCloseTVN();
    });
    Skip([] { hostlink::ReleaseSocketPVRT(); });
    Skip([] { session::ReleaseZRVClass(); });
    Skip([] { settings::ReleaseMFProxy(); });

    CloseOpenWindows();
    Skip([] { rt::DoEvents(); });
    Skip([] {
        if (controls::Form* main = app::mainwindow::Loaded())
            main->Unload(controls::FormCode);
    });
    Skip([] {
        if (controls::Form* splash = controls::FindLoadedForm(QStringLiteral("frmSplash")))
            splash->Unload(controls::FormCode);
    });

    if (--Depth() == 0)
        EndRunWhenTheLastWindowHasGone();
}

}  // namespace modMain
