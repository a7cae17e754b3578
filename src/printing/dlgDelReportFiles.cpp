/*
 * Asks whether a report is to be deleted and leaves the answer as two flags in the shared print
 * state. The four click handlers differ only in the values they hand to Answer, which records them
 * and then unloads the form. Closing the window by its title bar passes through none of these
 * handlers, so this class then leaves both flags as they were.
 */
#include "printing/dlgDelReportFiles.h"

#include "errortrap/TraceFrame.h"
#include "printing/PrintState.h"
#include "ui/Pictures.h"

#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QString>

namespace printing {

namespace {

const QString kDelReportFilesForm = QStringLiteral("dlgDelReportFiles");

using controls::TwipsToPixels;

}  // namespace

dlgDelReportFiles::dlgDelReportFiles(QWidget* parent) : controls::Form(kDelReportFilesForm, parent)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Delete Report Files"));
    setFixedSize(TwipsToPixels(5685), TwipsToPixels(1665));

    Label1_ = new QLabel(QStringLiteral("Do you want to delete selected report?"), this);
    Label1_->setObjectName(QStringLiteral("Label1"));
    Label1_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label1_->setWordWrap(true);
    Label1_->setGeometry(TwipsToPixels(960), TwipsToPixels(240), TwipsToPixels(4095), TwipsToPixels(495));

    // Builds one button of the row; the form owns it as its parent. The left edges lie 1320 twips
    // apart, which is the width of 1215 plus a gap of 105.
    auto button = [this](const char* name, const char* text, int left) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        b->setObjectName(QString::fromLatin1(name));
        // Neither auto-default nor default: none of the four answers is preset for the Enter key.
        b->setAutoDefault(false);
        b->setDefault(false);
        b->setGeometry(TwipsToPixels(left), TwipsToPixels(1080), TwipsToPixels(1215), TwipsToPixels(375));
        return b;
    };
    btnYes_ = button("btnYes", "Yes", 240);
    btnYesAll_ = button("btnYesAll", "Yes To All", 1560);
    btnNo_ = button("btnNo", "No", 2880);
    btnNoAll_ = button("btnNoAll", "No To All", 4200);
    // Tab order differs from the row: Yes, No, Yes To All, No To All.
    setTabOrder(btnYes_, btnNo_);
    // Each call places its second button right after its first, so the chain has to be built from
    // front to back.
    setTabOrder(btnNo_, btnYesAll_);
    setTabOrder(btnYesAll_, btnNoAll_);

    connect(btnYes_, &QPushButton::clicked, this, [this] { btnYes_Click(); });
    connect(btnNo_, &QPushButton::clicked, this, [this] { btnNo_Click(); });
    connect(btnYesAll_, &QPushButton::clicked, this, [this] { btnYesAll_Click(); });
    connect(btnNoAll_, &QPushButton::clicked, this, [this] { btnNoAll_Click(); });
}

void dlgDelReportFiles::Form_Load()
{
    errortrap::TraceFrame frame(kDelReportFilesForm, QStringLiteral("Sub Form_Load"), QStringLiteral("()"));
    frame.Do(1, [&] {
        ui::SetProgramWindowIcon(*this);
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->geometry();
            move(area.x() + area.width() / 2 - width() / 2, area.y() + area.height() / 2 - height() / 2);
        }
    });
}

// The first flag answers for the report in question, the second tells whether to ask again. Yes
// gives true and true, No gives false and true, Yes To All gives true and false, No To All gives
// false and false. The procedure text makes the trace name the button's handler instead of this
// shared method.
void dlgDelReportFiles::Answer(const char* procedure, bool deleteReport, bool askAgain)
{
    errortrap::TraceFrame frame(kDelReportFilesForm, QString::fromLatin1(procedure), QStringLiteral("()"));
    if (!frame.Do(1, [&] {
            Print().booDeleteRpts = deleteReport;
            Print().booPromptPrintRpts = askAgain;
        }))
        return;
    // Unloading comes last, so code that runs when the form goes finds the flags already set; if
    // recording them fails, the form stays open.
    frame.Do(2, [&] { Unload(); });
}

void dlgDelReportFiles::btnYes_Click() { Answer("Sub btnYes_Click", true, true); }
void dlgDelReportFiles::btnNo_Click() { Answer("Sub btnNo_Click", false, true); }
void dlgDelReportFiles::btnYesAll_Click() { Answer("Sub btnYesAll_Click", true, false); }
void dlgDelReportFiles::btnNoAll_Click() { Answer("Sub btnNoAll_Click", false, false); }

}  // namespace printing
