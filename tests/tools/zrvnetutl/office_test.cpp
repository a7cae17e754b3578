// What the office suite makes of the documents the net utility prepares, read back from the
// suite's own headless conversions: the word processor's document as a PDF (paper,
// orientation, face and size, the letters), the spreadsheet's import as CSV (the cells, the
// letters). Slow, so one report serves both.
#include "TestSupport.h"

#include "zrvnetutl/NetUtil.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// The cells of one CSV line (commas between cells, quotes around cells that need them).
QStringList Cells(const QString& line)
{
    QStringList cells;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == QLatin1Char('"') && i + 1 < line.size() && line[i + 1] == QLatin1Char('"'))
                cell += c, ++i;
            else if (c == QLatin1Char('"'))
                quoted = false;
            else
                cell += c;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            cells << cell;
            cell.clear();
        } else {
            cell += c;
        }
    }
    cells << cell;
    return cells;
}

TEST(NetUtilOffice, TheWordProcessorAndTheSpreadsheetOpenTheReportAsItLooks)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "no office suite (libreoffice-writer-nogui, libreoffice-calc-nogui)";
    for (const char* tool : {"pdfinfo", "pdffonts", "pdftotext", "mutool"})
        ASSERT_FALSE(QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()) << tool;
    ASSERT_TRUE(netutl::LogOnly()) << "the test program sets the log-only switch";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    // A 132-column report that opens with a form feed, Windows-1252 letters, a two-cell
    // name and an amount with a comma, and a second page.
    const QByteArray heading = "DISTRICT PAYROLL REGISTER";
    const QByteArray report = "\f" + heading + QByteArray(132 - heading.size() - 9, ' ') + "RIGHT-END\r\n" +
                              "Caf\xE9 na\xEFve \x80 \x93quoted\x94 \x96 dash\r\n" +
                              "BALLARD, KEITH\t1,234.56\t01/02/26\r\n" +
                              "\fPAGE 2 HEADING\r\nlast line\r\n";
    QStringList files;
    for (const char* name : {"/120701Word.txt", "/120701Excel.xls"}) {
        files << dir.path() + QLatin1String(name);
        QFile file(files.last());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(report) == report.size());
    }
    // Log-only: the documents are prepared and nothing is started.
    const netutl::Outcome word = netutl::Run(
        netutl::CommandLine::Parse("cmd=wordopen;filefrom=" + files[0].toLocal8Bit() +
                                   ";filefrompath=;wordorient=1;wordfontname=Courier New;wordfontsize=8;"
                                   "infodesc=try to open in word"),
        dir.path());
    ASSERT_EQ(word.status, netutl::Status::Ok) << word.detail.toStdString();
    const netutl::Outcome sheet = netutl::Run(
        netutl::CommandLine::Parse("cmd=excelopen;filefrom=" + files[1].toLocal8Bit() +
                                   ";filefrompath=;infodesc=try to open in excel"),
        dir.path());
    ASSERT_EQ(sheet.status, netutl::Status::Ok) << sheet.detail.toStdString();

    // The suite opens what the utility would hand it, the import filter included.
    const auto suite = [&soffice](const QString&) { return soffice; };
    const netutl::Launch writer = netutl::Opener(netutl::OfficeApp::Word, files[0], suite);
    const netutl::Launch calc = netutl::Opener(netutl::OfficeApp::Excel, files[1], suite);
    const QString out = dir.path() + QStringLiteral("/out");
    const QStringList common{QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(dir.path() + "/profile").toString(),
                             QStringLiteral("--headless")};
    const testsupport::ProgramRun pdfRun = testsupport::RunToEnd(soffice,
                                  common + QStringList{QStringLiteral("--convert-to"), QStringLiteral("pdf"),
                                                       QStringLiteral("--outdir"), out, writer.arguments.last()},
                                  240000);
    ASSERT_EQ(pdfRun.exitCode, 0) << pdfRun.out.toStdString();
    QStringList calcArguments = calc.arguments.filter(QStringLiteral("--infilter="));
    calcArguments << QStringLiteral("--convert-to") << QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76")
                  << QStringLiteral("--outdir") << out << calc.arguments.last();
    const testsupport::ProgramRun csvRun = testsupport::RunToEnd(soffice, common + calcArguments, 240000);
    ASSERT_EQ(csvRun.exitCode, 0) << csvRun.out.toStdString();

    // The word processor: letter paper across, two pages (no blank first one), Liberation
    // Mono at 8 points, the 132 columns on one line, the letters as Windows-1252 means them.
    const QString pdf = out + QStringLiteral("/120701Word.pdf");
    const QString info = QString::fromUtf8(testsupport::RunToEnd(QStringLiteral("pdfinfo"), {pdf}).out);
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+792 x 612 pts")))) << info.toStdString();
    const QString fonts = QString::fromUtf8(testsupport::RunToEnd(QStringLiteral("pdffonts"), {pdf}).out);
    EXPECT_TRUE(fonts.contains(QStringLiteral("LiberationMono"))) << fonts.toStdString();
    const QString text = QString::fromUtf8(testsupport::RunToEnd(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}).out);
    const QStringList pages = text.split(QLatin1Char('\f'));
    ASSERT_GE(pages.size(), 2) << text.toStdString();
    EXPECT_TRUE(pages[0].trimmed().startsWith(QString::fromLatin1(heading))) << pages[0].toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("DISTRICT PAYROLL REGISTER +RIGHT-END")).match(pages[0]).hasMatch())
        << "the 132 columns stay on one line: " << pages[0].toStdString();
    EXPECT_TRUE(pages[0].contains(QString::fromUtf8("Caf\u00E9 na\u00EFve \u20AC \u201Cquoted\u201D \u2013 dash")))
        << pages[0].toStdString();
    EXPECT_TRUE(pages[1].trimmed().startsWith(QStringLiteral("PAGE 2 HEADING"))) << pages[1].toStdString();
    const QString stext = QString::fromUtf8(testsupport::RunToEnd(QStringLiteral("mutool"), {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("stext"), QStringLiteral("-o"), QStringLiteral("-"), pdf}).out);
    QStringList sizes;
    for (auto m = QRegularExpression(QStringLiteral("<font name=\"[^\"]*\" size=\"([0-9.]+)\"")).globalMatch(stext);
         m.hasNext();)
        sizes << m.next().captured(1);
    sizes.removeDuplicates();
    EXPECT_EQ(sizes, QStringList{QStringLiteral("8")});

    // The spreadsheet: tabs part the cells, a comma never does; no form feed in A1; the
    // letters as Windows-1252 means them.
    QFile csvFile(out + QStringLiteral("/120701Excel.csv"));
    ASSERT_TRUE(csvFile.open(QIODevice::ReadOnly)) << csvRun.out.toStdString();
    const QStringList rows = QString::fromUtf8(csvFile.readAll()).split(QLatin1Char('\n'));
    ASSERT_GE(rows.size(), 5);
    EXPECT_TRUE(Cells(rows[0]).value(0).startsWith(QString::fromLatin1(heading))) << rows[0].toStdString();
    EXPECT_EQ(Cells(rows[1]).value(0), QString::fromUtf8("Caf\u00E9 na\u00EFve \u20AC \u201Cquoted\u201D \u2013 dash"));
    const QStringList ballard = Cells(rows[2]);
    EXPECT_EQ(ballard.value(0), QStringLiteral("BALLARD, KEITH")) << rows[2].toStdString();
    EXPECT_EQ(ballard.size(), 3) << rows[2].toStdString();
    EXPECT_EQ(Cells(rows[3]).value(0), QStringLiteral("PAGE 2 HEADING"));
}

}  // namespace
