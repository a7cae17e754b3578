/*
 * Puts recording ports in place of the windows and stores the host link acts on, and connects a
 * real link to a scripted host on the loopback address. Each recorded call adds one short text to
 * a single shared journal, so a test can check both what happened and in which order. Ask and
 * Await send through the link, and the host's received frames are decoded again for Requests,
 * Request and Framing. Reply goes the other way without the socket, straight into the link's
 * dispatcher. The link state, ports, session pointer and status display are global, so SetUp
 * resets them before installing its own and TearDown undoes them.
 */
#include "LinkFixture.h"

#include "platform/runtime/Cp1252.h"
#include "session/SessionState.h"
#include "util/Status.h"
#include "util/UtilState.h"

#include <QByteArray>
#include <QString>

namespace linktest {

namespace {
void RecordCloseDown() { Events().Add(QStringLiteral("CloseDown")); }
}  // namespace

Journal& Events()
{
    // Built on the first call and kept until the process ends, so lines outlive a test unless
    // SetUp clears them.
    static Journal journal;
    return journal;
}

void RecordingFeedback::SetSplash(const QString& caption, int percent)
{
    // The caption goes in last, so a "%1" inside it is not taken for a place marker. 40 and
    // "Loading" give "splash 40 Loading".
    Events().Add(QStringLiteral("splash %1 %2").arg(percent).arg(caption));
}
void RecordingFeedback::BlockStatusMessages(bool block) { Events().Add(QStringLiteral("block %1").arg(block)); }
void RecordingFeedback::EnableAllForms(bool enable) { Events().Add(QStringLiteral("enable %1").arg(enable)); }
void RecordingFeedback::MakeMainWindowAlwaysTopThenNormal() { Events().Add(QStringLiteral("top")); }
void RecordingFeedback::AddTrayIcon(const QString& tip) { Events().Add(QStringLiteral("tray ") + tip); }
void RecordingFeedback::ShowTrayBalloon(const QString& text, const QString& title)
{
    Events().Add(QStringLiteral("balloon ") + title + QStringLiteral(": ") + text);
}

void RecordingStartup::SetUser()
{
    // Recorded before the hook runs, so whatever the hook adds to the journal comes after this
    // line.
    Events().Add(QStringLiteral("SetUser"));
    if (onSetUser)
        onSetUser();
}
void RecordingStartup::SetLookBackDate()
{
    Events().Add(QStringLiteral("SetLookBackDate"));
    hostlink::HostLinkState& g = hostlink::HostLink();
    // A fixed date, so what is built from it does not change with the day the tests run.
    g.gstrLookBackYear = "2025";
    g.gstrLookBackMonth = "06";
    g.gstrLookBackDay = "01";
}
bool RecordingStartup::CanSeeServerUser(const QByteArray& name)
{
    Events().Add(QStringLiteral("CanSee ") + rt::FromCp1252(name));
    // The own name matches in any case, but a name in `allowed` must match in case too: with "MGR"
    // listed, "MGR  " may be seen and "mgr" may not.
    const QByteArray own = hostlink::OwnServerUser().trimmed().toLower();
    return all || name.trimmed().toLower() == own || allowed.contains(name.trimmed());
}

void RecordingStartup::HostDidNotAnswer() { Events().Add(QStringLiteral("HostDidNotAnswer")); }

void RecordingBrowser::ReportListEnded() { Events().Add(QStringLiteral("ReportListEnded")); }
void RecordingBrowser::SetupTree() { Events().Add(QStringLiteral("SetupTree")); }
void RecordingBrowser::SetupFilterOutputFiles() { Events().Add(QStringLiteral("SetupFilterOutputFiles")); }
void RecordingBrowser::AddUserToList() { Events().Add(QStringLiteral("AddUserToList")); }
void RecordingBrowser::RefreshFiles(bool extra) { Events().Add(QStringLiteral("RefreshFiles %1").arg(extra)); }
void RecordingBrowser::ZRVDLUsers_ItemSelected(int item, bool user)
{
    Events().Add(QStringLiteral("UserSelected %1 %2").arg(item).arg(user));
    if (onUserSelected)
        onUserSelected(item);
}

void RecordingUserStore::AddTVNUser(const QByteArray& serverUser)
{
    Events().Add(QStringLiteral("AddTVNUser ") + rt::FromCp1252(serverUser));
}
void RecordingUserStore::ResetTVNListSelection() { Events().Add(QStringLiteral("ResetTVNListSelection")); }

void RecordingPrintDialog::SetProfileValue(const QByteArray& name, const QByteArray& value)
{
    // The brackets make leading and trailing blanks visible in the journal.
    Events().Add(QStringLiteral("profile [") + rt::FromCp1252(name) + QStringLiteral("]=[") + rt::FromCp1252(value) +
                 QStringLiteral("]"));
}

sockets::udtMessageHeader Header(const QByteArray& cmd, const QByteArray& option, const QByteArray& status, int width,
                                 int count)
{
    sockets::udtMessageHeader MH;
    MH.Task_App = "VOSK";
    MH.Task_Module = "TOLQA";
    MH.Task_Task = "GENERAL";
    MH.cmd = cmd;
    MH.OptionIn = option;
    MH.status = status;
    MH.RecordWidth = QByteArray::number(width);
    MH.RecordCount = QByteArray::number(count);
    return MH;
}

void LinkTest::SetUp()
{
    Events().lines.clear();
    hostlink::ResetHostLinkForTesting();
    hostlink::ResetPortsForTesting();
    hostlink::InstallFeedback(std::make_unique<RecordingFeedback>());
    auto startup = std::make_unique<RecordingStartup>();
    // The plain pointer is taken before the move empties `startup`. It is good only as long as the
    // installed port lives.
    startup_ = startup.get();
    hostlink::InstallStartup(std::move(startup));
    auto browser = std::make_unique<RecordingBrowser>();
    browser_ = browser.get();
    hostlink::InstallBrowser(std::move(browser));
    hostlink::InstallUserStore(std::make_unique<RecordingUserStore>());
    hostlink::InstallPrintDialog(std::make_unique<RecordingPrintDialog>());
    session::gZRVClass = &session_;
    session::SetCloseDown(&RecordCloseDown);
    util::ResetUtilForTesting();
    util::Util().intStatusDisplayLevel = 9;
    // The display keeps `this`, so TearDown has to take it away before the fixture is destroyed.
    util::SetStatusDisplay([this](const QString& line) { status_.push_back(line); });

    link_ = std::make_unique<hostlink::CSocketPVRT>();
    link_->Let_Server(QStringLiteral("127.0.0.1"));
    link_->Let_Port(host_.PortText());
    link_->MakeConnection();
    // An accepted connection is not enough: the link must also have learnt the server type. A
    // failure here skips the test's body, but TearDown still runs.
    ASSERT_TRUE(sockettest::PumpUntil([&] { return host_.Accepted() == 1 && !link_->SocketMgr().Server_Type().isEmpty(); }));
}

void LinkTest::TearDown()
{
    // The link goes first, while the session, ports and global state it works with are still in
    // place.
    link_.reset();
    session::gZRVClass = nullptr;
    session::SetCloseDown(nullptr);
    util::SetStatusDisplay(nullptr);
    util::ResetUtilForTesting();
    hostlink::ResetPortsForTesting();
    hostlink::ResetHostLinkForTesting();
}

std::vector<hostwire::Request> LinkTest::Requests()
{
    std::vector<hostwire::Request> requests;
    for (const hostwire::Frame& frame : host_.Received()) {
        hostwire::Request request;
        // A frame that does not decode as a request, such as the framing frame, is passed over, so
        // positions count requests only.
        if (hostwire::FromFrame(frame, request))
            requests.push_back(request);
    }
    return requests;
}

hostwire::Request LinkTest::Request(size_t n)
{
    // The result of the wait is not used; the count below decides, so that the failure can say how
    // many came. n must be at least 1, as n - 1 is the index.
    sockettest::PumpUntil([&] { return Requests().size() >= n; });
    const auto requests = Requests();
    if (requests.size() < n) {
        ADD_FAILURE() << "request " << n << " never came; " << requests.size() << " came";
        return {};
    }
    return requests[n - 1];
}

std::optional<hostwire::Framing> LinkTest::Framing()
{
    for (const hostwire::Frame& frame : host_.Received()) {
        hostwire::Framing framing;
        if (hostwire::FromFrame(frame, framing))
            return framing;
    }
    return std::nullopt;
}

void LinkTest::Reply(const sockets::udtMessageHeader& MH, const QByteArray& info)
{
    link_->Process_Command(MH, info);
}

void LinkTest::Ask(const QByteArray& cmd, const QByteArray& option, const QByteArray& message)
{
    link_->Send(hostlink::HostRequest::Standard(cmd, option, "00").Message(message));
}

void LinkTest::Await(const QByteArray& cmd, const QByteArray& option, const QByteArray& message)
{
    hostlink::HostLinkState& g = hostlink::HostLink();
    // Cleared before sending, so that a true left by an earlier reply does not pass for the answer
    // to this request.
    g.gbooServerReplied = false;
    g.glngAwaitedRequest = link_->Send(hostlink::HostRequest::Standard(cmd, option, "00").Message(message));
}

QByteArray FieldOf(const hostwire::Request& request, const char* name)
{
    const int index = hostwire::RequestFieldIndex(QByteArray(name));
    // An unknown name gives an empty value and no failure.
    return index < 0 ? QByteArray() : request.values[size_t(index)];
}

QList<QByteArray> SetFields(const hostwire::Request& request) { return request.setOrder; }

QStringList Entries(hostlink::ListPort& list)
{
    // List ports count from 1, so the last entry is at ListCount() itself.
    QStringList texts;
    for (int k = 1; k <= list.ListCount(); ++k)
        texts.append(list.List(k));
    return texts;
}

}  // namespace linktest
