/*
 * Builds the panels of a message bar and an information bar, one numbered step at a time.
 * StatusBarDualSetup strips each bar to at most one panel with PrepareBar, then has NextPanel
 * supply a panel for each requested part and fills it in. The current panel number lives in one
 * counter that both helpers change, so a part's number depends on which parts before it were asked
 * for. The steps share a trace frame that decides after a failure whether the rest still runs. The
 * login panel takes the most work: its text comes from the session and may end up drawn into a
 * picture.
 */
#include "ui/StatusBarDual.h"

#include "errortrap/TraceFrame.h"
#include "platform/controls/Form.h"
#include "platform/controls/StatusBar.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/Numbers.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Strings.h"
#include "session/SessionSeam.h"
#include "ui/FiscalYear.h"
#include "ui/SmallProcs.h"

namespace ui {

namespace {

using controls::PanelAlignment;
using controls::PanelAutoSize;
using controls::PanelBevel;
using controls::PanelStyle;
using controls::StatusBar;
using controls::StatusPanel;

constexpr int kBarHeightTwips = 315;
constexpr int kPictureInsetTwips = 60;   // the picture is this much lower than the bar
constexpr int kPictureTrimPixels = 8;    // the panel loses this much once it shows a picture
// Given to the panels as it stands, in the bar's own units, unlike the twip and pixel constants
// above, which are converted. The mode and login panels use it as well as the clock panels.
constexpr int kClockMinWidth = 10;

// Turns a missing bar into runtime error 91, which the set-up's filter clears. A step that goes
// through here first may then use the plain pointer.
StatusBar& Bar(StatusBar* bar)
{
    if (!bar)
        rt::Raise(91);
    return *bar;
}

// The steps of one set-up. Once the error handler says leave, the rest is skipped.
class Steps {
public:
    explicit Steps(errortrap::TraceFrame& frame) : frame_(frame) {}
    template <class Body>
    void operator()(int32_t line, Body&& body)
    {
        // A false result from the frame means leave. The body is not called at all once that has
        // happened, so variables filled inside steps keep the values they were declared with.
        if (!leaving_ && !frame_.Do(line, std::forward<Body>(body)))
            leaving_ = true;
    }

private:
    errortrap::TraceFrame& frame_;
    // Goes from false to true once and is not reset. One Steps object serves both bars, so a leave
    // on the message bar also skips the whole information bar.
    bool leaving_ = false;
};

// Uses the four step numbers from line to line + 3, so 100 gives 100 to 103 and 400 gives 400 to
// 403. Keep numbers passed to other steps clear of that range.
void PrepareBar(Steps& step, int32_t line, StatusBar* bar, int& counter)
{
    step(line, [&] {
        // Panels count from 1, so the count is also the number of the last panel. Taking them from
        // the end leaves panel 1 in place for NextPanel to reuse.
        while (Bar(bar).PanelCount() > 1)
            bar->RemovePanel(bar->PanelCount());
    });
    step(line + 1, [&] { Bar(bar).setEnabled(true); });
    step(line + 2, [&] {
        StatusBar& b = Bar(bar);
        // The height is set in the bar's own units, so the twips constant is converted for a bar
        // that does not work in twips.
        b.SetBarHeight(b.ScaleMode() == controls::ScaleMode::Twips ? kBarHeightTwips
                                                                   : controls::TwipsToPixels(kBarHeightTwips));
    });
    step(line + 3, [&] {
        QFont font = Bar(bar).font();
        font.setBold(true);
        bar->setFont(font);
    });
    // Starts the numbering afresh for this bar; without it the information bar would go on from
    // the message bar's last number.
    counter = 0;
}

// The next panel of the bar: panel 1 left by the preparation is used first; every later
// one (and the first when the bar has none) is added at the end.
void NextPanel(Steps& step, int32_t line, StatusBar* bar, int& counter)
{
    // Counted outside the step, so the number moves on even when the step fails or is skipped. The
    // caller's next step looks up its panel by this number.
    ++counter;
    step(line, [&] {
        // With one panel left over, the first call gets counter 1 and adds nothing, and the second
        // gets 2 and adds panel 2. On an empty bar the first call adds panel 1.
        if (counter > 1 || Bar(bar).PanelCount() == 0)
            Bar(bar).AddPanel();
    });
}

// Sets the four properties shared by the plain panels. A minimum width, where one is wanted, is
// set by the caller afterwards.
void SetUpPanel(StatusPanel& panel, PanelStyle style, PanelAlignment alignment, PanelAutoSize autoSize)
{
    panel.SetStyle(style);
    panel.SetAlignment(alignment);
    panel.SetAutoSize(autoSize);
    panel.SetBevel(PanelBevel::Inset);
}

}  // namespace

void StatusBarDualSetup(StatusBar* sbrmsgBar, StatusBar* sbrinfoBar, bool booMsgPanel, bool booAccvelPanel,
                        bool booLoginPanel, bool booOptionPanel, bool booTimePanel, bool booDatePanel,
                        bool booStudentMode)
{
    errortrap::TraceFrame frame(QStringLiteral("modZRVEXERequired"), QStringLiteral("Sub StatusBarDualSetup"), [] {
        return errortrap::TraceArgs()
            .Typed("sbrmsgBar", "StatusBar")
            .Typed("sbrinfoBar", "StatusBar")
            .Default("booMsgPanel", "Boolean = True")
            .Default("booAccvelPanel", "Boolean = True")
            .Default("booLoginPanel", "Boolean = True")
            .Default("booOptionPanel", "Boolean = True")
            .Default("booTimePanel", "Boolean = True")
            .Default("booDatePanel", "Boolean = True")
            .Default("booStudentMode", "Boolean = False")
            .Text();
    });
    // These errors are cleared and the set-up goes on with the next step. A null message bar
    // raises 91 in each of its steps, yet the information bar is still built.
    frame.Filter(91, errortrap::ErrorFilter::ClearAndGoOn)
        .Filter(364, errortrap::ErrorFilter::ClearAndGoOn)
        .Filter(735, errortrap::ErrorFilter::ClearAndGoOn);
    Steps step(frame);
    int counter = 0;

    // The message bar.
    PrepareBar(step, 100, sbrmsgBar, counter);
    if (booMsgPanel) {
        NextPanel(step, 200, sbrmsgBar, counter);
        step(210, [&] {
            StatusPanel& panel = Bar(sbrmsgBar).Panel(counter);
            panel.SetToolTipText(QStringLiteral("Program messages are displayed here"));
            SetUpPanel(panel, PanelStyle::Text, PanelAlignment::Left, PanelAutoSize::Spring);
        });
    }
    if (booOptionPanel) {
        NextPanel(step, 300, sbrmsgBar, counter);
        step(310, [&] {
            StatusPanel& panel = Bar(sbrmsgBar).Panel(counter);
            panel.SetToolTipText(QStringLiteral("Program mode"));
            // Other code can find the mode panel through this tag, since its number varies: "2"
            // when the message panel is there, "1" when booMsgPanel is false and the mode panel
            // takes panel 1.
            sbrmsgBar->SetTag(QString::number(counter));
            SetUpPanel(panel, PanelStyle::Text, PanelAlignment::Left, PanelAutoSize::Contents);
            panel.SetMinWidth(kClockMinWidth);
        });
    }

    // The information bar.
    PrepareBar(step, 400, sbrinfoBar, counter);
    if (booAccvelPanel) {
        NextPanel(step, 500, sbrinfoBar, counter);
        step(510, [&] {
            StatusPanel& panel = Bar(sbrinfoBar).Panel(counter);
            panel.SetToolTipText(QStringLiteral("Program ACCVEL parameters"));
            SetUpPanel(panel, PanelStyle::Text, PanelAlignment::Left, PanelAutoSize::Spring);
        });
    }

    if (booLoginPanel) {
        NextPanel(step, 600, sbrinfoBar, counter);
        // May be null; each step that reads the session tests for it and otherwise leaves its
        // default text.
        session::SessionServices* const z = session::gZRVClass;

        // Declared outside the steps because the step that builds the panel text needs it; it
        // stays empty if the year cannot be read.
        QString yearText;
        step(610, [&] {
            if (!z)
                return;  // without a session the year stays empty
            const double year = rt::Val(z->strUserYear());
            yearText = QStringLiteral("20") + rt::Format(year, QStringLiteral("00"));
            // The session's year is taken as two digits with the century split after 49: 5 gives
            // "2005", 49 gives "2049" and 50 gives "1950".
            if (year > 49)
                yearText = QStringLiteral("19") + rt::Format(year, QStringLiteral("00"));
        });

        // Stays a single blank unless both the security application and module are filled in. Then
        // it shows R, or W when the module may be written; the student text leaves it out.
        QString rights = QStringLiteral(" ");
        step(620, [&] {
            if (!rt::Trim(session::gstrSecurityApp).isEmpty() && !rt::Trim(session::gstrSecurityModule).isEmpty()) {
                rights = QStringLiteral(" GS: R");
                if (session::gbooModuleWrite)
                    rights = QStringLiteral(" GS: W");
            }
        });

        QString text = QStringLiteral(" ");
        step(630, [&] {
            if (!z)
                return;
            const double site = rt::Val(z->strUserSite());
            if (!booStudentMode) {
                text = QStringLiteral(" Yr:") + yearText + QStringLiteral(" ") + QStringLiteral(" Dist:") +
                       z->strUserDiNo() + QStringLiteral(" ") + QStringLiteral(" Site:") +
                       QString::fromLatin1(rt::Str(site)) + rights;
            } else {
                // The student form pads the numbers, so site 12 shows as "0012", and puts the year
                // last.
                text = QStringLiteral(" District: ") + rt::Format(z->strUserDiNo(), QStringLiteral("00")) +
                       QStringLiteral(" School: ") + rt::Format(site, QStringLiteral("0000")) +
                       QStringLiteral(" Year: ") + yearText;
            }
        });

        step(640, [&] {
            StatusPanel& panel = Bar(sbrinfoBar).Panel(counter);
            panel.SetStyle(PanelStyle::Text);
            panel.SetText(text);
            // The tag keeps the text readable after the picture branch has emptied the panel's
            // visible text.
            panel.SetTag(text);
            panel.SetAlignment(PanelAlignment::Left);
            panel.SetAutoSize(PanelAutoSize::Contents);
            panel.SetBevel(PanelBevel::Inset);
            panel.SetMinWidth(kClockMinWidth);
        });

        bool showAsPicture = false;
        FiscalYearPicture* picture = nullptr;
        // Only this call can turn showAsPicture on, so a failure before that leaves the panel as
        // plain text. The picture pointer is tested separately in the steps that use it.
        step(650, [&] { picture = GetFiscalYearPicture(showAsPicture, booStudentMode); });

        if (showAsPicture) {
            // The panel shows a picture of its text, on the year's colour. Widths are worked
            // in twips whatever the bar's units, so a bar in pixels gets the same picture.
            step(660, [&] {
                // A bar height of 315 twips gives a picture 255 twips high.
                if (picture)
                    picture->SetHeightTwips(sbrinfoBar->ToTwips(sbrinfoBar->BarHeight()) - kPictureInsetTwips);
            });
            step(661, [&] {
                // The text has to be in the panel while it still sizes itself to its contents,
                // because the next steps take the picture's width from the panel.
                StatusPanel& panel = Bar(sbrinfoBar).Panel(counter);
                panel.SetTag(text);
                panel.SetText(text);
            });
            step(662, [&] {
                StatusPanel& panel = Bar(sbrinfoBar).Panel(counter);
                // Holds the width the text needed, then stops the automatic sizing. Emptying the
                // text before this would let the panel shrink and lose the measurement.
                panel.SetMinWidth(panel.Width());
                panel.SetAutoSize(PanelAutoSize::None);
            });
            step(663, [&] {
                StatusPanel& panel = Bar(sbrinfoBar).Panel(counter);
                // The pixel trim goes through twips into the bar's units; at 15 twips a pixel it
                // is 120 twips. The minimum width follows, as the old one would be wider than the
                // panel.
                panel.SetWidth(panel.Width() - sbrinfoBar->FromTwips(controls::PixelsToTwips(kPictureTrimPixels)));
                panel.SetMinWidth(panel.Width());
            });
            // Emptied so that the text does not appear beside the picture that already contains
            // it.
            step(664, [&] { Bar(sbrinfoBar).Panel(counter).SetText(QString()); });
            step(665, [&] {
                if (!picture)
                    return;
                StatusPanel& panel = Bar(sbrinfoBar).Panel(counter);
                picture->SetWidthTwips(sbrinfoBar->ToTwips(panel.Width()));
                // The panel takes the width read back from the picture, not the one asked for, so
                // the two agree even if the picture settled on a different value.
                panel.SetMinWidth(sbrinfoBar->FromTwips(picture->WidthTwips()));
                panel.SetWidth(sbrinfoBar->FromTwips(picture->WidthTwips()));
            });
            step(666, [&] {
                if (picture)
                    picture->DrawText(2, 2, text);
            });
            // Comes after the drawing so that the image handed to the panel already contains the
            // text.
            step(667, [&] {
                if (picture)
                    Bar(sbrinfoBar).Panel(counter).SetPicture(picture->Image());
            });
        } else {
            step(670, [&] {
                StatusPanel& panel = Bar(sbrinfoBar).Panel(counter);
                panel.SetTag(text);
                panel.SetText(text);
            });
        }

        // Runs for both the text and the picture form; without a session the tip is one blank.
        step(680, [&] {
            QString tip = QStringLiteral(" ");
            if (z)
                tip = QStringLiteral("User: ") + rt::Trim(z->strUserName()) + QStringLiteral(" ") +
                      QStringLiteral("Dist:") + QStringLiteral(" ") + rt::Trim(z->strUserDiName());
            Bar(sbrinfoBar).Panel(counter).SetToolTipText(tip);
        });
    }

    // The date panel is built before the time panel, although booTimePanel precedes booDatePanel
    // in the parameter list.
    if (booDatePanel) {
        NextPanel(step, 700, sbrinfoBar, counter);
        step(710, [&] {
            StatusPanel& panel = Bar(sbrinfoBar).Panel(counter);
            // Read once so that the weekday and the date in the tip belong to the same moment. The
            // tip is fixed here at set-up.
            const rt::Date now = rt::Now();
            panel.SetToolTipText(DayOfWeek(rt::Weekday(now)) + QStringLiteral(" ") +
                                 rt::Format(now, QStringLiteral("General Date")));
            SetUpPanel(panel, PanelStyle::Date, PanelAlignment::Left, PanelAutoSize::Contents);
            panel.SetMinWidth(kClockMinWidth);
        });
    }

    if (booTimePanel) {
        NextPanel(step, 800, sbrinfoBar, counter);
        step(810, [&] {
            StatusPanel& panel = Bar(sbrinfoBar).Panel(counter);
            panel.SetToolTipText(QStringLiteral("Current time"));
            SetUpPanel(panel, PanelStyle::Time, PanelAlignment::Centre, PanelAutoSize::Contents);
            panel.SetMinWidth(kClockMinWidth);
        });
    }
}

}  // namespace ui
