#include "util/ProcessLookup.h"

#include "platform/runtime/Strings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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
    // An advisory lock on the open file, held for the life of the process: the kernel
    // releases it when the holder dies, whatever its process number (a number alone can
    // be reused, as in a PID namespace where every start is process 1). The descriptor is
    // closed on exec, so a program started from here holds nothing.
    static int held = -1;
    if (held >= 0)
        return true;
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return true;
    const QByteArray path = QFile::encodeName(QDir(folder).filePath(QString::fromLatin1(kInstanceLockName)));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return true;  // a folder that cannot hold the lock refuses nobody
    int locked;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const bool heldElsewhere = errno == EWOULDBLOCK;
        ::close(fd);
        return !heldElsewhere;
    }
    ::fchmod(fd, 0600);
    // The holder's number, for a person looking at the folder; the lock is what counts.
    const QByteArray pid = QByteArray::number(static_cast<qlonglong>(::getpid())) + '\n';
    if (::ftruncate(fd, 0) == 0)
        (void)!::write(fd, pid.constData(), static_cast<size_t>(pid.size()));
    held = fd;
    return true;
}

}  // namespace util
