#pragma once
// The columns of the main window's four file grids: what each grid answers when it asks
// for a column's set-up. Grids: 0 report files, 1 job listings, 2 local copies of report
// files, 3 local copies of job listings. Columns count from 1; column 0 is the grid's own.

#include <QByteArray>
#include <cstdint>
#include <functional>

namespace controls {
struct GridColumnSetup;
}

namespace browser {

inline constexpr int kReportGrid = 0;
inline constexpr int kJobGrid = 1;
inline constexpr int kLocalReportGrid = 2;
inline constexpr int kLocalJobGrid = 3;

// The column count each list builder sizes its grid with (column 0 included).
inline constexpr int kGridColumnCount[4] = {18, 23, 12, 11};

// Columns that every grid has.
inline constexpr int kColOpen = 1;  // "Ret.": the open button
inline constexpr int kColLine = 2;  // "LN": the record's place in its list
inline constexpr int kColSlct = 3;  // "Slct": "Y" for a chosen row, else "N"

// Report-file grid columns that other code reads back.
inline constexpr int kColReady = 4;     // "R": "Y" ready, "N", "E" or nothing
inline constexpr int kColPrinted = 5;   // "P"
inline constexpr int kColPdf = 6;       // "PDF": "Yes", "No" or nothing
inline constexpr int kColFileNum = 7;   // "File #"
inline constexpr int kColDateTime = 8;  // "Date/Time"
inline constexpr int kColJob = 9;       // "Job#"
inline constexpr int kColTitle = 11;    // "Report Title"
inline constexpr int kColUser = 14;     // "User": the host user who owns the file
inline constexpr int kColGroup = 15;    // "Group"
inline constexpr int kColPFile = 17;    // "PFile": "Exists" or "Missing"

// The job-listing grid's "Date/Time" column, which its builder brings into view.
inline constexpr int kJobColDateTime = 14;
// The job-listing grid's column with the report title of its job's first shown report file.
inline constexpr int kJobColReportTitle = 21;

// The host kind whose grids hide the columns it has no data for.
inline constexpr const char* kLinuxHostKind = "NEBU";

// The handler of FetchColumnSetup for all four grids: fills the set-up of column
// `Setup.ColumnNumber` of grid `Setup.Index`; what it does not set keeps the grid's
// default. An unknown grid or column sets nothing. A failure (no host link when the host
// kind is read) is told in the status window and the rest stays as passed in.
void qdegItems_FetchColumnSetup(controls::GridColumnSetup& Setup);

// Where the host kind comes from: the socket component of the host link (raises 91 while
// there is none). Tests put their own; an empty source restores the link.
using HostKindSource = std::function<QByteArray()>;
void SetHostKindSourceForTesting(HostKindSource source);

}  // namespace browser
