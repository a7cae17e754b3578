/*
 * Exercises the TextArray string sorts (quick, insertion, selection, shell and bubble) and
 * ZRVListAndTagSort, which reads a list control's texts and tags, sorts them and loads them back.
 * The fixture fixes the locale and replaces the error dialog with a counter and a scripted answer.
 * While trapping is on, an error in a sort shows up as a count in `dialogs`; after TrappingOff it
 * reaches the caller, where the test checks its number. Random input is judged twice: InOrder
 * checks the sequence, and comparing the Sorted form of input and output shows that no item was
 * lost or doubled. FakeList plays the control, logging its calls and raising an error from one
 * chosen member.
 */
#include "TestSupport.h"

#include "errortrap/DavuZedi.h"
#include "platform/runtime/Strings.h"
#include "util/MStringSortRoutines.h"

#include <QCollator>
#include <QLocale>
#include <QTemporaryDir>

#include <algorithm>
#include <random>

using namespace util;

namespace {

// Text comparison follows the locale; the tests fix it.
QLocale TestLocale() { return QLocale(QLocale::English, QLocale::UnitedStates); }

// Trapping on, the error dialog scripted (answer 0: leave) and counted; the locale fixed.
class SortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Text comparison in the sorts reads the default locale, so it has to be set before a sort
        // runs.
        QLocale::setDefault(TestLocale());
        errortrap::ResetForTesting();
        // The handler has to outlast errortrap::ResetForTesting: ListSortErrorFiltersWhileTrapping
        // resets again for each row without installing it anew and still expects its count.
        errortrap::SetErrorDialogHandler([this] {
            ++dialogs;
            return answer;
        });
        // An empty starter keeps the error path from launching a real program during a test.
        errortrap::SetProgramStarterForTesting([](const QString&, const QStringList&) {});
    }
    void TearDown() override
    {
        // The handler captures this fixture, so it must be gone before the fixture is destroyed.
        errortrap::SetErrorDialogHandler({});
        errortrap::SetProgramStarterForTesting({});
        errortrap::ResetForTesting();
        QLocale::setDefault(savedLocale_);
    }
    // For tests that want the error itself: a raised error then leaves the sort and reaches
    // ErrorOf or a catch. The reset in SetUp turns trapping on again for the next test.
    static void TrappingOff() { errortrap::DavuZedi().fsDisabled = -1; }

    // Stays 0 when nothing went wrong and also when an error was filtered out quietly, so tests of
    // the filters check the list's contents as well.
    int dialogs = 0;
    int16_t answer = 0;  // 0 leaves, errortrap::ACTION_NEXT goes on

private:
    // Default-constructed together with the fixture, before SetUp runs, so it holds the default
    // locale from before the test.
    QLocale savedLocale_;
};

// `lower` is the index of the first item, so the last index is lower + size - 1: three items from
// -5 run to -3, and no items from 0 run to -1.
TextArray Array(const QStringList& items, int32_t lower = 0) { return TextArray(items, lower); }

// Random texts over a small alphabet, so that equal and case-equal items are common.
QStringList RandomTexts(std::mt19937& rng, int count)
{
    // Seven letters and lengths 0 to 3 allow 1 + 7 + 49 + 343 = 400 different texts, the empty one
    // included, so a list of 1000 must hold duplicates.
    static const QString letters = QStringLiteral("aAbB_z\u00e9");
    std::uniform_int_distribution<int> length(0, 3);
    // The distribution includes both ends, hence the - 1; without it an index just past the last
    // letter could be drawn.
    std::uniform_int_distribution<int> letter(0, static_cast<int>(letters.size()) - 1);
    QStringList out;
    for (int i = 0; i < count; ++i) {
        QString text;
        for (int n = length(rng); n > 0; --n)
            text += letters[letter(rng)];
        out << text;
    }
    return out;
}

// Brings a list into one canonical order so that two lists can be compared as multisets. The
// comparison is ordinal on purpose: "x" and "X" stay different, and a sort that replaced one by
// the other would be noticed.
QStringList Sorted(QStringList items)
{
    std::sort(items.begin(), items.end(), [](const QString& a, const QString& b) {
        return rt::StrComp(a, b, rt::CompareMethod::Binary) < 0;
    });
    return items;
}

// Ordinal, or the test locale's collation with case ignored (the random texts hold no
// hyphen or apostrophe).
int Ordered(const QString& a, const QString& b, rt::CompareMethod method)
{
    // InOrder compares the result with 1 or -1 by equality, so both branches must give exactly -1,
    // 0 or 1 and not merely the right sign.
    if (method == rt::CompareMethod::Binary)
        return rt::StrComp(a, b, method);
    // Built once and bound to the test locale, not to the current default. It is a valid yardstick
    // only while the locale from SetUp is in force; the test that switches locales compares with
    // written-out lists instead.
    static const QCollator collator = [] {
        QCollator c(TestLocale());
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    const int c = collator.compare(a, b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// No neighbour pair in the wrong order for this order (1 / -1) and comparison.
::testing::AssertionResult InOrder(const QStringList& items, int order, rt::CompareMethod method)
{
    // Ascending (order 1), the pair "b", "a" compares as 1 and fails; descending (order -1), "a",
    // "b" compares as -1 and fails. Equal neighbours give 0 and pass both ways. Lists of no or one
    // item have no pair and pass.
    for (qsizetype k = 0; k + 1 < items.size(); ++k)
        if (Ordered(items[k], items[k + 1], method) == order)
            return ::testing::AssertionFailure()
                   << "\"" << items[k].toStdString() << "\" before \"" << items[k + 1].toStdString() << "\" at " << k;
    return ::testing::AssertionSuccess();
}

// --- Quicksort -------------------------------------------------------------------------

TEST_F(SortTest, QuickSortStartOrdersByCaseRuleAndDirection)
{
    struct Case {
        QStringList in;
        bool ascending;
        bool caseSensitive;
        QStringList out;
    };
    // Ordinal order puts capitals before small letters, so the second row gives A, B, a, b, c, and
    // a text comes before a longer one that starts with it ("a" before "ab"). The last row is an
    // array from 0 to -1, which must pass without an error.
    const Case cases[] = {
        // The designer's group letters: the empty element 0 stays first.
        {{"", "C", "a", "Z"}, true, false, {"", "a", "C", "Z"}},
        {{"b", "B", "a", "A", "c"}, true, true, {"A", "B", "a", "b", "c"}},
        {{"b", "B", "a", "A", "c"}, false, true, {"c", "b", "a", "B", "A"}},
        {{"ab", "a", "b", ""}, true, true, {"", "a", "ab", "b"}},
        {{"x"}, false, true, {"x"}},
        {{}, true, false, {}},
    };
    for (const Case& c : cases) {
        TextArray a = Array(c.in);
        QuickSortStringsStart(a, c.ascending, c.caseSensitive);
        EXPECT_EQ(a.Items(), c.out) << c.in.join(',').toStdString();
    }
    // Trapping is on, so an error inside a sort would not fail the test by itself; it would show
    // here.
    EXPECT_EQ(dialogs, 0);
}

// Text comparison is the locale's collation with case ignored, in every sort that uses it:
// the group combo's quicksort, the short lists' selection sort and the tagged lists' sort.
TEST_F(SortTest, TextComparisonIsTheLocalesCollation)
{
    struct Case {
        const char* what;
        QLocale locale;
        QStringList in;
        QStringList out;  // ascending
    };
    const Case cases[] = {
        {"punctuation, digits, letters; accents beside their letter", TestLocale(),
         {"zebra", "PAYABLE", "\u00e9cole", "_MISC", "1099", "Edge", "apple"},
         {"_MISC", "1099", "apple", "\u00e9cole", "Edge", "PAYABLE", "zebra"}},
        {"a hyphen or apostrophe does not part a word", TestLocale(),
         {"PAY-ROLL", "COOPER", "O'NEIL", "PAYABLE", "COOP", "ONEAL", "CO-OP", "COOK"},
         {"COOK", "CO-OP", "COOP", "COOPER", "ONEAL", "O'NEIL", "PAYABLE", "PAY-ROLL"}},
        {"case ignored", TestLocale(), {"cherry", "Banana", "apple", "BLUE"}, {"apple", "Banana", "BLUE", "cherry"}},
        {"the locale's own letters", QLocale(QLocale::Swedish, QLocale::Sweden),
         {"\u00e4rlig", "zebra", "apple"}, {"apple", "zebra", "\u00e4rlig"}},
        {"the same letters elsewhere", TestLocale(), {"\u00e4rlig", "zebra", "apple"}, {"apple", "\u00e4rlig", "zebra"}},
        {"no language: the Unicode default order", QLocale::c(), {"zebra", "\u00e9cole", "_MISC", "1099", "Apple"},
         {"_MISC", "1099", "Apple", "\u00e9cole", "zebra"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QLocale::setDefault(c.locale);
        // Reversing the ascending list gives the descending one only because no two texts of a row
        // compare as equal. "CO-OP" and "COOP" must therefore differ in the comparison too, or
        // their order would not turn round.
        QStringList down = c.out;
        std::reverse(down.begin(), down.end());

        TextArray quick = Array(c.in, 1);
        QuickSortStringsStart(quick, true, false);
        EXPECT_EQ(quick.Items(), c.out);
        // Starts from the ascending result, the exact reverse of what it has to produce.
        QuickSortStringsStart(quick, false, false);
        EXPECT_EQ(quick.Items(), down);

        TextArray selection = Array(c.in, 1);
        SelectionSortStrings(selection, true, false);
        EXPECT_EQ(selection.Items(), c.out);
        SelectionSortStrings(selection, false, false);
        EXPECT_EQ(selection.Items(), down);

        // Tagged: each tag goes with its item.
        TextArray keys = Array(c.in, 1);
        // The tags begin as copies of the keys and then get a suffix, so after the sort each tag
        // must still be its key plus "#tag", wherever the pair ended up.
        TextArray tags = Array(c.in, 1);
        for (int32_t i = 1; i <= tags.UBound(); ++i)
            tags[i] += QStringLiteral("#tag");
        ZRVCtlBubbleSort(keys, tags, true);
        EXPECT_EQ(keys.Items(), c.out);
        for (int32_t i = 1; i <= keys.UBound(); ++i)
            EXPECT_EQ(tags[i], keys[i] + QStringLiteral("#tag"));
    }
    EXPECT_EQ(dialogs, 0);
}

// Ten sizes, four lower bounds, two directions and two case rules make 160 sorts. Sizes 60 to 63
// lie around the change from insertion to partitioning, and the bounds -3 and 7 would expose an
// index that assumes a start at 0 or 1. The fixed seed makes a failure repeatable.
TEST_F(SortTest, QuickSortIsSortedPermutationOnRandomInput)
{
    std::mt19937 rng(20240611);
    for (int size : {0, 1, 2, 3, 60, 61, 62, 63, 150, 1000}) {
        for (int32_t lower : {-3, 0, 1, 7}) {
            for (bool ascending : {true, false}) {
                for (bool caseSensitive : {true, false}) {
                    const QStringList in = RandomTexts(rng, size);
                    TextArray a = Array(in, lower);
                    QuickSortStringsStart(a, ascending, caseSensitive);
                    // The sort rearranges items in place; the array's bounds must not shift.
                    ASSERT_EQ(a.LBound(), lower);
                    EXPECT_TRUE(InOrder(a.Items(), ascending ? 1 : -1,
                                        caseSensitive ? rt::CompareMethod::Binary : rt::CompareMethod::Text))
                        << "size " << size << " lower " << lower;
                    EXPECT_EQ(Sorted(a.Items()), Sorted(in));
                }
            }
        }
    }
}

// Pins the switch between the two methods: a range of 61 items (1 to 61) is left to insertion, one
// of 62 (1 to 62) is partitioned first. Moving that limit changes the order of equal items in
// lists near this size.
TEST_F(SortTest, SixtyOneItemsByInsertionAloneSixtyTwoPartitionFirst)
{
    // All equal under text comparison: insertion keeps them as they are, a partition
    // exchanges equal items.
    auto alternating = [](int n) {
        QStringList items;
        for (int i = 0; i < n; ++i)
            items << (i % 2 ? QStringLiteral("X") : QStringLiteral("x"));
        return items;
    };
    TextArray a61 = Array(alternating(61), 1);
    // The arguments after the array are the first and last index, the order (1 ascending, -1
    // descending) and the compare type (0 ordinal, 1 text).
    QuickSortStrings(a61, 1, 61, 1, 1);
    EXPECT_EQ(a61.Items(), alternating(61));

    TextArray a62 = Array(alternating(62), 1);
    QuickSortStrings(a62, 1, 62, 1, 1);
    // List equality is case-sensitive, so it sees an exchange of "x" and "X" that the sort itself
    // regards as equal.
    EXPECT_NE(a62.Items(), alternating(62));
    EXPECT_EQ(Sorted(a62.Items()), Sorted(alternating(62)));
}

// "z" at index 0 and "0" at index 5 are both on the wrong side for an ascending sort, so a step
// outside the range 1 to 4 would move them.
TEST_F(SortTest, QuickSortRangeLeavesTheRestAlone)
{
    TextArray a = Array({"z", "d", "c", "b", "a", "0"}, 0);
    QuickSortStrings(a, 1, 4, 1, 0);
    EXPECT_EQ(a.Items(), (QStringList{"z", "a", "b", "c", "d", "0"}));
}

TEST_F(SortTest, PartitionPutsPivotInPlaceAndSplitsEqualItems)
{
    // The returned index is where the pivot lands. Here it is the middle item "e": the other four
    // are smaller, so it ends at 5. The items left of it stay unsorted (d, a, c, b), since a
    // partition only splits the range.
    TextArray a = Array({"c", "a", "e", "b", "d"}, 1);
    EXPECT_EQ(QuickSortStringsPartition(a, 1, 5, 1, 0), 5);
    EXPECT_EQ(a.Items(), (QStringList{"d", "a", "c", "b", "e"}));

    // Text comparison: "b", "B" and the pivot "b" are equal; they stop both scans and
    // land on both sides.
    TextArray t = Array({"a", "B", "b", "A", "b"}, 1);
    // The pivot ends at 4, with an equal "b" to its left at 2 and an equal "B" to its right at 5.
    // Splitting equal items like this keeps a range of many equal texts from falling entirely on
    // one side.
    EXPECT_EQ(QuickSortStringsPartition(t, 1, 5, 1, 1), 4);
    EXPECT_EQ(t.Items(), (QStringList{"A", "b", "a", "b", "B"}));

    // Descending: larger items go left.
    TextArray d = Array({"c", "a", "e", "b", "d"}, 1);
    // "e" is the largest item, so in descending order the other four belong to its right.
    const int32_t p = QuickSortStringsPartition(d, 1, 5, -1, 0);
    EXPECT_EQ(d[p], QStringLiteral("e"));
    for (int32_t i = p + 1; i <= 5; ++i)
        EXPECT_LT(rt::StrComp(d[i], QStringLiteral("e")), 0);
}

// Insertion is stable: an item passes only those strictly out of order with it. "B" stays before
// "b" and "a" before "A" in the first list, "A" before "a" and "b" before "B" in the second. The
// partition and the selection sort do not promise this.
TEST_F(SortTest, InsertSortDescendingKeepsEqualItemsInOrder)
{
    TextArray a = Array({"a", "B", "b", "A", "c"}, 1);
    InsertSortStrings(a, 1, 5, -1, 1);
    EXPECT_EQ(a.Items(), (QStringList{"c", "B", "b", "a", "A"}));
    TextArray s = Array({"b", "A", "B", "a"}, 0);
    InsertSortStrings(s, 0, 3, 1, 1);
    EXPECT_EQ(s.Items(), (QStringList{"A", "a", "b", "B"}));
}

TEST_F(SortTest, UnknownCompareTypeAndBadBoundsAreErrors)
{
    TrappingOff();
    TextArray a = Array({"b", "a"}, 0);
    // Compare type 2 is neither ordinal (0) nor text (1) and gives error 5. Two items are needed,
    // because a shorter range has nothing to compare.
    EXPECT_EQ(testsupport::ErrorOf([&] { InsertSortStrings(a, 0, 1, 1, 2); }), 5);
    // The array runs from 0 to 1, so an upper point of 5 lies outside it and gives error 9.
    EXPECT_EQ(testsupport::ErrorOf([&] { QuickSortStrings(a, 0, 5, 1, 0); }), 9);
}

TEST_F(SortTest, ABadBoundGoesToTheCentralHandlerWhileTrapping)
{
    TextArray a = Array({"b", "a"}, 0);
    // The same kind of bad bound as above, but with trapping on it must not leave the sort as an
    // exception; it is shown once, and the scripted answer 0 ends the sort.
    InsertSortStrings(a, 0, 5, 1, 0);
    EXPECT_EQ(dialogs, 1);
}

// --- Selection sort --------------------------------------------------------------------

TEST_F(SortTest, SelectionSortCases)
{
    struct Case {
        QStringList in;
        bool ascending;
        bool caseSensitive;
        QStringList out;
    };
    // In the second row the first of the equal largest items, "B", changes places with "a", then
    // "b" does the same, giving B, b, a. In the third row the comparison is ordinal, so "B" is the
    // smallest and goes in front of "a".
    const Case cases[] = {
        // "b" and "B" are equal; they change places only through the exchange that brings "a" forward.
        {{"b", "B", "a"}, true, false, {"a", "B", "b"}},
        {{"a", "B", "b"}, false, false, {"B", "b", "a"}},
        {{"b", "B", "a"}, true, true, {"B", "a", "b"}},
        {{"q"}, true, false, {"q"}},
        {{}, true, false, {}},
    };
    for (const Case& c : cases) {
        TextArray a = Array(c.in, 1);
        SelectionSortStrings(a, c.ascending, c.caseSensitive);
        EXPECT_EQ(a.Items(), c.out) << c.in.join(',').toStdString();
    }
}

// The sizes end at 200, the longest list ZRVListAndTagSort still sorts by text comparison.
TEST_F(SortTest, SelectionSortIsSortedPermutationOnRandomInput)
{
    std::mt19937 rng(7);
    for (int size : {2, 5, 40, 200}) {
        for (bool ascending : {true, false}) {
            for (bool caseSensitive : {true, false}) {
                const QStringList in = RandomTexts(rng, size);
                TextArray a = Array(in, 1);
                SelectionSortStrings(a, ascending, caseSensitive);
                EXPECT_TRUE(InOrder(a.Items(), ascending ? 1 : -1,
                                    caseSensitive ? rt::CompareMethod::Binary : rt::CompareMethod::Text));
                EXPECT_EQ(Sorted(a.Items()), Sorted(in));
            }
        }
    }
}

// --- Shell sorts -----------------------------------------------------------------------

TEST_F(SortTest, ShellSortLeavesPositionZeroAndSortsOrdinally)
{
    // Sorting starts at index 1 whatever the lower bound is. "zz" would come last in ascending
    // order, so its staying at index 0 shows that the position is skipped; an array that starts at
    // 1 is sorted whole.
    TextArray a = Array({"zz", "b", "B", "a"}, 0);
    ShellSortAny(a);
    EXPECT_EQ(a.Items(), (QStringList{"zz", "B", "a", "b"}));
    ShellSortAny(a, true);
    EXPECT_EQ(a.Items(), (QStringList{"zz", "b", "a", "B"}));

    TextArray one = Array({"b", "a"}, 1);
    ShellSortAny(one);
    EXPECT_EQ(one.Items(), (QStringList{"a", "b"}));
}

TEST_F(SortTest, ShellSortsWithUpperBoundZeroOrLessReturnAtOnce)
{
    // An array ending at index 0 or below has nothing from index 1 on to sort, even when it holds
    // several items. The texts stand in falling order, so an ascending sort that ran after all
    // would change them.
    const TextArray cases[] = {
        Array({}, 0),                  // 0 to -1
        Array({"b", "a"}, -1),         // -1 to 0
        Array({"c", "b", "a"}, -5),    // -5 to -3
        Array({"x"}, 0),               // 0 to 0
    };
    for (const TextArray& c : cases) {
        TextArray a = c;
        ShellSortAny(a);
        EXPECT_EQ(a.Items(), c.Items());
        TextArray keys = c;
        TextArray tags = c;
        ZRVCtlShellSort(keys, tags, false);
        ZRVCtlShellSort(keys, tags, true);
        EXPECT_EQ(keys.Items(), c.Items());
        EXPECT_EQ(tags.Items(), c.Items());
    }
    EXPECT_EQ(dialogs, 0);
}

TEST_F(SortTest, ShellSortsAreSortedPermutationsOnRandomInput)
{
    std::mt19937 rng(99);
    // 1, 4, 13, 121 and 364 belong to the series h = 3h + 1 (1, 4, 13, 40, 121, 364), a common
    // choice of gaps for shell sorts; 14 and 365 lie just past two of them.
    for (int hi : {1, 2, 3, 4, 13, 14, 121, 250, 364, 365, 700}) {
        for (int32_t lower : {0, 1}) {
            for (bool descending : {false, true}) {
                const int count = hi - lower + 1;
                QStringList in = RandomTexts(rng, count);
                TextArray a = Array(in, lower);
                ShellSortAny(a, descending);
                // With lower bound 0 this drops position 0, which the sort leaves alone; with
                // lower bound 1 it is mid(0), the whole list.
                QStringList moved = a.Items().mid(1 - lower);
                EXPECT_TRUE(InOrder(moved, descending ? -1 : 1, rt::CompareMethod::Binary)) << "hi " << hi;
                EXPECT_EQ(Sorted(moved), Sorted(in.mid(1 - lower)));
                if (lower == 0) {
                    EXPECT_EQ(a[0], in[0]);
                }

                // With companions: each companion names its key and its first position.
                QStringList tagsIn;
                // The running number makes each companion unique, so a lost or doubled one shows
                // even where keys are equal.
                for (int i = 0; i < count; ++i)
                    tagsIn << in[i] + QLatin1Char('#') + QString::number(i);
                TextArray keys = Array(in, lower);
                TextArray tags = Array(tagsIn, lower);
                ZRVCtlShellSort(keys, tags, descending);
                EXPECT_TRUE(InOrder(keys.Items().mid(1 - lower), descending ? -1 : 1, rt::CompareMethod::Binary));
                // The random letters hold no '#', so a match up to and including it means the
                // whole key matches, not just a beginning. The loop includes position 0, where
                // neither array may have moved.
                for (int32_t i = lower; i <= keys.UBound(); ++i)
                    EXPECT_TRUE(tags[i].startsWith(keys[i] + QLatin1Char('#')));
                EXPECT_EQ(Sorted(tags.Items()), Sorted(tagsIn));
                if (lower == 0) {
                    EXPECT_EQ(tags[0], tagsIn[0]);
                }
            }
        }
    }
}

// --- Bubble sort with companions ---------------------------------------------------------

TEST_F(SortTest, BubbleSortMovesCompanionsWithTheirKeys)
{
    TextArray keys = Array({"b", "B", "a"}, 1);
    TextArray tags = Array({"1", "2", "3"}, 1);
    ZRVCtlBubbleSort(keys, tags, true);
    // "B" ends up before "b" because "b" and "a" changed places directly. Exchanging neighbours
    // alone would have given a, b, B, so equal keys are not kept in their first order here.
    EXPECT_EQ(keys.Items(), (QStringList{"a", "B", "b"}));
    EXPECT_EQ(tags.Items(), (QStringList{"3", "2", "1"}));
    ZRVCtlBubbleSort(keys, tags, false);
    EXPECT_EQ(keys.Items(), (QStringList{"B", "b", "a"}));
    EXPECT_EQ(tags.Items(), (QStringList{"2", "1", "3"}));

    std::mt19937 rng(5);
    const QStringList in = RandomTexts(rng, 150);
    QStringList tagsIn;
    for (int i = 0; i < in.size(); ++i)
        tagsIn << in[i] + QLatin1Char('#') + QString::number(i);
    TextArray k = Array(in, 1);
    TextArray t = Array(tagsIn, 1);
    ZRVCtlBubbleSort(k, t, false);
    EXPECT_TRUE(InOrder(k.Items(), -1, rt::CompareMethod::Text));
    for (int32_t i = 1; i <= k.UBound(); ++i)
        EXPECT_TRUE(t[i].startsWith(k[i] + QLatin1Char('#')));
    EXPECT_EQ(Sorted(t.Items()), Sorted(tagsIn));
}

TEST_F(SortTest, CompanionArrayShorterThanKeysIsAnError)
{
    TrappingOff();
    TextArray keys = Array({"b", "a", "c"}, 1);
    TextArray tags = Array({"1"}, 1);
    // The keys run from 1 to 3 but the tags only from 1 to 1, so moving a tag along with its key
    // leaves the tag array's bounds.
    EXPECT_EQ(testsupport::ErrorOf([&] { ZRVCtlBubbleSort(keys, tags, true); }), 9);
}

// --- List controls -----------------------------------------------------------------------

// A list control that records what was done to it and can raise from one member.
class FakeList : public controls::ListControl {
public:
    QString type = QStringLiteral("ZRVDropList");
    QStringList items;
    // An item without a tag (no value) is kept apart from one with an empty tag, since the sort
    // chooses how to reload by whether an item has a tag.
    QList<std::optional<QString>> tags;
    // Name of the member that raises `failNumber`; empty means that none does.
    QString failIn;
    int32_t failNumber = 0;
    // Mutable because the const readers are logged as well.
    mutable QStringList calls;

    // Gives `tags` one empty slot for each item, which Tagged relies on when it writes by index.
    // Tagged must therefore not get more texts than there are items.
    static FakeList Of(const QStringList& texts)
    {
        FakeList list;
        list.items = texts;
        list.tags.resize(texts.size());
        return list;
    }
    FakeList& Tagged(const QStringList& tagTexts)
    {
        for (qsizetype i = 0; i < tagTexts.size(); ++i)
            tags[i] = tagTexts[i];
        return *this;
    }
    QStringList TagTexts() const
    {
        QStringList out;
        for (const auto& tag : tags)
            out << tag.value_or(QStringLiteral("<none>"));
        return out;
    }

    QString TypeName() const override { return Call("TypeName", type); }
    int ListCount() const override { return Call("ListCount", static_cast<int>(items.size())); }
    QStringList ListAsArray() const override { return Call("ListAsArray", items); }
    bool ListItemHasTag(int item) const override
    {
        // The control counts items from 1 and the list from 0. A number outside the list reports
        // no tag.
        return Call("ListItemHasTag", item >= 1 && item <= tags.size() && tags[item - 1].has_value());
    }
    QString ListItemTag(int item) const override { return Call("ListItemTag", tags.at(item - 1).value_or(QString())); }
    void Clear() override
    {
        // Logged, and possibly raised, before anything is emptied, so a failing Clear leaves the
        // items in place.
        Call("Clear", 0);
        items.clear();
        tags.clear();
    }
    void LoadList(const QStringList& texts) override
    {
        Call("LoadList", 0);
        items = texts;
        // A plain load leaves every item without a tag, so a tagged list reloaded this way would
        // lose its tags.
        tags = QList<std::optional<QString>>(texts.size());
    }
    void LoadListAndTags(const QStringList& texts, const QStringList& tagTexts) override
    {
        Call("LoadListAndTags", 0);
        items = texts;
        tags.clear();
        for (const QString& tag : tagTexts)
            tags << tag;
    }

private:
    template <class T>
    T Call(const char* member, T result) const
    {
        // Logging comes before the raise, so the member that failed also appears in `calls`.
        calls << QLatin1String(member);
        if (failIn == QLatin1String(member))
            rt::Raise(failNumber);
        return result;
    }
};

// Padding to three digits makes text order agree with number order for counts up to 1000.
QStringList Numbered(const char* prefix, int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QString::asprintf("%s%03d", prefix, i);
    return out;
}

TEST_F(SortTest, ListSortEmptyAndSingleItem)
{
    FakeList empty = FakeList::Of({});
    ZRVListAndTagSort(empty, false, false);
    EXPECT_EQ(empty.calls, QStringList{"ListCount"}) << "an empty list is not touched";

    FakeList one = FakeList::Of({"only"});
    ZRVListAndTagSort(one, false, false);
    // One item needs no ordering, yet the list is still cleared and loaded again.
    EXPECT_TRUE(one.calls.contains("Clear"));
    EXPECT_TRUE(one.calls.contains("LoadList"));
    EXPECT_EQ(one.items, QStringList{"only"});
}

TEST_F(SortTest, ListSortCaseRuleFollowsListSize)
{
    FakeList small = FakeList::Of({"b", "B", "a"});
    // The second argument asks for descending order, the third for sorting by tag instead of by
    // text.
    ZRVListAndTagSort(small, false, false);
    EXPECT_EQ(small.items, (QStringList{"a", "B", "b"}));

    FakeList smallDown = FakeList::Of({"a", "b", "B"});
    ZRVListAndTagSort(smallDown, true, false);
    EXPECT_EQ(smallDown.items, (QStringList{"b", "B", "a"}));

    // 200 items still by text comparison.
    QStringList two00 = QStringList{"b", "B", "a"} + Numbered("m", 197);
    FakeList at200 = FakeList::Of(two00);
    // 3 + 197 = 200 items, the last size under the text rule: "B" and "b" are equal and both
    // follow "a". One more item, and "B" comes before "a".
    ZRVListAndTagSort(at200, false, false);
    EXPECT_EQ(at200.items.mid(0, 3), (QStringList{"a", "B", "b"}));

    // 201 and more: ordinal, upper case before lower case.
    QStringList many = QStringList{"b", "B", "a"} + Numbered("m", 198);
    FakeList large = FakeList::Of(many);
    ZRVListAndTagSort(large, false, false);
    EXPECT_EQ(large.items.mid(0, 3), (QStringList{"B", "a", "b"}));
    EXPECT_TRUE(InOrder(large.items, 1, rt::CompareMethod::Binary));
    EXPECT_EQ(Sorted(large.items), Sorted(many));
    EXPECT_EQ(dialogs, 0);
}

TEST_F(SortTest, AnyItemsTagCountsAndALeadingBlankItemStaysFirst)
{
    // A tag on a later item is kept with it, not lost by the reload.
    FakeList list = FakeList::Of({"c", "a", "b"});
    // Only the second item has a tag, so looking at the first item alone would miss it and reload
    // without tags.
    list.tags[1] = QStringLiteral("tag-a");
    ZRVListAndTagSort(list, false, false);
    EXPECT_TRUE(list.calls.contains("LoadListAndTags"));
    EXPECT_EQ(list.items, (QStringList{"a", "b", "c"}));
    EXPECT_EQ(list.TagTexts(), (QStringList{"tag-a", "", ""}));

    // The job listings' date filter: " " for no filter, then each date with its yyMMdd tag.
    struct Case {
        const char* what;
        QStringList items, tags;
        bool descending;
        QStringList sorted;
    };
    // The tags compare as texts, so 991231 follows 260102 and 12/31/99 comes last going up. The
    // leading blank keeps its place in both directions, while the blank in the third row takes its
    // place by its tag "0".
    const Case cases[] = {
        {"by tag, the century's turn counts",
         {" ", "01/02/26", "12/31/99", "03/15/25"}, {"", "260102", "991231", "250315"}, false,
         {" ", "03/15/25", "01/02/26", "12/31/99"}},
        {"descending keeps the blank first",
         {" ", "01/02/26", "12/31/99", "03/15/25"}, {"", "260102", "991231", "250315"}, true,
         {" ", "12/31/99", "01/02/26", "03/15/25"}},
        {"a blank item elsewhere is sorted like any",
         {"b", " ", "a"}, {"2", "0", "1"}, false, {" ", "a", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeList dates = FakeList::Of(c.items);
        // An empty entry leaves the item with no tag at all, as for the blank "no filter" item.
        for (qsizetype i = 0; i < c.tags.size(); ++i)
            if (!c.tags[i].isEmpty())
                dates.tags[i] = c.tags[i];
        ZRVListAndTagSort(dates, c.descending, true);
        EXPECT_EQ(dates.items, c.sorted);
        // Each item's tag is looked up through the item's position in the unsorted row, which
        // works because the texts within a row are all different.
        for (qsizetype i = 0; i < dates.items.size(); ++i)
            EXPECT_EQ(dates.tags[i].value_or(QString()), c.tags[c.items.indexOf(dates.items[i])]) << dates.items[i].toStdString();
    }
}

TEST_F(SortTest, ListSortByTagOrByTextKeepsEachTagWithItsItem)
{
    // The job-date list: texts shown as dates, tags sortable.
    FakeList dates = FakeList::Of({"03/15/2024", "12/01/2023", "01/02/2024"});
    // Sorted as text, 01/02/2024 would come first; by tag, 12/01/2023 does.
    dates.Tagged({"20240315", "20231201", "20240102"});
    ZRVListAndTagSort(dates, false, true);
    EXPECT_TRUE(dates.calls.contains("LoadListAndTags"));
    EXPECT_EQ(dates.items, (QStringList{"12/01/2023", "01/02/2024", "03/15/2024"}));
    EXPECT_EQ(dates.TagTexts(), (QStringList{"20231201", "20240102", "20240315"}));

    FakeList byText = FakeList::Of({"b", "c", "a"}).Tagged({"2", "3", "1"});
    ZRVListAndTagSort(byText, true, false);
    EXPECT_EQ(byText.items, (QStringList{"c", "b", "a"}));
    EXPECT_EQ(byText.TagTexts(), (QStringList{"3", "2", "1"}));

    // Above 200 items the tagged list goes through the shell sort.
    QStringList texts = Numbered("item", 300);
    QStringList tagTexts;
    // 7 and 300 have no common factor, so the 300 tags are all different and well mixed: item001
    // gets 007 and item043 gets 301 % 300 = 001.
    for (int i = 0; i < 300; ++i)
        tagTexts << QString::asprintf("%03d", (i * 7) % 300);
    FakeList large = FakeList::Of(texts).Tagged(tagTexts);
    ZRVListAndTagSort(large, true, true);
    const QStringList tagsAfter = large.TagTexts();
    EXPECT_TRUE(InOrder(tagsAfter, -1, rt::CompareMethod::Binary));
    for (qsizetype i = 0; i < large.items.size(); ++i) {
        // The digits after "item" give the item's first position, and with it the tag it must
        // still carry.
        const int original = large.items[i].mid(4).toInt();
        EXPECT_EQ(tagsAfter[i], tagTexts[original]);
    }
}

TEST_F(SortTest, UnsupportedControlRaisesBeforeTouchingIt)
{
    TrappingOff();
    FakeList plain = FakeList::Of({"b", "a"});
    plain.type = QStringLiteral("ListBox");
    // Caught by hand because ErrorOf yields only the number, while the source and the description
    // count here too.
    try {
        ZRVListAndTagSort(plain, false, false);
        ADD_FAILURE() << "no error";
    } catch (const rt::RuntimeError& e) {
        // The same number the loop below gets from rt::ClassError(1009), as 1009 is 0x3F1. The
        // cast makes it negative, as a signed 32-bit error number.
        EXPECT_EQ(e.Number(), static_cast<int32_t>(0x800403F1u));
        EXPECT_EQ(e.Source(), QStringLiteral("MStringSortRoutines:ZRVListAndTagSort"));
        EXPECT_EQ(e.Description(), QStringLiteral("Control type ListBox is not supported."));
    }
    // The type is checked after the count and before any item is read, so a refused control is
    // neither read nor changed.
    EXPECT_EQ(plain.calls, (QStringList{"ListCount", "TypeName"}));
    EXPECT_EQ(plain.items, (QStringList{"b", "a"}));

    // The names are compared exactly.
    for (const char* name : {"zrvdroplist", "ZRVDropList ", "ZRVGrid"}) {
        FakeList other = FakeList::Of({"b", "a"});
        other.type = QString::fromLatin1(name);
        EXPECT_EQ(testsupport::ErrorOf([&] { ZRVListAndTagSort(other, false, false); }), rt::ClassError(1009)) << name;
    }
    // These five names are accepted; ErrorOf gives 0 when nothing was raised.
    for (const char* name : {"ZRVCombo", "ZRVDropList", "ZRVComboTopCaption", "ZRVDropListTopCaption", "ZRVListBox"}) {
        FakeList ok = FakeList::Of({"b", "a"});
        ok.type = QString::fromLatin1(name);
        EXPECT_EQ(testsupport::ErrorOf([&] { ZRVListAndTagSort(ok, false, false); }), 0) << name;
        EXPECT_EQ(ok.items, (QStringList{"a", "b"})) << name;
    }
}

TEST_F(SortTest, UnsupportedControlGoesToTheCentralHandlerWhileTrapping)
{
    FakeList plain = FakeList::Of({"b", "a"});
    plain.type = QStringLiteral("ListBox");
    ZRVListAndTagSort(plain, false, false);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(plain.items, (QStringList{"b", "a"}));
    EXPECT_FALSE(plain.calls.contains("Clear"));
}

TEST_F(SortTest, ListSortErrorFiltersWhileTrapping)
{
    struct Case {
        const char* failIn;
        int32_t number;
        int16_t answer;     // of the central handler
        bool reloaded;      // Clear or a load reached
        int dialogs;
        QStringList items;  // afterwards
    };
    const QStringList before{"c", "a", "b"};
    const QStringList sorted{"a", "b", "c"};
    // Failures fall into three groups: some numbers end the sort quietly, some let it go on, and
    // the rest ask the handler. Going on reloads the list only if the texts and tags had been
    // read: after a failed Clear they had, so the list ends sorted, but after a failed ListAsArray
    // it must stay as it was, even with the answer ACTION_NEXT.
    const Case cases[] = {
        {"ListCount", 339, 0, false, 0, before},
        {"ListAsArray", 372, 0, false, 0, before},
        {"TypeName", 339, 0, false, 0, before},
        {"Clear", 360, 0, true, 0, sorted},  // cleared and goes on to the reload
        // Reads that fail but go on: the list is never reloaded from what was not read.
        {"ListAsArray", 360, 0, false, 0, before},
        {"ListItemHasTag", 1144, 0, false, 0, before},
        {"ListItemHasTag", 360, 0, false, 0, before},
        // Anything else goes to the central handler, whose answer decides.
        {"ListAsArray", 5, 0, false, 1, before},
        {"ListAsArray", 5, errortrap::ACTION_NEXT, false, 1, before},
        {"Clear", 5, errortrap::ACTION_NEXT, true, 1, sorted},
    };
    for (const Case& c : cases) {
        // Each row starts with fresh error state, and the counter is cleared by hand because the
        // fixture is shared by the whole table.
        errortrap::ResetForTesting();
        dialogs = 0;
        answer = c.answer;
        FakeList list = FakeList::Of(before);
        list.failIn = QString::fromLatin1(c.failIn);
        list.failNumber = c.number;
        ZRVListAndTagSort(list, false, false);
        // A Clear that raised counts too, since FakeList logs it first.
        const bool reloaded = list.calls.contains("Clear") || list.calls.contains("LoadList");
        EXPECT_EQ(reloaded, c.reloaded) << c.failIn << " " << c.number;
        EXPECT_EQ(dialogs, c.dialogs) << c.failIn << " " << c.number;
        EXPECT_EQ(list.items, c.items) << c.failIn << " " << c.number;
    }
}

TEST_F(SortTest, ATagThatCannotBeReadKeepsTheListAsItWas)
{
    FakeList list = FakeList::Of({"b", "a"}).Tagged({"2", "1"});
    // The item reports a tag, but reading it fails with 360, a number the sort passes over. Going
    // on to a reload would replace the real tags, so the list must be left alone.
    list.failIn = QStringLiteral("ListItemTag");
    list.failNumber = 360;
    ZRVListAndTagSort(list, false, true);
    EXPECT_FALSE(list.calls.contains("Clear"));
    EXPECT_EQ(list.items, (QStringList{"b", "a"}));
    EXPECT_EQ(list.TagTexts(), (QStringList{"2", "1"}));
    EXPECT_EQ(dialogs, 0);
}

TEST_F(SortTest, ListSortErrorsReachTheCallerWhileNotTrapping)
{
    TrappingOff();
    FakeList list = FakeList::Of({"c", "a", "b"});
    list.failIn = QStringLiteral("Clear");
    list.failNumber = 360;
    // Error 360 from Clear is passed over while trapping, and the list ends up sorted; with
    // trapping off the same error stops the sort before the reload.
    EXPECT_EQ(testsupport::ErrorOf([&] { ZRVListAndTagSort(list, false, false); }), 360);
    EXPECT_FALSE(list.calls.contains("LoadList"));
}

// The flags with a declared default trace that declaration, whatever the caller passed; the
// others trace their values.
TEST_F(SortTest, TheSortsTraceTheirOptionalFlagsAsDeclared)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const errortrap::State& trace = testsupport::TraceToPlainLog(folder.filePath(QStringLiteral("trace.log")));
    TextArray items = Array({QStringLiteral("b"), QStringLiteral("a")}, 1);
    TextArray tags = Array({QStringLiteral("2"), QStringLiteral("1")}, 1);
    // The flags passed are the opposite of the declared defaults, so the traced True and False can
    // only come from the declaration. The inner QuickSortStrings entry shows what was really used:
    // order -1 and compare type 0. It also explains why five calls leave six entries.
    QuickSortStringsStart(items, false, true);
    SelectionSortStrings(items, false, true);
    ShellSortAny(items, true);
    ZRVCtlBubbleSort(items, tags, false);
    ZRVCtlShellSort(items, tags, true);
    const QString s = QStringLiteral("MStringSortRoutines : ");
    testsupport::ExpectEnteredAndLeft(
        testsupport::ReadTraceLog(trace.fsPlainLogFile),
        {s + "Sub QuickSortStringsStart : (ListArray()=<Array>, bAscending=<Boolean = True>, bCaseSensitive=<Boolean = False>)",
         s + "Sub QuickSortStrings : (ListArray()=<Array>, lLowerPoint=1, lUpperPoint=2, lOrder=-1, lCompareType=0)",
         s + "Sub SelectionSortStrings : (ListArray()=<Array>, bAscending=<Boolean = True>, bCaseSensitive=<Boolean = False>)",
         s + "Sub ShellSortAny : (pArray()=<Array>, pDescending=<Boolean = False>)",
         s + "Sub ZRVCtlBubbleSort : (pListArray()=<Array>, pTagArray()=<Array>, bAscending=<Boolean = True>)",
         s + "Sub ZRVCtlShellSort : (pListArray()=<Array>, pTagArray()=<Array>, pDescending=<Boolean = False>)"});
}

}  // namespace
