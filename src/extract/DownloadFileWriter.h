#pragma once
// The object of one extraction run: it turns one report, a plain text copy of a host print
// file, into a delimited download file by a preset's groups and columns. The caller sets
// the properties, hands over its groups (AddGroup) and columns (ReportColumns), runs the
// pass (WriteDownloadFile) and then reads TempFile. Groups and columns are the caller's
// own objects: the pass changes the groups' run-state members in place.
//
// The pass never appends: its rows go to a private file beside TempFile that replaces it
// only when the pass ends well; a failed or cancelled pass leaves an earlier file as it was.
// The default TempFile is a new file private to the user, made at creation and removed at
// release; a file the caller names stays.
//
// Lines are bytes, never decoded. Report text never reaches a trace, a log or a status line:
// the per-line procedures trace a line as its length.

#include "extract/CompiledMask.h"
#include "extract/ExtractionHost.h"
#include "extract/ReportLines.h"
#include "presets/PresetColumns.h"
#include "presets/PresetGroup.h"

#include <QByteArrayView>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace rt {
class SaveFile;
}

namespace extract {

inline constexpr int32_t kErrNoReportFile = 631;

class DownloadFileWriter {
public:
    static constexpr int kGroupSlots = 48;

    DownloadFileWriter();
    ~DownloadFileWriter();
    // The default TempFile's name in the data folder: what a run ended by a crash leaves
    // (the file it was writing beside it bears the temporary mark of every write).
    static bool IsWorkingFileName(const QString& fileName);
    DownloadFileWriter(const DownloadFileWriter&) = delete;
    DownloadFileWriter& operator=(const DownloadFileWriter&) = delete;

    QString ReportName() const;
    void Let_ReportName(const QString& pstrName);
    bool SubSetClearRule1() const;
    void Let_SubSetClearRule1(bool pSubSetClearRule1);
    QString OriginalFileName() const;
    void Let_OriginalFileName(const QString& pstrFileName);
    const std::shared_ptr<presets::PresetColumns>& ReportColumns() const;
    void Set_ReportColumns(const std::shared_ptr<presets::PresetColumns>& pColumns);
    bool IncludeHeaders() const;
    void Let_IncludeHeaders(bool pblnIncludeHeaders);
    bool SkipBlankLines() const;
    void Let_SkipBlankLines(bool pblnSkip);
    QString TempFile() const;
    void Let_TempFile(const QString& pstrFile);

    // Puts the group into the first empty of 48 slots; a 49th is ignored.
    void AddGroup(const presets::PresetGroupPtr& ppgGroup);

    // The pass over the report; true when it ended well (also at the preview limit). A
    // failure shows one box and leaves no partial file; a second call while one runs, and
    // a pass the pump stopped, answer false without a box.
    bool WriteDownloadFile(ExtractionHost& frmCalling, bool pblnShow);

    // The letter after / before a letter; no caller in the program.
    QString GetNextGroupAsString(const QString& pstrGroup);
    QString GetPreviousGroupAsString(const QString& pstrGroup);

    // Lines the loop of the last pass read.
    int32_t LinesProcessed() const { return glngLinesProcessed; }

    // Tests: a non-empty answer makes the output's next write fail with that reason
    // (`written`: the bytes written so far); "commit" as `written` -1 asks about the rename.
    using OutputFailure = std::function<QString(const QString& path, qint64 written)>;
    static void SetOutputFailureForTesting(OutputFailure failure);

private:
    friend struct WriterProbe;

    // A group as one pass sees it, worked out once when the pass starts.
    struct GroupRun {
        presets::PresetGroup* group = nullptr;
        char letter = 0;   // 0: no letter
        char option = 0;   // 'I', 'X', 'S' or 0
        int number = 0;    // GetNumFromLetter of the letter
        int depth = 1;     // window line of an exclude or subset test
        CompiledMask mask;
        // The key: the whole line, or `keyLength` bytes from `keyFrom` (negative: no key).
        bool wholeKey = true;
        qsizetype keyFrom = 0;
        qsizetype keyLength = 0;
        std::string lastMatch;  // LastMatchLine while the pass runs
        bool lastMatchSet = false;
    };
    // The values of one group's latest record (an entry of the group value table).
    struct Values {
        enum Kind { None, List, EmptyText } kind = None;
        std::vector<std::string> texts;
        size_t count = 0;
        std::string& Add();
        void Clear() { kind = None, count = 0; }
    };
    // A column as one pass cuts it.
    struct ColumnRun {
        int lineLink = 1;
        int begin = 0;
        int end = 0;
        presets::ProcessOption option = presets::NoOption;
        int number = 0;  // group number of its link
    };

    // The look-ahead window and the pass's reader.
    void FillLookAheadWindow(long plngLine);
    void ResetGroupPassedLines();
    int32_t GetIncludeGroupIndex(QByteArrayView pstrGroup);

    // Group matching.
    QByteArrayView ChkForMatchNoGroup(QByteArrayView pstrLine);
    QByteArrayView ChkForMatch(QByteArrayView pstrLine);
    bool CheckForExclude(QByteArrayView pstrGroup, QByteArrayView pstrLine);
    bool CheckAllSubSets(QByteArrayView pstrGroup, QByteArrayView pstrLine);
    bool AllSubSetsPassed();
    void ClearLowerSubSets(QByteArrayView pstrGroup, bool pbooLastOnly);
    void SpreadSubsetPasses(int start);

    // Group letters and lookups.
    void SeperateGroupsFromNoGroups();
    QByteArrayView GetLastGroup();
    static int16_t GetNumFromLetter(QByteArrayView pstrLetter);
    GroupRun* GetGroup(QByteArrayView pstrGroup);
    const std::vector<GroupRun*>& GetGroupOptionType(QByteArrayView pstrGroup, QByteArrayView pstrOption);

    // Rows.
    const Values& ProcessColumnInstructions(QByteArrayView pstrGroup, QByteArrayView pstrLine);
    void FormatColumnString(std::string& value, const ColumnRun& ppcColumn);
    void GetWholeLine(const std::array<Values, 49>& pstrStrings, std::string& row);
    std::string GetHeaders() const;
    static QByteArrayView ReturnDelimeter(int32_t pDel);
    static void StripAllAlpha(std::string& pstrLine);
    static void StripAllChars(std::string& pstrLine);
    static bool IsAlpha(char pstrChar);

    // Passing and clearing a group (its run-time members).
    void PassGroup(GroupRun& run);
    static void ClearGroup(GroupRun& run);
    bool SameKey(const GroupRun& run, QByteArrayView line) const;
    void SetLastMatch(GroupRun& run, QByteArrayView line);
    // LastMatchLine back into the groups, as text.
    void PublishLastMatchLines();
    bool PassesBlankTest(QByteArrayView text) const;
    void JudgeLine(QByteArrayView line);
    void WriteRow(QByteArrayView row);
    // The pass's own steps.
    bool RunPass(ExtractionHost& host, bool show);
    void FailPass(ExtractionHost& host, const QString& path, const QString& reason);
    void FlushOutput();
    void Status(int16_t level, const QString& message);

    QString mstrReportName;
    QString mstrOriginalFileName;
    QString mstrTempFile;
    QString mstrDefaultTempFile;
    std::array<presets::PresetGroupPtr, kGroupSlots> mGroups;
    int16_t mintGroupCount = 0;
    std::array<GroupRun*, kGroupSlots> mLetterGroups{};
    int16_t mintLetterGroupCount = 0;
    std::array<GroupRun*, kGroupSlots> mNoLetterGroups{};
    int16_t mintNoLetterGroupCount = 0;
    std::shared_ptr<presets::PresetColumns> mReportColumns;
    bool mbooSubSetClearRule1 = true;
    bool mbooSkipBlankLines = true;
    bool mbooIncludeHeaders = true;
    bool mbooTempFileFromCaller = false;
    long mlngLookAheadLine = 0;
    int32_t glngLinesProcessed = 0;

    // The pass's tables, made when it starts.
    std::vector<GroupRun> runs_;
    std::array<std::array<std::vector<GroupRun*>, 4>, 256> byLetterAndOption_;
    std::array<int32_t, 256> includeIndex_{};
    std::array<std::vector<ColumnRun>, 256> columnsByLetter_;
    std::vector<ColumnRun> columns_;  // every column slot in order, for the row
    bool columnsInSlotZero_ = false;
    QByteArray delimiter_;
    std::array<Values, 49> table_;
    Values scratch_;
    std::vector<std::string> recordLines_;
    size_t recordLineCount_ = 0;
    std::string row_;
    std::string format_;
    LineFile report_;
    LookAheadWindow window_;
    ExtractionHost* host_ = nullptr;
    std::unique_ptr<rt::SaveFile> output_;
    std::string outputBuffer_;
    qint64 outputWritten_ = 0;
    QString outputError_;
    QByteArrayView lastGroup_;
    bool columnsDefined_ = false;
    bool running_ = false;
    bool lastGroupReported_ = false;
    bool wholeLineReported_ = false;
};

}  // namespace extract
