/*
 * Runs the title dialog and holds the links through which the report dialogs reach the main
 * window's grid and rights. Open checks for a data row and the right, then shows the dialog;
 * loading takes the file number and the present title out of the grid row. Update builds one host
 * request from that stored number and the typed title, hands it to the link together with the
 * matching local change, and writes the text into the grid. Both buttons end in an unload.
 */
#include "admin/frmChangeTitle.h"

#include "errortrap/TraceFrame.h"
#include "hostlink/CSocketPVRT.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "hostlink/HostRequest.h"
#include "platform/controls/ZRVButtons.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/runtime/Cp1252.h"
#include "platform/socket/SocketMgr.h"
#include "util/Status.h"
#include "util/UtilState.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRect>
#include <QScreen>
#include <vector>

namespace admin {

namespace {

const QString kChangeTitleForm = QStringLiteral("frmChangeTitle");
constexpr int kChangeTitleFileColumn = 7;
constexpr int kTitleColumn = 11;
constexpr int kTitleWidth = 30;

// False while no TitleAllowed function is plugged in, so without the main window's links the
// dialog neither opens nor sends.
bool ChangeTitleAllowed() { return ReportDialogHooks().TitleAllowed && ReportDialogHooks().TitleAllowed(); }

}  // namespace

// One shared set, built at the first call and handed out by reference so that a caller can plug
// functions into it. A function left unset tests false, which is why the users of the set test it
// before they call it.
ReportDialogLinks& ReportDialogHooks()
{
    static ReportDialogLinks links;
    return links;
}

controls::ZRVDataGrid* ReportDialogGrid()
{
    return ReportDialogHooks().ReportGrid ? ReportDialogHooks().ReportGrid() : nullptr;
}

// Row 0 does not count as data, so a total below 2 means there is no row to work on. With a
// RowTotal of 5 the active rows 1 to 4 come back as they are, while -1, 0 or 5 give 0; callers use
// the result directly as a yes or no.
int ReportDialogDataRow(const controls::ZRVDataGrid* grid)
{
    if (!grid || grid->RowTotal() < 2)
        return 0;
    const int row = grid->ActiveRow();
    return row >= 1 && row < grid->RowTotal() ? row : 0;
}

// Six zeros go in front and the last six characters are kept: "123" becomes "000000123" and then
// "000123". An empty number gives "000000", and "1234567" loses its first digit.
QByteArray ReportFileNumber(const QByteArray& number)
{
    const QByteArray padded = "000000" + number;
    return padded.right(6);
}

void ResetReportDialogHooksForTesting() { ReportDialogHooks() = ReportDialogLinks(); }

frmChangeTitle::frmChangeTitle(QWidget* parent) : controls::Form(QStringLiteral("frmChangeTitle"), parent)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    SetCaption(QStringLiteral("Change Report Title"));
    Label1_ = new QLabel(QStringLiteral("Report Title:"), this);
    Label1_->setObjectName(QStringLiteral("Label1"));
    Label1_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label1_->setGeometry(8, 14, 90, 22);
    txtTitle_ = new QLineEdit(this);
    txtTitle_->setObjectName(QStringLiteral("txtTitle"));
    txtTitle_->setGeometry(104, 12, 300, 24);
    update_ = new controls::ZRVCommandButton(this);
    update_->setObjectName(QStringLiteral("qcbOption1"));
    update_->SetCaption(QStringLiteral("Update"));
    update_->setGeometry(224, 48, 86, 28);
    cancel_ = new controls::ZRVCommandButton(this);
    cancel_->setObjectName(QStringLiteral("qcbOption0"));
    cancel_->SetCaption(QStringLiteral("&Cancel"));
    cancel_->setGeometry(318, 48, 86, 28);
    connect(update_, &controls::ZRVCommandButton::Click, this, [this] { qcbOption_Click(1); });
    connect(cancel_, &controls::ZRVCommandButton::Click, this, [this] { qcbOption_Click(0); });
    setFixedSize(416, 88);
}

bool frmChangeTitle::Open()
{
    if (!ReportDialogDataRow(ReportDialogGrid()) || !ChangeTitleAllowed())
        return false;
    auto* dialog = new frmChangeTitle();
    dialog->Show(true);
    return true;
}

void frmChangeTitle::Form_Load()
{
    errortrap::TraceFrame frame(kChangeTitleForm, QStringLiteral("Sub Form_Load"), QStringLiteral("()"));
    frame.Do(1, [&] {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->geometry();
            // Half the screen less half the dialog: on a 1920 by 1080 screen the 416 by 88 dialog
            // goes to 752, 496.
            move(area.width() / 2 - width() / 2, area.height() / 2 - height() / 2);
        }
    });
    frame.Do(2, [&] {
        const controls::ZRVDataGrid* grid = ReportDialogGrid();
        const int row = ReportDialogDataRow(grid);
        // Without a data row the stored number stays empty and the caption stays as the
        // constructor set it.
        if (!row)
            return;
        fileNumber_ = grid->CellValue(row, kChangeTitleFileColumn);
        SetCaption(QStringLiteral("Change Report Title - File #O") + rt::FromCp1252(fileNumber_));
        txtTitle_->setText(grid->CellText(row, kTitleColumn));
    });
}

void frmChangeTitle::qcbOption_Click(int Index)
{
    errortrap::TraceFrame frame(kChangeTitleForm, QStringLiteral("Sub qcbOption_Click"),
                                QStringLiteral("(Index=") + QString::number(Index) + QStringLiteral(")"));
    if (Index == 1)
        frame.Do(1, [&] { Update(); });
    // Runs for both buttons, and also when Update returned early without sending, so the dialog
    // closes either way.
    frame.Do(2, [&] { Unload(controls::FormCode); });
}

void frmChangeTitle::Update()
{
    // The dialog stands until the close unloads it: once the close has begun nothing goes.
    if (util::Util().gbooClosing)
        return;
    // The right may have been taken away while the dialog was open.
    if (!ChangeTitleAllowed()) {
        util::Add_status(1, QStringLiteral("frmChangeTitle: title changes are not allowed; nothing sent"));
        return;
    }
    controls::ZRVDataGrid* grid = ReportDialogGrid();
    const int row = ReportDialogDataRow(grid);
    if (!row)
        return;
    // The text is used in two shapes: whole for the grid, and as exactly 30 bytes for the host and
    // the local change. "Sales" becomes 5 bytes and 25 blanks; of 34 plain letters the last 4 are
    // cut there but still show in the grid.
    const QString text = txtTitle_->text();
    // Bytes first, then cut and padded: a character outside ASCII is one byte on the wire.
    const QByteArray title = rt::ToCp1252(text).left(kTitleWidth).leftJustified(kTitleWidth, ' ');
    hostlink::CSocketPVRT* link = hostlink::gSocketPVRT;
    // With no link there is no request and no change to the program's copies; the grid row alone
    // takes the text.
    if (!link) {
        grid->SetCellText(row, kTitleColumn, text);
        return;
    }
    using sockets::Field;
    hostlink::HostRequest request;
    // The message is 36 bytes, 6 of file number and 30 of title. Both parts have a fixed width
    // because nothing separates them.
    request.Set(Field::Task_App, "VOSK")
        .Set(Field::Task_Module, "TOLQA")
        .Set(Field::Task_Task, "GENERAL")
        .Set(Field::cmd, "05")
        .Set(Field::OptionIn, "06")
        .Set(Field::status, "01")
        .Message(ReportFileNumber(fileNumber_) + title);
    // The lists show the new title while the host's answer is awaited and once it is done;
    // not while the host has not done it.
    const QByteArray number = fileNumber_.right(6);
    // The link gets the number in two forms: zero-filled for the wire, and as the grid holds it,
    // cut to six characters, for the local change. A stored "42" goes out as "000042" and is
    // looked up locally as "42".
    link->SendFileCommand(request, ReportFileNumber(fileNumber_), {},
                          {hostlink::FileChange::Kind::Title, number, title});
    hostlink::Browser().ShowReportFile(number);
    // The row shows the title as typed, whole.
    grid->SetCellText(row, kTitleColumn, text);
}

}  // namespace admin
