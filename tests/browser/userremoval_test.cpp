// Removing one host user's report files: exactly that user's records in their order, the
// user's slot in the loaded-users list, the user's check, and the steps that follow.

#include "BrowserTestSupport.h"

#include "browser/UserRemoval.h"
#include "hostlink/HostLinkPorts.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace {

using browsertest::BrowserTest;
using browsertest::ListOf;
using browsertest::Report;
using browsertest::ReportFields;
using hostlink::typPrintFileEntry;

// Sets just the user and the file number; the rest keeps the defaults of ReportFields, so the
// records of a test differ in nothing else.
typPrintFileEntry Of(const char* user, const char* file)
{
    ReportFields f;
    f.user = user;
    f.file = file;
    return Report(f);
}

// "user:file" of each record after the placeholder.
QStringList Left(const std::vector<typPrintFileEntry>& files)
{
    QStringList left;
    // Index 0 holds the placeholder, so the count starts at 1; a list with the placeholder alone
    // gives an empty result.
    for (size_t k = 1; k < files.size(); ++k)
        left << QString::fromLatin1(files[k].User().trimmed() + ":" + files[k].FileNum().trimmed());
    return left;
}

TEST(UserRecords, OnlyThatUsersRecordsGoInOrder)
{
    struct Case {
        const char* what;
        const char* key;
        QStringList left;
        size_t removed;
    };
    // For "BOB", records 3 and 6 go and 2 is returned, while CAT:5 between them keeps its place.
    // bob:4 stays because the match is case-sensitive, which is also why "Bob" removes nothing.
    // Blanks around the key don't count.
    const Case cases[] = {
        {"first", "ANN", {"BOB:3", "bob:4", "CAT:5", "BOB:6"}, 2},
        {"middle, with a neighbour between its records", "BOB", {"ANN:1", "ANN:2", "bob:4", "CAT:5"}, 2},
        {"last", "CAT", {"ANN:1", "ANN:2", "BOB:3", "bob:4", "BOB:6"}, 1},
        {"blanks around the key", "  CAT  ", {"ANN:1", "ANN:2", "BOB:3", "bob:4", "BOB:6"}, 1},
        {"another case is another user", "Bob", {"ANN:1", "ANN:2", "BOB:3", "bob:4", "CAT:5", "BOB:6"}, 0},
        {"unknown", "DAN", {"ANN:1", "ANN:2", "BOB:3", "bob:4", "CAT:5", "BOB:6"}, 0},
    };
    for (const Case& c : cases) {
        // Built anew for each case, since the removal edits the vector in place.
        std::vector<typPrintFileEntry> files =
            ListOf({Of("ANN", "1"), Of("ANN", "2"), Of("BOB", "3"), Of("bob", "4"), Of("CAT", "5"), Of("BOB", "6")});
        EXPECT_EQ(browser::RemoveUserRecords(files, c.key), c.removed) << c.what;
        EXPECT_EQ(Left(files), c.left) << c.what;
        // The placeholder has to survive unchanged whatever is removed, as the records are read
        // from index 1.
        EXPECT_EQ(files.front(), typPrintFileEntry()) << c.what;
    }
    // The only user: the placeholder alone stays.
    std::vector<typPrintFileEntry> only = ListOf({Of("ANN", "1"), Of("ANN", "2")});
    EXPECT_EQ(browser::RemoveUserRecords(only, "ANN"), 2u);
    EXPECT_EQ(only.size(), 1u);
}

TEST(UserRecords, ExactlyOneEightCharacterSlotGoes)
{
    struct Case {
        const char* key;
        QByteArray before;
        QByteArray after;
    };
    // Each name is padded with blanks to eight characters and slots follow each other with no
    // separator, so removing one shortens the list by exactly eight. With BOB listed twice, 24
    // characters become 16 and one BOB remains. LONGNAME fills its slot, so no blank follows it to
    // mark its end.
    const Case cases[] = {
        {"ANN", "ANN     BOB     CAT     ", "BOB     CAT     "},
        {"BOB", "ANN     BOB     CAT     ", "ANN     CAT     "},
        {"CAT", "ANN     BOB     CAT     ", "ANN     BOB     "},
        {" BOB ", "ANN     BOB     BOB     ", "ANN     BOB     "},
        {"bob", "ANN     BOB     ", "ANN     BOB     "},
        {"LONGNAME", "ANN     LONGNAME", "ANN     "},
        {"ANN", "", ""},
    };
    for (const Case& c : cases) {
        // A working copy: the call changes its argument, and c.before is still needed for the
        // failure message.
        QByteArray list = c.before;
        browser::RemoveUserSlot(list, c.key);
        EXPECT_EQ(list, c.after) << c.key << " in " << c.before.toStdString();
    }
}

// Records what the removal asks of the windows, in order.
struct Steps {
    QStringList done;
};

// Overrides the selection reset alone; the user list the test fills still comes from the base
// port.
class RecordingUserStore : public hostlink::UserStorePort {
public:
    explicit RecordingUserStore(Steps* steps) : steps_(steps) {}
    void ResetTVNListSelection() override { steps_->done << QStringLiteral("reset user lists"); }

private:
    // Not owned: the Steps object must outlive every call made through the installed port.
    Steps* steps_;
};

class RecordingBrowser : public hostlink::BrowserPort {
public:
    explicit RecordingBrowser(Steps* steps) : steps_(steps) {}
    void SetupTree() override { steps_->done << QStringLiteral("tree"); }

private:
    Steps* steps_;
};

class UserRemoval : public BrowserTest {};

TEST_F(UserRemoval, RecordsSlotCheckAndRebuild)
{
    Steps steps;
    // Installed before lstServerUser is fetched, so the list filled here belongs to the store in
    // place during the removal.
    hostlink::InstallUserStore(std::make_unique<RecordingUserStore>(&steps));
    hostlink::HostLinkState& h = hostlink::HostLink();
    h.gPrintFiles = ListOf({Of("ANN", "1"), Of("BOB", "2"), Of("ANN", "3")});
    h.gstrUserList = "BOB     ANN     ";
    hostlink::ListPort& users = hostlink::UserStore().lstServerUser();
    // The list keeps its entries sorted: ANN, ANN, BOB. The first ANN is not checked and
    // is passed over.
    for (const char* name : {"ANN", "BOB", "ANN"})
        users.AddItem(QString::fromLatin1(name));
    // Entries count from 1: 2 is the second ANN and 3 is BOB, whose check must outlast ANN's
    // removal.
    users.SetSelected(2, true);
    users.SetSelected(3, true);

    browser::UserRemovalSteps remove;
    remove.removeTreeNode = [&](const QByteArray& key) { steps.done << QStringLiteral("node ") + QString::fromLatin1(key); };
    remove.showNewList = [&] { steps.done << QStringLiteral("list"); };
    // Looks the port up when it runs, so the browser installed on the next line receives the call.
    remove.setupTree = [&] { hostlink::Browser().SetupTree(); };
    hostlink::InstallBrowser(std::make_unique<RecordingBrowser>(&steps));

    browser::ClearUserPrintFilesFromTree("ANN", remove);
    EXPECT_EQ(Left(h.gPrintFiles), QStringList({"BOB:2"}));
    EXPECT_EQ(h.gstrUserList, QByteArray("BOB     "));
    // Entry 1 was never checked; entry 2 is the one the removal unchecks. The entries themselves
    // stay, so BOB is still at 3.
    EXPECT_FALSE(users.Selected(1));
    EXPECT_FALSE(users.Selected(2));
    EXPECT_TRUE(users.Selected(3));
    EXPECT_EQ(steps.done, QStringList({"node ANN", "reset user lists", "list", "tree"}));

    // A user whose files are gone: the lists stay, the rest still runs.
    steps.done.clear();
    browser::ClearUserPrintFilesFromTree("DAN", remove);
    EXPECT_EQ(Left(h.gPrintFiles), QStringList({"BOB:2"}));
    EXPECT_EQ(h.gstrUserList, QByteArray("BOB     "));
    EXPECT_TRUE(users.Selected(3));
    EXPECT_EQ(steps.done, QStringList({"node DAN", "reset user lists", "list", "tree"}));
}

TEST_F(UserRemoval, AFailingStepIsPassedOver)
{
    hostlink::HostLink().gPrintFiles = ListOf({Of("ANN", "1")});
    hostlink::HostLink().gstrUserList = "ANN     ";
    bool rebuilt = false;
    // showNewList is left unset, yet the tree rebuild that comes after it is still expected.
    browser::UserRemovalSteps remove;
    remove.removeTreeNode = [](const QByteArray&) { rt::Raise(35600); };  // no such node
    remove.setupTree = [&] { rebuilt = true; };
    browser::ClearUserPrintFilesFromTree("ANN", remove);
    // The raised error costs only its own step: the record is gone, leaving the placeholder, and
    // the single slot is cut, leaving an empty list.
    EXPECT_EQ(hostlink::HostLink().gPrintFiles.size(), 1u);
    EXPECT_TRUE(hostlink::HostLink().gstrUserList.isEmpty());
    EXPECT_TRUE(rebuilt);
    // The error also stays silent: no dialog opens and no status text is left.
    EXPECT_EQ(errorDialogs, 0);
    EXPECT_TRUE(status.isEmpty());
}

}  // namespace
