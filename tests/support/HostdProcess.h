#pragma once
// The host-daemon stand-in `hostd`, started for one test: a private temporary folder
// holds a small generated district, the port file, the request log and any fault script.
// The program comes from the program folder and is started with an argument list; the
// fixture waits (bounded) for the port file, reads the request log, and stops only the
// process it started.

#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <vector>

namespace testsupport {

class HostdProcess {
public:
    struct Options {
        QByteArray kind = "NEBU";  // host kind of the generated district
        int seed = 1;
        bool makeDemo = true;      // without it the data folder starts empty
        // A small district: quick to make, still more than one block of every list.
        int users = 40;
        int reports = 200;
        int jobs = 40;
        int bigLines = 5000;
        int bigPdfBytes = 20000;
        QByteArray faults;         // the faults file's first content (none when empty)
        bool once = false;         // --once: serve one connection, then end
        int timeoutMs = 10000;
    };

    HostdProcess() : HostdProcess(Options{}) {}
    explicit HostdProcess(const Options& options);
    ~HostdProcess();
    HostdProcess(const HostdProcess&) = delete;
    HostdProcess& operator=(const HostdProcess&) = delete;

    static QString Program();
    // Whether the program has been built; tests skip without it.
    static bool Available();

    bool Started() const { return started_; }
    const QString& Error() const { return error_; }
    quint16 Port() const { return port_; }
    QString PortText() const { return QString::number(port_); }
    const QString& DataFolder() const { return data_; }
    const QString& LogPath() const { return log_; }
    // Replaces the faults file while the daemon runs; its next request sees the new rules.
    bool SetFaults(const QByteArray& rules);
    qint64 Pid() const { return pid_; }

    // The request log's lines so far, one object each; a line being written is skipped.
    std::vector<QJsonObject> Log() const;
    // Lets the client's events run until `done` holds for the log or `ms` have passed.
    bool WaitForLog(const std::function<bool(const std::vector<QJsonObject>&)>& done, int ms = 5000) const;

    // Asks the process to end (SIGTERM to its id), waits, then kills it. True when it
    // ended by itself with status 0.
    bool Stop(int timeoutMs = 5000);
    bool Running() const { return process_.state() != QProcess::NotRunning; }
    // True when it ends by itself (--once) within the time.
    bool WaitForExit(int timeoutMs = 5000);
    int ExitCode() const { return process_.exitCode(); }

    // What the program wrote to its standard output and error, for failure messages.
    QByteArray Output();

private:
    QTemporaryDir dir_;
    QProcess process_;
    QString data_, log_, portFile_, faults_;
    QString error_;
    QByteArray output_;
    quint16 port_ = 0;
    qint64 pid_ = 0;
    bool started_ = false;
};

}  // namespace testsupport
