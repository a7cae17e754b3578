/*
 * Runs one transfer at a time, first come first served. Each request goes through the queue, even
 * when nothing runs, and only StartNext sends. Without End or Reset after a transfer, the queue
 * stays blocked.
 */
#include "hostlink/TransferGate.h"

#include <utility>
#include <vector>

namespace hostlink {

void TransferGate::Submit(TransferContext context, HostRequest request, std::function<bool()> stillWanted)
{
    waiting_.push_back({std::move(context), std::move(request), std::move(stillWanted)});
    if (!running_)
        StartNext();
}

void TransferGate::End()
{
    running_.reset();
    StartNext();
}

void TransferGate::Reset()
{
    running_.reset();
    waiting_.clear();
}

bool TransferGate::DropWaiting(const std::function<bool(const TransferContext&)>& which)
{
    std::vector<TransferContext> gone;
    std::erase_if(waiting_, [&](const Pending& p) {
        if (!which(p.context))
            return false;
        gone.push_back(p.context);
        return true;
    });
    // Told only after the erase, so a callback that submits again cannot disturb the scan.
    if (dropped_)
        for (const TransferContext& t : gone)
            dropped_(t);
    return !gone.empty();
}

void TransferGate::StartNext()
{
    while (!running_ && !waiting_.empty()) {
        Pending next = std::move(waiting_.front());
        waiting_.pop_front();
        if (next.stillWanted && !next.stillWanted()) {
            if (dropped_)
                dropped_(next.context);
            continue;
        }
        // Set before sending, so a Submit made from within the sender waits.
        running_ = next.context;
        send_(next.request);
    }
}

}  // namespace hostlink
