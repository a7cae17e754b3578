/*
 * Runs the `suited` program in a private temporary folder and lets a test command it and read back
 * what it did. The constructor either sees the program's READY line and sets started_, or leaves
 * the reason in error_. Commands travel as single JSON lines over a second socket, named like the
 * first plus `.admin`, while the message history is read from a file in the data folder. Shutdown
 * asks over that admin socket first and kills only when the process does not end in time; the
 * destructor calls it, then checks the collected output for sanitizer findings.
 */
#include "SuitedProcess.h"
#include "TestSupport.h"

#include "platform/runtime/App.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <csignal>
#include <optional>
#include <vector>
#include <sys/types.h>

namespace testsupport {

QString SuitedProcess::Program() { return rt::App().Path + QStringLiteral("/suited"); }

SuitedProcess::SuitedProcess(const QByteArray& seedJson, int readyTimeoutMs, const QStringList& extraArgs)
{
    if (!dir_.isValid()) {
        error_ = QStringLiteral("no temporary folder: ") + dir_.errorString();
        return;
    }
    socket_ = dir_.path() + QStringLiteral("/rqm");
    // Measures the longer of the two socket names, in encoded bytes, since a local socket address
    // has a fixed size in bytes.
    if (QFile::encodeName(socket_ + QStringLiteral(".admin")).size() > kMaxSocketPathBytes) {
        error_ = QStringLiteral("socket path too long for a local socket: ") + socket_;
        return;
    }
    data_ = dir_.path() + QStringLiteral("/data");
    if (!QDir().mkpath(data_)) {
        error_ = QStringLiteral("cannot make ") + data_;
        return;
    }
    QStringList args = {QStringLiteral("--socket"), socket_, QStringLiteral("--data"), data_};
    if (!seedJson.isEmpty()) {
        const QString seed = dir_.path() + QStringLiteral("/seed.json");
        QFile file(seed);
        if (!file.open(QIODevice::WriteOnly) || file.write(seedJson) != seedJson.size()) {
            error_ = QStringLiteral("cannot write ") + seed;
            return;
        }
        // Closed before the start, so the buffered seed has been written out when the program
        // opens it.
        file.close();
        args << QStringLiteral("--seed") << seed;
    }
    args << extraArgs;

    process_.setProgram(Program());
    process_.setArguments(args);
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start();
    if (!process_.waitForStarted(readyTimeoutMs)) {
        error_ = QStringLiteral("cannot start ") + Program() + QStringLiteral(": ") + process_.errorString();
        return;
    }
    // Stays 0 if the start failed, which is how Shutdown tells a process that never ran from one
    // that ended cleanly.
    pid_ = process_.processId();

    const QByteArray ready = "READY " + QFile::encodeName(socket_);
    // Holds an unfinished line between reads: "READY /t/r" followed by "qm\n" is compared only
    // once joined.
    QByteArray pending;
    QDeadlineTimer deadline(readyTimeoutMs);
    while (!deadline.hasExpired()) {
        // Waits in slices of at most 100 ms, or the time left if shorter, so standard error and an
        // early end are also noticed.
        process_.waitForReadyRead(static_cast<int>(std::min<qint64>(100, deadline.remainingTime())));
        const QByteArray more = process_.readAllStandardOutput();
        output_ += more + process_.readAllStandardError();
        pending += more;
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            if (line == ready) {
                started_ = true;
                return;
            }
        }
        // Checked after the lines, so a READY line that arrived just before the end still counts.
        if (process_.state() == QProcess::NotRunning) {
            output_ += process_.readAll();
            error_ = QStringLiteral("suited ended before it was ready: ") + QString::fromLocal8Bit(output_);
            return;
        }
    }
    error_ = QStringLiteral("suited was not ready in time: ") + QString::fromLocal8Bit(output_);
    Shutdown(1000);
}

SuitedProcess::~SuitedProcess()
{
    Shutdown();
    // With separate channels, the readAll in Shutdown takes standard output only, so standard
    // error has to be gathered here before the check.
    output_ += process_.readAllStandardOutput() + process_.readAllStandardError();
    ExpectNoSanitizerFinding(output_, "suited");
}

void SuitedProcess::Use() const { qputenv("ZRVRQM_SOCKET", QFile::encodeName(socket_)); }

std::optional<QJsonObject> SuitedProcess::Admin(const QJsonObject& request, int timeoutMs, QString* why)
{
    return AdminAt(socket_, request, timeoutMs, why);
}

std::optional<QJsonObject> SuitedProcess::AdminAt(const QString& socketPath, const QJsonObject& request, int timeoutMs,
                                                  QString* why)
{
    auto fail = [&](const QString& text) -> std::optional<QJsonObject> {
        if (why)
            *why = text;
        return std::nullopt;
    };
    QLocalSocket socket;
    socket.connectToServer(socketPath + QStringLiteral(".admin"));
    if (!socket.waitForConnected(timeoutMs))
        return fail(socket.errorString());
    // Compact JSON has no line breaks of its own, so the newline marks the end of the request.
    socket.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    // Writing and reading share this deadline, but connecting had its own: with 5000 ms a call can
    // take about ten seconds.
    QDeadlineTimer deadline(timeoutMs);
    while (socket.bytesToWrite() > 0 && !deadline.hasExpired())
        socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()));
    QByteArray answer;
    while (!answer.contains('\n')) {
        if (deadline.hasExpired())
            return fail(QStringLiteral("no answer in time"));
        // Bytes may already have come in during the write, and waitForReadyRead reports only new
        // ones, so the buffer is looked at first.
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
            // A peer may answer and close at once, so what is left is read before the closed
            // socket counts as a failure. A mere timeout goes round to the deadline test.
            answer += socket.readAll();
            if (socket.state() != QLocalSocket::ConnectedState && !answer.contains('\n'))
                return fail(QStringLiteral("closed without an answer"));
            continue;
        }
        answer += socket.readAll();
    }
    const QJsonDocument doc = QJsonDocument::fromJson(answer.left(answer.indexOf('\n')));
    if (!doc.isObject())
        return fail(QStringLiteral("an answer that is not a JSON object"));
    return doc.object();
}

std::vector<QJsonObject> SuitedProcess::Messages() const
{
    std::vector<QJsonObject> lines;
    QFile file(data_ + QStringLiteral("/messages.jsonl"));
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    const QByteArray all = file.readAll();
    for (const QByteArray& line : all.split('\n')) {
        // The empty piece after the last newline, or a line still being written, does not parse as
        // an object and is skipped.
        const QJsonDocument doc = QJsonDocument::fromJson(line);
        if (doc.isObject())
            lines.push_back(doc.object());
    }
    return lines;
}

std::vector<QJsonObject> SuitedProcess::Messages(const QString& event) const
{
    std::vector<QJsonObject> picked;
    for (const QJsonObject& line : Messages())
        if (line.value(QStringLiteral("event")).toString() == event)
            picked.push_back(line);
    return picked;
}

bool SuitedProcess::AdminOk(const QJsonObject& request)
{
    QString why;
    const auto answer = Admin(request, 5000, &why);
    // No answer at all fails the test; an answer whose "ok" is not true only returns false.
    EXPECT_TRUE(answer) << why.toStdString();
    return answer && answer->value(QStringLiteral("ok")).toBool();
}

QStringList SuitedProcess::CarriedCommands() const
{
    QStringList commands;
    for (const QJsonObject& call : Messages(QStringLiteral("call"))) {
        if (call.value(QStringLiteral("member")).toString() != QLatin1String("Message.MessageToRQM"))
            continue;
        const QJsonArray entries =
            call.value(QStringLiteral("args")).toArray().at(0).toObject().value(QStringLiteral("C")).toArray();
        QString cmd;
        for (const QJsonValue& e : entries) {
            // CMD wins over Request in either order: Request=A with CMD=B gives B, and Request=A
            // alone gives A. With neither, an empty string is added, so the list keeps one entry
            // per matching call.
            const QJsonArray pair = e.toArray();
            if (pair.at(0).toString() == QLatin1String("CMD") ||
                (cmd.isEmpty() && pair.at(0).toString() == QLatin1String("Request")))
                cmd = pair.at(1).toString();
        }
        commands << cmd;
    }
    return commands;
}

bool SuitedProcess::Shutdown(int timeoutMs)
{
    // A QProcess that never started also reports a normal exit with code 0, hence the test of
    // pid_.
    if (process_.state() == QProcess::NotRunning)
        return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0 && pid_ != 0;
    // The answer is ignored, as the process ending is what counts.
    Admin(QJsonObject{{QStringLiteral("cmd"), QStringLiteral("shutdown")}}, timeoutMs);
    if (process_.waitForFinished(timeoutMs)) {
        output_ += process_.readAll();
        return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
    }
    // kill() with id 0 would signal the test's own process group.
    if (pid_ > 0)
        ::kill(static_cast<pid_t>(pid_), SIGKILL);
    process_.waitForFinished(timeoutMs);
    return false;
}

QByteArray SuitedProcess::Output()
{
    // Reading empties the QProcess buffers, so the text is added to output_ and repeated calls
    // return all of it.
    if (process_.state() != QProcess::NotRunning || process_.bytesAvailable() > 0)
        output_ += process_.readAllStandardOutput() + process_.readAllStandardError();
    return output_;
}

}  // namespace testsupport
