#include "about/SaveUserInfo.h"

#include "about/frmAbout.h"
#include "errortrap/DavuZedi.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Numbers.h"
#include "platform/runtime/Paths.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Strings.h"
#include "util/PackageFile.h"
#include "util/SmallUtils.h"
#include "util/UtilState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QList>
#include <QStringList>
#include <sys/stat.h>

namespace about {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The wait time as a number with its sign position; empty when it is not a number.
QString WaitTimeText(const QString& value)
{
    if (!rt::IsNumeric(QStringView(value)))
        return {};
    return QString::fromLatin1(rt::Str(rt::CDbl(QStringView(value))));
}

}  // namespace

QString GetFieldFromPackage(const QString& strPackageFile, const QString& strSectionKey)
{
    return util::GetPackageSection(strPackageFile, strSectionKey);
}

QString PackageFile() { return util::PackageFilePath(); }

QByteArray UserInfoFileContent()
{
    const errortrap::SessionTexts& s = errortrap::DavuZedi().session;
    QString text;
    const auto line = [&text](const QString& key, const QString& value) { text += key + value + kCrLf; };

    line(QStringLiteral("ZRVPathDataTVNUser:"), util::Util().strUserFilesFolder);
    line(QStringLiteral("FSTstrCID:"), s.strCID);
    line(QStringLiteral("FSTstrPort:"), s.strPort);
    line(QStringLiteral("FSTstrServer:"), s.strServer);
    line(QStringLiteral("FSTstrUserName:"), s.strUserName);
    line(QStringLiteral("FSTstrServerUserName:"), s.strServerUserName);
    line(QStringLiteral("FSTstrUserSite:"), s.strUserSite);
    line(QStringLiteral("FSTstrUserYear:"), s.strUserYear);
    line(QStringLiteral("FSTstrUserDiNo:"), s.strUserDiNo);
    line(QStringLiteral("FSTstrUserDiName:"), s.strUserDiName);
    line(QStringLiteral("FSTstrTVNVersion:"), s.strTVNVersion);
    line(QStringLiteral("FSTstrKeepAliveSeconds:"), s.strKeepAliveSeconds);
    const QString waitTime = WaitTimeText(s.strConnectionWaitTime);
    if (!waitTime.isEmpty())
        line(QStringLiteral("FSTstrConnectionWaitTime:"), waitTime);
    line(QStringLiteral("FSTstrServerDataType:"), s.strServerDataType);
    line(QStringLiteral("------"), {});
    // The about window's captions as they stand; referring to it loads it when needed.
    const frmAbout& box = controls::FormInstance<frmAbout>();
    for (int i : {3, 4, 5, 6, 9, 10, 11, 13, 14})
        line(QStringLiteral("lblabout(%1).Caption:").arg(i), box.lblabout(i)->text());
    const QString package = PackageFile();
    line(QStringLiteral("Version:"), GetFieldFromPackage(package, QStringLiteral("$version")));
    line(QStringLiteral("Package info:"), GetFieldFromPackage(package, QStringLiteral("$Package")));
    line(QStringLiteral("Accvel:"), {});
    const QList<QByteArray>& entries = box.AccvelList();
    for (qsizetype i = 1; i < entries.size(); ++i)
        line(text::EntryLine(entries[i]), {});
    line(QStringLiteral("------EOD------"), {});
    return rt::ToCp1252(text);
}

void SaveUserInfoToFile(const QString& strInfoFile)
{
    if (strInfoFile.isEmpty())
        throw rt::RuntimeError(75, QStringLiteral("SaveUserInfoToFile"), QStringLiteral("No information file named."));
    const QString path = rt::NativePath(strInfoFile);
    // The folder is made when missing: nothing else in the program makes it. Made as the
    // system reads the name, so a ".." after a linked folder makes no look-alike elsewhere.
    const QString folder = QFileInfo(path).path();
    if (!QDir().mkpath(folder))
        throw rt::RuntimeError(76, QStringLiteral("SaveUserInfoToFile"), QStringLiteral("Path not found: ") + folder);
    // Written anew, never appended to; a link in its place is removed, not written through.
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0)
        QFile::remove(path);
    const QByteArray content = UserInfoFileContent();
    QString error;
    // A file that was not written is a failure: the net utility must not start without it.
    if (!rt::AtomicWriteFile(path, content, &error))
        throw rt::RuntimeError(75, QStringLiteral("SaveUserInfoToFile"), error);
}

}  // namespace about
