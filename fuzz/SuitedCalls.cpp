// The settings server's calls: the frames of a stream go one by one over a real local socket
// to a server with the demo's store. Each call is answered exactly once, in order, with its
// own sequence, object and member, or the link is closed; a call answered with an error
// leaves the store as it was; once the link is closed nothing more comes.

#include "FuzzTarget.h"
#include "Suited.h"
#include "platform/rqm/Wire.h"
#include "suited/EventLog.h"
#include "suited/Server.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>
#include <vector>

namespace wire = rqm::wire;

namespace {

constexpr int kWaitMs = 5000;  // far beyond what a local answer takes

// The client's side: everything the server sends, as frames.
struct Peer {
    QLocalSocket socket;
    wire::FrameReader reader;
    std::vector<wire::Frame> answers;
    bool bad = false;

    void Take() {
        reader.Append(socket.readAll());
        wire::Frame frame;
        for (;;) {
            const auto status = reader.Next(frame);
            if (status == wire::FrameReader::Status::NeedMore)
                return;
            if (status == wire::FrameReader::Status::Bad) {
                bad = true;
                return;
            }
            if (frame.kind == wire::Kind::Reply || frame.kind == wire::Kind::Error)
                answers.push_back(std::move(frame));
        }
    }
    bool Closed() const { return socket.state() != QLocalSocket::ConnectedState; }
};

template <typename Done>
void WaitFor(Peer& peer, Done done) {
    QTimer tick;  // the wait wakes up even when nothing happens
    tick.start(20);
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < kWaitMs) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        peer.Take();
    }
}

}  // namespace

ZRV_FUZZ_TARGET(SuitedCalls) {
    fuzz::NeedApplication();
    static const fuzz::SuitedPlace place;
    place.Fresh();

    std::vector<wire::Frame> frames;
    wire::FrameReader reader;
    reader.Append(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    for (wire::Frame frame; reader.Next(frame) == wire::FrameReader::Status::Frame;)
        frames.push_back(std::move(frame));

    const auto store = suited::Store::Open(place.store);
    suited::EventLog log;
    QString why;
    fuzz::Check(log.Open(place.log, &why), "the message log opens");
    suited::Server server(*store, log);
    fuzz::Check(server.Listen(place.socket, &why), "the server listens");

    Peer peer;
    peer.socket.connectToServer(place.socket);
    fuzz::Check(peer.socket.waitForConnected(kWaitMs), "the client connects");

    size_t calls = 0;
    for (const wire::Frame& frame : frames) {
        QByteArray bytes;
        fuzz::Check(wire::Encode(frame, bytes), "a frame read back encodes");
        const bool call = frame.kind == wire::Kind::Call;
        const QByteArray before = call ? fuzz::StoreContent(place.store) : QByteArray();
        peer.socket.write(bytes);
        if (!call) {
            // Only calls go to the server: anything else ends the link.
            WaitFor(peer, [&] { return peer.Closed(); });
            fuzz::Check(peer.Closed(), "a frame that is no call closes the link");
            break;
        }
        ++calls;
        WaitFor(peer, [&] { return peer.answers.size() >= calls || peer.Closed(); });
        fuzz::Check(!peer.bad, "the server's frames decode");
        if (peer.answers.size() < calls) {
            fuzz::Check(peer.Closed(), "a call is answered or the link closed");
            break;
        }
        const wire::Frame& answer = peer.answers[calls - 1];
        fuzz::Check(answer.sequence == frame.sequence && answer.object == frame.object && answer.member == frame.member,
                    "an answer names its call");
        if (answer.kind == wire::Kind::Error) {
            fuzz::Check(answer.values.size() == 2, "an error carries a number and a description");
            fuzz::Check(fuzz::StoreContent(place.store) == before, "a refused call leaves the store as it was");
        }
        if (peer.Closed())
            break;
    }
    fuzz::Check(peer.answers.size() <= calls, "no call is answered twice");
    peer.socket.abort();
    server.Close();
}
