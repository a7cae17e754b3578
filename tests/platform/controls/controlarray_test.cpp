/*
 * Checks that a control array names each member after the array and its index, that a signal
 * connected once for the whole array arrives with the sender's index, and that such a name splits
 * back into its two parts.
 */
#include "TestSupport.h"

#include "platform/controls/ControlArray.h"

#include <QCheckBox>

namespace {

TEST(ControlArray, MembersNamedWithIndexAndEventsCarryIt)
{
    QWidget form;
    controls::ControlArray<QCheckBox> chk(QStringLiteral("chkOption"));
    chk.Add(0, new QCheckBox(&form));
    chk.Add(3, new QCheckBox(&form));
    std::vector<std::pair<int, bool>> events;
    chk.ConnectIndexed(&QCheckBox::toggled, &form, [&](int index, bool on) { events.emplace_back(index, on); });

    auto* third = testsupport::FindControl<QCheckBox>(&form, QStringLiteral("chkOption(3)"));
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third, chk(3));
    // Indexes may have gaps: 1 was not added between 0 and 3, and asking for it gives null.
    EXPECT_EQ(chk(1), nullptr);
    third->setChecked(true);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], std::make_pair(3, true));
}

TEST(ControlArray, NamesParse)
{
    auto parsed = controls::ParseControlArrayName(QStringLiteral("sbrMain(1)"));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->name, QStringLiteral("sbrMain"));
    EXPECT_EQ(parsed->index, 1);
    EXPECT_FALSE(controls::ParseControlArrayName(QStringLiteral("sbrMain")));
    EXPECT_FALSE(controls::ParseControlArrayName(QStringLiteral("(2)")));
}

}  // namespace
