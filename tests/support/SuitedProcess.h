#pragma once
// The settings-server stand-in `suited`, started for one test: a private temporary
// folder holds its socket, its data folder and its seed. The program comes from the
// program folder and is started with an argument list; the fixture waits (bounded) for
// its "READY <socket>" line, talks to its admin socket, reads its message log, and at
// the end asks it to shut down and kills it by its process id if it does not.

#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>
#include <vector>

namespace testsupport {

class SuitedProcess {
public:
    // Unix socket paths are short; the admin socket adds ".admin" to ours.
    static constexpr int kMaxSocketPathBytes = 107;

    // Starts the server; `seedJson` (in the server's seed format) is written beside the
    // data folder and handed over, none when empty; `extraArgs` follow the others (the
    // link limits, say). See Started() and Error().
    explicit SuitedProcess(const QByteArray& seedJson = {}, int readyTimeoutMs = 30000,
                           const QStringList& extraArgs = {});
    ~SuitedProcess();
    SuitedProcess(const SuitedProcess&) = delete;
    SuitedProcess& operator=(const SuitedProcess&) = delete;

    static QString Program();

    bool Started() const { return started_; }
    const QString& Error() const { return error_; }
    const QString& SocketPath() const { return socket_; }
    const QString& DataFolder() const { return data_; }
    qint64 Pid() const { return pid_; }

    // Points ZRVRQM_SOCKET (the client's link) at this server.
    void Use() const;

    // One admin request ({"cmd": ...}); its answer, none when it could not be had.
    std::optional<QJsonObject> Admin(const QJsonObject& request, int timeoutMs = 5000, QString* why = nullptr);
    // One admin request that must be answered (no answer fails the test); whether it is ok.
    bool AdminOk(const QJsonObject& request);
    // The same to a server that another program started, on `socketPath`.
    static std::optional<QJsonObject> AdminAt(const QString& socketPath, const QJsonObject& request,
                                              int timeoutMs = 5000, QString* why = nullptr);

    // The message log's lines so far, one object each; a line being written is skipped.
    std::vector<QJsonObject> Messages() const;
    // Only the lines of one event kind ("call", "connect", ...).
    std::vector<QJsonObject> Messages(const QString& event) const;
    // The "CMD" (else the "Request") of every collection carried so far, in order.
    QStringList CarriedCommands() const;

    // The admin shutdown, a bounded wait for the exit, then a kill by process id.
    // True when the server stopped by itself with status 0.
    bool Shutdown(int timeoutMs = 5000);
    bool Running() const { return process_.state() != QProcess::NotRunning; }

    // What the server wrote to its standard output and error, for failure messages.
    QByteArray Output();

private:
    QTemporaryDir dir_;
    QProcess process_;
    QString socket_;
    QString data_;
    QString error_;
    QByteArray output_;
    qint64 pid_ = 0;
    bool started_ = false;
};

}  // namespace testsupport
