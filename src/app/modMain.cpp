#include "app/modMain.h"

#include "app/AppState.h"
#include "app/ChangeUserLink.h"
#include "app/CloseDown.h"
#include "app/LocalCopies.h"

#include "about/SaveUserInfo.h"
#include "about/frmAbout.h"
#include "errortrap/DavuZedi.h"
#include "errortrap/TraceFrame.h"
#include "hostlink/CSocketPVRT.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "pdf/PdfWindows.h"
#include "platform/controls/Form.h"
#include "platform/kernel/Kernel.h"
#include "platform/kernel/KeyedContainer.h"
#include "platform/registry/Registry.h"
#include "platform/runtime/App.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Events.h"
#include "platform/runtime/Paths.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Strings.h"
#include "platform/shell/MsgBox.h"
#include "session/SessionSeam.h"
#include "session/ZRVClass.h"
#include "session/modTVNLogging.h"
#include "session/modZRVEXERequired.h"
#include "settings/MFProxy.h"
#include "settings/SettingsState.h"
#include "ui/Capture.h"
#include "ui/EnableForms.h"
#include "ui/Wait.h"
#include "ui/frmStatus.h"
#include "util/Environment.h"
#include "util/FileUtils.h"
#include "util/ProcessLookup.h"
#include "util/Status.h"
#include "util/UtilState.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFileInfo>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <utility>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <memory>

namespace modMain {

namespace {

const QString kFile = QStringLiteral("modMain");

// The master files and the settings come back as the settings server's events; a server that
// refuses the requests or never answers them would leave the start on its splash for good.
// Without the settings after the session's connection wait time the program ends, as it does
// when the host never gets ready. The watch belongs to this start's session.
void WatchForSettings()
{
    static QPointer<QTimer> watch;
    // The settings server is awaited while the watch runs.
    static const rt::PeerWait awaited(
        [] { return watch && watch->isActive() && !app::State().booSettingsArrived && !util::Closing(); });
    delete watch.data();
    session::SessionServices* owner = session::gZRVClass;
    if (!owner)
        return;
    const int64_t waitMs = session::ConnectionWaitMs();
    const int64_t start = rt::MonotonicMs();
    watch = new QTimer(QCoreApplication::instance());
    watch->setInterval(250);
    QTimer* timer = watch.data();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, owner, start, waitMs] {
        const bool over = util::Closing() || app::State().booSettingsArrived || session::gZRVClass != owner;
        if (!over && rt::MonotonicMs() - start <= waitMs)
            return;
        timer->stop();
        timer->deleteLater();
        if (over)
            return;
        // The start is over: the master files or settings that come while the box stands,
        // or later, belong to nothing any more.
        app::State().booSettingsGivenUp = true;
        util::Add_status(1, QString::fromLatin1(kSettingsTimedOutText));
        shell::MsgBox(QString::fromLatin1(kSettingsTimedOutText), shell::Critical | shell::OKOnly);
        // Another road may have closed the program while the box stood open.
        if (!util::Closing())
            CloseDown();
    });
    watch->start();
}

// The session id is looked at before the session object exists: creating it joins the
// settings server, and a start without a session must not reach the server at all.
bool SessionIdGiven()
{
    const auto& parms = kernel::CommandLineParms();
    return parms.ValuePresent(QStringLiteral("SID")) && !rt::Trim(parms.Value(QStringLiteral("SID"))).isEmpty();
}

// Creates the folder and the parents it lacks, each private to the user. The path is read
// as the system reads it: a ".." after a linked folder is not dropped by text, which would
// make the folders beside the wrong parent; a "." or ".." step is no folder to make.
void MakePrivateFolders(const QString& path)
{
    QString at = path;
    while (at.size() > 1 && at.endsWith(QLatin1Char('/')))
        at.chop(1);
    QStringList missing;
    while (!at.isEmpty() && !QFileInfo::exists(at)) {
        const QString name = QFileInfo(at).fileName();
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            missing.prepend(at);
        const QString parent = QFileInfo(at).path();
        if (parent == at)
            break;
        at = parent;
    }
    for (const QString& folder : missing)
        if (!rt::EnsurePrivateFolder(folder))
            return;
}

// The starting values of the lists the replies fill: one empty element each.
void ResetLists()
{
    hostlink::HostLinkState& g = hostlink::HostLink();
    g.gShownPrintFiles.assign(1, hostlink::typPrintFileEntry());
    g.gRoutablePrinters.assign(1, nullptr);
    g.gFormatFileDescs.assign(1, QByteArray());
    g.gFormatFileNames.assign(1, QByteArray());
    hostlink::PrintDialog().gProfileNames().assign(1, QByteArray());
    g.gFormatFileLines.assign(1, QByteArray());
}

}  // namespace

void Main(const QStringList& arguments)
{
    // Local copies, downloads and hand-off copies hold report text: no one else reads them.
    rt::MakeNewFilesPrivate();
    // A copy too large for the user's file-size limit is a failed write, told as one; the
    // program goes on.
    rt::MakeOversizeWritesFail();
    if (!errortrap::RunningCompiled())
        errortrap::DavuZedi().fsDisabled = -1;
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub Main"), QStringLiteral("()"));

    // The screen-recording hand-off has the about box's writer fill its information file.
    util::SetUserInfoWriter(&about::SaveUserInfoToFile);
    // The about box shows the host daemon's address and port as this routine keeps them.
    about::SetConnectionSource([] { return std::pair{app::State().gstrServerAddress, app::State().gstrServerPort}; });
    // While it asks for the ACCVEL entries every window but the splash window is disabled.
    about::SetWindowLocker([](bool enable) { ui::EnableAllFormsExcept(enable); });
    // Its screen tools and diagnostic waits use the window services.
    about::SetWindowServices({&ui::CaptureForm,
                              [](const QPixmap& picture) { ui::OutputPicture(picture, -1, -1, -1, -1, true, {}, true); },
                              &ui::SavePicture,
                              [](bool& flag, const QString& caller) {
                                  int32_t seconds = 180;
                                  return ui::WaitForServer(flag, true, seconds, nullptr, true, {}, {}, {}, {}, caller,
                                                           false, false);
                              }});
    // The environment: data folder, levels, install root, and the command line for the kernel.
    if (!frame.Do(110, [&] { util::InitializeEXERequired(0, -1, QVariant(-1), arguments); }))
        return;
    InstallHooks();

    hostlink::HostLinkState& g = hostlink::HostLink();
    try {
        ResetLists();
        g.gstrLoadUsers = QStringLiteral("0");
        g.gstrLoadFiles = QStringLiteral("0");
        g.gsbConvertedLines.Clear();
        g.gsbReceivedLines.Clear();
    } catch (const rt::RuntimeError&) {
    }

    // A second instance over the same data folder is refused, before it shows anything;
    // the program of another folder or account runs beside this one.
    rt::EnsurePrivateFolder(rt::DataFolder());
    const bool alone = util::HoldInstanceLock(rt::DataFolder());
    errortrap::DavuZedi().fsPrevInstance = !alone;
    if (!alone) {
        shell::MsgBox(QString::fromLatin1(kSecondInstanceText) + QStringLiteral("2"), shell::OKOnly);
        rt::EndProcess(0);
    }
    // Alone over the data folder: the working files found there are a crash's leftovers.
    app::RemoveWorkingFilesLeftBehind(rt::DataFolder());

    g.gbooNewFilesBaseline = true;
    g.gstrNewestFileMark.clear();

    frame.Do(170, [&] { Splash(1, QStringLiteral("Skarnel - Starting...")); });
    frame.Do(180, [&] {
        ui::ConnectStatusWindow();
        controls::FormInstance<ui::frmStatus>().SetCaption(QStringLiteral("Tolqa"));
        util::Add_status(1, QStringLiteral("Start up"));
    });

    frame.Do(190, [] { hostlink::InstallSocketPVRT(std::make_unique<hostlink::CSocketPVRT>()); });
    // The user-selection window holds the host users from the first users reply on.
    frame.Do(192, [] { app::InstallChangeUser(); });
    // PDF download replies (15/xx) and the "PDF" hand-off reach the PDF windows from now on,
    // whether or not one of them has been opened.
    frame.Do(195, [] { pdf::InstallPdfPort(); });
    if (!SessionIdGiven()) {
        shell::MsgBox(QString::fromLatin1(kNoAccessText), shell::OKOnly);
        rt::EndProcess(0);
    }
    if (!frame.Do(200, [] {
            session::InstallZRVClass(std::make_unique<session::ZRVClass>());
            session::ZRVClass* z = session::Zrv();
            if (!z || !z->ZRVTVNSession()) {
                shell::MsgBox(QString::fromLatin1(kNoAccessText), shell::OKOnly);
                rt::EndProcess(0);
            }
        }))
        return;
    frame.Do(210, [] {
        if (session::ZRVClass* z = session::Zrv())
            z->ZRVOpenTVN();
    });
    // A failing call to the settings server takes the closing road; nothing more to start.
    if (util::Closing() || !session::gZRVClass)
        return;

    frame.Do(220, [] {
        util::SetUserFilesFolder();
        QString year = QStringLiteral("  ");
        session::SecurityRequestForModule(QStringLiteral("BRANTEL"), QStringLiteral("SKARNEL"), year);
    });
    frame.Do(230, [] {
        Splash(10, QStringLiteral("Skarnel - Connecting to ZRVControlCenter..."));
        // The session id is a secret: the line shows that one was used, never which.
        util::Add_status(1, QStringLiteral("Talking to ZRVControlCenter sessionid:***"));
    });
    if (util::Closing())
        return;

    frame.Do(240, [] {
        settings::Settings().gMFProxy = std::make_unique<settings::MFProxy>(session::GetTVNInstanceIDfromCaller());
    });
    frame.Do(250, [] { session::SendStartupRecords(); });
    if (util::Closing() || !session::gZRVClass)
        return;

    frame.Do(270, [&] {
        g.gPrintFileFolder = util::Util().strUserFilesFolder + QStringLiteral("/PrintFiles/");
        util::Add_status(1, QStringLiteral("Print file path:") + g.gPrintFileFolder);
    });
    try {
        MakePrivateFolders(g.gPrintFileFolder);
    } catch (const rt::RuntimeError&) {
    }

    // The lists' book is not told: it holds nothing yet and an empty list is whole to it;
    // each list received tells it as it starts.
    frame.Do(280, [&] {
        g.gPrintFiles.assign(1, hostlink::typPrintFileEntry());
        g.gsbReceivedLines.Clear();
        g.gShownSpoolFiles.assign(1, hostlink::typSpoolFileEntry());
        g.gSpoolFiles.assign(1, hostlink::typSpoolFileEntry());
    });

    frame.Do(290, [&] {
        session::SessionServices* z = session::gZRVClass;
        if (!z)
            return;
        const QString stored =
            registry::GetSetting(QStringLiteral("ZRVTolqa"), QStringLiteral("Default"), UserListRegistryKey(z->strUserName()));
        g.gstrUserList = LoadedUsersAtStart(rt::ToCp1252(stored), rt::ToCp1252(z->strServerUserName()));
    });

    frame.Do(300, [] {
        hostlink::CSocketPVRT* link = hostlink::gSocketPVRT;
        session::ZRVClass* z = session::Zrv();
        if (!link || !z)
            return;
        kernel::ParameterSet& parms = kernel::CommandLineParms();
        if (parms.ValuePresent(QStringLiteral("PoRt")))
            link->Let_Port(parms.Value(QStringLiteral("PoRt")));
        QString app = QStringLiteral("BRANTEL");
        QString module = QStringLiteral("SKARNEL");
        QString server = z->strServer();
        link->Let_Server(z->GetServerIPFromModuleName(app, module, server));
        QString port = link->Port();
        link->Let_Port(z->GetServerPortFromModuleName(app, module, port));
        app::State().gstrServerAddress = link->Server();
        app::State().gstrServerPort = link->Port();
    });

    frame.Do(310, [] { Splash(15, QStringLiteral("Skarnel - Send request for MasterFiles...")); });
    if (!util::Closing())
        WatchForSettings();
    app::State().gMasterLists = std::make_shared<kernel::KeyedContainer>();
    frame.Do(320, [] {
        settings::MFProxy* proxy = settings::Settings().gMFProxy.get();
        if (!proxy || util::Closing())
            return;
        proxy->ADDMF("SYSCTL.D_USER", " ", {});
        proxy->GetRequestedMF();
    });
}

}  // namespace modMain
