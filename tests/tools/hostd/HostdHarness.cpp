/*
 * Runs a hostd process for the tests and talks to it over a local socket. Hostd starts the program
 * on a port it picks itself and gives it a log and a faults file in a temporary folder, which
 * tests read and rewrite while it runs. Client turns named fields into wire frames and feeds what
 * comes back through a decoder until whole replies stand ready. Connect comes first, then
 * Handshake, which takes the greeting off the stream before other replies are read. Client waits
 * with time limits and reports failure as false or an empty result, leaving the judgement to the
 * test.
 */
#include "HostdHarness.h"

#include "TestSupport.h"
#include "hostd/DataFolder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>

namespace hostdtest {

// The daemon is looked up beside the test program, not on the search path, so both must be built
// into one folder.
QString HostdProgram() { return QDir(QCoreApplication::applicationDirPath()).filePath("hostd"); }

bool MakeSmallDemo(const QString& dir, hostd::HostKind kind, int reports, uint64_t seed) {
    hostd::DemoOptions o;
    o.dir = dir;
    o.kind = kind;
    o.seed = seed;
    // A fixed date keeps the data independent of the day the tests run.
    o.endDate = QDate(2026, 11, 30);
    o.users = 6;
    o.reports = reports;
    o.jobs = 12;
    o.bigLines = 2500;
    o.bigPdfBytes = 20000;
    QString error;
    return hostd::MakeDemo(o, &error);
}

Hostd::~Hostd() {
    // The process has to end first: a sanitizer may write its report only at exit, and stderr is
    // read once.
    Stop();
    testsupport::ExpectNoSanitizerFinding(process_.readAllStandardError(), "hostd");
}

bool Hostd::Start(const QString& dataDir, const QStringList& extra) {
    // Port 0 lets the system pick a free port, so daemons of parallel runs don't collide; the
    // number comes back in the READY line and in the port file.
    QStringList args = {"--data", dataDir, "--port", "0", "--port-file", dir_.filePath("port"),
                        "--log", LogPath(), "--faults", FaultsPath()};
    args += extra;
    process_.setProgram(HostdProgram());
    process_.setArguments(args);
    process_.start();
    if (!process_.waitForStarted(10000)) {
        error_ = process_.errorString();
        return false;
    }
    QByteArray out;
    QDeadlineTimer deadline(10000);
    // Output may arrive in pieces, so it is gathered up to the first line end. Waiting in slices
    // of at most 200 ms lets the loop notice early that the process has died.
    while (!out.contains('\n') && !deadline.hasExpired()) {
        if (process_.state() == QProcess::NotRunning)
            break;
        process_.waitForReadyRead(int(qMin<qint64>(200, deadline.remainingTime())));
        out += process_.readAllStandardOutput();
    }
    if (!out.startsWith("READY ")) {
        error_ = "no READY line: " + QString::fromLatin1(out + process_.readAllStandardError());
        return false;
    }
    // For "READY 40123" plus a line end, mid(6) drops the word and its space, and trimmed() the
    // line end, leaving 40123.
    port_ = quint16(out.mid(6).trimmed().toUInt());
    const QByteArray file = hostd::DataFolder::ReadFile(dir_.filePath("port")).trimmed();
    if (file.toUInt() != port_) {
        error_ = "port file differs";
        return false;
    }
    return true;
}

bool Hostd::Stop() {
    if (process_.state() == QProcess::NotRunning)
        return true;
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
    return true;
}

void Hostd::SetFaults(const QByteArray& json) {
    QString error;
    hostd::DataFolder::WriteFile(FaultsPath(), json, &error);
}

QList<QByteArray> Hostd::LogLines() const {
    // Splitting "a\nb\n" gives "a", "b" and an empty piece, which is dropped below; an empty log
    // gives no lines at all.
    QList<QByteArray> lines = hostd::DataFolder::ReadFile(LogPath()).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

std::vector<QJsonObject> Hostd::Log() const {
    std::vector<QJsonObject> out;
    // A line that isn't a JSON object becomes an empty object, so indexes still match those of
    // LogLines.
    for (const QByteArray& l : LogLines())
        out.push_back(QJsonDocument::fromJson(l).object());
    return out;
}

QByteArray Reply::Code() const {
    // The parts are joined as received, without padding: the handshake answers read "01/1/0" where
    // list replies read "12/00/01".
    return header[5] + "/" + header[6] + "/" + header[7];
}

const QByteArray& Reply::operator[](const char* name) const {
    // An unknown name yields this shared empty array, so the returned reference stays valid; a
    // misspelt name therefore looks like a blank field.
    static const QByteArray none;
    for (int i = 0; i < hostwire::kHeaderFieldCount; ++i)
        if (qstrcmp(hostwire::kHeaderFieldNames[size_t(i)], name) == 0)
            return header[size_t(i)];
    return none;
}

bool Client::Connect(quint16 port) {
    socket_.connectToHost("127.0.0.1", port);
    return socket_.waitForConnected(5000);
}

std::optional<hostwire::Frame> Client::NextFrame(int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    hostwire::Frame frame;
    for (;;) {
        // One read may have brought several frames, so the decoder is emptied before the socket is
        // asked for more. Only when it holds no whole frame do the deadline and the connection
        // state count.
        const auto st = decoder_.Next(frame);
        if (st == hostwire::Decoder::Status::Frame)
            return frame;
        if (st == hostwire::Decoder::Status::Bad)
            return std::nullopt;
        if (deadline.hasExpired() || socket_.state() != QAbstractSocket::ConnectedState)
            return std::nullopt;
        if (socket_.bytesAvailable() == 0 && !socket_.waitForReadyRead(int(deadline.remainingTime())))
            continue;
        decoder_.Feed(socket_.readAll());
    }
}

std::optional<Reply> Client::Next(int timeoutMs) {
    const auto frame = NextFrame(timeoutMs);
    if (!frame)
        return std::nullopt;
    hostwire::Reply r;
    // A frame of another kind gives the same empty result as a timeout or a closed link.
    if (!hostwire::FromFrame(*frame, r))
        return std::nullopt;
    return Reply{r.header, r.info};
}

bool Client::Handshake(bool open, const QByteArray& session) {
    const auto frame = NextFrame(5000);
    hostwire::Hello h;
    if (!frame || !hostwire::FromFrame(*frame, h))
        return false;
    // Both are kept even if a later step fails, so a test can look at what the daemon said.
    hello = h;
    ready = Next();
    if (!ready || ready->Code() != "01/1/0")
        return false;
    if (!open)
        return true;
    // The message is the session name padded to 100 bytes plus 400 blanks, 500 in all for a name
    // of up to 100.
    Send(Fields("01", "01", "00"), session.leftJustified(100, ' ') + QByteArray(400, ' '));
    const auto r1 = Next();
    if (!r1 || r1->Code() != "01/1/1")
        return false;
    hostwire::Framing framing{"K1", "K2", "<<", ">>"};
    QByteArray bytes;
    hostwire::Encode(hostwire::ToFrame(framing), bytes);
    // No reply is awaited for the framing; the next answer read belongs to the 01/02/00 request.
    SendRaw(bytes);
    Send(Fields("01", "02", "00"), " ");
    const auto r2 = Next();
    return r2 && r2->Code() == "01/2/0";
}

void Client::Send(const QMap<QByteArray, QByteArray>& fields, const QByteArray& message, int splitEvery) {
    hostwire::Request req;
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        // A name the codec doesn't know is skipped silently. The others are marked as set in the
        // map's key order, with Message last.
        const int i = hostwire::RequestFieldIndex(it.key());
        if (i >= 0) {
            req.values[size_t(i)] = it.value();
            req.setOrder.append(it.key());
        }
    }
    req.values[hostwire::kMessageField] = message;
    req.setOrder.append("Message");
    QByteArray bytes;
    hostwire::Encode(hostwire::ToFrame(req), bytes);
    SendRaw(bytes, splitEvery);
}

void Client::SendRaw(const QByteArray& bytes, int splitEvery) {
    if (splitEvery <= 0) {
        socket_.write(bytes);
        socket_.flush();
        return;
    }
    // With splitEvery 3, eight bytes go out as 3, 3 and 2, each flushed before the next is
    // written, to exercise the reader on partial frames.
    for (qsizetype at = 0; at < bytes.size(); at += splitEvery) {
        socket_.write(bytes.mid(at, splitEvery));
        socket_.flush();
        socket_.waitForBytesWritten(1000);
    }
}

std::vector<Reply> Client::Until(const QList<QByteArray>& endCodes, int timeoutMs) {
    std::vector<Reply> out;
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        // One deadline covers the whole sequence. On a timeout or closed link the replies so far
        // are returned, so the last one need not carry an end code, and the list may be empty.
        auto r = Next(int(deadline.remainingTime()));
        if (!r)
            break;
        out.push_back(*r);
        if (endCodes.contains(r->Code()))
            break;
    }
    return out;
}

bool Client::ClosedByPeer(int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (socket_.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        socket_.waitForReadyRead(int(qMin<qint64>(200, deadline.remainingTime())));
        // Whatever still arrives is thrown away, so no reply can be read afterwards.
        socket_.readAll();
    }
    return socket_.state() != QAbstractSocket::ConnectedState;
}

QMap<QByteArray, QByteArray> Fields(const QByteArray& cmd, const QByteArray& option,
                                    const QByteArray& status, const QMap<QByteArray, QByteArray>& more) {
    QMap<QByteArray, QByteArray> f = {{"Task_App", "VOSK"}, {"Task_Module", "TOLQA"},
                                      {"Task_Task", "GENERAL"}, {"cmd", cmd},
                                      {"OptionIn", option}, {"status", status}};
    // Applied last, so an entry in `more` replaces a default of the same name.
    for (auto it = more.begin(); it != more.end(); ++it)
        f[it.key()] = it.value();
    return f;
}

}  // namespace hostdtest
