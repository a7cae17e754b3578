// Reply 05: a print file retrieved for a viewer (count, blocks, end with conversion, local
// copy and show or hand-off) and the outcomes of the other file commands. Reply 09: a file
// fetched for an output run, which goes on once the file is local.

#include "hostlink/CSocketPVRT.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "hostlink/HostText.h"
#include "hostlink/LocalCopy.h"
#include "hostlink/PrintLineConverter.h"

#include "platform/kernel/Kernel.h"
#include "platform/runtime/App.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Events.h"
#include "platform/runtime/Paths.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Strings.h"
#include "platform/shell/MsgBox.h"
#include "session/SessionSeam.h"
#include "util/SmallUtils.h"
#include "util/Status.h"
#include "util/UtilState.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <optional>
#include <utility>

namespace hostlink {

using sockets::Field;

namespace {

// The message of a delete outcome, shared by 05/03 and 09/03. A status outside "01" to
// "06" (the host could not write its index, or refused) deleted nothing.
QString DeleteOutcome(const QByteArray& status)
{
    if (status == "04")
        return QStringLiteral("File Deleted - No DB Entry");
    if (status == "05")
        return QStringLiteral("DB Entry Delete - No File Found");
    if (status == "06")
        return QStringLiteral("No DB Entry or File Found to delete");
    if (status == "01" || status == "02" || status == "03")
        return QStringLiteral("File Deleted");
    return QStringLiteral("Delete failed (host status ") + QString::fromLatin1(status) + QLatin1Char(')');
}

// A refusal names its status; an accepted make ready or mark printed says nothing.
QString RefusalOutcome(const char* what, const QByteArray& status, bool accepted)
{
    if (accepted)
        return {};
    return QString::fromLatin1(what) + QStringLiteral(" refused (host status ") + QString::fromLatin1(status) +
           QLatin1Char(')');
}

void ReportDeleteOutcome(const QByteArray& status)
{
    const QString message = DeleteOutcome(status);
    ReplyStep([&] { MainWindow().SetStatusMess(message, 2, 5); });
    ReplyStep([&] { History().Add_History_Line(message); });
}

// Records of a content block into the received lines: right-trimmed when the width is above
// 134. Calls `each` after every record with the running count.
template <class Each>
void CollectRecords(const sockets::udtMessageHeader& MH, const QByteArray& strInfo, Each&& each)
{
    const qint64 width = NumericValue(MH.RecordWidth);
    const qint64 count = NumericValue(MH.RecordCount);
    util::StringBuilder& received = HostLink().gsbReceivedLines;
    for (qint64 i = 1; i <= count; ++i) {
        QByteArray record = RecordSlice(strInfo, width, i);
        if (record.isEmpty())
            break;  // past the text a reply carries: a count cannot make up lines
        if (width > 134)
            record = rt::RTrim(record);
        received.Add(std::move(record));
        each();
    }
}

ConverterContext ContextFor(const TransferContext& t, const QByteArray& serverType)
{
    const HostLinkState& g = HostLink();
    ConverterContext c;
    c.nebu = serverType == "NEBU";
    c.tab = t.tab;
    c.jobStdlist = t.jobListingOfRow;
    c.offsetLines = g.glngOffsetLines;
    c.removeOneBlankLineOnMacro = g.gRemoveOneBlankLineonMacro;
    c.status = [](int16_t level, const QString& text) { util::Add_status(level, text); };
    return c;
}

HostRequest Continue(const QByteArray& cmd, const QByteArray& status, const QByteArray& message,
                     const QByteArray& paramC)
{
    return HostRequest::Standard(cmd, "02", status).Message(message).Set(Field::ParamC, paramC);
}

// Whether a data reply holds exactly the records its header announces, each whole and of
// a width above 0; `why` says what is wrong.
bool WholeRecords(const sockets::udtMessageHeader& MH, const QByteArray& strInfo, QString* why)
{
    qint64 width = 0, count = 0;
    if (!PlainNumber(MH.RecordWidth, &width) || !PlainNumber(MH.RecordCount, &count)) {
        *why = QStringLiteral("the host sent a record width of \"") + rt::FromCp1252(rt::Trim(MH.RecordWidth)) +
               QStringLiteral("\" and a count of \"") + rt::FromCp1252(rt::Trim(MH.RecordCount)) +
               QStringLiteral("\"");
        return false;
    }
    // Compared by division: the product of two 12-digit numbers overflows.
    if (width <= 0 || strInfo.size() % width != 0 || strInfo.size() / width != count) {
        *why = QStringLiteral("the host sent %1 bytes for %2 records of %3").arg(strInfo.size()).arg(count).arg(width);
        return false;
    }
    return true;
}

}  // namespace


void CSocketPVRT::StartedTransfer(const HostRequest& request)
{
    // The lines of the transfer before are let go: what the link receives now is this one's.
    HostLink().gsbReceivedLines.Clear();
    running_ = Exchange();
    running_.context = *gate_.Running();
    running_.id = ++transfers_;
    running_.paramC = request.Value(Field::ParamC);
    transferAnnounced_.reset();
    transferStopped_ = false;
    transferCancelled_ = false;
    // A transfer stopped here that still owes replies of this slot gets a mark between those
    // and this one's: Send puts a new-files check before the request, whose answer comes
    // after all of them, also when the host dropped the stop.
    if (SendForTransfer(request) == 0 && !util::Util().gbooClosing)
        RunAfterReply([link = QPointer<CSocketPVRT>(this), id = running_.id] {
            if (link && link->gate_.Running() && link->running_.id == id)
                link->FailTransfer(QStringLiteral("its request could not be sent to the host"));
        });
}

uint64_t CSocketPVRT::SendForTransfer(const HostRequest& request)
{
    Purpose purpose;
    purpose.exchange = running_.id;
    return Send(request, std::move(purpose));
}

void CSocketPVRT::ForgetSettledStops()
{
    std::erase_if(stopped_, [&](const Exchange& e) { return !ledger_.Owes(e.id); });
}

std::optional<TransferContext> CSocketPVRT::TakeTransferReply(TransferContext::Kind kind, int slot,
                                                              const sockets::udtMessageHeader& MH)
{
    const QByteArray& option = MH.OptionIn;
    const QByteArray& status = MH.status;
    const uint64_t exchange = current_ ? current_->ask.purpose.exchange : 0;
    Exchange* e = nullptr;
    bool ofStopped = false;
    if (exchange != 0 && gate_.Running() && running_.id == exchange) {
        e = &running_;
    } else if (exchange != 0) {
        const auto stopped = std::find_if(stopped_.begin(), stopped_.end(), [&](const Exchange& x) { return x.id == exchange; });
        if (stopped != stopped_.end()) {
            e = &*stopped;
            ofStopped = true;
        }
    }
    if (!e) {
        ReplyStep([&] {
            const bool view = kind == TransferContext::Kind::View;
            util::Add_status(2, QStringLiteral("A reply no ") + (view ? QStringLiteral("retrieval") : QStringLiteral("output fetch")) +
                                    QStringLiteral(" asked for was let go: ") + (view ? QStringLiteral("05/") : QStringLiteral("09/")) +
                                    QString::fromLatin1(option + "/" + status) +
                                    (view ? QStringLiteral(" for frmViewHold(") + QString::number(slot) + QStringLiteral(").")
                                          : QStringLiteral(".")));
        });
        return std::nullopt;
    }
    // Data blocks are followed by more replies to the same request; anything else is the
    // last reply to the request it answers, and tells whether the host holds the transfer.
    if (option != "02" || status != "02") {
        if (option == "01")
            e->hostOpen = status == "01";
        else if (status == "05")
            e->hostOpen = true;
        else if (status == "03" || status == "06")
            e->hostOpen = false;
    }
    if (ofStopped)
        return std::nullopt;
    return *gate_.Running();
}

bool CSocketPVRT::ViewerThere(const TransferContext& t)
{
    ViewerPort& viewer = Viewer();
    return t.slot >= 1 && t.slot <= 9 && viewer.Exists(t.slot) && viewer.Holder(t.slot) == t.viewer;
}

void CSocketPVRT::DroppedUnsent(const TransferContext& t) { LetGoJobListingFlag(t); }

void CSocketPVRT::LetGoJobListingFlag(const TransferContext& t)
{
    // The flag belongs to the retrievals that took it: it goes back once none of them runs
    // or waits any more, and a retrieval that did not take it leaves it alone.
    const auto took = [](const TransferContext& c) { return c.kind == TransferContext::Kind::View && c.jobListingOfRow; };
    if (!took(t) || (gate_.Running() && took(*gate_.Running())) || gate_.AnyWaiting(took))
        return;
    HostLink().gbooJobListingOfRow = false;
}

int64_t CSocketPVRT::WaitTimeMs() { return session::ConnectionWaitMs(); }

void CSocketPVRT::AbandonTransfer()
{
    if (!gate_.Running())
        return;
    const TransferContext t = *gate_.Running();
    const bool view = t.kind == TransferContext::Kind::View;
    Exchange e = std::move(running_);
    running_ = Exchange();
    if ((ledger_.Owes(e.id) || e.hostOpen) && !e.stopSent) {
        // Told to stop, the host answers the stop after everything asked before it: with the
        // end of the transfer when it holds one, else with a refusal.
        ReplyStep([&] {
            Purpose purpose;
            purpose.exchange = e.id;
            e.stopNumber = Send(Continue(view ? "05" : "09", "06", view ? "010000" : "001000", e.paramC), std::move(purpose));
        });
        e.stopSent = true;
    }
    if (ledger_.Owes(e.id))
        stopped_.push_back(std::move(e));
    HostLinkState& g = HostLink();
    g.gsbReceivedLines.Clear();
    lngReceivedLines = 0;
    lngLinesSinceProgress = 0;
    gate_.End();
    LetGoJobListingFlag(t);
}

void CSocketPVRT::EndTransfer()
{
    const std::optional<TransferContext> t = gate_.Running();
    running_ = Exchange();
    gate_.End();
    if (t)
        LetGoJobListingFlag(*t);
}

void CSocketPVRT::FailTransfer(const QString& why)
{
    if (!gate_.Running())
        return;
    const TransferContext t = *gate_.Running();
    AbandonTransfer();
    const QString name = t.localName.isEmpty() ? QString::fromLatin1(t.key) : t.localName;
    const QString text = QStringLiteral("The file ") + name + QStringLiteral(" could not be retrieved: ") + why +
                         QLatin1Char('.');
    if (t.kind == TransferContext::Kind::Output) {
        ReplyStep([&] { util::Add_status(1, QStringLiteral("ERROR: ") + text); });
        ReplyStep([&] { Output().FailRun(text, t.run); });
        return;
    }
    ReplyStep([&] {
        if (ViewerThere(t))
            Viewer().ShowFailure(t.slot, text);
    });
    RunAfterReply([text] { shell::MsgBox(text, shell::Critical | shell::OKOnly, rt::App().Title); });
}

bool CSocketPVRT::AllAnnounced(QString* why) const
{
    const qint64 received = HostLink().gsbReceivedLines.lCount();
    if (!transferAnnounced_ || transferStopped_ || received == *transferAnnounced_)
        return true;
    *why = QStringLiteral("the host announced %1 lines and sent %2").arg(*transferAnnounced_).arg(received);
    return false;
}

// The count that starts a transfer: what its end is held to, when it is a number.
void CSocketPVRT::TakeCount(const QByteArray& strInfo)
{
    qint64 n = 0;
    transferAnnounced_ = PlainNumber(strInfo, &n) ? std::optional<qint64>(n) : std::nullopt;
    transferStopped_ = false;
}

bool CSocketPVRT::CancelLoad(int slot)
{
    auto ofSlot = [slot](const TransferContext& t) {
        return t.kind == TransferContext::Kind::View && t.slot == slot;
    };
    if (gate_.Running() && ofSlot(*gate_.Running())) {
        // While a reply is being handled (its events let the user act) the transfer ends once
        // the handler has returned, with the lines of that reply among what came; an end the
        // host sends before then ends it the same way.
        if (booProcessingReply) {
            transferCancelled_ = true;
            RunAfterReply([link = QPointer<CSocketPVRT>(this), id = running_.id] {
                if (link && link->gate_.Running() && link->running_.id == id)
                    link->EndCancelledLoad();
            });
            return true;
        }
        EndCancelledLoad();
        return true;
    }
    return gate_.DropWaiting(ofSlot);
}

void CSocketPVRT::EndCancelledLoad()
{
    const TransferContext t = *gate_.Running();
    // The lines are taken before the transfer ends: the next one starts with none.
    util::StringBuilder came;
    std::swap(came, HostLink().gsbReceivedLines);
    AbandonTransfer();
    // What came is shown as the end of a transfer shows it; no local copy is kept of a part.
    // The converters start afresh, as at the start of a file.
    QByteArray text;
    ConverterState state;
    ReplyStep([&] { RunConversionPassInto(came, text, state, ContextFor(t, mSockets->Server_Type()), true); });
    if (!ViewerThere(t))
        return;
    ViewerPort& viewer = Viewer();
    const int slot = t.slot;
    ReplyStep([&] { viewer.PrepareForText(slot); });
    ReplyStep([&] { viewer.ShowText(slot, std::move(text)); });
    ReplyStep([&] { viewer.SetStatusText(slot, QStringLiteral("Load cancelled.")); });
}

void CSocketPVRT::ViewerClosed(int slot, uint64_t viewer)
{
    auto its = [slot, viewer](const TransferContext& t) {
        return t.kind == TransferContext::Kind::View && t.slot == slot && t.viewer == viewer;
    };
    // Its retrieval still waiting goes unasked.
    gate_.DropWaiting(its);
    // While a reply is being handled (its events let the user act) the transfer is ended
    // once the handler has returned, if it is still running then.
    if (booProcessingReply) {
        RunAfterReply([link = QPointer<CSocketPVRT>(this), slot, viewer] {
            if (link)
                link->ViewerClosed(slot, viewer);
        });
        return;
    }
    if (gate_.Running() && its(*gate_.Running()))
        AbandonTransfer();
}

void CSocketPVRT::Reply05(const sockets::udtMessageHeader& header, const QByteArray& strInfo)
{
    HostLinkState& g = HostLink();
    sockets::udtMessageHeader MH = header;
    // 1-2: the view slot, echoed by the host.
    ReplyStep([&] {
        if (util::IsBlank(MH.ParamC)) {
            viewSlot = 1;
            MH.ParamC = "01";
        } else {
            viewSlot = int(qMin<qint64>(NumericValue(MH.ParamC), 1000));
        }
    });
    ReplyStep([&] {
        kernel::Asserter().Assert(viewSlot > 0, QString(), QStringLiteral("Skarnel.CSocketPVRT.Process_Command"));
    });
    ViewerPort& viewer = Viewer();
    const int slot = viewSlot;
    const QByteArray option = MH.OptionIn;
    const QByteArray status = MH.status;
    // A transfer's replies belong to the transfer that asked, by the order of the stream: a
    // stopped one's are let go, and one that nobody asked for touches nothing.
    TransferContext t;
    if (option == "01" || option == "02") {
        const std::optional<TransferContext> running = TakeTransferReply(TransferContext::Kind::View, slot, MH);
        if (!running)
            return;
        t = *running;
    }
    // The viewer that asked for the file is still in its slot (a slot outside 1..9 addresses
    // no viewer).
    const bool hasViewer = ViewerThere(t);

    if (option == "01" && status == "01") {
        ReplyStep([&] { g.gsbReceivedLines.Clear(); });
        TakeCount(strInfo);
        lngReceivedLines = 0;  // the counters of a transfer start at its count
        ReplyStep([&] {
            const qint64 n = NumericValue(strInfo);
            const qint64 max = n >= 3 ? (t.tab == 0 ? n - 2 : n) : 2;
            if (hasViewer)
                viewer.SetMeterMax(slot, int(qMin<qint64>(max, INT32_MAX)));
        });
        ReplyStep([&] { SendForTransfer(Continue("05", "01", "001000", MH.ParamC)); });
        return;
    }
    if (option == "01" && status == "04") {
        const QString text =
            QStringLiteral("ERROR: on retrieve of print file list for frmViewHold(") + QString::number(slot) + QStringLiteral(").");
        ReplyStep([&] { util::Add_status(1, text); });
        // The transfer is over: the user is told at the viewer and the next one may go.
        ReplyStep([&] {
            if (hasViewer)
                viewer.ShowFailure(slot, QStringLiteral("The host could not send this file."));
        });
        EndTransfer();
        return;
    }
    if (option == "02" && status == "02") {
        // A record cut short or a width that is no size fails the transfer: a copy made of
        // it would be silently wrong.
        if (QString why; gate_.Running() && !WholeRecords(MH, strInfo, &why)) {
            FailTransfer(why);
            return;
        }
        ReplyStep([&] {
            CollectRecords(MH, strInfo, [&] {
                ++lngReceivedLines;
                if (lngReceivedLines % 1000 == 0) {
                    const QString text = QStringLiteral("Receive line: ") + SignedNumber(lngReceivedLines);
                    MainWindow().SetStatusMess(text, 1, 5);
                    if (ViewerThere(t))
                        viewer.SetStatusText(slot, text);
                    rt::DoEvents();
                }
            });
        });
        ReplyStep([&] {
            if (ViewerThere(t) && viewer.Visible(slot)) {
                const qint64 c = g.gsbReceivedLines.lCount() - (t.tab == 0 ? 2 : 0);
                viewer.SetMeterValue(slot, int(qMin<qint64>(c, viewer.MeterMax(slot))));
            }
        });
        return;
    }
    if (option == "02" && status == "05") {
        ReplyStep([&] {
            const bool goOn = ViewerThere(t) && viewer.Visible(slot) && viewer.CancelLoadVisible(slot);
            // Stopped by the user: the end keeps what came, short of the count. This is the
            // transfer's one stop.
            transferStopped_ = transferStopped_ || !goOn;
            const uint64_t number = SendForTransfer(Continue("05", goOn ? "05" : "06", "010000", MH.ParamC));
            if (!goOn) {
                running_.stopSent = true;
                running_.stopNumber = number;
            }
        });
        return;
    }
    if (option == "02" && (status == "03" || status == "06")) {
        // Cancelled by its viewer while the host was ending it, or ended short because the host
        // was told to stop (its viewer hidden, or its Cancel load gone): what came is shown all
        // the same, and no copy is kept of a part, which would later be opened as the whole.
        const bool stoppedShort = transferStopped_ && !(transferAnnounced_ &&
                                                        g.gsbReceivedLines.lCount() == *transferAnnounced_);
        if (gate_.Running() && (transferCancelled_ || stoppedShort)) {
            lngReceivedLines = 0;
            EndCancelledLoad();
            return;
        }
        // Lines missing from what the count announced: a copy made of it would be silently
        // short, and the one on disk stays.
        if (QString why; gate_.Running() && !AllAnnounced(&why)) {
            FailTransfer(why);
            return;
        }
        lngReceivedLines = 0;
        // The end lets events run. Once the shutdown has begun nothing of the transfer is
        // written (the close removes the local copies), shown or handed on, and no other
        // transfer starts.
        auto closing = [&] {
            if (!util::Closing())
                return false;
            ReplyStep([] { Feedback().SetBusyPointer(false); });
            g.gsbReceivedLines.Clear();
            g.gbooJobListingOfRow = false;
            running_ = Exchange();
            gate_.Reset();
            return true;
        };
        auto viewerThere = [&] { return ViewerThere(t) && viewer.ViewButtonVisible(slot); };
        ReplyStep([] { rt::DoEvents(); });
        if (closing())
            return;
        if (viewerThere()) {
            ReplyStep([&] { viewer.PrepareForText(slot); });
            ReplyStep([] { rt::DoEvents(); });
            if (closing())
                return;
            ReplyStep([&] { Feedback().SetBusyPointer(true); });
            ReplyStep([&] { MainWindow().SetStatusMess(QStringLiteral("Accessing server... Please wait."), 1, 5); });
            // One buffer, written once, scrambled; the plain bytes stay for the viewer.
            QByteArray text;
            bool cut = false;
            ReplyStep([&] {
                RunConversionPassInto(g.gsbReceivedLines, text, converter_, ContextFor(t, mSockets->Server_Type()), true,
                                      [&](qint64 i, qint64 count) {
                                          if (i % 1000 != 0)
                                              return;
                                          const QString line = QStringLiteral("Writing line: ") + SignedNumber(i);
                                          MainWindow().SetStatusMess(line, 1, 5);
                                          if (ViewerThere(t))
                                              viewer.SetStatusText(slot, line);
                                          rt::DoEvents();
                                          // Lines let go meanwhile (the lists reloaded) end the
                                          // pass early: what it made is short.
                                          cut = cut || g.gsbReceivedLines.lCount() != count;
                                      });
            });
            if (closing())
                return;
            // The viewer closed while its text was being converted: its copy and its hand-off
            // go with it, as when it had closed before the end came.
            if (!viewerThere()) {
                ReplyStep([] { Feedback().SetBusyPointer(false); });
                ReplyStep([] { MainWindow().SetStatusMess(QString(), 1, 0); });
                g.gsbReceivedLines.Clear();
                EndTransfer();
                return;
            }
            if (cut) {
                ReplyStep([] { Feedback().SetBusyPointer(false); });
                ReplyStep([] { MainWindow().SetStatusMess(QString(), 1, 0); });
                FailTransfer(QStringLiteral("the received lines were let go before they were written"));
                return;
            }
            QString path, error;
            bool written = false;
            ReplyStep([&] { written = WriteLocalCopy(g.gPrintFileFolder, t.localName, text, &path, &error); });
            ReplyStep([&] { Feedback().SetBusyPointer(false); });
            // The server's part is over: the main window stops asking the user to wait for it
            // (before the hand-off, whose own message stays).
            ReplyStep([] { MainWindow().SetStatusMess(QString(), 1, 0); });
            if (!written) {
                // A failed download by the host-refusal road: the copy on disk stays, no viewer
                // stands empty, and the user is told once.
                const QString name = t.localName.isEmpty() ? QString::fromLatin1(t.key) : t.localName;
                const QString told = QStringLiteral("The file ") + name +
                                     QStringLiteral(" could not be saved on this computer: ") + error + QLatin1Char('.');
                ReplyStep([&] {
                    util::Add_status(1, QStringLiteral("ERROR: the local copy ") + path + QStringLiteral(" could not be written: ") + error);
                });
                ReplyStep([&] {
                    if (ViewerThere(t))
                        viewer.Unload(slot);
                });
                ReplyStep([&] { MainWindow().SetStatusMess(told, 1, 5); });
                RunAfterReply([told] { shell::MsgBox(told, shell::Critical | shell::OKOnly, rt::App().Title); });
                g.gsbReceivedLines.Clear();
                EndTransfer();
                return;
            } else {
                ReplyStep([&] {
                    if (ViewerThere(t))
                        viewer.SetStatusText(slot, QStringLiteral("Rendering file - please wait..."));
                });
                if (!t.sendFileTo.isEmpty()) {
                    HandOff(strInfo, t, path, text);
                    if (closing())
                        return;
                } else {
                    ReplyStep([&] {
                        // A hidden viewer keeps its copy on disk but gets nothing shown.
                        if (ViewerThere(t) && viewer.Visible(slot)) {
                            Feedback().EnableAllForms(false);
                            viewer.ShowText(slot, std::move(text));
                            Feedback().EnableAllForms(true);
                        }
                    });
                }
            }
            ReplyStep([&] {
                if (ViewerThere(t))
                    viewer.ClearStatusText(slot);
            });
        } else {
            // The viewer is gone: nothing is written, and the lines are let go now.
            ReplyStep([&] { g.gsbReceivedLines.Clear(); });
        }
        EndTransfer();
        return;
    }
    if (option == "03") {
        AnswerFileCommand("05", "03", status, [](const QByteArray& s, bool) { return DeleteOutcome(s); });
    } else if (option == "04") {
        AnswerFileCommand("05", "04", status,
                          [](const QByteArray& s, bool ok) { return RefusalOutcome("Make ready", s, ok); });
    } else if (option == "05") {
        AnswerFileCommand("05", "05", status,
                          [](const QByteArray& s, bool ok) { return RefusalOutcome("Mark printed", s, ok); });
        if (status == "01")
            Replied(Asked());
    } else if (option == "06") {
        AnswerFileCommand(
            "05", "06", status,
            [](const QByteArray& s, bool) {
                return s == "03" ? QStringLiteral("Report Title Updated..")
                                 : s == "04" ? QStringLiteral("Report Title Update - Failed..") : QString();
            },
            true);
    } else if (option == "07") {
        // Told as not answered when its wait ended, and the lists reloaded after it (their
        // answers come after this one): a late completion is told once, a late failure adds
        // nothing.
        if (!Late() && !StillWanted(MH))
            return;
        const Purpose purpose = current_->ask.purpose;
        const uint64_t asked = Asked();
        const bool late = Late();
        auto act = [this, purpose, asked, late, status] {
            if (late) {
                if (status == "03") {
                    SettleListed(purpose, true);
                    Tell(QStringLiteral("Change Owner Complete - the host answered late.."));
                }
                return;
            }
            Replied(asked);
            SettleListed(purpose, status == "03");
            if (status == "03")
                ReplyStep([] { MainWindow().SetStatusMess(QStringLiteral("Change Owner Complete.."), 2, 5); });
            else if (status == "04")
                ReplyStep([] { MainWindow().SetStatusMess(QStringLiteral("Change Owner Complete - Failed.."), 2, 5); });
        };
        if (!Defer(act))
            act();
    }
}

void CSocketPVRT::HandOff(const QByteArray& strInfo, const TransferContext& t,
                          const QString& path, const QByteArray& text)
{
    HostLinkState& g = HostLink();
    // The viewer goes first: its slot is free again.
    ReplyStep([&] { Viewer().Unload(t.slot); });
    ReplyStep([] { rt::DoEvents(); });
    // No window opens and no program starts once the shutdown has begun.
    if (util::Closing())
        return;
    const QString target = t.sendFileTo;
    if (target == QStringLiteral("Download")) {
        // The designer raises every failure of its load but a report it cannot reach (which it
        // tells itself): the reply's line alone would tell nobody, so the error window does, as
        // on the designer's other roads.
        std::optional<rt::RuntimeError> failed;
        ReplyStep([&] {
            try {
                if (!Designer().ShowReport(path))
                    util::Add_status(1, QStringLiteral("The report designer could not load ") + path);
            } catch (const rt::RuntimeError& e) {
                failed = e;
                throw;
            }
        });
        if (failed)
            TellAfterReply(strInfo, *failed, [path] { Designer().ShowReport(path); });
    } else if (target == QStringLiteral("Word") || target == QStringLiteral("Excel") ||
               target == QStringLiteral("ExcelWizard")) {
        // The word processor and spreadsheet get a plain copy of their own, written from
        // memory; the local copy stays scrambled. Only the net utility's road exists here.
        const bool word = target == QStringLiteral("Word");
        const bool wizard = target == QStringLiteral("ExcelWizard");
        ReplyStep([&] {
            const QString copy = Output().BuildFileName(g.gPrintFileFolder,
                                                        word ? QStringLiteral("Word") : wizard ? QStringLiteral("ExcelW") : QStringLiteral("Excel"),
                                                        word ? QStringLiteral(".txt") : QStringLiteral(".xls"));
            // No free name: the user has been told why, and nothing is written.
            if (copy.isEmpty())
                return;
            QString error;
            if (!rt::AtomicWriteFile(copy, text, &error)) {
                util::Add_status(1, QStringLiteral("ERROR: the copy ") + copy + QStringLiteral(" could not be written: ") + error);
                shell::MsgBox(QStringLiteral("The file could not be copied for ") + target + QStringLiteral(": ") + error,
                              shell::Critical | shell::OKOnly, rt::App().Title);
                return;
            }
            Output().ZRVNETUTL_Open_Excel_Word(word ? 2 : wizard ? 1 : 0, QString(), copy);
        });
    } else if (target == QStringLiteral("PDF")) {
        ReplyStep([&] { Pdf().ConvertToPdf(path, g.glngAutoCreatePDF); });
    }
}

void CSocketPVRT::Reply08(const sockets::udtMessageHeader& MH, const QByteArray& /*strInfo*/)
{
    // The host's answer to a route: "03" routed, anything else refused.
    AnswerFileCommand("08", MH.OptionIn, MH.status, [](const QByteArray& s, bool ok) {
        return ok ? QStringLiteral("Route accepted") : RefusalOutcome("Route", s, false);
    });
}

void CSocketPVRT::Reply09(const sockets::udtMessageHeader& MH, const QByteArray& strInfo)
{
    HostLinkState& g = HostLink();
    const QByteArray option = MH.OptionIn;
    const QByteArray status = MH.status;
    // Every output fetch has the same slot on the wire: the order of the stream tells them
    // apart, and a reply of one fetch is never taken for the next one's.
    TransferContext t;
    if (option == "01" || option == "02") {
        const std::optional<TransferContext> running = TakeTransferReply(TransferContext::Kind::Output, 0, MH);
        if (!running)
            return;
        t = *running;
    }
    const QString key = QString::fromLatin1(t.key);
    if (option == "01" && status == "01") {
        ReplyStep([&] { g.gsbReceivedLines.Clear(); });
        TakeCount(strInfo);
        ReplyStep([&] {
            const qint64 n = NumericValue(strInfo);
            const QString text = QStringLiteral("File: ") + key + QStringLiteral(" has ") +
                                 SignedNumber(t.tab == 0 ? n - 2 : n) + QStringLiteral(" lines.");
            PrintDialog().SetPrintPageLabel(text);
            History().Add_History_Line(text);
        });
        lngLinesSinceProgress = 0;
        ReplyStep([&] { SendForTransfer(Continue("09", "01", "001000", MH.ParamC)); });
    } else if (option == "01" && status == "04") {
        ReplyStep([&] {
            util::Add_status(1, QStringLiteral("ERROR: on retrieve of print file ") + key + QStringLiteral(")."));
        });
        EndTransfer();
        // The run cannot go on without this file: it ends and the user is told which.
        ReplyStep([&] {
            Output().FailRun(QStringLiteral("The host could not send the file ") + key + QStringLiteral("."), t.run);
        });
    } else if (option == "02" && status == "02") {
        if (QString why; gate_.Running() && !WholeRecords(MH, strInfo, &why)) {
            FailTransfer(why);
            return;
        }
        ReplyStep([&] { CollectRecords(MH, strInfo, [&] { ++lngLinesSinceProgress; }); });
        ReplyStep([&] {
            if (lngLinesSinceProgress <= 1000)
                return;
            lngLinesSinceProgress = 0;
            const qint64 k = g.gsbReceivedLines.lCount() - (t.tab == 0 ? 2 : 0);
            const QString text = QStringLiteral("File: ") + t.localName + QStringLiteral(" retrieved ") + SignedNumber(k) +
                                 QStringLiteral(" lines.");
            MainWindow().SetStatusMess(text, 5, 5);
            PrintDialog().SetPrintPageLabel(text);
        });
    } else if (option == "02" && status == "05") {
        ReplyStep([&] { SendForTransfer(Continue("09", "05", "001000", MH.ParamC)); });
    } else if (option == "02" && (status == "03" || status == "06")) {
        if (QString why; gate_.Running() && !AllAnnounced(&why)) {
            FailTransfer(why);
            return;
        }
        ReplyStep([] { rt::DoEvents(); });
        // Once the shutdown has begun no copy is written and the run goes no further.
        if (util::Closing()) {
            g.gsbReceivedLines.Clear();
            running_ = Exchange();
            gate_.Reset();
            return;
        }
        QByteArray text;
        ReplyStep([&] {
            RunConversionPassInto(g.gsbReceivedLines, text, converter_, ContextFor(t, mSockets->Server_Type()), false);
        });
        QString path, error;
        bool written = false;
        ReplyStep([&] { written = WriteLocalCopy(g.gPrintFileFolder, t.localName, text, &path, &error); });
        EndTransfer();
        if (!written) {
            ReplyStep([&] {
                util::Add_status(1, QStringLiteral("ERROR: the local copy ") + path + QStringLiteral(" could not be written: ") + error);
            });
            ReplyStep([&] {
                Output().FailRun(QStringLiteral("The file ") + key + QStringLiteral(" could not be saved on this computer: ") +
                                     error,
                                 t.run);
            });
        } else {
            ReplyStep([&] { Output().ContinueRun(t.outputMode, t.run); });
        }
    } else if (option == "03") {
        ReportDeleteOutcome(status);
    }
}

}  // namespace hostlink
