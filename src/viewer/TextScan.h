#pragma once
// The byte work behind the viewer's text: case-blind searches both ways over the bytes as
// they are (folded by the runtime's Windows-1252 case table, a chunk at a time, so no copy
// of the text is made), the form-feed moves, the index of line starts, and the text as
// another program takes it from the clipboard.

#include <QByteArray>
#include <QByteArrayView>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace viewer {

// The first place at or after `from` where `needle` matches ignoring case; -1 when none
// (also for an empty needle or a start past the end).
qint64 FindFolded(QByteArrayView text, QByteArrayView needle, qint64 from);
// The last place p where `needle` matches ignoring case and ends at or before `end`
// (p + needle length <= end); -1 when none.
qint64 FindFoldedBackward(QByteArrayView text, QByteArrayView needle, qint64 end);

// Moves a caret up to, not onto, the next byte `c`: forwards it stops on that byte's place
// (the end of the text when none follows); backwards it stops just after the last such
// byte before it (the start when none).
qint64 UpToForward(QByteArrayView text, qint64 caret, char c);
qint64 UpToBackward(QByteArrayView text, qint64 caret, char c);

// The Windows-1252 bytes as UTF-8, with `ending` after them: what the clipboard keeps and
// what another program pastes. A large result's memory asks for huge pages.
QByteArray Utf8FromCp1252(QByteArrayView bytes, QByteArrayView ending = {});

// Asks for huge pages under a large buffer where the system allows them: this machine class
// pays more to fault in fresh small pages than to fill them.
void AdviseHugePages(QByteArray& buffer);

// Where every line starts; lines end at LF (a CR before it belongs to the line's end). It can
// be built in one pass or a piece at a time while the text comes in: until Finish, the last
// line runs to the end of what has been scanned.
class LineIndex {
public:
    void Build(QByteArrayView text);
    // Starts over for a text expected to hold about `expectedBytes`.
    void Begin(qint64 expectedBytes);
    // Scans on to `end`: text's bytes before `end` must be final.
    void Extend(QByteArrayView text, qint64 end);
    // Scans on over the bytes that follow where the scan stands, wherever they lie: a piece
    // is scanned while it is still in the cache, not read again from the text.
    void ExtendWith(QByteArrayView next);
    // The text ends where the scan stands.
    void Finish();
    void Clear();
    // How far the text has been scanned.
    qint64 Scanned() const { return scanned_; }
    bool Finished() const { return finished_; }
    qint64 LineCount() const { return qint64(starts_.size()); }
    qint64 LineStart(qint64 line) const { return starts_[size_t(line)]; }
    // The line's bytes without its CR LF or LF.
    QByteArrayView Line(QByteArrayView text, qint64 line) const;
    // The line that holds position pos (a position at the end belongs to the last line).
    qint64 LineOf(qint64 pos) const;
    // The longest line, in bytes.
    qint64 Widest() const { return std::max(widest_, scanned_ - starts_.back()); }
    size_t MemoryBytes() const { return starts_.capacity() * sizeof(qint64); }

private:
    std::vector<qint64> starts_{0};
    qint64 widest_ = 0;
    qint64 scanned_ = 0;
    bool finished_ = true;
};

}  // namespace viewer
