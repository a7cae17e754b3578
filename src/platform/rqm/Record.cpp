/*
 * Keeps a record's named texts in a plain list searched from the front, so Set replaces a known
 * name in its place and each name occurs once.
 */
#include "platform/rqm/Record.h"

#include "platform/runtime/RuntimeError.h"

namespace rqm {

// A name listed twice keeps its first position and takes the last value, since Set does the
// adding.
Record::Record(std::initializer_list<Field_t> fields)
{
    for (const Field_t& field : fields)
        Set(field.first, field.second);
}

void Record::Set(const QByteArray& name, const QByteArray& value)
{
    for (Field_t& field : fields_) {
        if (field.first == name) {
            field.second = value;
            return;
        }
    }
    fields_.emplace_back(name, value);
}

bool Record::Has(const QByteArray& name) const
{
    for (const Field_t& field : fields_)
        if (field.first == name)
            return true;
    return false;
}

QByteArray Record::Field(const QByteArray& name) const
{
    for (const Field_t& field : fields_)
        if (field.first == name)
            return field.second;
    rt::Raise(438, QStringLiteral("ZRVRQM.Record"));
}

}  // namespace rqm
