#pragma once
// Sorts of text arrays, of the items of the suite's list controls (each tag staying with
// its item) and of object arrays on up to four keys read by property name.
//
// The results depend on these exact algorithms (which equal items change places, the
// comparison by list size, position 0 untouched by the shell sorts); callers rely on
// them, so no library sort stands in.
//
// Comparison modes: 0 ordinal (UTF-16 code units, a prefix sorts first, case counts);
// 1 text: the collation of the current locale (QLocale()) with case ignored, the Unicode
// default order where the locale names no language; a hyphen or apostrophe counts only
// between texts that are otherwise equal.

#include "platform/controls/ListControl.h"
#include "platform/kernel/ZRVCollection.h"
#include "platform/runtime/RuntimeError.h"
#include "util/PropertyByName.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <memory>

namespace util {

// A one-dimensional array with its own lower bound. Reaching a position outside the
// bounds raises error 9. An empty array has the upper bound LBound - 1.
template <class T>
class BoundedArray {
public:
    BoundedArray() = default;
    explicit BoundedArray(QList<T> items, int32_t lowerBound = 0)
        : items_(std::move(items)), lower_(lowerBound)
    {
    }

    int32_t LBound() const { return lower_; }
    int32_t UBound() const { return lower_ + static_cast<int32_t>(items_.size()) - 1; }
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }

    T& operator[](int32_t position) { return items_[Index(position)]; }
    const T& operator[](int32_t position) const { return items_[Index(position)]; }

    // The items from the lower bound up.
    const QList<T>& Items() const { return items_; }

private:
    qsizetype Index(int32_t position) const
    {
        const qsizetype index = static_cast<qsizetype>(position) - lower_;
        if (index < 0 || index >= items_.size())
            rt::Raise(9);
        return index;
    }

    QList<T> items_;
    int32_t lower_ = 0;
};

// True when the array has elements: an array that was never sized has none, and its
// lower bound means nothing.
template <class T>
bool IsArrayDimensioned(const BoundedArray<T>& value)
{
    return value.Count() > 0;
}

using TextArray = BoundedArray<QString>;
using ObjectArray = BoundedArray<std::shared_ptr<PropertyByName>>;

// --- Text arrays ------------------------------------------------------------------

// The whole array: ascending or descending, ordinal (case-sensitive) or text comparison.
void QuickSortStringsStart(TextArray& ListArray, bool bAscending = true, bool bCaseSensitive = false);
// lOrder 1 ascending, -1 descending; lCompareType 0 ordinal, 1 text (others raise 5).
void QuickSortStrings(TextArray& ListArray, int32_t lLowerPoint, int32_t lUpperPoint, int32_t lOrder,
                      int32_t lCompareType);
// Partitions lLow..lHigh around its middle item; returns that item's final position.
int32_t QuickSortStringsPartition(TextArray& ListArray, int32_t lLow, int32_t lHigh, int32_t lOrder,
                                  int32_t lCompareType);
// Stable.
void InsertSortStrings(TextArray& ListArray, int32_t lMin, int32_t lMax, int32_t lOrder, int32_t lCompareType);
void SelectionSortStrings(TextArray& ListArray, bool bAscending = true, bool bCaseSensitive = false);
// Positions 1 to the upper bound by ordinal comparison; position 0 keeps its item. An
// array whose upper bound is 0 or less, or equals its lower bound, is left as it is.
void ShellSortAny(TextArray& pArray, bool pDescending = false);

// --- List controls ----------------------------------------------------------------

// Sorts the control's items (by their tags when pSortByTag and the first item has a tag)
// and reloads it. Up to 200 items: text comparison; more: ordinal. An unsupported
// control type raises ClassError(1009) before the control is touched.
void ZRVListAndTagSort(controls::ListControl& ctl, bool pDescending, bool pSortByTag);
// The whole of pListArray by text comparison; each companion in pTagArray moves with its key.
void ZRVCtlBubbleSort(TextArray& pListArray, TextArray& pTagArray, bool bAscending = true);
// Positions 1 to the upper bound of pListArray by ordinal comparison, companions moving
// along; an upper bound of 0 or less leaves both as they are.
void ZRVCtlShellSort(TextArray& pListArray, TextArray& pTagArray, bool pDescending = false);

// --- Object arrays ----------------------------------------------------------------

// The marker of a key that is not used, and the flag value that means text / ascending.
inline const QString kNoSortValue = QStringLiteral("NO VALUE!");
inline const QString kSortYes = QStringLiteral("Yes");

// Sorts arrObject in place on up to four keys: per key a property name, an alpha flag
// ("Yes": upper-cased text, else a number) and an ascending flag ("Yes": ascending).
// Failures leave the order and go to the status messages, never to the caller.
void DoSortObjectArray(ObjectArray& arrObject, const QString& pstrSortFieldName1, const QString& pstrSortAlpha1,
                       const QString& pstrSortASC1, const QString& pstrSortFieldName2 = kNoSortValue,
                       const QString& pstrSortAlpha2 = kSortYes, const QString& pstrSortASC2 = kSortYes,
                       const QString& pstrSortFieldName3 = kNoSortValue, const QString& pstrSortAlpha3 = kSortYes,
                       const QString& pstrSortASC3 = kSortYes, const QString& pstrSortFieldName4 = kNoSortValue,
                       const QString& pstrSortAlpha4 = kSortYes, const QString& pstrSortASC4 = kSortYes);
// The sort itself, its parameters under "SortFieldName1".."SortFieldName4",
// "SortAlpha1".."SortAlpha4" and "SortASC1".."SortASC4".
void SortObjectArray(ObjectArray& arrIn, const kernel::ZRVCollection& pcolselectionparms);
// The property's value, or the empty text on any failure (no object included).
QVariant GetPropertyByName(const PropertyByName* object, const QString& name);

}  // namespace util
