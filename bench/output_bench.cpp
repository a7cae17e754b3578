// The output pipeline's whole-file paths beside the system's own tools, in one run:
//   - a 20 MB report drawn to a PDF file by PrintRTFText on the printer object (landscape
//     Letter, Courier New 8), beside `cupsfilter` turning the same text into a PDF at the
//     same layout; both PDFs must give back every line through pdftotext; goal within 1.2 times;
//   - three 50 MB local copies (scrambled, as they lie in the print-file folder) read,
//     unscrambled and combined into one file, beside `awk` joining the plain texts with the
//     same separator lines (the two files must agree); goal within 3 times.
// Program and peer alternate for five rounds; printed: the medians, the median ratio with
// its spread, and whether the goal was met. Without cupsfilter or awk the comparison in
// question says why and is left out. Trapping is on as shipped; the drawing is timed with
// trapping off beside it in every round, the two taking turns; the combining runs through no
// traced procedure.

#include "PdfText.h"
#include "PeerRounds.h"
#include "Trapping.h"

#include "output/DrawnPrint.h"
#include "output/OutputInternal.h"
#include "output/OutputRun.h"
#include "platform/printing/Printer.h"
#include "platform/runtime/Paths.h"
#include "util/Cipher.h"

#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QList>
#include <QPageSize>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace {

constexpr int kColumns = 132;
constexpr int kPageLines = 60;
constexpr int kRounds = 5;

QByteArray Report(qint64 bytes, int seed)
{
    QByteArray text;
    text.reserve(bytes + 256);
    char line[kColumns + 64];
    for (int n = 0; text.size() < bytes; ++n) {
        int length = 0;
        if (n % kPageLines == 0)
            length = std::snprintf(line, sizeof line, "%sSKARNEL SCHOOL DISTRICT    ATTENDANCE REGISTER %d%70sPAGE %6d",
                                   n == 0 ? "" : "\f", seed, "", n / kPageLines + 1);
        else
            length = std::snprintf(line, sizeof line, "%08d  STUDENT %-12d  GRADE %2d  ABSENT %3d  TARDY %3d", 100000 + n,
                                   (n * 7919 + seed) % 1000000, n % 12 + 1, n % 17, n % 5);
        text += QByteArray(line, std::min(length, kColumns + 8));
        text += "\r\n";
    }
    return text;
}

QByteArray ReadFile(const QString& path)
{
    QFile in(path);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}

// Milliseconds of one step; negative when it failed.
double Ms(const std::function<bool()>& step)
{
    QElapsedTimer clock;
    clock.start();
    if (!step())
        return -1;
    return double(clock.nsecsElapsed()) / 1e6;
}

bool Run(const QString& program, const QStringList& args, const QString& output)
{
    QProcess p;
    p.setStandardOutputFile(output);
    p.start(program, args);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void Row(const char* what, double ms, double mb, const std::string& note = {})
{
    std::printf("%-52s %12.1f %10.1f%s\n", what, ms, mb, note.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::TrappingAsShipped();
    QTemporaryDir dir;
    int status = 0;
    std::printf("%-52s %12s %10s\n", "output", "ms", "MB");

    // Drawn to PDF, landscape Letter, Courier New 8 (132 columns fit with room to spare);
    // cupsfilter at the same layout: 15 characters to the inch is Courier's 8 points, and
    // 9 lines to the inch holds a page of 60 lines as ours does.
    const QByteArray report = Report(20 * 1000 * 1000, 1);
    const QString text = dir.path() + QStringLiteral("/report.txt");
    const QString cupsfilter = QStandardPaths::findExecutable(QStringLiteral("cupsfilter"),
                                                              {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
    if (!WriteFile(text, report)) {
        std::printf("output_bench: cannot write %s\n", qPrintable(text));
        return 1;
    }
    const QString ourPdf = dir.path() + QStringLiteral("/ours.pdf");
    const QString theirPdf = dir.path() + QStringLiteral("/theirs.pdf");
    const auto draw = [&](std::shared_ptr<printing::PrintSink> sink) {
        printing::Printer prn;
        prn.SetSinkForTesting(std::move(sink));
        prn.SetOrientation(printing::PageOrientation::Landscape);
        prn.SetFontName(QStringLiteral("Courier New"));
        prn.SetFontSize(8);
        return output::PrintRTFText(prn, report, {}) == output::DrawResult::Printed;
    };
    const auto drawPdf = [&] {
        auto sink = std::make_shared<printing::PageSink>(ourPdf);
        sink->SetPdfPaperForTesting(QPageSize(QPageSize::Letter));
        return draw(sink) && QFileInfo(ourPdf).size() > 0;
    };
    const QStringList filterArgs = {QStringLiteral("-m"), QStringLiteral("application/pdf"), QStringLiteral("-o"),
                                    QStringLiteral("media=Letter"), QStringLiteral("-o"), QStringLiteral("landscape"),
                                    QStringLiteral("-o"), QStringLiteral("cpi=15"), QStringLiteral("-o"),
                                    QStringLiteral("lpi=9"), text};
    const auto filter = [&] { return Run(cupsfilter, filterArgs, theirPdf) && QFileInfo(theirPdf).size() > 0; };
    if (cupsfilter.isEmpty()) {
        std::printf("output_bench: no cupsfilter: the drawn comparison is left out\n");
    } else {
        bench::PeerRounds rounds;
        bench::PeerRounds trapping;
        for (int round = 0; round < kRounds; ++round) {
            const auto [a, aOff] = bench::TakingTurns(round, [&] { return Ms(drawPdf); });
            const double b = Ms(filter);
            if (a < 0 || aOff < 0 || b < 0) {
                std::printf("output_bench: %s failed\n", a < 0 || aOff < 0 ? "the drawn PDF" : "cupsfilter");
                return 1;
            }
            rounds.Add(a, b);
            trapping.Add(a, aOff);
        }
        // The drawing itself, without the PDF engine: the same copy recorded.
        const auto [recorded, recordedOff] =
            bench::TakingTurns(0, [&] { return Ms([&] { return draw(std::make_shared<printing::RecordingSink>()); }); });
        Row("20 MB drawn to PDF (PrintRTFText), median", rounds.MedianOurs(), double(report.size()) / 1e6);
        Row("  of which the drawing, recorded instead of painted", recorded, double(report.size()) / 1e6,
            bench::OffNote(recorded, recordedOff));
        Row("same text, cupsfilter at the same layout, median", rounds.MedianPeer(), double(report.size()) / 1e6);
        QString why;
        const QList<QByteArray> want = bench::ReportLines(report);
        const bool same = bench::SameText(want, bench::PdfLines(ourPdf, &why), &why) &&
                          bench::SameTextThroughCodes(want, bench::PdfLines(theirPdf, &why), &why);
        std::printf("text through pdftotext: %s\n", same ? "both give back every line" : qPrintable(why));
        rounds.PrintVerdict("drawn to PDF vs cupsfilter", 1.2);
        bench::PrintMediansAndCost("20 MB drawn to PDF", trapping);
        if (!same)
            status = 1;
    }

    // Three 50 MB copies combined.
    QStringList scrambled, plain;
    qint64 total = 0;
    for (int i = 0; i < 3; ++i) {
        const QByteArray body = Report(50 * 1000 * 1000, i + 2);
        total += body.size();
        plain << dir.path() + QStringLiteral("/plain%1.txt").arg(i);
        scrambled << dir.path() + QStringLiteral("/copy%1.txt").arg(i);
        if (!WriteFile(plain.back(), body) ||
            !WriteFile(scrambled.back(), util::StringEncryptORDecrypt(body, util::eEncrypt))) {
            std::printf("output_bench: cannot write the copies\n");
            return 1;
        }
    }
    const QString combined = dir.path() + QStringLiteral("/combined.txt");
    const QString awk = QStandardPaths::findExecutable(QStringLiteral("awk"));
    if (awk.isEmpty()) {
        std::printf("output_bench: no awk: the combined comparison is left out\n");
        return status;
    }
    const QString joined = dir.path() + QStringLiteral("/joined.txt");
    // The same separator rule: before the first line of every later file without a form feed.
    const QString program = QStringLiteral("FNR == 1 && NR > 1 && index($0, \"\\f\") == 0 { printf \"\\f \\r\\n\" } { print }");
    bench::PeerRounds rounds;
    for (int round = 0; round < kRounds; ++round) {
        // As the PDF and download commands write it: a piece at a time into a temporary file.
        const double a = Ms([&] { return output::WriteCombinedFile(scrambled, combined, {}); });
        const double b = Ms([&] { return Run(awk, QStringList{program} + plain, joined); });
        if (a < 0 || b < 0) {
            std::printf("output_bench: %s failed\n", a < 0 ? "the combined output" : "awk");
            return 1;
        }
        rounds.Add(a, b);
    }
    Row("3 x 50 MB scrambled copies combined (WriteCombinedFile)", rounds.MedianOurs(), double(total) / 1e6);
    Row("the plain texts joined by awk", rounds.MedianPeer(), double(total) / 1e6);
    const bool same = ReadFile(combined) == ReadFile(joined);
    std::printf("combined file %s awk's byte for byte\n", same ? "equals" : "DIFFERS from");
    rounds.PrintVerdict("combined vs awk", 3.0);
    bench::PrintNoFrames("the combined file");
    if (!same)
        status = 1;
    return status;
}
