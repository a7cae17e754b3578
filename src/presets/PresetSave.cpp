// Saving a preset: the checks, the name prompt, the four part buffers and the four parts.

#include "presets/PresetSettings.h"
#include "presets/PresetSettingsInternal.h"

#include "errortrap/TraceFrame.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/Numbers.h"
#include "platform/runtime/Strings.h"
#include "platform/rqm/ui/PresetDialog.h"

namespace presets {

namespace {

QByteArray Bytes(const QString& text) { return rt::ToCp1252(text); }

// A number in a field of `width` characters, zero-filled. A negative one (only a stored
// record can hold one) keeps its sign within the width, so that it reads back the same.
QByteArray Digits(int64_t value, int width)
{
    if (value < 0)
        return '-' + Bytes(rt::Format(-value, QString(width - 1, QLatin1Char('0'))));
    return Bytes(rt::Format(value, QString(width, QLatin1Char('0'))));
}

const QByteArray kYes = "Y";
const QByteArray kNo = "N";

const QByteArray& Flag(bool value) { return value ? kYes : kNo; }

// Puts the part buffer's first `length` bytes into the transfer buffer and from there
// into the record's data area (cut to 2040 bytes or padded with blanks).
void SetDataArea(const QByteArray& generic, qsizetype length)
{
    State().gPresetRec.SetDataArea(QByteArrayView(generic).first(std::min(length, generic.size())));
}

}  // namespace

PresetSettings::Outcome PresetSettings::SavePreset()
{
    if (DelimiterMissing())
        return Outcome::NoDelimiter;
    // Only slots 1 to 15 travel: a group above them would be lost without a word.
    for (int i = kStoredGroups + 1; i <= kGroupSlots; ++i)
        if (mGroups[size_t(i)])
            return Outcome::TooManyGroups;
    if (Abandoned())
        return Outcome::Failed;
    if (rt::Trim(mstrName).isEmpty()) {
        const std::optional<PresetListing> listing = RequestPresetList();
        if (Abandoned())
            return Outcome::Failed;
        const rqm::ui::PresetDialogAnswer name = rqm::ui::AskPresetName(listing ? listing->presets : QList<rqm::ui::StoredPreset>());
        if (!name)
            return Outcome::Cancelled;
        if (Abandoned())
            return Outcome::Failed;
        mstrName = rt::FromCp1252(*name);
        if (DelimiterMissing())
            return Outcome::NoDelimiter;
    }
    // Every buffer is made before anything goes out.
    FillBuf1();
    FillBuf2();
    FillEmptyBuf3();
    FillBufHeader();

    FormsDisabled forms;
    typPresetRec& record = State().gPresetRec;
    QByteArray& buffer = util::Util().gGenericCopy;
    // One part: its records, the part buffer already in the transfer buffer as its data
    // area, the exchange; false when it failed or the server refused it.
    auto send = [&](int first, qsizetype length) {
        record.SetFirstPartFlag(first == 1);
        record.SetRecords(first, first + 33);
        SetDataArea(buffer, length);
        return ExchangePart() && record.Status() != 1;
    };

    record.SetFunction(3);
    record.SetStatus(0);
    record.SetFixedTexts();
    record.SetDistrict(UserDistrict());
    record.SetPresetName(Bytes(mstrName));
    record.SetDescription(Bytes(mstrDescription));
    Copympsbuf1ToGeneric(buffer, mpsbuf1, typPresetBuf1::kSize);
    if (!send(1, typPresetBuf1::kSize))
        return Outcome::Failed;
    record.SetFunction(6);
    record.SetStatus(0);
    Copympsbuf2ToGeneric(buffer, mpsbuf2, typPresetBuf2::kSize);
    if (!send(35, typPresetBuf2::kSize))
        return Outcome::Failed;
    // Function and status go as the answer to the part before left them.
    Copympsbuf2ToGeneric(buffer, mpsbuf3, typPresetBuf2::kSize);
    if (!send(69, typPresetBuf2::kSize))
        return Outcome::Failed;
    CopyHeaderBufToGeneric(buffer, mpsHeaderBuf, typPresetHeaders::kSize);
    if (!send(103, typPresetHeaders::kSize))
        return Outcome::Failed;
    return Outcome::Done;
}

void PresetSettings::FillBuf1()
{
    errortrap::TraceFrame frame(kSettingsFile, QStringLiteral("Sub FillBuf1"), QStringLiteral("()"));
    for (int i = 1; i <= typPresetBuf1::kSlots; ++i) {
        if (!frame.Do(1, [&] {
                const PresetColumnPtr column = mColumns ? mColumns->Slot(i) : PresetColumnPtr();
                if (!column) {
                    mpsbuf1.SetColumn(i, typPresetColumn());
                    mpsbuf1.SetOption(i, "");
                    return;
                }
                mpsbuf1.SetColumn(i, ConvertToColumnType(*column));
                mpsbuf1.SetOption(i, Bytes(ProcessOptionToString(column->ColumnOption())));
            }))
            return;
    }
    frame.Do(2, [&] {
        mpsbuf1.SetSkipBlankLines(Flag(mblnSkipBlankLines));
        mpsbuf1.SetSubSetClearRule(Flag(mblnSubSetClearRule1));
        mpsbuf1.SetIncludeHeaders(Flag(mblnIncludeHeaders));
        mpsbuf1.SetDelimiter(Bytes(mstrDelimiter));
        mpsbuf1.SetFileName(Bytes(mstrName));
        mpsbuf1.SetPurge(kYes);
    });
}

void PresetSettings::FillBufHeader()
{
    errortrap::TraceFrame frame(kSettingsFile, QStringLiteral("Sub FillBufHeader"), QStringLiteral("()"));
    for (int i = 1; i <= typPresetHeaders::kSlots; ++i) {
        if (!frame.Do(1, [&] {
                const PresetColumnPtr column = mColumns ? mColumns->Slot(i) : PresetColumnPtr();
                mpsHeaderBuf.SetHeader(i, column ? Bytes(rt::Trim(column->Header())) : QByteArray());
            }))
            return;
    }
}

void PresetSettings::FillBuf2()
{
    errortrap::TraceFrame frame(kSettingsFile, QStringLiteral("Sub FillBuf2"), QStringLiteral("()"));
    for (int i = 1; i <= kGroupSlots; ++i) {
        if (!frame.Do(1, [&] {
                mpsbuf2.SetGroup(i, mGroups[size_t(i)] ? ConvertToOptionType(*mGroups[size_t(i)]) : typPresetGroup());
            }))
            return;
    }
}

void PresetSettings::FillEmptyBuf3()
{
    errortrap::TraceFrame frame(kSettingsFile, QStringLiteral("Sub FillEmptyBuf3"), QStringLiteral("()"));
    frame.Do(1, [&] { mpsbuf3 = typPresetBuf2(); });
}

typPresetColumn PresetSettings::ConvertToColumnType(const PresetColumn& ppsColumn)
{
    errortrap::TraceFrame frame(kSettingsFile, QStringLiteral("Function ConvertToColumnType"),
                                [] { return errortrap::TraceArgs().Typed("ppsColumn", "PresetColumn").Text(); });
    typPresetColumn stored;
    if (!frame.Do(1, [&] { stored.SetGroupLink(Bytes(rt::Trim(ppsColumn.GroupLink()))); }))
        return stored;
    if (!frame.Do(2, [&] { stored.SetLineLink(Digits(ppsColumn.LineLink(), 2)); }))
        return stored;
    if (!frame.Do(3, [&] { stored.SetBeginColumn(Digits(ppsColumn.BeginColumn(), 3)); }))
        return stored;
    frame.Do(4, [&] { stored.SetEndColumn(Digits(ppsColumn.EndColumn(), 3)); });
    return stored;
}

typPresetGroup PresetSettings::ConvertToOptionType(PresetGroup& ppgGroup)
{
    errortrap::TraceFrame frame(kSettingsFile, QStringLiteral("Function ConvertToOptionType"),
                                [] { return errortrap::TraceArgs().Typed("ppgGroup", "PresetGroup").Text(); });
    typPresetGroup stored;
    if (!frame.Do(1, [&] { stored.SetOption(Bytes(ppgGroup.GroupOption())); }))
        return stored;
    if (!frame.Do(2, [&] { stored.SetGroup(Bytes(rt::Trim(ppgGroup.Group()))); }))
        return stored;
    if (!frame.Do(3, [&] { stored.SetDepth(Bytes(rt::Format(rt::Val(ppgGroup.Depth()), QStringLiteral("00")))); }))
        return stored;
    if (!frame.Do(4, [&] {
            if (ppgGroup.BeginColumn() < 1)
                ppgGroup.Let_BeginColumn(1);
        }))
        return stored;
    frame.Do(5, [&] {
        // The mask at its report columns; what would fall after column 132 is not kept, so
        // no end column, however large, can fail the save.
        const qsizetype lead = std::min<qsizetype>(ppgGroup.BeginColumn() - 1, typPresetGroup::kMaskSize);
        stored.SetMask(Bytes(QString(lead, QLatin1Char(' ')) + ppgGroup.Mask().left(typPresetGroup::kMaskSize)));
    });
    return stored;
}

QString PresetSettings::ProcessOptionToString(ProcessOption pValue)
{
    errortrap::TraceFrame frame(kSettingsFile, QStringLiteral("Function ProcessOptionToString"),
                                [] { return errortrap::TraceArgs().Typed("pValue", "ProcessOption").Text(); });
    QString code;
    frame.Do(1, [&] {
        if (pValue >= 0 && pValue < int(std::size(kOptionCodes)))
            code = QString::fromLatin1(kOptionCodes[pValue]);
    });
    return code;
}

}  // namespace presets
