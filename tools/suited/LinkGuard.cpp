/*
 * Judges from stored times whether a link has stalled; it reads no clock and closes nothing
 * itself, so the caller passes the time in and gets the reason back as text.
 */
#include "suited/LinkGuard.h"

#include <QString>
#include <cstdint>

namespace suited {

LinkGuard::LinkGuard(const LinkLimits& limits, int64_t now) : limits_(limits), connected_(now), lastHeard_(now) {}

void LinkGuard::Drained(int64_t now)
{
    if (atBoundSince_)
        atBoundSince_ = now;
}

void LinkGuard::Holds(qint64 bytes, int64_t now)
{
    if (bytes < limits_.bytes)
        atBoundSince_.reset();
    else if (!atBoundSince_)
        atBoundSince_ = now;
}

QString LinkGuard::Expired(int64_t now, bool unfinished) const
{
    if (atBoundSince_ && now - *atBoundSince_ >= limits_.idleMs)
        return QStringLiteral("held %1 bytes or more for %2 ms without draining").arg(limits_.bytes).arg(limits_.idleMs);
    if (!completed_ && now - connected_ >= limits_.idleMs)
        return QStringLiteral("no whole frame within %1 ms of connecting").arg(limits_.idleMs);
    // At the bound the server stops reading, so a peer silent there is not to blame; the first
    // check covers that link.
    if (unfinished && !atBoundSince_ && now - lastHeard_ >= limits_.idleMs)
        return QStringLiteral("part of a frame and no new byte for %1 ms").arg(limits_.idleMs);
    return {};
}

}  // namespace suited
