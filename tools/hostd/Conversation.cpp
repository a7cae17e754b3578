/*
 * Answers the requests of one client connection from the records of a data folder. Handle lets a
 * connection through the handshake first, then Dispatch sends each request to the method for its
 * command, which appends its replies to an Outcome. Most answers are built whole, but a file
 * transfer is paced: StartTransfer registers it, ContinueTransfer opens a window of lines, and
 * NextReplies hands out that window block by block, with Prepare making one block early while the
 * client is silent. Methods that change records keep a copy, save, and put the copy back when
 * saving fails. FaultActs, passed on as a Shape, deliberately bend the replies.
 */
#include "hostd/Conversation.h"

#include "hostd/Records.h"

#include <QByteArray>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <memory>
#include <optional>
#include <utility>

namespace hostd {

namespace {

// Trims as well as raising case, so a blank-padded field equals the bare name.
QByteArray Upper(const QByteArray& t) { return t.trimmed().toUpper(); }

// Leading number of a text ("001000" → 1000), 0 when none.
qint64 Number(const QByteArray& t) {
    qint64 v = 0;
    bool any = false;
    for (char c : t.trimmed()) {
        if (c < '0' || c > '9')
            break;
        v = v * 10 + (c - '0');
        any = true;
        // Stopping once the value passes a thousand million keeps a long run of digits from
        // overflowing.
        if (v > 1000000000)
            break;
    }
    return any ? v : 0;
}

// The result has exactly `width` bytes, which the fixed-record replies depend on.
QByteArray Fit(const QByteArray& line, int width) { return line.left(width).leftJustified(width, ' '); }

// Profile keys: the owner is a suite user name, whose case does not matter; the profile
// name is compared exactly, so "Laser" and "LASER" stay two profiles.
bool SameProfileKey(const QByteArray& a, const QByteArray& b) {
    // Both keys are brought to 60 bytes first, so the owner and name fields can be taken from a
    // short request text as well as from a stored key.
    const QByteArray ka = Pad(a.left(60), 60), kb = Pad(b.left(60), 60);
    return Upper(Get(ka, profile::Owner)) == Upper(Get(kb, profile::Owner)) &&
           Get(ka, profile::Name) == Get(kb, profile::Name);
}

bool HasProfileKey(const QList<QByteArray>& keys, const QByteArray& key) {
    for (const QByteArray& k : keys)
        if (SameProfileKey(k, key))
            return true;
    return false;
}

// The command is part of the key, so commands 5 and 9 can use the same slot at once without
// touching each other's transfer. A slot of 0 or below counts as 1: command 5 with slot 0 gives
// "05/1".
QByteArray TransferKey(const QByteArray& cmd, const QByteArray& paramC) {
    const int slot = Code(paramC);
    return TwoDigits(Code(cmd)) + "/" + QByteArray::number(slot <= 0 ? 1 : slot);
}

}  // namespace

// Accepts two forms, with or without "&" around them. "P0123.PUB" gives number "000123" and group
// "PUB"; "O123.OUT.HPSPOOL" gives a job with number "O123". Tests use the upper-case copy, but the
// parts keep their own case, so callers must compare them without regard to it. On false *d may be
// partly filled.
bool ParseDesignator(const QByteArray& text, Designator* d) {
    QByteArray t = text.trimmed();
    while (t.startsWith('&'))
        t.remove(0, 1);
    while (t.endsWith('&'))
        t.chop(1);
    t = t.trimmed();
    const QByteArray up = t.toUpper();
    // The job form is tested first, so a text that starts with "P0" but has this ending is a job.
    // The 12 below is the length of the ending.
    if (up.endsWith(".OUT.HPSPOOL")) {
        d->job = true;
        d->number = t.left(t.size() - 12).trimmed();
        d->group.clear();
        return !d->number.isEmpty();
    }
    if (!up.startsWith("P0"))
        return false;
    d->job = false;
    const qsizetype dot = t.indexOf('.');
    d->number = (dot < 0 ? t.mid(2) : t.mid(2, dot - 2)).trimmed();
    d->group = dot < 0 ? QByteArray() : t.mid(dot + 1).trimmed();
    // After this the number is one to six digits, and padding it to six makes it comparable with
    // the file numbers of the index.
    if (d->number.isEmpty() || d->number.size() > 6)
        return false;
    for (char c : d->number)
        if (c < '0' || c > '9')
            return false;
    d->number = d->number.rightJustified(6, '0');
    return true;
}

// Three blank parts mean no limit: the result is true with an empty *out, which callers test
// before filtering. A partly blank date is an error.
bool LookBackDate(const QByteArray& year, const QByteArray& month, const QByteArray& day,
                  QByteArray* out) {
    if (year.trimmed().isEmpty() && month.trimmed().isEmpty() && day.trimmed().isEmpty()) {
        out->clear();
        return true;
    }
    bool oy = false, om = false, od = false;
    const int y = year.trimmed().toInt(&oy), m = month.trimmed().toInt(&om),
              dd = day.trimmed().toInt(&od);
    if (!oy || !om || !od || y < 1 || y > 9999 || m < 1 || m > 12 || dd < 1 || dd > 31)
        return false;
    // A day past the end of its month is lowered to the last one instead of being refused: 2023,
    // 2, 31 becomes "20230228".
    const int last = QDate(y, m, 1).daysInMonth();
    *out = QDate(y, m, qMin(dd, last)).toString("yyyyMMdd").toLatin1();
    return true;
}

void Conversation::Transfer::AppendBlock(qint64 from, qint64 n, QByteArray& out) const {
    for (; n > 0 && from < 2; ++from, --n)
        out += Fit(from == 0 ? header1 : header2, width);
    content->AppendFitted(from - 2, n, width, out);
}

// A version set by the fault acts replaces the configured one in the greeting; the rest is the
// same.
Packet Conversation::Ready(const FaultActs& acts) const {
    const QByteArray version = acts.version.isEmpty() ? data_.version : acts.version;
    return Packet::Reply("01", "1", "0", Pad(version, 4) + Pad(data_.info, 47));
}

// The order of the tests matters: a request for another server is left unserved, a close is
// honoured in every state, and the handshake must be done before other commands count. Faults for
// an open connection come next and Dispatch last. `served` set to false means the request was not
// answered here.
Outcome Conversation::Handle(const Packet& req, const FaultActs& acts) {
    Outcome out;
    if (Upper(req[TaskApp]) == "DRAV") {  // diagnostics belong to another server
        out.served = false;
        return out;
    }
    if (Code(req[Cmd]) == 98) {
        out.close = true;
        return out;
    }
    if (state_ != State::Open) {
        if (Code(req[Cmd]) == 1)
            Handshake(req, acts, out);
        else
            out.served = false;
        return out;
    }
    if (acts.close) {
        out.close = true;
        return out;
    }
    if (acts.noReply)
        return out;
    // A forced failure is answered before Dispatch, so the command has no effect on records or
    // transfers. ParamC goes back to the client as in real transfer replies.
    if (!acts.failStatus.isEmpty()) {
        Packet p = Packet::Reply(req[Cmd], req[OptionIn], acts.failStatus);
        p[ParamC] = req[ParamC];
        out.replies.append(p);
        return out;
    }
    Shape shape;
    // These faults change how replies are built instead of replacing them, so they travel down to
    // the methods that build them.
    shape.countAbove = acts.countAbove;
    shape.oddWidth = acts.oddWidth;
    shape.tiny = acts.tinyBlocks;
    shape.stopAfter = acts.stopAfter;
    shape.stallAfter = acts.stallAfter;
    shape.dropBlock = acts.dropBlock;
    shape.halveBlock = acts.halveBlock;
    shape.negativeWidth = acts.negativeWidth;
    shape.announcedWidth = acts.announcedWidth;
    shape.cutFirst = acts.cutFirst;
    shape.emptyPdfBlocks = acts.emptyPdfBlocks;
    Dispatch(req, shape, out);
    return out;
}

// The state moves from Greeted through Identified to Open, by option 1 and then option 2. An
// option that comes out of turn is unserved and leaves the state alone. Nothing here leads out of
// Refused, so a refused client stays refused.
void Conversation::Handshake(const Packet& req, const FaultActs& acts, Outcome& out) {
    const int option = Code(req[OptionIn]);
    if (acts.close) {
        out.close = true;
        return;
    }
    if (acts.noReply)
        return;
    if (option == 1 && state_ == State::Greeted) {
        // The first 100 bytes carry the session; when they are blank the client is refused just as
        // by the fault.
        const bool noSession = req.message.left(100).trimmed().isEmpty();
        if (acts.refuse || noSession) {
            state_ = State::Refused;
            out.replies.append(Packet::Reply("01", "1", "2", "Session refused by host."));
        } else {
            state_ = State::Identified;
            out.replies.append(Packet::Reply("01", "1", "1", "Send sentinels."));
        }
        return;
    }
    if (option == 2 && state_ == State::Identified) {
        state_ = State::Open;
        out.replies.append(Packet::Reply("01", "2", "0"));
        return;
    }
    out.served = false;
}

void Conversation::Dispatch(const Packet& req, const Shape& shape, Outcome& out) {
    switch (Code(req[Cmd])) {
    case 1:
        out.served = false;  // the handshake is over
        break;
    case 3:
        Users(req, shape, out);
        break;
    case 4:
        ReportIndex(req, shape, out);
        break;
    case 5:
    // Both commands can start and continue transfers. FileCommand itself turns down the remaining
    // options for command 9.
    case 9:
        FileCommand(req, shape, out);
        break;
    case 6:
        JobListings(req, shape, out);
        break;
    case 7:
        NewFiles(out);
        break;
    case 8:
        Route(req, out);
        break;
    case 10:
        ServerCommand(req, shape, out);
        break;
    case 11:
        List("11", "00", data_.printers, printer::kWidth, shape, out);
        break;
    case 12:
        List("12", "00", data_.formats, format::kWidth, shape, out);
        break;
    case 13:
        Profiles(req, shape, out);
        break;
    case 14:
        FormatFile(req, shape, out);
        break;
    case 15:
        Pdf(req, shape, out);
        break;
    default:
        out.served = false;
        break;
    }
}

// Sends a start reply, the data in blocks, and an end reply unless `end` is false. With blocks of
// 20, 45 records go out as 20, 20 and 5; an empty list has no data reply, just start and end.
void Conversation::List(const QByteArray& cmd, const QByteArray& option,
                        const QList<QByteArray>& records, int width, const Shape& shape,
                        Outcome& out, bool end) {
    out.replies.append(Packet::Reply(cmd, option, "01"));
    const int w = shape.oddWidth > 0 ? shape.oddWidth : width;
    const int per = shape.tiny ? 1 : kBlockRecords;
    qint64 total = records.size();
    if (shape.stopAfter >= 0)
        total = qMin(total, shape.stopAfter);
    for (qint64 at = 0; at < total; at += per) {
        const qint64 n = qMin<qint64>(per, total - at);
        QByteArray text;
        text.reserve(n * w);
        for (qint64 i = 0; i < n; ++i)
            text += Fit(records[at + i], w);
        Packet p = Packet::Reply(cmd, option, "02", text);
        p[RecordWidth] = QByteArray::number(w);
        // The announced count can be set off from the real one on purpose; the text still holds n
        // records.
        p[RecordCount] = QByteArray::number(n + shape.countAbove);
        out.replies.append(p);
    }
    // Leaving out the end reply makes a list that was cut short look unfinished. A stop at or
    // beyond the real size changes nothing.
    if (shape.stopAfter >= 0 && shape.stopAfter < records.size())
        return;  // stopped: no end
    if (end)
        out.replies.append(Packet::Reply(cmd, option, "03"));
}

void Conversation::Users(const Packet& req, const Shape& shape, Outcome& out) {
    QList<QByteArray> names;
    // With 32 the answer is limited to the name in ParamG. A blank ParamG then gives an empty
    // list, not the full one.
    if (req[ParamA].trimmed() == "32") {
        const QByteArray own = Upper(req[ParamG]);
        for (const QByteArray& u : data_.users)
            if (Upper(u) == own && !own.isEmpty())
                names.append(u);
    } else {
        names = data_.users;
    }
    out.replies.append(Packet::Reply("03", "00", "01"));
    qint64 total = names.size();
    if (shape.stopAfter >= 0)
        total = qMin(total, shape.stopAfter);
    const int per = shape.tiny ? 1 : kBlockRecords;
    const int w = shape.oddWidth > 0 ? shape.oddWidth : 8;
    qint64 at = 0;
    // The body runs at least once, because the count travels in the first data reply and must
    // arrive even when there are no names.
    do {
        const qint64 n = qMin<qint64>(per, total - at);
        QByteArray text;
        // This text stands before the names and is not included in RecordCount. It gives the full
        // number of names, even if a stop cuts the list.
        if (at == 0)  // the first data reply announces the count
            text = "USERS       " + QByteArray::number(names.size()).rightJustified(4, '0');
        for (qint64 i = 0; i < n; ++i)
            text += Fit(names[at + i], w);
        Packet p = Packet::Reply("03", "00", "02", text);
        p[RecordWidth] = QByteArray::number(w);
        p[RecordCount] = QByteArray::number(n + shape.countAbove);
        out.replies.append(p);
        at += n;
    } while (at < total);
    if (shape.stopAfter >= 0 && shape.stopAfter < names.size())
        return;
    out.replies.append(Packet::Reply("03", "00", "03"));
}

void Conversation::ReportIndex(const Packet& req, const Shape& shape, Outcome& out) {
    QByteArray since;
    if (!LookBackDate(req[ParamD], req[ParamB], req[ParamC], &since)) {
        out.replies.append(Packet::Reply("04", "00", "01"));
        out.replies.append(Packet::Reply("04", "00", "04", "Bad look-back date."));
        return;
    }
    QList<QByteArray> users;
    // The message is a row of 8-byte user names, the last of which may be shorter. Blank ones are
    // skipped, and if none is left no report is selected.
    for (qsizetype at = 0; at < req.message.size(); at += 8) {
        const QByteArray u = Upper(req.message.mid(at, 8));
        if (!u.isEmpty())
            users.append(u);
    }
    QList<QByteArray> records;
    for (const QByteArray& r : data_.reports) {
        if (!users.contains(Upper(Get(r, report::User))))
            continue;
        // Dates are year, month, day in digits, so comparing them as text puts them in time order.
        // The look-back day itself is included.
        if (!since.isEmpty() && Get(r, report::FileDate) < since)
            continue;
        records.append(r);
    }
    List("04", "00", records, report::kWidth, shape, out);
}

// Differs from ReportIndex in how it selects: the whole message is one user, it matches as a
// prefix of the owner, and a blank one matches every owner.
void Conversation::JobListings(const Packet& req, const Shape& shape, Outcome& out) {
    QByteArray since;
    if (!LookBackDate(req[ParamD], req[ParamB], req[ParamC], &since)) {
        out.replies.append(Packet::Reply("06", "00", "01"));
        out.replies.append(Packet::Reply("06", "00", "04", "Bad look-back date."));
        return;
    }
    const QByteArray user = Upper(req.message);
    const bool stdlistOnly = req[ParamA].trimmed() == "32";
    QList<QByteArray> records;
    for (const QByteArray& r : data_.joblists) {
        if (!user.isEmpty() && !Upper(Get(r, job::Owner)).startsWith(user))
            continue;
        if (stdlistOnly && Upper(Get(r, job::FileDesc)) != "$STDLIST")
            continue;
        if (!since.isEmpty() && Get(r, job::SpoolDate) < since)
            continue;
        records.append(r);
    }
    List("06", "00", records, job::kWidth, shape, out);
}

// Replies with the highest date, time and file number joined as one text, so the date weighs most
// and the file number settles ties. With no reports the mark is empty.
void Conversation::NewFiles(Outcome& out) {
    QByteArray mark;
    for (const QByteArray& r : data_.reports) {
        const QByteArray m = Get(r, report::FileDate) + Get(r, report::FileTime) +
                             Get(r, report::FileNum);
        if (m > mark)
            mark = m;
    }
    out.replies.append(Packet::Reply("07", "01", "03", mark));
}

// Takes short numbers: "123" finds "000123". A blank number becomes "000000", so callers that must
// refuse blanks test for them themselves. The returned index holds until the list changes.
int Conversation::FindReportByNumber(const QByteArray& number) const {
    const QByteArray n = number.trimmed().rightJustified(6, '0');
    for (int i = 0; i < data_.reports.size(); ++i)
        if (Get(data_.reports[i], report::FileNum) == n)
            return i;
    return -1;
}

int Conversation::FindReport(const QByteArray& designator) const {
    Designator d;
    if (!ParseDesignator(designator, &d) || d.job)
        return -1;
    const int i = FindReportByNumber(d.number);
    // A group is compared just when the designator names one: "P0123" finds the report in whatever
    // group it is, "P0123.PUB" fails if the report belongs to another.
    if (i >= 0 && !d.group.isEmpty() && Upper(Get(data_.reports[i], report::Group)) != Upper(d.group))
        return -1;
    return i;
}

// Yields -1 for a report designator, so a text found by FindReport cannot be taken for a job as
// well.
int Conversation::FindJob(const QByteArray& designator) const {
    Designator d;
    if (!ParseDesignator(designator, &d) || !d.job)
        return -1;
    for (int i = 0; i < data_.joblists.size(); ++i)
        if (Upper(Get(data_.joblists[i], job::SpoolFileId)) == Upper(d.number))
            return i;
    return -1;
}

void Conversation::FileCommand(const Packet& req, const Shape& shape, Outcome& out) {
    const int cmd = Code(req[Cmd]);
    const int option = Code(req[OptionIn]);
    if (option == 1) {
        StartTransfer(req, shape, out);
        return;
    }
    if (option == 2) {
        ContinueTransfer(req, shape, out);
        return;
    }
    // Options 1 and 2 have been handled, and the changes to records below belong to command 5
    // alone.
    if (cmd == 9) {
        out.served = false;
        return;
    }
    switch (option) {
    case 3:
        Delete(req, out);
        break;
    case 4:
        MakeReady(req, out);
        break;
    case 5:
        MarkPrinted(req, out);
        break;
    case 6:
        Title(req, out);
        break;
    case 7:
        Owner(req, out);
        break;
    default:
        out.served = false;
        break;
    }
}

namespace {
// The record width a transfer asks for in ParamD: blank or 0 is the file's own width,
// else a whole number up to the client's record buffer. False for anything else (not a
// number, a sign, too wide).
bool AskedWidth(const QByteArray& field, int* width) {
    const QByteArray t = field.trimmed();
    qint64 v = 0;
    for (char c : t) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
        // Testing at every digit keeps a long number from overflowing before it is refused.
        if (v > Conversation::kMaxWidth)
            return false;
    }
    *width = int(v);
    return true;
}
}  // namespace

// Registers a transfer and announces its number of lines; no line is sent until the client asks
// through ContinueTransfer. A refusal carries ParamC so that the client can tell which slot
// failed.
void Conversation::StartTransfer(const Packet& req, const Shape& shape, Outcome& out) {
    const QByteArray cmd = TwoDigits(Code(req[Cmd]));
    auto refuse = [&](const QByteArray& why) {
        Packet p = Packet::Reply(cmd, "01", "04", why);
        p[ParamC] = req[ParamC];
        out.replies.append(p);
    };
    int asked = 0;
    if (!AskedWidth(req[ParamD], &asked)) {
        refuse("Bad record width.");
        return;
    }
    auto t = std::make_shared<Transfer>();
    t->paramC = req[ParamC];
    const int ri = FindReport(req.message);
    const int ji = ri < 0 ? FindJob(req.message) : -1;
    if (ri >= 0) {
        const QByteArray& r = data_.reports[ri];
        // A report marked as missing its file keeps no content here, so it is refused below like
        // an unknown designator, although it stays in the index.
        if (Get(r, report::PFileMissing) != "Y")
            t->content = data_.ReportContent(r);
        t->header1 = " P0" + Get(r, report::FileNum) + "." + Get(r, report::Group).trimmed();
        t->header2 = " " + Get(r, report::Program) + " " + Get(r, report::ReportTitle);
    } else if (ji >= 0) {
        const QByteArray& r = data_.joblists[ji];
        t->content = data_.JobContent(r);
        t->header1 = " " + Get(r, job::SpoolFileId).trimmed() + ".OUT.HPSPOOL";
        t->header2 = " " + Get(r, job::JobName) + " " + Get(r, job::JobNumber);
    }
    // Covers a designator that fits neither form, one that matches no record, and content that
    // could not be had.
    if (!t->content) {
        refuse("File not found.");
        return;
    }
    // The fault's width comes first, then the one the client asked for, then the widest line of
    // the content.
    t->width = shape.oddWidth > 0 ? shape.oddWidth : asked > 0 ? asked : t->content->OwnWidth();
    // These faults are kept with the transfer because its later windows come with other requests.
    // Block size and count offset are taken from each window's own request instead.
    t->stopAfter = shape.stopAfter;
    t->stallAfter = shape.stallAfter;
    t->dropBlock = shape.dropBlock;
    t->halveBlock = shape.halveBlock;
    t->negativeWidth = shape.negativeWidth;
    t->announcedWidth = shape.announcedWidth;
    t->cutFirst = shape.cutFirst;
    t->started = ++starts_;
    const QByteArray key = TransferKey(cmd, req[ParamC]);
    // A transfer started again in the same slot replaces the old one. Removing it before the limit
    // is checked avoids pushing out some other transfer needlessly.
    transfers_.remove(key);
    // When the table is full, the transfer with the lowest start number goes. A client that
    // continues it later is told there is no transfer.
    while (transfers_.size() >= kMaxTransfers) {
        auto oldest = transfers_.begin();
        for (auto it = transfers_.begin(); it != transfers_.end(); ++it)
            if (it.value()->started < oldest.value()->started)
                oldest = it;
        transfers_.erase(oldest);
    }
    transfers_.insert(key, t);
    Packet p = Packet::Reply(cmd, "01", "01", QByteArray::number(t->Total()));
    p[ParamC] = req[ParamC];
    out.replies.append(p);
}

// A block is worth making ahead when the last parked transfer still exists, no window is open, the
// client has set a window size, lines remain and no block is waiting. A transfer with a planned
// stop is excluded.
bool Conversation::CanPrepare() const {
    const auto t = parked_.lock();
    // A transfer that ended, stopped or was started anew is gone with its last owner.
    return t && !window_ && t->window > 0 && t->stopAfter < 0 && t->ahead.isEmpty() && t->next < t->Total();
}

// Makes the block while the client is still busy, so that its next request can be answered at
// once. It is a guess: NextReplies drops the block if it turns out not to fit, so a wrong guess
// costs time but not correctness.
void Conversation::Prepare() {
    if (!CanPrepare())
        return;
    const auto t = parked_.lock();
    // The block the next window starts with when it asks for as many lines as the last.
    const qint64 n = qMin(qMin<qint64>(kBlockRecords, t->window), t->Total() - t->next);
    t->ahead.reserve(n * t->width);
    t->AppendBlock(t->next, n, t->ahead);
    // The start line is stored beside the bytes because NextReplies must know where the block
    // belongs before using it.
    t->aheadFrom = t->next;
}

// Sends no lines itself: it fixes the range of the window, stores it in window_ and sets
// out.window, after which NextReplies delivers. Status 6 ends the transfer, 1 and 5 go on with it,
// and others are unserved.
void Conversation::ContinueTransfer(const Packet& req, const Shape& shape, Outcome& out) {
    const QByteArray cmd = TwoDigits(Code(req[Cmd]));
    const QByteArray key = TransferKey(cmd, req[ParamC]);
    const auto it = transfers_.find(key);
    auto reply = [&](const QByteArray& option, const QByteArray& status, const QByteArray& text = {}) {
        Packet p = Packet::Reply(cmd, option, status, text);
        p[ParamC] = req[ParamC];
        return p;
    };
    if (it == transfers_.end()) {
        out.replies.append(reply("01", "04", "No transfer."));
        return;
    }
    // A copy of the pointer keeps the transfer alive when its table entry is erased.
    const std::shared_ptr<Transfer> t = it.value();
    const int status = Code(req[Status]);
    if (status == 6) {
        transfers_.erase(it);
        out.replies.append(reply("02", "06"));
        return;
    }
    if (status != 1 && status != 5) {
        out.served = false;
        return;
    }
    // A stalled transfer keeps its place and the link but never answers again.
    if (t->stallAfter >= 0 && t->windows >= t->stallAfter)
        return;
    // Counted after the stall test, so a stallAfter of 2 serves two windows and is silent from the
    // third request on.
    ++t->windows;
    qint64 window = Number(req.message);
    // A missing, zero or unreadable window size becomes 1000 lines.
    if (window <= 0)
        window = 1000;
    t->window = window;
    Window w;
    w.transfer = t;
    w.key = key;
    w.cmd = cmd;
    w.paramC = req[ParamC];
    w.per = shape.tiny ? 1 : kBlockRecords;
    w.countAbove = shape.countAbove;
    // The end is exclusive and does not pass the transfer's last line.
    w.end = qMin(t->Total(), t->next + window);
    // Shortens the window in which the stop falls. With a stop after 50 lines, 40 sent and a
    // window of 20, ten more lines go out and the window is marked as stopped.
    if (t->stopAfter >= 0 && t->sent + (w.end - t->next) > t->stopAfter) {
        w.end = t->next + qMax<qint64>(0, t->stopAfter - t->sent);
        w.stopped = true;
    }
    window_ = std::move(w);
    out.window = true;
}

// Delivers at most one block a call and returns while lines of the window remain, so it has to be
// called until the window is closed. The closing status is added in the same call as the last
// block. Without an open window it does nothing.
void Conversation::NextReplies(QList<Packet>& replies) {
    if (!window_)
        return;
    const Window& w = *window_;
    Transfer& t = *w.transfer;
    // These are copies because the closing reply is made after the window has been moved away and
    // reset.
    const QByteArray cmd = w.cmd, paramC = w.paramC;
    auto reply = [&cmd, &paramC](const QByteArray& status, const QByteArray& text = {}) {
        Packet p = Packet::Reply(cmd, "02", status, text);
        p[ParamC] = paramC;
        return p;
    };
    // False when a stop left the window without lines; then the window is just closed.
    if (t.next < w.end) {
        const qint64 n = qMin<qint64>(w.per, w.end - t.next);
        QByteArray text;
        // A block made ahead holds the same lines when it starts here and is as long.
        if (t.aheadFrom == t.next && t.ahead.size() == n * t.width) {
            text = std::move(t.ahead);
        } else {
            text.reserve(n * t.width);
            t.AppendBlock(t.next, n, text);
        }
        // The waiting block is dropped whether it was used or not, which also allows CanPrepare to
        // ask for a new one later.
        t.ahead = QByteArray();
        t.aheadFrom = -1;
        ++t.blocks;
        // Takes bytes off the end of the first record, so all records behind it shift: with width
        // 80 and 3 to cut, bytes 77 to 79 go. The announced width and count stay as they were.
        if (t.blocks == 1 && t.cutFirst > 0)
            text.remove(qMax<qint64>(0, qMin<qint64>(t.width, text.size()) - t.cutFirst), t.cutFirst);
        // Blocks are numbered from 1, which leaves 0 free to mean that every block is halved.
        if (t.halveBlock == 0 || t.halveBlock == t.blocks)
            text.truncate(text.size() / 2);
        Packet p = reply("02", text);
        const int announced = t.announcedWidth >= 0 ? t.announcedWidth : t.width;
        p[RecordWidth] = (t.negativeWidth ? "-" : "") + QByteArray::number(announced);
        p[RecordCount] = QByteArray::number(n + w.countAbove);
        // A dropped block still moves the position on below, so the client sees a gap and not a
        // delay.
        if (t.dropBlock != t.blocks)
            replies.append(p);
        t.next += n;
        t.sent += n;
        if (t.next < w.end)
            return;
    }
    const Window done = std::move(*window_);  // `w` is gone from here on
    // The moved window still owns the transfer, so `t` stays valid after this reset.
    window_.reset();
    if (done.stopped)
        return;  // the transfer hangs, on purpose
    if (t.next < t.Total()) {
        // Parked until the client goes on; only this transfer may make a block ahead.
        if (const auto before = parked_.lock(); before && before != done.transfer) {
            before->ahead = QByteArray();
            before->aheadFrom = -1;
        }
        parked_ = done.transfer;
        replies.append(reply("05"));
        return;
    }
    transfers_.remove(done.key);
    replies.append(reply("03"));
}

namespace {
// Names of the content files, from the folder itself.
bool ContentExists(const DataFolder& data, const QString& stem) {
    const QDir dir(QDir(data.Dir()).filePath("content"));
    for (const QString& name : dir.entryList(QDir::Files))
        if (name == stem + ".lines" || name == stem + ".recipe")
            return true;
    return false;
}

// The stem is compared with names from the folder listing and does not form a path itself, so a
// stem with path parts in it matches nothing. True means at least one file went.
bool RemoveContent(const DataFolder& data, const QString& stem) {
    const QDir dir(QDir(data.Dir()).filePath("content"));
    bool any = false;
    // The removal stands first in the condition below; the other way round, success with one form
    // would skip the second.
    for (const QString& name : dir.entryList(QDir::Files))
        if (name == stem + ".lines" || name == stem + ".recipe")
            any = QFile::remove(dir.filePath(name)) || any;
    return any;
}
}  // namespace

// The reply tells what was found: "03" record and file, "04" the file alone, "05" the record
// alone, "06" neither. A designator whose kind disagrees with the status, where 2 means a job,
// also gets "06" and nothing is touched.
void Conversation::Delete(const Packet& req, Outcome& out) {
    Designator d;
    const bool parsed = ParseDesignator(req.message, &d);
    const int status = Code(req[Status]);
    const bool job = status == 2;
    QByteArray code = "06";
    if (parsed && d.job == job) {
        // The content file is looked for among the folder's own names.
        QString stem;
        int index = -1;
        if (job) {
            index = FindJob(req.message);
            // An id that fails this test leaves the stem empty, so no file is looked for; the
            // record can still be deleted.
            if (SafeSpoolFileId(d.number))
                stem = "S" + QString::fromLatin1(d.number);
        } else {
            index = FindReport(req.message);
            stem = "P0" + QString::fromLatin1(d.number);
        }
        const bool file = !stem.isEmpty() && ContentExists(data_, stem);
        QString error;
        bool written = true;
        if (index >= 0) {
            QList<QByteArray>& list = job ? data_.joblists : data_.reports;
            const QByteArray kept = list[index];
            list.removeAt(index);
            // The index is saved before files are removed. If that fails the record goes back to
            // its old place and the content is still there for it.
            written = job ? data_.SaveJoblists(&error) : data_.SaveReports(&error);
            if (!written)
                list.insert(index, kept);
        }
        if (!written) {
            code = "07";  // not a deletion status: the index could not be written
        } else {
            if (file)
                RemoveContent(data_, stem);
            // The PDF goes with a deleted report record. Its removal has no influence on the
            // reply, since a report need not have one.
            if (!job && index >= 0) {
                const QString pdf = QDir(data_.Dir()).filePath("pdfs/" + stem + ".pdf");
                QFile::remove(pdf);
            }
            code = index >= 0 && file ? "03" : file ? "04" : index >= 0 ? "05" : "06";
        }
    }
    out.replies.append(Packet::Reply("05", "03", code));
}

// Sets one flag of the named report and writes the index back; on failure the record
// keeps its old bytes and the request gets "04".
void Conversation::SetReportFlag(const Packet& req, Outcome& out, const QByteArray& option, Slice field,
                                 const QByteArray& value, const QByteArray& done) {
    const int i = FindReport(req.message);
    QString error;
    if (i < 0) {
        out.replies.append(Packet::Reply("05", option, "04"));
        return;
    }
    // The record is changed in place, and `kept` still holds the old bytes because a QByteArray
    // separates from its copies when it is written to.
    QByteArray& r = data_.reports[i];
    const QByteArray kept = r;
    Put(r, field, value);
    if (!data_.SaveReports(&error)) {
        r = kept;
        out.replies.append(Packet::Reply("05", option, "04"));
        return;
    }
    out.replies.append(Packet::Reply("05", option, done));
}

void Conversation::MakeReady(const Packet& req, Outcome& out) { SetReportFlag(req, out, "04", report::Ready, "F", "03"); }

// Success is "01" here, while the other changes to report records answer "03".
void Conversation::MarkPrinted(const Packet& req, Outcome& out) {
    SetReportFlag(req, out, "05", report::Printed, "Y", "01");
}

// The message is six digits followed by up to 30 bytes of title.
void Conversation::Title(const Packet& req, Outcome& out) {
    const int i = FindReportByNumber(req.message.left(6));
    QString error;
    // FindReportByNumber pads short numbers, so the full six digits are required here; otherwise
    // part of a malformed message could name a report.
    bool digits = req.message.size() >= 6;
    for (char c : req.message.left(6))
        digits = digits && c >= '0' && c <= '9';
    if (!digits || i < 0) {
        out.replies.append(Packet::Reply("05", "06", "04"));
        return;
    }
    QByteArray& r = data_.reports[i];
    const QByteArray kept = r;
    Put(r, report::ReportTitle, req.message.mid(6, 30));
    if (!data_.SaveReports(&error)) {
        r = kept;
        out.replies.append(Packet::Reply("05", "06", "04"));
        return;
    }
    out.replies.append(Packet::Reply("05", "06", "03"));
}

// The message is a 32-byte owner and then file numbers of six bytes without separators, so 44
// bytes name two reports. It is all or nothing: one unknown number or a leftover piece refuses the
// request before a record is changed.
void Conversation::Owner(const Packet& req, Outcome& out) {
    const QByteArray owner = req.message.left(32).trimmed();
    const QByteArray numbers = req.message.mid(32);
    QList<int> found;
    bool ok = !owner.isEmpty() && !numbers.trimmed().isEmpty() && numbers.size() % 6 == 0;
    for (qsizetype at = 0; ok && at < numbers.size(); at += 6) {
        const int i = FindReportByNumber(numbers.mid(at, 6));
        ok = i >= 0;
        found.append(i);
    }
    if (!ok) {
        out.replies.append(Packet::Reply("05", "07", "04"));
        return;
    }
    // Many records may change, so the whole list is kept for the way back. The copy is cheap, as
    // Qt lists share their data until one is modified.
    const QList<QByteArray> kept = data_.reports;
    for (int i : found)
        Put(data_.reports[i], report::User, owner.left(8));
    QString error;
    if (!data_.SaveReports(&error)) {
        data_.reports = kept;
        out.replies.append(Packet::Reply("05", "07", "04"));
        return;
    }
    out.replies.append(Packet::Reply("05", "07", "03"));
}

void Conversation::Route(const Packet& req, Outcome& out) {
    // The route is only recorded; the client's own follow-up requests change the files.
    QByteArray line = "{\"conn\":" + QByteArray::number(id_) + ",\"designator\":\"";
    auto esc = [](const QByteArray& b) {
        QByteArray o;
        for (char c : b) {
            const uchar u = uchar(c);
            if (u < 0x20 || u >= 0x7F || c == '"' || c == '\\')
                o += "\\u00" + QByteArray::number(u, 16).rightJustified(2, '0');
            else
                o += c;
        }
        return o;
    };
    line += esc(req.message.left(30).trimmed()) + "\",\"printer\":\"" +
            esc(req.message.mid(30, 30).trimmed()) + "\",\"message\":\"" + esc(req.message) + "\"}\n";
    QFile f(data_.RouteLogPath());
    // A short write counts as failure too. The permissions apply when the log is created.
    const bool ok = f.open(QIODevice::Append, QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
                    f.write(line) == line.size();
    out.replies.append(Packet::Reply("08", "01", ok ? "03" : "04"));
}

// Looks among the configured commands first, whose output lies in a file numbered by the command's
// position from 1. Failing that, "prjob" with a number is answered from the job listings.
void Conversation::ServerCommand(const Packet& req, const Shape& shape, Outcome& out) {
    const QByteArray asked = req.message.trimmed().toLower();
    QList<QByteArray> lines;
    bool found = false;
    for (int k = 0; k < data_.commands.size() && !found; ++k) {
        if (data_.commands[k].trimmed().toLower() != asked || asked.isEmpty())
            continue;
        bool ok = false;
        const QByteArray text = DataFolder::ReadFile(data_.CommandOutputPath(k + 1), &ok);
        if (!ok)
            break;
        found = true;
        for (QByteArray l : text.split('\n')) {
            if (l.endsWith('\r'))
                l.chop(1);
            lines.append(l);
        }
        // A final newline leaves an empty last piece that is not a line. Just one is removed, so
        // blank lines before it survive.
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
    }
    if (!found && asked.startsWith("prjob ")) {
        // A job's listing: "prjob" and the job number, nothing else.
        const QByteArray num = asked.mid(6).trimmed();
        // Nine digits at most keep the number within the range that Number reads in full.
        bool digits = !num.isEmpty() && num.size() <= 9;
        for (char c : num)
            digits = digits && c >= '0' && c <= '9';
        if (digits)
            for (const QByteArray& r : data_.joblists) {
                QByteArray jn = Get(r, job::JobNumber).trimmed();
                while (!jn.isEmpty() && (jn[0] < '0' || jn[0] > '9'))  // "#J1234" → 1234
                    jn.remove(0, 1);
                // Numbers are compared by value, so "prjob 123" also finds "#J0123". Only the
                // $STDLIST record of a job qualifies.
                if (Upper(Get(r, job::FileDesc)) != "$STDLIST" || jn.isEmpty() || Number(jn) != num.toLongLong())
                    continue;
                const auto content = data_.JobContent(r);
                if (!content)
                    break;
                found = true;
                // The first byte of a content line is its printer control byte, which has no place
                // in command output.
                for (qint64 i = 0; i < content->Count(); ++i)
                    lines.append(content->Line(i).mid(1));
                break;
            }
    }
    const QByteArray option = req[OptionIn].isEmpty() ? QByteArray("01") : req[OptionIn];
    if (!found) {
        out.replies.append(Packet::Reply("10", option, "04", "Command not available."));
        return;
    }
    int width = 1;
    for (const QByteArray& l : lines)
        width = qMax(width, int(l.size()));
    // Records are as wide as the longest line, at least 1, so no line is cut unless a fault has
    // already set another width.
    Shape s = shape;
    if (s.oddWidth <= 0)
        s.oddWidth = width;
    List("10", option, lines, width, s, out);
}

// Option 1 lists the profiles a user can see, 2 sends the rows of one profile, 3 saves in three
// steps and 4 deletes. A save begins with status 1, brings one row with each status 2 and is
// finished by status 3; the first two get no reply, so the result arrives at the end.
void Conversation::Profiles(const Packet& req, const Shape& shape, Outcome& out) {
    const int option = Code(req[OptionIn]);
    const int status = Code(req[Status]);
    QString error;
    if (option == 1) {
        const QByteArray user = Upper(req.message);
        QList<QByteArray> entries;
        QList<QByteArray> seen;
        for (const QByteArray& r : data_.profiles) {
            const QByteArray owner = Upper(Get(r, profile::Owner));
            const QByteArray key = Get(r, profile::Key);
            // A profile may consist of several rows, and this keeps it to one entry in the list.
            if (HasProfileKey(seen, key))
                continue;
            // The entry as the client keeps it: type letter, ":", the 30-character name.
            if (owner == profile::kGlobalOwner)
                entries.append("G:" + Get(r, profile::Name));
            else if (owner == user && !user.isEmpty())
                entries.append("P:" + Get(r, profile::Name));
            else
                continue;
            seen.append(key);
        }
        List("13", "01", entries, profile::kListWidth, shape, out);
    } else if (option == 2) {
        QList<QByteArray> rows;
        for (const QByteArray& r : data_.profiles)
            if (SameProfileKey(Get(r, profile::Key), req.message))
                rows.append(r);
        List("13", "02", rows, profile::kWidth, shape, out);
    } else if (option == 3 && status == 1) {
        // A new start throws away rows left from a save that was not finished.
        savingProfile_ = true;
        pendingProfile_.clear();
    } else if (option == 3 && status == 2) {
        // Rows that come without a start are ignored; the closing request then reports the
        // failure.
        if (savingProfile_)
            pendingProfile_.append(Pad(req.message, profile::kWidth));
    } else if (option == 3 && status == 3) {
        if (!savingProfile_) {
            out.replies.append(Packet::Reply("13", "03", "04"));
            return;
        }
        savingProfile_ = false;
        QList<QByteArray> keys;
        for (const QByteArray& r : pendingProfile_)
            keys.append(Get(r, profile::Key));
        const QList<QByteArray> kept = data_.profiles;
        // Replaces whole profiles: all stored rows whose key occurs among the new ones go, so a
        // profile saved with fewer rows keeps no old remains. The new rows are added at the end.
        data_.profiles.removeIf([&](const QByteArray& r) { return HasProfileKey(keys, Get(r, profile::Key)); });
        data_.profiles += pendingProfile_;
        pendingProfile_.clear();
        if (!data_.SaveProfiles(&error)) {
            data_.profiles = kept;
            out.replies.append(Packet::Reply("13", "03", "04"));
            return;
        }
        out.replies.append(Packet::Reply("13", "03", "03"));
    } else if (option == 4) {
        const QList<QByteArray> kept = data_.profiles;
        const qsizetype removed = data_.profiles.removeIf(
            [&](const QByteArray& r) { return SameProfileKey(Get(r, profile::Key), req.message); });
        // An unknown profile is reported as a failure without writing the file.
        if (removed == 0) {
            out.replies.append(Packet::Reply("13", "04", "04"));
            return;
        }
        if (!data_.SaveProfiles(&error)) {
            data_.profiles = kept;
            out.replies.append(Packet::Reply("13", "04", "04"));
            return;
        }
        out.replies.append(Packet::Reply("13", "04", "03"));
    } else {
        out.served = false;
    }
}

// The format's place in the list, counted from 1, selects its file. A file that cannot be read
// gets the same reply as an unknown name.
void Conversation::FormatFile(const Packet& req, const Shape& shape, Outcome& out) {
    const QByteArray name = Upper(req.message);
    for (int i = 0; i < data_.formats.size() && !name.isEmpty(); ++i) {
        if (Upper(Get(data_.formats[i], format::Name)) != name)
            continue;
        bool ok = false;
        const QByteArray text = DataFolder::ReadFile(data_.FormatFilePath(i + 1), &ok);
        if (!ok)
            break;
        QList<QByteArray> lines;
        for (QByteArray l : text.split('\n')) {
            if (l.endsWith('\r'))
                l.chop(1);
            lines.append(l);
        }
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        List("14", "01", lines, format::kLineWidth, shape, out);
        return;
    }
    out.replies.append(Packet::Reply("14", "01", "04", "Format file not found."));
}

// Builds all replies at once, unlike the windowed transfers. ParamH carries the file size and
// ParamF the running block number, so the client can check that everything arrived.
void Conversation::Pdf(const Packet& req, const Shape& shape, Outcome& out) {
    const QByteArray option = req[OptionIn].isEmpty() ? QByteArray("00") : req[OptionIn];
    // Longer numbers are reduced to their last six characters, so "00000123" finds "000123". The
    // digit test below covers the full text.
    const int i = FindReportByNumber(req.message.trimmed().right(6));
    QByteArray bytes;
    bool ok = false;
    bool digits = !req.message.trimmed().isEmpty();
    for (char c : req.message.trimmed())
        digits = digits && c >= '0' && c <= '9';
    if (digits && i >= 0 && Get(data_.reports[i], report::PdfFlag) == "Y") {
        const QString path = data_.PdfPath(data_.reports[i]);
        if (!path.isEmpty())
            bytes = DataFolder::ReadFile(path, &ok);
    }
    if (!ok) {
        out.replies.append(Packet::Reply("15", option, "04", "PDF not found."));
        return;
    }
    // The PDF's blocks; a fault may serve it as a file of 0 bytes in empty blocks.
    QList<QByteArray> pieces;
    // A negative value means the fault is off; 0 gives a start and an end with no block between
    // them.
    if (shape.emptyPdfBlocks >= 0) {
        bytes.clear();
        pieces.fill(QByteArray(), shape.emptyPdfBlocks);
    } else {
        for (qsizetype at = 0; at < bytes.size(); at += kPdfBlock)
            pieces.append(bytes.mid(at, kPdfBlock));
    }
    // Taken before the faults shorten a block, so a halved block shows up as a mismatch with the
    // announced size.
    const QByteArray size = QByteArray::number(bytes.size());
    Packet start = Packet::Reply("15", option, "01");
    start[ParamH] = size;
    start[ParamF] = "0";
    out.replies.append(start);
    qint64 blocks = 0;
    for (QByteArray& piece : pieces) {
        // A transfer cut short sends its first blocks and then nothing more.
        if (shape.stopAfter >= 0 && blocks >= shape.stopAfter)
            return;
        ++blocks;
        if (shape.halveBlock == 0 || shape.halveBlock == blocks)
            piece.truncate(piece.size() / 2);
        Packet p = Packet::Reply("15", option, "02", piece);
        p[RecordWidth] = (shape.negativeWidth ? "-" : "") + QByteArray::number(piece.size());
        p[RecordCount] = "1";
        p[ParamH] = size;
        p[ParamF] = QByteArray::number(blocks);
        // The number has been counted already, so dropping block 2 lets the client see 1 and then
        // 3.
        if (shape.dropBlock != blocks)
            out.replies.append(p);
    }
    Packet end = Packet::Reply("15", option, "03");
    end[ParamH] = size;
    end[ParamF] = QByteArray::number(blocks);
    out.replies.append(end);
}

}  // namespace hostd
