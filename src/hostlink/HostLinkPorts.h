#pragma once
// The windows and procedures that the host link's replies reach. The link owns no window
// (the window folders build on it): each neighbour plugs itself in here. Until it does, its
// port does nothing, or keeps in memory what the replies put into its lists.

#include "platform/controls/ListControl.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace hostlink {

class typPrintFileEntry;
class typSpoolFileEntry;

// A list control as the replies use it: entries numbered from 1, texts with tags, a current
// entry whose setting from code runs the list's item-selected handler at once, and a
// selection mark per entry for the multi-select lists.
class ListPort : public controls::ListControl {
public:
    virtual int AddItem(const QString& text) = 0;  // the new entry's number
    virtual QString List(int item) const = 0;
    virtual void SetListItemTag(int item, const QString& tag) = 0;
    virtual int Find(const QString& text) const = 0;  // -1 when absent
    virtual int ListIndex() const = 0;                // -1 for none
    virtual void SetListIndex(int item) = 0;
    virtual bool Selected(int item) const = 0;
    virtual void SetSelected(int item, bool selected) = 0;
};

// The progress window, window enabling and the tray icon.
class FeedbackPort {
public:
    virtual ~FeedbackPort() = default;
    // The progress window with the title "Skarnel   Initializing...", no increment, no
    // automatic hiding and no wait caption; a negative percent closes it.
    virtual void SetSplash(const QString& /*caption*/, int /*percent*/) {}
    virtual void BlockStatusMessages(bool /*block*/) {}
    virtual void EnableAllForms(bool /*enable*/) {}
    virtual void MakeMainWindowAlwaysTopThenNormal() {}
    virtual void AddTrayIcon(const QString& /*tip*/) {}
    virtual void ShowTrayBalloon(const QString& /*text*/, const QString& /*title*/) {}
    // The screen's pointer: the hourglass while busy, else the default.
    virtual void SetBusyPointer(bool /*busy*/) {}
};

// The six filter drop-lists of the job-listing tab.
enum class FilterList { JobNumber, JobDate, JCLName, ProgramName, JobTitle, ReportComment };

// What the replies touch of the main window.
class MainWindowPort {
public:
    virtual ~MainWindowPort();
    virtual void SetLabel1(const QString& /*caption*/) {}
    virtual bool Visible() { return visible_; }
    virtual bool Enabled() { return enabled_; }
    virtual void SetEnabled(bool enabled) { enabled_ = enabled; }
    virtual void Show() { visible_ = true; }
    virtual bool Minimized() { return false; }
    virtual void RestoreNormal() {}
    virtual int Tab() { return tab_; }
    virtual void SetTab(int tab) { tab_ = tab; }
    // Whether tab `tab` of SSTabItems is both enabled and visible.
    virtual bool TabEnabledAndVisible(int /*tab*/) { return true; }
    virtual void SSTabItems_Click(int /*previousTab*/) {}
    virtual void SetTimer1(bool /*running*/) {}
    virtual void SetStatusMess(const QString& /*text*/, int /*panel*/, int /*seconds*/) {}
    virtual void SetTreeVisible(bool /*visible*/) {}
    // The grids qdegItems(0) (report files) and qdegItems(1) (job listings).
    virtual void SetGridVisible(int /*grid*/, bool /*visible*/) {}
    virtual void GridClear(int /*grid*/) {}
    virtual void GridSize(int /*grid*/, int /*rows*/, int /*columns*/) {}
    virtual void GridColumn(int /*grid*/, int /*column*/) {}
    virtual void GridSetFocus(int /*grid*/) {}
    // The user drop-list ZRVDLUsers; its item-selected handler is the browser's.
    virtual ListPort& ZRVDLUsers();
    virtual ListPort& Filter(FilterList which);

private:
    bool visible_ = false;
    bool enabled_ = true;
    int tab_ = 0;
    std::unique_ptr<ListPort> users_;
    std::vector<std::unique_ptr<ListPort>> filters_;
};

// The print-file browser.
class BrowserPort {
public:
    virtual ~BrowserPort() = default;
    virtual void SetupTree() {}
    virtual void SetupFilterOutputFiles() {}
    virtual void AddUserToList() {}
    virtual void RefreshFiles(bool /*booDoExtraRefresh*/) {}
    virtual void ZRVDLUsers_ItemSelected(int /*ItemIndex*/, bool /*UserGenerated*/) {}
    // The report-file list's end or failure reply has been handled: a reload is over.
    virtual void ReportListEnded() {}
    // A reload of the lists is under way (it ends with the report-file list).
    virtual bool ReloadRunning() { return false; }
    // What the lists show of a file changed (see ListedFiles): a report file leaves
    // gPrintFiles or comes back into it, in the list's order; a job listing gSpoolFiles.
    // The report file of that number in gPrintFiles; null for none.
    virtual typPrintFileEntry* ListedReport(const QByteArray& number);
    virtual void RemoveReport(const QByteArray& number);
    virtual void RestoreReport(const typPrintFileEntry& record);
    virtual void RemoveListing(const QByteArray& id);
    virtual void RestoreListing(const typSpoolFileEntry& record);
    // The row of a report file shows its record's fields again.
    virtual void ShowReportFile(const QByteArray& /*number*/) {}
    // The shown lists and their grids are built again from gPrintFiles (gSpoolFiles).
    virtual void ShowNewList() {}
    virtual void ShowNewSpoolFileList() {}
};

// The start-up chain's procedures that the replies call.
class StartupPort {
public:
    virtual ~StartupPort() = default;
    virtual void SetUser() {}
    virtual void SetLookBackDate() {}
    virtual bool CanSeeServerUser(const QByteArray& /*name*/) { return false; }
    // The host left a request of the start unanswered for the connection wait time: the
    // start ends as it does when the host's ready never comes, with its box.
    virtual void HostDidNotAnswer() {}
};

// The user-selection window's three lists, the program-wide user store.
class UserStorePort {
public:
    virtual ~UserStorePort();
    virtual ListPort& lstServerUser();
    virtual ListPort& lstTVNUser();
    virtual ListPort& lstTVNUserDesc();
    virtual void AddTVNUser(const QByteArray& /*serverUser*/) {}
    virtual void ResetTVNListSelection() {}

private:
    std::unique_ptr<ListPort> server_, tvn_, tvnDesc_;
};

// The viewer windows of the nine view slots (1..9); a slot without a viewer answers false and
// ignores the rest.
class ViewerPort {
public:
    virtual ~ViewerPort() = default;
    virtual bool Exists(int /*slot*/) { return false; }
    // Which viewer window the slot holds: a retrieval belongs to the one that asked for it.
    virtual uint64_t Holder(int /*slot*/) { return 0; }
    virtual bool Visible(int /*slot*/) { return false; }
    // Its "Cancel load" button is still shown (the user has not cancelled).
    virtual bool CancelLoadVisible(int /*slot*/) { return false; }
    // The main window's view-toolbar button of the slot is visible.
    virtual bool ViewButtonVisible(int /*slot*/) { return false; }
    virtual int MeterMax(int /*slot*/) { return 0; }
    virtual void SetMeterMax(int /*slot*/, int /*max*/) {}
    virtual void SetMeterValue(int /*slot*/, int /*value*/) {}
    // Its status bar sbrView(0).
    virtual void SetStatusText(int /*slot*/, const QString& /*text*/) {}
    virtual void ClearStatusText(int /*slot*/) {}
    // The end of a transfer: the text box hidden, "Cancel load" and the meter hidden, the
    // toolbar set for a loaded file.
    virtual void PrepareForText(int /*slot*/) {}
    // The converted text, shown with the search and page boxes and given the focus; the
    // bytes are handed over (moved in), not shared.
    virtual void ShowText(int /*slot*/, QByteArray /*text*/) {}
    virtual void Unload(int /*slot*/) {}
    // A transfer that failed, told to the user at the viewer.
    virtual void ShowFailure(int /*slot*/, const QString& /*text*/) {}
};

// The report designer's shared window.
class DesignerPort {
public:
    virtual ~DesignerPort() = default;
    // Captions and loads the local copy (it unscrambles it itself); shown only when the load
    // succeeded. False when the copy could not be reached (the user has been told); any other
    // failure of the load is raised.
    virtual bool ShowReport(const QString& /*path*/) { return false; }
    // The same in a new designer window of its own.
    virtual bool OpenReport(const QString& /*path*/) { return false; }
};

// The text-to-PDF window and the PDF download window.
class PdfPort {
public:
    // Why a download ended without a PDF.
    // Incomplete: what came is not what the host announced (a block missing or short, a
    // size or width that is no size).
    enum class DownloadFailure { HostCouldNotSend, FileNotWritten, Incomplete };

    virtual ~PdfPort() = default;
    // Converts the (scrambled) local copy, unattended when `autoCreate`; returns when its
    // window has closed.
    virtual void ConvertToPdf(const QString& /*path*/, int32_t /*autoCreate*/) {}
    // The download window is loaded and visible.
    virtual bool DownloadWindowShown() { return false; }
    virtual void ShowPDFStatus(qint64 /*fileSize*/, qint64 /*blocks*/, bool /*done*/) {}
    // A download ended without a PDF: the old file stays, the partial one is gone and the
    // wait is released. Said once per download; the window tells the user. `reason`: what
    // the system said of a file that could not be written ("No space left on device").
    virtual void DownloadFailed(DownloadFailure /*why*/, const QString& /*reason*/ = {}) {}
    // False once the window has given up waiting: the replies of that download are dropped.
    virtual bool DownloadWanted() { return true; }
    // Set by the link while it writes a download: drops it at once, its partial file removed
    // and its later replies let go. Empty while none is being written.
    std::function<void()> DropDownload;
};

// The server command console of the main window.
class ConsolePort {
public:
    virtual ~ConsolePort() = default;
    virtual void SetResultsVisible(bool /*visible*/) {}
    virtual void SetResultsText(const QByteArray& /*text*/) {}
    virtual void ClearParameters() {}
    virtual void EnableExecute() {}
    // The first panel of the main window's message bar, without timed clearing.
    virtual void SetMessagePanel(const QString& /*text*/) {}
};

// The output pipeline: the run that fetched a file goes on, or ends on a failure, and the
// copies handed to the word processor and the spreadsheet.
class OutputPort {
public:
    virtual ~OutputPort() = default;
    // The next step of run `run`, of this mode (0 print, 2 download, any other PDF); nothing
    // once that run has ended or another has begun.
    virtual void ContinueRun(int32_t /*outputMode*/, uint64_t /*run*/) {}
    // Run `run` ends: windows enabled again, its batch state cleared, the user told; nothing
    // once that run has ended or another has begun.
    virtual void FailRun(const QString& /*message*/, uint64_t /*run*/) {}
    // A file name in `folder` that does not exist yet: the name, the time as "MMss", a
    // two-digit counter and the extension.
    virtual QString BuildFileName(const QString& folder, const QString& name, const QString& extension);
    // Opens a plain copy in the word processor (kind 2) or the spreadsheet (1 with its
    // import wizard, else 0) through the suite's net utility.
    virtual void ZRVNETUTL_Open_Excel_Word(int /*kind*/, const QString& /*pathPart*/, const QString& /*file*/) {}
};

// The print dialog and its profile-name store.
class PrintDialogPort {
public:
    virtual ~PrintDialogPort() = default;
    virtual void SetProfileValue(const QByteArray& /*name*/, const QByteArray& /*value*/) {}
    // The values reply of the newest profile fetch ended (`late`: after its wait had ended);
    // the dialog knows whether it took them.
    virtual void ProfileValuesCame(bool /*late*/) {}
    // The newest profile fetch was counted unanswered or refused: its values did not come, `why`.
    virtual void ProfileValuesMissing(const QString& /*why*/) {}
    // A profile list ended: gProfileNames holds the host's list whole. `again`: a list asked
    // again, not the start's.
    virtual void ProfilesListed(bool /*again*/) {}
    // The printer profiles come again from the host (an answer could not be told apart): the
    // list is asked again, and the chosen profile's values unless the user changed them.
    virtual void ProfilesFromHost() {}
    // Its progress label lblPrintPage.
    virtual void SetPrintPageLabel(const QString& /*caption*/) {}
    // gProfileNames: element 0 is the sort's exchange slot; profiles from element 1 on.
    virtual std::vector<QByteArray>& gProfileNames() { return profileNames_; }

private:
    std::vector<QByteArray> profileNames_{QByteArray()};
};

// The main window's history box.
class HistoryPort {
public:
    virtual ~HistoryPort() = default;
    virtual void Add_History_Line(const QString& /*text*/) {}
};

FeedbackPort& Feedback();
MainWindowPort& MainWindow();
BrowserPort& Browser();
StartupPort& Startup();
UserStorePort& UserStore();
PrintDialogPort& PrintDialog();
HistoryPort& History();
ViewerPort& Viewer();
DesignerPort& Designer();
PdfPort& Pdf();
ConsolePort& Console();
OutputPort& Output();

void InstallFeedback(std::unique_ptr<FeedbackPort> port);
void InstallMainWindow(std::unique_ptr<MainWindowPort> port);
void InstallBrowser(std::unique_ptr<BrowserPort> port);
void InstallStartup(std::unique_ptr<StartupPort> port);
void InstallUserStore(std::unique_ptr<UserStorePort> port);
void InstallPrintDialog(std::unique_ptr<PrintDialogPort> port);
void InstallHistory(std::unique_ptr<HistoryPort> port);
void InstallViewer(std::unique_ptr<ViewerPort> port);
void InstallDesigner(std::unique_ptr<DesignerPort> port);
void InstallPdf(std::unique_ptr<PdfPort> port);
void InstallConsole(std::unique_ptr<ConsolePort> port);
void InstallOutput(std::unique_ptr<OutputPort> port);
// Every port back to its default (tests).
void ResetPortsForTesting();

}  // namespace hostlink
