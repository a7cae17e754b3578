#include "about/SaveUserInfo.h"

#include "errortrap/DavuZedi.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Numbers.h"
#include "platform/runtime/Paths.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Strings.h"
#include "util/SmallUtils.h"
#include "util/UtilState.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <sys/stat.h>

namespace about {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Lines split at CR LF, CR or LF; a final line break adds no empty line.
QStringList SplitLines(const QString& text)
{
    QStringList lines;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines.append(current);
            current.clear();
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else {
            current.append(c);
        }
    }
    if (!current.isEmpty())
        lines.append(current);
    return lines;
}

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
    try {
        const QFileInfo info(rt::NativePath(strPackageFile));
        // A pipe or device under that name would block the read.
        if (strPackageFile.isEmpty() || !info.isFile())
            return {};
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            return {};

        const QString key = rt::LCase(strSectionKey);
        bool inSection = false;
        QString value;
        for (const QString& line : SplitLines(rt::FromCp1252(bytes))) {
            if (!inSection) {
                inSection = rt::LCase(line).contains(key);
                continue;
            }
            if (line.startsWith(QLatin1Char('$')))
                break;
            if (!util::IsBlank(value))
                value += kCrLf;
            value += line;
        }
        return value;
    } catch (const rt::RuntimeError&) {
        return {};
    }
}

QString PackageFile()
{
    const QString updates = rt::FindAnyCase(util::Util().strDataFolder, QStringLiteral("Updates"));
    return rt::FindAnyCase(updates, QStringLiteral("package.txt"));
}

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
