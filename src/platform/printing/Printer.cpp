#include "platform/printing/Printer.h"

#include "platform/runtime/RuntimeError.h"

#include <QFontDatabase>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <algorithm>
#include <cmath>
#include <utility>

namespace printing {

namespace {

constexpr int kPrinterError = 482;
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

QPageLayout::Orientation ToLayout(PageOrientation orientation)
{
    return orientation == PageOrientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
}

}  // namespace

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
    }
}

void RecordingSink::Line(const QString& text)
{
    Start();
    current_.lines.append(text);
}

void RecordingSink::EndDoc()
{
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

QPrinter& PageSink::Device() const
{
    if (!device_) {
        device_ = std::make_unique<QPrinter>();
        if (!pdfFile_.isEmpty()) {
            device_->setOutputFormat(QPrinter::PdfFormat);
            device_->setOutputFileName(pdfFile_);
        }
    }
    return *device_;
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
    if (ops_.empty())
        docOrientation_ = orientation_;
    ops_.push_back(std::move(op));
}

void PageSink::Line(const QString& text) { Add({Op::Text, text, 0, {}, {}}); }

void PageSink::MoveTo(double top) { Add({Op::Move, {}, top, {}, {}}); }

void PageSink::Picture(const QImage& picture, const QRectF& place) { Add({Op::Paint, {}, 0, picture, place}); }

void PageSink::EndDoc()
{
    const std::vector<Op> ops = std::exchange(ops_, {});
    std::unique_ptr<QPrinter> device = std::move(device_);
    // A move alone puts nothing on paper.
    if (std::none_of(ops.begin(), ops.end(), [](const Op& op) { return op.kind != Op::Move; }))
        return;
    if (!device) {
        Device();
        device = std::move(device_);
    }
    QPrinter& printer = *device;
    printer.setPageOrientation(ToLayout(docOrientation_));
    QPainter painter;
    if (!painter.begin(&printer))
        rt::Raise(kPrinterError);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(10);
    painter.setFont(font);
    const QFontMetrics metrics = painter.fontMetrics();
    const double perTwip = printer.resolution() / kTwipsPerInch;
    // The device's size is its printable area, so the margins are already taken off.
    const int columns = printer.width() / std::max(1, metrics.horizontalAdvance(QLatin1Char('M')));
    const int rowHeight = std::max(1, metrics.lineSpacing());
    const int height = printer.height();
    bool ok = true;
    int y = 0;
    for (size_t i = 0; i < ops.size(); ++i) {
        const Op& op = ops[i];
        switch (op.kind) {
        case Op::Move: {
            y = static_cast<int>(std::lround(std::max(0.0, op.top) * perTwip));
            // Lines placed near the foot stay on this page: a block that would run past
            // the bottom moves up so that its last row ends there.
            int rows = 0;
            for (size_t k = i + 1; k < ops.size() && ops[k].kind == Op::Text; ++k)
                rows += static_cast<int>(Rows(ops[k].text, columns).size());
            const int block = rows * rowHeight;
            if (y + block > height && block <= height)
                y = height - block;
            break;
        }
        case Op::Text:
            for (const QString& row : Rows(op.text, columns)) {
                if (y > 0 && y + rowHeight > height) {
                    ok = printer.newPage() && ok;
                    y = 0;
                }
                painter.drawText(0, y + metrics.ascent(), row);
                y += rowHeight;
            }
            break;
        case Op::Paint: {
            const QRectF& p = op.place;
            painter.drawImage(QRectF(p.x() * perTwip, p.y() * perTwip, p.width() * perTwip, p.height() * perTwip),
                              op.picture);
            break;
        }
        }
    }
    ok = painter.end() && ok;
    if (!ok)
        rt::Raise(kPrinterError);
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

void Printer::SetCurrentY(double top) { sink_->MoveTo(top); }

void Printer::PaintPicture(const QImage& picture, double left, double top, double width, double height)
{
    sink_->Picture(picture, QRectF(left, top, width, height));
}

void Printer::SetSinkForTesting(std::shared_ptr<PrintSink> sink)
{
    sink_ = sink ? std::move(sink) : std::make_shared<PageSink>();
    sink_->SetOrientation(orientation_);
}

Printer& CurrentPrinter()
{
    static Printer printer;
    return printer;
}

}  // namespace printing
