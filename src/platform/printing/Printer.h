#pragma once
// The application's printer object: lines of text with items at print zones, pictures
// painted at a place and size, and the end of the document, which sends it to the
// printer. Where the output goes is a sink: the system printer normally, a recorder in
// tests.
//
// Positions and sizes are twips (1440 to the inch), measured from the top left of the
// page's printable area, as the printer's default scale was, moved in by the margins when
// they are set.

#include <QFont>
#include <QImage>
#include <QList>
#include <QMap>
#include <QPageSize>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QPrinter;

namespace printing {
class PageSurface;
}

namespace printing {

// Items after the first start at the next print zone, as the old Print statement's
// comma placed them.
inline constexpr int kPrintZoneWidth = 14;

inline constexpr double kTwipsPerInch = 1440.0;

// The name of every print job the program makes, drawn or raw.
inline constexpr char kJobName[] = "TVN Skarnel";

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

// The installed printers by device name, in the order the spooler lists them.
QStringList Printers();
// The spooler's default printer; empty when there is none.
QString DefaultPrinter();
// The font families a printer prints with. Qt embeds the fonts itself, so every printer
// offers the families the font database has.
QStringList PrinterFonts(const QString& deviceName);

// A font by its name and size in points, fractions allowed.
struct FontSetting {
    QString name = QStringLiteral("Courier New");
    double size = 10;
    bool operator==(const FontSetting&) const = default;
};
// The font that draws a setting. "Courier New" is left to fontconfig, which maps it to a
// fixed-pitch family of the same metrics.
QFont ToQFont(const FontSetting& font);

// The printer's resolution and where its printable area starts, in device pixels.
struct DeviceGeometry {
    double dpiX = 600;
    double dpiY = 600;
    double offsetX = 0;
    double offsetY = 0;
    bool operator==(const DeviceGeometry&) const = default;
};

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
    // Where output starts inside the printable area, in twips, for documents that start from
    // now on: lines, moves and pictures are placed from there, and the room for a line's
    // width and for a page's lines is what lies right of and below it.
    virtual void SetMargins(double left, double top) { (void)left, (void)top; }
    // The lines that follow start at this distance below where output starts.
    virtual void MoveTo(double top) { (void)top; }
    // Paints a picture stretched to `place` on the current page.
    virtual void Picture(const QImage& picture, const QRectF& place) { (void)picture, (void)place; }

    // Makes a named queue the target. False when there is no such printer.
    virtual bool SelectDevice(const QString& name) { (void)name; return true; }
    // The printer used when none was named.
    virtual QString DefaultDevice() const { return DefaultPrinter(); }
    // The font of the lines that follow.
    virtual void SetFont(const FontSetting& font) { (void)font; }
    // The size of a text in the font, in twips; an empty text is one line high.
    virtual QSizeF Measure(const FontSetting& font, const QString& text) const;
    virtual DeviceGeometry Geometry(PageOrientation orientation) const;
    // Starts the next page of the current document. Throws rt::RuntimeError 482 on failure.
    virtual void NewPage() {}
    // Drops the current document: nothing of it is printed.
    virtual void KillDoc() {}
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
        // The margins the document started with, in twips.
        double marginLeft = 0;
        double marginTop = 0;
        bool started = false;
        // The printer and font the document started with.
        QString device;
        FontSetting font;
        // Line index -> the font set just before that line.
        QMap<qsizetype, FontSetting> fonts;
        // Line indexes at which a new page started.
        QList<qsizetype> pageBreaks;
    };
    // The steps a test can make fail with the printer error.
    enum class Step { EndDoc, NewPage, Line };

    void Line(const QString& text) override;
    void EndDoc() override;
    void SetOrientation(PageOrientation orientation) override { orientation_ = orientation; }
    PageMetrics Page(PageOrientation orientation) const override;
    void SetMargins(double left, double top) override { margins_ = {left, top}; }
    void MoveTo(double top) override;
    void Picture(const QImage& picture, const QRectF& place) override;
    bool SelectDevice(const QString& name) override;
    QString DefaultDevice() const override { return default_; }
    void SetFont(const FontSetting& font) override;
    DeviceGeometry Geometry(PageOrientation orientation) const override;
    void NewPage() override;
    void KillDoc() override;

    // Lines of the document not yet ended.
    const QStringList& Lines() const { return current_.lines; }
    // The lines of each EndDoc, in order, empty ones included.
    const QList<QStringList>& Documents() const { return documents_; }
    // Everything of the document not yet ended.
    const Document& Current() const { return current_; }
    // The ended documents that had something in them: what a printer would have received.
    const QList<Document>& Ended() const { return ended_; }

    // Documents dropped by KillDoc, in order.
    const QList<Document>& Abandoned() const { return abandoned_; }
    // The printer and font set last.
    const QString& Device() const { return device_; }
    const FontSetting& Font() const { return font_; }

    // The page that Page reports (portrait; landscape swaps the sides).
    void SetPortraitPage(const PageMetrics& page) { portrait_ = page; }
    // The installed printers that SelectDevice accepts (any name while empty) and the default.
    void SetPrinters(const QStringList& names, const QString& defaultName);
    // The geometry that Geometry reports (portrait; landscape swaps the axes).
    void SetPortraitGeometry(const DeviceGeometry& geometry) { geometry_ = geometry; }
    // The next `times` calls of the step throw the printer error; what they would have
    // done is not done.
    void FailNext(Step step, int times = 1) { failures_[step] = times; }

private:
    void Start();
    void MaybeFail(Step step);

    PageOrientation orientation_ = PageOrientation::Portrait;
    QPointF margins_;
    PageMetrics portrait_ = DefaultPage(PageOrientation::Portrait);
    DeviceGeometry geometry_;
    QStringList printers_;
    QString default_;
    QString device_;
    FontSetting font_;
    QMap<Step, int> failures_;
    Document current_;
    QList<QStringList> documents_;
    QList<Document> ended_;
    QList<Document> abandoned_;
};

// Pages on a QPrinter in the printer's font: Courier New at 10 points unless another is
// set, fixed pitch so that print zones line up. What is printed is kept until the
// document ends and then painted in one job, on the named queue or the default printer.
// A line wider than the room right of the left margin wraps, and a line that would pass
// the foot of the printable area starts the next page.
class PageSink : public PrintSink {
public:
    // An empty file name prints on the system's default printer; a name writes a PDF there.
    explicit PageSink(QString pdfFile = {});
    ~PageSink() override;
    void Line(const QString& text) override;
    void EndDoc() override;
    void SetOrientation(PageOrientation orientation) override { orientation_ = orientation; }
    PageMetrics Page(PageOrientation orientation) const override;
    void SetMargins(double left, double top) override { margins_ = {left, top}; }
    void MoveTo(double top) override;
    void Picture(const QImage& picture, const QRectF& place) override;
    bool SelectDevice(const QString& name) override;
    void SetFont(const FontSetting& font) override;
    QSizeF Measure(const FontSetting& font, const QString& text) const override;
    DeviceGeometry Geometry(PageOrientation orientation) const override;
    void NewPage() override;
    void KillDoc() override;
    // The paper of a PDF file (benchmarks compare at a fixed layout); the default otherwise.
    void SetPdfPaperForTesting(const QPageSize& paper) { pdfPaper_ = paper; }

private:
    struct Op {
        enum Kind { Text, Move, Paint, Font, Page } kind;
        QString text;
        double top = 0;
        // Paint: the index in pictures; Font: the index in fonts.
        size_t item = 0;
    };
    struct PlacedPicture {
        QImage picture;
        QRectF place;
    };
    // What is printed, kept until the document ends; lines are most of it.
    struct Document {
        std::vector<Op> ops;
        std::vector<PlacedPicture> pictures;
        std::vector<FontSetting> fonts;
    };
    void Add(Op op);
    QPrinter& Device() const;
    // Lays the document out onto the surface's pages and ends it. False when the surface
    // could not show a row (nothing more was laid out); throws 482 when printing failed.
    bool LayOut(QPrinter& printer, PageSurface& surface, const Document& doc) const;
    // The document goes to a PDF file and is rows of text in a Courier face alone.
    bool WritesText(const Document& doc) const;

    QString pdfFile_;
    // The named queue; empty for the default printer.
    QString deviceName_;
    // The font the document being collected starts with.
    FontSetting docFont_;
    PageOrientation orientation_ = PageOrientation::Portrait;
    PageOrientation docOrientation_ = PageOrientation::Portrait;
    QPointF margins_;
    QPointF docMargins_;
    Document doc_;
    // Set up on first use and kept until the document ends, so that page queries and
    // the job see the same printer.
    mutable std::unique_ptr<QPrinter> device_;
    QPageSize pdfPaper_;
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
    // Where output starts, in twips right of and below the printable area's top left
    // corner, for the documents that start after this. A value below 0, or no number,
    // counts 0.
    double MarginLeft() const { return margins_.x(); }
    double MarginTop() const { return margins_.y(); }
    void SetMarginLeft(double twips);
    void SetMarginTop(double twips);
    // The next line printed starts this far below where output starts.
    void SetCurrentY(double top);
    // Paints the picture stretched to the place given, on the current page.
    void PaintPicture(const QImage& picture, double left, double top, double width, double height);
    // Starts the next page; throws rt::RuntimeError 482 on a printer error.
    void NewPage();
    // Drops the document being printed.
    void KillDoc();

    // The printer's device name: the spooler's default until one is chosen, then kept.
    QString DeviceName() const;
    // Prints on the named queue from now on. An unknown name throws 482 and keeps the old one.
    void SetDeviceName(const QString& name);
    // The font of the lines printed from now on. A name the printer does not offer, or a
    // size that is not a positive number of points up to 2160, throws 380 (invalid
    // property value) and keeps the old value.
    const QString& FontName() const { return font_.name; }
    void SetFontName(const QString& name);
    double FontSize() const { return font_.size; }
    void SetFontSize(double points);
    // Size of one device pixel in twips.
    double TwipsPerPixelX() const;
    double TwipsPerPixelY() const;
    // Where the printable area starts: in device pixels from the paper's edges, and in twips.
    double PhysicalOffsetX() const;
    double PhysicalOffsetY() const;
    double LeftOffset() const;
    double TopOffset() const;
    // A text's size in the current font, in twips; an empty text is one line high.
    double TextWidth(const QString& text) const;
    double TextHeight(const QString& text) const;

    // Replaces where the output goes; nothing gives back the system printer.
    void SetSinkForTesting(std::shared_ptr<PrintSink> sink);

private:
    std::shared_ptr<PrintSink> sink_;
    PageOrientation orientation_ = PageOrientation::Portrait;
    QPointF margins_;
    // Empty until chosen or first asked for.
    mutable QString device_;
    FontSetting font_;
};

// The application's current printer.
Printer& CurrentPrinter();

}  // namespace printing
