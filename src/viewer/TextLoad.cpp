#include "viewer/TextLoad.h"

#include "platform/runtime/Paths.h"
#include "viewer/TextScan.h"

#include <QIODevice>
#include <algorithm>
#include <utility>

namespace viewer {

bool TextFileLoader::Open(const QString& path, QByteArray& buffer, QString* error, PieceSink sink)
{
    file_.close();
    cipher_.reset();
    sink_ = std::move(sink);
    loaded_ = 0;
    done_ = true;
    error_.clear();
    file_.setFileName(rt::NativePath(path));
    // Unbuffered: each piece goes from the file straight into the text's buffer.
    if (!file_.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        if (error)
            *error = file_.errorString();
        return false;
    }
    const qint64 size = file_.size();
    QByteArray head(qsizetype(std::min<qint64>(size, util::kCipherHeadLength)), Qt::Uninitialized);
    if (file_.read(head.data(), head.size()) != head.size()) {
        if (error)
            *error = file_.errorString();
        file_.close();
        return false;
    }
    cipher_ = util::PieceUnscrambler::FromHead(head, size);
    const qint64 start = cipher_ ? cipher_->HeaderLength() : 0;
    if (!file_.seek(start)) {
        if (error)
            *error = file_.errorString();
        file_.close();
        return false;
    }
    // Pages not yet read are not touched, so they take no memory until their piece comes.
    buffer = QByteArray(qsizetype(size - start), Qt::Uninitialized);
    AdviseHugePages(buffer);
    done_ = buffer.isEmpty();
    if (done_) {
        file_.close();
        sink_ = nullptr;
    }
    return true;
}

qint64 TextFileLoader::Step(QByteArray& buffer, qint64 maxBytes)
{
    const qint64 stop = std::min<qint64>(loaded_ + std::max<qint64>(1, maxBytes), buffer.size());
    while (!done_ && loaded_ < stop)
        Block(buffer, std::min<qint64>(kBlock, stop - loaded_));
    return loaded_;
}

void TextFileLoader::Block(QByteArray& buffer, qint64 want)
{
    const qint64 got = file_.read(buffer.data() + loaded_, want);
    bool refused = false;
    if (got > 0) {
        if (cipher_)
            cipher_->Apply(buffer.data() + loaded_, qsizetype(got), loaded_);
        refused = sink_ && !sink_(QByteArrayView(buffer.constData() + loaded_, qsizetype(got)), &error_);
        if (!refused)
            loaded_ += got;
        else if (error_.isEmpty())
            error_ = QStringLiteral("the text was refused");
    }
    if (got <= 0 && !refused)
        error_ = got < 0 ? file_.errorString() : QStringLiteral("the file ended early");
    if (got <= 0 || refused)
        buffer.truncate(qsizetype(loaded_));
    if (got <= 0 || refused || loaded_ >= buffer.size()) {
        done_ = true;
        file_.close();
        sink_ = nullptr;
    }
}

}  // namespace viewer
