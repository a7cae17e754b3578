/*
 * Sorts text arrays, the items of list controls together with their tags, and arrays of objects by
 * up to four named properties. The quick, insertion, selection and bubble sorts share Comparison,
 * which is either ordinal or follows the locale's collation, while the shell sorts compare
 * ordinally. QuickSortStringsStart leads into a quick sort that hands short ranges to the
 * insertion sort. ZRVListAndTagSort reads a control into arrays, picks a sort by list size and by
 * the presence of tags, then reloads the control. DoSortObjectArray packs its arguments into a
 * collection for SortObjectArray, which works on a copy and replaces the caller's array only at
 * the end.
 */
#include "util/MStringSortRoutines.h"

#include "errortrap/TraceFrame.h"
#include "platform/kernel/Kernel.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Numbers.h"
#include "platform/runtime/Strings.h"
#include "util/ConversionRoutines.h"
#include "util/SmallUtils.h"
#include "util/Status.h"
#include "util/UtilState.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace util {

namespace {

const QString kFile = QStringLiteral("MStringSortRoutines");

using errortrap::ErrorFilter;
using errortrap::TraceArgs;
using errortrap::TraceFrame;

// The collation of text comparison: the locale's, with case ignored. Made again only when
// the locale changes: opening a collation costs far more than a comparison.
const QCollator& TextCollator()
{
    // Both statics last as long as the program, so the pointer that a Comparison keeps to the
    // collator stays valid after the call.
    static QLocale madeFor;
    static std::optional<QCollator> collator;
    const QLocale locale;
    // madeFor starts out as the default locale of the first call, so the locale test alone would
    // not build anything then; the empty optional forces the first build.
    if (!collator || locale != madeFor) {
        madeFor = locale;
        // The C or POSIX locale names no language and so no collation; the Unicode default
        // order serves there rather than the order of the code units.
        collator.emplace(locale.language() == QLocale::C ? QLocale(QLocale::English) : locale);
        // Case sensitivity belongs to the collator object, so it has to be set again after each
        // emplace.
        collator->setCaseSensitivity(Qt::CaseInsensitive);
    }
    return *collator;
}

// A hyphen or an apostrophe does not part a word ("CO-OP" files with "COOP"); between
// texts that are otherwise equal they still count.
bool IsWordMark(QChar c) { return c == QLatin1Char('-') || c == QLatin1Char('\''); }

bool HasWordMark(const QString& s) { return std::any_of(s.begin(), s.end(), IsWordMark); }

QString WithoutWordMarks(const QString& s)
{
    QString out = s;
    out.removeIf(IsWordMark);
    return out;
}

// The comparison of a sort, -1, 0 or 1: ordinal (0) or text (1); other types raise 5.
class Comparison {
public:
    // The type is checked here, before an element is moved, so a sort given an unknown type raises
    // with its array still untouched.
    explicit Comparison(int32_t lCompareType)
    {
        switch (lCompareType) {
        case 0: break;
        case 1: collator_ = &TextCollator(); break;
        default: rt::Raise(5);
        }
    }
    static Comparison Text() { return Comparison(1); }

    int operator()(const QString& a, const QString& b) const
    {
        if (!collator_)
            return rt::StrComp(a, b, rt::CompareMethod::Binary);
        // With a word mark in either text, the first comparison leaves the marks out. "CO-OP" and
        // "COOP" tie there, and only then does the comparison of the full texts decide; "CO-OP"
        // against "COP" is settled by the first one.
        int c = 0;
        if (HasWordMark(a) || HasWordMark(b))
            c = collator_->compare(WithoutWordMarks(a), WithoutWordMarks(b));
        if (c == 0)
            c = collator_->compare(a, b);
        // QCollator promises only the sign of its result. The sorts test for equality with exactly
        // 1 or -1, so the value is reduced to those here.
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }

private:
    // Null stands for ordinal comparison; otherwise it points to the shared collator of
    // TextCollator and does not own it.
    const QCollator* collator_ = nullptr;
};

bool Greater(const QString& a, const QString& b) { return rt::StrComp(a, b, rt::CompareMethod::Binary) > 0; }

// The shell sorts' gap starts at the first of 1, 4, 13, 40, ... above hi and is then
// halved down to 1. Only reached with hi >= 1: with less the halving never comes back
// to 1.
int64_t FirstGap(int32_t hi)
{
    int64_t gap = 0;
    while (gap <= hi)
        gap = 3 * gap + 1;
    return gap;
}

// One shell pass over positions 1..hi: keys (and companions, when given) walk down by gap.
void ShellPass(TextArray& keys, TextArray* companions, int32_t hi, int32_t gap, bool descending)
{
    // An insertion sort over elements that lie gap apart. The key and its companion are taken out
    // first, larger elements slide up over the free place, and both are put back at the same j, so
    // pairs stay together.
    for (int32_t i = gap + 1; i <= hi; ++i) {
        QString key = keys[i];
        QString companion = companions ? (*companions)[i] : QString();
        int32_t j = i;
        // Ascending, an element moves up while it is greater than the key. Descending inverts the
        // whole test, so elements equal to the key move up as well and equal keys may change their
        // order.
        while (Greater(keys[j - gap], key) != descending) {
            keys[j] = keys[j - gap];
            if (companions)
                (*companions)[j] = (*companions)[j - gap];
            j -= gap;
            // The next step would read keys[j - gap] below position 1, so the walk ends here.
            if (j <= gap)
                break;
        }
        keys[j] = std::move(key);
        if (companions)
            (*companions)[j] = std::move(companion);
    }
}

void ShellSort(TextArray& keys, TextArray* companions, bool descending)
{
    // Position 1 is the first one sorted, whatever the array's lower bound; ZRVListAndTagSort
    // builds its arrays from 1 for this. The early return also keeps hi = 0 away from FirstGap,
    // where the halving would run past 1 and never end.
    const int32_t hi = keys.UBound();
    if (hi <= 0)
        return;
    // The gap is halved before its first use: with hi = 10 FirstGap gives 13, and the passes run
    // with gaps 6, 3 and 1. The last pass is a plain insertion sort, which is what guarantees the
    // order; the earlier ones only shorten its moves.
    int64_t gap = FirstGap(hi);
    do {
        gap /= 2;
        ShellPass(keys, companions, hi, static_cast<int32_t>(gap), descending);
    } while (gap != 1);
}

// A level below zero turns that output off; with both off, SortStatus drops the message.
bool StatusOn() { return Util().intStatusDisplayLevel >= 0 || Util().intStatusLogLevel >= 0; }

void SortStatus(const QString& message)
{
    if (StatusOn())
        Add_status(6, message);
}

// The names must match exactly, case included. A new kind of list control has to be added here
// before ZRVListAndTagSort accepts it.
bool IsSupportedListControl(const QString& typeName)
{
    static const std::array<QString, 5> kinds = {QStringLiteral("ZRVCombo"), QStringLiteral("ZRVDropList"),
                                                 QStringLiteral("ZRVComboTopCaption"),
                                                 QStringLiteral("ZRVDropListTopCaption"), QStringLiteral("ZRVListBox")};
    for (const QString& kind : kinds)
        if (typeName == kind)
            return true;
    return false;
}

// --- Object sort ---------------------------------------------------------------------

// The text of a property value. Empty gives ""; a value without a text form (a null,
// an object) raises like the conversion it stands for.
QString ValueText(const QVariant& value)
{
    if (!value.isValid())
        return QString();
    switch (value.typeId()) {
    case QMetaType::QString: return value.toString();
    // Bytes are decoded as code page 1252 here, because Qt's general conversion further down would
    // read them as UTF-8.
    case QMetaType::QByteArray: return rt::FromCp1252(value.toByteArray());
    case QMetaType::Nullptr: rt::Raise(94);
    // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 gives "0.3" rather than
    // "0.30000000000000004". The seven digits for a float do the same, since 0.1f widened to
    // double is no longer exactly 0.1.
    case QMetaType::Double: return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::Float: return QString::number(value.toDouble(), 'g', 7);
    default: break;
    }
    if (value.canConvert<QString>())
        return value.toString();
    rt::Raise(13);
}

// One object's value for one sort key. Only the member chosen by KeySpec::alpha is filled; the
// other keeps its default and is not compared.
struct SortKey {
    QString text;
    double number = 0;
};

struct KeySpec {
    QString field;
    bool alpha = true;
    bool ascending = true;
};

// The value becomes text first in both cases. As text "10" sorts before "9", as a number after it.
// Upper-casing here lets CompareKeys use an ordinal comparison and still ignore case.
SortKey MakeKey(const PropertyByName* object, const KeySpec& spec)
{
    const QString text = ValueText(GetPropertyByName(object, spec.field));
    SortKey key;
    if (spec.alpha)
        key.text = rt::UCase(text);
    else
        key.number = rt::Val(text);
    return key;
}

int CompareKeys(const SortKey& a, const SortKey& b, bool alpha)
{
    if (alpha)
        return rt::StrComp(a.text, b.text, rt::CompareMethod::Binary);
    return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
}

template <class A, class B>
void SwapTwoPairs(A& a, A& b, B& c, B& d)
{
    std::swap(a, b);
    std::swap(c, d);
}

// Names and values are kept in the collection as code page 1252 bytes, so both are converted here.
// The existence test comes first so that a parameter not given yields the caller's default.
QString ParameterText(const kernel::ZRVCollection& parms, const QString& key, const QString& absent)
{
    const QByteArray name = rt::ToCp1252(key);
    if (!parms.Exists(name))
        return absent;
    return rt::FromCp1252(parms.Text(name));
}

}  // namespace

// --- Text arrays ------------------------------------------------------------------------

void QuickSortStringsStart(TextArray& ListArray, bool bAscending, bool bCaseSensitive)
{
    // The flags are translated for the routines below: order 1 for ascending and -1 for
    // descending, comparison type 0 for case-sensitive (ordinal) and 1 for text.
    TraceFrame frame(kFile, QStringLiteral("Sub QuickSortStringsStart"), [&] {
        return TraceArgs()
            .Array("ListArray")
            .Default("bAscending", "Boolean = True")
            .Default("bCaseSensitive", "Boolean = False")
            .Text();
    });
    frame.Do(100, [&] {
        const int32_t lo = ListArray.LBound();
        const int32_t hi = ListArray.UBound();
        if (lo == hi)
            return;
        QuickSortStrings(ListArray, lo, hi, bAscending ? 1 : -1, bCaseSensitive ? 0 : 1);
    });
}

// lOrder is the comparison result that means "the first belongs after the second": 1 sorts
// ascending, -1 descending. The same meaning holds in the partition and in the insertion sort.
void QuickSortStrings(TextArray& ListArray, int32_t lLowerPoint, int32_t lUpperPoint, int32_t lOrder,
                      int32_t lCompareType)
{
    TraceFrame frame(kFile, QStringLiteral("Sub QuickSortStrings"), [&] {
        return TraceArgs()
            .Array("ListArray")
            .Value("lLowerPoint", lLowerPoint)
            .Value("lUpperPoint", lUpperPoint)
            .Value("lOrder", lOrder)
            .Value("lCompareType", lCompareType)
            .Text();
    });
    frame.Do(100, [&] {
        int32_t lo = lLowerPoint;
        int32_t hi = lUpperPoint;
        // Up to 61 elements, for example positions 0 to 60, go straight to the insertion sort. The
        // subtraction is done in 64 bits because the distance between two 32-bit bounds may not
        // fit in 32.
        if (static_cast<int64_t>(hi) - lo <= 60) {
            InsertSortStrings(ListArray, lo, hi, lOrder, lCompareType);
            return;
        }
        // The smaller side recurses, the larger one loops, so the depth stays logarithmic.
        while (lo < hi) {
            // The pivot at p is already in its final place, so both sides leave it out. That also
            // makes the range shrink on each turn, even when all elements are equal.
            const int32_t p = QuickSortStringsPartition(ListArray, lo, hi, lOrder, lCompareType);
            if (static_cast<int64_t>(p) - lo <= static_cast<int64_t>(hi) - p) {
                QuickSortStrings(ListArray, lo, p - 1, lOrder, lCompareType);
                lo = p + 1;
            } else {
                QuickSortStrings(ListArray, p + 1, hi, lOrder, lCompareType);
                hi = p - 1;
            }
        }
    });
}

int32_t QuickSortStringsPartition(TextArray& ListArray, int32_t lLow, int32_t lHigh, int32_t lOrder,
                                  int32_t lCompareType)
{
    TraceFrame frame(kFile, QStringLiteral("Function QuickSortStringsPartition"), [&] {
        return TraceArgs()
            .Array("ListArray")
            .Value("lLow", lLow)
            .Value("lHigh", lHigh)
            .Value("lOrder", lOrder)
            .Value("lCompareType", lCompareType)
            .Text();
    });
    int32_t result = 0;
    frame.Do(100, [&] {
        const Comparison compare(lCompareType);
        // Taking the middle element as pivot keeps an already sorted range from splitting into one
        // empty and one nearly full side. Moving the first element into the middle leaves lLow as
        // a free place until the pivot's position is known.
        const int32_t m = static_cast<int32_t>(lLow + (static_cast<int64_t>(lHigh) - lLow) / 2);
        const QString pivot = ListArray[m];
        ListArray[m] = ListArray[lLow];
        int32_t i = lLow + 1;
        int32_t j = lHigh;
        for (;;) {
            // Both scans stop at elements equal to the pivot, so a run of duplicates is shared
            // between the two sides. The bound on i keeps the scan from running past j.
            while (i < j && compare(pivot, ListArray[i]) == lOrder)
                ++i;
            while (j >= i && compare(ListArray[j], pivot) == lOrder)
                --j;
            if (i >= j)
                break;
            std::swap(ListArray[i], ListArray[j]);
            --j;
            ++i;
        }
        // j is now the last position that belongs before the pivot, or lLow itself. Its element
        // fills the free place and the pivot takes position j. Ascending, 5 2 4 1 3 has pivot 4,
        // swaps 5 with 3, and ends as 1 2 3 4 5 with j at index 3.
        ListArray[lLow] = ListArray[j];
        ListArray[j] = pivot;
        result = j;
    });
    return result;
}

void InsertSortStrings(TextArray& ListArray, int32_t lMin, int32_t lMax, int32_t lOrder, int32_t lCompareType)
{
    TraceFrame frame(kFile, QStringLiteral("Sub InsertSortStrings"), [&] {
        return TraceArgs()
            .Array("ListArray")
            .Value("lMin", lMin)
            .Value("lMax", lMax)
            .Value("lOrder", lOrder)
            .Value("lCompareType", lCompareType)
            .Text();
    });
    frame.Do(100, [&] {
        const Comparison compare(lCompareType);
        // The counter is 64-bit so that the increment cannot overflow when lMax is the largest
        // 32-bit value.
        for (int64_t i = static_cast<int64_t>(lMin) + 1; i <= lMax; ++i) {
            QString taken = ListArray[static_cast<int32_t>(i)];
            int32_t j = static_cast<int32_t>(i - 1);
            // Only elements strictly after the taken one move up, so equal elements keep their
            // order.
            while (j >= lMin && compare(ListArray[j], taken) == lOrder) {
                ListArray[j + 1] = ListArray[j];
                --j;
            }
            ListArray[j + 1] = std::move(taken);
        }
    });
}

void SelectionSortStrings(TextArray& ListArray, bool bAscending, bool bCaseSensitive)
{
    TraceFrame frame(kFile, QStringLiteral("Sub SelectionSortStrings"), [&] {
        return TraceArgs()
            .Array("ListArray")
            .Default("bAscending", "Boolean = True")
            .Default("bCaseSensitive", "Boolean = False")
            .Text();
    });
    frame.Do(100, [&] {
        const int32_t lo = ListArray.LBound();
        const int32_t hi = ListArray.UBound();
        if (lo == hi)
            return;
        // The comparison result by which a later element beats the candidate: -1 (smaller) for
        // ascending, 1 (greater) for descending. On a tie the earlier element stays the candidate.
        const int wanted = bAscending ? -1 : 1;
        const Comparison compare(bCaseSensitive ? 0 : 1);
        for (int32_t i = lo; i < hi; ++i) {
            QString candidate = ListArray[i];
            int32_t at = i;
            for (int32_t j = i + 1; j <= hi; ++j) {
                if (compare(ListArray[j], candidate) == wanted) {
                    candidate = ListArray[j];
                    at = j;
                }
            }
            // The displaced element goes to the place the candidate came from, possibly past its
            // equals, so equal elements may change their order.
            ListArray[at] = ListArray[i];
            ListArray[i] = std::move(candidate);
        }
    });
}

// The order is ordinal, so ascending "Zoo" comes before "apple", unlike the text comparison of
// SelectionSortStrings without bCaseSensitive.
void ShellSortAny(TextArray& pArray, bool pDescending)
{
    TraceFrame frame(kFile, QStringLiteral("Sub ShellSortAny"), [&] {
        return TraceArgs().Array("pArray").Default("pDescending", "Boolean = False").Text();
    });
    frame.Do(100, [&] {
        if (pArray.UBound() == pArray.LBound())
            return;
        ShellSort(pArray, nullptr, pDescending);
    });
}

// --- List controls -------------------------------------------------------------------------

void ZRVListAndTagSort(controls::ListControl& ctl, bool pDescending, bool pSortByTag)
{
    TraceFrame frame(kFile, QStringLiteral("Sub ZRVListAndTagSort"), [&] {
        return TraceArgs().Typed("ctl", "Object").Value("pDescending", pDescending).Value("pSortByTag", pSortByTag).Text();
    });
    frame.Filter(339, ErrorFilter::ClearAndLeave)
        .Filter(372, ErrorFilter::ClearAndLeave)
        .Filter(360, ErrorFilter::ClearAndGoOn)
        .Filter(1144, ErrorFilter::GoOnUncleared);

    bool empty = false;
    if (!frame.Do(100, [&] { empty = ctl.ListCount() < 1; }) || empty)
        return;
    if (!frame.Do(110, [&] {
            const QString typeName = ctl.TypeName();
            if (!IsSupportedListControl(typeName))
                RaiseError(rt::ClassError(1009), QStringLiteral("MStringSortRoutines:ZRVListAndTagSort"),
                           QStringLiteral("Control type ") + typeName + QStringLiteral(" is not supported."));
        }))
        return;

    // A read that a filter lets pass leaves the list partly unknown; such a list is
    // not cleared and reloaded, which would lose its items or tags.
    bool readWhole = true;
    // Runs one read under the frame and notes whether its body reached the end. The return value
    // of frame.Do only says whether to go on, which a filter can allow after an error, so
    // completion is tracked separately in done.
    auto read = [&](int32_t line, auto&& body) {
        bool done = false;
        const bool goOn = frame.Do(line, [&] {
            body();
            done = true;
        });
        readWhole = readWhole && done;
        return goOn;
    };

    TextArray items;
    if (!read(120, [&] { items = TextArray(ctl.ListAsArray(), 1); }))
        return;

    // A blank first item without a tag (the filter lists' "no filter" entry) stays first
    // and is not sorted; the items that are sorted say whether the list has tags, any of
    // them, not just the first.
    int32_t count = 0;
    if (!read(125, [&] { count = std::max(ctl.ListCount(), 0); }))
        return;
    bool blankFirst = false;
    if (!read(127, [&] { blankFirst = count > 1 && items.Count() > 1 && items[1].trimmed().isEmpty() && !ctl.ListItemHasTag(1); }))
        return;
    // With a blank first entry, sorting starts at position 2; all later slices use first - 1 as
    // the number of entries held back, 1 or 0.
    const int32_t first = blankFirst ? 2 : 1;
    bool hasTags = false;
    for (int32_t i = first; i <= count && !hasTags; ++i)
        if (!read(130, [&] { hasTags = ctl.ListItemHasTag(i); }))
            return;
    TextArray tags;
    if (hasTags) {
        // One empty tag for each item, numbered from 1 like the items. Position 1 keeps its empty
        // tag when a blank first entry is held back.
        if (!read(140, [&] { tags = TextArray(QStringList(count), 1); }))
            return;
        for (int32_t i = first; i <= count; ++i)
            if (!read(150, [&] { tags[i] = ctl.ListItemTag(i); }))
                return;
    }

    if (!frame.Do(160, [&] {
            // The sorted part on its own, put back behind the blank item afterwards.
            TextArray sortedItems(items.Items().mid(first - 1), 1);
            TextArray sortedTags(hasTags ? tags.Items().mid(first - 1) : QStringList(), 1);
            // The keys decide the order and the companions follow them. Sorting by tag applies
            // only when tags were found; otherwise the item texts are the keys.
            TextArray& keys = hasTags && pSortByTag ? sortedTags : sortedItems;
            TextArray& companions = hasTags && pSortByTag ? sortedItems : sortedTags;
            // Up to 200 items are sorted with the quadratic sorts and text comparison, longer
            // lists with the shell sort and ordinal comparison. Case and accents can therefore
            // order differently on either side of this limit. The quadratic sorts take an
            // ascending flag, hence the negation.
            if (ctl.ListCount() < 201) {
                if (hasTags)
                    ZRVCtlBubbleSort(keys, companions, !pDescending);
                else
                    SelectionSortStrings(sortedItems, !pDescending, false);
            } else {
                if (hasTags)
                    ZRVCtlShellSort(keys, companions, pDescending);
                else
                    ShellSortAny(sortedItems, pDescending);
            }
            items = TextArray(items.Items().mid(0, first - 1) + sortedItems.Items(), 1);
            if (hasTags)
                tags = TextArray(tags.Items().mid(0, first - 1) + sortedTags.Items(), 1);
        }))
        return;

    // This check must stay ahead of Clear: after it the arrays are the only copy of the list's
    // content.
    if (!readWhole)
        return;
    if (!frame.Do(170, [&] { ctl.Clear(); }))
        return;
    frame.Do(180, [&] {
        if (hasTags)
            ctl.LoadListAndTags(items.Items(), tags.Items());
        else
            ctl.LoadList(items.Items());
    });
}

void ZRVCtlBubbleSort(TextArray& pListArray, TextArray& pTagArray, bool bAscending)
{
    TraceFrame frame(kFile, QStringLiteral("Sub ZRVCtlBubbleSort"), [&] {
        return TraceArgs().Array("pListArray").Array("pTagArray").Default("bAscending", "Boolean = True").Text();
    });
    frame.Do(100, [&] {
        const int32_t lo = pListArray.LBound();
        const int32_t hi = pListArray.UBound();
        if (lo == hi)
            return;
        const int wanted = bAscending ? -1 : 1;
        const Comparison compare = Comparison::Text();
        // Each position receives the best remaining key by at most one exchange, and the tag makes
        // the same exchange. Keys that tie do not displace each other during the search.
        for (int32_t i = lo; i <= hi; ++i) {
            int32_t at = i;
            for (int32_t j = i + 1; j <= hi; ++j)
                if (compare(pListArray[j], pListArray[at]) == wanted)
                    at = j;
            if (at != i) {
                // Companions first: a companion array too short fails before anything moves.
                std::swap(pTagArray[i], pTagArray[at]);
                std::swap(pListArray[i], pListArray[at]);
            }
        }
    });
}

void ZRVCtlShellSort(TextArray& pListArray, TextArray& pTagArray, bool pDescending)
{
    TraceFrame frame(kFile, QStringLiteral("Sub ZRVCtlShellSort"), [&] {
        return TraceArgs().Array("pListArray").Array("pTagArray").Default("pDescending", "Boolean = False").Text();
    });
    frame.Do(100, [&] { ShellSort(pListArray, &pTagArray, pDescending); });
}

// --- Object arrays -------------------------------------------------------------------------

void DoSortObjectArray(ObjectArray& arrObject, const QString& pstrSortFieldName1, const QString& pstrSortAlpha1,
                       const QString& pstrSortASC1, const QString& pstrSortFieldName2, const QString& pstrSortAlpha2,
                       const QString& pstrSortASC2, const QString& pstrSortFieldName3, const QString& pstrSortAlpha3,
                       const QString& pstrSortASC3, const QString& pstrSortFieldName4, const QString& pstrSortAlpha4,
                       const QString& pstrSortASC4)
{
    TraceFrame frame(kFile, QStringLiteral("Sub DoSortObjectArray"), [&] {
        return TraceArgs()
            .Array("arrObject")
            .Value("pstrSortFieldName1", pstrSortFieldName1)
            .Value("pstrSortAlpha1", pstrSortAlpha1)
            .Value("pstrSortASC1", pstrSortASC1)
            .Value("pstrSortFieldName2", pstrSortFieldName2)
            .Value("pstrSortAlpha2", pstrSortAlpha2)
            .Value("pstrSortASC2", pstrSortASC2)
            .Value("pstrSortFieldName3", pstrSortFieldName3)
            .Value("pstrSortAlpha3", pstrSortAlpha3)
            .Value("pstrSortASC3", pstrSortASC3)
            .Value("pstrSortFieldName4", pstrSortFieldName4)
            .Value("pstrSortAlpha4", pstrSortAlpha4)
            .Value("pstrSortASC4", pstrSortASC4)
            .Text();
    });
    // The first sort field is mandatory; the other three may be left at kNoSortValue.
    if (!frame.Do(100, [&] {
            kernel::Asserter().Assert(pstrSortFieldName1 != kNoSortValue, QStringLiteral("Missing SortFieldName1 value"),
                                      JoinTypeAndMember(kFile, QStringLiteral("DoSortObjectArray")));
        }))
        return;

    try {
        kernel::ZRVCollection parms;
        auto add = [&](const char* key, int n, const QString& value) {
            parms.Add(rt::ToCp1252(value), QByteArray(key) + QByteArray::number(n));
        };
        add("SortFieldName", 1, pstrSortFieldName1);
        add("SortAlpha", 1, pstrSortAlpha1);
        add("SortASC", 1, pstrSortASC1);
        const std::array<std::array<const QString*, 3>, 3> more = {{
            {&pstrSortFieldName2, &pstrSortAlpha2, &pstrSortASC2},
            {&pstrSortFieldName3, &pstrSortAlpha3, &pstrSortASC3},
            {&pstrSortFieldName4, &pstrSortAlpha4, &pstrSortASC4},
        }};
        // An unnamed key is left out of the collection altogether. SortObjectArray stops at the
        // first gap, so with key 2 unnamed a named key 3 has no effect.
        for (int n = 2; n <= 4; ++n) {
            const auto& key = more[static_cast<size_t>(n - 2)];
            if (*key[0] == kNoSortValue)
                continue;
            add("SortFieldName", n, *key[0]);
            add("SortAlpha", n, *key[1]);
            add("SortASC", n, *key[2]);
        }
        SortObjectArray(arrObject, parms);
    } catch (const rt::RuntimeError&) {
        SortStatus(QStringLiteral("DoSortObjectArray - Problem setting sort paramaters"));
    }
}

void SortObjectArray(ObjectArray& arrIn, const kernel::ZRVCollection& pcolselectionparms)
{
    TraceFrame frame(kFile, QStringLiteral("Sub SortObjectArray"), [&] {
        return TraceArgs().Array("arrIn").Typed("pcolselectionparms", "ZRVCollection").Text();
    });

    // Holds the error that ended the sort, for errorExit. It is still empty when the input was
    // refused, and the message then ends without a description.
    std::optional<rt::RuntimeError> pending;
    auto errorExit = [&] {
        SortStatus(QStringLiteral("SortObjectArray Error: ") + (pending ? pending->Description() : QString()));
    };

    bool refused = false;
    if (!frame.Do(100, [&] {
            if (arrIn.UBound() < 0) {
                SortStatus(QStringLiteral("SortObjectArray Incoming array null"));
                refused = true;
            }
        }))
        return;
    // A refused array skips this test, because reading its first element would make no sense for
    // an array without one.
    if (!refused && !frame.Do(110, [&] {
            if (arrIn.UBound() == 0 && !arrIn[arrIn.LBound()]) {
                SortStatus(QStringLiteral("SortObjectArray Incoming array has one item (0) which is empty"));
                refused = true;
            }
        }))
        return;
    if (refused) {
        errorExit();
        return;
    }

    // Sorting happens on copies, so an error while reading keys leaves arrIn in its former order.
    // Only the array is copied: its elements are shared pointers to the same objects.
    ObjectArray working;
    if (!frame.Do(120, [&] { working = arrIn; }))
        return;

    // From here on every error ends the sort with its text in the status message.
    try {
        // Keys that are not given count as unnamed, alphabetic and ascending. A given SortAlpha or
        // SortASC other than kSortYes means numeric or descending.
        std::array<KeySpec, 4> spec;
        for (int n = 1; n <= 4; ++n) {
            KeySpec& k = spec[static_cast<size_t>(n - 1)];
            const QString suffix = QString::number(n);
            k.field = ParameterText(pcolselectionparms, QStringLiteral("SortFieldName") + suffix, kNoSortValue);
            k.alpha = ParameterText(pcolselectionparms, QStringLiteral("SortAlpha") + suffix, kSortYes) == kSortYes;
            k.ascending = ParameterText(pcolselectionparms, QStringLiteral("SortASC") + suffix, kSortYes) == kSortYes;
        }
        // Key n is used only while every key before it (from the second on) is named.
        int used = 1;
        while (used < 4 && spec[static_cast<size_t>(used)].field != kNoSortValue)
            ++used;

        const int32_t lo = working.LBound();
        const int32_t hi = working.UBound();
        const size_t n = static_cast<size_t>(working.Count());
        // All four lists get full length, used or not, because the exchange below swaps every one
        // of them. Keys are read once per object here, so the sort itself does not fetch
        // properties again.
        std::array<std::vector<SortKey>, 4> keys;
        for (auto& list : keys)
            list.resize(n);
        std::vector<std::shared_ptr<PropertyByName>> objects(n);
        for (int32_t i = lo; i <= hi; ++i) {
            const size_t at = static_cast<size_t>(i - lo);
            const PropertyByName* object = working[i].get();
            for (int k = 0; k < used; ++k)
                keys[static_cast<size_t>(k)][at] = MakeKey(object, spec[static_cast<size_t>(k)]);
            objects[at] = working[i];
        }

        // Pass k orders only objects equal on every key before it; each an exchange sort.
        for (int k = 0; k < used; ++k) {
            const size_t key = static_cast<size_t>(k);
            // Objects (B,2), (A,1), (B,1) become (A,1), (B,2), (B,1) in the first pass; the second
            // compares only the two B rows and swaps them. Writing i + 1 < n avoids the unsigned
            // wrap that n - 1 would have with no objects.
            for (size_t i = 0; i + 1 < n; ++i) {
                for (size_t j = i + 1; j < n; ++j) {
                    bool tied = true;
                    for (size_t before = 0; before < key && tied; ++before)
                        tied = CompareKeys(keys[before][i], keys[before][j], spec[before].alpha) == 0;
                    if (!tied)
                        continue;
                    const int c = CompareKeys(keys[key][i], keys[key][j], spec[key].alpha);
                    if (spec[key].ascending ? c > 0 : c < 0) {
                        // The objects and all their keys must move together, or later comparisons
                        // would use another object's values.
                        SwapTwoPairs(objects[i], objects[j], keys[0][i], keys[0][j]);
                        SwapTwoPairs(keys[1][i], keys[1][j], keys[2][i], keys[2][j]);
                        std::swap(keys[3][i], keys[3][j]);
                    }
                }
            }
        }

        // The result keeps the lower bound of the incoming array.
        arrIn = ObjectArray(QList<std::shared_ptr<PropertyByName>>(objects.begin(), objects.end()), lo);
    } catch (const rt::RuntimeError& e) {
        pending = e;
        errorExit();
    }
}

// A null object or a property that cannot be read yields an empty text instead of an error, so in
// SortObjectArray such objects sort as "" or by the number that Val gives for it. A value that is
// read but has no text form still raises later, in ValueText, and ends the sort.
QVariant GetPropertyByName(const PropertyByName* object, const QString& name)
{
    QVariant value = QString();
    if (!object)
        return value;
    try {
        value = object->GetProperty(name);
    } catch (const rt::RuntimeError&) {
        return QString();
    } catch (const std::exception&) {
        return QString();
    }
    return value;
}

}  // namespace util
