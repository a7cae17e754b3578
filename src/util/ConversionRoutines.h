#pragma once
// Small conversions other parts of the program lean on: the host's big-endian binary
// fields, a never-failing whole-number reading of a stored setting, the source label
// of assertion checks, and whether a file exists with some content.

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <cstdint>

namespace util {

// modConvertionRoutines

// The big-endian integer in the first bytes of a host record field: with numbytes 4 a
// signed 32-bit value, with any other numbytes a signed 16-bit value widened with its
// sign. Bytes beyond the field are ignored; missing bytes count as blanks (32).
int32_t HPComptoIntelLong(int16_t numbytes, const QByteArray& datain);

// "<program>.<typeName>.<member>"; the member part is left out when it is blank
// (it is used untrimmed otherwise).
QString JoinTypeAndMember(const QString& typeName, const QString& member);

// modZRVEXERequired

// The value's default text read as a number ("." decimal, "," thousands) and rounded to
// a whole number, halves to even; 0 for anything that is not a number or does not fit
// 32 bits. Never raises.
int32_t SafeCLng(const QVariant& value);

// True when the path names a regular file longer than 0 bytes. The name is taken as
// given, in its exact case: callers looking for a file that people put in place find its
// name first. Never raises.
bool TheFileExists(const QString& filename);

}  // namespace util
