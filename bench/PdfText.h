#pragma once
// The text of a PDF as `pdftotext -raw` gives it back, compared with the text it was made
// from. A peer whose fonts carry no map to Unicode gives back its glyph codes instead of
// characters: its text is compared through one fixed table of code to character, learnt
// as the comparison goes, which must hold for the whole document.

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <array>

namespace bench {

// The lines of `pdftotext -raw`, page breaks dropped, empty lines left out. UTF-8, which
// passes codes below 32 through where Latin-1 drops them; the reports are ASCII.
inline QList<QByteArray> PdfLines(const QString& pdf, QString* why)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-raw"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *why = QStringLiteral("pdftotext failed on ") + pdf;
        return {};
    }
    QList<QByteArray> lines;
    for (QByteArray line : p.readAllStandardOutput().split('\n')) {
        // A page ends in a form feed, which opens the next page's first line; inside a line
        // it is a glyph code.
        if (line.startsWith('\f'))
            line.remove(0, 1);
        if (!line.trimmed().isEmpty())
            lines.append(line);
    }
    return lines;
}

// The lines of a report as printed: split at CR or LF, form feeds dropped, blank lines left out.
inline QList<QByteArray> ReportLines(const QByteArray& report)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    while (start <= report.size()) {
        qsizetype end = start;
        while (end < report.size() && report[end] != '\r' && report[end] != '\n')
            ++end;
        QByteArray line = report.mid(start, end - start);
        line.replace('\f', "");
        if (!line.trimmed().isEmpty())
            lines.append(line);
        if (end < report.size() && report[end] == '\r' && end + 1 < report.size() && report[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    return lines;
}

inline QByteArray WithoutBlanks(QByteArray line)
{
    line.replace(' ', "");
    line.replace('\t', "");
    return line;
}

// Every line back, in order, blanks aside (a reader puts its own blanks between glyphs).
inline bool SameText(const QList<QByteArray>& want, const QList<QByteArray>& got, QString* why)
{
    if (want.size() != got.size()) {
        *why = QStringLiteral("%1 lines made, %2 read back").arg(want.size()).arg(got.size());
        return false;
    }
    for (qsizetype i = 0; i < want.size(); ++i) {
        if (WithoutBlanks(want[i]) != WithoutBlanks(got[i])) {
            *why = QStringLiteral("line %1 differs: ").arg(i + 1) + QString::fromLatin1(got[i]);
            return false;
        }
    }
    return true;
}

// The same through one table of glyph code to character for the whole document.
inline bool SameTextThroughCodes(const QList<QByteArray>& want, const QList<QByteArray>& got, QString* why)
{
    if (want.size() != got.size()) {
        *why = QStringLiteral("%1 lines made, %2 read back").arg(want.size()).arg(got.size());
        return false;
    }
    std::array<int, 256> toChar;
    std::array<int, 256> toCode;
    toChar.fill(-1);
    toCode.fill(-1);
    for (qsizetype i = 0; i < want.size(); ++i) {
        QByteArray w = want[i];
        while (w.endsWith(' '))
            w.chop(1);
        const QByteArray& g = got[i];
        if (g.size() < w.size()) {
            *why = QStringLiteral("line %1 is short: ").arg(i + 1) + QString::fromLatin1(w);
            return false;
        }
        for (qsizetype k = 0; k < g.size(); ++k) {
            const int code = static_cast<unsigned char>(g[k]);
            const int c = k < w.size() ? static_cast<unsigned char>(w[k]) : ' ';
            // The reader gives back the codes of a vertical tab and a form feed as blanks.
            if (code == ' ')
                continue;
            if ((toChar[code] >= 0 && toChar[code] != c) || (toCode[c] >= 0 && toCode[c] != code)) {
                *why = QStringLiteral("line %1, column %2 breaks the code table: ").arg(i + 1).arg(k + 1) +
                       QString::fromLatin1(w);
                return false;
            }
            toChar[code] = c;
            toCode[c] = code;
        }
    }
    return true;
}

}  // namespace bench
