// The status window: newest line first, loaded hidden by the first shown line, the close
// box only hides, the level buttons, the cap, the resize rule and the closing state.

#include "TestSupport.h"

#include "platform/controls/Form.h"
#include "platform/kernel/Kernel.h"
#include "platform/printing/Printer.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Events.h"
#include "ui/frmStatus.h"
#include "util/DiagnosticLog.h"
#include "util/Status.h"
#include "util/UtilState.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

using testsupport::FindControl;

// Every test works on its own temporary APPDATA folder and a reset util state, so counters start
// afresh and log files land under dir_. Lines normally enter through util::Add_status, and the
// helpers below read them back from the text box or from the log.
class StatusWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        // The old value has to be read before the next line overwrites it, because TearDown puts
        // it back for the tests that follow in the same process.
        savedAppData_ = qgetenv("APPDATA");
        qputenv("APPDATA", dir_.path().toLocal8Bit());
        util::ResetUtilForTesting();
        // The check answers false for any process, so the results do not depend on what else runs
        // on the machine.
        util::SetProcessRunningCheck([](const QString&) { return false; });
        ui::ConnectStatusWindow();
    }
    void TearDown() override
    {
        // Deleting the form goes round the close handling, which would only hide it. The loop ends
        // because a deleted form is no longer found as loaded.
        while (controls::Form* form = controls::FindLoadedForm(QStringLiteral("frmStatus")))
            delete form;
        // The display hook, caption, process check and command line live outside the fixture and
        // would carry over into the next test, so each is set back to its empty value.
        util::SetStatusDisplay({});
        util::SetStatusCaption(QString());
        util::SetProcessRunningCheck({});
        kernel::CommandLineParms().ParseLine(QString());
        util::ResetUtilForTesting();
        qputenv("APPDATA", savedAppData_);
    }

    // The tests use two settings: 9 lets lines of level 1 and 6 through, while -1 holds back even
    // a line of level 0.
    static void Levels(int16_t display, int16_t log)
    {
        util::Util().intStatusDisplayLevel = display;
        util::Util().intStatusLogLevel = log;
    }
    // Looks the window up without creating it, so null means that it is not loaded. FormInstance,
    // used in other tests, creates the window when there is none.
    static ui::frmStatus* Window()
    {
        return qobject_cast<ui::frmStatus*>(controls::FindLoadedForm(QStringLiteral("frmStatus")));
    }
    // Needs a loaded window, so a test calls it only after a line was shown.
    static QString Shown() { return FindControl<QPlainTextEdit>(Window(), QStringLiteral("txtStatus"))->toPlainText(); }
    // The log records' texts, without their frame.
    QStringList Logged() const { return testsupport::DiagnosticLogMessages(dir_.path() + QStringLiteral("/zrv/Log")); }

    // The folder is removed with the fixture, after TearDown has pointed APPDATA back.
    QTemporaryDir dir_;
    // The seconds and milliseconds, 07.123, appear in the line stamps as 07.12.
    rt::ScopedTestClock clock{QDateTime(QDate(2024, 3, 5), QTime(14, 5, 7, 123))};

private:
    QByteArray savedAppData_;
};

TEST_F(StatusWindowTest, FirstShownLineLoadsTheWindowHiddenAndNewestLinesComeFirst)
{
    Levels(-1, -1);
    // The line is neither shown nor logged but still takes number 0001, which is why the next one
    // is expected as 0002.
    util::Add_status(0, QStringLiteral("only counted"));
    EXPECT_EQ(Window(), nullptr) << "a line nobody sees does not load the window";

    Levels(9, -1);
    util::Add_status(1, QStringLiteral("Start up"));
    ASSERT_NE(Window(), nullptr);
    EXPECT_FALSE(Window()->isVisible());
    // The pattern covers a whole line: number, stamp ending in seconds and hundredths, four
    // blanks, the text and a closing line break.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^0002 \\S.* 07\\.12    Start up\\n$")).match(Shown()).hasMatch())
        << Shown().toStdString();

    util::Add_status(6, QStringLiteral("second"));
    const QStringList lines = Shown().split(QLatin1Char('\n'));
    // Each line ends with a break, so two lines split into three pieces and the last piece is
    // empty.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("0003 "))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("    second")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("0002 ")));
    EXPECT_EQ(lines[2], QString());
}

TEST_F(StatusWindowTest, LoggedOnlyLeavesTheShownTextAlone)
{
    Levels(9, -1);
    util::Add_status(1, QStringLiteral("shown"));
    const QString before = Shown();
    // The window is already loaded here, so a line that only goes to the log could still reach the
    // text box if the display level were not respected.
    Levels(-1, 9);
    util::Add_status(1, QStringLiteral("logged"));
    EXPECT_EQ(Shown(), before);
}

TEST_F(StatusWindowTest, CaptionTagsLoggedLinesAndIsIgnoredOnceClosing)
{
    kernel::CommandLineParms().ParseLine(QStringLiteral("ZRVLOG=Y"));
    Levels(-1, 9);
    // With the display off no line would load the window, so it is created directly and its own
    // Add_status is called.
    auto& window = controls::FormInstance<ui::frmStatus>();
    window.SetCaption(QStringLiteral("Skarnel"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Skarnel"));
    window.Add_status(1, QStringLiteral("Start up"));

    // From here on SetCaption must leave the title alone, so the second caption is dropped.
    util::Util().gbooClosing = true;
    window.SetCaption(QStringLiteral("changed"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Skarnel"));

    const QStringList logged = Logged();
    ASSERT_FALSE(logged.isEmpty());
    // The caption and a ">" stand before the text: "Skarnel" and "Start up" give "Skarnel>Start
    // up".
    EXPECT_TRUE(logged.last().endsWith(QStringLiteral("    Skarnel>Start up"))) << logged.last().toStdString();
}

TEST_F(StatusWindowTest, CloseBoxHidesAndKeepsTextAndCounter)
{
    Levels(9, -1);
    util::Add_status(1, QStringLiteral("kept"));
    Window()->Show();
    const QString text = Shown();

    // QWidget::close returns false when the window refuses the close event; the window is hidden
    // all the same.
    EXPECT_FALSE(Window()->close());
    ASSERT_NE(Window(), nullptr) << "the user's close must not unload it";
    EXPECT_FALSE(Window()->isVisible());

    Window()->Show();
    EXPECT_EQ(Shown(), text);
    util::Add_status(1, QStringLiteral("next"));
    EXPECT_TRUE(Shown().startsWith(QStringLiteral("0002 ")));

    // The program itself may unload it.
    EXPECT_TRUE(Window()->Unload(controls::FormCode));
    // Unload called with FormCode is accepted, unlike the close above, and the lookup no longer
    // finds the form.
    EXPECT_EQ(Window(), nullptr);
}

TEST_F(StatusWindowTest, ButtonsClearAndRaiseTheLevelsForGood)
{
    Levels(9, -1);
    util::Add_status(1, QStringLiteral("one"));
    util::Add_status(1, QStringLiteral("two"));
    // click() runs the button's handler before it returns, so the text can be checked at once.
    FindControl<QPushButton>(Window(), QStringLiteral("cmdClear"))->click();
    EXPECT_EQ(Shown(), QString());
    util::Add_status(1, QStringLiteral("three"));
    EXPECT_TRUE(Shown().startsWith(QStringLiteral("0003 "))) << "Clear keeps the counter";

    // Both levels go back to -1 so that the effect of each button shows on its own: cmdShowDiag
    // must raise the display level and leave the log level at -1.
    Levels(-1, -1);
    auto* showDiag = FindControl<QPushButton>(Window(), QStringLiteral("cmdShowDiag"));
    auto* startLogging = FindControl<QPushButton>(Window(), QStringLiteral("cmdStartLogging"));
    showDiag->click();
    EXPECT_EQ(util::Util().intStatusDisplayLevel, 9);
    EXPECT_EQ(util::Util().intStatusLogLevel, -1);
    EXPECT_FALSE(showDiag->isEnabled());
    startLogging->click();
    EXPECT_EQ(util::Util().intStatusLogLevel, 9);
    EXPECT_FALSE(startLogging->isEnabled());

    // Hiding and showing again must not enable the buttons that were used.
    Window()->Hide();
    Window()->Show();
    EXPECT_FALSE(showDiag->isEnabled());
    EXPECT_FALSE(startLogging->isEnabled());
}

TEST_F(StatusWindowTest, KeptTextIsCappedWithTheNewestLineFirst)
{
    Levels(9, -1);
    const int total = ui::frmStatus::kMaxLines + 5;
    for (int i = 1; i <= total; ++i)
        util::Add_status(1, QStringLiteral("line %1").arg(i));
    const QStringList lines = Shown().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), ui::frmStatus::kMaxLines + 1);
    EXPECT_TRUE(lines.first().endsWith(QStringLiteral("    line %1").arg(total)));
    EXPECT_TRUE(lines[ui::frmStatus::kMaxLines - 1].endsWith(QStringLiteral("    line 6")));
    EXPECT_EQ(lines.last(), QString());
}

TEST_F(StatusWindowTest, TextBoxFollowsTheWindowOnlyWhenLargeEnoughAndNotMinimised)
{
    auto& window = controls::FormInstance<ui::frmStatus>();
    window.Show();
    auto* text = FindControl<QPlainTextEdit>(&window, QStringLiteral("txtStatus"));

    window.resize(700, 400);
    // Lets the resize reach the window before the sizes are read.
    rt::DoEvents();
    // The rule works on the outer frame, title bar and borders included, and in twips: 230 are
    // taken off the width and 1130 off the height before turning back to pixels.
    const QRect outer = window.frameGeometry();
    EXPECT_EQ(text->size(), QSize(controls::TwipsToPixels(controls::PixelsToTwips(outer.width()) - 230),
                                  controls::TwipsToPixels(controls::PixelsToTwips(outer.height()) - 1130)));

    const QSize before = text->size();
    window.resize(26, 400);  // under 500 twips wide
    rt::DoEvents();
    EXPECT_EQ(text->size(), before);

    window.showMinimized();
    window.resize(900, 500);
    rt::DoEvents();
    // Not every desktop really minimises the window, so the size is compared only where it did.
    if (window.isMinimized()) {
        EXPECT_EQ(text->size(), before);
    }
}

TEST_F(StatusWindowTest, LoadWhileClosingUnloadsAtOnce)
{
    util::Util().gbooClosing = true;
    auto& window = controls::FormInstance<ui::frmStatus>();
    // The reference stays usable after the unload; only the loaded state is gone.
    EXPECT_FALSE(window.IsLoaded());
    EXPECT_EQ(Window(), nullptr);
}

TEST_F(StatusWindowTest, PrintScreenPrintsAPictureOfTheWindow)
{
    auto sink = std::make_shared<printing::RecordingSink>();
    printing::CurrentPrinter().SetSinkForTesting(sink);
    auto& window = controls::FormInstance<ui::frmStatus>();
    window.Show();
    FindControl<QPushButton>(&window, QStringLiteral("cmdPrintScreen"))->click();
    // A fresh sink takes over so that later printing does not add to this one. The shared pointer
    // keeps the first sink alive for the checks below.
    printing::CurrentPrinter().SetSinkForTesting(std::make_shared<printing::RecordingSink>());

    ASSERT_FALSE(sink->Ended().isEmpty());
    ASSERT_EQ(sink->Ended().back().pictures.size(), 1);
    EXPECT_FALSE(sink->Ended().back().pictures.first().picture.isNull());
}

}  // namespace
