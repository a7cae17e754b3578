#include "platform/printing/Printer.h"

#include "platform/runtime/RuntimeError.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPrinter>
#include <algorithm>
#include <utility>

namespace printing {

namespace {

constexpr int kPrinterError = 482;
constexpr int kTabWidth = 8;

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

}  // namespace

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
    columns = std::max(columns, 1);
    rows = std::max(rows, 1);
    QList<QStringList> pages;
    auto put = [&](const QString& row) {
        if (pages.isEmpty() || pages.back().size() >= rows)
            pages.append(QStringList());
        pages.back().append(row);
    };
    for (const QString& line : lines) {
        const QString expanded = ExpandTabs(line);
        if (expanded.isEmpty())
            put(expanded);
        for (qsizetype at = 0; at < expanded.size(); at += columns)
            put(expanded.mid(at, columns));
    }
    return pages;
}

PageSink::PageSink(QString pdfFile) : pdfFile_(std::move(pdfFile)) {}

void PageSink::EndDoc()
{
    const QStringList lines = std::exchange(lines_, {});
    if (lines.isEmpty())
        return;
    QPrinter printer;
    if (!pdfFile_.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdfFile_);
    }
    QPainter painter;
    if (!painter.begin(&printer))
        rt::Raise(kPrinterError);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(10);
    painter.setFont(font);
    const QFontMetrics metrics = painter.fontMetrics();
    // The device's size is its printable area, so the margins are already taken off.
    const int columns = printer.width() / std::max(1, metrics.horizontalAdvance(QLatin1Char('M')));
    const int rows = printer.height() / std::max(1, metrics.lineSpacing());
    bool ok = true;
    bool first = true;
    for (const QStringList& page : LayOutPages(lines, columns, rows)) {
        if (!first)
            ok = printer.newPage() && ok;
        first = false;
        int y = metrics.ascent();
        for (const QString& row : page) {
            painter.drawText(0, y, row);
            y += metrics.lineSpacing();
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

void Printer::SetSinkForTesting(std::shared_ptr<PrintSink> sink)
{
    sink_ = sink ? std::move(sink) : std::make_shared<PageSink>();
}

Printer& CurrentPrinter()
{
    static Printer printer;
    return printer;
}

}  // namespace printing
