/*
 * Renders trace events as lines of text and delivers them to a plain log, a circular log of
 * fixed-size records and a monitor listening on a local socket. pfFormatTraceLine builds a line
 * from the current stack entry, and pfWriteLog takes a finished line to each destination that is
 * switched on. Both work on the one State that DavuZedi() returns, which holds the flags, the open
 * circular file, the next record number and the monitor's socket. The monitor's answer to a line
 * can hold the program in a pause. Separate functions choose a socket path that only this user can
 * reach and check who is at the other end of a connection.
 */
#include "errortrap/DavuZedi.h"

#include "platform/runtime/Clock.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Events.h"
#include "platform/runtime/Paths.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QIODevice>
#include <QList>
#include <QLocalSocket>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace errortrap {

namespace {

MemoryStatus ReadMemoryStatus()
{
    MemoryStatus status;
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (!meminfo.open(QIODevice::ReadOnly))
        return status;
    int64_t totalKb = 0;
    // Starts at -1 so that a missing MemAvailable line can be told from a real zero; without it
    // the status keeps its defaults.
    int64_t availableKb = -1;
    const QList<QByteArray> lines = meminfo.readAll().split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() < 2)
            continue;
        if (parts[0] == "MemTotal:")
            totalKb = parts[1].toLongLong();
        else if (parts[0] == "MemAvailable:")
            availableKb = parts[1].toLongLong();
    }
    if (totalKb > 0 && availableKb >= 0) {
        status.availablePhysical = availableKb * 1024;
        // The load is the share not available: 16000000 kB in total with 4000000 kB available
        // gives 100 - 25 = 75. The test above also keeps the division away from a zero total.
        status.load = static_cast<int>(100 - (availableKb * 100) / totalKb);
    }
    return status;
}

MemoryStatusSource& MemorySource()
{
    static MemoryStatusSource source;
    return source;
}

constexpr const char* kHeader = "CIRCULAR\r\n";
constexpr int kHeaderSize = 10;

const QFileDevice::Permissions kPrivate = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Sends one message and returns the number on the monitor's answer line. A timeout gives 0, and so
// does an answer that is not a number, so callers cannot tell silence from a real 0. Each wait has
// its own limit of answerMs, so a slow monitor can hold the caller for up to seven of them.
int AskMonitor(QLocalSocket& socket, const QByteArray& message)
{
    const int answerMs = DavuZedi().fsMonitorAnswerMs;
    socket.write(message);
    if (!socket.waitForBytesWritten(answerMs))
        return 0;
    if (!socket.canReadLine() && !socket.waitForReadyRead(answerMs))
        return 0;
    for (int tries = 0; !socket.canReadLine() && tries < 5; ++tries)
        if (!socket.waitForReadyRead(answerMs))
            return 0;
    return socket.readLine().trimmed().toInt();
}

// Blocks the traced program while the monitor asks for it, with its windows disabled but events
// still running.
void MonitorPause()
{
    State& s = DavuZedi();
    // Held by QPointer: a box, a menu or a tip may be deleted while the pause lets events run.
    std::vector<QPointer<QWidget>> disabled;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Only windows that are enabled now are noted, so one that was already disabled stays so
        // after the pause.
        if (w->isVisible() && w->isEnabled()) {
            w->setEnabled(false);
            disabled.emplace_back(w);
        }
    }
    for (;;) {
        // A monitor that has stopped answering counts as 0 here, which ends the pause. The pointer
        // is tested before each question because events run in between.
        if (!s.fsMonitorWindow || AskMonitor(*s.fsMonitorWindow, "Q 1\n") == 0)
            break;
        rt::PumpBriefly(20);
        if (!s.fsMonitorWindow || AskMonitor(*s.fsMonitorWindow, "Q 2\n") != 0)
            break;
    }
    for (const QPointer<QWidget>& w : disabled)
        if (w)
            w->setEnabled(true);
}

}  // namespace

void SetMemoryStatusSourceForTesting(MemoryStatusSource source) { MemorySource() = std::move(source); }

namespace {

// A local socket's path has room for 108 bytes with the closing NUL.
constexpr qsizetype kMaxLocalSocketPath = 107;

PeerUidLookup& PeerLookup()
{
    static PeerUidLookup lookup;
    return lookup;
}

// Asks the kernel for the user at the other end, so the answer does not depend on anything the
// peer sends.
bool KernelPeerUid(qintptr descriptor, uid_t& uid)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0
        || size != sizeof credentials)
        return false;
    uid = credentials.uid;
    return true;
}

// The socket's path in `folder`, or empty when the path would not fit a local socket name.
QString SocketPathIn(const QString& folder)
{
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder))
        return {};
    const QString path = QDir::cleanPath(folder) + QStringLiteral("/zrv-trace-monitor");
    // Measured in encoded bytes, not characters: an accented letter in the folder's name can take
    // two bytes in UTF-8.
    return QFile::encodeName(path).size() <= kMaxLocalSocketPath ? path : QString();
}

// Only the user can enter it: a real folder (a link could be turned elsewhere), the user's
// own, with no access for group or others.
bool IsPrivateFolder(const QString& folder)
{
    // lstat looks at a link itself instead of its target. cleanPath matters here too: with a
    // trailing slash the link would be followed.
    struct stat info {};
    if (lstat(QFile::encodeName(QDir::cleanPath(folder)).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == getuid() && (info.st_mode & 0777) == 0700;
}

}  // namespace

QString MonitorSocketName()
{
    // The session's runtime folder is taken as it is: never created, never changed.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (const QString path = SocketPathIn(runtime); !path.isEmpty() && IsPrivateFolder(runtime))
        return path;

    const QString data = rt::DataFolder();
    // The order of the tests matters: the data folder is prepared only once its path is known to
    // fit.
    if (const QString path = SocketPathIn(data); !path.isEmpty() && rt::EnsurePrivateFolder(data) && IsPrivateFolder(data))
        return path;

    // A name others can guess: whoever made it first owns it, so an existing one must pass
    // the same check and is never changed.
    const QString temp = QDir::tempPath();
    if (!QDir::isAbsolutePath(temp))
        return {};
    const QString own = QDir::cleanPath(temp) + QStringLiteral("/zrv-") + QString::number(getuid());
    const QString path = SocketPathIn(own);
    if (path.isEmpty())
        return {};
    const QByteArray ownName = QFile::encodeName(own);
    if (mkdir(ownName.constData(), 0700) == 0)
        chmod(ownName.constData(), 0700);  // whatever the umask took away
    else if (errno != EEXIST)
        return {};
    return IsPrivateFolder(own) ? path : QString();
}

// True only when the peer's user is known and is the one running this program; a closed socket or
// a failed lookup counts as a stranger.
bool MonitorPeerIsUser(const QLocalSocket& socket)
{
    const qintptr descriptor = socket.socketDescriptor();
    if (descriptor < 0)
        return false;
    uid_t uid = 0;
    const bool known = PeerLookup() ? PeerLookup()(descriptor, uid) : KernelPeerUid(descriptor, uid);
    return known && uid == getuid();
}

void SetPeerUidLookupForTesting(PeerUidLookup lookup) { PeerLookup() = std::move(lookup); }

QString pfUserInfo() { return {}; }

QString pfFormatElapsed(int64_t milliseconds)
{
    // The time in units of ten seconds with four decimals: "00012.3456" for 123456 ms.
    // "." whatever the locale.
    const bool negative = milliseconds < 0;
    // The sign is taken off first because / and % would both carry it into the padded digits:
    // -10050 ms becomes "-00001.0050".
    const int64_t v = negative ? -milliseconds : milliseconds;
    QString text = QStringLiteral("%1.%2").arg(v / 10000, 5, 10, QLatin1Char('0')).arg(v % 10000, 4, 10, QLatin1Char('0'));
    return negative ? QLatin1Char('-') + text : text;
}

QString pfFormatTraceLine(int64_t overhead, bool isExit)
{
    State& s = DavuZedi();
    // A depth out of step with the stack still gives a line: a negative one uses entry 0, one too
    // large the last entry.
    const size_t depth = static_cast<size_t>(std::clamp(s.fsDepth, 0, kStackSize - 1));
    s.fsStartTimes[depth] = rt::MonotonicMs() - s.fsStartTimes[0] - overhead;

    QString line;
    line.reserve(160);
    line += s.fsLinePrefix;
    line += QLatin1Char('[');
    line += QStringLiteral("%1").arg(s.fsTraceCount, 5, 10, QLatin1Char('0'));
    line += QStringLiteral("] [");
    line += pfFormatElapsed(s.fsStartTimes[depth]);
    line += isExit ? QStringLiteral("] <-") : QStringLiteral("] ->");
    line += s.fsCallStack[depth].Body();

    // Cuts the line before its second colon, counted from the very start, prefix included: "->a :
    // b : (x=1)" becomes "->a : b". This must come before the memory and user parts are added,
    // since they bring colons of their own.
    if (s.fsIncludeArguments == 0) {
        const qsizetype first = line.indexOf(QLatin1Char(':'));
        const qsizetype second = first < 0 ? -1 : line.indexOf(QLatin1Char(':'), first + 1);
        if (second >= 0) {
            line.truncate(second);
            while (line.endsWith(QLatin1Char(' ')))
                line.chop(1);
        }
    }
    if (s.fsIncludeResources != 0 || s.fsIncludeMemory != 0) {
        const MemoryStatus mem = MemorySource() ? MemorySource()() : ReadMemoryStatus();
        // A value that is not negative gets a leading space, the place of the minus sign: "res =
        // 75%" but "res =-1%".
        if (s.fsIncludeResources != 0)
            line += QStringLiteral(" : [res =") + (mem.load >= 0 ? QStringLiteral(" ") : QString())
                + QString::number(mem.load) + QLatin1Char('%');
        if (s.fsIncludeMemory != 0)
            line += (s.fsIncludeResources != 0 ? QStringLiteral(", mem = ") : QStringLiteral(" : [mem = "))
                + QString::number(mem.availablePhysical);
        line += QLatin1Char(']');
    }
    if (s.fsIncludeUser != 0)
        line += QStringLiteral(" : ") + pfUserInfo();
    line += s.fsLineEnd;
    return line;
}

void pfAppendPlainLog(const QString& line)
{
    State& s = DavuZedi();
    if (!s.fsWriteToDisk || s.fsPlainLogFile.isEmpty())
        return;
    rt::AppendToFile(s.fsPlainLogFile, rt::ToCp1252(line));
}

// Opens the circular file and writes its header again over the first ten bytes. On failure it
// switches the circular log off, so later lines do not try again.
void OpenCircularLog()
{
    State& s = DavuZedi();
    auto file = std::make_unique<QFile>(s.fsCircularFile);
    const bool existed = file->exists();
    // Kept, never emptied: records of an earlier run stay until overwritten.
    if (!file->open(QIODevice::ReadWrite)) {
        s.fsCircularUnit.reset();
        s.fsCircularLog = false;
        return;
    }
    // Only a file created just now gets owner-only access; an existing one keeps the permissions
    // it has.
    if (!existed)
        file->setPermissions(kPrivate);
    file->seek(0);
    file->write(kHeader, kHeaderSize);
    file->flush();
    s.fsCircularUnit = std::move(file);
}

void pfWriteLog(const QString& line)
{
    State& s = DavuZedi();
    if (s.fsCaptureToDisk)
        pfAppendPlainLog(line);

    if (s.fsCircularLog) {
        if (!s.fsCircularUnit || !s.fsCircularUnit->isOpen())
            OpenCircularLog();
        // Tested again because OpenCircularLog may just have switched the log off.
        if (s.fsCircularLog && s.fsCircularUnit) {
            // Records are numbered from 1 to fsMaxRecords; after the last one, the oldest place is
            // overwritten.
            if (s.fsNextRecord > s.fsMaxRecords)
                s.fsNextRecord = 1;
            const int width = s.fsRecordSize - 2;
            QString body = line;
            if (body.endsWith(s.fsLineEnd))
                body.chop(s.fsLineEnd.size());
            // Each record has exactly the same length, so its place can be computed. With a record
            // size of 100, a 30-byte line gets 68 spaces and CR LF, and record 3 starts at byte
            // 310. The spaces also wipe out what a longer, older record left there.
            QByteArray record = rt::ToCp1252(body).left(width);
            record.append(QByteArray(width - record.size(), ' '));
            record.append("\r\n", 2);
            QFile& f = *s.fsCircularUnit;
            if (f.seek(static_cast<qint64>(s.fsRecordSize) * s.fsNextRecord + kHeaderSize))
                f.write(record);
            // Closed and reopened so that each record is complete on disk.
            f.close();
            if (!f.open(QIODevice::ReadWrite)) {
                s.fsCircularUnit.reset();
                s.fsCircularLog = false;
            }
            s.fsNextRecord += 1;
        }
    }

    if (!s.fsMonitorPresent || !s.fsMonitorWindow)
        return;
    if (s.fsMonitorWindow->state() != QLocalSocket::ConnectedState)
        return;
    const QByteArray bytes = rt::ToCp1252(line);
    // The byte count goes first because the text can contain line breaks: "abc" with CR LF is sent
    // as "T 5", a newline and those five bytes. It is counted after the conversion to Cp1252, as
    // sent.
    QByteArray message = "T " + QByteArray::number(bytes.size()) + '\n' + bytes;
    // 128 is the one answer that starts a pause; any other, including the 0 of a timeout, lets the
    // program go on.
    if (AskMonitor(*s.fsMonitorWindow, message) != 128)
        return;
    MonitorPause();
}

}  // namespace errortrap
