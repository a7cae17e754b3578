// Masks and columns made from the text marked in the report.
#include "designer/frmReport.h"

#include "designer/DesignerCells.h"
#include "designer/frmAskGroupAndLine.h"
#include "designer/frmMakeMask.h"
#include "errortrap/TraceFrame.h"
#include "extract/ZRVMask.h"
#include "platform/controls/Form.h"

#include "platform/controls/ZRVDataGrid.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Numbers.h"
#include "platform/runtime/Strings.h"
#include "platform/shell/MsgBox.h"
#include "viewer/rtbView.h"

#include <QApplication>
#include <QPointer>
#include <QTabWidget>
#include <algorithm>
#include <cmath>

namespace designer {

namespace {

// A cell holding a whole number, and that number.
bool WholeNumber(const QByteArray& cell, double& value)
{
    if (!rt::IsNumeric(cell))
        return false;
    value = rt::Val(cell);
    // Infinity equals its own floor and would pass the second test alone, so the finite test has
    // to stand beside it.
    return std::isfinite(value) && value == std::floor(value);
}

// The editor's line for a mask at its report columns: the mask after Begin - 1 blanks, in
// a line of 300. Begin is kept to the line and the line cut at its end, so no cell value
// stops the editor from opening; cells without whole numbers place nothing.
QString MaskLine(const QString& mask, const QByteArray& beginCell, const QByteArray& endCell)
{
    constexpr int kLine = frmMakeMask::kLineColumns;
    double begin = 0;
    double end = 0;
    // The begin cell is compared with the exact text "0", which stands for a mask without a place.
    // Such a row still gets a full line of blanks, so the editor receives a line in every case.
    if (rt::Trim(mask).isEmpty() || beginCell == "0" || !WholeNumber(beginCell, begin) || !WholeNumber(endCell, end))
        return QString(kLine, QLatin1Char(' '));
    // The clamp works on the double before the cast, because a cell such as 1E12 does not fit an
    // int and the conversion would be undefined.
    const int first = int(std::clamp(begin, 1.0, double(kLine)));
    const int trailing = int(std::clamp(kLine - end, 0.0, double(kLine)));
    // With a line of 300, a mask "##" at columns 5 to 6 gives 4 blanks, the mask and 294 blanks. A
    // mask that runs beyond the last column loses its tail to the cut.
    return (QString(first - 1, QLatin1Char(' ')) + mask + QString(trailing, QLatin1Char(' '))).left(kLine);
}

}  // namespace

// Opens the mask editor on one row of the group grid and, when it returns a mask, writes the mask
// text and both columns back together, so cells 4, 6 and 7 keep describing the same stretch of the
// report. ColumnNumber goes to the trace alone.
void frmReport::UpdateMask(int32_t RowNumber, int32_t ColumnNumber)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub UpdateMask"), [&] {
        return errortrap::TraceArgs().Value("RowNumber", RowNumber).Value("ColumnNumber", ColumnNumber).Text();
    });
    frame.Do(1, [&] {
        controls::ZRVDataGrid* groups = qgrdSpecifications(0);
        // Data rows start at 1 and RowTotal lies one past the last of them, so row 0 and a row
        // beyond the grid are both left alone.
        if (RowNumber < 1 || RowNumber >= groups->RowTotal())
            return;
        const QByteArray old = groups->CellValue(RowNumber, 4);
        frmMakeMask& editor = frmMakeMask::Instance(this);
        editor.SetString(
            MaskLine(rt::FromCp1252(old), groups->CellValue(RowNumber, 6), groups->CellValue(RowNumber, 7)));
        editor.SetCaption(groups->CellText(RowNumber, 1));
        // The designer and the editor can each go away while the editor is shown. The guarded
        // pointers turn null then, where the plain references would dangle.
        QPointer<frmReport> self(this);
        QPointer<frmMakeMask> shown(&editor);
        editor.Show(true);
        // The shared pointer is taken before CloseMe, so the mask stays alive for the writes below
        // whatever closing does to the editor.
        const std::shared_ptr<extract::ZRVMask> mask = shown ? shown->Mask() : nullptr;
        if (shown)
            shown->CloseMe();
        // The designer unloaded meanwhile (it lives on until no procedure uses it): nothing
        // is stored.
        if (!controls::IsLoaded(self) || Closing())
            return;
        // No mask means the edit gave no result: the bytes read before the editor opened go back
        // into the cell, and the column cells are not touched.
        if (!mask) {
            groups->SetCellValue(RowNumber, 4, old);
            return;
        }
        groups->SetCellText(RowNumber, 4, mask->Mask());
        groups->SetCellText(RowNumber, 6, QString::number(mask->BeginColumn()));
        groups->SetCellText(RowNumber, 7, QString::number(mask->EndColumn()));
    });
}

// Acts just while the first tab is in front, since the row it edits belongs to that tab's grid
// index 0. The upper and lower row limits are left to UpdateMask.
void frmReport::MaskEdit()
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub MaskEdit"));
    frame.Do(1, [&] {
        if (SSTab1_->currentIndex() != 0)
            return;
        controls::ZRVDataGrid* groups = qgrdSpecifications(0);
        if (IsRowEmpty(groups->ActiveRow(), 4))
            return;
        UpdateMask(groups->ActiveRow(), groups->ActiveColumn());
    });
}

// The control gives Cp1252 bytes, one for each character, so a marked column stays one character
// in the mask and the text's length agrees with its column range.
QString frmReport::MarkedText() const { return rt::FromCp1252(rtbReport_->SelText()); }

// True tells the caller to stop, and the user has by then been told, so callers simply return. The
// limit of 32767 is also the largest column that AddToMask can read back into its 16-bit values.
bool frmReport::MarkedPastLastColumn()
{
    if (!pastLastColumn_)
        return false;
    QApplication::beep();
    DisplayMessage(QStringLiteral("The place marked is past column %1, the last column a mask or a column can hold.")
                       .arg(INT16_MAX));
    return true;
}

// Replaces each character by exactly one other, so the mask is as long as the marked text and its
// columns still fit: "AB-12 3" becomes "@@-##~#".
QString frmReport::CreateGeneralMask(const QString& pstrMask)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Function CreateGeneralMask"), [&] {
        return errortrap::TraceArgs().Value("pstrMask", pstrMask).Text();
    });
    QString result{};
    frame.Do(1, [&] {
        // The placeholders #, @ and ~ are absent from this set, so one found in the report text
        // turns into @ like a letter and is not taken for a digit or a blank. Characters such as +
        // and the comma become @ as well.
        static const QString kKept = QStringLiteral("!$%^&*()-{}|[]\\:/.");
        QString mask;
        mask.reserve(pstrMask.size());
        for (QChar c : pstrMask) {
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                mask += QLatin1Char('#');
            else if (c == QLatin1Char(' '))
                mask += QLatin1Char('~');
            else if (kKept.contains(c))
                mask += c;
            else
                mask += QLatin1Char('@');
        }
        result = mask;
    });
    return result;
}

// Judges by the text alone: a mask is raw when it holds none of the three placeholders. An empty
// mask is therefore raw, and so is a general mask made purely of kept punctuation, such as "--".
bool frmReport::IsMaskRaw(const QString& pstrMask)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Function IsMaskRaw"), [&] {
        return errortrap::TraceArgs().Value("pstrMask", pstrMask).Text();
    });
    bool result{};
    frame.Do(1, [&] {
        result = !pstrMask.contains(QLatin1Char('#')) && !pstrMask.contains(QLatin1Char('@')) &&
                 !pstrMask.contains(QLatin1Char('~'));
    });
    return result;
}

// True means the marked piece must not be added. Only an end of the piece lying strictly inside
// the row's range counts: against 10 to 20, a piece at 15 to 25 is caught here, while one at 5 to
// 25 or 20 to 25 passes and is stopped by the negative gap in AddToMask.
bool frmReport::CheckForOverlapInCurrentMask(int32_t plngRow)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Function CheckForOverlapInCurrentMask"), [&] {
        return errortrap::TraceArgs().Value("plngRow", plngRow).Text();
    });
    bool result{};
    frame.Do(1, [&] {
        controls::ZRVDataGrid* groups = qgrdSpecifications(0);
        // A row outside the grid is reported as an overlap, which keeps AddMarkedText from
        // reaching AddToMask with it; AddToMask does not check the row itself.
        if (plngRow < 1 || plngRow >= groups->RowTotal()) {
            result = true;
            return;
        }
        const QByteArray beginCell = groups->CellValue(plngRow, 6);
        const QByteArray endCell = groups->CellValue(plngRow, 7);
        // A range that is no range cannot take a piece.
        if (!rt::IsNumeric(beginCell) || !rt::IsNumeric(endCell)) {
            result = true;
            return;
        }
        const double begin = rt::Val(beginCell);
        const double end = rt::Val(endCell);
        const int s = mintBeginCol;
        const int e = mintEndCol;
        result = (begin < s && s < end) || (begin < e && e < end);
    });
    return result;
}

// Joins a piece to the row's mask in front, behind, or as its first content, filling the columns
// between with blanks so that each mask character stays over its report column. The cells are
// written after the gap tests, so a refused piece changes nothing.
void frmReport::AddToMask(const QString& pstrAdditionalMask, int32_t plngRow)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub AddToMask"), [&] {
        return errortrap::TraceArgs().Value("pstrAdditionalMask", pstrAdditionalMask).Value("plngRow", plngRow).Text();
    });
    frame.Do(1, [&] {
        controls::ZRVDataGrid* groups = qgrdSpecifications(0);
        const QByteArray beginCell = groups->CellValue(plngRow, 6);
        const QByteArray endCell = groups->CellValue(plngRow, 7);
        // A cell without a number counts as 0, and a row with 0 in both places is treated below as
        // having no range yet.
        const int16_t begin = rt::IsNumeric(beginCell) ? rt::CInt(rt::Val(beginCell)) : int16_t(0);
        const int16_t end = rt::IsNumeric(endCell) ? rt::CInt(rt::Val(endCell)) : int16_t(0);
        const QString old = groups->CellText(plngRow, 4);
        const int s = mintBeginCol;
        const int e = mintEndCol;
        QString mask;
        int newBegin = begin;
        int newEnd = end;
        if (s < begin) {
            // For a row at 10 to 12 and a piece at 5 to 6 the gap is 10 - 6 - 1 = 3, columns 7 to
            // 9. The joined mask has 2 + 3 + 3 = 8 characters and covers 5 to 12.
            const int gap = begin - e - 1;
            if (gap < 0)
                return;  // the piece reaches into the range: the row stays as it was
            mask = pstrAdditionalMask + QString(gap, QLatin1Char(' ')) + old;
            newBegin = s;
        } else if (begin != 0 || end != 0) {
            // For a row at 10 to 12 and a piece at 15 to 16 the gap is 15 - 12 - 1 = 2, columns 13
            // and 14, and the range grows to 10 to 16. A gap of 0 means the piece follows
            // directly.
            const int gap = s - end - 1;
            if (gap < 0)
                return;
            mask = old + QString(gap, QLatin1Char(' ')) + pstrAdditionalMask;
            newEnd = e;
        } else {
            // With no range to join to, the piece replaces whatever mask text the row held and
            // brings its own columns.
            mask = pstrAdditionalMask;
            newBegin = s;
            newEnd = e;
        }
        groups->SetCellText(plngRow, 5, IsMaskRaw(pstrAdditionalMask) ? QStringLiteral("No") : QStringLiteral("Yes"));
        groups->SetCellText(plngRow, 4, mask);
        groups->SetCellText(plngRow, 6, QString::number(newBegin));
        groups->SetCellText(plngRow, 7, QString::number(newEnd));
    });
}

// Returns the first row whose cells 2 to 4 are all empty, or 0 when there is none, which works as
// an answer because rows count from 1. A letter standing alone in cell 1 does not make a row
// taken.
int16_t frmReport::GetEmptySlotForGroup()
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Function GetEmptySlotForGroup"));
    int16_t result{};
    frame.Do(1, [&] {
        controls::ZRVDataGrid* groups = qgrdSpecifications(0);
        for (int row = 1; row <= kGroupRows; ++row)
            if (groups->CellValue(row, 2).isEmpty() && groups->CellValue(row, 3).isEmpty() &&
                groups->CellValue(row, 4).isEmpty()) {
                result = int16_t(row);
                return;
            }
        result = 0;
    });
    return result;
}

// Works like the group search, with 0 for a full grid, but here cell 1 counts too: a row holding
// nothing but its group is in use.
int16_t frmReport::GetEmptySlotForColumn()
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Function GetEmptySlotForColumn"));
    int16_t result{};
    frame.Do(1, [&] {
        controls::ZRVDataGrid* columns = qgrdSpecifications(1);
        for (int row = 1; row <= kColumnRows; ++row) {
            bool empty = true;
            // The loop ends at the first filled cell, so the flag stays true only when all four
            // were empty.
            for (int c = 1; c <= 4 && empty; ++c)
                empty = columns->CellValue(row, c).isEmpty();
            if (empty) {
                result = int16_t(row);
                return;
            }
        }
        result = 0;
    });
    return result;
}

// Gives the letter after the highest one in the group grid; the number passed in has no part in
// it. Gaps are not filled: with A and C in use the answer is D.
QString frmReport::GetLetterFromNum(int32_t plngNumber)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Function GetLetterFromNum"), [&] {
        return errortrap::TraceArgs().Value("plngNumber", plngNumber).Text();
    });
    QString result{};
    frame.Do(1, [&] {
        // An empty cell sorts below a single blank, so unused rows never replace this start value,
        // and a grid without letters leads to A.
        QString highest = QStringLiteral(" ");
        controls::ZRVDataGrid* groups = qgrdSpecifications(0);
        for (int row = 1; row <= kGroupRows; ++row) {
            const QString cell = groups->CellText(row, 1);
            if (QString::compare(cell, highest, Qt::CaseSensitive) > 0)
                highest = cell.left(1);
        }
        static const QString kFrom = QStringLiteral(" ABCDEFGHIJ");
        static const QString kTo = QStringLiteral("ABCDEFGHIJZ");
        // The same position in both strings pairs a letter with its successor: blank gives A, A
        // gives B, and J, the last, gives Z. A letter missing from the first string, Z among them,
        // gives a blank.
        const qsizetype at = kFrom.indexOf(highest.toUpper());
        result = at >= 0 && highest.size() == 1 ? kTo.mid(at, 1) : QStringLiteral(" ");
    });
    return result;
}

// Fills the first free group row with a mask and the marked columns. Both refusals, a place past
// the last column and a full grid, come before the first write, so no half-filled row is left
// behind.
void frmReport::PutGroupDataInGrid(const QString& pstrMask, bool pblnGeneralMask, bool pblnNoGroup)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub PutGroupDataInGrid"), [&] {
        return errortrap::TraceArgs()
            .Value("pstrMask", pstrMask)
            .Value("pblnGeneralMask", pblnGeneralMask)
            .Default("pblnNoGroup", "Boolean = False")
            .Text();
    });
    frame.Do(1, [&] {
        if (MarkedPastLastColumn())
            return;
        controls::ZRVDataGrid* groups = qgrdSpecifications(0);
        const int16_t row = GetEmptySlotForGroup();
        if (row == 0) {
            // A row past the 24th would be left out of every check, preset and sort.
            shell::MsgBox(QStringLiteral("There are no empty slots left in the group grid"), shell::OKOnly);
            return;
        }
        if (!pblnNoGroup)
            groups->SetCellText(row, 1, GetLetterFromNum(0));
        groups->SetCellText(row, 2, QStringLiteral("1"));
        groups->SetCellText(row, 3, QStringLiteral("Include"));
        groups->SetCellText(row, 4, pstrMask);
        groups->SetCellText(row, 5, pblnGeneralMask ? QStringLiteral("Yes") : QStringLiteral("No"));
        // Columns count from 1, so 0 is raised here before use. The end is mended second because
        // it borrows the corrected begin: 0 and 0 become 1 and 1. The members themselves change,
        // so later commands see the new values.
        if (mintBeginCol == 0)
            mintBeginCol = 1;
        groups->SetCellText(row, 6, QString::number(mintBeginCol));
        if (mintEndCol == 0)
            mintEndCol = mintBeginCol;
        groups->SetCellText(row, 7, QString::number(mintEndCol));
        groups->SetCurrentCell(row, 1);
    });
}

// Stores the marked columns just as they stand, so the caller has to check the marking first, as
// mnuColumnActionsColumnRange_Click does.
void frmReport::PutColumnDataInGrid(const QString& pstrGroup, int16_t pintLine)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub PutColumnDataInGrid"), [&] {
        return errortrap::TraceArgs().Value("pstrGroup", pstrGroup).Value("pintLine", pintLine).Text();
    });
    frame.Do(1, [&] {
        controls::ZRVDataGrid* columns = qgrdSpecifications(1);
        const int16_t row = GetEmptySlotForColumn();
        if (row == 0) {
            shell::MsgBox(QStringLiteral("There are no empty slots left in the column grid"), shell::OKOnly);
            return;
        }
        columns->SetCellText(row, 1, rt::Trim(pstrGroup));
        columns->SetCellText(row, 2, QString::number(pintLine));
        columns->SetCellText(row, 3, QString::number(mintBeginCol));
        columns->SetCellText(row, 4, QString::number(mintEndCol));
        // Reached once a column row has been written; a full grid returns before it and leaves the
        // delimiter as it was.
        SetDelimiterEnabled(true);
    });
}

// The masks and columns come from the marked text: none of the commands acts on a report
// still coming in.
void frmReport::mnuCreateRawMaskNoGroup_Click()
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub mnuCreateRawMaskNoGroup_Click"));
    frame.Do(1, [&] {
        // The load check comes first, so the marked text is not read when it fails. The flags put
        // "No" in the general cell and leave the group letter out.
        if (FinishLoadingReport())
            PutGroupDataInGrid(MarkedText(), false, true);
    });
}

void frmReport::mnuCreateGeneralMaskNoGroup_Click()
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub mnuCreateGeneralMaskNoGroup_Click"));
    frame.Do(1, [&] {
        // Marked text "AB12" is stored as "@@##", with "Yes" in the general cell and no new
        // letter.
        if (FinishLoadingReport())
            PutGroupDataInGrid(CreateGeneralMask(MarkedText()), true, true);
    });
}

void frmReport::mnuCreateGroupRawMask_Click()
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub mnuCreateGroupRawMask_Click"));
    frame.Do(1, [&] {
        // With the last flag false, the row also receives the next group letter from
        // GetLetterFromNum.
        if (FinishLoadingReport())
            PutGroupDataInGrid(MarkedText(), false, false);
    });
}

void frmReport::mnuCreateGroupGeneralMask_Click()
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub mnuCreateGroupGeneralMask_Click"));
    frame.Do(1, [&] {
        if (FinishLoadingReport())
            PutGroupDataInGrid(CreateGeneralMask(MarkedText()), true, false);
    });
}

void frmReport::mnuAddRawMaskTo_Click()
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub mnuAddRawMaskTo_Click"));
    frame.Do(1, [&] {
        if (FinishLoadingReport())
            AddMarkedText(false);
    });
}

void frmReport::mnuAddGeneralMaskTo_Click()
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub mnuAddGeneralMaskTo_Click"));
    frame.Do(1, [&] {
        if (FinishLoadingReport())
            AddMarkedText(true);
    });
}

// Serves both add commands on the active group row. The checks run from the marking to the row,
// each telling the user why nothing happens, and AddToMask relies on them having passed.
void frmReport::AddMarkedText(bool general)
{
    const QString marked = MarkedText();
    if (marked.isEmpty()) {
        DisplayMessage(QStringLiteral("No text selected"));
        return;
    }
    if (MarkedPastLastColumn())
        return;
    const int row = qgrdSpecifications(0)->ActiveRow();
    if (CheckForOverlapInCurrentMask(row)) {
        QApplication::beep();
        DisplayMessage(QStringLiteral("There is an overlap of mask."));
        return;
    }
    AddToMask(general ? CreateGeneralMask(marked) : marked, row);
}

void frmReport::mnuColumnActionsColumnRange_Click()
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub mnuColumnActionsColumnRange_Click"));
    frame.Do(1, [&] {
        if (!FinishLoadingReport())
            return;
        if (MarkedText().isEmpty()) {
            DisplayMessage(QStringLiteral("No text selected. Select the text to include in the mask and try again"));
            return;
        }
        if (MarkedPastLastColumn())
            return;
        // The dialog serves one designer at a time: another window's leftover choices are
        // not this one's.
        if (controls::IsFormLoaded(QStringLiteral("frmAskGroupAndLine")) &&
            controls::FormInstance<frmAskGroupAndLine>().AttachedReportForm() != this)
            controls::FormInstance<frmAskGroupAndLine>().Unload();
        // Read before FormInstance hands out the dialog, so it tells whether the form was already
        // loaded for this window.
        const bool fresh = !controls::IsFormLoaded(QStringLiteral("frmAskGroupAndLine"));
        frmAskGroupAndLine& dialog = controls::FormInstance<frmAskGroupAndLine>();
        // Only a new dialog is attached and preset with the active row's letter; one still loaded
        // for this designer keeps the choices made in it.
        if (fresh) {
            dialog.AttachReportForm(this);
            dialog.SetGroup(qgrdSpecifications(0)->CellText(qgrdSpecifications(0)->ActiveRow(), 1));
        }
        // Either window may be unloaded while the dialog is up, so both are checked through
        // guarded pointers before anything of theirs is used.
        QPointer<frmReport> self(this);
        QPointer<frmAskGroupAndLine> asked(&dialog);
        dialog.Show(true);
        if (!controls::IsLoaded(self) || Closing())
            return;
        // Unloaded (closed by its box), the dialog answered Cancel.
        const bool answered = controls::IsLoaded(asked);
        // Group "Z" is the answer for Cancel. An unloaded dialog is given the same value, with
        // line -1, so it cannot add a column row.
        const QString group = answered ? rt::Trim(asked->Group()) : QStringLiteral("Z");
        const int16_t line = answered ? asked->LineNumber() : int16_t(-1);
        if (group != QLatin1String("Z"))
            PutColumnDataInGrid(group, line);
        controls::ZRVDataGrid* columns = qgrdSpecifications(1);
        // Runs after Cancel as well, passing the grid's present cell and size as if the user had
        // just moved there.
        qgrdSpecifications_ColumnOrRowChange(1, columns->ActiveRow(), columns->ActiveColumn(), columns->RowTotal(),
                                             columns->ColumnTotal());
    });
}

}  // namespace designer
