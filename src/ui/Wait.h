#pragma once
// Waiting inside the one UI thread: the wait for a server's answer, plain pauses, and
// timers whose due times follow the monotonic clock (so a test clock drives them).

#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>

class QWidget;


namespace ui {

// Lets events run until the reply flag equals the expected value, the time-out passes or
// the program begins to close. Refuses to nest: a call made while a wait runs returns
// false at once. On return lngSeconds holds the time-out actually used (120 to 600: the
// session's connection wait time when larger, 185 without session for 0, 186 when out of
// range). booDisableForms locks every window but the splash window for the time of the
// wait (and shows the hourglass unless booNoHourglass). A status bar, when given, blinks
// a waiting text in its message panel every two seconds. The excepted names and the caller's text are kept
// for the callers' sake; the wait always excepts the splash window.
bool WaitForServer(bool& booFlag, bool booExpected, int32_t& lngSeconds, QWidget* sbrStatus, bool booDisableForms,
                   const QString& strExceptForm1, const QString& strExceptForm2, const QString& strExceptForm3,
                   const QString& strExceptForm4, const QString& strCaller, bool booReset, bool booNoHourglass);

// Lets events run for lngSeconds seconds.
void PauseSeconds(int32_t lngSeconds);

// The time-out WaitForServer uses for a caller's lngSeconds, by the rule above.
int32_t ServerWaitSeconds(int32_t lngSeconds);

// True while a wait runs.
bool WaitingForServer();
// Idle again with the blink state of a fresh run (tests).
void ResetWaitForTesting();

// A window timer: while enabled it fires every Interval milliseconds of the monotonic
// clock. Enabling an enabled timer keeps its count; disabling and enabling restarts it.
// The due time is read from the monotonic clock, so under a test clock advancing the
// clock and letting events run makes it fire.
class DueTimer : public QObject {
    Q_OBJECT
public:
    DueTimer(const QString& name, int intervalMs, QObject* parent = nullptr);

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    int Interval() const { return interval_; }
    // Restarts the count when enabled; 0 or less never fires.
    void SetInterval(int ms);

signals:
    void Timer();

private:
    void Arm();
    void Check();

    // How often a tick held back by the error window's pause looks again.
    static constexpr int kPausedRetryMs = 20;
    QTimer tick_;
    int interval_;
    bool enabled_ = false;
    bool ticking_ = false;
    int64_t due_ = 0;
};

}  // namespace ui
