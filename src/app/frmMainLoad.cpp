// The main window's load: preferences, rights, grids and the console's list, while hidden.

#include "app/FileCommands.h"
#include "app/frmMain.h"

#include "app/AppState.h"
#include "app/ConsoleTables.h"
#include "app/LocalCopies.h"
#include "app/Rights.h"
#include "app/modMain.h"
#include "errortrap/DavuZedi.h"
#include "errortrap/TraceFrame.h"
#include "hostlink/CSocketPVRT.h"
#include "hostlink/HostLinkGlobals.h"
#include "platform/controls/ControlArray.h"
#include "platform/controls/Form.h"
#include "platform/controls/StatusBar.h"
#include "platform/controls/ZRVChoiceControls.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/controls/ZRVListControls.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/Numbers.h"
#include "platform/runtime/Strings.h"
#include "platform/socket/SocketMgr.h"
#include "settings/GridColumnWidths.h"
#include "settings/MFProxy.h"
#include "settings/SettingsCatalogue.h"
#include "settings/SettingsState.h"
#include "ui/CloseDownSeam.h"
#include "ui/StatusBarDual.h"
#include "ui/Wait.h"
#include "util/Status.h"
#include "util/UtilState.h"

#include <QAction>
#include <QByteArray>
#include <QGuiApplication>
#include <QLatin1String>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QStringView>
#include <QTabWidget>
#include <cstdint>
#include <functional>
#include <vector>

namespace app {

namespace {

namespace cat = settings::catalogue;

const QString kMainLoadForm = QStringLiteral("TolqafrmMain");

settings::MFProxy* Proxy() { return settings::Settings().gMFProxy.get(); }

// A stored number, or `dflt` when none is held (or there is no proxy at all).
int32_t Number(const cat::Row& row, int32_t dflt)
{
    settings::MFProxy* proxy = Proxy();
    return proxy ? cat::ReadNumber(*proxy, row, dflt) : dflt;
}
int32_t Number(const cat::Row& row) { return Number(row, cat::DefaultNumber(row)); }

QString Text(const cat::Row& row)
{
    settings::MFProxy* proxy = Proxy();
    const QByteArray dflt = cat::DefaultText(row);
    return rt::FromCp1252(proxy ? cat::ReadText(*proxy, row, dflt) : dflt);
}

bool Within(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

bool Is(const QString& value, const char* expected) { return value == QLatin1String(expected); }

struct GridSetup {
    const char* caption;
    const cat::Row* probe;  // the first column's saved width; 0: none saved
    const char* name;
};

const GridSetup kGrids[4] = {
    {"Skarnel - main form set grid 1 col sizes...", &cat::kGridProbe0, "qdegItems0"},
    {"Skarnel - main form set grid 2 col sizes...", &cat::kGridProbe1, "qdegItems1"},
    {"Skarnel - main form set grid 3 col sizes...", &cat::kGridProbe2, "qdegItems2"},
    {"Skarnel - main form set grid 4 col sizes...", &cat::kGridProbe3, "qdegItems3"},
};

// One step of the progress window: the meter advances by one.
void SplashStep(const QString& caption) { modMain::Splash(0, caption, 1); }

// Removes the local copies on the roads that end the program after an error, once the load
// knows what "SaveLocal" says; the orderly roads remove them themselves. The hook reads the
// preference when the end comes, so a choice made in the preferences meanwhile holds.
void HookLocalCopyRemoval()
{
    MainWindowGlobals& g = State();
    if (g.booLocalCopyHookAdded)
        return;
    g.booLocalCopyHookAdded = true;
    errortrap::AddExitHook([] { RemoveLocalCopies(State().glngSaveLocal); });
}

}  // namespace

void frmMain::Form_Load()
{
    errortrap::TraceFrame frame(kMainLoadForm, QStringLiteral("Sub Form_Load"), QStringLiteral("()"));
    frame.Filter(91, errortrap::ErrorFilter::ClearAndLeave)
        .Filter(310, errortrap::ErrorFilter::ClearAndLeave)
        .Filter(384, errortrap::ErrorFilter::ClearAndGoOn);
    MainWindowGlobals& g = State();
    hostlink::HostLinkState& h = hostlink::HostLink();
    // The progress window lets events run: a shutdown begun meanwhile takes this window
    // away, and then the load has nothing left to do.
    QPointer<frmMain> self(this);
    auto ended = [&] { return !controls::IsLoaded(self) || util::Closing(); };

    // The host link's replies reach the window from its load on.
    InstallHostLinkPorts();
    InstallConsolePorts();
    InstallHistoryBox(*this);

    g.lngFilterDueTime = -1;
    if (util::Closing())
        return;

    if (!frame.Do(20, [&] {
            setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
            for (int i = 0; i <= 3; ++i)
                qdegItems_(i)->SetSaveEnabled(true);
            SSTabItems_->setCurrentIndex(0);
            h.glngCurrentTab = 0;
            g.booLoading = true;
            g.booProtectedCommandsAllowed = true;
        }))
        return;

    if (!frame.Do(30, [] { modMain::Splash(30, QStringLiteral("Skarnel - main form load icons...")); }) || ended())
        return;
    if (!frame.Do(40, [&] {
            InitializeIcons();
            setEnabled(false);
        }) || ended())
        return;
    if (!frame.Do(50, [&] {
            // The window lays its message bar out at its own height; the set-up gives every
            // bar the information bar's.
            const int messageBarHeight = sbrMain_(0)->BarHeight();
            ui::StatusBarDualSetup(sbrMain_(0), sbrMain_(1), true, true, true, false, true, true, false);
            sbrMain_(0)->SetBarHeight(messageBarHeight);
        }) || ended())
        return;

    if (!hostlink::gSocketPVRT) {
        frame.Do(60, [] { ui::CallCloseDown(); });
        return;
    }

    // The grids: stored widths (kept, mode 3) or none (the grid sizes its columns, mode 2).
    for (int i = 0; i <= 3; ++i) {
        const GridSetup& setup = kGrids[i];
        if (!frame.Do(70, [&] { SplashStep(QString::fromLatin1(setup.caption)); }) || ended())
            return;
        if (!frame.Do(71, [&] {
                controls::ZRVDataGrid& grid = *qdegItems_(i);
                if (Number(*setup.probe, 0) == 0) {
                    grid.SetWidthMode(controls::ZRVDataGrid::kWidthModeGrid);
                    return;
                }
                grid.SetWidthMode(controls::ZRVDataGrid::kWidthModeKept);
                settings::GetGridColsSizes(setup.name, grid);
                if (i == 1) {
                    // No width restored gives nothing to keep either.
                    const std::vector<int16_t> widths = grid.ColumnWidths();
                    if (widths.size() < 2 || widths[1] < controls::ZRVDataGrid::kMinColumnTwips)
                        grid.SetWidthMode(controls::ZRVDataGrid::kWidthModeGrid);
                }
            }))
            return;
    }

    // No viewer is open before the window has loaded: the slots start empty, their buttons off.
    if (!frame.Do(80, [] { SplashStep(QStringLiteral("Skarnel - main form clear views...")); }) || ended())
        return;
    if (!frame.Do(81, [&] {
            for (int i = 1; i <= 9; ++i) {
                tbmainButtons_(i)->setEnabled(false);
                tbViewButtons_(i)->setEnabled(false);
                tbViewButtons_(i)->setVisible(false);
            }
            tbViewButtons_(10)->setVisible(false);
        }))
        return;

    if (!frame.Do(90, [] { util::Add_status(1, QStringLiteral("get lngSettingValue's")); }))
        return;

    // The window's place and size, each read with its present value as default.
    if (!frame.Do(100, [&] { MoveTwips(TwipsLeft(), Number(cat::kFrmMainTop, TwipsTop())); }))
        return;
    if (!frame.Do(101, [&] { MoveTwips(Number(cat::kFrmMainLeft, TwipsLeft()), TwipsTop()); }))
        return;
    if (!frame.Do(102, [&] {
            const int32_t width = Number(cat::kFrmMainWidth, TwipsWidth());
            if (width >= 0)
                MoveTwips(TwipsLeft(), TwipsTop(), width, TwipsHeight());
        }))
        return;
    if (!frame.Do(103, [&] {
            const int32_t height = Number(cat::kFrmMainHeight, TwipsHeight());
            if (height >= 0)
                MoveTwips(TwipsLeft(), TwipsTop(), TwipsWidth(), height);
        }))
        return;

    // The preferences in their order, each check right after its key; the three Word keys
    // are checked once the last of them has been read.
    struct Read {
        int32_t line;
        std::function<void()> step;
    };
    const Read reads[] = {
        {110, [&] { g.glngUserPrintFileWidth = Number(cat::kUserPrintFileWidth); }},
        {111, [&] { g.glngSystemPrintFileWidth = Number(cat::kSystemPrintFileWidth); }},
        {112, [&] { g.glngUseLocalCopy = Number(cat::kUseLocalCopy); }},
        {113, [&] { g.glngDeleteAfterPrinting = Number(cat::kDeleteAfterPrinting); }},
        {114, [&] { g.glngPrintDateTimeStamp = Number(cat::kPrintDateTimeStamp); }},
        {115,
         [&] {
             h.glngOffsetLines = Number(cat::kOffsetLines);
             if (!Within(h.glngOffsetLines, 0, 20))
                 h.glngOffsetLines = 0;
         }},
        {116,
         [&] {
             h.gNewFilesShowTop = Number(cat::kNewFilesShowTop);
             if (!Within(h.gNewFilesShowTop, 0, 1))
                 h.gNewFilesShowTop = 1;
         }},
        {117,
         [&] {
             h.gNewFilesPopUp = Number(cat::kNewFilesPopUp);
             if (!Within(h.gNewFilesPopUp, 0, 1))
                 h.gNewFilesPopUp = 1;
         }},
        {118, [&] { h.glngDefaultSort = Number(cat::kDefaultSort); }},
        {119, [&] { h.glngASCDSC = Number(cat::kASCDSC); }},
        {120, [&] { h.glngAutoCreatePDF = Number(cat::kAutoCreatePDF); }},
        {121, [&] { g.glngPrintersLoadFast = Number(cat::kPrintersLoadFast); }},
        {122, [&] { g.glngLinkPrintStdlistUsers = Number(cat::kLinkPrintStdlistUsers); }},
        {123,
         [&] {
             h.gRemoveOneBlankLineonMacro = Number(cat::kRemoveOneBlankLineonMacro3);
             if (!Within(h.gRemoveOneBlankLineonMacro, 0, 1))
                 h.gRemoveOneBlankLineonMacro = 0;
         }},
        {124,
         [&] {
             g.glngUseNetExcelWord = Number(cat::kUseNetExcelWord3);
             if (!Within(g.glngUseNetExcelWord, 0, 1))
                 g.glngUseNetExcelWord = 1;
         }},
        {125, [&] { g.glngWordFontSize = Number(cat::kWordFontSize); }},
        {126, [&] { g.glngWordOrient = Number(cat::kWordOrient); }},
        {127, [&] { g.gstrWordFontName = Text(cat::kWordFontName); }},
        // A position in the preferences' size list (the size is 3 more); positions 14 to 16
        // are kept for the sizes the list may grow to.
        {128,
         [&] {
             if (!Within(g.glngWordFontSize, 1, 16))
                 g.glngWordFontSize = 5;
         }},
        {129,
         [&] {
             if (!Within(g.glngWordOrient, 0, 1))
                 g.glngWordOrient = 0;
         }},
        {130,
         [&] {
             if (rt::Trim(g.gstrWordFontName).isEmpty())
                 g.gstrWordFontName = QString::fromLatin1(cat::kWordFontName.text);
         }},
        {131, [&] { g.glngUseNetExcelWord = 1; }},
    };
    for (const Read& read : reads)
        if (!frame.Do(read.line, read.step))
            return;

    if (!frame.Do(140, [&] {
            QString text;
            if (Within(h.glngMaxMonths, 1, 60))
                text = QStringLiteral("User Preference Setting: Months to look back for print files set to") +
                       QString::fromLatin1(rt::Str(h.glngMaxMonths)) + QStringLiteral(" Months");
            else
                text = QStringLiteral("User Preference Setting: Months to look back for print files set to: Maximum");
            sbrMain_(1)->Panel(1).SetText(text);
        }))
        return;
    if (!frame.Do(150, [&] {
            if (rt::Val(QStringView(h.gstrLoadFiles)) == 0 || rt::Val(QStringView(h.gstrLoadUsers)) == 0)
                g.glngLinkPrintStdlistUsers = 0;
        }))
        return;
    if (!frame.Do(160, [&] {
            const QString deleteRule = modMain::MainOption(7);
            if (Is(deleteRule, "D"))
                g.glngDeleteAfterPrinting = 0;
            else if (Is(deleteRule, "C"))
                g.glngDeleteAfterPrinting = 2;
        }))
        return;
    // "SaveLocal" is the user's only with its right; without it the copies always go.
    if (!frame.Do(170, [&] {
            if (Is(modMain::MainOption(13), "Y")) {
                g.glngSaveLocal = Number(cat::kSaveLocal);
                if (g.glngSaveLocal == 0)
                    g.glngSaveLocal = 2;
            } else {
                g.glngSaveLocal = 0;
            }
            HookLocalCopyRemoval();
        }))
        return;
    if (!frame.Do(180, [&] { g.glngCheckForFiles = Number(cat::kCheckForFiles2); }))
        return;
    if (!frame.Do(181, [&] {
            const double size = rt::Val(QStringView(Text(cat::kDefaultFontSize)));
            g.strDefaultFontSize =
                size < 2 ? QString::fromLatin1(cat::kDefaultFontSize.text) : rt::Format(size, QStringLiteral("0.00"));
        }))
        return;

    // A window whose place lies off the desktop comes back to its edge.
    if (!frame.Do(190, [&] {
            QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
            if (!screen)
                return;
            const QRect desktop = screen->virtualGeometry();
            const int top = controls::PixelsToTwips(desktop.y());
            const int bottom = controls::PixelsToTwips(desktop.y() + desktop.height());
            if (TwipsTop() < top || TwipsTop() > bottom - 100)
                MoveTwips(TwipsLeft(), 1);
        }))
        return;
    if (!frame.Do(191, [&] {
            QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
            if (!screen)
                return;
            const QRect desktop = screen->virtualGeometry();
            const int left = controls::PixelsToTwips(desktop.x());
            const int right = controls::PixelsToTwips(desktop.x() + desktop.width());
            if (TwipsLeft() < left || TwipsLeft() > right - 100)
                MoveTwips(1, TwipsTop());
        }))
        return;
    if (!frame.Do(200, [] { util::Add_status(1, QStringLiteral("Done lngSettingValue's")); }))
        return;

    // booLoading keeps the group's handler out of this choice.
    if (!frame.Do(210, [&] {
            if (ZRVOptionFileType_->Value() == 0)
                ZRVOptionFileType_->SetValue(1);
        }))
        return;

    if (!frame.Do(220, [] { SplashStep(QStringLiteral("Skarnel - main form get security1...")); }) || ended())
        return;

    // The console's list: the entries this user may see on this kind of host.
    std::vector<console::Offered> offered;
    if (!frame.Do(230, [&] {
            const QByteArray kind = hostlink::gSocketPVRT ? hostlink::gSocketPVRT->SocketMgr().Server_Type() : QByteArray();
            const bool nebu = console::IsNebu(kind);
            offered = console::OfferedEntries(nebu, [&](int position) {
                const QString s = modMain::TaskOption(QStringLiteral("SERVERCOMMANDS"), position);
                if (!nebu && position <= 8)
                    SplashStep(QStringLiteral("Skarnel - main form get security%1...").arg(position + 1));
                return s;
            });
        }) ||
        ended())
        return;
    if (!frame.Do(231, [&] {
            qctcCommand_->Clear();
            for (const console::Offered& entry : offered) {
                qctcCommand_->AddItem(entry.text);
                qctcCommand_->SetListItemTag(qctcCommand_->ListCount(), entry.tag);
            }
            if (qctcCommand_->ListCount() >= 1)
                qctcCommand_->SetListIndex(1);
        }))
        return;

    if (!frame.Do(240, [&] {
            setEnabled(true);
            g.booLoading = false;
        }))
        return;
    if (!frame.Do(250, [&] {
            const QString folder = util::Util().strUserFilesFolder + QStringLiteral("/temp/");
            for (int i = 0; i <= 3; ++i)
                qdegItems_(i)->SetOutputFolder(folder);
        }))
        return;
    // The menu names the row it acts on; the pop-up item keeps its own caption.
    if (!frame.Do(260, [&] { mnuOptions_(19)->setText(QStringLiteral("Make line 1 'Ready'")); }))
        return;
    if (!frame.Do(270, [&] {
            if (Is(State().gstrChangeTitleOption, "N"))
                for (QAction* a : {mnuOptions_(20), tbmainButtons_(30), mnuPop_(7)})
                    a->setEnabled(false);
        }))
        return;
    if (!frame.Do(280, [&] {
            if (!Is(State().gstrChangeOwnerOption, "Y"))
                for (QAction* a : {mnuOptions_(21), tbmainButtons_(31), mnuPop_(8)})
                    a->setEnabled(false);
        }))
        return;

    // The rights flags, once a run. Each flag withholds its right, gbooGlobalProfiles grants.
    if (!frame.Do(290, [&] {
            auto withheld = [](int position) { return Is(modMain::MainOption(position), "N"); };
            g.gbooNoOutput = withheld(8);
            // Compared upper-cased, kept as read.
            const QString rule = modMain::MainOption(31);
            const QString upper = rt::UCase(QStringView(rule));
            if (Is(upper, "A") || Is(upper, "K") || Is(upper, "N")) {
                g.gstrLocalCopyRule = rule;
                g.glngUseLocalCopy = Is(upper, "A") ? 0 : Is(upper, "K") ? 1 : 2;
            } else {
                g.gstrLocalCopyRule = QStringLiteral("U");
            }
            g.gbooNoPrint = withheld(14);
            g.gbooNoRoute = withheld(15);
            g.gbooNoDownload = withheld(16);
            g.gbooNoWord = withheld(17);
            g.gbooNoExcel = withheld(18);
            g.gbooNoExcelWizard = withheld(19);
            g.gbooNoPDF = withheld(20);
            g.gbooNoCopy = withheld(21);
            g.gbooGlobalProfiles = Is(modMain::MainOption(23), "Y");
            // No output at all covers each single output right.
            if (g.gbooNoOutput) {
                g.gbooNoPrint = g.gbooNoRoute = g.gbooNoDownload = g.gbooNoPDF = false;
                g.gbooNoWord = g.gbooNoExcel = g.gbooNoExcelWizard = g.gbooNoCopy = false;
            }
        }))
        return;
    if (!frame.Do(300, [&] { UpdateMenuAndToolbars(0); }))
        return;
    // The one-second tick and the message clearing run from here on.
    frame.Do(310, [&] {
        Timer1_->SetEnabled(true);
        tmrMessClear_->SetEnabled(true);
    });
}

}  // namespace app
