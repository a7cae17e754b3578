/*
 * Shows the user's preferences as frames of radio buttons, check boxes and lists, and carries the
 * choices back into the program's own variables. The constructor lays out and connects the
 * controls, Form_Load fills them from the values behind v_, and SavePreferences writes them back.
 * Both directions depend on the same button indexes and list positions, so a change to one needs
 * the matching change in the other. Save stores before it unloads; the other ways out skip
 * SavePreferences, though Form_Load, the defaults button and Form_Unload also write a few values
 * directly.
 */
#include "admin/frmUserPref.h"

#include "errortrap/TraceFrame.h"
#include "hostlink/HostLinkPorts.h"
#include "platform/controls/ControlArray.h"
#include "platform/controls/ZRVListControls.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/Numbers.h"
#include "platform/runtime/Strings.h"
#include "platform/shell/MsgBox.h"
#include "session/modZRVEXERequired.h"
#include "settings/SettingsCatalogue.h"
#include "ui/Pictures.h"

#include <QAction>
#include <QCheckBox>
#include <QColor>
#include <QEvent>
#include <QFont>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QRect>
#include <QScreen>
#include <utility>

namespace admin {

using controls::TwipsToPixels;
namespace cat = settings::catalogue;

namespace {

// The trace frames carry this name, while the form itself is registered as frmUserPref by the
// constructor.
const QString kForm = QStringLiteral("frmPreferences");
constexpr int32_t kPictureKind = 1;
// Sizes and positions in this layout are in twips and go through TwipsToPixels before they reach a
// widget; only the menu bar's height is in pixels from the start.
constexpr int kDesignWidth = 11610;
constexpr int kDesignHeight = 8625;
// Form_Load sets this height as its last step, in place of the design height the constructor used.
constexpr int kLoadedHeight = 9500;
// The left column ends at 180 + 5475 = 5655, which leaves a gap of 165 twips before the right one;
// that ends at 5820 + 5655 = 11475, inside the design width of 11610.
constexpr int kLeftX = 180, kLeftWidth = 5475;
constexpr int kRightX = 5820, kRightWidth = 5655;
// SavePreferences completes this text with either ": Maximum" or the number of months and "
// Month(s)".
const QString kMonthsText = QStringLiteral("See preferences - Months to look back for print files set to");

QString Str(int32_t value) { return QString::fromLatin1(rt::Str(value)); }

// Chooses the button; the others of its frame let go.
void Select(QRadioButton* button) { button->setChecked(true); }

// Defaults never move a choice the rights locked: a disabled option is not taken.
void SelectUnlessLocked(QRadioButton* button)
{
    // Qt sets WA_ForceDisabled on a widget that was itself disabled with setEnabled(false). An
    // option that is grey merely because its frame is disabled does not count as locked here.
    if (!button->testAttribute(Qt::WA_ForceDisabled))
        button->setChecked(true);
}

// No button of a frame need be chosen: a chosen one is let go without choosing another.
void Deselect(QRadioButton* button)
{
    // An unchecked button has nothing to let go, and its exclusive setting is left alone.
    if (!button->isChecked())
        return;
    // Qt refuses to uncheck the chosen button of an exclusive group, so exclusivity is lifted for
    // the moment of the change. It must come back afterwards, or the frame would allow two choices
    // at once.
    button->setAutoExclusive(false);
    button->setChecked(false);
    button->setAutoExclusive(true);
}

// The stored number when it names one of `count` choices (from 0), else the key's default.
int Named(int32_t value, int count, const cat::Row& row)
{
    // Callers use the result as an array index without another check. With a count of 3, a stored
    // 2 gives 2, while 3 or -1 gives the default, so a key's default must itself lie below the
    // count.
    return value >= 0 && value < count ? int(value) : int(cat::DefaultNumber(row));
}

// 1 checked, 0 unchecked; anything else the key's default.
bool CheckedFrom(int32_t value, const cat::Row& row)
{
    // A stored 7, for example, is not read as checked but falls through to the default of the key.
    if (value == 0 || value == 1)
        return value == 1;
    return cat::DefaultNumber(row) == 1;
}

// The counterpart of CheckedFrom: what it returns is read back unchanged at the next load.
int32_t CheckValue(const QCheckBox* box) { return box->isChecked() ? 1 : 0; }

// The offset is in pixels and is added after the conversion, because it is the measured height of
// the menu bar; the other numbers are twips. The parent owns the new frame.
QGroupBox* Frame(QWidget* parent, const QString& name, const char* caption, int left, int top, int width, int height,
                 int offset)
{
    auto* frame = new QGroupBox(QString::fromLatin1(caption), parent);
    frame->setObjectName(name);
    frame->setGeometry(TwipsToPixels(left), offset + TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height));
    return frame;
}

// Member `index` of a control array, at x (twips) on the frame's one row.
template <class T>
T* Member(QWidget* frame, const char* name, int index, const char* caption, int x, int width, int y = 240)
{
    // The frame as parent also makes the radio buttons in it exclusive among themselves, since Qt
    // groups auto-exclusive buttons by their parent. A button created on another parent would no
    // longer let go when one of these is chosen.
    auto* control = new T(QString::fromLatin1(caption), frame);
    control->setObjectName(controls::ControlArrayName(QString::fromLatin1(name), index));
    control->setGeometry(TwipsToPixels(x), TwipsToPixels(y), TwipsToPixels(width), TwipsToPixels(255));
    return control;
}

// Like Member, but for a control that stands alone, so its object name carries no index.
template <class T>
T* Lone(QWidget* frame, const char* name, const char* caption, int x, int y, int width)
{
    auto* control = new T(QString::fromLatin1(caption), frame);
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(TwipsToPixels(x), TwipsToPixels(y), TwipsToPixels(width), TwipsToPixels(255));
    return control;
}

// The maximum length counts characters, not the size of the number; whether the number is
// acceptable is decided in txtPrintWidth_LostFocus for the width boxes.
QLineEdit* TextBox(QWidget* frame, const QString& name, int maxLength, int x, int y, int width)
{
    auto* box = new QLineEdit(frame);
    box->setObjectName(name);
    box->setMaxLength(maxLength);
    box->setGeometry(TwipsToPixels(x), TwipsToPixels(y), TwipsToPixels(width), TwipsToPixels(285));
    return box;
}

}  // namespace

// Builds and connects the controls without reading a single preference; that waits for Form_Load.
// The values in v_ are later dereferenced on load, save and unload without a check, so what they
// refer to must be set and must outlive the window. SetLookBackText is the exception and may be
// empty.
frmUserPref::frmUserPref(PreferenceValues values, QWidget* parent)
    : controls::Form(QStringLiteral("frmUserPref"), parent), v_(std::move(values))
{
    // A fixed single border without minimise and maximise buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    SetCaption(QStringLiteral("Preferences"));
    // The suite's dialogs are laid out for an 8.25-point face.
    QFont face = font();
    face.setPointSizeF(8.25);
    setFont(face);

    menuBar_ = new QMenuBar(this);
    QMenu* mnuFile = menuBar_->addMenu(QStringLiteral("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    QAction* mnuCancel = mnuFile->addAction(QStringLiteral("&Cancel"));
    mnuCancel->setObjectName(QStringLiteral("mnuCancel"));
    mnuCancel->setShortcut(QKeySequence(Qt::Key_F12));
    QMenu* mnuOptions = menuBar_->addMenu(QStringLiteral("&Options"));
    mnuOptions->setObjectName(QStringLiteral("mnuOptions"));
    QAction* mnuSave = mnuOptions->addAction(QStringLiteral("&Save"));
    mnuSave->setObjectName(QStringLiteral("mnuSave"));
    mnuSave->setShortcut(QKeySequence(Qt::Key_F9));
    // The window carries the entries too, so their keys work while the menus are closed.
    addAction(mnuCancel);
    addAction(mnuSave);
    connect(mnuCancel, &QAction::triggered, this, [this] { mnuCancel_Click(); });
    connect(mnuSave, &QAction::triggered, this, [this] { mnuSave_Click(); });
    // From here on this height in pixels shifts everything that is placed directly on the window.
    // Controls inside a frame do not need it, because they are positioned relative to the frame.
    const int top = menuBar_->sizeHint().height();
    menuBar_->setGeometry(0, 0, TwipsToPixels(kDesignWidth), top);

    tbrPref_ = new controls::ToolBar(this);
    tbrPref_->setObjectName(QStringLiteral("tbrPref"));
    tbrPref_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tbrPref_->setGeometry(0, top, TwipsToPixels(kDesignWidth), TwipsToPixels(480));
    const char* captions[] = {"Save [F9]", "Cancel [F12]"};
    // Button numbers run from 1, as tbrPref_ButtonClick expects them, while captions and buttons_
    // are counted from 0.
    for (int index = 1; index <= 2; ++index) {
        QAction* button = tbrPref_->addAction(QString::fromLatin1(captions[index - 1]));
        button->setObjectName(QStringLiteral("tbrPref") + QString::number(index));
        connect(button, &QAction::triggered, this, [this, index] { tbrPref_ButtonClick(index); });
        buttons_[size_t(index - 1)] = button;
    }
    // A button of 75 by 195 twips within the toolbar's rectangle. Lowering it puts it behind its
    // siblings, so the toolbar covers it; its click closes the window like Cancel.
    Command1_ = new QPushButton(this);
    Command1_->setObjectName(QStringLiteral("Command1"));
    Command1_->setGeometry(TwipsToPixels(480), top + TwipsToPixels(120), TwipsToPixels(75), TwipsToPixels(195));
    Command1_->lower();
    connect(Command1_, &QPushButton::clicked, this, [this] { Command1_Click(); });

    // ---- left column
    QGroupBox* f = Frame(this, QStringLiteral("Frame1"), "Max width for User Print Files (Tolqa)", kLeftX, 540,
                         kLeftWidth, 600, top);
    // The indexes give the meaning and not the order on screen: 0 is 134, 1 is 256, 2 is the
    // actual size and 3 is a specified width. Load, save and the check on leaving the box all rely
    // on these numbers.
    optPrintWidth_[2] = Member<QRadioButton>(f, "optPrintWidth", 2, "Actual size *", 120, 1335);
    optPrintWidth_[0] = Member<QRadioButton>(f, "optPrintWidth", 0, "134 ", 1500, 735);
    optPrintWidth_[1] = Member<QRadioButton>(f, "optPrintWidth", 1, "256", 2280, 735);
    optPrintWidth_[3] = Member<QRadioButton>(f, "optPrintWidth", 3, "Specify", 3060, 1095);
    // Four characters leave room for every width the check accepts, as it stops below 9999. The
    // box can be edited only while button 3 is chosen.
    txtPrintWidth_[0] = TextBox(f, controls::ControlArrayName(QStringLiteral("txtPrintWidth"), 0), 4, 4260, 225, 975);

    f = Frame(this, QStringLiteral("Frame2"), "Max width for System/$STDLIST files", kLeftX, 1200, kLeftWidth, 540,
              top);
    // The meanings of the indexes match those of optPrintWidth, which lets one routine serve both
    // groups. The recommended choice differs: index 0 here, index 2 there.
    optSysWidth_[0] = Member<QRadioButton>(f, "optSysWidth", 0, "134 *", 120, 855);
    optSysWidth_[1] = Member<QRadioButton>(f, "optSysWidth", 1, "256", 1020, 735);
    optSysWidth_[2] = Member<QRadioButton>(f, "optSysWidth", 2, "Actual size", 1800, 1335);
    optSysWidth_[3] = Member<QRadioButton>(f, "optSysWidth", 3, "Specify", 3180, 1035);
    txtPrintWidth_[1] = TextBox(f, controls::ControlArrayName(QStringLiteral("txtPrintWidth"), 1), 4, 4260, 225, 975);

    f = Frame(this, controls::ControlArrayName(QStringLiteral("Frame3"), 0), "Use local copy of file", kLeftX, 1800,
              kLeftWidth, 660, top);
    // In this frame the index is the stored number itself: 0 always, 1 ask, 2 never. Reordering
    // the array would change the meaning of values already stored.
    optLocalFile_[0] = Member<QRadioButton>(f, "optLocalFile", 0, "Always *", 120, 1335);
    optLocalFile_[1] = Member<QRadioButton>(f, "optLocalFile", 1, "Ask", 1800, 1095);
    optLocalFile_[2] = Member<QRadioButton>(f, "optLocalFile", 2, "Never", 3060, 1095);

    f = Frame(this, QStringLiteral("Frame4"), "Check for new files", kLeftX, 2520, kLeftWidth, 600, top);
    // The index is stored as it is, so this is a choice number and not a time: 1 stands for one
    // minute.
    optCheckForFiles_[0] = Member<QRadioButton>(f, "optCheckForFiles", 0, "30 seconds", 120, 1575);
    optCheckForFiles_[1] = Member<QRadioButton>(f, "optCheckForFiles", 1, "1 minute *", 1800, 1335);
    optCheckForFiles_[2] = Member<QRadioButton>(f, "optCheckForFiles", 2, "Never", 3180, 1095);

    f = Frame(this, QStringLiteral("Frame11"), "When new Report/Job files found", kLeftX, 3180, kLeftWidth, 720, top);
    // Two independent boxes that share an array name; both, one or neither may be checked. The
    // first one also decides on Save whether status messages are blocked.
    chkNewFiles_[0] = Member<QCheckBox>(f, "chkNewFiles", 0, "Show Skarnel Screen*", 120, 2535);
    chkNewFiles_[1] = Member<QCheckBox>(f, "chkNewFiles", 1, "Show Toolbar Balloon Message*", 120, 3495, 450);

    f = Frame(this, controls::ControlArrayName(QStringLiteral("Frame3"), 1), "Delete file from server after printing?",
              kLeftX, 3960, kLeftWidth, 660, top);
    // Again the index is the stored number. A rule read in Form_Load can fix the choice to 0 or 2
    // and disable the others.
    optDeleteAfterPrinting_[0] = Member<QRadioButton>(f, "optDeleteAfterPrinting", 0, "Always", 120, 1335);
    optDeleteAfterPrinting_[1] = Member<QRadioButton>(f, "optDeleteAfterPrinting", 1, "Ask", 1800, 1095);
    optDeleteAfterPrinting_[2] = Member<QRadioButton>(f, "optDeleteAfterPrinting", 2, "Never *", 3060, 1095);

    f = Frame(this, QStringLiteral("Frame6"), "Print Date and Time stamp message", kLeftX, 4680, kLeftWidth, 660, top);
    optPrintDateTimestamp_[0] = Member<QRadioButton>(f, "optPrintDateTimestamp", 0, "No *", 120, 1335);
    optPrintDateTimestamp_[1] = Member<QRadioButton>(f, "optPrintDateTimestamp", 1, "Yes", 1800, 1095);
    optPrintDateTimestamp_[2] = Member<QRadioButton>(f, "optPrintDateTimestamp", 2, "Next Page", 3060, 1335);

    f = Frame(this, QStringLiteral("Frame7"), "Remove local print files on exit", kLeftX, 5400, kLeftWidth, 660, top);
    // Two buttons stand for more than two stored numbers: 0 is a removal imposed by the rights, 2
    // a removal chosen by the user, and other values keep the files.
    optRemoveLocal_[0] = Member<QRadioButton>(f, "optRemoveLocal", 0, "Yes *", 120, 1335);
    optRemoveLocal_[1] = Member<QRadioButton>(f, "optRemoveLocal", 1, "No", 1800, 1095);

    f = Frame(this, QStringLiteral("Frame12"), "Position Screen for Text Search Results", kLeftX, 6120, kLeftWidth, 720,
              top);
    f->setToolTip(QStringLiteral("This parameter sets the position on the screen the Search Results will be positioned."));
    optResults_[0] = Member<QRadioButton>(f, "optResults", 0, "Bottom (or first spot)", 120, 2175);
    optResults_[1] = Member<QRadioButton>(f, "optResults", 1, "Top", 2340, 735);
    optResults_[2] = Member<QRadioButton>(f, "optResults", 2, "Scroll up:", 3120, 1215);
    optResults_[0]->setToolTip(
        QStringLiteral("Leave position where text is found near bottom or where the first location found."));
    optResults_[1]->setToolTip(QStringLiteral("Scroll the found search string to the Top."));
    optResults_[2]->setToolTip(QStringLiteral("Scroll position where text is up specified number of lines"));
    // Two characters limit typed input to at most 99 lines.
    txtScroll_ = TextBox(f, QStringLiteral("txtScroll"), 2, 4380, 225, 495);
    txtScroll_->setText(QStringLiteral("10"));
    txtScroll_->setToolTip(QStringLiteral("Scroll position of search result up this many lines.  "));

    f = Frame(this, QStringLiteral("Frame8"), "Default file sort", kLeftX, 6900, kLeftWidth, 900, top);
    // Indexes 0 to 3 are the stored sort numbers; the direction is kept separately through chkDSC.
    optDefaultSort_[0] = Member<QRadioButton>(f, "optDefaultSort", 0, "Date *", 120, 1095);
    optDefaultSort_[1] = Member<QRadioButton>(f, "optDefaultSort", 1, "Job number", 1260, 1335);
    optDefaultSort_[2] = Member<QRadioButton>(f, "optDefaultSort", 2, "Program title", 2640, 1455);
    optDefaultSort_[3] = Member<QRadioButton>(f, "optDefaultSort", 3, "Report Comment", 120, 2295, 540);
    chkDSC_ = Lone<QCheckBox>(f, "chkDSC", "Sort Descending?", 2640, 540, 2295);

    // ---- right column
    f = Frame(this, QStringLiteral("Frame5"), "Maximum Months in the past to search for print files", kRightX, 540,
              kRightWidth, 1260, top);
    // Form_Load fills this list so that the position equals the number of months, with one extra
    // entry at the end for no limit.
    qcbMonths_ = new controls::ZRVCombo(f);
    qcbMonths_->setObjectName(QStringLiteral("qcbMonths"));
    qcbMonths_->SetCaption(QStringLiteral("Select Maximum Search Months:"));
    qcbMonths_->SetCaptionCtlWidth(190);
    qcbMonths_->SetInputCtlWidth(100);
    qcbMonths_->setGeometry(TwipsToPixels(120), TwipsToPixels(240), TwipsToPixels(4500), TwipsToPixels(315));
    qcbMonths_->SetToolTipText(QStringLiteral(
        "When searching for print files, this is the maximum number of months in the past the server will look.  1 = "
        "Fast, higher numbers = Slower"));
    chkOneDayOnly_ = Lone<QCheckBox>(f, "chkOneDayOnly", "One day back (Fastest)", 120, 600, 2535);
    chkOneDayOnly_->setToolTip(QStringLiteral("Only Search for print files from yesterday and today"));
    // A check box normally lets its parent's background show through. Without this setting the
    // green set as the palette's Window colour would not be painted.
    chkOneDayOnly_->setAutoFillBackground(true);
    QPalette lightGreen = chkOneDayOnly_->palette();
    lightGreen.setColor(QPalette::Window, QColor(0x80, 0xFF, 0x80));
    chkOneDayOnly_->setPalette(lightGreen);
    Lone<QLabel>(f, "Label2", "** Search Months - 1* = Fast, higher numbers will take longer.", 120, 900, 5415);

    f = Frame(this, QStringLiteral("Frame9"), "Load Skarnel Users List", kRightX, 1860, kRightWidth, 720, top);
    // Choosing index 0 here, or index 0 in the job list frame below, also unchecks the link
    // between print file user and $Stdlist user.
    optLoadUsers_[0] = Member<QRadioButton>(f, "optLoadUsers", 0, "Only my User * (Faster)", 120, 4335);
    optLoadUsers_[1] = Member<QRadioButton>(f, "optLoadUsers", 1, "All Users available to me (Slower)", 120, 4335, 450);
    optLoadUsers_[0]->setToolTip(QStringLiteral("Only load my User."));
    optLoadUsers_[1]->setToolTip(
        QStringLiteral("Load all users available to me each time the program is loaded/refreshed."));

    f = Frame(this, QStringLiteral("Frame10"), "Automatic load of Job List ($STDLIST)", kRightX, 2640, kRightWidth, 840,
              top);
    optLoadSTDLIST_[0] = Member<QRadioButton>(f, "optLoadSTDLIST", 0, "Load on demand * (Faster)", 120, 4335);
    optLoadSTDLIST_[1] =
        Member<QRadioButton>(f, "optLoadSTDLIST", 1, "Load all Job Lists($STDLIST) (Slower)", 120, 4335, 450);
    optLoadSTDLIST_[0]->setToolTip(QStringLiteral("Only load Job Lists when requested."));
    optLoadSTDLIST_[1]->setToolTip(QStringLiteral(
        "Load all Job Lists each time the program is loaded/refreshed.  This takes additional time."));

    const int rightTop = top;
    // Controls placed directly on the window need the pixel offset below the menu bar, which Lone
    // does not add. They are therefore created with zero coordinates and get their real geometry
    // here. The lambda returns the pointer with its own type, so it can be assigned directly to
    // the member.
    auto onForm = [&](auto* control, int x, int y, int width) {
        control->setGeometry(TwipsToPixels(x), rightTop + TwipsToPixels(y), TwipsToPixels(width), TwipsToPixels(255));
        return control;
    };
    chkAutoCreatePDF_ = onForm(Lone<QCheckBox>(this, "chkAutoCreatePDF", "Auto Create PDF mode", 0, 0, 0), kRightX,
                               3540, 3015);
    chkAutoCreatePDF_->setToolTip(QStringLiteral(
        "If checked the PDF screen will automatically create the PDF and close without user intervention."));
    octcFontSize_ = new controls::ZRVComboTopCaption(this);
    octcFontSize_->setObjectName(QStringLiteral("octcFontSize"));
    octcFontSize_->SetCaption(QStringLiteral("Default view font size"));
    octcFontSize_->SetToolTipText(QStringLiteral("Default text font size."));
    octcFontSize_->setGeometry(TwipsToPixels(9600), top + TwipsToPixels(3420), TwipsToPixels(1950), TwipsToPixels(600));
    chkLinkPrintStdlistUsers_ = onForm(
        Lone<QCheckBox>(this, "chkLinkPrintStdlistUsers", "Link Print File User to $Stdlist User (Slower)", 0, 0, 0),
        kRightX, 3840, 3735);
    chkLinkPrintStdlistUsers_->setToolTip(
        QStringLiteral("If clicked, when changing print file users, the stdlist tab will try to match the server user.  "
                       "This takes additional time."));
    chkRemoveOneBlankLineonMacro_ =
        onForm(Lone<QCheckBox>(this, "chkRemoveOneBlankLineonMacro",
                                "Remove first blank line when using Special (pcl or macro) Form", 0, 0, 0),
               kRightX, 4140, kRightWidth);
    // Positions in this list run one ahead of the number of lines, because the first entry is 0
    // lines.
    qcbOffsetLines_ = new controls::ZRVCombo(this);
    qcbOffsetLines_->setObjectName(QStringLiteral("qcbOffsetLines"));
    qcbOffsetLines_->SetCaption(QStringLiteral("Lines to insert at the top of each page (offset):"));
    qcbOffsetLines_->SetCaptionCtlWidth(240);
    qcbOffsetLines_->SetInputCtlWidth(50);
    qcbOffsetLines_->SetToolTipText(
        QStringLiteral("This value offsets the top of each page by inserting the number of blank lines."));
    qcbOffsetLines_->setGeometry(TwipsToPixels(kRightX), top + TwipsToPixels(4560), TwipsToPixels(4500),
                                 TwipsToPixels(315));
    chkExcelWord_ =
        onForm(Lone<QCheckBox>(this, "chkExcelWord", "Use .Net Excel\\Word Launcher", 0, 0, 0), kRightX, 5220, 3255);
    // The box is hidden and disabled, so a user cannot change it, but its state still counts: it
    // enables or disables the Word frame and is saved like the others. Its toggled signal is not
    // connected yet, so this line does not run chkExcelWord_Click.
    chkExcelWord_->setChecked(true);
    chkExcelWord_->setVisible(false);
    chkExcelWord_->setEnabled(false);

    fraWord_ = Frame(this, QStringLiteral("fraWord"), "Word Settings (launcher only)", kRightX, 5580, kRightWidth, 780,
                     top);
    optOrient_[0] = Member<QRadioButton>(fraWord_, "optOrient", 0, "Landscape *", 120, 1455);
    optOrient_[1] = Member<QRadioButton>(fraWord_, "optOrient", 1, "Portrait", 120, 1455, 480);
    // The position in this list is what gets stored, not the point size; Form_Load fills it from 4
    // upwards.
    qcbFontSize_ = new controls::ZRVComboTopCaption(fraWord_);
    qcbFontSize_->setObjectName(QStringLiteral("qcbFontSize"));
    qcbFontSize_->SetCaption(QStringLiteral("Font Size (8 *)"));
    qcbFontSize_->SetToolTipText(QStringLiteral("Default text font size."));
    qcbFontSize_->setGeometry(TwipsToPixels(1620), TwipsToPixels(180), TwipsToPixels(1140), TwipsToPixels(555));
    // This is index 1 of Label1; index 0 is the "* - Recommend" label placed directly on the
    // window further down.
    Member<QLabel>(fraWord_, "Label1", 1, "Font - Courier New*", 2880, 1935, 180);
    txtFontName_ = TextBox(fraWord_, QStringLiteral("txtFontName"), 30, 2880, 420, 2655);
    txtFontName_->setText(QStringLiteral("Courier New"));

    chkPrintersLoadFast_ = onForm(
        Lone<QCheckBox>(this, "chkPrintersLoadFast", "Load Printers faster in Citrix\\TS", 0, 0, 0), kRightX, 6420,
        2775);
    chkPrintersLoadFast_->setToolTip(
        QStringLiteral("If clicked, try to load printers faster in Citrix and Terminal Server environments."));
    cmdDefaults_ = new QPushButton(QStringLiteral("Set all Preferences back to Defaults"), this);
    cmdDefaults_->setObjectName(QStringLiteral("cmdDefaults"));
    cmdDefaults_->setToolTip(QStringLiteral("Set all preferences back to defaults."));
    cmdDefaults_->setGeometry(TwipsToPixels(8640), top + TwipsToPixels(6600), TwipsToPixels(2895), TwipsToPixels(735));

    auto* recommend = new QLabel(QStringLiteral("* - Recommend"), this);
    recommend->setObjectName(controls::ControlArrayName(QStringLiteral("Label1"), 0));
    recommend->setGeometry(TwipsToPixels(kLeftX), top + TwipsToPixels(7920), TwipsToPixels(2000), TwipsToPixels(255));

    // ---- events
    for (int i = 0; i < 4; ++i) {
        // The toggled signal also fires when the program changes a choice, which clicked would not
        // do. Moving from button 0 to button 3 gives two signals, off for 0 and on for 3; the test
        // on "on" passes just the second, so the handler runs once, for the new choice.
        connect(optPrintWidth_[size_t(i)], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                optPrintWidth_Click(i);
        });
        connect(optSysWidth_[size_t(i)], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                optSysWidth_Click(i);
        });
    }
    // This loop covers three pairs at once: the two user options, the two job list options and the
    // two width boxes that eventFilter watches.
    for (int i = 0; i < 2; ++i) {
        connect(optLoadUsers_[size_t(i)], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                optLoadUsers_Click(i);
        });
        connect(optLoadSTDLIST_[size_t(i)], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                optLoadSTDLIST_Click(i);
        });
        txtPrintWidth_[size_t(i)]->installEventFilter(this);
    }
    connect(chkOneDayOnly_, &QCheckBox::toggled, this, [this] { chkOneDayOnly_Click(); });
    connect(chkExcelWord_, &QCheckBox::toggled, this, [this] { chkExcelWord_Click(); });
    connect(cmdDefaults_, &QPushButton::clicked, this, [this] { cmdDefaults_Click(); });

    // The fixed size keeps the absolute layout valid, since nothing here moves the controls when
    // the window's size changes.
    setFixedSize(TwipsToPixels(kDesignWidth), top + TwipsToPixels(kDesignHeight));
}

// Turns the loss of focus on a width box into txtPrintWidth_LostFocus. Qt also sends FocusOut when
// the whole window loses activation, so the check runs then too. The event goes on to the base
// class in every case, because the box still has to handle its own loss of focus.
bool frmUserPref::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut)
        for (int i = 0; i < 2; ++i)
            if (watched == txtPrintWidth_[size_t(i)])
                txtPrintWidth_LostFocus(i);
    return controls::Form::eventFilter(watched, event);
}

// Switches both the control and its input part, so the two do not drift apart. Form_Load, the
// one-day box and the defaults button all go through here.
void frmUserPref::SetMonthsEnabled(bool enabled)
{
    qcbMonths_->SetEnabled(enabled);
    qcbMonths_->SetInputEnabled(enabled);
}

// Fills the controls from v_ in numbered trace steps, whose order partly matters: the lists are
// filled before a position is chosen, and the link box from step 3 is corrected in step 19. Some
// steps also write to the settings, where a rule or a range overrides the stored value; those
// changes stay even if the user cancels.
void frmUserPref::Form_Load()
{
    errortrap::TraceFrame frame(kForm, QStringLiteral("Sub Form_Load"), QStringLiteral("()"));
    PreferenceValues& g = v_;
    frame.Do(1, [&] {
        if (parentWidget())
            setWindowIcon(parentWidget()->windowIcon());
        // Without a primary screen the window stays where it is.
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->geometry();
            move((area.width() - width()) / 2, (area.height() - height()) / 2);
        }
    });
    // Removal on exit: 0 means the rights require it.
    frame.Do(2, [&] {
        // In this case "No" is disabled and "Yes" is chosen. Form_Unload leaves a 0 untouched, so
        // the imposed removal lasts beyond this window.
        if (*g.glngSaveLocal == 0) {
            Select(optRemoveLocal_[0]);
            optRemoveLocal_[0]->setEnabled(true);
            optRemoveLocal_[1]->setEnabled(false);
        } else if (*g.glngSaveLocal == 2) {
            Select(optRemoveLocal_[0]);
        } else {
            // Form_Unload writes 3 for this choice, but any number other than 0 and 2 arrives
            // here.
            Select(optRemoveLocal_[1]);
        }
    });
    frame.Do(3, [&] {
        chkAutoCreatePDF_->setChecked(CheckedFrom(*g.glngAutoCreatePDF, cat::kAutoCreatePDF));
        chkPrintersLoadFast_->setChecked(CheckedFrom(*g.glngPrintersLoadFast, cat::kPrintersLoadFast));
        chkLinkPrintStdlistUsers_->setChecked(CheckedFrom(*g.glngLinkPrintStdlistUsers, cat::kLinkPrintStdlistUsers));
        chkRemoveOneBlankLineonMacro_->setChecked(
            CheckedFrom(*g.gRemoveOneBlankLineonMacro, cat::kRemoveOneBlankLineonMacro3));
        chkExcelWord_->setChecked(CheckedFrom(*g.glngUseNetExcelWord, cat::kUseNetExcelWord3));
        // Set directly, because setChecked sends no toggled signal when the box already had that
        // state, as it has after the constructor if the stored value is 1.
        fraWord_->setEnabled(chkExcelWord_->isChecked());
    });
    frame.Do(4, [&] {
        qcbFontSize_->Clear();
        // Thirteen entries, counted from 1: position 1 is size 4, position 5 is size 8 and
        // position 13 is size 16.
        for (int size = 4; size <= 16; ++size)
            qcbFontSize_->AddItem(QString::number(size));
        txtFontName_->setText(*g.gstrWordFontName);
        const int32_t position = *g.glngWordFontSize;
        // The stored number is a position, so 8 selects size 11 and not size 8. Anything outside 1
        // to 13 gives the key's default position.
        qcbFontSize_->SetListIndex(position >= 1 && position <= qcbFontSize_->ListCount()
                                       ? position
                                       : cat::DefaultNumber(cat::kWordFontSize));
        Select(optOrient_[size_t(Named(*g.glngWordOrient, 2, cat::kWordOrient))]);
    });
    frame.Do(5, [&] {
        // After this, choosing one of these buttons in step 10 or 11 is a real change and sends
        // toggled, even if the same button was chosen before.
        for (int i = 0; i <= 2; ++i) {
            Deselect(optPrintWidth_[size_t(i)]);
            Deselect(optSysWidth_[size_t(i)]);
        }
    });
    frame.Do(6, [&] {
        octcFontSize_->Clear();
        // Counts in half points, so the list runs from 2.00 to 20.00 in steps of 0.50 and has 37
        // entries.
        for (int half = 4; half <= 40; ++half)
            octcFontSize_->AddItem(rt::Format(half / 2.0, QStringLiteral("0.00")));
        // Position 12 is the half-point count 4 + 11 = 15, which shows as 7.50. It stays selected
        // when the stored text is not found.
        octcFontSize_->SetListIndex(12);
        const int found = octcFontSize_->Find(rt::Trim(*g.strDefaultFontSize));
        if (found > 0)
            octcFontSize_->SetListIndex(found);
    });
    frame.Do(7, [&] { Select(optCheckForFiles_[size_t(Named(*g.glngCheckForFiles, 3, cat::kCheckForFiles2))]); });
    // The stored number runs opposite to the box: 0 means descending and checks it, anything else
    // leaves it unchecked.
    frame.Do(8, [&] { chkDSC_->setChecked(*g.glngASCDSC == 0); });
    frame.Do(9, [&] {
        const int32_t sort = *g.glngDefaultSort;
        // A number outside 1 to 3 falls back to sorting by date.
        Select(optDefaultSort_[size_t(sort >= 1 && sort <= 3 ? sort : 0)]);
    });
    // A width of 134 or 256 is its own choice, 0 the actual size, anything else specified.
    auto width = [](int32_t value, std::array<QRadioButton*, 4>& opts, int b134, int b256, int actual, QLineEdit* box) {
        if (value == 134)
            Select(opts[size_t(b134)]);
        else if (value == 256)
            Select(opts[size_t(b256)]);
        else if (value == 0)
            Select(opts[size_t(actual)]);
        else {
            // A stored 200, for example, matches none of the cases above, so "Specify" is chosen
            // and the box shows the number.
            Select(opts[3]);
            box->setText(Str(value));
        }
        // Needed as well as the click handler, which runs only when a choice really changes.
        box->setEnabled(opts[3]->isChecked());
    };
    // The three numbers are the indexes for 134, 256 and the actual size; they are the same in
    // both groups.
    frame.Do(10, [&] { width(*g.glngUserPrintFileWidth, optPrintWidth_, 0, 1, 2, txtPrintWidth_[0]); });
    frame.Do(11, [&] { width(*g.glngSystemPrintFileWidth, optSysWidth_, 0, 1, 2, txtPrintWidth_[1]); });
    frame.Do(12, [&] {
        chkNewFiles_[0]->setChecked(CheckedFrom(*g.gNewFilesShowTop, cat::kNewFilesShowTop));
        chkNewFiles_[1]->setChecked(CheckedFrom(*g.gNewFilesPopUp, cat::kNewFilesPopUp));
    });
    frame.Do(13, [&] {
        int32_t start = 7, length = 1;
        const QString rule = session::SecurityRetrieveTask_Option(QStringLiteral("BRANTEL"), QStringLiteral("SKARNEL"),
                                                                  QStringLiteral("MAIN"), start, length, false);
        // D fixes the choice to "Always" and C to "Never"; any other answer leaves it to the user.
        // With a fixed choice the setting itself is overwritten at once, not just the display, so
        // it holds without Save.
        if (rule == QStringLiteral("D")) {
            *g.glngDeleteAfterPrinting = 0;
            Select(optDeleteAfterPrinting_[0]);
            optDeleteAfterPrinting_[1]->setEnabled(false);
            optDeleteAfterPrinting_[2]->setEnabled(false);
        } else if (rule == QStringLiteral("C")) {
            *g.glngDeleteAfterPrinting = 2;
            Select(optDeleteAfterPrinting_[2]);
            // The disabled buttons also hold against the defaults button, which goes through
            // SelectUnlessLocked for this group.
            optDeleteAfterPrinting_[0]->setEnabled(false);
            optDeleteAfterPrinting_[1]->setEnabled(false);
        } else {
            Select(optDeleteAfterPrinting_[size_t(Named(*g.glngDeleteAfterPrinting, 3, cat::kDeleteAfterPrinting))]);
            optDeleteAfterPrinting_[1]->setEnabled(true);
            optDeleteAfterPrinting_[2]->setEnabled(true);
        }
    });
    frame.Do(14, [&] {
        // A, K and N impose always, ask and never, in upper or lower case. Any other text, an
        // empty one or a small "u" included, is rewritten as "U", so that the exact comparison
        // below can tell an open choice from an imposed one.
        const QString rule = rt::UCase(*g.gstrLocalCopyRule);
        if (rule == QStringLiteral("A"))
            *g.glngUseLocalCopy = 0;
        else if (rule == QStringLiteral("K"))
            *g.glngUseLocalCopy = 1;
        else if (rule == QStringLiteral("N"))
            *g.glngUseLocalCopy = 2;
        else
            *g.gstrLocalCopyRule = QStringLiteral("U");
        // Comes after the rule, so that an imposed value is what gets shown.
        Select(optLocalFile_[size_t(Named(*g.glngUseLocalCopy, 3, cat::kUseLocalCopy))]);
        // All three buttons are disabled, the chosen one too. It stays checked, so SavePreferences
        // writes the imposed value back unchanged.
        if (*g.gstrLocalCopyRule != QStringLiteral("U"))
            for (QRadioButton* option : optLocalFile_)
                option->setEnabled(false);
    });
    frame.Do(15, [&] {
        const int32_t stamp = *g.glngPrintDateTimeStamp;
        // Any value but 1 or 2 shows as "No".
        Select(optPrintDateTimestamp_[size_t(stamp == 1 || stamp == 2 ? stamp : 0)]);
    });
    frame.Do(16, [&] {
        qcbOffsetLines_->Clear();
        for (int n = 0; n <= 20; ++n)
            qcbOffsetLines_->AddItem(QString::number(n));
        // A number outside 1 to 20 is set to 0 in the setting itself, which keeps the position
        // below within the list's 21 entries.
        if (*g.glngOffsetLines < 1 || *g.glngOffsetLines > 20)
            *g.glngOffsetLines = 0;
        // Entry 1 is 0 lines, so 3 lines are at position 4. SavePreferences takes the 1 off again.
        qcbOffsetLines_->SetListIndex(*g.glngOffsetLines + 1);
    });
    frame.Do(17, [&] {
        qcbMonths_->Clear();
        for (int n = 1; n <= 60; ++n)
            qcbMonths_->AddItem(QString::number(n));
        // This becomes position 61, after the 60 months. It is stored as 0, not as 61.
        qcbMonths_->AddItem(QStringLiteral("Maximum"));
        const int32_t months = *g.glngMaxMonths;
        // A number outside 0 to 60 shows as 2 months; 0 selects the last entry, and 1 to 60 are
        // their own positions.
        if (months < 0 || months > 60)
            qcbMonths_->SetListIndex(2);
        else if (months == 0)
            qcbMonths_->SetListIndex(qcbMonths_->ListCount());
        else
            qcbMonths_->SetListIndex(months);
    });
    frame.Do(18, [&] {
        chkOneDayOnly_->setChecked(*g.glngOneDayOnly == 1);
        // Called directly because an unchanged box sends no signal; the months would otherwise
        // keep whatever state they had.
        SetMonthsEnabled(!chkOneDayOnly_->isChecked());
    });
    // Only the final choice is made: choosing "only my user" or "on demand" unchecks the link.
    frame.Do(19, [&] {
        // The settings are texts; only one with the numeric value 1 asks for the full load, so an
        // empty text or "0" gives the faster choice.
        const bool allUsers = rt::Val(*g.gstrLoadUsers) == 1;
        const bool allLists = rt::Val(*g.gstrLoadFiles) == 1;
        Select(optLoadUsers_[allUsers ? 1 : 0]);
        Select(optLoadSTDLIST_[allLists ? 1 : 0]);
        // The link stays checked only if both full loads are chosen. This has to follow step 3,
        // which would otherwise check the box again from the stored value, and it cannot be left
        // to the handlers, which stay silent when the faster choice was already set.
        if (!allUsers || !allLists)
            chkLinkPrintStdlistUsers_->setChecked(false);
    });
    frame.Do(20, [&] {
        const double position = rt::Val(*g.gstrPositionSearch);
        // Values 1 and 2 are "Top" and "Scroll up"; anything else counts as 0, the bottom
        // position.
        Select(optResults_[position == 1 ? 1 : position == 2 ? 2 : 0]);
        const double lines = rt::Val(*g.gstrPositionSearchLines);
        // A number below 0 or above 100 is replaced by 10 in the setting, before the box shows it.
        if (lines < 0 || lines > 100)
            *g.gstrPositionSearchLines = QStringLiteral("10");
        txtScroll_->setText(*g.gstrPositionSearchLines);
    });
    frame.Do(21, [&] {
        InitializeIcons();
        // The width stays as built; the height becomes the menu bar's pixels plus the converted
        // 9500 twips.
        setFixedHeight(menuBar_->sizeHint().height() + TwipsToPixels(kLoadedHeight));
    });
}

void frmUserPref::InitializeIcons()
{
    errortrap::TraceFrame frame(kForm, QStringLiteral("Sub InitializeIcons"), QStringLiteral("()"));
    frame.Do(1, [&] {
        ui::SetProgramWindowIcon(*this);
    });
    frame.Do(2, [&] {
        // The pictures pair with buttons_ by position, Save first and Cancel second. The loop runs
        // over the buttons, so a further button needs a further name in this list.
        const char* pictures[] = {"floppy", "exit1"};
        for (size_t i = 0; i < buttons_.size(); ++i) {
            QString name = QString::fromLatin1(pictures[i]);
            buttons_[i]->setIcon(QIcon(ui::GetStdResPicture(name, false, 0, kPictureKind, false, 24, 24)));
        }
    });
}

// Writes the controls into the variables behind v_, undoing the numbering that Form_Load applied.
// The widths are checked before they are read, and the month warnings and the look-back text come
// after the new month value is stored, because they read it from there. The choice on removing
// local files is left out, as Form_Unload stores it.
void frmUserPref::SavePreferences()
{
    errortrap::TraceFrame frame(kForm, QStringLiteral("Sub SavePreferences"), QStringLiteral("()"));
    PreferenceValues& g = v_;
    // A specified width is checked as on leaving its box, so Save never takes a bad number.
    frame.Do(1, [&] {
        // The check can move the choice: an empty box falls back to the recommended button, and a
        // typed 256 moves to the 256 button. Steps 6 and 7 read the buttons afterwards and so
        // store the corrected choice.
        if (optPrintWidth_[3]->isChecked())
            txtPrintWidth_LostFocus(0);
        if (optSysWidth_[3]->isChecked())
            txtPrintWidth_LostFocus(1);
    });
    // Stored the opposite way round from the other boxes: checked gives 0, unchecked gives 1, as
    // step 8 of Form_Load expects.
    frame.Do(2, [&] { *g.glngASCDSC = chkDSC_->isChecked() ? 0 : 1; });
    frame.Do(3, [&] {
        *g.glngAutoCreatePDF = CheckValue(chkAutoCreatePDF_);
        *g.glngPrintersLoadFast = CheckValue(chkPrintersLoadFast_);
        *g.glngLinkPrintStdlistUsers = CheckValue(chkLinkPrintStdlistUsers_);
        *g.gRemoveOneBlankLineonMacro = CheckValue(chkRemoveOneBlankLineonMacro_);
        *g.glngUseNetExcelWord = CheckValue(chkExcelWord_);
    });
    // The size is stored as a list position; size 8 is saved as 5.
    frame.Do(4, [&] {
        *g.gstrWordFontName = txtFontName_->text();
        *g.glngWordFontSize = qcbFontSize_->ListIndex();
        *g.glngWordOrient = optOrient_[1]->isChecked() ? 1 : 0;
    });
    // Tests the later buttons first and ends with 0, so the date sort is also the result when no
    // button is chosen.
    frame.Do(5, [&] {
        *g.glngDefaultSort = optDefaultSort_[3]->isChecked()   ? 3
                             : optDefaultSort_[2]->isChecked() ? 2
                             : optDefaultSort_[1]->isChecked() ? 1
                                                               : 0;
    });
    // The box's value rounded, halves to even; an empty box gives `empty`.
    auto specified = [](const QLineEdit* box, int32_t empty) {
        const QString text = box->text();
        return rt::RTrim(text).isEmpty() ? empty : rt::CLng(rt::Val(text));
    };
    // There is no final else: if no button of the group were chosen, the setting would keep its
    // old value. The 0 handed to "specified" is the actual size, this group's recommended choice;
    // the next step hands over 134 for the same reason.
    frame.Do(6, [&] {
        if (optPrintWidth_[0]->isChecked())
            *g.glngUserPrintFileWidth = 134;
        else if (optPrintWidth_[1]->isChecked())
            *g.glngUserPrintFileWidth = 256;
        else if (optPrintWidth_[2]->isChecked())
            *g.glngUserPrintFileWidth = 0;
        else if (optPrintWidth_[3]->isChecked())
            *g.glngUserPrintFileWidth = specified(txtPrintWidth_[0], 0);
    });
    frame.Do(7, [&] {
        if (optSysWidth_[0]->isChecked())
            *g.glngSystemPrintFileWidth = 134;
        else if (optSysWidth_[1]->isChecked())
            *g.glngSystemPrintFileWidth = 256;
        else if (optSysWidth_[2]->isChecked())
            *g.glngSystemPrintFileWidth = 0;
        else if (optSysWidth_[3]->isChecked())
            *g.glngSystemPrintFileWidth = specified(txtPrintWidth_[1], 134);
    });
    frame.Do(8, [&] {
        *g.gNewFilesShowTop = CheckValue(chkNewFiles_[0]);
        *g.gNewFilesPopUp = CheckValue(chkNewFiles_[1]);
        // Takes effect at once in the running program: unchecking the first box blocks the status
        // messages, checking it lets them through again.
        hostlink::Feedback().BlockStatusMessages(*g.gNewFilesShowTop == 0);
    });
    // As with the two choices that follow, the first button is not tested by name; it is the
    // result when neither of the others is chosen.
    frame.Do(9, [&] {
        *g.glngDeleteAfterPrinting = optDeleteAfterPrinting_[1]->isChecked()   ? 1
                                     : optDeleteAfterPrinting_[2]->isChecked() ? 2
                                                                               : 0;
    });
    frame.Do(10, [&] {
        *g.glngUseLocalCopy = optLocalFile_[1]->isChecked() ? 1 : optLocalFile_[2]->isChecked() ? 2 : 0;
    });
    frame.Do(11, [&] {
        *g.glngCheckForFiles = optCheckForFiles_[1]->isChecked() ? 1 : optCheckForFiles_[2]->isChecked() ? 2 : 0;
    });
    // Here the shown text is stored, for example "7.50", and not the position; Form_Load looks it
    // up in the list again. Extending the list therefore does not shift values already saved.
    frame.Do(12, [&] { *g.strDefaultFontSize = octcFontSize_->Text(); });
    frame.Do(13, [&] {
        *g.glngPrintDateTimeStamp = optPrintDateTimestamp_[1]->isChecked()   ? 1
                                    : optPrintDateTimestamp_[2]->isChecked() ? 2
                                                                             : 0;
    });
    // Position 1 is 0 lines, so position 4 is saved as 3.
    frame.Do(14, [&] { *g.glngOffsetLines = qcbOffsetLines_->ListIndex() - 1; });
    frame.Do(15, [&] {
        // The list has 61 entries. Position 12 is saved as 12, and the last position, "Maximum",
        // as 0.
        const int position = qcbMonths_->ListIndex();
        *g.glngMaxMonths = position >= qcbMonths_->ListCount() ? 0 : position;
    });
    // Both warnings inform; neither changes the months chosen for this run.
    auto warn = [&](int32_t most, const char* kind) {
        const int32_t months = *g.glngMaxMonths;
        // A month value of 0 means no limit, so it must count as more than any positive maximum
        // although the number is smaller. With a maximum of 6, both 12 and 0 give the warning,
        // while 3 returns here.
        if (!(most < months || (months == 0 && most > 0)))
            return;
        const QString start = QStringLiteral(
            "Your preference setting for Maximum Look Back Months is higher than the maximum allowed by security to be "
            "saved.  The Current setting:");
        // For 0 the text says "Max", since showing the number 0 would mislead the reader.
        const QString text = months == 0 ? start + QStringLiteral(" Max will be changed back to:") + Str(most)
                                         : start + Str(months) + QStringLiteral("  will be changed back to:") + Str(most);
        // The caption ends in "Over" or "High", which tells the two limits apart when both
        // messages appear.
        shell::MsgBox(text + QStringLiteral(" the next time Skarnel is started."), shell::OKOnly | shell::Exclamation,
                      QStringLiteral("Maximum Months in the past to search for print files setting (") +
                          QString::fromLatin1(kind) + QStringLiteral(")"));
    };
    // The override limit counts only while its flag is set. The security limit in the next step is
    // tested regardless, so one save can bring up two messages.
    frame.Do(16, [&] {
        if (*g.gbooMaxMonthsOverride)
            warn(*g.glngOverrideMaxMonths, "Over");
    });
    frame.Do(17, [&] { warn(*g.glngSecurityMaxMonths, "High"); });
    frame.Do(18, [&] {
        // The callback may be left empty by whoever opens the window; the text is then simply not
        // updated.
        if (!g.SetLookBackText)
            return;
        if (*g.glngMaxMonths == 0)
            g.SetLookBackText(kMonthsText + QStringLiteral(": Maximum"));
        else
            g.SetLookBackText(kMonthsText + Str(*g.glngMaxMonths) + QStringLiteral(" Month(s)"));
    });
    // Stored as the texts "1" and "0", which Form_Load turns back into numbers before comparing.
    frame.Do(19, [&] {
        *g.gstrLoadUsers = optLoadUsers_[1]->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
        *g.gstrLoadFiles = optLoadSTDLIST_[1]->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    });
    // The same choice is kept twice, as a number and as a yes/no value; both are written here so
    // that they agree.
    frame.Do(20, [&] {
        *g.glngOneDayOnly = CheckValue(chkOneDayOnly_);
        *g.gbooSearchOneDayBack = *g.glngOneDayOnly == 1;
    });
    // The line count is stored as typed. Its range is tested at the next Form_Load, which replaces
    // a number outside 0 to 100 with 10.
    frame.Do(21, [&] {
        *g.gstrPositionSearch = optResults_[1]->isChecked()   ? QStringLiteral("1")
                                : optResults_[2]->isChecked() ? QStringLiteral("2")
                                                              : QStringLiteral("0");
        *g.gstrPositionSearchLines = txtScroll_->text();
    });
}

// Stores the removal choice; Cancel is traced but not changed, so this handler does not stop the
// window from closing.
void frmUserPref::Form_Unload(int& Cancel)
{
    errortrap::TraceFrame frame(kForm, QStringLiteral("Sub Form_Unload"),
                                QStringLiteral("(Cancel=") + QString::number(Cancel) + QStringLiteral(")"));
    // The removal choice holds on every close, saved or not; 0 (the rights') stays.
    frame.Do(1, [&] {
        // Writes 2 for removing and 3 for keeping, the numbers Form_Load tells apart. Turning an
        // imposed 0 into 2 would let the user choose "No" the next time.
        if (*v_.glngSaveLocal != 0)
            *v_.glngSaveLocal = optRemoveLocal_[0]->isChecked() ? 2 : 3;
    });
}

// Button 1 saves and then closes; any other index goes straight to closing.
void frmUserPref::tbrPref_ButtonClick(int index)
{
    errortrap::TraceFrame frame(kForm, QStringLiteral("Sub tbrPref_ButtonClick"),
                                [] { return errortrap::TraceArgs().ToolbarButton().Text(); });
    // A false result from Do ends the handler before Unload, so the window stays open when saving
    // did not complete.
    if (index == 1 && !frame.Do(1, [&] { SavePreferences(); }))
        return;
    frame.Do(2, [&] { Unload(controls::FormCode); });
}

// The same path as toolbar button 1: save first, and unload only if that step succeeded.
void frmUserPref::mnuSave_Click()
{
    errortrap::TraceFrame frame(kForm, QStringLiteral("Sub mnuSave_Click"), QStringLiteral("()"));
    if (!frame.Do(1, [&] { SavePreferences(); }))
        return;
    frame.Do(2, [&] { Unload(controls::FormCode); });
}

// Closes without SavePreferences. This does not undo everything: Form_Unload still stores the
// removal choice, and values written by Form_Load or the defaults button remain.
void frmUserPref::mnuCancel_Click()
{
    errortrap::TraceFrame frame(kForm, QStringLiteral("Sub mnuCancel_Click"), QStringLiteral("()"));
    frame.Do(1, [&] { Unload(controls::FormCode); });
}

// Closes the window by the same route as Cancel, so nothing but the removal choice is stored on
// the way out.
void frmUserPref::Command1_Click()
{
    errortrap::TraceFrame frame(kForm, QStringLiteral("Sub Command1_Click"), QStringLiteral("()"));
    frame.Do(1, [&] { Unload(controls::FormCode); });
}

// Puts the recommended choices into the controls; with one exception, the settings follow only
// when the user saves. The list positions here repeat the numbering from Form_Load and must change
// along with it.
void frmUserPref::cmdDefaults_Click()
{
    // Position 1 is the entry for 0 lines.
    qcbOffsetLines_->SetListIndex(1);
    Select(optPrintWidth_[2]);
    Select(optSysWidth_[0]);
    // An imposed rule for local copies has disabled these buttons, so the choice stays put; the
    // deletion and removal groups are treated the same way.
    SelectUnlessLocked(optLocalFile_[0]);
    Select(optCheckForFiles_[1]);
    SelectUnlessLocked(optDeleteAfterPrinting_[2]);
    Select(optPrintDateTimestamp_[0]);
    // When removal is imposed, "Yes" is still enabled and already chosen, so this changes nothing.
    SelectUnlessLocked(optRemoveLocal_[0]);
    Select(optDefaultSort_[0]);
    // Checked means descending, which Save stores as 0.
    chkDSC_->setChecked(true);
    // Position 1 is one month. The list is disabled a few lines further down, but it keeps this
    // value and Save still stores it.
    qcbMonths_->SetListIndex(1);
    // The one setting that takes effect before Save.
    *v_.glngOneDayOnly = 1;
    chkOneDayOnly_->setChecked(true);
    // The signal from the box does the same when its state changes; this call covers a box that
    // was already checked.
    SetMonthsEnabled(false);
    Select(optLoadUsers_[0]);
    Select(optLoadSTDLIST_[0]);
    chkAutoCreatePDF_->setChecked(false);
    // The handlers of the two load choices uncheck the link only when a choice changes, so it is
    // cleared here as well.
    chkLinkPrintStdlistUsers_->setChecked(false);
    chkRemoveOneBlankLineonMacro_->setChecked(false);
    // The same starting entry as in Form_Load, 7.50.
    octcFontSize_->SetListIndex(12);
    txtFontName_->setText(QStringLiteral("Courier New"));
    // Position 5 is size 8, the size the caption recommends.
    qcbFontSize_->SetListIndex(5);
    Select(optOrient_[0]);
    chkExcelWord_->setChecked(true);
    // Covers the case where the launcher box was already checked and sent no signal.
    fraWord_->setEnabled(true);
    chkNewFiles_[0]->setChecked(true);
    chkNewFiles_[1]->setChecked(true);
    Select(optResults_[0]);
    txtScroll_->setText(QStringLiteral("10"));
}

// Runs when a button of this group becomes chosen, by the user or by the program. The width box
// opens for index 3 and closes for the others; its text is kept.
void frmUserPref::optPrintWidth_Click(int Index)
{
    errortrap::TraceFrame frame(kForm, QStringLiteral("Sub optPrintWidth_Click"),
                                [&] { return errortrap::TraceArgs().Value("Index", Index).Text(); });
    frame.Do(1, [&] { txtPrintWidth_[0]->setEnabled(Index == 3); });
}

// The same rule for the system files, whose width box has index 1.
void frmUserPref::optSysWidth_Click(int Index)
{
    errortrap::TraceFrame frame(kForm, QStringLiteral("Sub optSysWidth_Click"),
                                [&] { return errortrap::TraceArgs().Value("Index", Index).Text(); });
    frame.Do(1, [&] { txtPrintWidth_[1]->setEnabled(Index == 3); });
}

// Checks a width box and brings the buttons of its group into line with the number. It is called
// from eventFilter when the box loses focus and again by SavePreferences while "Specify" is
// chosen.
void frmUserPref::txtPrintWidth_LostFocus(int Index)
{
    errortrap::TraceFrame frame(kForm, QStringLiteral("Sub txtPrintWidth_LostFocus"),
                                [&] { return errortrap::TraceArgs().Value("Index", Index).Text(); });
    if (Index != 0 && Index != 1)
        return;
    std::array<QRadioButton*, 4>& opts = Index == 0 ? optPrintWidth_ : optSysWidth_;
    QLineEdit* box = txtPrintWidth_[size_t(Index)];
    frame.Do(1, [&] {
        const double value = rt::Val(box->text());
        // Accepts numbers above 0 and below 9999, so 9998 passes and 9999 does not. A refused
        // entry is cleared without a message.
        if (value <= 0 || value >= 9999) {
            box->clear();
            // The group's recommended choice.
            Select(opts[Index == 0 ? 2 : 0]);
            // Leaves only this trace step; the code below would otherwise choose "Specify" with an
            // empty box.
            return;
        }
        for (int i = 0; i <= 2; ++i)
            Deselect(opts[size_t(i)]);
        // "Specify" is the choice for a free number such as 200, and its handler opens the box.
        Select(opts[3]);
        // A typed 134 ends on the button for 134, whose handler then disables the box; 256 goes
        // the same way. Both groups share the indexes 0 and 1 for these widths.
        if (value == 134)
            Select(opts[0]);
        if (value == 256)
            Select(opts[1]);
    });
}

// Linking the two user lists goes only with loading all users, so the faster choice takes the link
// away. Choosing index 1 does not bring it back; the user has to check it again.
void frmUserPref::optLoadUsers_Click(int Index)
{
    if (Index == 0)
        chkLinkPrintStdlistUsers_->setChecked(false);
}

// The same condition from the job list side: with lists loaded on demand the link is unchecked.
void frmUserPref::optLoadSTDLIST_Click(int Index)
{
    if (Index == 0)
        chkLinkPrintStdlistUsers_->setChecked(false);
}

// Searching one day back makes the number of months irrelevant, so the month list is disabled
// meanwhile; its selection is kept.
void frmUserPref::chkOneDayOnly_Click() { SetMonthsEnabled(!chkOneDayOnly_->isChecked()); }

// Runs on a change of the box by the program, since the box itself is hidden and disabled.
void frmUserPref::chkExcelWord_Click() { fraWord_->setEnabled(chkExcelWord_->isChecked()); }

}  // namespace admin
