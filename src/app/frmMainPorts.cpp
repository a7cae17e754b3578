/*
 * Carries calls made through the host link's port interfaces over to the main window's real
 * controls. MainWindowLink keeps the window and seven DropListPort members, one for the users and
 * six for the filters, and Attach points them all at one window or, given null, at nothing. The
 * window and the lists are held by QPointer, which turns null when Qt destroys the object, so each
 * method tests its pointer at the moment of use. A caller can therefore keep the reference from
 * ZRVDLUsers or Filter across an Attach, because the port object stays and only its target
 * changes.
 */
#include "app/frmMainPorts.h"

#include "app/frmMain.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/controls/ZRVListControls.h"
#include "platform/runtime/RuntimeError.h"
#include "ui/Wait.h"

#include <QLabel>
#include <QTabWidget>
#include <QTreeWidget>
#include <algorithm>

namespace app {

// ---- DropListPort ----------------------------------------------------------------------------

controls::ZRVDropList& DropListPort::Control() const
{
    // Methods that go through here raise 91 without a list. The readers that test list_ themselves
    // answer with a neutral value instead.
    if (!list_)
        rt::Raise(91);
    return *list_;
}

QString DropListPort::TypeName() const { return list_ ? list_->TypeName() : QStringLiteral("ZRVDropList"); }
int DropListPort::ListCount() const { return list_ ? list_->ListCount() : 0; }
QStringList DropListPort::ListAsArray() const { return list_ ? list_->ListAsArray() : QStringList(); }
bool DropListPort::ListItemHasTag(int item) const { return Control().ListItemHasTag(item); }
QString DropListPort::ListItemTag(int item) const { return Control().ListItemTag(item); }
void DropListPort::Clear() { Control().Clear(); }
void DropListPort::LoadList(const QStringList& items) { Control().LoadList(items); }
void DropListPort::LoadListAndTags(const QStringList& items, const QStringList& tags)
{
    Control().LoadListAndTags(items, tags);
}

int DropListPort::AddItem(const QString& text)
{
    // Resolved once, so the entry is added to and its number read from the same control.
    controls::ZRVDropList& list = Control();
    list.AddItem(text);
    // The control counts its newest entry from 0 while the port counts from 1, so the first entry
    // added to an empty list, NewIndex 0, comes back as 1.
    return list.NewIndex() + 1;
}

QString DropListPort::List(int item) const { return Control().List(item); }
void DropListPort::SetListItemTag(int item, const QString& tag) { Control().SetListItemTag(item, tag); }
// Both -1 answers here and in ListIndex stand for "no entry", which cannot collide with a real
// entry number because those start at 1.
int DropListPort::Find(const QString& text) const { return list_ ? list_->Find(text) : -1; }
int DropListPort::ListIndex() const { return list_ ? list_->ListIndex() : -1; }
void DropListPort::SetListIndex(int item) { Control().SetListIndex(item); }

bool DropListPort::Selected(int item) const
{
    // With three entries, 1 to 3 answer false and 0 or 4 raise. A vanished list counts 0 entries,
    // so there every number raises 381 and not 91.
    if (item < 1 || item > ListCount())
        rt::Raise(381);  // Invalid property array index
    return false;
}

void DropListPort::SetSelected(int /*item*/, bool /*selected*/) {}

// ---- MainWindowLink ----------------------------------------------------------------------------

MainWindowLink::MainWindowLink(frmMain* window) { Attach(window); }

MainWindowLink::~MainWindowLink() = default;

void MainWindowLink::Attach(frmMain* window)
{
    window_ = window;
    users_.Attach(window ? window->ZRVDLUsers() : nullptr);
    // Starts as six nulls so that a null window detaches every filter port. Each slot is chosen by
    // the FilterList value, the same index Filter uses later, so the order of the assignments does
    // not matter.
    controls::ZRVDropList* filters[] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    if (window) {
        filters[size_t(hostlink::FilterList::JobNumber)] = window->zrvdlJobNumber();
        filters[size_t(hostlink::FilterList::JobDate)] = window->zrvdlJobDate();
        filters[size_t(hostlink::FilterList::JCLName)] = window->zrvdlJCLName();
        filters[size_t(hostlink::FilterList::ProgramName)] = window->zrvdlProgramName();
        filters[size_t(hostlink::FilterList::JobTitle)] = window->zrvdlJobTitle();
        filters[size_t(hostlink::FilterList::ReportComment)] = window->zrvdlReportComment();
    }
    // Runs to the size of filters_, so the local array must have at least as many slots as that
    // member.
    for (size_t i = 0; i < filters_.size(); ++i)
        filters_[i].Attach(filters[i]);
}

void MainWindowLink::SetLabel1(const QString& caption)
{
    if (window_)
        window_->Label1()->setText(caption);
}

bool MainWindowLink::Visible() { return window_ && window_->isVisible(); }
bool MainWindowLink::Enabled() { return window_ && window_->isEnabled(); }

void MainWindowLink::SetEnabled(bool enabled)
{
    if (window_)
        window_->setEnabled(enabled);
}

void MainWindowLink::Show()
{
    if (window_)
        window_->Show();
}

bool MainWindowLink::Minimized() { return window_ && window_->isMinimized(); }

void MainWindowLink::RestoreNormal()
{
    // Clears just these two bits and leaves the other window states, such as full screen, as they
    // are.
    if (window_)
        window_->setWindowState(window_->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
}

// Without a window the answer is 0, which is also the index of the first tab.
int MainWindowLink::Tab() { return window_ ? window_->SSTabItems()->currentIndex() : 0; }

void MainWindowLink::SetTab(int tab)
{
    // A tab closed to the user is never chosen from code either.
    if (window_ && TabEnabledAndVisible(tab))
        window_->SSTabItems()->setCurrentIndex(tab);
}

bool MainWindowLink::TabEnabledAndVisible(int tab)
{
    return window_ && window_->SSTabItems()->isTabEnabled(tab) && window_->SSTabItems()->isTabVisible(tab);
}

void MainWindowLink::SSTabItems_Click(int previousTab)
{
    if (window_)
        window_->SSTabItems_Click(previousTab);
}

void MainWindowLink::SetTimer1(bool running)
{
    if (window_)
        window_->Timer1()->SetEnabled(running);
}

void MainWindowLink::SetStatusMess(const QString& text, int panel, int seconds)
{
    if (window_)
        window_->SetStatusMess(text, panel, seconds);
}

void MainWindowLink::SetTreeVisible(bool visible)
{
    if (window_)
        window_->trvMenu()->setVisible(visible);
}

void MainWindowLink::SetGridVisible(int grid, bool visible)
{
    // The grid number is tested through the pointer it yields: a number without a grid changes
    // nothing.
    if (window_ && window_->qdegItems(grid))
        window_->qdegItems(grid)->setVisible(visible);
}

void MainWindowLink::GridClear(int grid)
{
    if (controls::ZRVDataGrid* g = window_ ? window_->qdegItems(grid) : nullptr)
        g->Clear();
}

// The grid then asks the window for its columns and their texts.
void MainWindowLink::GridSize(int grid, int rows, int columns)
{
    // SetupGrid takes columns before rows, the reverse of this method's parameters. Negative
    // counts become 0, so rows -1 and columns 4 give a grid of four columns and no rows.
    if (controls::ZRVDataGrid* g = window_ ? window_->qdegItems(grid) : nullptr)
        g->SetupGrid(std::max(columns, 0), std::max(rows, 0));
}

// A column the grid does not have is no place to scroll to.
void MainWindowLink::GridColumn(int grid, int column)
{
    controls::ZRVDataGrid* g = window_ ? window_->qdegItems(grid) : nullptr;
    // Column 0 is refused as well as the total itself: a grid with ColumnTotal 5 scrolls for 1 to
    // 4.
    if (g && column >= 1 && column < g->ColumnTotal())
        g->ScrollToColumn(column);
}

void MainWindowLink::GridSetFocus(int grid)
{
    if (window_ && window_->qdegItems(grid))
        window_->qdegItems(grid)->setFocus();
}

hostlink::ListPort& MainWindowLink::ZRVDLUsers() { return users_; }

hostlink::ListPort& MainWindowLink::Filter(hostlink::FilterList which) { return filters_[size_t(which)]; }

}  // namespace app
