/*
 * Keeps the host's folder in memory as lists of fixed-width records and text lines, and turns
 * record fields into content paths. Load fills the lists and notes a mark for users.txt,
 * reports.idx and joblists.idx; Refresh later compares those marks with the disk and reads again
 * what differs. SaveReports and SaveJoblists write a whole list through WriteFile and update the
 * same marks, so Load has to come before either. Content paths go through AllDigits or
 * SafeSpoolFileId first, and an empty path stands for a refused field.
 */
#include "hostd/DataFolder.h"

#include "hostd/Records.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QSaveFile>
#include <QString>
#include <QStringList>

#include <sys/stat.h>

#ifndef HOSTD_DEFAULT_VERSION
// Used when host.conf gives no version; a build may define its own.
#define HOSTD_DEFAULT_VERSION "0100"
#endif

namespace hostd {

// Empty text is refused, so a blank file number yields no path instead of a bare "P0".
bool AllDigits(const QByteArray& t) {
    if (t.isEmpty())
        return false;
    for (char c : t)
        if (c < '0' || c > '9')
            return false;
    return true;
}

namespace {

// Blank lines inside the text are kept, so a command's place in commands.txt stays its number.
// Only the one empty piece after a final newline is dropped: "a\r\n\r\nb\n" gives "a", "" and "b".
// Empty input gives an empty list.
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

FileMark MarkFromStat(const struct stat& st) {
    FileMark m;
    m.present = true;
    m.device = quint64(st.st_dev);
    m.inode = quint64(st.st_ino);
    m.size = qint64(st.st_size);
    // Whole nanoseconds, so two writes within the same second can still be told apart.
    m.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + qint64(st.st_mtim.tv_nsec);
    return m;
}

// A handle that cannot be examined gives a mark that is not present, the same value as for a
// missing file.
FileMark MarkOfHandle(int fd) {
    struct stat st;
    return fd >= 0 && ::fstat(fd, &st) == 0 ? MarkFromStat(st) : FileMark();
}

}  // namespace

QList<QByteArray> ParseUsers(const QByteArray& bytes) {
    QList<QByteArray> users;
    for (const QByteArray& u : Lines(bytes))
        if (!u.trimmed().isEmpty())
            users.append(Pad(u.trimmed(), 8));
    return users;
}

// Empty bytes count as whole records, since 0 is a multiple of any width. With width 160, 320
// bytes pass and 330 are reported.
QString DamagedRecords(const QByteArray& bytes, int width) {
    if (bytes.size() % width == 0)
        return {};
    return QString::number(bytes.size()) + " bytes are not whole records of " + QString::number(width) +
           " bytes";
}

// Only full records are taken: 330 bytes at width 160 give the records at 0 and 160, and the last
// 10 bytes are left out.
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

// An unopened file and an empty one both return no bytes; a caller that must tell them apart
// passes `ok` or `mark`.
QByteArray DataFolder::ReadFile(const QString& path, bool* ok, FileMark* mark) {
    QFile f(path);
    const bool opened = f.open(QIODevice::ReadOnly);
    if (ok)
        *ok = opened;
    if (mark)
        *mark = opened ? MarkOfHandle(f.handle()) : FileMark();
    return opened ? f.readAll() : QByteArray();
}

bool DataFolder::WriteFile(const QString& path, const QByteArray& bytes, QString* error, FileMark* mark) {
    QSaveFile f(path);
    // The flush has to come before the mark is taken: bytes still in the buffer would be missing
    // from the size. On a failure here the temporary file is discarded and the file at `path`
    // keeps its old bytes.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush()) {
        if (error)
            *error = path + ": " + f.errorString();
        return false;
    }
    // The temporary file becomes the file by rename, which keeps its inode, size and
    // modification time: its mark is the written file's, with no moment in which another
    // writer's file could be taken for ours.
    const FileMark written = MarkOfHandle(f.handle());
    if (!f.commit()) {
        if (error)
            *error = path + ": " + f.errorString();
        return false;
    }
    // Set only after the commit, so a failed write leaves the caller's mark describing the earlier
    // file.
    if (mark)
        *mark = written;
    return true;
}

FileMark DataFolder::MarkOf(const QString& path) {
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? MarkFromStat(st) : FileMark();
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
    // Defaults go in before the lines are read, so a missing file or key leaves them standing.
    // When a key is repeated, the last line wins.
    kind = HostKind::Mpe;
    version = HOSTD_DEFAULT_VERSION;
    info = Blank(47);
    for (const QByteArray& line : Lines(conf)) {
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            continue;
        // Splits at the first "=", so a value may itself contain one. The value is not trimmed
        // here because leading spaces count in info; version trims its own and is brought to four
        // characters: "100" becomes "0100" and "20100" becomes "0100".
        const QByteArray key = line.left(eq).trimmed(), value = line.mid(eq + 1);
        if (key == "kind")
            kind = KindFromText(value);
        else if (key == "version")
            version = value.trimmed().right(4).rightJustified(4, '0');
        else if (key == "info")
            info = Pad(value, 47);
    }
    // These three reads note their marks because Refresh watches these files; the reads without a
    // mark are not looked at again.
    users = ParseUsers(ReadFile(dir.filePath("users.txt"), nullptr, &usersMark_));
    reports = SplitRecords(ReadFile(dir.filePath("reports.idx"), nullptr, &reportsMark_), report::kWidth);
    joblists = SplitRecords(ReadFile(dir.filePath("joblists.idx"), nullptr, &joblistsMark_), job::kWidth);
    printers = SplitRecords(ReadFile(dir.filePath("printers.dat")), printer::kWidth);
    formats = SplitRecords(ReadFile(dir.filePath("formats.dat")), format::kWidth);
    profiles = SplitRecords(ReadFile(dir.filePath("profiles.dat")), profile::kWidth);
    commands = Lines(ReadFile(dir.filePath("commands.txt")));
    return true;
}

void DataFolder::Refresh(QStringList* reloaded, QStringList* failed) {
    const QDir dir(dir_);
    // Takes a file anew when the path names another file than the one last read; `take`
    // says why its bytes cannot stand for the list (empty: taken).
    auto check = [&](const char* name, FileMark& mark, const auto& take) {
        const QString path = dir.filePath(name);
        // A file that was missing and still is compares equal and is passed over. One that has
        // vanished differs, fails to open below, and is reported while its list stays.
        if (MarkOf(path) == mark)
            return;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            mark = MarkOf(path);  // reported once, until the file changes again
            failed->append(QString::fromLatin1(name) + ": cannot be read (" + f.errorString() +
                           "); the lists are kept");
            return;
        }
        // The mark of the file opened, so a replacement after this read is seen next time.
        mark = MarkOfHandle(f.handle());
        // The mark is already updated here, so a damaged file is reported once and not read again
        // until it changes.
        const QString why = take(f.readAll());
        if (why.isEmpty())
            reloaded->append(QString::fromLatin1(name));
        else
            failed->append(QString::fromLatin1(name) + ": " + why + "; the lists are kept");
    };
    check("users.txt", usersMark_, [&](const QByteArray& bytes) {
        users = ParseUsers(bytes);
        return QString();
    });
    check("reports.idx", reportsMark_, [&](const QByteArray& bytes) {
        QString why = DamagedRecords(bytes, report::kWidth);
        // The list is replaced only once the size has passed, so a refused file leaves the old
        // records whole.
        if (why.isEmpty())
            reports = SplitRecords(bytes, report::kWidth);
        return why;
    });
    check("joblists.idx", joblistsMark_, [&](const QByteArray& bytes) {
        QString why = DamagedRecords(bytes, job::kWidth);
        if (why.isEmpty())
            joblists = SplitRecords(bytes, job::kWidth);
        return why;
    });
}

// The daemon's own writes keep the mark of what they wrote, so they are not read back.
bool DataFolder::SaveReports(QString* error) {
    return WriteFile(QDir(dir_).filePath("reports.idx"), JoinRecords(reports, report::kWidth), error,
                     &reportsMark_);
}

bool DataFolder::SaveJoblists(QString* error) {
    return WriteFile(QDir(dir_).filePath("joblists.idx"), JoinRecords(joblists, job::kWidth), error,
                     &joblistsMark_);
}

bool DataFolder::SaveProfiles(QString* error) const {
    // No mark is passed, as Refresh does not watch profiles.dat.
    return WriteFile(QDir(dir_).filePath("profiles.dat"), JoinRecords(profiles, profile::kWidth),
                     error);
}

QString DataFolder::ReportContentBase(const QByteArray& record) const {
    // The field is trimmed of its padding before the check, as a space would fail it. "123456"
    // gives content/P0123456.
    const QByteArray num = Get(record, report::FileNum).trimmed();
    if (!AllDigits(num))
        return {};
    return QDir(dir_).filePath("content/P0" + QString::fromLatin1(num));
}

QString DataFolder::JobContentBase(const QByteArray& record) const {
    const QByteArray id = Get(record, job::SpoolFileId).trimmed();
    if (!SafeSpoolFileId(id))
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
    // The removal stands left of the "||" so that it runs even when the .lines file was already
    // removed; the other order would leave the .recipe behind.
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

// With no "/" or "." allowed, an id cannot lead out of the content folder. Plain ASCII ranges are
// compared, so the result does not depend on the locale.
bool SafeSpoolFileId(const QByteArray& id) {
    if (id.isEmpty())
        return false;
    for (char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '#'))
            return false;
    return true;
}

}  // namespace hostd
