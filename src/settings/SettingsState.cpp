/*
 * Holds the proxy, the done flag and the pluggable hooks in one static object that Settings()
 * builds on first use; the functions that call a hook test it first, so an empty one does no harm.
 */
#include "settings/SettingsState.h"

#include "platform/runtime/Events.h"
#include "platform/runtime/RuntimeError.h"
#include "settings/MFProxy.h"

namespace settings {

SettingsState& Settings()
{
    static SettingsState state;
    return state;
}

void ReleaseMFProxy()
{
    std::unique_ptr<MFProxy> released = std::move(Settings().gMFProxy);
    if (!released)
        return;
    // A lambda capturing a unique_ptr could not be copied; one capturing a shared_ptr can.
    std::shared_ptr<MFProxy> held(std::move(released));
    rt::DestroyWhenIdle([held]() mutable { held.reset(); });
}

void ServerLost(const QString& why)
{
    // A copy: the road ends the program, and with it what holds the hook.
    const std::function<void(const QString&)> road = Settings().ServerLost;
    if (road)
        road(why);
}

bool SettingsLinkLost()
{
    try {
        return Settings().booLostTVN && Settings().booLostTVN();
    } catch (const rt::RuntimeError&) {
        return false;
    }
}

void ResetSettingsForTesting()
{
    SettingsState& s = Settings();
    s.gMFProxy.reset();
    s = SettingsState{};
}

}  // namespace settings
