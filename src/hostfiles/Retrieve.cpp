// Opening a print file into one of the nine view slots: its local copy, or the retrieve
// request 05/01/01 whose replies the host link turns into the copy and the shown text.

#include "hostfiles/HostFiles.h"
#include "hostfiles/HostFilesState.h"
#include "hostfiles/Internal.h"
#include "hostfiles/ViewSlots.h"

#include "errortrap/TraceFrame.h"
#include "hostlink/CSocketPVRT.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "hostlink/HostRequest.h"
#include "hostlink/TransferGate.h"
#include "platform/controls/Form.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Events.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/Paths.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Strings.h"
#include "platform/shell/MsgBox.h"
#include "platform/socket/SocketMgr.h"
#include "util/Status.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <optional>

namespace hostfiles {

namespace {

using sockets::Field;

const QString kNoStdlist = QStringLiteral("No $STDLIST for this report found.");
const QString kNoStdlistTitle = QStringLiteral("Retrieve $STDLIST for report job");

// The job-listing lookup for the job of the report grid's current row: every shown listing
// whose job number (trimmed) equals the row's "Job#" (trimmed); the last match wins.
QByteArray LastListingOfJob(const QByteArray& jobCell)
{
    const QByteArray job = rt::Trim(jobCell);
    QByteArray id;
    const auto& shown = hostlink::HostLink().gShownSpoolFiles;
    for (size_t i = 1; i < shown.size(); ++i)
        if (rt::Trim(shown[i].JobNumber()) == job)
            id = rt::RTrim(shown[i].SpoolFileId());
    return id;
}

QByteArray Width(int32_t width) { return rt::ToCp1252(rt::Format(width, QStringLiteral("0000"))); }

// The request of one road, built from the values the call took.
hostlink::HostRequest RetrieveRequest(const QByteArray& message, const QByteArray& width, int slot)
{
    hostlink::HostRequest r = FileCommandHeader("05", "01");
    r.Set(Field::status, "01")
        .Set(Field::Message, message)
        .Set(Field::ParamD, width)
        .Set(Field::ParamC, rt::ToCp1252(rt::Format(slot, QStringLiteral("00"))));
    return r;
}

}  // namespace

void RetrievePrintFile(int32_t gOpenFileFrom, const QString& filename)
{
    errortrap::TraceFrame frame(QStringLiteral("modMain"), QStringLiteral("Sub RetrievePrintFile"), [&] {
        return errortrap::TraceArgs().Typed("gOpenFileFrom", "eOpenFileFrom").Value("filename", filename).Text();
    });
    hostlink::HostLinkState& link = hostlink::HostLink();
    CommandWindow* w = Window();
    if (!w || w->DeleteInProgress() || Closing()) {
        link.gbooJobListingOfRow = false;
        return;
    }
    const int16_t slot = GetFirstOpenSpot();
    if (slot == 0) {
        util::Add_status(1, QStringLiteral("ERROR: DisplayOnlyCellClicked No open spot:Max of 9 OPen Forms reached."));
        shell::MsgBox(QStringLiteral("Only 9 Form Views may be open at a time.\r\nClose one or more Form Views to "
                                     "perform the attempted action."),
                      shell::OKOnly, QStringLiteral("ZRV"));
        link.gbooJobListingOfRow = false;
        return;
    }
    ViewerWindow* viewer = LoadViewer(slot);
    if (!viewer) {
        util::Add_status(1, QStringLiteral("ERROR in RetrievePrintFile. The viewer could not be opened."));
        link.gbooJobListingOfRow = false;
        return;
    }
    frmViewHold().Hold(slot, viewer);
    const QString folder = link.gPrintFileFolder;
    const int tab = w->Tab();
    const bool named = gOpenFileFrom != 0;
    const bool jobListing = link.gbooJobListingOfRow;

    // Closing the view frees its slot; the flag of the call dies with it.
    auto closeView = [&] {
        if (frmViewHold().Viewer(slot) == viewer) {
            viewer->Window().SetCaption(ViewCaption(slot, folder));
            viewer->Window().Unload();
            frmViewHold().Release(slot);
        }
        link.gbooJobListingOfRow = false;
    };
    // The boxes, the placement and the load below let events run: the program may be
    // closing since, or the view closed. Then the call ends without a word or a request.
    auto gone = [&] {
        return Closing() || frmViewHold().Viewer(slot) != viewer || !controls::IsLoaded(&viewer->Window());
    };
    auto reloadLocalList = [&] {
        if (tab != 2)
            return;
        if (w->FileTypeOption() == 1)
            w->Load_Local_TQPL_Files();
        else
            w->Load_Local_OUT_Files();
    };

    QString viewKey;
    QString path;
    QByteArray message;
    QByteArray width;
    QString localName;
    const bool ready = Guarded(QStringLiteral("RetrievePrintFile"), QStringLiteral(". "), [&] {
        if (named) {
            path = filename;
            return;
        }
        if (tab == 0) {
            controls::ZRVDataGrid* grid = w->Grid(0);
            const int row = CurrentRow(grid);
            if (jobListing) {
                const QByteArray id = link.gShownSpoolFiles.size() > 1 && row >= 1
                                          ? LastListingOfJob(CellBytes(grid, row, 9))
                                          : QByteArray();
                if (link.gShownSpoolFiles.size() <= 1)
                    return;
                if (id.isEmpty()) {
                    shell::MsgBox(kNoStdlist, shell::OKOnly, kNoStdlistTitle);
                    return;
                }
                viewKey = ViewKey(slot, rt::FromCp1252(id));
                message = FramedListingDesignator(id);
                width = Width(w->SystemPrintFileWidth());
            } else {
                const QByteArray number = CellBytes(grid, row, 7);
                if (link.gShownPrintFiles.size() <= 1 || rt::Trim(number).isEmpty())
                    return;
                viewKey = ViewKey(slot, QStringLiteral("P0") + rt::FromCp1252(number));
                viewer->SetStatusBarMessage(1, QStringLiteral("Pages(Lines): ") + Cell(grid, row, 10));
                message = FramedReportDesignator(number, CellBytes(grid, row, 15));
                width = Width(w->UserPrintFileWidth());
            }
            localName = Get_File_Name(viewKey);
            path = folder + localName + QStringLiteral(".txt");
        } else if (tab == 1) {
            controls::ZRVDataGrid* grid = w->Grid(1);
            const int row = CurrentRow(grid);
            const QByteArray id = CellBytes(grid, row, 4);
            if (link.gShownSpoolFiles.size() <= 1 || rt::Trim(id).isEmpty())
                return;
            viewer->SetTextFontSize(QStringLiteral("10"));
            viewKey = ViewKey(slot, rt::FromCp1252(id));
            viewer->SetStatusBarMessage(0, QStringLiteral("Lines: ") + Cell(grid, row, 13));
            message = FramedListingDesignator(id);
            width = Width(w->SystemPrintFileWidth());
            localName = Get_File_Name(viewKey);
            path = folder + localName + QStringLiteral(".txt");
        } else if (tab == 2) {
            const bool reports = w->FileTypeOption() == 1;
            controls::ZRVDataGrid* grid = w->Grid(reports ? 2 : 3);
            const int row = CurrentRow(grid);
            const QString name = Cell(grid, row, reports ? 10 : 9);
            if (rt::RTrim(name).isEmpty())
                return;
            if (!reports)
                viewer->SetTextFontSize(QStringLiteral("10"));
            viewKey = ViewKey(slot, name);
            viewer->SetStatusBarMessage(0, QStringLiteral("Lines: ") + Cell(grid, row, 7));
            path = folder + Get_File_Name(viewKey);
        }
    });
    // No file named: an empty list, a blank key, no job listing, another tab, or an error.
    if (!ready || path.isEmpty() || gone()) {
        closeView();
        return;
    }
    viewer->SetTag(viewKey);
    w->ViewOpened(slot);
    viewer->Window().SetCaption(ViewCaption(slot, path));
    viewer->SetFormSettings();
    if (gone()) {
        closeView();
        return;
    }
    viewer->ShowOpenedInFront();
    if (gone()) {
        closeView();
        return;
    }

    // The local copy: always looked for by name and on the local-copies tab, otherwise
    // unless "UseLocalCopy" is 2.
    const bool fromDisk = named || tab == 2;
    bool useCopy = false;
    if (fromDisk || w->UseLocalCopy() != 2) {
        // The name as given: a "\" in a chosen file's name is a letter of it.
        const bool exists = QFile::exists(path);
        if (!exists && fromDisk) {
            // Never a request for whatever row happens to be current.
            shell::MsgBox(QStringLiteral("This file is not available.\r\n") + path, shell::OKOnly,
                          QStringLiteral("ZRV"));
            closeView();
            reloadLocalList();
            return;
        }
        useCopy = exists;
        if (exists && !fromDisk && w->UseLocalCopy() == 1)
            useCopy = shell::MsgBox(QStringLiteral("Use local copy of file?"), shell::YesNo,
                                    QStringLiteral("Found local copy of requested file")) == shell::ResultYes;
        // The box's escape answer is no choice of the host's copy.
        if (gone()) {
            closeView();
            return;
        }
    }
    if (useCopy) {
        viewer->PrepareLocalLoad();
        viewer->SetStatusBarMessage(0, QStringLiteral("Rendering file - please wait..."));
        hostlink::Feedback().EnableAllForms(false);
        // A failure the load raises is this procedure's to report: the status line, and the
        // view closed as for a copy that could not be read.
        bool loaded = false;
        Guarded(QStringLiteral("RetrievePrintFile"), QStringLiteral(". "),
                [&] { loaded = viewer->LoadLocalCopy(path); });
        if (!loaded || gone()) {
            hostlink::Feedback().EnableAllForms(true);
            closeView();
            if (!loaded)
                reloadLocalList();
            return;
        }
        Add_History_Line(QStringLiteral("Open file: ") + path);
        viewer->SetStatusBarMessage(0, QString());
        hostlink::Feedback().EnableAllForms(true);
        viewer->RTBLoaded();
        viewer->ShowLoadedText();
        link.gbooJobListingOfRow = false;
        rt::DoEvents();
        return;
    }

    hostlink::CSocketPVRT* socket = hostlink::gSocketPVRT;
    if (!socket) {
        util::Add_status(1, QStringLiteral("ERROR in RetrievePrintFile. The host link is not connected."));
        closeView();
        return;
    }
    Add_History_Line(QStringLiteral("Request from server file: ") + rt::FromCp1252(message));
    // Everything the end of the transfer needs is fixed now: a tab change or a node click
    // while it runs cannot rename the copy or change its conversion.
    hostlink::TransferContext context;
    context.kind = hostlink::TransferContext::Kind::View;
    context.slot = slot;
    context.key = rt::ToCp1252(viewKey);
    context.localName = localName;
    context.tab = tab;
    context.jobListingOfRow = jobListing;
    context.sendFileTo = link.gstrSendFileTo;
    context.viewer = frmViewHold().Holder(slot);
    link.gstrSendFileTo.clear();
    socket->StartTransfer(context, RetrieveRequest(message, width, slot),
                          [slot, viewer] { return frmViewHold().Viewer(slot) == viewer; });
}

}  // namespace hostfiles
