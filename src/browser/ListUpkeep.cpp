/*
 * Keeps the in-memory file lists and the grids in step after files are deleted, restored or
 * changed. A report deletion first blanks and marks the record in gPrintFiles; CompactRemovedFiles
 * later drops the marked records in one pass, and the refresh then rebuilds tree and grid from
 * what is left. Job listings are erased at once. Lookups by file number go through an index shared
 * with the removal marks, so code that moves records must leave both consistent. While the print
 * dialog is open a refresh is only noted as owed, and PrintDialogClosed pays it.
 */
#include "browser/ListUpkeep.h"
#include "browser/Reload.h"

#include "browser/BrowserState.h"
#include "browser/GridCells.h"
#include "browser/GridColumns.h"
#include "browser/NodeFilter.h"
#include "browser/Tree.h"
#include "browser/TreeWindow.h"
#include "errortrap/TraceFrame.h"
#include "hostlink/CSocketPVRT.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/RecordSorts.h"
#include "hostlink/typPrintFileEntry.h"
#include "hostlink/typSpoolFileEntry.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/runtime/Cp1252.h"
#include "util/Status.h"
#include "util/UtilState.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QSet>
#include <QString>
#include <QTreeWidgetItem>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace browser {

namespace {

const QString kModule = QStringLiteral("modMain");
constexpr qsizetype kFileNumWidth = 6;
const QByteArray kBlankFileNum(kFileNumWidth, ' ');

// The records RemoveDeleted took out, known by their bytes (each record's own after the
// blanking), until the list is compacted; and the file numbers' places in the list, made
// once and checked on every use, since other code may change the list meanwhile.
struct Removals {
    // Addresses of record bytes, not numbers: several removed records share the same blank number,
    // so the number alone could not tell them apart.
    QSet<const char*> taken;
    QHash<quint64, qsizetype> byNumber;
    // Data pointer and size of the list when it was indexed. A difference in either forces a new
    // index; a change in place shows in neither, so FindFile also checks the record it lands on.
    const void* indexedData = nullptr;
    size_t indexedSize = 0;
};

Removals& Removed()
{
    static Removals removals;
    return removals;
}

// Packs the bytes into one integer, first byte highest: "000012" gives 0x303030303132. Six bytes
// take 48 of the 64 bits, so different file numbers cannot share a key.
quint64 NumberKey(QByteArrayView number)
{
    quint64 key = 0;
    for (char c : number)
        key = (key << 8) | static_cast<uint8_t>(c);
    return key;
}

// The number is the record's first six bytes. The view borrows them, so it must not outlive the
// record or a change to it.
QByteArrayView FileNumOf(const hostlink::typPrintFileEntry& r) { return QByteArrayView(r.Bytes()).first(kFileNumWidth); }

// Both conditions count. If a marked address comes to belong to a record with a real number, the
// blank test keeps that record in the list.
bool Taken(const hostlink::typPrintFileEntry& r)
{
    const Removals& x = Removed();
    return !x.taken.isEmpty() && x.taken.contains(r.Bytes().constData()) && FileNumOf(r) == kBlankFileNum;
}

// Starts at 1 because element 0 is a placeholder, which also lets 0 mean "not found". With numbers
// A, B, A at places 1, 2 and 3, A is indexed at 1 and the later one is left to FindFile's scan.
void IndexFiles(const std::vector<hostlink::typPrintFileEntry>& files)
{
    Removals& x = Removed();
    x.byNumber.clear();
    x.byNumber.reserve(static_cast<qsizetype>(files.size()));
    for (size_t i = 1; i < files.size(); ++i)
        if (!Taken(files[i])) {
            const quint64 key = NumberKey(FileNumOf(files[i]));
            if (!x.byNumber.contains(key))
                x.byNumber.insert(key, static_cast<qsizetype>(i));
        }
    x.indexedData = files.data();
    x.indexedSize = files.size();
}

// The first record still in the list with that file number; 0 for none.
qsizetype FindFile(const std::vector<hostlink::typPrintFileEntry>& files, QByteArrayView number)
{
    // Stored numbers are exactly six bytes, so another length cannot match, and NumberKey is not
    // asked to pack more than fits.
    if (number.size() != kFileNumWidth)
        return 0;
    Removals& x = Removed();
    auto holds = [&](qsizetype i) {
        return i >= 1 && size_t(i) < files.size() && FileNumOf(files[size_t(i)]) == number && !Taken(files[size_t(i)]);
    };
    // The first attempt trusts the index if the list looks unchanged. A hit that fails the check
    // means the list was altered in place, so the second attempt indexes again. A key that is
    // absent goes straight to the scan below.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt == 1 || x.indexedData != files.data() || x.indexedSize != files.size())
            IndexFiles(files);
        const qsizetype at = x.byNumber.value(NumberKey(number), 0);
        if (holds(at))
            return at;
        if (at == 0)
            break;
    }
    // The index keeps the first of equal numbers only: a later one is looked for in order.
    for (size_t i = 1; i < files.size(); ++i)
        if (holds(qsizetype(i)))
            return qsizetype(i);
    return 0;
}

}  // namespace

// The pointer leads into gPrintFiles itself: adding, sorting or compacting records can leave it
// pointing at another record or at nothing, so it should not be kept across those calls.
hostlink::typPrintFileEntry* ListedReport(const QByteArray& number)
{
    std::vector<hostlink::typPrintFileEntry>& files = hostlink::HostLink().gPrintFiles;
    const qsizetype at = FindFile(files, number);
    return at >= 1 ? &files[size_t(at)] : nullptr;
}

void RemoveDeleted(const QByteArray& strFile)
{
    errortrap::TraceFrame frame(kModule, QStringLiteral("Sub RemoveDeleted"),
                                [&] { return errortrap::TraceArgs().Value("strFile", strFile).Text(); });
    frame.Do(1, [&] {
        std::vector<hostlink::typPrintFileEntry>& files = hostlink::HostLink().gPrintFiles;
        const qsizetype at = FindFile(files, strFile);
        if (at < 1) {
            util::Add_status(1, QStringLiteral("RemoveDeleted: no report file numbered ") + rt::FromCp1252(strFile) +
                                    QStringLiteral(" in the list; nothing removed"));
            return;
        }
        Removals& x = Removed();
        // With the key gone, the next lookup of this number falls through to the scan, which can
        // still find a later record with the same number.
        x.byNumber.remove(NumberKey(strFile));
        hostlink::typPrintFileEntry& record = files[size_t(at)];
        record.SetFileNum(kBlankFileNum);
        // Taken after the blanking, because Taken compares the address the record's bytes have
        // from then on.
        x.taken.insert(record.Bytes().constData());
    });
}

void CompactRemovedFiles()
{
    Removals& x = Removed();
    if (x.taken.isEmpty())
        return;
    std::vector<hostlink::typPrintFileEntry>& files = hostlink::HostLink().gPrintFiles;
    if (!files.empty()) {
        // Begins after the placeholder, and the marks must stay until this pass ends since the
        // predicate reads them. Places 1 to 4 with 2 and 3 marked become 1 and 2, the old fourth
        // record now second.
        const auto gone = std::remove_if(files.begin() + 1, files.end(),
                                         [](const hostlink::typPrintFileEntry& r) { return Taken(r); });
        files.erase(gone, files.end());
    }
    if (files.empty())
        files.emplace_back();
    x.taken.clear();
    // The records have moved, so the next lookup must index again.
    x.indexedData = nullptr;
}

void ResetRemovalsForTesting() { Removed() = Removals(); }

void RemoveDeletedSpoolFile(const QByteArray& strFile)
{
    errortrap::TraceFrame frame(kModule, QStringLiteral("Sub RemoveDeletedSpoolFile"),
                                [&] { return errortrap::TraceArgs().Value("strFile", strFile).Text(); });
    frame.Do(1, [&] {
        std::vector<hostlink::typSpoolFileEntry>& spool = hostlink::HostLink().gSpoolFiles;
        for (size_t i = 1; i < spool.size(); ++i) {
            // The id is the eight bytes after the record's first byte. Only the stored side is
            // trimmed: "AB12    " matches "AB12", while a padded argument finds nothing.
            if (RightTrimmed(QByteArrayView(spool[i].Bytes()).sliced(1, 8)) != strFile)
                continue;
            spool[i].SetSpoolFileId(QByteArray(8, ' '));
            spool.erase(spool.begin() + qsizetype(i));
            if (spool.empty())
                spool.emplace_back();
            return;
        }
        util::Add_status(1, QStringLiteral("RemoveDeletedSpoolFile: no job listing ") + rt::FromCp1252(strFile) +
                                QStringLiteral(" in the list; nothing removed"));
    });
}

void RestoreDeleted(const hostlink::typPrintFileEntry& record)
{
    hostlink::HostLinkState& h = hostlink::HostLink();
    // Compacting first keeps blanked records out of the sort below.
    CompactRemovedFiles();
    if (FindFile(h.gPrintFiles, record.FileNum()) >= 1)
        return;
    h.gPrintFiles.push_back(record);
    hostlink::SortPrintFiles(h.gPrintFiles, h.glngDefaultSort, h.glngASCDSC, {});
}

void RestoreDeletedSpoolFile(const hostlink::typSpoolFileEntry& record)
{
    std::vector<hostlink::typSpoolFileEntry>& spool = hostlink::HostLink().gSpoolFiles;
    for (size_t i = 1; i < spool.size(); ++i)
        if (spool[i].SpoolFileId() == record.SpoolFileId())
            return;
    spool.push_back(record);
    hostlink::SortSpoolFiles(spool);
}

// Removals are compacted on every road, even when nothing can be drawn yet, so the master list
// does not keep blanked records.
void ShowNewList()
{
    if (hostlink::HostLink().gbooPrintDialogOpen) {
        CompactRemovedFiles();
        Browser().booReportRowsOwed = true;
        return;
    }
    if (TreeWindow* window = CurrentTreeWindow())
        ShowNewList(*window);
    else
        CompactRemovedFiles();
}

void ShowNewList(TreeWindow& w)
{
    errortrap::TraceFrame frame(kModule, QStringLiteral("Sub ShowNewList"), QStringLiteral("()"));
    BrowserState& b = Browser();
    const hostlink::HostLinkState& h = hostlink::HostLink();
    PrintFileTree* tree = w.trvMenu();
    controls::ZRVDataGrid* grid = w.qdegItems(kReportGrid);
    if (!tree || !grid)
        return;
    const NodeClick click = [&w](QTreeWidgetItem* node) { Process_NodeClick(w, node); };
    CompactRemovedFiles();

    int r0 = 0;
    // Read before the rebuild, which replaces the rows; step 10 uses it to put the user back.
    if (!frame.Do(1, [&] { r0 = grid->ActiveRow(); }))
        return;
    if (!frame.Do(2, [&] { PreserveTreeNodes(*tree, true, click); }))
        return;
    // Grid and tree are hidden and the label set to the failure text up front, so a step that
    // fails or finds no files leaves that message standing.
    if (!frame.Do(3, [&] {
            grid->setVisible(false);
            w.SetLabel1(QStringLiteral("No print files or error retrieving print files"));
            tree->setVisible(false);
        }))
        return;
    // A size of 1 is the placeholder alone, so the list is empty.
    if (h.gPrintFiles.size() <= 1) {
        frame.Do(4, [&] { ClearTree(*tree); });
        return;
    }
    if (!frame.Do(5, [&] { ShowNodeFiles(w); }))
        return;
    if (!frame.Do(6, [&] {
            if (h.gShownPrintFiles.size() > 1) {
                grid->setVisible(true);
                w.SetLabel1(QStringLiteral(" "));
                tree->setVisible(true);
            }
        }))
        return;
    // A node whose files are all gone leaves the tree; the selection passes to a neighbour.
    if (!frame.Do(7, [&] {
            // One row is the heading row alone: the current node has no files left.
            if (grid->RowTotal() <= 1 && !b.gCurrentNode.isEmpty())
                tree->RemoveNode(b.gCurrentNode);
        }))
        return;
    // Removing a node can change the selection, so the current key is read back from the tree
    // before files are shown for it.
    if (!frame.Do(8, [&] { b.gCurrentNode = PrintFileTree::KeyOf(tree->SelectedNode()); }))
        return;
    if (!frame.Do(9, [&] {
            // Leaves this step only; the steps after it still run.
            if (b.gCurrentNode.isEmpty())
                return;
            grid->setVisible(false);
            ShowNodeFiles(w);
            grid->setVisible(true);
            // Another node is shown: the tree comes back and the label goes.
            tree->setVisible(true);
            w.SetLabel1(QStringLiteral(" "));
        }))
        return;
    if (!frame.Do(10, [&] {
            const int rows = grid->RowTotal();
            if (rows > 2) {
                // Row 1 is the fallback for a list that has shrunk: with r0 = 9 and 6 rows left,
                // the cell stays on row 1.
                grid->SetCurrentCell(1, 4);
                if (r0 >= 1 && r0 < rows - 1)
                    grid->SetCurrentCell(r0, 4);
            }
        }))
        return;
    frame.Do(11, [&] { PreserveTreeNodes(*tree, false, click); });
}

void ShowNewSpoolFileList()
{
    errortrap::TraceFrame frame(kModule, QStringLiteral("Sub ShowNewSpoolFileList"), QStringLiteral("()"));
    if (hostlink::HostLink().gbooPrintDialogOpen) {
        Browser().booListingRowsOwed = true;
        return;
    }
    frame.Do(1, [] {
        if (TreeWindow* w = CurrentTreeWindow())
            w->SetupFilterOutputFiles();
    });
}

void ShowReportFile(const QByteArray& number)
{
    hostlink::HostLinkState& h = hostlink::HostLink();
    const qsizetype at = FindFile(h.gPrintFiles, number);
    if (at < 1)
        return;
    // A copy, so that the shown records and the cells take the same values whatever happens to the
    // list meanwhile.
    const hostlink::typPrintFileEntry record = h.gPrintFiles[size_t(at)];
    // What the rows showed of it: its shown record's fields.
    std::optional<hostlink::typPrintFileEntry> before;
    for (size_t i = 1; i < h.gShownPrintFiles.size(); ++i)
        if (h.gShownPrintFiles[i].FileNum() == number) {
            // Kept before the overwrite below, since the cell update compares old with new. If it
            // stays empty the file is not shown and no cell needs redrawing.
            if (!before)
                before = h.gShownPrintFiles[i];
            h.gShownPrintFiles[i] = record;
        }
    TreeWindow* w = CurrentTreeWindow();
    controls::ZRVDataGrid* grid = w ? w->qdegItems(kReportGrid) : nullptr;
    if (!grid || !before)
        return;
    // The cells are compared with the number without its trailing blanks. The loop does not stop
    // at the first match, as a file may fill more than one row.
    const QByteArray shown = RightTrimmed(number).toByteArray();
    for (int row = 1; row < grid->RowTotal(); ++row)
        if (grid->CellValue(row, kColFileNum) == shown)
            ShowCommandCells(*grid, row, *before, record);
    // The job listings show the title of their job's first shown report file.
    controls::ZRVDataGrid* jobs = w->qdegItems(kJobGrid);
    if (jobs && before->ReportTitle() != record.ReportTitle() && jobs->RowTotal() > 1 &&
        kJobColReportTitle < jobs->ColumnTotal())
        qdegItems_FetchCellValue(kJobGrid, kJobColReportTitle, *jobs);
}

// The dialog flag must already be cleared when this is called, or both refreshes would just be
// noted as owed again.
void PrintDialogClosed()
{
    if (util::Closing())
        return;
    BrowserState& b = Browser();
    // The flag is cleared before the refresh runs, so a request noted during the refresh is not
    // lost.
    if (std::exchange(b.booReportRowsOwed, false))
        ShowNewList();
    if (std::exchange(b.booListingRowsOwed, false))
        ShowNewSpoolFileList();
    // The lists it held back from the host come now.
    if (hostlink::HostLink().gbooListsStale && hostlink::gSocketPVRT)
        hostlink::gSocketPVRT->ListsFromHost();
}

}  // namespace browser
