/*
 * Holds the one state object the file commands share, built on the first State() call; Window()
 * stays null until InstallCommandWindow hands over a window, which the state then owns.
 */
#include "hostfiles/HostFilesState.h"

#include "hostfiles/ViewSlots.h"

#include <memory>
#include <utility>

namespace hostfiles {

HostFilesState& State()
{
    static HostFilesState state;
    return state;
}

CommandWindow* Window() { return State().window.get(); }

void InstallCommandWindow(std::unique_ptr<CommandWindow> window) { State().window = std::move(window); }

void ResetHostFilesForTesting()
{
    HostFilesState& g = State();
    // The window goes first, so its destructor still finds the other members unreset.
    g.window.reset();
    g = HostFilesState();
    frmViewHold().ReleaseAll();
    InstallViewerFactory({});
}

}  // namespace hostfiles
