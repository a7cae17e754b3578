/*
 * Sends one copy of a report to a printer queue as raw bytes, or hands it to the drawing routine
 * when its format file is not ready. RawCopy does the work for both public entry points: it opens
 * the spooler, starts a RawDocument, writes the opening wrapping, the pages in range, the stamp
 * and the closing wrapping, then ends the document. Pages are the stretches between form feeds,
 * numbered from the first page number found in the text. RawDocument counts what it queues and
 * cancels the job unless the spooler's own count agrees at the end. Between pages an EventPacer
 * lets events run, and a program close met there withdraws the job.
 */
#include "output/RawPrint.h"

#include "errortrap/TraceFrame.h"
#include "hostfiles/HostFiles.h"
#include "platform/printing/Printer.h"
#include "platform/printing/Spooler.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Events.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/Numbers.h"
#include "platform/shell/MsgBox.h"
#include "util/SmallUtils.h"
#include "util/UtilState.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace output {

namespace {

constexpr char kCR = '\r';
constexpr char kLF = '\n';
constexpr char kFF = '\f';
constexpr char kEsc = '\x1b';

// One copy's document on the spooler: every call checked, every byte counted, and on any
// road out a document that did not end whole is cancelled and the printer let go.
class RawDocument {
public:
    explicit RawDocument(printing::Spooler& spooler) : spooler_(spooler) {}
    ~RawDocument()
    {
        // Runs on every return from RawCopy once the document object exists, so an early return
        // needs no clean-up of its own. Abort has to come before Close, while the printer is still
        // open.
        if (started_ && !ended_)
            spooler_.Abort();
        spooler_.Close();
    }
    RawDocument(const RawDocument&) = delete;
    RawDocument& operator=(const RawDocument&) = delete;

    bool Start()
    {
        // Noted before the page is started, so that a StartPage failure still has the destructor
        // abort the document.
        started_ = spooler_.StartDoc(QString::fromLatin1(printing::kJobName));
        return started_ && spooler_.StartPage();
    }
    bool Write(QByteArrayView bytes)
    {
        if (bytes.isEmpty())
            return true;
        if (!spooler_.Write(bytes))
            return false;
        // Counted only after the spooler accepted the write; End compares this sum with the
        // spooler's own count.
        queued_ += bytes.size();
        return true;
    }
    // A form feed opens the next spooler page.
    bool NextPage() { return spooler_.EndPage() && spooler_.StartPage() && Write(QByteArrayView("\f", 1)); }
    // Ends the document; true only when the spooler took every byte given to it.
    bool End()
    {
        // The count is compared after page and document are closed. On a mismatch ended_ stays
        // false, so the destructor still calls Abort and the caller sees a failure.
        if (!spooler_.EndPage() || !spooler_.EndDoc())
            return false;
        if (spooler_.BytesWritten() != queued_)
            return false;
        ended_ = true;
        return true;
    }
    int64_t Bytes() const { return spooler_.BytesWritten(); }
    // Through SendFormatFile, the wrapping's one traced procedure.
    bool WriteFormatFile(bool booStartOfFile, const std::vector<QByteArray>& lines)
    {
        // SendFormatFile writes straight to the spooler and bypasses Write, so the payload sizes
        // are added here afterwards. Both sides must use FormatFilePayloads with the same
        // arguments, or End would find differing counts and fail a good copy.
        if (!SendFormatFile(spooler_, booStartOfFile, lines))
            return false;
        for (const QByteArray& payload : FormatFilePayloads(lines, booStartOfFile))
            queued_ += payload.size();
        return true;
    }

private:
    printing::Spooler& spooler_;
    int64_t queued_ = 0;
    bool started_ = false;
    bool ended_ = false;
};

// Writes one page's text in one piece: the file already holds the printer's bytes, so
// nothing is looked at line by line; only the line ends are counted for the pacer.
bool SendPage(RawDocument& document, QByteArrayView page, EventPacer& pacer)
{
    pacer.Lines(std::count(page.begin(), page.end(), kCR));
    return document.Write(page);
}

QByteArray TrimTrailingBlanks(QByteArray text)
{
    while (text.endsWith(' '))
        text.chop(1);
    return text;
}

void ShowSendError()
{
    shell::MsgBox(QStringLiteral("Error sending file to printer. (PrintRTFTextRaw)"), shell::Critical,
                  QStringLiteral("Print file Error"));
}

RawPrintOutcome Failed(const RawDocument& document)
{
    // The byte count is read while the document still exists, before its destructor aborts and
    // closes.
    RawPrintOutcome outcome;
    outcome.result = RawPrintResult::Failed;
    outcome.bytes = document.Bytes();
    return outcome;
}

}  // namespace

// ---- Page numbers, range, progress, stamp ----------------------------------------------

EventPacer::EventPacer() : last_(rt::MonotonicMs()) {}

void EventPacer::Pump()
{
    // Events run once 1000 lines have gathered or 50 ms have passed, whichever comes first: 999
    // lines after 49 ms still wait.
    if (lines_ < 1000 && rt::MonotonicMs() - last_ < 50)
        return;
    rt::DoEvents();
    lines_ = 0;
    // Read again after the events, so the time they took does not count towards the next interval.
    last_ = rt::MonotonicMs();
}

std::optional<int32_t> FirstPageNumber(QByteArrayView text)
{
    // Folds ASCII letters only, so "Page" and "page" match as well as "PAGE".
    const auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
    for (qsizetype p = 0; p + 4 <= text.size(); ++p) {
        if (upper(text[p]) != 'P' || upper(text[p + 1]) != 'A' || upper(text[p + 2]) != 'G' ||
            upper(text[p + 3]) != 'E')
            continue;
        // Only the first "PAGE" counts; its number is the first digit run of the nine
        // characters after it.
        const qsizetype last = qMin(text.size(), p + 13);
        // In "Page:   12" the digits stand at 8 and 9, inside the window, and give 12. In "PAGE
        // NO.    123" the window ends at index 13, so only the digit at 12 is read and the result
        // is 1. A first "PAGE" with no digit in its window ends the search without a number.
        qsizetype digit = p + 4;
        while (digit < last && (text[digit] < '0' || text[digit] > '9'))
            ++digit;
        if (digit >= last)
            return std::nullopt;
        // The window holds at most nine digits, so the value cannot exceed 999999999 and fits an
        // int32_t.
        int32_t value = 0;
        for (qsizetype i = digit; i < last && text[i] >= '0' && text[i] <= '9'; ++i)
            value = value * 10 + (text[i] - '0');
        return value;
    }
    return std::nullopt;
}

int32_t PageCounterStart(QByteArrayView text)
{
    // One less than the number found, because RawCopy raises the counter before it handles a page:
    // a first number of 5 starts the counter at 4 and the first page becomes 5. Without a number
    // the first page is 1.
    const std::optional<int32_t> first = FirstPageNumber(text);
    return first ? *first - 1 : 0;
}

PageRange PageRange::Read(const QString& fromText, const QString& toText)
{
    // A blank limit leaves that side open; its value is then not looked at.
    PageRange range;
    range.fromGiven = !util::IsBlank(fromText);
    range.toGiven = !util::IsBlank(toText);
    if (range.fromGiven)
        range.from = rt::Val(fromText);
    if (range.toGiven)
        range.to = rt::Val(toText);
    return range;
}

bool PageRange::Includes(int64_t n) const
{
    // Both limits are inclusive: from 2 to 4 takes pages 2, 3 and 4. A from above the to takes
    // none.
    return (!fromGiven || from <= static_cast<double>(n)) && (!toGiven || static_cast<double>(n) <= to);
}

// Page numbers only rise during a copy, so once this is true no later page can be in range and
// RawCopy can leave its loop. Without an upper limit it never is.
bool PageRange::StopsBefore(int64_t n) const { return toGiven && to < static_cast<double>(n); }

QString PageProgressText(int64_t n)
{
    // A negative number follows the colon directly: 5 gives "Now Printing page: 5", -1 gives "Now
    // Printing page:-1".
    return QStringLiteral("Now Printing page:") + (n >= 0 ? QStringLiteral(" ") : QString()) + QString::number(n);
}

QByteArray PrintedStampText()
{
    return QByteArrayLiteral("Printed: ") + rt::Format(rt::Now(), QStringLiteral("mm/dd/yyyy hh:mm:ss")).toLatin1();
}

// ---- Format files ------------------------------------------------------------------------

QList<QByteArray> FormatFilePayloads(const std::vector<QByteArray>& formatFileLines, bool booStartOfFile)
{
    // Lines beginning with '+' go before the report and those beginning with '-' after it; other
    // lines are ignored.
    const char kind = booStartOfFile ? '+' : '-';
    QList<QByteArray> payloads;
    // Starts at 1: the first line of the format file is never sent, even if it begins with '+' or
    // '-'.
    for (size_t i = 1; i < formatFileLines.size(); ++i) {
        const QByteArray& line = formatFileLines[i];
        if (line.isEmpty() || line[0] != kind)
            continue;
        // The marker goes first, then the blanks at the end. With the replacement below, "+![E  "
        // becomes the two bytes ESC and E.
        QByteArray payload = TrimTrailingBlanks(line.mid(1));
        // Replacing "![" cannot make a new one, so one pass from the left replaces them all.
        payload.replace(QByteArrayView("!["), QByteArrayView(&kEsc, 1));
        // The payload ends at the first NUL. Blanks that stood before it are now at the end and
        // need a second trim: "AB ", NUL, "CD" leaves "AB".
        const qsizetype nul = payload.indexOf('\0');
        if (nul >= 0)
            payload = TrimTrailingBlanks(payload.left(nul));
        // A line with nothing but its marker adds no payload.
        if (!payload.isEmpty())
            payloads.append(payload);
    }
    return payloads;
}

bool SendFormatFile(printing::Spooler& lhPrinter, bool booStartOfFile, const std::vector<QByteArray>& formatFileLines)
{
    errortrap::TraceFrame frame(QStringLiteral("modMain"), QStringLiteral("Sub SendFormatFile"), [&] {
        return errortrap::TraceArgs()
            .Value("lhPrinter", static_cast<long long>(lhPrinter.Handle()))
            .Value("booStartOfFile", booStartOfFile)
            .Text();
    });
    // Stays false unless the body below runs to its end, so an unfinished step counts as a failed
    // write.
    bool result = false;
    frame.Do(1, [&] {
        result = [&]() -> bool {
            // Stops at the first write the spooler refuses. With no payload of this kind nothing
            // is written and the result is true.
            for (const QByteArray& payload : FormatFilePayloads(formatFileLines, booStartOfFile)) {
                if (!lhPrinter.Write(payload))
                    return false;
            }
            return true;
        }();
    });
    return result;
}

// ---- One raw copy ------------------------------------------------------------------------

namespace {

// One copy: raw on the named queue, or drawn on `prn` when the format file is not there.
RawPrintOutcome RawCopy(printing::Printer& prn, const QString& deviceName, const QByteArray& strRTF,
                        const RawPrintOptions& options)
{
    errortrap::TraceFrame frame(QStringLiteral("modMain"), QStringLiteral("Sub PrintRTFTextRaw"), [&] {
        // The margins and Preview are its caller's fixed values, read only by the drawn road.
        return errortrap::TraceArgs()
            .Typed("prn", "Printer")
            .Value("strRTF", QStringLiteral("<%1 bytes>").arg(strRTF.size()))
            .Value("LeftMarginWidth", 720)
            .Value("TopMarginHeight", 720)
            .Value("RightMarginWidth", 720)
            .Value("BottomMarginHeight", 720)
            .Value("Preview", false)
            .Text();
    });
    RawPrintOutcome result{};
    frame.Do(1, [&] {
        result = [&]() -> RawPrintOutcome {
            // Three kinds of entry: the raw entry sends pages without wrapping, the special form
            // sends all the bytes in one write, and any other entry needs its format file and is
            // drawn if that is not ready.
            const bool rawEntry = options.formatEntry == QLatin1String(kRawEntry);
            const bool specialForm = options.formatEntry == QLatin1String(kSpecialFormEntry);
            RawPrintOutcome outcome;
            if (!rawEntry && !specialForm && !options.formatFileReady) {
                // Drawn from here, so the drawing runs inside this procedure's frame.
                DrawOptions draw;
                draw.fromText = options.fromText;
                draw.toText = options.toText;
                draw.stamp = options.printDateTimeStamp;
                draw.progress = options.showProgress;
                outcome.result = RawPrintResult::Drawn;
                // This road uses prn and ignores deviceName; the raw road below does the reverse.
                outcome.drawn = PrintRTFText(prn, strRTF, draw);
                return outcome;
            }

            printing::Spooler& spooler = printing::CurrentSpooler();
            switch (spooler.Open(deviceName)) {
            case printing::OpenResult::Opened:
                break;
            case printing::OpenResult::NoSuchPrinter:
                shell::MsgBox(QStringLiteral("The Printer Name you typed wasn't recognized."), shell::OKOnly);
                outcome.result = RawPrintResult::UnknownPrinter;
                return outcome;
            case printing::OpenResult::Failed:
                // No RawDocument exists yet whose destructor would close the printer, so it is
                // closed by hand.
                spooler.Close();
                ShowSendError();
                outcome.result = RawPrintResult::Failed;
                return outcome;
            }

            // Must come after the successful Open, because from here on its destructor closes the
            // printer on every way out.
            RawDocument document(spooler);
            const auto fail = [&] {
                // The outcome is taken before the box is shown. The document is aborted only when
                // RawCopy returns, after the user has answered the box.
                const RawPrintOutcome failed = Failed(document);
                ShowSendError();
                return failed;
            };
            if (!document.Start())
                return fail();

            if (specialForm) {
                // One write, no pages, range, stamp or sequences.
                if (!document.Write(strRTF) || !document.End())
                    return fail();
                outcome.result = RawPrintResult::Printed;
                outcome.bytes = document.Bytes();
                // An empty special form still prints as a document, but reports that nothing of
                // the report was sent.
                outcome.reportSent = !strRTF.isEmpty();
                return outcome;
            }

            if (!rawEntry && !document.WriteFormatFile(true, options.formatFileLines))
                return fail();

            const QByteArrayView text(strRTF);
            const PageRange range = PageRange::Read(options.fromText, options.toText);
            const auto progress = [&](int64_t n) {
                const QString line = PageProgressText(n);
                if (options.showProgress)
                    options.showProgress(line);
                hostfiles::Add_History_Line(line);
            };
            EventPacer pacer;
            int64_t n = PageCounterStart(text);
            bool sent = false;
            qsizetype position = 0;
            // Traced with "A", form feed, CR, LF, "B" and no range: the form feed at 1 makes page
            // 1, "A" and a page break go out, the position moves to 2 and then past CR LF to 4. No
            // further form feed is found, so "B" goes out as page 2 and the loop ends.
            for (;;) {
                const qsizetype ff = text.indexOf(kFF, position);
                if (ff < 0) {
                    // The last page: no page break, no form feed, no progress text after it.
                    ++n;
                    // A text that ends in a form feed, or is empty, has nothing left here and
                    // sends no last page.
                    if (position < text.size() && range.Includes(n)) {
                        if (!SendPage(document, text.sliced(position), pacer))
                            return fail();
                        sent = true;
                    }
                    break;
                }
                // Tests against the start of the text, not against position: two form feeds in a
                // row further on do count an empty page, which sends no text but still its page
                // break.
                if (ff > 0) {
                    ++n;
                    pacer.Pump();
                    // The close met while events ran: the job is withdrawn, nothing more is sent.
                    if (util::Closing())
                        return Failed(document);
                    // Leaves the loop, not the copy: with an upper limit of 2 the copy stops at
                    // page 3, and the stamp and closing wrapping still follow.
                    if (range.StopsBefore(n))
                        break;
                    // A page outside the range is counted but sends neither text nor page break,
                    // so the printer feeds no blank sheet for it.
                    if (range.Includes(n)) {
                        if (!SendPage(document, text.sliced(position, ff - position), pacer) || !document.NextPage())
                            return fail();
                        sent = true;
                        progress(n);
                    }
                }
                // A form feed that begins the text counts no page and sends nothing.
                pacer.Pump();
                // Checked again because the second Pump may also have run events; like the check
                // above, it ends the copy without an error box.
                if (util::Closing())
                    return Failed(document);
                position = ff + 1;
                // Drops the line end that follows a form feed, so that the next page does not
                // begin with it. At most two characters go, in any mix of CR and LF; a third stays
                // as part of the page.
                for (int skipped = 0; skipped < 2 && position < text.size(); ++skipped) {
                    if (text[position] != kCR && text[position] != kLF)
                        break;
                    ++position;
                }
            }

            // No stamp when the range left every page out; the wrapping is still sent then.
            if (sent) {
                if (options.printDateTimeStamp == 1) {
                    if (!document.Write(QByteArrayLiteral("\r\n") + PrintedStampText()))
                        return fail();
                } else if (options.printDateTimeStamp == 2) {
                    if (!document.NextPage() || !document.Write(QByteArrayLiteral("\r\n") + PrintedStampText()))
                        return fail();
                }
            }
            if (!rawEntry && !document.WriteFormatFile(false, options.formatFileLines))
                return fail();
            // Printed is reported only after this succeeds, since it also checks the byte count. A
            // failure here is told like a failed write.
            if (!document.End())
                return fail();
            outcome.result = RawPrintResult::Printed;
            outcome.bytes = document.Bytes();
            // May be false on a printed copy: the job ended whole but no page was in range or the
            // text was empty.
            outcome.reportSent = sent;
            return outcome;
        }();
    });
    return result;
}

}  // namespace

RawPrintOutcome PrintRTFTextRaw(printing::Printer& prn, const QByteArray& strRTF, const RawPrintOptions& options)
{
    // The same printer serves both roads: its queue takes the raw bytes, and the object itself is
    // drawn on if the format file is not ready.
    return RawCopy(prn, prn.DeviceName(), strRTF, options);
}

RawPrintOutcome PrintRTFTextRawOn(const QString& deviceName, const QByteArray& strRTF, const RawPrintOptions& options)
{
    // The name chooses only the raw queue. If the copy has to be drawn, it goes to the current
    // printer, whatever deviceName says.
    return RawCopy(printing::CurrentPrinter(), deviceName, strRTF, options);
}

}  // namespace output
