#include "hostd/RequestLog.h"

#include "platform/socket/Codec.h"

namespace hostd {

QByteArray JsonString(const QByteArray& bytes) {
    static const char hex[] = "0123456789abcdef";
    QByteArray out;
    out.reserve(bytes.size() + 2);
    out += '"';
    for (char c : bytes) {
        const uchar u = uchar(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u >= 0x7F) {
            out += "\\u00";
            out += hex[u >> 4];
            out += hex[u & 15];
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

bool RequestLog::Open(const QString& path, QString* error) {
    file_.setFileName(path);
    // Created private; an existing file is made private too.
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Append, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        if (error)
            *error = path + ": " + file_.errorString();
        return false;
    }
    file_.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

void RequestLog::Write(const QByteArray& line) {
    if (!file_.isOpen())
        return;
    file_.write(line + "\n");
    file_.flush();
}

void RequestLog::Request(qint64 seq, int conn, const Packet& r, bool served) {
    QByteArray line = "{\"seq\":" + QByteArray::number(seq) + ",\"conn\":" + QByteArray::number(conn) +
                      ",\"type\":\"request\",\"served\":" + (served ? "true" : "false") + ",\"fields\":{";
    for (int i = 0; i < FieldCount; ++i)
        line += JsonString(FieldName(i)) + ":" + JsonString(r.fields[size_t(i)]) + ",";
    line += JsonString(hostwire::RequestFieldName(hostwire::kMessageField)) + ":" + JsonString(r.message) + ",";
    line += JsonString(hostwire::RequestFieldName(hostwire::kParam6_1Field)) + ":" + JsonString(r.param6_1) + ",";
    line += JsonString(hostwire::RequestFieldName(hostwire::kParam6_2Field)) + ":" + JsonString(r.param6_2);
    line += "},\"set\":[";
    for (int i = 0; i < r.setOrder.size(); ++i)
        line += (i ? "," : "") + JsonString(r.setOrder[i]);
    line += "]}";
    Write(line);
}

void RequestLog::Reply(qint64 seq, int conn, const Packet& r) {
    QByteArray line = "{\"seq\":" + QByteArray::number(seq) + ",\"conn\":" + QByteArray::number(conn) +
                      ",\"type\":\"reply\",\"header\":{";
    for (int i = 0; i < FieldCount; ++i)
        line += (i ? "," : "") + JsonString(FieldName(i)) + ":" + JsonString(r.fields[size_t(i)]);
    line += "},\"length\":" + QByteArray::number(r.message.size()) + "}";
    Write(line);
}

void RequestLog::Event(int conn, const QByteArray& event, const QByteArray& detail) {
    QByteArray line = "{\"conn\":" + QByteArray::number(conn) + ",\"type\":" + JsonString(event);
    if (!detail.isEmpty())
        line += ",\"detail\":" + JsonString(detail);
    Write(line + "}");
}

}  // namespace hostd
