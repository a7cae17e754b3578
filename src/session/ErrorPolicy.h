#pragma once
// The three ways the session's members meet an error, written once:
//   traced    - the trace frame; the numbers that mean "the server is not there" are
//               swallowed, anything else goes to the central handler; with trapping off
//               no trace and every error reaches the caller;
//   untraced  - any error cleared, the empty value answered;
//   bare      - nothing caught (the web-API values and the password keys).
// Plus the helpers of the procedures that skip a failing step and go on.

#include "errortrap/TraceFrame.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/RuntimeError.h"
#include "util/UtilState.h"

#include <QString>
#include <cstdint>

namespace session {

// Server gone or busy, object released, and the automation layer's failure codes.
inline constexpr int32_t kSwallowedErrors[] = {91,         430,     440,     462,     198334,  -2147417843,
                                               -196603,    -196601, -196352, -196344, -196339};

using util::Closing;

inline QByteArray B(const QString& text) { return rt::ToCp1252(text); }
inline QString S(const QByteArray& bytes) { return rt::FromCp1252(bytes); }

struct TraceSpec {
    QString procedure;
    QString args = QStringLiteral("()");
    QString file = QStringLiteral("ZRVClass");
    bool secret = false;   // every argument shows as "<hidden>"
    bool swallow = true;   // the list above is swallowed
};

namespace detail {
inline void Arm(errortrap::TraceFrame& frame, const TraceSpec& spec)
{
    if (spec.secret)
        frame.SecretMember();
    if (spec.swallow)
        for (int32_t number : kSwallowedErrors)
            frame.Filter(number, errortrap::ErrorFilter::ClearAndLeave);
}
inline QString EntryArgs(const TraceSpec& spec) { return spec.secret ? QStringLiteral("(<hidden>)") : spec.args; }
}  // namespace detail

// A traced getter or function: what the body answered, else the empty value.
template <class T, class Body>
T Traced(const TraceSpec& spec, Body&& body)
{
    errortrap::TraceFrame frame(spec.file, spec.procedure, detail::EntryArgs(spec));
    detail::Arm(frame, spec);
    T result{};
    frame.Do(1, [&] { result = body(); });
    return result;
}

template <class Body>
void TracedSub(const TraceSpec& spec, Body&& body)
{
    errortrap::TraceFrame frame(spec.file, spec.procedure, detail::EntryArgs(spec));
    detail::Arm(frame, spec);
    frame.Do(1, [&] { body(); });
}

template <class T, class Body>
T Untraced(Body&& body)
{
    try {
        return body();
    } catch (const rt::RuntimeError&) {
        return T{};
    }
}

template <class Body>
void UntracedSub(Body&& body)
{
    try {
        body();
    } catch (const rt::RuntimeError&) {
    }
}

// One step of a procedure that skips what fails and goes on.
template <class Body>
void Step(Body&& body)
{
    UntracedSub(std::forward<Body>(body));
}

// How one call went: the number of its error, 0 when it went through, and why it failed.
struct CallOutcome {
    int32_t number = 0;
    QString why;
};

template <class Body>
CallOutcome Outcome(Body&& body)
{
    try {
        body();
        return {};
    } catch (const rt::RuntimeError& e) {
        return {e.Number(), e.Description()};
    }
}

}  // namespace session
