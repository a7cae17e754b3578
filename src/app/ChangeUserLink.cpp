/*
 * Connects the user-selection, title, owner and preferences dialogs to the rest of the program.
 * The first three reach the start-up lists, the tree, the grid and the rights through link structs
 * filled here with functions; the preferences dialog gets pointers to single values instead.
 * PlugChangeUserCommands puts the opening commands into Seams(), and those that need links set
 * them before a window loads. The main window is looked up at each call, not kept, so a call made
 * while it is not loaded finds null.
 */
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
#include "admin/frmUserPref.h"
#include "browser/Tree.h"
#include "hostlink/HostLinkGlobals.h"
#include "platform/controls/Form.h"
#include "platform/controls/StatusBar.h"

#include <QString>

namespace app {

namespace {

void Links()
{
    admin::ChangeUserLinks& links = admin::ChangeUserHooks();
    // Hands out addresses inside the static state, not copies, so the receiver sees later changes
    // to these lists.
    links.TVNRecords = [] {
        const AppState& s = State();
        return admin::ChangeUserLinks::Records{&s.gTVNUsers, &s.gTVNServerUsers, &s.gTVNUserDescs};
    };
    links.ReturnUserList = [] { return modMain::ReturnUserList(); };
    // Without a loaded main window, or before it has a tree, this does nothing: qobject_cast
    // passes null through.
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
    // Seams() is read when the refresh runs, so a browser plugged in after these links were set is
    // still the one called.
    links.RefreshFiles = [](bool booDoExtraRefresh) { Seams().RefreshFiles(booDoExtraRefresh); };
}

// The preferences dialog works on the main window's values in place.
admin::PreferenceValues UserPrefValues()
{
    // The values lie in two objects, AppState and the host link's state; a setting the host link's
    // replies read has to point into the latter.
    AppState& s = State();
    hostlink::HostLinkState& h = hostlink::HostLink();
    admin::PreferenceValues v;
    v.glngUserPrintFileWidth = &s.glngUserPrintFileWidth;
    v.glngSystemPrintFileWidth = &s.glngSystemPrintFileWidth;
    v.glngUseLocalCopy = &s.glngUseLocalCopy;
    v.glngCheckForFiles = &s.glngCheckForFiles;
    v.gNewFilesShowTop = &h.gNewFilesShowTop;
    v.gNewFilesPopUp = &h.gNewFilesPopUp;
    v.glngDeleteAfterPrinting = &s.glngDeleteAfterPrinting;
    v.glngPrintDateTimeStamp = &s.glngPrintDateTimeStamp;
    v.glngSaveLocal = &s.glngSaveLocal;
    v.gstrPositionSearch = &s.gstrPositionSearch;
    v.gstrPositionSearchLines = &s.gstrPositionSearchLines;
    v.glngDefaultSort = &h.glngDefaultSort;
    v.glngASCDSC = &h.glngASCDSC;
    v.glngMaxMonths = &h.glngMaxMonths;
    v.glngOneDayOnly = &s.glngOneDayOnly;
    v.gbooSearchOneDayBack = &h.gbooSearchOneDayBack;
    v.gstrLoadUsers = &h.gstrLoadUsers;
    v.gstrLoadFiles = &h.gstrLoadFiles;
    v.glngAutoCreatePDF = &h.glngAutoCreatePDF;
    v.strDefaultFontSize = &s.strDefaultFontSize;
    v.glngLinkPrintStdlistUsers = &s.glngLinkPrintStdlistUsers;
    v.gRemoveOneBlankLineonMacro = &h.gRemoveOneBlankLineonMacro;
    v.glngOffsetLines = &h.glngOffsetLines;
    v.glngUseNetExcelWord = &s.glngUseNetExcelWord;
    v.glngWordOrient = &s.glngWordOrient;
    v.glngWordFontSize = &s.glngWordFontSize;
    v.gstrWordFontName = &s.gstrWordFontName;
    v.glngPrintersLoadFast = &s.glngPrintersLoadFast;
    v.gstrLocalCopyRule = &s.gstrLocalCopyRule;
    // Two different limits: glngMaxMonths above comes from the host link's state, this one from
    // AppState's glngMaxMonthsAllowed.
    v.glngSecurityMaxMonths = &s.glngMaxMonthsAllowed;
    v.gbooMaxMonthsOverride = &s.gbooMaxMonthsOverride;
    v.glngOverrideMaxMonths = &s.glngMaxMonthsOverride;
    v.SetLookBackText = [](const QString& text) {
        if (auto* main = qobject_cast<frmMain*>(mainwindow::Loaded()))
            main->sbrMain(1)->Panel(1).SetText(text);
    };
    return v;
}

}  // namespace

void InstallChangeUser()
{
    // Set before the load, so the hooks are there for whatever the window calls while loading.
    Links();
    admin::LoadChangeUserStore();
}

void PlugChangeUserCommands()
{
    CommandSeams& s = Seams();
    s.ShowChangeUser = [] {
        // Set again here, so the command does not depend on InstallChangeUser having run.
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
    s.ShowUserPref = [] {
        auto* main = qobject_cast<frmMain*>(mainwindow::Loaded());
        (new admin::frmUserPref(UserPrefValues(), main))->Show(true);
    };
    s.ReloadOwnUserOnly = [] {
        Links();
        admin::frmChangeUser& window = admin::LoadChangeUserStore();
        // SelectME comes first because GetUsers asks for the files of the user checked by then;
        // the other way round it would go by the earlier choice.
        window.SelectME();
        window.GetUsers();
        // Only hides it while the main window shows.
        window.Unload(controls::FormCode);
    };
}

}  // namespace app
