#include "hostlink/CSocketPVRT.h"

#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "hostlink/HostText.h"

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
    connect(transferWatch_, &QTimer::timeout, this, &CSocketPVRT::CheckWaits);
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

uint64_t CSocketPVRT::Send(const HostRequest& request, Purpose purpose)
{
    // Once the shutdown has begun its own request ("98") is the last one the host gets: a
    // command or a reply handler still running then asks for nothing more.
    if (util::Util().gbooClosing && !request.Value(Field::cmd).startsWith("98"))
        return 0;
    const QByteArray cmd = request.Value(Field::cmd);
    const QByteArray option = request.Value(Field::OptionIn);
    const bool expects = RequestLedger::ExpectsAnswer(cmd, option, request.Value(Field::status));
    const QByteArray kind = RequestLedger::Kind(cmd, option, request.Value(Field::ParamC));
    // One of its kind asked before it may still be answered, late or never: a check asked in
    // between is answered after all of that and before anything of this one, so the stream
    // tells the two apart. A request already between them that takes the first reply of its
    // own kind does the same (a transfer's always gets its check: a stopped one's replies
    // may still come).
    const bool transfer = purpose.exchange != 0 || kind.startsWith("05T") || kind.startsWith("09T");
    if (expects && kind != "07" && ledger_.Pending(kind, purpose.exchange) &&
        (transfer || !ledger_.SeparatedAfter(kind))) {
        Purpose mark;
        mark.mark = true;
        SendNewFilesCheck(std::move(mark));
    }
    Apply(request);
    // One that could not go is no request of the stream: nothing will answer it.
    if (!mSockets->Send_To_Server(QString::number(handle_)))
        return 0;
    const uint64_t number = ++requestsSent_;
    for (const uint64_t id : purpose.listed)
        Listed().Sent(id, number);
    if (expects) {
        ledger_.Asked(number, kind, std::move(purpose), rt::MonotonicMs());
        if (!transferWatch_->isActive())
            transferWatch_->start();
    }
    return number;
}

uint64_t CSocketPVRT::Await(const HostRequest& request, Purpose purpose)
{
    HostLinkState& g = HostLink();
    g.gbooServerReplied = false;
    g.glngAwaitedRequest = 0;
    const uint64_t number = Send(request, std::move(purpose));
    g.glngAwaitedRequest = number;
    return number;
}

void CSocketPVRT::Replied(uint64_t number)
{
    HostLinkState& g = HostLink();
    if (number != 0 && number == g.glngAwaitedRequest)
        g.gbooServerReplied = true;
}

void CSocketPVRT::GiveUp(uint64_t number)
{
    std::optional<Ask> ask = ledger_.GiveUp(number);
    if (!ask)
        return;
    std::vector<Ask> asks;
    asks.push_back(std::move(*ask));
    TellUnanswered(std::move(asks), Unanswered::GivenUp);
}

bool CSocketPVRT::ReportListEnded(uint64_t number) const
{
    const Ask* ask = ledger_.Find(number);
    return !ask || ask->told;
}

size_t CSocketPVRT::PendingFileCommands() const
{
    return held_.size() + undecided_.size() + size_t(std::count_if(ledger_.Book().begin(), ledger_.Book().end(),
                                               [](const Ask& a) { return !FileCommandName(a.kind).isEmpty(); }));
}

uint64_t CSocketPVRT::SendNewFilesCheck(Purpose purpose)
{
    return Send(HostRequest::Standard("07", "01", "01").Message(OwnServerUser()), std::move(purpose));
}

void CSocketPVRT::SendFileCommand(const HostRequest& request, const QByteArray& designator, AnswerHandler onAnswer,
                                  const FileChange& change)
{
    if (util::Util().gbooClosing)
        return;
    Purpose purpose;
    purpose.designator = designator;
    purpose.answered = onAnswer;
    if (const uint64_t id = Listed().Add(change))
        purpose.listed.push_back(id);
    const QByteArray kind = RequestLedger::Kind(request.Value(Field::cmd), request.Value(Field::OptionIn), {});
    // A route or a make ready is acted on by what its answer says (a delete follows a route,
    // the delete's question trusts a make ready): one of its kind goes only once the one
    // before it has been answered, or is known unanswered, so that no answer can be taken for
    // another's, however many requests the host drops.
    const bool holds = kind == "0801" || kind == "0504";
    if (holds && (ledger_.Pending(kind) || std::any_of(held_.begin(), held_.end(), [&](const Held& h) { return h.kind == kind; }))) {
        held_.push_back({request, std::move(purpose), kind, rt::MonotonicMs()});
        ReleaseHeld();
        if (!transferWatch_->isActive())
            transferWatch_->start();
        return;
    }
    // Refused by the component (nothing went): no answer will come, so it counts as refused.
    const Purpose kept = purpose;
    if (Send(request, std::move(purpose)) == 0)
        NotSent(kept);
}

void CSocketPVRT::NotSent(const Purpose& purpose)
{
    SettleListed(purpose, false);
    if (const AnswerHandler onAnswer = purpose.answered)
        RunAfterReply([onAnswer] { onAnswer(QByteArray(), false, false); });
}

void CSocketPVRT::SettleListed(const Purpose& purpose, bool accepted)
{
    for (const uint64_t id : purpose.listed)
        ReplyStep([&] { Listed().Settle(id, accepted); });
}

void CSocketPVRT::ReleaseHeld()
{
    if (held_.empty() || util::Util().gbooClosing)
        return;
    const int64_t now = rt::MonotonicMs();
    QByteArrayList blocked;
    for (auto it = held_.begin(); it != held_.end();) {
        if (blocked.contains(it->kind)) {
            ++it;
            continue;
        }
        if (ledger_.Pending(it->kind)) {
            // Waiting on the one before it: a check asked after that one tells when its
            // answers are over (another goes when the host drops that check too). One that
            // waits twice the connection wait time from the sending of the one before it
            // goes unsent and counts as refused: a slow host that answers each in time holds
            // up none of a long run.
            blocked << it->kind;
            int64_t before = 0;
            for (const Ask& a : ledger_.Book())
                if (a.kind == it->kind)
                    before = std::max(before, a.sentMs);
            // On the monotonic clock, clamped when it goes back (as the silence watch's).
            it->heldMs = std::min(std::max(it->heldMs, before), now);
            if (now - it->heldMs >= 2 * WaitTimeMs()) {
                Held gone = std::move(*it);
                it = held_.erase(it);
                std::vector<Ask> unsent(1);
                unsent[0].kind = gone.kind;
                unsent[0].purpose = std::move(gone.purpose);
                unsent[0].givenUp = unsent[0].told = true;
                TellUnanswered(std::move(unsent), Unanswered::Overdue);
                blocked.removeAll(gone.kind);
                continue;
            }
            MarkAfter(it->kind);
            ++it;
            continue;
        }
        Held next = std::move(*it);
        it = held_.erase(it);
        const Purpose kept = next.purpose;
        if (Send(next.request, std::move(next.purpose)) == 0)
            NotSent(kept);
        // Those of its kind behind it wait for it in turn.
        blocked << next.kind;
    }
}

void CSocketPVRT::MarkAfter(const QByteArray& kind)
{
    uint64_t newest = 0;
    for (const Ask& a : ledger_.Book())
        if (a.kind == kind)
            newest = std::max(newest, a.number);
    // A check of ours, or any request that takes the first reply of its kind, already does it.
    const bool marked = std::any_of(ledger_.Book().begin(), ledger_.Book().end(),
                                    [&](const Ask& a) { return a.purpose.mark && !a.told && a.number > newest; });
    if (marked || ledger_.SeparatedAfter(kind))
        return;
    Purpose mark;
    mark.mark = true;
    SendNewFilesCheck(std::move(mark));
}

bool CSocketPVRT::FileCommandAccepted(const QByteArray& cmd, const QByteArray& option, const QByteArray& status)
{
    if (cmd == "08")
        return status == "03";
    if (option == "03")
        return status == "01" || status == "02" || status == "03" || status == "04" || status == "05" || status == "06";
    if (option == "04")
        return status == "03";
    // A title fails only by its "Failed" answer; any other leaves the new title standing.
    if (option == "06")
        return status != "04";
    if (option == "05")
        return status == "01";
    return false;
}

void CSocketPVRT::AnswerFileCommand(const QByteArray& cmd, const QByteArray& option, const QByteArray& status,
                                    const std::function<QString(const QByteArray&, bool)>& text, bool statusOnly)
{
    if (!current_)
        return;
    FileAnswer answer;
    answer.ask = current_->ask;
    answer.status = status;
    answer.accepted = FileCommandAccepted(cmd, option, status);
    answer.message = text(status, answer.accepted);
    answer.statusOnly = statusOnly;
    if (!Defer([this, answer] { ActOnFileAnswer(answer); }))
        ActOnFileAnswer(answer);
}

bool CSocketPVRT::Defer(std::function<void()> act)
{
    Undecided u;
    if (!current_ || !MayBeAnothers(current_->ask, u))
        return false;
    u.ask = current_->ask;
    u.act = std::move(act);
    u.quietMs = rt::MonotonicMs();
    undecided_.push_back(std::move(u));
    return true;
}

void CSocketPVRT::ActOnFileAnswer(const FileAnswer& a)
{
    const AnswerHandler handler = a.ask.purpose.answered;
    const QString file = rt::FromCp1252(rt::RTrim(a.ask.purpose.designator));
    if (a.ask.givenUp) {
        // Told as not answered when its wait ended: a refusal changes nothing of that, an
        // acceptance is its own and stands, told once.
        if (!a.accepted) {
            ReplyStep([&] {
                util::Add_status(2, QStringLiteral("A late refusal of a command already counted unanswered adds nothing: ") +
                                        QString::fromLatin1(a.ask.kind + "/" + a.status) + QLatin1Char(' ') + file);
            });
            return;
        }
        SettleListed(a.ask.purpose, true);
        Tell(FileCommandName(a.ask.kind) + QStringLiteral(" done, the host answered late: ") + file);
        if (handler)
            RunAfterReply([handler, status = a.status] { handler(status, true, true); });
        return;
    }
    SettleListed(a.ask.purpose, a.accepted);
    QString message = a.message;
    // A refusal names its file; a success keeps its own words ("File Deleted").
    if (!a.statusOnly && !a.accepted && !message.isEmpty() && !file.isEmpty())
        message += QStringLiteral(": ") + file;
    if (!message.isEmpty()) {
        ReplyStep([&] { MainWindow().SetStatusMess(message, 2, 5); });
        if (!a.statusOnly)
            ReplyStep([&] { History().Add_History_Line(message); });
    }
    if (handler)
        RunAfterReply([handler, status = a.status, accepted = a.accepted] { handler(status, accepted, false); });
}

bool CSocketPVRT::MayBeAnothers(const Ask& ask, Undecided& u) const
{
    const Ask* between = nullptr;
    for (const Ask& a : ledger_.Book()) {
        if (a.number <= ask.number)
            continue;
        if (a.kind == ask.kind) {
            // The next of its kind with nothing between to tell them apart: none was needed,
            // the answer is the first one's.
            if (!between)
                return false;
            u.mark = between->number;
            u.next = a.number;
            u.nextDesignator = a.purpose.designator;
            return true;
        }
        if (!between && ledger_.Separates(a))
            between = &a;
    }
    return false;
}

void CSocketPVRT::DecideBy(uint64_t from, uint64_t upTo)
{
    std::vector<Undecided> open;
    std::vector<Undecided> decided;
    for (Undecided& u : undecided_) {
        // The host answers in order: an answer to anything asked up to the second came
        // after this one, which was therefore the first's.
        if (from <= u.ask.number || (upTo > u.next && from <= u.next && StillDecidable(u)))
            open.push_back(std::move(u));
        else
            decided.push_back(std::move(u));
    }
    undecided_ = std::move(open);
    for (Undecided& u : decided) {
        if (upTo <= u.next) {
            u.act();
            // Its second was not answered in its wait, unless this is its answer, late.
            if (u.nextOverdue && from != u.next)
                TellUnanswered({*u.nextOverdue}, Unanswered::Overdue);
        } else {
            EitherOfTwo(u, passed_);
        }
    }
}

bool CSocketPVRT::StillDecidable(const Undecided& u) const
{
    return std::any_of(ledger_.Book().begin(), ledger_.Book().end(), [&](const Ask& a) {
        return a.number > u.ask.number && a.number <= u.next && a.kind != "07";
    });
}

void CSocketPVRT::DecideByTime(std::vector<Ask>& unanswered, int64_t nowMs)
{
    std::vector<Undecided> open;
    std::vector<Undecided> either;
    for (Undecided& u : undecided_) {
        const auto upToSecond = [&](const Ask& a) { return a.number > u.ask.number && a.number <= u.next; };
        // Waited for still, or just given up: what is asked up to the second may yet answer,
        // in time or late.
        const bool waited =
            std::any_of(unanswered.begin(), unanswered.end(), upToSecond) ||
            std::any_of(ledger_.Book().begin(), ledger_.Book().end(), [&](const Ask& a) { return upToSecond(a) && !a.told; });
        // The second's wait ended: whether it was answered is what is not known yet.
        for (auto it = unanswered.begin(); it != unanswered.end();)
            if (it->number == u.next) {
                u.nextOverdue = *it;
                it = unanswered.erase(it);
            } else {
                ++it;
            }
        u.quietMs = waited ? nowMs : std::min(u.quietMs, nowMs);
        // Another wait time of the host's silence after the last of them was given up.
        if (!waited && nowMs - std::max(u.quietMs, ledger_.HeardMs()) >= WaitTimeMs())
            either.push_back(std::move(u));
        else
            open.push_back(std::move(u));
    }
    undecided_ = std::move(open);
    for (const Undecided& u : either)
        EitherOfTwo(u, unanswered);
}

void CSocketPVRT::EitherOfTwo(const Undecided& u, const std::vector<Ask>& telling)
{
    // The second's silence, unless already told (or kept back until now), says nothing of it.
    const Ask* next = ledger_.Find(u.next);
    if (!u.nextOverdue && ((next && !next->told) || std::any_of(telling.begin(), telling.end(),
                                                                [&](const Ask& a) { return a.number == u.next; })))
        untold_.insert(u.next);
    const QByteArray& kind = u.ask.kind;
    if (kind == "1303" || kind == "1304") {
        Tell(kind == "1303" ? QStringLiteral("Save Profile: one answer came for two saves and could not be told apart; the "
                                             "printer profiles are loaded again from the host.")
                            : QStringLiteral("Delete Profile: one answer came for two deletes and could not be told apart; "
                                             "the printer profiles are loaded again from the host."));
        ReplyStep([] { PrintDialog().ProfilesFromHost(); });
        return;
    }
    if (kind == "0507")
        Tell(QStringLiteral("Change Owner: one answer came for two changes and could not be told apart; the lists are "
                            "loaded again from the host."));
    else
        Tell(FileCommandName(kind) + QStringLiteral(": one answer came for ") +
             rt::FromCp1252(rt::RTrim(u.ask.purpose.designator)) + QStringLiteral(" and ") +
             rt::FromCp1252(rt::RTrim(u.nextDesignator)) +
             QStringLiteral(" and could not be told apart; the lists are loaded again from the host."));
    ListsFromHost();
}

void CSocketPVRT::ListsFromHost()
{
    HostLinkState& g = HostLink();
    g.gbooListsStale = true;
    // The check's answer reloads them; under the print dialog, the one asked as it closes.
    if (g.gbooPrintDialogOpen || util::Util().gbooClosing)
        return;
    if (g.gNewFilesShowTop == 0)
        g.gbooQuietRefresh = true;
    SendNewFilesCheck();
}

void CSocketPVRT::Tell(const QString& message)
{
    ReplyStep([&] { MainWindow().SetStatusMess(message, 2, 5); });
    ReplyStep([&] { History().Add_History_Line(message); });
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
    // Nothing runs or waits on a connection that is gone; the close that follows tells the user.
    gate_.Reset();
    running_ = Exchange();
    stopped_.clear();
    ledger_.Clear();
    held_.clear();
    undecided_.clear();
    untold_.clear();
    transferWatch_->stop();
    frame.Do(1, [&] {
        shell::MsgBox(strErrorInformation + QStringLiteral("' program will now close!"), shell::Critical | shell::OKOnly,
                      QStringLiteral("TOlqa - Connection to Server Error"));
    });
    frame.Do(2, [] { session::CallCloseDown(); });
}

bool CSocketPVRT::Claim(const udtMessageHeader& MH)
{
    current_.reset();
    const QByteArray cmd = MH.cmd.left(2);
    // The host's ready comes of the connection itself: nobody asked for it.
    if (cmd == "01" && NumericValue(MH.OptionIn) == 1 && NumericValue(MH.status) == 0)
        return true;
    const QByteArray kind = RequestLedger::Kind(cmd, MH.OptionIn, MH.ParamC);
    const bool last = RequestLedger::LastReply(cmd, MH.OptionIn, MH.status);
    std::vector<Ask> passed;
    std::optional<RequestLedger::Taken> taken;
    // The end a stop is answered with answers the stop itself: nothing the stopped transfer
    // asked before it is still to come.
    if ((cmd == "05" || cmd == "09") && MH.OptionIn == "02" && MH.status == "06") {
        const auto front = std::find_if(ledger_.Book().begin(), ledger_.Book().end(),
                                        [&](const Ask& a) { return a.kind == kind; });
        if (front != ledger_.Book().end()) {
            const auto stop = std::find_if(stopped_.begin(), stopped_.end(), [&](const Exchange& e) {
                return e.id == front->purpose.exchange && e.stopSent && e.stopNumber != 0;
            });
            if (stop != stopped_.end())
                taken = ledger_.TakeNumber(stop->stopNumber, true, passed);
        }
    }
    if (!taken)
        taken = ledger_.Take(kind, last, passed);
    // Told once the reply itself has been handled.
    std::erase_if(passed, [](const Ask& a) { return a.told; });
    passed_ = std::move(passed);
    if (!taken) {
        ReplyStep([&] {
            util::Add_status(2, QStringLiteral("A reply no request asked for was let go: ") +
                                    QString::fromLatin1(cmd + "/" + MH.OptionIn + "/" + MH.status) + QLatin1Char('.'));
        });
        return false;
    }
    current_ = std::move(taken);
    // Its own answer came after all: nothing is left to keep quiet of it.
    untold_.erase(current_->ask.number);
    // What this reply answers tells whose an earlier undecided answer was: acted on before it.
    // New-files answers are all alike: one answers any check still owed, the newest included.
    if (!undecided_.empty()) {
        uint64_t upTo = current_->ask.number;
        if (kind == "07")
            for (const Ask& a : ledger_.Book())
                if (a.kind == kind)
                    upTo = std::max(upTo, a.number);
        DecideBy(current_->ask.number, upTo);
    }
    return true;
}

bool CSocketPVRT::StillWanted(const udtMessageHeader& MH)
{
    if (Wanted())
        return true;
    if (!MH.status.startsWith("02"))
        ReplyStep([&] {
            util::Add_status(2, QStringLiteral("A reply to a request no longer waited for was let go: ") +
                                    QString::fromLatin1(MH.cmd.left(2) + "/" + MH.OptionIn + "/" + MH.status) +
                                    QLatin1Char('.'));
        });
    return false;
}

void CSocketPVRT::TellUnanswered(std::vector<Ask> asks, Unanswered why)
{
    HostLinkState& g = HostLink();
    for (Ask& ask : asks) {
        const int64_t wait = ask.purpose.waitMs > 0 ? ask.purpose.waitMs : WaitTimeMs();
        // A wait on it ends now; its purpose tells the user.
        if (ask.number != 0 && ask.number == g.glngAwaitedRequest)
            g.gbooServerReplied = true;
        RunAfterReply([link = QPointer<CSocketPVRT>(this), ask = std::move(ask), why, wait] {
            if (link)
                link->Unanswer(ask, why, wait);
        });
    }
}

void CSocketPVRT::CheckWaits()
{
    ReleaseHeld();
    if (ledger_.Empty() && held_.empty() && undecided_.empty()) {
        transferWatch_->stop();
        return;
    }
    const int64_t now = rt::MonotonicMs();
    // A reply being handled, or waiting to be, is the host at work: its time is no silence.
    if (booProcessingReply || mSockets->HeldBytes() > 0) {
        ledger_.Heard(now);
        return;
    }
    std::vector<Ask> due = ledger_.Overdue(now, WaitTimeMs());
    if (!undecided_.empty())
        DecideByTime(due, now);
    TellUnanswered(std::move(due), Unanswered::Overdue);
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
    ledger_.Heard(rt::MonotonicMs());
    if (Claim(MH))
        ReplyStep([&] { (this->*(branch->second))(MH, strInfo); });
    current_.reset();
    TellUnanswered(std::exchange(passed_, {}), Unanswered::Passed);
    ForgetSettledStops();
    ReleaseHeld();
    // The time the handler took was the program's, not the host's silence.
    ledger_.Heard(rt::MonotonicMs());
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
