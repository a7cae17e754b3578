/*
 * Builds the status window and keeps its text, newest line on top. ConnectStatusWindow registers a
 * callback with util, so a line util decides to show arrives in AddDisplayLine, including one that
 * started in this window's own Add_status. The caption and the two levels raised by the buttons
 * live in util's state, not in the window. The closing flag kept there stops caption changes and
 * makes a late load unload itself at once.
 */
#include "ui/frmStatus.h"

#include "errortrap/TraceFrame.h"
#include "ui/Capture.h"
#include "ui/Pictures.h"
#include "util/Status.h"
#include "util/UtilState.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>

namespace ui {

namespace {

const QString kDesignCaption =
    QStringLiteral("SET CAPTION TO PROGRAM NAME USING FRMSTATUS.SETCAPTION- Status display");

// Only the left edge varies. The callers step it by 1680 twips: the width of 1515 plus a gap of
// 165. The parent owns the button, so nothing here deletes it.
QPushButton* Button(QWidget* parent, const char* name, const QString& text, int leftTwips)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(controls::TwipsToPixels(leftTwips), controls::TwipsToPixels(60), controls::TwipsToPixels(1515),
                        controls::TwipsToPixels(435));
    return button;
}

}  // namespace

frmStatus::frmStatus() : controls::Form(QStringLiteral("frmStatus"))
{
    setWindowTitle(kDesignCaption);
    // The tag in util is set along with the title, so constructing the window puts the tag back to
    // this text until SetCaption is called.
    util::SetStatusCaption(kDesignCaption);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSizeF(8.25);
    font.setBold(true);
    setFont(font);
    MoveTwips(1740, 2235, 12390, 4800);

    cmdClear_ = Button(this, "cmdClear", QStringLiteral("Clear"), 120);
    cmdPrintScreen_ = Button(this, "cmdPrintScreen", QStringLiteral("Print Screen"), 1800);
    cmdShowDiag_ = Button(this, "cmdShowDiag", QStringLiteral("Show Diagnostics"), 3480);
    cmdStartLogging_ = Button(this, "cmdStartLogging", QStringLiteral("Start Logging"), 5160);
    connect(cmdClear_, &QPushButton::clicked, this, [this] { cmdClear_Click(); });
    connect(cmdPrintScreen_, &QPushButton::clicked, this, [this] { cmdPrintScreen_Click(); });
    connect(cmdShowDiag_, &QPushButton::clicked, this, [this] { cmdShowDiag_Click(); });
    connect(cmdStartLogging_, &QPushButton::clicked, this, [this] { cmdStartLogging_Click(); });

    txtStatus_ = new QPlainTextEdit(this);
    txtStatus_->setObjectName(QStringLiteral("txtStatus"));
    txtStatus_->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtStatus_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtStatus_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtStatus_->setUndoRedoEnabled(false);  // every line would otherwise stay in the undo history
    QPalette colours = txtStatus_->palette();
    colours.setColor(QPalette::Base, QColor(0, 0, 128));
    colours.setColor(QPalette::Text, Qt::white);
    txtStatus_->setPalette(colours);
    // The top edge of 540 clears the buttons, which end at 60 + 435 = 495. Form_Resize changes
    // only the size, so this position stays.
    txtStatus_->setGeometry(0, controls::TwipsToPixels(540), controls::TwipsToPixels(12435),
                            controls::TwipsToPixels(3765));
}

void frmStatus::SetCaption(const QString& strCaption)
{
    if (util::Util().gbooClosing)
        return;
    controls::Form::SetCaption(strCaption);
    util::SetStatusCaption(strCaption);
}

void frmStatus::Add_status(int16_t Level, const QString& messageold) { util::Add_status(Level, messageold); }

void frmStatus::AddDisplayLine(const QString& line)
{
    // The insert goes through a separate cursor, not the text box's own. A line with breaks inside
    // it becomes several blocks, and each counts towards the cap.
    QTextDocument* doc = txtStatus_->document();
    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::Start);
    cursor.insertText(line + QLatin1Char('\n'));
    // The newest line stays first; the oldest ones go once the cap is passed.
    if (doc->blockCount() > kMaxLines + 1) {
        // The line break after the last line leaves an empty block, hence the + 1. With kMaxLines
        // at 3000, the 3001st line makes 3002 blocks; block 3000, counted from zero, is then the
        // oldest line, and removing from its start to the end leaves 3001 again.
        const QTextBlock first = doc->findBlockByNumber(kMaxLines);
        cursor.setPosition(first.position());
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
}

void frmStatus::cmdClear_Click()
{
    errortrap::TraceFrame frame(QStringLiteral("frmStatus"), QStringLiteral("Sub cmdClear_Click"), QString());
    frame.Do(100, [&] { txtStatus_->clear(); });
}

void frmStatus::cmdPrintScreen_Click()
{
    errortrap::TraceFrame frame(QStringLiteral("frmStatus"), QStringLiteral("Sub cmdPrintScreen_Click"), QString());
    frame.Do(100, [&] { OutputPicture(CaptureForm(this), -1, -1, -1, -1, true, QString(), true); });
}

void frmStatus::cmdShowDiag_Click()
{
    // Nothing in this class lowers the level or enables the button again.
    util::Util().intStatusDisplayLevel = 9;
    cmdShowDiag_->setEnabled(false);
}

void frmStatus::cmdStartLogging_Click()
{
    // This level is separate from the display level, so logging can be raised without changing
    // what is shown.
    util::Util().intStatusLogLevel = 9;
    cmdStartLogging_->setEnabled(false);
}

void frmStatus::Form_Load()
{
    if (util::Util().gbooClosing) {
        // FormCode is not the mode that Form_QueryUnload turns into hiding, so this unload is not
        // cancelled there.
        Unload(controls::FormCode);
        return;
    }
    QString name = QStringLiteral("INFO");
    setWindowIcon(QIcon(GetStdResPicture(name, false, 0, 1, false, 16, 16)));
}

void frmStatus::Form_QueryUnload(int& Cancel, int UnloadMode)
{
    errortrap::TraceFrame frame(QStringLiteral("frmStatus"), QStringLiteral("Sub Form_QueryUnload"), [&] {
        return errortrap::TraceArgs().Value("Cancel", Cancel).Value("UnloadMode", UnloadMode).Text();
    });
    // The user's close only hides the window, so its text and counter stay.
    frame.Do(100, [&] {
        // Other modes leave Cancel as it came, so an unload asked for by the program goes through.
        if (UnloadMode == controls::FormControlMenu) {
            Cancel = 1;
            Hide();
        }
    });
}

void frmStatus::Form_Unload(int& Cancel)
{
    errortrap::TraceFrame frame(QStringLiteral("frmStatus"), QStringLiteral("Sub Form_Unload"),
                                [&] { return errortrap::TraceArgs().Value("Cancel", Cancel).Text(); });
}

void frmStatus::resizeEvent(QResizeEvent* event)
{
    controls::Form::resizeEvent(event);
    Form_Resize();
}

void frmStatus::Form_Resize()
{
    if (isMinimized())
        return;
    // Sizes of the whole window, frame included, as the text box's margins assume.
    const QRect outer = frameGeometry();
    const int width = controls::PixelsToTwips(outer.width());
    const int height = controls::PixelsToTwips(outer.height());
    // An outer size of 12390 by 4800 twips gives a box of 12160 by 3670. At or below either limit
    // the box keeps its last size.
    if (width > 500 && height > 900)
        txtStatus_->resize(controls::TwipsToPixels(width - 230), controls::TwipsToPixels(height - 1130));
}

void ConnectStatusWindow()
{
    // The window is looked up for each line instead of being captured once, so the callback holds
    // no pointer that an unload could leave dangling.
    util::SetStatusDisplay([](const QString& line) { controls::FormInstance<frmStatus>().AddDisplayLine(line); });
}

}  // namespace ui
