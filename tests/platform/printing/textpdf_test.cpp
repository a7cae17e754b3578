// PDF files of plain Courier rows, written as text: what readers get back, the layout
// beside the toolkit's engine, and the documents that still go to the engine.

#include "PdfWords.h"
#include "TestSupport.h"

#include "platform/printing/Printer.h"
#include "platform/printing/TextPdf.h"
#include "platform/runtime/Cp1252.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>

using printing::PageOrientation;
using printing::PageSink;

namespace {

// pdffonts lists each font with its name, type and encoding, followed by yes/no columns;
// WrittenAsText looks for words in that table.
QString Fonts(const QString& pdf) { return QString::fromUtf8(pdfwords::Poppler(QStringLiteral("pdffonts"), {pdf})); }

// The standard Courier, not embedded: the document was written as text.
bool WrittenAsText(const QString& pdf)
{
    // The blank after "Courier" ends the name column, so Courier-Bold or a name with more letters
    // does not match. A " yes " in the table would mean a font that is embedded, subset or carries
    // a Unicode map, which the engine's fonts show and the plain one does not.
    const QString fonts = Fonts(pdf);
    return fonts.contains(QLatin1String("Courier ")) && fonts.contains(QLatin1String("WinAnsi")) &&
           !fonts.contains(QLatin1String(" yes "));
}

// Returns the text rows of all pages in the order of the content stream, without blank rows. The
// qpdf check does not stop the test, so the rows still come back and can appear in a later
// message.
QStringList RawLines(const QString& pdf)
{
    EXPECT_TRUE(testsupport::QpdfAccepts(pdf));
    const QString text = QString::fromUtf8(
        pdfwords::Poppler(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), QStringLiteral("-enc"),
                                                        QStringLiteral("UTF-8"), pdf, QStringLiteral("-")}));
    QStringList lines;
    // pdftotext ends each page with a form feed, which lands in front of the next page's first
    // row. It has to go before the empty check, or the one after the last page would count as a
    // row.
    for (QString line : text.split(QLatin1Char('\n'))) {
        line.remove(QLatin1Char('\f'));
        if (!line.isEmpty())
            lines.append(line);
    }
    return lines;
}

TEST(TextPdf, EveryRowAndEveryCodePageCharacterComesBack)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("rows.pdf"));
    PageSink sink(pdf);
    sink.SetOrientation(PageOrientation::Landscape);
    // Every byte that Courier prints in the code page, in rows of 32.
    QStringList want;
    // Seven rows, from 0x20 to 0xE0. Left out are the control code 0x7F, the five codes without a
    // character in the code page, and the two blanks 0x20 and 0xA0, which extraction does not
    // return dependably. The row from 0x80 therefore has 27 characters and not 32.
    for (int from = 0x20; from < 0x100; from += 32) {
        QByteArray bytes;
        for (int b = from; b < from + 32; ++b)
            if (b != 0x7F && b != 0x81 && b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D && b != 0x20 && b != 0xA0)
                bytes += char(b);
        want.append(rt::FromCp1252(bytes));
    }
    // Brackets delimit a PDF string and the backslash escapes in it, so unbalanced brackets break
    // the page unless the writer escapes them.
    want.append(QStringLiteral("(brackets) and \\backslashes\\ ((("));
    for (const QString& line : want)
        sink.Line(line);
    sink.NewPage();
    sink.Line(QStringLiteral("second page"));
    sink.NewPage();
    // Longer than a landscape row: it goes on in the next row.
    const QString wide = QStringLiteral("BEGIN") + QString(300, QLatin1Char('w')) + QStringLiteral("END");
    sink.Line(wide);
    sink.EndDoc();

    // One page for the rows, one for "second page" and one for the wide line; its continuation
    // must not open a fourth.
    EXPECT_EQ(pdfwords::Pages(pdf), 3);
    EXPECT_TRUE(WrittenAsText(pdf)) << Fonts(pdf).toStdString();
    QStringList back = RawLines(pdf);
    // The rows in want, the second page's row and at least two pieces of the wide line. The check
    // must stop the test, because the lines below index into back.
    ASSERT_GE(back.size(), want.size() + 3) << back.join('\n').toStdString();
    // The encoding draws the soft hyphen as a hyphen.
    for (qsizetype i = 0; i < want.size(); ++i)
        EXPECT_EQ(back[i], QString(want[i]).replace(QChar(0xAD), QLatin1Char('-'))) << "row " << i;
    EXPECT_EQ(back[want.size()], QStringLiteral("second page"));
    const QStringList rest = back.mid(want.size() + 1);
    EXPECT_GE(rest.size(), 2) << "the wide line wraps";
    // Joined without a separator, the pieces give the line again only if no character was lost or
    // doubled where it wrapped.
    EXPECT_EQ(rest.join(QString()), wide);
}

TEST(TextPdf, AnEmptyDocumentIsOneBlankPageAndADroppedOneLeavesTheOldFile)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("blank.pdf"));
    // One writer serves three documents in turn: one finished, one discarded and one that cannot
    // begin.
    printing::TextPdfWriter writer;
    ASSERT_TRUE(writer.Begin(pdf, 612, 792, "Title (with brackets)"));
    // No row was written, yet the file still needs a page to be a valid document, so End has to
    // supply it.
    ASSERT_TRUE(writer.End());
    EXPECT_EQ(pdfwords::Pages(pdf), 1);
    EXPECT_TRUE(RawLines(pdf).isEmpty());
    const QString info = QString::fromUtf8(pdfwords::Poppler(QStringLiteral("pdfinfo"), {pdf}));
    EXPECT_TRUE(info.contains(QLatin1String("Title (with brackets)"))) << info.toStdString();

    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    // Begin names the finished file again. The old content must survive until an End, so nothing
    // may be written into it directly.
    ASSERT_TRUE(writer.Begin(pdf, 612, 792, "other"));
    writer.Row("never", 10, 10);
    writer.Discard();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    // The folder listing would show a temporary file that Discard forgot.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("blank.pdf")}) << "no file left beside it";

    // The folder does not exist, and Begin itself says so instead of leaving the failure to End.
    EXPECT_FALSE(writer.Begin(dir.filePath(QStringLiteral("no-folder/x.pdf")), 612, 792, "x"));
}

// One document through both roads: as text, and through the engine (a blank picture in
// the corner sends it there). Every word lands on the same page at the same place.
TEST(TextPdf, RowsLandWhereTheEngineWouldPaintThem)
{
    struct Case {
        PageOrientation orientation;
        double points;
        double margin;
    };
    const Case cases[] = {
        {PageOrientation::Portrait, 10, 0},
        {PageOrientation::Landscape, 8, 1000},
        {PageOrientation::Portrait, 6.5, 300},
    };
    QTemporaryDir dir;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        // Draws the same rows each time; the picture flag is the one difference and is part of the
        // file name, so the two files of a case do not overwrite each other.
        const auto draw = [&](bool picture) {
            const QString pdf = dir.filePath(QStringLiteral("%1-%2.pdf").arg(n).arg(picture));
            PageSink sink(pdf);
            sink.SetOrientation(c.orientation);
            // The two margins differ whenever they are not zero, 1000 and 500 in the second case,
            // so swapping them would move the words.
            sink.SetMargins(c.margin, c.margin / 2);
            printing::FontSetting font;
            font.size = c.points;
            sink.SetFont(font);
            if (picture) {
                QImage blank(1, 1, QImage::Format_RGB32);
                blank.fill(Qt::white);
                sink.Picture(blank, QRectF(0, 0, 20, 20));
            }
            // The rows cross the points where the two layouts could part: a jump to a set position
            // at row 40, a forced page at 70 and a font two points larger from 90. Rows 0, 3, 6
            // and so on carry 170 letters and the others 10, which mixes long rows with short
            // ones.
            for (int i = 0; i < 150; ++i) {
                if (i == 40)
                    sink.MoveTo(3000);
                if (i == 70)
                    sink.NewPage();
                if (i == 90) {
                    font.size = c.points + 2;
                    sink.SetFont(font);
                }
                sink.Line(QStringLiteral("%1 row (x) caf\u00e9 \u20ac1 ").arg(i, 4) +
                          QString(i % 3 ? 10 : 170, QLatin1Char('w')) + QStringLiteral(" end"));
            }
            sink.EndDoc();
            return pdf;
        };
        const QString text = draw(false);
        const QString engine = draw(true);
        ++n;
        ASSERT_TRUE(WrittenAsText(text));
        // Without this check the text road could be compared with itself and would agree.
        ASSERT_FALSE(WrittenAsText(engine));
        auto ours = pdfwords::PageBoxes(text);
        auto theirs = pdfwords::PageBoxes(engine);
        ASSERT_EQ(ours.size(), theirs.size()) << "pages";
        ASSERT_GE(ours.size(), 3);
        for (qsizetype page = 0; page < ours.size(); ++page) {
            // The counts must match before the words are paired, since one index runs through both
            // lists.
            ASSERT_EQ(ours[page].size(), theirs[page].size()) << "page " << page + 1;
            // The two files may list their words in different orders, so both are sorted from top
            // to bottom and then from left to right. Rounding the sum of top and bottom puts words
            // of one row together: 210.4 and 210.3 both become 210, and the left edge decides.
            const auto byPlace = [](const pdfwords::WordBox& a, const pdfwords::WordBox& b) {
                return std::make_pair(qRound(a.top + a.bottom), a.left) < std::make_pair(qRound(b.top + b.bottom), b.left);
            };
            std::sort(ours[page].begin(), ours[page].end(), byPlace);
            std::sort(theirs[page].begin(), theirs[page].end(), byPlace);
            for (qsizetype i = 0; i < ours[page].size(); ++i) {
                const pdfwords::WordBox& a = ours[page][i];
                const pdfwords::WordBox& b = theirs[page][i];
                EXPECT_EQ(a.text, b.text) << "page " << page + 1;
                EXPECT_NEAR(a.left, b.left, 0.5) << a.text.toStdString();
                // The sum is twice the middle of the word, so 2 allows the middles to be 1 apart.
                // A box that is taller by the same amount above and below still matches.
                EXPECT_NEAR(a.top + a.bottom, b.top + b.bottom, 2) << a.text.toStdString();
            }
        }
    }
}

TEST(TextPdf, WhatCourierCannotShowGoesToTheEngine)
{
    QTemporaryDir dir;
    // draw fills the document, and text is what must still be readable in the engine's file.
    struct Case {
        const char* what;
        std::function<void(PageSink&)> draw;
        QString text;
    };
    // In the first and last case a plain row comes before the one that Courier cannot show, so the
    // choice of road cannot rest on the first row alone. For the control character only "bell" is
    // expected back, which leaves open what becomes of the rest of that row.
    const Case cases[] = {
        {"a character outside the code page",
         [](PageSink& s) {
             s.Line(QStringLiteral("plain first"));
             s.Line(QString::fromUtf8("\u0141\u00f3d\u017a"));
         },
         QString::fromUtf8("\u0141\u00f3d\u017a")},
        {"a control character", [](PageSink& s) { s.Line(QStringLiteral("bell\x07here")); }, QStringLiteral("bell")},
        {"a proportional face",
         [](PageSink& s) {
             s.Line(QStringLiteral("fixed"));
             s.SetFont({QStringLiteral("DejaVu Sans"), 10});
             s.Line(QStringLiteral("proportional"));
         },
         QStringLiteral("proportional")},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString pdf = dir.filePath(QStringLiteral("%1.pdf").arg(n++));
        PageSink sink(pdf);
        c.draw(sink);
        sink.EndDoc();
        // One unsuitable row sends the whole document to the engine; there is no file that mixes
        // both roads.
        EXPECT_FALSE(WrittenAsText(pdf)) << Fonts(pdf).toStdString();
        EXPECT_TRUE(RawLines(pdf).join('\n').contains(c.text)) << RawLines(pdf).join('\n').toStdString();
    }
}

}  // namespace
