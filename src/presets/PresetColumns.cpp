/*
 * Stores the fields of output columns and keeps shared pointers to them in a fixed row of slots,
 * which can be filled, sorted and searched by group letter. The setters do their work inside a
 * TraceFrame; the group link is the one column field that is checked, by the letter rule shared
 * with the groups. SortColumns closes gaps between columns, and GetAllColumnsForGroup stops at the
 * first gap, so a collection with gaps has to be sorted before a group search can reach its later
 * columns.
 */
#include "presets/PresetColumns.h"

#include "presets/PresetGroup.h"

#include "errortrap/TraceFrame.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Strings.h"

namespace presets {

namespace {

const QString kColumnFile = QStringLiteral("PresetColumn");
const QString kColumnsFile = QStringLiteral("PresetColumns");

// Slot returns a reference, so its null answer needs an object that outlives the call.
const PresetColumnPtr kNoColumn;

// The sort key: the trimmed link, then the line and the begin column as "000".
QString SortKey(const PresetColumn& c)
{
    return rt::Trim(c.GroupLink()) + rt::Format(int64_t(c.LineLink()), QStringLiteral("000")) +
           rt::Format(int64_t(c.BeginColumn()), QStringLiteral("000"));
}

}  // namespace

void PresetColumn::Let_Header(const QString& pstrHeader)
{
    errortrap::TraceFrame frame(kColumnFile, QStringLiteral("Property (Let) Header"),
                                [&] { return errortrap::TraceArgs().Value("pstrHeader", pstrHeader).Text(); });
    frame.Do(1, [&] { mstrHeader = pstrHeader; });
}

void PresetColumn::Let_GroupLink(const QString& pstrGroup)
{
    errortrap::TraceFrame frame(kColumnFile, QStringLiteral("Property (Let) GroupLink"),
                                [&] { return errortrap::TraceArgs().Value("pstrGroup", pstrGroup).Text(); });
    frame.Do(1, [&] {
        // The check runs on the text as given, before trimming: "b" is taken and stored as "B",
        // one blank is stored as empty, and " B" is refused. A refusal leaves the old link in
        // place.
        if (!AcceptsGroupLetter(pstrGroup))
            throw rt::RuntimeError(rt::ClassError(kErrIllegalGroup), QStringLiteral("PresetColumn:Let Group"),
                                   kIllegalGroupText);
        mstrGroupLink = rt::Trim(rt::UCase(pstrGroup));
    });
}

void PresetColumn::Let_BeginColumn(int16_t pintBeginColumn)
{
    errortrap::TraceFrame frame(kColumnFile, QStringLiteral("Property (Let) BeginColumn"), [&] {
        return errortrap::TraceArgs().Value("pintBeginColumn", int(pintBeginColumn)).Text();
    });
    frame.Do(1, [&] { mintBeginColumn = pintBeginColumn; });
}

void PresetColumn::Let_EndColumn(int16_t pintEndColumn)
{
    errortrap::TraceFrame frame(kColumnFile, QStringLiteral("Property (Let) EndColumn"), [&] {
        return errortrap::TraceArgs().Value("pintEndColumn", int(pintEndColumn)).Text();
    });
    frame.Do(1, [&] { mintEndColumn = pintEndColumn; });
}

void PresetColumn::Let_ColumnOption(ProcessOption pOption)
{
    errortrap::TraceFrame frame(kColumnFile, QStringLiteral("Property (Let) ColumnOption"),
                                [&] { return errortrap::TraceArgs().Typed("pOption", "ProcessOption").Text(); });
    frame.Do(1, [&] { mColumnOption = pOption; });
}

void PresetColumn::Let_LineLink(int16_t pintLineNum)
{
    errortrap::TraceFrame frame(kColumnFile, QStringLiteral("Property (Let) LineLink"),
                                [&] { return errortrap::TraceArgs().Value("pintLineNum", int(pintLineNum)).Text(); });
    frame.Do(1, [&] { mintLineLink = pintLineNum; });
}

void PresetColumns::Let_Delimiter(PresetDelimiter ppdDelimiter)
{
    errortrap::TraceFrame frame(kColumnsFile, QStringLiteral("Property (Let) Delimiter"),
                                [&] { return errortrap::TraceArgs().Typed("ppdDelimiter", "PresetDelimiter").Text(); });
    frame.Do(1, [&] { mDelimiter = ppdDelimiter; });
}

PresetColumnArray PresetColumns::Columns() const
{
    // The list copies the pointers, not the columns, and carries the lower bound 0, so indexes
    // match the slot numbers.
    return PresetColumnArray(QList<PresetColumnPtr>(mColumns.begin(), mColumns.end()), kFirstSlot);
}

const PresetColumnPtr& PresetColumns::Slot(int position) const
{
    if (position < kFirstSlot || position > kLastSlot)
        return kNoColumn;
    // This refers to the live slot: a later AddColumn or SortColumns changes what a kept reference
    // shows.
    return mColumns[size_t(position)];
}

void PresetColumns::AddColumn(const PresetColumnPtr& pcolColumn, int16_t pintPosition)
{
    errortrap::TraceFrame frame(kColumnsFile, QStringLiteral("Sub AddColumn"), [&] {
        return errortrap::TraceArgs().Typed("pcolColumn", "PresetColumn").Value("pintPosition", int(pintPosition)).Text();
    });
    frame.Do(1, [&] {
        // Tested before the cast to size_t, which would turn a negative position into a huge
        // index.
        if (pintPosition < kFirstSlot || pintPosition > kLastSlot)
            rt::Raise(9, QStringLiteral("PresetColumns:AddColumn"));
        PresetColumnPtr& slot = mColumns[size_t(pintPosition)];
        if (slot)
            throw rt::RuntimeError(rt::ClassError(kErrColumnTaken), QStringLiteral("PresetColumns:AddColumn"),
                                   QStringLiteral("Can't add a column to a spot where a column already exist."));
        slot = pcolColumn;
    });
}

bool PresetColumns::AreThereColumnsDefined() const
{
    for (const PresetColumnPtr& c : mColumns)
        if (c)
            return true;
    return false;
}

void PresetColumns::SortColumns()
{
    errortrap::TraceFrame frame(kColumnsFile, QStringLiteral("Sub SortColumns"), QStringLiteral("()"));
    frame.Do(1, [&] {
        // An empty slot 0 ends the sort here; past this point mColumns[0] can be dereferenced for
        // the first key.
        if (!mColumns[0])
            return;
        // A selection sort: each pass finds the smallest key from slot i on and swaps it into slot
        // i. The first pass also fills each empty slot, so later passes meet no null pointer.
        for (size_t i = 0; i <= size_t(kLastSlot); ++i) {
            PresetColumnPtr smallest = mColumns[i];
            size_t at = i;
            QString smallestKey = SortKey(*smallest);
            for (size_t j = i + 1; j <= size_t(kLastSlot); ++j) {
                if (!mColumns[j]) {
                    auto placeholder = std::make_shared<PresetColumn>();
                    placeholder->Let_GroupLink(QStringLiteral("Z"));
                    placeholder->Let_LineLink(0);
                    mColumns[j] = placeholder;
                }
                QString key = SortKey(*mColumns[j]);
                // Strictly less, so among equal keys the lowest slot is chosen.
                if (key < smallestKey) {
                    smallest = mColumns[j];
                    smallestKey = std::move(key);
                    at = j;
                }
            }
            // The column in slot i moves to where the smallest was found; the local pointer keeps
            // the smallest alive while its slot is overwritten.
            mColumns[at] = mColumns[i];
            mColumns[i] = smallest;
        }
        for (size_t k = 1; k <= size_t(kLastSlot); ++k)
            if (mColumns[k] && mColumns[k]->GroupLink() == QLatin1String("Z"))
                mColumns[k].reset();
    });
}

QList<PresetColumnPtr> PresetColumns::GetAllColumnsForGroup(const QString& pstrGroup) const
{
    // Starts with one null element, which the first match replaces and later matches follow, so
    // callers can read element 0 without a size check but must test it for null.
    QList<PresetColumnPtr> result{PresetColumnPtr()};
    bool first = true;
    const QString wanted = rt::Trim(pstrGroup);
    for (const PresetColumnPtr& c : mColumns) {
        // With slot 0 empty the search ends at once and the answer is the null element, whatever
        // the later slots hold.
        if (!c)
            break;
        if (rt::Trim(c->GroupLink()) != wanted)
            continue;
        if (first)
            result[0] = c;
        else
            result.push_back(c);
        first = false;
    }
    return result;
}

}  // namespace presets
