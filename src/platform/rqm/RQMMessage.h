#pragma once
// The settings server's message object: the control centre's session values, the
// registration, the carrying of request collections, rights, server addresses, help,
// and the commands the server pushes (MessageFromRQM).
//
// Every member is one synchronous call on the shared link and raises what the link
// raises (Link.h). Texts are bytes, passed through unchanged both ways.

#include "platform/kernel/ZRVCollection.h"
#include "platform/rqm/Link.h"

#include <QByteArray>
#include <QObject>
#include <cstdint>
#include <memory>

namespace rqm {

class RQMMessage : public QObject, private LinkClient {
    Q_OBJECT
public:
    // Raises 429 when the settings server cannot be reached.
    RQMMessage();
    ~RQMMessage() override;
    RQMMessage(const RQMMessage&) = delete;
    RQMMessage& operator=(const RQMMessage&) = delete;

    // The control centre's session values, each readable and writable.
    QByteArray strSessionID() { return GetText("strSessionID"); }
    void Let_strSessionID(const QByteArray& value) { LetText("strSessionID", value); }
    QByteArray strCallingProgram() { return GetText("strCallingProgram"); }
    void Let_strCallingProgram(const QByteArray& value) { LetText("strCallingProgram", value); }
    QByteArray strDesc() { return GetText("strDesc"); }
    void Let_strDesc(const QByteArray& value) { LetText("strDesc", value); }
    QByteArray strProcessInfo() { return GetText("strProcessInfo"); }
    void Let_strProcessInfo(const QByteArray& value) { LetText("strProcessInfo", value); }
    QByteArray strPort() { return GetText("strPort"); }
    void Let_strPort(const QByteArray& value) { LetText("strPort", value); }
    QByteArray strRQMPort() { return GetText("strRQMPort"); }
    void Let_strRQMPort(const QByteArray& value) { LetText("strRQMPort", value); }
    QByteArray strCID() { return GetText("strCID"); }
    void Let_strCID(const QByteArray& value) { LetText("strCID", value); }
    QByteArray strServer() { return GetText("strServer"); }
    void Let_strServer(const QByteArray& value) { LetText("strServer", value); }
    QByteArray strKeyString1() { return GetText("strKeyString1"); }
    void Let_strKeyString1(const QByteArray& value) { LetText("strKeyString1", value); }
    QByteArray strKeyString2() { return GetText("strKeyString2"); }
    void Let_strKeyString2(const QByteArray& value) { LetText("strKeyString2", value); }
    QByteArray strCMDSessionID() { return GetText("strCMDSessionID"); }
    void Let_strCMDSessionID(const QByteArray& value) { LetText("strCMDSessionID", value); }
    QByteArray strUserSuper() { return GetText("strUserSuper"); }
    void Let_strUserSuper(const QByteArray& value) { LetText("strUserSuper", value); }
    QByteArray strSecurityParms() { return GetText("strSecurityParms"); }
    void Let_strSecurityParms(const QByteArray& value) { LetText("strSecurityParms", value); }
    QByteArray strServerUserName() { return GetText("strServerUserName"); }
    void Let_strServerUserName(const QByteArray& value) { LetText("strServerUserName", value); }
    QByteArray strUserCSSFDiNo() { return GetText("strUserCSSFDiNo"); }
    void Let_strUserCSSFDiNo(const QByteArray& value) { LetText("strUserCSSFDiNo", value); }
    QByteArray strWEBAPIURL() { return GetText("strWEBAPIURL"); }
    void Let_strWEBAPIURL(const QByteArray& value) { LetText("strWEBAPIURL", value); }
    QByteArray strWEBAPIPARMS() { return GetText("strWEBAPIPARMS"); }
    void Let_strWEBAPIPARMS(const QByteArray& value) { LetText("strWEBAPIPARMS", value); }
    QByteArray strWEBAPIAUTH() { return GetText("strWEBAPIAUTH"); }
    void Let_strWEBAPIAUTH(const QByteArray& value) { LetText("strWEBAPIAUTH", value); }
    QByteArray strPasswordKey1() { return GetText("strPasswordKey1"); }
    void Let_strPasswordKey1(const QByteArray& value) { LetText("strPasswordKey1", value); }
    QByteArray strPasswordKey2() { return GetText("strPasswordKey2"); }
    void Let_strPasswordKey2(const QByteArray& value) { LetText("strPasswordKey2", value); }
    QByteArray strUserXrefNo() { return GetText("strUserXrefNo"); }
    void Let_strUserXrefNo(const QByteArray& value) { LetText("strUserXrefNo", value); }
    QByteArray strUserDiName() { return GetText("strUserDiName"); }
    void Let_strUserDiName(const QByteArray& value) { LetText("strUserDiName", value); }
    QByteArray strUserName() { return GetText("strUserName"); }
    void Let_strUserName(const QByteArray& value) { LetText("strUserName", value); }
    QByteArray strUserDiNo() { return GetText("strUserDiNo"); }
    void Let_strUserDiNo(const QByteArray& value) { LetText("strUserDiNo", value); }
    QByteArray strUserYear() { return GetText("strUserYear"); }
    void Let_strUserYear(const QByteArray& value) { LetText("strUserYear", value); }
    QByteArray strUserSite() { return GetText("strUserSite"); }
    void Let_strUserSite(const QByteArray& value) { LetText("strUserSite", value); }
    QByteArray strBeginSentinel() { return GetText("strBeginSentinel"); }
    void Let_strBeginSentinel(const QByteArray& value) { LetText("strBeginSentinel", value); }
    QByteArray strEndSentinel() { return GetText("strEndSentinel"); }
    void Let_strEndSentinel(const QByteArray& value) { LetText("strEndSentinel", value); }
    QByteArray strZRVMode() { return GetText("strZRVMode"); }
    void Let_strZRVMode(const QByteArray& value) { LetText("strZRVMode", value); }
    int32_t lnghWndfrmMain() { return GetLong("lnghWndfrmMain"); }
    void Let_lnghWndfrmMain(int32_t value) { LetLong("lnghWndfrmMain", value); }
    int32_t lngserverRK07Status() { return GetLong("lngserverRK07Status"); }
    void Let_lngserverRK07Status(int32_t value) { LetLong("lngserverRK07Status", value); }
    int32_t lngConnectionWaitTime() { return GetLong("lngConnectionWaitTime"); }
    void Let_lngConnectionWaitTime(int32_t value) { LetLong("lngConnectionWaitTime", value); }
    int32_t ClientSessID() { return GetLong("ClientSessID"); }
    void Let_ClientSessID(int32_t value) { LetLong("ClientSessID", value); }
    bool booCanLoadTest() { return GetFlag("booCanLoadTest"); }
    void Let_booCanLoadTest(bool value) { LetFlag("booCanLoadTest", value); }
    bool booCanLog() { return GetFlag("booCanLog"); }
    void Let_booCanLog(bool value) { LetFlag("booCanLog", value); }

    // Read only.
    int32_t lngTVNInstanceID();
    QByteArray ServerDate();  // "yyyymmdd", may be blank
    QByteArray ServerTime();  // "HHMMSS", may be blank
    bool booTVNSessComboUsed();
    // Write only, before the registration.
    void Let_lngClientProcessID(int32_t processId);

    // How long each call waits for the server's answer from now on: the session's
    // connection wait time, in seconds (0 or less: the wait when no session is known).
    // The request objects share it.
    void SetAnswerWaitSeconds(int32_t seconds) { link_->SetAnswerWaitSeconds(seconds); }

    // Registers a normal program with the session; False without a control-centre
    // session. The server may rewrite the session id.
    bool SetNormalProgramInstanceID(QByteArray& sessionId);

    // Carries a request; the reply's entries replace whatever `reply` held.
    void MessageToRQM(const kernel::ZRVCollection& request, kernel::ZRVCollection& reply);

    // Rights entries (records with AccessFlag and OptionText) of a two-character year,
    // keyed by module or task key.
    std::shared_ptr<kernel::ZRVCollection> colModuleSecForYear(const QByteArray& year);
    std::shared_ptr<kernel::ZRVCollection> colTaskSecForYear(const QByteArray& year);
    // A slice of the user-security option text of a program.
    QByteArray ProcessRequestForACCVEL(const QByteArray& program, int32_t start, int32_t length);

    QByteArray GetServerIPFromModuleName(const QByteArray& app, const QByteArray& module,
                                         const QByteArray& defaultValue);
    QByteArray GetServerPortFromModuleName(const QByteArray& app, const QByteArray& module,
                                           const QByteArray& defaultValue);

    void HelpAddRequest(const QByteArray& command, const QByteArray& manualOrVideo, const QByteArray& keyOrProgram,
                        const QByteArray& keyType);
    void HelpAddRequestEx(const QByteArray& helpDlgMode, const QByteArray& manual, const QByteArray& helpKey,
                          const QByteArray& keyType);
    // The four texts come back as the server leaves them (the full key found, above all).
    void HelpFindKey(QByteArray& manualOrVideo, QByteArray& keyOrProgram, QByteArray& keyType, QByteArray& fullKey);
    void HelpFindKeyEx(QByteArray& manual, QByteArray& helpKey, QByteArray& keyType, QByteArray& fullKey);

signals:
    // A command the server pushed; delivered from the event loop, never inside a call.
    void MessageFromRQM(std::shared_ptr<kernel::ZRVCollection> qcolMTXParmsFrom);

private:
    void DeliverEvent(const QByteArray& member, const std::vector<Value>& values) override;
    std::vector<Value> Call(const char* member, std::vector<Value> args = {}, size_t answers = 0);
    QByteArray GetText(const char* property);
    void LetText(const char* property, const QByteArray& value);
    int32_t GetLong(const char* property);
    void LetLong(const char* property, int32_t value);
    bool GetFlag(const char* property);
    void LetFlag(const char* property, bool value);
    void FindKey(const char* member, QByteArray& a, QByteArray& b, QByteArray& c, QByteArray& d);

    std::shared_ptr<Link> link_;
    uint32_t id_ = 0;
};

}  // namespace rqm
