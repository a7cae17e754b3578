#include "settings/SettingsState.h"

#include "settings/MFProxy.h"

namespace settings {

SettingsState& Settings()
{
    static SettingsState state;
    return state;
}

void ResetSettingsForTesting()
{
    SettingsState& s = Settings();
    s.gMFProxy.reset();
    s = SettingsState{};
}

}  // namespace settings
