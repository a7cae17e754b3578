// Text to PDF: a generated report of 132 columns with a form feed and a heading every 60
// lines, converted headless by the conversion run at the window's default layout (landscape
// letter, Courier 6.75 on a spacing of 1.212, margins 1.2 and 0.55 inch) at 75,000, 150,000
// and 300,000 lines, beside `cupsfilter` text to PDF at the same layout on the 300,000 lines,
// alternating for five rounds. The run's PDF is read back with `pdftotext -raw`: every input
// line must come back; the peer's too, through its glyph codes.
//
// Printed: the medians, the growth from 75,000 to 300,000 lines (goal at most 4.2 times) and
// how many times faster than cupsfilter (goal at least 20 times), each MET or MISSED.
// Trapping is on as shipped; the conversion runs through no traced procedure.

#include "PdfText.h"
#include "PeerRounds.h"
#include "Trapping.h"

#include "pdf/Text2PdfRun.h"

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
#include <cstdio>
#include <cstdint>
#include <vector>

namespace {

constexpr int kColumns = 132;
constexpr int kPageLines = 60;
constexpr int kRounds = 5;

const char* const kNames[] = {"ABERNATHY, JOAN", "BALLARD, KEITH", "CHO, MIN",  "DELGADO, ROSA",
                              "EVANS, TOM",      "FISCHER, ANNA",  "GUPTA, RAJ", "HOLM, ERIK"};

// A payroll-like report: a heading after each form feed, then detail lines of fixed columns,
// some with negative amounts in parentheses.
QByteArray Report(int lines)
{
    QByteArray text;
    text.reserve(qsizetype(lines) * (kColumns + 2));
    char line[kColumns + 64];
    for (int n = 0; n < lines; ++n) {
        int length = 0;
        if (n % kPageLines == 0) {
            length = std::snprintf(line, sizeof line, "\fSKARNEL SCHOOL DISTRICT    PAYROLL REGISTER    RUN 2026-01-15"
                                                      "                                                      PAGE %6d",
                                   n / kPageLines + 1);
        } else {
            const int id = 100000 + n;
            const double amount = (n * 7919 % 1000000) / 100.0;
            length = std::snprintf(line, sizeof line,
                                   "%08d  %-20s  %-10s  %12.2f  %12s  %-8s  %10d  %-6s  %12.2f  %-16s",
                                   id, kNames[n % 8], n % 3 ? "REGULAR" : "OVERTIME", amount,
                                   n % 17 == 0 ? "(1,234.56)" : "0.00", n % 2 ? "FT" : "PT", n % 9973, "USD",
                                   amount / 3, n % 5 == 0 ? "ADJ \\ REVERSAL" : "");
        }
        QByteArray l(line, std::min(length, kColumns));
        if (n % kPageLines != 0)
            l = l.leftJustified(kColumns, ' ');
        text += l;
        text += "\r\n";
    }
    return text;
}

// Blanks run together and trimmed: how pdftotext gives a line back.
QByteArray Normalized(const QByteArray& line) { return line.simplified(); }

// Every input line (blank ones aside) comes back, in order, among pdftotext's lines.
bool EveryLineBack(const QByteArray& report, const QString& pdf, QString* why)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), QStringLiteral("-enc"), QStringLiteral("Latin1"), pdf,
                                          QStringLiteral("-")});
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
        *why = QStringLiteral("pdftotext failed");
        return false;
    }
    const QByteArray text = p.readAllStandardOutput();
    qsizetype at = 0;
    qint64 matched = 0;
    for (QByteArray line : report.split('\n')) {
        line.replace('\f', ' ').replace('\r', ' ');
        const QByteArray want = Normalized(line);
        if (want.isEmpty())
            continue;
        // Skip what pdftotext has in between (page numbers and page breaks).
        for (;;) {
            if (at >= text.size()) {
                *why = QStringLiteral("line %1 not found: ").arg(matched + 1) + QString::fromLatin1(want);
                return false;
            }
            qsizetype end = text.indexOf('\n', at);
            if (end < 0)
                end = text.size();
            QByteArray got = text.mid(at, end - at);
            got.replace('\f', ' ');
            at = end + 1;
            if (Normalized(got) == want)
                break;
        }
        ++matched;
    }
    return true;
}

// One conversion at the window's default layout; milliseconds, negative when it failed.
double Convert(const QString& input, const QString& output, int64_t* pages)
{
    QFile::remove(output);
    pdf::Text2PdfRun converter;
    QElapsedTimer clock;
    clock.start();
    const int32_t result = converter.BuildPDF(input, output, "bench", "bench", "", "", "Payroll register", "Courier",
                                              "6.75", 0, 11.0f, 8.5f, 1.212, 1.2, 0.55);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    *pages = converter.lngPageCount;
    return result == 0 ? ms : -1;
}

// cupsfilter at the same layout: landscape Letter, Courier 6.75 points (72 / (0.6 x 6.75)
// characters to the inch) on 1.212 of it (72 / 8.181 lines to the inch), the same margins.
double Cupsfilter(const QString& program, const QString& input, const QString& output)
{
    QProcess p;
    p.setStandardOutputFile(output);
    p.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    p.start(program, {QStringLiteral("-m"), QStringLiteral("application/pdf"), QStringLiteral("-o"),
                      QStringLiteral("media=Letter"), QStringLiteral("-o"), QStringLiteral("landscape"),
                      QStringLiteral("-o"), QStringLiteral("cpi=17.78"), QStringLiteral("-o"), QStringLiteral("lpi=8.8"),
                      QStringLiteral("-o"), QStringLiteral("page-left=86"), QStringLiteral("-o"),
                      QStringLiteral("page-top=40"), input});
    const bool ok = p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    return ok && QFileInfo(output).size() > 0 ? ms : -1;
}

bool WriteReport(const QString& path, const QByteArray& report)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(report) == report.size();
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::TrappingAsShipped();
    QTemporaryDir folder;
    if (!folder.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const QString cupsfilter = QStandardPaths::findExecutable(QStringLiteral("cupsfilter"),
                                                              {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
    const bool poppler = !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();

    const int sizes[] = {75000, 150000, 300000};
    QByteArray reports[3];
    QString inputs[3];
    for (int i = 0; i < 3; ++i) {
        reports[i] = Report(sizes[i]);
        inputs[i] = folder.filePath(QStringLiteral("report%1.txt").arg(sizes[i]));
        if (!WriteReport(inputs[i], reports[i])) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(inputs[i]));
            return 1;
        }
    }
    const QString ours = folder.filePath(QStringLiteral("ours.pdf"));
    const QString theirs = folder.filePath(QStringLiteral("theirs.pdf"));

    // Each round: the three sizes, then cupsfilter at 300,000 lines; the growth is the
    // round's 300,000 against its 75,000.
    std::vector<double> times[3];
    std::vector<double> growth;
    bench::PeerRounds vsCups;
    int64_t pages[3] = {};
    int status = 0;
    for (int round = 0; round < kRounds; ++round) {
        for (int i = 0; i < 3; ++i) {
            const double ms = Convert(inputs[i], ours, &pages[i]);
            if (ms < 0) {
                std::fprintf(stderr, "the conversion of %d lines failed\n", sizes[i]);
                return 1;
            }
            times[i].push_back(ms);
        }
        growth.push_back(times[2].back() / times[0].back());
        if (!cupsfilter.isEmpty()) {
            const double theirMs = Cupsfilter(cupsfilter, inputs[2], theirs);
            if (theirMs < 0) {
                std::fprintf(stderr, "cupsfilter failed\n");
                return 1;
            }
            vsCups.Add(times[2].back(), theirMs);
        }
    }

    bench::PrintNoFrames("the conversion");
    std::printf("%-10s %12s %10s %16s %12s\n", "lines", "input MB", "pages", "median ms", "us/line");
    for (int i = 0; i < 3; ++i) {
        const double ms = bench::PeerRounds::Median(times[i]);
        std::printf("%-10d %12.1f %10lld %16.1f %12.3f\n", sizes[i], reports[i].size() / 1e6,
                    static_cast<long long>(pages[i]), ms, ms * 1000.0 / sizes[i]);
    }
    if (!cupsfilter.isEmpty())
        std::printf("%-10s %12s %10s %16.1f %12.3f\n", "cupsfilter", "300,000 l.", "", vsCups.MedianPeer(),
                    vsCups.MedianPeer() * 1000.0 / sizes[2]);
    if (poppler) {
        QString why;
        bool back = EveryLineBack(reports[2], ours, &why);
        if (back && !cupsfilter.isEmpty()) {
            // The peer adds no page numbers: its lines are the report's, through its glyph codes.
            back = bench::SameTextThroughCodes(bench::ReportLines(reports[2]), bench::PdfLines(theirs, &why), &why);
        }
        std::printf("text through pdftotext at 300,000 lines: %s\n", back ? "every line back in both" : qPrintable(why));
        if (!back)
            status = 1;
    }
    const double g = bench::PeerRounds::Median(growth);
    const double gMin = *std::min_element(growth.begin(), growth.end());
    const double gMax = *std::max_element(growth.begin(), growth.end());
    std::printf("300,000 lines vs 75,000: median %.2fx (min %.2f, max %.2f, %d rounds); goal <= 4.20: %s\n", g, gMin,
                gMax, kRounds, g <= 4.2 ? "MET" : "MISSED");
    if (cupsfilter.isEmpty())
        std::printf("cupsfilter not installed: no ratio\n");
    else
        vsCups.PrintVerdict("text to PDF, 300,000 lines, vs cupsfilter", 20.0, false);
    return status;
}
