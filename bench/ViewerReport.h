#pragma once
// The viewer benchmarks' report and the viewer opened on it as the local-copy road opens it;
// the designer benchmark sets its window beside the same.

#include "hostfiles/HostFilesState.h"
#include "hostfiles/ViewSlots.h"
#include "viewer/frmView.h"
#include "viewer/rtbView.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <cstdio>

namespace bench {

inline constexpr int kLines = 1000000;
inline constexpr int kLinesPerPage = 60;
inline const QByteArray kFarEnd = "ZEBRAFINCH";  // only in the last line
inline const QByteArray kFarStart = "AARDVARKS"; // only in the second line

inline QByteArray MakeReport(int lines)
{
    QByteArray out;
    out.reserve(qsizetype(lines) * 135);
    int page = 0;
    for (int i = 0; i < lines; ++i) {
        QByteArray line;
        if (i % kLinesPerPage == 0) {
            ++page;
            line = (i ? "\f" : "") + QByteArray("SKARNEL SCHOOL DISTRICT      STUDENT ATTENDANCE BY CLASS");
            line += QByteArray(60, ' ') + "PAGE" + QByteArray::number(page).rightJustified(6, ' ');
        } else {
            line = QByteArray::number(100000 + i) + "  STUDENT " + QByteArray::number(i % 977).rightJustified(4, '0') +
                   "  GRADE " + QByteArray::number(i % 12 + 1).rightJustified(2, ' ') + "  ABSENT " +
                   QByteArray::number(i % 31).rightJustified(3, ' ');
        }
        if (i == 1)
            line += "  " + kFarStart;
        if (i == lines - 1)
            line += "  " + kFarEnd;
        out += line.leftJustified(132, ' ', true) + "\r\n";
    }
    return out;
}

inline double Ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// Opens the file as the local-copy road does: a shown viewer reads it itself, the first
// piece unscrambled and painted at once, the rest between events. `ms` is the time to the
// first paint; `allMs`, when asked for, the time until the whole text is in, the event loop
// running as it would.
inline viewer::frmView* OpenViewer(const QString& path, double* ms, double* allMs = nullptr)
{
    QElapsedTimer t;
    t.start();
    auto* v = static_cast<viewer::frmView*>(&hostfiles::LoadViewer(1)->Window());
    const double loaded = Ms(t);
    hostfiles::frmViewHold().Hold(1, v);
    v->SetCaption(hostfiles::ViewCaption(1, path));
    v->SetTag(QStringLiteral("1|P0004711"));
    v->SetFormSettings();
    v->MoveTwips(0, 0, 1280 * 15, 1000 * 15);
    v->ShowInFront();
    v->PrepareLocalLoad();
    const double window = Ms(t);
    if (!v->LoadLocalCopy(path))
        std::printf("(%s could not be read)\n", qPrintable(path));
    v->ShowLoadedText();
    const double first = Ms(t);
    v->rtbView()->viewport()->repaint();
    const double painted = Ms(t);
    if (ms)
        *ms = painted;
    if (allMs) {
        // The pieces come from a timer: each wait ends with the next one.
        while (v->rtbView()->Loading())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        *allMs = Ms(t);
    }
    if (qEnvironmentVariableIsSet("VIEWER_BENCH_PHASES"))
        std::fprintf(stderr, "loaded %.1f window %.1f first piece %.1f painted %.1f all in %.1f ms\n", loaded, window,
                     first, painted, allMs ? *allMs : -1.0);
    return v;
}

}  // namespace bench
