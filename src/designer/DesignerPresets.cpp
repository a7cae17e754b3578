// The designer's recipe and a stored preset: the settings frame and both grids filled from
// a preset, and the grid rows turned back into one.
#include "designer/frmReport.h"

#include "designer/DesignerCells.h"
#include "errortrap/TraceFrame.h"
#include "platform/controls/ZRVChoiceControls.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/controls/ZRVListControls.h"
#include "platform/controls/ZRVTextBox.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Numbers.h"
#include "platform/runtime/Strings.h"
#include "platform/shell/MsgBox.h"
#include "presets/PresetColumns.h"
#include "presets/PresetGroup.h"
#include "presets/PresetSettings.h"
#include "ui/Pictures.h"

#include "platform/controls/Form.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/RuntimeError.h"

#include <QPointer>
#include <QStringList>
#include <QTabWidget>

namespace designer {

namespace {

// The hourglass for the length of a preset's round trip, released before the user is told
// anything: nobody waits for a message under the hourglass.
class Hourglass {
public:
    // Construction takes the pointer at once, so where an instance is declared decides from which
    // statement on the hourglass shows.
    Hourglass() { controls::SetScreenMousePointer(controls::MousePointer::Hourglass); }
    ~Hourglass() { Release(); }
    // May be called any number of times. The first call puts the pointer back and clears held_, so
    // the destructor's later call does nothing and cannot disturb a pointer set in between. The
    // pointer goes back to Default, not to the shape it had before.
    void Release()
    {
        if (held_)
            controls::SetScreenMousePointer(controls::MousePointer::Default);
        held_ = false;
    }

private:
    bool held_ = true;
};

// The preset's own refusals: too many groups, not loaded, not saved.
bool IsPresetRefusal(const rt::RuntimeError& e)
{
    // Number() carries the class error form of these codes, so each constant goes through
    // rt::ClassError before it is compared; a bare constant is not the same value.
    return e.Number() == rt::ClassError(presets::kErrTooManyGroups) ||
           e.Number() == rt::ClassError(presets::kErrPresetNotLoaded) ||
           e.Number() == rt::ClassError(presets::kErrPresetNotSaved);
}

// An error raised without a description still gets a text: the standard one for its number.
void TellRefusal(const rt::RuntimeError& e)
{
    shell::MsgBox(e.Description().isEmpty() ? rt::ErrorText(e.Number()) : e.Description(), shell::Exclamation,
                  QStringLiteral("ZRV"));
}

// The last mask column that can be stored. The test in SavePresets is a plain "greater than", so a
// mask ending at 132 passes and one ending at 133 is listed.
constexpr int kStoredMaskEnd = 132;
// Counted after trimming: a header typed as 29 characters with 5 blanks around it measures 29 and
// passes, while 31 characters without blanks are listed.
constexpr int kStoredHeaderLength = 30;

}  // namespace

// Gathers the recipe from the controls and both grids into a fresh PresetSettings and has it
// written. Losses are put to the user first; a refusal by the preset ends in a message, and any
// other runtime error goes on to the caller.
void frmReport::SavePresets()
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub SavePresets"));
    // What the stored record cannot hold is said before anything goes out.
    QStringList lost;
    controls::ZRVDataGrid* groups = qgrdSpecifications(0);
    // Column 4 holds the mask and column 7 its end. A row without a mask is passed over, whatever
    // its end cell says.
    for (int row = 1; row <= 24; ++row)
        if (!groups->CellValue(row, 4).isEmpty() && rt::Val(groups->CellValue(row, 7)) > kStoredMaskEnd)
            lost << QStringLiteral("The mask of group row %1 ends past column %2.").arg(row).arg(kStoredMaskEnd);
    // A header is kept trimmed: its blanks around it take no room.
    controls::ZRVDataGrid* columns = qgrdSpecifications(1);
    for (int row = 1; row <= 48; ++row)
        if (rt::Trim(columns->CellValue(row, 6)).size() > kStoredHeaderLength)
            lost << QStringLiteral("The header of column row %1 is longer than %2 characters.").arg(row).arg(kStoredHeaderLength);
    // All the losses are collected before asking, so the user answers one question for the whole
    // recipe and not one for each row.
    if (!lost.isEmpty()) {
        const QString text = QStringLiteral("The preset cannot keep all of this recipe:\r\n") + lost.join(QStringLiteral("\r\n")) +
                             QStringLiteral("\r\nSave it anyway?");
        // The window may be closed while the question stands, so an OK counts only if the form is
        // still loaded afterwards.
        if (shell::MsgBox(text, shell::OKCancel | shell::Exclamation, QStringLiteral("ZRV")) != shell::ResultOK ||
            !IsLoaded())
            return;
    }
    // Declared outside the try block so that the handler can release it before showing a message;
    // every early return releases it through the destructor.
    Hourglass wait;
    // A QPointer turns null once the window is destroyed. The callback below holds a copy of it
    // instead of a bare this, so it can still be asked after the window has gone.
    QPointer<frmReport> self(this);
    try {
        presets::PresetSettings preset;
        preset.SetStillWanted([self] { return controls::IsLoaded(self); });
        preset.Let_Name(qtxtPresetName_->Text());
        preset.Let_Description(qtxtPresetDesc_->Text());
        preset.Let_Delimiter(GetDelimiter());
        preset.Set_Columns(CreatePresetColumns());
        // GetAllGroups gives a vector counted from 0; the array is built with base 1, which is
        // where LoadFormFromPreset starts reading.
        const auto all = GetAllGroups();
        preset.Let_Groups(presets::PresetGroupArray(QList<presets::PresetGroupPtr>(all.begin(), all.end()), 1));
        preset.Let_ModDate(rt::Now());
        preset.Let_Purge(true);
        // Just the value 1 counts as checked here and in the two options below; any other value is
        // stored as false.
        preset.Let_SkipBlankLines(qchkSkipBlank_->Value() == 1);
        preset.Let_SubSetClearRule1(qchkSubSetClearRule1_->Value() == 1);
        preset.Let_IncludeHeaders(qcbIncludeHeaders_->Value() == 1);
        preset.Write_Preset();
        // The name is read back after the write, so the box shows the name the preset now carries.
        // An empty name leaves the box as it was.
        if (IsLoaded() && !preset.Name().isEmpty())
            qtxtPresetName_->SetText(preset.Name());
    } catch (const rt::RuntimeError& e) {
        wait.Release();
        // The window that asked has gone, or the program closes: nobody is told.
        if (!IsLoaded() || Closing())
            return;
        if (!IsPresetRefusal(e))
            throw;
        TellRefusal(e);
    }
    // Reached after a refusal has been told as well as after a good save, which is why the
    // window's state is tested once more before it is brought forward.
    wait.Release();
    if (IsLoaded() && !Closing())
        ui::MakeWindowAlwaysTopThenNormal(hWnd(), QString());
}

// Fetches a stored preset and replaces the whole recipe on the form with it. The order matters:
// fetch, test for a closed window and for a cancel, empty the grids, then fill them. Up to the
// emptying, the recipe on the form is untouched.
void frmReport::GetPreset()
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub GetPreset"));
    Hourglass wait;
    QPointer<frmReport> self(this);
    try {
        presets::PresetSettings preset;
        preset.SetStillWanted([self] { return controls::IsLoaded(self); });
        preset.Get_Preset();
        if (!IsLoaded() || Closing())
            return;
        ui::MakeWindowAlwaysTopThenNormal(hWnd(), QString());
        // Bringing it forward let events run.
        if (!IsLoaded() || Closing())
            return;
        // Asked before the grids are reset, so a cancelled fetch leaves the present recipe in
        // place.
        if (preset.UserCanceledPresetGet()) {
            wait.Release();
            shell::MsgBox(QStringLiteral("User cancelled 'get preset'"), shell::OKOnly);
            return;
        }
        // Both grids start empty: a preset's rows never mix with the last recipe's.
        ++gridGuard_;
        // The sizes match the loops over the grids: 24 group rows and 48 column rows. The guard is
        // a counter, so ClearForm can raise and lower it again on its own. It is down again before
        // the preset's rows are written.
        qgrdSpecifications(0)->ResetGrid(8, 24);
        qgrdSpecifications(1)->ResetGrid(7, 48);
        --gridGuard_;
        // Must come before the load: it empties the grid of the tab in front, and with the column
        // tab in front it also disables the delimiter, which the load may enable again.
        ClearForm();
        LoadFormFromPreset(preset);
        qgrdSpecifications_Dirty(0, QString());
    } catch (const rt::RuntimeError& e) {
        wait.Release();
        if (!IsLoaded() || Closing())
            return;
        // A stored group letter or option that no group may have: the preset is not taken.
        if (e.Number() == rt::ClassError(presets::kErrIllegalGroup) ||
            e.Number() == rt::ClassError(presets::kErrIllegalGroupOption)) {
            shell::MsgBox(QStringLiteral("Error retrieving groups from preset"), shell::Exclamation, QStringLiteral("ZRV"));
            return;
        }
        // Number and description are kept, but the error leaves under this method's name.
        if (!IsPresetRefusal(e))
            throw rt::RuntimeError(e.Number(), QStringLiteral("frmReport:GetPreset"), e.Description());
        TellRefusal(e);
    }
}

// Expects both grids to be empty already: it writes from row 1 on and does not clear the rows
// below the last one it fills.
void frmReport::LoadFormFromPreset(presets::PresetSettings& ppsPreset)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub LoadFormFromPreset"), [&] {
        return errortrap::TraceArgs().Typed("ppsPreset", "PresetSettings").Text();
    });
    frame.Do(1, [&] {
        qtxtPresetName_->SetText(ppsPreset.Name());
        qtxtPresetDesc_->SetText(ppsPreset.Desc());
        // The way back from GetDelimiter: the stored letter becomes a list position again.
        qddDelimiter_->SetListIndex(CreatePresetDelimiter(ppsPreset.Delimiter()));
        qchkSkipBlank_->SetValue(ppsPreset.SkipBlankLines() ? 1 : 0);
        qchkSubSetClearRule1_->SetValue(ppsPreset.SubSetClearRule1() ? 1 : 0);
        qcbIncludeHeaders_->SetValue(ppsPreset.IncludeHeaders() ? 1 : 0);

        controls::ZRVDataGrid* groups = qgrdSpecifications(0);
        const presets::PresetGroupArray groupSlots = ppsPreset.Groups();
        int row = 1;
        // Bounded by the array's own upper end as well as by the slot count, so a shorter array is
        // read no further than it goes.
        for (int32_t slot = 1; slot <= groupSlots.UBound() && slot <= presets::PresetSettings::kGroupSlots; ++slot) {
            const presets::PresetGroupPtr& group = groupSlots[slot];
            // Empty slots are skipped without using up a row, so the groups close up: slots 1 and
            // 3 land on rows 1 and 2.
            if (!group)
                continue;
            SetGroupRow(*groups, row, *group);
            ++row;
        }
        DoSort();

        controls::ZRVDataGrid* columns = qgrdSpecifications(1);
        const std::shared_ptr<presets::PresetColumns> set = ppsPreset.Columns();
        row = 1;
        // Closing up matters for the columns too, because LoadAllColumns stops at the first row
        // without a begin column. A preset saved from rows 1 and 3 comes back on rows 1 and 2, and
        // a run then sees both.
        for (int slot = 1; slot <= 48; ++slot) {
            const presets::PresetColumnPtr& column = set->Slot(slot);
            if (!column)
                continue;
            columns->SetCellText(row, 1, rt::Trim(column->GroupLink()));
            columns->SetCellText(row, 2, QString::number(column->LineLink()));
            columns->SetCellText(row, 3, QString::number(column->BeginColumn()));
            columns->SetCellText(row, 4, QString::number(column->EndColumn()));
            // The option passes through its letter code to the text shown in the cell;
            // CreatePresetColumn takes the same road backwards.
            columns->SetCellText(row, 5, GetColumnOptionFromLetterCode(ProcessOptionToString(column->ColumnOption())));
            columns->SetCellText(row, 6, column->Header());
            ++row;
        }
        if (columns->GridRows() >= 2)
            SetDelimiterEnabled(true);
    });
}

// Returns the groups of the filled rows in grid order, with no entry for an empty row. It does not
// sort and does not stop at a gap, unlike GetGroupsFromGrid, which prepares a run.
std::vector<std::shared_ptr<presets::PresetGroup>> frmReport::GetAllGroups()
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Function GetAllGroups"));
    std::vector<std::shared_ptr<presets::PresetGroup>> result{};
    frame.Do(1, [&] {
        // IsRowEmpty is given a row but no grid. Here and in CreatePresetColumns the matching tab
        // is brought forward before it is asked, so this has to stay ahead of the loop.
        TabShown groupTab(SSTab1_, 0);
        std::vector<std::shared_ptr<presets::PresetGroup>> groups;
        for (int row = 1; row <= 24; ++row)
            if (!IsRowEmpty(row))
                groups.push_back(CreatePresetGroup(row));
        result = groups;
    });
    return result;
}

std::shared_ptr<presets::PresetColumns> frmReport::CreatePresetColumns()
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Function CreatePresetColumns"));
    std::shared_ptr<presets::PresetColumns> result{};
    frame.Do(1, [&] {
        auto set = std::make_shared<presets::PresetColumns>();
        TabShown columnTab(SSTab1_, 1);
        // The row number itself is the slot, so gaps between rows are kept in the set.
        // LoadAllColumns numbers its slots from 0 instead; the two numberings must not be mixed.
        for (int row = 1; row <= 48; ++row)
            if (!IsRowEmpty(row))
                set->AddColumn(CreatePresetColumn(row), int16_t(row));
        result = set;
    });
    return result;
}

// Turns one row of the column grid into a column object, both for saving and for a run. It does
// not test whether the row is filled; the callers do that first.
std::shared_ptr<presets::PresetColumn> frmReport::CreatePresetColumn(int32_t plngRow)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Function CreatePresetColumn"), [&] {
        return errortrap::TraceArgs().Value("plngRow", plngRow).Text();
    });
    std::shared_ptr<presets::PresetColumn> result{};
    frame.Do(1, [&] {
        controls::ZRVDataGrid* columns = qgrdSpecifications(1);
        auto column = std::make_shared<presets::PresetColumn>();
        column->Let_GroupLink(rt::Trim(columns->CellText(plngRow, 1)));
        // The last argument stands in for a cell without a usable number: 1 for the line link, 0
        // for the begin and end columns.
        column->Let_LineLink(NumberOr(columns->CellValue(plngRow, 2), 1));
        column->Let_BeginColumn(NumberOr(columns->CellValue(plngRow, 3), 0));
        column->Let_EndColumn(NumberOr(columns->CellValue(plngRow, 4), 0));
        column->Let_Header(columns->CellText(plngRow, 6));
        // The position in this table is cast straight to ProcessOption, so its order must follow
        // that enumeration: "SN" at index 3 becomes ProcessOption(3). A new code also needs the
        // loop's bound of 8 raised.
        static const char* const kCodes[] = {"U", "D", "S", "SN", "T", "TS", "Y6", "Y8"};
        const QString code = GetLetterCodeFromColumnOption(columns->CellText(plngRow, 5));
        presets::ProcessOption option = presets::NoOption;
        // Codes are compared whole, so "S" does not match "SN". If none matches, the option stays
        // NoOption.
        for (int i = 0; i < 8; ++i)
            if (code == QLatin1String(kCodes[i]))
                option = presets::ProcessOption(i);
        column->Let_ColumnOption(option);
        result = column;
    });
    return result;
}

// Gives the letter stored for the chosen list position: 2, 3 and 4 have their own, and every other
// position, including none chosen, gives "N". A run casts the position to PresetDelimiter instead,
// so reordering the list affects both.
QString frmReport::GetDelimiter() const
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Function GetDelimiter"));
    QString result{};
    // The returns inside leave just the lambda; the letter reaches the caller through result,
    // captured by reference.
    frame.Do(1, [&] {
        switch (qddDelimiter_->ListIndex()) {
        case 2: {
            result = QStringLiteral("C");
            return;
        }
        case 3: {
            result = QStringLiteral("B");
            return;
        }
        case 4: {
            result = QStringLiteral("T");
            return;
        }
        default: {
            result = QStringLiteral("N");
            return;
        }
        }
    });
    return result;
}

// Empties one grid, that of the tab in front, and leaves the other alone. GetPreset therefore
// resets both grids itself before calling this.
void frmReport::ClearForm()
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub ClearForm"));
    frame.Do(1, [&] {
        ++gridGuard_;
        if (SSTab1_->currentIndex() == 0) {
            qgrdSpecifications(0)->ResetGrid(8, 24);
        } else {
            qgrdSpecifications(1)->ResetGrid(7, 48);
            // With the column grid emptied there is nothing to delimit; LoadFormFromPreset enables
            // the list again when it has filled enough rows.
            SetDelimiterEnabled(false);
        }
        --gridGuard_;
    });
}

void frmReport::qddDelimiter_GotFocus()
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub qddDelimiter_GotFocus"));
    frame.Do(1, [&] { DisplayMessage(QString()); });
}

void frmReport::qchkSubSetClearRule1_Click()
{
    // A click that arrives while the window is not showing brings up no message. Otherwise the
    // explanation appears on checking and unchecking alike, since the box's value is not looked
    // at.
    if (!isVisible())
        return;
    shell::MsgBox(QStringLiteral("This option handles the clearing of groups when the report line doesn't match a "
                                 "group.  Check to clear the current and lower groups when the line doesn't match.  "
                                 "Otherwise, just clear the lower groups when a line doesn't match"),
                  shell::OKOnly | shell::Information, QStringLiteral("Clearing groups when a line doesn't match"));
}

}  // namespace designer
