/*
 * Turns a JSON rule file into the faults to apply to one request. Match first lets Reload pick up
 * a changed file, then runs the request past the rules in file order and gathers what the matching
 * ones ask for in a FaultActs. The rules hold their own match counts, so Match has an effect:
 * asking twice about one request counts it twice. Reload drops those counts with the old rules.
 */
#include "hostd/Faults.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/stat.h>

namespace hostd {

namespace {
// Lets a rule give a code as a JSON number or as a string: 5 becomes "5". An absent key comes out
// empty, which Match takes as no condition or as the act's default.
QByteArray Text(const QJsonValue& v) {
    if (v.isDouble())
        return QByteArray::number(v.toInteger());
    return v.toString().toLatin1();
}

bool CodeMatches(const QByteArray& want, const QByteArray& have) {
    if (want.isEmpty())
        return true;
    // When Code gives a negative number for the wanted text, the two are compared as text, blanks
    // at the ends aside.
    const int w = Code(want);
    return w >= 0 ? w == Code(have) : want.trimmed() == have.trimmed();
}
}  // namespace

void Faults::Reload() {
    if (path_.isEmpty())
        return;
    // A file written anew starts its rules anew, counts included, even with the same bytes:
    // a test that sets the same rule twice, with nothing asked in between, means it twice.
    // A rewrite by rename is a new file; one in place changes the modification time.
    struct stat st {};
    const bool exists = ::stat(QFile::encodeName(path_).constData(), &st) == 0;
    // A missing file has the all-zero stamp, so deleting it counts as one change, which clears the
    // rules, and later calls find nothing new.
    const std::array<qint64, 5> stamp = exists ? std::array<qint64, 5>{qint64(st.st_dev), qint64(st.st_ino),
                                                                       qint64(st.st_size), qint64(st.st_mtim.tv_sec),
                                                                       qint64(st.st_mtim.tv_nsec)}
                                               : std::array<qint64, 5>{};
    QFile f(path_);
    const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    // Without loaded_ the first call on a missing file would look unchanged, since the members
    // start out equal to its empty bytes and zero stamp.
    if (loaded_ && bytes == bytes_ && stamp == stamp_)
        return;
    loaded_ = true;
    bytes_ = bytes;
    stamp_ = stamp;
    ++generation_;
    rules_.clear();
    error_.clear();
    if (bytes.trimmed().isEmpty())
        return;
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &pe);
    if (!doc.isArray()) {
        error_ = "faults file is not a JSON array: " + pe.errorString();
        return;
    }
    for (const QJsonValue& v : doc.array()) {
        const QJsonObject o = v.toObject();
        FaultRule r;
        r.cmd = Text(o.value("cmd"));
        r.option = Text(o.value("option"));
        r.status = Text(o.value("status"));
        r.text = Text(o.value("text"));
        r.act = Text(o.value("act"));
        r.value = Text(o.value("value"));
        r.occurrence = o.value("occurrence").toInt(0);
        rules_.append(r);
    }
}

FaultActs Faults::Match(const Packet& req, bool greeting) {
    Reload();
    FaultActs acts;
    for (FaultRule& r : rules_) {
        // A rule with no cmd is for requests and never meets the greeting.
        if (greeting != (r.cmd.trimmed().toLower() == "hello"))
            continue;
        if (!greeting && (!CodeMatches(r.cmd, req[Cmd]) || !CodeMatches(r.option, req[OptionIn]) ||
                          !CodeMatches(r.status, req[Status])))
            continue;
        if (!r.text.isEmpty() && !req.message.contains(r.text))
            continue;
        // Counted once the conditions hold but before the occurrence test: with occurrence 2 the
        // first match leaves seen at 1 and is skipped, the second applies, the third is skipped.
        ++r.seen;
        if (r.occurrence > 0 && r.seen != r.occurrence)
            continue;
        const int n = r.value.trimmed().toInt();
        // Different acts of several matching rules add up; for the same act the later rule's value
        // stands.
        if (r.act == "status")
            acts.failStatus = r.value.isEmpty() ? QByteArray("04") : TwoDigits(n);
        else if (r.act == "version")
            acts.version = r.value.isEmpty() ? QByteArray("9999") : r.value;
        else if (r.act == "refuse")
            acts.refuse = true;
        else if (r.act == "close")
            acts.close = true;
        else if (r.act == "garbage")
            acts.garbage = true;
        else if (r.act == "delay")
            acts.delayMs = r.value.isEmpty() ? 1000 : n;
        else if (r.act == "hold")
            acts.hold = true;
        else if (r.act == "count_above")
            acts.countAbove = r.value.isEmpty() ? 1 : n;
        else if (r.act == "odd_width")
            acts.oddWidth = r.value.isEmpty() ? 135 : n;
        else if (r.act == "tiny_blocks")
            acts.tinyBlocks = true;
        else if (r.act == "stop_after")
            acts.stopAfter = r.value.isEmpty() ? 1 : n;
        else if (r.act == "stall_after")
            acts.stallAfter = r.value.isEmpty() ? 1 : n;
        else if (r.act == "drop_block")
            acts.dropBlock = r.value.isEmpty() ? 1 : n;
        else if (r.act == "halve_block")
            acts.halveBlock = r.value.isEmpty() ? 0 : n;
        else if (r.act == "negative_width")
            acts.negativeWidth = true;
        else if (r.act == "announce_width")
            acts.announcedWidth = qMax(0, n);
        else if (r.act == "empty_pdf")
            acts.emptyPdfBlocks = qMax(0, n);
        else if (r.act == "cut_first_record")
            acts.cutFirst = r.value.isEmpty() ? 49 : n;
        else if (r.act == "no_reply")
            acts.noReply = true;
    }
    return acts;
}

}  // namespace hostd
