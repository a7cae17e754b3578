#pragma once
// The request log, a test instrument: one JSON line per request (sequence, connection,
// every field and the Message byte for byte, the order in which the client set the
// fields) and one per reply (its header and the length of its text, never the text),
// flushed line by line, or a request and its replies together (Batch). Bytes outside printable ASCII are written as \u00XX, so the
// file is plain ASCII and every byte reads back as the code point of the same number.
// The file is private to the user.

#include "hostd/Packet.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace hostd {

QByteArray JsonString(const QByteArray& bytes);

class RequestLog {
public:
    bool Open(const QString& path, QString* error);
    bool IsOpen() const { return file_.isOpen(); }
    void Request(qint64 seq, int conn, const Packet& request, bool served);
    void Reply(qint64 seq, int conn, const Packet& reply);
    // Connection events: "connect", "hello", "framing", "closed", "bad-frame", "garbage",
    // "cut", "closing"; "reload" and "reload-failed" for a data file replaced while running.
    void Event(int conn, const QByteArray& event, const QByteArray& detail = {});

    // While one lives, lines are gathered and written at its end in one write: a
    // request and its replies cost one system call, not one each.
    class Batch {
    public:
        explicit Batch(RequestLog& log) : log_(log) { ++log_.batching_; }
        ~Batch() {
            if (--log_.batching_ == 0)
                log_.Flush();
        }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        RequestLog& log_;
    };

private:
    void Write(const QByteArray& line);
    void Flush();
    QFile file_;
    QByteArray pending_;
    int batching_ = 0;
};

}  // namespace hostd
