/*
 * Holds the session's shared state and the shutdown hook in function-local statics, so each is
 * created on first use, whatever the order of static initialisation.
 */
#include "session/SessionState.h"

#include "platform/rqm/Record.h"
#include "platform/runtime/App.h"

#include <QFileInfo>

namespace session {

namespace {
CloseDownFunction& CloseDownSlot()
{
    static CloseDownFunction function = nullptr;
    return function;
}
}  // namespace

SessionState& State()
{
    static SessionState state;
    return state;
}

void ResetStateForTesting() { State() = SessionState(); }

void SetCloseDown(CloseDownFunction function) { CloseDownSlot() = function; }

void CallCloseDown()
{
    if (CloseDownFunction function = CloseDownSlot())
        function();
}

// Only the last extension is dropped: "a.b.exe" gives "a.b".
QString ExeName() { return QFileInfo(rt::App().EXEName).completeBaseName(); }

}  // namespace session
