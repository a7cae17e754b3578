#include "hostlink/TransferGate.h"

#include <utility>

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
    const size_t before = waiting_.size();
    std::erase_if(waiting_, [&](const Pending& p) { return which(p.context); });
    return waiting_.size() != before;
}

void TransferGate::StartNext()
{
    while (!running_ && !waiting_.empty()) {
        Pending next = std::move(waiting_.front());
        waiting_.pop_front();
        if (next.stillWanted && !next.stillWanted())
            continue;
        running_ = next.context;
        send_(next.request);
    }
}

}  // namespace hostlink
