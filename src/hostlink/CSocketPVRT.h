#pragma once
// The program's one link to the host command daemon: owns the socket component, connects
// it, and hands every reply to Process_Command, whose branches store what the replies carry
// and send the next request of each conversation.
//
// Replies are never dropped: the component hands over one reply at a time and the next only
// after the handler returned and Reply_Processed was set, even when a branch lets events
// run. A command that waits for a reply must therefore not start its wait inside a handler:
// ProcessingReply() tells, and RunAfterReply() runs it once the handler has returned.

#include "hostlink/HostRequest.h"
#include "hostlink/ListedFiles.h"
#include "hostlink/PrintLineConverter.h"
#include "hostlink/RequestLedger.h"
#include "hostlink/TransferGate.h"

#include "platform/socket/SocketMgr.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QTimer;

namespace rt {
class RuntimeError;
class SaveFile;
}

namespace session {
class SessionServices;
}

namespace hostlink {

class CSocketPVRT : public QObject {
    Q_OBJECT
public:
    CSocketPVRT();
    ~CSocketPVRT() override;
    CSocketPVRT(const CSocketPVRT&) = delete;
    CSocketPVRT& operator=(const CSocketPVRT&) = delete;

    sockets::SocketMgr& SocketMgr();
    int32_t Handle();
    QString Server();
    void Let_Server(const QString& value);
    QString Port();
    void Let_Port(const QString& value);
    // Connects to Server and Port and registers the handle; an empty Server raises class
    // error 3000, an empty Port 3001, before the component is called.
    void MakeConnection();

    // Lets exactly the request's fields in its order and blanks every other field that still
    // holds a value; Send then sends it on Handle and returns its number in the link's order
    // (0: not sent, the shutdown has begun or the component refused it). A request the host
    // answers goes into the ledger with its purpose; when another request of its kind could
    // still be answered, a new-files check goes before it to mark where those answers end.
    void Apply(const HostRequest& request);
    uint64_t Send(const HostRequest& request, Purpose purpose = {});
    // Sends a request whose answer the caller waits for on gbooServerReplied: only its own
    // answer, or its being known unanswered, ends that wait.
    uint64_t Await(const HostRequest& request, Purpose purpose = {});

    // The new-files check 07/01/01 for the own server user.
    uint64_t SendNewFilesCheck(Purpose purpose = {});

    // A retrieval (05/01/01) or an output fetch (09/01/01): sent through the transfer gate,
    // so it waits while another transfer runs; `stillWanted` drops it when its viewer closed.
    void StartTransfer(TransferContext context, HostRequest request, std::function<bool()> stillWanted = {});
    TransferGate& Gate() { return gate_; }
    // The viewer `viewer` of a slot closed: its retrieval ends at once if it runs (the host
    // may never answer it), or is let go unasked if it waits; what of it still comes is let go.
    void ViewerClosed(int slot, uint64_t viewer);
    // "Cancel load" in the viewer of a slot: its retrieval ends at once as above, or is taken
    // from the queue while it waits. True when there was one.
    bool CancelLoad(int slot);

    // How often the link looks for requests the host has left unanswered for their wait time
    // (the session's connection wait time unless the request has its own), on the monotonic
    // clock, while any request is in the ledger.
    static constexpr int kTransferWatchMs = 250;

    // A file command: route 08/01, delete 05/03, make ready 05/04, mark printed 05/05, title
    // 05/06. Its answer's message (naming the file where it is refused) goes to the status bar
    // and the history, and `onAnswer` (when given) runs once the reply handler has returned,
    // with the status and whether the host accepted (08 "03"; 05/03 "01" to "06"; 05/04 "03";
    // 05/05 "01"; 05/06 anything but "04"). A command the host leaves unanswered counts as refused once
    // that is known (a later request was answered, or its wait ran out): the user is told
    // and `onAnswer` runs with an empty status, false and false. Should the host accept it
    // after all (its answer came after its wait ended), the user is told once that the host
    // answered late and `onAnswer` runs again with the status, true and true; a late refusal
    // adds nothing. A route or a make ready goes only once the one of its kind before it has
    // been answered or is known unanswered.
    using AnswerHandler = std::function<void(const QByteArray& status, bool accepted, bool late)>;
    // `change`: what it changes of the file as the lists show it (ListedFiles), shown as sent
    // at once and settled by the answer.
    void SendFileCommand(const HostRequest& request, const QByteArray& designator, AnswerHandler onAnswer = {},
                         const FileChange& change = {});
    // The file commands whose answer has not been acted on yet (waiting to go, gone and in the
    // ledger, or answered where the answer could still be another's).
    size_t PendingFileCommands() const;
    // Whether the host accepted a file command of that command and option with that status.
    static bool FileCommandAccepted(const QByteArray& cmd, const QByteArray& option, const QByteArray& status);

    // The lists are loaded again from the host, now, or once the print dialog has closed:
    // nothing reloads them under it.
    void ListsFromHost();

    bool ProcessingReply() const { return booProcessingReply; }
    // Whether a transfer stopped here still owes the host's replies (its stop's answer among them).
    bool StoppedTransfersOwe() const { return !stopped_.empty(); }
    // The number of the last request sent (0: none).
    uint64_t Sent() const { return requestsSent_; }
    // The wait for request `number` ended before its answer came: what still comes of it (a
    // format file's lines, a PDF's bytes) touches nothing, and it counts as unanswered (told
    // once, as its purpose says).
    void GiveUp(uint64_t number);
    // Whether the report-file list request (04) `number` has ended: its last reply came, or
    // it counts unanswered (what still comes of it then touches nothing).
    bool ReportListEnded(uint64_t number) const;
    const RequestLedger& Ledger() const { return ledger_; }
    // Runs `call` at once when no reply is being handled, else right after the handler
    // returned, in the order queued.
    void RunAfterReply(std::function<void()> call);

    // The reply dispatcher: picks the branch by the first two characters of MH.cmd.
    void Process_Command(const sockets::udtMessageHeader& MH, const QByteArray& strInfo);

    // The working state of the branches (one conversation of each at a time).
    int64_t lngRecordNo = 0;
    int64_t lngSpoolFileCount = 0;
    bool booUsersStarted = false;
    QByteArray strServerUsers;
    int64_t lngServerUserCount = 0;
    int viewSlot = 0;
    int64_t lngReceivedLines = 0;      // records received since the last end of content
    int64_t lngLinesSinceProgress = 0; // records of an output fetch since its last progress text
    QByteArray strCommandOutput;       // the running server command's output, CR LF lines
    int64_t lngCommandReplies = 0;
    int64_t lngCommandLines = 0;

private:
    void mSockets_ProcessCmd(const sockets::udtMessageHeader& MH, const QByteArray& strInfo);
    void mSockets_ErrorInfo(int32_t lngErrorNum, const QString& strErrorInformation);
    void RunQueued();

    // Whose the reply is, by the order of the stream: the request of its kind it answers is
    // taken from the ledger into `current_` (settled by a last reply), and what was sent before
    // that request and is still in the ledger is known unanswered and told once the handler
    // has returned. False: no request asked for it, and it touches nothing.
    bool Claim(const sockets::udtMessageHeader& MH);
    // Requests known unanswered: each told once, after the reply being handled.
    void TellUnanswered(std::vector<Ask> asks, Unanswered why);
    void Unanswer(const Ask& ask, Unanswered why, int64_t waitMs);
    // How the user is told of a file command by its kind; empty for any other kind.
    static QString FileCommandName(const QByteArray& kind);
    // A word to the user about the host's answers: the status bar and the history.
    static void Tell(const QString& message);
    // The request being answered was already counted unanswered (its wait ended, the user
    // told): the answer is late, and still its own.
    bool Late() const { return current_ && current_->ask.givenUp; }

    // A file command's answer, as it is acted on.
    struct FileAnswer {
        Ask ask;
        QByteArray status;
        bool accepted = false;
        QString message;  // what the user is told of it in time
        bool statusOnly = false;
    };
    // In time: the message, then the handler. Late (its wait ended): an acceptance stands
    // again, told once; a refusal adds nothing.
    void ActOnFileAnswer(const FileAnswer& answer);
    // What a request changes of the lists stands (accepted) or is left out.
    static void SettleListed(const Purpose& purpose, bool accepted);
    // A request that could not go: what it showed is left out, and its handler hears it
    // refused once the reply being handled (if any) is over.
    void NotSent(const Purpose& purpose);
    // One answer came where two requests of its kind were asked with a request between them
    // that tells their answers apart (a check, or another that takes the first reply of its
    // kind), and neither that one nor the second has been answered yet: it is the first one's
    // if anything asked up to the second answers after it; else it may be either's. Until
    // then nothing of it is acted on, and the second's silence is not told either.
    struct Undecided {
        Ask ask;                    // the first, whose answer it was taken for
        std::function<void()> act;  // acts on it as the first's answer
        uint64_t mark = 0;          // the request between the two that tells them apart
        uint64_t next = 0;          // the second
        QByteArray nextDesignator;
        // When the last of the requests up to the second stopped being waited for (their
        // waits ended); the host may still answer one of them late.
        int64_t quietMs = 0;
        // The second's wait ended meanwhile: told once it is known not to be its answer.
        std::optional<Ask> nextOverdue;
    };
    std::vector<Undecided> undecided_;
    // Whether the answer taken for `ask` may be another's (see Undecided); fills `u`.
    bool MayBeAnothers(const Ask& ask, Undecided& u) const;
    // Inside a reply handler: when the answer being handled may be another request's, `act`
    // waits until that is known (it runs as its own request's answer then, or never); true.
    // False: the answer is its request's own, and the caller acts on it now.
    bool Defer(std::function<void()> act);
    // A reply answered a request from `from` to `upTo` (one request, or for a new-files
    // answer any check still owed): each undecided answer it tells of is acted on as its
    // first request's, or known to be either's.
    void DecideBy(uint64_t from, uint64_t upTo);
    // Whether a request up to the undecided answer's second is still owed an answer that is
    // not a new-files answer (those are all alike): its answer, even late, would decide it.
    bool StillDecidable(const Undecided& u) const;
    // Requests whose waits ended now, and the time: an undecided answer keeps its second's
    // silence untold; once nothing up to its second has been waited for, and the host has
    // said nothing, for another wait time, it is either's.
    void DecideByTime(std::vector<Ask>& unanswered, int64_t nowMs);
    // The answer may be either request's: neither is told wrongly (the second's silence is
    // not told as such) and the lists, or the printer profiles, show the host's own state.
    // `telling`: requests about to be told unanswered.
    void EitherOfTwo(const Undecided& u, const std::vector<Ask>& telling);
    // The second requests of answers found to be either's: their own silence tells nothing.
    std::set<uint64_t> untold_;
    // Every quarter of a second while the ledger holds requests: those the host has left
    // without a word for their wait time count as unanswered.
    void CheckWaits();
    // The request the reply being handled answers (none outside a handler, or for the ready).
    std::optional<RequestLedger::Taken> current_;
    // What the reply being handled showed unanswered, told once it has been handled.
    std::vector<Ask> passed_;
    bool Wanted() const { return current_ && current_->Wanted(); }
    // Whether the reply being handled is still wanted; when not (its request given up, or
    // asked again since), it is let go with a status line and touches nothing.
    bool StillWanted(const sockets::udtMessageHeader& MH);
    uint64_t Asked() const { return current_ ? current_->ask.number : 0; }

    void Reply01(const sockets::udtMessageHeader& MH, const QByteArray& strInfo);
    void Reply03(const sockets::udtMessageHeader& MH, const QByteArray& strInfo);
    void Reply03End();
    void Reply04(const sockets::udtMessageHeader& MH, const QByteArray& strInfo);
    void Reply04End();
    // Refused (`why` empty), cut short or stalled: the windows come back and the user is told
    // that `what` (the user files, the user list, the job listings) could not be retrieved.
    void Reply04Failed(const QString& why = {}, const QString& what = {});
    void Reply06(const sockets::udtMessageHeader& MH, const QByteArray& strInfo);
    void Reply06End();
    void Reply06EndWithoutGrid();
    void Reply07(const sockets::udtMessageHeader& MH, const QByteArray& strInfo);
    void Reply05(const sockets::udtMessageHeader& MH, const QByteArray& strInfo);
    // The end of a retrieval with a hand-off: the viewer goes, the copy goes on.
    void HandOff(const QByteArray& strInfo, const TransferContext& t,
                 const QString& path, const QByteArray& text);
    // A step whose failure the user waits to hear of (a window that should open) raised
    // `error` inside a reply, whose handler only writes it as a line: once the handler has
    // returned, the error window tells it under the reply's procedure, and its Retry runs
    // `retry`.
    void TellAfterReply(const QByteArray& strInfo, const rt::RuntimeError& error,
                        std::function<void()> retry);
    void Reply08(const sockets::udtMessageHeader& MH, const QByteArray& strInfo);
    void Reply09(const sockets::udtMessageHeader& MH, const QByteArray& strInfo);
    // The answer to the file command the reply answers: its message (a refusal naming the
    // file) to the status bar and the history, or as it stands to the status bar alone when
    // `statusOnly` (a title's), then its handler after the reply. `text` gives the message for
    // a status.
    void AnswerFileCommand(const QByteArray& cmd, const QByteArray& option, const QByteArray& status,
                           const std::function<QString(const QByteArray& status, bool accepted)>& text,
                           bool statusOnly = false);
    void Reply10(const sockets::udtMessageHeader& MH, const QByteArray& strInfo);
    void Reply14(const sockets::udtMessageHeader& MH, const QByteArray& strInfo);
    void Reply15(const sockets::udtMessageHeader& MH, const QByteArray& strInfo);

    // The running transfer ends here and now: its lines are let go, the next waiting
    // request goes, and what of it still comes is let go. A transfer the host still holds,
    // or whose last request it has not answered, is told to stop, once.
    void AbandonTransfer();
    // The running transfer is over on both sides: the next waiting request goes.
    void EndTransfer();
    // The running transfer failed: ended as above, no local copy, and the user told once,
    // at its viewer or its output run, naming the file.
    void FailTransfer(const QString& why);
    // The running retrieval, cancelled by its viewer: ended as above, and the lines that came
    // are converted and shown in the viewer, without a local copy.
    void EndCancelledLoad();
    // Whether the records received are as many as the host announced at the start; `why`
    // says how they differ. One without a count is taken as it came (one stopped short never
    // gets here: it ends as a cancelled load).
    bool AllAnnounced(QString* why) const;
    void TakeCount(const QByteArray& strInfo);
    // Sends a request of the running transfer; its answer is owed from now on. Its number
    // (0: it could not go).
    uint64_t SendForTransfer(const HostRequest& request);
    // The transfer a claimed transfer reply (option 01 or 02) is for: the running one when
    // its request is the one answered; none when a stopped transfer's (its record is kept up
    // to date) or nobody's (logged): it then touches nothing.
    std::optional<TransferContext> TakeTransferReply(TransferContext::Kind kind, int slot,
                                                     const sockets::udtMessageHeader& MH);
    // Stopped transfers the ledger holds nothing of any more are forgotten.
    void ForgetSettledStops();
    // The running retrieval's viewer is still the one that asked for it.
    bool ViewerThere(const TransferContext& t);
    void Reply11(const sockets::udtMessageHeader& MH, const QByteArray& strInfo);
    void Reply12(const sockets::udtMessageHeader& MH, const QByteArray& strInfo);
    void Reply13(const sockets::udtMessageHeader& MH, const QByteArray& strInfo);

    std::unique_ptr<sockets::SocketMgr> mSockets;
    QString server_;
    QString port_;
    int32_t handle_ = 0;
    bool booProcessingReply = false;
    std::deque<std::function<void()>> afterReply_;
    bool runScheduled_ = false;
    TransferGate gate_{[this](const HostRequest& request) { StartedTransfer(request); },
                       [this](const TransferContext& t) { DroppedUnsent(t); }};
    void StartedTransfer(const HostRequest& request);
    // The session's connection wait time, or the server waits' own without one.
    static int64_t WaitTimeMs();
    // The converters' memory from one line to the next, shared by 05 and 09.
    ConverterState converter_;
    // The PDF being downloaded: written beside its target and put in place when whole.
    std::unique_ptr<rt::SaveFile> pdfFile_;
    qint64 pdfBytes_ = 0;   // written of it so far
    qint64 pdfBlocks_ = 0;
    QByteArray pdfHead_;    // its first bytes, to tell a PDF
    // Every request sent gets the next number; the host answers them in that order.
    uint64_t requestsSent_ = 0;
    // The requests the host has still to answer, with what each was sent for.
    RequestLedger ledger_;
    // Routes and make readies waiting for the one of their kind before them, in order.
    struct Held {
        HostRequest request;
        Purpose purpose;
        QByteArray kind;
        int64_t heldMs = 0;
    };
    std::deque<Held> held_;
    // Sends what waits and may go now; what waits too long goes unsent, told.
    void ReleaseHeld();
    // A check asked after the newest request of `kind` in the ledger, unless one is pending.
    void MarkAfter(const QByteArray& kind);
    // The one wait on gbooServerReplied, for request `number`, ends (any other reply leaves
    // it alone).
    void Replied(uint64_t number);
    // One transfer's conversation with the host: whether the host holds the transfer open
    // (counted, or waiting for the next window), and its one stop.
    struct Exchange {
        TransferContext context;
        uint64_t id = 0;
        bool hostOpen = false;
        bool stopSent = false;
        uint64_t stopNumber = 0;
        QByteArray paramC;
    };
    Exchange running_;  // the gate's running transfer, while there is one
    uint64_t transfers_ = 0;
    // Transfers ended here that the host still owes replies; what comes of them is let go.
    // A stop goes once, and the host answers it before anything asked after it.
    std::deque<Exchange> stopped_;
    // The records the running transfer's count announced (none: no count came, or it was no
    // number), and whether it was told to stop because the user cancelled.
    std::optional<qint64> transferAnnounced_;
    bool transferStopped_ = false;
    // Its viewer's Cancel load came while a reply was being handled: it ends once that is over.
    bool transferCancelled_ = false;
    // A waiting retrieval dropped unsent takes back what its caller set for it.
    void DroppedUnsent(const TransferContext& t);
    // A retrieval that took the job-listing flag is over: the flag goes back, unless another
    // retrieval that took it still runs or waits.
    void LetGoJobListingFlag(const TransferContext& t);
    QTimer* transferWatch_ = nullptr;
    // A block of the report-file list being received held fewer records than it announced.
    bool reportListCut_ = false;
};

// The one link of the run; null before the start routine installs it and after CloseDown
// releases it.
inline CSocketPVRT* gSocketPVRT = nullptr;
void InstallSocketPVRT(std::unique_ptr<CSocketPVRT> link);
// Clears gSocketPVRT at once and destroys the object once the event loop runs again (it
// is often released from inside one of its own handlers).
void ReleaseSocketPVRT();

// The 500-character identification record of the handshake: the command text, then the
// session's and the component's values, each cut to its width as the host expects, joined
// without padding and blank-filled to 500. A session value that cannot be read is left out.
QByteArray BuildRequestHeader(const QByteArray& text, session::SessionServices* session, sockets::SocketMgr& mgr,
                              const QByteArray& module, const QString& programName);

// Runs one step of a reply branch: a run-time error in it goes to the status window at
// level 1 as "ERROR in ProcessCmd - " and its description, and the caller goes on.
void ReplyStep(const std::function<void()>& step);

// The first 8 characters of the session's host user name, blank-filled to 8: the own
// server user.
QByteArray OwnServerUser();

// A number as progress and status texts write it: a blank for the sign of one that is not
// negative (" 50").
QString SignedNumber(qint64 n);

// Lets pending events run while a branch works through its records, at most every 50 ms.
void PumpForRecord();

// Record i (from 1) of a data reply: `width` characters from character width × (i − 1) + 1,
// fewer or none where the text ends.
QByteArray RecordSlice(const QByteArray& strInfo, qint64 width, qint64 i);

}  // namespace hostlink
