#pragma once
// What the extraction tests share: groups and columns made in one line, a report file in a
// folder of the test's own, a pass through the headless host, and a probe into the writer's
// own procedures.

#include "TestSupport.h"

#include "errortrap/DavuZedi.h"
#include "extract/DownloadFileWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <vector>

namespace extract {

// The writer's procedures, for tests that drive them one by one.
struct WriterProbe {
    DownloadFileWriter& w;

    void Split() { w.SeperateGroupsFromNoGroups(); }
    // Opens the report and reads lines until the pass stands on line `line`.
    void Open(const QString& path, long line = 1)
    {
        QString why;
        ASSERT_TRUE(w.report_.Open(path, &why)) << why.toStdString();
        w.window_.Start(&w.report_);
        w.mlngLookAheadLine = 0;
        for (long n = 0; n < line; ++n)
            Advance();
    }
    QByteArray Advance()
    {
        const QByteArray line = w.window_.PassRead().toByteArray();
        w.FillLookAheadWindow(w.window_.PassLine() + 1);
        return line;
    }
    bool AtEnd() { return w.window_.PassAtEnd(); }
    QByteArray Window(int k) const { return w.window_.Text(k).toByteArray(); }
    void SetLinesProcessed(int32_t n) { w.glngLinesProcessed = n; }

    QByteArray NoGroup(const QByteArray& line) { return w.ChkForMatchNoGroup(line).toByteArray(); }
    QByteArray Match(const QByteArray& line) { return w.ChkForMatch(line).toByteArray(); }
    bool Exclude(const QByteArray& letter, const QByteArray& line) { return w.CheckForExclude(letter, line); }
    bool Subsets(const QByteArray& letter, const QByteArray& line) { return w.CheckAllSubSets(letter, line); }
    bool AllPassed() { return w.AllSubSetsPassed(); }
    void ClearLower(const QByteArray& letter, bool lastOnly) { w.ClearLowerSubSets(letter, lastOnly); }
    QByteArray LastGroup() { return w.GetLastGroup().toByteArray(); }
    static int16_t Number(const QByteArray& letter) { return DownloadFileWriter::GetNumFromLetter(letter); }
    int32_t IncludeIndex(const QByteArray& letter) { return w.GetIncludeGroupIndex(letter); }
    int16_t Counts(int which) const
    {
        return which == 0 ? w.mintGroupCount : which == 1 ? w.mintLetterGroupCount : w.mintNoLetterGroupCount;
    }
    // The groups of a list, as their objects.
    std::vector<presets::PresetGroup*> LetterGroups() const
    {
        std::vector<presets::PresetGroup*> out;
        for (int k = 0; k < w.mintLetterGroupCount; ++k)
            out.push_back(w.mLetterGroups[size_t(k)]->group);
        return out;
    }
    std::vector<presets::PresetGroup*> NoLetterGroups() const
    {
        std::vector<presets::PresetGroup*> out;
        for (int k = 0; k < w.mintNoLetterGroupCount; ++k)
            out.push_back(w.mNoLetterGroups[size_t(k)]->group);
        return out;
    }
    std::vector<presets::PresetGroup*> OptionType(const QByteArray& letter, const QByteArray& option)
    {
        std::vector<presets::PresetGroup*> out;
        for (const auto* run : w.GetGroupOptionType(letter, option))
            out.push_back(run->group);
        return out;
    }
    void Publish() { w.PublishLastMatchLines(); }

    // Row assembly. A column as the pass cuts it, formatted under the columns' delimiter.
    QByteArray Format(const QByteArray& cut, presets::ProcessOption option)
    {
        std::string value = cut.toStdString();
        DownloadFileWriter::ColumnRun column;
        column.option = option;
        w.FormatColumnString(value, column);
        return QByteArray::fromStdString(value);
    }
    // The values of a record; the report must be open on its matched line.
    std::vector<QByteArray> Record(const QByteArray& letter, const QByteArray& line)
    {
        const auto& values = w.ProcessColumnInstructions(letter, line);
        std::vector<QByteArray> out;
        for (size_t i = 0; i < values.count; ++i)
            out.push_back(QByteArray::fromStdString(values.texts[i]));
        return out;
    }
    // The column row from records given per group number (absent numbers hold no list).
    QByteArray WholeLine(const std::vector<std::pair<int, std::vector<QByteArray>>>& records)
    {
        std::array<DownloadFileWriter::Values, 49> table;
        for (const auto& [number, texts] : records) {
            table[size_t(number)].kind = DownloadFileWriter::Values::List;
            for (const QByteArray& text : texts)
                table[size_t(number)].Add() = text.toStdString();
        }
        std::string row;
        w.GetWholeLine(table, row);
        return QByteArray::fromStdString(row);
    }
    QByteArray Headers() const { return QByteArray::fromStdString(w.GetHeaders()); }
    static QByteArray Delimiter(int32_t value) { return DownloadFileWriter::ReturnDelimeter(value).toByteArray(); }
    static QByteArray StripAlpha(const QByteArray& text)
    {
        std::string s = text.toStdString();
        DownloadFileWriter::StripAllAlpha(s);
        return QByteArray::fromStdString(s);
    }
    static QByteArray StripChars(const QByteArray& text)
    {
        std::string s = text.toStdString();
        DownloadFileWriter::StripAllChars(s);
        return QByteArray::fromStdString(s);
    }
};

}  // namespace extract

namespace extracttest {

using presets::PresetColumn;
using presets::PresetColumns;
using presets::PresetGroup;
using presets::PresetGroupPtr;

inline PresetGroupPtr Group(const char* letter, const char* option, const QString& mask, int16_t begin,
                            int16_t end = 0, const char* depth = "1")
{
    auto g = std::make_shared<PresetGroup>();
    g->Let_Group(QString::fromLatin1(letter));
    g->Let_GroupOption(QString::fromLatin1(option));
    g->Let_Mask(mask);
    g->Let_BeginColumn(begin);
    g->Let_EndColumn(end ? end : int16_t(begin + mask.size() - 1));
    g->Let_Depth(QString::fromLatin1(depth));
    return g;
}

struct ColumnSpec {
    const char* link;
    int16_t line;
    int16_t begin;
    int16_t end;
    presets::ProcessOption option = presets::NoOption;
    const char* header = "";
};

inline std::shared_ptr<PresetColumns> Columns(const std::vector<ColumnSpec>& specs,
                                              presets::PresetDelimiter delimiter = presets::DelimiterComma)
{
    auto columns = std::make_shared<PresetColumns>();
    int16_t slot = 0;
    for (const ColumnSpec& spec : specs) {
        auto c = std::make_shared<PresetColumn>();
        c->Let_GroupLink(QString::fromLatin1(spec.link));
        c->Let_LineLink(spec.line);
        c->Let_BeginColumn(spec.begin);
        c->Let_EndColumn(spec.end);
        c->Let_ColumnOption(spec.option);
        c->Let_Header(QString::fromLatin1(spec.header));
        columns->AddColumn(c, slot++);
    }
    columns->Let_Delimiter(delimiter);
    return columns;
}

// A literal's bytes, NULs included.
template <size_t N>
QByteArray Bytes(const char (&text)[N])
{
    return QByteArray(text, qsizetype(N - 1));
}

using testsupport::ReadFile;
using testsupport::WriteFile;

// The headless host, keeping the status lines it is given.
struct RecordingHost : extract::HeadlessExtractionHost {
    std::vector<QString> statuses;
    void AddStatus(int16_t, const QString& message) override { statuses.push_back(message); }
};

// A report in a folder of the test's own and a writer over it, with error trapping off so
// that a failure reaches the test.
class ExtractTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = errortrap::DavuZedi().fsDisabled;
        errortrap::DavuZedi().fsDisabled = -1;
        ASSERT_TRUE(dir_.isValid());
        report = dir_.filePath(QStringLiteral("report.txt"));
    }
    void TearDown() override
    {
        extract::DownloadFileWriter::SetOutputFailureForTesting({});
        errortrap::DavuZedi().fsDisabled = saved_;
    }

    // A writer over `bytes` with these groups and columns.
    std::unique_ptr<extract::DownloadFileWriter> Writer(const QByteArray& bytes, const std::vector<PresetGroupPtr>& groups,
                                                        std::shared_ptr<PresetColumns> columns = nullptr)
    {
        EXPECT_TRUE(WriteFile(report, bytes));
        auto w = std::make_unique<extract::DownloadFileWriter>();
        w->Let_OriginalFileName(report);
        for (const PresetGroupPtr& g : groups)
            w->AddGroup(g);
        if (columns)
            w->Set_ReportColumns(columns);
        return w;
    }

    // One pass; the written file, or "<failed>".
    QByteArray Extract(extract::DownloadFileWriter& w, bool show = false)
    {
        if (!w.WriteDownloadFile(host, show))
            return "<failed>";
        return ReadFile(w.TempFile());
    }
    QByteArray Extract(const QByteArray& bytes, const std::vector<PresetGroupPtr>& groups,
                       std::shared_ptr<PresetColumns> columns = nullptr, bool skipBlank = true)
    {
        auto w = Writer(bytes, groups, std::move(columns));
        w->Let_SkipBlankLines(skipBlank);
        return Extract(*w);
    }

    QString Path(const QString& name) const { return dir_.filePath(name); }

    RecordingHost host;
    QString report;

private:
    QTemporaryDir dir_;
    int16_t saved_ = 0;
};

}  // namespace extracttest
