#pragma once
// The session values a client reads and writes by name, and their kinds.

#include <QByteArray>
#include <QString>
#include <optional>

namespace suited {

enum class PropertyKind { Text, Long, Flag, DateOrTime };

// The kind of a session value's name; none for a name that is not one.
std::optional<PropertyKind> KindOfProperty(const QString& name);

// A value in its stored form: whole numbers as decimal text, flags "1" or "0".
// None when the text does not fit the kind.
std::optional<QByteArray> StoredForm(PropertyKind kind, const QByteArray& text);

}  // namespace suited
