// Printer-profile saves and deletes through the print dialog, 10,000 of them, as the program
// runs them: the dialog loaded and shown offscreen, its host link connected over loopback to
// a scripted host in this process (the tests' FakeHost) that answers at once and in order: a
// save's end (13/03/03) with status 03, a delete (13/04/01) with 13/04/03, and every values
// fetch (13/02) with the nine values the dialog showed when it was loaded.
//
// Twenty private profiles, beside two the host listed at the start that nothing touches: a
// round of 20 saves (each a new profile, named in the name dialog, whose OK adds it and saves
// it: 13/03/01, nine 13/03/02, 13/03/03), then a round of 20 deletes (each profile chosen in
// the name list, its values come, then Delete, "Really Delete Profile?" answered Yes: 13/04/01,
// and the fetch of the profile chosen in its place), and so on, so that the store changes with
// every command. A command's time runs from its click (OK, Delete) until the host has answered
// everything it sent and the link has handed every answer over and run what follows it (the
// store worked out again, the name list listed anew); choosing the profile to delete and the
// name dialog's opening are not in it. Sums of the thread's processor time and of wall time
// over each thousand commands.
//
// Rounds: each a fresh program state (print state, host link, its ports, a new host and
// link), run as shipped and with trapping off, the two taking turns (who goes first too).
// Figure: the last thousand's processor time over the first thousand's, the median over the
// rounds with its spread. Goal: at most 1.2, above where that median moves on a busy machine
// (a single round's ratio spread 0.63-1.68 on two loaded cores) and far under the several times
// a book that grows with every command costs by the end. Prints SLOW and exits 1 when missed.
// After each run the host must have seen every command for the right profile in order, every
// command in the book must have its answer, and the store and the name list must be as the
// host left them.
//
// Arguments: --rounds N (default 5).

#include "BenchTiming.h"
#include "FakeHost.h"
#include "PeerRounds.h"
#include "Trapping.h"

#include "errortrap/DavuZedi.h"
#include "hostlink/CSocketPVRT.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "platform/controls/Form.h"
#include "platform/controls/ZRVListControls.h"
#include "platform/controls/ZRVTextBox.h"
#include "platform/runtime/Cp1252.h"
#include "platform/shell/MsgBox.h"
#include "platform/socket/Codec.h"
#include "printing/PrintProfiles.h"
#include "printing/PrintState.h"
#include "printing/dlgAddProfile.h"
#include "printing/frmPrint.h"
#include "session/SessionSeam.h"
#include "util/UtilState.h"

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace {

constexpr int kCommands = 10000;
constexpr int kPerThousand = 1000;
constexpr int kThousands = kCommands / kPerThousand;
constexpr int kProfiles = 20;
constexpr double kGoal = 1.2;
constexpr int kAnswerWaitMs = 30000;
constexpr char kUser[] = "JOHN SMITH";

// An entry as the host lists it: the type's letter, ":" and the name in its field.
QByteArray HostEntry(const char* entry)
{
    return QByteArray(entry).leftJustified(2 + printing::kProfileFieldWidth, ' ');
}

// The twenty: named as a person types them, after the host's own in its sorted list, so that
// the profile chosen in a deleted one's place is always the first of the host's.
QString Name(int k) { return QStringLiteral("PROFILE%1").arg(k + 1, 2, 10, QLatin1Char('0')); }
QString Entry(int k) { return QStringLiteral("P:") + Name(k); }

class Session : public session::SessionServices {
public:
    QString strServer() override { return QStringLiteral("127.0.0.1"); }
    QString strPort() override { return {}; }
    QString strUserName() override { return QString::fromLatin1(kUser); }
    QString strUserDiNo() override { return QStringLiteral("001"); }
    QString strUserDiName() override { return {}; }
    QString strUserSite() override { return QStringLiteral("0001"); }
    QString strUserYear() override { return QStringLiteral("2025"); }
    QString strServerUserName() override { return QStringLiteral("JSMITH"); }
    int32_t lngConnectionWaitTime() override { return 30; }
    QString strSessionID() override { return QStringLiteral("BENCH-SESSION"); }
};

// A profile's parameters and their values.
using Values = std::vector<std::pair<QByteArray, QByteArray>>;

// The host's format files as the start-up chain leaves them.
void FormatFiles()
{
    hostlink::HostLinkState& g = hostlink::HostLink();
    g.gFormatFileDescs = {QByteArray(), QByteArray("Check stock").leftJustified(30, ' ')};
    g.gFormatFileNames = {QByteArray(), QByteArray("CHECKS").leftJustified(30, ' ')};
}

// What the host was sent of the commands, in order: "S" and the key of each save (its first
// parameter's record), "D" and the key of each delete; and the counts of the commands' requests.
struct HostLog {
    std::mutex mutex;
    std::vector<QByteArray> commands;
    int begins = 0, parms = 0, ends = 0, deletes = 0, other = 0;
};

QByteArray Field(const hostwire::Request& r, const char* name)
{
    const int index = hostwire::RequestFieldIndex(QByteArray(name));
    return index < 0 ? QByteArray() : r.values[size_t(index)];
}

QByteArray Reply(const QByteArray& cmd, const QByteArray& option, const QByteArray& status, const QByteArray& info = {},
                 int width = 0, int count = 0)
{
    hostwire::Reply reply = sockettest::MakeReply(cmd, option, status, info);
    reply.header[19] = QByteArray::number(width);
    reply.header[20] = QByteArray::number(count);
    return sockettest::ReplyBytes(reply);
}

// The host's answer to one request; `values` are the nine parameters and their values.
QByteArray Answer(const hostwire::Frame& frame, const Values& values, HostLog& log)
{
    hostwire::Request r;
    if (!hostwire::FromFrame(frame, r))
        return {};
    const QByteArray code = Field(r, "cmd") + "/" + Field(r, "OptionIn") + "/" + Field(r, "status");
    const QByteArray message = Field(r, "Message");
    std::lock_guard lock(log.mutex);
    if (code == "13/03/01") {
        ++log.begins;
    } else if (code == "13/03/02") {
        if (log.parms++ % int(printing::kProfileParameters.size()) == 0)
            log.commands.push_back("S" + message.left(printing::kProfileKeyWidth));
    } else if (code == "13/03/03") {
        ++log.ends;
        return Reply("13", "03", "03");
    } else if (code == "13/04/01") {
        ++log.deletes;
        log.commands.push_back("D" + message);
        return Reply("13", "04", "03");
    } else if (code == "13/02/00") {
        QByteArray records;
        for (const auto& [name, value] : values)
            records += printing::ProfileParmRecord(message, name, value);
        return Reply("13", "02", "01") +
               Reply("13", "02", "02", records, printing::kProfileParmRecordWidth, int(values.size())) +
               Reply("13", "02", "03");
    } else if (code.startsWith("07/01/")) {
        // A check the link may send to mark where answers of one kind end.
        return Reply("07", "01", "03", "20260115103000000001");
    } else {
        ++log.other;
    }
    return {};
}

// Its own, not a shared header's: the bench is also built on an older tree (profiles_was.py).
// Lets events run, blocking between them as the program's event loop does, until `done`; the
// tests' pump waits its full turn after the events, which would be most of a command's time.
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

// The host has answered everything the link sent, and the link has handed every answer over
// and run what it queued after it (a command's answer handler runs once the reply handler has
// returned: a call queued after that turn runs after it).
bool AnswersHandled(const hostlink::CSocketPVRT& link)
{
    for (int turn = 0; turn < 100; ++turn) {
        if (!PumpUntil([&] { return link.Ledger().Empty() && !link.ProcessingReply(); }, kAnswerWaitMs))
            return false;
        bool after = false;
        QMetaObject::invokeMethod(qApp, [&after] { after = true; }, Qt::QueuedConnection);
        if (!PumpUntil([&] { return after; }, kAnswerWaitMs))
            return false;
        if (link.Ledger().Empty() && !link.ProcessingReply())
            return true;
    }
    return false;
}

QStringList Trimmed(const QStringList& entries)
{
    QStringList out;
    for (const QString& e : entries)
        out << e.trimmed();
    return out;
}

// The store's entries of private profiles, trimmed, as the dialog lists them.
QStringList PrivateStore()
{
    QStringList out;
    for (const QByteArray& e : printing::Print().gProfileNames)
        if (e.startsWith('P'))
            out << rt::FromCp1252(e).trimmed();
    return out;
}

struct RunResult {
    RunResult() { thousands.fill({0, 0}); }
    std::array<bench::Timing, kThousands> thousands;
    size_t book = 0;  // commands in the book at the end
    QString failure;  // empty when every check held
};

// What the dialog shows when it is loaded, the nine parameters in the order a save sends them:
// every profile holds it, so the host answers each fetch with it. Read with no link.
Values ShownValues()
{
    printing::ResetPrintStateForTesting();
    FormatFiles();
    printing::frmPrint& form = printing::PrintDialogForm();
    const QString shown[] = {form.ZRVDLFormat()->Text(),   form.ZRVDropList1(0)->Text(), form.ZRVDropList1(1)->Text(),
                             form.ZRVDropList1(2)->Text(), form.ZRVDropList1(3)->Text(), form.ZRVDropList1(4)->Text(),
                             form.ZRVDropList1(5)->Text(), form.ZRVTextBox1(2)->Text(),  form.ZRVDropList1(7)->Text()};
    Values values;
    for (size_t i = 0; i < printing::kProfileParameters.size(); ++i)
        values.emplace_back(QByteArray(printing::kProfileParameters[i]), rt::ToCp1252(shown[i]));
    form.Unload(controls::FormCode);
    PumpUntil([] { return false; }, 20);
    return values;
}

// One run of 10,000 commands on a fresh program state, trapping as shipped or off.
RunResult OneRun(bool shipped, const Values& values, QStringList& boxes)
{
    RunResult result;
    errortrap::ResetForTesting();
    if (shipped)
        bench::TrappingAsShipped();
    else
        bench::TrappingOff();

    hostlink::ResetHostLinkForTesting();
    hostlink::ResetPortsForTesting();
    printing::ResetPrintStateForTesting();
    printing::InstallPrintDialogPort();
    FormatFiles();

    HostLog log;
    // An answer written right after another goes at once, not when the first is acknowledged.
    sockettest::FakeHost::Options options;
    options.noDelay = true;
    sockettest::FakeHost host(options);
    host.AnswerWith([&values, &log](const hostwire::Frame& frame) { return Answer(frame, values, log); });
    hostlink::InstallSocketPVRT(std::make_unique<hostlink::CSocketPVRT>());
    hostlink::CSocketPVRT& link = *hostlink::gSocketPVRT;
    link.Let_Server(QStringLiteral("127.0.0.1"));
    link.Let_Port(host.PortText());
    link.MakeConnection();
    if (!PumpUntil([&] { return host.Accepted() == 1 && !link.SocketMgr().Server_Type().isEmpty(); }, kAnswerWaitMs)) {
        result.failure = QStringLiteral("the link did not connect to the host");
        hostlink::ReleaseSocketPVRT();
        return result;
    }

    // The host's list at the start: two private profiles and a global one.
    printing::PrintState& s = printing::Print();
    s.listedProfiles = {QByteArray(), HostEntry("G:DISTRICT"), HostEntry("P:ALPHA"), HostEntry("P:BETA")};
    printing::ProfileListCame();
    printing::frmPrint& form = printing::PrintDialogForm();
    form.Show(false);
    const QStringList held = {QStringLiteral("P:ALPHA"), QStringLiteral("P:BETA")};
    std::vector<QByteArray> expected;
    auto fail = [&](const QString& why) {
        if (result.failure.isEmpty())
            result.failure = why;
    };
    if (!AnswersHandled(link))
        fail(QStringLiteral("the first profile's values were not answered"));

    for (int n = 0; n < kCommands && result.failure.isEmpty(); ++n) {
        const int k = n % kProfiles;
        const bool save = (n / kProfiles) % 2 == 0;
        const QString entry = Entry(k);
        const QByteArray key = printing::ProfileKey(entry, QString::fromLatin1(kUser));
        bench::Timing& sum = result.thousands[size_t(n / kPerThousand)];
        QElapsedTimer wall;
        double cpu0 = 0;
        if (save) {
            // The name dialog as New opens it; its OK adds the profile and saves it.
            QPointer<printing::dlgAddProfile> named = new printing::dlgAddProfile(form);
            named->Load();
            named->SetCaption(QStringLiteral("Add Private Profile Name"));
            named->qtxtbxProfileName()->SetText(Name(k));
            expected.push_back("S" + key);
            wall.start();
            cpu0 = bench::CpuMs();
            named->OKButton_Click();
            if (named && named->IsLoaded())
                fail(QStringLiteral("the name dialog stayed open for %1").arg(entry));
        } else {
            // The profile chosen in the list; its values come before Delete is clicked.
            const int at = int(Trimmed(form.qdpOutputName()->ListAsArray()).indexOf(entry)) + 1;
            if (at < 1) {
                fail(QStringLiteral("%1 is not listed for its delete").arg(entry));
                break;
            }
            form.qdpOutputName()->SetListIndex(at);
            if (!AnswersHandled(link)) {
                fail(QStringLiteral("the values of %1 were not answered").arg(entry));
                break;
            }
            expected.push_back("D" + key);
            wall.start();
            cpu0 = bench::CpuMs();
            if (!form.DeleteProfile())
                fail(QStringLiteral("the delete of %1 did not go").arg(entry));
        }
        const bool handled = AnswersHandled(link);
        sum.cpu += bench::CpuMs() - cpu0;
        sum.wall += double(wall.nsecsElapsed()) / 1e6;
        if (!handled)
            fail(QStringLiteral("command %1 was not answered").arg(n + 1));
        // Listed while saved, gone once deleted; the host's own stay.
        const QStringList listed = Trimmed(form.qdpOutputName()->ListAsArray());
        if (listed.contains(entry) != save || !listed.contains(held[0]) || !listed.contains(held[1]))
            fail(QStringLiteral("after command %1 the list shows %2").arg(n + 1).arg(listed.join(QLatin1Char(','))));
    }

    // Every command reached the host for its profile in order, each answered and handled, and
    // the store and the list are the host's two again.
    for (const printing::ProfileCommand& c : s.profileCommands)
        if (c.answer != printing::ProfileCommand::Answer::Accepted)
            fail(QStringLiteral("a command in the book has no accepted answer"));
    result.book = s.profileCommands.size();
    {
        std::lock_guard lock(log.mutex);
        if (log.commands != expected)
            fail(QStringLiteral("the host was sent other commands than the run's"));
        if (log.begins != kCommands / 2 || log.ends != kCommands / 2 || log.deletes != kCommands / 2 ||
            log.parms != kCommands / 2 * int(printing::kProfileParameters.size()) || log.other != 0)
            fail(QStringLiteral("the host counted %1 saves begun, %2 parameters, %3 saves ended, %4 deletes, %5 other")
                     .arg(log.begins)
                     .arg(log.parms)
                     .arg(log.ends)
                     .arg(log.deletes)
                     .arg(log.other));
    }
    if (PrivateStore() != held || Trimmed(form.qdpOutputName()->ListAsArray()) != held)
        fail(QStringLiteral("at the end the store lists %1").arg(PrivateStore().join(QLatin1Char(','))));
    if (!boxes.isEmpty())
        fail(QStringLiteral("message boxes: ") + boxes.join(QStringLiteral(" | ")));

    s.booDirty = false;
    form.Unload(controls::FormCode);
    hostlink::ReleaseSocketPVRT();
    PumpUntil([] { return false; }, 50);
    bench::TrappingAsShipped();
    return result;
}

QByteArray LoadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
}

void PrintThousands(const char* what, const RunResult& r)
{
    std::printf("    %-13s processor ms a thousand:", what);
    for (const bench::Timing& t : r.thousands)
        std::printf(" %.0f", t.cpu);
    std::printf("\n    %-13s wall ms a thousand:     ", "");
    for (const bench::Timing& t : r.thousands)
        std::printf(" %.0f", t.wall);
    std::printf("\n    %-13s last/first %.2f (wall %.2f); commands left in the book: %zu\n", "",
                r.thousands.back().cpu / r.thousands.front().cpu, r.thousands.back().wall / r.thousands.front().wall,
                r.book);
}

double TotalCpu(const RunResult& r)
{
    double sum = 0;
    for (const bench::Timing& t : r.thousands)
        sum += t.cpu;
    return sum;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The data folder (registry, trap files) is the run's own.
    QTemporaryDir data;
    qputenv("APPDATA", data.path().toLocal8Bit());
    // The offscreen platform's note for every window shown says nothing about the run.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        if (!text.contains(QLatin1String("propagateSizeHints")))
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    QApplication app(argc, argv);
    int rounds = 5;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i)
        if (args[i] == QLatin1String("--rounds"))
            rounds = std::max(1, args[i + 1].toInt());

    // The status window is not written: its lines would be measured with the commands.
    util::Util().intStatusDisplayLevel = -1;
    util::Util().intStatusLogLevel = -1;
    Session session;
    session::gZRVClass = &session;
    printing::PrintHooksT& h = printing::PrintHooks();
    h.InstalledPrinters = [] { return QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta")}; };
    h.CurrentPrinterName = [] { return QStringLiteral("Beta"); };
    h.MakePrinterCurrent = [](const QString& name) {
        return name == QLatin1String("Alpha") || name == QLatin1String("Beta");
    };
    h.PrinterFonts = [](const QString&) { return QStringList{QStringLiteral("Courier New")}; };
    h.PrintersLoadFast = [] { return 0; };
    h.MainTaskOption = [](int32_t, int32_t) { return QStringLiteral("U"); };
    h.gbooGlobalProfiles = [] { return false; };
    h.ProcessPrintFiles = [](bool) {};
    // The delete's question is answered Yes; any other box fails the run.
    QStringList boxes;
    shell::SetMsgBoxHandler([&boxes](const shell::MsgBoxCall& call) {
        if (call.prompt == QLatin1String("Really Delete Profile?"))
            return int(shell::ResultYes);
        boxes << call.prompt;
        return shell::DefaultAnswer(call);
    });

    const Values values = ShownValues();
    std::printf("printer profiles: %d saves and deletes through the print dialog (offscreen, shown) over %d private "
                "profiles, alternating by rounds of %d, each to its answers handled; host in this process on loopback; "
                "%d rounds, as shipped and with trapping off taking turns\n",
                kCommands, kProfiles, kProfiles, rounds);
    std::printf("load average at the start: %s\n", LoadAverage().constData());
    bench::PeerRounds growth, growthWall, growthOff, cost;
    std::vector<std::array<bench::Timing, kThousands>> perThousand;
    bool failed = false;
    for (int round = 0; round < rounds && !failed; ++round) {
        const bool shippedFirst = round % 2 == 0;
        RunResult shipped, off;
        for (int turn = 0; turn < 2; ++turn) {
            const bool asShipped = (turn == 0) == shippedFirst;
            (asShipped ? shipped : off) = OneRun(asShipped, values, boxes);
        }
        std::printf("  round %d (%s first):\n", round + 1, shippedFirst ? "as shipped" : "trapping off");
        for (const RunResult* r : {&shipped, &off})
            if (!r->failure.isEmpty()) {
                std::printf("    FAILED: %s\n", qPrintable(r->failure));
                failed = true;
            }
        if (failed)
            break;
        PrintThousands("as shipped", shipped);
        PrintThousands("trapping off", off);
        growth.Add(shipped.thousands.back().cpu, shipped.thousands.front().cpu);
        growthWall.Add(shipped.thousands.back().wall, shipped.thousands.front().wall);
        growthOff.Add(off.thousands.back().cpu, off.thousands.front().cpu);
        cost.Add(TotalCpu(shipped), TotalCpu(off));
        perThousand.push_back(shipped.thousands);
        std::fflush(stdout);
    }
    if (failed)
        return 1;

    for (const bool cpu : {true, false}) {
        std::printf("as shipped, %s ms a thousand, median over the rounds:", cpu ? "processor" : "wall");
        for (int t = 0; t < kThousands; ++t) {
            std::vector<double> column;
            for (const auto& run : perThousand)
                column.push_back(cpu ? run[size_t(t)].cpu : run[size_t(t)].wall);
            std::printf(" %.0f", bench::PeerRounds::Median(column));
        }
        std::printf("\n");
    }
    growthWall.PrintVerdict("last thousand / first, as shipped, wall time (beside)", kGoal);
    growthOff.PrintVerdict("last thousand / first, trapping off, processor time (beside)", kGoal);
    std::printf("10,000 commands, processor time: median %.2f s as shipped%s\n", cost.MedianOurs() / 1000,
                bench::OffNote(cost.MedianOurs() / 1000, cost.MedianPeer() / 1000, "s").c_str());
    bench::PrintTrappingCost("10,000 commands, processor time", cost);
    const bool met = growth.PrintVerdict("last thousand / first, as shipped, processor time", kGoal);
    std::printf("load average at the end: %s\n", LoadAverage().constData());
    if (!met) {
        std::printf("SLOW: the last thousand commands cost more than %.1f times the first\n", kGoal);
        return 1;
    }
    return 0;
}
