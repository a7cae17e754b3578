/*
 * Builds the print dialog, fills its lists when it loads and carries a print order from the
 * controls to the print run. Selections and edits pass through the event handlers, which mark the
 * profile as changed in the state behind Print() and lock the name list meanwhile. Printing first
 * settles such changes, waits for the profile's values, checks printer and copies, fetches a
 * chosen format file from the host and then copies the controls into the settings for the run.
 * Answers from the host link come in through a port object that looks the dialog up by name, so
 * they can arrive after it has closed. Steps that let events run are followed by a test whether
 * the dialog is still loaded.
 */
#include "printing/frmPrint.h"

#include "browser/ListUpkeep.h"
#include "errortrap/TraceFrame.h"
#include "hostfiles/HostFilesState.h"
#include "hostlink/CSocketPVRT.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "hostlink/HostRequest.h"
#include "platform/controls/ZRVChoiceControls.h"
#include "platform/controls/ZRVListControls.h"
#include "platform/controls/ZRVTextBox.h"
#include "platform/registry/Registry.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Events.h"
#include "platform/runtime/Numbers.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Strings.h"
#include "platform/shell/MsgBox.h"
#include "printing/BetterPrintObject.h"
#include "printing/PrintState.h"
#include "ui/Pictures.h"
#include "ui/Wait.h"
#include "util/UtilState.h"

#include <QAction>
#include <QByteArray>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QStringList>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace printing {

namespace {

// Serves as the form's registered name and as the key by which LoadedPrintDialog finds it, so both
// have to use this one constant.
const QString kPrintForm = QStringLiteral("frmPrint");
const QString kApp = QStringLiteral("ZRVTolqa");
const QString kCourier = QStringLiteral("Courier New");
// This text is also compared: ZRVDLFormat_ItemSelected recognises the drawn kind of printing by it
// and not by the entry's position.
const QString kNoFormat = QStringLiteral("** No format file selected **");
const QString kRawFormat = QStringLiteral("** No format file and bypass Windows printing (RAW) **");
const QString kSpecialForm = QStringLiteral("** Special form handling **");

// The window's controls sit below the menu bar.
constexpr int kMenuHeight = 22;
using controls::TwipsToPixels;

// The drawing lists that only the drawn road uses.
constexpr int kDrawingLists[] = {1, 2, 3, 4, 5, 7};

// Both the format list and the search in PrintRpt pass host text through here. If one of them
// trimmed or converted differently, a chosen entry would no longer be found among the records.
QString Shown(const QByteArray& text) { return rt::RTrim(rt::FromCp1252(text)); }

// A number box's text after leaving it: the number it begins with, written plainly with
// "." as the decimal point.
QString NumberText(const QString& text)
{
    // The trim removes the blank that Str puts before a positive number. Str also leaves out the
    // zero before the point, so ".5" is completed to "0.5" and "-.5" to "-0.5". A text such as
    // "12abc" comes back as "12".
    QString s = rt::Trim(rt::FromCp1252(rt::Str(rt::Val(text))));
    if (s.startsWith(QLatin1Char('.')))
        s.prepend(QLatin1Char('0'));
    else if (s.startsWith(QLatin1String("-.")))
        s.insert(1, QLatin1Char('0'));
    return s;
}

// The 43 font sizes, each in its shortest form.
QStringList FontSizes()
{
    QStringList sizes;
    // Counts in half points: 6 gives "3", 7 gives "3.5" and 48 gives "24". The list position is
    // the count less 5, so position 11 is 16 halves, size "8".
    for (int half = 6; half <= 48; ++half)
        sizes << (half % 2 ? QStringLiteral("%1.5").arg(half / 2) : QString::number(half / 2));
    return sizes;
}

QStringList Margins()
{
    // Written out because the steps follow no single pattern: ".12" stands beside ".125".
    // Form_Load selects by position, so an entry inserted near the front would shift the margins
    // it presets.
    return {QStringLiteral(".0"),    QStringLiteral(".12"),   QStringLiteral(".125"),  QStringLiteral(".25"),
            QStringLiteral(".375"),  QStringLiteral(".5"),    QStringLiteral(".625"),  QStringLiteral(".75"),
            QStringLiteral(".875"),  QStringLiteral("1.0"),   QStringLiteral("1.125"), QStringLiteral("1.25"),
            QStringLiteral("1.375"), QStringLiteral("1.5"),   QStringLiteral("1.625"), QStringLiteral("1.75"),
            QStringLiteral("1.875"), QStringLiteral("2.0")};
}

// ".1" to "3.0" in tenths.
QStringList LineMovements()
{
    QStringList steps;
    // The position in the list equals the number of tenths: 1 is ".1", 10 is "1.0" and 30 is
    // "3.0". Below ten the leading zero is left out.
    for (int tenth = 1; tenth <= 30; ++tenth)
        steps << (tenth < 10 ? QStringLiteral(".%1").arg(tenth) : QStringLiteral("%1.%2").arg(tenth / 10).arg(tenth % 10));
    return steps;
}

// The host link's port to the dialog: profile answers and the output run's progress line.
class DialogPort : public hostlink::PrintDialogPort {
public:
    void SetProfileValue(const QByteArray& name, const QByteArray& value) override
    {
        // The dialog is looked up for each answer and not remembered, since it may have been
        // unloaded after the request went out. With no dialog loaded the value is dropped.
        if (frmPrint* form = LoadedPrintDialog())
            form->ProfileValueReceived(name, value);
    }
    void ProfileValuesCame(bool late) override
    {
        if (frmPrint* form = LoadedPrintDialog())
            form->ProfileValuesCame(late);
    }
    void ProfileValuesMissing(const QString& why) override
    {
        if (frmPrint* form = LoadedPrintDialog())
            form->ProfileValuesMissing(why);
    }
    void SetPrintPageLabel(const QString& caption) override
    {
        if (frmPrint* form = LoadedPrintDialog())
            form->lblPrintPage()->setText(caption);
    }
    // The host's list arrives beside the store, which takes it once it is whole.
    std::vector<QByteArray>& gProfileNames() override { return Print().listedProfiles; }
    void ProfilesListed(bool again) override
    {
        // The store is brought up to date first and whether or not a dialog is open; the dialog
        // then refreshes from a store that is already current.
        ProfileListCame(again);
        if (frmPrint* form = LoadedPrintDialog())
            form->ProfilesListed();
    }
    void ProfilesFromHost() override
    {
        // As with the list itself, the store's part runs without a dialog too, and before the
        // dialog is told.
        AskProfilesAgain();
        if (frmPrint* form = LoadedPrintDialog())
            form->ProfilesFromHost();
    }
};

}  // namespace

frmPrint::frmPrint(QWidget* parent) : controls::Form(kPrintForm, parent)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Print Report"));
    // The menu bar takes its height from the window, so it is added to the height of the control
    // area: at 96 dots per inch 9255 twips are 617 pixels, and with the 22 of the menu 639.
    setFixedSize(TwipsToPixels(7785), TwipsToPixels(9255) + kMenuHeight);
    BuildMenus();
    BuildToolbar();
    BuildControls();
}

void frmPrint::BuildMenus()
{
    menu_ = new QMenuBar(this);
    menu_->setGeometry(0, 0, width(), kMenuHeight);
    // An empty key sequence means no shortcut; the two entries for High and Raw use that.
    auto add = [this](QMenu* menu, const QString& name, const QString& caption, const QKeySequence& keys) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(name);
        if (!keys.isEmpty())
            a->setShortcut(keys);
        return a;
    };
    QMenu* file = menu_->addMenu(QStringLiteral("&File"));
    mnuFile_ = file->menuAction();
    mnuFile_->setObjectName(QStringLiteral("mnuFile"));
    mnuClose_ = add(file, QStringLiteral("mnuClose"), QStringLiteral("&Close"), QKeySequence(Qt::Key_F12));
    QMenu* options = menu_->addMenu(QStringLiteral("&Options"));
    mnuOptions_ = options->menuAction();
    mnuOptions_->setObjectName(QStringLiteral("mnuOptions"));
    mnuSave_ = add(options, QStringLiteral("mnuSave"), QStringLiteral("&Save Profile"), QKeySequence(Qt::Key_F9));
    // The blank at the end is part of the caption.
    mnuCancel_ = add(options, QStringLiteral("mnuCancel"), QStringLiteral("Cancel Profile Change "),
                     QKeySequence(Qt::CTRL | Qt::Key_F2));
    mnuNew_ = add(options, QStringLiteral("mnuNew"), QStringLiteral("&New Profile"), QKeySequence(Qt::CTRL | Qt::Key_F6));
    mnuSeparator_ = options->addSeparator();
    mnuSeparator_->setObjectName(QStringLiteral("mnuSeparator"));
    mnuPrint_ = add(options, QStringLiteral("mnuPrint"), QStringLiteral("&Print"), QKeySequence(Qt::CTRL | Qt::Key_F11));
    mnuDelete_ = add(options, QStringLiteral("mnuDelete"), QStringLiteral("&Delete Profile"),
                     QKeySequence(Qt::CTRL | Qt::Key_F8));
    mnuHigh_ = add(options, QStringLiteral("mnuHigh"), QStringLiteral("Print &High"), QKeySequence());
    mnuRaw_ = add(options, QStringLiteral("mnuRaw"), QStringLiteral("Print &Raw"), QKeySequence());
    // Hidden and disabled together, so neither the menu nor the keyboard reaches them.
    for (QAction* a : {mnuHigh_, mnuRaw_}) {
        a->setVisible(false);
        a->setEnabled(false);
    }
    connect(mnuClose_, &QAction::triggered, this, [this] { mnuClose_Click(); });
    connect(mnuSave_, &QAction::triggered, this, [this] { mnuSave_Click(); });
    connect(mnuCancel_, &QAction::triggered, this, [this] { mnuCancel_Click(); });
    connect(mnuNew_, &QAction::triggered, this, [this] { mnuNew_Click(); });
    connect(mnuPrint_, &QAction::triggered, this, [this] { mnuPrint_Click(); });
    connect(mnuDelete_, &QAction::triggered, this, [this] { mnuDelete_Click(); });
    connect(mnuHigh_, &QAction::triggered, this, [this] { mnuHigh_Click(); });
}

void frmPrint::BuildToolbar()
{
    tbrPrint_ = new controls::ToolBar(this);
    tbrPrint_->setObjectName(QStringLiteral("tbrPrint"));
    tbrPrint_->setGeometry(0, kMenuHeight, width(), TwipsToPixels(360) + 6);
    const QString tips[] = {QStringLiteral("Save Profile [F9]"),
                            QStringLiteral("Cancel Profile Change [Ctrl+F2]"),
                            QStringLiteral("New Profile [Ctrl+F6]"),
                            QString(),
                            QStringLiteral("Print [Ctrl+F11]"),
                            QString(),
                            QString(),
                            QStringLiteral("Delete Profile [Ctrl+F8]")};
    // The place numbers from 1 to 8 are what tbrPrint_ButtonClick switches on and what
    // InitializeIcons uses to set pictures, so the three have to agree. The tips array counts from
    // 0, hence place - 1. The handler captures place by value, because the loop variable is gone
    // when the click comes.
    for (int place = 1; place <= 8; ++place) {
        QAction* a = nullptr;
        if (place == 4 || place == 7) {
            a = tbrPrint_->addSeparator();
        } else {
            a = tbrPrint_->addAction(QString());
            a->setToolTip(tips[place - 1]);
            connect(a, &QAction::triggered, this, [this, place] { tbrPrint_ButtonClick(place); });
        }
        // Separators are stored as well, so the numbers of the buttons behind them stay in step
        // with their places.
        tbrPrintButtons_.Add(place, a);
    }
}

void frmPrint::BuildControls()
{
    const int top = kMenuHeight;
    // Group boxes are children of the window and have to be moved down by the menu's height. The
    // controls inside are positioned relative to their box, so the place helper below adds
    // nothing.
    auto frame = [this, top](const QString& name, const QString& title, int l, int t, int w, int h) {
        auto* box = new QGroupBox(title, this);
        box->setObjectName(name);
        box->setGeometry(TwipsToPixels(l), top + TwipsToPixels(t), TwipsToPixels(w), TwipsToPixels(h));
        return box;
    };
    auto place = [](QWidget* w, int l, int t, int width, int height) {
        w->setGeometry(TwipsToPixels(l), TwipsToPixels(t), TwipsToPixels(width), TwipsToPixels(height));
    };
    auto list = [&](QWidget* parent, const QString& caption, int l, int t, int w, int h) {
        auto* d = new controls::ZRVDropList(parent);
        d->SetCaption(caption);
        place(d, l, t, w, h);
        return d;
    };

    Frame2_ = frame(QStringLiteral("Frame2"), QStringLiteral("Print Profile"), 60, 600, 7695, 1095);
    ZRVOptionGroup3_ = new controls::ZRVOptionGroup(Frame2_);
    ZRVOptionGroup3_->setObjectName(QStringLiteral("ZRVOptionGroup3"));
    ZRVOptionGroup3_->SetCaption(QStringLiteral("Type:"));
    ZRVOptionGroup3_->SetOptionCaptions(QStringLiteral("Private       |Global       "));
    place(ZRVOptionGroup3_, 60, 240, 2775, 510);
    qdpOutputName_ = list(Frame2_, QStringLiteral("Name :"), 3000, 300, 3840, 315);
    qdpOutputName_->setObjectName(QStringLiteral("qdpOutputName"));
    cmdDefault_ = new QPushButton(QStringLiteral("Set as default Profile"), Frame2_);
    cmdDefault_->setObjectName(QStringLiteral("cmdDefault"));
    place(cmdDefault_, 3780, 720, 1995, 255);

    Frame3_ = frame(QStringLiteral("Frame3"), QStringLiteral("Output Profile Settings"), 60, 1740, 7695, 3675);
    struct ListPlace {
        int index;
        const char* caption;
        int l, t, w;
    };
    // The first number is the key by which the rest of the code reaches the list: 0 printer, 1
    // font, 2 size, 3 orientation, 4 top margin, 5 left margin, 7 line movement. Key 8, the delete
    // choice, follows in the last group box, and 6 is not assigned. The order of the rows is the
    // order in which the lists are created, which also sets Qt's initial tab order.
    const ListPlace lists[] = {{0, "P&rinter :", 60, 300, 7515},
                               {7, "Vertical line movement :", 2340, 1500, 2775},
                               {1, "F&ont :", 60, 1845, 5055},
                               {2, "Font &Size :", 60, 2205, 5055},
                               {3, "Pri&nt Orientation :", 60, 2565, 5055},
                               {4, "&Top Margin :", 60, 2925, 5055},
                               {5, "&Left Margin :", 60, 3285, 5055}};
    for (const ListPlace& p : lists)
        ZRVDropList1_.Add(p.index, list(Frame3_, QString::fromLatin1(p.caption), p.l, p.t, p.w, 315));
    cmdLoadAllPrinters_ = new QPushButton(QStringLiteral("Re-load all printers"), Frame3_);
    cmdLoadAllPrinters_->setObjectName(QStringLiteral("cmdLoadAllPrinters"));
    cmdLoadAllPrinters_->setToolTip(QStringLiteral("Re-load printer list."));
    place(cmdLoadAllPrinters_, 2940, 720, 1815, 255);
    // Stays hidden until FillPrinterList finds that the printer names are to come from the
    // registry.
    cmdLoadAllPrinters_->setVisible(false);
    ZRVDLFormat_ = list(Frame3_, QStringLiteral("Format File:"), 60, 1080, 7500, 315);
    ZRVDLFormat_->setObjectName(QStringLiteral("ZRVDLFormat"));
    // The last argument limits the typed length: two characters keep the copies to 99 at most,
    // five keep a page number to 99999.
    auto box = [&](int index, QWidget* parent, const QString& caption, int l, int t, int w, int maxLength) {
        auto* b = ZRVTextBox1_.Add(index, new controls::ZRVTextBox(parent));
        b->SetCaption(caption);
        b->SetMaxLength(maxLength);
        place(b, l, t, w, 315);
    };
    box(2, Frame3_, QStringLiteral("&Copies :"), 60, 1485, 2175, 2);

    Frame4_ = frame(QStringLiteral("Frame4"), QStringLiteral("Single Session Options"), 480, 5580, 6915, 2715);
    box(0, Frame4_, QStringLiteral("Print Pages &From:"), 60, 300, 2295, 5);
    box(1, Frame4_, QStringLiteral("&To:"), 2280, 300, 1275, 5);
    ZRVDropList1_.Add(8, list(Frame4_, QStringLiteral("&Delete after print:"), 60, 660, 2415, 315));
    lblMess_ = new QLabel(
        QStringLiteral("Reports with a 'Page 0' will be offset by one page.  'Page 0' will be page 1."), Frame4_);
    lblMess_->setObjectName(QStringLiteral("lblMess"));
    lblMess_->setWordWrap(true);
    place(lblMess_, 3660, 300, 3192, 432);
    lblMess_->setVisible(false);
    ZRVOptionGroup1_ = new controls::ZRVOptionGroup(Frame4_);
    ZRVOptionGroup1_->setObjectName(QStringLiteral("ZRVOptionGroup1"));
    ZRVOptionGroup1_->SetCaption(QStringLiteral("Print which files?"));
    ZRVOptionGroup1_->SetOptionCaptions(QStringLiteral("Selected lines      |Current line          "));
    place(ZRVOptionGroup1_, 120, 1080, 4152, 696);
    ZRVOptionGroup1_->setVisible(false);
    ZRVOptionGroup2_ = new controls::ZRVOptionGroup(Frame4_);
    ZRVOptionGroup2_->setObjectName(QStringLiteral("ZRVOptionGroup2"));
    ZRVOptionGroup2_->SetCaption(QStringLiteral("Output :"));
    ZRVOptionGroup2_->SetOptionCaptions(QStringLiteral("Report                 |Job Log ($stdlist)"));
    place(ZRVOptionGroup2_, 120, 1800, 4152, 696);
    ZRVOptionGroup2_->setVisible(false);
    Picture1_ = new QLabel(Frame4_);
    Picture1_->setObjectName(QStringLiteral("Picture1"));
    place(Picture1_, 4380, 840, 1935, 1695);
    Picture1_->setVisible(false);

    lblPrintPage_ = new QLabel(this);
    lblPrintPage_->setObjectName(QStringLiteral("lblPrintPage"));
    lblPrintPage_->setWordWrap(true);
    lblPrintPage_->setGeometry(TwipsToPixels(480), top + TwipsToPixels(8340), TwipsToPixels(6915), TwipsToPixels(915));

    // Connected after all controls exist, because the handlers reach across them: a choice in the
    // format list, for instance, switches six other lists.
    connect(cmdDefault_, &QPushButton::clicked, this, [this] { cmdDefault_Click(); });
    connect(cmdLoadAllPrinters_, &QPushButton::clicked, this, [this] { cmdLoadAllPrinters_Click(); });
    connect(ZRVDLFormat_, &controls::ZRVListBase::ItemSelected, this,
            [this](int item, bool user) { ZRVDLFormat_ItemSelected(item, user); });
    ZRVDropList1_.ConnectIndexed(&controls::ZRVListBase::ItemSelected, this,
                                 [this](int index, int item, bool user) { ZRVDropList1_ItemSelected(index, item, user); });
    ZRVTextBox1_.ConnectIndexed(&controls::ZRVTextBox::Change, this, [this](int index) { ZRVTextBox1_Change(index); });
    ZRVTextBox1_.ConnectIndexed(&controls::ZRVTextBox::LostFocus, this,
                                [this](int index) { ZRVTextBox1_LostFocus(index); });
    connect(ZRVOptionGroup3_, &controls::ZRVOptionGroup::ItemCheck, this,
            [this](int item, bool user) { ZRVOptionGroup3_ItemCheck(item, user); });
    connect(qdpOutputName_, &controls::ZRVListBase::ItemSelected, this,
            [this](int item, bool user) { qdpOutputName_ItemSelected(item, user); });
    connect(qdpOutputName_, &controls::ZRVListBase::ListItemAdded, this,
            [this](int item, const QString& text) { qdpOutputName_ListItemAdded(item, text); });
}

// Runs in numbered steps, and a step that fails ends the loading there. Filling a list and
// selecting an entry runs the same handlers as a choice by the user, so the dialog counts as
// changed along the way; the dirty flag is therefore cleared in the middle and once more at the
// end.
void frmPrint::Form_Load()
{
    errortrap::TraceFrame frame(kPrintForm, QStringLiteral("Sub Form_Load"), QStringLiteral("()"));
    PrintState& s = Print();
    if (!frame.Do(1, [&] {
            if (const QScreen* screen = QGuiApplication::primaryScreen()) {
                const QRect area = screen->geometry();
                const int screenW = controls::PixelsToTwips(area.width());
                const int screenH = controls::PixelsToTwips(area.height());
                // Worked in twips throughout, since the form's own width and height are read in
                // that unit.
                MoveTwips(screenW / 2 - TwipsWidth() / 2, screenH / 2 - TwipsHeight() / 2);
            }
        }))
        return;
    if (!frame.Do(2, [&] {
            // Raised here and lowered in Form_Unload; other code can tell by it that a print
            // dialog is open.
            gbooPrintDialogOpen() = true;
            s.booDirty = false;
            s.booDirtyProfileAdded = false;
            qdpOutputName_->SetInputEnabled(true);
        }))
        return;
    if (!frame.Do(3, [&] {
            if (controls::Form* main = controls::FindLoadedForm(QStringLiteral("frmMain")))
                setWindowIcon(main->windowIcon());
            InitializeIcons();
        }))
        return;
    if (!frame.Do(4, [&] { ZRVOptionGroup1_->SetEnabled(true); }))
        return;
    if (!frame.Do(5, [&] {
            ZRVDLFormat_->AddItem(kNoFormat);
            ZRVDLFormat_->AddItem(kRawFormat);
            ZRVDLFormat_->AddItem(kSpecialForm);
            // Selecting the first entry, the one without a format file, makes the handler switch
            // the drawing lists on; the selection at the end of this step runs the handler again
            // for the final choice.
            ZRVDLFormat_->SetListIndex(1);
            const auto& descs = gFormatFileDescs();
            const auto& names = gFormatFileNames();
            // Position 0 of both arrays is passed over, here and in the search in PrintRpt. The
            // loop runs to the longer array: with 3 titles and 4 names it goes through 1, 2 and 3,
            // and entry 3 shows its name because it has no title. A blank title falls back to the
            // name in the same way.
            for (size_t i = 1; i < descs.size() || i < names.size(); ++i) {
                const QString desc = i < descs.size() ? Shown(descs[i]) : QString();
                ZRVDLFormat_->AddItem(desc.isEmpty() && i < names.size() ? Shown(names[i]) : desc);
            }
            if (ZRVDLFormat_->ListCount() > 1)
                ZRVDLFormat_->SetListIndex(kFormatRaw);
        }))
        return;
    if (!frame.Do(6, [&] {
            // Gives the font list a valid entry before a printer is chosen. LoadPrinterFonts
            // starts with the same one, so position 1 means the same font in both cases.
            ZRVDropList1_(1)->AddItem(kCourier);
            ZRVDropList1_(1)->SetListIndex(1);
        }))
        return;
    if (!frame.Do(7, [&] { FillPrinterList(); }))
        return;
    // The selections made so far are presets and no edits, so the choice of the default profile
    // starts without a pending change.
    if (!frame.Do(8, [&] { s.booDirty = false; }))
        return;
    if (!frame.Do(9, [&] { SelectDefaultProfile(); }))
        return;
    if (!frame.Do(10, [&] {
            ZRVDropList1_(2)->LoadList(FontSizes());
            // Position 11 is size "8".
            ZRVDropList1_(2)->SetListIndex(11);
        }))
        return;
    if (!frame.Do(11, [&] {
            ZRVDropList1_(3)->LoadList({QStringLiteral("Landscape"), QStringLiteral("Portrait")});
            ZRVDropList1_(3)->SetListIndex(1);
        }))
        return;
    if (!frame.Do(12, [&] {
            ZRVDropList1_(4)->LoadList(Margins());
            // Position 2 is ".12" for the top margin; the left margin below takes position 3,
            // ".125".
            ZRVDropList1_(4)->SetListIndex(2);
        }))
        return;
    if (!frame.Do(13, [&] {
            ZRVDropList1_(5)->LoadList(Margins());
            ZRVDropList1_(5)->SetListIndex(3);
        }))
        return;
    if (!frame.Do(14, [&] {
            ZRVDropList1_(7)->LoadList(LineMovements());
            // Position 10 is "1.0".
            ZRVDropList1_(7)->SetListIndex(10);
        }))
        return;
    if (!frame.Do(15, [&] {
            ZRVTextBox1_(0)->SetText(QString());
            ZRVTextBox1_(1)->SetText(QString());
            ZRVTextBox1_(2)->SetText(QStringLiteral("1"));
            SetPageRangeAndDelete();
        }))
        return;
    frame.Do(16, [&] {
        // MarkDirty, run by the presets above, has locked the name list and set the flag. Both are
        // undone here, otherwise the user would start with a profile that seems edited and cannot
        // be switched.
        qdpOutputName_->SetInputEnabled(true);
        s.booDirty = false;
    });
}

// Takes the printers from the system or, when PrintersLoadFast is 1, from the names that
// Form_Unload kept in the registry. Kept names still have to be among the installed printers, and
// too short a result falls back to the system list.
void frmPrint::FillPrinterList()
{
    controls::ZRVDropList* printers = ZRVDropList1_(0);
    const QString current = CurrentPrinterName();
    const QStringList installed = InstalledPrinters();
    auto fromSystem = [&] {
        printers->Clear();
        // The selection waits until the list is complete, and the first entry that matches the
        // current printer wins. With no match nothing is selected, and PrintRpt then refuses to
        // print.
        int chosen = -1;
        for (const QString& name : installed) {
            printers->AddItem(name);
            if (name == current && chosen < 0)
                chosen = printers->NewIndex() + 1;
        }
        if (chosen > 0)
            printers->SetListIndex(chosen);
    };
    if (PrintersLoadFast() != 1) {
        cmdLoadAllPrinters_->setVisible(false);
        fromSystem();
        return;
    }
    cmdLoadAllPrinters_->setVisible(true);
    // "Count" is written with a leading blank: read by value.
    const double n = rt::Val(registry::GetSetting(kApp, QStringLiteral("PRT"), QStringLiteral("Count"), QStringLiteral("0")));
    printers->Clear();
    // Form_Unload keeps names only for more than three printers and writes a count of 0 otherwise,
    // so a smaller number means there is nothing to read.
    if (n > 3) {
        // The limit is applied before the conversion, because turning a double too large for an
        // int into one is undefined in C++. A stored 250000 becomes 100000, and a fraction such as
        // 4.7 becomes 4.
        const int count = n > 100000 ? 100000 : int(n);
        for (int i = 1; i <= count; ++i) {
            const QString name =
                registry::GetSetting(kApp, QStringLiteral("PRT"), QStringLiteral("Name") + QString::number(i), QString());
            // A printer removed since the names were kept is left out, and so is a number for
            // which no name was stored.
            if (rt::Trim(name).isEmpty() || !installed.contains(name))
                continue;
            printers->AddItem(name);
            if (name == current)
                printers->SetListIndex(printers->NewIndex() + 1);
        }
    }
    // Of five kept names with two printers removed, three remain, which is below four, so the list
    // is cleared and built from the system.
    if (printers->ListCount() < 4)
        fromSystem();
}

void frmPrint::SelectDefaultProfile()
{
    const QString d =
        registry::GetSetting(kApp, QStringLiteral("Default"), QStringLiteral("Profile"), QStringLiteral(" "));
    // The stored text begins with the type: "g:sales" selects option 2, while "p:sales" and the
    // blank that stands for no default select option 1.
    ZRVOptionGroup3_->SetValue(rt::LCase(d.left(1)) == QLatin1String("g") ? 2 : 1);
    if (qdpOutputName_->ListCount() < 1)
        return;
    // Both sides are lowered and trimmed at the end because cmdDefault_Click stores the name in
    // that form: the entry "P:Sales" is found by "p:sales".
    const QString wanted = rt::LCase(rt::RTrim(d));
    for (int i = 1; i <= qdpOutputName_->ListCount(); ++i) {
        if (rt::LCase(rt::RTrim(qdpOutputName_->List(i))) == wanted) {
            qdpOutputName_->SetListIndex(i);
            break;
        }
    }
    // A default that is no longer in the list gives way to the first entry, so a list with entries
    // does not stay without a selection.
    if (qdpOutputName_->ListIndex() < 1)
        qdpOutputName_->SetListIndex(1);
}

void frmPrint::SetPageRangeAndDelete()
{
    // Without a main window the tab number is taken from the host link, and the file type further
    // down counts as 1.
    hostfiles::CommandWindow* main = hostfiles::Window();
    const int tab = main ? main->Tab() : hostlink::MainWindow().Tab();
    controls::ZRVDropList* del = ZRVDropList1_(8);
    bool pageRange = true;
    del->Clear();
    if (tab == 0) {
        del->AddItem(QStringLiteral("Yes"));
        del->AddItem(QStringLiteral("No"));
        // A value of 0 from DeleteAfterPrinting stands for Yes, entry 1. Any other value, or no
        // main window, selects No, entry 2.
        del->SetListIndex(main && main->DeleteAfterPrinting() == 0 ? 1 : 2);
        // The hook may be unset; the option is then empty, which hides the choice just as a value
        // other than "U" does.
        const QString option = PrintHooks().MainTaskOption ? PrintHooks().MainTaskOption(7, 1) : QString();
        del->setVisible(option == QLatin1String("U"));
    } else {
        // Elsewhere "No" is the single entry, so the text read later by TakeSettings is still a
        // valid answer.
        del->AddItem(QStringLiteral("No"));
        del->SetListIndex(1);
        del->setVisible(false);
        // Tab 1 takes no page range, and tab 2 takes one when the file type is 1. Other tabs keep
        // the range switched on.
        if (tab == 1)
            pageRange = false;
        else if (tab == 2)
            pageRange = (main ? main->FileTypeOption() : 1) == 1;
    }
    // Whenever the main window's delete button is off (no right, a tab without entries, a
    // tab that deletes nothing on the host) the files are not deleted after printing.
    if (!main || !main->DeleteButtonEnabled() || !main->DeleteAllowed()) {
        del->setVisible(false);
        // The last entry is "No" in both layouts, 2 of 2 on tab 0 and 1 of 1 elsewhere, so the
        // count can serve as its position.
        del->SetListIndex(del->ListCount());
    }
    // Both boxes are switched together; TakeSettings relies on that and asks the first one alone
    // whether a range applies.
    for (int i : {0, 1}) {
        ZRVTextBox1_(i)->SetEnabled(pageRange);
        ZRVTextBox1_(i)->SetInputEnabled(pageRange);
    }
}

void frmPrint::SwitchList(int index, bool on)
{
    ZRVDropList1_(index)->SetEnabled(on);
    ZRVDropList1_(index)->SetInputEnabled(on);
}

// The counter rises with each call, even when the profile is already marked, so two edits can be
// told apart where the flag shows just that there was one. The name list is locked so that no
// other profile can be chosen over unsaved changes.
void frmPrint::MarkDirty()
{
    ++edits_;
    Print().booDirty = true;
    qdpOutputName_->SetInputEnabled(false);
}

void frmPrint::cmdDefault_Click()
{
    // With no name selected or an empty list there is nothing to store, and the previous default
    // stays.
    if (qdpOutputName_->ListIndex() == -1 || qdpOutputName_->ListCount() < 1)
        return;
    // A preference that cannot be kept (a full disk, a read-only home) is said and the dialog
    // goes on: the registry file and the settings shown stay as they were.
    try {
        // Lower case and without trailing blanks, as SelectDefaultProfile compares it; the leading
        // "p" or "g" is also what tells it the type.
        registry::SaveSetting(kApp, QStringLiteral("Default"), QStringLiteral("Profile"),
                              rt::LCase(rt::RTrim(qdpOutputName_->Text())));
    } catch (const rt::RuntimeError& e) {
        shell::MsgBox(QStringLiteral("The default profile could not be saved: ") + e.Description(), shell::Exclamation,
                      QStringLiteral("Set as default Profile"));
    }
}

void frmPrint::cmdLoadAllPrinters_Click()
{
    PrintState& s = Print();
    // Switched off before events run, so a second click waiting in the queue cannot start another
    // reload from inside this one.
    cmdLoadAllPrinters_->setEnabled(false);
    // The events may close the dialog, so no member is touched before the test below. The shared
    // flag also stops a reload that began elsewhere from being entered twice.
    QPointer<frmPrint> self(this);
    rt::DoEvents();
    if (!controls::IsLoaded(self) || s.booReloadingPrinters)
        return;
    s.booReloadingPrinters = true;
    // Reloading selects a printer and so marks the dialog as changed, although the user edited
    // nothing. The earlier state is remembered here and put back at the end.
    const bool dirty = s.booDirty;
    controls::ZRVDropList* printers = ZRVDropList1_(0);
    // Read before the list is cleared, since the name would be lost with the entries.
    const QString chosen = printers->ListIndex() > 0 && printers->ListCount() > 0 ? printers->Text() : QString();
    printers->Clear();
    for (const QString& name : InstalledPrinters())
        printers->AddItem(name);
    bool found = false;
    const QString wanted = rt::RTrim(chosen);
    for (int i = 1; i <= printers->ListCount(); ++i) {
        if (printers->List(i) == wanted) {
            printers->SetListIndex(i);
            found = true;
        }
    }
    // If the earlier printer is gone, or none was chosen, the first one is taken.
    if (printers->ListCount() > 0 && !found)
        printers->SetListIndex(1);
    s.booDirty = dirty;
    s.booReloadingPrinters = false;
}

void frmPrint::ZRVDLFormat_ItemSelected(int ItemIndex, bool UserGenerated)
{
    errortrap::TraceFrame frame(kPrintForm, QStringLiteral("Sub ZRVDLFormat_ItemSelected"), [&] {
        return errortrap::TraceArgs().Value("ItemIndex", ItemIndex).Value("UserGenerated", UserGenerated).Text();
    });
    frame.Do(1, [&] {
        // Just the entry without a format file leaves the drawing to this program. For the raw
        // entry, special form handling or a format file, font, size, orientation, margins and line
        // movement are switched off.
        const bool drawn = ZRVDLFormat_->List(ItemIndex) == kNoFormat;
        for (int index : kDrawingLists)
            SwitchList(index, drawn);
        // Selections made by code count as changes as well, since UserGenerated is not tested.
        // Code that presets values has to restore the flag itself, as Form_Load does.
        MarkDirty();
    });
}

void frmPrint::ZRVDropList1_ItemSelected(int Index, int ItemIndex, bool UserGenerated)
{
    errortrap::TraceFrame frame(kPrintForm, QStringLiteral("Sub ZRVDropList1_ItemSelected"), [&] {
        return errortrap::TraceArgs()
            .Value("Index", Index)
            .Value("ItemIndex", ItemIndex)
            .Value("UserGenerated", UserGenerated)
            .Text();
    });
    frame.Do(1, [&] {
        // List 8 is the choice about deleting after the print. It belongs to the single session
        // and not to the profile, so it leaves the profile unmarked.
        if (Index != 8)
            MarkDirty();
        if (Index == 0) {
            // The first printer selection keeps the preset font and just raises the flag; later
            // ones read the printer's fonts. The flag lives in the shared print state and not in
            // the form, so it outlasts this dialog.
            if (Print().booPrinterSelectedOnce)
                LoadPrinterFonts();
            Print().booPrinterSelectedOnce = true;
        }
    });
}

// Rebuilds the font list for the chosen printer. The fixed font goes in first, so the list has an
// entry even if the printer cannot be reached or reports no fonts.
void frmPrint::LoadPrinterFonts()
{
    controls::ZRVDropList* fonts = ZRVDropList1_(1);
    fonts->Clear();
    fonts->AddItem(kCourier);
    // Past this point a failing step is skipped.
    try {
        // By the entry's exact device name, never by its place in the list.
        const QString chosen = ZRVDropList1_(0)->Text();
        // The switch has to come before the fonts are read, because they are asked for by
        // CurrentPrinterName. If it fails, the fonts are those of the printer that is still
        // current.
        if (!chosen.isEmpty() && PrintHooks().MakePrinterCurrent)
            PrintHooks().MakePrinterCurrent(chosen);
    } catch (const rt::RuntimeError&) {
    }
    try {
        if (PrintHooks().PrinterFonts) {
            // The fixed font is already at the top and would appear twice if the printer reports
            // it too.
            for (const QString& font : PrintHooks().PrinterFonts(CurrentPrinterName()))
                if (font != kCourier)
                    fonts->AddItem(font);
        }
    } catch (const rt::RuntimeError&) {
    }
    try {
        // Has its own try block so that an error while reading fonts does not leave the list
        // without a selection.
        fonts->SetListIndex(1);
    } catch (const rt::RuntimeError&) {
    }
}

void frmPrint::ZRVTextBox1_Change(int Index)
{
    errortrap::TraceFrame frame(kPrintForm, QStringLiteral("Sub ZRVTextBox1_Change"),
                                [&] { return errortrap::TraceArgs().Value("Index", Index).Text(); });
    frame.Do(1, [&] {
        // Box 2, the copies, is part of the profile; the page boxes 0 and 1 are not. Comparing
        // with the stored value keeps the profile unmarked when its own number of copies is
        // written into the box.
        if (Index == 2 && ZRVTextBox1_(2)->Text() != rt::RTrim(Print().storedNumCopies))
            MarkDirty();
    });
}

void frmPrint::ZRVTextBox1_LostFocus(int Index)
{
    errortrap::TraceFrame frame(kPrintForm, QStringLiteral("Sub ZRVTextBox1_LostFocus"),
                                [&] { return errortrap::TraceArgs().Value("Index", Index).Text(); });
    frame.Do(1, [&] {
        controls::ZRVTextBox* box = ZRVTextBox1_(Index);
        // An empty box stays empty. Without this test NumberText would turn it into "0", and an
        // open page range would become a number.
        if (!box || rt::RTrim(box->Text()).isEmpty())
            return;
        // "02" becomes "2". Setting the text can raise Change again, which compares the new text
        // with the stored copies.
        box->SetText(NumberText(box->Text()));
    });
}

void frmPrint::Form_QueryUnload(int& Cancel, int UnloadMode)
{
    errortrap::TraceFrame frame(kPrintForm, QStringLiteral("Sub Form_QueryUnload"), [&] {
        return errortrap::TraceArgs().Value("Cancel", Cancel).Value("UnloadMode", UnloadMode).Text();
    });
    // Pending changes are settled while the controls still exist. Cancel is left as it came, so
    // this handler does not itself hold the dialog open.
    frame.Do(1, [&] { ProfileChange(); });
}

void frmPrint::Form_Unload(int& Cancel)
{
    errortrap::TraceFrame frame(kPrintForm, QStringLiteral("Sub Form_Unload"),
                                [&] { return errortrap::TraceArgs().Value("Cancel", Cancel).Text(); });
    // Lowered before the browser is told of the close, so what runs there finds the print dialog
    // no longer open.
    gbooPrintDialogOpen() = false;
    // A new entry still unsaved goes with the dialog, unless the host holds it.
    if (!Print().unsavedProfile.isEmpty())
        DropNewProfile(rt::FromCp1252(Print().unsavedProfile));
    // What changed in the lists while it was open shows now, and the lists it held back
    // from the host come.
    browser::PrintDialogClosed();
    // A failing write ends the cache quietly; the dialog closes all the same.
    try {
        const QString section = QStringLiteral("PRT");
        controls::ZRVDropList* printers = ZRVDropList1_(0);
        const int count = printers->ListCount();
        // The conditions mirror FillPrinterList, which reads names only for a count above three.
        // Otherwise a count of 0 is written, and names left from earlier are then ignored.
        if (PrintersLoadFast() == 1 && count > 3) {
            registry::SaveSetting(kApp, section, QStringLiteral("Count"), QStringLiteral(" ") + QString::number(count));
            for (int i = 1; i <= count; ++i)
                registry::SaveSetting(kApp, section, QStringLiteral("Name") + QString::number(i), printers->List(i));
        } else {
            registry::SaveSetting(kApp, section, QStringLiteral("Count"), QStringLiteral("0"));
        }
    } catch (const rt::RuntimeError&) {
    }
}

void frmPrint::keyPressEvent(QKeyEvent* event)
{
    // The keypad flag does not count as a modifier here, so Escape with that flag still closes the
    // dialog, while Shift+Escape goes on to the base class.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::NoModifier && event->key() == Qt::Key_Escape) {
        event->accept();
        close();
        return;
    }
    controls::Form::keyPressEvent(event);
}

void frmPrint::mnuClose_Click()
{
    errortrap::TraceFrame frame(kPrintForm, QStringLiteral("Sub mnuClose_Click"), QStringLiteral("()"));
    frame.Do(1, [&] { Unload(controls::FormCode); });
}

void frmPrint::mnuSave_Click()
{
    errortrap::TraceFrame frame(kPrintForm, QStringLiteral("Sub mnuSave_Click"), QStringLiteral("()"));
    frame.Do(1, [&] { SaveProfile(); });
}

void frmPrint::mnuCancel_Click()
{
    errortrap::TraceFrame frame(kPrintForm, QStringLiteral("Sub mnuCancel_Click"), QStringLiteral("()"));
    frame.Do(1, [&] { CancelProfile(); });
}

void frmPrint::mnuNew_Click()
{
    errortrap::TraceFrame frame(kPrintForm, QStringLiteral("Sub mnuNew_Click"), QStringLiteral("()"));
    frame.Do(1, [&] { NewProfile(); });
}

void frmPrint::mnuPrint_Click()
{
    errortrap::TraceFrame frame(kPrintForm, QStringLiteral("Sub mnuPrint_Click"), QStringLiteral("()"));
    // A Print already waiting for the profile's values is the one print.
    if (waitingForValues_)
        return;
    // Changes to the profile are settled first, so the print does not start with a question still
    // open. If that step fails, nothing is printed.
    if (!frame.Do(1, [&] { ProfileChange(); }))
        return;
    frame.Do(2, [&] { PrintRpt(); });
}

void frmPrint::mnuDelete_Click()
{
    errortrap::TraceFrame frame(kPrintForm, QStringLiteral("Sub mnuDelete_Click"), QStringLiteral("()"));
    frame.Do(1, [&] { DeleteProfile(); });
}

void frmPrint::mnuHigh_Click()
{
    errortrap::TraceFrame frame(kPrintForm, QStringLiteral("Sub mnuHigh_Click"), QStringLiteral("()"));
    frame.Do(1, [&] { BetterPrint(); });
}

void frmPrint::tbrPrint_ButtonClick(int Button)
{
    errortrap::TraceFrame frame(kPrintForm, QStringLiteral("Sub tbrPrint_ButtonClick"),
                                [] { return errortrap::TraceArgs().ToolbarButton().Text(); });
    frame.Do(1, [&] {
        try {
            // The numbers are the places assigned in BuildToolbar; 4 and 7 are separators and have
            // no case.
            switch (Button) {
            case 1: SaveProfile(); break;
            case 2: CancelProfile(); break;
            case 3: NewProfile(); break;
            case 5:
                // The same guard as in mnuPrint_Click, needed here because the button calls
                // PrintRpt directly and not through the menu handler.
                if (waitingForValues_)
                    break;
                ProfileChange();
                PrintRpt();
                break;
            case 6: BetterPrint(); break;
            case 8: DeleteProfile(); break;
            default: break;
            }
        } catch (const rt::RuntimeError& e) {
            // Raised again for the program's error report, with the dialog's own wording.
            throw rt::RuntimeError(e.Number(), QStringLiteral("Print File - ZRVCMD"),
                                   QStringLiteral("Error printing: ") + QString::number(e.Number()) +
                                       QStringLiteral("<desc>") + e.Description());
        }
    });
}

// The results of the steps are not tested, so a picture that fails to load does not keep the later
// steps from running.
void frmPrint::InitializeIcons()
{
    errortrap::TraceFrame frame(kPrintForm, QStringLiteral("Sub InitializeIcons"), QStringLiteral("()"));
    frame.Do(1, [&] {
        ui::SetProgramWindowIcon(*this);
    });
    frame.Do(2, [&] {
        const std::pair<const char*, const char*> pictures[] = {{"save", "floppy"}, {"create", "create"},
                                                                {"print", "print"}, {"high", "one"},
                                                                {"raw", "two"},     {"delete", "delete"},
                                                                {"cancel", "cancel"}};
        imgPrint_.clear();
        imgPrintDA_.clear();
        // Goes over the same keys twice, so each picture has a normal and a disabled form under
        // one name.
        for (bool disabled : {false, true}) {
            for (const auto& [key, resource] : pictures) {
                QString name = QString::fromLatin1(resource);
                const QPixmap picture = ui::GetStdResPicture(name, false, 0, 0, disabled, 24, 24);
                (disabled ? imgPrintDA_ : imgPrint_).insert(QString::fromLatin1(key), QIcon(picture));
            }
        }
    });
    frame.Do(3, [&] {
        const std::pair<int, const char*> places[] = {{1, "save"}, {2, "cancel"}, {3, "create"}, {5, "print"}, {8, "delete"}};
        for (const auto& [place, key] : places) {
            const QString k = QString::fromLatin1(key);
            QIcon icon;
            // The two sets are merged into one icon with a normal and a disabled side. Qt then
            // shows the right one when the action is switched, and no code has to change the
            // picture.
            for (const QSize& size : imgPrint_.value(k).availableSizes())
                icon.addPixmap(imgPrint_.value(k).pixmap(size), QIcon::Normal);
            for (const QSize& size : imgPrintDA_.value(k).availableSizes())
                icon.addPixmap(imgPrintDA_.value(k).pixmap(size), QIcon::Disabled);
            tbrPrintButtons_(place)->setIcon(icon);
        }
    });
    frame.Do(4, [&] {
        // Place 6 leads to BetterPrint, as the hidden menu entry for High does, and is switched
        // off like it.
        tbrPrintButtons_(6)->setEnabled(false);
        tbrPrintButtons_(7)->setEnabled(false);
    });
}

void frmPrint::TakeSettings()
{
    PrintSettings& p = Print().Settings;
    // Starting from an empty record keeps values of an earlier print out of this one. It also
    // wipes the format file's name, which PrintRpt therefore sets again after this call.
    p = PrintSettings();
    // No printer chosen stays none: the run must not go to a printer the list does not show.
    p.Printer = ZRVDropList1_(0)->ListIndex() > 0 ? ZRVDropList1_(0)->Text() : QString();
    p.FontName = ZRVDropList1_(1)->Text();
    p.FontSize = ZRVDropList1_(2)->Text();
    p.Orientation = ZRVDropList1_(3)->Text();
    p.MarginTop = ZRVDropList1_(4)->Text();
    p.MarginLeft = ZRVDropList1_(5)->Text();
    p.VLM = ZRVDropList1_(7)->Text();
    p.Copies = ZRVTextBox1_(2)->Text();
    p.PageFrom = ZRVTextBox1_(0)->Text();
    p.PageTo = ZRVTextBox1_(1)->Text();
    // One box speaks for both, since SetPageRangeAndDelete switches them together.
    p.PageRangeEnabled = ZRVTextBox1_(0)->Enabled();
    p.FormatIndex = ZRVDLFormat_->ListIndex();
    p.FormatText = ZRVDLFormat_->Text();
    p.DeleteAfterPrint = ZRVDropList1_(8)->Text();
}

// Goes from the cheap checks to the slow ones: state of the dialog, profile values, printer,
// copies, then the format file from the host. The settings are taken at the very end. A return
// inside a step's lambda leaves just that step, so conditions that end the whole print are tested
// again outside it.
void frmPrint::PrintRpt()
{
    errortrap::TraceFrame frame(kPrintForm, QStringLiteral("Sub PrintRpt"), QStringLiteral("()"));
    // The question about the profile's changes before it may have met the close or the
    // dialog's unload.
    if (!IsLoaded() || util::Closing() || waitingForValues_)
        return;
    // Only the chosen profile's own values print: while they are on their way they are waited
    // for (the host link ends that wait within the connection wait time); values that did not
    // come print nothing.
    if (!WaitForProfileValues())
        return;
    PrintState& s = Print();
    // Set afresh for each print, because an answer for all reports in dlgDelReportFiles turns it
    // off.
    s.booPromptPrintRpts = true;
    if (!frame.Do(1, [&] { gbooFormatFileReceived() = false; }))
        return;
    // A printer that is gone, or none chosen, prints nothing.
    bool printerGone = false;
    // Compared with the printers installed at this moment; the list on the screen may have been
    // filled long before.
    if (!frame.Do(2, [&] {
            const QString chosen = ZRVDropList1_(0)->ListIndex() > 0 ? ZRVDropList1_(0)->Text() : QString();
            printerGone = chosen.isEmpty() || !InstalledPrinters().contains(chosen);
        }))
        return;
    if (printerGone) {
        shell::MsgBox(QStringLiteral("Printer error"), shell::OKOnly);
        return;
    }
    // A number of copies that prints nothing fetches nothing either; the dialog stays to
    // take another.
    if (CopiesRefused(ZRVTextBox1_(2)->Text()))
        return;
    // The host name of the chosen format file: the first record whose title or name matches
    // the entry exactly. The fixed entries are never looked up.
    QByteArray hostName;
    if (!frame.Do(3, [&] {
            // For a fixed entry the name stays empty, which also skips the whole fetch below.
            if (ZRVDLFormat_->ListIndex() <= kFixedFormatEntries)
                return;
            const QString wanted = rt::RTrim(ZRVDLFormat_->Text());
            const auto& descs = gFormatFileDescs();
            const auto& names = gFormatFileNames();
            // Runs over the names, since a name is what gets sent to the host, and starts at 1
            // like the filling in Form_Load. Of two records with the same title the first is
            // taken.
            for (size_t i = 1; i < names.size(); ++i) {
                const QString desc = i < descs.size() ? Shown(descs[i]) : QString();
                if (desc == wanted || Shown(names[i]) == wanted) {
                    hostName = names[i];
                    break;
                }
            }
        }))
        return;
    s.Settings.FormatFileName = hostName;
    if (!hostName.isEmpty()) {
        QPointer<frmPrint> self(this);
        // The dialog closed or the program's close begun while events ran: nothing is
        // fetched, asked or printed any more.
        const auto gone = [&] { return !controls::IsLoaded(self) || util::Closing(); };
        bool go = true;
        if (!frame.Do(4, [&] {
                rt::DoEvents();
                if (gone())
                    return;
                // Cleared after the events have run and right before the request. Cleared earlier,
                // a reply handled during DoEvents could end the wait below before this request was
                // answered.
                gbooServerReplied() = false;
                // A format file fetched for an earlier print is not this one's.
                gbooFormatFileReceived() = false;
                // Remains 0 when there is no connection; no request is sent then, and the question
                // further down decides.
                uint64_t asked = 0;
                if (hostlink::gSocketPVRT)
                    asked = hostlink::gSocketPVRT->Await(hostlink::HostRequest::Standard("14", "01", "00").Message(hostName));
                int32_t seconds = 180;
                // The wait is bound to the reply flag and limited to 180 seconds. A reply alone
                // does not mean success: whether the file came is told by gbooFormatFileReceived.
                ui::WaitForServer(gbooServerReplied(), true, seconds, nullptr, true, QStringLiteral("FRMSPLASH"),
                                  QStringLiteral("NOFORM2"), QStringLiteral("NOFORM3"), QStringLiteral("NOFORM4"),
                                  QStringLiteral("*UNKNOWN*"), false, false);
                // Lines that come after this wait gave up are no part of this print: its own
                // request is let go, whatever another wait has asked for since.
                if (!gbooFormatFileReceived() && hostlink::gSocketPVRT)
                    hostlink::gSocketPVRT->GiveUp(asked);
            }))
            return;
        if (gone())
            return;
        if (!gbooFormatFileReceived()) {
            // Not arrived (time-out, refused, or another wait running): the user decides.
            const int answer = shell::MsgBox(QStringLiteral("The format file \"") + Shown(hostName) +
                                                 QStringLiteral("\" did not arrive from the host.\r\n"
                                                                "Print without the format file?"),
                                             shell::YesNo | shell::Question | shell::DefaultButton2,
                                             QStringLiteral("Print Report"));
            // Button two, No, is preset, so pressing Enter without reading does not print without
            // the format file.
            go = answer == shell::ResultYes;
        }
        // The message box let events run, so even after a Yes the dialog may be gone.
        if (!go || gone())
            return;
    }
    frame.Do(5, [&] {
        // Read after the waits and questions, so the run gets what the controls show at that
        // moment.
        TakeSettings();
        s.Settings.FormatFileName = hostName;
        // With no hook installed nothing is printed and no message appears.
        if (PrintHooks().ProcessPrintFiles)
            PrintHooks().ProcessPrintFiles(true);
    });
}

void frmPrint::BetterPrint()
{
    errortrap::TraceFrame frame(kPrintForm, QStringLiteral("Sub BetterPrint"), QStringLiteral("()"));
    frame.Do(1, [&] {
        // The test page is drawn to the label's size in pixels, 129 by 113 at 96 dots per inch,
        // and the image is also kept in the form beside the pixmap shown.
        picture1Image_ = DrawTestPage(Picture1_->width(), Picture1_->height());
        Picture1_->setPixmap(QPixmap::fromImage(picture1Image_));
    });
}

frmPrint& PrintDialogForm() { return controls::FormInstance<frmPrint>(); }

// Gives null when the dialog is not loaded. Callers that merely want to pass something on use this
// and test the result, as the port does, where PrintDialogForm returns a reference to work with
// directly.
frmPrint* LoadedPrintDialog() { return qobject_cast<frmPrint*>(controls::FindLoadedForm(kPrintForm)); }

void ShowPrintDialog(const QString& tag, bool fromViewer)
{
    frmPrint& dialog = PrintDialogForm();
    if (fromViewer)
        dialog.ZRVOptionGroup1()->SetEnabled(false);
    // Set before Show, so the tag is in place when the dialog comes up.
    Print().Tag = tag;
    dialog.Show(true);
}

void InstallPrintDialogPort()
{
    // The profile names the host may already have sent stay.
    const std::vector<QByteArray>& sent = hostlink::PrintDialog().gProfileNames();
    // Once the port is installed it hands out listedProfiles itself. The addresses are then equal,
    // and the copy is skipped on a second call.
    if (&sent != &Print().listedProfiles) {
        Print().listedProfiles = sent;
        Print().heldProfiles = sent;
        Print().gProfileNames = sent;
    }
    // Comes last because the names are read through a reference into the port in place until now,
    // which may not outlive its replacement.
    hostlink::InstallPrintDialog(std::make_unique<DialogPort>());
}

}  // namespace printing
