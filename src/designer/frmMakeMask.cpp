/*
 * Lets the user type a mask on one line of text under a ruler of column numbers, and turns the
 * typed line into a mask text with its first and last column. The designer gets the window from
 * Instance, hands over a sample line with SetString, and reads Mask once the window hides. Saving
 * runs GetMask and then hides; cancelling and the close box drop the mask and hide, so an empty
 * pointer means that there is no mask. The window stays loaded until CloseMe. An event filter on
 * the text box keeps the column label up to date, and the controls are placed by hand whenever the
 * size changes.
 */
#include "designer/frmMakeMask.h"

#include "designer/frmReport.h"
#include "errortrap/TraceFrame.h"
#include "extract/ZRVMask.h"
#include "platform/controls/KeyCodes.h"
#include "platform/controls/ToolBar.h"
#include "platform/runtime/Strings.h"
#include "settings/MFProxy.h"
#include "settings/SettingsCatalogue.h"
#include "settings/SettingsState.h"
#include "ui/Pictures.h"
#include "util/ZRVOverWriteHandler.h"

#include <QAction>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabWidget>
#include <QValidator>
#include <algorithm>

namespace designer {

namespace {

// Traces name the window's source file, extension and all.
const QString kMakeMaskFile = QStringLiteral("frmMakeMask.frm");

using controls::TwipsToPixels;

// Serves twice in Layout: as the height asked for the toolbar, and as the base that is subtracted
// from the design tops of what lies below it.
constexpr int kToolbarTwips = 420;
constexpr int kRulerRowTwips = 255;

// Typing may not put a character past the last typed column; what the window itself put
// further out stays, but cannot be pushed further.
class TypedColumns : public QValidator {
public:
    // Keeps a reference, not a copy, so a reach changed by SetTextBox counts at the next keystroke
    // without a new validator. The number referred to must outlive the validator's use.
    TypedColumns(const int& reach, QObject* parent) : QValidator(parent), reach_(reach) {}
    State validate(QString& input, int& /*pos*/) const override
    {
        // Trailing blanks do not count, so a line filled with blanks beyond the reach is accepted.
        // With a reach of 132, a character in column 132 is fine, but a blank inserted before it
        // would push it to 133, and that edit is refused.
        return rt::RTrim(input).size() > reach_ ? Invalid : Acceptable;
    }

private:
    const int& reach_;
};

// One row of the ruler, drawn in the text box's font from the left edge of its characters,
// so that its digits stand over the columns they number.
class RulerLine : public QWidget {
public:
    RulerLine(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text)) {}
    const QString& Text() const { return text_; }
    // Takes the offset in pixels, as measured by TextLeftOf, and asks for a repaint, because the
    // text is drawn by hand and would otherwise stay where it was.
    void SetTextLeft(int left)
    {
        left_ = left;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setFont(font());
        painter.drawText(rect().adjusted(left_, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text_);
    }

private:
    QString text_;
    int left_ = 0;
};

// Where the first character of a line edit's text is drawn, from its left edge.
int TextLeftOf(const QLineEdit* edit)
{
    // Fills the style option with the line edit's state and frame width, since the style computes
    // the contents rectangle from it. An edit without a frame counts a width of 0.
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    // Qt's line edit keeps two pixels between its contents' edge and the text.
    return contents.left() + edit->textMargins().left() + 2;
}

}  // namespace

frmMakeMask::frmMakeMask(frmReport* designer) : controls::Form(QStringLiteral("frmMakeMask")), designer_(designer)
{
    // Closing must not delete the object: the designer still reads the mask from it after it has
    // gone from the screen.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // Names the base class because this class has its own SetCaption, which puts a fixed text
    // before a group name. The caption set here stands until that one is called.
    Form::SetCaption(QStringLiteral("Form1"));

    menuBar_ = new QMenuBar(this);
    menuBar_->setNativeMenuBar(false);
    QMenu* file = menuBar_->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    mnuCancel_ = file->addAction(QStringLiteral("&Cancel"));
    mnuCancel_->setObjectName(QStringLiteral("mnuCancel"));
    mnuCancel_->setShortcut(QKeySequence(Qt::Key_F12));
    connect(mnuCancel_, &QAction::triggered, this, [this] { mnuCancel_Click(); });
    QMenu* options = menuBar_->addMenu(QStringLiteral("Options"));
    options->setObjectName(QStringLiteral("mnuOptions"));
    mnuAccept_ = options->addAction(QStringLiteral("&Save "));
    mnuAccept_->setObjectName(QStringLiteral("mnuAccept"));
    mnuAccept_->setShortcut(QKeySequence(Qt::Key_F9));
    connect(mnuAccept_, &QAction::triggered, this, [this] { mnuAccept_Click(); });

    tbrMask_ = new controls::ToolBar(this);
    tbrMask_->setObjectName(QStringLiteral("tbrMask"));
    saveButton_ = tbrMask_->addAction(QString());
    saveButton_->setObjectName(QStringLiteral("tbrMask.Buttons(1)"));
    saveButton_->setToolTip(QStringLiteral("Save [F9]"));
    cancelButton_ = tbrMask_->addAction(QString());
    cancelButton_->setObjectName(QStringLiteral("tbrMask.Buttons(2)"));
    cancelButton_->setToolTip(QStringLiteral("Cancel [F12]"));
    connect(saveButton_, &QAction::triggered, this, [this] { tbrMask_ButtonClick(1); });
    connect(cancelButton_, &QAction::triggered, this, [this] { tbrMask_ButtonClick(2); });
    // The toolbar can report a height while the constructor is still running. The position label
    // is the last control made, so once it exists all the controls that Layout touches exist too.
    connect(tbrMask_, &controls::ToolBar::HeightChanged, this, [this] {
        if (lblCursorPosition_)
            Form_Resize();
    });

    // The window's default button: Enter anywhere in the window saves.
    Command1_ = new QPushButton(this);
    Command1_->setObjectName(QStringLiteral("Command1"));
    SetDefaultButton(Command1_);
    Command1_->setFlat(true);  // a place to click, not a thing to see
    // A click on the button leaves the focus, and with it the caret, in the text box.
    Command1_->setFocusPolicy(Qt::NoFocus);
    connect(Command1_, &QPushButton::clicked, this, [this] { Command1_Click(); });

    // The ruler and the text slide sideways together in an ordinary scroll area.
    scScroll_ = new QScrollArea(this);
    scScroll_->setObjectName(QStringLiteral("scScroll"));
    scScroll_->setFrameShape(QFrame::NoFrame);
    scScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Layout gives the sliding part its own size; a resizable one would be fitted to the visible
    // area instead.
    scScroll_->setWidgetResizable(false);
    // Made without a parent because setWidget below hands it to the scroll area, which then owns
    // it.
    sliding_ = new QWidget();
    sliding_->setObjectName(QStringLiteral("fraSliding"));
    QFont fixed(QStringLiteral("Courier New"));
    fixed.setStyleHint(QFont::TypeWriter);
    fixed.setPointSizeF(8.25);
    // Row 2 holds the hundreds, row 1 the tens and row 0 the units. Layout stacks them in the same
    // order, so that the digits read downwards.
    for (int index = 2; index >= 0; --index) {
        auto* row = new RulerLine(RulerRow(index), sliding_);
        row->setFont(fixed);
        lblPosition_.Add(index, row);
    }
    txtMask_ = new QLineEdit(sliding_);
    txtMask_->setObjectName(QStringLiteral("txtMask"));
    txtMask_->setFont(fixed);
    txtMask_->setValidator(new TypedColumns(reach_, txtMask_));
    // Sends the text box's events through eventFilter first, which is where the column label is
    // refreshed.
    txtMask_->installEventFilter(this);
    scScroll_->setWidget(sliding_);
    // A change is an arrow or track click, or the end of a drag: not every step of the thumb.
    QScrollBar* bar = scScroll_->horizontalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this, bar] {
        if (!bar->isSliderDown())
            scScroll_Change();
    });
    connect(bar, &QScrollBar::sliderReleased, this, [this] { scScroll_Change(); });

    lblInsert_ = new QLabel(this);
    lblInsert_->setObjectName(QStringLiteral("lblInsert"));
    lblCursorPosition_ = new QLabel(QStringLiteral("Character Position: 1"), this);
    lblCursorPosition_->setObjectName(QStringLiteral("lblCursorPosition"));

    setMinimumWidth(TwipsToPixels(kMinWidthTwips));
    resize(TwipsToPixels(14085), TwipsToPixels(2880));
}

frmMakeMask::~frmMakeMask()
{
    // The bar loses its buttons as the children go, after this window's part is gone.
    disconnect(tbrMask_, nullptr, this, nullptr);
}

// Keeps one window for the program and builds another when there is none or the last one has been
// unloaded. The designer passed in counts only when a window is built; a loaded window keeps the
// one it was made with. Load runs before the reference is returned.
frmMakeMask& frmMakeMask::Instance(frmReport* designer)
{
    static QPointer<frmMakeMask> instance;
    if (!instance || !instance->IsLoaded()) {
        instance = new frmMakeMask(designer);
        instance->Load();
    }
    return *instance;
}

QAction* frmMakeMask::tbrMaskButton(int index) const
{
    return index == 1 ? saveButton_ : index == 2 ? cancelButton_ : nullptr;
}

// Builds one row of the ruler; column p is character p - 1 of the text. Row 0 has a digit for each
// typed column, while the other two mark tens only. Column 120 reads 1, 2, 0 from row 2 down to
// row 0, and column 90 reads blank, 9, 0.
QString frmMakeMask::RulerRow(int index)
{
    QString row;
    if (index == 0) {
        for (int p = 1; p <= kTypedColumns; ++p)
            row += QChar(u'0' + p % 10);
        return row;
    }
    row.fill(QLatin1Char(' '), 130);
    for (int p = 10; p <= 130; p += 10) {
        if (index == 1)
            row[p - 1] = QChar(u'0' + (p / 10) % 10);
        else if (p >= 100)
            row[p - 1] = QLatin1Char('1');
    }
    return row;
}

// ---- loading --------------------------------------------------------------------------------

int frmMakeMask::DefaultTop() const
{
    // The tab control's top inside the designer that opened the editor.
    if (designer_ && designer_->SSTab1())
        return controls::PixelsToTwips(designer_->SSTab1()->y());
    return 0;
}

// Prepares a fresh editor in five steps, and a step for which Do returns false ends the load. The
// stored place is read before it is limited, and the layout comes last, when the window has its
// final size.
void frmMakeMask::Form_Load()
{
    errortrap::TraceFrame frame(kMakeMaskFile, QStringLiteral("Sub Form_Load"));
    if (!frame.Do(1, [&] {
            // A handler left from an earlier load is used again and just attached anew.
            if (!handler_)
                handler_ = new util::ZRVOverWriteHandler(this);
            handler_->SetForm(this);
            handler_->SetBlockCaret(true);
        }))
        return;
    if (!frame.Do(2, [&] { InitializeIcons(); }))
        return;

    // These values hold when there is no proxy, and they are passed along to the reads below when
    // there is one.
    int top = DefaultTop();
    int left = 100;
    int width = 14085;
    int height = 2880;
    if (!frame.Do(3, [&] {
            if (settings::MFProxy* proxy = settings::Settings().gMFProxy.get()) {
                namespace cat = settings::catalogue;
                top = cat::ReadNumber(*proxy, cat::kFrmMakeMaskTop, top);
                left = cat::ReadNumber(*proxy, cat::kFrmMakeMaskLeft, left);
                width = cat::ReadNumber(*proxy, cat::kFrmMakeMaskWidth, width);
                height = cat::ReadNumber(*proxy, cat::kFrmMakeMaskHeight, height);
            }
        }))
        return;
    if (!frame.Do(4, [&] {
            // Negative positions move to the edge. At 15 twips to the pixel a screen of 1920
            // pixels is 28800 twips wide, so a stored width of 30000 becomes 28600. The minimum
            // width is applied last and therefore wins over the screen limit; the height is taken
            // as it is.
            left = std::max(left, 0);
            top = std::max(top, 0);
            if (const QScreen* screen = QGuiApplication::primaryScreen()) {
                const int screenWidth = controls::PixelsToTwips(screen->geometry().width());
                if (width > screenWidth)
                    width = screenWidth - 200;
            }
            MoveTwips(left, top, std::max(width, kMinWidthTwips), height);
        }))
        return;

    frame.Do(5, [&] {
        // Clears the answer, so that Mask gives nothing until the user saves.
        mask_.reset();
        lblCursorPosition_->setText(QStringLiteral("Character Position: 1"));
        // No keystroke is sent anywhere: the editor starts in insert mode and says nothing yet.
        if (handler_)
            handler_->SetOverwriteMode(false);
        lblInsert_->clear();
        Form_Resize();
    });
}

void frmMakeMask::InitializeIcons()
{
    errortrap::TraceFrame frame(kMakeMaskFile, QStringLiteral("Sub InitializeIcons"));
    if (!frame.Do(1, [&] {
            ui::SetProgramWindowIcon(*this);
        }))
        return;
    if (!frame.Do(2, [&] { tbrMask_->setIconSize(QSize(24, 24)); }))
        return;
    // Steps 1 and 2 are used above; the two pictures are traced as 3 and 4.
    int step = 3;
    for (auto [action, picture] : {std::pair{saveButton_, "check"}, std::pair{cancelButton_, "cancel"}}) {
        // The names are captured as copies because C++17 does not let a lambda capture structured
        // bindings directly.
        if (!frame.Do(step++, [&, action = action, picture = picture] {
                QString resource = QString::fromLatin1(picture);
                const QPixmap image = ui::GetStdResPicture(resource, false, 0, 1, false, 24, 24);
                if (!image.isNull())
                    action->setIcon(QIcon(image));
            }))
            return;
    }
}

// ---- the designer's calls -------------------------------------------------------------------

std::shared_ptr<extract::ZRVMask> frmMakeMask::Mask() const
{
    errortrap::TraceFrame frame(kMakeMaskFile, QStringLiteral("Property (Get) Mask"));
    // Stays empty after a cancel, after saving a blank line and before the first save, so the
    // caller has to test it before use.
    std::shared_ptr<extract::ZRVMask> result;
    frame.Do(1, [&] { result = mask_; });
    return result;
}

void frmMakeMask::SetString(const QString& strString)
{
    errortrap::TraceFrame frame(kMakeMaskFile, QStringLiteral("Sub SetString"), [&] {
        return errortrap::TraceArgs().Value("strString", strString).Text();
    });
    // Trailing blanks go first and the rest is cut to the line's length; SetTextBox then shows
    // what is kept here.
    if (!frame.Do(1, [&] { lineText_ = rt::RTrim(strString).left(kLineColumns); }))
        return;
    frame.Do(2, [&] { SetTextBox(); });
}

void frmMakeMask::SetTextBox()
{
    errortrap::TraceFrame frame(kMakeMaskFile, QStringLiteral("Sub SetTextBox"));
    frame.Do(1, [&] {
        // A caret can stand only within a line edit's text, so a blank line is shown as a full row
        // of blanks and any column can be reached without typing up to it. The stored line itself
        // is not changed.
        const QString text = rt::Trim(lineText_).isEmpty() ? QString(kLineColumns, QLatin1Char(' ')) : lineText_;
        // Set before the text, so that the validator judges the new line by its own reach. A line
        // that ends in column 180 may be edited up to 180; a short one gets the usual number of
        // typed columns.
        reach_ = std::max(int(rt::RTrim(text).size()), int(kTypedColumns));
        txtMask_->setText(text);
        txtMask_->setCursorPosition(0);
    });
}

// Hides the base class's method of the same name: the argument is just the group's name, and the
// full caption is put together here.
void frmMakeMask::SetCaption(const QString& pstrGroupName)
{
    errortrap::TraceFrame frame(kMakeMaskFile, QStringLiteral("Sub SetCaption"), [&] {
        return errortrap::TraceArgs().Value("pstrGroupName", pstrGroupName).Text();
    });
    frame.Do(1, [&] { Form::SetCaption(QStringLiteral("Mask definition form for group ") + pstrGroupName); });
}

void frmMakeMask::CloseMe()
{
    errortrap::TraceFrame frame(kMakeMaskFile, QStringLiteral("Sub CloseMe"));
    // This is how the designer ends the window for good. Form_QueryUnload turns down a close by
    // the control menu, which only hides it.
    frame.Do(1, [&] { Unload(); });
}

// ---- saving and cancelling ------------------------------------------------------------------

void frmMakeMask::GetMask()
{
    errortrap::TraceFrame frame(kMakeMaskFile, QStringLiteral("Sub GetMask"));
    // A new object for each save, so a mask handed out earlier is not changed by a later one.
    if (!frame.Do(1, [&] { mask_ = std::make_shared<extract::ZRVMask>(); }))
        return;
    QString s;
    // Adds a full line of blanks and cuts the sum, which gives exactly kLineColumns characters
    // whatever the length of the text.
    if (!frame.Do(2, [&] { s = (txtMask_->text() + QString(kLineColumns, QLatin1Char(' '))).left(kLineColumns); }))
        return;
    frame.Do(3, [&] {
        // Tested before the scans, because both return 0 for a blank line and the arithmetic below
        // needs columns from 1 up.
        if (rt::Trim(s).isEmpty()) {
            mask_.reset();
            return;
        }
        const int16_t begin = GetPrecedingSpaces(s);
        const int16_t end = GetTrailingSpaces(s);
        // Three blanks followed by XX9 give begin 4 and end 6, so the text taken is mid(3, 3),
        // XX9. Blanks between the first and last character stay part of the mask.
        mask_->Let_Mask(s.mid(begin - 1, end - begin + 1));
        mask_->Let_BeginColumn(begin);
        mask_->Let_EndColumn(end);
    });
}

// The result is a column counted from 1, not a number of blanks: three leading blanks give 4. A
// blank or empty text gives 0.
int16_t frmMakeMask::GetPrecedingSpaces(const QString& pstrString) const
{
    errortrap::TraceFrame frame(kMakeMaskFile, QStringLiteral("Function GetPrecedingSpaces"),
                                [&] { return errortrap::TraceArgs().Value("pstrString", pstrString).Text(); });
    // The first column that is not a blank; only the blank counts as one.
    int16_t result = 0;
    frame.Do(1, [&] {
        for (qsizetype k = 0; k < std::min<qsizetype>(pstrString.size(), kLineColumns); ++k) {
            if (pstrString[k] != QLatin1Char(' ')) {
                result = int16_t(k + 1);
                return;
            }
        }
    });
    return result;
}

// Also returns a column and not a count: two blanks, AB and two more blanks give 4. A blank or
// empty text gives 0.
int16_t frmMakeMask::GetTrailingSpaces(const QString& pstrString) const
{
    errortrap::TraceFrame frame(kMakeMaskFile, QStringLiteral("Function GetTrailingSpaces"),
                                [&] { return errortrap::TraceArgs().Value("pstrString", pstrString).Text(); });
    // The last column that is not a blank, searched from column 300 down.
    int16_t result = 0;
    frame.Do(1, [&] {
        for (qsizetype k = std::min<qsizetype>(pstrString.size(), kLineColumns) - 1; k >= 0; --k) {
            if (pstrString[k] != QLatin1Char(' ')) {
                result = int16_t(k + 1);
                return;
            }
        }
    });
    return result;
}

// Drops the mask but leaves the text box as it is.
void frmMakeMask::Cancel()
{
    errortrap::TraceFrame frame(kMakeMaskFile, QStringLiteral("Sub Cancel"));
    frame.Do(1, [&] { mask_.reset(); });
}

// The mask is built before the window hides, so that it is ready when the designer asks for it.
void frmMakeMask::mnuAccept_Click()
{
    errortrap::TraceFrame frame(kMakeMaskFile, QStringLiteral("Sub mnuAccept_Click"));
    frame.Do(1, [&] {
        GetMask();
        Hide();
    });
}

// Takes the same road as the Save command, so Enter and F9 give the same mask.
void frmMakeMask::Command1_Click()
{
    errortrap::TraceFrame frame(kMakeMaskFile, QStringLiteral("Sub Command1_Click"));
    frame.Do(1, [&] { mnuAccept_Click(); });
}

void frmMakeMask::mnuCancel_Click()
{
    errortrap::TraceFrame frame(kMakeMaskFile, QStringLiteral("Sub mnuCancel_Click"));
    frame.Do(1, [&] {
        Cancel();
        Hide();
    });
}

void frmMakeMask::tbrMask_ButtonClick(int Index)
{
    errortrap::TraceFrame frame(kMakeMaskFile, QStringLiteral("Sub tbrMask_ButtonClick"),
                                [] { return errortrap::TraceArgs().ToolbarButton().Text(); });
    // Button 1 saves; any other index is taken as a cancel.
    frame.Do(1, [&] {
        if (Index == 1)
            mnuAccept_Click();
        else
            mnuCancel_Click();
    });
}

void frmMakeMask::Form_QueryUnload(int& Cancel, int UnloadMode)
{
    errortrap::TraceFrame frame(kMakeMaskFile, QStringLiteral("Sub Form_QueryUnload"), [&] {
        return errortrap::TraceArgs().Value("Cancel", Cancel).Value("UnloadMode", UnloadMode).Text();
    });
    frame.Do(1, [&] {
        // The close box is Cancel; the window stays loaded until the designer is done with it.
        if (UnloadMode == controls::FormControlMenu) {
            // The parameter hides the method of the same name, hence the this. Setting the
            // parameter to 1 then refuses the unload, so the object and its empty mask can still
            // be read.
            this->Cancel();
            Hide();
            Cancel = 1;
        }
    });
}

// Stores the window's place, then has the settings sent and read again. The calls keep their
// order: the place is queued and the program's sections are requested before UpdateSettings, and
// the requested settings are fetched after it.
void frmMakeMask::Form_Unload(int& Cancel)
{
    errortrap::TraceFrame frame(kMakeMaskFile, QStringLiteral("Sub Form_Unload"), [&] {
        return errortrap::TraceArgs().Value("Cancel", Cancel).Text();
    });
    frame.Do(1, [&] {
        // A call that finds the server gone takes the lost-server road, which closes the
        // program and releases the proxy: it is looked up again for each call.
        const auto proxy = [] { return settings::Settings().gMFProxy.get(); };
        settings::MFProxy* p = proxy();
        if (!p)
            return;
        namespace cat = settings::catalogue;
        // A minimized or maximized window does not have its normal size and place, so these are
        // not stored.
        if (!isMinimized() && !isMaximized()) {
            cat::Queue(*p, cat::kFrmMakeMaskTop, cat::WriteStr(TwipsTop()));
            cat::Queue(*p, cat::kFrmMakeMaskLeft, cat::WriteStr(TwipsLeft()));
            cat::Queue(*p, cat::kFrmMakeMaskWidth, cat::WriteStr(TwipsWidth()));
            cat::Queue(*p, cat::kFrmMakeMaskHeight, cat::WriteStr(TwipsHeight()));
        }
        // Without the link nothing would answer: the rows held stay as they are.
        const bool lost = settings::SettingsLinkLost();
        if (!lost)
            cat::RequestProgramSections(*p);
        // This call is made even when the link is lost; the request before it and the fetch after
        // it are left out then.
        if ((p = proxy()))
            p->UpdateSettings();
        if ((p = proxy()) && !lost)
            p->GetRequestedSettings(true, 5);
    });
}

// ---- layout ---------------------------------------------------------------------------------

void frmMakeMask::resizeEvent(QResizeEvent* event)
{
    // The base class handles the event first, then the controls are placed for the new size.
    controls::Form::resizeEvent(event);
    Form_Resize();
}

void frmMakeMask::Form_Resize()
{
    errortrap::TraceFrame frame(kMakeMaskFile, QStringLiteral("Sub Form_Resize"));
    // Placing the toolbar can change its height, which calls this method again through
    // HeightChanged. The flag turns that inner call away, and a minimized window is not laid out
    // at all.
    if (laying_ || isMinimized())
        return;
    laying_ = true;
    frame.Do(1, [&] { Layout(); });
    laying_ = false;
}

// Works from top to bottom: menu, toolbar, scroll area, labels. Each part takes its top from the
// measured height of those above it, so the order of the steps cannot be changed freely.
void frmMakeMask::Layout()
{
    const int w = width();
    const int menu = menuBar_->sizeHint().height();
    menuBar_->setGeometry(0, 0, w, menu);
    const int bar = tbrMask_->PlacedHeight(w, kToolbarTwips);
    tbrMask_->setGeometry(0, menu, w, bar);
    // Design tops below the bar, moved down by what the bar takes beyond its design.
    auto below = [&](int twips) { return menu + bar + TwipsToPixels(twips - kToolbarTwips); };
    // Centred in the height of the bar and then put behind the other controls; the lower limit of
    // 0 keeps it under the menu when the bar is less than 195 twips high.
    Command1_->setGeometry(TwipsToPixels(1020), menu + std::max(0, bar - TwipsToPixels(195)) / 2, TwipsToPixels(75), TwipsToPixels(195));
    Command1_->lower();

    // The sliding part: three ruler rows and the text box, as wide as 132 columns need.
    const QFontMetrics fm(txtMask_->font());
    const int textLeft = TextLeftOf(txtMask_);
    // Room for the typed columns in the text box's own font, with the text's left offset allowed
    // on both sides, but not less than the design width.
    const int textWidth = std::max(TwipsToPixels(14175), textLeft + fm.horizontalAdvance(QString(kTypedColumns, u'0')) + textLeft);
    const int rowHeight = std::max(TwipsToPixels(kRulerRowTwips), fm.height());
    const int editHeight = std::max(TwipsToPixels(315), txtMask_->sizeHint().height());
    int y = 0;
    for (int index = 2; index >= 0; --index) {
        auto* row = static_cast<RulerLine*>(lblPosition_(index));
        row->setGeometry(0, y, textWidth, rowHeight);
        // Uses the offset measured on the text box, so that digit and typed character of one
        // column stand over each other.
        row->SetTextLeft(textLeft);
        y += std::max(TwipsToPixels(180), rowHeight);
    }
    y += TwipsToPixels(105);
    txtMask_->setGeometry(0, y, textWidth, editHeight);
    sliding_->resize(textWidth + TwipsToPixels(100), y + editHeight);
    const int barExtent = scScroll_->horizontalScrollBar()->sizeHint().height();
    // A design top of 540 lies 120 twips below the design bar of 420, and that gap stays when the
    // bar grows.
    const int areaTop = below(540);
    // The height takes in the scroll bar as well as the content, so nothing is cut off although
    // the vertical bar is switched off.
    scScroll_->setGeometry(0, areaTop, w, sliding_->height() + barExtent);
    scScroll_->horizontalScrollBar()->setSingleStep(TwipsToPixels(20));

    // QRect's bottom is the last row inside the rectangle, so one more pixel gives the first row
    // below it.
    const int labelsTop = scScroll_->geometry().bottom() + 1 + TwipsToPixels(45);
    const int labelWidth = TwipsToPixels(2535);
    const int labelHeight = std::max(TwipsToPixels(375), lblCursorPosition_->sizeHint().height());
    // In a window 14085 twips wide the position label starts at 14085 - 3535 = 10550. The insert
    // label would then start at 10550 - 2535 - 120 = 7895 and is held at 5940. In a narrow window
    // both stop at the left edge.
    const int cursorLeft = std::max(0, w - (labelWidth + TwipsToPixels(1000)));
    lblCursorPosition_->setGeometry(cursorLeft, labelsTop, labelWidth, labelHeight);
    const int insertLeft = std::clamp(cursorLeft - labelWidth - TwipsToPixels(120), 0, TwipsToPixels(5940));
    lblInsert_->setGeometry(insertLeft, labelsTop, labelWidth, labelHeight);
}

// ---- typing ---------------------------------------------------------------------------------

void frmMakeMask::scScroll_Change()
{
    errortrap::TraceFrame frame(kMakeMaskFile, QStringLiteral("Sub scScroll_Change"));
    frame.Do(1, [&] { MoveControls(); });
}

void frmMakeMask::MoveControls()
{
    errortrap::TraceFrame frame(kMakeMaskFile, QStringLiteral("Sub MoveControls"));
    // The ruler rows and the text box slide together, as far as the bar stands.
    frame.Do(1, [&] { sliding_->move(-scScroll_->horizontalScrollBar()->value(), sliding_->y()); });
}

// Sees the text box's events before the box does. After a key press or mouse press the label
// therefore shows the caret as it stood before that event, and the key release brings the new
// column. The events are only watched here and go on to the base class's filter, whose answer is
// returned.
bool frmMakeMask::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtMask_) {
        switch (event->type()) {
        case QEvent::KeyPress: {
            const QString typed = static_cast<QKeyEvent*>(event)->text();
            // A single character below 256 is passed as its code, so A gives 65. Keys without such
            // a text, for example the arrows, give 0.
            txtMask_KeyPress(typed.size() == 1 && typed.at(0).unicode() < 256 ? typed.at(0).unicode() : 0);
            break;
        }
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            txtMask_MouseDown(int(mouse->buttons()), controls::VbShift(mouse->modifiers()),
                              controls::PixelsToTwips(int(mouse->position().x())),
                              controls::PixelsToTwips(int(mouse->position().y())));
            break;
        }
        case QEvent::KeyRelease: {
            // The press has been taken by now: the caret's new column, and after Insert the
            // mode the handler switched to.
            auto* key = static_cast<QKeyEvent*>(event);
            txtMask_KeyUp(controls::VbKeyCode(key->key()), controls::VbShift(key->modifiers()));
            break;
        }
        default: break;
        }
    }
    return controls::Form::eventFilter(watched, event);
}

void frmMakeMask::txtMask_KeyPress(int KeyAscii)
{
    errortrap::TraceFrame frame(kMakeMaskFile, QStringLiteral("Sub txtMask_KeyPress"),
                                [&] { return errortrap::TraceArgs().Value("KeyAscii", KeyAscii).Text(); });
    // The code serves the trace only; the label depends on the caret, not on the key.
    frame.Do(1, [&] { ShowCursorPosition(); });
}

void frmMakeMask::txtMask_MouseDown(int Button, int Shift, int X, int Y)
{
    errortrap::TraceFrame frame(kMakeMaskFile, QStringLiteral("Sub txtMask_MouseDown"), [&] {
        return errortrap::TraceArgs().Value("Button", Button).Value("Shift", Shift).Value("X", X).Value("Y", Y).Text();
    });
    frame.Do(1, [&] { ShowCursorPosition(); });
}

void frmMakeMask::txtMask_KeyUp(int KeyCode, int Shift)
{
    errortrap::TraceFrame frame(kMakeMaskFile, QStringLiteral("Sub txtMask_KeyUp"), [&] {
        return errortrap::TraceArgs().Value("KeyCode", KeyCode).Value("Shift", Shift).Text();
    });
    if (!frame.Do(1, [&] { ShowCursorPosition(); }))
        return;
    frame.Do(2, [&] {
        // The mode is shown from the first Insert key on, and until then the label stays as blank
        // as Form_Load left it. Without a handler the text is that of insert mode.
        if (KeyCode == controls::kVbKeyInsert)
            lblInsert_->setText(handler_ && handler_->OverwriteMode() ? QStringLiteral("Typeover")
                                                                      : QStringLiteral("Insert On"));
    });
}

// The caret's report column, as the handlers of the text box show it.
void frmMakeMask::ShowCursorPosition()
{
    // Qt counts caret positions from 0, while report columns start at 1: a caret before the first
    // character shows 1.
    lblCursorPosition_->setText(QStringLiteral("Character Position: ") +
                                QString::number(txtMask_->cursorPosition() + 1));
}

}  // namespace designer
