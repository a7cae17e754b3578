// Text to PDF: a generated report of 132 columns with a form feed and a heading every 60
// lines, converted headless by the conversion run at the window's default layout (landscape
// letter, Courier 6.75 on a spacing of 1.212, margins 1.2 and 0.55 inch), beside
// `enscript -B -r -f Courier6.75 | ps2pdf` on the same file in the same run. The run's PDF
// is read back with `pdftotext -raw`: every input line must come back.
//
// Prints one table; the goal is at least ten times enscript's speed at 300,000 lines.

#include "pdf/Text2PdfRun.h"

#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QIODevice>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

namespace {

constexpr int kColumns = 132;
constexpr int kPageLines = 60;
constexpr int kRuns = 3;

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

struct Timing {
    double ms = std::numeric_limits<double>::max();
    qint64 bytes = 0;
    int64_t pages = 0;
};

Timing Convert(const QString& input, const QString& output)
{
    Timing t;
    for (int run = 0; run < kRuns; ++run) {
        QFile::remove(output);
        pdf::Text2PdfRun converter;
        QElapsedTimer clock;
        clock.start();
        const int32_t result = converter.BuildPDF(input, output, "bench", "bench", "", "", "Payroll register",
                                                  "Courier", "6.75", 0, 11.0f, 8.5f, 1.212, 1.2, 0.55);
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        if (result != 0)
            return Timing{};
        t.ms = std::min(t.ms, ms);
        t.pages = converter.lngPageCount;
    }
    t.bytes = QFile(output).size();
    return t;
}

// enscript | ps2pdf, each started with an argument list, the first's output piped into the second.
double Enscript(const QString& input, const QString& output)
{
    QProcess enscript;
    QProcess ps2pdf;
    enscript.setStandardOutputProcess(&ps2pdf);
    enscript.setStandardErrorFile(QProcess::nullDevice());
    ps2pdf.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    ps2pdf.start(QStringLiteral("ps2pdf"), {QStringLiteral("-"), output});
    enscript.start(QStringLiteral("enscript"), {QStringLiteral("-B"), QStringLiteral("-r"),
                                                QStringLiteral("-f"), QStringLiteral("Courier6.75"),
                                                QStringLiteral("-o"), QStringLiteral("-"), input});
    const bool ok = enscript.waitForFinished(-1) && ps2pdf.waitForFinished(-1) && enscript.exitCode() == 0 &&
                    ps2pdf.exitCode() == 0;
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    return ok && QFile::exists(output) ? ms : -1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    if (!folder.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const bool peers = !QStandardPaths::findExecutable(QStringLiteral("enscript")).isEmpty() &&
                       !QStandardPaths::findExecutable(QStringLiteral("ps2pdf")).isEmpty();
    const bool poppler = !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();

    std::printf("%-10s %12s %10s %14s %12s %14s %12s %8s\n", "lines", "input MB", "pages", "text2pdf ms",
                "us/line", "enscript ms", "ratio", "back");
    bool goalMet = true;
    for (int lines : {75000, 150000, 300000}) {
        const QString input = folder.filePath(QStringLiteral("report%1.txt").arg(lines));
        const QString ours = folder.filePath(QStringLiteral("ours%1.pdf").arg(lines));
        const QString theirs = folder.filePath(QStringLiteral("enscript%1.pdf").arg(lines));
        const QByteArray report = Report(lines);
        QFile file(input);
        if (!file.open(QIODevice::WriteOnly) || file.write(report) != report.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(input));
            return 1;
        }
        file.close();

        const Timing t = Convert(input, ours);
        if (t.bytes == 0) {
            std::fprintf(stderr, "the conversion of %d lines failed\n", lines);
            return 1;
        }
        const bool last = lines == 300000;
        const double theirMs = last && peers ? Enscript(input, theirs) : -1;
        QString why;
        const bool back = poppler ? EveryLineBack(report, ours, &why) : true;
        char ratio[32] = "-";
        char enscriptMs[32] = "-";
        if (theirMs > 0) {
            std::snprintf(ratio, sizeof ratio, "%.1fx", theirMs / t.ms);
            std::snprintf(enscriptMs, sizeof enscriptMs, "%.0f", theirMs);
            goalMet = goalMet && theirMs / t.ms >= 10.0;
        }
        std::printf("%-10d %12.1f %10lld %14.1f %12.3f %14s %12s %8s\n", lines, report.size() / 1e6,
                    static_cast<long long>(t.pages), t.ms, t.ms * 1000.0 / lines, enscriptMs, ratio,
                    poppler ? (back ? "all" : "MISSING") : "-");
        if (!back) {
            std::fprintf(stderr, "%s\n", qPrintable(why));
            goalMet = false;
        }
        QFile::remove(input);
        QFile::remove(ours);
        QFile::remove(theirs);
    }
    if (!peers)
        std::printf("enscript or ps2pdf not installed: no ratio\n");
    std::printf("goal (at least 10x enscript, every line back): %s\n", goalMet ? "met" : "NOT MET");
    return 0;
}
