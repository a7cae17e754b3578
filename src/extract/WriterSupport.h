#pragma once
// Small helpers the writer's files share: trace texts that show a line as its length, and
// blank trimming over byte views without a copy.

#include "errortrap/TraceFrame.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace extract::detail {

inline const QString& WriterFile()
{
    static const QString file = QStringLiteral("DownloadFileWriter");
    return file;
}

// "name=<n bytes>": report text is district data and never traced.
inline QString LengthText(QByteArrayView line)
{
    return QString::number(line.size()) + QStringLiteral(" bytes");
}

inline errortrap::TraceArgs& Line(errortrap::TraceArgs& args, const char* name, QByteArrayView line)
{
    return args.Typed(name, LengthText(line).toLatin1().constData());
}

inline QByteArrayView TrimBlanks(QByteArrayView s)
{
    qsizetype from = 0, to = s.size();
    while (from < to && s[from] == ' ')
        ++from;
    while (to > from && s[to - 1] == ' ')
        --to;
    return s.sliced(from, to - from);
}

inline QString Text(QByteArrayView s)
{
    return QString::fromLatin1(s.data(), s.size());
}

}  // namespace extract::detail
