/*
 * Builds the window that asks how to treat a job with several print files, and connects it to the
 * host file code. InstallJobFilesQuestion stores a callable in the hostfiles seams; each call
 * reuses one window, puts the job text on it, shows it and then reads back a cancelled flag and a
 * selection. The buttons and the close box only record the outcome and hide the window, so the
 * object and its list survive between questions. List positions count from 1, while the answers
 * passed in and out count from 0.
 */
#include "printing/frmPrintOptions.h"

#include "hostfiles/HostFilesState.h"
#include "util/UtilState.h"
#include "platform/controls/ZRVListControls.h"

#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QStringList>
#include <utility>

namespace printing {

namespace {

// The quoted option names repeat the strings in Answers(), so a wording change has to be made in
// both places. The one marked as default is answer 2, which is also what Form_Load falls back to.
const QString kHelp = QStringLiteral(
    "Below is an explanation of the processing options for Job's that have multiple print files --\r\n\r\n\r\n"
    "'Select all print files for jobs - don't ask again' - All print files for any job selected will automatically "
    "be included.  The user won't be prompted again this Skarnel session.\r\n\r\n"
    "'Select all print files for this job only - ask again each job' - All print files for this job will "
    "automatically be included.  The user will be prompted again once for each job processed.\r\n\r\n"
    "'Only select this file - ask again next file' - Include this file.  The user will be prompted again for each "
    "file processed. (Default)\r\n\r\n"
    "'Don't select this file - ask again next file' - Don't include this file.  The user will be prompted again for "
    "each file processed.\r\n\r\n"
    "'Don't select additional files for this job - ask again next job' - None of this job's unselected print files "
    "will be included.  The user will be prompted again once for each job processed.\r\n\r\n"
    "'Never select additional files - don't ask again' - None of the unselected print files for any job selected "
    "will automatically be included.  The user won't be prompted again this Skarnel session.");

// Twips to pixels.
using controls::TwipsToPixels;

}  // namespace

// The order is part of the contract: an entry's position here, from 0, is the number
// PrintSelection returns and the standing answer refers to. Reordering the strings would change
// the meaning of both.
QStringList frmPrintOptions::Answers()
{
    return {QStringLiteral("Select all print files for jobs - don't ask again"),
            QStringLiteral("Select all print files for this job only - ask again each job"),
            QStringLiteral("Only select this file - ask again next file"),
            QStringLiteral("Don't select this file - ask again next file"),
            QStringLiteral("Don't select additional files for this job - ask again next job"),
            QStringLiteral("Never select additional files - don't ask again")};
}

// Only lays out the controls and keeps the standing answer unchecked; Form_Load fills the list and
// brings the value into range.
frmPrintOptions::frmPrintOptions(int32_t standingAnswer, QWidget* parent)
    : controls::Form(QStringLiteral("frmPrintOptions"), parent), standing_(standingAnswer)
{
    // CustomizeWindowHint drops the default title bar hints, leaving just the title and the close
    // button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Processing Jobs with Multiple Print Files"));
    setFixedSize(TwipsToPixels(12465), TwipsToPixels(8730));

    lblJob_ = new QLabel(this);
    lblJob_->setObjectName(QStringLiteral("lblJob"));
    lblJob_->setFrameShape(QFrame::Box);
    lblJob_->setGeometry(TwipsToPixels(4680), TwipsToPixels(120), TwipsToPixels(3135), TwipsToPixels(315));

    lblDesc_ = new QLabel(this);
    lblDesc_->setObjectName(QStringLiteral("lblDesc"));
    lblDesc_->setWordWrap(true);
    lblDesc_->setGeometry(TwipsToPixels(2400), TwipsToPixels(600), TwipsToPixels(8175), TwipsToPixels(795));

    lstPrintSelection_ = new controls::ZRVListBox(this);
    lstPrintSelection_->setObjectName(QStringLiteral("lstPrintSelection"));
    lstPrintSelection_->setGeometry(TwipsToPixels(3480), TwipsToPixels(1500), TwipsToPixels(5595), TwipsToPixels(1740));
    QFont sans(QStringLiteral("MS Sans Serif"));
    sans.setPointSizeF(9.75);
    lblDesc_->setFont(sans);
    lstPrintSelection_->setFont(sans);

    cmdOK_ = new QPushButton(QStringLiteral("&OK"), this);
    cmdOK_->setObjectName(QStringLiteral("cmdOK"));
    SetDefaultButton(cmdOK_);
    cmdOK_->setGeometry(TwipsToPixels(4740), TwipsToPixels(3360), TwipsToPixels(1335), TwipsToPixels(615));

    cmdCancel_ = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel_->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel_->setGeometry(TwipsToPixels(6540), TwipsToPixels(3360), TwipsToPixels(1335), TwipsToPixels(615));

    rtbHelp_ = new QPlainTextEdit(this);
    rtbHelp_->setObjectName(QStringLiteral("rtbHelp"));
    rtbHelp_->setReadOnly(true);
    rtbHelp_->setGeometry(TwipsToPixels(60), TwipsToPixels(4140), TwipsToPixels(12315), TwipsToPixels(4575));

    SetCancelButton(cmdCancel_);
    connect(cmdOK_, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel_, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

void frmPrintOptions::Form_Load()
{
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        // Adding the screen's origin keeps the window centred on a primary screen that doesn't
        // start at 0. For a 1920 wide screen at x 0 and a window 830 wide, x is (1920 - 830) / 2 =
        // 545.
        move(s.x() + (s.width() - width()) / 2, s.y() + (s.height() - height()) / 2);
    }
    // Entries are appended without clearing the list, so this relies on running once per window.
    for (const QString& answer : Answers())
        lstPrintSelection_->AddItem(answer);
    // Turns the answer into a list position: 0 becomes 1 and 5 becomes 6. Anything outside 0 to 5,
    // such as -1 or 6, selects position 3, which is answer 2.
    lstPrintSelection_->SetListIndex(standing_ >= 0 && standing_ <= 5 ? standing_ + 1 : 3);
    lblDesc_->setText(QStringLiteral("The job above has multiple print files and not all of its print files were "
                                     "selected.\r\n\r\n") +
                      QString(39, QLatin1Char(' ')) + QStringLiteral("How should this/these Jobs be processed?"));
    rtbHelp_->setPlainText(kHelp);
}

void frmPrintOptions::SetJob(const QString& text) { lblJob_->setText(text); }

int32_t frmPrintOptions::PrintSelection() const
{
    const int item = lstPrintSelection_->ListIndex();
    // With no line selected the result is 0, the same number as the first answer.
    return item >= 1 ? item - 1 : 0;
}

void frmPrintOptions::cmdOK_Click()
{
    // Has to be reset here because the window is reused: a Cancel from an earlier question would
    // otherwise still count.
    cancelled_ = false;
    Hide();
}

void frmPrintOptions::cmdCancel_Click()
{
    cancelled_ = true;
    Hide();
}

void frmPrintOptions::Form_QueryUnload(int& Cancel, int UnloadMode)
{
    // Only the program's closing destroys it; the close box is a Cancel.
    if (util::Util().gbooClosing)
        return;
    (void)UnloadMode;
    // Refuses the unload, so the window stays alive for the next question with its chosen line
    // intact.
    Cancel = 1;
    cancelled_ = true;
    Hide();
}

void InstallJobFilesQuestion(std::function<int32_t()> standingAnswer)
{
    hostfiles::State().seams.AskJobFiles = [standingAnswer = std::move(standingAnswer)](const QString& jobText) {
        static QPointer<frmPrintOptions> window;
        if (!window || !window->IsLoaded()) {
            // The standing answer is fetched only when a window is created, so a later change to
            // it doesn't move the selection of an existing one. An empty function gives 2.
            window = new frmPrintOptions(standingAnswer ? standingAnswer() : 2);
            window->Load();
        }
        window->SetJob(jobText);
        window->Show(true);
        hostfiles::JobFilesAnswer answer;
        // Closed with the program (or never shown once it closes): nobody answered.
        answer.cancelled = window->UserCancelled() || !controls::IsLoaded(window) || util::Util().gbooClosing;
        // Filled in even after a Cancel, so the cancelled flag decides whether this number means
        // anything.
        answer.selection = window->PrintSelection();
        return answer;
    };
}

}  // namespace printing
