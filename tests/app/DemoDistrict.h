#pragma once
// The demo district as the demo start sets it up: the host stand-in on a generated district,
// its seed completed with the host's port, the settings stand-in on that seed. And the
// program itself started on it as a process, unattended: its message boxes answered by their
// default and recorded, its start-up milestones recorded, stopped by its process id when a
// test leaves it running.

#include "HostdProcess.h"
#include "SuitedProcess.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace apptest {

// Runs this process's events until `done` holds or `ms` have passed.
bool PumpUntil(const std::function<bool()>& done, int ms);
// Lets the objects a closed run released go, and with them their links to the stand-ins.
void SettleReleased();

// A line of the host's log as "cmd/option/status", from its fields, else from its header.
QString Code(const QJsonObject& line);
// Whether a line of the host's log is a request.
bool IsRequest(const QJsonObject& line);
// The requests of a host's log, "cmd/option/status" each, in order.
QStringList RequestCodes(const std::vector<QJsonObject>& log);
// True when `want` appears in `codes` in order, other entries standing between.
bool InOrder(const QStringList& codes, const QStringList& want);

// The lines of one kind ("MARK", "BOX") of an unattended run's record, the kind left off.
QStringList UnattendedLines(const QString& record, const char* kind);
// The milestone names among an unattended run's marks.
QStringList MarkNames(const QString& record);

// Secrets that no other text holds by chance, for the scans of what a run wrote: the demo
// seed with them in place of the demo's own key strings, sentinels and console password.
QByteArray DistinctSecrets(const QByteArray& seed);
// The seed with settings rows of application "VOSK", module "TQPL" and `section` added for
// the user of its first session; `why` goes in each row's description.
QByteArray SeedWithRows(const QByteArray& seed, const char* section,
                        const std::vector<std::pair<const char*, QByteArray>>& rows, const char* why);
// What the program may write nowhere: the session id and each of those secrets.
QList<QByteArray> ClientSecrets();
// What the host's request log may not hold either: the key strings and sentinels.
QList<QByteArray> HostSecrets();

class DemoDistrict {
public:
    // `seedEdit`, when given, changes the settings server's seed before it starts.
    explicit DemoDistrict(testsupport::HostdProcess::Options options = {},
                          const std::function<QByteArray(const QByteArray&)>& seedEdit = {});

    bool Started() const { return error_.isEmpty(); }
    const QString& Error() const { return error_; }
    testsupport::HostdProcess& Host() { return *host_; }
    const testsupport::HostdProcess& Host() const { return *host_; }
    testsupport::SuitedProcess& Suited() { return *suited_; }
    static QByteArray SessionId() { return "DEMO-SESSION-1"; }
    // The signed-on user's host user, as the seed names it.
    QByteArray OwnUser() const { return own_; }

    // The host's requests so far, "cmd/option/status" each, in order.
    QStringList Codes() const;
    int ShutdownRequests() const;
    // True once the host has logged the end of a link.
    bool WaitForLinkClosed(int ms) const;
    // True once the host and the settings server have seen the end of every link a program
    // opened to them: what an ended program sent has then all been read and counted (a fault
    // set for "the next request" would otherwise meet the last request of the one before).
    bool WaitForLinksEnded(int ms);
    // Pushes a command to the session's links.
    bool Push(const QByteArray& command);

private:
    std::optional<testsupport::HostdProcess> host_;
    std::optional<testsupport::SuitedProcess> suited_;
    QByteArray own_;
    QString error_;
};

class SkarnelProcess {
public:
    // Starts the built program with the session id and the host's port, and `extra`; its data
    // folder's parent (APPDATA) is `appData` when given, else a folder of its own.
    // `wrapper`, when given, is the command that starts the program ("unshare", its options).
    SkarnelProcess(DemoDistrict& district, const QStringList& extra = {}, const QString& appData = {},
                   const QStringList& wrapper = {});
    ~SkarnelProcess();
    SkarnelProcess(const SkarnelProcess&) = delete;
    SkarnelProcess& operator=(const SkarnelProcess&) = delete;

    static QString Program();
    bool Started() const { return started_; }
    qint64 Pid() const { return process_.processId(); }
    const QString& AppData() const { return appData_; }
    // Ends the process at once (SIGKILL to its id), as a crash or a power cut would.
    void Kill();

    // Lets the test's events run until the milestone or the box is recorded.
    bool WaitForMark(const QString& name, int ms);
    bool WaitForBox(const QString& prompt, int ms);
    // The recorded boxes, "icon|title|prompt" each.
    QStringList Boxes() const;
    // The error windows the run met, "number|description" each (answered Continue).
    QStringList Errors() const;
    QStringList Marks() const;
    // True when the process ended by itself within the time; then its status.
    bool WaitForExit(int ms);
    int ExitCode() const { return process_.exitCode(); }
    QByteArray Output();
    // Where a program that does not end stands: the milestones it reached and, where gdb is
    // installed, the stack of each of its threads (the process goes on afterwards).
    QString Whereabouts();
    // What AddressSanitizer and LeakSanitizer reported of this process (its reports land in
    // a folder of its own); empty for a clean run or a build without them.
    QString SanitizerReports() const;

private:
    QTemporaryDir dir_;
    QProcess process_;
    QString record_;
    QString appData_;
    bool started_ = false;
    QByteArray output_;
};

}  // namespace apptest
