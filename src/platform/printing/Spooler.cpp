#include "platform/printing/Spooler.h"

#include "platform/runtime/Clock.h"
#include "platform/runtime/Events.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <csignal>
#include <cstring>
#include <memory>
#include <utility>

#include <cups/cups.h>

namespace printing {

namespace {

// A scheduler that goes away mid-job closes the socket under a write; that must come back
// as a failed call, not end the program.
class IgnoreSigpipe {
public:
    IgnoreSigpipe()
    {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        active_ = sigaction(SIGPIPE, &ignore, &previous_) == 0;
    }
    ~IgnoreSigpipe()
    {
        if (active_)
            sigaction(SIGPIPE, &previous_, nullptr);
    }
    IgnoreSigpipe(const IgnoreSigpipe&) = delete;
    IgnoreSigpipe& operator=(const IgnoreSigpipe&) = delete;

private:
    struct sigaction previous_ {};
    bool active_ = false;
};

constexpr int kConnectMs = 30000;
constexpr double kStallSeconds = 60.0;

QString LastCupsError() { return QString::fromLocal8Bit(cupsLastErrorString()); }

// How long a finished document is watched on its way to the printer. A printer whose
// backend fails does so within moments; a job still waiting or printing after this long
// is left to the spooler as handed over.
constexpr int64_t kJobWatchMs = 60000;
constexpr int kJobPollMs = 50;

enum class JobEnd { Printed, Failed, StillGoing };

// Where the scheduler says the job is now: printed (or held until someone releases it),
// failed (cancelled, aborted, stopped, held after the printer failed it, or waiting on a
// stopped printer), or still on its way.
JobEnd AskJob(http_t* http, int jobId, QString* why)
{
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, static_cast<int>(sizeof uri), "ipp", nullptr, "localhost", 0, "/jobs/%d", jobId);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    static const char* const wanted[] = {"job-state", "job-state-reasons", "job-printer-state-message"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, wanted);
    ipp_t* response = cupsDoRequest(http, request, "/");
    const ipp_status_t status = cupsLastError();
    if (!response || status > IPP_STATUS_OK_CONFLICTING) {
        ippDelete(response);
        // A scheduler that keeps no history forgets a job as soon as it has printed.
        if (status == IPP_STATUS_ERROR_NOT_FOUND)
            return JobEnd::Printed;
        *why = QStringLiteral("the spooler lost the job: ") + LastCupsError();
        return JobEnd::Failed;
    }
    ipp_attribute_t* state = ippFindAttribute(response, "job-state", IPP_TAG_ENUM);
    const int value = state ? ippGetInteger(state, 0) : static_cast<int>(IPP_JSTATE_PENDING);
    QStringList reasons;
    if (ipp_attribute_t* list = ippFindAttribute(response, "job-state-reasons", IPP_TAG_KEYWORD)) {
        for (int i = 0; i < ippGetCount(list); ++i)
            reasons << QString::fromUtf8(ippGetString(list, i, nullptr));
    }
    ipp_attribute_t* message = ippFindAttribute(response, "job-printer-state-message", IPP_TAG_TEXT);
    const QString said = message ? QString::fromUtf8(ippGetString(message, 0, nullptr)) : QString();
    ippDelete(response);
    if (value == IPP_JSTATE_COMPLETED)
        return JobEnd::Printed;
    // A job held on purpose (until someone releases it at the printer) is handed over; one
    // held because the printer failed it waits for nobody.
    const bool heldOnPurpose = value == IPP_JSTATE_HELD && reasons.contains(QStringLiteral("job-hold-until-specified"));
    if (heldOnPurpose)
        return JobEnd::Printed;
    if (value >= IPP_JSTATE_STOPPED || value == IPP_JSTATE_HELD || reasons.contains(QStringLiteral("printer-stopped"))) {
        *why = QStringLiteral("the printer did not print the job") + (said.isEmpty() ? QString() : QStringLiteral(": ") + said);
        return JobEnd::Failed;
    }
    return JobEnd::StillGoing;
}

// Whether the user's printer list holds the queue's instance, by its exact name.
bool InstanceListed(http_t* http, const QByteArray& queue, const QByteArray& instance)
{
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(http, &dests);
    bool listed = false;
    for (int i = 0; i < count && !listed; ++i)
        listed = dests[i].instance && std::strcmp(dests[i].name, queue.constData()) == 0 &&
                 std::strcmp(dests[i].instance, instance.constData()) == 0;
    cupsFreeDests(count, dests);
    return listed;
}

}  // namespace

// One connection to the scheduler, for the whole document: the job is created, its
// document sent and finished on it.
struct CupsSpooler::Connection {
    http_t* http = nullptr;
    ~Connection()
    {
        if (http)
            httpClose(http);
    }
};

CupsSpooler::CupsSpooler() = default;

CupsSpooler::~CupsSpooler() { Close(); }

std::unique_ptr<CupsSpooler::Connection> CupsSpooler::Connect(QString* error)
{
    auto connection = std::make_unique<CupsSpooler::Connection>();
    // cupsServer() follows CUPS_SERVER (a host or a domain socket path).
    connection->http =
        httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, kConnectMs, nullptr);
    if (!connection->http) {
        *error = QStringLiteral("cannot reach the print spooler at %1").arg(QString::fromLocal8Bit(cupsServer()));
        return nullptr;
    }
    // A scheduler that stops taking data for this long fails the call instead of holding
    // the program.
    httpSetTimeout(connection->http, kStallSeconds, nullptr, nullptr);
    return connection;
}

OpenResult CupsSpooler::Open(const QString& printerName)
{
    Close();
    error_.clear();
    if (printerName.isEmpty()) {
        error_ = QStringLiteral("no printer named");
        return OpenResult::NoSuchPrinter;
    }
    IgnoreSigpipe guard;
    http_ = Connect(&error_);
    if (!http_)
        return OpenResult::Failed;
    // The spooler lists a printer instance as "queue/instance"; its jobs go to the queue.
    const QByteArray name = printerName.toLocal8Bit();
    const qsizetype slash = name.indexOf('/');
    const QByteArray queue = slash < 0 ? name : name.left(slash);
    const QByteArray instance = slash < 0 ? QByteArray() : name.mid(slash + 1);
    cups_dest_t* dest = queue.isEmpty() ? nullptr
                                        : cupsGetNamedDest(http_->http, queue.constData(),
                                                           instance.isEmpty() ? nullptr : instance.constData());
    const ipp_status_t status = cupsLastError();
    // The scheduler matches names without regard to case, and hands back any instance asked
    // for as if it were saved: the printer is taken only by the name exactly as listed.
    bool exact = dest && std::strcmp(dest->name, queue.constData()) == 0;
    if (exact && slash >= 0)
        exact = !instance.isEmpty() && InstanceListed(http_->http, queue, instance);
    else if (exact)
        exact = !dest->instance;
    if (exact) {
        options_.clear();
        for (int i = 0; i < dest->num_options; ++i)
            options_.append({QByteArray(dest->options[i].name), QByteArray(dest->options[i].value)});
    }
    if (dest)
        cupsFreeDests(1, dest);
    if (!exact) {
        if (!dest && !queue.isEmpty() && status > IPP_STATUS_OK_CONFLICTING && status != IPP_STATUS_ERROR_NOT_FOUND) {
            error_ = LastCupsError();
            http_.reset();
            return OpenResult::Failed;
        }
        error_ = QStringLiteral("no printer named \"%1\"").arg(printerName);
        http_.reset();
        return OpenResult::NoSuchPrinter;
    }
    printer_ = queue;
    return OpenResult::Opened;
}

bool CupsSpooler::Fail(const QString& what)
{
    error_ = what;
    return false;
}

bool CupsSpooler::StartDoc(const QString& title)
{
    if (!http_)
        return Fail(QStringLiteral("no printer open"));
    if (inDoc_)
        return Fail(QStringLiteral("a document is already open"));
    written_ = 0;
    buffer_.clear();
    IgnoreSigpipe guard;
    const QByteArray name = title.toLocal8Bit();
    cups_option_t* options = nullptr;
    int count = 0;
    for (const auto& [option, value] : options_)
        count = cupsAddOption(option.constData(), value.constData(), count, &options);
    jobId_ = cupsCreateJob(http_->http, printer_.constData(), name.constData(), count, options);
    cupsFreeOptions(count, options);
    if (jobId_ == 0)
        return Fail(QStringLiteral("the spooler refused the job: ") + LastCupsError());
    inDoc_ = true;
    if (cupsStartDocument(http_->http, printer_.constData(), jobId_, name.constData(), CUPS_FORMAT_RAW, 1) !=
        HTTP_STATUS_CONTINUE) {
        const QString why = LastCupsError();
        Abort();
        return Fail(QStringLiteral("the spooler refused the document: ") + why);
    }
    buffer_.reserve(kBufferBytes);
    return true;
}

// Pages of a raw stream are only where the form feeds are: nothing to send.
bool CupsSpooler::StartPage() { return inDoc_ || Fail(QStringLiteral("no document open")); }

bool CupsSpooler::EndPage() { return inDoc_ || Fail(QStringLiteral("no document open")); }

bool CupsSpooler::Send(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return true;
    IgnoreSigpipe guard;
    if (cupsWriteRequestData(http_->http, bytes.data(), static_cast<size_t>(bytes.size())) != HTTP_STATUS_CONTINUE)
        return Fail(QStringLiteral("the spooler did not take the data: ") + LastCupsError());
    written_ += bytes.size();
    return true;
}

bool CupsSpooler::Flush()
{
    if (buffer_.isEmpty())
        return true;
    const bool sent = Send(buffer_);
    // Kept at its size: the next piece fills the same memory.
    buffer_.truncate(0);
    return sent;
}

bool CupsSpooler::Write(QByteArrayView bytes)
{
    if (!inDoc_)
        return Fail(QStringLiteral("no document open"));
    if (buffer_.size() + bytes.size() <= kBufferBytes) {
        buffer_.append(bytes);
        return buffer_.size() < kBufferBytes || Flush();
    }
    if (!Flush())
        return false;
    while (bytes.size() >= kBufferBytes) {
        if (!Send(bytes.first(kBufferBytes)))
            return false;
        bytes = bytes.sliced(kBufferBytes);
    }
    buffer_.append(bytes);
    return true;
}

bool CupsSpooler::EndDoc()
{
    if (!inDoc_)
        return Fail(QStringLiteral("no document open"));
    if (!Flush())
        return false;
    if (written_ == 0) {
        // The scheduler refuses an empty document, and there is nothing to print: the job
        // is withdrawn and the document counts as ended.
        Abort();
        return true;
    }
    ipp_status_t status = IPP_STATUS_OK;
    {
        IgnoreSigpipe guard;
        status = cupsFinishDocument(http_->http, printer_.constData());
    }
    if (status > IPP_STATUS_OK_CONFLICTING)
        return Fail(QStringLiteral("the spooler did not accept the job: ") + LastCupsError());
    inDoc_ = false;
    return WatchJob();
}

// A job the printer fails to print is no printed document: the caller must not go on as if
// it were (a report deleted or marked printed on the host). What the printer left of it is
// cancelled, so that it does not come out later unasked.
bool CupsSpooler::WatchJob()
{
    IgnoreSigpipe guard;
    const int64_t until = rt::MonotonicMs() + kJobWatchMs;
    QString why;
    for (;;) {
        switch (AskJob(http_->http, jobId_, &why)) {
        case JobEnd::Printed:
            return true;
        case JobEnd::Failed:
            cupsCancelJob2(http_->http, printer_.constData(), jobId_, 0);
            return Fail(why);
        case JobEnd::StillGoing:
            break;
        }
        // The program's close does not wait for the printer: the job was taken whole.
        if (rt::MonotonicMs() >= until || rt::ProgramClosing())
            return true;
        rt::PumpBriefly(kJobPollMs);
    }
}

void CupsSpooler::Abort()
{
    buffer_.clear();
    if (!inDoc_)
        return;
    inDoc_ = false;
    // The document's request is half sent on this connection: drop it and cancel the job
    // on a fresh one.
    http_.reset();
    QString error;
    std::unique_ptr<Connection> cancel = Connect(&error);
    if (cancel) {
        IgnoreSigpipe guard;
        cupsCancelJob2(cancel->http, printer_.constData(), jobId_, 0);
    }
    http_ = std::move(cancel);
}

void CupsSpooler::Close()
{
    if (inDoc_)
        Abort();
    http_.reset();
    printer_.clear();
    options_.clear();
}

// ---- Recording ---------------------------------------------------------------------------

QByteArray RecordingSpooler::Page::Bytes() const
{
    QByteArray bytes;
    for (const QByteArray& write : writes)
        bytes += write;
    return bytes;
}

QByteArray RecordingSpooler::Document::Bytes() const
{
    QByteArray bytes;
    for (const Page& page : pages)
        bytes += page.Bytes();
    return bytes;
}

QList<QByteArray> RecordingSpooler::Document::Writes() const
{
    QList<QByteArray> writes;
    for (const Page& page : pages)
        writes += page.writes;
    return writes;
}

void RecordingSpooler::FailAt(Step step, int skip, int times) { failures_[step] = {skip, times}; }

bool RecordingSpooler::MaybeFail(Step step)
{
    auto it = failures_.find(step);
    if (it == failures_.end())
        return false;
    if (it->skip > 0) {
        --it->skip;
        return false;
    }
    if (it->times <= 0)
        return false;
    --it->times;
    error_ = QStringLiteral("injected failure");
    return true;
}

RecordingSpooler::Document* RecordingSpooler::Current()
{
    return inDoc_ && !documents_.isEmpty() ? &documents_.last() : nullptr;
}

OpenResult RecordingSpooler::Open(const QString& printerName)
{
    Close();
    error_.clear();
    if (MaybeFail(Step::Open))
        return OpenResult::Failed;
    if (printerName.isEmpty() || (!printers_.isEmpty() && !printers_.contains(printerName))) {
        error_ = QStringLiteral("no printer named \"%1\"").arg(printerName);
        return OpenResult::NoSuchPrinter;
    }
    printer_ = printerName;
    open_ = true;
    calls_.append(QStringLiteral("open ") + printerName);
    return OpenResult::Opened;
}

bool RecordingSpooler::StartDoc(const QString& title)
{
    if (!open_ || inDoc_ || MaybeFail(Step::StartDoc))
        return false;
    written_ = 0;
    Document document;
    document.printer = printer_;
    document.title = title;
    documents_.append(document);
    inDoc_ = true;
    inPage_ = false;
    return true;
}

bool RecordingSpooler::StartPage()
{
    Document* document = Current();
    if (!document || MaybeFail(Step::StartPage))
        return false;
    document->pages.append(Page());
    inPage_ = true;
    return true;
}

bool RecordingSpooler::EndPage()
{
    if (!Current() || MaybeFail(Step::EndPage))
        return false;
    inPage_ = false;
    return true;
}

bool RecordingSpooler::Write(QByteArrayView bytes)
{
    Document* document = Current();
    if (!document || MaybeFail(Step::Write))
        return false;
    if (!inPage_ || document->pages.isEmpty()) {
        document->pages.append(Page());
        inPage_ = true;
    }
    document->pages.last().writes.append(bytes.toByteArray());
    written_ += bytes.size();
    return true;
}

bool RecordingSpooler::EndDoc()
{
    Document* document = Current();
    if (!document || MaybeFail(Step::EndDoc))
        return false;
    document->ended = true;
    inDoc_ = false;
    inPage_ = false;
    return true;
}

void RecordingSpooler::Abort()
{
    if (Document* document = Current())
        document->aborted = true;
    inDoc_ = false;
    inPage_ = false;
}

void RecordingSpooler::Close()
{
    if (!open_)
        return;
    Abort();
    open_ = false;
    calls_.append(QStringLiteral("close"));
}

QList<RecordingSpooler::Document> RecordingSpooler::Ended() const
{
    QList<Document> ended;
    for (const Document& document : documents_) {
        if (document.ended)
            ended.append(document);
    }
    return ended;
}

// ---- The spooler in use ------------------------------------------------------------------

namespace {
std::shared_ptr<Spooler>& Installed()
{
    static std::shared_ptr<Spooler> spooler;
    return spooler;
}
}  // namespace

Spooler& CurrentSpooler()
{
    std::shared_ptr<Spooler>& spooler = Installed();
    if (!spooler)
        spooler = std::make_shared<CupsSpooler>();
    return *spooler;
}

void SetSpoolerForTesting(std::shared_ptr<Spooler> spooler) { Installed() = std::move(spooler); }

}  // namespace printing
