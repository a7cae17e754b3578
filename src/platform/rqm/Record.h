#pragma once
// The settings server's value objects: a record with named text fields (a rights entry,
// a user-security entry, a master-file record) and an array of values. Both travel on
// the link and can stand in a ZRVCollection like any other object.

#include "platform/kernel/ZRVCollection.h"

#include <QByteArray>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

namespace rqm {

// Fields keep the order in which they were first set; names are compared byte for byte.
class Record : public kernel::KernelObject {
public:
    using Field_t = std::pair<QByteArray, QByteArray>;

    Record() = default;
    Record(std::initializer_list<Field_t> fields);

    // Sets a field, adding it at the end when the name is new.
    void Set(const QByteArray& name, const QByteArray& value);
    bool Has(const QByteArray& name) const;
    // The field's text; 438 when the record has no such field.
    QByteArray Field(const QByteArray& name) const;
    const std::vector<Field_t>& Fields() const { return fields_; }
    int Count() const { return static_cast<int>(fields_.size()); }

private:
    std::vector<Field_t> fields_;
};

class ArrayValue;

// One value on the link: bytes (texts, numbers and flags as text), an array, a
// collection or a record. A null pointer is never a valid value.
using Value = std::variant<QByteArray, std::shared_ptr<ArrayValue>, std::shared_ptr<kernel::ZRVCollection>,
                           std::shared_ptr<Record>>;

class ArrayValue : public kernel::KernelObject {
public:
    ArrayValue() = default;
    explicit ArrayValue(std::vector<Value> items) : items(std::move(items)) {}
    std::vector<Value> items;
};

}  // namespace rqm
