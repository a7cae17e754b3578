// The wait for the server, pauses and window timers, all on the test clock: the time-out
// rule, answers, resets, nesting, the blinking text, locking and closing.

#include "TestSupport.h"

#include "errortrap/DavuZedi.h"
#include "platform/controls/Form.h"
#include "platform/controls/StatusBar.h"
#include "platform/kernel/Kernel.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Events.h"
#include "session/SessionSeam.h"
#include "ui/SmallProcs.h"
#include "ui/Wait.h"
#include "util/UtilState.h"

#include <QElapsedTimer>
#include <algorithm>
#include <optional>

namespace {

// Only the wait time matters to these tests; the other answers are empty.
class FakeSession : public session::SessionServices {
public:
    explicit FakeSession(int32_t waitTime) : waitTime_(waitTime) {}
    QString strServer() override { return {}; }
    QString strPort() override { return {}; }
    QString strUserName() override { return {}; }
    QString strUserDiNo() override { return {}; }
    QString strUserDiName() override { return {}; }
    QString strUserSite() override { return {}; }
    QString strUserYear() override { return {}; }
    QString strServerUserName() override { return {}; }
    int32_t lngConnectionWaitTime() override { return waitTime_; }

private:
    int32_t waitTime_;
};

// Waits run on the test clock, so a time-out of three minutes does not take three real ones. What
// should happen during a wait is planned beforehand with At, because the call to Wait does not
// return until the wait is over.
class WaitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        util::ResetUtilForTesting();
        ui::ResetWaitForTesting();
        kernel::CommandLineParms().ParseLine(QString());
        // The session pointer is set directly here and owns nothing, so the fake behind it must
        // outlive its use.
        session::gZRVClass = nullptr;
    }
    void TearDown() override
    {
        session::gZRVClass = nullptr;
        // The forms go only after the test body, when no wait can still be locking or unlocking
        // them.
        for (controls::Form* form : forms_)
            delete form;
        kernel::CommandLineParms().ParseLine(QString());
        controls::SetScreenMousePointer(controls::MousePointer::Default);
        ui::ResetWaitForTesting();
        util::ResetUtilForTesting();
    }

    // Runs `action` once, `ms` after now on the test clock, from inside whatever lets events run.
    void At(int ms, std::function<void()> action)
    {
        // The timer belongs to owner_ and so lives on after At has returned. The action is moved
        // into the handler for the same reason.
        auto* timer = new ui::DueTimer(QStringLiteral("at"), ms, &owner_);
        QObject::connect(timer, &ui::DueTimer::Timer, timer, [timer, action = std::move(action)] {
            // A DueTimer goes on firing while enabled, so it is switched off first to make the
            // action run once.
            timer->SetEnabled(false);
            action();
        });
        timer->SetEnabled(true);
    }
    // A plain wait as the callers make it: 180 seconds, no bar, no lock.
    bool Wait(bool& flag, int32_t& seconds, QWidget* bar = nullptr, bool lock = false, bool reset = false,
              bool noHourglass = false)
    {
        // The seconds go in as the caller's wish and come back as the time-out really used. The
        // first form name is that of the window which stays enabled under a lock; the match
        // ignores case, as FRMSPLASH finds frmSplash.
        return ui::WaitForServer(flag, true, seconds, bar, lock, QStringLiteral("FRMSPLASH"), QStringLiteral("NOFORM2"),
                                 QStringLiteral("NOFORM3"), QStringLiteral("NOFORM4"), QStringLiteral("loadtest 1"),
                                 reset, noHourglass);
    }
    // The form must be loaded for the lock to reach it. TearDown deletes it through forms_.
    controls::Form* LoadForm(const QString& name)
    {
        auto* form = new controls::Form(name);
        form->Load();
        forms_.push_back(form);
        return form;
    }
    int64_t Now() const { return rt::MonotonicMs(); }

    // Members are destroyed in reverse order, so the timers under owner_ are gone before the test
    // clock is.
    rt::ScopedTestClock clock;
    QObject owner_;
    std::vector<controls::Form*> forms_;
};

TEST_F(WaitTest, EffectiveTimeOutStaysBetween120And600)
{
    // The larger of the session's and the caller's time counts: 300 and 180 give 300. A result
    // outside 120 to 600 is replaced by 186, so 900 and 100 both end there. A caller's 0 without a
    // session gives 185, while 0 from both gives 186.
    struct Case {
        std::optional<int32_t> sessionWait;
        int32_t callers;
        int32_t effective;
    } cases[] = {
        {60, 180, 180}, {300, 180, 300}, {900, 180, 186}, {std::nullopt, 0, 185},
        {std::nullopt, 100, 186}, {200, 0, 200}, {std::nullopt, 700, 186}, {0, 0, 186},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.callers);
        // The fake is declared outside the if because the global pointer refers to it during the
        // wait. The pointer is cleared at the end of the pass, before the fake goes.
        std::optional<FakeSession> fake;
        if (c.sessionWait)
            session::gZRVClass = &fake.emplace(*c.sessionWait);
        bool flag = true;  // the answer is already there: one check
        int32_t seconds = c.callers;
        const int64_t before = Now();
        EXPECT_TRUE(Wait(flag, seconds));
        EXPECT_EQ(seconds, c.effective);
        // The time is also recorded for the error handling, with a blank in front: 180 becomes "
        // 180".
        EXPECT_EQ(errortrap::DavuZedi().session.strConnectionWaitTime, QStringLiteral(" %1").arg(c.effective));
        EXPECT_EQ(Now(), before) << "no pass of the loop";
        session::gZRVClass = nullptr;
    }
}

TEST_F(WaitTest, NoAnswerTimesOutAfterTheEffectiveTime)
{
    bool flag = false;
    int32_t seconds = 180;
    const int64_t start = Now();
    // Nothing sets the flag, so only the clock can end this wait: after more than 180 seconds, but
    // within one second of that.
    EXPECT_FALSE(Wait(flag, seconds));
    EXPECT_GT(Now() - start, 180000);
    EXPECT_LT(Now() - start, 181000);
    // The waiting state must fall back after a time-out too, or the next wait would be refused as
    // nested.
    EXPECT_FALSE(ui::WaitingForServer());
}

TEST_F(WaitTest, AnswerEndsTheWaitAndResetIgnoresAnEarlierOne)
{
    bool flag = false;
    int32_t seconds = 180;
    At(3000, [&] { flag = true; });
    const int64_t start = Now();
    EXPECT_TRUE(Wait(flag, seconds));
    EXPECT_GE(Now() - start, 3000);
    // The wait looks at the flag in passes, so a little time may go by after the answer; 200 ms
    // are allowed.
    EXPECT_LT(Now() - start, 3200);

    // The flag still holds the old answer: with the reset the wait does not end at once.
    At(1000, [&] { flag = true; });
    const int64_t second = Now();
    // The reset clears the flag before waiting, so the wait lasts until the new answer after one
    // second. Without it the old true would end the wait at once.
    EXPECT_TRUE(Wait(flag, seconds, nullptr, false, true));
    EXPECT_GE(Now() - second, 1000);
}

TEST_F(WaitTest, NestedWaitIsRefusedAndTheOuterOneGoesOn)
{
    bool flag = false;
    int32_t seconds = 180;
    // The optional tells a refused inner wait, false, from a handler that never ran, which leaves
    // it empty.
    std::optional<bool> inner;
    // This runs from inside the outer wait's event handling, which is how a second wait can start
    // at all.
    At(1000, [&] {
        bool other = false;
        int32_t s = 180;
        EXPECT_TRUE(ui::WaitingForServer());
        inner = Wait(other, s);
        EXPECT_EQ(s, 180) << "a refused wait touches nothing";
    });
    // The outer wait must still be running one second after the refusal to receive this answer.
    At(2000, [&] { flag = true; });
    EXPECT_TRUE(Wait(flag, seconds));
    ASSERT_TRUE(inner.has_value());
    EXPECT_FALSE(*inner);
}

TEST_F(WaitTest, ClosingEndsTheWaitWithTheFlagsAnswer)
{
    bool flag = false;
    int32_t seconds = 180;
    At(2000, [&] { util::Util().gbooClosing = true; });
    const int64_t start = Now();
    // Closing ends the wait early, and the result is the flag as it stands, here false.
    EXPECT_FALSE(Wait(flag, seconds));
    EXPECT_LT(Now() - start, 2200);

    flag = true;
    // Closing is still set, but the flag is now true and so is the result.
    EXPECT_TRUE(Wait(flag, seconds)) << "closing with the answer there";
}

TEST_F(WaitTest, WaitingTextBlinksEveryTwoSecondsCarriesOverAndIsClearedAtTheEnd)
{
    controls::StatusBar bar;
    QStringList texts;
    // Sample the message panel often enough to see every change.
    auto* sampler = new ui::DueTimer(QStringLiteral("sample"), 100, &owner_);
    // Only changes are recorded, so the list holds the order of the texts and not how long each
    // was shown.
    QObject::connect(sampler, &ui::DueTimer::Timer, sampler, [&] {
        const QString now = ui::GetStatusBarMessage(&bar);
        if (texts.isEmpty() || texts.last() != now)
            texts.push_back(now);
    });
    sampler->SetEnabled(true);

    bool flag = false;
    int32_t seconds = 180;
    // The texts change at 2, 4 and 6 seconds, so an answer at 7 seconds leaves room for exactly
    // three.
    At(7000, [&] { flag = true; });
    EXPECT_TRUE(Wait(flag, seconds, &bar));
    EXPECT_EQ(ui::GetStatusBarMessage(&bar), QString());
    // Whether the sampler still runs after the text was cleared depends on timing, so a last empty
    // entry is allowed and dropped.
    if (texts.size() > 1 && texts.last().isEmpty())
        texts.removeLast();  // sampled after the clearing
    EXPECT_EQ(texts, (QStringList{QString(), QStringLiteral("Waiting for server ..."),
                                  QStringLiteral("Waiting for server"), QStringLiteral("Waiting for server ...")}));

    // Three texts flipped the blink state: the next wait begins with the short one.
    texts.clear();
    flag = false;
    // Three seconds leave time for one text only, the one at 2 seconds.
    At(3000, [&] { flag = true; });
    EXPECT_TRUE(Wait(flag, seconds, &bar));
    if (texts.size() > 1 && texts.last().isEmpty())
        texts.removeLast();
    EXPECT_EQ(texts, (QStringList{QString(), QStringLiteral("Waiting for server")}));
}

TEST_F(WaitTest, DebugSessionShowsElapsedSecondsAndOtherMessagesStay)
{
    // The parameter names are given in mixed case on purpose.
    kernel::CommandLineParms().ParseLine(QStringLiteral("SID=DEBUG PoRt=1"));
    controls::StatusBar bar;
    QStringList texts;
    bool flag = false;
    int32_t seconds = 180;
    // The samples lie between the changes at 2 and 4 seconds. The number is the elapsed time at
    // the last change, so 2.5 seconds still shows 2, and the dots come and go as in the plain
    // text.
    At(2500, [&] { texts.push_back(ui::GetStatusBarMessage(&bar)); });
    At(4500, [&] { texts.push_back(ui::GetStatusBarMessage(&bar)); });
    // The foreign message arrives after the change at 4 seconds, and the answer comes before the
    // one at 6. At its end the wait clears only its own text, so this message must remain.
    At(5000, [&] { ui::SetStatusBarMessage(&bar, QStringLiteral("Printing 3 files")); });
    At(5500, [&] { flag = true; });
    EXPECT_TRUE(Wait(flag, seconds, &bar));
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Waiting for server.......... 2"),
                                  QStringLiteral("Waiting for server 4")}));
    EXPECT_EQ(ui::GetStatusBarMessage(&bar), QStringLiteral("Printing 3 files"));
}

TEST_F(WaitTest, ShortWaitShowsNoText)
{
    controls::StatusBar bar;
    bool flag = false;
    int32_t seconds = 180;
    std::optional<QString> seen;
    // The first text is due at 2 seconds; the panel is read 100 ms before that and the answer
    // follows 50 ms later.
    At(1900, [&] { seen = ui::GetStatusBarMessage(&bar); });
    At(1950, [&] { flag = true; });
    EXPECT_TRUE(Wait(flag, seconds, &bar));
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(*seen, QString());
}

TEST_F(WaitTest, LockKeepsTheSplashWindowEnabledAndShowsTheHourglass)
{
    controls::Form* main = LoadForm(QStringLiteral("frmMain"));
    controls::Form* splash = LoadForm(QStringLiteral("frmSplash"));
    bool flag = false;
    int32_t seconds = 180;
    bool checked = false;
    // The lock exists only while the wait runs, so it has to be checked from inside. The variable
    // checked proves that the handler ran, as its expectations would otherwise be skipped
    // unnoticed.
    At(500, [&] {
        checked = true;
        EXPECT_FALSE(main->isEnabled());
        EXPECT_TRUE(splash->isEnabled());
        EXPECT_EQ(controls::ScreenMousePointer(), controls::MousePointer::Hourglass);
        flag = true;
    });
    EXPECT_TRUE(Wait(flag, seconds, nullptr, true));
    EXPECT_TRUE(checked);
    EXPECT_TRUE(main->isEnabled());
    EXPECT_EQ(controls::ScreenMousePointer(), controls::MousePointer::Default);

    // Without the hourglass the pointer is left as it was, and the windows still lock.
    controls::SetScreenMousePointer(controls::MousePointer::Arrow);
    flag = false;
    checked = false;
    At(500, [&] {
        checked = true;
        EXPECT_FALSE(main->isEnabled());
        EXPECT_EQ(controls::ScreenMousePointer(), controls::MousePointer::Arrow);
        flag = true;
    });
    EXPECT_TRUE(Wait(flag, seconds, nullptr, true, false, true));
    EXPECT_TRUE(checked);
    EXPECT_TRUE(main->isEnabled());
    EXPECT_EQ(controls::ScreenMousePointer(), controls::MousePointer::Arrow);
}

TEST_F(WaitTest, PauseLetsEventsRunForItsSeconds)
{
    int fired = 0;
    auto* timer = new ui::DueTimer(QStringLiteral("tick"), 400, &owner_);
    QObject::connect(timer, &ui::DueTimer::Timer, timer, [&] { ++fired; });
    timer->SetEnabled(true);
    const int64_t start = Now();
    ui::PauseSeconds(1);
    EXPECT_GT(Now() - start, 1000);
    EXPECT_LT(Now() - start, 1100);
    // Ticks fall at 400 and 800 ms; the third, at 1200, lies beyond the pause, which ends before
    // 1100.
    EXPECT_EQ(fired, 2);
}

TEST_F(WaitTest, TimerCountsFromItsLastStart)
{
    int fired = 0;
    ui::DueTimer timer(QStringLiteral("tmrShow"), 5000);
    QObject::connect(&timer, &ui::DueTimer::Timer, &timer, [&] { ++fired; });
    // Moving the clock alone fires nothing: the events have to run as well, and a few rounds give
    // a due tick time to arrive.
    auto elapse = [&](int ms) {
        clock->Advance(ms);
        for (int i = 0; i < 3; ++i)
            rt::DoEvents();
    };

    timer.SetEnabled(true);
    elapse(3000);
    // 3000 and 2100 ms make 5100, past the interval of 5000. Had this call started the count
    // again, only 2100 would have passed and no tick would come.
    timer.SetEnabled(true);  // already enabled: the count goes on
    elapse(2100);
    EXPECT_EQ(fired, 1);

    elapse(3000);
    // Switching off and on starts from zero: 4900 ms are too few, though with the 3000 before them
    // they would have been enough. The next 200 bring the count to 5100.
    timer.SetEnabled(false);
    timer.SetEnabled(true);  // a restart
    elapse(4900);
    EXPECT_EQ(fired, 1);
    elapse(200);
    EXPECT_EQ(fired, 2);
    elapse(5100);
    EXPECT_EQ(fired, 3) << "it goes on firing while enabled";

    timer.SetEnabled(false);
    elapse(10000);
    EXPECT_EQ(fired, 3);
}

// A handler that lets events run for several intervals (one waiting while the error window
// is up does) gets no tick inside it: ticks never nest, and they go on once it returns.
TEST_F(WaitTest, ATickNeverRunsInsideTheOneBeforeIt)
{
    ui::DueTimer timer(QStringLiteral("tmrShow"), 1000);
    int depth = 0, deepest = 0, ticks = 0;
    bool waiting = true;
    // The depth goes up on entry and down on return, so a tick inside another would make deepest
    // 2.
    QObject::connect(&timer, &ui::DueTimer::Timer, &timer, [&] {
        ++ticks;
        deepest = std::max(deepest, ++depth);
        // Ten intervals pass inside the first tick, with events allowed to run after each, so
        // there are ten chances for a nested one.
        for (int i = 0; waiting && i < 10; ++i) {
            clock->Advance(1000);
            for (int j = 0; j < 3; ++j)
                rt::DoEvents();
        }
        --depth;
    });
    timer.SetEnabled(true);
    clock->Advance(1000);
    rt::DoEvents();
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(ticks, 1);
    // The handler now returns at once. One more interval brings the total to 2, so the intervals
    // that passed during the long tick are not made up.
    waiting = false;
    clock->Advance(1000);
    for (int j = 0; j < 3; ++j)
        rt::DoEvents();
    EXPECT_EQ(ticks, 2) << "the ticks go on after the long one";
}

// The error window holds the program: a tick due meanwhile would wait at its handler's first
// frame and hold whatever let events run under it (the window's own handlers) until the
// window closes. It comes once the pause lifts instead.
TEST_F(WaitTest, ATickDueWhileTheErrorWindowHoldsTheProgramComesWhenItLifts)
{
    ui::DueTimer timer(QStringLiteral("Timer1"), 1000);
    int ticks = 0;
    QObject::connect(&timer, &ui::DueTimer::Timer, &timer, [&] { ++ticks; });
    timer.SetEnabled(true);
    errortrap::DavuZedi().fsPause = true;
    // The pause is a global flag, so the destructor lifts it however the test ends; otherwise it
    // would hold back the timers of later tests.
    struct Lift {
        ~Lift() { errortrap::DavuZedi().fsPause = false; }
    } lift;
    // 1500 ms is past the interval of 1000, so the tick is due while the pause holds.
    clock->Advance(1500);
    // What the window's own handler does: lets events run, and goes on.
    for (int j = 0; j < 3; ++j)
        rt::DoEvents();
    EXPECT_EQ(ticks, 0) << "no tick while the program is held";
    errortrap::DavuZedi().fsPause = false;
    // This loop is measured in real time, as the test clock is not moved any more. The limit of 10
    // seconds makes a missing tick fail the test instead of hanging it.
    QElapsedTimer real;
    real.start();
    while (ticks == 0 && real.elapsed() < 10000)
        rt::PumpBriefly(20);
    EXPECT_EQ(ticks, 1) << "the tick comes once the pause lifts";
}

}  // namespace
