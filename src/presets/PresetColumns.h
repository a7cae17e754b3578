#pragma once
// The output columns of a download preset or of one extraction run: 49 slots numbered
// 0 to 48, each empty or holding a column shared with whoever else holds it, and the
// field separator of the download file. A stored preset keeps slots 1 to 48; a run fills
// them from slot 0 upward without a gap.

#include "util/MStringSortRoutines.h"

#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>

namespace presets {

inline constexpr int32_t kErrColumnTaken = 480;

// What a column does to the text it cuts. A stored preset keeps the codes "U", "D", "S",
// "SN", "T", "TS", "Y6", "Y8", and blanks for none; any value is taken and kept.
enum ProcessOption : int32_t {
    Upshift = 0,
    Downshift = 1,
    RemoveSpecialCharacters = 2,
    RemoveAllNonNumbers = 3,
    MoveTrailingMinus = 4,
    MoveTrailingMinusLeftJustify = 5,
    ChangeYearToYYMMDD = 6,
    ChangeYearToYYYYMMDD = 7,
    NoOption = 8,
};

// The separator written between fields: nothing, ",", a blank or a tab. Not checked: a
// new collection holds 0, which writes no separator either.
enum PresetDelimiter : int32_t {
    DelimiterNone = 1,
    DelimiterComma = 2,
    DelimiterBlank = 3,
    DelimiterTab = 4,
};

class PresetColumn {
public:
    PresetColumn() = default;

    QString Header() const { return mstrHeader; }
    void Let_Header(const QString& pstrHeader);
    // The letter of the group the column is cut from; the rule of PresetGroup's Group
    // (error 540 with the source "PresetColumn:Let Group").
    QString GroupLink() const { return mstrGroupLink; }
    void Let_GroupLink(const QString& pstrGroup);
    int16_t BeginColumn() const { return mintBeginColumn; }
    void Let_BeginColumn(int16_t pintBeginColumn);
    int16_t EndColumn() const { return mintEndColumn; }
    void Let_EndColumn(int16_t pintEndColumn);
    // A new column upshifts (0); every builder sets the option it means.
    ProcessOption ColumnOption() const { return mColumnOption; }
    void Let_ColumnOption(ProcessOption pOption);
    // The line of the group's record: 1 is the line its mask matched.
    int16_t LineLink() const { return mintLineLink; }
    void Let_LineLink(int16_t pintLineNum);

private:
    QString mstrHeader;
    QString mstrGroupLink;
    int16_t mintLineLink = 0;
    int16_t mintBeginColumn = 0;
    int16_t mintEndColumn = 0;
    ProcessOption mColumnOption = Upshift;
};

using PresetColumnPtr = std::shared_ptr<PresetColumn>;
using PresetColumnArray = util::BoundedArray<PresetColumnPtr>;

class PresetColumns {
public:
    static constexpr int kFirstSlot = 0;
    static constexpr int kLastSlot = 48;

    PresetColumns() = default;

    PresetDelimiter Delimiter() const { return mDelimiter; }
    void Let_Delimiter(PresetDelimiter ppdDelimiter);

    // A copy of the 49 slots, indexed 0 to 48 (an empty slot holds null): replacing an
    // element of the copy leaves the collection alone, changing a column through it does not.
    PresetColumnArray Columns() const;
    // The column held in a slot, null when the slot is empty or there is no such slot.
    const PresetColumnPtr& Slot(int position) const;

    // Puts the column into an empty slot; a position outside 0 to 48 raises 9, a taken
    // slot 480, both before anything changes.
    void AddColumn(const PresetColumnPtr& pcolColumn, int16_t pintPosition);
    // Whether any slot holds a column (gaps do not matter).
    bool AreThereColumnsDefined() const;
    // Sorts the columns by group link, line and begin column into slots 0 upward; nothing
    // changes while slot 0 is empty. Columns linked to "Z" that land in slots 1 to 48 are
    // dropped.
    void SortColumns();
    // The columns whose trimmed link equals the trimmed letter exactly, from slot 0 up to
    // the first empty slot, in slot order; one null element when none matches.
    QList<PresetColumnPtr> GetAllColumnsForGroup(const QString& pstrGroup) const;

private:
    PresetDelimiter mDelimiter = PresetDelimiter(0);
    std::array<PresetColumnPtr, kLastSlot + 1> mColumns;
};

}  // namespace presets
