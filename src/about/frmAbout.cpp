/*
 * Runs the about window: builds its controls in code, fills them with version, session and
 * connection texts, and lists the Accvel entries and the control centre's program files in two
 * grids. Loading goes through LoadSteps, which fills strAccvelList_ and typFileInfoList_ before it
 * tells the grids their sizes; the grids then ask for headers and cells through signals answered
 * from those lists. What the window needs from outside (connection, window lock, picture output)
 * is set beforehand through three setters and tested before use. Most handlers run their work as a
 * numbered step of a TraceFrame, which takes the failures.
 */
#include "about/frmAbout.h"

#include "about/RegistryReaders.h"
#include "about/SaveUserInfo.h"
#include "errortrap/DavuZedi.h"
#include "errortrap/TraceFrame.h"
#include "hostlink/HostLinkGlobals.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/controls/ZRVTextBox.h"
#include "platform/kernel/ZRVCollection.h"
#include "platform/registry/MachineHive.h"
#include "platform/rqm/Record.h"
#include "platform/runtime/App.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Paths.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Strings.h"
#include "platform/shell/MsgBox.h"
#include "platform/shell/OpenFolder.h"
#include "session/SessionSeam.h"
#include "session/SessionState.h"
#include "session/ZRVClass.h"
#include "session/modZRVEXERequired.h"
#include "util/FileUtils.h"
#include "util/SmallUtils.h"
#include "util/UtilState.h"

#include <QAction>
#include <QByteArray>
#include <QCursor>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QClipboard>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QString>
#include <QTabWidget>
#include <QVariant>
#include <optional>
#include <algorithm>
#include <exception>
#include <initializer_list>
#include <memory>

namespace about {

namespace {

using controls::PlaceTwips;

const QString kAboutForm = QStringLiteral("frmAbout");
// The version panel's handlers name the window's source file, extension and all.
const QString kAboutSourceFile = QStringLiteral("frmAbout.frm");
// Package sections come joined with the same pair, so FirstLine can cut them at it, and the text
// for the clipboard and the file is built with it.
const QString kAboutCrLf = QStringLiteral("\r\n");

// The window's smallest size and its design size, in twips.
constexpr int kMinWidth = 8040;
constexpr int kMinHeight = 8200;
constexpr int kDesignWidth = 13005;
// Both design measures lie above the minimum, so the size the constructor sets passes through
// LayOut without being enlarged.
constexpr int kDesignHeight = 8850;

// The three holders below keep their object in a function-local static, so it exists from the
// first use, whatever the order in which other static objects start. There is one of each for the
// whole program, shared by all instances of the window, and it may be empty: callers test it
// before calling.
ConnectionSource& Connection()
{
    static ConnectionSource source;
    return source;
}

// Holds the capture, print, save and wait functions. They are set together but tested one by one
// at the place of use, so a partly filled set still serves the buttons whose functions are there.
WindowServices& Services()
{
    static WindowServices services;
    return services;
}

// The stored function is called with false to lock the windows and with true to unlock them;
// LoadAccvelEntries makes the two calls as a pair.
WindowLocker& Locker()
{
    static WindowLocker locker;
    return locker;
}

// The header of the parameters column: the digits 1 to 9 and 0, seven times.
QString ParameterRuler() { return QStringLiteral("1234567890").repeated(7); }

// Qt measures in pixels while the layout figures are twips. LayOut turns measured sizes into twips
// with this, calculates, and converts back when it sets them.
int Tw(int pixels) { return controls::PixelsToTwips(pixels); }

QFont Font(const QString& family, double points, bool bold = false, bool italic = false)
{
    QFont f(family);
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

// The part of a text before its first CR LF pair.
QString FirstLine(const QString& text)
{
    // "7.1", CR LF, "more" gives "7.1". A text without the pair comes back whole, and one that
    // begins with it gives an empty text.
    const qsizetype at = text.indexOf(kAboutCrLf);
    return at < 0 ? text : text.left(at);
}

// Trailing blanks removed, every other blank a caret, blank-filled or cut to the width.
QString Careted(const QString& field, int width)
{
    // The order counts: trimming first keeps trailing blanks from becoming carets, and filling
    // last keeps the padding blank. "A B  " at width 5 becomes "A^B" and then "A^B" with two
    // blanks; at width 2 it is cut to "A^".
    QString s = rt::RTrim(QStringView(field));
    s.replace(QLatin1Char(' '), QLatin1Char('^'));
    return s.leftJustified(width, QLatin1Char(' '), true);
}

// Characters start to start + length - 1 (from 1), positions past the end as blanks.
QString Slice(const QString& text, int start, int length)
{
    // Slice("ABC", 2, 4) takes "BC" and fills it to "BC" and two blanks, so the result has the
    // asked length even for an empty text. Columns built from it therefore stay in line.
    return rt::Mid(QStringView(text), start, length).leftJustified(length, QLatin1Char(' '), true);
}

}  // namespace

// A later call replaces the earlier function, and an empty one switches the service off again,
// since each use tests for it. The window reads the holder when it needs the value, so a change
// takes effect at the next use.
void SetConnectionSource(ConnectionSource source) { Connection() = std::move(source); }
void SetWindowLocker(WindowLocker locker) { Locker() = std::move(locker); }
void SetWindowServices(WindowServices services) { Services() = std::move(services); }

namespace text {

// Stands above UnitsRuler and must match it in width. The 20 blanks cover the 11 characters
// "12345678 - " and parameter positions 1 to 9, so the first "1" is over position 10. Six digits
// of ten cover 10 to 69 and the closing "7" is over 70, which makes 81 characters in both lines.
QString TensRuler()
{
    QString s(20, QLatin1Char(' '));
    for (char digit = '1'; digit <= '6'; ++digit)
        s += QString(10, QLatin1Char(digit));
    return s + QLatin1Char('7');
}

// The opening part mirrors EntryLine, which puts eight program characters and " - " before the
// parameters. A change to that layout has to be made here and in TensRuler as well.
QString UnitsRuler() { return QStringLiteral("12345678 - ") + QStringLiteral("1234567890").repeated(7); }

// Takes the entries without the filler element that strAccvelList_ keeps at index 0. An empty list
// still gives the two ruler lines.
QString AccvelTable(const QList<QByteArray>& entries)
{
    QString t = TensRuler() + kAboutCrLf + UnitsRuler() + kAboutCrLf;
    int counter = 0;
    for (const QByteArray& entry : entries) {
        // The units ruler comes back after each four entries, but just when another entry follows:
        // the fifth entry brings the counter to 5, so the ruler is written and the counter
        // restarts at 1 for that entry. Rulers thus stand before entries 5, 9 and 13, and none
        // closes the table.
        if (++counter == 5) {
            counter = 1;
            t += UnitsRuler() + kAboutCrLf;
        }
        t += EntryLine(entry) + kAboutCrLf;
    }
    return t;
}

QByteArray Entry(const QByteArray& program, const QByteArray& parms)
{
    // The program is filled or cut to 8 bytes so that the parameters begin at position 9. The 90
    // blanks bring even an entry without parameters to 98 bytes, past position 96, the last one
    // that EntryLine reads. Program "AB" with parameters "X" gives "AB", six blanks, "X" and 90
    // blanks, 99 bytes in all.
    return (program + QByteArray(8, ' ')).left(8) + parms + QByteArray(90, ' ');
}

// Cuts a fixed-position entry into the grid's columns, counting from 1: program at 1 to 8,
// parameters from 9, origin from 81, name, user or district from 89. An entry without bytes gives
// blank cells of the usual width, and an unknown column gives an empty text.
QString AccvelCell(const QByteArray& bytes, int column)
{
    // Windows-1252 has one byte per character, so the positions in the text are the same as in the
    // bytes. A conversion to a multi-byte set before this point would shift the columns.
    const QString entry = rt::FromCp1252(bytes);
    switch (column) {
    case 1: return Slice(entry, 1, 8);
    // Everything from position 9 on is trimmed before the cut to 70, so when there is text at
    // position 81 or later, the blanks that fill the parameters show as carets. EntryLine cuts to
    // 70 first and shows that same filling as blanks.
    case 2: return Careted(rt::Mid(QStringView(entry), 9), 70);
    case 3: return rt::RTrim(rt::Mid(QStringView(entry), 81)).leftJustified(8, QLatin1Char(' '), true);
    case 4: return rt::RTrim(rt::Mid(QStringView(entry), 89)).leftJustified(8, QLatin1Char(' '), true);
    default: return {};
    }
}

// Gives one entry as a line for the copied text and the user information file. Program and
// parameters have carets for their inner blanks, while origin and name keep theirs, as these go
// through Slice rather than Careted.
QString EntryLine(const QByteArray& bytes)
{
    const QString entry = rt::FromCp1252(bytes);
    return Careted(rt::Left(QStringView(entry), 8), 8) + QStringLiteral(" - ") + Careted(rt::Mid(QStringView(entry), 9, 70), 70)
           + QStringLiteral(" - Origin:") + Slice(entry, 81, 8) + QStringLiteral(" - Name/User/DI:") + Slice(entry, 89, 8);
}

}  // namespace text

frmAbout::frmAbout() : controls::Form(QStringLiteral("frmAbout"))
{
    // A title and no close box: the window leaves only through OK, which hides it. Its
    // border is fixed: the user cannot drag it to another size.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("About"));
    setFont(Font(QStringLiteral("Arial"), 8.25));
    BuildControls();
    // BuildControls has to run first, because it creates menuBar_, whose height is added here. The
    // design height covers the area below the bar, where the controls' places are measured from.
    setFixedSize(controls::TwipsToPixels(kDesignWidth), controls::TwipsToPixels(kDesignHeight) + menuBar_->height());
}

// Creates the controls once, from the constructor, with places in twips on the design size.
// Widgets get the window or one of its frames as parent, so Qt deletes them with it. The last step
// moves the window's direct children down below the menu bar, so a control added to the window has
// to be created before that step.
void frmAbout::BuildControls()
{
    const QFont buttonFont = Font(QStringLiteral("MS Sans Serif"), 8.25);
    const auto button = [&](const QString& name, const QString& caption, int l, int t, int w, int h) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setFont(buttonFont);
        PlaceTwips(b, l, t, w, h);
        return b;
    };

    picBigIcon_ = new QLabel(this);
    picBigIcon_->setObjectName(QStringLiteral("picBigIcon"));
    PlaceTwips(picBigIcon_, 0, 0, 255, 135);

    // The label is registered under its index and given the parent it is drawn in. lblabout_ thus
    // spans two places: some labels sit on the window itself, others inside the first tab's frame,
    // and code that uses lblabout_(i) need not know which.
    const auto label = [this](int index, int l, int t, int w, int h, QWidget* parent) {
        QLabel* lbl = lblabout_.Add(index, new QLabel(parent));
        PlaceTwips(lbl, l, t, w, h);
        return lbl;
    };
    label(0, 120, 60, 4935, 315, this);
    label(1, 120, 420, 4935, 315, this);
    label(7, 60, 5820, 4935, 315, this);
    label(8, 120, 6240, 4935, 315, this);
    label(2, 60, 6780, 4935, 1275, this)->setWordWrap(true);

    // The maker's name in six labels: initials large, the rest smaller.
    const struct {
        int index;
        const char* text;
        bool initial;
        int left;
    } nameParts[] = {{0, "S", true, 5460}, {1, "karnel", false, 5700}, {2, "P", true, 6600},
                     {3, "roject", false, 6840}, {4, "T", true, 7740}, {8, "eam", false, 7980}};
    // The index is the number the click handlers receive. Index 3 is the part whose double click
    // offers the test error, so renumbering these labels moves that function to another one.
    for (const auto& part : nameParts) {
        QLabel* lbl = label1_.Add(part.index, new QLabel(QString::fromLatin1(part.text), this));
        lbl->setFont(part.initial ? Font(QStringLiteral("Arial"), 13.5, true, true) : Font(QStringLiteral("Arial"), 9.75, true));
        PlaceTwips(lbl, part.left, part.initial ? 60 : 195, part.initial ? 240 : 900, part.initial ? 435 : 300);
    }

    qtbSearchAccvel_ = new controls::ZRVTextBox(this);
    qtbSearchAccvel_->setObjectName(QStringLiteral("qtbSearchAccvel"));
    PlaceTwips(qtbSearchAccvel_, 3180, 960, 4635, 315);
    // Hidden from the start, as the window opens on the first tab; SSTab1_Click shows the box, and
    // the list button with it, on the ACCVEL tab.
    qtbSearchAccvel_->setVisible(false);
    cmdList_ = button(QStringLiteral("cmdList"), QStringLiteral("List User Security for this program"), 8040, 960, 2595, 315);
    cmdList_->setVisible(false);
    cmdSysinfo_ = button(QStringLiteral("cmdSysinfo"), QStringLiteral("&System Info"), 10740, 60, 1095, 500);
    connect(cmdSysinfo_, &QPushButton::clicked, this, [this] { cmdSysinfo_Click(); });
    cmdRefresh_ = button(QStringLiteral("cmdRefresh"), QStringLiteral("Refresh Accvel"), 10740, 600, 1095, 500);
    // Starts disabled for the same reason as the hidden search box. SSTab1_Click enables it on the
    // ACCVEL tab, while the window's other buttons work on any tab.
    cmdRefresh_->setEnabled(false);
    cmdOK_ = button(QStringLiteral("cmdOK"), QStringLiteral("&OK"), 11880, 60, 1095, 500);
    connect(cmdOK_, &QPushButton::clicked, this, [this] { cmdOK_Click(); });

    sstab1_ = new QTabWidget(this);
    sstab1_->setObjectName(QStringLiteral("SSTab1"));
    sstab1_->setFont(Font(QStringLiteral("Arial"), 8.25));
    PlaceTwips(sstab1_, 60, 1320, 12915, 4395);
    const struct {
        const char* caption;
        int width;
        int height;
    } tabs[] = {{"&Program Info", 12795, 3555}, {"Package &Info", 12795, 3975}, {"&ACCVEL", 12795, 3975},
                {"Lo&gging", 8175, 3975}, {"&Diagnostics", 12735, 3975}};
    // Page number and frame index are the same number, and other code counts on it: 1 is the
    // package tab, 2 the ACCVEL tab, and 3 and 4 are the pages LoadSteps hides. A new tab in
    // between would shift all of these.
    for (int i = 0; i < 5; ++i) {
        // The page has no parent until addTab below hands it to the tab widget, which owns it from
        // then on. The frame is the page's child and goes with it.
        auto* page = new QWidget;
        auto* frame = fraInfo_.Add(i, new QFrame(page));
        // The frames show no caption, so their bold italic face would only reach the
        // controls inside them, which keep the window's own.
        frame->setFrameShape(QFrame::NoFrame);
        PlaceTwips(frame, 60, 60, tabs[i].width, tabs[i].height);
        sstab1_->addTab(page, QString::fromLatin1(tabs[i].caption));
    }

    // The information panel: nine centred labels down the left edge of the first frame.
    const struct {
        int index;
        int top;
        int width;
    } panel[] = {{3, 60, 4935},     {4, 405, 4935},   {5, 765, 4935},    {6, 1125, 4935}, {9, 1485, 4935},
                 {10, 1845, 9075}, {11, 2205, 8955}, {13, 2565, 9255}, {14, 2925, 4935}};
    // UserInfoFileContent writes the captions of these same nine indexes with the index in the
    // key, so renumbering a label here changes a file that another program reads.
    for (const auto& p : panel) {
        QLabel* lbl = label(p.index, 0, p.top, p.width, 315, fraInfo_(0));
        lbl->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        lbl->setFont(Font(QStringLiteral("MS Sans Serif"), 8));
    }

    // The package panel: install type and build in a row, the title, the text or grid, the options.
    QFrame* pkg = fraInfo_(1);
    const struct {
        int index;
        const char* caption;
        int left;
        int width;
    } versionLabels[] = {{2, "Install Type:", 0, 1000}, {1, "", 1060, 1500}, {4, "Build Date/Time:", 3000, 1300},
                         {3, "", 4360, 4000}};
    for (const auto& v : versionLabels)
        PlaceTwips(lblVersion_.Add(v.index, new QLabel(QString::fromLatin1(v.caption), pkg)), v.left, 0, v.width, 255);
    QLabel* title = lblVersion_.Add(0, new QLabel(QStringLiteral("ZRV description"), pkg));
    title->setAlignment(Qt::AlignHCenter);
    PlaceTwips(title, 0, 280, 12745, 255);
    txtZRVVersion_ = new QPlainTextEdit(pkg);
    txtZRVVersion_->setObjectName(QStringLiteral("txtZRVVersion"));
    txtZRVVersion_->setReadOnly(true);
    txtZRVVersion_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The text box and the grid below it have the same place and size. ShowVersionInfo shows one
    // and hides the other, and LayOut resizes both, so that neither looks out of place when its
    // turn comes.
    PlaceTwips(txtZRVVersion_, 0, 540, 12745, 3085);
    qdgFileInfo_ = new controls::ZRVDataGrid(pkg);
    qdgFileInfo_->setObjectName(QStringLiteral("qdgFileInfo"));
    qdgFileInfo_->SetGridFont(Font(QStringLiteral("Tahoma"), 8.25));
    qdgFileInfo_->SetHeaderFont(Font(QStringLiteral("Tahoma"), 8.25, true));
    PlaceTwips(qdgFileInfo_, 0, 540, 12745, 3085);
    qdgFileInfo_->setVisible(false);
    // The setup object is passed by reference and filled in place by the handler. The connection
    // must therefore stay a direct one: the answer has to be there when the signal returns to the
    // grid.
    connect(qdgFileInfo_, &controls::ZRVDataGrid::FetchColumnSetup, this,
            [this](controls::GridColumnSetup& setup) { qdgFileInfo_FetchColumnSetup(setup); });
    connect(qdgFileInfo_, &controls::ZRVDataGrid::FetchCellValue, this,
            [this](int column) { qdgFileInfo_FetchCellValue(column); });
    const char* options[] = {"Package Description", "Site Description", "Users", "Patch History", "File Versions"};
    for (int i = 0; i < 5; ++i)
        PlaceTwips(optVersion_.Add(i, new QRadioButton(QString::fromLatin1(options[i]), pkg)), i * 2000, 3725, 1900, 255);
    optVersion_(0)->setChecked(true);
    // The signal is clicked, which setChecked does not send, so choosing option 0 in code above
    // shows nothing by itself. LoadSteps calls ShowVersionInfo once for the first display, and
    // from then on the user's clicks do.
    optVersion_.ConnectIndexed(&QRadioButton::clicked, this, [this](int index, bool) {
        errortrap::TraceFrame frame(kAboutSourceFile, QStringLiteral("Sub optVersion_Click"),
                                    [index] { return errortrap::TraceArgs().Value("Index", index).Text(); });
        frame.Do(1, [this] { ShowVersionInfo(); });
    });

    BuildLoggingTab();
    BuildDiagnosticsTab();

    qdgAccvel_ = new controls::ZRVDataGrid(fraInfo_(2));
    qdgAccvel_->setObjectName(QStringLiteral("qdgAccvel"));
    qdgAccvel_->SetGridFont(Font(QStringLiteral("Courier New"), 8.25));
    qdgAccvel_->SetHeaderFont(Font(QStringLiteral("Courier New"), 8.25, true));
    // The pop-up menu speaks of the active row, so a right click has to move to the row under the
    // pointer before the menu is shown.
    qdgAccvel_->SetChangeCellOnRightClick(true);
    PlaceTwips(qdgAccvel_, 0, 0, 12795, 3885);
    connect(qdgAccvel_, &controls::ZRVDataGrid::FetchColumnSetup, this,
            [this](controls::GridColumnSetup& setup) { qdgAccvel_FetchColumnSetup(setup); });
    connect(qdgAccvel_, &controls::ZRVDataGrid::FetchCellValue, this,
            [this](int column) { qdgAccvel_FetchCellValue(column); });
    connect(qdgAccvel_, &controls::ZRVDataGrid::MouseUp, this, [this](int b, int, float, float) { qdgAccvel_MouseUp(b); });
    // A row made current names its id in both entries that open the manual at it.
    connect(qdgAccvel_, &controls::ZRVDataGrid::ColumnOrRowChange, this, [this](int, int, int, int) { OpenManualAtRow(); });
    qtbSearchAccvel_->SetCaption(QStringLiteral("Search for Accvel or parameters:"));
    qtbSearchAccvel_->SetToolTipText(QStringLiteral("Search for partial match on Accvel ID or Parameters."));
    connect(qtbSearchAccvel_, &controls::ZRVTextBox::Change, this, [this] { qtbSearchAccvel_Change(); });

    menuBar_ = new QMenuBar(this);
    menuBar_->setObjectName(QStringLiteral("menuBar"));
    mnuOptions_ = menuBar_->addMenu(QStringLiteral("Options"));
    mnuOptions_->setObjectName(QStringLiteral("mnuOptions"));
    // An action with a key is added to the window as well as to its menu, so the key works while
    // the menu is closed. The pop-up entries pass no key and just name it in their caption: Qt
    // treats one key on two active actions as ambiguous and triggers neither.
    const auto action = [this](QMenu* menu, const char* name, const QString& caption, const QKeySequence& key) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WindowShortcut);
            addAction(a);
        }
        return a;
    };
    mnuAccvel_ = action(mnuOptions_, "mnuAccvel", QStringLiteral("Open PLOV Manual to ACCVEL: "), QKeySequence(Qt::CTRL | Qt::Key_F1));
    mnuPLOV_ = action(mnuOptions_, "mnuPLOV", QStringLiteral("Open Modules\\Tasks (PLOV) Security Manual"), QKeySequence(Qt::Key_F1));
    mnuDocs_ = action(mnuOptions_, "mnuDocs", QStringLiteral("Open Documentation Menu"), QKeySequence(Qt::Key_F2));
    // Stays hidden, like its twin in the pop-up menu, until OpenManualAtRow has an entry to name
    // in the caption.
    mnuAccvel_->setVisible(false);
    mnuPopUpRoot_ = new QMenu(QStringLiteral("Pop Up Menu"), this);
    mnuPopUpRoot_->setObjectName(QStringLiteral("mnuPopUpRoot"));
    mnuPopUpAccvel_ = action(mnuPopUpRoot_, "mnuPopUpAccvel", QStringLiteral("Open PLOV Manual to Accvel:   [Ctrl+F1]"), {});
    mnuPopUpPLOV_ = action(mnuPopUpRoot_, "mnuPopUpPLOV", QStringLiteral("Open PLOV Manual  [F1]"), {});
    mnuPopUpDocs_ = action(mnuPopUpRoot_, "mnuPopUpDocs", QStringLiteral("Open Documentation Menu  [F2]"), {});
    mnuPopUpAccvel_->setVisible(false);
    // The id is read from the active row when the entry is chosen, not taken from the caption.
    // Cells are blank-filled to eight characters, hence the trim: a cell with "ABC" and five
    // blanks asks for "abc". Without rows the request goes out with an empty key.
    const auto manualAtId = [this] {
        const QString id = qdgAccvel_->RowTotal() > 1 ? qdgAccvel_->CellText(qdgAccvel_->ActiveRow(), 1) : QString();
        HelpRequest(QStringLiteral("open"), QStringLiteral("plov"), rt::Trim(QStringView(id)).toLower(), QStringLiteral("us"));
    };
    const auto manual = [this] { HelpRequest(QStringLiteral("open"), QStringLiteral("plov"), {}, {}); };
    const auto docs = [this] { HelpRequest(QStringLiteral("showmain"), {}, {}, {}); };
    for (QAction* a : {mnuAccvel_, mnuPopUpAccvel_})
        connect(a, &QAction::triggered, this, manualAtId);
    for (QAction* a : {mnuPLOV_, mnuPopUpPLOV_})
        connect(a, &QAction::triggered, this, manual);
    for (QAction* a : {mnuDocs_, mnuPopUpDocs_})
        connect(a, &QAction::triggered, this, docs);
    connect(cmdRefresh_, &QPushButton::clicked, this, [this] { cmdRefresh_Click(); });
    connect(cmdList_, &QPushButton::clicked, this, [this] { cmdList_Click(); });

    line1_ = new QFrame(this);
    line1_->setObjectName(QStringLiteral("Line1"));
    line1_->setFrameShape(QFrame::HLine);
    PlaceTwips(line1_, 240, 6660, 4560, 15);

    picture1_ = new QLabel(this);
    picture1_->setObjectName(QStringLiteral("Picture1"));
    PlaceTwips(picture1_, 9840, 5760, 1515, 2595);

    cmdPrint_ = button(QStringLiteral("cmdPrint"), QStringLiteral("Print Screen"), 11460, 5820, 1515, 555);
    cmdSave_ = button(QStringLiteral("cmdSave"), QStringLiteral("Save screen to file"), 11460, 6420, 1515, 555);
    cmdVersionCopy_ = button(QStringLiteral("cmdVersionCopy"),
                             QStringLiteral("Copy version, package and accvel info to clipboard and file"), 11460, 7020,
                             1515, 915);
    connect(cmdVersionCopy_, &QPushButton::clicked, this, [this] { cmdVersionCopy_Click(); });
    command1_ = button(QStringLiteral("Command1"), QStringLiteral("Grid Output"), 11460, 7980, 1515, 555);
    cmdCapture_ = button(QStringLiteral("cmdCapture"), QStringLiteral("Capture Screen"), 11460, 8580, 1515, 255);
    // The recording hand-off reports its own failures; this handler adds nothing.
    connect(cmdCapture_, &QPushButton::clicked, this, [] { util::StartRecordMyScreen(); });
    connect(command1_, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(cmdPrint_, &QPushButton::clicked, this, [this] { cmdPrint_Click(); });
    connect(cmdSave_, &QPushButton::clicked, this, [this] { cmdSave_Click(); });

    // Connected after the pages are in place, because QTabWidget sends currentChanged when it gets
    // its first page, and SSTab1_Click would then run in the middle of the building.
    connect(sstab1_, &QTabWidget::currentChanged, this, [this](int) { SSTab1_Click(); });

    // The name labels, the title and the two pictures open the web page on a click; the
    // other information labels take their clicks too, and do nothing with them.
    for (QWidget* w : std::initializer_list<QWidget*>{lblabout_(0), picture1_, picBigIcon_}) {
        // A QLabel sends no clicked signal, so the clicks are picked up as raw mouse events in
        // eventFilter, which works out which handler to call.
        w->installEventFilter(this);
        w->setCursor(Qt::WhatsThisCursor);
    }
    // Index 0 has its filter from the loop above, together with the cursor that marks a clickable
    // label; these get the filter alone.
    for (const auto& [index, lbl] : lblabout_.Members())
        if (index != 0)
            lbl->installEventFilter(this);
    for (const auto& [index, lbl] : label1_.Members()) {
        lbl->installEventFilter(this);
        lbl->setCursor(Qt::WhatsThisCursor);
    }

    // The menu bar sits above the client area, where the places above are measured from.
    const int menuHeight = menuBar_->sizeHint().height();
    menuBar_->setGeometry(0, 0, controls::TwipsToPixels(kDesignWidth), menuHeight);
    // Direct children are enough: controls inside a frame move with it, and shifting them too
    // would count the menu height twice. The bar stays at the top, and the pop-up menu is a window
    // of its own with its own place.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child != menuBar_ && child != mnuPopUpRoot_)
            child->move(child->x(), child->y() + menuHeight);
}

void frmAbout::Form_Load() { LoadSteps(); }

// Does the same as ReloadForm and Form_Load, but as a step of a trace frame. An exception from
// LoadSteps is handled here, while in the other two it goes on to the caller.
void frmAbout::ReloadMe()
{
    errortrap::TraceFrame frame(kAboutForm, QStringLiteral("Sub ReloadMe"), QStringLiteral("()"));
    frame.Do(1, [this] { LoadSteps(); });
}

void frmAbout::ReloadForm() { LoadSteps(); }

// Fills the whole window and can run again on a loaded one. The parts are in separate rt::Quietly
// calls, and several build on earlier ones: the names are put into labels 9 and 13 before their
// headings, and the lists are read before the first tab is shown.
void frmAbout::LoadSteps()
{
    const rt::AppInfo& app = rt::App();
    const QString package = PackageFile();
    // Just the first line of each section goes into the title bar, as a section can run over many
    // lines. This stands outside the Quietly calls, so an exception here leaves LoadSteps before
    // any list is filled.
    SetCaption(QStringLiteral("About ZRV/VORDA ") + app.Title + QStringLiteral(" - Software Version: ")
               + FirstLine(GetFieldFromPackage(package, QStringLiteral("$version"))) + QLatin1Char(' ')
               + FirstLine(GetFieldFromPackage(package, QStringLiteral("$Build Date And Time"))));
    move(0, 0);

    rt::Quietly([&] {
        const QString work = util::Util().strUserFilesFolder + QStringLiteral("/temp/");
        qdgAccvel_->SetOutputFolder(work);
        qdgFileInfo_->SetOutputFolder(work);
    });
    rt::Quietly([&] { GetFileInfo(); });
    rt::Quietly([&] {
        // A variable rather than a literal, because LoadAccvelEntries takes a non-const reference.
        // False is the ordinary load; cmdRefresh_Click passes true.
        bool refresh = false;
        LoadAccvelEntries(refresh);
    });
    // The rights of the two hidden tabs.
    rt::Quietly([&] { LoggingRights(); });
    rt::Quietly([&] {
        // Disabled first and enabled afterwards, so without a session, or when asking for the
        // right throws, the frame stays disabled.
        fraInfo_(4)->setEnabled(false);
        if (session::ZRVClass* z = session::Zrv(); z && z->booCanLoadTest())
            fraInfo_(4)->setEnabled(true);
    });
    rt::Quietly([&] {
        lblabout_(0)->setText(QStringLiteral("ZRV/VORDA ") + app.Title);
        lblabout_(0)->setAlignment(Qt::AlignHCenter);
        lblabout_(0)->setFont(Font(QStringLiteral("Arial"), 10, true));
        lblabout_(1)->setText(QStringLiteral("Copyright (c) the Skarnel project. All rights reserved."));
        lblabout_(1)->setAlignment(Qt::AlignHCenter);
        lblabout_(1)->setFont(Font(QStringLiteral("Arial"), 8));
    });
    rt::Quietly([&] {
        // The compiled program shows its base name and three numbers: "about.exe" with 2, 5 and 31
        // gives "about: 2.5.31".
        lblabout_(3)->setText(errortrap::RunningCompiled()
                                  ? QFileInfo(app.EXEName).completeBaseName() + QStringLiteral(": ")
                                        + QString::number(app.Major) + QLatin1Char('.') + QString::number(app.Minor)
                                        + QLatin1Char('.') + QString::number(app.Revision)
                                  : QStringLiteral("Running in Dev Mode"));
    });
    rt::Quietly([&] {
        // The server's information is one text with fixed positions, counted from 1: label 4 takes
        // 1 to 8, 11 to 17 and 30 to 49, and label 5 takes the connection ID at 25 to 29. A text
        // that ends early leaves the later parts short.
        const QString info = hostlink::HostLink().gstrServerInfo;
        lblabout_(4)->setText(QStringLiteral(" Server: ") + rt::RTrim(rt::Left(QStringView(info), 8)) + QLatin1Char(' ')
                              + rt::RTrim(rt::Mid(QStringView(info), 11, 7)) + QLatin1Char(' ')
                              + rt::Mid(QStringView(info), 30, 20));
        lblabout_(5)->setText(QStringLiteral("Connection ID : ") + rt::Mid(QStringView(info), 25, 5));
    });
    rt::Quietly([&] { lblabout_(6)->setText(QString()); });
    rt::Quietly([&] {
        lblabout_(9)->setText(QString());
        for (int i : {9, 10, 11, 13, 14}) {
            lblabout_(i)->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
            lblabout_(i)->setFont(Font(QStringLiteral("MS Sans Serif"), 8));
        }
    });
    // One blank ID is enough to suppress the rights mark. With both present the mark says W or R
    // after gbooModuleWrite. Form_Activate works it out again in the same way, since these session
    // values can change while the window is loaded.
    const bool blankIds = util::IsBlank(rt::Trim(QStringView(session::gstrSecurityApp)))
                          || util::IsBlank(rt::Trim(QStringView(session::gstrSecurityModule)));
    const QString mark = blankIds                    ? QStringLiteral(" ")
                         : session::gbooModuleWrite ? QStringLiteral(" GS: W")
                                                    : QStringLiteral(" GS: R");
    rt::Quietly([&] {
        // DistrictLine uses the same pointer without a test of its own, so its call has to stay
        // inside this condition.
        if (session::SessionServices* zrv = session::gZRVClass) {
            lblabout_(9)->setText(rt::RTrim(QStringView(zrv->strUserName())));
            lblabout_(10)->setText(DistrictLine(mark));
            lblabout_(13)->setText(rt::RTrim(QStringView(zrv->strServerUserName())));
        }
    });
    rt::Quietly([&] {
        // The step before has put the bare names into labels 9 and 13, and here they get their
        // headings, so the two steps cannot change places. Without a session, label 9 holds the
        // empty text set further up and shows its heading alone.
        lblabout_(9)->setText(QStringLiteral("Client User: ") + lblabout_(9)->text());
        lblabout_(13)->setText(QStringLiteral("Server User: ") + lblabout_(13)->text());
        // The first parentheses fetch the stored source and the second call it. Without a source
        // both texts are empty, and the line still appears with its headings.
        const std::pair<QString, QString> link = Connection() ? Connection()() : std::pair<QString, QString>();
        const errortrap::SessionTexts& s = errortrap::DavuZedi().session;
        lblabout_(11)->setText(QStringLiteral("Server: ") + link.first + QStringLiteral("  Port: ") + link.second
                               + QStringLiteral("   Max Connection Wait: ") + s.strConnectionWaitTime
                               + QStringLiteral("   Keep Alive: ") + s.strKeepAliveSeconds
                               + QStringLiteral("   Server Data Type: ") + s.strServerDataType);
        lblabout_(14)->setText(QStringLiteral("Current Date/Time: ")
                               + rt::WallNow().toString(QStringLiteral("MM/dd/yyyy HH:mm:ss")));
    });
    rt::Quietly([&] {
        lblabout_(7)->setText(QStringLiteral("Skarnel terms of use: ") + QString::fromLatin1(kProjectWebAddress));
        lblabout_(7)->setFont(Font(QStringLiteral("Arial"), 8));
        lblabout_(8)->setText(QStringLiteral("Skarnel is free to use within the district that installed it."));
        lblabout_(8)->setAlignment(Qt::AlignHCenter);
        lblabout_(8)->setFont(Font(QStringLiteral("Arial"), 2));
        lblabout_(2)->setText(QStringLiteral("Skarnel (c) the Skarnel project. Written for the district's own use."));
        lblabout_(2)->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        lblabout_(2)->setFont(Font(QStringLiteral("Arial"), 2));
    });
    rt::Quietly([&] {
        // The first tab is selected before tabs 3 and 4 are hidden, so the current tab is never
        // one of those being hidden. If the window stood on another tab, the change also runs
        // SSTab1_Click, which puts the ACCVEL controls away.
        sstab1_->setCurrentIndex(0);
        ShowVersionInfo();
        // The logging and load-test tabs are hidden for good: no server table feeds them.
        sstab1_->setTabVisible(3, false);
        sstab1_->setTabVisible(4, false);
    });
}

// Needs a session: gZRVClass is used without a test, and both callers check it first. The mark is
// handed in because they space it differently.
QString frmAbout::DistrictLine(const QString& mark) const
{
    session::SessionServices* zrv = session::gZRVClass;
    return QStringLiteral("District: ") + zrv->strUserDiNo() + QStringLiteral("  Site: ") + zrv->strUserSite()
           + QStringLiteral("  Year: ") + zrv->strUserYear() + mark + QStringLiteral("  AppID: ")
           + session::gstrSecurityApp + QStringLiteral("  ModuleID: ") + session::gstrSecurityModule;
}

// Runs each time the window becomes active, so it must be able to repeat itself: it rebuilds the
// district line when there is a session, takes off the framework mark of the last run and adds a
// fresh one. Without the removal the marks would pile up.
void frmAbout::Form_Activate()
{
    errortrap::TraceFrame frame(kAboutForm, QStringLiteral("Sub Form_Activate"), QStringLiteral("()"));
    const bool blankIds = util::IsBlank(rt::Trim(QStringView(session::gstrSecurityApp)))
                          || util::IsBlank(rt::Trim(QStringView(session::gstrSecurityModule)));
    const QString mark = blankIds                    ? QStringLiteral(" ")
                         : session::gbooModuleWrite ? QStringLiteral("  GS: W ")
                                                    : QStringLiteral("  GS: R ");
    frame.Do(2, [&] {
        if (session::gZRVClass)
            lblabout_(10)->setText(DistrictLine(mark));
    });
    // One framework mark: an earlier one goes first, also when the line was not rebuilt.
    QString line = rt::Trim(QStringView(lblabout_(10)->text()));
    // A line that held only its mark lost the blank before it to the trim.
    for (const QString& old : {QStringLiteral("[Net4]"), QStringLiteral("[NONet4]")}) {
        // The opening bracket is part of the mark, so "[Net4]" does not match the end of
        // "[NONet4]". For a line ending in "R [NONet4]" the second round chops eight characters
        // and the trim takes the blank, which leaves "R" for the new mark.
        if (line.endsWith(old)) {
            line.chop(old.size());
            line = rt::Trim(QStringView(line));
        }
    }
    bool net4 = false;
    try {
        // The call goes to the window's own traced reader. The default is the number 0, so a
        // missing value is not a string and fails the type test below; just the exact text counts
        // as present.
        const QVariant v = GetRegistryValue(registry::HKEY_LOCAL_MACHINE,
                                            QStringLiteral("SOFTWARE\\Microsoft\\.NETFramework\\policy\\v4.0"),
                                            QStringLiteral("30319"), 0);
        net4 = v.typeId() == QMetaType::QString && v.toString() == QLatin1String("30319-30319");
    } catch (const std::exception&) {
    }
    // The mark is added on every path, as an exception from the reader is caught above and leaves
    // net4 false. The blank in front replaces the one the trim removed.
    lblabout_(10)->setText(line + (net4 ? QStringLiteral(" [Net4]") : QStringLiteral(" [NONet4]")));
}

bool frmAbout::event(QEvent* e)
{
    // The line is refreshed before the base class handles the activation. The event is passed on
    // in any case, so the form's own handling is not cut off.
    if (e->type() == QEvent::WindowActivate)
        Form_Activate();
    return controls::Form::event(e);
}

// Turns raw mouse events on the watched labels into click and double-click calls. pressed_
// remembers the object that took the last press and is the one thing kept between events. The
// events go on to the base class afterwards, so nothing is swallowed here.
bool frmAbout::eventFilter(QObject* watched, QEvent* e)
{
    // A double click comes as press, release, double click, release: one click, then the
    // double click. The second release is no click of its own.
    if (e->type() == QEvent::MouseButtonPress)
        pressed_ = watched;
    else if (e->type() == QEvent::MouseButtonDblClick)
        pressed_ = nullptr;
    bool click = false;
    if (e->type() == QEvent::MouseButtonRelease) {
        // A release counts as a click when the same object took the press. pressed_ is cleared
        // right after, so one press gives one click at most.
        click = pressed_ == watched;
        pressed_ = nullptr;
    }
    const bool doubleClick = e->type() == QEvent::MouseButtonDblClick;
    if (click || doubleClick) {
        if (watched == picture1_) {
            if (click)
                Picture1_Click();
        } else if (watched == picBigIcon_) {
            if (click)
                picBigIcon_Click();
            else
                picBigIcon_DblClick();
        } else if (watched->objectName().startsWith(QLatin1String("lblabout("))) {
            // The filter knows the object but not its index, so the index is looked up among the
            // members. Double clicks on these labels are left out here; their first click has
            // already been handled.
            for (const auto& [index, lbl] : lblabout_.Members())
                if (lbl == watched && click)
                    lblabout_Click(index);
        } else {
            // What is neither picture, icon nor lblabout label is looked for among the name
            // labels, and an object found in neither group causes no call.
            for (const auto& [index, lbl] : label1_.Members())
                if (lbl == watched) {
                    if (click)
                        Label1_Click(index);
                    else
                        Label1_dblClick(index);
                }
        }
    }
    return controls::Form::eventFilter(watched, e);
}

void frmAbout::mouseDoubleClickEvent(QMouseEvent* e)
{
    controls::Form::mouseDoubleClickEvent(e);
    // Only the window's own surface: a control's double click is its own.
    if (!childAt(e->position().toPoint()))
        Form_DblClick();
}

void frmAbout::Form_DblClick()
{
    // A double click on the window's own surface does nothing.
    errortrap::TraceFrame frame(kAboutForm, QStringLiteral("Sub Form_DblClick"), QStringLiteral("()"));
}

// The common end of the clicks on the name labels, the title and the two pictures. Each handler
// calls it inside its own trace step, so an error is reported under the handler that was clicked.
void frmAbout::OpenWebPage()
{
    controls::SetScreenMousePointer(controls::MousePointer::Hourglass);
    // The shell's answer is not examined: a desktop without a browser says so itself.
    shell::OpenWebAddress(QString::fromLatin1(kProjectWebAddress));
    controls::SetScreenMousePointer(controls::MousePointer::Default);
}

void frmAbout::Label1_Click(int Index)
{
    errortrap::TraceFrame frame(kAboutForm, QStringLiteral("Sub Label1_Click"),
                                [&] { return errortrap::TraceArgs().Value("Index", Index).Text(); });
    frame.Do(1, [this] { OpenWebPage(); });
}

// The labels other than 0 come this far as well, but leave after the trace frame has been opened,
// without a step.
void frmAbout::lblabout_Click(int Index)
{
    errortrap::TraceFrame frame(kAboutForm, QStringLiteral("Sub lblabout_Click"),
                                [&] { return errortrap::TraceArgs().Value("Index", Index).Text(); });
    if (Index == 0)
        frame.Do(1, [this] { OpenWebPage(); });
}

void frmAbout::Picture1_Click()
{
    errortrap::TraceFrame frame(kAboutForm, QStringLiteral("Sub Picture1_Click"), QStringLiteral("()"));
    frame.Do(1, [this] { OpenWebPage(); });
}

void frmAbout::picBigIcon_Click()
{
    errortrap::TraceFrame frame(kAboutForm, QStringLiteral("Sub picBigIcon_Click"), QStringLiteral("()"));
    frame.Do(1, [this] { OpenWebPage(); });
}

void frmAbout::picBigIcon_DblClick()
{
    // The click before it has asked for the web page already.
    errortrap::TraceFrame frame(kAboutForm, QStringLiteral("Sub picBigIcon_DblClick"), QStringLiteral("()"));
}

// Adds the error trapping to the free function of the same name. The value starts as DefaultValue,
// so a step that fails still gives the caller the default.
QVariant frmAbout::GetRegistryValue(uint32_t hKey, const QString& KeyName, const QString& ValueName,
                                    const QVariant& DefaultValue)
{
    errortrap::TraceFrame frame(kAboutForm, QStringLiteral("Function GetRegistryValue"), [&] {
        return errortrap::TraceArgs()
            .Value("hKey", static_cast<long long>(hKey))
            .Value("KeyName", KeyName)
            .Value("ValueName", ValueName)
            .Optional("DefaultValue", DefaultValue.isValid() ? std::optional<QVariant>(DefaultValue) : std::nullopt)
            .Text();
    });
    QVariant value = DefaultValue;
    // The about:: prefix is needed: inside the class the bare name means this very method, and the
    // call would go round without end.
    frame.Do(1, [&] { value = about::GetRegistryValue(hKey, KeyName, ValueName, DefaultValue); });
    return value;
}

// The traced form of the free reader. The result starts as false, so a failed step looks to the
// caller like a value that could not be read.
bool frmAbout::GetKeyValue(uint32_t KeyRoot, const QString& KeyName, const QString& SubKeyRef, QString& KeyVal)
{
    errortrap::TraceFrame frame(kAboutForm, QStringLiteral("Function GetKeyValue"), [&] {
        return errortrap::TraceArgs()
            .Value("KeyRoot", static_cast<long long>(KeyRoot))
            .Value("KeyName", KeyName)
            .Value("SubKeyRef", SubKeyRef)
            .Value("KeyVal", KeyVal)
            .Text();
    });
    bool read = false;
    frame.Do(1, [&] { read = about::GetKeyValue(KeyRoot, KeyName, SubKeyRef, KeyVal); });
    return read;
}

void frmAbout::cmdSysinfo_Click()
{
    errortrap::TraceFrame frame(kAboutForm, QStringLiteral("Sub cmdSysinfo_Click"), QStringLiteral("()"));
    frame.Do(1, [this] { StartSysInfo(); });
}

// Looks for the system information program in two registry places. The first gives the program's
// full path, the second just its folder, to which the file name is added. An unreadable value, a
// missing file, a failed start and an exception all end in the one message at the bottom.
void frmAbout::StartSysInfo()
{
    errortrap::TraceFrame frame(kAboutForm, QStringLiteral("Sub StartSysInfo"), QStringLiteral("()"));
    bool started = false;
    try {
        QString path;
        if (GetKeyValue(registry::HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO"),
                        QStringLiteral("PATH"), path)) {
            // Not looked for first: a start that fails says so below, and the other key is not tried.
            started = util::StartDetached(rt::NativePath(path), {});
        } else {
            QString folder;
            if (GetKeyValue(registry::HKEY_LOCAL_MACHINE,
                            QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location"), QStringLiteral("MSINFO"),
                            folder)) {
                // The registry's spelling of the file name need not match the one on disk, so the
                // file is looked up whatever its case, and tested before the start because the
                // lookup may find nothing.
                const QString program = rt::FindAnyCase(rt::NativePath(folder), QStringLiteral("MSINFO32.EXE"));
                if (QFileInfo(program).isFile())
                    started = util::StartDetached(program, {});
            }
        }
    } catch (const std::exception&) {
        started = false;
    }
    if (!started)
        shell::MsgBox(QStringLiteral("System Information Is Unavailable At This Time"), shell::OKOnly, rt::App().Title);
}

void frmAbout::Label1_dblClick(int Index)
{
    errortrap::TraceFrame frame(kAboutForm, QStringLiteral("Sub Label1_dblClick"),
                                [&] { return errortrap::TraceArgs().Value("Index", Index).Text(); });
    // Index 3 alone offers the test. The first click of the double click has already called
    // Label1_Click, so the web page has been asked for by the time the question appears.
    if (Index != 3)
        return;
    if (shell::MsgBox(QStringLiteral("Create a test error?"), shell::YesNo, QStringLiteral("Test Davuzedi Error"))
        != shell::ResultYes)
        return;
    // A deliberate error 11 down the error-trapping road, as an unexpected one would go.
    frame.Do(1, [] { rt::Raise(11); });
}

void frmAbout::resizeEvent(QResizeEvent* e)
{
    controls::Form::resizeEvent(e);
    Form_Resize();
}

// LayOut can resize the window, which sends another resize event and leads back here before the
// first call is done. inLayout_ stops that inner call; without it the two could go on calling each
// other.
void frmAbout::Form_Resize()
{
    errortrap::TraceFrame frame(kAboutForm, QStringLiteral("Sub Form_Resize"), QStringLiteral("()"));
    if (inLayout_)
        return;
    inLayout_ = true;
    // The destructor clears the flag on every way out, an exception included. A flag left standing
    // would switch off the layout for the rest of the window's life.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{inLayout_};
    frame.Do(1, [this] { LayOut(); });
}

// Places the inner controls after the measures of the tab control. The margins agree with the
// design: a tab control of 12915 by 4395 twips gives frames of 12795 by 3975, apart from pixel
// rounding.
void frmAbout::LayOut()
{
    // Each direction is raised on its own, so a window that is just too narrow keeps its height.
    // The rest of the method then works on the corrected size.
    if (TwipsWidth() < kMinWidth || TwipsHeight() < kMinHeight)
        resize(controls::TwipsToPixels(std::max(TwipsWidth(), kMinWidth)),
               controls::TwipsToPixels(std::max(TwipsHeight(), kMinHeight)));
    const int tabW = Tw(sstab1_->width());
    const int tabH = Tw(sstab1_->height());
    // The first three frames alone follow the tab control; frames 3 and 4 belong to the hidden
    // tabs and keep their built size.
    for (int i = 0; i < 3; ++i)
        fraInfo_(i)->resize(controls::TwipsToPixels(tabW - 120), controls::TwipsToPixels(tabH - 420));
    const int frameW = Tw(fraInfo_(1)->width());
    const int frameH = Tw(fraInfo_(1)->height());
    const int textTop = Tw(txtZRVVersion_->y());
    // Leaves 350 twips below the text for the row of options. With the design's frame height, 3975
    // - 540 - 350 = 3085, the height BuildControls gave, and the options go to 540 + 3085 + 100 =
    // 3725, their built place.
    const int textH = frameH - textTop - 350;
    lblVersion_(0)->resize(controls::TwipsToPixels(frameW - 50), lblVersion_(0)->height());
    txtZRVVersion_->resize(controls::TwipsToPixels(frameW - 50), controls::TwipsToPixels(textH));
    qdgFileInfo_->resize(controls::TwipsToPixels(frameW - 50), controls::TwipsToPixels(textH));
    for (const auto& [index, opt] : optVersion_.Members())
        opt->move(opt->x(), controls::TwipsToPixels(textTop + textH + 100));
    // From here on the controls are stacked: each takes its top from the one placed just before,
    // in the order label 7, label 8, line, label 2. Changing the order would use a place from the
    // last layout.
    lblabout_(7)->move(lblabout_(7)->x(), sstab1_->y() + sstab1_->height() + controls::TwipsToPixels(250));
    lblabout_(8)->move(lblabout_(8)->x(), lblabout_(7)->y() + lblabout_(7)->height() + controls::TwipsToPixels(50));
    line1_->move(line1_->x(), lblabout_(8)->y() + lblabout_(8)->height() + controls::TwipsToPixels(50));
    lblabout_(2)->move(lblabout_(2)->x(), line1_->y() + controls::TwipsToPixels(60));
    // The 90 twips keep the design's gap below the grid: 3975 - 90 = 3885.
    qdgAccvel_->resize(fraInfo_(2)->width(), fraInfo_(2)->height() - controls::TwipsToPixels(90));
    update();
}

void frmAbout::SSTab1_Click()
{
    // The ACCVEL tab's outside controls work only while that tab is on view.
    cmdRefresh_->setEnabled(false);
    qtbSearchAccvel_->setVisible(false);
    cmdList_->setVisible(false);
    if (sstab1_->currentIndex() == 2) {
        cmdRefresh_->setEnabled(true);
        qtbSearchAccvel_->setVisible(true);
        cmdList_->setVisible(true);
    }
    errortrap::TraceFrame frame(kAboutForm, QStringLiteral("Sub SSTab1_Click"), QStringLiteral("()"));
    // A false result means the step failed, and the handler then ends without trying the
    // diagnostics step. The ACCVEL controls are set before the frame opens, so they are right
    // whatever the steps do.
    if (!frame.Do(2, [this] { LoggingStep(); }))
        return;
    frame.Do(3, [this] { DiagnosticsStep(); });
}

// Hides the window instead of destroying it, so the lists and texts it has loaded are still there
// when it is shown again.
void frmAbout::cmdOK_Click()
{
    errortrap::TraceFrame frame(kAboutForm, QStringLiteral("Sub cmdOK_Click"), QStringLiteral("()"));
    frame.Do(1, [this] { Hide(); });
}

void frmAbout::Command1_Click()
{
    errortrap::TraceFrame frame(kAboutForm, QStringLiteral("Sub Command1_Click"), QStringLiteral("()"));
    // The package tab's file list; every other tab, hidden ones too, the ACCVEL list.
    frame.Do(1, [this] { (sstab1_->currentIndex() == 1 ? qdgFileInfo_ : qdgAccvel_)->OutputGrid(); });
}

// Hands the reply flag and the caller's name to the waiting service. Without such a service it
// gives false at once, the same answer as for a reply that did not come.
bool frmAbout::WaitForDiagReply(const QString& caller)
{
    const WindowServices& s = Services();
    if (!s.WaitForReply)
        return false;
    return s.WaitForReply(booDiagReplied_, caller);
}

void frmAbout::cmdPrint_Click()
{
    errortrap::TraceFrame frame(kAboutForm, QStringLiteral("Sub cmdPrint_Click"), QStringLiteral("()"));
    // A printer failure comes back from the picture output and goes down the error road.
    frame.Do(1, [this] {
        const WindowServices& s = Services();
        // Both services are tested before the capture, so nothing is captured that could not be
        // printed. A missing one raises an error and is reported the same way as a printer
        // failure.
        if (!s.CaptureForm || !s.PrintPicture)
            rt::Raise(5, QStringLiteral("OutputPicture"));
        s.PrintPicture(s.CaptureForm(this));
    });
}

// Unlike the other picture button, this one does not use a trace step: a runtime error is caught
// here and shown with its description and the file name. Other exceptions pass through.
void frmAbout::cmdSave_Click()
{
    errortrap::TraceFrame frame(kAboutForm, QStringLiteral("Sub cmdSave_Click"), QStringLiteral("()"));
    const QString title = QStringLiteral("Save screen as picture");
    // A bitmap, whatever the name says: the name is the one other tools look for.
    const QString folder = rt::JoinPath(util::Util().strUserFilesFolder, QStringLiteral("temp"));
    const QString file = folder + QStringLiteral("/tempscreen.jpg");
    try {
        const WindowServices& s = Services();
        if (!s.CaptureForm || !s.SavePicture)
            rt::Raise(5, QStringLiteral("SavePicture"));
        // The empty-folder test is needed because the joined path above would otherwise point
        // somewhere outside the user's files. mkpath also succeeds when the folder is there
        // already.
        if (util::Util().strUserFilesFolder.isEmpty() || !QDir().mkpath(folder))
            rt::Raise(76, QStringLiteral("SavePicture"));
        // The old picture goes before the new one is taken, so after a failed save there is no
        // earlier screen that could be mistaken for the new one.
        QFile::remove(file);
        s.SavePicture(s.CaptureForm(this), file);
    } catch (const rt::RuntimeError& e) {
        shell::MsgBox(QStringLiteral("The screen could not be saved to the file: ") + file + QStringLiteral(" (")
                          + e.Description() + QLatin1Char(')'),
                      shell::Exclamation, title);
        return;
    }
    shell::MsgBox(QStringLiteral("The screen has been save to the file: ") + file, shell::Information, title);
}

// Shows the package panel for the option that is checked. Option 4 swaps the text box for the file
// grid and returns early; the install type and build labels then keep what an earlier text option
// set, which LoadSteps arranges by a first call.
void frmAbout::ShowVersionInfo()
{
    const QString package = PackageFile();
    const auto section = [&package](const char* key) { return GetFieldFromPackage(package, QString::fromLatin1(key)); };
    if (optVersion_(4)->isChecked()) {
        lblVersion_(0)->setText(QStringLiteral("File Versions"));
        txtZRVVersion_->setVisible(false);
        qdgFileInfo_->setVisible(true);
        return;
    }
    txtZRVVersion_->setVisible(true);
    qdgFileInfo_->setVisible(false);
    const struct {
        const char* title;
        const char* key;
    } panels[] = {{"Site Description of Package", "$Client Description"},
                  {"Users Defined for Package", "$User"},
                  {"Patch History", "$Patch"}};
    if (optVersion_(0)->isChecked()) {
        lblVersion_(0)->setText(QStringLiteral("Package Description"));
        txtZRVVersion_->setPlainText(QStringLiteral("Version: ") + section("$version") + QStringLiteral("Build date and time: ")
                                     + section("$Build Date And Time") + kAboutCrLf + kAboutCrLf + section("$Package"));
    } else {
        // Option i uses row i - 1 of the table, since option 0 was dealt with above. The radio
        // buttons exclude one another, so one round at most sets the text.
        for (int i = 1; i <= 3; ++i) {
            if (optVersion_(i)->isChecked()) {
                lblVersion_(0)->setText(QString::fromLatin1(panels[i - 1].title));
                txtZRVVersion_->setPlainText(section(panels[i - 1].key));
            }
        }
    }
    // The key is looked for anywhere in a line, so "$Build" is also found in a "$Build Date And
    // Time" line, which fits the caption beside this label.
    lblVersion_(3)->setText(section("$Build"));
    const QString install = section("$Install").left(1).toUpper();
    // One letter decides, in either case. Anything other than D or B, and a missing section too,
    // counts as production.
    lblVersion_(1)->setText(install == QLatin1String("D")   ? QStringLiteral("Development")
                            : install == QLatin1String("B") ? QStringLiteral("Beta")
                                                            : QStringLiteral("Production"));
}

// Collects the control centre's program files and sets the file grid to their number. The list is
// emptied first, so a reload does not double it, and a missing root or folder leads to a grid of 0
// rows.
void frmAbout::GetFileInfo()
{
    typFileInfoList_.clear();
    // The control centre's folder, whatever its case.
    QString folder;
    if (!util::Util().strInstallRoot.isEmpty()) {
        folder = rt::FindAnyCase(util::Util().strInstallRoot, QStringLiteral("ZRVControlCenter"));
        if (!QFileInfo(folder).isDir())
            folder.clear();
    }
    if (!folder.isEmpty()) {
        // Folders and links are left out, and the files stay in the order the file system gives
        // them.
        const QFileInfoList files =
            QDir(folder).entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Unsorted);
        for (const QFileInfo& file : files) {
            // The last three characters are compared in lower case, so "Setup.EXE" is taken as
            // "exe".
            const QString tail = file.fileName().right(3).toLower();
            if (tail != QLatin1String("dll") && tail != QLatin1String("exe") && tail != QLatin1String("ocx"))
                continue;
            // No file here carries a version resource.
            typFileInfoList_.push_back({file.fileName(), QString(), file.lastModified()});
        }
    }
    // The list must be complete at this point, because the grid fetches its cells from it. The
    // handlers answer for columns 1 to 3 of the four.
    qdgFileInfo_->SetupGrid(4, static_cast<int>(typFileInfoList_.size()));
}

void frmAbout::qdgFileInfo_FetchColumnSetup(controls::GridColumnSetup& setup)
{
    errortrap::TraceFrame frame(kAboutSourceFile, QStringLiteral("Sub qdgFileInfo_FetchColumnSetup"),
                                [&] { return errortrap::TraceArgs().ColumnSetup(setup).Text(); });
    const struct {
        const char* name;
        int16_t width;
    } columns[] = {{"File Name", 1600}, {"Version", 500}, {"System File Date", 1100}};
    // The table below has three rows and is read at ColumnNumber - 1, so other numbers, column 0
    // among them, must leave before that.
    if (setup.ColumnNumber < 1 || setup.ColumnNumber > 3)
        return;
    setup.ColName = QString::fromLatin1(columns[setup.ColumnNumber - 1].name);
    setup.DisplayOnly = true;
    setup.AdtlColWidth = columns[setup.ColumnNumber - 1].width;
}

// Answers for a whole column at once: one call fills that column in all rows. This list starts at
// 0 while grid rows start at 1, so file r goes to row r + 1.
void frmAbout::qdgFileInfo_FetchCellValue(int ColumnNumber)
{
    errortrap::TraceFrame frame(kAboutSourceFile, QStringLiteral("Sub qdgFileInfo_FetchCellValue"),
                                [&] { return errortrap::TraceArgs().Value("ColumnNumber", ColumnNumber).Text(); });
    for (size_t r = 0; r < typFileInfoList_.size(); ++r) {
        const FileInfo& f = typFileInfoList_[r];
        const int row = static_cast<int>(r) + 1;
        if (ColumnNumber == 1)
            qdgFileInfo_->SetCellText(row, 1, f.FileName);
        else if (ColumnNumber == 2)
            qdgFileInfo_->SetCellText(row, 2, f.Version);
        else if (ColumnNumber == 3)
            qdgFileInfo_->SetCellText(row, 3, f.FileDate.toString(QStringLiteral("MM/dd/yyyy HH:mm:ss")));
    }
}

// Builds the text for the clipboard and the file from the labels as they are shown, the package
// file and the Accvel list. It depends on LoadSteps having filled the labels.
QString frmAbout::VersionText() const
{
    const QString package = PackageFile();
    const auto section = [&package](const char* key) { return GetFieldFromPackage(package, QString::fromLatin1(key)); };
    QString t = QStringLiteral("       ") + lblabout_(3)->text() + kAboutCrLf;
    for (int i : {4, 5, 6, 9, 10, 11, 13, 14})
        t += lblabout_(i)->text() + kAboutCrLf;
    t += kAboutCrLf + QStringLiteral("Version: ") + section("$version") + kAboutCrLf;
    t += kAboutCrLf + QStringLiteral("Package info: ") + kAboutCrLf + section("$Package") + kAboutCrLf;
    t += kAboutCrLf + QStringLiteral("Patch history: ") + kAboutCrLf + section("$Patch History") + kAboutCrLf;
    t += kAboutCrLf + QStringLiteral("Accvel:") + kAboutCrLf;
    // mid(1) leaves out the filler at index 0; otherwise the table would begin with a blank entry
    // and its rulers would come one entry early.
    return t + text::AccvelTable(strAccvelList_.mid(1));
}

void frmAbout::cmdVersionCopy_Click()
{
    errortrap::TraceFrame frame(kAboutSourceFile, QStringLiteral("Sub cmdVersionCopy_Click"), QStringLiteral("()"));
    // If the copy fails, the question about a file is not asked. The text is built again for the
    // file, so it does not depend on what the clipboard holds by then.
    if (!frame.Do(1, [this] {
            QClipboard* clipboard = QGuiApplication::clipboard();
            clipboard->clear();
            clipboard->setText(VersionText());
        }))
        return;
    if (shell::MsgBox(QStringLiteral("Save Info to a File?"), shell::YesNo, QStringLiteral("Save Version Info"))
        != shell::ResultYes)
        return;
    frame.Do(5, [this] { SaveVersionInfoAs(VersionText()); });
}

// An empty path means the dialog was cancelled, and nothing happens. A failed write is reported
// and ends here, so the log folder is opened just after a successful one.
void frmAbout::SaveVersionInfoAs(const QString& strVersionText)
{
    // A chosen existing file is replaced without a question.
    const QString path = shell::GetSaveFileName(QString(), QString(), QStringLiteral("VersionInfo.txt"), QString(),
                                                /*confirmOverwrite=*/false);
    if (path.isEmpty())
        return;
    QString error;
    // The chosen name as the dialog gave it: a "\" in it is a letter.
    if (!rt::AtomicWriteFile(path, rt::ToCp1252(strVersionText + kAboutCrLf), &error)) {
        shell::MsgBox(QStringLiteral("The version information could not be saved to ") + path + QStringLiteral(": ")
                          + error,
                      shell::OKOnly, QStringLiteral("Save Version Info"));
        return;
    }
    // Without a log folder of its own, the program's data folder with "/Log" is used.
    QString log = util::Util().strLogFolder;
    if (log.isEmpty())
        log = util::Util().strDataFolder + QStringLiteral("/Log");
    shell::OpenFolder(log);
}

// Rebuilds strAccvelList_ from the session's reply and shows it. The path is: lock the windows,
// request, build fixed-position entries, sort, fill the grid, unlock. A call that comes while
// another is running returns at once and leaves the list alone.
void frmAbout::LoadAccvelEntries(bool& booRefresh)
{
    if (loadingAccvel_)
        return;
    loadingAccvel_ = true;
    if (Locker())
        Locker()(false);
    // Every road out unlocks the windows and clears the busy flag.
    struct Unlock {
        bool& busy;
        ~Unlock()
        {
            // An exception that leaves a destructor ends the program, so a failing unlock is
            // swallowed. The busy flag is cleared after it in either case, which lets the next
            // load run.
            try {
                if (Locker())
                    Locker()(true);
            } catch (...) {
            }
            busy = false;
        }
    } unlock{loadingAccvel_};

    std::shared_ptr<kernel::ZRVCollection> reply;
    try {
        // If the request throws, reply stays null, and the code below goes on with no items: the
        // old list is replaced and the grid becomes empty.
        reply = session::AccvelRequestAll(booRefresh);
    } catch (const rt::RuntimeError&) {
    }
    // Index 0 holds a filler, so that an entry's index is also its grid row. Code that walks the
    // list starts at 1, and the user information file does so too.
    strAccvelList_ = QList<QByteArray>{QByteArray()};
    if (reply) {
        for (int i = 1; i <= reply->Count(); ++i) {
            QByteArray program, parms;
            // The try covers one item, so an unreadable one does not cost the rest. If "Program"
            // was read and "parms" throws, the entry is made with the program alone.
            try {
                const auto& item = reply->At(i);
                if (!item.IsText()) {
                    // The cast gives null for an object of another kind, and both texts then stay
                    // empty.
                    if (const auto record = std::dynamic_pointer_cast<rqm::Record>(item.Object())) {
                        program = record->Field("Program");
                        parms = record->Field("parms");
                    }
                }
            } catch (const rt::RuntimeError&) {
            }
            // An item without its texts leaves an empty entry, which sorts first.
            strAccvelList_.append(program.isEmpty() && parms.isEmpty() ? QByteArray() : text::Entry(program, parms));
        }
    }
    // Ascending by byte: equal entries are the same bytes, so the order is the exchange sort's.
    std::sort(strAccvelList_.begin() + 1, strAccvelList_.end());
    ShowAccvelEntries();
}

// Clears the grid, with its row colours, and fills it again from the list. The row count leaves
// out the filler: a list of 1 element gives 0 rows, so the filler must be in place before this is
// called.
void frmAbout::ShowAccvelEntries()
{
    qdgAccvel_->Clear();
    qdgAccvel_->SetupGrid(5, static_cast<int>(strAccvelList_.size()) - 1);
}

// Sets header, width and alignment for columns 1 to 4, the ones AccvelCell can answer for. Other
// numbers return with the setup unchanged.
void frmAbout::qdgAccvel_FetchColumnSetup(controls::GridColumnSetup& setup)
{
    switch (setup.ColumnNumber) {
    case 1:
        setup.ColName = QStringLiteral("Program");
        setup.AdtlColWidth = 100;
        break;
    case 2:
        // The header is a ruler over the 70 parameter characters. It lines up with them just as
        // long as header and cells use the same fixed-width font and size and both start at the
        // left, which the extra parameters below take care of.
        setup.ColName = ParameterRuler();
        setup.AdtlColWidth = 100;
        setup.Alignment = controls::FieldAlignLeft;
        try {
            setup.ExtraParams.Add(QByteArray("Courier New"), "FontName");
            setup.ExtraParams.Add(QByteArray("9"), "FontSize");
            setup.ExtraParams.Add(QByteArray("Courier New"), "HeaderFontName");
            setup.ExtraParams.Add(QByteArray("9"), "HeaderFontSize");
            setup.ExtraParams.Add(QByteArray("7600"), "ColFixedWidth");
            setup.ExtraParams.Add(QByteArray("0"), "HeaderJustify");
        } catch (const rt::RuntimeError&) {
            return;
        }
        break;
    case 3:
        setup.ColName = QStringLiteral("Origin");
        setup.AdtlColWidth = 400;
        break;
    case 4:
        setup.ColName = QStringLiteral("Name/User/District");
        setup.AdtlColWidth = 500;
        break;
    default:
        return;
    }
    setup.DisplayOnly = true;
}

void frmAbout::qdgAccvel_FetchCellValue(int ColumnNumber)
{
    if (ColumnNumber < 1 || ColumnNumber > 4)
        return;
    // List index and row number are equal here, thanks to the filler at 0, so no shift is needed
    // as in the file grid.
    for (qsizetype r = 1; r < strAccvelList_.size(); ++r)
        qdgAccvel_->SetCellText(static_cast<int>(r), ColumnNumber, text::AccvelCell(strAccvelList_[r], ColumnNumber));
}

// Marks each row that holds the search text and goes to the first one. Filling the grid anew takes
// off the marks of the last search, and an empty or blank box stops there, with the plain list on
// view.
void frmAbout::qtbSearchAccvel_Change()
{
    ShowAccvelEntries();
    const QString search = qtbSearchAccvel_->Text();
    if (rt::Trim(QStringView(search)).isEmpty())
        return;
    // The text is compared as typed, blanks at its ends included; the trim above serves just the
    // test for emptiness. Case makes no difference, as both sides are lowered.
    const QString needle = search.toLower();
    const int rows = qdgAccvel_->RowTotal();
    int first = 0;
    for (int r = 1; r < rows; ++r) {
        bool match = false;
        // The cells are searched as they are displayed, so a blank between two parameters must be
        // typed as a caret: "a^b" finds what the entry holds as "A B". The loop ends at the first
        // matching column.
        for (int c = 1; c <= 4 && !match; ++c)
            match = qdgAccvel_->CellText(r, c).toLower().contains(needle);
        if (match) {
            qdgAccvel_->SetRowColor(r, 65280);
            // Rows start at 1, so 0 can stand for no match so far.
            if (!first)
                first = r;
        }
    }
    if (first)
        qdgAccvel_->SetCurrentCell(first, 2);
}

// Opens nothing itself: it writes the active row's id into the two menu entries and makes them
// visible. The manual is asked for when one of them is chosen.
void frmAbout::OpenManualAtRow()
{
    if (qdgAccvel_->RowTotal() <= 1)
        return;
    const QString id = qdgAccvel_->CellText(qdgAccvel_->ActiveRow(), 1);
    mnuPopUpAccvel_->setText(QStringLiteral("Open PLOV Manual to Accvel: ") + id + QStringLiteral(" [Ctrl+F1]"));
    mnuAccvel_->setText(QStringLiteral("Open PLOV Manual to Accvel: ") + id);
    mnuPopUpAccvel_->setVisible(true);
    mnuAccvel_->setVisible(true);
}

void frmAbout::qdgAccvel_MouseUp(int Button)
{
    if (qdgAccvel_->RowTotal() <= 1 || Button != 2)
        return;
    // The captions are brought up to date before the menu appears, as a click on the row that is
    // already active need not report a change of row.
    OpenManualAtRow();
    mnuPopUpRoot_->popup(QCursor::pos());
}

// Passes a request for the manuals or lists to the session. Without a session the request is
// dropped without a message, so the menu entries and the list button then do nothing.
void frmAbout::HelpRequest(const QString& command, const QString& manual, const QString& key, const QString& keyType)
{
    if (session::ZRVClass* zrv = session::Zrv())
        zrv->HelpAddRequest(command, manual, key, keyType);
}

void frmAbout::cmdRefresh_Click()
{
    // A second click during a refresh is ignored. LoadAccvelEntries has its own busy flag, which
    // also covers a load that was started by LoadSteps.
    if (refreshingAccvel_)
        return;
    refreshingAccvel_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{refreshingAccvel_};
    // True goes on to the session's request, which sets this apart from the load in LoadSteps.
    bool refresh = true;
    LoadAccvelEntries(refresh);
}

// Sends the program's name in lower case, like the ids sent for the manual.
void frmAbout::cmdList_Click() { HelpRequest(QStringLiteral("accvel"), {}, session::ExeName().toLower(), {}); }

}  // namespace about
