/*
 * Logs requests, replies and other events as JSON, one object per line, appended to a file.
 * Request, Reply and Event each build a whole line in memory and hand it to Write, which queues it
 * in pending_ and flushes at once unless batching_ is nonzero. Open has to succeed first, since
 * Write drops lines while the file is closed.
 */
#include "hostd/RequestLog.h"

#include "platform/socket/Codec.h"

namespace hostd {

namespace {
// Appends the JSON string of `bytes` to `out`; every reply of a transfer is logged, so
// this builds in place rather than through temporary strings.
void AppendJson(QByteArray& out, const char* bytes, qsizetype size) {
    static const char hex[] = "0123456789abcdef";
    out += '"';
    for (qsizetype i = 0; i < size; ++i) {
        const char c = bytes[i];
        const uchar u = uchar(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u >= 0x7F) {
            const char escape[6] = {'\\', 'u', '0', '0', hex[u >> 4], hex[u & 15]};
            out.append(escape, 6);
        } else {
            out += c;
        }
    }
    out += '"';
}

void AppendJson(QByteArray& out, const QByteArray& bytes) { AppendJson(out, bytes.constData(), bytes.size()); }
// Takes the field names, which are C strings, without building a temporary QByteArray; the text
// must end in a null byte.
void AppendJson(QByteArray& out, const char* text) { AppendJson(out, text, qsizetype(qstrlen(text))); }

// Leaves the object open for the caller to continue with a comma and finally close. The type goes
// in unescaped, so it must hold no quotes, backslashes or control characters.
void AppendHead(QByteArray& out, qint64 seq, int conn, const char* type) {
    out += "{\"seq\":";
    out += QByteArray::number(seq);
    out += ",\"conn\":";
    out += QByteArray::number(conn);
    out += ",\"type\":\"";
    out += type;
    out += '"';
}
}  // namespace

QByteArray JsonString(const QByteArray& bytes) {
    QByteArray out;
    out.reserve(bytes.size() + 2);
    AppendJson(out, bytes);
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
    pending_ += line;
    pending_ += '\n';
    // While batching_ is nonzero, lines gather in pending_ in call order and reach the file
    // together at the next Flush.
    if (batching_ == 0)
        Flush();
}

void RequestLog::Flush() {
    if (pending_.isEmpty() || !file_.isOpen())
        return;
    file_.write(pending_);
    file_.flush();
    pending_.clear();
}

void RequestLog::Request(qint64 seq, int conn, const Packet& r, bool served) {
    QByteArray line;
    line.reserve(1024 + r.message.size() * 2);
    AppendHead(line, seq, conn, "request");
    line += served ? ",\"served\":true,\"fields\":{" : ",\"served\":false,\"fields\":{";
    for (int i = 0; i < FieldCount; ++i) {
        AppendJson(line, FieldName(i));
        line += ':';
        AppendJson(line, r.fields[size_t(i)]);
        // Every header field leaves a comma behind it, the last one included, because the message
        // always follows.
        line += ',';
    }
    const std::pair<int, const QByteArray*> extra[] = {{hostwire::kMessageField, &r.message},
                                                       {hostwire::kParam6_1Field, &r.param6_1},
                                                       {hostwire::kParam6_2Field, &r.param6_2}};
    for (const auto& [field, value] : extra) {
        // The message comes first in the list and uses the comma already written; the entries
        // after it bring their own. Reordering the list would break the JSON.
        if (field != hostwire::kMessageField)
            line += ',';
        AppendJson(line, hostwire::RequestFieldName(field));
        line += ':';
        AppendJson(line, *value);
    }
    // Keeps the sender's order of setting fields, which the fixed order of the "fields" object
    // can't show.
    line += "},\"set\":[";
    for (int i = 0; i < r.setOrder.size(); ++i) {
        if (i)
            line += ',';
        AppendJson(line, r.setOrder[i]);
    }
    line += "]}";
    Write(line);
}

void RequestLog::Reply(qint64 seq, int conn, const Packet& r) {
    QByteArray line;
    line.reserve(768);
    AppendHead(line, seq, conn, "reply");
    line += ",\"header\":{";
    for (int i = 0; i < FieldCount; ++i) {
        if (i)
            line += ',';
        AppendJson(line, FieldName(i));
        line += ':';
        AppendJson(line, r.fields[size_t(i)]);
    }
    // Only the size of the message is logged, not its text, so large transfers don't swell the
    // log.
    line += "},\"length\":";
    line += QByteArray::number(r.message.size());
    line += '}';
    Write(line);
}

// Event lines carry no sequence number, and an empty detail is left out altogether.
void RequestLog::Event(int conn, const QByteArray& event, const QByteArray& detail) {
    QByteArray line = "{\"conn\":" + QByteArray::number(conn) + ",\"type\":" + JsonString(event);
    if (!detail.isEmpty())
        line += ",\"detail\":" + JsonString(detail);
    Write(line + "}");
}

}  // namespace hostd
