// Local-copy names, the character map and the route record's bytes.

#include "BrowserTestSupport.h"
#include "HostFilesTestSupport.h"

#include "hostfiles/RouteRec.h"
#include "platform/runtime/RuntimeError.h"

#include <QByteArray>
#include <QString>

namespace hostfilestest {
namespace {

using browsertest::Listing;
using browsertest::ListingFields;
using browsertest::ListOf;
using browsertest::Report;
using browsertest::ReportFields;

TEST(ReplaceCharacters, MapsEachCharacterOneForOneAndLeavesItsArgument)
{
    struct Case {
        QByteArray in, out;
    } cases[] = {
        {"A-B.C", "A_B!C"},
        {"", ""},
        {"a&b?c|d:e/f\\g", "a+b!c!d!e!f!g"},
        {"<x>\"y\"*", "[x]'y'@"},
        {"plain text 123", "plain text 123"},
    };
    for (const Case& c : cases) {
        const QByteArray arg = c.in;
        EXPECT_EQ(hostfiles::ReplaceCharacters(arg), c.out) << c.in.constData();
        EXPECT_EQ(arg, c.in);
    }
}

TEST(LocalNames, ReportAndListingNamesFromTheirRecords)
{
    Harness h;
    ReportFields f;
    f.date = "20240115";
    f.job = "1234";
    f.file = "004711";
    f.program = "PAYRPT";
    f.programTitle = "PAYROLL REGISTER";
    f.reportTitle = "A/P: Run-2 <final>";
    f.lines = 1532;
    EXPECT_EQ(hostfiles::ReportCopyName(Report(f)),
              "TQPL-20240115-1234-O0004711-PAYRPT-PAYROLL REGISTER-A!P! Run_2 [final]-1532");

    struct Case {
        const char* what;
        ReportFields f;
        QByteArray name;
    } reports[] = {
        {"a blank program title gives two separators",
         {.programTitle = ""},
         "TQPL-20250131-J00001-O0101-PROG01--Check register-345"},
        {"a NUL in a title is no name character",
         {.reportTitle = QByteArray("A\0B", 3)},
         "TQPL-20250131-J00001-O0101-PROG01-Monthly payroll-A_B-345"},
        {"a negative count stays signed",
         {.lines = -7},
         "TQPL-20250131-J00001-O0101-PROG01-Monthly payroll-Check register--7"},
        {"a large count is not grouped",
         {.lines = 123456789},
         "TQPL-20250131-J00001-O0101-PROG01-Monthly payroll-Check register-123456789"},
        {"a slash in the job number becomes a blank",
         {.job = "J/001"},
         "TQPL-20250131-J 001-O0101-PROG01-Monthly payroll-Check register-345"},
    };
    for (const Case& c : reports)
        EXPECT_EQ(hostfiles::ReportCopyName(Report(c.f)), c.name) << c.what;

    struct ListingCase {
        QByteArray lines, name;
    } listings[] = {
        {"      1532", "OUT-20240115-$STDLIST-#J1234-#O5678-1,532"},
        {"   1234567", "OUT-20240115-$STDLIST-#J1234-#O5678-1,234,567"},
        {"         0", "OUT-20240115-$STDLIST-#J1234-#O5678-0"},
        // The field is the host's text: an exponent reads as the number it says, and a count
        // past any number's range is kept as sent.
        {"     24d20", "OUT-20240115-$STDLIST-#J1234-#O5678-2,400,000,000,000,000,000,000"},
        {"9d99999999", "OUT-20240115-$STDLIST-#J1234-#O5678-9d99999999"},
    };
    for (const ListingCase& c : listings) {
        ListingFields l;
        l.date = "20240115";
        l.desc = "$STDLIST";
        l.job = "#J1234";
        l.spoolId = "#O5678";
        l.lines = c.lines;
        EXPECT_EQ(hostfiles::ListingCopyName(Listing(l)), c.name);
    }
    // Listing fields are not mapped: a full stop or hyphen stays.
    EXPECT_EQ(hostfiles::ListingCopyName(Listing({.spoolId = "#O1.2-3", .desc = "A.B"})),
              "OUT-20250131-A.B-J00001-#O1.2-3-1,234,567");
}

TEST(LocalNames, GetFileNameSearchesTheShownListsAndFallsBackToTheKey)
{
    Harness h;
    hostlink::HostLinkState& g = hostlink::HostLink();
    g.gShownPrintFiles = ListOf(
        {Report({.file = "004711", .reportTitle = "First"}), Report({.file = "004711", .reportTitle = "Second"})});
    g.gShownSpoolFiles = ListOf({Listing({.spoolId = "#O5678"})});
    // A file only in the full list is not found.
    g.gPrintFiles = ListOf({Report({.file = "009999"})});
    struct Case {
        QString shortName, name;
    } cases[] = {
        {"3|P0004711", "TQPL-20250131-J00001-O0004711-PROG01-Monthly payroll-First-345"},
        {"P0004711", "TQPL-20250131-J00001-O0004711-PROG01-Monthly payroll-First-345"},
        {"4|#O5678  ", "OUT-20250131-$STDLIST-J00001-#O5678-1,234,567"},
        {"#O5678", "OUT-20250131-$STDLIST-J00001-#O5678-1,234,567"},
        {"1|P0009999", "P0009999"},
        {"2|A/B\\C", "A B C"},
        {"2|PX", "PX"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hostfiles::Get_File_Name(c.shortName), c.name) << c.shortName.toStdString();

    // Names that cannot be file names are refused with 52.
    for (const QString& bad : {QStringLiteral("1|."), QStringLiteral("1|.."), QStringLiteral("1|")}) {
        try {
            (void)hostfiles::Get_File_Name(bad);
            ADD_FAILURE() << bad.toStdString();
        } catch (const rt::RuntimeError& e) {
            EXPECT_EQ(e.Number(), 52);
        }
    }
}

TEST(LocalNames, TheLocalCopiesTabMatchesItsGridsWholeNameFirst)
{
    Harness h;
    browser::BrowserState& b = browser::Browser();
    const QString first = QStringLiteral("OUT-20250101-$STDLIST-#J1-#O12345-10.txt");
    const QString second = QStringLiteral("OUT-20250102-$STDLIST-#J2-#X12345-20.txt");
    b.gLocalOUTFiles = {QString(), first, second};
    h.w->tab = 2;
    h.w->fileType = 2;
    h.w->Fill(3);
    // The whole name of the second row wins over the first row's matching last six.
    EXPECT_EQ(hostfiles::Get_File_Name("5|" + second), second);
    // A key that is no row's name falls back to the spool file id's last six characters.
    EXPECT_EQ(hostfiles::Get_File_Name(QStringLiteral("5|OUT-x-y-z-#O12345-1")), first);
    // A report key matches no row and comes back as it is.
    EXPECT_EQ(hostfiles::Get_File_Name(QStringLiteral("3|P0004711")), QStringLiteral("P0004711"));
}

// A name matched in a local-copy grid is the copy's own: it comes back as the grid shows it,
// a "\" or a control character in it included, since anything else would name another file.
// A key that matches no row still loses its "\" and "/" and is cleaned as any key is.
TEST(LocalNames, TheLocalCopiesTabGivesAMatchedNameAsItsGridShowsIt)
{
    Harness h;
    browser::BrowserState& b = browser::Browser();
    b.gLocalTQPLFiles = {QString(), QStringLiteral("TQPL-a\\b.txt"), QStringLiteral("TQPL-c\td.txt")};
    const QString spoolId = QStringLiteral("OUT-20250101-$STDLIST-#J1-#O1\\345-10.txt");
    b.gLocalOUTFiles = {QString(), QStringLiteral("OUT-e\\f.txt"), spoolId};
    h.w->tab = 2;
    struct Case {
        int fileType;
        QString shortName, name;
    } cases[] = {
        {1, "1|TQPL-a\\b.txt", "TQPL-a\\b.txt"},
        {1, "TQPL-a\\b.txt", "TQPL-a\\b.txt"},
        {1, "1|TQPL-c\td.txt", "TQPL-c\td.txt"},
        {1, "1|TQPL-x\\y/z.txt", "TQPL-x y z.txt"},
        {1, "1|TQPL-x\ty.txt", "TQPL-x_y.txt"},
        {2, "2|OUT-e\\f.txt", "OUT-e\\f.txt"},
        // The spool file id's last six characters, taken from the key as it is.
        {2, "2|OUT-x-y-z-#O1\\345-1", spoolId},
        {2, "2|OUT-g\\h.txt", "OUT-g h.txt"},
    };
    for (const Case& c : cases) {
        h.w->fileType = c.fileType;
        h.w->Fill(c.fileType == 1 ? 2 : 3);
        EXPECT_EQ(hostfiles::Get_File_Name(c.shortName), c.name) << c.shortName.toStdString();
    }
}

TEST(RouteRecord, FieldsArePaddedAndCutAtTheirOffsets)
{
    hostfiles::typRouteRec r;
    EXPECT_EQ(r.Bytes(), QByteArray(205, ' '));
    r.SetDesignator("P0012345.PUB");
    r.SetPrinter(QByteArray(40, 'P'));
    r.SetFormatFile("FMT");
    r.SetSpecialForms("SF");
    r.SetEnvironmentFile("ENV");
    r.SetCopies("3");
    r.SetOutputPriority("08");
    r.SetDeleteFlag("Yes");
    r.SetFromPage("000001");
    r.SetToPage("9999999");
    r.SetOutputRecordSize("000132");
    r.SetHostValue("0001");
    r.SetBeginNum("0002");
    r.SetEndNum("00030");
    const QByteArray b = r.Bytes();
    ASSERT_EQ(b.size(), 205);
    EXPECT_EQ(b.mid(0, 30), QByteArray("P0012345.PUB").leftJustified(30, ' '));
    EXPECT_EQ(b.mid(30, 30), QByteArray(30, 'P'));
    EXPECT_EQ(b.mid(60, 30), QByteArray("FMT").leftJustified(30, ' '));
    EXPECT_EQ(b.mid(90, 50), QByteArray("SF").leftJustified(50, ' '));
    EXPECT_EQ(b.mid(140, 30), QByteArray("ENV").leftJustified(30, ' '));
    EXPECT_EQ(b.mid(170, 2), "3 ");
    EXPECT_EQ(b.mid(172, 2), "08");
    EXPECT_EQ(b.mid(174, 1), "Y");
    EXPECT_EQ(b.mid(175, 6), "000001");
    EXPECT_EQ(b.mid(181, 6), "999999");
    EXPECT_EQ(b.mid(187, 6), "000132");
    EXPECT_EQ(b.mid(193, 12), "000100020003");
    EXPECT_EQ(hostfiles::typRouteRec::Initial().Bytes().right(12), "000000000000");
}

TEST(RouteRecord, TheUserNameIsCleanedByCodeAndKeepsItsLength)
{
    struct Case {
        QByteArray in, out;
    } cases[] = {
        {"J.O'NEIL-2", "J O NEIL 2"}, {"ann_b", "ann b"}, {"Ren\xe9 M\xfcller", "Ren  M ller"},
        {" pad ", " pad "},           {"", ""},
    };
    hostfiles::typRouteRec r;
    r.SetDesignator("P0000001.G");
    for (const Case& c : cases) {
        EXPECT_EQ(hostfiles::CleanRouteUserName(c.in), c.out);
        const QByteArray message = hostfiles::RouteMessage(r, c.in);
        EXPECT_EQ(message.size(), 205 + c.in.size());
        EXPECT_EQ(message.left(205), r.Bytes());
        EXPECT_EQ(message.mid(205), c.out);
    }
}

}  // namespace
}  // namespace hostfilestest
