/*
 * Turns a text mask into parts that can be tested quickly against many report lines. Compile cuts
 * the mask, gives each part its column and converts its characters to bytes; parts with wildcards
 * get a code per position, the others stay plain bytes. Matches then requires all parts to fit and
 * stops at the first that does not. A mask that can match nothing sets never_, which Matches tests
 * first.
 */
#include "extract/CompiledMask.h"

#include "platform/runtime/Cp1252.h"

#include <cstring>

namespace extract {

namespace {

// Cuts the mask as ZRVMask does: at a blank that follows a character, the blanks after it
// skipped; a text that begins with a blank, or holds none, is one part.
struct Cut {
    QString text;
    int32_t start;
};

// Returns false once a column passes 32767. With beginColumn 5, "AB  C" gives "AB" at column 5 and
// "C" at 5 + 2 + 1 + 1 = 9.
bool Split(const QString& mask, int16_t beginColumn, std::vector<Cut>& cuts)
{
    const QChar blank = QLatin1Char(' ');
    if (!mask.contains(blank)) {
        cuts.push_back({mask, beginColumn});
        return true;
    }
    qsizetype at = 0;
    int32_t column = beginColumn;
    while (at < mask.size()) {
        const qsizetype next = mask.indexOf(blank, at);
        if (next > at) {
            cuts.push_back({mask.mid(at, next - at), column});
            qsizetype after = next + 1;
            while (after < mask.size() && mask.at(after) == blank)
                ++after;
            column += int32_t(next - at) + 1 + int32_t(after - next - 1);
            if (column > INT16_MAX)
                return false;
            at = after;
        } else {
            // Reached when no blank is left or the mask begins with one; the rest is taken whole,
            // blanks included.
            cuts.push_back({mask.mid(at), column});
            at = mask.size();
        }
    }
    return true;
}

}  // namespace

void CompiledMask::Compile(const QString& mask, int16_t beginColumn)
{
    parts_.clear();
    never_ = false;
    std::vector<Cut> cuts;
    if (!Split(mask, beginColumn, cuts)) {
        never_ = true;
        return;
    }
    for (const Cut& cut : cuts) {
        Part part;
        part.start = cut.start;
        part.general = cut.text.contains(QLatin1Char('@')) || cut.text.contains(QLatin1Char('#')) ||
                       cut.text.contains(QLatin1Char('~'));
        // Keeps from in Matches at zero or above, so no byte before the line is read.
        if (part.start < 1)
            never_ = true;
        for (const QChar c : cut.text) {
            const int byte = rt::UnicodeToCp1252(c.unicode());
            if (part.general) {
                Code code = Byte;
                if (c == QLatin1Char('@'))
                    code = AnyButBlank;
                else if (c == QLatin1Char('#'))
                    code = Digit;
                else if (c == QLatin1Char('~'))
                    code = Blank;
                else if (byte < 0)
                    code = Nothing;
                part.codes.push_back(code);
                // Both vectors grow together, so one index serves codes and bytes.
                part.bytes.push_back(char(byte < 0 ? 0 : byte));
            } else {
                if (byte < 0)
                    never_ = true;
                part.bytes.push_back(char(byte < 0 ? 0 : byte));
            }
        }
        parts_.push_back(std::move(part));
    }
}

bool CompiledMask::Matches(QByteArrayView line) const
{
    if (never_)
        return false;
    const qsizetype length = line.size();
    const char* data = line.data();
    for (const Part& part : parts_) {
        const qsizetype size = qsizetype(part.bytes.size());
        const qsizetype from = part.start - 1;
        if (part.general) {
            // Compares the part's size alone, without its column; positions past the line's end
            // are judged by their codes. "@@" at column 3 matches "abc": the first position takes
            // "c", the second is missing and AnyButBlank accepts that.
            if (length < size)
                return false;
            for (qsizetype i = 0; i < size; ++i) {
                const qsizetype at = from + i;
                const bool have = at < length;
                const char c = have ? data[at] : '\0';
                bool ok;
                switch (part.codes[size_t(i)]) {
                case AnyButBlank: ok = !have || c != ' '; break;
                case Digit: ok = have && c >= '0' && c <= '9'; break;
                case Blank: ok = have && c == ' '; break;
                case Byte: ok = have && c == part.bytes[size_t(i)]; break;
                default: ok = false; break;
                }
                if (!ok)
                    return false;
            }
        } else if (size == 0) {
            // An empty text stands at every column of a line that is not empty, up to one past its end.
            if (length == 0 || from > length)
                return false;
        } else if (from + size > length || std::memcmp(data + from, part.bytes.data(), size_t(size)) != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace extract
