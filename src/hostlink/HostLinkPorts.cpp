/*
 * Keeps one current object for each kind of port in a single process-wide set, hands it out by
 * reference and lets a neighbour swap in its own. Installing a port destroys the one before it, so
 * callers should fetch a port anew through its accessor instead of keeping the reference. The
 * default main window and user store build in-memory lists on first use, while the default browser
 * works directly on the global record vectors, in which records start at element 1.
 */
#include "hostlink/HostLinkPorts.h"

#include "hostlink/HostLinkGlobals.h"
#include "hostlink/MemoryList.h"
#include "hostlink/RecordSorts.h"

#include "platform/runtime/DateTime.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/Strings.h"

#include <QFileInfo>
#include <QString>
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace hostlink {

MainWindowPort::~MainWindowPort() = default;

ListPort& MainWindowPort::ZRVDLUsers()
{
    if (!users_) {
        auto list = std::make_unique<MemoryList>();
        // Browser() is looked up when a selection happens, not when the list is made, so a browser
        // port installed later still receives it.
        list->ItemSelected = [](int item, bool user) { Browser().ZRVDLUsers_ItemSelected(item, user); };
        users_ = std::move(list);
    }
    return *users_;
}

ListPort& MainWindowPort::Filter(FilterList which)
{
    // All the lists are made at the first request, because the enumerator is used directly as the
    // index: JobNumber is 0 and ReportComment is 5. A new enumerator needs the loop bound raised
    // with it.
    if (filters_.empty())
        for (int k = 0; k < 6; ++k)
            filters_.push_back(std::make_unique<MemoryList>());
    return *filters_[size_t(which)];
}

// Without the browser the lists are kept here, plainly.
typPrintFileEntry* BrowserPort::ListedReport(const QByteArray& number)
{
    std::vector<typPrintFileEntry>& files = HostLink().gPrintFiles;
    // The pointer returned leads into the vector itself, so it holds only until the next insert,
    // removal or sort of gPrintFiles.
    for (size_t i = 1; i < files.size(); ++i)
        if (files[i].FileNumView() == number)
            return &files[i];
    return nullptr;
}

void BrowserPort::RemoveReport(const QByteArray& number)
{
    std::vector<typPrintFileEntry>& files = HostLink().gPrintFiles;
    // The size test keeps begin() + 1 within range when the vector is empty. Element 0 is never
    // compared or removed, and the records that stay keep their order.
    if (files.size() > 1)
        files.erase(std::remove_if(files.begin() + 1, files.end(),
                                   [&](const typPrintFileEntry& e) { return e.FileNum() == number; }),
                    files.end());
}

void BrowserPort::RestoreReport(const typPrintFileEntry& record)
{
    HostLinkState& h = HostLink();
    h.gPrintFiles.push_back(record);
    // The record was appended at the end; the sort puts it where the current sort settings want
    // it.
    SortPrintFiles(h.gPrintFiles, h.glngDefaultSort, h.glngASCDSC, {});
}

void BrowserPort::RemoveListing(const QByteArray& id)
{
    std::vector<typSpoolFileEntry>& spool = HostLink().gSpoolFiles;
    if (spool.size() > 1)
        spool.erase(std::remove_if(spool.begin() + 1, spool.end(),
                                   [&](const typSpoolFileEntry& e) { return rt::RTrim(e.SpoolFileId()) == id; }),
                    spool.end());
}

void BrowserPort::RestoreListing(const typSpoolFileEntry& record)
{
    std::vector<typSpoolFileEntry>& spool = HostLink().gSpoolFiles;
    spool.push_back(record);
    SortSpoolFiles(spool);
}

UserStorePort::~UserStorePort() = default;

ListPort& UserStorePort::lstServerUser()
{
    if (!server_)
        server_ = std::make_unique<MemoryList>(QStringLiteral("ListBox"), true);
    return *server_;
}

ListPort& UserStorePort::lstTVNUser()
{
    if (!tvn_)
        tvn_ = std::make_unique<MemoryList>(QStringLiteral("ListBox"), true);
    return *tvn_;
}

ListPort& UserStorePort::lstTVNUserDesc()
{
    if (!tvnDesc_)
        tvnDesc_ = std::make_unique<MemoryList>(QStringLiteral("ListBox"), true);
    return *tvnDesc_;
}

namespace {

// The member initialisers make a new PortSet complete, with every port at its default; the reset
// for tests relies on this.
struct PortSet {
    std::unique_ptr<FeedbackPort> feedback = std::make_unique<FeedbackPort>();
    std::unique_ptr<MainWindowPort> mainWindow = std::make_unique<MainWindowPort>();
    std::unique_ptr<BrowserPort> browser = std::make_unique<BrowserPort>();
    std::unique_ptr<StartupPort> startup = std::make_unique<StartupPort>();
    std::unique_ptr<UserStorePort> userStore = std::make_unique<UserStorePort>();
    std::unique_ptr<PrintDialogPort> printDialog = std::make_unique<PrintDialogPort>();
    std::unique_ptr<HistoryPort> history = std::make_unique<HistoryPort>();
    std::unique_ptr<ViewerPort> viewer = std::make_unique<ViewerPort>();
    std::unique_ptr<DesignerPort> designer = std::make_unique<DesignerPort>();
    std::unique_ptr<PdfPort> pdf = std::make_unique<PdfPort>();
    std::unique_ptr<ConsolePort> console = std::make_unique<ConsolePort>();
    std::unique_ptr<OutputPort> output = std::make_unique<OutputPort>();
};

PortSet& Set()
{
    // Built at the first call, so a port can be used or installed during static initialisation,
    // whatever the order of the source files.
    static PortSet ports;
    return ports;
}

}  // namespace

// The accessors dereference without a test, so a null pointer must never be installed.
FeedbackPort& Feedback() { return *Set().feedback; }
MainWindowPort& MainWindow() { return *Set().mainWindow; }
BrowserPort& Browser() { return *Set().browser; }
StartupPort& Startup() { return *Set().startup; }
UserStorePort& UserStore() { return *Set().userStore; }
PrintDialogPort& PrintDialog() { return *Set().printDialog; }
HistoryPort& History() { return *Set().history; }
ViewerPort& Viewer() { return *Set().viewer; }
DesignerPort& Designer() { return *Set().designer; }
PdfPort& Pdf() { return *Set().pdf; }
ConsolePort& Console() { return *Set().console; }
OutputPort& Output() { return *Set().output; }

void InstallFeedback(std::unique_ptr<FeedbackPort> port) { Set().feedback = std::move(port); }
// Lists that the replaced port had made for itself go with it, and references to them end too.
void InstallMainWindow(std::unique_ptr<MainWindowPort> port) { Set().mainWindow = std::move(port); }
void InstallBrowser(std::unique_ptr<BrowserPort> port) { Set().browser = std::move(port); }
void InstallStartup(std::unique_ptr<StartupPort> port) { Set().startup = std::move(port); }
void InstallUserStore(std::unique_ptr<UserStorePort> port) { Set().userStore = std::move(port); }
void InstallPrintDialog(std::unique_ptr<PrintDialogPort> port) { Set().printDialog = std::move(port); }
void InstallHistory(std::unique_ptr<HistoryPort> port) { Set().history = std::move(port); }
void InstallViewer(std::unique_ptr<ViewerPort> port) { Set().viewer = std::move(port); }
void InstallDesigner(std::unique_ptr<DesignerPort> port) { Set().designer = std::move(port); }
void InstallPdf(std::unique_ptr<PdfPort> port) { Set().pdf = std::move(port); }
void InstallConsole(std::unique_ptr<ConsolePort> port) { Set().console = std::move(port); }
void InstallOutput(std::unique_ptr<OutputPort> port) { Set().output = std::move(port); }

QString OutputPort::BuildFileName(const QString& folder, const QString& name, const QString& extension)
{
    // The stamp is taken once, so all the names tried in one call differ only in the counter.
    const QString stamp = rt::Format(rt::Now(), QStringLiteral("MMss"));
    for (int counter = 0;; ++counter) {
        // The folder is joined as it stands and must bring its own separator. With the name "job",
        // the stamp "0742", the counter at 3 and the extension ".txt", the file is
        // "job07420303.txt" without the counter's padding doubled, that is "job" + "0742" + "03" +
        // ".txt". Nothing is created here, so the name is not reserved until the caller writes the
        // file.
        const QString path = folder + name + stamp + rt::Format(int64_t(counter), QStringLiteral("00")) + extension;
        // After 100 names taken in one second the last is reused rather than looping on.
        if (!QFileInfo::exists(path) || counter >= 99)
            return path;
    }
}

void ResetPortsForTesting() { Set() = PortSet(); }

}  // namespace hostlink
