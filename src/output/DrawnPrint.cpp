#include "output/DrawnPrint.h"

#include "output/RawPrint.h"

#include "errortrap/TraceFrame.h"
#include "hostfiles/HostFiles.h"
#include "platform/printing/Printer.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Events.h"
#include "platform/runtime/Numbers.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/shell/MsgBox.h"
#include "util/UtilState.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <utility>

namespace output {

namespace {

bool Blank(QByteArrayView line)
{
    for (char c : line)
        if (c != ' ')
            return false;
    return true;
}

// The lines of a page: each up to a CR, an LF right after it belonging to the same line end;
// the rest after the last CR is a line when it is not empty.
template <class Fn>
void ForEachLine(QByteArrayView page, Fn&& fn)
{
    qsizetype start = 0;
    while (start < page.size()) {
        const qsizetype cr = page.indexOf('\r', start);
        if (cr < 0) {
            fn(page.sliced(start));
            return;
        }
        fn(page.sliced(start, cr - start));
        start = cr + 1;
        if (start < page.size() && page[start] == '\n')
            ++start;
    }
}

}  // namespace

void ForEachPage(QByteArrayView text, const std::function<bool(const ReportPage&)>& page)
{
    int64_t n = int64_t(PageCounterStart(text)) + 1;
    qsizetype start = 0;
    // A form feed that opens the text closes no page.
    const auto skipAfterFeed = [&](qsizetype at) {
        at += 1;
        for (int k = 0; k < 2 && at < text.size() && (text[at] == '\r' || text[at] == '\n'); ++k)
            ++at;
        return at;
    };
    if (!text.isEmpty() && text[0] == '\f')
        start = skipAfterFeed(0);
    while (start < text.size()) {
        const qsizetype ff = text.indexOf('\f', start);
        ReportPage p;
        p.number = n++;
        if (ff < 0) {
            p.text = text.sliced(start);
            page(p);
            return;
        }
        p.text = text.sliced(start, ff - start);
        p.endsInFormFeed = true;
        if (!page(p))
            return;
        start = skipAfterFeed(ff);
    }
}

DrawResult PrintRTFText(printing::Printer& prn, QByteArrayView strRTF, const DrawOptions& options)
{
    errortrap::TraceFrame frame(QStringLiteral("modMain"), QStringLiteral("Sub PrintRTFText"),
                                QStringLiteral("(prn=<Printer>, strRTF=<") + QString::number(strRTF.size()) +
                                    QStringLiteral(" bytes>)"));
    DrawResult result = DrawResult::Failed;
    frame.Do(1, [&] {
        result = [&]() -> DrawResult {
            bool printed = false;    // a line was drawn: a page break alone puts nothing on paper
            bool breakDue = false;   // a page ended in range: the next output starts a new page
            // The first line of the first printed page that ends in a form feed; dropped only
            // when it is blank, so a heading there is kept.
            bool firstLine = true;
            bool closing = false;    // the close met while events ran: the document is dropped
            const auto closed = [&] {
                closing = closing || util::Util().gbooClosing;
                return closing;
            };
            EventPacer pacer;  // events now and then while a long report is drawn
            const PageRange range = PageRange::Read(options.fromText, options.toText);
            try {
                // A line holding one blank opens the document; it goes with the document when
                // nothing else is printed.
                prn.Print({QStringLiteral(" ")});
                // A form feed that opens the text counts no page but keeps its line, when the
                // report has no page number or the range takes the counter as it stands.
                if (!strRTF.isEmpty() && strRTF[0] == '\f' &&
                    (!FirstPageNumber(strRTF) || range.Includes(PageCounterStart(strRTF))))
                    prn.Print({QString()});
                ForEachPage(strRTF, [&](const ReportPage& page) {
                    if (page.endsInFormFeed)
                        rt::DoEvents();
                    if (closed())
                        return false;
                    if (range.StopsBefore(page.number))
                        return false;
                    if (!range.Includes(page.number))
                        return true;
                    if (breakDue) {
                        prn.NewPage();
                        breakDue = false;
                    }
                    ForEachLine(page.text, [&](QByteArrayView line) {
                        if (closing)
                            return;
                        if (page.endsInFormFeed && std::exchange(firstLine, false) && Blank(line))
                            return;
                        prn.Print({rt::FromCp1252(line)});
                        printed = true;
                        pacer.Lines(1);
                        pacer.Pump();
                        closed();
                    });
                    if (closing)
                        return false;
                    if (page.endsInFormFeed) {
                        breakDue = true;
                        const QString progress = PageProgressText(page.number);
                        if (options.progress)
                            options.progress(progress);
                        hostfiles::Add_History_Line(progress);
                    }
                    return true;
                });
                if (closing) {
                    prn.KillDoc();
                    return DrawResult::Failed;
                }
                if (!printed) {
                    prn.KillDoc();
                    return DrawResult::NoPage;
                }
                // The stamp follows the page break of a printed page that ended in a form feed,
                // as the raw road's does; without a stamp the break would only add an empty sheet.
                if (breakDue && (options.stamp == 1 || options.stamp == 2))
                    prn.NewPage();
                if (options.stamp == 1) {
                    prn.Print({QString()});
                    prn.Print({rt::FromCp1252(PrintedStampText())});
                } else if (options.stamp == 2) {
                    // The stamp's line begins with a form feed and a line end, as the raw
                    // road writes it: the form feed's row stays empty, the stamp goes below.
                    prn.NewPage();
                    prn.Print({QString()});
                    prn.Print({rt::FromCp1252(PrintedStampText())});
                }
                prn.EndDoc();
                return DrawResult::Printed;
            } catch (const rt::RuntimeError&) {
                prn.KillDoc();
                shell::MsgBox(QStringLiteral("Error sending file to printer. (PrintRTFText)"), shell::Critical,
                              QStringLiteral("Print file Error"));
                return DrawResult::Failed;
            }
        }();
    });
    return result;
}

}  // namespace output
