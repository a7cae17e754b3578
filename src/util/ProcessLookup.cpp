#include "util/ProcessLookup.h"

#include "platform/runtime/Strings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <memory>
#include <unistd.h>

namespace util {

namespace {

const QString kWinMine = QStringLiteral("WINMINE.EXE");
const QString kDeletedMark = QStringLiteral(" (deleted)");

// The real user id from the "Uid:" line of a status file.
bool ReadRealUid(const QString& statusPath, uid_t* uid)
{
    QFile file(statusPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The Uid line comes early; a bounded read is enough and never hangs on an odd file.
    const QByteArray head = file.read(4096);
    for (const QByteArray& line : head.split('\n')) {
        if (!line.startsWith("Uid:"))
            continue;
        const QList<QByteArray> fields = line.mid(4).simplified().split(' ');
        bool ok = false;
        const qulonglong value = fields.value(0).toULongLong(&ok);
        if (!ok)
            return false;
        *uid = static_cast<uid_t>(value);
        return true;
    }
    return false;
}

// The text of a link; the file it names need not be reachable.
QString LinkText(const QString& link)
{
    QByteArray buffer(4096, '\0');
    const ssize_t n = ::readlink(QFile::encodeName(link).constData(), buffer.data(), buffer.size());
    if (n <= 0 || n >= buffer.size())
        return {};
    buffer.truncate(n);
    return QFile::decodeName(buffer);
}

}  // namespace

bool ProcessNameMatches(const QString& fileName, const QString& strProcessName, int32_t lngLength, bool ruleB)
{
    if (ruleB && rt::UCase(rt::Left(fileName, kWinMine.size())) == kWinMine)
        return true;
    if (lngLength < 1)
        return false;
    return rt::Left(fileName, lngLength).compare(rt::Left(strProcessName, lngLength), Qt::CaseInsensitive) == 0;
}

std::vector<RunningProcess> RunningProcesses(const QString& procRoot)
{
    std::vector<RunningProcess> processes;
    const QStringList entries = QDir(procRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric || pid <= 0)
            continue;
        const QString folder = procRoot + QLatin1Char('/') + entry;
        QString target = LinkText(folder + QStringLiteral("/exe"));
        if (target.isEmpty())
            continue;
        if (target.endsWith(kDeletedMark))
            target.chop(kDeletedMark.size());
        RunningProcess process;
        process.pid = pid;
        process.fileName = QFileInfo(target).fileName();
        if (process.fileName.isEmpty())
            continue;
        process.haveUid = ReadRealUid(folder + QStringLiteral("/status"), &process.uid);
        processes.push_back(std::move(process));
    }
    return processes;
}

bool IsProcessRunning(const QString& strProcessName, int32_t lngLength)
{
    for (const RunningProcess& process : RunningProcesses()) {
        if (ProcessNameMatches(process.fileName, strProcessName, lngLength, true))
            return true;
    }
    return false;
}

int32_t TotalProcessRunning(const QString& strProcessName, int32_t lngLength)
{
    const uid_t me = ::getuid();
    int32_t count = 0;
    for (const RunningProcess& process : RunningProcesses()) {
        // Another account's instance is not a second instance of this user's program.
        if (process.haveUid && process.uid == me
            && ProcessNameMatches(process.fileName, strProcessName, lngLength, false))
            ++count;
    }
    return count;
}

bool HoldInstanceLock(const QString& folder)
{
    // Held for the life of the process; the toolkit's lock records our process id, so a
    // holder that died (kill -9 included) leaves a lock the next start takes over.
    static std::unique_ptr<QLockFile> held;
    if (held)
        return true;
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return true;
    auto lock = std::make_unique<QLockFile>(QDir(folder).filePath(QString::fromLatin1(kInstanceLockName)));
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return lock->error() != QLockFile::LockFailedError;
    QFile::setPermissions(lock->fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    held = std::move(lock);
    return true;
}

}  // namespace util
