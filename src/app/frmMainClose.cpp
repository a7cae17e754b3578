// The main window's closing (settings queued, local copies removed, shutdown) and its File
// menu.

#include "app/AppState.h"
#include "app/CloseDown.h"
#include "app/CommandSeams.h"
#include "app/LocalCopies.h"
#include "app/frmMain.h"
#include "errortrap/TraceFrame.h"
#include "hostlink/HostLinkGlobals.h"
#include "platform/controls/Form.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/controls/ZRVListControls.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Events.h"
#include "platform/runtime/Numbers.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/shell/MsgBox.h"
#include "settings/MFProxy.h"
#include "settings/SettingsCatalogue.h"
#include "settings/SettingsState.h"
#include "ui/frmStatus.h"
#include "ui/modSystray.h"
#include "util/DiagnosticLog.h"
#include "util/Status.h"
#include "util/UtilState.h"

#include <QAction>
#include <QByteArray>
#include <QString>
#include <QTableView>
#include <cstdint>
#include <exception>
#include <iterator>
#include <utility>
#include <vector>

namespace app {

namespace {

// Turns the current preferences into catalogue rows, queues them with the settings proxy, saves
// the changed grid widths, removes local copies and then calls CloseDown, which sends what was
// queued. That order matters, as a row queued after CloseDown would miss the sending. The closing
// steps that may fail run inside Skip, so one failure does not hold up the rest. The shared flag
// gbooClosing ends a second unload early and keeps Change User from opening windows or loading
// users once the close has begun.
const QString kForm = QStringLiteral("TolqafrmMain");

namespace cat = settings::catalogue;
using QueuedRow = std::pair<const cat::Row*, QByteArray>;

// A step of the closing that fails is passed over and the next one runs.
template <class Step>
void Skip(Step&& step)
{
    // A throw abandons the rest of that step only, and what it had already done stands. Exceptions
    // outside these two kinds still get through, so a step should not throw them.
    try {
        step();
    } catch (const rt::RuntimeError&) {
    } catch (const std::exception&) {
    }
}

// A value in the form its row is written in.
QueuedRow QueuedNumber(const cat::Row& row, int32_t value)
{
    // The pair keeps the address of the row, not a copy, so the row must outlive the queueing, as
    // the catalogue's constants do. CheckMark reduces the value to zero or nonzero, so 1 and -1
    // are written alike; forms without a case are written by WriteStr.
    switch (row.form) {
    case cat::Form::CheckMark: return {&row, cat::WriteCheck(value != 0)};
    case cat::Form::Plain: return {&row, cat::WritePlain(value)};
    case cat::Form::TwoDigits: return {&row, cat::WriteTwoDigits(value)};
    default: return {&row, cat::WriteStr(value)};
    }
}

// A preference kept as text: as the text itself, unless its row is written as a number
// (" 1", " 7.5").
QueuedRow Text(const cat::Row& row, const QString& value)
{
    // Only Form::Str is read as a number. A row of another form, TwoDigits included, gets the text
    // unchanged in code page 1252.
    if (row.form == cat::Form::Str)
        return {&row, cat::WriteStr(rt::Val(QStringView(value)))};
    return {&row, rt::ToCp1252(value)};
}

// Checked counts as -1. A CheckMark row writes that as a tick, but a row of another form would
// receive the number -1 itself.
QueuedRow Check(const cat::Row& row, const QAction* item) { return QueuedNumber(row, item->isChecked() ? -1 : 0); }

bool NormalState(const QWidget* w)
{
    // Any one of the three flags makes this false. The place of a minimized, maximized or
    // full-screen window is then not queued.
    return !(w->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

// The window's place, only in its normal state (the first row clears the earlier ones),
// then the preferences and the View menu's tree choices.
std::vector<QueuedRow> RowsToSave(const frmMain& w)
{
    const AppState& a = State();
    const hostlink::HostLinkState& h = hostlink::HostLink();
    std::vector<QueuedRow> rows;
    if (NormalState(&w)) {
        // Measured in twips, 1440 to the inch, and not in pixels. The top goes in first because
        // its row clears the earlier ones; moved further down, it would take the other three with
        // it.
        rows.push_back(QueuedNumber(cat::kFrmMainTop, w.TwipsTop()));
        rows.push_back(QueuedNumber(cat::kFrmMainLeft, w.TwipsLeft()));
        rows.push_back(QueuedNumber(cat::kFrmMainWidth, w.TwipsWidth()));
        rows.push_back(QueuedNumber(cat::kFrmMainHeight, w.TwipsHeight()));
    }
    // Queued whatever state the window is in. The values are read here in one go, so an error in
    // reading a single one leaves the function without any rows.
    const QueuedRow preferences[] = {
        QueuedNumber(cat::kUserPrintFileWidth, a.glngUserPrintFileWidth),
        QueuedNumber(cat::kSystemPrintFileWidth, a.glngSystemPrintFileWidth),
        QueuedNumber(cat::kSaveLocal, a.glngSaveLocal),
        QueuedNumber(cat::kDefaultSort, h.glngDefaultSort),
        QueuedNumber(cat::kASCDSC, h.glngASCDSC),
        QueuedNumber(cat::kAutoCreatePDF, h.glngAutoCreatePDF),
        QueuedNumber(cat::kPrintersLoadFast, a.glngPrintersLoadFast),
        QueuedNumber(cat::kLinkPrintStdlistUsers, a.glngLinkPrintStdlistUsers),
        QueuedNumber(cat::kRemoveOneBlankLineonMacro3, h.gRemoveOneBlankLineonMacro),
        QueuedNumber(cat::kUseNetExcelWord3, a.glngUseNetExcelWord),
        QueuedNumber(cat::kWordFontSize, a.glngWordFontSize),
        QueuedNumber(cat::kWordOrient, a.glngWordOrient),
        Text(cat::kWordFontName, a.gstrWordFontName),
        QueuedNumber(cat::kOffsetLines, h.glngOffsetLines),
        QueuedNumber(cat::kNewFilesShowTop, h.gNewFilesShowTop),
        QueuedNumber(cat::kNewFilesPopUp, h.gNewFilesPopUp),
        QueuedNumber(cat::kUseLocalCopy, a.glngUseLocalCopy),
        QueuedNumber(cat::kDeleteAfterPrinting, a.glngDeleteAfterPrinting),
        QueuedNumber(cat::kCheckForFiles2, a.glngCheckForFiles),
        Text(cat::kDefaultFontSize, a.strDefaultFontSize),
        QueuedNumber(cat::kPrintDateTimeStamp, a.glngPrintDateTimeStamp),
        QueuedNumber(cat::kMaxMonths3, h.glngMaxMonths),
        Text(cat::kLoadUsers1, h.gstrLoadUsers),
        Text(cat::kLoadFiles1, h.gstrLoadFiles),
        Text(cat::kPreviewModeLimit, a.gstrPreviewModeLimit),
        Text(cat::kPreviewMode, a.gstrPreviewMode),
        QueuedNumber(cat::kOneDayOnly, a.glngOneDayOnly),
        Text(cat::kPositionSearch, a.gstrPositionSearch),
        Text(cat::kPositionSearchLines, a.gstrPositionSearchLines),
        Check(cat::kMnuLines, w.mnuView(0)),
        Check(cat::kMnuRoot, w.mnuView(1)),
        Check(cat::kMnuHotTracking, w.mnuView(2)),
        Check(cat::kMnuPlusandLinus, w.mnuView(3)),
    };
    rows.insert(rows.end(), std::begin(preferences), std::end(preferences));
    return rows;
}

}  // namespace

void frmMain::Form_QueryUnload(int& Cancel, int UnloadMode)
{
    // Cancel is traced but not written, so it keeps the value it came with.
    errortrap::TraceFrame frame(kForm, QStringLiteral("Sub Form_QueryUnload"), [&] {
        return errortrap::TraceArgs().Value("Cancel", Cancel).Value("UnloadMode", UnloadMode).Text();
    });
    // Every reason to unload is accepted; the window goes out of sight at once.
    Skip([] { util::Add_status(0, QStringLiteral("Form_QueryUnload")); });
    Skip([this] { Hide(); });
    // Lets the hiding take effect on the screen before the slower work of Form_Unload begins.
    Skip([] { rt::DoEvents(); });
}

void frmMain::Form_Unload(int& Cancel)
{
    errortrap::TraceFrame frame(kForm, QStringLiteral("Sub Form_Unload"),
                                [&] { return errortrap::TraceArgs().Value("Cancel", Cancel).Text(); });
    Skip([] { util::Add_status(0, QStringLiteral("Start saving settings")); });
    // Stands before the gbooClosing test, so the tray icon also goes when the shutdown is what
    // unloads this window.
    Skip([this] { ui::RemoveTrayIcon(hWnd()); });
    // The shutdown is unloading every window: it saves nothing and is not started again.
    if (util::Util().gbooClosing)
        return;

    std::vector<QueuedRow> rows;
    // The vector is assigned only when RowsToSave returns. If it throws, rows stays empty, no
    // preference is queued, and the closing goes on with the grids.
    Skip([&] { rows = RowsToSave(*this); });
    for (const QueuedRow& row : rows)
        Skip([&] {
            // Each row is a step of its own, so one that fails does not take the others with it.
            // Without a proxy nothing is queued and nothing is reported.
            if (settings::MFProxy* proxy = settings::Settings().gMFProxy.get())
                cat::Queue(*proxy, *row.first, row.second);
        });

    MainWindowGlobals& g = State();
    // Covers the four file grids, though the flag array has six entries. If only entry 2 is set,
    // the single call made is for "qdegItems2" with grid 2.
    for (int i = 0; i <= 3; ++i)
        Skip([&] {
            if (g.gbooGridColsChanged[static_cast<size_t>(i)])
                Seams().SaveGridColsSizes("qdegItems" + QByteArray::number(i), qdegItems(i));
        });
    // Clears all six flags, also for a grid whose save failed, so a failed save is not tried
    // again.
    g.gbooGridColsChanged.fill(false);
    Skip([] { util::Add_status(1, QStringLiteral("Done saving settings")); });

    Skip([this] { Hide(); });
    Skip([] { rt::DoEvents(); });
    Skip([&g] { RemoveLocalCopies(g.glngSaveLocal); });
    // It sends the rows queued here before it unloads the windows.
    Skip([] { modMain::CloseDown(); });
}

void frmMain::mnuFileChangeUser_Click()
{
    errortrap::TraceFrame frame(kForm, QStringLiteral("Sub mnuFileChangeUser_Click"), QStringLiteral("()"));
    hostlink::HostLinkState& h = hostlink::HostLink();
    // Read once, before any box lets events run; the log line below writes this number even if the
    // list has changed since.
    const int count = ZRVDLUsers()->ListCount();
    bool ask = false;
    // All three must hold: the preference reads as 0, a full load has not been asked for, and the
    // list has fewer than 3 entries. With 2 entries the question appears; with 3 the command goes
    // straight to the selection window.
    if (!frame.Do(1, [&] { ask = rt::Val(QStringView(h.gstrLoadUsers)) == 0 && !h.gbooLoadUsersNow && count < 3; }))
        return;
    if (ask) {
        // Starts as No, so the full load needs an actual Yes.
        int answer = shell::ResultNo;
        // The boxes let events run: once the close has begun no window opens and nothing loads.
        if (!frame.Do(2, [&] {
                answer = shell::MsgBox(QStringLiteral("'All Users available to you' haven't been loaded (User "
                                                      "preference setting), do you want to load all users now?"),
                                       shell::YesNo, QStringLiteral("Load Skarnel Users List..."));
            }) ||
            util::Util().gbooClosing)
            return;
        if (answer == shell::ResultYes) {
            // The user list is asked for anew with every user; the window waits for it.
            frame.Do(3, [] {
                shell::MsgBox(QStringLiteral("Please wait for Skarnel to refresh before using 'Select Users'"),
                              shell::Information, QStringLiteral("Loading Users"));
            });
            // Tested again because the second box lets events run too, and the close may have
            // begun while it was open.
            if (util::Util().gbooClosing)
                return;
            frame.Do(4, [&] {
                util::WriteToLogFile(QStringLiteral("Tolqa mnuFileChangeUser_Click Load all users. gbooLoadUsersNow>") +
                                     (h.gbooLoadUsersNow ? QStringLiteral("True") : QStringLiteral("False")) +
                                     QStringLiteral("<gstrLoadUsers>") + h.gstrLoadUsers +
                                     QStringLiteral("<zrvdlusers.listcount>") + QString::fromLatin1(rt::Str(count)));
            });
            // Set before the refresh is requested, so the refresh can see it. While it stays set,
            // the test at the top is false and the question is not repeated.
            h.gbooLoadUsersNow = true;
            frame.Do(5, [] { Seams().RefreshFiles(true); });
            // The selection window is not opened on this road; the user chooses the command again
            // once the list is there.
            return;
        }
    }
    frame.Do(6, [] { Seams().ShowChangeUser(); });
}

void frmMain::mnuFilePref_Click() { Seams().ShowUserPref(); }

void frmMain::mnuStatus_Click(int /*Index*/) { controls::FormInstance<ui::frmStatus>().Show(false); }

void frmMain::mnuFileExit_Click()
{
    errortrap::TraceFrame frame(kForm, QStringLiteral("Sub mnuFileExit_Click"), QStringLiteral("()"));
    // Not set, or not to be unloaded from here: nothing happens and nothing is said.
    frame.Filter(91, errortrap::ErrorFilter::ClearAndLeave).Filter(365, errortrap::ErrorFilter::ClearAndLeave);
    // The filters have to be registered before this step, since they decide what happens to an
    // error raised inside it. Saving and shutdown are left to the unload handlers above.
    frame.Do(1, [this] { Unload(controls::FormCode); });
}

}  // namespace app
