#include "platform/printing/Printer.h"

#include "platform/printing/TextPdf.h"
#include "platform/runtime/RuntimeError.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QRawFont>
#include <QStringView>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRect>
#include <QSizeF>
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace printing {

namespace {

constexpr int kPrinterError = 482;
constexpr int kInvalidPropertyValue = 380;
// The largest font size the old printer object took, in points.
constexpr double kMaxFontPoints = 2160;
// Cell of the measuring fallback: a fixed-pitch font 0.6 em wide, lines 1.2 em apart.
constexpr double kCellWidthEm = 0.6;
constexpr double kCellHeightEm = 1.2;
constexpr int kTabWidth = 8;
constexpr double kTwipsPerPoint = 20.0;

QStringList SplitLines(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text.split(QLatin1Char('\n'));
}

QString ExpandTabs(const QString& line)
{
    if (!line.contains(QLatin1Char('\t')))
        return line;
    QString out;
    for (const QChar c : line) {
        if (c == QLatin1Char('\t'))
            out.append(QString(kTabWidth - out.size() % kTabWidth, QLatin1Char(' ')));
        else
            out.append(c);
    }
    return out;
}

// The rows one printed line takes: tabs expanded, wrapped at `columns`; an empty line
// keeps one row.
QStringList Rows(const QString& line, int columns)
{
    columns = std::max(columns, 1);
    const QString expanded = ExpandTabs(line);
    if (expanded.isEmpty())
        return {expanded};
    QStringList rows;
    for (qsizetype at = 0; at < expanded.size(); at += columns)
        rows.append(expanded.mid(at, columns));
    return rows;
}

// The rows of a printed line as Rows gives them, without copying a line that is one row
// already; stops when `row` returns false, and then returns false.
template <class Fn>
bool ForEachRow(const QString& line, int columns, Fn&& row)
{
    if (line.size() <= columns && !line.contains(QLatin1Char('\t')))
        return row(line);
    for (const QString& r : Rows(line, columns))
        if (!row(r))
            return false;
    return true;
}

qsizetype RowCount(const QString& line, int columns)
{
    if (line.contains(QLatin1Char('\t')))
        return Rows(line, columns).size();
    columns = std::max(columns, 1);
    return std::max<qsizetype>(1, (line.size() + columns - 1) / columns);
}

QPageLayout::Orientation ToLayout(PageOrientation orientation)
{
    return orientation == PageOrientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
}

QSizeF CellMeasure(const FontSetting& font, const QString& text)
{
    const double points = font.size * kTwipsPerPoint;
    const QStringList lines = SplitLines(text);
    qsizetype widest = 0;
    for (const QString& line : lines)
        widest = std::max(widest, line.size());
    return {static_cast<double>(widest) * kCellWidthEm * points,
            static_cast<double>(lines.size()) * kCellHeightEm * points};
}

DeviceGeometry Turned(DeviceGeometry g, PageOrientation orientation)
{
    if (orientation == PageOrientation::Landscape) {
        std::swap(g.dpiX, g.dpiY);
        std::swap(g.offsetX, g.offsetY);
    }
    return g;
}

// The rows of a page painted as one run of glyphs instead of one text layout per row: each
// character's glyph and advance are looked up once per font, rows are placed by advances
// (no shaping, which fixed-pitch text does not need), and blanks, which put no ink on
// paper, are left out. A proportional font keeps the text layout, for its kerning.
class PageGlyphs {
public:
    void UseFont(const QFont& font)
    {
        raw_ = QFontInfo(font).fixedPitch() ? QRawFont::fromFont(font) : QRawFont();
        latin_.fill(Glyph());
        others_.clear();
        // Blanks are placed by the blank's advance.
        if (raw_.isValid() && !Lookup(QLatin1Char(' ')).index)
            raw_ = QRawFont();
    }

    // Adds a row with its baseline starting at (x, baseline). False, and nothing added,
    // when the font has no glyph for one of its characters: such a row needs the text
    // layout's font fallback.
    bool Add(QStringView row, double x, double baseline)
    {
        if (!raw_.isValid())
            return false;
        const qsizetype mark = indexes_.size();
        for (const QChar c : row) {
            const Glyph& g = Lookup(c);
            if (!g.index && c != QLatin1Char(' ')) {
                indexes_.resize(mark);
                positions_.resize(mark);
                return false;
            }
            if (c != QLatin1Char(' ')) {
                indexes_.append(g.index);
                positions_.append(QPointF(x, baseline));
            }
            x += g.advance;
        }
        return true;
    }

    // Paints the rows added since the last call.
    void Paint(QPainter& painter)
    {
        if (indexes_.isEmpty())
            return;
        QGlyphRun run;
        run.setRawFont(raw_);
        run.setGlyphIndexes(indexes_);
        run.setPositions(positions_);
        painter.drawGlyphRun(QPointF(0, 0), run);
        indexes_.clear();
        positions_.clear();
    }

private:
    struct Glyph {
        quint32 index = 0;
        double advance = 0;
        bool known = false;
    };

    const Glyph& Lookup(QChar c)
    {
        Glyph& g = c.unicode() < latin_.size() ? latin_[c.unicode()] : others_[c.unicode()];
        if (!g.known) {
            g.known = true;
            int found = 1;  // the room for glyphs on the way in, the glyphs found on the way out
            // A lone surrogate half has no glyph of its own: the text layout pairs it. A mark
            // without an advance belongs over the character before it, which needs shaping.
            if (!c.isSurrogate() && raw_.glyphIndexesForChars(&c, 1, &g.index, &found) && found == 1 &&
                g.index) {
                QPointF advance;
                raw_.advancesForGlyphIndexes(&g.index, &advance, 1, QRawFont::UseDesignMetrics);
                g.advance = advance.x();
            }
            if (g.advance <= 0)
                g.index = 0;
        }
        return g;
    }

    QRawFont raw_;
    std::array<Glyph, 256> latin_{};
    QHash<char16_t, Glyph> others_;
    QList<quint32> indexes_;
    QList<QPointF> positions_;
};

}  // namespace

QStringList Printers() { return QPrinterInfo::availablePrinterNames(); }

QString DefaultPrinter() { return QPrinterInfo::defaultPrinterName(); }

QStringList PrinterFonts(const QString& deviceName)
{
    (void)deviceName;
    QStringList fonts;
    for (const QString& family : QFontDatabase::families()) {
        if (!QFontDatabase::isPrivateFamily(family))
            fonts.append(family);
    }
    return fonts;
}

QFont ToQFont(const FontSetting& font)
{
    QFont qfont(font.name);
    qfont.setPointSizeF(font.size);
    if (font.name.compare(QLatin1String("Courier New"), Qt::CaseInsensitive) == 0) {
        qfont.setStyleHint(QFont::TypeWriter);
        qfont.setFixedPitch(true);
    }
    return qfont;
}

QSizeF PrintSink::Measure(const FontSetting& font, const QString& text) const { return CellMeasure(font, text); }

DeviceGeometry PrintSink::Geometry(PageOrientation orientation) const
{
    // The default page's margins at 600 pixels to the inch.
    const PageMetrics page = DefaultPage(orientation);
    DeviceGeometry g;
    g.offsetX = (page.Width - page.ScaleWidth) / 2 * g.dpiX / kTwipsPerInch;
    g.offsetY = (page.Height - page.ScaleHeight) / 2 * g.dpiY / kTwipsPerInch;
    return g;
}

PageMetrics DefaultPage(PageOrientation orientation)
{
    // 210 x 297 mm, 10 points (200 twips) of margin on each side.
    PageMetrics page{11906, 16838, 11906 - 400, 16838 - 400};
    if (orientation == PageOrientation::Landscape) {
        std::swap(page.Width, page.Height);
        std::swap(page.ScaleWidth, page.ScaleHeight);
    }
    return page;
}

QStringList PlaceInZones(const QStringList& items)
{
    QStringList lines;
    QString current;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            current = current.leftJustified((current.size() / kPrintZoneWidth + 1) * kPrintZoneWidth, QLatin1Char(' '));
        const QStringList parts = SplitLines(items[i]);
        current += parts.front();
        for (qsizetype k = 1; k < parts.size(); ++k) {
            lines.append(current);
            current = parts[k];
        }
    }
    lines.append(current);
    return lines;
}

QList<QStringList> LayOutPages(const QStringList& lines, int columns, int rows)
{
    rows = std::max(rows, 1);
    QList<QStringList> pages;
    for (const QString& line : lines) {
        for (const QString& row : Rows(line, columns)) {
            if (pages.isEmpty() || pages.back().size() >= rows)
                pages.append(QStringList());
            pages.back().append(row);
        }
    }
    return pages;
}


void RecordingSink::Start()
{
    if (!current_.started) {
        current_.started = true;
        current_.orientation = orientation_;
        current_.marginLeft = margins_.x();
        current_.marginTop = margins_.y();
        current_.device = device_;
        current_.font = font_;
    }
}

void RecordingSink::MaybeFail(Step step)
{
    auto it = failures_.find(step);
    if (it != failures_.end() && it.value() > 0) {
        --it.value();
        rt::Raise(kPrinterError);
    }
}

void RecordingSink::Line(const QString& text)
{
    MaybeFail(Step::Line);
    Start();
    current_.lines.append(text);
}

bool RecordingSink::SelectDevice(const QString& name)
{
    if (!printers_.isEmpty() && !printers_.contains(name))
        return false;
    device_ = name;
    return true;
}

void RecordingSink::SetPrinters(const QStringList& names, const QString& defaultName)
{
    printers_ = names;
    default_ = defaultName;
}

void RecordingSink::SetFont(const FontSetting& font)
{
    font_ = font;
    if (current_.started)
        current_.fonts[current_.lines.size()] = font;
}

DeviceGeometry RecordingSink::Geometry(PageOrientation orientation) const { return Turned(geometry_, orientation); }

void RecordingSink::NewPage()
{
    MaybeFail(Step::NewPage);
    Start();
    current_.pageBreaks.append(current_.lines.size());
}

void RecordingSink::KillDoc()
{
    Document dropped = std::exchange(current_, Document());
    if (dropped.started)
        abandoned_.append(std::move(dropped));
}

void RecordingSink::EndDoc()
{
    MaybeFail(Step::EndDoc);
    documents_.append(current_.lines);
    Document ended = std::exchange(current_, Document());
    if (ended.started)
        ended_.append(std::move(ended));
}

PageMetrics RecordingSink::Page(PageOrientation orientation) const
{
    PageMetrics page = portrait_;
    if (orientation == PageOrientation::Landscape) {
        std::swap(page.Width, page.Height);
        std::swap(page.ScaleWidth, page.ScaleHeight);
    }
    return page;
}

void RecordingSink::MoveTo(double top)
{
    Start();
    current_.tops[current_.lines.size()] = top;
}

void RecordingSink::Picture(const QImage& picture, const QRectF& place)
{
    Start();
    current_.pictures.append({picture, place});
}

PageSink::PageSink(QString pdfFile) : pdfFile_(std::move(pdfFile)) {}

PageSink::~PageSink() = default;

namespace {

// Makes the named queue the printer's, with the paper that queue takes by default: the
// toolkit would keep the paper the printer object started with.
void UsePrinter(QPrinter& printer, const QString& name)
{
    printer.setPrinterName(name);
    const QPageSize paper = QPrinterInfo::printerInfo(name).defaultPageSize();
    if (paper.isValid())
        printer.setPageSize(paper);
}

}  // namespace

QPrinter& PageSink::Device() const
{
    if (!device_) {
        device_ = std::make_unique<QPrinter>();
        // Queues list the job by this name, and print-to-file backends name the file after it.
        device_->setDocName(QString::fromLatin1(kJobName));
        if (!pdfFile_.isEmpty()) {
            device_->setOutputFormat(QPrinter::PdfFormat);
            device_->setOutputFileName(pdfFile_);
            if (pdfPaper_.isValid())
                device_->setPageSize(pdfPaper_);
        } else if (!deviceName_.isEmpty()) {
            UsePrinter(*device_, deviceName_);
        }
    }
    return *device_;
}

bool PageSink::SelectDevice(const QString& name)
{
    // The spooler finds queues whatever their case; printers are chosen by exact name.
    if (!Printers().contains(name))
        return false;
    // A document being collected goes to the printer chosen last.
    if (device_ && pdfFile_.isEmpty())
        UsePrinter(*device_, name);
    deviceName_ = name;
    return true;
}

void PageSink::SetFont(const FontSetting& font)
{
    if (doc_.ops.empty()) {
        docFont_ = font;
    } else {
        doc_.fonts.push_back(font);
        Add({Op::Font, {}, 0, doc_.fonts.size() - 1});
    }
}

QSizeF PageSink::Measure(const FontSetting& font, const QString& text) const
{
    // Measured enlarged and unhinted, so that pixel rounding at the device's resolution
    // does not creep into the widths.
    constexpr double kEnlarged = 16;
    QPrinter& printer = Device();
    QFont qfont = ToQFont(font);
    qfont.setPointSizeF(font.size * kEnlarged);
    qfont.setHintingPreference(QFont::PreferNoHinting);
    const QFontMetricsF metrics(qfont, &printer);
    const QStringList lines = SplitLines(text);
    double widest = 0;
    for (const QString& line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    const double perPixelX = kTwipsPerInch / printer.logicalDpiX() / kEnlarged;
    const double perPixelY = kTwipsPerInch / printer.logicalDpiY() / kEnlarged;
    return {widest * perPixelX, static_cast<double>(lines.size()) * metrics.lineSpacing() * perPixelY};
}

DeviceGeometry PageSink::Geometry(PageOrientation orientation) const
{
    QPrinter& printer = Device();
    QPageLayout layout = printer.pageLayout();
    layout.setOrientation(ToLayout(orientation));
    const int resolution = printer.resolution();
    const QRect paint = layout.paintRectPixels(resolution);
    return {static_cast<double>(resolution), static_cast<double>(resolution), static_cast<double>(paint.left()),
            static_cast<double>(paint.top())};
}

void PageSink::NewPage() { Add({Op::Page, {}, 0, 0}); }

void PageSink::KillDoc()
{
    doc_ = Document();
    device_.reset();
}

PageMetrics PageSink::Page(PageOrientation orientation) const
{
    QPageLayout layout = Device().pageLayout();
    layout.setOrientation(ToLayout(orientation));
    const QRectF paper = layout.fullRect(QPageLayout::Point);
    const QRectF printable = layout.paintRect(QPageLayout::Point);
    return {paper.width() * kTwipsPerPoint, paper.height() * kTwipsPerPoint, printable.width() * kTwipsPerPoint,
            printable.height() * kTwipsPerPoint};
}

void PageSink::Add(Op op)
{
    if (doc_.ops.empty()) {
        docOrientation_ = orientation_;
        docMargins_ = margins_;
    }
    doc_.ops.push_back(std::move(op));
}

void PageSink::Line(const QString& text) { Add({Op::Text, text, 0, 0}); }

void PageSink::MoveTo(double top) { Add({Op::Move, {}, top, 0}); }

void PageSink::Picture(const QImage& picture, const QRectF& place)
{
    doc_.pictures.push_back({picture, place});
    Add({Op::Paint, {}, 0, doc_.pictures.size() - 1});
}

// Where the laid-out pages go: painted on the printer, or written as text.
class PageSurface {
public:
    virtual ~PageSurface() = default;
    // The font of the rows that follow.
    virtual void UseFont(const FontSetting& setting, const QFontMetrics& metrics) = 0;
    // One row with its baseline starting at (x, baseline), in device pixels inside the
    // printable area. False when this surface cannot show it.
    virtual bool Row(const QString& row, int x, int baseline) = 0;
    virtual void Picture(const QImage& picture, const QRectF& place) = 0;
    virtual bool NewPage() = 0;
    virtual bool End() = 0;
};

namespace {

class PainterSurface : public PageSurface {
public:
    explicit PainterSurface(QPrinter& printer) : printer_(printer) { ok_ = painter_.begin(&printer); }
    bool Started() const { return ok_; }
    void UseFont(const FontSetting& setting, const QFontMetrics& metrics) override
    {
        (void)metrics;
        glyphs_.Paint(painter_);
        painter_.setFont(ToQFont(setting));
        glyphs_.UseFont(painter_.font());
    }
    bool Row(const QString& row, int x, int baseline) override
    {
        if (!glyphs_.Add(row, x, baseline))
            painter_.drawText(x, baseline, row);
        return true;
    }
    void Picture(const QImage& picture, const QRectF& place) override
    {
        // Pictures cover the text drawn before them.
        glyphs_.Paint(painter_);
        painter_.drawImage(place, picture);
    }
    bool NewPage() override
    {
        glyphs_.Paint(painter_);
        return printer_.newPage();
    }
    bool End() override
    {
        glyphs_.Paint(painter_);
        return painter_.end();
    }

private:
    QPrinter& printer_;
    QPainter painter_;
    PageGlyphs glyphs_;
    bool ok_ = false;
};

// Rows of Courier text written straight into the PDF file: positions in device pixels
// become points on the paper as the toolkit's PDF engine places them.
class TextSurface : public PageSurface {
public:
    TextSurface(TextPdfWriter& writer, QPrinter& printer)
        : writer_(writer), printer_(printer), scale_(72.0 / printer.resolution())
    {
        const QPageLayout layout = printer.pageLayout();
        const QRect paint = layout.paintRectPixels(printer.resolution());
        left_ = paint.left() * scale_;
        top_ = layout.fullRectPoints().height() - paint.top() * scale_;
    }
    void UseFont(const FontSetting& setting, const QFontMetrics& metrics) override
    {
        // The size the engine draws at, which the face on the device rounds.
        const QRawFont drawn = QRawFont::fromFont(QFont(ToQFont(setting), &printer_));
        const double points = drawn.isValid() && drawn.pixelSize() > 0 ? drawn.pixelSize() * scale_ : setting.size;
        writer_.SetFont(points, std::max(1, metrics.lineSpacing()) * scale_);
    }
    bool Row(const QString& row, int x, int baseline) override
    {
        if (!TextPdfWriter::ToWinAnsi(row, bytes_))
            return false;
        writer_.Row(bytes_, left_ + x * scale_, top_ - baseline * scale_);
        return true;
    }
    void Picture(const QImage&, const QRectF&) override {}
    bool NewPage() override
    {
        writer_.NewPage();
        return true;
    }
    bool End() override { return writer_.End(); }

private:
    TextPdfWriter& writer_;
    QPrinter& printer_;
    double scale_;
    double left_ = 0;
    double top_ = 0;
    QByteArray bytes_;
};

// The faces the text writer's Courier stands in for: fixed pitch, 0.6 em a character.
bool CourierPitch(const FontSetting& setting)
{
    static QHash<QString, bool> known;
    const auto found = known.constFind(setting.name);
    if (found != known.constEnd())
        return *found;
    QFont font = ToQFont(setting);
    font.setPixelSize(1000);
    font.setHintingPreference(QFont::PreferNoHinting);
    const QRawFont raw = QRawFont::fromFont(font);
    bool courier = QFontInfo(font).fixedPitch() && raw.isValid();
    if (courier) {
        const QChar m(QLatin1Char('M'));
        quint32 index = 0;
        int count = 1;
        QPointF advance;
        courier = raw.glyphIndexesForChars(&m, 1, &index, &count) && count == 1 &&
                  raw.advancesForGlyphIndexes(&index, &advance, 1, QRawFont::UseDesignMetrics) &&
                  std::fabs(advance.x() / raw.pixelSize() - 0.6) < 0.001;
    }
    known.insert(setting.name, courier);
    return courier;
}

}  // namespace

bool PageSink::LayOut(QPrinter& printer, PageSurface& surface, const Document& doc) const
{
    const std::vector<Op>& ops = doc.ops;
    const double perTwip = printer.resolution() / kTwipsPerInch;
    // The device's size is its printable area, so the paper's margins are already taken
    // off; the document's own margins move where output starts and leave less room.
    const int width = printer.width();
    const int height = printer.height();
    int left = 0;
    int top = 0;
    int columns = 1;
    int rowHeight = 1;
    int ascent = 0;
    const auto useFont = [&](const FontSetting& setting) {
        const QFontMetrics metrics(ToQFont(setting), &printer);
        surface.UseFont(setting, metrics);
        const int cell = std::max(1, metrics.horizontalAdvance(QLatin1Char('M')));
        // Glyphs advance by the unrounded width, which can be wider than the whole pixels
        // of the cell: the row then holds fewer characters, so that none runs off the paper.
        const double advance = std::max(1.0, QFontMetricsF(ToQFont(setting), &printer).horizontalAdvance(QLatin1Char('M')));
        rowHeight = std::max(1, metrics.lineSpacing());
        ascent = metrics.ascent();
        // At least one column and one row stay, however wide the margins.
        left = std::clamp(static_cast<int>(std::lround(std::max(0.0, docMargins_.x()) * perTwip)), 0,
                          std::max(0, width - std::max(cell, static_cast<int>(std::ceil(advance)))));
        top = std::clamp(static_cast<int>(std::lround(std::max(0.0, docMargins_.y()) * perTwip)), 0,
                         std::max(0, height - rowHeight));
        columns = std::max(1, std::min((width - left) / cell, static_cast<int>((width - left) / advance)));
    };
    useFont(docFont_);
    bool ok = true;
    int y = top;
    for (size_t i = 0; i < ops.size(); ++i) {
        const Op& op = ops[i];
        switch (op.kind) {
        case Op::Move: {
            y = top + static_cast<int>(std::lround(std::max(0.0, op.top) * perTwip));
            // Lines placed near the foot stay on this page: a block that would run past
            // the bottom moves up so that its last row ends there.
            int rows = 0;
            for (size_t k = i + 1; k < ops.size() && ops[k].kind == Op::Text; ++k)
                rows += static_cast<int>(RowCount(ops[k].text, columns));
            const int block = rows * rowHeight;
            if (y + block > height && block <= height - top)
                y = height - block;
            break;
        }
        case Op::Text: {
            const bool shown = ForEachRow(op.text, columns, [&](const QString& row) {
                if (y > top && y + rowHeight > height) {
                    ok = surface.NewPage() && ok;
                    y = top;
                }
                if (!surface.Row(row, left, y + ascent))
                    return false;
                y += rowHeight;
                return true;
            });
            if (!shown)
                return false;
            break;
        }
        case Op::Paint: {
            const PlacedPicture& picture = doc.pictures[op.item];
            const QRectF& p = picture.place;
            surface.Picture(picture.picture, QRectF(left + p.x() * perTwip, top + p.y() * perTwip, p.width() * perTwip,
                                               p.height() * perTwip));
            break;
        }
        case Op::Font:
            useFont(doc.fonts[op.item]);
            break;
        case Op::Page:
            ok = surface.NewPage() && ok;
            y = top;
            break;
        }
    }
    ok = surface.End() && ok;
    if (!ok)
        rt::Raise(kPrinterError);
    return true;
}

bool PageSink::WritesText(const Document& doc) const
{
    return !pdfFile_.isEmpty() && doc.pictures.empty() && CourierPitch(docFont_) &&
           std::all_of(doc.fonts.begin(), doc.fonts.end(), CourierPitch);
}

void PageSink::EndDoc()
{
    const Document doc = std::exchange(doc_, {});
    const std::vector<Op>& ops = doc.ops;
    std::unique_ptr<QPrinter> device = std::move(device_);
    // Moves, fonts and page breaks alone put nothing on paper.
    if (std::none_of(ops.begin(), ops.end(), [](const Op& op) { return op.kind == Op::Text || op.kind == Op::Paint; }))
        return;
    // A queue removed since it was chosen: nothing is printed.
    if (pdfFile_.isEmpty() && !deviceName_.isEmpty() && !Printers().contains(deviceName_))
        rt::Raise(kPrinterError);
    if (!device) {
        Device();
        device = std::move(device_);
    }
    QPrinter& printer = *device;
    printer.setPageOrientation(ToLayout(docOrientation_));
    // A PDF of rows in a Courier face alone is written as text, which the toolkit's engine
    // takes many times longer to do; a row this cannot show gives the document back to it.
    if (WritesText(doc)) {
        TextPdfWriter writer;
        const QPageLayout layout = printer.pageLayout();
        const QRectF paper = layout.fullRectPoints();
        if (!writer.Begin(pdfFile_, paper.width(), paper.height(), kJobName))
            rt::Raise(kPrinterError);
        TextSurface text(writer, printer);
        if (LayOut(printer, text, doc))
            return;
        writer.Discard();
    }
    PainterSurface painter(printer);
    if (!painter.Started())
        rt::Raise(kPrinterError);
    LayOut(printer, painter, doc);
}

Printer::Printer() : sink_(std::make_shared<PageSink>()) {}

void Printer::Print(const QStringList& items)
{
    for (const QString& line : PlaceInZones(items))
        sink_->Line(line);
}

void Printer::EndDoc() { sink_->EndDoc(); }

void Printer::SetOrientation(PageOrientation orientation)
{
    orientation_ = orientation;
    sink_->SetOrientation(orientation);
}

double Printer::Width() const { return sink_->Page(orientation_).Width; }
double Printer::Height() const { return sink_->Page(orientation_).Height; }
double Printer::ScaleWidth() const { return sink_->Page(orientation_).ScaleWidth; }
double Printer::ScaleHeight() const { return sink_->Page(orientation_).ScaleHeight; }

void Printer::SetMarginLeft(double twips)
{
    margins_.setX(std::isfinite(twips) ? std::max(0.0, twips) : 0.0);
    sink_->SetMargins(margins_.x(), margins_.y());
}

void Printer::SetMarginTop(double twips)
{
    margins_.setY(std::isfinite(twips) ? std::max(0.0, twips) : 0.0);
    sink_->SetMargins(margins_.x(), margins_.y());
}

void Printer::SetCurrentY(double top) { sink_->MoveTo(top); }

void Printer::PaintPicture(const QImage& picture, double left, double top, double width, double height)
{
    sink_->Picture(picture, QRectF(left, top, width, height));
}

void Printer::NewPage() { sink_->NewPage(); }

void Printer::KillDoc() { sink_->KillDoc(); }

QString Printer::DeviceName() const
{
    if (device_.isEmpty())
        device_ = sink_->DefaultDevice();
    return device_;
}

void Printer::SetDeviceName(const QString& name)
{
    if (name.isEmpty() || !sink_->SelectDevice(name))
        rt::Raise(kPrinterError);
    device_ = name;
}

void Printer::SetFontName(const QString& name)
{
    // Font names match whatever their case, as the old font object's did; the printer's
    // own spelling is kept.
    QString found;
    if (name.compare(QLatin1String("Courier New"), Qt::CaseInsensitive) == 0) {
        found = QStringLiteral("Courier New");
    } else {
        for (const QString& family : PrinterFonts(DeviceName())) {
            if (family.compare(name, Qt::CaseInsensitive) == 0) {
                found = family;
                break;
            }
        }
    }
    if (found.isEmpty())
        rt::Raise(kInvalidPropertyValue);
    font_.name = found;
    sink_->SetFont(font_);
}

void Printer::SetFontSize(double points)
{
    if (!std::isfinite(points) || points <= 0 || points > kMaxFontPoints)
        rt::Raise(kInvalidPropertyValue);
    font_.size = points;
    sink_->SetFont(font_);
}

double Printer::TwipsPerPixelX() const { return kTwipsPerInch / sink_->Geometry(orientation_).dpiX; }
double Printer::TwipsPerPixelY() const { return kTwipsPerInch / sink_->Geometry(orientation_).dpiY; }
double Printer::PhysicalOffsetX() const { return sink_->Geometry(orientation_).offsetX; }
double Printer::PhysicalOffsetY() const { return sink_->Geometry(orientation_).offsetY; }
double Printer::LeftOffset() const { return PhysicalOffsetX() * TwipsPerPixelX(); }
double Printer::TopOffset() const { return PhysicalOffsetY() * TwipsPerPixelY(); }
double Printer::TextWidth(const QString& text) const { return sink_->Measure(font_, text).width(); }
double Printer::TextHeight(const QString& text) const { return sink_->Measure(font_, text).height(); }

void Printer::SetSinkForTesting(std::shared_ptr<PrintSink> sink)
{
    sink_ = sink ? std::move(sink) : std::make_shared<PageSink>();
    sink_->SetOrientation(orientation_);
    sink_->SetMargins(margins_.x(), margins_.y());
    // The new sink prints as the old one did: the chosen queue when it knows it, and the font.
    if (!device_.isEmpty() && !sink_->SelectDevice(device_))
        device_.clear();
    sink_->SetFont(font_);
}

Printer& CurrentPrinter()
{
    static Printer printer;
    return printer;
}

}  // namespace printing
