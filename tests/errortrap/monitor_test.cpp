#include "ErrorTrapFixture.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>
#include <atomic>
#include <thread>

using namespace errortrap;

namespace {

// A trace monitor in its own thread (the program is single-threaded; the monitor is
// another program). It asks for one pause on the first line, then lets the program go.
class FakeMonitor {
public:
    explicit FakeMonitor(bool silent) : silent_(silent)
    {
        QLocalServer::removeServer(MonitorSocketName());
        thread_ = std::thread([this] { Run(); });
        while (!listening_)
            std::this_thread::yield();
    }
    ~FakeMonitor()
    {
        stop_ = true;
        thread_.join();
    }
    std::vector<QByteArray> received;
    std::atomic<int> questions{0};

private:
    void Run()
    {
        QLocalServer server;
        server.listen(MonitorSocketName());
        listening_ = true;
        if (!server.waitForNewConnection(5000))
            return;
        QLocalSocket* socket = server.nextPendingConnection();
        int pauseAnswers = 0;
        while (!stop_) {
            if (!socket->canReadLine() && !socket->waitForReadyRead(50))
                continue;
            const QByteArray head = socket->readLine().trimmed();
            if (head.startsWith("T ")) {
                const int length = head.mid(2).toInt();
                QByteArray body;
                while (body.size() < length && (socket->bytesAvailable() || socket->waitForReadyRead(1000)))
                    body += socket->read(length - body.size());
                received.push_back(body);
                if (!silent_)
                    socket->write(received.size() == 1 ? "128\n" : "0\n");
            } else if (head == "Q 1") {
                ++questions;
                socket->write(pauseAnswers++ == 0 ? "1\n" : "0\n");
            } else if (head == "Q 2") {
                ++questions;
                socket->write("0\n");
            }
            socket->waitForBytesWritten(1000);
        }
    }

    bool silent_;
    std::thread thread_;
    std::atomic<bool> listening_{false};
    std::atomic<bool> stop_{false};
};

using Monitor = ErrorTrapTest;

TEST_F(Monitor, LinesGoToTheMonitorWhichCanPauseTheProgram)
{
    QWidget window;
    window.show();
    FakeMonitor monitor(false);
    fsSTART();  // connects and sends the start line, which asks for a pause
    ASSERT_TRUE(DavuZedi().fsMonitorPresent);
    EXPECT_TRUE(window.isEnabled()) << "windows come back after the pause";
    EXPECT_EQ(monitor.questions.load(), 3);  // still paused?, resume now?, still paused?
    fsPUSH("modMain", "Sub Main", "()");
    fsPOP("modMain", "Sub Main", "()");
    DavuZedi().fsMonitorPresent = false;  // let the monitor thread finish reading
    ASSERT_EQ(monitor.received.size(), 3u);
    EXPECT_TRUE(monitor.received[0].contains(" - start DavuZedi client v"));
    EXPECT_TRUE(monitor.received[1].endsWith("] ->modMain : Sub Main\r\n")) << "no argument text without settings";
    EXPECT_TRUE(monitor.received[2].contains("] <-modMain : Sub Main"));
}

TEST_F(Monitor, SilentMonitorCountsAsGoOn)
{
    FakeMonitor monitor(true);
    fsSTART();
    ASSERT_TRUE(DavuZedi().fsMonitorPresent);
    fsPUSH("modMain", "Sub Main", "()");
    EXPECT_EQ(DavuZedi().fsDepth, 1);
    EXPECT_EQ(monitor.questions.load(), 0);
}

TEST_F(Monitor, NoMonitorMeansNoDestination)
{
    QLocalServer::removeServer(MonitorSocketName());
    fsSTART();
    EXPECT_FALSE(DavuZedi().fsMonitorPresent);
}

}  // namespace
