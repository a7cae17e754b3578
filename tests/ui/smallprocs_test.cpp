/*
 * Checks the status bar message routines, a few text and day-name helpers, and the lookup of forms
 * by name, handle and owner. A message lives in panel 1 in three places, its text, its tag and its
 * tip, and the tests follow how setting, reading and clearing keep these in step. Failures are
 * expected as a raised error with a number and, at a high enough display level, as a captured
 * status line.
 */
#include "TestSupport.h"

#include "platform/controls/Form.h"
#include "platform/controls/StatusBar.h"
#include "platform/runtime/RuntimeError.h"
#include "ui/SmallProcs.h"
#include "util/Status.h"
#include "util/UtilState.h"

#include <QLabel>

namespace {

// Collects status lines for as long as the object lives. The constructor resets the utility state,
// so a display level has to be set after it; the callback keeps a pointer to this object, which
// the destructor withdraws.
struct StatusLines {
    StatusLines()
    {
        util::ResetUtilForTesting();
        util::SetStatusDisplay([this](const QString& line) { lines.push_back(line); });
    }
    ~StatusLines()
    {
        util::SetStatusDisplay({});
        util::ResetUtilForTesting();
    }
    std::vector<QString> lines;
};

}  // namespace

TEST(StatusBarMessage, SetReadBackFromTheTagAndClear)
{
    controls::StatusBar bar;
    ui::SetStatusBarMessage(&bar, QStringLiteral("Retrieving file"));
    EXPECT_EQ(bar.Panel(1).Text(), QStringLiteral("Retrieving file"));
    EXPECT_EQ(bar.Panel(1).Tag().toString(), QStringLiteral("Retrieving file"));
    EXPECT_EQ(ui::GetStatusBarMessage(&bar), QStringLiteral("Retrieving file"));

    // Other code blanks the visible text: the message is still read from the tag.
    bar.Panel(1).SetText(QStringLiteral("   "));
    EXPECT_EQ(ui::GetStatusBarMessage(&bar), QStringLiteral("Retrieving file"));
    // A visible text that is not blank wins over the tag.
    bar.Panel(1).SetText(QStringLiteral("other"));
    EXPECT_EQ(ui::GetStatusBarMessage(&bar), QStringLiteral("other"));

    ui::ClearStatusBarMessage(&bar);
    EXPECT_EQ(bar.Panel(1).Text(), QString());
    // Clearing has to empty the tag too, or this read would fall back on the old message.
    EXPECT_EQ(ui::GetStatusBarMessage(&bar), QString());
}

// A message wider than its panel is cut off there: the panel's tip holds it whole, and the
// panel's own tip comes back when the message goes.
TEST(StatusBarMessage, ThePanelsTipHoldsTheWholeMessage)
{
    controls::StatusBar bar;
    bar.Panel(1).SetToolTipText(QStringLiteral("Program messages are displayed here"));
    const QString message = QStringLiteral("No program could open the file; it is at ") + QString(300, QLatin1Char('x'));
    ui::SetStatusBarMessage(&bar, message);
    EXPECT_EQ(bar.Panel(1).ToolTipText(), message);
    // The panel's own tip must have been kept from before the first message: a copy taken again at
    // this call would bring the long message back on clearing.
    ui::SetStatusBarMessage(&bar, QStringLiteral("next"));
    EXPECT_EQ(bar.Panel(1).ToolTipText(), QStringLiteral("next"));
    ui::ClearStatusBarMessage(&bar);
    EXPECT_EQ(bar.Panel(1).ToolTipText(), QStringLiteral("Program messages are displayed here"));
    // An empty message takes no tip, so the panel keeps its own.
    ui::SetStatusBarMessage(&bar, QString());
    EXPECT_EQ(bar.Panel(1).ToolTipText(), QStringLiteral("Program messages are displayed here"));
}

TEST(StatusBarMessage, FailuresAreReportedAndRaisedAgain)
{
    StatusLines status;
    util::Util().intStatusDisplayLevel = 6;
    controls::StatusBar empty;
    // Without panel 1 the bar itself is valid but the panel lookup fails; the label and the null
    // pointer cover a wrong type and no object at all.
    empty.RemovePanel(1);
    QLabel notABar;

    struct Case {
        QObject* bar;
        int32_t number;
    } cases[] = {{&empty, controls::kPanelIndexError}, {&notABar, 438}, {nullptr, 91}};
    for (const Case& c : cases) {
        try {
            ui::SetStatusBarMessage(c.bar, QStringLiteral("x"));
            ADD_FAILURE() << "no error for " << c.number;
        } catch (const rt::RuntimeError& e) {
            EXPECT_EQ(e.Number(), c.number);
            EXPECT_EQ(e.Source(), QStringLiteral("modZRVEXERequired:SetStatusBarMessage"));
        }
        EXPECT_EQ(testsupport::ErrorOf([&] { ui::GetStatusBarMessage(c.bar); }), c.number);
        EXPECT_EQ(testsupport::ErrorOf([&] { ui::ClearStatusBarMessage(c.bar); }), c.number);
    }
    // Nine calls failed above but three lines arrived: the setter reports its failure, while the
    // getter and the clearing routine just raise theirs.
    ASSERT_EQ(status.lines.size(), 3u);
    EXPECT_TRUE(status.lines[0].endsWith(QStringLiteral("ERROR in SetStatusBarMessage: Index out of bounds")))
        << status.lines[0].toStdString();

    // Below level 6 nothing is reported, the error still is raised.
    util::Util().intStatusDisplayLevel = 5;
    EXPECT_EQ(testsupport::ErrorOf([&] { ui::SetStatusBarMessage(&empty, QStringLiteral("x")); }),
              controls::kPanelIndexError);
    EXPECT_EQ(status.lines.size(), 3u);
}

TEST(SmallProcs, DayNames)
{
    // Days count from 1 for Sunday to 7 for Saturday; numbers on either side, negative ones
    // included, give a name instead of an error.
    const std::pair<int, const char*> cases[] = {{1, "Sunday"},   {2, "Monday"}, {4, "Wednesday"}, {7, "Saturday"},
                                                 {0, "Unknown"},  {8, "Unknown"}, {-3, "Unknown"}};
    for (const auto& [day, name] : cases)
        EXPECT_EQ(ui::DayOfWeek(day), QString::fromLatin1(name)) << day;
}

TEST(SmallProcs, RemoveCharAndSquishString)
{
    const struct {
        const char* text;
        const char* ch;
        const char* expected;
    } removals[] = {
        {" a b ", "", "ab"},      // an empty character means the blank
        {"AaA", "a", "AA"},       // case counts
        {"abcab", "ab", "bcb"},   // only the first character of the argument
        {"", "x", ""},
    };
    for (const auto& r : removals)
        EXPECT_EQ(ui::RemoveChar(QString::fromLatin1(r.text), QString::fromLatin1(r.ch)), QString::fromLatin1(r.expected))
            << r.text << " / " << r.ch;

    // A run of blanks shrinks to one, even at the start, but blanks at the end vanish. Text of
    // blanks alone therefore ends up empty, not as one blank.
    const std::pair<const char*, const char*> squeezes[] = {
        {"  a   b  ", " a b"},
        {"", ""},
        {"abc", "abc"},
        {"a\t\tb", "a\t\tb"},  // only blanks are squeezed
        {"     ", ""},
        {"a  b", "a b"},
    };
    for (const auto& [in, out] : squeezes)
        EXPECT_EQ(ui::SquishString(QString::fromLatin1(in)), QString::fromLatin1(out)) << '"' << in << '"';
}

TEST(SmallProcs, LoadedWindowsAndOwnerChains)
{
    auto* main = new controls::Form(QStringLiteral("frmMain"));
    auto* middle = new controls::Form(QStringLiteral("frmOrder"), main);
    auto* inner = new controls::Form(QStringLiteral("frmChild"), middle);
    // Loads main alone; its owned forms exist but do not count as loaded.
    main->Load();
    EXPECT_TRUE(ui::IsFormLoaded(QStringLiteral("FRMMAIN")));
    EXPECT_FALSE(ui::IsFormLoaded(QStringLiteral("frmOrder")));  // not loaded yet

    // A form without an owner gives 0, not its own handle.
    EXPECT_EQ(ui::TopmostWindowHandle(main), 0);
    EXPECT_EQ(ui::TopmostWindowHandle(middle), main->hWnd());
    EXPECT_EQ(ui::TopmostWindowHandle(inner), main->hWnd());

    // Windows are found by handle whether loaded or not.
    EXPECT_EQ(ui::FormFromHandle(inner->hWnd()), inner);
    EXPECT_EQ(ui::FormFromHandle(main->hWnd()), main);
    EXPECT_EQ(ui::FormFromHandle(0), nullptr);

    main->Unload();
    testsupport::SettleDeferredDeletes();
}
