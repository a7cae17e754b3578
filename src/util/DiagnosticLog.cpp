#include "util/DiagnosticLog.h"

#include "util/ConversionRoutines.h"

#include "platform/runtime/App.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Numbers.h"
#include "platform/runtime/Paths.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Strings.h"
#include "util/Environment.h"
#include "util/ProcessLookup.h"
#include "util/SmallUtils.h"
#include "util/UtilState.h"

#include <QDateTime>
#include <QFileInfo>

namespace util {

namespace {

constexpr int64_t kProcessCheckIntervalMs = 60 * 1000;

ProcessRunningCheck& ProcessCheck()
{
    static ProcessRunningCheck check;
    return check;
}

bool WinMineRunning()
{
    const QString name = QStringLiteral("WinMine");
    const ProcessRunningCheck& check = ProcessCheck();
    return check ? check(name) : IsProcessRunning(name, static_cast<int32_t>(name.size()));
}

// Only when missing: an existing folder keeps the permissions its owner gave it.
void MakeFolderIfMissing(const QString& path)
{
    if (!QFileInfo(path).isDir())
        rt::EnsurePrivateFolder(path);
}

QString ProgramBaseName()
{
    const QString& exe = rt::App().EXEName;
    const qsizetype dot = exe.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? exe.left(dot) : exe;
}

// The log folder is shared with people and other programs: any case is used.
QString LogFolder()
{
    UtilState& s = Util();
    if (!s.strLogFolder.isEmpty())
        return s.strLogFolder;
    const QString found = rt::FindAnyCase(s.strDataFolder, QStringLiteral("Log"));
    if (QFileInfo(found).isDir())
        s.strLogFolder = found;
    return found;
}

void FirstCall()
{
    UtilState& s = Util();
    try {
        // Never folders relative to wherever the process happens to stand.
        if (IsBlank(s.strDataFolder))
            s.strDataFolder = rt::DataFolder();
        MakeFolderIfMissing(s.strDataFolder);
        MakeFolderIfMissing(rt::JoinPath(s.strDataFolder, QStringLiteral("UserFiles")));
        rt::FindOrCreateFolderAnyCase(s.strDataFolder, QStringLiteral("Log"));
    } catch (...) {
    }
    s.booLogStarted = true;
    try {
        if (rt::UCase(GetCommandLineParm(QStringLiteral("ZRVLOG"), QStringLiteral("N"), false)) == QLatin1String("Y"))
            s.booLoggingOn = true;
    } catch (...) {
    }
    // The process list is looked at further on in this same call; one walk is enough.
}

void LookAtProcesses()
{
    UtilState& s = Util();
    const int64_t now = rt::MonotonicMs();
    if (s.booProcessChecked && now <= s.lngNextProcessCheckMs)
        return;
    s.booProcessChecked = true;
    s.lngNextProcessCheckMs = now + kProcessCheckIntervalMs;
    // Logging never goes off again, so once on there is nothing left to find out.
    if (!s.booLoggingOn && WinMineRunning())
        s.booLoggingOn = true;
}

QString Stamp(const QDateTime& now)
{
    const QDate d = now.date();
    const QTime t = now.time();
    auto two = [](int n) { return PadWithZeros(QString::number(n), 2); };
    return QString::number(d.year()) + two(d.month()) + two(d.day()) + QLatin1Char('_') + two(t.hour())
        + two(t.minute()) + two(t.second());
}

void WriteLine(const QString& message, const QDateTime& now)
{
    UtilState& s = Util();
    const QString path = rt::JoinPath(LogFolder(), ProgramBaseName() + QLatin1Char('_') + s.strLogStamp
                                                       + QStringLiteral(".log"));
    const QTime t = now.time();
    // The same single-precision seconds since midnight as the runtime's Timer.
    const float timer = static_cast<float>(t.msecsSinceStartOfDay()) / 1000.0f;
    ++s.lngLogLineCount;
    const QString text = QString::fromLatin1(rt::Str(timer)) + QStringLiteral("<>")
        + t.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("<Line>") + QString::number(s.lngLogLineCount)
        + QStringLiteral("<M>") + message + QStringLiteral("<");
    QByteArray record;
    record.reserve(text.size() + 4);
    record.append('"').append(rt::ToCp1252(text)).append('"').append("\r\n");
    if (!rt::AppendToFile(path, record)) {
        --s.lngLogLineCount;
        throw rt::RuntimeError(75, QStringLiteral("WriteToLogFile"), rt::ErrorText(75) + QStringLiteral(": ") + path);
    }
}

}  // namespace

void SetProcessRunningCheck(ProcessRunningCheck check) { ProcessCheck() = std::move(check); }

QString PadWithZeros(const QString& text, int16_t width)
{
    if (text.size() >= width)
        return text;
    return QString(width - text.size(), QLatin1Char('0')) + text;
}

bool IsLoggingOnFilePresent()
{
    UtilState& s = Util();
    try {
        if (IsBlank(s.strDataFolder))
            s.strDataFolder = rt::DataFolder();
        if (!s.booLoggingOnChecked) {
            s.booLoggingOnChecked = true;
            const QString log = rt::FindAnyCase(s.strDataFolder, QStringLiteral("Log"));
            s.booLoggingOnFound = TheFileExists(rt::FindAnyCase(log, QStringLiteral("LOGGINGON.txt")));
        }
    } catch (...) {
    }
    return s.booLoggingOnFound;
}

void WriteToLogFile(const QString& strMessage)
{
    UtilState& s = Util();
    const bool first = !s.booLogStarted;
    if (first)
        FirstCall();
    // The first call ignores a failing step and goes on with the next; later calls pass
    // a failure to the caller.
    auto step = [first](const auto& work) {
        if (!first) {
            work();
            return;
        }
        try {
            work();
        } catch (...) {
        }
    };
    // One reading of the clock for the stamp and the line, so they agree.
    const QDateTime now = rt::WallNow();

    step([&] {
        if (IsLoggingOnFilePresent()) {
            s.intStatusDisplayLevel = 9;
            s.intStatusLogLevel = 9;
            s.booLoggingOn = true;
        }
    });
    step([&] { LookAtProcesses(); });
    step([&] {
        if (IsBlank(s.strLogStamp))
            s.strLogStamp = Stamp(now);
    });
    step([&] {
        if (s.booLoggingOn)
            WriteLine(strMessage, now);
    });
}

}  // namespace util
