#pragma once
// Turns the host's print lines into the text of a local copy: the carriage-control byte of
// each line becomes line ends, blank lines and page breaks; raw printer sequences pass
// through untouched. Two converters, one for MPE hosts and one for NEBU hosts.
//
// Everything is bytes (Windows-1252, one byte per character), never decoded. Line ends are
// CR LF; a page break is a form feed followed by the top-margin lines.

#include "util/StringBuilder.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <functional>

namespace hostlink {

// What a conversion depends on, taken when the request was sent.
struct ConverterContext {
    bool nebu = false;              // Server_Type "NEBU": the NEBU converter, else MPE
    int tab = 0;                    // the main window's tab kind of the request: 0 report files, 1 job listings, ...
    bool jobStdlist = false;        // the retrieval is a report's job $STDLIST
    int32_t offsetLines = 0;        // glngOffsetLines
    int32_t removeOneBlankLineOnMacro = 0;  // gRemoveOneBlankLineonMacro
    // Where status lines go ("Found bad line char: ..."); Add_status at level 1 when empty.
    std::function<void(int16_t level, const QString& text)> status;
};

// The MPE converter's memory from one line to the next.
struct MpeConverterState {
    int32_t controlCode = 0;
    QByteArray text;             // the line from its second byte on
    int32_t advanceCount = 0;
    bool pageBreak = false;      // lives for one line: set only while lines 1 to 3 start a file
    int32_t rawLength = 0;
    bool unspaced = true;        // the previous line was printed without advancing the paper
    bool extraBlank = false;     // one more blank line before the next advanced line
    bool macroSeen = false;      // the previous line held "&f4x" in any case
    int32_t macroRule = 0;       // copy of the setting at the start of a file; a raw line clears it
};

// The NEBU converter's memory: no macro rule, but the raw and margin bookkeeping.
struct NebuConverterState {
    int32_t controlCode = 0;
    QByteArray text;
    int32_t advanceCount = 0;
    bool pageBreak = false;
    int32_t rawLength = 0;
    bool unspaced = true;
    bool afterRaw = false;       // the previous line was a raw sequence: the next line starts anew
    bool marginPending = false;  // a page break's top-margin lines are still owed
};

// The state kept from one line to the next; one set for each converter. The output text of
// a line is the converter's return value, so a line that fails leaves nothing for the next.
struct ConverterState {
    MpeConverterState mpe;
    NebuConverterState nebu;
};

// One received line (index from 1, as in the received list) → exactly one output item.
// Indexes below 4 start a new file.
QByteArray ProcessWriteLineMPE(ConverterState& state, qint64 lineIndex, const QByteArray& line, const ConverterContext& ctx);
QByteArray ProcessWriteLineNEBU(ConverterState& state, qint64 lineIndex, const QByteArray& line, const ConverterContext& ctx);

// The same, appending the line's output to `out` (the one-buffer pass uses these).
void ProcessWriteLineMPEInto(ConverterState& state, qint64 lineIndex, const QByteArray& line, const ConverterContext& ctx,
                             QByteArray& out);
void ProcessWriteLineNEBUInto(ConverterState& state, qint64 lineIndex, const QByteArray& line, const ConverterContext& ctx,
                              QByteArray& out);

// offsetLines × (blank, CR LF) for 1 to 20, else empty.
QByteArray GetTopMarginLines(int32_t offsetLines);

// Form feeds before the first printable character of the items become carriage returns.
void RemoveLeadingFormFeedInBuffer(util::StringBuilder& items);
// The same over the one-buffer pass's text.
void RemoveLeadingFormFeedInBuffer(QByteArray& text);

// Codes below 32 or above 126 become blanks, in place; returns the text.
QByteArray& StripBadChars(QByteArray& strIn);

// The conversion pass: clears `converted`, converts received items from the first line (3 when
// ctx.tab is 0 or 1, else 1) to the last into `converted` (one item each), empties each received
// item after converting it when `emptyReceived`, calls `perLine(i, count)` after each line,
// clears `received`, then runs RemoveLeadingFormFeedInBuffer. A run-time error while converting
// a line leaves that line's item empty, is reported through ctx.status at level 1 as
// "ERROR in ProcessCmd - " + description, and the pass goes on with the next line.
void RunConversionPass(util::StringBuilder& received, util::StringBuilder& converted, ConverterState& state,
                       const ConverterContext& ctx, bool emptyReceived,
                       const std::function<void(qint64 i, qint64 count)>& perLine = {});

// The same pass into one buffer, without the item list: `out` holds the converted text
// whole, reserved once; a failing line leaves nothing in it; the form feeds before its first
// printable character become carriage returns. What the local-copy writer takes.
void RunConversionPassInto(util::StringBuilder& received, QByteArray& out, ConverterState& state,
                           const ConverterContext& ctx, bool emptyReceived,
                           const std::function<void(qint64 i, qint64 count)>& perLine = {});

}  // namespace hostlink
