// The check of both grids before any output is written: every group row has an option and
// a mask, exclude and subset rows have their include row, column links name a group, and
// the columns' lines and ranges fit.
#include "designer/frmReport.h"

#include "designer/DesignerCells.h"
#include "designer/DesignerHooks.h"
#include "errortrap/TraceFrame.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/runtime/Numbers.h"
#include "platform/runtime/Strings.h"

#include <QTabWidget>
#include <array>

namespace designer {

namespace {

// An end column beyond this is cut to it in the last pass, so 450 becomes 300. Begin columns get
// no such cut: a row from 320 to 450 ends up as 320 to 300 and is refused.
constexpr int kLastReportColumn = 300;

// A one-character field: the first character of the text, a blank for an empty text.
QString OneCharacter(const QString& text) { return text.isEmpty() ? QStringLiteral(" ") : text.left(1); }

// One group row as read at the start of the check; the include and link passes work on these
// copies. The option keeps its blanks, which matters because it is compared with the exact word
// Include.
struct GroupEntry {
    QString group;   // trimmed
    QString option;  // as the cell holds it
};

}  // namespace

// Tells two kinds of failure apart. A missing option, a missing include row, an unknown or blank
// link and a missing line number end the check at once. A missing mask, too great a line depth and
// a bad range set result to false and go on, so one call can show several messages. It also writes
// to the grid: begin and end columns are stored back within their limits.
bool frmReport::ValidateGrids()
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Function ValidateGrids"));
    bool answer{};
    frame.Do(1, [&] {
        controls::ZRVDataGrid* groups = qgrdSpecifications(0);
        controls::ZRVDataGrid* columns = qgrdSpecifications(1);
        bool result = true;
        ++gridGuard_;
        columns->SetCurrentCell(1, 1);
        --gridGuard_;

        // One slot more than there are rows, so that grid row numbers, which count from 1, index
        // it directly.
        std::array<GroupEntry, kGroupRows + 1> snapshot;
        for (int row = 1; row <= kGroupRows; ++row) {
            GroupEntry& entry = snapshot[size_t(row)];
            entry.group = rt::Trim(groups->CellText(row, 1));
            entry.option = groups->CellText(row, 3);
            // A row without a group skips both checks, but its option is already stored, since the
            // next pass looks at blank groups too.
            if (entry.group.isEmpty())
                continue;
            if (entry.option.isEmpty()) {
                DisplayMessage(QStringLiteral("No option on row %1 of group grid.").arg(row));
                answer = false;
                return;
            }
            if (rt::Trim(groups->CellText(row, 4)).isEmpty()) {
                result = false;
                DisplayMessage(QStringLiteral("No mask on row %1 of group grid.").arg(row));
            }
        }

        // An exclude or subset row needs an include row of its own group (a blank group too).
        for (int row = 1; row <= kGroupRows; ++row) {
            // For group A with option Exclude, letter is A and option is E, and another row must
            // hold group A and Include. A blank group gives a one-blank letter for the message;
            // the Trim in the search makes it empty again so that it can match a blank group.
            const QString letter = OneCharacter(snapshot[size_t(row)].group);
            const QChar option = OneCharacter(snapshot[size_t(row)].option).at(0);
            QString message;
            if (option == QLatin1Char('E'))
                message = QStringLiteral("You cannot define an Exclude rule without an Include rule for group ");
            else if (option == QLatin1Char('S'))
                message = QStringLiteral("You cannot define a Subset option without an Include option for group ");
            else
                continue;
            bool found = false;
            for (int other = 1; other <= kGroupRows && !found; ++other)
                found = other != row && snapshot[size_t(other)].group == rt::Trim(letter) &&
                        snapshot[size_t(other)].option == QLatin1String("Include");
            if (!found) {
                DisplayMessage(message + letter);
                Beep();
                answer = false;
                return;
            }
        }

        for (int row = 1; row <= kColumnRows; ++row) {
            // The link counts by its first character, so A1 is looked up as A, while the group
            // must equal that one character as a whole.
            const QString letter = OneCharacter(rt::Trim(columns->CellText(row, 1)));
            if (letter == QLatin1String(" "))
                continue;
            bool found = false;
            for (int g = 1; g <= kGroupRows && !found; ++g)
                found = snapshot[size_t(g)].group == letter;
            if (!found) {
                Beep();
                SSTab1_->setCurrentIndex(1);
                ++gridGuard_;
                columns->GoToCell(row, 1);
                --gridGuard_;
                DisplayMessage(QStringLiteral("Column for ") + letter +
                               QStringLiteral(" has no group defined in the group grid."));
                answer = false;
                return;
            }
        }

        // Blank links are accepted as long as no group row is named. Once one is, a row with a
        // begin column (cell 3) needs a link; a row with both cells blank passes as unused.
        if (IsAGroupLetterInGroupGrid()) {
            for (int row = 1; row <= kColumnRows; ++row) {
                if (rt::Trim(columns->CellText(row, 1)).isEmpty() && !rt::Trim(columns->CellText(row, 3)).isEmpty()) {
                    Beep();
                    SSTab1_->setCurrentIndex(1);
                    DisplayMessage(QStringLiteral(
                        "The Group Link can not be blank if a letter group exist on the Selection Criteria tab."));
                    answer = false;
                    return;
                }
            }
        }

        for (int row = 1; row <= kColumnRows; ++row) {
            const QString link = rt::Trim(columns->CellText(row, 1));
            if (link.isEmpty())
                continue;
            const QString letter = OneCharacter(link);
            const QString line = rt::Trim(columns->CellText(row, 2));
            // A linked row without a line number cannot be compared: said, and the check ends.
            if (!rt::IsNumeric(line)) {
                Beep();
                DisplayMessage(QStringLiteral("Row %1 of the column grid has no line number.").arg(row));
                answer = false;
                return;
            }
            if (rt::CDbl(line) > GetLineDepth(letter)) {
                result = false;
                Beep();
                DisplayMessage(QStringLiteral("The line depth in the column grid for group ") + letter +
                               QStringLiteral(" is larger than the line depth in the group grid."));
                break;
            }
        }

        // Held for the whole pass because it writes cells. Rows are left by continue, not by
        // return, so that the count is lowered again after the loop.
        ++gridGuard_;
        for (int row = 1; row <= kColumnRows; ++row) {
            if (rt::Trim(columns->CellText(row, 1)).isEmpty())
                continue;
            const QByteArray begin = columns->CellValue(row, 3);
            const QByteArray end = columns->CellValue(row, 4);
            if (!rt::IsNumeric(begin) || !rt::IsNumeric(end)) {
                result = false;
                Beep();
                DisplayMessage(QStringLiteral("Row %1 of the column grid has no begin or end column.").arg(row));
                continue;
            }
            const double beginValue = rt::CDbl(begin);
            const double endValue = rt::CDbl(end);
            columns->SetCellText(row, 3, beginValue < 1 ? QStringLiteral("1") : QString::number(rt::CLng(beginValue)));
            columns->SetCellText(row, 4,
                                 endValue > kLastReportColumn ? QString::number(kLastReportColumn)
                                                              : QString::number(rt::CLng(endValue)));
            // Reads the cells again, so the comparison sees the limited values: 0 to 20 has become
            // 1 to 20 and passes.
            if (rt::CLng(columns->CellValue(row, 3)) > rt::CLng(columns->CellValue(row, 4))) {
                result = false;
                Beep();
                DisplayMessage(QStringLiteral("Row %1 beginning column is larger than the ending column.").arg(row));
            }
        }
        --gridGuard_;
        answer = result;
    });
    return answer;
}

bool frmReport::IsAGroupLetterInGroupGrid()
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Function IsAGroupLetterInGroupGrid"));
    bool result{};
    frame.Do(1, [&] {
        for (int row = 1; row <= kGroupRows; ++row)
            if (!rt::Trim(qgrdSpecifications(0)->CellText(row, 1)).isEmpty()) {
                result = true;
                return;
            }
        result = false;
    });
    return result;
}

// Takes the line count from cell 2 of the first row with this group and the exact option Include;
// further Include rows of the group are not looked at. No such row, or a count that is not a
// number, gives 0.
int32_t frmReport::GetLineDepth(const QString& pstrGroup)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Function GetLineDepth"), [&] {
        return errortrap::TraceArgs().Value("pstrGroup", pstrGroup).Text();
    });
    int32_t result{};
    frame.Do(1, [&] {
        const QString wanted = rt::Trim(pstrGroup);
        controls::ZRVDataGrid* groups = qgrdSpecifications(0);
        for (int row = 1; row <= kGroupRows; ++row) {
            if (rt::Trim(groups->CellText(row, 1)) != wanted || groups->CellText(row, 3) != QLatin1String("Include"))
                continue;
            const QByteArray lines = groups->CellValue(row, 2);
            result = rt::IsNumeric(lines) ? rt::CLng(rt::CDbl(lines)) : 0;
            return;
        }
        result = 0;
    });
    return result;
}

}  // namespace designer
