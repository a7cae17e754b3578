#include "app/modMain.h"

#include "errortrap/DavuZedi.h"
#include "errortrap/TraceFrame.h"
#include "platform/kernel/Kernel.h"
#include "about/SaveUserInfo.h"
#include "platform/controls/Form.h"
#include "ui/frmSplash.h"
#include "ui/frmStatus.h"
#include "util/Environment.h"
#include "util/Status.h"
#include "util/FileUtils.h"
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

// The splash window's report of a start-up step.
void Splash(int16_t percent, const QString& text)
{
    QString caption = text;
    ui::frmSplash::SetSplash(QStringLiteral("Skarnel   Initializing..."), caption, percent, 0, false, 0, QString(), false);
}

}  // namespace

void Main(const QStringList& arguments)
{
    if (!errortrap::RunningCompiled())
        errortrap::DavuZedi().fsDisabled = -1;
    errortrap::TraceFrame frame(QStringLiteral("modMain"), QStringLiteral("Sub Main"), QStringLiteral("()"));

    // The screen-recording hand-off has the about box's writer fill its information file.
    util::SetUserInfoWriter(&about::SaveUserInfoToFile);
    // The environment: data folder, levels, install root, and the command line for the kernel.
    if (!frame.Do(110, [&] { util::InitializeEXERequired(0, -1, QVariant(-1), arguments); }))
        return;

    // The splash window, and the status window loaded hidden; both follow the status levels.
    frame.Do(170, [&] { Splash(1, QStringLiteral("Skarnel - Starting...")); });
    frame.Do(180, [&] {
        ui::ConnectStatusWindow();
        controls::FormInstance<ui::frmStatus>().SetCaption(QStringLiteral("Tolqa"));
        util::Add_status(1, QStringLiteral("Start up"));
    });

    frame.Do(200, [&] {
        if (!ZRVTVNSession()) {
            shell::MsgBox(QString::fromLatin1(kNoAccessText), shell::OKOnly);
            rt::EndProcess(0);
        }
    });
}

}  // namespace modMain
