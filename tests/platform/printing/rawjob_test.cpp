// Raw jobs through CUPS against a private scheduler whose queues capture each job whole,
// and the recording spooler's own bookkeeping.

#include "CupsdProcess.h"
#include "TestSupport.h"

#include "platform/printing/Printer.h"
#include "platform/printing/Spooler.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <memory>

#include <cups/cups.h>

using printing::CupsSpooler;
using printing::OpenResult;
using printing::RecordingSpooler;
using testsupport::CupsdProcess;

namespace {

// Sends raw documents through a CupsSpooler to a scheduler started for each test, then compares
// the captured files and the job states libcups reports with what was written. The fixture owns
// both the scheduler and the spooler. A document goes through Open, StartDoc, Write and EndDoc in
// that order, with page calls optional in between. Most of the cases are about what must not come
// out: aborted, refused, failed or held jobs. The last test needs no scheduler and checks the
// in-memory record that RecordingSpooler keeps.
const QString kQueue = QStringLiteral("RawCap");
// A second real queue, checked to be empty after printing so that a job sent to the wrong
// destination is noticed.
const QString kOther = QStringLiteral("other");

// A file that cannot be opened reads as empty, so a missing capture shows up as a mismatch with
// the non-empty bytes a test expects.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every byte value, then a long run: a stream larger than the spooler's buffer.
QByteArray Pattern(qsizetype size)
{
    QByteArray bytes(size, '\0');
    // Since 256 * 7 is a multiple of 256, i * 7 alone would repeat every 256 bytes, and blocks
    // sent twice or in the wrong order could look right. The i / 251 term shifts each repeat: byte
    // 0 is 0, byte 256 is 1.
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    return bytes;
}

// The title and state of the queue's jobs, oldest first, as the scheduler reports them.
QList<QPair<QString, int>> JobsOf(const QString& queue)
{
    QList<QPair<QString, int>> jobs;
    cups_job_t* list = nullptr;
    const QByteArray name = queue.toLocal8Bit();
    // The 0 asks for the jobs of all users, and CUPS_WHICHJOBS_ALL includes finished and cancelled
    // ones, which the tests below count. A count of zero or less skips the loop and gives an empty
    // list.
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &list, name.constData(), 0, CUPS_WHICHJOBS_ALL);
    for (int i = 0; i < count; ++i)
        jobs.append({QString::fromLocal8Bit(list[i].title), static_cast<int>(list[i].state)});
    // Frees the titles too, so they must have been copied into QStrings by now.
    cupsFreeJobs(count, list);
    return jobs;
}

// Each test gets its own scheduler and spooler, so job counts start from nothing and a removed or
// rejecting queue cannot affect the next test.
class CupsRawJob : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString why = CupsdProcess::Unavailable();
        // GTEST_SKIP returns from SetUp at once and the test body does not run, which leaves cups_
        // null for TearDown.
        if (!why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        cups_ = std::make_unique<CupsdProcess>(QStringList{kQueue, kOther});
        ASSERT_TRUE(cups_->Started()) << cups_->Error().toStdString();
    }
    void TearDown() override
    {
        // The spooler goes first, so that whatever it still holds is let go while the scheduler is
        // there to answer. Stop may be the second call, as one test stops the scheduler itself.
        spooler_.reset();
        if (cups_)
            cups_->Stop();
    }
    std::unique_ptr<CupsdProcess> cups_;
    std::unique_ptr<CupsSpooler> spooler_ = std::make_unique<CupsSpooler>();
};

TEST_F(CupsRawJob, SmallAndLargeWritesArriveAsOneExactByteStream)
{
    // Two full buffers and 17 bytes over, so the data does not end on a buffer boundary.
    const QByteArray large = Pattern(CupsSpooler::kBufferBytes * 2 + 17);
    // The escape is split from the E because "\x1bE" would be read as one longer hex number. The
    // explicit sizes matter for the last entry, whose leading zero byte would otherwise end the
    // string at length 0. The empty write must succeed and add nothing.
    QList<QByteArray> writes = {QByteArray("\x1b" "E", 2), QByteArray("line 1\r\n"), QByteArray(), large,
                                QByteArray("\0\xff\f", 3)};
    // Many writes far smaller than the buffer: 10 of 9 bytes, 90 of 10, 900 of 11 and 2000 of 12,
    // or 34890 bytes in all.
    for (int i = 0; i < 3000; ++i)
        writes.append(QByteArray("small ") + QByteArray::number(i) + "\r\n");
    QByteArray want;
    for (const QByteArray& write : writes)
        want += write;

    ASSERT_EQ(spooler_->Open(kQueue), OpenResult::Opened) << spooler_->Error().toStdString();
    ASSERT_TRUE(spooler_->StartDoc(QStringLiteral("TVN Skarnel"))) << spooler_->Error().toStdString();
    ASSERT_TRUE(spooler_->StartPage());
    for (int i = 0; i < writes.size(); ++i) {
        ASSERT_TRUE(spooler_->Write(writes[i])) << i << spooler_->Error().toStdString();
        // Index 2 is the empty write, so the page changes just before the large one, with bytes
        // already written on both sides of the break.
        if (i == 2) {
            // Page calls write nothing into the stream.
            ASSERT_TRUE(spooler_->EndPage());
            ASSERT_TRUE(spooler_->StartPage());
        }
    }
    ASSERT_TRUE(spooler_->EndPage());
    ASSERT_TRUE(spooler_->EndDoc()) << spooler_->Error().toStdString();
    EXPECT_EQ(spooler_->BytesWritten(), want.size());
    spooler_->Close();

    ASSERT_TRUE(cups_->WaitForJobs(kQueue, 1)) << cups_->Log().toStdString();
    const QStringList jobs = cups_->Jobs(kQueue);
    ASSERT_EQ(jobs.size(), 1);
    // Compared inside EXPECT_TRUE so that a mismatch reports two sizes instead of dumping the
    // whole binary stream.
    EXPECT_TRUE(ReadAll(jobs.front()) == want) << "captured " << ReadAll(jobs.front()).size() << " of " << want.size();
    const auto listed = JobsOf(kQueue);
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed.front().first, QStringLiteral("TVN Skarnel"));
    EXPECT_TRUE(cups_->Jobs(kOther).isEmpty());
}

TEST_F(CupsRawJob, PrintersAreFoundByTheirExactNameOnly)
{
    // Wrong case, an unknown name, an empty one, and a real queue with an instance that was never
    // saved.
    for (const QString& name : {QStringLiteral("rawcap"), QStringLiteral("RAWCAP"), QStringLiteral("nosuch"),
                                QString(), QStringLiteral("RawCap/extra")}) {
        EXPECT_EQ(spooler_->Open(name), OpenResult::NoSuchPrinter) << name.toStdString();
        // The refused Open must leave no printer behind that StartDoc could use.
        EXPECT_FALSE(spooler_->StartDoc(QStringLiteral("x"))) << "no document on an unknown printer";
    }
    EXPECT_EQ(spooler_->Open(kQueue), OpenResult::Opened);
    ASSERT_TRUE(cups_->RemoveQueue(kQueue));
    // The same name opened a moment ago, so Open has to ask the scheduler again rather than rely
    // on its earlier answer.
    EXPECT_EQ(spooler_->Open(kQueue), OpenResult::NoSuchPrinter) << "a queue removed since";
}

// A printer instance, as the printer list names it, prints on its queue with the options
// saved for it; an instance nobody saved is no printer.
TEST_F(CupsRawJob, AnInstanceIsItsQueueWithTheInstancesOptions)
{
    // Saves media=Letter for the instance alone; the plain queue must stay without it, which the
    // second job's options show.
    ASSERT_TRUE(cups_->AddInstance(kQueue, QStringLiteral("letter"), {QStringLiteral("media=Letter")}));
    const QString instance = kQueue + QStringLiteral("/letter");
    EXPECT_TRUE(printing::Printers().contains(instance)) << printing::Printers().join(' ').toStdString();
    // Near misses: wrong case in either half, an empty half, a further slash, and the right
    // instance on the wrong queue.
    for (const QString& name : {QStringLiteral("RawCap/LETTER"), QStringLiteral("rawcap/letter"), QStringLiteral("RawCap/"),
                                QStringLiteral("RawCap/letter/x"), QStringLiteral("/letter"), QStringLiteral("other/letter")})
        EXPECT_EQ(spooler_->Open(name), OpenResult::NoSuchPrinter) << name.toStdString();
    // The order counts: the checks below take job 0 to be the instance's and job 1 the plain
    // queue's. Each job's content is the name it was opened with, so a swap would show.
    for (const QString& name : {instance, kQueue}) {
        ASSERT_EQ(spooler_->Open(name), OpenResult::Opened) << name.toStdString() << spooler_->Error().toStdString();
        ASSERT_TRUE(spooler_->StartDoc(QStringLiteral("TVN Skarnel")));
        ASSERT_TRUE(spooler_->Write(name.toLatin1()));
        ASSERT_TRUE(spooler_->EndDoc()) << spooler_->Error().toStdString();
        spooler_->Close();
    }
    ASSERT_TRUE(cups_->WaitForJobs(kQueue, 2)) << cups_->Log().toStdString();
    const QStringList jobs = cups_->Jobs(kQueue);
    ASSERT_EQ(jobs.size(), 2);
    EXPECT_EQ(ReadAll(jobs[0]), instance.toLatin1());
    EXPECT_EQ(ReadAll(jobs[1]), kQueue.toLatin1());
    const QStringList options = cups_->JobOptions(kQueue);
    // Split at blanks to match the option as a whole word. The plain queue's check is broader and
    // refuses a media option of any value.
    EXPECT_TRUE(options[0].split(' ').contains(QStringLiteral("media=Letter"))) << options[0].toStdString();
    EXPECT_FALSE(options[1].contains(QStringLiteral("media="))) << options[1].toStdString();
    EXPECT_TRUE(cups_->Jobs(kOther).isEmpty());
}

TEST_F(CupsRawJob, AnAbortedDocumentIsCancelledAndPrintsNothing)
{
    ASSERT_EQ(spooler_->Open(kQueue), OpenResult::Opened);
    ASSERT_TRUE(spooler_->StartDoc(QStringLiteral("TVN Skarnel")));
    // Five bytes more than the buffer holds, so the abort meets a document that is too big to have
    // been merely buffered.
    ASSERT_TRUE(spooler_->Write(Pattern(CupsSpooler::kBufferBytes + 5)));
    spooler_->Abort();
    // Abort drops the document but not the opened printer: EndDoc has nothing to end, yet StartDoc
    // works again without another Open.
    EXPECT_FALSE(spooler_->EndDoc()) << "nothing left to end";

    // The spooler is usable again: the next document prints, alone.
    ASSERT_TRUE(spooler_->StartDoc(QStringLiteral("TVN Skarnel")));
    ASSERT_TRUE(spooler_->Write("after"));
    ASSERT_TRUE(spooler_->EndDoc()) << spooler_->Error().toStdString();
    // An empty document ends without printing anything (the scheduler takes no empty one).
    ASSERT_TRUE(spooler_->StartDoc(QStringLiteral("TVN Skarnel")));
    EXPECT_TRUE(spooler_->EndDoc()) << spooler_->Error().toStdString();
    // The count starts afresh with each document, or the five bytes of "after" would still be in
    // it.
    EXPECT_EQ(spooler_->BytesWritten(), 0);
    // Closing with a document open drops it too.
    ASSERT_TRUE(spooler_->StartDoc(QStringLiteral("TVN Skarnel")));
    ASSERT_TRUE(spooler_->Write("never"));
    spooler_->Close();

    ASSERT_TRUE(cups_->WaitForJobs(kQueue, 1)) << cups_->Log().toStdString();
    const QStringList jobs = cups_->Jobs(kQueue);
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(ReadAll(jobs.front()), QByteArray("after"));
    // Four documents were started. "after" is the one that prints; the aborted one, the empty one
    // and the one dropped by Close must each end as cancelled or aborted, which makes three.
    int cancelled = 0;
    for (const auto& job : JobsOf(kQueue))
        cancelled += job.second == IPP_JSTATE_CANCELED || job.second == IPP_JSTATE_ABORTED;
    EXPECT_EQ(cancelled, 3);
}

// The queue still exists, so Open succeeds; the refusal comes when StartDoc asks for a job. With
// no document begun, Write and EndDoc must fail too.
TEST_F(CupsRawJob, AQueueThatRejectsJobsFailsTheDocument)
{
    ASSERT_EQ(cups_->Run(QStringLiteral("cupsreject"), {kQueue}), 0);
    ASSERT_EQ(spooler_->Open(kQueue), OpenResult::Opened);
    EXPECT_FALSE(spooler_->StartDoc(QStringLiteral("TVN Skarnel")));
    EXPECT_FALSE(spooler_->Error().isEmpty());
    EXPECT_FALSE(spooler_->Write("x"));
    EXPECT_FALSE(spooler_->EndDoc());
    EXPECT_TRUE(cups_->Jobs(kQueue).isEmpty());
}

TEST_F(CupsRawJob, ASchedulerStoppedMidJobFailsTheWritesOrTheEnd)
{
    ASSERT_EQ(spooler_->Open(kQueue), OpenResult::Opened);
    ASSERT_TRUE(spooler_->StartDoc(QStringLiteral("TVN Skarnel")));
    ASSERT_TRUE(spooler_->Write("begun"));
    cups_->Stop();
    // Which call notices the loss depends on when data is really sent, so the test accepts a
    // failure from any of eight buffer-sized writes or else from EndDoc.
    bool failed = false;
    // The buffer hides the loss until it sends; at the latest the end must see it.
    for (int i = 0; i < 8 && !failed; ++i)
        failed = !spooler_->Write(Pattern(CupsSpooler::kBufferBytes));
    if (!failed)
        failed = !spooler_->EndDoc();
    EXPECT_TRUE(failed) << "a stopped scheduler went unnoticed";
    EXPECT_FALSE(spooler_->Error().isEmpty());
    spooler_->Close();

    // With nothing listening the printer cannot even be looked up: a failure, not an
    // unknown name.
    EXPECT_EQ(spooler_->Open(kQueue), OpenResult::Failed);
}

TEST_F(CupsRawJob, AJobThePrinterFailsIsNoPrintedDocumentAndIsNotLeftToPrintLater)
{
    using Failure = CupsdProcess::BackendFailure;
    // Three ways for a job to go wrong at the printer. Each round ends with a working queue and an
    // empty capture, so the next one starts from the same state.
    for (const Failure how : {Failure::Failed, Failure::StopQueue, Failure::CancelJob}) {
        SCOPED_TRACE(int(how));
        ASSERT_TRUE(cups_->FailJobs(kQueue, 1000, how));
        ASSERT_EQ(spooler_->Open(kQueue), OpenResult::Opened);
        ASSERT_TRUE(spooler_->StartDoc(QStringLiteral("TVN Skarnel")));
        ASSERT_TRUE(spooler_->Write(Pattern(CupsSpooler::kBufferBytes * 3)));
        // All the data was accepted by the writes, so EndDoc has to report how the job ended, not
        // just that it was handed over.
        EXPECT_FALSE(spooler_->EndDoc()) << "a job the printer failed counted as printed";
        EXPECT_FALSE(spooler_->Error().isEmpty());
        // Kept for the comparison below, which shows that the later document is a new job and not
        // the failed one resumed.
        const int failed = spooler_->JobId();
        spooler_->Close();
        // IPP numbers its job states so that 7 and above (cancelled, aborted, completed) are
        // final, while 3 to 6 (pending, held, processing, stopped) could still print. Completed
        // has to pass because the list includes "after" jobs from earlier rounds.
        for (const auto& job : JobsOf(kQueue))
            EXPECT_GE(job.second, int(IPP_JSTATE_CANCELED)) << "a failed job waits to print";
        // Once the printer works again, no failed job comes out after all: the next one is
        // the only one printed.
        ASSERT_TRUE(cups_->MendJobs(kQueue));
        ASSERT_EQ(spooler_->Open(kQueue), OpenResult::Opened);
        ASSERT_TRUE(spooler_->StartDoc(QStringLiteral("TVN Skarnel")));
        ASSERT_TRUE(spooler_->Write("after"));
        ASSERT_TRUE(spooler_->EndDoc()) << spooler_->Error().toStdString();
        EXPECT_NE(spooler_->JobId(), failed);
        spooler_->Close();
        const QStringList jobs = cups_->Jobs(kQueue);
        ASSERT_EQ(jobs.size(), 1);
        EXPECT_EQ(ReadAll(jobs.front()), QByteArray("after"));
        // Without this the next round would find two captures and fail its count of one.
        ASSERT_TRUE(QFile::remove(jobs.front()));
    }
}

TEST_F(CupsRawJob, AJobHeldUntilItIsReleasedIsHandedOverAndKept)
{
    // Makes the queue hold new jobs with no end time. EndDoc must then return success instead of
    // waiting for a print that does not come, and Close must not cancel the held job.
    ASSERT_EQ(cups_->Run(QStringLiteral("lpadmin"), {QStringLiteral("-p"), kQueue, QStringLiteral("-o"),
                                                      QStringLiteral("job-hold-until-default=indefinite")}),
              0);
    ASSERT_EQ(spooler_->Open(kQueue), OpenResult::Opened);
    ASSERT_TRUE(spooler_->StartDoc(QStringLiteral("TVN Skarnel")));
    ASSERT_TRUE(spooler_->Write("held"));
    EXPECT_TRUE(spooler_->EndDoc()) << spooler_->Error().toStdString();
    spooler_->Close();
    const auto jobs = JobsOf(kQueue);
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(jobs.front().second, int(IPP_JSTATE_HELD));
}

TEST(RecordingSpooler, KeepsPagesWritesAndInjectedFailures)
{
    RecordingSpooler spooler;
    spooler.SetPrinters({QStringLiteral("one")});
    // The recorder matches names exactly, as the CUPS spooler does, and a refused Open leaves no
    // entry in Calls().
    EXPECT_EQ(spooler.Open(QStringLiteral("One")), OpenResult::NoSuchPrinter);
    ASSERT_EQ(spooler.Open(QStringLiteral("one")), OpenResult::Opened);
    ASSERT_TRUE(spooler.StartDoc(QStringLiteral("T")));
    ASSERT_TRUE(spooler.StartPage());
    ASSERT_TRUE(spooler.Write("a"));
    ASSERT_TRUE(spooler.Write("b"));
    ASSERT_TRUE(spooler.EndPage());
    ASSERT_TRUE(spooler.StartPage());
    ASSERT_TRUE(spooler.Write("\f"));
    ASSERT_TRUE(spooler.EndPage());
    ASSERT_TRUE(spooler.EndDoc());
    // "a", "b" and the form feed: one byte each, added up across both pages.
    EXPECT_EQ(spooler.BytesWritten(), 3);

    // The 1 is how many writes still succeed, counted from here: "kept" passes, "lost" fails and
    // "again" passes because the failure happens once. The three writes of the first document do
    // not count.
    spooler.FailAt(RecordingSpooler::Step::Write, 1);
    ASSERT_TRUE(spooler.StartDoc(QStringLiteral("T")));
    EXPECT_TRUE(spooler.Write("kept"));
    EXPECT_FALSE(spooler.Write("lost"));
    EXPECT_TRUE(spooler.Write("again"));
    // The second document is still open, so Close records it as aborted. It stays in Documents()
    // but not in Ended().
    spooler.Close();

    ASSERT_EQ(spooler.Documents().size(), 2);
    const RecordingSpooler::Document& first = spooler.Documents()[0];
    ASSERT_EQ(first.pages.size(), 2);
    EXPECT_EQ(first.pages[0].writes, (QList<QByteArray>{"a", "b"}));
    EXPECT_EQ(first.pages[1].Bytes(), QByteArray("\f"));
    EXPECT_TRUE(first.ended);
    const RecordingSpooler::Document& second = spooler.Documents()[1];
    // No page was started in this document, so its writes are read from the document as a whole.
    // The failed write leaves no trace.
    EXPECT_EQ(second.Writes(), (QList<QByteArray>{"kept", "again"}));
    EXPECT_TRUE(second.aborted && !second.ended);
    EXPECT_EQ(spooler.Ended().size(), 1);
    EXPECT_EQ(spooler.Calls(), (QStringList{QStringLiteral("open one"), QStringLiteral("close")}));
}

}  // namespace
