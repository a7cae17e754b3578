// The rights on the main window's tabs and Select User(s), on server users, and the
// command rights asked on every road.

#include "AppTestSupport.h"

#include "app/Rights.h"

#include <QByteArray>
#include <QString>
#include <vector>

using apptest::Accvel;
using apptest::AppTest;
using apptest::OptionsWith;
using apptest::SetAccvelReply;
using apptest::SetMainOptions;

namespace {

using RightsTest = AppTest;

// Checks what modMain grants from two sources: the position text of the MAIN entry, and the tvnknu
// entries that name server users. The table tests take one row at a time, set up its input, ask
// modMain and compare the answers, with SCOPED_TRACE naming the row that failed. Session,
// app::State() and hostlink::HostLink() are shared state, so a row has to reset or set again
// whatever its answers depend on.
struct TabCase {
    const char* name;
    QByteArray options;  // MAIN positions 1 to 6; empty: no MAIN entry at all
    bool selectUsers;
    const char* tabs;  // per tab: 'v' visible and enabled, 'h' hidden, 'd' disabled with its page
};

// Position 1 decides Select User(s), and only Y grants it; positions 2 to 6 belong to tabs 0 to 4.
// NXYYYN thus refuses Select User(s), hides tab 0, leaves tabs 1 to 3 usable and disables tab 4.
TEST_F(RightsTest, MainPositionsOneToSixGiveSelectUsersAndTabs)
{
    // Positions past the end of the text count like blanks: YY reaches only tab 0, so tabs 1 to 4
    // are disabled.
    const TabCase cases[] = {
        {"all Y", "YYYYYY", true, "vvvvv"},
        {"N X Y Y Y N", "NXYYYN", false, "hvvvd"},
        {"lower case is neither Y nor X", "YxyYYY", true, "ddvvv"},
        {"X at position 1 means nothing", "XYYYYY", false, "vvvvv"},
        {"blanks", "      ", false, "ddddd"},
        {"short text", "YY", true, "vdddd"},
        {"no MAIN entry", "", false, "ddddd"},
    };
    for (const TabCase& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        session::gZRVClass = &session_;
        if (!QByteArray(c.options).isEmpty())
            SetMainOptions(c.options);
        apptest::MainStandIn* main = LoadStandIn();
        modMain::SetTabSecurity();
        EXPECT_EQ(main->selectUsers->isEnabled(), c.selectUsers);
        EXPECT_EQ(modMain::SelectUsersAllowed(), c.selectUsers);
        for (int t = 0; t < 5; ++t) {
            SCOPED_TRACE(t);
            // A hidden tab must still report itself and its page as enabled: h changes only the
            // visibility check, d only the two enabled checks.
            const char want = c.tabs[t];
            EXPECT_EQ(main->tabs->isTabVisible(t), want != 'h');
            EXPECT_EQ(main->tabs->isTabEnabled(t), want != 'd');
            EXPECT_EQ(main->pages[size_t(t)]->isEnabled(), want != 'd');
        }
    }
}

// An empty reply and a failed fetch are different inputs: with Y at position 1 the first shows
// everyone, the second only the own user.
struct UserCase {
    const char* name;
    QByteArray position1;
    std::vector<kernel::ObjectPtr> items;
    bool failed;
    std::vector<const char*> visible;
    std::vector<const char*> hidden;
    bool selectUsers;
};

// Every case asks with the own host user "OWNUSER" (of the session's "OWNUSER").
TEST_F(RightsTest, UserSecurityEntriesDecideWhichServerUsersAreVisible)
{
    // Six slots of nine characters, eight for the name and one for a mark: 9 + 9 + 36 = 54. The N
    // after BOB does not hide him; the mark matters for deleting.
    const QByteArray list = QByteArray("ALICE    ") + "BOB     N" + QByteArray(36, ' ');
    // Names match regardless of case and outer blanks. In the sixth-slot row 45 blanks fill five
    // slots, SIXTH takes characters 46 to 54, and LATE starts at 55, where reading has stopped.
    const std::vector<UserCase> cases = {
        {"Y and no entry at all: everyone", "Y", {}, false, {"ZED", "alice"}, {}, true},
        {"N and no entry at all: only the own user", "N", {}, false, {"OWNUSER", " ownuser "}, {"ZED"}, false},
        {"Y and a failed fetch: only the own user", "Y", {}, true, {"OWNUSER"}, {"ZED", "ALICE"}, true},
        {"N and a failed fetch", "N", {}, true, {"OWNUSER"}, {"ZED"}, false},
        {"@ gives everyone and Select User(s)", "N", {Accvel("tvnknu", "@")}, false, {"ZED", "ALICE"}, {}, true},
        {"U with a list", "N", {Accvel("tvnknu", "U"), Accvel("tvnknu01", list)}, false,
         {"ALICE", "bob", " Bob ", "OWNUSER"}, {"CAROL", "ZED"}, true},
        {"lower-case u counts as U", "N", {Accvel("TvnKnu", "u"), Accvel("tvnknu01", list)}, false, {"ALICE"}, {"ZED"},
         true},
        {"Y and a list without U restricts", "Y", {Accvel("tvnknu01", list)}, false, {"ALICE", "OWNUSER"}, {"ZED"}, true},
        {"a list without U leaves Select User(s) off", "N", {Accvel("tvnknu01", list)}, false, {"ALICE"}, {"ZED"},
         false},
        {"an upper-case list key", "N", {Accvel("TVNKNU02  ", list)}, false, {"ALICE", "BOB"}, {"ZED"}, false},
        {"key exactly tvnknu is never a list; its U still enables", "N", {Accvel("tvnknu", "UALICE   ")}, false,
         {"OWNUSER"}, {"ALICE"}, true},
        {"other programs are ignored", "Y", {Accvel("otherprog", "@"), Accvel("tvnkn", "@")}, false, {"ZED"}, {}, true},
        {"the sixth slot is read, character 55 on is not", "N",
         {Accvel("tvnknu03", QByteArray(45, ' ') + "SIXTH   Y" + "LATE    ")}, false, {"SIXTH"}, {"LATE"}, false},
        {"an item without a program", "Y", {std::make_shared<rqm::Record>()}, false, {"ZED"}, {}, true},
    };
    for (const UserCase& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        session::gZRVClass = &session_;
        SetMainOptions(c.position1 + QByteArray(39, 'Y'));
        LoadStandIn();
        modMain::SetTabSecurity();
        // The reply must be in place before the first CanSeeServerUser, since the entries are read
        // once and then kept.
        SetAccvelReply(c.items, c.failed);
        for (const char* name : c.visible)
            EXPECT_TRUE(modMain::CanSeeServerUser(name)) << name;
        for (const char* name : c.hidden)
            EXPECT_FALSE(modMain::CanSeeServerUser(name)) << name;
        // Asked after the names, when the entries have been read, because an @ or a U entry turns
        // this on even with N at position 1.
        EXPECT_EQ(modMain::SelectUsersAllowed(), c.selectUsers);
    }
}

// A kept entry is eight characters of program followed by 70 of text, cut or filled with blanks.
// Index 0 stays empty, so two items give a size of 3.
TEST_F(RightsTest, EntriesAreReadOnceAndKeptAsSeventyEightCharacters)
{
    SetMainOptions("N");
    int fetched = 0;
    modMain::SetAccvelSourceForTesting([&](bool& failed) {
        ++fetched;
        failed = false;
        auto reply = std::make_shared<kernel::ZRVCollection>();
        reply->Add(Accvel("tvnknu01", "ALICE   Y" + QByteArray(80, 'x')));
        reply->Add(Accvel("tvnknu0203", "BOB"));
        return reply;
    });
    // The x filler runs on into the second slot as the name xxxxxxxx, which XXX must not match by
    // its first letters alone.
    EXPECT_FALSE(modMain::CanSeeServerUser("XXX"));
    EXPECT_TRUE(modMain::CanSeeServerUser("alice"));
    EXPECT_EQ(fetched, 1);
    const std::vector<QByteArray>& entries = hostlink::HostLink().gServerUserAccessEntries;
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_TRUE(entries[0].isEmpty());
    // 8 + 9 + 61 = 78, so 19 of the 80 filler characters are dropped.
    EXPECT_EQ(entries[1], "tvnknu01ALICE   Y" + QByteArray(61, 'x'));
    // The program tvnknu0203 loses its last two characters, then BOB is padded: 8 + 3 + 67 = 78.
    EXPECT_EQ(entries[2], "tvnknu02BOB" + QByteArray(67, ' '));
}

TEST_F(RightsTest, OnlyTheFirstEightCharactersOfTheOwnHostUserCount)
{
    // The own name is cut to OWNUSER1, but the name asked for is not cut, so the full twelve
    // characters find no match.
    session_.values["strServerUserName"] = QStringLiteral("Ownuser12345");
    SetMainOptions("N");
    modMain::SetTabSecurity();
    SetAccvelReply({});
    EXPECT_TRUE(modMain::CanSeeServerUser("OWNUSER1"));
    EXPECT_FALSE(modMain::CanSeeServerUser("OWNUSER12345"));
}

struct CommandCase {
    const char* name;
    QByteArray options;
    bool moduleWrite;
    bool print, route, pdf, remove, title, owner;
};

// N at 8 stops print, route and PDF together, while 14 and 20 between them stop print and PDF but
// not route. Owner is the reverse of the others: it needs an upper-case Y, so a blank refuses it.
TEST_F(RightsTest, CommandRightsAskTheirPositions)
{
    const CommandCase cases[] = {
        {"blanks allow all but the owner", OptionsWith({}), false, true, true, true, true, true, false},
        {"8 N takes every output", OptionsWith({{8, "N"}}), false, false, false, false, true, true, false},
        {"14 and 20 N", OptionsWith({{14, "N"}, {20, "N"}}), false, false, true, false, true, true, false},
        {"32 N without write access", OptionsWith({{32, "N"}}), false, true, true, true, false, true, false},
        {"32 N with write access", OptionsWith({{32, "N"}}), true, true, true, true, true, true, false},
        {"35 N, 36 Y", OptionsWith({{35, "N"}, {36, "Y"}}), false, true, true, true, true, false, true},
        {"36 lower-case y", OptionsWith({{36, "y"}}), false, true, true, true, true, true, false},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetMainOptions(c.options);
        session::gbooModuleWrite = c.moduleWrite;
        // The delete, title and owner options are copies, so they are taken again after
        // SetMainOptions; otherwise a row would be judged by the options of the row before.
        app::State().gstrDeleteOption = modMain::MainOption(32);
        app::State().gstrChangeTitleOption = modMain::MainOption(35);
        app::State().gstrChangeOwnerOption = modMain::MainOption(36);
        EXPECT_EQ(modMain::OutputAllowed(modMain::OutputRight::Print), c.print);
        EXPECT_EQ(modMain::OutputAllowed(modMain::OutputRight::Route), c.route);
        EXPECT_EQ(modMain::OutputAllowed(modMain::OutputRight::PDF), c.pdf);
        EXPECT_EQ(modMain::DeleteAllowed(), c.remove);
        EXPECT_EQ(modMain::ChangeTitleAllowed(), c.title);
        EXPECT_EQ(modMain::ChangeOwnerAllowed(), c.owner);
    }
}

TEST_F(RightsTest, RightsThatCouldNotBeFetchedAreRefused)
{
    // Blank positions allow printing and deleting, so this flag is what keeps rights that never
    // arrived from passing as granted.
    session::State().rightsUnavailable = true;
    EXPECT_FALSE(modMain::OutputAllowed(modMain::OutputRight::Print));
    app::State().gstrDeleteOption = modMain::MainOption(32);
    EXPECT_FALSE(modMain::DeleteAllowed());
    EXPECT_FALSE(modMain::GlobalProfilesAllowed());
}

TEST_F(RightsTest, DeleteMarksOfTheListEntries)
{
    // Filled in directly, in the form the fetch leaves: an empty index 0, then 78 characters each.
    // ALICE has N in the first entry but a blank mark in the second, so deleting stays allowed.
    hostlink::HostLink().gServerUserAccessEntries = {
        QByteArray(), QByteArray("tvnknu01") + "ALICE   N" + "BOB     Y" + QByteArray(52, ' '),
        QByteArray("tvnknu02") + "alice    " + QByteArray(61, ' '), QByteArray("tvnknu03") + "CAROL   n" + QByteArray(61, ' ')};
    EXPECT_TRUE(modMain::MayDeleteFilesOfServerUser("ALICE")) << "one slot without N is enough";
    EXPECT_TRUE(modMain::MayDeleteFilesOfServerUser("bob"));
    EXPECT_FALSE(modMain::MayDeleteFilesOfServerUser("Carol")) << "the mark is read upper-cased";
    EXPECT_TRUE(modMain::MayDeleteFilesOfServerUser("DAVE")) << "a user no slot names";
}

}  // namespace
