// The printer object against a private CUPS scheduler with three capture queues.

#include "CupsdProcess.h"
#include "TestSupport.h"

#include "platform/printing/Printer.h"
#include "platform/runtime/RuntimeError.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>

using testsupport::CupsdProcess;

namespace {

// Prints through printing::Printer to real queues of a scheduler started for the test, then
// examines the files and options that scheduler captured. The fixture tests share these three
// queues, with mid_2 as the default; the paper test starts a scheduler of its own for each default
// printer it tries. Every Printer is a local created once the scheduler is up and destroyed before
// it stops. Captured jobs are read only after WaitForJobs has seen the expected number on a queue
// that prints.
const QStringList kQueues = {QStringLiteral("zeta"), QStringLiteral("Alpha"), QStringLiteral("mid_2")};

// Gives the text of a captured job, with a form feed after each page. If pdftotext does not finish
// in 30 seconds the test is marked as failed but goes on with whatever was read.
QString CapturedPdfText(const QString& pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(process.waitForFinished(30000)) << "pdftotext did not run";
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Starts a fresh scheduler for each test, so a queue removed in one is back in the next and
// captures do not add up.
class Spooler : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString why = CupsdProcess::Unavailable();
        if (!why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        cups_ = std::make_unique<CupsdProcess>(kQueues, QStringLiteral("mid_2"));
        ASSERT_TRUE(cups_->Started()) << cups_->Error().toStdString();
    }
    void TearDown() override
    {
        // Null when SetUp skipped the test. A scheduler that does not stop properly fails the
        // test, with its log as the explanation.
        if (cups_) {
            EXPECT_TRUE(cups_->Stop()) << cups_->Log().toStdString();
        }
    }
    std::unique_ptr<CupsdProcess> cups_;
};

TEST_F(Spooler, PrintersInTheSpoolersOrderWithItsDefault)
{
    // lpstat lists the destinations as libcups orders them.
    QByteArray listed;
    ASSERT_EQ(cups_->Run(QStringLiteral("lpstat"), {QStringLiteral("-e")}, &listed), 0);
    // The output ends with a newline, which would otherwise add an empty name to the list.
    const QStringList order = QString::fromLocal8Bit(listed).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(printing::Printers(), order);
    QStringList sorted = printing::Printers();
    // The comparison with lpstat settles the order but could hide a queue missing from both lists.
    // Sorting both sides checks the set of names against the queues that were really created.
    sorted.sort();
    QStringList want = kQueues;
    want.sort();
    EXPECT_EQ(sorted, want);
    EXPECT_EQ(printing::DefaultPrinter(), QStringLiteral("mid_2"));

    printing::Printer printer;
    EXPECT_EQ(printer.DeviceName(), QStringLiteral("mid_2")) << "the spooler's default first";
    printer.SetDeviceName(QStringLiteral("Alpha"));
    EXPECT_THROW(printer.SetDeviceName(QStringLiteral("alpha")), rt::RuntimeError) << "names are exact";
    EXPECT_EQ(printer.DeviceName(), QStringLiteral("Alpha"));
    EXPECT_FALSE(printing::PrinterFonts(printer.DeviceName()).isEmpty());
}

TEST_F(Spooler, ADrawnPageReachesTheNamedQueueAsPdf)
{
    printing::Printer printer;
    printer.SetDeviceName(QStringLiteral("zeta"));
    printer.SetFontName(QStringLiteral("Courier New"));
    printer.SetFontSize(11.5);
    EXPECT_THROW(printer.SetFontName(QStringLiteral("No Such Family Anywhere")), rt::RuntimeError);
    EXPECT_EQ(printer.FontName(), QStringLiteral("Courier New")) << "a rejected font keeps the old one";
    // Two items in one call. The check below looks for each separately, since the space between
    // them is up to the layout.
    printer.Print({QStringLiteral("Captured"), QStringLiteral("page")});
    printer.NewPage();
    printer.Print({QStringLiteral("Second sheet")});
    printer.EndDoc();

    ASSERT_TRUE(cups_->WaitForJobs(QStringLiteral("zeta"), 1)) << cups_->Log().toStdString();
    EXPECT_TRUE(cups_->Jobs(QStringLiteral("Alpha")).isEmpty()) << "only the named queue prints";
    EXPECT_TRUE(cups_->Jobs(QStringLiteral("mid_2")).isEmpty()) << "not the default either";
    // Taking the front is valid because the wait above has already seen one job on this queue.
    const QString job = cups_->Jobs(QStringLiteral("zeta")).front();
    QFile file(job);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5) == "%PDF-") << "a raw queue gets Qt's PDF";
    const QString text = CapturedPdfText(job);
    EXPECT_TRUE(text.contains(QStringLiteral("Captured")) && text.contains(QStringLiteral("page"))) << text.toStdString();
    const qsizetype feed = text.indexOf(QLatin1Char('\f'));
    // Rules out -1 for a missing form feed, with which the next check would pass for text found
    // anywhere.
    EXPECT_GT(feed, 0);
    EXPECT_GT(text.indexOf(QStringLiteral("Second sheet")), feed) << "NewPage starts the second page";
}

TEST_F(Spooler, AQueueGoneSinceItWasChosenIsAPrinterErrorAndPrintsNothing)
{
    printing::Printer printer;
    printer.SetDeviceName(QStringLiteral("Alpha"));
    ASSERT_TRUE(cups_->RemoveQueue(QStringLiteral("Alpha")));
    // No error yet: Print only collects the page, and the missing queue comes to light when EndDoc
    // sends the document.
    printer.Print({QStringLiteral("lost")});
    // Caught by hand rather than with EXPECT_THROW because the error number matters too; reaching
    // the line after EndDoc means nothing was thrown.
    try {
        printer.EndDoc();
        ADD_FAILURE() << "no printer error";
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.Number(), 482);
    }
    EXPECT_THROW(printer.SetDeviceName(QStringLiteral("Alpha")), rt::RuntimeError);
    // Whatever the scheduler still runs has had its chance to land.
    printer.SetDeviceName(QStringLiteral("zeta"));
    // A later job works as a fence: once it has been captured, a stray "lost" job would have had
    // time to appear. Exactly one job on this queue also shows that the lost document was not sent
    // here instead.
    printer.Print({QStringLiteral("marker")});
    printer.EndDoc();
    ASSERT_TRUE(cups_->WaitForJobs(QStringLiteral("zeta"), 1)) << cups_->Log().toStdString();
    EXPECT_TRUE(cups_->Jobs(QStringLiteral("Alpha")).isEmpty());
    EXPECT_EQ(cups_->Jobs(QStringLiteral("zeta")).size(), 1);
}

// A document takes the paper of the printer it is printed on, whatever the default printer
// (if any) has: on a Letter queue the job is Letter.
TEST(PrinterPaper, TheChosenPrintersOwnPaper)
{
    const QString why = CupsdProcess::Unavailable();
    if (!why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString a4 = QStringLiteral("paper_a4");
    const QString letter = QStringLiteral("paper_letter");
    // The paper in twips, from its size in points.
    constexpr double kLetterWidth = 612 * 20;
    constexpr double kLetterHeight = 792 * 20;
    // A4 is slightly wider than 595 points, about 5 twips more, so the tolerance of 1 below holds
    // only for a width taken from whole points.
    constexpr double kA4Width = 595 * 20;
    // With the A4 default, a Printer that used the default queue's paper would report 11900 twips
    // for the Letter queue instead of 12240.
    for (const QString& defaultQueue : {QString(), a4}) {
        SCOPED_TRACE(defaultQueue.isEmpty() ? "no default printer" : "an A4 default printer");
        // Declared inside the loop, so each round has its own scheduler and the job counts below
        // start from zero.
        CupsdProcess cups({a4, letter}, defaultQueue);
        ASSERT_TRUE(cups.Started()) << cups.Error().toStdString();
        ASSERT_TRUE(cups.SetDefaultPaper(a4, QStringLiteral("A4"))) << cups.Error().toStdString();
        ASSERT_TRUE(cups.SetDefaultPaper(letter, QStringLiteral("Letter"))) << cups.Error().toStdString();
        // An instance of the A4 queue saved with Letter paper.
        ASSERT_TRUE(cups.AddInstance(a4, QStringLiteral("letter"), {QStringLiteral("media=Letter")}));
        const QString a4Letter = a4 + QStringLiteral("/letter");

        printing::Printer printer;
        // Chosen before the document starts, and while one is being collected.
        printer.SetDeviceName(letter);
        EXPECT_NEAR(printer.Width(), kLetterWidth, 1);
        EXPECT_NEAR(printer.Height(), kLetterHeight, 1);
        printer.Print({QStringLiteral("first")});
        printer.EndDoc();
        printer.SetDeviceName(a4);
        EXPECT_NEAR(printer.Width(), kA4Width, 1);
        printer.Print({QStringLiteral("second")});
        // Changes the printer while "second" is still being collected. The document goes to the
        // printer chosen when it ends, so this one is a Letter job and not an A4 one.
        printer.SetDeviceName(letter);
        EXPECT_NEAR(printer.Width(), kLetterWidth, 1);
        printer.EndDoc();
        // The instance prints on the A4 queue but with its saved Letter paper, so the width must
        // follow the instance's options and not the queue's default.
        printer.SetDeviceName(a4Letter);
        EXPECT_NEAR(printer.Width(), kLetterWidth, 1);
        printer.Print({QStringLiteral("third")});
        printer.EndDoc();

        // "first" and "second" arrive on the Letter queue and "third" on the A4 queue, because
        // jobs of an instance are captured under the queue's own name.
        ASSERT_TRUE(cups.WaitForJobs(letter, 2)) << cups.Log().toStdString();
        ASSERT_TRUE(cups.WaitForJobs(a4, 1)) << cups.Log().toStdString();
        EXPECT_TRUE(cups.JobOptions(a4).front().split(QLatin1Char(' ')).contains(QStringLiteral("media=Letter")))
            << cups.JobOptions(a4).front().toStdString();
        for (const QString& options : cups.JobOptions(letter))
            EXPECT_TRUE(options.split(QLatin1Char(' ')).contains(QStringLiteral("media=Letter"))) << options.toStdString();
        for (const QString& job : cups.Jobs(letter)) {
            QFile file(job);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray pdf = file.readAll();
            // Looks at the first page box only, which is enough as each document here has a single
            // page.
            const qsizetype box = pdf.indexOf("/MediaBox");
            ASSERT_GE(box, 0);
            // simplified() evens out line breaks and runs of blanks in the PDF source. The prefix
            // stops after the width, so a height written with or without decimals passes.
            EXPECT_TRUE(pdf.mid(box, 40).simplified().startsWith("/MediaBox [0 0 612")) << pdf.mid(box, 40).toStdString();
        }
    }
}

}  // namespace
