// The report-file request's look-back date and user list, and the list the start routine
// takes from the registry.

#include "AppTestSupport.h"

#include "app/modMain.h"
#include "platform/registry/Registry.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Cp1252.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <vector>

using apptest::AppTest;

namespace {

// Tables drive the tests of SetLookBackDate and LoadedUsersAtStart, and a fixture drives
// ReturnUserList. Each look-back row sets the months and the one-day flag in the shared host-link
// state, pins the clock, and reads the year, month and day texts back from that same state. The
// fixture's tests tick names in the server-user list or preset gstrUserList, then compare the
// returned list and, where it matters, the stored setting. User lists are runs of 8-byte slots
// padded with blanks, except the lone fallback name, which stays unpadded.
struct LookBackCase {
    const char* name;
    QDate today;
    int32_t months;
    bool oneDay;
    const char* year;
    const char* month;
    const char* day;
};

TEST(LookBack, FromMonthsOrOneDay)
{
    // Going back by months keeps the day number even where the month reached lacks it: 31 March
    // less one month gives 2025, 02, 31, so the three texts need not form a real date. Twenty-five
    // months before January 2025 are two years and one month, hence December 2022. Zero or
    // negative months give blanks of the same widths, unless the one-day flag is set.
    const LookBackCase cases[] = {
        {"one month on 31 March keeps the day", QDate(2025, 3, 31), 1, false, "2025", "02", "31"},
        {"three months over the year's start", QDate(2024, 2, 15), 3, false, "2023", "11", "15"},
        {"twenty-five months, two years back", QDate(2025, 1, 15), 25, false, "2022", "12", "15"},
        {"all months", QDate(2025, 6, 1), 0, false, "    ", "  ", "  "},
        {"cancelled", QDate(2025, 6, 1), -1, false, "    ", "  ", "  "},
        {"one day on 1 January", QDate(2024, 1, 1), 0, true, "2023", "12", "31"},
        {"one day on 1 March of a leap year", QDate(2024, 3, 1), 0, true, "2024", "02", "28"},
        {"one day on 1 May", QDate(2025, 5, 1), 0, true, "2025", "04", "30"},
        {"one day mid-month", QDate(2025, 5, 10), 0, true, "2025", "05", "09"},
        {"one day wins over months", QDate(2025, 5, 10), 3, true, "2025", "05", "09"},
    };
    hostlink::HostLinkState& g = hostlink::HostLink();
    for (const LookBackCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The clock stands at the day's last second, so a date that slipped past midnight would
        // show up as the next day.
        rt::ScopedTestClock clock(QDateTime(c.today, QTime(23, 59, 59)));
        g.glngMaxMonths = c.months;
        g.gbooSearchOneDayBack = c.oneDay;
        modMain::SetLookBackDate();
        EXPECT_EQ(g.gstrLookBackYear, QByteArray(c.year));
        EXPECT_EQ(g.gstrLookBackMonth, QByteArray(c.month));
        EXPECT_EQ(g.gstrLookBackDay, QByteArray(c.day));
    }
    // The months and the flag live in shared state and would otherwise carry over into the tests
    // that follow.
    hostlink::ResetHostLinkForTesting();
}

struct StartListCase {
    const char* name;
    QByteArray stored;
    QByteArray own;
    QByteArray expected;
};

TEST(LoadedUsersAtStart, OwnSlotAppendedUnlessASlotNamesIt)
{
    // Names are matched by whole slots: BOBBY's slot holds the letters BOB but is not BOB's, so
    // BOB is still appended. The 10 bytes of "ALICE   BO" are first padded to 16, and CAROL then
    // fills the third slot.
    const StartListCase cases[] = {
        {"two others", "ALICE   BOB     ", "CAROL", "ALICE   BOB     CAROL   "},
        {"empty", "", "JSMITH", "JSMITH  "},
        {"already there", "ALICE   BOB     ", "BOB", "ALICE   BOB     "},
        {"inside another name is not there", "BOBBY   ", "BOB", "BOBBY   BOB     "},
        {"compared without case folding", "bob     ", "BOB", "bob     BOB     "},
        {"a long host user name counts by its first 8", "LONGUSER", "LONGUSERNAME", "LONGUSER"},
        {"a stored list is padded to whole slots", "ALICE   BO", "CAROL", "ALICE   BO      CAROL   "},
    };
    for (const StartListCase& c : cases)
        EXPECT_EQ(modMain::LoadedUsersAtStart(c.stored, c.own), c.expected) << c.name;
}

class ReturnUserListTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // Only the own user and ALICE may be seen.
        apptest::SetMainOptions("N");
        apptest::SetAccvelReply({apptest::Accvel("tvnknu01", "ALICE    ")});
        registry::DeleteSetting(QStringLiteral("ZRVTolqa"), QStringLiteral("Default"), Key());
    }

    static QString Key() { return QStringLiteral("SMITHReturnUserList"); }
    // The default tells a setting that was never written from one that was written with some list.
    static QString Stored()
    {
        return registry::GetSetting(QStringLiteral("ZRVTolqa"), QStringLiteral("Default"), Key(), QStringLiteral("<none>"));
    }
    // The index that AddItem returns goes straight to SetSelected, so the tick lands on the name
    // just added.
    static void Check(std::initializer_list<std::pair<const char*, bool>> entries)
    {
        hostlink::ListPort& list = hostlink::UserStore().lstServerUser();
        for (const auto& [name, checked] : entries)
            list.SetSelected(list.AddItem(QString::fromLatin1(name)), checked);
    }
};

TEST_F(ReturnUserListTest, CheckedUsersSortedByLowerCasedBytesAndRemembered)
{
    // Lower-cased, the ticked names order as abc, abd, alpha, beta, zeta. A plain byte sort would
    // instead put ALPHA before abd, as capitals have the lower codes.
    Check({{"zeta", true}, {"ALPHA", true}, {"skipped", false}, {"beta", true}, {"abd", true}, {"ABC", true}});
    const QByteArray list = modMain::ReturnUserList();
    EXPECT_EQ(list, "ABC     abd     ALPHA   beta    zeta    ");
    EXPECT_EQ(hostlink::HostLink().gstrUserList, list);
    EXPECT_EQ(Stored(), QString::fromLatin1(list));
}

// Names are Windows-1252 bytes and sort by them as unsigned bytes: not by their Unicode
// code points (the euro sign is 0x80 but U+20AC) and not as signed characters.
TEST_F(ReturnUserListTest, CheckedUsersSortByTheirWindows1252Bytes)
{
    hostlink::ListPort& list = hostlink::UserStore().lstServerUser();
    // The first bytes are 0xC4, 0x80 and 0x7A for z. By code point the euro sign would come last,
    // and as signed characters both high bytes would come before z.
    for (const QByteArray& name : {QByteArray("\xC4RGER"), QByteArray("\x80URO"), QByteArray("zeta")})
        list.SetSelected(list.AddItem(rt::FromCp1252(name)), true);
    EXPECT_EQ(modMain::ReturnUserList(), QByteArray("zeta    \x80URO    \xC4RGER   "));
}

TEST_F(ReturnUserListTest, AnEntryLongerThanASlotGivesItsFirstEight)
{
    Check({{"LONGUSERNAME", true}});
    EXPECT_EQ(modMain::ReturnUserList(), "LONGUSER");
}

TEST_F(ReturnUserListTest, NothingCheckedFallsBackToTheLoadedList)
{
    hostlink::HostLink().gstrUserList = "OWNUSER ";
    EXPECT_EQ(modMain::ReturnUserList(), "OWNUSER ");
    EXPECT_EQ(Stored(), QStringLiteral("<none>")) << "an unchanged list is not written";
}

TEST_F(ReturnUserListTest, TheLoadedListWidensNothing)
{
    // A stored list names a user the rights do not show, and ends in half a slot.
    hostlink::HostLink().gstrUserList = "EVE     OWNUSER alice";
    // The list splits into EVE, OWNUSER and the five bytes of alice. EVE is dropped, alice is
    // padded to eight, and the rest is sorted again, which puts alice first.
    EXPECT_EQ(modMain::ReturnUserList(), "alice   OWNUSER ");
}

TEST_F(ReturnUserListTest, NothingCheckedAndNoListGivesTheSuiteUserUnpadded)
{
    // Three lists that leave nobody: an empty one, a part of a slot, and a whole slot naming a
    // user outside the rights. Here the fallback is also written to the registry.
    for (const QByteArray& loaded : {QByteArray(), QByteArray("E"), QByteArray("EVE     ")}) {
        hostlink::HostLink().gstrUserList = loaded;
        EXPECT_EQ(modMain::ReturnUserList(), "SMITH") << loaded.constData();
        EXPECT_EQ(Stored(), QStringLiteral("SMITH"));
    }
}

}  // namespace
