/*
 * Gives the file commands bounds-checked grid access, the choice of the current tab's grid, an
 * error guard and the way to the host link. A command builds its request from FileCommandHeader,
 * adds its own fields and passes it to SendFileCommand, whose error 91 Guarded turns into a status
 * line. Grid helpers accept a null grid, so TabGrid's result can go straight into them.
 */
#include "hostfiles/Internal.h"

#include "hostfiles/HostFilesState.h"

#include "hostlink/CSocketPVRT.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostRequest.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/shell/MsgBox.h"
#include "platform/socket/SocketMgr.h"
#include "util/Status.h"
#include "util/UtilState.h"

#include <QByteArray>
#include <QString>
#include <exception>
#include <utility>

namespace hostfiles {

namespace {
bool HasCell(const controls::ZRVDataGrid* grid, int row, int column)
{
    // Row 0 and column 0 are refused, and the totals are exclusive bounds: with a RowTotal of 6,
    // rows 1 to 5 pass.
    return grid && row >= 1 && row < grid->RowTotal() && column >= 1 && column < grid->ColumnTotal();
}
}  // namespace

QString Cell(const controls::ZRVDataGrid* grid, int row, int column)
{
    return HasCell(grid, row, column) ? grid->CellText(row, column) : QString();
}

QByteArray CellBytes(const controls::ZRVDataGrid* grid, int row, int column)
{
    return HasCell(grid, row, column) ? grid->CellValue(row, column) : QByteArray();
}

int RowTotal(const controls::ZRVDataGrid* grid) { return grid ? grid->RowTotal() : 0; }

int CurrentRow(const controls::ZRVDataGrid* grid) { return grid ? grid->ActiveRow() : 0; }

void SetCell(controls::ZRVDataGrid* grid, int row, int column, const QString& text)
{
    if (HasCell(grid, row, column))
        grid->SetCellText(row, column, text);
}

int TabGridIndex()
{
    CommandWindow* w = Window();
    if (!w)
        return -1;
    switch (w->Tab()) {
    case 0: return 0;
    case 1: return 1;
    case 2: return w->FileTypeOption() == 1 ? 2 : 3;
    case 3: return 3;
    default: return -1;
    }
}

controls::ZRVDataGrid* TabGrid()
{
    const int index = TabGridIndex();
    // Null has three sources: no window, a tab without a grid, or a window that has no such grid.
    return index >= 0 && Window() ? Window()->Grid(index) : nullptr;
}

bool Guarded(const QString& name, const QString& separator, const std::function<void()>& body)
{
    try {
        body();
        // Reached only when the body did not throw; an exception of a type not caught below still
        // leaves this function.
        return true;
    } catch (const rt::RuntimeError& e) {
        // An error raised without a description is reported with the standard text of its number.
        util::Add_status(1, QStringLiteral("ERROR in ") + name + separator +
                                (e.Description().isEmpty() ? rt::ErrorText(e.Number()) : e.Description()));
    } catch (const std::exception& e) {
        util::Add_status(1, QStringLiteral("ERROR in ") + name + separator + QString::fromUtf8(e.what()));
    }
    return false;
}

hostlink::HostRequest FileCommandHeader(const QByteArray& cmd, const QByteArray& option)
{
    hostlink::HostRequest r;
    r.Set(sockets::Field::Task_App, "VOSK")
        .Set(sockets::Field::Task_Module, "TOLQA")
        .Set(sockets::Field::Task_Task, "GENERAL")
        .Set(sockets::Field::cmd, cmd)
        .Set(sockets::Field::OptionIn, option);
    return r;
}

bool AskDeleteNotReady()
{
    // Any answer but OK counts as no.
    return shell::MsgBox(QStringLiteral("Do you want to delete an TOLQA print file that isn't ready?\r\nThe system may "
                                        "still be building the file."),
                         shell::OKCancel, QStringLiteral("Delete File")) == shell::ResultOK;
}

void SendFileCommand(const hostlink::HostRequest& request, const QByteArray& designator,
                     AnswerHandler onAnswer, const hostlink::FileChange& change)
{
    hostlink::CSocketPVRT* link = hostlink::gSocketPVRT;
    if (!link)
        throw rt::RuntimeError(91, QStringLiteral("hostfiles"), QStringLiteral("The host link is not connected."));
    link->SendFileCommand(request, designator, std::move(onAnswer), change);
}

// Padding alone never shortens, so the cut follows it: "4711" gains two blanks, "12345678" becomes
// "123456".
QByteArray RecordNumber(const QByteArray& number) { return number.leftJustified(6, ' ').left(6); }

bool ReadyForDelete(const QString& readyCell, const QByteArray& number)
{
    // A "Y" in either case is not enough: while a make ready for that number is still awaited this
    // is false.
    return readyCell.toUpper() == QLatin1String("Y") && !hostlink::Listed().ReadyAwaited(RecordNumber(number));
}

}  // namespace hostfiles
