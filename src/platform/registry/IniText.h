#pragma once
// The registry file's text: an INI file with one group per application and keys of the
// form "section\key", values as QSettings' INI format writes and reads them, so a file
// written by either stays readable by both. Everything is read and written whole, so a
// read that failed is never taken for an empty file.

#include <QByteArray>
#include <QMap>
#include <QString>

namespace registry {

// Value by path "group/rest", the path as stored (a key outside any group has no "/").
using IniValues = QMap<QString, QString>;

// The values the text holds. Lines that are not values are skipped; a later value of a
// path replaces an earlier one.
IniValues ParseIni(const QByteArray& text);

// The text of the values, grouped by their first path part, keys and values escaped.
QByteArray FormatIni(const IniValues& values);

}  // namespace registry
