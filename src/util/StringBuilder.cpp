/*
 * Collects byte lines in a vector and joins them on request. The first Add reserves the initial
 * capacity and fixes it until Clear; later Adds append and keep the count and running length in
 * step with the vector. Callers number lines from 1, so access by index subtracts one after its
 * range check. Both text forms go through Join, which measures first and then copies.
 */
#include "util/StringBuilder.h"

#include "platform/runtime/RuntimeError.h"
#include "util/SmallUtils.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace util {

namespace {

const QString kIndexOutOfBounds = QStringLiteral("Index out of bounds");

}  // namespace

StringBuilder::StringBuilder() { Clear(); }

void StringBuilder::Clear()
{
    // Swapping with an empty vector releases the memory, which clear() would keep.
    std::vector<QByteArray>().swap(items_);
    count_ = 0;
    capacity_ = 0;
    initialCapacity_ = kDefaultInitialCapacity;
    allocated_ = false;
    totalLength_ = 0;
}

void StringBuilder::SetInitialCapacity(int32_t lCapacity)
{
    // This test comes first, so after an Add even 0 is ignored without an error.
    if (allocated_)
        return;
    if (lCapacity <= 0)
        RaiseError(rt::ClassError(kStringBuilderCapacityError), QStringLiteral("GLArrayList->SetInitialCapacity"),
                   QStringLiteral("The Initial Capacity must greater than zero."));
    initialCapacity_ = lCapacity;
}

int32_t StringBuilder::TotalStringLength() const
{
    // Past 2 GiB of text the 32-bit figure saturates rather than failing the Add that
    // crossed it: the count is a statistic, the line is data.
    return static_cast<int32_t>(std::min<int64_t>(totalLength_, std::numeric_limits<int32_t>::max()));
}

void StringBuilder::SetItem(int32_t lIndex, QByteArray NewVal)
{
    if (lIndex < 1 || lIndex > count_)
        RaiseError(rt::ClassError(kStringBuilderSetItemError), QStringLiteral("StringBuilder->Set_TheLine"),
                   kIndexOutOfBounds);
    items_[static_cast<size_t>(lIndex - 1)] = std::move(NewVal);
}

QByteArray StringBuilder::Item(int32_t lIndex) const
{
    if (lIndex < 1 || lIndex > count_)
        RaiseError(rt::ClassError(kStringBuilderItemError), QStringLiteral("StringBuilder->TheLine"),
                   kIndexOutOfBounds);
    return items_[static_cast<size_t>(lIndex - 1)];
}

void StringBuilder::Add(QByteArray szString)
{
    // Checked before anything changes, so a refused line leaves the builder as it was.
    if (count_ == std::numeric_limits<int32_t>::max())
        rt::Raise(6);  // the count is 32-bit
    if (!allocated_) {
        try {
            items_.reserve(static_cast<size_t>(initialCapacity_));
        } catch (const std::bad_alloc&) {
            rt::Raise(7);  // an initial capacity beyond memory stays an error of the program
        }
        capacity_ = initialCapacity_;
        allocated_ = true;
    }
    // Only the reported figure moves here; the vector grows by itself. With an initial capacity of
    // 5, the sixth Add reports 10005.
    if (count_ >= capacity_)
        capacity_ = static_cast<int32_t>(
            std::min<int64_t>(int64_t{capacity_} + kGrowBy, std::numeric_limits<int32_t>::max()));
    // The size must be read before the next statement moves the bytes away.
    totalLength_ += szString.size();
    items_.push_back(std::move(szString));
    ++count_;
}

QList<QByteArray> StringBuilder::Items() const { return QList<QByteArray>(items_.begin(), items_.end()); }

QByteArray StringBuilder::ToString() const { return Join(QByteArray()); }

QByteArray StringBuilder::ToDelimitedString(const QByteArray& Delimiter) const { return Join(Delimiter); }

QByteArray StringBuilder::Join(const QByteArray& delimiter) const
{
    // Without this exit the unsigned size minus one below would wrap around.
    if (items_.empty())
        return QByteArray();
    qsizetype total = delimiter.size() * static_cast<qsizetype>(items_.size() - 1);
    for (const QByteArray& line : items_)
        total += line.size();
    // The buffer starts uninitialised, so the loop must write exactly total bytes: "ab", "" and
    // "c" with "," need 3 + 2 = 5, giving "ab,,c".
    QByteArray joined(total, Qt::Uninitialized);
    char* out = joined.data();
    const char* delimiterBytes = delimiter.constData();
    const qsizetype delimiterSize = delimiter.size();
    bool first = true;
    for (const QByteArray& line : items_) {
        // A flag, not the output position, marks the first line, so an empty first line is still
        // followed by a delimiter.
        if (!first && delimiterSize > 0) {
            std::memcpy(out, delimiterBytes, static_cast<size_t>(delimiterSize));
            out += delimiterSize;
        }
        first = false;
        if (!line.isEmpty()) {
            std::memcpy(out, line.constData(), static_cast<size_t>(line.size()));
            out += line.size();
        }
    }
    return joined;
}

}  // namespace util
