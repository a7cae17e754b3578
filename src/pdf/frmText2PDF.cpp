/*
 * Runs the window that turns a text file into a PDF. The constructor builds the controls,
 * Form_Load fills the lists and restores the last choices from the settings, and Form_Unload
 * writes them back. Every way of starting a conversion goes through RunConvert to Convert, which
 * checks the file names and hands the choices to run_.BuildPDF. Font size, paper size, vertical
 * spacing and lines per page are coupled: a user's change in one of the first three recomputes the
 * lines, and a change of the lines recomputes the spacing. Conversion and printing let events run,
 * so converting_ and printing_ block a second start, and closeWhenDone_ holds a close until both
 * are over.
 */
#include "pdf/frmText2PDF.h"

#include "errortrap/TraceFrame.h"
#include "pdf/PdfShell.h"
#include "pdf/PdfToolbar.h"
#include "pdf/PdfWindows.h"
#include "platform/controls/ZRVButtons.h"
#include "platform/controls/ZRVListControls.h"
#include "platform/controls/ZRVTextBox.h"
#include "platform/printing/Printer.h"
#include "platform/registry/Registry.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Events.h"
#include "platform/runtime/Numbers.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Strings.h"
#include "platform/shell/MsgBox.h"
#include "ui/Capture.h"
#include "ui/Pictures.h"
#include "ui/Wait.h"
#include "util/UtilState.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <utility>

namespace pdf {

namespace {

const QString kText2PDFModule = QStringLiteral("frmText2PDF");
// Together with the section below this names the place of the stored settings; with either
// changed, the values saved so far are no longer found and the defaults return.
const QString kText2PDFApp = QStringLiteral("TVN");
const QString kText2PDFSection = QStringLiteral("PDF");
const QString kCaption = QStringLiteral("Create PDF");
// The entry is recognised by its first three characters, "63 ", so the number has to stay in front
// of the remark.
const QString kLinesDefaultItem = QStringLiteral("63  - Default **");

// Positions of the items selected before a setting is read, counted from 1.
constexpr int kLeftDefault = 25;      // "1.20 inch - Default"
// MarginItems goes up in steps of five hundredths from zero, so 0.55 is entry 55 / 5 + 1 = 12, and
// in the same way 1.20 is entry 120 / 5 + 1 = 25.
constexpr int kTopDefault = 12;       // "0.55 inch - Default"
// FontSizeItems starts at 16 quarters; 6.75 is 27 quarters, hence entry 27 - 16 + 1 = 12.
constexpr int kFontSizeDefault = 12;  // "6.75"
// SpacingItems starts at 200 thousandths, so 1.212 is entry 1212 - 200 + 1 = 1013. These positions
// must be worked out again if the start or step of a list changes.
constexpr int kSpacingDefault = 1013; // "1.212"

// A fit loop that meets a picture it cannot fit stops here.
constexpr int kMaxFitSteps = 100000;

// The order is a contract: entry i becomes buttons_[i], its position counted from 1 selects the
// command in tbrPDF_ButtonClick, and Convert switches positions 1 to 3 off and on.
constexpr ToolButton kText2PDFButtons[6] = {
    {"Create PDF and Close [F3]", "tools"}, {"Create PDF [Ctrl+F1]", "process"}, {"Open PDF [Ctrl+F2]", "open"},
    {"Exit [F12]", "exit1"},                {"Reset to Defaults [Ctrl+D]", "undo"}, {"Print Screen [F11]", "printscreen"},
};

// Entry n + 1 stands for n degrees, so list index 1 means no rotation. Convert reads the number
// back out of the text, which is why it comes before the degree sign.
QStringList RotationItems()
{
    QStringList items;
    items.reserve(360);
    for (int n = 0; n < 360; ++n)
        items << QStringLiteral(" %1 ").arg(n) + QChar(0xBA);
    return items;
}

// 0.00 to 3.25 inch in steps of 0.05, the default marked at one of them.
QStringList MarginItems(int defaultHundredths)
{
    QStringList items;
    items.reserve(66);
    for (int h = 0; h <= 325; h += 5) {
        // The hundredths are padded to two digits, so 5 gives "0.05" and 120 gives "1.20". The
        // number thus fills exactly the first four characters, the part that Convert cuts out.
        QString item = QStringLiteral("%1.%2 inch").arg(h / 100).arg(h % 100, 2, 10, QLatin1Char('0'));
        if (h == defaultHundredths)
            item += QStringLiteral(" - Default");
        items << item;
    }
    return items;
}

// Counts in quarters of a point from 16 to 120, that is from "4" to "30". For q = 27 the whole
// part is 27 / 4 = 6 and the remainder 3 picks ".75", giving "6.75".
QStringList FontSizeItems()
{
    static const char* const quarters[4] = {"", ".25", ".5", ".75"};
    QStringList items;
    items.reserve(105);
    for (int q = 16; q <= 120; ++q)
        items << QString::number(q / 4) + QLatin1String(quarters[q % 4]);
    return items;
}

// ".2" to "4.999" by thousandths, computed from whole thousandths so no sum drifts.
QStringList SpacingItems()
{
    QStringList items;
    items.reserve(4800);
    for (int m = 200; m <= 4999; ++m) {
        // Below 1000 there is no whole part, so 205 becomes ".205". A whole number gets no point:
        // 1000 becomes "1".
        QString item = m >= 1000 ? QString::number(m / 1000) : QString();
        int fraction = m % 1000;
        if (fraction != 0) {
            // Padding to three digits keeps the zeros after the point: 1050 has the fraction 50,
            // padded to "050" and then cut to "05", giving "1.05". Without the padding it would
            // read as 1.5.
            QString digits = QStringLiteral("%1").arg(fraction, 3, 10, QLatin1Char('0'));
            while (digits.endsWith(QLatin1Char('0')))
                digits.chop(1);
            item += QLatin1Char('.') + digits;
        }
        items << item;
    }
    return items;
}

QStringList PageSizeItems()
{
    const QString in = QStringLiteral("\"");
    return {QStringLiteral("  11") + in + QStringLiteral(" x  8.5") + in + QStringLiteral(" - Landscape"),
            QStringLiteral(" 8.5") + in + QStringLiteral(" x   11") + in + QStringLiteral(" - Portrait"),
            QStringLiteral(" 8.5") + in + QStringLiteral(" x   14") + in + QStringLiteral(" - Portrait"),
            QStringLiteral("  14") + in + QStringLiteral(" x   11") + in + QStringLiteral(" - Landscape")};
}

QStringList LinesPerPageItems()
{
    QStringList items;
    items.reserve(200);
    for (int n = 1; n <= 200; ++n)
        items << (n == 63 ? kLinesDefaultItem : QString::number(n));
    return items;
}

// The first three characters of a lines-per-page entry, padded with blanks.
QString FirstThree(const QString& text) { return rt::Left(text, 3).leftJustified(3, QLatin1Char(' ')); }

// The folder of a name for the existence checks: what stands before its last "/", the root
// for a name directly under it, nothing for a name without a folder.
QString FolderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return {};
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

// An empty folder counts as missing, so a bare file name such as "a.txt" is refused instead of
// being looked up in the current directory.
bool FolderExists(const QString& folder) { return !folder.isEmpty() && QFileInfo(folder).isDir(); }

QString Setting(const QString& key, const QString& defaultValue)
{
    return registry::GetSetting(kText2PDFApp, kText2PDFSection, key, defaultValue);
}

// A value that cannot be stored does not stop the unloading.
void Text2PDFStore(const QString& key, const QString& value)
{
    try {
        registry::SaveSetting(kText2PDFApp, kText2PDFSection, key, value);
    } catch (const rt::RuntimeError&) {
    }
}

// "a|b|c|d" as the dialogs take it: "a;;c", each description with its patterns.
QString DialogFilter(QString filter)
{
    // With the closing bar, "a|b" splits into "a", "b" and an empty part; the loop takes the one
    // pair and leaves the empty rest alone.
    if (!filter.endsWith(QLatin1Char('|')))
        filter += QLatin1Char('|');
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            continue;
        QString patterns = parts[i + 1];
        // Several patterns of one description are separated by ";" on the way in and by blanks on
        // the way out: "*.a;*.b" becomes "*.a *.b".
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        if (patterns == QLatin1String("*.*"))
            patterns = QStringLiteral("*");
        // A description that already shows its patterns in brackets is kept as it is. Otherwise
        // anything from the first bracket on is replaced by the real patterns, so "All files
        // (*.*)" with "*.*" becomes "All files (*)".
        out << (parts[i].contains(QLatin1Char('(')) && patterns != QLatin1String("*")
                    ? parts[i]
                    : parts[i].section(QLatin1Char('('), 0, 0).trimmed() + QStringLiteral(" (") + patterns +
                          QLatin1Char(')'));
    }
    return out.join(QStringLiteral(";;"));
}

// Halves to the even neighbour, as every rounding of the window.
double RoundEven(double value) { return std::nearbyint(value); }
// Rounds to four decimals by scaling: 2.00006 becomes 20000.6, then 20001, then 2.0001.
double RoundEven4(double value) { return std::nearbyint(value * 10000.0) / 10000.0; }

}  // namespace

// Only the controls are made here. The lists are still empty and no stored setting has been read
// until Form_Load has run.
frmText2PDF::frmText2PDF() : Form(QStringLiteral("frmText2PDF"))
{
    BuildWindow();
}

frmText2PDF::~frmText2PDF() = default;

QString frmText2PDF::CompanyLine() { return Text2PdfRun::CompanyLine(); }

// Positions count from 1 as in the toolbar's click handler; a position outside 1 to 6 gives a null
// pointer, which the caller has to test for.
QAction* frmText2PDF::TbrButton(int position) const
{
    return position >= 1 && position <= 6 ? buttons_[position - 1] : nullptr;
}

void frmText2PDF::BuildWindow()
{
    // The 118 blanks push the second part of the caption far to the right. Convert later replaces
    // the whole caption, so this form is seen until the first conversion is asked for.
    SetCaption(kCaption + QString(118, QLatin1Char(' ')) + QStringLiteral("ZRV/VORDA"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 0, 6, 6);
    layout->setSpacing(4);

    // Menus: every command also by its key.
    auto* bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("mnuBar"));
    layout->setMenuBar(bar);
    // Makes one menu command and ties its handler to the action, so the menu entry and its key
    // take the same path. The action belongs to the window and its shortcut works while the window
    // is the active one.
    auto addItem = [this](QMenu* menu, const char* name, const QString& caption, const QKeySequence& key,
                          void (frmText2PDF::*handler)()) {
        auto* action = new QAction(caption, this);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        menu->addAction(action);
        return action;
    };
    QMenu* mnuFile = bar->addMenu(QStringLiteral("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    addItem(mnuFile, "mnuExit", QStringLiteral("E&xit"), QKeySequence(Qt::Key_F12), &frmText2PDF::mnuExit_Click);
    QMenu* mnuOption = bar->addMenu(QStringLiteral("&Options"));
    mnuOption->setObjectName(QStringLiteral("mnuOption"));
    addItem(mnuOption, "mnuCreateandClose", QStringLiteral("&Create PDF and Close"), QKeySequence(Qt::Key_F3),
            &frmText2PDF::mnuCreateandClose_Click);
    addItem(mnuOption, "mnuCreate", QStringLiteral("Create &PDF"), QKeySequence(Qt::CTRL | Qt::Key_F1),
            &frmText2PDF::mnuCreate_Click);
    addItem(mnuOption, "mnuOpen", QStringLiteral("&Open PDF"), QKeySequence(Qt::CTRL | Qt::Key_F2),
            &frmText2PDF::mnuOpen_Click);
    addItem(mnuOption, "mnuReset", QStringLiteral("Reset to Defaults"), QKeySequence(Qt::CTRL | Qt::Key_D),
            &frmText2PDF::mnuReset_Click);
    addItem(mnuOption, "mnuPrintScreen", QStringLiteral("Print Screen"), QKeySequence(Qt::Key_F11),
            &frmText2PDF::mnuPrintScreen_Click);

    // The toolbar: a click goes by the button's position.
    tbrPDF_ = BuildPdfToolbar(this, kText2PDFButtons, buttons_, [this](int position) { tbrPDF_ButtonClick(position); });
    layout->addWidget(tbrPDF_);

    // The hidden default button: Enter presses it.
    cmdEnter_ = new QPushButton(this);
    cmdEnter_->setObjectName(QStringLiteral("cmdEnter"));
    // The button stays a working default button although it is hidden on the next line;
    // cmdEnter_Click then starts a conversion without closing.
    SetDefaultButton(cmdEnter_);
    cmdEnter_->setVisible(false);
    connect(cmdEnter_, &QPushButton::clicked, this, [this] { cmdEnter_Click(); });

    // Each text box has its inner line edit watched by this window, because it is the inner edit
    // that receives the focus. eventFilter turns that event into the matching GotFocus method.
    auto textBox = [this](const char* name, const QString& caption) {
        auto* box = new controls::ZRVTextBox(this);
        box->setObjectName(QLatin1String(name));
        box->SetCaption(caption);
        box->SetCaptionCtlWidth(110);
        if (QLineEdit* edit = box->findChild<QLineEdit*>())
            edit->installEventFilter(this);
        return box;
    };
    auto button = [this](const char* name, const QString& caption, const QString& tip) {
        auto* b = new controls::ZRVCommandButton(this);
        b->setObjectName(QLatin1String(name));
        b->SetCaption(caption);
        b->SetToolTipText(tip);
        return b;
    };
    auto dropList = [this](const char* name, const QString& caption) {
        auto* list = new controls::ZRVDropList(this);
        list->setObjectName(QLatin1String(name));
        list->SetCaption(caption);
        list->SetCaptionCtlWidth(110);
        return list;
    };

    auto* fraFiles = new QGroupBox(QStringLiteral("File names"), this);
    fraFiles->setObjectName(QStringLiteral("fraFileNames"));
    auto* files = new QGridLayout(fraFiles);
    txtFilename_ = textBox("txtFilename", QStringLiteral("Input:"));
    cmdOpen_ = button("cmdOpen", QStringLiteral("..."), QStringLiteral("Browse for an input file name"));
    txtOutputFile_ = textBox("txtOutputFile", QStringLiteral("Output:"));
    cmdSave_ = button("cmdSave", QStringLiteral("..."), QStringLiteral("Browse for an output file name"));
    cmdDefault_ = button("cmdDefault", QStringLiteral("D"), QStringLiteral("Set output to default folder"));
    files->addWidget(txtFilename_, 0, 0);
    files->addWidget(cmdOpen_, 0, 1);
    files->addWidget(txtOutputFile_, 1, 0);
    files->addWidget(cmdSave_, 1, 1);
    files->addWidget(cmdDefault_, 1, 2);
    layout->addWidget(fraFiles);
    connect(cmdOpen_, &controls::ZRVCommandButton::Click, this, [this] { cmdOpen_Click(); });
    connect(cmdSave_, &controls::ZRVCommandButton::Click, this, [this] { cmdSave_Click(); });
    connect(cmdDefault_, &controls::ZRVCommandButton::Click, this, [this] { cmdDefault_Click(); });

    // Attributes from top to bottom: the texts, then the page layout.
    auto* fraAttributes = new QGroupBox(QStringLiteral("PDF Attributes"), this);
    fraAttributes->setObjectName(QStringLiteral("fraAttributes"));
    auto* attributes = new QGridLayout(fraAttributes);
    attributes->setVerticalSpacing(2);
    txtAuthor_ = textBox("txtAuthor", QStringLiteral("Author Name:"));
    txtCreator_ = textBox("txtCreator", QStringLiteral("Creator:"));
    txtKeywords_ = textBox("txtKeywords", QStringLiteral("Keywords:"));
    txtSubject_ = textBox("txtSubject", QStringLiteral("Subject:"));
    txtTitle_ = textBox("txtTitle", QStringLiteral("Title:"));
    qdlFont_ = dropList("qdlFont", QStringLiteral("Font:"));
    qdlFontSize_ = dropList("qdlFontSize", QStringLiteral("Font Size:"));
    qdlPageSize_ = dropList("qdlPageSize", QStringLiteral("Paper Size:"));
    qdlVerticalSpacing_ = dropList("qdlVerticalSpacing", QStringLiteral("Vertical Spacing:"));
    qdlLinesPerPage_ = dropList("qdlLinesPerPage", QStringLiteral("or Lines per Page:"));
    qdlRotation_ = dropList("qdlRotation", QStringLiteral("Rotate:"));
    qdlLeft_ = dropList("qdlLeft", QStringLiteral("Left Margin:"));
    qdlTop_ = dropList("qdlTop", QStringLiteral("Top Margin:"));
    // One column; the lines per page stand beside the vertical spacing they go with.
    int row = 0;
    // The casts give the different control classes one common type, which the braced list needs.
    // Each control takes a row of its own across both columns.
    for (QWidget* w : {static_cast<QWidget*>(txtAuthor_), static_cast<QWidget*>(txtCreator_),
                       static_cast<QWidget*>(txtKeywords_), static_cast<QWidget*>(txtSubject_),
                       static_cast<QWidget*>(txtTitle_), static_cast<QWidget*>(qdlFont_),
                       static_cast<QWidget*>(qdlFontSize_), static_cast<QWidget*>(qdlPageSize_)})
        attributes->addWidget(w, row++, 0, 1, 2);
    // The row is not advanced here, so that the next control lands beside this one; the line after
    // it moves on.
    attributes->addWidget(qdlVerticalSpacing_, row, 0);
    attributes->addWidget(qdlLinesPerPage_, row++, 1);
    for (QWidget* w : {static_cast<QWidget*>(qdlRotation_), static_cast<QWidget*>(qdlLeft_),
                       static_cast<QWidget*>(qdlTop_)})
        attributes->addWidget(w, row++, 0, 1, 2);
    lblInfo_ = new QLabel(fraAttributes);
    lblInfo_->setObjectName(QStringLiteral("lblInfo"));
    QFont bold = lblInfo_->font();
    bold.setBold(true);
    bold.setPointSizeF(9.75);
    lblInfo_->setFont(bold);
    // A long line (a path) is cut off at the frame's edge, its tip holding it whole; it never
    // pushes the attributes aside.
    lblInfo_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    attributes->addWidget(lblInfo_, row, 0, 1, 2);
    attributes->setColumnStretch(0, 1);
    attributes->setColumnStretch(1, 1);
    layout->addWidget(fraAttributes);

    // These four connections carry the coupling of the page lists. Font, rotation and margins have
    // none, since they do not enter into the number of lines.
    connect(qdlFontSize_, &controls::ZRVDropList::ItemSelected, this, &frmText2PDF::qdlFontSize_ItemSelected);
    connect(qdlPageSize_, &controls::ZRVDropList::ItemSelected, this, &frmText2PDF::qdlPageSize_ItemSelected);
    connect(qdlVerticalSpacing_, &controls::ZRVDropList::ItemSelected, this,
            &frmText2PDF::qdlVerticalSpacing_ItemSelected);
    connect(qdlLinesPerPage_, &controls::ZRVDropList::ItemSelected, this, &frmText2PDF::qdlLinesPerPage_ItemSelected);

    tmrAutoCreatePDF_ = new ui::DueTimer(QStringLiteral("tmrAutoCreatePDF"), 500, this);
    connect(tmrAutoCreatePDF_, &ui::DueTimer::Timer, this, [this] { tmrAutoCreatePDF_Timer(); });

    MoveTwips(0, 0, 15150, 6750);
    // Has to come after the window has been given its size, because it freezes whatever size is
    // current.
    setFixedSize(size());
    // Hands this window to the conversion run as the receiver of its progress.
    run_.SetProgress(this);
}

// ---- loading and unloading

void frmText2PDF::RestoreList(controls::ZRVDropList* list, const QString& key)
{
    const QString value = Setting(key, list->Text());
    const int item = list->Find(value);
    if (item >= 1)
        list->SetListIndex(item);
}

// The steps run in order and a failed one ends the loading, leaving the later lists unfilled.
// Within each list step the entries come first, then the default, then the stored choice, because
// each builds on the one before. The lines per page come last, since they are computed from the
// paper size, the spacing and the font size.
void frmText2PDF::Form_Load()
{
    errortrap::TraceFrame frame(kText2PDFModule, QStringLiteral("Sub Form_Load"), QStringLiteral("()"));
    InstallPdfPort();
    if (!frame.Do(10, [&] {
            txtAuthor_->SetText(Setting(QStringLiteral("Author"), CompanyLine()));
            txtCreator_->SetText(Setting(QStringLiteral("Creator"), CompanyLine()));
            // The producer has no field in the window and is not stored; it is set at each loading
            // and again by ResetToDefaults.
            run_.strProducer = CompanyLine();
        }))
        return;
    if (!frame.Do(20, [&] {
            qdlRotation_->LoadList(RotationItems());
            qdlRotation_->SetListIndex(1);
            RestoreList(qdlRotation_, QStringLiteral("Rotation"));
        }))
        return;
    if (!frame.Do(30, [&] {
            qdlFont_->LoadList({QStringLiteral("Courier"), QStringLiteral("Courier New")});
            qdlFont_->SetListIndex(1);
            RestoreList(qdlFont_, QStringLiteral("Font"));
        }))
        return;
    if (!frame.Do(40, [&] {
            // Each list marks its own default, 1.20 inch on the left and 0.55 inch at the top. The
            // marks and the two default positions selected below have to agree.
            qdlLeft_->LoadList(MarginItems(120));
            qdlTop_->LoadList(MarginItems(55));
            qdlLeft_->SetListIndex(kLeftDefault);
            RestoreList(qdlLeft_, QStringLiteral("Left"));
            qdlTop_->SetListIndex(kTopDefault);
            RestoreList(qdlTop_, QStringLiteral("Top"));
        }))
        return;
    if (!frame.Do(50, [&] {
            qdlFontSize_->LoadList(FontSizeItems());
            qdlFontSize_->SetListIndex(kFontSizeDefault);
            RestoreList(qdlFontSize_, QStringLiteral("Fontsize"));
        }))
        return;
    if (!frame.Do(60, [&] {
            qdlVerticalSpacing_->LoadList(SpacingItems());
            qdlVerticalSpacing_->SetListIndex(kSpacingDefault);
            RestoreList(qdlVerticalSpacing_, QStringLiteral("VertSpace"));
        }))
        return;
    if (!frame.Do(70, [&] {
            qdlPageSize_->LoadList(PageSizeItems());
            qdlPageSize_->SetListIndex(1);
            RestoreList(qdlPageSize_, QStringLiteral("PageSize"));
        }))
        return;
    if (!frame.Do(80, [&] {
            // A single blank, not an empty text, is the default of these three fields, here as in
            // ResetToDefaults.
            txtKeywords_->SetText(Setting(QStringLiteral("Keywords"), QStringLiteral(" ")));
            txtSubject_->SetText(Setting(QStringLiteral("Subject"), QStringLiteral(" ")));
            txtTitle_->SetText(Setting(QStringLiteral("Title"), QStringLiteral(" ")));
        }))
        return;
    if (!frame.Do(90, [&] {
            // Centres the window on the primary screen. The screen's own corner is added because
            // it need not lie at 0,0; without a screen the window stays where it is.
            if (const QScreen* screen = QApplication::primaryScreen()) {
                const QRect area = screen->geometry();
                move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
            }
        }))
        return;
    if (!frame.Do(100, [&] { InitializeIcons(); }))
        return;
    // Open PDF is off at first; Convert switches it on at the end of a run.
    if (!frame.Do(110, [&] { buttons_[2]->setEnabled(false); }))
        return;
    if (!frame.Do(120, [&] { qdlLinesPerPage_->LoadList(LinesPerPageItems()); }))
        return;
    // Needs the list loaded in the step before as well as the three restored lists. With the
    // defaults it selects 66 lines.
    if (!frame.Do(130, [&] { FillLinesPerPage(); }))
        return;
    QString lines;
    if (!frame.Do(140, [&] {
            // The computed number serves as the fallback for the stored one, but not below 63: a
            // computed 66 stays "66 ", a computed 45 becomes "63".
            lines = FirstThree(qdlLinesPerPage_->Text());
            if (rt::Val(lines) < 63)
                lines = QStringLiteral("63");
        }))
        return;
    frame.Do(150, [&] {
        // Compared as numbers, because the stored value is a three-character cut such as "63 "
        // while the list entry may carry a remark behind its number. If no entry has the stored
        // number, the selection made by FillLinesPerPage stays.
        const double stored = rt::Val(Setting(QStringLiteral("LinesPerPage2"), lines));
        for (int item = 1; item <= qdlLinesPerPage_->ListCount(); ++item)
            if (rt::Val(FirstThree(qdlLinesPerPage_->List(item))) == stored) {
                qdlLinesPerPage_->SetListIndex(item);
                break;
            }
    });
}

void frmText2PDF::Form_QueryUnload(int& Cancel, int UnloadMode)
{
    // Nothing closes under a run that lets events run: the close box does nothing, and the
    // program's own unload waits until the run is over.
    if (converting_ || printing_) {
        // While only a conversion runs, a click on the close box is refused and forgotten. Any
        // other close, and every close during printing, is refused for now but remembered: the
        // window is hidden and CloseIfAsked unloads it when the work is over.
        Cancel = 1;
        if (printing_ || UnloadMode != controls::FormControlMenu) {
            closeWhenDone_ = true;
            hide();
        }
    }
}

void frmText2PDF::Form_Unload(int& Cancel)
{
    errortrap::TraceFrame frame(kText2PDFModule, QStringLiteral("Sub Form_Unload"),
                                [&] { return errortrap::TraceArgs().Value("Cancel", Cancel).Text(); });
    // The timer is stopped first, so that no automatic conversion starts while the window goes
    // away.
    frame.Do(10, [&] { tmrAutoCreatePDF_->SetEnabled(false); });
    // Every key is written whatever became of the one before; none stops the unloading.
    frame.Do(20, [&] {
        // The folder is stored with its closing "/", because SetFileName puts the file name
        // directly behind it.
        Text2PDFStore(QStringLiteral("OutputFolder"), FolderPart(txtOutputFile_->Text()));
        Text2PDFStore(QStringLiteral("Author"), txtAuthor_->Text());
        Text2PDFStore(QStringLiteral("Creator"), txtCreator_->Text());
        Text2PDFStore(QStringLiteral("Rotation"), qdlRotation_->Text());
        Text2PDFStore(QStringLiteral("Font"), qdlFont_->Text());
        Text2PDFStore(QStringLiteral("Left"), qdlLeft_->Text());
        Text2PDFStore(QStringLiteral("Top"), qdlTop_->Text());
        Text2PDFStore(QStringLiteral("Fontsize"), qdlFontSize_->Text());
        Text2PDFStore(QStringLiteral("VertSpace"), qdlVerticalSpacing_->Text());
        // Just the number part is kept, without the default remark; Form_Load compares it as a
        // number.
        Text2PDFStore(QStringLiteral("LinesPerPage2"), FirstThree(qdlLinesPerPage_->Text()));
        Text2PDFStore(QStringLiteral("PageSize"), qdlPageSize_->Text());
        Text2PDFStore(QStringLiteral("Keywords"), txtKeywords_->Text());
        Text2PDFStore(QStringLiteral("Subject"), txtSubject_->Text());
        Text2PDFStore(QStringLiteral("Title"), txtTitle_->Text());
    });
}

void frmText2PDF::InitializeIcons()
{
    errortrap::TraceFrame frame(kText2PDFModule, QStringLiteral("Sub InitializeIcons"), QStringLiteral("()"));
    frame.Do(10, [&] {
        ui::SetProgramWindowIcon(*this);
    });
    // Kept outside the steps because one icon is put together from two of them: first the normal
    // picture, then the disabled one. The last step gives the finished icons to the buttons.
    QIcon pictures[6];
    frame.Do(20, [&] {
        for (int i = 0; i < 6; ++i)
            pictures[i].addPixmap(PGGetIconFromStdRes(QLatin1String(kText2PDFButtons[i].picture), false, 1, false, 24, 24),
                                  QIcon::Normal);
    });
    frame.Do(30, [&] {
        for (int i = 0; i < 6; ++i)
            pictures[i].addPixmap(PGGetIconFromStdRes(QLatin1String(kText2PDFButtons[i].picture), false, 1, true, 24, 24),
                                  QIcon::Disabled);
    });
    frame.Do(40, [&] {
        for (int i = 0; i < 6; ++i)
            buttons_[i]->setIcon(pictures[i]);
    });
}

// The height comes before the width in the parameters here, while the picture loader takes the
// width first. The toolbar asks for 24 by 24, so a mix-up would not show there.
QPixmap frmText2PDF::PGGetIconFromStdRes(const QString& varIconName, bool booFormIcon, int32_t lngType,
                                         bool booDisabled, int32_t lngHeight, int32_t lngWidth)
{
    errortrap::TraceFrame frame(kText2PDFModule, QStringLiteral("Function PGGetIconFromStdRes"), [&] {
        return errortrap::TraceArgs()
            .Value("varIconName", varIconName)
            .Default("booFormIcon", "Boolean = False")
            .Default("lngType", "Long = 1")
            .Default("booDisabled", "Boolean = False")
            .Default("lngHeight", "Long = 16")
            .Default("lngWidth", "Long = 16")
            .Text();
    });
    // Every step with its errors ignored: a picture that cannot be had is none.
    try {
        QString name = varIconName;
        return ui::GetStdResPicture(name, booFormIcon, 0, lngType, booDisabled, lngWidth, lngHeight);
    } catch (const rt::RuntimeError&) {
        return {};
    }
}

// ---- entry points

void frmText2PDF::SetFileName(const QString& strFileName)
{
    errortrap::TraceFrame frame(kText2PDFModule, QStringLiteral("Sub SetFileName"),
                                [&] { return errortrap::TraceArgs().Value("strFileName", strFileName).Text(); });
    bool exists = false;
    if (!frame.Do(10, [&] { exists = Text2PdfRun::FileExists(strFileName); }) || !exists)
        return;
    if (!frame.Do(20, [&] { txtFilename_->SetText(strFileName); }))
        return;
    QString base;
    if (!frame.Do(30, [&] {
            // The path keeps its case; only the proposed file name is lower-cased.
            const QString file = FilePart(strFileName);
            // The last four characters, a point and three letters, give way to ".pdf":
            // "/home/a/Report.TXT" becomes "/home/a/report.pdf". The lower limit of zero keeps the
            // length from going negative for very short names.
            base = FolderPart(strFileName) + rt::LCase(file.left(qMax<qsizetype>(0, file.size() - 4))) +
                   QStringLiteral(".pdf");
            // Keeps the name beside the input file, even if the field shows another folder.
            // cmdDefault_Click puts it back, and Convert falls back on it when the chosen output
            // folder is missing.
            strDefaultOutputFile_ = base;
        }))
        return;
    frame.Do(40, [&] {
        // The folder used last wins over the input's own: with "/out/" stored,
        // "/home/a/report.pdf" is shown as "/out/report.pdf". Without a stored folder the input's
        // folder is used.
        txtOutputFile_->SetText(Setting(QStringLiteral("OutputFolder"), FolderPart(base)) + FilePart(base));
    });
}

// Only the value 1 starts the timer; any other value, including other non-zero ones, does nothing
// and does not stop a timer already running. The conversion itself waits for a tick that finds the
// window ready.
void frmText2PDF::AutoCreatePDF(int32_t booAutoCreatePDF)
{
    errortrap::TraceFrame frame(kText2PDFModule, QStringLiteral("Sub AutoCreatePDF"), [&] {
        return errortrap::TraceArgs().Value("booAutoCreatePDF", booAutoCreatePDF).Text();
    });
    frame.Do(10, [&] {
        if (booAutoCreatePDF == 1)
            tmrAutoCreatePDF_->SetEnabled(true);
    });
}

// Keeps the closing "/", unlike FolderOf, so that a file name can be appended directly: "/a/b.txt"
// gives "/a/". A path without "/" gives an empty text.
QString frmText2PDF::FolderPart(const QString& path)
{
    errortrap::TraceFrame frame(kText2PDFModule, QStringLiteral("Function FolderPart"),
                                [&] { return errortrap::TraceArgs().Value("strPath", path).Text(); });
    QString part;
    frame.Do(10, [&] {
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        part = slash < 0 ? QString() : path.left(slash + 1);
    });
    return part;
}

// "/a/b.txt" gives "b.txt". The result is empty for a path that ends in "/" and also for one that
// has no "/" at all.
QString frmText2PDF::FilePart(const QString& path)
{
    errortrap::TraceFrame frame(kText2PDFModule, QStringLiteral("Function FilePart"),
                                [&] { return errortrap::TraceArgs().Value("strPath", path).Text(); });
    QString part;
    frame.Do(10, [&] {
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        part = slash < 0 ? QString() : path.mid(slash + 1);
    });
    return part;
}

// ---- the coupled page lists

void frmText2PDF::qdlFontSize_ItemSelected(int ItemIndex, bool UserGenerated)
{
    errortrap::TraceFrame frame(kText2PDFModule, QStringLiteral("Sub qdlFontSize_ItemSelected"), [&] {
        return errortrap::TraceArgs().Value("ItemIndex", ItemIndex).Value("UserGenerated", UserGenerated).Text();
    });
    if (UserGenerated)
        frame.Do(10, [&] { FillLinesPerPage(); });
}

void frmText2PDF::qdlPageSize_ItemSelected(int ItemIndex, bool UserGenerated)
{
    errortrap::TraceFrame frame(kText2PDFModule, QStringLiteral("Sub qdlPageSize_ItemSelected"), [&] {
        return errortrap::TraceArgs().Value("ItemIndex", ItemIndex).Value("UserGenerated", UserGenerated).Text();
    });
    if (UserGenerated)
        frame.Do(10, [&] { FillLinesPerPage(); });
}

void frmText2PDF::qdlVerticalSpacing_ItemSelected(int ItemIndex, bool UserGenerated)
{
    errortrap::TraceFrame frame(kText2PDFModule, QStringLiteral("Sub qdlVerticalSpacing_ItemSelected"), [&] {
        return errortrap::TraceArgs().Value("ItemIndex", ItemIndex).Value("UserGenerated", UserGenerated).Text();
    });
    if (UserGenerated)
        frame.Do(10, [&] { FillLinesPerPage(); });
}

// The opposite direction of the coupling: the number of lines is given and the spacing is looked
// for.
void frmText2PDF::qdlLinesPerPage_ItemSelected(int ItemIndex, bool UserGenerated)
{
    errortrap::TraceFrame frame(kText2PDFModule, QStringLiteral("Sub qdlLinesPerPage_ItemSelected"), [&] {
        return errortrap::TraceArgs().Value("ItemIndex", ItemIndex).Value("UserGenerated", UserGenerated).Text();
    });
    if (UserGenerated)
        frame.Do(10, [&] { FillVerticalSpacing(); });
}

// Computes how many lines fit: paper height in points less 72 points, divided by spacing times
// font size. For 8.5 inch, 1.212 and 6.75 that is (612 - 72) / 8.181 = 66.006, so 66 is selected.
// A result that is not in the list, such as one above 200, leaves the selection alone.
void frmText2PDF::FillLinesPerPage()
{
    errortrap::TraceFrame frame(kText2PDFModule, QStringLiteral("Sub FillLinesPerPage"), QStringLiteral("()"));
    int32_t n = 0;
    bool found = false;
    if (!frame.Do(10, [&] {
            // Whole ten-thousandths, so that an exact half stays one.
            const Fixed4 height = ToFixed4(72.0 * rt::Val(rt::Mid(qdlPageSize_->Text(), 10, 4)));
            // The product of two numbers in ten-thousandths counts in hundred-millionths. That is
            // why the height, with 72 points taken off as 720000, is multiplied by another 10000
            // before the division.
            const Fixed4 leading =
                ToFixed4(rt::Val(qdlVerticalSpacing_->Text())) * ToFixed4(rt::Val(qdlFontSize_->Text()));
            // A choice that gives no number of lines leaves the list as it was.
            if (leading <= 0)
                return;
            n = rt::CLng(static_cast<double>(height - 720000) * 10000.0 / static_cast<double>(leading));
            found = true;
        }) || !found)
        return;
    frame.Do(20, [&] {
        for (int item = 1; item <= qdlLinesPerPage_->ListCount(); ++item)
            if (rt::Val(FirstThree(qdlLinesPerPage_->List(item))) == n) {
                qdlLinesPerPage_->SetListIndex(item);
                return;
            }
    });
}

// Tries the spacings from the smallest up with the same formula as FillLinesPerPage and takes the
// first that gives the wanted number. For 63 lines at 8.5 inch and 6.75, 1.259 still gives 64 and
// 1.26 gives 63.49, so 1.26 is chosen. Ten lines cannot be reached there, as even 4.999 gives 16,
// and the spacing then stays unchanged.
void frmText2PDF::FillVerticalSpacing()
{
    errortrap::TraceFrame frame(kText2PDFModule, QStringLiteral("Sub FillVerticalSpacing"), QStringLiteral("()"));
    Fixed4 height = 0;
    Fixed4 font = 0;
    double wanted = 0;
    if (!frame.Do(10, [&] {
            height = ToFixed4(72.0 * rt::Val(rt::Mid(qdlPageSize_->Text(), 10, 4)));
            font = ToFixed4(rt::Val(qdlFontSize_->Text()));
            wanted = rt::Val(FirstThree(qdlLinesPerPage_->Text()));
        }))
        return;
    frame.Do(20, [&] {
        for (int item = 1; item <= qdlVerticalSpacing_->ListCount(); ++item) {
            const Fixed4 leading = ToFixed4(rt::Val(qdlVerticalSpacing_->List(item))) * font;
            // A spacing or font size that gives no positive line height is passed over, which also
            // avoids a division by zero.
            if (leading <= 0)
                continue;
            if (rt::CLng(static_cast<double>(height - 720000) * 10000.0 / static_cast<double>(leading)) == wanted) {
                qdlVerticalSpacing_->SetListIndex(item);
                return;
            }
        }
    });
}

// ---- the conversion

void frmText2PDF::SetInfo(const QString& caption) { lblInfo_->setText(caption); }

// The way to keep the window alive during a run. It leaves by an exception when the program is
// closing, so code that calls it must let the error through for the run to end.
void frmText2PDF::LetEventsRun()
{
    rt::DoEvents();
    // The close met while events ran: the run stops and its unfinished file goes.
    if (util::Closing())
        throw rt::RuntimeError(18, kText2PDFModule, QStringLiteral("The program is closing."));
}

// Checks the names, asks before overwriting, then runs the conversion and reports how it ended.
// The checks come before any button is switched off, so each of them can simply return. Reached
// through RunConvert, which keeps a second call out while this one lets events run.
void frmText2PDF::Convert()
{
    // Clears the result of the run before, with its tip, so that an old success message does not
    // stand beside a new error.
    lblInfo_->setText(QStringLiteral(" "));
    lblInfo_->setToolTip(QString());
    SetCaption(kCaption);
    if (txtFilename_->Text().isEmpty() || txtOutputFile_->Text().isEmpty()) {
        shell::MsgBox(QStringLiteral("Please specify file names."));
        return;
    }
    // The folder is tested before the file, so that a wrong folder gets its own message.
    if (!FolderExists(FolderOf(txtFilename_->Text()))) {
        shell::MsgBox(QStringLiteral("Please enter a valid input folder."), shell::OKOnly,
                      QStringLiteral("Create PDF - Missing/Bad input folder name"));
        return;
    }
    if (!Text2PdfRun::FileExists(txtFilename_->Text())) {
        shell::MsgBox(QStringLiteral("Please enter a valid input file."), shell::OKOnly,
                      QStringLiteral("Create PDF - Missing/Bad input file name"));
        return;
    }
    // A missing output folder is first replaced, without a question, by the default name from
    // SetFileName. If that name's folder is missing too, the field equals the default on the
    // second pass and the message ends the loop. An empty default ends the same way.
    while (!FolderExists(FolderOf(txtOutputFile_->Text()))) {
        if (strDefaultOutputFile_ == txtOutputFile_->Text()) {
            shell::MsgBox(QStringLiteral("Please enter a valid output folder."), shell::OKOnly,
                          QStringLiteral("Create PDF - Missing/Bad output folder name"));
            return;
        }
        txtOutputFile_->SetText(strDefaultOutputFile_);
    }
    if (Text2PdfRun::FileExists(txtOutputFile_->Text()) &&
        shell::MsgBox(QStringLiteral("Output file exists.  Do you want to overwrite it?"), shell::YesNo,
                      QStringLiteral("Create PDF - Overwrite output file")) == shell::ResultNo)
        return;

    controls::SetScreenMousePointer(controls::MousePointer::Hourglass);
    // Turns off the two create buttons and Open PDF while the file is being written. The menu keys
    // are not affected by this; for them the converting_ flag in RunConvert does the guarding.
    for (int position : {2, 1, 3})
        buttons_[position - 1]->setEnabled(false);
    // Lets the hourglass and the greyed buttons be drawn. A close of the program can arrive here
    // too, so the closing state is read only afterwards.
    rt::DoEvents();

    // Not begun once the program closes: the close would leave the file unfinished.
    const bool begin = !util::Closing();
    const QString pageSize = qdlPageSize_->Text();
    // Zero means success; a run that is not begun counts as failed. The numbers are read back from
    // the list texts, for example 1.2 from "1.20 inch - Default". The lines per page are not
    // passed on: they take effect only through the vertical spacing.
    const int32_t result = !begin ? 1 : run_.BuildPDF(
        txtFilename_->Text(), txtOutputFile_->Text(), txtAuthor_->Text(), txtCreator_->Text(), txtKeywords_->Text(),
        txtSubject_->Text(), txtTitle_->Text(), rt::ToCp1252(qdlFont_->Text()),
        ShortestNumber(rt::Val(qdlFontSize_->Text())),
        rt::CLng(rt::Val(qdlRotation_->Text())), static_cast<float>(rt::Val(rt::Mid(pageSize, 1, 4))),
        static_cast<float>(rt::Val(rt::Mid(pageSize, 10, 4))), rt::Val(qdlVerticalSpacing_->Text()),
        rt::Val(rt::Left(qdlLeft_->Text(), 4)), rt::Val(rt::Left(qdlTop_->Text(), 4)));

    controls::SetScreenMousePointer(controls::MousePointer::Default);
    for (int position : {2, 1, 3})
        buttons_[position - 1]->setEnabled(true);
    if (result == 0) {
        lblInfo_->setText(QStringLiteral("   *** File Created ***"));
        SetCaption(QStringLiteral("Create PDF   -    *** File Created ***"));
        QApplication::beep();
        QApplication::beep();
    } else if (!util::Closing()) {
        shell::MsgBox(QStringLiteral("Error creating: ") + txtOutputFile_->Text(), shell::Information,
                      QStringLiteral("Error creating PDF"));
    }
    rt::DoEvents();
}

// The common path of Enter, menu, toolbar and timer. A call that comes in while a conversion runs
// is dropped, not queued. With closeAfter the window closes once Convert returns, also when it
// returned early, because Convert gives no result back.
void frmText2PDF::RunConvert(bool closeAfter)
{
    if (converting_)
        return;
    {
        // Clears the flag on every way out, an exception included; otherwise one failure would
        // block all later conversions. The inner block ends before CloseIfAsked is called, because
        // that method does nothing while the flag is set.
        struct Guard {
            bool& flag;
            ~Guard() { flag = false; }
        } guard{converting_};
        converting_ = true;
        Convert();
    }
    if (closeAfter)
        closeWhenDone_ = true;
    CloseIfAsked();
}

// Called at the end of both a conversion and a printing. If one ran inside the other, the inner
// end finds the other flag still set and leaves the close to the outer one.
void frmText2PDF::CloseIfAsked()
{
    if (closeWhenDone_ && !converting_ && !printing_) {
        // Cleared before the unloading, so that the request is carried out once.
        closeWhenDone_ = false;
        Unload(controls::FormCode);
    }
}

// ---- commands

void frmText2PDF::cmdEnter_Click()
{
    errortrap::TraceFrame frame(kText2PDFModule, QStringLiteral("Sub cmdEnter_Click"));
    frame.Do(10, [&] { RunConvert(false); });
}

// The window is unloaded by RunConvert afterwards, not here, because converting_ has to be cleared
// first.
void frmText2PDF::mnuCreateandClose_Click() { RunConvert(true); }

void frmText2PDF::mnuCreate_Click()
{
    errortrap::TraceFrame frame(kText2PDFModule, QStringLiteral("Sub mnuCreate_Click"));
    frame.Do(10, [&] { RunConvert(false); });
}

void frmText2PDF::mnuOpen_Click()
{
    errortrap::TraceFrame frame(kText2PDFModule, QStringLiteral("Sub mnuOpen_Click"));
    // Opens whatever name stands in the output field at this moment, which may differ from the
    // file created last.
    frame.Do(10, [&] { OpenPdf(txtOutputFile_->Text(), lblInfo_); });
}

void frmText2PDF::mnuExit_Click()
{
    errortrap::TraceFrame frame(kText2PDFModule, QStringLiteral("Sub mnuExit_Click"));
    frame.Do(10, [&] {
        // Does nothing during a conversion. During printing the unload is still asked for, and
        // Form_QueryUnload puts it off until the page is done.
        if (!converting_)
            Unload(controls::FormCode);
    });
}

// Blocked during a conversion, so that the fields and the producer keep their values until the run
// is over.
void frmText2PDF::mnuReset_Click()
{
    if (!converting_)
        ResetToDefaults();
}

void frmText2PDF::ResetToDefaults()
{
    txtAuthor_->SetText(CompanyLine());
    txtCreator_->SetText(CompanyLine());
    run_.strProducer = CompanyLine();
    qdlRotation_->SetListIndex(1);
    qdlFont_->SetListIndex(1);
    qdlLeft_->SetListIndex(kLeftDefault);
    qdlTop_->SetListIndex(kTopDefault);
    qdlFontSize_->SetListIndex(kFontSizeDefault);
    qdlVerticalSpacing_->SetListIndex(kSpacingDefault);
    qdlPageSize_->SetListIndex(1);
    txtKeywords_->SetText(QStringLiteral(" "));
    txtSubject_->SetText(QStringLiteral(" "));
    txtTitle_->SetText(QStringLiteral(" "));
    // Last, because it reads the lists set above. Selections made by the program do not recompute
    // the lines by themselves, so without this call the old number would stay. The defaults give
    // 66.
    FillLinesPerPage();
}

void frmText2PDF::tbrPDF_ButtonClick(int position)
{
    errortrap::TraceFrame frame(kText2PDFModule, QStringLiteral("Sub tbrPDF_ButtonClick"),
                                [] { return errortrap::TraceArgs().ToolbarButton().Text(); });
    frame.Do(10, [&] {
        switch (position) {
        case 1: mnuCreateandClose_Click(); break;
        case 2: mnuCreate_Click(); break;
        case 3: mnuOpen_Click(); break;
        case 4: mnuExit_Click(); break;
        case 5: mnuReset_Click(); break;
        case 6: mnuPrintScreen_Click(); break;
        default: break;
        }
    });
}

// Starts the automatic conversion at the first tick that finds the window visible and idle. The
// early returns leave the timer running, so a later tick tries again.
void frmText2PDF::tmrAutoCreatePDF_Timer()
{
    // The close shows the window on until it unloads it: no file is begun meanwhile.
    if (util::Closing() || !isVisible() || converting_ || printing_ || !buttons_[0]->isEnabled() ||
        !buttons_[1]->isEnabled())
        return;
    // A box open over the window (a question of its own or of anyone else) is left alone.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this)
        return;
    // One tick, one conversion: no tick that comes while it asks or writes starts another.
    tmrAutoCreatePDF_->SetEnabled(false);
    // Closes the window afterwards, as the Create PDF and Close command does.
    RunConvert(true);
}

void frmText2PDF::cmdDefault_Click()
{
    errortrap::TraceFrame frame(kText2PDFModule, QStringLiteral("Sub cmdDefault_Click"), QStringLiteral("()"));
    // Replaces the whole output name, not just its folder, by the one SetFileName proposed.
    frame.Do(10, [&] { txtOutputFile_->SetText(strDefaultOutputFile_); });
}

void frmText2PDF::cmdOpen_Click()
{
    errortrap::TraceFrame frame(kText2PDFModule, QStringLiteral("Sub cmdOpen_Click"));
    QString path;
    frame.Do(10, [&] {
        path = OpenDialog(this, QStringLiteral("RTF Files (*.rtf)|*.rtf|Text files (*.txt)|*.txt|All files (*.*)|*.*"),
                          QStringLiteral("Select a file to create as a PDF"), QString());
    });
    // A cancelled dialog gives an empty path, and both fields keep their text.
    if (path.isEmpty())
        return;
    frame.Do(20, [&] { txtFilename_->SetText(path); });
    frame.Do(30, [&] {
        const QString input = txtFilename_->Text();
        // Replaces the last three characters and keeps the point before them and the case:
        // "Notes.rtf" becomes "Notes.pdf". The output thus lies beside the chosen input.
        txtOutputFile_->SetText(input.left(qMax<qsizetype>(0, input.size() - 3)) + QStringLiteral("pdf"));
    });
}

void frmText2PDF::cmdSave_Click()
{
    errortrap::TraceFrame frame(kText2PDFModule, QStringLiteral("Sub cmdSave_Click"));
    QString path;
    frame.Do(10, [&] {
        path = SaveDialog(this, QStringLiteral("Portable Document Format files (*.pdf)|*.pdf"),
                          QStringLiteral("Output name of PDF file"), QString(), QString());
    });
    if (!path.isEmpty())
        frame.Do(20, [&] { txtOutputFile_->SetText(path); });
}

QString frmText2PDF::SaveDialog(QWidget* Form1, const QString& Filter, const QString& Title, const QString& InitDir,
                                const QString& DefaultFilename)
{
    (void)Form1;
    errortrap::TraceFrame frame(kText2PDFModule, QStringLiteral("Function SaveDialog"), [&] {
        return errortrap::TraceArgs()
            .Typed("Form1", "Form")
            .Value("Filter", Filter)
            .Value("Title", Title)
            .Value("InitDir", InitDir)
            .Value("DefaultFilename", DefaultFilename)
            .Text();
    });
    QString path;
    frame.Do(10, [&] {
        // Blanks are trimmed first, so that a name of blanks counts as a cancelled dialog and gets
        // no extension added.
        path = shell::GetSaveFileName(Title, InitDir, DefaultFilename, DialogFilter(Filter)).trimmed();
    });
    // A name typed without an extension takes the default one.
    if (!path.isEmpty() && !FilePart(path).contains(QLatin1Char('.')) && !path.endsWith(QLatin1Char('/')))
        path += QStringLiteral(".pdf");
    return path;
}

QString frmText2PDF::OpenDialog(QWidget* Form1, const QString& Filter, const QString& Title, const QString& InitDir)
{
    (void)Form1;
    errortrap::TraceFrame frame(kText2PDFModule, QStringLiteral("Function OpenDialog"), [&] {
        return errortrap::TraceArgs()
            .Typed("Form1", "Form")
            .Value("Filter", Filter)
            .Value("Title", Title)
            .Value("InitDir", InitDir)
            .Text();
    });
    QString path;
    frame.Do(10, [&] { path = shell::GetOpenFileName(Title, InitDir, DialogFilter(Filter)).trimmed(); });
    return path;
}

// Looks for the text box whose inner edit got the focus and calls its handler. The event is then
// passed on to the base class, so the edit still handles its own focus.
bool frmText2PDF::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        const std::pair<controls::ZRVTextBox*, void (frmText2PDF::*)()> handlers[] = {
            {txtAuthor_, &frmText2PDF::txtAuthor_GotFocus},       {txtCreator_, &frmText2PDF::txtCreator_GotFocus},
            {txtSubject_, &frmText2PDF::txtSubject_GotFocus},     {txtTitle_, &frmText2PDF::txtTitle_GotFocus},
            {txtKeywords_, &frmText2PDF::txtKeywords_GotFocus},   {txtFilename_, &frmText2PDF::txtFilename_GotFocus},
            {txtOutputFile_, &frmText2PDF::txtOutputFile_GotFocus},
        };
        for (const auto& [box, handler] : handlers)
            if (box && watched == box->findChild<QLineEdit*>())
                (this->*handler)();
    }
    return Form::eventFilter(watched, event);
}

void frmText2PDF::SelectAllOf(controls::ZRVTextBox* box)
{
    // After the click that gave the focus, which would place the caret.
    if (QLineEdit* edit = box->findChild<QLineEdit*>())
        QTimer::singleShot(0, edit, [edit] { edit->selectAll(); });
}

void frmText2PDF::txtAuthor_GotFocus()
{
    errortrap::TraceFrame frame(kText2PDFModule, QStringLiteral("Sub txtAuthor_GotFocus"), QStringLiteral("()"));
    frame.Do(10, [&] { SelectAllOf(txtAuthor_); });
}

void frmText2PDF::txtCreator_GotFocus()
{
    errortrap::TraceFrame frame(kText2PDFModule, QStringLiteral("Sub txtCreator_GotFocus"), QStringLiteral("()"));
    frame.Do(10, [&] { SelectAllOf(txtCreator_); });
}

void frmText2PDF::txtSubject_GotFocus()
{
    errortrap::TraceFrame frame(kText2PDFModule, QStringLiteral("Sub txtSubject_GotFocus"), QStringLiteral("()"));
    frame.Do(10, [&] { SelectAllOf(txtSubject_); });
}

void frmText2PDF::txtTitle_GotFocus()
{
    errortrap::TraceFrame frame(kText2PDFModule, QStringLiteral("Sub txtTitle_GotFocus"), QStringLiteral("()"));
    frame.Do(10, [&] { SelectAllOf(txtTitle_); });
}

void frmText2PDF::txtKeywords_GotFocus()
{
    errortrap::TraceFrame frame(kText2PDFModule, QStringLiteral("Sub txtKeywords_GotFocus"), QStringLiteral("()"));
    frame.Do(10, [&] { SelectAllOf(txtKeywords_); });
}

void frmText2PDF::txtFilename_GotFocus()
{
    errortrap::TraceFrame frame(kText2PDFModule, QStringLiteral("Sub txtFilename_GotFocus"), QStringLiteral("()"));
    frame.Do(10, [&] { SelectAllOf(txtFilename_); });
}

void frmText2PDF::txtOutputFile_GotFocus()
{
    errortrap::TraceFrame frame(kText2PDFModule, QStringLiteral("Sub txtOutputFile_GotFocus"), QStringLiteral("()"));
    frame.Do(10, [&] { SelectAllOf(txtOutputFile_); });
}

// ---- Print Screen

void frmText2PDF::mnuPrintScreen_Click()
{
    if (printing_)
        return;
    // Taken before anything lets events run, so the page shows the window as it was at the click.
    const QPixmap picture = ui::CaptureForm(this);
    {
        // Works like the guard in RunConvert: the flag falls on every way out, and the block ends
        // before CloseIfAsked looks at it.
        struct Guard {
            bool& flag;
            ~Guard() { flag = false; }
        } guard{printing_};
        printing_ = true;
        PrintFormPicture(picture);
    }
    CloseIfAsked();
}

// Waits while events go on being handled, so other commands and a close can arrive in the
// meantime. The monotonic clock keeps a change of the system time from shortening or stretching
// the wait. The seconds are widened to 64 bits before the multiplication, which therefore cannot
// overflow.
void frmText2PDF::WaitSeconds(int32_t seconds)
{
    const int64_t target = rt::MonotonicMs() + int64_t{seconds} * 1000;
    while (rt::MonotonicMs() <= target)
        rt::PumpBriefly(50);
}

void frmText2PDF::PrintFormPicture(const QPixmap& picture)
{
    try {
        WaitSeconds(1);
        // A close may have come in during the wait; at this point nothing has been sent to the
        // printer yet.
        if (util::Closing())
            return;
        printing::Printer& printer = printing::CurrentPrinter();
        // The flag stays set when the method leaves before EndDoc, so the next call skips the
        // orientation and the opening Print. Only a finished page clears it.
        if (!printStarted_) {
            if (printer.Orientation() != printing::PageOrientation::Portrait)
                printer.SetOrientation(printing::PageOrientation::Portrait);
            printer.Print({});
        }
        printStarted_ = true;

        // The picture's size in hundredths of a millimetre, taken as twips.
        const double w0 = ui::PictureWidth(picture);
        const double h0 = ui::PictureHeight(picture);
        // Both sizes are divisors just below, so neither may be zero. Written as a negation, the
        // test also turns away a size that is not a number.
        if (!(w0 > 0 && h0 > 0))
            return;
        const double pageWidth = printer.ScaleWidth();
        // Holds 1240 units of the page height back, so the picture is fitted into less than the
        // full page.
        const double room = printer.ScaleHeight() - 1240;
        // The steps by which the size grows and shrinks. A picture of 8000 by 4000 changes by 20
        // in width and 5 in height at each step.
        const double dw = RoundEven4(10 * w0 / h0);
        const double dh = RoundEven4(10 * h0 / w0);
        double w = w0;
        double h = h0;
        // Grows a picture that has space on the page until it passes the page or one and a half
        // times its size. The test comes before each step, so the result is one step too large: on
        // a page 11520 wide, 8000 grows to 11540. The loop below takes that back.
        if (room > h0 && pageWidth > w0)
            for (int n = 0; n < kMaxFitSteps && room >= h && pageWidth >= w && 1.5 * w0 >= w && 1.5 * h0 >= h; ++n) {
                w = RoundEven(w + dw);
                h = RoundEven(h + dh);
            }
        // Shrinks until the picture is truly smaller than the page in both directions: 11540 goes
        // to 11520, which equals the width and is not enough, then to 11500. It also serves
        // pictures that were too large from the start. If a side reaches zero or the steps run
        // out, nothing is painted.
        for (int n = 0; !(room > h && pageWidth > w); ++n) {
            if (n >= kMaxFitSteps || w <= 0 || h <= 0)
                return;
            w = RoundEven(w - dw);
            h = RoundEven(h - dh);
        }
        printer.PaintPicture(picture.toImage(), 0, 0, w, h);
        // Ends the document, which completes the page; after that the flag is cleared so that the
        // next printing sets up a new one.
        printer.EndDoc();
        printStarted_ = false;
    } catch (const rt::RuntimeError&) {
        // No printer, or printing failed: no page and no message.
    }
}

}  // namespace pdf
