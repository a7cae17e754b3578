/*
 * Runs a window that asks the host for the PDF of the grid's current report row and shows the
 * transfer until the file is there or has failed. Form_Load builds the target name from the stored
 * folder and two grid cells, and cmdDownload_Click checks it, sends the request and then sits in a
 * wait that keeps handling events. During that wait the host link calls ShowPDFStatus or
 * DownloadFailed on the same window. Closing is therefore put off while waiting_ is set and
 * carried out by CloseWhenFree. The grid callbacks and the abandoned flag are held per process,
 * outside the window, so they can be set or asked without one.
 */
#include "pdf/frmDownloadPDF.h"

#include "errortrap/TraceFrame.h"
#include "hostlink/CSocketPVRT.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostRequest.h"
#include "pdf/PdfShell.h"
#include "pdf/PdfToolbar.h"
#include "pdf/PdfWindows.h"
#include "platform/controls/ZRVButtons.h"
#include "platform/controls/ZRVChoiceControls.h"
#include "platform/controls/ZRVProgressMeter.h"
#include "platform/controls/ZRVTextBox.h"
#include "platform/registry/Registry.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Events.h"
#include "platform/runtime/Paths.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Strings.h"
#include "platform/shell/MsgBox.h"
#include "platform/socket/SocketMgr.h"
#include "ui/Capture.h"
#include "ui/Pictures.h"
#include "ui/Wait.h"
#include "util/SmallUtils.h"
#include "util/UtilState.h"

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIODevice>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QString>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <cstring>
#include <optional>
#include <unistd.h>
#include <utility>

namespace pdf {

namespace {

const QString kModule = QStringLiteral("frmDownloadPDF");
const QString kApp = QStringLiteral("TVN");
const QString kSection = QStringLiteral("DOWNLOADPDF");
// Every text from FailureText and TimeOutText starts with this, so the part added after it begins
// in lower case.
const QString kFailurePrefix = QStringLiteral("The PDF could not be downloaded: ");
const QString kInitializing = QStringLiteral("Initializing File Transfer... (Up to 2 minutes for large files)");

constexpr int kFileNumberColumn = 7;
constexpr int kProgramColumn = 13;
constexpr int kHeightTwips = 4020;
constexpr int32_t kWaitSeconds = 180;
// A record of the transfer counts as this many bytes of the file.
constexpr qint64 kBlockBytes = 8000;

// The order is a contract: entry i is toolbar position i + 1, which tbrPDF_ButtonClick switches on
// and TbrButton takes. Moving an entry here without changing that switch makes a button run
// another command.
constexpr ToolButton kButtons[6] = {
    {"Change Name or Location [F4]", "write"}, {"Open Folder [F7]", "folder"}, {"Download PDF [F3]", "PUTSERVER"},
    {"Open PDF [F5]", "ADOBE"},               {"Exit [F12]", "cancel"},      {"Print Screen [F11]", "PRINTSCREEN"},
};

// One instance serves the whole process and outlives each window, so what is left here by one
// download is still here for the next.
struct DownloadState {
    ReportGrid grid;
    // Kept from call to call of ShowPDFStatus, never reset.
    int64_t lngUpdateCounter = 0;
    int64_t lngNowSeconds = 0;
    // Set by NoAnswer and cleared by cmdDownload_Click just before a new request.
    bool abandoned = false;
};

// Built on first use, so InstallReportGrid can store the grid before a window has been made.
DownloadState& State()
{
    static DownloadState state;
    return state;
}

// Seconds on the monotonic clock, for the rate and the elapsed time: midnight changes nothing.
int64_t NowSeconds() { return (rt::MonotonicMs() + 500) / 1000; }

// Gives an empty text until both callbacks are installed, so callers need no check of their own.
// The row is asked for anew on each call and so follows the grid's selection.
QString GridText(int32_t column)
{
    const ReportGrid& grid = State().grid;
    if (!grid.Row || !grid.TextMatrix)
        return {};
    return grid.TextMatrix(column, grid.Row());
}

// The slash stays on: "/home/a/x.pdf" gives "/home/a/", ready to have a file name appended. A text
// without a slash gives an empty folder.
QString FolderPartOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash + 1);
}

// A text without a slash gives an empty name, not the text itself, and one ending in a slash does
// too. CanCreate relies on this to refuse both.
QString FilePartOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.mid(slash + 1);
}

QString Number(qint64 n) { return QString::number(n); }

// A setting that cannot be saved is dropped silently, so a registry error does not stop the window
// from unloading or keep the settings after it from being stored.
void Store(const QString& key, const QString& value)
{
    try {
        registry::SaveSetting(kApp, kSection, key, value);
    } catch (const rt::RuntimeError&) {
    }
}

// Whether the download could make a file of this name: the folder at the end of the name's
// links takes a new file, and the name and the writer's temporary name beside it fit there.
// Tried as the download writes, with a file that has no name where the file system allows it
// (else under the writer's marked name, noted for the next start), so that a process ended
// on the way leaves nothing behind; an existing PDF is not touched.
bool CanCreate(const QString& name)
{
    const QString file = FilePartOf(name);
    if (file.isEmpty() || file == QLatin1String(".") || file == QLatin1String(".."))
        return false;
    const std::optional<QString> written = rt::WrittenFile(name);
    if (!written)
        return false;
    // The checks from here on use the file that the name's links lead to, because its folder is
    // the one that has to take the temporary file.
    const QFileInfo target(*written);
    // pathconf gives -1 both for "no limit" and for an error. The length test is then skipped and
    // opening the probe decides.
    const long longest = ::pathconf(QFile::encodeName(target.path()).constData(), _PC_NAME_MAX);
    // Counted in encoded bytes, as the file system's limit is, and not in characters: in UTF-8 an
    // accented letter such as é takes two. The temporary name is longer than the final one, so a
    // name that fits by itself can still be refused here.
    const qsizetype temporary = QFile::encodeName(target.fileName()).size() +
                                qsizetype(std::strlen(rt::kTemporaryMark)) + rt::kTemporaryDrawn;
    if (longest > 0 && temporary > longest)
        return false;
    rt::SaveFile probe(name);
    // The person is asked about an existing PDF apart; a read-only one is replaced too.
    probe.ReplaceReadOnly();
    // Only the success of the open matters. The probe is never committed and ends with this
    // function.
    return probe.open(QIODevice::WriteOnly);
}

// The colour shows because BuildWindow turned on the label's autoFillBackground. It stays until
// cmdDownload_Click puts the button colour back for the next download.
void LightGreen(QLabel* label)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, QColor(128, 255, 128));
    label->setPalette(palette);
}

}  // namespace

void InstallReportGrid(ReportGrid grid) { State().grid = std::move(grid); }

// Also true before the first download has been asked for, since abandoned starts out false.
bool DownloadWanted() { return !State().abandoned; }

// Incomplete leaves the switch and gets the text at the end, as would a value not listed. That
// text takes the file name from gstrPDFDownloadName, set when the download was started, not from
// the text box. A reason is put in brackets: "disk full" gives "the file could not be written
// (disk full)."
QString frmDownloadPDF::FailureText(hostlink::PdfPort::DownloadFailure why, const QString& reason)
{
    using Failure = hostlink::PdfPort::DownloadFailure;
    switch (why) {
    case Failure::HostCouldNotSend: return kFailurePrefix + QStringLiteral("the host could not send it.");
    case Failure::FileNotWritten:
        return kFailurePrefix + QStringLiteral("the file could not be written") +
               (reason.isEmpty() ? QString() : QStringLiteral(" (") + reason + QLatin1Char(')')) + QLatin1Char('.');
    case Failure::Incomplete: break;
    }
    return kFailurePrefix + QStringLiteral("the host sent only part of ") +
           QFileInfo(hostlink::HostLink().gstrPDFDownloadName).fileName() + QLatin1Char('.');
}

QString frmDownloadPDF::TimeOutText() { return kFailurePrefix + QStringLiteral("the host did not answer in time."); }

// The host link's print-file folder wins, and "PrintFiles" under the user's files folder is used
// when that is empty. The result ends in a slash, which cmdDefault_Click needs, as it appends the
// file name directly.
QString frmDownloadPDF::DefaultFolder()
{
    QString folder = hostlink::HostLink().gPrintFileFolder;
    if (folder.isEmpty())
        folder = rt::JoinPath(util::Util().strUserFilesFolder, QStringLiteral("PrintFiles"));
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

frmDownloadPDF::frmDownloadPDF() : Form(QStringLiteral("frmDownloadPDF"))
{
    BuildWindow();
}

frmDownloadPDF::~frmDownloadPDF() = default;

QAction* frmDownloadPDF::TbrButton(int position) const
{
    // Positions count from 1 and the array from 0. The range test comes first, so an outside
    // position never indexes the array.
    return position >= 1 && position <= 6 ? buttons_[position - 1] : nullptr;
}

// Creates the menu, toolbar and controls as children of the window, which Qt deletes with it. The
// menu items, toolbar buttons and command buttons all lead to the same _Click methods, so a change
// in one of those reaches every way of starting it. No setting is read here; that waits for
// Form_Load.
void frmDownloadPDF::BuildWindow()
{
    SetCaption(QStringLiteral("Download PDF") + QString(116, QLatin1Char(' ')) + QStringLiteral("ZRV/VORDA"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 0, 6, 6);
    layout->setSpacing(4);

    auto* bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("mnuBar"));
    layout->setMenuBar(bar);
    // The action belongs to the window and not to the menu, and its key works while this window is
    // the active one. The handler is moved into the connection.
    auto addItem = [this](QMenu* menu, const char* name, const QString& caption, Qt::Key key,
                          std::function<void()> handler) {
        auto* action = new QAction(caption, this);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(QKeySequence(key));
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, std::move(handler));
        menu->addAction(action);
        return action;
    };
    QMenu* mnuFile = bar->addMenu(QStringLiteral("File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    addItem(mnuFile, "mnuExit", QStringLiteral("E&xit"), Qt::Key_F12, [this] { cmdExit_Click(); });
    QMenu* mnuOptions = bar->addMenu(QStringLiteral("Options"));
    mnuOptions->setObjectName(QStringLiteral("mnuOptions"));
    addItem(mnuOptions, "mnuSelect", QStringLiteral("&Change Name or Location"), Qt::Key_F4,
            [this] { cmdSelect_Click(); });
    addItem(mnuOptions, "mnuOpenFolder", QStringLiteral("Open &Folder"), Qt::Key_F7, [this] { cmdOpenFolder_Click(); });
    addItem(mnuOptions, "mnuDownload", QStringLiteral("&Download PDF"), Qt::Key_F3, [this] { cmdDownload_Click(); });
    // Kept, unlike the other items, because SetOpenEnabled has to switch it together with the
    // button.
    mnuOpen_ = addItem(mnuOptions, "mnuOpen", QStringLiteral("&Open PDF"), Qt::Key_F5, [this] { cmdOpen_Click(); });
    addItem(mnuOptions, "mnuPrintScreen", QStringLiteral("&Print Screen"), Qt::Key_F11,
            [this] { mnuPrintScreen_Click(); });

    tbrPDF_ = BuildPdfToolbar(this, kButtons, buttons_, [this](int position) { tbrPDF_ButtonClick(position); });
    layout->addWidget(tbrPDF_);

    auto button = [this](const char* name, const QString& caption, const QString& tip) {
        auto* b = new controls::ZRVCommandButton(this);
        b->setObjectName(QLatin1String(name));
        b->SetCaption(caption);
        b->SetToolTipText(tip);
        return b;
    };
    txtDownloadName_ = new controls::ZRVTextBox(this);
    txtDownloadName_->setObjectName(QStringLiteral("txtDownloadName"));
    txtDownloadName_->SetCaption(QStringLiteral("Download Name:"));
    // The name changes only through Form_Load, cmdSelect_Click and cmdDefault_Click, so typing
    // cannot leave the Open state out of step with it.
    txtDownloadName_->SetReadOnly(true);
    txtDownloadName_->SetToolTipText(QStringLiteral("Folder and File name of PDF"));
    cmdSelect_ = button("cmdSelect", QStringLiteral("Change Name or Location..."),
                        QStringLiteral("Change PDF name or Folder/Location - Folder choice is saved."));
    cmdOpenFolder_ = button("cmdOpenFolder", QStringLiteral("Open Folder"), QStringLiteral("Open folder for downloaded PDF's"));
    cmdOpen_ = button("cmdOpen", QStringLiteral("Open PDF"), QStringLiteral("Open PDF file"));
    cmdDownload_ = button("cmdDownload", QStringLiteral("Download PDF"), QStringLiteral("Download PDF file"));
    cmdExit_ = button("cmdExit", QStringLiteral("Exit"), QStringLiteral("Exit Download window"));
    cmdDefault_ = button("cmdDefault", QStringLiteral("Default Folder"), QStringLiteral("Reset to default Skarnel files folder"));
    chkOpen_ = new controls::ZRVChkBox(this);
    chkOpen_->setObjectName(QStringLiteral("chkOpen"));
    chkOpen_->SetCaption(QStringLiteral("Open PDF automatically after download"));
    chkOpen_->SetToolTipText(QStringLiteral("Automatically open PDF after download.  This setting choice is saved."));
    chkAutoClose_ = new controls::ZRVChkBox(this);
    chkAutoClose_->setObjectName(QStringLiteral("chkAutoClose"));
    chkAutoClose_->SetCaption(QStringLiteral("Automatically close this window after download"));
    chkAutoClose_->SetToolTipText(
        QStringLiteral("Automatically close this window after PDF after download.  This setting choice is saved."));
    pbStatus_ = new controls::ZRVProgressMeter(this);
    pbStatus_->setObjectName(QStringLiteral("pbStatus"));
    // The meter is fed whole percentages, from 0 at the start of a download to 100 at its end.
    pbStatus_->SetMax(100);
    pbStatus_->SetToolTipText(QStringLiteral("File transfer status"));
    pbStatus_->SetVisible(false);
    lblStatus_ = new QLabel(this);
    lblStatus_->setObjectName(QStringLiteral("lblStatus"));
    lblStatus_->setToolTip(QStringLiteral("File transfer status"));
    // Without this the label would not paint its Window colour, and neither the green nor the
    // reset in cmdDownload_Click would be seen.
    lblStatus_->setAutoFillBackground(true);
    lblStatus_->setWordWrap(true);

    auto* name = new QHBoxLayout;
    name->addWidget(txtDownloadName_, 1);
    name->addWidget(cmdSelect_);
    name->addWidget(cmdDefault_);
    layout->addLayout(name);
    auto* options = new QGridLayout;
    options->addWidget(chkOpen_, 0, 0);
    options->addWidget(cmdOpenFolder_, 0, 1);
    options->addWidget(chkAutoClose_, 1, 0);
    layout->addLayout(options);
    layout->addWidget(pbStatus_);
    layout->addWidget(lblStatus_);
    auto* commands = new QHBoxLayout;
    commands->addStretch(1);
    commands->addWidget(cmdOpen_);
    commands->addWidget(cmdDownload_);
    commands->addWidget(cmdExit_);
    layout->addLayout(commands);

    connect(cmdSelect_, &controls::ZRVCommandButton::Click, this, [this] { cmdSelect_Click(); });
    connect(cmdDefault_, &controls::ZRVCommandButton::Click, this, [this] { cmdDefault_Click(); });
    connect(cmdOpenFolder_, &controls::ZRVCommandButton::Click, this, [this] { cmdOpenFolder_Click(); });
    connect(cmdOpen_, &controls::ZRVCommandButton::Click, this, [this] { cmdOpen_Click(); });
    connect(cmdDownload_, &controls::ZRVCommandButton::Click, this, [this] { cmdDownload_Click(); });
    connect(cmdExit_, &controls::ZRVCommandButton::Click, this, [this] { cmdExit_Click(); });
    SetCancelButton(cmdExit_);

    // Has to come after both cmdOpen_ and mnuOpen_ are created, as it uses both without a check.
    SetOpenEnabled(false);
    // A fixed frame: the height the window is given on loading and on activation is the
    // only one it has.
    MoveTwips(0, 0, 9000, kHeightTwips);
    // Takes over the size that MoveTwips has just set, so the two calls cannot change places.
    setFixedSize(size());
}

void frmDownloadPDF::InitializeIcons()
{
    LoadPdfToolbarIcons(this, hWnd(), kButtons, buttons_);
}

void frmDownloadPDF::Form_Load()
{
    InstallPdfPort();
    // Centres on the full screen area, panels included: on a screen 1920 pixels wide starting at
    // 0, a window of 600 gets x = 660.
    if (const QScreen* screen = QApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
    InitializeIcons();
    // Only a stored "0" clears the box. A missing setting or any other text ticks it, and the same
    // holds for AUTOCLOSE below.
    chkOpen_->SetValue(registry::GetSetting(kApp, kSection, QStringLiteral("AUTOOPEN"), QStringLiteral("1")) ==
                               QLatin1String("0")
                           ? 0
                           : 1);
    chkAutoClose_->SetValue(registry::GetSetting(kApp, kSection, QStringLiteral("AUTOCLOSE"), QStringLiteral("1")) ==
                                    QLatin1String("0")
                                ? 0
                                : 1);
    QString folder = registry::GetSetting(kApp, kSection, QStringLiteral("Folder"), DefaultFolder());
    // The stored folder can be blank, since Form_Unload saves an empty one when the name has no
    // slash.
    if (util::IsBlank(folder))
        folder = DefaultFolder();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // The program column holds the program padded to its field; the name carries none of the
    // padding. Host texts: nothing in them may lead out of the folder.
    QString file = rt::RTrim(GridText(kProgramColumn)) + QLatin1Char('-') + GridText(kFileNumberColumn) +
                   QStringLiteral(".pdf");
    // A program cell "PAY01   " and a file number "12" arrive here as "PAY01-12.pdf". When
    // CleanNamePart rejects the text, a fixed name is used so that the window still opens with
    // something the user can change.
    try {
        file = rt::CleanNamePart(file);
    } catch (const rt::RuntimeError&) {
        file = QStringLiteral("download.pdf");
    }
    // Whether this file already exists is not looked at here; Form_Activate sets the Open state
    // when the window becomes active.
    txtDownloadName_->SetText(folder + file);
    resize(width(), controls::TwipsToPixels(kHeightTwips));
}

bool frmDownloadPDF::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate)
        Form_Activate();
    return Form::event(e);
}

// The file may have been made, moved or deleted while another window was active, so its presence
// is checked again each time.
void frmDownloadPDF::Form_Activate()
{
    UpdateOpen();
    resize(width(), controls::TwipsToPixels(kHeightTwips));
}

void frmDownloadPDF::Form_QueryUnload(int& Cancel, int UnloadMode)
{
    (void)UnloadMode;
    // Not while the download's wait runs: the window closes once it is over.
    if (waiting_) {
        // Refuses the close, because cmdDownload_Click is still on the stack and goes on using
        // this window. To the user it is gone all the same, and closeAfterWait_ makes
        // CloseWhenFree unload it later and keeps NoAnswer from showing a message for it.
        Cancel = 1;
        closeAfterWait_ = true;
        hide();
    }
}

// The one place where the settings are written. The folder saved is that of the name shown last,
// whether or not anything was downloaded to it.
void frmDownloadPDF::Form_Unload(int& Cancel)
{
    (void)Cancel;
    Store(QStringLiteral("Folder"), FolderPartOf(txtDownloadName_->Text()));
    Store(QStringLiteral("AUTOOPEN"), chkOpen_->Value() == 0 ? QStringLiteral("0") : QStringLiteral("1"));
    Store(QStringLiteral("AUTOCLOSE"), chkAutoClose_->Value() == 0 ? QStringLiteral("0") : QStringLiteral("1"));
}

void frmDownloadPDF::SetOpenEnabled(bool enabled)
{
    cmdOpen_->SetEnabled(enabled);
    mnuOpen_->setEnabled(enabled);
}

// isFile follows links and is false for a folder, so only something that can be opened as a file
// enables Open.
void frmDownloadPDF::UpdateOpen() { SetOpenEnabled(QFileInfo(txtDownloadName_->Text()).isFile()); }

// ---- commands

void frmDownloadPDF::tbrPDF_ButtonClick(int position)
{
    switch (position) {
    case 1: cmdSelect_Click(); break;
    case 2: cmdOpenFolder_Click(); break;
    case 3: cmdDownload_Click(); break;
    case 4: cmdOpen_Click(); break;
    case 5: cmdExit_Click(); break;
    case 6: mnuPrintScreen_Click(); break;
    default: break;
    }
}

void frmDownloadPDF::cmdSelect_Click()
{
    errortrap::TraceFrame frame(kModule, QStringLiteral("Sub cmdSelect_Click"));
    const QString current = txtDownloadName_->Text();
    QString chosen;
    // No question of the dialog's own about an existing file: the window asks at Download.
    frame.Do(10, [&] {
        chosen = shell::GetSaveFileName(QStringLiteral("Select Folder and Name"), FolderPartOf(current), current,
                                        QStringLiteral("PDF Files (*.pdf)"), false);
    });
    // Leaving the dialog without a name keeps the old one and the Open state.
    if (chosen.isEmpty())
        return;
    // The test ignores case: "a.PDF" stays as it is, while "a.txt" becomes "a.txt.pdf". The
    // extended name may belong to a file the user did not pick, which CheckName asks about at
    // Download.
    if (rt::LCase(rt::Right(chosen, 4)) != QLatin1String(".pdf"))
        chosen += QStringLiteral(".pdf");
    txtDownloadName_->SetText(chosen);
    UpdateOpen();
}

void frmDownloadPDF::cmdDefault_Click()
{
    // Replaces the folder and keeps the file name.
    txtDownloadName_->SetText(DefaultFolder() + FilePartOf(txtDownloadName_->Text()));
    UpdateOpen();
}

void frmDownloadPDF::cmdOpenFolder_Click() { OpenPath(FolderPartOf(txtDownloadName_->Text())); }

void frmDownloadPDF::cmdOpen_Click() { OpenPdf(txtDownloadName_->Text(), lblStatus_); }

void frmDownloadPDF::cmdExit_Click() { Unload(controls::FormCode); }

void frmDownloadPDF::mnuPrintScreen_Click()
{
    errortrap::TraceFrame frame(kModule, QStringLiteral("Sub mnuPrintScreen_Click"));
    QPixmap picture;
    frame.Do(10, [&] { picture = ui::CaptureForm(this); });
    frame.Do(20, [&] { ui::OutputPicture(picture, -1, -1, -1, -1, true, QString(), true); });
}

// Asks about overwriting first, then tries whether the file can be made. False means that nothing
// has been sent and that Open is as it was.
bool frmDownloadPDF::CheckName()
{
    const QString name = txtDownloadName_->Text();
    // The old PDF stays where it is until the new one is whole.
    if (QFileInfo(name).isFile() &&
        shell::MsgBox(QStringLiteral("File Already Exists. Would you like to overwrite existing file?"), shell::YesNo,
                      QStringLiteral("File Name Exists")) == shell::ResultNo)
        return false;
    if (!CanCreate(name)) {
        shell::MsgBox(QStringLiteral("Error creating file with this name.  Maybe invalid charaters.  Try a different name."),
                      shell::YesNo, QStringLiteral("File Name Error"));
        return false;
    }
    // From here on the file under this name is about to be replaced. Open comes back when
    // ShowPDFStatus reports the end, or when UpdateOpen finds a file.
    SetOpenEnabled(false);
    return true;
}

void frmDownloadPDF::cmdDownload_Click()
{
    // The wait below handles events, so F3 or a click can get here again while the first call is
    // still running.
    if (waiting_)
        return;
    hostlink::HostLinkState& g = hostlink::HostLink();
    g.gstrPDFDownloadName = txtDownloadName_->Text();
    if (!CheckName())
        return;
    const QByteArray fileNumber = rt::ToCp1252(GridText(kFileNumberColumn));

    // These are reset before the request is sent, so that the first reply already finds the
    // download wanted, a failure can be told again and the rate counts from now.
    State().abandoned = false;
    failureTold_ = false;
    lngStartTime = NowSeconds();
    QPalette palette = lblStatus_->palette();
    palette.setColor(QPalette::Window, QApplication::palette().color(QPalette::Button));
    lblStatus_->setPalette(palette);
    lblStatus_->setText(kInitializing);
    pbStatus_->SetVisible(true);
    pbStatus_->SetValue(0);
    // Back to 0 so that the first status call leaves the initializing text standing; the figures
    // appear from the second call on.
    lngStatusCalls = 0;

    // Has to be cleared before Send: the wait watches this flag, and clearing it later could wipe
    // out a reply that has already come.
    g.gbooServerReplied = false;
    // Without a connection it ends here, before waiting_ is set, so no deferred close is left
    // pending.
    if (!hostlink::gSocketPVRT) {
        DownloadFailed(hostlink::PdfPort::DownloadFailure::HostCouldNotSend);
        return;
    }
    // Only these fields: Encrypt and every parameter go out blank.
    hostlink::HostRequest request;
    request.Set(sockets::Field::Task_App, "VOSK")
        .Set(sockets::Field::Task_Module, "TOLQA")
        .Set(sockets::Field::Task_Task, "GENERAL")
        .Set(sockets::Field::cmd, "15")
        .Set(sockets::Field::OptionIn, "00")
        .Set(sockets::Field::status, "00")
        .Message(fileNumber);
    // A download the host never answers ends as one whose wait ran out, also when that is
    // known before the wait's end (the host answered something asked after it).
    hostlink::Purpose purpose;
    // Widened to 64 bits before the multiplication. If ServerWaitSeconds gives 180, this is 180000
    // ms.
    purpose.waitMs = int64_t(ui::ServerWaitSeconds(kWaitSeconds)) * 1000;
    // The socket may call this after the window is gone, hence the QPointer. GivenUp is left out
    // because it stems from a request being given up, as below, where NoAnswer is called directly.
    // While the program closes nothing is told.
    purpose.unanswered = [self = QPointer<frmDownloadPDF>(this)](hostlink::Unanswered why, int64_t) {
        if (self && why != hostlink::Unanswered::GivenUp && !util::Util().gbooClosing)
            self->NoAnswer();
    };
    const uint64_t asked = hostlink::gSocketPVRT->Send(request, std::move(purpose));

    // A wait already running (another window's) refuses this one: the transfer goes on and
    // its replies still reach this window.
    if (ui::WaitingForServer())
        return;
    // Set only when this window does the waiting, so a wait of another window keeps its own
    // request number.
    g.glngAwaitedRequest = asked;
    QPointer<frmDownloadPDF> self(this);
    int32_t seconds = kWaitSeconds;
    waiting_ = true;
    const bool done = ui::WaitForServer(g.gbooServerReplied, true, seconds, nullptr, true, QStringLiteral("FRMSPLASH"),
                                        QStringLiteral("NOFORM2"), QStringLiteral("NOFORM3"), QStringLiteral("NOFORM4"),
                                        QStringLiteral("download pdf"), true, false);
    // The window may have been destroyed during the wait. The local pointer is tested before any
    // member is touched, and even waiting_ must not be written before this.
    if (!self)
        return;
    waiting_ = false;
    // The wait ran out. The socket is tested again because it may have gone during the wait.
    // waiting_ is already false here, so the message box in NoAnswer does not hold up a close.
    if (!done && !util::Util().gbooClosing) {
        if (hostlink::gSocketPVRT)
            hostlink::gSocketPVRT->GiveUp(asked);
        NoAnswer();
    }
    // Reached after success as well as after a timeout, as ShowPDFStatus also asks for a deferred
    // close.
    CloseWhenFree();
}

// Can run twice for one download, from the unanswered callback and again after the wait;
// failureTold_ keeps that to one message.
void frmDownloadPDF::NoAnswer()
{
    // Given up: the partial file goes and whatever the host still sends is dropped.
    State().abandoned = true;
    hostlink::PdfPort& port = hostlink::Pdf();
    // Taken out of the port before it is called, so the drop runs at most once even if the call
    // leads back here. A moved-from std::function has no defined content, which is why the next
    // line empties it.
    auto drop = std::move(port.DropDownload);
    port.DropDownload = nullptr;
    if (drop)
        drop();
    // Silent when a failure was already told or the user has closed the window. The flag is set
    // before the message box, since further calls can arrive while the box is open.
    if (!failureTold_ && !closeAfterWait_) {
        failureTold_ = true;
        lblStatus_->setText(TimeOutText());
        shell::MsgBox(TimeOutText(), shell::Exclamation | shell::OKOnly, QStringLiteral("Download PDF"));
    }
}

void frmDownloadPDF::CloseWhenFree()
{
    if (!closeAfterWait_)
        return;
    // Cleared first, so the unload is asked for once. waiting_ is false by now, so
    // Form_QueryUnload lets it through.
    closeAfterWait_ = false;
    Unload(controls::FormCode);
}

// ---- what the host link tells

void frmDownloadPDF::ShowPDFStatus(qint64 FileSize, qint64 Total_Recs_Transferred, bool booDone)
{
    DownloadState& state = State();
    // Thins out the display to every 50th call. The first record and the end force the counter to
    // 50 and so are shown at once; after record 1 the counter runs 51, 52 and so on, and record 51
    // brings it to 100, the next one shown. Because record 1 sets it, what an earlier download
    // left in it does not matter.
    ++state.lngUpdateCounter;
    if (Total_Recs_Transferred == 1 || booDone)
        state.lngUpdateCounter = 50;
    ++lngStatusCalls;
    state.lngNowSeconds = NowSeconds();
    const qint64 transferred = Total_Recs_Transferred * kBlockBytes;

    if (state.lngUpdateCounter % 50 == 0) {
        // A size of 0 or less gives no share: the bar stays as it is.
        if (FileSize > 0) {
            // The last block counts in full even if partly filled, so the share can pass 100: a
            // file of 20000 bytes comes in 3 records, 24000 bytes or 120 percent, and is cut to
            // 100.
            double percent = std::nearbyint(static_cast<double>(transferred) / static_cast<double>(FileSize) * 100.0);
            if (percent > 100 || percent < 0)
                percent = 100;
            pbStatus_->SetValue(static_cast<int>(percent));
            LightGreen(lblStatus_);
        }
        // At least 1, as a transfer within the first second would otherwise divide by zero.
        const int64_t elapsed = qMax<int64_t>(1, state.lngNowSeconds - lngStartTime);
        // 80000 bytes in 4 seconds give 20000. The final call always passes through here, so the
        // "Complete" text below shows the rate of the whole transfer.
        lngRate = static_cast<int64_t>(std::nearbyint(static_cast<double>(transferred) / static_cast<double>(elapsed)));
        if (lngStatusCalls > 1)
            lblStatus_->setText(QStringLiteral("Total:") + Number(FileSize) + QStringLiteral("  Transferred: ") +
                                Number(transferred) + QStringLiteral("  Bytes Per/Sec:") + Number(lngRate));
        // Lets the window repaint during the transfer. The events handled may also close it, which
        // is why its state is tested right after.
        rt::DoEvents();
    }

    // Closed meanwhile, or the program's close begun: the PDF is not opened, nothing shown.
    if (!IsLoaded() || util::Util().gbooClosing)
        return;
    if (booDone) {
        lblStatus_->setText(QStringLiteral("Complete.  File Size:") + Number(FileSize) +
                            QStringLiteral("   Bytes Per/Sec:") + Number(lngRate) + QStringLiteral("   Seconds: ") +
                            Number(state.lngNowSeconds - lngStartTime));
        // Set outright, because a size of 0 or less has left the bar where it was.
        pbStatus_->SetValue(100);
        LightGreen(lblStatus_);
        SetOpenEnabled(true);
        if (chkOpen_->Value() != 0)
            cmdOpen_Click();
        if (chkAutoClose_->Value() != 0) {
            // The wait that is still on the stack must not find its window gone: hidden now,
            // unloaded once nothing of it runs any more.
            hide();
            // With the wait on the stack, CloseWhenFree unloads the window after it returns.
            // Without one, as when another window's wait refused this one, the timer unloads it
            // from the event loop, after this call has returned to the host link; the timer is
            // dropped if the window goes first.
            if (waiting_)
                closeAfterWait_ = true;
            else
                QTimer::singleShot(0, this, [this] { Unload(controls::FormCode); });
        }
        rt::DoEvents();
    }
}

// Shares failureTold_ with NoAnswer, so whichever comes first tells the user and the other stays
// silent. It does not end a running wait.
void frmDownloadPDF::DownloadFailed(hostlink::PdfPort::DownloadFailure why, const QString& reason)
{
    if (failureTold_)
        return;
    failureTold_ = true;
    const QString text = FailureText(why, reason);
    lblStatus_->setText(text);
    shell::MsgBox(text, shell::Exclamation | shell::OKOnly, QStringLiteral("Download PDF"));
}

}  // namespace pdf
