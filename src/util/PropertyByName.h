#pragma once
// Objects whose properties are read by name at run time (the multi-key object sort reads
// its keys this way).

#include <QString>
#include <QVariant>

namespace util {

class PropertyByName {
public:
    virtual ~PropertyByName() = default;

    // The value of the named property, read with no arguments. Raises rt::RuntimeError
    // (438 when there is no such property, or whatever the property's own code raises).
    virtual QVariant GetProperty(const QString& name) const = 0;

protected:
    PropertyByName() = default;
    PropertyByName(const PropertyByName&) = default;
    PropertyByName& operator=(const PropertyByName&) = default;
};

}  // namespace util
