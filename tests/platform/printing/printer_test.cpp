/*
 * Checks the text side of the printer: placing items in print zones, laying lines out into pages,
 * and sending finished documents. PlaceInZones and LayOutPages are tested as plain functions from
 * tables. Printer is then run against a RecordingSink, which keeps the lines for comparison, and
 * PageSink against real PDF files. In both sinks lines gather until EndDoc, which completes the
 * document.
 */
#include "TestSupport.h"

#include "platform/printing/Printer.h"
#include "platform/runtime/RuntimeError.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

using printing::LayOutPages;
using printing::PlaceInZones;

namespace {

// Spells out the padding in the tables as a number, where a literal run of blanks would be hard to
// count.
QString Blanks(int n) { return QString(n, QLatin1Char(' ')); }

TEST(PrintZones, ItemsStartAtTheNextZone)
{
    struct Case {
        const char* what;
        QStringList items;
        QStringList lines;
    };
    // Zones are 14 columns wide and an item starts at the next zone boundary: "Category " has 9
    // characters, so 5 blanks follow. An item that ends exactly on a boundary skips a whole zone,
    // so after 14 characters the next one starts at column 28.
    const Case cases[] = {
        {"no items: one empty line", {}, {QString()}},
        {"one item", {"Category "}, {"Category "}},
        {"second item at column 14", {"Category ", "General"}, {"Category " + Blanks(5) + "General"}},
        {"empty first item still moves a zone", {"", "x"}, {Blanks(14) + "x"}},
        {"a full zone moves to the one after", {"12345678901234", "x"}, {"12345678901234" + Blanks(14) + "x"}},
        {"past a zone boundary", {"1234567890123456", "x"}, {"1234567890123456" + Blanks(12) + "x"}},
        {"three items", {"a", "b", "c"}, {"a" + Blanks(13) + "b" + Blanks(13) + "c"}},
        {"CR LF inside an item", {"one\r\ntwo"}, {"one", "two"}},
        {"LF and lone CR too", {"one\ntwo\rthree"}, {"one", "two", "three"}},
        {"a trailing CR LF leaves an empty line", {"one\r\n"}, {"one", QString()}},
        {"zone counted from the last line of an item", {"first\r\nab", "x"}, {"first", "ab" + Blanks(12) + "x"}},
        {"tabs are kept as they are", {"1 : Call\t\tmodMain"}, {"1 : Call\t\tmodMain"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlaceInZones(c.items), c.lines) << c.what;
}

TEST(PrintPages, WrapTabsAndPageBreaks)
{
    struct Case {
        const char* what;
        QStringList lines;
        int columns;
        int rows;
        QList<QStringList> pages;
    };
    // Tabs are expanded here and not in PlaceInZones: "ab" is followed by 6 blanks up to column 8.
    // Wrapping comes before the page break, so "abcdefgh" at 4 columns uses up both rows of a
    // page.
    const Case cases[] = {
        {"nothing printed: no page", {}, 10, 3, {}},
        {"empty lines keep their row", {"", "a", ""}, 10, 5, {{"", "a", ""}}},
        {"a long line wraps", {"abcdefghijkl"}, 5, 5, {{"abcde", "fghij", "kl"}}},
        {"exactly the width does not wrap", {"abcde"}, 5, 5, {{"abcde"}}},
        {"tabs to the next multiple of 8", {"ab\tc", "\t\tx"}, 40, 5, {{"ab      c", Blanks(16) + "x"}}},
        {"a full page starts the next", {"1", "2", "3", "4"}, 5, 3, {{"1", "2", "3"}, {"4"}}},
        {"wrapped rows count on the page", {"abcdefgh", "z"}, 4, 2, {{"abcd", "efgh"}, {"z"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LayOutPages(c.lines, c.columns, c.rows), c.pages) << c.what;
}

TEST(PrinterObject, SendsZonedLinesAndEndsDocuments)
{
    auto sink = std::make_shared<printing::RecordingSink>();
    printing::Printer printer;
    printer.SetSinkForTesting(sink);
    printer.Print({QStringLiteral("Error No. "), QStringLiteral("9 ")});
    printer.Print({QStringLiteral("a\r\nb")});
    // "Error No. " has 10 characters, so 4 blanks fill the zone before "9 ". The line break inside
    // an item gives two lines.
    EXPECT_EQ(sink->Lines(), QStringList({"Error No.     9 ", "a", "b"}));
    EXPECT_TRUE(sink->Documents().isEmpty());
    printer.EndDoc();
    // A second EndDoc with nothing printed is still recorded, as an empty document.
    printer.EndDoc();
    ASSERT_EQ(sink->Documents().size(), 2);
    EXPECT_EQ(sink->Documents()[0], QStringList({"Error No.     9 ", "a", "b"}));
    EXPECT_TRUE(sink->Documents()[1].isEmpty());
    EXPECT_TRUE(sink->Lines().isEmpty());
}

// Counts the page objects in the raw file, or gives -1 when it can't be opened or doesn't start as
// a PDF. The [^s] keeps the /Pages tree node out of the count, and Latin-1 maps each byte to one
// character, so binary parts do no harm.
int PdfPages(const QString& file)
{
    QFile pdf(file);
    if (!pdf.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = pdf.readAll();
    if (!bytes.startsWith("%PDF"))
        return -1;
    EXPECT_TRUE(testsupport::QpdfAccepts(file));
    return static_cast<int>(QString::fromLatin1(bytes).count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))));
}

TEST(PageSink, PaintsPagesAndSendsThemAtTheEnd)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString shortDoc = dir.filePath(QStringLiteral("short.pdf"));
    const QString longDoc = dir.filePath(QStringLiteral("long.pdf"));

    printing::PageSink one(shortDoc);
    one.Line(QStringLiteral("Type in what you were doing here."));
    EXPECT_FALSE(QFile::exists(shortDoc)) << "nothing goes out before the end of the document";
    one.EndDoc();
    EXPECT_EQ(PdfPages(shortDoc), 1);

    printing::PageSink many(longDoc);
    // At 95 columns, a line of a little over 300 characters takes four rows, so the 300 lines need
    // far more than two pages.
    for (int i = 1; i <= 300; ++i)
        many.Line(QStringLiteral("line %1 ").arg(i) + QString(300, QLatin1Char('x')));
    many.EndDoc();
    EXPECT_GT(PdfPages(longDoc), 2) << "long lines wrap and rows break onto further pages";
}

TEST(PageSink, NothingPrintedSendsNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("empty.pdf"));
    printing::PageSink sink(file);
    sink.EndDoc();
    // PageSink writes no file for an empty document, whereas RecordingSink records one.
    EXPECT_FALSE(QFile::exists(file));
}

TEST(PageSink, AnUnwritableOutputIsAPrinterError)
{
    // The folder doesn't exist, yet creating the sink and adding a line must succeed: both stand
    // outside the try, so an error from them would fail the test. The output is opened no sooner
    // than EndDoc, which reports 482.
    printing::PageSink sink(QStringLiteral("/nonexistent-folder/out.pdf"));
    sink.Line(QStringLiteral("x"));
    try {
        sink.EndDoc();
        ADD_FAILURE() << "no error";
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.Number(), 482);
    }
}

}  // namespace
