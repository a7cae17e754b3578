// The report designer on the viewer benchmark's report (1,000,000 lines, 134 MB, scrambled
// as every local copy is), program and peer alternating within each round:
//   - the designer window opened on the local copy as the viewer opens it (a window per
//     request: read, unscrambled, its plain copy written, shown) to its first painted screen,
//     beside the viewer's first painted screen on the same file;
//   - the designer's plain copy (the local copy read, unscrambled, written private and handed
//     to the report box, piece by piece, until the last piece is in) beside `cp` of the plain
//     bytes; the copy must equal them;
//   - a new designer window opened on the local copy to its plain copy whole (the last piece
//     in) beside `cp` of the plain bytes; the copy must equal them;
//   - the status of a caret marking text on the last line (GetCursorStatus), absolute.
// Error trapping is on, as the shipped program runs.

#include "PeerRounds.h"
#include "ViewerReport.h"
#include "designer/frmReport.h"
#include "errortrap/DavuZedi.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "platform/controls/StatusBar.h"
#include "platform/runtime/Events.h"
#include "platform/shell/MsgBox.h"
#include "ui/SmallProcs.h"
#include "util/Cipher.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using bench::Ms;

constexpr int kRounds = 5;
constexpr int kStatusCalls = 21;

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void PrintLoad(const char* when)
{
    std::printf("load average %s: %s", when, ReadFile(QStringLiteral("/proc/loadavg")).constData());
}

void Drain()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    rt::DestroyReleasedNow();
}

// The newest shown designer window: the port opens one per request and hands none back.
designer::frmReport* ShownDesigner()
{
    designer::frmReport* found = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<designer::frmReport*>(w); d && d->isVisible())
            found = d;
    return found;
}

double ViewerFirstScreen(const QString& report)
{
    double ms = 0;
    viewer::frmView* v = bench::OpenViewer(report, &ms);
    v->Unload();
    Drain();
    return ms;
}

designer::frmReport* OpenDesigner(const QString& report, double* ms)
{
    QElapsedTimer t;
    t.start();
    designer::frmReport* w = nullptr;
    if (hostlink::Designer().OpenReport(report) && (w = ShownDesigner()))
        w->rtbReport()->viewport()->repaint();
    *ms = Ms(t);
    return w;
}

double CopyMs(const QString& from, const QString& to)
{
    QFile::remove(to);
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral("cp"), {from, to});
    p.waitForFinished(-1);
    const double ms = Ms(t);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        std::printf("(cp exited with %d)\n", p.exitCode());
    return ms;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    viewer::InstallViewer();
    designer::InstallDesigner();
    // A message box would stop the run: each is answered and counted.
    int boxes = 0;
    shell::SetMsgBoxHandler([&](const shell::MsgBoxCall&) {
        ++boxes;
        return int(shell::ResultOK);
    });

    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    qputenv("APPDATA", dir.path().toLocal8Bit());
    errortrap::ResetForTesting();
    errortrap::fsSTART();
    hostlink::HostLink().gPrintFileFolder = dir.filePath(QStringLiteral("PrintFiles")) + QLatin1Char('/');
    const QString report = dir.filePath(QStringLiteral("report.txt"));
    const QString plain = dir.filePath(QStringLiteral("plain.txt"));
    const QString cpTarget = dir.filePath(QStringLiteral("cp.txt"));
    QByteArray plainBytes = bench::MakeReport(bench::kLines);
    {
        QByteArray scrambled = plainBytes;
        util::StringEncryptORDecryptSameVar(scrambled, util::eEncrypt);
        if (!WriteFile(plain, plainBytes) || !WriteFile(report, scrambled))
            return 1;
    }
    std::printf("report: %d lines, %.1f MB, scrambled\n", bench::kLines, double(plainBytes.size()) / 1e6);
    PrintLoad("at the start");

    bench::PeerRounds firstScreen;
    bench::PeerRounds plainCopy;
    bench::PeerRounds openToCopy;
    std::vector<double> status;
    int wrong = 0;
    for (int round = 0; round < kRounds; ++round) {
        // Who goes first alternates, so neither always meets the warmer cache.
        double viewerMs = 0;
        double designerMs = 0;
        if (round % 2)
            viewerMs = ViewerFirstScreen(report);
        designer::frmReport* w = OpenDesigner(report, &designerMs);
        if (!w) {
            std::printf("the designer did not open the report\n");
            return 1;
        }
        if (round % 2 == 0)
            viewerMs = ViewerFirstScreen(report);
        firstScreen.Add(designerMs, viewerMs);

        // The copy, then cp, then cp first in the next round.
        double copyMs = 0;
        double cpMs = 0;
        auto designerCopy = [&] {
            QElapsedTimer t;
            t.start();
            // The copy is whole once the last piece is in.
            if (!w->LoadFileFromMain(report))
                ++wrong;
            w->rtbReport()->FinishLoading();
            copyMs = Ms(t);
        };
        if (round % 2)
            cpMs = CopyMs(plain, cpTarget);
        designerCopy();
        if (round % 2 == 0)
            cpMs = CopyMs(plain, cpTarget);
        plainCopy.Add(copyMs, cpMs);
        if (ReadFile(w->OriginalFileName()) != plainBytes || ReadFile(cpTarget) != plainBytes) {
            std::printf("round %d: a copy differs from the plain report\n", round + 1);
            ++wrong;
        }

        // The far term marked, as a user marks text for a mask; the text is all in by then.
        viewer::rtbView* box = w->rtbReport();
        box->FinishLoading();
        const qint64 term = box->Text().lastIndexOf(bench::kFarEnd);
        for (int i = 0; i < kStatusCalls; ++i) {
            box->SetSelStart(term);
            box->SetSelLength(bench::kFarEnd.size());
            QElapsedTimer t;
            t.start();
            w->GetCursorStatus();
            status.push_back(Ms(t));
        }
        if (!ui::GetStatusBarMessage(w->sbrReport(0)).startsWith(QStringLiteral("Line: 1000000, Col: "))) {
            std::printf("round %d: the status reads \"%s\"\n", round + 1,
                        qPrintable(ui::GetStatusBarMessage(w->sbrReport(0))));
            ++wrong;
        }
        w->Unload();
        Drain();

        // A new window from the request to its plain copy whole, then cp, then cp first.
        double openMs = 0;
        if (round % 2 == 0)
            cpMs = CopyMs(plain, cpTarget);
        {
            QElapsedTimer t;
            t.start();
            designer::frmReport* fresh = nullptr;
            if (hostlink::Designer().OpenReport(report) && (fresh = ShownDesigner()))
                fresh->rtbReport()->FinishLoading();
            openMs = Ms(t);
            if (!fresh || ReadFile(fresh->OriginalFileName()) != plainBytes) {
                std::printf("round %d: the new window's copy differs from the plain report\n", round + 1);
                ++wrong;
            }
            if (fresh)
                fresh->Unload();
            Drain();
        }
        if (round % 2)
            cpMs = CopyMs(plain, cpTarget);
        openToCopy.Add(openMs, cpMs);
        if (ReadFile(cpTarget) != plainBytes)
            ++wrong;
        QFile::remove(cpTarget);
    }

    std::printf("\nfirst painted screen: designer median %.1f ms, viewer median %.1f ms\n", firstScreen.MedianOurs(),
                firstScreen.MedianPeer());
    firstScreen.PrintVerdict("designer's first screen / viewer's", 1.2);
    std::printf("plain copy: designer median %.1f ms, cp median %.1f ms\n", plainCopy.MedianOurs(),
                plainCopy.MedianPeer());
    plainCopy.PrintVerdict("designer's plain copy / cp", 2.0);
    std::printf("open to the plain copy whole: designer median %.1f ms, cp median %.1f ms\n", openToCopy.MedianOurs(),
                openToCopy.MedianPeer());
    if (openToCopy.PrintVerdict("designer opened to its plain copy whole / cp", 3.0))
        std::printf("moonshot <= 2.00: %s\n", openToCopy.MedianRatio() <= 2.0 ? "MET" : "MISSED");
    const double statusMedian = bench::PeerRounds::Median(status);
    const bool statusMet = statusMedian < 1.0;
    std::printf("GetCursorStatus, text marked on the last line: median %.4f ms (min %.4f, max %.4f, %zu calls over %d "
                "rounds); goal < 1 ms: %s\n",
                statusMedian, *std::min_element(status.begin(), status.end()),
                *std::max_element(status.begin(), status.end()), status.size(), kRounds, statusMet ? "MET" : "MISSED");
    PrintLoad("at the end");
    if (boxes)
        std::printf("%d message boxes came up\n", boxes);
    return wrong || boxes ? 1 : 0;
}
