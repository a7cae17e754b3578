// Reply 06: a host user's job listings ($STDLIST and other spool files). The end sorts them
// newest first, fills the six filter drop-lists of the job tab and has the browser build
// its grid; during start-up it then asks for the report-file index.

#include "hostlink/CSocketPVRT.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "hostlink/HostText.h"
#include "hostlink/RecordSorts.h"

#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Numbers.h"
#include "platform/runtime/Strings.h"
#include "util/MStringSortRoutines.h"
#include "util/Status.h"
#include "util/UtilState.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QString>

namespace hostlink {

namespace {

// Blank listings made up for a count beyond the records sent (kept with option "A") are
// bounded: a bad count must not hang the program.
constexpr qint64 kMostMissingListings = 500;

// Adds a value to a filter drop-list once; the new entry's number, or -1 when it was there.
int AddOnce(ListPort& list, const QByteArray& value)
{
    const QString text = rt::FromCp1252(value);
    // The lookup runs on the converted text, the same form that is stored, so a value repeated
    // over many listings gives one entry. A caller can tell a new entry from a known one by the
    // sign of the result.
    if (list.Find(text) >= 0)
        return -1;
    return list.AddItem(text);
}

}  // namespace

// One list arrives as a sequence told apart by status: 01 empties the store, each 02 appends a
// batch of records, 03 closes it with the grid and 04 closes it without. Nothing is sorted or put
// in the drop-lists before 03.
void CSocketPVRT::Reply06(const sockets::udtMessageHeader& MH, const QByteArray& strInfo)
{
    // A reply no longer wanted is dropped before it can empty or extend the list that is current
    // now.
    if (!StillWanted(MH))
        return;
    HostLinkState& g = HostLink();
    if (MH.status == "01") {
        ReplyStep([&] {
            // Element 0 is kept as a placeholder. Records start at index 1, which is why loops
            // begin at 1 and counts shown to the user are size minus one.
            g.gSpoolFiles.resize(1);
            Listed().Emptied(true);
        });
        ReplyStep([&] { Feedback().SetSplash(QStringLiteral("Skarnel - Start receiving system print files..."), 70); });
        ReplyStep([&] { lngSpoolFileCount = 0; });
    } else if (MH.status == "02") {
        const bool all = g.gstrSpoolListOption == QStringLiteral("A");
        const QByteArray own = rt::RTrim(OwnServerUser());
        const qint64 count = NumericValue(MH.RecordCount);
        // Counted afresh for each message, so the bound on blank listings applies per batch and
        // not to the whole list.
        qint64 missing = 0;
        bool missingReported = false;
        for (lngRecordNo = 1; lngRecordNo <= count; ++lngRecordNo) {
            PumpForRecord();
            const qint64 width = NumericValue(MH.RecordWidth);
            const QByteArray slice = RecordSlice(strInfo, width, lngRecordNo);
            if (slice.isEmpty()) {
                if (!all)
                    break;  // nothing more can be the own user's
                // With option "A", 500 blanks are kept and the next one ends the batch: if 2000
                // records are announced and 100 sent, records 101 to 600 become blank listings and
                // the loop stops at 601.
                if (++missing > kMostMissingListings) {
                    if (!missingReported)
                        util::Add_status(1, QStringLiteral("Process_Command: job listings announced ") + QString::number(count) +
                                                QStringLiteral(", far more than were sent; the rest left out"));
                    missingReported = true;
                    break;
                }
            }
            typSpoolFileEntry entry = typSpoolFileEntry::FromSlice(slice, width);
            // Without the right to see every listing, only the own user's count; the name
            // found elsewhere in a record grants nothing.
            if (!all && !entry.OwnerIs(own))
                continue;
            ReplyStep([&] {
                // Both changes must come before the push, which stores a copy. The job number is
                // later used to match listings with report files.
                entry.NormaliseJobNumber();
                entry.StampIfUndated(QDate::currentDate());
                g.gSpoolFiles.push_back(entry);
            });
            ++lngSpoolFileCount;
            // Listings skipped for their owner are not counted, so the progress text changes at
            // 50, 100 and so on of those kept, across batches.
            if (lngSpoolFileCount % 50 == 0)
                ReplyStep([&] {
                    Feedback().SetSplash(QStringLiteral("Skarnel - Received system print file index:") +
                                             SignedNumber(qint64(g.gSpoolFiles.size()) - 1) + QStringLiteral("  Name:") +
                                             rt::FromCp1252(g.gSpoolFiles.back().SpoolFileId()),
                                         75);
                });
        }
    } else if (MH.status == "03") {
        Reply06End();
    } else if (MH.status == "04") {
        Reply06EndWithoutGrid();
    }
}

void CSocketPVRT::Reply06End()
{
    HostLinkState& g = HostLink();
    FeedbackPort& feedback = Feedback();
    MainWindowPort& main = MainWindow();
    auto filter = [&](FilterList which) -> ListPort& { return main.Filter(which); };
    const FilterList all[] = {FilterList::JobNumber,   FilterList::JobDate,  FilterList::JCLName,
                              FilterList::ProgramName, FilterList::JobTitle, FilterList::ReportComment};

    ReplyStep([&] { feedback.SetSplash(QStringLiteral("Skarnel - Done receiving system print files..."), -1); });
    for (FilterList which : all)
        ReplyStep([&] {
            // The blank entry goes in first and takes position 0, leaving the user a choice that
            // names no value.
            filter(which).Clear();
            filter(which).AddItem(QStringLiteral(" "));
        });
    ReplyStep([&] { SortSpoolFiles(g.gSpoolFiles); });
    // The first argument tells the two lists apart: true here for job listings, false where reply
    // 04 ends the report files.
    ReplyStep([&] { Listed().ListCame(true, Asked()); });
    // The first shown report file of each job number, found once.
    QHash<QByteArray, size_t> firstOfJob;
    // Walks from the last index down to 1, because a later insert replaces an earlier one and the
    // lowest index must win. With size 4 it visits 3, 2, 1, so a job found at 1 and 3 ends up as
    // 1. A list holding only the placeholder adds nothing.
    for (size_t k = g.gShownPrintFiles.size(); k-- > 1;)
        firstOfJob.insert(g.gShownPrintFiles[k].JobNum(), k);
    for (size_t i = 1; i < g.gSpoolFiles.size(); ++i) {
        const typSpoolFileEntry& entry = g.gSpoolFiles[i];
        ReplyStep([&] { AddOnce(filter(FilterList::JobNumber), entry.JobNumber()); });
        ReplyStep([&] {
            const QByteArray date = entry.ListDate();
            const int added = AddOnce(filter(FilterList::JobDate), date);
            // Only a date just added gets a tag; a repeat gives -1. The tag puts the year first:
            // 03/15/24 becomes 240315, which orders correctly across years where the text itself
            // would not.
            if (added > 0)
                filter(FilterList::JobDate)
                    .SetListItemTag(added, rt::FromCp1252(rt::Mid(date, 7, 2) + rt::Mid(date, 1, 2) + rt::Mid(date, 4, 2)));
        });
        ReplyStep([&] { AddOnce(filter(FilterList::JCLName), entry.JobName()); });
        const auto match = firstOfJob.constFind(rt::Trim(entry.JobNumber()));
        // A listing with no shown report file still contributes its number, date and job name; the
        // other three lists take their values from a matching report.
        if (match == firstOfJob.constEnd())
            continue;
        const typPrintFileEntry& report = g.gShownPrintFiles[*match];
        for (const auto& field : {std::pair{FilterList::ProgramName, report.Program()},
                                  std::pair{FilterList::JobTitle, report.ProgramTitle()},
                                  std::pair{FilterList::ReportComment, report.ReportTitle()}})
            ReplyStep([&] {
                // Blank report texts are left out, as each list already has its blank entry.
                if (!rt::Trim(field.second).isEmpty())
                    AddOnce(filter(field.first), field.second);
            });
    }
    ReplyStep([&] { util::ZRVListAndTagSort(filter(FilterList::ReportComment), false, false); });
    ReplyStep([&] { util::ZRVListAndTagSort(filter(FilterList::ProgramName), false, false); });
    ReplyStep([&] { util::ZRVListAndTagSort(filter(FilterList::JobTitle), false, false); });
    ReplyStep([&] { util::ZRVListAndTagSort(filter(FilterList::JobNumber), false, false); });
    ReplyStep([&] { util::ZRVListAndTagSort(filter(FilterList::JobDate), false, true); });
    ReplyStep([&] { util::ZRVListAndTagSort(filter(FilterList::JCLName), false, false); });
    ReplyStep([&] { feedback.EnableAllForms(true); });
    // A window already visible and enabled means a later reload, which skips these steps.
    if (!main.Visible() || !main.Enabled()) {
        // Start-up: the report-file index and the first new-files check follow.
        ReplyStep([&] { main.SetEnabled(true); });
        ReplyStep([] { Startup().SetUser(); });
        // Its progress window lets events run: nothing more once the shutdown has begun.
        if (util::Util().gbooClosing)
            return;
        // Disabled again after being enabled above: the report-file list is still to come, and
        // reply 04 enables the forms at its end or on failure.
        ReplyStep([&] { feedback.EnableAllForms(false); });
        ReplyStep([&] { SendNewFilesCheck(); });
        ReplyStep([&] { main.SetTreeVisible(true); });
    }
    ReplyStep([] { util::Add_status(1, QStringLiteral("Process_Command: setup spoolfilegrid start")); });
    ReplyStep([] { Browser().SetupFilterOutputFiles(); });
    if (g.gNewFilesShowTop == 0)
        ReplyStep([&] { feedback.BlockStatusMessages(true); });
    ReplyStep([&] { main.SetTab(g.glngCurrentTab); });
    ReplyStep([] { util::Add_status(1, QStringLiteral("Process_Command: setup spoolfilegrid finish")); });
}

// Start-up still goes on when the job list fails, but the listings are not sorted and the
// drop-lists keep their former contents.
void CSocketPVRT::Reply06EndWithoutGrid()
{
    HostLinkState& g = HostLink();
    FeedbackPort& feedback = Feedback();
    MainWindowPort& main = MainWindow();
    if (!main.Visible() || !main.Enabled()) {
        ReplyStep([&] { main.SetEnabled(true); });
        ReplyStep([] { Startup().SetUser(); });
        if (util::Util().gbooClosing)
            return;
        ReplyStep([&] { SendNewFilesCheck(); });
        ReplyStep([&] { main.SetTreeVisible(true); });
        // No grid is built on this path, so both are made visible as they stand.
        ReplyStep([&] { main.SetGridVisible(0, true); });
        ReplyStep([&] { main.SetGridVisible(1, true); });
    }
    ReplyStep([&] { main.SetTab(g.glngCurrentTab); });
    ReplyStep([&] { feedback.SetSplash(QStringLiteral("Skarnel - Done System files..."), -1); });
    if (g.gNewFilesShowTop == 0)
        ReplyStep([&] { feedback.BlockStatusMessages(true); });
}

}  // namespace hostlink
