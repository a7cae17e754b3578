#pragma once
// Small helpers the writer's files share: trace texts that show a line as its length, and
// blank trimming over byte views without a copy.

#include "errortrap/TraceFrame.h"
#include "presets/PresetGroup.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>
#include <utility>

namespace extract::detail {

inline const QString& WriterFile()
{
    static const QString file = QStringLiteral("DownloadFileWriter.cls");  // extension and all, as traces name it
    return file;
}

// "name=<n bytes>": report text is district data and never traced.
inline QString LengthText(QByteArrayView line)
{
    return QString::number(line.size()) + QStringLiteral(" bytes");
}

// The frame of a procedure the pass calls for every line: with error trapping off it costs
// one test, so that a pass over millions of lines pays for tracing only when it is on.
class LineFrame {
public:
    explicit LineFrame(const QString& procedure)
    {
        if (errortrap::DavuZedi().fsDisabled != -1)
            frame_.emplace(WriterFile(), procedure);
    }
    template <class Args>
    LineFrame(const QString& procedure, Args&& args)
    {
        if (errortrap::DavuZedi().fsDisabled != -1)
            frame_.emplace(WriterFile(), procedure, std::forward<Args>(args));
    }
    template <class Body>
    bool Do(int32_t line, Body&& body)
    {
        if (frame_)
            return frame_->Do(line, std::forward<Body>(body));
        body();
        return true;
    }

private:
    std::optional<errortrap::TraceFrame> frame_;
};

// A group's run-time members, set only when they change: the setters trace every call.
inline void LetPassed(presets::PresetGroup& g, bool value)
{
    if (g.GroupOptionPassed() != value)
        g.Let_GroupOptionPassed(value);
}
inline void LetPrinted(presets::PresetGroup& g, bool value)
{
    if (g.GroupOptionLinePrinted() != value)
        g.Let_GroupOptionLinePrinted(value);
}
inline void LetPassedLine(presets::PresetGroup& g, int32_t value)
{
    if (g.GroupOptionPassedLine() != value)
        g.Let_GroupOptionPassedLine(value);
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
