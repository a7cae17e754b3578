// A report retrieved from the host daemon stand-in on the program's viewing road, through the
// host link: received in windows of 1000, then 10,000 lines, converted, scrambled and
// written as the local copy, and handed to the viewer. Beside it, in the same run, a plain
// loopback socket copy of the same bytes the retrieval moved, into memory reused from run
// to run. Goal: within 2 times the copy at 1,000,000 lines; the times at 125,000, 250,000,
// 500,000 and 1,000,000 lines show whether the road grows linearly. The output road (09,
// windows of 1000) is timed as well, without a goal: its round trips alone cost about 2.5
// times the copy. Trapping is on as shipped; each road is timed with trapping off beside it,
// the two taking turns, and the best of each is printed with the cost.

#include "BenchSupport.h"
#include "Trapping.h"

#include "hostlink/CSocketPVRT.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "platform/socket/Codec.h"
#include "session/SessionSeam.h"

#include <QAbstractSocket>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using hostlink::HostRequest;
using hostlink::TransferContext;
using sockets::Field;

constexpr int kRuns = 3;
const std::vector<qint64> kSizes = {125'000, 250'000, 500'000, 1'000'000};

class Session : public session::SessionServices {
public:
    QString strServer() override { return QStringLiteral("127.0.0.1"); }
    QString strPort() override { return {}; }
    QString strUserName() override { return QStringLiteral("BENCH"); }
    QString strUserDiNo() override { return QStringLiteral("001"); }
    QString strUserDiName() override { return {}; }
    QString strUserSite() override { return QStringLiteral("0001"); }
    QString strUserYear() override { return QStringLiteral("2025"); }
    QString strServerUserName() override { return QStringLiteral("BENCH"); }
    int32_t lngConnectionWaitTime() override { return 30; }
    QString strSessionID() override { return QStringLiteral("BENCH-SESSION"); }
};

// One viewer in slot 1 that takes whatever it is shown.
class Viewer : public hostlink::ViewerPort {
public:
    qsizetype shownBytes = -1;
    bool Exists(int slot) override { return slot == 1; }
    bool Visible(int slot) override { return slot == 1; }
    bool CancelLoadVisible(int slot) override { return slot == 1; }
    bool ViewButtonVisible(int slot) override { return slot == 1; }
    int MeterMax(int) override { return 1 << 30; }
    void ShowText(int, QByteArray text) override { shownBytes = text.size(); }
};

// When the phases of the last retrieval ended: received, converted, written.
struct Phases {
    QElapsedTimer clock;
    double received = 0, converted = 0, written = 0;
};
Phases g_phases;
// The phases of the last run as shipped.
Phases g_shippedPhases;

class MainWindow : public hostlink::MainWindowPort {
public:
    void SetStatusMess(const QString& text, int, int) override
    {
        const double now = double(g_phases.clock.nsecsElapsed()) / 1e6;
        if (text.startsWith(QStringLiteral("Accessing")))
            g_phases.received = now;
        else if (text.startsWith(QStringLiteral("Writing line")))
            g_phases.converted = now;
    }
};

class Feedback : public hostlink::FeedbackPort {
public:
    void SetBusyPointer(bool busy) override
    {
        if (!busy)
            g_phases.written = double(g_phases.clock.nsecsElapsed()) / 1e6;
    }
};

class Output : public hostlink::OutputPort {
public:
    bool continued = false;
    void ContinueRun(int32_t, uint64_t) override { continued = true; }
};

bool PumpUntil(const std::function<bool()>& done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

// The viewing road: from the retrieve request to the viewer's text.
double View(const QByteArray& designator, Viewer& viewer)
{
    viewer.shownBytes = -1;
    TransferContext t;
    t.slot = 1;
    t.key = "BENCH";
    t.localName = QStringLiteral("BENCH");
    t.tab = 0;
    QElapsedTimer timer;
    timer.start();
    g_phases.clock.start();
    hostlink::gSocketPVRT->StartTransfer(t, HostRequest::Standard("05", "01", "01")
                                                .Message(designator)
                                                .Set(Field::ParamD, "0134")
                                                .Set(Field::ParamC, "01"));
    if (!PumpUntil([&] { return viewer.shownBytes >= 0; }, 600000))
        return -1;
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (errortrap::DavuZedi().fsDisabled == 0)
        g_shippedPhases = g_phases;
    return ms;
}

// The output road: from the content request to the run going on.
double Fetch(const QByteArray& designator, Output& output)
{
    output.continued = false;
    TransferContext t;
    t.kind = TransferContext::Kind::Output;
    t.key = "BENCHOUT";
    t.localName = QStringLiteral("BENCHOUT");
    t.tab = 0;
    QElapsedTimer timer;
    timer.start();
    hostlink::gSocketPVRT->StartTransfer(t, HostRequest::Standard("09", "01", "01")
                                                .Message(designator)
                                                .Set(Field::ParamD, "0134")
                                                .Set(Field::ParamC, " "));
    if (!PumpUntil([&] { return output.continued; }, 600000))
        return -1;
    return double(timer.nsecsElapsed()) / 1e6;
}

// The bytes the host sends for one retrieval on the viewing road, read by a plain client
// holding the same conversation.
QByteArray Capture(quint16 port, const QByteArray& designator)
{
    QByteArray captured;
    bool counting = false, done = false;
    QTcpSocket socket;
    hostwire::Decoder decoder;
    auto send = [&](const QByteArray& cmd, const QByteArray& option, const QByteArray& status, const QByteArray& message) {
        socket.write(bench::RequestFrame(cmd, option, status, message, cmd == "05" ? "01" : "",
                                         cmd == "05" && option == "01" ? "0134" : ""));
    };
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] {
        const QByteArray bytes = socket.readAll();
        if (counting)
            captured += bytes;
        decoder.Feed(bytes);
        hostwire::Frame frame;
        hostwire::Reply r;
        while (!done && decoder.Next(frame) == hostwire::Decoder::Status::Frame) {
            if (!hostwire::FromFrame(frame, r))
                continue;
            const QByteArray code = r.header[5] + r.header[6].rightJustified(2, '0') + r.header[7].rightJustified(2, '0');
            if (code == "010100")
                send("01", "01", "00", QByteArray("BENCH-SESSION").leftJustified(500, ' '));
            else if (code == "010101") {
                QByteArray framing;
                hostwire::Encode(hostwire::ToFrame(hostwire::Framing{"", "", "<", ">"}), framing);
                socket.write(framing);
                send("01", "02", "00", " ");
            } else if (r.header[5] == "01" && r.header[6].toInt() == 2) {
                counting = true;
                send("05", "01", "01", designator);
            } else if (code == "050101")
                send("05", "02", "01", "001000");
            else if (code == "050205")
                send("05", "02", "05", "010000");
            else if (code == "050203" || code.startsWith("0501"))
                done = true;
        }
    });
    socket.connectToHost(QHostAddress::LocalHost, port);
    PumpUntil([&] { return done || socket.state() == QAbstractSocket::UnconnectedState; }, 600000);
    return captured;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bench::TrappingAsShipped();
    bench::Hostd hostd;
    QString why;
    if (!hostd.Start(kSizes.back(), {kSizes.begin(), kSizes.end() - 1}, &why)) {
        std::printf("transfer: skipped (%s)\n", qPrintable(why));
        return 0;
    }
    QTemporaryDir folder;
    Session session;
    session::gZRVClass = &session;
    hostlink::HostLink().gPrintFileFolder = folder.path() + "/";
    auto viewer = std::make_unique<Viewer>();
    Viewer* view = viewer.get();
    hostlink::InstallViewer(std::move(viewer));
    auto output = std::make_unique<Output>();
    Output* runs = output.get();
    hostlink::InstallOutput(std::move(output));
    hostlink::InstallMainWindow(std::make_unique<MainWindow>());
    hostlink::InstallFeedback(std::make_unique<Feedback>());
    hostlink::InstallSocketPVRT(std::make_unique<hostlink::CSocketPVRT>());
    hostlink::gSocketPVRT->Let_Server(QStringLiteral("127.0.0.1"));
    hostlink::gSocketPVRT->Let_Port(QString::number(hostd.Port()));
    hostlink::gSocketPVRT->MakeConnection();
    // The start-up chain runs to the user list; the default ports end it there.
    if (!PumpUntil([] { return hostlink::MainWindow().ZRVDLUsers().ListCount() > 0; }, 60000)) {
        std::fprintf(stderr, "the link did not open\n");
        return 1;
    }
    PumpUntil([] { return false; }, 200);

    std::printf("viewing road: retrieve, convert, scramble, write and show, best of %d\n", kRuns);
    double last = 0;
    for (qint64 lines : kSizes) {
        const bench::BestMsBoth both = bench::BestOfBothWays(kRuns, [&] { return View(hostd.Designator(lines), *view); });
        if (both.shipped < 0 || both.off < 0) {
            std::fprintf(stderr, "%lld lines: no text shown\n", (long long)lines);
            return 1;
        }
        const double best = both.shipped;
        std::printf("  %9lld lines %10.1f ms   %.2f µs a line   (last run: received %.0f, converted %.0f, written "
                    "%.0f ms)%s\n",
                    (long long)lines, best, best * 1000.0 / double(lines), g_shippedPhases.received,
                    g_shippedPhases.converted, g_shippedPhases.written, bench::OffNote(best, both.off).c_str());
        last = best;
    }
    const QByteArray stream = Capture(hostd.Port(), hostd.Designator(kSizes.back()));
    bench::StreamHost plainHost(stream, true);
    bench::Sink sink(stream.size() + 4096);
    double plain = 1e300;
    for (int run = 0; run < kRuns; ++run)
        plain = std::min(plain, bench::PlainCopy(plainHost.Port(), stream.size(), sink));
    std::printf("  plain loopback copy of the same %lld bytes into a reused buffer: %.1f ms\n", (long long)stream.size(),
                plain);
    std::printf("  viewing road / plain copy at %lld lines: %.2f (goal: within 2.00)\n", (long long)kSizes.back(),
                last / plain);

    const bench::BestMsBoth fetches =
        bench::BestOfBothWays(kRuns, [&] { return Fetch(hostd.Designator(kSizes.back()), *runs); });
    if (fetches.shipped < 0 || fetches.off < 0) {
        std::fprintf(stderr, "output fetch did not end\n");
        return 1;
    }
    const double fetch = fetches.shipped;
    std::printf("output road (09, windows of 1000), %lld lines: %.1f ms, %.2f of the plain copy (no goal)%s\n",
                (long long)kSizes.back(), fetch, fetch / plain, bench::OffNote(fetch, fetches.off).c_str());
    hostlink::ReleaseSocketPVRT();
    session::gZRVClass = nullptr;
    return 0;
}
