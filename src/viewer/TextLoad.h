#pragma once
// Reads a text file a piece at a time into one buffer of its final size, so the viewer can
// show the first page of a large report before the rest is in. A scrambled local copy is
// unscrambled piece by piece where it lies: the plain text is never held twice.

#include "util/Cipher.h"
#include "viewer/TextScan.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace viewer {

// A file's own pages shown as a text, without a copy in the program's memory: an address
// range of the text's final size that reads as zeros until the file's pages, read-only, are
// mapped over it as the file grows. What it shows stays valid while it lives, even after the
// file is removed.
class FileView {
public:
    // Null when the range cannot be had.
    static std::shared_ptr<FileView> Reserve(qint64 size);
    ~FileView();
    FileView(const FileView&) = delete;
    FileView& operator=(const FileView&) = delete;
    const char* Data() const { return base_; }
    // Shows the first `upTo` bytes of the file open as `fd` in place of the zeros.
    bool Show(int fd, qint64 upTo);

private:
    FileView() = default;
    char* base_ = nullptr;
    size_t length_ = 0;
    size_t shown_ = 0;
};

class TextFileLoader {
public:
    // Where each piece goes once it is plain, in order, so the whole text passes through it
    // once. A false, with the reason, ends the text before that piece.
    using PieceSink = std::function<bool(QByteArrayView piece, QString* error)>;

    // Opens the file and makes `buffer` the text's size (its bytes not yet read). False, with
    // the reason, when the file cannot be opened.
    // With `copy`, the sink writes each plain piece to the end of that file (empty at the
    // start), and `buffer` shows the copy's own pages (View()) instead of holding the text.
    bool Open(const QString& path, QByteArray& buffer, QString* error, PieceSink sink = {},
              const QString& copy = {});
    // Each piece that comes in from now on is also scanned into `index` at once, while it is
    // still in the cache, as long as the index stands where the text loaded so far ends.
    void IndexInto(LineIndex* index) { index_ = index; }
    // The pages a copy's text is shown from; the text is valid while they live.
    const std::shared_ptr<FileView>& View() const { return view_; }
    // Reads and unscrambles up to maxBytes more; the bytes loaded so far come back. A read
    // that fails or comes up short (the file shrank), or a piece the sink refuses, ends the
    // text there: the buffer is cut.
    qint64 Step(QByteArray& buffer, qint64 maxBytes);
    bool Done() const { return done_; }
    qint64 Loaded() const { return loaded_; }
    // Why the text ended early ("" when it did not).
    const QString& Error() const { return error_; }

private:
    // Bytes read, unscrambled and handed on at a time, while they are still in the cache.
    static constexpr qint64 kBlock = 1 << 20;
    void Block(QByteArray& buffer, qint64 want);

    void End();

    QFile file_;
    QFile copy_;
    std::shared_ptr<FileView> view_;
    // Where a piece is read and unscrambled before it goes to the copy: made once.
    QByteArray scratch_;
    std::optional<util::PieceUnscrambler> cipher_;
    PieceSink sink_;
    LineIndex* index_ = nullptr;
    qint64 loaded_ = 0;
    bool done_ = true;
    QString error_;
};

}  // namespace viewer
