// The writer's procedures one by one: groups, state and window in; answer and the groups'
// members out. Then the row assembly: options, filters, quoting, cuts and joins.

#include "ExtractTestSupport.h"

namespace {

using namespace extracttest;
using extract::DownloadFileWriter;
using extract::WriterProbe;

// Fixture for calling the writer's steps one at a time through a WriterProbe. Probe builds a
// writer from the report bytes, groups and columns, splits the groups and, if asked, opens the
// report on a line. The writer lives in writer_, and each call of Probe replaces it, so a probe
// from an earlier call must not be used after the next one.
class Procedures : public ExtractTest {
protected:
    // A writer with these groups, split, the report open on `line`.
    WriterProbe Probe(const QByteArray& bytes, const std::vector<PresetGroupPtr>& groups, long line = 1,
                      std::shared_ptr<PresetColumns> columns = nullptr)
    {
        writer_ = Writer(bytes, groups, std::move(columns));
        WriterProbe probe{*writer_};
        probe.Split();
        if (line > 0)
            probe.Open(report, line);
        return probe;
    }
    std::unique_ptr<DownloadFileWriter> writer_;
};

struct State {
    bool passed;
    bool printed;
    int32_t line;
};

void ExpectState(const PresetGroupPtr& g, State s, const char* what)
{
    EXPECT_EQ(g->GroupOptionPassed(), s.passed) << what;
    EXPECT_EQ(g->GroupOptionLinePrinted(), s.printed) << what;
    EXPECT_EQ(g->GroupOptionPassedLine(), s.line) << what;
}

TEST_F(Procedures, TheWindowFollowsThePassReader)
{
    auto p = Probe("1\n2\n3\n4\n5\n", {}, 1);
    // Window(1) is the current line and Window(k) the one k - 1 below it. Positions past the
    // report's end read as empty, here 6 to 9 of a five-line report.
    for (int k = 1; k <= 5; ++k)
        EXPECT_EQ(p.Window(k), QByteArray::number(k));
    for (int k = 6; k <= 9; ++k)
        EXPECT_EQ(p.Window(k), "");
    // Advance returns the new current line and moves the window with it: "5" goes from position 5
    // to 4, and position 5 becomes empty.
    EXPECT_EQ(p.Advance(), "2");
    EXPECT_EQ(p.Window(1), "2");
    EXPECT_EQ(p.Window(4), "5");
    EXPECT_EQ(p.Window(5), "");

    QByteArray nine;
    for (int i = 1; i <= 9; ++i)
        nine += QByteArray::number(i) + "\r\n";
    auto q = Probe(nine, {}, 1);
    EXPECT_EQ(q.Window(9), "9");
    EXPECT_EQ(q.Advance(), "2");
    EXPECT_EQ(q.Window(8), "9");
    EXPECT_EQ(q.Window(9), "");
    // One advance has already made "2" current, so these seven bring the reader to "9". AtEnd is
    // true once the last line is the current one, not only after a further advance.
    for (int i = 3; i <= 9; ++i)
        q.Advance();
    EXPECT_TRUE(q.AtEnd());
}

TEST_F(Procedures, SplitAndLookups)
{
    // A letter of one blank counts as no letter, so the four groups split into two lettered and
    // two unlettered, each list in the order given.
    auto a = Group("A", "I", "A", 1), none = Group("", "I", "N", 1), b = Group("B", "S", "B", 1),
         blank = Group(" ", "X", "X", 1);
    auto p = Probe("x\n", {a, none, b, blank}, 0);
    EXPECT_EQ(p.Counts(0), 4);
    EXPECT_EQ(p.Counts(1), 2);
    EXPECT_EQ(p.Counts(2), 2);
    EXPECT_EQ(p.LetterGroups(), (std::vector<presets::PresetGroup*>{a.get(), b.get()}));
    EXPECT_EQ(p.NoLetterGroups(), (std::vector<presets::PresetGroup*>{none.get(), blank.get()}));

    // Without groups the last group is "Z", and nothing is reported.
    EXPECT_EQ(Probe("x\n", {}, 0).LastGroup(), "Z");
    EXPECT_TRUE(host.statuses.empty());
    // The last group is the one that comes last in the list, not the highest letter: A, C, B gives
    // "B", although B holds only an exclude group.
    EXPECT_EQ(Probe("x\n", {Group("A", "I", "A", 1), Group("C", "I", "C", 1), Group("B", "X", "B", 1)}, 0).LastGroup(), "B");

    struct Number {
        QByteArray letter;
        int16_t number;
    };
    // Only a single capital from A to J has a number, 1 to 10. Small letters, added blanks, later
    // letters and empty text give 0.
    for (const Number& n : {Number{"A", 1}, Number{"J", 10}, Number{"a", 0}, Number{"A ", 0}, Number{"K", 0},
                            Number{"Z", 0}, Number{"", 0}})
        EXPECT_EQ(WriterProbe::Number(n.letter), n.number) << n.letter.constData();

    auto s1 = Group("B", "S", "1", 1), s2 = Group("B", "S", "2", 1), inc = Group("B", "I", "3", 1),
         inc2 = Group("B", "I", "4", 1), onlyX = Group("C", "X", "5", 1);
    auto q = Probe("x\n", {s1, inc, s2, inc2, onlyX}, 0);
    EXPECT_EQ(q.OptionType("B", "S"), (std::vector<presets::PresetGroup*>{s1.get(), s2.get()}));
    // The lookup by option trims the letter, but it compares the option with regard to case, so
    // "s" finds nothing.
    EXPECT_EQ(q.OptionType(" B ", "S").size(), 2u);
    EXPECT_TRUE(q.OptionType("B", "s").empty());
    // The first include group of B stands second in the list, hence 2. A letter without an include
    // group answers 1, and so does " B", since this lookup does not trim.
    EXPECT_EQ(q.IncludeIndex("B"), 2);
    EXPECT_EQ(q.IncludeIndex("C"), 1);
    EXPECT_EQ(q.IncludeIndex(" B"), 1);

    DownloadFileWriter w;
    struct Letter {
        const char* given;
        const char* next;
        const char* previous;
    };
    // Small letters are accepted and answered in capitals. Next wraps from J to A, while previous
    // stops at A. Text that is not one letter from A to J gives an empty next and "A" as previous.
    for (const Letter& l : {Letter{"A", "B", "A"}, Letter{"i", "J", "H"}, Letter{"j", "A", "I"},
                            Letter{" A", "", "A"}, Letter{" B", "", "A"}, Letter{"Z", "", "A"}, Letter{"", "", "A"}}) {
        EXPECT_EQ(w.GetNextGroupAsString(QString::fromLatin1(l.given)), QString::fromLatin1(l.next)) << l.given;
        EXPECT_EQ(w.GetPreviousGroupAsString(QString::fromLatin1(l.given)), QString::fromLatin1(l.previous)) << l.given;
    }
}

TEST_F(Procedures, UnletteredMatching)
{
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> groups;  // option, mask
        const char* answer;
        std::vector<bool> passed;
    };
    // An include match lets the search go on, while an exclude match ends it with "X". So an
    // include before the exclude is marked as passed too, but one after it is never tested.
    const Case cases[] = {
        {"include then exclude", {{"I", "AB"}, {"X", "A"}}, "X", {true, true}},
        {"exclude first", {{"X", "A"}, {"I", "AB"}}, "X", {true, false}},
        {"two includes", {{"I", "A"}, {"I", "AB"}}, "I", {true, true}},
        {"subset never tested", {{"S", "A"}, {"", "A"}}, "Not Found", {false, false}},
        {"no match", {{"I", "Q"}}, "Not Found", {false}},
    };
    for (const Case& c : cases) {
        std::vector<PresetGroupPtr> groups;
        for (const auto& [option, mask] : c.groups)
            groups.push_back(Group("", option, QString::fromLatin1(mask), 1));
        auto p = Probe("ABC\n", groups, 0);
        // A line count other than 0 shows that a match stores the current count, while an
        // unmatched group stays at 0.
        p.SetLinesProcessed(4);
        EXPECT_EQ(p.NoGroup("ABC"), c.answer) << c.name;
        // Publish comes before the group members are read, since LastMatchLine is checked here as
        // well as the flags.
        p.Publish();
        for (size_t i = 0; i < groups.size(); ++i) {
            EXPECT_EQ(groups[i]->GroupOptionPassed(), c.passed[i]) << c.name << ' ' << i;
            EXPECT_EQ(groups[i]->LastMatchLine(), c.passed[i] ? "ABC" : "") << c.name << ' ' << i;
            EXPECT_EQ(groups[i]->GroupOptionPassedLine(), c.passed[i] ? 4 : 0) << c.name << ' ' << i;
        }
    }
}

TEST_F(Procedures, LetteredMatchingBreaksAndRepeats)
{
    // The first matching include group takes the line; the other is not tested.
    auto a = Group("A", "I", "AB", 1, 2), b = Group("B", "I", "A", 1, 1);
    auto p = Probe("AB1\n", {a, b}, 0);
    EXPECT_EQ(p.Match("AB1"), "A");
    EXPECT_TRUE(a->GroupOptionPassed());
    EXPECT_FALSE(b->GroupOptionPassed());

    // The same key again clears only the later include groups; a break clears every later one.
    auto key = Group("A", "I", "K", 1, 2), inc = Group("B", "I", "Q", 1), sub = Group("B", "S", "Q", 1),
         exc = Group("B", "X", "Q", 1);
    auto q = Probe("K1\n", {key, inc, sub, exc}, 0);
    q.SetLinesProcessed(1);
    EXPECT_EQ(q.Match("K1 first"), "A");
    // The later groups are marked as passed by hand, so that what the next match clears and what
    // it keeps can be seen.
    for (const auto& g : {inc, sub, exc}) {
        g->Let_GroupOptionPassed(true);
        g->Let_GroupOptionPassedLine(1);
    }
    q.SetLinesProcessed(2);
    EXPECT_EQ(q.Match("K1 again"), "A");
    ExpectState(key, {true, false, 1}, "key keeps its first line");
    ExpectState(inc, {false, false, 0}, "later include cleared");
    ExpectState(sub, {true, false, 1}, "later subset kept");
    ExpectState(exc, {true, false, 1}, "later exclude kept");
    // "K2" differs from "K1" within the key columns, so this is a break.
    EXPECT_EQ(q.Match("K2"), "A");
    ExpectState(sub, {false, false, 0}, "break clears the subset");
    ExpectState(exc, {false, false, 0}, "break clears the exclude");
    q.Publish();
    EXPECT_EQ(key->LastMatchLine(), "K2");

    // End column 0: the whole line is the key.
    auto whole = Group("A", "I", "K", 1), later = Group("B", "I", "Q", 1);
    whole->Let_EndColumn(0);
    auto r = Probe("K\n", {whole, later}, 0);
    r.Match("K1 x");
    later->Let_GroupOptionPassed(true);
    // The two lines differ only in column 4. With the whole line as key that is already a break,
    // which clears the later group.
    r.Match("K1 y");
    EXPECT_FALSE(later->GroupOptionPassed());
    r.Publish();
    EXPECT_EQ(whole->LastMatchLine(), "K1 y");

    // An end column before the begin column: passed, yet no letter.
    auto bad = Group("A", "I", "K", 3, 1);
    // The mask is found at column 3, but an end column of 1 leaves no key to take, so the answer
    // is "Z".
    EXPECT_EQ(Probe("K\n", {bad}, 0).Match("xxK"), "Z");
    EXPECT_TRUE(bad->GroupOptionPassed());
}

TEST_F(Procedures, ExcludeAndSubsetTestTheirWindowLine)
{
    const QByteArray bytes = "REC\nline2\nMARK\nlast\n";
    struct Case {
        const char* depth;
        long at;     // line the pass stands on
        bool found;  // the exclude group finds its mask
    };
    const Case cases[] = {{"3", 1, true}, {"1", 3, true}, {"3", 3, false}, {"0", 3, true},  {"12", 3, true},
                          {"", 3, true},  {"x", 3, true}, {"2.5", 1, false}, {"3", 4, false}};
    for (const Case& c : cases) {
        auto p = Probe(bytes, {Group("A", "I", "REC", 1), Group("A", "X", "MARK", 1, 4, c.depth)}, c.at);
        EXPECT_EQ(p.Exclude("A", "current"), c.found) << c.depth << " at " << c.at;
        EXPECT_EQ(p.Exclude(" A ", "current"), c.found);
        // A letter without an exclude group is never vetoed, just as a letter without a subset
        // group always passes further down.
        EXPECT_FALSE(p.Exclude("B", "current"));
    }
    auto p = Probe(bytes, {Group("A", "I", "REC", 1), Group("A", "S", "MARK", 1, 4, "3")}, 1);
    EXPECT_TRUE(p.Subsets("A", "REC"));
    EXPECT_TRUE(p.Subsets("B", "REC")) << "no subset: true";
    // On the second-last line, three deep lies past the end.
    auto q = Probe(bytes, {Group("A", "I", "REC", 1), Group("A", "S", "", 1, 1, "3")}, 3);
    EXPECT_FALSE(q.Subsets("A", "MARK"));
}

TEST_F(Procedures, AFailingSubsetClearsByTheRule)
{
    for (const bool rule : {true, false}) {
        auto sb = Group("B", "S", "NO", 1), sc = Group("C", "S", "NO", 1), sa = Group("A", "S", "NO", 1);
        auto p = Probe("x\n", {sa, sb, sc}, 1);
        // The rule is set after Probe, because Probe makes a new writer each time.
        writer_->Let_SubSetClearRule1(rule);
        for (const auto& g : {sa, sb, sc}) {
            g->Let_GroupOptionPassed(true);
            g->Let_GroupOptionPassedLine(1);
        }
        EXPECT_FALSE(p.Subsets("B", "x"));
        EXPECT_TRUE(sa->GroupOptionPassed());
        // A failing subset of B clears the subsets of later letters under either setting, here C,
        // and leaves A alone. The rule decides only whether B's own pass goes too.
        EXPECT_EQ(sb->GroupOptionPassed(), !rule);
        EXPECT_FALSE(sc->GroupOptionPassed());
    }
}

TEST_F(Procedures, SubsetsOfOneLetterPassTogether)
{
    auto inc = Group("A", "I", "R", 1), s1 = Group("A", "S", "R", 1), s2 = Group("A", "S", "Q", 1),
         s3 = Group("B", "S", "Q", 1), excl = Group("A", "X", "Q", 1), none = Group("B", "", "Q", 1);
    auto p = Probe("R\n", {inc, s1, s2, s3, excl}, 1);
    p.SetLinesProcessed(7);
    inc->Let_GroupOptionPassed(true);
    // One matching subset is enough for the letter: s1 finds "R", and the failure of s2 does not
    // turn the answer.
    EXPECT_TRUE(p.Subsets("A", "R"));
    // s1 matched; s2 failed and, by the rule, cleared s1 too, but the answer stays.
    EXPECT_FALSE(s1->GroupOptionPassed());
    s1->Let_GroupOptionPassed(true);
    s1->Let_GroupOptionPassedLine(7);
    EXPECT_FALSE(p.AllPassed()) << "the B subset has not passed";
    ExpectState(s2, {true, false, 7}, "passed with s1");
    s3->Let_GroupOptionPassed(true);
    EXPECT_TRUE(p.AllPassed()) << "an exclude group never counts";

    // Subsets that passed after the letter's first lose their pass; those of the letter
    // then pass again with its first line.
    s1->Let_GroupOptionPassedLine(3);
    s2->Let_GroupOptionPassedLine(5);
    s2->Let_GroupOptionLinePrinted(true);
    s3->Let_GroupOptionPassedLine(9);
    p.ClearLower("A", false);
    ExpectState(s2, {true, false, 3}, "later than A's first, then spread");
    ExpectState(s3, {false, false, 0}, "any letter");
    ExpectState(s1, {true, false, 3}, "the first stays");

    auto q = Probe("x\n", {Group("A", "I", "x", 1), none}, 1);
    EXPECT_FALSE(q.AllPassed()) << "a lettered group without an option never passes";
}

TEST_F(Procedures, ColumnOptions)
{
    // With a tab as delimiter values are not quoted, so the expected texts below are the bare
    // results of the options.
    auto p = Probe("x\n", {}, 0, Columns({{"", 1, 1, 1}}, presets::DelimiterTab));
    struct Case {
        QByteArray cut;
        const char* t;
        const char* ts;
    };
    // MoveTrailingMinus puts a minus or a blank in front of the number and so returns one
    // character more than the cut. The left-justified form drops the leading blanks and keeps the
    // cut's width: "  123-" becomes "-123  ", and "1234" loses its last digit, giving " 123".
    const Case cases[] = {
        {"  123-", "  -123 ", "-123  "}, {"  456 ", "   456 ", " 456  "}, {"123-", "-123 ", "-123"},
        {"1234", " 1234", " 123"},       {"-", "- ", "-"},                {"12--", "-12- ", "-12-"},
        {" -12", "  -12", " -12"},       {"   ", "    ", "   "},          {"", " ", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(p.Format(c.cut, presets::MoveTrailingMinus), c.t) << '"' << c.cut.constData() << '"';
        EXPECT_EQ(p.Format(c.cut, presets::MoveTrailingMinusLeftJustify), c.ts) << '"' << c.cut.constData() << '"';
    }
    struct Other {
        QByteArray cut;
        presets::ProcessOption option;
        QByteArray out;
    };
    // A text that is no valid date comes back unchanged: 29 February 2023, month 13, mixed
    // separators or a three-digit year. Two-digit years fall in either century, 99 in 1999 and 28
    // in 2028. The case options also change accented letters of the code page, \xE9 to \xC9 and
    // back.
    const Other others[] = {
        {"1/15/2024", presets::ChangeYearToYYMMDD, "24/01/15"},
        {" 1/15/2024 ", presets::ChangeYearToYYYYMMDD, "2024/01/15"},
        {"12-31-99", presets::ChangeYearToYYYYMMDD, "1999/12/31"},
        {"02/29/28", presets::ChangeYearToYYYYMMDD, "2028/02/29"},
        {"2/29/2023", presets::ChangeYearToYYMMDD, "2/29/2023"},
        {"13/01/2024", presets::ChangeYearToYYMMDD, "13/01/2024"},
        {"1/15-2024", presets::ChangeYearToYYMMDD, "1/15-2024"},
        {"1/15/202", presets::ChangeYearToYYMMDD, "1/15/202"},
        {"JAN 5", presets::ChangeYearToYYMMDD, "JAN 5"},
        {"", presets::ChangeYearToYYYYMMDD, ""},
        {"-1,234.50 CR", presets::RemoveAllNonNumbers, "-1234.50"},
        {"AB-12 /x\xE9", presets::RemoveSpecialCharacters, "AB12 x"},
        {"ab\xE9z", presets::Upshift, "AB\xC9Z"},
        {"AB\xC9Z", presets::Downshift, "ab\xE9z"},
        {"  as is ", presets::NoOption, "  as is "},
    };
    for (const Other& o : others)
        EXPECT_EQ(p.Format(o.cut, o.option), o.out) << '"' << o.cut.constData() << '"';
    EXPECT_EQ(WriterProbe::StripAlpha("-1,234.50 CR"), "-1234.50");
    EXPECT_EQ(WriterProbe::StripChars("AB-12 /x"), "AB12 x");

    auto comma = Probe("x\n", {}, 0, Columns({{"", 1, 1, 1}}));
    // Comma-delimited values are put in quotes, and quotes inside them are dropped, not doubled.
    // An empty value still gets its pair of quotes.
    EXPECT_EQ(comma.Format("O\"Hara", presets::NoOption), "\"OHara\"");
    EXPECT_EQ(comma.Format("", presets::NoOption), "\"\"");
    EXPECT_EQ(comma.Format("a,b", presets::NoOption), "\"a,b\"");
}

TEST_F(Procedures, DelimitersHeadersAndJoins)
{
    // Only 2, 3 and 4 stand for a delimiter. The other numbers, 5 beyond them included, give empty
    // text, so values are joined directly.
    for (const auto& [value, text] : std::vector<std::pair<int32_t, QByteArray>>{
             {0, ""}, {1, ""}, {2, ","}, {3, " "}, {4, "\t"}, {5, ""}})
        EXPECT_EQ(WriterProbe::Delimiter(value), text) << value;

    // Slots A, B, A: the values of the groups interleave in slot order.
    auto p = Probe("x\n", {}, 0,
                   Columns({{"A", 1, 1, 5, presets::NoOption, "One"}, {"B", 1, 3, 4, presets::NoOption, "Two"},
                            {"A", 1, 10, 12, presets::NoOption, "Three"}},
                           presets::DelimiterTab));
    // The header row puts the delimiter after every name, the last one too, while a complete row
    // of values has it only between them.
    EXPECT_EQ(p.Headers(), "One\tTwo\tThree\t");
    // The map is keyed by group number, 1 for A and 2 for B. Each slot takes the next unused value
    // of its group, so the third slot gets "a2".
    EXPECT_EQ(p.WholeLine({{1, {"a1", "a2"}}, {2, {"b1"}}}), "a1\tb1\ta2");
    EXPECT_EQ(p.WholeLine({{1, {"a1", ""}}, {2, {""}}}), "a1\t\t");
    EXPECT_TRUE(host.statuses.empty());
    // A group without a record ends the row where it stands, its delimiter kept.
    EXPECT_EQ(p.WholeLine({{1, {"a1", "a2"}}}), "a1\t");
    // A is present but has one value for two slots, so the row also ends at the third slot, after
    // the delimiter that follows "b1".
    EXPECT_EQ(p.WholeLine({{1, {"a1"}}, {2, {"b1"}}}), "a1\tb1\t");

    auto none = Probe("x\n", {}, 0, Columns({{"", 1, 1, 2, presets::NoOption, "H"}, {"", 1, 3, 4}}, presets::PresetDelimiter(5)));
    EXPECT_EQ(none.Headers(), "H");
    EXPECT_EQ(none.WholeLine({{0, {"ab", "cd"}}}), "abcd");
    // No column at all: the row is the line stored for the unlettered record.
    auto bare = Probe("x\n", {}, 0);
    EXPECT_EQ(bare.WholeLine({{0, {"the whole line"}}}), "the whole line");
}

TEST_F(Procedures, RecordsAreCutFromTheirLines)
{
    const QByteArray bytes = "HEAD 12345\nsecond 67\nthird\nfourth\n";
    struct Case {
        const char* name;
        std::vector<ColumnSpec> columns;
        const char* depth;
        std::vector<QByteArray> values;
        QByteArray next;  // the pass reader's next line afterwards
    };
    // An end past the line is clipped, a begin past it gives empty text, and an end one before the
    // begin is a cut of length 0. A cut that cannot be made voids the whole record: the first
    // value becomes the matched line and the others stay empty, even those whose own columns are
    // valid.
    const Case cases[] = {
        {"cuts on the first and third lines", {{"A", 1, 6, 10}, {"A", 3, 1, 3}}, "1", {"12345", "thi"}, "fourth"},
        {"a cut past the end of the line", {{"A", 1, 9, 20}, {"A", 1, 30, 40}}, "1", {"45", ""}, "second 67"},
        {"an end one before the begin", {{"A", 1, 5, 4}}, "1", {""}, "second 67"},
        {"an end further before the begin", {{"A", 1, 2, 4}, {"A", 1, 5, 3}, {"A", 1, 1, 1}}, "1",
         {"HEAD 12345", "", ""}, "second 67"},
        {"a begin column of 0", {{"A", 1, 0, 3}}, "1", {"HEAD 12345"}, "second 67"},
        {"no column for the group", {{"B", 1, 1, 2}}, "3", {"HEAD 12345", "second 67", "third"}, "fourth"},
        {"line beyond the report", {{"A", 1, 1, 4}, {"A", 9, 1, 2}}, "1", {"HEAD 12345", ""}, ""},
    };
    for (const Case& c : cases) {
        auto p = Probe(bytes, {Group("A", "I", "HEAD", 1, 4, c.depth)}, 1, Columns(c.columns, presets::DelimiterTab));
        EXPECT_EQ(p.Record("A", "HEAD 12345"), c.values) << c.name;
        // A record that ran into the report's end has no next line, so the end is tested before
        // advancing, and empty text stands for it.
        EXPECT_EQ(p.AtEnd() ? QByteArray() : p.Advance(), c.next) << c.name;
    }
    // A line without a lettered group is its own record when it has no columns.
    auto p = Probe(bytes, {Group("", "I", "HEAD", 1)}, 1);
    EXPECT_EQ(p.Record("", "HEAD 12345"), std::vector<QByteArray>{"HEAD 12345"});
}

}  // namespace
