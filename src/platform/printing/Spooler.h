#pragma once
// The print spooler for raw documents: bytes that go to a printer queue unchanged, without
// drawing. One document is one spooler job. Normally that is CUPS (the scheduler that
// CUPS_SERVER names, else the system's); tests record instead.
//
// A raw job is one byte stream: page calls mark where pages begin and end but write
// nothing, and small writes are gathered into large ones before they reach the scheduler.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

namespace printing {

enum class OpenResult {
    Opened,
    // The spooler answered and has no queue of that exact name.
    NoSuchPrinter,
    // The spooler could not be asked (not running, not reachable).
    Failed,
};

class Spooler {
public:
    virtual ~Spooler() = default;

    // Opens the printer by its exact name (case counts; an empty name is no printer). A
    // printer instance, "queue/instance" as the spooler lists it, is its queue with the
    // instance's options. Error() says why when it fails.
    virtual OpenResult Open(const QString& printerName) = 0;
    // Starts one raw document (one job) titled `title` on the open printer.
    virtual bool StartDoc(const QString& title) = 0;
    virtual bool StartPage() = 0;
    virtual bool EndPage() = 0;
    // Queues the bytes for the document; false when the spooler refused them.
    virtual bool Write(QByteArrayView bytes) = 0;
    // Sends what is left and ends the document: true once the spooler has taken all of it
    // and the printer has not refused it (CUPS: the job is watched until it is printed, it
    // fails, a minute has passed or the program closes).
    // A document with nothing written prints nothing (CUPS withdraws its job).
    virtual bool EndDoc() = 0;
    // Drops the document under way: the job is cancelled, nothing of it prints.
    virtual void Abort() = 0;
    // Lets go of the printer; a document still open is aborted first.
    virtual void Close() = 0;

    // Bytes of the current (or last) document that the spooler has accepted.
    virtual int64_t BytesWritten() const = 0;
    // What failed last, for logs and messages.
    virtual QString Error() const = 0;
    // The number that stands for the open document, as a spooler handle does in traces.
    virtual int64_t Handle() const { return 0; }
};

// Raw jobs through libcups. Writes are gathered up to kBufferBytes, and a larger write goes
// in pieces of that size: the size of the scheduler's own reads. Writes several times
// larger made a print take about three times as long on one core.
class CupsSpooler : public Spooler {
public:
    static constexpr qsizetype kBufferBytes = 32 * 1024;

    CupsSpooler();
    ~CupsSpooler() override;
    CupsSpooler(const CupsSpooler&) = delete;
    CupsSpooler& operator=(const CupsSpooler&) = delete;

    OpenResult Open(const QString& printerName) override;
    bool StartDoc(const QString& title) override;
    bool StartPage() override;
    bool EndPage() override;
    bool Write(QByteArrayView bytes) override;
    bool EndDoc() override;
    void Abort() override;
    void Close() override;
    int64_t BytesWritten() const override { return written_; }
    QString Error() const override { return error_; }

    // The scheduler's id of the current (or last) job; 0 when none was created.
    int JobId() const { return jobId_; }
    int64_t Handle() const override { return jobId_; }

private:
    struct Connection;
    static std::unique_ptr<Connection> Connect(QString* error);
    bool Flush();
    bool Send(QByteArrayView bytes);
    bool WatchJob();
    bool Fail(const QString& what);

    std::unique_ptr<Connection> http_;
    // The queue, and the options the spooler keeps for the printer (an instance's own).
    QByteArray printer_;
    QList<QPair<QByteArray, QByteArray>> options_;
    QByteArray buffer_;
    int jobId_ = 0;
    bool inDoc_ = false;
    int64_t written_ = 0;
    QString error_;
};

// Keeps every document (tests): its printer and title, its pages and the bytes of each
// write, with failures that a test asks for.
class RecordingSpooler : public Spooler {
public:
    struct Page {
        // Each write's bytes, in order.
        QList<QByteArray> writes;
        QByteArray Bytes() const;
    };
    struct Document {
        QString printer;
        QString title;
        // Writes before the first StartPage or after an EndPage land in a page of their own
        // too, so that nothing written is lost from the record.
        QList<Page> pages;
        bool ended = false;    // EndDoc succeeded
        bool aborted = false;  // Abort (or Close) dropped it
        // Everything written, in order.
        QByteArray Bytes() const;
        QList<QByteArray> Writes() const;
    };
    // The calls a test can make fail: the call returns false (Open: Failed, the spooler
    // unreachable) and has no effect.
    enum class Step { Open, StartDoc, StartPage, EndPage, Write, EndDoc };

    OpenResult Open(const QString& printerName) override;
    bool StartDoc(const QString& title) override;
    bool StartPage() override;
    bool EndPage() override;
    bool Write(QByteArrayView bytes) override;
    bool EndDoc() override;
    void Abort() override;
    void Close() override;
    int64_t BytesWritten() const override { return written_; }
    QString Error() const override { return error_; }

    // The queues that Open accepts (any name while empty).
    void SetPrinters(const QStringList& names) { printers_ = names; }
    // The `skip` calls of the step after this one succeed, the next `times` fail.
    void FailAt(Step step, int skip = 0, int times = 1);

    // Every document started, in order, the open one included.
    const QList<Document>& Documents() const { return documents_; }
    // The documents that were ended whole.
    QList<Document> Ended() const;
    // Printers opened and closed, as "open NAME" and "close".
    const QStringList& Calls() const { return calls_; }
    bool IsOpen() const { return open_; }
    // The current (or last) document's place in Documents(), counted from 1.
    int64_t Handle() const override { return documents_.size(); }

private:
    bool MaybeFail(Step step);
    Document* Current();

    QStringList printers_;
    struct Failure {
        int skip = 0;
        int times = 0;
    };
    QMap<Step, Failure> failures_;
    QList<Document> documents_;
    QStringList calls_;
    QString printer_;
    bool open_ = false;
    bool inDoc_ = false;
    bool inPage_ = false;
    int64_t written_ = 0;
    QString error_;
};

// The spooler that raw printing uses: CUPS unless a test put its own in place.
Spooler& CurrentSpooler();
// Replaces the spooler (tests); nullptr gives back the CUPS one.
void SetSpoolerForTesting(std::shared_ptr<Spooler> spooler);

}  // namespace printing
