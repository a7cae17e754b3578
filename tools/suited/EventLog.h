#pragma once
// The server's message log, DIR/messages.jsonl: a test instrument, private to the user
// (0600 in the server's own data folder). One line per thing received, written at once:
//
//   {"n":1,"t":"2024-05-01T10:00:00.000Z","event":"connect","link":1,"pid":4242}
//   {"n":2,...,"event":"call","link":1,"seq":1,"object":1,"member":"Link.Hello","args":["1"]}
//   {"n":3,...,"event":"bad-frame","link":1,"why":"..."}
//   {"n":4,...,"event":"disconnect","link":1}
//   {"n":5,...,"event":"admin","request":{...}}
//   {"n":6,...,"event":"close","link":1,"why":"..."}      the server closed the link
//   {"n":7,...,"event":"admin-close","why":"..."}         the server closed an admin link
//
// Values are recorded byte for byte: bytes as a JSON string in which every character
// outside printable ASCII is written \u00XX (the character's code is the byte); an array
// as {"A":[values]}, a collection as {"C":[[key or null, value], ...]}, a record as
// {"R":[[name, value], ...]}. Secrets are recorded too: the file is for tests only.

#include "platform/rqm/Record.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <vector>

namespace suited {

class EventLog {
public:
    EventLog() = default;
    ~EventLog();
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    // Opens (creating it 0600) the log for appending; false with `why` when it cannot.
    bool Open(const QString& path, QString* why);
    void Close();

    void Connect(int link, qint64 pid);
    void Call(int link, uint32_t sequence, uint32_t object, const QByteArray& member,
              const std::vector<rqm::Value>& args);
    void BadFrame(int link, const QString& why);
    void Disconnect(int link);
    void Admin(const QJsonObject& request);
    void Closed(int link, const QString& why);
    void AdminClosed(const QString& why);

private:
    void Write(const QByteArray& event, const QByteArray& rest);

    int fd_ = -1;
    qint64 count_ = 0;
};

// A value in the log's form (see above).
QByteArray LogValue(const rqm::Value& value);

}  // namespace suited
