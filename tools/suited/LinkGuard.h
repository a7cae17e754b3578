#pragma once
// What one link may hold and how long it may stall.
//
// A link holds its unsent output (what the socket still has to write) and its unfinished
// input (part of a frame or an admin line). The server reads from a link only while the
// two together stay below the link's bound, and takes its next call (or makes the next
// row of a settings send) only while its output does; the one answer made just below the
// bound may take it past, so a link holds at most the bound plus one answer, and a 64 KiB
// read buffer. A peer that reads nothing therefore cannot make the server build answers
// without end, and a peer that sends half a frame cannot make it wait for ever. A bound
// below the frame cap also caps the calls a link can send: a frame whose length field
// announces more than the bound closes the link as soon as that field is in.
// A link is closed when, for the idle time,
//   - it stays at its bound with nothing drained,
//   - it holds part of a frame and no new byte came, or
//   - it has not sent one whole frame since it connected.
// A link that is quiet between whole frames stays open: a program keeps its link all day.

#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <optional>

namespace suited {

// 40 MiB: a largest call and a largest answer fit at once, with room to spare.
inline constexpr qint64 kDefaultLinkBytes = 40 * 1024 * 1024;
inline constexpr int64_t kDefaultIdleMs = 60 * 1000;
// Smaller values only serve tests; below these nothing useful fits or waits.
inline constexpr qint64 kLeastLinkBytes = 64 * 1024;
inline constexpr int64_t kLeastIdleMs = 100;
// How much is taken from a socket at a time, and the most the socket buffers unread.
inline constexpr qint64 kReadChunk = 64 * 1024;

struct LinkLimits {
    qint64 bytes = kDefaultLinkBytes;
    int64_t idleMs = kDefaultIdleMs;
};

class LinkGuard {
public:
    LinkGuard(const LinkLimits& limits, int64_t now);

    // New bytes came in.
    void Heard(int64_t now) { lastHeard_ = now; }
    // A whole frame (or admin line) came in.
    void Completed() { completed_ = true; }
    // Some output left: a peer that drains is making progress.
    void Drained(int64_t now);
    // What the link holds now; call after every change.
    void Holds(qint64 bytes, int64_t now);

    bool AtBound() const { return atBoundSince_.has_value(); }
    // Why the link should be closed now; empty while it may stay. `unfinished`: it holds
    // part of a frame that it is free to complete.
    QString Expired(int64_t now, bool unfinished) const;

private:
    LinkLimits limits_;
    int64_t connected_;
    int64_t lastHeard_;
    bool completed_ = false;
    std::optional<int64_t> atBoundSince_;
};

}  // namespace suited
