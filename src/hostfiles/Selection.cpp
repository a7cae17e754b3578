// Counting the rows chosen for an action, after widening a choice on the report grid to
// the whole job by the standing answer or the user's.

#include "hostfiles/HostFiles.h"
#include "hostfiles/HostFilesState.h"
#include "hostfiles/Internal.h"

#include "errortrap/TraceFrame.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/runtime/Strings.h"

#include <QSet>
#include <QString>
#include <cstdint>

namespace hostfiles {

namespace {

constexpr uint32_t kChosenColor = 65280;

void Mark(controls::ZRVDataGrid* grid, int row)
{
    SetCell(grid, row, 3, QStringLiteral("Y"));
    if (grid && row >= 1 && row < grid->RowTotal())
        grid->SetRowColor(row, kChosenColor);
}

bool Candidate(const controls::ZRVDataGrid* grid, int row)
{
    return Cell(grid, row, 3) == QLatin1String("Y") && Cell(grid, row, 17) == QLatin1String("Exists") &&
           Cell(grid, row, 4) == QLatin1String("Y");
}

QString Norm(const controls::ZRVDataGrid* grid, int row, int column)
{
    return rt::Trim(Cell(grid, row, column)).toUpper();
}

// Marks every row of the job that is not chosen yet.
void MarkJob(controls::ZRVDataGrid* grid, int rows, const QString& job)
{
    for (int r = 1; r < rows; ++r)
        if (Cell(grid, r, 9) == job && Cell(grid, r, 3) != QLatin1String("Y"))
            Mark(grid, r);
}

// False when the user cancelled.
bool Widen(CommandWindow& w, controls::ZRVDataGrid* grid)
{
    QSet<QString> noSet;  // jobs answered 4 in this call
    const int rows = RowTotal(grid);
    int32_t& standing = w.JobFileSelection();
    for (int s = 1; s < rows; ++s) {
        if (!Candidate(grid, s))
            continue;
        const QString job = Cell(grid, s, 9);
        bool nextS = false;
        for (int o = 1; o < rows && !nextS; ++o) {
            if (o == s || Cell(grid, o, 9) != job || Cell(grid, o, 3) == QLatin1String("Y"))
                continue;
            if (standing == 5) {
                nextS = true;
                break;
            }
            if (standing == 0) {
                MarkJob(grid, rows, job);
                continue;
            }
            if (standing == 4 && noSet.contains(job)) {
                nextS = true;
                break;
            }
            const JobFilesAnswer answer = State().seams.AskJobFiles
                                              ? State().seams.AskJobFiles(QStringLiteral("Job# ") + job +
                                                                          QStringLiteral("  File# ") + Cell(grid, s, 7))
                                              : JobFilesAnswer{false, 2};
            // The question let events run: a close begun meanwhile cancels the command.
            if (answer.cancelled || Closing())
                return false;
            standing = answer.selection;
            switch (answer.selection) {
            case 0:
            case 1: MarkJob(grid, rows, job); break;
            case 2: return true;  // the widening ends here; the count follows
            case 4:
                noSet.insert(job);
                nextS = true;
                break;
            default: nextS = true; break;  // 3 and 5
            }
        }
    }
    return true;
}

bool Counted(int gridIndex, const controls::ZRVDataGrid* grid, int row)
{
    const int columns = grid ? grid->ColumnTotal() - 1 : 0;
    if (Norm(grid, row, 3) != QLatin1String("Y"))
        return false;
    switch (gridIndex) {
    case 0:
        return columns >= 17 && Norm(grid, row, 17) == QLatin1String("EXISTS") &&
               Norm(grid, row, 4) == QLatin1String("Y");
    case 1: return columns >= 11 && Norm(grid, row, 11) == QLatin1String("READY");
    default: return columns >= 3;
    }
}

}  // namespace

int32_t TotalUserFilesSelected()
{
    errortrap::TraceFrame frame(QStringLiteral("modMain"), QStringLiteral("Function TotalUserFilesSelected"),
                                QStringLiteral("()"));
    // Errors of the grid and the question window numbered 4500 and 4501 stay quiet: the
    // result stored so far is the answer.
    frame.Filter(4500, errortrap::ErrorFilter::ClearAndLeave).Filter(4501, errortrap::ErrorFilter::ClearAndLeave);
    int32_t result = 0;
    bool cancelled = false;
    if (!frame.Do(1, [&] {
            CommandWindow* w = Window();
            if (w && w->Tab() == 0 && !Widen(*w, w->Grid(0))) {
                cancelled = true;
                result = -1;
            }
        }) ||
        cancelled)
        return result;
    frame.Do(2, [&] {
        // The question lets events run: the window is looked up again.
        CommandWindow* w = Window();
        const int index = TabGridIndex();
        if (!w || index < 0)
            return;
        const controls::ZRVDataGrid* grid = w->Grid(index);
        const int rows = RowTotal(grid);
        int32_t count = 0;
        for (int r = 1; r < rows; ++r)
            if (Counted(index, grid, r))
                ++count;
        result = count;
    });
    return result;
}

void SetSelectedForPrintLine()
{
    errortrap::TraceFrame frame(QStringLiteral("modMain"), QStringLiteral("Sub SetSelectedForPrintLine"),
                                QStringLiteral("()"));
    frame.Do(1, [] {
        const int index = TabGridIndex();
        if (index < 0)
            return;
        controls::ZRVDataGrid* grid = Window()->Grid(index);
        Mark(grid, CurrentRow(grid));
    });
}

}  // namespace hostfiles
