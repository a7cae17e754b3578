#pragma once
// The application's printer object: lines of text with items at print zones, pictures
// painted at a place and size, and the end of the document, which sends it to the
// printer. Where the output goes is a sink: the system printer normally, a recorder in
// tests.
//
// Positions and sizes are twips (1440 to the inch), measured from the top left of the
// page's printable area, as the printer's default scale was.

#include <QImage>
#include <QList>
#include <QMap>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QPrinter;

namespace printing {

// Items after the first start at the next print zone, as the old Print statement's
// comma placed them.
inline constexpr int kPrintZoneWidth = 14;

inline constexpr double kTwipsPerInch = 1440.0;

// The lines that one Print call gives: the items placed at print zones, line breaks
// inside an item (CR LF, LF or CR) starting new lines. No items give one empty line.
QStringList PlaceInZones(const QStringList& items);

// Splits printed lines into pages of at most `rows` lines, each line at most `columns`
// characters: tabs become blanks to the next multiple of 8, longer lines wrap.
QList<QStringList> LayOutPages(const QStringList& lines, int columns, int rows);

// The values of the old printer's Orientation property.
enum class PageOrientation : int { Portrait = 1, Landscape = 2 };

// The page in twips for one orientation: the paper, and the printable area inside it.
struct PageMetrics {
    double Width = 0;
    double Height = 0;
    double ScaleWidth = 0;
    double ScaleHeight = 0;
    bool operator==(const PageMetrics&) const = default;
};

// A4 with 10-point margins all round, the page a PDF gets by default.
PageMetrics DefaultPage(PageOrientation orientation);

class PrintSink {
public:
    virtual ~PrintSink() = default;
    // One finished line of the current document.
    virtual void Line(const QString& text) = 0;
    // Ends the document. Throws rt::RuntimeError 482 when the printer fails.
    virtual void EndDoc() = 0;

    // The orientation for documents that start from now on; a document keeps the one it
    // began with.
    virtual void SetOrientation(PageOrientation orientation) { (void)orientation; }
    virtual PageMetrics Page(PageOrientation orientation) const { return DefaultPage(orientation); }
    // The lines that follow start at this distance from the top of the printable area.
    virtual void MoveTo(double top) { (void)top; }
    // Paints a picture stretched to `place` on the current page.
    virtual void Picture(const QImage& picture, const QRectF& place) { (void)picture, (void)place; }
};

// Keeps what was printed (tests).
class RecordingSink : public PrintSink {
public:
    struct PlacedPicture {
        QImage picture;
        QRectF place;
    };
    struct Document {
        QStringList lines;
        // Line index -> the top that a move set just before that line.
        QMap<qsizetype, double> tops;
        QList<PlacedPicture> pictures;
        PageOrientation orientation = PageOrientation::Portrait;
        bool started = false;
    };

    void Line(const QString& text) override;
    void EndDoc() override;
    void SetOrientation(PageOrientation orientation) override { orientation_ = orientation; }
    PageMetrics Page(PageOrientation orientation) const override;
    void MoveTo(double top) override;
    void Picture(const QImage& picture, const QRectF& place) override;

    // Lines of the document not yet ended.
    const QStringList& Lines() const { return current_.lines; }
    // The lines of each EndDoc, in order, empty ones included.
    const QList<QStringList>& Documents() const { return documents_; }
    // Everything of the document not yet ended.
    const Document& Current() const { return current_; }
    // The ended documents that had something in them: what a printer would have received.
    const QList<Document>& Ended() const { return ended_; }

    // The page that Page reports (portrait; landscape swaps the sides).
    void SetPortraitPage(const PageMetrics& page) { portrait_ = page; }

private:
    void Start();

    PageOrientation orientation_ = PageOrientation::Portrait;
    PageMetrics portrait_ = DefaultPage(PageOrientation::Portrait);
    Document current_;
    QList<QStringList> documents_;
    QList<Document> ended_;
};

// Pages on a QPrinter in a fixed-pitch font, so that print zones line up. What is
// printed is kept until the document ends and then painted in one job.
class PageSink : public PrintSink {
public:
    // An empty file name prints on the system's default printer; a name writes a PDF there.
    explicit PageSink(QString pdfFile = {});
    ~PageSink() override;
    void Line(const QString& text) override;
    void EndDoc() override;
    void SetOrientation(PageOrientation orientation) override { orientation_ = orientation; }
    PageMetrics Page(PageOrientation orientation) const override;
    void MoveTo(double top) override;
    void Picture(const QImage& picture, const QRectF& place) override;

private:
    struct Op {
        enum Kind { Text, Move, Paint } kind;
        QString text;
        double top = 0;
        QImage picture;
        QRectF place;
    };
    void Add(Op op);
    QPrinter& Device() const;

    QString pdfFile_;
    PageOrientation orientation_ = PageOrientation::Portrait;
    PageOrientation docOrientation_ = PageOrientation::Portrait;
    std::vector<Op> ops_;
    // Set up on first use and kept until the document ends, so that page queries and
    // the job see the same printer.
    mutable std::unique_ptr<QPrinter> device_;
};

class Printer {
public:
    Printer();
    // Prints the items at print zones and ends the line. Throws rt::RuntimeError on a
    // printer error.
    void Print(const QStringList& items);
    // Ends the document and sends it to the printer.
    void EndDoc();

    // Orientation of the documents that start after this; it stays for later documents.
    void SetOrientation(PageOrientation orientation);
    PageOrientation Orientation() const { return orientation_; }
    // The paper and the printable area, in twips, for the orientation set.
    double Width() const;
    double Height() const;
    double ScaleWidth() const;
    double ScaleHeight() const;
    // The next line printed starts this far below the top of the printable area.
    void SetCurrentY(double top);
    // Paints the picture stretched to the place given, on the current page.
    void PaintPicture(const QImage& picture, double left, double top, double width, double height);

    // Replaces where the output goes; nothing gives back the system printer.
    void SetSinkForTesting(std::shared_ptr<PrintSink> sink);

private:
    std::shared_ptr<PrintSink> sink_;
    PageOrientation orientation_ = PageOrientation::Portrait;
};

// The application's current printer.
Printer& CurrentPrinter();

}  // namespace printing
