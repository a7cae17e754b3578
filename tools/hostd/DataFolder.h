#pragma once
// The host's data: one folder, read at start and written back atomically on every
// change. The layout is in README.md. Paths are made only from the folder's own
// records (a file number of six digits, a spool-file id of letters and digits, a list
// position), never from request text.

#include "hostd/Content.h"
#include "hostd/Forms.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>

namespace hostd {

class DataFolder {
public:
    explicit DataFolder(QString dir) : dir_(std::move(dir)) {}

    bool Load(QString* error);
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

    bool SaveReports(QString* error) const;
    bool SaveJoblists(QString* error) const;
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

    static QByteArray ReadFile(const QString& path, bool* ok = nullptr);
    static bool WriteFile(const QString& path, const QByteArray& bytes, QString* error);

private:
    QString dir_;
};

QList<QByteArray> SplitRecords(const QByteArray& bytes, int width);
QByteArray JoinRecords(const QList<QByteArray>& records, int width);

}  // namespace hostd
