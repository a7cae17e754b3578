#include "errortrap/DavuZedi.h"
#include "errortrap/frmDAVUZEDI.h"

namespace errortrap {

namespace {
ErrorDialogHandler& Handler()
{
    static ErrorDialogHandler handler;
    return handler;
}
}  // namespace

void SetErrorDialogHandlerForTesting(ErrorDialogHandler handler) { Handler() = std::move(handler); }

int16_t pfShowErrorDialog()
{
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
