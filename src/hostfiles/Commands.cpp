// Deleting print files on the host and making them ready.

#include "hostfiles/HostFiles.h"
#include "hostfiles/HostFilesState.h"
#include "hostfiles/Internal.h"
#include "hostfiles/ViewSlots.h"

#include "errortrap/TraceFrame.h"
#include "browser/ListUpkeep.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "hostlink/HostRequest.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Strings.h"
#include "platform/shell/MsgBox.h"
#include "platform/socket/SocketMgr.h"
#include "util/Status.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace hostfiles {

namespace {

using sockets::Field;

using Kind = hostlink::FileChange::Kind;

void CreateModeMessage()
{
    shell::MsgBox(QStringLiteral("Can't delete files that are in 'Create' mode"), shell::OKOnly,
                  QStringLiteral("Delete Spool File"));
}

bool InCreateMode(const controls::ZRVDataGrid* grid, int row)
{
    return rt::RTrim(Cell(grid, row, 11)).toUpper() == QLatin1String("CREATE");
}

// The file leaves the lists as its request goes; `rebuild` (the one-file road) shows the
// list again.
void SendReportDelete(const QByteArray& designator, bool rebuild)
{
    hostlink::HostRequest r = FileCommandHeader("05", "03");
    r.Set(Field::Message, designator).Set(Field::status, "01");
    SendFileCommand(r, designator, {}, {Kind::Delete, RecordNumber(designator.mid(2, 6)), {}});
    if (rebuild)
        browser::ShowNewList();
}

void SendListingDelete(const QByteArray& designator, const QByteArray& spoolId, bool rebuild)
{
    hostlink::HostRequest r = FileCommandHeader("05", "03");
    r.Set(Field::Message, designator).Set(Field::status, "02");
    SendFileCommand(r, designator, {}, {Kind::ListingDelete, rt::RTrim(spoolId), {}});
    if (rebuild)
        browser::ShowNewSpoolFileList();
}

// Removes the first item of the server-user list whose text (trailing blanks cut) is the
// user, keeping the others with their tags and selections.
void RemoveServerUser(const QString& user)
{
    hostlink::ListPort& list = hostlink::UserStore().lstServerUser();
    const int count = list.ListCount();
    int gone = -1;
    for (int i = 1; i <= count; ++i)
        if (rt::RTrim(list.List(i)) == user) {
            gone = i;
            break;
        }
    if (gone < 0)
        return;
    QStringList items, tags;
    std::vector<bool> selected;
    for (int i = 1; i <= count; ++i) {
        if (i == gone)
            continue;
        items << list.List(i);
        tags << (list.ListItemHasTag(i) ? list.ListItemTag(i) : QString());
        selected.push_back(list.Selected(i));
    }
    list.LoadListAndTags(items, tags);
    for (int i = 1; i <= int(selected.size()); ++i)
        list.SetSelected(i, selected[size_t(i - 1)]);
}

// Step by step, so that each step of the reload is one step of the caller's handler: the
// one-file road runs them under its own guard, the many-file road under the general one.
void RefreshAfterDelete(CommandWindow& w, const QString& user,
                        const std::function<bool(int32_t line, const std::function<void()>& step)>& run)
{
    bool left = false;
    if (!run(91, [] { browser::CompactRemovedFiles(); }))
        return;
    if (!run(92, [&] {
            const auto& files = hostlink::HostLink().gPrintFiles;
            for (size_t i = 1; i < files.size() && !left; ++i)
                left = rt::RTrim(rt::FromCp1252(files[i].User())) == user;
        }))
        return;
    // The user leaves the list of loaded users only when none of their files is left.
    if (!run(93, [&] {
            if (!left)
                RemoveServerUser(user);
        }))
        return;
    if (!run(94, [] {
            if (State().seams.RefreshFiles)
                State().seams.RefreshFiles(true);
        }))
        return;
    run(95, [&] { w.UpdateMenuAndToolbars(0); });
}

// Sends the make ready of the row's file, which shows as ready at once.
void MakeRowReady(const QByteArray& cellNumber, const QByteArray& designator)
{
    hostlink::HostRequest r = FileCommandHeader("05", "04");
    r.Set(Field::Message, designator).Set(Field::status, "01");
    const QByteArray number = RecordNumber(cellNumber);
    SendFileCommand(r, designator, {}, {Kind::Ready, number, {}});
    MakeFileReady(number);
}

}  // namespace

void DeletePrintFile()
{
    errortrap::TraceFrame frame(QStringLiteral("modMain"), QStringLiteral("Sub DeletePrintFile"), QStringLiteral("()"));
    // Up to the choice of road, and the reload after several files, errors go to the
    // general handler; 790 is passed over.
    frame.Filter(790, errortrap::ErrorFilter::ClearAndGoOn);
    CommandWindow* w = Window();
    if (!w || Closing())
        return;
    int tab = 0;
    bool done = false;
    if (!frame.Do(1, [&] {
            tab = w->Tab();
            done = tab == 0 && hostlink::HostLink().gShownPrintFiles.size() <= 1;
            if (!done && (tab == 0 || tab == 1) && !w->DeleteAllowed()) {
                w->SetStatusMess(QStringLiteral("You may not delete these files."), 2, 5);
                done = true;
            }
        }) || done)
        return;
    QString user;
    if (!frame.Do(2, [&] { user = rt::RTrim(Cell(w->Grid(0), CurrentRow(w->Grid(0)), 14)); }))
        return;
    if (tab == 2) {
        if (frame.Do(3, [] { DeleteLocalFile(); }))
            frame.Do(4, [&] { w->UpdateMenuAndToolbars(0); });
        return;
    }
    if (tab != 1 && tab != 0)
        return;
    int32_t count = 0;
    if (!frame.Do(5, [&] { count = TotalUserFilesSelected(); }) || count == -1)
        return;
    if (count >= 2) {
        if (!frame.Do(6, [] { DeleteMultiplePrintFiles(); }) || Closing())
            return;
        RefreshAfterDelete(*w, user, [&](int32_t line, const std::function<void()>& step) { return frame.Do(line, step); });
        return;
    }
    Guarded(QStringLiteral("DeletePrintFile"), QStringLiteral(". "), [&] {
        controls::ZRVDataGrid* grid = w->Grid(tab);
        const int row = CurrentRow(grid);
        if (tab == 1) {
            const QByteArray id = CellBytes(grid, row, 4);
            if (hostlink::HostLink().gShownSpoolFiles.size() <= 1 || rt::Trim(id).isEmpty())
                return;
            if (InCreateMode(grid, row)) {
                CreateModeMessage();
                return;
            }
            const QByteArray designator = ListingDesignator(id);
            Add_History_Line(QStringLiteral("Deleted spool file:") + rt::FromCp1252(designator));
            SendListingDelete(designator, id, true);
        } else {
            const QByteArray number = CellBytes(grid, row, 7);
            if (rt::Trim(number).isEmpty())
                return;
            // Taken before the question, which lets events run (the close among them).
            const QByteArray designator = ReportDesignator(number, CellBytes(grid, row, 15));
            if (!ReadyForDelete(Cell(grid, row, 4), number) && (!AskDeleteNotReady() || Closing()))
                return;
            Add_History_Line(QStringLiteral("Deleted TOLQA file:") + rt::FromCp1252(designator));
            SendReportDelete(designator, true);
        }
        // Any error here ends the procedure through the guard.
        RefreshAfterDelete(*w, user, [](int32_t, const std::function<void()>& step) {
            step();
            return true;
        });
    });
}

void DeleteMultiplePrintFiles()
{
    errortrap::TraceFrame frame(QStringLiteral("modMain"), QStringLiteral("Sub DeleteMultiplePrintFiles"),
                                QStringLiteral("()"));
    CommandWindow* w = Window();
    if (!w || Closing())
        return;
    // Answers that come while a question stands show in the rows once the walk is over.
    const hostlink::ListedFiles::Hold hold;
    Guarded(QStringLiteral("DeleteMultiplePrintFiles"), QStringLiteral(": "), [&] {
        const int tab = w->Tab();
        controls::ZRVDataGrid* grid = w->Grid(tab);
        for (int row = RowTotal(grid) - 1; row >= 1; --row) {
            if (Cell(grid, row, 3) != QLatin1String("Y"))
                continue;
            if (tab == 0) {
                const QByteArray number = CellBytes(grid, row, 7);
                if (rt::Trim(number).isEmpty())
                    continue;
                // Taken before the question: the rows may be listed anew while it stands.
                const QByteArray designator = ReportDesignator(number, CellBytes(grid, row, 15));
                if (Cell(grid, row, 4) == QLatin1String("N") || hostlink::Listed().ReadyAwaited(RecordNumber(number))) {
                    const bool yes = AskDeleteNotReady();
                    // The question let events run: once the close has begun no more deletes go.
                    if (Closing())
                        return;
                    if (!yes)
                        continue;
                }
                Add_History_Line(QStringLiteral("Deleted TOLQA file:") + rt::FromCp1252(designator));
                SendReportDelete(designator, false);
            } else {
                const QByteArray id = CellBytes(grid, row, 4);
                if (rt::Trim(id).isEmpty())
                    continue;
                if (tab == 1 && InCreateMode(grid, row)) {
                    CreateModeMessage();
                    if (Closing())
                        return;
                    continue;
                }
                const QByteArray designator = ListingDesignator(id);
                Add_History_Line(QStringLiteral("Deleted spool file:") + rt::FromCp1252(designator));
                SendListingDelete(designator, id, false);
            }
        }
        if (tab == 0)
            browser::ShowNewList();
        else
            browser::ShowNewSpoolFileList();
    });
}

void MakeFileReady(const QByteArray& strFileNum)
{
    errortrap::TraceFrame frame(QStringLiteral("modMain"), QStringLiteral("Sub MakeFileReady"),
                                [&] { return errortrap::TraceArgs().Value("strFileNum", strFileNum).Text(); });
    // The lists show it ready while its make ready is awaited or done.
    frame.Do(1, [&] { browser::ShowReportFile(RecordNumber(strFileNum)); });
}

void MakePrintFileReady()
{
    errortrap::TraceFrame frame(QStringLiteral("modMain"), QStringLiteral("Sub MakePrintFileReady"),
                                QStringLiteral("()"));
    CommandWindow* w = Window();
    if (!w || Closing())
        return;
    // Up to the choice of the file, errors go to the general handler; from there on the
    // command's own handler ends it.
    int32_t count = 0;
    if (!frame.Do(1, [&] { count = TotalUserFilesSelected(); }) || count == -1)
        return;
    if (count >= 2) {
        frame.Do(2, [] { MakeReadyMultiplePrintFiles(); });
        return;
    }
    // The question and the error window let events run: the window is looked up again.
    w = Window();
    if (!w || Closing())
        return;
    controls::ZRVDataGrid* grid = nullptr;
    int row = 0;
    QByteArray number;
    bool ready = true;
    if (!frame.Do(3, [&] {
            grid = w->Grid(w->Tab());
            row = CurrentRow(grid);
            number = CellBytes(grid, row, 7);
            ready = Cell(grid, row, 4) == QLatin1String("Y") || rt::Trim(number).isEmpty();
        }) ||
        ready)
        return;
    Guarded(QStringLiteral("MakePrintFileReady"), QStringLiteral(". "), [&] {
        const QByteArray designator = ReportDesignator(number, CellBytes(grid, row, 15));
        Add_History_Line(QStringLiteral("Make Ready TOLQA file:") + rt::FromCp1252(designator));
        MakeRowReady(number, designator);
    });
}

void MakeReadyMultiplePrintFiles()
{
    errortrap::TraceFrame frame(QStringLiteral("modMain"), QStringLiteral("Sub MakeReadyMultiplePrintFiles"),
                                QStringLiteral("()"));
    CommandWindow* w = Window();
    if (!w || Closing())
        return;
    const hostlink::ListedFiles::Hold hold;
    Guarded(QStringLiteral("MakeReadyMultiplePrintFiles"), QStringLiteral(": "), [&] {
        controls::ZRVDataGrid* grid = w->Grid(w->Tab());
        for (int row = RowTotal(grid) - 1; row >= 1; --row) {
            if (Cell(grid, row, 3) != QLatin1String("Y") || Cell(grid, row, 4) != QLatin1String("N") ||
                Cell(grid, row, 17) != QLatin1String("Exists"))
                continue;
            const QByteArray number = CellBytes(grid, row, 7);
            if (rt::Trim(number).isEmpty())
                continue;
            const QByteArray designator = ReportDesignator(number, CellBytes(grid, row, 15));
            Add_History_Line(QStringLiteral("Make spool file Ready:") + rt::FromCp1252(designator));
            MakeRowReady(number, designator);
        }
        browser::ShowNewList();
    });
}

}  // namespace hostfiles
