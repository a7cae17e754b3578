// The report viewer on a 1,000,000-line report (132 columns, a form feed and a "PAGE"
// heading every 60 lines, about 134 MB, scrambled as every local copy is), each figure
// beside its peer:
//   - first page shown and the memory an open viewer holds, in a process of its own
//     (--show), against the file's size;
//   - a jump to the last line and 100 Next Page, each repainted, as in a 1,000-line file;
//   - both text searches for a term at the far end, and page 9,999, against
//     `LC_ALL=C grep -c -i -F` over the same (plain) bytes;
//   - the word processor's plain copy against `cp`; copying all the text (5 rounds beside a
//     copy of the text into fresh memory, the two alternating).
// bench/viewer_first_screen.py times the first screen grab showing text against glogg's.
// Trapping is on as shipped, in the --show processes too (--trapping-off: off). Of the paths
// timed the open (the status bar's set-up) and the word processor's copy run through traced
// procedures: each is timed with trapping off beside it, the two taking turns.
//
//   viewer_bench                 the table (makes its report in a temporary folder)
//   viewer_bench --make DIR      writes DIR/report.txt (scrambled) and DIR/plain.txt
//   viewer_bench --show FILE     opens FILE in a viewer and stays (for the screen grabs)
//   viewer_bench --show FILE --report   prints its times to the first paint and to the whole
//                                       text, and its memory with the text in
//                                       (VIEWER_BENCH_PHASES=1: the phases on stderr;
//                                       VIEWER_BENCH_MARKS=1: monotonic clock marks from
//                                       main to the first paint, to set beside a screen grab)

#include "PeerRounds.h"
#include "Trapping.h"
#include "ViewerReport.h"
#include "hostfiles/HostFilesState.h"
#include "hostfiles/ViewSlots.h"
#include "hostlink/HostLinkGlobals.h"
#include "platform/controls/StatusBar.h"
#include "platform/runtime/Paths.h"
#include "platform/shell/MsgBox.h"
#include "util/Cipher.h"
#include "util/FileUtils.h"
#include "viewer/TextScan.h"
#include "viewer/frmView.h"
#include "viewer/rtbView.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <vector>

namespace {

using bench::kFarEnd;
using bench::kFarStart;
using bench::kLines;
using bench::MakeReport;
using bench::Ms;
using bench::OpenViewer;
using bench::PeerRounds;

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

void Mark(const char* what)
{
    if (!qEnvironmentVariableIsSet("VIEWER_BENCH_MARKS"))
        return;
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    std::fprintf(stderr, "mark %s %.6f\n", what, double(ts.tv_sec) + double(ts.tv_nsec) / 1e9);
}

qint64 StatusKb(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

int Show(const QString& path, bool report)
{
    const qint64 rssBefore = StatusKb("VmRSS:");
    double ms = 0, allMs = 0;
    Mark("open");
    viewer::frmView* v = OpenViewer(path, &ms, report ? &allMs : nullptr);
    Mark("opened");
    struct PaintMark : QObject {
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                Mark("paint");
            return false;
        }
    } paintMark;
    v->rtbView()->viewport()->installEventFilter(&paintMark);
    QTimer::singleShot(0, [] { Mark("loop"); });
    if (report) {
        // The memory of the viewer with the whole text in.
        std::printf("first_ms=%.1f all_ms=%.1f rss_before_kb=%lld hwm_kb=%lld rss_kb=%lld file_bytes=%lld\n", ms, allMs,
                    (long long)rssBefore, (long long)StatusKb("VmHWM:"), (long long)StatusKb("VmRSS:"),
                    (long long)v->rtbView()->Text().size());
        return 0;
    }
    return QApplication::exec();
}

// Best of n.
double Best(int n, const std::function<double()>& run)
{
    double best = 1e18;
    for (int i = 0; i < n; ++i)
        best = std::min(best, run());
    return best;
}

double TimedProcess(const QString& program, const QStringList& args, const QStringList& env = {})
{
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const QString& kv : env)
        e.insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
    p.setProcessEnvironment(e);
    // Read, not thrown away: grep stops at its first match when it writes to /dev/null.
    p.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    while (p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(100);
        p.readAll();
    }
    const double ms = Ms(t);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        std::printf("(%s exited with %d)\n", qPrintable(program), p.exitCode());
    return ms;
}

double Grep(const QString& plain, const QByteArray& term)
{
    return Best(3, [&] {
        return TimedProcess(QStringLiteral("grep"), {QStringLiteral("-c"), QStringLiteral("-i"), QStringLiteral("-F"),
                                                     QString::fromLatin1(term), plain},
                            {QStringLiteral("LC_ALL=C")});
    });
}

struct Moves {
    double jumpLast = 0;
    double nextMean = 0;
    double nextMax = 0;
};

Moves PageMoves(viewer::frmView* v)
{
    Moves m;
    QElapsedTimer t;
    t.start();
    v->rtbView()->SetSelStart(v->rtbView()->TextLength() - 1);
    v->rtbView()->viewport()->repaint();
    m.jumpLast = Ms(t);
    v->rtbView()->SetSelStart(0);
    double total = 0;
    for (int i = 0; i < 100; ++i) {
        t.restart();
        v->qcbToolBarButton_Click(17);
        v->rtbView()->viewport()->repaint();
        const double ms = Ms(t);
        total += ms;
        m.nextMax = std::max(m.nextMax, ms);
    }
    m.nextMean = total / 100;
    return m;
}

int Table()
{
    // A question would stop the run: every one is answered No and counted.
    int questions = 0;
    shell::SetMsgBoxHandler([&](const shell::MsgBoxCall&) {
        ++questions;
        return int(shell::ResultNo);
    });
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString report = dir.filePath(QStringLiteral("report.txt"));
    const QString plain = dir.filePath(QStringLiteral("plain.txt"));
    const QString small = dir.filePath(QStringLiteral("small.txt"));
    {
        QByteArray text = MakeReport(kLines);
        WriteFile(plain, text);
        util::StringEncryptORDecryptSameVar(text, util::eEncrypt);
        WriteFile(report, text);
        QByteArray few = MakeReport(1000);
        util::StringEncryptORDecryptSameVar(few, util::eEncrypt);
        WriteFile(small, few);
    }
    const qint64 size = QFileInfo(plain).size();
    std::printf("report: %d lines, %.1f MB\n\n", kLines, double(size) / 1e6);

    // First page and memory, each in a fresh process; as shipped and with trapping off taking
    // turns, the memory as shipped.
    double firstMs = 1e18, allInMs = 1e18, ratio = 0;
    double firstOffMs = 1e18, allInOffMs = 1e18;
    for (int i = 0; i < 3; ++i) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool off = (i + turn) % 2 == 1;
            QStringList args = {QStringLiteral("--show"), report, QStringLiteral("--report")};
            if (off)
                args << QStringLiteral("--trapping-off");
            QProcess p;
            p.start(QCoreApplication::applicationFilePath(), args);
            p.waitForFinished(600000);
            const QByteArray out = p.readAllStandardOutput();
            double ms = 0, all = 0;
            long long before = 0, hwm = 0, rss = 0, bytes = 0;
            if (std::sscanf(out.constData(),
                            "first_ms=%lf all_ms=%lf rss_before_kb=%lld hwm_kb=%lld rss_kb=%lld file_bytes=%lld", &ms,
                            &all, &before, &hwm, &rss, &bytes) != 6)
                continue;
            if (off) {
                firstOffMs = std::min(firstOffMs, ms);
                allInOffMs = std::min(allInOffMs, all);
            } else {
                firstMs = std::min(firstMs, ms);
                allInMs = std::min(allInMs, all);
                ratio = double(hwm - before) * 1024.0 / double(bytes);
            }
        }
    }
    // Its peer is glogg's first screen: bench/viewer_first_screen.py grabs both screens.
    std::printf("%-44s %10.1f ms   (against glogg: viewer_first_screen.py)%s\n",
                "first page shown (first piece read, painted)", firstMs, bench::OffNote(firstMs, firstOffMs).c_str());
    std::printf("%-44s %10.1f ms%s\n", "whole text read, unscrambled and indexed", allInMs,
                bench::OffNote(allInMs, allInOffMs).c_str());
    std::printf("%-44s %10.2f x    goal <= 1.30 x\n\n", "peak memory of an open viewer / file", ratio);

    double ms = 0;
    viewer::frmView* v = OpenViewer(report, &ms);
    v->rtbView()->FinishLoading();
    const Moves big = PageMoves(v);
    v->Unload();
    viewer::frmView* w = OpenViewer(small, &ms);
    const Moves few = PageMoves(w);
    w->Unload();
    std::printf("%-44s %10.2f ms   1,000 lines %10.2f ms   goal < 16 ms\n", "jump to the last line, repainted", big.jumpLast,
                few.jumpLast);
    std::printf("%-44s %10.2f ms   1,000 lines %10.2f ms   goal < 16 ms\n", "Next Page, repainted (mean of 100)",
                big.nextMean, few.nextMean);
    std::printf("%-44s %10.2f ms   1,000 lines %10.2f ms   goal < 16 ms\n\n", "Next Page, repainted (slowest of 100)",
                big.nextMax, few.nextMax);

    v = OpenViewer(report, &ms);
    v->rtbView()->FinishLoading();
    const double grepEnd = Grep(plain, kFarEnd);
    const double grepStart = Grep(plain, kFarStart);
    const double forward = Best(3, [&] {
        v->lngSearchPos = 0;
        v->txtInfo()->setText(QString::fromLatin1(kFarEnd).toLower());
        QElapsedTimer t;
        t.start();
        v->qcbToolBarButton_Click(13);
        return Ms(t);
    });
    const double backward = Best(3, [&] {
        v->lngSearchPos = v->rtbView()->TextLength() + 1;
        v->txtInfo()->setText(QString::fromLatin1(kFarStart).toLower());
        QElapsedTimer t;
        t.start();
        v->qcbToolBarButton_Click(14);
        return Ms(t);
    });
    const double page = Best(3, [&] {
        // The box takes at most 9,999 (a larger number is read as page 1): the farthest page.
        v->txtPage()->setText(QStringLiteral("9999"));
        v->sbrView(1)->Panel(1).SetText(QStringLiteral("Pages(Lines): 1/16667 (1000000)"));
        QElapsedTimer t;
        t.start();
        v->qcbToolBarButton_Click(19);
        return Ms(t);
    });
    const bool found = v->rtbView()->SelText() == "PAGE  9999";
    std::printf("%-44s %10.1f ms   grep -c -i -F %10.1f ms   %.2f x (goal <= 2)\n", "search forwards, term at the end",
                forward, grepEnd, forward / grepEnd);
    std::printf("%-44s %10.1f ms   grep -c -i -F %10.1f ms   %.2f x (goal <= 2)\n", "search backwards, term at the start",
                backward, grepStart, backward / grepStart);
    std::printf("%-44s %10.1f ms   grep -c -i -F %10.1f ms   %.2f x (goal <= 5)%s\n\n", "search for page 9,999 (of 16,667)", page,
                grepEnd, page / grepEnd, found ? "" : "  NOT FOUND");

    // The word processor's copy: written plain from memory; the net utility's start is a no-op.
    util::SetDetachedStarterForTesting([](const QString&, const QStringList&) { return true; });
    hostlink::HostLink().gPrintFileFolder = dir.path() + QLatin1Char('/');
    const bench::BestMsBoth words = bench::BestOfBothWays(3, [&] {
        QElapsedTimer t;
        t.start();
        v->mnuOptions_Click(6);
        const double ms = Ms(t);
        for (const QString& f : QDir(dir.path()).entryList({QStringLiteral("*Word.txt")}, QDir::Files))
            QFile::remove(dir.filePath(f));
        return ms;
    });
    const double cp = Best(3, [&] {
        const QString target = dir.filePath(QStringLiteral("cp.txt"));
        const double ms = TimedProcess(QStringLiteral("cp"), {plain, target});
        QFile::remove(target);
        return ms;
    });
    const double word = words.shipped;
    std::printf("%-44s %10.1f ms   cp            %10.1f ms   %.2f x (goal <= 2)%s\n", "the word processor's plain copy",
                word, cp, word / cp, bench::OffNote(word, words.off).c_str());
    // Copy all beside the least any copy of the text must do: the same bytes into fresh memory
    // of their size, asking for huge pages as the clipboard's copy does. The two alternate, who goes first too; what another program would paste
    // must be the plain report with its line end.
    PeerRounds copyAll;
    std::vector<double> copyAllMs;
    bool pasted = true;
    for (int round = 0; round < 5; ++round) {
        double ours = 0, floor = 0;
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == (round % 2 == 0)) {
                QElapsedTimer t;
                t.start();
                v->mnuCopyItem_Click(1);
                ours = Ms(t);
                const QMimeData* data = QGuiApplication::clipboard()->mimeData();
                pasted = pasted && data && data->data(QStringLiteral("text/plain")) == v->rtbView()->Text() + "\r\n";
            } else {
                QElapsedTimer t;
                t.start();
                QByteArray fresh(v->rtbView()->Text().size(), Qt::Uninitialized);
                viewer::AdviseHugePages(fresh);
                std::memcpy(fresh.data(), v->rtbView()->Text().constData(), size_t(fresh.size()));
                floor = Ms(t);
            }
        }
        copyAll.Add(ours, floor);
        copyAllMs.push_back(ours);
    }
    {
        QFile f(plain);
        pasted = pasted && f.open(QIODevice::ReadOnly) && f.readAll() == v->rtbView()->Text();
    }
    const double copyAllMedian = PeerRounds::Median(copyAllMs);
    std::printf("%-44s %10.1f ms   into fresh memory %6.1f ms   (medians)\n", "copy all text to the clipboard",
                copyAllMedian, copyAll.MedianPeer());
    std::printf("copy all: median %.1f ms (min %.1f, max %.1f, %d rounds); goal < 1000 ms: %s; "
                "against the copy into fresh memory: median ratio %.2f (min %.2f, max %.2f)%s\n",
                copyAllMedian, *std::min_element(copyAllMs.begin(), copyAllMs.end()),
                *std::max_element(copyAllMs.begin(), copyAllMs.end()), copyAll.Count(),
                copyAllMedian < 1000 ? "MET" : "MISSED", copyAll.MedianRatio(), copyAll.MinRatio(), copyAll.MaxRatio(),
                pasted ? "" : "; THE PASTED TEXT DIFFERS");
    bench::PrintNoFrames("the page moves, the searches and the copy of all text");
    if (questions)
        std::printf("\n%d questions came up: a search did not find its term\n", questions);
    v->Unload();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    Mark("main");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Mark("app");
    const QStringList args = QCoreApplication::arguments();
    if (args.contains(QStringLiteral("--trapping-off")))
        bench::TrappingOff();
    else
        bench::TrappingAsShipped();
    viewer::InstallViewer();
    if (args.size() >= 3 && args[1] == QLatin1String("--make")) {
        QByteArray text = MakeReport(kLines);
        WriteFile(QDir(args[2]).filePath(QStringLiteral("plain.txt")), text);
        util::StringEncryptORDecryptSameVar(text, util::eEncrypt);
        return WriteFile(QDir(args[2]).filePath(QStringLiteral("report.txt")), text) ? 0 : 1;
    }
    if (args.size() >= 3 && args[1] == QLatin1String("--show"))
        return Show(args[2], args.contains(QStringLiteral("--report")));
    return Table();
}
