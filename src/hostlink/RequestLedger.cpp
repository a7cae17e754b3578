/*
 * Keeps the requests sent to the host in a book until their last reply, and matches incoming
 * replies to them. Codes are first reduced to a kind, so that differently written codes compare
 * equal. Asked appends at the back and relies on rising numbers, because the rest of the code
 * treats the front as the oldest. A match through Take or TakeNumber also drops the entries before
 * it and hands them back in passed. GiveUp, Overdue and Serve only mark entries as told, so a late
 * reply can still find its request.
 */
#include "hostlink/RequestLedger.h"

#include <algorithm>

namespace hostlink {

namespace {

// A code as two digits: "1" and "01" are the same, blanks around it do not count.
QByteArray TwoDigits(const QByteArray& code)
{
    const QByteArray t = code.trimmed();
    bool ok = false;
    const int n = t.toInt(&ok);
    // Anything but a number from 0 to 99 comes back merely trimmed, so a blank code stays empty
    // instead of becoming "00".
    if (!ok || n < 0 || n > 99)
        return t;
    return QByteArray::number(n).rightJustified(2, '0');
}

}  // namespace

// Take matches requests of equal kind oldest first. Command "5" with option "1" and a blank paramC
// gives "05T01"; "13" with "3" gives "1303".
QByteArray RequestLedger::Kind(const QByteArray& cmd, const QByteArray& option, const QByteArray& paramC)
{
    const QByteArray c = TwoDigits(cmd.left(2));
    const QByteArray o = TwoDigits(option);
    if (c == "03" || c == "04" || c == "06" || c == "07" || c == "11" || c == "12")
        return c;
    if ((c == "05" || c == "09") && (o == "01" || o == "02")) {
        if (c == "09")
            return "09T";
        // The slot the host echoes: a blank one is slot 1.
        const QByteArray slot = paramC.trimmed().isEmpty() ? QByteArray("01") : TwoDigits(paramC);
        return "05T" + slot;
    }
    return c + o;
}

bool RequestLedger::ExpectsAnswer(const QByteArray& cmd, const QByteArray& option, const QByteArray& status)
{
    const QByteArray c = TwoDigits(cmd.left(2));
    // The commands the host answers; the shutdown (98) and anything else get nothing.
    static const QByteArrayList answered = {"01", "03", "04", "05", "06", "07", "08", "09",
                                            "10", "11", "12", "13", "14", "15"};
    if (!answered.contains(c))
        return false;
    // Here statuses 01 and 02 get no answer, while any other status, even a blank one, does.
    if (c == "13" && TwoDigits(option) == "03") {
        const QByteArray s = TwoDigits(status);
        return s != "01" && s != "02";
    }
    return true;
}

bool RequestLedger::LastReply(const QByteArray& cmd, const QByteArray& option, const QByteArray& status)
{
    const QByteArray c = TwoDigits(cmd.left(2));
    const QByteArray o = TwoDigits(option);
    const QByteArray s = TwoDigits(status);
    // Option 02 with status 02 is the one combination that leaves more to come.
    if (c == "05" || c == "09")
        return o != "02" || s != "02";
    const bool list = c == "03" || c == "04" || c == "06" || c == "10" || c == "11" || c == "12" || c == "14" ||
                      c == "15" || (c == "13" && (o == "01" || o == "02"));
    return !list || (s != "01" && s != "02");
}

void RequestLedger::Asked(uint64_t number, const QByteArray& kind, Purpose purpose, int64_t nowMs)
{
    // Zero cannot be a request number, since SeparatedAfter uses it for "none found".
    if (number == 0)
        return;
    heardMs_ = std::min(heardMs_, nowMs);
    Ask ask;
    ask.number = number;
    ask.kind = kind;
    ask.purpose = std::move(purpose);
    ask.sentMs = nowMs;
    book_.push_back(std::move(ask));
}

// Exchange 0 counts every ask of the kind; any other value leaves out that exchange's own asks.
bool RequestLedger::Pending(const QByteArray& kind, uint64_t exchange) const
{
    return std::any_of(book_.begin(), book_.end(), [&](const Ask& a) {
        return a.kind == kind && (exchange == 0 || a.purpose.exchange != exchange);
    });
}

bool RequestLedger::Owes(uint64_t exchange) const
{
    return exchange != 0 &&
           std::any_of(book_.begin(), book_.end(), [&](const Ask& a) { return a.purpose.exchange == exchange; });
}

// True when no older entry shares the ask's kind, so that a reply of that kind would reach this
// ask first. The 05T and 09T kinds never qualify.
bool RequestLedger::Separates(const Ask& ask) const
{
    if (ask.kind.startsWith("05T") || ask.kind.startsWith("09T"))
        return false;
    for (const Ask& a : book_) {
        if (a.number >= ask.number)
            return true;
        if (a.kind == ask.kind)
            return false;
    }
    return true;
}

bool RequestLedger::SeparatedAfter(const QByteArray& kind) const
{
    uint64_t newest = 0;
    for (const Ask& a : book_)
        if (a.kind == kind)
            newest = a.number;
    if (newest == 0)
        return true;
    // With 5 of kind "06" and 7 of kind "03" in the book, a "03" reply passes over 5, so "06" is
    // separated. An older 3 of kind "03" would catch that reply first, and the result is false.
    return std::any_of(book_.begin(), book_.end(),
                       [&](const Ask& a) { return a.number > newest && !a.told && Separates(a); });
}

bool RequestLedger::Superseded(const Ask& ask) const
{
    return std::any_of(book_.begin(), book_.end(),
                       [&](const Ask& a) { return a.number > ask.number && a.kind == ask.kind; });
}

void RequestLedger::Reach(uint64_t number, std::vector<Ask>& passed)
{
    while (!book_.empty() && book_.front().number < number) {
        Ask ask = std::move(book_.front());
        book_.pop_front();
        // Judged against what is left in the book, before later entries are passed over too.
        ask.superseded = Superseded(ask);
        passed.push_back(std::move(ask));
    }
}

RequestLedger::Taken RequestLedger::Settle(std::deque<Ask>::iterator it, bool last)
{
    Taken taken;
    // Must be worked out before the erase below, which invalidates the iterator.
    taken.newest = std::none_of(std::next(it), book_.end(), [&](const Ask& a) { return a.kind == it->kind; });
    taken.ask = *it;
    if (last)
        book_.erase(it);
    return taken;
}

std::optional<RequestLedger::Taken> RequestLedger::Take(const QByteArray& kind, bool last, std::vector<Ask>& passed)
{
    const auto it = std::find_if(book_.begin(), book_.end(), [&](const Ask& a) { return a.kind == kind; });
    if (it == book_.end())
        return std::nullopt;
    const uint64_t number = it->number;
    // Once the older entries are gone, the matched ask is at the front, which is what Settle is
    // given.
    Reach(number, passed);
    return Settle(book_.begin(), last);
}

std::optional<RequestLedger::Taken> RequestLedger::TakeNumber(uint64_t number, bool last, std::vector<Ask>& passed)
{
    // Checked first, as Reach with an unknown number would drop every entry below it.
    if (!Find(number))
        return std::nullopt;
    Reach(number, passed);
    return Settle(book_.begin(), last);
}

std::optional<Ask> RequestLedger::GiveUp(uint64_t number)
{
    Ask* ask = Find(number);
    // An ask is reported once only, whether here or by Overdue.
    if (!ask || ask->told)
        return std::nullopt;
    ask->givenUp = true;
    ask->told = true;
    ask->superseded = Superseded(*ask);
    return *ask;
}

// Sent at 1000, with the host last heard at 4000 and a wait of 5000, an ask falls due at 9000, not
// 6000.
std::vector<Ask> RequestLedger::Overdue(int64_t nowMs, int64_t defaultWaitMs)
{
    std::vector<Ask> due;
    // A clock that went back (another clock put in place) starts the silences anew.
    heardMs_ = std::min(heardMs_, nowMs);
    for (Ask& ask : book_) {
        ask.sentMs = std::min(ask.sentMs, nowMs);
        if (ask.told)
            continue;
        const int64_t wait = ask.purpose.waitMs > 0 ? ask.purpose.waitMs : defaultWaitMs;
        // Silence counts from its sending or from the host's last word, whichever is later:
        // while the host answers what was asked before it, it is still at work.
        if (nowMs - std::max(ask.sentMs, heardMs_) < wait)
            continue;
        ask.givenUp = true;
        ask.told = true;
        ask.superseded = Superseded(ask);
        due.push_back(ask);
    }
    return due;
}

// Marked asks are no longer reported by GiveUp or Overdue, nor counted as separators by
// SeparatedAfter, but givenUp is left as it was.
void RequestLedger::Serve(const std::function<bool(const Ask&)>& which)
{
    for (Ask& ask : book_)
        if (which(ask))
            ask.told = true;
}

const Ask* RequestLedger::Find(uint64_t number) const
{
    const auto it = std::find_if(book_.begin(), book_.end(), [&](const Ask& a) { return a.number == number; });
    return it == book_.end() ? nullptr : &*it;
}

// The pointer leads into the book itself and is good only until that entry is dropped.
Ask* RequestLedger::Find(uint64_t number)
{
    const auto it = std::find_if(book_.begin(), book_.end(), [&](const Ask& a) { return a.number == number; });
    return it == book_.end() ? nullptr : &*it;
}

}  // namespace hostlink
