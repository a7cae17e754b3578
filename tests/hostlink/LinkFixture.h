#pragma once
// What the host link's tests share: a session with settable values, ports that record
// what the replies do to the windows, and a link connected to a scripted host whose
// received requests the tests read.

#include "FakeHost.h"
#include "TestSupport.h"

#include "hostlink/CSocketPVRT.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "platform/socket/Codec.h"
#include "session/SessionSeam.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace linktest {

class FakeSession : public session::SessionServices {
public:
    std::map<QString, QString> values{
        {"strSessionID", "SID0001"},       {"strCID", "01"},        {"strServerUserName", "JSMITH"},
        {"strUserName", "JOHN SMITH"},     {"strUserDiNo", "001"},  {"strUserYear", "2025"},
        {"strUserSite", "0100"},           {"strServer", "HOST1"},  {"strPort", "5100"},
        {"strKeyString1", "KEY-ONE"},      {"strKeyString2", "KEY-TWO"},
        {"strBeginSentinel", "<<"},        {"strEndSentinel", ">>"},
    };
    QString V(const char* name) { return values[QString::fromLatin1(name)]; }
    QString strServer() override { return V("strServer"); }
    QString strPort() override { return V("strPort"); }
    QString strUserName() override { return V("strUserName"); }
    QString strUserDiNo() override { return V("strUserDiNo"); }
    QString strUserDiName() override { return V("strUserDiName"); }
    QString strUserSite() override { return V("strUserSite"); }
    QString strUserYear() override { return V("strUserYear"); }
    QString strServerUserName() override { return V("strServerUserName"); }
    int32_t lngConnectionWaitTime() override { return 30; }
    QString strSessionID() override { return V("strSessionID"); }
    QString strCID() override { return V("strCID"); }
    QString strKeyString1() override { return V("strKeyString1"); }
    QString strKeyString2() override { return V("strKeyString2"); }
    QString strBeginSentinel() override { return V("strBeginSentinel"); }
    QString strEndSentinel() override { return V("strEndSentinel"); }
    // As the session object answers once the settings server has gone: false, the loss told.
    bool LinkStillThere() override
    {
        ++linkChecks;
        return linkThere;
    }
    bool linkThere = true;
    int linkChecks = 0;
};

// Everything the replies did to the windows, in order, as short texts.
struct Journal {
    QStringList lines;
    void Add(const QString& line) { lines.append(line); }
    bool Has(const QString& line) const { return lines.contains(line); }
    int Count(const QString& line) const { return int(lines.count(line)); }
};
Journal& Events();

class RecordingFeedback : public hostlink::FeedbackPort {
public:
    void SetSplash(const QString& caption, int percent) override;
    void BlockStatusMessages(bool block) override;
    void EnableAllForms(bool enable) override;
    void MakeMainWindowAlwaysTopThenNormal() override;
    void AddTrayIcon(const QString& tip) override;
    void ShowTrayBalloon(const QString& text, const QString& title) override;
};

// Who may be seen: the own user always, everyone with `all`, else the names listed.
class RecordingStartup : public hostlink::StartupPort {
public:
    bool all = false;
    QList<QByteArray> allowed;
    std::function<void()> onSetUser;
    void SetUser() override;
    void SetLookBackDate() override;
    bool CanSeeServerUser(const QByteArray& name) override;
    void HostDidNotAnswer() override;
};

class RecordingBrowser : public hostlink::BrowserPort {
public:
    std::function<void(int)> onUserSelected;
    bool reloading = false;
    void SetupTree() override;
    void SetupFilterOutputFiles() override;
    void AddUserToList() override;
    void RefreshFiles(bool booDoExtraRefresh) override;
    void ZRVDLUsers_ItemSelected(int ItemIndex, bool UserGenerated) override;
    void ReportListEnded() override;
    bool ReloadRunning() override { return reloading; }
};

class RecordingUserStore : public hostlink::UserStorePort {
public:
    void AddTVNUser(const QByteArray& serverUser) override;
    void ResetTVNListSelection() override;
};

class RecordingPrintDialog : public hostlink::PrintDialogPort {
public:
    void SetProfileValue(const QByteArray& name, const QByteArray& value) override;
};

// A reply header: the program's system, module and task with these codes and counts.
sockets::udtMessageHeader Header(const QByteArray& cmd, const QByteArray& option, const QByteArray& status,
                                 int width = 0, int count = 0);

class LinkTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The requests the host has received so far (framing frames left out).
    std::vector<hostwire::Request> Requests();
    // Waits for the n-th request (1-based) and returns it.
    hostwire::Request Request(size_t n);
    // The framing frame, when one came.
    std::optional<hostwire::Framing> Framing();
    // Hands a reply to the dispatcher as the component would.
    void Reply(const sockets::udtMessageHeader& MH, const QByteArray& info = {});
    // Sends a request on the link, as the command whose replies a test hands over sent it.
    void Ask(const QByteArray& cmd, const QByteArray& option, const QByteArray& message = " ");
    // Sends a request as a command that waits for its answer does: only the answer to it ends
    // the wait on gbooServerReplied.
    void Await(const QByteArray& cmd, const QByteArray& option, const QByteArray& message = " ");

    FakeSession session_;
    sockettest::FakeHost host_;
    std::unique_ptr<hostlink::CSocketPVRT> link_;
    RecordingStartup* startup_ = nullptr;
    RecordingBrowser* browser_ = nullptr;
    std::vector<QString> status_;  // status window lines
};

// The value of a request field by name.
QByteArray FieldOf(const hostwire::Request& request, const char* name);
// Names of the fields a request set, in the order it set them.
QList<QByteArray> SetFields(const hostwire::Request& request);

// The texts of a list's entries, in order.
QStringList Entries(hostlink::ListPort& list);

}  // namespace linktest
