#pragma once
// The per-user registry: text values by application, section and key, kept in one INI
// file in the user's data folder for every application of the suite.
//
// Names ignore case ("Default" and "DEFAULT" are one section) and may hold any character;
// they never change the file's structure. Values come back exactly as written.
// Each write is on disk when the call returns; each read sees what another process wrote.

#include <QString>

namespace registry {

// <data folder>/registry.ini (an existing file of that name in another case is used).
QString RegistryFile();

// The value, or `defaultValue` when it is missing (or the file cannot be read).
QString GetSetting(const QString& app, const QString& section, const QString& key,
                   const QString& defaultValue = {});

// Writes the value; error 75 when it cannot be put on disk.
void SaveSetting(const QString& app, const QString& section, const QString& key, const QString& value);

// Removes one value, or a whole section with all its values. Removing what is not there
// changes nothing. Error 75 when the change cannot be put on disk.
void DeleteSetting(const QString& app, const QString& section);
void DeleteSetting(const QString& app, const QString& section, const QString& key);

}  // namespace registry
