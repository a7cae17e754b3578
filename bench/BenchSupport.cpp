/*
 * Runs the far ends the benchmarks talk to and measures a plain socket copy against one of them.
 * StreamHost serves a fixed byte stream from a thread of its own, sharing only an atomic port and
 * stop flag with the caller; PlainCopy drains such a stream into a reused buffer. Hostd and Suited
 * instead start child programs found beside the benchmark, each with its data in a temporary
 * folder. Hostd::Start has to succeed before its port and designators mean anything, and Suited
 * does its whole start in the constructor. Both destructors wait for the child, so that it is gone
 * before its folder is removed.
 */
#include "BenchSupport.h"

#include <QAbstractSocket>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QLocalSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <unistd.h>

namespace bench {

QByteArray Frame(const hostwire::Frame& frame)
{
    QByteArray out;
    hostwire::Encode(frame, out);
    return out;
}

QByteArray RequestFrame(const QByteArray& cmd, const QByteArray& option, const QByteArray& status,
                        const QByteArray& message, const QByteArray& paramC, const QByteArray& paramD)
{
    hostwire::Request request;
    request.values[0] = "VOSK";
    request.values[2] = "TOLQA";
    request.values[4] = "GENERAL";
    request.values[5] = cmd;
    request.values[6] = option;
    request.values[7] = status;
    request.values[8] = "N";
    request.values[12] = paramC;
    request.values[14] = paramD;
    request.values[hostwire::kMessageField] = message;
    return Frame(hostwire::ToFrame(request));
}

StreamHost::StreamHost(QByteArray stream, bool onConnect) : stream_(std::move(stream)), onConnect_(onConnect)
{
    // Started in the body, not the initializer list: port_ and stop_ are declared after thread_,
    // so they would not exist yet when Run touched them. The wait below makes Port() usable as
    // soon as the constructor returns.
    thread_ = std::thread([this] { Run(); });
    while (port_.load() == 0)
        std::this_thread::yield();
}

StreamHost::~StreamHost()
{
    // Run looks at the flag only between connections: an idle host ends within about 20 ms, a busy
    // one finishes its client first.
    stop_ = true;
    thread_.join();
}

void StreamHost::Run()
{
    // Made inside the thread because Qt sockets belong to the thread that creates them. No event
    // loop runs here, so everything goes through the blocking waitFor calls.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    port_ = server.serverPort();
    const QByteArray hello = Frame(hostwire::ToFrame(hostwire::Hello{"1", "NEBU"}));
    while (!stop_) {
        if (!server.hasPendingConnections() && !server.waitForNewConnection(20))
            continue;
        QTcpSocket* client = server.nextPendingConnection();
        client->write(hello);
        client->waitForBytesWritten(5000);
        hostwire::Decoder decoder;
        hostwire::Frame frame;
        while (!onConnect_ && client->state() == QAbstractSocket::ConnectedState) {
            // The request may already be in while the greeting was being written.
            if (client->bytesAvailable() == 0)
                client->waitForReadyRead(1000);
            decoder.Feed(client->readAll());
            // A partial frame keeps the loop reading; only a whole one starts the stream.
            if (decoder.Next(frame) == hostwire::Decoder::Status::Frame)
                break;
        }
        // A stream of 2.5 MB goes out as 1, 1 and 0.5 MB. The inner wait holds back the next piece
        // while more than 4 MB is queued, so a slow reader does not make the socket buffer a
        // second copy of the stream.
        for (qsizetype at = 0; at < stream_.size() && client->state() == QAbstractSocket::ConnectedState; at += 1 << 20) {
            client->write(stream_.constData() + at, std::min<qsizetype>(1 << 20, stream_.size() - at));
            while (client->bytesToWrite() > (4 << 20))
                client->waitForBytesWritten(5000);
        }
        // Ends when everything is written, or when a wait fails or passes 5 s without progress.
        while (client->bytesToWrite() > 0 && client->waitForBytesWritten(5000)) {
        }
        if (onConnect_)
            client->disconnectFromHost();
        // Without onConnect the peer is the one to close; it gets 10 s before the next connection
        // is served.
        if (client->state() != QAbstractSocket::UnconnectedState)
            client->waitForDisconnected(10000);
        delete client;
    }
}

double PlainCopy(quint16 port, qsizetype expected, Sink& sink)
{
    sink.used = 0;
    QElapsedTimer timer;
    timer.start();
    {
        // The inner block puts the socket's teardown, like the connecting, inside the measured
        // time.
        QTcpSocket socket;
        // Caps what Qt buffers, so bytes move to the sink in steps of at most 1 MB.
        socket.setReadBufferSize(1 << 20);
        QObject::connect(&socket, &QTcpSocket::readyRead, [&] {
            while (socket.bytesAvailable() > 0 && sink.used < qsizetype(sink.bytes.size())) {
                const qint64 n = socket.read(sink.bytes.data() + sink.used,
                                             std::min<qint64>(socket.bytesAvailable(), qint64(sink.bytes.size()) - sink.used));
                if (n <= 0)
                    break;
                sink.used += n;
            }
        });
        socket.connectToHost(QHostAddress::LocalHost, port);
        // A host that closes early ends the loop too, so sink.used tells whether all expected
        // bytes came. The sink must have room for them.
        while (sink.used < expected && socket.state() != QAbstractSocket::UnconnectedState)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

bool Hostd::Start(qint64 bigLines, const std::vector<qint64>& moreLines, QString* why)
{
    const QString program = QCoreApplication::applicationDirPath() + "/hostd";
    if (!QFileInfo(program).isExecutable()) {
        *why = "no hostd in " + QCoreApplication::applicationDirPath();
        return false;
    }
    const QString data = dir_.path() + "/data";
    QProcess make;
    make.start(program, {"--make-demo", data, "--kind", "NEBU", "--seed", "1", "--reports", "50", "--jobs", "10",
                         "--big-lines", QString::number(bigLines), "--big-pdf", "20000"});
    if (!make.waitForFinished(120000) || make.exitCode() != 0) {
        *why = "hostd --make-demo failed: " + QString::fromLocal8Bit(make.readAllStandardError());
        return false;
    }
    // The report whose recipe makes bigLines lines.
    for (const QString& name : QDir(data + "/content").entryList({"*.recipe"}, QDir::Files)) {
        QFile recipe(data + "/content/" + name);
        if (recipe.open(QIODevice::ReadOnly) && recipe.readAll().contains("\nlines " + QByteArray::number(bigLines) + "\n"))
            designators_[bigLines] = "&" + QFileInfo(name).completeBaseName().toLatin1() + "&";
    }
    if (!designators_.count(bigLines)) {
        *why = "the demo has no large report";
        return false;
    }
    for (qint64 lines : moreLines) {
        QProcess add;
        add.start(program, {"--add-report", data, "--lines", QString::number(lines)});
        if (!add.waitForFinished(60000) || add.exitCode() != 0) {
            *why = "hostd --add-report failed: " + QString::fromLocal8Bit(add.readAllStandardError());
            return false;
        }
        // Output "4712" with its newline becomes "&P04712&". A line count given twice keeps the
        // last report's designator.
        designators_[lines] = "&P0" + add.readAllStandardOutput().trimmed() + "&";
    }
    const QString portFile = dir_.path() + "/port";
    process_.start(program, {"--data", data, "--port", "0", "--port-file", portFile});
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        QFile file(portFile);
        if (file.open(QIODevice::ReadOnly)) {
            // An empty or unreadable number converts to 0, which means the port is not there yet
            // and the file is read again.
            port_ = quint16(file.readAll().trimmed().toUInt());
            if (port_ != 0)
                return true;
        }
        // Serves as the 20 ms pause between polls and also ends the wait early when the daemon
        // exits.
        if (process_.waitForFinished(20))
            break;
    }
    *why = "hostd did not listen";
    return false;
}

Hostd::~Hostd()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        if (!process_.waitForFinished(5000))
            process_.kill();
        process_.waitForFinished(5000);
    }
}

QByteArray Hostd::Designator(qint64 lines) const
{
    // A line count no report was made for gives an empty array, and the const lookup adds no
    // entry.
    const auto it = designators_.find(lines);
    return it == designators_.end() ? QByteArray() : it->second;
}

double Hostd::CpuMs() const
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(process_.processId()));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // The program name stands in parentheses and may hold blanks, so counting starts after the
    // last ')'. The state is then index 0, and user and system time are 11 and 12, in clock ticks:
    // 250 ticks at 100 a second are 2500 ms.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

Suited::Suited(const QByteArray& seed)
{
    QFile file(dir_.path() + "/seed.json");
    file.open(QIODevice::WriteOnly);
    file.write(seed);
    file.close();
    socket_ = dir_.path() + "/s";
    QElapsedTimer timer;
    timer.start();
    process_.start(QCoreApplication::applicationDirPath() + "/suited",
                   {"--socket", socket_, "--data", dir_.path() + "/data", "--seed", file.fileName()});
    QByteArray out;
    QDeadlineTimer deadline(120000);
    // Output is gathered across reads because READY may arrive split between two. The child's exit
    // or 120 s also ends the wait, leaving Ready() false.
    while (!out.contains("READY") && !deadline.hasExpired() && process_.state() != QProcess::NotRunning)
        if (process_.waitForReadyRead(100))
            out += process_.readAllStandardOutput();
    startSeconds_ = double(timer.elapsed()) / 1000.0;
    ready_ = out.contains("READY");
}

Suited::~Suited()
{
    QLocalSocket admin;
    admin.connectToServer(socket_ + ".admin");
    if (admin.waitForConnected(2000)) {
        admin.write("{\"cmd\":\"shutdown\"}\n");
        admin.waitForBytesWritten(2000);
        // Gives the server up to 2 s to answer before the connection is dropped; the wait for its
        // exit follows.
        admin.waitForReadyRead(2000);
    }
    if (!process_.waitForFinished(10000))
        process_.kill();
    process_.waitForFinished(5000);
}

}  // namespace bench
