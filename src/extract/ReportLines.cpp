/*
 * Reads a report as byte lines and keeps a sliding window over them. LineFile collects pieces of
 * the file in one buffer, where begin_ to end_ are the bytes not yet handed out, and Next cuts
 * lines from it, calling Fill when no line end is in sight. LookAheadWindow pulls its lines from a
 * LineFile into a ring of slots. The pass takes a line with PassRead and must then call Refresh,
 * with true after the first line and false after each later one; without it the next PassRead
 * fails or gives the same line again.
 */
#include "extract/ReportLines.h"

#include "platform/runtime/RuntimeError.h"

#include <cstring>

namespace extract {

namespace {
constexpr size_t kPiece = size_t(1) << 20;

LineFile::ReadFailure& ReadFailureHook()
{
    static LineFile::ReadFailure hook;
    return hook;
}
}  // namespace

void LineFile::SetReadFailureForTesting(ReadFailure failure) { ReadFailureHook() = std::move(failure); }

bool LineFile::Open(const QString& path, QString* error)
{
    Close();
    file_.setFileName(path);
    if (path.isEmpty() || !file_.open(QIODevice::ReadOnly)) {
        if (error)
            *error = path.isEmpty() ? QStringLiteral("No file name") : file_.errorString();
        return false;
    }
    if (buffer_.size() < kPiece)
        buffer_.resize(kPiece);
    begin_ = end_ = 0;
    read_ = 0;
    eof_ = false;
    failure_.clear();
    return true;
}

void LineFile::Close()
{
    if (file_.isOpen())
        file_.close();
    begin_ = end_ = 0;
    eof_ = true;
}

bool LineFile::Fill()
{
    if (eof_ || !file_.isOpen())
        return false;
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    // After the move above, a full buffer means one unfinished line fills it. Without more room
    // the read would ask for 0 bytes, get 0, and be taken for the end of the file.
    if (end_ == buffer_.size())
        buffer_.resize(buffer_.size() * 2);
    const QString injected = ReadFailureHook() ? ReadFailureHook()(file_.fileName(), read_) : QString();
    const qint64 got = injected.isEmpty() ? file_.read(buffer_.data() + end_, qint64(buffer_.size() - end_)) : -1;
    if (got < 0) {
        eof_ = true;
        failure_ = injected.isEmpty() ? file_.errorString() : injected;
        throw rt::RuntimeError(57, QStringLiteral("LineFile"), failure_);
    }
    if (got == 0) {
        eof_ = true;
        return false;
    }
    end_ += size_t(got);
    read_ += got;
    return true;
}

bool LineFile::AtEnd()
{
    while (begin_ == end_) {
        if (!Fill())
            return true;
    }
    return false;
}

bool LineFile::Next(std::string& line)
{
    size_t scanned = begin_;
    for (;;) {
        const char* start = buffer_.data() + begin_;
        const void* lf = std::memchr(buffer_.data() + scanned, '\n', end_ - scanned);
        if (lf) {
            size_t length = size_t(static_cast<const char*>(lf) - start);
            // Taken before the CR is dropped, so that both end bytes are skipped: for "ab" with CR
            // LF at offset 0, length is 3 and next is 4, then length becomes 2.
            const size_t next = begin_ + length + 1;
            if (length > 0 && start[length - 1] == '\r')
                --length;
            line.assign(start, length);
            begin_ = next;
            return true;
        }
        // Measured before Fill, which may move these bytes to the front. The search then goes on
        // behind them and never rescans them.
        const size_t held = end_ - begin_;
        if (!Fill()) {
            if (held == 0)
                return false;
            // The last line, without an end.
            line.assign(buffer_.data() + begin_, held);
            begin_ = end_;
            return true;
        }
        scanned = begin_ + held;
    }
}

void LookAheadWindow::Start(LineFile* file)
{
    file_ = file;
    Reset();
}

void LookAheadWindow::Reset()
{
    for (std::string& slot : slots_)
        slot.clear();
    head_ = 0;
    lines_ = 0;
    passLine_ = 0;
    fileAtEnd_ = false;
}

bool LookAheadWindow::ReadInto(int k)
{
    std::string& slot = slots_[Slot(k)];
    slot.clear();
    if (fileAtEnd_ || !file_ || !file_->Next(slot)) {
        fileAtEnd_ = true;
        return false;
    }
    return true;
}

bool LookAheadWindow::PassAtEnd()
{
    // Before the first read the window is empty, so the file itself is asked. Afterwards text 2 is
    // the next line, and fewer than two lines mean there is none.
    if (passLine_ == 0)
        return !file_ || file_->AtEnd();
    return lines_ <= 1;
}

QByteArrayView LookAheadWindow::PassRead()
{
    if (passLine_ == 0) {
        if (!ReadInto(1))
            throw rt::RuntimeError(62);
        lines_ = 1;
        ++passLine_;
        return Text(1);
    }
    if (lines_ < 2)
        throw rt::RuntimeError(62);
    ++passLine_;
    return Text(2);
}

void LookAheadWindow::Refresh(bool firstFill)
{
    if (firstFill) {
        // Text 1 is the line just read; the rest of the window follows it.
        for (int k = 2; k <= kLines; ++k) {
            if (!ReadInto(k))
                break;
            lines_ = k;
        }
        for (int k = lines_ + 1; k <= kLines; ++k)
            slots_[Slot(k)].clear();
        return;
    }
    // Nothing is copied: the slot of the old text 1 becomes text 9 and is cleared for the next
    // line.
    head_ = (head_ + 1) % kLines;
    if (lines_ > 0)
        --lines_;
    slots_[Slot(kLines)].clear();
    // With fewer than 8 lines left, the end was met earlier and the window only drains.
    if (lines_ == kLines - 1 && ReadInto(kLines))
        lines_ = kLines;
}

}  // namespace extract
