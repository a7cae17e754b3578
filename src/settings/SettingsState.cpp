#include "settings/SettingsState.h"

#include "platform/runtime/RuntimeError.h"
#include "settings/MFProxy.h"

namespace settings {

SettingsState& Settings()
{
    static SettingsState state;
    return state;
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
