#pragma once
// A growable list of lines, numbered from 1, that can be read back line by line or
// joined into one text. The host link collects a print file's records in it (files of a
// million lines and more), so adding is amortised constant time and a join allocates once.
//
// Lines are bytes, one character per byte, as the host sent them.
//
// Errors (class errors): 1001 writing and 1002 reading an index outside 1..lCount,
// 1003 an initial capacity of 0 or less.

#include <QByteArray>
#include <QList>
#include <cstdint>
#include <vector>

namespace util {

inline constexpr int32_t kStringBuilderSetItemError = 1001;
inline constexpr int32_t kStringBuilderItemError = 1002;
inline constexpr int32_t kStringBuilderCapacityError = 1003;

class StringBuilder {
public:
    StringBuilder();

    // Drops every line and gives all slots back; the initial capacity is 10000 again.
    void Clear();
    // Capacity of the first allocation. Ignored once a line has been added since the last
    // Clear; 0 or less raises 1003.
    void SetInitialCapacity(int32_t lCapacity);

    int32_t lCount() const { return count_; }
    // Sum of the lengths passed to Add since the last Clear; writing a line through
    // SetItem leaves it alone.
    int32_t TotalStringLength() const;
    // Slots allocated: the initial capacity, then 10000 more each time a line does not fit.
    int32_t lCapacity() const { return capacity_; }

    // Replaces line lIndex (1..lCount); 1001 otherwise.
    void SetItem(int32_t lIndex, QByteArray NewVal);
    // Line lIndex (1..lCount); 1002 otherwise.
    QByteArray Item(int32_t lIndex) const;

    void Add(QByteArray szString);

    // The lines 1..lCount in order, as a list of its own.
    QList<QByteArray> Items() const;
    // All lines with nothing between them.
    QByteArray ToString() const;
    // The lines with Delimiter between each two, none before the first or after the last.
    QByteArray ToDelimitedString(const QByteArray& Delimiter) const;

private:
    static constexpr int32_t kGrowBy = 10000;
    static constexpr int32_t kDefaultInitialCapacity = 10000;

    QByteArray Join(const QByteArray& delimiter) const;

    // The storage grows geometrically (QByteArray moves, never copies its bytes); the
    // reported capacity keeps the documented linear arithmetic, which callers may observe.
    std::vector<QByteArray> items_;
    int32_t count_ = 0;
    int32_t capacity_ = 0;
    int32_t initialCapacity_ = kDefaultInitialCapacity;
    bool allocated_ = false;
    int64_t totalLength_ = 0;
};

}  // namespace util
