// The text flow: which lines are dropped, where pages end, how long lines wrap, and a whole
// report laid out at the window's defaults read back by poppler.

#include "PdfCheck.h"
#include "TestSupport.h"

#include "pdf/Text2PdfRun.h"
#include "platform/runtime/Clock.h"
#include "util/Cipher.h"

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstdint>
#include <optional>

namespace {

using pdf::Text2PdfRun;
using Pages = QList<QList<QByteArray>>;

// Remembers what the run showed.
struct ProgressLog : pdf::ProgressPort {
    QStringList infos;
    int pumps = 0;
    void SetInfo(const QString& caption) override { infos << caption; }
    void LetEventsRun() override { ++pumps; }
};

class FlowTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    // The input laid out with `lines` lines per page and `chars` characters per line.
    pdftest::PdfFile Flow(const QByteArray& input, int32_t lines = 60, int32_t chars = 92,
                          pdf::ProgressPort* progress = nullptr)
    {
        const QString in = dir_.filePath("in.txt");
        const QString out = dir_.filePath("out.pdf");
        EXPECT_TRUE(pdftest::WriteFile(in, input));
        Text2PdfRun run;
        run.SetProgress(progress);
        if (pieceBytes_ > 0)
            run.pieceBytes = pieceBytes_;
        run.CalculatePageVariables("Courier New", "10", 0, 8.5f, 11.0f, 1.2, 0.7, 0.55);
        run.lngFlowLinesPerPage = lines;
        run.lngFlowCharsPerLine = chars;
        run.strInputFile = in;
        run.strOutputFile = out;
        run.WriteStart();
        run.WriteHead();
        run.WritePages();
        run.EndPDF();
        run.CloseOutput();
        raw_ = pdftest::ReadFile(out);
        pdftest::PdfFile file = pdftest::CheckPdf(raw_);
        EXPECT_TRUE(file.problems.isEmpty()) << pdftest::Problems(file);
        // A second reader: poppler takes it without a complaint and finds the same pages.
        if (poppler_ && pdftest::PopplerAvailable()) {
            EXPECT_TRUE(pdftest::PdfInfoAccepts(out));
            EXPECT_EQ(pdftest::PdfTextPages(out).size(), file.pages.size());
        }
        return file;
    }

    QTemporaryDir dir_;
    QByteArray raw_;
    qsizetype pieceBytes_ = 0;  // 0: the run's own
    bool poppler_ = true;
};

QByteArray Xs(int n) { return QByteArray(n, 'x'); }

TEST_F(FlowTest, TheDocumentedExamples)
{
    struct Case {
        const char* what;
        QByteArray input;
        int32_t lines, chars;
        Pages pages;
    };
    const Case cases[] = {
        {"an empty input", "", 60, 92, {{}}},
        {"blank and form-feed lines before the first text", "\r\n   \r\n\f\r\n\r\nfirst\r\nsecond\r\n", 60, 92,
         {{"first", "second"}}},
        {"a, b, a form feed, c", "a\r\nb\r\n\f\r\nc\r\n", 60, 92, {{"a", "b"}, {"c"}}},
        {"a form feed, a, two form feeds, b", "\f\r\na\r\n\f\r\n\f\r\nb\r\n", 60, 92, {{"a"}, {}, {"b"}}},
        {"a text ending in a form feed", "a\r\nb\r\n\f\r\n", 60, 92, {{"a", "b"}, {}}},
        {"seven lines, three a page", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n", 3, 92, {{"1", "2", "3"}, {"4", "5", "6"}, {"7"}}},
        {"after a form feed one line fewer", "a\r\n\f\r\nb\r\nc\r\nd\r\ne\r\n", 3, 92, {{"a"}, {"b", "c"}, {"d", "e"}}},
        {"blank lines at a page break", "a\r\nb\r\nc\r\n\r\n\r\nd\r\n", 3, 92, {{"a", "b", "c"}, {"", "d"}}},
        {"blank lines after text are kept", "a\r\n\r\n  \r\nb\r\n", 60, 92, {{"a", "", "", "b"}}},
        {"a hard cut", Xs(100) + "\r\n", 60, 92, {{Xs(92), Xs(8)}}},
        {"a cut after a blank", "aaaa bbbb cccc dddd\r\n", 60, 10, {{"aaaa bbbb ", "cccc dddd"}}},
        {"a line cut k times counts k + 1", "a\r\n" + Xs(15) + "\r\nc\r\nd\r\n", 4, 10, {{"a", Xs(10), Xs(5)}, {"c", "d"}}},
        {"the rest goes on at the top of the next page", "a\r\nb\r\n" + Xs(25) + "\r\n", 3, 10,
         {{"a", "b", Xs(10)}, {Xs(10), Xs(5)}}},
        {"escaped and trimmed", "f(x) = \\d  \r\n", 60, 92, {{"f(x) = \\d"}}},
        {"every line end", "a\rb\nc\r\nd\n\re", 60, 92, {{"a", "b", "c", "d", "", "e"}}},
        {"a break character ends its segment", "abc,def;ghijklmnop\r\n", 60, 10, {{"abc,def;", "ghijklmnop"}}},
        {"the double quote breaks too", "abcde\"fghijklm\r\n", 60, 10, {{"abcde\"", "fghijklm"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const pdftest::PdfFile file = Flow(c.input, c.lines, c.chars);
        EXPECT_EQ(file.pages, c.pages);
        QList<QByteArray> numbers;
        for (qsizetype p = 1; p <= c.pages.size(); ++p)
            numbers << QByteArray::number(p);
        EXPECT_EQ(file.pageNumbers, numbers);
    }
    Flow("f(x) = \\d  \r\n");
    EXPECT_TRUE(raw_.contains("\rT* (f\\(x\\) = \\\\d) Tj\r"));
    Flow("\r\n");
    EXPECT_FALSE(raw_.contains("T* (")) << "a lone blank line is dropped";
    Flow("a\r\n\r\n");
    EXPECT_TRUE(raw_.contains("\rT* () Tj\r")) << "an empty text line";
}

// A form feed starts one page and the text beside it stays: page headings survive.
TEST_F(FlowTest, HeadingsAfterFormFeedsOnePagePerFormFeed)
{
    struct Case {
        const char* what;
        QByteArray input;
        int32_t lines;
        Pages pages;
    };
    const Case cases[] = {
        {"a heading on the form feed's line", "a\r\n\fHEADING 2\r\nb\r\n", 60, {{"a"}, {"HEADING 2", "b"}}},
        {"the first page's heading", "\fHEADING 1\r\na\r\n\fHEADING 2\r\nb\r\n", 60,
         {{"HEADING 1", "a"}, {"HEADING 2", "b"}}},
        {"text before the form feed stays on its page", "a\r\nlast\fHEADING\r\nb\r\n", 60,
         {{"a", "last"}, {"HEADING", "b"}}},
        {"two form feeds on one line: two page breaks", "a\r\n\f\fH\r\n", 60, {{"a"}, {}, {"H"}}},
        {"blank text beside a form feed is dropped", "a\r\n   \f   \r\nb\r\n", 60, {{"a"}, {"b"}}},
        {"a heading after top-margin lines", "a\r\n\f\r\n \r\n \r\nHEAD\r\nb\r\n", 60, {{"a"}, {"HEAD", "b"}}},
        {"a page full to the count, then a form feed", "1\r\n2\r\n3\r\n\fH\r\n4\r\n", 3, {{"1", "2", "3"}, {"H", "4"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Flow(c.input, c.lines).pages, c.pages);
    }
}

// A hard cut never parts a backslash from the character it escapes.
TEST_F(FlowTest, EscapePairsStayWholeAtCuts)
{
    struct Case {
        const char* what;
        QByteArray input;
        QList<QByteArray> lines;
        QByteArray firstSegment;  // as it stands in the stream
    };
    const Case cases[] = {
        {"a parenthesis at the cut", Xs(9) + "(" + Xs(5), {Xs(9), "(" + Xs(5)}, Xs(9)},
        {"a backslash at the cut", Xs(9) + "\\" + Xs(5), {Xs(9), "\\" + Xs(5)}, Xs(9)},
        {"a pair that ends at the cut", Xs(8) + "\\" + Xs(5), {Xs(8) + "\\", Xs(5)}, Xs(8) + "\\\\"},
        {"a closing parenthesis is a break character", Xs(8) + ")" + Xs(5), {Xs(8) + ")", Xs(5)}, Xs(8) + "\\)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Flow(c.input + "\r\n", 60, 10).pages, Pages{c.lines});
        EXPECT_TRUE(raw_.contains("\rT* (" + c.firstSegment + ") Tj\r"));
    }
    // Nothing but backslashes: segments of whole pairs only.
    const pdftest::PdfFile file = Flow(QByteArray(15, '\\') + "\r\n", 60, 10);
    EXPECT_EQ(file.pages, (Pages{{QByteArray(5, '\\'), QByteArray(5, '\\'), QByteArray(5, '\\')}}));
}

// Tabs and printer set-up sequences stay in the text as blanks, so each reader gives back
// every line as it was laid out, column for column, and nothing more.
TEST_F(FlowTest, EveryReaderGivesEachLineBackAsLaidOut)
{
    const QByteArray input = "\x1B&l1O\x1B(s16.66H\r\n"
                             "NAME\t\tAMOUNT\t\tDATE\r\n"
                             "BALLARD, KEITH\t1,234.56\t01/02/26\r\n"
                             "f(x) = \\d \x01 caf\xE9\r\n";
    const QList<QByteArray> shown = {" &l1O (s16.66H", "NAME            AMOUNT          DATE",
                                     "BALLARD, KEITH  1,234.56        01/02/26", "f(x) = \\d   caf\xE9"};
    EXPECT_EQ(Flow(input).pages, Pages{shown});
    for (char c : raw_.mid(raw_.indexOf("stream\r\n") + 8, raw_.indexOf("endstream") - raw_.indexOf("stream\r\n")))
        EXPECT_FALSE(c == '\t' || c == '\x1B' || c == '\x01') << "a control byte in the page's text";
    const QString out = dir_.filePath("out.pdf");
    const pdftest::MutoolText mupdf = pdftest::ReadWithMutool(out);
    EXPECT_TRUE(mupdf.warnings.isEmpty()) << mupdf.warnings.join("; ").toStdString();
    QStringList expected;
    for (const QByteArray& line : shown)
        expected << QString::fromLatin1(line).trimmed();
    expected << "1";
    ASSERT_EQ(mupdf.pages.size(), 1);
    QStringList got;
    for (const QString& line : mupdf.pages[0])
        got << line.trimmed();
    EXPECT_EQ(got, expected);
    if (pdftest::PopplerAvailable()) {
        // Columns line up: each value starts where the heading above it starts.
        const QList<pdftest::BoxedPage> boxes = pdftest::PdfWordBoxes(out);
        ASSERT_EQ(boxes.size(), 1);
        auto left = [&](const QString& word) {
            for (const pdftest::BoxedWord& w : boxes[0].words)
                if (w.text == word)
                    return w.xMin;
            return -1.0;
        };
        EXPECT_NEAR(left("AMOUNT"), left("1,234.56"), 0.5);
        EXPECT_NEAR(left("DATE"), left("01/02/26"), 0.5);
    }
}

TEST_F(FlowTest, ScrambledAndPlainInputGiveTheSamePdfAndNoPlainCopyOnDisk)
{
    rt::ScopedTestClock clock;
    QByteArray report;
    for (int i = 1; i <= 500; ++i)
        report += (i % 60 == 1 ? "\fPAGE HEADING " : "detail line ") + QByteArray::number(i) + " (amount) 1,234.56\r\n";
    Flow(report);
    const QByteArray plain = raw_;
    QByteArray scrambled = report;
    util::StringEncryptORDecryptSameVar(scrambled, util::eEncrypt);
    ASSERT_TRUE(scrambled.startsWith(util::kCipherMarker));
    Flow(scrambled);
    EXPECT_TRUE(raw_ == plain);
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"in.txt", "out.pdf"}));
    EXPECT_FALSE(QDir::current().exists("~T2PDF.tmp"));
}

// The input is read a piece at a time: wherever the pieces end (inside a line, between CR
// and LF, beside a form feed, anywhere in the cipher's key) the PDF is the one the plain
// input read at once gives.
TEST_F(FlowTest, PiecesEndingAnywhereGiveTheSamePdf)
{
    rt::ScopedTestClock clock;
    QByteArray report;
    for (int i = 1; i <= 40; ++i) {
        report += i % 9 == 1 ? "\fHEADING " : "detail (amount) \\ ";
        report += QByteArray::number(i);
        report += QByteArray(i % 13 * 9, i % 2 ? ' ' : '=');
        report += i % 6 == 0 ? "mid\fPAGE\r\n" : i % 5 == 0 ? "\r" : i % 7 == 0 ? "\n\r" : i % 4 == 0 ? "\n" : "\r\n";
        if (i % 8 == 0)
            report += "   \r\n\r\n";
    }
    report += "the last line without an end";
    // A line longer than the room the buffer keeps for an unfinished one.
    QByteArray longLine = "before\r\n" + QByteArray(100 * 1024, 'w') + "\r\nafter\r\n";

    struct Case {
        const char* what;
        QByteArray input;
        std::optional<util::CipherDraw> draw;  // scrambled with it
        QList<qsizetype> pieces;
    };
    // 1 ends a piece at every byte; 45 ends the first inside the cipher's header; 91 is past
    // the longest key.
    const QList<qsizetype> small = {1, 2};
    const QList<qsizetype> many = {1, 3, 45, 91};
    const Case cases[] = {
        {"an empty input", "", std::nullopt, small},
        {"one line without an end", "a", std::nullopt, small},
        {"a line ending in a CR", "a\r", std::nullopt, small},
        {"a line ending in CR LF", "a\r\n", std::nullopt, small},
        {"a report, plain", report, std::nullopt, many},
        {"a report, scrambled with the shortest key", report, util::CipherDraw{1, 4, 4}, many},
        {"a report, scrambled with the longest key", report, util::CipherDraw{30, 60, 30}, many},
        {"a line longer than the buffer", longLine, std::nullopt, {4096, 100 * 1024 + 7}},
        {"a scrambled line longer than the buffer", longLine, util::CipherDraw{3, 41, 17}, {4096}},
    };
    poppler_ = false;  // the other tests show that the readers take what the run writes
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The plain input read whole.
        pieceBytes_ = 0;
        Flow(c.input);
        const QByteArray whole = raw_;
        QByteArray input = c.input;
        if (c.draw) {
            const util::CipherDraw draw = *c.draw;
            util::SetCipherDrawForTesting([draw] { return draw; });
            util::StringEncryptORDecryptSameVar(input, util::eEncrypt);
            util::SetCipherDrawForTesting({});
            ASSERT_TRUE(input.startsWith(util::kCipherMarker));
        }
        for (const qsizetype piece : c.pieces) {
            SCOPED_TRACE(piece);
            pieceBytes_ = piece;
            Flow(input);
            EXPECT_TRUE(raw_ == whole);
        }
    }
}

TEST_F(FlowTest, ProgressEveryThousandTakenLines)
{
    QByteArray input;
    for (int i = 0; i < 2500; ++i)
        input += "line\r\n";
    input = "\r\n\r\n" + input;  // dropped at once: not counted
    ProgressLog log;
    Flow(input, 60, 92, &log);
    EXPECT_EQ(log.infos, (QStringList{"Lines written: 1000", "Lines written: 2000"}));
    EXPECT_EQ(log.pumps, 2);
}

// A 132-column report with a form feed and heading every 60 lines, at the window's default
// layout: every word lands inside its page, every heading heads its page.
TEST_F(FlowTest, AReportAtTheDefaultLayoutKeepsEveryWordOnItsPage)
{
    if (!pdftest::PopplerAvailable())
        GTEST_SKIP() << "poppler-utils not installed";
    QByteArray report;
    const int kPages = 5;
    for (int page = 1; page <= kPages; ++page) {
        report += "\fDISTRICT REPORT PAGE " + QByteArray::number(page) + QByteArray(80, ' ') + "RIGHT-EDGE\r\n";
        for (int l = 2; l <= 60; ++l) {
            QByteArray line = "L" + QByteArray::number(page) + "-" + QByteArray::number(l);
            while (line.size() < 125)
                line += " w" + QByteArray::number(line.size());
            report += line.left(125).leftJustified(125, ' ') + "LASTCOL\r\n";
        }
    }
    // Lines far wider than the page wrap inside it.
    report += QByteArray("WIDE ") + QByteArray(400, 'y') + " END\r\n";
    const QString in = dir_.filePath("report.txt");
    const QString out = dir_.filePath("report.pdf");
    ASSERT_TRUE(pdftest::WriteFile(in, report));
    Text2PdfRun run;
    ASSERT_EQ(run.BuildPDF(in, out, "", "", "", "", "", "Courier", "6.75", 0, 11.0f, 8.5f, 1.212, 1.2, 0.55), 0);
    EXPECT_EQ(run.lngFlowLinesPerPage, 66);
    EXPECT_EQ(run.lngFlowCharsPerLine, 174);

    const pdftest::PdfFile file = pdftest::CheckPdfFile(out);
    ASSERT_TRUE(file.problems.isEmpty()) << pdftest::Problems(file);
    ASSERT_EQ(file.pages.size(), kPages);
    EXPECT_TRUE(pdftest::PdfInfoAccepts(out));

    const QStringList text = pdftest::PdfTextPages(out);
    ASSERT_EQ(text.size(), kPages);
    for (int page = 1; page <= kPages; ++page) {
        SCOPED_TRACE(page);
        const QStringList lines = text[page - 1].split('\n');
        EXPECT_TRUE(lines.value(0).startsWith("DISTRICT REPORT PAGE " + QString::number(page))) << lines.value(0).toStdString();
        EXPECT_EQ(text[page - 1].count("LASTCOL"), 59);
        EXPECT_TRUE(lines.value(0).endsWith("RIGHT-EDGE"));
    }
    EXPECT_TRUE(text.last().contains("END"));

    const QList<pdftest::BoxedPage> boxes = pdftest::PdfWordBoxes(out);
    ASSERT_EQ(boxes.size(), kPages);
    int words = 0;
    for (qsizetype page = 0; page < boxes.size(); ++page) {
        const pdftest::BoxedPage& p = boxes[page];
        EXPECT_DOUBLE_EQ(p.width, 792);
        EXPECT_DOUBLE_EQ(p.height, 612);
        // The page number starts at the page's middle.
        double numberTop = -1;
        for (const pdftest::BoxedWord& w : p.words)
            if (w.text == QString::number(page + 1) && w.xMin >= 395 && w.xMin <= 397)
                numberTop = w.yMin;
        EXPECT_GT(numberTop, p.height - 40);
        for (const pdftest::BoxedWord& w : p.words) {
            ++words;
            EXPECT_GE(w.xMin, 0) << w.text.toStdString();
            EXPECT_LE(w.xMax, p.width) << w.text.toStdString();
            EXPECT_GE(w.yMin, 0) << w.text.toStdString();
            EXPECT_LE(w.yMax, p.height) << w.text.toStdString();
            // Text stays above the page number at the foot.
            if (w.yMin < numberTop) {
                EXPECT_LE(w.yMax, numberTop + 1) << w.text.toStdString();
            }
        }
    }
    EXPECT_GT(words, kPages * 60 * 5);
}

}  // namespace
