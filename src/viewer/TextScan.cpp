#include "viewer/TextScan.h"

#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Strings.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <sys/mman.h>

namespace viewer {

namespace {

// Bytes folded per step: big enough that the per-chunk work vanishes, small enough to stay
// in the cache.
constexpr qint64 kChunk = 64 * 1024;

// True when no byte of the needle has another case: the text can be searched as it is.
bool CaseFree(QByteArrayView needle)
{
    const auto& lower = rt::LowerCaseTable();
    const auto& upper = rt::UpperCaseTable();
    for (char c : needle) {
        const uint8_t b = uint8_t(c);
        if (lower[b] != b || upper[b] != b)
            return false;
    }
    return true;
}

// The lower case of n bytes, into the scratch chunk. Report text is nearly all ASCII: a
// chunk without a byte above 127 folds by arithmetic, which the compiler vectorises; the
// code page's table does the rest.
inline void Fold(const char* from, qint64 n, char* to)
{
    const auto* in = reinterpret_cast<const uint8_t*>(from);
    auto* out = reinterpret_cast<uint8_t*>(to);
    uint8_t high = 0;
    for (qint64 i = 0; i < n; ++i)
        high |= in[i];
    if (high < 0x80) {
        for (qint64 i = 0; i < n; ++i)
            out[i] = uint8_t(in[i] + (uint8_t(in[i] - 'A') < 26 ? 32 : 0));
        return;
    }
    const auto& lower = rt::LowerCaseTable();
    for (qint64 i = 0; i < n; ++i)
        out[i] = lower[in[i]];
}

// The needle's byte least likely in report text: the scan jumps from one of those to the
// next (memchr runs far faster than a general substring search on text full of blanks and
// digits) and compares the whole needle only there.
qsizetype RarestByte(QByteArrayView needle)
{
    // Blanks, digits, the commonest letters and signs of reports, most common first.
    static const QByteArray kCommon = " 0123456789etaoinsrhldcu.-:,/mfpgwybvkxjqz";
    qsizetype best = 0;
    qsizetype bestRank = -2;
    for (qsizetype i = 0; i < needle.size(); ++i) {
        const qsizetype at = kCommon.indexOf(char(rt::LowerCaseTable()[uint8_t(needle[i])]));
        const qsizetype rank = at < 0 ? kCommon.size() : at;
        if (rank > bestRank) {
            bestRank = rank;
            best = i;
        }
    }
    return best;
}

// The first match of needle inside [data, data + n), or -1.
qint64 FirstIn(const char* data, qint64 n, const char* needle, qint64 m, qint64 k)
{
    if (n < m)
        return -1;
    const char key = needle[k];
    const char* p = data + k;
    const char* end = data + n - (m - k) + 1;  // where the key byte of the last candidate may stand
    while (p < end) {
        const char* q = static_cast<const char*>(std::memchr(p, key, size_t(end - p)));
        if (!q)
            return -1;
        if (std::memcmp(q - k, needle, size_t(m)) == 0)
            return (q - k) - data;
        p = q + 1;
    }
    return -1;
}

// The last match of needle inside [data, data + n), or -1.
qint64 LastIn(const char* data, qint64 n, const char* needle, qint64 m, qint64 k)
{
    if (n < m)
        return -1;
    const char key = needle[k];
    const char* begin = data + k;
    qint64 limit = n - (m - k);  // key positions before this
    while (limit >= k) {
        const void* hit = memrchr(begin, key, size_t(limit - k + 1));
        if (!hit)
            return -1;
        const qint64 at = static_cast<const char*>(hit) - data;
        if (std::memcmp(data + at - k, needle, size_t(m)) == 0)
            return at - k;
        limit = at - 1;
    }
    return -1;
}

}  // namespace

qint64 FindFolded(QByteArrayView text, QByteArrayView needle, qint64 from)
{
    const qint64 m = needle.size();
    const qint64 size = text.size();
    if (m == 0 || from < 0 || from + m > size)
        return -1;
    const qint64 k = RarestByte(needle);
    if (CaseFree(needle)) {
        const qint64 hit = FirstIn(text.data() + from, size - from, needle.data(), m, k);
        return hit < 0 ? -1 : from + hit;
    }
    const QByteArray folded = rt::LCase(needle);
    std::vector<char> chunk(size_t(kChunk + m));
    for (qint64 pos = from; pos + m <= size;) {
        const qint64 len = std::min(kChunk + m - 1, size - pos);
        Fold(text.data() + pos, len, chunk.data());
        const qint64 hit = FirstIn(chunk.data(), len, folded.data(), m, k);
        if (hit >= 0)
            return pos + hit;
        pos += len - (m - 1);  // the next chunk overlaps by one needle less a byte
    }
    return -1;
}

qint64 FindFoldedBackward(QByteArrayView text, QByteArrayView needle, qint64 end)
{
    const qint64 m = needle.size();
    end = std::min<qint64>(end, text.size());
    if (m == 0 || end < m)
        return -1;
    const qint64 k = RarestByte(needle);
    if (CaseFree(needle))
        return LastIn(text.data(), end, needle.data(), m, k);
    const QByteArray folded = rt::LCase(needle);
    std::vector<char> chunk(size_t(kChunk + m));
    while (end >= m) {
        const qint64 start = std::max<qint64>(0, end - (kChunk + m - 1));
        Fold(text.data() + start, end - start, chunk.data());
        const qint64 hit = LastIn(chunk.data(), end - start, folded.data(), m, k);
        if (hit >= 0)
            return start + hit;
        if (start == 0)
            break;
        end = start + m - 1;
    }
    return -1;
}

qint64 UpToForward(QByteArrayView text, qint64 caret, char c)
{
    caret = std::clamp<qint64>(caret, 0, text.size());
    const void* hit = std::memchr(text.data() + caret, c, size_t(text.size() - caret));
    return hit ? static_cast<const char*>(hit) - text.data() : text.size();
}

qint64 UpToBackward(QByteArrayView text, qint64 caret, char c)
{
    caret = std::clamp<qint64>(caret, 0, text.size());
    const void* hit = caret > 0 ? memrchr(text.data(), c, size_t(caret)) : nullptr;
    return hit ? static_cast<const char*>(hit) - text.data() + 1 : 0;
}

void LineIndex::Build(QByteArrayView text)
{
    Begin(text.size());
    Extend(text, text.size());
    Finish();
}

void LineIndex::Begin(qint64 expectedBytes)
{
    starts_.clear();
    // Report lines run about 130 bytes: one reservation near the need instead of doublings.
    starts_.reserve(size_t(std::max<qint64>(0, expectedBytes) / 120 + 16));
    starts_.push_back(0);
    widest_ = 0;
    scanned_ = 0;
    finished_ = false;
}

void LineIndex::Extend(QByteArrayView text, qint64 end)
{
    end = std::min<qint64>(end, text.size());
    if (end > scanned_)
        ExtendWith(text.sliced(scanned_, end - scanned_));
}

void LineIndex::ExtendWith(QByteArrayView next)
{
    const char* data = next.data();
    const qint64 base = scanned_;
    qint64 pos = 0;
    while (pos < next.size()) {
        const void* hit = std::memchr(data + pos, '\n', size_t(next.size() - pos));
        if (!hit)
            break;
        pos = static_cast<const char*>(hit) - data + 1;
        widest_ = std::max(widest_, base + pos - starts_.back());
        starts_.push_back(base + pos);
    }
    scanned_ = base + next.size();
}

void LineIndex::Finish()
{
    widest_ = Widest();
    // A text that ends with its line break has no empty line after it to show.
    if (starts_.size() > 1 && starts_.back() == scanned_)
        starts_.pop_back();
    finished_ = true;
}

void LineIndex::Clear()
{
    starts_.assign(1, 0);
    starts_.shrink_to_fit();
    widest_ = 0;
    scanned_ = 0;
    finished_ = true;
}

QByteArrayView LineIndex::Line(QByteArrayView text, qint64 line) const
{
    const qint64 start = LineStart(line);
    qint64 end = line + 1 < LineCount() ? LineStart(line + 1) : std::min<qint64>(scanned_, text.size());
    if (end > start && text[end - 1] == '\n')
        --end;
    if (end > start && text[end - 1] == '\r')
        --end;
    return text.sliced(start, end - start);
}

qint64 LineIndex::LineOf(qint64 pos) const
{
    const auto it = std::upper_bound(starts_.begin(), starts_.end(), pos);
    return std::max<qint64>(0, qint64(it - starts_.begin()) - 1);
}

namespace {

// The UTF-8 bytes of the code page's upper half.
struct Utf8Char {
    uint8_t length = 0;
    std::array<char, 3> bytes{};
};
constexpr std::array<Utf8Char, 128> kUpperHalfUtf8 = [] {
    std::array<Utf8Char, 128> t{};
    for (int i = 0; i < 128; ++i) {
        const char16_t u = rt::detail::kCp1252ToUnicode[size_t(0x80 + i)];
        Utf8Char& c = t[size_t(i)];
        if (u < 0x800) {
            c.length = 2;
            c.bytes = {char(0xC0 | (u >> 6)), char(0x80 | (u & 0x3F)), 0};
        } else {
            c.length = 3;
            c.bytes = {char(0xE0 | (u >> 12)), char(0x80 | ((u >> 6) & 0x3F)), char(0x80 | (u & 0x3F))};
        }
    }
    return t;
}();

// The end of the run of ASCII bytes from p: report text is nearly all of it, so eight bytes
// are looked at a time.
const char* AsciiRunEnd(const char* p, const char* end)
{
    constexpr uint64_t kHighBits = 0x8080808080808080ull;
    for (uint64_t word = 0; end - p >= 8; p += 8) {
        std::memcpy(&word, p, 8);
        if (word & kHighBits)
            break;
    }
    while (p < end && !(uint8_t(*p) & 0x80))
        ++p;
    return p;
}

}  // namespace

QByteArray Utf8FromCp1252(QByteArrayView bytes, QByteArrayView ending)
{
    const char* const begin = bytes.data();
    const char* const end = begin + bytes.size();
    qsizetype size = bytes.size() + ending.size();
    for (const char* p = AsciiRunEnd(begin, end); p < end; p = AsciiRunEnd(p + 1, end))
        size += kUpperHalfUtf8[uint8_t(*p) - 0x80].length - 1;
    QByteArray out(size, Qt::Uninitialized);
    AdviseHugePages(out);
    char* to = out.data();
    for (const char* p = begin; p < end;) {
        const char* run = AsciiRunEnd(p, end);
        if (run > p)
            std::memcpy(to, p, size_t(run - p));
        to += run - p;
        if (run == end)
            break;
        const Utf8Char& c = kUpperHalfUtf8[uint8_t(*run) - 0x80];
        std::memcpy(to, c.bytes.data(), c.length);
        to += c.length;
        p = run + 1;
    }
    if (!ending.isEmpty())
        std::memcpy(to, ending.data(), size_t(ending.size()));
    return out;
}

void AdviseHugePages(QByteArray& buffer)
{
    constexpr uintptr_t kHuge = uintptr_t(2) << 20;
    const auto start = reinterpret_cast<uintptr_t>(buffer.data());
    const uintptr_t begin = (start + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t end = (start + uintptr_t(buffer.size())) & ~(kHuge - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace viewer
