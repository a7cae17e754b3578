/*
 * Pins down a list of byte lines that is numbered from 1, allocates on the first Add and then
 * grows by a fixed step. The tests build a fresh list, drive it through its public calls and
 * compare counts, capacities, joined text and raised errors. Order matters for the capacity: an
 * initial value takes effect only while nothing is allocated, and Clear brings that state back.
 * Error number, source and description are compared exactly, so rewording one breaks a test.
 */
#include "TestSupport.h"

#include "platform/runtime/RuntimeError.h"
#include "util/StringBuilder.h"

#include <climits>

using util::StringBuilder;

namespace {

QByteArray Line(int n) { return "line " + QByteArray::number(n); }

// The error a step raises, whole; fails the test when it raises none.
rt::RuntimeError RaisedBy(const std::function<void()>& step)
{
    try {
        step();
    } catch (const rt::RuntimeError& e) {
        return e;
    }
    // ADD_FAILURE records the failure and carries on, so a value must still be returned. Number 0
    // matches none of the errors expected here.
    ADD_FAILURE() << "no error raised";
    return rt::RuntimeError(0);
}

TEST(StringBuilder, NewBuilderIsEmptyAndUnallocated)
{
    StringBuilder sb;
    EXPECT_EQ(sb.lCount(), 0);
    EXPECT_EQ(sb.lCapacity(), 0);
    EXPECT_EQ(sb.TotalStringLength(), 0);
    EXPECT_EQ(sb.ToString(), QByteArray());
    EXPECT_EQ(sb.ToDelimitedString("\r\n"), QByteArray());
    EXPECT_TRUE(sb.Items().isEmpty());
    EXPECT_EQ(testsupport::ErrorOf([&] { sb.Item(1); }), rt::ClassError(1002));
}

// The 10001st line raises the capacity to 20000 and the 20001st to 30000, where doubling would
// have reached 40000. Reading back all 25000 lines afterwards shows that both growths kept the
// contents.
TEST(StringBuilder, CapacityGrowsByTenThousandAndLinesSurviveGrowth)
{
    StringBuilder sb;
    sb.Add(Line(1));
    EXPECT_EQ(sb.lCapacity(), 10000);
    for (int i = 2; i <= 10000; ++i)
        sb.Add(Line(i));
    EXPECT_EQ(sb.lCapacity(), 10000);
    sb.Add(Line(10001));
    EXPECT_EQ(sb.lCapacity(), 20000);
    for (int i = 10002; i <= 25000; ++i)
        sb.Add(Line(i));
    EXPECT_EQ(sb.lCapacity(), 30000) << "linear, never doubled";
    ASSERT_EQ(sb.lCount(), 25000);
    for (int i = 1; i <= 25000; ++i)
        ASSERT_EQ(sb.Item(i), Line(i)) << "line " << i;
}

TEST(StringBuilder, IndexOutsideTheLinesRaisesTheClassErrors)
{
    StringBuilder sb;
    sb.Add("a");
    sb.Add("b");
    // With two lines the valid indexes are 1 and 2. 0 and 3 are the nearest misses, and the two
    // extremes would catch index arithmetic that overflows before the range check.
    for (int32_t index : {0, 3, -1, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(index);
        const rt::RuntimeError read = RaisedBy([&] { sb.Item(index); });
        // The low part 3EA is 1002, the class error a read raises; a write raises 3E9, which is
        // 1001. The cast is needed because the literal does not fit a signed 32-bit number as a
        // positive value.
        EXPECT_EQ(read.Number(), static_cast<int32_t>(0x800403EA));
        EXPECT_EQ(read.Source(), QStringLiteral("StringBuilder->TheLine"));
        EXPECT_EQ(read.Description(), QStringLiteral("Index out of bounds"));
        const rt::RuntimeError write = RaisedBy([&] { sb.SetItem(index, "x"); });
        EXPECT_EQ(write.Number(), static_cast<int32_t>(0x800403E9));
        EXPECT_EQ(write.Source(), QStringLiteral("StringBuilder->Set_TheLine"));
        EXPECT_EQ(write.Description(), QStringLiteral("Index out of bounds"));
    }
    EXPECT_EQ(sb.ToDelimitedString(","), QByteArray("a,b")) << "a failed write changes nothing";
}

// The total adds up what Add received and is not recomputed by SetItem. After "abc" is overwritten
// with nothing it still says 3 while the joined text is empty, so it must not be used as the
// length of the result.
TEST(StringBuilder, WritingALineLeavesTheTotalLengthAlone)
{
    StringBuilder sb;
    sb.Add("abc");
    sb.SetItem(1, QByteArray());
    EXPECT_EQ(sb.TotalStringLength(), 3);
    EXPECT_EQ(sb.ToString(), QByteArray());
    sb.SetItem(1, "longer line");
    EXPECT_EQ(sb.TotalStringLength(), 3);
    EXPECT_EQ(sb.Item(1), QByteArray("longer line"));
    EXPECT_EQ(sb.lCount(), 1);
}

TEST(StringBuilder, InitialCapacityCountsOnlyBeforeTheFirstAdd)
{
    StringBuilder sb;
    sb.SetInitialCapacity(5);
    EXPECT_EQ(sb.lCapacity(), 0) << "nothing is allocated before the first Add";
    sb.Add("1");
    EXPECT_EQ(sb.lCapacity(), 5);
    for (int i = 2; i <= 5; ++i)
        sb.Add(QByteArray::number(i));
    EXPECT_EQ(sb.lCapacity(), 5);
    sb.Add("6");
    // Growth adds the fixed 10000 to whatever is there, 5 + 10000, and does not depend on the
    // initial value.
    EXPECT_EQ(sb.lCapacity(), 10005);

    // Once allocated, any value is ignored, even one that would be refused.
    EXPECT_EQ(testsupport::ErrorOf([&] { sb.SetInitialCapacity(0); }), 0);
    EXPECT_EQ(testsupport::ErrorOf([&] { sb.SetInitialCapacity(50000); }), 0);
    EXPECT_EQ(sb.lCapacity(), 10005);
    EXPECT_EQ(sb.ToString(), QByteArray("123456"));
}

TEST(StringBuilder, InitialCapacityOfZeroOrLessIsRefused)
{
    for (int32_t capacity : {0, -1, INT_MIN}) {
        SCOPED_TRACE(capacity);
        StringBuilder sb;
        const rt::RuntimeError e = RaisedBy([&] { sb.SetInitialCapacity(capacity); });
        EXPECT_EQ(e.Number(), static_cast<int32_t>(0x800403EB));
        // The source names GLArrayList here, while the index errors name StringBuilder. Both are
        // compared as they stand.
        EXPECT_EQ(e.Source(), QStringLiteral("GLArrayList->SetInitialCapacity"));
        EXPECT_EQ(e.Description(), QStringLiteral("The Initial Capacity must greater than zero."));
        sb.Add("x");
        EXPECT_EQ(sb.lCapacity(), 10000) << "a refused value leaves the default";
    }
}

TEST(StringBuilder, ClearStartsAfreshWithTheDefaultCapacity)
{
    StringBuilder sb;
    sb.SetInitialCapacity(5);
    sb.Add("abc");
    sb.Add("de");
    sb.Clear();
    EXPECT_EQ(sb.lCount(), 0);
    EXPECT_EQ(sb.lCapacity(), 0);
    EXPECT_EQ(sb.TotalStringLength(), 0);
    EXPECT_EQ(testsupport::ErrorOf([&] { sb.Item(1); }), rt::ClassError(1002));
    // The initial capacity of 5 does not survive the Clear: the next Add allocates the default
    // 10000.
    sb.Add("f");
    EXPECT_EQ(sb.lCapacity(), 10000);
    EXPECT_EQ(sb.TotalStringLength(), 1);
    EXPECT_EQ(sb.Item(1), QByteArray("f"));

    // A Clear also lets the initial capacity be set again.
    sb.Clear();
    sb.SetInitialCapacity(2);
    sb.Add("g");
    EXPECT_EQ(sb.lCapacity(), 2);
}

TEST(StringBuilder, JoinsPutTheDelimiterOnlyBetweenLines)
{
    StringBuilder sb;
    sb.Add("a");
    sb.Add("b");
    sb.Add("c");
    EXPECT_EQ(sb.ToString(), QByteArray("abc"));
    EXPECT_EQ(sb.ToDelimitedString("|"), QByteArray("a|b|c"));
    EXPECT_EQ(sb.ToDelimitedString(QByteArray()), QByteArray("abc"));
    EXPECT_EQ(sb.Items(), (QList<QByteArray>{"a", "b", "c"}));

    StringBuilder one;
    one.Add("only");
    EXPECT_EQ(one.ToDelimitedString("\r\n"), QByteArray("only"));

    // Empty lines still get their delimiters; host bytes pass untouched.
    StringBuilder host;
    // The length is given explicitly because the first byte is zero; without it the literal would
    // be read as an empty string.
    const QByteArray binary("\x00\xff\x0c\x80 x", 6);
    host.Add(QByteArray());
    host.Add(binary);
    host.Add(QByteArray());
    // Three lines get two delimiters, and since the outer lines are empty the result begins and
    // ends with one. The total length below counts the 6 bytes of the lines and no delimiters.
    EXPECT_EQ(host.ToDelimitedString("\r\n"), QByteArray("\r\n") + binary + QByteArray("\r\n"));
    EXPECT_EQ(host.ToString(), binary);
    EXPECT_EQ(host.TotalStringLength(), 6);
}

TEST(StringBuilder, LinesAreCopiesInAndOut)
{
    StringBuilder sb;
    QByteArray source("first");
    sb.Add(source);
    // QByteArray shares its data until one side writes, so each copy is modified here to prove
    // that the write does not reach the builder.
    source[0] = 'F';
    EXPECT_EQ(sb.Item(1), QByteArray("first"));

    QByteArray read = sb.Item(1);
    read[0] = 'X';
    EXPECT_EQ(sb.Item(1), QByteArray("first"));

    // The list is taken before SetItem and Add, so it must show neither of them, and the edit to
    // its first entry must not show up in the builder.
    QList<QByteArray> items = sb.Items();
    items[0][0] = 'Y';
    sb.SetItem(1, "changed");
    sb.Add("second");
    EXPECT_EQ(items, (QList<QByteArray>{"Yirst"})) << "the list is the builder's lines at the time";
    EXPECT_EQ(sb.ToString(), QByteArray("changedsecond"));
}

}  // namespace
