// Orientation, page sizes, positions and pictures of the printer object.

#include "PdfWords.h"
#include "TestSupport.h"

#include "platform/printing/Printer.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <limits>
#include <utility>

using printing::PageMetrics;
using printing::PageOrientation;
using pdfwords::Boxes;
using pdfwords::Pages;
using pdfwords::Poppler;
using pdfwords::WordBox;

namespace {

// A picture of one flat color, so that a single pixel of the rendered page tells whether the
// picture covers that spot.
QImage Filled(int w, int h, QColor color)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// The text of one page as pdftotext lays it out; -f and -l both name the page, and the closing "-"
// sends the result to standard output, where Poppler picks it up.
QString PageText(const QString& pdf, int page)
{
    EXPECT_TRUE(testsupport::QpdfAccepts(pdf));
    return QString::fromUtf8(Poppler(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-f"),
                                                                   QString::number(page), QStringLiteral("-l"),
                                                                   QString::number(page), pdf, QStringLiteral("-")}));
}

// The words of page 1 with the top of each, in points from the top of the paper.
QList<std::pair<QString, double>> Words(const QString& pdf)
{
    EXPECT_TRUE(testsupport::QpdfAccepts(pdf));
    const QString html = QString::fromUtf8(Poppler(
        QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                                      QStringLiteral("-l"), QStringLiteral("1"), pdf, QStringLiteral("-")}));
    QList<std::pair<QString, double>> words;
    // Captures the top edge and the text and skips the other attributes, whatever stands between
    // them.
    static const QRegularExpression word(QStringLiteral("<word [^>]*yMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>"));
    for (const QRegularExpressionMatch& m : word.globalMatch(html))
        words.append({m.captured(2), m.captured(1).toDouble()});
    return words;
}

// Finds the first word that equals the text exactly. When there is none, it records a failure and
// returns an empty box, so the test runs on and later comparisons may fail as well.
WordBox BoxOf(const QList<WordBox>& words, const QString& text)
{
    for (const WordBox& w : words)
        if (w.text == text)
            return w;
    ADD_FAILURE() << "no word " << text.toStdString();
    return {};
}

// Like BoxOf, but for the pairs from Words; a missing word records a failure and gives -1, which
// no real top edge has.
double TopOf(const QList<std::pair<QString, double>>& words, const QString& text)
{
    for (const auto& [w, top] : words)
        if (w == text)
            return top;
    ADD_FAILURE() << "no word " << text.toStdString();
    return -1;
}

// Adds up the differences of the three channels and allows less than 30 in total, which leaves
// room for small color shifts in rendering but keeps red and white well apart.
bool Near(QColor c, QColor want) { return std::abs(c.red() - want.red()) + std::abs(c.green() - want.green()) + std::abs(c.blue() - want.blue()) < 30; }

// The first page rendered at 72 dots per inch (one pixel is 20 twips).
QImage Rendered(const QString& pdf, const QString& folder)
{
    // With -singlefile, pdftoppm adds just ".png" to the prefix and no page number, so the name to
    // load is known. A file that cannot be read gives a null image, which the caller has to check.
    const QString prefix = folder + QStringLiteral("/render");
    Poppler(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
             QStringLiteral("1"), QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, prefix});
    return QImage(prefix + QStringLiteral(".png"));
}

TEST(PrinterPage, OrientationSwapsTheSidesAndStaysForLaterDocuments)
{
    const PageMetrics a4 = printing::DefaultPage(PageOrientation::Portrait);
    // Sizes are in twips, 20 to the point: 11906 is about 595 points. The printable area is 400
    // twips smaller both ways, 200 at each edge.
    EXPECT_EQ(a4, (PageMetrics{11906, 16838, 11506, 16438}));
    EXPECT_EQ(printing::DefaultPage(PageOrientation::Landscape), (PageMetrics{16838, 11906, 16438, 11506}));

    auto sink = std::make_shared<printing::RecordingSink>();
    // A page that differs from the A4 default, so the sizes below can only come from the sink.
    sink->SetPortraitPage({12240, 15840, 11520, 15120});
    printing::Printer printer;
    printer.SetSinkForTesting(sink);
    EXPECT_EQ(printer.Orientation(), PageOrientation::Portrait);
    EXPECT_EQ(printer.Width(), 12240);
    EXPECT_EQ(printer.ScaleHeight(), 15120);

    printer.SetOrientation(PageOrientation::Landscape);
    // Landscape swaps width with height, and the printable sides likewise.
    EXPECT_EQ(printer.Width(), 15840);
    EXPECT_EQ(printer.Height(), 12240);
    EXPECT_EQ(printer.ScaleWidth(), 15120);
    EXPECT_EQ(printer.ScaleHeight(), 11520);
    // The first Print starts the document and thereby fixes its orientation.
    printer.Print({QStringLiteral("wide")});
    // A document keeps the orientation it began with.
    printer.SetOrientation(PageOrientation::Portrait);
    printer.Print({QStringLiteral("still wide")});
    printer.EndDoc();
    printer.Print({QStringLiteral("tall")});
    printer.EndDoc();
    // Two documents for three Print calls: "wide" and "still wide" belong to the first, although
    // the orientation changed between them.
    ASSERT_EQ(sink->Ended().size(), 2);
    EXPECT_EQ(sink->Ended()[0].orientation, PageOrientation::Landscape);
    EXPECT_EQ(sink->Ended()[1].orientation, PageOrientation::Portrait);

    // A new sink gets the orientation in force.
    auto other = std::make_shared<printing::RecordingSink>();
    // Set before the sink is exchanged, so the new sink can learn it only from the printer handing
    // it over.
    printer.SetOrientation(PageOrientation::Landscape);
    printer.SetSinkForTesting(other);
    printer.Print({});
    EXPECT_EQ(other->Current().orientation, PageOrientation::Landscape);
}

TEST(PrinterPage, PositionsAndPicturesGoToTheSinkInOrder)
{
    auto sink = std::make_shared<printing::RecordingSink>();
    printing::Printer printer;
    printer.SetSinkForTesting(sink);
    printer.Print({});
    printer.PaintPicture(Filled(30, 20, Qt::red), 100, 200, 3000, 2000);
    // Applies to the line that follows, not to the one already printed.
    printer.SetCurrentY(15000);
    printer.Print({QStringLiteral("foot")});
    const auto& doc = sink->Current();
    EXPECT_EQ(doc.lines, QStringList({QString(), QStringLiteral("foot")}));
    EXPECT_EQ(doc.tops, (QMap<qsizetype, double>{{1, 15000.0}}));
    ASSERT_EQ(doc.pictures.size(), 1);
    // The place stays in twips as given, while the picture keeps its own size in pixels.
    EXPECT_EQ(doc.pictures[0].place, QRectF(100, 200, 3000, 2000));
    EXPECT_EQ(doc.pictures[0].picture.size(), QSize(30, 20));
    printer.EndDoc();
    EXPECT_EQ(sink->Documents(), QList<QStringList>({{QString(), QStringLiteral("foot")}}));
    // Ending the document moves it to the finished ones and leaves the current one empty.
    EXPECT_TRUE(sink->Current().pictures.isEmpty());
}

TEST(PageSink, PagesFollowTheDeviceAndTheOrientation)
{
    QTemporaryDir dir;
    printing::PageSink sink(dir.filePath(QStringLiteral("p.pdf")));
    const PageMetrics portrait = sink.Page(PageOrientation::Portrait);
    const PageMetrics landscape = sink.Page(PageOrientation::Landscape);
    // Compares sides rather than fixed numbers, because the page size comes from the device.
    EXPECT_GT(portrait.Height, portrait.Width);
    EXPECT_GT(portrait.Width, portrait.ScaleWidth);
    EXPECT_GT(portrait.Height, portrait.ScaleHeight);
    // The four values swap in pairs; the landscape page is the portrait one turned.
    EXPECT_EQ(landscape, (PageMetrics{portrait.Height, portrait.Width, portrait.ScaleHeight, portrait.ScaleWidth}));
}

TEST(PageSink, PaintsPicturesWhereTheyArePlaced)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pdf = dir.filePath(QStringLiteral("picture.pdf"));
    printing::PageSink sink(pdf);
    sink.SetOrientation(PageOrientation::Landscape);
    // Two inches by one, one inch in from the printable corner.
    sink.Picture(Filled(40, 20, Qt::red), QRectF(1440, 1440, 2880, 1440));
    sink.EndDoc();
    ASSERT_EQ(Pages(pdf), 1);

    // The file is complete only after EndDoc, so rendering has to come after it.
    const QImage page = Rendered(pdf, dir.path());
    ASSERT_FALSE(page.isNull());
    EXPECT_GT(page.width(), page.height()) << "landscape";
    // 72 pixels to the inch; the printable area starts at the margin.
    const PageMetrics metrics = sink.Page(PageOrientation::Landscape);
    // Half the difference between paper and printable area is the margin at one edge, and 20 twips
    // make a pixel: a difference of 400 gives 10 pixels.
    const int marginX = qRound((metrics.Width - metrics.ScaleWidth) / 2 / 20);
    const int marginY = qRound((metrics.Height - metrics.ScaleHeight) / 2 / 20);
    const auto colorAt = [&](int x, int y) { return page.pixelColor(marginX + x, marginY + y); };
    // From the printable corner the picture covers 72 to 216 across and 72 to 144 down. This point
    // and the next lie just inside two opposite corners, 5 pixels or less from the edges.
    EXPECT_TRUE(Near(colorAt(72 + 5, 72 + 5), Qt::red));
    EXPECT_TRUE(Near(colorAt(72 + 140, 72 + 67), Qt::red));
    // The three white points lie 5 or 6 pixels outside, at 67 and 222 across and at 149 down, so a
    // picture shifted or scaled by more than that is noticed.
    EXPECT_TRUE(Near(colorAt(72 - 5, 72 + 30), Qt::white)) << "left of the picture";
    EXPECT_TRUE(Near(colorAt(72 + 150, 72 + 30), Qt::white)) << "right of the picture";
    EXPECT_TRUE(Near(colorAt(72 + 30, 72 + 77), Qt::white)) << "below the picture";
}

TEST(PageSink, LinesPlacedAtTheFootStayOnThePage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pdf = dir.filePath(QStringLiteral("foot.pdf"));
    printing::PageSink sink(pdf);
    const PageMetrics page = sink.Page(PageOrientation::Portrait);
    sink.Line(QStringLiteral("top line"));
    // Three lines starting almost at the bottom would run off the page.
    sink.MoveTo(page.ScaleHeight - 20);
    sink.Line(QStringLiteral("foot one"));
    sink.Line(QStringLiteral("foot two"));
    sink.Line(QStringLiteral("foot three"));
    sink.EndDoc();
    // The lines must be moved up as a block; breaking to a second page would also keep them
    // visible, but fails here.
    ASSERT_EQ(Pages(pdf), 1);
    const auto words = Words(pdf);
    const double top = TopOf(words, QStringLiteral("top"));
    const double one = TopOf(words, QStringLiteral("one"));
    const double two = TopOf(words, QStringLiteral("two"));
    const double three = TopOf(words, QStringLiteral("three"));
    // The line printed before the move stays at the top of the paper and is not drawn along with
    // the block.
    EXPECT_LT(top, 30);
    EXPECT_LT(one, two);
    EXPECT_LT(two, three);
    // The block ends at the foot of the printable area (points from the paper's top).
    const double bottom = (page.Height + page.ScaleHeight) / 2 / 20;
    EXPECT_LT(three, bottom);
    // The top of the last line lies within 30 points of the foot, so the block was moved up no
    // further than it needed.
    EXPECT_GT(three, bottom - 30);
}

TEST(PageSink, AMoveAlonePrintsNothingAndLongTextStillFlowsOn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString empty = dir.filePath(QStringLiteral("empty.pdf"));
    printing::PageSink nothing(empty);
    nothing.MoveTo(500);
    nothing.EndDoc();
    // A position is not output, so the document counts as empty and no file is written.
    EXPECT_FALSE(QFile::exists(empty));

    // More lines than a page holds after a move: they go on to further pages.
    const QString many = dir.filePath(QStringLiteral("many.pdf"));
    printing::PageSink sink(many);
    // The move must not turn the following lines into a block held on one page, as happens with
    // the three lines at the foot.
    sink.MoveTo(1000);
    for (int i = 1; i <= 200; ++i)
        sink.Line(QStringLiteral("row %1").arg(i));
    sink.EndDoc();
    EXPECT_GE(Pages(many), 2);
    // The last row has to be on the last page, so the text was neither cut off nor followed by an
    // empty page.
    EXPECT_TRUE(PageText(many, Pages(many)).contains(QLatin1String("row 200")));
}

TEST(PrinterPage, MarginsGoWithTheDocumentThatStartsAfterThem)
{
    auto sink = std::make_shared<printing::RecordingSink>();
    printing::Printer printer;
    printer.SetSinkForTesting(sink);
    EXPECT_EQ(printer.MarginLeft(), 0);
    EXPECT_EQ(printer.MarginTop(), 0);
    printer.SetMarginTop(720);
    printer.SetMarginLeft(1440);
    // Starts the document, which takes over 1440 and 720 as its margins.
    printer.Print({QStringLiteral("one")});
    // A document keeps the margins it began with.
    printer.SetMarginTop(100);
    printer.Print({QStringLiteral("still one")});
    printer.EndDoc();
    // No number and values below 0 count 0.
    printer.SetMarginLeft(-5);
    // NaN compares false with any number, so a plain test for values below 0 would let it through.
    printer.SetMarginTop(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(printer.MarginLeft(), 0);
    EXPECT_EQ(printer.MarginTop(), 0);
    printer.Print({QStringLiteral("two")});
    printer.EndDoc();
    ASSERT_EQ(sink->Ended().size(), 2);
    EXPECT_EQ(sink->Ended()[0].marginLeft, 1440);
    // Still 720: the 100 set while the document was open did not reach it.
    EXPECT_EQ(sink->Ended()[0].marginTop, 720);
    EXPECT_EQ(sink->Ended()[1].marginLeft, 0);
    EXPECT_EQ(sink->Ended()[1].marginTop, 0);

    // A new sink gets the margins in force.
    printer.SetMarginLeft(300);
    // The left margin was set while the old sink was in use, so the 300 must be passed on with the
    // exchange.
    auto other = std::make_shared<printing::RecordingSink>();
    printer.SetSinkForTesting(other);
    printer.Print({});
    EXPECT_EQ(other->Current().marginLeft, 300);
}

TEST(PageSink, MarginsMoveWhereOutputStartsAndLeaveLessRoom)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Courier New at 10 points: 120 twips a column; a one-inch left margin takes 12 columns.
    const PageMetrics page = printing::DefaultPage(PageOrientation::Portrait);
    // The default page gives 11506 / 120 = 95 whole columns.
    const int columns = int(page.ScaleWidth / 120);
    // Five characters, 79 x and five more make 89, which fits 95 columns. With the left margin 83
    // columns remain: "HEAD " and 78 x fill them, and "x TAIL" goes to the next row.
    const QString wide = QStringLiteral("HEAD ") + QString(columns - 16, QLatin1Char('x')) + QStringLiteral(" TAIL");
    // Draws the same lines with the given margins into a file of its own, so the two results
    // differ by the margins alone.
    const auto draw = [&](const QString& name, double left, double top) {
        const QString pdf = dir.filePath(name);
        printing::PageSink sink(pdf);
        sink.SetMargins(left, top);
        sink.Line(wide);
        for (int i = 1; i <= 150; ++i)
            sink.Line(QStringLiteral("row%1").arg(i));
        sink.EndDoc();
        return pdf;
    };
    const QString plain = draw(QStringLiteral("plain.pdf"), 0, 0);
    const QString margins = draw(QStringLiteral("margins.pdf"), 1440, 720);

    // Output starts an inch right and half an inch down.
    const QList<WordBox> before = Boxes(plain, 1);
    const QList<WordBox> after = Boxes(margins, 1);
    // 1440 twips are 72 points, and the 720 at the top are 36.
    EXPECT_NEAR(BoxOf(after, QStringLiteral("HEAD")).left - BoxOf(before, QStringLiteral("HEAD")).left, 72, 1);
    EXPECT_NEAR(BoxOf(after, QStringLiteral("HEAD")).top - BoxOf(before, QStringLiteral("HEAD")).top, 36, 1);
    // The line that fits the whole width wraps right of the margin, and its rest starts there.
    EXPECT_NEAR(BoxOf(before, QStringLiteral("TAIL")).top, BoxOf(before, QStringLiteral("HEAD")).top, 1);
    const WordBox head = BoxOf(after, QStringLiteral("HEAD"));
    // Exactly one x is left over from the run, so it can be found as a word of its own. Changing
    // the length of the run or the margin breaks this lookup.
    const WordBox rest = BoxOf(after, QStringLiteral("x"));
    EXPECT_GT(rest.top, head.top + 5);
    EXPECT_NEAR(rest.left, head.left, 1);
    EXPECT_NEAR(BoxOf(after, QStringLiteral("TAIL")).top, rest.top, 1);

    // Fewer lines on a page, none below the printable area's foot, none lost.
    const auto lastRow = [](const QList<WordBox>& words) {
        int last = 0;
        double bottom = 0;
        for (const WordBox& w : words) {
            if (w.text.startsWith(QLatin1String("row"))) {
                last = std::max(last, w.text.mid(3).toInt());
                bottom = std::max(bottom, w.bottom);
            }
        }
        return std::pair{last, bottom};
    };
    // The foot of the printable area in points from the top of the paper, the unit of the word
    // boxes.
    const double foot = (page.Height + page.ScaleHeight) / 2 / 20;
    const auto [plainLast, plainBottom] = lastRow(before);
    const auto [marginLast, marginBottom] = lastRow(after);
    EXPECT_GT(plainLast, 30);
    EXPECT_LT(marginLast, plainLast - 2) << "half an inch holds about three lines";
    EXPECT_LE(plainBottom, foot);
    EXPECT_LE(marginBottom, foot);
    // Finding row150 on the last page shows that the rows pushed off the first page were carried
    // on.
    EXPECT_TRUE(PageText(margins, Pages(margins)).contains(QLatin1String("row150")));
    const QList<WordBox> second = Boxes(margins, 2);
    // The first row of page 2 is the one after the last on page 1. It must stand as high as HEAD
    // does there, so the top margin holds for later pages too.
    EXPECT_NEAR(BoxOf(second, QStringLiteral("row%1").arg(marginLast + 1)).top, BoxOf(after, QStringLiteral("HEAD")).top, 1)
        << "a new page starts at the top margin";
}

TEST(PageSink, FixedPitchRowsKeepTheirColumnsAndEveryCharacterPrints)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pdf = dir.filePath(QStringLiteral("columns.pdf"));
    printing::PageSink sink(pdf);
    sink.SetMargins(720, 0);
    // A stands in column 0, B in column 5 and C in column 15; the checks below rely on these
    // blanks.
    sink.Line(QStringLiteral("A    B         C"));
    sink.Line(QString::fromUtf8("caf\u00e9 \u20ac5 \u201cquoted\u201d"));
    // Characters the font has no glyph for still print, by the font fallback or its box.
    sink.Line(QString::fromUtf8("abc\u4e2ddef \x01 ghi"));
    // Leading blanks must count as well: J belongs in column 10.
    sink.Line(QStringLiteral("          J"));
    sink.EndDoc();
    const QList<WordBox> words = Boxes(pdf, 1);
    // Blanks are not drawn but keep their columns: about 6 points a column at 10 points.
    const double a = BoxOf(words, QStringLiteral("A")).left;
    const PageMetrics page = printing::DefaultPage(PageOrientation::Portrait);
    // On the default page the unprintable edge is 10 points and the margin of 720 twips adds 36,
    // so A starts near 46.
    EXPECT_NEAR(a, (page.Width - page.ScaleWidth) / 2 / 20 + 36, 1) << "half an inch right of the printable area";
    // Measured over five columns and then used as the unit for the other words, so the checks
    // don't depend on the exact glyph width.
    const double column = (BoxOf(words, QStringLiteral("B")).left - a) / 5;
    EXPECT_NEAR(column, 6, 0.3);
    EXPECT_NEAR(BoxOf(words, QStringLiteral("C")).left - a, 15 * column, 0.5);
    EXPECT_NEAR(BoxOf(words, QStringLiteral("J")).left - a, 10 * column, 0.5);
    // The euro sign follows four letters and a blank, so it starts in column 5 like B, although
    // the row contains characters outside ASCII.
    EXPECT_NEAR(BoxOf(words, QString::fromUtf8("\u20ac5")).left - a, 5 * column, 0.5);
    const QString text = PageText(pdf, 1);
    // "abc" and "def" are looked for separately, because the character between them may be read
    // back differently.
    for (const char* part : {"caf\u00e9", "\u201cquoted\u201d", "abc", "def", "ghi"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part << " in\n" << text.toStdString();
    const double row = BoxOf(words, QString::fromUtf8("caf\u00e9")).top - BoxOf(words, QStringLiteral("B")).top;
    EXPECT_GT(row, 8);
    // "ghi" is on the third line, two below B; a fallback font with taller glyphs must not push
    // that row down.
    EXPECT_NEAR(BoxOf(words, QStringLiteral("ghi")).top - BoxOf(words, QStringLiteral("B")).top, 2 * row, 1)
        << "rows one line apart";
}

}  // namespace
