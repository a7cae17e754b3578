#include "hostd/DataFolder.h"

#include "hostd/Records.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#ifndef HOSTD_DEFAULT_VERSION
#define HOSTD_DEFAULT_VERSION "0100"
#endif

namespace hostd {

namespace {

bool AllDigits(const QByteArray& t) {
    if (t.isEmpty())
        return false;
    for (char c : t)
        if (c < '0' || c > '9')
            return false;
    return true;
}

bool SafeName(const QByteArray& t) {
    if (t.isEmpty())
        return false;
    for (char c : t)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            return false;
    return true;
}

QList<QByteArray> Lines(const QByteArray& bytes) {
    QList<QByteArray> out;
    for (QByteArray line : bytes.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        out.append(line);
    }
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

}  // namespace

QList<QByteArray> SplitRecords(const QByteArray& bytes, int width) {
    QList<QByteArray> out;
    for (qsizetype at = 0; at + width <= bytes.size(); at += width)
        out.append(bytes.mid(at, width));
    return out;
}

QByteArray JoinRecords(const QList<QByteArray>& records, int width) {
    QByteArray out;
    out.reserve(records.size() * width);
    for (const QByteArray& r : records)
        out += Pad(r, width);
    return out;
}

QByteArray DataFolder::ReadFile(const QString& path, bool* ok) {
    QFile f(path);
    const bool opened = f.open(QIODevice::ReadOnly);
    if (ok)
        *ok = opened;
    return opened ? f.readAll() : QByteArray();
}

bool DataFolder::WriteFile(const QString& path, const QByteArray& bytes, QString* error) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        if (error)
            *error = path + ": " + f.errorString();
        return false;
    }
    return true;
}

bool DataFolder::Load(QString* error) {
    const QDir dir(dir_);
    if (!dir.exists()) {
        if (error)
            *error = "no data folder " + dir_;
        return false;
    }
    // Every file may be missing: an empty folder is a host without data.
    const QByteArray conf = ReadFile(dir.filePath("host.conf"));
    kind = HostKind::Mpe;
    version = HOSTD_DEFAULT_VERSION;
    info = Blank(47);
    for (const QByteArray& line : Lines(conf)) {
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArray key = line.left(eq).trimmed(), value = line.mid(eq + 1);
        if (key == "kind")
            kind = KindFromText(value);
        else if (key == "version")
            version = value.trimmed().right(4).rightJustified(4, '0');
        else if (key == "info")
            info = Pad(value, 47);
    }
    users.clear();
    for (const QByteArray& u : Lines(ReadFile(dir.filePath("users.txt"))))
        if (!u.trimmed().isEmpty())
            users.append(Pad(u.trimmed(), 8));
    reports = SplitRecords(ReadFile(dir.filePath("reports.idx")), report::kWidth);
    joblists = SplitRecords(ReadFile(dir.filePath("joblists.idx")), job::kWidth);
    printers = SplitRecords(ReadFile(dir.filePath("printers.dat")), printer::kWidth);
    formats = SplitRecords(ReadFile(dir.filePath("formats.dat")), format::kWidth);
    profiles = SplitRecords(ReadFile(dir.filePath("profiles.dat")), profile::kWidth);
    commands = Lines(ReadFile(dir.filePath("commands.txt")));
    return true;
}

bool DataFolder::SaveReports(QString* error) const {
    return WriteFile(QDir(dir_).filePath("reports.idx"), JoinRecords(reports, report::kWidth), error);
}

bool DataFolder::SaveJoblists(QString* error) const {
    return WriteFile(QDir(dir_).filePath("joblists.idx"), JoinRecords(joblists, job::kWidth), error);
}

bool DataFolder::SaveProfiles(QString* error) const {
    return WriteFile(QDir(dir_).filePath("profiles.dat"), JoinRecords(profiles, profile::kWidth),
                     error);
}

QString DataFolder::ReportContentBase(const QByteArray& record) const {
    const QByteArray num = Get(record, report::FileNum).trimmed();
    if (!AllDigits(num))
        return {};
    return QDir(dir_).filePath("content/P0" + QString::fromLatin1(num));
}

QString DataFolder::JobContentBase(const QByteArray& record) const {
    const QByteArray id = Get(record, job::SpoolFileId).trimmed();
    if (!SafeName(id))
        return {};
    return QDir(dir_).filePath("content/S" + QString::fromLatin1(id));
}

std::unique_ptr<Content> DataFolder::ReportContent(const QByteArray& record) const {
    const QString base = ReportContentBase(record);
    return base.isEmpty() ? nullptr : LoadContent(base);
}

std::unique_ptr<Content> DataFolder::JobContent(const QByteArray& record) const {
    const QString base = JobContentBase(record);
    return base.isEmpty() ? nullptr : LoadContent(base);
}

static bool RemoveBase(const QString& base) {
    if (base.isEmpty())
        return false;
    bool any = QFile::remove(base + ".lines");
    any = QFile::remove(base + ".recipe") || any;
    return any;
}

bool DataFolder::RemoveReportContent(const QByteArray& record) const {
    return RemoveBase(ReportContentBase(record));
}

bool DataFolder::RemoveJobContent(const QByteArray& record) const {
    return RemoveBase(JobContentBase(record));
}

QString DataFolder::FormatFilePath(int position) const {
    return QDir(dir_).filePath("formats/" + QString::number(position) + ".fmt");
}

QString DataFolder::CommandOutputPath(int position) const {
    return QDir(dir_).filePath("commands/" + QString::number(position) + ".txt");
}

QString DataFolder::PdfPath(const QByteArray& record) const {
    const QByteArray num = Get(record, report::FileNum).trimmed();
    if (!AllDigits(num))
        return {};
    return QDir(dir_).filePath("pdfs/P0" + QString::fromLatin1(num) + ".pdf");
}

QString DataFolder::RouteLogPath() const { return QDir(dir_).filePath("routes.log"); }

}  // namespace hostd
