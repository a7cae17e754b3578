// Raw printing through a private CUPS scheduler whose queues capture each job whole: the
// captured job files must hold exactly the bytes of each copy.

#include "CupsdProcess.h"
#include "TestSupport.h"

#include "output/RawPrint.h"
#include "platform/printing/Printer.h"
#include "platform/printing/Spooler.h"
#include "platform/shell/MsgBox.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

using output::RawPrintOptions;
using output::RawPrintResult;
using testsupport::CupsdProcess;

namespace {

const QString kCaptureQueue = QStringLiteral("raw_capture");
const QString kSendErrorPrompt = QStringLiteral("Error sending file to printer. (PrintRTFTextRaw)");
// Page 3 is the one page with a CR LF right after its opening form feed, so the RAW entry sends 53
// of these 55 bytes. The last page has neither a form feed nor a line end after it, which shows
// that nothing is added at the end.
const QByteArray kCaptureFivePages = "PAGE 1\r\n\fPAGE 2\r\nline\r\n\f\r\nPAGE 3\r\n\fPAGE 4\r\n\fPAGE 5\r\nend";
// What the RAW entry sends of it: the line end right after a form feed is dropped.
const QByteArray kCaptureFivePagesSent = "PAGE 1\r\n\fPAGE 2\r\nline\r\n\fPAGE 3\r\n\fPAGE 4\r\n\fPAGE 5\r\nend";

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    // A file that can't be opened yields a marker that matches no expected job, so the comparison
    // fails visibly; an empty result would look like a job without bytes.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

class RawPrintCups : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With no test spooler set, prints go to the platform's own spooler and so reach the
        // private scheduler.
        printing::SetSpoolerForTesting(nullptr);
        const QString why = CupsdProcess::Unavailable();
        if (!why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        cups_ = std::make_unique<CupsdProcess>(QStringList{kCaptureQueue});
        ASSERT_TRUE(cups_->Started()) << cups_->Error().toStdString();
    }
    void TearDown() override
    {
        // TearDown also runs after a skip in SetUp, when no scheduler was made.
        if (cups_)
            cups_->Stop();
    }
    // The count is the total of jobs on the queue since the scheduler started, not the number of
    // new ones. A wait that fails is recorded with the scheduler's log but doesn't end the test,
    // so a caller must check the size before it indexes the list.
    QList<QByteArray> Captured(int count)
    {
        QList<QByteArray> jobs;
        EXPECT_TRUE(cups_->WaitForJobs(kCaptureQueue, count)) << cups_->Log().toStdString();
        for (const QString& job : cups_->Jobs(kCaptureQueue))
            jobs.append(ReadAll(job));
        return jobs;
    }
    std::unique_ptr<CupsdProcess> cups_;
};

TEST_F(RawPrintCups, CopiesAndRangesArriveByteForByte)
{
    struct Case {
        const char* name;
        RawPrintOptions options;
        QByteArray text;
        QByteArray want;
    };
    RawPrintOptions raw;
    RawPrintOptions range;
    range.fromText = QStringLiteral("2");
    range.toText = QStringLiteral("3");
    RawPrintOptions special;
    special.formatEntry = QString::fromLatin1(output::kSpecialFormEntry);
    special.fromText = QStringLiteral("4");
    RawPrintOptions format;
    format.formatEntry = QStringLiteral("LANDSCAPE");
    // "![" becomes an ESC byte, so "+![E![&l1O" gives ESC E ESC &l1O. Blanks after the plus sign
    // are sent and those at the end of the line are cut: "+  ![(s12H   " gives two blanks and ESC
    // (s12H. The "-" line is sent after the report.
    format.formatFileLines = {"", "+![E![&l1O", "-![E", "+  ![(s12H   "};
    format.formatFileReady = true;
    format.fromText = QStringLiteral("4");
    RawPrintOptions none;
    none.fromText = QStringLiteral("9");
    // The case that sends nothing must not stand last, since a stray job from it would show up in
    // the job counts of the cases after it. In the wanted bytes the literal is split after \x1b
    // because E is a hex digit and would be read as part of the escape.
    const QList<Case> cases = {
        {"RAW, nothing in range", none, kCaptureFivePages, ""},
        {"RAW, every page", raw, kCaptureFivePages, kCaptureFivePagesSent},
        {"RAW, pages 2 to 3", range, kCaptureFivePages, "PAGE 2\r\nline\r\n\fPAGE 3\r\n\f"},
        {"special form, whole", special, kCaptureFivePages, kCaptureFivePages},
        {"format file, from page 4", format, kCaptureFivePages,
         "\x1b" "E\x1b&l1O  \x1b(s12HPAGE 4\r\n\fPAGE 5\r\nend\x1b" "E"},
    };
    int jobs = 0;
    for (const Case& c : cases) {
        // Two copies: two jobs of the same bytes.
        for (int copy = 0; copy < 2; ++copy) {
            const output::RawPrintOutcome outcome = output::PrintRTFTextRawOn(kCaptureQueue, c.text, c.options);
            EXPECT_EQ(outcome.result, RawPrintResult::Printed) << c.name;
            EXPECT_EQ(outcome.bytes, c.want.size()) << c.name;
        }
        if (c.want.isEmpty())
            continue;  // nothing to print: the job is withdrawn, the next cases show none landed
        jobs += 2;
        const QList<QByteArray> captured = Captured(jobs);
        ASSERT_EQ(captured.size(), jobs) << c.name;
        EXPECT_EQ(captured[jobs - 2], c.want) << c.name;
        EXPECT_EQ(captured[jobs - 1], c.want) << c.name;
    }
    EXPECT_TRUE(testsupport::MsgBoxes().Shown().empty());
}

TEST_F(RawPrintCups, AnUnknownQueueIsToldAndPrintsNothing)
{
    // The name differs from the queue's in case alone, so this pins an exact match. The answer is
    // queued before the call because the message box is met inside it.
    testsupport::MsgBoxes().Answer(shell::ResultOK);
    EXPECT_EQ(output::PrintRTFTextRawOn(QStringLiteral("RAW_CAPTURE"), "x", {}).result, RawPrintResult::UnknownPrinter);
    ASSERT_EQ(testsupport::MsgBoxes().Shown().size(), 1u);
    EXPECT_EQ(testsupport::MsgBoxes().Shown()[0].prompt, QStringLiteral("The Printer Name you typed wasn't recognized."));
    // A job that does print shows that nothing came before it.
    EXPECT_EQ(output::PrintRTFTextRawOn(kCaptureQueue, "marker", {}).result, RawPrintResult::Printed);
    EXPECT_EQ(Captured(1), QList<QByteArray>{"marker"});
}

// The print dialog lists the printer instances the user saved; each prints on its queue.
TEST_F(RawPrintCups, AnInstanceTheDialogListsPrintsOnItsQueue)
{
    ASSERT_TRUE(cups_->AddInstance(kCaptureQueue, QStringLiteral("letter"), {QStringLiteral("media=Letter")}));
    const QString instance = kCaptureQueue + QStringLiteral("/letter");
    ASSERT_TRUE(printing::Printers().contains(instance));
    EXPECT_EQ(output::PrintRTFTextRawOn(instance, "on the instance", {}).result, RawPrintResult::Printed);
    EXPECT_TRUE(testsupport::MsgBoxes().Shown().empty());
    EXPECT_EQ(Captured(1), QList<QByteArray>{"on the instance"});
    // The job lands under the bare queue name, and splitting at blanks makes the option match as a
    // whole word, not as part of a longer one.
    EXPECT_TRUE(cups_->JobOptions(kCaptureQueue).front().split(QLatin1Char(' ')).contains(QStringLiteral("media=Letter")));
}

TEST_F(RawPrintCups, ARejectingQueueAndAStoppedSchedulerAreReportedAsFailures)
{
    ASSERT_EQ(cups_->Run(QStringLiteral("cupsreject"), {kCaptureQueue}), 0);
    testsupport::MsgBoxes().Answer(shell::ResultOK);
    EXPECT_EQ(output::PrintRTFTextRawOn(kCaptureQueue, kCaptureFivePages, {}).result, RawPrintResult::Failed);
    ASSERT_EQ(testsupport::MsgBoxes().Shown().size(), 1u);
    EXPECT_EQ(testsupport::MsgBoxes().Shown()[0].prompt, kSendErrorPrompt);
    ASSERT_EQ(cups_->Run(QStringLiteral("cupsaccept"), {kCaptureQueue}), 0);

    // The scheduler ends while the first page is reported; the copy must not count as
    // printed.
    RawPrintOptions options;
    bool stopped = false;
    // Called from inside the print, so the stop falls into an open job; the flag keeps later pages
    // from stopping the scheduler again.
    options.showProgress = [&](const QString&) {
        if (!stopped)
            cups_->Stop();
        stopped = true;
    };
    testsupport::MsgBoxes().Answer(shell::ResultOK);
    const output::RawPrintOutcome outcome = output::PrintRTFTextRawOn(kCaptureQueue, kCaptureFivePages, options);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(outcome.result, RawPrintResult::Failed);
    ASSERT_EQ(testsupport::MsgBoxes().Shown().size(), 2u);
    EXPECT_EQ(testsupport::MsgBoxes().Shown()[1].prompt, kSendErrorPrompt);
    // Neither the refused job nor the one cut short may leave a captured file.
    EXPECT_TRUE(cups_->Jobs(kCaptureQueue).isEmpty());
}

}  // namespace
