#pragma once
// Every name that travels on the settings server's link, and the error numbers.
//
// Member names are "<side>.<member>" for methods and "<side>.Get.<property>" /
// "<side>.Let.<property>" for properties. A Get sends no value and is answered with
// one; a Let sends one value and is answered with none. Argument and reply values are
// listed with each name: T text, L whole number (32-bit), F flag, C collection,
// A array, R record, E settings row (an array of seven texts: user id, application id,
// module id, section, key, value, description).

#include <cstdint>

namespace rqm::names {

// ---- Link -------------------------------------------------------------------------------
// (L protocol version) -> (L protocol version, T server name). Must be the first call.
inline constexpr char kHello[] = "Link.Hello";

// ---- Message object ---------------------------------------------------------------------
inline constexpr char kMessageSide[] = "Message";
// Property members are these prefixes followed by the property name below.
inline constexpr char kMessageGet[] = "Message.Get.";
inline constexpr char kMessageLet[] = "Message.Let.";

// Text properties of the control centre's session, Get -> (T), Let (T) -> ().
// Stored and answered byte for byte: no trimming on either end.
inline constexpr const char* kMessageTextProperties[] = {
    "strSessionID",     "strCallingProgram", "strDesc",          "strProcessInfo",   "strPort",
    "strRQMPort",       "strCID",            "strServer",        "strKeyString1",    "strKeyString2",
    "strCMDSessionID",  "strUserSuper",      "strSecurityParms", "strServerUserName", "strUserCSSFDiNo",
    "strWEBAPIURL",     "strWEBAPIPARMS",    "strWEBAPIAUTH",    "strPasswordKey1",  "strPasswordKey2",
    "strUserXrefNo",    "strUserDiName",     "strUserName",      "strUserDiNo",      "strUserYear",
    "strUserSite",      "strBeginSentinel",  "strEndSentinel",   "strZRVMode",
};
// Whole-number properties, Get -> (L), Let (L) -> ().
inline constexpr const char* kMessageLongProperties[] = {
    "lnghWndfrmMain", "lngserverRK07Status", "lngConnectionWaitTime", "ClientSessID",
};
// Flag properties, Get -> (F), Let (F) -> ().
inline constexpr const char* kMessageFlagProperties[] = {"booCanLoadTest", "booCanLog"};

// Read only: the control centre's instance id, Get -> (L).
inline constexpr char kMessageInstanceID[] = "lngTVNInstanceID";
// Write only: the client's process id, Let (L) -> ().
inline constexpr char kMessageClientProcessID[] = "lngClientProcessID";
// Read only: server date "yyyymmdd" and time "HHMMSS", Get -> (T); blank is allowed.
inline constexpr char kMessageServerDate[] = "ServerDate";
inline constexpr char kMessageServerTime[] = "ServerTime";
// Read only: the session-combo flag, Get -> (F).
inline constexpr char kMessageSessCombo[] = "booTVNSessComboUsed";

// (T session id) -> (F registered, T session id as the server leaves it).
inline constexpr char kSetNormalProgramInstanceID[] = "Message.SetNormalProgramInstanceID";
// (C request) -> (C reply).
inline constexpr char kMessageToRQM[] = "Message.MessageToRQM";
// (T two-character year) -> (C rights entries keyed by the 32- or 48-character key).
inline constexpr char kColModuleSecForYear[] = "Message.colModuleSecForYear";
inline constexpr char kColTaskSecForYear[] = "Message.colTaskSecForYear";
// (T program, L start, L length) -> (T slice of the user-security option text).
inline constexpr char kProcessRequestForACCVEL[] = "Message.ProcessRequestForACCVEL";
// (T application, T module, T default) -> (T).
inline constexpr char kGetServerIPFromModuleName[] = "Message.GetServerIPFromModuleName";
inline constexpr char kGetServerPortFromModuleName[] = "Message.GetServerPortFromModuleName";
// (T command, T manual or video, T key or program, T key type) -> ().
inline constexpr char kHelpAddRequest[] = "Message.HelpAddRequest";
// (T mode, T manual, T key, T key type) -> ().
inline constexpr char kHelpAddRequestEx[] = "Message.HelpAddRequestEx";
// (T manual, T key, T key type, T full key) -> the same four as the server leaves them.
inline constexpr char kHelpFindKey[] = "Message.HelpFindKey";
inline constexpr char kHelpFindKeyEx[] = "Message.HelpFindKeyEx";

// Event (C pushed command; "CMD" names it).
inline constexpr char kMessageFromRQM[] = "Message.MessageFromRQM";

// ---- Request object ---------------------------------------------------------------------
inline constexpr char kRequestSide[] = "Request";

// Let (L instance id, 1 or more) -> (). Set first.
inline constexpr char kRequestInstanceID[] = "Request.Let.lngTVNInstanceID";
// (E row, F clear previous) -> (L).
inline constexpr char kAddSettingsRequest[] = "Request.AddSettingsRequest";
inline constexpr char kAddSettingsUpdate[] = "Request.AddSettingsUpdate";
// () -> (); the rows follow as DoneGettingSettings events, the last one flagged.
inline constexpr char kGetRequestedSettings[] = "Request.GetRequestedSettings";
// () -> (); DoneUpdatingSettings follows once the updates are stored.
inline constexpr char kUpdateSettings[] = "Request.UpdateSettings";
// Get -> (F): updates queued and not yet sent.
inline constexpr char kHaveSettingsToUpdate[] = "Request.Get.booIfHaveSettingsToUpdate";
// Get -> (L).
inline constexpr char kRequestClientSessID[] = "Request.Get.lngClientSessID";
// (T name, T extra data, T name suffix) -> (L).
inline constexpr char kADDMF[] = "Request.ADDMF";
// (F refresh) -> (); DoneGettingMF follows once the master files are in.
inline constexpr char kGetRequestedMF[] = "Request.GetRequestedMF";
// (C selection) -> ().
inline constexpr char kSetupMF[] = "Request.SetupMF";
// (C selection) -> (C records) or () for no object.
inline constexpr char kReturnMFAsCollection[] = "Request.ReturnMFAsCollection";
// (C selection, F flag) -> (A records) or () for no object.
inline constexpr char kReturnMFAsArray[] = "Request.ReturnMFAsArray";
// (T name) -> (C records) or () for no object.
inline constexpr char kGetMF[] = "Request.GetMF";

// Events: (E row, F last row); (); ().
inline constexpr char kDoneGettingSettings[] = "Request.DoneGettingSettings";
inline constexpr char kDoneUpdatingSettings[] = "Request.DoneUpdatingSettings";
inline constexpr char kDoneGettingMF[] = "Request.DoneGettingMF";

// ---- Record fields ----------------------------------------------------------------------
// Rights entry (module or task).
inline constexpr char kRightsAccessFlag[] = "AccessFlag";  // "W": write access
inline constexpr char kRightsOption[] = "OptionText";      // codes by position, 1 first
// User-security (ACCVEL) entry, items of the "AccvelRequestAll" reply.
inline constexpr char kAccvelProgram[] = "Program";
inline constexpr char kAccvelParms[] = "parms";
// User master-file record ("SYSCTL.D_USER").
inline constexpr char kUserID[] = "UserID";
inline constexpr char kUserServerUser[] = "ServerUserName";
inline constexpr char kUserDescription[] = "Description";

// ---- Error numbers ----------------------------------------------------------------------
// Raised by the client.
inline constexpr int32_t kErrCannotCreate = 429;    // no server at creation
inline constexpr int32_t kErrServerGone = 462;      // closed, refused, no answer in time
inline constexpr int32_t kErrBusy = -2147417843;    // a call while another is in progress
inline constexpr int32_t kErrBadReply = 13;         // a reply of the wrong shape
inline constexpr int32_t kErrTooLarge = 5;          // a call with no frame: too large, or an object
                                                    // that has no wire form
// Reported by the server in an error frame (the client raises them as they come).
inline constexpr int32_t kErrUnknownMember = 438;   // no such member
inline constexpr int32_t kErrBadArgument = 5;       // wrong count or form of values
inline constexpr int32_t kErrNoSession = 1001;      // no control-centre session for the object

}  // namespace rqm::names
