/*
 * Answers lookups in a read-only store of machine-wide values kept as text. OpenMachineKey reads
 * the whole file, gathers the values of the one key asked for and hands them to the MachineKey;
 * QueryValue then works on that copy without touching the disk. A key never opened holds no
 * values, so its queries find nothing. ExpandEnvironmentStrings stands apart and works on the text
 * passed in.
 */
#include "platform/registry/MachineHive.h"

#include "platform/runtime/App.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Paths.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <cctype>
#include <optional>
#include <utility>

namespace registry {

namespace {

// The hive is a few keys; anything near this size is not one.
constexpr qint64 kMostHiveBytes = 1 << 20;

// A key path as it is compared: case-folded, without separators at either end.
QString KeyId(const QString& path)
{
    QString p = path.toCaseFolded();
    while (p.startsWith(QLatin1Char('\\')))
        p.remove(0, 1);
    while (p.endsWith(QLatin1Char('\\')))
        p.chop(1);
    return p;
}

std::optional<uint32_t> Number(const QByteArray& text)
{
    bool ok = false;
    const qulonglong n = text.startsWith("0x") || text.startsWith("0X") ? text.mid(2).toULongLong(&ok, 16)
                                                                        : text.toULongLong(&ok, 10);
    if (!ok || n > 0xFFFFFFFFull)
        return std::nullopt;
    return static_cast<uint32_t>(n);
}

std::optional<QByteArray> HexData(const QByteArray& text)
{
    if (text == "-")
        return QByteArray();
    // Two blanks in a row in the file give an empty word, which is refused here.
    if (text.isEmpty() || text.size() % 2 != 0)
        return std::nullopt;
    // fromHex skips characters that are not hex digits, so they have to be refused first.
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    return QByteArray::fromHex(text);
}

// The rest of the line after `n` blank-separated words.
QByteArray Tail(const QByteArray& line, int n)
{
    qsizetype at = 0;
    for (int i = 0; i < n; ++i) {
        // Three steps through "value 1 41 My Tool" leave "My Tool", a name that splitting into
        // words would break up.
        at = line.indexOf(' ', at);
        if (at < 0)
            return {};
        ++at;
    }
    return line.mid(at);
}

}  // namespace

QString MachineHiveFile() { return rt::FindAnyCase(rt::App().Path, QString::fromLatin1(kMachineHiveFileName)); }

int32_t MachineKey::QueryValue(const QString& name, uint32_t capacity, uint32_t& type, QByteArray& data,
                               uint32_t& length) const
{
    const auto found = values_.find(name.toCaseFolded());
    if (found == values_.end())
        return ERROR_FILE_NOT_FOUND;
    type = found->second.type;
    // Set before the size test, so a caller without enough room learns how much is needed.
    length = static_cast<uint32_t>(found->second.data.size());
    if (length > capacity)
        return ERROR_MORE_DATA;
    data = found->second.data;
    return ERROR_SUCCESS;
}

int32_t OpenMachineKey(uint32_t root, const QString& path, uint32_t access, MachineKey& key)
{
    if (root != HKEY_LOCAL_MACHINE)
        return ERROR_INVALID_HANDLE;
    // A placed file: a pipe or a huge file under its name reads as no hive.
    const std::optional<QByteArray> hive = rt::ReadPlacedFile(MachineHiveFile(), kMostHiveBytes);
    if (!hive)
        return ERROR_FILE_NOT_FOUND;
    const QString wanted = KeyId(path);
    bool inKey = false;
    bool found = false;
    uint32_t granted = KEY_READ;
    std::map<QString, HiveValue> values;
    for (QByteArray line : hive->split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.startsWith("key ")) {
            // Decided anew at each key line, so repeated sections of one path add up, the later
            // mask or value winning.
            inKey = KeyId(rt::FromCp1252(line.mid(4))) == wanted;
            found = found || inKey;
            continue;
        }
        if (!inKey)
            continue;
        if (line.startsWith("access ")) {
            if (const auto mask = Number(line.mid(7).trimmed()))
                granted = *mask;
        } else if (line.startsWith("value ")) {
            const QList<QByteArray> words = line.split(' ');
            // An empty name still needs the blank after the data, which makes a fourth, empty
            // word.
            if (words.size() < 4)
                continue;
            const auto type = Number(words[1]);
            const auto data = HexData(words[2]);
            if (!type || !data)
                continue;
            values[rt::FromCp1252(Tail(line, 3)).toCaseFolded()] = HiveValue{*type, *data};
        }
    }
    if (!found)
        return ERROR_FILE_NOT_FOUND;
    // Tested after the loop, as the access line may stand anywhere under its key. KEY_ALL_ACCESS
    // asked of a key granting KEY_READ leaves 0xD0026, so it is denied.
    if ((access & ~granted) != 0)
        return ERROR_ACCESS_DENIED;
    // Reached only on success; a failed open leaves the key's earlier values alone.
    key.values_ = std::move(values);
    return ERROR_SUCCESS;
}

std::optional<QByteArray> ExpandEnvironmentStrings(const QByteArray& text, int capacity)
{
    QByteArray out;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype close = text.at(i) == '%' ? text.indexOf('%', i + 1) : -1;
        if (close > i + 1) {
            const QByteArray name = text.mid(i + 1, close - i - 1);
            if (qEnvironmentVariableIsSet(name.constData())) {
                // The inserted bytes are not scanned again, so a "%" in them stays.
                out += qgetenv(name.constData());
                i = close + 1;
                continue;
            }
            // Not set: the reference stays, and its closing "%" may open the next one.
            out += text.mid(i, close - i);
            // With "none" not set and HOME set, %none%HOME% gives "%none" and then the value of
            // HOME.
            i = close;
            continue;
        }
        out += text.at(i);
        ++i;
    }
    if (out.size() + 1 > capacity)
        return std::nullopt;
    return out;
}

}  // namespace registry
