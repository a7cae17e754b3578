/*
 * Reads one value from the machine registry and turns its bytes into a Qt value according to the
 * type stored with it. Both readers take the same path: open the key, query into a first buffer,
 * cut the data to the reported length, then convert by type. They share no state and differ in how
 * they answer trouble: one hands back the caller's default, the other empties the caller's text
 * and returns false.
 */
#include "about/RegistryReaders.h"

#include "platform/registry/MachineHive.h"
#include "platform/runtime/Cp1252.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QtGlobal>
#include <algorithm>

namespace about {

namespace {

constexpr uint32_t kFirstBuffer = 1024;
constexpr int kExpandBuffer = 0x7FFF;

}  // namespace

QVariant GetRegistryValue(uint32_t hKey, const QString& KeyName, const QString& ValueName, const QVariant& DefaultValue)
{
    registry::MachineKey key;
    if (registry::OpenMachineKey(hKey, KeyName, registry::KEY_READ, key) != registry::ERROR_SUCCESS)
        return DefaultValue;
    uint32_t type = registry::REG_NONE;
    uint32_t length = kFirstBuffer;
    QByteArray data;
    // On ERROR_MORE_DATA the first call has left the needed size in length, and that becomes the
    // buffer size of the second.
    if (key.QueryValue(ValueName, kFirstBuffer, type, data, length) == registry::ERROR_MORE_DATA)
        key.QueryValue(ValueName, length, type, data, length);
    data = data.left(length);
    switch (type) {
    case registry::REG_SZ:
    case registry::REG_EXPAND_SZ:
        // The last byte is dropped as the terminator without a look at it; the clamp keeps the
        // length from becoming -1 when there is no data.
        return rt::FromCp1252(data.left(std::max<qsizetype>(0, data.size() - 1)));
    case registry::REG_MULTI_SZ:
        return rt::FromCp1252(data.left(std::max<qsizetype>(0, data.size() - 2)));
    case registry::REG_DWORD: {
        // The buffer beyond shorter data is zeros.
        const QByteArray four = (data + QByteArray(4, '\0')).left(4);
        // The step through unsigned char matters where char is signed: a byte FF would otherwise
        // widen to FFFFFFFF and swamp the higher bytes. Bytes 01 02 00 00 give 1 + 2 * 256 = 513,
        // and four bytes FF give -1.
        const auto b = [&four](int i) { return static_cast<uint32_t>(static_cast<unsigned char>(four[i])); };
        return static_cast<qint32>(b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24);
    }
    case registry::REG_BINARY:
        return data;
    default:
        return DefaultValue;
    }
}

bool GetKeyValue(uint32_t KeyRoot, const QString& KeyName, const QString& SubKeyRef, QString& KeyVal)
{
    registry::MachineKey key;
    if (registry::OpenMachineKey(KeyRoot, KeyName, registry::KEY_READ, key) != registry::ERROR_SUCCESS) {
        KeyVal.clear();
        return false;
    }
    uint32_t type = registry::REG_NONE;
    uint32_t length = kFirstBuffer;
    QByteArray data;
    // No second try: a value longer than the buffer fails.
    if (key.QueryValue(SubKeyRef, kFirstBuffer, type, data, length) != registry::ERROR_SUCCESS) {
        KeyVal.clear();
        return false;
    }
    QByteArray trimmed = data.left(length);
    if (!trimmed.isEmpty() && trimmed.back() == '\0')
        trimmed.chop(1);
    switch (type) {
    case registry::REG_SZ:
        KeyVal = rt::FromCp1252(trimmed);
        break;
    case registry::REG_EXPAND_SZ: {
        const auto expanded = registry::ExpandEnvironmentStrings(trimmed, kExpandBuffer);
        KeyVal = rt::FromCp1252(expanded && !expanded->isEmpty() ? *expanded : trimmed);
        break;
    }
    case registry::REG_DWORD: {
        QString digits;
        for (qsizetype i = trimmed.size() - 1; i >= 0; --i)
            digits += QString::number(static_cast<unsigned char>(trimmed[i]), 16).toUpper();
        KeyVal = QStringLiteral("&h") + KeyVal + digits;
        break;
    }
    default:
        break;
    }
    return true;
}

}  // namespace about
