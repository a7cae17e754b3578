#pragma once
// The local copies in the print-file folder, as the local-copies tab lists them, and the
// parts of their file names. A report copy is named "TQPL-date-job-O0file-program-program
// title-report title-lines.txt", a job-listing copy "OUT-date-file description-job-spool
// file id-lines.txt": the n-th "-" ends field n. Other files whose names begin the same
// way may lie there too; their parts are empty where the layout does not hold.

#include <QByteArrayView>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace controls {
class ZRVDataGrid;
}

namespace browser {

enum e_File_Name_Parts : int32_t {
    fnpTQPLJob = 1,            // between the 2nd and 3rd "-"
    fnpTQPLFileName = 2,       // between the 3rd and 4th: "O0" and the file number
    fnpTQPLDate = 3,           // the date field as MM/DD/YYYY
    fnpTQPLProgram = 4,        // between the 4th and 5th
    fnpTQPLTitles = 5,         // after the 5th up to the last "-", trimmed: both titles
    fnpTQPLLines = 6,          // after the last "-" up to the "." after it
    fnpTQPLLocalName = 7,      // the whole name
    fnpTQPLLocalDateTime = 8,  // the copy's last-modified time, "mm/dd/yyyy hh:mm"
    fnpOUTJob = 11,            // between the 3rd and 4th
    fnpOUTSpoolFileID = 12,    // between the 4th and 5th
    fnpOUTDate = 13,           // as fnpTQPLDate
    fnpOUTLines = 14,          // after the 5th up to the first "." after it
    fnpOUTFileDesc = 15,       // between the 2nd and 3rd
    fnpOUTLocalName = 17,
    fnpOUTLocalDateTime = 18,
};

// One part of a local copy's file name (without folder). Parts of one character come
// back as they are; a part the name has no place for is empty, as is any unknown part
// number. The time parts read the file in gPrintFileFolder: an empty or unreadable
// file shows the zero date, 12/30/1899 00:00.
QString Get_File_Name_Part(const QString& strFileName, int32_t lngPart);

// The copies' times, "mm/dd/yyyy hh:mm", as the time parts give them, for a column of
// copies: the folder is opened once and each copy found by its own name from there. Names
// that the listing gave (`listed`) were regular files then: such a copy is opened without a
// look first, never blocking, and its kind checked on the open file; any other name is
// looked at first, so a pipe or device is never opened.
class LocalCopyTimes {
public:
    explicit LocalCopyTimes(const QString& folder, bool listed = false);
    ~LocalCopyTimes();
    LocalCopyTimes(const LocalCopyTimes&) = delete;
    LocalCopyTimes& operator=(const LocalCopyTimes&) = delete;
    // The text stays valid until the next call.
    QByteArrayView Text(const QString& name);

private:
    QString folder_;
    bool listed_ = false;
    int dir_ = -1;
    std::array<char, 32> text_{};
};

enum class LocalKind {
    Report,      // first four characters exactly "TQPL", extension ".txt" (any case)
    JobListing,  // first three characters exactly "OUT", any extension
};

// The names of the ordinary files of `folder` (no folders, links, hidden or special
// files) of that kind, in the order the listing gives them. A missing folder has none.
std::vector<QString> ListLocalCopies(const QString& folder, LocalKind kind);

// Rebuild gLocalTQPLFiles (or gLocalOUTFiles) from the print-file folder: grids 3 and 2
// are hidden, then the grid of the kind is sized to the names, set to keep its widths
// and shown when there is at least one. Job-listing copies are listed only while the
// file-type option is 2. The caller brings the commands up to date afterwards.
void Load_Local_TQPL_Files(controls::ZRVDataGrid& grid2, controls::ZRVDataGrid& grid3);
void Load_Local_OUT_Files(controls::ZRVDataGrid& grid2, controls::ZRVDataGrid& grid3, int32_t fileTypeOption);

}  // namespace browser
