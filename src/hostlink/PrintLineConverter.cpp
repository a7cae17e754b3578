/*
 * Turns received print lines, whose first byte is a carriage control code, into text with CRLF
 * line ends, blank lines and form feeds. A pass walks the received lines in order and hands each
 * to the MPE or NEBU converter, which keeps in ConverterState what the next line needs, above all
 * whether the paper still has to move. Lines must therefore be converted in sequence with one
 * state, and a line index below 4 resets that state. Once the whole text is converted, form feeds
 * ahead of the first printable character become carriage returns.
 */
#include "hostlink/PrintLineConverter.h"

#include "errortrap/TraceFrame.h"
#include "platform/kernel/NumberConverter.h"
#include "platform/runtime/Numbers.h"
#include "platform/runtime/RuntimeError.h"
#include "util/Status.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <algorithm>
#include <cstring>
#include <exception>
#include <utility>

namespace hostlink {

namespace {

constexpr char kFormFeed = '\f';
constexpr char kEscape = '\x1b';
const QByteArray kCrLf = QByteArrayLiteral("\r\n");
// Serves as a blank line and also to finish a line left open, whose text then ends in one more
// blank.
const QByteArray kBlankLine = QByteArrayLiteral(" \r\n");

// Both marker codes are also single-line codes in IsSingle, so a marker with an unusable length is
// handled as an ordinary line.
constexpr int kMpeRawMarker = 208;
constexpr int kNebuRawMarker = 128;
constexpr qsizetype kRawDataStart = 7;  // 0-based: the bytes after the two length bytes

void Report(const ConverterContext& ctx, const QString& text)
{
    if (ctx.status)
        ctx.status(1, text);
    else
        util::Add_status(1, text);
}

inline int Code(char c) { return static_cast<unsigned char>(c); }

const QString kSource = QStringLiteral("CSocketMgr");

// A print line is district data: a trace shows only its length.
QString LineArgs(qint64 index, const QByteArray& line)
{
    return errortrap::TraceArgs()
        .Value("lngIndex", static_cast<long long>(index))
        .Typed("strLine", QByteArray::number(line.size()).append(" bytes").constData())
        .Text();
}

// A converter's failure reaches its caller under the converter's own name.
[[noreturn]] void RaiseAs(const rt::RuntimeError& e, const QString& source)
{
    throw rt::RuntimeError(e.Number(), source, e.Description());
}

// Letter case counts here. A match on one of the opening lines keeps the converter from starting a
// page there.
bool HasTable(const QByteArray& line) { return QByteArrayView(line).contains(QByteArrayView("TABLE")); }

// "&f4x" in any letter case. Only ASCII letters fold onto 'f' and 'x' in the code page, so
// this equals lower-casing the line first, without copying it.
bool HasMacro(const QByteArray& line)
{
    const char* p = line.constData();
    const char* end = p + line.size();
    // Most lines hold no "&" at all: let memchr find the candidates.
    while (end - p >= 4) {
        // The search leaves out the last three bytes so that p[1] to p[3] stay inside the line: of
        // a 4-byte line only the first byte is looked at.
        p = static_cast<const char*>(std::memchr(p, '&', size_t(end - p - 3)));
        if (!p)
            return false;
        // Setting bit 0x20 turns 'F' (0x46) into 'f' (0x66) and leaves 'f' as it is; the '4' has
        // to match exactly.
        if ((p[1] | 0x20) == 'f' && p[2] == '4' && (p[3] | 0x20) == 'x')
            return true;
        ++p;
    }
    return false;
}

bool IsRawMarker(const QByteArray& line, int markerCode)
{
    // The size test comes first because the reads below need five bytes. A marker of five or six
    // bytes passes here and gets length 0 from RawLength.
    return line.size() >= 5 && Code(line.at(0)) == markerCode && Code(line.at(1)) == 255 &&
           QByteArrayView(line).sliced(2, 3) == QByteArrayView("ZRV");
}

// A marker too short to carry its two length bytes gives 0, which is never a usable length.
int32_t RawLength(const QByteArray& line)
{
    if (line.size() < kRawDataStart)
        return 0;
    return kernel::TextToNumber(line.mid(5, 2), 0);
}

bool UsableRawLength(int32_t length) { return length >= 1 && length <= 999; }

void AppendRawData(QByteArray& out, const QByteArray& line, int32_t length)
{
    // The stated length may exceed what came: with length 50 and a 27-byte line, only the 20 bytes
    // from offset 7 on are copied.
    if (line.size() > kRawDataStart)
        out.append(line.constData() + kRawDataStart, std::min<qsizetype>(length, line.size() - kRawDataStart));
}

void AppendPageBreak(QByteArray& out, int32_t offsetLines)
{
    out += kFormFeed;
    out += GetTopMarginLines(offsetLines);
}

bool BlankOnly(const QByteArray& text)
{
    // Empty text counts as blank too, so a page eject line holding only its code takes the blank
    // branch.
    return std::all_of(text.cbegin(), text.cend(), [](char c) { return c == ' '; });
}

// The line from its second byte on, in the state's own buffer: its room is kept from line
// to line, so a million lines do not cost a million allocations.
void SetText(QByteArray& text, const QByteArray& line)
{
    // The line must not be empty, or the size would be -1; both converters call this only for two
    // bytes or more.
    text.resize(line.size() - 1);
    std::memcpy(text.data(), line.constData() + 1, size_t(line.size() - 1));
}

void BlankNuls(QByteArray& text)
{
    // Raw data is copied from the line itself, not from this text, and so keeps its NULs.
    if (std::memchr(text.constData(), 0, size_t(text.size())))
        std::replace(text.begin(), text.end(), '\0', ' ');
}

// These codes stand for advances of 0 to 62 lines, worked out as code minus 129.
bool IsAdvance(int code) { return code >= 129 && code <= 191; }
bool IsSingle(int code) { return code == 0 || code == 32 || code == 128 || code == 208; }
constexpr int kPageEject = 49;

void ReportBadCode(const ConverterContext& ctx, int code)
{
    Report(ctx, QStringLiteral("Found bad line char:") + QString::fromLatin1(rt::Str(code)));
}

// Everything of an MPE line after the file start and the empty-line case; returns early
// for a raw sequence, which is copied as it is.
void ConvertMpe(MpeConverterState& s, const QByteArray& line, const ConverterContext& ctx, QByteArray& out)
{
    if (line.size() >= 2) {
        SetText(s.text, line);
        if (IsRawMarker(line, kMpeRawMarker)) {
            // Set before the length is checked. Rule 0 lasts until the next reset, so after a raw
            // marker a macro line no longer holds back the blank line of an advance.
            s.unspaced = true;
            s.macroRule = 0;
            s.rawLength = RawLength(line);
            if (UsableRawLength(s.rawLength)) {
                // The return that follows skips the page break and the line end, and leaves
                // extraBlank as it was.
                AppendRawData(out, line, s.rawLength);
                return;
            }
        }
        BlankNuls(s.text);
    }
    s.controlCode = Code(line.at(0));
    const int code = s.controlCode;
    if (IsAdvance(code)) {
        s.advanceCount = code - 129;
        if (s.pageBreak)
            AppendPageBreak(out, ctx.offsetLines);
        // Each blank line clears unspaced, so the unspaced test below can add its line only when
        // the count is 0. That line also ends text left open: "AB" left open, then code 129 with
        // "CD", gives "AB", a blank, CRLF, "CD", CRLF.
        for (int32_t k = 0; k < s.advanceCount; ++k) {
            out += kBlankLine;
            s.unspaced = false;
        }
        if (s.extraBlank)
            out += kBlankLine;
        // A macro line already moved the paper when the rule asks for it.
        if (s.unspaced && !(s.macroSeen && s.macroRule == 1))
            out += kBlankLine;
        out += s.text;
        out += kCrLf;
        s.unspaced = false;
        s.extraBlank = false;
    } else if (IsSingle(code)) {
        if (s.pageBreak)
            AppendPageBreak(out, ctx.offsetLines);
        out += s.text;
        // On the report-file tab the line stays open: the next advance finishes it.
        if (ctx.tab == 1 || ctx.jobStdlist || code == 32)
            out += kCrLf;
        // Tells the next advance that the paper has not moved since this text, even if that
        // advance counts 0 lines.
        s.unspaced = true;
        s.extraBlank = false;
    } else if (code == kPageEject) {
        // Written without looking at pageBreak, so an eject on an opening line gives one form
        // feed, not two.
        AppendPageBreak(out, ctx.offsetLines);
        if (!BlankOnly(s.text)) {
            out += s.text;
            out += kCrLf;
            s.unspaced = false;
        } else {
            // No text is on the new page yet. unspaced lets a following advance of 0 lines add a
            // blank line, and after a macro line extraBlank adds another.
            if (s.macroSeen)
                s.extraBlank = true;
            s.unspaced = true;
        }
    } else {
        ReportBadCode(ctx, code);
    }
}

// Follows the same code ranges as ConvertMpe but has no macro rule; instead it remembers a
// preceding raw line and a margin still to be written.
void ConvertNebu(NebuConverterState& s, const QByteArray& line, const ConverterContext& ctx, QByteArray& out)
{
    if (line.size() >= 2) {
        SetText(s.text, line);
        if (IsRawMarker(line, kNebuRawMarker)) {
            s.unspaced = true;
            // Set even for an unusable length, so such a marker gets a line end ahead of its own
            // text.
            s.afterRaw = true;
            s.rawLength = RawLength(line);
            if (UsableRawLength(s.rawLength)) {
                // Usable raw lines in a row leave here, before the line end below is written, so
                // their data joins directly.
                AppendRawData(out, line, s.rawLength);
                return;
            }
        }
        BlankNuls(s.text);
    }
    // A raw sequence leaves the printer mid-line; whatever follows starts on a line of its own.
    if (s.afterRaw)
        out += kCrLf;
    s.afterRaw = false;
    s.controlCode = Code(line.at(0));
    const int code = s.controlCode;
    if (IsAdvance(code)) {
        s.advanceCount = code - 129;
        if (s.pageBreak)
            AppendPageBreak(out, ctx.offsetLines);
        // A margin held back by an escape line goes in here, ahead of the advance's own blank
        // lines.
        if (s.marginPending) {
            out += GetTopMarginLines(ctx.offsetLines);
            s.marginPending = false;
        }
        for (int32_t k = 0; k < s.advanceCount; ++k) {
            out += kBlankLine;
            s.unspaced = false;
        }
        if (s.unspaced)
            out += kBlankLine;
        out += s.text;
        out += kCrLf;
        s.unspaced = false;
    } else if (IsSingle(code)) {
        if (s.pageBreak) {
            // An escape line sets up the printer; the margin waits for the first printed line.
            if (QByteArrayView(s.text).contains(kEscape)) {
                // Only the form feed goes out now; the margin's blank lines would otherwise reach
                // the printer before the escape sequence in s.text.
                out += kFormFeed;
                s.marginPending = true;
            } else {
                AppendPageBreak(out, ctx.offsetLines);
                s.marginPending = false;
            }
        }
        out += s.text;
        // Code 32 ends its line on any tab; codes 0, 128 and 208 do so only on tab 1 or with
        // jobStdlist set.
        if (ctx.tab == 1 || ctx.jobStdlist || code == 32)
            out += kCrLf;
        s.unspaced = true;
    } else if (code == kPageEject) {
        AppendPageBreak(out, ctx.offsetLines);
        if (!BlankOnly(s.text)) {
            out += s.text;
            out += kCrLf;
            s.unspaced = false;
        } else {
            s.unspaced = true;
        }
    } else {
        ReportBadCode(ctx, code);
    }
}

// A line of each converter, inside its frame.
void ConvertMpeLine(ConverterState& state, qint64 lineIndex, const QByteArray& line, const ConverterContext& ctx,
                    QByteArray& out)
{
    MpeConverterState& s = state.mpe;
    // Cleared for each line, so a page break can be asked for only by the opening lines below.
    s.pageBreak = false;
    if (lineIndex < 4) {
        s.controlCode = 0;
        s.advanceCount = 0;
        s.rawLength = 0;
        s.text.clear();
        s.unspaced = true;
        s.extraBlank = false;
        s.macroSeen = false;
        s.macroRule = ctx.removeOneBlankLineOnMacro;
        s.pageBreak = !HasTable(line);
    }
    // A one-byte line never fills the text, so without this it would print the text of the line
    // before.
    s.text.resize(0);
    if (line.isEmpty()) {
        out += kBlankLine;
        s.unspaced = false;
    } else {
        ConvertMpe(s, line, ctx, out);
    }
    // Set after the conversion, because ConvertMpe needs to know whether the line before held the
    // macro, not the current one.
    s.macroSeen = HasMacro(line);
}

void ConvertNebuLine(ConverterState& state, qint64 lineIndex, const QByteArray& line, const ConverterContext& ctx,
                     QByteArray& out)
{
    NebuConverterState& s = state.nebu;
    s.pageBreak = false;
    if (lineIndex < 4) {
        s.controlCode = 0;
        s.advanceCount = 0;
        s.rawLength = 0;
        s.text.clear();
        s.unspaced = true;
        s.afterRaw = false;
        s.marginPending = false;
        s.pageBreak = !HasTable(line);
    }
    s.text.resize(0);
    if (line.isEmpty()) {
        out += kBlankLine;
        s.unspaced = false;
    } else {
        ConvertNebu(s, line, ctx, out);
    }
}

}  // namespace

// When a line throws, its partial text is lost with the local buffer, whereas the Into form leaves
// it in the caller's.
QByteArray ProcessWriteLineMPE(ConverterState& state, qint64 lineIndex, const QByteArray& line, const ConverterContext& ctx)
{
    QByteArray out;
    ProcessWriteLineMPEInto(state, lineIndex, line, ctx, out);
    return out;
}

QByteArray ProcessWriteLineNEBU(ConverterState& state, qint64 lineIndex, const QByteArray& line, const ConverterContext& ctx)
{
    QByteArray out;
    ProcessWriteLineNEBUInto(state, lineIndex, line, ctx, out);
    return out;
}

void ProcessWriteLineMPEInto(ConverterState& state, qint64 lineIndex, const QByteArray& line, const ConverterContext& ctx,
                             QByteArray& out)
{
    errortrap::TraceFrame frame(kSource, QStringLiteral("Sub ProcessWriteLineMPE"),
                                [&] { return LineArgs(lineIndex, line); });
    try {
        ConvertMpeLine(state, lineIndex, line, ctx, out);
    } catch (const rt::RuntimeError& e) {
        // Only rt::RuntimeError gets the converter's name; other exceptions pass through as they
        // are.
        RaiseAs(e, QStringLiteral("ProcessWriteLineMPE"));
    }
}


void ProcessWriteLineNEBUInto(ConverterState& state, qint64 lineIndex, const QByteArray& line, const ConverterContext& ctx,
                              QByteArray& out)
{
    errortrap::TraceFrame frame(kSource, QStringLiteral("Sub ProcessWriteLineNEBU"),
                                [&] { return LineArgs(lineIndex, line); });
    try {
        ConvertNebuLine(state, lineIndex, line, ctx, out);
    } catch (const rt::RuntimeError& e) {
        RaiseAs(e, QStringLiteral("ProcessWriteLineNEBU"));
    }
}


QByteArray GetTopMarginLines(int32_t offsetLines)
{
    errortrap::TraceFrame frame(kSource, QStringLiteral("Function GetTopMarginLines"), QStringLiteral("()"));
    QByteArray lines;
    // Counts outside 1 to 20 give an empty margin. A count of 3 gives nine bytes, three times a
    // blank, CR and LF.
    frame.Do(1, [&] {
        if (offsetLines >= 1 && offsetLines <= 20)
            lines = kBlankLine.repeated(offsetLines);
    });
    return lines;
}

// Scans across the items up to the first character from 32 to 126, a blank included. Form feeds
// before it become carriage returns; later ones stay as page breaks.
void RemoveLeadingFormFeedInBuffer(util::StringBuilder& items)
{
    errortrap::TraceFrame frame(kSource, QStringLiteral("Sub RemoveLeadingFormFeedInBuffer"), QStringLiteral("()"));
    // Errors are passed over: the scan goes on with the next item.
    for (int32_t i = 1; i <= items.lCount(); ++i) {
        bool printable = false;
        try {
            QByteArray item = items.Item(i);
            bool changed = false;
            for (qsizetype k = 0; k < item.size(); ++k) {
                const int c = Code(item.at(k));
                if (c >= 32 && c <= 126) {
                    printable = true;
                    break;
                }
                if (c == kFormFeed) {
                    item.data()[k] = '\r';
                    changed = true;
                }
            }
            // item is a value of its own, so the change counts only once it is stored back.
            if (changed)
                items.SetItem(i, std::move(item));
        } catch (const rt::RuntimeError&) {
        }
        if (printable)
            return;
    }
}

// The same scan over a single buffer, whose size stays as it is. FF, blank, CR, LF becomes CR,
// blank, CR, LF, and the blank ends the scan.
void RemoveLeadingFormFeedInBuffer(QByteArray& text)
{
    errortrap::TraceFrame frame(kSource, QStringLiteral("Sub RemoveLeadingFormFeedInBuffer"), QStringLiteral("()"));
    for (qsizetype k = 0; k < text.size(); ++k) {
        const int c = Code(text.at(k));
        if (c >= 32 && c <= 126)
            break;
        if (c == kFormFeed)
            text.data()[k] = '\r';
    }
}

// Works in place and returns the same buffer, its length unchanged. Tabs, CR, LF and bytes above
// 126 become blanks too, so text of several lines ends up as one.
QByteArray& StripBadChars(QByteArray& strIn)
{
    errortrap::TraceFrame frame(kSource, QStringLiteral("Function StripBadChars"), [&] {
        return errortrap::TraceArgs().Typed("strIn", QByteArray::number(strIn.size()).append(" bytes").constData()).Text();
    });
    frame.Do(1, [&] {
        for (qsizetype k = 0; k < strIn.size(); ++k) {
            const int c = Code(strIn.at(k));
            if (c < 32 || c > 126)
                strIn.data()[k] = ' ';
        }
    });
    return strIn;
}

void RunConversionPass(util::StringBuilder& received, util::StringBuilder& converted, ConverterState& state,
                       const ConverterContext& ctx, bool emptyReceived,
                       const std::function<void(qint64 i, qint64 count)>& perLine)
{
    converted.Clear();
    // The first two lines of a report file or job listing are the host's header, not print.
    const qint64 first = (ctx.tab == 0 || ctx.tab == 1) ? 3 : 1;
    // Taken once, so perLine gets the same total throughout, even if the list is emptied during
    // the pass.
    const qint64 count = received.lCount();
    for (qint64 i = first; i <= count; ++i) {
        // Events run between lines; a list emptied meanwhile has nothing left to convert.
        if (i > received.lCount())
            break;
        const auto index = static_cast<int32_t>(i);
        QByteArray out;
        try {
            const QByteArray line = received.Item(index);
            out = ctx.nebu ? ProcessWriteLineNEBU(state, i, line, ctx) : ProcessWriteLineMPE(state, i, line, ctx);
        } catch (const rt::RuntimeError& e) {
            Report(ctx, QStringLiteral("ERROR in ProcessCmd - ") + e.Description());
        } catch (const std::exception& e) {
            Report(ctx, QStringLiteral("ERROR in ProcessCmd - ") + QString::fromLocal8Bit(e.what()));
        }
        converted.Add(std::move(out));
        // The item is blanked rather than removed, so the numbers of the lines still to come do
        // not shift.
        if (emptyReceived)
            received.SetItem(index, QByteArray());
        if (perLine)
            perLine(i, count);
    }
    received.Clear();
    // Has to wait for the full list, because the scan may run over several items before it meets a
    // printable character.
    RemoveLeadingFormFeedInBuffer(converted);
}

// The same pass as RunConversionPass, appending to one buffer instead of building a list item for
// each line.
void RunConversionPassInto(util::StringBuilder& received, QByteArray& out, ConverterState& state,
                           const ConverterContext& ctx, bool emptyReceived,
                           const std::function<void(qint64 i, qint64 count)>& perLine)
{
    out.clear();
    const qint64 first = (ctx.tab == 0 || ctx.tab == 1) ? 3 : 1;
    // Also sizes the reserve below: 1,000 lines holding 80,000 bytes ask for 82,064.
    const qint64 count = received.lCount();
    // Room for the lines and their line ends, so the buffer grows once.
    out.reserve(qsizetype(received.TotalStringLength()) + 2 * qsizetype(count) + 64);
    for (qint64 i = first; i <= count; ++i) {
        if (i > received.lCount())
            break;
        const auto index = static_cast<int32_t>(i);
        // The converters append straight to out, so a line that fails half way is cut back to this
        // mark; changes it made to the state remain.
        const qsizetype before = out.size();
        try {
            const QByteArray line = received.Item(index);
            if (ctx.nebu)
                ProcessWriteLineNEBUInto(state, i, line, ctx, out);
            else
                ProcessWriteLineMPEInto(state, i, line, ctx, out);
        } catch (const rt::RuntimeError& e) {
            out.truncate(before);
            Report(ctx, QStringLiteral("ERROR in ProcessCmd - ") + e.Description());
        } catch (const std::exception& e) {
            out.truncate(before);
            Report(ctx, QStringLiteral("ERROR in ProcessCmd - ") + QString::fromLocal8Bit(e.what()));
        }
        if (emptyReceived)
            received.SetItem(index, QByteArray());
        if (perLine)
            perLine(i, count);
    }
    // received ends empty either way; emptyReceived only decides whether its text already goes
    // line by line.
    received.Clear();
    RemoveLeadingFormFeedInBuffer(out);
}

}  // namespace hostlink
