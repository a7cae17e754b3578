// The ledger of requests the host has still to answer: which request a reply answers, and
// which requests it shows were left unanswered.

#include "hostlink/RequestLedger.h"

#include <QByteArray>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using hostlink::Ask;
using hostlink::Purpose;
using hostlink::RequestLedger;

std::vector<uint64_t> Numbers(const std::vector<Ask>& asks)
{
    std::vector<uint64_t> out;
    for (const Ask& a : asks)
        out.push_back(a.number);
    return out;
}

TEST(RequestLedger, KindsTellRepliesApartByCommandOptionAndSlot)
{
    struct Case {
        QByteArray cmd, option, paramC, kind;
    };
    const Case cases[] = {
        {"08", "01", "", "0801"},   {"05", "03", "", "0503"},  {"5", "4", "", "0504"},
        {"04", "00", "22", "04"},   {"07", "01", "", "07"},    {"03", "00", "", "03"},
        {"01", "1", "", "0101"},    {"01", "02", "", "0102"},  {"13", "02", "", "1302"},
        {"05", "01", "03", "05T03"}, {"05", "02", " 3", "05T03"}, {"05", "02", "  ", "05T01"},
        {"09", "02", "01", "09T"},  {"011", "2", "", "0102"},  {"15", "00", "", "1500"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RequestLedger::Kind(c.cmd, c.option, c.paramC), c.kind) << c.cmd.data() << "/" << c.option.data();
    // What the host answers at all; and which replies are the last to their request (a list's
    // start and blocks are followed by more, its end or refusal settles it).
    struct Code {
        QByteArray cmd, option, status;
        bool yes;
    };
    for (const Code& c : {Code{"98", "00", "00", false}, Code{"13", "03", "01", false}, Code{"13", "03", "02", false},
                          Code{"13", "03", "03", true}, Code{"99", "00", "00", false}})
        EXPECT_EQ(RequestLedger::ExpectsAnswer(c.cmd, c.option, c.status), c.yes) << c.cmd.data() << "/" << c.status.data();
    for (const Code& c : {Code{"04", "00", "02", false}, Code{"13", "02", "01", false}, Code{"13", "04", "03", true},
                          Code{"15", "00", "04", true}, Code{"05", "02", "02", false}, Code{"05", "02", "05", true},
                          Code{"05", "01", "01", true}})
        EXPECT_EQ(RequestLedger::LastReply(c.cmd, c.option, c.status), c.yes) << c.cmd.data() << "/" << c.status.data();
}

TEST(RequestLedger, AnAnswerIsTheOldestOfItsKindAndPassesWhatWasAskedBeforeIt)
{
    RequestLedger book;
    book.Asked(1, "0801", {}, 0);  // a route the host drops
    Purpose mark;
    mark.mark = true;
    book.Asked(2, "07", mark, 0);  // the mark before the next route
    book.Asked(3, "0801", {}, 0);
    EXPECT_TRUE(book.Pending("0801"));

    std::vector<Ask> passed;
    auto check = book.Take("07", true, passed);
    ASSERT_TRUE(check);
    EXPECT_EQ(check->ask.number, 2u);
    EXPECT_TRUE(check->ask.purpose.mark);
    ASSERT_EQ(Numbers(passed), std::vector<uint64_t>{1});
    EXPECT_TRUE(passed[0].superseded) << "a later route is in the book";

    passed.clear();
    auto route = book.Take("0801", true, passed);
    ASSERT_TRUE(route);
    EXPECT_EQ(route->ask.number, 3u) << "the second route's answer is its own";
    EXPECT_TRUE(route->Wanted());
    EXPECT_TRUE(passed.empty());
    EXPECT_TRUE(book.Empty());
    EXPECT_FALSE(book.Take("0801", true, passed)) << "nobody asked";
}

// A request separates what was asked before it from what is asked after it when it takes the
// first reply of its kind: the oldest of its kind, not a transfer's. A new request of a kind
// still owed needs a check before it only when nothing sent since separates.
TEST(RequestLedger, ARequestThatTakesTheFirstReplyOfItsKindSeparatesTheAnswersAroundIt)
{
    struct Case {
        const char* name;
        std::vector<std::pair<uint64_t, QByteArray>> book;  // in the order sent
        QByteArray kind;                                     // a new request of this kind
        bool separated;
    };
    const Case cases[] = {
        {"nothing of its kind owed", {{1, "0801"}}, "0503", true},
        {"owed, nothing since", {{1, "0503"}}, "0503", false},
        {"a route since, the only one", {{1, "0503"}, {2, "0801"}}, "0503", true},
        {"a check since, with an older check owed", {{1, "07"}, {2, "0503"}, {3, "07"}}, "0503", false},
        {"a delete since, with an older delete owed", {{1, "0503"}, {2, "0505"}, {3, "0503"}}, "0505", false},
        {"a transfer's request since", {{1, "0503"}, {2, "05T01"}}, "0503", false},
        {"a list since", {{1, "0506"}, {2, "04"}}, "0506", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RequestLedger book;
        for (const auto& [number, kind] : c.book)
            book.Asked(number, kind, {}, 0);
        EXPECT_EQ(book.SeparatedAfter(c.kind), c.separated);
    }
    // One counted unanswered separates nothing any more: its answer may never come.
    RequestLedger book;
    book.Asked(1, "0503", {}, 0);
    book.Asked(2, "0801", {}, 0);
    EXPECT_TRUE(book.SeparatedAfter("0503"));
    EXPECT_EQ(book.Overdue(60 * 1000, 30 * 1000).size(), 2u);
    EXPECT_FALSE(book.SeparatedAfter("0503"));
}

TEST(RequestLedger, ListsSettleOnTheirLastReplyAndAnOlderOneIsNoLongerWanted)
{
    RequestLedger book;
    book.Asked(1, "04", {}, 0);
    book.Asked(2, "07", {}, 0);
    book.Asked(3, "04", {}, 0);
    std::vector<Ask> passed;
    auto first = book.Take("04", false, passed);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->ask.number, 1u);
    EXPECT_FALSE(first->Wanted()) << "asked again since";
    EXPECT_EQ(book.Size(), 3u) << "a start reply settles nothing";
    book.Take("04", true, passed);
    book.Take("07", true, passed);
    auto second = book.Take("04", false, passed);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->ask.number, 3u);
    EXPECT_TRUE(second->Wanted());
    EXPECT_TRUE(passed.empty());
}

TEST(RequestLedger, ATransfersStopAnswersTheStopItself)
{
    RequestLedger book;
    Purpose t;
    t.exchange = 7;
    book.Asked(1, "05T02", t, 0);  // its window request
    book.Asked(2, "05T02", t, 0);  // its stop
    EXPECT_FALSE(book.Pending("05T02", 7)) << "its own requests need no mark between them";
    EXPECT_TRUE(book.Pending("05T02", 8));
    std::vector<Ask> passed;
    auto stop = book.TakeNumber(2, true, passed);
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->ask.number, 2u);
    EXPECT_EQ(Numbers(passed), std::vector<uint64_t>{1});
    EXPECT_FALSE(book.Owes(7));
}

TEST(RequestLedger, SilenceCountsFromTheLaterOfSendingAndTheHostsLastWord)
{
    RequestLedger book;
    Purpose own;
    own.waitMs = 5000;
    book.Asked(1, "04", {}, 1000);
    book.Asked(2, "1302", own, 1000);
    EXPECT_TRUE(book.Overdue(3000, 3000).empty());
    // The host answered something ahead of them: it is at work, the silence starts again.
    book.Heard(3500);
    EXPECT_TRUE(book.Overdue(6000, 3000).empty());
    auto due = book.Overdue(6500, 3000);
    ASSERT_EQ(Numbers(due), std::vector<uint64_t>{1});
    EXPECT_TRUE(due[0].givenUp);
    EXPECT_TRUE(book.Overdue(7000, 3000).empty()) << "told once";
    EXPECT_EQ(Numbers(book.Overdue(8500, 3000)), std::vector<uint64_t>{2}) << "its own, longer wait";
    // Given up, it stays in the book: a late answer is still known as its own.
    std::vector<Ask> passed;
    auto late = book.Take("04", true, passed);
    ASSERT_TRUE(late);
    EXPECT_EQ(late->ask.number, 1u);
    EXPECT_FALSE(late->Wanted());
    EXPECT_FALSE(book.GiveUp(2)) << "already counted unanswered";
}

}  // namespace
