/*
 * Keeps three linked multi-select lists, of server users, suite user names and their descriptions,
 * and asks the host for report files with the user list a hook supplies. The host link reaches the
 * lists through port adapters, and equal item data pairs an entry of one suite list with its
 * partner in the other. A click is carried to the other lists through two lookups, one over the
 * user records and one over the list entries. Shared flags keep those changes from starting
 * further rounds. GetUsers sends the request, starts a timer that follows the answer, and hides
 * the window.
 */
#include "admin/frmChangeUser.h"

#include "admin/AdminState.h"

#include "errortrap/TraceFrame.h"
#include "hostlink/CSocketPVRT.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "hostlink/HostRequest.h"
#include "platform/controls/PlainListBox.h"
#include "platform/resources/Resources.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Numbers.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Strings.h"
#include "platform/socket/SocketMgr.h"
#include "session/SessionSeam.h"
#include "util/Status.h"
#include "util/UtilState.h"

#include <QAction>
#include <QEvent>
#include <QFont>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QSet>
#include <QShowEvent>
#include <QStringList>
#include <algorithm>
#include <utility>

namespace admin {

using controls::PlainListBox;
using controls::TwipsToPixels;

namespace {

const QString kChangeUserForm = QStringLiteral("frmChangeUser");
const QString kNoFiles = QStringLiteral("No print files or error retrieving print files");
// How often WatchTick looks whether the list asked for has ended. It sets no time limit on the
// answer, since the tick does nothing but stop its own timer.
constexpr int kWatchIntervalMs = 250;

QString Text(const QByteArray& bytes) { return rt::FromCp1252(bytes); }

// A list box as the host link's replies use it: entries from 1.
class BoxPort : public hostlink::ListPort {
public:
    // The box belongs to the form and must outlive the port. The second argument may be an empty
    // function; Clear tests it before the call.
    BoxPort(PlainListBox* box, std::function<void()> cleared) : box_(box), cleared_(std::move(cleared)) {}

    QString TypeName() const override { return QStringLiteral("ListBox"); }
    int ListCount() const override { return box_->ListCount(); }
    QStringList ListAsArray() const override
    {
        QStringList texts;
        for (int i = 0; i < box_->ListCount(); ++i)
            texts << box_->List(i);
        return texts;
    }
    // Answers false for whatever entry is asked, but still reads the entry first, so a wrong item
    // number meets the box's own handling here as it does in List.
    bool ListItemHasTag(int item) const override { return (void)box_->List(item - 1), false; }
    QString ListItemTag(int item) const override { return QString::number(box_->ItemData(item - 1)); }
    // The box is emptied first and the callback runs afterwards, so whatever the callback drops is
    // rebuilt from what comes after the clear.
    void Clear() override
    {
        box_->Clear();
        if (cleared_)
            cleared_();
    }
    void LoadList(const QStringList& items) override { LoadListAndTags(items, {}); }
    // Replaces the whole content, and goes through Clear so that the callback runs for a reload
    // too. Entries beyond the end of the tags get item data 0, as do tags that are not numbers:
    // three items with tags "7" and "x" get 7, 0 and 0.
    void LoadListAndTags(const QStringList& items, const QStringList& tags) override
    {
        Clear();
        for (qsizetype k = 0; k < items.size(); ++k)
            box_->AddItem(items[k], k < tags.size() ? tags[k].toInt() : 0);
    }
    // The box answers with an index from 0 and the port counts from 1, so the first entry of an
    // empty box comes back as 1.
    int AddItem(const QString& text) override { return box_->AddItem(text) + 1; }
    QString List(int item) const override { return box_->List(item - 1); }
    void SetListItemTag(int item, const QString& tag) override { box_->SetItemData(item - 1, tag.toInt()); }
    // Compares the whole text exactly, case and blanks included, and returns the first match
    // counted from 1. No match is -1, not 0.
    int Find(const QString& text) const override
    {
        for (int i = 0; i < box_->ListCount(); ++i)
            if (box_->List(i) == text)
                return i + 1;
        return -1;
    }
    // No current entry stays -1 instead of turning into 0 by the shift; box index 0 is reported as
    // 1.
    int ListIndex() const override
    {
        const int at = box_->ListIndex();
        return at < 0 ? -1 : at + 1;
    }
    // Zero and below all mean no current entry; item 3 becomes box index 2.
    void SetListIndex(int item) override { box_->SetListIndex(item <= 0 ? -1 : item - 1); }
    bool Selected(int item) const override { return box_->Selected(item - 1); }
    void SetSelected(int item, bool selected) override { box_->SetSelected(item - 1, selected); }

private:
    PlainListBox* box_;
    std::function<void()> cleared_;
};

}  // namespace

// One shared set for the program, returned by reference so that the functions can be plugged in
// from outside. Each is tested before use in this code, so a missing one is passed over.
ChangeUserLinks& ChangeUserHooks()
{
    static ChangeUserLinks links;
    return links;
}

void ResetChangeUserHooksForTesting() { ChangeUserHooks() = ChangeUserLinks(); }

// Without a TVNRecords function this gives an empty set, which Records then treats as having no
// records.
ChangeUserLinks::Records ChangeUserRecords()
{
    return ChangeUserHooks().TVNRecords ? ChangeUserHooks().TVNRecords() : ChangeUserLinks::Records();
}

// The suite user records by trimmed server user (record numbers ascending) and the first
// record of each trimmed user id.
struct frmChangeUser::RecordIndex {
    // Length of the server user array at the time of building. Records compares it with the
    // present length to notice a grown or shrunken array.
    size_t size = 0;
    // Indexed directly by record number. Slot 0 stays empty because the filling starts at record
    // 1.
    std::vector<QString> users, serverUsers, descs;  // as stored
    QHash<QString, QVector<int>> byServer;
    // The lowest record number of each user id. ResetListSelection uses it to decide which server
    // user an id belongs to when it has several records.
    QHash<QString, int> firstByUser;
    QHash<QString, QVector<int>> byUser;
};

// Where each trimmed text and each item data sits in the lists, for the entries as they are now.
struct frmChangeUser::ListIndex {
    // All bits set means not yet built: the first call of Lists finds a different revision in each
    // box and fills the maps.
    uint64_t serverRevision = ~uint64_t(0), tvnRevision = ~uint64_t(0), descRevision = ~uint64_t(0);
    QHash<QString, int> serverFirst;
    // Positions in ascending order, because the same name may stand in the list more than once.
    QHash<QString, QVector<int>> tvnByText;
    QHash<int32_t, int> tvnByData, descByData;
};

frmChangeUser::frmChangeUser(QWidget* parent)
    : controls::Form(QStringLiteral("frmChangeUser"), parent), records_(std::make_unique<RecordIndex>()),
      lists_(std::make_unique<ListIndex>())
{
    // A fixed dialog without minimise and maximise buttons and without a taskbar entry.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    SetCaption(QStringLiteral("Select User"));

    menuBar_ = new QMenuBar(this);
    QMenu* mnuFile = menuBar_->addMenu(QStringLiteral("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    QAction* mnuCancel = mnuFile->addAction(QStringLiteral("&Cancel"));
    mnuCancel->setObjectName(QStringLiteral("mnuCancel"));
    mnuCancel->setShortcut(QKeySequence(Qt::Key_F12));
    // The window carries the entries too, so their keys work while the menus are closed.
    addAction(mnuCancel);
    connect(mnuCancel, &QAction::triggered, this, [this] { mnuCancel_Click(); });
    QMenu* mnuOptions = menuBar_->addMenu(QStringLiteral("&Options"));
    mnuOptions->setObjectName(QStringLiteral("mnuOptions"));
    // The array of these is local to the constructor and gone by the time a menu entry is used.
    struct Entry {
        const char* name;
        const char* caption;
        int key;
        void (frmChangeUser::*run)();
    };
    // Each key is combined with Ctrl below, so Qt::Key_F1 here means Ctrl+F1. The tips of the tool
    // bar name the same keys and have to be changed along with these.
    const Entry entries[] = {
        {"mnuGet", "&Get User(s) Files", Qt::Key_F1, &frmChangeUser::mnuGet_Click},
        {"mnuSelectAll", "Select &All", Qt::Key_F2, &frmChangeUser::mnuSelectAll_Click},
        {"mnuSelectNone", "Select &None", Qt::Key_F3, &frmChangeUser::mnuSelectNone_Click},
        {"mnuSelectReset", "Clear and &select only my user", Qt::Key_F4, &frmChangeUser::SelectME},
    };
    for (const Entry& e : entries) {
        QAction* action = mnuOptions->addAction(QString::fromLatin1(e.caption));
        action->setObjectName(QString::fromLatin1(e.name));
        action->setShortcut(QKeySequence(Qt::CTRL | e.key));
        addAction(action);
        // Copied out of the table so that the lambda holds the method pointer itself and no
        // reference into the local array.
        const auto run = e.run;
        connect(action, &QAction::triggered, this, [this, run] { (this->*run)(); });
    }
    const int menuHeight = menuBar_->sizeHint().height();
    // The designed height is the room below the menu bar, where everything else sits.
    setFixedSize(TwipsToPixels(12810), TwipsToPixels(8325) + menuHeight);
    // The bar is placed by hand over the full width; its height is added to the form above and is
    // the starting point for everything placed below.
    menuBar_->setGeometry(0, 0, width(), menuHeight);

    tbrUser_ = new controls::ToolBar(this);
    tbrUser_->setObjectName(QStringLiteral("tbrUser"));
    tbrUser_->setGeometry(0, menuHeight, width(), TwipsToPixels(360));
    const char* tips[] = {"Get User(s) Files [Ctrl+F1]", "Select All [Ctrl+F2]", "Select None [Ctrl+F3]",
                          "Clear and select only my user [Ctrl+F4)", "Cancel [F12]"};
    // Counted from 1 because the same number goes to tbrUser_ButtonClick. The tips, the pictures
    // in InitializeIcons and the cases of that switch must keep one common order.
    for (int index = 1; index <= 5; ++index) {
        QAction* button = tbrUser_->addAction(QString());
        button->setToolTip(QString::fromLatin1(tips[index - 1]));
        button->setObjectName(QStringLiteral("tbrUser") + QString::number(index));
        connect(button, &QAction::triggered, this, [this, index] { tbrUser_ButtonClick(index); });
        buttons_.push_back(button);
    }

    // Below the bars, as laid out in twips.
    const int top = menuHeight;
    // Lefts and widths are in twips. The frames start 420 twips below the menu bar, which leaves
    // 60 under the 360 of the tool bar. At 96 dots per inch a pixel is 15 twips, so 420 come to 28
    // pixels.
    auto frame = [&](const char* name, const char* caption, int left, int width) {
        auto* box = new QGroupBox(QString::fromLatin1(caption), this);
        box->setObjectName(QString::fromLatin1(name));
        box->setGeometry(TwipsToPixels(left), top + TwipsToPixels(420), TwipsToPixels(width), TwipsToPixels(7815));
        return box;
    };
    // The group box is the parent, so these positions count from the frame's corner and not from
    // the form's.
    auto list = [&](QGroupBox* in, const char* name, const char* tip, int width) {
        auto* box = new PlainListBox(PlainListBox::Selection::SimpleMultiple, true, in);
        box->setObjectName(QString::fromLatin1(name));
        box->setToolTip(QString::fromLatin1(tip));
        box->setGeometry(TwipsToPixels(120), TwipsToPixels(240), TwipsToPixels(width), TwipsToPixels(7470));
        return box;
    };
    Frame1_ = frame("Frame1", "Server User Names", 60, 1695);
    lstServerUser_ = list(Frame1_, "lstServerUser", "Select one or more Server users to display on main screen", 1455);
    Frame2_ = frame("Frame2", "TVN User Names", 1800, 2895);
    lstTVNUser_ = list(Frame2_, "lstTVNUser", "Select one or more TVN users to display on main screen", 2655);
    Frame3_ = frame("Frame3", "TVN User Description(or TVN User Name if blank)", 4740, 4035);
    lstTVNUserDesc_ = list(Frame3_, "lstTVNUserDesc",
                           "Select one or more TVN users (by User description) to display on main screen", 3855);
    lblInfo_ = new QLabel(this);
    lblInfo_->setObjectName(QStringLiteral("lblInfo"));
    lblInfo_->setFrameStyle(QFrame::Box | QFrame::Plain);
    lblInfo_->setWordWrap(true);
    lblInfo_->setMargin(3);  // wrapped lines otherwise end on the box's border
    lblInfo_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSizeF(9.75);
    lblInfo_->setFont(font);
    lblInfo_->setGeometry(TwipsToPixels(8820), top + TwipsToPixels(480), TwipsToPixels(3915), TwipsToPixels(7755));
    qcbOption_ = new QPushButton(this);
    qcbOption_->setObjectName(QStringLiteral("qcbOption"));
    qcbOption_->setGeometry(TwipsToPixels(1800), top + TwipsToPixels(1620), TwipsToPixels(420), TwipsToPixels(420));
    // Its place lies inside the rectangle of Frame2, and lowering puts it beneath that frame, so
    // mouse clicks there reach the frame. It still heads the tab order set below.
    qcbOption_->lower();
    connect(qcbOption_, &QPushButton::clicked, this, [this] { qcbOption_Click(); });

    setTabOrder(qcbOption_, tbrUser_);
    setTabOrder(tbrUser_, lstServerUser_);
    setTabOrder(lstServerUser_, lblInfo_);
    setTabOrder(lblInfo_, lstTVNUser_);
    setTabOrder(lstTVNUser_, lstTVNUserDesc_);

    connect(lstServerUser_, &PlainListBox::Click, this, [this] { lstServerUser_Click(); });
    connect(lstTVNUser_, &PlainListBox::Click, this, [this] { lstTVNUser_Click(); });
    connect(lstTVNUserDesc_, &PlainListBox::Click, this, [this] { lstTVNUserDesc_Click(); });

    // Each users reply clears the lists before it fills them: the record lookups follow it.
    serverPort_ = std::make_unique<BoxPort>(lstServerUser_, std::function<void()>());
    // Only this port has a callback. Records otherwise notices a new set of records by its length
    // alone, so a reply with as many users as before would keep the old lookup.
    tvnPort_ = std::make_unique<BoxPort>(lstTVNUser_, [this] { ForgetRecords(); });
    tvnDescPort_ = std::make_unique<BoxPort>(lstTVNUserDesc_, std::function<void()>());

    watch_.setInterval(kWatchIntervalMs);
    connect(&watch_, &QTimer::timeout, this, [this] { WatchTick(); });
}

// Defined here, where RecordIndex, ListIndex and BoxPort are complete types, as the destructors of
// the unique_ptr members require.
frmChangeUser::~frmChangeUser() = default;

hostlink::ListPort& frmChangeUser::ServerPort() { return *serverPort_; }
hostlink::ListPort& frmChangeUser::TVNPort() { return *tvnPort_; }
hostlink::ListPort& frmChangeUser::TVNDescPort() { return *tvnDescPort_; }

// Gives the lookup over the user records, rebuilt when recordsBuilt_ is off or the server user
// array has a different length. A change that keeps the length goes unnoticed unless recordsBuilt_
// is dropped. The reference stays good across a rebuild, but its contents are replaced, so nothing
// found in it should be held over another call.
const frmChangeUser::RecordIndex& frmChangeUser::Records()
{
    const ChangeUserLinks::Records arrays = ChangeUserRecords();
    const size_t size = arrays.serverUsers ? arrays.serverUsers->size() : 0;
    if (recordsBuilt_ && records_->size == size)
        return *records_;
    RecordIndex index;
    index.size = size;
    // The three arrays may differ in length or be absent; a record beyond the end of one reads as
    // an empty text, so the length of the server user array alone governs the loop.
    auto at = [](const std::vector<QByteArray>* array, size_t n) {
        return array && n < array->size() ? Text((*array)[n]) : QString();
    };
    index.users.resize(size);
    index.serverUsers.resize(size);
    index.descs.resize(size);
    // Going upward through the numbers leaves each list in byServer and byUser ascending, which
    // the first-record lookup below depends on.
    for (size_t n = 1; n < size; ++n) {
        index.users[n] = at(arrays.users, n);
        index.serverUsers[n] = at(arrays.serverUsers, n);
        index.descs[n] = at(arrays.descs, n);
        index.byServer[rt::Trim(index.serverUsers[n])].append(int(n));
        index.byUser[rt::Trim(index.users[n])].append(int(n));
    }
    for (auto it = index.byUser.constBegin(); it != index.byUser.constEnd(); ++it)
        index.firstByUser.insert(it.key(), it->first());
    *records_ = std::move(index);
    recordsBuilt_ = true;
    return *records_;
}

// Brings the lookups over the list entries up to date and returns them. Each box is checked by its
// own revision, so a change in one list does not rebuild the maps of the others. The positions are
// valid for the entries as they are now; callers must not add or remove entries while they use
// them.
const frmChangeUser::ListIndex& frmChangeUser::Lists()
{
    ListIndex& x = *lists_;
    if (x.serverRevision != lstServerUser_->Revision()) {
        x.serverFirst.clear();
        // Walks from the last entry to the first, since insert replaces an earlier value and the
        // topmost entry has to win. With "A", "B", "A" the key "A" is set to 2 and then to 0.
        for (int i = lstServerUser_->ListCount(); i-- > 0;)
            x.serverFirst.insert(rt::Trim(lstServerUser_->List(i)), i);
        x.serverRevision = lstServerUser_->Revision();
    }
    if (x.tvnRevision != lstTVNUser_->Revision()) {
        x.tvnByText.clear();
        x.tvnByData.clear();
        // This map keeps all positions, so it is filled forward and the first element is the
        // topmost entry.
        for (int i = 0; i < lstTVNUser_->ListCount(); ++i)
            x.tvnByText[rt::Trim(lstTVNUser_->List(i))].append(i);
        for (int i = lstTVNUser_->ListCount(); i-- > 0;)
            x.tvnByData.insert(lstTVNUser_->ItemData(i), i);
        x.tvnRevision = lstTVNUser_->Revision();
    }
    if (x.descRevision != lstTVNUserDesc_->Revision()) {
        x.descByData.clear();
        for (int i = lstTVNUserDesc_->ListCount(); i-- > 0;)
            x.descByData.insert(lstTVNUserDesc_->ItemData(i), i);
        x.descRevision = lstTVNUserDesc_->Revision();
    }
    return x;
}

// Adds one pair of entries for each record of a server user, in record order. Both entries carry
// the record number as item data, and that number is what later finds one from the other. An
// unknown server user gives an empty list of numbers and adds nothing.
void frmChangeUser::AddTVNUser(const QByteArray& serverUser)
{
    const RecordIndex& r = Records();
    const QVector<int> numbers = r.byServer.value(rt::Trim(Text(serverUser)));
    for (int n : numbers)
        rt::Quietly([&] {
            lstTVNUser_->AddItem(r.users[size_t(n)], n);
            lstTVNUserDesc_->AddItem(r.descs[size_t(n)], n);
        });
}

// Rebuilds the choice in both suite lists from the chosen server users: it clears every entry
// first, then selects the suite users of each chosen server user. The flag set at the start makes
// the Click handlers return at once, so selecting here does not call back into this or
// ResetListSelection.
void frmChangeUser::ResetTVNListSelection(const QString& /*caller*/)
{
    Admin().gbooUserListUpdating = true;
    setEnabled(false);
    // A nested call leaves the flag and the disabled window to the outer one.
    if (booInResetTVNListSelection)
        return;
    booInResetTVNListSelection = true;
    rt::Quietly([&] {
        // One count serves both lists, which relies on their having the same number of entries, as
        // AddTVNUser gives them.
        for (int i = 0; i < lstTVNUser_->ListCount(); ++i) {
            rt::Quietly([&] { lstTVNUser_->SetSelected(i, false); });
            rt::Quietly([&] { lstTVNUserDesc_->SetSelected(i, false); });
        }
    });
    rt::Quietly([&] {
        // Both lookups are taken once before the loop. That holds because the loop changes
        // selections and no entries.
        const RecordIndex& r = Records();
        const ListIndex& x = Lists();
        for (int s = 0; s < lstServerUser_->ListCount(); ++s) {
            if (!lstServerUser_->Selected(s))
                continue;
            // A server user with records 3 and 8 selects the names of both. The name is found by
            // its trimmed text and the description by that entry's item data.
            for (int d : r.byServer.value(rt::Trim(lstServerUser_->List(s))))
                rt::Quietly([&] {
                    const auto found = x.tvnByText.constFind(rt::Trim(r.users[size_t(d)]));
                    if (found == x.tvnByText.constEnd() || found->isEmpty())
                        return;
                    // When the same name stands in the list several times, the topmost entry is
                    // the one selected.
                    const int item = found->first();
                    lstTVNUser_->SetSelected(item, true);
                    const auto desc = x.descByData.constFind(lstTVNUser_->ItemData(item));
                    if (desc == x.descByData.constEnd())
                        return;
                    // The description also becomes the current entry, so after the loop the
                    // current one is the last that was selected.
                    lstTVNUserDesc_->SetListIndex(*desc);
                    lstTVNUserDesc_->SetSelected(*desc, true);
                });
        }
    });
    // Reached on the early returns inside the lambdas as well, since those leave just the lambda.
    // If the flag stayed set, all three Click handlers would go on ignoring the user.
    Admin().gbooUserListUpdating = false;
    setEnabled(true);
    booInResetTVNListSelection = false;
}

// Carries the state of one suite user, given by its index from 0 in lstTVNUser_, to its server
// user and to the other suite users of the same server users. It works for selecting and
// deselecting alike, since the new state is read once and copied. The caller has already matched
// the description of the entry itself.
void frmChangeUser::ResetListSelection(int item)
{
    Admin().gbooUserListUpdating = true;
    setEnabled(false);
    if (booInResetListSelection)
        return;
    booInResetListSelection = true;
    rt::Quietly([&] {
        const RecordIndex& r = Records();
        const ListIndex& x = Lists();
        const QString id = rt::Trim(lstTVNUser_->List(item));
        const bool state = lstTVNUser_->Selected(item);
        // An id without a record has no server user to follow, so the other lists stay as they
        // are; the flag and the window are still restored below.
        const auto first = r.firstByUser.constFind(id);
        if (first == r.firstByUser.constEnd())
            return;
        // Its server user takes its state.
        rt::Quietly([&] {
            // Only the server user of the id's first record changes its state in the list, even
            // when further records name others.
            const auto server = x.serverFirst.constFind(rt::Trim(r.serverUsers[size_t(*first)]));
            if (server != x.serverFirst.constEnd())
                lstServerUser_->SetSelected(*server, state);
        });
        // Each record of this user id names a server user; the other suite users whose first
        // record belongs to that server user follow, in list order.
        QVector<QString> servers;
        // Collects the different server users in record order, so that two records naming the same
        // one do not run the loop below twice.
        for (int f : r.byUser.value(id)) {
            const QString server = rt::Trim(r.serverUsers[size_t(f)]);
            if (!servers.contains(server))
                servers.append(server);
        }
        for (const QString& server : servers) {
            QVector<int> items;
            QSet<int> seen;
            // Say ANN has record 2 under S1, BOB record 3 under S1, and CAT record 1 under S3 and
            // record 4 under S1. A click on ANN looks at 2, 3 and 4: ANN's own entry is skipped,
            // BOB follows, and CAT does not, because CAT's first record is 1 and not 4.
            for (int d : r.byServer.value(server)) {
                const QString other = rt::Trim(r.users[size_t(d)]);
                if (r.firstByUser.value(other) != d)
                    continue;
                // A name may stand in the list several times and all its entries follow. The
                // clicked entry is left out, as it already has the state, and seen keeps an index
                // from being queued twice.
                for (int j : x.tvnByText.value(other))
                    if (j != item && !seen.contains(j)) {
                        seen.insert(j);
                        items.append(j);
                    }
            }
            // The indexes were gathered in record order; sorting puts them in list order, which
            // also decides which description ends up as the current entry.
            std::sort(items.begin(), items.end());
            for (int j : items)
                rt::Quietly([&] {
                    lstTVNUser_->SetSelected(j, state);
                    const auto desc = x.descByData.constFind(lstTVNUser_->ItemData(j));
                    if (desc == x.descByData.constEnd())
                        return;
                    lstTVNUserDesc_->SetListIndex(*desc);
                    lstTVNUserDesc_->SetSelected(*desc, state);
                });
        }
    });
    Admin().gbooUserListUpdating = false;
    setEnabled(true);
    booInResetListSelection = false;
}

// The choice of server users is the master here: the suite lists are rebuilt from it in full, so a
// suite user selected by hand is lost when its server user is not chosen.
void frmChangeUser::lstServerUser_Click()
{
    if (!Admin().gbooUserListUpdating)
        ResetTVNListSelection(QStringLiteral("lstServerUser_Click"));
}

// Gives the description with the same item data the state of the clicked name, then lets
// ResetListSelection carry it on. Without a current entry, or without a partner, nothing follows.
void frmChangeUser::lstTVNUser_Click()
{
    if (Admin().gbooUserListUpdating || booInListClick)
        return;
    // Needed besides gbooUserListUpdating, which is not yet set while the partner is changed just
    // below. A Click raised by that change would otherwise enter the other list's handler and come
    // back here.
    booInListClick = true;
    rt::Quietly([&] {
        const int k = lstTVNUser_->ListIndex();
        if (k < 0)
            return;
        const ListIndex& x = Lists();
        const auto j = x.descByData.constFind(lstTVNUser_->ItemData(k));
        if (j == x.descByData.constEnd())
            return;
        const int partner = *j;
        lstTVNUserDesc_->SetListIndex(partner);
        lstTVNUserDesc_->SetSelected(partner, lstTVNUser_->Selected(k));
        ResetListSelection(k);
    });
    booInListClick = false;
}

// The mirror of lstTVNUser_Click, starting from the description and finding the name by item data.
void frmChangeUser::lstTVNUserDesc_Click()
{
    if (Admin().gbooUserListUpdating || booInListClick)
        return;
    booInListClick = true;
    rt::Quietly([&] {
        const int k = lstTVNUserDesc_->ListIndex();
        if (k < 0)
            return;
        const ListIndex& x = Lists();
        const auto j = x.tvnByData.constFind(lstTVNUserDesc_->ItemData(k));
        if (j == x.tvnByData.constEnd())
            return;
        const int partner = *j;
        lstTVNUser_->SetListIndex(partner);
        lstTVNUser_->SetSelected(partner, lstTVNUserDesc_->Selected(k));
        // ResetListSelection expects an index in lstTVNUser_, not in the description list; the
        // current entry there is the partner that was just set.
        ResetListSelection(lstTVNUser_->ListIndex());
    });
    booInListClick = false;
}

// Puts all server users in one state and then rebuilds the suite lists once. The flag is held
// during the loop so that the single changes do not each start a rebuild. The procedure name
// serves the trace.
void frmChangeUser::SetAllServerUsers(const QString& procedure, bool selected)
{
    errortrap::TraceFrame frame(kChangeUserForm, QStringLiteral("Sub ") + procedure, QStringLiteral("()"));
    Admin().gbooUserListUpdating = true;
    const bool goOn = frame.Do(1, [&] {
        for (int i = 0; i < lstServerUser_->ListCount(); ++i)
            lstServerUser_->SetSelected(i, selected);
    });
    // Cleared on every road out, so the lists follow each other again.
    Admin().gbooUserListUpdating = false;
    // Skipped when the first step was left after an error, so the suite lists are not rebuilt from
    // a half-changed choice.
    if (goOn)
        frame.Do(2, [&] { ResetTVNListSelection(procedure); });
}

void frmChangeUser::Selectall() { SetAllServerUsers(QStringLiteral("Selectall"), true); }

void frmChangeUser::SelectNone() { SetAllServerUsers(QStringLiteral("SelectNone"), false); }

// Deselects all server users but the signed-in one, then rebuilds the suite lists from that. With
// no session or a blank name nobody is selected.
void frmChangeUser::SelectME()
{
    errortrap::TraceFrame frame(kChangeUserForm, QStringLiteral("Sub SelectME"), QStringLiteral("()"));
    // The users reply lists 8-character slots with their blanks, other roads trimmed names:
    // both sides are compared without trailing blanks, so the own user is found either way.
    QString own;
    if (!frame.Do(1, [&] {
            // Cut to 8 characters before trimming, to match the width of a slot: "ANNABELLE1"
            // becomes "ANNABELL", and "BOB" with five blanks becomes "BOB". Leading blanks still
            // count in the comparison.
            if (session::SessionServices* z = session::gZRVClass)
                own = rt::RTrim(z->strServerUserName().left(8));
        }))
        return;
    Admin().gbooUserListUpdating = true;
    const bool goOn = frame.Do(2, [&] {
        for (int i = 0; i < lstServerUser_->ListCount(); ++i) {
            lstServerUser_->SetSelected(i, false);
            if (!own.isEmpty() && rt::RTrim(lstServerUser_->List(i)) == own)
                lstServerUser_->SetSelected(i, true);
        }
    });
    Admin().gbooUserListUpdating = false;
    if (goOn)
        frame.Do(3, [&] { ResetTVNListSelection(QStringLiteral("SelectME")); });
}

// Asks the host for the report files in numbered steps: clear the tree, disable the windows, show
// the splash, send, then watch the answer or undo the waiting state, and hide. The windows are
// disabled before the splash because the splash lets events run, and a second request could
// otherwise be started meanwhile.
void frmChangeUser::GetUsers()
{
    errortrap::TraceFrame frame(kChangeUserForm, QStringLiteral("Sub GetUsers"), QStringLiteral("()"));
    hostlink::FeedbackPort& feedback = hostlink::Feedback();
    // An answer of the error window that leaves ends the command at that step.
    if (!frame.Do(1, [] {
            if (ChangeUserHooks().ClearTree)
                ChangeUserHooks().ClearTree();
        }))
        return;
    if (!frame.Do(2, [&] { feedback.EnableAllForms(false); }))
        return;
    if (!frame.Do(3, [&] { feedback.SetSplash(QStringLiteral("Skarnel - Request users..."), 38); }))
        return;
    // The splash lets events run: once the close has begun nothing is asked of the host.
    if (util::Util().gbooClosing)
        return;
    // Stays false on each early return of the sending step, be it a missing link, a link replaced
    // meanwhile, a close under way or a send that gave 0. The steps below treat them alike except
    // for the close.
    bool sent = false;
    if (!frame.Do(4, [&] {
            hostlink::CSocketPVRT* link = hostlink::gSocketPVRT;
            if (!link)
                return;
            using sockets::Field;
            hostlink::HostLinkState& g = hostlink::HostLink();
            hostlink::HostRequest request = hostlink::HostRequest::Standard("04", "00", "00");
            // Has to come before the parameters are filled, as they read the look-back year, month
            // and day. Each is padded or cut to its width, 4 for the year and 2 for the others, so
            // a month "3" goes out as "3" and a blank.
            hostlink::Startup().SetLookBackDate();
            request.Set(Field::ParamD, g.gstrLookBackYear.leftJustified(4, ' ', true))
                .Set(Field::ParamB, g.gstrLookBackMonth.leftJustified(2, ' ', true))
                .Set(Field::ParamC, g.gstrLookBackDay.leftJustified(2, ' ', true));
            request.Message(ChangeUserHooks().ReturnUserList ? ChangeUserHooks().ReturnUserList() : QByteArray());
            // The list may have asked for the rights, and the program may be closing since.
            if (hostlink::gSocketPVRT != link || util::Util().gbooClosing)
                return;
            // The number returned identifies this list, and WatchTick asks the link about it
            // later; 0 means nothing was sent.
            listAsked_ = link->Send(request);
            sent = listAsked_ != 0;
        }))
        return;
    // During a close there is no failure to show: the windows are going away, so RequestFailed is
    // not called.
    if (!sent && util::Util().gbooClosing)
        return;
    if (!frame.Do(5, [&] {
            if (!sent) {
                RequestFailed(QStringLiteral("frmChangeUser GetUsers: the report-file request could not be sent"));
                return;
            }
            // Nothing waits here; the answer enables the windows. Should none come, the link's
            // watch on the list fails it, as it fails every list the host leaves unanswered.
            watch_.start();
        }))
        return;
    // Also runs after a failed send, because the return in the step before leaves just its lambda.
    frame.Do(6, [&] { Hide(); });
}

void frmChangeUser::WatchTick()
{
    // Its own list's answer (not that of a list asked before it), or the link gave it up.
    hostlink::CSocketPVRT* link = hostlink::gSocketPVRT;
    // A missing link stops the timer too, as there is then nothing left to ask about the list.
    if (!link || link->ReportListEnded(listAsked_))
        watch_.stop();
}

// Puts back what GetUsers set up for the wait: the timer stops, the splash ends, the windows are
// enabled again and the busy pointer goes. The steps are kept in separate calls so that they do
// not depend on one another, above all the enabling, without which the windows would stay locked.
void frmChangeUser::RequestFailed(const QString& why)
{
    watch_.stop();
    rt::Quietly([&] { util::Add_status(1, why); });
    rt::Quietly([] { hostlink::Feedback().SetSplash(QStringLiteral("Skarnel - Done receiving Print files..."), -1); });
    rt::Quietly([] { hostlink::Feedback().EnableAllForms(true); });
    rt::Quietly([] { hostlink::Feedback().SetBusyPointer(false); });
    rt::Quietly([] { hostlink::MainWindow().SetLabel1(kNoFiles); });
}

void frmChangeUser::Form_Load()
{
    errortrap::TraceFrame frame(kChangeUserForm, QStringLiteral("Sub Form_Load"), QStringLiteral("()"));
    if (!frame.Do(1, [&] {
            if (const QScreen* screen = QGuiApplication::primaryScreen()) {
                const QRect area = screen->geometry();
                move(area.width() / 2 - width() / 2, area.height() / 2 - height() / 2);
            }
        }))
        return;
    frame.Do(2, [&] { InitializeIcons(); });
}

void frmChangeUser::InitializeIcons()
{
    // Guards against being entered again while the pictures are being loaded; the flag is dropped
    // at the end whether or not the steps succeeded.
    if (booInInitializeIcons)
        return;
    booInInitializeIcons = true;
    errortrap::TraceFrame frame(kChangeUserForm, QStringLiteral("Sub InitializeIcons"), QStringLiteral("()"));
    const bool goOn =
        frame.Do(1, [&] { setWindowIcon(resources::GetIcon(QString::fromLatin1(resources::kProgramIconName), 16, 16)); });
    // A picture the resources cannot give leaves its button without.
    const char* pictures[] = {"getserver", "check", "uncheck", "erase", "exit1"};
    if (goOn)
        frame.Do(2, [&] {
            // Runs over the buttons and not over the pictures, so a further button needs a further
            // name in the array, in the order the buttons were made.
            for (size_t i = 0; i < buttons_.size(); ++i)
                buttons_[i]->setIcon(resources::GetIcon(QString::fromLatin1(pictures[i]), 24, 24));
        });
    booInInitializeIcons = false;
}

// Setting Cancel to 1 keeps the form, and with it the lists and lookups. The unload goes through
// when the main window is not visible or the program is closing.
void frmChangeUser::Form_Unload(int& Cancel)
{
    errortrap::TraceFrame frame(kChangeUserForm, QStringLiteral("Sub Form_Unload"),
                                QStringLiteral("(Cancel=") + QString::number(Cancel) + QStringLiteral(")"));
    // The lists are the program's user store: while the main window shows, only hide.
    frame.Do(1, [&] {
        if (hostlink::MainWindow().Visible() && !util::Util().gbooClosing) {
            Cancel = 1;
            Hide();
        }
    });
}

// Writes the help text with the search setting as it stands now. It runs on each show and
// activation, so a setting changed elsewhere appears when the user comes back.
void frmChangeUser::Form_Activate()
{
    const hostlink::HostLinkState& g = hostlink::HostLink();
    const QString crlf = QStringLiteral("\r\n");
    QString setting;
    // Tested first, so searching one day back takes precedence over a number of months; with
    // neither set, the text says all files are shown.
    if (g.gbooSearchOneDayBack)
        setting = QStringLiteral("Search - Only search for todays files (Fastest).");
    else if (g.glngMaxMonths != 0)
        setting = QStringLiteral("Search") + QString::fromLatin1(rt::Str(g.glngMaxMonths)) + QStringLiteral(" Months Back.");
    else
        setting = QStringLiteral("Show all files.");
    lblInfo_->setText(
        QStringLiteral("These lists contain all Server Users with Print Files and their corresponding TVN User and TVN "
                       "User Description.") +
        crlf + crlf +
        QStringLiteral("If a Server, TVN user or TVN User Description is choosen, the program will automatically select "
                       "the cooresponding entries in the other list.  If a user is selected, they will only show ") +
        QStringLiteral("on the main screen if they have files with dates within your Maximum Search Months setting.") +
        crlf + crlf + QStringLiteral("Current Setting: ") + crlf + setting + crlf + crlf + QStringLiteral("Note:") + crlf +
        QStringLiteral("More than one TVN User or TVN User Description may be linked to a single Server User"));
}

void frmChangeUser::showEvent(QShowEvent* event)
{
    controls::Form::showEvent(event);
    Form_Activate();
}

// Passes each event on to the base class after refreshing the text, so activation is still handled
// as usual.
bool frmChangeUser::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        Form_Activate();
    return controls::Form::event(event);
}

// Takes the numbers 1 to 5 given to the buttons in the constructor; others do nothing. Button 5
// asks for an unload, whereas the menu's Cancel hides the form directly.
void frmChangeUser::tbrUser_ButtonClick(int index)
{
    errortrap::TraceFrame frame(kChangeUserForm, QStringLiteral("Sub tbrUser_ButtonClick"),
                                [] { return errortrap::TraceArgs().ToolbarButton().Text(); });
    frame.Do(1, [&] {
        switch (index) {
        case 1:
            GetUsers();
            break;
        case 2:
            Selectall();
            break;
        case 3:
            SelectNone();
            break;
        case 4:
            SelectME();
            break;
        case 5:
            Unload(controls::FormCode);
            break;
        default:
            break;
        }
    });
}

void frmChangeUser::qcbOption_Click()
{
    errortrap::TraceFrame frame(kChangeUserForm, QStringLiteral("Sub qcbOption_Click"), QStringLiteral("()"));
    frame.Do(1, [&] { GetUsers(); });
}

void frmChangeUser::mnuCancel_Click()
{
    errortrap::TraceFrame frame(kChangeUserForm, QStringLiteral("Sub mnuCancel_Click"), QStringLiteral("()"));
    frame.Do(1, [&] { Hide(); });
}

void frmChangeUser::mnuGet_Click()
{
    errortrap::TraceFrame frame(kChangeUserForm, QStringLiteral("Sub mnuGet_Click"), QStringLiteral("()"));
    frame.Do(1, [&] { GetUsers(); });
}

void frmChangeUser::mnuSelectAll_Click()
{
    errortrap::TraceFrame frame(kChangeUserForm, QStringLiteral("Sub mnuSelectAll_Click"), QStringLiteral("()"));
    frame.Do(1, [&] { Selectall(); });
}

void frmChangeUser::mnuSelectNone_Click()
{
    errortrap::TraceFrame frame(kChangeUserForm, QStringLiteral("Sub mnuSelectNone_Click"), QStringLiteral("()"));
    frame.Do(1, [&] { SelectNone(); });
}

}  // namespace admin
