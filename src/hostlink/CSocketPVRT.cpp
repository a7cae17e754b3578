#include "hostlink/CSocketPVRT.h"

#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"

#include "errortrap/TraceFrame.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Events.h"
#include "platform/runtime/Numbers.h"
#include "platform/runtime/Paths.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Strings.h"
#include "platform/shell/MsgBox.h"
#include "session/SessionSeam.h"
#include "session/SessionState.h"
#include "util/Status.h"
#include "util/UtilState.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <array>
#include <deque>
#include <exception>
#include <functional>
#include <limits>
#include <map>
#include <utility>
#include <vector>

namespace hostlink {

using sockets::Field;
using sockets::udtMessageHeader;

namespace {

const QString kSource = QStringLiteral("CSocketMgr");

// What a trace may show of a reply's body: its length and a short start, never the whole.
QString BodyText(const QByteArray& body)
{
    QByteArray start = body.left(16);
    for (char& c : start)
        if (uchar(c) < 32 || uchar(c) > 126)
            c = '.';
    return QString::number(body.size()) + QStringLiteral(" bytes, starting \"") + QString::fromLatin1(start) +
           QStringLiteral("\"");
}

}  // namespace

void ReplyStep(const std::function<void()>& step)
{
    try {
        step();
    } catch (const rt::RuntimeError& e) {
        util::Add_status(1, QStringLiteral("ERROR in ProcessCmd - ") + e.Description());
    } catch (const std::exception& e) {
        util::Add_status(1, QStringLiteral("ERROR in ProcessCmd - ") + QString::fromLocal8Bit(e.what()));
    }
}

QString SignedNumber(qint64 n) { return QString::fromLatin1(rt::Str(n)); }

void PumpForRecord()
{
    static int64_t last = std::numeric_limits<int64_t>::min();
    const int64_t now = rt::MonotonicMs();
    if (last != std::numeric_limits<int64_t>::min() && now - last < 50 && now >= last)
        return;
    last = now;
    rt::DoEvents();
}

QByteArray RecordSlice(const QByteArray& strInfo, qint64 width, qint64 i)
{
    // (i - 1) × width stays below the text's size, so nothing overflows.
    if (width <= 0 || i < 1 || strInfo.isEmpty() || i - 1 > (strInfo.size() - 1) / width)
        return {};
    return strInfo.mid(width * (i - 1), width);
}

QByteArray OwnServerUser()
{
    session::SessionServices* z = session::gZRVClass;
    // Host user names are 8 characters wherever the host lists them.
    return (z ? rt::ToCp1252(z->strServerUserName()) : QByteArray()).leftJustified(8, ' ', true);
}

CSocketPVRT::CSocketPVRT() : mSockets(std::make_unique<sockets::SocketMgr>())
{
    connect(mSockets.get(), &sockets::SocketMgr::ProcessCmd, this, &CSocketPVRT::mSockets_ProcessCmd);
    connect(mSockets.get(), &sockets::SocketMgr::ErrorInfo, this, &CSocketPVRT::mSockets_ErrorInfo);
    transferWatch_ = new QTimer(this);
    transferWatch_->setInterval(kTransferWatchMs);
    connect(transferWatch_, &QTimer::timeout, this, &CSocketPVRT::CheckTransferWait);
}

CSocketPVRT::~CSocketPVRT() = default;

sockets::SocketMgr& CSocketPVRT::SocketMgr()
{
    errortrap::TraceFrame frame(kSource, QStringLiteral("Property (Get) SocketMgr"));
    return *mSockets;
}

int32_t CSocketPVRT::Handle()
{
    errortrap::TraceFrame frame(kSource, QStringLiteral("Property (Get) Handle"));
    return handle_;
}

QString CSocketPVRT::Server()
{
    errortrap::TraceFrame frame(kSource, QStringLiteral("Property (Get) Server"));
    return server_;
}

void CSocketPVRT::Let_Server(const QString& value)
{
    errortrap::TraceFrame frame(kSource, QStringLiteral("Property (Let) Server"),
                                [&] { return errortrap::TraceArgs().Value("strServer", value).Text(); });
    server_ = value;
}

QString CSocketPVRT::Port()
{
    errortrap::TraceFrame frame(kSource, QStringLiteral("Property (Get) Port"));
    return port_;
}

void CSocketPVRT::Let_Port(const QString& value)
{
    errortrap::TraceFrame frame(kSource, QStringLiteral("Property (Let) Port"),
                                [&] { return errortrap::TraceArgs().Value("strPort", value).Text(); });
    port_ = value;
}

void CSocketPVRT::MakeConnection()
{
    errortrap::TraceFrame frame(kSource, QStringLiteral("Function MakeConnection"));
    const QString source = QStringLiteral("CSocketPVRT:MakeConnection");
    if (!frame.Do(1, [&] {
            if (server_.isEmpty())
                throw rt::RuntimeError(rt::ClassError(3000), source, QStringLiteral("Server not specified."));
            if (port_.isEmpty())
                throw rt::RuntimeError(rt::ClassError(3001), source, QStringLiteral("Port not specified."));
        }))
        return;
    // Whatever the handler answered, nothing is connected without both.
    if (server_.isEmpty() || port_.isEmpty())
        return;
    frame.Do(3, [&] { handle_ = mSockets->Connect_To_Server(server_, port_); });
    frame.Do(4, [&] { mSockets->Register_Handle(QString::number(handle_), server_, port_); });
}

void CSocketPVRT::Apply(const HostRequest& request)
{
    std::array<bool, size_t(Field::Param6_2) + 1> set{};
    for (const auto& [field, value] : request.Fields()) {
        mSockets->Let(field, value);
        set[size_t(field)] = true;
    }
    for (size_t k = 0; k < set.size(); ++k)
        if (!set[k] && !mSockets->Get(Field(k)).isEmpty())
            mSockets->Let(Field(k), QByteArray());
}

uint64_t CSocketPVRT::Send(const HostRequest& request)
{
    // Once the shutdown has begun its own request ("98") is the last one the host gets: a
    // command or a reply handler still running then asks for nothing more.
    if (util::Util().gbooClosing && !request.Value(Field::cmd).startsWith("98"))
        return 0;
    const QByteArray family = Family(request.Value(Field::cmd), request.Value(Field::OptionIn));
    // One asked before it and still unanswered (its wait over) may answer late: a question
    // asked in between is answered after all of that and before anything of this one.
    if ((family == "04" || family == "14" || family == "15") && !asked_[family].empty())
        SendNewFilesCheck();
    Apply(request);
    if (request.Value(Field::cmd) == "04") {
        reportListWaiting_ = true;
        reportListCut_ = false;
        reportListHeardMs_ = rt::MonotonicMs();
        transferWatch_->start();
    }
    // One that could not go is no request of the stream: nothing will answer it.
    if (!mSockets->Send_To_Server(QString::number(handle_)))
        return 0;
    const uint64_t number = ++requestsSent_;
    if (!family.isEmpty())
        asked_[family].push_back(number);
    return number;
}

QByteArray CSocketPVRT::Family(const QByteArray& cmd, const QByteArray& option)
{
    if (cmd == "07" || cmd == "14" || cmd == "15" || cmd == "04")
        return cmd;
    if (cmd == "05" && (option == "06" || option == "07"))
        return cmd + option;
    return {};
}

uint64_t CSocketPVRT::Answered(const QByteArray& family)
{
    std::deque<uint64_t>& asked = asked_[family];
    if (asked.empty())
        return 0;
    const uint64_t number = asked.front();
    asked.pop_front();
    Reached(number);
    givenUp_.erase(number);
    return number;
}

CSocketPVRT::FamilyReply CSocketPVRT::TakeFamilyReply(const QByteArray& family, bool last)
{
    const std::deque<uint64_t>& asked = asked_[family];
    const uint64_t answering = asked.empty() ? 0 : asked.front();
    // Taken before Answered, which forgets that the request was given up.
    const bool wanted = asked.size() <= 1 && !GivenUp(answering);
    return {last ? Answered(family) : answering, wanted};
}

void CSocketPVRT::Replied(uint64_t number)
{
    HostLinkState& g = HostLink();
    if (number != 0 && number == g.glngAwaitedRequest)
        g.gbooServerReplied = true;
}

uint64_t CSocketPVRT::SendNewFilesCheck()
{
    return Send(HostRequest::Standard("07", "01", "01").Message(OwnServerUser()));
}

void CSocketPVRT::SendFileCommand(const HostRequest& request, const QByteArray& designator, AnswerHandler onAnswer)
{
    const uint64_t number = Send(request);
    pendingFileCommands_.push_back(
        {request.Value(Field::cmd), request.Value(Field::OptionIn), designator, std::move(onAnswer), number});
}

bool CSocketPVRT::FileCommandAccepted(const QByteArray& cmd, const QByteArray& option, const QByteArray& status)
{
    if (cmd == "08")
        return status == "03";
    if (option == "03")
        return status == "01" || status == "02" || status == "03" || status == "04" || status == "05" || status == "06";
    if (option == "04")
        return status == "03";
    if (option == "05")
        return status == "01";
    return false;
}

uint64_t CSocketPVRT::AnswerFileCommand(const QByteArray& cmd, const QByteArray& option, const QByteArray& status,
                                        const std::function<QString(const QByteArray&, bool)>& text)
{
    PendingFileCommand answered;
    bool known = false;
    for (auto it = pendingFileCommands_.begin(); it != pendingFileCommands_.end(); ++it) {
        if (it->cmd == cmd && it->option == option) {
            answered = std::move(*it);
            pendingFileCommands_.erase(it);
            known = true;
            break;
        }
    }
    // Its answer comes after those of everything asked before it.
    if (known)
        Reached(answered.number);
    const bool accepted = FileCommandAccepted(cmd, option, status);
    QString message = text(status, accepted);
    // A refusal names its file; a success keeps its own words ("File Deleted").
    if (known && !accepted && !message.isEmpty())
        message += QStringLiteral(": ") + rt::FromCp1252(rt::RTrim(answered.designator));
    if (!message.isEmpty()) {
        ReplyStep([&] { MainWindow().SetStatusMess(message, 2, 5); });
        ReplyStep([&] { History().Add_History_Line(message); });
    }
    if (known && answered.onAnswer) {
        AnswerHandler handler = std::move(answered.onAnswer);
        const QByteArray s = status;
        RunAfterReply([handler, s, accepted] { handler(s, accepted); });
    }
    return known ? answered.number : 0;
}

void CSocketPVRT::StartTransfer(TransferContext context, HostRequest request, std::function<bool()> stillWanted)
{
    gate_.Submit(std::move(context), std::move(request), std::move(stillWanted));
}

void CSocketPVRT::RunAfterReply(std::function<void()> call)
{
    if (!booProcessingReply) {
        call();
        return;
    }
    afterReply_.push_back(std::move(call));
}

void CSocketPVRT::TellAfterReply(const QByteArray& strInfo, const rt::RuntimeError& error,
                                 std::function<void()> retry)
{
    RunAfterReply([body = BodyText(strInfo), error, retry = std::move(retry)] {
        errortrap::TraceFrame frame(QStringLiteral("CSocketMgr"), QStringLiteral("Sub Process_Command"), [&] {
            return errortrap::TraceArgs()
                .Typed("MH", "ZRVSocketManage.udtMessageHeader")
                .Value("strInfo", body)
                .Text();
        });
        bool told = false;
        frame.Do(1, [&] {
            if (!std::exchange(told, true))
                throw error;
            retry();
        });
    });
}

void CSocketPVRT::RunQueued()
{
    runScheduled_ = false;
    while (!afterReply_.empty() && !booProcessingReply) {
        // What a reply left to do after it (a box, the next transfer, a refresh) is let go
        // once the shutdown has begun, also when an earlier call began it.
        if (util::Util().gbooClosing) {
            afterReply_.clear();
            return;
        }
        std::function<void()> call = std::move(afterReply_.front());
        afterReply_.pop_front();
        call();
    }
}

void CSocketPVRT::mSockets_ProcessCmd(const udtMessageHeader& MH, const QByteArray& strInfo)
{
    // The component raises the next reply only after this one was marked processed, so
    // nothing is dropped here, and the mark is set whatever the branch did.
    booProcessingReply = true;
    try {
        // Once the shutdown has begun the link is on its way out: a reply that arrives in its
        // wait carries the start-up chain no further (no requests, windows or messages).
        if (!util::Util().gbooClosing)
            Process_Command(MH, strInfo);
    } catch (...) {
        booProcessingReply = false;
        mSockets->Let_Reply_Processed(true);
        throw;
    }
    booProcessingReply = false;
    mSockets->Let_Reply_Processed(true);
    if (!afterReply_.empty() && !runScheduled_) {
        runScheduled_ = true;
        // After the component's own handler has returned, so a queued wait can get its reply.
        QTimer::singleShot(0, this, &CSocketPVRT::RunQueued);
    }
}

void CSocketPVRT::mSockets_ErrorInfo(int32_t lngErrorNum, const QString& strErrorInformation)
{
    errortrap::TraceFrame frame(kSource, QStringLiteral("Sub mSockets_ErrorInfo"), [&] {
        return errortrap::TraceArgs()
            .Value("lngErrorNum", int(lngErrorNum))
            .Value("strErrorInformation", strErrorInformation)
            .Text();
    });
    // Nothing runs or waits on a connection that is gone.
    gate_.Reset();
    running_ = Exchange();
    stopped_.clear();
    asked_.clear();
    givenUp_.clear();
    transferWatch_->stop();
    pendingFileCommands_.clear();
    frame.Do(1, [&] {
        shell::MsgBox(strErrorInformation + QStringLiteral("' program will now close!"), shell::Critical | shell::OKOnly,
                      QStringLiteral("TOlqa - Connection to Server Error"));
    });
    frame.Do(2, [] { session::CallCloseDown(); });
}

void CSocketPVRT::Process_Command(const udtMessageHeader& MH, const QByteArray& strInfo)
{
    errortrap::TraceFrame frame(QStringLiteral("CSocketMgr"), QStringLiteral("Sub Process_Command"), [&] {
        return errortrap::TraceArgs()
            .Typed("MH", "ZRVSocketManage.udtMessageHeader")
            .Value("strInfo", BodyText(strInfo))
            .Text();
    });
    using Branch = void (CSocketPVRT::*)(const udtMessageHeader&, const QByteArray&);
    static const std::map<QByteArray, Branch> kBranches = {
        {"01", &CSocketPVRT::Reply01}, {"03", &CSocketPVRT::Reply03}, {"04", &CSocketPVRT::Reply04},
        {"05", &CSocketPVRT::Reply05}, {"06", &CSocketPVRT::Reply06}, {"07", &CSocketPVRT::Reply07},
        {"08", &CSocketPVRT::Reply08}, {"09", &CSocketPVRT::Reply09}, {"10", &CSocketPVRT::Reply10},
        {"11", &CSocketPVRT::Reply11}, {"12", &CSocketPVRT::Reply12}, {"13", &CSocketPVRT::Reply13},
        {"14", &CSocketPVRT::Reply14}, {"15", &CSocketPVRT::Reply15},
    };
    if (MH.cmd.size() < 2)
        return;
    const auto branch = kBranches.find(MH.cmd.left(2));
    if (branch == kBranches.end())
        return;
    ReplyStep([&] { (this->*(branch->second))(MH, strInfo); });
}

void InstallSocketPVRT(std::unique_ptr<CSocketPVRT> link)
{
    ReleaseSocketPVRT();
    gSocketPVRT = link.release();
}

void ReleaseSocketPVRT()
{
    std::shared_ptr<CSocketPVRT> link(gSocketPVRT);
    gSocketPVRT = nullptr;
    if (!link)
        return;
    // Often released from inside one of its own reply handlers, whose event pumps would
    // otherwise destroy it under the handler. Its component raises nothing once it is gone.
    link->SocketMgr().disconnect(link.get());
    rt::DestroyWhenIdle([link]() mutable { link.reset(); });
}

QByteArray BuildRequestHeader(const QByteArray& text, session::SessionServices* session, sockets::SocketMgr& mgr,
                              const QByteArray& module, const QString& programName)
{
    errortrap::TraceFrame frame(QStringLiteral("modZRVEXERequired"), QStringLiteral("Function BuildRequestHeader"),
                                [&] {
                                    return errortrap::TraceArgs()
                                        .Secret("strCommand")
                                        .Typed("objSession", "Object")
                                        .Typed("objSocket", "ZRVSocketManage.SocketMgr")
                                        .Value("strModule", module)
                                        .Text();
                                    });
    // A value the session cannot give is left out; the record is still built.
    auto value = [&](QString (session::SessionServices::*getter)()) -> QByteArray {
        if (!session)
            return {};
        try {
            return rt::ToCp1252((session->*getter)());
        } catch (const rt::RuntimeError&) {
            return {};
        }
    };
    auto left = [](const QByteArray& v, int n) { return v.left(n); };
    auto right = [](const QByteArray& v, int n) { return v.right(n); };
    using S = session::SessionServices;
    QByteArray record = text.leftJustified(100, ' ', true);
    record += right(value(&S::strCID), 2);
    record += right(value(&S::strServerUserName), 30);
    record += right(value(&S::strUserName), 30);
    record += left(value(&S::strUserDiNo), 3);
    record += left(value(&S::strUserYear), 4);
    record += left(value(&S::strUserSite), 4);
    record += right(rt::ToCp1252(programName), 30);
    record += right(module, 30);
    record += right(value(&S::strServer), 30);
    record += right(value(&S::strPort), 8);
    record += right(mgr.Server_Type(), 8);
    record += right(mgr.Task_App(), 16);
    record += right(mgr.Task_Module(), 16);
    record += right(mgr.Task_Task(), 16);
    return record.leftJustified(500, ' ', true);
}

}  // namespace hostlink
