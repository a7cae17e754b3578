#include "platform/registry/Registry.h"

#include "platform/runtime/Paths.h"
#include "platform/runtime/RuntimeError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <functional>
#include <vector>

namespace registry {

namespace {

const QString kSource = QStringLiteral("Registry");

// A name as it is stored: case-folded, then every byte of its UTF-8 form other than
// a-z, 0-9, "_", "." and "-" written as "X" and two upper-case hex digits. Folded names
// hold no upper-case letters, so the form is unambiguous and holds no character that
// QSettings or the INI syntax treats specially. The empty name is "X".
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

// Writes the change to disk. QSettings keeps one copy of a file per process, so a change
// that did not reach the disk is undone there too: later reads must not see it.
void Commit(QSettings& settings, const std::function<void()>& undo)
{
    settings.sync();
    if (settings.status() == QSettings::NoError)
        return;
    undo();
    RaiseWriteFailure(settings.fileName());
}

void RemovePath(const QString& path, bool isGroup)
{
    QSettings settings(RegistryFile(), QSettings::IniFormat);
    bool present = false;
    if (isGroup) {
        settings.beginGroup(path);
        present = !settings.allKeys().isEmpty();
        settings.endGroup();
    } else {
        present = settings.contains(path);
    }
    if (!present)
        return;
    std::vector<std::pair<QString, QVariant>> removed;
    const QStringList keys = isGroup ? [&] {
        settings.beginGroup(path);
        QStringList inside = settings.allKeys();
        settings.endGroup();
        for (QString& k : inside)
            k = path + QLatin1Char('/') + k;
        return inside;
    }() : QStringList{path};
    for (const QString& k : keys)
        removed.emplace_back(k, settings.value(k));
    settings.remove(path);
    Commit(settings, [&] {
        for (const auto& [k, v] : removed)
            settings.setValue(k, v);
    });
}

}  // namespace

QString RegistryFile() { return rt::FindAnyCase(rt::DataFolder(), QStringLiteral("registry.ini")); }

QString GetSetting(const QString& app, const QString& section, const QString& key, const QString& defaultValue)
{
    QSettings settings(RegistryFile(), QSettings::IniFormat);
    const QVariant stored = settings.value(KeyPath(app, section, key));
    if (!stored.isValid())
        return defaultValue;
    return stored.toString();
}

void SaveSetting(const QString& app, const QString& section, const QString& key, const QString& value)
{
    const QString folder = rt::DataFolder();
    if (!QDir(folder).exists() && !rt::EnsurePrivateFolder(folder))
        RaiseWriteFailure(folder);
    // A file that is there but cannot be read is left alone: a write now would not know the
    // values it holds, and the undo of a failed write would reach the disk as their removal.
    const QString file = RegistryFile();
    const QFileInfo info(file);
    if (info.exists()) {
        QFile probe(file);
        if (info.isDir() || !probe.open(QIODevice::ReadOnly))
            RaiseWriteFailure(file);
    }
    QSettings settings(file, QSettings::IniFormat);
    // Always a QString: QSettings then quotes commas, doubles a leading "@" and escapes
    // line ends, so the text comes back as written.
    const QString path = KeyPath(app, section, key);
    const QVariant previous = settings.value(path);
    settings.setValue(path, value);
    Commit(settings, [&] {
        if (previous.isValid())
            settings.setValue(path, previous);
        else
            settings.remove(path);
    });
}

void DeleteSetting(const QString& app, const QString& section) { RemovePath(SectionPath(app, section), true); }

void DeleteSetting(const QString& app, const QString& section, const QString& key)
{
    RemovePath(KeyPath(app, section, key), false);
}

}  // namespace registry
