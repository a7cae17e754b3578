#pragma once
// The settings proxy's globals and the seams through which the start-up chain and the
// session object plug in, until those land.

#include <cstdint>
#include <functional>
#include <memory>

namespace settings {

class MFProxy;

struct SettingsState {
    // The program's one proxy; created by the start routine, released by CloseDown.
    std::unique_ptr<MFProxy> gMFProxy;
    // False from UpdateSettings until the server says the updates of that send, and of
    // every send before it, are stored.
    bool gbooDoneUpdatingSettings = false;

    // DoneGettingMF and DoneGettingSettings of the start routine's module: run when the
    // requested master files have arrived and after the last row of each settings
    // answer. Empty until the start-up chain installs them.
    std::function<void()> DoneGettingMF;
    std::function<void()> DoneGettingSettings;

    // booLostTVN of the session object: true once the link to the settings server is
    // gone for good. Not lost while nothing is plugged in.
    std::function<bool()> booLostTVN;

    // The session's link-loss road, for a call of the proxy that found the settings server
    // gone. Empty until the start-up chain installs it.
    std::function<void(const QString& why)> ServerLost;
};

SettingsState& Settings();
// Releases the program's proxy: gMFProxy is empty at once, and the object goes once no
// procedure can be using it (the close is often reached from inside one of its calls).
void ReleaseMFProxy();
// Whether the link to the settings server is gone for good (booLostTVN; a failing answer
// counts as not lost).
bool SettingsLinkLost();
// Takes the session's link-loss road (nothing while none is installed).
void ServerLost(const QString& why);
// A fresh state (tests): releases the proxy and drops the hooks.
void ResetSettingsForTesting();

}  // namespace settings
