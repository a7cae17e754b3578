#pragma once
// Reads a value from a private profile file: "[section]" headers and "key=value" lines,
// names matched without regard to case, the default for a missing file, section or key.
// As with a fixed buffer, at most bufferSize - 1 characters arrive.

#include <QString>

namespace errortrap {

QString GetPrivateProfileString(const QString& section, const QString& key, const QString& defaultValue,
                                int bufferSize, const QString& fileName);

}  // namespace errortrap
