// Files that people or other programs put in place, whatever they hold: the registry file,
// a settings file, the session file and the package file.
//   registry: a value read is the one the file holds (or the default); a value written
//     over a damaged file reads back exactly, and every other value the program can read stays;
//   settings file: a value comes from the file or is the default, cut to the buffer;
//   session file: each text is what follows its key on one line of the file;
//   package file: a section is lines of the file, none of them a "$" line, joined by CR LF.

#include "FuzzTarget.h"
#include "errortrap/DavuZedi.h"
#include "errortrap/ProfileReader.h"
#include "platform/registry/IniText.h"
#include "platform/registry/Registry.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/RuntimeError.h"
#include "util/PackageFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace {

struct Folder {
    QTemporaryDir dir;
    Folder() {
        // The registry file lives in the data folder: this target's own.
        qputenv("APPDATA", dir.path().toLocal8Bit());
        QDir().mkpath(dir.filePath(QStringLiteral("zrv")));
    }
    QString Put(const QString& name, const QByteArray& bytes) const {
        const QString path = dir.filePath(name);
        QFile file(path);
        fuzz::Check(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size(),
                    "the placed file is written");
        return path;
    }
};

// Names the text itself uses: "[name]" headers and the words before "=", and a few others.
QStringList NamesIn(const QString& text) {
    QStringList names = {QStringLiteral("Default"), QStringLiteral("Server"), QString()};
    static const QRegularExpression pattern(QStringLiteral("\\[([^\\]\\n]{0,40})\\]|^([^=\\n]{1,40})="),
                                            QRegularExpression::MultilineOption);
    auto it = pattern.globalMatch(text);
    while (it.hasNext() && names.size() < 12) {
        const auto match = it.next();
        names << (match.captured(1).isNull() ? match.captured(2) : match.captured(1)).trimmed();
    }
    return names;
}

void Registry(const Folder& folder, const QByteArray& bytes) {
    folder.Put(QStringLiteral("zrv/registry.ini"), bytes);
    const registry::IniValues held = registry::ParseIni(bytes);
    const QString fallback = QStringLiteral("\x01" "default");
    for (const QString& path : held.keys().mid(0, 6)) {
        const QStringList parts = path.split(QLatin1Char('/'));
        if (parts.size() != 3)
            continue;  // values the program never writes
        const QString got = registry::GetSetting(parts[0], parts[1], parts[2], fallback);
        fuzz::Check(got == fallback || held.values().contains(got), "a value read is the file's or the default");
    }
    const QString value = QStringLiteral("a=b;[c]\\d\"e\nf\x7f\u00e9");
    try {
        registry::SaveSetting(QStringLiteral("ZRVTolqa"), QStringLiteral("Default"), QStringLiteral("Fuzz Key"), value);
    } catch (const rt::RuntimeError& error) {
        fuzz::Check(error.Number() == 75, "a write that fails says so");
        return;
    }
    fuzz::Check(registry::GetSetting(QStringLiteral("zrvtolqa"), QStringLiteral("DEFAULT"), QStringLiteral("fuzz key")) ==
                    value,
                "a value written reads back exactly");
    QFile file(registry::RegistryFile());
    fuzz::Check(file.open(QIODevice::ReadOnly), "the registry file is there");
    const registry::IniValues after = registry::ParseIni(file.readAll());
    // Only values in the program's own form (application, section and key) can be read; a
    // damaged file's other lines may come back in another form.
    const auto own = [](const QString& path) {
        const QStringList parts = path.split(QLatin1Char('/'));
        return parts.size() == 3 && !parts.contains(QString());
    };
    QStringList changed;
    for (const QString& path : QStringList(held.keys()) + after.keys())
        if (own(path) && (held.contains(path) != after.contains(path) || held.value(path) != after.value(path)))
            changed << path;
    changed.removeDuplicates();
    fuzz::Check(changed.size() <= 1, "a write changes no other value of the file");
    if (!changed.isEmpty())
        fuzz::Check(after.value(changed.front()) == value, "a write changes only its own value");
}

void SettingsFile(const Folder& folder, const QByteArray& bytes) {
    const QString path = folder.Put(QStringLiteral("FSCLIENT.INI"), bytes);
    const QString text = rt::FromCp1252(bytes);
    const QStringList names = NamesIn(text);
    for (const QString& section : names)
        for (const QString& key : names) {
            for (const int buffer : {0, 1, 8, 255}) {
                const QString got = errortrap::GetPrivateProfileString(section, key, QStringLiteral("fallback"), buffer, path);
                fuzz::Check(got.size() <= qMax(0, buffer - 1), "a value fits the buffer");
                fuzz::Check(got == QStringLiteral("fallback").left(qMax(0, buffer - 1)) || text.contains(got),
                            "a value comes from the file or is the default");
            }
        }
}

void SessionFile(const Folder& folder, const QByteArray& bytes) {
    folder.Put(QStringLiteral("tempinfo.tvi"), bytes);
    errortrap::SessionTexts& texts = errortrap::DavuZedi().session;
    texts = errortrap::SessionTexts();
    errortrap::pfReadSessionInfo(folder.dir.path());
    const QString text = rt::FromCp1252(bytes);
    for (const QString* value : {&texts.strCID, &texts.strPort, &texts.strServer, &texts.strUserName, &texts.strUserSite,
                                 &texts.strServerUserName, &texts.strUserYear, &texts.strUserDiNo, &texts.strUserDiName,
                                 &texts.strTVNVersion, &texts.strServerDataType}) {
        fuzz::Check(!value->contains(QLatin1Char('\n')) && !value->contains(QLatin1Char('\r')),
                    "a session text is on one line");
        fuzz::Check(text.contains(*value), "a session text comes from the file");
    }
}

void PackageFile(const Folder& folder, const QByteArray& bytes) {
    const QString path = folder.Put(QStringLiteral("package.txt"), bytes);
    const QString text = rt::FromCp1252(bytes);
    QStringList keys = NamesIn(text);
    keys << QStringLiteral("$VERSION") << QStringLiteral("[skarnel]");
    for (const QString& key : keys) {
        const QString section = util::GetPackageSection(path, key);
        if (section.isEmpty())
            continue;
        for (const QString& line : section.split(QStringLiteral("\r\n"))) {
            fuzz::Check(!line.startsWith(QLatin1Char('$')), "a section ends before a $ line");
            // Blank lines before the section's first text run into it without a line end.
            fuzz::Check(!line.contains(QLatin1Char('\r')) && !line.contains(QLatin1Char('\n')) &&
                            text.contains(line.trimmed()),
                        "a section is lines of the file");
        }
    }
}

}  // namespace

ZRV_FUZZ_TARGET(PlacedFiles) {
    static const Folder folder;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    Registry(folder, bytes);
    SettingsFile(folder, bytes);
    SessionFile(folder, bytes);
    PackageFile(folder, bytes);
}
