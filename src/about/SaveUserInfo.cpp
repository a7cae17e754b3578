#include "about/SaveUserInfo.h"

#include "errortrap/DavuZedi.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Numbers.h"
#include "platform/runtime/Paths.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Strings.h"
#include "util/PackageFile.h"
#include "util/SmallUtils.h"
#include "util/UtilState.h"

#include <QFile>
#include <QFileInfo>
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
    const QString package = PackageFile();
    line(QStringLiteral("Version:"), GetFieldFromPackage(package, QStringLiteral("$version")));
    line(QStringLiteral("Package info:"), GetFieldFromPackage(package, QStringLiteral("$Package")));
    line(QStringLiteral("------EOD------"), {});
    return rt::ToCp1252(text);
}

void SaveUserInfoToFile(const QString& strInfoFile)
{
    if (strInfoFile.isEmpty())
        return;
    const QString path = rt::NativePath(strInfoFile);
    // Written anew, never appended to; a link in its place is removed, not written through.
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0)
        QFile::remove(path);
    QByteArray content;
    try {
        content = UserInfoFileContent();
    } catch (const rt::RuntimeError&) {
        return;
    }
    rt::AtomicWriteFile(path, content);
}

}  // namespace about
