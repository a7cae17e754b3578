/*
 * Appends events to a file as numbered, UTC-stamped JSON objects, one to a line. The methods for
 * the single events build only the tail of a line, beginning with a comma, and hand it to Write,
 * which adds the common head and puts the line out. LogValue turns call arguments into JSON,
 * recursing into nested values. Without an open file Write does nothing, so callers may log
 * without asking first.
 */
#include "suited/EventLog.h"

#include "suited/Bytes.h"

#include "platform/kernel/ZRVCollection.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <cerrno>
#include <memory>
#include <variant>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace suited {

EventLog::~EventLog()
{
    Close();
}

bool EventLog::Open(const QString& path, QString* why)
{
    // Open may be called again: the earlier descriptor is closed first, while count_ runs on, so a
    // second file does not start again at 1.
    Close();
    const QByteArray native = path.toLocal8Bit();
    // O_APPEND puts each write at the current end of the file, so lines already there are kept.
    fd_ = ::open(native.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        if (why)
            *why = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // An older file keeps no wider rights than a new one.
    ::fchmod(fd_, 0600);
    return true;
}

void EventLog::Close()
{
    if (fd_ >= 0)
        ::close(fd_);
    // -1 marks the log as closed; without it a second Close, such as the destructor's after an
    // explicit one, could close a descriptor number since given to something else.
    fd_ = -1;
}

void EventLog::Write(const QByteArray& event, const QByteArray& rest)
{
    if (fd_ < 0)
        return;
    // `event` and `rest` go in unescaped: event must be a plain word, and rest either empty or a
    // comma followed by finished JSON members.
    QByteArray line = "{\"n\":" + QByteArray::number(++count_) + ",\"t\":\"" +
                      QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toLatin1() +
                      "\",\"event\":\"" + event + "\"" + rest + "}\n";
    const char* at = line.constData();
    qsizetype left = line.size();
    while (left > 0) {
        // write may take fewer bytes than asked, so the loop goes on from where it stopped; an
        // interrupted call is tried again, and another error abandons the rest of the line.
        const ssize_t n = ::write(fd_, at, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        at += n;
        left -= n;
    }
}

void EventLog::Connect(int link, qint64 pid)
{
    Write("connect", ",\"link\":" + QByteArray::number(link) + ",\"pid\":" + QByteArray::number(pid));
}

void EventLog::Call(int link, uint32_t sequence, uint32_t object, const QByteArray& member,
                    const std::vector<rqm::Value>& args)
{
    QByteArray rest = ",\"link\":" + QByteArray::number(link) + ",\"seq\":" + QByteArray::number(sequence) +
                      ",\"object\":" + QByteArray::number(object) + ",\"member\":" + JsonString(member) +
                      ",\"args\":[";
    for (size_t i = 0; i < args.size(); ++i) {
        if (i > 0)
            rest += ',';
        rest += LogValue(args[i]);
    }
    rest += ']';
    Write("call", rest);
}

void EventLog::BadFrame(int link, const QString& why)
{
    Write("bad-frame", ",\"link\":" + QByteArray::number(link) + ",\"why\":" + JsonString(why.toUtf8()));
}

void EventLog::Disconnect(int link)
{
    Write("disconnect", ",\"link\":" + QByteArray::number(link));
}

void EventLog::Closed(int link, const QString& why)
{
    Write("close", ",\"link\":" + QByteArray::number(link) + ",\"why\":" + JsonString(why.toUtf8()));
}

void EventLog::AdminClosed(const QString& why)
{
    Write("admin-close", ",\"why\":" + JsonString(why.toUtf8()));
}

void EventLog::Admin(const QJsonObject& request)
{
    Write("admin", ",\"request\":" + QJsonDocument(request).toJson(QJsonDocument::Compact));
}

// Byte texts become plain strings; the other kinds get a one-letter tag, so an array of the texts
// a and b gives {"A":["a","b"]}. A null pointer is written as an empty list under its tag.
QByteArray LogValue(const rqm::Value& value)
{
    if (const auto* bytes = std::get_if<QByteArray>(&value))
        return JsonString(*bytes);
    if (const auto* array = std::get_if<std::shared_ptr<rqm::ArrayValue>>(&value)) {
        QByteArray out = "{\"A\":[";
        if (*array) {
            bool first = true;
            for (const rqm::Value& item : (*array)->items) {
                if (!first)
                    out += ',';
                first = false;
                out += LogValue(item);
            }
        }
        return out + "]}";
    }
    if (const auto* record = std::get_if<std::shared_ptr<rqm::Record>>(&value)) {
        QByteArray out = "{\"R\":[";
        if (*record) {
            bool first = true;
            for (const auto& [name, text] : (*record)->Fields()) {
                if (!first)
                    out += ',';
                first = false;
                out += '[' + JsonString(name) + ',' + JsonString(text) + ']';
            }
        }
        return out + "]}";
    }
    // The other three kinds have returned by now. std::get throws for a kind not handled above, so
    // a new kind in rqm::Value needs its own branch before this line.
    const auto& collection = std::get<std::shared_ptr<kernel::ZRVCollection>>(value);
    QByteArray out = "{\"C\":[";
    if (collection) {
        bool first = true;
        for (const auto& entry : *collection) {
            if (!first)
                out += ',';
            first = false;
            // An entry without a key is written with null, which keeps it apart from one whose key
            // is empty: [null,"x"] against ["","x"].
            out += '[' + (entry.key ? JsonString(*entry.key) : QByteArray("null")) + ',';
            if (entry.IsText()) {
                out += JsonString(entry.Text());
            } else if (auto c = std::dynamic_pointer_cast<kernel::ZRVCollection>(entry.Object())) {
                out += LogValue(rqm::Value(c));
            } else if (auto r = std::dynamic_pointer_cast<rqm::Record>(entry.Object())) {
                out += LogValue(rqm::Value(r));
            } else if (auto a = std::dynamic_pointer_cast<rqm::ArrayValue>(entry.Object())) {
                out += LogValue(rqm::Value(a));
            } else {
                // Reached for a null object or one of another class; the entry still keeps its key
                // and its place in the list.
                out += "null";
            }
            out += ']';
        }
    }
    return out + "]}";
}

}  // namespace suited
