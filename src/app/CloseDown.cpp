#include "app/CloseDown.h"

#include "platform/controls/Form.h"
#include "platform/runtime/RuntimeError.h"
#include "session/SessionSeam.h"
#include "session/SessionState.h"
#include "session/ZRVClass.h"
#include "settings/MFProxy.h"
#include "settings/SettingsState.h"
#include "ui/modSystray.h"
#include "util/UtilState.h"

#include <QPointer>

namespace modMain {

namespace {

template <class Step>
void Skip(Step&& step)
{
    try {
        step();
    } catch (const rt::RuntimeError&) {
    }
}

// The session and settings libraries sit below this one and reach the shutdown and the
// session's link state through hooks.
[[maybe_unused]] const bool kHooksInstalled = [] {
    session::SetCloseDown(&CloseDown);
    settings::Settings().booLostTVN = [] {
        session::ZRVClass* zrv = session::Zrv();
        return zrv != nullptr && zrv->booLostTVN();
    };
    return true;
}();

}  // namespace

void InstallSessionCloseDown() { session::SetCloseDown(&CloseDown); }

void CloseDown()
{
    Skip([] { ui::RemoveTrayIcon(0); });
    util::UtilState& s = util::Util();
    if (s.gbooClosing)
        return;
    s.gbooClosing = true;

    // Changed settings still go out: the proxy keeps sending updates while closing.
    Skip([] {
        settings::MFProxy* proxy = settings::Settings().gMFProxy.get();
        if (proxy && proxy->booIfHaveSettingsToUpdate())
            proxy->UpdateSettings();
    });

    // A window's unload may unload others; each is asked only while it is still loaded.
    std::vector<QPointer<controls::Form>> forms;
    for (controls::Form* form : controls::LoadedForms())
        forms.emplace_back(form);
    for (const QPointer<controls::Form>& form : forms)
        Skip([&] {
            if (form && form->IsLoaded())
                form->Unload(controls::FormCode);
        });

    Skip([] {
        if (session::ZRVClass* zrv = session::Zrv())
            zrv->ZRVCloseTVN();
    });
    session::ReleaseZRVClass();
    settings::Settings().gMFProxy.reset();
}

}  // namespace modMain
