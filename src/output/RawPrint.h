#pragma once
// Raw printing: one copy of a report sent to the printer's queue as it is, page by page,
// as a special form in one piece, or wrapped in the start and end sequences of a host
// format file. Also the page numbering, page range, progress text and print stamp that the
// drawn road shares.

#include "output/DrawnPrint.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace printing {
class Printer;
class Spooler;
}  // namespace printing

namespace output {

// The fixed entries at the top of the print dialog's format-file list; compared exactly.
inline constexpr char kNoFormatFileEntry[] = "** No format file selected **";
inline constexpr char kRawEntry[] = "** No format file and bypass Windows printing (RAW) **";
inline constexpr char kSpecialFormEntry[] = "** Special form handling **";

// What one raw copy reads from the print dialog and the preferences.
struct RawPrintOptions {
    // The selected entry of the format-file list.
    QString formatEntry = QString::fromLatin1(kRawEntry);
    // The page range boxes as typed.
    QString fromText;
    QString toText;
    // 0 no stamp, 1 a "Printed: " line after the text, 2 that line on a page of its own.
    int32_t printDateTimeStamp = 0;
    // The fetched format file: element 0 empty, then its lines; and whether it came whole.
    std::vector<QByteArray> formatFileLines{QByteArray()};
    bool formatFileReady = false;
    // Shows the page progress (the dialog's progress label); may be empty. The history line
    // of each page is written by the raw print itself.
    std::function<void(const QString&)> showProgress;
};

enum class RawPrintResult {
    // The document ended and the spooler took all of it (it may hold no page when the
    // range chose none).
    Printed,
    // A host format file whose lines have not all arrived: the copy was drawn on the
    // printer object instead (PrintRTFText, inside this call); `drawn` tells how it went.
    Drawn,
    // No queue of the printer's name; the user was told.
    UnknownPrinter,
    // The spooler failed; the job was cancelled and the user was told.
    Failed,
};

struct RawPrintOutcome {
    RawPrintResult result = RawPrintResult::Failed;
    // Bytes the spooler accepted for this copy.
    int64_t bytes = 0;
    // Whether any page, form feed or stamp of the report went out.
    bool reportSent = false;
    // The drawn copy's result, when the result is Drawn.
    DrawResult drawn = DrawResult::Failed;
};

// Prints one copy as one raw document on the printer object's device (only its name is
// read), or, when a host format file is chosen whose lines have not all arrived, draws it
// on the printer object with the same range, stamp and progress. Boxes: "The Printer Name
// you typed wasn't recognized." for an unknown queue; "Error sending file to printer.
// (PrintRTFTextRaw)" when a spooler call fails.
RawPrintOutcome PrintRTFTextRaw(printing::Printer& prn, const QByteArray& strRTF, const RawPrintOptions& options);
// The same on a named queue; a copy drawn instead goes to the program's printer object.
RawPrintOutcome PrintRTFTextRawOn(const QString& deviceName, const QByteArray& strRTF, const RawPrintOptions& options);

// Writes the start sequence ("+" lines, booStartOfFile true) or the end sequence ("-"
// lines) of the format file to the open document. False when a write failed.
bool SendFormatFile(printing::Spooler& lhPrinter, bool booStartOfFile, const std::vector<QByteArray>& formatFileLines);
// The payloads SendFormatFile writes, one per line taken, empty ones left out.
QList<QByteArray> FormatFilePayloads(const std::vector<QByteArray>& formatFileLines, bool booStartOfFile);

// ---- Shared with the drawn road --------------------------------------------------------

// The number after the first "PAGE" (any case): the digit run among the nine characters
// after it; none when that "PAGE" has no digit there or the text has no "PAGE".
std::optional<int32_t> FirstPageNumber(QByteArrayView text);
// The counter before the first page: the number after the first "PAGE" (any case), from
// the digit run among the nine characters after it, less one; 0 when there is none, so an
// unnumbered report starts at page 1.
int32_t PageCounterStart(QByteArrayView text);

// The From and To boxes: a blank box sets no bound; a given one bounds by its number.
struct PageRange {
    bool fromGiven = false;
    bool toGiven = false;
    double from = 0;
    double to = 0;
    static PageRange Read(const QString& fromText, const QString& toText);
    // Whether page n is printed (every page alike, the last one too).
    bool Includes(int64_t n) const;
    // Whether the run ends before page n: it lies past To.
    bool StopsBefore(int64_t n) const;
};

// Lets events run while a long report goes out, but at most once per 1000 lines or 50 ms:
// a report of thousands of short pages must not spend its time in the event loop.
class EventPacer {
public:
    EventPacer();
    void Lines(int64_t count) { lines_ += count; }
    // Runs events when enough lines or time passed since the last time.
    void Pump();

private:
    int64_t lines_ = 0;
    int64_t last_ = 0;
};

// "Now Printing page:" and n with a blank before it, or its minus sign.
QString PageProgressText(int64_t n);
// "Printed: " and the current date and time as "mm/dd/yyyy hh:mm:ss".
QByteArray PrintedStampText();

}  // namespace output
