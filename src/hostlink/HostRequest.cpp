/*
 * Builds a request as an ordered list of field and value pairs, searched from the front, in which
 * a field stands at most once because Set is the only way in.
 */
#include "hostlink/HostRequest.h"

namespace hostlink {

using sockets::Field;

HostRequest HostRequest::Standard(const QByteArray& cmd, const QByteArray& option, const QByteArray& status)
{
    HostRequest r;
    r.Set(Field::Task_App, "VOSK")
        .Set(Field::Task_Module, "TOLQA")
        .Set(Field::Task_Task, "GENERAL")
        .Set(Field::cmd, cmd)
        .Set(Field::OptionIn, option)
        .Set(Field::status, status)
        .Set(Field::Encrypt, "N");
    return r;
}

HostRequest& HostRequest::Set(Field field, const QByteArray& value)
{
    for (auto& [f, v] : fields_)
        if (f == field) {
            v = value;
            return *this;
        }
    fields_.emplace_back(field, value);
    return *this;
}

QByteArray HostRequest::Value(Field field) const
{
    for (const auto& [f, v] : fields_)
        if (f == field)
            return v;
    // A field set to an empty value gives the same result; Has tells the two apart.
    return {};
}

bool HostRequest::Has(Field field) const
{
    for (const auto& [f, v] : fields_)
        if (f == field)
            return true;
    return false;
}

}  // namespace hostlink
