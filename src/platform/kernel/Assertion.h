#pragma once
// The assertion object: a check that fails is kept and handed to a sink (a diagnostic
// log, once one is plugged in); the caller always goes on as if nothing happened.

#include <QDateTime>
#include <QString>
#include <cstddef>
#include <deque>
#include <functional>

namespace kernel {

struct FailedCheck {
    QString message;
    QString source;  // program file, class and member, joined by full stops
    QDateTime time;  // wall-clock time of the check
};

class Assertion {
public:
    using Sink = std::function<void(const FailedCheck&)>;

    // The most recent failed checks kept; older ones are dropped (still counted).
    static constexpr size_t kKeptChecks = 1000;

    // Never throws and never stops the caller, whatever the sink does.
    void Assert(bool condition, const QString& message, const QString& source) noexcept;

    // Receives each failed check from now on; an empty sink receives nothing.
    void SetSink(Sink sink) { sink_ = std::move(sink); }

    const std::deque<FailedCheck>& Failures() const { return failures_; }
    // All failed checks since the start or the last ClearFailures, dropped ones included.
    long long FailureCount() const { return failureCount_; }
    void ClearFailures();

private:
    Sink sink_;
    std::deque<FailedCheck> failures_;
    long long failureCount_ = 0;
    bool inSink_ = false;
};

}  // namespace kernel
