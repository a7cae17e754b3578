#include "app/ChangeUserLink.h"

#include "app/AppState.h"
#include "app/CommandSeams.h"
#include "app/MainWindowSeam.h"
#include "app/frmMain.h"
#include "app/Rights.h"
#include "app/modMain.h"

#include "admin/ChangeUserStore.h"
#include "admin/frmChangeOwner.h"
#include "admin/frmChangeTitle.h"
#include "admin/frmChangeUser.h"
#include "browser/Tree.h"
#include "platform/controls/Form.h"

namespace app {

namespace {

void Links()
{
    admin::ChangeUserLinks& links = admin::ChangeUserHooks();
    links.TVNRecords = [] {
        const AppState& s = State();
        return admin::ChangeUserLinks::Records{&s.gTVNUsers, &s.gTVNServerUsers, &s.gTVNUserDescs};
    };
    links.ReturnUserList = [] { return modMain::ReturnUserList(); };
    links.ClearTree = [] {
        if (auto* main = qobject_cast<frmMain*>(mainwindow::Loaded()))
            if (browser::PrintFileTree* tree = main->trvMenu())
                browser::ClearTree(*tree);
    };
}

void ReportLinks()
{
    admin::ReportDialogLinks& links = admin::ReportDialogHooks();
    links.ReportGrid = [] {
        auto* main = qobject_cast<frmMain*>(mainwindow::Loaded());
        return main ? main->qdegItems(0) : nullptr;
    };
    links.TitleAllowed = [] { return modMain::ChangeTitleAllowed(); };
    links.OwnerAllowed = [] { return modMain::ChangeOwnerAllowed(); };
    links.RefreshFiles = [](bool booDoExtraRefresh) { Seams().RefreshFiles(booDoExtraRefresh); };
}

}  // namespace

void InstallChangeUser()
{
    Links();
    admin::LoadChangeUserStore();
}

void PlugChangeUserCommands()
{
    CommandSeams& s = Seams();
    s.ShowChangeUser = [] {
        Links();
        admin::LoadChangeUserStore().Show(true);
    };
    s.ShowChangeTitle = [] {
        ReportLinks();
        admin::frmChangeTitle::Open();
    };
    s.ShowChangeOwner = [] {
        Links();
        ReportLinks();
        admin::frmChangeOwner::Open();
    };
    s.ReloadOwnUserOnly = [] {
        Links();
        admin::frmChangeUser& window = admin::LoadChangeUserStore();
        window.SelectME();
        window.GetUsers();
        // Only hides it while the main window shows.
        window.Unload(controls::FormCode);
    };
}

}  // namespace app
