/*
 * Lets the user put file entries in order in a modal window that is hidden, not destroyed, between
 * uses. OrderEntries fills the list, blocks in Show(true) and then reads the list back, so the
 * list itself carries the answer: an empty one means no order was chosen. Menu items and toolbar
 * buttons end in the same click handlers, and moving or sorting rewrites the whole list and then
 * restores a selection. Positions count from 1 in this class and from 0 in the list box.
 */
#include "output/frmOrder.h"

#include "errortrap/TraceFrame.h"
#include "output/OutputState.h"
#include "platform/controls/PlainListBox.h"
#include "platform/controls/StatusBar.h"
#include "ui/Pictures.h"
#include "ui/StatusBarDual.h"
#include "util/UtilState.h"

#include <QAction>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace output {

namespace {

const QString kSource = QStringLiteral("frmOrder");

struct Command {
    const char* key;
    const char* picture;
    const char* tip;
};
// Row i becomes buttons_[i] and reports position i + 1 to tbMain_ButtonClick, while the move
// buttons are reached elsewhere as buttons_[1] and buttons_[2]. A new row order needs the switch
// and those indexes changed with it.
constexpr Command kButtons[4] = {
    {"Process Files", "process", "Process Files... [F9]"},
    {"Move File Up", "moverowup", "Move File Up... [Ctrl+U]"},
    {"Move File Down", "moverowdown", "Move File Down... [Ctrl+D]"},
    {"Sort Ascending by File Number", "orderas", "Sort Ascending by File Number... [Ctrl+S]"},
};

}  // namespace

frmOrder::frmOrder() : controls::Form(QStringLiteral("frmOrder"))
{
    setWindowTitle(QStringLiteral("File Output Order"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    menuBar_ = new QMenuBar(this);
    QMenu* file = menuBar_->addMenu(QStringLiteral("&File"));
    QAction* exit = file->addAction(QStringLiteral("&Exit"));
    exit->setObjectName(QStringLiteral("mnuExit"));
    exit->setShortcut(QKeySequence(Qt::Key_F12));
    connect(exit, &QAction::triggered, this, [this] { mnuExit_Click(); });
    QMenu* options = menuBar_->addMenu(QStringLiteral("&Options"));
    // The outer lambda borrows the constructor's locals, but the connected one copies this and the
    // member pointer, because it runs after the constructor has returned.
    const auto item = [&](const char* name, const QString& caption, const QKeySequence& key, void (frmOrder::*slot)()) {
        QAction* a = options->addAction(caption);
        a->setObjectName(QLatin1String(name));
        a->setShortcut(key);
        connect(a, &QAction::triggered, this, [this, slot] { (this->*slot)(); });
    };
    item("mnuProcess", QStringLiteral("&Process Files"), QKeySequence(Qt::Key_F9), &frmOrder::mnuProcess_Click);
    item("mnuMoveUp", QStringLiteral("Move &Up"), QKeySequence(Qt::CTRL | Qt::Key_U), &frmOrder::mnuMoveUp_Click);
    item("mnuMoveDown", QStringLiteral("Move &Down"), QKeySequence(Qt::CTRL | Qt::Key_D), &frmOrder::mnuMoveDown_Click);
    item("mnuSort", QStringLiteral("Sort Ascening by File Number"), QKeySequence(Qt::CTRL | Qt::Key_S),
         &frmOrder::mnuSort_Click);
    layout->setMenuBar(menuBar_);

    tbMain_ = new controls::ToolBar(this);
    tbMain_->setObjectName(QStringLiteral("tbmain"));
    for (int i = 0; i < 4; ++i) {
        buttons_[i] = tbMain_->addAction(QString());
        buttons_[i]->setObjectName(QLatin1String(kButtons[i].key));
        buttons_[i]->setToolTip(QLatin1String(kButtons[i].tip));
        connect(buttons_[i], &QAction::triggered, this, [this, i] { tbMain_ButtonClick(i + 1); });
    }
    layout->addWidget(tbMain_);
    sbrMain0_ = new controls::StatusBar(QStringLiteral("sbrMain(0)"), this);
    layout->addWidget(sbrMain0_);
    lstOrder_ = new controls::PlainListBox(controls::PlainListBox::Selection::Single, false, this);
    lstOrder_->setObjectName(QStringLiteral("lstOrder"));
    connect(lstOrder_, &controls::PlainListBox::Click, this, [this] { lstOrder_ItemSelected(Selected(), true); });
    layout->addWidget(lstOrder_, 1);
    sbrMain1_ = new controls::StatusBar(QStringLiteral("sbrMain(1)"), this);
    layout->addWidget(sbrMain1_);
}

// The size is set first and the centring comes fourth, because it reads the size the window has by
// then. When Do returns false the later steps are skipped.
void frmOrder::Form_Load()
{
    errortrap::TraceFrame frame(kSource, QStringLiteral("Sub Form_Load"), QStringLiteral("()"));
    if (!frame.Do(1, [&] { MoveTwips(TwipsLeft(), TwipsTop(), 9000, 4000); }))
        return;
    if (!frame.Do(2, [&] { InitializeIcons(); }))
        return;
    if (!frame.Do(3, [&] {
            ui::StatusBarDualSetup(sbrMain0_, sbrMain1_, true, true, true, false, true, true, false);
        }))
        return;
    if (!frame.Do(4, [&] {
            if (QScreen* screen = this->screen()) {
                // rect() starts at 0,0, so the difference of the centres is the new top left
                // corner. An area of 1920 by 1040 at the origin has its centre at 959,519; a
                // window of 600 by 266 has 299,132 and goes to 660,387.
                const QRect area = screen->availableGeometry();
                move(area.center() - rect().center());
            }
        }))
        return;
    frame.Do(5, [&] {
        // Nothing is selected yet, so neither move applies until lstOrder_ItemSelected sets the
        // states.
        buttons_[1]->setEnabled(false);
        buttons_[2]->setEnabled(false);
    });
}

void frmOrder::InitializeIcons()
{
    errortrap::TraceFrame frame(kSource, QStringLiteral("Sub InitializeIcons"), QStringLiteral("()"));
    if (!frame.Do(1, [&] { ui::SetAboutPictures(QStringLiteral("ZRVTOLQA")); }))
        return;
    if (!frame.Do(2, [&] {
            ui::SetProgramWindowIcon(*this);
        }))
        return;
    frame.Do(3, [&] {
        for (int i = 0; i < 4; ++i) {
            QString name = QLatin1String(kButtons[i].picture);
            QString disabled = name;
            QIcon picture(ui::GetStdResPicture(name, false, 0, 1, false, 24, 24));
            const QPixmap grey = ui::GetStdResPicture(disabled, false, 0, 1, true, 24, 24);
            // Without a grey picture nothing is added for the disabled state, and Qt derives one
            // from the normal picture.
            if (!grey.isNull())
                picture.addPixmap(grey, QIcon::Disabled);
            buttons_[i]->setIcon(picture);
        }
    });
}

// While the program is closing, Cancel keeps its value and the list its entries; OrderEntries
// tests gbooClosing itself for that case.
void frmOrder::Form_Unload(int& Cancel)
{
    errortrap::TraceFrame frame(kSource, QStringLiteral("Sub Form_Unload"),
                                [&] { return errortrap::TraceArgs().Value("Cancel", Cancel).Text(); });
    if (util::Util().gbooClosing)
        return;
    // Closing is leaving without an order: the list empties and the window stays for reuse.
    frame.Do(1, [&] {
        lstOrder_->Clear();
        // Refusing the unload keeps the object for the next use, and Hide ends the modal call that
        // OrderEntries waits in.
        Cancel = 1;
        Hide();
    });
}

void frmOrder::resizeEvent(QResizeEvent* event)
{
    controls::Form::resizeEvent(event);
    Form_Resize();
}

void frmOrder::Form_Resize()
{
    errortrap::TraceFrame frame(kSource, QStringLiteral("Sub Form_Resize"), QStringLiteral("()"));
    // The list fills the room between the status bars by the window's layout.
    frame.Do(1, [&] {
        if (isMinimized() || isMaximized())
            return;
        // Each side is raised on its own: 2500 by 5000 twips becomes 3000 by 5000. The move can
        // bring another resize event, which changes nothing once both sides have reached 3000.
        if (TwipsWidth() < 3000 || TwipsHeight() < 3000)
            MoveTwips(TwipsLeft(), TwipsTop(), std::max(3000, TwipsWidth()), std::max(3000, TwipsHeight()));
    });
}

int frmOrder::ListCount() const { return lstOrder_->ListCount(); }

// The current row counts only when it is also marked as selected. Row 0 gives 1, so 0 is free to
// mean no selection.
int frmOrder::Selected() const
{
    const int index = lstOrder_->ListIndex();
    return index >= 0 && lstOrder_->Selected(index) ? index + 1 : 0;
}

// A position outside 1 to ListCount() is ignored and leaves the present selection as it is.
void frmOrder::SetSelected(int position)
{
    if (position >= 1 && position <= ListCount()) {
        lstOrder_->SetListIndex(position - 1);
        lstOrder_->SetSelected(position - 1, true);
    }
}

QStringList frmOrder::Entries() const
{
    QStringList out;
    for (int i = 0; i < lstOrder_->ListCount(); ++i)
        out << lstOrder_->List(i);
    return out;
}

// Clear drops the old rows and the selection with them, so a caller that wants a selected entry
// sets it again afterwards, as Move does.
void frmOrder::SetEntries(const QStringList& entries)
{
    lstOrder_->Clear();
    for (const QString& e : entries)
        lstOrder_->AddItem(e);
}

void frmOrder::lstOrder_ItemSelected(int ItemIndex, bool UserGenerated)
{
    errortrap::TraceFrame frame(kSource, QStringLiteral("Sub lstOrder_ItemSelected"), [&] {
        return errortrap::TraceArgs().Value("ItemIndex", ItemIndex).Value("UserGenerated", UserGenerated).Text();
    });
    // No toolbar, or no button at that place: nothing to set.
    frame.Filter(91, errortrap::ErrorFilter::ClearAndLeave).Filter(35600, errortrap::ErrorFilter::ClearAndLeave);
    frame.Do(1, [&] {
        // The first entry can't go up and the last can't go down; a single entry turns both off.
        // With no selection in a filled list p is 0 and both stay enabled, and Move turns such a
        // click away.
        const int p = Selected();
        buttons_[1]->setEnabled(p != 1);
        buttons_[2]->setEnabled(p != ListCount());
    });
}

// by is -1 for up and 1 for down. With entry 3 of 5 and by -1, list rows 2 and 1 trade places and
// position 2 is selected, so repeated clicks carry the same entry along.
void frmOrder::Move(int by)
{
    const int p = Selected();
    const int n = ListCount();
    if (p < 1 || p + by < 1 || p + by > n)
        return;
    // A growing list: any number of entries can be reordered.
    QStringList entries = Entries();
    entries.swapItemsAt(p - 1, p - 1 + by);
    SetEntries(entries);
    SetSelected(p + by);
    lstOrder_ItemSelected(p + by - 1, false);
}

void frmOrder::mnuMoveUp_Click()
{
    errortrap::TraceFrame frame(kSource, QStringLiteral("Sub mnuMoveUp_Click"), QStringLiteral("()"));
    frame.Do(1, [&] { Move(-1); });
}

void frmOrder::mnuMoveDown_Click()
{
    errortrap::TraceFrame frame(kSource, QStringLiteral("Sub mnuMoveDown_Click"), QStringLiteral("()"));
    frame.Do(1, [&] { Move(1); });
}

void frmOrder::mnuSort_Click()
{
    errortrap::TraceFrame frame(kSource, QStringLiteral("Sub mnuSort_Click"), QStringLiteral("()"));
    QStringList entries = Entries();
    if (!frame.Do(1, [&] {
            // By character code, case-sensitive, digits not read as numbers.
            std::stable_sort(entries.begin(), entries.end(), [](const QString& a, const QString& b) {
                // "10.txt" comes before "2.txt", and "B" before "a".
                return QStringView(a).compare(b, Qt::CaseSensitive) < 0;
            });
        }))
        return;
    if (!frame.Do(2, [&] { SetEntries(entries); }))
        return;
    frame.Do(3, [&] {
        // An empty list has no first entry to select. Otherwise the top entry is selected,
        // whichever was before.
        if (!entries.isEmpty()) {
            SetSelected(1);
            lstOrder_ItemSelected(0, false);
        }
    });
}

// Hiding ends the modal call with the list untouched, which is how OrderEntries sees an accepted
// order.
void frmOrder::mnuProcess_Click()
{
    errortrap::TraceFrame frame(kSource, QStringLiteral("Sub mnuProcess_Click"), QStringLiteral("()"));
    frame.Do(1, [&] { Hide(); });
}

// The list is emptied before the window hides, because OrderEntries reads it once the modal call
// returns and leftover entries would pass for an accepted order.
void frmOrder::mnuExit_Click()
{
    errortrap::TraceFrame frame(kSource, QStringLiteral("Sub mnuExit_Click"), QStringLiteral("()"));
    if (!frame.Do(1, [&] { lstOrder_->Clear(); }))
        return;
    frame.Do(2, [&] { Hide(); });
}

void frmOrder::tbMain_ButtonClick(int position)
{
    errortrap::TraceFrame frame(kSource, QStringLiteral("Sub tbMain_ButtonClick"),
                                [] { return errortrap::TraceArgs().ToolbarButton().Text(); });
    if (inToolbarClick_)
        return;
    // Lowers the flag on every way out, an exception included; a flag left up would make the
    // toolbar ignore all later clicks.
    struct Guard {
        bool& flag;
        ~Guard() { flag = false; }
    } guard{inToolbarClick_};
    inToolbarClick_ = true;
    frame.Do(1, [&] {
        switch (position) {
        case 1: mnuProcess_Click(); break;
        case 2: mnuMoveUp_Click(); break;
        case 3: mnuMoveDown_Click(); break;
        case 4: mnuSort_Click(); break;
        default: break;
        }
    });
}

// The QPointer turns null when the window is destroyed, and a window that is no longer loaded is
// replaced too.
frmOrder& OrderDialog()
{
    static QPointer<frmOrder> instance;
    if (!instance || !instance->IsLoaded()) {
        instance = new frmOrder();
        instance->Load();
    }
    return *instance;
}

QStringList OrderEntries(const QStringList& entries)
{
    // A guarded pointer, because the window can be destroyed while Show(true) runs its event loop.
    QPointer<frmOrder> dialog = &OrderDialog();
    dialog->SetEntries(entries);
    dialog->Show(true);
    // Unloaded meanwhile (the program's close keeps the list): nobody chose an order.
    if (!controls::IsLoaded(dialog) || util::Util().gbooClosing)
        return {};
    return dialog->Entries();
}

}  // namespace output
