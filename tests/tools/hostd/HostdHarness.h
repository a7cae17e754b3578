#pragma once
// A started hostd and a small client that speaks the wire through the shared codec.

#include "hostd/Generator.h"
#include "platform/socket/Codec.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <optional>
#include <vector>

namespace hostdtest {

QString HostdProgram();

// A small demo folder made by the generator, quick to build.
bool MakeSmallDemo(const QString& dir, hostd::HostKind kind, int reports = 40, uint64_t seed = 5);

class Hostd {
public:
    ~Hostd();
    // Starts the daemon on a data folder; the log and faults live in our own folder.
    bool Start(const QString& dataDir, const QStringList& extra = {});
    bool Stop();  // waits for the exit, then kills by process id
    quint16 Port() const { return port_; }
    QString LogPath() const { return dir_.filePath("requests.log"); }
    QString FaultsPath() const { return dir_.filePath("faults.json"); }
    void SetFaults(const QByteArray& json);
    std::vector<QJsonObject> Log() const;
    QList<QByteArray> LogLines() const;
    QProcess& Process() { return process_; }
    const QString& Error() const { return error_; }

private:
    QTemporaryDir dir_;
    QProcess process_;
    quint16 port_ = 0;
    QString error_;
};

struct Reply {
    hostwire::Header header;
    QByteArray info;
    QByteArray Code() const;  // "cmd/option/status"
    const QByteArray& operator[](const char* name) const;
};

class Client {
public:
    bool Connect(quint16 port);
    // HELLO and the ready reply; then 01/01/00 and 01/02/00 when `open`.
    bool Handshake(bool open = true, const QByteArray& session = "SESSION-42");
    std::optional<hostwire::Hello> hello;
    std::optional<Reply> ready;

    // A request: the fields named (and only those marked as set), the rest blank.
    void Send(const QMap<QByteArray, QByteArray>& fields, const QByteArray& message,
              int splitEvery = 0);
    void SendRaw(const QByteArray& bytes, int splitEvery = 0);
    std::optional<Reply> Next(int timeoutMs = 5000);
    // Replies up to and including one whose status is in `ends`.
    std::vector<Reply> Until(const QList<QByteArray>& endCodes, int timeoutMs = 10000);
    bool ClosedByPeer(int timeoutMs = 5000);
    QTcpSocket& Socket() { return socket_; }

private:
    std::optional<hostwire::Frame> NextFrame(int timeoutMs);
    QTcpSocket socket_;
    hostwire::Decoder decoder_;
};

// Request fields for the common header: VOSK/TOLQA/GENERAL and the codes.
QMap<QByteArray, QByteArray> Fields(const QByteArray& cmd, const QByteArray& option,
                                    const QByteArray& status,
                                    const QMap<QByteArray, QByteArray>& more = {});

}  // namespace hostdtest
