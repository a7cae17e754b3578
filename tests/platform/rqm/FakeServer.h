#pragma once
// A scripted settings server on a local socket, run on its own thread so that the
// client's synchronous calls can block on it. Each call the client sends is answered by
// whatever the script returns for it: frames, raw bytes, a close, or nothing at all.

#include "platform/rqm/Wire.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace rqmtest {

struct Step {
    QByteArray bytes;    // written as they are
    bool close = false;  // close the connection after the bytes before it
};

using Script = std::function<std::vector<Step>(const rqm::wire::Frame& call)>;

QByteArray Bytes(const rqm::wire::Frame& frame);
Step Reply(const rqm::wire::Frame& call, std::vector<rqm::Value> values = {});
Step ErrorReply(const rqm::wire::Frame& call, int32_t number, const QByteArray& text);
Step Event(const QByteArray& member, std::vector<rqm::Value> values, uint32_t object = 0);
Step Close();

class FakeServer {
public:
    enum class Hello { Answer, Silent, WrongVersion };

    explicit FakeServer(Script script, Hello hello = Hello::Answer);
    ~FakeServer();
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    QString Path() const { return path_; }
    // Points ZRVRQM_SOCKET at this server.
    void Use() const;

    // Written to the connected client at the server's next turn, outside any call.
    void Push(const Step& step);

    // Calls received so far (the hello included), in order.
    std::vector<rqm::wire::Frame> Calls();
    std::vector<QByteArray> Members();
    int Connections();
    int Closes();
    // Waits (bounded) until the client has closed `n` connections.
    bool WaitForCloses(int n, int ms = 5000);
    bool WaitForCalls(size_t n, int ms = 5000);

private:
    void Run();

    QTemporaryDir dir_;
    QString path_;
    Script script_;
    Hello hello_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool listening_ = false;
    bool stop_ = false;
    std::vector<rqm::wire::Frame> calls_;
    std::deque<Step> pushed_;
    int connections_ = 0;
    int closes_ = 0;
};

// Runs the client's events until `done` holds or `ms` have passed.
bool PumpUntil(const std::function<bool()>& done, int ms = 5000);

}  // namespace rqmtest
