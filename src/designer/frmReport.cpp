/*
 * Runs the designer window: a report shown above two grids, one of mask rows and one of output
 * columns, with menus and a toolbar that work on them. LoadFileFromMain reads the report in pieces
 * and appends each one to a plain copy in the print-file folder; copyState_ follows that copy
 * until it is complete, failed or dropped, and the output commands wait for it. Menu items,
 * toolbar buttons and pop-up items meet in RunCommand under a shared button number, behind a flag
 * that lets one command run at a time. A selection in the report box becomes the column range in
 * mintBeginCol and mintEndCol. The controls are built in the constructor, filled in Form_Load, and
 * the plain copy goes when the window unloads.
 */
#include "designer/frmReport.h"

#include "designer/DesignerCells.h"
#include "designer/DesignerHooks.h"
#include "designer/frmAskGroupAndLine.h"
#include "designer/frmMakeMask.h"
#include "errortrap/DavuZedi.h"
#include "errortrap/TraceFrame.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "platform/controls/KeyCodes.h"
#include "platform/controls/StatusBar.h"
#include "platform/controls/ToolBar.h"
#include "platform/controls/ZRVChoiceControls.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/controls/ZRVListControls.h"
#include "platform/controls/ZRVTextBox.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/Numbers.h"
#include "platform/runtime/Paths.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Strings.h"
#include "platform/shell/MsgBox.h"
#include "settings/MFProxy.h"
#include "settings/SettingsCatalogue.h"
#include "settings/SettingsState.h"
#include "ui/Capture.h"
#include "ui/Pictures.h"
#include "ui/SmallProcs.h"
#include "ui/StatusBarDual.h"
#include "util/Cipher.h"
#include "util/Status.h"
#include "util/UtilState.h"
#include "viewer/ViewerHooks.h"
#include "viewer/rtbView.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <set>
#include <utility>

namespace designer {

namespace {

using controls::TwipsToPixels;
// A caption's design width in pixels, grown with the program's scale as its twips are, and
// never narrower than the caption at the face that stands in for the designed one.
void CaptionWidth(controls::ZRVControl* control, int designPixels)
{
    // The caption is measured in the control's present font, with two pixels to spare. The design
    // width is turned back into twips first, because TwipsToPixels is what applies the program's
    // scale.
    const int text = control->fontMetrics().horizontalAdvance(control->Caption()) + 2;
    control->SetCaptionCtlWidth(std::max(TwipsToPixels(designPixels * controls::kTwipsPerPixel), text));
}

const QString kNotDownloaded = QStringLiteral("The file has not been downloaded to your local machine.");
// A report that cannot be reached is told in the box above; a load that fails any other way,
// in writing the plain copy or reading the report, is told with its own words.
constexpr int32_t kErrPathFileAccess = 75;
constexpr int32_t kErrLoadFailed = 57;
const QString kLoadSource = QStringLiteral("frmReport:LoadFileFromMain");
const QString kCopyNotWritten = QStringLiteral("The designer's copy of the report could not be written: ");

// Does not return, so callers need nothing after it. Within LoadFileFromMain the throw lands in
// that function's own catch, which removes the copy and unloads the window.
[[noreturn]] void LoadFailed(int32_t number, const QString& why) { throw rt::RuntimeError(number, kLoadSource, why); }

// One entry of the Options menu, in menu order. The button number is the key in buttons_ and the
// case in RunCommand at once, so a change to it must be made in kButtonItems and in the switch as
// well.
struct OptionItem {
    const char* name;
    const char* caption;
    const char* shortcut;
    int button;  // the toolbar button that shares it; 0 for a separator
};

// The numbers 3, 14, 16 and 24 do not occur here, because they are separators of the toolbar.
// LoadIcons takes the action of every keyed toolbar row from buttons_, so each such row needs an
// entry with its number in this table.
constexpr std::array<OptionItem, 25> kOptionItems{{
    {"mnuOptionSavePresets", "Save &Preset...", "F9", 1},
    {"mnuOptionGetPreset", "&Get Preset...", "Ctrl+T", 2},
    {"mnusep1", "-", "", 0},
    {"mnuOptionRenderReport", "Send to &Quick Report", "Ctrl+Q", 4},
    {"mnuOptionsRenderToPDF", "Create &PDF...", "Ctrl+F", 5},
    {"mnuOptionOpenInExcel", "Open in Exce&l...", "Ctrl+L", 6},
    {"mnuOptionsRenderExcelWizard", "Open with Excel &Wizard...", "Ctrl+Z", 7},
    {"mnuOptionsRenderToWord", "Open in &Word...", "Ctrl+W", 8},
    {"mnuOptionsGridOutput", "&Grid Output...", "Shift+F11", 9},
    {"mnuOptionEditMask", "Edit &Mask", "Ctrl+M", 10},
    {"mnuOptionClearForm", "&Clear Form", "Shift+F1", 11},
    {"mnuOptionMoveColumnRowUp", "Move Column Row &Up", "Ctrl+U", 12},
    {"mnuOptionColumRowDown", "Move Column Row &Down", "Ctrl+D", 13},
    {"mnuDashA", "-", "", 0},
    {"mnuOptionRemoveRow", "&Remove Row", "Ctrl+R", 15},
    {"mnusep3", "-", "", 0},
    {"mnuOptionsCreateRawMaskNoGroup", "Create Raw Mask &No Group", "Ctrl+F6", 17},
    {"mnuOptionsCreateGeneralMaskNoGroup", "Create General Mask &No Group", "Ctrl+F7", 18},
    {"mnuOptionsCreateRawMask", "Create Group &Raw Mask", "Ctrl+F1", 19},
    {"mnuOptionCreateGeneralMask", "Create Group &General Mask", "Ctrl+F2", 20},
    {"mnuOptionAddToRawMask", "Add Raw &Mask To Group", "Ctrl+F3", 21},
    {"mnuOptionAddToGeneralMask", "A&dd General Mask to Group", "Ctrl+F8", 22},
    {"mnuOptionsSelectColRange", "Select &Column Range", "Ctrl+F5", 23},
    {"mnusep4", "-", "", 0},
    {"mnuOptionsPrintScreen", "Print &Screen...", "F11", 25},
}};

// Toolbar buttons by index: key, picture key and tool tip (an empty key: a separator).
struct ButtonItem {
    // Counts the separators too, which is why the commands' numbers have gaps.
    int index;
    // Stored as the action's data when the button is set up; an empty string makes LoadIcons add a
    // separator instead.
    const char* key;
    // Looked up in the map that LoadIcons builds from kPictures. The match is case-sensitive, and
    // a key that is not there gives an empty icon.
    const char* picture;
    // The shortcut in brackets is only text. The working shortcut is the one in kOptionItems, so
    // the two have to be changed together.
    const char* tip;
};

// The order of the rows is the order of the buttons on the bar, since LoadIcons adds them one
// after the other.
constexpr std::array<ButtonItem, 25> kButtonItems{{
    {1, "Save", "save", "Save Preset... [F9]"},
    {2, "GetPreset", "open", "Get Preset... [Ctrl+T]"},
    {3, "", "", ""},
    {4, "CreateFile", "write", "Send to Quick Report [Ctrl+Q]"},
    {5, "pdf", "pdf", "Create PDF... [Ctrl+F]"},
    {6, "OpenExcel", "Excel", "Open in Excel... [Ctrl+L]"},
    {7, "OpenExcelWiz", "ExcelWiz", "Open with Excel Wizard... [Ctrl+Z]"},
    {8, "word", "word", "Open in Word... [Ctrl+W]"},
    {9, "PrintGrid", "gridoutput", "Grid Output... [Shift+F11]"},
    {10, "MaskEd", "mask", "Edit Mask [Ctrl+M]"},
    {11, "Clear", "erase", "Clear Form [Shift+F1]"},
    {12, "up", "up", "Move Column Row Up [Ctrl+U]"},
    {13, "down", "down", "Move Column Row Down [Ctrl+D]"},
    {14, "", "", ""},
    {15, "delete", "delete", "Remove Row [Ctrl+R]"},
    {16, "", "", ""},
    {17, "rawnogroup", "createrawmasknogroup", "Create Raw Mask No Group [Ctrl+F6]"},
    {18, "creategeneralnogroup", "creategeneralmasknogroup", "Create General Mask No Group [Ctrl+F7]"},
    {19, "createraw", "createrawmask", "Create Group Raw Mask [Ctrl+F1]"},
    {20, "creategeneral", "creategeneralmask", "Create Group General Mask [Ctrl+F2]"},
    {21, "addraw", "addrawmask", "Add Raw Mask to Group [Ctrl+F3]"},
    {22, "addgeneral", "addgeneralmask", "Add General Mask to Group [Ctrl+F8]"},
    {23, "selectcolumnrange", "selectcolumnrange", "Select Column Range [Ctrl+F5]"},
    {24, "", "", ""},
    {25, "PrintScreen", "printscreen", "Print Screen [F11]"},
}};

// The pictures: key in the normal list, resource name.
constexpr std::array<std::pair<const char*, const char*>, 21> kPictures{{
    {"save", "disj"},
    {"open", "open"},
    {"write", "write"},
    {"Excel", "Excel"},
    {"gridoutput", "gridoutput"},
    {"mask", "mask"},
    {"erase", "erase"},
    {"up", "up"},
    {"down", "down"},
    {"delete", "delete"},
    {"ExcelWiz", "EXcelwiz"},
    {"word", "Word"},
    {"pdf", "adobe"},
    {"printscreen", "PrintScreen"},
    {"createrawmask", "networkdownloadheader"},
    {"creategeneralmask", "networkdownload2"},
    {"addrawmask", "orderds"},
    {"addgeneralmask", "control_button"},
    {"selectcolumnrange", "SelectRange"},
    {"createrawmasknogroup", "networkdownload"},
    {"creategeneralmasknogroup", "CreateGeneralNoGroup"},
}};

// One item of the group pop-up menu. It carries no button number: its place in kGroupItems decides
// which command it runs.
struct PopUpItem {
    const char* name;
    const char* caption;
};

// The order is fixed by BuildMenus, which numbers these items 17 to 22 as it goes. The fifth,
// mnuAddRawMaskTo, thus runs command 21; an item moved or put in between would shift the commands
// of those after it.
constexpr std::array<PopUpItem, 6> kGroupItems{{
    {"mnuCreateRawMaskNoGroup", "Create Raw Mask &No Group"},
    {"mnuCreateGeneralMaskNoGroup", "Create General Mask No Grou&p"},
    {"mnuCreateGroupRawMask", "Create Group &Raw Mask"},
    {"mnuCreateGroupGeneralMask", "Create Group &General Mask"},
    {"mnuAddRawMaskTo", "&Add Raw Mask To "},
    {"mnuAddGeneralMaskTo", "Add General &Mask to"},
}};

// Shift with a digit key: the codes of the digits, whatever symbol the layout gives.
int DesignerKeyCode(const QKeyEvent* event)
{
    // Qt reports the symbol that was typed, not the digit key under it. Shift+5 arrives as
    // Key_Percent and becomes 53, which lies in the range 48 to 57 that rtbReport_KeyDown refuses
    // as editing.
    static constexpr std::array<std::pair<int, int>, 10> kShifted{{{Qt::Key_ParenRight, 48},
                                                                   {Qt::Key_Exclam, 49},
                                                                   {Qt::Key_At, 50},
                                                                   {Qt::Key_NumberSign, 51},
                                                                   {Qt::Key_Dollar, 52},
                                                                   {Qt::Key_Percent, 53},
                                                                   {Qt::Key_AsciiCircum, 54},
                                                                   {Qt::Key_Ampersand, 55},
                                                                   {Qt::Key_Asterisk, 56},
                                                                   {Qt::Key_ParenLeft, 57}}};
    // Qt gives the keypad digits the same key values as the upper row, and only the modifier tells
    // them apart. Keypad 7 becomes 96 + 7 = 103. A keypad key that is no digit falls through to
    // the general mapping below.
    if (event->modifiers() & Qt::KeypadModifier) {
        if (event->key() >= Qt::Key_0 && event->key() <= Qt::Key_9)
            return 96 + (event->key() - Qt::Key_0);
    } else if (event->modifiers() & Qt::ShiftModifier) {
        for (const auto& [key, code] : kShifted)
            if (event->key() == key)
                return code;
    }
    return controls::VbKeyCode(event->key());
}

// The plain copies of the windows still open. The end after an error closes no window, so
// it removes them itself.
std::set<QString>& OpenCopies()
{
    // Built on the first call, before the hook below is registered, so the hook finds a set that
    // exists.
    static std::set<QString> copies;
    // The initialiser of a static runs once, so the exit hook is added a single time however often
    // the set is asked for.
    static const bool hooked = [] {
        errortrap::AddExitHook([] {
            // The exchange empties the shared set before the first file goes, so the loop walks a
            // set of its own and a second run of the hook would find nothing left to do.
            for (const QString& path : std::exchange(OpenCopies(), {}))
                QFile::remove(path);
        });
        return true;
    }();
    (void)hooked;
    return copies;
}

// Deletes a plain copy and takes its name off the list of open copies. A file that is not there is
// no error: the result of the removal is not looked at, so callers may clear a name before
// anything was written under it.
void RemoveCopy(const QString& path)
{
    // An empty name stands for no copy. The catch in LoadFileFromMain relies on this when the load
    // failed before the copy had a name.
    if (path.isEmpty())
        return;
    QFile::remove(path);
    OpenCopies().erase(path);
}

}  // namespace

// Names the copy after the report and the window's handle, so two windows on the same report do
// not write to one file. The report SALES in window 4711 gives Designer_SALES_4711.txt.
// IsPlainCopyName must recognise whatever is built here.
QString PlainCopyName(const QString& localCopy, qint64 window)
{
    return QStringLiteral("Designer_") + localCopy + QLatin1Char('_') + QString::number(window) +
           QStringLiteral(".txt");
}

bool IsPlainCopyName(const QString& fileName)
{
    // Anchored at both ends, with digits required before the extension: Designer_SALES_4711.txt
    // matches and Designer_SALES.txt does not. The report's own name may contain underscores. The
    // expression is compiled once and kept.
    static const QRegularExpression name(QStringLiteral(R"(^Designer_.*_\d+\.txt$)"));
    return name.match(fileName).hasMatch();
}

frmReport::frmReport() : controls::Form(QStringLiteral("frmReport"))
{
    // Keeps Qt from deleting the object when its window closes, so code still running in a member
    // function does not lose the object to the close event.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // The controls exist from construction on. Form_Load and the layout use them without asking
    // whether they are there.
    BuildControls();
}

frmReport::~frmReport()
{
    // Covers a window destroyed without being unloaded; after Form_Unload the name is already
    // empty and nothing happens. It has to run here, while the report box that AbandonPlainCopy
    // empties is still alive.
    DropPlainCopy();
    // The bar loses its buttons as the children go, after this window's part is gone.
    disconnect(tbrDown_, nullptr, this, nullptr);
}

// Gives the action under a button number, separators included once LoadIcons has run. It searches
// with find, since the index operator would leave a null entry behind for an unknown number.
QAction* frmReport::tbrDownButton(int index) const
{
    auto it = buttons_.find(index);
    return it == buttons_.end() ? nullptr : it->second;
}

// Gives null for a name that is in none of the menus. SetItem tests for that, but other callers
// use the result directly, so the names they pass must stay in the menu tables.
QAction* frmReport::Action(const QString& name) const
{
    auto it = actions_.find(name);
    return it == actions_.end() ? nullptr : it->second;
}

void frmReport::BuildControls()
{
    SetCaption(QStringLiteral("Form1"));
    BuildMenus();
    BuildToolbar();
    sbrReport_.Add(0, new controls::StatusBar(this));
    rtbReport_ = new viewer::rtbView(this);
    rtbReport_->setObjectName(QStringLiteral("rtbReport"));
    // The filter is needed on two objects: keys and focus arrive at the box itself, mouse presses
    // at its viewport. eventFilter tells them apart.
    rtbReport_->installEventFilter(this);
    rtbReport_->viewport()->installEventFilter(this);
    // The report's last piece is in: its plain copy is complete, or it goes.
    connect(rtbReport_, &viewer::rtbView::Change, this, [this] {
        // While LoadFileFromMain is running, that call ends the copy itself, so a failure can be
        // thrown to its caller instead of being told later from the event loop.
        if (!loadingFromMain_)
            EndPlainCopy();
    });
    connect(rtbReport_, &viewer::rtbView::MouseUp, this,
            [this](int button, int shift, int x, int y) { rtbReport_MouseUp(button, shift, x, y); });
    // The box's own copy request takes the same road as Ctrl+C in rtbReport_KeyDown, so the user's
    // rights are checked for both.
    connect(rtbReport_, &viewer::rtbView::CopyRequested, this, [this] { CopySelectionGuarded(); });
    BuildSettingsFrame();
    BuildTabs();
    sbrReport_.Add(1, new controls::StatusBar(this));
    // Last, because Form_Resize, which a change of size leads to, places every one of the controls
    // built above.
    resize(TwipsToPixels(11880), TwipsToPixels(8595));
}

void frmReport::BuildMenus()
{
    menuBar_ = new QMenuBar(this);
    // The bar has to lie inside the window, as Form_Resize places it there and starts the toolbar
    // below its height.
    menuBar_->setNativeMenuBar(false);
    mnuFile_ = menuBar_->addMenu(QStringLiteral("&File"));
    mnuFile_->setObjectName(QStringLiteral("mnuFile"));
    QAction* exit = mnuFile_->addAction(QStringLiteral("E&xit"));
    exit->setObjectName(QStringLiteral("mnuFileExit"));
    exit->setShortcut(QKeySequence(Qt::Key_F12));
    actions_[exit->objectName()] = exit;
    connect(exit, &QAction::triggered, this, [this] { mnuFileExit_Click(); });

    // The two pop-up menus are menus of the bar that it never shows.
    mnuGroup_ = menuBar_->addMenu(QStringLiteral("&Group Actions"));
    mnuGroup_->setObjectName(QStringLiteral("mnuGroup"));
    mnuGroup_->menuAction()->setVisible(false);
    // The pop-up items run the same commands as their Options twins, under the same flag;
    // each command is the pop-up item's own handler, which reports its errors itself.
    int twin = 17;
    // The number is copied into each handler when it is connected, and the counter moves on after
    // that: the first item keeps 17 and the last one 22.
    for (const PopUpItem& item : kGroupItems) {
        QAction* a = mnuGroup_->addAction(QString::fromLatin1(item.caption));
        a->setObjectName(QString::fromLatin1(item.name));
        actions_[a->objectName()] = a;
        connect(a, &QAction::triggered, this,
                [this, button = twin++] { OneCommandAtATime([&] { RunCommand(button); }); });
    }
    mnuColumnActions_ = menuBar_->addMenu(QStringLiteral("&Column Actions"));
    mnuColumnActions_->setObjectName(QStringLiteral("mnuColumnActions"));
    mnuColumnActions_->menuAction()->setVisible(false);
    QAction* range = mnuColumnActions_->addAction(QStringLiteral("&Select Column Range"));
    range->setObjectName(QStringLiteral("mnuColumnActionsColumnRange"));
    actions_[range->objectName()] = range;
    // Command 23 is also that of the Options item mnuOptionsSelectColRange, so the pop-up and the
    // menu run the same handler.
    connect(range, &QAction::triggered, this, [this] { OneCommandAtATime([&] { RunCommand(23); }); });

    mnuOption_ = menuBar_->addMenu(QStringLiteral("&Options"));
    mnuOption_->setObjectName(QStringLiteral("mnuOption"));
    for (const OptionItem& item : kOptionItems) {
        QAction* a = mnuOption_->addAction(QString::fromLatin1(item.caption));
        a->setObjectName(QString::fromLatin1(item.name));
        // Separators are entered by name too, but they get no button number and no handler, as the
        // loop moves on before those are set.
        actions_[a->objectName()] = a;
        if (item.button == 0) {
            a->setSeparator(true);
            continue;
        }
        // The portable form reads names such as Ctrl and Shift the same way whatever the language
        // of the system.
        a->setShortcut(QKeySequence(QString::fromLatin1(item.shortcut), QKeySequence::PortableText));
        // Only real commands get in here. As the toolbar later shows this same action, switching
        // it off disables the menu item, its shortcut and the button together.
        buttons_[item.button] = a;
        // The toolbar button is this item: its click runs the item's handler.
        connect(a, &QAction::triggered, this,
                [this, i = item.button,
                 handler = QStringLiteral("Sub ") + QLatin1String(item.name) + QStringLiteral("_Click")] {
                    // The handler's name, for example Sub mnuOptionClearForm_Click, only serves
                    // the error trace; the number decides what is run.
                    OptionItem_Click(i, handler);
                });
    }
}

void frmReport::BuildToolbar()
{
    tbrDown_ = new controls::ToolBar(this);
    tbrDown_->setObjectName(QStringLiteral("tbrDown"));
    tbrDown_->setIconSize(QSize(24, 24));
    // A button is its Options item, but a click on it runs the toolbar's handler.
    tbrDown_->SetButtonClickRaised(true);
    // The bar reports the action, so the number is found by searching buttons_ for it. The buttons
    // themselves are added in LoadIcons, not here.
    connect(tbrDown_, &controls::ToolBar::ButtonClick, this, [this](QAction* clicked) {
        for (const auto& [index, button] : buttons_)
            if (button == clicked) {
                tbrDown_ButtonClick(index);
                return;
            }
    });
    tbrDown_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Made here as a child of the bar, but put on it at the end of LoadIcons, so that it stands
    // after the last button.
    qcboFontSize_ = new controls::ZRVCombo(tbrDown_);
    qcboFontSize_->setObjectName(QStringLiteral("qcboFontSize"));
    qcboFontSize_->setToolTip(QStringLiteral("Font"));
    qcboFontSize_->setFixedSize(TwipsToPixels(855), TwipsToPixels(315));
    connect(qcboFontSize_, &controls::ZRVListBase::ItemSelected, this,
            [this](int item, bool user) { qcboFontSize_ItemSelected(item, user); });
    // More rows of buttons on a narrow window: what lies below moves down.
    connect(tbrDown_, &controls::ToolBar::HeightChanged, this, [this] {
        // The bar can change its height before the tabs exist. Laying out then would use controls
        // that have not been built, so the call waits for SSTab1_, which BuildTabs makes.
        if (SSTab1_)
            Form_Resize();
    });
}

void frmReport::BuildSettingsFrame()
{
    Frame1_ = new QGroupBox(QStringLiteral("Report Settings"), this);
    Frame1_->setObjectName(QStringLiteral("Frame1"));
    // Names a control and places it inside the settings frame. The figures are twips relative to
    // that frame and are scaled here, so positions must not be converted beforehand.
    auto place = [](QWidget* w, const char* name, int left, int top, int width, int height) {
        w->setObjectName(QString::fromLatin1(name));
        w->setGeometry(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height));
    };
    qtxtPresetName_ = new controls::ZRVTextBox(Frame1_);
    qtxtPresetName_->SetCaption(QStringLiteral("Preset Name"));
    CaptionWidth(qtxtPresetName_, 65);
    qtxtPresetName_->SetInputEnabled(false);
    place(qtxtPresetName_, "qtxtPresetName", 60, 240, 4335, 315);
    qtxtPresetDesc_ = new controls::ZRVTextBox(Frame1_);
    qtxtPresetDesc_->SetCaption(QStringLiteral("Preset Desc"));
    CaptionWidth(qtxtPresetDesc_, 65);
    qtxtPresetDesc_->SetInputEnabled(false);
    place(qtxtPresetDesc_, "qtxtPresetDesc", 60, 600, 4335, 315);
    qchkSkipBlank_ = new controls::ZRVChkBox(Frame1_);
    qchkSkipBlank_->SetCaption(QStringLiteral("Skip Blank Lines"));
    place(qchkSkipBlank_, "qchkSkipBlank", 4380, 120, 1635, 315);
    qcbPreviewMode_ = new controls::ZRVChkBox(Frame1_);
    qcbPreviewMode_->SetCaption(QStringLiteral("Preview Mode"));
    qcbPreviewMode_->setToolTip(QStringLiteral("Preview Mode is used to quickly test.  It limits the number of lines "
                                               "processed and displayed. (Quick Report Only) "));
    place(qcbPreviewMode_, "qcbPreviewMode", 4620, 420, 1395, 315);
    qchkSubSetClearRule1_ = new controls::ZRVChkBox(Frame1_);
    qchkSubSetClearRule1_->SetCaption(QStringLiteral("Normal Subset Group Clearing (Click for more):"));
    qchkSubSetClearRule1_->setToolTip(
        QStringLiteral("Check to clear the current and lower groups when processing a report line that doesn't match, "
                       "otherwise uncheck to just clear the lower groups when a line doesn't match."));
    place(qchkSubSetClearRule1_, "qchkSubSetClearRule1", 4620, 720, 4215, 315);
    // A person's click, not the program's setting of the box.
    connect(qchkSubSetClearRule1_, &QAbstractButton::clicked, this, [this] { qchkSubSetClearRule1_Click(); });
    qddDelimiter_ = new controls::ZRVDropList(Frame1_);
    qddDelimiter_->SetCaption(QStringLiteral("Delimiter"));
    CaptionWidth(qddDelimiter_, 40);
    qddDelimiter_->SetEnabled(false);
    place(qddDelimiter_, "qddDelimiter", 6000, 120, 1995, 315);
    // The drop list counts as focused when one of its inner widgets is. Testing where the focus
    // came from as well keeps a move between two of those widgets from counting as a new entry.
    // The signal is the application's, and naming this window as the receiver ends the connection
    // with it.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* from, QWidget* to) {
        const auto inside = [this](QWidget* w) { return w && (w == qddDelimiter_ || qddDelimiter_->isAncestorOf(w)); };
        if (inside(to) && !inside(from))
            qddDelimiter_GotFocus();
    });
    txtLines_ = new QLineEdit(QStringLiteral("1000"), Frame1_);
    // Six characters allow a limit of up to 999999 lines. The initial 1000 is replaced in
    // Form_Load by the limit kept in the settings.
    txtLines_->setMaxLength(6);
    txtLines_->setToolTip(QStringLiteral("Preview Mode line limit. (Quick Report Only) "));
    // The filter catches the loss of focus and passes it to txtLines_LostFocus.
    txtLines_->installEventFilter(this);
    place(txtLines_, "txtLines", 6060, 420, 495, 315);
    qcbIncludeHeaders_ = new controls::ZRVChkBox(Frame1_);
    qcbIncludeHeaders_->SetCaption(QStringLiteral("Include Column Headers"));
    qcbIncludeHeaders_->setToolTip(QStringLiteral("Check this box to include Column Headers when writing report."));
    place(qcbIncludeHeaders_, "qcbIncludeHeaders", 6660, 420, 2175, 315);
    lblLinesProcessed_ = new QLabel(QStringLiteral("."), Frame1_);
    QFont bold(QStringLiteral("MS Sans Serif"));
    bold.setPointSizeF(9.75);
    bold.setBold(true);
    lblLinesProcessed_->setFont(bold);
    place(lblLinesProcessed_, "lblLinesProcessed", 7980, 120, 1335, 315);
}

void frmReport::BuildTabs()
{
    SSTab1_ = new QTabWidget(this);
    SSTab1_->setObjectName(QStringLiteral("SSTab1"));
    // Made without a parent: addTab below hands both frames to the tab control, which owns them
    // from then on.
    auto* group = new QFrame();
    group->setFrameShape(QFrame::NoFrame);
    fraGroup_.Add(0, group);
    fraColumn_ = new QFrame();
    fraColumn_->setObjectName(QStringLiteral("fraColumn"));
    fraColumn_->setFrameShape(QFrame::NoFrame);
    SSTab1_->addTab(group, QStringLiteral("Selection Criteria"));
    SSTab1_->addTab(fraColumn_, QStringLiteral("Column Output"));

    QFont cells(QStringLiteral("Tahoma"));
    cells.setPointSizeF(8.25);
    QFont captions = cells;
    captions.setBold(true);
    for (int i = 0; i < 2; ++i) {
        QFrame* frame = i == 0 ? group : fraColumn_;
        // A grid's index equals the index of its tab: 0 for the selection criteria, 1 for the
        // column output. IsRowEmpty and RunCommand choose the grid from the current tab on that
        // footing.
        auto* grid = qgrdSpecifications_.Add(i, new controls::ZRVDataGrid(frame));
        auto* fill = new QVBoxLayout(frame);
        fill->setContentsMargins(0, 0, TwipsToPixels(40), TwipsToPixels(40));
        fill->addWidget(grid);
        grid->SetGridFont(cells);
        grid->SetHeaderFont(captions);
    }
    // The handler fills the set-up through a reference while the signal is being raised, so this
    // has to remain a direct connection.
    qgrdSpecifications_.ConnectIndexed(&controls::ZRVDataGrid::FetchColumnSetup, this,
                                       [this](int index, controls::GridColumnSetup& setup) {
                                           qgrdSpecifications_FetchColumnSetup(index, setup);
                                       });
    qgrdSpecifications_.ConnectIndexed(&controls::ZRVDataGrid::ControlGotFocus, this,
                                       [this](int index) { qgrdSpecifications_ControlGotFocus(index); });
    ConnectGrids();
    // Qt passes only the new tab, so shownTab_ remembers the one before for SSTab1_Click, which
    // takes the icon off it. The connection follows both addTab calls, so building the tabs does
    // not set it off.
    connect(SSTab1_, &QTabWidget::currentChanged, this, [this](int) {
        const int previous = shownTab_;
        shownTab_ = SSTab1_->currentIndex();
        SSTab1_Click(previous);
    });
}

// ---- loading --------------------------------------------------------------------------------

void frmReport::Form_Load()
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub Form_Load"));
    frame.Do(1, [&] {
        settings::MFProxy* proxy = settings::Settings().gMFProxy.get();
        namespace cat = settings::catalogue;
        int32_t delimiter = 0;
        // Without a proxy the window keeps its designed size and place, and the delimiter stays 0,
        // which LoadDropDowns turns into 1. With one, the present values are the defaults for
        // settings that were never saved.
        if (proxy) {
            const int top = cat::ReadNumber(*proxy, cat::kFrmReportTop, TwipsTop());
            const int left = cat::ReadNumber(*proxy, cat::kFrmReportLeft, TwipsLeft());
            const int width = cat::ReadNumber(*proxy, cat::kFrmReportWidth, TwipsWidth());
            const int height = cat::ReadNumber(*proxy, cat::kFrmReportHeight, TwipsHeight());
            MoveTwips(left, top, width, height);
            delimiter = cat::ReadNumber(*proxy, cat::kDELIMITER, 0);
        }
        // A saved place may lie off the screen to the left or above. Each direction is put right
        // by itself: a left of -300 becomes 0 while the top stays, and then the top is looked at.
        if (TwipsLeft() < 0)
            MoveTwips(0, TwipsTop());
        if (TwipsTop() < 0)
            MoveTwips(TwipsLeft(), 0);
        LoadIcons();
        // The 24 and 48 are the row limits that IsRowEmpty works with, and the first figure is one
        // more than the 7 and 6 columns it looks at. The figures in both places have to change
        // together.
        qgrdSpecifications(0)->ResetGrid(8, 24);
        qgrdSpecifications(1)->ResetGrid(7, 48);
        SetCommand(15, false);
        LoadDropDowns(delimiter);
        SSTab1_->setCurrentIndex(0);
        qchkSkipBlank_->SetValue(1);
        qchkSubSetClearRule1_->SetValue(1);
        qcbIncludeHeaders_->SetValue(1);
        InitialStates();
        SSTab1_->setCurrentIndex(0);
        // Setting the current tab to the one already shown raises no signal, so the handler is
        // called by hand. It has to follow InitialStates, which switches commands 19 and 20 off;
        // for the group tab they come on again here.
        SSTab1_Click(0);
        // Grid Output writes into the print-file folder, which the program cleans.
        const QString printFiles = hostlink::HostLink().gPrintFileFolder;
        qgrdSpecifications(0)->SetOutputFolder(printFiles);
        qgrdSpecifications(1)->SetOutputFolder(printFiles);
        ui::StatusBarDualSetup(sbrReport(0), sbrReport(1), true, true, true, false, true, true, false);
        txtLines_->setText(PreviewModeLimit());
        qcbPreviewMode_->SetValue(1);
        // A saved mode that reads as zero clears the box that was ticked just before.
        if (rt::Val(PreviewMode()) == 0)
            qcbPreviewMode_->SetValue(0);
        // The toolbar has its buttons only since LoadIcons, and its height depends on them, so the
        // layout is done again at the end.
        Form_Resize();
    });
}

void frmReport::LoadIcons()
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub LoadIcons"));
    frame.Do(1, [&] {
        QString icon = QStringLiteral("ZRVTOLQA");
        const QPixmap windowIcon = ui::GetStdResPicture(icon, true, 0, 0, false, 16, 16);
        // Without a picture the window keeps the icon it has.
        if (!windowIcon.isNull())
            setWindowIcon(QIcon(windowIcon));
        std::map<QString, QIcon> icons;
        for (const auto& [key, resource] : kPictures) {
            QString name = QString::fromLatin1(resource);
            const QPixmap normal = ui::GetStdResPicture(name, false, 0, 1, false, 24, 24);
            // The name is filled in afresh, so that nothing the first call may do to its argument
            // can reach the second.
            name = QString::fromLatin1(resource);
            const QPixmap disabled = ui::GetStdResPicture(name, false, 0, 1, true, 24, 24);
            QIcon both;
            if (!normal.isNull())
                both.addPixmap(normal, QIcon::Normal);
            // If the disabled picture is missing, the normal one is enough: Qt derives a greyed
            // version from it.
            if (!disabled.isNull())
                both.addPixmap(disabled, QIcon::Disabled);
            icons[QString::fromLatin1(key)] = both;
        }
        for (const ButtonItem& b : kButtonItems) {
            // Tests the first character of the key, so it is the empty string that marks a
            // separator, not a null pointer.
            if (!*b.key) {
                QAction* separator = tbrDown_->addSeparator();
                separator->setObjectName(QStringLiteral("tbrDown.Buttons(%1)").arg(b.index));
                buttons_[b.index] = separator;
                continue;
            }
            // This is the action BuildMenus made for the Options menu, so the menus must have been
            // built first.
            QAction* a = buttons_[b.index];
            a->setIcon(icons[QString::fromLatin1(b.picture)]);
            a->setToolTip(QString::fromLatin1(b.tip));
            // The picture is for the toolbar only; without this the shared action would show it in
            // the Options menu as well.
            a->setIconVisibleInMenu(false);
            a->setData(QString::fromLatin1(b.key));
            tbrDown_->addAction(a);
        }
        tbrDown_->addWidget(qcboFontSize_);
    });
}

void frmReport::LoadDropDowns(int32_t delimiter)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub LoadDropDowns"), [&] {
        return errortrap::TraceArgs().Value("delimiter", delimiter).Text();
    });
    frame.Do(1, [&] {
        qddDelimiter_->Clear();
        for (const char* item : {"None", "Comma Delimited", "Blank space", "Tab Delimited"})
            qddDelimiter_->AddItem(QString::fromLatin1(item));
        // Values below 2 all select entry 1, and higher ones are taken as they are: 0 gives 1 and
        // 3 stays 3. Form_Unload saves the list index, so the number read back is one that this
        // list gave.
        qddDelimiter_->SetListIndex(delimiter > 1 ? delimiter : 1);
        qcboFontSize_->Clear();
        // Counts in half points, from 4 / 2 = 2.00 to 40 / 2 = 20.00, which makes 37 entries. The
        // count of 15 gives 7.50, written just as the text selected below.
        for (int half = 4; half <= 40; ++half)
            qcboFontSize_->AddItem(rt::Format(half / 2.0, QStringLiteral("0.00")));
        qcboFontSize_->SetText(QStringLiteral("7.50"));
    });
}

void frmReport::InitialStates()
{
    // Commands that need a filled row, a group or the column tab start switched off. 17 and 18,
    // which make a mask without a group, are left alone.
    for (int button : {15, 10, 12, 13, 21, 22, 23, 20, 19})
        SetCommand(button, false);
    // The pop-up items are actions of their own and do not follow the Options items, so they are
    // switched separately.
    for (const char* item : {"mnuCreateGroupGeneralMask", "mnuCreateGroupRawMask"})
        SetItem(item, false);
    for (int button : {4, 6, 7, 8, 5})
        SetCommand(button, true);
    Action(QStringLiteral("mnuOptionAddToRawMask"))->setText(QStringLiteral("Add Raw Mask to Group"));
    Action(QStringLiteral("mnuOptionAddToGeneralMask"))->setText(QStringLiteral("Add General Mask to Group"));
    QFont font(QStringLiteral("Courier New"));
    // Where Courier New is not installed, the hint asks for another fixed-width face. Report
    // columns are counted in characters and would not line up in a proportional one.
    font.setStyleHint(QFont::TypeWriter);
    const QString size = viewer::DefaultFontSize();
    // Text that is no number, a zero or a negative size gives 8.25, since Qt accepts only a size
    // above zero.
    font.setPointSizeF(rt::IsNumeric(size) && rt::Val(size) > 0 ? rt::Val(size) : 8.25);
    rtbReport_->setFont(font);
}

// Switches a command everywhere it appears except in the pop-up menus, whose items are changed
// with SetItem. A number without an action is passed over.
void frmReport::SetCommand(int button, bool enabled)
{
    if (QAction* a = tbrDownButton(button))
        a->setEnabled(enabled);
}

void frmReport::SetItem(const char* name, bool enabled)
{
    if (QAction* a = Action(QString::fromLatin1(name)))
        a->setEnabled(enabled);
}

void frmReport::SetFormCaption(const QString& pstrCaption)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub SetFormCaption"), [&] {
        return errortrap::TraceArgs().Value("pstrCaption", pstrCaption).Text();
    });
    frame.Do(1, [&] { SetCaption(pstrCaption); });
}

// Loads a report and starts its plain copy. True means that the report is open, though its later
// pieces may still be coming in. False follows the message box for a report that cannot be
// reached; other failures are thrown to the caller. In both cases of failure the window has been
// unloaded.
bool frmReport::LoadFileFromMain(const QString& pstrFile)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub LoadFileFromMain"), [&] {
        return errortrap::TraceArgs().Value("pstrFile", pstrFile).Text();
    });
    // Declared outside the try so that the catch can remove the file; it stays empty until the
    // copy has its name.
    QString copy;
    try {
        // An earlier report still coming in is dropped, with what it wrote of its copy.
        AbandonPlainCopy();
        // The report first: one that is missing or cannot be opened is the only failure told here.
        // The name as given, as the load below opens it: a "\" in it is a letter.
        QFile reach(pstrFile);
        // A folder is refused before it is opened, so that the log gives this reason rather than
        // the system's words for a failed open.
        if (QFileInfo(pstrFile).isDir())
            LoadFailed(kErrPathFileAccess, QStringLiteral("it is a folder"));
        if (!reach.open(QIODevice::ReadOnly))
            LoadFailed(kErrPathFileAccess, reach.errorString());
        // Opening was only the test of whether the report can be reached; the box opens it again
        // for the load.
        reach.close();
        const QString folder = hostlink::HostLink().gPrintFileFolder;
        // An empty setting has to be refused here, because a path built on it would put the copy
        // into the current directory.
        if (folder.isEmpty() || !QDir().mkpath(folder))
            LoadFailed(kErrLoadFailed, kCopyNotWritten + QStringLiteral("its folder ") + folder +
                                           QStringLiteral(" could not be made"));
        // The copy is private to the user from its creation; the pieces are appended as they come.
        copy = QDir(folder).filePath(PlainCopyName(QFileInfo(pstrFile).completeBaseName(), hWnd()));
        // A file left under this name would otherwise be added to, because every write below
        // appends.
        RemoveCopy(copy);
        QString error;
        // Appending nothing creates the file, so a folder that cannot be written to is found
        // before the box starts to load.
        if (!rt::AppendToFile(copy, QByteArray(), &error))
            LoadFailed(kErrLoadFailed, kCopyNotWritten + error);
        // Loading the same report again in this window gives the same name. The file then already
        // belongs to the new load and must stay; only a copy under another name is dropped.
        if (originalFileName_ != copy)
            DropPlainCopy();
        originalFileName_ = copy;
        // From here on the exit hook removes the file if the program ends without closing the
        // window.
        OpenCopies().insert(copy);
        // Has to be set before the load begins: EndPlainCopy and AbandonPlainCopy do nothing in
        // another state.
        copyState_ = CopyState::Writing;
        // The count starts at zero for each load. AppendPlainPiece also recognises the first piece
        // by it.
        copyWritten_ = 0;
        copyError_.clear();
        {
            // The first piece comes in now; the rest between events, each appended to the copy.
            // A failure meanwhile is this call's to tell.
            ScopedFlag loading(this, loadingFromMain_);
            // The box shows the copy's own pages: the text is not held in memory twice.
            const bool opened = rtbReport_->LoadFile(
                pstrFile, &error, [this](QByteArrayView piece, QString* why) { return AppendPlainPiece(piece, why); },
                copy);
            rtbReport_->SetFileName(copy);
            if (!opened)
                LoadFailed(kErrLoadFailed, QStringLiteral("The designer could not load ") + pstrFile +
                                               QStringLiteral(": ") + error);
            // A short report is complete after the first piece. The Change handler held back
            // during this call, so the copy is ended here; for a longer report that handler does
            // it when the last piece is in.
            if (!rtbReport_->Loading())
                EndPlainCopy();
        }
        // EndPlainCopy may have set this state during the call. It leaves its reason in
        // copyFailure_ and does not raise the error itself as long as loadingFromMain_ is set.
        if (copyState_ == CopyState::Failed)
            LoadFailed(kErrLoadFailed, copyFailure_);
    } catch (const rt::RuntimeError& e) {
        AbandonPlainCopy();
        // AbandonPlainCopy acts only on a copy in the Writing state. This line takes care of a
        // file that was created, or partly created, before that state was reached.
        RemoveCopy(copy);
        // The window closes on either road: it has no report to show.
        if (e.Number() == kErrPathFileAccess) {
            // The log gets the exact reason, while the user sees the general sentence in the box.
            util::Add_status(1, QStringLiteral("The designer could not load ") + pstrFile + QStringLiteral(": ") +
                                    e.Description());
            shell::MsgBox(kNotDownloaded, shell::OKOnly);
            Unload();
            return false;
        }
        Unload();
        // Thrown afresh with the same number and words, and with this function as its source, once
        // the window has been unloaded.
        throw rt::RuntimeError(e.Number(), kLoadSource, e.Description());
    }
    return true;
}

// Receives each piece of the report from the box and appends it to the copy. False, with the
// reason in error, refuses the piece; the text kept in copyError_ is what EndPlainCopy then tells.
bool frmReport::AppendPlainPiece(QByteArrayView piece, QString* error)
{
    // A copy whose scrambling cannot be undone is no report. The first piece is a large read,
    // so it holds the whole marker when there is one.
    if (copyWritten_ == 0 && piece.startsWith(QByteArrayView(util::kCipherMarker))) {
        copyError_ = QStringLiteral("The local copy of the report could not be unscrambled");
        *error = copyError_;
        return false;
    }
    // The box's own bytes are written as they are: no copy of the piece is made.
    if (!rt::AppendToFile(originalFileName_, QByteArray::fromRawData(piece.data(), piece.size()), error)) {
        // The member gets the full sentence for the user, while the caller's error keeps the bare
        // reason.
        copyError_ = kCopyNotWritten + *error;
        return false;
    }
    // Counted only after the write has succeeded, since EndPlainCopy compares this sum with the
    // length of the box's text. With 120,000 bytes in the box and 80,000 counted, the copy is
    // short and is thrown away.
    copyWritten_ += piece.size();
    return true;
}

// Decides once, at the end of the load, whether the copy is the whole report. It must be whole
// both ways: the box reports no error, and the bytes written equal the bytes shown.
void frmReport::EndPlainCopy()
{
    // Change can be raised many times. All calls pass here without effect until the box has
    // finished, and again after the state has been settled, so the outcome is decided only once.
    if (copyState_ != CopyState::Writing || rtbReport_->Loading())
        return;
    // A piece that was refused or could not be read leaves the box short of the file.
    if (rtbReport_->LoadError().isEmpty() && copyWritten_ == rtbReport_->TextLength()) {
        copyState_ = CopyState::Complete;
        return;
    }
    // Whatever ended the load early, the copy is not the report: it goes, and the window
    // closes as a load that failed at once does. A refused piece says why in its own words.
    util::Add_status(1, QStringLiteral("The designer's copy of the report could not be made: ") +
                            rtbReport_->LoadError());
    // The reason is the first of these that exists: the words of a refused piece, the box's own
    // error, or the remark that the copy is short.
    copyFailure_ = !copyError_.isEmpty() ? copyError_
                                         : QStringLiteral("The rest of the report could not be loaded: ") +
                                               (rtbReport_->LoadError().isEmpty() ? QStringLiteral("the copy is short")
                                                                                  : rtbReport_->LoadError());
    copyState_ = CopyState::Failed;
    // The name is cleared along with the file, so a later drop or unload finds no copy to remove.
    RemoveCopy(originalFileName_);
    originalFileName_.clear();
    if (!loadingFromMain_) {
        // The report was reached when the load began, so what failed since is no missing
        // report: with no caller left to raise it to, the error window names it.
        QTimer::singleShot(0, this, [this, why = copyFailure_] {
            // The window may have been unloaded between the failure and this call. If it has been
            // destroyed, Qt does not make the call at all, as the timer is tied to it.
            if (!IsLoaded())
                return;
            // Showing the error lets events run, and the window can go meanwhile. The guarded
            // pointer is tested before it is used again.
            QPointer<frmReport> self(this);
            {
                // The inner block ends the trace frame before the window is unloaded.
                errortrap::TraceFrame frame(kFile, QStringLiteral("Sub rtbReport_Change"));
                frame.Do(1, [&] { LoadFailed(kErrLoadFailed, why); });
            }
            if (self && self->IsLoaded())
                self->Unload();
        });
    }
}

// Gives up a copy that is still being written and empties the box. A complete copy is left as it
// is; DropPlainCopy removes that kind too.
void frmReport::AbandonPlainCopy()
{
    if (copyState_ != CopyState::Writing)
        return;
    // The state changes before the box is emptied: if that raises Change, EndPlainCopy finds
    // nothing being written and does not report a failed load.
    copyState_ = CopyState::None;
    rtbReport_->SetText(QByteArray());
    RemoveCopy(originalFileName_);
    originalFileName_.clear();
}

void frmReport::DropPlainCopy()
{
    // Deals with a load still running, after which the name is empty and the removal below does
    // nothing. For a finished copy it is the other way round: this call does nothing and the lines
    // below remove the file.
    AbandonPlainCopy();
    copyState_ = CopyState::None;
    RemoveCopy(originalFileName_);
    originalFileName_.clear();
}

// Brings in the rest of the report before a command that needs all of it. False means that the
// copy failed or is not finished.
bool frmReport::FinishLoadingReport()
{
    rtbReport_->FinishLoading();
    // No copy at all is accepted as well, as in a window filled through LoadFile, which writes
    // none.
    return copyState_ == CopyState::Complete || copyState_ == CopyState::None;
}

void frmReport::LoadFile(const QString& pstrFile)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub LoadFile"), [&] {
        return errortrap::TraceArgs().Value("pstrFile", pstrFile).Text();
    });
    frame.Do(1, [&] {
        QString error;
        // No receiver for the pieces and no copy name are passed, so this load leaves copyState_
        // as it was.
        rtbReport_->LoadFile(pstrFile, &error);
    });
}

// ---- layout ---------------------------------------------------------------------------------

void frmReport::resizeEvent(QResizeEvent* event)
{
    controls::Form::resizeEvent(event);
    // Enforcing the smallest size may resize the window from within Form_Resize. That nested event
    // must not start a second layout.
    if (!resizing_)
        Form_Resize();
}

void frmReport::Form_Resize()
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub Form_Resize"));
    frame.Do(1, [&] {
        // The toolbar's HeightChanged signal calls in directly, without the test in resizeEvent,
        // so the flag is looked at here too.
        if (resizing_)
            return;
        // Placing the bar may change its rows; that layout is this one.
        ScopedFlag laying(this, resizing_);
        // Before the width and height are read, because it can change both.
        ui::EnforceFormSizeLimits(this, 6000, 4500, 0, 0, -1, -1, -1, -1);
        const int w = width();
        menuBar_->setGeometry(0, 0, w, menuBar_->sizeHint().height());
        const int toolbarTop = menuBar_->height();
        // The number of button rows, and so the height, depends on the width. Everything further
        // down is placed from this result.
        const int toolbarHeight = tbrDown_->PlacedHeight(w, 600);
        tbrDown_->setGeometry(0, toolbarTop, w, toolbarHeight);
        const int barHeight = TwipsToPixels(315);
        sbrReport(0)->setGeometry(0, toolbarTop + toolbarHeight, w, barHeight);
        sbrReport(1)->setGeometry(0, height() - barHeight, w, barHeight);
        // The report takes half the window less the settings frame and the toolbar.
        const int frameHeight = TwipsToPixels(1155);
        const int rtbTop = toolbarTop + toolbarHeight + barHeight + TwipsToPixels(80);
        const int outer = frameGeometry().height();
        // With an outer height of 900, a settings frame of 77, a toolbar of 40 and a margin of 5,
        // the report gets 450 - 77 - 40 - 5 = 328 pixels. In a very low window the sum can fall
        // below zero, so at least one pixel is kept.
        const int rtbHeight = std::max(1, outer / 2 - frameHeight - toolbarHeight - TwipsToPixels(80));
        rtbReport_->setGeometry(0, rtbTop, w, rtbHeight);
        const int frameTop = rtbTop + rtbHeight + TwipsToPixels(40);
        Frame1_->setGeometry(0, frameTop, w, frameHeight);
        const int tabTop = frameTop + frameHeight;
        const int inner = height() - menuBar_->height();
        // The tabs take what is left. The 140 twips are the gaps of 80 and 40 used above and
        // another 20 that stay free over the lower status bar. A new control in the column has to
        // be subtracted here as well.
        const int tabHeight = std::max(1, inner - rtbHeight - frameHeight - 2 * barHeight - toolbarHeight - TwipsToPixels(140));
        SSTab1_->setGeometry(0, tabTop, w, tabHeight);
    });
}

// ---- closing --------------------------------------------------------------------------------

void frmReport::Form_Unload(int& Cancel)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub Form_Unload"), [&] {
        return errortrap::TraceArgs().Value("Cancel", Cancel).Text();
    });
    frame.Do(1, [&] {
        // The plain copy lives only as long as the window, whole or still coming in.
        DropPlainCopy();
        // When the whole program is closing, only the copy is removed; neither the settings nor
        // the dialogs are dealt with from here.
        if (util::Util().gbooClosing)
            return;
        // Done in a destructor so that the dialogs are closed on every way out of the code below,
        // an exception included.
        struct DialogClosed {
            frmReport* window;
            ~DialogClosed()
            {
                // Asked first, because fetching the instance of a form that is not loaded would
                // bring it up just to close it.
                if (controls::IsFormLoaded(QStringLiteral("frmAskGroupAndLine")))
                    controls::FormInstance<frmAskGroupAndLine>().Unload();
                // The mask editor this window opened goes with it: its answer has nowhere to go.
                if (controls::IsFormLoaded(QStringLiteral("frmMakeMask")) &&
                    frmMakeMask::Instance(window).Designer() == window)
                    frmMakeMask::Instance(window).CloseMe();
            }
        } dialog{this};
        // A call that finds the server gone takes the lost-server road, which closes the
        // program and releases the proxy: it is looked up again for each call.
        const auto proxy = [] { return settings::Settings().gMFProxy.get(); };
        // The size of a minimised or maximised window is not one to open with next time. The
        // delimiter, the preview settings and the request to the server are skipped with it.
        if (!isMinimized() && !isMaximized()) {
            SetPreviewModeLimit(txtLines_->text());
            SetPreviewMode(qcbPreviewMode_->Value() == 0 ? QStringLiteral("0") : QStringLiteral("1"));
            if (settings::MFProxy* p = proxy()) {
                namespace cat = settings::catalogue;
                cat::Queue(*p, cat::kFrmReportTop, cat::WriteStr(TwipsTop()));
                cat::Queue(*p, cat::kFrmReportLeft, cat::WriteStr(TwipsLeft()));
                cat::Queue(*p, cat::kFrmReportWidth, cat::WriteStr(TwipsWidth()));
                cat::Queue(*p, cat::kFrmReportHeight, cat::WriteStr(TwipsHeight()));
                cat::Queue(*p, cat::kDELIMITER, cat::WriteStr(qddDelimiter_->ListIndex()));
                cat::Queue(*p, cat::kPreviewModeLimit, rt::ToCp1252(PreviewModeLimit()));
                cat::Queue(*p, cat::kPreviewMode, rt::ToCp1252(PreviewMode()));
                // The values above are only queued; this call passes them on together.
                p->UpdateSettings();
            }
            if (settings::MFProxy* p = proxy())
                p->AddSettingsRequest("GENERAL", "", true);
            if (settings::MFProxy* p = proxy())
                p->GetRequestedSettings(true, 5);
        }
    });
}

// ---- the report box -------------------------------------------------------------------------

void frmReport::DisplayMessage(const QString& pstrMessage)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub DisplayMessage"), [&] {
        return errortrap::TraceArgs().Value("pstrMessage", pstrMessage).Text();
    });
    frame.Do(1, [&] { ui::SetStatusBarMessage(sbrReport(0), pstrMessage); });
}

void frmReport::GetCursorStatus()
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub GetCursorStatus"));
    frame.Do(1, [&] {
        // The box counts characters and lines from 0, the status bar from 1. The last line is
        // taken from the position just after the selection, so one that includes the line break
        // already counts as two rows.
        const qint64 start = rtbReport_->SelStart();
        const qint64 length = rtbReport_->SelLength();
        const qint64 line = rtbReport_->GetLineFromChar(start) + 1;
        const qint64 last = rtbReport_->GetLineFromChar(start + length) + 1;
        if (line < last) {
            DisplayMessage(QStringLiteral("Can not highlight more than one row at a time."));
            QApplication::beep();
            // Takes the marking away. The begin and end columns remembered from before are not
            // changed on this road.
            rtbReport_->SetSelLength(0);
            return;
        }
        // If the line starts at character 200 and the selection at 209, the column is 209 + 1 -
        // 200 = 10. With 5 characters marked the end is 10 + 5 - 1 = 14, shown as Col: 10 - 14.
        // Without a selection the end equals the column.
        const qint64 column = start + 1 - rtbReport_->GetCharFromLine(line - 1);
        QString status = QStringLiteral("Line: %1, Col: %2").arg(line).arg(column);
        qint64 end = column;
        if (length > 0) {
            end = column + length - 1;
            status += QStringLiteral(" - %1").arg(end);
        }
        DisplayMessage(status);
        // A mask or column holds 16-bit columns: a place past them is remembered as such, not
        // as the last column, so that nothing is made where the user did not mark.
        pastLastColumn_ = end > INT16_MAX;
        // The old columns stay in the members, so code that uses them has to look at
        // pastLastColumn_ first.
        if (pastLastColumn_)
            return;
        // Both fit into 16 bits here: the end has just been checked and the beginning is never
        // greater.
        mintBeginCol = int16_t(column);
        mintEndCol = int16_t(end);
    });
}

bool frmReport::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == rtbReport_) {
        switch (event->type()) {
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            // The original code is kept beside the one handed over. rtbReport_KeyDown refuses a
            // key by setting its argument to 0, and only the comparison tells that from a key that
            // had no code to begin with.
            const int pressed = DesignerKeyCode(key);
            int code = pressed;
            rtbReport_KeyDown(code, controls::VbShift(key->modifiers()));
            if (pressed != 0 && code == 0)
                return true;
            break;
        }
        case QEvent::KeyRelease: {
            auto* key = static_cast<QKeyEvent*>(event);
            // A key held down sends a release for each repeat. Only the last, real one updates the
            // position.
            if (!key->isAutoRepeat())
                rtbReport_KeyUp(DesignerKeyCode(key), controls::VbShift(key->modifiers()));
            break;
        }
        case QEvent::FocusIn: rtbReport_GotFocus(); break;
        default: break;
        }
    } else if (watched == txtLines_ && event->type() == QEvent::FocusOut) {
        txtLines_LostFocus();
    } else if (watched == rtbReport_->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        rtbReport_MouseDown(int(mouse->buttons()), controls::VbShift(mouse->modifiers()),
                            controls::PixelsToTwips(int(mouse->position().x())),
                            controls::PixelsToTwips(int(mouse->position().y())));
    }
    return controls::Form::eventFilter(watched, event);
}

void frmReport::rtbReport_GotFocus()
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub rtbReport_GotFocus"));
    frame.Do(1, [&] { DisplayMessage(QString()); });
}

void frmReport::rtbReport_KeyDown(int& KeyCode, int Shift)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub rtbReport_KeyDown"), [&] {
        return errortrap::TraceArgs().Value("KeyCode", KeyCode).Value("Shift", Shift).Text();
    });
    frame.Do(1, [&] {
        DisplayMessage(QString());
        // Shift alone lies below this mask, so the branch is taken when Ctrl or Alt is held. Such
        // keys are not refused as editing.
        if (Shift >= controls::kVbCtrlMask) {
            if (KeyCode == 67 && (Shift & controls::kVbCtrlMask))
                CopySelectionGuarded();
            return;
        }
        // Letters, digits of both key blocks, Backspace, Delete, Space and Return would change the
        // text. Arrow and paging keys are not among them and go on to the box, so the user can
        // still move and select.
        const bool editing = (KeyCode >= 65 && KeyCode <= 90) || (KeyCode >= 48 && KeyCode <= 57) ||
                             (KeyCode >= 96 && KeyCode <= 105) || KeyCode == 8 || KeyCode == 46 || KeyCode == 32 ||
                             KeyCode == 13;
        if (!editing)
            return;
        // Tells eventFilter to swallow the key, so it does not reach the box.
        KeyCode = 0;
        QApplication::beep();
        DisplayMessage(QStringLiteral("Can not file edit using this form"));
    });
}

void frmReport::rtbReport_KeyUp(int KeyCode, int Shift)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub rtbReport_KeyUp"), [&] {
        return errortrap::TraceArgs().Value("KeyCode", KeyCode).Value("Shift", Shift).Text();
    });
    frame.Do(1, [&] { GetCursorStatus(); });
}

void frmReport::rtbReport_MouseDown(int Button, int Shift, int x, int Y)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub rtbReport_MouseDown"), [&] {
        return errortrap::TraceArgs().Value("Button", Button).Value("Shift", Shift).Value("x", x).Value("Y", Y).Text();
    });
    frame.Do(1, [&] { DisplayMessage(QString()); });
}

void frmReport::rtbReport_MouseUp(int Button, int Shift, int x, int Y)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub rtbReport_MouseUp"), [&] {
        return errortrap::TraceArgs().Value("Button", Button).Value("Shift", Shift).Value("x", x).Value("Y", Y).Text();
    });
    frame.Do(1, [&] {
        // 2 is the right button. Any other release may have ended a selection, so the columns are
        // read again; a right click leaves them and opens the menu of the current tab.
        if (Button != 2) {
            GetCursorStatus();
            return;
        }
        if (SSTab1_->currentIndex() == 0)
            PopUpMaskMenu();
        else
            mnuColumnActions_->popup(QCursor::pos());
    });
}

void frmReport::PopUpMaskMenu()
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub PopUpMaskMenu"));
    frame.Do(1, [&] {
        controls::ZRVDataGrid* groups = qgrdSpecifications(0);
        const int row = groups->ActiveRow();
        QAction* raw = Action(QStringLiteral("mnuAddRawMaskTo"));
        QAction* general = Action(QStringLiteral("mnuAddGeneralMaskTo"));
        // IsRowEmpty looks at the grid of the current tab. That is the group grid here, as
        // rtbReport_MouseUp opens this menu only on the first tab.
        if (!IsRowEmpty(row, -1)) {
            const QString letter = groups->CellText(row, 1);
            general->setText(QStringLiteral("Add General Mask to group ") + letter);
            raw->setText(QStringLiteral("Add Raw Mask to group ") + letter);
            raw->setEnabled(true);
            general->setEnabled(true);
        } else {
            raw->setEnabled(false);
            general->setEnabled(false);
            raw->setText(QStringLiteral("Add Raw Mask to group "));
            general->setText(QStringLiteral("Add General Mask to group "));
        }
        // popup returns at once, so the captions and states have to be set before it.
        mnuGroup_->popup(QCursor::pos());
    });
}

void frmReport::CopySelectionGuarded()
{
    const viewer::Rights rights = viewer::CurrentRights();
    // Either right is enough to stop the copy, and nothing is shown to the user then.
    if (rights.noOutput || rights.noCopy)
        return;
    // The box holds bytes in code page 1252; the clipboard needs them as Unicode text.
    QApplication::clipboard()->setText(rt::FromCp1252(rtbReport_->SelText()));
}

void frmReport::qcboFontSize_ItemSelected(int ItemIndex, bool UserGenerated)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub qcboFontSize_ItemSelected"), [&] {
        return errortrap::TraceArgs().Value("ItemIndex", ItemIndex).Value("UserGenerated", UserGenerated).Text();
    });
    frame.Do(1, [&] {
        const QString size = qcboFontSize_->Text();
        // A text that is no number, or not above zero, leaves the font as it is.
        if (rt::IsNumeric(size) && rt::Val(size) > 0)
            rtbReport_->SetFontSize(rt::Val(size));
    });
}

// ---- tabs, toolbar and focus ----------------------------------------------------------------

void frmReport::SSTab1_Click(int PreviousTab)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub SSTab1_Click"), [&] {
        return errortrap::TraceArgs().Value("PreviousTab", PreviousTab).Text();
    });
    frame.Do(1, [&] {
        QString name = QStringLiteral("golightsmall");
        const QPixmap light = ui::GetStdResPicture(name, false, 0, 1, false, 16, 16);
        // The old icon goes before the new one is set. In Form_Load both tabs are 0, and the other
        // order would leave the shown tab without its icon.
        SSTab1_->setTabIcon(PreviousTab, QIcon());
        SSTab1_->setTabIcon(SSTab1_->currentIndex(), light.isNull() ? QIcon() : QIcon(light));
        const bool groups = SSTab1_->currentIndex() == 0;
        if (groups) {
            // Moving rows and choosing a column range belong to the column tab. The other branch
            // switches the two commands that add to a group off in the same way.
            SetCommand(12, false);
            SetCommand(13, false);
            SetCommand(23, false);
        } else {
            SetCommand(21, false);
            Action(QStringLiteral("mnuOptionAddToRawMask"))->setText(QStringLiteral("Add Raw Mask to Group"));
            SetCommand(22, false);
            Action(QStringLiteral("mnuOptionAddToGeneralMask"))->setText(QStringLiteral("Add General Mask to Group"));
            SetCommand(23, true);
        }
        for (int button : {20, 19, 17, 18})
            SetCommand(button, groups);
        for (const char* item : {"mnuCreateGroupGeneralMask", "mnuCreateGroupRawMask", "mnuCreateRawMaskNoGroup",
                                 "mnuCreateGeneralMaskNoGroup"})
            SetItem(item, groups);
        if (!groups) {
            const int row = qgrdSpecifications(1)->ActiveRow();
            if (!IsRowEmpty(row, -1)) {
                // Moving up needs a filled row above, and row 1 has none. With rows 1 to 3 filled
                // and row 3 active, up comes on, while down stays off because row 4 is empty. With
                // an empty active row neither command is touched.
                SetCommand(12, row > 1 && !IsRowEmpty(row - 1, -1));
                SetCommand(13, !IsRowEmpty(row + 1, -1));
            }
        }
    });
}

template <class Body>
void frmReport::OneCommandAtATime(Body&& body)
{
    // The close lets events run with the windows still up: a command asked for then does
    // nothing.
    if (booBusy_ || Closing())
        return;
    // The flag is taken back when the scope ends, also after an exception. Commands can open
    // dialogs that let events run, and a second click meanwhile must find it set.
    ScopedFlag busy(this, booBusy_);
    body();
}

void frmReport::tbrDown_ButtonClick(int Index)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub tbrDown_ButtonClick"),
                                [] { return errortrap::TraceArgs().ToolbarButton().Text(); });
    OneCommandAtATime([&] { frame.Do(1, [&] { RunCommand(Index); }); });
}

void frmReport::OptionItem_Click(int button, const QString& handler)
{
    errortrap::TraceFrame frame(kFile, handler);
    OneCommandAtATime([&] { frame.Do(1, [&] { RunCommand(button); }); });
}

void frmReport::RunCommand(int Index)
{
    // The outputs read the whole report: none of them acts on a report still coming in.
    if (Index >= 4 && Index <= 8 && !FinishLoadingReport())
        return;
    // One switch for menu, toolbar, shortcut and pop-up. Numbers of separators, such as 3 or 14,
    // fall to the default and do nothing.
    switch (Index) {
    case 9: {
        // Writes out the grid of the tab that is shown, not both of them.
        controls::ZRVDataGrid* grid = qgrdSpecifications(SSTab1_->currentIndex() == 0 ? 0 : 1);
        const QString path = grid->OutputGrid();
        DisplayMessage(QStringLiteral("Grid Output saved to ") + QDir::toNativeSeparators(path));
        break;
    }
    case 1: SavePresets(); break;
    case 2: GetPreset(); break;
    case 4: CreateDownloadFile(true, false, QString(), false, false); break;
    case 5: OpenInPDF(); break;
    case 6: OpenInExcel(false); break;
    case 7: OpenInExcel(true); break;
    case 8: OpenInWord(); break;
    case 10: MaskEdit(); break;
    case 11: ClearForm(); break;
    case 17: mnuCreateRawMaskNoGroup_Click(); break;
    case 18: mnuCreateGeneralMaskNoGroup_Click(); break;
    case 19: mnuCreateGroupRawMask_Click(); break;
    case 20: mnuCreateGroupGeneralMask_Click(); break;
    case 21: mnuAddRawMaskTo_Click(); break;
    case 22: mnuAddGeneralMaskTo_Click(); break;
    case 23: mnuColumnActionsColumnRange_Click(); break;
    case 12: MoveRowUpOrDown(true); break;
    case 13: MoveRowUpOrDown(false); break;
    case 15: Remove_Row(); break;
    case 25: ui::OutputPicture(ui::CaptureForm(this), -1, -1, -1, -1, true, QString(), true); break;
    default: break;
    }
}

void frmReport::mnuFileExit_Click()
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub mnuFileExit_Click"));
    frame.Do(1, [&] { Unload(); });
}

void frmReport::changeEvent(QEvent* event)
{
    controls::Form::changeEvent(event);
    // The event also comes when the window loses activation; only gaining it counts as getting the
    // focus.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Form_GotFocus();
}

void frmReport::Form_GotFocus()
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub Form_GotFocus"));
    frame.Do(1, [&] {
        // The move commands depend on the rows of the column grid, which another window may have
        // changed in the meantime. On the group tab they stay off.
        if (SSTab1_->currentIndex() != 1)
            return;
        controls::ZRVDataGrid* columns = qgrdSpecifications(1);
        const int row = columns->ActiveRow();
        if (IsRowEmpty(row, -1))
            return;
        SetCommand(12, row > 1 && !IsRowEmpty(row - 1, -1));
        // From this row on, Move Down is switched off without asking about the row below.
        if (row >= columns->RowTotal() - 1)
            SetCommand(13, false);
        else
            SetCommand(13, !IsRowEmpty(row + 1, -1));
    });
}

// ---- the grids' set-up ----------------------------------------------------------------------

void frmReport::qgrdSpecifications_FetchColumnSetup(int Index, controls::GridColumnSetup& Setup)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub qgrdSpecifications_FetchColumnSetup"), [&] {
        return errortrap::TraceArgs().Value("Index", Index).ColumnSetup(Setup).Text();
    });
    frame.Do(1, [&] {
        using namespace controls;
        // The bars separate the choices. A list with a blank before its first bar, as the group
        // tab's, lets the user choose no letter, while the column tab takes the letters without
        // one.
        static const QString kLetters = QStringLiteral("A|B|C|D|E|F|G|H|I|J");
        static const QString kLines = QStringLiteral("1|2|3|4|5|6|7|8|9");
        static const QString kColumnMask = QStringLiteral("###");
        // Fills the three parts that most columns need. Cases that want more, such as a width or a
        // hidden column, set those fields afterwards.
        auto set = [&](const QString& caption, FieldControlType type, const QString& list) {
            Setup.ColName = caption;
            Setup.ControlType = type;
            Setup.ComboMaskList = list;
        };
        if (Index == 0) {
            switch (Setup.ColumnNumber) {
            case 1: set(QStringLiteral("Group"), FieldDropList, QStringLiteral(" |") + kLetters); break;
            case 2: set(QStringLiteral("Lines"), FieldDropList, kLines); break;
            case 3: set(QStringLiteral("Option"), FieldDropList, QStringLiteral(" |Include|Exclude|SubSet")); break;
            case 4:
                set(QStringLiteral("                 Mask                  "), FieldTextBox, QString());
                // The mask is shown but not typed in the cell; the Edit Mask command is there for
                // changing it.
                Setup.DisplayOnly = true;
                Setup.AdtlColWidth = 2600;
                break;
            case 5:
                set(QStringLiteral(" General     "), FieldListChoice, QStringLiteral("Yes|No"));
                // The General flag and the two columns after it are kept in the row without being
                // shown, so code that reads them must count them: Begin Col is 6 and End Col is 7.
                Setup.IsVisible = false;
                break;
            case 6:
                set(QStringLiteral("Begin Col"), FieldMaskedDigits, kColumnMask);
                Setup.IsVisible = false;
                break;
            case 7:
                set(QStringLiteral("End Col"), FieldMaskedDigits, kColumnMask);
                Setup.IsVisible = false;
                break;
            default: break;
            }
        } else if (Index == 1) {
            switch (Setup.ColumnNumber) {
            case 1: set(QStringLiteral("Group Link"), FieldDropList, kLetters); break;
            case 2: set(QStringLiteral("Line"), FieldDropList, kLines); break;
            case 3: set(QStringLiteral("Begin Col"), FieldMaskedDigits, kColumnMask); break;
            case 4: set(QStringLiteral("End Col"), FieldMaskedDigits, kColumnMask); break;
            case 5:
                set(QStringLiteral("      Option      "), FieldDropList,
                    QStringLiteral("|Move Trailing Minus|Move Trailing Minus - Left Justify|Upshift|Downshift|"
                                   "Remove Special Characters|Remove all Non Numbers|Change Year to YY/MM/DD|"
                                   "Change Year to YYYY/MM/DD"));
                break;
            case 6:
                // Only the name and the extra width are set; the type of control remains what the
                // grid handed in.
                Setup.ColName = QStringLiteral("Header");
                Setup.AdtlColWidth = 4000;
                break;
            default: break;
            }
        }
    });
}

void frmReport::qgrdSpecifications_ControlGotFocus(int Index)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub qgrdSpecifications_ControlGotFocus"), [&] {
        return errortrap::TraceArgs().Value("Index", Index).Text();
    });
    frame.Do(1, [&] { DisplayMessage(QString()); });
}

// Tells whether a row of the current tab's grid has nothing in it. The grid is chosen by the tab
// and not by an argument, so asking about the other grid means changing the tab first. The column
// passed second is left out; -1 leaves out none.
bool frmReport::IsRowEmpty(int32_t plngRow, int32_t lngDoNotCheckColumn)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Function IsRowEmpty"), [&] {
        return errortrap::TraceArgs()
            .Value("plngRow", plngRow)
            .Default("lngDoNotCheckColumn", "Long = -1")
            .Text();
    });
    bool result{};
    frame.Do(1, [&] {
        const bool groups = SSTab1_->currentIndex() == 0;
        const int rows = groups ? 24 : 48;
        const int columns = groups ? 7 : 6;
        // A row outside the grid gives false, the same answer as a filled row. A caller at the
        // first or last row has to keep this in mind.
        if (plngRow < 1 || plngRow > rows) {
            result = false;
            return;
        }
        controls::ZRVDataGrid* grid = qgrdSpecifications(groups ? 0 : 1);
        for (int c = 1; c <= columns; ++c) {
            // Column 5 of the group grid is the hidden General flag. A row that holds nothing but
            // this flag still counts as empty.
            if (c == lngDoNotCheckColumn || (groups && c == 5))
                continue;
            if (!grid->CellValue(plngRow, c).isEmpty()) {
                result = false;
                return;
            }
        }
        result = true;
    });
    return result;
}

// ---- the host link's port -------------------------------------------------------------------

namespace {

// Loads the report into a window and shows it only when that has worked, so a failed load does not
// put an empty window on the screen.
bool OpenIn(frmReport& window, const QString& path)
{
    // Loaded once the close has begun, the window has unloaded again: it makes no copy.
    if (!window.IsLoaded())
        return false;
    // A failed load unloads the window, and the message box before that lets events run. The
    // pointer tells whether the window still exists before it is shown.
    QPointer<frmReport> guard(&window);
    window.SetFormCaption(path);
    if (!window.LoadFileFromMain(path) || !guard)
        return false;
    window.Show();
    return true;
}

// The link's way to the designer: ShowReport uses the one shared window again, OpenReport makes
// another window each time, and both load through OpenIn.
class DesignerWindows : public hostlink::DesignerPort {
public:
    bool ShowReport(const QString& path) override { return OpenIn(controls::FormInstance<frmReport>(), path); }
    bool OpenReport(const QString& path) override
    {
        auto* window = new frmReport();
        // A window made with new is not loaded by that alone, and OpenIn refuses one that is not
        // loaded.
        window->Load();
        return OpenIn(*window, path);
    }
};

}  // namespace

// Hands the port over to the host link, which owns it from then on and can open designer windows
// through the interface alone.
void InstallDesigner() { hostlink::InstallDesigner(std::make_unique<DesignerWindows>()); }

}  // namespace designer
