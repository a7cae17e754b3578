// The output pipeline's whole-file paths beside the system's own tools, in one run:
//   - a 20 MB report drawn to a PDF file by PrintRTFText on the printer object, beside
//     `cupsfilter` turning the same text into a PDF (best of 3 each); goal within 2 times;
//   - three 50 MB local copies (scrambled, as they lie in the print-file folder) read,
//     unscrambled and combined into one file, beside `awk` joining the plain texts with the
//     same separator lines (best of 3 each, and the two files must agree); goal within 3 times.
// Prints one table. Without cupsfilter or awk the comparison in question says why and is
// left out.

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

namespace {

constexpr int kColumns = 132;
constexpr int kPageLines = 60;
constexpr int kRuns = 3;
constexpr int kCombinedRuns = 3;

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

double BestMs(const std::function<bool()>& step, int runs = kRuns)
{
    double best = -1;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        if (!step())
            return -1;
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        best = best < 0 ? ms : std::min(best, ms);
    }
    return best;
}

bool Run(const QString& program, const QStringList& args, const QString& output)
{
    QProcess p;
    p.setStandardOutputFile(output);
    p.start(program, args);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void Row(const char* what, double ms, double mb) { std::printf("%-52s %12.1f %10.1f\n", what, ms, mb); }

void Verdict(const char* what, double ours, double theirs, double goal)
{
    const double ratio = ours / theirs;
    std::printf("%s: ratio %.2f (goal within %.1f): %s\n", what, ratio, goal, ratio <= goal ? "ok" : "SLOW");
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    int status = 0;
    std::printf("%-52s %12s %10s\n", "output", "best ms", "MB");

    // Drawn to PDF.
    const QByteArray report = Report(20 * 1000 * 1000, 1);
    const QString text = dir.path() + QStringLiteral("/report.txt");
    const QString cupsfilter = QStandardPaths::findExecutable(QStringLiteral("cupsfilter"),
                                                              {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
    if (!WriteFile(text, report)) {
        std::printf("output_bench: cannot write %s\n", qPrintable(text));
        return 1;
    }
    const QString ourPdf = dir.path() + QStringLiteral("/ours.pdf");
    const double drawn = BestMs([&] {
        printing::Printer prn;
        prn.SetSinkForTesting(std::make_shared<printing::PageSink>(ourPdf));
        return output::PrintRTFText(prn, report, {}) == output::DrawResult::Printed && QFileInfo(ourPdf).size() > 0;
    });
    if (drawn < 0) {
        std::printf("output_bench: the drawn PDF failed\n");
        status = 1;
    } else {
        Row("20 MB drawn to PDF (PrintRTFText)", drawn, double(report.size()) / 1e6);
        // The share of the drawing itself, without the PDF engine: the same copy recorded.
        const double recorded = BestMs([&] {
            printing::Printer prn;
            prn.SetSinkForTesting(std::make_shared<printing::RecordingSink>());
            return output::PrintRTFText(prn, report, {}) == output::DrawResult::Printed;
        });
        Row("  of which the drawing, recorded instead of painted", recorded, double(report.size()) / 1e6);
    }
    if (cupsfilter.isEmpty()) {
        std::printf("output_bench: no cupsfilter: the drawn comparison is left out\n");
    } else if (drawn >= 0) {
        const QString theirPdf = dir.path() + QStringLiteral("/theirs.pdf");
        const double filtered = BestMs([&] {
            return Run(cupsfilter, {QStringLiteral("-m"), QStringLiteral("application/pdf"), text}, theirPdf) &&
                   QFileInfo(theirPdf).size() > 0;
        });
        if (filtered < 0) {
            std::printf("output_bench: cupsfilter failed\n");
            status = 1;
        } else {
            Row("same text, cupsfilter -m application/pdf", filtered, double(report.size()) / 1e6);
            Verdict("drawn to PDF", drawn, filtered, 2.0);
        }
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
    // As the PDF and download commands write it: a piece at a time into a temporary file.
    const double ours =
        BestMs([&] { return output::WriteCombinedFile(scrambled, combined, {}); }, kCombinedRuns);
    if (ours < 0) {
        std::printf("output_bench: the combined output failed\n");
        return 1;
    }
    Row("3 x 50 MB scrambled copies combined (WriteCombinedFile)", ours, double(total) / 1e6);
    const QString awk = QStandardPaths::findExecutable(QStringLiteral("awk"));
    if (awk.isEmpty()) {
        std::printf("output_bench: no awk: the combined comparison is left out\n");
        return status;
    }
    const QString joined = dir.path() + QStringLiteral("/joined.txt");
    // The same separator rule: before the first line of every later file without a form feed.
    const QString program = QStringLiteral("FNR == 1 && NR > 1 && index($0, \"\\f\") == 0 { printf \"\\f \\r\\n\" } { print }");
    const double theirs = BestMs([&] { return Run(awk, QStringList{program} + plain, joined); }, kCombinedRuns);
    if (theirs < 0) {
        std::printf("output_bench: awk failed\n");
        return 1;
    }
    Row("the plain texts joined by awk", theirs, double(total) / 1e6);
    if (ReadFile(combined) != ReadFile(joined)) {
        std::printf("output_bench: the combined file differs from awk's\n");
        status = 1;
    }
    Verdict("combined", ours, theirs, 3.0);
    return status;
}
