// Reply 03: the host users become the user store and the job tab's user drop-list, by the
// user's rights and preferences, with the earlier choices kept and the job listings asked for.

#include "LinkFixture.h"

#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <memory>

namespace linktest {
namespace {

using hostlink::HostLink;

QByteArray Names(const QList<QByteArray>& names)
{
    QByteArray text;
    for (const QByteArray& n : names)
        text += n.leftJustified(8, ' ', true);
    return text;
}

// The first data reply: 12 characters of label, the 4-digit count, then the names.
QByteArray FirstData(int count, const QList<QByteArray>& names)
{
    return QByteArray("USERS").leftJustified(12, ' ') + QByteArray::number(count).rightJustified(4, '0') + Names(names);
}

QStringList SelectedEntries(hostlink::ListPort& list)
{
    QStringList texts;
    for (int k = 1; k <= list.ListCount(); ++k)
        if (list.Selected(k))
            texts.append(list.List(k));
    return texts;
}

// A "tvnknu" user-security entry naming up to six host users.
QByteArray AccessEntry(const QList<QByteArray>& users, const QByteArray& program = "TVNKNU01")
{
    QByteArray entry = program.leftJustified(8, ' ');
    for (const QByteArray& u : users)
        entry += ' ' + u.leftJustified(8, ' ');
    return entry.leftJustified(78, ' ');
}

class UsersTest : public LinkTest {
protected:
    void Exchange(const QList<QByteArray>& dataReplies)
    {
        Ask("03", "00");
        Reply(Header("03", "00", "01"));
        for (const QByteArray& d : dataReplies)
            Reply(Header("03", "00", "02"), d);
        Reply(Header("03", "00", "03"));
    }
    // The requests the replies made (the user-list requests the test asked left out).
    std::vector<hostwire::Request> Made()
    {
        std::vector<hostwire::Request> made;
        for (const hostwire::Request& r : Requests())
            if (FieldOf(r, "cmd") != "03")
                made.push_back(r);
        return made;
    }
    hostlink::ListPort& Servers() { return hostlink::UserStore().lstServerUser(); }
    hostlink::ListPort& Drop() { return hostlink::MainWindow().ZRVDLUsers(); }
};

TEST_F(UsersTest, WithoutDataTheListsHoldTheSignedOnUser)
{
    HostLink().gstrLoadUsers = "1";
    Exchange({});
    EXPECT_EQ(Entries(Servers()), QStringList{"JSMITH  "});
    EXPECT_EQ(SelectedEntries(Servers()), QStringList{"JSMITH  "});
    EXPECT_EQ(Entries(Drop()), (QStringList{"  ", "JSMITH  "}));
    // Job lists on demand: the blank entry is chosen and its handler runs before the end.
    EXPECT_EQ(Drop().ListIndex(), 1);
    EXPECT_TRUE(Events().Has("UserSelected 1 0"));
    EXPECT_TRUE(Events().Has("enable 1"));
    EXPECT_TRUE(Events().Has("splash 40 Skarnel - Done receiving users..."));
    EXPECT_TRUE(Made().empty());
}

TEST_F(UsersTest, OnlyTheAnnouncedNamesAreUsedAndMissingOnesAreSkippedOnce)
{
    startup_->all = true;
    HostLink().gstrLoadUsers = "1";
    Exchange({FirstData(3, {"ALICE", "JSMITH", "BOB"}), Names({"CAROL"})});
    EXPECT_EQ(Entries(Servers()), (QStringList{"ALICE   ", "BOB     ", "JSMITH  "}));

    status_.clear();
    Exchange({FirstData(5, {"ALICE", "JSMITH"})});
    EXPECT_EQ(Entries(Servers()), (QStringList{"ALICE   ", "JSMITH  "}));
    int blankLines = 0;
    for (const QString& line : status_)
        blankLines += line.contains("blank names") ? 1 : 0;
    EXPECT_EQ(blankLines, 1);
    EXPECT_FALSE(Events().Has("CanSee ")) << "a blank name is never asked about";
}

TEST_F(UsersTest, ADataReplyWithoutAStartIsAppendedAndTheOldCountStays)
{
    startup_->all = true;
    HostLink().gstrLoadUsers = "1";
    Ask("03", "00");
    Reply(Header("03", "00", "01"));
    Reply(Header("03", "00", "02"), FirstData(2, {"ALICE"}));
    Reply(Header("03", "00", "02"), Names({"BOB", "CAROL"}));
    Reply(Header("03", "00", "03"));
    EXPECT_EQ(Entries(Servers()), (QStringList{"ALICE   ", "BOB     "}));
}

TEST_F(UsersTest, TheDropListFollowsTheRightsAndPreferences)
{
    struct Case {
        const char* what;
        const char* option;     // SPOOLSTDLIST character 1
        const char* loadFiles;  // LoadFiles1
        QStringList drop;
        int chosen;
        QByteArray jobsRequestedFor;  // empty: none sent here
    };
    const std::vector<Case> cases = {
        {"own user only, on demand", "", "0", {"  ", "JSMITH  "}, 1, ""},
        {"own user only, loaded at start", "", "1", {"  ", "JSMITH  "}, 2, ""},
        {"all users offered", "A", "1", {"  ", "ALICE   ", "BOB     ", "JSMITH  "}, 4, ""},
        {"U keeps the own listings from loading", "U", "1", {"  ", "JSMITH  "}, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Events().lines.clear();
        startup_->all = true;
        HostLink().gstrLoadUsers = "1";
        HostLink().gstrSpoolListOption = QString::fromLatin1(c.option);
        HostLink().gstrLoadFiles = QString::fromLatin1(c.loadFiles);
        Drop().Clear();
        Exchange({FirstData(3, {"BOB", "JSMITH", "ALICE"})});
        EXPECT_EQ(Entries(Drop()), c.drop);
        EXPECT_EQ(Drop().ListIndex(), c.chosen);
        EXPECT_TRUE(Events().Has(QStringLiteral("UserSelected %1 0").arg(c.chosen)));
    }
    EXPECT_TRUE(Made().empty());
}

TEST_F(UsersTest, AnEarlierChoiceIsKeptAndWhenItIsGoneTheBranchAsksForTheOwnListings)
{
    startup_->all = true;
    HostLink().gstrLoadUsers = "1";
    HostLink().gstrSpoolListOption = "A";
    Exchange({FirstData(3, {"BOB", "JSMITH", "ALICE"})});
    Drop().SetListIndex(Drop().Find("BOB     "));
    Servers().SetSelected(Servers().Find("ALICE   "), true);
    Servers().SetSelected(Servers().Find("JSMITH  "), false);
    Events().lines.clear();

    Exchange({FirstData(3, {"BOB", "JSMITH", "ALICE"})});
    EXPECT_EQ(Drop().List(Drop().ListIndex()), "BOB     ");
    EXPECT_EQ(SelectedEntries(Servers()), QStringList{"ALICE   "});

    // BOB is gone: nothing is chosen and the branch asks for the own user's listings.
    Events().lines.clear();
    Exchange({FirstData(2, {"JSMITH", "ALICE"})});
    EXPECT_FALSE(Events().Has("UserSelected 1 0"));
    EXPECT_TRUE(Events().Has("SetLookBackDate"));
    ASSERT_TRUE(sockettest::PumpUntil([&] { return Made().size() == 1; }));
    const hostwire::Request r = Made()[0];
    EXPECT_EQ(FieldOf(r, "cmd") + FieldOf(r, "OptionIn") + FieldOf(r, "status"), "060000");
    EXPECT_EQ(FieldOf(r, "Message"), "JSMITH  ");
    EXPECT_EQ(FieldOf(r, "ParamD") + FieldOf(r, "ParamB") + FieldOf(r, "ParamC"), "20250601");
    EXPECT_EQ(FieldOf(r, "ParamA"), "");
    EXPECT_TRUE(HostLink().gbooJobListingsLoaded);
}

TEST_F(UsersTest, TheRememberedUserListSelectsExactlyAndUserEntriesAddTheirUsers)
{
    // Only the own user may be seen; the user's entries name two more (one blank slot).
    HostLink().gstrLoadUsers = "0";
    HostLink().gstrUserList = Names({"JSMITH", "KJONES"});
    HostLink().gServerUserAccessEntries = {QByteArray(), AccessEntry({"KJONES", "", "LWU"}),
                                           AccessEntry({"NOBODY"}, "TVNKNU")};
    Exchange({FirstData(3, {"JSMITH", "KJONES", "PTRAN"})});
    // KJONES comes from the entry trimmed, so the remembered "KJONES  " does not select it.
    EXPECT_EQ(Entries(Servers()), (QStringList{"JSMITH  ", "KJONES", "LWU"}));
    EXPECT_EQ(SelectedEntries(Servers()), QStringList{"JSMITH  "});
    EXPECT_EQ(Entries(Drop()), (QStringList{"  ", "JSMITH  ", "KJONES", "LWU"}));
    EXPECT_TRUE(Events().Has("CanSee XXX"));
    EXPECT_TRUE(Events().Has("AddTVNUser KJONES"));
    EXPECT_TRUE(Events().Has("ResetTVNListSelection"));
    EXPECT_FALSE(Events().Has("AddTVNUser PTRAN   ")) << "a user the rights hide is not listed";
}

// The user-selection window, opened while the end lets events run, puts a store of its own in
// place and the one before it is gone: the rest of the end fills the store now in place.
TEST_F(UsersTest, AStorePutInPlaceWhileTheEndLetsEventsRunIsTheOneFilled)
{
    startup_->all = true;
    HostLink().gstrLoadUsers = "0";
    HostLink().gServerUserAccessEntries = {QByteArray(), AccessEntry({"KJONES"})};
    Ask("03", "00");
    Reply(Header("03", "00", "01"));
    Reply(Header("03", "00", "02"), FirstData(2, {"JSMITH", "ALICE"}));
    QTimer::singleShot(0, [] { hostlink::InstallUserStore(std::make_unique<RecordingUserStore>()); });
    Reply(Header("03", "00", "03"));
    EXPECT_EQ(Entries(Servers()), QStringList{"KJONES"});
    EXPECT_TRUE(Events().Has("AddTVNUser KJONES"));
    EXPECT_TRUE(Events().Has("ResetTVNListSelection"));
}

}  // namespace
}  // namespace linktest
