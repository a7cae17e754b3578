/*
 * Builds and runs the main window: menus, two toolbars, a message bar, an information bar and five
 * tab pages, created in code from tables and design positions in twips. Menu items and toolbar
 * buttons pass through Wire, which links them to a command, checks that the command is allowed and
 * calls the handler for their index. The order of construction matters: the controls come first,
 * then the bars are aligned, then the signals are connected. Later size changes go through
 * AlignBars and then Form_Resize, which measures the bars just placed.
 */
#include "app/frmMain.h"

#include "app/AppState.h"
#include "app/FileCommands.h"
#include "app/frmMainPorts.h"
#include "browser/Tree.h"
#include "browser/TreeWindow.h"
#include "errortrap/TraceFrame.h"
#include "hostlink/HostLinkPorts.h"
#include "platform/controls/StatusBar.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/controls/ZRVButtons.h"
#include "platform/controls/ZRVChoiceControls.h"
#include "platform/controls/ZRVListControls.h"
#include "platform/controls/ZRVTextBox.h"
#include "platform/runtime/RuntimeError.h"
#include "ui/Captions.h"
#include "ui/Pictures.h"
#include "ui/Wait.h"

#include <QAction>
#include <QByteArray>
#include <QCursor>
#include <QEvent>
#include <QFont>
#include <QFrame>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPoint>
#include <QResizeEvent>
#include <QSize>
#include <QScopedValueRollback>
#include <QString>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <QWidget>
#include <cmath>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>

namespace app {

namespace {

using controls::PlaceTwips;

const QString kForm = QStringLiteral("frmMain");
// The traces name the window's source file.
const QString kTraceSource = QStringLiteral("TolqafrmMain");

// The window as designed, in twips.
constexpr int kDesignWidth = 17160;
constexpr int kDesignHeight = 8265;
constexpr int kToolbarHeight = 360;
constexpr int kMessageBarHeight = 405;
constexpr int kInfoBarHeight = 315;
constexpr int kTreeWidth = 2955;

// The resize's own limits, in twips.
constexpr int kNormalMinWidth = 7320;
constexpr int kNormalMinHeight = 3000;
// Between the tabs and the information bar.
constexpr int kTabsGap = 60;

int Px(double twips) { return controls::TwipsToPixels(static_cast<int>(std::lround(twips))); }
int Tw(int pixels) { return controls::PixelsToTwips(pixels); }

// A width or height below 0 is refused, as the controls always refused one; the caller's
// next step runs all the same.
void SetWidthTwips(QWidget* w, double width)
{
    // Zero is accepted. A refused value leaves the old width in place, so a window too small for
    // the layout never gives a negative size.
    if (width >= 0)
        w->resize(Px(width), w->height());
}

void SetHeightTwips(QWidget* w, double height)
{
    if (height >= 0)
        w->resize(w->width(), Px(height));
}

// Read back from whole pixels, so a size set in twips can return slightly rounded.
int WidthTwips(const QWidget* w) { return Tw(w->width()); }
int HeightTwips(const QWidget* w) { return Tw(w->height()); }
int TopTwips(const QWidget* w) { return Tw(w->y()); }

struct Item {
    const char* caption;     // "-" makes a separator
    const char* shortcut;    // portable text, "" for none
};

// Makes the action but does not put it in a menu; the caller does that. The owner passed in
// deletes it.
QAction* NewAction(QObject* owner, const Item& item)
{
    auto* action = new QAction(QString::fromLatin1(item.caption), owner);
    if (qstrcmp(item.caption, "-") == 0)
        action->setSeparator(true);
    // Portable text reads "Ctrl" the same way whatever the language of the system.
    if (*item.shortcut)
        action->setShortcut(QKeySequence(QString::fromLatin1(item.shortcut), QKeySequence::PortableText));
    return action;
}

QAction* AddNamed(QMenu* menu, const QString& name, const Item& item)
{
    QAction* action = NewAction(menu, item);
    action->setObjectName(name);
    menu->addAction(action);
    return action;
}

// An item's place in the table becomes its index in the control array, separators included. The
// handlers, the command tables and the fixed indices in BuildMenus depend on it, so a row put in
// the middle shifts all that follow.
template <size_t N>
void AddArray(QMenu* menu, controls::ControlArray<QAction>& array, const Item (&items)[N])
{
    for (size_t i = 0; i < N; ++i)
        menu->addAction(array.Add(static_cast<int>(i), NewAction(menu, items[i])));
}

// Rows 0 to 3 are the checkable ones; BuildMenus sets them up by index, so they must stay in
// front.
const Item kViewItems[] = {
    {"&Lines", "Ctrl+I"},
    {"Roo&ts", "Ctrl+T"},
    {"&Hot Tracking", "Ctrl+H"},
    {"&Plus and Minus", "Ctrl+M"},
    {"&Expand All Branches", "Ctrl+E"},
    {"&Collapse All Branches", "Ctrl+B"},
};

// Indices are used directly elsewhere: BuildMenus disables 0 (Close All) and 19 (Make File
// 'Ready'). Rows 1, 12, 15 and 23 are separators, and kOptionCommands has kNone at the same
// places.
const Item kOptionItems[] = {
    {"&Close All", "Ctrl+S"},
    {"-", ""},
    {"&Open File...", "Ctrl+O"},
    {"&Delete File(s)", "Ctrl+F8"},
    {"&Print File(s)...", "Ctrl+F11"},
    {"R&oute...", "Ctrl+R"},
    {"Dow&nload File", "Ctrl+G"},
    {"&Create PDF...", "Ctrl+F"},
    {"Open in &Word...", "Ctrl+W"},
    {"Open in Exce&l...", "Ctrl+L"},
    {"Open with Excel Wi&zard...", "Ctrl+Z"},
    {"&Grid Output...", "Shift+F11"},
    {"-", ""},
    {"Select All", "Ctrl+P"},
    {"&UnSelect All", "Ctrl+U"},
    {"-", ""},
    {"Show User Print Files Window", "Ctrl+A"},
    {"Check for &New Files", "Ctrl+N"},
    {"Set Search Months/Day and Search for files", "F3"},
    {"Make File 'Ready'", ""},
    {"Change Report Title", ""},
    {"Change Report Owner", ""},
    {"Download PDF", ""},
    {"-", ""},
    {"Print Screen", "F11"},
    {"Clear selection", ""},
};

// Wordings differ from the Options menu while the commands are shared: "Retrieve" starts the same
// command as "Open File...".
const Item kPopItems[] = {
    {"Retrieve", ""},
    {"STDLIST", ""},
    {"Route", ""},
    {"Print file", ""},
    {"-", ""},
    {"Delete Selected File(s)", ""},
    {"Make File 'Ready'", ""},
    {"Change Report Title", ""},
    {"Change Report Owner", ""},
    {"Download PDF", ""},
};

const Item kPop2Items[] = {
    {"Remove this User from list", ""},
};

using C = MainCommand;
using MaybeCommand = std::optional<MainCommand>;
constexpr std::nullopt_t kNone = std::nullopt;

// Read by the same index as kViewItems, as the next two tables are with theirs.
const MaybeCommand kViewCommands[] = {C::TreeLines, C::TreeRoots, C::HotTracking,
                                      C::PlusAndMinus, C::ExpandAll, C::CollapseAll};

const MaybeCommand kOptionCommands[] = {
    C::CloseAll,    kNone,          C::OpenFile,        C::DeleteFiles,      C::PrintFiles,   C::Route,
    C::DownloadFile, C::CreatePDF,  C::OpenInWord,      C::OpenInExcel,      C::OpenWithExcelWizard,
    C::GridOutput,  kNone,          C::SelectAll,       C::UnSelectAll,      kNone,           C::ShowUserFiles,
    C::CheckForNewFiles, C::SetSearchMonths, C::MakeReady, C::ChangeTitle,   C::ChangeOwner,  C::DownloadPDF,
    kNone,          C::PrintScreen, C::ClearSelection,
};

const MaybeCommand kPopCommands[] = {C::OpenFile,    C::OpenJobListing, C::Route,       C::PrintFiles, kNone,
                                     C::DeleteFiles, C::MakeReady,      C::ChangeTitle, C::ChangeOwner,
                                     C::DownloadPDF};

// These catch a row missing from one table of a pair, but not two rows in a different order; that
// has to be checked by eye.
static_assert(std::size(kViewCommands) == std::size(kViewItems));
static_assert(std::size(kOptionCommands) == std::size(kOptionItems));
static_assert(std::size(kPopCommands) == std::size(kPopItems));

// The main toolbar's 35 buttons: tooltip ("-" a separator) and command. Buttons 1 to 11
// stand for the view slots and stay hidden; they start nothing.
struct Button {
    const char* tip;
    MaybeCommand command;
};

// Button numbers start at 1, so button n is row n - 1: row 12, "Open File(s)", is button 13.
const Button kMainButtons[] = {
    {"View One", kNone},
    {"View Two", kNone},
    {"View Three", kNone},
    {"View Four", kNone},
    {"View Five", kNone},
    {"View Six", kNone},
    {"View Seven", kNone},
    {"View Eight", kNone},
    {"View Nine", kNone},
    {"View Ten", kNone},
    {"Close All [Ctrl+S]", kNone},
    {"-", kNone},
    {"Open File(s) [Ctrl+O]", C::OpenFile},
    {"Delete File(s) [Ctrl+F8]", C::DeleteFiles},
    {"Print File(s) [Ctrl+F11]", C::PrintFiles},
    {"Route [Ctrl+R]", C::Route},
    {"Download File [Ctrl+G]", C::DownloadFile},
    {"Create PDF [Ctrl+F]", C::CreatePDF},
    {"Open in Word [Ctrl+W]", C::OpenInWord},
    {"Open in Excel [Ctrl+L]", C::OpenInExcel},
    {"Open with Excel Wizard [Ctrl+Z]", C::OpenWithExcelWizard},
    {"Grid Output [Shift+F11]", C::GridOutput},
    {"-", kNone},
    {"Select All [Ctrl+P]", C::SelectAll},
    {"UnSelect All  [Ctrl+U]", C::UnSelectAll},
    {"-", kNone},
    {"Show User Print Files Window [Ctrl+A]", C::ShowUserFiles},
    {"Check For New Files [Ctrl+N]", C::CheckForNewFiles},
    {"Set Search Months/Day and Search for files (F3)", C::SetSearchMonths},
    {"Change Report Title", C::ChangeTitle},
    {"Change Report Owner", C::ChangeOwner},
    {"Download PDF", C::DownloadPDF},
    {"-", kNone},
    {"Print Screen [F11]", C::PrintScreen},
    {"Clear Selection", C::ClearSelection},
};

// Nine buttons share the command ShowView and are told apart by the index handed to
// tbView_ButtonClick; the tenth closes them all.
const Button kViewButtons[] = {
    {"View One", C::ShowView},   {"View Two", C::ShowView},   {"View Three", C::ShowView},
    {"View Four", C::ShowView},  {"View Five", C::ShowView},  {"View Six", C::ShowView},
    {"View Seven", C::ShowView}, {"View Eight", C::ShowView}, {"View Nine", C::ShowView},
    {"Close All [Ctrl+S]", C::CloseAll},
};

// The ten view rows and "Close All" at the head of kMainButtons; adding or removing a row there
// must change this number too.
constexpr int kHiddenMainButtons = 11;

QAction* NewButton(controls::ToolBar* bar, const Button& button, bool onBar)
{
    auto* action = new QAction(bar);
    if (qstrcmp(button.tip, "-") == 0) {
        action->setSeparator(true);
    } else {
        // The tooltip is a button's only text; it also stands in while the button has no picture.
        action->setText(QString::fromLatin1(button.tip));
        action->setToolTip(QString::fromLatin1(button.tip));
    }
    // An action left off the bar still belongs to it as a child and can be enabled, disabled and
    // read.
    if (onBar)
        bar->addAction(action);
    return action;
}

controls::ZRVDataGrid* NewGrid(QWidget* parent)
{
    auto* grid = new controls::ZRVDataGrid(parent);
    QFont cells(QStringLiteral("Tahoma"));
    cells.setPointSizeF(8.25);
    grid->SetGridFont(cells);
    // Copied after family and size are set, so the headers differ from the cells only in weight.
    QFont captions = cells;
    captions.setBold(true);
    grid->SetHeaderFont(captions);
    // The pop-up names the row it was opened on.
    grid->SetChangeCellOnRightClick(true);
    return grid;
}

controls::ZRVDropList* NewFilter(QWidget* parent, const QString& name, const QString& caption, const QString& tip)
{
    auto* list = new controls::ZRVDropList(parent);
    list->setObjectName(name);
    list->SetCaption(caption);
    list->SetToolTipText(tip);
    return list;
}

// The key code of a key as the keyboard events have always numbered keys: Enter 13, Escape
// 27, the letters and digits their capital character codes; 0 for the rest.
int KeyCodeOf(const QKeyEvent* key)
{
    const int k = key->key();
    if (k == Qt::Key_Return || k == Qt::Key_Enter)
        return 13;
    // Qt numbers these keys by their ASCII codes, Key_A being 65 and Key_0 being 48, so the value
    // can be returned unchanged.
    if ((k >= Qt::Key_0 && k <= Qt::Key_9) || (k >= Qt::Key_A && k <= Qt::Key_Z))
        return k;
    if (k == Qt::Key_Escape)
        return 27;
    return 0;
}

// A sum of 1 for Shift, 2 for Ctrl and 4 for Alt: Shift and Alt together give 5.
int ShiftOf(Qt::KeyboardModifiers modifiers)
{
    return (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0) |
           (modifiers & Qt::AltModifier ? 4 : 0);
}

}  // namespace

frmMain::frmMain() : controls::Form(kForm)
{
    setWindowTitle(QStringLiteral("Skarnel"));
    resize(controls::TwipsToPixels(kDesignWidth), controls::TwipsToPixels(kDesignHeight));

    menuBar_ = new QMenuBar(this);
    // The menu bar must stay a widget inside the window, because AlignBars places it and counts
    // its height.
    menuBar_->setNativeMenuBar(false);
    BuildMenus();
    BuildToolbars();
    sbrMain_.Add(0, new controls::StatusBar(this));
    BuildPages();
    sbrMain_.Add(1, new controls::StatusBar(this));

    Timer1_ = new ui::DueTimer(QStringLiteral("Timer1"), 1000, this);
    tmrMessClear_ = new ui::DueTimer(QStringLiteral("tmrMessClear"), 5000, this);

    // Needed before the tabs are placed, since their top edge is taken from where the message bar
    // ends.
    AlignBars();
    const QWidget* bar = sbrMain_(0);
    SSTabItems_->setGeometry(0, bar->y() + bar->height(), controls::TwipsToPixels(17115),
                             controls::TwipsToPixels(6705));
    // Comes after all controls exist, since it reaches into every page and both toolbars. Adding
    // the first tab makes QTabWidget report a changed tab; as nothing is connected by then, that
    // does not reach SSTabItems_Click.
    WireControls();
    // A bar that wraps onto another row, or shows its first buttons or hides its last, moves
    // what lies below it.
    for (controls::ToolBar* toolbar : {tbmain_, tbView_})
        connect(toolbar, &controls::ToolBar::HeightChanged, this, [this] {
            // AlignBars itself sets the toolbars' geometry, which can raise this signal again; the
            // flag keeps it from calling itself in a circle.
            if (aligning_)
                return;
            AlignBars();
            Form_Resize();
        });
}

frmMain::~frmMain() = default;

void frmMain::BuildMenus()
{
    mnuFile_ = menuBar_->addMenu(QStringLiteral("&File"));
    mnuFile_->setObjectName(QStringLiteral("mnuFile"));
    mnuFileChangeUser_ = AddNamed(mnuFile_, QStringLiteral("mnuFileChangeUser"), {"&Select User(s)", "Ctrl+F1"});
    mnuFilePref_ = AddNamed(mnuFile_, QStringLiteral("mnuFilePref"), {"&Preferences", "Ctrl+F2"});
    // This array's single member has index 1, not 0, and WireControls asks for it by that number.
    mnuFile_->addAction(mnuStatus_.Add(1, NewAction(mnuFile_, {"&Show Status", "Ctrl+F12"})));
    mnuFileExit_ = AddNamed(mnuFile_, QStringLiteral("mnuFileExit"), {"&Exit", "F12"});

    mnuViewAll_ = menuBar_->addMenu(QStringLiteral("&View"));
    mnuViewAll_->setObjectName(QStringLiteral("mnuViewAll"));
    AddArray(mnuViewAll_, mnuView_, kViewItems);
    // Lines, Roots, Hot Tracking and Plus and Minus start checked, which agrees with how a tree
    // reads before any look is set on it.
    for (int i = 0; i <= 3; ++i) {
        mnuView_(i)->setCheckable(true);
        mnuView_(i)->setChecked(true);
    }
    // Plus and Minus only carries its check, which the Lines command reads.
    mnuView_(3)->setVisible(false);
    // Disabling also silences the Ctrl+M shortcut, so the check cannot be changed from the
    // keyboard.
    mnuView_(3)->setEnabled(false);

    mnuOptionAll_ = menuBar_->addMenu(QStringLiteral("&Options"));
    mnuOptionAll_->setObjectName(QStringLiteral("mnuOptionAll"));
    AddArray(mnuOptionAll_, mnuOptions_, kOptionItems);
    mnuOptions_(0)->setEnabled(false);   // until a viewer window opens
    mnuOptions_(19)->setEnabled(false);  // enabled per row when the menu opens

    // The pop-up menus sit in the menu bar, hidden and disabled there; they only pop up.
    mnuPopAll_ = menuBar_->addMenu(QStringLiteral("PopUpMenu"));
    mnuPopAll_->setObjectName(QStringLiteral("mnuPopAll"));
    AddArray(mnuPopAll_, mnuPop_, kPopItems);
    // Index 6 is "Make File 'Ready'", the pop-up's counterpart of Options row 19, and starts
    // disabled like it.
    mnuPop_(6)->setEnabled(false);
    mnuPop2All_ = menuBar_->addMenu(QStringLiteral("PopUpMenu2"));
    mnuPop2All_->setObjectName(QStringLiteral("mnuPop2All"));
    AddArray(mnuPop2All_, mnuPop2_, kPop2Items);
    for (QMenu* popUp : {mnuPopAll_, mnuPop2All_}) {
        popUp->menuAction()->setVisible(false);
        popUp->menuAction()->setEnabled(false);
    }

    mnuHelp_ = menuBar_->addMenu(QStringLiteral("&Help+Video"));
    mnuHelp_->setObjectName(QStringLiteral("mnuHelp"));
    mnuHelpAbout_ = AddNamed(mnuHelp_, QStringLiteral("mnuHelpAbout"), {"&About ", "Shift+F12"});
    mnuHelpKN_ = AddNamed(mnuHelp_, QStringLiteral("mnuHelpKN"), {"Skarnel Manual", "F1"});
    // Kept in no array member: the separator is known only by its object name, through which
    // mnuHelpMeta finds it again.
    AddNamed(mnuHelp_, controls::ControlArrayName(QStringLiteral("mnuHelpMeta"), 0), {"-", ""});
}

void frmMain::BuildToolbars()
{
    tbmain_ = new controls::ToolBar(this);
    tbView_ = new controls::ToolBar(this);
    tbmain_->setObjectName(QStringLiteral("tbmain"));
    tbView_->setObjectName(QStringLiteral("tbView"));
    for (controls::ToolBar* bar : {tbmain_, tbView_})
        bar->setIconSize(QSize(24, 24));
    // Buttons 1 to 11 are never shown: they only record which view slots are open. They stay
    // off the bar, since a hidden action would read as disabled whatever it records.
    for (size_t i = 0; i < std::size(kMainButtons); ++i) {
        // Table rows count from 0 and buttons from 1; WireControls takes the 1 off again to find
        // the command.
        const int n = static_cast<int>(i) + 1;
        QAction* button = tbmainButtons_.Add(n, NewButton(tbmain_, kMainButtons[i], n > kHiddenMainButtons));
        if (n <= kHiddenMainButtons)
            button->setEnabled(false);
    }
    // No viewer window is open yet: the view toolbar's buttons all wait hidden. A hidden
    // action reads as disabled; the state set here returns when it shows.
    for (size_t i = 0; i < std::size(kViewButtons); ++i) {
        QAction* button = tbViewButtons_.Add(static_cast<int>(i) + 1, NewButton(tbView_, kViewButtons[i], true));
        // Row 9, the tenth button, is Close All and starts enabled. The nine view buttons start
        // disabled.
        button->setEnabled(i == std::size(kViewButtons) - 1);
        button->setVisible(false);
    }
}

// Creates the pages in tab order, each with a frame that holds its controls. The margins used here
// (20, 150, 875, 670, 1030) return in Form_Resize, so a control moved here has to be changed there
// as well.
void frmMain::BuildPages()
{
    SSTabItems_ = new QTabWidget(this);
    SSTabItems_->setObjectName(QStringLiteral("SSTabItems"));
    const QString captions[] = {QStringLiteral("&Print Files"), QStringLiteral("&Spool Files/$STDLIST"),
                                QStringLiteral("Loc&al Print Files"), QStringLiteral("Session His&tory"),
                                QStringLiteral("Server &Commands")};
    // The design's page size: the tab control less the margins of the layout.
    const int pageWidth = 17115 - 200;
    const int pageHeight = 6705 - 550;
    for (int i = 0; i < 5; ++i) {
        // Made without a parent because addTab hands the page to the tab widget, which then owns
        // it.
        auto* page = new QWidget;
        auto* frame = frmAll_.Add(i, new QFrame(page));
        frame->setFrameShape(QFrame::NoFrame);
        PlaceTwips(frame, 0, 0, pageWidth, pageHeight);
        SSTabItems_->addTab(page, captions[i]);
    }

    // Tab 0: the tree beside the report grid; the label shows where the grid is hidden.
    QFrame* f = frmAll_(0);
    trvMenu_ = new browser::PrintFileTree(f);
    trvMenu_->setObjectName(QStringLiteral("trvMenu"));
    trvMenu_->setHeaderHidden(true);
    PlaceTwips(trvMenu_, 0, 0, kTreeWidth, pageHeight);
    Label1_ = new QLabel(QStringLiteral("You have no files to display."), f);
    Label1_->setObjectName(QStringLiteral("Label1"));
    PlaceTwips(Label1_, 3120, 120, 7200, 255);
    // The width is 16915 - 2955 - 20 = 13940, what the tree leaves over. The grid is created after
    // the label and so lies above it, which is why the label shows only while the grid is hidden.
    PlaceTwips(qdegItems_.Add(0, NewGrid(f)), 3000, 0, pageWidth - kTreeWidth - 20, pageHeight);

    // Tab 1: the user, then the search box and the six filters in one row, then the grid.
    f = frmAll_(1);
    ZRVDLUsers_ = new controls::ZRVDropList(f);
    ZRVDLUsers_->setObjectName(QStringLiteral("ZRVDLUsers"));
    ZRVDLUsers_->SetCaption(QStringLiteral("Select User:"));
    PlaceTwips(ZRVDLUsers_, 60, 60, 3600, 330);
    lblSTDLISTLoad_ = new QLabel(
        QStringLiteral("SPOOL Files/$STDLIST's are set to 'Load on Demand'.  Select a User to Load."), f);
    lblSTDLISTLoad_->setObjectName(QStringLiteral("lblSTDLISTLoad"));
    PlaceTwips(lblSTDLISTLoad_, 3780, 105, 9000, 255);
    qtbSearchSTDLIST_ = new controls::ZRVTextBox(f);
    qtbSearchSTDLIST_->setObjectName(QStringLiteral("qtbSearchSTDLIST"));
    qtbSearchSTDLIST_->SetCaption(QStringLiteral("Filter - Search String:"));
    qtbSearchSTDLIST_->SetToolTipText(QStringLiteral("Only show list entries that match Search String."));
    // The row keeps a gap of 60 twips: this box ends at 60 + 3540 = 3600 and the number filter
    // starts at 3660, which ends at 5460 with the date filter at 5520, and so on to the comment
    // filter at 14220.
    PlaceTwips(qtbSearchSTDLIST_, 60, 420, 3540, 330);
    zrvdlJobNumber_ = NewFilter(f, QStringLiteral("zrvdlJobNumber"), QStringLiteral("Number:"),
                                QStringLiteral("Filter by Job Number"));
    zrvdlJobDate_ = NewFilter(f, QStringLiteral("zrvdlJobDate"), QStringLiteral("Date:"),
                              QStringLiteral("Filter by Job Date"));
    zrvdlJCLName_ = NewFilter(f, QStringLiteral("zrvdlJCLName"), QStringLiteral("JCL:"),
                              QStringLiteral("Filter by JCL Name"));
    zrvdlProgramName_ = NewFilter(f, QStringLiteral("zrvdlProgramName"), QStringLiteral("Program:"),
                                  QStringLiteral("Filter by Program Name"));
    zrvdlJobTitle_ = NewFilter(f, QStringLiteral("zrvdlJobTitle"), QStringLiteral("Title:"),
                               QStringLiteral("Filter by Job Title"));
    zrvdlReportComment_ = NewFilter(f, QStringLiteral("zrvdlReportComment"), QStringLiteral("Comment:"),
                                    QStringLiteral("Filter by Report Comment"));
    PlaceTwips(zrvdlJobNumber_, 3660, 420, 1800, 330);
    PlaceTwips(zrvdlJobDate_, 5520, 420, 1800, 330);
    PlaceTwips(zrvdlJCLName_, 7380, 420, 1680, 330);
    PlaceTwips(zrvdlProgramName_, 9120, 420, 2100, 330);
    PlaceTwips(zrvdlJobTitle_, 11280, 420, 2880, 330);
    PlaceTwips(zrvdlReportComment_, 14220, 420, 2700, 330);
    // Starts at 780, below the two rows of controls. The height takes off 875, those 780 and 95
    // more at the bottom.
    PlaceTwips(qdegItems_.Add(1, NewGrid(f)), 0, 780, pageWidth - 150, pageHeight - 875);

    // Tab 2: the kind of local copy chooses the grid shown.
    f = frmAll_(2);
    ZRVOptionFileType_ = new controls::ZRVOptionGroup(f);
    ZRVOptionFileType_->setObjectName(QStringLiteral("ZRVOptionFileType"));
    ZRVOptionFileType_->SetCaption(QStringLiteral("File Type:"));
    // The bar character separates the two options.
    ZRVOptionFileType_->SetOptionCaptions(QStringLiteral("Report files|Output/$STDLIST"));
    PlaceTwips(ZRVOptionFileType_, 0, 0, 6000, 600);
    for (int i = 2; i <= 3; ++i)
        PlaceTwips(qdegItems_.Add(i, NewGrid(f)), 0, 660, pageWidth - 3, pageHeight - 670);
    // Grids 2 and 3 share one place, so only one may show at a time; the page starts with grid 2.
    qdegItems_(3)->hide();

    // Tab 3.
    txtHistory_ = new QPlainTextEdit(frmAll_(3));
    txtHistory_->setObjectName(QStringLiteral("txtHistory"));
    txtHistory_->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtHistory_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtHistory_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    PlaceTwips(txtHistory_, 0, 60, pageWidth - 3, pageHeight - 100);

    // Tab 4: the console.
    f = frmAll_(4);
    qctcCommand_ = new controls::ZRVDropListTopCaption(f);
    qctcCommand_->setObjectName(QStringLiteral("qctcCommand"));
    qctcCommand_->SetCaption(QStringLiteral("Command"));
    PlaceTwips(qctcCommand_, 60, 60, 7200, 615);
    txtParms_ = new controls::ZRVTextBox(f);
    txtParms_->setObjectName(QStringLiteral("txtParms"));
    txtParms_->SetCaption(QStringLiteral("Parameters:"));
    txtParms_->SetMaxLength(60);
    // The parameter box starts disabled.
    txtParms_->SetEnabled(false);
    PlaceTwips(txtParms_, 7380, 345, 4800, 330);
    cmdSpecial_ = new controls::ZRVCommandButton(f);
    cmdSpecial_->setObjectName(QStringLiteral("cmdSpecial"));
    cmdSpecial_->SetCaption(QStringLiteral("&Execute"));
    PlaceTwips(cmdSpecial_, 12300, 300, 1215, 375);
    lblCmd_ = new QLabel(f);
    lblCmd_->setObjectName(QStringLiteral("lblCmd"));
    PlaceTwips(lblCmd_, 60, 720, 12000, 285);
    rtbResults_ = new QTextEdit(f);
    rtbResults_->setObjectName(QStringLiteral("rtbResults"));
    PlaceTwips(rtbResults_, 60, 1080, pageWidth - 3, pageHeight - 1030);
}

// Looks through the Help menu by object name and returns null when no entry has that index, so
// callers must test the result.
QAction* frmMain::mnuHelpMeta(int index) const
{
    const QString name = controls::ControlArrayName(QStringLiteral("mnuHelpMeta"), index);
    for (QAction* action : mnuHelp_->actions())
        if (action->objectName() == name)
            return action;
    return nullptr;
}

// Connects an action to its handler and, when it has a command, records the pair for
// CommandActions and CommandOf. Without a command there is no permission to ask for, so the
// handler runs on every click.
void frmMain::Wire(QAction* action, std::optional<MainCommand> command, std::function<void()> handler)
{
    if (command)
        commandActions_.emplace_back(action, *command);
    // Qt has already flipped a checkable action when it reports the click. Clicking a checked
    // Lines item arrives with checked false, and setting it to !checked puts the check back before
    // the handler runs. setChecked does not raise triggered, so this does not loop.
    connect(action, &QAction::triggered, this, [this, action, command, handler = std::move(handler)](bool checked) {
        // A check is the command's to set or clear, as the menus always kept it.
        if (action->isCheckable())
            action->setChecked(!checked);
        // Asked at each click, not once at wiring, so a command that is refused later stops
        // working without being connected anew.
        if (command && !CommandAllowed(*command))
            return;
        handler();
    });
}

// Connects every control to its handler, and must run once only: a second run would connect each
// signal twice and record the command pairs again.
void frmMain::WireControls()
{
    Wire(mnuFileChangeUser_, C::SelectUsers, [this] { mnuFileChangeUser_Click(); });
    Wire(mnuFilePref_, C::Preferences, [this] { mnuFilePref_Click(); });
    Wire(mnuStatus_(1), C::ShowStatus, [this] { mnuStatus_Click(1); });
    Wire(mnuFileExit_, C::Exit, [this] { mnuFileExit_Click(); });
    // The index is copied into the handler, because the loop's own variable is gone by the time a
    // click arrives.
    for (const auto& [i, action] : mnuView_.Members())
        Wire(action, kViewCommands[i], [this, i = i] { mnuView_Click(i); });
    connect(mnuOptionAll_, &QMenu::aboutToShow, this, [this] { mnuOptionAll_Click(); });
    // Separators are passed over but keep their index, so the handler's number still matches the
    // row in the table.
    for (const auto& [i, action] : mnuOptions_.Members())
        if (!action->isSeparator())
            Wire(action, kOptionCommands[i], [this, i = i] { mnuOptions_Click(i); });
    for (const auto& [i, action] : mnuPop_.Members())
        if (!action->isSeparator())
            Wire(action, kPopCommands[i], [this, i = i] { mnuPop_Click(i); });
    Wire(mnuPop2_(0), C::RemoveUser, [this] { mnuPop2_Click(0); });
    Wire(mnuHelpAbout_, C::About, [this] { mnuHelpAbout_Click(); });
    Wire(mnuHelpKN_, C::Manual, [this] { mnuHelpKN_Click(); });

    for (const auto& [i, action] : tbmainButtons_.Members()) {
        // Only separators are skipped. The hidden buttons 1 to 11 are wired too, but have no
        // command and so stay out of commandActions_.
        if (action->isSeparator())
            continue;
        Wire(action, kMainButtons[i - 1].command, [this, i = i] { tbMain_ButtonClick(i); });
        // The hovered signal carries no position, so the pointer is read and turned into toolbar
        // coordinates for a handler that expects a mouse move.
        connect(action, &QAction::hovered, this, [this] {
            const QPoint at = tbmain_->mapFromGlobal(QCursor::pos());
            tbmain_MouseMove(0, 0, float(at.x()), float(at.y()));
        });
    }
    for (const auto& [i, action] : tbViewButtons_.Members())
        Wire(action, kViewButtons[i - 1].command, [this, i = i] { tbView_ButtonClick(i); });

    // Setting the tab from code raises the click as a person's choice does.
    connect(SSTabItems_, &QTabWidget::currentChanged, this, [this](int tab) {
        const int previous = shownTab_;
        shownTab_ = tab;
        SSTabItems_Click(previous);
    });
    connect(SSTabItems_, &QTabWidget::tabBarDoubleClicked, this, [this] { SSTabItems_DblClick(); });

    // The user list belongs to the browser, which loads the chosen user's job listings.
    connect(ZRVDLUsers_, &controls::ZRVListBase::ItemSelected, this, [](int ItemIndex, bool UserGenerated) {
        hostlink::Browser().ZRVDLUsers_ItemSelected(ItemIndex, UserGenerated);
    });

    connect(qctcCommand_, &controls::ZRVListBase::ItemSelected, this,
            [this](int ItemIndex, bool UserGenerated) { qctcCommand_ItemSelected(ItemIndex, UserGenerated); });
    // This button is no QAction and does not pass through Wire, so it has to ask for permission
    // itself.
    connect(cmdSpecial_, &controls::ZRVCommandButton::Click, this, [this] {
        if (CommandAllowed(C::Execute))
            cmdSpecial_Click();
    });
    connect(rtbResults_, &QTextEdit::textChanged, this, [this] { rtbResults_Change(); });
    // Two filters are needed: key events go to the text edit itself, while mouse events go to its
    // viewport.
    rtbResults_->installEventFilter(this);
    rtbResults_->viewport()->installEventFilter(this);

    connect(Timer1_, &ui::DueTimer::Timer, this, [this] { Timer1_Timer(); });
    connect(tmrMessClear_, &ui::DueTimer::Timer, this, [this] { tmrMessClear_Timer(); });

    WireGrids();
    InstallFileCommands(*this);
    WireTree();
}

// A command can have several actions: PrintFiles is in the Options menu, the pop-up and the
// toolbar, and all are returned in the order they were wired. A command with none gives an empty
// list.
QList<QAction*> frmMain::CommandActions(MainCommand command) const
{
    QList<QAction*> actions;
    for (const auto& [action, c] : commandActions_)
        if (c == command)
            actions.append(action);
    return actions;
}

// Gives no value for an action wired without a command, such as the hidden toolbar buttons, or not
// wired at all.
std::optional<MainCommand> frmMain::CommandOf(const QAction* action) const
{
    for (const auto& [a, c] : commandActions_)
        if (a == action)
            return c;
    return std::nullopt;
}

bool frmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == rtbResults_ && event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // One key-up per key, however long it was held.
        if (!key->isAutoRepeat())
            rtbResults_KeyUp(KeyCodeOf(key), ShiftOf(key->modifiers()));
    } else if (watched == rtbResults_->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        rtbResults_DblClick();
    }
    // Handled events are passed on as well, so the text box still gets its key-up and
    // double-click.
    return controls::Form::eventFilter(watched, event);
}

void frmMain::InstallHostLinkPorts()
{
    // A port already in place keeps serving (a reply may hold it) and turns to this window.
    if (auto* link = dynamic_cast<MainWindowLink*>(&hostlink::MainWindow()))
        link->Attach(this);
    else
        hostlink::InstallMainWindow(std::make_unique<MainWindowLink>(this));
}

// Stacks the menu bar, both toolbars and the message bar from the top, each starting where the one
// before ends, and puts the information bar against the bottom edge. It does not touch the tabs;
// Form_Resize must follow for them to fit.
void frmMain::AlignBars()
{
    const int w = width();
    int top = 0;
    // Puts the flag back to its earlier value on leaving, so a nested call does not clear it for
    // the outer one.
    const QScopedValueRollback<bool> aligning(aligning_, true);
    menuBar_->setGeometry(0, top, w, menuBar_->sizeHint().height());
    top += menuBar_->height();
    for (controls::ToolBar* bar : {tbmain_, tbView_}) {
        // The toolbar gives the height it needs at this width, so one that wraps pushes down what
        // comes below it.
        bar->setGeometry(0, top, w, bar->PlacedHeight(w, kToolbarHeight));
        top += bar->height();
    }
    sbrMain_(0)->setGeometry(0, top, w, controls::TwipsToPixels(kMessageBarHeight));
    const int infoHeight = controls::TwipsToPixels(kInfoBarHeight);
    sbrMain_(1)->setGeometry(0, height() - infoHeight, w, infoHeight);
}

void frmMain::resizeEvent(QResizeEvent* event)
{
    controls::Form::resizeEvent(event);
    // Before Form_Resize, which reads the heights and the position of the bars.
    AlignBars();
    Form_Resize();
}

void frmMain::changeEvent(QEvent* event)
{
    controls::Form::changeEvent(event);
    // ActivationChange also arrives when the window loses focus, hence the isActiveWindow test in
    // the second branch.
    if (event->type() == QEvent::WindowStateChange)
        Form_Resize();  // minimizing and restoring keep the size but change the caption
    else if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Form_Activate();
}

// Fits the window's contents to its size in separate blocks. Order counts: the window's own limits
// first, then the tab control, then W and H measured from it, then the pages and what they hold.
void frmMain::Form_Resize()
{
    errortrap::TraceFrame frame(kTraceSource, QStringLiteral("Sub Form_Resize"), QStringLiteral("()"));
    const MainWindowGlobals& g = State();

    rt::Quietly([&] {
        // This return leaves only its own block; the layout below still runs for a maximized
        // window, whose size must not be forced.
        if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
            return;
        // The width is settled before the height, so the second move passes on the corrected
        // width.
        if (TwipsWidth() < kNormalMinWidth)
            MoveTwips(TwipsLeft(), TwipsTop(), kNormalMinWidth, TwipsHeight());
        if (TwipsHeight() < kNormalMinHeight)
            MoveTwips(TwipsLeft(), TwipsTop(), TwipsWidth(), kNormalMinHeight);
    });
    rt::Quietly([&] {
        if (TwipsWidth() - g.gsngFormWidthMargin > 0)
            SetWidthTwips(SSTabItems_, TwipsWidth() - g.gsngFormWidthMargin);
    });
    rt::Quietly([&] {
        // The margin only decides whether to size at all; the height comes from the bars. With
        // 8265 twips inside, bars of 405, 360, 360 and 315, a menu bar of 300 and the gap of 60,
        // the tabs get 6465.
        if (TwipsHeight() - g.gsngFormHeightMargin > 0)
            // The height here is the inside of the window: besides the bars above the tabs
            // only the menu bar and the information bar take room, no title bar or borders.
            SetHeightTwips(SSTabItems_, TwipsHeight() - HeightTwips(sbrMain_(0)) - HeightTwips(tbView_) -
                                            HeightTwips(tbmain_) - HeightTwips(menuBar_) -
                                            HeightTwips(sbrMain_(1)) - kTabsGap);
    });
    rt::Quietly([&] { ui::EnforceFormSizeLimits(this, 6000, 4500, 0, 0, -1, -1, -1, -1); });

    // Measured after the tab control has its new size; taken earlier, all pages would lag one
    // resize behind.
    const double W = WidthTwips(SSTabItems_) - g.gsngTabWidthMargin;
    const double H = HeightTwips(SSTabItems_) - g.gsngTabHeightMargin;
    QWidget* bar = sbrMain_(0);
    // The grid takes what the tree leaves: with W at 16915 and the tree at 2955 it gets 13940, as
    // in the design.
    rt::Quietly([&] { SetWidthTwips(qdegItems_(0), W - WidthTwips(trvMenu_) - 20); });
    rt::Quietly([&] { SetWidthTwips(frmAll_(0), W); });
    // Needed when a toolbar changes height, since the message bar then moves and the tabs must
    // follow its lower edge.
    rt::Quietly([&] { SSTabItems_->move(SSTabItems_->x(), Px(TopTwips(bar) + HeightTwips(bar))); });
    rt::Quietly([&] {
        // Keeps tree and grid at 100 twips at least. With a message bar of 405, an H of 500 leaves
        // 95 and takes the minimum, while 505 leaves exactly 100 and uses H itself.
        if (H - HeightTwips(bar) < 100) {
            SetHeightTwips(qdegItems_(0), 100);
            SetHeightTwips(trvMenu_, 100);
            SetHeightTwips(frmAll_(0), 105);
        } else {
            SetHeightTwips(qdegItems_(0), H);
            SetHeightTwips(frmAll_(0), H);
            SetHeightTwips(trvMenu_, H);
        }
    });
    rt::Quietly([&] { SetWidthTwips(qdegItems_(1), W - 150); });
    rt::Quietly([&] { SetWidthTwips(frmAll_(1), W + 50); });
    // When H is under 875 the result is negative and refused, so the grid keeps its last height.
    rt::Quietly([&] { SetHeightTwips(qdegItems_(1), H - 875); });
    rt::Quietly([&] { SetHeightTwips(frmAll_(1), H + 60); });
    rt::Quietly([&] {
        SetWidthTwips(frmAll_(2), W);
        SetHeightTwips(frmAll_(2), H);
    });
    rt::Quietly([&] {
        // Both grids are sized though one is hidden, so the other fits at once when the file type
        // is switched.
        for (int i = 2; i <= 3; ++i) {
            SetWidthTwips(qdegItems_(i), W - 3);
            SetHeightTwips(qdegItems_(i), H - 670);
        }
    });
    rt::Quietly([&] {
        SetWidthTwips(frmAll_(3), W);
        SetHeightTwips(frmAll_(3), H);
    });
    rt::Quietly([&] {
        SetWidthTwips(txtHistory_, W - 3);
        SetHeightTwips(txtHistory_, H - 100);
    });
    rt::Quietly([&] {
        // The same allowances as in BuildPages: 3 on the width and 1030 on the height for the
        // controls above.
        SetWidthTwips(rtbResults_, W - 3);
        SetHeightTwips(rtbResults_, H - 1030);
    });
    rt::Quietly([&] {
        SetWidthTwips(frmAll_(4), W);
        SetHeightTwips(frmAll_(4), H + 45);
    });

    rt::Quietly([&] {
        QString program = QStringLiteral("Skarnel");
        QString district = QStringLiteral("!DISTRICTNAME!");
        QString suite = QStringLiteral("!ZRV/VORDA!");
        // A minimized window keeps its width here, which alone would keep the cached caption.
        const bool minimized = isMinimized();
        // True only on the change itself: the first call after minimizing compares true with false
        // and forces a new caption, and the next one while still minimized does not.
        const bool force = minimized != captionMinimized_;
        captionMinimized_ = minimized;
        SetCaption(ui::BuildFormCaption(this, QStringLiteral("TOlqa"), program, district, suite, 9, true, force));
    });
}

// Reached from changeEvent each time the window becomes active, so LoadHelpLinks runs again and
// again, not just once at start-up.
void frmMain::Form_Activate() { LoadHelpLinks(); }

}  // namespace app
