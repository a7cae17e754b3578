// The demo generator: the same bytes for the same seed, valid records, every form.
#include "HostdHarness.h"

#include "hostd/Content.h"
#include "hostd/DataFolder.h"
#include "hostd/Records.h"
#include "hostd/SuitedSeed.h"
#include "suited/Seed.h"
#include "suited/Store.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

using namespace hostdtest;
using hostd::Get;

namespace {

// Keys are paths relative to the root, so two folders written in different places compare equal
// when their file names and bytes agree. Only files are collected; an empty subfolder leaves no
// trace in the map.
QMap<QString, QByteArray> Tree(const QString& root) {
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(root).relativeFilePath(path), hostd::DataFolder::ReadFile(path));
    }
    return files;
}

TEST(HostdGenerator, SameSeedSameBytesOtherSeedOtherBytes) {
    QTemporaryDir dir;
    // Through the program, as the demo runs it, twice with one seed and once with another.
    auto make = [&](const QString& name, const char* seed) {
        QProcess p;
        // The end date and all sizes are given, so the runs differ only in target folder and seed,
        // whatever day the test runs.
        p.start(HostdProgram(), {"--make-demo", dir.filePath(name), "--kind", "MPE", "--seed", seed,
                                 "--end-date", "20261130", "--reports", "120", "--jobs", "20",
                                 "--big-lines", "5000", "--big-pdf", "50000"});
        // A program that does not start or takes longer than 60 seconds also gives false here, so
        // the assertions below stop the test before any folder is compared.
        return p.waitForFinished(60000) && p.exitCode() == 0;
    };
    ASSERT_TRUE(make("a", "11"));
    ASSERT_TRUE(make("b", "11"));
    ASSERT_TRUE(make("c", "12"));
    const auto a = Tree(dir.filePath("a")), b = Tree(dir.filePath("b")), c = Tree(dir.filePath("c"));
    // Without a floor on the file count, two empty trees would pass the equality check that
    // follows.
    EXPECT_GT(a.size(), 150);
    EXPECT_EQ(a, b);
    EXPECT_NE(a.value("reports.idx"), c.value("reports.idx"));
    EXPECT_TRUE(a.contains("suited-seed.json"));
}

// The values of each state column are gathered in a set over all reports and compared once after
// the loop. A set that must be equal fails both on an unknown value and on a state that no report
// shows.
TEST(HostdGenerator, RecordsAreValidAndCoverEveryState) {
    QTemporaryDir dir;
    ASSERT_TRUE(MakeSmallDemo(dir.filePath("d"), hostd::HostKind::Mpe, 200));
    hostd::DataFolder d(dir.filePath("d"));
    QString e;
    ASSERT_TRUE(d.Load(&e));
    ASSERT_EQ(d.users.size(), 6);
    // Fourteen months before 30 November 2026 is "20250930". Year, month and day have fixed widths
    // with the year first, so comparing the bytes below compares the dates.
    const QByteArray first = QDate(2026, 11, 30).addMonths(-14).toString("yyyyMMdd").toLatin1();
    QSet<QByteArray> ready, printed, pdf, missing;
    for (const QByteArray& r : d.reports) {
        // The size is asserted before any field is read, because the fields are cut from a record
        // of fixed length.
        ASSERT_EQ(r.size(), 160);
        const QByteArray num = Get(r, hostd::report::FileNum);
        // toInt gives 0 for blanks or letters, so the test for more than zero also rejects a
        // number that is not numeric.
        EXPECT_EQ(num.toInt() > 0 && num.size() == 6, true);
        EXPECT_TRUE(d.users.contains(Get(r, hostd::report::User)));
        const QByteArray date = Get(r, hostd::report::FileDate);
        EXPECT_TRUE(QDate::fromString(QString::fromLatin1(date), "yyyyMMdd").isValid()) << date.constData();
        EXPECT_GE(date, first);
        EXPECT_LE(date, QByteArray("20261130"));
        EXPECT_TRUE(QTime::fromString(QString::fromLatin1(Get(r, hostd::report::FileTime)), "HH:mm:ss").isValid());
        ready.insert(Get(r, hostd::report::Ready));
        printed.insert(Get(r, hostd::report::Printed));
        pdf.insert(Get(r, hostd::report::PdfFlag));
        missing.insert(Get(r, hostd::report::PFileMissing));
        const auto content = d.ReportContent(r);
        // A report flagged missing must yield no content at all. Every other one must have content
        // whose line count agrees with the binary count in its record.
        if (Get(r, hostd::report::PFileMissing) == "Y") {
            EXPECT_FALSE(content);
        } else {
            ASSERT_TRUE(content) << num.constData();
            EXPECT_EQ(hostd::GetBigEndian(r, hostd::report::LineCount), uint32_t(content->Count()));
            // Reports start with a page heading that carries "PAGE n".
            bool paged = false;
            // The search ends at the first heading or after 40 lines, whichever comes first; qMin
            // keeps the index in range for a shorter report.
            for (qint64 i = 0; i < qMin<qint64>(content->Count(), 40) && !paged; ++i)
                paged = content->Line(i).startsWith('1') && content->Line(i).contains("PAGE ");
            EXPECT_TRUE(paged) << num.constData();
        }
    }
    EXPECT_EQ(ready, (QSet<QByteArray>{"F", "N", " ", "E"}));
    EXPECT_EQ(printed, (QSet<QByteArray>{"Y", "N"}));
    EXPECT_EQ(pdf, (QSet<QByteArray>{"Y", "N"}));
    EXPECT_EQ(missing, (QSet<QByteArray>{"Y", "N"}));
    QSet<QByteArray> descs;
    for (const QByteArray& j : d.joblists) {
        ASSERT_EQ(j.size(), 167);
        const QByteArray owner = Get(j, hostd::job::Owner);
        bool owned = false;
        // The dot is part of the prefix, so a user AB does not match an owner that starts with
        // "ABC.". The padding must be trimmed first or the dot would never follow the name.
        for (const QByteArray& u : d.users)
            owned = owned || owner.startsWith(u.trimmed() + ".");
        EXPECT_TRUE(owned) << owner.constData();
        // Only validity is checked. Qt places a two-digit year in the 1900s by default, so this
        // date cannot be compared with the range used for the reports.
        EXPECT_TRUE(QDate::fromString(QString::fromLatin1(Get(j, hostd::job::ListDate)), "MM/dd/yy").isValid());
        const auto content = d.JobContent(j);
        ASSERT_TRUE(content);
        // Here the count is padded text, unlike the big-endian count of a report, so it is trimmed
        // before it is converted.
        EXPECT_EQ(Get(j, hostd::job::Lines).trimmed().toLongLong(), content->Count());
        descs.insert(Get(j, hostd::job::FileDesc).trimmed());
    }
    EXPECT_TRUE(descs.contains("$STDLIST"));
    EXPECT_GT(descs.size(), 1);
    for (const QByteArray& p : d.printers)
        EXPECT_EQ(p.size(), 90);
    // The settings server reads the seed written for the same district.
    QTemporaryDir sdir;
    const auto store = suited::Store::Create(sdir.filePath("s.db"));
    ASSERT_TRUE(store);
    QString seedError;
    ASSERT_TRUE(hostd::WriteSuitedSeed({dir.filePath("d"), hostd::HostKind::Mpe, 5, QDate(2026, 11, 30)},
                                       sdir.filePath("seed.json"), &seedError));
    // An import failure shows as an exception; what ends up in the store is not compared.
    EXPECT_NO_THROW(suited::ImportSeed(*store, hostd::DataFolder::ReadFile(sdir.filePath("seed.json"))));
}

// Which carriage-control forms a set of lines holds.
QSet<QByteArray> FormsIn(const QList<QByteArray>& lines, hostd::HostKind kind) {
    QSet<QByteArray> forms;
    // The marker byte that opens a raw record depends on the kind. The same byte without the rest
    // of the raw header counts as a plain single-spacing code further down, which is why the raw
    // test comes first.
    const uchar marker = kind == hostd::HostKind::Nebu ? 128 : 208;
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArray& l = lines[i];
        if (l.isEmpty())
            continue;
        const uchar code = uchar(l[0]);
        // The size test must lead, since it keeps the reads of bytes 1, 5 and 6 within the line.
        if (l.size() >= 7 && code == marker && uchar(l[1]) == 255 && l.mid(2, 3) == "ZRV") {
            // The length is two bytes, high byte first, and counts only what follows the seven
            // header bytes: 0x01 0x2C means 300, so the line has 307 bytes. The uchar casts keep
            // bytes above 127 from turning negative.
            const int n = (uchar(l[5]) << 8) | uchar(l[6]);
            EXPECT_EQ(n, l.size() - 7);
            forms.insert("raw");
            continue;
        }
        // One control form at most is taken from the first byte. The tests after this chain stand
        // alone, so one line can add several forms.
        if (code >= 129 && code <= 191)
            forms.insert("advance");
        else if (code == '1')
            forms.insert(l.mid(1).trimmed().isEmpty() ? "empty-eject" : "eject");
        else if (code == 0 || code == 32 || code == 128 || code == 208)
            forms.insert("single-" + QByteArray::number(code));
        if (l.toLower().contains("&f4x"))
            forms.insert("macro");
        if (l.contains('\x1b'))
            forms.insert("escape");
        if (i < 3 && l.contains("TABLE"))
            forms.insert("table");
        // The control byte is searched too, so a line led by byte 0 counts as both "single-0" and
        // "nul".
        if (l.contains('\0'))
            forms.insert("nul");
    }
    return forms;
}

TEST(HostdGenerator, EveryCarriageControlFormOfEachKind) {
    for (hostd::HostKind kind : {hostd::HostKind::Mpe, hostd::HostKind::Nebu}) {
        QTemporaryDir dir;
        ASSERT_TRUE(MakeSmallDemo(dir.filePath("d"), kind, 30));
        hostd::DataFolder d(dir.filePath("d"));
        QString e;
        ASSERT_TRUE(d.Load(&e));
        EXPECT_EQ(d.kind, kind);
        QSet<QByteArray> all;
        for (const QByteArray& r : d.reports) {
            const auto content = d.ReportContent(r);
            // Reports without content and those over 2000 lines are passed over, so the forms must
            // turn up among the shorter ones.
            if (!content || content->Count() > 2000)
                continue;
            QList<QByteArray> lines;
            for (qint64 i = 0; i < content->Count(); ++i)
                lines.append(content->Line(i));
            all += FormsIn(lines, kind);
        }
        QSet<QByteArray> expected = {"raw", "advance", "eject", "empty-eject", "single-0", "single-32",
                                     "single-128", "single-208", "escape", "table", "nul"};
        if (kind == hostd::HostKind::Mpe)
            expected.insert("macro");
        // The check goes one way: each expected form must occur, while a form beyond the expected
        // ones does not fail the test.
        for (const QByteArray& f : expected)
            EXPECT_TRUE(all.contains(f)) << f.constData() << " kind " << int(kind);
    }
}

TEST(HostdGenerator, RecipesStreamTheSameLinesEachTime) {
    hostd::Recipe r{hostd::ReportType::Checks, hostd::HostKind::Nebu, 1000000, 77, "CHECKS"};
    const QByteArray encoded = hostd::EncodeRecipe(r);
    hostd::Recipe back;
    ASSERT_TRUE(hostd::DecodeRecipe(encoded, &back));
    const hostd::RecipeContent a(r), b(back);
    EXPECT_EQ(a.Count(), 1000000);
    const qint64 perPage = hostd::kLinesPerPage;
    // The indexes sit where paging could go wrong: the first two lines, both sides of the first
    // page break, one far inside and the very last.
    for (qint64 i : {qint64(0), qint64(1), perPage - 1, perPage, qint64(123456), qint64(999999)})
        EXPECT_EQ(a.Line(i), b.Line(i)) << i;
    EXPECT_TRUE(a.Line(perPage).startsWith("1"));
    EXPECT_FALSE(a.Line(perPage - 1).startsWith("1"));
    // "PAGE" and the number right-aligned in a fixed field, as host reports head their pages.
    EXPECT_TRUE(a.Line(perPage).endsWith("PAGE     2"));
    // These numbers fit 55 lines a page: 18181 * 55 = 999955 is the index of the line that opens
    // page 18182, and the remaining 45 lines fall on that page.
    EXPECT_TRUE(a.Line(18181 * perPage).endsWith("PAGE 18182"));
    EXPECT_EQ(hostd::LastPage(r), 18182);
    EXPECT_TRUE(a.Line(999999).size() <= a.OwnWidth());
    // Stored lines keep every byte, line feeds and length bytes included.
    const QList<QByteArray> lines = {QByteArray("\x81\n\r\0x", 5), {}, QByteArray(300, '\xff')};
    // The explicit size 5 keeps the zero byte and the x after it. The empty line and the 300-byte
    // one test the lengths, as 300 does not fit in one byte.
    QList<QByteArray> decoded;
    ASSERT_TRUE(hostd::DecodeLines(hostd::EncodeLines(lines), &decoded));
    EXPECT_EQ(decoded, lines);
    // The length announces five bytes but only two follow, so decoding must fail. The literal is
    // split because "\x05ab" would be read as one long hex escape.
    EXPECT_FALSE(hostd::DecodeLines(QByteArray("\x00\x05" "ab", 4), &decoded));
}

// The number in the last page heading of a content ("PAGE" and the number right-aligned
// in six characters), 0 when it has none.
qint64 LastHeadingNumber(const hostd::Content& content) {
    // Walking backwards makes the first match the last heading.
    for (qint64 i = content.Count() - 1; i >= 0; --i) {
        const QByteArray line = content.Line(i);
        const qsizetype at = line.lastIndexOf("PAGE");
        // The line must end right after the number field, so body text that merely mentions PAGE
        // is not taken for a heading. From "PAGE    12" the six characters after the word give 12.
        if (line.startsWith('1') && at >= 0 && line.size() == at + 4 + hostd::kPageNumberWidth)
            return line.mid(at + 4).trimmed().toLongLong();
    }
    return 0;
}

// What a new user meets first: the signed-on user's newest files work, the states that
// fail on purpose follow them within the months the program lists at first, each named so
// in its title; and the district keeps its word elsewhere: every PDF flag has its PDF,
// every page heading its number, every report's job its listing (but the one whose
// listing is gone). A district where that user has files to spare, and a small one.
TEST(HostdGenerator, TheSignedOnUsersFirstFilesWorkAndTheFailuresComeAfterThem) {
    struct Case {
        int users, reports, jobs;
        int working;  // the first rows that work, at the least
    };
    // The second district averages only 200 / 40 = 5 reports a user, yet the signed-on user must
    // list at least 6, so an even share would not be enough.
    for (const Case& c : {Case{10, 800, 160, 25}, Case{40, 200, 40, 1}}) {
        SCOPED_TRACE(c.reports);
        QTemporaryDir dir;
        hostd::DemoOptions o;
        o.dir = dir.filePath("d");
        o.kind = hostd::HostKind::Mpe;
        o.seed = 3;
        o.endDate = QDate(2026, 11, 30);
        o.users = c.users;
        o.reports = c.reports;
        o.jobs = c.jobs;
        o.bigLines = 2500;
        o.bigPdfBytes = 2000;
        QString error;
        ASSERT_TRUE(hostd::MakeDemo(o, &error)) << error.toStdString();
        hostd::DataFolder d(o.dir);
        ASSERT_TRUE(d.Load(&error)) << error.toStdString();

        QSet<QByteArray> listedJobs;
        for (const QByteArray& j : d.joblists) {
            EXPECT_TRUE(Get(j, hostd::job::SpoolFileId).startsWith("#O")) << Get(j, hostd::job::SpoolFileId).constData();
            // Only a $STDLIST entry makes a job count as listed; its other spool files do not.
            if (Get(j, hostd::job::FileDesc).trimmed() == "$STDLIST")
                listedJobs.insert(Get(j, hostd::job::JobNumber).trimmed());
        }
        QList<QByteArray> owners;
        for (const QByteArray& r : d.reports) {
            // One entry is added per report, so a user appears as often as they own files.
            owners.append(Get(r, hostd::report::User));
            const QByteArray num = Get(r, hostd::report::FileNum);
            const QByteArray title = Get(r, hostd::report::ReportTitle);
            SCOPED_TRACE(num.constData());
            if (Get(r, hostd::report::PdfFlag) == "Y") {
                EXPECT_TRUE(QFile::exists(o.dir + "/pdfs/P0" + num + ".pdf"));
            }
            // Missing is tested first, so a report that is both missing and not ready needs only
            // the missing title.
            if (Get(r, hostd::report::PFileMissing) == "Y") {
                EXPECT_TRUE(title.startsWith("MISSING ON HOST")) << title.constData();
            } else if (Get(r, hostd::report::Ready) != "F") {
                EXPECT_TRUE(title.startsWith("NOT READY")) << title.constData();
            }
            // This holds both ways: a listed job must not carry the "NO $STDLIST" title, and an
            // unlisted one must.
            EXPECT_EQ(listedJobs.contains(Get(r, hostd::report::JobNum).trimmed()), !title.startsWith("NO $STDLIST"));
            const auto content = d.ReportContent(r);
            if (content && content->Count() < 2000) {
                // A report without any heading gives 0, so its record must hold 0 as well.
                EXPECT_EQ(LastHeadingNumber(*content), hostd::GetBigEndian(r, hostd::report::EndNum));
            }
        }

        // The signed-on user's files of the months listed at first, newest first.
        const QByteArray own = hostd::DemoSignedOnUser(d.users, owners);
        // The added day makes the span start just after the same day of the earlier month. With a
        // look-back of two months, 30 September plus one day gives "20261001".
        const QByteArray from = o.endDate.addMonths(-hostd::kDemoLookBackMonths).addDays(1).toString("yyyyMMdd").toLatin1();
        QList<QByteArray> listed;
        for (const QByteArray& r : d.reports)
            if (Get(r, hostd::report::User).trimmed() == own && Get(r, hostd::report::FileDate) >= from)
                listed.append(r);
        std::stable_sort(listed.begin(), listed.end(), [](const QByteArray& a, const QByteArray& b) {
            // Date and time both have fixed widths, so the joined text sorts as one timestamp, and
            // the greater-than puts the newest first. Files of the same second keep their folder
            // order.
            return Get(a, hostd::report::FileDate) + Get(a, hostd::report::FileTime) >
                   Get(b, hostd::report::FileDate) + Get(b, hostd::report::FileTime);
        });
        // The five extra rows are the least that the checks at the end need: two NOT READY and one
        // of each other failure. The assertion also keeps the index of the next loop in range.
        ASSERT_GE(listed.size(), c.working + 5);
        int pdfs = 0;
        for (int k = 0; k < c.working; ++k) {
            const QByteArray& r = listed[k];
            SCOPED_TRACE(Get(r, hostd::report::FileNum).constData());
            EXPECT_EQ(Get(r, hostd::report::Ready), "F");
            EXPECT_EQ(Get(r, hostd::report::PFileMissing), "N");
            EXPECT_GE(hostd::GetBigEndian(r, hostd::report::EndNum), 2u);
            EXPECT_TRUE(listedJobs.contains(Get(r, hostd::report::JobNum).trimmed()));
            pdfs += Get(r, hostd::report::PdfFlag) == "Y";
        }
        // Integer division asks for 8 PDFs among 25 rows and for none in the small district, where
        // 1 / 3 is 0.
        EXPECT_GE(pdfs, c.working / 3);
        QStringList after;
        for (qsizetype k = c.working; k < listed.size(); ++k)
            after << QString::fromLatin1(Get(listed[k], hostd::report::ReportTitle));
        // Escaping matters for "NO $STDLIST", where a bare dollar sign would mean the end of the
        // text and never match.
        for (const char* words : {"NOT READY", "MISSING ON HOST", "NO PDF", "NO $STDLIST"})
            EXPECT_FALSE(after.filter(QRegularExpression("^" + QRegularExpression::escape(words) + " ")).isEmpty())
                << words << " in " << after.join(" | ").toStdString();
        EXPECT_GE(after.filter(QRegularExpression("^NOT READY ")).size(), 2);
    }
}

}  // namespace
