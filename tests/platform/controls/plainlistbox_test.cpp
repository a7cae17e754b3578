// The plain list box: its order, item data, the two selection modes and when it raises Click.

#include "TestSupport.h"

#include "platform/controls/PlainListBox.h"

#include <QApplication>
#include <QPoint>
#include <QStringList>
#include <QTest>

namespace {

using controls::PlainListBox;
using testsupport::ErrorOf;

QStringList Texts(const PlainListBox& box)
{
    QStringList texts;
    for (int i = 0; i < box.ListCount(); ++i)
        texts << box.List(i);
    return texts;
}

void ClickOn(PlainListBox& box, int index)
{
    const QPoint at = box.visualItemRect(box.item(index)).center();
    QTest::mouseClick(box.viewport(), Qt::LeftButton, {}, at);
}

TEST(PlainListBox, SortedIgnoringCaseWithItemDataFollowingTheEntry)
{
    PlainListBox box(PlainListBox::Selection::SimpleMultiple, true);
    struct Add {
        const char* text;
        int32_t data;
        int at;  // where it lands at that moment
    };
    const Add adds[] = {{"mike", 1, 0}, {"Alice", 2, 0}, {"bob     ", 3, 1}, {"BOB", 4, 1}, {"zed", 5, 4}, {"alice", 6, 1}};
    for (const Add& a : adds)
        EXPECT_EQ(box.AddItem(QString::fromLatin1(a.text), a.data), a.at) << a.text;
    // Equal texts (case ignored) keep the order they came in; trailing blanks are kept and
    // sort after the shorter text.
    EXPECT_EQ(Texts(box), (QStringList{"Alice", "alice", "BOB", "bob     ", "mike", "zed"}));
    const int32_t data[] = {2, 6, 4, 3, 1, 5};
    for (int i = 0; i < box.ListCount(); ++i)
        EXPECT_EQ(box.ItemData(i), data[i]) << i;

    PlainListBox unsorted(PlainListBox::Selection::Single, false);
    unsorted.AddItem(QStringLiteral("b"));
    EXPECT_EQ(unsorted.AddItem(QStringLiteral("a")), 1);
}

TEST(PlainListBox, OutOfRangeNumbersRaise)
{
    PlainListBox box(PlainListBox::Selection::SimpleMultiple, true);
    box.AddItem(QStringLiteral("one"));
    EXPECT_EQ(ErrorOf([&] { (void)box.List(1); }), 381);
    EXPECT_EQ(ErrorOf([&] { (void)box.ItemData(-1); }), 381);
    EXPECT_EQ(ErrorOf([&] { box.SetSelected(1, true); }), 381);
    EXPECT_EQ(ErrorOf([&] { box.RemoveItem(2); }), 381);
    EXPECT_EQ(ErrorOf([&] { box.SetListIndex(1); }), 380);
    EXPECT_EQ(ErrorOf([&] { box.SetListIndex(-1); }), 0);
}

TEST(PlainListBox, SelectionModes)
{
    PlainListBox multi(PlainListBox::Selection::SimpleMultiple, true);
    PlainListBox single(PlainListBox::Selection::Single, true);
    for (PlainListBox* box : {&multi, &single})
        for (const char* t : {"a", "b", "c"})
            box->AddItem(QString::fromLatin1(t));
    for (PlainListBox* box : {&multi, &single}) {
        box->SetSelected(0, true);
        box->SetSelected(2, true);
    }
    EXPECT_EQ(multi.SelCount(), 2);
    EXPECT_TRUE(multi.Selected(0));
    EXPECT_EQ(single.SelCount(), 1);
    EXPECT_FALSE(single.Selected(0));
    EXPECT_TRUE(single.Selected(2));
    // An entry sorted in before the selected one: choosing another still lets go of it.
    single.AddItem(QStringLiteral("a0"));
    EXPECT_TRUE(single.Selected(3));
    single.SetSelected(0, true);
    EXPECT_EQ(single.SelCount(), 1);
    EXPECT_FALSE(single.Selected(3));
    EXPECT_TRUE(single.Selected(0));
    // Moving the current entry leaves the selection alone.
    multi.SetListIndex(1);
    EXPECT_EQ(multi.ListIndex(), 1);
    EXPECT_FALSE(multi.Selected(1));
    EXPECT_EQ(multi.SelCount(), 2);
}

TEST(PlainListBox, ClickIsRaisedOncePerChange)
{
    PlainListBox box(PlainListBox::Selection::SimpleMultiple, true);
    box.resize(200, 200);
    box.show();
    int clicks = 0;
    QObject::connect(&box, &PlainListBox::Click, [&] { ++clicks; });
    for (const char* t : {"a", "b", "c"})
        box.AddItem(QString::fromLatin1(t));
    box.RemoveItem(2);
    box.AddItem(QStringLiteral("c"));
    EXPECT_EQ(clicks, 0) << "adding and removing";

    box.SetSelected(1, true);
    EXPECT_EQ(clicks, 1);
    box.SetSelected(1, true);
    EXPECT_EQ(clicks, 1) << "no change, no Click";
    box.SetListIndex(2);
    EXPECT_EQ(clicks, 2);

    // A person's click toggles the entry, makes it current, and is heard once.
    ClickOn(box, 0);
    EXPECT_EQ(clicks, 3);
    EXPECT_TRUE(box.Selected(0));
    EXPECT_TRUE(box.Selected(1));
    EXPECT_EQ(box.ListIndex(), 0);
    ClickOn(box, 0);
    EXPECT_EQ(clicks, 4);
    EXPECT_FALSE(box.Selected(0));

    box.Clear();
    EXPECT_EQ(clicks, 4);
    EXPECT_EQ(box.ListCount(), 0);
}

}  // namespace
