#include "errortrap/DavuZedi.h"

#include "platform/runtime/Clock.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Events.h"
#include "platform/runtime/Paths.h"

#include <QApplication>
#include <QFile>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QWidget>

namespace errortrap {

namespace {

MemoryStatus ReadMemoryStatus()
{
    MemoryStatus status;
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (!meminfo.open(QIODevice::ReadOnly))
        return status;
    int64_t totalKb = 0;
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

// A monitor that keeps silent this long counts as "go on".
constexpr int kMonitorAnswerMs = 250;

int AskMonitor(QLocalSocket& socket, const QByteArray& message)
{
    socket.write(message);
    if (!socket.waitForBytesWritten(kMonitorAnswerMs))
        return 0;
    if (!socket.canReadLine() && !socket.waitForReadyRead(kMonitorAnswerMs))
        return 0;
    for (int tries = 0; !socket.canReadLine() && tries < 5; ++tries)
        if (!socket.waitForReadyRead(kMonitorAnswerMs))
            return 0;
    return socket.readLine().trimmed().toInt();
}

void MonitorPause()
{
    State& s = DavuZedi();
    std::vector<QWidget*> disabled;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->isEnabled()) {
            w->setEnabled(false);
            disabled.push_back(w);
        }
    }
    for (;;) {
        if (!s.fsMonitorWindow || AskMonitor(*s.fsMonitorWindow, "Q 1\n") == 0)
            break;
        rt::PumpBriefly(20);
        if (!s.fsMonitorWindow || AskMonitor(*s.fsMonitorWindow, "Q 2\n") != 0)
            break;
    }
    for (QWidget* w : disabled)
        w->setEnabled(true);
}

}  // namespace

void SetMemoryStatusSourceForTesting(MemoryStatusSource source) { MemorySource() = std::move(source); }

QString MonitorSocketName()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QStringLiteral("/tmp");
    return folder + QStringLiteral("/zrv-trace-monitor");
}

QString pfUserInfo() { return {}; }

QString pfFormatElapsed(int64_t milliseconds)
{
    // The time in units of ten seconds with four decimals: "00012.3456" for 123456 ms.
    // "." whatever the locale.
    const bool negative = milliseconds < 0;
    const int64_t v = negative ? -milliseconds : milliseconds;
    QString text = QStringLiteral("%1.%2").arg(v / 10000, 5, 10, QLatin1Char('0')).arg(v % 10000, 4, 10, QLatin1Char('0'));
    return negative ? QLatin1Char('-') + text : text;
}

QString pfFormatTraceLine(int64_t overhead, bool isExit)
{
    State& s = DavuZedi();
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
        if (s.fsCircularLog && s.fsCircularUnit) {
            if (s.fsNextRecord > s.fsMaxRecords)
                s.fsNextRecord = 1;
            const int width = s.fsRecordSize - 2;
            QString body = line;
            if (body.endsWith(s.fsLineEnd))
                body.chop(s.fsLineEnd.size());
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
    QByteArray message = "T " + QByteArray::number(bytes.size()) + '\n' + bytes;
    if (AskMonitor(*s.fsMonitorWindow, message) != 128)
        return;
    MonitorPause();
}

}  // namespace errortrap
