#pragma once
// Drawing a report on the printer object: pages at form feeds, the page range of the print
// dialog, progress per page and the "Printed: " stamp. The raw road numbers its pages by
// the same rules.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <functional>

namespace printing {
class Printer;
}

namespace output {

// One page of a report: its bytes (without the form feed), its number and whether a form
// feed ended it.
struct ReportPage {
    QByteArrayView text;
    int64_t number = 0;
    bool endsInFormFeed = false;
};
// Splits a report at its form feeds, numbered on from PageCounterStart (RawPrint.h): a form
// feed at the very start counts no page, and at most two CR or LF after a form feed belong
// to it. Stops when `page` answers false.
void ForEachPage(QByteArrayView text, const std::function<bool(const ReportPage&)>& page);

struct DrawOptions {
    QString fromText;   // the dialog's From and To boxes as typed
    QString toText;
    int32_t stamp = 0;  // 0 none, 1 after the text, 2 on a page of its own
    // Shows the progress text of each page ("Now Printing page: 3"); none when empty. The
    // history line of each page is written by the drawing itself.
    std::function<void(const QString&)> progress;
};

enum class DrawResult {
    Printed,  // the document ended and went to the printer whole
    NoPage,   // no line lay in range (form feeds alone, an empty text, a range past the end):
              // the document is abandoned and no job made
    Failed,   // the printer failed: abandoned, and the user told
};

// Draws one copy as one document.
DrawResult PrintRTFText(printing::Printer& prn, QByteArrayView strRTF, const DrawOptions& options);

}  // namespace output
