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

const QString kFile = QStringLiteral("frmMakeMask");

int Px(int twips) { return controls::TwipsToPixels(twips); }

constexpr int kToolbarTwips = 420;
constexpr int kRulerRowTwips = 255;

// Typing may not put a character past the last typed column; what the window itself put
// further out stays, but cannot be pushed further.
class TypedColumns : public QValidator {
public:
    TypedColumns(const int& reach, QObject* parent) : QValidator(parent), reach_(reach) {}
    State validate(QString& input, int& /*pos*/) const override
    {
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
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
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
    connect(tbrMask_, &controls::ToolBar::HeightChanged, this, [this] {
        if (lblCursorPosition_)
            Form_Resize();
    });

    // The window's default button: Enter anywhere in the window saves.
    Command1_ = new QPushButton(this);
    Command1_->setObjectName(QStringLiteral("Command1"));
    Command1_->setDefault(true);
    Command1_->setFlat(true);  // a place to click, not a thing to see
    Command1_->setFocusPolicy(Qt::NoFocus);
    connect(Command1_, &QPushButton::clicked, this, [this] { Command1_Click(); });

    // The ruler and the text slide sideways together in an ordinary scroll area.
    scScroll_ = new QScrollArea(this);
    scScroll_->setObjectName(QStringLiteral("scScroll"));
    scScroll_->setFrameShape(QFrame::NoFrame);
    scScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scScroll_->setWidgetResizable(false);
    sliding_ = new QWidget();
    sliding_->setObjectName(QStringLiteral("fraSliding"));
    QFont fixed(QStringLiteral("Courier New"));
    fixed.setStyleHint(QFont::TypeWriter);
    fixed.setPointSizeF(8.25);
    for (int index = 2; index >= 0; --index) {
        auto* row = new RulerLine(RulerRow(index), sliding_);
        row->setFont(fixed);
        lblPosition_.Add(index, row);
    }
    txtMask_ = new QLineEdit(sliding_);
    txtMask_->setObjectName(QStringLiteral("txtMask"));
    txtMask_->setFont(fixed);
    txtMask_->setValidator(new TypedColumns(reach_, txtMask_));
    txtMask_->installEventFilter(this);
    connect(txtMask_, &QLineEdit::returnPressed, Command1_, &QPushButton::click);
    scScroll_->setWidget(sliding_);

    lblInsert_ = new QLabel(this);
    lblInsert_->setObjectName(QStringLiteral("lblInsert"));
    lblCursorPosition_ = new QLabel(QStringLiteral("Character Position: 1"), this);
    lblCursorPosition_->setObjectName(QStringLiteral("lblCursorPosition"));

    setMinimumWidth(Px(kMinWidthTwips));
    resize(Px(14085), Px(2880));
}

frmMakeMask::~frmMakeMask()
{
    // The bar loses its buttons as the children go, after this window's part is gone.
    disconnect(tbrMask_, nullptr, this, nullptr);
}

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

void frmMakeMask::Form_Load()
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub Form_Load"));
    handler_ = new util::ZRVOverWriteHandler(this);
    handler_->SetForm(this);
    handler_->SetBlockCaret(true);
    InitializeIcons();

    int top = DefaultTop();
    int left = 100;
    int width = 14085;
    int height = 2880;
    if (settings::MFProxy* proxy = settings::Settings().gMFProxy.get()) {
        namespace cat = settings::catalogue;
        top = cat::ReadNumber(*proxy, cat::kFrmMakeMaskTop, top);
        left = cat::ReadNumber(*proxy, cat::kFrmMakeMaskLeft, left);
        width = cat::ReadNumber(*proxy, cat::kFrmMakeMaskWidth, width);
        height = cat::ReadNumber(*proxy, cat::kFrmMakeMaskHeight, height);
    }
    left = std::max(left, 0);
    top = std::max(top, 0);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const int screenWidth = controls::PixelsToTwips(screen->geometry().width());
        if (width > screenWidth)
            width = screenWidth - 200;
    }
    MoveTwips(left, top, std::max(width, kMinWidthTwips), height);

    mask_.reset();
    lblCursorPosition_->setText(QStringLiteral("Character Position: 1"));
    // No keystroke is sent anywhere: the editor starts in insert mode and says nothing yet.
    handler_->SetOverwriteMode(false);
    lblInsert_->clear();
    Form_Resize();
}

void frmMakeMask::InitializeIcons()
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub InitializeIcons"));
    QString name = QStringLiteral("ZRVTOLQA");
    const QPixmap icon = ui::GetStdResPicture(name, true, hWnd(), 1, false, 16, 16);
    if (!icon.isNull())
        setWindowIcon(QIcon(icon));
    tbrMask_->setIconSize(QSize(24, 24));
    for (auto [action, picture] : {std::pair{saveButton_, "check"}, std::pair{cancelButton_, "cancel"}}) {
        QString resource = QString::fromLatin1(picture);
        const QPixmap image = ui::GetStdResPicture(resource, false, 0, 1, false, 24, 24);
        if (!image.isNull())
            action->setIcon(QIcon(image));
    }
}

// ---- the designer's calls -------------------------------------------------------------------

void frmMakeMask::SetString(const QString& strString)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub SetString"), [&] {
        return errortrap::TraceArgs().Value("strString", strString).Text();
    });
    lineText_ = rt::RTrim(strString).left(kLineColumns);
    SetTextBox();
}

void frmMakeMask::SetTextBox()
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub SetTextBox"));
    const QString text = rt::Trim(lineText_).isEmpty() ? QString(kLineColumns, QLatin1Char(' ')) : lineText_;
    reach_ = std::max(int(rt::RTrim(text).size()), int(kTypedColumns));
    txtMask_->setText(text);
    txtMask_->setCursorPosition(0);
}

void frmMakeMask::SetCaption(const QString& pstrGroupName)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub SetCaption"), [&] {
        return errortrap::TraceArgs().Value("pstrGroupName", pstrGroupName).Text();
    });
    Form::SetCaption(QStringLiteral("Mask definition form for group ") + pstrGroupName);
}

void frmMakeMask::CloseMe()
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub CloseMe"));
    Unload();
}

// ---- saving and cancelling ------------------------------------------------------------------

void frmMakeMask::GetMask()
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub GetMask"));
    const QString s = (txtMask_->text() + QString(kLineColumns, QLatin1Char(' '))).left(kLineColumns);
    qsizetype first = 0;
    while (first < s.size() && s[first] == QLatin1Char(' '))
        ++first;
    if (first == s.size()) {
        mask_.reset();
        return;
    }
    qsizetype last = s.size() - 1;
    while (s[last] == QLatin1Char(' '))
        --last;
    mask_ = std::make_shared<extract::ZRVMask>();
    mask_->Let_Mask(s.mid(first, last - first + 1));
    mask_->Let_BeginColumn(int16_t(first + 1));
    mask_->Let_EndColumn(int16_t(last + 1));
}

void frmMakeMask::Cancel()
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub Cancel"));
    mask_.reset();
}

void frmMakeMask::mnuAccept_Click()
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub mnuAccept_Click"));
    frame.Do(1, [&] {
        GetMask();
        Hide();
    });
}

void frmMakeMask::Command1_Click()
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub Command1_Click"));
    frame.Do(1, [&] { mnuAccept_Click(); });
}

void frmMakeMask::mnuCancel_Click()
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub mnuCancel_Click"));
    frame.Do(1, [&] {
        Cancel();
        Hide();
    });
}

void frmMakeMask::tbrMask_ButtonClick(int Index)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub tbrMask_ButtonClick"), [&] {
        return errortrap::TraceArgs().Value("Index", Index).Text();
    });
    frame.Do(1, [&] {
        if (Index == 1)
            mnuAccept_Click();
        else
            mnuCancel_Click();
    });
}

void frmMakeMask::Form_QueryUnload(int& Cancel, int UnloadMode)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub Form_QueryUnload"), [&] {
        return errortrap::TraceArgs().Value("Cancel", Cancel).Value("UnloadMode", UnloadMode).Text();
    });
    frame.Do(1, [&] {
        // The close box is Cancel; the window stays loaded until the designer is done with it.
        if (UnloadMode == controls::FormControlMenu) {
            this->Cancel();
            Hide();
            Cancel = 1;
        }
    });
}

void frmMakeMask::Form_Unload(int& Cancel)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub Form_Unload"), [&] {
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
        if ((p = proxy()))
            p->UpdateSettings();
        if ((p = proxy()) && !lost)
            p->GetRequestedSettings(true, 5);
    });
}

// ---- layout ---------------------------------------------------------------------------------

void frmMakeMask::resizeEvent(QResizeEvent* event)
{
    controls::Form::resizeEvent(event);
    Form_Resize();
}

void frmMakeMask::Form_Resize()
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub Form_Resize"));
    if (laying_ || isMinimized())
        return;
    laying_ = true;
    const int w = width();
    const int menu = menuBar_->sizeHint().height();
    menuBar_->setGeometry(0, 0, w, menu);
    const int bar = tbrMask_->PlacedHeight(w, kToolbarTwips);
    tbrMask_->setGeometry(0, menu, w, bar);
    // Design tops below the bar, moved down by what the bar takes beyond its design.
    auto below = [&](int twips) { return menu + bar + Px(twips - kToolbarTwips); };
    Command1_->setGeometry(Px(1020), menu + std::max(0, bar - Px(195)) / 2, Px(75), Px(195));
    Command1_->lower();

    // The sliding part: three ruler rows and the text box, as wide as 132 columns need.
    const QFontMetrics fm(txtMask_->font());
    const int textLeft = TextLeftOf(txtMask_);
    const int textWidth = std::max(Px(14175), textLeft + fm.horizontalAdvance(QString(kTypedColumns, u'0')) + textLeft);
    const int rowHeight = std::max(Px(kRulerRowTwips), fm.height());
    const int editHeight = std::max(Px(315), txtMask_->sizeHint().height());
    int y = 0;
    for (int index = 2; index >= 0; --index) {
        auto* row = static_cast<RulerLine*>(lblPosition_(index));
        row->setGeometry(0, y, textWidth, rowHeight);
        row->SetTextLeft(textLeft);
        y += std::max(Px(180), rowHeight);
    }
    y += Px(105);
    txtMask_->setGeometry(0, y, textWidth, editHeight);
    sliding_->resize(textWidth + Px(100), y + editHeight);
    const int barExtent = scScroll_->horizontalScrollBar()->sizeHint().height();
    const int areaTop = below(540);
    scScroll_->setGeometry(0, areaTop, w, sliding_->height() + barExtent);
    scScroll_->horizontalScrollBar()->setSingleStep(Px(20));

    const int labelsTop = scScroll_->geometry().bottom() + 1 + Px(45);
    const int labelWidth = Px(2535);
    const int labelHeight = std::max(Px(375), lblCursorPosition_->sizeHint().height());
    const int cursorLeft = std::max(0, w - (labelWidth + Px(1000)));
    lblCursorPosition_->setGeometry(cursorLeft, labelsTop, labelWidth, labelHeight);
    const int insertLeft = std::clamp(cursorLeft - labelWidth - Px(120), 0, Px(5940));
    lblInsert_->setGeometry(insertLeft, labelsTop, labelWidth, labelHeight);
    laying_ = false;
}

// ---- typing ---------------------------------------------------------------------------------

bool frmMakeMask::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtMask_) {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress: ShowCursorPosition(); break;
        case QEvent::KeyRelease:
            // The press has been taken by now: the caret's new column, and after Insert the
            // mode the handler switched to.
            ShowCursorPosition();
            if (controls::VbKeyCode(static_cast<QKeyEvent*>(event)->key()) == controls::kVbKeyInsert)
                ShowTypingMode();
            break;
        default: break;
        }
    }
    return controls::Form::eventFilter(watched, event);
}

void frmMakeMask::ShowCursorPosition()
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub ShowCursorPosition"));
    frame.Do(1, [&] {
        lblCursorPosition_->setText(QStringLiteral("Character Position: ") +
                                    QString::number(txtMask_->cursorPosition() + 1));
    });
}

void frmMakeMask::ShowTypingMode()
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub ShowTypingMode"));
    frame.Do(1, [&] {
        lblInsert_->setText(handler_ && handler_->OverwriteMode() ? QStringLiteral("Typeover")
                                                                  : QStringLiteral("Insert On"));
    });
}

}  // namespace designer
