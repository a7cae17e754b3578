#pragma once
// What the rest of the program reads of the control centre's session object, and the
// module-rights globals. The session object itself is built elsewhere; until the start
// routine creates it, gZRVClass is null and every reader tests that first.
//
// Everything a reader needs is in this header, so folders that only read the session
// do not link the session library.

#include <QString>
#include <cstdint>
#include <memory>

namespace session {

// The session's getters. Texts are empty once the program is closing.
class SessionServices {
public:
    virtual ~SessionServices() = default;

    virtual QString strServer() = 0;          // trailing blanks removed
    virtual QString strPort() = 0;            // trailing blanks removed
    virtual QString strUserName() = 0;        // may carry trailing blanks
    virtual QString strUserDiNo() = 0;
    virtual QString strUserDiName() = 0;      // may carry trailing blanks
    virtual QString strUserSite() = 0;        // a number as text
    virtual QString strUserYear() = 0;        // two digits, "24"
    virtual QString strServerUserName() = 0;
    virtual int32_t lngConnectionWaitTime() = 0;  // seconds
    // What the host handshake sends and hands to the socket component. Secrets: never
    // logged or traced by their readers. Empty where a session cannot give them.
    virtual QString strSessionID() { return {}; }
    virtual QString strCID() { return {}; }
    virtual QString strKeyString1() { return {}; }
    virtual QString strKeyString2() { return {}; }
    virtual QString strBeginSentinel() { return {}; }
    virtual QString strEndSentinel() { return {}; }
    // Whether the settings server still answers. A getter swallows the server's loss and
    // answers empty; a reader that cannot go on with an empty value asks here, and when the
    // server is gone the loss has been told and the close begun before this answers false.
    virtual bool LinkStillThere() { return true; }
};

// The program's one session object; null before the start routine creates it and after
// CloseDown releases it.
inline SessionServices* gZRVClass = nullptr;

// How long the program waits for a server that has gone quiet: the session's connection
// wait time, or 185 seconds without a session or a time.
inline int64_t ConnectionWaitMs()
{
    const int64_t seconds = gZRVClass ? gZRVClass->lngConnectionWaitTime() : 0;
    return (seconds > 0 ? seconds : 185) * 1000;
}

// Set by InitModuleSecurity once the master file of users has arrived; read by the
// status bars for the module-rights look-ups.
inline QString gstrSecurityApp;     // empty until then
inline QString gstrSecurityModule;  // empty until then
inline bool gbooModuleWrite = false;

// The start routine hands over the object it created; gZRVClass points at it until
// ReleaseZRVClass, which clears the pointer at once and destroys the object once the
// event loop runs again (it is often released from inside one of its own members).
void InstallZRVClass(std::unique_ptr<SessionServices> object);
void ReleaseZRVClass();

// The session object; raises 91 when there is none, as reading through an unset
// object did. (Named apart from the class ZRVClass, which lives in this namespace.)
SessionServices& Session();

}  // namespace session
