#include "HostdProcess.h"
#include "TestSupport.h"

#include "platform/runtime/App.h"
#include "platform/runtime/Events.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

namespace testsupport {

QString HostdProcess::Program() { return rt::App().Path + QStringLiteral("/hostd"); }

bool HostdProcess::Available() { return QFileInfo(Program()).isExecutable(); }

HostdProcess::HostdProcess(const Options& options) {
    if (!dir_.isValid()) {
        error_ = QStringLiteral("no temporary folder: ") + dir_.errorString();
        return;
    }
    data_ = dir_.path() + QStringLiteral("/data");
    log_ = dir_.path() + QStringLiteral("/requests.jsonl");
    portFile_ = dir_.path() + QStringLiteral("/port");

    if (options.makeDemo) {
        QProcess make;
        make.setProgram(Program());
        make.setArguments({QStringLiteral("--make-demo"), data_, QStringLiteral("--kind"), QString::fromLatin1(options.kind),
                           QStringLiteral("--seed"), QString::number(options.seed), QStringLiteral("--users"),
                           QString::number(options.users), QStringLiteral("--reports"),
                           QString::number(options.reports), QStringLiteral("--jobs"), QString::number(options.jobs),
                           QStringLiteral("--big-lines"), QString::number(options.bigLines), QStringLiteral("--big-pdf"),
                           QString::number(options.bigPdfBytes)});
        make.setProcessChannelMode(QProcess::MergedChannels);
        make.start();
        if (!make.waitForFinished(options.timeoutMs) || make.exitStatus() != QProcess::NormalExit || make.exitCode() != 0) {
            if (make.state() != QProcess::NotRunning) {
                make.kill();
                make.waitForFinished(1000);
            }
            error_ = QStringLiteral("hostd --make-demo failed: ") + make.errorString() + QLatin1Char(' ') +
                     QString::fromLocal8Bit(make.readAll());
            return;
        }
    } else if (!QDir().mkpath(data_)) {
        error_ = QStringLiteral("cannot make ") + data_;
        return;
    }

    QStringList args = {QStringLiteral("--data"),      data_,     QStringLiteral("--port"), QStringLiteral("0"),
                        QStringLiteral("--port-file"), portFile_, QStringLiteral("--log"),  log_};
    if (!options.faults.isEmpty()) {
        const QString faults = dir_.path() + QStringLiteral("/faults");
        QFile file(faults);
        if (!file.open(QIODevice::WriteOnly) || file.write(options.faults) != options.faults.size()) {
            error_ = QStringLiteral("cannot write ") + faults;
            return;
        }
        file.close();
        args << QStringLiteral("--faults") << faults;
    }
    if (options.once) args << QStringLiteral("--once");

    process_.setProgram(Program());
    process_.setArguments(args);
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start();
    if (!process_.waitForStarted(options.timeoutMs)) {
        error_ = QStringLiteral("cannot start ") + Program() + QStringLiteral(": ") + process_.errorString();
        return;
    }
    pid_ = process_.processId();

    // The port file appears once the daemon listens. A text without its line end counts
    // once two reads agree, so a half-written file is never taken.
    QDeadlineTimer deadline(options.timeoutMs);
    QByteArray previous;
    while (!deadline.hasExpired()) {
        QFile file(portFile_);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray text = file.readAll();
            bool ok = false;
            const uint port = text.trimmed().toUInt(&ok);
            if (ok && port > 0 && port < 65536 && (text.endsWith('\n') || text == previous)) {
                port_ = quint16(port);
                started_ = true;
                return;
            }
            previous = text;
        }
        // Blocks on the process, not a sleep: it ending early is seen at once.
        if (process_.waitForFinished(20) || process_.state() == QProcess::NotRunning) {
            error_ = QStringLiteral("hostd ended before it listened: ") + QString::fromLocal8Bit(Output());
            return;
        }
    }
    error_ = QStringLiteral("hostd wrote no port file in time: ") + QString::fromLocal8Bit(Output());
    Stop(1000);
}

HostdProcess::~HostdProcess() {
    Stop();
    ExpectNoSanitizerFinding(Output(), "hostd");
}

std::vector<QJsonObject> HostdProcess::Log() const {
    std::vector<QJsonObject> lines;
    QFile file(log_);
    if (!file.open(QIODevice::ReadOnly)) return lines;
    const QByteArray all = file.readAll();
    for (const QByteArray& line : all.split('\n')) {
        const QJsonDocument doc = QJsonDocument::fromJson(line);
        if (doc.isObject()) lines.push_back(doc.object());
    }
    return lines;
}

bool HostdProcess::WaitForLog(const std::function<bool(const std::vector<QJsonObject>&)>& done, int ms) const {
    QDeadlineTimer deadline(ms);
    while (!done(Log())) {
        if (deadline.hasExpired()) return false;
        rt::PumpBriefly(10);
    }
    return true;
}

bool HostdProcess::WaitForExit(int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (process_.state() != QProcess::NotRunning) {
        if (deadline.hasExpired()) return false;
        // The client may have to run for the daemon to finish its connection.
        rt::PumpBriefly(5);
        process_.waitForFinished(5);
    }
    return true;
}

bool HostdProcess::Stop(int timeoutMs) {
    if (pid_ == 0) return false;
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        if (!process_.waitForFinished(timeoutMs)) {
            process_.kill();
            process_.waitForFinished(timeoutMs);
            Output();
            return false;
        }
    }
    Output();
    return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
}

QByteArray HostdProcess::Output() {
    output_ += process_.readAllStandardOutput() + process_.readAllStandardError();
    return output_;
}

}  // namespace testsupport
