#pragma once
// The host's data: one folder, read at start and written back atomically on every
// change. The layout is in README.md. Paths are made only from the folder's own
// records (a file number of six digits, a spool-file id of letters and digits, a list
// position), never from request text.
//
// New files arrive while the daemon runs: another program replaces users.txt,
// reports.idx or joblists.idx by rename, and Refresh reads a file again when it is no
// longer the one last read.

#include "hostd/Content.h"
#include "hostd/Forms.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <memory>
#include <utility>

namespace hostd {

// Which file a path named when it was read: device and inode (a replacement by rename is
// a new inode, even at the same size and time), size and modification time.
struct FileMark {
    bool present = false;
    quint64 device = 0, inode = 0;
    qint64 size = 0, modifiedNs = 0;
    bool operator==(const FileMark&) const = default;
};

class DataFolder {
public:
    explicit DataFolder(QString dir) : dir_(std::move(dir)) {}

    bool Load(QString* error);
    // Reads users.txt, reports.idx and joblists.idx again where they changed on disk
    // since they were last read or written here. A file that cannot be read or is not
    // whole records keeps the lists it had; each such change is reported once, in
    // `failed`, and each file taken anew in `reloaded`.
    void Refresh(QStringList* reloaded, QStringList* failed);
    const QString& Dir() const { return dir_; }

    HostKind kind = HostKind::Mpe;
    QByteArray version;  // four digits
    QByteArray info;     // 47 characters

    QList<QByteArray> users;     // 8 characters each
    QList<QByteArray> reports;   // 160-byte index records
    QList<QByteArray> joblists;  // 167-byte records
    QList<QByteArray> printers;  // 90-byte records
    QList<QByteArray> formats;   // 60-byte records
    QList<QByteArray> profiles;  // 150-byte records
    QList<QByteArray> commands;  // canned command texts; output k is commands/<k>.txt (k from 1)

    bool SaveReports(QString* error);
    bool SaveJoblists(QString* error);
    bool SaveProfiles(QString* error) const;

    // Content of a report file by its index record, of a job listing by its record.
    std::unique_ptr<Content> ReportContent(const QByteArray& record) const;
    std::unique_ptr<Content> JobContent(const QByteArray& record) const;
    // Removes the content; false when there was none.
    bool RemoveReportContent(const QByteArray& record) const;
    bool RemoveJobContent(const QByteArray& record) const;

    QString FormatFilePath(int position) const;  // 1-based position in formats
    QString CommandOutputPath(int position) const;
    QString PdfPath(const QByteArray& record) const;  // empty for a bad file number
    QString RouteLogPath() const;

    // File names of contents (without extension), empty when the field is unsafe.
    QString ReportContentBase(const QByteArray& record) const;
    QString JobContentBase(const QByteArray& record) const;

    // `mark` is that of the very file read or written.
    static QByteArray ReadFile(const QString& path, bool* ok = nullptr, FileMark* mark = nullptr);
    static bool WriteFile(const QString& path, const QByteArray& bytes, QString* error,
                          FileMark* mark = nullptr);
    static FileMark MarkOf(const QString& path);  // not present when it cannot be looked at

private:
    QString dir_;
    FileMark usersMark_, reportsMark_, joblistsMark_;
};

// The host users of users.txt, 8 characters each.
QList<QByteArray> ParseUsers(const QByteArray& bytes);
// Why a file's bytes are not whole records of `width` (empty when they are).
QString DamagedRecords(const QByteArray& bytes, int width);

// Whether a spool file id may name its content file: letters and digits, and the "#" the
// host spooler puts in front of its ids ("#O12345"); never a path.
bool SafeSpoolFileId(const QByteArray& id);

// True for a text of one or more digits 0-9 and nothing else.
bool AllDigits(const QByteArray& t);

QList<QByteArray> SplitRecords(const QByteArray& bytes, int width);
QByteArray JoinRecords(const QList<QByteArray>& records, int width);

}  // namespace hostd
