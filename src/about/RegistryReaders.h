#pragma once
// The about box's two readers of the machine registry (platform/registry/MachineHive.h).
// Both open the key with the read rights only, so an ordinary user can read, and both give
// an empty text for a text value without data.

#include <QString>
#include <QVariant>
#include <cstdint>

namespace about {

// A value of any common type, or DefaultValue (an empty value when none is given) when the
// key or the value is missing, refused, or of another type:
//   text (1) and expandable text (2): the data without its last byte, unexpanded (QString)
//   binary (3): exactly the data's bytes (QByteArray)
//   32-bit number (4): its first four bytes, least significant first (qint32)
//   multi-text (7): the data without its last two bytes, separating zeros kept (QString)
// Longer data than the first buffer of 1024 bytes is read with a second query.
QVariant GetRegistryValue(uint32_t hKey, const QString& KeyName, const QString& ValueName,
                          const QVariant& DefaultValue = {});

// A text value into KeyVal: true when it was read. Missing, refused and values of more than
// 1024 bytes give false with KeyVal empty. A terminating zero is dropped when there is
// one; expandable text comes expanded (unexpanded when the expansion fails or is empty);
// a 32-bit number appends its bytes in hexadecimal, last first, behind "&h" and what KeyVal
// held; binary and multi-text leave KeyVal as it was.
bool GetKeyValue(uint32_t KeyRoot, const QString& KeyName, const QString& SubKeyRef, QString& KeyVal);

}  // namespace about
