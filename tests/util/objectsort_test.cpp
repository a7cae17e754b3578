/*
 * Checks the sorting of object arrays by one or more named properties, through DoSortObjectArray
 * and the collection form SortObjectArray. Each test builds Things whose ids record their starting
 * place, sorts them in place and compares the ids with the expected sequence. Failures are watched
 * through three channels that the fixture sets up: captured status lines, a count of error dialogs
 * and the failures held by the kernel's asserter. Captured lines and the dialog count build up
 * within a test, so a test with several steps clears the lines or expects the running total.
 */
#include "TestSupport.h"

#include "errortrap/DavuZedi.h"
#include "platform/kernel/Kernel.h"
#include "util/MStringSortRoutines.h"
#include "util/Status.h"
#include "util/UtilState.h"

#include <QRegularExpression>

#include <map>
#include <random>

using namespace util;

namespace {

// An object with named properties; a property may be missing or fail when read.
class Thing : public PropertyByName {
public:
    explicit Thing(QString id, std::map<QString, QVariant> properties = {})
        : id_(std::move(id)), properties_(std::move(properties))
    {
    }
    // "Id" is answered from id_ before the map is searched, so a map entry of that name would not
    // be seen. "Failing" raises error 5 and an unknown name raises 438. The last return relies on
    // rt::Raise not coming back, as the iterator would otherwise be the end of the map.
    QVariant GetProperty(const QString& name) const override
    {
        if (name == QLatin1String("Id"))
            return id_;
        if (name == QLatin1String("Failing"))
            rt::Raise(5);
        auto it = properties_.find(name);
        if (it == properties_.end())
            rt::Raise(438);
        return it->second;
    }
    const QString& Id() const { return id_; }

private:
    QString id_;
    std::map<QString, QVariant> properties_;
};

using ThingPtr = std::shared_ptr<Thing>;

ThingPtr MakeThing(const QString& id, std::map<QString, QVariant> properties = {})
{
    return std::make_shared<Thing>(id, std::move(properties));
}

// The lower bound is the index of the first item: two things with lower 1 stand at 1 and 2.
ObjectArray ArrayOf(const std::vector<ThingPtr>& things, int32_t lower = 0)
{
    QList<std::shared_ptr<PropertyByName>> items;
    for (const auto& t : things)
        items << t;
    return ObjectArray(items, lower);
}

QStringList Ids(const ObjectArray& array)
{
    QStringList out;
    for (const auto& item : array.Items())
        out << (item ? static_cast<const Thing*>(item.get())->Id() : QStringLiteral("<none>"));
    return out;
}

// Things with one property "Value", identified by position letter.
ObjectArray Values(const QList<QVariant>& values)
{
    std::vector<ThingPtr> things;
    // The letter follows the starting index: 0 gives p, 1 gives q, 3 gives s. After a sort the ids
    // therefore tell where each value came from, even for equal values.
    for (qsizetype i = 0; i < values.size(); ++i)
        things.push_back(MakeThing(QString(QChar(static_cast<char16_t>(u'p' + i))), {{QStringLiteral("Value"), values[i]}}));
    return ArrayOf(things);
}

// Status lines shown, with trapping on and the dialog counted.
class ObjectSortTest : public ::testing::Test {
protected:
    // Handler, display level and display are set after the resets, so a reset cannot undo them.
    // Both lambdas hold the fixture's address, which is why TearDown replaces them before the
    // fixture goes.
    void SetUp() override
    {
        errortrap::ResetForTesting();
        errortrap::SetErrorDialogHandler([this] {
            ++dialogs;
            return int16_t(0);
        });
        util::ResetUtilForTesting();
        util::Util().intStatusDisplayLevel = 6;
        util::SetStatusDisplay([this](const QString& line) { shown << line; });
        kernel::Asserter().ClearFailures();
    }
    void TearDown() override
    {
        util::SetStatusDisplay({});
        util::ResetUtilForTesting();
        errortrap::SetErrorDialogHandler({});
        errortrap::ResetForTesting();
    }

    // The status lines that carry one of the sort's messages, in order, without the
    // trailing blanks the status line drops.
    QStringList SortLines() const
    {
        QStringList out;
        // The pattern is not anchored, so whatever stands before the message on the status line is
        // dropped, and the leftmost match takes an initial "Do" along.
        static const QRegularExpression message(QStringLiteral("(Do)?SortObjectArray.*"));
        for (const QString& line : shown) {
            const QRegularExpressionMatch m = message.match(line);
            if (m.hasMatch())
                out << m.captured(0).trimmed();
        }
        return out;
    }

    QStringList shown;
    int dialogs = 0;
};

// Three small arrays: no item, one null item and one real item. The first two are reported on the
// status line without a dialog and keep their count; the third is silently left as it is.
TEST_F(ObjectSortTest, EmptyAndOneItemArrays)
{
    ObjectArray empty;
    DoSortObjectArray(empty, "Value", "Yes", "Yes");
    EXPECT_EQ(SortLines(), (QStringList{"SortObjectArray Incoming array null", "SortObjectArray Error:"}));
    EXPECT_EQ(empty.Count(), 0);

    shown.clear();
    ObjectArray none(QList<std::shared_ptr<PropertyByName>>{nullptr}, 0);
    DoSortObjectArray(none, "Value", "Yes", "Yes");
    EXPECT_EQ(SortLines(), (QStringList{"SortObjectArray Incoming array has one item (0) which is empty",
                                        "SortObjectArray Error:"}));
    EXPECT_EQ(none.Count(), 1);

    shown.clear();
    ObjectArray one = Values({"x"});
    // A copy of the shared pointers; comparing it later shows that the very same object is still
    // in place, not just an equal one.
    auto before = one.Items();
    DoSortObjectArray(one, "Value", "Yes", "Yes");
    EXPECT_TRUE(SortLines().isEmpty());
    EXPECT_EQ(one.Items(), before);
    EXPECT_EQ(dialogs, 0);
}

// Bounds 1 to 0: the one-item test reads a position that is not there.
TEST_F(ObjectSortTest, AnErrorBeforeTheCopyGoesToTheHandlerOrTheCaller)
{
    ObjectArray odd(QList<std::shared_ptr<PropertyByName>>{}, 1);
    DoSortObjectArray(odd, "Value", "Yes", "Yes");
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(SortLines().isEmpty());

    // With fsDisabled at -1 the same failure no longer reaches the dialog handler: the count stays
    // at 1, and DoSortObjectArray shows a status line instead.
    errortrap::DavuZedi().fsDisabled = -1;
    DoSortObjectArray(odd, "Value", "Yes", "Yes");
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(SortLines(), QStringList{"DoSortObjectArray - Problem setting sort paramaters"});
}

// The empty array produces messages at level 6, so silence here comes from the levels. The raw
// list is checked, so a line of another origin would fail the test too.
TEST_F(ObjectSortTest, NoStatusMessagesWhileBothLevelsAreBelowZero)
{
    util::Util().intStatusDisplayLevel = -1;
    util::Util().intStatusLogLevel = -1;
    ObjectArray empty;
    DoSortObjectArray(empty, "Value", "Yes", "Yes");
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(ObjectSortTest, SingleKeyCases)
{
    struct Case {
        QList<QVariant> values;
        const char* alpha;
        const char* ascending;
        QStringList order;  // ids, p for the first value, q for the second, ...
    };
    // In the last case plain character order decides: Z is U+005A and the accented capital E is
    // U+00C9, so the upper-cased "zed" comes first, where a dictionary would put it last.
    const Case cases[] = {
        // Upper-cased text keys: "A" and "a" are equal and keep their places here.
        {{"b", "A", "a"}, "Yes", "Yes", {"q", "r", "p"}},
        {{"10", "9"}, "Yes", "Yes", {"p", "q"}},     // as text "10" comes first
        {{"10", "9"}, "No", "Yes", {"q", "p"}},      // as numbers 9 first
        {{"10", "9"}, "YES", "Yes", {"q", "p"}},     // not exactly "Yes": a number
        {{"9", "10"}, "No", "yes", {"q", "p"}},      // not exactly "Yes": descending
        // 12 followed by letters is 12, letters alone 0, "1 2" is 12.
        {{"12abc", "x", "1 2", "11"}, "No", "Yes", {"q", "s", "r", "p"}},  // the exchanges swap the equal 12s
        {{QVariant(2.5), QVariant(-1), QVariant(true)}, "No", "Yes", {"q", "r", "p"}},
        {{QByteArray("\xe9t\xe9"), QString("\u00c9T\u00c9"), QString("zed")}, "Yes", "Yes", {"r", "q", "p"}},
    };
    for (const Case& c : cases) {
        ObjectArray a = Values(c.values);
        DoSortObjectArray(a, "Value", c.alpha, c.ascending);
        EXPECT_EQ(Ids(a), c.order) << c.alpha << " " << c.ascending;
    }
    EXPECT_TRUE(SortLines().isEmpty());
}

// Calls SortObjectArray directly with an empty collection, because DoSortObjectArray asserts when
// the first field name is missing.
TEST_F(ObjectSortTest, WithoutKeysNothingMoves)
{
    ObjectArray a = Values({"c", "a", "b"});
    SortObjectArray(a, kernel::ZRVCollection());
    EXPECT_EQ(Ids(a), (QStringList{"p", "q", "r"}));
}

// The designer's preset groups: Group, GroupOption as text, then BeginColumn and EndColumn as numbers.
TEST_F(ObjectSortTest, PresetGroupsByFourKeys)
{
    auto group = [](const char* id, const char* g, const char* option, const char* begin, const char* end) {
        return MakeThing(QString::fromLatin1(id), {{"Group", QString::fromLatin1(g)},
                                                   {"GroupOption", QString::fromLatin1(option)},
                                                   {"BeginColumn", QString::fromLatin1(begin)},
                                                   {"EndColumn", QString::fromLatin1(end)}});
    };
    ObjectArray a = ArrayOf({
        group("1", "B", "I", "10", "12"),
        group("2", "A", "X", "1", "2"),
        group("3", "A", "I", "10", "20"),
        group("4", "", "", "5", "5"),
        group("5", "A", "I", "9", "30"),
        group("6", "A", "I", "10", "15"),
        group("7", "a", "", "3", "3"),
    });
    DoSortObjectArray(a, "Group", "Yes", "Yes", "GroupOption", "Yes", "Yes", "BeginColumn", "No", "Yes", "EndColumn",
                      "No", "Yes");
    EXPECT_EQ(Ids(a), (QStringList{"4", "7", "5", "6", "3", "2", "1"}));
    EXPECT_EQ(kernel::Asserter().FailureCount(), 0);
}

// G descends, so the y rows 4 and 2 lead; within each letter N ascends, giving 2 before 5 and then
// 1 before 3.
TEST_F(ObjectSortTest, EachKeyHasItsOwnDirection)
{
    auto row = [](const char* id, const char* g, int n) {
        return MakeThing(QString::fromLatin1(id), {{"G", QString::fromLatin1(g)}, {"N", n}});
    };
    ObjectArray a = ArrayOf({row("1", "x", 1), row("2", "y", 5), row("3", "x", 3), row("4", "y", 2)});
    DoSortObjectArray(a, "G", "Yes", "No", "N", "No", "Yes");
    EXPECT_EQ(Ids(a), (QStringList{"4", "2", "1", "3"}));
}

TEST_F(ObjectSortTest, KeyThreeWithoutKeyTwoIsNotUsed)
{
    auto row = [](const char* id, const char* g, const char* n) {
        return MakeThing(QString::fromLatin1(id), {{"G", QString::fromLatin1(g)}, {"N", QString::fromLatin1(n)}});
    };
    ObjectArray a = ArrayOf({row("1", "x", "2"), row("2", "x", "1")});
    // Both rows tie on G. Were N used as third key, row 2 with "1" would move ahead, as it does in
    // the next call, where N is the second key.
    DoSortObjectArray(a, "G", "Yes", "Yes", kNoSortValue, "Yes", "Yes", "N", "No", "Yes");
    EXPECT_EQ(Ids(a), (QStringList{"1", "2"}));
    DoSortObjectArray(a, "G", "Yes", "Yes", "N", "No", "Yes");
    EXPECT_EQ(Ids(a), (QStringList{"2", "1"}));
}

TEST_F(ObjectSortTest, UnreadablePropertiesAreEmptyOrZero)
{
    ObjectArray a = ArrayOf({
        MakeThing("has", {{"V", "5"}}),
        MakeThing("missing"),
        MakeThing("negative", {{"V", "-1"}}),
    });
    // As numbers the missing value counts as 0 and falls between -1 and 5. As text it is empty and
    // comes before "-1". The second sort starts from the order the first one left.
    DoSortObjectArray(a, "V", "No", "Yes");
    EXPECT_EQ(Ids(a), (QStringList{"negative", "missing", "has"}));
    DoSortObjectArray(a, "V", "Yes", "Yes");
    EXPECT_EQ(Ids(a), (QStringList{"missing", "negative", "has"}));

    // A null object, a property that raises and an unknown name all read as an empty string, and
    // none of them leaves a sort message.
    EXPECT_EQ(GetPropertyByName(nullptr, "V"), QVariant(QString()));
    Thing t("t");
    EXPECT_EQ(GetPropertyByName(&t, "Failing"), QVariant(QString()));
    EXPECT_EQ(GetPropertyByName(&t, "Nope"), QVariant(QString()));
    EXPECT_EQ(GetPropertyByName(&t, "Id"), QVariant(QStringLiteral("t")));
    EXPECT_TRUE(SortLines().isEmpty());
}

// The null in the second object cannot become a text key. Although "a" belongs before "b", the
// array keeps its order, so a failed sort leaves the caller's items where they were.
TEST_F(ObjectSortTest, AValueWithoutTextEndsTheSortWithItsError)
{
    ObjectArray a = ArrayOf({
        MakeThing("1", {{"V", "b"}}),
        MakeThing("2", {{"V", QVariant::fromValue(nullptr)}}),
        MakeThing("3", {{"V", "a"}}),
    });
    DoSortObjectArray(a, "V", "Yes", "Yes");
    EXPECT_EQ(Ids(a), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(SortLines(), QStringList{"SortObjectArray Error: Invalid use of Null"});
    EXPECT_EQ(dialogs, 0);
}

// Parameters are looked up by name with the key's number at the end. "No" for SortAlpha1 compares
// numbers and "No" for SortASC1 descends: 3, 2, 1, which is q, r, p.
TEST_F(ObjectSortTest, ParametersFromTheCollection)
{
    ObjectArray a = Values({"1", "3", "2"});
    kernel::ZRVCollection parms;
    parms.Add(QByteArray("Value"), "SortFieldName1");
    parms.Add(QByteArray("No"), "SortAlpha1");
    parms.Add(QByteArray("No"), "SortASC1");
    SortObjectArray(a, parms);
    EXPECT_EQ(Ids(a), (QStringList{"q", "r", "p"}));

    // A parameter that holds an object is no text: the sort ends with the error.
    kernel::ZRVCollection bad;
    bad.Add(std::make_shared<kernel::ZRVCollection>(), "SortFieldName1");
    ObjectArray b = Values({"2", "1"});
    SortObjectArray(b, bad);
    EXPECT_EQ(Ids(b), (QStringList{"p", "q"}));
    EXPECT_EQ(SortLines(), QStringList{"SortObjectArray Error: Type mismatch"});
}

TEST_F(ObjectSortTest, MissingFirstFieldNameIsAssertedAndSortsNothing)
{
    ObjectArray a = Values({"b", "a"});
    DoSortObjectArray(a, kNoSortValue, "Yes", "Yes");
    // Must be an ASSERT: the next lines read the last failure, which does not exist when the list
    // is empty.
    ASSERT_EQ(kernel::Asserter().FailureCount(), 1);
    EXPECT_EQ(kernel::Asserter().Failures().back().message, QStringLiteral("Missing SortFieldName1 value"));
    EXPECT_TRUE(kernel::Asserter().Failures().back().source.endsWith(QStringLiteral("MStringSortRoutines.DoSortObjectArray")));
    EXPECT_EQ(Ids(a), (QStringList{"p", "q"}));
}

TEST_F(ObjectSortTest, LowerBoundIsKept)
{
    ObjectArray a = ArrayOf({MakeThing("2", {{"V", "2"}}), MakeThing("1", {{"V", "1"}})}, 1);
    DoSortObjectArray(a, "V", "No", "Yes");
    EXPECT_EQ(a.LBound(), 1);
    EXPECT_EQ(Ids(a), (QStringList{"1", "2"}));
}

// Checks properties of the result instead of an exact order, since equal objects may change
// places. The fixed seed starts the same number sequence on each run.
TEST_F(ObjectSortTest, SortedPermutationOnRandomInput)
{
    std::mt19937 rng(42);
    // Six values for A and six letters for B make 36 pairs, so the run with 40 things is certain
    // to contain full duplicates.
    std::uniform_int_distribution<int> value(0, 5);
    for (int size : {2, 7, 40}) {
        std::vector<ThingPtr> things;
        for (int i = 0; i < size; ++i)
            things.push_back(MakeThing(QString::number(i), {{"A", value(rng)}, {"B", QString(QChar(u'a' + value(rng)))}}));
        ObjectArray a = ArrayOf(things);
        DoSortObjectArray(a, "A", "No", "No", "B", "Yes", "Yes");
        QStringList ids = Ids(a);
        QStringList expected;
        for (const auto& t : things)
            expected << t->Id();
        // Sorting both id lists removes the order from the comparison: what is left shows that no
        // object was lost or doubled.
        std::sort(ids.begin(), ids.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(ids, expected);
        // Neighbours are enough to prove the whole order: A must not rise, and where A is equal B
        // must not fall.
        for (int32_t i = 0; i + 1 < a.Count(); ++i) {
            const int a1 = a[i]->GetProperty("A").toInt();
            const int a2 = a[i + 1]->GetProperty("A").toInt();
            EXPECT_GE(a1, a2);
            if (a1 == a2) {
                EXPECT_LE(a[i]->GetProperty("B").toString(), a[i + 1]->GetProperty("B").toString());
            }
        }
    }
}

}  // namespace
