#include "app/LocalCopies.h"

#include "app/AppState.h"
#include "hostlink/HostLinkGlobals.h"
#include "platform/runtime/RuntimeError.h"
#include "util/FileUtils.h"

#include <QString>
#include <exception>

namespace app {

void RemoveLocalCopies(int32_t saveLocal)
{
    StartupGlobals& s = State();
    if (s.booLocalCopiesRemoved)
        return;
    s.booLocalCopiesRemoved = true;
    if (saveLocal != 0 && saveLocal != 2)
        return;
    try {
        // Rooted at the print-file folder with no path pattern: a "PrintFiles" anywhere else
        // in a path decides nothing, and the walk never leaves the folder.
        util::KillFilesForDirectory(hostlink::HostLink().gPrintFileFolder, QString());
    } catch (const rt::RuntimeError&) {
    } catch (const std::exception&) {
    }
}

}  // namespace app
