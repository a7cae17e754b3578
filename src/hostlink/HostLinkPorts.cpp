#include "hostlink/HostLinkPorts.h"

#include "hostlink/MemoryList.h"

#include <memory>
#include <utility>

namespace hostlink {

MainWindowPort::~MainWindowPort() = default;

ListPort& MainWindowPort::ZRVDLUsers()
{
    if (!users_) {
        auto list = std::make_unique<MemoryList>();
        list->ItemSelected = [](int item, bool user) { Browser().ZRVDLUsers_ItemSelected(item, user); };
        users_ = std::move(list);
    }
    return *users_;
}

ListPort& MainWindowPort::Filter(FilterList which)
{
    if (filters_.empty())
        for (int k = 0; k < 6; ++k)
            filters_.push_back(std::make_unique<MemoryList>());
    return *filters_[size_t(which)];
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

struct PortSet {
    std::unique_ptr<FeedbackPort> feedback = std::make_unique<FeedbackPort>();
    std::unique_ptr<MainWindowPort> mainWindow = std::make_unique<MainWindowPort>();
    std::unique_ptr<BrowserPort> browser = std::make_unique<BrowserPort>();
    std::unique_ptr<StartupPort> startup = std::make_unique<StartupPort>();
    std::unique_ptr<UserStorePort> userStore = std::make_unique<UserStorePort>();
    std::unique_ptr<PrintDialogPort> printDialog = std::make_unique<PrintDialogPort>();
    std::unique_ptr<HistoryPort> history = std::make_unique<HistoryPort>();
};

PortSet& Set()
{
    static PortSet ports;
    return ports;
}

}  // namespace

FeedbackPort& Feedback() { return *Set().feedback; }
MainWindowPort& MainWindow() { return *Set().mainWindow; }
BrowserPort& Browser() { return *Set().browser; }
StartupPort& Startup() { return *Set().startup; }
UserStorePort& UserStore() { return *Set().userStore; }
PrintDialogPort& PrintDialog() { return *Set().printDialog; }
HistoryPort& History() { return *Set().history; }

void InstallFeedback(std::unique_ptr<FeedbackPort> port) { Set().feedback = std::move(port); }
void InstallMainWindow(std::unique_ptr<MainWindowPort> port) { Set().mainWindow = std::move(port); }
void InstallBrowser(std::unique_ptr<BrowserPort> port) { Set().browser = std::move(port); }
void InstallStartup(std::unique_ptr<StartupPort> port) { Set().startup = std::move(port); }
void InstallUserStore(std::unique_ptr<UserStorePort> port) { Set().userStore = std::move(port); }
void InstallPrintDialog(std::unique_ptr<PrintDialogPort> port) { Set().printDialog = std::move(port); }
void InstallHistory(std::unique_ptr<HistoryPort> port) { Set().history = std::move(port); }

void ResetPortsForTesting() { Set() = PortSet(); }

}  // namespace hostlink
