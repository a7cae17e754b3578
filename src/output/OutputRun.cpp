// The output commands and batches, and printing the files once they are local.

#include "output/OutputRun.h"

#include "errortrap/TraceFrame.h"
#include "hostfiles/HostFiles.h"
#include "hostfiles/HostFilesState.h"
#include "hostfiles/Internal.h"
#include "hostfiles/ViewSlots.h"
#include "hostlink/CSocketPVRT.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "hostlink/HostRequest.h"
#include "output/DrawnPrint.h"
#include "output/OutputInternal.h"
#include "output/RawPrint.h"
#include "printing/frmPrint.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/printing/Printer.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Events.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/Numbers.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Strings.h"
#include "platform/shell/MsgBox.h"
#include "util/Cipher.h"
#include "util/Status.h"
#include "util/UtilState.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <utility>
#include <QStringView>
#include <cstdint>
#include <vector>

namespace output {

using hostfiles::Cell;
using hostfiles::CellBytes;
using hostfiles::CurrentRow;
using hostfiles::RowTotal;
using sockets::Field;

namespace {

enum class Batch { Print, Pdf, Download };

QString BatchName(Batch b)
{
    switch (b) {
    case Batch::Print: return QStringLiteral("ProcessPrintFiles");
    case Batch::Pdf: return QStringLiteral("ProcessPDFFiles");
    default: return QStringLiteral("ProcessDownLoadFiles");
    }
}

int32_t& SearchPosition(Batch b)
{
    OutputState& s = State();
    switch (b) {
    case Batch::Print: return s.lngPrintSearch;
    case Batch::Pdf: return s.lngPDFSearch;
    default: return s.lngDownLoadSearch;
    }
}

void Label(const QString& text) { hostlink::PrintDialog().SetPrintPageLabel(text); }

// A copy that would come out without a page: nothing is printed, and the user sees why.
void NoPageToPrint(const QString& path)
{
    const QString text = QStringLiteral("No page to print, nothing printed: ") + path;
    if (hostfiles::CommandWindow* w = hostfiles::Window())
        w->SetStatusMess(text, 1, 5);
    hostfiles::Add_History_Line(text);
}

void UnloadPrintDialog()
{
    if (State().hooks.unloadPrintDialog)
        State().hooks.unloadPrintDialog();
    else if (printing::gbooPrintDialogOpen())
        printing::PrintDialogForm().Unload();
}

// The run is over: its state clears and the windows are usable again.
void EndRun() { State().booRunActive = false; }

hostlink::HostRequest ContentRequest(const QByteArray& designator, int32_t width)
{
    hostlink::HostRequest r;
    r.Set(Field::Task_App, "VOSK")
        .Set(Field::Task_Module, "TOLQA")
        .Set(Field::Task_Task, "GENERAL")
        .Set(Field::cmd, "09")
        .Set(Field::OptionIn, "01")
        .Set(Field::status, "01")
        .Set(Field::Message, designator)
        .Set(Field::ParamD, rt::ToCp1252(rt::Format(int64_t(width), QStringLiteral("0000"))))
        .Set(Field::ParamC, " ");
    return r;
}

// One call of a batch; see OutputRun.h.
void RunBatch(Batch batch, bool booInit)
{
    OutputState& s = State();
    hostlink::HostLinkState& link = hostlink::HostLink();
    hostfiles::CommandWindow* w = hostfiles::Window();
    if (!w) {
        EndRun();
        return;
    }
    struct InStep {
        InStep() { ++State().lngInStep; }
        ~InStep() { --State().lngInStep; }
        InStep(const InStep&) = delete;
        InStep& operator=(const InStep&) = delete;
    } inStep;
    // A print run whose dialog was closed while it waited has been cancelled; once the
    // program closes, no run fetches or prints anything more.
    const auto dialogGone = [&] {
        return batch == Batch::Print && !s.hooks.unloadPrintDialog && !printing::gbooPrintDialogOpen();
    };
    if (util::Closing() || (!booInit && dialogGone())) {
        EndRun();
        return;
    }
    const int g = GridIndex();
    int32_t& position = SearchPosition(batch);
    if (booInit) {
        position = 0;
        s.skippedCopies.clear();
        if (batch == Batch::Print) {
            s.glngOutputFilesMode = 2;
            const int32_t n = hostfiles::TotalUserFilesSelected();
            if (n == -1) {
                EndRun();
                return;
            }
            if (n < 1)
                hostfiles::SetSelectedForPrintLine();
            if (n > 1)
                s.glngOutputFilesMode = 3;
        }
    }
    try {
        const controls::ZRVDataGrid* grid = g >= 0 ? w->Grid(g) : nullptr;
        const int last = RowTotal(grid) - 1;
        const bool several = batch != Batch::Print || s.glngOutputFilesMode == 3;
        for (;;) {
            position += 1;
            int found = 0;
            if (position <= last) {
                if (several) {
                    for (int r = position; r <= last; ++r)
                        if (RowChosen(g, grid, r)) {
                            found = r;
                            break;
                        }
                } else {
                    found = FirstSelectedOrCurrent(grid);
                }
            }
            if (found == 0) {
                // Every file of the batch is local now.
                switch (batch) {
                case Batch::Print:
                    Label(QStringLiteral("Start printing file(s)..."));
                    hostfiles::Add_History_Line(QStringLiteral("Start printing file(s)..."));
                    PrintSelectedFiles();
                    break;
                case Batch::Pdf:
                    hostfiles::Add_History_Line(QStringLiteral("Start PDF file(s)..."));
                    PrintSelectedPDFFiles();
                    break;
                case Batch::Download:
                    hostfiles::Add_History_Line(QStringLiteral("Start DownLoad file(s)..."));
                    PrintSelectedDownLoadFiles();
                    break;
                }
                if (s.hooks.clearSelection)
                    s.hooks.clearSelection();
                EndRun();
                return;
            }
            position = several ? found : last + 1;
            const RowFile file = FileOfRow(g, grid, found);
            link.gstrShortName = file.key;
            if (file.key.isEmpty()) {
                shell::MsgBox(QStringLiteral("No $STDLIST for this report found."), shell::OKOnly,
                              QStringLiteral("Retrieve $STDLIST for report job"));
                UnloadPrintDialog();
                EndRun();
                return;
            }
            const QString key = rt::FromCp1252(file.key);
            if (batch == Batch::Print)
                Label(QStringLiteral("Open file:") + (g <= 1 ? hostfiles::Get_File_Name(key) : key));
            hostfiles::Add_History_Line(QStringLiteral("Open file:") + key);
            // Local-copy rows always use their copy; a missing one is named here, once, and
            // the output leaves it out.
            if (g >= 2) {
                if (!QFileInfo::exists(file.path)) {
                    hostfiles::Add_History_Line(QStringLiteral("Local copy missing, skipped: ") + file.path);
                    s.skippedCopies << file.path;
                }
                continue;
            }
            if (w->UseLocalCopy() != 2 && QFileInfo::exists(file.path)) {
                const bool use = w->UseLocalCopy() == 0 ||
                                 (w->UseLocalCopy() == 1 &&
                                  shell::MsgBox(QStringLiteral("Use local copy of file?"), shell::YesNo,
                                                QStringLiteral("Found local copy of requested file")) == shell::ResultYes);
                if (util::Closing() || dialogGone()) {
                    EndRun();
                    return;
                }
                if (use)
                    continue;
            }
            hostlink::CSocketPVRT* socket = hostlink::gSocketPVRT;
            if (!socket)
                throw rt::RuntimeError(91, QStringLiteral("output"), QStringLiteral("The host link is not connected."));
            hostfiles::Add_History_Line(QStringLiteral("Request (print) from server file: ") +
                                        rt::FromCp1252(file.designator));
            // What the end of the transfer needs is fixed now, not when the reply arrives.
            hostlink::TransferContext context;
            context.kind = hostlink::TransferContext::Kind::Output;
            context.key = file.key;
            context.localName = hostfiles::Get_File_Name(key);
            context.tab = w->Tab();
            context.jobListingOfRow = link.gbooJobListingOfRow;
            context.outputMode = link.gOutputMode;
            context.run = s.lngRun;
            socket->StartTransfer(context, ContentRequest(file.designator, w->SystemPrintFileWidth()));
            link.gbooJobListingOfRow = false;
            return;
        }
    } catch (const rt::RuntimeError& e) {
        util::Add_status(1, QStringLiteral("ERROR in ") + BatchName(batch) + QStringLiteral(". ") + e.Description());
        hostlink::Feedback().EnableAllForms(true);
        UnloadPrintDialog();
        EndRun();
    }
}

// Whether the run still waits for a transfer of its own on the host link.
bool TransferPending()
{
    hostlink::CSocketPVRT* socket = hostlink::gSocketPVRT;
    if (!socket)
        return false;
    const auto& running = socket->Gate().Running();
    return (running && running->kind == hostlink::TransferContext::Kind::Output) || socket->Gate().Waiting() > 0;
}

// Refuses an output command while a run is under way. A run that neither works nor waits
// any more (its dialog closed, its connection lost) has ended and is let go here.
bool Refused()
{
    OutputState& s = State();
    // A failure of the run under way that is still to be told is told first: the new command
    // comes after it.
    TellFailure();
    if (!s.booRunActive)
        return false;
    if (s.lngInStep == 0 && !TransferPending()) {
        CancelRun();
        return false;
    }
    shell::MsgBox(QStringLiteral("An output is already running. Please wait until it has ended."), shell::Information,
                  QStringLiteral("Output running"));
    return true;
}

// A batch's first call starts the run (unless one is under way); later calls only go on
// while the run is still active.
void StartOrStep(Batch batch, bool booInit, int32_t outputMode)
{
    if (booInit) {
        if (Refused())
            return;
        State().booRunActive = true;
        ++State().lngRun;
        hostlink::HostLink().gOutputMode = outputMode;
    } else if (!State().booRunActive) {
        return;
    }
    RunBatch(batch, booInit);
}

void MarkCurrentReportRow()
{
    hostfiles::CommandWindow* w = hostfiles::Window();
    controls::ZRVDataGrid* grid = w ? w->Grid(0) : nullptr;
    const int row = CurrentRow(grid);
    if (Cell(grid, row, 3) == QLatin1String("N")) {
        hostfiles::SetCell(grid, row, 3, QStringLiteral("Y"));
        if (row >= 1 && row < RowTotal(grid))
            grid->SetRowColor(row, 65280);
    }
}

// Re-enables the windows however a file's printing ends.
struct FormsDisabled {
    FormsDisabled() { hostlink::Feedback().EnableAllForms(false); }
    ~FormsDisabled() { hostlink::Feedback().EnableAllForms(true); }
    FormsDisabled(const FormsDisabled&) = delete;
    FormsDisabled& operator=(const FormsDisabled&) = delete;
};

}  // namespace

bool RunActive() { return State().booRunActive; }

bool RunActive(uint64_t run) { return State().booRunActive && State().lngRun == run; }

void NoteFailure(uint64_t run, const QString& message)
{
    OutputState& s = State();
    s.lngFailedRun = run;
    s.strFailure = message;
}

void TellFailure(uint64_t run)
{
    OutputState& s = State();
    if (s.lngFailedRun == 0 || (run != 0 && s.lngFailedRun != run))
        return;
    const uint64_t failed = std::exchange(s.lngFailedRun, 0);
    const QString message = std::exchange(s.strFailure, QString());
    if (RunActive(failed))
        CancelRun();
    shell::MsgBox(message, shell::Critical, QStringLiteral("Output"));
}

void CancelRun()
{
    if (!State().booRunActive)
        return;
    EndRun();
    hostlink::Feedback().EnableAllForms(true);
    UnloadPrintDialog();
}

void PrintPrintFile()
{
    errortrap::TraceFrame frame(QStringLiteral("modMain"), QStringLiteral("Sub PrintPrintFile"), QStringLiteral("()"));
    frame.Do(1, [&] {
        if (Refused())
            return;
        UnloadPrintDialog();
        MarkCurrentReportRow();
        hostlink::HostLink().gOutputMode = 0;
        if (State().hooks.showPrintDialog)
            State().hooks.showPrintDialog();
        else
            printing::ShowPrintDialog();
    });
}

void PrintPDFFile()
{
    errortrap::TraceFrame frame(QStringLiteral("modMain"), QStringLiteral("Sub PrintPDFFile"), QStringLiteral("()"));
    frame.Do(1, [&] {
        if (Refused())
            return;
        MarkCurrentReportRow();
        OutputState& s = State();
        hostlink::HostLink().gOutputMode = 1;
        s.glngOutputFilesMode = 2;
        const int32_t n = hostfiles::TotalUserFilesSelected();
        if (n == -1)
            return;
        if (n > 1)
            s.glngOutputFilesMode = 3;
        if (s.glngOutputFilesMode == 2)
            SendFileToo(5, -1);
        else
            ProcessPDFFiles(true);
    });
}

void PrintDownLoadFile()
{
    errortrap::TraceFrame frame(QStringLiteral("modMain"), QStringLiteral("Sub PrintDownLoadFile"), QStringLiteral("()"));
    frame.Do(1, [&] {
        if (Refused())
            return;
        OutputState& s = State();
        hostlink::HostLink().gOutputMode = 2;
        s.glngOutputFilesMode = 2;
        const int32_t n = hostfiles::TotalUserFilesSelected();
        if (n == -1)
            return;
        if (n > 1)
            s.glngOutputFilesMode = 3;
        if (s.glngOutputFilesMode == 2 ||
            shell::MsgBox(QStringLiteral("Combine all selected files into one Download file?"), shell::YesNo,
                          QStringLiteral("Multiple files selected")) != shell::ResultYes) {
            SendFileToo(1, -1);
            return;
        }
        ProcessDownLoadFiles(true);
    });
}

void ProcessPrintFiles(bool booInit)
{
    errortrap::TraceFrame frame(QStringLiteral("modMain"), QStringLiteral("Sub ProcessPrintFiles"),
                                [] { return errortrap::TraceArgs().Default("booInit", "Boolean = False").Text(); });
    frame.Do(1, [&] {
        // A number of copies that prints nothing starts no run: nothing is fetched, and the
        // user hears it once rather than once for each file.
        if (booInit && printing::CopiesRefused(printing::Print().Settings.Copies))
            return;
        StartOrStep(Batch::Print, booInit, 0);
    });
}

void ProcessPDFFiles(bool booInit)
{
    errortrap::TraceFrame frame(QStringLiteral("modMain"), QStringLiteral("Sub ProcessPDFFiles"),
                                [] { return errortrap::TraceArgs().Default("booInit", "Boolean = False").Text(); });
    frame.Do(1, [&] {
        StartOrStep(Batch::Pdf, booInit, 1);
    });
}

void ProcessDownLoadFiles(bool booInit)
{
    errortrap::TraceFrame frame(QStringLiteral("modMain"), QStringLiteral("Sub ProcessDownLoadFiles"),
                                [] { return errortrap::TraceArgs().Default("booInit", "Boolean = False").Text(); });
    frame.Do(1, [&] {
        StartOrStep(Batch::Download, booInit, 2);
    });
}

void PrintSelectedFiles()
{
    errortrap::TraceFrame frame(QStringLiteral("modMain"), QStringLiteral("Sub PrintSelectedFiles"), QStringLiteral("()"));
    // A window or control gone, or a modal window in the way of the unloading: no further
    // file is printed, and nothing is said.
    frame.Filter(91, errortrap::ErrorFilter::ClearAndLeave).Filter(402, errortrap::ErrorFilter::ClearAndLeave);
    frame.Do(1, [&] {
        OutputState& s = State();
        hostfiles::CommandWindow* w = hostfiles::Window();
        const printing::PrintSettings settings = printing::Print().Settings;
        if (!w)
            return;
        const int g = GridIndex();
        const controls::ZRVDataGrid* grid = g >= 0 ? w->Grid(g) : nullptr;
        // The files are taken from the grid before the first prints: events run while one
        // prints, and a reload may change the rows meanwhile.
        const std::vector<RowFile> files = OutputFiles(g, grid, s.glngOutputFilesMode == 3);
        struct Printed {
            QByteArray key;
            bool whole;
        };
        std::vector<Printed> printed;
        for (const RowFile& file : files) {
            // Once the program closes nothing more is printed, and the host is told nothing.
            if (util::Closing())
                return;
            Label(QStringLiteral("Printing file: ") + file.path);
            hostfiles::Add_History_Line(QStringLiteral("Printing file: ") + file.path);
            // A copy gone since the run found it is told as any copy the print cannot open.
            FilePrinted result = FilePrinted::NotWhole;
            {
                FormsDisabled disabled;
                result = PrintTheFile(file.path, settings);
            }
            if (g == 0)
                printed.push_back({file.key, result == FilePrinted::Whole});
            // Told once: the next file would find the printer gone as well.
            if (result == FilePrinted::PrinterGone)
                break;
        }
        for (const Printed& p : printed) {
            // A question about one file may meet the close: nothing more goes to the host.
            if (util::Closing())
                return;
            if (p.whole)
                hostfiles::DeleteFileAfterPrint(p.key, settings.DeleteAfterPrint == QLatin1String("Yes"));
            else
                hostfiles::Add_History_Line(QStringLiteral("Not printed whole, neither deleted nor marked printed: ") +
                                            rt::FromCp1252(p.key));
        }
        UnloadPrintDialog();
    });
}

FilePrinted PrintTheFile(const QString& path, const printing::PrintSettings& choices)
{
    errortrap::TraceFrame frame(QStringLiteral("modMain"), QStringLiteral("Sub PrintTheFile"),
                                [&] { return errortrap::TraceArgs().Value("strFile", path).Text(); });
    FilePrinted result = FilePrinted::NotWhole;
    frame.Do(1, [&] {
        result = [&]() -> FilePrinted {
            // The run's start refused any other number, and said so.
            const int64_t copies = printing::CopyCount(choices.Copies);
            if (copies < 1 || copies > 99)
                return FilePrinted::NotWhole;
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                shell::MsgBox(QStringLiteral("Unable to open print file"), shell::Critical, QStringLiteral("Print the file"));
                return FilePrinted::NotWhole;
            }
            QByteArray text = file.readAll();
            if (file.error() != QFile::NoError) {
                shell::MsgBox(QStringLiteral("Unable to open print file"), shell::Critical, QStringLiteral("Print the file"));
                return FilePrinted::NotWhole;
            }
            file.close();
            // Read and unscrambled once, in memory, for all copies; the copy on disk stays as it is.
            util::StringEncryptORDecryptSameVar(text, 2);

            printing::Printer& prn = printing::CurrentPrinter();
            const bool raw = !choices.Drawn();
            const int32_t stamp = State().hooks.printDateTimeStamp ? State().hooks.printDateTimeStamp() : 0;
            // The dialog's label; each road writes the page's history line itself.
            const auto progress = [](const QString& t) { Label(t); };
            bool allWhole = true;
            bool noPage = false;  // a copy without a page: no later copy has one either
            // A copy that failed (and was told) ends the file: the next would fail alike.
            for (int64_t copy = 1; copy <= copies && !noPage && allWhole; ++copy) {
                rt::DoEvents();
                if (util::Closing())
                    return FilePrinted::NotWhole;
                try {
                    prn.SetDeviceName(choices.Printer);
                } catch (const rt::RuntimeError&) {
                    shell::MsgBox(QStringLiteral("Printer error"), shell::OKOnly);
                    return FilePrinted::PrinterGone;
                }
                const QString oldFont = prn.FontName();
                const double oldSize = prn.FontSize();
                const printing::PageOrientation oldOrientation = prn.Orientation();
                const double oldMarginTop = prn.MarginTop();
                const double oldMarginLeft = prn.MarginLeft();
                // Settings the printer does not take keep its previous value.
                try {
                    prn.SetFontName(choices.FontName);
                } catch (const rt::RuntimeError&) {
                }
                try {
                    prn.SetFontSize(rt::Val(QStringView(choices.FontSize)));
                } catch (const rt::RuntimeError&) {
                }
                prn.SetOrientation(choices.Orientation == QLatin1String("Portrait") ? printing::PageOrientation::Portrait
                                                                                    : printing::PageOrientation::Landscape);
                // The dialog's margins are inches from the printable area's edges to where output starts.
                prn.SetMarginTop(rt::Val(QStringView(choices.MarginTop)) * printing::kTwipsPerInch);
                prn.SetMarginLeft(rt::Val(QStringView(choices.MarginLeft)) * printing::kTwipsPerInch);
                prn.KillDoc();
                bool whole = false;
                if (raw) {
                    RawPrintOptions options;
                    options.formatEntry = choices.FormatText;
                    options.fromText = choices.PageFrom;
                    options.toText = choices.PageTo;
                    options.printDateTimeStamp = stamp;
                    options.formatFileLines = printing::gFormatFileLines();
                    options.formatFileReady = printing::gbooFormatFileReceived();
                    options.showProgress = progress;
                    const RawPrintOutcome outcome = PrintRTFTextRaw(prn, text, options);
                    if (outcome.result == RawPrintResult::UnknownPrinter)
                        return FilePrinted::PrinterGone;
                    if (outcome.result == RawPrintResult::Drawn) {
                        // A format file not yet arrived: the raw print drew the copy itself.
                        whole = outcome.drawn == DrawResult::Printed;
                        noPage = outcome.drawn == DrawResult::NoPage;
                    } else {
                        whole = outcome.result == RawPrintResult::Printed && outcome.reportSent;
                    }
                } else {
                    DrawOptions options;
                    options.fromText = choices.PageFrom;
                    options.toText = choices.PageTo;
                    options.stamp = stamp;
                    options.progress = progress;
                    const DrawResult result = PrintRTFText(prn, text, options);
                    whole = result == DrawResult::Printed;
                    noPage = result == DrawResult::NoPage;
                }
                allWhole = allWhole && whole;
                try {
                    prn.SetFontName(oldFont);
                    prn.SetFontSize(oldSize);
                } catch (const rt::RuntimeError&) {
                }
                prn.SetOrientation(oldOrientation);
                prn.SetMarginTop(oldMarginTop);
                prn.SetMarginLeft(oldMarginLeft);
            }
            if (noPage)
                NoPageToPrint(path);
            return allWhole ? FilePrinted::Whole : FilePrinted::NotWhole;
        }();
    });
    return result;
}

}  // namespace output
