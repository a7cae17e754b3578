#pragma once
// Time sources. Every wait, due time and interval reads MonotonicMs(); wall time
// (Now, Timer) is only for texts shown or written. Tests swap in a TestClock.

#include <QDateTime>
#include <cstdint>

namespace rt {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds on a clock that never goes back and ignores midnight.
    virtual int64_t MonotonicMs() const = 0;
    // Local wall-clock time.
    virtual QDateTime WallNow() const = 0;
    // Whether the event pump's brief waits move this clock on instead of sleeping.
    virtual bool MovesOnPump() const { return false; }
    // Called by the event pump for each brief wait; a test clock moves on instead of sleeping.
    virtual bool AdvanceOnPump(int ms) { (void)ms; return false; }
};

// The clock in force (the system clock unless a test clock was installed).
Clock& CurrentClock();
// Installs a clock; nullptr restores the system clock. The caller keeps ownership.
void SetClock(Clock* clock);

int64_t MonotonicMs();
QDateTime WallNow();

// Seconds since local midnight with fractions, as a single-precision number. For texts only.
float Timer();

// A clock the test sets and moves by hand. Brief waits of the event pump advance it
// instead of sleeping, so waits for a time-out finish at once in a test; not while another
// process is awaited (rt::PeerWait), whose answer only real time brings.
class TestClock : public Clock {
public:
    explicit TestClock(QDateTime start = QDateTime(QDate(2026, 1, 15), QTime(10, 30, 0)));
    int64_t MonotonicMs() const override { return mono_; }
    QDateTime WallNow() const override { return wall_; }
    bool MovesOnPump() const override { return advanceOnPump_; }
    bool AdvanceOnPump(int ms) override;

    void Advance(int64_t ms);
    void SetWall(const QDateTime& wall) { wall_ = wall; }
    void SetAdvanceOnPump(bool on) { advanceOnPump_ = on; }

private:
    int64_t mono_ = 1000000;
    QDateTime wall_;
    bool advanceOnPump_ = true;
};

// Installs a test clock for the life of the object.
class ScopedTestClock {
public:
    explicit ScopedTestClock(QDateTime start = QDateTime(QDate(2026, 1, 15), QTime(10, 30, 0)));
    ~ScopedTestClock();
    ScopedTestClock(const ScopedTestClock&) = delete;
    ScopedTestClock& operator=(const ScopedTestClock&) = delete;
    TestClock& operator*() { return clock_; }
    TestClock* operator->() { return &clock_; }

private:
    TestClock clock_;
    Clock* previous_;
};

}  // namespace rt
