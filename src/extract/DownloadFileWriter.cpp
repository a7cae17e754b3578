// The writer object: its properties, its groups, its default file, the look-ahead window
// and the include-group lookup.

#include "extract/DownloadFileWriter.h"

#include "extract/WriterSupport.h"
#include "platform/runtime/Paths.h"
#include "platform/runtime/RuntimeError.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryFile>

namespace extract {

using detail::WriterFile;

namespace {
// The constructor and IsWorkingFileName both build on this prefix.
constexpr const char* kWorkingFile = "ZRVTempReportFile";
}  // namespace

// Takes a bare file name, since a path would fail at the anchored start. At least one letter or
// digit must follow the prefix: "ZRVTempReportFile3f.zrv" matches, "ZRVTempReportFile.zrv" does
// not.
bool DownloadFileWriter::IsWorkingFileName(const QString& fileName)
{
    // The file itself; what a pass cut short left beside it bears the writer's mark.
    static const QRegularExpression name(QStringLiteral("^") + QLatin1String(kWorkingFile) +
                                         QStringLiteral(R"([A-Za-z0-9]+\.zrv$)"));
    return name.match(fileName).hasMatch();
}

DownloadFileWriter::DownloadFileWriter()
{
    errortrap::TraceFrame frame(WriterFile(), QStringLiteral("Sub Class_Initialize"));
    frame.Do(1, [&] {
        mReportColumns = std::make_shared<presets::PresetColumns>();
        // A file of this writer's own, private to the user; nothing else is touched.
        const QString folder = rt::DataFolder();
        // The folder has to exist before a temporary file can be created in it.
        rt::EnsurePrivateFolder(folder);
        QTemporaryFile file(folder + QLatin1Char('/') + QLatin1String(kWorkingFile) + QStringLiteral("XXXXXX.zrv"));
        // The QTemporaryFile object ends with this function while its file must stay for later
        // use; the destructor removes it.
        file.setAutoRemove(false);
        if (file.open()) {
            mstrDefaultTempFile = file.fileName();
            file.close();
        } else {
            // When no file can be created, a name is made from this object's address, which no
            // other live writer in the process shares. Its hexadecimal digits still satisfy
            // IsWorkingFileName.
            mstrDefaultTempFile = folder + QLatin1Char('/') + QLatin1String(kWorkingFile) +
                                  QString::number(reinterpret_cast<quintptr>(this), 16) + QStringLiteral(".zrv");
        }
        // Both names start equal. Let_TempFile changes just this one, so the writer still knows
        // which file is its own.
        mstrTempFile = mstrDefaultTempFile;
        for (auto& letter : byLetterAndOption_)
            for (auto& list : letter)
                list.reserve(4);
    });
}

DownloadFileWriter::~DownloadFileWriter()
{
    errortrap::TraceFrame frame(WriterFile(), QStringLiteral("Sub Class_Terminate"));
    frame.Do(1, [&] {
        // Output still held at this point is cancelled, then released, before the working file is
        // removed.
        if (output_) {
            output_->cancelWriting();
            output_.reset();
        }
        // Removes the writer's own file; a path set through Let_TempFile is not touched.
        QFile::remove(mstrDefaultTempFile);
    });
}

// The traced body hands its value out through a captured local. That local is initialized first,
// so the getter returns a defined value even if the body has not set it. The other value getters
// work the same way.
QString DownloadFileWriter::ReportName() const
{
    errortrap::TraceFrame frame(WriterFile(), QStringLiteral("Property (Get) ReportName"));
    QString result{};
    frame.Do(1, [&] { result = mstrReportName; });
    return result;
}

void DownloadFileWriter::Let_ReportName(const QString& pstrName)
{
    // The argument text is passed as a callable, so it is not built here but when the frame asks
    // for it.
    errortrap::TraceFrame frame(WriterFile(), QStringLiteral("Property (Let) ReportName"),
                                [&] { return errortrap::TraceArgs().Value("pstrName", pstrName).Text(); });
    frame.Do(1, [&] { mstrReportName = pstrName; });
}

bool DownloadFileWriter::SubSetClearRule1() const
{
    errortrap::TraceFrame frame(WriterFile(), QStringLiteral("Property (Get) SubSetClearRule1"));
    bool result{};
    frame.Do(1, [&] { result = mbooSubSetClearRule1; });
    return result;
}

void DownloadFileWriter::Let_SubSetClearRule1(bool pSubSetClearRule1)
{
    errortrap::TraceFrame frame(WriterFile(), QStringLiteral("Property (Let) SubSetClearRule1"), [&] {
        return errortrap::TraceArgs().Value("pSubSetClearRule1", pSubSetClearRule1).Text();
    });
    frame.Do(1, [&] { mbooSubSetClearRule1 = pSubSetClearRule1; });
}

QString DownloadFileWriter::OriginalFileName() const
{
    errortrap::TraceFrame frame(WriterFile(), QStringLiteral("Property (Get) OriginalFileName"));
    QString result{};
    frame.Do(1, [&] { result = mstrOriginalFileName; });
    return result;
}

void DownloadFileWriter::Let_OriginalFileName(const QString& pstrFileName)
{
    errortrap::TraceFrame frame(WriterFile(), QStringLiteral("Property (Let) OriginalFileName"),
                                [&] { return errortrap::TraceArgs().Value("pstrFileName", pstrFileName).Text(); });
    frame.Do(1, [&] { mstrOriginalFileName = pstrFileName; });
}

// Returns a reference to the member, which a local result could not provide. It follows a later
// Set_ReportColumns and is valid as long as the writer; copy the pointer to keep the columns
// longer.
const std::shared_ptr<presets::PresetColumns>& DownloadFileWriter::ReportColumns() const
{
    errortrap::TraceFrame frame(WriterFile(), QStringLiteral("Property (Get) ReportColumns"));
    return mReportColumns;
}

void DownloadFileWriter::Set_ReportColumns(const std::shared_ptr<presets::PresetColumns>& pColumns)
{
    errortrap::TraceFrame frame(WriterFile(), QStringLiteral("Property (Set) ReportColumns"),
                                [] { return errortrap::TraceArgs().Typed("pColumns", "PresetColumns").Text(); });
    // Shares ownership with the caller, so changes made to the columns through either pointer are
    // seen by both.
    frame.Do(1, [&] { mReportColumns = pColumns; });
}

bool DownloadFileWriter::IncludeHeaders() const
{
    errortrap::TraceFrame frame(WriterFile(), QStringLiteral("Property (Get) IncludeHeaders"));
    bool result{};
    frame.Do(1, [&] { result = mbooIncludeHeaders; });
    return result;
}

void DownloadFileWriter::Let_IncludeHeaders(bool pblnIncludeHeaders)
{
    errortrap::TraceFrame frame(WriterFile(), QStringLiteral("Property (Let) IncludeHeaders"), [&] {
        return errortrap::TraceArgs().Value("pblnIncludeHeaders", pblnIncludeHeaders).Text();
    });
    frame.Do(1, [&] { mbooIncludeHeaders = pblnIncludeHeaders; });
}

bool DownloadFileWriter::SkipBlankLines() const
{
    errortrap::TraceFrame frame(WriterFile(), QStringLiteral("Property (Get) SkipBlankLines"));
    bool result{};
    frame.Do(1, [&] { result = mbooSkipBlankLines; });
    return result;
}

void DownloadFileWriter::Let_SkipBlankLines(bool pblnSkip)
{
    errortrap::TraceFrame frame(WriterFile(), QStringLiteral("Property (Let) SkipBlankLines"),
                                [&] { return errortrap::TraceArgs().Value("pblnSkip", pblnSkip).Text(); });
    frame.Do(1, [&] { mbooSkipBlankLines = pblnSkip; });
}

QString DownloadFileWriter::TempFile() const
{
    errortrap::TraceFrame frame(WriterFile(), QStringLiteral("Property (Get) TempFile"));
    QString result{};
    frame.Do(1, [&] { result = mstrTempFile; });
    return result;
}

void DownloadFileWriter::Let_TempFile(const QString& pstrFile)
{
    errortrap::TraceFrame frame(WriterFile(), QStringLiteral("Property (Let) TempFile"),
                                [&] { return errortrap::TraceArgs().Value("pstrFile", pstrFile).Text(); });
    frame.Do(1, [&] {
        mstrTempFile = pstrFile;
        // Records that the path came from outside, which the name alone would not tell.
        mbooTempFileFromCaller = true;
    });
}

// Takes the first empty slot, and the count becomes that slot plus one: a third group goes to slot
// 2 and the count is 3. With all slots taken, groups and count stay as they are.
void DownloadFileWriter::AddGroup(const presets::PresetGroupPtr& ppgGroup)
{
    errortrap::TraceFrame frame(WriterFile(), QStringLiteral("Sub AddGroup"),
                                [] { return errortrap::TraceArgs().Typed("ppgGroup", "PresetGroup").Text(); });
    frame.Do(1, [&] {
        for (int slot = 0; slot < kGroupSlots; ++slot) {
            if (!mGroups[size_t(slot)]) {
                mGroups[size_t(slot)] = ppgGroup;
                mintGroupCount = int16_t(slot + 1);
                // Leaves the traced body, so the group goes into one slot and not into every empty
                // one.
                return;
            }
        }
    });
}

void DownloadFileWriter::FillLookAheadWindow(long plngLine)
{
    detail::LineFrame frame(QStringLiteral("Sub FillLookAheadWindow"),
                                [&plngLine] { return errortrap::TraceArgs().Value("plngLine", plngLine).Text(); });
    frame.Do(1, [&] {
        try {
            // A look-ahead line of 0 tells the window that this is a first fill, so the test must
            // come before the assignment below.
            window_.Refresh(mlngLookAheadLine == 0);
        } catch (const rt::RuntimeError&) {
            // Ignored here: the report keeps the failed read, and the pass tells it once.
        }
        mlngLookAheadLine = plngLine - 1;
    });
}

// Sets the passed line of the groups in use back to 0. It goes by mintLetterGroupCount, so entries
// beyond that count are not dereferenced.
void DownloadFileWriter::ResetGroupPassedLines()
{
    errortrap::TraceFrame frame(WriterFile(), QStringLiteral("Sub ResetGroupPassedLines"));
    frame.Do(1, [&] {
        for (int k = 0; k < mintLetterGroupCount; ++k)
            detail::LetPassedLine(*mLetterGroups[size_t(k)]->group, 0);
    });
}

// Finds the slot for a one-byte group in a table indexed by that byte. An empty or longer group,
// and a byte whose entry is 0, all give 1, so callers cannot tell these from a real slot 1.
int32_t DownloadFileWriter::GetIncludeGroupIndex(QByteArrayView pstrGroup)
{
    detail::LineFrame frame(QStringLiteral("Function GetIncludeGroupIndex"), [&pstrGroup] {
        return errortrap::TraceArgs().Value("pstrGroup", detail::Text(pstrGroup)).Text();
    });
    int32_t result{};
    frame.Do(1, [&] {
        if (pstrGroup.size() != 1) {
            result = 1;
            return;
        }
        // The cast keeps bytes above 127 from becoming negative indexes where char is signed.
        const int32_t slot = includeIndex_[uint8_t(pstrGroup[0])];
        result = slot == 0 ? 1 : slot;
    });
    return result;
}

}  // namespace extract
