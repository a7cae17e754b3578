/*
 * Answers a grid's question about one column by copying a row of a constant table into the set-up
 * passed in. The handler takes the table from the grid number and the row from the column number,
 * then writes just what that row sets, so the rest keeps the grid's defaults. The host kind is
 * asked for only where a column can be hidden, and comes from a replaceable source or else from
 * the host link. A raised runtime error ends as a line in the status window.
 */
#include "browser/GridColumns.h"

#include "hostlink/CSocketPVRT.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/socket/SocketMgr.h"
#include "util/Status.h"

#include <QString>
#include <climits>
#include <cstddef>
#include <utility>

namespace browser {

namespace {

// A table cell that leaves its argument as passed in.
constexpr int kKeep = INT_MIN;

// Selection gives the Y/N list but leaves the control type as passed in; EditableSelection also
// turns the cell into a list choice. Plain touches neither.
enum Kind : int { Plain = 0, Button = 1, Selection = 2, EditableSelection = 3 };

struct ColumnRow {
    const char* caption;
    Kind kind;
    bool displayOnly;  // false: left as passed in
    int adjustment;    // twips, or kKeep
    bool isDate;       // false: left as passed in
    bool hiddenOnLinuxHost;
};

constexpr const char* kButtonList = "|Open file|OPEN";
constexpr const char* kSelectionList = "Y|N";

// A row's place is its column number less one: "R" at offset 3 answers for column 4, kColReady.
// Moving a row shifts the numbers by which other code reads the cells.
constexpr ColumnRow kReportColumns[] = {
    {"Ret.", Button, false, -620, false, false},
    {"LN", Plain, true, -270, false, false},
    {"Slct", Selection, true, -360, false, false},
    {"R", Plain, true, -320, false, false},
    {"P", Plain, true, -320, false, false},
    {"PDF", Plain, true, -320, false, false},
    {"File #", Plain, true, -150, false, false},
    {"Date/Time", Plain, true, 180, true, false},
    {"Job#", Plain, true, kKeep, false, false},
    {"Beg/End (Lines)", Plain, true, 300, false, false},
    {"Report Title", Plain, true, 1050, false, false},
    {"Program Title", Plain, true, 1050, false, false},
    {"Program", Plain, true, -120, false, false},
    {"User", Plain, true, -90, false, false},
    {"Group", Plain, true, -90, false, true},
    {"Account", Plain, true, -150, false, true},
    {"PFile", Plain, true, -360, false, false},
};

// "Date/Time" at offset 13 is column 14, kJobColDateTime, and "Report Comment" at offset 20 is
// column 21, kJobColReportTitle; those constants must move with their rows.
constexpr ColumnRow kJobColumns[] = {
    {"Ret.", Button, false, 50, false, false},
    {"LN", Plain, true, -180, false, false},
    {"Slct", Selection, true, 130, false, false},
    {"File #", Plain, true, -110, false, false},
    {"Job#", Plain, true, kKeep, false, false},
    {"JobName", Plain, true, 50, false, false},
    {"File Desc", Plain, true, -150, false, false},
    {"Pri", Plain, true, -250, false, true},
    {"Copies", Plain, true, -250, false, true},
    {"Dev", Plain, true, -300, false, true},
    {"State", Plain, true, -100, false, false},
    {"Owner", Plain, true, 350, false, false},
    {"Lines", Plain, true, -150, false, false},
    {"Date/Time", Plain, true, 750, true, false},
    {"Time", Plain, true, 50, true, false},
    {"Records", Plain, true, -120, false, false},
    {"Pages", Plain, true, 50, false, true},
    {"User", Plain, true, -70, false, false},
    {"Program", Plain, true, -100, false, false},
    {"Program Title", Plain, true, 1050, false, false},
    {"Report Comment", Plain, true, 1050, false, false},
    {"Beg/End (Lines)", Plain, true, 300, false, false},
};

// Slct is not marked display-only here, unlike in the two tables above: its set-up becomes a list
// choice and keeps the DisplayOnly value passed in.
constexpr ColumnRow kLocalReportColumns[] = {
    {"Ret.", Button, false, kKeep, false, false},
    {"LN", Plain, true, -180, false, false},
    {"Slct", EditableSelection, false, 130, false, false},
    {"Job", Plain, true, -50, false, false},
    {"File Name", Plain, true, -200, false, false},
    {"Date", Plain, true, -170, true, false},
    {"Lines", Plain, true, -200, false, false},
    {"Program Title", Plain, true, 2500, false, false},
    {"Report Title", Plain, true, 2500, false, false},
    {"Local file name", Plain, true, 3000, false, false},
    {"Local file date/time", Plain, true, 350, true, false},
};

constexpr ColumnRow kLocalJobColumns[] = {
    {"Ret.", Button, false, kKeep, false, false},
    {"LN", Plain, true, -180, false, false},
    {"Slct", EditableSelection, false, 130, false, false},
    {"Job", Plain, true, -50, false, false},
    {"File Name", Plain, true, -200, false, false},
    {"Date", Plain, true, -170, true, false},
    {"Lines", Plain, true, -200, false, false},
    {"Type", Plain, true, -150, false, false},
    {"Local file name", Plain, true, 2150, false, false},
    {"Local file date/time", Plain, true, 350, true, false},
};

struct Table {
    const ColumnRow* rows;
    size_t count;
};

// Taking the array by reference lets N be deduced, so a table's count follows its rows.
template <size_t N>
constexpr Table TableOf(const ColumnRow (&rows)[N])
{
    return {rows, N};
}

// The order is the grid numbering, 0 to 3, because the handler indexes this array with
// Setup.Index.
constexpr Table kTables[] = {TableOf(kReportColumns), TableOf(kJobColumns), TableOf(kLocalReportColumns),
                             TableOf(kLocalJobColumns)};

// Column 0 has no row in a table, hence the 1: 17 rows make 18 columns. These checks catch an
// added or dropped row, but not two rows that changed places.
static_assert(std::size(kReportColumns) + 1 == kGridColumnCount[0]);
static_assert(std::size(kJobColumns) + 1 == kGridColumnCount[1]);
static_assert(std::size(kLocalReportColumns) + 1 == kGridColumnCount[2]);
static_assert(std::size(kLocalJobColumns) + 1 == kGridColumnCount[3]);

HostKindSource& Source()
{
    static HostKindSource source;
    return source;
}

QByteArray HostKind()
{
    // A source that is set wins and the link is not looked at, so it works with no connection.
    if (const HostKindSource& source = Source())
        return source();
    if (!hostlink::gSocketPVRT)
        rt::Raise(91);  // Object variable not set
    return hostlink::gSocketPVRT->SocketMgr().Server_Type();
}

}  // namespace

void SetHostKindSourceForTesting(HostKindSource source) { Source() = std::move(source); }

void qdegItems_FetchColumnSetup(controls::GridColumnSetup& Setup)
{
    if (Setup.Index < 0 || Setup.Index > 3)
        return;
    const Table& table = kTables[Setup.Index];
    // Column 0 has to be refused too, since the row is read at ColumnNumber - 1.
    if (Setup.ColumnNumber < 1 || static_cast<size_t>(Setup.ColumnNumber) > table.count)
        return;
    const ColumnRow& row = table.rows[Setup.ColumnNumber - 1];
    try {
        // Read on every question: the host link may have connected to another kind since.
        if (row.hiddenOnLinuxHost && HostKind() == kLinuxHostKind)
            Setup.IsVisible = false;
        // If reading the host kind raised, this point is not reached, and caption, width and flags
        // all stay as passed in.
        Setup.ColName = QString::fromLatin1(row.caption);
        switch (row.kind) {
        case Button:
            Setup.ControlType = controls::FieldCommandButton;
            Setup.ComboMaskList = QString::fromLatin1(kButtonList);
            break;
        case Selection:
            Setup.ComboMaskList = QString::fromLatin1(kSelectionList);
            break;
        case EditableSelection:
            Setup.ControlType = controls::FieldListChoice;
            Setup.ComboMaskList = QString::fromLatin1(kSelectionList);
            break;
        case Plain:
            break;
        }
        if (row.displayOnly)
            Setup.DisplayOnly = true;
        // kKeep is tested before the narrowing: cut to 16 bits it would become 0 and overwrite the
        // width passed in.
        if (row.adjustment != kKeep)
            Setup.AdtlColWidth = static_cast<int16_t>(row.adjustment);
        if (row.isDate)
            Setup.IsDate = true;
    } catch (const rt::RuntimeError& e) {
        util::Add_status(1, QStringLiteral("ERROR in FetchColumnSetup. ") + e.Description());
    }
}

}  // namespace browser
