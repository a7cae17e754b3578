// The ties between this module and the layers below it: the shutdown they call, the
// settings proxy's arrival hooks, and what the host link's replies reach of the start-up
// chain and of the feedback services.

#include "app/CloseDown.h"
#include "app/ViewerLink.h"
#include "app/MainWindowSeam.h"
#include "app/Rights.h"
#include "app/modMain.h"

#include "browser/Reload.h"
#include "hostlink/HostLinkPorts.h"
#include "platform/controls/Form.h"
#include "platform/runtime/Events.h"
#include "platform/shell/MsgBox.h"
#include "session/SessionState.h"
#include "session/ZRVClass.h"
#include "settings/SettingsState.h"
#include "ui/CloseDownSeam.h"
#include "ui/EnableForms.h"
#include "ui/Pictures.h"
#include "ui/frmSplash.h"
#include "ui/modSystray.h"
#include "util/UtilState.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace modMain {

namespace {

class StartupProcedures : public hostlink::StartupPort {
public:
    void SetUser() override { modMain::SetUser(); }
    void SetLookBackDate() override { modMain::SetLookBackDate(); }
    bool CanSeeServerUser(const QByteArray& name) override { return modMain::CanSeeServerUser(name); }
    // As when the host's ready never comes: the box, then the process ends at once.
    void HostDidNotAnswer() override
    {
        if (util::Util().gbooClosing)
            return;
        shell::MsgBox(QString::fromLatin1(kTimedOutText), shell::OKOnly);
        rt::EndProcess(0);
    }
};

class FeedbackServices : public hostlink::FeedbackPort {
public:
    void SetSplash(const QString& caption, int percent) override
    {
        // The index's end closes the request's progress first thing: the milestone of its arrival.
        if (percent < 0 && caption == QLatin1String("Skarnel - Request users files..."))
            MarkStartup("index");
        Splash(static_cast<int16_t>(percent), caption);
    }
    void BlockStatusMessages(bool block) override { ui::frmSplash::BlockStatusMessages(block); }
    void EnableAllForms(bool enable) override { ui::EnableAllForms(enable); }
    void MakeMainWindowAlwaysTopThenNormal() override
    {
        if (controls::Form* main = app::mainwindow::Loaded())
            ui::MakeWindowAlwaysTopThenNormal(main->hWnd(), QString());
    }
    void AddTrayIcon(const QString& tip) override
    {
        if (controls::Form* main = app::mainwindow::Loaded())
            ui::AddTrayIcon(main->windowIcon(), main->hWnd(), tip);
    }
    void ShowTrayBalloon(const QString& text, const QString& title) override
    {
        if (controls::Form* main = app::mainwindow::Loaded())
            ui::ShowTrayBalloon(main->windowIcon(), main->hWnd(), text, title);
    }
    void SetBusyPointer(bool busy) override
    {
        controls::SetScreenMousePointer(busy ? controls::MousePointer::Hourglass : controls::MousePointer::Default);
    }
};

}  // namespace

void InstallHooks()
{
    InstallClosingQuery();
    session::SetCloseDown(&CloseDown);
    ui::SetCloseDown(&CloseDown);
    settings::SettingsState& st = settings::Settings();
    st.DoneGettingMF = [] { DoneGettingMF(); };
    st.DoneGettingSettings = [] { DoneGettingSettings(); };
    // The flag itself, not booLostTVN: once the closing has begun that answers False, and a
    // lost link must still hold back the updates.
    st.ServerLost = [](const QString& why) {
        if (session::ZRVClass* zrv = session::Zrv())
            zrv->ServerLost(why);
        else if (!util::Util().gbooClosing)
            CloseDown();
    };
    st.booLostTVN = [] {
        const session::ZRVClass* zrv = session::Zrv();
        return zrv != nullptr && zrv->LinkLostForGood();
    };
    hostlink::InstallStartup(std::make_unique<StartupProcedures>());
    browser::InstallBrowserPort();
    hostlink::InstallFeedback(std::make_unique<FeedbackServices>());
    app::InstallViewerLink();
}

}  // namespace modMain
