// The printer's settings and measures: queue, font, offsets, text sizes, page breaks and
// abandoned documents, on the recorder and on a PDF.

#include "TestSupport.h"

#include "platform/printing/Printer.h"
#include "platform/runtime/RuntimeError.h"

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <limits>
#include <memory>

using printing::DeviceGeometry;
using printing::FontSetting;
using printing::PageOrientation;
using printing::Printer;
using printing::RecordingSink;

namespace {

// Sets up a Printer with a sink of the test's choosing, then checks both what the Printer reports
// and what the sink received. The first four tests use a RecordingSink, which keeps documents in
// memory; the last prints to PDF files through PageSink and reads them back with pdftotext and
// pdffonts. Text collects in a document until EndDoc finishes it or KillDoc drops it. Refusals
// arrive as rt::RuntimeError, and ErrorOf turns one step into its error number, with 0 for no
// error: 380 for a bad font value, 482 for a printer failure. Other exceptions pass through it and
// fail the test.
int ErrorOf(const std::function<void()>& step)
{
    try {
        step();
    } catch (const rt::RuntimeError& e) {
        return e.Number();
    }
    return 0;
}

// The file must be complete before this is called, so call it after EndDoc. A failed check here is
// not fatal: the caller still gets whatever text was produced, possibly none.
QString PdfText(const QString& pdf)
{
    EXPECT_TRUE(testsupport::QpdfAccepts(pdf));
    QProcess process;
    // The final "-" sends the text to standard output. pdftotext ends each page with a form feed,
    // which the page checks rely on.
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(process.waitForFinished(30000)) << "pdftotext did not run";
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Returns the pdffonts table of the fonts the PDF uses, to be searched for part of a name.
QString PdfFonts(const QString& pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdffonts"), {pdf});
    EXPECT_TRUE(process.waitForFinished(30000)) << "pdffonts did not run";
    return QString::fromUtf8(process.readAllStandardOutput());
}

TEST(PrinterSettings, ARejectedFontKeepsTheOldOne)
{
    auto sink = std::make_shared<RecordingSink>();
    Printer printer;
    printer.SetSinkForTesting(sink);
    printer.SetFontName(QStringLiteral("courier new"));
    printer.SetFontSize(11.5);
    ASSERT_EQ(printer.FontName(), QStringLiteral("Courier New")) << "names match whatever their case";
    ASSERT_EQ(printer.FontSize(), 11.5) << "fractional points are kept";

    // Every ordered comparison with NaN is false, so a range test written as "size <= 0 or size >
    // 2160" would let it through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Pairs a setter call with the label that names it in a failure message.
    struct Case {
        const char* what;
        std::function<void(Printer&)> set;
    };
    const Case cases[] = {
        {"unknown family", [](Printer& p) { p.SetFontName(QStringLiteral("No Such Family Anywhere")); }},
        {"empty name", [](Printer& p) { p.SetFontName(QString()); }},
        {"size 0", [](Printer& p) { p.SetFontSize(0); }},
        {"negative size", [](Printer& p) { p.SetFontSize(-3.5); }},
        {"not a number", [nan](Printer& p) { p.SetFontSize(nan); }},
        {"above 2160 points", [](Printer& p) { p.SetFontSize(2160.5); }},
    };
    for (const Case& c : cases) {
        // Each refusal must leave both properties as they were, the size after a bad name and the
        // name after a bad size, and the sink must not have been given the rejected value either.
        EXPECT_EQ(ErrorOf([&] { c.set(printer); }), 380) << c.what;
        EXPECT_EQ(printer.FontName(), QStringLiteral("Courier New")) << c.what;
        EXPECT_EQ(printer.FontSize(), 11.5) << c.what;
        EXPECT_EQ(sink->Font(), (FontSetting{QStringLiteral("Courier New"), 11.5})) << c.what;
    }
    // The limit itself is allowed; 2160.5 above is the nearest refused case.
    printer.SetFontSize(2160);
    EXPECT_EQ(printer.FontSize(), 2160) << "the largest size is taken";
}

TEST(PrinterSettings, QueueByExactNameAndKeptOnRefusal)
{
    auto sink = std::make_shared<RecordingSink>();
    // The second argument is the default, deliberately not the first in the list, so taking the
    // first entry would not pass.
    sink->SetPrinters({QStringLiteral("Office"), QStringLiteral("Lab 2")}, QStringLiteral("Lab 2"));
    Printer printer;
    printer.SetSinkForTesting(sink);
    EXPECT_EQ(printer.DeviceName(), QStringLiteral("Lab 2")) << "the spooler's default first";
    printer.SetDeviceName(QStringLiteral("Office"));
    // Wrong case, a trailing blank, an unknown name and an empty one: no trimming, no case
    // folding, and no falling back to the default.
    for (const QString& refused : {QStringLiteral("office"), QStringLiteral("Office "), QStringLiteral("Gone"), QString()}) {
        EXPECT_EQ(ErrorOf([&] { printer.SetDeviceName(refused); }), 482) << refused.toStdString();
        EXPECT_EQ(printer.DeviceName(), QStringLiteral("Office"));
    }
    printer.Print({QStringLiteral("x")});
    printer.EndDoc();
    ASSERT_EQ(sink->Ended().size(), 1);
    // The refusals must not only leave DeviceName alone; the document has to go to that queue as
    // well.
    EXPECT_EQ(sink->Ended()[0].device, QStringLiteral("Office"));
}

TEST(PrinterSettings, OffsetsAndMeasuresInTwips)
{
    auto sink = std::make_shared<RecordingSink>();
    // 100 pixels of offset at 600 pixels to the inch: 2.4 twips a pixel, 240 twips.
    sink->SetPortraitGeometry(DeviceGeometry{600, 300, 100, 50});
    Printer printer;
    printer.SetSinkForTesting(sink);
    // An inch has 1440 twips: 1440 / 600 is 2.4 across and 1440 / 300 is 4.8 down. The vertical
    // offset of 50 pixels at 4.8 therefore also comes to 240.
    EXPECT_DOUBLE_EQ(printer.TwipsPerPixelX(), 2.4);
    EXPECT_DOUBLE_EQ(printer.TwipsPerPixelY(), 4.8);
    EXPECT_DOUBLE_EQ(printer.PhysicalOffsetX(), 100);
    EXPECT_DOUBLE_EQ(printer.LeftOffset(), 240);
    EXPECT_DOUBLE_EQ(printer.TopOffset(), 240);
    printer.SetOrientation(PageOrientation::Landscape);
    // The horizontal axis is now the one with 300 pixels to the inch and a 50 pixel offset.
    EXPECT_DOUBLE_EQ(printer.PhysicalOffsetX(), 50) << "landscape turns the axes";
    EXPECT_DOUBLE_EQ(printer.TwipsPerPixelX(), 4.8);

    // The recorder measures a fixed-pitch cell: 0.6 by 1.2 of the size.
    printer.SetFontSize(10);
    // A point is 20 twips, so a cell at size 10 is 0.6 * 10 * 20 = 120 wide and 1.2 * 10 * 20 =
    // 240 high; three characters make 360.
    EXPECT_DOUBLE_EQ(printer.TextWidth(QStringLiteral("abc")), 360);
    EXPECT_DOUBLE_EQ(printer.TextHeight(QString()), 240) << "an empty text is one line high";
    // A lone carriage return starts a new line, giving two lines of 240. The width is that of
    // "bb", two cells of 120, not the sum of both lines.
    EXPECT_DOUBLE_EQ(printer.TextHeight(QStringLiteral("a\rbb")), 480);
    EXPECT_DOUBLE_EQ(printer.TextWidth(QStringLiteral("a\rbb")), 240) << "the widest line";
    // A cell is now 0.6 * 7.5 * 20 = 90 twips wide, so three make 270; rounding the size to 7 or 8
    // would give 252 or 288.
    printer.SetFontSize(7.5);
    EXPECT_DOUBLE_EQ(printer.TextWidth(QStringLiteral("abc")), 270);
}

TEST(PrinterSettings, PagesFontsAndAbandonedDocumentsAreRecorded)
{
    auto sink = std::make_shared<RecordingSink>();
    Printer printer;
    printer.SetSinkForTesting(sink);
    printer.SetFontName(QStringLiteral("Courier New"));
    printer.Print({QStringLiteral("one")});
    printer.NewPage();
    printer.SetFontSize(8.25);
    printer.Print({QStringLiteral("two")});
    printer.EndDoc();
    ASSERT_EQ(sink->Ended().size(), 1);
    const RecordingSink::Document& doc = sink->Ended()[0];
    EXPECT_EQ(doc.lines, (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
    EXPECT_EQ(doc.pageBreaks, (QList<qsizetype>{1}));
    // The document keeps the font it began with, here the size nobody set, while later changes are
    // stored under the index of the first line they apply to.
    EXPECT_EQ(doc.font.size, 10);
    EXPECT_EQ(doc.fonts.value(1).size, 8.25);

    printer.Print({QStringLiteral("dropped")});
    printer.KillDoc();
    // After KillDoc there is no document, so this EndDoc must neither raise an error nor add an
    // empty one to Ended().
    printer.EndDoc();
    ASSERT_EQ(sink->Abandoned().size(), 1);
    EXPECT_EQ(sink->Abandoned()[0].lines, QStringList{QStringLiteral("dropped")});
    EXPECT_EQ(sink->Ended().size(), 1) << "an abandoned document never reaches the printer";

    // Injected failures raise the printer error once each and do nothing.
    sink->FailNext(RecordingSink::Step::NewPage);
    // Both failures are queued before either step runs; each waits for its own kind of call.
    sink->FailNext(RecordingSink::Step::EndDoc);
    printer.Print({QStringLiteral("three")});
    EXPECT_EQ(ErrorOf([&] { printer.NewPage(); }), 482);
    EXPECT_EQ(ErrorOf([&] { printer.EndDoc(); }), 482);
    // The failed NewPage added no break and the failed EndDoc kept the document, so the plain
    // retry below can still finish it.
    EXPECT_TRUE(sink->Current().pageBreaks.isEmpty());
    EXPECT_EQ(sink->Ended().size(), 1);
    printer.EndDoc();
    EXPECT_EQ(sink->Ended().size(), 2);
}

TEST(PrinterSettings, APdfTakesTheFontPagesAndMeasures)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("doc.pdf"));
    Printer printer;
    printer.SetSinkForTesting(std::make_shared<printing::PageSink>(pdf));
    printer.SetFontName(QStringLiteral("Courier New"));
    printer.SetFontSize(10);
    // Courier New is 0.6 em wide: 6 points, 120 twips, a character at 10 points.
    const double m = printer.TextWidth(QStringLiteral("M"));
    // The tolerance of 2 twips leaves room for the rounding of real font metrics, unlike the exact
    // numbers of the recorder.
    EXPECT_NEAR(m, 120, 2);
    EXPECT_NEAR(printer.TextWidth(QStringLiteral("MMMMMMMMMM")), 10 * m, 2) << "fixed pitch";
    // Real line heights depend on the font, so only a range is checked: 1.0 to 1.4 times the 200
    // twips of a 10 point size.
    EXPECT_GT(printer.TextHeight(QString()), 200);
    EXPECT_LT(printer.TextHeight(QString()), 280);
    printer.SetFontSize(20);
    EXPECT_NEAR(printer.TextWidth(QStringLiteral("M")), 2 * m, 2);
    // Half of what the printable width leaves of the paper width, which holds when the left and
    // right margins are equal; the same goes for top and bottom.
    EXPECT_NEAR(printer.LeftOffset(), (printer.Width() - printer.ScaleWidth()) / 2, 20);
    EXPECT_NEAR(printer.TopOffset(), (printer.Height() - printer.ScaleHeight()) / 2, 20);

    printer.Print({QStringLiteral("FIRSTPAGE")});
    printer.NewPage();
    printer.Print({QStringLiteral("SECONDPAGE")});
    printer.EndDoc();
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("FIRSTPAGE"))) << text.toStdString();
    const qsizetype feed = text.indexOf(QLatin1Char('\f'));
    EXPECT_GT(text.indexOf(QStringLiteral("SECONDPAGE")), feed) << "the second text on the next page";
    // Needed beside the check above: with no form feed, feed would be -1 and any position at all
    // would count as being after it.
    EXPECT_GT(feed, 0);

    // The font chosen is the one painted: a proportional family replaces the fixed one.
    const QString sans = QStringLiteral("DejaVu Sans");
    // The family may not be installed on the machine, and choosing an unknown one is an error, so
    // this part runs only where it is listed.
    if (printing::PrinterFonts(printer.DeviceName()).contains(sans)) {
        const QString other = dir.filePath(QStringLiteral("sans.pdf"));
        printer.SetSinkForTesting(std::make_shared<printing::PageSink>(other));
        printer.SetFontName(sans);
        printer.Print({QStringLiteral("proportional")});
        printer.EndDoc();
        const QString fonts = PdfFonts(other);
        // Font names inside a PDF have no blanks and may carry a subset prefix, hence the search
        // for a part of the name.
        EXPECT_TRUE(fonts.contains(QStringLiteral("DejaVuSans"))) << fonts.toStdString();
        // "DejaVuSansMono" would satisfy the check above as well; this one rules it out.
        EXPECT_FALSE(fonts.contains(QStringLiteral("Mono"))) << fonts.toStdString();
        EXPECT_TRUE(PdfFonts(pdf).contains(QStringLiteral("Courier"))) << "the first document kept Courier New's fixed pitch";
    }

    const QString killed = dir.filePath(QStringLiteral("killed.pdf"));
    printer.SetSinkForTesting(std::make_shared<printing::PageSink>(killed));
    printer.Print({QStringLiteral("never")});
    printer.KillDoc();
    printer.EndDoc();
    // A killed document must not leave even an empty file behind, and the EndDoc after it must not
    // create one.
    EXPECT_FALSE(QFile::exists(killed));
    printer.SetSinkForTesting(nullptr);
}

}  // namespace
