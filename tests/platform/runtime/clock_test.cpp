#include "TestSupport.h"

#include "platform/runtime/App.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Events.h"
#include "platform/runtime/RuntimeError.h"

#include <QTimer>
#include <optional>

namespace {

TEST(Clock, TestClockDrivesMonotonicWallAndTimer)
{
    rt::ScopedTestClock clock(QDateTime(QDate(2026, 3, 1), QTime(23, 59, 59, 500)));
    const int64_t start = rt::MonotonicMs();
    EXPECT_FLOAT_EQ(rt::Timer(), 86399.5f);
    clock->Advance(1000);
    // Midnight: the wall clock wraps, the monotonic clock does not.
    EXPECT_EQ(rt::MonotonicMs() - start, 1000);
    EXPECT_EQ(rt::WallNow(), QDateTime(QDate(2026, 3, 2), QTime(0, 0, 0, 500)));
    EXPECT_FLOAT_EQ(rt::Timer(), 0.5f);
}

TEST(Clock, SystemClockRestoredAfterTest)
{
    {
        rt::ScopedTestClock clock;
        EXPECT_EQ(rt::WallNow().date(), QDate(2026, 1, 15));
    }
    EXPECT_LE(qAbs(rt::WallNow().secsTo(QDateTime::currentDateTime())), 5);
}

TEST(Events, WaitLoopUnderTestClockEndsWithoutRealTime)
{
    rt::ScopedTestClock clock;
    const int64_t due = rt::MonotonicMs() + 120000;
    int pumps = 0;
    while (rt::MonotonicMs() < due) {
        rt::PumpBriefly(50);
        ++pumps;
    }
    EXPECT_EQ(pumps, 2400);
}

// While another process is awaited the pump waits for real and the test clock stands: a
// wait for a slow peer cannot run down on it. The wait ended, or the close begun, the clock
// moves on by itself again.
TEST(Events, TheTestClockStandsWhileAnotherProcessIsAwaited)
{
    rt::ScopedTestClock clock;
    bool answered = false;
    std::optional<rt::PeerWait> awaited(std::in_place, [&] { return !answered; });
    // The peer answers after a little real time; the pumps meanwhile move nothing.
    QTimer::singleShot(30, [&] { answered = true; });
    const int64_t start = rt::MonotonicMs();
    int pumps = 0;
    while (!answered) {
        rt::PumpBriefly(50);
        ++pumps;
    }
    EXPECT_EQ(rt::MonotonicMs(), start) << pumps << " pumps";
    rt::PumpBriefly(50);
    EXPECT_EQ(rt::MonotonicMs(), start + 50) << "answered: the clock moves on";

    // Held for its whole life without a question; not once the close has begun.
    answered = false;
    awaited.reset();
    rt::PeerWait held;
    rt::PumpBriefly(10);
    EXPECT_EQ(rt::MonotonicMs(), start + 50);
    rt::SetClosingQuery([] { return true; });
    rt::PumpBriefly(10);
    rt::SetClosingQuery(nullptr);
    EXPECT_EQ(rt::MonotonicMs(), start + 60);
}

TEST(Events, PumpRunsPostedWork)
{
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    rt::DoEvents();
    EXPECT_TRUE(ran);
}

TEST(Events, EndProcessReachesTheHandler)
{
    try {
        rt::EndProcess(3);
        ADD_FAILURE() << "EndProcess returned";
    } catch (const testsupport::ProcessEnded& e) {
        EXPECT_EQ(e.status, 3);
    }
}

TEST(RuntimeErrors, NumbersTextsAndClassErrors)
{
    rt::RuntimeError e(6);
    EXPECT_EQ(e.Description(), QStringLiteral("Overflow"));
    EXPECT_EQ(rt::RuntimeError(91).Description(), QStringLiteral("Object variable or With block variable not set"));
    EXPECT_EQ(rt::ClassError(1001), static_cast<int32_t>(0x800403E9u));
    rt::RuntimeError own(rt::ClassError(3000), QStringLiteral("CSocketPVRT"), QStringLiteral("Server not specified."));
    EXPECT_EQ(own.Description(), QStringLiteral("Server not specified."));
    EXPECT_EQ(own.WithStep(4).Step(), 4);
    EXPECT_EQ(rt::RuntimeError(12345).Description(), QStringLiteral("Application-defined or object-defined error"));
}

TEST(App, NameFolderAndVersion)
{
    EXPECT_EQ(rt::App().Title, QStringLiteral("Skarnel"));
    EXPECT_FALSE(rt::App().Path.isEmpty());
    EXPECT_FALSE(rt::App().Path.endsWith(QLatin1Char('/')));
    EXPECT_EQ(rt::App().EXEName, QStringLiteral("test_runtime"));
    EXPECT_GE(rt::App().Major, 1);
}

}  // namespace
