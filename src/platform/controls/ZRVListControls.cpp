/*
 * Keeps the entries in one item model and the selection in row_, and shows both through a Qt combo
 * box or list view. row_ is the selection that counts, and Qt's own index is made to follow it. A
 * program's change to the entries or to ListIndex calls ListAboutToChange, alters the model or
 * row_, calls ShowSelection, and emits its signals last. A person's choice runs the other way,
 * from the editor's signal through UserChose to ItemSelected. Rows count from 0 inside, while
 * entry numbers in calls and signals count from 1.
 */
#include "platform/controls/ZRVListControls.h"

#include "platform/controls/TypingLimits.h"
#include "platform/runtime/RuntimeError.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QSignalBlocker>
#include <QStandardItemModel>

namespace controls {

namespace {

constexpr int kTagRole = Qt::UserRole + 1;

QStandardItem* NewEntry(const QString& text)
{
    auto* entry = new QStandardItem(text);
    entry->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return entry;
}

// Tab and Backtab still pass when input is off, so that the keyboard focus is not trapped in the
// control.
bool MovesFocus(const QKeyEvent* e) { return e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab; }

}  // namespace

// The drop-down editor; with the input switch off it neither opens nor takes keys or the wheel.
class ComboEditor : public QComboBox {
public:
    using QComboBox::QComboBox;
    bool inputEnabled = true;

    void showPopup() override
    {
        if (inputEnabled)
            QComboBox::showPopup();
    }

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (!inputEnabled && !MovesFocus(e)) {
            e->ignore();
            return;
        }
        QComboBox::keyPressEvent(e);
    }
    void wheelEvent(QWheelEvent* e) override
    {
        if (!inputEnabled) {
            e->ignore();
            return;
        }
        QComboBox::wheelEvent(e);
    }
};

// The open list; with the input switch off mouse and keys do not move its selection.
class ListEditor : public QListView {
public:
    using QListView::QListView;
    // The wheel has no guard here, so a person can still scroll the list while its selection is
    // held.
    bool inputEnabled = true;

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        if (inputEnabled)
            QListView::mousePressEvent(e);
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (inputEnabled)
            QListView::mouseMoveEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (inputEnabled)
            QListView::mouseReleaseEvent(e);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        if (inputEnabled)
            QListView::mouseDoubleClickEvent(e);
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        if (!inputEnabled && !MovesFocus(e)) {
            e->ignore();
            return;
        }
        QListView::keyPressEvent(e);
    }
};

// ---- ZRVListBase

ZRVListBase::ZRVListBase(CaptionPlace place, QWidget* parent)
    : ZRVControl(place, parent), model_(new QStandardItemModel(this))
{
}

int ZRVListBase::ListCount() const { return model_->rowCount(); }

// Turns an entry number into a row and is the range check for reading, tagging and removing an
// entry: with 3 entries, 1 to 3 give rows 0 to 2, while 0 or 4 raises 381.
int ZRVListBase::RowOf(int item) const
{
    if (item < 1 || item > model_->rowCount())
        rt::Raise(381, TypeName());
    return item - 1;
}

QString ZRVListBase::List(int item) const { return model_->item(RowOf(item))->text(); }

void ZRVListBase::SetListIndex(int item)
{
    if (item < -1 || item > model_->rowCount())
        rt::Raise(380, TypeName());
    // Both 0 and -1 become row -1; item 2 becomes row 1.
    const int row = item < 1 ? -1 : item - 1;
    ListAboutToChange();
    row_ = row;
    ShowSelection(row < 0);
    if (row >= 0)
        emit ItemSelected(item, false);
}

QString ZRVListBase::Text() const { return row_ < 0 ? QString() : model_->item(row_)->text(); }

int ZRVListBase::FindRow(const QString& text) const
{
    const int count = model_->rowCount();
    for (int row = 0; row < count; ++row) {
        if (model_->item(row)->text() == text)
            return row;
    }
    return -1;
}

int ZRVListBase::Find(const QString& text) const
{
    const int row = FindRow(text);
    return row < 0 ? -1 : row + 1;
}

void ZRVListBase::AddItem(const QString& text)
{
    ListAboutToChange();
    model_->appendRow(NewEntry(text));
    // Taken from the row count after the append: a fourth entry gives NewIndex 3 but is announced
    // as item 4.
    newIndex_ = model_->rowCount() - 1;
    ShowSelection(false);
    emit ListItemAdded(newIndex_ + 1, text);
}

void ZRVListBase::RemoveItem(int item)
{
    const int row = RowOf(item);
    ListAboutToChange();
    model_->removeRow(row);
    // Moves a stored row to match the removal: with row 2 removed, 4 becomes 3, 2 becomes -1 and 1
    // stays. A stored -1 stays too, as row is at least 0.
    auto after = [row](int index) { return index == row ? -1 : index > row ? index - 1 : index; };
    row_ = after(row_);
    newIndex_ = after(newIndex_);
    ShowSelection(false);
}

void ZRVListBase::SetListItemTag(int item, const QString& tag) { model_->item(RowOf(item))->setData(tag, kTagRole); }

// An entry whose tag is an empty string still has one; a tag that was never set gives an invalid
// value.
bool ZRVListBase::ListItemHasTag(int item) const { return model_->item(RowOf(item))->data(kTagRole).isValid(); }

QString ZRVListBase::ListItemTag(int item) const { return model_->item(RowOf(item))->data(kTagRole).toString(); }

QStringList ZRVListBase::ListAsArray() const
{
    QStringList items;
    const int count = model_->rowCount();
    items.reserve(count);
    for (int row = 0; row < count; ++row)
        items.append(model_->item(row)->text());
    return items;
}

void ZRVListBase::SetInputEnabled(bool enabled)
{
    inputEnabled_ = enabled;
    ApplyInputEnabled(enabled);
}

void ZRVListBase::Clear() { Replace({}, nullptr); }

void ZRVListBase::LoadList(const QStringList& items) { Replace(items, nullptr); }

void ZRVListBase::LoadListAndTags(const QStringList& items, const QStringList& tags) { Replace(items, &tags); }

void ZRVListBase::Replace(const QStringList& items, const QStringList* tags)
{
    ListAboutToChange();
    model_->removeRows(0, model_->rowCount());
    row_ = -1;
    QList<QStandardItem*> entries;
    entries.reserve(items.size());
    for (qsizetype k = 0; k < items.size(); ++k) {
        QStandardItem* entry = NewEntry(items[k]);
        if (tags && k < tags->size())
            entry->setData((*tags)[k], kTagRole);
        entries.append(entry);
    }
    // One insertion for the lot: the long lists (thousands of entries) fill at once.
    if (!entries.isEmpty())
        model_->invisibleRootItem()->appendRows(entries);
    newIndex_ = model_->rowCount() - 1;
    ShowSelection(true);
    // A handler may delete this control during the loop. The guarded pointer then turns null and
    // the loop ends without touching the object.
    QPointer<ZRVListBase> alive(this);
    for (qsizetype k = 0; k < items.size() && alive; ++k)
        emit ListItemAdded(static_cast<int>(k) + 1, items[k]);
}

void ZRVListBase::UserChose(int row)
{
    // Set before the signal, so that a handler finds ListIndex already changed.
    row_ = row;
    emit ItemSelected(row + 1, true);
}

// ---- drop list and combo

ZRVDropList::ZRVDropList(QWidget* parent) : ZRVDropList(CaptionPlace::Left, false, parent) {}

ZRVDropList::ZRVDropList(CaptionPlace place, bool editable, QWidget* parent)
    : ZRVListBase(place, parent), combo_(new ComboEditor(this))
{
    combo_->setModel(Model());
    combo_->setMaxVisibleItems(20);
    if (editable) {
        combo_->setEditable(true);
        // Otherwise Enter on typed text would add it to the shared model as a new entry.
        combo_->setInsertPolicy(QComboBox::NoInsert);
        combo_->setCompleter(nullptr);
        limits_ = new TypingLimits(combo_->lineEdit());
        combo_->lineEdit()->setValidator(limits_);
        // textEdited comes from a person's edits and not from setText, so WriteText does not lead
        // back in here.
        connect(combo_->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
            const int row = FindRow(text);
            SetRowQuietly(row);
            // Keep Qt's own index on the typed entry, so that the keys move on from it.
            if (row >= 0 && combo_->currentIndex() != row) {
                // Setting the index may write the entry's text again and move the cursor to the
                // end. If b is typed into ac, making abc, the cursor has to stay at 2.
                const int cursor = combo_->lineEdit()->cursorPosition();
                const QSignalBlocker block(combo_);
                limits_->Admit(text);
                combo_->setCurrentIndex(row);
                combo_->lineEdit()->setCursorPosition(cursor);
            }
        });
    }
    combo_->setCurrentIndex(-1);
    SetEditor(combo_);
    // activated comes only from a person: a choice in the pop-up, the keys or the wheel.
    connect(combo_, &QComboBox::activated, this, [this](int row) {
        if (row >= 0)
            UserChose(row);
    });
}

void ZRVDropList::ListAboutToChange()
{
    // Qt can rewrite the box when the model or the current row changes, so the typed text must be
    // saved before the change.
    if (combo_->isEditable())
        keptText_ = combo_->lineEdit()->text();
}

void ZRVDropList::ShowSelection(bool clearText)
{
    const int row = SelectedRow();
    if (!combo_->isEditable()) {
        const QSignalBlocker block(combo_);
        // Qt selects the first entry of a list that was empty; the control's own selection holds.
        combo_->setCurrentIndex(row);
        return;
    }
    // A selected entry supplies the text; with none, the saved text returns unless clearText is
    // set. Removing the selected entry therefore leaves its text in the box.
    WriteText(row, row >= 0 ? List(row + 1) : clearText ? QString() : keptText_);
}

void ZRVDropList::WriteText(int row, const QString& text)
{
    const QSignalBlocker block(combo_);
    limits_->Admit(row >= 0 ? List(row + 1) : QString());
    combo_->setCurrentIndex(row);
    // Index -1 brings no text of its own, so text that equals no entry is written in this second
    // step, with its own Admit call.
    if (combo_->lineEdit()->text() != text) {
        limits_->Admit(text);
        combo_->lineEdit()->setText(text);
    }
}

void ZRVDropList::ApplyInputEnabled(bool enabled)
{
    combo_->inputEnabled = enabled;
    // Read-only also closes the ways into the text that do not pass the combo's key handler, such
    // as Paste in the context menu.
    if (combo_->isEditable())
        combo_->lineEdit()->setReadOnly(!enabled);
    // The guard in showPopup only keeps a list from opening; one already open has to be closed.
    if (!enabled)
        combo_->hidePopup();
}

ZRVDropListTopCaption::ZRVDropListTopCaption(QWidget* parent) : ZRVDropList(CaptionPlace::Top, false, parent) {}

ZRVCombo::ZRVCombo(QWidget* parent) : ZRVCombo(CaptionPlace::Left, parent) {}

ZRVCombo::ZRVCombo(CaptionPlace place, QWidget* parent) : ZRVDropList(place, true, parent) {}

QString ZRVCombo::Text() const { return combo_->lineEdit()->text(); }

void ZRVCombo::SetText(const QString& text)
{
    const int row = FindRow(text);
    SetRowQuietly(row);
    WriteText(row, text);
}

int ZRVCombo::MaxLength() const { return limits_->MaxLength(); }

void ZRVCombo::SetMaxLength(int maxLength)
{
    if (maxLength < 0)
        rt::Raise(380, TypeName());
    limits_->SetMaxLength(maxLength);
}

ZRVComboTopCaption::ZRVComboTopCaption(QWidget* parent) : ZRVCombo(CaptionPlace::Top, parent) {}

// ---- list box

ZRVListBox::ZRVListBox(QWidget* parent) : ZRVListBase(CaptionPlace::Left, parent), view_(new ListEditor(this))
{
    view_->setModel(Model());
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setUniformItemSizes(true);
    SetEditor(view_);
    // setModel gives the view a new selection model, so this connection has to come after it.
    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &ZRVListBox::SelectionMoved);
}

void ZRVListBox::SelectionMoved()
{
    // syncing_ is on from ListAboutToChange until ShowSelection ends. Removing rows can move Qt's
    // selection before row_ is updated, and that must not be taken for a person's choice.
    if (syncing_)
        return;
    const QModelIndexList rows = view_->selectionModel()->selectedRows();
    const int row = rows.isEmpty() ? -1 : rows.first().row();
    if (row == SelectedRow())
        return;
    // A person can clear the selection, for instance with Ctrl and a click; no entry was chosen
    // then, so nothing is emitted.
    if (row < 0)
        SetRowQuietly(-1);
    else
        UserChose(row);
}

void ZRVListBox::ShowSelection(bool clearText)
{
    (void)clearText;
    syncing_ = true;
    QItemSelectionModel* selection = view_->selectionModel();
    const int row = SelectedRow();
    if (row < 0) {
        selection->clear();
    } else {
        const QModelIndex index = Model()->index(row, 0);
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        view_->scrollTo(index);
    }
    syncing_ = false;
}

void ZRVListBox::ApplyInputEnabled(bool enabled) { view_->inputEnabled = enabled; }

}  // namespace controls
