/*
 * Routes time queries to an installed clock, or to a system clock built on first use when g_clock
 * is null.
 */
#include "platform/runtime/Clock.h"

#include <QElapsedTimer>

namespace rt {

namespace {

class SystemClock : public Clock {
public:
    SystemClock() { timer_.start(); }
    int64_t MonotonicMs() const override { return timer_.elapsed(); }
    QDateTime WallNow() const override { return QDateTime::currentDateTime(); }

private:
    QElapsedTimer timer_;
};

SystemClock& System()
{
    static SystemClock clock;
    return clock;
}

Clock* g_clock = nullptr;

}  // namespace

Clock& CurrentClock() { return g_clock ? *g_clock : System(); }
void SetClock(Clock* clock) { g_clock = clock; }

int64_t MonotonicMs() { return CurrentClock().MonotonicMs(); }
QDateTime WallNow() { return CurrentClock().WallNow(); }

// For example, 10:30:00 gives 37800.0; a float that large moves in steps of about 4 ms.
float Timer()
{
    const QTime t = WallNow().time();
    return static_cast<float>(t.msecsSinceStartOfDay()) / 1000.0f;
}

TestClock::TestClock(QDateTime start) : wall_(std::move(start)) {}

// Both times move together, so intervals and displayed times agree.
void TestClock::Advance(int64_t ms)
{
    mono_ += ms;
    wall_ = wall_.addMSecs(ms);
}

bool TestClock::AdvanceOnPump(int ms)
{
    if (!advanceOnPump_)
        return false;
    Advance(ms);
    return true;
}

// previous_ takes the old clock before SetClock replaces it, so nested scopes must end in reverse
// order.
ScopedTestClock::ScopedTestClock(QDateTime start) : clock_(std::move(start)), previous_(g_clock)
{
    SetClock(&clock_);
}

ScopedTestClock::~ScopedTestClock() { SetClock(previous_); }

}  // namespace rt
