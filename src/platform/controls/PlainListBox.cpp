/*
 * Keeps a list box's selection as a mark inside each item and turns changes into Click signals.
 * Mark is the one place a mark is switched, and it keeps the selected count and the single
 * selected entry in step. Mouse and key events run through PersonInput, which gathers whatever
 * changed into one Click. The program's own calls hold a ProgramChange meanwhile, so WidgetChanged
 * ignores the widget's signals, and the two selection setters then raise Click themselves.
 */
#include "platform/controls/PlainListBox.h"

#include "platform/runtime/RuntimeError.h"

#include <QItemSelectionModel>
#include <QListWidgetItem>
#include <QPalette>
#include <QVariant>
#include <QString>

namespace controls {

namespace {

const QString kSource = QStringLiteral("PlainListBox");
// Both values live in the item, so they move with the entry when rows shift.
constexpr int kDataRole = Qt::UserRole;
constexpr int kSelectedRole = Qt::UserRole + 1;

// Counts the program's own changes, so the widget's signals for them are not taken for a
// person's click.
class ProgramChange {
public:
    // A depth and not a flag: an inner guard that ends must not lift the outer one.
    explicit ProgramChange(int& depth) : depth_(depth) { ++depth_; }
    ~ProgramChange() { --depth_; }
    ProgramChange(const ProgramChange&) = delete;
    ProgramChange& operator=(const ProgramChange&) = delete;

private:
    int& depth_;
};

}  // namespace

PlainListBox::PlainListBox(Selection mode, bool sorted, QWidget* parent)
    : QListWidget(parent), sorted_(sorted), single_(mode == Selection::Single)
{
    // The marks are the entries' own: the view's selection model is not used.
    setSelectionMode(QAbstractItemView::NoSelection);
    // Entries stay at the row AddItem returned; the widget must not reorder them.
    setSortingEnabled(false);
    setUniformItemSizes(true);
    connect(this, &QListWidget::currentRowChanged, this, [this] { WidgetChanged(); });
}

void PlainListBox::WidgetChanged()
{
    if (programChanges_ > 0)
        return;
    if (inPersonInput_)
        personChanged_ = true;
    else
        emit Click();
}

// Only the outermost input resets and reports; one nested inside it just adds to the same result.
template <class Call>
void PlainListBox::PersonInput(Call call)
{
    // A click moves the current entry and then toggles it: the widget says so twice, the
    // handlers hear it once, with the selection already changed.
    const bool outer = !inPersonInput_;
    if (outer) {
        inPersonInput_ = true;
        personChanged_ = false;
    }
    call();
    if (!outer)
        return;
    // Cleared before the signal, so input that arrives while a handler runs counts as a new outer
    // one.
    inPersonInput_ = false;
    if (personChanged_)
        emit Click();
}

void PlainListBox::mousePressEvent(QMouseEvent* event)
{
    PersonInput([&] {
        QListWidget::mousePressEvent(event);
        if (event->button() != Qt::LeftButton)
            return;
        // A press below the last entry finds row -1 and changes no mark.
        const int row = indexAt(event->position().toPoint()).row();
        if (row < 0)
            return;
        ProgramChange change(programChanges_);
        setCurrentRow(row, QItemSelectionModel::NoUpdate);
        // In a single-selection list a press can only set the mark, so pressing the selected entry
        // again leaves it selected.
        if (Mark(row, single_ ? true : !Selected(row)))
            personChanged_ = true;
    });
}

void PlainListBox::mouseMoveEvent(QMouseEvent* event)
{
    // Simple multiple selection: clicks only, no selecting by dragging.
    if (!single_ && event->buttons() != Qt::NoButton) {
        event->accept();
        return;
    }
    PersonInput([&] { QListWidget::mouseMoveEvent(event); });
}

void PlainListBox::mouseReleaseEvent(QMouseEvent* event)
{
    PersonInput([&] { QListWidget::mouseReleaseEvent(event); });
}

void PlainListBox::keyPressEvent(QKeyEvent* event)
{
    PersonInput([&] {
        // Remembered before the widget handles the key, to tell afterwards whether the key moved
        // the current entry.
        const int before = currentRow();
        // The space bar toggles the current entry of a multiple-selection list.
        if (!single_ && event->key() == Qt::Key_Space && before >= 0) {
            ProgramChange change(programChanges_);
            if (Mark(before, !Selected(before)))
                personChanged_ = true;
            return;
        }
        QListWidget::keyPressEvent(event);
        // In a single-selection list the selection follows the keys.
        const int after = currentRow();
        if (single_ && after >= 0 && after != before) {
            ProgramChange change(programChanges_);
            if (Mark(after, true))
                personChanged_ = true;
        }
    });
}

void PlainListBox::Check(int index) const
{
    if (index < 0 || index >= count())
        throw rt::RuntimeError(381, kSource, QStringLiteral("Invalid property array index"));
}

int PlainListBox::AddItem(const QString& text, int32_t itemData)
{
    ProgramChange change(programChanges_);
    int at = count();
    if (sorted_) {
        // After the last entry not greater than the text: a binary search, the list being sorted.
        int low = 0;
        int high = count();
        while (low < high) {
            const int mid = (low + high) / 2;
            // With Ant, bee, Cat and the new text BEE: mid 1 is equal, so low becomes 2; mid 2 is
            // greater, so high becomes 2, and BEE goes in at 2, after bee.
            if (QString::compare(item(mid)->text(), text, Qt::CaseInsensitive) <= 0)
                low = mid + 1;
            else
                high = mid;
        }
        at = low;
    }
    auto* entry = new QListWidgetItem(text);
    entry->setData(kDataRole, int(itemData));
    insertItem(at, entry);
    // The selected entry slides down when the new one lands at or above it; -1 never matches,
    // since at is 0 or more.
    if (singleSelected_ >= at)
        ++singleSelected_;
    ++revision_;
    return at;
}

void PlainListBox::RemoveItem(int index)
{
    Check(index);
    ProgramChange change(programChanges_);
    // Read while the item still exists, because its mark goes with it.
    if (Selected(index))
        --selCount_;
    if (singleSelected_ == index)
        singleSelected_ = -1;
    else if (singleSelected_ > index)
        --singleSelected_;
    // takeItem hands the item over to the caller, who must delete it.
    delete takeItem(index);
    ++revision_;
}

void PlainListBox::Clear()
{
    ProgramChange change(programChanges_);
    clear();
    selCount_ = 0;
    singleSelected_ = -1;
    ++revision_;
}

QString PlainListBox::List(int index) const
{
    Check(index);
    return item(index)->text();
}

int32_t PlainListBox::ItemData(int index) const
{
    Check(index);
    return item(index)->data(kDataRole).toInt();
}

void PlainListBox::SetItemData(int index, int32_t data)
{
    Check(index);
    item(index)->setData(kDataRole, int(data));
}

bool PlainListBox::Selected(int index) const
{
    Check(index);
    return item(index)->data(kSelectedRole).toBool();
}

bool PlainListBox::Mark(int index, bool selected)
{
    QListWidgetItem* entry = item(index);
    // An unchanged mark leaves the count alone and tells callers that there is nothing to report.
    if (entry->data(kSelectedRole).toBool() == selected)
        return false;
    // Going from entry 2 to 5, the inner call unmarks 2 (count 1 to 0, selected entry -1); the
    // lines below then bring them to 1 and 5. It goes one level deep, as the inner call only
    // unmarks.
    if (single_ && selected && singleSelected_ >= 0 && singleSelected_ != index)
        Mark(singleSelected_, false);
    entry->setData(kSelectedRole, selected);
    if (selected) {
        entry->setBackground(palette().brush(QPalette::Highlight));
        entry->setForeground(palette().brush(QPalette::HighlightedText));
    } else {
        // Empty values remove the item's own colours, so the view draws it with its normal ones
        // again.
        entry->setData(Qt::BackgroundRole, QVariant());
        entry->setData(Qt::ForegroundRole, QVariant());
    }
    selCount_ += selected ? 1 : -1;
    if (single_)
        singleSelected_ = selected ? index : -1;
    return true;
}

void PlainListBox::SetSelected(int index, bool selected)
{
    Check(index);
    {
        ProgramChange change(programChanges_);
        if (!Mark(index, selected))
            return;
    }
    // Raised after the guard has ended, so widget changes made while handlers run are not
    // swallowed.
    emit Click();
}

int PlainListBox::SelCount() const { return selCount_; }

void PlainListBox::SetListIndex(int index)
{
    // Unlike in Check, -1 is accepted here and means no current entry.
    if (index < -1 || index >= count())
        throw rt::RuntimeError(380, kSource, QStringLiteral("Invalid property value"));
    {
        ProgramChange change(programChanges_);
        if (index == currentRow())
            return;
        // Moving the current entry alone: the selection stays as it is.
        if (index < 0)
            selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        else
            setCurrentRow(index, QItemSelectionModel::NoUpdate);
    }
    emit Click();
}

}  // namespace controls
