#pragma once
// The job-listing tab's search text and six filter drop-lists, which narrow the received
// job listings (gSpoolFiles) to the shown ones (gShownSpoolFiles) of grid 1. Three
// filters, and part of the searched text, look at the report files of the listing's job
// among the report files shown in grid 0.

#include "hostlink/typPrintFileEntry.h"
#include "hostlink/typSpoolFileEntry.h"

#include <QByteArray>
#include <array>
#include <optional>
#include <vector>

namespace controls {
class ZRVDataGrid;
class ZRVDropList;
class ZRVTextBox;
}  // namespace controls

namespace browser {

// A filter whose drop-list has a chosen item from 2 on: its text, trimmed, as bytes.
using FilterChoice = std::optional<QByteArray>;

struct JobFilter {
    QByteArray search;  // trimmed; empty: no search
    FilterChoice jobNumber, jobDate, jclName, programName, jobTitle, reportComment;
};

// The listings of `listings` (from index 1) that pass the filter, whole copies in their
// order, behind an empty placeholder at index 0.
std::vector<hostlink::typSpoolFileEntry> FilterJobListings(const std::vector<hostlink::typSpoolFileEntry>& listings,
                                                           const std::vector<hostlink::typPrintFileEntry>& shownReports,
                                                           const JobFilter& filter);

// The tab's controls; the six lists in the order of hostlink::FilterList (number, date,
// JCL, program, title, comment).
struct FilterControls {
    controls::ZRVDataGrid* grid = nullptr;
    controls::ZRVTextBox* search = nullptr;
    std::array<controls::ZRVDropList*, 6> lists{};
};

// Rebuilds gShownSpoolFiles from gSpoolFiles by the controls, then sizes grid 1 to it and
// shows it. Without any received listing the grid stays hidden; with none passing it
// shows 0 rows. A step that fails is passed over.
void SetupFilterOutputFiles(const FilterControls& controls);

}  // namespace browser
