#pragma once
// The suite's key/value collection, in which the settings server's requests, replies
// and master-file records travel. Entries keep the order in which they were added; each
// holds a text (bytes as they travel, never decoded) or a shared object.

#include "platform/runtime/RuntimeError.h"

#include <QByteArray>
#include <QHashFunctions>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <unordered_map>
#include <variant>
#include <vector>

namespace kernel {

// Anything a collection can hold as an object. Held by shared pointers: it lives until
// its last holder lets go.
class KernelObject {
public:
    virtual ~KernelObject() = default;
};
using ObjectPtr = std::shared_ptr<KernelObject>;

// Reported by adding a key that is already present and by reading or removing a key that
// is absent. Callers that add-or-replace treat it as a step to skip.
inline constexpr int32_t kCollectionKeyError = rt::ClassError(0x1002);

// Keys are compared byte for byte: "CMD" and "cmd" are two keys.
//
// An entry may also be added without a key (a plain list such as master-file records).
// Such an entry is counted, walked and reached by position, never by a key, and any
// number of them may be added. An empty key is a key like any other.
//
// Reading a text entry as an object, or an object entry as text, is error 13.
// The collection must not be changed while it is being walked.
class ZRVCollection : public KernelObject {
public:
    using Value = std::variant<QByteArray, ObjectPtr>;

    struct Entry {
        std::optional<QByteArray> key;  // none when added without a key
        Value value;

        bool IsText() const { return std::holds_alternative<QByteArray>(value); }
        const QByteArray& Text() const;
        const ObjectPtr& Object() const;
    };

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;
        using pointer = const Entry*;
        using reference = const Entry&;

        const_iterator() = default;
        reference operator*() const { return **slot_; }
        pointer operator->() const { return &**slot_; }
        const_iterator& operator++()
        {
            ++slot_;
            SkipHoles();
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const const_iterator& other) const { return slot_ == other.slot_; }

    private:
        friend class ZRVCollection;
        using Slot = std::vector<std::optional<Entry>>::const_iterator;
        const_iterator(Slot slot, Slot end) : slot_(slot), end_(end) { SkipHoles(); }
        void SkipHoles()
        {
            while (slot_ != end_ && !slot_->has_value())
                ++slot_;
        }
        Slot slot_{};
        Slot end_{};
    };

    ZRVCollection() = default;

    // Appends under `key`; kCollectionKeyError when the key is present (nothing changes then).
    void Add(Value value, const QByteArray& key);
    // Appends without a key.
    void Add(Value value);

    bool Exists(const QByteArray& key) const;

    // The value under `key`; kCollectionKeyError when absent.
    const Value& Item(const QByteArray& key) const;
    QByteArray Text(const QByteArray& key) const;
    ObjectPtr Object(const QByteArray& key) const;

    // The entry at a 1-based position in order; error 9 outside 1..Count.
    const Entry& At(int position) const;

    int Count() const { return count_; }

    // Removes the entry of `key`; kCollectionKeyError when absent. Later entries move up.
    void Remove(const QByteArray& key);
    void RemoveAll();
    void Clear() { RemoveAll(); }

    const_iterator begin() const { return const_iterator(slots_.cbegin(), slots_.cend()); }
    const_iterator end() const { return const_iterator(slots_.cend(), slots_.cend()); }

private:
    struct KeyHash {
        size_t operator()(const QByteArray& key) const noexcept { return qHash(key); }
    };

    size_t SlotOf(const QByteArray& key) const;
    // Drops the holes that removals leave, so positions are plain indexes again.
    void Compact() const;

    // Removed entries leave empty slots until the next compaction; the index maps each
    // key to its slot.
    mutable std::vector<std::optional<Entry>> slots_;
    mutable std::unordered_map<QByteArray, size_t, KeyHash> index_;
    int count_ = 0;
};

}  // namespace kernel
