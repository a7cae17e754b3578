/*
 * Keeps entries in a vector in the order added, with a hash index from key to slot so that keyed
 * access needs no scan. Removal empties a slot instead of shifting the rest, so a position is a
 * plain index only once Compact has closed the holes. Whatever changes the entries must keep
 * slots, index and count in step.
 */
#include "platform/kernel/ZRVCollection.h"

namespace kernel {

namespace {

const QString kCollectionSource = QStringLiteral("ZRVCollection");

[[noreturn]] void RaiseKeyError(const char* what)
{
    throw rt::RuntimeError(kCollectionKeyError, kCollectionSource, QString::fromLatin1(what));
}

[[noreturn]] void RaiseTypeMismatch() { rt::Raise(13, kCollectionSource); }

}  // namespace

const QByteArray& ZRVCollection::Entry::Text() const
{
    // get_if yields null for the other alternative, so a mismatch raises the collection's own
    // error instead of std::bad_variant_access.
    if (const QByteArray* text = std::get_if<QByteArray>(&value))
        return *text;
    RaiseTypeMismatch();
}

const ObjectPtr& ZRVCollection::Entry::Object() const
{
    if (const ObjectPtr* object = std::get_if<ObjectPtr>(&value))
        return *object;
    RaiseTypeMismatch();
}

void ZRVCollection::Add(Value value, const QByteArray& key)
{
    // Checked before the append, because emplace ignores a duplicate and would leave a slot that
    // the index does not know.
    if (index_.count(key) != 0)
        RaiseKeyError("The key is already in the collection");
    slots_.push_back(Entry{key, std::move(value)});
    index_.emplace(key, slots_.size() - 1);
    ++count_;
}

void ZRVCollection::Add(Value value)
{
    slots_.push_back(Entry{std::nullopt, std::move(value)});
    ++count_;
}

bool ZRVCollection::Exists(const QByteArray& key) const { return index_.count(key) != 0; }

size_t ZRVCollection::SlotOf(const QByteArray& key) const
{
    auto it = index_.find(key);
    if (it == index_.end())
        RaiseKeyError("The key is not in the collection");
    return it->second;
}

const ZRVCollection::Value& ZRVCollection::Item(const QByteArray& key) const { return slots_[SlotOf(key)]->value; }

QByteArray ZRVCollection::Text(const QByteArray& key) const { return slots_[SlotOf(key)]->Text(); }

ObjectPtr ZRVCollection::Object(const QByteArray& key) const { return slots_[SlotOf(key)]->Object(); }

const ZRVCollection::Entry& ZRVCollection::At(int position) const
{
    if (position < 1 || position > count_)
        rt::Raise(9, kCollectionSource);
    // Differing sizes mean there are holes. Compacting moves entries even though this method is
    // const, so references and iterators taken earlier may no longer hold.
    if (slots_.size() != static_cast<size_t>(count_))
        Compact();
    return *slots_[static_cast<size_t>(position - 1)];
}

void ZRVCollection::Remove(const QByteArray& key)
{
    const size_t slot = SlotOf(key);
    slots_[slot].reset();
    index_.erase(key);
    --count_;
    // Keep the holes fewer than the entries so walking stays linear in Count.
    const size_t holes = slots_.size() - static_cast<size_t>(count_);
    // With 20 entries left, the 21st hole triggers this; the floor of 16 spares small collections
    // frequent compactions.
    if (holes > 16 && holes > static_cast<size_t>(count_))
        Compact();
}

void ZRVCollection::RemoveAll()
{
    slots_.clear();
    index_.clear();
    count_ = 0;
}

void ZRVCollection::Compact() const
{
    // Marks the next slot to fill: for A, hole, C, the entry C moves from slot 2 to slot 1 and its
    // index entry follows.
    size_t to = 0;
    for (size_t from = 0; from < slots_.size(); ++from) {
        if (!slots_[from])
            continue;
        if (to != from) {
            slots_[to] = std::move(slots_[from]);
            if (slots_[to]->key)
                index_[*slots_[to]->key] = to;
        }
        ++to;
    }
    // A moved-from optional still has a value, so the tail must be cut or walks would visit it.
    slots_.resize(to);
}

}  // namespace kernel
