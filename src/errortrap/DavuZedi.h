#pragma once
// Error trapping and call tracing: the call stack with entry and exit traces, the
// central error handler, the trace logs, the error dialog and the crash report.
// All module state lives in one object, DavuZedi().

#include "platform/runtime/RuntimeError.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <sys/types.h>

class QFile;
class QLocalSocket;

namespace errortrap {

inline constexpr int kStackSize = 1001;  // index 0 .. 1000
inline constexpr int kErrorRows = 11;    // index 0 .. 10

// Answers of fsERROR to the traced procedure; any other value means leave.
enum Action : int16_t {
    ACTION_NONE = 0,
    ACTION_RETRY = 1,
    ACTION_NEXT = 2,
    ACTION_END = 4,
    ACTION_BREAK = 5,
};

// The fatal error: two identical errors in a row, or the third of a run.
inline constexpr int32_t kFatalErrorNumber = static_cast<int32_t>(0x8005B276u);

struct ErrorInfoRow {
    int32_t Number = 0;
    int32_t Line = 0;
    QString Module;
    QString Procedure;
    QString Source;
    QString Description;
    QString Category;
    QString HelpFile;
    int32_t HelpContext = 0;
};

struct LastError {
    int32_t Number = 0;
    QString Module;
    QString Procedure;
    int32_t Line = 0;
    int32_t Count = 0;
};

class TraceFrame;

// One call-stack entry. Kept in parts so that an entry costs no text building
// until someone reads it; Text() gives the documented form.
struct StackEntry {
    int32_t Depth = 0;
    QString File;
    QString Procedure;
    QString Arguments;
    bool Used = false;
    // The traced frame that entered it, while that frame runs: the names are the frame's and
    // the arguments are made into text from it when read. Null: the texts above.
    const TraceFrame* Frame = nullptr;

    // Made from the frame's names when it names one.
    QString FileName() const;
    QString ProcedureName() const;
    QString ArgumentText() const;
    // Takes the frame's texts into the entry, so that it no longer needs the frame.
    void Settle();
    // Empty again, as a fresh entry.
    void Clear();

    // Without the depth prefix: tabs, file, " : ", procedure, " : ", arguments.
    QString Body() const;
    // With it: " 3 : " + body. Empty when unused.
    QString Text() const;
};

// Session texts of the crash report, filled by the session object and from the
// control centre's session file.
struct SessionTexts {
    QString strCID, strPort, strServer, strUserName, strServerUserName, strUserSite, strUserYear, strUserDiNo,
        strUserDiName, strTVNVersion, strKeepAliveSeconds, strConnectionWaitTime, strServerDataType;
};

struct State {
    // Switch and stack.
    int16_t fsDisabled = 0;
    bool fsStarted = false;
    QString fsCallStack0;  // the start banner
    std::vector<StackEntry> fsCallStack = std::vector<StackEntry>(kStackSize);
    int32_t fsDepth = 0;
    int32_t fsTraceCount = 0;
    std::array<int64_t, kStackSize> fsStartTimes{};
    int64_t fsFirstLineOffset = 0;
    int64_t fsPushOverhead = 0;
    int64_t fsPopOverhead = 0;
    bool fsPause = false;
    QString fsIndentChar = QStringLiteral("\t");
    QString fsLineEnd = QStringLiteral("\r\n");
    QString fsTimeFormat = QStringLiteral("00000.0000");
    QString fsLinePrefix;

    // Folders and settings.
    QString fsDataFolder;
    QString fsLogFolder;      // ends with a separator
    QString fsProgramFolder;  // no trailing separator
    QString fsSettingsFile;
    bool fsCircularLog = false;
    QString fsCircularFile;
    int32_t fsRecordSize = 0;
    int32_t fsMaxRecords = 0;
    bool fsForceSystemInfo = false;
    bool fsWriteToDisk = false;
    bool fsCaptureToDisk = false;
    QString fsPlainLogFile;
    int fsIncludeResources = 0;
    int fsIncludeMemory = 0;
    int fsIncludeArguments = 0;
    int fsIncludeUser = 0;
    std::unique_ptr<QFile> fsCircularUnit;
    int32_t fsNextRecord = 0;
    bool fsMonitorPresent = false;
    std::unique_ptr<QLocalSocket> fsMonitorWindow;
    // A monitor that keeps silent this long, in milliseconds, counts as "go on".
    int fsMonitorAnswerMs = 250;
    QString fsOwnSource;

    // The latest error, read by the dialog and the crash report.
    LastError fsLastError;
    std::array<ErrorInfoRow, kErrorRows> fsErrorInfo{};
    int16_t fsRemoteCount = 0;
    std::array<QString, 5> fsLastRemoteFields{};
    std::vector<QString> fsCallTrace = std::vector<QString>(kStackSize);
    QString fsSystemInfoText;
    int16_t fsDialogAnswer = 0;
    QString fsUserText;

    SessionTexts session;
    // Another instance of the program ran when this one started (the start routine asks).
    bool fsPrevInstance = false;

    State();
    ~State();
    State(const State&) = delete;
    State& operator=(const State&) = delete;
};

namespace detail {
extern State* gState;
State& MakeState();
}  // namespace detail

// Every traced call asks for the module's state twice: kept to a load and a test.
inline State& DavuZedi()
{
    State* state = detail::gState;
    return state ? *state : detail::MakeState();
}
// Starts the module afresh (tests).
void ResetForTesting();

// Runs a step whose failure costs only that step: the module's own steps that go on
// whatever happens.
template <class Step>
void IgnoringErrors(Step&& step)
{
    try {
        step();
    } catch (const rt::RuntimeError&) {
    }
}

// True when any trace destination is on.
inline bool AnyDestination(const State& s) { return s.fsCaptureToDisk || s.fsMonitorPresent || s.fsCircularLog; }
inline bool AnyDestination() { return AnyDestination(DavuZedi()); }

// --- Built or development run -------------------------------------------------
bool RunningCompiled();
bool RunningInIde();

// --- Call stack ---------------------------------------------------------------
void fsPUSH(const QString& file, const QString& procedure, const QString& arguments);
void fsPOP(const QString& file, const QString& procedure, const QString& arguments);
// The same for a traced frame, whose entry keeps the frame instead of its texts. The push
// answers the entry it filled (0 when the level was not stored).
int32_t PushFrame(const TraceFrame& frame);
void PopFrame(const TraceFrame& frame);

// --- Start-up and settings ----------------------------------------------------
void fsSTART();
void pfErr(int number, const QString& procedureName);
QString pfIniFileName();
QString pfMessage(int number);
bool pfIsBlank(const QString& text);
// The client version label of the start and stop lines.
QString pfVersionLabel();
// The program's file name without folder or extension, as trace lines and reports name it.
QString ProgramBaseName();

// --- Trace logs ---------------------------------------------------------------
QString pfFormatTraceLine(int64_t overhead, bool isExit);
void pfWriteLog(const QString& line);
void pfAppendPlainLog(const QString& line);
QString pfFormatElapsed(int64_t milliseconds);
QString pfUserInfo();
// Memory load in percent and available physical memory in bytes, as the trace lines show them.
struct MemoryStatus {
    int load = 0;
    int64_t availablePhysical = 0;
};
using MemoryStatusSource = std::function<MemoryStatus()>;
void SetMemoryStatusSourceForTesting(MemoryStatusSource source);
// The local socket a trace monitor listens on: "zrv-trace-monitor" in a folder only this
// user can enter, whose path fits a local socket name (107 bytes). The first that will do of:
// $XDG_RUNTIME_DIR (used as it is, never created or changed), the data folder, and
// "zrv-<uid>" in the temporary folder (created 0700). Empty when none will do: then no
// monitor is asked.
QString MonitorSocketName();
// True when the process at the other end of the connected socket runs as this user.
bool MonitorPeerIsUser(const QLocalSocket& socket);
// Replaces the look-up of the peer's user id on a socket descriptor (tests); false: unknown.
using PeerUidLookup = std::function<bool(qintptr descriptor, uid_t& uid)>;
void SetPeerUidLookupForTesting(PeerUidLookup lookup);
// Opens (or reopens) the circular log and writes its header; switches it off on failure.
void OpenCircularLog();

// --- Central error handler ----------------------------------------------------
// Called by the traced procedure's handler with its file + CR LF and procedure +
// CR LF + arguments, the error and the step reached.
int16_t fsERROR(const QString& module, const QString& procedure, const rt::RuntimeError& error, int32_t line);
int16_t pfErrorClass(int32_t number);
QString pfErrorClassName(int16_t category);

// --- Error dialog -------------------------------------------------------------
// Shows the dialog for the recorded error and returns the answer (0: Continue).
int16_t pfShowErrorDialog();
// Replaces the dialog (an unattended run, tests): the function gets to see the state and
// answers; an empty function restores the dialog.
using ErrorDialogHandler = std::function<int16_t()>;
void SetErrorDialogHandler(ErrorDialogHandler handler);

// --- System information ---------------------------------------------------------
void pfSystemInfo(QString& text);

// --- Crash report -------------------------------------------------------------
void pfSendErrorReport();
void pfReadSessionInfo(const QString& folder);
void pfWriteErrorReport();
QString pfFlattenText(const QString& text);
// The lines of the call tree that the dialog lists and the report prints: the stack
// snapshot as Call lines, the error, then each remote entry with its error.
QStringList CallTreeLines();
// The net utility's command text for the current report, exactly as handed over.
QString NetUtilityCommandText();
// Starts the net utility (tests observe the call instead).
using ProgramStarter = std::function<void(const QString& program, const QStringList& arguments)>;
void SetProgramStarterForTesting(ProgramStarter starter);

// --- Deliberate end -----------------------------------------------------------
// Work that must run on every road that ends the program, the deliberate end included.
void AddExitHook(std::function<void()> hook);
// The end after an error nobody handled, or the fatal rule: a message with the number and
// description, logs flushed, the exit hooks, then the process ends with a non-zero status.
[[noreturn]] void EndAfterError(const rt::RuntimeError& error);
// Ends at once without a message: the exit hooks, then the status given.
[[noreturn]] void EndNow(int status);

}  // namespace errortrap
