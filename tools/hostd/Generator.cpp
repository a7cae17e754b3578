#include "hostd/Generator.h"

#include "hostd/Content.h"
#include "hostd/DataFolder.h"
#include "hostd/Records.h"

#include <QDir>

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

const char* const kFirst[] = {"ANNA", "BRIAN", "CLARA", "DENNIS", "ELENA", "FELIX", "GWEN",
                              "HUGO", "INGRID", "JAMES", "KATJA", "LARS", "MONA", "NILS",
                              "OLGA", "PETER", "RUTH", "SVEN", "TINA", "VIKTOR"};
const char* const kLast[] = {"ADLER", "BRANDT", "CARVER", "DOYLE", "EKMAN", "FALK", "GREER",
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

bool Write(const QString& path, const QByteArray& bytes, QString* error) {
    return DataFolder::WriteFile(path, bytes, error);
}

}  // namespace

QByteArray SuiteUserOf(const QByteArray& hostUser) { return "demo." + hostUser.trimmed().toLower(); }

QList<QByteArray> FormSampler(HostKind kind, uint64_t seed) {
    Rng rng(seed);
    QList<QByteArray> l;
    l.append(forms::Single(" TABLE OF CONTENTS", 32));  // a TABLE heading: no page break first
    l.append(forms::Advance(0, " SECTION 1 ........ PAGE 1"));
    l.append(forms::Eject(QByteArray(" DISTRICT SAMPLE REPORT").leftJustified(110, ' ') + "PAGE 1"));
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
    l.append(forms::Eject(QByteArray(" DISTRICT SAMPLE REPORT").leftJustified(110, ' ') + "PAGE 2"));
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
        QByteArray u = QByteArray(rng.Pick(kFirst)).left(1) + QByteArray(rng.Pick(kLast)).left(7);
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
    if (!Write(dir.filePath("host.conf"), conf, error) || !Write(dir.filePath("users.txt"), usersTxt, error))
        return false;

    // Jobs: each with a $STDLIST and sometimes an OUT file; reports belong to jobs.
    struct Job {
        QByteArray user, number, name;
        int day = 0, seconds = 0;
    };
    QList<Job> jobs;
    QList<QByteArray> joblists;
    for (int j = 0; j < o.jobs; ++j) {
        Job job;
        job.user = users[rng.Below(int(users.size()))];
        job.number = QByteArray(j % 9 == 8 ? "S" : "J") + QByteArray::number(1000 + j);
        job.name = QByteArray(kTypes[j % 6].program) + "J";
        job.day = j * span / qMax(1, o.jobs);
        job.seconds = 6 * 3600 + rng.Below(14 * 3600);
        jobs.append(job);
        const int files = j % 4 == 0 ? 2 : 1;
        for (int f = 0; f < files; ++f) {
            const QByteArray id = "O" + QByteArray::number(20000 + joblists.size());
            QList<QByteArray> lines;
            lines.append(forms::Single(":JOB " + job.name + "," + job.user + ".DIST01", 32));
            lines.append(forms::Single(" PRIORITY = DS; INPRI = 8; TIME = UNLIMITED SECONDS", 32));
            Recipe r{ReportType::JobListing, o.kind, 0, Mix(o.seed, 900000 + joblists.size()), job.name};
            const int n = 3 + rng.Below(60);
            for (int k = 0; k < n; ++k)
                lines.append(forms::Single(ReportLine(r, 3 + k).mid(1), 32));
            lines.append(forms::Single(" END OF JOB", 32));
            if (!Write(dir.filePath("content/S" + QString::fromLatin1(id) + ".lines"), EncodeLines(lines), error))
                return false;
            const QDate d = start.addDays(job.day);
            QByteArray rec = Blank(job::kWidth);
            Put(rec, job::SpoolFileId, id);
            Put(rec, job::JobNumber, "#" + job.number);
            Put(rec, job::FileDesc, f == 0 ? QByteArray("$STDLIST") : job.name.left(5) + "LST");
            Put(rec, job::Priority, "8");
            Put(rec, job::Copies, "1");
            Put(rec, job::Device, "LP");
            const char* const states[] = {"READY", "PRINT", "READY", "CREATE", "DEFER"};
            Put(rec, job::State, states[(j + f) % 5]);
            Put(rec, job::Owner, job.user + ".DIST01");
            Put(rec, job::Lines, QByteArray::number(lines.size()).rightJustified(10));
            Put(rec, job::SpoolDate, d.toString("yyyyMMdd").toLatin1());
            Put(rec, job::SpoolTime, Time(job.seconds + f));
            Put(rec, job::JobName, job.name);
            Put(rec, job::Records, QByteArray::number(lines.size()).rightJustified(7));
            Put(rec, job::Pages, QByteArray::number(1 + lines.size() / 60).rightJustified(5));
            Put(rec, job::ListDate, d.toString("MM/dd/yy").toLatin1());
            Put(rec, job::ListTime, Time(job.seconds + f).left(5));
            joblists.append(rec);
        }
    }
    if (!Write(dir.filePath("joblists.idx"), JoinRecords(joblists, job::kWidth), error))
        return false;

    // Report files. The first ones walk through every ready, printed, missing and PDF
    // state; a few are big recipes.
    QList<QByteArray> reports;
    QList<int> pdfReports;
    const char readyStates[] = {'F', 'N', ' ', 'E'};
    for (int i = 0; i < o.reports; ++i) {
        const TypeInfo& t = kTypes[i % 6];
        const Job& job = jobs[(i * 7 + rng.Below(3)) % jobs.size()];
        const QByteArray fileNum = Digits(1000 + i, 6);
        const bool missing = (i % 16) / 8 == 1 && i % 5 == 0;
        const bool pdf = i % 2 == 0 && (i % 16 < 8);
        Recipe recipe{t.type, o.kind, 0, Mix(o.seed, uint64_t(i)),
                      QByteArray("DISTRICT 01  ") + t.title};
        qint64 lines = 4 + rng.Below(i % 10 == 0 ? 400 : 90);
        if (i == 3)
            lines = o.bigLines;
        else if (i == 9)
            lines = qMin<qint64>(o.bigLines, 100000);
        else if (i == 15)
            lines = qMin<qint64>(o.bigLines, 20000);
        recipe.lines = lines;
        qint64 count = lines;
        if (!missing) {
            const QString base = dir.filePath("content/P0" + QString::fromLatin1(fileNum));
            if (lines >= 2000) {
                if (!Write(base + ".recipe", EncodeRecipe(recipe), error))
                    return false;
            } else {
                QList<QByteArray> content;
                if (i % 5 == 1)
                    content = FormSampler(o.kind, Mix(o.seed, 500000 + i));
                for (qint64 k = 0; k < lines; ++k)
                    content.append(ReportLine(recipe, k));
                count = content.size();
                if (!Write(base + ".lines", EncodeLines(content), error))
                    return false;
            }
        }
        QByteArray rec = Blank(report::kWidth);
        Put(rec, report::FileNum, fileNum);
        Put(rec, report::User, job.user);
        Put(rec, report::Account, "DIST01");
        Put(rec, report::Group, t.group);
        Put(rec, report::JobNum, job.number);
        Put(rec, report::Program, t.program);
        Put(rec, report::ProgramTitle, t.title);
        const QDate d = start.addDays(job.day);
        Put(rec, report::ReportTitle, QByteArray(t.title).left(18) + " " + d.toString("yyyy-MM").toLatin1());
        PutBigEndian(rec, report::BeginNum, 1);
        PutBigEndian(rec, report::EndNum, uint32_t(qMin<qint64>(65535, 1 + count / 60)));
        PutBigEndian(rec, report::LineCount, uint32_t(count));
        Put(rec, report::Printed, i % 3 == 0 ? "Y" : "N");
        Put(rec, report::Ready, QByteArray(1, readyStates[(i / 2) % 4]));
        PutBigEndian(rec, report::HostValue, uint32_t(i % 7));
        Put(rec, report::PdfFlag, pdf ? "Y" : "N");
        Put(rec, report::PFileMissing, missing ? "Y" : "N");
        Put(rec, report::FileDate, dateOf(job.day));
        Put(rec, report::FileTime, Time(job.seconds + 60 + i % 50));
        reports.append(rec);
        if (pdf && pdfReports.size() < 6)
            pdfReports.append(i);
    }
    if (!Write(dir.filePath("reports.idx"), JoinRecords(reports, report::kWidth), error))
        return false;
    for (int k = 0; k < pdfReports.size(); ++k) {
        const QByteArray num = Get(reports[pdfReports[k]], report::FileNum);
        const QByteArray pdf = MinimalPdf("Demo report P0" + num, k == 0 ? o.bigPdfBytes : 0);
        if (!Write(dir.filePath("pdfs/P0" + QString::fromLatin1(num) + ".pdf"), pdf, error))
            return false;
    }
    // A PDF flag without the PDF stays as it is: the host answers 15/04 for it.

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
        if (!Write(dir.filePath("formats/" + QString::number(k + 1) + ".fmt"), text, error))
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
    QList<QByteArray> profiles;
    auto addProfile = [&](const QByteArray& owner, const QByteArray& name, int k) {
        const QList<QPair<QByteArray, QByteArray>> settings = {
            {"FormatFile", fmts[k % 5].name}, {"Printer", printerNames[k % 6][0]},
            {"FontName", "Courier New"}, {"FontSize", k % 2 ? "8" : "10"},
            {"Orientation", k % 2 ? "2" : "1"}, {"MarginTop", "0.5"}, {"MarginLeft", "0.5"},
            {"Copies", "1"}, {"VLM", "0"}};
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
    for (int k = 0; k < qMin<int>(8, int(users.size())); ++k)
        addProfile(SuiteUserOf(users[k]), "MY LANDSCAPE", k + 2);
    if (!Write(dir.filePath("formats.dat"), JoinRecords(formats, format::kWidth), error) ||
        !Write(dir.filePath("printers.dat"), JoinRecords(printers, printer::kWidth), error) ||
        !Write(dir.filePath("profiles.dat"), JoinRecords(profiles, profile::kWidth), error))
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
        if (!Write(dir.filePath("commands/" + QString::number(k + 1) + ".txt"), out, error))
            return false;
    }
    return Write(dir.filePath("commands.txt"), commandsTxt, error);
}

}  // namespace hostd
