/*
 * Decides whether a report line satisfies a mask by cutting the mask at its blanks into pieces,
 * each with the column it must stand at, and testing the pieces in order until one fails.
 * CheckForMatch drives the work: GetMaskParts rebuilds mMaskParts from the mask and the begin
 * column, then a piece with wildcard characters goes to CheckChunk and a plain one is looked for
 * by text search. Line, mask and begin column can be set in any order, since nothing is worked out
 * before the check.
 */
#include "extract/ZRVMask.h"

#include "errortrap/TraceFrame.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Strings.h"

#include <atomic>

namespace extract {

namespace {

// Traces name the class's source file, extension and all.
const QString kFile = QStringLiteral("ZRVMask.cls");
const QChar kBlank = QLatin1Char(' ');
std::atomic<int64_t> gMade{0};

// A line is report text: traces show how long it is, never what it says.
QString LineArgs(const char* name, const QString& line)
{
    const QByteArray shown = QByteArray::number(line.size()) + " bytes";
    return errortrap::TraceArgs().Typed(name, shown.constData()).Text();
}

}  // namespace

// Copies are not counted: the copy constructor is defaulted in the header and does not come
// through here.
ZRVMask::ZRVMask()
{
    ++gMade;
}

int64_t ZRVMask::Made()
{
    return gMade.load();
}

// The result is filled inside the traced step, so an error trapped there leaves the caller with an
// empty text; the other getters fall back to their type's empty value likewise.
QString ZRVMask::MatchLine() const
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Property (Get) MatchLine"));
    QString result{};
    frame.Do(1, [&] { result = mstrMatchLine; });
    return result;
}

void ZRVMask::Let_MatchLine(const QString& pstrLine)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Property (Let) MatchLine"),
                                [&] { return LineArgs("pstrLine", pstrLine); });
    frame.Do(1, [&] { mstrMatchLine = pstrLine; });
}

QString ZRVMask::Mask() const
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Property (Get) Mask"));
    QString result{};
    frame.Do(1, [&] { result = mstrMask; });
    return result;
}

void ZRVMask::Let_Mask(const QString& pstrMask)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Property (Let) Mask"),
                                [&] { return errortrap::TraceArgs().Value("pstrMask", pstrMask).Text(); });
    frame.Do(1, [&] { mstrMask = pstrMask; });
}

bool ZRVMask::GeneralMask() const
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Property (Get) GeneralMask"));
    bool result{};
    frame.Do(1, [&] { result = mblnGeneralMask; });
    return result;
}

void ZRVMask::Let_GeneralMask(bool pblnGeneral)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Property (Let) GeneralMask"),
                                [&] { return errortrap::TraceArgs().Value("pblnGeneral", pblnGeneral).Text(); });
    frame.Do(1, [&] { mblnGeneralMask = pblnGeneral; });
}

int16_t ZRVMask::BeginColumn() const
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Property (Get) BeginColumn"));
    int16_t result{};
    frame.Do(1, [&] { result = mintBeginColumn; });
    return result;
}

void ZRVMask::Let_BeginColumn(int16_t pintCol)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Property (Let) BeginColumn"),
                                [&] { return errortrap::TraceArgs().Value("pintCol", int(pintCol)).Text(); });
    frame.Do(1, [&] { mintBeginColumn = pintCol; });
}

int16_t ZRVMask::EndColumn() const
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Property (Get) EndColumn"));
    int16_t result{};
    frame.Do(1, [&] { result = mintEndColumn; });
    return result;
}

void ZRVMask::Let_EndColumn(int16_t pintCol)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Property (Let) EndColumn"),
                                [&] { return errortrap::TraceArgs().Value("pintCol", int(pintCol)).Text(); });
    frame.Do(1, [&] { mintEndColumn = pintCol; });
}

// Counts plain blanks, so a tab ends the run. Text of nothing but blanks gives its full length,
// which lets GetMaskParts drop a mask's trailing blanks.
int32_t ZRVMask::CountLeadingSpaces(QString pstrString)
{
    // The rest of the mask, not report text: traced as its value, as the mask itself is.
    errortrap::TraceFrame frame(kFile, QStringLiteral("Function CountLeadingSpaces"),
                                [&] { return errortrap::TraceArgs().Value("pstrString", pstrString).Text(); });
    int32_t result{};
    frame.Do(1, [&] {
        int32_t count = 0;
        while (count < pstrString.size() && pstrString.at(count) == kBlank)
            ++count;
        result = count;
    });
    return result;
}

// One such character sends the whole piece to CheckChunk, so "A#1" is not searched for as text and
// a literal "#" cannot be asked for.
bool ZRVMask::DoesMaskHaveGeneralChars(const QString& pstrMaskPart)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Function DoesMaskHaveGeneralChars"), [&] {
        return errortrap::TraceArgs().Value("pstrMaskPart", pstrMaskPart).Text();
    });
    bool result{};
    frame.Do(1, [&] {
        result = pstrMaskPart.contains(QLatin1Char('@')) || pstrMaskPart.contains(QLatin1Char('#')) ||
                 pstrMaskPart.contains(QLatin1Char('~'));
    });
    return result;
}

// With mask "AB  CD" and begin column 5, "AB" is stored at 5; one more blank is left in front of
// "CD", so the column moves on by 2 + 1 + 1 to 9, where "CD" must stand.
void ZRVMask::GetMaskParts()
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub GetMaskParts"));
    // Pieces of an earlier check would otherwise be tested along with the new ones.
    mMaskParts.clear();
    if (!mstrMask.contains(kBlank)) {
        mMaskParts.push_back({mstrMask, mintBeginColumn});
        return;
    }
    QString rest = mstrMask;
    int32_t column = mintBeginColumn;
    bool split = false;
    frame.Do(1, [&] {
        while (!rest.isEmpty()) {
            const qsizetype blank = rest.indexOf(kBlank);
            // A blank at 0 can only turn up on the first pass, since later passes start with the
            // blanks cut. Such a mask, " AB CD" for one, stays a single piece whose blanks must
            // match as they stand.
            if (blank >= 1) {
                const QString part = rest.left(blank);
                rest = rest.mid(blank + 1);
                const int32_t leading = CountLeadingSpaces(rest);
                rest = rest.mid(leading);
                mMaskParts.push_back({part, column});
                // The column was a 16-bit number: a mask reaching past it cannot be split.
                column += int32_t(part.size()) + 1 + leading;
                if (column > INT16_MAX)
                    throw rt::RuntimeError(6);
            } else {
                mMaskParts.push_back({rest, column});
                rest.clear();
            }
        }
        split = true;
    });
    // A split that failed leaves a part that cannot match.
    if (!split)
        mMaskParts.push_back({QString(), 0});
}

bool ZRVMask::CheckChunk(QString pstrChunk, QString pstrMask)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Function CheckChunk"), [&] {
        return errortrap::TraceArgs().Typed("pstrChunk", (QByteArray::number(pstrChunk.size()) + " bytes").constData())
            .Value("pstrMask", pstrMask)
            .Text();
    });
    bool result{};
    frame.Do(1, [&] {
        // The mask sets the length: further characters of the chunk are ignored and an empty mask
        // passes. With "A#@", chunk "A7" passes because "@" accepts a place past the end, while
        // "A" fails at "#".
        for (qsizetype i = 0; i < pstrMask.size(); ++i) {
            const QChar m = pstrMask.at(i);
            const bool have = i < pstrChunk.size();
            const QChar c = have ? pstrChunk.at(i) : QChar();
            bool ok;
            if (m == QLatin1Char('@'))
                ok = !have || c != kBlank;
            else if (m == QLatin1Char('#'))
                ok = have && c >= QLatin1Char('0') && c <= QLatin1Char('9');
            else if (m == QLatin1Char('~'))
                ok = have && c == kBlank;
            else
                ok = have && c == m;
            if (!ok) {
                result = false;
                return;
            }
        }
        result = true;
    });
    return result;
}

bool ZRVMask::CheckForMatch()
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Function CheckForMatch"));
    try {
        GetMaskParts();
        for (const typMaskPart& part : mMaskParts) {
            const bool general = DoesMaskHaveGeneralChars(part.MaskPart);
            // Set before this piece can fail, so after a check it tells about the last piece
            // reached.
            mblnGeneralMask = general;
            // Turns away the column 0 mark of a failed split, and also a begin column of zero or
            // less.
            if (part.StartColumn < 1)
                return false;
            if (general) {
                if (mstrMatchLine.size() < part.MaskPart.size())
                    return false;
                const QString chunk = rt::Mid(mstrMatchLine, part.StartColumn, part.MaskPart.size());
                if (!CheckChunk(chunk, part.MaskPart))
                    return false;
                continue;
            }
            // Every occurrence from column 1 on, overlapping ones included, until one stands
            // at the part's column or beyond it.
            qsizetype found = rt::InStr(1, mstrMatchLine, part.MaskPart);
            // For "AA" at column 3 in "AAAA" the search finds 1, then 2, then 3 and stops. No find
            // gives 0, which cannot equal a start column of at least 1.
            while (found != 0 && found < part.StartColumn)
                found = rt::InStr(found + 1, mstrMatchLine, part.MaskPart);
            if (found != part.StartColumn)
                return false;
        }
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace extract
