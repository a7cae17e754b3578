#include "errortrap/DavuZedi.h"
#include "errortrap/ProfileReader.h"

#include "platform/runtime/App.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Events.h"
#include "platform/runtime/Paths.h"
#include "platform/shell/MsgBox.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QString>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>

namespace errortrap {

namespace {

QString DateAndTime(const char* separator)
{
    const QDateTime now = rt::WallNow();
    return now.toString(QStringLiteral("MM-dd-yyyy")) + QLatin1String(separator)
        + now.toString(QStringLiteral("HH:mm:ss"));
}

// A number read from a setting as the old integer conversion did; unreadable text gives 0.
int32_t SettingNumber(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || v < -32768.0 || v > 32767.0)
        return 0;
    return static_cast<int32_t>(std::nearbyint(v));
}

bool SettingOn(const QString& text) { return SettingNumber(text) > 0; }

void ConnectMonitor(State& s)
{
    s.fsMonitorWindow.reset();
    s.fsMonitorPresent = false;
    const QString name = MonitorSocketName();
    if (name.isEmpty())
        return;
    auto socket = std::make_unique<QLocalSocket>();
    socket->connectToServer(name);
    if (!socket->waitForConnected(200))
        return;
    // The monitor sees the call tree and can pause the program: only one of this user's.
    if (!MonitorPeerIsUser(*socket)) {
        socket->abort();
        return;
    }
    s.fsMonitorWindow = std::move(socket);
    s.fsMonitorPresent = true;
}

}  // namespace

QString ProgramBaseName() { return QFileInfo(rt::App().EXEName).completeBaseName(); }

QString pfIniFileName() { return QStringLiteral("FSCLIENT.INI"); }

QString pfVersionLabel()
{
    return QStringLiteral("6.6 (client programs of the suite, built with this toolkit)");
}

QString pfMessage(int number)
{
    switch (number) {
    case 16: return QStringLiteral(" error");
    case 19: return QStringLiteral("Module    ");
    case 20: return DateAndTime(" ") + QStringLiteral(" - start DavuZedi client v") + pfVersionLabel() + QStringLiteral(" data capture");
    case 23: return QStringLiteral("generated error");
    case 24: return QStringLiteral(" - Internal Error Handler");
    case 25: return QStringLiteral("An internal error ");
    case 26: return QStringLiteral(" has occurred in module DAVUZEDI, procedure pfErr(), line ");
    case 27: return QStringLiteral("Error Information");
    case 28: return QStringLiteral("Call Tree & Arguments");
    case 29: return QStringLiteral("System State Information");
    case 30: return QStringLiteral("Procedure");
    case 31: return DateAndTime(" ") + QStringLiteral(" - stop DavuZedi client v") + pfVersionLabel() + QStringLiteral(" data capture");
    case 32: return QStringLiteral("DavuZedi(tm) : Program START");
    case 34: return QStringLiteral("Program Error Intercepted");
    case 35: return QStringLiteral("Line Number ");
    case 36: return QStringLiteral("Error No. ");
    case 37: return QStringLiteral("Description ");
    case 38: return QStringLiteral("Category ");
    case 42: return QStringLiteral("&Continue");
    case 44: return QStringLiteral("&Break to");
    case 61: return QStringLiteral("Source ");
    case 62: {
        const auto& app = rt::App();
        return DavuZedi().fsProgramFolder + QLatin1Char('/') + ProgramBaseName() + QStringLiteral(" ver ")
            + QString::number(app.Major) + QLatin1Char('.') + QString::number(app.Minor) + QLatin1Char('.')
            + QString::number(app.Revision);
    }
    default: return {};
    }
}

bool pfIsBlank(const QString& text)
{
    for (QChar c : text)
        if (c != QLatin1Char(' '))
            return false;
    return true;
}

void pfErr(int number, const QString& procedureName)
{
    // The box of last resort must never fail its caller: a box that cannot be shown is
    // replaced by a plain one, and when that fails too nothing more is tried.
    int32_t line = 100;
    try {
        const QString text = procedureName + QLatin1Char(' ') + pfMessage(23) + QLatin1Char(' ') + QString::number(number)
            + QStringLiteral(", '") + rt::ErrorText(number) + QStringLiteral("', inside DAVUZEDI\r\n");
        line = 110;
        shell::MsgBox(text, shell::Critical | shell::OKOnly, QStringLiteral("DavuZedi") + pfMessage(24));
    } catch (const rt::RuntimeError& e) {
        IgnoringErrors([&] { shell::MsgBox(pfMessage(25) + QString::number(e.Number()) + pfMessage(26) + QString::number(line)); });
    }
}

void fsSTART()
{
    State& s = DavuZedi();
    if (s.fsDisabled != 0 || s.fsStarted)
        return;

    // Until the call stack is ready, a step that fails leaves its defaults or empty values
    // and the next one runs: a bad setting must not stop the trapping from starting.

    // Folders. The log folder is shared with the control centre: any case is used.
    IgnoringErrors([&] { s.fsDataFolder = rt::DataFolder(); });
    IgnoringErrors([&] {
        if (rt::EnsurePrivateFolder(s.fsDataFolder)) {
            const QString log = rt::FindOrCreateFolderAnyCase(s.fsDataFolder, QStringLiteral("Log"));
            s.fsLogFolder = (log.isEmpty() ? rt::JoinPath(s.fsDataFolder, QStringLiteral("Log")) : log) + QLatin1Char('/');
        } else {
            s.fsLogFolder = rt::JoinPath(s.fsDataFolder, QStringLiteral("Log")) + QLatin1Char('/');
        }
    });
    IgnoringErrors([] { rt::DoEvents(); });
    s.fsProgramFolder = rt::App().Path.trimmed();
    while (s.fsProgramFolder.size() > 1 && s.fsProgramFolder.endsWith(QLatin1Char('/')))
        s.fsProgramFolder.chop(1);
    IgnoringErrors([&] { s.fsSettingsFile = rt::FindAnyCase(s.fsProgramFolder, pfIniFileName()); });

    const QString& ini = s.fsSettingsFile;
    IgnoringErrors([&] {
        s.fsCircularLog = GetPrivateProfileString(QStringLiteral("Log File"), QStringLiteral("CircularLog"),
                                                  QStringLiteral("0"), 5, ini).startsWith(QLatin1Char('1'));
    });
    // A name that cannot be a file name (".", "..") is refused: the circular file stays unnamed.
    IgnoringErrors([&] {
        s.fsCircularFile = s.fsLogFolder + rt::CleanNamePart(GetPrivateProfileString(
            QStringLiteral("CircularLog"), QStringLiteral("FileName"), QStringLiteral("circ0001.log"), 128, ini));
    });
    if (s.fsCircularLog) {
        IgnoringErrors([&] {
            s.fsRecordSize = SettingNumber(GetPrivateProfileString(QStringLiteral("CircularLog"),
                                                                   QStringLiteral("RecordSize"), QStringLiteral("512"), 128, ini));
        });
        IgnoringErrors([&] {
            s.fsMaxRecords = SettingNumber(GetPrivateProfileString(QStringLiteral("CircularLog"),
                                                                   QStringLiteral("MaxRecords"), QStringLiteral("100"), 128, ini));
        });
        // Out-of-range sizes would write garbage or nothing; keep the file bounded and useful.
        if (s.fsRecordSize < 3 || s.fsRecordSize > 32767)
            s.fsRecordSize = 512;
        if (s.fsMaxRecords < 1)
            s.fsMaxRecords = 100;
        IgnoringErrors([] { OpenCircularLog(); });
    }

    for (auto& entry : s.fsCallStack)
        entry = StackEntry{};
    s.fsStartTimes.fill(0);
    s.fsIndentChar = QStringLiteral("\t");
    s.fsLineEnd = QStringLiteral("\r\n");
    s.fsStarted = true;
    s.fsTimeFormat = QStringLiteral("00000.0000");
    IgnoringErrors([&] { s.fsCallStack0 = pfMessage(32) + QStringLiteral(" <") + DateAndTime(", ") + QLatin1Char('>'); });

    // From here a failure is the module's own: its internal box says so, and the start ends
    // there. What was set stays, and since the module counts as started it is not repeated.
    try {
        if (QFileInfo::exists(ini)) {
            s.fsForceSystemInfo = SettingOn(GetPrivateProfileString(QStringLiteral("preferences"),
                                                                    QStringLiteral("Force System Info"), {}, 8, ini));
            s.fsWriteToDisk = SettingOn(GetPrivateProfileString(QStringLiteral("log file"), QStringLiteral("Write To Disk"), {}, 8, ini));
            if (s.fsWriteToDisk)
                s.fsPlainLogFile = s.fsLogFolder + QStringLiteral("guierrplainx1.log");
            s.fsCaptureToDisk = SettingOn(GetPrivateProfileString(QStringLiteral("log file"), QStringLiteral("Capture To Disk"), {}, 8, ini));
            s.fsIncludeResources = SettingNumber(GetPrivateProfileString(QStringLiteral("include"), QStringLiteral("Resources"), QStringLiteral("1"), 2, ini));
            s.fsIncludeMemory = SettingNumber(GetPrivateProfileString(QStringLiteral("include"), QStringLiteral("Memory"), QStringLiteral("1"), 2, ini));
            s.fsIncludeArguments = SettingNumber(GetPrivateProfileString(QStringLiteral("include"), QStringLiteral("Arguments"), QStringLiteral("1"), 2, ini));
            s.fsIncludeUser = SettingNumber(GetPrivateProfileString(QStringLiteral("include"), QStringLiteral("User"), QStringLiteral("1"), 2, ini));
        }

        s.fsLinePrefix = QLatin1Char('[') + ProgramBaseName() + QStringLiteral("] ");
        s.fsStartTimes[0] = rt::MonotonicMs();
        ConnectMonitor(s);
        pfWriteLog(s.fsLinePrefix + pfMessage(20) + s.fsLineEnd);
    } catch (const rt::RuntimeError& e) {
        pfErr(e.Number(), QStringLiteral("fsSTART()"));
        return;
    }

    // The source name that errors raised inside this program carry.
    s.fsOwnSource = rt::App().Title;
}

}  // namespace errortrap
