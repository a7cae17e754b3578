// Raw printing: a generated report of 1,000,000 lines (132 columns, a heading every 60
// lines with a form feed before it, about 134 MB) printed by PrintRTFTextRaw on the RAW
// entry to a capture queue of a private CUPS scheduler, beside `lp -o raw` of the same
// bytes to the same queue, in the same run. Each is timed from the start of the print to
// the captured job file, which must hold exactly the report's bytes.
//
// The two alternate for five rounds, with a plain copy of the file (the capture backend's
// own work) as the floor; printed: the medians and the median ratio with its spread, and
// whether the goal (within 1.1 times `lp -o raw`) was met. Needs root (the scheduler's
// capture backend runs as root) and the CUPS programs; else it says why and ends.
// Trapping is on as shipped. The program's own share (the spooler dropping the bytes) is timed
// with trapping off beside it, the two taking turns: the traced procedures are all in that
// share, and the scheduler's time, the same either way, would only hide their cost.

#include "CupsdProcess.h"
#include "PeerRounds.h"
#include "Trapping.h"

#include "output/RawPrint.h"
#include "platform/printing/Spooler.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QIODevice>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kLines = 1000000;
constexpr int kColumns = 132;
constexpr int kPageLines = 60;
constexpr int kRounds = 5;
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
double Timed(const testsupport::CupsdProcess& cups, const QByteArray& want, Print&& print, QString* why,
             double* returned = nullptr)
{
    for (const QString& job : cups.Jobs(kQueue))
        QFile::remove(job);
    // The last run's files on the disk first, so that no run pays for the one before.
    ::sync();
    QElapsedTimer clock;
    clock.start();
    if (!print()) {
        *why = QStringLiteral("the print failed");
        return -1;
    }
    if (returned)
        *returned = double(clock.nsecsElapsed()) / 1e6;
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

// Takes the bytes and keeps none of them: the program's own share of a print.
class DroppingSpooler : public printing::Spooler {
public:
    printing::OpenResult Open(const QString&) override { return printing::OpenResult::Opened; }
    bool StartDoc(const QString&) override { written_ = 0; return true; }
    bool StartPage() override { return true; }
    bool EndPage() override { return true; }
    bool Write(QByteArrayView bytes) override { written_ += bytes.size(); return true; }
    bool EndDoc() override { return true; }
    void Abort() override {}
    void Close() override {}
    int64_t BytesWritten() const override { return written_; }
    QString Error() const override { return {}; }

private:
    int64_t written_ = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::TrappingAsShipped();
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

    // The floor: the capture backend's own work on the same bytes, a plain copy of the file.
    const QString copy = dir.path() + QStringLiteral("/copy.prn");
    const auto plainCopy = [&] {
        QProcess cat;
        cat.setStandardOutputFile(copy);
        QFile::remove(copy);
        ::sync();
        QElapsedTimer clock;
        clock.start();
        cat.start(QStringLiteral("cat"), {file});
        if (!cat.waitForFinished(-1) || cat.exitStatus() != QProcess::NormalExit || cat.exitCode() != 0)
            return -1.0;
        return double(clock.nsecsElapsed()) / 1e6;
    };

    output::RawPrintOptions options;
    bench::PeerRounds vsLp;
    std::vector<double> floors;
    std::vector<double> calls;
    QString failure;
    for (int round = 0; round < kRounds && failure.isEmpty(); ++round) {
        double returned = 0;
        const auto ours = [&] {
            return Timed(cups, report, [&] {
                return output::PrintRTFTextRawOn(kQueue, report, options).result == output::RawPrintResult::Printed;
            }, &failure, &returned);
        };
        const auto lp = [&] {
            return Timed(cups, report, [&] {
                return cups.Run(QStringLiteral("lp"), {QStringLiteral("-d"), kQueue, QStringLiteral("-o"),
                                                       QStringLiteral("raw"), file}) == 0;
            }, &failure);
        };
        // Which goes first changes from round to round.
        double a = -1;
        double b = -1;
        if (round % 2 == 0) {
            a = ours();
            b = a < 0 ? -1 : lp();
        } else {
            b = lp();
            a = b < 0 ? -1 : ours();
        }
        if (a < 0 || b < 0)
            break;
        calls.push_back(returned);
        const double c = plainCopy();
        if (c < 0) {
            failure = QStringLiteral("cat failed");
            break;
        }
        vsLp.Add(a, b);
        floors.push_back(c);
    }
    if (!failure.isEmpty()) {
        std::printf("output_raw_bench: %s\n%s\n", qPrintable(failure), cups.Log().right(4000).constData());
        return 1;
    }
    const double floor = bench::PeerRounds::Median(floors);
    bench::PeerRounds own;
    printing::SetSpoolerForTesting(std::make_shared<DroppingSpooler>());
    for (int round = 0; round < kRounds; ++round) {
        const auto [shipped, off] = bench::TakingTurns(round, [&] {
            QElapsedTimer clock;
            clock.start();
            output::PrintRTFTextRawOn(kQueue, report, options);
            return double(clock.nsecsElapsed()) / 1e6;
        });
        own.Add(shipped, off);
    }
    printing::SetSpoolerForTesting(nullptr);
    std::printf("%-44s %12s %10s\n", "1,000,000 lines raw to a capture queue", "median ms", "MB");
    std::printf("%-44s %12.1f %10.1f\n", "PrintRTFTextRaw (RAW entry)", vsLp.MedianOurs(), double(report.size()) / 1e6);
    std::printf("%-44s %12.1f %10.1f\n", "  of which until PrintRTFTextRaw returned", bench::PeerRounds::Median(calls),
                double(report.size()) / 1e6);
    std::printf("%-44s %12.1f %10.1f\n", "  the program's own share (no spooler)", own.MedianOurs(),
                double(report.size()) / 1e6);
    std::printf("%-44s %12.1f %10.1f\n", "lp -o raw, same bytes", vsLp.MedianPeer(), double(report.size()) / 1e6);
    std::printf("%-44s %12.1f %10.1f\n", "floor: the backend's plain copy (cat)", floor, double(report.size()) / 1e6);
    std::printf("every captured job equal to the report byte for byte\n");
    vsLp.PrintVerdict("raw print vs lp -o raw", 1.1);
    std::printf("raw print vs the backend's copy: %.2fx (moonshot <= 3x: %s)\n", vsLp.MedianOurs() / floor,
                vsLp.MedianOurs() / floor <= 3 ? "MET" : "MISSED");
    bench::PrintMediansAndCost("the program's own share", own);
    return 0;
}
