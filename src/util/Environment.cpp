#include "util/Environment.h"

#include "platform/kernel/Kernel.h"
#include "platform/runtime/App.h"
#include "platform/runtime/Numbers.h"
#include "platform/runtime/Paths.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Strings.h"
#include "session/SessionSeam.h"
#include "util/DiagnosticLog.h"
#include "util/UtilState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace util {

namespace {

int16_t LevelOf(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return 0;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? -1 : 0;
    case QMetaType::QString:
        return rt::CInt(QStringView(value.toString()));
    default:
        break;
    }
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok)
        rt::Raise(13, QStringLiteral("InitializeEXERequired"));
    return rt::CInt(number);
}

// The parent of the program folder; "/" for a program directly below the root.
QString InstallRootFor(const QString& programFolder)
{
    const QString folder = QDir::cleanPath(programFolder);
    const qsizetype slash = folder.lastIndexOf(QLatin1Char('/'));
    if (slash > 0)
        return folder.left(slash);
    if (slash == 0)
        return QStringLiteral("/");
    return folder;
}

// At least one ordinary file that is not hidden.
bool HoldsAFile(const QString& folder)
{
    return !QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty();
}

void WriteFailedCheck(const kernel::FailedCheck& check)
{
    QString text = QStringLiteral("Assertion failed: ") + check.source + QStringLiteral(": ") + check.message;
    // One record per line in the log.
    text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    WriteToLogFile(text);
}

}  // namespace

void InitializeEXERequired(int16_t /*unused*/, int32_t displayLevel, const QVariant& logLevel,
                           const QStringList& arguments)
{
    UtilState& s = Util();

    // Never a folder shared by all users; private, as logs and local copies go below it.
    s.strDataFolder = rt::DataFolder();
    rt::EnsurePrivateFolder(s.strDataFolder);
    kernel::Asserter().SetSink(&WriteFailedCheck);

    s.strDisabledForms = QStringList{QString()};
    s.strDisabledFormsExcept = QStringList{QString()};
    s.strFormFeed = QString(QChar(12));

    s.intStatusDisplayLevel = rt::CInt(static_cast<double>(displayLevel));
    s.intStatusLogLevel = LevelOf(logLevel);
    if (IsLoggingOnFilePresent()) {
        s.intStatusDisplayLevel = 9;
        s.intStatusLogLevel = 9;
    }

    SetControlCenterPath();

    s.strInstallRoot = InstallRootFor(rt::App().Path);

    // The settings server's own program hands the command line over itself.
    if (!rt::LCase(rt::App().EXEName).contains(QLatin1String("zrvrqm")))
        kernel::CommandLineParms().Parse(arguments);
}

void SetControlCenterPath()
{
    try {
        const QString base = InstallRootFor(rt::App().Path);
        const QFileInfo info(rt::FindAnyCase(base, QStringLiteral("zrvcontrolcenter")));
        if (!info.isAbsolute() || !info.isDir())
            return;
        // A folder others could write into would let them run anything as this user.
        if (info.permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther))
            return;
        const QString folder = info.canonicalFilePath();
        if (folder.isEmpty() || folder.contains(QLatin1Char(':')) || !HoldsAFile(folder))
            return;

        const QByteArray entry = QFile::encodeName(folder);
        const QByteArray path = qgetenv("PATH");
        if (path.split(':').contains(entry))
            return;
        // An empty PATH element would mean the current folder: no ":" without an old PATH.
        qputenv("PATH", path.isEmpty() ? entry : entry + ':' + path);
    } catch (...) {
    }
}

QString GetCommandLineParm(const QString& strParmName, const QString& strDefault, bool booAllowBlanks)
{
    try {
        QString name = strParmName;
        if (rt::InStr(name, u"=") == 0)
            name += QLatin1Char('=');
        const QString& line = kernel::CommandLineParms().WholeLine();
        const qsizetype found = rt::InStr(rt::LCase(line), rt::LCase(name));
        if (found == 0)
            return strDefault;
        const qsizetype start = found + name.size();
        // The value ends at the first "," (or blank) from its own first character on, so
        // an empty value never takes in the next pair.
        qsizetype end = rt::InStr(start, line, u",");
        if (!booAllowBlanks) {
            const qsizetype blank = rt::InStr(start, line, u" ");
            if (blank != 0 && (end == 0 || blank < end))
                end = blank;
        }
        return end == 0 ? rt::Mid(line, start) : rt::Mid(line, start, end - start);
    } catch (...) {
        return strDefault;
    }
}

void SetUserFilesFolder()
{
    UtilState& s = Util();
    const QString userFiles = rt::JoinPath(s.strDataFolder, QStringLiteral("UserFiles"));
    s.strUserFilesFolder = userFiles;
    session::SessionServices* zrv = session::gZRVClass;
    if (!zrv)
        return;
    const QString server = rt::RTrim(zrv->strServer());
    const QString port = rt::RTrim(zrv->strPort());
    const QString user = rt::RTrim(zrv->strUserName());
    // Values from the session become folder names: no separators, no "." or "..".
    const QString serverFolder = rt::CleanNamePart(QStringLiteral("SVR.") + server + QStringLiteral(".PORT.") + port);
    const QString userFolder = user.isEmpty() ? QString() : rt::CleanNamePart(user);
    s.strUserFilesFolder = rt::JoinPath(rt::JoinPath(userFiles, serverFolder), userFolder);
}

}  // namespace util
