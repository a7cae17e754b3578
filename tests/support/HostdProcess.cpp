#include "HostdProcess.h"
#include "TestSupport.h"

#include "platform/runtime/App.h"
#include "platform/runtime/Events.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <cstdio>

namespace testsupport {

namespace {

constexpr int kMakeDistrictMs = 100000;

QStringList MakeDemoArguments(const HostdProcess::Options& options, const QString& folder) {
    return {QStringLiteral("--make-demo"), folder, QStringLiteral("--kind"), QString::fromLatin1(options.kind),
            QStringLiteral("--seed"), QString::number(options.seed), QStringLiteral("--users"),
            QString::number(options.users), QStringLiteral("--reports"), QString::number(options.reports),
            QStringLiteral("--jobs"), QString::number(options.jobs), QStringLiteral("--big-lines"),
            QString::number(options.bigLines), QStringLiteral("--big-pdf"), QString::number(options.bigPdfBytes)};
}

// On failure `why` names the file that could not be copied and the reason.
bool CopyTree(const QString& from, const QString& to, QString* why) {
    if (!QDir().mkpath(to)) {
        *why = QStringLiteral("cannot make ") + to;
        return false;
    }
    const QDir source(from);
    for (const QFileInfo& entry : source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString target = to + QLatin1Char('/') + entry.fileName();
        if (entry.isDir()) {
            if (!CopyTree(entry.filePath(), target, why))
                return false;
            continue;
        }
        QFile file(entry.filePath());
        if (!file.copy(target)) {
            *why = entry.filePath() + QStringLiteral(": ") + file.errorString();
            return false;
        }
    }
    return true;
}

// A district is the same for the same options and the same hostd, and making one under the
// sanitizers costs seconds that a loaded machine stretches past any wait: each is made once
// per build into a shared folder (whole, then renamed in, so parallel tests never see half of
// one) and copied for every test that asks for it.
bool MadeDistrict(const HostdProcess::Options& options, const QString& data, QString* error) {
    // Beside the build's own programs, wherever a test points the program folder (a drill
    // links the programs into a temporary one): the districts of two builds never share a
    // folder, where each would take the other's for an earlier build's and remove them.
    const QFileInfo program(QFileInfo(HostdProcess::Program()).canonicalFilePath());
    const QString root = program.absolutePath() + QStringLiteral("/../test-districts");
    const QString stamp = QString::number(program.size()) + QLatin1Char('-') +
                          QString::number(program.lastModified().toMSecsSinceEpoch());
    const QString key = QStringList(MakeDemoArguments(options, QString()).mid(2)).join(QLatin1Char('_'));
    const QString made = root + QLatin1Char('/') + stamp + QLatin1Char('/') + key;
    if (!QFileInfo::exists(made)) {
        // Districts of an earlier hostd are of no use any more.
        for (const QString& old : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            if (old != stamp)
                QDir(root + QLatin1Char('/') + old).removeRecursively();
        QDir().mkpath(root + QLatin1Char('/') + stamp);
        QTemporaryDir scratch(root + QLatin1Char('/') + stamp + QStringLiteral("/making-XXXXXX"));
        if (!scratch.isValid()) {
            *error = QStringLiteral("no folder for a district under ") + root;
            return false;
        }
        const QString folder = scratch.path() + QStringLiteral("/data");
        QProcess make;
        make.setProgram(HostdProcess::Program());
        make.setArguments(MakeDemoArguments(options, folder));
        make.setProcessChannelMode(QProcess::MergedChannels);
        make.start();
        // A batch job: the wait only tells a hang apart, within the test's own time limit.
        if (!make.waitForFinished(kMakeDistrictMs) || make.exitStatus() != QProcess::NormalExit || make.exitCode() != 0) {
            if (make.state() != QProcess::NotRunning) {
                make.kill();
                make.waitForFinished(1000);
            }
            *error = QStringLiteral("hostd --make-demo failed: ") + make.errorString() + QLatin1Char(' ') +
                     QString::fromLocal8Bit(make.readAll());
            return false;
        }
        // Another test may have renamed in the same district meanwhile: theirs is as good.
        if (::rename(QFile::encodeName(folder).constData(), QFile::encodeName(made).constData()) != 0 &&
            !QFileInfo::exists(made)) {
            *error = QStringLiteral("cannot keep the district in ") + made;
            return false;
        }
    }
    QString why;
    if (!CopyTree(made, data, &why)) {
        *error = QStringLiteral("cannot copy the district to ") + data + QStringLiteral(" (") + why + QLatin1Char(')');
        return false;
    }
    return true;
}

}  // namespace

QString HostdProcess::Program() { return rt::App().Path + QStringLiteral("/hostd"); }

bool HostdProcess::Available() { return QFileInfo(Program()).isExecutable(); }

bool HostdProcess::SetFaults(const QByteArray& rules)
{
    // Replaced whole, so the daemon never reads half a file.
    QSaveFile file(faults_);
    return file.open(QIODevice::WriteOnly) && file.write(rules) == rules.size() && file.commit();
}

HostdProcess::HostdProcess(const Options& options) {
    if (!dir_.isValid()) {
        error_ = QStringLiteral("no temporary folder: ") + dir_.errorString();
        return;
    }
    data_ = dir_.path() + QStringLiteral("/data");
    log_ = dir_.path() + QStringLiteral("/requests.jsonl");
    portFile_ = dir_.path() + QStringLiteral("/port");

    if (options.makeDemo) {
        if (!MadeDistrict(options, data_, &error_))
            return;
    } else if (!QDir().mkpath(data_)) {
        error_ = QStringLiteral("cannot make ") + data_;
        return;
    }

    QStringList args = {QStringLiteral("--data"),      data_,     QStringLiteral("--port"), QStringLiteral("0"),
                        QStringLiteral("--port-file"), portFile_, QStringLiteral("--log"),  log_};
    // The faults file is always handed over, empty when there are none, so a test can
    // give the running daemon faults later (it reads the file again when it changes).
    faults_ = dir_.path() + QStringLiteral("/faults");
    if (!SetFaults(options.faults)) {
        error_ = QStringLiteral("cannot write ") + faults_;
        return;
    }
    args << QStringLiteral("--faults") << faults_;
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
        rt::PumpOuterLoop(10);
    }
    return true;
}

bool HostdProcess::WaitForExit(int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (process_.state() != QProcess::NotRunning) {
        if (deadline.hasExpired()) return false;
        // The client may have to run for the daemon to finish its connection.
        rt::PumpOuterLoop(5);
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
