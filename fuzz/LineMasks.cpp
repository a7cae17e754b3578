// Line masks: the mask object that the designer's editor makes and the compiled form that
// the extraction pass tests many lines with give the same answer for any mask, begin column
// and line. A line made from the mask itself (each class character replaced by one it
// accepts, the rest of the line a plain letter) matches it; the same line with one tested
// character changed to one that character does not accept no longer does.
//
// Input: two bytes of begin column, one byte of flags, then the mask, a line feed and the
// line (Windows-1252 bytes).

#include "FuzzTarget.h"
#include "errortrap/DavuZedi.h"
#include "extract/CompiledMask.h"
#include "extract/ZRVMask.h"
#include "platform/runtime/Cp1252.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace {

struct Part {
    QString text;
    int32_t start;
};

// The parts as the mask's language cuts them; false when a column passes the 16-bit range
// (trailing blanks included: the column was a 16-bit number).
bool Parts(const QString& mask, int16_t begin, std::vector<Part>& parts)
{
    if (mask.isEmpty() || mask.at(0) == QLatin1Char(' ') || !mask.contains(QLatin1Char(' '))) {
        parts.push_back({mask, begin});
        return true;
    }
    int32_t column = begin;
    qsizetype at = 0;
    while (at < mask.size()) {
        qsizetype end = mask.indexOf(QLatin1Char(' '), at);
        if (end < 0)
            end = mask.size();
        parts.push_back({mask.mid(at, end - at), column});
        qsizetype next = end;
        while (next < mask.size() && mask.at(next) == QLatin1Char(' '))
            ++next;
        column += int32_t(next - at);
        if (column > INT16_MAX)
            return false;
        at = next;
    }
    return true;
}

bool General(const QString& part)
{
    return part.contains(QLatin1Char('@')) || part.contains(QLatin1Char('#')) || part.contains(QLatin1Char('~'));
}

bool BothAgree(const QString& mask, int16_t begin, const QByteArray& line)
{
    extract::ZRVMask object;
    object.Let_Mask(mask);
    object.Let_BeginColumn(begin);
    object.Let_MatchLine(rt::FromCp1252(line));
    const bool byObject = object.CheckForMatch();
    const extract::CompiledMask compiled(mask, begin);
    fuzz::Check(compiled.Matches(line) == byObject, "the compiled mask answers as the mask object");
    fuzz::Check(object.CheckForMatch() == byObject, "a mask answers the same each time");
    return byObject;
}

// A line that the mask must match, or nothing when the mask can match no line (a column
// before the first, a character the code page cannot hold, a mask too long to split).
std::optional<QByteArray> MadeToMatch(const QString& mask, int16_t begin, std::vector<Part>& parts)
{
    if (!Parts(mask, begin, parts))
        return std::nullopt;
    qsizetype length = 1;
    for (const Part& part : parts) {
        if (part.start < 1)
            return std::nullopt;
        length = qMax<qsizetype>(length, part.start - 1 + part.text.size());
    }
    QByteArray line(length, 'x');
    for (const Part& part : parts) {
        const bool general = General(part.text);
        for (qsizetype i = 0; i < part.text.size(); ++i) {
            const QChar c = part.text.at(i);
            char byte;
            if (general && c == QLatin1Char('@'))
                byte = 'x';
            else if (general && c == QLatin1Char('#'))
                byte = '5';
            else if (general && c == QLatin1Char('~'))
                byte = ' ';
            else {
                const int b = rt::UnicodeToCp1252(c.unicode());
                if (b < 0)
                    return std::nullopt;
                byte = char(b);
            }
            line[part.start - 1 + i] = byte;
        }
    }
    return line;
}

}  // namespace

ZRV_FUZZ_TARGET(LineMasks) {
    // A mask check reports nothing; the error dialog has no place in a fuzz run.
    const fuzz::Scoped trapping(errortrap::DavuZedi().fsDisabled, int16_t(-1));
    if (size < 3)
        return;
    const int16_t raw = int16_t(uint16_t(data[0]) << 8 | data[1]);
    const uint8_t flags = data[2];
    // Most masks stand within a report line; some begin anywhere a 16-bit column can.
    const int16_t begin = (flags & 1) ? raw : int16_t(1 + uint16_t(raw) % 200);
    const QByteArray rest(reinterpret_cast<const char*>(data + 3), static_cast<qsizetype>(size - 3));
    const qsizetype cut = rest.indexOf('\n');
    QString mask = rt::FromCp1252(cut < 0 ? rest : rest.left(cut));
    const QByteArray line = cut < 0 ? QByteArray() : rest.mid(cut + 1);
    // A character outside the code page, which no line byte can be.
    if ((flags & 2) && !mask.isEmpty())
        mask[qsizetype(flags >> 2) % mask.size()] = QChar(0x0100);

    BothAgree(mask, begin, line);

    std::vector<Part> parts;
    const std::optional<QByteArray> made = MadeToMatch(mask, begin, parts);
    if (!made)
        return;
    fuzz::Check(BothAgree(mask, begin, *made), "a line made from the mask matches it");
    BothAgree(mask, begin, *made + line);

    // One tested character changed: a digit where a blank or a letter must be, a blank
    // where a digit or a non-blank must be.
    for (const Part& part : parts) {
        if (part.text.isEmpty())
            continue;
        const qsizetype i = qsizetype(flags >> 3) % part.text.size();
        const QChar c = part.text.at(i);
        const bool general = General(part.text);
        if (general && c == QLatin1Char('@'))
            continue;  // "@" passes past the end: not every change breaks it
        QByteArray changed = *made;
        char& at = changed[part.start - 1 + i];
        at = (at == ' ' || (general && c == QLatin1Char('~'))) ? '7' : (general && c == QLatin1Char('#')) ? ' '
             : at == '7' ? '8' : '7';
        fuzz::Check(!BothAgree(mask, begin, changed), "a tested character changed breaks the match");
        break;
    }
}
