#include "errortrap/DavuZedi.h"
#include "errortrap/frmDAVUZEDI.h"

#include "platform/runtime/Events.h"

namespace errortrap {

namespace {
ErrorDialogHandler& Handler()
{
    static ErrorDialogHandler handler;
    return handler;
}
}  // namespace

void SetErrorDialogHandler(ErrorDialogHandler handler) { Handler() = std::move(handler); }

int16_t pfShowErrorDialog()
{
    // Once the program closes no window opens: the error is in the logs and the report,
    // and it is answered as Continue would answer it.
    if (rt::ProgramClosing()) {
        DavuZedi().fsDialogAnswer = 0;
        return 0;
    }
    if (Handler()) {
        State& s = DavuZedi();
        s.fsPause = true;
        const int16_t answer = Handler()();
        s.fsPause = false;
        s.fsDialogAnswer = answer;
        return answer;
    }
    return ShowErrorDialogWindow();
}

}  // namespace errortrap
