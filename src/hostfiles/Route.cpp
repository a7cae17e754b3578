// Routing print files to a host printer, and what follows a route or a print: the host
// file deleted or marked printed.

#include "hostfiles/HostFiles.h"
#include "hostfiles/HostFilesState.h"
#include "hostfiles/Internal.h"
#include "hostfiles/ViewSlots.h"

#include "errortrap/TraceFrame.h"
#include "browser/ListUpkeep.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostRequest.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Strings.h"
#include "platform/shell/MsgBox.h"
#include "platform/socket/SocketMgr.h"
#include "session/SessionSeam.h"
#include "util/Status.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

namespace hostfiles {

namespace {

using sockets::Field;

hostlink::HostRequest FileRequest(const QByteArray& cmd, const QByteArray& option, const QByteArray& message,
                                  const QByteArray& status, bool statusFirst)
{
    hostlink::HostRequest r = FileCommandHeader(cmd, option);
    if (statusFirst)
        r.Set(Field::status, status).Set(Field::Message, message);
    else
        r.Set(Field::Message, message).Set(Field::status, status);
    return r;
}

bool NoPrinters()
{
    if (hostlink::HostLink().gRoutablePrinters.size() > 1)
        return false;
    shell::MsgBox(QStringLiteral("No printers available for Routing"), shell::Information | shell::OKOnly,
                  QStringLiteral("No Routable printers"));
    return true;
}

bool ShowRouteDialog()
{
    HostFilesSeams& s = State().seams;
    if (!s.ShowRouteDialog) {
        util::Add_status(6, QStringLiteral("frmRoute not built yet"));
        return false;
    }
    return s.ShowRouteDialog();
}

// Fields 12 to 14 of a report file from its own record: the number after the ready
// status, begin and end, four digits each.
void SetRecordFields(typRouteRec& rec, const hostlink::typPrintFileEntry* record)
{
    auto four = [](int32_t n) { return QByteArray::number(n).rightJustified(4, '0'); };
    if (!record) {
        rec.SetHostValue("0000");
        rec.SetBeginNum("0000");
        rec.SetEndNum("0000");
        return;
    }
    rec.SetHostValue(four(record->HostValueValue()));
    rec.SetBeginNum(four(record->BeginNumValue()));
    rec.SetEndNum(four(record->EndNumValue()));
}

// The shown record of a file number, else the full list's; null for neither.
hostlink::typPrintFileEntry* FindRecord(std::vector<hostlink::typPrintFileEntry>& list, const QByteArray& number)
{
    for (size_t i = 1; i < list.size(); ++i)
        if (list[i].FileNum() == number)
            return &list[i];
    return nullptr;
}

const hostlink::typPrintFileEntry* RecordOf(const QByteArray& number)
{
    // The lists as worked out first: the shown ones wait for the print dialog to close.
    hostlink::HostLinkState& g = hostlink::HostLink();
    if (const auto* r = FindRecord(g.gPrintFiles, number))
        return r;
    return FindRecord(g.gShownPrintFiles, number);
}

void ShowNewListAfterCommand() { browser::ShowNewList(); }

// Deletes the report file of the record after a route or a print, or marks it printed
// when the delete is not wanted, not allowed or answered Cancel. Unknown when the file is
// known nowhere; Left when the program began to close during the question (nothing sent).
enum class After { Deleted, Marked, Unknown, Left };

After DeleteOrMark(const QByteArray& shortDesignator, bool deleteWanted, const QString& who, bool late = false)
{
    const QByteArray number = shortDesignator.right(6);
    const hostlink::typPrintFileEntry* found = RecordOf(number);
    if (!found) {
        const QString text = QStringLiteral("File ") + rt::FromCp1252(shortDesignator) + QStringLiteral(" was ") + who +
                             QStringLiteral(" but is no longer listed: not deleted or marked printed.");
        util::Add_status(
            1, QStringLiteral("ERROR in DeleteFileAfter") +
                   (who == QLatin1String("routed") ? QStringLiteral("Route. ") : QStringLiteral("Print. ")) + text);
        Add_History_Line(text);
        if (CommandWindow* w = Window())
            w->SetStatusMess(text, 2, 5);
        return After::Unknown;
    }
    const hostlink::typPrintFileEntry record = *found;
    auto mark = [&] {
        MarkFilePrinted(shortDesignator, late);
        return After::Marked;
    };
    if (!deleteWanted)
        return mark();
    CommandWindow* w = Window();
    if (!w || !w->DeleteAllowed()) {
        const QString text = QStringLiteral("Delete not allowed - marked printed: ") + rt::FromCp1252(shortDesignator);
        Add_History_Line(text);
        if (w)
            w->SetStatusMess(text, 2, 5);
        return mark();
    }
    // Readiness from the file's own record, never the grid's current row; a make ready the
    // host has not answered yet makes no file ready.
    if (record.Ready() != "F" || hostlink::Listed().ReadyAwaited(record.FileNum())) {
        const bool yes = AskDeleteNotReady();
        if (Closing())
            return After::Left;
        if (!yes)
            return mark();
    }
    const QByteArray designator = ReportDesignator(record.FileNum(), record.Group());
    Add_History_Line(QStringLiteral("Deleted TOLQA file:") + rt::FromCp1252(designator));
    SendFileCommand(FileRequest("05", "03", designator, "01", false), designator, {},
                    {hostlink::FileChange::Kind::Delete, record.FileNum(), {}});
    return After::Deleted;
}

}  // namespace

void MarkFilePrinted(const QByteArray& strFile, bool reportFile)
{
    errortrap::TraceFrame frame(QStringLiteral("modMain"), QStringLiteral("Sub MarkFilePrinted"),
                                [&] { return errortrap::TraceArgs().Value("strFile", strFile).Text(); });
    CommandWindow* w = Window();
    if (!w || (w->Tab() != 0 && !reportFile))
        return;
    // Shown printed while the host's answer is awaited and once it is done; not while the
    // host has not done it (refused, or never answered).
    const QByteArray number = RecordNumber(strFile.right(6));
    if (!frame.Do(1, [&] {
            SendFileCommand(FileRequest("05", "05", strFile, "01", true), strFile, {},
                            {hostlink::FileChange::Kind::Printed, number, {}});
        }))
        return;
    frame.Do(2, [&] { browser::ShowReportFile(number); });
}

void DeleteFileAfterRoute(const typRouteRec& routed, bool late)
{
    errortrap::TraceFrame frame(QStringLiteral("modMain"), QStringLiteral("Sub DeleteFileAfterRoute"),
                                QStringLiteral("()"));
    Guarded(QStringLiteral("DeleteFileAfterRoute"), QStringLiteral(". "), [&] {
        DeleteOrMark(routed.Designator().left(8), routed.DeleteFlag() == "Y", QStringLiteral("routed"), late);
    });
}

void DeleteFileAfterRoute() { DeleteFileAfterRoute(State().gRouteRec); }

void DeleteFileAfterPrint(const QByteArray& selectedPFile, bool deleteChosen)
{
    errortrap::TraceFrame frame(QStringLiteral("modMain"), QStringLiteral("Sub DeleteFileAfterPrint"), [&] {
        return errortrap::TraceArgs().Typed("selectedPFiles", "typPFiles").Text();
    });
    Guarded(QStringLiteral("DeleteFileAfterPrint"), QStringLiteral(". "), [&] {
        CommandWindow* w = Window();
        const bool wanted = deleteChosen && w && w->Tab() != 2;
        if (DeleteOrMark(selectedPFile.left(8), wanted, QStringLiteral("printed")) == After::Deleted) {
            State().gbooDeletedAfterPrint = true;
            ShowNewListAfterCommand();
        }
    });
}

namespace {

// The one route sender. `trap`: its steps run under its own handler (the viewer's road);
// otherwise an error ends the caller's route command through the caller's own handler.
void SendRouteSteps(bool afterRoute, const std::shared_ptr<RouteRun>& run, bool trap)
{
    errortrap::TraceFrame frame(QStringLiteral("modMain"), QStringLiteral("Sub SendRoute"),
                                [&] { return errortrap::TraceArgs().Value("afterRoute", afterRoute).Text(); });
    auto step = [&](int32_t line, const auto& body) {
        if (trap)
            return frame.Do(line, body);
        body();
        return true;
    };
    HostFilesState& g = State();
    const typRouteRec routed = g.gRouteRec;
    if (!step(1, [&] {
            Add_History_Line(QStringLiteral("Route file for printing: ") + rt::FromCp1252(routed.Designator()));
        }))
        return;
    QByteArray message;
    if (!step(2, [&] {
            message = RouteMessage(routed, rt::ToCp1252(session::Session().strUserName()));
        }))
        return;
    // The error window of a failed step lets events run: a close begun meanwhile sends nothing.
    if (Closing())
        return;
    step(3, [&] {
        SendFileCommand(FileRequest("08", "01", message, "01", true), routed.Designator(),
                        [routed, afterRoute, run](const QByteArray&, bool accepted, bool late) {
                            if (afterRoute) {
                                if (accepted)
                                    DeleteFileAfterRoute(routed, late);
                                else
                                    Add_History_Line(QStringLiteral("Not deleted or marked printed: ") +
                                                     rt::FromCp1252(rt::RTrim(routed.Designator())));
                            }
                            // A route the host accepted late: its run was over when its wait
                            // ended; what follows it shows on its own.
                            if (run && !late) {
                                --run->unanswered;
                                run->Finish();
                            } else if (afterRoute) {
                                ShowNewListAfterCommand();
                            }
                        });
        // Counted once it went, so a retried send is not waited for twice.
        if (run)
            ++run->unanswered;
    });
}

}  // namespace

void SendRoute(bool afterRoute) { SendRouteSteps(afterRoute, nullptr, true); }

void SendRoute(bool afterRoute, const std::shared_ptr<RouteRun>& run) { SendRouteSteps(afterRoute, run, false); }

void RouteRun::Finish()
{
    if (sent && unanswered == 0 && !shown) {
        shown = true;
        browser::ShowNewList();
    }
}

void RoutePrintFile()
{
    errortrap::TraceFrame frame(QStringLiteral("modMain"), QStringLiteral("Sub RoutePrintFile"), QStringLiteral("()"));
    HostFilesState& g = State();
    hostlink::HostLinkState& link = hostlink::HostLink();
    CommandWindow* w = Window();
    if (!w || Closing())
        return;
    g.gRouteRec.SetDesignator("");
    const int tab = w->Tab();
    Guarded(QStringLiteral("RoutePrintFile"), QStringLiteral(". "), [&] {
        if (tab != 0) {
            // Only the job-listing tab names a host file here.
            if (tab != 1)
                return;
            controls::ZRVDataGrid* grid = w->Grid(1);
            const QByteArray id = CellBytes(grid, CurrentRow(grid), 4);
            if (link.gShownSpoolFiles.size() <= 1 || rt::Trim(id).isEmpty())
                return;
            g.gRouteRec.SetDesignator(ListingDesignator(id));
            SetRecordFields(g.gRouteRec, nullptr);
            if (NoPrinters())
                return;
            // The dialog lets events run: a close begun meanwhile routes nothing.
            if (!ShowRouteDialog() || g.gRouteRec.DesignatorBlank() || Closing())
                return;
            SendRoute(false, nullptr);
            link.gbooJobListingOfRow = false;
            return;
        }
        const int32_t count = TotalUserFilesSelected();
        if (count == -1)
            return;
        if (NoPrinters())
            return;
        controls::ZRVDataGrid* grid = w->Grid(0);
        if (count < 2) {
            const int row = CurrentRow(grid);
            const bool listing = link.gbooJobListingOfRow;
            const hostlink::typPrintFileEntry* record = nullptr;
            if (listing) {
                const QByteArray job = rt::Trim(CellBytes(grid, row, 9));
                const auto& shown = link.gShownSpoolFiles;
                for (size_t i = 1; i < shown.size(); ++i)
                    if (rt::Trim(shown[i].JobNumber()) == job)
                        g.gRouteRec.SetDesignator(ListingDesignator(shown[i].SpoolFileId()));
            } else {
                const QByteArray number = CellBytes(grid, row, 7);
                if (link.gShownPrintFiles.size() > 1 && !rt::Trim(number).isEmpty()) {
                    g.gRouteRec.SetDesignator(ReportDesignator(number, CellBytes(grid, row, 15)));
                    record = FindRecord(link.gShownPrintFiles, number.leftJustified(6, ' ').left(6));
                }
            }
            if (g.gRouteRec.DesignatorBlank())
                return;
            SetRecordFields(g.gRouteRec, record);
            if (!ShowRouteDialog() || g.gRouteRec.DesignatorBlank() || Closing())
                return;
            // A report file or the job listing of its row: the list is shown again once the
            // host has answered (the delete or mark of a report file waits for its acceptance).
            const auto run = std::make_shared<RouteRun>();
            SendRoute(!listing, run);
            run->sent = true;
            run->Finish();
            link.gbooJobListingOfRow = false;
            return;
        }
        // Several files: one dialog; the routed flag says whether to go on. The list is
        // shown again once, when the host has answered the last of the routes.
        if (!ShowRouteDialog() || Closing())
            return;
        const auto run = std::make_shared<RouteRun>();
        const hostlink::ListedFiles::Hold hold;
        const int rows = RowTotal(grid);
        for (int row = 1; row < rows; ++row) {
            if (Cell(grid, row, 3) != QLatin1String("Y") || Cell(grid, row, 17) != QLatin1String("Exists") ||
                Cell(grid, row, 4) != QLatin1String("Y"))
                continue;
            const QByteArray number = CellBytes(grid, row, 7);
            g.gRouteRec.SetDesignator(ReportDesignator(number, CellBytes(grid, row, 15)));
            SetRecordFields(g.gRouteRec, FindRecord(link.gShownPrintFiles, number.leftJustified(6, ' ').left(6)));
            SendRoute(true, run);
        }
        run->sent = true;
        run->Finish();
        g.gRouteRec.SetDesignator("");
        link.gbooJobListingOfRow = false;
    });
}

}  // namespace hostfiles
