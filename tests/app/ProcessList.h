#pragma once
// The machine's processes as /proc shows them, for the tests that start programs which
// start programs of their own and must find out what is left of them.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>
#include <QString>
#include <csignal>
#include <unistd.h>
#include <vector>

namespace apptest {

inline QByteArray ReadWhole(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The running processes of the machine whose command line holds `text`.
inline std::vector<qint64> ProcessesNaming(const QString& text)
{
    std::vector<qint64> pids;
    const QByteArray wanted = QFile::encodeName(text);
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number || pid == ::getpid())
            continue;
        QByteArray line = ReadWhole(QStringLiteral("/proc/") + entry + QStringLiteral("/cmdline"));
        line.replace('\0', ' ');
        if (line.contains(wanted))
            pids.push_back(pid);
    }
    return pids;
}

// The processes below `root` (children, theirs, and so on), by /proc's parent links.
inline std::vector<qint64> Descendants(qint64 root)
{
    QHash<qint64, qint64> parent;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        // "pid (name) state ppid ...": the name may hold blanks, so read after its ")".
        const QByteArray stat = ReadWhole(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        const QList<QByteArray> rest = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (rest.size() > 1)
            parent.insert(pid, rest[1].toLongLong());
    }
    std::vector<qint64> found;
    std::vector<qint64> todo{root};
    while (!todo.empty()) {
        const qint64 p = todo.back();
        todo.pop_back();
        for (auto it = parent.cbegin(); it != parent.cend(); ++it)
            if (it.value() == p) {
                found.push_back(it.key());
                todo.push_back(it.key());
            }
    }
    return found;
}

// Running: there, and not a zombie that has ended and waits for a parent to reap it.
inline bool Alive(qint64 pid)
{
    if (::kill(static_cast<pid_t>(pid), 0) != 0)
        return false;
    const QByteArray stat = ReadWhole(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype end = stat.lastIndexOf(')');
    return end < 0 || stat.mid(end + 2, 1) != "Z";
}

}  // namespace apptest
