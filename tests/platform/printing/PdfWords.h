#pragma once
// What poppler's tools read back from a PDF the printer object wrote: page count, text and
// the words of a page with their boxes.

#include "TestSupport.h"

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace pdfwords {

// Runs a poppler tool on the file; its standard output.
inline QByteArray Poppler(const QString& tool, const QStringList& args)
{
    QProcess process;
    process.start(tool, args);
    EXPECT_TRUE(process.waitForFinished(30000)) << tool.toStdString() << " did not run";
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

inline int Pages(const QString& pdf)
{
    EXPECT_TRUE(testsupport::QpdfAccepts(pdf));
    const QString info = QString::fromUtf8(Poppler(QStringLiteral("pdfinfo"), {pdf}));
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The words of a page with their boxes, in points from the paper's top left corner.
struct WordBox {
    QString text;
    double left = 0;
    double top = 0;
    double bottom = 0;
};

// The words of each page, first page first; `page` 0 reads every page.
inline QList<QList<WordBox>> PageBoxes(const QString& pdf, int page = 0)
{
    EXPECT_TRUE(testsupport::QpdfAccepts(pdf));
    QStringList args = {QStringLiteral("-bbox"), pdf, QStringLiteral("-")};
    if (page > 0)
        args = QStringList{QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page)} + args;
    const QString html = QString::fromUtf8(Poppler(QStringLiteral("pdftotext"), args));
    QList<QList<WordBox>> pages;
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    for (const QString& text : html.split(QLatin1String("<page ")).mid(1)) {
        QList<WordBox>& words = pages.emplace_back();
        for (const QRegularExpressionMatch& m : word.globalMatch(text))
            words.append({m.captured(4), m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble()});
    }
    return pages;
}

inline QList<WordBox> Boxes(const QString& pdf, int page)
{
    const QList<QList<WordBox>> pages = PageBoxes(pdf, page);
    return pages.isEmpty() ? QList<WordBox>() : pages.front();
}

}  // namespace pdfwords
