#pragma once
// The settings server: one thread, two user-only local sockets.
//
// NAME serves the message and request objects in the wire's frames. A link must open
// with Link.Hello; until it registers (SetNormalProgramInstanceID with a known session
// that is not refused; trailing blanks ignored) it may only write its process id.
// NAME.admin takes one JSON object per line and answers one per line (see Admin.h).
// Every frame received, every admin request and every disconnect goes to the log.
//
// Both sockets keep each link within its LinkLimits (see LinkGuard.h). Nothing that has
// to be answered goes unanswered: an answer that does not fit in a frame becomes an
// error for its call, and a link that would miss an event because the event does not
// fit is closed (and the log says why), so its client sees the link lost instead of
// waiting. Rows of a settings send are made as the link drains, not all at once.

#include "suited/EventLog.h"
#include "suited/LinkGuard.h"
#include "suited/Presets.h"
#include "suited/Store.h"

#include "platform/rqm/Wire.h"

#include <QJsonObject>
#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>

class QLocalSocket;

namespace suited {

// The number an error frame carries when the store failed (a device I/O error).
inline constexpr int32_t kErrStoreFailed = 57;
// The number of an injected error when the admin request names none.
inline constexpr int32_t kErrInjectedDefault = 440;

// The full path of a socket name as the local server places it.
QString SocketPath(const QString& name);
// Longest socket path the system takes.
inline constexpr int kMaxSocketPath = 107;
// The bytes that listening on this path takes: the path, or the temporary name under
// which a user-only socket is made, whichever is longer.
qsizetype SocketPathNeeds(const QString& path);

class Server : public QObject {
    Q_OBJECT
public:
    Server(Store& store, EventLog& log, LinkLimits limits = {}, QObject* parent = nullptr);
    ~Server() override;

    // Listens on NAME and NAME.admin. A socket left behind by a dead server is removed;
    // one on which a server answers is left alone and is an error.
    bool Listen(const QString& name, QString* why);
    void Close();

    // Answers an admin request (also used by tests without a socket).
    QJsonObject Admin(const QJsonObject& request);

    // What a call comes to: an answer or an error, and the events that follow it.
    struct Outcome;

signals:
    void shutdownRequested();

private:
    struct Link;
    struct SettingsSend;
    struct AdminLink;
    struct RequestObject;
    struct Fault;
    struct Push;

    void OnNewLink();
    void OnNewAdmin();
    void OnDisconnected(int id);
    void OnGuardTick();
    // Sends what is due and takes the calls that came, as far as the link's bound allows.
    void Pump(const std::shared_ptr<Link>& link);
    void PumpAdmin(const std::shared_ptr<AdminLink>& admin);
    void SendRows(Link& link);
    // Closes a link at once; CloseLink also logs why.
    void Drop(Link& link);
    void CloseLink(Link& link, const QString& why);
    void CloseAdmin(AdminLink& admin, const QString& why);
    qint64 Holds(const Link& link) const;
    void HandleCall(const std::shared_ptr<Link>& link, rqm::wire::Frame call);
    Outcome Dispatch(Link& link, const rqm::wire::Frame& call);
    Outcome MessageCall(Link& link, const rqm::wire::Frame& call);
    Outcome Carry(Link& link, const kernel::ZRVCollection& request);
    Outcome RequestCall(Link& link, const rqm::wire::Frame& call);
    // False when nothing went: the link is closed, or was closed because an event did not fit.
    bool Send(Link& link, const rqm::wire::Frame& frame);
    bool TakeFault(const rqm::wire::Frame& call, Fault& fault);
    // Breaks the link as the fault says instead of answering; false for a fault that answers.
    bool BreakLink(Link& link, const rqm::wire::Frame& call, const Fault& fault);
    void DeliverPushesBefore(Link& link, const QByteArray& member);
    // Every link sends what it holds of late answers, and holds nothing more.
    void ReleaseHeld();
    QByteArray SessionText(const Link& link, const QString& name) const;
    PresetChoice TakePresetChoice(const QByteArray& sid);
    // The two bytes of the session's district, as the client fills a preset record's.
    QByteArray SessionDistrict(const QByteArray& sid) const;

    Store& store_;
    EventLog& log_;
    LinkLimits limits_;
    QLocalServer linkServer_;
    QLocalServer adminServer_;
    QTimer guardTimer_;
    std::map<int, std::shared_ptr<Link>> links_;
    std::map<QLocalSocket*, std::shared_ptr<AdminLink>> admins_;
    int nextLinkId_ = 1;
    bool gone_ = false;
    std::deque<Fault> faults_;
    std::deque<Push> pushes_;
    std::map<QByteArray, PresetChoice> presetChoices_;
};

}  // namespace suited
