// The splash window: reports and their write-backs, blocking, the five-second auto-hide
// on the test clock, waits, the door to the status window, and the user's close before
// and after the program's own.

#include "TestSupport.h"

#include "platform/controls/Form.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Events.h"
#include "ui/CloseDownSeam.h"
#include "ui/Wait.h"
#include "ui/frmSplash.h"
#include "ui/frmStatus.h"
#include "util/Status.h"
#include "util/UtilState.h"

#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>

namespace {

using testsupport::FindControl;
using ui::frmSplash;

// CountCloseDown is a free function and carries no state, so the count lives outside the fixture
// and has to be reset for a test.
int g_closeDowns = 0;
// Takes the place of the program's shutdown. Setting the flag matters: while it is up, splash
// reports are ignored and a close by the user starts no second shutdown.
void CountCloseDown()
{
    ++g_closeDowns;
    util::Util().gbooClosing = true;
}

class SplashTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        util::ResetUtilForTesting();
        // Some splash state outlives the window, such as the block and the memory of having been
        // shown, so deleting the window would not be enough between tests.
        frmSplash::ResetForTesting();
        g_closeDowns = 0;
        ui::SetCloseDown(&CountCloseDown);
    }
    void TearDown() override
    {
        frmSplash::ResetForTesting();
        while (controls::Form* form = controls::FindLoadedForm(QStringLiteral("frmStatus")))
            delete form;
        ui::SetCloseDown(nullptr);
        util::SetStatusDisplay({});
        util::ResetUtilForTesting();
    }

    // An ordinary report; returns the percentage written back.
    int16_t Report(const QString& caption, int16_t percent, int16_t add = 0, bool autoHide = false, bool tvn = false)
    {
        // The call also writes to the caption, so it gets a copy; percent is this method's own
        // parameter, changed in place and then returned.
        QString text = caption;
        frmSplash::SetSplash(QStringLiteral("Skarnel"), text, percent, add, autoHide, 0, QString(), tvn);
        return percent;
    }
    static void Close()
    {
        QString caption;
        // A negative percentage is the request to close, and it comes back as 0.
        int16_t percent = -1;
        frmSplash::SetSplash(QString(), caption, percent, 0, false, 0, QString(), false);
        EXPECT_EQ(percent, 0);
    }
    static frmSplash* Window() { return qobject_cast<frmSplash*>(controls::FindLoadedForm(QStringLiteral("frmSplash"))); }
    static bool Shown() { return Window() && Window()->isVisible(); }
    static QString CaptionLine() { return FindControl<QLabel>(Window(), QStringLiteral("lblCaption"))->text(); }
    static int Meter() { return FindControl<QProgressBar>(Window(), QStringLiteral("ZRVProgressMeter1"))->value(); }
    // Lets the test clock run on by ms and the events due by then run.
    void Elapse(int ms)
    {
        clock->Advance(ms);
        for (int i = 0; i < 3; ++i)
            rt::DoEvents();
    }
    static void ClickMeter()
    {
        auto* meter = FindControl<QProgressBar>(Window(), QStringLiteral("ZRVProgressMeter1"));
        const QPointF at(5, 5);
        // The events go straight to the meter, and sendEvent returns after they were handled, so a
        // test can check the effect at once. The release names no button as still down.
        QMouseEvent press(QEvent::MouseButtonPress, at, meter->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, meter->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(meter, &press);
        QApplication::sendEvent(meter, &release);
    }
    static bool StatusWindowShown()
    {
        controls::Form* status = controls::FindLoadedForm(QStringLiteral("frmStatus"));
        return status && status->isVisible();
    }

    // Time moves through Elapse and not by itself, so the five seconds cost no real waiting.
    rt::ScopedTestClock clock;
};

TEST_F(SplashTest, PercentagesAddKeepAndCapAndAreWrittenBack)
{
    EXPECT_EQ(Report(QStringLiteral("Starting"), 50), 50);
    ASSERT_TRUE(Shown());
    EXPECT_EQ(Meter(), 50);

    // With a percentage of 0 the increment counts: 50 + 1 = 51. With both at 0 the meter keeps its
    // place, so a 0 does not set it back.
    EXPECT_EQ(Report(QStringLiteral("Connecting"), 0, 1), 51);
    EXPECT_EQ(Meter(), 51);

    const int16_t kept = Report(QStringLiteral("Same place"), 0, 0);
    EXPECT_EQ(kept, 51);
    EXPECT_EQ(Meter(), 51);
    EXPECT_EQ(CaptionLine(), QStringLiteral("Same place"));
    EXPECT_EQ(Window()->windowTitle(), QStringLiteral("Skarnel"));

    EXPECT_EQ(Report(QStringLiteral("Nearly"), 98), 98);
    // 98 + 5 = 103 is capped at 100, and the capped value is what the caller gets back.
    EXPECT_EQ(Report(QStringLiteral("Beyond"), 0, 5), 100);
    EXPECT_EQ(Meter(), 100);
    EXPECT_EQ(Report(QStringLiteral("Over"), 250), 100);
}

TEST_F(SplashTest, NegativePercentageClosesEvenWhileBlockedOrClosing)
{
    Report(QStringLiteral("Starting"), 10);
    frmSplash::BlockStatusMessages(true);
    // Closing has to work in spite of the block, or a blocked window could not be taken down.
    Close();
    EXPECT_EQ(Window(), nullptr);

    // Blocked: a report neither loads, shows nor changes the window.
    Report(QStringLiteral("Hidden work"), 20);
    EXPECT_EQ(Window(), nullptr);

    frmSplash::BlockStatusMessages(false);
    Report(QStringLiteral("Again"), 30);
    EXPECT_TRUE(Shown());
    EXPECT_EQ(CaptionLine(), QStringLiteral("Again"));

    util::Util().gbooClosing = true;
    Report(QStringLiteral("Ignored"), 40);
    EXPECT_EQ(CaptionLine(), QStringLiteral("Again"));
    Close();
    EXPECT_EQ(Window(), nullptr);
    // Loading while closing unloads at once.
    EXPECT_FALSE(controls::FormInstance<frmSplash>().IsLoaded());
}

TEST_F(SplashTest, LoadingClearsTheBlock)
{
    frmSplash::BlockStatusMessages(true);
    // Creating the window is what lifts the block; without this line the report below would be
    // dropped.
    controls::FormInstance<frmSplash>();
    Report(QStringLiteral("Shown"), 10);
    EXPECT_TRUE(Shown());
}

TEST_F(SplashTest, AutoHideClosesFiveSecondsAfterTheLastReport)
{
    Report(QStringLiteral("security setup"), 60, 0, true);
    // Four rounds of 2000 ms make 8000 ms, more than the five seconds, so the window survives
    // because a report starts the period again.
    for (int i = 0; i < 4; ++i) {
        Elapse(2000);
        ASSERT_TRUE(Shown()) << "report " << i;
        Report(QStringLiteral("security setup"), 0, 1, true);
    }
    // Counted from the last report: 4900 ms is still inside the period, 5100 ms is past it.
    Elapse(4900);
    EXPECT_TRUE(Shown());
    Elapse(200);
    EXPECT_EQ(Window(), nullptr);

    // The program closed it itself: a later close by the user only closes it.
    Report(QStringLiteral("Reshown"), 10);
    // This close would end the program had the splash not been closed by the program before; the
    // auto-hide counts as such a close, and a new report does not undo that.
    Window()->Unload(controls::FormControlMenu);
    EXPECT_EQ(Window(), nullptr);
    EXPECT_EQ(g_closeDowns, 0);
}

TEST_F(SplashTest, WithoutAutoHideTheTimerOnlyStopsItself)
{
    Report(QStringLiteral("Loading"), 40);
    auto* timer = Window()->findChild<ui::DueTimer*>(QStringLiteral("tmrShow"));
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->Enabled());
    Elapse(5100);
    EXPECT_TRUE(Shown());
    EXPECT_FALSE(timer->Enabled());
}

TEST_F(SplashTest, WaitBeginningWhileHiddenShowsAndEndingClosesAgain)
{
    Report(QStringLiteral("Ready"), 70);
    Close();

    QString caption = QStringLiteral("caller's text");
    int16_t percent = 0;
    // The sixth argument steers a wait: 1 begins it with the text that follows, 2 ends it. The
    // window was hidden before, so ending the wait closes it.
    frmSplash::SetSplash(QString(), caption, percent, 0, false, 1, QStringLiteral("Waiting for the host"), false);
    ASSERT_TRUE(Shown());
    EXPECT_EQ(CaptionLine(), QStringLiteral("Waiting for the host"));
    EXPECT_EQ(caption, QString()) << "the caption line of the freshly loaded window";

    // No auto-hide during the wait.
    Elapse(6000);
    EXPECT_TRUE(Shown());

    frmSplash::SetSplash(QString(), caption, percent, 0, false, 2, QString(), false);
    EXPECT_EQ(Window(), nullptr);
}

TEST_F(SplashTest, WaitBeginningWhileVisibleRestoresCaptionAndMeter)
{
    Report(QStringLiteral("Loading files"), 45);
    QString caption;
    int16_t percent = 0;
    frmSplash::SetSplash(QString(), caption, percent, 0, false, 1, QStringLiteral("Waiting"), false);
    EXPECT_EQ(caption, QStringLiteral("Loading files"));
    EXPECT_EQ(CaptionLine(), QStringLiteral("Waiting"));

    // Changes made during the wait are lost: its end restores 45 and the caption saved at its
    // start, not the 90 set here.
    Report(QStringLiteral("inside the wait"), 90);
    frmSplash::SetSplash(QString(), caption, percent, 0, false, 2, QString(), false);
    ASSERT_TRUE(Shown());
    EXPECT_EQ(CaptionLine(), QStringLiteral("Loading files"));
    EXPECT_EQ(Meter(), 45);
}

TEST_F(SplashTest, TvnModeUpdatesWithoutShowingOnceShown)
{
    Report(QStringLiteral("First"), 10, 0, false, true);
    EXPECT_TRUE(Shown()) << "never shown before: shown";
    // That the window was shown once is remembered across the close, so the next quiet report
    // loads and fills it but leaves it hidden.
    Close();
    Report(QStringLiteral("Quiet"), 20, 0, false, true);
    ASSERT_NE(Window(), nullptr);
    EXPECT_FALSE(Window()->isVisible());
    EXPECT_EQ(CaptionLine(), QStringLiteral("Quiet"));
    EXPECT_EQ(Meter(), 20);
}

TEST_F(SplashTest, FifthMeterClickAndEveryFourthAfterShowTheStatusWindowAtLevelNine)
{
    ui::ConnectStatusWindow();
    Report(QStringLiteral("Start"), 5);
    // Thirteen clicks reach three openings, 5, 5 + 4 = 9 and 9 + 4 = 13, so the step of four is
    // checked twice.
    for (int click = 1; click <= 13; ++click) {
        ClickMeter();
        const bool opens = click == 5 || click == 9 || click == 13;
        EXPECT_EQ(StatusWindowShown(), opens) << "click " << click;
        if (opens) {
            EXPECT_EQ(util::Util().intStatusDisplayLevel, 9);
            EXPECT_EQ(util::Util().intStatusLogLevel, 9);
            // Hidden, with the levels put back to -1, so that the next opening is seen as a new
            // one and the clicks between can be checked for leaving the level alone.
            controls::FindLoadedForm(QStringLiteral("frmStatus"))->Hide();
            util::Util().intStatusDisplayLevel = -1;
            util::Util().intStatusLogLevel = -1;
        } else {
            EXPECT_EQ(util::Util().intStatusDisplayLevel, -1);
        }
    }
}

TEST_F(SplashTest, DoubleClickOnTheCaptionLineShowsTheStatusWindow)
{
    Report(QStringLiteral("Start"), 5);
    auto* label = FindControl<QLabel>(Window(), QStringLiteral("lblCaption"));
    const QPointF at(3, 3);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, label->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(label, &dbl);
    EXPECT_TRUE(StatusWindowShown());
    EXPECT_EQ(util::Util().intStatusDisplayLevel, -1) << "a double-click changes no level";
}

TEST_F(SplashTest, UserCloseBeforeTheProgramClosedItEndsTheProgram)
{
    // Three modes end the process after one shutdown call. If the flag is already up, the process
    // still ends but the shutdown is not called again; FormCode just unloads the window.
    struct Case {
        int mode;
        bool alreadyClosing;
        bool ends;
        int closeDowns;
    } cases[] = {
        {controls::FormControlMenu, false, true, 1},
        {controls::AppWindows, false, true, 1},
        {controls::AppTaskManager, false, true, 1},
        {controls::FormControlMenu, true, true, 0},
        {controls::FormCode, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        frmSplash::ResetForTesting();
        g_closeDowns = 0;
        util::Util().gbooClosing = false;
        Report(QStringLiteral("Starting"), 1);
        // Set after the report, which would be ignored with the flag up.
        util::Util().gbooClosing = c.alreadyClosing;
        bool ended = false;
        // The end of the process arrives here as an exception, so the loop can go on to the next
        // case.
        try {
            Window()->Unload(c.mode);
        } catch (const testsupport::ProcessEnded& e) {
            ended = true;
            EXPECT_EQ(e.status, 0);
        }
        EXPECT_EQ(ended, c.ends);
        EXPECT_EQ(g_closeDowns, c.closeDowns);
    }
}

}  // namespace
