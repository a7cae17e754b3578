/*
 * Builds replies and converts between numeric codes and their text, taking field names from the
 * wire's own table.
 */
#include "hostd/Packet.h"

#include "platform/socket/Codec.h"

namespace hostd {

const char* FieldName(int field) {
    return field >= 0 && field < FieldCount ? hostwire::kHeaderFieldNames[size_t(field)] : "?";
}

Packet Packet::Reply(const QByteArray& cmd, const QByteArray& option, const QByteArray& status,
                     const QByteArray& text) {
    Packet p;
    p[TaskApp] = "VOSK";
    p[TaskModule] = "TOLQA";
    p[TaskTask] = "GENERAL";
    p[Cmd] = cmd;
    p[OptionIn] = option;
    p[Status] = status;
    p[Encrypt] = "N";
    p.message = text;
    return p;
}

// Blank and non-numeric values both give -1, while " 07 " gives 7.
int Code(const QByteArray& value) {
    const QByteArray t = value.trimmed();
    if (t.isEmpty())
        return -1;
    bool ok = false;
    const int v = t.toInt(&ok);
    return ok ? v : -1;
}

QByteArray TwoDigits(int value) { return QByteArray::number(value).rightJustified(2, '0'); }

}  // namespace hostd
// FieldName checks its index against one count and reads an array sized by the other.
static_assert(hostd::FieldCount == hostwire::kHeaderFieldCount);
