// The PDF writer: the file byte for byte, its numbers and escapes, and the layout that the
// run computes from inches and the font.

#include "PdfCheck.h"
#include "TestSupport.h"

#include "errortrap/DavuZedi.h"
#include "pdf/Text2PdfRun.h"
#include "platform/runtime/Clock.h"

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstdint>
#include <limits>

namespace {

using pdf::Text2PdfRun;

// The layout of the worked example: 8.5 by 11 inches, Courier New 10 on a spacing of 1.2,
// margins 0.7 and 0.55 inch.
void ExampleLayout(Text2PdfRun& run)
{
    // At 72 points to the inch the page becomes 612 by 792 points. The margins round to whole
    // points: 0.7 inch is 50.4 and becomes 50, 0.55 inch is 39.6 and becomes 40. The first text
    // position is therefore x 50, y 792 - 40 = 752, and the leading is 10 * 1.2 = 12.
    run.CalculatePageVariables("Courier New", "10", 0, 8.5f, 11.0f, 1.2, 0.7, 0.55);
}

// Gives each test its own temporary directory, which is removed with the fixture, so output names
// can repeat between tests. OnePage drives the writer through one complete document.
class WriterTest : public ::testing::Test {
protected:
    // A fatal assertion here keeps the test body from running, so no test writes to a path built
    // from an invalid directory.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString Path(const char* name) { return dir_.filePath(name); }

    // One page with these (plain) text lines, written straight through the writer.
    QByteArray OnePage(Text2PdfRun& run, const QList<QByteArray>& lines, const QString& path)
    {
        // The output name has to be set before WriteStart, and the caller must already have
        // computed the layout. The calls below follow the order of the file: header, shared
        // objects, page, then the closing tables.
        run.strOutputFile = path;
        run.WriteStart();
        run.WriteHead();
        const int64_t s = run.StartPage();
        // Lines arrive unescaped and are escaped here, because WriteTextLine puts its argument
        // between the parentheses of a PDF string. Nothing wraps or starts a new page, so a long
        // list still ends up on one page.
        for (const QByteArray& l : lines)
            run.WriteTextLine(Text2PdfRun::Escape(l));
        run.WritePageFoot();
        // The value StartPage returned goes back to the writer here, so each StartPage needs its
        // own matching endpage.
        run.endpage(s);
        run.EndPDF();
        // Output is buffered, so the file must be closed before it is read back; otherwise the
        // last bytes could still be in memory.
        run.CloseOutput();
        return pdftest::ReadFile(path);
    }

    QTemporaryDir dir_;
};

TEST_F(WriterTest, TheWorkedExampleByteForByte)
{
    // The creation date is part of the compared bytes, so the clock has to stand still: it appears
    // below as D:20260115103000.
    rt::ScopedTestClock clock;  // 2026-01-15 10:30:00
    Text2PdfRun run;
    ExampleLayout(run);
    // The producer has a default text, unlike the other information fields, and would otherwise
    // change the bytes and every offset after it.
    run.strProducer.clear();  // all six texts empty
    const QByteArray file = OnePage(run, {"Hello", "(a)"}, Path("example.pdf"));

    // Objects 2 and 3 come last because the page tree needs the final page count and list. The
    // stream length is its own object, 9, as it is known only after the stream: 103 bytes from BT
    // through the CR after ET. Offsets count from zero: the two header lines take 9 + 6 bytes, so
    // object 1 starts at 15. Object 3 starts at 690 and is 85 bytes long, and one lone CR follows,
    // which puts xref at 776. Each xref entry is exactly 20 bytes, including its space and CR.
    const QByteArray expected =
        "%PDF-1.3\r%\xE2\xE3\xCF\xD3\r"
        "1 0 obj\r<<\r/Author ()\r/CreationDate (D:20260115103000)\r/Creator ()\r/Producer ()\r/Title ()\r"
        "/Subject ()\r/Keywords ()\r>>\rendobj\r"
        "4 0 obj\r<<\r/Type /Font\r/Subtype /Type1\r/Name /F1\r/Encoding 5 0 R\r/BaseFont /CourierNew\r>>\rendobj\r"
        "5 0 obj\r<<\r/Type /Encoding\r/BaseEncoding /WinAnsiEncoding\r>>\rendobj\r"
        "6 0 obj\r<<\r  /Font << /F1 4 0 R >>\r  /ProcSet [ /PDF /Text ]\r>>\rendobj\r"
        "7 0 obj\r<<\r/Type /Page\r/Parent 3 0 R\r/Resources 6 0 R\r/Contents 8 0 R\r/Rotate 0\r>>\rendobj\r"
        "8 0 obj\r<<\r/Length 9 0 R\r>>\rstream\r\n"
        "BT\r/F1 10 Tf\r1 0 0 1 50 752 Tm\r12 TL\rT* (Hello) Tj\rT* (\\(a\\)) Tj\r"
        "1 0 0 1 306 25 Tm\r(1) Tj\r/F1 10 Tf\rET\rendstream\rendobj\r"
        "9 0 obj\r103\rendobj\r"
        "2 0 obj\r<<\r/Type /Catalog\r/Pages 3 0 R\r>>\rendobj\r"
        "3 0 obj\r<<\r/Type /Pages\r/Count 1\r/MediaBox [ 0 0 612 792 ]\r/Kids [ 7 0 R ]\r>>\rendobj\r"
        "\r"
        "xref\r0 10\r0000000000 65535 f \r"
        "0000000015 00000 n \r0000000641 00000 n \r0000000690 00000 n \r0000000140 00000 n \r"
        "0000000237 00000 n \r0000000305 00000 n \r0000000376 00000 n \r0000000466 00000 n \r"
        "0000000622 00000 n \r"
        "trailer\r<<\r/Size 10\r/Root 2 0 R\r/Info 1 0 R\r>>\rstartxref\r776\r%%EOF\r";
    EXPECT_EQ(file.size(), 1053);
    EXPECT_EQ(file, expected);
    // Six objects are fixed (1 to 6) and each page adds three: page, content and length. The table
    // has size 10 because it also lists the free entry 0.
    EXPECT_EQ(run.lngObjectCount, 9);
    EXPECT_EQ(run.lngBytesWritten, 1053);
    const pdftest::PdfFile checked = pdftest::CheckPdf(file);
    EXPECT_TRUE(checked.problems.isEmpty()) << pdftest::Problems(checked);
    // The checker returns text lines with their escapes undone and without the page number, while
    // the external readers below report the number as a third line.
    EXPECT_EQ(checked.pages, (QList<QList<QByteArray>>{{"Hello", "(a)"}}));
    if (pdftest::PopplerAvailable()) {
        EXPECT_TRUE(pdftest::PdfInfoAccepts(Path("example.pdf")));
        EXPECT_EQ(pdftest::PdfTextPages(Path("example.pdf")).value(0), "Hello\n(a)\n1\n");
    }
    const pdftest::MutoolText mupdf = pdftest::ReadWithMutool(Path("example.pdf"));
    EXPECT_TRUE(mupdf.warnings.isEmpty()) << mupdf.warnings.join("; ").toStdString();
    EXPECT_EQ(mupdf.pages, (QList<QStringList>{{"Hello", "(a)", "1"}}));
}

TEST_F(WriterTest, APageWithoutText)
{
    Text2PdfRun run;
    ExampleLayout(run);
    // With no lines the stream goes straight from the leading to the page number, and the page
    // still takes its three objects, so the count stays at 9.
    const QByteArray file = OnePage(run, {}, Path("empty.pdf"));
    const pdftest::PdfFile checked = pdftest::CheckPdf(file);
    EXPECT_TRUE(checked.problems.isEmpty()) << pdftest::Problems(checked);
    EXPECT_EQ(run.lngObjectCount, 9);
    EXPECT_TRUE(file.contains("/Count 1\r"));
    EXPECT_TRUE(file.contains("/Kids [ 7 0 R ]\r"));
    EXPECT_TRUE(file.contains("stream\r\nBT\r/F1 10 Tf\r1 0 0 1 50 752 Tm\r12 TL\r1 0 0 1 306 25 Tm\r(1) Tj\r/F1 10 "
                              "Tf\rET\rendstream"));
    if (pdftest::PopplerAvailable()) {
        EXPECT_TRUE(pdftest::PdfInfoAccepts(Path("empty.pdf")));
    }
}

TEST(WriterNumbers, ShortestFormsWhateverTheLocale)
{
    struct Case {
        // Fixed4 counts ten-thousandths: 105000 is 10.5 and 1 is 0.0001. Trailing zeros and a bare
        // decimal point are dropped, but the zero before the point stays, as in 0.8.
        pdf::Fixed4 value;
        const char* text;
    };
    for (const Case& c : {Case{100000, "10"}, Case{105000, "10.5"}, Case{81810, "8.181"}, Case{8000, "0.8"},
                          Case{67500, "6.75"}, Case{1, "0.0001"}, Case{0, "0"}, Case{120000, "12"}})
        EXPECT_EQ(pdf::ShortestNumber(c.value), c.text) << c.text;
    EXPECT_EQ(pdf::ShortestNumber(306.0), "306");
    EXPECT_EQ(pdf::ShortestNumber(297.5), "297.5");
    EXPECT_EQ(pdf::ShortestNumber(504.0), "504");
    // This value does not fit in 32 bits, so a narrowing on the way to text would show here.
    EXPECT_EQ(pdf::WholeNumber(int64_t{12345678901}), "12345678901");

    // Four decimals, halves to the even neighbour.
    EXPECT_EQ(pdf::ToFixed4(8.181), 81810);
    // The product of two binary fractions may miss 8.181 by a tiny amount; rounding to four
    // decimals must give the same 81810 as the literal above.
    EXPECT_EQ(pdf::ToFixed4(6.75 * 1.212), 81810);
    // This is half of one ten-thousandth, and the even neighbour is 0, not 1.
    EXPECT_EQ(pdf::ToFixed4(0.00005), 0);
    // Infinity has no fixed-point form, so the conversion must raise error 6 instead of returning
    // a number.
    EXPECT_EQ(testsupport::ErrorOf([] { pdf::ToFixed4(std::numeric_limits<double>::infinity()); }), 6);
}

TEST(WriterEscapes, BackslashesFirstThenParentheses)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // Were parentheses escaped first, the backslash added for them would be doubled in the second
    // pass: a(b would become a, two backslashes, (b, and the parenthesis would count as unescaped
    // again. The input of a backslash and a parenthesis shows the right order: two backslashes for
    // the first, then one more before the parenthesis.
    for (const Case& c : {Case{"f(x) = \\d", "f\\(x\\) = \\\\d"}, Case{"a(b", "a\\(b"}, Case{"\\(", "\\\\\\("},
                          Case{"plain text", "plain text"}, Case{"", ""}, Case{"))", "\\)\\)"}}) {
        EXPECT_EQ(Text2PdfRun::Escape(c.in), c.out) << c.in;
    }
    // A replacement that holds what is searched for is not searched again.
    EXPECT_EQ(Text2PdfRun::ReplaceAll("aXbX", "X", "XX"), "aXXbXX");
    // Matches are taken from the left and do not overlap: the first two letters become b and the
    // third stays, giving ba and not ab.
    EXPECT_EQ(Text2PdfRun::ReplaceAll("aaa", "aa", "b"), "ba");
}

// Readers decode information strings as PDFDocEncoding or, after FE FF, as UTF-16BE.
TEST(WriterTextStrings, PdfDocEncodingWhereItHasEveryCharacterElseUtf16)
{
    struct Case {
        const char* what;
        QString text;
        QByteArray bytes;
    };
    // The UTF-16 results contain zero bytes, so they are built with an explicit length; without it
    // the array would end at the first zero. Some literals are split because a hex escape would
    // otherwise swallow a following letter such as the B of Budget. Escaping applies to the
    // encoded bytes: U+0128 is 01 28, whose second byte is a parenthesis, and U+010D is 01 0D,
    // whose second byte is a CR. The last text would be FE FF 78 in PDFDocEncoding and be taken
    // for UTF-16, so it has to be written as UTF-16.
    const Case cases[] = {
        {"empty", QString(), QByteArray()},
        {"plain text keeps its bytes", "Payroll 2026", "Payroll 2026"},
        {"the escapes", "a(b) \\d", "a\\(b\\) \\\\d"},
        {"quotes, dash, euro and Latin-1 have PDFDocEncoding codes",
         QString::fromUtf8("\u201CBudget\u201D \u2013 \u20AC 2026 Caf\u00E9"),
         QByteArray("\x8D" "Budget" "\x8E \x85 \xA0 2026 Caf\xE9")},
        {"the other Windows-1252 letters", QString::fromUtf8("\u0160\u0153\u017E\u2122\u2026"),
         QByteArray("\x97\x9C\x9E\x92\x83")},
        {"a line end is escaped, never bare", "one\r\ntwo", "one\\r\\ntwo"},
        {"a character outside the encoding", QString::fromUtf8("\u03A9 ohm"),
         QByteArray("\xFE\xFF\x03\xA9\x00 \x00o\x00h\x00m", 12)},
        {"the soft hyphen has no code", QString::fromUtf8("a\u00ADb"),
         QByteArray("\xFE\xFF\x00" "a" "\x00\xAD\x00" "b", 8)},
        {"UTF-16 bytes that are parentheses or a CR are escaped", QString::fromUtf8("\u0128\u010D"),
         QByteArray("\xFE\xFF\x01\\(\x01\\r", 8)},
        {"text that would begin like a byte-order mark", QString::fromUtf8("\u00FE\u00FFx"),
         QByteArray("\xFE\xFF\x00\xFE\x00\xFF\x00x", 8)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text2PdfRun::TextString(c.text), c.bytes) << c.what;
}

TEST_F(WriterTest, TheInformationReadsBackAsTypedAndTheWriterNamesItself)
{
    Text2PdfRun run;
    ExampleLayout(run);
    // Read before any text is assigned, so this checks the default producer; the last expectation
    // finds the same line in the finished file.
    EXPECT_EQ(run.strProducer, Text2PdfRun::CompanyLine());
    // The encoding is chosen for each string separately. This title fits PDFDocEncoding, while the
    // omega in the author forces UTF-16, so one file carries both forms.
    run.strTitle = QString::fromUtf8("\u201CBudget\u201D \u2013 \u20AC 2026 Caf\u00E9");
    run.strAuthor = QString::fromUtf8("\u0141ukasz (\u03A9)");
    run.strSubject = "a\\b";
    const QString path = Path("info.pdf");
    const QByteArray file = OnePage(run, {"x"}, path);
    const pdftest::PdfFile checked = pdftest::CheckPdf(file);
    EXPECT_TRUE(checked.problems.isEmpty()) << pdftest::Problems(checked);
    // The structural check has already run by now; the skip drops just the comparisons that need
    // pdfinfo to decode the strings.
    if (!pdftest::PopplerAvailable())
        GTEST_SKIP() << "no pdfinfo";
    EXPECT_TRUE(pdftest::PdfInfoAccepts(path));
    EXPECT_EQ(pdftest::PdfInfoField(path, "Title"), run.strTitle);
    EXPECT_EQ(pdftest::PdfInfoField(path, "Author"), run.strAuthor);
    EXPECT_EQ(pdftest::PdfInfoField(path, "Subject"), "a\\b");
    EXPECT_EQ(pdftest::PdfInfoField(path, "Producer"), Text2PdfRun::CompanyLine());
}

TEST_F(WriterTest, TheInformationTextsAreEscapedAndTheFontFormsAreShortest)
{
    Text2PdfRun run;
    // The leading is 6.75 * 1.212 = 8.181, and the page number is centred at 792 / 2 = 396 on the
    // landscape page.
    run.CalculatePageVariables("Courier", "6.75", 0, 11.0f, 8.5f, 1.212, 1.2, 0.55);
    run.strTitle = "a(b";
    run.strAuthor = "back\\slash";
    run.strProducer = "Maker (of it)";
    const QByteArray file = OnePage(run, {"x"}, Path("forms.pdf"));
    // The CR on both sides of each search text makes it match a whole line, so a longer number or
    // an unescaped neighbour cannot pass.
    EXPECT_TRUE(file.contains("\r/Title (a\\(b)\r"));
    EXPECT_TRUE(file.contains("\r/Author (back\\\\slash)\r"));
    EXPECT_TRUE(file.contains("\r/Producer (Maker \\(of it\\))\r"));
    EXPECT_TRUE(file.contains("\r/F1 6.75 Tf\r"));
    EXPECT_TRUE(file.contains("\r8.181 TL\r"));
    EXPECT_TRUE(file.contains("\r1 0 0 1 396 25 Tm\r"));
    EXPECT_TRUE(file.contains("\r/BaseFont /Courier\r"));

    Text2PdfRun small;
    // A spacing below 1 is taken as it is: 4 * 0.2 gives a leading of 0.8.
    small.CalculatePageVariables("Courier", "4", 0, 8.5f, 11.0f, 0.2, 0.7, 0.55);
    EXPECT_TRUE(OnePage(small, {}, Path("small.pdf")).contains("\r0.8 TL\r"));
}

// Whatever the buffer's size, the same bytes reach the file.
TEST_F(WriterTest, NoByteDependsOnWhereTheBufferIsWrittenOut)
{
    // Four files are written one after another and compared, so a creation date taken from a
    // moving clock could make them differ.
    rt::ScopedTestClock clock;
    QList<QByteArray> lines;
    for (int i = 0; i < 3000; ++i)
        lines << "Line " + QByteArray::number(i) + " (of the test) \\ " + QByteArray(40, char('a' + i % 26));
    QList<QByteArray> files;
    // A limit of 1 asks for writing at almost every step, 777 makes the cuts fall inside lines and
    // objects, and the largest value leaves everything in the buffer until the end.
    for (qsizetype flush : {qsizetype(32000), qsizetype(1), qsizetype(777), std::numeric_limits<qsizetype>::max()}) {
        Text2PdfRun run;
        ExampleLayout(run);
        run.flushBytes = flush;
        files << OnePage(run, lines, Path("flush.pdf"));
    }
    // Guards the test itself: with less than five times 32000 bytes the default variant would
    // hardly exercise the repeated write-outs.
    ASSERT_GT(files[0].size(), 32000 * 5);
    for (qsizetype i = 1; i < files.size(); ++i) {
        // Comparing inside EXPECT_TRUE keeps a failure from printing two files of this size.
        EXPECT_TRUE(files[i] == files[0]) << "flush variant " << i;
    }
    const pdftest::PdfFile checked = pdftest::CheckPdf(files[0]);
    EXPECT_TRUE(checked.problems.isEmpty()) << pdftest::Problems(checked);
    // OnePage escaped the parentheses and backslashes and the checker undid it, so the plain input
    // lines must come back.
    EXPECT_EQ(checked.pages.value(0), lines);
}

// Past the old offset table's 33,331 pages: the tables grow and every offset still lands.
TEST_F(WriterTest, ThousandsOfPages)
{
    Text2PdfRun run;
    ExampleLayout(run);
    run.strOutputFile = Path("many.pdf");
    run.WriteStart();
    run.WriteHead();
    // Six fixed objects and three for each page make 102,006 objects here, whereas 33,331 pages
    // end at object 99,999.
    constexpr int kPages = 34000;
    for (int p = 1; p <= kPages; ++p) {
        const int64_t s = run.StartPage();
        // Written without Escape, since the word and the digits contain nothing that needs it.
        run.WriteTextLine("Page " + QByteArray::number(p));
        run.WritePageFoot();
        run.endpage(s);
    }
    run.EndPDF();
    run.CloseOutput();
    EXPECT_EQ(run.lngObjectCount, 6 + 3 * kPages);
    const pdftest::PdfFile checked = pdftest::CheckPdfFile(Path("many.pdf"));
    EXPECT_TRUE(checked.problems.isEmpty()) << pdftest::Problems(checked);
    ASSERT_EQ(checked.pages.size(), kPages);
    EXPECT_EQ(checked.pages.last(), QList<QByteArray>{"Page 34000"});
    EXPECT_EQ(checked.pageNumbers.last(), "34000");
    if (pdftest::PopplerAvailable()) {
        EXPECT_TRUE(pdftest::PdfInfoAccepts(Path("many.pdf")));
        const pdftest::ToolRun last = pdftest::RunTool(
            "pdftotext", {"-raw", "-f", "34000", "-l", "34000", Path("many.pdf"), "-"});
        // With -raw the page text comes first, then the page number, and pdftotext ends the page
        // with a form feed.
        EXPECT_EQ(last.out, "Page 34000\n34000\n\f");
    }
}

TEST(WriterRotation, TheNearestQuarterTurnHalvesDown)
{
    struct Case {
        int32_t degrees, rotate;
    };
    // A PDF page can be turned only by multiples of 90, so other angles go to the nearest one.
    // Exact halves go down: 45 gives 0 and 135 gives 90, while 46 and 136 go up. The result wraps
    // at a full turn, so 316 gives 0 and not 360, and -90 gives 270.
    for (const Case& c : {Case{0, 0}, Case{45, 0}, Case{46, 90}, Case{90, 90}, Case{135, 90}, Case{136, 180},
                          Case{269, 270}, Case{315, 270}, Case{316, 0}, Case{359, 0}, Case{360, 0}, Case{-90, 270}})
        EXPECT_EQ(Text2PdfRun::PageRotation(c.degrees), c.rotate) << c.degrees;
}

// The layout from inches, the font and the spacing; and what the text flow may use of it.
TEST(Layout, TheDocumentedExamplesAndWhatFitsOnThePage)
{
    struct Case {
        const char* font;
        const char* size;
        double spacing;
        float width, height;
        double left, top;
        // Expected.
        int32_t pageWidth, pageHeight, leftMargin, topMargin;
        const char* baseFont;
        pdf::Fixed4 fontSize, leading;
        // The first pair comes from the page size and font, the flow pair is what the text may
        // really use: the smaller of that value and what fits between the margins and the page
        // edge or page number, but at least one line and two characters.
        int32_t linesPerPage, charsPerLine, flowLines, flowChars;
        double numberX;
    };
    // Characters follow from width, font factor and size: Courier gives 612 * 2.2 / 10 = 134.64,
    // so 135. Its glyphs are 0.6 of the size wide, so (612 - 50) / 6 = 93.7 leaves 93. Halves go
    // to the even number: 612 * 1.5 / 12 = 76.5 becomes 76. With the 3.25 inch top margin, 792 -
    // 234 - 25 = 533 points at 12 each leave 44 lines. The lower-case font name keeps its space,
    // so that mapping depends on case, though its character count matches Courier New.
    const Case cases[] = {
        // The worked example's layout: everything fits.
        {"Courier New", "10", 1.2, 8.5f, 11.0f, 0.7, 0.55, 612, 792, 50, 40, "CourierNew", 100000, 120000, 60, 92, 60,
         92, 306},
        {"Courier New", "12", 1.2, 8.5f, 11.0f, 0.7, 0.55, 612, 792, 50, 40, "CourierNew", 120000, 144000, 50, 76, 50,
         76, 306},
        // Factor 2.2 gives 135 characters, but only 93 fit between the margin and the edge.
        {"Courier", "10", 1.2, 8.5f, 11.0f, 0.7, 0.55, 612, 792, 50, 40, "Courier", 100000, 120000, 60, 135, 60, 93,
         306},
        {"Courier New", "8", 1.0, 11.0f, 8.5f, 0.7, 0.55, 792, 612, 50, 40, "CourierNew", 80000, 80000, 68, 148, 68,
         148, 396},
        {"Courier New", "10", 1.2, 14.0f, 11.0f, 0.7, 0.55, 1008, 792, 50, 40, "CourierNew", 100000, 120000, 60, 151,
         60, 151, 504},
        {"courier new", "10", 1.2, 8.5f, 11.0f, 0.7, 0.55, 612, 792, 50, 40, "courier new", 100000, 120000, 60, 92, 60,
         92, 306},
        {"Arial", "10", 1.2, 8.5f, 11.0f, 0.7, 0.55, 612, 792, 50, 40, "Arial", 100000, 120000, 60, 122, 60, 93, 306},
        // The window's defaults: landscape letter, Courier 6.75 on 1.212.
        {"Courier", "6.75", 1.212, 11.0f, 8.5f, 1.2, 0.55, 792, 612, 86, 40, "Courier", 67500, 81810, 66, 258, 66,
         174, 396},
        // A top margin of 3.25 inches leaves room for 44 lines, not 60.
        {"Courier New", "10", 1.2, 8.5f, 11.0f, 0.7, 3.25, 612, 792, 50, 234, "CourierNew", 100000, 120000, 60, 92, 44,
         92, 306},
        // A page with no room: one line of two characters, never less.
        {"Courier", "30", 4.999, 3.5f, 4.0f, 3.25, 3.25, 252, 288, 234, 234, "Courier", 300000, 1499700, 1, 18, 1, 2,
         126},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.font) + " " + c.size);
        Text2PdfRun run;
        // A rotation of 90 is passed throughout, yet the expected widths and heights are not
        // swapped; turning the page is left to its Rotate entry.
        run.CalculatePageVariables(c.font, c.size, 90, c.width, c.height, c.spacing, c.left, c.top);
        EXPECT_EQ(run.lngPageWidth, c.pageWidth);
        EXPECT_EQ(run.lngPageHeight, c.pageHeight);
        EXPECT_EQ(run.lngLeftMargin, c.leftMargin);
        EXPECT_EQ(run.lngTopMargin, c.topMargin);
        EXPECT_EQ(run.strBaseFont, c.baseFont);
        EXPECT_EQ(run.curFontSize, c.fontSize);
        EXPECT_EQ(run.curLeading, c.leading);
        EXPECT_EQ(run.lngLinesPerPage, c.linesPerPage);
        EXPECT_EQ(run.lngCharsPerLine, c.charsPerLine);
        EXPECT_EQ(run.lngFlowLinesPerPage, c.flowLines);
        EXPECT_EQ(run.lngFlowCharsPerLine, c.flowChars);
        EXPECT_EQ(run.dblPageNumberX, c.numberX);
        EXPECT_EQ(run.lngPageNumberY, 25);
        EXPECT_EQ(run.lngRotation, 90) << "rotation changes nothing else";
    }
    // A font size of zero cannot be laid out: with trapping on the error dialog says so first
    // (left here), with it off the error goes straight to the caller; the run fails either way.
    for (const bool trapping : {true, false}) {
        SCOPED_TRACE(trapping ? "trapping on" : "trapping off");
        // The trap's settings are shared by the whole process, so each round starts from a clean
        // state and restores it afterwards.
        errortrap::ResetForTesting();
        // An empty starter keeps the error path from launching a real program during the test.
        errortrap::SetProgramStarterForTesting([](const QString&, const QStringList&) {});
        int dialogs = 0;
        // The comma expression counts the call and then answers 0, the reply that leaves the
        // failing routine, so the error still reaches ErrorOf.
        errortrap::SetErrorDialogHandler([&] { return ++dialogs, int16_t(0); });
        // Zero means that trapping is on and -1 that it is off. Both rounds must end in error 11;
        // the difference is one dialog or none.
        errortrap::DavuZedi().fsDisabled = trapping ? 0 : -1;
        EXPECT_EQ(testsupport::ErrorOf([] {
                      Text2PdfRun run;
                      run.CalculatePageVariables("Courier", "0", 0, 8.5f, 11.0f, 1.2, 0.7, 0.55);
                  }),
                  11);
        EXPECT_EQ(dialogs, trapping ? 1 : 0);
        // The handler holds a reference to the local counter, so it has to be removed before the
        // counter goes out of scope at the end of the round.
        errortrap::SetErrorDialogHandler({});
        errortrap::SetProgramStarterForTesting({});
        errortrap::ResetForTesting();
    }
}

}  // namespace
