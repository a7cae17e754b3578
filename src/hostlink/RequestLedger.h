#pragma once
// Which request a host reply answers, and what that request was sent for.
//
// The host answers the requests of a connection in the order they were sent, and it may
// leave any of them unanswered. A reply carries its command and option (and a transfer's
// slot) but nothing that names its request, so the ledger keeps every request that expects
// an answer, in order, with its kind (the replies that can answer it) and its purpose. A
// reply answers the oldest request of its kind still in the book. Once a request has been
// answered, every request sent before it that is still in the book never will be: it is
// known unanswered. Where two requests of one kind would be in the book at once, the link
// sends a new-files check between them (a mark), whose answer tells the two apart.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace hostlink {

// How a request came to count as unanswered.
enum class Unanswered {
    Passed,   // the host answered a request sent after it
    Overdue,  // nothing came of it, nor of anything ahead of it, for its wait time
    GivenUp,  // its caller stopped waiting for it
};

// What a request was sent for; kept with it until it is answered or known unanswered.
struct Purpose {
    // A new-files check sent only to mark the stream: its answer refreshes nothing.
    bool mark = false;
    // A new-files check of the user's, whose wait the first answer after it ends.
    bool userCheck = false;
    // The file a file command names (route, delete, make ready, mark printed, title).
    QByteArray designator;
    // The transfer a transfer request belongs to (0: none).
    uint64_t exchange = 0;
    // How long its answer may take, in milliseconds (0: the session's connection wait time).
    int64_t waitMs = 0;
    // The changes it makes to what the lists show (ListedFiles ids): shown as sent from its
    // sending, settled by its answer.
    std::vector<uint64_t> listed;
    // A profile list asked again: its end does not go on with the start.
    bool again = false;
    // Its last reply came: its status and whether the host did what was asked. Runs once
    // the reply handler has returned. A request counted unanswered hears (empty, false, false)
    // then; should its answer still come and the host have done what was asked, it hears
    // (status, true, true): what it took back stands again, and what was to follow it follows.
    std::function<void(const QByteArray& status, bool accepted, bool late)> answered;
    // It is known unanswered: runs once, after the reply that told it (if any) was handled.
    std::function<void(Unanswered why, int64_t waitMs)> unanswered;
};

struct Ask {
    uint64_t number = 0;
    QByteArray kind;
    Purpose purpose;
    int64_t sentMs = 0;
    bool givenUp = false;  // its wait ended first: what still comes of it touches nothing
    bool told = false;     // counted unanswered (its `unanswered` ran or was due)
    // When counted unanswered: a later request of its kind was in the ledger by then.
    bool superseded = false;
};

class RequestLedger {
public:
    // The reply kind of a request or a reply: its command and option, two digits each ("0503"),
    // the list commands by their command alone ("04"), the handshake's steps by option
    // ("0101"), and a transfer's requests and replies (05 and 09 with option 01 or 02) by
    // command and slot ("05T03", "09T").
    static QByteArray Kind(const QByteArray& cmd, const QByteArray& option, const QByteArray& paramC);
    // Whether the host answers a request at all: the host's commands but the first two steps
    // of a profile save (13/03/01, 13/03/02); not the shutdown (98) or anything else.
    static bool ExpectsAnswer(const QByteArray& cmd, const QByteArray& option, const QByteArray& status);
    // Whether a reply is the last one to its request: a list's or a transfer window's data
    // blocks (status "02") and a list's start ("01") are followed by more.
    static bool LastReply(const QByteArray& cmd, const QByteArray& option, const QByteArray& status);

    // A request that expects an answer was sent as number `number`.
    void Asked(uint64_t number, const QByteArray& kind, Purpose purpose, int64_t nowMs);

    // Whether a request of `kind` is in the book that belongs to another purpose than
    // transfer `exchange` (0: any): a new request of that kind then needs a mark before it.
    bool Pending(const QByteArray& kind, uint64_t exchange = 0) const;
    // Whether any request of transfer `exchange` is in the book.
    bool Owes(uint64_t exchange) const;
    // Whether a request in the book would take the first reply of its kind (the oldest of its
    // kind, and not a transfer's, whose replies may belong to a stopped one): its answer, when
    // it comes, shows that everything asked before it has been answered or never will be.
    bool Separates(const Ask& ask) const;
    // Whether a request not counted unanswered, sent after the newest request of `kind` in the
    // book, separates: a new request of that kind needs no check before it to tell the answers
    // of the two apart. True when none of that kind is in the book.
    bool SeparatedAfter(const QByteArray& kind) const;

    // A reply of `kind` came (its last one when `last`). The request it answers is the
    // oldest of its kind in the book; everything sent before that one goes to `passed`. A
    // last reply settles it. None: no request of that kind is in the book.
    struct Taken {
        Ask ask;
        bool newest = false;  // no later request of its kind is in the book
        bool Wanted() const { return newest && !ask.givenUp; }
    };
    std::optional<Taken> Take(const QByteArray& kind, bool last, std::vector<Ask>& passed);
    // The reply answering request `number` came (its last one when `last`), as Take does for a
    // reply whose request is known (a stop's end).
    std::optional<Taken> TakeNumber(uint64_t number, bool last, std::vector<Ask>& passed);

    // The request's wait ended before its answer came: what still comes of it is let go. The
    // first call returns it (it counts unanswered from now); later ones nothing. It stays in
    // the book, so that a late answer is still known as its own.
    std::optional<Ask> GiveUp(uint64_t number);
    // Every request in the book that was sent `waitMs` (its own, else `defaultWaitMs`) or
    // longer before the later of `nowMs` and the last time the host was heard, and is not
    // counted unanswered yet: they are counted so now (and given up), and returned.
    std::vector<Ask> Overdue(int64_t nowMs, int64_t defaultWaitMs);
    // The host was heard (a reply came, or one is still being handled) at `nowMs`.
    void Heard(int64_t nowMs) { heardMs_ = std::max(heardMs_, nowMs); }
    // When the host was last heard (or a request last sent with nothing heard since).
    int64_t HeardMs() const { return heardMs_; }

    // The requests `which` picks have had what they were sent for (a check for new files is
    // served by any answer that comes after it was asked): should their own answer never
    // come, they are not counted unanswered.
    void Serve(const std::function<bool(const Ask&)>& which);

    const Ask* Find(uint64_t number) const;
    Ask* Find(uint64_t number);
    bool Empty() const { return book_.empty(); }
    size_t Size() const { return book_.size(); }
    const std::deque<Ask>& Book() const { return book_; }
    // The connection is gone: nothing in the book will be answered.
    void Clear() { book_.clear(); }

private:
    // Everything sent before `number` still in the book goes to `passed`.
    void Reach(uint64_t number, std::vector<Ask>& passed);
    bool Superseded(const Ask& ask) const;
    Taken Settle(std::deque<Ask>::iterator it, bool last);

    std::deque<Ask> book_;  // in the order sent
    int64_t heardMs_ = 0;
};

}  // namespace hostlink
