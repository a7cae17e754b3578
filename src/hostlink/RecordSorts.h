#pragma once
// The two record sorts of the host link: the report files at the end of an index and the
// job listings at the end of a listing. Both give the order of the exchange procedure the
// program has always used (for i in 1..n-1, for j in i+1..n: exchange i and j when the pair
// rule holds; equal keys never exchange), ties and the mixed keys of the date mode included,
// without comparing every pair (see DateOrder.h for the date mode). Element 0 is never a
// record and is left alone.

#include "hostlink/typPrintFileEntry.h"
#include "hostlink/typSpoolFileEntry.h"

#include <QtGlobal>
#include <functional>
#include <vector>

namespace hostlink {

// Report files 1..n, users first (lower-cased, by character code, ascending), then by
// `defaultSort`: 3 report title, 2 program title, 1 job number (the numeric value of
// JobNum's characters 2-6), anything else the date mode: files of different jobs (or with
// a job beginning with a lower-case "i") by date, time and file number, files of one job
// by date and file number ascending. `ascDsc` 0 puts the greater key first, 1 the smaller;
// any other value leaves the files of one user in the procedure's order (the date mode
// still orders the files of one job). A FileDate or FileTime that is not a valid date
// (YYYYMMDD, years 100 to 9999) or time of day (hh:mm:ss) sorts as the oldest; the sort
// reports that once at status level 1. `progress(i, n - 1)` runs after every 50th row i;
// the records are moved into their order once, at the end, and a list whose size the
// events of a progress call changed is left as it is.
void SortPrintFiles(std::vector<typPrintFileEntry>& files, qint32 defaultSort, qint32 ascDsc,
                    const std::function<void(qint64 i, qint64 n)>& progress);

// Job listings 1..n, newest first by SpoolDate, then SpoolTime (character codes).
void SortSpoolFiles(std::vector<typSpoolFileEntry>& files);

}  // namespace hostlink
