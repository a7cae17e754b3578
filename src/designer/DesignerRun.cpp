// One extraction run from the designer's grids: the grids checked, the columns and the
// sorted groups handed to a new writer, the pass run with this window as its host, and
// the written file shown in the download file viewer or left for a hand-off.
#include "designer/frmReport.h"

#include "designer/DesignerCells.h"
#include "designer/DesignerHooks.h"
#include "errortrap/TraceFrame.h"
#include "extract/DownloadFileWriter.h"
#include "extract/ExtractionHost.h"
#include "extract/view/frmViewDownloadFile.h"
#include "platform/controls/ZRVChoiceControls.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/controls/ZRVListControls.h"
#include "platform/runtime/Events.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/shell/MsgBox.h"
#include "presets/PresetColumns.h"
#include "presets/PresetGroup.h"
#include "util/Status.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTabWidget>

namespace designer {

namespace {

constexpr int32_t kErrNoGroups = 632;

}  // namespace

// The pass reads and writes the window's four controls through this; a close of the window
// asked for while it runs, or the program's close, stops it at its next pump.
class DesignerRunHost : public extract::ExtractionHost {
public:
    explicit DesignerRunHost(frmReport& window) : window_(window) {}

    int PreviewMode() const override { return window_.qcbPreviewMode_->Value(); }
    void SetPreviewMode(int value) override { window_.qcbPreviewMode_->SetValue(value); }
    QString LineLimitText() const override { return window_.txtLines_->text(); }
    int IncludeHeaders() const override { return window_.qcbIncludeHeaders_->Value(); }
    void SetLinesProcessedCaption(const QString& caption) override { window_.lblLinesProcessed_->setText(caption); }
    int MsgBox(const QString& prompt, int flags, const QString& title) override
    {
        return shell::MsgBox(prompt, flags, title);
    }
    void AddStatus(int16_t level, const QString& message) override { util::Add_status(level, message); }
    bool Pump() override
    {
        rt::DoEvents();
        return !window_.closePending_ && !Closing();
    }

private:
    frmReport& window_;
};

frmReport::RunResult frmReport::CreateDownloadFile(bool pblnShowDownLoadFile, bool pblnForExcel,
                                                   const QString& pstrFileName, bool pblnForPDF, bool pblnUseWizard)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub CreateDownloadFile"), [&] {
        return errortrap::TraceArgs()
            .Default("pblnShowDownLoadFile", "Boolean = True")
            .Default("pblnForExcel", "Boolean = False")
            .Default("pstrFileName", "Optional")
            .Default("pblnForPDF", "Boolean = False")
            .Value("pblnUseWizard", pblnUseWizard)
            .Text();
    });
    if (!ValidateGrids())
        return RunResult::NotValid;
    // The pass reads the plain copy, which is whole only once the report is all in.
    if (!FinishLoadingReport())
        return RunResult::Failed;

    QPointer<frmReport> self(this);
    RunResult result = RunResult::Failed;
    try {
        auto columns = std::make_shared<presets::PresetColumns>();
        LoadAllColumns(*columns);
        columns->Let_Delimiter(presets::PresetDelimiter(qddDelimiter_->ListIndex()));
        extract::DownloadFileWriter writer;
        GetGroupsFromGrid(writer);
        writer.Set_ReportColumns(columns);
        if (pblnForExcel) {
            writer.Let_TempFile(pstrFileName);
            if (!pblnUseWizard)
                writer.ReportColumns()->Let_Delimiter(presets::DelimiterTab);
        }
        if (pblnForPDF)
            writer.Let_TempFile(pstrFileName);
        writer.Let_OriginalFileName(originalFileName_);
        writer.Let_SkipBlankLines(qchkSkipBlank_->Value() == 1);
        writer.Let_SubSetClearRule1(qchkSubSetClearRule1_->Value() == 1);
        writer.Let_IncludeHeaders(qcbIncludeHeaders_->Value() == 1);

        DesignerRunHost host(*this);
        bool written = false;
        {
            // A second run cannot start meanwhile: every command road asks the busy flag.
            struct Running {
                frmReport& w;
                explicit Running(frmReport& window) : w(window) { w.runActive_ = true; }
                ~Running() { w.runActive_ = false; }
            } running(*this);
            written = writer.WriteDownloadFile(host, pblnShowDownLoadFile);
        }
        if (closePending_) {
            // The close that stopped the pass goes ahead now.
            closePending_ = false;
            Unload(closeMode_);
            return RunResult::Failed;
        }
        if (!written)
            return RunResult::Failed;
        if (pblnShowDownLoadFile) {
            extract::frmViewDownloadFile& viewer = controls::FormInstance<extract::frmViewDownloadFile>();
            viewer.LoadFile(writer.TempFile());
            viewer.SetFormCaption(writer.TempFile());
            viewer.setWindowState(viewer.windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
            viewer.Show();
        }
        result = RunResult::Written;
    } catch (const rt::RuntimeError& e) {
        if (e.Number() == rt::ClassError(extract::kErrUnableToLoad)) {
            shell::MsgBox(e.Description(), shell::OKOnly, QStringLiteral("ZRV"));
            return RunResult::Failed;
        }
        if (e.Number() == rt::ClassError(kErrNoGroups)) {
            Beep();
            if (self)
                DisplayMessage(QStringLiteral("No groups have been selected."));
            return RunResult::Failed;
        }
        throw rt::RuntimeError(e.Number(), QStringLiteral("frmReport:CreateDownloadFile"), e.Description());
    }
    return result;
}

void frmReport::LoadAllColumns(presets::PresetColumns& ppcsColumns)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub LoadAllColumns"),
                                [] { return errortrap::TraceArgs().Typed("ppcsColumns", "PresetColumns").Text(); });
    frame.Do(1, [&] {
        controls::ZRVDataGrid* columns = qgrdSpecifications(1);
        // Row r fills slot r - 1; the first row without a Begin Col ends the columns.
        for (int row = 1; row <= 48; ++row) {
            if (columns->CellValue(row, 3).isEmpty())
                break;
            ppcsColumns.AddColumn(CreatePresetColumn(row), int16_t(row - 1));
        }
    });
}

void frmReport::GetGroupsFromGrid(extract::DownloadFileWriter& pdfwWriter)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub GetGroupsFromGrid"),
                                [] { return errortrap::TraceArgs().Typed("pdfwWriter", "DownloadFileWriter").Text(); });
    frame.Do(1, [&] {
        {
            struct Disabled {
                QWidget* w;
                explicit Disabled(QWidget* window) : w(window) { w->setEnabled(false); }
                ~Disabled() { w->setEnabled(true); }
            } disabled(this);
            TabShown groupTab(SSTab1_, 0);
            DoSort();
        }
        // Sorted, the groups end at the first row without a mask.
        controls::ZRVDataGrid* groups = qgrdSpecifications(0);
        for (int row = 1; row <= 24; ++row) {
            if (groups->CellValue(row, 4).isEmpty())
                break;
            pdfwWriter.AddGroup(CreatePresetGroup(row));
        }
    });
}

void frmReport::Form_QueryUnload(int& Cancel, int UnloadMode)
{
    if (!runActive_)
        return;
    closePending_ = true;
    closeMode_ = UnloadMode;
    Cancel = 1;
}

}  // namespace designer
