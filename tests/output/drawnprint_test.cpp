// Drawing a report on the printer object: page numbers, the range of From and To, the first
// line, progress and stamp, and a printer that fails, against a recording printer.

#include "TestSupport.h"

#include "output/DrawnPrint.h"
#include "platform/printing/Printer.h"
#include "platform/shell/MsgBox.h"
#include "util/UtilState.h"

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <memory>

namespace {

struct Drawn {
    output::DrawResult result = output::DrawResult::Failed;
    bool whole = false;
    QList<QStringList> pages;  // of the one ended document
    int ended = 0;
    int abandoned = 0;
    QStringList progress;
};

Drawn Draw(const QByteArray& text, const char* from = "", const char* to = "", int stamp = 0,
           std::shared_ptr<printing::RecordingSink> sink = nullptr)
{
    if (!sink)
        sink = std::make_shared<printing::RecordingSink>();
    printing::Printer prn;
    prn.SetSinkForTesting(sink);
    Drawn d;
    output::DrawOptions options;
    options.fromText = QString::fromLatin1(from);
    options.toText = QString::fromLatin1(to);
    options.stamp = stamp;
    options.progress = [&](const QString& t) { d.progress << t; };
    d.result = output::PrintRTFText(prn, text, options);
    d.whole = d.result == output::DrawResult::Printed;
    d.ended = int(sink->Ended().size());
    d.abandoned = int(sink->Abandoned().size());
    if (!sink->Ended().isEmpty()) {
        const printing::RecordingSink::Document& doc = sink->Ended().front();
        qsizetype start = 0;
        for (qsizetype b : doc.pageBreaks) {
            d.pages << doc.lines.mid(start, b - start);
            start = b;
        }
        d.pages << doc.lines.mid(start);
    }
    return d;
}

QList<QStringList> Pages(std::initializer_list<QStringList> pages) { return QList<QStringList>(pages); }

TEST(PrintRTFText, NumbersPagesAndKeepsToTheRange)
{
    // Four pages: three end in form feeds, the last does not.
    const QByteArray numbered = "PAGE 1\r\na\f\r\nPAGE 2\r\nb\fPAGE 3\r\nc\fPAGE 4\r\nd";
    const QByteArray unnumbered = "one\r\n\ftwo\r\n\fthree";
    struct Case {
        const char* what;
        QByteArray text;
        const char* from;
        const char* to;
        QList<QStringList> pages;  // empty: abandoned
    } cases[] = {
        {"all pages", numbered, "", "", Pages({{" ", "PAGE 1", "a"}, {"PAGE 2", "b"}, {"PAGE 3", "c"}, {"PAGE 4", "d"}})},
        {"from 3, to open: the last page too", numbered, "3", "", Pages({{" ", "PAGE 3", "c"}, {"PAGE 4", "d"}})},
        {"to 2 stops before page 3", numbered, "", "2", Pages({{" ", "PAGE 1", "a"}, {"PAGE 2", "b"}})},
        {"2 to 4 includes its last page", numbered, "2", "4", Pages({{" ", "PAGE 2", "b"}, {"PAGE 3", "c"}, {"PAGE 4", "d"}})},
        {"only the last page", numbered, "4", "4", Pages({{" ", "PAGE 4", "d"}})},
        {"range past the end", numbered, "7", "9", {}},
        {"without PAGE the first page is 1", unnumbered, "1", "1", Pages({{" ", "one"}})},
        {"without PAGE, page 3 is the last", unnumbered, "3", "", Pages({{" ", "three"}})},
        {"first PAGE with twelve after blanks", "PAGE   12\r\nx\fy", "13", "13", Pages({{" ", "y"}})},
        {"PAGES heading has no digit: counts from 1", "PAGES OF IT\r\nx\fPAGE 7\r\ny", "2", "2", Pages({{" ", "PAGE 7", "y"}})},
        {"ten digits: nine characters count", "PAGE 1234567890\fz", "12345679", "", Pages({{" ", "z"}})},
        {"a form feed at the start counts no page", "\fPAGE 5\r\nx", "5", "5", Pages({{" ", "PAGE 5", "x"}})},
        {"at most two CR or LF after a form feed", "a\f\r\r\nb", "", "", Pages({{" ", "a"}, {"", "b"}})},
        {"the rest after the last CR is a line", "a\r\nb\r\nc", "", "", Pages({{" ", "a", "b", "c"}})},
        {"empty text", "", "", "", {}},
        {"form feeds only: no page, no job", "\f\f\f", "", "", {}},
        {"form feeds and their line ends only", "\f\r\n\f\r\n\f", "", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Drawn d = Draw(c.text, c.from, c.to);
        if (c.pages.isEmpty()) {
            EXPECT_EQ(d.result, output::DrawResult::NoPage);
            EXPECT_EQ(d.ended, 0);
            continue;
        }
        EXPECT_TRUE(d.whole);
        ASSERT_EQ(d.ended, 1);
        EXPECT_EQ(d.pages, c.pages);
    }
}

// The document opens with a line holding one blank; a form feed that opens the text keeps
// an empty line when the range takes it; the first line of the first printed page that ends
// in a form feed goes only when it is blank.
TEST(PrintRTFText, TheFirstPrintedLines)
{
    struct Case {
        const char* what;
        QByteArray text;
        const char* from;
        const char* to;
        QList<QStringList> pages;
    } cases[] = {
        {"a blank first line goes", "   \r\nbody\fnext", "", "", Pages({{" ", "body"}, {"next"}})},
        {"an empty first line goes", "\r\na\f\r\nb", "", "", Pages({{" ", "a"}, {"b"}})},
        {"a heading stays", "HEADING\r\nbody\fHEADING 2\r\nmore", "", "",
         Pages({{" ", "HEADING", "body"}, {"HEADING 2", "more"}})},
        {"only the first printed page loses it", "x\fy\f \r\nb", "", "", Pages({{" ", "x"}, {"y"}, {" ", "b"}})},
        {"the first page in range loses it", "x\f \r\nb\fc", "2", "", Pages({{" ", "b"}, {"c"}})},
        {"a page without lines does not take the rule", "a\f\f \r\nb\fc", "2", "", Pages({{" "}, {"b"}, {"c"}})},
        {"a one-page text keeps its blank first line", "\r\nbody", "", "", Pages({{" ", "", "body"}})},
        {"the last page keeps its blank first line", "x\f \r\nb", "2", "", Pages({{" ", " ", "b"}})},
        {"a leading form feed keeps its line", "\fone\r\ntwo\fthree", "", "", Pages({{" ", "", "one", "two"}, {"three"}})},
        {"a leading form feed of a report without numbers, any range", "\fone\fx", "2", "",
         Pages({{" ", "", "x"}})},
        {"a leading form feed before the counter's range", "\fPAGE 5\r\nx", "5", "5", Pages({{" ", "PAGE 5", "x"}})},
        {"a leading form feed inside the counter's range", "\fPAGE 5\r\nx", "4", "", Pages({{" ", "", "PAGE 5", "x"}})},
        {"a leading form feed and a blank first line", "\f\r\n \r\nbody\fnext", "", "",
         Pages({{" ", "", "body"}, {"next"}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Drawn d = Draw(c.text, c.from, c.to);
        EXPECT_EQ(d.result, output::DrawResult::Printed);
        EXPECT_EQ(d.pages, c.pages);
    }
    // Nothing else printed: the opening line and a leading form feed's line go with the
    // abandoned document.
    for (const char* text : {"", "\f", "\f\r\n\f"}) {
        SCOPED_TRACE(text);
        const Drawn d = Draw(text);
        EXPECT_EQ(d.result, output::DrawResult::NoPage);
        EXPECT_EQ(d.ended, 0);
    }
}

TEST(PrintRTFText, ShowsProgressPerPageAndStampsTheEnd)
{
    const Drawn d = Draw("PAGE 3\r\na\fb\fc", "", "", 1);
    EXPECT_EQ(d.progress, QStringList({"Now Printing page: 3", "Now Printing page: 4"}));
    ASSERT_EQ(d.pages.size(), 3);
    const QStringList& last = d.pages.back();
    ASSERT_EQ(last.size(), 3);
    EXPECT_EQ(last[1], "");
    EXPECT_TRUE(QRegularExpression("^Printed: \\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d$").match(last[2]).hasMatch())
        << last[2].toStdString();
    // Preference 2: the stamp on a page of its own, below the row of the form feed that
    // leads its line.
    const Drawn own = Draw("a\r\nb", "", "", 2);
    ASSERT_EQ(own.pages.size(), 2);
    EXPECT_EQ(own.pages[0], QStringList({" ", "a", "b"}));
    ASSERT_EQ(own.pages[1].size(), 2);
    EXPECT_EQ(own.pages[1][0], "");
    EXPECT_TRUE(own.pages[1][1].startsWith("Printed: "));
    // Nothing in range: no stamp and nothing printed.
    const Drawn none = Draw("a\fb", "5", "6", 1);
    EXPECT_EQ(none.ended, 0);
}

// A printed page that ends in a form feed has started a new page by the time the stamp comes,
// as on the raw road: preference 1 stands on that new page, preference 2 on the page after it.
TEST(PrintRTFText, TheStampAfterAPageThatEndsInAFormFeed)
{
    const QString kStamp = QStringLiteral("<stamp>");
    struct Case {
        const char* what;
        QByteArray text;
        const char* from;
        const char* to;
        int stamp;
        QList<QStringList> pages;
    } cases[] = {
        {"after the text, which ends in a form feed", "a\r\nb\f", "", "", 1, Pages({{" ", "a", "b"}, {"", kStamp}})},
        {"after the text, the last page out of range", "PAGE 1\r\na\fPAGE 2\r\nb", "1", "1", 1,
         Pages({{" ", "PAGE 1", "a"}, {"", kStamp}})},
        {"after the text, the range stops before the next page", "a\fb\fc", "", "1", 1,
         Pages({{" ", "a"}, {"", kStamp}})},
        {"on its own page, after the new page", "a\r\nb\f", "", "", 2, Pages({{" ", "a", "b"}, {}, {"", kStamp}})},
        {"after a last page without a form feed", "a\fb", "", "", 1, Pages({{" ", "a"}, {"b", "", kStamp}})},
        {"no stamp: no page after the text", "a\r\nb\f", "", "", 0, Pages({{" ", "a", "b"}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Drawn d = Draw(c.text, c.from, c.to, c.stamp);
        ASSERT_EQ(d.result, output::DrawResult::Printed);
        for (QStringList& page : d.pages)
            for (QString& line : page)
                if (line.startsWith(QStringLiteral("Printed: ")))
                    line = kStamp;
        EXPECT_EQ(d.pages, c.pages);
    }
}

TEST(PrintRTFText, APrinterFailureAbandonsTheCopyAndSaysSo)
{
    for (printing::RecordingSink::Step step :
         {printing::RecordingSink::Step::Line, printing::RecordingSink::Step::NewPage, printing::RecordingSink::Step::EndDoc}) {
        SCOPED_TRACE(int(step));
        testsupport::MsgBoxes().Reset();
        testsupport::MsgBoxes().Answer(shell::ResultOK);
        auto sink = std::make_shared<printing::RecordingSink>();
        sink->FailNext(step);
        const Drawn d = Draw("a\fb", "", "", 0, sink);
        EXPECT_FALSE(d.whole);
        EXPECT_EQ(d.ended, 0);
        ASSERT_EQ(testsupport::MsgBoxes().Shown().size(), 1u);
        EXPECT_TRUE(testsupport::MsgBoxes().Shown()[0].prompt.startsWith("Error sending file to printer."));
    }
}

// The program's close met while events run at a page end: the document is dropped, nothing
// of it goes out and nobody is told.
TEST(PrintRTFText, TheProgramsCloseMetAtAPageEndDropsTheDocumentQuietly)
{
    QTimer::singleShot(0, [] { util::Util().gbooClosing = true; });
    const Drawn d = Draw("a\fb\fc");
    util::Util().gbooClosing = false;
    EXPECT_EQ(d.result, output::DrawResult::Failed);
    EXPECT_EQ(d.ended, 0);
    EXPECT_TRUE(testsupport::MsgBoxes().Shown().empty());
}

TEST(PrintRTFText, ToAPdfFileReadBackAsText)
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        GTEST_SKIP() << "no pdftotext to read the PDF back";
    QTemporaryDir dir;
    const QString pdf = dir.path() + "/drawn.pdf";
    QByteArray wide(300, 'w');
    wide.replace(150, 3, "MID");
    const QByteArray text = "PAGE 1 HEADING\r\none\fPAGE 2 HEADING\r\nsecond\r\n" + wide + "\r\nafter\fPAGE 3 HEADING\r\nthree\f"
                            "PAGE 4 HEADING\r\nfour";
    printing::Printer prn;
    prn.SetSinkForTesting(std::make_shared<printing::PageSink>(pdf));
    output::DrawOptions options;
    options.fromText = "2";
    options.toText = "3";
    options.stamp = 1;
    ASSERT_EQ(output::PrintRTFText(prn, text, options), output::DrawResult::Printed);
    EXPECT_TRUE(testsupport::QpdfAccepts(pdf));
    QProcess p;
    p.start(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString back = QString::fromUtf8(p.readAllStandardOutput());
    QStringList pages = back.split(QLatin1Char('\f'));
    while (!pages.isEmpty() && pages.back().trimmed().isEmpty())
        pages.removeLast();
    // Page 3 ends in a form feed: the stamp stands on the page that form feed began.
    ASSERT_EQ(pages.size(), 3) << back.toStdString();
    EXPECT_TRUE(pages[0].contains("PAGE 2 HEADING")) << pages[0].toStdString();
    EXPECT_FALSE(back.contains("PAGE 1 HEADING"));
    EXPECT_FALSE(back.contains("PAGE 4 HEADING"));
    // The wide line wraps: all of it is there, over more than one printed line.
    const QStringList lines = pages[0].split(QLatin1Char('\n'));
    int wrapped = 0;
    for (const QString& line : lines)
        if (line.trimmed().startsWith(QLatin1Char('w')) || line.contains("MID"))
            ++wrapped;
    EXPECT_GE(wrapped, 2) << pages[0].toStdString();
    EXPECT_EQ(QString(pages[0]).remove(QRegularExpression("\\s")).count(QLatin1Char('w')), 297);
    EXPECT_TRUE(pages[1].contains("PAGE 3 HEADING"));
    EXPECT_FALSE(pages[1].contains("Printed: ")) << pages[1].toStdString();
    EXPECT_EQ(pages[2].trimmed().left(9), QStringLiteral("Printed: ")) << pages[2].toStdString();
}

}  // namespace
