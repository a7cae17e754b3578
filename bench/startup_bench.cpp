// The program's start, as the demo runs it: from starting the process to its main window
// shown (offscreen), five runs, median; the split of each run at its milestones (the settings
// in, the host ready, the report-file index in, the window shown), from the program's own
// record of an unattended run. Two districts: the demo's as it is (only the signed-on user's
// files load), and one of 50,000 report files with every user loaded ("LoadUsers1" 1, every
// host user remembered as chosen) and every month ("MaxMonths3" at the cap). Between runs
// the program is ended by the session's TERMINATE; that part is not timed.

#include "platform/registry/Registry.h"
#include "platform/runtime/RuntimeError.h"
#include "suited/Admin.h"
#include "util/ProcessLookup.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>

namespace {

const QByteArray kSession = "DEMO-SESSION-1";

QString Bin(const char* program) { return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(program); }

int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool Run(const QString& program, const QStringList& args, QByteArray* out = nullptr, int ms = 600000)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(ms) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
        return false;
    }
    if (out)
        *out = p.readAllStandardOutput();
    return true;
}

// Waits for a line of a started process's output that begins with `head`.
bool WaitForLine(QProcess& p, const QByteArray& head, QByteArray* line, int ms)
{
    QByteArray out;
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired() && p.state() != QProcess::NotRunning) {
        if (p.waitForReadyRead(100))
            out += p.readAllStandardOutput();
        const qsizetype at = out.indexOf(head);
        if (at >= 0 && out.indexOf('\n', at) > at) {
            *line = out.mid(at, out.indexOf('\n', at) - at);
            return true;
        }
    }
    return false;
}

// The demo district with both stand-ins running on it.
class District {
public:
    District(int reports, bool everyUser)
    {
        const QString data = dir_.filePath("district");
        QStringList make = {"--make-demo", data, "--kind", "MPE", "--seed", "1"};
        if (reports > 0)
            make << "--reports" << QString::number(reports);
        if (!Run(Bin("hostd"), make))
            return;
        hostd_.start(Bin("hostd"), {"--data", data, "--port", "0", "--port-file", dir_.filePath("port"), "--log",
                                    dir_.filePath("requests.log")});
        QByteArray line;
        if (!WaitForLine(hostd_, "READY ", &line, 60000))
            return;
        port_ = QString::fromLatin1(line.mid(6).trimmed());
        const QString seed = data + "/suited-seed.json";
        if (!Run(Bin("hostd"), {"--fill-seed-port", seed, port_}))
            return;
        if (everyUser && !LoadEveryUser(seed, data + "/users.txt", Folder("appdata")))
            return;
        socket_ = dir_.filePath("rqm");
        suited_.start(Bin("suited"), {"--socket", socket_, "--data", dir_.filePath("suited"), "--seed", seed});
        ready_ = WaitForLine(suited_, "READY", &line, 120000);
    }
    ~District()
    {
        for (QProcess* p : {&suited_, &hostd_}) {
            p->terminate();
            if (!p->waitForFinished(10000))
                p->kill();
            p->waitForFinished(5000);
        }
    }

    bool Ready() const { return ready_; }
    const QString& Port() const { return port_; }
    const QString& Socket() const { return socket_; }
    QString Folder(const char* name) const { return dir_.filePath(name); }

    bool Terminate()
    {
        QString why;
        const auto answer = suited::AdminCall(socket_,
                                              {{"cmd", "push"},
                                               {"session", QString::fromLatin1(kSession)},
                                               {"collection", QJsonArray{QJsonArray{"CMD", "TERMINATE"}}}},
                                              10000, &why);
        return answer && answer->value("ok").toBool();
    }

private:
    // The signed-on user's preferences (every user listed, every month under the cap) and
    // the users remembered as chosen: all of them.
    static bool LoadEveryUser(const QString& seedPath, const QString& usersPath, const QString& appData)
    {
        QFile users(usersPath);
        if (!users.open(QIODevice::ReadOnly))
            return false;
        QByteArray chosen;
        for (const QByteArray& user : users.readAll().split('\n'))
            if (!user.trimmed().isEmpty())
                chosen += user.trimmed().leftJustified(8, ' ', true);
        QFile file(seedPath);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        QJsonObject seed = QJsonDocument::fromJson(file.readAll()).object();
        file.close();
        const QString user =
            seed.value("sessions").toArray().at(0).toObject().value("values").toObject().value("strUserName").toString();
        QJsonArray settings = seed.value("settings").toArray();
        for (const auto& [key, value] : {std::pair{"LOADUSERS1", " 1"}, std::pair{"MAXMONTHS3", " 24"}})
            settings.append(QJsonObject{{"user", user}, {"app", "VOSK"}, {"module", "TQPL"}, {"section", "GENERAL"},
                                        {"key", key}, {"value", value}, {"desc", "benchmark"}});
        seed.insert("settings", settings);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(QJsonDocument(seed).toJson()) <= 0)
            return false;
        // The program's registry, in the data folder its runs use.
        const QByteArray before = qgetenv("APPDATA");
        qputenv("APPDATA", QFile::encodeName(appData));
        bool saved = true;
        try {
            registry::SaveSetting("ZRVTolqa", "Default", user + "ReturnUserList", QString::fromLatin1(chosen));
        } catch (const rt::RuntimeError&) {
            saved = false;
        }
        qputenv("APPDATA", before);
        return saved;
    }

    QTemporaryDir dir_;
    QProcess hostd_;
    QProcess suited_;
    QString port_, socket_;
    bool ready_ = false;
};

// The report files the last index request brought, from the host's request log.
double FilesOfLastIndex(const QString& log)
{
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    double files = 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        const QString type = o.value("type").toString();
        if (type == "request" && o.value("fields").toObject().value("cmd").toString() == "04")
            files = 0;
        const QJsonObject header = o.value("header").toObject();
        if (type == "reply" && header.value("cmd").toString() == "04" && header.value("status").toString() == "02")
            files += header.value("RecordCount").toString().toDouble();
    }
    return files;
}

// The program refuses a second instance: a start waits (a minute at most) until no other
// instance of this account runs, e.g. one a test started.
bool NoOtherInstance()
{
    QDeadlineTimer deadline(60000);
    while (util::TotalProcessRunning(QStringLiteral("skarnel"), 7) > 0) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(200);
    }
    return true;
}

// What a start that showed no window said in its boxes, on the error output.
void ReportBoxes(const QString& record)
{
    QFile file(record);
    if (!file.open(QIODevice::ReadOnly))
        return;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith("BOX "))
            std::fprintf(stderr, "startup_bench: %s\n", line.constData());
}

// One start: the milestones in milliseconds from the process's start; none on failure.
std::optional<std::map<QString, double>> StartOnce(District& district, int runIndex)
{
    const QString record = district.Folder("unattended") + QString::number(runIndex);
    QFile::remove(record);
    if (!NoOtherInstance()) {
        std::fprintf(stderr, "startup_bench: another instance of the program keeps running\n");
        return std::nullopt;
    }
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("APPDATA", district.Folder("appdata"));
    env.insert("ZRVRQM_SOCKET", district.Socket());
    env.insert("ZRV_UNATTENDED", record);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const int64_t start = NowMs();
    program.start(Bin("skarnel"), {"SID=" + QString::fromLatin1(kSession), "PoRt=" + district.Port()});
    std::map<QString, double> marks;
    QDeadlineTimer deadline(120000);
    while (!marks.count("shown") && !deadline.hasExpired() && program.state() != QProcess::NotRunning) {
        program.waitForFinished(5);  // blocks briefly; the program runs on its own
        QFile file(record);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() == 3 && parts[0] == "MARK")
                marks[QString::fromLatin1(parts[1])] = double(parts[2].toLongLong() - start);
        }
    }
    const bool shown = marks.count("shown") != 0;
    district.Terminate();
    if (!program.waitForFinished(60000)) {
        program.kill();
        program.waitForFinished(5000);
    }
    if (!shown) {
        ReportBoxes(record);
        return std::nullopt;
    }
    return marks;
}

void StartToShownWindow(benchmark::State& state, District& district)
{
    if (!district.Ready()) {
        state.SkipWithError("the stand-ins did not start");
        return;
    }
    static int run = 0;
    for (auto _ : state) {
        const auto marks = StartOnce(district, ++run);
        if (!marks) {
            state.SkipWithError("the main window was not shown");
            return;
        }
        state.SetIterationTime(marks->at("shown") / 1000.0);
        for (const char* name : {"settings", "ready", "index", "shown"})
            state.counters[name] = marks->count(name) ? marks->at(name) : -1;
        state.counters["files"] = FilesOfLastIndex(district.Folder("requests.log"));
    }
}

// Made on first use, ended before the application object goes.
std::unique_ptr<District> g_demo;
std::unique_ptr<District> g_large;

void BM_StartDemoDistrict(benchmark::State& state)
{
    if (!g_demo)
        g_demo = std::make_unique<District>(0, false);
    StartToShownWindow(state, *g_demo);
}

void BM_StartEveryUserOf50000Files(benchmark::State& state)
{
    if (!g_large)
        g_large = std::make_unique<District>(50000, true);
    StartToShownWindow(state, *g_large);
}

// Five starts each, one at a time (a second instance would be refused): the median and the
// split of each are what to read.
BENCHMARK(BM_StartDemoDistrict)->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartEveryUserOf50000Files)->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_demo.reset();
    g_large.reset();
    return 0;
}
