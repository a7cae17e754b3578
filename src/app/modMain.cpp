#include "app/modMain.h"

#include "platform/kernel/Kernel.h"
#include "platform/runtime/Events.h"
#include "platform/shell/MsgBox.h"

namespace modMain {

namespace {

// True when the command line gives a session id that is not blank.
bool ZRVTVNSession()
{
    const auto& parms = kernel::CommandLineParms();
    return parms.ValuePresent(QStringLiteral("SID")) && !parms.Value(QStringLiteral("SID")).trimmed().isEmpty();
}

}  // namespace

void Main(const QStringList& arguments)
{
    kernel::CommandLineParms().Parse(arguments);

    if (!ZRVTVNSession()) {
        shell::MsgBox(QString::fromLatin1(kNoAccessText), shell::OKOnly);
        rt::EndProcess(0);
    }
}

}  // namespace modMain
