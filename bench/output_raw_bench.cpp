// Raw printing: a generated report of 1,000,000 lines (132 columns, a heading every 60
// lines with a form feed before it, about 134 MB) printed by PrintRTFTextRaw on the RAW
// entry to a capture queue of a private CUPS scheduler, beside `lp -o raw` of the same
// bytes to the same queue, in the same run. Each is timed from the start of the print to
// the captured job file, which must hold exactly the report's bytes.
//
// Prints one table; the goal is within 1.5 times `lp -o raw`. Needs root (the scheduler's
// capture backend runs as root) and the CUPS programs; else it says why and ends.

#include "CupsdProcess.h"

#include "output/RawPrint.h"
#include "platform/printing/Spooler.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace {

constexpr int kLines = 1000000;
constexpr int kColumns = 132;
constexpr int kPageLines = 60;
constexpr int kRuns = 3;
const QString kQueue = QStringLiteral("bench_raw");

const char* const kNames[] = {"ABERNATHY, JOAN", "BALLARD, KEITH", "CHO, MIN",  "DELGADO, ROSA",
                              "EVANS, TOM",      "FISCHER, ANNA",  "GUPTA, RAJ", "HOLM, ERIK"};

QByteArray Report(int lines)
{
    QByteArray text;
    text.reserve(qsizetype(lines) * (kColumns + 2));
    char line[kColumns + 64];
    for (int n = 0; n < lines; ++n) {
        int length = 0;
        if (n % kPageLines == 0) {
            // A form feed opens every page but the first (one at the very start would not be sent).
            length = std::snprintf(line, sizeof line, "%sSKARNEL SCHOOL DISTRICT    PAYROLL REGISTER    RUN 2026-01-15"
                                                      "                                                      PAGE %6d",
                                   n == 0 ? "" : "\f", n / kPageLines + 1);
        } else {
            const double amount = double(int64_t(n) * 7919 % 1000000) / 100.0;
            length = std::snprintf(line, sizeof line, "%08d  %-20s  %-10s  %12.2f  %-8s  %10d", 100000 + n,
                                   kNames[n % 8], n % 3 ? "REGULAR" : "OVERTIME", amount, n % 2 ? "FT" : "PT", n % 9973);
        }
        QByteArray l(line, std::min(length, kColumns));
        text += l.leftJustified(kColumns, ' ');
        text += "\r\n";
    }
    return text;
}

// Empties the capture folder, runs the print, and waits for the one job file; milliseconds
// from the start of the print to the whole file, or a negative number on failure.
template <class Print>
double Timed(const testsupport::CupsdProcess& cups, const QByteArray& want, Print&& print, QString* why)
{
    for (const QString& job : cups.Jobs(kQueue))
        QFile::remove(job);
    QElapsedTimer clock;
    clock.start();
    if (!print()) {
        *why = QStringLiteral("the print failed");
        return -1;
    }
    if (!cups.WaitForJobs(kQueue, 1, 600000)) {
        *why = QStringLiteral("no job arrived");
        return -1;
    }
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    QFile file(cups.Jobs(kQueue).front());
    if (!file.open(QIODevice::ReadOnly) || file.readAll() != want) {
        *why = QStringLiteral("the captured job differs from the report");
        return -1;
    }
    return ms;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString why = testsupport::CupsdProcess::Unavailable();
    if (!why.isEmpty()) {
        std::printf("output_raw_bench: skipped: %s\n", qPrintable(why));
        return 0;
    }
    testsupport::CupsdProcess cups({kQueue});
    if (!cups.Started()) {
        std::printf("output_raw_bench: no scheduler: %s\n", qPrintable(cups.Error()));
        return 1;
    }
    QTemporaryDir dir;
    const QByteArray report = Report(kLines);
    const QString file = dir.path() + QStringLiteral("/report.txt");
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(report) != report.size()) {
            std::printf("output_raw_bench: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }

    output::RawPrintOptions options;
    double ours = std::numeric_limits<double>::max();
    double lp = std::numeric_limits<double>::max();
    QString failure;
    // The two alternate, so that neither has the warmer machine.
    for (int run = 0; run < kRuns && failure.isEmpty(); ++run) {
        const double a = Timed(cups, report, [&] {
            return output::PrintRTFTextRawOn(kQueue, report, options).result == output::RawPrintResult::Printed;
        }, &failure);
        if (a < 0)
            break;
        ours = std::min(ours, a);
        const double b = Timed(cups, report, [&] {
            return cups.Run(QStringLiteral("lp"), {QStringLiteral("-d"), kQueue, QStringLiteral("-o"),
                                                   QStringLiteral("raw"), file}) == 0;
        }, &failure);
        if (b < 0)
            break;
        lp = std::min(lp, b);
    }
    if (!failure.isEmpty()) {
        std::printf("output_raw_bench: %s\n%s\n", qPrintable(failure), cups.Log().right(4000).constData());
        return 1;
    }
    const double ratio = ours / lp;
    std::printf("%-44s %12s %10s\n", "1,000,000 lines raw to a capture queue", "ms (best 3)", "MB");
    std::printf("%-44s %12.1f %10.1f\n", "PrintRTFTextRaw (RAW entry)", ours, double(report.size()) / 1e6);
    std::printf("%-44s %12.1f %10.1f\n", "lp -o raw, same bytes", lp, double(report.size()) / 1e6);
    std::printf("ratio %.2f (goal within 1.5): %s\n", ratio, ratio <= 1.5 ? "ok" : "SLOW");
    return 0;
}
