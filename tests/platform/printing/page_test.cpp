// Orientation, page sizes, positions and pictures of the printer object.

#include "TestSupport.h"

#include "platform/printing/Printer.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

using printing::PageMetrics;
using printing::PageOrientation;

namespace {

QImage Filled(int w, int h, QColor color)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// Runs a poppler tool on the file; its standard output.
QByteArray Poppler(const QString& tool, QStringList args)
{
    QProcess process;
    process.start(tool, args);
    EXPECT_TRUE(process.waitForFinished(30000)) << tool.toStdString() << " did not run";
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

QString PageText(const QString& pdf, int page)
{
    return QString::fromUtf8(Poppler(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-f"),
                                                                   QString::number(page), QStringLiteral("-l"),
                                                                   QString::number(page), pdf, QStringLiteral("-")}));
}

// The words of page 1 with the top of each, in points from the top of the paper.
QList<std::pair<QString, double>> Words(const QString& pdf)
{
    const QString html = QString::fromUtf8(Poppler(
        QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                                      QStringLiteral("-l"), QStringLiteral("1"), pdf, QStringLiteral("-")}));
    QList<std::pair<QString, double>> words;
    static const QRegularExpression word(QStringLiteral("<word [^>]*yMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>"));
    for (const QRegularExpressionMatch& m : word.globalMatch(html))
        words.append({m.captured(2), m.captured(1).toDouble()});
    return words;
}

double TopOf(const QList<std::pair<QString, double>>& words, const QString& text)
{
    for (const auto& [w, top] : words)
        if (w == text)
            return top;
    ADD_FAILURE() << "no word " << text.toStdString();
    return -1;
}

bool Near(QColor c, QColor want) { return std::abs(c.red() - want.red()) + std::abs(c.green() - want.green()) + std::abs(c.blue() - want.blue()) < 30; }

int Pages(const QString& pdf)
{
    const QString info = QString::fromUtf8(Poppler(QStringLiteral("pdfinfo"), {pdf}));
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The first page rendered at 72 dots per inch (one pixel is 20 twips).
QImage Rendered(const QString& pdf, const QString& folder)
{
    const QString prefix = folder + QStringLiteral("/render");
    Poppler(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
             QStringLiteral("1"), QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, prefix});
    return QImage(prefix + QStringLiteral(".png"));
}

TEST(PrinterPage, OrientationSwapsTheSidesAndStaysForLaterDocuments)
{
    const PageMetrics a4 = printing::DefaultPage(PageOrientation::Portrait);
    EXPECT_EQ(a4, (PageMetrics{11906, 16838, 11506, 16438}));
    EXPECT_EQ(printing::DefaultPage(PageOrientation::Landscape), (PageMetrics{16838, 11906, 16438, 11506}));

    auto sink = std::make_shared<printing::RecordingSink>();
    sink->SetPortraitPage({12240, 15840, 11520, 15120});
    printing::Printer printer;
    printer.SetSinkForTesting(sink);
    EXPECT_EQ(printer.Orientation(), PageOrientation::Portrait);
    EXPECT_EQ(printer.Width(), 12240);
    EXPECT_EQ(printer.ScaleHeight(), 15120);

    printer.SetOrientation(PageOrientation::Landscape);
    EXPECT_EQ(printer.Width(), 15840);
    EXPECT_EQ(printer.Height(), 12240);
    EXPECT_EQ(printer.ScaleWidth(), 15120);
    EXPECT_EQ(printer.ScaleHeight(), 11520);
    printer.Print({QStringLiteral("wide")});
    // A document keeps the orientation it began with.
    printer.SetOrientation(PageOrientation::Portrait);
    printer.Print({QStringLiteral("still wide")});
    printer.EndDoc();
    printer.Print({QStringLiteral("tall")});
    printer.EndDoc();
    ASSERT_EQ(sink->Ended().size(), 2);
    EXPECT_EQ(sink->Ended()[0].orientation, PageOrientation::Landscape);
    EXPECT_EQ(sink->Ended()[1].orientation, PageOrientation::Portrait);

    // A new sink gets the orientation in force.
    auto other = std::make_shared<printing::RecordingSink>();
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
    printer.SetCurrentY(15000);
    printer.Print({QStringLiteral("foot")});
    const auto& doc = sink->Current();
    EXPECT_EQ(doc.lines, QStringList({QString(), QStringLiteral("foot")}));
    EXPECT_EQ(doc.tops, (QMap<qsizetype, double>{{1, 15000.0}}));
    ASSERT_EQ(doc.pictures.size(), 1);
    EXPECT_EQ(doc.pictures[0].place, QRectF(100, 200, 3000, 2000));
    EXPECT_EQ(doc.pictures[0].picture.size(), QSize(30, 20));
    printer.EndDoc();
    EXPECT_EQ(sink->Documents(), QList<QStringList>({{QString(), QStringLiteral("foot")}}));
    EXPECT_TRUE(sink->Current().pictures.isEmpty());
}

TEST(PageSink, PagesFollowTheDeviceAndTheOrientation)
{
    QTemporaryDir dir;
    printing::PageSink sink(dir.filePath(QStringLiteral("p.pdf")));
    const PageMetrics portrait = sink.Page(PageOrientation::Portrait);
    const PageMetrics landscape = sink.Page(PageOrientation::Landscape);
    EXPECT_GT(portrait.Height, portrait.Width);
    EXPECT_GT(portrait.Width, portrait.ScaleWidth);
    EXPECT_GT(portrait.Height, portrait.ScaleHeight);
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

    const QImage page = Rendered(pdf, dir.path());
    ASSERT_FALSE(page.isNull());
    EXPECT_GT(page.width(), page.height()) << "landscape";
    // 72 pixels to the inch; the printable area starts at the margin.
    const PageMetrics metrics = sink.Page(PageOrientation::Landscape);
    const int marginX = qRound((metrics.Width - metrics.ScaleWidth) / 2 / 20);
    const int marginY = qRound((metrics.Height - metrics.ScaleHeight) / 2 / 20);
    const auto colorAt = [&](int x, int y) { return page.pixelColor(marginX + x, marginY + y); };
    EXPECT_TRUE(Near(colorAt(72 + 5, 72 + 5), Qt::red));
    EXPECT_TRUE(Near(colorAt(72 + 140, 72 + 67), Qt::red));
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
    ASSERT_EQ(Pages(pdf), 1);
    const auto words = Words(pdf);
    const double top = TopOf(words, QStringLiteral("top"));
    const double one = TopOf(words, QStringLiteral("one"));
    const double two = TopOf(words, QStringLiteral("two"));
    const double three = TopOf(words, QStringLiteral("three"));
    EXPECT_LT(top, 30);
    EXPECT_LT(one, two);
    EXPECT_LT(two, three);
    // The block ends at the foot of the printable area (points from the paper's top).
    const double bottom = (page.Height + page.ScaleHeight) / 2 / 20;
    EXPECT_LT(three, bottom);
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
    EXPECT_FALSE(QFile::exists(empty));

    // More lines than a page holds after a move: they go on to further pages.
    const QString many = dir.filePath(QStringLiteral("many.pdf"));
    printing::PageSink sink(many);
    sink.MoveTo(1000);
    for (int i = 1; i <= 200; ++i)
        sink.Line(QStringLiteral("row %1").arg(i));
    sink.EndDoc();
    EXPECT_GE(Pages(many), 2);
    EXPECT_TRUE(PageText(many, Pages(many)).contains(QLatin1String("row 200")));
}

}  // namespace
