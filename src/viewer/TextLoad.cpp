#include "viewer/TextLoad.h"

#include "viewer/TextScan.h"

#include <QIODevice>
#include <algorithm>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

namespace viewer {

namespace {

size_t PageSize()
{
    static const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    return page;
}

}  // namespace

std::shared_ptr<FileView> FileView::Reserve(qint64 size)
{
    const size_t page = PageSize();
    const size_t length = (size_t(size) + page - 1) / page * page;
    // Anonymous read-only pages: unread, they all stand for the one zero page.
    void* base = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (base == MAP_FAILED)
        return nullptr;
    std::shared_ptr<FileView> view(new FileView);
    view->base_ = static_cast<char*>(base);
    view->length_ = length;
    return view;
}

FileView::~FileView()
{
    if (base_)
        ::munmap(base_, length_);
}

bool FileView::Show(int fd, qint64 upTo)
{
    // From the page that held the end before (it may have grown) to the page holding the end now.
    const size_t page = PageSize();
    const size_t from = shown_ / page * page;
    const size_t to = std::min(length_, (size_t(upTo) + page - 1) / page * page);
    if (to <= from)
        return true;
    if (::mmap(base_ + from, to - from, PROT_READ, MAP_SHARED | MAP_FIXED, fd, off_t(from)) == MAP_FAILED)
        return false;
    shown_ = size_t(upTo);
    return true;
}

bool TextFileLoader::Open(const QString& path, QByteArray& buffer, QString* error, PieceSink sink, const QString& copy)
{
    file_.close();
    copy_.close();
    view_.reset();
    cipher_.reset();
    sink_ = std::move(sink);
    loaded_ = 0;
    done_ = true;
    error_.clear();
    // Names as given: a "\" in one is a letter, as the writers take it.
    file_.setFileName(path);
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
    const qint64 length = size - start;
    if (!copy.isEmpty() && length > 0) {
        // Each piece goes through a small buffer into the copy, and the text is the copy's pages.
        copy_.setFileName(copy);
        view_ = copy_.open(QIODevice::ReadOnly | QIODevice::Unbuffered) ? FileView::Reserve(length) : nullptr;
        if (!view_) {
            if (error)
                *error = copy_.isOpen() ? QStringLiteral("no room to show the copy") : copy_.errorString();
            file_.close();
            copy_.close();
            return false;
        }
        buffer = QByteArray::fromRawData(view_->Data(), qsizetype(length));
        scratch_ = QByteArray(qsizetype(std::min(kBlock, length)), Qt::Uninitialized);
        done_ = false;
        return true;
    }
    // Pages not yet read are not touched, so they take no memory until their piece comes.
    buffer = QByteArray(qsizetype(length), Qt::Uninitialized);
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
    // A copy's text is shown from its pages: the piece is read into the scratch buffer.
    char* to = view_ ? scratch_.data() : buffer.data() + loaded_;
    const qint64 got = file_.read(to, want);
    bool refused = false;
    if (got > 0) {
        if (cipher_)
            cipher_->Apply(to, qsizetype(got), loaded_);
        refused = sink_ && !sink_(QByteArrayView(to, qsizetype(got)), &error_);
        if (!refused && view_ && !view_->Show(int(copy_.handle()), loaded_ + got)) {
            error_ = QStringLiteral("the copy could not be shown");
            refused = true;
        }
        if (!refused && index_ && index_->Scanned() == loaded_)
            index_->ExtendWith(QByteArrayView(to, qsizetype(got)));
        if (!refused)
            loaded_ += got;
        else if (error_.isEmpty())
            error_ = QStringLiteral("the text was refused");
    }
    if (got <= 0 && !refused)
        error_ = got < 0 ? file_.errorString() : QStringLiteral("the file ended early");
    if (got <= 0 || refused) {
        if (view_)
            buffer = QByteArray::fromRawData(view_->Data(), qsizetype(loaded_));
        else
            buffer.truncate(qsizetype(loaded_));
    }
    if (got <= 0 || refused || loaded_ >= buffer.size())
        End();
}

void TextFileLoader::End()
{
    done_ = true;
    file_.close();
    copy_.close();
    scratch_ = QByteArray();
    sink_ = nullptr;
    index_ = nullptr;
}

}  // namespace viewer
