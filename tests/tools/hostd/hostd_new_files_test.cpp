// New files while the daemon runs: it takes index files that were replaced on disk, and
// `hostd --add-report` adds a report file to a district the way a host would.
#include "HostdHarness.h"
#include "TestSupport.h"

#include "hostd/Content.h"
#include "hostd/DataFolder.h"
#include "hostd/Generator.h"
#include "hostd/Records.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

using namespace hostdtest;
using hostd::Get;

namespace {

// The code stays -1 when the process did not finish in time or did not exit normally. A refusal
// test accepts a code other than 0, so it also checks the text in err, which is empty after a
// timeout.
struct Outcome {
    int code = -1;
    QByteArray out, err;
};

// `hostd --add-report DIR ...`, as a test or the demo runs it.
Outcome AddReport(const QString& dir, const QStringList& extra = {}) {
    QProcess p;
    p.start(HostdProgram(), QStringList{"--add-report", dir} + extra);
    Outcome r;
    // A process that cannot be started ends up here as well as one that runs past 30 seconds. The
    // second wait lets the killed process end before p is destroyed.
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished(5000);
        return r;
    }
    // After a crash QProcess gives no meaningful exit code, so a crash is mapped to -1 and cannot
    // pass for success.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    testsupport::ExpectNoSanitizerFinding(r.err, "hostd --add-report");
    return r;
}

// Reads the folder from disk into a separate object, so a test can keep one as the state before a
// change and load another afterwards. The check is an EXPECT because a gtest ASSERT cannot be used
// in a function that returns a value.
hostd::DataFolder Load(const QString& dir) {
    hostd::DataFolder d(dir);
    QString e;
    EXPECT_TRUE(d.Load(&e)) << qPrintable(e);
    return d;
}

// Compares the numbers as bytes, which gives numeric order only because they are padded with zeros
// to one width: "001009" sorts before "001010". A folder with no reports gives an empty result.
QByteArray HighestFileNumber(const hostd::DataFolder& d) {
    QByteArray n;
    for (const QByteArray& r : d.reports)
        n = qMax(n, Get(r, hostd::report::FileNum));
    return n;
}

// Keeps the six-digit form that the index and the command's output use: "001041" with step 2
// becomes "001043".
QByteArray Next(const QByteArray& fileNumber, int step = 1) {
    return QByteArray::number(fileNumber.toInt() + step).rightJustified(6, '0');
}

// The result points into the caller's list, so that list must outlive it and stay unmodified. On a
// temporary list it may only be tested for null within the same statement.
const QByteArray* FindReport(const QList<QByteArray>& records, const QByteArray& number) {
    for (const QByteArray& r : records)
        if (Get(r, hostd::report::FileNum) == number)
            return &r;
    return nullptr;
}

// The records of a list's data replies; the user list's first one begins with its count.
QList<QByteArray> Records(const std::vector<Reply>& rs) {
    QList<QByteArray> out;
    bool first = true;
    for (const Reply& r : rs) {
        if (r["status"] != "02")
            continue;
        QByteArray text = r.info;
        // The 16 bytes cut here are a label and a four-digit count, not a user. The flag is
        // cleared only after a data reply, so a start reply ahead of it does not use it up.
        if (r["cmd"] == "03" && first)
            text = text.mid(16);
        first = false;
        // The record boundaries come from the reply's own header. The size check catches a header
        // that disagrees with the data, which would otherwise shift the later records.
        const int w = r["RecordWidth"].toInt();
        const int n = r["RecordCount"].toInt();
        EXPECT_EQ(text.size(), qsizetype(w) * n) << r.Code().constData();
        for (int i = 0; i < n; ++i)
            out.append(text.mid(qsizetype(i) * w, w));
    }
    return out;
}

// Lists compared without printing every byte of them on a failure.
::testing::AssertionResult Same(const QList<QByteArray>& got, const QList<QByteArray>& want) {
    if (got == want)
        return ::testing::AssertionSuccess();
    // When one list is the beginning of the other, the loop stops at the shorter one's size.
    // value() then prints an empty record instead of reading past the end of got.
    qsizetype at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at])
        ++at;
    return ::testing::AssertionFailure() << got.size() << " records, " << want.size() << " expected; first difference at "
                                         << at << ": \"" << got.value(at).constData() << "\"";
}

// Has the form of an index record's date and time joined, such as "2026113009:05:07". The width is
// fixed, so comparing the bytes compares the times, to the second.
QByteArray Stamp(const QDateTime& t) { return t.toString("yyyyMMddHH:mm:ss").toLatin1(); }

class HostdNewFiles : public ::testing::Test {
protected:
    // The demo data has to exist before the daemon starts on it, and the daemon has to run before
    // the client can ask for its port. A failed ASSERT here keeps the test body from running.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        data_ = dir_.filePath("d");
        // Its files end on 2026-11-30, before the clock: a new file dated now is the newest.
        ASSERT_TRUE(MakeSmallDemo(data_, hostd::HostKind::Mpe, 40));
        ASSERT_TRUE(hostd_.Start(data_)) << qPrintable(hostd_.Error());
        ASSERT_TRUE(c_.Connect(hostd_.Port()));
        ASSERT_TRUE(c_.Handshake());
    }
    // Asks for the new-files mark: 16 bytes of date and time, then the six-digit file number. With
    // no reply the result is empty, which fails a later comparison instead of crashing.
    QByteArray Mark() {
        c_.Send(Fields("07", "01", "01"), "ANYONE  ");
        const auto r = c_.Next();
        EXPECT_TRUE(r && r->Code() == "07/01/03");
        return r ? r->info : QByteArray();
    }
    // Reads up to either closing status, 03 or 04, so a request that ends with 04 also returns,
    // with whatever records came before it.
    QList<QByteArray> List(const QByteArray& cmd, const QByteArray& message) {
        c_.Send(Fields(cmd, "00", "00"), message);
        return Records(c_.Until({cmd + "/00/03", cmd + "/00/04"}));
    }
    // Counts log entries by type and by how their detail text begins, so text after the file name
    // does not matter.
    int Events(const char* type, const QString& file) const {
        int n = 0;
        for (const QJsonObject& o : hostd_.Log())
            n += o["type"] == type && o["detail"].toString().startsWith(file);
        return n;
    }
    QString Path(const char* name) const { return QDir(data_).filePath(name); }

    // Members are destroyed in reverse order: the client and the daemon go before the temporary
    // folder they work on is removed.
    QTemporaryDir dir_;
    QString data_;
    Hostd hostd_;
    Client c_;
};

TEST_F(HostdNewFiles, AnAddedReportRaisesTheMarkAndIsListedWithItsJob) {
    const hostd::DataFolder before = Load(data_);
    // The second user, because the command falls back to the first one: a --user that was ignored
    // would show up here.
    const QByteArray user = before.users[1];
    const QByteArray markBefore = Mark();
    const QList<QByteArray> listedBefore = List("04", user);

    const QDateTime from = QDateTime::currentDateTime();
    // The user named in another case than users.txt's.
    const Outcome run = AddReport(data_, {"--user", QString::fromLatin1(user.trimmed().toLower()), "--lines", "30",
                                      "--title", "NEW FILE ONE", "--seed", "7"});
    // The two times bracket the run. Stamps hold whole seconds, so the file's stamp may equal
    // either bound and the comparisons below include both.
    const QDateTime to = QDateTime::currentDateTime();
    ASSERT_EQ(run.code, 0) << run.err.constData();
    const QByteArray number = Next(HighestFileNumber(before));
    EXPECT_EQ(run.out, number + "\n");

    const QByteArray markAfter = Mark();
    EXPECT_GT(markAfter, markBefore);
    // The mark's last six bytes are the file number, so this shows that the new report itself is
    // now the newest.
    EXPECT_EQ(markAfter.right(6), number);

    const QList<QByteArray> listed = List("04", user);
    const QByteArray* rec = FindReport(listed, number);
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->size(), hostd::report::kWidth);
    // The record holds the name as users.txt has it, with its case and padding, although the
    // command got it trimmed and in lower case.
    EXPECT_EQ(Get(*rec, hostd::report::User), user);
    EXPECT_EQ(Get(*rec, hostd::report::ReportTitle).trimmed(), "NEW FILE ONE");
    EXPECT_EQ(hostd::GetBigEndian(*rec, hostd::report::LineCount), 30u);
    EXPECT_EQ(Get(*rec, hostd::report::Printed), "N");
    EXPECT_EQ(Get(*rec, hostd::report::PFileMissing), "N");
    const QByteArray stamp = Get(*rec, hostd::report::FileDate) + Get(*rec, hostd::report::FileTime);
    EXPECT_GE(stamp, Stamp(from));
    EXPECT_LE(stamp, Stamp(to));
    EXPECT_EQ(markAfter, stamp + number);
    // The removal works on a copy, because rec points into listed and is still needed further
    // down.
    QList<QByteArray> rest = listed;
    rest.removeAll(*rec);
    EXPECT_TRUE(Same(rest, listedBefore));

    // Its job's listing, dated with it.
    const QByteArray jobNumber = Get(*rec, hostd::report::JobNum).trimmed();
    const QByteArray* listing = nullptr;
    const QList<QByteArray> jobs = List("06", user);
    for (const QByteArray& j : jobs)
        if (Get(j, hostd::job::JobNumber).trimmed() == jobNumber)
            listing = &j;
    ASSERT_TRUE(listing) << jobNumber.constData();
    EXPECT_EQ(Get(*listing, hostd::job::FileDesc).trimmed(), "$STDLIST");
    EXPECT_EQ(Get(*listing, hostd::job::SpoolDate), Get(*rec, hostd::report::FileDate));
    EXPECT_TRUE(Get(*listing, hostd::job::Owner).startsWith(user.trimmed() + "."));

    // The new file comes over the wire: the header lines and its 30 lines.
    c_.Send(Fields("05", "01", "01", {{"ParamD", "0000"}, {"ParamC", "02"}}), "P0" + number);
    auto r = c_.Next();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Code(), "05/01/01");
    // The count includes two header lines ahead of the content: 30 + 2 = 32. Content line i is
    // therefore record i + 2 below.
    EXPECT_EQ(r->info, "32");
    c_.Send(Fields("05", "02", "01", {{"ParamC", "02"}}), "001000");
    const QList<QByteArray> lines = Records(c_.Until({"05/02/03", "05/02/05"}));
    ASSERT_EQ(lines.size(), 32);
    EXPECT_TRUE(lines[0].startsWith(" P0" + number + "."));
    const auto content = Load(data_).ReportContent(*rec);
    ASSERT_TRUE(content);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(lines[i + 2], content->Line(i).leftJustified(content->OwnWidth(), ' ')) << i;

    // The daemon's own change to the index is not taken for a replaced file.
    c_.Send(Fields("05", "06", "01"), number + QByteArray("RETITLED").leftJustified(30, ' '));
    ASSERT_EQ(c_.Next()->Code(), "05/06/03");
    const QList<QByteArray> retitled = List("04", user);
    ASSERT_TRUE(FindReport(retitled, number));
    EXPECT_EQ(Get(*FindReport(retitled, number), hostd::report::ReportTitle).trimmed(), "RETITLED");
    // The single reload belongs to the added report. Retitling also rewrites reports.idx, and a
    // daemon that took its own write for a replaced file would log a second one.
    EXPECT_EQ(Events("reload", "reports.idx"), 1);
    EXPECT_EQ(Events("reload", "joblists.idx"), 1);
}

TEST_F(HostdNewFiles, ATransferStartedBeforeTheChangeKeepsItsContent) {
    const hostd::DataFolder before = Load(data_);
    QByteArray target;
    // Looks for a report stored as a .lines file, since that file is overwritten below. With at
    // least 40 lines, a first window of ten leaves the transfer unfinished.
    for (const QByteArray& r : before.reports)
        if (QFileInfo::exists(before.ReportContentBase(r) + ".lines") && before.ReportContent(r)->Count() >= 40) {
            target = r;
            break;
        }
    ASSERT_FALSE(target.isEmpty());
    // Taken before the file is rewritten, because it is the reference for what the transfer must
    // still deliver.
    const auto old = before.ReportContent(target);
    const QByteArray number = Get(target, hostd::report::FileNum);

    c_.Send(Fields("05", "01", "01", {{"ParamD", "0134"}, {"ParamC", "04"}}), "P0" + number);
    ASSERT_EQ(c_.Next()->Code(), "05/01/01");
    c_.Send(Fields("05", "02", "01", {{"ParamC", "04"}}), "000010");
    QList<QByteArray> got = Records(c_.Until({"05/02/05", "05/02/03"}));
    ASSERT_EQ(got.size(), 10);

    // A new file arrives; the file being sent is then rewritten and dropped from the index.
    ASSERT_EQ(AddReport(data_).code, 0);
    QString e;
    ASSERT_TRUE(hostd::DataFolder::WriteFile(before.ReportContentBase(target) + ".lines",
                                             hostd::EncodeLines({" CHANGED"}), &e));
    // The index is read again after the report was added, so writing it back drops only the target
    // and keeps the new record. A count of 1 confirms that the target was there exactly once.
    QList<QByteArray> index = hostd::SplitRecords(hostd::DataFolder::ReadFile(Path("reports.idx")), 160);
    ASSERT_EQ(index.removeAll(target), 1);
    ASSERT_TRUE(hostd::DataFolder::WriteFile(Path("reports.idx"), hostd::JoinRecords(index, 160), &e));
    ASSERT_FALSE(FindReport(List("04", Get(target, hostd::report::User)), number));  // the change was taken

    // Status 05 goes on with the transfer named by ParamC. The window is far larger than what is
    // left, so the reply has to end with 03, not with another pause.
    c_.Send(Fields("05", "02", "05", {{"ParamC", "04"}}), "999999");
    const auto rs = c_.Until({"05/02/05", "05/02/03"});
    ASSERT_FALSE(rs.empty());
    EXPECT_EQ(rs.back().Code(), "05/02/03");
    got += Records(rs);
    ASSERT_EQ(got.size(), old->Count() + 2);
    for (qint64 i = 0; i < old->Count(); ++i)
        ASSERT_EQ(got[i + 2], old->Line(i).leftJustified(134, ' ').left(134)) << i;
}

TEST_F(HostdNewFiles, ListsFollowTheirFilesAndKeepTheOldOnesWhenAFileIsBad) {
    const hostd::DataFolder d = Load(data_);
    // The report list wants the names of the users it is for, so the padded names are joined into
    // one message. The other two lists take a blank.
    QByteArray everyone;
    for (const QByteArray& u : d.users)
        everyone += u;
    struct Case {
        const char* file;
        QByteArray cmd, message;
        int width;  // 0: lines of text
    };
    const Case cases[] = {
        {"users.txt", "03", " ", 0},
        {"reports.idx", "04", everyone, hostd::report::kWidth},
        {"joblists.idx", "06", " ", hostd::job::kWidth},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.file);
        const QString path = Path(k.file);
        const QByteArray original = hostd::DataFolder::ReadFile(path);
        const QList<QByteArray> all = List(k.cmd, k.message);
        ASSERT_GE(all.size(), 3);
        QString e;

        // Replaced by rename without its first entry: the next request lists the rest.
        const qsizetype cut = k.width ? k.width : original.indexOf('\n') + 1;
        // Cutting at a record or line boundary keeps the file valid. For text, "ANN\nBOB\n" has
        // its first line feed at 3, so 4 bytes go and "BOB\n" stays.
        ASSERT_TRUE(hostd::DataFolder::WriteFile(path, original.mid(cut), &e));
        EXPECT_TRUE(Same(List(k.cmd, k.message), all.mid(1)));

        // A file cut short, or gone: the lists stay, and it is logged once.
        if (k.width)
            ASSERT_TRUE(hostd::DataFolder::WriteFile(path, original.left(original.size() - 7), &e));
        else
            ASSERT_TRUE(QFile::remove(path));
        EXPECT_TRUE(Same(List(k.cmd, k.message), all.mid(1)));
        // Asked a second time on purpose: the file is still bad, but the log may hold only one
        // failure for it.
        EXPECT_TRUE(Same(List(k.cmd, k.message), all.mid(1)));
        EXPECT_EQ(Events("reload-failed", k.file), 1);

        // Put right again, it is taken again.
        ASSERT_TRUE(hostd::DataFolder::WriteFile(path, original, &e));
        // This also restores the folder for the next case, which uses the same daemon and data.
        EXPECT_TRUE(Same(List(k.cmd, k.message), all));
    }
}

// A district without the daemon; the refusals change nothing in it.
class HostdAddReport : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        data_ = dir_.filePath("d");
        ASSERT_TRUE(MakeSmallDemo(data_, hostd::HostKind::Nebu, 30));
    }
    QTemporaryDir dir_;
    QString data_;
};

TEST_F(HostdAddReport, TakesTheNextFreeNumberAndTheFirstUserByDefault) {
    const hostd::DataFolder before = Load(data_);
    const QByteArray last = HighestFileNumber(before);
    // Content that a deleted index entry left behind keeps its number taken.
    QString e;
    // The left-over file occupies the number after the highest in the index. If that is 001030,
    // then 001031 is taken, and the two runs below must get 001032 and 001033.
    ASSERT_TRUE(hostd::DataFolder::WriteFile(QDir(data_).filePath("content/P0" + QString::fromLatin1(Next(last)) + ".lines"),
                                             hostd::EncodeLines({" LEFT OVER"}), &e));
    const Outcome small = AddReport(data_);
    ASSERT_EQ(small.code, 0) << small.err.constData();
    EXPECT_EQ(small.out, Next(last, 2) + "\n");
    const Outcome big = AddReport(data_, {"--lines", "2500"});
    ASSERT_EQ(big.code, 0) << big.err.constData();
    EXPECT_EQ(big.out, Next(last, 3) + "\n");

    const hostd::DataFolder after = Load(data_);
    // New records go at the end, so the old ones must still form the unchanged beginning of both
    // lists. The loop below relies on this to find the added ones.
    EXPECT_TRUE(Same(after.reports.mid(0, before.reports.size()), before.reports));
    EXPECT_TRUE(Same(after.joblists.mid(0, before.joblists.size()), before.joblists));
    ASSERT_EQ(after.reports.size(), before.reports.size() + 2);
    ASSERT_EQ(after.joblists.size(), before.joblists.size() + 2);
    for (int k = 0; k < 2; ++k) {
        const QByteArray& rec = after.reports[before.reports.size() + k];
        const QByteArray& job = after.joblists[before.joblists.size() + k];
        EXPECT_EQ(Get(rec, hostd::report::FileNum), Next(last, 2 + k));
        EXPECT_EQ(Get(rec, hostd::report::User), before.users[0]);
        const auto content = after.ReportContent(rec);
        ASSERT_TRUE(content);
        EXPECT_EQ(hostd::GetBigEndian(rec, hostd::report::LineCount), uint32_t(content->Count()));
        EXPECT_EQ(Get(job, hostd::job::JobNumber).trimmed(), Get(rec, hostd::report::JobNum).trimmed());
        const auto listing = after.JobContent(job);
        ASSERT_TRUE(listing);
        // The job listing holds its line count as padded text, whereas the report record holds it
        // as a big-endian number.
        EXPECT_EQ(Get(job, hostd::job::Lines).trimmed().toLongLong(), listing->Count());
    }
    // A big report is a recipe, as the generator makes them.
    EXPECT_TRUE(QFileInfo::exists(after.ReportContentBase(after.reports.last()) + ".recipe"));
    EXPECT_EQ(after.ReportContent(after.reports.last())->Count(), 2500);
    // A listing is requested by its spool file id, so two added jobs with the same id could not be
    // told apart.
    EXPECT_NE(Get(after.joblists.last(), hostd::job::SpoolFileId),
              Get(after.joblists[after.joblists.size() - 2], hostd::job::SpoolFileId));
}

TEST_F(HostdAddReport, InADistrictDatedAheadOfTheClockTheMarkStillRises) {
    QTemporaryDir ahead;
    hostd::DemoOptions o;
    o.dir = ahead.filePath("d");
    // The newest file is dated 40 days ahead, so a report stamped with the present time would sort
    // below it and leave the mark where it was.
    o.endDate = QDate::currentDate().addDays(40);
    o.users = 3;
    o.reports = 40;
    o.jobs = 40;
    o.bigLines = 2000;
    o.bigPdfBytes = 1000;
    QString e;
    ASSERT_TRUE(hostd::MakeDemo(o, &e)) << qPrintable(e);
    // Builds the mark from the folder: the greatest date, time and number joined, compared as
    // fixed-width text.
    auto mark = [](const hostd::DataFolder& d) {
        QByteArray m;
        for (const QByteArray& r : d.reports)
            m = qMax(m, Get(r, hostd::report::FileDate) + Get(r, hostd::report::FileTime) + Get(r, hostd::report::FileNum));
        return m;
    };
    const QByteArray before = mark(Load(o.dir));
    ASSERT_GT(before, Stamp(QDateTime::currentDateTime()));
    const Outcome run = AddReport(o.dir);
    ASSERT_EQ(run.code, 0) << run.err.constData();
    const QByteArray after = mark(Load(o.dir));
    EXPECT_GT(after, before);
    // The greatest mark must end in the number the command printed, so it was the added report
    // that raised it.
    EXPECT_EQ(after.right(6) + "\n", run.out);
}

// The end page is a 16-bit field the client reads signed: a report of more pages than it
// holds stores the most it can, as a host does, never a number that wraps negative.
TEST_F(HostdAddReport, TheEndPageFieldHoldsWhatItCan) {
    struct Case {
        const char* lines;
        bool pastTheField;  // its last page heading names a page the field cannot hold
    };
    for (const Case& c : {Case{"2500", false}, Case{"2000000", true}}) {
        SCOPED_TRACE(c.lines);
        const Outcome run = AddReport(data_, {"--lines", c.lines});
        ASSERT_EQ(run.code, 0) << run.err.constData();
        const hostd::DataFolder d = Load(data_);
        const QByteArray rec = d.reports.last();
        EXPECT_EQ(hostd::GetBigEndian(rec, hostd::report::LineCount), QByteArray(c.lines).toUInt());
        const auto content = d.ReportContent(rec);
        ASSERT_TRUE(content);
        qint64 lastHeading = 0;
        // Searches backwards for the last page heading and reads the number after its last "PAGE".
        // The loop stops at the first number other than zero, so a long report is not read
        // through.
        for (qint64 i = content->Count() - 1; i >= 0 && lastHeading == 0; --i)
            if (const QByteArray line = content->Line(i); line.startsWith('1') && line.contains("PAGE"))
                lastHeading = line.mid(line.lastIndexOf("PAGE") + 4).trimmed().toLongLong();
        // Checks the test's own premise, that the short report stays within the field and the long
        // one passes it.
        EXPECT_EQ(lastHeading > 32767, c.pastTheField) << lastHeading;
        // Reads the field as the client does, signed. Page 40000 stored as it is would come back
        // as 40000 - 65536 = -25536; the value expected instead is 32767.
        EXPECT_EQ(int16_t(hostd::GetBigEndian(rec, hostd::report::EndNum)), qMin<qint64>(lastHeading, 32767));
    }
}

TEST_F(HostdAddReport, RefusesWithAClearMessageAndChangesNothing) {
    QTemporaryDir other;
    const QString empty = other.filePath("empty");
    ASSERT_TRUE(QDir().mkpath(empty));
    const QString damaged = other.filePath("damaged");
    ASSERT_TRUE(MakeSmallDemo(damaged, hostd::HostKind::Mpe, 10));
    QFile idx(QDir(damaged).filePath("reports.idx"));
    ASSERT_TRUE(idx.open(QIODevice::Append));
    // Thirteen extra bytes leave a file that is not a whole number of records. It is closed before
    // the command runs, so the bytes are on disk by then.
    idx.write("HALF A RECORD");
    idx.close();
    struct Case {
        const char* name;
        QString dir;
        QStringList extra;
        QByteArray says;
    };
    const Case cases[] = {
        {"unknown user", data_, {"--user", "NOBODY"}, "no host user NOBODY"},
        {"empty folder", empty, {}, "is not a district"},
        {"no folder", other.filePath("missing"), {}, "is not a district"},
        {"damaged index", damaged, {}, "not whole records"},
        {"no lines", data_, {"--lines", "0"}, "--lines needs"},
        {"lines not a number", data_, {"--lines", "many"}, "--lines needs"},
        {"title with a control character", data_, {"--title", "A\tB"}, "--title needs"},
        {"title too long", data_, {"--title", QString(31, 'T')}, "--title needs"},
        {"seed not a number", data_, {"--seed", "x"}, "--seed needs"},
    };
    // Takes the bytes of both index files but only the names in the content folder, enough to
    // notice a content file that a refused run left behind.
    auto snapshot = [](const QString& dir) {
        QMap<QString, QByteArray> files;
        for (const char* name : {"reports.idx", "joblists.idx"})
            files.insert(name, hostd::DataFolder::ReadFile(QDir(dir).filePath(name)));
        files.insert("content", QDir(QDir(dir).filePath("content")).entryList(QDir::Files).join(' ').toLatin1());
        return files;
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const auto before = snapshot(k.dir);
        const Outcome run = AddReport(k.dir, k.extra);
        EXPECT_NE(run.code, 0);
        // Standard output carries the new number on success, so a refusal must leave it empty and
        // put its message on standard error.
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_TRUE(run.err.startsWith("hostd: ")) << run.err.constData();
        EXPECT_TRUE(run.err.contains(k.says)) << run.err.constData();
        EXPECT_EQ(snapshot(k.dir), before);
    }
}

}  // namespace
