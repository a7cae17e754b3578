/*
 * Holds the program's one state object; a reset assigns over it, so references stay valid.
 */
#include "app/AppState.h"

namespace app {

AppState& State()
{
    static AppState state;
    return state;
}

void ResetStateForTesting() { State() = AppState(); }

}  // namespace app
