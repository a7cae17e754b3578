/*
 * Runs the program under test as a separate process against two helper servers, hostd and suited,
 * and reads back what each side wrote down. DemoDistrict starts hostd first, has its port filled
 * into a seed file, lets the test edit that seed, and starts suited from the result.
 * SkarnelProcess then launches the program with arguments and environment that point at both
 * servers, and follows it through a record file that it reads afresh on each look. Most waits go
 * through PumpUntil, so events of the test process are still handled meanwhile.
 */
#include "DemoDistrict.h"

#include "TestSupport.h"

#include "app/modMain.h"
#include "platform/runtime/App.h"
#include "util/ProcessLookup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QDeadlineTimer>
#include <QEvent>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>
#include <csignal>
#include <algorithm>
#include <functional>

namespace apptest {

// The condition is tested before the deadline, so one that already holds succeeds even with ms 0,
// and one that comes true during the last pass still counts.
bool PumpUntil(const std::function<bool()>& done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

// Takes the values from "fields", or from "header" when "fields" is missing or empty. A missing
// value becomes empty text but its slash stays: a line with only cmd 98 gives "98//".
QString Code(const QJsonObject& line)
{
    const QJsonObject f = line.value("fields").toObject().isEmpty() ? line.value("header").toObject()
                                                                     : line.value("fields").toObject();
    return f.value("cmd").toString() + '/' + f.value("OptionIn").toString() + '/' + f.value("status").toString();
}

bool IsRequest(const QJsonObject& line) { return line.value("type").toString() == QLatin1String("request"); }

QStringList RequestCodes(const std::vector<QJsonObject>& log)
{
    QStringList codes;
    for (const QJsonObject& line : log)
        if (IsRequest(line))
            codes << Code(line);
    return codes;
}

// Other codes may stand between the wanted ones. Stepping past each match makes a repeated code
// need its own occurrence: in A, B, A the list A, A is found at 0 and 2, while B, B fails because
// the second search starts at 2. An empty list is in order.
bool InOrder(const QStringList& codes, const QStringList& want)
{
    qsizetype at = 0;
    for (const QString& code : want) {
        at = codes.indexOf(code, at);
        if (at < 0)
            return false;
        ++at;
    }
    return true;
}

namespace {

// These values differ from each other and are unlikely in ordinary text, unlike a mark such as
// "<<", so a hit in some output points to one particular secret.
const QByteArray kKey1 = "KEYSTR1-7F3A9C";
const QByteArray kKey2 = "KEYSTR2-B81E44";
const QByteArray kBegin = "BSNT-4D2Q";
const QByteArray kEnd = "ESNT-8K1W";
const QByteArray kConsolePassword = "CONPW-9Q2X";

}  // namespace

QByteArray DistinctSecrets(const QByteArray& seed)
{
    QByteArray s = seed;
    // The quotes belong to the pattern, so only a whole JSON string is replaced, not a longer one
    // containing the same text. A pattern that does not occur, even through different spacing
    // after the colon, leaves the seed unchanged without any notice.
    s.replace("\"DEMOKEY1\"", "\"" + kKey1 + "\"");
    s.replace("\"DEMOKEY2\"", "\"" + kKey2 + "\"");
    s.replace("\"strBeginSentinel\": \"<<\"", "\"strBeginSentinel\": \"" + kBegin + "\"");
    s.replace("\"strEndSentinel\": \">>\"", "\"strEndSentinel\": \"" + kEnd + "\"");
    // The console password stands in characters 51 to 60 of the server commands' options.
    const QByteArray commands = "PYYYYYYPPYYYYYYYYYYYYYYYYYYYYYYY";
    // Padding with Y to 50 characters makes the ten-character password begin at 51. A commands
    // text longer than 50 would not be cut and would push the password further along.
    s.replace("\"" + commands + "\"", "\"" + commands.leftJustified(50, 'Y') + kConsolePassword + "\"");
    return s;
}

QByteArray SeedWithRows(const QByteArray& seed, const char* section,
                        const std::vector<std::pair<const char*, QByteArray>>& rows, const char* why)
{
    QJsonObject root = QJsonDocument::fromJson(seed).object();
    // This array is a copy, so the rows reach the seed only through the insert after the loop.
    // Rows already there with the same key are kept, and the new ones follow them.
    QJsonArray settings = root.value("settings").toArray();
    const QJsonValue user =
        root.value("sessions").toArray().first().toObject().value("values").toObject().value("strUserName");
    for (const auto& [key, value] : rows)
        settings.append(QJsonObject{{"user", user},
                                    {"app", "VOSK"},
                                    {"module", "TQPL"},
                                    {"section", section},
                                    {"key", key},
                                    {"value", QString::fromLatin1(value)},
                                    {"desc", why}});
    root.insert("settings", settings);
    return QJsonDocument(root).toJson();
}

// Both lists hold the values DistinctSecrets writes, so searching for them says something only if
// the seed went through that edit.
QList<QByteArray> ClientSecrets() { return {DemoDistrict::SessionId(), kKey1, kKey2, kBegin, kEnd, kConsolePassword}; }

QList<QByteArray> HostSecrets() { return {kKey1, kKey2, kBegin, kEnd}; }

void SettleReleased()
{
    for (int i = 0; i < 5; ++i) {
        // The condition is never true, so each round handles events for its full 20 ms. Several
        // rounds are made because deleting one object can post events or further deletions.
        PumpUntil([] { return false; }, 20);
        testsupport::SettleDeferredDeletes();
    }
}

namespace {

// A file that is missing or cannot be opened reads as empty, so a record the program has not yet
// created simply has no lines.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

DemoDistrict::DemoDistrict(testsupport::HostdProcess::Options options,
                           const std::function<QByteArray(const QByteArray&)>& seedEdit)
{
    // The order is fixed: hostd must be running before its port can go into the seed, and suited
    // needs the finished seed. A failure before suited is created sets error_ and leaves suited_
    // empty.
    host_.emplace(options);
    if (!host_->Started()) {
        error_ = QStringLiteral("hostd: ") + host_->Error();
        return;
    }
    const QString seed = host_->DataFolder() + QStringLiteral("/suited-seed.json");
    QProcess fill;
    fill.start(testsupport::HostdProcess::Program(), {QStringLiteral("--fill-seed-port"), seed, host_->PortText()});
    if (!fill.waitForFinished(20000) || fill.exitCode() != 0) {
        error_ = QStringLiteral("hostd --fill-seed-port: ") + QString::fromLocal8Bit(fill.readAllStandardError());
        return;
    }
    // The edit runs after the port is filled in, and its result feeds both own_ and suited, so a
    // changed user name reaches both.
    const QByteArray seedJson = seedEdit ? seedEdit(ReadFile(seed)) : ReadFile(seed);
    own_ = QJsonDocument::fromJson(seedJson)
               .object()
               .value("sessions")
               .toArray()
               .at(0)
               .toObject()
               .value("values")
               .toObject()
               .value("strServerUserName")
               .toString()
               .toLatin1();
    suited_.emplace(seedJson);
    if (!suited_->Started())
        error_ = QStringLiteral("suited: ") + suited_->Error();
}

QStringList DemoDistrict::Codes() const { return RequestCodes(host_->Log()); }

int DemoDistrict::ShutdownRequests() const
{
    int count = 0;
    for (const QJsonObject& line : host_->Log()) {
        const QJsonObject f = line.value("fields").toObject();
        if (line.value("type").toString() == "request" && f.value("cmd").toString() == "98" &&
            f.value("Task_App").toString() == "TVN" && f.value("Message").toString() == "Shut down server")
            ++count;
    }
    return count;
}

// One closed line anywhere in the log is enough, even if another link is still open;
// WaitForLinksEnded is the stricter wait.
bool DemoDistrict::WaitForLinkClosed(int ms) const
{
    return host_->WaitForLog(
        [](const std::vector<QJsonObject>& log) {
            for (const QJsonObject& line : log)
                if (line.value("type").toString() == "closed")
                    return true;
            return false;
        },
        ms);
}

bool DemoDistrict::WaitForLinksEnded(int ms)
{
    QDeadlineTimer deadline(ms);
    const bool hostDone = host_->WaitForLog(
        [](const std::vector<QJsonObject>& log) {
            // Connects count up and closes count down: connect, closed, connect leaves 1, so the
            // wait goes on. A log without links gives 0 and passes at once.
            int open = 0;
            for (const QJsonObject& line : log) {
                const QString type = line.value("type").toString();
                open += type == QLatin1String("connect") ? 1 : type == QLatin1String("closed") ? -1 : 0;
            }
            return open == 0;
        },
        ms);
    // Both waits share one time limit: if hostd takes 3000 of 5000 ms, suited gets the remaining
    // 2000. With nothing left, suited is still asked once.
    return hostDone && PumpUntil(
                           [&] {
                               const auto answer = suited_->Admin({{"cmd", "list"}});
                               return answer && answer->value("links").toArray().isEmpty();
                           },
                           int(std::max<qint64>(deadline.remainingTime(), 0)));
}

bool DemoDistrict::Push(const QByteArray& command)
{
    const auto answer = suited_->Admin({{"cmd", "push"},
                                        {"session", QString::fromLatin1(SessionId())},
                                        {"collection", QJsonArray{QJsonArray{"CMD", QString::fromLatin1(command)}}}});
    return answer && answer->value("ok").toBool();
}

QString SkarnelProcess::Program() { return rt::App().Path + QStringLiteral("/skarnel"); }

SkarnelProcess::SkarnelProcess(DemoDistrict& district, const QStringList& extra, const QString& appData,
                               const QStringList& wrapper)
{
    record_ = dir_.filePath(QStringLiteral("unattended.txt"));
    appData_ = appData.isEmpty() ? dir_.filePath(QStringLiteral("appdata")) : appData;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("APPDATA"), appData_);
    env.insert(QStringLiteral("ZRVRQM_SOCKET"), district.Suited().SocketPath());
    env.insert(QStringLiteral("ZRV_UNATTENDED"), record_);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The sanitizers' reports of this process land beside its record, where the test reads
    // them, whatever folder the run's own options name.
    QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    // Matches one log_path entry up to the next colon, so other options survive:
    // "a=1:log_path=/x:b=2" becomes "a=1:b=2" before the new path is appended.
    static const QRegularExpression logPath(QStringLiteral("(^|:)log_path=[^:]*"));
    asan.remove(logPath);
    // The sanitizer adds the process id to this path, which is why SanitizerReports looks for
    // asan* and not for one fixed name.
    asan += (asan.isEmpty() ? QString() : QStringLiteral(":")) + QStringLiteral("log_path=") + dir_.filePath(QStringLiteral("asan"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), asan);
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::MergedChannels);
    const QStringList arguments = QStringList{QStringLiteral("SID=") + QString::fromLatin1(DemoDistrict::SessionId()),
                                              QStringLiteral("PoRt=") + district.Host().PortText()} +
                                  extra;
    if (wrapper.isEmpty()) {
        process_.setProgram(Program());
        process_.setArguments(arguments);
    } else {
        // The wrapper's first entry is the program to run, and the rest go before skarnel and its
        // arguments. process_ is then the wrapper, so signals and exit status concern it unless it
        // replaces itself with skarnel.
        process_.setProgram(wrapper.first());
        process_.setArguments(wrapper.mid(1) + QStringList{Program()} + arguments);
    }
    process_.start();
    started_ = process_.waitForStarted(20000);
}

void SkarnelProcess::Kill()
{
    // This check must come before the signal: with no process running the id is 0, and kill with 0
    // would signal the test's own process group.
    if (process_.state() == QProcess::NotRunning)
        return;
    ::kill(static_cast<pid_t>(process_.processId()), SIGKILL);
    process_.waitForFinished(10000);
}

SkarnelProcess::~SkarnelProcess()
{
    if (process_.state() != QProcess::NotRunning) {
        // Only the process this object started, by its id.
        ::kill(static_cast<pid_t>(process_.processId()), SIGKILL);
        process_.waitForFinished(10000);
    }
    // The reports are read once the process has been dealt with, and inside the destructor body
    // because dir_ is still there.
    const QString reports = SanitizerReports();
    EXPECT_TRUE(reports.isEmpty()) << "skarnel: " << reports.toStdString();
}

QString SkarnelProcess::SanitizerReports() const
{
    // A program killed while its leak check ran at exit leaves only the notice that the dead
    // thread could not be read: no finding.
    static const QRegularExpression killedInLeakCheck(
        QStringLiteral("^==\\d+==Unable to get registers from thread \\d+\\.$"));
    QString reports;
    for (const QFileInfo& file : QDir(dir_.path()).entryInfoList({QStringLiteral("asan*")}, QDir::Files))
        for (const QString& line : QString::fromUtf8(ReadFile(file.filePath())).split(QLatin1Char('\n')))
            if (!line.isEmpty() && !killedInLeakCheck.match(line).hasMatch())
                reports += line + QLatin1Char('\n');
    return reports;
}

QStringList UnattendedLines(const QString& record, const char* kind)
{
    QStringList out;
    // The trailing blank keeps one kind from matching a longer word that begins alike. "MARK Ready
    // 12" yields "Ready 12" here, and MarkNames cuts that to "Ready".
    const QByteArray head = QByteArray(kind) + ' ';
    for (const QByteArray& line : ReadFile(record).split('\n'))
        if (line.startsWith(head))
            out << QString::fromUtf8(line.mid(head.size()));
    return out;
}

QStringList MarkNames(const QString& record)
{
    QStringList names;
    for (const QString& line : UnattendedLines(record, "MARK"))
        names << line.section(QLatin1Char(' '), 0, 0);
    return names;
}

QStringList SkarnelProcess::Boxes() const { return UnattendedLines(record_, "BOX"); }

QStringList SkarnelProcess::Errors() const { return UnattendedLines(record_, "ERROR"); }

QStringList SkarnelProcess::Marks() const { return MarkNames(record_); }

bool SkarnelProcess::WaitForMark(const QString& name, int ms)
{
    // The end of the process also stops the wait, so a crash does not use up the whole time. The
    // marks are then read again, since the wanted one may have been written just before the end.
    return PumpUntil([&] { return Marks().contains(name) || process_.state() == QProcess::NotRunning; }, ms) &&
           Marks().contains(name);
}

bool SkarnelProcess::WaitForBox(const QString& prompt, int ms)
{
    auto seen = [&] {
        // The prompt is everything from the third field on, including further bars: "a|b|Yes|No?"
        // is compared as "Yes|No?", and must match exactly.
        for (const QString& box : Boxes())
            if (box.section(QLatin1Char('|'), 2) == prompt)
                return true;
        return false;
    };
    return PumpUntil([&] { return seen() || process_.state() == QProcess::NotRunning; }, ms) && seen();
}

bool SkarnelProcess::WaitForExit(int ms)
{
    const bool ended = PumpUntil([&] { return process_.state() == QProcess::NotRunning; }, ms);
    // readAll empties the process's buffer, so output is gathered in output_ for later calls of
    // Output.
    output_ += process_.readAll();
    testsupport::ExpectNoSanitizerFinding(output_, "skarnel");
    // A non-zero exit code still counts as a normal exit; only a timeout or an end by crash or
    // signal gives false.
    return ended && process_.exitStatus() == QProcess::NormalExit;
}

QString SkarnelProcess::Whereabouts()
{
    QString text = QStringLiteral("milestones: ") + Marks().join(QLatin1Char(' ')) + QStringLiteral("\nboxes: ") +
                   Boxes().join(QStringLiteral(" / ")) + QStringLiteral("\nerror windows: ") +
                   Errors().join(QStringLiteral(" / ")) + QLatin1Char('\n');
    if (process_.state() == QProcess::NotRunning)
        return text + QStringLiteral("(the process has ended)\n");
    const QString gdb = QStandardPaths::findExecutable(QStringLiteral("gdb"));
    if (gdb.isEmpty())
        return text + QStringLiteral("(no gdb to show its stacks)\n");
    QProcess stacks;
    // Merging the channels puts gdb's own complaints, such as a refused attach, into the returned
    // text.
    stacks.setProcessChannelMode(QProcess::MergedChannels);
    stacks.start(gdb, {QStringLiteral("-batch"), QStringLiteral("-nx"), QStringLiteral("-p"), QString::number(Pid()),
                       QStringLiteral("-ex"), QStringLiteral("thread apply all bt 40")});
    // A gdb that hangs is killed after a minute, and whatever it printed until then is still
    // returned.
    if (!stacks.waitForFinished(60000)) {
        stacks.kill();
        stacks.waitForFinished(5000);
    }
    return text + QString::fromLocal8Bit(stacks.readAll());
}

QByteArray SkarnelProcess::Output()
{
    output_ += process_.readAll();
    return output_;
}

}  // namespace apptest
