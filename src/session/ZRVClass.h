#pragma once
// The control-centre session object: joins the session named on the command line,
// registers the program with the settings server, forwards the session's values, carries
// every request to the server, obeys the commands it pushes and closes the program when
// the server is gone.

#include "session/SessionSeam.h"

#include "platform/kernel/ZRVCollection.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class QTimer;

namespace rqm {
class RQMMessage;
}

namespace session {

struct CallOutcome;

class ZRVClass : public QObject, public SessionServices {
    Q_OBJECT
public:
    // Creates the message object unless the program is closing; a failure to create it
    // takes the traced road (swallowed numbers, else the central handler).
    ZRVClass();
    ~ZRVClass() override;
    ZRVClass(const ZRVClass&) = delete;
    ZRVClass& operator=(const ZRVClass&) = delete;

    bool booCloseFromRQM = false;

    std::shared_ptr<kernel::ZRVCollection> colTaskSecForYear(QString& theyear);
    std::shared_ptr<kernel::ZRVCollection> colModuleSecForYear(QString& theyear);
    bool booTVNSessComboUsed();
    QString GetServerIPFromModuleName(QString& strApp, QString& strModule, QString& strIPDefault);
    QString GetServerPortFromModuleName(QString& strApp, QString& strModule, QString& strPortDefault);
    bool SetNormalProgramInstanceID(QString& strSessID);
    QString strSessionID() override;
    void Let_strSessionID(const QString& value);
    int32_t lngTVNInstanceID();
    bool booLostTVN();
    // The lost-link flag itself: booLostTVN answers False once the program is closing, but
    // a link lost before or during the closing still holds back the settings updates.
    bool LinkLostForGood() const { return lostLink_; }
    // Another object's call found the settings server gone: the link-loss road, once (the
    // box that tells of it, then the orderly close).
    void ServerLost(const QString& why);
    bool LinkStillThere() override;

    QString strCallingProgram();
    void Let_strCallingProgram(const QString& value);
    QString strDesc();
    void Let_strDesc(const QString& value);
    QString strProcessInfo();
    void Let_strProcessInfo(const QString& value);
    int32_t lnghWndfrmMain();
    void Let_lnghWndfrmMain(int32_t value);
    QString strPort() override;
    void Let_strPort(const QString& value);
    QString strRQMPort();
    void Let_strRQMPort(const QString& value);
    QString strCID() override;
    void Let_strCID(const QString& value);
    QString strServer() override;
    void Let_strServer(const QString& value);
    QString strKeyString1() override;
    void Let_strKeyString1(const QString& value);
    QString strKeyString2() override;
    void Let_strKeyString2(const QString& value);
    QString strCMDSessionID();
    int32_t lngserverRK07Status();
    int32_t lngConnectionWaitTime() override;
    void Let_lngConnectionWaitTime(int32_t value);

    QString strUserSuper();
    void Let_strUserSuper(const QString& value);
    QString strSecurityParms();
    void Let_strSecurityParms(const QString& value);
    QString strServerUserName() override;
    void Let_strServerUserName(const QString& value);
    QString strUserCSSFDiNo();
    void Let_strUserCSSFDiNo(const QString& value);
    QString strWEBAPIURL();
    void Let_strWEBAPIURL(const QString& value);
    QString strWEBAPIPARMS();
    void Let_strWEBAPIPARMS(const QString& value);
    QString strWEBAPIAUTH();
    void Let_strWEBAPIAUTH(const QString& value);
    QString strPasswordKey1();
    void Let_strPasswordKey1(const QString& value);
    QString strPasswordKey2();
    void Let_strPasswordKey2(const QString& value);
    QString strUserXrefNo();
    void Let_strUserXrefNo(const QString& value);
    void Let_strUserDiName(const QString& value);
    QString strUserDiName() override;
    void Let_strUserName(const QString& value);
    QString strUserName() override;
    QString strUserDiNo() override;
    void Let_strUserDiNo(const QString& value);
    QString strUserYear() override;
    void Let_strUserYear(const QString& value);
    QString strUserSite() override;
    void Let_strUserSite(const QString& value);
    QString strBeginSentinel() override;
    void Let_strBeginSentinel(const QString& value);
    QString strEndSentinel() override;
    void Let_strEndSentinel(const QString& value);
    QString strZRVMode();
    void Let_strZRVMode(const QString& value);
    int32_t ClientSessID();

    void ZRVOpenTVN();
    void ZRVCloseTVN();
    QString ServerDate();
    QString ServerTime();

    void HelpAddRequestEx(const QString& helpDlgMode, const QString& manual, const QString& helpKey,
                          const QString& keyType);
    void HelpAddRequest(QString strcommand, QString strManual_Video, QString strKey_Program,
                        QString strKeyType_mt_mf_po_us_rp_rx);
    void HelpFindKeyEx(QString& manual, QString& helpKey, QString& keyType, QString& fullKey);
    void HelpFindKey(QString& strManual_Video, QString& strKey_Program, QString& strKeyType_mt_mf_po_us_rp_rx,
                     QString& strKeyFull);

    void MessageToRQM(kernel::ZRVCollection& qcolMTXParmsTo, kernel::ZRVCollection& qcolMTXParmsFrom);
    QString ProcessRequestForACCVEL(QString& strRequestedProgram, int32_t& lngStart, int32_t& lngLength);
    bool ZRVTVNSession();
    bool booCanLoadTest();
    void Let_booCanLoadTest(bool booLoadTest);
    bool booCanLog();
    void Let_booCanLog(bool value);

    // The session id as the command line gave it (34 characters); for the pushed
    // "NOACCESS" and for tests.
    const QString& StoredSessionID() const { return storedSessionId_; }
    // The windows "LOCKAPP" hid, as decimal handles; element 0 is always empty.
    const std::vector<QString>& HiddenWindows() const { return hiddenWindows_; }
    // The error number of the last carried message, 0 when it went through.
    int32_t LastCarryError() const { return lastCarryError_; }
    bool HasAliveTimer() const { return tmrIsRQMAlive_ != nullptr; }
    int AliveIntervalMs() const;

    // The package file's section under `key` (the control centre's version).
    static QString ReadPackageSection(const QString& path, const QString& key);
    int32_t GetClientProcessID();

    // The handlers, public so that tests can drive them without a server.
    void mRQMMessage_MessageFromRQM(kernel::ZRVCollection& qcolMTXParmsFrom);
    void tmrIsRQMAlive_Tick();

private:
    void LockAllForms(bool booLock);
    // The message object; 91 once it is gone, as reading through a released object was.
    rqm::RQMMessage& Msg();
    // The link-loss road of a carrying call that went as `outcome` says.
    void LinkLost(const CallOutcome& outcome, bool once);
    // The user is told, once, that the settings server is lost, and the run is marked to end
    // as a failure; nothing when the program is closing already. The box lets events run.
    void TellServerLost(const QString& why);

    bool lostLink_ = false;
    QString storedSessionId_ = QString(34, QLatin1Char(' '));
    std::vector<QString> hiddenWindows_{QString()};
    std::unique_ptr<rqm::RQMMessage> mRQMMessage_;
    std::unique_ptr<QTimer> tmrIsRQMAlive_;
    bool closeRequested_ = false;
    bool lossTold_ = false;
    int32_t lastCarryError_ = 0;
};

// gZRVClass as the session object, nullptr when there is none (or it is another kind).
ZRVClass* Zrv();

// The modZRVEXERequired function: the control-centre instance id, 2 without a session.
int32_t GetTVNInstanceIDfromCaller();

}  // namespace session
