#pragma once
// Every settings row the program reads or writes: its section, its key as written, its
// default, the description written with it and the form of its value. Windows read and
// write their settings only through these, so a key is spelled in one place.
//
// Window rows keep the stored unit (twips); the windows convert.

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace settings {

class MFProxy;

namespace catalogue {

// Where a row's default comes from when it is read.
enum class DefaultFrom {
    Number,        // `number`
    Text,          // `text`
    WindowValue,   // the window's present value (or what the dialog shows)
    TaskOptions,   // from the user's task options
    NeverRead,     // written only
};

// How a row's value is written.
enum class Form {
    Str,         // " 134", "-1": a blank before a number that is not negative
    CheckMark,   // "0" or "-1"
    Plain,       // decimal without a leading blank ("300")
    Text,        // the text as the program keeps it
    TwoDigits,   // "05"
    FirstLetter, // the first letter of the choice
};

struct Row {
    const char* section;
    const char* key;       // as written; the proxy stores keys upper-cased
    DefaultFrom from;
    int32_t number;        // default for DefaultFrom::Number
    const char* text;      // default for DefaultFrom::Text
    const char* desc;      // written with the value, verbatim
    Form form;
    bool clear;            // the first update of its group passes the clear flag
    bool read;             // false: written but never read
};

inline constexpr const char* kGeneral = "GENERAL";
inline constexpr const char* kMOptions = "MOPTIONS";
inline constexpr const char* kMRoute = "MROUTE";
inline constexpr const char* kGridColumns = "GRIDCOLUMNS";

constexpr Row Win(const char* key, const char* desc, bool clear = false)
{
    return {kGeneral, key, DefaultFrom::WindowValue, 0, "", desc, Form::Str, clear, true};
}
constexpr Row Num(const char* key, int32_t dflt, const char* desc, Form form = Form::Str)
{
    return {kGeneral, key, DefaultFrom::Number, dflt, "", desc, form, false, true};
}

// Window positions, section GENERAL.
inline constexpr Row kFrmMainTop = Win("FRMMAIN.TOP", "main form - top", true);
inline constexpr Row kFrmMainLeft = Win("FRMMAIN.LEFT", "main form - left");
inline constexpr Row kFrmMainWidth = Win("FRMMAIN.WIDTH", "main form - width");
inline constexpr Row kFrmMainHeight = Win("FRMMAIN.HEIGHT", "main form - height");
inline constexpr Row kFrmReportTop = Win("FRMREPORT.TOP", "REPORT form - top", true);
inline constexpr Row kFrmReportLeft = Win("FRMREPORT.LEFT", "REPORT form - left");
inline constexpr Row kFrmReportWidth = Win("FRMREPORT.WIDTH", "REPORT form - width");
inline constexpr Row kFrmReportHeight = Win("FRMREPORT.HEIGHT", "REPORT form - height");
inline constexpr Row kFrmViewDownloadFileTop = Win("FRMVIEWDOWNLOADFILE.TOP", "report form - top");
inline constexpr Row kFrmViewDownloadFileLeft = Win("FRMVIEWDOWNLOADFILE.LEFT", "report form - left");
inline constexpr Row kFrmViewDownloadFileHeight = Win("FRMVIEWDOWNLOADFILE.HEIGHT", "report form - height");
inline constexpr Row kFrmViewDownloadFileWidth = Win("FRMVIEWDOWNLOADFILE.WIDTH", "report form - width");
// The mask editor's top is derived from the report designer's position.
inline constexpr Row kFrmMakeMaskTop = Win("FRMMAKEMASK.TOP", "MAKEMASK form - top");
inline constexpr Row kFrmMakeMaskLeft = {kGeneral, "FRMMAKEMASK.LEFT", DefaultFrom::Number, 100, "",
                                         "MAKEMASK form - left", Form::Str, false, true};
inline constexpr Row kFrmMakeMaskWidth = {kGeneral, "FRMMAKEMASK.WIDTH", DefaultFrom::Number, 14085, "",
                                          "MAKEMASK form - width", Form::Str, false, true};
inline constexpr Row kFrmMakeMaskHeight = {kGeneral, "FRMMAKEMASK.HEIGHT", DefaultFrom::Number, 2880, "",
                                           "MAKEMASK form - height", Form::Str, false, true};
inline constexpr Row kFrmAskGroupAndLineTop = Win("FRMASKGROUPANDLINE.TOP", "askgroup form - top", true);
inline constexpr Row kFrmAskGroupAndLineLeft = Win("FRMASKGROUPANDLINE.LEFT", "askgroup form - left");

// The viewer's rows by slot: "FRMVIEW" + slot digit + suffix, no blank between.
enum class ViewPlace { Top, Left, Width, Height };
QByteArray ViewerKey(int slot, ViewPlace place);
const char* ViewerDesc(ViewPlace place);  // "View form - top", ...
// Read with the window's present value as default, which also stands for a stored value
// past the 32-bit range; written in the Str form, no clear.
int32_t ReadViewer(MFProxy& proxy, int slot, ViewPlace place, int32_t windowValue);
int32_t QueueViewer(MFProxy& proxy, int slot, ViewPlace place, int32_t windowValue);

// Preferences, section GENERAL.
inline constexpr Row kUserPrintFileWidth = Num("UserPrintFileWidth", 0, "Max user print file width");
inline constexpr Row kSystemPrintFileWidth = Num("SystemPrintFileWidth", 134, "Max system print file width");
inline constexpr Row kUseLocalCopy = Num("UseLocalCopy", 0, "Use local copy?");
inline constexpr Row kDeleteAfterPrinting = Num("DeleteAfterPrinting", 2, "Delete after printing?");
inline constexpr Row kPrintDateTimeStamp = Num("PrintDateTimeStamp", 0, "Print Date and Timestamp");
inline constexpr Row kOffsetLines = Num("offsetlines", 0, "offsetlines?");
inline constexpr Row kNewFilesShowTop = Num("NewFilesShowTop", 1, "gNewFilesShowTop?");
inline constexpr Row kNewFilesPopUp = Num("NewFilesPopUp", 1, "gNewFilesPopUp?");
inline constexpr Row kDefaultSort = Num("DefaultSort", 0, "DefaultSort?");
inline constexpr Row kASCDSC = Num("ASCDSC", 0, "ASCDSC?");
inline constexpr Row kAutoCreatePDF = Num("AutoCreatePDF", 0, "AutoCreatePDF?");
inline constexpr Row kPrintersLoadFast = Num("PrintersLoadFast", 0, "PrintersLoadFast?");
inline constexpr Row kLinkPrintStdlistUsers = Num("LinkPrintStdlistUsers", 0, "LinkPrintStdlistUsers?");
inline constexpr Row kRemoveOneBlankLineonMacro3 = Num("RemoveOneBlankLineonMacro3", 1, "gRemoveOneBlankLineonMacro?");
inline constexpr Row kUseNetExcelWord3 = Num("UseNetExcelWord3", 1, "UseNetExcelWord?");
inline constexpr Row kWordFontSize = Num("WordFontSize", 5, "WordFontSize?");
inline constexpr Row kWordOrient = Num("WordOrient", 0, "WordOrient?");
inline constexpr Row kWordFontName = {kGeneral, "WordFontName", DefaultFrom::Text, 0, "Courier New", "WordFontName?",
                                      Form::Text, false, true};
// Read only when the user's task options allow it; see SaveLocalKeepsCopies.
inline constexpr Row kSaveLocal = Num("SaveLocal", 2, "SaveLocal?");
inline constexpr Row kCheckForFiles2 = Num("CheckForFiles2", 1, "CheckForFiles time");
// Written as a number, read as text, shown with two decimals.
inline constexpr Row kDefaultFontSize = {kGeneral, "DefaultFontSize", DefaultFrom::Text, 0, "7.50",
                                         "strDefaultFontSize time", Form::Str, false, true};
// Default from the task options; see MaxMonthsDefault.
inline constexpr Row kMaxMonths3 = {kGeneral, "MaxMonths3", DefaultFrom::TaskOptions, 0, "",
                                    "Max months to look back for print files", Form::Str, false, true};
inline constexpr Row kLoadUsers1 = Num("LoadUsers1", 0, "Load user names");
inline constexpr Row kLoadFiles1 = Num("LoadFiles1", 0, "Auto load files");
inline constexpr Row kPreviewModeLimit = Num("PreviewModeLimit", 300, "gstrPreviewModeLimit", Form::Plain);
inline constexpr Row kPreviewMode = Num("PreviewMode", 1, "gstrPreviewMode", Form::Plain);
inline constexpr Row kPositionSearch = Num("PositionSearch", 0, "gstrPositionSearch", Form::Plain);
inline constexpr Row kPositionSearchLines = Num("PositionSearchLines", 10, "gstrPositionSearchLines", Form::Plain);
inline constexpr Row kOneDayOnly = Num("OneDayOnly", 0, "glngOneDayOnly");
inline constexpr Row kDELIMITER = Num("DELIMITER", 0, "Default Delimiter");

// The main window's tree options, section MOPTIONS: default is the menu's present mark.
inline constexpr Row kMnuLines = {kMOptions, "frmMain.mnuLines", DefaultFrom::WindowValue, 0, "", "lines - enabled",
                                  Form::CheckMark, false, true};
inline constexpr Row kMnuRoot = {kMOptions, "frmMain.mnuRoot", DefaultFrom::WindowValue, 0, "", "roots - enabled",
                                 Form::CheckMark, false, true};
inline constexpr Row kMnuHotTracking = {kMOptions, "frmMain.mnuHotTracking", DefaultFrom::WindowValue, 0, "",
                                        "hot tracking - enabled", Form::CheckMark, false, true};
inline constexpr Row kMnuPlusandLinus = {kMOptions, "frmMain.mnuPlusandLinus", DefaultFrom::NeverRead, 0, "",
                                         "Plus and Minus - enabled", Form::CheckMark, false, false};

// The route dialog, section MROUTE, in write order; the first write clears.
inline constexpr Row kRoutePrinter = {kMRoute, "PRINTER", DefaultFrom::WindowValue, 0, "", "PRINTER NAME", Form::Text,
                                      true, true};
inline constexpr Row kRouteFormatFile = {kMRoute, "FORMATFILE", DefaultFrom::WindowValue, 0, "", "FORMAT FILE",
                                         Form::Text, false, true};
inline constexpr Row kRouteSpecialForms = {kMRoute, "SPECIALFORMS", DefaultFrom::Text, 0, "", "SPECIALFORMS",
                                           Form::Text, false, true};
inline constexpr Row kRouteEnvironment = {kMRoute, "ENVIRONMENT", DefaultFrom::Text, 0, "", "ENVIRONMENT", Form::Text,
                                          false, true};
inline constexpr Row kRouteDeleteFile = {kMRoute, "DELETEFILE", DefaultFrom::NeverRead, 0, "", "DELETE FILE",
                                         Form::FirstLetter, false, false};
inline constexpr Row kRouteCopies = {kMRoute, "COPIES", DefaultFrom::WindowValue, 0, "", "COPIES", Form::TwoDigits,
                                     false, true};
inline constexpr Row kRouteOutPri = {kMRoute, "OUTPRI", DefaultFrom::WindowValue, 0, "", "OUTPRI", Form::TwoDigits,
                                     false, true};
inline constexpr std::array<const Row*, 7> kRouteWriteOrder = {&kRoutePrinter,     &kRouteFormatFile, &kRouteSpecialForms,
                                                               &kRouteEnvironment, &kRouteDeleteFile, &kRouteCopies,
                                                               &kRouteOutPri};

// Grid column widths, section GRIDCOLUMNS.
inline constexpr const char* kGridColumnsDesc = "GridColumns";
inline constexpr const char* kGridColumnSizeDesc = "GridColumn Size";
QByteArray GridNumOfColsKey(const QByteArray& gridName);
QByteArray GridColumnKey(const QByteArray& gridName, int column);  // name + three digits
// The main window's probes, default 0: 0 means no widths are saved for that grid.
inline constexpr Row kGridProbe0 = {kGridColumns, "qdegItems0001", DefaultFrom::Number, 0, "", "GridColumn Size",
                                    Form::Str, false, true};
inline constexpr Row kGridProbe1 = {kGridColumns, "qdegItems1001", DefaultFrom::Number, 0, "", "GridColumn Size",
                                    Form::Str, false, true};
inline constexpr Row kGridProbe2 = {kGridColumns, "qdegItems2001", DefaultFrom::Number, 0, "", "GridColumn Size",
                                    Form::Str, false, true};
inline constexpr Row kGridProbe3 = {kGridColumns, "qdegItems3001", DefaultFrom::Number, 0, "", "GridColumn Size",
                                    Form::Str, false, true};

// Every fixed row above (not the viewer's or the built grid keys).
const std::vector<const Row*>& AllRows();

// Value writers, one per form.
QByteArray WriteStr(int32_t value);      // " 134", "-1"
QByteArray WriteStr(double value);       // " 7.5"
QByteArray WriteCheck(bool checked);     // "-1" or "0"
QByteArray WritePlain(int32_t value);    // "300"
QByteArray WriteTwoDigits(int32_t value);  // "05"
QByteArray WriteFirstLetter(const QByteArray& choice);

// Reading and queuing a row through the proxy. The default applies when no row is
// held; for rows whose default is fixed, pass the catalogue's (DefaultNumber/Text). A
// window's place or size ("FRM..." rows) stored past the 32-bit range reads as the default.
int32_t ReadNumber(MFProxy& proxy, const Row& row, int32_t dflt);
QByteArray ReadText(MFProxy& proxy, const Row& row, const QByteArray& dflt);
int32_t DefaultNumber(const Row& row);
QByteArray DefaultText(const Row& row);
// Queues `value` (already in the row's form); `clear` defaults to the row's clear flag.
int32_t Queue(MFProxy& proxy, const Row& row, const QByteArray& value);
int32_t Queue(MFProxy& proxy, const Row& row, const QByteArray& value, bool clear);
// Grid keys carry their own descriptions.
int32_t QueueGridNumOfCols(MFProxy& proxy, const QByteArray& gridName, int32_t count, bool clear);
int32_t QueueGridColumn(MFProxy& proxy, const QByteArray& gridName, int column, int32_t width, bool clear);

// Asks again for the four sections the program reads ("GENERAL" starting a new batch);
// sent by the caller's GetRequestedSettings.
void RequestProgramSections(MFProxy& proxy);

// "SaveLocal": 3 keeps the local copies when the program closes; 0, 2 (and anything
// else) remove them.
bool SaveLocalKeepsCopies(int32_t value);
// "MaxMonths3": the task options' value, 2 when below 1 or above 60.
int32_t MaxMonthsDefault(int32_t fromTaskOptions);

}  // namespace catalogue
}  // namespace settings
