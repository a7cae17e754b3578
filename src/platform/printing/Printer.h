#pragma once
// The application's printer object: lines of text with items at print zones, and the
// end of the document, which sends it to the printer. Where the lines go is a sink:
// the system printer normally, a recorder in tests.

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace printing {

// Items after the first start at the next print zone, as the old Print statement's
// comma placed them.
inline constexpr int kPrintZoneWidth = 14;

// The lines that one Print call gives: the items placed at print zones, line breaks
// inside an item (CR LF, LF or CR) starting new lines. No items give one empty line.
QStringList PlaceInZones(const QStringList& items);

// Splits printed lines into pages of at most `rows` lines, each line at most `columns`
// characters: tabs become blanks to the next multiple of 8, longer lines wrap.
QList<QStringList> LayOutPages(const QStringList& lines, int columns, int rows);

class PrintSink {
public:
    virtual ~PrintSink() = default;
    // One finished line of the current document.
    virtual void Line(const QString& text) = 0;
    // Ends the document. Throws rt::RuntimeError 482 when the printer fails.
    virtual void EndDoc() = 0;
};

// Keeps what was printed (tests).
class RecordingSink : public PrintSink {
public:
    void Line(const QString& text) override { current_.append(text); }
    void EndDoc() override
    {
        documents_.append(current_);
        current_.clear();
    }
    // Lines of the document not yet ended.
    const QStringList& Lines() const { return current_; }
    // Every ended document, in order.
    const QList<QStringList>& Documents() const { return documents_; }

private:
    QStringList current_;
    QList<QStringList> documents_;
};

// Pages on a QPrinter in a fixed-pitch font, so that print zones line up. The lines
// are kept until the document ends and then painted in one job.
class PageSink : public PrintSink {
public:
    // An empty file name prints on the system's default printer; a name writes a PDF there.
    explicit PageSink(QString pdfFile = {});
    void Line(const QString& text) override { lines_.append(text); }
    void EndDoc() override;

private:
    QString pdfFile_;
    QStringList lines_;
};

class Printer {
public:
    Printer();
    // Prints the items at print zones and ends the line. Throws rt::RuntimeError on a
    // printer error.
    void Print(const QStringList& items);
    // Ends the document and sends it to the printer.
    void EndDoc();

    // Replaces where the lines go; nothing gives back the system printer.
    void SetSinkForTesting(std::shared_ptr<PrintSink> sink);

private:
    std::shared_ptr<PrintSink> sink_;
};

// The application's current printer.
Printer& CurrentPrinter();

}  // namespace printing
