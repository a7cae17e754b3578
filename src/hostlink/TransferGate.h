#pragma once
// One file transfer at a time on the host link. A retrieval for viewing (05/01/01) and a
// fetch for output (09/01/01) fill the same line lists, so a second one waits until the
// first ends, fails, is cancelled or loses its connection. What a transfer needs at its end
// (the slot, the file's key and local name, the tab and the hand-off) is taken when its
// request is sent, not read from whatever the windows show when the reply arrives.

#include "hostlink/HostRequest.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

namespace hostlink {

struct TransferContext {
    enum class Kind { View, Output };
    Kind kind = Kind::View;
    int slot = 1;                  // view slot 1..9 (viewing)
    QByteArray key;                // the file's key: the viewer's Tag, or the output key
    QString localName;             // the local copy's name without ".txt"
    int tab = 0;                   // the main window's tab when the request went
    bool jobListingOfRow = false;  // a report's job $STDLIST
    // The pending hand-off of a retrieval: "", "Download", "Word", "Excel", "ExcelWizard" or
    // "PDF". It belongs to its slot and dies with its viewer.
    QString sendFileTo;
    int32_t outputMode = 0;        // 0 print, 1 PDF, 2 download (output)
    // Whose transfer it is: the viewer window that asked (its slot may hold another by the
    // time a reply comes) or the output run that asked (a later run may be under way).
    uint64_t viewer = 0;
    uint64_t run = 0;
};

class TransferGate {
public:
    using Sender = std::function<void(const HostRequest&)>;
    // `dropped` hears of each waiting request let go without being sent.
    using Dropped = std::function<void(const TransferContext&)>;
    explicit TransferGate(Sender send, Dropped dropped = {}) : send_(std::move(send)), dropped_(std::move(dropped)) {}

    // Sends at once when no transfer runs, else when the running one ends. `stillWanted` is
    // asked before a waiting request goes (a closed viewer drops its request).
    void Submit(TransferContext context, HostRequest request, std::function<bool()> stillWanted = {});
    const std::optional<TransferContext>& Running() const { return running_; }
    size_t Waiting() const { return waiting_.size(); }
    // The running transfer ended one way or another: the next waiting request goes.
    void End();
    // The connection is gone: nothing runs and nothing waits any more.
    void Reset();
    // Whether a waiting request's context passes `which`.
    bool AnyWaiting(const std::function<bool(const TransferContext&)>& which) const
    {
        return std::any_of(waiting_.begin(), waiting_.end(), [&](const Pending& p) { return which(p.context); });
    }
    // Forgets the waiting requests whose context passes `which`; true when there was one.
    bool DropWaiting(const std::function<bool(const TransferContext&)>& which);

private:
    struct Pending {
        TransferContext context;
        HostRequest request;
        std::function<bool()> stillWanted;
    };
    void StartNext();

    Sender send_;
    Dropped dropped_;
    std::optional<TransferContext> running_;
    std::deque<Pending> waiting_;
};

}  // namespace hostlink
