// The texts the grids show and other code reads back: exact bytes for every column of
// the report-file and job-listing grids from small record fixtures, the rows a list
// gives, the job-number join, and the local-copy grids' name parts.

#include "BrowserTestSupport.h"

#include "browser/BrowserState.h"
#include "browser/GridCells.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Format.h"
#include "util/ConversionRoutines.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace {

using browsertest::BrowserTest;
using browsertest::FakeWindow;
using browsertest::Listing;
using browsertest::ListingFields;
using browsertest::ListOf;
using browsertest::Report;
using browsertest::ReportFields;

QByteArray RowCells(const controls::ZRVDataGrid& grid, int row, int first, int last)
{
    QByteArray line;
    for (int c = first; c <= last; ++c)
        line += (c > first ? "|" : "") + grid.CellValue(row, c);
    return line;
}

class Cells : public BrowserTest {};

TEST_F(Cells, ReportFileGridTextsByColumn)
{
    ReportFields odd;
    odd.file = "   ";  // no file number: no row
    ReportFields negative;
    negative.file = "7";
    negative.ready = " ";
    negative.printed = "X";
    negative.pdf = "Z";
    negative.missing = "Y";
    negative.begin = -2;
    negative.end = 0x8001 - 0x10000;  // the first byte's high bit makes it negative
    negative.lines = -5;
    negative.programTitle = "  Caf\xE9 \x80 report  ";
    negative.reportTitle = "";
    negative.time = "9:05";
    ReportFields error;
    error.file = "8";
    error.ready = "E";
    error.missing = " ";
    error.pdf = "Y";
    error.printed = "Y";
    ReportFields unknown;
    unknown.file = "9";
    unknown.ready = "Q";
    unknown.missing = "N";
    hostlink::HostLink().gShownPrintFiles = ListOf({Report(), Report(odd), Report(negative), Report(error), Report(unknown)});

    FakeWindow w;
    controls::ZRVDataGrid& g = w.Fill(0, 4);
    // LN jumps over the record that took no row; file numbers lose trailing blanks only.
    EXPECT_EQ(RowCells(g, 1, 2, 7), QByteArray("001|N|Y|N|No|101"));
    EXPECT_EQ(RowCells(g, 2, 2, 7), QByteArray("003|N|N|||7"));
    EXPECT_EQ(RowCells(g, 3, 2, 7), QByteArray("004|N|E|Y|Yes|8"));
    EXPECT_EQ(RowCells(g, 4, 2, 7), QByteArray("005|N||N|No|9"));
    EXPECT_EQ(g.CellValue(4, 1), QByteArray());  // the button column holds no text

    // Date as month/day/year and the time as stored; job, program, user, group and
    // account whole; titles trimmed at both ends; bytes as received.
    EXPECT_EQ(RowCells(g, 1, 8, 17),
              QByteArray("01/31/2025 13:45:07|J00001|1/12 (345)|Check register|Monthly payroll|PROG01|"
                         "JSMITH  |GRP     |ACCT    |Exists"));
    EXPECT_EQ(RowCells(g, 2, 8, 17),
              QByteArray("01/31/2025 9:05    |J00001|-2/-32767 (-5)||Caf\xE9 \x80 report|PROG01|"
                         "JSMITH  |GRP     |ACCT    |Missing"));
    EXPECT_EQ(g.CellValue(3, 17), QByteArray("Exists"));
    EXPECT_EQ(errorDialogs, 0);
    EXPECT_TRUE(status.isEmpty()) << status.join('\n').toStdString();
}

TEST_F(Cells, RowsFollowTheGridNotTheList)
{
    auto numbered = [](const char* file) {
        ReportFields f;
        f.file = file;
        return Report(f);
    };
    hostlink::HostLink().gShownPrintFiles = ListOf({numbered("1"), numbered("2"), numbered("3")});
    FakeWindow w;
    // Fewer rows than records: the walk stops at the last row.
    controls::ZRVDataGrid& few = w.Fill(0, 2);
    EXPECT_EQ(few.CellValue(2, 7), QByteArray("2"));
    // More rows than records: the rest stay empty.
    controls::ZRVDataGrid& many = w.Fill(0, 5);
    EXPECT_EQ(many.CellValue(3, 2), QByteArray("003"));
    EXPECT_EQ(many.CellValue(4, 2), QByteArray());
    EXPECT_EQ(many.CellValue(5, 7), QByteArray());

    // Fetching the choice column again chooses nothing.
    many.SetCellValue(2, 3, "Y");
    browser::qdegItems_FetchCellValue(0, 3, many);
    EXPECT_EQ(many.CellValue(2, 3), QByteArray("N"));
}

TEST_F(Cells, JobListingGridTextsByColumn)
{
    ListingFields blankDate;
    blankDate.spoolId = "#O9";
    blankDate.date = "";
    blankDate.lines = "";
    blankDate.job = "J00002";
    ListingFields shortTime;
    shortTime.time = " 1";
    shortTime.lines = "12AB";
    shortTime.job = "  J0004 ";
    hostlink::HostLinkState& h = hostlink::HostLink();
    h.gShownSpoolFiles = ListOf({Listing(), Listing(blankDate), Listing(shortTime)});
    h.gShownPrintFiles = ListOf({Report()});

    FakeWindow w;
    controls::ZRVDataGrid& g = w.Fill(1, 3);
    EXPECT_EQ(RowCells(g, 1, 2, 12),
              QByteArray("001|N|#O123|J00001    |PAYJOB  |$STDLIST  |8 |1      |LP       |READY  |"
                         "JSMITH.ACCT       "));
    // Lines grouped with "," whatever the locale; a field that is no number unchanged.
    EXPECT_EQ(g.CellValue(1, 13), QByteArray("1,234,567"));
    EXPECT_EQ(g.CellValue(2, 13), QByteArray("          "));
    EXPECT_EQ(g.CellValue(3, 13), QByteArray("12AB      "));
    // Year/month/day and the time as stored, or a single blank when either is short.
    EXPECT_EQ(g.CellValue(1, 14), QByteArray("2025/01/31 13:45:07"));
    EXPECT_EQ(g.CellValue(2, 14), QByteArray(" "));
    EXPECT_EQ(g.CellValue(3, 14), QByteArray(" "));
    EXPECT_EQ(RowCells(g, 1, 15, 18), QByteArray("13:45:07|77     |3    |JSMITH.ACCT       "));
    EXPECT_EQ(g.CellValue(2, 4), QByteArray("#O9"));
}

TEST_F(Cells, TheJoinTakesTheFirstShownReportOfTheTrimmedJob)
{
    ReportFields first;
    first.job = "J00003";
    first.program = "FIRST";
    first.programTitle = "First of the job";
    first.reportTitle = "One";
    first.begin = 2;
    first.end = 9;
    first.lines = 1000;
    ReportFields second = first;
    second.program = "SECOND";
    ReportFields padded;
    padded.job = "J0004";  // stored "J0004 ": a five-character listing number never joins
    ReportFields other;
    other.job = "J00001";
    other.program = "OTHER";
    hostlink::HostLinkState& h = hostlink::HostLink();
    h.gShownPrintFiles = ListOf({Report(other), Report(first), Report(second), Report(padded)});

    ListingFields job3;
    job3.job = " J00003   ";
    ListingFields job4;
    job4.job = "J0004";
    ListingFields none;
    none.job = "J00009";
    ListingFields lower;
    lower.job = "j00003";
    h.gShownSpoolFiles = ListOf({Listing(job3), Listing(job4), Listing(none), Listing(lower)});

    FakeWindow w;
    controls::ZRVDataGrid& g = w.Fill(1, 4);
    const QByteArray title = QByteArray("First of the job").leftJustified(50, ' ');
    const QByteArray comment = QByteArray("One").leftJustified(30, ' ');
    EXPECT_EQ(RowCells(g, 1, 19, 22), "FIRST |" + title + "|" + comment + "|2/9 (1000)");
    for (int row : {2, 3, 4})
        EXPECT_EQ(RowCells(g, row, 19, 22), QByteArray("|||")) << row;
}

TEST_F(Cells, LocalCopyGridsShowTheNameParts)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    hostlink::HostLink().gPrintFileFolder = folder.path() + QLatin1Char('/');
    const QString report = QStringLiteral("TQPL-20250131-J00001-O0101-PROG01-Monthly payroll-Check register-345.txt");
    const QString listing = QStringLiteral("OUT-20250131-$STDLIST-J00001-#O123-1,234.txt");
    browser::Browser().gLocalTQPLFiles = {QString(), report};
    browser::Browser().gLocalOUTFiles = {QString(), listing, listing};

    FakeWindow w;
    controls::ZRVDataGrid& reports = w.Fill(2, 1);
    EXPECT_EQ(RowCells(reports, 1, 2, 9),
              QByteArray("0001|N|J00001|O0101|01/31/2025|345|PROG01|Monthly payroll-Check register"));
    EXPECT_EQ(reports.CellText(1, 10), report);
    // A copy that is missing here shows the zero date.
    EXPECT_EQ(reports.CellValue(1, 11), QByteArray("12/30/1899 00:00"));

    controls::ZRVDataGrid& listings = w.Fill(3, 2);
    EXPECT_EQ(RowCells(listings, 2, 2, 8), QByteArray("0002|N|J00001|#O123|01/31/2025|1,234|$STDLIST"));
    EXPECT_EQ(listings.CellText(2, 9), listing);
}

TEST(CellHelpers, RangeAndLinesTexts)
{
    ReportFields f;
    f.begin = 0;
    f.end = -1;
    f.lines = 2147483647;
    EXPECT_EQ(browser::RangeText(Report(f)), QByteArray("0/-1 (2147483647)"));
    f.lines = -2147483647 - 1;
    EXPECT_EQ(browser::RangeText(Report(f)), QByteArray("0/-1 (-2147483648)"));

    // The binary fields read as the program's converter reads them, high bits included.
    for (const int32_t lines : {0, 1, 255, 256, 65535, -1, -256, 0x7FFFFFFF, -0x7FFFFFFF - 1, 0x00800000}) {
        for (const int value : {0, 1, 127, 128, 255, 256, 32767, -32768, -1, -129}) {
            ReportFields g;
            g.begin = value;
            g.end = -value;
            g.lines = lines;
            const hostlink::typPrintFileEntry r = Report(g);
            const QByteArray expected = QByteArray::number(util::HPComptoIntelLong(2, r.BeginNum())) + "/" +
                                        QByteArray::number(util::HPComptoIntelLong(2, r.EndNum())) + " (" +
                                        QByteArray::number(util::HPComptoIntelLong(4, r.LineCount())) + ")";
            EXPECT_EQ(browser::RangeText(r), expected) << value << " " << lines;
        }
    }

    EXPECT_EQ(browser::ListingLinesText("0         "), QByteArray("0"));
    EXPECT_EQ(browser::ListingLinesText("  999     "), QByteArray("999"));
    EXPECT_EQ(browser::ListingLinesText("1000"), QByteArray("1,000"));
    EXPECT_EQ(browser::ListingLinesText("x"), QByteArray("x"));
    // The same as the runtime's Format, whatever the road.
    for (const char* field : {"0000000000", "0001234   ", " 12345678 ", "999999999999999", "1,234", "-12", "12.5",
                              "1.2E3", "  ", "", "0x10", "12 34"}) {
        EXPECT_EQ(browser::ListingLinesText(field),
                  rt::ToCp1252(rt::Format(rt::FromCp1252(field), QStringLiteral("###,###,##0"))))
            << field;
    }
    EXPECT_EQ(browser::FormatTimeByServer(QStringLiteral("13:45:07")), QStringLiteral("13:45:07"));
}

}  // namespace
