/*
 * Narrows the received job listings to those that pass a search text and six drop-list choices,
 * then sizes and shows the job grid for the result. SetupFilterOutputFiles reads the controls into
 * a JobFilter, and FilterJobListings tests each record's fixed-position byte fields against it
 * without touching controls or shared state. Tests on program, titles and part of the search text
 * reach report files through a JobIndex keyed by job number, built from gShownPrintFiles, so that
 * list has to be current before the listings are filtered. The result lands in gShownSpoolFiles,
 * behind a placeholder at index 0, where the grid's cell filling reads it.
 */
#include "browser/Filters.h"

#include "browser/GridCells.h"
#include "browser/GridColumns.h"
#include "browser/Tree.h"
#include "hostlink/HostLinkGlobals.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/controls/ZRVListControls.h"
#include "platform/controls/ZRVTextBox.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Strings.h"

#include <QByteArrayView>
#include <QString>
#include <string_view>

namespace browser {

namespace {

using hostlink::typPrintFileEntry;
using hostlink::typSpoolFileEntry;

// The listing's fields that the search text looks through, in this order, each whole.
struct Span {
    // Counted in bytes from 0: {154, 8} covers bytes 154 to 161 of the record.
    qsizetype offset;
    qsizetype width;
};
constexpr Span kSearchedListingFields[] = {{1, 8},   {10, 10}, {20, 10}, {40, 9},   {49, 7},
                                           {56, 6},  {62, 18}, {90, 10}, {100, 8},  {108, 8},
                                           {116, 18}, {134, 8}, {142, 7}, {149, 5}, {154, 8}};
// Then those of the first report file of its job that are not blank: program, program
// title, report title, user; joined without a separator.
constexpr Span kSearchedReportFields[] = {{44, 6}, {50, 50}, {100, 30}, {6, 8}};

constexpr Span kJobNumber = {10, 10};
constexpr Span kJobDate = {154, 8};
constexpr Span kJobName = {134, 8};
constexpr Span kProgram = {44, 6};
constexpr Span kProgramTitle = {50, 50};
constexpr Span kReportTitle = {100, 30};

// The result is a view into `bytes`, not a copy, so it must not outlive them. A field that runs
// past the end is cut short, and one that starts there is empty.
QByteArrayView FieldOf(const QByteArray& bytes, Span span)
{
    if (span.offset >= bytes.size())
        return {};
    return QByteArrayView(bytes.constData() + span.offset, std::min(span.width, bytes.size() - span.offset));
}

bool IsBlank(QByteArrayView s) { return Trimmed(s).isEmpty(); }

// The lower case of every byte, as the runtime's LCase gives it.
const std::array<char, 256>& LowerBytes()
{
    // Built once, on the first call, by lower-casing all 256 byte values together; later text then
    // costs one table look-up per byte. This relies on LCase giving back one byte for each byte it
    // gets.
    static const std::array<char, 256> table = [] {
        QByteArray all(256, '\0');
        for (int b = 0; b < 256; ++b)
            all[b] = static_cast<char>(b);
        const QByteArray lower = rt::LCase(all);
        std::array<char, 256> t{};
        for (int b = 0; b < 256; ++b)
            t[static_cast<size_t>(b)] = lower[b];
        return t;
    }();
    return table;
}

void AppendLower(std::string& out, QByteArrayView text)
{
    const std::array<char, 256>& lower = LowerBytes();
    for (char c : text)
        out.push_back(lower[static_cast<uint8_t>(c)]);
}

// Whether a report file of the listing's job has `field` equal to the choice.
bool AnyJoined(const JobIndex& index, const std::vector<typPrintFileEntry>& reports, QByteArrayView job, Span field,
               const QByteArray& choice)
{
    // The index must have been built from this same `reports` list, since its results are used as
    // positions in it. Position 0 is the placeholder, so 0 can mean both "no match" and "end of
    // the chain".
    for (int r = index.First(job); r > 0; r = index.Next(r))
        if (Trimmed(FieldOf(reports[static_cast<size_t>(r)].Bytes(), field)) == QByteArrayView(choice))
            return true;
    return false;
}

// The comparison is exact and case-sensitive, unlike the search text; only the field's padding is
// trimmed away.
bool Equal(const QByteArray& bytes, Span field, const QByteArray& choice)
{
    return Trimmed(FieldOf(bytes, field)) == QByteArrayView(choice);
}

FilterChoice ChoiceOf(controls::ZRVDropList* list)
{
    if (!list)
        rt::Raise(91);
    // The blank first item, or no choice at all, leaves the field unfiltered.
    const int item = list->ListIndex();
    if (item < 2)
        return std::nullopt;
    // Records hold code page bytes, so the choice is converted once here and can then be compared
    // byte for byte.
    return Trimmed(rt::ToCp1252(list->List(item))).toByteArray();
}

}  // namespace

std::vector<typSpoolFileEntry> FilterJobListings(const std::vector<typSpoolFileEntry>& listings,
                                                 const std::vector<typPrintFileEntry>& shownReports,
                                                 const JobFilter& filter)
{
    std::vector<typSpoolFileEntry> shown;
    shown.reserve(listings.size());
    shown.emplace_back();
    if (listings.size() < 2)
        return shown;

    std::string search;
    AppendLower(search, Trimmed(filter.search));
    // The search needs the index too, because its text includes fields of the job's first report
    // file.
    const bool joins = !search.empty() || filter.programName || filter.jobTitle || filter.reportComment;
    // One index for the whole run; without a join it is not worth making.
    const JobIndex index(joins ? shownReports : std::vector<typPrintFileEntry>{});
    std::string searched;

    for (size_t k = 1; k < listings.size(); ++k) {
        const QByteArray& bytes = listings[k].Bytes();
        const QByteArrayView job = FieldOf(bytes, kJobNumber);
        if (!search.empty()) {
            searched.clear();
            bool first = true;
            for (const Span& span : kSearchedListingFields) {
                if (!first)
                    searched.push_back(' ');
                first = false;
                AppendLower(searched, FieldOf(bytes, span));
            }
            // Only the first report file of the job adds to the searched text. It follows the last
            // listing field directly, so a field ending in "31" and a program "ABC123" read as
            // "31abc123", and a search can match across that seam.
            if (const int r = index.First(job); r > 0) {
                const QByteArray& report = shownReports[static_cast<size_t>(r)].Bytes();
                for (const Span& span : kSearchedReportFields)
                    if (!IsBlank(FieldOf(report, span)))
                        AppendLower(searched, FieldOf(report, span));
            }
            // A plain substring test: listing fields keep their padding and are parted by one
            // blank, so words from two fields match only with the exact blanks between them.
            if (std::string_view(searched).find(search) == std::string_view::npos)
                continue;
        }
        if (filter.jobDate && !Equal(bytes, kJobDate, *filter.jobDate))
            continue;
        if (filter.jclName && !Equal(bytes, kJobName, *filter.jclName))
            continue;
        if (filter.jobNumber && !Equal(bytes, kJobNumber, *filter.jobNumber))
            continue;
        // Each of these three filters may be met by a different report file of the job; no single
        // one has to meet them all. A listing whose job has no shown report file fails any of them
        // that is set.
        if (filter.programName && !AnyJoined(index, shownReports, job, kProgram, *filter.programName))
            continue;
        if (filter.jobTitle && !AnyJoined(index, shownReports, job, kProgramTitle, *filter.jobTitle))
            continue;
        if (filter.reportComment && !AnyJoined(index, shownReports, job, kReportTitle, *filter.reportComment))
            continue;
        shown.push_back(listings[k]);
    }
    return shown;
}

void SetupFilterOutputFiles(const FilterControls& controls)
{
    hostlink::HostLinkState& h = hostlink::HostLink();
    controls::ZRVDataGrid* grid = controls.grid;
    auto gridOrRaise = [grid]() -> controls::ZRVDataGrid& {
        if (!grid)
            rt::Raise(91);
        return *grid;
    };

    // Emptied first, so that an early return or a failed filter run leaves no rows of an earlier
    // list behind.
    rt::Quietly([&] { h.gShownSpoolFiles.assign(1, typSpoolFileEntry()); });
    rt::Quietly([&] { gridOrRaise().setVisible(false); });
    // No listing received: the grid stays hidden and keeps its size.
    if (h.gSpoolFiles.size() < 2)
        return;

    JobFilter filter;
    rt::Quietly([&] {
        if (!controls.search)
            rt::Raise(91);
        filter.search = Trimmed(rt::ToCp1252(controls.search->Text())).toByteArray();
    });
    // The order must match that of controls.lists, because the loop pairs them by position.
    FilterChoice* choices[] = {&filter.jobNumber,   &filter.jobDate,  &filter.jclName,
                               &filter.programName, &filter.jobTitle, &filter.reportComment};
    // Each list is read in a step of its own: one that fails leaves just its own filter unset.
    for (size_t i = 0; i < controls.lists.size(); ++i)
        rt::Quietly([&] { *choices[i] = ChoiceOf(controls.lists[i]); });

    rt::Quietly([&] { h.gShownSpoolFiles = FilterJobListings(h.gSpoolFiles, h.gShownPrintFiles, filter); });
    rt::Quietly([&] {
        // The placeholder is no row: 12 passing listings make a list of 13 and ask for 12 rows.
        gridOrRaise().SetupGrid(kGridColumnCount[kJobGrid], static_cast<int>(h.gShownSpoolFiles.size()) - 1);
    });
    rt::Quietly([&] { gridOrRaise().SetWidthMode(controls::ZRVDataGrid::kWidthModeKept); });
    rt::Quietly([&] { gridOrRaise().setVisible(true); });
    rt::Quietly([&] { gridOrRaise().ScrollToColumn(kJobColDateTime); });
}

}  // namespace browser
