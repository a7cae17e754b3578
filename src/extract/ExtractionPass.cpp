// The pass over one report: each line judged by the groups, rows built and written to a
// private file that replaces TempFile only when the pass ends well.

#include "extract/DownloadFileWriter.h"

#include "extract/WriterSupport.h"
#include "platform/runtime/Events.h"
#include "platform/runtime/Numbers.h"
#include "platform/runtime/Paths.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Strings.h"
#include "platform/shell/MsgBox.h"
#include "util/Status.h"

#include <limits>

namespace extract {

using detail::TrimBlanks;
using detail::WriterFile;

namespace {

// WriteDownloadFile refuses a nested call, checks the setup and hands over to RunPass, which
// builds the tables, opens output and report, and loops over the lines. JudgeLine asks the
// unlettered groups first, then the lettered ones, and keeps each group's latest values in table_,
// from which rows are joined. Rows gather in outputBuffer_ and reach the private file piece by
// piece through FlushOutput. A read or write failure travels as PassFailure up to RunPass and ends
// the pass, while a runtime error inside JudgeLine costs just that line.
constexpr size_t kOutputPiece = size_t(256) << 10;
constexpr int kPumpEvery = 100;

// One hook shared by all writers in the process, created on first use and empty unless a test sets
// it.
DownloadFileWriter::OutputFailure& OutputFailureHook()
{
    static DownloadFileWriter::OutputFailure hook;
    return hook;
}

// A file that could not be read or written ends the pass; it says which and why.
struct PassFailure {
    QString path;
    QString reason;
};

// The preview line limit: the number its text begins with. A number beyond the number
// range is no error here: it lies beyond every count, or below the first when negative.
double LineLimit(const QString& text)
{
    try {
        return rt::Val(text);
    } catch (const rt::RuntimeError&) {
        // Val gave up, so the first character that is not a blank decides the side: a minus makes
        // the limit lower than any count and stops a preview after its first line, anything else
        // makes it unreachable.
        for (const QChar c : text)
            if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n'))
                return c == QLatin1Char('-') ? -std::numeric_limits<double>::infinity()
                                             : std::numeric_limits<double>::infinity();
        return 0;
    }
}

}  // namespace

void DownloadFileWriter::SetOutputFailureForTesting(OutputFailure failure)
{
    OutputFailureHook() = std::move(failure);
}

void HeadlessExtractionHost::SetLinesProcessedCaption(const QString& text)
{
    caption = text;
    if (keepCaptions)
        captions.push_back(text);
}

int HeadlessExtractionHost::MsgBox(const QString& prompt, int flags, const QString& title)
{
    return shell::MsgBox(prompt, flags, title);
}

void HeadlessExtractionHost::AddStatus(int16_t level, const QString& message)
{
    util::Add_status(level, message);
}

// Events run before onPump is asked, so a script sees their effects and can still stop the pass at
// this very pump.
bool HeadlessExtractionHost::Pump()
{
    ++pumps;
    rt::DoEvents();
    return onPump ? onPump(*this) : true;
}

void DownloadFileWriter::Status(int16_t level, const QString& message)
{
    // host_ is set just while a pass runs; outside one the line goes to the program's own status
    // display.
    if (host_)
        host_->AddStatus(level, message);
    else
        util::Add_status(level, message);
}

bool DownloadFileWriter::PassesBlankTest(QByteArrayView text) const
{
    return mbooSkipBlankLines || !TrimBlanks(text).isEmpty();
}

void DownloadFileWriter::WriteRow(QByteArrayView row)
{
    outputBuffer_.append(row.data(), size_t(row.size()));
    outputBuffer_.append("\r\n", 2);
    // The test follows the append, so a piece ends on a whole row and may exceed 262144 bytes by
    // part of that row.
    if (outputBuffer_.size() >= kOutputPiece)
        FlushOutput();
}

void DownloadFileWriter::FlushOutput()
{
    if (outputBuffer_.empty() || !output_)
        return;
    // Asked before the write with the bytes already out, so a test can let the first piece through
    // and fail the second.
    if (OutputFailureHook()) {
        const QString reason = OutputFailureHook()(mstrTempFile, outputWritten_);
        if (!reason.isEmpty())
            throw PassFailure{mstrTempFile, reason};
    }
    const qint64 size = qint64(outputBuffer_.size());
    // A short write counts as a failure too. The buffer is emptied only after a full write, so no
    // byte is dropped unnoticed.
    if (output_->write(outputBuffer_.data(), size) != size)
        throw PassFailure{mstrTempFile, rt::WriteFailureText(*output_)};
    outputWritten_ += size;
    outputBuffer_.clear();
}

void DownloadFileWriter::JudgeLine(QByteArrayView line)
{
    const QByteArrayView answer = ChkForMatchNoGroup(line);
    // An unlettered exclude wins over everything: the line ends here before a lettered group can
    // see it.
    if (answer == "X")
        return;
    if (answer == "I") {
        // Asked once a pass, on the first line that needs it, so that its report comes only then.
        if (lastGroup_.isEmpty())
            lastGroup_ = GetLastGroup();
        // "Z" says there are no lettered groups, so the columns cut this single line into a row.
        // With lettered groups present the line is written uncut and table_ stays untouched.
        if (lastGroup_ != "Z") {
            if (PassesBlankTest(line))
                WriteRow(line);
            return;
        }
        ProcessColumnInstructions({}, line);
        // The swap relies on the values lying in scratch_ and trades buffers instead of copying
        // strings.
        std::swap(table_[0], scratch_);
        GetWholeLine(table_, row_);
        if (PassesBlankTest(row_))
            WriteRow(row_);
        table_[0].Clear();
        // Must follow Clear, which sets the kind to None.
        table_[0].kind = Values::EmptyText;
        return;
    }

    // No unlettered group took the line.
    const QByteArrayView letter = TrimBlanks(ChkForMatch(line));
    const int number = GetNumFromLetter(letter);
    if (TrimBlanks(line).isEmpty() && !mbooSkipBlankLines) {
        WriteRow({});
        return;
    }
    if (letter == "Z") {
        // Blanks around a lone form feed or line end do not make the line worth a row.
        const QByteArrayView trimmed = TrimBlanks(line);
        if (mintLetterGroupCount == 0 && mintNoLetterGroupCount == 0 && !trimmed.isEmpty() && trimmed != "\f" &&
            trimmed != "\r" && trimmed != "\n" && trimmed != "\r\n")
            WriteRow(line);
        return;
    }
    if (CheckForExclude(letter, line)) {
        // A vetoed record: its level and the lower ones (or only the lower ones) start over.
        for (int k = 0; k < mintLetterGroupCount; ++k) {
            GroupRun& run = *mLetterGroups[size_t(k)];
            const int order = QByteArrayView(&run.letter, 1).compare(letter);
            // For a veto on "B" with rule 1 on, B, C and later letters start over and A keeps its
            // state; with rule 1 off, B keeps its state as well.
            if (mbooSubSetClearRule1 ? order >= 0 : order > 0) {
                detail::LetPassed(*run.group, false);
                // Marked as printed so that, without columns, the values still in table_ are not
                // written again before a new record lifts the mark.
                detail::LetPrinted(*run.group, true);
                detail::LetPassedLine(*run.group, 0);
            }
        }
        return;
    }
    // A line that fails its subset tests leaves table_ as it was.
    if (!CheckAllSubSets(letter, line))
        return;
    const Values& values = ProcessColumnInstructions(letter, line);
    Values& entry = table_[size_t(number)];
    // Compares by count, not by the size of texts: Clear resets the count but leaves old strings
    // in place beyond it.
    bool changed = entry.kind != Values::List || entry.count != values.count;
    for (size_t i = 0; !changed && i < values.count; ++i)
        changed = entry.texts[i] != values.texts[i];
    // With two or more groups, a record equal to the last one keeps its printed mark and so is not
    // repeated when there are no columns. With a single group each record counts as new, and equal
    // lines each give their row.
    if (changed || mintGroupCount < 2) {
        // After this swap scratch_ holds the previous record, so values must not be read below.
        std::swap(entry, scratch_);
        // The index counts from 1 and 0 means none: index 3 is mLetterGroups[2].
        const int32_t include = GetIncludeGroupIndex(letter);
        if (include >= 1 && include <= mintLetterGroupCount)
            detail::LetPrinted(*mLetterGroups[size_t(include - 1)]->group, false);
    }
    // The record stays in table_ even when its row is held back here, so a later line can still
    // use it.
    if (!AllSubSetsPassed())
        return;
    if (columnsDefined_) {
        GetWholeLine(table_, row_);
        if (PassesBlankTest(row_))
            WriteRow(row_);
        return;
    }
    // No columns: each include group's values, once after they were last set.
    for (int j = 0; j < mintLetterGroupCount; ++j) {
        GroupRun& run = *mLetterGroups[size_t(j)];
        if (run.option != 'I')
            continue;
        const Values& record = table_[size_t(run.number)];
        if (record.kind != Values::List)
            continue;
        // The printed mark is set after this loop, not inside it, or a record of three values
        // would lose its second and third.
        for (size_t i = 0; i < record.count; ++i)
            if (!run.group->GroupOptionLinePrinted() && PassesBlankTest(record.texts[i]))
                WriteRow(record.texts[i]);
        const int32_t include = GetIncludeGroupIndex(QByteArrayView(&run.letter, 1));
        if (include >= 1 && include <= mintLetterGroupCount)
            detail::LetPrinted(*mLetterGroups[size_t(include - 1)]->group, true);
    }
}

bool DownloadFileWriter::WriteDownloadFile(ExtractionHost& frmCalling, bool pblnShow)
{
    errortrap::TraceFrame frame(WriterFile(), QStringLiteral("Sub WriteDownloadFile"), [&pblnShow] {
        return errortrap::TraceArgs().Typed("frmCalling", "Form").Value("pblnShow", pblnShow).Text();
    });
    // The pump lets events run: a second pass on this writer from one of them is refused.
    if (running_)
        return false;
    running_ = true;
    host_ = &frmCalling;
    // Runs on every way out, exceptions included. After a commit output_ is already empty, so just
    // an unfinished file is cancelled here; the last match lines go back to the groups in either
    // case.
    struct Done {
        DownloadFileWriter* w;
        ~Done()
        {
            w->running_ = false;
            w->host_ = nullptr;
            w->report_.Close();
            if (w->output_) {
                w->output_->cancelWriting();
                w->output_.reset();
            }
            w->PublishLastMatchLines();
        }
    } done{this};

    bool ended = false;
    const bool opened = frame.Do(2, [&] {
        columnsDefined_ = mReportColumns->AreThereColumnsDefined();
        if (mstrOriginalFileName.isEmpty())
            throw rt::RuntimeError(rt::ClassError(kErrNoReportFile), QStringLiteral("DownLoadFileWriter:WriteDownloadFile"),
                                   QStringLiteral("File name not set for file to copy from."));
        // Set on the last step, so an error in the block leaves it false and no file has been
        // opened yet.
        ended = true;
    });
    if (!opened || !ended)
        return false;
    return RunPass(frmCalling, pblnShow);
}

bool DownloadFileWriter::RunPass(ExtractionHost& host, bool show)
{
    // Comes first because the headers, the matching and table_ all rest on what it builds.
    SeperateGroupsFromNoGroups();
    outputBuffer_.clear();
    outputBuffer_.reserve(kOutputPiece + 4096);
    outputWritten_ = 0;
    output_ = std::make_unique<rt::SaveFile>(mstrTempFile);
    // Unbuffered: the pass gathers its own pieces, and a failed write keeps its reason.
    if (!output_->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        FailPass(host, mstrTempFile, output_->errorString());
        return false;
    }
    QString why;
    if (!report_.Open(mstrOriginalFileName, &why)) {
        FailPass(host, mstrOriginalFileName, why);
        return false;
    }
    mlngLookAheadLine = 0;
    glngLinesProcessed = 0;
    window_.Start(&report_);
    ResetGroupPassedLines();

    // Answering No to the preview question switches the control to 0 for this run; every exit from
    // here on puts the saved value back.
    const int saved = host.PreviewMode();
    auto closeControls = [&] {
        host.SetPreviewMode(saved);
        host.SetLinesProcessedCaption(QString());
    };
    try {
        if (show && host.PreviewMode() == 1) {
            const QString prompt = QStringLiteral("Only process the first ") + rt::Trim(host.LineLimitText()) +
                                   QStringLiteral(" lines of the report?");
            if (host.MsgBox(prompt, shell::Information + shell::YesNo + shell::DefaultButton1,
                            QStringLiteral("Preview Mode checked")) == shell::ResultNo)
                host.SetPreviewMode(0);
        }
        int preview = host.PreviewMode();
        double limit = LineLimit(host.LineLimitText());
        if (host.IncludeHeaders() == 1) {
            const std::string header = GetHeaders();
            if (!TrimBlanks(QByteArrayView(header.data(), qsizetype(header.size()))).isEmpty())
                WriteRow(QByteArrayView(header.data(), qsizetype(header.size())));
        }
        // The view points into runs_, which was just rebuilt; one kept from an earlier pass would
        // dangle.
        lastGroup_ = {};

        for (;;) {
            bool atEnd;
            try {
                atEnd = window_.PassAtEnd();
            } catch (const rt::RuntimeError& e) {
                // Turned into PassFailure because the outer catch takes no other type.
                throw PassFailure{mstrOriginalFileName, e.Description()};
            }
            if (atEnd)
                break;
            QByteArrayView line;
            try {
                line = window_.PassRead();
                // Filled before the line is judged, since exclude and subset tests may look at
                // lines further down.
                FillLookAheadWindow(window_.PassLine() + 1);
            } catch (const rt::RuntimeError& e) {
                throw PassFailure{mstrOriginalFileName, e.Description()};
            }
            // Tested before the count goes up, so events run at 0, 100, 200 lines; the first pump
            // comes before any line is judged and shows no caption.
            if (glngLinesProcessed % kPumpEvery == 0) {
                // The controls change only while events run: the caption is shown, and the
                // switches read again, here.
                if (glngLinesProcessed > 0)
                    host.SetLinesProcessedCaption(QStringLiteral("Line: ") + QString::number(glngLinesProcessed));
                if (!host.Pump()) {
                    closeControls();
                    // No box here: Done cancels the private file and an earlier TempFile stays.
                    return false;
                }
                preview = host.PreviewMode();
                limit = LineLimit(host.LineLimitText());
            }
            ++glngLinesProcessed;
            // PassFailure is not caught here, so a failed write inside WriteRow still ends the
            // pass.
            try {
                JudgeLine(line);
            } catch (const rt::RuntimeError&) {
                // A step that fails is skipped; the pass goes on with the next line.
            }
            // The catch above would hide a read error met while judging; the report's own flag
            // still brings it out.
            if (report_.Failed())
                throw PassFailure{mstrOriginalFileName, report_.Failure()};
            // With a limit of 5 the loop ends after the fifth line is judged, and the rows so far
            // are committed as a normal end. A limit of 0 still lets one line through.
            if (show && glngLinesProcessed >= limit && preview == 1)
                break;
        }
        closeControls();
        // The last rows usually fall short of a full piece and would be missing from the file
        // without this.
        FlushOutput();
        if (OutputFailureHook()) {
            const QString reason = OutputFailureHook()(mstrTempFile, -1);
            if (!reason.isEmpty())
                throw PassFailure{mstrTempFile, reason};
        }
        if (!output_->commit())
            throw PassFailure{mstrTempFile, output_->errorString()};
        output_.reset();
        return true;
    } catch (const PassFailure& failure) {
        closeControls();
        FailPass(host, failure.path, failure.reason);
        return false;
    }
}

void DownloadFileWriter::FailPass(ExtractionHost& host, const QString& path, const QString& reason)
{
    // Nothing partial stays: the private file goes, an earlier TempFile is left as it was.
    if (output_) {
        output_->cancelWriting();
        output_.reset();
    }
    report_.Close();
    outputBuffer_.clear();
    host.MsgBox(QStringLiteral("Error Writing file:") + path + QStringLiteral("\r\n") + QStringLiteral("Error:") + reason,
                shell::Critical, QStringLiteral("Write File"));
}

}  // namespace extract
