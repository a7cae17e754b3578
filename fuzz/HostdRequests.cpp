// The host stand-in's request handling: a stream of request frames, as a client sends them,
// goes to one conversation over a small district. Every reply encodes within the wire's cap
// and carries the request's command; a data reply holds exactly the records it announces,
// none wider than the client's record buffer; a window is sent block by block to its end;
// what the requests change on disk reads back as the daemon holds it, and no request makes
// a file the district does not name. The designator and look-back date readers are held to
// their rules on every request's fields.

#include "FuzzTarget.h"
#include "hostd/Conversation.h"
#include "hostd/Daemon.h"
#include "hostd/DataFolder.h"
#include "hostd/Generator.h"
#include "platform/socket/Codec.h"

#include <QByteArray>
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSet>
#include <QString>
#include <QTemporaryDir>

namespace {

QSet<QString> FilesUnder(const QString& dir) {
    QSet<QString> names;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        names.insert(QDir(dir).relativeFilePath(it.next()));
    return names;
}

// A district made once; each input gets a fresh copy of it.
struct District {
    QTemporaryDir root;
    QString pristine, work;
    QSet<QString> names;

    District() {
        pristine = root.filePath("pristine");
        work = root.filePath("work");
        hostd::DemoOptions o;
        o.dir = pristine;
        o.seed = 7;
        o.endDate = QDate(2026, 11, 30);
        o.users = 3;
        o.reports = 10;
        o.jobs = 4;
        o.bigLines = 600;
        o.bigPdfBytes = 20000;
        QString error;
        fuzz::Check(root.isValid() && hostd::MakeDemo(o, &error), "the district is made");
        names = FilesUnder(pristine);
        // The route log is the one file a request may add.
        names.insert(QStringLiteral("routes.log"));
    }

    void Renew() const {
        QDir(work).removeRecursively();
        for (const QString& name : FilesUnder(pristine)) {
            QDir().mkpath(QFileInfo(QDir(work).filePath(name)).path());
            QFile::copy(QDir(pristine).filePath(name), QDir(work).filePath(name));
        }
    }
};

const District& TheDistrict() {
    static const District district;
    return district;
}

hostd::Packet PlainRequest(const QByteArray& cmd, const QByteArray& option, const QByteArray& message) {
    hostd::Packet p;
    p[hostd::Cmd] = cmd;
    p[hostd::OptionIn] = option;
    p[hostd::Status] = "00";
    p.message = message;
    return p;
}

void CheckReplies(const hostd::Packet& request, const QList<hostd::Packet>& replies) {
    const QByteArray cmd = hostd::TwoDigits(hostd::Code(request[hostd::Cmd]));
    for (const hostd::Packet& r : replies) {
        fuzz::Check(r[hostd::Cmd] == cmd, "a reply carries the request's command");
        hostwire::Reply reply;
        for (int i = 0; i < hostd::FieldCount; ++i)
            reply.header[size_t(i)] = r.fields[size_t(i)];
        reply.info = r.message;
        QByteArray bytes;
        fuzz::Check(hostwire::Encode(hostwire::ToFrame(reply), bytes), "a reply fits the wire");
        if (r[hostd::Status] != "02" || r[hostd::RecordWidth].isEmpty())
            continue;
        bool okWidth = false, okCount = false;
        const qint64 width = r[hostd::RecordWidth].toLongLong(&okWidth);
        const qint64 count = r[hostd::RecordCount].toLongLong(&okCount);
        fuzz::Check(okWidth && okCount && width > 0 && count >= 0, "a data reply announces its records");
        fuzz::Check(width <= hostd::Conversation::kMaxWidth, "no record is wider than the client's buffer");
        // The first user list reply heads its records with the count.
        const qint64 head = cmd == "03" && r.message.startsWith("USERS ") ? 16 : 0;
        fuzz::Check(r.message.size() == head + width * count, "a data reply holds the records it announces");
    }
}

void CheckDesignator(const QByteArray& text) {
    hostd::Designator d;
    if (!hostd::ParseDesignator(text, &d))
        return;
    fuzz::Check(!d.number.isEmpty() && d.number == d.number.trimmed(), "a designator names a file");
    if (d.job) {
        fuzz::Check(d.group.isEmpty(), "a spool file has no group");
        return;
    }
    fuzz::Check(d.number.size() == 6, "a report number has six digits");
    for (const char c : d.number)
        fuzz::Check(c >= '0' && c <= '9', "a report number has six digits");
}

void CheckLookBack(const hostd::Packet& p) {
    QByteArray date;
    const QByteArray year = p[hostd::ParamD], month = p[hostd::ParamB], day = p[hostd::ParamC];
    if (!hostd::LookBackDate(year, month, day, &date))
        return;
    if (year.trimmed().isEmpty() && month.trimmed().isEmpty() && day.trimmed().isEmpty()) {
        fuzz::Check(date.isEmpty(), "no date is no limit");
        return;
    }
    const QDate read = QDate::fromString(QString::fromLatin1(date), QStringLiteral("yyyyMMdd"));
    fuzz::Check(date.size() == 8 && read.isValid(), "a look-back date is a date");
    fuzz::Check(read.year() == year.trimmed().toInt() && read.month() == month.trimmed().toInt(),
                "a look-back date keeps its year and month");
    fuzz::Check(read.day() == qMin(day.trimmed().toInt(), read.daysInMonth()), "a late day is the month's last");
}

}  // namespace

ZRV_FUZZ_TARGET(HostdRequests) {
    const District& district = TheDistrict();
    district.Renew();
    hostd::DataFolder folder(district.work);
    QString error;
    fuzz::Check(folder.Load(&error), "the district loads");
    hostd::Conversation conversation(folder, 1);

    hostwire::Decoder decoder;
    decoder.Feed(QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    QList<hostd::Packet> requests;
    hostwire::Frame frame;
    while (decoder.Next(frame) == hostwire::Decoder::Status::Frame) {
        hostwire::Request request;
        if (hostwire::FromFrame(frame, request))
            requests.append(hostd::FromRequest(request));
    }
    // A stream that does not sign on itself is signed on first, so that its requests are served.
    if (requests.isEmpty() || hostd::Code(requests.front()[hostd::Cmd]) != 1) {
        requests.prepend(PlainRequest("01", "02", " "));
        requests.prepend(PlainRequest("01", "01", "SID0001"));
    }

    const hostd::FaultActs none;
    bool closed = false;
    for (const hostd::Packet& request : requests) {
        if (closed)
            break;
        CheckDesignator(request.message);
        CheckLookBack(request);
        const hostd::Outcome out = conversation.Handle(request, none);
        fuzz::Check(out.served || out.replies.isEmpty(), "a request that is not served gets no reply");
        fuzz::Check(!out.window || conversation.Sending(), "a window follows when one is announced");
        CheckReplies(request, out.replies);
        while (conversation.Sending()) {
            QList<hostd::Packet> block;
            conversation.NextReplies(block);
            fuzz::Check(!block.isEmpty(), "a window goes on until it ends");
            CheckReplies(request, block);
        }
        if (conversation.CanPrepare())
            conversation.Prepare();
        closed = out.close;
    }

    hostd::DataFolder again(district.work);
    fuzz::Check(again.Load(&error), "the district loads again");
    fuzz::Check(again.reports == folder.reports && again.joblists == folder.joblists && again.profiles == folder.profiles,
                "what the requests changed reads back as held");
    for (const QString& name : FilesUnder(district.work))
        fuzz::Check(district.names.contains(name), "no request makes a file of its own");
}
