#include "platform/registry/Registry.h"

#include "platform/registry/IniText.h"

#include "platform/runtime/Paths.h"
#include "platform/runtime/RuntimeError.h"

#include <QDir>
#include <QFileInfo>
#include <functional>
#include <optional>

namespace registry {

namespace {

const QString kSource = QStringLiteral("Registry");
const QString kFileName = QStringLiteral("registry.ini");

// Far above what the program's own settings come to.
constexpr qint64 kMostRegistryBytes = 16 << 20;

// A name as it is stored: case-folded, then every byte of its UTF-8 form other than
// a-z, 0-9, "_", "." and "-" written as "X" and two upper-case hex digits. Folded names
// hold no upper-case letters, so the form is unambiguous and holds no character that
// the INI syntax treats specially. The empty name is "X".
QString EncodeName(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("X");
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray bytes = name.toCaseFolded().toUtf8();
    QString out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '_' || b == '.' || b == '-') {
            out += QLatin1Char(c);
        } else {
            out += QLatin1Char('X');
            out += QLatin1Char(hex[b >> 4]);
            out += QLatin1Char(hex[b & 0xF]);
        }
    }
    return out;
}

QString SectionPath(const QString& app, const QString& section)
{
    return EncodeName(app) + QLatin1Char('/') + EncodeName(section);
}

QString KeyPath(const QString& app, const QString& section, const QString& key)
{
    return SectionPath(app, section) + QLatin1Char('/') + EncodeName(key);
}

[[noreturn]] void RaiseWriteFailure(const QString& why)
{
    throw rt::RuntimeError(75, kSource, QStringLiteral("Cannot write the registry file: ") + why);
}

// What the file held when it was last read or written whole, by this process. A read that
// fails stands for these values, never for an empty file.
struct LastGood {
    QString file;
    IniValues values;
};

LastGood& Kept()
{
    static LastGood kept;
    return kept;
}

void Keep(const QString& file, const IniValues& values)
{
    Kept().file = file;
    Kept().values = values;
}

// The file's values: none when there is no file; nothing (and `why` says why) when it is
// there but cannot be read.
std::optional<IniValues> ReadFile(const QString& file, QString* why)
{
    const QFileInfo info(file);
    if (!info.exists()) {
        if (!info.isSymLink())
            return IniValues();
        // A link to a file not made yet holds no settings; the first write makes that file.
        // A loop, or a folder on the way that is not there, cannot be written: told.
        const std::optional<QString> end = rt::WrittenFile(file, why);
        if (!end)
            return std::nullopt;
        if (!QFileInfo::exists(*end))
            return IniValues();
    }
    if (info.isDir()) {
        *why = file + QStringLiteral(" is a folder");
        return std::nullopt;
    }
    // Someone may put a pipe or a huge file under the name: neither blocks nor is read.
    const std::optional<QByteArray> text = rt::ReadPlacedFile(file, kMostRegistryBytes, why);
    if (!text)
        return std::nullopt;
    IniValues values = ParseIni(*text);
    Keep(file, values);
    return values;
}

// Reads the file, lets `change` work on its values and puts the result on disk as a
// whole, through a temporary file renamed over it. Error 75 when the file cannot be read
// (nothing is written then) or the new one cannot be put in place (the old one stays).
// `change` answers false when there is nothing to write.
void Rewrite(const std::function<bool(IniValues&)>& change)
{
    const QString file = RegistryFile();
    QString why;
    std::optional<IniValues> values = ReadFile(file, &why);
    if (!values)
        RaiseWriteFailure(why);
    if (!change(*values))
        return;
    const QString folder = rt::DataFolder();
    if (!QDir(folder).exists() && !rt::EnsurePrivateFolder(folder))
        RaiseWriteFailure(folder);
    if (!rt::AtomicWriteFile(file, FormatIni(*values), &why))
        RaiseWriteFailure(file + QStringLiteral(": ") + why);
    Keep(file, *values);
}

void RemovePath(const QString& path, bool isGroup)
{
    Rewrite([&](IniValues& values) {
        const QString prefix = path + QLatin1Char('/');
        bool removed = false;
        for (auto it = values.begin(); it != values.end();) {
            if (it.key() == path || (isGroup && it.key().startsWith(prefix))) {
                it = values.erase(it);
                removed = true;
            } else {
                ++it;
            }
        }
        return removed;
    });
}

}  // namespace

QString RegistryFile() { return rt::FindAnyCase(rt::DataFolder(), kFileName); }

QString GetSetting(const QString& app, const QString& section, const QString& key, const QString& defaultValue)
{
    const QString file = RegistryFile();
    QString why;
    std::optional<IniValues> values = ReadFile(file, &why);
    const IniValues& from = values ? *values : Kept().file == file ? Kept().values : IniValues();
    const auto found = from.constFind(KeyPath(app, section, key));
    return found == from.cend() ? defaultValue : found.value();
}

void SaveSetting(const QString& app, const QString& section, const QString& key, const QString& value)
{
    const QString path = KeyPath(app, section, key);
    Rewrite([&](IniValues& values) {
        values.insert(path, value);
        return true;
    });
}

void DeleteSetting(const QString& app, const QString& section) { RemovePath(SectionPath(app, section), true); }

void DeleteSetting(const QString& app, const QString& section, const QString& key)
{
    RemovePath(KeyPath(app, section, key), false);
}

}  // namespace registry
