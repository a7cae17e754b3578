/*
 * Keeps the entries of a list, with their tags, selection and current entry, in memory. Callers
 * number entries from 1 while the vector counts from 0, so a number is checked first and then
 * lowered by one to reach its entry. Loading replaces the entries and drops the current one,
 * without running ItemSelected.
 */
#include "hostlink/MemoryList.h"

#include "platform/runtime/RuntimeError.h"

#include <QString>
#include <QStringList>

namespace hostlink {

MemoryList::MemoryList(QString typeName, bool sorted) : typeName_(std::move(typeName)), sorted_(sorted) {}

void MemoryList::Check(int item) const
{
    if (item < 1 || item > ListCount())
        rt::Raise(381);  // Invalid property array index
}

QStringList MemoryList::ListAsArray() const
{
    QStringList texts;
    texts.reserve(qsizetype(items_.size()));
    for (const Item& i : items_)
        texts.append(i.text);
    return texts;
}

bool MemoryList::ListItemHasTag(int item) const
{
    Check(item);
    return items_[size_t(item - 1)].hasTag;
}

QString MemoryList::ListItemTag(int item) const
{
    Check(item);
    return items_[size_t(item - 1)].tag;
}

void MemoryList::Clear()
{
    items_.clear();
    index_ = -1;
}

void MemoryList::LoadList(const QStringList& items)
{
    Clear();
    for (const QString& text : items)
        items_.push_back({text, {}, false, false});
}

void MemoryList::LoadListAndTags(const QStringList& items, const QStringList& tags)
{
    Clear();
    // Items beyond the end of tags get an empty tag and hasTag false, so a missing tag can be told
    // from an empty one.
    for (qsizetype k = 0; k < items.size(); ++k)
        items_.push_back({items[k], tags.value(k), k < tags.size(), false});
}

int MemoryList::AddItem(const QString& text)
{
    size_t at = items_.size();
    if (sorted_) {
        at = 0;
        // Stepping past equal texts as well puts a new duplicate after those already there.
        while (at < items_.size() && QString::compare(items_[at].text, text, Qt::CaseInsensitive) <= 0)
            ++at;
    }
    items_.insert(items_.begin() + qsizetype(at), Item{text, {}, false, false});
    // The same entry stays current: with entry 2 current, an insert at number 1 makes it 3. With
    // none current, -1 is below every insert number and stays.
    if (index_ >= int(at) + 1)
        ++index_;
    return int(at) + 1;
}

QString MemoryList::List(int item) const
{
    Check(item);
    return items_[size_t(item - 1)].text;
}

void MemoryList::SetListItemTag(int item, const QString& tag)
{
    Check(item);
    items_[size_t(item - 1)].tag = tag;
    items_[size_t(item - 1)].hasTag = true;
}

int MemoryList::Find(const QString& text) const
{
    for (size_t k = 0; k < items_.size(); ++k)
        if (items_[k].text == text)
            return int(k) + 1;
    return -1;
}

void MemoryList::SetListIndex(int item)
{
    if (item < 1) {
        index_ = -1;
        return;
    }
    Check(item);
    index_ = item;
    // index_ is set before this, so the handler already sees the new entry; dropping the current
    // entry returns above without running it.
    if (ItemSelected)
        ItemSelected(item, false);
}

bool MemoryList::Selected(int item) const
{
    Check(item);
    return items_[size_t(item - 1)].selected;
}

void MemoryList::SetSelected(int item, bool selected)
{
    Check(item);
    items_[size_t(item - 1)].selected = selected;
}

}  // namespace hostlink
