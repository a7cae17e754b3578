/*
 * Checks an ordered collection of byte texts and shared objects that can be read by position,
 * counted from 1, or by an optional key. The tests add, remove and clear entries, then compare the
 * iteration order with lookups by key and position, since the three must agree after a change.
 * Failing calls run through ErrorOf, which yields the error number. The last test covers
 * KeyedContainer, which maps names to such collections and replaces instead of refusing a name
 * already in use.
 */
#include "TestSupport.h"
#include "platform/kernel/KeyedContainer.h"
#include "platform/kernel/ZRVCollection.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace {

using testsupport::ErrorOf;

using kernel::KeyedContainer;
using kernel::ZRVCollection;

// The walk's keys and texts in order; keyless entries show as "-".
std::vector<std::pair<QByteArray, QByteArray>> Walk(const ZRVCollection& c)
{
    // An entry added under the empty key shows as "", so it stays distinct from a keyless one.
    std::vector<std::pair<QByteArray, QByteArray>> out;
    for (const ZRVCollection::Entry& e : c)
        out.emplace_back(e.key.value_or("-"), e.IsText() ? e.Text() : QByteArray("<object>"));
    return out;
}

using Pairs = std::vector<std::pair<QByteArray, QByteArray>>;

TEST(ZRVCollection, KeepsTheOrderOfAdding)
{
    ZRVCollection c;
    c.Add("Log", "Request");
    c.Add("45", "Type");
    c.Add("ZRVTolqa", "Program");
    EXPECT_EQ(c.Count(), 3);
    // Add takes the text first and the key second; the pairs here are the other way round, key
    // first.
    EXPECT_EQ(Walk(c), (Pairs{{"Request", "Log"}, {"Type", "45"}, {"Program", "ZRVTolqa"}}));
    EXPECT_EQ(c.At(1).Text(), "Log");
    EXPECT_EQ(*c.At(3).key, "Program");
    EXPECT_EQ(c.Text("Type"), "45");
}

TEST(ZRVCollection, KeyErrorsAreTheClassErrorAndChangeNothing)
{
    // The constant is a signed 32-bit number with the top bit set, so it is negative and needs the
    // cast to compare equal.
    EXPECT_EQ(kernel::kCollectionKeyError, static_cast<int32_t>(0x80041002u));
    ZRVCollection c;
    c.Add("first", "CMD");

    // Unlike KeyedContainer::Set, a second Add under a key in use is refused, and the first text
    // must survive it.
    EXPECT_EQ(ErrorOf([&] { c.Add("second", "CMD"); }), kernel::kCollectionKeyError);
    EXPECT_EQ(c.Count(), 1);
    EXPECT_EQ(c.Text("CMD"), "first");

    const std::vector<std::pair<const char*, std::function<void()>>> absent = {
        {"Item", [&] { c.Item("NOPE"); }},
        {"Text", [&] { c.Text("NOPE"); }},
        {"Object", [&] { c.Object("NOPE"); }},
        {"Remove", [&] { c.Remove("NOPE"); }},
    };
    for (const auto& [name, step] : absent)
        EXPECT_EQ(ErrorOf(step), kernel::kCollectionKeyError) << name;
    EXPECT_EQ(c.Count(), 1);
}

TEST(ZRVCollection, KeysAreComparedByteForByte)
{
    ZRVCollection c;
    // Case, outer blanks and a trailing zero byte all make a different key, and the empty key
    // counts as one too. The length 4 keeps the zero byte, which a plain literal would lose.
    const std::vector<QByteArray> keys = {"CMD", "cmd", "Cmd", "CMD ", " CMD", QByteArray("CMD\0", 4), "\xC9T\xC9",
                                          "\xE9t\xE9", ""};
    // The text is the key in hex, so a lookup that lands on a neighbouring key shows up as a wrong
    // text.
    for (const QByteArray& key : keys)
        c.Add(key.toHex(), key);
    EXPECT_EQ(c.Count(), static_cast<int>(keys.size()));
    for (const QByteArray& key : keys)
        EXPECT_EQ(c.Text(key), key.toHex()) << key.toHex().constData();
    EXPECT_FALSE(c.Exists("CMd"));
}

TEST(ZRVCollection, TextsAreKeptAsBytes)
{
    // Twelve bytes with a zero in the middle and a line end at the close; without the explicit
    // length the array would stop after "ZRV".
    const QByteArray raw("\xD0\xFFZRV\0\x05 \xE9\x80\r\n", 12);
    ZRVCollection c;
    c.Add(raw, "Preset_Rec");
    EXPECT_EQ(c.Text("Preset_Rec"), raw);
    EXPECT_EQ(c.Text("Preset_Rec").size(), 12);
}

TEST(ZRVCollection, RemovedKeyAddedAgainGoesToTheEnd)
{
    ZRVCollection c;
    c.Add("1", "a");
    c.Add("2", "b");
    c.Add("3", "c");
    // The add-or-replace rule of the callers: remove when present, then add.
    c.Remove("a");
    EXPECT_FALSE(c.Exists("a"));
    // The entries behind the removed one move up: "2" was at position 2 and is now at 1.
    EXPECT_EQ(c.At(1).Text(), "2");
    c.Add("new", "a");
    EXPECT_EQ(Walk(c), (Pairs{{"b", "2"}, {"c", "3"}, {"a", "new"}}));
    EXPECT_EQ(c.At(3).Text(), "new");
}

TEST(ZRVCollection, RemoveAllAndClearEmptyItAndFreeTheKeys)
{
    for (bool useClear : {false, true}) {
        ZRVCollection c;
        c.Add("x", "k");
        c.Add("y");
        useClear ? c.Clear() : c.RemoveAll();
        EXPECT_EQ(c.Count(), 0);
        EXPECT_FALSE(c.Exists("k"));
        EXPECT_EQ(c.begin(), c.end());
        // The key must be free again after emptying; a leftover in the key lookup would make this
        // Add fail with the key error.
        c.Add("z", "k");
        EXPECT_EQ(Walk(c), (Pairs{{"k", "z"}}));
    }
}

TEST(ZRVCollection, KeylessEntriesAreListedButNeverFoundByKey)
{
    ZRVCollection c;
    c.Add("one");
    c.Add("two", "");
    c.Add("three");
    EXPECT_EQ(c.Count(), 3);
    EXPECT_EQ(Walk(c), (Pairs{{"-", "one"}, {"", "two"}, {"-", "three"}}));
    EXPECT_FALSE(c.At(1).key.has_value());
    // Only the entry added under the empty key is found by it.
    EXPECT_EQ(c.Text(""), "two");
    // Removing by the empty key must not take one of the keyless entries along.
    c.Remove("");
    EXPECT_FALSE(c.Exists(""));
    EXPECT_EQ(Walk(c), (Pairs{{"-", "one"}, {"-", "three"}}));
}

TEST(ZRVCollection, PositionOutsideTheEntriesIsError9)
{
    ZRVCollection c;
    c.Add("a", "k");
    // Positions run from 1 to Count(), so with one entry both 0 and 2 are outside. The error is 9,
    // not the key error.
    for (int position : {0, -1, 2})
        EXPECT_EQ(ErrorOf([&] { c.At(position); }), 9) << position;
}

// A minimal object of the test's own, to show that types derived from KernelObject can be stored
// and cast back.
struct Record : kernel::KernelObject {
    explicit Record(QByteArray id) : userId(std::move(id)) {}
    QByteArray userId;
};

TEST(ZRVCollection, HoldsObjectsAndCollections)
{
    auto inner = std::make_shared<ZRVCollection>();
    inner->Add("AccessFlag", "Flag");
    auto record = std::make_shared<Record>("USER1");
    // Watches the record without holding it, so the test can tell when the last holder lets go.
    std::weak_ptr<Record> watch = record;

    ZRVCollection c;
    c.Add(inner, "ITEM_DATA");
    c.Add(record, "R1");
    c.Add(kernel::ObjectPtr(), "Nothing");
    // From here on the collection is the one remaining owner of the record.
    record.reset();

    auto back = std::dynamic_pointer_cast<ZRVCollection>(c.Object("ITEM_DATA"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back.get(), inner.get());
    EXPECT_EQ(back->Text("Flag"), "AccessFlag");
    EXPECT_EQ(std::dynamic_pointer_cast<Record>(c.Object("R1"))->userId, "USER1");
    // A null object is a real entry: reading its key gives null, where an absent key would raise
    // the key error.
    EXPECT_EQ(c.Object("Nothing"), nullptr);
    EXPECT_FALSE(c.At(2).IsText());

    // The collection is one of the record's holders: removing it lets the record go.
    EXPECT_FALSE(watch.expired());
    c.Remove("R1");
    EXPECT_TRUE(watch.expired());
}

TEST(ZRVCollection, ReadingTheOtherKindIsTypeMismatch)
{
    ZRVCollection c;
    c.Add("text", "T");
    c.Add(std::make_shared<ZRVCollection>(), "O");
    // The key exists here, so the error is 13 for the wrong kind and not the key error.
    EXPECT_EQ(ErrorOf([&] { c.Object("T"); }), 13);
    EXPECT_EQ(ErrorOf([&] { c.Text("O"); }), 13);
    EXPECT_EQ(ErrorOf([&] { c.At(2).Text(); }), 13);
    EXPECT_EQ(ErrorOf([&] { c.At(1).Object(); }), 13);
}

// Many removals in between: order, positions and lookups stay right.
TEST(ZRVCollection, ManyEntriesWithRemovalsKeepOrderAndLookups)
{
    const int n = 5000;
    ZRVCollection c;
    for (int i = 0; i < n; ++i)
        c.Add(QByteArray::number(i * 10), "K" + QByteArray::number(i));
    // Takes out K0, K2, K4 and so on, which leaves the 2500 odd keys in their order.
    for (int i = 0; i < n; i += 2) {
        c.Remove("K" + QByteArray::number(i));
        // K0 to K1000 with even numbers are gone by now, so K1 with the text 10 comes first. The
        // removals that follow must not leave this position lookup stale.
        if (i == 1000) {
            EXPECT_EQ(c.At(1).Text(), "10");  // a position read between removals
        }
    }
    ASSERT_EQ(c.Count(), n / 2);
    for (int p = 1; p <= c.Count(); ++p) {
        // Position p holds the p-th odd number: position 1 is K1, position 2500 is K4999. The even
        // key just below it must be gone.
        const int i = 2 * p - 1;
        ASSERT_EQ(*c.At(p).key, "K" + QByteArray::number(i));
        ASSERT_EQ(c.Text("K" + QByteArray::number(i)), QByteArray::number(i * 10));
        ASSERT_FALSE(c.Exists("K" + QByteArray::number(i - 1)));
    }
    int walked = 0;
    for (const auto& e : c) {
        // walked counts from 0, so the first entry is (2 * 0 + 1) * 10 = 10.
        ASSERT_EQ(e.Text(), QByteArray::number((2 * walked + 1) * 10));
        ++walked;
    }
    EXPECT_EQ(walked, n / 2);
    c.Add("again", "K0");
    EXPECT_EQ(*c.At(c.Count()).key, "K0");
}

TEST(KeyedContainer, SetAddsOrReplacesAndValueOfAnAbsentNameIsNothing)
{
    KeyedContainer lists;
    EXPECT_FALSE(lists.Exists("D_USER1"));
    // An absent name gives null and raises no error, unlike ZRVCollection::Object.
    EXPECT_EQ(lists.Value("D_USER1"), nullptr);

    auto first = std::make_shared<ZRVCollection>();
    first->Add("a");
    lists.Set("D_USER1", first);
    EXPECT_TRUE(lists.Exists("D_USER1"));
    // Compares the pointers: the container hands back the same collection, not a copy of it.
    EXPECT_EQ(lists.Value("D_USER1"), first);

    auto second = std::make_shared<ZRVCollection>();
    lists.Set("D_USER1", second);
    EXPECT_EQ(lists.Value("D_USER1"), second);
    EXPECT_EQ(first->Count(), 1);  // replacing does not touch the old collection

    // Names are exact; callers trim them first.
    EXPECT_FALSE(lists.Exists("d_user1"));
    EXPECT_FALSE(lists.Exists("D_USER1 "));

    // A stored null counts as present, so Exists is needed to tell it from an absent name.
    lists.Set("EMPTY", nullptr);
    EXPECT_TRUE(lists.Exists("EMPTY"));
    EXPECT_EQ(lists.Value("EMPTY"), nullptr);
}

}  // namespace
