#include "viewer/TextLoad.h"

#include "platform/runtime/Paths.h"

#include <QIODevice>
#include <algorithm>

namespace viewer {

bool TextFileLoader::Open(const QString& path, QByteArray& buffer, QString* error)
{
    file_.close();
    cipher_.reset();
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
    done_ = buffer.isEmpty();
    if (done_)
        file_.close();
    return true;
}

qint64 TextFileLoader::Step(QByteArray& buffer, qint64 maxBytes)
{
    if (done_)
        return loaded_;
    const qint64 want = std::min<qint64>(std::max<qint64>(1, maxBytes), buffer.size() - loaded_);
    const qint64 got = file_.read(buffer.data() + loaded_, want);
    if (got > 0) {
        if (cipher_)
            cipher_->Apply(buffer.data() + loaded_, qsizetype(got), loaded_);
        loaded_ += got;
    }
    if (got <= 0) {
        error_ = got < 0 ? file_.errorString() : QStringLiteral("the file ended early");
        buffer.truncate(qsizetype(loaded_));
    }
    if (got <= 0 || loaded_ >= buffer.size()) {
        done_ = true;
        file_.close();
    }
    return loaded_;
}

}  // namespace viewer
