#include "ui/Wait.h"

#include "errortrap/DavuZedi.h"
#include "platform/kernel/Kernel.h"
#include "platform/controls/Form.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Events.h"
#include "platform/runtime/Numbers.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Strings.h"
#include "session/SessionSeam.h"
#include "ui/EnableForms.h"
#include "ui/SmallProcs.h"
#include "util/UtilState.h"

#include <QPointer>
#include <algorithm>

namespace ui {

namespace {

// How long one pass of a wait may block when nothing happens; events end it sooner.
constexpr int kPumpMs = 50;
constexpr int64_t kTickMs = 2000;
const QString kWaitingText = QStringLiteral("Waiting for server");

struct WaitState {
    bool waiting = false;
    bool blink = false;  // flips at every status-bar text, carried from wait to wait
};

WaitState& Wait()
{
    static WaitState state;
    return state;
}

void SetBarMessage(QWidget* bar, const QString& text) { SetStatusBarMessage(bar, text); }
QString BarMessage(QWidget* bar) { return GetStatusBarMessage(bar); }
void ClearBarMessage(QWidget* bar) { ClearStatusBarMessage(bar); }

// Clears the waiting mark on every road out of the wait.
struct WaitingMark {
    WaitingMark() { Wait().waiting = true; }
    ~WaitingMark() { Wait().waiting = false; }
    WaitingMark(const WaitingMark&) = delete;
    WaitingMark& operator=(const WaitingMark&) = delete;
};

const QString kSplash = QStringLiteral("FRMSPLASH");
const QString kNoForm2 = QStringLiteral("NOFORM2");
const QString kNoForm3 = QStringLiteral("NOFORM3");
const QString kNoForm4 = QStringLiteral("NOFORM4");

}  // namespace

bool WaitForServer(bool& booFlag, bool booExpected, int32_t& lngSeconds, QWidget* sbrStatus, bool booDisableForms,
                   const QString& strExceptForm1, const QString& strExceptForm2, const QString& strExceptForm3,
                   const QString& strExceptForm4, const QString& strCaller, bool booReset, bool booNoHourglass)
{
    (void)strExceptForm1, (void)strExceptForm2, (void)strExceptForm3, (void)strExceptForm4, (void)strCaller;
    WaitState& w = Wait();
    if (w.waiting)
        return false;
    WaitingMark mark;
    const int64_t start = rt::MonotonicMs();

    if (booDisableForms) {
        rt::Quietly([&] {
            if (!booNoHourglass)
                controls::SetScreenMousePointer(controls::MousePointer::Hourglass);
        });
        rt::Quietly([&] { EnableAllFormsExcept(false, kSplash, kNoForm2, kNoForm3, kNoForm4, booNoHourglass); });
    }
    if (booReset)
        booFlag = !booExpected;

    lngSeconds = ServerWaitSeconds(lngSeconds);
    errortrap::DavuZedi().session.strConnectionWaitTime = QString::fromLatin1(rt::Str(lngSeconds));

    const int64_t deadline = rt::MonotonicMs() + int64_t{lngSeconds} * 1000;
    const bool withBar = sbrStatus != nullptr;
    // The bar belongs to a window that may close while the wait lets events run.
    const QPointer<QWidget> bar(sbrStatus);
    int64_t nextTick = rt::MonotonicMs() + kTickMs;
    const bool debug = kernel::CommandLineParms().WholeLine().contains(QStringLiteral("SID=DEBUG"), Qt::CaseSensitive);
    auto& closing = util::Util().gbooClosing;

    while (rt::MonotonicMs() <= deadline && booFlag != booExpected && !closing) {
        const int64_t now = rt::MonotonicMs();
        if (now > nextTick) {
            nextTick = now + kTickMs;
            if (withBar) {
                w.blink = !w.blink;
                QString text;
                if (debug) {
                    const int64_t elapsed = (now + 500) / 1000 - (start + 500) / 1000;
                    text = (w.blink ? kWaitingText + QStringLiteral("..........") : kWaitingText)
                        + QString::fromLatin1(rt::Str(elapsed));
                } else {
                    text = w.blink ? kWaitingText + QStringLiteral(" ...") : kWaitingText;
                }
                rt::Quietly([&] {
                    if (bar)
                        SetBarMessage(bar, text);
                });
            }
        }
        rt::PumpBriefly(kPumpMs);
    }

    // A message that other code put in the bar meanwhile stays.
    if (withBar)
        rt::Quietly([&] {
            if (bar && rt::Left(BarMessage(bar), 18) == kWaitingText)
                ClearBarMessage(bar);
        });
    const bool result = booFlag == booExpected;

    if (booDisableForms) {
        rt::Quietly([&] { EnableAllFormsExcept(true, kSplash, kNoForm2, kNoForm3, kNoForm4, booNoHourglass); });
        rt::Quietly([&] {
            if (!booNoHourglass)
                controls::SetScreenMousePointer(controls::MousePointer::Default);
        });
    }
    // Still marked as waiting here, so a wait asked for by these last events is refused too.
    rt::DoEvents();
    return result;
}

int32_t ServerWaitSeconds(int32_t lngSeconds)
{
    // The session's connection wait time wins when longer; the result stays in 120..600.
    rt::Quietly([&] {
        if (session::gZRVClass && lngSeconds < session::gZRVClass->lngConnectionWaitTime())
            lngSeconds = session::gZRVClass->lngConnectionWaitTime();
    });
    rt::Quietly([&] {
        if (lngSeconds == 0)
            lngSeconds = session::gZRVClass ? session::gZRVClass->lngConnectionWaitTime() : 185;
    });
    if (lngSeconds < 120 || lngSeconds > 600)
        lngSeconds = 186;
    return lngSeconds;
}

void PauseSeconds(int32_t lngSeconds)
{
    const int64_t end = rt::MonotonicMs() + int64_t{lngSeconds} * 1000;
    for (int64_t now = rt::MonotonicMs(); now <= end; now = rt::MonotonicMs())
        rt::PumpBriefly(static_cast<int>(std::min<int64_t>(kPumpMs, end - now + 1)));
}


bool WaitingForServer() { return Wait().waiting; }

void ResetWaitForTesting() { Wait() = WaitState{}; }

// --- DueTimer -------------------------------------------------------------------

namespace {
// Under a test clock the monotonic time does not follow real time: the timer then looks
// at the clock on every pass of the event loop instead of sleeping until the due time.
bool SimulatedTime() { return dynamic_cast<rt::TestClock*>(&rt::CurrentClock()) != nullptr; }
}  // namespace

DueTimer::DueTimer(const QString& name, int intervalMs, QObject* parent) : QObject(parent), interval_(intervalMs)
{
    setObjectName(name);
    tick_.setSingleShot(true);
    tick_.setTimerType(Qt::PreciseTimer);
    connect(&tick_, &QTimer::timeout, this, [this] { Check(); });
}

void DueTimer::SetEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    if (!enabled) {
        tick_.stop();
        return;
    }
    due_ = rt::MonotonicMs() + interval_;
    Arm();
}

void DueTimer::SetInterval(int ms)
{
    interval_ = ms;
    if (!enabled_)
        return;
    due_ = rt::MonotonicMs() + interval_;
    Arm();
}

void DueTimer::Arm()
{
    if (!enabled_ || interval_ <= 0) {
        tick_.stop();
        return;
    }
    if (SimulatedTime()) {
        tick_.start(0);
        return;
    }
    const int64_t remaining = std::clamp<int64_t>(due_ - rt::MonotonicMs(), 0, interval_);
    tick_.start(static_cast<int>(remaining));
}

void DueTimer::Check()
{
    if (!enabled_ || interval_ <= 0)
        return;
    const int64_t now = rt::MonotonicMs();
    if (now < due_) {
        Arm();
        return;
    }
    // While the error window holds the program the tick would only wait at its first frame,
    // and hold with it whatever let events run under it (the window's own handlers): it
    // comes once the pause lifts.
    if (errortrap::DavuZedi().fsPause) {
        tick_.start(kPausedRetryMs);
        return;
    }
    due_ = now + interval_;
    Arm();
    // A tick never runs inside the one before it: a handler that lets events run (or
    // waits while the error window is up) would otherwise nest one tick deeper each time.
    if (ticking_)
        return;
    QPointer<DueTimer> self(this);
    ticking_ = true;
    struct Done {
        QPointer<DueTimer>& timer;
        ~Done()
        {
            if (timer)
                timer->ticking_ = false;
        }
    } done{self};
    emit Timer();
}

}  // namespace ui
