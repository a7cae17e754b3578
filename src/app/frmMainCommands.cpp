// The main window's commands: the Options, View and Help menus and the two pop-up menus.

#include "app/AppState.h"
#include "app/CommandSeams.h"
#include "app/TreeLook.h"
#include "app/frmMain.h"
#include "about/frmAbout.h"
#include "errortrap/TraceFrame.h"
#include "hostlink/HostLinkGlobals.h"
#include "platform/controls/Form.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/controls/ZRVChoiceControls.h"
#include "platform/controls/ZRVListControls.h"
#include "platform/controls/ZRVTextBox.h"
#include "platform/runtime/Events.h"
#include "platform/runtime/Strings.h"
#include "platform/shell/MsgBox.h"
#include "session/ModHelpMenu.h"
#include "session/SessionSeam.h"
#include "session/ZRVClass.h"
#include "ui/Capture.h"
#include "util/Status.h"

#include <QAction>
#include <QString>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>

namespace app {

namespace {

const QString kMainCommandsForm = QStringLiteral("TolqafrmMain");

// Holds a busy mark for as long as a command runs; every road out clears it, the error
// handler's "leave" included.
class Mark {
public:
    explicit Mark(bool& flag) : flag_(flag) { flag_ = true; }
    ~Mark() { flag_ = false; }
    Mark(const Mark&) = delete;
    Mark& operator=(const Mark&) = delete;

private:
    bool& flag_;
};

errortrap::TraceFrame::ArgsRenderer IndexArgs(int Index)
{
    return [Index] { return errortrap::TraceArgs().Value("Index", Index).Text(); };
}

// The text of the cell in the grid's current row; empty while no data row is current or
// The local-copies tab shows the report-file copies (grid 2) while the File Type option is
// on its first choice, else the job-listing copies (grid 3).
int LocalCopiesGrid(const frmMain& w) { return w.ZRVOptionFileType()->Value() == 1 ? 2 : 3; }

int CurrentTab(const frmMain& w) { return w.SSTabItems()->currentIndex(); }

// The delete question; the caller holds the delete mark from before the question to the
// end, so a file cannot be opened meanwhile. "No" lets the events that came in during the
// question run while the mark still holds: a double click queued then opens nothing.
void AskAndDelete(errortrap::TraceFrame& frame, const QString& prompt, const QString& title)
{
    int answer = shell::ResultNo;
    if (!frame.Do(2, [&] { answer = shell::MsgBox(prompt, shell::YesNo, title); }))
        return;
    if (answer == shell::ResultYes)
        frame.Do(3, [] { Seams().DeletePrintFile(); });
    else
        frame.Do(4, [] { rt::DoEvents(); });
}

void PrintScreen(frmMain& w)
{
    ui::OutputPicture(ui::CaptureForm(&w), -1, -1, -1, -1, true, QString(), true);
}

void RunOption(frmMain& w, int Index)
{
    CommandSeams& s = Seams();
    switch (Index) {
    case 0: w.CloseAllFiles(); break;
    case 2: w.cmdRetrieve_Click(); break;
    case 3: w.cmdDelete_Click(); break;
    case 4: w.qcbPrint_Click(); break;
    case 5: s.RoutePrintFile(); break;
    case 6: s.PrintDownLoadFile(); break;
    case 7: s.PrintPDFFile(); break;
    case 8: s.SendFileToo(2, w.hWnd()); break;
    case 9: s.SendFileToo(3, w.hWnd()); break;
    case 10: s.SendFileToo(4, w.hWnd()); break;
    case 11: w.qcbGO_Click(); break;
    case 13: s.SetSelect(0); break;
    case 14: s.SetSelect(1); break;
    case 16: w.ShowUserFiles(); break;
    case 17: s.RefreshFiles(true); break;
    case 18: w.SetSearchMonths(); break;
    case 19: s.MakePrintFileReady(); break;
    case 20: s.ShowChangeTitle(); break;
    case 21: s.ShowChangeOwner(); break;
    case 22: s.ShowDownloadPDF(); break;
    case 24: PrintScreen(w); break;
    case 25: w.ClearSelection(); break;
    default: break;  // the separators
    }
}

}  // namespace

QString CurrentCell(const controls::ZRVDataGrid* grid, int column)
{
    const int row = grid->ActiveRow();
    if (row < 1 || row >= grid->RowTotal() || column < 1 || column >= grid->ColumnTotal())
        return {};
    return grid->CellText(row, column);
}

void frmMain::mnuOptions_Click(int Index)
{
    errortrap::TraceFrame frame(kMainCommandsForm, QStringLiteral("Sub mnuOptions_Click"), IndexArgs(Index));
    MainWindowGlobals& g = State();
    // A command chosen while another runs (its dialog, question or wait lets events in) is
    // dropped without a word.
    if (g.booOptionsBusy)
        return;
    Mark busy(g.booOptionsBusy);
    frame.Do(1, [&] { RunOption(*this, Index); });
}

void frmMain::mnuOptionAll_Click()
{
    errortrap::TraceFrame frame(kMainCommandsForm, QStringLiteral("Sub mnuOptionAll_Click"), QStringLiteral("()"));
    QAction* makeReady = mnuOptions(19);
    if (!frame.Do(1, [&] { makeReady->setEnabled(false); }))
        return;
    const int tab = CurrentTab(*this);
    int grid = -1;
    if (tab == 0 || tab == 1 || tab == 3)
        grid = tab;
    else if (tab == 2)
        grid = LocalCopiesGrid(*this);
    if (grid < 0)
        return;
    if (!frame.Do(2, [&] {
            makeReady->setText(QStringLiteral("Make line ") + QString::number(qdegItems(grid)->ActiveRow()) +
                               QStringLiteral(" 'Ready'"));
        }))
        return;
    if (tab != 0)
        return;
    frame.Do(3, [&] {
        // The ready column "R", compared exactly: a lone blank counts, a longer blank text does not.
        const QString ready = CurrentCell(qdegItems(0), 4);
        if (ready == QLatin1String("N") || ready == QLatin1String("E") || ready == QLatin1String(" "))
            makeReady->setEnabled(true);
    });
}

void frmMain::mnuView_Click(int Index)
{
    errortrap::TraceFrame frame(kMainCommandsForm, QStringLiteral("Sub mnuView_Click"), IndexArgs(Index));
    QTreeWidget* tree = trvMenu();
    QAction* item = mnuView(Index);
    frame.Do(1, [&] {
        switch (Index) {
        case 0: {
            // Plus and Minus stays checked, so Lines alternates between styles 7 and 3.
            const int plusMinus = mnuView(3)->isChecked() ? treelook::kPlusMinus : 0;
            const bool lines = !item->isChecked();
            treelook::SetStyle(tree, (lines ? treelook::kLines : 0) | plusMinus | treelook::kPictures);
            item->setChecked(lines);
            break;
        }
        case 1: {
            const bool roots = !item->isChecked();
            treelook::SetLineStyle(tree, roots ? treelook::kRootLines : treelook::kTreeLines);
            item->setChecked(roots);
            break;
        }
        case 2: {
            const bool hot = !item->isChecked();
            treelook::SetHotTracking(tree, hot);
            item->setChecked(hot);
            break;
        }
        case 4: treelook::ExpandAllBranches(tree); break;
        case 5: treelook::CollapseAllBranches(tree); break;
        default: break;
        }
    });
}

void frmMain::mnuPop_Click(int Index)
{
    errortrap::TraceFrame frame(kMainCommandsForm, QStringLiteral("Sub mnuPop_Click"), IndexArgs(Index));
    CommandSeams& s = Seams();
    switch (Index) {
    case 0: frame.Do(1, [&] { s.RetrievePrintFile(0, QString()); }); break;
    case 1:
        if (hostlink::HostLink().gbooJobListingsLoaded) {
            frame.Do(1, [&] {
                hostlink::HostLink().gbooJobListingOfRow = true;
                s.RetrievePrintFile(0, QString());
            });
        } else {
            // Job listings load on demand: choosing the signed-on user's own entry in the
            // user list loads them, as the user's own choice would. No file opens.
            frame.Do(1, [&] {
                const QString own = rt::RTrim(rt::Left(session::Session().strServerUserName(), 8));
                controls::ZRVDropList* users = ZRVDLUsers();
                const int count = users->ListCount();
                for (int i = 1; i <= count && i <= users->ListCount(); ++i)
                    if (rt::RTrim(users->List(i)) == own)
                        users->SetListIndex(i);
            });
        }
        break;
    case 2: frame.Do(1, [&] { s.RoutePrintFile(); }); break;
    case 3: frame.Do(1, [&] { s.PrintPrintFile(); }); break;
    case 5: {
        Mark deleting(State().gbooDeleteInProgress);
        int32_t selected = 0;
        if (!frame.Do(1, [&] { selected = s.TotalUserFilesSelected(); }))
            return;
        // No row marked, or the choice of a job's files cancelled (-1): the row's own file.
        AskAndDelete(frame,
                     selected >= 1 ? QStringLiteral("Really delete selected print files?")
                                   : QStringLiteral("Really delete print file?"),
                     QStringLiteral("Delete"));
        break;
    }
    case 6: frame.Do(1, [&] { s.MakePrintFileReady(); }); break;
    case 7: frame.Do(1, [&] { s.ShowChangeTitle(); }); break;
    case 8: frame.Do(1, [&] { s.ShowChangeOwner(); }); break;
    case 9: frame.Do(1, [&] { s.ShowDownloadPDF(); }); break;
    default: break;
    }
}

void frmMain::mnuPop2_Click(int Index)
{
    errortrap::TraceFrame frame(kMainCommandsForm, QStringLiteral("Sub mnuPop2_Click"), IndexArgs(Index));
    if (Index == 0)
        frame.Do(1, [] { Seams().ClearUserPrintFilesFromTree(State().gstrPopUpNodeKey); });
}

void frmMain::mnuHelpAbout_Click()
{
    errortrap::TraceFrame frame(kMainCommandsForm, QStringLiteral("Sub mnuHelpAbout_Click"), QStringLiteral("()"));
    frame.Do(1, [] {
        about::frmAbout& box = controls::FormInstance<about::frmAbout>();
        box.setWindowState(box.windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
        // Modeless and without an owner: the main window stays usable beside it.
        box.Show(false);
    });
}

void frmMain::mnuHelpKN_Click()
{
    if (session::ZRVClass* zrv = session::Zrv())
        zrv->HelpAddRequest(QStringLiteral("open"), QStringLiteral("printingreports"), QString(), QString());
}

// Every activation asks; the links are fetched and added on the first call of the run only.
void frmMain::LoadHelpLinks() { session::LoadHelpZRVMeta(mnuHelp()); }

void frmMain::cmdRetrieve_Click()
{
    errortrap::TraceFrame frame(kMainCommandsForm, QStringLiteral("Sub cmdRetrieve_Click"), QStringLiteral("()"));
    frame.Do(1, [] { Seams().RetrievePrintFile(0, QString()); });
}

void frmMain::cmdDelete_Click()
{
    errortrap::TraceFrame frame(kMainCommandsForm, QStringLiteral("Sub cmdDelete_Click"), QStringLiteral("()"));
    Mark deleting(State().gbooDeleteInProgress);
    AskAndDelete(frame, QStringLiteral("Really delete selected print files?"), QStringLiteral("Delete file(s)"));
}

void frmMain::qcbPrint_Click()
{
    errortrap::TraceFrame frame(kMainCommandsForm, QStringLiteral("Sub qcbPrint_Click"), QStringLiteral("()"));
    frame.Do(1, [] { Seams().PrintPrintFile(); });
}

void frmMain::qcbGO_Click()
{
    errortrap::TraceFrame frame(kMainCommandsForm, QStringLiteral("Sub qcbGO_Click"), QStringLiteral("()"));
    const int tab = CurrentTab(*this);
    int grid = -1;
    if (tab == 0 || tab == 1)
        grid = tab;
    else if (tab == 2)
        grid = LocalCopiesGrid(*this);
    if (grid < 0)
        return;
    frame.Do(1, [&] { Seams().GridOutput(qdegItems(grid), hostlink::HostLink().gPrintFileFolder); });
}

void frmMain::ClearSelection()
{
    switch (CurrentTab(*this)) {
    case 0:
        // Back to the signed-on user's own report files.
        hostlink::HostLink().gstrUserList.clear();
        Seams().ReloadOwnUserOnly();
        break;
    case 1:
        for (controls::ZRVDropList* filter : {zrvdlJobNumber(), zrvdlJobDate(), zrvdlJCLName(), zrvdlProgramName(),
                                              zrvdlJobTitle(), zrvdlReportComment()})
            filter->SetListIndex(-1);
        // Two changes: the second re-applies the filter even when the box was empty before.
        qtbSearchSTDLIST()->SetText(QStringLiteral("."));
        qtbSearchSTDLIST()->SetText(QString());
        break;
    default: break;
    }
}

}  // namespace app
