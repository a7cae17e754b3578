/*
 * Writes rows of text as a PDF file that grows page by page instead of being held whole in memory.
 * Begin opens the file and the first page, Row collects drawing operators in content_, and NewPage
 * or End compresses that page and passes it through Out, which gathers bytes for Flush. written_
 * is the running file position from which StartObject records each object's offset for the table
 * that End writes. A write or compression error sets failed_, which stays set until the next Begin
 * and makes End return false.
 */
#include "platform/printing/TextPdf.h"

#include "platform/runtime/Cp1252.h"

#include <zlib.h>

#include <QIODevice>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace printing {

namespace {

// Object numbers fixed before the pages: the pages follow, two each (content, page).
constexpr int64_t kCatalog = 1;
// The object texts below spell these numbers out ("2 0 R", "3 0 R", "1 0 R", "4 0 R"), so changing
// one here means changing those strings too.
constexpr int64_t kPages = 2;
constexpr int64_t kFont = 3;
constexpr int64_t kInfo = 4;
constexpr int64_t kFirstPage = 5;
// The written file grows by about this much before it is handed to the file system.
constexpr qsizetype kFlushBytes = 1 << 20;

bool Same(double a, double b) { return std::fabs(a - b) < 1e-6; }

QByteArray Whole(int64_t value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QByteArray(buffer, result.ptr - buffer);
}

}  // namespace

// One deflate state for the whole document, reset for each page: setting it up costs more
// than a page of text takes to compress.
struct TextPdfWriter::Deflater {
    z_stream z{};
    bool ready = false;
    Deflater() { ready = deflateInit(&z, Z_DEFAULT_COMPRESSION) == Z_OK; }
    ~Deflater()
    {
        if (ready)
            deflateEnd(&z);
    }
    // Not copyable, because zlib's internal state belongs to this one z_stream and would be freed
    // twice.
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    bool Pack(const QByteArray& in, QByteArray& out)
    {
        if (!ready || deflateReset(&z) != Z_OK)
            return false;
        // With room for the worst case, a single Z_FINISH call must reach the end of the stream,
        // so no output loop is needed.
        out.resize(static_cast<qsizetype>(deflateBound(&z, static_cast<uLong>(in.size()))));
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
        z.avail_in = static_cast<uInt>(in.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        if (deflate(&z, Z_FINISH) != Z_STREAM_END)
            return false;
        out.resize(static_cast<qsizetype>(z.total_out));
        return true;
    }
};

TextPdfWriter::TextPdfWriter() = default;

TextPdfWriter::~TextPdfWriter() { Discard(); }

// Converts one UTF-16 unit to one byte, so both sides keep the same length. On false, bytes is
// only partly filled and must not be used.
bool TextPdfWriter::ToWinAnsi(QStringView row, QByteArray& bytes)
{
    bytes.resize(row.size());
    char* d = bytes.data();
    const char16_t* s = row.utf16();
    for (qsizetype i = 0, n = row.size(); i < n; ++i) {
        const char16_t u = s[i];
        if (u >= 0x20 && u < 0x7F) {
            d[i] = static_cast<char>(u);
            continue;
        }
        const int b = rt::UnicodeToCp1252(u);
        // Controls, DEL and the five bytes the code page leaves undefined have no glyph.
        if (b < 0xA0 && (b < 0x80 || b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D))
            return false;
        d[i] = static_cast<char>(b);
    }
    return true;
}

// Writes at most three decimals and trims them: 12.500 becomes 12.5, and 612.000 becomes 612. The
// zero loop stops at the point, so 100.000 keeps its whole-number zeros. A tiny negative such as
// -0.0001 is cut down to "-0" and written as 0.
void TextPdfWriter::Number(QByteArray& to, double value)
{
    char buffer[48];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 3);
    char* end = result.ptr;
    while (end > buffer && end[-1] == '0')
        --end;
    if (end > buffer && end[-1] == '.')
        --end;
    if (end - buffer == 2 && buffer[0] == '-' && buffer[1] == '0')
        to.append('0');
    else
        to.append(buffer, end - buffer);
}

void TextPdfWriter::Out(QByteArrayView bytes)
{
    out_.append(bytes);
    // Counts bytes still waiting in out_ as well, since offsets are positions in the finished
    // file.
    written_ += bytes.size();
    if (out_.size() >= kFlushBytes)
        Flush();
}

bool TextPdfWriter::Flush()
{
    if (failed_ || !file_)
        return false;
    if (file_->write(out_) != out_.size())
        failed_ = true;
    out_.truncate(0);
    return !failed_;
}

// Objects may be written in any order, as the table is indexed by number. The offset must be taken
// before the header goes out: the info object, first after the 15 header bytes, gets offset 15.
void TextPdfWriter::StartObject(int64_t number)
{
    if (number >= static_cast<int64_t>(offsets_.size()))
        offsets_.resize(static_cast<size_t>(number) + 1, 0);
    offsets_[static_cast<size_t>(number)] = written_;
    Out(Whole(number));
    Out(" 0 obj\n");
}

bool TextPdfWriter::Begin(const QString& path, double width, double height, QByteArrayView title)
{
    Discard();
    file_ = std::make_unique<rt::SaveFile>(path);
    if (path.isEmpty() || !file_->open(QIODevice::WriteOnly)) {
        file_.reset();
        return false;
    }
    deflater_ = std::make_unique<Deflater>();
    // A deflater that did not start does not fail Begin; it shows up as a false from End.
    failed_ = !deflater_->ready;
    written_ = 0;
    out_.clear();
    offsets_.assign(kFirstPage, 0);
    pages_.clear();
    mediaBox_ = "[0 0 ";
    Number(mediaBox_, width);
    mediaBox_ += ' ';
    Number(mediaBox_, height);
    mediaBox_ += ']';
    Out("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    // The title first, so that the document's name need not be kept.
    StartObject(kInfo);
    QByteArray info("<< /Title (");
    for (char c : title) {
        if (c == '\\' || c == '(' || c == ')')
            info += '\\';
        info += c;
    }
    info += ") >>\nendobj\n";
    Out(info);
    StartPage();
    return true;
}

void TextPdfWriter::SetFont(double points, double leading)
{
    fontSize_ = points;
    leading_ = leading;
}

// The zeroed font and leading make the first row that needs them write them again, because a
// page's content stream inherits no text state from the page before.
void TextPdfWriter::StartPage()
{
    content_.truncate(0);
    pageFont_ = 0;
    pageLeading_ = 0;
    pageHasRow_ = false;
}

void TextPdfWriter::Row(QByteArrayView text, double x, double y)
{
    qsizetype n = text.size();
    while (n > 0 && text[n - 1] == ' ')
        --n;
    // A blank row draws nothing and leaves lastY_ alone. With a leading of 12 and rows at 700 and
    // 688, a blank at 676 puts the next text at 664, 24 below the last, so it is placed
    // absolutely.
    if (n == 0)
        return;
    QByteArray& c = content_;
    if (!pageHasRow_)
        c += "BT\n";
    if (!Same(pageFont_, fontSize_)) {
        c += "/F1 ";
        Number(c, fontSize_);
        c += " Tf\n";
        pageFont_ = fontSize_;
    }
    // The next row straight below the last one is a line move of the leading.
    const bool next = pageHasRow_ && Same(x, lastX_) && Same(lastY_ - y, leading_);
    if (next && !Same(pageLeading_, leading_)) {
        Number(c, leading_);
        c += " TL\n";
        pageLeading_ = leading_;
    }
    if (!next) {
        c += "1 0 0 1 ";
        Number(c, x);
        c += ' ';
        Number(c, y);
        c += " Tm";
    }
    c += '(';
    for (qsizetype i = 0; i < n; ++i) {
        const char ch = text[i];
        if (ch == '\\' || ch == '(' || ch == ')')
            c += '\\';
        c += ch;
    }
    // The ' operator moves down by the leading and then shows the text; Tj shows it where Tm has
    // just put it.
    c += next ? ")'\n" : ")Tj\n";
    pageHasRow_ = true;
    lastX_ = x;
    lastY_ = y;
}

void TextPdfWriter::EndPage()
{
    if (pageHasRow_)
        content_ += "ET\n";
    // Page one takes objects 5 and 6, page two 7 and 8: pages_ holds the finished pages, so its
    // size gives the next pair.
    const int64_t contents = kFirstPage + 2 * static_cast<int64_t>(pages_.size());
    if (!deflater_->Pack(content_, packed_))
        failed_ = true;
    StartObject(contents);
    Out("<< /Length " + Whole(packed_.size()) + " /Filter /FlateDecode >>\nstream\r\n");
    Out(packed_);
    Out("\r\nendstream\nendobj\n");
    StartObject(contents + 1);
    Out("<< /Type /Page /Parent 2 0 R /MediaBox " + mediaBox_ +
        " /Resources << /Font << /F1 3 0 R >> /ProcSet [/PDF /Text] >> /Contents " + Whole(contents) +
        " 0 R >>\nendobj\n");
    pages_.push_back(contents + 1);
}

void TextPdfWriter::NewPage()
{
    if (!file_)
        return;
    EndPage();
    StartPage();
}

bool TextPdfWriter::End()
{
    if (!file_)
        return false;
    EndPage();
    // The page list can only be written now that the number of pages is known; earlier pages
    // already refer to it by its fixed number.
    StartObject(kCatalog);
    Out("<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
    StartObject(kPages);
    QByteArray kids("<< /Type /Pages /Count " + Whole(static_cast<int64_t>(pages_.size())) + " /Kids [");
    kids.reserve(kids.size() + static_cast<qsizetype>(pages_.size()) * 12 + 16);
    for (int64_t page : pages_)
        kids.append(Whole(page)).append(" 0 R ");
    kids += "] >>\nendobj\n";
    Out(kids);
    StartObject(kFont);
    Out("<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>\nendobj\n");
    const int64_t xref = written_;
    Out("xref\n0 " + Whole(static_cast<int64_t>(offsets_.size())) + "\n0000000000 65535 f\r\n");
    QByteArray table;
    table.reserve(static_cast<qsizetype>(offsets_.size()) * 20);
    for (size_t i = 1; i < offsets_.size(); ++i) {
        char entry[24];
        std::snprintf(entry, sizeof entry, "%010lld 00000 n\r\n", static_cast<long long>(offsets_[i]));
        // Each entry is exactly 20 bytes, line end included, so that readers can seek straight to
        // an object's entry: offset 15 gives "0000000015 00000 n" plus CR LF.
        table.append(entry, 20);
    }
    Out(table);
    Out("trailer\n<< /Size " + Whole(static_cast<int64_t>(offsets_.size())) +
        " /Root 1 0 R /Info 4 0 R >>\nstartxref\n" + Whole(xref) + "\n%%EOF\n");
    // The last bytes must be flushed before the commit, and any earlier failure prevents it.
    const bool ok = Flush() && !failed_ && file_->commit();
    file_.reset();
    deflater_.reset();
    return ok;
}

// Does nothing to a file that End has finished, since End lets go of file_; this is why the
// destructor and Begin can call it unconditionally.
void TextPdfWriter::Discard()
{
    if (file_)
        file_->cancelWriting();
    file_.reset();
    deflater_.reset();
    out_.clear();
}

}  // namespace printing
