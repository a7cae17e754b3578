// The host stand-in's faults file: any bytes give either rules or a reason why not (blank
// is no rules); the file is read again whenever its bytes change, so an emptied file asks
// for nothing and the same bytes put back ask again what they asked at first, their
// occurrence counts started anew.

#include "FuzzTarget.h"
#include "hostd/Faults.h"

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QList>
#include <QTemporaryDir>
#include <tuple>

namespace {

hostd::Packet Request(const char* cmd, const char* option, const char* status, const QByteArray& message) {
    hostd::Packet p;
    p[hostd::Cmd] = cmd;
    p[hostd::OptionIn] = option;
    p[hostd::Status] = status;
    p.message = message;
    return p;
}

// The requests each file is asked about: the greeting, then a client's usual requests.
const QList<hostd::Packet>& Requests() {
    static const QList<hostd::Packet> requests = {
        Request("01", "01", "00", "SID0001"), Request("01", "02", "00", " "),
        Request("03", "00", "00", "ENASH"),   Request("04", "00", "00", "ENASH   "),
        Request("05", "01", "01", "&P0004711.PAYROLL&"), Request("05", "02", "05", "001000"),
        Request("09", "01", "01", "&O1234.OUT.HPSPOOL&"), Request("15", "00", "00", "004711"),
    };
    return requests;
}

auto Tie(const hostd::FaultActs& a) {
    return std::tie(a.failStatus, a.version, a.refuse, a.close, a.garbage, a.noReply, a.tinyBlocks, a.delayMs,
                    a.countAbove, a.oddWidth, a.stopAfter, a.stallAfter, a.dropBlock, a.halveBlock, a.negativeWidth,
                    a.announcedWidth, a.cutFirst, a.emptyPdfBlocks);
}

// What the file asks of the greeting and of each request, twice over.
QList<hostd::FaultActs> Ask(hostd::Faults& faults) {
    QList<hostd::FaultActs> acts;
    for (int round = 0; round < 2; ++round) {
        acts.append(faults.Match(hostd::Packet(), true));
        for (const hostd::Packet& p : Requests())
            acts.append(faults.Match(p, false));
    }
    return acts;
}

bool Same(const QList<hostd::FaultActs>& a, const QList<hostd::FaultActs>& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (Tie(a[i]) != Tie(b[i]))
            return false;
    return true;
}

void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    fuzz::Check(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size(),
                "the faults file is written");
}

}  // namespace

ZRV_FUZZ_TARGET(HostdFaults) {
    static const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("faults.json"));
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    Write(path, bytes);

    hostd::Faults faults(path);
    const QList<hostd::FaultActs> first = Ask(faults);
    const bool blank = bytes.trimmed().isEmpty();
    const bool array = QJsonDocument::fromJson(bytes).isArray();
    fuzz::Check(faults.Error().isEmpty() == (blank || array), "a file that is no list of rules says why");
    if (!array)
        fuzz::Check(Same(first, QList<hostd::FaultActs>(first.size())), "a file without rules asks for nothing");

    Write(path, bytes.isEmpty() ? QByteArray("[]") : QByteArray());
    const QList<hostd::FaultActs> emptied = Ask(faults);
    fuzz::Check(faults.Error().isEmpty(), "an emptied file is no error");
    fuzz::Check(Same(emptied, QList<hostd::FaultActs>(emptied.size())), "an emptied file asks for nothing");

    Write(path, bytes);
    fuzz::Check(Same(Ask(faults), first), "the same bytes put back ask what they asked at first");
}
