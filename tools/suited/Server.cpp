/*
 * Serves the suited protocol on one local socket and line-based JSON admin commands on a second,
 * both on one event loop and one store. Bytes from a client go through Pump, which cuts them into
 * frames and hands calls to HandleCall; Dispatch routes a call to the message or the request side,
 * and its Outcome is sent as answer, then events, then settings rows. A client must open with the
 * hello call and then register a session before the other members are served. Admin commands
 * change state that client calls read later: faults, pushes, preset choices and session values.
 * Unsent output and unread input count against one bound per link, so work stops when a link is
 * full and goes on when its socket drains.
 */
#include "suited/Server.h"

#include "suited/Bytes.h"
#include "suited/MasterFiles.h"
#include "suited/Properties.h"

#include "platform/rqm/WireNames.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Strings.h"

#include <QByteArray>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QLocalSocket>
#include <QString>
#include <QTime>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace suited {

namespace names = rqm::names;
namespace wire = rqm::wire;
using rqm::Value;
using wire::Frame;

// What one request object of a client has gathered so far. RequestCall makes it at the first call
// that carries a new object number, and it lives as long as the link. The three queues are filled
// by the add calls and emptied by the matching send call, while `delivered` stays for the calls
// that read master files afterwards.
struct Server::RequestObject {
    struct MfWanted {
        QByteArray name, suffix;  // the extra data is only logged
    };
    std::vector<std::pair<rqm::typSettingsEntry, bool>> requests;
    // The flag beside an update row goes to the store with that row when UpdateSettings runs.
    std::vector<std::pair<rqm::typSettingsEntry, bool>> updates;
    std::vector<MfWanted> mfQueue;
    // Keyed by the result of MfFullName. A name whose last fetch found no records has no entry, so
    // a missing key means both "not fetched" and "nothing there".
    std::map<QByteArray, QList<MfRecord>> delivered;
};

// A resumable walk over stored settings. SendRows can stop after any row when the link is full and
// later go on from `after`, so a large result does not have to sit in memory at once.
struct Server::SettingsSend {
    struct Ask {
        rqm::typSettingsEntry ids;  // as the request sent them
        qint64 left = 0;            // its rows still to go
        qint64 after = 0;           // the place of its last row sent
    };
    uint32_t object = 0;
    qint64 upTo = 0;  // rows stored after the send began are not part of it
    // Decides the "last row" flag of the events: the row that brings this to 0 is sent with true.
    qint64 left = 0;  // rows still to go, all asks together
    std::deque<Ask> asks;
};

// One client connection. The map links_ owns it by shared_ptr, and the socket's handlers hold weak
// pointers, so a signal that comes late finds no link instead of a dead one. Code that may close a
// link must hold a shared_ptr of its own while it runs, because closing takes the link out of the
// map.
struct Server::Link {
    Link(const LinkLimits& limits, int64_t now) : guard(limits, now) {}
    int id = 0;
    QLocalSocket* socket = nullptr;
    wire::FrameReader reader;
    // Told of bytes heard, frames completed, output drained and bytes held; OnGuardTick asks it
    // whether the link has to go.
    LinkGuard guard;
    std::optional<SettingsSend> sending;  // nothing else is answered before its last row
    // Set while Pump runs. Writing or flushing can raise a socket signal that calls Pump again,
    // and the inner call must return at once or two loops would take frames from one reader.
    bool pumping = false;
    bool hello = false;
    bool closed = false;
    QByteArray sid;           // bound session, trailing blanks cut; empty while unbound
    // The answer to a read of strSessionID when the store holds no value of that name.
    QByteArray registeredAs;  // the session id as the client sent it
    // Taken from the kernel, unlike clientPid, which is whatever number the client sent. Neither
    // decides what a call may do; both are shown by the admin command "list".
    qint64 peerPid = 0;
    qint64 clientPid = 0;
    QByteArray program;
    std::map<uint32_t, RequestObject> requests;
    PresetExchange presets;
    // A late answer (the fault "late"): from the faulted call on, what follows each call's
    // answer (its events, the rows of a settings send) is held, in order, until released.
    struct Held {
        // HandleCall fills exactly one of the two in an entry: an event, or the rows that follow
        // the events.
        std::optional<Frame> event;
        std::optional<SettingsSend> send;
    };
    // Set once a late fault has hit and cleared by ReleaseHeld. After that, `held` may still have
    // entries for a while, because Pump sends them one at a time as the link has room.
    bool holding = false;
    std::deque<Held> held;
};

// One admin connection, owned by admins_ under its socket pointer. It has the same byte bound and
// guard as a client link, but speaks JSON, one object to a line.
struct Server::AdminLink {
    AdminLink(QLocalSocket* socket, const LinkLimits& limits, int64_t now) : socket(socket), guard(limits, now) {}
    QLocalSocket* socket;
    QByteArray input;         // the start of the next line
    // Lets the next search start where the last one ended, so a long line that comes in pieces is
    // not searched again from its start. It must go back to 0 when a line is cut off the front.
    qsizetype scanned = 0;    // bytes of `input` known to hold no line end
    LinkGuard guard;
    bool pumping = false;
    bool closed = false;
};

// An answer spoiled on request of the admin command "fail". TakeFault compares it with incoming
// calls; an empty `member` or `carry` matches anything.
struct Server::Fault {
    // Busy, NoAnswer and Error answer the call so; the rest break the link instead: Close
    // ends it, Garbage sends bytes that are no frame, HugeLength a length field of 2 GiB,
    // Oversize one just past the largest frame, Cut the first half of the real answer, each
    // then closing the link.
    // Late answers the call at once but holds what follows it (see Link::held).
    enum class Kind { Busy, NoAnswer, Error, Close, Garbage, HugeLength, Oversize, Cut, Late };
    Kind kind = Kind::Error;
    // With skip 2 and remaining 1, the first matching call lowers skip to 1, the second to 0, and
    // the third gets the fault, which is then removed.
    int skip = 0;  // matching calls let through before the first failure
    int remaining = 1;
    QByteArray member;
    // Compared with CarryCommand, so a fault with a text here can hit only a MessageToRQM call
    // whose collection names that command.
    QByteArray carry;
    // Sent for the kind Error; Busy has its own fixed number.
    int32_t number = kErrInjectedDefault;
};

// A collection to be sent to a session in the middle of a call: it waits until a link of session
// `sid` calls the member `during`, goes out just before that call's answer, and is then used up.
struct Server::Push {
    QByteArray sid;
    QByteArray during;
    std::shared_ptr<kernel::ZRVCollection> collection;
};

// What a call came to, before anything is sent. HandleCall keeps the order answer, events, rows;
// on an error just the number and description are used.
struct Server::Outcome {
    bool error = false;
    int32_t number = 0;
    QByteArray description;
    std::vector<Value> values;
    std::vector<Frame> events;
    std::optional<SettingsSend> send;  // rows that follow the answer and its events
};

namespace {

Server::Outcome Ok(std::vector<Value> values = {})
{
    Server::Outcome out;
    out.values = std::move(values);
    return out;
}

Server::Outcome Err(int32_t number, const QByteArray& description)
{
    Server::Outcome out;
    out.error = true;
    out.number = number;
    out.description = description;
    return out;
}

Server::Outcome BadArgs(const QByteArray& member)
{
    return Err(names::kErrBadArgument, "wrong count or form of values for " + member);
}

// Sequence 0 marks a frame that answers no call. Object 0 is used for message events; settings and
// master file events carry the object number of the call that caused them.
Frame Event(uint32_t object, const char* member, std::vector<Value> values)
{
    Frame f;
    f.kind = wire::Kind::Event;
    f.sequence = 0;
    f.object = object;
    f.member = member;
    f.values = std::move(values);
    return f;
}

// The peer's process and user, from the kernel.
std::optional<std::pair<qint64, uid_t>> PeerOf(QLocalSocket* socket)
{
    struct ucred cred {};
    socklen_t size = sizeof cred;
    // Without credentials SamePeerUser is false, so such a connection is turned away.
    if (::getsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0)
        return std::nullopt;
    return std::make_pair(static_cast<qint64>(cred.pid), cred.uid);
}

// Both sockets serve just the user this process runs as. The test comes on top of the access
// option set in Listen and compares effective user ids.
bool SamePeerUser(QLocalSocket* socket)
{
    const auto peer = PeerOf(socket);
    return peer && peer->second == ::geteuid();
}

// The command name inside a MessageToRQM call, for matching faults before the call is dispatched.
// Any other call, or one without a text command, gives an empty result, which no fault with a
// `carry` text equals.
QByteArray CarryCommand(const Frame& call)
{
    if (call.member != names::kMessageToRQM || call.values.size() != 1)
        return {};
    const auto request = wire::AsCollection(call.values[0]);
    if (!request)
        return {};
    // CMD is looked at first. If it is there but holds no text, Request gets its turn.
    for (const char* key : {"CMD", "Request"}) {
        if (request->Exists(key)) {
            const auto& v = request->Item(key);
            if (const auto* text = std::get_if<QByteArray>(&v))
                return *text;
        }
    }
    return {};
}

std::shared_ptr<rqm::Record> RecordOf(const MfRecord& fields)
{
    auto record = std::make_shared<rqm::Record>();
    for (const auto& [name, value] : fields)
        record->Set(name, value);
    return record;
}

// The full name of a master file: its name with a suffix that is not blank.
QByteArray MfFullName(const QByteArray& name, const QByteArray& suffix)
{
    // The suffix is trimmed just for the blank test and is joined as it came. "D_USER" with a
    // suffix of two blanks stays "D_USER", while with "24" it becomes "D_USER24"; Norm then brings
    // either to the form used as key.
    return Norm(rt::RTrim(suffix).isEmpty() ? name : name + suffix);
}

// lstat looks at the path itself, so a symbolic link counts as no socket even when it points to
// one. Listen then refuses the path and does not remove it.
bool IsSocketFile(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISSOCK(st.st_mode);
}

}  // namespace

qsizetype SocketPathNeeds(const QString& path)
{
    // A user-only socket is first made under a temporary folder next to it ("<folder>/XXXXXX/s",
    // one byte more in practice) and then moved into place.
    const qsizetype folder = QFile::encodeName(QFileInfo(path).absolutePath()).size();
    // For "/tmp/suited" the final path takes 11 bytes, but the temporary one takes 4 for the
    // folder plus 10, so the result is 14. With a long file name the final path is the larger of
    // the two.
    return std::max(QFile::encodeName(path).size(), folder + 10);
}

// Follows the rule of QLocalServer on Unix: a name with a leading slash is a path, any other lies
// in the temporary folder. The two must agree, because Listen checks this path but listens by
// name.
QString SocketPath(const QString& name)
{
    if (name.startsWith(QLatin1Char('/')))
        return name;
    return QDir::cleanPath(QDir::tempPath()) + QLatin1Char('/') + name;
}

// Wires the signals only; nothing is accepted and the guard timer does not run until Listen
// succeeds.
Server::Server(Store& store, EventLog& log, LinkLimits limits, QObject* parent)
    : QObject(parent), store_(store), log_(log), limits_(limits)
{
    connect(&linkServer_, &QLocalServer::newConnection, this, &Server::OnNewLink);
    connect(&adminServer_, &QLocalServer::newConnection, this, &Server::OnNewAdmin);
    // A link's idle time is kept to within a quarter of it (at most a second).
    guardTimer_.setInterval(static_cast<int>(std::clamp<int64_t>(limits_.idleMs / 4, 10, 1000)));
    connect(&guardTimer_, &QTimer::timeout, this, &Server::OnGuardTick);
}

Server::~Server()
{
    Close();
}

// Opens the client socket and then the admin socket, whose name is the same with ".admin" added.
// On the first failure it puts the reason in `why`, which must not be null, and closes whatever
// was already open, so the server ends up with both sockets or neither.
bool Server::Listen(const QString& name, QString* why)
{
    const std::pair<QLocalServer*, QString> sockets[] = {{&linkServer_, name},
                                                         {&adminServer_, name + QStringLiteral(".admin")}};
    for (const auto& [server, socketName] : sockets) {
        const QString path = SocketPath(socketName);
        if (SocketPathNeeds(path) > kMaxSocketPath) {
            *why = QStringLiteral("socket path %1 is too long: it needs %2 bytes, at most %3 fit")
                       .arg(path)
                       .arg(SocketPathNeeds(path))
                       .arg(kMaxSocketPath);
            Close();
            return false;
        }
        // exists() follows symbolic links and is false for one whose target is gone, hence the
        // second test.
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
            if (!IsSocketFile(path)) {
                *why = QStringLiteral("%1 exists and is not a socket").arg(path);
                Close();
                return false;
            }
            // A socket file stays behind when its server dies. The trial connection tells the
            // cases apart: an answer within a second means a live server, which is left alone;
            // otherwise the file is a leftover and is removed, since listening on an existing path
            // would fail.
            QLocalSocket probe;
            probe.connectToServer(socketName);
            if (probe.waitForConnected(1000)) {
                probe.abort();
                *why = QStringLiteral("a server answers on %1").arg(path);
                Close();
                return false;
            }
            QLocalServer::removeServer(socketName);
        }
        // Has to be set before listen(), which creates the socket file with these access rights.
        server->setSocketOptions(QLocalServer::UserAccessOption);
        if (!server->listen(socketName)) {
            *why = QStringLiteral("cannot listen on %1: %2").arg(path, server->errorString());
            Close();
            return false;
        }
    }
    guardTimer_.start();
    return true;
}

// Ends all links and stops listening. Listen uses it to undo a half-done start and the destructor
// calls it too; a second call finds empty maps and closed servers.
void Server::Close()
{
    for (auto& [id, link] : links_) {
        link->closed = true;
        // Comes before abort(), which signals the disconnect: the handler would erase the entry
        // from the map this loop is walking.
        link->socket->disconnect(this);
        link->socket->abort();
        link->socket->deleteLater();
    }
    links_.clear();
    for (auto& [socket, admin] : admins_) {
        admin->closed = true;
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    admins_.clear();
    guardTimer_.stop();
    linkServer_.close();
    adminServer_.close();
}

// One signal can stand for several waiting connections, so the loop takes them until none is left.
void Server::OnNewLink()
{
    while (QLocalSocket* socket = linkServer_.nextPendingConnection()) {
        // While the fault "gone" is on, a client can connect but is cut off at once, until the
        // admin command "restore".
        if (gone_ || !SamePeerUser(socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Unread bytes wait in the peer's socket, not here.
        socket->setReadBufferSize(kReadChunk);
        auto link = std::make_shared<Link>(limits_, rt::MonotonicMs());
        link->id = nextLinkId_++;
        link->socket = socket;
        link->peerPid = PeerOf(socket) ? PeerOf(socket)->first : 0;
        links_[link->id] = link;
        log_.Connect(link->id, link->peerPid);
        // The disconnect handler takes the id and not the link, since OnDisconnected looks it up
        // and does nothing for an id already removed.
        const int id = link->id;
        std::weak_ptr<Link> weak = link;
        connect(socket, &QLocalSocket::readyRead, this, [this, weak] {
            if (auto l = weak.lock())
                Pump(l);
        });
        // Drained output is what makes room again, so this is where a stopped settings send, held
        // events or unread calls are taken up.
        connect(socket, &QLocalSocket::bytesWritten, this, [this, weak] {
            if (auto l = weak.lock()) {
                l->guard.Drained(rt::MonotonicMs());
                Pump(l);
            }
        });
        connect(socket, &QLocalSocket::disconnected, this, [this, id] { OnDisconnected(id); });
        // Bytes may have come before readyRead was connected; no signal would follow for them, and
        // the client's first call would wait.
        if (socket->bytesAvailable() > 0)
            Pump(link);
    }
}

// The one place where a client link leaves the map while the server runs. It may be reached twice
// for one link, by the socket's signal and by Drop; the second time the id is not found and
// nothing is logged again.
void Server::OnDisconnected(int id)
{
    auto it = links_.find(id);
    if (it == links_.end())
        return;
    // Keeps the link alive past the erase, which may drop the last other reference.
    std::shared_ptr<Link> link = it->second;
    links_.erase(it);
    link->closed = true;
    link->presets.Reset();
    log_.Disconnect(id);
    link->socket->disconnect(this);
    // Deletion waits for the event loop, because this can run inside one of the socket's own
    // signals.
    link->socket->deleteLater();
}

// Output the socket has not yet written plus input not yet taken as frames: the sum that
// limits_.bytes bounds.
qint64 Server::Holds(const Link& link) const
{
    return link.socket->bytesToWrite() + link.reader.Buffered();
}

// The loop that drives a link, entered for new input, for drained output and when held events are
// released. Each turn does the first of these that applies: go on with a settings send, send one
// held item, answer one complete call, or read more bytes. It ends when the link is closed, full
// or out of input, and a later signal starts it again.
void Server::Pump(const std::shared_ptr<Link>& link)
{
    if (link->closed || link->pumping)
        return;
    link->pumping = true;
    for (;;) {
        // Rows come before everything else, so a client sees the whole result of one call before
        // the answer to its next. If rows remain, the link is full and bytesWritten resumes the
        // send.
        if (link->sending) {
            SendRows(*link);
            if (link->closed || link->sending)
                break;
        }
        // A link at its bound gets nothing more made for it until it drains.
        if (link->closed || link->socket->bytesToWrite() >= limits_.bytes)
            break;
        // What was held goes, in order, before anything that follows a later call.
        if (!link->holding && !link->held.empty()) {
            Link::Held next = std::move(link->held.front());
            link->held.pop_front();
            if (next.event)
                Send(*link, *next.event);
            else if (next.send)
                link->sending = std::move(next.send);
            continue;
        }
        Frame frame;
        const auto status = link->reader.Next(frame);
        if (status == wire::FrameReader::Status::Frame && frame.kind == wire::Kind::Call) {
            link->guard.Completed();
            HandleCall(link, std::move(frame));
            continue;
        }
        // Here the reader found bytes that are no frame, or a client sent a frame that is not a
        // call. After that the stream cannot be followed, so the link ends.
        if (status != wire::FrameReader::Status::NeedMore) {
            log_.BadFrame(link->id, status == wire::FrameReader::Status::Bad
                                        ? link->reader.Why()
                                        : QStringLiteral("a frame of kind %1 from a client")
                                              .arg(static_cast<int>(frame.kind)));
            // Drop and not CloseLink: BadFrame has already logged the reason, and CloseLink would
            // log a second one.
            Drop(*link);
            break;
        }
        // Input and output share the bound. With a bound of 1000 bytes, 300 still to be written
        // and 200 buffered, at most 500 more are read; the rest stays in the socket and slows the
        // sender down.
        const qint64 room = limits_.bytes - Holds(*link);
        const qint64 available = link->socket->bytesAvailable();
        if (room <= 0 || available <= 0)
            break;
        const QByteArray more = link->socket->read(std::min({room, available, kReadChunk}));
        if (more.isEmpty())
            break;
        link->reader.Append(more);
        link->guard.Heard(rt::MonotonicMs());
        // A frame that could never fit the link goes as soon as its length is in.
        if (link->reader.Announced() > limits_.bytes) {
            CloseLink(*link, QStringLiteral("frame over the link's bound"));
            break;
        }
    }
    // Cleared before the guard is told the final amount. A closed link is skipped there, since its
    // socket is already on its way to deletion.
    link->pumping = false;
    if (!link->closed)
        link->guard.Holds(Holds(*link), rt::MonotonicMs());
}

// Sends rows of the current settings send until the link is full, the send is done or the link
// closes. It works through the asks in order and leaves its place in `ask.after`, so the next call
// goes on with the row behind it. Only Pump calls it, and only while link.sending is set.
void Server::SendRows(Link& link)
{
    SettingsSend& send = *link.sending;
    while (!link.closed && !send.asks.empty() && link.socket->bytesToWrite() < limits_.bytes) {
        SettingsSend::Ask& ask = send.asks.front();
        const rqm::typSettingsEntry& ids = ask.ids;
        // Counts the rows this walk was given, to tell "stopped because the link is full" from
        // "the store found nothing more".
        qint64 walked = 0;
        try {
            store_.EachSetting(Norm(ids.UserID), Norm(ids.AppID), Norm(ids.ModID), Norm(ids.Section), Norm(ids.Key),
                               ask.after, send.upTo, [&](qint64 place, const SettingRow& stored) {
                                   ++walked;
                                   // The counts and the place move on before the event is built,
                                   // because the last-row flag is read from send.left. With asks
                                   // of 2 and 1 rows, left goes 3, 2, 1, 0 and the flags are
                                   // false, false, true.
                                   ask.after = place;
                                   --ask.left;
                                   --send.left;
                                   // The ids go back as the client wrote them, although the search
                                   // used their Norm form; key, value and description are the
                                   // stored ones.
                                   const rqm::typSettingsEntry row{ids.UserID, ids.AppID,   ids.ModID,  ids.Section,
                                                                   stored.key, stored.value, stored.desc};
                                   if (!Send(link, Event(send.object, names::kDoneGettingSettings,
                                                         {wire::Entry(row), wire::Bool(send.left == 0)})))
                                       return false;
                                   // False ends the walk: this ask has all the rows counted for
                                   // it, or the link is full.
                                   return ask.left > 0 && link.socket->bytesToWrite() < limits_.bytes;
                               });
        } catch (const StoreError& e) {
            // The call has had its answer, so an error frame can no longer take its place. Closing
            // the link is how the client learns that no further rows will come.
            CloseLink(link, QStringLiteral("the store failed during a settings send: %1").arg(QString::fromUtf8(e.what())));
            return;
        }
        if (link.closed)
            return;
        if (ask.left > 0 && walked == 0) {
            // Rows are never removed; a send that cannot finish must not leave its client waiting.
            CloseLink(link, QStringLiteral("rows of a settings send are no longer stored"));
            return;
        }
        if (ask.left == 0)
            send.asks.pop_front();
    }
    // After the reset the reference `send` is dead, so this has to stay the last step.
    if (!link.closed && send.asks.empty())
        link.sending.reset();
}

// Ends a link at once, dropping output the kernel does not take. The caller must hold a shared_ptr
// to the link: OnDisconnected removes it from the map, perhaps already during abort().
void Server::Drop(Link& link)
{
    const int id = link.id;
    link.closed = true;
    link.socket->flush();  // what the kernel takes at once: an answer just written still goes
    link.socket->abort();
    OnDisconnected(id);  // nothing more when the abort has already signalled it
}

// Drop with a logged reason. A link already closed is left alone, so one link gets one reason.
void Server::CloseLink(Link& link, const QString& why)
{
    if (link.closed)
        return;
    log_.Closed(link.id, why);
    Drop(link);
}

void Server::OnGuardTick()
{
    const int64_t now = rt::MonotonicMs();
    // A copy of the map, because CloseLink erases from links_ during the loop; it also keeps the
    // links alive while they are closed.
    const auto links = links_;
    for (const auto& [id, link] : links) {
        if (link->closed)
            continue;
        link->guard.Holds(Holds(*link), now);
        // The second value says whether part of a frame is waiting, which lets the guard tell a
        // stalled frame from a link that is merely quiet. An empty text means the link may stay.
        const QString why = link->guard.Expired(now, link->reader.Buffered() > 0);
        if (!why.isEmpty())
            CloseLink(*link, why);
    }
    const auto admins = admins_;
    for (const auto& [socket, admin] : admins) {
        if (admin->closed)
            continue;
        admin->guard.Holds(socket->bytesToWrite() + admin->input.size(), now);
        const QString why = admin->guard.Expired(now, !admin->input.isEmpty());
        if (!why.isEmpty())
            CloseAdmin(*admin, why);
    }
}

// Encodes a frame and queues its bytes on the socket. False means the link is closed, and callers
// stop there. True means something was queued, which may be an error frame in place of an answer
// that was too large; it does not mean the client has received it.
bool Server::Send(Link& link, const Frame& frame)
{
    if (link.closed)
        return false;
    QByteArray bytes;
    QString why;
    if (!wire::Encode(frame, bytes, &why)) {
        // An event belongs to no call, so no error frame could replace it, and leaving it out
        // would keep the client waiting. The link is closed instead.
        if (frame.kind == wire::Kind::Event) {
            CloseLink(link, QStringLiteral("the event %1 does not fit in a frame: %2")
                                .arg(QString::fromLatin1(frame.member), why));
            return false;
        }
        // An answer that cannot go becomes an error for its call; an error keeps its number.
        const int32_t number = frame.kind == wire::Kind::Error && !frame.values.empty()
                                   ? wire::AsLong(frame.values[0]).value_or(names::kErrTooLarge)
                                   : names::kErrTooLarge;
        if (!wire::Encode(wire::ErrorFrame(frame.sequence, frame.object, frame.member, number,
                                           "the answer does not fit in a frame: " + why.toUtf8()),
                          bytes)) {
            CloseLink(link, QStringLiteral("the answer to %1 does not fit in a frame").arg(QString::fromLatin1(frame.member)));
            return false;
        }
    }
    // The write goes to the socket's buffer, which is why the callers that send many rows check
    // bytesToWrite() against the bound themselves.
    link.socket->write(bytes);
    return true;
}

// Finds the fault for a call, in the order the faults were added, and counts it down. The first
// one that matches decides: while it still skips, the call goes through and later faults are not
// tried.
bool Server::TakeFault(const Frame& call, Fault& fault)
{
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if (!it->member.isEmpty() && it->member != call.member)
            continue;
        if (!it->carry.isEmpty() && it->carry != CarryCommand(call))
            continue;
        if (it->skip > 0) {
            --it->skip;
            return false;
        }
        // Copied before the countdown, which may erase the entry.
        fault = *it;
        if (--it->remaining <= 0)
            faults_.erase(it);
        return true;
    }
    return false;
}

// Writes the broken bytes for the kinds that end a link and then closes it. False means the kind
// is not one of these and the caller has to answer with an error.
bool Server::BreakLink(Link& link, const Frame& call, const Fault& fault)
{
    QByteArray bytes;
    switch (fault.kind) {
    case Fault::Kind::Close:
        break;
    case Fault::Kind::Garbage:
        // A length that fits, then a kind no frame has.
        bytes = QByteArray::fromHex("00000010") + QByteArray(16, '\x7f');
        break;
    case Fault::Kind::HugeLength:
        bytes = QByteArray::fromHex("80000000");
        break;
    case Fault::Kind::Oversize: {
        // One more than the largest frame, written high byte first as the length field, so a
        // client can refuse it on the length alone. The zero bytes behind it give the frame a
        // beginning.
        const quint32 length = static_cast<quint32>(wire::kMaxFrameBytes) + 1;
        bytes.append(char(length >> 24)).append(char(length >> 16)).append(char(length >> 8)).append(char(length));
        bytes.append(QByteArray(4096, '\0'));
        break;
    }
    case Fault::Kind::Cut: {
        // A well-formed reply to this very call is encoded first and then cut, so the client reads
        // a valid length and waits for bytes that do not come. Of 61 bytes, 30 would be sent.
        Frame answer;
        answer.kind = wire::Kind::Reply;
        answer.sequence = call.sequence;
        answer.object = call.object;
        answer.member = call.member;
        answer.values = {Value(QByteArray("an answer cut short"))};
        QByteArray whole;
        wire::Encode(answer, whole);
        bytes = whole.left(whole.size() / 2);
        break;
    }
    default:
        return false;
    }
    if (!bytes.isEmpty())
        link.socket->write(bytes);
    link.socket->flush();
    CloseLink(link, QStringLiteral("an injected broken answer to %1").arg(QString::fromLatin1(call.member)));
    return true;
}

// Lets all links send what a late fault held back. The flag must be cleared before Pump runs,
// which otherwise passes over the held entries; the map is copied because a link may close on the
// way.
void Server::ReleaseHeld()
{
    const auto links = links_;
    for (const auto& [id, link] : links) {
        link->holding = false;
        if (!link->held.empty())
            Pump(link);
    }
}

// Sends the waiting pushes for this session and member and removes them. HandleCall runs it after
// Dispatch, so a registration call can already get a push for the session it has just bound, and
// before the answer, so the client receives the collection while it still waits.
void Server::DeliverPushesBefore(Link& link, const QByteArray& member)
{
    for (auto it = pushes_.begin(); it != pushes_.end();) {
        if (!link.sid.isEmpty() && it->sid == link.sid && it->during == member) {
            Send(link, Event(0, names::kMessageFromRQM, {Value(it->collection)}));
            it = pushes_.erase(it);
        } else {
            ++it;
        }
    }
}

// Takes one call from log entry to answer. The order matters: hello first, then faults, then the
// work itself, then pushes, the answer, and last the events and rows. Pump is its only caller and
// continues the rows it leaves in link.sending.
void Server::HandleCall(const std::shared_ptr<Link>& link, Frame call)
{
    log_.Call(link->id, call.sequence, call.object, call.member, call.values);

    Frame answer;
    answer.kind = wire::Kind::Reply;
    answer.sequence = call.sequence;
    answer.object = call.object;
    answer.member = call.member;

    // Handled before the faults, so a fault cannot hit the opening call. The version must be
    // equal; on a mismatch the link stays open and the client may try again.
    if (call.member == names::kHello) {
        const auto version = call.values.size() == 1 ? wire::AsLong(call.values[0]) : std::nullopt;
        if (!version || *version != rqm::wire::kProtocolVersion) {
            Send(*link, wire::ErrorFrame(call.sequence, call.object, call.member, names::kErrBadArgument,
                                         "protocol version " + QByteArray::number(rqm::wire::kProtocolVersion) +
                                             " is served"));
            return;
        }
        link->hello = true;
        answer.values = {wire::Long(rqm::wire::kProtocolVersion), Value(QByteArray("suited"))};
        Send(*link, answer);
        return;
    }
    if (!link->hello) {
        Send(*link, wire::ErrorFrame(call.sequence, call.object, call.member, names::kErrBadArgument,
                                     QByteArray("the link opens with ") + names::kHello));
        return;
    }

    Fault fault;
    bool late = false;
    // A fault is taken before Dispatch, so a call that is refused or broken changes nothing in the
    // store or the queues. A late fault is the exception: its call is carried out as usual.
    if (TakeFault(call, fault)) {
        if (fault.kind == Fault::Kind::NoAnswer)
            return;
        if (fault.kind == Fault::Kind::Late) {
            late = true;
        } else {
            if (BreakLink(*link, call, fault))
                return;
            const bool busy = fault.kind == Fault::Kind::Busy;
            Send(*link, wire::ErrorFrame(call.sequence, call.object, call.member, busy ? names::kErrBusy : fault.number,
                                         busy ? "the server is busy" : "an injected failure"));
            return;
        }
    }

    // Failures of the store and runtime errors end as error answers, so the client gets a reply
    // and the link lives on.
    Outcome out;
    try {
        out = Dispatch(*link, call);
    } catch (const StoreError& e) {
        out = Err(kErrStoreFailed, QByteArray("the store failed: ") + e.what());
    } catch (const rt::RuntimeError& e) {
        out = Err(e.Number(), e.Description().toUtf8());
    }
    DeliverPushesBefore(*link, call.member);
    if (out.error) {
        Send(*link, wire::ErrorFrame(call.sequence, call.object, call.member, out.number, out.description));
        return;
    }
    answer.values = std::move(out.values);
    if (!Send(*link, answer))
        return;
    // Set only now, so that the answer of the faulted call itself is not held.
    if (late)
        link->holding = true;
    // Later calls on a holding link are answered at once too, but their events and rows line up
    // behind those already held; sent directly they would overtake them.
    if (link->holding || !link->held.empty()) {
        for (Frame& event : out.events)
            link->held.push_back({std::move(event), std::nullopt});
        if (out.send)
            link->held.push_back({std::nullopt, std::move(out.send)});
        return;
    }
    for (const Frame& event : out.events)
        if (!Send(*link, event))
            return;
    // Only recorded here. Pump starts the rows on its next turn, before it looks at another call.
    if (out.send)
        link->sending = std::move(out.send);
}

// Sends a call to the side its member name belongs to. Two members work without a session: the
// client's process id and the registration. All others get an error until a session is bound.
Server::Outcome Server::Dispatch(Link& link, const Frame& call)
{
    const QByteArray& member = call.member;
    if (member == QByteArray(names::kMessageLet) + names::kMessageClientProcessID) {
        const auto pid = call.values.size() == 1 ? wire::AsLong(call.values[0]) : std::nullopt;
        if (!pid)
            return BadArgs(member);
        link.clientPid = *pid;
        return Ok();
    }
    if (member == names::kSetNormalProgramInstanceID) {
        const QByteArray* sid = call.values.size() == 1 ? wire::AsBytes(call.values[0]) : nullptr;
        if (!sid)
            return BadArgs(member);
        const auto session = store_.FindSession(*sid);
        // An unknown, refused or blank id does not raise an error; the answer carries false and
        // the id as sent. It also undoes an earlier binding of this link, so the calls after it
        // fail until a good id is registered.
        const bool bound = session && !session->refused && !rt::RTrim(*sid).isEmpty();
        link.sid = bound ? session->id : QByteArray();
        link.registeredAs = bound ? *sid : QByteArray();
        return Ok({wire::Bool(bound), Value(*sid)});
    }
    if (link.sid.isEmpty())
        return Err(names::kErrNoSession, "the link is not registered with a control-centre session");
    // The dot is part of the test, so a name that merely starts with the same letters does not
    // match.
    if (member.startsWith(QByteArray(names::kMessageSide) + '.'))
        return MessageCall(link, call);
    if (member.startsWith(QByteArray(names::kRequestSide) + '.'))
        return RequestCall(link, call);
    return Err(names::kErrUnknownMember, "no member " + member);
}

QByteArray Server::SessionText(const Link& link, const QString& name) const
{
    if (name == QLatin1String("strSessionID")) {
        const auto value = store_.SessionValue(link.sid, name);
        return value ? *value : link.registeredAs;
    }
    return store_.SessionValue(link.sid, name).value_or(QByteArray(""));
}

// The message side: reading and writing session properties by name, then the other members. A
// property name is what is left of the member once the get or let prefix is cut off.
Server::Outcome Server::MessageCall(Link& link, const Frame& call)
{
    const QByteArray& member = call.member;
    const auto& v = call.values;
    const QByteArray get = names::kMessageGet;
    const QByteArray let = names::kMessageLet;

    if (member.startsWith(get)) {
        if (!v.empty())
            return BadArgs(member);
        const QString name = QString::fromLatin1(member.mid(get.size()));
        // The instance id belongs to the session's own row and not to its named values, so it is
        // read before the property table is asked.
        if (name == QLatin1String(names::kMessageInstanceID)) {
            const auto session = store_.FindSession(link.sid);
            return Ok({wire::Long(session ? session->instanceId : 0)});
        }
        const auto kind = KindOfProperty(name);
        if (!kind)
            return Err(names::kErrUnknownMember, "no property " + member);
        const auto stored = store_.SessionValue(link.sid, name);
        switch (*kind) {
        case PropertyKind::Text:
            return Ok({Value(SessionText(link, name))});
        case PropertyKind::Long:
            // Text that is no number reads as 0, just like a missing value.
            return Ok({wire::Long(stored ? stored->toInt() : 0)});
        case PropertyKind::Flag:
            return Ok({wire::Bool(stored && *stored == "1")});
        case PropertyKind::DateOrTime: {
            if (stored)
                return Ok({Value(*stored)});
            // Without a stored value the server's clock answers, in forms such as 20240131 and
            // 235959. A stored one takes its place and stays the same until it is changed.
            const bool date = name == QLatin1String(names::kMessageServerDate);
            return Ok({Value(date ? QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toLatin1()
                                  : QTime::currentTime().toString(QStringLiteral("HHmmss")).toLatin1())});
        }
        }
    }
    if (member.startsWith(let)) {
        const QString name = QString::fromLatin1(member.mid(let.size()));
        const auto kind = KindOfProperty(name);
        // Dates, times and the session combo can be read but not written by a client. The admin
        // command "set" has no such limit for dates and times.
        if (!kind || *kind == PropertyKind::DateOrTime || name == QLatin1String(names::kMessageSessCombo))
            return Err(names::kErrUnknownMember, "no writable property " + member);
        if (v.size() != 1)
            return BadArgs(member);
        // Values are kept as bytes in one form per kind: text as it came, whole numbers in
        // decimal, flags as "1" or "0". The get branch above relies on this when it compares a
        // flag with "1".
        QByteArray stored;
        if (*kind == PropertyKind::Text) {
            const QByteArray* text = wire::AsBytes(v[0]);
            if (!text)
                return BadArgs(member);
            stored = *text;
        } else if (*kind == PropertyKind::Long) {
            const auto n = wire::AsLong(v[0]);
            if (!n)
                return BadArgs(member);
            stored = QByteArray::number(*n);
        } else {
            const auto f = wire::AsBool(v[0]);
            if (!f)
                return BadArgs(member);
            stored = *f ? "1" : "0";
        }
        store_.SetSessionValue(link.sid, name, stored);
        return Ok();
    }
    if (member == names::kMessageToRQM) {
        const auto request = v.size() == 1 ? wire::AsCollection(v[0]) : nullptr;
        if (!request)
            return BadArgs(member);
        return Carry(link, *request);
    }
    if (member == names::kColModuleSecForYear || member == names::kColTaskSecForYear) {
        const QByteArray* year = v.size() == 1 ? wire::AsBytes(v[0]) : nullptr;
        if (!year)
            return BadArgs(member);
        const bool task = member == names::kColTaskSecForYear;
        // Two characters of the year count, blank-filled: "2024" becomes "20" and "5" becomes "5
        // ". ProcessSecurity in Carry cuts the year in the same way, so its counts fit these
        // lists.
        const auto entries = store_.Rights(Norm(SessionText(link, QStringLiteral("strUserName"))),
                                           year->left(2).leftJustified(2, ' '), task);
        // Each right becomes a record with its access flag and options, filed under the key the
        // store gives it.
        auto collection = std::make_shared<kernel::ZRVCollection>();
        for (const RightsEntry& e : entries)
            collection->Add(kernel::ObjectPtr(std::make_shared<rqm::Record>(rqm::Record{
                                {names::kRightsAccessFlag, e.access}, {names::kRightsOption, e.options}})),
                            e.key);
        return Ok({Value(collection)});
    }
    if (member == names::kProcessRequestForACCVEL) {
        if (v.size() != 3)
            return BadArgs(member);
        const QByteArray* program = wire::AsBytes(v[0]);
        const std::optional<int32_t> start = wire::AsLong(v[1]);
        const std::optional<int32_t> length = wire::AsLong(v[2]);
        if (!program || !start.has_value() || !length.has_value())
            return BadArgs(member);
        // The start counts from 1, and anything lower is taken as 1. With parms "ABCDE", start 2
        // and length 3, `from` is 1 and the answer "BCD"; length 0 means the rest, "BCDE". A
        // negative length, or a start past the end, gives an empty text.
        const int32_t from = std::max<int32_t>(start.value(), 1) - 1;
        const int32_t count = length.value();
        for (const UserSecurityEntry& e : store_.UserSecurity(Norm(SessionText(link, QStringLiteral("strUserName"))))) {
            // The first entry for the program decides. A user without one gets an empty text and
            // not an error.
            if (Norm(e.program) != Norm(*program))
                continue;
            if (count < 0)
                return Ok({Value(QByteArray(""))});
            return Ok({Value(count == 0 ? e.parms.mid(from) : e.parms.mid(from, count))});
        }
        return Ok({Value(QByteArray(""))});
    }
    if (member == names::kGetServerIPFromModuleName || member == names::kGetServerPortFromModuleName) {
        const QByteArray* app = v.size() == 3 ? wire::AsBytes(v[0]) : nullptr;
        const QByteArray* module = v.size() == 3 ? wire::AsBytes(v[1]) : nullptr;
        const QByteArray* fallback = v.size() == 3 ? wire::AsBytes(v[2]) : nullptr;
        if (!app || !module || !fallback)
            return BadArgs(member);
        const auto host = store_.ModuleHost(Norm(*app), Norm(*module));
        // An unknown module is no error: the client's own third value comes back as the answer.
        if (!host)
            return Ok({Value(*fallback)});
        return Ok({Value(member == names::kGetServerIPFromModuleName ? host->first : host->second)});
    }
    if (member == names::kHelpAddRequest || member == names::kHelpAddRequestEx) {
        if (v.size() != 4)
            return BadArgs(member);
        return Ok();
    }
    if (member == names::kHelpFindKey || member == names::kHelpFindKeyEx) {
        if (v.size() != 4)
            return BadArgs(member);
        // The four values go back exactly as they came.
        return Ok(v);
    }
    return Err(names::kErrUnknownMember, "no member " + member);
}

// Answers the collection a client sends through MessageToRQM. The command name selects the branch,
// and a known command is answered with a collection, which may be empty.
Server::Outcome Server::Carry(Link& link, const kernel::ZRVCollection& request)
{
    auto text = [&](const char* key) { return SelectionText(request, key); };
    QByteArray cmd = text("CMD");
    // The test is whether CMD exists, not whether it is empty: an empty CMD does not fall back to
    // Request and ends as an unknown request.
    if (!request.Exists("CMD"))
        cmd = text("Request");
    auto reply = std::make_shared<kernel::ZRVCollection>();
    const QByteArray user = Norm(SessionText(link, QStringLiteral("strUserName")));

    if (cmd == "ProcessRQMRequest") {
        // Only a normal program's registration names the program; "SetupTVN" grants nothing.
        if (request.Exists("SetupNormalProgram"))
            link.program = text("ProgramName");
        return Ok({Value(reply)});
    }
    if (cmd == "ProcessSecurity") {
        const QByteArray year = text("FiscalYear").left(2).leftJustified(2, ' ');
        // Goes back in its two-character form, so the client sees which year was counted.
        reply->Add(year, "FiscalYear");
        reply->Add(QByteArray::number(store_.Rights(user, year, false).size()), "ModuleCount");
        reply->Add(QByteArray::number(store_.Rights(user, year, true).size()), "TaskCount");
        return Ok({Value(reply)});
    }
    if (cmd == "AccvelRequestAll") {
        for (const UserSecurityEntry& e : store_.UserSecurity(user))
            reply->Add(kernel::ObjectPtr(std::make_shared<rqm::Record>(
                rqm::Record{{names::kAccvelProgram, e.program}, {names::kAccvelParms, e.parms}})));
        return Ok({Value(reply)});
    }
    if (cmd == "HelpRetrieveProgramLinks") {
        const QList<QByteArray> links = store_.HelpLinks(text("ONLYLOADFORAPP"));
        reply->Add(QByteArray::number(links.size()), "ProgramLinkCount");
        // The key number has at least four digits: the first link is ProgramLink0001 and the
        // twelfth ProgramLink0012. The count sent ahead of them tells the client where to stop.
        for (qsizetype i = 0; i < links.size(); ++i)
            reply->Add(links[i], "ProgramLink" + QByteArray::number(i + 1).rightJustified(4, '0'));
        return Ok({Value(reply)});
    }
    if (cmd == "Preset") {
        if (!request.Exists("Preset_Rec"))
            return Err(names::kErrBadArgument, "a preset request carries Preset_Rec");
        const QByteArray sid = link.sid;
        // The choice is passed as a function, so a waiting pick or cancel is used up only if the
        // exchange asks for it at this step. The exchange itself lives in the link and carries
        // over from one record to the next.
        reply->Add(link.presets.Answer(store_, SessionDistrict(sid), text("Preset_Rec"),
                                       [&] { return TakePresetChoice(sid); }),
                   "Preset_Rec");
        return Ok({Value(reply)});
    }
    // The presets of the session's district, for the client's picker and name prompt, and
    // whether the next load's choice is already made.
    if (cmd == "PresetList") {
        const QList<Preset> presets = store_.PresetsOf(SessionDistrict(link.sid));
        reply->Add(QByteArray::number(presets.size()), "PresetCount");
        for (qsizetype i = 0; i < presets.size(); ++i) {
            const QByteArray n = QByteArray::number(i + 1).rightJustified(4, '0');
            reply->Add(presets[i].name, "PresetName" + n);
            reply->Add(presets[i].description, "PresetDesc" + n);
        }
        // A lookup that leaves the choice in place. TakePresetChoice would remove it, and the load
        // that follows would find none.
        const auto pending = presetChoices_.find(link.sid);
        const PresetChoice::Kind kind = pending == presetChoices_.end() ? PresetChoice::Kind::None : pending->second.kind;
        reply->Add(QByteArray(kind == PresetChoice::Kind::Pick     ? "Pick"
                              : kind == PresetChoice::Kind::Cancel ? "Cancel"
                                                                   : "None"),
                   "PresetPending");
        return Ok({Value(reply)});
    }
    // The choice for the session's next load, as the admin socket's pick and cancel make it.
    if (cmd == "PresetChoice") {
        const QByteArray choice = text("Choice");
        if (choice == "Cancel") {
            presetChoices_[link.sid] = {PresetChoice::Kind::Cancel, {}};
        } else if (choice == "Pick" && request.Exists("Name")) {
            const QByteArray name = text("Name");
            // Checked when the choice is made, so a wrong name is reported here and not during the
            // load. On that error an earlier choice stays as it was.
            if (!store_.FindPreset(SessionDistrict(link.sid), name))
                return Err(names::kErrBadArgument, "the session's district has no preset of that name");
            presetChoices_[link.sid] = {PresetChoice::Kind::Pick, name};
        } else {
            return Err(names::kErrBadArgument, "a preset choice is Pick with a Name, or Cancel");
        }
        reply->Add(choice, "Choice");
        return Ok({Value(reply)});
    }
    // These two are accepted only under the key Request, and their reply is empty.
    if (!request.Exists("CMD") && (cmd == "Log" || cmd == "Message"))
        return Ok({Value(reply)});
    return Err(names::kErrBadArgument, "no request \"" + cmd + "\"");
}

// The first two characters of the session's district number, blank-filled: "015" gives "01", and a
// session without the value gives two blanks. Listing, checking and loading presets all use this
// form.
QByteArray Server::SessionDistrict(const QByteArray& sid) const
{
    return store_.SessionValue(sid, QStringLiteral("strUserDiNo")).value_or(QByteArray()).left(2).leftJustified(2, ' ');
}

// Hands out the session's choice once. It is removed here, so the next load has to be given a
// choice of its own.
PresetChoice Server::TakePresetChoice(const QByteArray& sid)
{
    auto it = presetChoices_.find(sid);
    if (it == presetChoices_.end())
        return {};
    PresetChoice choice = it->second;
    presetChoices_.erase(it);
    return choice;
}

// The request side: settings and master files, gathered in queues and then fetched or stored by
// one call. The object number of the call selects the queues, so several objects on one link do
// not mix.
Server::Outcome Server::RequestCall(Link& link, const Frame& call)
{
    const QByteArray& member = call.member;
    const auto& v = call.values;
    // Makes the entry when the number is new. The reference stays good while the function runs, as
    // nothing here removes entries from the map.
    RequestObject& ro = link.requests[call.object];

    if (member == names::kRequestInstanceID) {
        const auto id = v.size() == 1 ? wire::AsLong(v[0]) : std::nullopt;
        if (!id || *id < 1)
            return BadArgs(member);
        return Ok();
    }
    if (member == names::kAddSettingsRequest || member == names::kAddSettingsUpdate) {
        const auto row = v.size() == 2 ? wire::AsEntry(v[0]) : std::nullopt;
        const auto clear = v.size() == 2 ? wire::AsBool(v[1]) : std::nullopt;
        if (!row || !clear)
            return BadArgs(member);
        auto& queue = member == names::kAddSettingsRequest ? ro.requests : ro.updates;
        queue.emplace_back(*row, *clear);
        // The length of the queue after this row, so the first add is answered with 1.
        return Ok({wire::Long(static_cast<int32_t>(queue.size()))});
    }
    if (member == names::kGetRequestedSettings) {
        if (!v.empty())
            return BadArgs(member);
        // Only the rows are counted now; they are read and sent as the link drains.
        SettingsSend send;
        send.object = call.object;
        // Taken before the counting and used again by SendRows. Count and walk then cover the same
        // rows, even if others are stored while the send is under way.
        send.upTo = store_.LastSettingPlace();
        for (const auto& [req, clear] : ro.requests) {
            const qint64 count = store_.CountSettings(Norm(req.UserID), Norm(req.AppID), Norm(req.ModID),
                                                      Norm(req.Section), Norm(req.Key), send.upTo);
            // An ask without rows is left out. For asks that match 2, 0 and 1 rows, the send gets
            // two entries and a total of 3.
            if (count > 0) {
                send.asks.push_back({req, count, 0});
                send.left += count;
            }
        }
        // The next GetRequestedSettings answers just what is added from now on.
        ro.requests.clear();
        Outcome out = Ok();
        // The client waits for a last row: an answer without rows still sends one.
        if (send.left == 0)
            out.events.push_back(Event(call.object, names::kDoneGettingSettings,
                                       {wire::Entry(rqm::typSettingsEntry{}), wire::Bool(true)}));
        else
            out.send = std::move(send);
        return out;
    }
    if (member == names::kUpdateSettings) {
        if (!v.empty())
            return BadArgs(member);
        // A row is stored only when it can come back: asked for with the ids it was stored
        // with, its DoneGettingSettings event is this row's AddSettingsUpdate call plus the
        // two bytes by which that member name is longer. A send that holds a row that could
        // not come back stores nothing and is dropped, since it could never be stored.
        for (const auto& [row, clear] : ro.updates) {
            // The 4 taken off are the bytes of the length field, which the frame bound does not
            // include. All rows are measured before the first is stored, so an oversized one
            // cannot leave half a send behind.
            const qint64 body = wire::EncodedSize(Event(call.object, names::kDoneGettingSettings,
                                                        {wire::Entry(row), wire::Bool(true)})) - 4;
            if (body > wire::kMaxFrameBytes) {
                const QByteArray why = "the row of key \"" + row.Key.left(40) + "\" would not fit in a frame when sent back (" +
                                       QByteArray::number(body) + " bytes, at most " +
                                       QByteArray::number(wire::kMaxFrameBytes) + "); nothing was stored";
                ro.updates.clear();
                return Err(names::kErrBadArgument, why);
            }
        }
        // One transaction for the whole queue, so a failure stores none of it. The exception also
        // passes over the clear below: the rows stay queued, and HaveSettingsToUpdate still says
        // true.
        store_.InTransaction([&] {
            for (const auto& [row, clear] : ro.updates)
                store_.PutSetting({row.UserID, row.AppID, row.ModID, row.Section, row.Key, row.Value, row.Desc, clear});
        });
        ro.updates.clear();
        Outcome out = Ok();
        // Sent for an empty queue as well, since the client waits for this event after the call.
        out.events.push_back(Event(call.object, names::kDoneUpdatingSettings, {}));
        return out;
    }
    if (member == names::kHaveSettingsToUpdate) {
        if (!v.empty())
            return BadArgs(member);
        return Ok({wire::Bool(!ro.updates.empty())});
    }
    if (member == names::kRequestClientSessID) {
        if (!v.empty())
            return BadArgs(member);
        const auto stored = store_.SessionValue(link.sid, QStringLiteral("ClientSessID"));
        return Ok({wire::Long(stored ? stored->toInt() : 0)});
    }
    if (member == names::kADDMF) {
        // The count is checked first, so no value is read past the end; a wrong count or a wrong
        // form leaves a null pointer, and the test below catches both. Other members use the same
        // pattern.
        const QByteArray* name = v.size() == 3 ? wire::AsBytes(v[0]) : nullptr;
        const QByteArray* extra = v.size() == 3 ? wire::AsBytes(v[1]) : nullptr;
        const QByteArray* suffix = v.size() == 3 ? wire::AsBytes(v[2]) : nullptr;
        if (!name || !extra || !suffix)
            return BadArgs(member);
        ro.mfQueue.push_back({*name, *suffix});
        return Ok({wire::Long(static_cast<int32_t>(ro.mfQueue.size()))});
    }
    if (member == names::kGetRequestedMF) {
        const auto refresh = v.size() == 1 ? wire::AsBool(v[0]) : std::nullopt;
        if (!refresh)
            return BadArgs(member);
        for (const auto& wanted : ro.mfQueue) {
            const QByteArray name = MfFullName(wanted.name, wanted.suffix);
            // Without a refresh, a file this object already has is kept as it was delivered, even
            // if the store has changed since.
            if (!*refresh && ro.delivered.count(name))
                continue;
            QList<MfRecord> records = store_.MasterFile(name);
            // A file without records also removes an older copy, so a refresh does not leave stale
            // records behind.
            if (records.isEmpty())
                ro.delivered.erase(name);
            else
                ro.delivered[name] = std::move(records);
        }
        ro.mfQueue.clear();
        // One arrival per send, also when nothing was queued or a name is unknown.
        Outcome out = Ok();
        out.events.push_back(Event(call.object, names::kDoneGettingMF, {}));
        return out;
    }
    if (member == names::kSetupMF || member == names::kReturnMFAsCollection || member == names::kReturnMFAsArray) {
        const bool array = member == names::kReturnMFAsArray;
        // ReturnMFAsArray takes the selection and a flag, the other two just the selection. The
        // flag is checked for its form.
        const auto selection = v.size() == (array ? 2u : 1u) ? wire::AsCollection(v[0]) : nullptr;
        if (!selection || (array && !wire::AsBool(v[1])))
            return BadArgs(member);
        // Built by the same function as in GetRequestedMF, so name and suffix lead to the entry
        // they were delivered under.
        const QByteArray name = MfFullName(SelectionText(*selection, "MFName"), SelectionText(*selection, "MFNameSuffix"));
        auto it = ro.delivered.find(name);
        if (it == ro.delivered.end())
            return Err(names::kErrBadArgument, "no master file \"" + name + "\" has been delivered");
        if (member == names::kSetupMF)
            return Ok();
        // A copy is sorted, so the delivered list keeps the store's order and another call can
        // sort it by other levels.
        QList<MfRecord> records = it->second;
        SortRecords(records, SortLevelsOf(*selection));
        if (array) {
            auto items = std::make_shared<rqm::ArrayValue>();
            items->items.reserve(records.size());
            for (const MfRecord& r : records)
                items->items.emplace_back(RecordOf(r));
            return Ok({Value(items)});
        }
        auto collection = std::make_shared<kernel::ZRVCollection>();
        for (const MfRecord& r : records)
            collection->Add(kernel::ObjectPtr(RecordOf(r)));
        return Ok({Value(collection)});
    }
    if (member == names::kGetMF) {
        const QByteArray* name = v.size() == 1 ? wire::AsBytes(v[0]) : nullptr;
        if (!name)
            return BadArgs(member);
        // The caller gives the full name here, with any suffix already joined. The records come
        // back in the store's order, unsorted.
        auto it = ro.delivered.find(Norm(*name));
        if (it == ro.delivered.end())
            return Err(names::kErrBadArgument, "no master file \"" + Norm(*name) + "\" has been delivered");
        auto collection = std::make_shared<kernel::ZRVCollection>();
        for (const MfRecord& r : it->second)
            collection->Add(kernel::ObjectPtr(RecordOf(r)));
        return Ok({Value(collection)});
    }
    return Err(names::kErrUnknownMember, "no member " + member);
}

// Takes new admin connections. Unlike OnNewLink it does not look at gone_, so "restore" can still
// be sent while clients are being cut off.
void Server::OnNewAdmin()
{
    while (QLocalSocket* socket = adminServer_.nextPendingConnection()) {
        if (!SamePeerUser(socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setReadBufferSize(kReadChunk);
        auto admin = std::make_shared<AdminLink>(socket, limits_, rt::MonotonicMs());
        admins_[socket] = admin;
        std::weak_ptr<AdminLink> weak = admin;
        // The socket pointer serves as the key in admins_. If CloseAdmin was first, its
        // disconnect(this) keeps this handler from running.
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            auto it = admins_.find(socket);
            if (it == admins_.end())
                return;
            it->second->closed = true;
            admins_.erase(it);
            socket->disconnect(this);
            socket->deleteLater();
        });
        connect(socket, &QLocalSocket::readyRead, this, [this, weak] {
            if (auto a = weak.lock())
                PumpAdmin(a);
        });
        connect(socket, &QLocalSocket::bytesWritten, this, [this, weak] {
            if (auto a = weak.lock()) {
                a->guard.Drained(rt::MonotonicMs());
                PumpAdmin(a);
            }
        });
        if (socket->bytesAvailable() > 0)
            PumpAdmin(admin);
    }
}

// Reads commands line by line and answers each with one line, in order. Its limits are those of
// Pump: no further command is taken while the output is at the bound, and input and output
// together may not pass it.
void Server::PumpAdmin(const std::shared_ptr<AdminLink>& admin)
{
    if (admin->closed || admin->pumping)
        return;
    admin->pumping = true;
    QLocalSocket* socket = admin->socket;
    for (;;) {
        if (admin->closed || socket->bytesToWrite() >= limits_.bytes)
            break;
        const qsizetype end = admin->input.indexOf('\n', admin->scanned);
        if (end >= 0) {
            const QByteArray line = admin->input.left(end + 1);
            admin->input.remove(0, end + 1);
            admin->scanned = 0;
            admin->guard.Completed();
            const QJsonDocument doc = QJsonDocument::fromJson(line);
            QJsonObject answer;
            // A line that does not parse gets an error answer, and the connection stays open for
            // the next one.
            if (!doc.isObject()) {
                answer = {{QStringLiteral("ok"), false}, {QStringLiteral("error"), QStringLiteral("not a JSON object")}};
            } else {
                answer = Admin(doc.object());
            }
            if (admin->closed)
                break;
            // Compact JSON has no line breaks of its own, so the one added here ends the answer.
            socket->write(QJsonDocument(answer).toJson(QJsonDocument::Compact) + '\n');
            if (answer.value(QStringLiteral("shutdown")).toBool()) {
                // The answer is pushed out before the signal, since whoever receives it may close
                // the server and this socket with it.
                socket->flush();
                emit shutdownRequested();
                break;
            }
            continue;
        }
        // All of the input has now been searched. With 6 bytes and no line end, the next search
        // starts at position 6.
        admin->scanned = admin->input.size();
        const qint64 room = limits_.bytes - socket->bytesToWrite() - admin->input.size();
        const qint64 available = socket->bytesAvailable();
        if (room <= 0 || available <= 0)
            break;
        const QByteArray more = socket->read(std::min({room, available, kReadChunk}));
        if (more.isEmpty())
            break;
        admin->input.append(more);
        admin->guard.Heard(rt::MonotonicMs());
    }
    admin->pumping = false;
    // A closed connection is not touched again: its socket may already be waiting for deletion.
    if (!admin->closed)
        admin->guard.Holds(socket->bytesToWrite() + admin->input.size(), rt::MonotonicMs());
}

// Ends an admin connection for a logged reason. Its handlers are disconnected before the abort, so
// it removes itself from the map, as the last step because `admin` may be destroyed by it. The
// socket pointer is copied out first for the same reason.
void Server::CloseAdmin(AdminLink& admin, const QString& why)
{
    if (admin.closed)
        return;
    log_.AdminClosed(why);
    admin.closed = true;
    QLocalSocket* socket = admin.socket;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    admins_.erase(socket);
}

// Carries out one admin command and returns the answer object: "ok" true, with extra fields for
// some commands, or "ok" false with an "error" text. Store failures are turned into such an answer
// as well.
QJsonObject Server::Admin(const QJsonObject& request)
{
    log_.Admin(request);
    auto fail = [](const QString& why) {
        return QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), why}};
    };
    const QJsonObject ok{{QStringLiteral("ok"), true}};
    auto bytes = [&](const char* key) { return BytesOfText(request.value(QLatin1String(key)).toString()); };
    const QString cmd = request.value(QStringLiteral("cmd")).toString();

    try {
        // The session named by the request; none when it is unknown.
        auto session = [&]() -> std::optional<SessionRow> {
            // An id that cannot be read as bytes counts as an unknown session.
            const auto sid = bytes("session");
            return sid ? store_.FindSession(*sid) : std::nullopt;
        };

        if (cmd == QLatin1String("push")) {
            const auto s = session();
            if (!s)
                return fail(QStringLiteral("no such session"));
            auto collection = std::make_shared<kernel::ZRVCollection>();
            for (const QJsonValue& pair : request.value(QStringLiteral("collection")).toArray()) {
                const QJsonArray kv = pair.toArray();
                // Read before the length is checked, which is fine with QJsonArray: at() past the
                // end gives an undefined value, and toString() makes that an empty text.
                const auto value = BytesOfText(kv.at(1).toString());
                if (kv.size() != 2 || !kv.at(1).isString() || !value)
                    return fail(QStringLiteral("a collection is a list of [key, value] pairs of texts"));
                // A null key adds the value without one, so a pair like [null, "x"] can be reached
                // by position only.
                if (kv.at(0).isNull()) {
                    collection->Add(*value);
                    continue;
                }
                const auto key = BytesOfText(kv.at(0).toString());
                if (!kv.at(0).isString() || !key || collection->Exists(*key))
                    return fail(QStringLiteral("keys are texts and unique"));
                collection->Add(*value, *key);
            }
            if (request.contains(QStringLiteral("during"))) {
                // Kept for DeliverPushesBefore. The answer "ok" means that the push is waiting,
                // not that a client has received it.
                pushes_.push_back({s->id, request.value(QStringLiteral("during")).toString().toLatin1(), collection});
                return ok;
            }
            // A session can have several links, and each gets the collection. One delivery is
            // enough for success, and the answer tells how many there were; the error texts
            // separate "no such link" from "too large to send".
            int sent = 0;
            bool closed = false;
            const auto links = links_;  // a link that cannot take the event is closed
            for (const auto& [id, link] : links) {
                if (link->sid != s->id)
                    continue;
                if (Send(*link, Event(0, names::kMessageFromRQM, {Value(collection)})))
                    ++sent;
                else
                    closed = true;
            }
            if (sent == 0)
                return fail(closed ? QStringLiteral("the collection does not fit in a frame; the session's links were closed")
                                   : QStringLiteral("no link of that session"));
            return QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("links"), sent}};
        }
        if (cmd == QLatin1String("fail")) {
            const QString kind = request.value(QStringLiteral("kind")).toString();
            if (kind == QLatin1String("gone")) {
                gone_ = true;
                // A copy, because abort() signals the disconnect and OnDisconnected erases from
                // links_.
                const auto all = links_;
                for (auto& [id, link] : all)
                    link->socket->abort();
                return ok;
            }
            Fault fault;
            if (kind == QLatin1String("busy"))
                fault.kind = Fault::Kind::Busy;
            else if (kind == QLatin1String("noanswer"))
                fault.kind = Fault::Kind::NoAnswer;
            else if (kind == QLatin1String("error"))
                fault.kind = Fault::Kind::Error;
            else if (kind == QLatin1String("close"))
                fault.kind = Fault::Kind::Close;
            else if (kind == QLatin1String("garbage"))
                fault.kind = Fault::Kind::Garbage;
            else if (kind == QLatin1String("hugelength"))
                fault.kind = Fault::Kind::HugeLength;
            else if (kind == QLatin1String("oversize"))
                fault.kind = Fault::Kind::Oversize;
            else if (kind == QLatin1String("cut"))
                fault.kind = Fault::Kind::Cut;
            else if (kind == QLatin1String("late"))
                fault.kind = Fault::Kind::Late;
            else
                return fail(QStringLiteral(
                    "kind is gone, busy, noanswer, error, close, garbage, hugelength, oversize, cut or late"));
            // One failure unless the request says otherwise. A count or skip that is not a number
            // also falls back to its default.
            fault.remaining = request.value(QStringLiteral("count")).toInt(1);
            if (fault.remaining < 1)
                return fail(QStringLiteral("count is 1 or more"));
            fault.skip = request.value(QStringLiteral("skip")).toInt(0);
            if (fault.skip < 0)
                return fail(QStringLiteral("skip is 0 or more"));
            fault.member = request.value(QStringLiteral("member")).toString().toLatin1();
            fault.carry = bytes("carry").value_or(QByteArray());
            fault.number = request.value(QStringLiteral("number")).toInt(kErrInjectedDefault);
            // Added behind the faults already waiting, which TakeFault tries first.
            faults_.push_back(fault);
            return ok;
        }
        // "restore" ends all injected trouble: clients may connect again and waiting faults are
        // dropped. "release" just lets held events go and leaves the faults in place.
        if (cmd == QLatin1String("restore") || cmd == QLatin1String("release")) {
            if (cmd == QLatin1String("restore")) {
                gone_ = false;
                faults_.clear();
            }
            ReleaseHeld();
            return ok;
        }
        if (cmd == QLatin1String("set")) {
            const auto s = session();
            const QString name = request.value(QStringLiteral("name")).toString();
            const auto value = bytes("value");
            if (!s)
                return fail(QStringLiteral("no such session"));
            if (!value)
                return fail(QStringLiteral("a value of characters U+0000..U+00FF is expected"));
            // "refused" and "instance" are columns of the session itself, so they are picked out
            // before the name is looked up as a property.
            if (name == QLatin1String("refused")) {
                const auto flag = StoredForm(PropertyKind::Flag, *value);
                if (!flag)
                    return fail(QStringLiteral("refused is a flag"));
                // Read at registration: a link that is already bound keeps its session, and the
                // next attempt to register is turned down.
                store_.SetSessionRefused(s->id, *flag == "1");
                return ok;
            }
            if (name == QLatin1String("instance")) {
                bool good = false;
                const int id = value->toInt(&good);
                if (!good || id < 1)
                    return fail(QStringLiteral("an instance id is 1 or more"));
                store_.SetSessionInstance(s->id, id);
                return ok;
            }
            const auto kind = KindOfProperty(name);
            if (!kind)
                return fail(QStringLiteral("no session value \"%1\"").arg(name));
            // Brings the text to the form its kind is stored in, the same that clients' writes
            // use, or gives nothing when the text does not fit the kind.
            const auto stored = StoredForm(*kind, *value);
            if (!stored)
                return fail(QStringLiteral("\"%1\" does not fit %2").arg(TextOfBytes(*value), name));
            store_.SetSessionValue(s->id, name, *stored);
            return ok;
        }
        if (cmd == QLatin1String("host")) {
            const auto app = bytes("app"), module = bytes("module"), address = bytes("address"), port = bytes("port");
            if (!app || !module || !address || !port)
                return fail(QStringLiteral("host takes app, module, address and port"));
            // App and module are stored in their Norm form, because GetServerIPFromModuleName
            // looks them up in that form. Address and port are kept as given.
            store_.SetModuleHost(Norm(*app), Norm(*module), *address, *port);
            return ok;
        }
        if (cmd == QLatin1String("pick")) {
            const auto s = session();
            const auto name = bytes("name");
            if (!s || !name)
                return fail(QStringLiteral("pick takes a known session and a preset name"));
            if (!store_.FindPreset(SessionDistrict(s->id), *name))
                return fail(QStringLiteral("the session's district has no preset of that name"));
            // Filed under the stored session id, the same one a bound link holds as its sid. A
            // later pick or cancel replaces it until a load takes it.
            presetChoices_[s->id] = {PresetChoice::Kind::Pick, *name};
            return ok;
        }
        if (cmd == QLatin1String("cancel")) {
            const auto s = session();
            if (!s)
                return fail(QStringLiteral("no such session"));
            presetChoices_[s->id] = {PresetChoice::Kind::Cancel, {}};
            return ok;
        }
        if (cmd == QLatin1String("list")) {
            QJsonArray list;
            // Links that have not registered are listed too, with an empty session and "hello"
            // showing whether they have opened the protocol.
            for (const auto& [id, link] : links_)
                list.append(QJsonObject{{QStringLiteral("link"), id},
                                        {QStringLiteral("pid"), link->peerPid},
                                        {QStringLiteral("process"), link->clientPid},
                                        {QStringLiteral("session"), TextOfBytes(link->sid)},
                                        {QStringLiteral("program"), TextOfBytes(link->program)},
                                        {QStringLiteral("hello"), link->hello}});
            return QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("links"), list}};
        }
        // Only marks the answer. PumpAdmin sees the "shutdown" field and raises the signal once
        // the answer is written.
        if (cmd == QLatin1String("shutdown"))
            return QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("shutdown"), true}};
    } catch (const StoreError& e) {
        return fail(QString::fromUtf8(e.what()));
    }
    return fail(QStringLiteral("unknown admin command \"%1\"").arg(cmd));
}

}  // namespace suited
