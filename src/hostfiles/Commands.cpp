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
#include <optional>
#include <set>
#include <vector>

namespace hostfiles {

namespace {

using sockets::Field;

// The ready mark of the file in the shown and the full list, so it survives a rebuild of
// the shown one.
void SetReadyInLists(const QByteArray& number, const QByteArray& ready)
{
    hostlink::HostLinkState& g = hostlink::HostLink();
    for (auto* list : {&g.gShownPrintFiles, &g.gPrintFiles})
        for (size_t i = 1; i < list->size(); ++i)
            if ((*list)[i].FileNum() == number)
                (*list)[i].SetReady(ready);
}

void CreateModeMessage()
{
    shell::MsgBox(QStringLiteral("Can't delete files that are in 'Create' mode"), shell::OKOnly,
                  QStringLiteral("Delete Spool File"));
}

bool InCreateMode(const controls::ZRVDataGrid* grid, int row)
{
    return rt::RTrim(Cell(grid, row, 11)).toUpper() == QLatin1String("CREATE");
}

// Whether a job listing of that spool file id is listed.
bool ListingListed(const QByteArray& spoolId)
{
    for (const hostlink::typSpoolFileEntry& e : hostlink::HostLink().gSpoolFiles)
        if (rt::RTrim(e.SpoolFileId()) == rt::RTrim(spoolId))
            return true;
    return false;
}

// The file leaves the lists before its request goes; `rebuild` (the one-file road) shows
// the list again in between.
void SendReportDelete(const QByteArray& designator, bool rebuild)
{
    hostlink::HostRequest r = FileCommandHeader("05", "03");
    r.Set(Field::Message, designator);
    const QByteArray number = designator.mid(2, 6);
    const std::optional<hostlink::typPrintFileEntry> record = ReportRecord(number);
    browser::RemoveDeleted(number);
    r.Set(Field::status, "01");
    if (rebuild)
        browser::ShowNewList();
    SendFileCommand(r, designator, DeleteTakenBack(record));
}

void SendListingDelete(const QByteArray& designator, const QByteArray& spoolId, bool rebuild)
{
    hostlink::HostRequest r = FileCommandHeader("05", "03");
    r.Set(Field::Message, designator);
    std::optional<hostlink::typSpoolFileEntry> record;
    for (const hostlink::typSpoolFileEntry& e : hostlink::HostLink().gSpoolFiles)
        if (rt::RTrim(e.SpoolFileId()) == rt::RTrim(spoolId) && !rt::Trim(spoolId).isEmpty()) {
            record = e;
            break;
        }
    browser::RemoveDeletedSpoolFile(spoolId);
    r.Set(Field::status, "02");
    if (rebuild)
        browser::ShowNewSpoolFileList();
    SendFileCommand(r, designator, [record, spoolId](const QByteArray&, bool accepted, bool late) {
        if (!record)
            return;
        if (!accepted) {
            browser::RestoreDeletedSpoolFile(*record);
        } else if (late && ListingListed(spoolId)) {
            // Deleted after all: it leaves the list again.
            browser::RemoveDeletedSpoolFile(spoolId);
            browser::ShowNewSpoolFileList();
        }
    });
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

// The ready mark of a file in the records and on its row: a refused make ready takes it
// back, one the host accepted late puts it again.
void ShowReady(const QByteArray& number, const QByteArray& ready)
{
    SetReadyInLists(number, ready);
    CommandWindow* w = Window();
    if (!w)
        return;
    controls::ZRVDataGrid* grid = w->Grid(0);
    const QString text = ready == "F" ? QStringLiteral("Y") : ready == "E" ? QStringLiteral("E") : QStringLiteral("N");
    for (int row = 1; row < RowTotal(grid); ++row)
        if (CellBytes(grid, row, 7) == rt::RTrim(number))
            SetCell(grid, row, 4, text);
}

QByteArray ReadyOf(const QByteArray& number)
{
    const auto& shown = hostlink::HostLink().gShownPrintFiles;
    for (size_t i = 1; i < shown.size(); ++i)
        if (shown[i].FileNum() == number)
            return shown[i].Ready();
    return QByteArrayLiteral(" ");
}

// Marks the row and the file's records ready at once and sends the make ready; a refusal
// takes the mark back.
void MakeRowReady(controls::ZRVDataGrid* grid, int row, const QByteArray& cellNumber, const QByteArray& designator)
{
    hostlink::HostRequest r = FileCommandHeader("05", "04");
    r.Set(Field::Message, designator).Set(Field::status, "01");
    const QByteArray number = RecordNumber(cellNumber);
    const QByteArray oldReady = ReadyOf(number);
    SetCell(grid, row, 4, QStringLiteral("Y"));
    MakeFileReady(number);
    State().readyUnanswered.insert(number);
    SendFileCommand(r, designator, [number, oldReady](const QByteArray&, bool accepted, bool late) {
        if (late) {
            // Made ready after all: the file shows ready again.
            ShowReady(number, "F");
            return;
        }
        std::multiset<QByteArray>& waiting = State().readyUnanswered;
        if (const auto it = waiting.find(number); it != waiting.end())
            waiting.erase(it);
        if (!accepted)
            ShowReady(number, oldReady);
    });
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
                if (Cell(grid, row, 4) == QLatin1String("N") || ReadyUnanswered(number)) {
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
    frame.Do(1, [&] { SetReadyInLists(strFileNum, "F"); });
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
        MakeRowReady(grid, row, number, designator);
    });
}

void MakeReadyMultiplePrintFiles()
{
    errortrap::TraceFrame frame(QStringLiteral("modMain"), QStringLiteral("Sub MakeReadyMultiplePrintFiles"),
                                QStringLiteral("()"));
    CommandWindow* w = Window();
    if (!w || Closing())
        return;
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
            MakeRowReady(grid, row, number, designator);
        }
        browser::ShowNewList();
    });
}

}  // namespace hostfiles
