// The print-file tree, offscreen, from generated records of 50 users (each user's records
// spread through the list, as a list sorted by the lower-cased user gives them when the
// users differ in case only in part).
// Build: SetupTree of 100,000 and of 200,000 records on an emptied tree (the tree hidden and
// unpainted while it fills), the first user's All Files node shown at its end; best of 7.
// Goals: 100,000 under 300 ms; 200,000 within 2.2x that.
// Click: a node of 2,000 files among 100,000 chosen (the filter and the report grid sized
// and filled through the browser's cell handlers); best of 10. Goal: under 30 ms.
// Removals: 1,000 RemoveDeleted spread over the list, then one ShowNewList of the chosen
// node with the tree's state kept; best of 3, each on a fresh list. Goal: under 50 ms. The
// same 1,000 through the lists' book (each shown as sent, the list shown once, each answer
// settled), as the delete command takes them: goal under 50 ms too.
// Times are the thread's processor time (the wall time beside it); prints SLOW beside a
// figure that misses its goal, and exits 1 then. Trapping is on as shipped; each figure has
// the same with trapping off beside it, the two taking turns.

#include "BenchTiming.h"
#include "Trapping.h"
#include "browser/BrowserState.h"
#include "browser/GridCells.h"
#include "browser/GridColumns.h"
#include "browser/ListUpkeep.h"
#include "browser/NodeFilter.h"
#include "browser/Reload.h"
#include "browser/Tree.h"
#include "browser/TreeWindow.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/typPrintFileEntry.h"
#include "platform/controls/ZRVDataGrid.h"
#include "util/UtilState.h"

#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <QTreeWidgetItem>
#include <QWidget>
#include <QtGlobal>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

using namespace bench;

constexpr int kUsers = 50;

uint32_t Next(uint32_t& seed)
{
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
}

QByteArray Word(const char* stem, uint32_t n, int width)
{
    return (QByteArray(stem) + QByteArray::number(n)).leftJustified(width, ' ');
}

// Report files of 50 users: a date among two years, a program among 300, a program title
// among 300, a report title among 1,000 (one in fifty blank), a job for every three files.
std::vector<hostlink::typPrintFileEntry> Reports(int count, uint32_t seed)
{
    std::vector<hostlink::typPrintFileEntry> files(1);
    files.reserve(size_t(count) + 1);
    for (int k = 1; k <= count; ++k) {
        hostlink::typPrintFileEntry r;
        r.SetFileNum(QByteArray::number(k).rightJustified(6, '0'));
        const uint32_t user = Next(seed) % kUsers;
        r.SetUser(user % 2 ? "USER" + QByteArray::number(user) : "user" + QByteArray::number(user));
        r.SetAccount("ACCT");
        r.SetGroup("GRP");
        r.SetJobNum("J" + QByteArray::number(k / 3 % 100000).rightJustified(5, '0'));
        r.SetProgram(Word("P", Next(seed) % 300, 6));
        r.SetProgramTitle(Word("Program title ", Next(seed) % 300, 50));
        r.SetReportTitle(Next(seed) % 50 ? Word("Report ", Next(seed) % 1000, 30) : QByteArray(30, ' '));
        r.SetPrinted("N");
        r.SetReady("F");
        r.SetPdfFlag("N");
        r.SetPFileMissing("N");
        const uint32_t day = Next(seed) % 730;
        r.SetFileDate(QByteArray::number(2024 + int(day / 365)) + QByteArray::number(1 + day % 365 / 31 % 12).rightJustified(2, '0') +
                      QByteArray::number(1 + day % 28).rightJustified(2, '0'));
        r.SetFileTime("13:45:07");
        files.push_back(r);
    }
    return files;
}

// The window as the tree's procedures see it: a tree and a report grid answering through
// the browser's handlers, nothing else.
class BenchWindow : public browser::TreeWindow {
public:
    BenchWindow()
    {
        root.resize(1280, 720);
        tree = new browser::PrintFileTree(&root);
        tree->setGeometry(0, 0, 300, 720);
        // Pictures as the window gives them: a closed and an open folder.
        QPixmap closed(16, 16), open(16, 16);
        closed.fill(Qt::darkYellow);
        open.fill(Qt::yellow);
        tree->SetNodePictures(closed, open);
        grid = new controls::ZRVDataGrid(&root);
        grid->setGeometry(300, 0, 980, 720);
        grid->setObjectName(QStringLiteral("qdegItems(0)"));
        QObject::connect(grid, &controls::ZRVDataGrid::FetchColumnSetup, grid,
                         [](controls::GridColumnSetup& setup) { browser::qdegItems_FetchColumnSetup(setup); });
        QObject::connect(grid, &controls::ZRVDataGrid::FetchCellValue, grid,
                         [this](int column) { browser::qdegItems_FetchCellValue(0, column, *grid); });
        root.show();
        browser::InstallTreeWindow(this);
    }
    ~BenchWindow() override { browser::RemoveTreeWindow(this); }
    browser::PrintFileTree* trvMenu() override { return tree; }
    controls::ZRVDataGrid* qdegItems(int index) override { return index == 0 ? grid : nullptr; }

    QWidget root;
    browser::PrintFileTree* tree = nullptr;
    controls::ZRVDataGrid* grid = nullptr;
};

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The status window is not written: its lines would be measured with the tree.
    util::Util().intStatusDisplayLevel = -1;
    util::Util().intStatusLogLevel = -1;
    browser::SetTreeHostKindSourceForTesting([] { return QByteArray("MPE"); });
    browser::SetHostKindSourceForTesting([] { return QByteArray("MPE"); });
    hostlink::HostLinkState& h = hostlink::HostLink();
    BenchWindow w;
    const browser::NodeClick click = [&w](QTreeWidgetItem* node) { browser::Process_NodeClick(w, node); };
    bool slow = false;

    std::printf("print-file tree, offscreen, generated records of %d users\n", kUsers);
    auto build = [&](int count) {
        const std::vector<hostlink::typPrintFileEntry> files = Reports(count, 7);
        const bench::BothWays both = bench::BestTimingBothWays(
            7,
            [&] {
                browser::ClearTree(*w.tree);
                browser::ResetBrowserForTesting();
                h.gPrintFiles = files;
            },
            [&] { browser::SetupTree(*w.tree, click); });
        const Timing& ms = both.shipped;
        std::printf("  SetupTree of %7d records: %8.1f ms (wall %.1f), %d nodes (best of 7)%s", count, ms.cpu, ms.wall,
                    w.tree->NodeCount(), bench::OffNote(ms.cpu, both.off.cpu).c_str());
        return ms.cpu;
    };
    const double build100k = build(100000);
    const bool slow100k = build100k >= 300.0;
    std::printf("  goal under 300 ms%s\n", Mark(slow100k));
    const double build200k = build(200000);
    const double growth = build200k / build100k;
    std::printf("  200,000 / 100,000: %.2f, goal at most 2.2%s\n", growth, Mark(growth > 2.2));
    slow = slow || slow100k || growth > 2.2;

    // The tree of 100,000 again; the node of one user's files (about 2,000) chosen.
    const std::vector<hostlink::typPrintFileEntry> files = Reports(100000, 7);
    browser::ClearTree(*w.tree);
    browser::ResetBrowserForTesting();
    h.gPrintFiles = files;
    browser::SetupTree(*w.tree, click);
    QTreeWidgetItem* allFiles = w.tree->Node(browser::NodeKey(QStringLiteral("USER1"), browser::kCodeAllFiles));
    if (!allFiles) {
        std::printf("  no node of USER1\n");
        return 1;
    }
    const bench::BothWays chosenBoth = bench::BestTimingBothWays(
        10, [&] { browser::Process_NodeClick(w, w.tree->Node(browser::NodeKey(QStringLiteral("user0"), browser::kCodeAllFiles))); },
        [&] { browser::Process_NodeClick(w, allFiles); });
    const Timing& chosen = chosenBoth.shipped;
    const int shown = int(h.gShownPrintFiles.size()) - 1;
    const bool slowClick = chosen.cpu >= 30.0;
    std::printf("  a node of %d files among 100,000 chosen: %.2f ms (wall %.2f, best of 10), goal under 30 ms%s%s\n",
                shown, chosen.cpu, chosen.wall, Mark(slowClick), bench::OffNote(chosen.cpu, chosenBoth.off.cpu).c_str());
    slow = slow || slowClick;

    // 1,000 files of the whole list gone, then one refresh of the chosen node.
    std::vector<QByteArray> gone;
    for (int k = 0; k < 1000; ++k)
        gone.push_back(files[size_t(1 + k * 97)].FileNum());
    size_t left = 0;
    const bench::BothWays removalBoth = bench::BestTimingBothWays(
        3,
        [&] {
            browser::ResetRemovalsForTesting();
            h.gPrintFiles = files;
            w.tree->SelectNode(allFiles);
            browser::Process_NodeClick(w, allFiles);
        },
        [&] {
            for (const QByteArray& number : gone)
                browser::RemoveDeleted(number);
            browser::ShowNewList(w);
            left = h.gPrintFiles.size() - 1;
        });
    const Timing& removal = removalBoth.shipped;
    const bool slowRemove = removal.cpu >= 50.0;
    std::printf("  1,000 RemoveDeleted and one ShowNewList: %.2f ms (wall %.2f), %zu files left (best of 3), goal under 50 ms%s%s\n",
                removal.cpu, removal.wall, left, Mark(slowRemove), bench::OffNote(removal.cpu, removalBoth.off.cpu).c_str());
    slow = slow || slowRemove || left != 99000;

    // The same 1,000 as the delete command takes them out: each shown as sent through the
    // lists' book, the list shown once, then each answer settled.
    browser::InstallBrowserPort();
    size_t leftByBook = 0;
    const bench::BothWays bookBoth = bench::BestTimingBothWays(
        3,
        [&] {
            browser::ResetRemovalsForTesting();
            h.gPrintFiles = files;
            h.listed = hostlink::ListedFiles();
            w.tree->SelectNode(allFiles);
            browser::Process_NodeClick(w, allFiles);
        },
        [&] {
            std::vector<uint64_t> ids;
            ids.reserve(gone.size());
            uint64_t request = 0;
            for (const QByteArray& number : gone) {
                ids.push_back(hostlink::Listed().Add({hostlink::FileChange::Kind::Delete, number, {}}));
                hostlink::Listed().Sent(ids.back(), ++request);
            }
            browser::ShowNewList(w);
            for (const uint64_t id : ids)
                hostlink::Listed().Settle(id, true);
            leftByBook = h.gPrintFiles.size() - 1;
        });
    const Timing& book = bookBoth.shipped;
    const bool slowBook = book.cpu >= 50.0;
    std::printf("  1,000 deletes through the lists' book, one ShowNewList, 1,000 answers: %.2f ms (wall %.2f), %zu files left "
                "(best of 3), %.2fx the plain removals, goal under 50 ms%s%s\n",
                book.cpu, book.wall, leftByBook, removal.cpu > 0 ? book.cpu / removal.cpu : 0.0, Mark(slowBook),
                bench::OffNote(book.cpu, bookBoth.off.cpu).c_str());
    slow = slow || slowBook || leftByBook != 99000;
    return slow ? 1 : 0;
}
