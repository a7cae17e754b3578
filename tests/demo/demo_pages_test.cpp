// The demo district's reports at the district's own defaults: drawn to a print queue, made
// into a PDF by Create PDF and handed to the word processor, each comes out with the pages
// the report has; no page spills onto a sheet of its own. Slow (a print scheduler and the
// office suite), so a few reports, the longest, and one office run for them all.
#include "CupsdProcess.h"
#include "TestSupport.h"

#include "hostd/DataFolder.h"
#include "hostd/Generator.h"
#include "hostd/Records.h"
#include "hostlink/PrintLineConverter.h"
#include "output/DrawnPrint.h"
#include "pdf/Text2PdfRun.h"
#include "platform/printing/Printer.h"
#include "util/StringBuilder.h"
#include "zrvnetutl/NetUtil.h"

#include <QByteArray>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <memory>
#include <vector>

namespace {

using hostd::Get;

const QString kQueue = QStringLiteral("demo_capture");

struct DemoReport {
    QByteArray title;
    int pages = 0;    // as the host's index gives them
    QByteArray text;  // the local copy's text, as the retrieval converts it
};

// The report's lines as a retrieval of a report file converts them (two reply lines first).
QByteArray LocalCopyText(const hostd::Content& content)
{
    util::StringBuilder received;
    received.Add(QByteArray());
    received.Add(QByteArray());
    for (qint64 i = 0; i < content.Count(); ++i)
        received.Add(content.Line(i));
    hostlink::ConverterContext ctx;
    ctx.tab = 0;
    hostlink::ConverterState state;
    QByteArray text;
    hostlink::RunConversionPassInto(received, text, state, ctx, false);
    return text;
}

// The longest report of each of `count` kinds among those the demo user can open: ready,
// on the host, headed page by page from the first line.
std::vector<DemoReport> LongestDemoReports(const QString& dir, int count)
{
    hostd::DemoOptions o;
    o.dir = dir;
    o.seed = 1;
    o.endDate = QDate(2026, 11, 30);
    o.users = 10;
    o.reports = 300;
    o.jobs = 60;
    o.bigLines = 2500;
    o.bigPdfBytes = 2000;
    QString error;
    std::vector<DemoReport> all;
    if (!hostd::MakeDemo(o, &error)) {
        ADD_FAILURE() << error.toStdString();
        return all;
    }
    hostd::DataFolder d(dir);
    if (!d.Load(&error)) {
        ADD_FAILURE() << error.toStdString();
        return all;
    }
    for (const QByteArray& r : d.reports) {
        if (Get(r, hostd::report::Ready) != "F" || Get(r, hostd::report::PFileMissing) != "N")
            continue;
        const std::unique_ptr<hostd::Content> content = d.ReportContent(r);
        if (!content || content->Count() >= 2000 || content->Count() < 1 || !content->Line(0).startsWith('1'))
            continue;
        all.push_back({content->Line(0).mid(2, 40).trimmed(), int(hostd::GetBigEndian(r, hostd::report::EndNum)),
                       LocalCopyText(*content)});
    }
    std::stable_sort(all.begin(), all.end(), [](const DemoReport& a, const DemoReport& b) { return a.pages > b.pages; });
    std::vector<DemoReport> picked;
    for (DemoReport& r : all)
        if (int(picked.size()) < count &&
            std::none_of(picked.begin(), picked.end(), [&](const DemoReport& p) { return p.title == r.title; }))
            picked.push_back(std::move(r));
    return picked;
}

// The page count pdfinfo reads; -1 when it reads none.
int PdfPages(const QString& path)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)\\n")).match(QString::fromUtf8(testsupport::RunToEnd(QStringLiteral("pdfinfo"), {path}).out));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

TEST(DemoPages, EachDemoReportKeepsItsPagesPrintedAsPdfAndInTheWordProcessor)
{
    const QString why = testsupport::CupsdProcess::Unavailable();
    if (!why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "no office suite (libreoffice-writer-nogui)";
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty());
    ASSERT_TRUE(netutl::LogOnly()) << "the test program sets the log-only switch";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    const std::vector<DemoReport> reports = LongestDemoReports(dir.filePath(QStringLiteral("district")), 3);
    ASSERT_EQ(reports.size(), 3u);
    for (const DemoReport& r : reports) {
        SCOPED_TRACE(r.title.toStdString());
        ASSERT_GE(r.pages, 2);
        // A form feed ends every page but the last (the one that opened the text went).
        EXPECT_EQ(r.text.count('\f') + 1, r.pages);
    }

    // Printed: the drawn road at the district's font, orientation and margins (those of the
    // print window and the district's default profile).
    testsupport::CupsdProcess cups({kQueue});
    ASSERT_TRUE(cups.Started()) << cups.Error().toStdString();
    printing::Printer prn;
    prn.SetSinkForTesting(std::make_shared<printing::PageSink>());
    prn.SetDeviceName(kQueue);
    prn.SetFontName(QStringLiteral("Courier New"));
    prn.SetFontSize(8);
    prn.SetOrientation(printing::PageOrientation::Landscape);
    prn.SetMarginTop(0.12 * printing::kTwipsPerInch);
    prn.SetMarginLeft(0.125 * printing::kTwipsPerInch);
    for (const DemoReport& r : reports)
        ASSERT_EQ(output::PrintRTFText(prn, r.text, {}), output::DrawResult::Printed) << r.title.toStdString();

    // Made into a PDF by Create PDF at its window's defaults, and prepared for the word
    // processor as the viewer hands it over at the preferences' defaults.
    QStringList documents;
    for (size_t k = 0; k < reports.size(); ++k) {
        const QString base = dir.filePath(QStringLiteral("r%1").arg(k));
        ASSERT_TRUE(WriteFile(base + QStringLiteral(".txt"), reports[k].text));
        pdf::Text2PdfRun run;
        ASSERT_EQ(run.BuildPDF(base + QStringLiteral(".txt"), base + QStringLiteral(".pdf"), "", "", "", "", "",
                               "Courier", "6.75", 0, 11.0f, 8.5f, 1.212, 1.2, 0.55),
                  0);
        ASSERT_TRUE(WriteFile(base + QStringLiteral("Word.txt"), reports[k].text));
        const netutl::Outcome word = netutl::Run(
            netutl::CommandLine::Parse("cmd=wordopen;filefrom=" + (base + QStringLiteral("Word.txt")).toLocal8Bit() +
                                       ";filefrompath=;wordorient=1;wordfontname=Courier New;wordfontsize=8;"
                                       "infodesc=try to open in word"),
            dir.path());
        ASSERT_EQ(word.status, netutl::Status::Ok) << word.detail.toStdString();
        documents << netutl::PreparedPath(netutl::OfficeApp::Word, base + QStringLiteral("Word.txt"));
    }
    const QString out = dir.filePath(QStringLiteral("office"));
    const QByteArray converted =
        testsupport::RunToEnd(soffice,
            QStringList{QStringLiteral("-env:UserInstallation=") +
                            QUrl::fromLocalFile(dir.filePath(QStringLiteral("profile"))).toString(),
                        QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
                        QStringLiteral("--outdir"), out} +
                documents,
            240000).out;

    ASSERT_TRUE(cups.WaitForJobs(kQueue, int(reports.size()), 60000)) << cups.Log().right(2000).toStdString();
    const QStringList jobs = cups.Jobs(kQueue);
    for (size_t k = 0; k < reports.size(); ++k) {
        const DemoReport& r = reports[k];
        SCOPED_TRACE(r.title.toStdString());
        const QString base = dir.filePath(QStringLiteral("r%1").arg(k));
        EXPECT_EQ(PdfPages(jobs.value(qsizetype(k))), r.pages) << "printed";
        EXPECT_EQ(PdfPages(base + QStringLiteral(".pdf")), r.pages) << "Create PDF";
        EXPECT_EQ(PdfPages(out + QStringLiteral("/r%1Word.pdf").arg(k)), r.pages)
            << "word processor: " << converted.toStdString();
    }
}

}  // namespace
