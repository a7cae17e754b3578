/*
 * Checks how an Assertion treats failed checks: it stores them with message, source and time,
 * hands them to an optional sink, and limits how many it keeps while counting them all. Tests that
 * record failures build their own Assertion, so none depends on another's state. The sink lambdas
 * capture locals by reference, so those must outlive the Assert calls.
 */
#include "platform/kernel/Kernel.h"
#include "platform/runtime/Clock.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

using kernel::Assertion;
using kernel::FailedCheck;

TEST(Assertion, KeepsFailedChecksWithTimeAndHandsThemToTheSink)
{
    rt::ScopedTestClock clock(QDateTime(QDate(2026, 3, 5), QTime(14, 15, 3)));
    Assertion a;
    std::vector<FailedCheck> sunk;
    a.SetSink([&](const FailedCheck& check) { sunk.push_back(check); });

    a.Assert(true, "never kept", "skarnel.MFProxy.AddSettingsRequest");
    a.Assert(false, "Value longer than 128", "skarnel.MFProxy.AddSettingsUpdate");
    // Moving the clock between failures shows the time is taken at each Assert: 14:15:03, then
    // 14:15:09.
    clock->SetWall(QDateTime(QDate(2026, 3, 5), QTime(14, 15, 9)));
    a.Assert(false, "second", "src");

    ASSERT_EQ(a.Failures().size(), 2u);
    EXPECT_EQ(a.Failures()[0].message, "Value longer than 128");
    EXPECT_EQ(a.Failures()[0].source, "skarnel.MFProxy.AddSettingsUpdate");
    EXPECT_EQ(a.Failures()[0].time, QDateTime(QDate(2026, 3, 5), QTime(14, 15, 3)));
    EXPECT_EQ(a.Failures()[1].time, QDateTime(QDate(2026, 3, 5), QTime(14, 15, 9)));
    ASSERT_EQ(sunk.size(), 2u);
    EXPECT_EQ(sunk[1].message, "second");

    a.ClearFailures();
    EXPECT_TRUE(a.Failures().empty());
    EXPECT_EQ(a.FailureCount(), 0);
}

TEST(Assertion, CallerGoesOnWhateverTheSinkDoes)
{
    Assertion a;
    int calls = 0;
    a.SetSink([&](const FailedCheck&) {
        ++calls;
        throw std::runtime_error("log broke");
    });
    a.Assert(false, "one", "src");
    a.Assert(false, "two", "src");
    // The second call shows that a throwing sink stays installed and is not mistaken for one still
    // running.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(a.Failures().size(), 2u);

    // A sink that fails a check itself: the nested check is kept, not sunk again.
    calls = 0;
    a.SetSink([&](const FailedCheck&) {
        ++calls;
        a.Assert(false, "from the sink", "log");
    });
    a.Assert(false, "three", "src");
    EXPECT_EQ(calls, 1);
    // The nested check comes last because "three" is stored before the sink runs.
    EXPECT_EQ(a.Failures().back().message, "from the sink");

    // Without a sink the checks are still kept.
    a.SetSink({});
    a.Assert(false, "four", "src");
    EXPECT_EQ(a.Failures().back().message, "four");
}

TEST(Assertion, KeepsOnlyTheMostRecentChecksButCountsAll)
{
    Assertion a;
    const long long total = Assertion::kKeptChecks + 5;
    for (long long i = 0; i < total; ++i)
        a.Assert(false, QString::number(i), "src");
    EXPECT_EQ(a.Failures().size(), Assertion::kKeptChecks);
    // Numbering starts at 0, so the five surplus checks, "0" to "4", were dropped from the front.
    EXPECT_EQ(a.Failures().front().message, "5");
    EXPECT_EQ(a.FailureCount(), total);
}

TEST(Assertion, TheKernelHasOneAssertionObject)
{
    EXPECT_EQ(&kernel::Asserter(), &kernel::Asserter());
}

}  // namespace
