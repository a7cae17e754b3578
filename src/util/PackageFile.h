#pragma once
// The suite's package file "package.txt" in the data folder's "Updates" folder (both
// found whatever their case), read by the captions, the session and the about box.

#include <QString>

namespace util {

QString PackageFilePath();

// The lines after the first line that holds `key` (ignoring case) up to the next line
// starting with "$", joined by CR LF; empty when the file or the key is missing.
QString GetPackageSection(const QString& path, const QString& key);

}  // namespace util
