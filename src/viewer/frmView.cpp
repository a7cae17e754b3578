#include "viewer/frmView.h"

#include "errortrap/TraceFrame.h"
#include "hostfiles/HostFiles.h"
#include "hostfiles/HostFilesState.h"
#include "hostlink/CSocketPVRT.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "output/NetUtility.h"
#include "platform/controls/KeyCodes.h"
#include "platform/controls/StatusBar.h"
#include "platform/controls/ZRVButtons.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/controls/ZRVListControls.h"
#include "platform/controls/ZRVProgressMeter.h"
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
#include "ui/Pictures.h"
#include "ui/StatusBarDual.h"
#include "util/Status.h"
#include "util/UtilState.h"
#include "viewer/TextScan.h"
#include "viewer/ViewerHooks.h"
#include "viewer/ViewerTrace.h"
#include "viewer/rtbView.h"

#include <QClipboard>
#include <QCursor>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QTemporaryFile>
#include <QTimer>
#include <algorithm>
#include <array>
#include <utility>

namespace viewer {

namespace {

struct OptionEntry {
    int index;
    const char* caption;
    const char* shortcut;
};

constexpr std::array<OptionEntry, 20> kOptionEntries{{
    {0, "&Open...", "Ctrl+O"},
    {1, "&Print...", "Ctrl+F11"},
    {2, "&Route...", "Ctrl+R"},
    {3, "-", ""},
    {4, "&Download File...", "Ctrl+D"},
    {5, "&Create PDF...", "Ctrl+F"},
    {6, "Open in &Word...", "Ctrl+W"},
    {7, "Open in Exce&l...", "Ctrl+L"},
    {8, "Open with Excel Wi&zard...", "Ctrl+Z"},
    {12, "-", ""},
    {13, "Search for &Text", "F3"},
    {14, "Search for Text Backwa&rds", "Shift+F3"},
    {15, "&First Page", "Shift+F5"},
    {16, "Pre&vious Page", "F5"},
    {17, "&Next Page", "F6"},
    {18, "&Last Page", "Shift+F6"},
    {19, "Search for P&age", "Ctrl+F3"},
    {20, "-", ""},
    {21, "Cop&y Selection to Clipboard", "Ctrl+C"},
    {22, "&Hide View", "Ctrl+H"},
}};

// Toolbar buttons: index, tool tip, picture key (empty: separator or placeholder), the
// command it runs (-1 none; 25 and 26 are the font buttons).
struct ButtonEntry {
    int index;
    const char* tip;
    const char* picture;
    int command;
};

constexpr std::array<ButtonEntry, 24> kButtons{{
    {1, "Open [Ctrl+F4]", "OPEN", 0},
    {2, "Print File [Ctrl+F11]", "PRINT", 1},
    {3, "Route To Printer [Ctrl+R]", "PUTSERVER", 2},
    {4, "", "", -1},
    {5, "Download File [Ctrl+D]", "PROPS", 4},
    {6, "Create PDF [Ctrl+F]", "ADOBE", 5},
    {7, "Open in Word [Ctrl+W]", "WORD", 6},
    {8, "Open in Excel [Ctrl+L]", "EXCEL", 7},
    {9, "Open with Excel Wizard [Ctrl+Z]", "EXCELWIZ", 8},
    {10, "", "", -1},
    {13, "", "", -1},
    {14, "", "", -1},
    {15, "Search for Text [F3] or [Shift+F3 (Back)]", "SEARCH2", 13},
    {16, "First Page [Shift+F5]", "REWINDFAST", 15},
    {17, "Previous Page [F5]", "REWIND", 16},
    {18, "Next Page [F6]", "FORWARD", 17},
    {19, "Last Page [Shift+F6]", "FASTFORWARD", 18},
    {20, "", "", -1},
    {21, "Search for Page [Ctrl+F3]", "SEARCH2", 19},
    {22, "", "", -1},
    {23, "Copy Selection to Clipboard [Ctrl+C]", "CLIPBOARD", 21},
    {24, "", "DISAPPEAR", 22},
    {25, "Font larger [F2] (Default set in preferences)", "fontlargeb", 25},
    {26, "Font smaller [Shift+F2] (Default set in preferences)", "fontsmallb", 26},
}};

// The picture list, by index: the key and the name fetched (22 is fetched as "UNDERLNE").
constexpr std::array<std::pair<const char*, const char*>, 25> kPictures{{
    {"OPEN", "OPEN"},           {"FLOPPY", "FLOPPY"},       {"PRINT", "PRINT"},
    {"PUTSERVER", "PUTSERVER"}, {"PROPS", "PROPS"},         {"ADOBE", "ADOBE"},
    {"WORD", "WORD"},           {"EXCEL", "EXCEL"},         {"EXCELWIZ", "EXCELWIZ"},
    {"RESIZELR", "RESIZELR"},   {"RESIZE", "RESIZE"},       {"SEARCH2", "SEARCH2"},
    {"REWINDFAST", "REWINDFAST"}, {"REWIND", "REWIND"},     {"FORWARD", "FORWARD"},
    {"FASTFORWARD", "FASTFORWARD"}, {"CLIPBOARD", "CLIPBOARD"}, {"FONT", "FONT"},
    {"FONTSML", "FONTSML"},     {"BOLD", "BOLD"},           {"ITALIC", "ITALIC"},
    {"UNDERLINE", "UNDERLNE"},  {"DISAPPEAR", "DISAPPEAR"}, {"fontlargeb", "fontlargeb"},
    {"fontsmallb", "fontsmallb"},
}};

// The output commands that rights govern, in the order the set-up enables them, with the
// toolbar button of each.
constexpr std::array<std::pair<int, int>, 8> kRightsCommands{{{4, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 9}, {1, 2}, {2, 3}, {21, 23}}};

// Clears a busy flag on every way out of a command.
class BusyScope {
public:
    explicit BusyScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~BusyScope() { flag_ = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& flag_;
};

// A hand-off's own copy, new in the print-file folder: written under a temporary name
// and renamed, so the helper never meets half a file. It is no local copy to keep safe
// across a crash (closing removes it), so it is not flushed to the disk first.
bool WriteHandOffCopy(const QString& path, const QByteArray& bytes, QString* error)
{
    QTemporaryFile file(path + QLatin1String(rt::kTemporaryMark) + QStringLiteral("XXXXXX"));
    file.setAutoRemove(true);
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush()) {
        *error = file.errorString();
        return false;
    }
    file.close();
    QFile::remove(path);  // a tenth name that is taken is replaced
    if (!file.rename(path)) {
        *error = file.errorString();
        return false;
    }
    file.setAutoRemove(false);
    return true;
}

QRect ScreenTwips()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect r = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    return QRect(0, 0, controls::PixelsToTwips(r.width()), controls::PixelsToTwips(r.height()));
}

// The pixels of a twips height on this window's scale.
using controls::TwipsToPixels;

}  // namespace

frmView::frmView() : controls::Form(QStringLiteral("frmView"))
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    BuildControls();
}

frmView::~frmView() = default;

void frmView::BuildControls()
{
    menuBar_ = new QMenuBar(this);
    menuBar_->setNativeMenuBar(false);
    mnuFile_ = menuBar_->addMenu(QStringLiteral("&File"));
    mnuFile_->setObjectName(QStringLiteral("mnuFile"));
    mnuFileExit_ = mnuFile_->addAction(QStringLiteral("E&xit"));
    mnuFileExit_->setObjectName(QStringLiteral("mnuFileExit"));
    mnuFileExit_->setShortcut(QKeySequence(Qt::Key_F12));
    connect(mnuFileExit_, &QAction::triggered, this, [this] { mnuFileExit_Click(); });

    mnuOptionsMain_ = menuBar_->addMenu(QStringLiteral("&Options"));
    mnuOptionsMain_->setObjectName(QStringLiteral("mnuOptionsMain"));
    for (const OptionEntry& e : kOptionEntries) {
        QAction* a = mnuOptionsMain_->addAction(QString::fromLatin1(e.caption));
        if (QLatin1String(e.caption) == QLatin1String("-"))
            a->setSeparator(true);
        else if (*e.shortcut)
            a->setShortcut(QKeySequence(QString::fromLatin1(e.shortcut), QKeySequence::PortableText));
        mnuOptions_.Add(e.index, a);
        if (!a->isSeparator())
            connect(a, &QAction::triggered, this, [this, i = e.index] { mnuOptions_Click(i); });
    }

    mnuCopy_ = menuBar_->addMenu(QStringLiteral("Copy options"));
    mnuCopy_->setObjectName(QStringLiteral("mnuCopy"));
    mnuCopyItem_.Add(1, mnuCopy_->addAction(QStringLiteral("Copy all text to Clipboard")));
    mnuCopyItem_.Add(2, mnuCopy_->addAction(QStringLiteral("Copy selected text to Clipboard")));
    for (const auto& [i, a] : mnuCopyItem_.Members())
        connect(a, &QAction::triggered, this, [this, i = i] { mnuCopyItem_Click(i); });

    tbMain_ = new controls::ToolBar(this);
    tbMain_->setObjectName(QStringLiteral("tbMain"));
    tbMain_->setIconSize(QSize(24, 24));
    qpmLines_ = new controls::ZRVProgressMeter(tbMain_);
    qpmLines_->setObjectName(QStringLiteral("qpmLines"));
    qpmLines_->setToolTip(QStringLiteral("Number of records."));
    qpmLines_->setFixedSize(TwipsToPixels(2115), TwipsToPixels(360));
    qpmLinesAction_ = tbMain_->addWidget(qpmLines_);
    auto* cool = new controls::ZRVCoolButton(tbMain_);
    cool->SetCaption(QStringLiteral("Cancel load"));
    cool->setToolTip(QStringLiteral("Shuts this window."));
    qcbToolBarButton_.Add(10, cool);
    coolAction_ = tbMain_->addWidget(cool);
    connect(cool, &controls::ZRVCoolButton::Click, this, [this] { qcbToolBarButton_Click(10); });

    txtInfo_ = new QLineEdit(tbMain_);
    txtInfo_->setObjectName(QStringLiteral("txtInfo"));
    txtInfo_->setText(QString::fromLatin1(kSearchBoxInitialText));
    txtInfo_->setToolTip(QStringLiteral("Enter Search Text"));
    txtInfo_->setFixedWidth(TwipsToPixels(1815));
    txtInfo_->installEventFilter(this);
    txtPage_ = new QLineEdit(tbMain_);
    txtPage_->setObjectName(QStringLiteral("txtPage"));
    txtPage_->setToolTip(QStringLiteral("Enter Page Number"));
    txtPage_->setMaxLength(5);
    txtPage_->setFixedWidth(TwipsToPixels(495));
    txtPage_->installEventFilter(this);
    connect(txtPage_, &QLineEdit::textChanged, this, [this] { txtPage_Change(); });
    connect(txtInfo_, &QLineEdit::textChanged, this, [this] { txtInfo_Change(); });

    for (const ButtonEntry& b : kButtons) {
        QAction* a = nullptr;
        if (b.index == 14)
            a = tbMain_->addWidget(txtInfo_);
        else if (b.index == 20)
            a = tbMain_->addWidget(txtPage_);
        else if (b.command < 0)
            a = tbMain_->addSeparator();
        else {
            a = tbMain_->addAction(QString());
            if (*b.tip)
                a->setToolTip(QString::fromLatin1(b.tip));
            connect(a, &QAction::triggered, this, [this, i = b.index] { tbMain_ButtonClick(i); });
        }
        tbMainButtons_.Add(b.index, a);
    }
    qcboFontSize_ = new controls::ZRVCombo(tbMain_);
    qcboFontSize_->setObjectName(QStringLiteral("qcboFontSize"));
    qcboFontSize_->setToolTip(QStringLiteral("Current Font Size  (Default set in preferences)"));
    tbMain_->addWidget(qcboFontSize_);
    connect(qcboFontSize_, &controls::ZRVListBase::ItemSelected, this,
            [this](int itemIndex, bool user) { qcboFontSize_ItemSelected(itemIndex, user); });

    sbrView_.Add(0, new controls::StatusBar(this));
    sbrView_.Add(1, new controls::StatusBar(this));

    rtbView_ = new viewer::rtbView(this);
    // Tab and Shift+Tab reach rtbView_KeyDown, which swallows them: the focus stays in the text.
    rtbView_->SetTabChangesFocus(false);
    pages_ = std::make_unique<PageSearch>(*rtbView_);
    connect(rtbView_, &rtbView::Change, this, [this] { rtbView_Change(); });
    connect(rtbView_, &rtbView::Click, this, [this] { rtbView_Click(); });
    connect(rtbView_, &rtbView::SelChange, this, [this] { rtbView_SelChange(); });
    connect(rtbView_, &rtbView::MouseUp, this, [this](int b, int s, int x, int y) { rtbView_MouseUp(b, s, x, y); });
    connect(rtbView_, &rtbView::KeyDown, this, [this](int& code, int shift) { rtbView_KeyDown(code, shift); });
    connect(rtbView_, &rtbView::KeyPress, this, [this](int ascii) { rtbView_KeyPress(ascii); });
    connect(rtbView_, &rtbView::CopyRequested, this, [this] { CopySelectionGuarded(); });
    rtbView_->installEventFilter(this);
    resize(TwipsToPixels(10545), TwipsToPixels(6000));
    // A narrower window puts the bar's buttons on more rows, and what lies below moves down.
    connect(tbMain_, &controls::ToolBar::HeightChanged, this, [this] { LayoutControls(); });
}

int frmView::Slot() const { return hostfiles::ViewSlotOfCaption(Caption()); }

// ---- loading ---------------------------------------------------------------------------------

void frmView::Form_Load()
{
    errortrap::TraceFrame frame(ViewSource(), QStringLiteral("Sub Form_Load"));
    // A type mismatch (a default size that is no number) passes over its step.
    frame.Filter(13, errortrap::ErrorFilter::ClearAndGoOn);
    if (!frame.Do(1, [&] {
            if (Hooks().mainIcon)
                setWindowIcon(Hooks().mainIcon());
        }))
        return;
    if (!frame.Do(2, [&] { lngSearchPos = 0; }))
        return;
    if (!frame.Do(3, [&] {
            ui::StatusBarDualSetup(sbrView(0), sbrView(1), true, true, false, false, true, true, false);
        }))
        return;
    if (!frame.Do(4, [&] {
            // A default size that is no number leaves the box's own size.
            const QString size = DefaultFontSize();
            if (rt::IsNumeric(size))
                rtbView_->SetFontSize(rt::Val(size));
        }))
        return;
    if (!frame.Do(5, [&] {
            for (int i = 1; i <= 24; ++i)
                if (QAction* a = tbMainButtons_(i))
                    a->setVisible(false);
        }))
        return;
    if (!frame.Do(6, [&] {
            qcboFontSize_->setVisible(true);
            qcboFontSize_->setEnabled(false);
        }))
        return;
    if (!frame.Do(7, [&] { InitializeIcons(); }))
        return;
    if (!frame.Do(8, [&] { LoadDropDowns(); }))
        return;
    frame.Do(9, [&] { LayoutControls(); });
}

void frmView::LoadDropDowns()
{
    errortrap::TraceFrame frame(ViewSource(), QStringLiteral("Sub LoadDropDowns"));
    if (!frame.Do(1, [&] {
            for (int half = 4; half <= 40; ++half)
                qcboFontSize_->AddItem(rt::Format(half / 2.0, QStringLiteral("0.00")));
        }))
        return;
    frame.Do(2, [&] { qcboFontSize_->SetText(DefaultFontSize()); });
}

void frmView::InitializeIcons()
{
    errortrap::TraceFrame frame(ViewSource(), QStringLiteral("Sub InitializeIcons"));
    // The two picture lists: the normal look, and the disabled one ("_d") for buttons that
    // rights switch off.
    std::array<QIcon, 26> icons;
    if (!frame.Do(1, [&] {
            for (size_t i = 0; i < kPictures.size(); ++i) {
                QString name = QString::fromLatin1(kPictures[i].second);
                const QPixmap normal = ui::GetStdResPicture(name, false, 0, 1, false, 24, 24);
                name = QString::fromLatin1(kPictures[i].second);
                const QPixmap disabled = ui::GetStdResPicture(name, false, 0, 1, true, 24, 24);
                icons[i + 1] = QIcon();
                if (!normal.isNull())
                    icons[i + 1].addPixmap(normal, QIcon::Normal);
                if (!disabled.isNull())
                    icons[i + 1].addPixmap(disabled, QIcon::Disabled);
            }
        }))
        return;
    if (!frame.Do(2, [&] {
            for (const ButtonEntry& b : kButtons) {
                if (!*b.picture)
                    continue;
                for (size_t i = 0; i < kPictures.size(); ++i)
                    if (QLatin1String(kPictures[i].first) == QLatin1String(b.picture) && !icons[i + 1].isNull())
                        tbMainButtons_(b.index)->setIcon(icons[i + 1]);
            }
        }))
        return;
    frame.Do(3, [&] { ApplyRights(); });
}

bool frmView::CommandAllowed(int command) const
{
    const Rights r = CurrentRights();
    const bool all = r.noOutput;
    const bool keyed = !tag_.isEmpty();
    switch (command) {
    case 1: return !all && !r.noPrint && keyed;
    case 2: return !all && !r.noRoute && keyed && intMainTab != 2;
    case 4: return !all && !r.noDownload;
    case 5: return !all && !r.noPDF && keyed;
    case 6: return !all && !r.noWord;
    case 7: return !all && !r.noExcel;
    case 8: return !all && !r.noExcelWizard;
    case 21: return !all && !r.noCopy;
    default: return true;
    }
}

void frmView::ApplyRights()
{
    for (const auto& [command, button] : kRightsCommands) {
        const bool on = CommandAllowed(command);
        tbMainButtons_(button)->setEnabled(on);
        mnuOptions_(command)->setEnabled(on);
    }
    const bool copy = CommandAllowed(21);
    mnuCopyItem_(1)->setEnabled(copy);
    mnuCopyItem_(2)->setEnabled(copy);
}

void frmView::SetTag(const QString& viewKey)
{
    tag_ = viewKey;
    ApplyRights();
}

void frmView::SetFormSettings()
{
    errortrap::TraceFrame frame(ViewSource(), QStringLiteral("Sub SetFormSettings"));
    if (!frame.Do(1, [&] {
            intMainTab = int16_t(hostlink::MainWindow().Tab());
            // The text's file, fixed now: "View #n  -   path".
            const qsizetype dash = Caption().indexOf(QStringLiteral("  -   "));
            if (dash >= 0 && textPath_.isEmpty())
                textPath_ = Caption().mid(dash + 6);
            ApplyRights();
        }))
        return;
    const int n = Slot();
    // A slot that holds no window (or another) stops the placement silently.
    if (hostfiles::frmViewHold().Viewer(n) != this)
        return;
    if (!frame.Do(3, [&] { PlaceFromSettings(n); }))
        return;
    frame.Do(4, [&] {
        const QRect screen = ScreenTwips();
        if (TwipsTop() < 0 || TwipsTop() > screen.height() - 100)
            MoveTwips(TwipsLeft(), 1);
        if (TwipsLeft() < 0 || TwipsLeft() > screen.width() - 100)
            MoveTwips(1, TwipsTop());
    });
}

void frmView::PlaceFromSettings(int n)
{
    if (settings::Settings().gMFProxy) {
        // A read that finds the settings server gone begins the close, which lets the proxy
        // go: it is looked up again for each value.
        using settings::catalogue::ViewPlace;
        auto read = [n](ViewPlace place, int value) {
            settings::MFProxy* proxy = settings::Settings().gMFProxy.get();
            return proxy ? settings::catalogue::ReadViewer(*proxy, n, place, value) : value;
        };
        const int top = read(ViewPlace::Top, TwipsTop());
        MoveTwips(TwipsLeft(), top);
        const int left = read(ViewPlace::Left, TwipsLeft());
        MoveTwips(left, TwipsTop());
        const int width = read(ViewPlace::Width, TwipsWidth());
        MoveTwips(TwipsLeft(), TwipsTop(), width, TwipsHeight());
        const int height = read(ViewPlace::Height, TwipsHeight());
        MoveTwips(TwipsLeft(), TwipsTop(), TwipsWidth(), height);
    }
}

void frmView::RTBLoaded()
{
    // Nothing reads what a loaded copy would change here: the notice is only traced.
    errortrap::TraceFrame frame(ViewSource(), QStringLiteral("Sub RTBLoaded"));
}

void frmView::ShowInFront()
{
    Show();
    raise();
    activateWindow();
}

void frmView::ShowOpenedInFront()
{
    Show();
    ui::MakeWindowAlwaysTopThenNormal(hWnd(), QString());
}

void frmView::SetStatusBarMessage(int bar, const QString& text)
{
    if (controls::StatusBar* b = sbrView(bar); b && b->PanelCount() >= 1)
        b->Panel(1).SetText(text);
}

void frmView::SetTextFontSize(const QString& size)
{
    if (rt::IsNumeric(size))
        rtbView_->SetFontSize(rt::Val(size));
}

void frmView::PrepareLocalLoad()
{
    rtbView_->setVisible(false);
    PrepareForText();
}

void frmView::SetText(const QByteArray& text) { rtbView_->SetText(text); }

bool frmView::LoadLocalCopy(const QString& path)
{
    QString error;
    if (rtbView_->LoadFile(path, &error))
        return true;
    // The common road tells the user why the copy cannot be read, or raises what it met.
    return hostfiles::ViewerWindow::LoadLocalCopy(path);
}

void frmView::ShowLoadedText()
{
    rtbView_->setVisible(true);
    SetLoadedBoxesVisible(true);
    rtbView_->setFocus();
}

void frmView::PrepareForText()
{
    qcbToolBarButton(10)->setVisible(false);
    coolAction_->setVisible(false);
    qpmLinesAction_->setVisible(false);
    ShowLoadedToolbar();
}

void frmView::ShowText(QByteArray text)
{
    rtbView_->setVisible(false);
    rtbView_->SetText(std::move(text));
    rtbView_->setVisible(true);
    SetLoadedBoxesVisible(true);
    SetStatusBarMessage(0, QString());
    rtbView_->setFocus();
}

void frmView::ShowLoadedToolbar()
{
    for (int i = 1; i <= 24; ++i)
        if (QAction* a = tbMainButtons_(i))
            a->setVisible(i != 10);
}

void frmView::SetLoadedBoxesVisible(bool visible)
{
    tbMainButtons_(14)->setVisible(visible);
    tbMainButtons_(20)->setVisible(visible);
}

// ---- layout ----------------------------------------------------------------------------------

void frmView::resizeEvent(QResizeEvent* event)
{
    controls::Form::resizeEvent(event);
    if (!resizing_)
        Form_Resize();
    else
        LayoutControls();
}

void frmView::Form_Resize()
{
    errortrap::TraceFrame frame(ViewSource(), QStringLiteral("Sub Form_Resize"));
    // Every step's error is ignored: the layout goes on with the next.
    if (isMinimized())
        return;
    resizing_ = true;
    Skip([&] {
        int width = TwipsWidth();
        int height = TwipsHeight();
        if (width < 10600)
            width = 10545;
        if (height < 2000)
            height = 4000;
        if (!isMaximized() && (width != TwipsWidth() || height != TwipsHeight()))
            MoveTwips(TwipsLeft(), TwipsTop(), width, height);
    });
    Skip([&] {
        // No limits while a file is being fetched for a hand-off.
        if (hostlink::HostLink().gstrSendFileTo.isEmpty())
            ui::EnforceFormSizeLimits(this, 6000, 4500, 0, 0, -1, -1, -1, -1);
    });
    resizing_ = false;
    Skip([&] { LayoutControls(); });
}

void frmView::LayoutControls()
{
    const int w = width();
    int top = 0;
    menuBar_->setGeometry(0, 0, w, menuBar_->sizeHint().height());
    top += menuBar_->height();
    const int toolbarHeight = tbMain_->PlacedHeight(w, 360);
    tbMain_->setGeometry(0, top, w, toolbarHeight);
    top += toolbarHeight;
    controls::StatusBar* message = sbrView(0);
    controls::StatusBar* info = sbrView(1);
    // A bar keeps the height it was set up with (or that its font needs) where that differs
    // from the drawn one: the information bar stands on the window's foot and the text box
    // starts below the message bar at the heights they take.
    message->setGeometry(0, top, w, TwipsToPixels(285));
    const int messageHeight = message->height();
    info->resize(w, TwipsToPixels(285));
    const int infoHeight = info->height();
    info->move(0, height() - infoHeight);
    const int rtbTop = top + messageHeight + TwipsToPixels(60);
    const int rtbWidth = std::max(1, w - TwipsToPixels(300));
    // The box keeps its height in a low window; below the information bar otherwise.
    int rtbHeight = rtbView_->height();
    if (TwipsHeight() > 3999)
        rtbHeight = std::max(1, height() - rtbTop - infoHeight - TwipsToPixels(120));
    rtbView_->setGeometry(1, rtbTop, rtbWidth, rtbHeight);
}

// ---- closing ---------------------------------------------------------------------------------

void frmView::Form_Unload(int& Cancel)
{
    errortrap::TraceFrame frame(ViewSource(), QStringLiteral("Sub Form_Unload"),
                                [Cancel] { return errortrap::TraceArgs().Value("Cancel", Cancel).Text(); });
    if (util::Util().gbooClosing)
        return;
    // From here every step's error is ignored and the next step runs: the window closes.
    int n = 0;
    Skip([&] { n = Slot(); });
    Skip([&] {
        settings::MFProxy* proxy = settings::Settings().gMFProxy.get();
        // A maximised or minimised window keeps the slot's last normal placement.
        if (!proxy || n < 1 || n > 9 || isMinimized() || isMaximized())
            return;
        using settings::catalogue::ViewPlace;
        settings::catalogue::QueueViewer(*proxy, n, ViewPlace::Top, TwipsTop());
        settings::catalogue::QueueViewer(*proxy, n, ViewPlace::Left, TwipsLeft());
        settings::catalogue::QueueViewer(*proxy, n, ViewPlace::Width, TwipsWidth());
        settings::catalogue::QueueViewer(*proxy, n, ViewPlace::Height, TwipsHeight());
        proxy->UpdateSettings();
    });
    // A call that finds the server gone begins the close, which lets the proxy go.
    Skip([&] {
        if (settings::MFProxy* p = settings::Settings().gMFProxy.get(); p && n >= 1 && n <= 9)
            p->AddSettingsRequest("GENERAL", "", true);
    });
    Skip([&] {
        if (settings::MFProxy* p = settings::Settings().gMFProxy.get(); p && n >= 1 && n <= 9)
            p->GetRequestedSettings(true, 5);
    });
    Skip([&] { rtbView_->SetText(QByteArray()); });
    Skip([&] {
        if (hostfiles::frmViewHold().Viewer(n) == this) {
            const uint64_t holder = hostfiles::frmViewHold().Holder(n);
            hostfiles::frmViewHold().Release(n);
            // Its retrieval ends with it: the next waiting one goes.
            if (hostlink::gSocketPVRT)
                hostlink::gSocketPVRT->ViewerClosed(n, holder);
        }
    });
    Skip([&] {
        if (Hooks().TurnOffCoolButton && n >= 1 && n <= 9)
            Hooks().TurnOffCoolButton(n);
    });
    Skip([&] {
        hostlink::MainWindowPort& main = hostlink::MainWindow();
        const int tab = main.Tab();
        if (tab == 0 || tab == 1)
            main.GridSetFocus(tab);
        else if (tab == 2 && hostfiles::Window())
            main.GridSetFocus(hostfiles::Window()->FileTypeOption() + 1);
    });
}

// ---- text box events -------------------------------------------------------------------------

void frmView::qcboFontSize_ItemSelected(int itemIndex, bool Usergenerated)
{
    errortrap::TraceFrame frame(ViewSource(), QStringLiteral("Sub qcboFontSize_ItemSelected"),
                                [itemIndex, Usergenerated] {
                                    return errortrap::TraceArgs()
                                        .Value("itemIndex", itemIndex)
                                        .Value("Usergenerated", Usergenerated)
                                        .Text();
                                });
    frame.Do(1, [&] {
        // A size that is no number leaves the text's size as it is.
        const QString size = qcboFontSize_->Text();
        if (rt::IsNumeric(size))
            rtbView_->SetFontSize(rt::Val(size));
    });
}

void frmView::rtbView_Change()
{
    errortrap::TraceFrame frame(ViewSource(), QStringLiteral("Sub rtbView_Change"));
    frame.Do(1, [&] { lngTextLength = rtbView_->TextLength(); });
    // A copy whose later pieces could not be read shows only its start: the user hears why,
    // as of any copy that cannot be read.
    frame.Do(2, [&] {
        if (!rtbView_->Loading() && !rtbView_->LoadError().isEmpty())
            throw rt::RuntimeError(57, ViewSource(),
                                   QStringLiteral("The rest of the file could not be loaded: ") + rtbView_->LoadError());
    });
}

void frmView::rtbView_Click()
{
    errortrap::TraceFrame frame(ViewSource(), QStringLiteral("Sub rtbView_Click"));
    frame.Do(1, [&] { lngSearchPos = rtbView_->SelStart(); });
}

void frmView::rtbView_SelChange()
{
    errortrap::TraceFrame frame(ViewSource(), QStringLiteral("Sub rtbView_SelChange"));
    // While Ctrl was held at the last key in the text, a selection leaves the box and the
    // flag alone.
    if (booCtrlDown)
        return;
    frame.Do(1, [&] {
        // The whole text has one size: a selection of anything but blanks names it, also
        // when the text was set in a size the box never showed (job listings at 10).
        rt::Quietly([&] {
            if (!rtbView_->SelBlank())
                qcboFontSize_->SetText(rt::Format(rtbView_->FontSize(), QStringLiteral("0.00")));
        });
    });
    booCtrlDown = false;
}

void frmView::rtbView_MouseUp(int Button, int Shift, int x, int y)
{
    errortrap::TraceFrame frame(ViewSource(), QStringLiteral("Sub rtbView_MouseUp"), [Button, Shift, x, y] {
        return errortrap::TraceArgs().Value("Button", Button).Value("Shift", Shift).Value("x", x).Value("y", y).Text();
    });
    frame.Do(1, [&] {
        // The pop-up is one more road to copying: nothing while copying is withheld.
        if (Button == 2 && CommandAllowed(21))
            mnuCopy_->popup(QCursor::pos());
    });
}

void frmView::Form_KeyDown(int KeyCode, int Shift)
{
    // The window sees each key first; it acts on none.
    errortrap::TraceFrame frame(ViewSource(), QStringLiteral("Sub Form_KeyDown"), [KeyCode, Shift] {
        return errortrap::TraceArgs().Value("KeyCode", KeyCode).Value("Shift", Shift).Text();
    });
}

void frmView::Form_KeyPress(int KeyAscii, QObject* activeControl)
{
    errortrap::TraceFrame frame(ViewSource(), QStringLiteral("Sub Form_KeyPress"),
                                [KeyAscii] { return errortrap::TraceArgs().Value("KeyAscii", KeyAscii).Text(); });
    if (KeyAscii != controls::kVbKeyReturn)
        return;
    // Enter in the search box searches, in the page box goes to the page; the busy flags of
    // the menu and the toolbar do not hold it back.
    if (!frame.Do(1, [&] {
            if (activeControl == txtInfo_)
                qcbToolBarButton_Click(13);
        }))
        return;
    // The search let events run: a view closed meanwhile, or the close begun, goes no further.
    if (!IsLoaded() || util::Util().gbooClosing)
        return;
    frame.Do(2, [&] {
        if (activeControl == txtPage_)
            qcbToolBarButton_Click(19);
    });
}

void frmView::rtbView_KeyDown(int& KeyCode, int Shift)
{
    // The key as it came: the exit trace shows the same arguments as the entry.
    errortrap::TraceFrame frame(ViewSource(), QStringLiteral("Sub rtbView_KeyDown"), [code = KeyCode, Shift] {
        return errortrap::TraceArgs().Value("KeyCode", code).Value("Shift", Shift).Text();
    });
    KeyRule rule;
    if (!frame.Do(1, [&] {
            booAltDown = (Shift & controls::kVbAltMask) != 0;
            booCtrlDown = (Shift & controls::kVbCtrlMask) != 0;
            booShiftDown = (Shift & controls::kVbShiftMask) != 0;
            rule = TextKeyDown(KeyCode, Shift, CommandAllowed(2), CommandAllowed(21));
        }))
        return;
    if (rule.route && !frame.Do(2, [&] { RouteToPrinter(); }))
        return;
    if (rule.swallow)
        KeyCode = 0;
}

void frmView::rtbView_KeyPress(int KeyAscii)
{
    errortrap::TraceFrame frame(ViewSource(), QStringLiteral("Sub rtbView_KeyPress"),
                                [KeyAscii] { return errortrap::TraceArgs().Value("KeyAscii", KeyAscii).Text(); });
}

void frmView::txtInfo_Change()
{
    errortrap::TraceFrame frame(ViewSource(), QStringLiteral("Sub txtInfo_Change"));
}

void frmView::txtInfo_GotFocus()
{
    errortrap::TraceFrame frame(ViewSource(), QStringLiteral("Sub txtInfo_GotFocus"));
    // Once the focus is in: a click that brought it would place the caret over the selection.
    frame.Do(1, [&] { QTimer::singleShot(0, txtInfo_, [box = txtInfo_] { box->selectAll(); }); });
}

void frmView::txtPage_Change()
{
    errortrap::TraceFrame frame(ViewSource(), QStringLiteral("Sub txtPage_Change"));
    // The box's own rewrite below comes back here with nothing left to drop.
    if (filteringPage_)
        return;
    frame.Do(1, [&] {
        const PageBoxFilter f = FilterPageBox(txtPage_->text(), txtPage_->cursorPosition());
        if (f.text == txtPage_->text())
            return;
        filteringPage_ = true;
        struct Done {
            bool& flag;
            ~Done() { flag = false; }
        } done{filteringPage_};
        txtPage_->setText(f.text);
        txtPage_->setCursorPosition(f.caret);
    });
}

void frmView::txtPage_GotFocus()
{
    errortrap::TraceFrame frame(ViewSource(), QStringLiteral("Sub txtPage_GotFocus"));
    frame.Do(1, [&] { QTimer::singleShot(0, txtPage_, [box = txtPage_] { box->selectAll(); }); });
}

bool frmView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtInfo_ || watched == txtPage_ || watched == rtbView_) {
        if (event->type() == QEvent::FocusIn) {
            if (watched == txtInfo_)
                txtInfo_GotFocus();
            else if (watched == txtPage_)
                txtPage_GotFocus();
        } else if (event->type() == QEvent::KeyPress) {
            // The window previews keys: its handlers see each key before the control's own.
            const auto* key = static_cast<QKeyEvent*>(event);
            Form_KeyDown(controls::VbKeyCode(key->key()), controls::VbShift(key->modifiers()));
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            const int ascii = enter ? controls::kVbKeyReturn : key->text().isEmpty() ? 0 : key->text().at(0).unicode();
            if (ascii != 0) {
                QPointer<QObject> control(watched);
                Form_KeyPress(ascii, watched);
                // Enter in a box has done its command; a box gone meanwhile is not reached.
                if (!control || (enter && watched != rtbView_))
                    return true;
            }
        }
    }
    return controls::Form::eventFilter(watched, event);
}

// ---- dispatchers -----------------------------------------------------------------------------

void frmView::mnuOptions_Click(int Index)
{
    errortrap::TraceFrame frame(ViewSource(), QStringLiteral("Sub mnuOptions_Click"),
                                [Index] { return errortrap::TraceArgs().Value("Index", Index).Text(); });
    if (booOptionsBusy)
        return;
    // Cleared on every way out, an error's included.
    BusyScope busy(booOptionsBusy);
    frame.Do(1, [&] {
        if (Index == 2) {
            // The menu's route leaves the main window on its tab.
            if (CommandAllowed(2))
                RouteToPrinter();
            return;
        }
        if (Index == 3 || Index == 12 || Index == 20)
            return;
        qcbToolBarButton_Click(Index);
    });
}

void frmView::qcbToolBarButton_Click(int Index)
{
    errortrap::TraceFrame frame(ViewSource(), QStringLiteral("Sub qcbToolBarButton_Click"),
                                [Index] { return errortrap::TraceArgs().Value("Index", Index).Text(); });
    if (!frame.Do(1, [&] { hostlink::MainWindow().SetTab(intMainTab); }))
        return;
    if (!CommandAllowed(Index))
        return;
    frame.Do(2, [&] { RunCommand(Index); });
}

void frmView::RunCommand(int Index)
{
    switch (Index) {
    case 0: OpenFile(); break;
    case 1: PrintCommand(); break;
    case 2: RouteToPrinter(); break;
    case 4: OpenDownloadReportForm(); break;
    case 5: CreatePdfCommand(); break;
    case 6: OpenInWord(); break;
    case 7: OpenInExcel(7); break;
    case 8: OpenInExcel(8); break;
    case 10:
        qcbToolBarButton(10)->setVisible(false);
        coolAction_->setVisible(false);
        // The transfer ends now, whether or not the host is still sending.
        if (hostlink::gSocketPVRT && hostlink::gSocketPVRT->CancelLoad(Slot())) {
            PrepareForText();
            SetStatusBarMessage(0, QStringLiteral("Load cancelled."));
        }
        break;
    case 13: SearchForwardCommand(); break;
    case 14: SearchBackCommand(); break;
    case 15:
    case 16:
    case 17:
    case 18: pages_->ShowPage(Index + 1); break;
    case 19: SearchForPageCommand(); break;
    case 21: CopySelectionGuarded(); break;
    case 22: hide(); break;
    default: break;
    }
}

void frmView::tbMain_ButtonClick(int Button)
{
    errortrap::TraceFrame frame(ViewSource(), QStringLiteral("Sub tbMain_ButtonClick"),
                                [] { return errortrap::TraceArgs().ToolbarButton().Text(); });
    if (booToolbarBusy)
        return;
    // Cleared on every way out, an error's included.
    BusyScope busy(booToolbarBusy);
    if (!frame.Do(1, [&] { hostlink::MainWindow().SetTab(intMainTab); }))
        return;
    frame.Do(2, [&] {
        if (Button == 25) {
            FontStep(1);
            return;
        }
        if (Button == 26) {
            FontStep(-1);
            return;
        }
        for (const ButtonEntry& b : kButtons)
            if (b.index == Button && b.command >= 0) {
                // Backwards search has no button; the dispatcher runs the rest.
                qcbToolBarButton_Click(b.command);
                return;
            }
    });
}

void frmView::mnuCopyItem_Click(int Index)
{
    if (!CommandAllowed(21))
        return;
    if (Index == 1)
        CopyText(rtbView_->Text(), false);
    else if (Index == 2)
        CopyText(rtbView_->SelText(), false);
}

void frmView::mnuFileExit_Click()
{
    errortrap::TraceFrame frame(ViewSource(), QStringLiteral("Sub mnuFileExit_Click"));
    frame.Do(1, [&] { Unload(); });
}

void frmView::FontStep(int delta)
{
    const int index = qcboFontSize_->ListIndex();
    if (delta > 0 && index < qcboFontSize_->ListCount())
        qcboFontSize_->SetListIndex(index + 1);
    else if (delta < 0 && index > 1)
        qcboFontSize_->SetListIndex(index - 1);
}

void frmView::CopySelectionGuarded()
{
    if (CommandAllowed(21))
        CopyText(rtbView_->SelText(), true);
}

void frmView::CopyText(const QByteArray& bytes, bool /*reportFailure*/)
{
    // Only here do the bytes become text; the clipboard proper, never the primary selection.
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear(QClipboard::Clipboard);
    // The clipboard keeps the text as UTF-8, the bytes another program is handed when it
    // pastes: for report text that is half the memory of a decoded string, and no string is
    // made unless something asks for one.
    auto* data = new QMimeData;
    data->setData(QStringLiteral("text/plain"), Utf8FromCp1252(bytes, "\r\n"));
    clipboard->setMimeData(data, QClipboard::Clipboard);
}

void frmView::SearchForwardCommand()
{
    const QString box = txtInfo_->text();
    if (!SearchTextUsable(box, 1))
        return;
    pages_->SearchForward(rt::ToCp1252(box), lngSearchPos, PositionSearch(), PositionSearchLines());
}

void frmView::SearchBackCommand()
{
    const QString box = txtInfo_->text();
    if (!SearchTextUsable(box, 2))
        return;
    pages_->SearchBack(rt::ToCp1252(box), lngSearchPos);
}

void frmView::SearchForPageCommand()
{
    QString page = txtPage_->text();
    controls::StatusBar* info = sbrView(1);
    QString bar;
    if (info && info->PanelCount() >= 1) {
        bar = info->Panel(1).Text();
        if (rt::RTrim(bar).isEmpty())
            bar = info->Panel(1).ToolTipText();
    }
    pages_->Search_For_Page(page, bar);
    if (page != txtPage_->text())
        txtPage_->setText(page);
}

// ---- output commands -------------------------------------------------------------------------

void frmView::MarkViewedFile()
{
    hostfiles::CommandWindow* w = hostfiles::Window();
    if (!w)
        return;
    // The grid of the tab the view came from, and the column that names its file.
    int grid = 0, column = 7;
    QString name = tag_.mid(tag_.indexOf(QLatin1Char('|')) + 1);
    if (intMainTab == 0) {
        name = rt::Right(tag_, 6);
    } else if (intMainTab == 1) {
        grid = 1;
        column = 4;
    } else if (intMainTab == 2) {
        const bool reports = w->FileTypeOption() == 1;
        grid = reports ? 2 : 3;
        column = reports ? 10 : 9;
    } else {
        return;
    }
    controls::ZRVDataGrid* g = w->Grid(grid);
    if (!g)
        return;
    const QByteArray key = rt::ToCp1252(name);
    const bool exact = intMainTab == 0;
    for (int row = 1; row < g->RowTotal(); ++row) {
        const QByteArray cell = g->CellValue(row, column);
        const bool match = !tag_.isEmpty() && (exact ? cell == key : rt::RTrim(cell) == rt::RTrim(key));
        g->SetCellText(row, 3, match ? QStringLiteral("Y") : QStringLiteral("N"));
        if (match) {
            g->SetRowColor(row, 0x0000FF00u);
            g->SetCurrentCell(row, 1);
        } else {
            g->ResetRowColor(row);
        }
    }
}

void frmView::PrintCommand()
{
    MarkViewedFile();
    hostlink::HostLink().gOutputMode = 0;
    hostfiles::HostFilesState& hf = hostfiles::State();
    hf.gbooDeletedAfterPrint = false;
    if (Hooks().ShowPrintDialog)
        Hooks().ShowPrintDialog(tag_);
    const bool deleted = hf.gbooDeletedAfterPrint;
    hf.gbooDeletedAfterPrint = false;
    if (deleted)
        Unload();
}

void frmView::CreatePdfCommand()
{
    MarkViewedFile();
    hostlink::HostLink().gOutputMode = 1;
    if (Hooks().SetOutputFilesMode)
        Hooks().SetOutputFilesMode(2);
    const int32_t count = hostfiles::TotalUserFilesSelected();
    // The job-files question lets events run: the view closed or the close begun ends it.
    if (count == -1 || !IsLoaded() || util::Util().gbooClosing)
        return;
    if (count > 1) {
        if (Hooks().SetOutputFilesMode)
            Hooks().SetOutputFilesMode(3);
        if (Hooks().ProcessPDFFiles)
            Hooks().ProcessPDFFiles(true);
    } else if (Hooks().SendFileToo) {
        Hooks().SendFileToo(5, true);
    }
}

void frmView::OpenInWord()
{
    const bool net = UseNetExcelWord() == 1;
    const QString name = output::BuildFileName(hostlink::HostLink().gPrintFileFolder, QStringLiteral("Word"),
                                               net ? QStringLiteral(".txt") : QStringLiteral(".doc"));
    // No free name: the user has been told why, and nothing is written.
    if (name.isEmpty())
        return;
    // The word processor's own plain copy, written from the text shown; the local copy
    // stays as it is.
    QString error;
    if (!WriteHandOffCopy(name, rtbView_->Text(), &error)) {
        shell::MsgBox(QStringLiteral("The file for Word could not be written: ") + name + QStringLiteral("\r\n") + error,
                      shell::Exclamation, QStringLiteral("ZRV"));
        return;
    }
    // Only the net utility's road is built.
    output::ZRVNETUTL_Open_Excel_Word(2, QString(), name);
}

void frmView::OpenInExcel(int32_t lngidx)
{
    errortrap::TraceFrame frame(ViewSource(), QStringLiteral("Sub OpenInExcel"),
                                [lngidx] { return errortrap::TraceArgs().Value("lngidx", lngidx).Text(); });
    QString target;
    if (!frame.Do(1, [&] {
            target = output::BuildFileName(hostlink::HostLink().gPrintFileFolder,
                                           lngidx == 7 ? QStringLiteral("Excel") : QStringLiteral("ExcelW"),
                                           QStringLiteral(".xls"));
        }) || target.isEmpty())  // no free name: told already, nothing written
        return;
    frame.Do(2, [&] {
        // The copy stands for the viewed file: without that file there is nothing to hand on.
        QString error;
        if (textPath_.isEmpty() || !QFileInfo(textPath_).isFile()) {
            error = QStringLiteral("53<>File not found");
        } else if (!WriteHandOffCopy(target, rtbView_->Text(), &error)) {
            error = QStringLiteral("75<>") + error;
        } else {
            output::ZRVNETUTL_Open_Excel_Word(lngidx == 7 ? 0 : 1, QString(), target);
            return;
        }
        shell::MsgBox(QStringLiteral("Could not create file for excel. - Error:") + error, shell::Exclamation,
                      QStringLiteral("ZRV"));
    });
}

void frmView::OpenDownloadReportForm()
{
    errortrap::TraceFrame frame(ViewSource(), QStringLiteral("Sub OpenDownloadReportForm"));
    // Each call opens one more designer on the viewed file; the designer unscrambles into
    // a copy of its own and shows itself only when that load succeeded.
    if (textPath_.isEmpty())
        return;
    frame.Do(1, [&] { hostlink::Designer().OpenReport(textPath_); });
}

void frmView::OpenFile()
{
    errortrap::TraceFrame frame(ViewSource(), QStringLiteral("Sub OpenFile"));
    QString name;
    if (!frame.Do(1, [&] {
            name = shell::GetOpenFileName(QString(), hostlink::HostLink().gPrintFileFolder,
                                          QStringLiteral("Text Files (*.txt);;All Files (*)"));
        }))
        return;
    // A view closed while the dialog stood opens nothing.
    if (!rt::Trim(name).isEmpty() && IsLoaded() && !frame.Do(3, [&] { hostfiles::RetrievePrintFile(1, name); }))
        return;
    frame.Do(4, [&] { qpmLines_->SetMax(1); });
}

void frmView::RouteToPrinter()
{
    errortrap::TraceFrame frame(ViewSource(), QStringLiteral("Sub RouteToPrinter"));
    hostfiles::typRouteRec& rec = hostfiles::State().gRouteRec;
    const hostlink::HostLinkState& link = hostlink::HostLink();
    if (!frame.Do(1, [&] { rec.SetDesignator(QByteArray(30, ' ')); }))
        return;
    if (!frame.Do(2, [&] {
            const QByteArray number = rt::ToCp1252(tag_.mid(4));
            for (size_t i = 1; i < link.gShownPrintFiles.size(); ++i) {
                const hostlink::typPrintFileEntry& file = link.gShownPrintFiles[i];
                if (!number.isEmpty() && number == QByteArray(file.FileNum()).replace(' ', QByteArray()))
                    rec.SetDesignator(rt::ToCp1252(tag_.mid(2)) + '.' + file.Group());
            }
        }))
        return;
    if (rt::Trim(rec.Designator()).isEmpty())
        return;
    if (link.gRoutablePrinters.size() <= 1) {
        frame.Do(4, [&] {
            shell::MsgBox(QStringLiteral("No printers available for Routing"), shell::Information,
                          QStringLiteral("No Routable printers"));
        });
        return;
    }
    bool routed = false;
    if (!frame.Do(5, [&] {
            const auto& show = hostfiles::State().seams.ShowRouteDialog;
            routed = show && show();
        }))
        return;
    if (!routed || rt::Trim(rec.Designator()).isEmpty())
        return;
    // The dialog let events run: a view closed meanwhile, or the close begun, routes nothing.
    if (!IsLoaded() || util::Util().gbooClosing)
        return;
    // From the report tab, once the host accepted it, the file is deleted or marked printed.
    frame.Do(7, [&] { hostfiles::SendRoute(hostlink::MainWindow().Tab() == 0); });
}

// ---- the slots' port -------------------------------------------------------------------------

frmView* ViewerOfSlot(int slot)
{
    hostfiles::ViewerWindow* v = hostfiles::frmViewHold().Viewer(slot);
    return v ? dynamic_cast<frmView*>(&v->Window()) : nullptr;
}

namespace {

class SlotViewerPort : public hostlink::ViewerPort {
public:
    bool Exists(int slot) override { return ViewerOfSlot(slot) != nullptr; }
    uint64_t Holder(int slot) override { return ViewerOfSlot(slot) ? hostfiles::frmViewHold().Holder(slot) : 0; }
    bool Visible(int slot) override
    {
        frmView* v = ViewerOfSlot(slot);
        return v && v->isVisible();
    }
    bool CancelLoadVisible(int slot) override
    {
        frmView* v = ViewerOfSlot(slot);
        return v && !v->qcbToolBarButton(10)->isHidden();
    }
    bool ViewButtonVisible(int slot) override { return Exists(slot); }
    int MeterMax(int slot) override
    {
        frmView* v = ViewerOfSlot(slot);
        return v ? v->qpmLines()->Max() : 0;
    }
    void SetMeterMax(int slot, int max) override
    {
        if (frmView* v = ViewerOfSlot(slot))
            v->qpmLines()->SetMax(std::max(1, max));
    }
    void SetMeterValue(int slot, int value) override
    {
        if (frmView* v = ViewerOfSlot(slot))
            v->qpmLines()->SetValue(value);
    }
    void SetStatusText(int slot, const QString& text) override
    {
        if (frmView* v = ViewerOfSlot(slot))
            v->SetStatusBarMessage(0, text);
    }
    void ClearStatusText(int slot) override { SetStatusText(slot, QString()); }
    void PrepareForText(int slot) override
    {
        if (frmView* v = ViewerOfSlot(slot))
            v->PrepareForText();
    }
    void ShowText(int slot, QByteArray text) override
    {
        if (frmView* v = ViewerOfSlot(slot))
            v->ShowText(std::move(text));
    }
    void Unload(int slot) override
    {
        if (frmView* v = ViewerOfSlot(slot))
            v->Unload();
    }
    void ShowFailure(int slot, const QString& text) override
    {
        if (frmView* v = ViewerOfSlot(slot)) {
            v->PrepareForText();
            v->SetStatusBarMessage(0, text);
        }
        util::Add_status(1, QStringLiteral("View #") + QString::number(slot) + QStringLiteral(": ") + text);
    }
};

}  // namespace

void InstallViewer()
{
    hostfiles::InstallViewerFactory([](int /*slot*/) -> hostfiles::ViewerWindow* {
        auto* v = new frmView();
        v->Load();
        return v;
    });
    hostlink::InstallViewer(std::make_unique<SlotViewerPort>());
}

}  // namespace viewer
