// The drawn road to a capture queue of a private CUPS scheduler: the job that arrives is
// read back as text; a queue removed before the copy ends is a failure of that copy.

#include "CupsdProcess.h"
#include "TestSupport.h"

#include "output/DrawnPrint.h"
#include "platform/printing/Printer.h"
#include "platform/shell/MsgBox.h"

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <memory>

namespace {

const QString kQueue = QStringLiteral("drawn_capture");

TEST(DrawnCups, ACopyArrivesInTheQueueWithItsPagesAndAGoneQueueFailsIt)
{
    const QString why = testsupport::CupsdProcess::Unavailable();
    if (!why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        GTEST_SKIP() << "no pdftotext to read the job back";
    testsupport::CupsdProcess cups({kQueue});
    ASSERT_TRUE(cups.Started()) << cups.Error().toStdString();

    printing::Printer prn;
    prn.SetSinkForTesting(std::make_shared<printing::PageSink>());
    prn.SetDeviceName(kQueue);
    output::DrawOptions options;
    options.fromText = "2";
    options.stamp = 1;
    ASSERT_EQ(output::PrintRTFText(prn, "PAGE 1 TOP\r\nalpha\fPAGE 2 TOP\r\nbeta\fPAGE 3 TOP\r\ngamma", options),
              output::DrawResult::Printed);
    ASSERT_TRUE(cups.WaitForJobs(kQueue, 1, 30000)) << cups.Log().right(2000).toStdString();
    // The job the queue took is a PDF that an independent reader accepts.
    EXPECT_TRUE(testsupport::QpdfAccepts(cups.Jobs(kQueue).front()));
    QProcess p;
    p.start(pdftotext, {cups.Jobs(kQueue).front(), QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString back = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_FALSE(back.contains("PAGE 1 TOP")) << back.toStdString();
    EXPECT_TRUE(back.contains("PAGE 2 TOP")) << back.toStdString();
    EXPECT_TRUE(back.contains("gamma"));
    EXPECT_TRUE(back.contains("Printed: "));
    // The queue names the job after the program, as it names raw jobs.
    EXPECT_EQ(cups.JobTitles(kQueue), QStringList{"TVN Skarnel"});

    // The queue goes away before the copy ends: the copy fails and the user is told.
    ASSERT_TRUE(cups.RemoveQueue(kQueue));
    testsupport::MsgBoxes().Answer(shell::ResultOK);
    EXPECT_EQ(output::PrintRTFText(prn, "one line", {}), output::DrawResult::Failed);
    ASSERT_EQ(testsupport::MsgBoxes().Shown().size(), 1u);
    EXPECT_TRUE(testsupport::MsgBoxes().Shown()[0].prompt.startsWith("Error sending file to printer."));
}

}  // namespace
