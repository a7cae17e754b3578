#pragma once
// A 1 MiB file system of its own, mounted for a test in a temporary folder and unmounted
// after it; Fill() leaves no byte free, or as many as asked. Not mounted where this machine refuses the mount (not
// root, no tmpfs): Why() says so, and the test skips what needs it.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

class SmallDisk {
public:
    SmallDisk()
    {
        if (!dir_.isValid())
            return;
        QProcess mount;
        mount.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                              QStringLiteral("size=1m,mode=0700"), QStringLiteral("tmpfs"), dir_.path()});
        if (!mount.waitForFinished(10000) || mount.exitStatus() != QProcess::NormalExit || mount.exitCode() != 0) {
            why_ = QString::fromLocal8Bit(mount.readAllStandardError()).trimmed();
            return;
        }
        mounted_ = true;
    }
    // Writes until the disk is full, then gives back `room` bytes (whole pages), so that a
    // larger write begins and is cut short part way.
    void Fill(qint64 room = 0)
    {
        QDir(dir_.path()).mkdir(QStringLiteral("fill"));
        QFile fill(dir_.path() + QStringLiteral("/fill/fill"));
        if (fill.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            while (fill.write(QByteArray(4096, 'x')) == 4096) {
            }
            if (room > 0)
                fill.resize(qMax<qint64>(0, fill.size() - room));
        }
    }
    ~SmallDisk()
    {
        if (mounted_)
            QProcess::execute(QStringLiteral("umount"), {dir_.path()});
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool Mounted() const { return mounted_; }
    const QString& Why() const { return why_; }
    QString Path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
    QString why_ = QStringLiteral("no temporary folder");
};

}  // namespace testsupport
