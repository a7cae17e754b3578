/*
 * Builds, fills and runs the modal error dialog. ShowErrorDialogWindow creates it, and the
 * constructor lays out the widgets, connects their signals and runs Form_Load. The
 * system-information text and the error records of the shared State are then copied in before exec
 * blocks. Choosing a page or an error runs a click handler that reads the current index and
 * redraws from the same records. Continue writes the answer and the user's text to the State,
 * clears fsPause and hides the window, which ends exec. g_loaded points to the innermost dialog,
 * so that pfSetSystemInfoText can reach it from outside.
 */
#include "errortrap/frmDAVUZEDI.h"

#include "errortrap/DavuZedi.h"

#include "platform/printing/Printer.h"
#include "platform/runtime/App.h"
#include "platform/runtime/Events.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QWindow>
#include <algorithm>
#include <memory>

namespace errortrap {

namespace {

// Sizes are laid out in twips, 15 to the pixel.
constexpr int Px(int twips) { return (2 * twips + 15) / 30; }

// Each value is rounded on its own, half up: a left of 4895 twips becomes (9790 + 15) / 30 = 326
// pixels, the exact quotient being 326.33.
void Place(QWidget* w, int left, int top, int width, int height) { w->setGeometry(Px(left), Px(top), Px(width), Px(height)); }

// These are twips and go through Px or Place once, at the point of use.
constexpr int kFormWidth = 7395;
// 3870 is the top and 345 the height given to lblStatus in the constructor, so the three places
// change together; the sum is 281 pixels.
constexpr int kFormHeight = 3870 + 345;  // down to the foot of the status line
// Top and height end at 3750, which leaves 120 twips, or 8 pixels, above the status line.
constexpr int kButtonTop = 3375;
constexpr int kButtonWidth = 1200;
constexpr int kButtonHeight = 375;
constexpr int kPrintLeft = 6105;

// Key of the dynamic property that holds a control's tip; eventFilter reads it and leaves the
// status line alone when it is not set.
const char* const kTipProperty = "zrvTip";

// Ordinary text rather than a placeholder: a user who leaves it unchanged has it stored in
// fsUserText by Continue.
const QString kText1Prompt = QStringLiteral("Type in what you were doing here.");
const QString kFormTip = QStringLiteral("Press 'Continue' to acknowledge this error and continue.");

// The dialog while it is loaded; nested errors stack their dialogs.
frmDAVUZEDI* g_loaded = nullptr;

// Text boxes keep LF; the module's texts have CR LF line ends.
QString ToBox(QString text) { return text.replace(QLatin1String("\r\n"), QLatin1String("\n")); }
// Expects text with bare LF, as toPlainText gives it; a CR LF passed in would come out as CR CR
// LF.
QString FromBox(QString text) { return text.replace(QLatin1Char('\n'), QLatin1String("\r\n")); }

// Choosing an item runs its click handler once, explicitly, after the choice is made.
void Choose(QComboBox* combo, int index)
{
    // Without the blocker the connected handler would run on the index change and again by the
    // caller's own call. Relying on the signal would not do either, since it stays silent when the
    // index does not change.
    const QSignalBlocker block(combo);
    combo->setCurrentIndex(index);
}

// Errors in the dialog's steps are ignored; the next step runs.
template <class Body>
void Step(Body&& body)
{
    // A throw abandons the rest of this body, and the caller goes on after it. An exception not
    // derived from std::exception still passes through.
    try {
        body();
    } catch (const std::exception&) {
    }
}

// The parent owns the label, so the member pointers that receive it are never deleted by hand.
QLabel* MakeBoxLabel(QWidget* parent, const char* name, Qt::Alignment alignment)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setFrameStyle(QFrame::Box | QFrame::Plain);
    label->setAlignment(alignment | Qt::AlignVCenter);
    QPalette pal = label->palette();
    pal.setColor(QPalette::Window, Qt::white);
    label->setPalette(pal);
    // A label does not paint its Window colour by itself; without this the white set above would
    // not show.
    label->setAutoFillBackground(true);
    return label;
}

// Read-only rather than disabled, so the text can still be selected and copied. An edit field
// paints its background from the Base role, where a label uses Window.
QLineEdit* MakeLockedBox(QWidget* parent, const char* name)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setReadOnly(true);
    QPalette pal = box->palette();
    pal.setColor(QPalette::Base, Qt::white);
    box->setPalette(pal);
    return box;
}

}  // namespace

// CustomizeWindowHint drops the default title bar buttons, so the title comes without a close
// button. previouslyLoaded_ takes the old g_loaded in the initializer list, before the body
// overwrites it.
frmDAVUZEDI::frmDAVUZEDI(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      previouslyLoaded_(g_loaded)
{
    g_loaded = this;
    setObjectName(QStringLiteral("frmDAVUZEDI"));
    setFixedSize(Px(kFormWidth), Px(kFormHeight));
    // Without tracking, Qt sends move events only while a mouse button is held.
    setMouseTracking(true);  // the background's tip

    lblErrCnt = new QLabel(this);
    lblErrCnt->setObjectName(QStringLiteral("lblErrCnt"));
    lblErrCnt->setWordWrap(true);
    lblErrCnt->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Place(lblErrCnt, 120, 45, 7185, 570);

    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Place(Combo1, 105, 780, 7200, 315);

    // The four pages lie on top of each other, and Combo1_Click shows the one whose index equals
    // the chosen entry. They are wider than the form, but their contents end at 105 + 7200 = 7305
    // twips at most, inside its 7395.
    for (int i = 0; i < static_cast<int>(Picture1.size()); ++i) {
        auto* panel = new QWidget(this);
        panel->setObjectName(QStringLiteral("Picture1(%1)").arg(i));
        panel->setAutoFillBackground(true);
        if (i == 1)
            Place(panel, 105, 1110, 7560, 2205);
        else
            Place(panel, 105, 1110, 7905, 2200);
        Picture1[static_cast<size_t>(i)] = panel;
    }

    Text1 = new QPlainTextEdit(Picture1[0]);
    Text1->setObjectName(QStringLiteral("Text1"));
    // Tab moves on to the next control instead of being typed into the text.
    Text1->setTabChangesFocus(true);
    Text1->setPlainText(kText1Prompt);
    Place(Text1, 0, 15, 7185, 1890);

    QWidget* details = Picture1[1];
    // The caption is a reference to the member pointer, so the loop below fills the dialog's own
    // members through the table.
    struct Row {
        QLabel*& caption;
        const char* captionName;
        int top;
        int height;
    };
    // Tops step by 300 twips. The value fields placed further down repeat these tops and heights
    // by hand, so a row is moved in both places.
    const Row rows[] = {
        {nsCtrlLabel7, "nsCtrlLabel7", 60, 300},  {nsCtrlProjLab, "nsCtrlProjLab", 360, 300},
        {nsCtrlLabel1, "nsCtrlLabel1", 660, 300}, {nsCtrlLabel2, "nsCtrlLabel2", 960, 300},
        {nsCtrlLabel4, "nsCtrlLabel4", 1260, 300}, {nsCtrlLabel5, "nsCtrlLabel5", 1560, 285},
        {nsCtrlLabel6, "nsCtrlLabel6", 1860, 315},
    };
    for (const Row& row : rows) {
        row.caption = MakeBoxLabel(details, row.captionName, Qt::AlignRight);
        Place(row.caption, 0, row.top, 1275, row.height);
    }
    ErrType = MakeLockedBox(details, "ErrType");
    Place(ErrType, 1290, 60, 5895, 300);
    errProject = MakeLockedBox(details, "errProject");
    Place(errProject, 1290, 360, 5895, 300);
    ErrModule = MakeBoxLabel(details, "ErrModule", Qt::AlignLeft);
    Place(ErrModule, 1290, 660, 5895, 300);
    ErrProcedure = MakeBoxLabel(details, "ErrProcedure", Qt::AlignLeft);
    Place(ErrProcedure, 1290, 960, 5895, 300);
    ErrLine = MakeBoxLabel(details, "ErrLine", Qt::AlignLeft);
    Place(ErrLine, 1290, 1260, 5895, 300);
    ErrNo = MakeBoxLabel(details, "ErrNo", Qt::AlignLeft);
    Place(ErrNo, 1290, 1560, 5895, 285);
    errText = new QComboBox(details);
    errText->setObjectName(QStringLiteral("errText"));
    errText->setEditable(true);
    // Typed text must not become an item, because errText_Click uses the item index as the row in
    // fsErrorInfo.
    errText->setInsertPolicy(QComboBox::NoInsert);
    Place(errText, 1290, 1860, 5895, 315);

    // Qt scrolls the list sideways as far as its longest line; no fixed extent is needed.
    nsCtrlCalls = new QListWidget(Picture1[2]);
    nsCtrlCalls->setObjectName(QStringLiteral("nsCtrlCalls"));
    nsCtrlCalls->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Place(nsCtrlCalls, 0, 45, 7185, 2010);

    nsCtrlArgs = new QPlainTextEdit(Picture1[3]);
    nsCtrlArgs->setObjectName(QStringLiteral("nsCtrlArgs"));
    nsCtrlArgs->setLineWrapMode(QPlainTextEdit::NoWrap);
    nsCtrlArgs->setTabChangesFocus(true);
    nsCtrlArgs->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    nsCtrlArgs->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Place(nsCtrlArgs, 0, 0, 7200, 2025);

    nsCtrlContinue = new QPushButton(this);
    nsCtrlContinue->setObjectName(QStringLiteral("nsCtrlContinue"));
    // The 10 twips leave a one-pixel gap: the button covers pixels 326 to 405 and Print starts at
    // 407 - FillFromRecords repeats this placement.
    Place(nsCtrlContinue, kPrintLeft - kButtonWidth - 10, kButtonTop, kButtonWidth, kButtonHeight);
    fsPrint = new QPushButton(QStringLiteral("Print"), this);
    fsPrint->setObjectName(QStringLiteral("fsPrint"));
    Place(fsPrint, kPrintLeft, kButtonTop, kButtonWidth, kButtonHeight);

    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setFrameStyle(QFrame::Box | QFrame::Plain);
    Place(lblStatus, 30, 3870, 7365, 345);

    const std::pair<QWidget*, const char*> tips[] = {
        {nsCtrlLabel7, "The error category"},
        {ErrType, "The error category"},
        {nsCtrlProjLab, "The error source"},
        {errProject, "The error source"},
        {nsCtrlLabel1, "The error module"},
        {ErrModule, "The error module"},
        {nsCtrlLabel2, "The error procedure"},
        {ErrProcedure, "The error procedure"},
        {nsCtrlLabel4, "The line number where the error happened"},
        {ErrLine, "The line number where the error happened"},
        {nsCtrlLabel5, "The error number"},
        {ErrNo, "The error number"},
        {nsCtrlLabel6, "A description of the error"},
        {nsCtrlContinue, "Press to acknowledge this error and continue."},
        {fsPrint, "Press to print this tabs data to the default printer."},
    };
    // The dialog filters the events of these controls, so one handler serves all their tips
    // without subclassing them.
    for (const auto& [control, tip] : tips) {
        control->setProperty(kTipProperty, QString::fromLatin1(tip));
        control->installEventFilter(this);
    }

    // currentIndexChanged fires for changes made by code as well as by the user; code that fills
    // or sets these lists therefore blocks signals first.
    connect(Combo1, &QComboBox::currentIndexChanged, this, [this] { Combo1_Click(); });
    connect(errText, &QComboBox::currentIndexChanged, this, [this] { errText_Click(); });
    connect(fsPrint, &QPushButton::clicked, this, [this] { fsPrint_Click(); });
    connect(nsCtrlContinue, &QPushButton::clicked, this, [this] { nsCtrlContinue_Click(); });

    // Comes last because it writes to the widgets created above.
    Form_Load();
}

frmDAVUZEDI::~frmDAVUZEDI()
{
    // Nested dialogs go in reverse order, and each hands g_loaded back to the one beneath it. The
    // test keeps a dialog that is not the innermost from disturbing the chain.
    if (g_loaded == this)
        g_loaded = previouslyLoaded_;
}

void frmDAVUZEDI::Form_Load()
{
    // Marks the system information as not yet gathered; Combo1_Click does that on the first visit
    // to its page.
    refreshed_ = false;
    setWindowTitle(pfMessage(34));
    nsCtrlLabel7->setText(pfMessage(38));
    nsCtrlProjLab->setText(pfMessage(61));
    nsCtrlLabel1->setText(pfMessage(19).trimmed() + QLatin1Char(' '));
    nsCtrlLabel2->setText(pfMessage(30).trimmed() + QLatin1Char(' '));
    nsCtrlLabel4->setText(pfMessage(35));
    nsCtrlLabel5->setText(pfMessage(36));
    nsCtrlLabel6->setText(pfMessage(37));
    nsCtrlContinue->setText(pfMessage(42));

    Centre();

    {
        // The first item added to an empty combo box becomes current and would run Combo1_Click.
        // Index -1 then leaves no page chosen until FillFromRecords picks one.
        const QSignalBlocker block(Combo1);
        Combo1->addItem(QStringLiteral("To help resolve the problem, please enter what you were doing."));
        Combo1->addItem(QStringLiteral("View detailed information about the error source"));
        Combo1->addItem(QStringLiteral("View error context and procedure trace"));
        Combo1->addItem(QStringLiteral("View local system information"));
        Combo1->setCurrentIndex(-1);
    }
    errText_Click();
}

// Uses the whole screen, task bar included, and the size without the window frame. On a 1920 by
// 1080 screen the 493 by 281 form goes to (713, 399).
void frmDAVUZEDI::Centre()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
}

// Runs after Form_Load, which supplies the Combo1 entries, and before exec. It starts on the
// prompt page and ends with the last error row selected.
void frmDAVUZEDI::FillFromRecords()
{
    const State& s = DavuZedi();
    // Used as the index of the last row, so a count of 2 means rows 0 to 2; the upper bound keeps
    // every index below kErrorRows.
    const int count = std::clamp<int>(s.fsRemoteCount, 0, kErrorRows - 1);
    const ErrorInfoRow& first = s.fsErrorInfo[0];

    ErrType->setText(first.Category);
    nsCtrlCalls->clear();

    // Entry n belongs to Picture1[n]. With just the first entry left, the other three pages cannot
    // be chosen.
    if (!s.fsForceSystemInfo) {
        const QSignalBlocker block(Combo1);
        while (Combo1->count() > 1)
            Combo1->removeItem(1);
    }
    Choose(Combo1, 0);
    Combo1_Click();
    Place(nsCtrlContinue, kPrintLeft - kButtonWidth - 10, kButtonTop, kButtonWidth, kButtonHeight);
    Centre();

    const QString program = QFileInfo(rt::App().EXEName).completeBaseName();
    // Up to a count of 1 the text comes from row 0. With a count of 2 it comes from row 2 and
    // speaks of a component used by the program.
    const QString headline =
        count <= 1 ? QStringLiteral("An unexpected '") + first.Description.toLower() + QStringLiteral("' error occurred in ")
                         + program + QLatin1Char('.')
                   : QStringLiteral("An unexpected '") + s.fsErrorInfo[static_cast<size_t>(count)].Description.toLower()
                         + QStringLiteral("' error occurred in a component used by ") + program + QLatin1Char('.');
    lblErrCnt->setText(headline);

    Text1->setPlainText(kText1Prompt);
    ShowEntryFields(0);

    {
        const QSignalBlocker block(errText);
        errText->clear();
        // Numbers run against the rows: with a count of 2, rows 0, 1 and 2 are listed as Error 3,
        // Error 2 and Error 1.
        for (int i = 0; i <= count; ++i)
            errText->addItem(QStringLiteral("Error ") + QString::number(count - i + 1) + QStringLiteral(" - ")
                             + s.fsErrorInfo[static_cast<size_t>(i)].Description);
    }
    Choose(errText, 0);
    errText_Click();

    // Has to wait until the list is filled, since the number shown is its item count, one more
    // than count.
    lblErrCnt->setText(headline + QStringLiteral("\r\n") + QString::number(errText->count())
                       + QStringLiteral(" error(s) are logged."));

    const QStringList calls = CallTreeLines();
    nsCtrlCalls->addItems(calls);
    // Selects the first line that mentions a runtime error; later ones are not looked at.
    for (int i = 0; i < calls.size(); ++i) {
        if (calls[i].contains(QLatin1String("Runtime error"))) {
            nsCtrlCalls->setCurrentRow(i);
            break;
        }
    }

    // The last item is row count, the same row that the headline describes when count is above 1.
    Choose(errText, errText->count() - 1);
    errText_Click();
}

// The index must be a valid row, as no check is made here: callers pass 0 or an index they have
// tested. ErrType is left to errText_Click.
void frmDAVUZEDI::ShowEntryFields(int index)
{
    const ErrorInfoRow& row = DavuZedi().fsErrorInfo[static_cast<size_t>(index)];
    ErrModule->setText(row.Module + QLatin1Char(' '));
    errProject->setText(row.Source);
    ErrProcedure->setText(row.Procedure + QLatin1Char(' '));
    ErrLine->setText(row.Line == 0 ? QStringLiteral(" line numbers not used - Code Pointer = 0")
                                   : QString::number(row.Line) + QLatin1Char(' '));
    ErrNo->setText(QString::number(row.Number) + QLatin1Char(' '));
}

// Index -1, an empty choice, leaves the pages as they are.
void frmDAVUZEDI::Combo1_Click()
{
    const int index = Combo1->currentIndex();
    if (index < 0 || index >= static_cast<int>(Picture1.size()))
        return;
    for (int i = 0; i < static_cast<int>(Picture1.size()); ++i)
        Picture1[static_cast<size_t>(i)]->setVisible(i == index);
    Picture1[static_cast<size_t>(index)]->raise();
    if (index == 0) {
        Text1->selectAll();
        Text1->setFocus();
    }
    // Gathered once per dialog, replacing the text put in at the start. Step swallows a failure,
    // so the flag is still set and the cursor restored, and a later visit does not try again.
    if (index == 3 && !refreshed_) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        nsCtrlArgs->clear();
        // The report lands in the box through pfSetSystemInfoText.
        Step([] {
            QString text;
            pfSystemInfo(text);
        });
        refreshed_ = true;
        QApplication::restoreOverrideCursor();
    }
}

void frmDAVUZEDI::errText_Click()
{
    const int index = errText->currentIndex();
    if (index < 0 || index >= kErrorRows)
        return;
    ShowEntryFields(index);
    ErrType->setText(DavuZedi().fsErrorInfo[static_cast<size_t>(index)].Category);
}

// Prints the page that Combo1 shows. Steps are separate, so a line that fails does not keep the
// following lines or EndDoc from running.
void frmDAVUZEDI::fsPrint_Click()
{
    setCursor(Qt::WaitCursor);
    printing::Printer& printer = printing::CurrentPrinter();
    switch (Combo1->currentIndex()) {
    case 0:
        Step([&] { printer.Print({Text1->toPlainText()}); });
        break;
    case 1: {
        const std::pair<QLabel*, QString> lines[] = {
            {nsCtrlLabel7, ErrType->text()},      {nsCtrlProjLab, errProject->text()}, {nsCtrlLabel1, ErrModule->text()},
            {nsCtrlLabel2, ErrProcedure->text()}, {nsCtrlLabel4, ErrLine->text()},     {nsCtrlLabel5, ErrNo->text()},
            {nsCtrlLabel6, errText->currentText()},
        };
        // Not a structured binding: clang 14 (the fuzz build) cannot capture one.
        for (const auto& line : lines)
            Step([&] { printer.Print({line.first->text(), line.second}); });
        break;
    }
    case 2:
        for (int i = 0; i < nsCtrlCalls->count(); ++i)
            Step([&] { printer.Print({nsCtrlCalls->item(i)->text()}); });
        break;
    case 3:
        Step([&] { printer.Print({nsCtrlArgs->toPlainText()}); });
        break;
    default:
        break;
    }
    Step([&] { printer.EndDoc(); });
    unsetCursor();
}

// The State is complete before hide(), because hiding ends exec and lets ShowErrorDialogWindow go
// on. The object itself lives on until that function has read the system-information box.
void frmDAVUZEDI::nsCtrlContinue_Click()
{
    State& s = DavuZedi();
    s.fsDialogAnswer = 0;
    s.fsUserText = FromBox(Text1->toPlainText());
    s.fsPause = false;
    hide();
}

void frmDAVUZEDI::Form_Activate()
{
    DavuZedi().fsPause = true;
    rt::DoEvents();
    // Selecting everything means that typing replaces the prompt.
    Text1->setFocus();
    Text1->selectAll();
}

// Runs on exposure and after activation. Moving the caret to the start also drops any selection in
// the system-information box.
void frmDAVUZEDI::Form_Paint()
{
    nsCtrlContinue->setFocus();
    QTextCursor caret = nsCtrlArgs->textCursor();
    caret.movePosition(QTextCursor::Start);
    nsCtrlArgs->setTextCursor(caret);
}

void frmDAVUZEDI::UpdateStatusBar(const QString& tip)
{
    if (tip.compare(lastTip_, Qt::CaseInsensitive) == 0)
        return;
    lblStatus->setText(tip);
    lastTip_ = tip;
}

QString frmDAVUZEDI::SystemInfoText() const { return FromBox(nsCtrlArgs->toPlainText()); }

void frmDAVUZEDI::SetSystemInfoText(const QString& text) { nsCtrlArgs->setPlainText(ToBox(text)); }

// QDialog calls this for Escape, and its own version would end exec; the empty body keeps the
// dialog open.
void frmDAVUZEDI::reject() {}

bool frmDAVUZEDI::event(QEvent* e)
{
    const bool handled = QDialog::event(e);
    if (e->type() == QEvent::WindowActivate && isVisible()) {
        // The order matters, as both set the focus and the last call wins: Text1 has its text
        // selected, but Continue holds the keyboard.
        Form_Activate();
        // The window repaints once it is active, and the paint hands the focus to Continue.
        Form_Paint();
    }
    return handled;
}

void frmDAVUZEDI::showEvent(QShowEvent* e)
{
    // Traced handlers must wait from the moment the dialog is up, even where the window
    // manager is slow to activate it.
    DavuZedi().fsPause = true;
    // The native window does not exist yet in the constructor, so the filter for its expose events
    // is installed here, once.
    if (!watchingWindow_ && windowHandle()) {
        windowHandle()->installEventFilter(this);
        watchingWindow_ = true;
    }
    QDialog::showEvent(e);
}

void frmDAVUZEDI::closeEvent(QCloseEvent* e)
{
    // The base class is not called, so a close request is refused while the dialog is visible and
    // accepted after Continue has hidden it.
    e->setAccepted(!Form_QueryUnload());
}

bool frmDAVUZEDI::Form_QueryUnload() const { return isVisible(); }

void frmDAVUZEDI::mouseMoveEvent(QMouseEvent* e)
{
    Form_MouseMove();
    QDialog::mouseMoveEvent(e);
}

void frmDAVUZEDI::Form_MouseMove() { UpdateStatusBar(kFormTip); }

bool frmDAVUZEDI::eventFilter(QObject* watched, QEvent* e)
{
    // An expose event also comes when the window stops being exposed, hence the isExposed test.
    // The native window is watched for this, the controls for their tips.
    if (e->type() == QEvent::Expose && watched == windowHandle() && windowHandle()->isExposed())
        Form_Paint();
    else if (e->type() == QEvent::Enter || e->type() == QEvent::MouseMove) {
        const QVariant tip = watched->property(kTipProperty);
        if (tip.isValid())
            UpdateStatusBar(tip.toString());
    }
    return QDialog::eventFilter(watched, e);
}

// Blocks until Continue hides the dialog or the program closes. The box is read back afterwards,
// so text refreshed or edited on screen returns to the State, and leaving the function deletes the
// dialog.
int16_t ShowErrorDialogWindow()
{
    State& s = DavuZedi();
    // The box starts with the report that the handler has just built for this error.
    auto dialog = std::make_unique<frmDAVUZEDI>();
    dialog->SetSystemInfoText(s.fsSystemInfoText);
    dialog->FillFromRecords();
    dialog->exec();
    // Closed with the program rather than by Continue: answered as Continue would be.
    if (rt::ProgramClosing())
        s.fsDialogAnswer = 0;
    const int16_t answer = s.fsDialogAnswer;
    s.fsSystemInfoText = dialog->SystemInfoText();
    return answer;
}

void pfSetSystemInfoText(const QString& text)
{
    // Only a dialog on screen takes it: one that Continue has hidden keeps what the user left.
    if (g_loaded && g_loaded->isVisible())
        g_loaded->SetSystemInfoText(text);
}

}  // namespace errortrap
