// What the settings arrival reads of rights and preferences: the look-back months with the
// override and the cap, the load preferences and the option positions over them.

#include "AppTestSupport.h"

#include "app/modMain.h"
#include "settings/MFProxy.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

using apptest::AppTest;
using apptest::OptionsWith;

namespace {

// Checks what modMain::ReadStartupSettings leaves in hostlink::HostLink() and app::State() when
// stored preferences meet the option positions. SetUp installs the offline proxy, the test sets
// the options and feeds rows through Stored, and only then makes the call, which needs both in
// place. The looping tests run Reset and SetUp again for each case, so that a preference of one
// case does not carry into the next.
class SettingsArrival : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        apptest::InstallOfflineProxy();
    }
    // Needs the proxy from SetUp, since gMFProxy is dereferenced here without a check. The rows
    // are handed over with upper-case names, such as MAXMONTHS3.
    void Stored(std::vector<std::pair<QByteArray, QByteArray>> rows)
    {
        apptest::FeedSettings(*settings::Settings().gMFProxy, std::move(rows));
    }
};

// A missing stored value and a stored 0 differ: the first takes the default from the options, the
// second means all months.
struct MonthsCase {
    const char* name;
    QByteArray options;
    std::optional<int> stored;  // "MaxMonths3"
    int32_t months;
    const char* box;  // the override's text, none when empty
};

const char kHead[] = "Your preference setting for Maximum Look Back Months is higher than the maximum allowed by "
                     "security to be saved.  Current setting:";

// The steps run in order: preference or default, override, cap. With 12 stored, override 04 and
// cap 03, the box reports 12 changed to 4, and the cap then lowers the result to 3 without a word.
TEST_F(SettingsArrival, LookBackMonthsWithOverrideAndCap)
{
    // An override needs Y at 26, a value from 1 to 60 and a higher preference; all months counts
    // as higher. A default or cap of 99 falls back to 2, as does a cap of 00.
    const MonthsCase cases[] = {
        {"default from 24-25 capped by 33-34", OptionsWith({{24, "06"}, {33, "03"}}), std::nullopt, 3, ""},
        {"default out of range is 2", OptionsWith({{24, "99"}, {33, "12"}}), std::nullopt, 2, ""},
        {"override lowers a higher preference", OptionsWith({{26, "Y"}, {27, "04"}, {33, "12"}}), 12, 4,
         " 12  changed to: 4"},
        {"override then the cap", OptionsWith({{26, "Y"}, {27, "04"}, {33, "03"}}), 12, 3, " 12  changed to: 4"},
        {"override of all months", OptionsWith({{26, "Y"}, {27, "04"}, {33, "12"}}), 0, 4, " Max changed to: 4"},
        {"no override without Y", OptionsWith({{26, "y"}, {27, "04"}, {33, "12"}}), 10, 10, ""},
        {"an override of 0 does not apply", OptionsWith({{26, "Y"}, {27, "00"}, {33, "12"}}), 10, 10, ""},
        {"an override above 60 does not apply", OptionsWith({{26, "Y"}, {27, "99"}, {33, "12"}}), 10, 10, ""},
        {"an override above the preference changes nothing", OptionsWith({{26, "Y"}, {27, "08"}, {33, "12"}}), 5, 5, ""},
        {"all months is capped silently", OptionsWith({{33, "05"}}), 0, 5, ""},
        {"cap 00 is 2", OptionsWith({{33, "00"}}), 0, 2, ""},
        {"cap 99 is 2", OptionsWith({{33, "99"}}), 7, 2, ""},
        {"a stored value below 0 is the default", OptionsWith({{24, "04"}, {33, "12"}}), -3, 4, ""},
        {"no MAIN entry", QByteArray(), std::nullopt, 2, ""},
    };
    for (const MonthsCase& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        session::gZRVClass = &session_;
        // Called by hand because Reset comes between cases; Stored needs the proxy installed anew.
        SetUp();
        if (!c.options.isEmpty())
            apptest::SetMainOptions(c.options);
        // Tests whether a value is present, not whether it is nonzero, so a stored 0 is still fed.
        if (c.stored)
            Stored({{"MAXMONTHS3", QByteArray::number(*c.stored)}});
        const bool box = QByteArray(c.box).size() > 0;
        // The answer is queued beforehand, because the box comes up inside ReadStartupSettings.
        if (box)
            testsupport::MsgBoxes().Answer(shell::ResultOK);
        modMain::ReadStartupSettings();
        EXPECT_EQ(hostlink::HostLink().glngMaxMonths, c.months);
        if (box) {
            // Must be an ASSERT: with no box shown, the index 0 below would read past the end.
            ASSERT_EQ(testsupport::MsgBoxes().Shown().size(), 1u);
            const shell::MsgBoxCall& shown = testsupport::MsgBoxes().Shown()[0];
            EXPECT_EQ(shown.prompt, QString::fromLatin1(kHead) + QString::fromLatin1(c.box));
            EXPECT_EQ(shown.title, QStringLiteral("Maximum Months in the past to search for print files changed (override)"));
            EXPECT_EQ(shown.icon, int(shell::Exclamation));
        } else {
            EXPECT_TRUE(testsupport::MsgBoxes().Shown().empty());
        }
        testsupport::MsgBoxes().Reset();
    }
}

struct LoadCase {
    const char* name;
    QByteArray loadUsers;  // stored "LoadUsers1"; empty: none
    QByteArray loadFiles;
    char position29;
    char position30;
    const char* users;
    const char* files;
};

// A stored value counts only as 0 or 1, and the position then overrides it. A forces 1 at both
// positions; O forces 0 only at 29 and L only at 30, so the swapped letters leave a stored 1
// alone.
TEST_F(SettingsArrival, LoadPreferencesAndTheirPositions)
{
    const LoadCase cases[] = {
        {"nothing stored", "", "", ' ', ' ', "0", "0"},
        {"stored 1 and 1", "1", "1", ' ', ' ', "1", "1"},
        {"out of range is 0", "5", "-1", ' ', ' ', "0", "0"},
        {"A over anything", "5", "0", 'A', 'A', "1", "1"},
        {"O and L", "1", "1", 'O', 'L', "0", "0"},
        {"O at 30 and L at 29 mean nothing", "1", "1", 'L', 'O', "1", "1"},
        {"lower case means nothing", "0", "0", 'a', 'a', "0", "0"},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        session::gZRVClass = &session_;
        SetUp();
        apptest::SetMainOptions(OptionsWith({{29, QByteArray(1, c.position29)}, {30, QByteArray(1, c.position30)}}));
        std::vector<std::pair<QByteArray, QByteArray>> rows;
        // An empty text sends no row at all, so the first case tests the default and not an empty
        // stored value.
        if (!c.loadUsers.isEmpty())
            rows.push_back({"LOADUSERS1", c.loadUsers});
        if (!c.loadFiles.isEmpty())
            rows.push_back({"LOADFILES1", c.loadFiles});
        Stored(rows);
        modMain::ReadStartupSettings();
        EXPECT_EQ(hostlink::HostLink().gstrLoadUsers, QString::fromLatin1(c.users));
        EXPECT_EQ(hostlink::HostLink().gstrLoadFiles, QString::fromLatin1(c.files));
    }
}

TEST_F(SettingsArrival, OtherPreferencesAndOptions)
{
    // Position 35 holds a lower-case x to show that the option is kept as it came, neither
    // upper-cased nor checked.
    apptest::SetMainOptions(OptionsWith({{12, "P"}, {32, "N"}, {35, "x"}, {36, "Y"}}));
    apptest::SetTaskOption(QStringLiteral("SPOOLSTDLIST"), "AU");
    // The leading blanks must be dropped: " 0" arrives as 0 and " 1" as the number 1, which also
    // switches on gbooSearchOneDayBack.
    Stored({{"PREVIEWMODE", " 0"}, {"ONEDAYONLY", " 1"}, {"POSITIONSEARCHLINES", "25"}});
    modMain::ReadStartupSettings();
    const app::StartupGlobals& s = app::State();
    // No row was stored for this one or for gstrPositionSearch, so 300 and 0 are the defaults.
    EXPECT_EQ(s.gstrPreviewModeLimit, QStringLiteral("300"));
    EXPECT_EQ(s.gstrPreviewMode, QStringLiteral("0"));
    EXPECT_EQ(s.gstrPositionSearch, QStringLiteral("0"));
    EXPECT_EQ(s.gstrPositionSearchLines, QStringLiteral("25"));
    EXPECT_EQ(s.glngOneDayOnly, 1);
    EXPECT_TRUE(hostlink::HostLink().gbooSearchOneDayBack);
    EXPECT_EQ(s.gstrDeleteOption, QStringLiteral("N"));
    EXPECT_EQ(s.gstrChangeTitleOption, QStringLiteral("x"));
    EXPECT_EQ(s.gstrChangeOwnerOption, QStringLiteral("Y"));
    EXPECT_EQ(hostlink::HostLink().gstrPrinterRequestOption, QStringLiteral("P"));
    // Only the first character of the task option AU is kept.
    EXPECT_EQ(hostlink::HostLink().gstrSpoolListOption, QStringLiteral("A"));
}

}  // namespace
