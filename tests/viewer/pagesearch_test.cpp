// The viewer's page moves, searches, page-number search and key rules over plain bytes.
#include "TestSupport.h"
#include "ViewerTestSupport.h"

#include "platform/runtime/Cp1252.h"
#include "viewer/PageSearch.h"
#include "viewer/TextScan.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace {

using viewertest::PlainView;
using viewertest::Report;

class PageSearchTest : public ::testing::Test {
protected:
    void SetUp() override { testsupport::MsgBoxes().Reset(); }
    void TearDown() override
    {
        EXPECT_EQ(testsupport::MsgBoxes().Pending(), 0u) << "answers left over";
        testsupport::MsgBoxes().Reset();
    }
    static QStringList Prompts()
    {
        QStringList out;
        for (const auto& call : testsupport::MsgBoxes().Shown())
            out << call.prompt;
        return out;
    }
};

TEST(TextScan, FindsIgnoringCaseBothWays)
{
    // é and É are one letter to the code page's case table; so are œ and Œ.
    const QByteArray text = "Alpha beta ALPHA caf\xE9 CAF\xC9 \x9C\x8C";
    struct Case {
        const char* needle;
        qint64 from;
        qint64 forward;
        qint64 end;
        qint64 backward;
    };
    for (const Case& c : {Case{"alpha", 0, 0, qint64(text.size()), 11}, Case{"alpha", 1, 11, 15, 0},
                          Case{"CAF\xC9", 0, 17, qint64(text.size()), 22}, Case{"\x8C\x8C", 0, 27, 29, 27},
                          Case{"ph", 3, 13, 3, -1}, Case{"zeta", 0, -1, qint64(text.size()), -1}, Case{"", 0, -1, 5, -1}})
    {
        EXPECT_EQ(viewer::FindFolded(text, c.needle, c.from), c.forward) << c.needle;
        EXPECT_EQ(viewer::FindFoldedBackward(text, c.needle, c.end), c.backward) << c.needle;
    }
}

TEST(TextScan, FindsAcrossTheScanChunks)
{
    // A hit that straddles the 64 KiB steps of the folded scan, found both ways.
    for (qint64 at : {qint64(65536 - 3), qint64(65536), qint64(3 * 65536 - 1)}) {
        QByteArray text(4 * 65536, 'x');
        text.replace(at, 6, "NeeDle");
        EXPECT_EQ(viewer::FindFolded(text, "needle", 0), at);
        EXPECT_EQ(viewer::FindFoldedBackward(text, "NEEDLE", text.size()), at);
        EXPECT_EQ(viewer::FindFoldedBackward(text, "needle", at + 5), -1) << "must end before the end";
    }
}

TEST(TextScan, PlainAsciiFoldsOnlyLetters)
{
    // Without bytes above 127 the fold takes its arithmetic road: the signs around the
    // letters ("@" "[" "`" "{") keep their case-less selves.
    const QByteArray text = "`{ @[ Mixed@CASE[";
    EXPECT_EQ(viewer::FindFolded(text, "@[", 0), 3);
    EXPECT_EQ(viewer::FindFolded(text, "mixed@case[", 0), 6);
    EXPECT_EQ(viewer::FindFolded(text, "`{", 1), -1);
    EXPECT_EQ(viewer::FindFoldedBackward(text, "D@c", text.size()), 10);
}

TEST(TextScan, IndexesLinesAndMovesToFormFeeds)
{
    const QByteArray text = "ab\r\n\fcd\r\nlast";
    viewer::LineIndex index;
    index.Build(text);
    EXPECT_EQ(index.LineCount(), 3);
    EXPECT_EQ(index.LineStart(1), 4);
    EXPECT_EQ(index.Line(text, 0), QByteArrayView("ab"));
    EXPECT_EQ(index.Line(text, 2), QByteArrayView("last"));
    EXPECT_EQ(index.LineOf(3), 0);
    EXPECT_EQ(index.LineOf(4), 1);
    EXPECT_EQ(index.LineOf(text.size()), 2);
    EXPECT_EQ(viewer::UpToForward(text, 0, '\f'), 4);
    EXPECT_EQ(viewer::UpToForward(text, 5, '\f'), text.size());
    EXPECT_EQ(viewer::UpToBackward(text, 9, '\f'), 5);
    EXPECT_EQ(viewer::UpToBackward(text, 4, '\f'), 0);
}

TEST(TextScan, Utf8OfEveryByteWhereverItFallsInTheAsciiRuns)
{
    // Every byte, alone and after ASCII runs of each length around the eight-byte steps.
    QByteArray every;
    for (int b = 0; b < 256; ++b)
        every.append(char(b));
    std::vector<QByteArray> texts{{}, "plain ascii only", every};
    for (int run = 0; run <= 17; ++run)
        for (const char high : {'\x80', '\x81', '\xE9', '\xFF'})
            texts.push_back(QByteArray(run, 'x') + high + QByteArray(17 - run, 'y') + high);
    for (const QByteArray& text : texts) {
        SCOPED_TRACE(text.toHex().toStdString());
        EXPECT_EQ(viewer::Utf8FromCp1252(text), rt::FromCp1252(text).toUtf8());
        EXPECT_EQ(viewer::Utf8FromCp1252(text, "\r\n"), (rt::FromCp1252(text) + QStringLiteral("\r\n")).toUtf8());
    }
}

TEST(PageSearchRules, SearchBoxGuard)
{
    struct Case {
        const char* box;
        int minChars;
        bool usable;
    };
    for (const Case& c : {Case{"Enter search text", 1, false}, Case{"", 1, false}, Case{"   ", 1, false},
                          Case{"a", 1, true}, Case{"a  ", 2, false}, Case{"ab", 2, true}, Case{"Enter search", 2, true}})
        EXPECT_EQ(viewer::SearchTextUsable(QString::fromLatin1(c.box), c.minChars), c.usable) << c.box;
}

TEST(PageSearchRules, PageBoxKeepsDigitsOnly)
{
    struct Case {
        const char* typed;
        int caret;
        const char* kept;
        int newCaret;
    };
    for (const Case& c : {Case{"a1b2", 4, "12", 2}, Case{"12", 2, "12", 2}, Case{"x", 1, "", 0}, Case{"1x2", 1, "12", 0},
                          Case{"12a", 3, "12", 2}}) {
        const viewer::PageBoxFilter f = viewer::FilterPageBox(QString::fromLatin1(c.typed), c.caret);
        EXPECT_EQ(f.text, QString::fromLatin1(c.kept)) << c.typed;
        EXPECT_EQ(f.caret, c.newCaret) << c.typed;
    }
}

TEST(PageSearchRules, TextBoxKeys)
{
    struct Case {
        int key;
        int shift;
        bool routeAllowed;
        bool copyAllowed;
        bool swallow;
        bool route;
    };
    for (const Case& c : {
             Case{65, 0, true, true, true, false},   // a letter changes nothing
             Case{13, 0, true, true, true, false},   // Enter
             Case{46, 0, true, true, true, false},   // Delete
             Case{8, 0, true, true, true, false},    // Backspace
             Case{9, 0, true, true, true, false},    // Tab
             Case{9, 1, true, true, true, false},    // Shift+Tab
             Case{34, 0, true, true, false, false},  // Page Down moves
             Case{40, 1, true, true, false, false},  // Shift+Down selects
             Case{114, 0, true, true, false, false}, // F3
             Case{86, 2, true, true, true, false},   // Ctrl+V
             Case{82, 2, true, true, true, true},    // Ctrl+R routes
             Case{82, 2, false, true, false, false}, // ... unless routing is withheld
             Case{67, 2, true, true, false, false},  // Ctrl+C passes
             Case{67, 2, true, false, true, false},  // ... unless copying is withheld
             Case{45, 2, true, false, true, false},  // Ctrl+Insert likewise
             Case{45, 0, true, true, true, false},   // Insert alone
             Case{65, 2, true, true, false, false},  // other Ctrl keys pass
         }) {
        const viewer::KeyRule r = viewer::TextKeyDown(c.key, c.shift, c.routeAllowed, c.copyAllowed);
        EXPECT_EQ(r.swallow, c.swallow) << c.key << "/" << c.shift;
        EXPECT_EQ(r.route, c.route) << c.key << "/" << c.shift;
    }
}

TEST_F(PageSearchTest, ForwardSearch)
{
    struct Case {
        const char* text;
        const char* needle;
        qint64 from;
        std::vector<int> answers;
        qint64 selStart;  // -1: nothing selected by the search
        qint64 searchPos;
        int questions;
    };
    const int yes = shell::ResultYes, no = shell::ResultNo;
    for (const Case& c : {
             Case{"xx abc abc", "ABC", 0, {}, 3, 4, 0},
             Case{"xx abc abc", "abc", 4, {}, 7, 8, 0},      // the next occurrence
             Case{"aaa", "aa", 1, {}, 1, 2, 0},              // overlapping ones too
             Case{"abc", "abc", 1, {no}, -1, 1, 1},          // No keeps the position
             Case{"abc xx", "abc", 2, {yes}, 0, 1, 1},       // Yes restarts at the top
             Case{"abc", "zz", 0, {yes, yes, no}, -1, 0, 3}, // asked again after every Yes
         }) {
        testsupport::MsgBoxes().Reset();
        for (int a : c.answers)
            testsupport::MsgBoxes().Answer(a);
        PlainView view{QByteArray(c.text)};
        viewer::PageSearch pages(view);
        qint64 pos = c.from;
        pages.SearchForward(c.needle, pos, QStringLiteral("0"), QStringLiteral("10"));
        if (c.selStart >= 0) {
            EXPECT_EQ(view.start, c.selStart) << c.text << " / " << c.needle;
            EXPECT_EQ(view.length, qint64(qstrlen(c.needle)));
        }
        EXPECT_EQ(pos, c.searchPos) << c.text << " / " << c.needle;
        EXPECT_EQ(int(testsupport::MsgBoxes().Shown().size()), c.questions);
        for (const auto& call : testsupport::MsgBoxes().Shown()) {
            EXPECT_EQ(call.prompt, QStringLiteral("End of file reached... Restart search from beginning of file?"));
            EXPECT_EQ(call.title, QStringLiteral("Search for text"));
        }
    }
}

TEST_F(PageSearchTest, BackwardSearch)
{
    const QByteArray text = "ab ab xab";  // hits at 0, 3 and 7
    PlainView view{text};
    viewer::PageSearch pages(view);
    // At the start: the question at once, no search.
    qint64 pos = 0;
    testsupport::MsgBoxes().Answer(shell::ResultYes);
    pages.SearchBack("ab", pos);
    EXPECT_EQ(Prompts(), QStringList{QStringLiteral("Start of file reached... Start next search from end of file?")});
    // After Yes the whole text is searched: the hit that ends at the last character counts.
    pages.SearchBack("AB", pos);
    EXPECT_EQ(view.start, 7);
    EXPECT_EQ(pos, 9);
    pages.SearchBack("ab", pos);
    EXPECT_EQ(view.start, 3);
    EXPECT_EQ(pos, 5);
    // A forward search goes on after the backward hit.
    pages.SearchForward("ab", pos, QStringLiteral("0"), QStringLiteral("10"));
    EXPECT_EQ(view.start, 7);
    // Nothing before: the question, and No leaves the position.
    pos = 2;
    testsupport::MsgBoxes().Reset();
    testsupport::MsgBoxes().Answer(shell::ResultNo);
    pages.SearchBack("ab", pos);
    EXPECT_EQ(pos, 2);
    EXPECT_EQ(testsupport::MsgBoxes().Shown().size(), 1u);
}

TEST_F(PageSearchTest, PlacingAHitByThePreference)
{
    // 20 lines of 10 bytes with CR LF; a hit on line 5.
    QByteArray text;
    for (int i = 0; i < 20; ++i)
        text += "line " + QByteArray::number(i).rightJustified(3, '0') + "\r\n";
    const qint64 hit = text.indexOf("line 005");
    struct Case {
        const char* position;
        const char* lines;
        std::vector<qint64> carets;
    };
    for (const Case& c : {
             Case{"0", "10", {}},
             Case{"1", "10", {qint64(text.size()), hit}},
             // The scan starts at the byte before the hit: the third CR is its 30th byte.
             Case{"2", "3", {hit + 30, hit}},
             Case{"2", "1", {hit + 10, hit}},
         }) {
        PlainView view{text};
        ASSERT_EQ(view.Find("line 005", 0), hit);
        viewer::PageSearch pages(view);
        pages.AdjustFindPage(QString::fromLatin1(c.position), QString::fromLatin1(c.lines));
        EXPECT_EQ(view.carets, c.carets) << c.position << "/" << c.lines;
        EXPECT_EQ(view.start, hit);
        EXPECT_EQ(view.length, 8);
    }
    // With "2" a hit at the very first character stays where the search put it.
    PlainView first{text};
    first.Find("line 000", 0);
    viewer::PageSearch(first).AdjustFindPage(QStringLiteral("2"), QStringLiteral("10"));
    EXPECT_TRUE(first.carets.empty());
}

TEST_F(PageSearchTest, PageMovesGoOnePageInShortAndLongFiles)
{
    struct Case {
        int pages;
        int lines;  // short pages lie well within 7920 bytes, long ones beyond it
    };
    for (const Case& c : {Case{1, 20}, Case{6, 10}, Case{6, 80}}) {
        const QByteArray text = Report(c.pages, c.lines);
        PlainView view{text};
        viewer::PageSearch pages(view);
        auto headingOf = [&](int page) {
            return text.indexOf("PAGE" + QByteArray::number(page).rightJustified(5, ' '));
        };
        pages.ShowPage(16);
        EXPECT_EQ(view.start, 1);
        EXPECT_EQ(view.length, 0);
        for (int page = 2; page <= c.pages; ++page) {
            pages.ShowPage(18);
            EXPECT_EQ(view.start, headingOf(page)) << c.lines << " lines, next to " << page;
            EXPECT_EQ(view.Selected(), "PAGE" + QByteArray::number(page).rightJustified(5, ' '));
        }
        for (int page = c.pages - 1; page >= 1; --page) {
            pages.ShowPage(17);
            EXPECT_EQ(view.start, headingOf(page)) << c.lines << " lines, back to " << page;
        }
        // Previous on the first page stays on its heading.
        pages.ShowPage(17);
        EXPECT_EQ(view.start, headingOf(1));
        pages.ShowPage(19);
        EXPECT_EQ(view.start, text.size() - 1);
        EXPECT_EQ(view.length, 0);
        pages.ShowPage(20);  // no such request
        EXPECT_EQ(view.start, text.size() - 1);
    }
}

TEST_F(PageSearchTest, GoingToAPage)
{
    struct Case {
        int width;        // of the headings' number field, 0 none
        int firstPage;
        const char* info; // the information bar
        const char* box;
        const char* found;   // the selected text
        const char* boxAfter;
        std::vector<QString> messages;
    };
    const QString notFound = QStringLiteral("Page not found");
    for (const Case& c : {
             Case{7, 1, "Pages(Lines):  1/12 (120)", "3", "PAGE      3", "3", {}},
             Case{6, 1, "Pages(Lines): 1/12 (120)", "3", "PAGE     3", "3", {}},
             Case{5, 1, "Pages(Lines): 1/12 (120)", "12", "PAGE   12", "12", {}},
             // None of the probed widths: 4 is taken.
             Case{4, 1, "Pages(Lines): 1/12 (120)", "11", "PAGE  11", "11", {}},
             Case{6, 1, "Pages(Lines): 1/12 (120)", "12345", "PAGE     1", "1", {}},
             Case{6, 1, "Pages(Lines): 1/12 (120)", "", "PAGE     1", "1", {}},
             // Not found: the last probe's hit stays selected.
             Case{6, 1, "Pages(Lines): 1/12 (120)", "13", "PAGE    12", "13", {notFound}},
             // Below the first page: its heading is selected, and the message still comes.
             Case{6, 3, "Pages(Lines): 3/14 (120)", "2", "PAGE     3", "2", {notFound}},
             Case{6, 1, "", "0", "PAGE     1", "0", {notFound}},
         }) {
        testsupport::MsgBoxes().Reset();
        for (size_t i = 0; i < c.messages.size(); ++i)
            testsupport::MsgBoxes().Answer(shell::ResultOK);
        const QByteArray text = Report(12, 10, c.width, c.firstPage);
        PlainView view{text};
        viewer::PageSearch pages(view);
        QString box = QString::fromLatin1(c.box);
        pages.Search_For_Page(box, QString::fromLatin1(c.info));
        EXPECT_EQ(QString::fromLatin1(view.Selected()), QString::fromLatin1(c.found)) << c.info << " / " << c.box;
        EXPECT_EQ(box, QString::fromLatin1(c.boxAfter));
        EXPECT_EQ(Prompts(), QStringList(c.messages.begin(), c.messages.end())) << c.box;
        EXPECT_TRUE(view.visible);
    }
}

TEST_F(PageSearchTest, PageZeroAndANonNumber)
{
    // Page 0 is sought as "PAGE", blanks and "0" (a formatted 0 would be empty).
    const QByteArray text = Report(2, 5, 6, 0);
    PlainView view{text};
    viewer::PageSearch pages(view);
    QString box = QStringLiteral("0");
    pages.Search_For_Page(box, QStringLiteral("Pages(Lines): 0/1 (10)"));
    EXPECT_EQ(view.Selected(), "PAGE     0");

    testsupport::MsgBoxes().Answer(shell::ResultOK);
    box = QStringLiteral("1-2");
    pages.Search_For_Page(box, QStringLiteral("Pages(Lines): 0/1 (10)"));
    ASSERT_EQ(testsupport::MsgBoxes().Shown().size(), 1u);
    EXPECT_EQ(testsupport::MsgBoxes().Shown()[0].prompt, QStringLiteral("Page must be a number!"));
    EXPECT_EQ(testsupport::MsgBoxes().Shown()[0].title, QStringLiteral("Search for Page"));
}

}  // namespace
