#include "platform/printing/Spooler.h"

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
    const QByteArray name = printerName.toLocal8Bit();
    cups_dest_t* dest = cupsGetNamedDest(http_->http, name.constData(), nullptr);
    // The scheduler matches names without regard to case; the printer is taken only by the
    // name exactly as given.
    const bool exact = dest && !dest->instance && std::strcmp(dest->name, name.constData()) == 0;
    if (dest)
        cupsFreeDests(1, dest);
    if (!exact) {
        const ipp_status_t status = cupsLastError();
        if (!dest && status > IPP_STATUS_OK_CONFLICTING && status != IPP_STATUS_ERROR_NOT_FOUND) {
            error_ = LastCupsError();
            http_.reset();
            return OpenResult::Failed;
        }
        error_ = QStringLiteral("no printer named \"%1\"").arg(printerName);
        http_.reset();
        return OpenResult::NoSuchPrinter;
    }
    printer_ = name;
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
    jobId_ = cupsCreateJob(http_->http, printer_.constData(), name.constData(), 0, nullptr);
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
    return true;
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
