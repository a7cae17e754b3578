/*
 * Turns catalogue rows into calls on the settings proxy and back. A read hands the proxy a
 * section, a key and the caller's default, and window placements take a path that tolerates
 * numbers too large to hold. A write has two steps: a writer turns the value into its stored text,
 * then a queue function passes that text on with the row's description and clear flag. Viewer and
 * grid keys are built at run time, so they have their own functions beside the fixed rows.
 * Requests and updates are only queued here; the caller makes the proxy send them.
 */
#include "settings/SettingsCatalogue.h"

#include "platform/runtime/Format.h"
#include "platform/runtime/Numbers.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Strings.h"
#include "settings/MFProxy.h"

namespace settings::catalogue {

namespace {

// Both arrays are indexed by the numeric value of ViewPlace, so their order must stay Top, Left,
// Width, Height. ViewPlace::Width is 2 and picks ".WIDTH" and "View form - width".
const char* const kViewSuffix[] = {".TOP", ".LEFT", ".WIDTH", ".HEIGHT"};
const char* const kViewDesc[] = {"View form - top", "View form - left", "View form - width", "View form - height"};

// A window's place or size as stored. A value no window can take (past the 32-bit range,
// which the proxy raises as an overflow) reads as the window's default, as a missing one
// does: a bad stored row must not keep a window from loading.
int32_t ReadPlacement(MFProxy& proxy, const QByteArray& section, const QByteArray& key, int32_t windowValue)
{
    try {
        return proxy.lngSettingValue(section, key, windowValue);
    } catch (const rt::RuntimeError& e) {
        // Only number 6, the overflow, falls back to the window's value; every other error goes on
        // to the caller.
        if (e.Number() != 6)
            throw;
        return windowValue;
    }
}

// The test is case-sensitive: "FRMMAIN.TOP" passes, while the menu row "frmMain.mnuLines" does not
// and is read as an ordinary number.
bool IsWindowRow(const Row& row) { return QByteArrayView(row.key).startsWith("FRM"); }

}  // namespace

QByteArray ViewerKey(int slot, ViewPlace place)
{
    // Slot 1 with ViewPlace::Left gives "FRMVIEW1.LEFT".
    return QByteArrayLiteral("FRMVIEW") + QByteArray::number(slot) + kViewSuffix[static_cast<int>(place)];
}

const char* ViewerDesc(ViewPlace place) { return kViewDesc[static_cast<int>(place)]; }

int32_t ReadViewer(MFProxy& proxy, int slot, ViewPlace place, int32_t windowValue)
{
    return ReadPlacement(proxy, kGeneral, ViewerKey(slot, place), windowValue);
}

int32_t QueueViewer(MFProxy& proxy, int slot, ViewPlace place, int32_t windowValue)
{
    return proxy.AddSettingsUpdate(kGeneral, ViewerKey(slot, place), rt::Str(windowValue), ViewerDesc(place), false);
}

QByteArray GridNumOfColsKey(const QByteArray& gridName) { return gridName + "NumOfCols"; }

QByteArray GridColumnKey(const QByteArray& gridName, int column)
{
    // Padding to three digits makes column 1 of "qdegItems0" the key "qdegItems0001", the one
    // kGridProbe0 reads.
    return gridName + rt::Format(column, QStringLiteral("000")).toLatin1();
}

void RequestProgramSections(MFProxy& proxy)
{
    // The empty key asks for the whole section. Only this first request passes true, so the three
    // after it join its batch.
    proxy.AddSettingsRequest(kGeneral, {}, true);
    for (const char* section : {kMOptions, kMRoute, kGridColumns})
        proxy.AddSettingsRequest(section, {}, false);
}

const std::vector<const Row*>& AllRows()
{
    // Built once, on the first call. The list is kept by hand, so a new fixed row must be added
    // here as well.
    static const std::vector<const Row*> rows = {
        &kFrmMainTop, &kFrmMainLeft, &kFrmMainWidth, &kFrmMainHeight,
        &kFrmReportTop, &kFrmReportLeft, &kFrmReportWidth, &kFrmReportHeight,
        &kFrmViewDownloadFileTop, &kFrmViewDownloadFileLeft, &kFrmViewDownloadFileHeight, &kFrmViewDownloadFileWidth,
        &kFrmMakeMaskTop, &kFrmMakeMaskLeft, &kFrmMakeMaskWidth, &kFrmMakeMaskHeight,
        &kFrmAskGroupAndLineTop, &kFrmAskGroupAndLineLeft,
        &kUserPrintFileWidth, &kSystemPrintFileWidth, &kUseLocalCopy, &kDeleteAfterPrinting, &kPrintDateTimeStamp,
        &kOffsetLines, &kNewFilesShowTop, &kNewFilesPopUp, &kDefaultSort, &kASCDSC, &kAutoCreatePDF,
        &kPrintersLoadFast, &kLinkPrintStdlistUsers, &kRemoveOneBlankLineonMacro3, &kUseNetExcelWord3,
        &kWordFontSize, &kWordOrient, &kWordFontName, &kSaveLocal, &kCheckForFiles2, &kDefaultFontSize,
        &kMaxMonths3, &kLoadUsers1, &kLoadFiles1, &kPreviewModeLimit, &kPreviewMode, &kPositionSearch,
        &kPositionSearchLines, &kOneDayOnly, &kDELIMITER,
        &kMnuLines, &kMnuRoot, &kMnuHotTracking, &kMnuPlusandLinus,
        &kRoutePrinter, &kRouteFormatFile, &kRouteSpecialForms, &kRouteEnvironment, &kRouteDeleteFile,
        &kRouteCopies, &kRouteOutPri,
        &kGridProbe0, &kGridProbe1, &kGridProbe2, &kGridProbe3,
    };
    return rows;
}

QByteArray WriteStr(int32_t value) { return rt::Str(value); }
QByteArray WriteStr(double value) { return rt::Str(value); }
QByteArray WriteCheck(bool checked) { return checked ? QByteArrayLiteral("-1") : QByteArrayLiteral("0"); }
QByteArray WritePlain(int32_t value) { return QByteArray::number(value); }
QByteArray WriteTwoDigits(int32_t value) { return rt::Format(value, QStringLiteral("00")).toLatin1(); }
QByteArray WriteFirstLetter(const QByteArray& choice) { return rt::Left(choice, 1); }

// Returns the field whatever row.from says. For a WindowValue or TaskOptions row that is just 0,
// so callers must supply the default themselves.
int32_t DefaultNumber(const Row& row) { return row.number; }
QByteArray DefaultText(const Row& row) { return QByteArray(row.text); }

int32_t ReadNumber(MFProxy& proxy, const Row& row, int32_t dflt)
{
    // For rows outside the window group, an overflow error reaches the caller.
    if (IsWindowRow(row))
        return ReadPlacement(proxy, row.section, row.key, dflt);
    return proxy.lngSettingValue(row.section, row.key, dflt);
}

QByteArray ReadText(MFProxy& proxy, const Row& row, const QByteArray& dflt)
{
    return proxy.strSettingValue(row.section, row.key, dflt);
}

int32_t Queue(MFProxy& proxy, const Row& row, const QByteArray& value) { return Queue(proxy, row, value, row.clear); }

int32_t Queue(MFProxy& proxy, const Row& row, const QByteArray& value, bool clear)
{
    // row.form is not consulted: the value goes out as given, so the caller must pick the matching
    // writer.
    return proxy.AddSettingsUpdate(row.section, row.key, value, row.desc, clear);
}

// Grid widths are stored as plain decimal text ("0", "1500"); rows that earlier runs wrote with
// a leading blank still read back, as every number row does.
int32_t QueueGridNumOfCols(MFProxy& proxy, const QByteArray& gridName, int32_t count, bool clear)
{
    return proxy.AddSettingsUpdate(kGridColumns, GridNumOfColsKey(gridName), WritePlain(count), kGridColumnsDesc, clear);
}

int32_t QueueGridColumn(MFProxy& proxy, const QByteArray& gridName, int column, int32_t width, bool clear)
{
    return proxy.AddSettingsUpdate(kGridColumns, GridColumnKey(gridName, column), WritePlain(width), kGridColumnSizeDesc,
                                   clear);
}

// A missing row reads as kSaveLocal's default of 2, which gives false.
bool SaveLocalKeepsCopies(int32_t value) { return value == 3; }

int32_t MaxMonthsDefault(int32_t fromTaskOptions)
{
    // Both limits are included: 1 and 60 are kept, 0 and 61 become 2.
    return fromTaskOptions < 1 || fromTaskOptions > 60 ? 2 : fromTaskOptions;
}

}  // namespace settings::catalogue
