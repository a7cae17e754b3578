// The main window's command state and timer with long lists, offscreen: 50,000 report
// files and 50,000 job listings listed, grids 0 and 1 filled through the browser, the
// window shown.
// UpdateMenuAndToolbars on the first tab (the report grid's current row read for its PDF
// column) and a Timer1 tick without a check due: each the mean of 1,000 calls, best of 20.
// Goal: each under 1 ms (neither walks the lists).
// Tab change 0, 1, 0 as a person clicks the tabs (pages, picture, commands, pending events):
// best of 10. Goal: under 50 ms. Error trapping and call tracing on, as in the built program;
// each figure has the same with trapping off beside it, the two taking turns.

#include "BenchTiming.h"
#include "Trapping.h"
#include "app/AppState.h"
#include "app/frmMain.h"
#include "browser/GridColumns.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/typPrintFileEntry.h"
#include "hostlink/typSpoolFileEntry.h"
#include "platform/controls/ZRVDataGrid.h"

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QTabWidget>
#include <QtGlobal>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using namespace bench;

constexpr int kFiles = 50000;

std::vector<hostlink::typPrintFileEntry> Reports(int count)
{
    std::vector<hostlink::typPrintFileEntry> list{hostlink::typPrintFileEntry()};
    list.reserve(size_t(count) + 1);
    for (int i = 0; i < count; ++i) {
        QByteArray bytes(hostlink::typPrintFileEntry::kSize, ' ');
        bytes.replace(0, 6, QByteArray::number(i % 999999).rightJustified(6, '0'));
        bytes.replace(6, 8, ("USER" + QByteArray::number(i % 40)).leftJustified(8, ' '));
        bytes.replace(38, 6, QByteArray::number(i / 3).rightJustified(6, '0'));
        bytes.replace(44, 6, "PAY" + QByteArray::number(i % 100).rightJustified(3, '0'));
        bytes[139] = 'F';
        bytes[142] = (i % 2) ? 'Y' : 'N';
        bytes.replace(144, 8, "202501" + QByteArray::number(10 + i % 19));
        bytes.replace(152, 8, "10:30:00");
        list.push_back(hostlink::typPrintFileEntry::FromSlice(bytes, bytes.size()));
    }
    return list;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // Traced as in the built program: every procedure's entry and exit recorded.
    bench::TrappingAsShipped();
    hostlink::HostLinkState& h = hostlink::HostLink();
    h.gPrintFiles = Reports(kFiles);
    h.gShownPrintFiles = h.gPrintFiles;
    h.gShownSpoolFiles.assign(size_t(kFiles) + 1, hostlink::typSpoolFileEntry());
    // The offer to load every user would ask on the job-listing tab.
    h.gstrLoadUsers = QStringLiteral("1");
    app::State().glngCheckForFiles = 1;

    auto* w = new app::frmMain();
    w->resize(1280, 800);
    w->show();
    QCoreApplication::processEvents();
    w->qdegItems(0)->SetupGrid(browser::kGridColumnCount[0], kFiles);
    w->qdegItems(1)->SetupGrid(browser::kGridColumnCount[1], kFiles);
    w->qdegItems(0)->SetCurrentCell(kFiles / 2, 1);
    QCoreApplication::processEvents();

    std::printf("main window command state, offscreen, %d report files and %d job listings listed\n", kFiles, kFiles);
    constexpr int kCalls = 1000;
    const bench::BothWays updates = bench::BestMsBothWays(20, [] {}, [&] {
        for (int i = 0; i < kCalls; ++i)
            w->UpdateMenuAndToolbars(0);
    });
    const double update = updates.shipped.wall / kCalls;
    std::printf("  UpdateMenuAndToolbars(0): %.4f ms a call (mean of %d, best of 20; goal: under 1 ms)%s\n", update,
                kCalls, bench::OffNote(update, updates.off.wall / kCalls).c_str());

    const bench::BothWays ticks = bench::BestMsBothWays(20, [] {}, [&] {
        for (int i = 0; i < kCalls; ++i) {
            // Never due: the count stays below the first check.
            app::State().glngNewFilesTicks = 0;
            w->Timer1_Timer();
        }
    });
    const double tick = ticks.shipped.wall / kCalls;
    std::printf("  Timer1 tick: %.4f ms a tick (mean of %d, best of 20; goal: under 1 ms)%s\n", tick, kCalls,
                bench::OffNote(tick, ticks.off.wall / kCalls).c_str());

    QTabWidget* tabs = w->SSTabItems();
    const bench::BothWays changes = bench::BestMsBothWays(10, [] {}, [&] {
        tabs->setCurrentIndex(1);
        tabs->setCurrentIndex(0);
        QCoreApplication::processEvents();
    });
    const double change = changes.shipped.wall;
    std::printf("  tab change 0, 1, 0: %.2f ms (best of 10; goal: under 50 ms)%s\n", change,
                bench::OffNote(change, changes.off.wall).c_str());

    const bool slow = update >= 1.0 || tick >= 1.0 || change >= 50.0;
    if (slow)
        std::printf("SLOW: a goal above is not met\n");
    delete w;
    return 0;
}
