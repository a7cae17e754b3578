// What the lists show of a file: the host's last list, with on top the file commands sent
// after it was asked, in order: accepted applied, awaited shown as sent, refused or left
// unanswered left out, worked out again whenever an answer comes or a list arrives.

#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "hostlink/ListedFiles.h"

#include <QByteArray>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <vector>

namespace {

using hostlink::FileChange;
using hostlink::HostLink;
using hostlink::Listed;
using hostlink::typPrintFileEntry;
using hostlink::typSpoolFileEntry;
using Kind = FileChange::Kind;

typPrintFileEntry Report(const QByteArray& number, const QByteArray& title, const QByteArray& user = "ALICE")
{
    typPrintFileEntry r;
    r.SetFileNum(number);
    r.SetUser(user.leftJustified(8, ' '));
    r.SetReportTitle(title.leftJustified(30, ' '));
    r.SetReady("N");
    r.SetPrinted("N");
    r.SetFileDate("20261201");
    r.SetFileTime("10:00:00");
    return r;
}

typSpoolFileEntry Listing(const QByteArray& id)
{
    typSpoolFileEntry e;
    e.SetSpoolFileId(id.leftJustified(8, ' '));
    return e;
}

// The browser as the book reaches it: the lists kept plainly, what is shown recorded.
struct Shown : hostlink::BrowserPort {
    explicit Shown(QStringList* log) : log_(log) {}
    void ShowReportFile(const QByteArray& number) override { *log_ << "row " + QString::fromLatin1(number); }
    void ShowNewList() override { *log_ << QStringLiteral("list"); }
    void ShowNewSpoolFileList() override { *log_ << QStringLiteral("listings"); }
    QStringList* log_;
};

class ListedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        hostlink::ResetHostLinkForTesting();
        hostlink::ResetPortsForTesting();
        hostlink::InstallBrowser(std::make_unique<Shown>(&shown_));
        Came({Report("000001", "ONE"), Report("000002", "TWO"), Report("000003", "THREE")}, 10);
    }
    void TearDown() override
    {
        hostlink::ResetPortsForTesting();
        hostlink::ResetHostLinkForTesting();
    }
    // The host's list, asked as request `asked`, came.
    void Came(const std::vector<typPrintFileEntry>& files, uint64_t asked)
    {
        Listed().Emptied(false);
        HostLink().gPrintFiles.assign(1, typPrintFileEntry());
        for (const typPrintFileEntry& f : files)
            HostLink().gPrintFiles.push_back(f);
        Listed().ListCame(false, asked);
    }
    // A command sent as request `number`.
    uint64_t Sent(Kind kind, const QByteArray& key, const QByteArray& value, uint64_t number)
    {
        const uint64_t id = Listed().Add({kind, key, value});
        Listed().Sent(id, number);
        return id;
    }
    static std::optional<typPrintFileEntry> Listed_(const QByteArray& number)
    {
        for (size_t i = 1; i < HostLink().gPrintFiles.size(); ++i)
            if (HostLink().gPrintFiles[i].FileNum() == number)
                return HostLink().gPrintFiles[i];
        return std::nullopt;
    }
    static QByteArray Title(const QByteArray& number)
    {
        const auto r = Listed_(number);
        return r ? r->ReportTitle().trimmed() : QByteArray("(not listed)");
    }
    QStringList shown_;
};

// One file retitled twice: whatever order the outcomes come in, the row shows the title of
// the last command the host did (or the list's, when it did none), never a remembered one.
TEST_F(ListedTest, ATitleChangedTwiceShowsTheLastOneTheHostDid)
{
    enum class O { Await, Yes, No };
    struct Case {
        const char* name;
        O first, second;      // outcomes, settled first then second
        bool secondFirst;     // the second's outcome comes first
        QByteArray shown;
    };
    const Case cases[] = {
        {"both awaited", O::Await, O::Await, false, "SECOND"},
        {"both done", O::Yes, O::Yes, false, "SECOND"},
        {"both done, the second's answer first", O::Yes, O::Yes, true, "SECOND"},
        {"neither done", O::No, O::No, false, "ONE"},
        {"the first done late, the second refused", O::Yes, O::No, true, "FIRST"},
        {"the first left out, the second done", O::No, O::Yes, false, "SECOND"},
        {"the first awaited, the second refused", O::Await, O::No, false, "FIRST"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const uint64_t first = Sent(Kind::Title, "000001", "FIRST", 11);
        EXPECT_EQ(Title("000001"), "FIRST") << "shown as sent";
        const uint64_t second = Sent(Kind::Title, "000001", "SECOND", 13);
        EXPECT_EQ(Title("000001"), "SECOND");
        const auto settle = [](uint64_t id, O o) {
            if (o != O::Await)
                Listed().Settle(id, o == O::Yes);
        };
        if (c.secondFirst) {
            settle(second, c.second);
            settle(first, c.first);
        } else {
            settle(first, c.first);
            settle(second, c.second);
        }
        EXPECT_EQ(Title("000001"), c.shown);
        // A left-out command the host does after all (its late answer) comes back in order.
        if (c.first == O::No) {
            Listed().Settle(first, true);
            EXPECT_EQ(Title("000001"), c.second == O::No ? "FIRST" : "SECOND");
        }
    }
}

// A list arriving holds what the host did by the time it was asked: the commands sent
// before that drop out, whatever their answers still say; those sent after it (or still
// waiting to go) go on top of it, also when their answers come after the list.
TEST_F(ListedTest, AListHoldsTheCommandsSentBeforeItWasAskedAndTheRestGoOnTop)
{
    const uint64_t before = Sent(Kind::Title, "000001", "BEFORE", 11);
    const uint64_t deleted = Sent(Kind::Delete, "000002", {}, 14);
    const uint64_t held = Listed().Add({Kind::Ready, "000003", {}});
    EXPECT_EQ(Title("000002"), "(not listed)");
    // The reload's list was asked as request 12: after the title, before the delete.
    Came({Report("000001", "HOSTS OWN"), Report("000002", "TWO"), Report("000003", "THREE")}, 12);
    EXPECT_EQ(Title("000001"), "HOSTS OWN") << "what the host had when asked";
    EXPECT_EQ(Title("000002"), "(not listed)") << "the delete sent after the list was asked";
    EXPECT_EQ(Listed_("000003")->Ready(), "F") << "the make ready still waiting to go";
    EXPECT_TRUE(Listed().ReadyAwaited("000003"));
    // The delete's acceptance after the list changes nothing more; a refusal puts it back.
    Listed().Settle(deleted, true);
    EXPECT_EQ(Title("000002"), "(not listed)");
    Listed().Settle(before, false);
    EXPECT_EQ(Title("000001"), "HOSTS OWN") << "an answer to a command the list holds shows nothing";
    Listed().Sent(held, 15);
    Listed().Settle(held, false);
    EXPECT_EQ(Listed_("000003")->Ready(), "N");
    EXPECT_FALSE(Listed().ReadyAwaited("000003"));
}

// While a list is being received nothing is written into it; what was sent meanwhile goes on
// top of it once it has come.
TEST_F(ListedTest, NothingIsWrittenIntoAListBeingReceived)
{
    Listed().Emptied(false);
    HostLink().gPrintFiles.assign(1, typPrintFileEntry());
    const uint64_t id = Sent(Kind::Printed, "000002", {}, 21);
    Listed().Settle(id, false);
    Listed().Settle(id, true);
    EXPECT_EQ(HostLink().gPrintFiles.size(), 1u) << "a file written into a list being received";
    HostLink().gPrintFiles.push_back(Report("000002", "TWO"));
    Listed().ListCame(false, 20);
    EXPECT_EQ(Listed_("000002")->Printed(), "Y");
}

// A file leaves its list and comes back as its delete's outcome says; a held display waits
// for the hold to go and shows the list once; a field shows in its row.
TEST_F(ListedTest, WhatChangedIsShownOnceAndAfterAHold)
{
    const uint64_t a = Sent(Kind::Delete, "000001", {}, 11);
    const uint64_t b = Sent(Kind::Delete, "000002", {}, 12);
    EXPECT_TRUE(shown_.isEmpty()) << "the caller shows what it sent";
    {
        const hostlink::ListedFiles::Hold hold;
        Listed().Settle(a, false);
        Listed().Settle(b, false);
        EXPECT_TRUE(shown_.isEmpty());
    }
    EXPECT_EQ(shown_, QStringList{"list"});
    EXPECT_EQ(Title("000001"), "ONE");
    EXPECT_EQ(Title("000002"), "TWO");
    shown_.clear();
    const uint64_t title = Sent(Kind::Title, "000003", "NEW", 13);
    Listed().Settle(title, false);
    EXPECT_EQ(shown_, QStringList{"row 000003"});
    // A job listing the host did not delete comes back, and its grid is built again.
    HostLink().gSpoolFiles = {typSpoolFileEntry(), Listing("#O101"), Listing("#O102")};
    Listed().ListCame(true, 9);
    shown_.clear();
    const uint64_t listing = Sent(Kind::ListingDelete, "#O101", {}, 14);
    EXPECT_EQ(HostLink().gSpoolFiles.size(), 2u);
    Listed().Settle(listing, false);
    EXPECT_EQ(HostLink().gSpoolFiles.size(), 3u);
    EXPECT_EQ(shown_, QStringList{"listings"});
}

// The commands the host did, before any whose answer may still change, become the file's
// record, so the book does not grow; one it left out stays, since it may still come late.
TEST_F(ListedTest, DoneCommandsAtTheHeadAreFoldedIntoTheRecord)
{
    const uint64_t left = Sent(Kind::Title, "000001", "LEFT", 11);
    const uint64_t done = Sent(Kind::Title, "000001", "DONE", 12);
    const uint64_t other = Sent(Kind::Printed, "000002", {}, 13);
    Listed().Settle(other, true);
    EXPECT_EQ(Listed().Size(), 2u);
    Listed().Settle(left, false);
    Listed().Settle(done, true);
    EXPECT_EQ(Listed().Size(), 2u) << "the left-out one holds the done one behind it";
    Listed().Settle(left, true);
    EXPECT_EQ(Listed().Size(), 0u);
    EXPECT_EQ(Title("000001"), "DONE");
    EXPECT_EQ(Listed_("000002")->Printed(), "Y");
    // A command that never went is nothing the host could still do.
    const uint64_t unsent = Listed().Add({Kind::Ready, "000003", {}});
    Listed().Settle(unsent, false);
    EXPECT_EQ(Listed().Size(), 0u);
}

// A user no longer loaded takes the commands on their files out of the book.
TEST_F(ListedTest, AUserLeavingTheListsTakesTheirCommandsAlong)
{
    Came({Report("000001", "ONE", "ALICE"), Report("000002", "TWO", "BOB")}, 10);
    const uint64_t alice = Sent(Kind::Delete, "000001", {}, 11);
    Sent(Kind::Delete, "000002", {}, 12);
    Listed().ForgetUser("ALICE");
    EXPECT_EQ(Listed().Size(), 1u);
    Listed().Settle(alice, false);
    EXPECT_EQ(Title("000001"), "(not listed)") << "a file of a user no longer loaded came back";
}

}  // namespace
