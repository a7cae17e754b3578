// A route run of 100 report files with "delete after route", against the host daemon
// stand-in, beside two plain Qt socket clients that route and delete the same files.
//
// The district: hostd's demo of one user with 150 report files; the first 100 that are
// ready and on the host (in the index's order) are routed. Every run, the program's and the
// peers', starts hostd anew on a fresh copy of that district (routes delete files), with a
// faults file that holds each reply of a route (08), a new-files check (07) and a delete
// (05/03) the same 0, 10 or 100 ms from its receipt (hostd's "delay": what follows a held
// reply waits behind it).
//
// The program: the host link (CSocketPVRT) connected to that hostd with the handshake and
// the start-up chain done (printers, format files, users), the report grid filled through
// the browser's cell handlers from the records of the district's index, the 100 rows chosen,
// and the route command (RoutePrintFile) run with the real route dialog, which is answered
// "Delete after route: Yes" and Route. Each route then goes as the link lets it (one route
// at a time, each once the one before it was answered, a new-files check asked after a
// route that is still pending), and each accepted route is followed by its delete
// (DeleteFileAfterRoute); the history lines go into a history box as the main window's do,
// emptied before each run. Its figure: from the click on Route to the answer of the last
// delete, as the link hands it over.
// Peers, each a plain QTcpSocket with the wire's codec, holding the handshake before the
// clock starts:
//   (a) one round trip a file: route i, wait for its answer, then route i+1 and the delete
//       of i in one write (the delete answers read as they come; the last one ends the run);
//   (b) every route at once: the 100 routes in one write, then each delete as its route's
//       answer comes (what the program did before it held its routes).
// The outputs must agree: the routes hostd logged (every route's record and user, in the
// same order) and the report index left behind (the 100 entries gone, the rest byte for
// byte) are checked after every run, and the content of the routed files must be gone.
// Rounds: the program and the two peers in every round, who goes first alternating; the
// medians, the median ratios program/(a) and program/(b) with their spread, the processor
// time of each client and of hostd in the timed part, and the load average. Goals: within 1.2 times (a) at 10 and 100 ms; at 0 ms no slower than (b).
// Trapping is on as shipped; at 0 ms the program also runs with trapping off, beside it.
//
// Arguments: --rounds N (default 15 at 0 ms, 7 at the others), --delays 0,10,100.

#include "BenchSupport.h"
#include "PeerRounds.h"
#include "Trapping.h"

#include "browser/GridCells.h"
#include "browser/GridColumns.h"
#include "browser/ListUpkeep.h"
#include "hostfiles/HistoryBox.h"
#include "hostfiles/HostFiles.h"
#include "hostfiles/HostFilesState.h"
#include "hostfiles/RouteRec.h"
#include "hostlink/CSocketPVRT.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "hostlink/typPrintFileEntry.h"
#include "platform/controls/Form.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/controls/ZRVListControls.h"
#include "platform/runtime/Events.h"
#include "platform/shell/MsgBox.h"
#include "platform/socket/Codec.h"
#include "session/SessionSeam.h"
#include "util/UtilState.h"
#include "viewer/frmRoute.h"

#include <QAbstractSocket>
#include <QAction>
#include <QApplication>
#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QPlainTextEdit>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kFiles = 100;
constexpr int kDistrictReports = 150;
constexpr char kUser[] = "VJUDD";  // the demo's first (and only) user at seed 1
constexpr double kGoalOneTrip = 1.2;
constexpr double kGoalAtOnce = 1.0;

// Its own, not a shared header's: the bench is also built on an older tree (route_was.py).
// Lets events run, blocking between them as the program's event loop does, until `done`.
bool PumpUntil(const std::function<bool()>& done, int ms)
{
    QDeadlineTimer deadline(ms);
    // Wakes the wait now and then, so that the deadline is seen when nothing else comes.
    QTimer wake;
    wake.start(50);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray LoadAverage() { return ReadFile(QStringLiteral("/proc/loadavg")).trimmed(); }

// This process's processor time, all its threads, in milliseconds.
double OwnCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

// A timed run: from its start to the last delete's answer, and the processor time the
// client and hostd used in that time.
struct Run {
    double ms = -1;
    double clientCpuMs = 0;
    double hostCpuMs = 0;
};

bool CopyTree(const QString& from, const QString& to)
{
    if (!QDir().mkpath(to))
        return false;
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString target = to + "/" + QDir(from).relativeFilePath(it.filePath());
        if (it.fileInfo().isDir()) {
            if (!QDir().mkpath(target))
                return false;
        } else if (!QFile::copy(it.filePath(), target)) {
            return false;
        }
    }
    return true;
}

// ---- The district and what a run must leave

struct District {
    QTemporaryDir dir;
    QString pristine;                  // the demo as made, never served
    QByteArray index;                  // its reports.idx
    std::vector<QByteArray> records;   // its 160-byte records
    std::vector<QByteArray> chosen;    // the routed files' records, in the index's order
    QByteArray indexAfter;             // reports.idx once the chosen are deleted
    std::vector<QByteArray> routes;    // route messages, as the route dialog makes them
    std::vector<QByteArray> deletes;   // delete messages (the designator)
    QByteArrayList routesLogged;       // routes.log lines after "conn"
};

QByteArray Field(const QByteArray& record, int offset, int width) { return record.mid(offset, width); }

int TwoBytes(const QByteArray& record, int offset)
{
    return (int(uchar(record[offset])) << 8) | int(uchar(record[offset + 1]));
}

QByteArray Padded(const QByteArray& text, int width) { return text.left(width).leftJustified(width, ' '); }

QByteArray Escaped(const QByteArray& bytes)
{
    QByteArray out;
    for (char c : bytes) {
        const uchar u = uchar(c);
        if (u < 0x20 || u >= 0x7F || c == '"' || c == '\\')
            out += "\\u00" + QByteArray::number(u, 16).rightJustified(2, '0');
        else
            out += c;
    }
    return out;
}

// The route record of a report file as the route dialog fills it for a run of several files:
// the district's first printer, its default format file, one copy, priority 8, delete after
// route, pages 0 to 999999, record size 132, and the file's own numbers; then the user.
QByteArray RouteMessage(const QByteArray& record, const QByteArray& printer, const QByteArray& format)
{
    const QByteArray number = Field(record, 0, 6).trimmed();
    // Four digits in a field of four: a larger number keeps its first four.
    auto four = [](int n) { return QByteArray::number(n).rightJustified(4, '0').left(4); };
    QByteArray m;
    m += Padded("P0" + number + '.' + Field(record, 22, 8), 30);
    m += Padded(printer, 30);
    m += Padded(format, 30);
    m += Padded({}, 50);  // special forms: none on this host kind
    m += Padded({}, 30);  // environment file: none on this host kind
    m += "01";
    m += "08";
    m += "Y";
    m += "000000";
    m += "999999";
    m += "000132";
    m += four(TwoBytes(record, 140));
    m += four(TwoBytes(record, 130));
    m += four(TwoBytes(record, 132));
    return m + kUser;
}

bool MakeDistrict(District& d, QString* why)
{
    const QString program = QCoreApplication::applicationDirPath() + "/hostd";
    if (!QFileInfo(program).isExecutable()) {
        *why = "no hostd in " + QCoreApplication::applicationDirPath();
        return false;
    }
    d.pristine = d.dir.path() + "/district";
    QProcess make;
    make.start(program, {"--make-demo", d.pristine, "--kind", "NEBU", "--seed", "1", "--users", "1", "--reports",
                         QString::number(kDistrictReports), "--jobs", "10"});
    if (!make.waitForFinished(120000) || make.exitCode() != 0) {
        *why = "hostd --make-demo failed: " + QString::fromLocal8Bit(make.readAllStandardError());
        return false;
    }
    if (ReadFile(d.pristine + "/users.txt").trimmed() != kUser) {
        *why = "the demo's user is not " + QString::fromLatin1(kUser);
        return false;
    }
    d.index = ReadFile(d.pristine + "/reports.idx");
    for (qsizetype at = 0; at + 160 <= d.index.size(); at += 160)
        d.records.push_back(d.index.mid(at, 160));
    for (const QByteArray& r : d.records) {
        const bool ready = r[139] == 'F' && r[143] == 'N';
        if (ready && int(d.chosen.size()) < kFiles)
            d.chosen.push_back(r);
        else
            d.indexAfter += r;
    }
    if (int(d.chosen.size()) < kFiles) {
        *why = QStringLiteral("the demo has only %1 ready report files").arg(d.chosen.size());
        return false;
    }
    // The first routable printer and its default format file by its host name.
    const QByteArray printers = ReadFile(d.pristine + "/printers.dat");
    const QByteArray formats = ReadFile(d.pristine + "/formats.dat");
    const QByteArray printer = Field(printers, 30, 30).trimmed();
    const QByteArray wanted = Field(printers, 60, 30).trimmed().toUpper();
    QByteArray format = " ";
    for (qsizetype at = 0; !wanted.isEmpty() && at + 60 <= formats.size(); at += 60)
        if (Field(formats, int(at), 30).trimmed().toUpper() == wanted ||
            Field(formats, int(at) + 30, 30).trimmed().toUpper() == wanted) {
            format = Field(formats, int(at) + 30, 30);
            break;
        }
    for (const QByteArray& r : d.chosen) {
        const QByteArray message = RouteMessage(r, printer, format);
        d.routes.push_back(message);
        d.deletes.push_back("P0" + Field(r, 0, 6) + '.' + Field(r, 22, 8));
        d.routesLogged << "\"designator\":\"" + Escaped(message.left(30).trimmed()) + "\",\"printer\":\"" +
                              Escaped(message.mid(30, 30).trimmed()) + "\",\"message\":\"" + Escaped(message) + "\"}";
    }
    return true;
}

// hostd on a fresh copy of the district, its replies held `delayMs` for every request kind
// of a route run.
class Host {
public:
    bool Start(const District& d, int delayMs, QString* why)
    {
        data_ = dir_.path() + "/data";
        if (!CopyTree(d.pristine, data_)) {
            *why = "the district could not be copied";
            return false;
        }
        const QString faults = dir_.path() + "/faults.json";
        QFile f(faults);
        QByteArray rules = "[]";
        if (delayMs > 0) {
            const QByteArray v = QByteArray::number(delayMs);
            rules = R"([{"cmd": "08", "act": "delay", "value": ")" + v + R"("}, {"cmd": "07", "act": "delay", "value": ")" +
                    v + R"("}, {"cmd": "05", "option": "03", "act": "delay", "value": ")" + v + R"("}])";
        }
        if (!f.open(QIODevice::WriteOnly) || f.write(rules) != rules.size()) {
            *why = "the faults file could not be written";
            return false;
        }
        f.close();
        const QString portFile = dir_.path() + "/port";
        log_ = dir_.path() + "/requests.log";
        process_.start(QCoreApplication::applicationDirPath() + "/hostd",
                       {"--data", data_, "--port", "0", "--port-file", portFile, "--faults", faults, "--log", log_});
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            const quint16 port = quint16(ReadFile(portFile).trimmed().toUInt());
            if (port != 0) {
                port_ = port;
                return true;
            }
            if (process_.waitForFinished(5))
                break;
        }
        *why = "hostd did not listen";
        return false;
    }
    ~Host()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(5000)) {
                process_.kill();
                process_.waitForFinished(5000);
            }
        }
    }
    quint16 Port() const { return port_; }
    const QString& Data() const { return data_; }
    // The processor time the daemon has used so far (user and system), from /proc.
    double CpuMs() const
    {
        const QByteArray text = ReadFile(QStringLiteral("/proc/%1/stat").arg(process_.processId()));
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 13)
            return 0;
        return double(fields[11].toLongLong() + fields[12].toLongLong()) * 1000.0 / double(sysconf(_SC_CLK_TCK));
    }
    // The requests received, by command and option ("08/01"), from the request log.
    std::map<QByteArray, int> Requests() const
    {
        std::map<QByteArray, int> count;
        for (const QByteArray& line : ReadFile(log_).split('\n')) {
            if (!line.contains("\"type\":\"request\""))
                continue;
            auto value = [&](const QByteArray& key) {
                const qsizetype at = line.indexOf("\"" + key + "\":\"");
                if (at < 0)
                    return QByteArray("?");
                const qsizetype from = at + key.size() + 4;
                return line.mid(from, line.indexOf('"', from) - from);
            };
            ++count[value("cmd") + "/" + value("OptionIn")];
        }
        return count;
    }

private:
    QTemporaryDir dir_;
    QString data_;
    QString log_;
    QProcess process_;
    quint16 port_ = 0;
};

// What the run left on the host, against what it must leave; empty when it agrees.
QString CheckOutcome(const District& d, const Host& host)
{
    QByteArrayList logged;
    for (const QByteArray& line : ReadFile(host.Data() + "/routes.log").split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        const qsizetype at = line.indexOf("\"designator\"");
        logged << (at < 0 ? line : line.mid(at));
    }
    if (logged != d.routesLogged) {
        for (qsizetype i = 0; i < std::max(logged.size(), d.routesLogged.size()); ++i)
            if (i >= logged.size() || i >= d.routesLogged.size() || logged[i] != d.routesLogged[i])
                return QStringLiteral("routes.log differs at route %1 (%2 routes logged):\n  got  %3\n  want %4")
                    .arg(i + 1)
                    .arg(logged.size())
                    .arg(QString::fromLatin1(i < logged.size() ? logged[i] : "(none)"),
                         QString::fromLatin1(i < d.routesLogged.size() ? d.routesLogged[i] : "(none)"));
    }
    if (ReadFile(host.Data() + "/reports.idx") != d.indexAfter)
        return QStringLiteral("reports.idx is not the district's without the routed files");
    for (const QByteArray& r : d.chosen) {
        const QString stem = host.Data() + "/content/P0" + QString::fromLatin1(Field(r, 0, 6));
        if (QFileInfo::exists(stem + ".lines") || QFileInfo::exists(stem + ".recipe"))
            return "the content of a routed file is still there: " + stem;
    }
    return {};
}

// ---- The program

class Session : public session::SessionServices {
public:
    QString strServer() override { return QStringLiteral("127.0.0.1"); }
    QString strPort() override { return {}; }
    QString strUserName() override { return QString::fromLatin1(kUser); }
    QString strUserDiNo() override { return QStringLiteral("001"); }
    QString strUserDiName() override { return {}; }
    QString strUserSite() override { return QStringLiteral("0001"); }
    QString strUserYear() override { return QStringLiteral("2025"); }
    QString strServerUserName() override { return QString::fromLatin1(kUser); }
    int32_t lngConnectionWaitTime() override { return 30; }
    QString strSessionID() override { return QStringLiteral("BENCH-SESSION"); }
};

// The main window as the file commands see it: the report grid on the first tab, the delete
// right, "DeleteAfterPrinting" 0 (the route dialog offers Yes), and the standing answer of
// the job-files question that leaves a choice as it is.
class CommandWindow : public hostfiles::CommandWindow {
public:
    explicit CommandWindow(controls::ZRVDataGrid* grid) : grid_(grid) {}
    controls::ZRVDataGrid* Grid(int index) override { return index == 0 ? grid_ : nullptr; }
    int Tab() override { return 0; }
    int FileTypeOption() override { return 1; }
    void SetStatusMess(const QString&, int, int) override {}
    void UpdateMenuAndToolbars(int) override {}
    void Load_Local_TQPL_Files() override {}
    void Load_Local_OUT_Files() override {}
    void ViewOpened(int) override {}
    bool DeleteAllowed() override { return true; }
    bool DeleteButtonEnabled() override { return true; }
    int32_t UseLocalCopy() override { return 0; }
    int32_t UserPrintFileWidth() override { return 0; }
    int32_t SystemPrintFileWidth() override { return 0; }
    int32_t DeleteAfterPrinting() override { return 0; }
    bool DeleteInProgress() override { return false; }
    int32_t& JobFileSelection() override { return jobFiles_; }

private:
    controls::ZRVDataGrid* grid_;
    int32_t jobFiles_ = 5;
};

// The answers of the host as the link tells them on the status bar: the route's and the
// delete's; the last delete's answer ends the run.
struct Answers {
    QElapsedTimer clock;
    const Host* host = nullptr;
    int routes = 0;
    int deletes = 0;
    Run end;  // the clock and the processor times at the last delete's answer
    QStringList other;
};
Answers g_answers;

class StatusBar : public hostlink::MainWindowPort {
public:
    void SetStatusMess(const QString& text, int, int) override
    {
        if (text == QLatin1String("Route accepted")) {
            ++g_answers.routes;
            return;
        }
        if (text == QLatin1String("File Deleted")) {
            if (++g_answers.deletes == kFiles)
                g_answers.end = {double(g_answers.clock.nsecsElapsed()) / 1e6, OwnCpuMs(), g_answers.host->CpuMs()};
            return;
        }
        g_answers.other << text;
    }
};

struct Program {
    controls::ZRVDataGrid grid;
    QPlainTextEdit history;
};

// One route run of the program on a fresh hostd; its time is -1 when it failed, with `why`.
Run ProgramRun(Program& p, const District& d, int delayMs, std::map<QByteArray, int>* asked, QString* why)
{
    Host host;
    if (!host.Start(d, delayMs, why))
        return {};
    hostlink::InstallMainWindow(std::make_unique<StatusBar>());
    hostlink::InstallSocketPVRT(std::make_unique<hostlink::CSocketPVRT>());
    hostlink::gSocketPVRT->Let_Server(QStringLiteral("127.0.0.1"));
    hostlink::gSocketPVRT->Let_Port(QString::number(host.Port()));
    hostlink::gSocketPVRT->MakeConnection();
    // The start-up chain runs to the user list (printers and format files before it); the
    // default ports end it there.
    if (!PumpUntil([] { return hostlink::MainWindow().ZRVDLUsers().ListCount() > 0 && hostlink::gSocketPVRT->Ledger().Empty(); },
                   30000)) {
        *why = "the link did not open";
        return {};
    }
    // The district's report files listed and shown in the grid, as the index brought them.
    hostlink::HostLinkState& h = hostlink::HostLink();
    h.gPrintFiles.assign(1, hostlink::typPrintFileEntry());
    for (const QByteArray& r : d.records)
        h.gPrintFiles.push_back(hostlink::typPrintFileEntry::FromSlice(r, r.size()));
    h.gShownPrintFiles = h.gPrintFiles;
    browser::ResetRemovalsForTesting();
    // A program as started: no route before this one, an empty history.
    hostfiles::State().gRouteRec = hostfiles::typRouteRec::Initial();
    p.history.clear();
    p.grid.SetupGrid(browser::kGridColumnCount[0], int(d.records.size()));
    int chosen = 0;
    for (int row = 1; row < p.grid.RowTotal() && chosen < kFiles; ++row)
        if (p.grid.CellText(row, browser::kColReady) == QLatin1String("Y") &&
            p.grid.CellText(row, browser::kColPFile) == QLatin1String("Exists")) {
            if (p.grid.CellValue(row, browser::kColFileNum) != Field(d.chosen[size_t(chosen)], 0, 6).trimmed()) {
                *why = "the grid does not list the files in the index's order";
                return {};
            }
            p.grid.SetCellValue(row, browser::kColSlct, "Y");
            ++chosen;
        }
    if (chosen != kFiles) {
        *why = "the grid offers too few ready files";
        return {};
    }

    // The route dialog answered as a user does: delete after route, then Route. The clock
    // starts at the click.
    g_answers = Answers();
    g_answers.host = &host;
    Run start;
    bool answered = false;
    QTimer answer;
    answer.setInterval(1);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        for (controls::Form* form : controls::LoadedForms()) {
            auto* dialog = qobject_cast<viewer::frmRoute*>(form);
            if (!dialog || !dialog->isVisible())
                continue;
            answer.stop();
            controls::ZRVDropList* del = dialog->ZRVDropList1(0);
            for (int i = 1; i <= del->ListCount(); ++i)
                if (del->List(i) == QLatin1String("Yes"))
                    del->SetListIndex(i);
            answered = true;
            start = {0, OwnCpuMs(), host.CpuMs()};
            g_answers.clock.start();
            dialog->mnuRoute()->trigger();
            return;
        }
    });
    answer.start();
    hostfiles::RoutePrintFile();
    answer.stop();
    if (!answered) {
        *why = "no route dialog";
        return {};
    }
    const bool done = PumpUntil([] { return g_answers.deletes >= kFiles; }, 60000 + kFiles * 4 * delayMs);
    const Run end = g_answers.end;
    // What the link still asked (a check after the last route) is answered before it goes.
    PumpUntil([] { return hostlink::gSocketPVRT->Ledger().Empty(); }, 10000);
    hostlink::ReleaseSocketPVRT();
    rt::DestroyReleasedNow();
    if (!done) {
        *why = QStringLiteral("%1 routes and %2 deletes answered; told: %3")
                   .arg(g_answers.routes)
                   .arg(g_answers.deletes)
                   .arg(g_answers.other.join(QStringLiteral("; ")));
        return {};
    }
    if (g_answers.routes != kFiles || !g_answers.other.isEmpty()) {
        *why = "the program was told: " + g_answers.other.join(QStringLiteral("; "));
        return {};
    }
    *why = CheckOutcome(d, host);
    if (!why->isEmpty())
        return {};
    if (asked)
        *asked = host.Requests();
    return {end.ms, end.clientCpuMs - start.clientCpuMs, end.hostCpuMs - start.hostCpuMs};
}

// ---- The peers

enum class PeerKind { OneTripAFile, AllAtOnce };

// One route run of a plain client on a fresh hostd; its time is -1 when it failed, with `why`.
Run PeerRun(PeerKind kind, const District& d, int delayMs, QString* why)
{
    Host host;
    if (!host.Start(d, delayMs, why))
        return {};
    QTcpSocket socket;
    hostwire::Decoder decoder;
    QElapsedTimer clock;
    bool ready = false, failed = false;
    int routes = 0, deletes = 0;
    Run start, end;
    auto send = [&](const QByteArray& bytes) {
        socket.write(bytes);
        socket.flush();
    };
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] {
        decoder.Feed(socket, socket.bytesAvailable());
        hostwire::Frame frame;
        hostwire::Reply r;
        while (!failed && decoder.Next(frame) == hostwire::Decoder::Status::Frame) {
            if (!hostwire::FromFrame(frame, r))
                continue;  // the greeting
            const QByteArray cmd = r.header[5], option = r.header[6].rightJustified(2, '0'),
                             status = r.header[7].rightJustified(2, '0');
            if (cmd == "01") {
                if (option == "01" && status == "00") {
                    send(bench::RequestFrame("01", "01", "00", QByteArray("BENCH-SESSION").leftJustified(500, ' ')));
                } else if (option == "01" && status == "01") {
                    QByteArray framing;
                    hostwire::Encode(hostwire::ToFrame(hostwire::Framing{"", "", "<", ">"}), framing);
                    send(framing + bench::RequestFrame("01", "02", "00", " "));
                } else if (option == "02") {
                    ready = true;
                } else {
                    failed = true;
                    *why = "the handshake was refused";
                }
            } else if (cmd == "08") {
                if (status != "03" || routes >= kFiles) {
                    failed = true;
                    *why = "a route was refused: " + QString::fromLatin1(status);
                    break;
                }
                const int i = routes++;
                // The next route before this one's delete, in one write, so that the host's
                // durable write of the index for the delete does not hold the route back.
                QByteArray next;
                if (kind == PeerKind::OneTripAFile && i + 1 < kFiles)
                    next += bench::RequestFrame("08", "01", "01", d.routes[size_t(i) + 1]);
                next += bench::RequestFrame("05", "03", "01", d.deletes[size_t(i)]);
                send(next);
            } else if (cmd == "05" && option == "03") {
                if (status != "03") {
                    failed = true;
                    *why = "a delete was refused: " + QString::fromLatin1(status);
                    break;
                }
                if (++deletes == kFiles)
                    end = {double(clock.nsecsElapsed()) / 1e6, OwnCpuMs(), host.CpuMs()};
            } else {
                failed = true;
                *why = "an answer nobody asked for: " + QString::fromLatin1(cmd + "/" + option + "/" + status);
            }
        }
    });
    socket.connectToHost(QHostAddress::LocalHost, host.Port());
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    if (!PumpUntil([&] { return ready || failed; }, 30000) || failed) {
        if (why->isEmpty())
            *why = "the handshake did not end";
        return {};
    }
    start = {0, OwnCpuMs(), host.CpuMs()};
    clock.start();
    if (kind == PeerKind::OneTripAFile) {
        send(bench::RequestFrame("08", "01", "01", d.routes[0]));
    } else {
        QByteArray all;
        for (const QByteArray& route : d.routes)
            all += bench::RequestFrame("08", "01", "01", route);
        send(all);
    }
    if (!PumpUntil([&] { return deletes == kFiles || failed; }, 60000 + kFiles * 4 * delayMs) || failed) {
        if (why->isEmpty())
            *why = QStringLiteral("%1 routes and %2 deletes answered").arg(routes).arg(deletes);
        return {};
    }
    socket.disconnectFromHost();
    *why = CheckOutcome(d, host);
    if (!why->isEmpty())
        return {};
    return {end.ms, end.clientCpuMs - start.clientCpuMs, end.hostCpuMs - start.hostCpuMs};
}

// ---- The rounds

void PrintRatio(const char* what, const bench::PeerRounds& rounds)
{
    std::printf("%s: median ratio %.2f (min %.2f, max %.2f, %d rounds)\n", what, rounds.MedianRatio(), rounds.MinRatio(),
                rounds.MaxRatio(), rounds.Count());
}

bool Fail(const char* who, int delayMs, const QString& why)
{
    std::fprintf(stderr, "%s at %d ms: %s\n", who, delayMs, qPrintable(why));
    return false;
}

// The rounds at one delay; false when a run failed or its outputs did not agree.
bool Rounds(Program& program, const District& d, int delayMs, int rounds, bool* met)
{
    std::printf("\nreplies held %d ms (routes 08, checks 07, deletes 05/03); load average at the start: %s\n", delayMs,
                LoadAverage().constData());
    const bool withOff = delayMs == 0;
    bench::PeerRounds oneTrip, atOnce, trapping;
    std::vector<double> cpu[3], hostCpu[3];  // program, (a), (b)
    std::map<QByteArray, int> asked;
    for (int round = 0; round < rounds; ++round) {
        Run ours, off, a, b;
        QString why;
        auto runProgram = [&] {
            ours = ProgramRun(program, d, delayMs, &asked, &why);
            return ours.ms >= 0 || Fail("program", delayMs, why);
        };
        auto runOff = [&] {
            if (!withOff)
                return true;
            off = bench::WithTrappingOff([&] { return ProgramRun(program, d, delayMs, nullptr, &why); });
            return off.ms >= 0 || Fail("program, trapping off", delayMs, why);
        };
        auto runA = [&] {
            a = PeerRun(PeerKind::OneTripAFile, d, delayMs, &why);
            return a.ms >= 0 || Fail("peer (a)", delayMs, why);
        };
        auto runB = [&] {
            b = PeerRun(PeerKind::AllAtOnce, d, delayMs, &why);
            return b.ms >= 0 || Fail("peer (b)", delayMs, why);
        };
        const bool ok = round % 2 == 0 ? runProgram() && runOff() && runA() && runB()
                                       : runB() && runA() && runOff() && runProgram();
        if (!ok)
            return false;
        oneTrip.Add(ours.ms, a.ms);
        atOnce.Add(ours.ms, b.ms);
        if (withOff)
            trapping.Add(ours.ms, off.ms);
        const Run* runs[3] = {&ours, &a, &b};
        for (int k = 0; k < 3; ++k) {
            cpu[k].push_back(runs[k]->clientCpuMs);
            hostCpu[k].push_back(runs[k]->hostCpuMs);
        }
        const QString offText = withOff ? QStringLiteral(" (trapping off %1 ms)").arg(off.ms, 0, 'f', 1) : QString();
        std::printf("  round %d (%s first): program %.1f ms%s, (a) one round trip a file %.1f ms, (b) every route at once "
                    "%.1f ms\n",
                    round + 1, round % 2 == 0 ? "program" : "peers", ours.ms, qPrintable(offText), a.ms, b.ms);
    }
    QStringList requests;
    for (const auto& [code, n] : asked)
        requests << QString::fromLatin1(code) + " " + QString::number(n);
    std::printf("requests of the program's last run, its connection's handshake and start-up chain included (hostd's "
                "log): %s\n",
                qPrintable(requests.join(QStringLiteral(", "))));
    std::printf("every run: %d routes logged by hostd with the same records, %d entries and contents deleted, the rest "
                "of the index unchanged\n",
                kFiles, kFiles);
    using bench::PeerRounds;
    std::printf("medians: program %.1f ms, (a) %.1f ms, (b) %.1f ms\n", oneTrip.MedianOurs(), oneTrip.MedianPeer(),
                atOnce.MedianPeer());
    std::printf("processor time in the timed part, medians: client program %.1f ms, (a) %.1f ms, (b) %.1f ms; hostd "
                "beside the program %.0f ms, (a) %.0f ms, (b) %.0f ms\n",
                PeerRounds::Median(cpu[0]), PeerRounds::Median(cpu[1]), PeerRounds::Median(cpu[2]),
                PeerRounds::Median(hostCpu[0]), PeerRounds::Median(hostCpu[1]), PeerRounds::Median(hostCpu[2]));
    bool ok = true;
    if (delayMs == 0) {
        ok = atOnce.PrintVerdict("program / (b) every route at once, at 0 ms", kGoalAtOnce) && ok;
        PrintRatio("program / (a) one round trip a file, at 0 ms (no goal)", oneTrip);
        std::printf("trapping off: median %.1f ms; ", trapping.MedianPeer());
        trapping.PrintVerdict("trapping cost (as shipped / off)", bench::kTrappingGoal);
    } else {
        const QByteArray what = "program / (a) one round trip a file, at " + QByteArray::number(delayMs) + " ms";
        ok = oneTrip.PrintVerdict(what.constData(), kGoalOneTrip) && ok;
        const QByteArray other = "program / (b) every route at once, at " + QByteArray::number(delayMs) + " ms (no goal)";
        PrintRatio(other.constData(), atOnce);
    }
    std::printf("load average at the end: %s\n", LoadAverage().constData());
    *met = *met && ok;
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform's note for every dialog shown says nothing about the run.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        if (!text.contains(QLatin1String("propagateSizeHints")))
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    QApplication app(argc, argv);
    // More rounds where a run is short and the machine's noise is large beside it.
    int rounds = 0;
    std::vector<int> delays = {0, 10, 100};
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--rounds"))
            rounds = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--delays")) {
            delays.clear();
            for (const QString& v : args[i + 1].split(QLatin1Char(',')))
                delays.push_back(v.toInt());
        }
    }
    bench::TrappingAsShipped();
    District district;
    QString why;
    if (!MakeDistrict(district, &why)) {
        std::printf("route: skipped (%s)\n", qPrintable(why));
        return 0;
    }
    // A box would wait for a person: each is answered with its default and fails the run.
    QStringList boxes;
    shell::SetMsgBoxHandler([&boxes](const shell::MsgBoxCall& call) {
        boxes << call.prompt;
        return shell::DefaultAnswer(call);
    });
    Session session;
    session::gZRVClass = &session;
    Program program;
    QObject::connect(&program.grid, &controls::ZRVDataGrid::FetchColumnSetup, &program.grid,
                     [](controls::GridColumnSetup& setup) { browser::qdegItems_FetchColumnSetup(setup); });
    QObject::connect(&program.grid, &controls::ZRVDataGrid::FetchCellValue, &program.grid,
                     [&program](int column) { browser::qdegItems_FetchCellValue(0, column, program.grid); });
    program.grid.setObjectName(QStringLiteral("qdegItems(0)"));
    hostfiles::InstallCommandWindow(std::make_unique<CommandWindow>(&program.grid));
    hostlink::InstallHistory(std::make_unique<hostfiles::HistoryBox>(&program.history));
    viewer::InstallRouteDialog();

    std::printf("route run of %d report files with delete after route, against hostd on a fresh copy of a demo district "
                "(%d report files) every run; program and peers alternating\n",
                kFiles, kDistrictReports);
    bool met = true;
    for (int delay : delays) {
        if (!Rounds(program, district, delay, rounds > 0 ? rounds : delay == 0 ? 15 : 7, &met))
            return 1;
        if (!boxes.isEmpty()) {
            std::fprintf(stderr, "message boxes: %s\n", qPrintable(boxes.join(QStringLiteral(" | "))));
            return 1;
        }
    }
    if (!met)
        std::printf("MISSED: a goal above is not met\n");
    return 0;
}
