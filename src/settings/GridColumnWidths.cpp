/*
 * Restores a grid's column widths from the stored settings and queues the present ones for saving.
 * Both directions go through the settings proxy and share one layout: a column count under the
 * grid's name, then one width for each column, numbered from 1. Reading corrects values that are
 * too large or too small before the grid gets them; saving raises narrow widths before they are
 * queued. The steps run inside a trace frame, and a step that reports false ends the routine.
 */
#include "settings/GridColumnWidths.h"

#include "errortrap/TraceFrame.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/RuntimeError.h"
#include "settings/MFProxy.h"
#include "settings/SettingsCatalogue.h"
#include "settings/SettingsState.h"
#include "util/ConversionRoutines.h"
#include "util/Status.h"
#include "util/UtilState.h"

#include <QString>
#include <QVariant>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace settings {

namespace {

namespace cat = catalogue;

const QString kModule = QStringLiteral("modZRVEXERequired");
const QByteArray kSelectDownloadGrid = QByteArrayLiteral("SelectDownloadGrid");

// Used where no width is stored, and in place of a stored one that does not fit 16 bits.
constexpr int32_t kDefaultWidth = 1000;
constexpr int32_t kSelectDownloadSecondWidth = 3840;
constexpr int16_t kMinWidth = 100;

void Note(const QString& text)
{
    if (util::StatusWanted(6))
        util::Add_status(6, text);
}

// Names the grid and column for a status line, with the column padded to three digits: 7 appears
// as 007.
QString Where(const QByteArray& gridName, int32_t column)
{
    return QStringLiteral("Gridname>") + QString::fromLatin1(gridName) + QStringLiteral("<column>") +
           rt::Format(column, QStringLiteral("000"));
}

// A stored number; nothing when it does not fit 32 bits.
std::optional<int32_t> Stored(MFProxy& proxy, const QByteArray& key, int32_t dflt)
{
    try {
        return util::SafeCLng(proxy.lngSettingValue(cat::kGridColumns, key, dflt));
    } catch (const rt::RuntimeError& e) {
        // Error 6 is overflow, the one case turned into an empty result; other errors go on to the
        // frame step that asked.
        if (e.Number() != 6)
            throw;
        return std::nullopt;
    }
}

// The 91 raised here is the number that GetGridColsSizes filters, which is how a missing proxy
// skips a step there.
MFProxy& ProxyOrRaise()
{
    MFProxy* proxy = Settings().gMFProxy.get();
    if (!proxy)
        rt::Raise(91);  // Object variable not set
    return *proxy;
}

}  // namespace

void GetGridColsSizes(const QByteArray& strGridName, controls::ZRVDataGrid& grd)
{
    errortrap::TraceFrame frame(kModule, QStringLiteral("Sub GetGridColsSizes"), [&] {
        return errortrap::TraceArgs().Value("strGridName", strGridName).Typed("grd", "ZRVDataGrid").Text();
    });
    // No proxy (or no list): that step is passed over.
    frame.Filter(91, errortrap::ErrorFilter::ClearAndGoOn);
    // Widths are appended below, so the list must be empty first or the old ones would stay in
    // front.
    if (!frame.Do(10, [&] { grd.ColumnWidthsClear(); }))
        return;
    // Stays 0 when the count step is passed over, so the loop does not run and the grid is left
    // with an empty width list.
    int32_t count = 0;
    if (!frame.Do(20, [&] {
            const std::optional<int32_t> stored = Stored(ProxyOrRaise(), cat::GridNumOfColsKey(strGridName), 1);
            // The upper limit also bounds the loop below. A count too big for 32 bits is treated
            // like one above the limit, and a count of 0 or less reads no widths.
            if (!stored || *stored > kMaxSavedColumns) {
                Note(QStringLiteral("GetGridColsSizes Column count cut to ") + QString::number(kMaxSavedColumns) +
                     QStringLiteral(" for Gridname>") + QString::fromLatin1(strGridName) + QLatin1Char('<'));
                count = kMaxSavedColumns;
            } else {
                count = *stored;
            }
        }))
        return;
    const bool selectDownload = strGridName == kSelectDownloadGrid;
    for (int32_t i = 1; i <= count; ++i) {
        if (!frame.Do(30, [&] {
                // The second column of SelectDownloadGrid has a wider default, 3840 instead of
                // 1000.
                const int32_t dflt = selectDownload && i == 2 ? kSelectDownloadSecondWidth : kDefaultWidth;
                const std::optional<int32_t> stored = Stored(ProxyOrRaise(), cat::GridColumnKey(strGridName, i), dflt);
                int32_t width = stored.value_or(kDefaultWidth);
                // Checked before the cast to 16 bits, which would otherwise change the number: a
                // stored 40000 is above 32767 and becomes 1000.
                if (!stored || width < std::numeric_limits<int16_t>::min() || width > std::numeric_limits<int16_t>::max()) {
                    Note(QStringLiteral("GetGridColsSizes Width out of range for ") + Where(strGridName, i));
                    width = kDefaultWidth;
                }
                // A stored 40 becomes 100. SelectDownloadGrid is exempt, so a width of 0 stays 0
                // there.
                if (!selectDownload && width < kMinWidth) {
                    Note(QStringLiteral("GetGridColsSizes Zero Width Column for ") + Where(strGridName, i));
                    width = kMinWidth;
                }
                grd.ColumnWidthsAdd(static_cast<int16_t>(width));
            }))
            return;
    }
}

void SaveGridColsSizes(const QByteArray& strGridName, controls::ZRVDataGrid& grd, bool booClearTheGridColumnWidthsOnly,
                       bool booSaveAndClearPendingUpdatesFirst)
{
    errortrap::TraceFrame frame(kModule, QStringLiteral("Sub SaveGridColsSizes"), [&] {
        return errortrap::TraceArgs()
            .Value("strGridName", strGridName)
            .Typed("grd", "ZRVDataGrid")
            .Default("booClearTheGridColumnWidthsOnly", "Boolean = False")
            .Default("booSaveAndClearPendingUpdatesFirst", "Boolean = False")
            .Text();
    });
    frame.Filter(4503, errortrap::ErrorFilter::ClearAndLeave);
    // Without a proxy, or while the program is closing, nothing is collected or queued.
    MFProxy* proxy = Settings().gMFProxy.get();
    if (!proxy || util::Util().gbooClosing)
        return;
    // Runs before this grid's own entries are queued, so they are not part of that update.
    if (booSaveAndClearPendingUpdatesFirst && !frame.Do(10, [&] { proxy->UpdateSettings(); }))
        return;
    if (!grd.SaveEnabled() || grd.WidthMode() != controls::ZRVDataGrid::kWidthModeKept)
        return;

    std::vector<int16_t> widths;
    if (!frame.Do(20, [&] {
            // The grid has to collect its widths before the list is read.
            grd.CollectColumnWidths();
            widths = grd.ColumnWidths();
        }))
        return;
    // The last column is not saved: a total of 5 saves columns 1 to 4, and a total of 0 saves
    // none.
    const int32_t saved = std::max(grd.ColumnTotal() - 1, 0);
    if (!frame.Do(30, [&] {
            if (booClearTheGridColumnWidthsOnly)
                proxy->AddSettingsUpdate(cat::kGridColumns, cat::GridNumOfColsKey(strGridName), " ", cat::kGridColumnsDesc,
                                         booSaveAndClearPendingUpdatesFirst);
            else
                cat::QueueGridNumOfCols(*proxy, strGridName, util::SafeCLng(saved), booSaveAndClearPendingUpdatesFirst);
        }))
        return;
    for (int32_t i = 1; i <= saved; ++i) {
        if (!frame.Do(40, [&] {
                if (booClearTheGridColumnWidthsOnly) {
                    proxy->AddSettingsUpdate(cat::kGridColumns, cat::GridColumnKey(strGridName, i), " ", " ", false);
                    // Leaves the step, not the loop, so the next column is blanked as well.
                    return;
                }
                // The column number is used directly as the index, so element 0 is not read. A
                // column beyond the list gets 100: with 3 elements and 4 saved columns, that is
                // columns 3 and 4.
                int16_t width = static_cast<size_t>(i) < widths.size() ? widths[static_cast<size_t>(i)] : kMinWidth;
                if (width < kMinWidth) {
                    // The stored width is raised; the grid keeps the one it shows.
                    Note(QStringLiteral("SaveGridColsSizes Zero Width Column for ") + Where(strGridName, i));
                    width = kMinWidth;
                }
                cat::QueueGridColumn(*proxy, strGridName, i, width, false);
            }))
            return;
    }
}

}  // namespace settings
