// The local copies: the parts of their file names (malformed names included), the listing
// of the print-file folder, and the two local-copy grids it fills.

#include "BrowserTestSupport.h"

#include "browser/BrowserState.h"
#include "browser/GridCells.h"
#include "browser/LocalCopies.h"
#include "platform/controls/ZRVDataGrid.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace {

using browser::Get_File_Name_Part;
using browsertest::BrowserTest;

const QString kReport = QStringLiteral("TQPL-20250131-J00001-O0101-PROG01-Monthly payroll-Check register-345.txt");
const QString kListing = QStringLiteral("OUT-20250131-$STDLIST-J00001-#O123-1,234,567.txt");

TEST(FileNameParts, ByPartNumber)
{
    struct Case {
        QString name;
        int part;
        const char* expected;
    };
    const Case cases[] = {
        {kReport, browser::fnpTQPLJob, "J00001"},
        {kReport, browser::fnpTQPLFileName, "O0101"},
        {kReport, browser::fnpTQPLDate, "01/31/2025"},
        {kReport, browser::fnpTQPLProgram, "PROG01"},
        {kReport, browser::fnpTQPLTitles, "Monthly payroll-Check register"},
        {kReport, browser::fnpTQPLLines, "345"},
        {kListing, browser::fnpOUTJob, "J00001"},
        {kListing, browser::fnpOUTSpoolFileID, "#O123"},
        {kListing, browser::fnpOUTDate, "01/31/2025"},
        {kListing, browser::fnpOUTLines, "1,234,567"},
        {kListing, browser::fnpOUTFileDesc, "$STDLIST"},
        // A blank program title leaves the titles starting with the separator.
        {QStringLiteral("TQPL-20250131-J1-O01-P--Report -9.txt"), browser::fnpTQPLTitles, "-Report"},
        // One-character parts come back as they are.
        {QStringLiteral("TQPL-20250131-J1-O01-P--Report -9.txt"), browser::fnpTQPLJob, "J1"},
        {QStringLiteral("TQPL-20250131-J-O01-P-T-R-9.txt"), browser::fnpTQPLJob, "J"},
        {QStringLiteral("TQPL-20250131-J-O01-P-T-R-9.txt"), browser::fnpTQPLLines, "9"},
        {QStringLiteral("OUT-20250131-D-J-S-5.txt"), browser::fnpOUTLines, "5"},
        {QStringLiteral("OUT-20250131-D-J-S-5.txt"), browser::fnpOUTSpoolFileID, "S"},
        // Names off the layout: the parts they have no place for are empty.
        {QStringLiteral("TQPL.txt"), browser::fnpTQPLJob, ""},
        {QStringLiteral("TQPL.txt"), browser::fnpTQPLDate, ""},
        {QStringLiteral("TQPL-20250131.txt"), browser::fnpTQPLDate, ""},
        {QStringLiteral("TQPL-2025-J1.txt"), browser::fnpTQPLDate, "/25/2025"},
        {QStringLiteral("TQPL-a-b-c-d-e"), browser::fnpTQPLTitles, ""},
        {QStringLiteral("TQPL-a-b-c-d-e-f-g"), browser::fnpTQPLLines, ""},
        {QStringLiteral("OUT-a-b-c-d-e"), browser::fnpOUTLines, ""},
        {QStringLiteral("OUT-a-b"), browser::fnpOUTJob, ""},
        {QString(), browser::fnpTQPLLines, ""},
        // The whole name, and nothing for unused numbers.
        {kReport, browser::fnpTQPLLocalName, nullptr},
        {kListing, browser::fnpOUTLocalName, nullptr},
    };
    for (const Case& c : cases) {
        const QString expected = c.expected ? QString::fromLatin1(c.expected) : c.name;
        EXPECT_EQ(Get_File_Name_Part(c.name, c.part), expected) << c.name.toStdString() << " part " << c.part;
    }
    for (int part : {0, 9, 10, 16, 19, 99, -1})
        EXPECT_EQ(Get_File_Name_Part(kReport, part), QString()) << part;
}

class LocalCopies : public BrowserTest {
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        hostlink::HostLink().gPrintFileFolder = folder.path() + QLatin1Char('/');
    }
    void Put(const QString& name, const QByteArray& content = "text")
    {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    static QStringList Sorted(const std::vector<QString>& names)
    {
        QStringList list(names.begin(), names.end());
        list.sort();
        return list;
    }
    QTemporaryDir folder;
};

TEST_F(LocalCopies, OrdinaryFilesOfTheirKind)
{
    for (const char* name : {"TQPL-a.txt", "TQPL-b.TXT", "TQPLx.txt", "tqpl-c.txt", "TQPL-d.log", "OUT-1.txt",
                             "OUT-2.lst", "OUTX", "out-3.txt", "xTQPL.txt"})
        Put(QString::fromLatin1(name));
    Put(QStringLiteral("TQPL-empty.txt"), QByteArray());
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("TQPL-folder.txt")));
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("OUT-folder")));
    ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("TQPL-a.txt")), folder.filePath(QStringLiteral("TQPL-link.txt"))));
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.filePath(QStringLiteral("TQPL-pipe.txt"))).constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.filePath(QStringLiteral("OUT-pipe"))).constData(), 0600), 0);

    EXPECT_EQ(Sorted(browser::ListLocalCopies(folder.path(), browser::LocalKind::Report)),
              QStringList({"TQPL-a.txt", "TQPL-b.TXT", "TQPL-empty.txt", "TQPLx.txt"}));
    EXPECT_EQ(Sorted(browser::ListLocalCopies(folder.path(), browser::LocalKind::JobListing)),
              QStringList({"OUT-1.txt", "OUT-2.lst", "OUTX"}));
    EXPECT_TRUE(browser::ListLocalCopies(folder.filePath(QStringLiteral("missing")), browser::LocalKind::Report).empty());
}

TEST_F(LocalCopies, TheCopysTimeOrTheZeroDate)
{
    const QString zero = QStringLiteral("12/30/1899 00:00");
    struct Dated {
        QString name;
        QDateTime time;
        const char* shown;
    };
    // Years and days turning over, afternoon hours, and a name as long as the system allows.
    const std::vector<Dated> dated{
        {kReport, QDateTime(QDate(2024, 2, 29), QTime(7, 5, 59)), "02/29/2024 07:05"},
        {QStringLiteral("TQPL-eve.txt"), QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59)), "12/31/2024 23:59"},
        {QStringLiteral("TQPL-new.txt"), QDateTime(QDate(2025, 1, 1), QTime(0, 0)), "01/01/2025 00:00"},
        {QStringLiteral("TQPL-noon.txt"), QDateTime(QDate(2025, 10, 9), QTime(13, 7, 1)), "10/09/2025 13:07"},
        {QStringLiteral("TQPL-") + QString(246, QLatin1Char('n')) + QStringLiteral(".txt"),
         QDateTime(QDate(2025, 6, 30), QTime(12, 0)), "06/30/2025 12:00"},
        // A "\" is a letter of a name: the file so named, never one in a folder "TQPL-may".
        {QStringLiteral("TQPL-may\\copy.txt"), QDateTime(QDate(2025, 5, 31), QTime(8, 30)), "05/31/2025 08:30"},
    };
    for (const Dated& d : dated) {
        Put(d.name);
        QFile file(folder.filePath(d.name));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(d.time, QFileDevice::FileModificationTime));
    }
    Put(QStringLiteral("TQPL-empty.txt"), QByteArray());
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("TQPL-folder.txt")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.filePath(QStringLiteral("TQPL-pipe.txt"))).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), folder.filePath(QStringLiteral("TQPL-device.txt"))));
    ASSERT_TRUE(QFile::link(folder.filePath(kReport), folder.filePath(QStringLiteral("TQPL-link.txt"))));
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("TQPL-may")));
    Put(QStringLiteral("TQPL-may/copy.txt"));
    {
        QFile other(folder.filePath(QStringLiteral("TQPL-may/copy.txt")));
        ASSERT_TRUE(other.open(QIODevice::ReadWrite));
        ASSERT_TRUE(other.setFileTime(QDateTime(QDate(2020, 1, 2), QTime(3, 4)), QFileDevice::FileModificationTime));
    }

    std::vector<std::pair<QString, QString>> cases;
    for (const Dated& d : dated)
        cases.emplace_back(d.name, QString::fromLatin1(d.shown));
    // A link shows what it leads to; nothing else that is not a regular file with text has a
    // date, and a pipe or device is not opened (a pipe's open would wait for a writer).
    cases.emplace_back(QStringLiteral("TQPL-link.txt"), QStringLiteral("02/29/2024 07:05"));
    for (const char* none : {"TQPL-empty.txt", "TQPL-gone.txt", "TQPL-folder.txt", "TQPL-pipe.txt", "TQPL-device.txt"})
        cases.emplace_back(QString::fromLatin1(none), zero);
    for (const auto& [name, shown] : cases) {
        EXPECT_EQ(Get_File_Name_Part(name, browser::fnpTQPLLocalDateTime), shown) << name.toStdString();
        EXPECT_EQ(Get_File_Name_Part(name, browser::fnpOUTLocalDateTime), shown) << name.toStdString();
    }
    // The grid's column finds it by the listing's name alike.
    browser::LocalCopyTimes listed(hostlink::HostLink().gPrintFileFolder, true);
    EXPECT_EQ(listed.Text(QStringLiteral("TQPL-may\\copy.txt")).toByteArray(), QByteArray("05/31/2025 08:30"));
    // A name that reaches outside the folder is a path like any other.
    EXPECT_EQ(Get_File_Name_Part(QStringLiteral("../") + QFileInfo(folder.path()).fileName() + QStringLiteral("/") +
                                     kReport,
                                 browser::fnpTQPLLocalDateTime),
              QStringLiteral("02/29/2024 07:05"));
    hostlink::HostLink().gPrintFileFolder = folder.filePath(QStringLiteral("missing")) + QLatin1Char('/');
    EXPECT_EQ(Get_File_Name_Part(kReport, browser::fnpTQPLLocalDateTime), zero);
}

TEST_F(LocalCopies, TheListsFillTheirGrids)
{
    browsertest::FakeWindow w;
    controls::ZRVDataGrid& reports = *w.grids(2);
    controls::ZRVDataGrid& listings = *w.grids(3);

    // Nothing to list: both grids hidden, the list only its placeholder.
    browser::Load_Local_TQPL_Files(reports, listings);
    EXPECT_TRUE(reports.isHidden());
    EXPECT_TRUE(listings.isHidden());
    EXPECT_EQ(browser::Browser().gLocalTQPLFiles.size(), 1u);

    Put(kReport);
    Put(kListing);
    Put(QStringLiteral("TQPL-odd.txt"));
    listings.setVisible(true);
    browser::Load_Local_TQPL_Files(reports, listings);
    EXPECT_TRUE(listings.isHidden());
    EXPECT_FALSE(reports.isHidden());
    EXPECT_EQ(reports.RowTotal(), 3);
    EXPECT_EQ(reports.ColumnTotal(), 12);
    EXPECT_EQ(reports.WidthMode(), controls::ZRVDataGrid::kWidthModeKept);
    EXPECT_EQ(Sorted({browser::Browser().gLocalTQPLFiles.begin() + 1, browser::Browser().gLocalTQPLFiles.end()}),
              QStringList({kReport, "TQPL-odd.txt"}));
    // The malformed name still has its row, with the parts it has.
    const int odd = reports.CellText(1, 10) == QStringLiteral("TQPL-odd.txt") ? 1 : 2;
    EXPECT_EQ(reports.CellText(odd, 4), QString());
    EXPECT_EQ(reports.CellText(odd, 2), QString::number(odd).rightJustified(4, QLatin1Char('0')));

    // The time column is the time part of each listed copy; a copy that became a pipe after
    // the listing is shown without a date and without waiting for a writer.
    for (int row = 1; row <= 2; ++row)
        EXPECT_EQ(reports.CellText(row, 11), Get_File_Name_Part(reports.CellText(row, 10), browser::fnpTQPLLocalDateTime));
    EXPECT_NE(reports.CellText(odd, 11), QStringLiteral("12/30/1899 00:00"));
    ASSERT_TRUE(QFile::remove(folder.filePath(QStringLiteral("TQPL-odd.txt"))));
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.filePath(QStringLiteral("TQPL-odd.txt"))).constData(), 0600), 0);
    browser::qdegItems_FetchCellValue(2, 11, reports);
    EXPECT_EQ(reports.CellText(odd, 11), QStringLiteral("12/30/1899 00:00"));
    ASSERT_TRUE(QFile::remove(folder.filePath(QStringLiteral("TQPL-odd.txt"))));

    // Job-listing copies only while the tab shows them.
    browser::Load_Local_OUT_Files(reports, listings, 1);
    EXPECT_TRUE(reports.isHidden());
    EXPECT_TRUE(listings.isHidden());
    EXPECT_EQ(browser::Browser().gLocalOUTFiles.size(), 1u);
    browser::Load_Local_OUT_Files(reports, listings, 2);
    EXPECT_FALSE(listings.isHidden());
    EXPECT_EQ(listings.RowTotal(), 2);
    EXPECT_EQ(listings.ColumnTotal(), 11);
    EXPECT_EQ(listings.CellText(1, 7), QStringLiteral("1,234,567"));
    EXPECT_EQ(errorDialogs, 0);
}

}  // namespace
