#include "platform/kernel/Assertion.h"

#include "platform/runtime/Clock.h"

namespace kernel {

void Assertion::Assert(bool condition, const QString& message, const QString& source) noexcept
{
    if (condition)
        return;
    try {
        FailedCheck check{message, source, rt::WallNow()};
        ++failureCount_;
        if (failures_.size() >= kKeptChecks)
            failures_.pop_front();
        failures_.push_back(check);
        // A sink that itself fails a check must not recurse into itself.
        if (!sink_ || inSink_)
            return;
        inSink_ = true;
        try {
            sink_(check);
        } catch (...) {
        }
        inSink_ = false;
    } catch (...) {
        // Out of memory while keeping the check: the caller still goes on.
    }
}

void Assertion::ClearFailures()
{
    failures_.clear();
    failureCount_ = 0;
}

}  // namespace kernel
