/*
 * Lets the user pick a server user from three lists and asks the host to make that user the owner
 * of the files marked in the report grid. Open shows the dialog only with a data row and the right
 * to change owners. Form_Load fills the lists from the user records, and a click in one of them
 * ends in Chosen, which sets owner_. ChangeOwner then confirms, sends one request and waits for
 * the reply. Meanwhile the files already show the new owner through entries in Listed(), which are
 * settled as failed if nothing could be sent.
 */
#include "admin/frmChangeOwner.h"

#include "admin/frmChangeTitle.h"
#include "admin/frmChangeUser.h"

#include "errortrap/TraceFrame.h"
#include "hostlink/CSocketPVRT.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "hostlink/HostRequest.h"
#include "platform/controls/PlainListBox.h"
#include "platform/controls/ZRVButtons.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Numbers.h"
#include "platform/runtime/Strings.h"
#include "platform/shell/MsgBox.h"
#include "platform/socket/SocketMgr.h"
#include "ui/Wait.h"
#include "util/SmallUtils.h"
#include "util/Status.h"
#include "util/UtilState.h"

#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QRect>
#include <QScreen>
#include <QSet>
#include <vector>

namespace admin {

namespace {

const QString kForm = QStringLiteral("frmChangeOwner");
constexpr int kMarkColumn = 3;
constexpr int kFileColumn = 7;
// The owner's fixed width in the request: the file numbers start right behind it, at offset 32.
constexpr int kOwnerWidth = 32;
constexpr int32_t kWaitSeconds = 180;

// Without an installed hook the answer is no, so the right must be granted expressly.
bool Allowed() { return ReportDialogHooks().OwnerAllowed && ReportDialogHooks().OwnerAllowed(); }

// On the status line and in the session history.
void Tell(const QString& told)
{
    hostlink::MainWindow().SetStatusMess(told, 2, 0);
    hostlink::History().Add_History_Line(told);
}

// The record arrays may be absent or differ in length; a missing array or an index outside it
// gives an empty text.
QByteArray At(const std::vector<QByteArray>* array, qsizetype i)
{
    return array && i >= 0 && size_t(i) < array->size() ? (*array)[size_t(i)] : QByteArray();
}

}  // namespace

frmChangeOwner::frmChangeOwner(QWidget* parent) : controls::Form(QStringLiteral("frmChangeOwner"), parent)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    SetCaption(QStringLiteral("Change Report Owner"));
    auto heading = [&](const char* text, int left, int width) {
        auto* label = new QLabel(QString::fromLatin1(text), this);
        label->setGeometry(left, 8, width, 20);
        return label;
    };
    auto list = [&](const char* name, int left, int width) {
        auto* box = new controls::PlainListBox(controls::PlainListBox::Selection::Single, true, this);
        box->setObjectName(QString::fromLatin1(name));
        box->setGeometry(left, 30, width, 300);
        return box;
    };
    heading("Server User", 8, 120);
    lstServer_ = list("lstServer", 8, 120);
    heading("TVN User  (Server User)", 136, 220);
    lstTVN_ = list("lstTVN", 136, 220);
    heading("TVN User Description (or TVN User Name if blank)", 364, 300);
    lstTVNUserDesc_ = list("lstTVNUserDesc", 364, 300);
    lblSelected_ = new QLabel(this);
    lblSelected_->setObjectName(QStringLiteral("lblSelected"));
    lblSelected_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont font = lblSelected_->font();
    font.setPointSize(12);
    lblSelected_->setFont(font);
    lblSelected_->setGeometry(8, 338, 656, 24);
    change_ = new controls::ZRVCommandButton(this);
    change_->setObjectName(QStringLiteral("qcbOption1"));
    change_->SetCaption(QStringLiteral("Change Owner"));
    change_->setGeometry(478, 370, 90, 28);
    cancel_ = new controls::ZRVCommandButton(this);
    cancel_->setObjectName(QStringLiteral("qcbOption0"));
    cancel_->SetCaption(QStringLiteral("&Cancel"));
    cancel_->setGeometry(574, 370, 90, 28);
    connect(change_, &controls::ZRVCommandButton::Click, this, [this] { qcbOption_Click(1); });
    connect(cancel_, &controls::ZRVCommandButton::Click, this, [this] { qcbOption_Click(0); });
    connect(lstServer_, &controls::PlainListBox::Click, this, [this] { lstServer_MouseUp(); });
    connect(lstTVN_, &controls::PlainListBox::Click, this, [this] { lstTVN_MouseUp(); });
    connect(lstTVNUserDesc_, &controls::PlainListBox::Click, this, [this] { lstTVNUserDesc_MouseUp(); });
    setFixedSize(672, 406);
}

// True means the dialog was shown, not that an owner was changed. On false no window has been
// created.
bool frmChangeOwner::Open()
{
    if (!ReportDialogDataRow(ReportDialogGrid()) || !Allowed())
        return false;
    auto* dialog = new frmChangeOwner();
    dialog->Show(true);
    return true;
}

void frmChangeOwner::Form_Load()
{
    errortrap::TraceFrame frame(kForm, QStringLiteral("Sub Form_Load"), QStringLiteral("()"));
    owner_.clear();
    // No owner yet: nothing to send.
    change_->setEnabled(false);
    frame.Do(1, [&] {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            // On a 1920 by 1080 screen the 672 by 406 dialog goes to 624, 337.
            const QRect area = screen->geometry();
            move(area.width() / 2 - width() / 2, area.height() / 2 - height() / 2);
        }
    });
    // The three arrays run in parallel: index i is the same record in each, and element 0 is
    // passed over.
    const ChangeUserLinks::Records r = ChangeUserRecords();
    frame.Do(2, [&] {
        if (!r.users)
            return;
        // The first record of a name wins. If records 1 and 2 both hold U1, with server users S1
        // and S2, the list shows only "U1  (S1)". Skipped records make positions and record
        // numbers drift apart, so each entry carries its record number as item data.
        QSet<QByteArray> seen;
        for (size_t i = 1; i < r.users->size(); ++i) {
            const QByteArray& user = (*r.users)[i];
            if (seen.contains(user))
                continue;
            seen.insert(user);
            lstTVN_->AddItem(rt::FromCp1252(user + "  (" + At(r.serverUsers, qsizetype(i)) + ")"), int32_t(i));
        }
    });
    frame.Do(3, [&] {
        if (!r.serverUsers)
            return;
        // One pass fills both lists, so a server user with several records appears once in each,
        // described by the first of them.
        QSet<QByteArray> seen;
        for (size_t i = 1; i < r.serverUsers->size(); ++i) {
            const QByteArray& server = (*r.serverUsers)[i];
            if (seen.contains(server))
                continue;
            seen.insert(server);
            lstServer_->AddItem(rt::FromCp1252(server), int32_t(i));
            const QByteArray desc = At(r.descs, qsizetype(i));
            lstTVNUserDesc_->AddItem(rt::FromCp1252(util::IsBlank(desc) ? server : desc), int32_t(i));
        }
    });
}

void frmChangeOwner::Chosen(controls::PlainListBox* list)
{
    const int item = list->ListIndex();
    // A click that leaves no entry selected changes nothing: the owner chosen before stays.
    if (item < 0 || !list->Selected(item))
        return;
    // Clearing the other two lists leaves one visible choice across all three, matching owner_.
    for (controls::PlainListBox* other : {lstServer_, lstTVN_, lstTVNUserDesc_})
        if (other != list)
            for (int i = 0; i < other->ListCount(); ++i)
                other->SetSelected(i, false);
    // A server list entry is the owner's name itself. The other lists show different texts, so the
    // item data leads back to the record's server user; if that record no longer exists, the owner
    // becomes empty and the button is disabled.
    if (list == lstServer_)
        owner_ = list->List(item);
    else
        owner_ = rt::FromCp1252(At(ChangeUserRecords().serverUsers, list->ItemData(item)));
    lblSelected_->setText(QStringLiteral("Selected Server User:") + owner_);
    change_->setEnabled(!rt::Trim(owner_).isEmpty());
}

void frmChangeOwner::lstServer_MouseUp() { Chosen(lstServer_); }
void frmChangeOwner::lstTVN_MouseUp() { Chosen(lstTVN_); }
void frmChangeOwner::lstTVNUserDesc_MouseUp() { Chosen(lstTVNUserDesc_); }

// Returns the file numbers run together without separators and sets count to the number of files,
// which the confirmation question shows.
QByteArray frmChangeOwner::CollectFiles(const controls::ZRVDataGrid& grid, int& count)
{
    count = 0;
    QByteArray list;
    for (int row = 1; row < grid.RowTotal(); ++row) {
        if (grid.CellValue(row, kMarkColumn) == "Y") {
            ++count;
            list += ReportFileNumber(grid.CellValue(row, kFileColumn));
        }
        // Marks below the row that reaches the limit are left out of both the list and the count.
        if (count >= kMostFiles)
            break;
    }
    // With no row marked, the row that ReportDialogDataRow gives stands in, and count goes from 0
    // to 1.
    if (rt::Trim(list).isEmpty()) {
        const int row = ReportDialogDataRow(&grid);
        list = row ? ReportFileNumber(grid.CellValue(row, kFileColumn)) : QByteArray();
        ++count;
    }
    return list;
}

void frmChangeOwner::qcbOption_Click(int Index)
{
    errortrap::TraceFrame frame(kForm, QStringLiteral("Sub qcbOption_Click"),
                                QStringLiteral("(Index=") + QString::number(Index) + QStringLiteral(")"));
    if (Index == 1)
        frame.Do(1, [&] { ChangeOwner(); });
    // Runs whichever way ChangeOwner returned, so answering No to the question closes the dialog
    // too.
    frame.Do(2, [&] { Unload(controls::FormCode); });
}

void frmChangeOwner::ChangeOwner()
{
    // Without an owner nothing is asked or sent; the right may have gone meanwhile.
    if (rt::Trim(owner_).isEmpty())
        return;
    if (!Allowed()) {
        util::Add_status(1, QStringLiteral("frmChangeOwner: owner changes are not allowed; nothing sent"));
        return;
    }
    const controls::ZRVDataGrid* grid = ReportDialogGrid();
    if (!ReportDialogDataRow(grid))
        return;
    int count = 0;
    const QByteArray files = CollectFiles(*grid, count);
    const int answer = shell::MsgBox(QStringLiteral("Really change ") + QString::fromLatin1(rt::Str(count)) +
                                         QStringLiteral(" file(s) to Owner ") + owner_,
                                     shell::YesNo | shell::Information, QStringLiteral("Change Owner"));
    // The dialog stands until the close unloads it: once the close has begun nothing goes.
    if (answer != shell::ResultYes || util::Util().gbooClosing)
        return;
    hostlink::CSocketPVRT* link = hostlink::gSocketPVRT;
    if (!link)
        return;
    hostlink::HostLinkState& g = hostlink::HostLink();
    using sockets::Field;
    // The message is the owner, cut or blank-filled to 32 characters, followed by the file
    // numbers: with two numbers of six characters it is 32 + 12 = 44 long.
    hostlink::HostRequest request;
    request.Set(Field::Task_App, "VOSK")
        .Set(Field::Task_Module, "TOLQA")
        .Set(Field::Task_Task, "GENERAL")
        .Set(Field::cmd, "05")
        .Set(Field::OptionIn, "07")
        .Set(Field::status, "01")
        .Message(rt::ToCp1252(owner_).left(kOwnerWidth).leftJustified(kOwnerWidth, ' ') + files);
    // A change the host never answers is told as such (its answer tells "Complete" or
    // "Failed"); the lists are reloaded either way and show the owner the host keeps.
    hostlink::Purpose purpose;
    purpose.unanswered = [](hostlink::Unanswered, int64_t) { Tell(QStringLiteral("Change Owner - the host did not answer..")); };
    // The files show the new owner while the host's answer is awaited and once it is done.
    const QByteArray owner = rt::ToCp1252(owner_).left(8).leftJustified(8, ' ');
    // Cuts the list back into numbers of six characters: 12 characters give the numbers at 0 and
    // 6, and a shorter rest is ignored. The owner is cut to 8 characters here, not to the 32 of
    // the message.
    for (qsizetype at = 0; at + 6 <= files.size(); at += 6) {
        const QByteArray number = files.mid(at, 6);
        // An id of 0 means no entry was made, so there is nothing to settle later and nothing to
        // redraw. The ids must be in purpose before Await takes it over.
        if (const uint64_t id = hostlink::Listed().Add({hostlink::FileChange::Kind::Owner, number, owner})) {
            purpose.listed.push_back(id);
            hostlink::Browser().ShowReportFile(number);
        }
    }
    // A wait already running refuses this one: the answer, or its absence, is told all the same.
    const bool nested = ui::WaitingForServer();
    // Copied before the move below, because purpose can't be relied on afterwards and a failed
    // send still needs the ids.
    const std::vector<uint64_t> listed = purpose.listed;
    const uint64_t asked = link->Await(request, std::move(purpose));
    // Nothing went, so no answer can come: the files show the owner the host keeps at once,
    // and there is nothing to wait for or to reload.
    if (asked == 0) {
        for (const uint64_t id : listed)
            hostlink::Listed().Settle(id, false);
        if (!util::Util().gbooClosing)
            Tell(QStringLiteral("Change Owner - the change could not be sent to the host."));
        return;
    }
    int32_t seconds = kWaitSeconds;
    const bool replied = ui::WaitForServer(g.gbooServerReplied, true, seconds, nullptr, true, QString(), QString(),
                                           QString(), QString(), QStringLiteral("Change Owner"), false, false);
    // Gives the request up only after a wait of its own that ended without a reply. A refused,
    // nested wait says nothing about the answer, so that request stays open. The link is read
    // again from the global because events run during the wait and it may be gone by now.
    if (!replied && !nested && hostlink::gSocketPVRT && !util::Util().gbooClosing)
        hostlink::gSocketPVRT->GiveUp(asked);
    if (ReportDialogHooks().RefreshFiles)
        ReportDialogHooks().RefreshFiles(true);
}

}  // namespace admin
