/*
 * Shows start-up and process progress in a small window with a caption line and a meter, and
 * closes it again. Progress reports come in through SetSplash, which loads the window when needed,
 * updates it and restarts a five-second timer; when that runs out, the window closes if the last
 * report asked for it. State that must outlive the window sits in one static store, shared by the
 * reports, the timer and the unload check. That check decides whether closing the window merely
 * closes it or ends the whole program.
 */
#include "ui/frmSplash.h"

#include "errortrap/TraceFrame.h"
#include "platform/controls/ZRVProgressMeter.h"
#include "platform/resources/Resources.h"
#include "platform/runtime/Events.h"
#include "platform/runtime/RuntimeError.h"
#include "ui/CloseDownSeam.h"
#include "ui/Pictures.h"
#include "ui/Wait.h"
#include "ui/frmStatus.h"
#include "util/UtilState.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <functional>

namespace ui {

namespace {

const QString kTip = QStringLiteral("Displays load/process status - Double click to show detail status window");

// What the window keeps for the whole run, loaded or not.
struct SplashState {
    // Taken from the latest progress report and read when the timer fires; a wait that has to show
    // the window turns it off.
    bool autoHide = false;
    int rememberedMeter = 0;      // taken when a wait begins
    // Tells the end of a wait whether to restore the window's contents or to close the window.
    bool rememberedVisible = false;
    // Once set, Form_QueryUnload lets every later close through without ending the program.
    bool closedByProgram = false;  // never cleared
    // Makes SetSplash ignore reports, except the negative percentage that closes the window.
    // Loading the window clears it.
    bool blocked = false;
    bool shownOnce = false;        // never cleared
    int32_t meterClicks = 0;
};

// A function static rather than members of the window, so the values survive each unload and are
// there before the first load.
SplashState& SplashStore()
{
    static SplashState state;
    return state;
}

// The caption line, which reports double-clicks.
class CaptionLabel : public QLabel {
public:
    using QLabel::QLabel;
    // May be left empty; a double-click then does nothing beyond the label's normal handling.
    std::function<void()> onDoubleClick;

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        QLabel::mouseDoubleClickEvent(event);
        if (onDoubleClick)
            onDoubleClick();
    }
};

// Null when the window is not loaded. Unlike Splash() it does not load the window, so use it where
// a mere look must not create one.
frmSplash* LoadedSplash() { return qobject_cast<frmSplash*>(controls::FindLoadedForm(QStringLiteral("frmSplash"))); }

// Touching the window's controls loads it, hidden, as referring to them always did.
frmSplash& Splash() { return controls::FormInstance<frmSplash>(); }

// Marks the close as the program's own before unloading. The mark is set even when no window is
// loaded, and the lookup avoids loading one just to close it.
void UnloadByProgram()
{
    SplashStore().closedByProgram = true;
    if (frmSplash* splash = LoadedSplash())
        splash->Unload(controls::FormCode);
}

}  // namespace

frmSplash::frmSplash() : controls::Form(QStringLiteral("frmSplash"))
{
    // A fixed bar without minimise and maximise boxes, kept out of the task bar.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("ZRVControl Center - Initializing..."));
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSizeF(9.75);
    setFont(font);
    // As wide as the caption line, 15 twips wider than the bar was drawn: the line's right
    // border shows.
    setFixedSize(controls::TwipsToPixels(9225), controls::TwipsToPixels(765));

    auto* caption = new CaptionLabel(this);
    caption->setObjectName(QStringLiteral("lblCaption"));
    caption->setFrameShape(QFrame::Box);
    caption->setGeometry(0, 0, controls::TwipsToPixels(9225), controls::TwipsToPixels(315));
    caption->setToolTip(kTip);
    caption->onDoubleClick = [this] { lblCaption_DblClick(); };
    lblCaption_ = caption;

    ZRVProgressMeter1_ = new controls::ZRVProgressMeter(this);
    ZRVProgressMeter1_->setObjectName(QStringLiteral("ZRVProgressMeter1"));
    // 16711680 is 255 times 65536: blue sits in the highest of the three colour bytes.
    ZRVProgressMeter1_->SetFloodColor(16711680);  // pure blue
    ZRVProgressMeter1_->setGeometry(0, controls::TwipsToPixels(360), controls::TwipsToPixels(9195),
                                    controls::TwipsToPixels(375));
    ZRVProgressMeter1_->SetToolTipText(kTip);
    connect(ZRVProgressMeter1_, &controls::ZRVProgressMeter::Click, this, [this] { ZRVProgressMeter1_Click(); });

    // Created disabled; the first ordinary progress report starts it.
    tmrShow_ = new DueTimer(QStringLiteral("tmrShow"), 5000, this);
    connect(tmrShow_, &DueTimer::Timer, this, [this] { tmrShow_Timer(); });
}

// Serves four kinds of call: a negative percentage closes the window, lngWaitForServer 1 begins a
// server wait, 2 ends it, and any other value is an ordinary report. strCaption and intPercent are
// references and may be changed for the caller.
void frmSplash::SetSplash(const QString& strTitle, QString& strCaption, int16_t& intPercent, int16_t intAdd,
                          bool booAutoHide, int32_t lngWaitForServer, const QString& strWaitForServerCaption,
                          bool booTVNMode)
{
    SplashState& s = SplashStore();
    if (intPercent < 0) {
        // The caller's variable is put back to 0, so reusing it in the next report means "keep the
        // meter where it is" and not another close. This comes before the blocked test, so a
        // blocked window can still be closed.
        intPercent = 0;
        rt::Quietly([] { UnloadByProgram(); });
        return;
    }
    if (s.blocked || util::Util().gbooClosing)
        return;

    if (lngWaitForServer == 1) {
        // Hands the current caption to the caller, who must pass the same text back with
        // lngWaitForServer 2 for it to be restored.
        rt::Quietly([&] { strCaption = Splash().lblCaption_->text(); });
        rt::Quietly([&] {
            s.rememberedMeter = Splash().ZRVProgressMeter1_->Value();
            // Noted before the window is shown below; afterwards it would be true every time and
            // the end of the wait would not close the window.
            s.rememberedVisible = Splash().isVisible();
        });
        rt::Quietly([&] { Splash().lblCaption_->setText(strWaitForServerCaption); });
        if (s.rememberedVisible)
            return;
        s.shownOnce = true;
        rt::Quietly([] { Splash().Show(false); });
        // A timer still running from an earlier report must not close the window in the middle of
        // the wait.
        s.autoHide = false;
        rt::DoEvents();
        return;
    }
    if (lngWaitForServer == 2) {
        // A window that was visible before the wait gets its caption and meter back; one shown
        // only for the wait is closed.
        if (s.rememberedVisible) {
            rt::Quietly([&] { Splash().lblCaption_->setText(strCaption); });
            rt::Quietly([&] { Splash().ZRVProgressMeter1_->SetValue(s.rememberedMeter); });
        } else {
            rt::Quietly([] { UnloadByProgram(); });
        }
        return;
    }

    s.autoHide = booAutoHide;
    rt::Quietly([&] {
        // A positive intAdd replaces intPercent with a step from the meter's present value: meter
        // 40 and intAdd 5 give 45.
        if (intAdd > 0)
            intPercent = static_cast<int16_t>(Splash().ZRVProgressMeter1_->Value() + intAdd);
    });
    rt::Quietly([&] {
        // Zero means no change, so a report cannot set the meter back to 0 this way.
        if (intPercent == 0)
            intPercent = static_cast<int16_t>(Splash().ZRVProgressMeter1_->Value());
    });
    rt::Quietly([&] {
        // In booTVNMode the window is brought up only if it has not yet been shown in this run, so
        // one that has been closed since stays hidden.
        if (!Splash().isVisible() && (!booTVNMode || !s.shownOnce)) {
            s.shownOnce = true;
            Splash().Show(false);
        }
    });
    rt::Quietly([&] { Splash().setWindowTitle(strTitle); });
    // Each report starts the five seconds afresh.
    rt::Quietly([] {
        // Enabling an enabled timer keeps its old due time, so it has to be switched off first for
        // the count to restart.
        Splash().tmrShow_->SetEnabled(false);
        Splash().tmrShow_->SetEnabled(true);
    });
    rt::Quietly([&] { Splash().lblCaption_->setText(strCaption); });
    // Caps a sum such as 97 + 10 at 100, in the caller's variable too.
    if (intPercent > 100)
        intPercent = 100;
    rt::Quietly([&] {
        Splash().ZRVProgressMeter1_->SetValue(intPercent);
        Splash().tmrShow_->SetEnabled(true);
    });
    // Lets the window repaint while the caller is busy on the same thread. Other event handlers
    // can run here before the call returns.
    rt::DoEvents();
}

// The block lasts until it is lifted here or the window is next loaded, as Form_Load clears it.
void frmSplash::BlockStatusMessages(bool booBlockStatusMessages) { SplashStore().blocked = booBlockStatusMessages; }

void frmSplash::tmrShow_Timer()
{
    errortrap::TraceFrame frame(QStringLiteral("frmSplash"), QStringLiteral("Sub tmrShow_Timer"), QString());
    // Already unloaded: nothing to do. A modal window open, or a control failing: go on.
    frame.Filter(364, errortrap::ErrorFilter::ClearAndLeave)
        .Filter(402, errortrap::ErrorFilter::ClearAndGoOn)
        .Filter(440, errortrap::ErrorFilter::ClearAndGoOn);
    // Switched off first so that it fires once per report; SetSplash starts it again.
    if (!frame.Do(100, [&] { tmrShow_->SetEnabled(false); }))
        return;
    frame.Do(110, [&] {
        // A hidden window, or one whose last report did not ask for automatic closing, stays
        // loaded.
        if (isVisible() && SplashStore().autoHide) {
            SplashStore().closedByProgram = true;
            Unload(controls::FormCode);
        }
    });
}

void frmSplash::lblCaption_DblClick()
{
    errortrap::TraceFrame frame(QStringLiteral("frmSplash"), QStringLiteral("Sub lblCaption_DblClick"), QString());
    frame.Do(100, [] { controls::FormInstance<frmStatus>().Show(false); });
}

void frmSplash::ZRVProgressMeter1_Click()
{
    errortrap::TraceFrame frame(QStringLiteral("frmSplash"), QStringLiteral("Sub ZRVProgressMeter1_Click"),
                                QString());
    SplashState& s = SplashStore();
    // The fifth click, and every fourth after it, opens the full diagnostics.
    if (!frame.Do(100, [&] {
            // The test comes before the count goes up. Clicks one to four find 0 to 3; the fifth
            // finds 4, opens the status window and resets the count.
            if (s.meterClicks > 3) {
                util::Util().intStatusDisplayLevel = 9;
                util::Util().intStatusLogLevel = 9;
                s.meterClicks = 0;
                controls::FormInstance<frmStatus>().Show(false);
            }
        }))
        return;
    // Also counts the click that has just reset the count, which leaves 1 and not 0. That is why
    // the next opening takes four more clicks instead of five.
    frame.Do(110, [&] { ++s.meterClicks; });
}

void frmSplash::Form_Load()
{
    errortrap::TraceFrame frame(QStringLiteral("frmSplash"), QStringLiteral("Sub Form_Load"), QString());
    // A late report can still load the window while the program closes; it is unloaded again at
    // once.
    if (util::Util().gbooClosing) {
        Unload(controls::FormCode);
        return;
    }
    SplashStore().blocked = false;
    rt::Quietly([&] {
        QString name = QString::fromLatin1(resources::kEditionIconName);
        setWindowIcon(QIcon(GetStdResPicture(name, false, 0, 1, false, 16, 16)));
    });
    // Two twips from the top, centred across the screen.
    rt::Quietly([&] {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const int screenWidth = screen ? controls::PixelsToTwips(screen->geometry().width()) : 0;
        // For a screen of 28800 twips and a window of 9225, the left edge is 14400 - 4612 = 9788.
        MoveTwips(screenWidth / 2 - TwipsWidth() / 2, 2);
    });
}

// Leaves Cancel alone, so it does not refuse a close. It returns early when the program has
// already closed the window once, or when the close comes from code and not from the user or the
// system.
void frmSplash::Form_QueryUnload(int& Cancel, int UnloadMode)
{
    errortrap::TraceFrame frame(QStringLiteral("frmSplash"), QStringLiteral("Sub Form_QueryUnload"), [&] {
        return errortrap::TraceArgs().Value("Cancel", Cancel).Value("UnloadMode", UnloadMode).Text();
    });
    if (SplashStore().closedByProgram)
        return;
    if (UnloadMode != controls::FormControlMenu && UnloadMode != controls::AppWindows
        && UnloadMode != controls::AppTaskManager)
        return;
    // Closed from outside while the program still relied on it: the whole program ends.
    rt::Quietly([] {
        // The orderly close-down is started only if none is under way; the process then ends in
        // either case.
        if (!util::Util().gbooClosing)
            CallCloseDown();
    });
    rt::EndProcess(0);
}

// Deletes any loaded window, then resets the store, including the marks that are otherwise never
// cleared.
void frmSplash::ResetForTesting()
{
    while (frmSplash* splash = LoadedSplash())
        delete splash;
    SplashStore() = SplashState{};
}

}  // namespace ui
