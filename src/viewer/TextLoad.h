#pragma once
// Reads a text file a piece at a time into one buffer of its final size, so the viewer can
// show the first page of a large report before the rest is in. A scrambled local copy is
// unscrambled piece by piece where it lies: the plain text is never held twice.

#include "util/Cipher.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <functional>
#include <optional>

namespace viewer {

class TextFileLoader {
public:
    // Where each piece goes once it is plain, in order, so the whole text passes through it
    // once. A false, with the reason, ends the text before that piece.
    using PieceSink = std::function<bool(QByteArrayView piece, QString* error)>;

    // Opens the file and makes `buffer` the text's size (its bytes not yet read). False, with
    // the reason, when the file cannot be opened.
    bool Open(const QString& path, QByteArray& buffer, QString* error, PieceSink sink = {});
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

    QFile file_;
    std::optional<util::PieceUnscrambler> cipher_;
    PieceSink sink_;
    qint64 loaded_ = 0;
    bool done_ = true;
    QString error_;
};

}  // namespace viewer
