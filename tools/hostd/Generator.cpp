#include "hostd/Generator.h"

#include "hostd/Content.h"
#include "hostd/DataFolder.h"
#include "hostd/Records.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QtGlobal>
#include <algorithm>
#include <cstdio>
#include <unistd.h>

#ifndef HOSTD_DEFAULT_VERSION
#define HOSTD_DEFAULT_VERSION "0100"
#endif

namespace hostd {

namespace {

struct TypeInfo {
    ReportType type;
    const char* program;
    const char* title;
    const char* group;
};

const TypeInfo kTypes[] = {
    {ReportType::Payroll, "PY100", "PAYROLL REGISTER", "PAYROLL"},
    {ReportType::Checks, "AP300", "ACCOUNTS PAYABLE CHECK REGISTER", "FINANCE"},
    {ReportType::Budget, "GL500", "BUDGET STATUS REPORT", "FINANCE"},
    {ReportType::Attendance, "SA200", "ATTENDANCE SUMMARY BY SCHOOL", "STUDENT"},
    {ReportType::ReportCards, "SG410", "REPORT CARDS", "STUDENT"},
    {ReportType::BusRoster, "TR120", "BUS ROSTER BY ROUTE", "TRANSP"},
};

const char* const kDemoFirstNames[] = {"ANNA", "BRIAN", "CLARA", "DENNIS", "ELENA", "FELIX", "GWEN",
                              "HUGO", "INGRID", "JAMES", "KATJA", "LARS", "MONA", "NILS",
                              "OLGA", "PETER", "RUTH", "SVEN", "TINA", "VIKTOR"};
const char* const kDemoLastNames[] = {"ADLER", "BRANDT", "CARVER", "DOYLE", "EKMAN", "FALK", "GREER",
                             "HALE", "IBSEN", "JUDD", "KERR", "LOWE", "MORAN", "NASH", "ORTIZ",
                             "PRICE", "QUINN", "ROSS", "STONE", "TATE", "UNGER", "VANCE"};

QByteArray Digits(qint64 v, int width) { return QByteArray::number(v).rightJustified(width, '0'); }

QByteArray Time(int seconds) {
    return Digits(seconds / 3600, 2) + ":" + Digits(seconds / 60 % 60, 2) + ":" + Digits(seconds % 60, 2);
}

QByteArray MinimalPdf(const QByteArray& text, int padTo) {
    // A small valid document; the padding comment makes the big one big.
    QByteArray body = "BT /F1 12 Tf 72 720 Td (" + text + ") Tj ET\n";
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    auto obj = [&](const QByteArray& o) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(offsets.size()) + " 0 obj\n" + o + "\nendobj\n";
    };
    obj("<< /Type /Catalog /Pages 2 0 R >>");
    obj("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    obj("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>");
    if (padTo > 0) {
        QByteArray pad;
        pad.reserve(padTo);
        int line = 0;
        while (pad.size() < padTo)
            pad += "% filler line " + Digits(line++, 8) + " of the large demo document\n";
        body = pad + body;
    }
    obj("<< /Length " + QByteArray::number(body.size()) + " >>\nstream\n" + body + "endstream");
    obj("<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype o : offsets)
        pdf += Digits(o, 10) + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// A file that a running daemon may read: written whole and durably, then renamed in.
bool Write(const QString& path, const QByteArray& bytes, QString* error) {
    return DataFolder::WriteFile(path, bytes, error);
}

// A file of a district being made: nobody serves the folder before it is whole, so its
// thousands of files need not each reach the disk before the next is written.
bool WriteNew(const QString& path, const QByteArray& bytes, QString* error) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() && f.flush())
        return true;
    if (error)
        *error = path + ": " + f.errorString();
    return false;
}

using Writer = bool (*)(const QString& path, const QByteArray& bytes, QString* error);

// A job's listing: the job card, its priority, `n` lines of the job's output, the end.
QList<QByteArray> ListingLines(HostKind kind, uint64_t seed, const QByteArray& jobName,
                               const QByteArray& owner, int n) {
    QList<QByteArray> lines;
    lines.append(forms::Single(":JOB " + jobName + "," + owner, 32));
    lines.append(forms::Single(" PRIORITY = DS; INPRI = 8; TIME = UNLIMITED SECONDS", 32));
    const Recipe r{ReportType::JobListing, kind, 0, seed, jobName};
    for (int k = 0; k < n; ++k)
        lines.append(forms::Single(ReportLine(r, 3 + k).mid(1), 32));
    lines.append(forms::Single(" END OF JOB", 32));
    return lines;
}

// A listing's record; `time` is "HH:mm:ss".
QByteArray ListingRecord(const QByteArray& id, const QByteArray& jobNumber, const QByteArray& desc,
                         const char* state, const QByteArray& owner, const QByteArray& jobName,
                         qsizetype lines, const QDate& date, const QByteArray& time) {
    QByteArray rec = Blank(job::kWidth);
    Put(rec, job::SpoolFileId, id);
    Put(rec, job::JobNumber, jobNumber);
    Put(rec, job::FileDesc, desc);
    Put(rec, job::Priority, "8");
    Put(rec, job::Copies, "1");
    Put(rec, job::Device, "LP");
    Put(rec, job::State, state);
    Put(rec, job::Owner, owner);
    Put(rec, job::Lines, QByteArray::number(lines).rightJustified(10));
    Put(rec, job::SpoolDate, date.toString("yyyyMMdd").toLatin1());
    Put(rec, job::SpoolTime, time);
    Put(rec, job::JobName, jobName);
    Put(rec, job::Records, QByteArray::number(lines).rightJustified(7));
    Put(rec, job::Pages, QByteArray::number(1 + lines / 60).rightJustified(5));
    Put(rec, job::ListDate, date.toString("MM/dd/yy").toLatin1());
    Put(rec, job::ListTime, time.left(5));
    return rec;
}

// Writes a report's content under `base`: a recipe from 2000 lines on (a big report costs
// a few bytes), else `first` and the recipe's lines. The number of lines, -1 on failure.
qint64 WriteReportContent(Writer write, const QString& base, const Recipe& recipe, QList<QByteArray> first,
                          QString* error) {
    if (recipe.lines >= 2000)
        return write(base + ".recipe", EncodeRecipe(recipe), error) ? recipe.lines : -1;
    for (qint64 k = 0; k < recipe.lines; ++k)
        first.append(ReportLine(recipe, k));
    return write(base + ".lines", EncodeLines(first), error) ? first.size() : -1;
}

// A report's index record: not printed, not ready, no PDF, its content present, pages 1
// to `lastPage`.
QByteArray ReportRecord(const QByteArray& fileNum, const QByteArray& user, const QByteArray& account,
                        const TypeInfo& t, const QByteArray& jobNumber, const QByteArray& title,
                        qint64 count, qint64 lastPage, const QByteArray& date, const QByteArray& time) {
    QByteArray rec = Blank(report::kWidth);
    Put(rec, report::FileNum, fileNum);
    Put(rec, report::User, user);
    Put(rec, report::Account, account);
    Put(rec, report::Group, t.group);
    Put(rec, report::JobNum, jobNumber);
    Put(rec, report::Program, t.program);
    Put(rec, report::ProgramTitle, t.title);
    Put(rec, report::ReportTitle, title);
    PutBigEndian(rec, report::BeginNum, 1);
    // The client reads the page fields as signed 16-bit numbers: a longer report keeps the most
    // they hold, as a host does.
    PutBigEndian(rec, report::EndNum, uint32_t(qBound(qint64(1), lastPage, qint64(32767))));
    PutBigEndian(rec, report::LineCount, uint32_t(count));
    Put(rec, report::Printed, "N");
    Put(rec, report::Ready, "N");
    PutBigEndian(rec, report::HostValue, 0);
    Put(rec, report::PdfFlag, "N");
    Put(rec, report::PFileMissing, "N");
    Put(rec, report::FileDate, date);
    Put(rec, report::FileTime, time);
    return rec;
}

// A report title of 30 characters at most: the words in front (a state that fails on
// purpose says so there), the report type's title, the month.
QByteArray ReportTitleOf(const QByteArray& words, const TypeInfo& t, const QDate& day) {
    const QByteArray month = day.toString("yyyy-MM").toLatin1();
    const QByteArray front = words.isEmpty() ? QByteArray(t.title).left(18) : words + " " + t.title;
    return front.left(report::ReportTitle.width - 1 - month.size()).trimmed() + " " + month;
}

// One report file of the demo as planned before anything is written.
struct PlannedReport {
    int type = 0;            // into kTypes
    int job = 0;             // into the jobs
    qint64 lines = 0;        // the recipe's lines
    bool sampler = false;    // the carriage-control sampler comes first
    char ready = 'F';
    bool printed = false;
    bool pdf = false;
    bool missing = false;
    QByteArray words;        // the title's words for a state that fails on purpose
};

// The sampler's page heading, in the column and field of the report lines' own.
QByteArray SamplerHeading(int page) {
    return QByteArray(" DISTRICT SAMPLE REPORT").leftJustified(110, ' ') + "PAGE" +
           QByteArray::number(page).rightJustified(kPageNumberWidth);
}

// Of a state that fails on purpose, the words its report title begins with.
QByteArray FailureWords(const PlannedReport& p) {
    if (p.missing)
        return "MISSING ON HOST";
    if (p.ready != 'F')
        return "NOT READY";
    return {};
}

}  // namespace

QByteArray DemoSignedOnUser(const QList<QByteArray>& users, const QList<QByteArray>& ownerOfEachReport) {
    if (users.isEmpty())
        return {};
    QHash<QByteArray, int> files;
    for (const QByteArray& owner : ownerOfEachReport)
        ++files[owner.trimmed()];
    QByteArray own = users.first().trimmed();
    for (const QByteArray& u : users)
        if (files.value(u.trimmed()) > files.value(own))
            own = u.trimmed();
    return own;
}

QByteArray SuiteUserOf(const QByteArray& hostUser) { return "demo." + hostUser.trimmed().toLower(); }

QList<QByteArray> FormSampler(HostKind kind, uint64_t seed) {
    Rng rng(seed);
    QList<QByteArray> l;
    l.append(forms::Single(" TABLE OF CONTENTS", 32));  // a TABLE heading: no page break first
    l.append(forms::Advance(0, " SECTION 1 ........ PAGE 1"));
    l.append(forms::Eject(SamplerHeading(1)));
    l.append(forms::Advance(1, " ADVANCE ONE LINE"));
    l.append(forms::Advance(2, " ADVANCE TWO LINES"));
    l.append(forms::Advance(0, " ADVANCE NONE"));
    l.append(forms::Single(" SINGLE CODE 0", 0));
    l.append(forms::Single(" SINGLE CODE 32", 32));
    l.append(forms::Single(" SINGLE CODE 128", 128));
    l.append(forms::Single(" SINGLE CODE 208", 208));
    // A raw sequence whose length bytes hold a line feed (0x010A = 266).
    QByteArray seq = "\x1b&l1O\x1b(s0p16.66h8.5v0s0b0T";
    while (seq.size() < 266)
        seq += char(uint8_t(0x20 + rng.Below(95)));
    l.append(forms::Raw(kind, seq));
    l.append(forms::Advance(0, " AFTER RAW SEQUENCE"));
    if (kind == HostKind::Mpe) {
        l.append(forms::Macro());
        l.append(forms::Advance(1, " AFTER MACRO"));
    }
    l.append(forms::Escape(" ESCAPE IN LINE"));
    l.append(forms::Eject(""));  // an empty page eject
    l.append(forms::Escape(" ESCAPE AFTER EJECT"));
    l.append(forms::Advance(0, QByteArray(" NUL\0INSIDE", 11)));
    l.append(forms::Eject(SamplerHeading(kSamplerPages)));
    l.append(forms::Advance(0, " \xC9L\xC8VE M\xDCLLER 100\x80"));  // bytes above 127
    return l;
}

bool MakeDemo(const DemoOptions& o, QString* error) {
    const QDir dir(o.dir);
    for (const char* sub : {"", "content", "formats", "commands", "pdfs"})
        if (!QDir().mkpath(dir.filePath(sub))) {
            if (error)
                *error = "cannot create " + dir.filePath(sub);
            return false;
        }
    Rng rng(o.seed);
    const QDate end = o.endDate.isValid() ? o.endDate : QDate(2026, 12, 1);
    const QDate start = end.addMonths(-14);
    const int span = int(start.daysTo(end)) + 1;
    auto dateOf = [&](int dayIndex) { return start.addDays(dayIndex).toString("yyyyMMdd").toLatin1(); };

    // Users: initial and surname, unique, at most 8 characters.
    QList<QByteArray> users;
    while (users.size() < o.users) {
        QByteArray u = QByteArray(rng.Pick(kDemoFirstNames)).left(1) + QByteArray(rng.Pick(kDemoLastNames)).left(7);
        if (users.contains(u))
            u = u.left(6) + Digits(users.size(), 2);
        if (!users.contains(u))
            users.append(u);
    }
    QByteArray usersTxt;
    for (const QByteArray& u : users)
        usersTxt += u + "\n";

    const QByteArray info = Pad("SKARNEL DEMO HOST " + KindText(o.kind) + " SEED " +
                                    QByteArray::number(qulonglong(o.seed)), 47);
    const QByteArray conf = "kind=" + KindText(o.kind) + "\nversion=" HOSTD_DEFAULT_VERSION "\ninfo=" + info + "\n";
    if (!WriteNew(dir.filePath("host.conf"), conf, error) || !WriteNew(dir.filePath("users.txt"), usersTxt, error))
        return false;

    // Jobs: each with a $STDLIST and sometimes an OUT file; reports belong to jobs.
    struct Job {
        QByteArray user, number, name;
        int day = 0, seconds = 0;
        QList<int> listingLines;  // of its $STDLIST and its OUT file, when it has one
    };
    QList<Job> jobs;
    for (int j = 0; j < o.jobs; ++j) {
        Job job;
        job.user = users[rng.Below(int(users.size()))];
        job.number = QByteArray(j % 9 == 8 ? "S" : "J") + QByteArray::number(1000 + j);
        job.name = QByteArray(kTypes[j % 6].program) + "J";
        job.day = j * span / qMax(1, o.jobs);
        job.seconds = 6 * 3600 + rng.Below(14 * 3600);
        for (int f = 0; f < (j % 4 == 0 ? 2 : 1); ++f)
            job.listingLines.append(3 + rng.Below(60));
        jobs.append(job);
    }

    // Report files, planned first: which of them the signed-on user sees first decides
    // where the states that fail on purpose go. Every state comes up across the district,
    // its report title saying so; a few reports are big recipes.
    QList<PlannedReport> plan;
    QList<QByteArray> owners;
    for (int i = 0; i < o.reports; ++i) {
        PlannedReport p;
        p.type = i % 6;
        p.job = (i * 7 + rng.Below(3)) % int(jobs.size());
        p.lines = 4 + rng.Below(i % 10 == 0 ? 400 : 90);
        if (i == 3)
            p.lines = o.bigLines;
        else if (i == 9)
            p.lines = qMin<qint64>(o.bigLines, 100000);
        else if (i == 15)
            p.lines = qMin<qint64>(o.bigLines, 20000);
        p.sampler = i % 5 == 1;
        p.printed = i % 3 == 0;
        p.pdf = i % 4 == 0;
        p.ready = i % 10 == 7 ? 'N' : i % 20 == 13 ? ' ' : i % 40 == 19 ? 'E' : 'F';
        p.missing = p.ready == 'F' && i % 25 == 11;
        plan.append(p);
        owners.append(jobs[p.job].user);
    }

    // The signed-on user's files as the report grid lists them, newest first; files of one
    // job stay together. Its first screenful and more (whole jobs) open, print and convert:
    // ready, on the host, a few pages each, every third with its PDF. Then one of each
    // state that fails on purpose, still within the months the program lists at first.
    const QByteArray own = DemoSignedOnUser(users, owners);
    QList<int> order;
    for (int i = 0; i < plan.size(); ++i)
        if (owners[i].trimmed() == own)
            order.append(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const Job& ja = jobs[plan[a].job];
        const Job& jb = jobs[plan[b].job];
        if (ja.day != jb.day)
            return ja.day > jb.day;
        if (ja.seconds != jb.seconds)
            return ja.seconds > jb.seconds;
        if (plan[a].job != plan[b].job)
            return plan[a].job > plan[b].job;
        return a < b;
    });
    constexpr int kFirstRows = 25;
    constexpr int kOnPurpose = 5;
    const int listedFrom = int(start.daysTo(end.addMonths(-kDemoLookBackMonths))) + 1;
    qsizetype listed = 0;
    for (int i : order)
        listed += jobs[plan[i].job].day >= listedFrom;
    const qsizetype limit = qMax<qsizetype>(0, listed - kOnPurpose);
    qsizetype working = qMin<qsizetype>(kFirstRows, limit);
    while (working > 0 && working < limit && plan[order[working]].job == plan[order[working - 1]].job)
        ++working;
    for (qsizetype k = 0; k < working; ++k) {
        PlannedReport& p = plan[order[k]];
        Rng pages(Mix(o.seed, 700000 + uint64_t(order[k])));
        p.lines = 2 * kLinesPerPage + pages.Below(5 * kLinesPerPage);
        p.ready = 'F';
        p.missing = false;
        p.pdf = k % 3 == 0;
        p.printed = k % 4 == 1;
    }
    for (qsizetype k = working; k < qMin<qsizetype>(working + kOnPurpose, order.size()); ++k) {
        PlannedReport& p = plan[order[k]];
        p.ready = 'F';
        p.missing = false;
        p.pdf = false;
        switch (k - working) {
        case 0: p.ready = 'N'; break;
        case 1: p.ready = ' '; break;
        case 2: p.missing = true; break;
        case 3: p.words = "NO PDF"; break;
        default: {
            // A job of its own whose listing the host no longer holds.
            Job gone = jobs[p.job];
            gone.number = QByteArray(gone.number.left(1)) + QByteArray::number(1000 + jobs.size());
            gone.listingLines.clear();
            p.job = int(jobs.size());
            p.words = "NO $STDLIST";
            jobs.append(gone);
            break;
        }
        }
    }

    // The listings: a $STDLIST for every job and sometimes an OUT file; ids as the host
    // spooler gives them ("#O" and a number).
    QList<QByteArray> joblists;
    for (int j = 0; j < jobs.size(); ++j) {
        const Job& job = jobs[j];
        for (int f = 0; f < job.listingLines.size(); ++f) {
            const int n = int(joblists.size());
            const QByteArray id = "#O" + QByteArray::number(20000 + n);
            const QByteArray owner = job.user + ".DIST01";
            const QList<QByteArray> lines =
                ListingLines(o.kind, Mix(o.seed, 900000 + n), job.name, owner, job.listingLines[f]);
            if (!WriteNew(dir.filePath("content/S" + QString::fromLatin1(id) + ".lines"), EncodeLines(lines), error))
                return false;
            const char* const states[] = {"READY", "PRINT", "READY", "CREATE", "DEFER"};
            joblists.append(ListingRecord(id, job.number,
                                          f == 0 ? QByteArray("$STDLIST") : job.name.left(5) + "LST",
                                          states[(j + f) % 5], owner, job.name, lines.size(),
                                          start.addDays(job.day), Time(job.seconds + f)));
        }
    }
    if (!WriteNew(dir.filePath("joblists.idx"), JoinRecords(joblists, job::kWidth), error))
        return false;

    QList<QByteArray> reports;
    QList<int> pdfReports;
    for (int i = 0; i < plan.size(); ++i) {
        const PlannedReport& p = plan[i];
        const TypeInfo& t = kTypes[p.type];
        const Job& job = jobs[p.job];
        const QByteArray fileNum = Digits(1000 + i, 6);
        Recipe recipe{t.type, o.kind, p.lines, Mix(o.seed, uint64_t(i)), QByteArray("DISTRICT 01  ") + t.title};
        QList<QByteArray> first;
        if (p.sampler && p.lines < 2000) {
            first = FormSampler(o.kind, Mix(o.seed, 500000 + i));
            recipe.firstPage = kSamplerPages + 1;
        }
        qint64 count = first.size() + p.lines;
        if (!p.missing) {
            count = WriteReportContent(WriteNew, dir.filePath("content/P0" + QString::fromLatin1(fileNum)), recipe,
                                       first, error);
            if (count < 0)
                return false;
        }
        const QDate d = start.addDays(job.day);
        const QByteArray words = p.words.isEmpty() ? FailureWords(p) : p.words;
        QByteArray rec = ReportRecord(fileNum, job.user, "DIST01", t, job.number, ReportTitleOf(words, t, d),
                                      count, LastPage(recipe), dateOf(job.day), Time(job.seconds + 60 + i % 50));
        Put(rec, report::Printed, p.printed ? "Y" : "N");
        Put(rec, report::Ready, QByteArray(1, p.ready));
        PutBigEndian(rec, report::HostValue, uint32_t(i % 7));
        Put(rec, report::PdfFlag, p.pdf ? "Y" : "N");
        Put(rec, report::PFileMissing, p.missing ? "Y" : "N");
        reports.append(rec);
        if (p.pdf)
            pdfReports.append(i);
    }
    if (!WriteNew(dir.filePath("reports.idx"), JoinRecords(reports, report::kWidth), error))
        return false;
    // Every report flagged so has its PDF; the first of them is the big one.
    for (int k = 0; k < pdfReports.size(); ++k) {
        const QByteArray num = Get(reports[pdfReports[k]], report::FileNum);
        const QByteArray pdf = MinimalPdf("Demo report P0" + num, k == 0 ? o.bigPdfBytes : 0);
        if (!WriteNew(dir.filePath("pdfs/P0" + QString::fromLatin1(num) + ".pdf"), pdf, error))
            return false;
    }

    // Format files, printers (display name, host printer, default format file), profiles.
    struct Fmt {
        const char* desc;
        const char* name;
    };
    const Fmt fmts[] = {{"Plain paper", "PLAIN"}, {"Check stock", "CHECKS"},
                        {"Report card form", "RPTCARD"}, {"Landscape compressed", "LANDCOMP"},
                        {"", "LABELS"}};
    QList<QByteArray> formats;
    for (int k = 0; k < 5; ++k) {
        QByteArray rec = Blank(format::kWidth);
        Put(rec, format::Description, fmts[k].desc);
        Put(rec, format::Name, fmts[k].name);
        formats.append(rec);
        QByteArray text;
        text += Pad(QByteArray("* FORMAT FILE ") + fmts[k].name, format::kLineWidth) + "\n";
        text += Pad("+\x1b" "E\x1b&l" + QByteArray::number(k) + "O\x1b(s0p12h10v0s0b3T", format::kLineWidth) + "\n";
        text += Pad("+\x1b&l6D\x1b&a0L", format::kLineWidth) + "\n";
        text += Pad("-\x1b" "E", format::kLineWidth) + "\n";
        if (!WriteNew(dir.filePath("formats/" + QString::number(k + 1) + ".fmt"), text, error))
            return false;
    }
    const char* const printerNames[][2] = {{"Central Office Laser", "LP"}, {"Payroll Checks", "CHKPRT"},
                                           {"North Elementary", "NELEM1"}, {"Oak High Library", "OAKLIB"},
                                           {"Transportation", "TRANSP"}, {"District Line Printer", "LINEPR"}};
    QList<QByteArray> printers;
    for (int k = 0; k < 6; ++k) {
        QByteArray rec = Blank(printer::kWidth);
        Put(rec, printer::DisplayName, printerNames[k][0]);
        Put(rec, printer::HostPrinter, printerNames[k][1]);
        Put(rec, printer::FormatFile, fmts[k % 5].name);
        printers.append(rec);
    }
    // Profiles hold the texts the print dialog lists and saves (a format file by its
    // description, or its name when that is blank; the printer is the demo's print queue).
    struct Look {
        const char* format;
        const char* fontSize;
        const char* orientation;
        const char* marginTop;
        const char* marginLeft;
        const char* copies;
        const char* vlm;
    };
    const Look looks[] = {
        {"** No format file and bypass Windows printing (RAW) **", "8", "Landscape", ".12", ".125", "1", "1.0"},
        {"Check stock", "10", "Portrait", ".25", ".25", "2", "1.0"},
        {"** No format file selected **", "8", "Landscape", ".5", ".5", "1", ".9"},
        {"** No format file selected **", "10", "Portrait", ".25", ".375", "1", "1.2"},
        {"LABELS", "8", "Portrait", ".0", ".0", "1", "1.0"},
    };
    QList<QByteArray> profiles;
    auto addProfile = [&](const QByteArray& owner, const QByteArray& name, int k) {
        const Look& l = looks[k % 5];
        const QList<QPair<QByteArray, QByteArray>> settings = {
            {"FormatFile", l.format}, {"Printer", "demo"}, {"FontName", "Courier New"},
            {"FontSize", l.fontSize}, {"Orientation", l.orientation}, {"MarginTop", l.marginTop},
            {"MarginLeft", l.marginLeft}, {"Copies", l.copies}, {"VLM", l.vlm}};
        for (const auto& s : settings) {
            QByteArray rec = Blank(profile::kWidth);
            Put(rec, profile::Owner, owner);
            Put(rec, profile::Name, name);
            Put(rec, profile::Setting, s.first);
            Put(rec, profile::Value, s.second);
            profiles.append(rec);
        }
    };
    addProfile(profile::kGlobalOwner, "DISTRICT DEFAULT", 0);
    addProfile(profile::kGlobalOwner, "CHECKS", 1);
    // Private profiles belong to the suite user (the settings server's seed names them so).
    for (int k = 0; k < qMin<int>(8, int(users.size())); ++k) {
        addProfile(SuiteUserOf(users[k]), "MY LANDSCAPE", 2);
        addProfile(SuiteUserOf(users[k]), "Portrait drafts", 3);
        addProfile(SuiteUserOf(users[k]), "Labels", 4);
    }
    if (!WriteNew(dir.filePath("formats.dat"), JoinRecords(formats, format::kWidth), error) ||
        !WriteNew(dir.filePath("printers.dat"), JoinRecords(printers, printer::kWidth), error) ||
        !WriteNew(dir.filePath("profiles.dat"), JoinRecords(profiles, profile::kWidth), error))
        return false;

    // Canned command outputs: the texts the console sends without parameters.
    QList<QByteArray> commands;
    if (o.kind == HostKind::Nebu)
        commands = {"sj", "$ZRV_ROOT/$ZRV_BINUTL/lsl", "/etc/init.d/zrv_JobSvr status",
                    "tvn_ctl --status", "du -sh $ZRV_DATA/*", "lpstat -t",
                    "ls -l $ZRV_DATA/tvn/pvrt", "tail -n 2000 $ZRV_DATA/tvn/pvrt/pvrt-stdout.log"};
    else
        commands = {"Showjob Job=@J", "Showjob Job=@S", "Showjob", "LISTF", "LISTSPF"};
    QByteArray commandsTxt;
    for (int k = 0; k < commands.size(); ++k) {
        commandsTxt += commands[k] + "\n";
        QByteArray out = "OUTPUT OF: " + commands[k] + "\n";
        for (int n = 0; n < 5 + k * 3; ++n)
            out += "  " + jobs[(k * 5 + n) % jobs.size()].number + "  " +
                   jobs[(k * 5 + n) % jobs.size()].user + "  EXEC  " + Time(30000 + n * 61) + "\n";
        if (!WriteNew(dir.filePath("commands/" + QString::number(k + 1) + ".txt"), out, error))
            return false;
    }
    return WriteNew(dir.filePath("commands.txt"), commandsTxt, error);
}

namespace {

// The number in a job number ("#J1234", "S1008"), -1 when none.
qint64 JobDigits(QByteArray t) {
    t = t.trimmed();
    while (!t.isEmpty() && (t[0] < '0' || t[0] > '9'))
        t.remove(0, 1);
    return AllDigits(t) && t.size() <= 9 ? t.toLongLong() : -1;
}

bool AnyExists(const QDir& dir, const QStringList& names) {
    for (const QString& name : names)
        if (QFileInfo::exists(dir.filePath(name)))
            return true;
    return false;
}

// Appends one record to an index file that a running daemon may write as well: the file
// is replaced by rename, and only over the very file that was read, so a change the
// daemon writes in between is read again rather than lost. `key` must be new.
bool AppendRecord(const QString& path, int width, const QByteArray& record, Slice key, QString* error) {
    const QString temp = path + ".new-" + QString::number(QCoreApplication::applicationPid());
    for (int attempt = 0; attempt < 10; ++attempt) {
        bool ok = false;
        FileMark mark;
        QByteArray bytes = DataFolder::ReadFile(path, &ok, &mark);
        if (!ok && QFileInfo::exists(path)) {
            *error = path + " cannot be read";
            return false;
        }
        if (const QString why = DamagedRecords(bytes, width); !why.isEmpty()) {
            *error = path + ": " + why;
            return false;
        }
        for (const QByteArray& r : SplitRecords(bytes, width))
            if (Get(r, key) == Get(record, key)) {
                *error = path + ": " + QString::fromLatin1(Get(record, key).trimmed()) + " was taken meanwhile";
                return false;
            }
        bytes += record;
        QFile::remove(temp);  // left by an earlier run that was stopped
        QFile f(temp);
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly) || f.write(bytes) != bytes.size() || !f.flush() ||
            ::fsync(f.handle()) != 0) {
            *error = temp + ": " + f.errorString();
            f.close();
            QFile::remove(temp);
            return false;
        }
        f.close();
        if (mark.present)
            f.setPermissions(QFile::permissions(path));
        if (DataFolder::MarkOf(path) != mark) {
            QFile::remove(temp);
            continue;  // replaced since it was read
        }
        if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0) {
            *error = path + ": cannot be replaced";
            QFile::remove(temp);
            return false;
        }
        return true;
    }
    *error = path + " kept changing while the record was added";
    return false;
}

}  // namespace

bool AddReport(const AddReportOptions& o, QByteArray* fileNumber, QString* error) {
    QString e;
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const QDir dir(o.dir);
    if (!QFileInfo(dir.filePath("host.conf")).isFile() || !QFileInfo(dir.filePath("users.txt")).isFile())
        return fail(o.dir + " is not a district: it has no host.conf or no users.txt");
    DataFolder data(o.dir);
    if (!data.Load(&e))
        return fail(e);
    if (data.users.isEmpty())
        return fail(o.dir + " is not a district: its users.txt names no host user");
    // The numbers come from the index files, so a damaged one is not built upon.
    for (const auto& [name, width] : {QPair<const char*, int>{"reports.idx", report::kWidth},
                                      QPair<const char*, int>{"joblists.idx", job::kWidth}}) {
        bool ok = false;
        const QString path = dir.filePath(name);
        const QByteArray bytes = DataFolder::ReadFile(path, &ok);
        if (!ok && QFileInfo::exists(path))
            return fail(path + " cannot be read");
        if (const QString why = DamagedRecords(bytes, width); !why.isEmpty())
            return fail(path + ": " + why);
    }

    QByteArray user = data.users.first();
    if (!o.user.isEmpty()) {
        user.clear();
        for (const QByteArray& u : data.users)
            if (u.trimmed().toUpper() == o.user.trimmed().toUpper())
                user = u;
        if (user.isEmpty())
            return fail("no host user " + QString::fromLatin1(o.user) + " in " + dir.filePath("users.txt"));
    }
    QByteArray account = "DIST01";
    for (const QByteArray& r : data.reports)
        if (Get(r, report::User) == user && !Get(r, report::Account).trimmed().isEmpty()) {
            account = Get(r, report::Account).trimmed();
            break;
        }

    // Next free numbers: past the highest in use, and past content that a deleted index
    // entry left behind.
    qint64 lastFile = 0, lastJob = 999, lastListing = 19999;
    QByteArray newest;
    for (const QByteArray& r : data.reports) {
        if (const QByteArray n = Get(r, report::FileNum); AllDigits(n))
            lastFile = qMax(lastFile, n.toLongLong());
        lastJob = qMax(lastJob, JobDigits(Get(r, report::JobNum)));
        newest = qMax(newest, Get(r, report::FileDate) + Get(r, report::FileTime));
    }
    for (const QByteArray& j : data.joblists) {
        lastJob = qMax(lastJob, JobDigits(Get(j, job::JobNumber)));
        QByteArray id = Get(j, job::SpoolFileId).trimmed();
        if (id.startsWith('#'))
            id.remove(0, 1);
        if (id.startsWith('O') && AllDigits(id.mid(1)) && id.size() <= 7)
            lastListing = qMax(lastListing, id.mid(1).toLongLong());
    }
    QByteArray fileNum;
    for (qint64 n = lastFile + 1; n <= 999999 && fileNum.isEmpty(); ++n) {
        const QString stem = "P0" + QString::fromLatin1(Digits(n, 6));
        if (!AnyExists(dir, {"content/" + stem + ".lines", "content/" + stem + ".recipe", "pdfs/" + stem + ".pdf"}))
            fileNum = Digits(n, 6);
    }
    if (fileNum.isEmpty())
        return fail("no free file number in " + o.dir);
    const QByteArray jobNumber = "J" + QByteArray::number(lastJob + 1);
    if (jobNumber.size() > report::JobNum.width)
        return fail("no free job number in " + o.dir);
    QByteArray listingId;
    for (qint64 n = lastListing + 1; n <= 999999 && listingId.isEmpty(); ++n) {
        const QString stem = "S#O" + QString::number(n);
        if (!AnyExists(dir, {"content/" + stem + ".lines", "content/" + stem + ".recipe"}))
            listingId = "#O" + QByteArray::number(n);
    }
    if (listingId.isEmpty())
        return fail("no free spool file id in " + o.dir);

    // Dated now; in a district dated ahead of the clock (a demo whose end date is later)
    // at its newest file's date and time, so the new-files mark still rises.
    const QDateTime now = QDateTime::currentDateTime();
    QByteArray date = now.date().toString("yyyyMMdd").toLatin1();
    QByteArray time = now.time().toString("HH:mm:ss").toLatin1();
    if (date + time < newest && QDate::fromString(QString::fromLatin1(newest.left(8)), "yyyyMMdd").isValid() &&
        QTime::fromString(QString::fromLatin1(newest.mid(8)), "HH:mm:ss").isValid()) {
        date = newest.left(8);
        time = newest.mid(8);
    }

    const uint64_t seed = o.seed ? *o.seed : uint64_t(fileNum.toULongLong());
    Rng rng(seed);
    const TypeInfo& t = kTypes[rng.Below(6)];
    const qint64 lines = o.lines > 0 ? o.lines : 4 + rng.Below(90);
    const QDate day = QDate::fromString(QString::fromLatin1(date), "yyyyMMdd");
    const QByteArray title = o.title.isEmpty() ? ReportTitleOf({}, t, day) : o.title;
    const QByteArray jobName = QByteArray(t.program) + "J";
    const QByteArray owner = user.trimmed() + "." + account;

    if (!QDir().mkpath(dir.filePath("content")))
        return fail("cannot create " + dir.filePath("content"));
    const QString reportBase = dir.filePath("content/P0" + QString::fromLatin1(fileNum));
    const Recipe recipe{t.type, data.kind, lines, Mix(seed, fileNum.toULongLong()),
                        QByteArray("DISTRICT 01  ") + (o.title.isEmpty() ? QByteArray(t.title) : o.title)};
    const qint64 count = WriteReportContent(Write, reportBase, recipe, {}, &e);
    if (count < 0)
        return fail(e);
    const QList<QByteArray> listing = ListingLines(data.kind, Mix(seed, 900000), jobName, owner, 3 + rng.Below(60));
    if (!Write(dir.filePath("content/S" + QString::fromLatin1(listingId) + ".lines"), EncodeLines(listing), &e))
        return fail(e);
    // Content nobody lists yet is taken back on failure.
    auto removeReport = [&] {
        QFile::remove(reportBase + ".lines");
        QFile::remove(reportBase + ".recipe");
    };
    // The listing first: a client that sees the new file also finds its job's listing.
    if (!AppendRecord(dir.filePath("joblists.idx"), job::kWidth,
                      ListingRecord(listingId, jobNumber, "$STDLIST", "READY", owner, jobName, listing.size(), day, time),
                      job::SpoolFileId, &e)) {
        removeReport();
        QFile::remove(dir.filePath("content/S" + QString::fromLatin1(listingId) + ".lines"));
        return fail(e);
    }
    if (!AppendRecord(dir.filePath("reports.idx"), report::kWidth,
                      ReportRecord(fileNum, user, account, t, jobNumber, title, count, LastPage(recipe), date, time),
                      report::FileNum, &e)) {
        removeReport();
        return fail(e);
    }
    *fileNumber = fileNum;
    return true;
}

}  // namespace hostd
